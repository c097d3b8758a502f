/*
 * Builds a car path from single channel values that arrive one message at a time. A sweep runs
 * beginSweep, inspectMessage for the records and then endSweep; loadWithoutSweep feeds stored
 * series through the same inspectMessage in time order. Values gather in one pending sample, which
 * joins the path as soon as it has both latitude and longitude. The path and the raw times grow
 * and shrink together, so an index means the same sample in both, while speeds are added only for
 * samples from the local metre channels. endSweep trims the start of a path that had local
 * samples, then emits lastLogRead.
 */
#include "carpathlogdatareader.h"

#include "geometry.h"
#include "logseriesstore.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Samples of one position are written within this window of one another.
constexpr float kSampleWindowUs = 50000.0f;
// Leading jumps: metres per degree, on both axes, and the squared jump (20 m).
constexpr double kMetresPerDegree = 111120.0;
constexpr double kJumpSquared = 400.0;

// Drops the first count entries when the list has them all (speeds may be shorter than the path).
template<typename T>
void removeFirst(QList<T> &list, qsizetype count)
{
    // A list shorter than count is left whole rather than emptied.
    if (list.size() >= count)
        list.remove(0, count);
}

} // namespace

void CarPathLogDataReader::beginSweep()
{
    reset();
}

void CarPathLogDataReader::reset()
{
    m_timeOffset = 0;
    clearSample();
    m_path.clear();
    m_rawTimes.clear();
    m_speeds.clear();
    // m_previousLocalTime may keep its old value: it is read only once all three coordinates are
    // numbers again, and by then it has been set along with them.
    m_previousEast = m_previousNorth = m_previousUp = kNaN;
}

void CarPathLogDataReader::clearSample()
{
    // NaN marks a value as not yet received, which is what inspectMessage tests for; zero would
    // pass for a real position.
    m_sampleTime = kNaN;
    m_sample = {kNaN, kNaN, kNaN, kNaN};
}

// Affects only messages inspected afterwards; the path already collected stays as it is. An id of
// 0 stands for no channel.
void CarPathLogDataReader::setGPSChannels(KavoriId::Raw longitudeChannel, KavoriId::Raw latitudeChannel,
                                          KavoriId::Raw altitudeChannel, KavoriId::Raw headingChannel)
{
    m_longitudeChannel = longitudeChannel;
    m_latitudeChannel = latitudeChannel;
    m_altitudeChannel = altitudeChannel;
    m_headingChannel = headingChannel;
}

void CarPathLogDataReader::inspectMessage(LogMessage &message, const uint8_t *)
{
    const KavoriId::Raw channel = message.id;
    // Unset GPS channels are 0 as well, so without this test a message with id 0 would be stored
    // as one of their values.
    if (channel == 0)
        return;
    double CarPathCoordinate::*slot = nullptr;
    bool local = m_localCoordinateMode;
    if (channel == m_latitudeChannel) {
        slot = &CarPathCoordinate::latitude;
        local = false;
    } else if (channel == m_longitudeChannel) {
        slot = &CarPathCoordinate::longitude;
        local = false;
    } else if (channel == m_altitudeChannel) {
        slot = &CarPathCoordinate::altitude;
        local = false;
    } else if (channel == m_headingChannel) {
        slot = &CarPathCoordinate::heading;
    } else if (channel == kLocalNorthChannel) {
        slot = &CarPathCoordinate::latitude;
        local = true;
    } else if (channel == kLocalEastChannel) {
        slot = &CarPathCoordinate::longitude;
        local = true;
    } else if (channel == kLocalUpChannel) {
        slot = &CarPathCoordinate::altitude;
        local = true;
    } else {
        return;
    }
    // Heading leaves the mode alone, while a position channel sets it, so the component that
    // completes the pair decides whether the sample is read as degrees or as metres.
    m_localCoordinateMode = local;

    const double t = message.timestamp;
    if (std::isnan(m_sampleTime))
        m_sampleTime = t;
    // The window runs from the first value of the sample, not from the latest. After a first value
    // at 1000000, one at 1040000 still joins the sample, while one at 1060000 discards what was
    // gathered and starts a new sample.
    if (float(t - m_sampleTime) > kSampleWindowUs) {
        m_sampleTime = t;
        m_sample = {kNaN, kNaN, kNaN, kNaN};
    }
    m_sample.*slot = message.value;
    if (std::isnan(m_sample.latitude) || std::isnan(m_sample.longitude))
        return;
    // Altitude and heading count only when they arrive before the pair is complete; otherwise 0 is
    // stored.
    if (std::isnan(m_sample.altitude))
        m_sample.altitude = 0;
    if (std::isnan(m_sample.heading))
        m_sample.heading = 0;

    if (m_localCoordinateMode) {
        const double east = m_sample.longitude;
        const double north = m_sample.latitude;
        // Has to run before the conversion below replaces the metres in the sample with degrees.
        appendLocalSpeed(east, north, m_sample.altitude, t);
        const GeographicPosition position = geographicFromLocal(kLocalOriginLatitude, kLocalOriginLongitude, east,
                                                                north);
        m_sample.latitude = position.latitude;
        m_sample.longitude = position.longitude;
        m_localCoordinateMode = false;
        m_trimPending = true;
    }
    m_path.append(m_sample);
    // The stored time is that of the sample's first value, whereas the speed above uses the time
    // of its last one.
    m_rawTimes.append(m_sampleTime);
    clearSample();
}

