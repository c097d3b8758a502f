// Race milestones from the car path's crossings of the matched track's lines.

#include "racemilestonegenerator.h"

#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The walk's view of one sample: its point in the horizontal plane of (longitude, latitude),
// altitude kept only to tell a gap, and its x, time and distance.
struct WalkSample
{
    TrackCoordinate point = kNoTrackCoordinate;
    double x = AnalysisTypes::kNaN;
    double time = AnalysisTypes::kNaN;
    double distance = AnalysisTypes::kNaN;
};

bool hasNaN(const TrackCoordinate &c)
{
    return std::isnan(c.x()) || std::isnan(c.y()) || std::isnan(c.z());
}

int milestoneTypeForLine(int groupType, const TrackSector &line)
{
    if (groupType != SectorGroupType::trackExtremeties)
        return MilestoneType::sectorStart;
    if (line.isStart)
        return MilestoneType::lapStart;
    return line.isFinish ? MilestoneType::trackFinish : MilestoneType::invalid;
}

// Where the movement from previous to current meets the line, both ends inclusive; parallel or
// degenerate segments never meet.
bool testLineCrossing(const TrackSector &line, const TrackCoordinate &previous, const TrackCoordinate &current,
                      TrackCoordinate *crossing)
{
    double x = 0;
    double z = 0;
    if (!segmentIntersection(line.firstPoint.x(), line.firstPoint.z(), line.lastPoint.x(), line.lastPoint.z(),
                             previous.x(), previous.z(), current.x(), current.z(), &x, &z))
        return false;
    *crossing = TrackCoordinate(x, 0, z);
    return true;
}

// How far along the movement the crossing lies, from the axis that moved (the larger fraction).
double interpolateAtCrossing(const TrackCoordinate &previous, const TrackCoordinate &current,
                             const TrackCoordinate &crossing)
{
    const double dx = current.x() - previous.x();
    const double dz = current.z() - previous.z();
    const double fx = dx == 0.0 ? 0.0 : (crossing.x() - previous.x()) / dx;
    const double fz = dz == 0.0 ? 0.0 : (crossing.z() - previous.z()) / dz;
    return std::max(fx, fz > 0.0 ? fz : 0.0);
}

// The bounding box of a line or a movement in the plane: a movement whose box lies wholly apart
// cannot cross it, which spares the full test for nearly every line of nearly every sample.
struct PlaneBox
{
    double minX;
    double maxX;
    double minZ;
    double maxZ;
};

PlaneBox planeBox(const TrackSector &line)
{
    return {std::min(line.firstPoint.x(), line.lastPoint.x()), std::max(line.firstPoint.x(), line.lastPoint.x()),
            std::min(line.firstPoint.z(), line.lastPoint.z()), std::max(line.firstPoint.z(), line.lastPoint.z())};
}

// False only when the boxes are apart; NaN compares false and so goes on to the full test.
bool boxesMayMeet(const PlaneBox &line, const PlaneBox &movement)
{
    return !(movement.maxX < line.minX || movement.minX > line.maxX || movement.maxZ < line.minZ
             || movement.minZ > line.maxZ);
}

double blend(double previous, double current, double f)
{
    return (1.0 - f) * previous + f * current;
}

RaceMilestoneInformation buildCrossingMilestone(const SectorGroup &group, int lineIndex, const WalkSample &previous,
                                                const WalkSample &current, const TrackCoordinate &crossing,
                                                int &lapCounter)
{
    RaceMilestoneInformation m;
    if (lineIndex < 0 || lineIndex >= group.sectors.size() || hasNaN(previous.point) || hasNaN(current.point)
        || hasNaN(crossing) || std::isnan(previous.x) || std::isnan(current.x) || lapCounter < 0)
        return m;
    m.type = milestoneTypeForLine(group.groupType, group.sectors.at(lineIndex));
    if (m.type == MilestoneType::lapStart)
        ++lapCounter;
    m.lapIndex = lapCounter;
    m.groupType = group.groupType;
    m.groupID = group.groupID;
    m.groupIndex = lineIndex;
    const double f = interpolateAtCrossing(previous.point, current.point, crossing);
    m.startX = blend(previous.x, current.x, f);
    m.startTime = blend(previous.time, current.time, f);
    m.startDistance = blend(previous.distance, current.distance, f);
    return m;
}

} // namespace

