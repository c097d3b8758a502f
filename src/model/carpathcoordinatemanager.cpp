/*
 * Collects a car's GPS path from a log and publishes it with a matching list of time or distance
 * values for the x axis. logFileChanged registers m_reader with the log; when the reader signals
 * its last read, finaliseData finds a reference point and drops the points far from it.
 * rawLogFileDataReady then sends the path with its axis values, and coordinateSystemChanged later
 * sends new axis values alone. Distances are kept without their offset in m_rawDistances, which
 * only rawLogFileDataReady fills, so a distance axis depends on that having run first.
 */
#include "carpathcoordinatemanager.h"

#include "logfile.h"
#include "timetodistanceconverter.h"

#include <cmath>

namespace {

// Samples farther than this (degrees) from the path's reference are taken for GPS glitches.
constexpr double kOutlierRadius = 0.16666666666666666;

// Works on its own copy, so the caller's list keeps its values. With a zero offset the loop is
// skipped, which also spares the deep copy that writing to a shared QList makes.
QList<double> plusOffset(QList<double> values, double offset)
{
    if (offset != 0.0)
        for (double &value : values)
            value += offset;
    return values;
}

} // namespace

// The slots are named by strings, so the compiler does not notice when one is renamed or its
// parameters change: the strings must be changed along with them.
CarPathCoordinateManager::CarPathCoordinateManager(QObject *owner, TimeToDistanceConverter *converter)
    : QObject(owner), m_owner(owner, "CarPathCoordinateManager:"), m_converter(converter)
{
    m_owner.connectSignal("logFileChanged", this, "logFileChanged(LogFile*)");
    m_owner.connectSignal("rawLogFileDataReady", this, "rawLogFileDataReady(LogXValue,LogXValue,LogXValue,LogXValue)");
    m_owner.connectSignal("coordinateSystemChanged", this,
                          "coordinateSystemChanged(LogXValue,LogXValue,LogXValue,LogXValue,QList<LogXValue>,double,"
                          "QString,XAxis::XAxisMode,LogXValue)");
    connect(&m_reader, &CarPathLogDataReader::lastLogRead, this, &CarPathCoordinateManager::finaliseData);
}

CarPathCoordinateManager::~CarPathCoordinateManager()
{
    // The log holds a pointer to m_reader, a member of this object, and must let go of it before
    // the member is destroyed.
    detachFromLogFile();
}

LogFile *CarPathCoordinateManager::logFile() const
{
    return m_logFile;
}

void CarPathCoordinateManager::detachFromLogFile()
{
    if (m_logFile)
        m_logFile->unregisterInspector(&m_reader);
}

void CarPathCoordinateManager::logFileChanged(LogFile *logFilePtr)
{
    // A reader left on an earlier log would be fed, after this manager died, by that log.
    detachFromLogFile();
    m_logFile = logFilePtr;
    // Without a log the reader keeps its old path, but rawLogFileDataReady tests m_logFile and
    // publishes empty lists.
    if (!logFilePtr)
        return;
    m_distanceOffset = 0;
    // The sweep begins before the reader is registered, so that it is ready for whatever the log
    // feeds it.
    m_reader.beginSweep();
    logFilePtr->registerInspector(&m_reader);
}

void CarPathCoordinateManager::setGPSChannels(KavoriId::Raw longitudeChannel, KavoriId::Raw latitudeChannel,
                                              KavoriId::Raw altitudeChannel, KavoriId::Raw headingChannel)
{
    m_reader.setGPSChannels(longitudeChannel, latitudeChannel, altitudeChannel, headingChannel);
}

void CarPathCoordinateManager::finaliseData()
{
    // The spread serves here as a flag: it is NaN when no reference was found, and the path then
    // stays unfiltered.
    computePathReference();
    if (!std::isnan(m_pathSpread))
        m_reader.removePointsBeyond(m_pathReference, kOutlierRadius);
}

// Picks a real point of the path near the mean of a sample of it. The mean itself will not do as a
// reference, since on a closed circuit it can lie far from the track. Both results stay unset for
// fewer than 3 points or when no sampled point is usable.
void CarPathCoordinateManager::computePathReference()
{
    const QList<CarPathCoordinate> path = m_reader.path();
    const qsizetype n = path.size();
    m_pathReference = kNoTrackCoordinate;
    m_pathSpread = AnalysisTypes::kNaN;
    if (n < 3)
        return;
    // Spreads the sample over an inner part of the path with at most 100 steps to the whole. For n
    // = 1000: f = 100, g = 10, first = 330 and last = 660, so 34 points are read.
    const qsizetype f = std::min<qsizetype>(n, 100);
    const qsizetype g = std::max<qsizetype>(1, n / f);
    const qsizetype last = std::min(g * ((2 * f) / 3), n - 1);
    qsizetype first = g * (f / 3);
    if (last < first)
        first = 0;

    const auto usable = [](const CarPathCoordinate &c) { return !std::isnan(c.latitude) && !std::isnan(c.longitude); };
    double sumLatitude = 0;
    double sumLongitude = 0;
    qsizetype count = 0;
    for (qsizetype i = first; i <= last; i += g) {
        if (!usable(path.at(i)))
            continue;
        sumLatitude += path.at(i).latitude;
        sumLongitude += path.at(i).longitude;
        ++count;
    }
    if (count == 0)
        return;
    const double meanLatitude = sumLatitude / double(count);
    const double meanLongitude = sumLongitude / double(count);
    double sumSquared = 0;
    double nearest = 0;
    bool found = false;
    // The second pass needs the finished mean. For latitudes 10, 11 and 15 at one longitude the
    // mean is 12 and the squares are 4, 1 and 9, so the point at 11 becomes the reference. On a
    // tie the earlier point stays.
    for (qsizetype i = first; i <= last; i += g) {
        const CarPathCoordinate &c = path.at(i);
        if (!usable(c))
            continue;
        const double squared = (meanLongitude - c.longitude) * (meanLongitude - c.longitude)
            + (meanLatitude - c.latitude) * (meanLatitude - c.latitude);
        sumSquared += squared;
        if (!found || squared < nearest) {
            found = true;
            nearest = squared;
            m_pathReference = TrackCoordinate(c.longitude, 0, c.latitude);
        }
    }
    // The root mean square distance from the mean, not from the reference, in degrees.
    m_pathSpread = std::sqrt(sumSquared / double(count));
}

