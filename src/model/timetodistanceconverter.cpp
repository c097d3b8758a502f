/*
 * Builds a list of distance and time points from speed samples and searches it in either
 * direction. A sweep, a stored series, given samples or a fresh query of the log all feed
 * addSpeedSample, after beginSweep or beginBuild has cleared the state and placed a starting
 * point. finishAt then drops a mapping that is too short or extends it to the end of the log. Both
 * coordinates never decrease along the built list, and the binary search in lookup depends on
 * that.
 */
#include "timetodistanceconverter.h"

#include "logfile.h"
#include "logfilelogging.h"
#include "logmessage.h"
#include "logseriesstore.h"
#include "multichannelquery.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

double interpolate(double x0, double x1, double y0, double y1, double x)
{
    // Two points share a distance where the car stood still; answering y0 avoids dividing by zero.
    if (x0 == x1)
        return y0;
    return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
}

// Lookup with key(point) ascending along the list, answering value(point): mirrored below the
// first key, clamped at the last.
template<typename Key, typename Value>
double lookup(const DistanceTimePoints &points, double x, Key key, Value value)
{
    if (points.isEmpty() || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    double sign = 1;
    if (x < key(points.constFirst())) {
        // With a first key of 0, a query for -5 looks up 5 and negates the answer.
        x = key(points.constFirst()) - x;
        sign = -1;
    }
    // Returning here also guarantees that upper_bound finds a later point, so reading *after is
    // valid.
    if (x >= key(points.constLast()))
        return sign * value(points.constLast());
    // Finds the first key above x, so among equal keys the last one becomes before. With distances
    // 0, 50, 50, 80 at 0, 1, 5 and 8 s, distance 50 answers 5 s, the moment the car moves off.
    const auto after = std::upper_bound(points.cbegin(), points.cend(), x,
                                        [&](double k, const QPointF &p) { return k < key(p); });
    // There is no point before the first one to interpolate from.
    if (after == points.cbegin())
        return std::numeric_limits<double>::quiet_NaN();
    const QPointF &before = *(after - 1);
    return sign * interpolate(key(before), key(*after), value(before), value(*after), x);
}

double distanceOf(const QPointF &p)
{
    return p.x();
}
double timeOf(const QPointF &p)
{
    return p.y();
}

} // namespace

void TimeToDistanceConverter::beginSweep()
{
    reset();
    // Must follow reset, which sets the origin back to NaN.
    m_origin = m_logStartTime;
    // Without a speed channel nothing will be integrated: leave the mapping empty.
    if (m_speedChannelId != 0)
        m_points.append(QPointF(0, std::isnan(m_origin) ? 0 : m_origin));
}

void TimeToDistanceConverter::noteOrigin(double time)
{
    if (!std::isnan(m_origin) || std::isnan(time))
        return;
    // The first known time wins. The starting point is moved to it only while it stands alone and
    // no sample has been integrated; later points would already rest on the old time.
    m_origin = time;
    if (m_points.size() == 1 && std::isnan(m_lastTime))
        m_points[0] = QPointF(0, time);
}

void TimeToDistanceConverter::inspectMessage(LogMessage &message, const uint8_t *)
{
    // Records come in time order, so the first one marks the log's start.
    noteOrigin(message.timestamp);
    if (message.id == m_speedChannelId)
        addSpeedSample(message.timestamp, message.value);
}

void TimeToDistanceConverter::endSweep(LogMessage &message, const uint8_t *)
{
    finishAt(message.timestamp);
    // Only the channel is recorded here; m_sweptLog stays null until reSweep is given the log and
    // adopts this mapping.
    m_sweptChannelId = m_speedChannelId;
}

bool TimeToDistanceConverter::loadWithoutSweep(LogSeriesStore &store)
{
    if (m_speedChannelId == 0)
        return true;
    if (store.hasTimeRange)
        noteOrigin(double(store.firstTime));
    const ChannelSeries *series = store.series(KavoriId(m_speedChannelId));
    if (!series || !series->times)
        return true;
    const qsizetype n = series->sampleCount();
    const double *times = series->times->constData();
    for (qsizetype i = 0; i < n; ++i)
        addSpeedSample(times[i], series->values[i]);
    return true;
}

void TimeToDistanceConverter::setSpeedChannel(KavoriId::Raw id)
{
    if (id == m_speedChannelId)
        return;
    reset();
    m_speedChannelId = id;
    m_sweptChannelId = 0;
}

void TimeToDistanceConverter::reset()
{
    // NaN marks that no sample has been taken yet. The speed channel and the log start time are
    // kept for the next build.
    m_lastTime = kNaN;
    m_distance = kNaN;
    m_points.clear();
    m_sweptLog = nullptr;
    m_origin = kNaN;
}

void TimeToDistanceConverter::addSpeedSample(double time, double speedKmh)
{
    if (std::isnan(time))
        return;
    double previousTime;
    double previousDistance;
    if (std::isnan(m_lastTime)) {
        noteOrigin(time);
        previousTime = std::isnan(m_origin) ? time : m_origin;
        previousDistance = 0;
    } else {
        previousTime = m_lastTime;
        previousDistance = m_distance;
    }
    // A sample stamped before the one taken last would subtract distance: drop it.
    if (time < previousTime)
        return;
    const double metresPerSecond = speedKmh / 3.6;
    // A sample's speed covers the interval that leads up to it: 36 km/h is 10 m/s, so 2,000,000 µs
    // after the previous sample it adds 20 m. Zero, negative and NaN speeds fail the test and add
    // a point at the same distance, which keeps distance from falling.
    m_distance = metresPerSecond > 0 ? previousDistance + (time - previousTime) / 1e6 * metresPerSecond
                                     : previousDistance;
    m_lastTime = time;
    m_points.append(QPointF(m_distance, time));
}

