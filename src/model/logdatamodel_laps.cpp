// The log's milestones as the views ask for them, and the x offset of its laps.

#include "logdatamodel.h"

#include "aggmanager.h"
#include "carpathcoordinatemanager.h"
#include "displayvaluestreamer.h"
#include "fullfidelitybarsloader.h"
#include "logchannelregistry.h"
#include "logfile.h"
#include "logfileopenercloser.h"
#include "mathchannels.h"
#include "multichannelquery.h"
#include "pellarismathsevaluator.h"
#include "pellaristablesevaluator.h"
#include "progressbaraggregator.h"
#include "racemilestonegenerator.h"

#include <QDebug>

#include <cmath>

// ---- milestones -------------------------------------------------------------------------------

QList<RaceMilestoneInformation> LogDataModel::raceMilestones(bool withOffsets) const
{
    // The milestones are filled in on a local list, so the offsets stay out of what the generator
    // holds. milestonesAt() below asks the generator directly and gets none of this.
    QList<RaceMilestoneInformation> milestones = m_raceMilestoneGenerator->raceMilestones();
    const double offsetX = withOffsets ? m_offsetX : 0;
    const double offsetDistance = withOffsets ? m_offsetDistance : 0;
    for (RaceMilestoneInformation &m : milestones) {
        // A NaN time means that this end is not known: its x and distance then stay as the
        // generator gave them. The two ends are tested apart, so a milestone with a start and no
        // end still gets its start position.
        if (!std::isnan(m.startTime)) {
            m.startX = timeToXAxis(m.startTime) + offsetX;
            m.startDistance = timeToDistance(m.startTime) + offsetDistance;
        }
        if (!std::isnan(m.endTime)) {
            m.endX = timeToXAxis(m.endTime) + offsetX;
            m.endDistance = timeToDistance(m.endTime) + offsetDistance;
        }
        // Taken from the log's own times, before any offset, so moving a lap on the axis does not
        // change its duration.
        if (!std::isnan(m.startTime) && !std::isnan(m.endTime))
            m.duration = m.endTime - m.startTime;
    }
    return milestones;
}

QList<SectorGroup> LogDataModel::sectorGroups() const
{
    return m_raceMilestoneGenerator->sectorGroups();
}

QList<RaceMilestoneInformation> LogDataModel::milestonesAt(double x) const
{
    return m_raceMilestoneGenerator->milestonesAt(x);
}

QString LogDataModel::milestoneLabel(const RaceMilestoneInformation &milestone)
{
    if (milestone.type == MilestoneType::lapStart) {
        if (milestone.lapType == MilestoneLapType::in)
            return tr("In Lap");
        if (milestone.lapType == MilestoneLapType::out)
            return tr("Out Lap");
        return milestone.lapIndex < 1 ? QString() : tr("Lap %1").arg(milestone.lapIndex);
    }
    // groupIndex counts from zero, so index 0 reads "Sector 1". Any other group type gets an empty
    // label.
    if (milestone.groupType == SectorGroupType::sectors)
        return tr("Sector %1").arg(milestone.groupIndex + 1);
    return QString();
}

// ---- lap offsets ------------------------------------------------------------------------------

void LogDataModel::setPendingLapOffset(int lapIndex, double offset)
{
    // Held for a log still to be opened: tasksOnNewlyOpenedLogFile() applies it once the laps
    // exist, and applyLapOffset() resets it to -1 and NaN.
    m_pendingLapIndex = lapIndex;
    m_pendingLapOffset = offset;
}

double LogDataModel::lapXOffset() const
{
    if (m_selectedLapIndex < 0 || m_selectedLapIndex >= m_logFileSummary.laps.size())
        return 0;
    return m_logFileSummary.laps.at(m_selectedLapIndex).offsetX;
}

