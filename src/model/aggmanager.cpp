#include "aggmanager.h"

#include "bucketruns.h"
#include "logfile.h"
#include "logfilelogging.h"
#include "logseriesstore.h"
#include "mathchannels.h"
#include "multichannelquery.h"
#include "recordorder.h"
#include "threadlimit.h"

#include "logchannelregistry.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

// `count` buckets of equal width from `start`, filled one sample at a time and turned into one
// bar per bucket that took a sample.
class BucketRow
{
public:
    BucketRow(double start, double end, quint64 count)
        : m_start(start), m_width((end - start) / double(count)), m_buckets(count)
    {
        for (BarBucket &bucket : m_buckets)
            bucket.width = m_width;
    }

    void place(double x, double y)
    {
        if (std::isnan(x))
            return;
        m_buckets[clampedBucketIndex(x, m_start, m_width, qsizetype(m_buckets.size()))].addSample(BarPoint{x, y});
    }

    // The stored samples from `begin` up to the first whose time is not at or before `last`, a run
    // of them into each bucket at a time. One pass over the times, which for a long window come
    // from memory.
    void placeStored(const double *times, const double *values, qsizetype begin, qsizetype n, double last)
    {
        BucketRuns::forEachRun(times, begin, n, last, m_start, m_width, qsizetype(m_buckets.size()),
                               BucketRuns::AtNaNTime::Stop, [&](qsizetype b, qsizetype from, qsizetype to, bool ascending) {
                                   BucketRuns::addRun(m_buckets[size_t(b)], times + from, values + from, to - from,
                                                      ascending);
                               });
    }

    void appendBarsTo(QList<LogBar> &bars) const
    {
        qsizetype filled = 0;
        for (const BarBucket &bucket : m_buckets)
            filled += bucket.count > 0;
        bars.reserve(bars.size() + filled);
        for (size_t i = 0; i < m_buckets.size(); ++i) {
            if (m_buckets[i].count <= 0)
                continue;
            const double x0 = m_start + double(i) * m_width;
            LogBar bar(m_buckets[i], x0, x0 + m_width);
            if (bar.pointCount() > 0)
                bars.append(std::move(bar));
        }
    }

private:
    double m_start;
    double m_width;
    std::vector<BarBucket> m_buckets;
};

SharedBars barsOfMathSamples(const MathSamples &samples, double xFrom, double xTo, quint64 barCount)
{
    BucketRow row(xFrom, xTo, barCount);
    // From the last sample at or before the start, so the first bar reaches back to it.
    const qsizetype after = MathChannels::upperBound(samples, xFrom);
    for (qsizetype i = std::max<qsizetype>(after - 1, 0); i < samples.size() && !(samples[i].x > xTo); ++i)
        row.place(samples[i].x, samples[i].y);
    auto bars = std::make_shared<QList<LogBar>>();
    row.appendBarsTo(*bars);
    return bars;
}

} // namespace

AggManager::AggManager(QObject *parent, MathChannels *mathChannels, LogChannelRegistry *channelRegistry)
    : QObject(parent), m_mathChannels(mathChannels), m_channelRegistry(channelRegistry)
{ }

AggManager::~AggManager() = default;

void AggManager::setFraction(float value)
{
    if (value == m_fractionAggsGenerated)
        return;
    m_fractionAggsGenerated = value;
    emit fractionAggsGeneratedChanged(value);
}

bool AggManager::isUserChannel(KavoriId id) const
{
    return m_channelRegistry && m_channelRegistry->isUserChannel(id);
}

const BarPyramid *AggManager::pyramid(KavoriId id) const
{
    const auto it = m_aggregates.constFind(id);
    return it == m_aggregates.cend() ? nullptr : &*it;
}

