// Connecting a newly opened log file, the first steps on it, and what is derived from it: the
// summary and its laps, and the GPS channels; and cloning a session.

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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Writes "<label> took <n> ms" as the model's step timing.
void logStep(const char *label, const QElapsedTimer &timer)
{
    qDebug() << label << timer.elapsed() << "ms";
}

} // namespace

// ---- opening ----------------------------------------------------------------------------------

void LogDataModel::establishConnectionsWithNewLogFile(LogFile *logFile)
{
    // Everything derived from the previous log goes first, with or without a new one, so that no
    // old offset, bar or lap is mixed with the new data.
    m_loadedOnce = false;
    m_offsetTime = 0;
    m_offsetDistance = 0;
    m_offsetX = 0;
    m_logFileOverlay.clear();
    setLogFileSummary(LogFileSummary());
    m_normalFidelityBars.clear();
    m_fullFidelityBars.clear();
    m_previewBars.clear();
    // The manager must not keep reading a log that is about to go.
    m_aggManager->setLogFile(nullptr);
    m_aggManager->computeAggsForChannels({}, true);
    // With no samples held, the next mathChannelsRequireRecomputation() finds the computed
    // channels it needs missing and evaluates them for the new log.
    m_mathChannels->setSamples({});
    m_speedChannelMathSeries.clear();
    m_dragTriggerMathSeries.clear();

    if (logFile) {
        // Told as the channel is read, which may be long after the open.
        connect(logFile, &LogFile::channelDamaged, this, [this, logFile](KavoriId id) {
            // The name is looked for in the registry, then in the file's own header, and last the
            // id in hexadecimal stands in: 8100 becomes 0x1fa4. The message thus names something
            // even for a channel that has no name.
            QString name = m_channelRegistry ? m_channelRegistry->name(id.raw()) : QString();
            for (const api::LogChannelInfo &info : logFile->header().channelinfo())
                if (name.isEmpty() && info.id() == id.raw() && !info.name().empty())
                    name = QString::fromStdString(info.name());
            if (name.isEmpty())
                name = QStringLiteral("0x%1").arg(id.raw(), 0, 16);
            emit channelDamaged(tr("The channel \"%1\" of \"%2\" is damaged in the file: only what was read "
                                   "before the damage is shown.")
                                    .arg(name, QFileInfo(logFile->openPath()).fileName()));
        });
        // The channels are set before the converter is registered with the log, so whatever the
        // registration sets off already finds the current choice.
        m_timeToDistanceConverter.setSpeedChannel(m_speedChannelId);
        m_dragRaceEventGenerator.setTriggerChannel(m_dragEventTriggerChannelId);
        logFile->registerInspector(&m_timeToDistanceConverter);
    } else {
        // NaN stands for "no log" in the boundaries and the ends.
        m_leftXBoundary = kNaN;
        m_rightXBoundary = kNaN;
        setEndOfLogTime(kNaN);
        setEndOfLogDistance(kNaN);
        setEndOfLogX(kNaN);
    }
}

void LogDataModel::loadOverlaySidecar()
{
    // Cleared before the attempt, so a sidecar that cannot be opened does not leave the notes of
    // the previous log behind. The failure is logged and the opening goes on.
    m_logFileOverlay.clear();
    QString error;
    if (!m_logFileOverlay.openForLog(m_openPathAndFileName, &error))
        qWarning().noquote() << "LogFileOverlay:" << error;
    // With no notes, channels or constants there is nothing to name, and the pass over the
    // registry's channels is saved.
    if (!m_channelRegistry
        || (m_logFileOverlay.notes.isEmpty() && m_logFileOverlay.channels.isEmpty()
            && m_logFileOverlay.constants.isEmpty()))
        return;
    QHash<KavoriId, QString> names;
    const ChannelIdToProperties &properties = m_channelRegistry->channelProperties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (!it->name.isEmpty())
            names.insert(it.key(), it->name);
    }
    m_logFileOverlay.applyChannelNames(names);
}

