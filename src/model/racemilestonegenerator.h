#pragma once

#include "analysistypes.h"
#include "ownermodelaccess.h"
#include "trackdefinition.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class EventLoader;
class LogFile;

// The race milestones of one open log: lap, sector and corner starts, track finishes and drag
// distance markers, with the sector groups whose lines they refer to. Milestones come from the
// first source that yields any: the log's distance-marker events, its lap and split beacons, or
// the car path's crossings of the matched track's lines.
class RaceMilestoneGenerator : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("logfile.h")
    Q_PROPERTY(TrackMapInformation trackMapInformation READ trackMapInformation WRITE set_trackMapInformation NOTIFY
                   trackMapInformationChanged)
    Q_PROPERTY(CarPathTemporalCoordinates carPathTemporalCoordinates READ carPathTemporalCoordinates WRITE
                   set_carPathTemporalCoordinates NOTIFY carPathTemporalCoordinatesChanged)
    Q_PROPERTY(CarPathTemporalCoordinates carPathTimeValues READ carPathTimeValues WRITE set_carPathTimeValues NOTIFY
                   carPathTimeValuesChanged)
    Q_PROPERTY(CarPathTemporalCoordinates carPathDistanceValues READ carPathDistanceValues WRITE
                   set_carPathDistanceValues NOTIFY carPathDistanceValuesChanged)
    Q_PROPERTY(CarPathSpatialCoordinates carPathSpatialCoordinates READ carPathSpatialCoordinates WRITE
                   set_carPathSpatialCoordinates NOTIFY carPathSpatialCoordinatesChanged)
    Q_PROPERTY(LogXValue endOfLogTime READ endOfLogTime WRITE set_endOfLogTime NOTIFY endOfLogTimeChanged)
    Q_PROPERTY(
        LogXValue endOfLogDistance READ endOfLogDistance WRITE set_endOfLogDistance NOTIFY endOfLogDistanceChanged)
    Q_PROPERTY(LogXValue endOfLogX READ endOfLogX WRITE set_endOfLogX NOTIFY endOfLogXChanged)
    Q_PROPERTY(LogFile *logFile READ logFile WRITE set_logFile NOTIFY logFileChanged)
    Q_PROPERTY(LogXValue timeOffsetUS READ timeOffsetUS WRITE set_timeOffsetUS NOTIFY timeOffsetUSChanged)
    Q_PROPERTY(LogXValue distanceOffsetM READ distanceOffsetM WRITE set_distanceOffsetM NOTIFY distanceOffsetMChanged)
    Q_PROPERTY(LogXValue offsetX READ offsetX WRITE set_offsetX NOTIFY offsetXChanged)
    Q_PROPERTY(QList<SectorGroup> sectorGroups READ sectorGroups WRITE set_sectorGroups NOTIFY sectorGroupsChanged)
    Q_PROPERTY(QList<RaceMilestoneInformation> raceMilestones READ raceMilestones WRITE set_raceMilestones NOTIFY
                   raceMilestonesChanged)

public:
    static constexpr KavoriId::Raw kLapBeaconChannel = 0x21010A82;
    static constexpr KavoriId::Raw kSplitBeaconChannel = 0x21010A83;

    // `model` is the log's analysis model, also the parent, reached by its meta-object; `events`
    // is that model's event loader.
    RaceMilestoneGenerator(QObject *model, EventLoader *events);

    TrackMapInformation trackMapInformation() const { return m_trackMapInformation; }
    CarPathTemporalCoordinates carPathTemporalCoordinates() const { return m_carPathTemporalCoordinates; }
    CarPathTemporalCoordinates carPathTimeValues() const { return m_carPathTimeValues; }
    CarPathTemporalCoordinates carPathDistanceValues() const { return m_carPathDistanceValues; }
    CarPathSpatialCoordinates carPathSpatialCoordinates() const { return m_carPathSpatialCoordinates; }
    LogXValue endOfLogTime() const { return m_endOfLogTime; }
    LogXValue endOfLogDistance() const { return m_endOfLogDistance; }
    LogXValue endOfLogX() const { return m_endOfLogX; }
    LogFile *logFile() const;
    LogXValue timeOffsetUS() const { return m_timeOffsetUS; }
    LogXValue distanceOffsetM() const { return m_distanceOffsetM; }
    LogXValue offsetX() const { return m_offsetX; }
    QList<SectorGroup> sectorGroups() const { return m_sectorGroups; }
    QList<RaceMilestoneInformation> raceMilestones() const { return m_raceMilestones; }

    // The milestones with startX <= x <= endX, in list order.
    QList<RaceMilestoneInformation> milestonesAt(double x) const;