void AggManager::computeAggsForChannels(const QList<KavoriId> &channels, bool replaceAll)
{
    QElapsedTimer timer;
    timer.start();
    if (replaceAll) {
        m_aggregates.clear();
    } else {
        for (KavoriId id : channels)
            m_aggregates.remove(id);
    }
    if (channels.isEmpty()) {
        setFraction(1);
        return;
    }
    setFraction(0);
    if (!m_logFile) {
        setFraction(1);
        return;
    }
    const double start = double(m_logFile->startTime());
    const double end = double(m_logFile->endTime());
    // Each pyramid's levels are made where it is filled: a stored channel's on the thread that
    // reads its samples, as they are megabytes to write. Until then its entry is empty, moved into
    // the map rather than copied.
    const auto levelsFor = [&](KavoriId id) { return BarPyramid(id, start, end, kBaseBucketCount, kLevelCount); };
    QSet<KavoriId> unique;
    QList<KavoriId> uniqueChannels;
    for (KavoriId id : channels) {
        if (unique.contains(id))
            continue;
        unique.insert(id);
        uniqueChannels.append(id);
        m_aggregates[id] = BarPyramid();
    }

    const float total = float(channels.size());
    int done = 0;
    QList<KavoriId> readList;
    for (KavoriId id : std::as_const(uniqueChannels)) {
        const auto maths = m_mathChannels ? m_mathChannels->samples().constFind(id) : MathSamplesMap::const_iterator();
        if (m_mathChannels && maths != m_mathChannels->samples().cend()) {
            BarPyramid &pyramid = m_aggregates[id];
            pyramid = levelsFor(id);
            for (const ChannelSeriesPoint &sample : *maths)
                pyramid.addSample(QPointF(sample.x, sample.y));
            ++done;
            setFraction(float(done) / total);
        } else if (!isUserChannel(id)) {
            readList.append(id);
        }
    }

    // Channels the series store holds are read from it, each on its own and side by side: a
    // pyramid takes only its own channel's samples, in time order either way. The progress moves
    // on after each batch; a batch has a channel for every thread, so that none stands idle.
    struct StoredChannel
    {
        KavoriId id;
        const ChannelSeries *series;
        BarPyramid *pyramid;
    };
    std::vector<StoredChannel> stored;
    QList<KavoriId> queried;
    m_logFile->series().load(readList);
    QSet<KavoriId> storedIds;
    for (KavoriId id : std::as_const(readList)) {
        const ChannelSeries *series = m_logFile->series().series(id);
        if (series && series->times) {
            stored.push_back({id, series, &m_aggregates[id]});
            storedIds.insert(id);
        } else {
            queried.append(id);
        }
    }
    // The rest are made here: the channels read from the log's records, and the user channels
    // without samples, whose pyramids stay empty.
    for (KavoriId id : std::as_const(uniqueChannels)) {
        BarPyramid &pyramid = m_aggregates[id];
        if (pyramid.levels.empty() && !storedIds.contains(id))
            pyramid = levelsFor(id);
    }
    const auto storedCount = int64_t(stored.size());
    const int64_t threads = std::max(1, parallelThreadLimit());
    const int64_t batches = std::clamp<int64_t>((storedCount + threads - 1) / threads, 1, 10);
    for (int64_t batch = 0; batch < batches && storedCount > 0; ++batch) {
        const int64_t first = storedCount * batch / batches, last = storedCount * (batch + 1) / batches;
        if (first == last)
            continue;
        forEachIndexInParallel(last - first, [&](int64_t index) {
            const StoredChannel &channel = stored[size_t(first + index)];
            BarPyramid &pyramid = *channel.pyramid;
            pyramid = levelsFor(channel.id);
            pyramid.addStoredSamples(channel.series->times->constData(), channel.series->values.constData(),
                                     channel.series->sampleCount());
            pyramid.buildCoarserLevels();
        });
        done += int(last - first);
        setFraction(float(done) / total);
    }

    // The other logged channels in one pass over the log.
    if (!queried.isEmpty()) {
        QHash<quint32, BarPyramid *> pyramids;
        for (KavoriId id : std::as_const(queried))
            pyramids.insert(id.raw(), &m_aggregates[id]);
        float published = float(done) / total;
        MultiChannelQuery query(queried, m_logFile, start, end);
        while (const std::optional<ChannelSample> sample = query.next()) {
            pyramids.value(sample->channel)->addSample(QPointF(sample->time, sample->value));
            if (end > start) {
                const float f = float((sample->time - start) / (end - start));
                if (f - published > 0.05f) {
                    setFraction(f);
                    published = f;
                }
            }
        }
    }

    // The stored channels' pyramids were built on their threads.
    for (KavoriId id : std::as_const(uniqueChannels))
        if (!storedIds.contains(id))
            m_aggregates[id].buildCoarserLevels();
    setFraction(1);
    qCDebug(lcLogOpen) << "AggManager::computeAggsForChannels took" << timer.elapsed() << "ms for" << channels.size()
                       << "channels (replaceAll=" << replaceAll << ")";
}

void AggManager::removeAggregates(const QList<KavoriId> &channels)
{
    for (KavoriId id : channels)
        m_aggregates.remove(id);
}

void AggManager::adoptAggregatesFrom(const AggManager &other)
{
    m_logFile = other.m_logFile;
    m_aggregates = other.m_aggregates;
    setFraction(1);
}

