/*
 * Lists channels with a tick each and shows those whose label contains the filter text. All
 * entries stay in m_entries, while m_visibleRows holds the indexes of the entries that pass the
 * filter, so a view's row has to be translated through it. Ticks belong to the entries and outlive
 * a change of filter; the selected ids and their count include hidden entries. Any change of the
 * entries or the filter must rebuild the index list inside a model reset.
 */
#include "exportchannelmodel.h"

#include <QSet>

#include <algorithm>

ExportChannelModel::ExportChannelModel(QObject *parent) : QAbstractListModel(parent) { }

int ExportChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant ExportChannelModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_visibleRows.size())
        return {};
    // With visible rows {1, 4}, row 1 of the view is entry 4.
    const ExportChannelEntry &entry = m_entries.at(m_visibleRows.at(row));
    switch (role) {
    case ChannelIdRole:
        return QVariant::fromValue<quint32>(entry.id.raw());
    case ChannelNameRole:
        return entry.name;
    case SelectedRole:
        return entry.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExportChannelModel::roleNames() const
{
    return {{ChannelIdRole, "channelId"}, {ChannelNameRole, "channelName"}, {SelectedRole, "selected"}};
}

void ExportChannelModel::setChannels(const QList<KavoriId::Raw> &ids, const QVariantMap &channelProps)
{
    // The ticks are collected before the entries are cleared. An id missing from the new list
    // loses its tick, and comes back unticked if it is listed again later.
    QSet<KavoriId::Raw> ticked;
    for (const ExportChannelEntry &entry : std::as_const(m_entries)) {
        if (entry.selected)
            ticked.insert(entry.id.raw());
    }
    beginResetModel();
    m_entries.clear();
    m_entries.reserve(ids.size());
    for (KavoriId::Raw raw : ids) {
        const QString key = QString::number(raw);
        QString name;
        const QVariant props = channelProps.value(key);
        if (props.isValid() && props.canConvert<QVariantMap>()) {
            const QVariantMap map = props.toMap();
            name = map.value(QStringLiteral("name")).toString();
            const QString units = map.value(QStringLiteral("units")).toString();
            if (!units.isEmpty())
                name += QStringLiteral(" (") + units + QLatin1Char(')');
        }
        // Id 12 with name "Speed" and units "km/h" is labelled "Speed (km/h)"; without properties
        // the label is "12". The filter searches this label, so typing units or an id can match
        // too.
        if (name.isEmpty())
            name = key;
        m_entries.append({KavoriId(raw), name, ticked.contains(raw)});
    }
    rebuildVisibleRows();
    endResetModel();
    emit selectionChanged();
}

void ExportChannelModel::rebuildVisibleRows()
{
    m_visibleRows.clear();
    m_visibleRows.reserve(m_entries.size());
    // Blanks are part of what the user typed: the filter is matched as it stands.
    const QString filter = m_filter.toLower();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (filter.isEmpty() || m_entries.at(i).name.toLower().contains(filter))
            m_visibleRows.append(i);
    }
}

void ExportChannelModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    beginResetModel();
    m_filter = filter;
    rebuildVisibleRows();
    endResetModel();
}

void ExportChannelModel::setSelectedById(KavoriId::Raw channelId, bool selected)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        ExportChannelEntry &entry = m_entries[i];
        if (entry.id.raw() != channelId)
            continue;
        if (entry.selected == selected)
            return;
        entry.selected = selected;
        // An entry hidden by the filter has no row, so no view is told, but the selection has
        // still changed.
        const int row = int(m_visibleRows.indexOf(i));
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, 0), {SelectedRole});
        emit selectionChanged();
        return;
    }
}

void ExportChannelModel::setAllSelected(bool selected)
{
    bool changed = false;
    for (ExportChannelEntry &entry : m_entries) {
        // The comparison must come before the assignment, which would otherwise make each entry
        // look unchanged. Entries hidden by the filter are set as well.
        changed = changed || entry.selected != selected;
        entry.selected = selected;
    }
    if (!changed)
        return;
    // One range covers all visible rows; with none visible there is no valid last row to name.
    if (!m_visibleRows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_visibleRows.size()) - 1, 0), {SelectedRole});
    emit selectionChanged();
}

QVariantList ExportChannelModel::selectedIds() const
{
    QVariantList ids;
    for (const ExportChannelEntry &entry : m_entries) {
        if (entry.selected)
            ids.append(QVariant::fromValue<quint32>(entry.id.raw()));
    }
    return ids;
}

int ExportChannelModel::selectedCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const ExportChannelEntry &entry) { return entry.selected; }));
}