void LogDataModel::tasksOnNewlyOpenedLogFile()
{
    if (!m_logFile)
        return;
    QElapsedTimer timer;
    timer.start();

    // The registry comes first: the overlay takes its channel names from it, and the later steps
    // ask it which channels are computed.
    if (m_channelRegistry)
        m_channelRegistry->setLogFileHeader(m_logFile, m_openPathAndFileName);
    logStep("tasksOnNewlyOpenedLogFile: populateFromLogFile took", timer);

    loadOverlaySidecar();

    addSpeedAndTriggerToFullFidelityIds();
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);
    logStep("tasksOnNewlyOpenedLogFile: set_fullFidelityIds (incl. reloadChannelsFromLogFile) took", timer);

    m_aggManager->setLogFile(m_logFile);
    timer.restart();
    // The expressions are compiled ahead of fidelityIdsWithMathInputs(), which asks the evaluator
    // what they read.
    if (m_mathsEvaluator)
        m_mathsEvaluator->compileMathExpressions();
    logStep("tasksOnNewlyOpenedLogFile: compileMathChannels took", timer);

    // The inputs are loaded here ahead of the evaluation, but m_fullFidelityIds itself is not
    // widened by them: they are needed for computing and not for showing.
    const QList<KavoriId> withInputs = fidelityIdsWithMathInputs(m_fullFidelityIds);
    ensureLogChannelsResolved(QSet<KavoriId>(withInputs.cbegin(), withInputs.cend()));
    addSpeedAndTriggerToFullFidelityIds();
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);

    // A computed speed channel has no values until the maths has run, so it is evaluated first and
    // switched to afterwards. Both happen before the converter's points are counted below, as the
    // distance depends on this speed.
    if (isRegistryUserChannel(m_speedChannelId)) {
        timer.restart();
        mathChannelsRequireRecomputation();
        switchSpeedChannel(m_speedChannelId);
        logStep("tasksOnNewlyOpenedLogFile: switchSpeedChannel took", timer);
    }

    // With at most two pairs the speed channel gave no distance: the GPS speed gives it.
    if (m_timeToDistanceConverter.points().size() <= 2) {
        CarPathLogDataReader &reader = m_carPathCoordinateManager->reader();
        m_timeToDistanceConverter.buildFromTimesAndSpeeds(reader.timeValues(0), reader.speeds());
    }

    // The boundaries wait until the time-to-distance points are settled, because on a distance
    // axis timeToXAxis() depends on them. logStart and logEnd are the log's own times; the offsets
    // are added separately.
    const double logStart = double(m_logFile->startTime());
    const double logEnd = double(m_logFile->endTime());
    m_startTime = logStart + m_offsetTime;
    m_endTime = logEnd + m_offsetTime;
    m_leftXBoundary = timeToXAxis(logStart) + m_offsetX;
    m_rightXBoundary = timeToXAxis(logEnd) + m_offsetX;
    // A visible window that is already set is kept when another log opens. Only when one of its
    // edges is NaN does it become the whole log.
    if (std::isnan(m_visibleLeftX) || std::isnan(m_visibleRightX)) {
        m_visibleLeftX = m_leftXBoundary;
        m_visibleRightX = m_rightXBoundary;
    }
    publishEndOfLog();

    timer.restart();
    updateNormalFidelityChannels();
    logStep("tasksOnNewlyOpenedLogFile: updateNormalFidelityChannels took", timer);

    retrieveGPSChannelsFromChannelManager();
    passGpsChannelsToCarPath();

    // Slots connected directly run inside the emit, so this timing includes the work of the
    // listeners.
    timer.restart();
    emit rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    logStep("tasksOnNewlyOpenedLogFile: rawLogFileDataReady took", timer);

    timer.restart();
    selectCorrectRaceTrack();
    logStep("tasksOnNewlyOpenedLogFile: selectCorrectRaceTrack took", timer);

    m_dragRaceEventGenerator.detectLoggedMarkers();
    emitEventPoints();

    timer.restart();
    // Emptied on purpose: regenerateFileSummary() reuses lap entries by index, and those of an
    // earlier log would pass on their offsets and annotations.
    m_logFileSummary = LogFileSummary();
    regenerateFileSummary();
    logStep("tasksOnNewlyOpenedLogFile: regenerateFileSummary took", timer);

    // Applied only now because applyLapOffset() checks the index against the laps just built. An
    // index this log does not reach is ignored.
    if (m_pendingLapIndex >= 0 && !std::isnan(m_pendingLapOffset))
        applyLapOffset(m_pendingLapIndex, m_pendingLapOffset);

    // Sent last, so the listeners get the boundaries with a pending lap offset already in them.
    emitCoordinateSystemChanged();
}

