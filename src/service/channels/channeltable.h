#pragma once

// The channel table of the source tree (channels.tsv): the build turns it into channels.db, and
// the sample-log generator names its channels from it, so the two cannot drift apart.

#include <QList>
#include <QString>
#include <QStringList>

namespace ChannelTable {

struct Row
{
    quint32 id = 0;
    QString name;
    QString abbreviation;
    QString units;
    int decimals = 0;
    double displayMin = 0;
    double displayMax = 100;
    QString category;
    QString variableName;
    QString enumerationText;

    bool isEvent() const { return id & (1u << 29); }
    bool isString() const { return id & (1u << 30); }
    quint32 baseId() const { return id & 0xFFFFu; }
};

// The rows of the table's text in order; on a malformed line an empty list and the reason.
inline QList<Row> parse(const QString &text, QString *error = nullptr)
{
    QList<Row> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        Row row;
        bool idOk = false, decimalsOk = false, minOk = false, maxOk = false;
        if (fields.size() >= 9 && fields.size() <= 10) {
            row.id = fields.at(0).toUInt(&idOk, 0);
            row.name = fields.at(1);
            row.abbreviation = fields.at(2);
            row.units = fields.at(3);
            row.decimals = fields.at(4).toInt(&decimalsOk);
            row.displayMin = fields.at(5).toDouble(&minOk);
            row.displayMax = fields.at(6).toDouble(&maxOk);
            row.category = fields.at(7);
            row.variableName = fields.at(8);
            row.enumerationText = fields.value(9);
        }
        if (!idOk || row.id == 0 || !decimalsOk || !minOk || !maxOk || row.name.isEmpty()) {
            if (error)
                *error = QStringLiteral("line %1 is not a channel row: %2").arg(i + 1).arg(line);
            return {};
        }
        rows.append(row);
    }
    return rows;
}

} // namespace ChannelTable
