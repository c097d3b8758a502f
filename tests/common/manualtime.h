#pragma once

// The clock and timer tests drive by hand, for code that takes a Clock and SingleShotTimers.
//
//     ManualClock clock;
//     auto timer = std::make_unique<ManualTimer>(&clock);
//     Debouncer d(std::move(timer), clock);  // keeps a ManualTimer * if it needs one
//     clock.advance(749ms);                  // nothing yet
//     clock.advance(1ms);                    // the timer runs out and emits timeout() now
//
// A ManualTimer without a clock runs out only when the test calls fire().

#include "clock.h"
#include "singleshottimer.h"

#include <algorithm>
#include <chrono>
#include <vector>

class ManualTimer;

class ManualClock final : public Clock
{
public:
    ManualClock() = default;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    TimePoint now() const override { return m_now; }

    // Moves time on by the given span, running out every timer whose deadline falls inside it in
    // deadline order, each with now() at its deadline; a timer started by a timeout handler runs
    // out within the same span when its new deadline falls inside it.
    inline void advance(Duration by);

    // Timers that would run out at the latest at now() + within, soonest first.
    inline std::vector<ManualTimer *> dueWithin(Duration within) const;

private:
    friend class ManualTimer;
    TimePoint m_now{std::chrono::hours(1)};
    std::vector<ManualTimer *> m_timers;
};

class ManualTimer final : public SingleShotTimer
{
public:
    explicit ManualTimer(ManualClock *clock = nullptr) : m_clock(clock)
    {
        if (m_clock)
            m_clock->m_timers.push_back(this);
    }
    ~ManualTimer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }

    // Runs the timer out now, as if its interval had passed; nothing when it is not running.
    // True when it was running.
    bool fire()
    {
        if (!isActive())
            return false;
        expire();
        return true;
    }

    // When an active timer runs out on its clock.
    Clock::TimePoint deadline() const { return m_deadline; }
    int starts() const { return m_starts; }

protected:
    void arm(std::chrono::milliseconds interval) override
    {
        ++m_starts;
        if (m_clock)
            m_deadline = m_clock->now() + interval;
    }
    void disarm() override { }

private:
    ManualClock *m_clock;
    Clock::TimePoint m_deadline{};
    int m_starts = 0;
};

std::vector<ManualTimer *> ManualClock::dueWithin(Duration within) const
{
    std::vector<ManualTimer *> due;
    for (ManualTimer *timer : m_timers) {
        if (timer->isActive() && timer->deadline() <= m_now + within)
            due.push_back(timer);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const ManualTimer *a, const ManualTimer *b) { return a->deadline() < b->deadline(); });
    return due;
}

void ManualClock::advance(Duration by)
{
    const TimePoint end = m_now + by;
    for (;;) {
        const std::vector<ManualTimer *> due = dueWithin(end - m_now);
        if (due.empty())
            break;
        ManualTimer *next = due.front();
        m_now = std::max(m_now, next->deadline());
        next->fire();
    }
    m_now = end;
}
