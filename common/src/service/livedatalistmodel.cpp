/*
 * Presents live channel values as rows for a Qt view and re-checks their age on a timer.
 * updateValues stores the values, time stamps and statuses, then either resets the model when a
 * new channel has appeared or announces changed values; scanChannelStatus later announces the rows
 * whose status has moved with time. m_rows holds the row order and is rebuilt from the keys of
 * m_values, so the two must change together.
 */
#include "livedatalistmodel.h"

#include "channelmanager.h"
#include "livevaluebatch.h"
#include "realtimechanneldata.h"

#include <QTimer>

#include <algorithm>

LiveDataListModel::LiveDataListModel(ChannelManager *channelManager, QObject *parent, const Clock &clock)
    : QAbstractListModel(parent), m_aging(clock), m_scanTimer(new QTimer(this)), m_channelManager(channelManager)
{
    registerLiveValueBatchType();
    m_scanTimer->setInterval(RealtimeChannelData::scanIntervalMs);
    connect(m_scanTimer, &QTimer::timeout, this, &LiveDataListModel::scanChannelStatus);
    if (m_channelManager) {
        connect(m_channelManager, &ChannelManagerCommon::channelPropertiesChanged, this,
                [this] { allRowsChanged({NameRole, UnitsRole}); });
        connect(m_channelManager, &ChannelManagerCommon::channelUnitsChanged, this,
                &LiveDataListModel::channelUnitsChanged);
    }
}

int LiveDataListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_values.size());
}

int LiveDataListModel::statusAt(KavoriId id, qint64 time) const
{
    return int(RealtimeChannelData::statusAt(m_channelManager, m_aging, id, time));
}

QVariant LiveDataListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || role < NameRole || role > StatusRole)
        return {};
    const KavoriId id = m_rows.at(index.row());
    if (role == ChannelIdRole)
        return uint(id.raw());
    if (role == StatusRole)
        return statusAt(id, m_aging.now()); // of this moment, also between scans
    if (!m_channelManager)
        return {};
    switch (role) {
    case NameRole:
        return m_channelManager->name(id.raw());
    case ValueRole:
        return m_channelManager->displayValue(id.raw(), m_values.value(id), true);
    case UnitsRole:
        return m_channelManager->units(id.raw());
    // Only AccessLevelRole is left at this point; a role added inside the enum's range without its
    // own case would land here too.
    default:
        return int(m_channelManager->accessLevel(id.raw()));
    }
}

QHash<int, QByteArray> LiveDataListModel::roleNames() const
{
    return {{NameRole, "name"},           {ValueRole, "value"},
            {UnitsRole, "units"},         {ChannelIdRole, "channelID"},
            {AccessLevelRole, "accessLevel"}, {StatusRole, "status"}};
}

void LiveDataListModel::updateValues(qulonglong, QList<std::pair<KavoriId, QVariant>> values)
{
    const qint64 now = m_aging.now();
    const qsizetype held = m_values.size();
    for (const auto &[id, value] : std::as_const(values)) {
        m_values.insert(id, value);
        m_aging.stamp(id, now);
        // Also the baseline for the next scan, so a status announced by this call isn't announced
        // again unless it changes.
        m_statuses.insert(id, statusAt(id, now));
    }
    if (!m_scanTimer->isActive() && !m_aging.isEmpty())
        m_scanTimer->start();
    // Values are replaced or added here, not removed, so a different size means new channels and
    // thus new rows.
    if (m_values.size() != held) {
        beginResetModel();
        rebuildRows();
        endResetModel();
    } else {
        allRowsChanged({ValueRole, StatusRole});
    }
}

void LiveDataListModel::rebuildRows()
{
    m_rows = m_values.keys();
    // The hash gives its keys in no fixed order. The first sort settles the order among channels
    // with the same base identifier, and the stable second sort preserves it.
    std::sort(m_rows.begin(), m_rows.end());
    std::stable_sort(m_rows.begin(), m_rows.end(), [](KavoriId a, KavoriId b) { return a.baseId() < b.baseId(); });
}

void LiveDataListModel::allRowsChanged(const QList<int> &roles)
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

void LiveDataListModel::setStatusAgingPaused(bool paused)
{
    // data() works out the status on each read, so views only need to be told to read it again.
    if (m_aging.setPaused(paused))
        allRowsChanged({StatusRole});
}

void LiveDataListModel::clear()
{
    beginResetModel();
    // updateValues starts the timer again with a later batch.
    m_scanTimer->stop();
    m_values.clear();
    m_aging.clear();
    m_statuses.clear();
    m_rows.clear();
    endResetModel();
}

QList<KavoriId> LiveDataListModel::allChannelIds() const
{
    return m_rows;
}

void LiveDataListModel::scanChannelStatus()
{
    // The timer keeps running while aging is paused, so scans resume without a restart.
    if (m_aging.paused())
        return;
    if (m_rows.isEmpty()) {
        m_scanTimer->stop();
        return;
    }
    const qint64 now = m_aging.now();
    for (int row = 0; row < m_rows.size(); ++row) {
        const KavoriId id = m_rows.at(row);
        const int current = statusAt(id, now);
        auto stored = m_statuses.find(id);
        if (stored == m_statuses.end()) {
            m_statuses.insert(id, current);
        } else if (*stored != current) {
            *stored = current;
            emit dataChanged(index(row), index(row), {StatusRole});
        }
    }
}

void LiveDataListModel::channelUnitsChanged(KavoriId id)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == id)
            emit dataChanged(index(row), index(row), {ValueRole, UnitsRole});
    }
}
