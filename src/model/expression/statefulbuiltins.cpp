#include "statefulbuiltins.h"

#include "builtininfo.h"
#include "numericconversions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr int32_t maxWindowLength = 1024;

// The language's min and max: the second operand wins whenever either is NaN.
inline double minOf(double x, double y)
{
    return x < y ? x : y;
}

inline double maxOf(double x, double y)
{
    return x > y ? x : y;
}

// The step of the filters: a missing, negative or NaN time step counts as 10 ms.
inline double stepOf(const EvaluationContext &context)
{
    return context.timeDelta > 0.0 ? context.timeDelta : 0.01;
}

// The step of the timers: anything but a positive time step adds nothing.
inline double timerStepOf(const EvaluationContext &context)
{
    return context.timeDelta > 0.0 ? context.timeDelta : 0.0;
}

template<size_t Kind>
inline auto &recordAt(ExpressionState &state, uint16_t slot)
{
    return std::get<Kind>(state.records)[slot];
}

// What one window update did: whether the window was emptied first, and which cell it wrote,
// with the value that cell held when the window was already full.
struct WindowStep
{
    bool emptied = false;
    bool replaced = false;
    double old = 0.0;
    int32_t cell = 0;
};

// Writing restarts at cell 0 after every refill, so cells 0 to count - 1 always hold the window.
inline WindowStep updateWindow(WindowRecord &r, double n, double value)
{
    WindowStep step;
    const int32_t k = std::clamp(truncateToInt32(n), int32_t(1), maxWindowLength);
    if (k != r.capacity || r.buffer.empty()) {
        r.capacity = k;
        r.buffer.assign(static_cast<size_t>(k), 0.0);
        r.count = 0;
        r.head = 0;
        step.emptied = true;
    }
    step.cell = r.head;
    step.replaced = r.count == r.capacity;
    step.old = r.buffer[static_cast<size_t>(r.head)];
    r.buffer[static_cast<size_t>(r.head)] = value;
    if (++r.head == r.capacity)
        r.head = 0;
    if (r.count < r.capacity)
        ++r.count;
    return step;
}

// The window builtins are defined by rescans of cells 0 to count - 1; the incremental forms below
// return what the rescans return (the average within 1e-12 relative where it says so) and rescan
// wherever they cannot tell.

// NaN sorts after every number, so the selection below always sees a strict weak order; for
// numbers it is the ordinary less-than.
inline bool medianLess(double a, double b)
{
    return a < b || (b != b && a == a);
}

// A selection gives the same middle elements as a full sort, at linear cost per sample.
double windowMedian(const WindowRecord &r)
{
    // One scratch copy per thread, grown once to the largest window, so no sample allocates.
    thread_local std::vector<double> cells;
    const auto count = static_cast<size_t>(r.count);
    cells.assign(r.buffer.begin(), r.buffer.begin() + static_cast<std::ptrdiff_t>(count));
    const auto begin = cells.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    const auto middle = begin + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(begin, middle, end, medianLess);
    if (count % 2 == 1)
        return *middle;
    const double lower = *std::max_element(begin, middle, medianLess);
    return (lower + *middle) / 2.0;
}

// --- filter.MovingAverage ------------------------------------------------------------------------

constexpr double unitRoundoff = 0x1p-53;

// Sums the cells in cell order, as the rescan does, and rebuilds the running sums and their bounds.
double resumAverage(AverageWindowRecord &r)
{
    double sum = 0.0, sumError = 0.0, magnitude = 0.0, magnitudeError = 0.0;
    for (int32_t i = 0; i < r.count; ++i) {
        const double cell = r.buffer[static_cast<size_t>(i)];
        sum += cell;
        sumError += unitRoundoff * std::fabs(sum);
        magnitude += std::fabs(cell);
        magnitudeError += unitRoundoff * magnitude;
    }
    r.sum = sum;
    r.sumError = sumError;
    r.magnitude = magnitude;
    r.magnitudeError = magnitudeError;
    return sum / r.count;
}

