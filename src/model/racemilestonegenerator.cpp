/*
 * Keeps the inputs from which race milestones are built and decides when to build them and from
 * which source. A change of track or car path, or a call to eventPointsChanged, leads to
 * recompute, which tries markers, then beacons, then track crossings. A finished list goes out
 * through publish together with its sector groups and the source it came from. The free functions
 * at the end search a list, close its open ends and label its laps.
 */
#include "racemilestonegenerator.h"

#include "eventloader.h"
#include "logfile.h"

#include <cmath>

namespace {

// The set_ form of every property: store and announce only a change; a NaN double always counts
// as one.
template<typename T, typename Signal>
bool assign(RaceMilestoneGenerator *self, T &member, const T &value, Signal signal)
{
    if (member == value)
        return false;
    member = value;
    emit(self->*signal)(member);
    return true;
}

void takeEndFrom(RaceMilestoneInformation &milestone, const RaceMilestoneInformation &next)
{
    milestone.endX = next.startX;
    milestone.endTime = next.startTime;
    milestone.endDistance = next.startDistance;
}

} // namespace

RaceMilestoneGenerator::RaceMilestoneGenerator(QObject *model, EventLoader *events)
    : QObject(model), m_model(model, "RaceMilestoneGenerator:"), m_events(events)
{
    // Among the properties, only the track and these two car path inputs start a rebuild. The log
    // ends, the offsets and the time and distance value lists are stored and announced, but
    // changing them alone leaves the milestones as they are.
    connect(this, &RaceMilestoneGenerator::trackMapInformationChanged, this, &RaceMilestoneGenerator::recompute);
    connect(this, &RaceMilestoneGenerator::carPathTemporalCoordinatesChanged, this, &RaceMilestoneGenerator::recompute);
    connect(this, &RaceMilestoneGenerator::carPathSpatialCoordinatesChanged, this, &RaceMilestoneGenerator::recompute);
}

LogFile *RaceMilestoneGenerator::logFile() const
{
    return m_logFile;
}

bool RaceMilestoneGenerator::set_trackMapInformation(const TrackMapInformation &trackMapInformation)
{
    if (m_trackMapInformation == trackMapInformation)
        return false;
    // A list built from the old track's lines is the old track's laps: the new track rebuilds it.
    m_trackReplaced = m_source == Source::Track;
    m_trackMapInformation = trackMapInformation;
    // The flag must be up before this emit, because recompute runs inside it and reads the flag to
    // let a track-built list be replaced.
    emit trackMapInformationChanged(m_trackMapInformation);
    // Lowered again so that a later car path change does not discard the list built from this
    // track.
    m_trackReplaced = false;
    return true;
}

bool RaceMilestoneGenerator::set_carPathTemporalCoordinates(const CarPathTemporalCoordinates &value)
{
    return assign(this, m_carPathTemporalCoordinates, value,
                  &RaceMilestoneGenerator::carPathTemporalCoordinatesChanged);
}

bool RaceMilestoneGenerator::set_carPathTimeValues(const CarPathTemporalCoordinates &value)
{
    return assign(this, m_carPathTimeValues, value, &RaceMilestoneGenerator::carPathTimeValuesChanged);
}

bool RaceMilestoneGenerator::set_carPathDistanceValues(const CarPathTemporalCoordinates &value)
{
    return assign(this, m_carPathDistanceValues, value, &RaceMilestoneGenerator::carPathDistanceValuesChanged);
}

bool RaceMilestoneGenerator::set_carPathSpatialCoordinates(const CarPathSpatialCoordinates &value)
{
    return assign(this, m_carPathSpatialCoordinates, value, &RaceMilestoneGenerator::carPathSpatialCoordinatesChanged);
}

bool RaceMilestoneGenerator::set_endOfLogTime(LogXValue value)
{
    return assign(this, m_endOfLogTime, value, &RaceMilestoneGenerator::endOfLogTimeChanged);
}

bool RaceMilestoneGenerator::set_endOfLogDistance(LogXValue value)
{
    return assign(this, m_endOfLogDistance, value, &RaceMilestoneGenerator::endOfLogDistanceChanged);
}

bool RaceMilestoneGenerator::set_endOfLogX(LogXValue value)
{
    return assign(this, m_endOfLogX, value, &RaceMilestoneGenerator::endOfLogXChanged);
}

bool RaceMilestoneGenerator::set_logFile(LogFile *logFile)
{
    // m_logFile is a QPointer and reads as null once the file is destroyed, so setting null after
    // that counts as no change and emits nothing.
    if (m_logFile == logFile)
        return false;
    m_logFile = logFile;
    emit logFileChanged(logFile);
    return true;
}

bool RaceMilestoneGenerator::set_timeOffsetUS(LogXValue value)
{
    return assign(this, m_timeOffsetUS, value, &RaceMilestoneGenerator::timeOffsetUSChanged);
}

bool RaceMilestoneGenerator::set_distanceOffsetM(LogXValue value)
{
    return assign(this, m_distanceOffsetM, value, &RaceMilestoneGenerator::distanceOffsetMChanged);
}

bool RaceMilestoneGenerator::set_offsetX(LogXValue value)
{
    return assign(this, m_offsetX, value, &RaceMilestoneGenerator::offsetXChanged);
}

bool RaceMilestoneGenerator::set_sectorGroups(const QList<SectorGroup> &value)
{
    return assign(this, m_sectorGroups, value, &RaceMilestoneGenerator::sectorGroupsChanged);
}