void TimeToDistanceConverter::finishAt(double endTime)
{
    // The starting point and one sample are not enough for a mapping. Otherwise the last distance
    // is held up to endTime; a NaN endTime adds nothing.
    if (m_points.size() <= 2) {
        m_points.clear();
        return;
    }
    if (endTime > m_points.constLast().y())
        m_points.append(QPointF(m_distance, endTime));
}

double TimeToDistanceConverter::timeToDistance(double time) const
{
    return lookup(m_points, time, timeOf, distanceOf);
}

double TimeToDistanceConverter::distanceToTime(double distance) const
{
    return lookup(m_points, distance, distanceOf, timeOf);
}

QList<double> TimeToDistanceConverter::timesToDistances(const QList<double> &times, double offset) const
{
    QList<double> result;
    result.reserve(times.size());
    if (m_points.isEmpty()) {
        result.fill(kNaN, times.size());
        return result;
    }
    const qsizetype last = m_points.size() - 1;
    qsizetype i = 0;
    for (double t : times) {
        if (std::isnan(t)) {
            result.append(kNaN);
        } else if (t < m_points[0].y()) {
            // Times before the first point are clamped here, not mirrored as in timeToDistance.
            result.append(m_points[0].x() + offset);
        } else if (t >= m_points[last].y()) {
            result.append(m_points[last].x() + offset);
        } else {
            // The index only moves forward, so the whole list takes one pass, and this is why
            // times must ascend. With points 0 m at 0 s, 20 m at 2 s and 50 m at 4 s, the times 1
            // s and 3 s give 10 m and 35 m before the offset.
            while (i + 1 < last && t >= m_points[i + 1].y())
                ++i;
            const QPointF &a = m_points[i];
            const QPointF &b = m_points[i + 1];
            result.append(interpolate(a.y(), b.y(), a.x(), b.x(), t) + offset);
        }
    }
    return result;
}

DistanceTimePoints TimeToDistanceConverter::shifted(QPointF by) const
{
    DistanceTimePoints result = m_points;
    for (QPointF &p : result)
        p += by;
    return result;
}

DistanceTimePoints TimeToDistanceConverter::shiftedByTime(double offset) const
{
    // The offset is looked up as a log time to find the matching distance, so both coordinates
    // move together: at a steady 10 m/s from 0, an offset of 2,000,000 µs moves each point by 20 m
    // as well.
    return shifted(QPointF(timeToDistance(offset), offset));
}

DistanceTimePoints TimeToDistanceConverter::shiftedByDistance(double offset) const
{
    return shifted(QPointF(offset, distanceToTime(offset)));
}

void TimeToDistanceConverter::beginBuild()
{
    beginSweep();
    // A build from given samples integrates even without a recorded speed channel.
    if (m_points.isEmpty())
        m_points.append(QPointF(0, std::isnan(m_origin) ? 0 : m_origin));
}

void TimeToDistanceConverter::buildFromTimesAndSpeeds(const QList<double> &times, const QList<double> &speeds)
{
    // A usable mapping is kept, so call reset first to force a rebuild.
    if (m_points.size() > 2)
        return;
    const qsizetype n = std::min(times.size(), speeds.size());
    if (n == 0)
        return;
    beginBuild();
    for (qsizetype i = 0; i < n; ++i)
        addSpeedSample(times[i], speeds[i]);
}

void TimeToDistanceConverter::buildFromSamples(const QList<QPointF> &samples, double endTime)
{
    m_sweptLog = nullptr;
    if (samples.isEmpty()) {
        reset();
        return;
    }
    beginBuild();
    for (const QPointF &sample : samples)
        addSpeedSample(sample.x(), sample.y());
    finishAt(endTime);
}

void TimeToDistanceConverter::reSweep(LogFile *log)
{
    if (!log)
        return;
    if (log == m_sweptLog && m_sweptChannelId == m_speedChannelId)
        return;
    // A mapping filled without a known log, such as by a sweep, is taken over for this log when
    // the channel matches, which saves a query.
    if (!m_sweptLog && m_sweptChannelId == m_speedChannelId && m_points.size() >= 2) {
        m_sweptLog = log;
        return;
    }
    QElapsedTimer timer;
    timer.start();
    ++m_reSweepCount;
    // Set before beginSweep, which copies it into the origin.
    m_logStartTime = double(log->startTime());
    beginSweep();
    const double endTime = double(log->endTime());
    if (m_speedChannelId != 0) {
        MultiChannelQuery query(QList<KavoriId>{KavoriId(m_speedChannelId)}, log, m_logStartTime, endTime);
        while (const std::optional<ChannelSample> sample = query.next())
            addSpeedSample(sample->time, sample->value);
    }
    finishAt(endTime);
    qCDebug(lcLogOpen) << "TimeToDistanceConverter::reSweep took" << timer.elapsed() << "ms";
    // Set only now because beginSweep clears it through reset.
    m_sweptLog = log;
    m_sweptChannelId = m_speedChannelId;
}

void TimeToDistanceConverter::copyFrom(const TimeToDistanceConverter &other)
{
    // Copies all state but the re-sweep count, which stays a tally of this object's own work. With
    // the log and channel copied, a reSweep for the same log returns at once.
    m_speedChannelId = other.m_speedChannelId;
    m_points = other.m_points;
    m_distance = other.m_distance;
    m_lastTime = other.m_lastTime;
    m_sweptLog = other.m_sweptLog;
    m_sweptChannelId = other.m_sweptChannelId;
    m_logStartTime = other.m_logStartTime;
    m_origin = other.m_origin;
}
