#include "logseriesstore.h"

#include "logmessage.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace {

constexpr KavoriId::Raw kEventChannelBit = 0x20000000;

void appendSamplePairs(QList<double> &times, QList<double> &values, const QList<double> &newTimes,
                       const QList<double> &newValues, qsizetype count)
{
    times.reserve(times.size() + count);
    values.reserve(values.size() + count);
    for (qsizetype i = 0; i < count; ++i) {
        times.append(newTimes.at(i));
        values.append(newValues.at(i));
    }
}

// Of each run of equal times one sample survives, with the run's last value.
void collapseEqualTimes(QList<double> &times, QList<double> &values)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < times.size(); ++i) {
        if (kept > 0 && times.at(i) == times.at(kept - 1)) {
            values[kept - 1] = values.at(i);
            continue;
        }
        times[kept] = times.at(i);
        values[kept] = values.at(i);
        ++kept;
    }
    times.resize(kept);
    values.resize(kept);
}

} // namespace

void sortSamplesByTime(QList<double> &times, QList<double> &values)
{
    if (std::is_sorted(times.cbegin(), times.cend()))
        return;
    std::vector<quint32> order(size_t(times.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&times](quint32 a, quint32 b) { return times.at(a) < times.at(b); });
    QList<double> sortedTimes;
    QList<double> sortedValues;
    sortedTimes.reserve(times.size());
    sortedValues.reserve(values.size());
    for (quint32 i : order) {
        sortedTimes.append(times.at(i));
        sortedValues.append(values.at(i));
    }
    times = std::move(sortedTimes);
    values = std::move(sortedValues);
}

void shareEqualTimes(std::vector<SharedTimes> &times)
{
    // Candidates by sample count and first and last time; only equal lists share.
    std::map<std::tuple<qsizetype, double, double>, std::vector<size_t>> candidates;
    for (size_t i = 0; i < times.size(); ++i) {
        const SharedTimes &t = times[i];
        if (!t || t->isEmpty())
            continue;
        // Read through the const list: a list whose data other lists share would copy itself
        // before first() or last() gave it out for writing.
        const QList<double> &list = *t;
        std::vector<size_t> &same = candidates[{list.size(), list.first(), list.last()}];
        bool shared = false;
        for (size_t j : same) {
            const SharedTimes &earlier = times[j];
            if (earlier == t || earlier->constData() == t->constData()
                || std::memcmp(earlier->constData(), t->constData(), size_t(t->size()) * sizeof(double)) == 0) {
                times[i] = earlier;
                shared = true;
                break;
            }
        }
        if (!shared)
            same.push_back(i);
    }
}

void LogSeriesStore::addSeries(KavoriId::Raw id, SharedTimes times, QList<double> values)
{
    if (id == 0 || !times || values.isEmpty())
        return;
    const qsizetype count = std::min(values.size(), times->size());
    if (count <= 0)
        return;
    if (values.size() > count)
        values.resize(count);

    auto it = seriesById.find(KavoriId(id));
    if (it != seriesById.end() && it->times && !it->values.isEmpty()) {
        mergeInto(*it, *times, values, count);
        return;
    }
    widenTimeRange(times->at(0), times->at(count - 1));
    totalSamples += count;
    if (it != seriesById.end()) {
        it->times = std::move(times);
        it->values = std::move(values);
    } else {
        channelOrder.append(KavoriId(id));
        seriesById.insert(KavoriId(id), ChannelSeries{std::move(times), std::move(values)});
    }
}

void LogSeriesStore::mergeInto(ChannelSeries &entry, const QList<double> &newTimes, const QList<double> &newValues,
                               qsizetype count)
{
    // The stored time list may be shared with other channels: the merge works on a copy.
    QList<double> times = *entry.times;
    QList<double> values = std::move(entry.values);
    const qsizetype old = std::min(times.size(), values.size());
    times.resize(old);
    values.resize(old);
    appendSamplePairs(times, values, newTimes, newValues, count);
    sortSamplesByTime(times, values);
    collapseEqualTimes(times, values);
    totalSamples += values.size() - old;
    widenTimeRange(times.first(), times.last());
    entry.times = std::make_shared<QList<double>>(std::move(times));
    entry.values = std::move(values);
}