// While the window fills, the running sum adds the cells in cell order from zero, the very
// operations of the rescan, so the result is exact. Once full, the sum adds the new cell and takes
// off the old one; it is rebuilt from the cells at the end of every lap (cell order is then the
// order of arrival), and on any sample where the bounds cannot show that the running sum lies
// within 1e-12 relative of the rescan's. The rescan's own distance from the exact sum is at most
// (n - 1) u times the sum of magnitudes; the running sum's is the bound it carries. Windows of up
// to 16 cells and windows holding a NaN or an infinity are always rescanned.
double movingAverage(AverageWindowRecord &r, const WindowStep &step, double value)
{
    if (step.emptied) {
        r.sum = r.sumError = r.magnitude = r.magnitudeError = 0.0;
        r.nonFinite = 0;
    }
    if (step.replaced && !std::isfinite(step.old))
        --r.nonFinite;
    if (!std::isfinite(value))
        ++r.nonFinite;
    if (!step.replaced) {
        r.sum += value;
        r.sumError += unitRoundoff * std::fabs(r.sum);
        r.magnitude += std::fabs(value);
        r.magnitudeError += unitRoundoff * r.magnitude;
        return r.sum / r.count;
    }
    if (r.capacity <= 16 || r.nonFinite > 0 || step.cell == r.capacity - 1)
        return resumAverage(r);
    const double withNew = r.sum + value;
    r.sum = withNew - step.old;
    r.sumError += unitRoundoff * (std::fabs(withNew) + std::fabs(r.sum));
    const double magnitudeWithNew = r.magnitude + std::fabs(value);
    r.magnitude = magnitudeWithNew - std::fabs(step.old);
    r.magnitudeError += unitRoundoff * (magnitudeWithNew + std::fabs(r.magnitude));
    const double rescanError = 1.01 * unitRoundoff * (r.capacity - 1) * (r.magnitude + r.magnitudeError);
    const double distance = r.sumError + rescanError;
    if (!(std::isfinite(r.sum) && std::isfinite(distance) && distance <= 0.9e-12 * std::fabs(r.sum)))
        return resumAverage(r);
    return r.sum / r.count;
}

// --- filter.Median -------------------------------------------------------------------------------

// Two heaps of cells: `lower` holds the smallest numbers of the window with its largest on top,
// `upper` the rest with its smallest on top. `place` maps each cell back to its heap entry so the
// cell a sample overwrites leaves in O(log n).
struct MedianHeaps
{
    MedianWindowRecord &r;

    double at(int32_t cell) const { return r.buffer[static_cast<size_t>(cell)]; }

    template<bool Lower>
    bool before(int32_t a, int32_t b) const
    {
        return Lower ? at(a) > at(b) : at(a) < at(b);
    }

    template<bool Lower>
    int32_t *heap()
    {
        return Lower ? r.lower.data() : r.upper.data();
    }

    template<bool Lower>
    int32_t &size()
    {
        return Lower ? r.lowerSize : r.upperSize;
    }

    template<bool Lower>
    void put(int32_t index, int32_t cell)
    {
        heap<Lower>()[index] = cell;
        r.place[static_cast<size_t>(cell)] = Lower ? index : -2 - index;
    }

    template<bool Lower>
    void siftUp(int32_t index)
    {
        int32_t *h = heap<Lower>();
        const int32_t cell = h[index];
        while (index > 0) {
            const int32_t parent = (index - 1) / 2;
            if (!before<Lower>(cell, h[parent]))
                break;
            put<Lower>(index, h[parent]);
            index = parent;
        }
        put<Lower>(index, cell);
    }

    template<bool Lower>
    void siftDown(int32_t index)
    {
        int32_t *h = heap<Lower>();
        const int32_t n = size<Lower>();
        const int32_t cell = h[index];
        for (;;) {
            int32_t child = 2 * index + 1;
            if (child >= n)
                break;
            if (child + 1 < n && before<Lower>(h[child + 1], h[child]))
                ++child;
            if (!before<Lower>(h[child], cell))
                break;
            put<Lower>(index, h[child]);
            index = child;
        }
        put<Lower>(index, cell);
    }

    template<bool Lower>
    void push(int32_t cell)
    {
        const int32_t index = size<Lower>()++;
        put<Lower>(index, cell);
        siftUp<Lower>(index);
    }