void RaceMilestoneGenerator::generateTrackCrossingMilestones()
{
    const CarPathTemporalCoordinates &xs = m_carPathTemporalCoordinates;
    const CarPathSpatialCoordinates &path = m_carPathSpatialCoordinates;
    const CarPathTemporalCoordinates &times = m_carPathTimeValues;
    const CarPathTemporalCoordinates &distances = m_carPathDistanceValues;
    if (m_trackMapInformation.startFinishLines.isEmpty() || xs.isEmpty() || path.isEmpty() || times.isEmpty()) {
        publish(m_sectorGroups, {}, Source::Track);
        return;
    }

    QList<RaceMilestoneInformation> milestones;
    RaceMilestoneInformation startOfLog;
    startOfLog.type = MilestoneType::lapStart;
    startOfLog.lapIndex = 0;
    startOfLog.groupType = SectorGroupType::trackExtremeties;
    startOfLog.startX = xs.first();
    startOfLog.startTime = times.first();
    startOfLog.startDistance = distances.isEmpty() ? AnalysisTypes::kNaN : distances.first();
    milestones.append(startOfLog);

    set_sectorGroups(buildSectorGroups(m_trackMapInformation));
    const QList<SectorGroup> groups = m_sectorGroups;
    QList<QList<PlaneBox>> boxes;
    for (const SectorGroup &group : groups) {
        QList<PlaneBox> lines;
        for (const TrackSector &line : group.sectors)
            lines.append(planeBox(line));
        boxes.append(lines);
    }

    // The lists run parallel; a shorter one ends the walk rather than being read past its end. A
    // log without a distance source still has laps, with NaN distances.
    qsizetype count = std::min({xs.size(), path.size(), times.size()});
    if (!distances.isEmpty())
        count = std::min(count, distances.size());

    WalkSample previous;
    int lapCounter = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const CarPathCoordinate &c = path.at(i);
        const WalkSample current{TrackCoordinate(c.longitude, c.altitude, c.latitude), xs.at(i), times.at(i),
                                 distances.isEmpty() ? AnalysisTypes::kNaN : distances.at(i)};
        if (hasNaN(previous.point)) {
            lapCounter = 0;
        } else {
            const PlaneBox movement{
                std::min(previous.point.x(), current.point.x()), std::max(previous.point.x(), current.point.x()),
                std::min(previous.point.z(), current.point.z()), std::max(previous.point.z(), current.point.z())};
            for (qsizetype g = 0; g < groups.size(); ++g) {
                const SectorGroup &group = groups.at(g);
                const QList<PlaneBox> &lineBoxes = boxes.at(g);
                for (int line = 0; line < group.sectors.size(); ++line) {
                    TrackCoordinate crossing;
                    if (!boxesMayMeet(lineBoxes.at(line), movement)
                        || !testLineCrossing(group.sectors.at(line), previous.point, current.point, &crossing))
                        continue;
                    const RaceMilestoneInformation m = buildCrossingMilestone(group, line, previous, current, crossing,
                                                                              lapCounter);
                    if (m.type != MilestoneType::invalid && m.lapIndex >= 0 && !std::isnan(m.startX))
                        milestones.append(m);
                    break;
                }
            }
        }
        previous = current;
    }
    if (milestones.size() == 1)
        milestones.clear();

    closeMilestones(milestones, m_endOfLogX, m_endOfLogTime, m_endOfLogDistance);
    assignLapTypes(milestones);
    for (RaceMilestoneInformation &m : milestones) {
        if (!std::isnan(m.startTime))
            m.startTime -= m_timeOffsetUS;
        if (!std::isnan(m.endTime))
            m.endTime -= m_timeOffsetUS;
        if (!std::isnan(m.startTime) && !std::isnan(m.endTime))
            m.duration = m.endTime - m.startTime;
    }
    publish(m_sectorGroups, milestones, Source::Track);
}
