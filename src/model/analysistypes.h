#pragma once

// Value types that the analysis models on the worker thread hand to the open logs model, the
// presenters and the views. They travel through queued signals and queued calls by name, so each
// is registered with the meta-type system under the name the callers spell
// (registerAnalysisTypes).

#include "channelseriesmap.h"
#include "geometry.h"
#include "kavoriid.h"
#include "logbar.h"
#include "xaxismode.h"

#include <QDebug>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <limits>

namespace AnalysisTypes {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// ---- positions, identities and markers -------------------------------------------------------

// An x position of the analysis views: log microseconds in time mode, metres in distance mode.
using LogXValue = double;

// (full path of a log, lap number). An open log itself is (path, -1); both spellings name one type
// so that per-lap and per-file maps share their keys' ordering (path, then number).
using LapIdentifier = QPair<QString, int>;
using FileIdentifier = LapIdentifier;

// Each compared lap with its section number (0 reference, 1 and 2 the overlays).
using LapIDToInt = QMap<LapIdentifier, int>;

// Several channels' values at one x position.
using ChannelIDToLogYValue = QMap<KavoriId, double>;

// ---- the summary of an open log ---------------------------------------------------------------

struct LapSummary
{
    LapIdentifier id;
    QString name;
    double offsetX = 0;
    QString annotation;
    double minimumOffsetX = 0;
    double maximumOffsetX = 0;
    double time = AnalysisTypes::kNaN;
    double startTimeUs = AnalysisTypes::kNaN;
    double startDistance = AnalysisTypes::kNaN;
    bool reference = false;
    bool best = false;
    int overlayIndex = 0;
    bool inLap = false;
    bool outLap = false;

    // Doubles compare with ==: an entry holding NaN never equals, so a summary carrying one is
    // always announced again rather than ever silently kept.
    friend bool operator==(const LapSummary &a, const LapSummary &b)
    {
        return a.id == b.id && a.name == b.name && a.offsetX == b.offsetX && a.annotation == b.annotation
            && a.minimumOffsetX == b.minimumOffsetX && a.maximumOffsetX == b.maximumOffsetX && a.time == b.time
            && a.startTimeUs == b.startTimeUs && a.startDistance == b.startDistance && a.reference == b.reference
            && a.best == b.best && a.overlayIndex == b.overlayIndex && a.inLap == b.inLap && a.outLap == b.outLap;
    }
    friend bool operator!=(const LapSummary &a, const LapSummary &b) { return !(a == b); }
};

struct LogFileSummary
{
    FileIdentifier fileIdentifier{QString(), 0};
    QString fileName;
    QString pathAndFileName;
    QList<LapSummary> laps;

    friend bool operator==(const LogFileSummary &a, const LogFileSummary &b)
    {
        return a.fileIdentifier == b.fileIdentifier && a.fileName == b.fileName
            && a.pathAndFileName == b.pathAndFileName && a.laps == b.laps;
    }
    friend bool operator!=(const LogFileSummary &a, const LogFileSummary &b) { return !(a == b); }
};

// ---- cursors ----------------------------------------------------------------------------------

struct CursorInformation
{
    double lapElapsedTime = 0;
    double lapElapsedDistance = 0;
    QString lapLabel;
    double sectorElapsedTime = 0;
    double sectorElapsedDistance = 0;
    QString sectorLabel;
    double offsetTime = 0;
    double offsetDistance = 0;
    LogXValue position = 0;
    double logTime = 0;
    double logDistance = 0;
    ChannelIDToLogYValue values;
    QMap<KavoriId, double> differences;
    double previousSampleX = 0;
    double nextSampleX = 0;
    bool positionsSwapped = false;

    friend bool operator==(const CursorInformation &a, const CursorInformation &b)
    {
        return a.lapElapsedTime == b.lapElapsedTime && a.lapElapsedDistance == b.lapElapsedDistance
            && a.lapLabel == b.lapLabel && a.sectorElapsedTime == b.sectorElapsedTime
            && a.sectorElapsedDistance == b.sectorElapsedDistance && a.sectorLabel == b.sectorLabel
            && a.offsetTime == b.offsetTime && a.offsetDistance == b.offsetDistance && a.position == b.position
            && a.logTime == b.logTime && a.logDistance == b.logDistance && a.values == b.values
            && a.differences == b.differences && a.previousSampleX == b.previousSampleX
            && a.nextSampleX == b.nextSampleX && a.positionsSwapped == b.positionsSwapped;
    }
    friend bool operator!=(const CursorInformation &a, const CursorInformation &b) { return !(a == b); }
};

// Channel, then lap, then one value per cursor (entry i belongs to cursor i).
using ChannelIDToLapIDToMultipleCursorsLogYValues = QMap<KavoriId, QMap<LapIdentifier, QList<double>>>;
// The same within one log: channel, then section number, then one value per cursor.
using ChannelIDToMultipleLapLogMultipleCursorYValues = QMap<KavoriId, QMap<int, QList<double>>>;

// ---- bars and series by lap -------------------------------------------------------------------

// A log's previews: channel, then section number.
using ChannelIDToMultipleSharedBars = QMap<KavoriId, QMap<int, SharedBars>>;
// The open logs' merged previews: channel, then lap.
using ChannelIDToLapIDBars = QMap<KavoriId, QMap<LapIdentifier, SharedBars>>;

// One full-fidelity sample: x the log time in microseconds, y the value.
using SimpleResult = ChannelSeriesPoint;
using ChannelIDToSimpleResults = QMap<KavoriId, QList<SimpleResult>>;

// ---- distance and time ------------------------------------------------------------------------

// One entry of a distance-to-time table; tables ascend in both.
struct DistanceTimePair
{
    double distance = 0; // metres
    double time = 0; // log microseconds