QList<double> CarPathCoordinateManager::distanceValues() const
{
    return plusOffset(m_rawDistances, m_distanceOffset);
}

void CarPathCoordinateManager::publishEmpty()
{
    m_temporalCoordinates.clear();
    m_spatialCoordinates.clear();
    emit carPathCoordinatesChanged({}, {}, {}, {}, 0, 0, 0);
}

void CarPathCoordinateManager::rawLogFileDataReady(LogXValue, LogXValue, LogXValue offsetTime, LogXValue offsetDistance)
{
    const QList<CarPathCoordinate> path = m_reader.path();
    if (!m_logFile || path.isEmpty()) {
        publishEmpty();
        return;
    }
    // The converter is given times without an offset, and the display offset is added to its
    // results afterwards. A changed offset therefore needs no new conversion.
    const QList<double> rawTimes = m_reader.timeValues(0);
    // Cleared first, so that without a mapping distanceValues returns an empty list rather than
    // the distances of an earlier call.
    m_rawDistances.clear();
    const bool hasMapping = m_converter && !m_converter->isEmpty();
    if (hasMapping)
        m_rawDistances = m_converter->timesToDistances(rawTimes, 0);
    const QList<double> times = m_reader.timeValues(offsetTime);

    // The first list sent holds the axis values and the last argument is the offset that belongs
    // to them. A distance axis without a mapping falls back to times, with the time offset and no
    // distances.
    switch (m_owner.xAxisMode()) {
    case XAxis::Time:
        if (hasMapping)
            offsetDistanceComponents(offsetDistance);
        m_temporalCoordinates = times;
        m_spatialCoordinates = path;
        emit carPathCoordinatesChanged(times, path, times, distanceValues(), offsetTime, offsetDistance, offsetTime);
        return;
    case XAxis::Distance:
        if (hasMapping) {
            offsetDistanceComponents(offsetDistance);
            const QList<double> distances = distanceValues();
            m_temporalCoordinates = distances;
            m_spatialCoordinates = path;
            emit carPathCoordinatesChanged(distances, path, times, distances, offsetTime, offsetDistance,
                                           offsetDistance);
        } else {
            m_temporalCoordinates = times;
            m_spatialCoordinates = path;
            emit carPathCoordinatesChanged(times, path, times, {}, offsetTime, offsetDistance, offsetTime);
        }
        return;
    default:
        publishEmpty();
        return;
    }
}

// Replaces the offset and leaves the distances alone, so offsets never add up: a raw 500 reads 600
// with offset 100, then 540 with offset 40.
void CarPathCoordinateManager::offsetDistanceComponents(LogXValue XOffsetM)
{
    if (XOffsetM == m_distanceOffset)
        return;
    m_distanceOffset = XOffsetM;
}

void CarPathCoordinateManager::coordinateSystemChanged(LogXValue, LogXValue, LogXValue, LogXValue, QList<LogXValue>,
                                                       double, QString, XAxis::XAxisMode xAxisMode, LogXValue XOffset)
{
    if (!m_logFile) {
        emit carPathTemporalCoordinateSystemChanged({});
        return;
    }
    // The path does not depend on the axis, so only the axis values are rebuilt and sent.
    switch (xAxisMode) {
    case XAxis::Time:
        m_temporalCoordinates = m_reader.timeValues(XOffset);
        break;
    case XAxis::Distance:
        offsetDistanceComponents(XOffset);
        m_temporalCoordinates = distanceValues();
        break;
    default:
        emit carPathTemporalCoordinateSystemChanged({});
        return;
    }
    emit carPathTemporalCoordinateSystemChanged(m_temporalCoordinates);
}

// Takes over a path already read, together with its reference and spread, so finaliseData need not
// run again. The reader is not registered with the log here, and the raw distances are not copied:
// they come with the next rawLogFileDataReady.
void CarPathCoordinateManager::adoptPathFrom(const CarPathCoordinateManager &source)
{
    // Must come before m_logFile is replaced, or the reader would be unregistered from the new log
    // and stay on the old one.
    detachFromLogFile();
    m_logFile = source.m_logFile;
    m_pathReference = source.m_pathReference;
    m_pathSpread = source.m_pathSpread;
    m_reader.copyFrom(source.m_reader);
    m_distanceOffset = 0;
}
