/*
 * Holds arrival times and the present on one millisecond count from construction, so an age is a
 * plain subtraction.
 */
#include "channelaging.h"

#include <chrono>

ChannelAging::ChannelAging(const Clock &clock) : m_clock(&clock), m_start(clock.now()) { }

qint64 ChannelAging::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now() - m_start).count();
}

qint64 ChannelAging::now() const
{
    return m_paused ? m_pauseTime : elapsed();
}

std::optional<qint64> ChannelAging::ageAt(KavoriId id, qint64 time) const
{
    const auto it = m_lastUpdate.constFind(id);
    if (it == m_lastUpdate.constEnd())
        return std::nullopt;
    return time - *it;
}

bool ChannelAging::setPaused(bool paused)
{
    if (paused == m_paused)
        return false; // a second pause keeps the first pause time
    if (paused) {
        m_pauseTime = elapsed();
        m_paused = true;
        return false;
    }
    m_paused = false;
    // A value stamped at 1000, paused at 5000 and resumed at 9000 moves to 5000: its age is 4000
    // before and after.
    const qint64 span = elapsed() - m_pauseTime;
    if (span <= 0)
        return false;
    for (qint64 &time : m_lastUpdate)
        time += span;
    return true;
}