    template<bool Lower>
    void erase(int32_t index)
    {
        int32_t *h = heap<Lower>();
        const int32_t last = --size<Lower>();
        if (index == last)
            return;
        const int32_t moved = h[last];
        put<Lower>(index, moved);
        siftUp<Lower>(index);
        if (h[index] == moved)
            siftDown<Lower>(index);
    }

    template<bool Lower>
    int32_t pop()
    {
        const int32_t top = heap<Lower>()[0];
        erase<Lower>(0);
        r.place[static_cast<size_t>(top)] = -1;
        return top;
    }

    // Removes `cell` from its heap; its value must still be the one it entered with.
    void remove(int32_t cell)
    {
        const int32_t where = r.place[static_cast<size_t>(cell)];
        r.place[static_cast<size_t>(cell)] = -1;
        if (where >= 0)
            erase<true>(where);
        else
            erase<false>(-2 - where);
    }

    void insert(int32_t cell)
    {
        if (r.lowerSize > 0 && at(cell) < at(r.lower[0]))
            push<true>(cell);
        else
            push<false>(cell);
    }

    // The lower heap holds the first count / 2 numbers of the sorted window, or all of them when
    // NaN cells fill the rest of that half.
    void balance()
    {
        const int32_t numbers = r.lowerSize + r.upperSize;
        const int32_t target = std::min(r.count / 2, numbers);
        while (r.lowerSize > target)
            push<false>(pop<true>());
        while (r.lowerSize < target)
            push<true>(pop<false>());
    }
};

void countCell(MedianWindowRecord &r, double value, int32_t change)
{
    if (value != value) {
        r.nanCount += change;
        if (change > 0)
            r.lastNan = value;
    } else if (value == 0.0) {
        (std::signbit(value) ? r.negativeZeros : r.positiveZeros) += change;
    }
}

// The heaps give the middle numbers by value, and so the same bits as the selection unless the
// window holds zeros of both signs and a zero is a middle element: then the selection's choice
// among equals decides, and the window is rescanned. A NaN middle element is the window's latest
// NaN (the rescan's choice among NaNs is unspecified).
double movingMedian(MedianWindowRecord &r, const WindowStep &step)
{
    MedianHeaps heaps{r};
    if (step.emptied) {
        const auto k = static_cast<size_t>(r.capacity);
        r.lower.assign(k, 0);
        r.upper.assign(k, 0);
        r.place.assign(k, -1);
        r.lowerSize = r.upperSize = r.nanCount = r.negativeZeros = r.positiveZeros = 0;
    }
    const int32_t cell = step.cell;
    if (step.replaced) {
        countCell(r, step.old, -1);
        if (r.place[static_cast<size_t>(cell)] != -1)
            heaps.remove(cell);
    }
    const double value = heaps.at(cell);
    countCell(r, value, 1);
    if (value == value)
        heaps.insert(cell);
    heaps.balance();

    const bool mixedZeros = r.negativeZeros > 0 && r.positiveZeros > 0;
    const double middle = r.upperSize > 0 ? heaps.at(r.upper[0]) : r.lastNan;
    if (middle == 0.0 && mixedZeros)
        return windowMedian(r);
    if (r.count % 2 == 1)
        return middle;
    const double lower = r.lowerSize == r.count / 2 ? heaps.at(r.lower[0]) : r.lastNan;
    if (lower == 0.0 && mixedZeros)
        return windowMedian(r);
    return (lower + middle) / 2.0;
}

// --- filter.WindowMin, filter.WindowMax ----------------------------------------------------------

