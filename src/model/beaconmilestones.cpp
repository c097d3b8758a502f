// Race milestones from drag distance-marker events and from the lap and split beacons.

#include "racemilestonegenerator.h"

#include "eventloader.h"
#include "logfile.h"
#include "multichannelquery.h"

#include <algorithm>
#include <cmath>

namespace {

// One beacon crossing, from either source. NaN times are filtered out before a sample is stored,
// so the comparisons on time need no check of their own.
struct BeaconSample
{
    bool lap = false;
    double time = 0;
};

// Puts the time into startX as well, as a placeholder: both callers replace it with a converted
// axis value before they publish. The end fields, the duration and the name keep their defaults.
RaceMilestoneInformation milestoneAt(int type, int lapIndex, int groupType, int groupIndex, double time)
{
    RaceMilestoneInformation m;
    m.type = type;
    m.lapIndex = lapIndex;
    m.groupType = groupType;
    m.groupIndex = groupIndex;
    m.startTime = time;
    m.startX = time;
    return m;
}

bool isBeaconChannel(KavoriId::Raw channel)
{
    return channel == RaceMilestoneGenerator::kLapBeaconChannel
        || channel == RaceMilestoneGenerator::kSplitBeaconChannel;
}

// N: one more than the most splits within a lap, else one more than the splits before the first
// lap; 0 without splits.
int sectorCount(const QList<BeaconSample> &samples, int *leadingCount)
{
    int leading = 0;
    int inLap = 0;
    int mostInLap = 0;
    bool lapSeen = false;
    for (const BeaconSample &sample : samples) {
        if (sample.lap) {
            lapSeen = true;
            inLap = 0;
        } else if (lapSeen) {
            // The count restarts at each lap beacon and the largest is kept, so splits after the
            // last lap beacon count too. Three splits cut a lap into four sectors, hence the one
            // added on return.
            mostInLap = std::max(mostInLap, ++inLap);
        } else {
            ++leading;
        }
    }
    *leadingCount = leading;
    // Splits before the first lap decide the number only when no lap has any: 5 leading splits and
    // at most 2 within a lap give 3, not 6.
    if (mostInLap > 0)
        return mostInLap + 1;
    return leading > 0 ? leading + 1 : 0;
}

} // namespace

// Makes one milestone for each drag marker event, running up to the next marker. Returns false
// without publishing when there is no marker.
bool RaceMilestoneGenerator::generateDistanceMarkerMilestones()
{
    if (!m_model.isValid() || !m_logFile || !m_events)
        return false;
    const QList<EventPoint> events = m_events->eventPoints();
    const QMap<KavoriId, ChannelProperties> properties = m_events->eventProperties();
    QList<RaceMilestoneInformation> milestones;
    for (const EventPoint &event : events) {
        if (!DragRaceMarkerGenerator::isDragMarkerChannel(event.channelId))
            continue;
        RaceMilestoneInformation m = milestoneAt(MilestoneType::distanceMarker, 0, SectorGroupType::distances, -1,
                                                 event.logTime);
        m.startX = m_model.timeToXAxis(event.logTime) + m_offsetX;
        m.startDistance = m_model.timeToDistance(event.logTime) + m_distanceOffsetM;
        const auto found = properties.constFind(event.channelId);
        if (found != properties.constEnd())
            m.name = found->name;
        milestones.append(m);
    }
    if (milestones.isEmpty())
        return false;
    // Each marker ends where its successor starts. Nothing here sorts the events, so the durations
    // rely on eventPoints giving them in rising time.
    for (int i = 0; i + 1 < milestones.size(); ++i) {
        milestones[i].endX = milestones.at(i + 1).startX;
        milestones[i].endTime = milestones.at(i + 1).startTime;
        milestones[i].endDistance = milestones.at(i + 1).startDistance;
    }
    RaceMilestoneInformation &last = milestones.last();
    // The last marker has no successor and runs to the end of the log, shifted by the time offset
    // to match the log times of the starts. With a NaN end of log it keeps its default end time,
    // and the axis and distance values below follow from that.
    if (!std::isnan(m_endOfLogTime))
        last.endTime = m_endOfLogTime - m_timeOffsetUS;
    last.endX = m_model.timeToXAxis(last.endTime) + m_offsetX;
    last.endDistance = m_model.timeToDistance(last.endTime) + m_distanceOffsetM;
    for (RaceMilestoneInformation &m : milestones)
        m.duration = m.endTime - m.startTime;
    publish({{SectorGroupType::distances, -1, {}}}, milestones, Source::DistanceMarkers);
    return true;
}