void LogSeriesStore::widenTimeRange(double first, double last)
{
    const quint64 a = clampedMicroseconds(first);
    const quint64 b = clampedMicroseconds(last);
    if (!hasTimeRange) {
        firstTime = a;
        lastTime = b;
        hasTimeRange = true;
        return;
    }
    firstTime = std::min(firstTime, a);
    lastTime = std::max(lastTime, b);
}

void LogSeriesStore::registerChannel(KavoriId::Raw id, int sampleCount)
{
    if (id == 0)
        return;
    if (!seriesById.contains(KavoriId(id))) {
        channelOrder.append(KavoriId(id));
        seriesById.insert(KavoriId(id), ChannelSeries());
    }
    if (sampleCount > 0)
        totalSamples += sampleCount;
}

ChannelSeries *LogSeriesStore::series(int id)
{
    auto it = seriesById.find(KavoriId(KavoriId::Raw(id)));
    if (it == seriesById.end())
        return nullptr;
    if (it->values.isEmpty() && loader) {
        SharedTimes times;
        QList<double> values;
        if (loader(unsigned(id), times, values) && times && !values.isEmpty()) {
            it->times = std::move(times);
            it->values = std::move(values);
        }
    }
    return it->values.isEmpty() ? nullptr : &*it;
}

void LogSeriesStore::load(const QList<KavoriId> &ids)
{
    if (!bulkLoader)
        return;
    std::vector<unsigned int> missing;
    std::vector<ChannelSeries *> entries;
    QSet<KavoriId> seen;
    for (KavoriId id : ids) {
        auto it = seriesById.find(id);
        if (it == seriesById.end() || !it->values.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        missing.push_back(unsigned(id.raw()));
        entries.push_back(&*it);
    }
    if (missing.empty())
        return;
    std::vector<SharedTimes> times;
    std::vector<QList<double>> values;
    bulkLoader(missing, times, values);
    for (size_t i = 0; i < entries.size() && i < times.size() && i < values.size(); ++i) {
        if (times[i] && !values[i].isEmpty()) {
            entries[i]->times = std::move(times[i]);
            entries[i]->values = std::move(values[i]);
        }
    }
}

void LogSeriesStore::clear()
{
    seriesById.clear();
    channelOrder.clear();
    totalSamples = 0;
    firstTime = 0;
    lastTime = 0;
    hasTimeRange = false;
    loader = nullptr;
    bulkLoader = nullptr;
}

QList<KavoriId> LogSeriesStore::eventChannels() const
{
    QList<KavoriId> out;
    for (KavoriId id : channelOrder)
        if (id.raw() & kEventChannelBit)
            out.append(id);
    return out;
}

qsizetype LogSeriesStore::lowerBoundIndex(const ChannelSeries &series, double time)
{
    if (!series.times || series.times->isEmpty())
        return 0;
    const auto begin = series.times->cbegin();
    return std::lower_bound(begin, begin + series.sampleCount(), time) - begin;
}

SeriesPoint LogSeriesStore::sampleAtOrBefore(KavoriId id, double time)
{
    const ChannelSeries *s = series(id);
    if (!s || !s->times || s->values.isEmpty())
        return {};
    const qsizetype n = s->sampleCount();
    const qsizetype i = lowerBoundIndex(*s, time);
    if (i < n && s->times->at(i) == time)
        return {time, s->values.at(i), true};
    if (i > 0)
        return {s->times->at(i - 1), s->values.at(i - 1), true};
    return {};
}

SeriesPoint LogSeriesStore::sampleAfter(KavoriId id, double time)
{
    const ChannelSeries *s = series(id);
    if (!s || !s->times || s->values.isEmpty())
        return {};
    const qsizetype n = s->sampleCount();
    qsizetype i = lowerBoundIndex(*s, time);
    if (i < n && s->times->at(i) == time)
        ++i;
    if (i < n)
        return {s->times->at(i), s->values.at(i), true};
    return {};
}