// The rescan keeps the first cell, in cell order, that beats cell 0; a NaN in cell 0 therefore
// wins, any other NaN never does. A queue of cells in arrival order whose values fall (Max) or
// rise strictly from the oldest gives the extreme value; among equal values only the sign of zero
// can differ, and the rescan keeps the zero in the lowest cell: the first zero written in the
// current lap (cells 0 to the newest), else the oldest zero of the window, which leads the queue.
template<bool Max>
double windowExtreme(ExtremeWindowRecord &r, const WindowStep &step)
{
    if (step.emptied) {
        const auto size = std::bit_ceil(static_cast<uint32_t>(r.capacity));
        r.queue.assign(size, {});
        r.queueMask = size - 1;
        r.queueStart = r.queueEnd = 0;
    }
    ExtremeWindowRecord::Entry *const queue = r.queue.data();
    const uint32_t mask = r.queueMask;
    const int32_t cell = step.cell;
    // The cell written was the oldest of a full window; if it was still a candidate it leads.
    if (step.replaced && r.queueStart != r.queueEnd && queue[r.queueStart & mask].cell == cell)
        ++r.queueStart;
    const double value = r.buffer[static_cast<size_t>(cell)];
    if (cell == 0)
        r.lapHasZero = false;
    if (value == 0.0 && !r.lapHasZero) {
        r.lapHasZero = true;
        r.lapZero = value;
    }
    if (value == value) {
        uint32_t end = r.queueEnd;
        while (end != r.queueStart) {
            const double back = queue[(end - 1) & mask].value;
            if (!(Max ? back < value : back > value))
                break;
            --end;
        }
        queue[end & mask] = {value, cell};
        r.queueEnd = end + 1;
    }
    const double first = r.buffer[0];
    // Cell 0 is a number whenever the window holds one, so an empty queue returns here too.
    if (first != first || r.queueStart == r.queueEnd)
        return first;
    const double extreme = queue[r.queueStart & mask].value;
    if (extreme == 0.0 && r.lapHasZero)
        return r.lapZero;
    return extreme;
}

double exponentialStep(ValueRecord &r, double value, double k)
{
    if (!r.initialised) {
        r.value = value;
        r.initialised = true;
    }
    r.value = (1.0 - k) * r.value + k * value;
    return r.value;
}

// Returns true on the first call, after storing the value.
inline bool firstCall(ValueRecord &r, double value)
{
    if (r.initialised)
        return false;
    r.value = value;
    r.initialised = true;
    return true;
}

double rateOfChange(ValueRecord &r, double value, double maxPositive, double maxNegative, double dt)
{
    if (firstCall(r, value))
        return value;
    if (value > r.value && value - r.value > dt * maxPositive)
        value = r.value + dt * maxPositive;
    else if (value <= r.value && r.value - value > dt * maxNegative)
        value = r.value - dt * maxNegative;
    r.value = value;
    return value;
}

double schmitt(SwitchRecord &r, double value, double low, double high)
{
    if (r.on == 0) {
        if (value >= high)
            r.on = 1;
    } else if (low >= value) {
        r.on = 0;
    }
    return r.on;
}

double delayedSchmitt(DelayedSwitchRecord &r, const double *a, double dt0)
{
    const double value = a[0], low = a[1], high = a[2], offDelay = a[3], onDelay = a[4];
    if (r.on == 0) {
        if (!(value >= high)) {
            r.onTimer = 0.0;
            return 0.0;
        }
        r.onTimer += dt0;
        if (r.onTimer >= onDelay) {
            r.onTimer = 0.0;
            r.on = 1;
            return 1.0;
        }
        return 0.0;
    }
    if (!(low >= value)) {
        r.offTimer = 0.0;
        return 1.0;
    }
    r.offTimer += dt0;
    if (r.offTimer >= offDelay) {
        r.offTimer = 0.0;
        r.on = 0;
        return 0.0;
    }
    return 1.0;
}

double lowPass(ValueRecord &r, double value, double cutoffHz, double dt)
{
    const double rc = 1.0 / (maxOf(0.001, cutoffHz) * twoPi);
    const double a = dt / (rc + dt);
    firstCall(r, value);
    r.value = r.value + a * (value - r.value);
    return r.value;
}

double deadband(ValueRecord &r, double value, double width)
{
    if (firstCall(r, value))
        return value;
    if (width > std::fabs(value - r.value))
        return r.value;
    r.value = value;
    return value;
}

double ramp(ValueRecord &r, double value, double maxRate, double dt)
{
    firstCall(r, value);
    const double step = dt * maxRate;
    if (value > r.value)
        r.value = minOf(r.value + step, value);
    else
        r.value = maxOf(r.value - step, value);
    return r.value;
}

double peakHold(ValueRecord &r, double value, double decayRate, double dt)
{
    if (firstCall(r, value))
        return value;
    if (value > r.value)
        r.value = value;
    else
        r.value = maxOf(r.value - dt * decayRate, value);
    return r.value;
}

double previous(ValueRecord &r, double value)
{
    const double result = r.initialised ? r.value : value;
    r.value = value;
    r.initialised = true;
    return result;
}

