#pragma once

#include "clock.h"
#include "kavoriid.h"

#include <QHash>
#include <QtGlobal>

#include <optional>

// When each live channel last had a value, on a millisecond clock of its own that starts with the
// object and can be paused. Ages are measured from the arrival of each value, never from the
// source's time stamps, so a source with a drifting clock cannot make values look fresh.
class ChannelAging
{
public:
    explicit ChannelAging(const Clock &clock = Clock::steady());

    // The clock time now: the elapsed milliseconds, or the pause time while paused.
    qint64 now() const;
    void stamp(KavoriId id, qint64 time) { m_lastUpdate.insert(id, time); }
    // The channel's age at the given clock time; none when it never had a value.
    std::optional<qint64> ageAt(KavoriId id, qint64 time) const;
    bool isEmpty() const { return m_lastUpdate.isEmpty(); }
    const QHash<KavoriId, qint64> &lastUpdates() const { return m_lastUpdate; }
    void clear() { m_lastUpdate.clear(); }

    bool paused() const { return m_paused; }
    // Pausing freezes the clock; resuming moves every last-update time on by the paused span, so
    // each age continues from where it stood. True when resuming moved the times.
    bool setPaused(bool paused);

private:
    qint64 elapsed() const;

    const Clock *m_clock;
    Clock::TimePoint m_start;
    QHash<KavoriId, qint64> m_lastUpdate;
    bool m_paused = false;
    qint64 m_pauseTime = 0;
};