bool RaceMilestoneGenerator::set_raceMilestones(const QList<RaceMilestoneInformation> &value)
{
    return assign(this, m_raceMilestones, value, &RaceMilestoneGenerator::raceMilestonesChanged);
}

void RaceMilestoneGenerator::eventPointsChanged()
{
    recompute();
}

void RaceMilestoneGenerator::publish(const QList<SectorGroup> &groups,
                                     const QList<RaceMilestoneInformation> &milestones, Source source)
{
    // Groups and source go in first, so that a handler of raceMilestonesChanged finds the groups
    // that belong to the new list. A handler of sectorGroupsChanged still sees the previous
    // milestones.
    set_sectorGroups(groups);
    m_source = source;
    set_raceMilestones(milestones);
}

void RaceMilestoneGenerator::recompute()
{
    // A list the markers made outlives them only until they are cleared: then the next source
    // builds the laps, sectors and split times again.
    const bool markersCleared = !generateDistanceMarkerMilestones() && m_source == Source::DistanceMarkers;
    // A list on show survives new data: with beacon laps present, a new car path ends here. An
    // empty list, cleared markers, or a new track under a track-built list go on to the sources
    // below.
    if (!m_raceMilestones.isEmpty() && !markersCleared && !(m_trackReplaced && m_source == Source::Track))
        return;
    if (generateBeaconMilestones())
        return;
    generateTrackCrossingMilestones();
}

QList<RaceMilestoneInformation> RaceMilestoneGenerator::milestonesAt(double x) const
{
    QList<RaceMilestoneInformation> found;
    // Both ends count, so neighbours overlap at their border: with laps 0 to 100 and 100 to 180, x
    // = 100 returns both.
    for (const RaceMilestoneInformation &milestone : m_raceMilestones)
        if (milestone.startX <= x && x <= milestone.endX)
            found.append(milestone);
    return found;
}

std::optional<RaceMilestoneInformation> nthLapStartMilestone(const QList<RaceMilestoneInformation> &list, int n)
{
    if (n < 0)
        return std::nullopt;
    int seen = 0;
    for (const RaceMilestoneInformation &milestone : list) {
        if (milestone.type != MilestoneType::lapStart)
            continue;
        if (seen++ == n)
            return milestone;
    }
    return std::nullopt;
}

int findMilestone(const QList<RaceMilestoneInformation> &list, int from, int type, int groupType, int groupID)
{
    for (int i = std::max(0, from); i < list.size(); ++i) {
        const RaceMilestoneInformation &m = list.at(i);
        if (m.type != type)
            continue;
        if (groupType == SectorGroupType::invalid)
            return i;
        // groupID matters only for userDefined; for other group types it is ignored and callers
        // can pass -1.
        if (groupType == SectorGroupType::userDefined ? m.groupID == groupID : m.groupType == groupType)
            return i;
    }
    return -1;
}

// The list must already be in running order, since ends are looked for only at later indexes. Take
// lap starts at 0 and 100, first-lap sectors of one group type at 0, 40 and 70, and a log end of
// 150: the sectors end at 40, 70 and 100, the laps at 100 and 150.
void closeMilestones(QList<RaceMilestoneInformation> &list, double endX, double endTime, double endDistance)
{
    for (int i = 0; i < list.size(); ++i) {
        RaceMilestoneInformation &milestone = list[i];
        int next = -1;
        // A sector also stops at the next lap start of any group, so the last sector of a lap does
        // not run on into the following lap.
        if (milestone.type == MilestoneType::sectorStart) {
            for (int j = i + 1; j < list.size() && next < 0; ++j) {
                const RaceMilestoneInformation &later = list.at(j);
                if (later.type == MilestoneType::lapStart
                    || (later.type == MilestoneType::sectorStart && later.groupType == milestone.groupType
                        && later.lapIndex == milestone.lapIndex))
                    next = j;
            }
        } else {
            next = findMilestone(list, i + 1, milestone.type, milestone.groupType, -1);
        }
        if (next >= 0) {
            takeEndFrom(milestone, list.at(next));
        } else {
            milestone.endX = endX;
            milestone.endTime = endTime;
            milestone.endDistance = endDistance;
        }
        milestone.duration = milestone.endTime - milestone.startTime;
    }
}

void assignLapTypes(QList<RaceMilestoneInformation> &list)
{
    const int first = findMilestone(list, 0, MilestoneType::lapStart, SectorGroupType::invalid, -1);
    if (first < 0)
        return;
    list[first].lapType = MilestoneLapType::out;
    // Searches from the back and stops above first, so a single lap stays the out lap. With lap
    // starts at indexes 0, 3 and 6, 0 becomes out, 6 becomes in and 3 keeps its type.
    for (int i = list.size() - 1; i > first; --i) {
        if (list.at(i).type == MilestoneType::lapStart) {
            list[i].lapType = MilestoneLapType::in;
            return;
        }
    }
}

QList<SectorGroup> buildSectorGroups(const TrackMapInformation &track)
{
    // A group is returned even when the track has no lines of its kind, so positions in the list
    // stay fixed.
    return {{SectorGroupType::trackExtremeties, -1, track.startFinishLines},
            {SectorGroupType::sectors, -1, track.sectors},
            {SectorGroupType::cornersAndStraights, -1, track.cornersAndStraights}};
}