    friend bool operator==(const DistanceTimePair &a, const DistanceTimePair &b)
    {
        return a.distance == b.distance && a.time == b.time;
    }
    friend bool operator!=(const DistanceTimePair &a, const DistanceTimePair &b) { return !(a == b); }
};
Q_DECLARE_TYPEINFO(DistanceTimePair, Q_PRIMITIVE_TYPE);

// A value with the steady-clock stamp (nanoseconds) of its last change. A receiver takes a value
// only when its stamp is newer than the one it holds, so the answer to an older request never
// overwrites newer local navigation.
class MonotonicDouble
{
public:
    using Value = double;
    using Stamp = qint64;

    MonotonicDouble() = default;
    MonotonicDouble(Value value, Stamp stamp) : m_value(value), m_stamp(stamp) { }

    static Stamp now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    Value value() const { return m_value; }
    Stamp stamp() const { return m_stamp; }
    operator Value() const { return m_value; }

    // Stores `value` stamped `stamp` when it differs from the held value (a NaN always differs);
    // returns whether it stored.
    bool set(Value value, Stamp stamp = now())
    {
        if (value == m_value)
            return false;
        m_value = value;
        m_stamp = stamp;
        return true;
    }
    // Replaces the value and leaves the stamp as it was.
    void setValueOnly(Value value) { m_value = value; }
    // Takes value and stamp of `other` when its stamp is strictly newer; returns whether the held
    // value changed (a NaN always counts as a change).
    bool updateIfNewer(const MonotonicDouble &other)
    {
        if (other.m_stamp <= m_stamp)
            return false;
        const bool changed = !(other.m_value == m_value);
        m_value = other.m_value;
        m_stamp = other.m_stamp;
        return changed;
    }

    friend bool operator==(const MonotonicDouble &a, const MonotonicDouble &b)
    {
        return a.m_value == b.m_value && a.m_stamp == b.m_stamp;
    }
    friend bool operator!=(const MonotonicDouble &a, const MonotonicDouble &b) { return !(a == b); }

private:
    Value m_value = AnalysisTypes::kNaN;
    Stamp m_stamp = 0;
};

// Which configured speed channel the open logs use, and whether it was chosen automatically.
// The open logs model exposes it as its own CircuitOrDragMode; it is registered under that name.
namespace CircuitOrDrag {
Q_NAMESPACE

enum CircuitOrDragMode {
    AutoCircuit = 0,
    AutoDrag = 1,
    ForcedCircuit = 2,
    ForcedDrag = 3,
    // A request to return to the automatic choice; never the stored mode.
    AutoNone = 4,
};
Q_ENUM_NS(CircuitOrDragMode)

} // namespace CircuitOrDrag

using CircuitOrDragMode = CircuitOrDrag::CircuitOrDragMode;

// ---- track lines and race milestones ----------------------------------------------------------

// TrackCoordinate (longitude, altitude, latitude) is the geometry helpers' point; a line end
// that a file or a producer leaves open is all NaN.
inline constexpr TrackCoordinate kNoTrackCoordinate{AnalysisTypes::kNaN, AnalysisTypes::kNaN, AnalysisTypes::kNaN};
Q_DECLARE_TYPEINFO(TrackCoordinate, Q_PRIMITIVE_TYPE);

namespace MilestoneType {
enum Value {
    invalid = 0,
    sectorStart = 1,
    lapStart = 2,
    trackFinish = 3,
    distanceMarker = 4,
};
} // namespace MilestoneType

namespace MilestoneLapType {
enum Value {
    in = 0, // the last lap of the log
    out = 1, // the first lap
    normal = 2,
};
} // namespace MilestoneLapType

namespace SectorGroupType {
enum Value {
    invalid = 0,
    sectors = 1,
    cornersAndStraights = 2,
    trackExtremeties = 3, // start and finish lines
    distances = 4,
    beacons = 5,
    userDefined = 6,
};
} // namespace SectorGroupType

// A named line across the track; only its two end points are kept.
struct TrackSector
{
    QString name;
    TrackCoordinate firstPoint = kNoTrackCoordinate;
    TrackCoordinate lastPoint = kNoTrackCoordinate;
    TrackCoordinate midPoint = kNoTrackCoordinate;
    bool isStart = false;
    bool isFinish = false;

