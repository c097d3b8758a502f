/*
 * Keeps a short, newest-first list of event arrivals for a Qt view. updateEvents filters a batch,
 * reverses it, stamps it with one wall-clock time and passes it to insertAtTop while there is room
 * and to overwriteFromTop once the list is full. Names are looked up when a row is read, not
 * stored, so a change of channel properties only needs to be announced.
 */
#include "liveeventlistmodel.h"

#include "channelmanagercommon.h"
#include "livevaluebatch.h"

#include <QDateTime>

#include <algorithm>

LiveEventListModel::LiveEventListModel(ChannelManagerCommon *channelManager, std::function<qint64()> wallClockMs)
    : m_channelManager(channelManager),
      m_wallClockMs(wallClockMs ? std::move(wallClockMs) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
    registerLiveValueBatchType();
    m_rows.reserve(maxRows);
    if (m_channelManager)
        connect(m_channelManager, &ChannelManagerCommon::channelPropertiesChanged, this,
                &LiveEventListModel::channelPropertiesChanged);
}

int LiveEventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveEventListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return m_channelManager ? m_channelManager->name(row.channelId.raw()) : QString();
    case ChannelIdRole:
        return uint(row.channelId.raw());
    case TimeStampRole:
        return row.timeStamp;
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveEventListModel::roleNames() const
{
    return {{NameRole, "name"}, {ChannelIdRole, "channelID"}, {TimeStampRole, "timeStamp"}};
}

void LiveEventListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void LiveEventListModel::updateEvents(qulonglong, QList<std::pair<KavoriId, QVariant>> events)
{
    if (events.isEmpty())
        return;
    QList<KavoriId> kept;
    for (const auto &pair : std::as_const(events)) {
        // Without a manager no access level can be looked up, so each event is kept.
        if (!m_channelManager || m_channelManager->accessLevel(pair.first.raw()) < AccessLevel::Level::OEM)
            kept.append(pair.first);
    }
    if (kept.isEmpty())
        return;
    // Newest first, and a batch longer than the list contributes only its last events.
    std::reverse(kept.begin(), kept.end());
    if (kept.size() > maxRows)
        kept.resize(maxRows);

    const qint64 now = m_wallClockMs();
    QList<Row> entries;
    entries.reserve(kept.size());
    for (KavoriId id : std::as_const(kept))
        entries.append({id, now});

    // With 8 rows and 5 new events, room is 2: events 1 and 2 are inserted, making 10 rows, then
    // events 3 to 5 go on top and the three oldest rows drop out.
    const qsizetype room = maxRows - m_rows.size();
    if (entries.size() <= room) {
        insertAtTop(entries);
    } else if (room == 0) {
        overwriteFromTop(entries);
    } else {
        // The oldest of the new entries fill the room; the newer ones push the oldest rows out.
        insertAtTop(entries.mid(entries.size() - room));
        overwriteFromTop(entries.first(entries.size() - room));
    }
}

void LiveEventListModel::insertAtTop(const QList<Row> &entries)
{
    // The announced range includes its last row, so entries must not be empty; updateEvents passes
    // at least one.
    beginInsertRows(QModelIndex(), 0, int(entries.size()) - 1);
    m_rows = entries + m_rows;
    endInsertRows();
}

// The row count must stay the same, as dataChanged can't announce added or removed rows; entries
// may therefore number no more than the rows held.
void LiveEventListModel::overwriteFromTop(const QList<Row> &entries)
{
    // The list is full: the bottom rows fall off, and the change is announced as one data change.
    m_rows = entries + m_rows.first(m_rows.size() - entries.size());
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {});
}

void LiveEventListModel::channelPropertiesChanged()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ChannelIdRole, NameRole, TimeStampRole});
}