// Builds laps and sectors from beacon times alone. It takes two passes over the samples, because
// the sector count must be known before a split can be numbered. A false return means nothing was
// published.
bool RaceMilestoneGenerator::generateBeaconMilestones()
{
    if (!m_model.isValid())
        return false;

    QList<BeaconSample> samples;
    if (m_logFile && m_logFile->isOpened()) {
        MultiChannelQuery query(QList<KavoriId>{KavoriId(kLapBeaconChannel), KavoriId(kSplitBeaconChannel)}, m_logFile,
                                double(m_logFile->startTime()), double(m_logFile->endTime()));
        while (const auto sample = query.next())
            if (isBeaconChannel(sample->channel) && !std::isnan(sample->time))
                samples.append({sample->channel == kLapBeaconChannel, sample->time});
    }
    // Events are only a fallback for when the log gave no beacon sample, so the two sources never
    // mix and no crossing is counted twice.
    if (samples.isEmpty() && m_events) {
        const QList<EventPoint> events = m_events->eventPoints();
        for (const EventPoint &event : events) {
            if (!isBeaconChannel(event.channelId.raw()))
                continue;
            // An event without a log time gets one from its own time less the offset.
            const double time = std::isnan(event.logTime) ? event.time - m_timeOffsetUS : event.logTime;
            if (!std::isnan(time))
                samples.append({event.channelId.raw() == kLapBeaconChannel, time});
        }
    }
    // Splits alone cannot define a lap. An empty list also ends here, which lets the code below
    // call samples.first().
    if (std::none_of(samples.cbegin(), samples.cend(), [](const BeaconSample &s) { return s.lap; }))
        return false;

    double spanStart = 0;
    double spanEnd = 0;
    if (m_logFile) {
        spanStart = double(m_logFile->startTime());
        spanEnd = double(m_logFile->endTime());
    } else {
        spanStart = spanEnd = samples.first().time;
        for (const BeaconSample &sample : samples) {
            spanStart = std::min(spanStart, sample.time);
            spanEnd = std::max(spanEnd, sample.time);
        }
    }

    int leading = 0;
    const int n = sectorCount(samples, &leading);
    SectorGroup extremities{SectorGroupType::trackExtremeties, -1, {}};
    SectorGroup sectors{SectorGroupType::sectors, -1, {}};
    // Beacons give times but no positions, so the lines carry zero coordinates. Names count from 1
    // and milestone indices from 0: index 0 is "Sector 1".
    for (int i = 1; i <= n; ++i) {
        TrackSector line;
        line.name = QStringLiteral("Sector %1").arg(i);
        line.firstPoint = line.lastPoint = line.midPoint = TrackCoordinate(0, 0, 0);
        sectors.sectors.append(line);
    }

    QList<RaceMilestoneInformation> milestones;
    // Lap 0 is the stretch from the start of the span to the first lap beacon. It gets no sector 0
    // milestone.
    milestones.append(milestoneAt(MilestoneType::lapStart, 0, SectorGroupType::trackExtremeties, -1, spanStart));
    const auto inLapIndex = [n](int k) { return n == 0 ? k : std::min(k, n - 1); };
    int lap = 0;
    int nextSector = 1;
    int splitsSeen = 0;
    for (const BeaconSample &sample : samples) {
        if (sample.lap) {
            // All laps share one start line, so only the first lap beacon adds it.
            if (lap == 0) {
                TrackSector start;
                start.name = QStringLiteral("start");
                start.isStart = true;
                extremities.sectors.append(start);
            }
            ++lap;
            milestones.append(
                milestoneAt(MilestoneType::lapStart, lap, SectorGroupType::trackExtremeties, -1, sample.time));
            // The lap beacon itself opens sector 0, which is why the first split after it opens
            // sector 1.
            if (n > 0)
                milestones.append(
                    milestoneAt(MilestoneType::sectorStart, lap, SectorGroupType::sectors, 0, sample.time));
            nextSector = 1;
            continue;
        }
        // The cap matters for lap 0, which can hold more splits than any later lap: with n = 3 and
        // 5 leading splits the indices are 1, 2, 2, 2, 2. With n = 4 and 2 leading splits they are
        // counted from the end instead: 0 - 2 + 4 = 2, then 3.
        int index = inLapIndex(nextSector);
        // Splits before the first lap beacon close an unfinished lap: they are its last sectors.
        if (lap == 0 && leading > 0 && leading < n)
            index = splitsSeen - leading + n;
        milestones.append(milestoneAt(MilestoneType::sectorStart, lap, SectorGroupType::sectors, index, sample.time));
        ++nextSector;
        ++splitsSeen;
    }
    if (milestones.size() == 1)
        return false;

    closeMilestones(milestones, spanEnd, spanEnd, spanEnd);
    assignLapTypes(milestones);
    // Runs after closeMilestones because it reads the end times. Distances and axis positions are
    // all derived from times here, replacing the placeholders.
    for (RaceMilestoneInformation &m : milestones) {
        m.startDistance = m_model.timeToDistance(m.startTime);
        m.endDistance = m_model.timeToDistance(m.endTime);
        m.duration = m.endTime - m.startTime;
        m.startX = m_model.timeToXAxis(m.startTime) + m_offsetX;
        m.endX = m_model.timeToXAxis(m.endTime) + m_offsetX;
    }
    publish({extremities, sectors}, milestones, Source::Beacons);
    return true;
}