// Shared by filter.HoldWhile and calc.Latch: store and pass on while `store` holds, else the
// stored value once there is one.
double holdOrPass(ValueRecord &r, bool store, double value)
{
    if (store) {
        r.value = value;
        r.initialised = true;
        return value;
    }
    return r.initialised ? r.value : value;
}

double integrateClamped(AccumulatorRecord &a, const double *args)
{
    const double value = args[0], dt = args[1], resetValue = args[2], lo = args[3], hi = args[4];
    double e = isTrue(args[5]) ? dt * value + a.value : resetValue;
    if (e > hi)
        e = hi;
    if (lo > e)
        e = lo;
    a.value = e;
    return e;
}

double differentiate(ValueRecord &r, double value, double timeDelta)
{
    if (r.initialised && !(timeDelta <= 0.0)) {
        const double result = (value - r.value) / timeDelta;
        r.value = value;
        return result;
    }
    r.value = value;
    r.initialised = true;
    return 0.0;
}

double timer(AccumulatorRecord &a, double run, double reset, double dt0)
{
    if (isTrue(reset)) {
        a.value = 0.0;
        return 0.0;
    }
    if (isTrue(run))
        a.value += dt0;
    return a.value;
}

// calc.Rising (Rising = true) and calc.Falling.
template<bool Rising>
double edge(ValueRecord &r, double condition)
{
    const bool before = isTrue(r.initialised ? r.value : 0.0);
    const bool now = isTrue(condition);
    r.value = condition;
    r.initialised = true;
    return (Rising ? (!before && now) : (before && !now)) ? 1.0 : 0.0;
}

double edgeCount(EdgeCountRecord &e, double condition, double reset)
{
    if (isTrue(reset))
        e.count = 0.0;
    const double before = e.initialised ? e.previous : 0.0;
    if (!isTrue(before) && isTrue(condition))
        e.count += 1.0;
    e.previous = condition;
    e.initialised = true;
    return e.count;
}

// The phase of a periodic generator in [0, 1); 0 for a frequency of 0 or below.
inline double phaseOf(double t, double f)
{
    if (f <= 0.0)
        return 0.0;
    return std::fmod(t * f, 1.0);
}

double square(const double *a, int count, double t)
{
    double duty = count == 4 ? a[3] : 0.5;
    if (duty > 0.999)
        duty = 0.999;
    if (!(duty > 0.001))
        duty = 0.001;
    return phaseOf(t, a[0]) < duty ? a[1] + a[2] : a[2];
}

double triangle(const double *a, double t)
{
    const double p = phaseOf(t, a[0]);
    const double c = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
    return a[2] + c * a[1];
}

double pulse(const double *a, double t)
{
    const double p = std::fmod(t, maxOf(1e-9, a[0]));
    return a[3] > p ? a[2] + a[1] : a[2];
}

double clampedRamp(const double *a, double t)
{
    double v = t * a[0];
    if (v > a[2])
        v = a[2];
    if (a[1] > v)
        v = a[1];
    return v;
}

// A repeatable value per sample index: the index and the seed are mixed by an integer hash.
double noise(const double *a, const EvaluationContext &context)
{
    const double step = context.timeDelta > 0.0 ? context.timeDelta : 1e-9;
    const uint64_t k = truncateToUint64(context.totalTime / step);
    const int64_t s = truncateToInt64(a[2]);
    uint32_t h = static_cast<uint32_t>(k) ^ static_cast<uint32_t>(static_cast<uint64_t>(s));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return (h / 4294967295.0 * 2.0 - 1.0) * a[0] + a[1];
}

// Linear in frequency up to the duration, then endHz with a continuous phase.
double chirp(const double *a, double t)
{
    const double startHz = a[0], endHz = a[1], amplitude = a[3];
    const double d = maxOf(1e-9, a[2]);
    const double phase = t <= d ? ((endHz - startHz) * t * t / (2.0 * d) + t * startHz) * twoPi
                                : ((endHz - startHz) * d * 0.5 + d * startHz) * twoPi + (t - d) * endHz * twoPi;
    return std::sin(phase) * amplitude;
}

} // namespace