ChannelIDToSharedBars AggManager::barsForInterval(double xFrom, double xTo, quint64 barCount) const
{
    ChannelIDToSharedBars result;
    if (!m_aggregates.isEmpty()) {
        const double d = m_aggregates.cbegin()->finestBucketWidth;
        if (double(barCount) > (xTo - xFrom) / d) {
            result = directBars(xFrom, xTo, barCount);
        } else {
            // Every channel's query on its own, side by side: each reads only its own pyramid.
            std::vector<const BarPyramid *> pyramids;
            pyramids.reserve(size_t(m_aggregates.size()));
            for (auto it = m_aggregates.cbegin(); it != m_aggregates.cend(); ++it)
                pyramids.push_back(&*it);
            std::vector<SharedBars> bars(pyramids.size());
            forEachIndexInParallel(int64_t(pyramids.size()), [&](int64_t index) {
                bars[size_t(index)] = pyramids[size_t(index)]->bars(xFrom, xTo, barCount);
            });
            size_t index = 0;
            for (auto it = m_aggregates.cbegin(); it != m_aggregates.cend(); ++it, ++index)
                result.insert(it.key(), std::move(bars[index]));
        }
    }
    if (m_mathChannels)
        fillInMathChannelBars(result, xFrom, xTo, barCount);
    return result;
}

ChannelIDToSharedBars AggManager::directBars(double xFrom, double xTo, quint64 barCount) const
{
    ChannelIDToSharedBars result;
    QList<KavoriId> queried;
    struct StoredChannel
    {
        const ChannelSeries *series;
        QList<LogBar> *bars;
    };
    std::vector<StoredChannel> stored;
    if (barCount == 0 || !(xFrom < xTo))
        return result;
    if (barCount > kMaxDirectBarCount) {
        qWarning() << "AggManager::barsForInterval: refusing" << barCount << "bars";
        return result;
    }
    for (auto it = m_aggregates.cbegin(); it != m_aggregates.cend(); ++it) {
        const KavoriId id = it.key();
        auto bars = std::make_shared<QList<LogBar>>();
        result.insert(id, bars);
        if (m_mathChannels) {
            const auto maths = m_mathChannels->samples().constFind(id);
            if (maths != m_mathChannels->samples().cend()) {
                if (!maths->isEmpty())
                    *bars = *barsOfMathSamples(*maths, xFrom, xTo, barCount);
                continue;
            }
        }
        if (isUserChannel(id) || !m_logFile)
            continue;
        const ChannelSeries *series = m_logFile->series().series(id);
        if (!series || !series->times) {
            queried.append(id);
            continue;
        }
        stored.push_back({series, bars.get()});
    }
    // The stored samples in [xFrom, xTo], found by bisection and read in one run; every channel on
    // its own, since each fills only its own bars.
    forEachIndexInParallel(int64_t(stored.size()), [&](int64_t index) {
        const StoredChannel &channel = stored[size_t(index)];
        BucketRow row(xFrom, xTo, barCount);
        const ChannelSeries &series = *channel.series;
        row.placeStored(series.times->constData(), series.values.constData(),
                        LogSeriesStore::lowerBoundIndex(series, xFrom), series.sampleCount(), xTo);
        row.appendBarsTo(*channel.bars);
    });
    // Channels the store does not hold are read from the log's records.
    if (!queried.isEmpty()) {
        std::map<quint32, BucketRow> rows;
        for (KavoriId id : std::as_const(queried))
            rows.emplace(id.raw(), BucketRow(xFrom, xTo, barCount));
        MultiChannelQuery query(queried, m_logFile, xFrom, xTo);
        while (const std::optional<ChannelSample> sample = query.next())
            rows.at(sample->channel).place(sample->time, sample->value);
        for (auto &[id, row] : rows)
            row.appendBarsTo(*result[KavoriId(id)]);
    }
    return result;
}

void AggManager::fillInMathChannelBars(ChannelIDToSharedBars &result, double xFrom, double xTo, quint64 barCount) const
{
    if (barCount == 0 || !(xFrom < xTo))
        return;
    const MathSamplesMap &samples = m_mathChannels->samples();
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        if (it->isEmpty())
            continue;
        const auto held = result.constFind(it.key());
        if (held != result.cend() && *held && !(*held)->isEmpty())
            continue;
        if (held == result.cend() && !m_aggregates.contains(it.key()))
            continue;
        result.insert(it.key(), barsOfMathSamples(*it, xFrom, xTo, barCount));
    }
}