void LogDataModel::publishEndOfLog()
{
    // Without a log the end is NaN, and adding the offset leaves the end time NaN.
    const double logEnd = m_logFile ? double(m_logFile->endTime()) : kNaN;
    setEndOfLogTime(logEnd + m_offsetTime);
    setEndOfLogDistance(m_timeToDistanceConverter.timeToDistance(logEnd) + m_offsetDistance);
    // The right boundary already includes m_offsetX, so nothing is added here. Callers must update
    // the boundary before they publish.
    setEndOfLogX(m_rightXBoundary);
}

void LogDataModel::emitCoordinateSystemChanged()
{
    // Two different offsets go out: m_offsetX is what is added to the axis values, lapXOffset() is
    // the position asked for the selected lap's start, in seconds or distance, and 0 when no lap
    // is selected.
    emit coordinateSystemChanged(m_leftXBoundary, m_rightXBoundary, m_visibleLeftX, m_visibleRightX, cursorPositions(),
                                 xAxisScaleFactor(), xAxisTitle(), XAxis::XAxisMode(m_currentXAxisMode), m_offsetX,
                                 lapXOffset());
}

void LogDataModel::emitEventPoints()
{
    emit eventPointsChanged(m_eventLoader.eventPoints(), m_eventLoader.eventProperties());
}

void LogDataModel::emitBarsChanged(bool fullFidelityUpdated)
{
    // The bars go out with the boundaries, the visible window and the cursors, so a receiver can
    // draw from this one signal without asking for the rest.
    emit barsChanged(m_normalFidelityBars, m_fullFidelityBars, m_leftXBoundary, m_rightXBoundary, m_visibleLeftX,
                     m_visibleRightX, cursorPositions(), fullFidelityUpdated);
}

void LogDataModel::sendInauguralFileInformation()
{
    emit sectorGroupsChanged(sectorGroups());
}

std::shared_ptr<LogFile> LogDataModel::sharedLogFile() const
{
    // A clone hands out the file it borrowed, so it can itself be the source of a further clone.
    if (m_borrowsLogFile)
        return m_borrowedLogFile;
    return m_logFileOpenerCloser->sharedLogFile();
}

