/*
 * Flattens three maps keyed by enumeration number into rows, then serves each row's name, number
 * and list of values through roles.
 */
#include "enumlistmodel.h"

EnumListModel::EnumListModel(QObject *parent) : QAbstractListModel(parent) { }

void EnumListModel::setEnums(const QMap<int, ValueTexts> &values, const QMap<int, QString> &names,
                             const QMap<int, ValueTexts> &shortTexts)
{
    // The reset brackets the whole rebuild, so views drop their old indexes before the rows
    // vanish.
    beginResetModel();
    m_entries.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int id = it.key();
        // An enumeration without a name shows its number, so 7 becomes "7"; one without short
        // texts gets an empty map.
        m_entries.append(Entry{quint32(id), names.value(id, QString::number(id)), it.value(), shortTexts.value(id)});
    }
    endResetModel();
}

int EnumListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant EnumListModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case EnumNameRole:
        return entry.enumName;
    case EnumIdRole:
        return QVariant::fromValue<uint>(entry.enumId);
    case ValuesRole: {
        QVariantList values;
        values.reserve(entry.values.size());
        for (auto it = entry.values.cbegin(); it != entry.values.cend(); ++it) {
            // A value lacking a short text still gets a shortName key, so delegates can read it on
            // every element.
            const QString shortName = entry.shortTexts.value(it.key(), QStringLiteral(""));
            values.append(QVariantMap{{QStringLiteral("value"), it.key()},
                                      {QStringLiteral("name"), it.value()},
                                      {QStringLiteral("shortName"), shortName}});
        }
        return values;
    }
    default:
        return {};
    }
}

// Delegates bind to these strings, so renaming one breaks them.
QHash<int, QByteArray> EnumListModel::roleNames() const
{
    return {{EnumIdRole, "enumId"}, {ValuesRole, "values"}, {EnumNameRole, "enumName"}, {Qt::DisplayRole, "display"}};
}
