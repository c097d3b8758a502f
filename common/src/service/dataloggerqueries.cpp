/*
 * Answers queries about the logged channels under a shared lock, so several readers can run at
 * once while a writer is kept out. The range fills walk from the oldest slot by age and skip
 * values outside the window; the realtime fills walk back from the newest slot and stop at the
 * first sample that is too old. Lookups for a single time go through nearestAge. NaN marks a slot
 * without a value and is left out of the results. The fills and the value lookups convert to
 * display units on the way out, while emitHistoricValues emits values as stored.
 */
#include "datalogger.h"

#include "channelmanager.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

namespace {

double convert(const std::optional<ConversionFactors> &conversion, double v)
{
    return conversion ? conversion->convert(v) : v;
}

// Unsigned, so times at the ends of the range cannot overflow.
uint64_t distance(TimestampMs a, TimestampMs b)
{
    return a >= b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
}

} // namespace

// The caller must hold m_lock. With times 10, 20, 30, a NaN at 20 and the time 22, the search
// gives age 2; the newer side stays there, the older side steps over the NaN to age 0, and the
// distances 12 and 8 choose age 2.
int DataLogger::nearestAge(int index, TimestampMs time) const
{
    const std::vector<float> &data = m_data[index];
    auto valueOf = [&](int age) { return data[size_t(slotOfAge(age))]; };
    auto timeOf = [&](int age) { return m_timestamps[slotOfAge(age)]; };
    // Out-of-order times rule out a binary search, so each slot is looked at. The strict
    // comparison keeps the oldest on a tie, as the sorted path does.
    if (!m_timesSorted) {
        int best = -1;
        uint64_t bestDistance = 0;
        for (int age = 0; age < m_length; ++age) {
            if (std::isnan(valueOf(age)))
                continue;
            const uint64_t d = distance(timeOf(age), time);
            if (best < 0 || d < bestDistance) {
                best = age;
                bestDistance = d;
            }
        }
        return best;
    }
    // Times never decreased: the first age at or after the time, then the nearest value on each side.
    int lo = 0, hi = m_length;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (timeOf(mid) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    int newer = lo;
    while (newer < m_length && std::isnan(valueOf(newer)))
        ++newer;
    int older = lo - 1;
    while (older >= 0 && std::isnan(valueOf(older)))
        --older;
    // Among older samples of the same time the oldest wins a tie.
    if (older > 0) {
        // For times 10, 20, 20, 30 and the time 21, older starts at age 2 and moves back to age 1,
        // the answer the full scan would give.
        const TimestampMs t = timeOf(older);
        for (int age = older - 1; age >= 0 && timeOf(age) == t; --age) {
            if (!std::isnan(valueOf(age)))
                older = age;
        }
    }
    if (newer >= m_length)
        return older;
    if (older < 0)
        return newer;
    return distance(timeOf(older), time) <= distance(timeOf(newer), time) ? older : newer;
}

// Writes points oldest first, as values or as pairs of time and value, with time in milliseconds
// relative to end. An unknown channel gives an empty result, while a known one with fewer than two
// points gives a flat line.
void DataLogger::fillRange(const KavoriId &id, TimestampMs start, TimestampMs end, qint64 marginMs,
                           std::vector<float> &out, bool withTimes) const
{
    out.clear();
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    if (index < 0)
        return;
    const auto conversion = m_channelManager ? m_channelManager->displayUnitConversion(id.raw()) : std::nullopt;
    out.reserve(size_t(2 * std::max(m_length, 2)));
    if (index < m_data.size()) {
        const std::vector<float> &data = m_data[index];
        const TimestampMs from = saturatingSub(start, marginMs), to = saturatingAdd(end, marginMs);
        for (int age = 0; age + 1 < m_length; ++age) {
            const int slot = slotOfAge(age);
            const float v = data[size_t(slot)];
            if (std::isnan(v))
                continue;
            const TimestampMs t = m_timestamps[slot];
            if (t < from || t > to)
                continue;
            if (withTimes)
                out.push_back(float(double(t) - double(end)));
            out.push_back(float(convert(conversion, v)));
        }
    }
    // Stretches the line to the window's end: with end 1000 and the last point at 940, the time
    // -60 becomes 0 and the value stays. A last point at or after end is left alone.
    if (withTimes && out.size() >= 4 && out[out.size() - 2] < 0)
        out[out.size() - 2] = 0;
    const size_t onePoint = withTimes ? 2 : 1;
    if (out.size() <= onePoint) {
        // A flat line at the held value across the window.
        const double held = std::isnan(m_lastValues[size_t(index)]) ? 0.0 : m_lastValues[size_t(index)];
        const float y = float(std::isnan(m_lastValues[size_t(index)]) ? 0.0 : convert(conversion, held));
        if (withTimes)
            out.assign({float(double(start) - double(end)), y, 0.0f, y});
        else
            out.assign({y, y});
    }
}

// Writes points newest first and has no upper time limit, so a sample after end gets a positive
// time. With fewer than two slots the result is empty; there is no flat line as in fillRange.
void DataLogger::fillRealtime(const KavoriId &id, TimestampMs end, qint64 spanMs, std::vector<float> &out,
                              bool withTimes) const
{
    out.clear();
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    if (index < 0 || index >= m_data.size() || m_length < 2)
        return;
    const auto conversion = m_channelManager ? m_channelManager->displayUnitConversion(id.raw()) : std::nullopt;
    out.reserve(size_t(2 * m_length));
    const std::vector<float> &data = m_data[index];
    const TimestampMs from = saturatingSub(end, spanMs);
    for (int i = 0; i + 1 < m_length; ++i) {
        // With m_length 5 and m_writeIndex 1 the walk visits slots 1, 0, 4, 3.
        int slot = m_writeIndex - i;
        if (slot < 0)
            slot += m_length;
        const float v = data[size_t(slot)];
        if (std::isnan(v))
            continue;
        const TimestampMs t = m_timestamps[slot];
        if (t < from)
            break;
        if (withTimes)
            out.push_back(float(double(t) - double(end)));
        out.push_back(float(convert(conversion, v)));
    }
}

// Appends to both outputs or to neither, so they keep equal lengths and the same position in each
// belongs to the same slot.
void DataLogger::fillPairs(const KavoriId &first, const KavoriId &second, TimestampMs start, TimestampMs end,
                           std::vector<float> &outFirst, std::vector<float> &outSecond) const
{
    outFirst.clear();
    outSecond.clear();
    std::shared_lock lock(m_lock);
    const int a = indexOf(first), b = indexOf(second);
    if (a < 0 || b < 0 || a >= m_data.size() || b >= m_data.size())
        return;
    const auto ca = m_channelManager ? m_channelManager->displayUnitConversion(first.raw()) : std::nullopt;
    const auto cb = m_channelManager ? m_channelManager->displayUnitConversion(second.raw()) : std::nullopt;
    outFirst.reserve(size_t(m_length));
    outSecond.reserve(size_t(m_length));
    for (int age = 0; age + 1 < m_length; ++age) {
        const int slot = slotOfAge(age);
        const float x = m_data[a][size_t(slot)], y = m_data[b][size_t(slot)];
        const TimestampMs t = m_timestamps[slot];
        if (std::isnan(x) || std::isnan(y) || t < start || t > end)
            continue;
        outFirst.push_back(float(convert(ca, x)));
        outSecond.push_back(float(convert(cb, y)));
    }
}

void DataLogger::fillRealtimePairs(const KavoriId &first, const KavoriId &second, TimestampMs end, qint64 spanMs,
                                   std::vector<float> &outFirst, std::vector<float> &outSecond) const
{
    outFirst.clear();
    outSecond.clear();
    std::shared_lock lock(m_lock);
    const int a = indexOf(first), b = indexOf(second);
    if (a < 0 || b < 0 || a >= m_data.size() || b >= m_data.size() || m_length < 2)
        return;
    const auto ca = m_channelManager ? m_channelManager->displayUnitConversion(first.raw()) : std::nullopt;
    const auto cb = m_channelManager ? m_channelManager->displayUnitConversion(second.raw()) : std::nullopt;
    outFirst.reserve(size_t(m_length));
    outSecond.reserve(size_t(m_length));
    const TimestampMs from = saturatingSub(end, spanMs);
    for (int i = 0; i + 1 < m_length; ++i) {
        int slot = m_writeIndex - i;
        if (slot < 0)
            slot += m_length;
        if (m_timestamps[slot] < from)
            break;
        const float x = m_data[a][size_t(slot)], y = m_data[b][size_t(slot)];
        if (std::isnan(x) || std::isnan(y))
            continue;
        outFirst.push_back(float(convert(ca, x)));
        outSecond.push_back(float(convert(cb, y)));
    }
}

// Returns 0 for an unknown channel, an empty ring or a channel without values, so a caller cannot
// tell these from a real 0.
double DataLogger::valueAt(const KavoriId &id, TimestampMs time) const
{
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    if (index < 0 || index >= m_data.size() || m_length == 0)
        return 0;
    const int age = nearestAge(index, time);
    if (age < 0)
        return 0;
    const auto conversion = m_channelManager ? m_channelManager->displayUnitConversion(id.raw()) : std::nullopt;
    return convert(conversion, m_data[index][size_t(slotOfAge(age))]);
}

// Reads the last filtered value kept per channel, not the ring; loadLegacy resets it to NaN, so
// right after such a load this gives 0.
double DataLogger::latestValue(const KavoriId &id) const
{
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    if (index < 0 || std::isnan(m_lastValues[size_t(index)]))
        return 0;
    const auto conversion = m_channelManager ? m_channelManager->displayUnitConversion(id.raw()) : std::nullopt;
    return convert(conversion, m_lastValues[size_t(index)]);
}

DataLogger::ValueRange DataLogger::valueRange(const KavoriId &id) const
{
    ValueRange result{0, 100};
    {
        std::shared_lock lock(m_lock);
        const int index = indexOf(id);
        if (index >= 0 && m_hasRange[size_t(index)]) {
            const ValueRange &range = m_valueRanges[size_t(index)];
            // Adds 5 percent of the span on each side: 10 to 30 becomes 9 to 31. A constant
            // channel has a zero span and so gets no margin.
            const double c = (range.maximum - range.minimum) * 0.05;
            result = {range.minimum - c, range.maximum + c};
        }
    }
    if (m_channelManager)
        result = {m_channelManager->value(id.raw(), result.minimum), m_channelManager->value(id.raw(), result.maximum)};
    return result;
}

// Each channel supplies its own nearest value, so one batch can mix different slots. The signal
// goes out after the lock is released, and also when the batch is empty.
void DataLogger::emitHistoricValues(TimestampMs time)
{
    LiveValueBatch values;
    {
        std::shared_lock lock(m_lock);
        if (m_length > 0) {
            for (qsizetype i = 0; i < m_channelAllocations.size() && i < m_data.size(); ++i) {
                const int age = nearestAge(int(i), time);
                if (age >= 0)
                    values.append({m_channelAllocations[i], QVariant(m_data[i][size_t(slotOfAge(age))])});
            }
        }
    }
    emit historicValuesChanged(time, values);
}