// Adds exactly one speed per local sample, from the straight-line distance to the previous one.
// The first sample after a reset has nothing to be measured against and gets 0.
void CarPathLogDataReader::appendLocalSpeed(double east, double north, double up, double time)
{
    if (!std::isnan(m_previousEast) && !std::isnan(m_previousNorth) && !std::isnan(m_previousUp)) {
        const double dt = time - m_previousLocalTime;
        if (dt == 0.0) {
            // No time passed: the car keeps the speed it had rather than an infinite one.
            m_speeds.append(m_speeds.isEmpty() ? 0.0 : m_speeds.last());
        } else {
            const double distance = std::sqrt((north - m_previousNorth) * (north - m_previousNorth)
                                              + (east - m_previousEast) * (east - m_previousEast)
                                              + (up - m_previousUp) * (up - m_previousUp));
            // Metres and microseconds become km/h: 2 m in 100000 us is 20 m/s, stored as 72.
            m_speeds.append(distance / (dt / 1000000.0) * 3.6);
        }
    } else {
        m_speeds.append(0.0);
    }
    m_previousEast = east;
    m_previousNorth = north;
    m_previousUp = up;
    m_previousLocalTime = time;
}

void CarPathLogDataReader::endSweep(LogMessage &, const uint8_t *)
{
    // Trimming comes before the signal so that receivers read the shortened path. Clearing the
    // flag keeps a later sweep with GPS samples alone from being trimmed.
    if (m_trimPending) {
        m_trimPending = false;
        trimLeadingJumps();
    }
    m_localCoordinateMode = false;
    emit lastLogRead();
}

// Drops everything up to the last large step near the start, so several jumps go at once. A last
// jump between entries 3 and 4 removes entries 0 to 3.
void CarPathLogDataReader::trimLeadingJumps()
{
    const qsizetype n = m_path.size();
    if (n == 0)
        return;
    // Looks at a fifth of the path but at least 20 steps, and at most n - 1 because step i reads
    // entry i + 1: 1000 samples give 200 steps, 50 give 20 and 10 give 9. The last sample
    // therefore always survives.
    const qsizetype count = std::min<qsizetype>(std::max<qsizetype>(20, n / 5), n - 1);
    if (count <= 0)
        return;
    qsizetype lastJump = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const CarPathCoordinate &a = m_path.at(i);
        const CarPathCoordinate &b = m_path.at(i + 1);
        const double dLat = (a.latitude - b.latitude) * kMetresPerDegree;
        const double dLon = (a.longitude - b.longitude) * kMetresPerDegree;
        const double dUp = a.altitude - b.altitude;
        if (dLat * dLat + dLon * dLon + dUp * dUp > kJumpSquared)
            lastJump = i;
    }
    if (lastJump < 0)
        return;
    m_path.remove(0, lastJump + 1);
    m_rawTimes.remove(0, lastJump + 1);
    removeFirst(m_speeds, lastJump + 1);
}