bool LogDataModel::cloneSessionFrom(LogDataModel *source)
{
    // The refusals come before any change, so a return of false leaves this model as it was.
    if (!source || source == this || !source->m_logFile || !source->m_logFile->isOpened())
        return false;
    const std::shared_ptr<LogFile> share = source->sharedLogFile();
    if (!share)
        return false;
    QElapsedTimer timer;
    timer.start();

    m_borrowsLogFile = true;
    // The shared pointer keeps the file alive for the clone even if the source lets go of it.
    m_borrowedLogFile = share;
    m_logFile = source->m_logFile;

    setOpenFileName(source->m_openFileName);
    setOpenPathAndFileName(source->m_openPathAndFileName);

    // The channel choices come over before the state built on them: the trigger id set here is
    // given to the drag event generator further down.
    m_requestedFullFidelityIds = source->m_requestedFullFidelityIds;
    m_fullFidelityIds = source->m_fullFidelityIds;
    m_normalFidelityIds = source->m_normalFidelityIds;
    m_speedChannelId = source->m_speedChannelId;
    m_dragEventTriggerChannelId = source->m_dragEventTriggerChannelId;
    m_currentXAxisMode = source->m_currentXAxisMode;
    m_xAxisMode = source->m_xAxisMode;

    // Samples, aggregates and loaded values are taken from the source and not worked out again.
    // The clone reads the same file with the same channels, so they hold for it too.
    m_mathChannels->setSamples(source->m_mathChannels->samples());
    m_speedChannelMathSeries = source->m_speedChannelMathSeries;
    m_dragTriggerMathSeries = source->m_dragTriggerMathSeries;
    m_aggManager->adoptAggregatesFrom(*source->m_aggManager);
    m_fullFidelityBarsLoader->adoptLoadedState(source->m_fullFidelityBarsLoader->fullFidelityData(), m_logFile,
                                               source->m_fullFidelityIds, false);
    m_logFileOverlay = source->m_logFileOverlay;
    // Must precede the boundaries below: timeToXAxis() and the end distance depend on the
    // converter's points.
    m_timeToDistanceConverter.copyFrom(source->m_timeToDistanceConverter);
    m_eventLoader.copyFrom(source->m_eventLoader);
    m_carPathCoordinateManager->adoptPathFrom(*source->m_carPathCoordinateManager);
    m_dragRaceEventGenerator.setTriggerChannel(m_dragEventTriggerChannelId);
    m_dragRaceEventGenerator.detectLoggedMarkers();

    setGpsChannel(m_gpsLongitudeChannel, source->m_gpsLongitudeChannel, &LogDataModel::gpsLongitudeChannelChanged);
    setGpsChannel(m_gpsLatitudeChannel, source->m_gpsLatitudeChannel, &LogDataModel::gpsLatitudeChannelChanged);
    setGpsChannel(m_gpsAltitudeChannel, source->m_gpsAltitudeChannel, &LogDataModel::gpsAltitudeChannelChanged);
    setGpsChannel(m_gpsHeadingChannel, source->m_gpsHeadingChannel, &LogDataModel::gpsHeadingChannelChanged);
    m_availableTracks = source->m_availableTracks;
    m_trackMapShortList = source->m_trackMapShortList;
    if (m_trackMapShortListIndex != source->m_trackMapShortListIndex) {
        m_trackMapShortListIndex = source->m_trackMapShortListIndex;
        emit trackMapShortListIndexChanged(m_trackMapShortListIndex);
    }
    set_trackMapInformation(source->m_trackMapInformation);

    // The clone starts without a selected lap or an offset. The source's boundaries may carry its
    // lap offset, which is why they are computed from the log's own times and not copied.
    m_offsetX = 0;
    m_offsetTime = 0;
    m_offsetDistance = 0;
    m_selectedLapIndex = -1;

    m_startTime = double(m_logFile->startTime());
    m_endTime = double(m_logFile->endTime());
    m_leftXBoundary = timeToXAxis(m_startTime);
    m_rightXBoundary = timeToXAxis(m_endTime);
    setEndOfLogTime(m_endTime);
    setEndOfLogDistance(m_timeToDistanceConverter.timeToDistance(m_endTime));
    setEndOfLogX(m_rightXBoundary);

    // Always announced: the clone's listeners know nothing of this log yet, whether or not the
    // summary holds a NaN that would make it count as changed.
    m_logFileSummary = source->m_logFileSummary;
    for (LapSummary &lap : m_logFileSummary.laps)
        lap.overlayIndex = 0;
    emit logFileSummaryChanged(m_logFileSummary);

    m_visibleLeftX = source->m_visibleLeftX;
    m_visibleRightX = source->m_visibleRightX;
    // A bar quantity this model already has is kept; the source's is taken only when it is below
    // 1.
    if (m_linePlotBarsQuantity < 1)
        m_linePlotBarsQuantity = source->m_linePlotBarsQuantity;

    // The generator gets its inputs after the three ends have been set above, as it is handed
    // those very values.
    m_raceMilestoneGenerator->set_logFile(m_logFile);
    m_raceMilestoneGenerator->set_trackMapInformation(source->m_trackMapInformation);
    m_raceMilestoneGenerator->set_endOfLogTime(m_endOfLogTime);
    m_raceMilestoneGenerator->set_endOfLogDistance(m_endOfLogDistance);
    m_raceMilestoneGenerator->set_endOfLogX(m_endOfLogX);

    m_loadedOnce = true;
    setLoadingProgress(1);
    setBusy(false);
    setNoDistanceData(m_timeToDistanceConverter.points().isEmpty());

    qDebug() << "LogDataModel::cloneSessionFrom took" << timer.elapsed() << "ms from" << source->m_openPathAndFileName;
    return true;
}

