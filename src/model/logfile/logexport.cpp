#include "logexport.h"

#include "logfile.h"
#include "multichannelquery.h"

#include <QHash>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace {

constexpr qint64 kProgressEvery = 50000;

void appendNumber(QByteArray &line, double value, int decimals)
{
    line += QByteArray::number(value, 'f', decimals);
}

} // namespace

QList<KavoriId> exportChannelIds(const QList<ExportColumn> &columns)
{
    QList<KavoriId> ids;
    ids.reserve(columns.size());
    for (const ExportColumn &c : columns)
        ids.append(c.id);
    return ids;
}

QString exportColumnLabel(const ExportColumn &column)
{
    QString label = column.name.isEmpty() ? QStringLiteral("ch_%1").arg(column.id.raw()) : column.name;
    if (!column.units.isEmpty())
        label += QStringLiteral(" (%1)").arg(column.units);
    return label;
}

QString csvQuote(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString exportLogToCsv(LogFile *log, const QList<ExportColumn> &columns, double start, double end,
                       const QString &path, const ExportProgress &progress)
{
    if (!log || !log->hasData())
        return QStringLiteral("No log is open to export.");
    if (columns.isEmpty())
        return QStringLiteral("No channels were selected for export.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QStringLiteral("Could not open %1 for writing.").arg(path);

    QHash<quint32, int> columnOf;
    for (int i = 0; i < columns.size(); ++i)
        columnOf.insert(columns.at(i).id.raw(), i);
    std::vector<double> held(size_t(columns.size()), std::numeric_limits<double>::quiet_NaN());

    QByteArray line = "time_s";
    for (const ExportColumn &c : columns)
        line += ',' + csvQuote(exportColumnLabel(c)).toUtf8();
    line += '\n';
    file.write(line);

    auto writeRow = [&](double time) {
        line.clear();
        appendNumber(line, (time - start) / 1e6, 6);
        for (int i = 0; i < columns.size(); ++i) {
            line += ',';
            if (!std::isnan(held[size_t(i)]))
                appendNumber(line, held[size_t(i)], columns.at(i).decimals);
        }
        line += '\n';
        file.write(line);
    };

    const double total = double(std::max<qint64>(log->samples(), 1));
    MultiChannelQuery query(exportChannelIds(columns), log, start, end);
    double previous = 0;
    bool hasPrevious = false;
    qint64 count = 0;
    while (const auto sample = query.next()) {
        // NaN on either side counts as a different time.
        if (hasPrevious && sample->time != previous)
            writeRow(previous);
        previous = sample->time;
        hasPrevious = true;
        if (const auto it = columnOf.constFind(sample->channel); it != columnOf.cend())
            held[size_t(*it)] = sample->value;
        if (++count % kProgressEvery == 0 && progress)
            progress(float(std::min(double(count) / total, 0.99)));
    }
    if (hasPrevious)
        writeRow(previous);

    if (file.error() != QFileDevice::NoError || !file.commit())
        return QStringLiteral("Write error: %1").arg(file.errorString());
    if (progress)
        progress(1.0f);
    return {};
}