double evaluateStatefulBuiltin(uint16_t id, uint16_t slot, ExpressionState &state, const EvaluationContext &context,
                               const double *arguments, int count)
{
    checkBuiltinCall(id, count, BuiltinKind::Stateful, "unknown stateful builtin");
    // From here on record `slot` of the builtin's kind exists and may be indexed directly.
    if (slot >= state.stateSlotCounts[static_cast<size_t>(stateKindOf(id))])
        throw std::runtime_error(stateSlotError);
    const double *a = arguments;
    const double dt = stepOf(context);
    switch (id) {
    case 31:
        return exponentialStep(recordAt<0>(state, slot), a[0], minOf(0.999, maxOf(0.001, a[1])));
    case 32: {
        auto &r = recordAt<1>(state, slot);
        return movingAverage(r, updateWindow(r, a[1], a[0]), a[0]);
    }
    case 33: {
        auto &r = recordAt<2>(state, slot);
        return movingMedian(r, updateWindow(r, a[1], a[0]));
    }
    case 34:
        return rateOfChange(recordAt<3>(state, slot), a[0], a[1], a[2], dt);
    case 35:
        return schmitt(recordAt<4>(state, slot), a[0], a[1], a[2]);
    case 36:
        return delayedSchmitt(recordAt<5>(state, slot), a, timerStepOf(context));
    case 37:
        return lowPass(recordAt<6>(state, slot), a[0], a[1], dt);
    case 38:
        return deadband(recordAt<7>(state, slot), a[0], a[1]);
    case 39:
        return ramp(recordAt<8>(state, slot), a[0], a[1], dt);
    case 40:
        return peakHold(recordAt<9>(state, slot), a[0], a[1], dt);
    case 41:
        return previous(recordAt<10>(state, slot), a[0]);
    case 42:
        return holdOrPass(recordAt<11>(state, slot), isTrue(a[0]), a[1]);
    case 43:
        return exponentialStep(recordAt<12>(state, slot), a[0], dt / (dt + maxOf(1e-9, a[1])));
    case 44: {
        auto &r = recordAt<13>(state, slot);
        return windowExtreme<false>(r, updateWindow(r, a[1], a[0]));
    }
    case 45: {
        auto &r = recordAt<14>(state, slot);
        return windowExtreme<true>(r, updateWindow(r, a[1], a[0]));
    }
    case 46: {
        auto &r = recordAt<15>(state, slot);
        r.value = isTrue(a[3]) ? a[1] * a[0] + r.value : a[2];
        return r.value;
    }
    case 47:
        return integrateClamped(recordAt<15>(state, slot), a);
    case 48:
        return differentiate(recordAt<16>(state, slot), a[0], context.timeDelta);
    case 49:
        return timer(recordAt<17>(state, slot), a[0], a[1], timerStepOf(context));
    case 50: {
        auto &r = recordAt<18>(state, slot);
        if (isTrue(a[2]))
            r.initialised = false;
        return holdOrPass(r, isTrue(a[1]), a[0]);
    }
    case 51:
        return edge<true>(recordAt<19>(state, slot), a[0]);
    case 52:
        return edge<false>(recordAt<20>(state, slot), a[0]);
    case 53:
        return edgeCount(recordAt<21>(state, slot), a[0], a[1]);
    default:
        throw std::runtime_error("unknown stateful builtin");
    }
}

double evaluateTimedBuiltin(uint16_t id, const EvaluationContext &context, const double *arguments, int count)
{
    checkBuiltinCall(id, count, BuiltinKind::Timed, "unknown timed builtin");
    const double *a = arguments;
    const double t = context.totalTime;
    switch (id) {
    case 64:
        return context.timeDelta * a[0];
    case 65:
        return a[2] + std::sin(a[0] * twoPi * t) * a[1];
    case 66:
        return a[2] + std::cos(a[0] * twoPi * t) * a[1];
    case 67:
        return square(a, count, t);
    case 68:
        return triangle(a, t);
    case 69:
        return a[2] + phaseOf(t, a[0]) * a[1];
    case 70:
        return t >= a[0] ? a[2] : a[1];
    case 71:
        return pulse(a, t);
    case 72:
        return clampedRamp(a, t);
    case 73:
        return noise(a, context);
    case 74:
        return chirp(a, t);
    default:
        throw std::runtime_error("unknown timed builtin");
    }
}