void LogDataModel::channelsRefreshedFromFile()
{
    // The order counts: the aggregates are made from the refreshed log before the bars are drawn
    // again and the cursors measured.
    m_aggManager->setLogFile(m_logFile);
    m_aggManager->computeAggsForChannels(m_normalFidelityIds, true);
    refreshVisibleBars();
    updatePreviewBars();
    measureAllCursors();
}

// ---- summary and laps -------------------------------------------------------------------------

void LogDataModel::regenerateFileSummary()
{
    // Without an open log the summary is emptied and the change still announced, so no listener
    // goes on showing old laps.
    if (!m_logFile || !m_logFile->isOpened()) {
        m_logFileSummary = LogFileSummary();
        emit logFileSummaryChanged(m_logFileSummary);
        return;
    }
    LogFileSummary &summary = m_logFileSummary;
    summary.fileName = m_openFileName;
    summary.pathAndFileName = m_openPathAndFileName;

    // The range for a lap's offset is the middle half of the visible window, in seconds on the
    // time axis. A window from 0 to 80,000,000 us has its centre at 40,000,000 and a quarter of
    // 20,000,000, which gives 20 to 60.
    const double centre = (m_visibleLeftX + m_visibleRightX) / 2;
    const double quarter = (m_visibleRightX - m_visibleLeftX) / 4;
    const double unit = m_xAxisMode == XAxis::Time ? 1000000.0 : 1.0;
    const bool hadFirst = !summary.laps.isEmpty();
    // A copy, because the update below clears the list when there are no lap starts. value(0)
    // gives a default entry for an empty list.
    const LapSummary previousFirst = summary.laps.value(0);
    // The milestones come with offsets, but the update reads just their times and durations, which
    // carry none. The laps' start times and distances therefore stay in the log's own terms.
    updateLapsFromMilestones(summary.laps, raceMilestones(true), m_openPathAndFileName, (centre - quarter) / unit,
                             (centre + quarter) / unit, [this](double time) { return timeToDistance(time); });

    // A log without laps keeps what the user gave its one entry, as a reused lap entry does:
    // a rebuild after an axis switch must not drop the offset the axis still shows.
    if (summary.laps.isEmpty()) {
        LapSummary session;
        if (hadFirst) {
            session.offsetX = previousFirst.offsetX;
            session.annotation = previousFirst.annotation;
            session.reference = previousFirst.reference;
            session.overlayIndex = previousFirst.overlayIndex;
        }
        session.id = LapIdentifier(summary.pathAndFileName, 0);
        session.name = tr("Session");
        session.time = m_endOfLogTime / 1000000.0;
        // A start of 0 lets applyLapOffset() treat the session like a lap: x = 2 on the time axis
        // simply gives an offset of 2,000,000.
        session.startTimeUs = 0;
        session.startDistance = 0;
        session.best = true;
        summary.laps.append(session);
    }
    emit logFileSummaryChanged(summary);
}