signals:
    void trackMapInformationChanged(TrackMapInformation trackMapInformation);
    void carPathTemporalCoordinatesChanged(CarPathTemporalCoordinates carPathTemporalCoordinates);
    void carPathTimeValuesChanged(CarPathTemporalCoordinates carPathTimeValues);
    void carPathDistanceValuesChanged(CarPathTemporalCoordinates carPathDistanceValues);
    void carPathSpatialCoordinatesChanged(CarPathSpatialCoordinates carPathSpatialCoordinates);
    void endOfLogTimeChanged(LogXValue endOfLogTime);
    void endOfLogDistanceChanged(LogXValue endOfLogDistance);
    void endOfLogXChanged(LogXValue endOfLogX);
    void logFileChanged(LogFile *logFile);
    void timeOffsetUSChanged(LogXValue timeOffsetUS);
    void distanceOffsetMChanged(LogXValue distanceOffsetM);
    void offsetXChanged(LogXValue offsetX);
    void sectorGroupsChanged(QList<SectorGroup> sectorGroups);
    void raceMilestonesChanged(QList<RaceMilestoneInformation> raceMilestones);

public slots:
    bool set_trackMapInformation(const TrackMapInformation &trackMapInformation);
    bool set_carPathTemporalCoordinates(const CarPathTemporalCoordinates &carPathTemporalCoordinates);
    bool set_carPathTimeValues(const CarPathTemporalCoordinates &carPathTimeValues);
    bool set_carPathDistanceValues(const CarPathTemporalCoordinates &carPathDistanceValues);
    bool set_carPathSpatialCoordinates(const CarPathSpatialCoordinates &carPathSpatialCoordinates);
    bool set_endOfLogTime(LogXValue endOfLogTime);
    bool set_endOfLogDistance(LogXValue endOfLogDistance);
    bool set_endOfLogX(LogXValue endOfLogX);
    bool set_logFile(LogFile *logFile);
    bool set_timeOffsetUS(LogXValue timeOffsetUS);
    bool set_distanceOffsetM(LogXValue distanceOffsetM);
    bool set_offsetX(LogXValue offsetX);
    bool set_sectorGroups(const QList<SectorGroup> &sectorGroups);
    bool set_raceMilestones(const QList<RaceMilestoneInformation> &raceMilestones);
    void eventPointsChanged();

private slots:
    void recompute();

private:
    enum class Source {
        None,
        DistanceMarkers,
        Beacons,
        Track
    };

    // Whether the log's marker events made the list.
    bool generateDistanceMarkerMilestones();
    bool generateBeaconMilestones();
    void generateTrackCrossingMilestones();
    void publish(const QList<SectorGroup> &groups, const QList<RaceMilestoneInformation> &milestones, Source source);

    OwnerModelAccess m_model;
    EventLoader *m_events;
    Source m_source = Source::None;
    // Set when a new track arrives while the list on show came from the old track's lines.
    bool m_trackReplaced = false;

    TrackMapInformation m_trackMapInformation;
    CarPathTemporalCoordinates m_carPathTemporalCoordinates;
    CarPathTemporalCoordinates m_carPathTimeValues;
    CarPathTemporalCoordinates m_carPathDistanceValues;
    CarPathSpatialCoordinates m_carPathSpatialCoordinates;
    LogXValue m_endOfLogTime = 0;
    LogXValue m_endOfLogDistance = 0;
    LogXValue m_endOfLogX = 0;
    QPointer<LogFile> m_logFile;
    LogXValue m_timeOffsetUS = 0;
    LogXValue m_distanceOffsetM = 0;
    LogXValue m_offsetX = 0;
    QList<SectorGroup> m_sectorGroups;
    QList<RaceMilestoneInformation> m_raceMilestones;
};

// The three groups of a track's lines, in the order start and finish, sectors, corners.
QList<SectorGroup> buildSectorGroups(const TrackMapInformation &track);

// The n-th lapStart milestone in list order (from 0, any group), or nothing.
std::optional<RaceMilestoneInformation> nthLapStartMilestone(const QList<RaceMilestoneInformation> &list, int n);

// Index of the first milestone at or after `from` of `type` whose group matches: any group for
// groupType 0, the same groupID for userDefined, else the same groupType. -1 when none.
int findMilestone(const QList<RaceMilestoneInformation> &list, int from, int type, int groupType, int groupID);
// Gives every milestone its end (the start of the milestone that follows it in its kind, or the
// end of the log) and its duration.
void closeMilestones(QList<RaceMilestoneInformation> &list, double endX, double endTime, double endDistance);
// The first lap start becomes the out lap, the last one after it the in lap.
void assignLapTypes(QList<RaceMilestoneInformation> &list);