    friend bool operator==(const TrackSector &a, const TrackSector &b)
    {
        return a.name == b.name && a.firstPoint == b.firstPoint && a.lastPoint == b.lastPoint
            && a.midPoint == b.midPoint && a.isStart == b.isStart && a.isFinish == b.isFinish;
    }
    friend bool operator!=(const TrackSector &a, const TrackSector &b) { return !(a == b); }
};

// The lines of one kind that milestones refer to, in order.
struct SectorGroup
{
    int groupType = SectorGroupType::invalid;
    int groupID = -1;
    QList<TrackSector> sectors;

    friend bool operator==(const SectorGroup &a, const SectorGroup &b)
    {
        return a.groupType == b.groupType && a.groupID == b.groupID && a.sectors == b.sectors;
    }
    friend bool operator!=(const SectorGroup &a, const SectorGroup &b) { return !(a == b); }
};

// One race milestone of a log: where a lap, sector, track finish or distance marker begins and
// ends. Times are log microseconds without the lap time offset.
struct RaceMilestoneInformation
{
    int type = MilestoneType::invalid;
    int lapType = MilestoneLapType::normal;
    int lapIndex = -1;
    int groupType = SectorGroupType::invalid;
    int groupID = -1;
    int groupIndex = -1;
    double startX = AnalysisTypes::kNaN;
    double endX = AnalysisTypes::kNaN;
    double startTime = AnalysisTypes::kNaN;
    double endTime = AnalysisTypes::kNaN;
    double duration = AnalysisTypes::kNaN;
    double startDistance = AnalysisTypes::kNaN;
    double endDistance = AnalysisTypes::kNaN;
    QString name;

    // Ordinary floating comparison: a record holding NaN differs even from its copy.
    friend bool operator==(const RaceMilestoneInformation &a, const RaceMilestoneInformation &b)
    {
        return a.type == b.type && a.lapType == b.lapType && a.lapIndex == b.lapIndex && a.groupType == b.groupType
            && a.groupID == b.groupID && a.groupIndex == b.groupIndex && a.startX == b.startX && a.endX == b.endX
            && a.startTime == b.startTime && a.endTime == b.endTime && a.duration == b.duration
            && a.startDistance == b.startDistance && a.endDistance == b.endDistance && a.name == b.name;
    }
    friend bool operator!=(const RaceMilestoneInformation &a, const RaceMilestoneInformation &b) { return !(a == b); }

    static QString milestoneTypeText(int type);
    static QString milestoneLapTypeText(int lapType);
    static QString sectorGroupTypeText(int groupType);
};

QDebug operator<<(QDebug debug, const RaceMilestoneInformation &milestone);

// ---- car path ---------------------------------------------------------------------------------

// One car-path sample (WGS-84 degrees, metres, degrees); altitude and heading 0 when the log
// gives none.
struct CarPathCoordinate
{
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double heading = 0;

    friend bool operator==(const CarPathCoordinate &a, const CarPathCoordinate &b)
    {
        return a.latitude == b.latitude && a.longitude == b.longitude && a.altitude == b.altitude
            && a.heading == b.heading;
    }
    friend bool operator!=(const CarPathCoordinate &a, const CarPathCoordinate &b) { return !(a == b); }
};
Q_DECLARE_TYPEINFO(CarPathCoordinate, Q_PRIMITIVE_TYPE);

// One x value per path sample (microseconds or metres); entry i belongs to sample i of the
// spatial list published with it.
using CarPathTemporalCoordinates = QList<double>;
using CarPathSpatialCoordinates = QList<CarPathCoordinate>;
using LapIndexToCarPathTemporalCoordinates = QMap<int, QList<double>>;
using LapIndexToCarPathSpatialCoordinates = QMap<int, QList<CarPathCoordinate>>;
using LapIDToCarPathTemporalCoordinates = QMap<LapIdentifier, QList<double>>;
using LapIDToCarPathSpatialCoordinates = QMap<LapIdentifier, QList<CarPathCoordinate>>;

Q_DECLARE_METATYPE(LapSummary)
Q_DECLARE_METATYPE(LogFileSummary)
Q_DECLARE_METATYPE(CursorInformation)
Q_DECLARE_METATYPE(DistanceTimePair)
Q_DECLARE_METATYPE(MonotonicDouble)
Q_DECLARE_METATYPE(TrackCoordinate)
Q_DECLARE_METATYPE(TrackSector)
Q_DECLARE_METATYPE(SectorGroup)
Q_DECLARE_METATYPE(RaceMilestoneInformation)
Q_DECLARE_METATYPE(CarPathCoordinate)
Q_DECLARE_METATYPE(SimpleResult)

// Registers every type above under the names that queued calls by name spell; safe to call
// repeatedly. Call before the first queued connection that carries one of them.
void registerAnalysisTypes();