void LogDataModel::applyLapOffset(int lapIndex, double x)
{
    // An index outside the summary's laps changes nothing, and a pending offset stays pending.
    if (lapIndex < 0 || lapIndex >= m_logFileSummary.laps.size())
        return;
    const int mode = m_currentXAxisMode;
    {
        LapSummary &lap = m_logFileSummary.laps[lapIndex];
        // Shortcut for the same lap at the same place: the offset in force already fits, so the
        // lap entry just takes x and nothing is redrawn. In modes other than 0 and 1 the candidate
        // is the current offset itself. A NaN candidate fails the comparison and takes the full
        // path.
        if (m_logFile && lapIndex == m_selectedLapIndex && !m_normalFidelityBars.isEmpty()) {
            const double candidate = mode == 0 ? x * 1000000.0 - lap.startTimeUs
                : mode == 1                    ? x - lap.startDistance
                                               : m_offsetX;
            if (std::abs(candidate - m_offsetX) < 1e-9) {
                lap.offsetX = x;
                return;
            }
        }
    }
    m_selectedLapIndex = lapIndex;
    m_pendingLapIndex = -1;
    m_pendingLapOffset = kNaN;
    for (LapSummary &entry : m_logFileSummary.laps)
        entry.overlayIndex = 0;
    LapSummary &lap = m_logFileSummary.laps[lapIndex];
    lap.offsetX = x;

    // The boundaries carry the old offset. It comes off here, before m_offsetX changes, or the new
    // one would be added on top of it.
    m_leftXBoundary -= m_offsetX;
    m_rightXBoundary -= m_offsetX;
    if (mode == 0 || mode == 1) {
        if (mode == 0) {
            // x is where the lap start shall stand, in seconds. With x = 5 and a lap starting at
            // 90,000,000 us the offset is -85,000,000, which puts the start at 5,000,000 on the
            // axis.
            m_offsetTime = x * 1000000.0 - lap.startTimeUs;
            m_offsetX = m_offsetTime;
            m_offsetDistance = xAxisToDistance(m_offsetTime);
        } else {
            m_offsetDistance = m_offsetX = x - lap.startDistance;
            // Without conversion points a distance offset has no matching time, and m_offsetTime
            // keeps its value.
            if (!m_timeToDistanceConverter.points().isEmpty())
                m_offsetTime = xAxisToTime(m_offsetDistance);
        }
        m_leftXBoundary += m_offsetX;
        m_rightXBoundary += m_offsetX;
        updateNormalFidelityBars();
        updateFullFidelityBars();
        updatePreviewBars();
        updateVarianceBars();
        updateVariancePreviewBar();
        m_eventLoader.setXOffset(mode, mode == 0 ? m_offsetTime : m_offsetDistance);
    }
    // publishEndOfLog() reads the offsets and the right boundary, so it has to follow their
    // update.
    publishEndOfLog();
    passOffsetsToMilestones();
    m_carPathCoordinateManager->rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    m_raceMilestoneGenerator->eventPointsChanged();
    emitEventPoints();

    const LapSummary &applied = m_logFileSummary.laps.at(lapIndex);
    const double view = timeToXAxis(applied.startTimeUs) + m_offsetX;
    double ribbon = kNaN;
    int lapNumber = -1;
    // A lap's index is its place among the lapStart milestones, as updateLapsFromMilestones()
    // counts them. lapNumber starts at -1, so the first lap start is 0. A log with its single
    // session entry has none, and ribbon stays NaN.
    for (const RaceMilestoneInformation &m : raceMilestones(true)) {
        if (m.type == MilestoneType::lapStart && ++lapNumber == lapIndex) {
            ribbon = m.startX;
            break;
        }
    }
    checkLapTimeBase(x, applied.startTimeUs, view, ribbon, m_openFileName, lapIndex, m_offsetX);

    emitBarsChanged(true);
    doFileQueryOfMeasurementsAtCursor(0);
}

void LogDataModel::checkLapTimeBase(double x, double startTimeUs, double view, double ribbon, const QString &file,
                                    int lapIndex, double offsetX)
{
    // Both checks just write a warning. They allow 1000 axis units, which is 1 ms on the time
    // axis, and a NaN skips the comparison it belongs to.
    if (std::abs(x) < 1e-9 && !std::isnan(startTimeUs) && std::abs(view) > 1000)
        qWarning() << "[lap-timebase] INVARIANT uiOffset=0 but lap start view=" << view << "file=" << file
                   << "lap=" << lapIndex << "startTime_us=" << startTimeUs << "m_offsetX=" << offsetX;
    if (!std::isnan(ribbon) && !std::isnan(view) && std::abs(ribbon - view) > 1000)
        qWarning() << "[lap-timebase] INVARIANT ribbon startX=" << ribbon << "!= lapStartView=" << view
                   << "file=" << file << "lap=" << lapIndex;
}
