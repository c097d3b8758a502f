#include "aggmanager.h"

#include "logfile.h"
#include "logfilelogging.h"
#include "logseriesstore.h"
#include "mathchannels.h"
#include "multichannelquery.h"

#include "logchannelregistry.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>
#include <map>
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

    void place(const QPointF &sample)
    {
        if (std::isnan(sample.x()))
            return;
        m_buckets[clampedBucketIndex(sample.x(), m_start, m_width, qsizetype(m_buckets.size()))]
            .addSample(BarPoint{sample.x(), sample.y()});
    }

    void appendBarsTo(QList<LogBar> &bars) const
    {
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
    for (qsizetype i = std::max<qsizetype>(after - 1, 0); i < samples.size() && !(samples[i].x() > xTo); ++i)
        row.place(samples[i]);
    auto bars = std::make_shared<QList<LogBar>>();
    row.appendBarsTo(*bars);
    return bars;
}

} // namespace

AggManager::AggManager(QObject *parent, MathChannels *mathChannels, LogChannelRegistry *channelRegistry)
    : QObject(parent), m_mathChannels(mathChannels), m_channelRegistry(channelRegistry)
{
}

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
    for (KavoriId id : channels)
        m_aggregates.insert(id, BarPyramid(id, start, end, kBaseBucketCount, kLevelCount));

    const float total = float(channels.size());
    int done = 0;
    QList<KavoriId> readList;
    for (KavoriId id : channels) {
        const auto maths = m_mathChannels ? m_mathChannels->samples().constFind(id) : MathSamplesMap::const_iterator();
        if (m_mathChannels && maths != m_mathChannels->samples().cend()) {
            BarPyramid &pyramid = m_aggregates[id];
            for (const QPointF &sample : *maths)
                pyramid.addSample(sample);
            ++done;
            setFraction(float(done) / total);
        } else if (!isUserChannel(id)) {
            readList.append(id);
        }
    }

    // Every logged channel in one pass over the log.
    if (!readList.isEmpty()) {
        QHash<quint32, BarPyramid *> pyramids;
        for (KavoriId id : std::as_const(readList))
            pyramids.insert(id.raw(), &m_aggregates[id]);
        float published = float(done) / total;
        MultiChannelQuery query(readList, m_logFile, start, end);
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

    for (KavoriId id : channels)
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
            for (auto it = m_aggregates.cbegin(); it != m_aggregates.cend(); ++it)
                result.insert(it.key(), it->bars(xFrom, xTo, barCount));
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
        // The stored samples in [xFrom, xTo], found by bisection and read in one run.
        BucketRow row(xFrom, xTo, barCount);
        const qsizetype n = series->sampleCount();
        const double *times = series->times->constData();
        const double *values = series->values.constData();
        for (qsizetype i = LogSeriesStore::lowerBoundIndex(*series, xFrom); i < n && times[i] <= xTo; ++i)
            row.place(QPointF(times[i], values[i]));
        row.appendBarsTo(*bars);
    }
    // Channels the store does not hold are read from the log's records.
    if (!queried.isEmpty()) {
        std::map<quint32, BucketRow> rows;
        for (KavoriId id : std::as_const(queried))
            rows.emplace(id.raw(), BucketRow(xFrom, xTo, barCount));
        MultiChannelQuery query(queried, m_logFile, xFrom, xTo);
        while (const std::optional<ChannelSample> sample = query.next())
            rows.at(sample->channel).place(QPointF(sample->time, sample->value));
        for (auto &[id, row] : rows)
            row.appendBarsTo(*result[KavoriId(id)]);
    }
    return result;
}

void AggManager::fillInMathChannelBars(ChannelIDToSharedBars &result, double xFrom, double xTo,
                                       quint64 barCount) const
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
