#pragma once

#include "expressionprogram.h"

#include <cstdint>
#include <tuple>
#include <vector>

struct ValueRecord
{
    double value = 0.0;
    bool initialised = false;
};

struct WindowRecord
{
    std::vector<double> buffer;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t head = 0;
};

// The window builtins keep, beside the cells, what lets a sample cost O(1) or O(log n) instead of
// a scan of the window; each is emptied whenever the window is.

// filter.MovingAverage: the running sum of the cells and of their magnitudes, each with a bound on
// how far it may lie from the exact sum, and the number of cells that are not finite.
struct AverageWindowRecord : WindowRecord
{
    double sum = 0.0;
    double sumError = 0.0;
    double magnitude = 0.0;
    double magnitudeError = 0.0;
    int32_t nonFinite = 0;
};

// filter.Median: the numbers of the window in two indexed heaps (the lower part a max-heap, the
// upper a min-heap, both holding cells), the NaN cells counted apart.
struct MedianWindowRecord : WindowRecord
{
    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
    std::vector<int32_t> place; // per cell: its index in `lower` (>= 0), in `upper` (-2 - index), or -1
    int32_t lowerSize = 0;
    int32_t upperSize = 0;
    int32_t nanCount = 0;
    double lastNan = 0.0; // the latest NaN written, a middle element when NaN cells reach the middle
    int32_t negativeZeros = 0;
    int32_t positiveZeros = 0;
};

// filter.WindowMin and filter.WindowMax: the cells that may still become the extreme, oldest
// first, each with its value, as a ring whose size is a power of two (the counters run on and
// are masked); and the first zero written in the current lap of the cells.
struct ExtremeWindowRecord : WindowRecord
{
    struct Entry
    {
        double value = 0.0;
        int32_t cell = 0;
    };
    std::vector<Entry> queue;
    uint32_t queueMask = 0;
    uint32_t queueStart = 0;
    uint32_t queueEnd = 0;
    bool lapHasZero = false;
    double lapZero = 0.0;
};

struct SwitchRecord
{
    int32_t on = 0;
};

struct DelayedSwitchRecord
{
    int32_t on = 0;
    double onTimer = 0.0;
    double offTimer = 0.0;
};

struct AccumulatorRecord
{
    double value = 0.0;
};

struct EdgeCountRecord
{
    double count = 0.0;
    double previous = 0.0;
    bool initialised = false;
};

// State kind of each stateful builtin: kind k holds the call sites of builtin 31 + k, except that
// calc.Integrate and calc.IntegrateClamped (46 and 47) share kind 15.
inline constexpr uint16_t firstStatefulBuiltin = 31;
inline constexpr uint16_t lastStatefulBuiltin = 53;

// The state kind of a stateful builtin identity, or -1 for any other identity.
constexpr int stateKindOf(uint16_t builtinId)
{
    if (builtinId < firstStatefulBuiltin || builtinId > lastStatefulBuiltin)
        return -1;
    if (builtinId <= 46)
        return builtinId - firstStatefulBuiltin;
    return builtinId - firstStatefulBuiltin - 1;
}

// One record array per state kind, in kind order: std::get<k>(records) belongs to kind k.
using StateRecordArrays = std::tuple<std::vector<ValueRecord>, // 0 filter.Exponential
                                     std::vector<AverageWindowRecord>, // 1 filter.MovingAverage
                                     std::vector<MedianWindowRecord>, // 2 filter.Median
                                     std::vector<ValueRecord>, // 3 filter.RateOfChange
                                     std::vector<SwitchRecord>, // 4 filter.Schmitt
                                     std::vector<DelayedSwitchRecord>, // 5 filter.DelayedSchmitt
                                     std::vector<ValueRecord>, // 6 filter.LowPass
                                     std::vector<ValueRecord>, // 7 filter.Deadband
                                     std::vector<ValueRecord>, // 8 filter.Ramp
                                     std::vector<ValueRecord>, // 9 filter.PeakHold
                                     std::vector<ValueRecord>, // 10 filter.Previous
                                     std::vector<ValueRecord>, // 11 filter.HoldWhile
                                     std::vector<ValueRecord>, // 12 filter.ExponentialTau
                                     std::vector<ExtremeWindowRecord>, // 13 filter.WindowMin
                                     std::vector<ExtremeWindowRecord>, // 14 filter.WindowMax
                                     std::vector<AccumulatorRecord>, // 15 calc.Integrate, calc.IntegrateClamped
                                     std::vector<ValueRecord>, // 16 calc.Differentiate
                                     std::vector<AccumulatorRecord>, // 17 calc.Timer
                                     std::vector<ValueRecord>, // 18 calc.Latch
                                     std::vector<ValueRecord>, // 19 calc.Rising
                                     std::vector<ValueRecord>, // 20 calc.Falling
                                     std::vector<EdgeCountRecord>>; // 21 calc.EdgeCount

static_assert(std::tuple_size_v<StateRecordArrays> == stateKindCount);

// The memory of one running program: one record per stateful call site. Valid only together with
// the program it was built from.
struct ExpressionState
{
    std::array<uint16_t, stateKindCount> stateSlotCounts{};
    StateRecordArrays records;
};

// Record `slot` of state kind `Kind`, or null when the state has no such record (a program that
// does not belong to this state).
template<size_t Kind>
auto *stateRecord(ExpressionState &state, uint16_t slot)
{
    auto &array = std::get<Kind>(state.records);
    return slot < array.size() ? &array[slot] : nullptr;
}