void LogDataModel::updateLapsFromMilestones(QList<LapSummary> &laps, const QList<RaceMilestoneInformation> &milestones,
                                            const QString &path, double minimumOffsetX, double maximumOffsetX,
                                            const std::function<double(double)> &distanceAt)
{
    // Entries are reused by index and only the fields derived from the milestones are written. The
    // user's offset, annotation, reference mark and overlay index survive a rebuild as long as the
    // lap keeps its place.
    int bestIndex = -1;
    double bestTime = std::numeric_limits<double>::max();
    int n = -1;
    for (const RaceMilestoneInformation &m : milestones) {
        if (m.type != MilestoneType::lapStart)
            continue;
        ++n;
        if (laps.size() <= n)
            laps.append(LapSummary());
        LapSummary &lap = laps[n];
        lap.id = LapIdentifier(path, n);
        lap.best = false;
        // A reused entry may have been the other kind of lap before.
        lap.inLap = false;
        lap.outLap = false;
        if (m.lapType == MilestoneLapType::in) {
            lap.name = tr("In");
            lap.inLap = true;
            // In and out laps get no time, and the test further down keeps them from being the
            // best lap.
            lap.time = kNaN;
        } else if (m.lapType == MilestoneLapType::out) {
            lap.name = tr("Out");
            lap.outLap = true;
            lap.time = kNaN;
        } else {
            // The number is the lap's place among all lap starts, in and out laps included. Out,
            // normal, normal, in gives "Out", "Lap 1", "Lap 2", "In".
            lap.name = tr("Lap %1").arg(n);
            lap.time = m.duration / 1000000.0;
        }
        lap.startTimeUs = m.startTime;
        // A NaN start is not passed to distanceAt; the lap's distance becomes NaN as well.
        lap.startDistance = std::isnan(m.startTime) ? kNaN : distanceAt(m.startTime);
        lap.minimumOffsetX = minimumOffsetX;
        lap.maximumOffsetX = maximumOffsetX;
        // The strict comparison lets the earlier of two equal laps win: of 92.1, 90.4 and 90.4 s
        // the second is best. A NaN duration compares false and is passed over.
        if (m.lapType == MilestoneLapType::normal && m.duration < bestTime) {
            bestTime = m.duration;
            bestIndex = n;
        }
    }
    // The flag was cleared on each entry in the loop, so one lap at most carries it.
    if (bestIndex >= 0)
        laps[bestIndex].best = true;
    // n is the index of the last lap start, or -1 if there was none. Entries left from a longer
    // list are cut off: five held laps and three lap starts leave three.
    if (n < 0)
        laps.clear();
    else
        laps.resize(n + 1);
}

void LogDataModel::retrieveGPSChannelsFromChannelManager()
{
    // Zero marks a channel as not found, so the test below can tell whether the names gave all
    // four.
    m_gpsLongitudeChannel = m_gpsLatitudeChannel = m_gpsAltitudeChannel = m_gpsHeadingChannel = 0;
    if (m_channelRegistry) {
        const ChannelIdToProperties &properties = m_channelRegistry->channelProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            const QString &name = it->name;
            const KavoriId::Raw id = it.key().raw();
            // The names must match exactly, case included. If two channels share a name, the one
            // visited last is kept.
            if (name == QLatin1String("GPS Longitude"))
                setGpsChannel(m_gpsLongitudeChannel, id, &LogDataModel::gpsLongitudeChannelChanged);
            else if (name == QLatin1String("GPS Latitude"))
                setGpsChannel(m_gpsLatitudeChannel, id, &LogDataModel::gpsLatitudeChannelChanged);
            else if (name == QLatin1String("GPS Altitude"))
                setGpsChannel(m_gpsAltitudeChannel, id, &LogDataModel::gpsAltitudeChannelChanged);
            else if (name == QLatin1String("GPS Heading"))
                setGpsChannel(m_gpsHeadingChannel, id, &LogDataModel::gpsHeadingChannelChanged);
        }
    }
    // One missing channel is enough to replace all four by the fixed ids, so position, altitude
    // and heading are not mixed from two sources. A log with a named longitude and latitude but no
    // heading ends up with 8100 to 8103.
    if (!m_gpsLongitudeChannel || !m_gpsLatitudeChannel || !m_gpsAltitudeChannel || !m_gpsHeadingChannel) {
        setGpsChannel(m_gpsLongitudeChannel, 8101, &LogDataModel::gpsLongitudeChannelChanged);
        setGpsChannel(m_gpsLatitudeChannel, 8100, &LogDataModel::gpsLatitudeChannelChanged);
        setGpsChannel(m_gpsAltitudeChannel, 8103, &LogDataModel::gpsAltitudeChannelChanged);
        setGpsChannel(m_gpsHeadingChannel, 8102, &LogDataModel::gpsHeadingChannelChanged);
    }
}
