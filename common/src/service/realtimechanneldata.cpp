#include "realtimechanneldata.h"

#include "channelmanager.h"

#include <QTimer>

RealtimeChannelData::RealtimeChannelData(ChannelManager *channelManager, QObject *parent, const Clock &clock)
    : QObject(parent), m_aging(clock), m_scanTimer(new QTimer(this)), m_channelManager(channelManager)
{
    registerLiveValueBatchType();
    m_scanTimer->setInterval(scanIntervalMs);
    connect(m_scanTimer, &QTimer::timeout, this, &RealtimeChannelData::scanChannelStatus);
}

RealtimeChannelData::ChannelStatus RealtimeChannelData::statusForAge(bool neverStale, std::optional<qint64> ageMs)
{
    if (neverStale)
        return ChannelStatus::Active;
    if (!ageMs || *ageMs >= timedOutAfterMs)
        return ChannelStatus::TimedOut;
    return *ageMs >= staleAfterMs ? ChannelStatus::Stale : ChannelStatus::Active;
}

RealtimeChannelData::ChannelStatus RealtimeChannelData::statusAt(const ChannelManager *manager,
                                                                 const ChannelAging &aging, KavoriId id, qint64 time)
{
    return statusForAge(manager && manager->isNeverStale(id.raw()), aging.ageAt(id, time));
}

RealtimeChannelData::ChannelStatus RealtimeChannelData::channelStatus(KavoriId id) const
{
    return statusAt(id, m_aging.now());
}

void RealtimeChannelData::realtimeChannelValuesUpdate(qulonglong monotonicTimestampMs,
                                                      QList<std::pair<KavoriId, QVariant>> newValues)
{
    // The source's time stamp is handed on but never ages anything: ages run on our own clock.
    const qint64 now = m_aging.now();
    bool changed = false;
    for (const auto &[id, value] : std::as_const(newValues)) {
        const auto stored = m_statuses.constFind(id);
        const ChannelStatus previous = stored != m_statuses.constEnd() ? *stored : statusAt(id, now);
        m_values.insert(id, value);
        m_aging.stamp(id, now);
        const ChannelStatus current = statusAt(id, now);
        m_statuses.insert(id, current);
        changed = changed || current != previous;
    }
    if (!m_scanTimer->isActive() && !m_aging.isEmpty())
        m_scanTimer->start();
    if (changed)
        emit realtimeChannelStatusChanged();
    emit realtimeChannelValuesChanged(monotonicTimestampMs, newValues);
}

QVariant RealtimeChannelData::getChannelValue(KavoriId::Raw channelId) const
{
    return m_values.value(KavoriId(channelId));
}

void RealtimeChannelData::setStatusAgingPaused(bool paused)
{
    // The stored statuses catch up at the next scan; nothing is announced here.
    m_aging.setPaused(paused);
}

void RealtimeChannelData::scanChannelStatus()
{
    if (m_aging.paused())
        return;
    if (m_aging.isEmpty()) {
        m_scanTimer->stop();
        return;
    }
    const qint64 now = m_aging.now();
    bool changed = false;
    for (auto it = m_aging.lastUpdates().cbegin(); it != m_aging.lastUpdates().cend(); ++it) {
        const ChannelStatus current = statusAt(it.key(), now);
        auto stored = m_statuses.find(it.key());
        if (stored == m_statuses.end()) {
            m_statuses.insert(it.key(), current);
        } else if (*stored != current) {
            *stored = current;
            changed = true;
        }
    }
    if (changed)
        emit realtimeChannelStatusChanged();
}