// Merges the series by taking the earliest unread sample each turn. inspectMessage pairs values
// that arrive close together, so feeding one whole channel after another would break the pairing.
// Resetting and trimming are left to beginSweep and endSweep.
bool CarPathLogDataReader::loadWithoutSweep(LogSeriesStore &store)
{
    struct Cursor
    {
        KavoriId::Raw channel;
        const ChannelSeries *series;
        qsizetype index = 0;
    };
    std::vector<Cursor> cursors;
    const auto consider = [&](KavoriId::Raw channel) {
        if (channel == 0)
            return;
        const ChannelSeries *series = store.series(int(channel));
        // The merge loop reads times without a test, so a series lacking them must be kept out
        // here.
        if (series && series->times && series->sampleCount() > 0)
            cursors.push_back({channel, series});
    };
    for (KavoriId::Raw channel : {m_latitudeChannel, m_longitudeChannel, m_altitudeChannel, m_headingChannel,
                                  kLocalNorthChannel, kLocalEastChannel, kLocalUpChannel})
        consider(channel);

    for (;;) {
        Cursor *next = nullptr;
        for (Cursor &cursor : cursors) {
            if (cursor.index >= cursor.series->sampleCount())
                continue;
            // Strictly less, so on equal times the cursor added first goes first: latitude before
            // longitude.
            if (!next || cursor.series->times->at(cursor.index) < next->series->times->at(next->index))
                next = &cursor;
        }
        if (!next)
            break;
        LogMessage message;
        message.timestamp = double(clampedMicroseconds(next->series->times->at(next->index)));
        message.id = next->channel;
        message.value = next->series->values.at(next->index);
        ++next->index;
        inspectMessage(message, nullptr);
    }
    return true;
}

QList<double> CarPathLogDataReader::timeValues(double offset)
{
    // Built from the raw times each time, so a NaN offset spoils one answer, not every later one.
    m_timeOffset = offset;
    QList<double> times = m_rawTimes;
    if (offset != 0.0)
        for (double &time : times)
            time += offset;
    return times;
}

void CarPathLogDataReader::removePointsBeyond(const TrackCoordinate &centre, double radius)
{
    const double radiusSquared = radius * radius;
    // The lists are compacted in place; kept never passes i, so no entry is overwritten before it
    // is read. A sample exactly at the radius is dropped, and one with a NaN coordinate stays
    // because the comparison is false.
    qsizetype kept = 0;
    const qsizetype speedCount = m_speeds.size();
    qsizetype keptSpeeds = 0;
    for (qsizetype i = 0; i < m_path.size(); ++i) {
        const double dLat = centre.z() - m_path.at(i).latitude;
        const double dLon = centre.x() - m_path.at(i).longitude;
        if (dLat * dLat + dLon * dLon >= radiusSquared)
            continue;
        m_path[kept] = m_path.at(i);
        m_rawTimes[kept] = m_rawTimes.at(i);
        ++kept;
        // GPS samples add no speed, so there can be fewer speeds than positions and they need
        // their own write index.
        if (i < speedCount)
            m_speeds[keptSpeeds++] = m_speeds.at(i);
    }
    // Speeds past the path's end (none in practice) are kept as they were.
    for (qsizetype i = m_path.size(); i < speedCount; ++i)
        m_speeds[keptSpeeds++] = m_speeds.at(i);
    m_path.resize(kept);
    m_rawTimes.resize(kept);
    m_speeds.resize(keptSpeeds);
}

void CarPathLogDataReader::copyFrom(const CarPathLogDataReader &other)
{
    setGPSChannels(other.m_longitudeChannel, other.m_latitudeChannel, other.m_altitudeChannel, other.m_headingChannel);
    m_path = other.m_path;
    m_speeds = other.m_speeds;
    m_sampleTime = other.m_sampleTime;
    m_rawTimes = other.m_rawTimes;
    // The raw times never contain an offset, so the copy starts again from 0.
    m_timeOffset = 0;
    m_sample = {kNaN, kNaN, kNaN, kNaN};
    // Without a previous position, the next local sample gets speed 0 instead of one measured from
    // an unrelated point.
    m_previousEast = m_previousNorth = m_previousUp = kNaN;
}
