/*
 * Provides the default clock: one shared instance, made at the first call.
 */
#include "clock.h"

namespace {

class SteadyClock final : public Clock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace

Clock &Clock::steady()
{
    static SteadyClock clock;
    return clock;
}
