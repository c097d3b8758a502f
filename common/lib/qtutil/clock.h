#pragma once

#include <chrono>

// Where throttles, debounces, delays and playback read the time. Code takes a Clock (by
// reference or pointer, defaulting to Clock::steady()) instead of calling a system clock, so a
// test can hand it a clock it moves by hand.
class Clock
{
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    // The process's monotonic clock (std::chrono::steady_clock); never jumps with the wall clock.
    static Clock &steady();
};
