// One open log: its file, bars, cursors, maths channels and track. The class is cut by concern:
//   logdatamodel.cpp          construction, properties, closing, x-axis conversions, drag-race
//                             markers and the channel overlay;
//   logdatamodel_opening.cpp  connecting a newly opened file and the first steps on it (summary,
//                             laps, GPS channels), and cloning a session;
//   logdatamodel_laps.cpp     the milestones the views ask for, and the laps' x offsets;
//   logdatamodel_bars.cpp     the bars of the visible interval at normal and full fidelity, the
//                             x-axis mode and speed channel they are drawn against, and what is
//                             drawn again after a change of the display units;
//   logdatamodel_cursors.cpp  the cursors and what is measured at them;
//   logdatamodel_maths.cpp    the maths channels' inputs and the variance series;
//   logdatamodel_track.cpp    the choice of the track map.
// A file arrives through set_logFile; opening connects to it and derives the summary and laps;
// interval requests then make bars, cursor moves query the file, and maths and variance results
// come back into the bars and cursors.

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
#include "propertysetter.h"
#include "racemilestonegenerator.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cmath>

// Creates the helpers first and connects them afterwards, since the connections need their
// pointers. Direct connections to one signal run in the order they were made, so the order of the
// connect calls below is part of the behaviour and must not be changed casually. Both the registry
// and the maths evaluator come from outside and are only stored here.
LogDataModel::LogDataModel(QObject *parent, LogChannelRegistry *channelRegistry, PellarisMathsEvaluator *mathsEvaluator)
    : QObject(parent), m_mathsEvaluator(mathsEvaluator)
{
    // Created before the bars loader and the aggregation manager, because both receive this
    // pointer in their constructors.
    m_mathChannels = new MathChannels(this);
    m_logFileOpenerCloser = new LogFileOpenerCloser(this);
    m_progressBarAggregator = new ProgressBarAggregator(this);
    m_fullFidelityBarsLoader = new FullFidelityBarsLoader(this, m_mathChannels, channelRegistry);
    // It connects this model's logFileChanged, rawLogFileDataReady and coordinateSystemChanged
    // itself, so it hears them before any handler connected below.
    m_carPathCoordinateManager = new CarPathCoordinateManager(this, &m_timeToDistanceConverter);
    m_channelRegistry = channelRegistry;
    m_aggManager = new AggManager(this, m_mathChannels, channelRegistry);
    m_raceMilestoneGenerator = new RaceMilestoneGenerator(this, &m_eventLoader);
    m_displayValueStreamer = new DisplayValueStreamer(this);

    if (m_channelRegistry) {
        // The upgrades are copied once, at construction, so ones the registry gains later don't
        // reach this opener through here. Without a registry the opener gets no translation from
        // the model.
        ChannelIdTranslation translation;
        const QMap<KavoriId::Raw, KavoriId::Raw> upgrades = m_channelRegistry->legacyIdUpgrades();
        for (auto it = upgrades.cbegin(); it != upgrades.cend(); ++it)
            translation.insert(int(it.key()), int(it.value()));
        m_logFileOpenerCloser->setChannelIdTranslation(translation);
    }

    // The event loader, the drag-race generator and the car path manager all point at this one
    // converter, so they turn a given time into the same distance.
    m_eventLoader.setConverter(&m_timeToDistanceConverter);
    m_eventLoader.setRegistry(m_channelRegistry);
    m_dragRaceEventGenerator.setConverter(&m_timeToDistanceConverter);
    m_dragRaceEventGenerator.setLoader(&m_eventLoader);

    // Two cursors exist from the start. Code such as generateDragRaceEventsAtCursor reads index 0
    // without checking the size.
    m_cursors.append(CursorInformation());
    m_cursors.append(CursorInformation());
    m_availableTracks = availableTrackFiles();

    LogFileOpenerCloser *opener = m_logFileOpenerCloser;
    CarPathCoordinateManager *carPath = m_carPathCoordinateManager;
    RaceMilestoneGenerator *milestones = m_raceMilestoneGenerator;
    connect(this, &LogDataModel::linePlotBarsQuantityChanged, this, [this] { refreshVisibleBars(); });
    // Connected ahead of the milestone handler below and run inside the emit, so noDistanceData is
    // already up to date when the milestones receive the new coordinates. A converter without
    // points means the log has no distance.
    connect(
        carPath, &CarPathCoordinateManager::carPathCoordinatesChanged, carPath,
        [this] { setNoDistanceData(m_timeToDistanceConverter.points().isEmpty()); }, Qt::DirectConnection);
    connect(carPath, &CarPathCoordinateManager::carPathCoordinatesChanged, this,
            [milestones](const CarPathTemporalCoordinates &temporal, const CarPathSpatialCoordinates &spatial,
                         const CarPathTemporalCoordinates &times, const CarPathTemporalCoordinates &distances,
                         LogXValue timeOffsetUS, LogXValue distanceOffsetM, LogXValue offsetX) {
                // The offsets and the time and distance values go in before the coordinates, so
                // whatever reacts to new coordinates finds values from the same update rather than
                // the previous one.
                milestones->set_timeOffsetUS(timeOffsetUS);
                milestones->set_distanceOffsetM(distanceOffsetM);
                milestones->set_offsetX(offsetX);
                milestones->set_carPathTimeValues(times);
                milestones->set_carPathDistanceValues(distances);
                milestones->set_carPathTemporalCoordinates(temporal);
                milestones->set_carPathSpatialCoordinates(spatial);
            });
    connect(carPath, &CarPathCoordinateManager::carPathTemporalCoordinateSystemChanged, milestones,
            &RaceMilestoneGenerator::set_carPathTemporalCoordinates);
    connect(this, &LogDataModel::endOfLogTimeChanged, milestones, &RaceMilestoneGenerator::set_endOfLogTime);
    connect(this, &LogDataModel::endOfLogDistanceChanged, milestones, &RaceMilestoneGenerator::set_endOfLogDistance);
    connect(this, &LogDataModel::endOfLogXChanged, milestones, &RaceMilestoneGenerator::set_endOfLogX);
    connect(this, &LogDataModel::trackMapInformationChanged, milestones,
            &RaceMilestoneGenerator::set_trackMapInformation);
    // The summary is rebuilt before the model passes the signal on, so a listener that reads the
    // laps from its handler gets the ones that belong to the new milestones.
    connect(milestones, &RaceMilestoneGenerator::raceMilestonesChanged, this, [this] {
        regenerateFileSummary();
        emit raceMilestonesChanged(raceMilestones(true));
    });
    connect(this, &LogDataModel::eventPointsChanged, milestones, &RaceMilestoneGenerator::eventPointsChanged);
    connect(milestones, &RaceMilestoneGenerator::sectorGroupsChanged, this, &LogDataModel::sectorGroupsChanged);
    // Made before the model's own connection to the same signal, so the milestones already have
    // the new log when the model's set_logFile emits its own logFileChanged.
    connect(opener, &LogFileOpenerCloser::logFileChanged, milestones, &RaceMilestoneGenerator::set_logFile);
    connect(this, &LogDataModel::openLogFile, opener, &LogFileOpenerCloser::open);
    // The handler runs inside the emit and in the emitter's thread, so it has finished by the time
    // the emit returns. closeLogFile must therefore be emitted on the model's thread.
    connect(this, &LogDataModel::closeLogFile, this, &LogDataModel::handleCloseLogFile, Qt::DirectConnection);
    // Comes before the connections to establishConnectionsWithNewLogFile and to the event loader's
    // registration, so m_logFile is already the new log when those run.
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, &LogDataModel::set_logFile);
    connect(opener, &LogFileOpenerCloser::openFileNameChanged, this, &LogDataModel::setOpenFileName);
    connect(opener, &LogFileOpenerCloser::openPathAndFileNameChanged, this, &LogDataModel::setOpenPathAndFileName);
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, &LogDataModel::establishConnectionsWithNewLogFile);
    connect(opener, &LogFileOpenerCloser::logFileOpened, this, &LogDataModel::tasksOnNewlyOpenedLogFile);
    connect(opener, &LogFileOpenerCloser::fileOpenFailed, this, &LogDataModel::fileOpenFailed);
    connect(opener, &LogFileOpenerCloser::fileOpenedIncomplete, this, &LogDataModel::fileOpenedIncomplete);
    // Reading the file has weight 0.2 and building the aggregations 0.8. As a weighted sum, a file
    // read to the end with half its aggregations gives 0.2 + 0.4 = 0.6. The weights have to add up
    // to 1, because followLoadingProgress waits for the total to reach 1.
    m_progressBarAggregator->setWeight(0, 0.2f);
    connect(opener, &LogFileOpenerCloser::fractionLoadedChanged, m_progressBarAggregator,
            &ProgressBarAggregator::set_progress0);
    m_progressBarAggregator->setWeight(1, 0.8f);
    connect(m_aggManager, &AggManager::fractionAggsGeneratedChanged, m_progressBarAggregator,
            &ProgressBarAggregator::set_progress1);
    connect(m_progressBarAggregator, &ProgressBarAggregator::aggregateProgressChanged, this,
            &LogDataModel::setLoadingProgress);
    connect(this, &LogDataModel::loadingProgressChanged, this, &LogDataModel::followLoadingProgress);
    connect(opener, &LogFileOpenerCloser::fractionLoadedChanged, this, &LogDataModel::fileOpenFractionChanged);
    connect(m_aggManager, &AggManager::fractionAggsGeneratedChanged, this, &LogDataModel::aggsFractionChanged);
    // Runs after set_logFile has withdrawn the event loader from the previous log, so the loader
    // is registered with the new log alone. A null pointer arrives when there is no log, and then
    // there is nothing to register with.
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, [this](LogFile *logFile) {
        if (logFile)
            logFile->registerInspector(&m_eventLoader);
    });
    connect(opener, &LogFileOpenerCloser::logFileChanged, m_fullFidelityBarsLoader,
            &FullFidelityBarsLoader::set_logFile);
    // Has to stay ahead of the connection to handleFullFidelityRequest. That handler gives the
    // loader a list extended by the speed and trigger channels, and if this connection ran later
    // it would put the loader back to the bare request.
    connect(this, &LogDataModel::fullFidelityIdsChanged, m_fullFidelityBarsLoader,
            &FullFidelityBarsLoader::set_fullFidelityIds);
    connect(m_fullFidelityBarsLoader, &FullFidelityBarsLoader::fullFidelityDataChanged, this,
            [this] { refreshVisibleBars(); });
    connect(this, &LogDataModel::normalFidelityIdsChanged, this, &LogDataModel::updateNormalFidelityChannels);
    connect(this, &LogDataModel::fullFidelityIdsChanged, this, &LogDataModel::handleFullFidelityRequest);
    // A computed channel that comes into the measurements is computed now; one that leaves is no
    // longer kept current for them.
    connect(this, &LogDataModel::measuredIdsChanged, this, [this] {
        if (m_logFile)
            mathChannelsRequireRecomputation();
    });
    connect(this, &LogDataModel::xAxisModeChanged, this, &LogDataModel::switchXAxisMode);
    connect(this, &LogDataModel::speedChannelIdChanged, this, &LogDataModel::switchSpeedChannel);
    connect(this, &LogDataModel::dragEventTriggerChannelIdChanged, this, &LogDataModel::switchDragEventTriggerChannel);

    // The ids are fetched into the members first and passed on second. The other way round the car
    // path would start with the members' initial values.
    retrieveGPSChannelsFromChannelManager();
    passGpsChannelsToCarPath();
}

// Longitude goes before latitude. All four arguments are raw ids, so a swapped pair would compile
// and mirror the track.
void LogDataModel::passGpsChannelsToCarPath()
{
    m_carPathCoordinateManager->setGPSChannels(m_gpsLongitudeChannel, m_gpsLatitudeChannel, m_gpsAltitudeChannel,
                                               m_gpsHeadingChannel);
}

// Sends the three offsets together, because the milestones hold time, distance and x-axis
// positions side by side and would otherwise mix old and new shifts.
void LogDataModel::passOffsetsToMilestones()
{
    m_raceMilestoneGenerator->set_timeOffsetUS(m_offsetTime);
    m_raceMilestoneGenerator->set_distanceOffsetM(m_offsetDistance);
    m_raceMilestoneGenerator->set_offsetX(m_offsetX);
}

// Only the opener's connections that end at this model are cut. The milestones and the bars loader
// stay connected and can still hear the close.
LogDataModel::~LogDataModel()
{
    // The log goes first, while the inspectors it calls still live; the model no longer listens
    // to what the opener announces on the way.
    disconnect(m_logFileOpenerCloser, nullptr, this, nullptr);
    // A borrowed log, or an owned one lent to a clone, outlives this model: it must not call
    // inspectors that are about to go.
    withdrawInspectorsFrom(m_logFile);
    m_logFileOpenerCloser->close();
}

// Each inspector of this model that gets registered with a log has to be listed here as well, or a
// log that lives on would call it after the model has let go. Null is accepted, so set_logFile can
// call this when there was no log before.
void LogDataModel::withdrawInspectorsFrom(LogFile *logFile)
{
    if (!logFile)
        return;
    logFile->unregisterInspector(&m_timeToDistanceConverter);
    logFile->unregisterInspector(&m_eventLoader);
    logFile->unregisterInspector(m_fullFidelityBarsLoader);
}

// ---- setters ----------------------------------------------------------------------------------

bool LogDataModel::set_logFile(LogFile *logFile)
{
    // The early return does more than save work: going on with the same log would withdraw the
    // inspectors from a log that is still in use.
    if (m_logFile == logFile)
        return false;
    // The log left behind may live on, lent to a clone: it must not call this model's inspectors.
    withdrawInspectorsFrom(m_logFile);
    // Stored before the signal goes out, so handlers that call back into the model already see the
    // new log, or null after a close.
    m_logFile = logFile;
    emit logFileChanged(logFile);
    return true;
}

// A negative count returns false, leaves the old quantity in place and emits nothing. Zero is let
// through.
bool LogDataModel::set_linePlotBarsQuantity(int linePlotBarsQuantity)
{
    // A negative count would ask the aggregation for billions of bars once made unsigned.
    if (linePlotBarsQuantity < 0)
        return false;
    return assignAndNotify(this, m_linePlotBarsQuantity, linePlotBarsQuantity,
                           &LogDataModel::linePlotBarsQuantityChanged);
}

// Changes the requested mode only. The axis conversions read m_currentXAxisMode, which this setter
// doesn't touch itself; switchXAxisMode is connected to the signal.
bool LogDataModel::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    return assignAndNotify(this, m_xAxisMode, xAxisMode, &LogDataModel::xAxisModeChanged);
}

bool LogDataModel::set_speedChannelId(KavoriId::Raw speedChannelId)
{
    return assignAndNotify(this, m_speedChannelId, speedChannelId, &LogDataModel::speedChannelIdChanged);
}

bool LogDataModel::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    return assignAndNotify(this, m_dragEventTriggerChannelId, dragEventTriggerChannelId,
                           &LogDataModel::dragEventTriggerChannelIdChanged);
}

bool LogDataModel::set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds)
{
    return assignAndNotify(this, m_normalFidelityIds, normalFidelityIds, &LogDataModel::normalFidelityIdsChanged);
}

// The list may hold more than was set here, since handleFullFidelityRequest appends the speed and
// trigger channels. Setting {5} can leave {5, 9}, and setting {5} again then differs from the
// stored list and counts as a new request.
bool LogDataModel::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    return assignAndNotify(this, m_fullFidelityIds, fullFidelityIds, &LogDataModel::fullFidelityIdsChanged);
}

bool LogDataModel::set_measuredIds(const QList<KavoriId> &measuredIds)
{
    return assignAndNotify(this, m_measuredIds, measuredIds, &LogDataModel::measuredIdsChanged);
}

void LogDataModel::setLoadingProgress(float value)
{
    assignAndNotify(this, m_loadingProgress, value, &LogDataModel::loadingProgressChanged);
}

// Busy covers the first load only. Progress 0.3 sets busy; reaching 1 sets m_loadedOnce and clears
// it; a later drop to 0.4, for instance when new aggregations are generated, leaves busy false
// while that flag is set.
void LogDataModel::followLoadingProgress()
{
    if (m_loadingProgress >= 1)
        m_loadedOnce = true;
    setBusy(!m_loadedOnce && m_loadingProgress < 1);
}

void LogDataModel::setBusy(bool value)
{
    assignAndNotify(this, m_busy, value, &LogDataModel::busyChanged);
}

void LogDataModel::setNoDistanceData(bool value)
{
    assignAndNotify(this, m_noDistanceData, value, &LogDataModel::noDistanceDataChanged);
}

void LogDataModel::setEndOfLogTime(double value)
{
    assignAndNotify(this, m_endOfLogTime, value, &LogDataModel::endOfLogTimeChanged);
}

void LogDataModel::setEndOfLogDistance(double value)
{
    assignAndNotify(this, m_endOfLogDistance, value, &LogDataModel::endOfLogDistanceChanged);
}

void LogDataModel::setEndOfLogX(double value)
{
    assignAndNotify(this, m_endOfLogX, value, &LogDataModel::endOfLogXChanged);
}

void LogDataModel::setLogFileSummary(const LogFileSummary &summary)
{
    assignAndNotify(this, m_logFileSummary, summary, &LogDataModel::logFileSummaryChanged);
}

void LogDataModel::setOpenFileName(const QString &name)
{
    assignAndNotify(this, m_openFileName, name, &LogDataModel::openFileNameChanged);
}

void LogDataModel::setOpenPathAndFileName(const QString &path)
{
    assignAndNotify(this, m_openPathAndFileName, path, &LogDataModel::openPathAndFileNameChanged);
}

// One function serves all the GPS channels. The member and the signal passed in must belong to the
// same channel; they share their types, so the compiler can't catch a mismatch.
void LogDataModel::setGpsChannel(KavoriId::Raw &member, KavoriId::Raw id, void (LogDataModel::*changed)(KavoriId::Raw))
{
    assignAndNotify(this, member, id, changed);
}

// Without a registry no channel counts as a user channel, and callers then treat the channel as
// one read from the log.
bool LogDataModel::isRegistryUserChannel(KavoriId::Raw id) const
{
    return m_channelRegistry && m_channelRegistry->userIds().contains(KavoriId(id));
}

QList<KavoriId> LogDataModel::channelsWithLogMessages() const
{
    return m_logFile ? m_logFile->channelIds() : QList<KavoriId>();
}

// The clamp keeps the index inside the two-entry table: a mode of -1 uses entry 0 and a mode of 5
// uses entry 1. The conversions below treat such modes differently and return NaN.
double LogDataModel::xAxisScaleFactor() const
{
    return m_xAxisScaleFactors[std::clamp(m_currentXAxisMode, 0, 1)];
}

QString LogDataModel::xAxisTitle() const
{
    // Translated on each call, so the title follows a change of language. Since tr gets a variable
    // here, the strings have to be marked for translation where the table is defined.
    return tr(m_xAxisTitles[std::clamp(m_currentXAxisMode, 0, 1)]);
}

// ---- closing and fidelity requests ------------------------------------------------------------

void LogDataModel::handleCloseLogFile()
{
    // A borrowed log isn't the opener's to close. The model only lets go of it: inspectors off,
    // pointer cleared and announced, and then its hold on the log released.
    if (m_borrowsLogFile) {
        m_borrowsLogFile = false;
        withdrawInspectorsFrom(m_logFile);
        set_logFile(nullptr);
        // Released last, because this may be the final hold on the log, and the steps above still
        // use it or tell listeners about its going.
        m_borrowedLogFile.reset();
    } else {
        m_logFileOpenerCloser->close();
    }
    // Both ways of closing end with an empty summary, so no lap of the closed log can still be
    // selected by index.
    setLogFileSummary(LogFileSummary());
}

// Keeps a user-made speed or trigger channel at full fidelity even when no view asked for it. It
// writes the member directly, without the signal, which would lead back into
// handleFullFidelityRequest. If both ids are the same, the second pass finds the first one's entry
// and adds nothing: {5} with 9 as speed and trigger becomes {5, 9}.
void LogDataModel::addSpeedAndTriggerToFullFidelityIds()
{
    for (KavoriId::Raw id : {m_speedChannelId, m_dragEventTriggerChannelId}) {
        if (isRegistryUserChannel(id) && !m_fullFidelityIds.contains(KavoriId(id)))
            m_fullFidelityIds.append(KavoriId(id));
    }
}

void LogDataModel::handleFullFidelityRequest(const QList<KavoriId> &ids)
{
    // The bare request is kept apart from m_fullFidelityIds, which gets the extra channels below.
    m_requestedFullFidelityIds = ids;
    // A maths channel can only be computed from its inputs, so the inputs are resolved along with
    // the requested channels. The set removes an input that several channels share.
    const QList<KavoriId> withInputs = fidelityIdsWithMathInputs(ids);
    ensureLogChannelsResolved(QSet<KavoriId>(withInputs.cbegin(), withInputs.cend()));
    // Starting again from the bare request drops speed or trigger channels appended for an earlier
    // one. A direct signal may pass a reference to m_fullFidelityIds itself as ids, so don't read
    // ids after the append that follows.
    m_fullFidelityIds = ids;
    addSpeedAndTriggerToFullFidelityIds();
    // The loader took `ids` through its own connection first, and the bars it refreshed then
    // followed the earlier request: without a refresh here a channel just asked for (a pane
    // shown) would get no full-fidelity bars until the view moves.
    if (!m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds) && m_logFile)
        refreshVisibleBars();
}

// ---- conversions ------------------------------------------------------------------------------

double LogDataModel::timeToDistance(double time) const
{
    return m_timeToDistanceConverter.timeToDistance(time);
}

// In mode 0 the axis is time and in mode 1 distance. Any other mode gives NaN, which carries on
// through later arithmetic instead of passing for a real position. The result doesn't include
// m_offsetX; callers that draw add it, as toAxis does below.
double LogDataModel::timeToXAxis(double time) const
{
    switch (m_currentXAxisMode) {
    case 0:
        return time;
    case 1:
        return m_timeToDistanceConverter.timeToDistance(time);
    default:
        return kNaN;
    }
}

// Reverses timeToXAxis, so x must come without m_offsetX. On a distance axis the way back isn't
// exact: while the car stands still many times share one distance, and only one of them can be
// returned.
double LogDataModel::xAxisToTime(double x) const
{
    switch (m_currentXAxisMode) {
    case 0:
        return x;
    case 1:
        return m_timeToDistanceConverter.distanceToTime(x);
    default:
        return kNaN;
    }
}

// In mode 0 x is itself a time, so it goes through the converter; in mode 1 it already is the
// distance.
double LogDataModel::xAxisToDistance(double x) const
{
    switch (m_currentXAxisMode) {
    case 0:
        return m_timeToDistanceConverter.timeToDistance(x);
    case 1:
        return x;
    default:
        return kNaN;
    }
}

// On a distance axis 400 stays 400; on a time axis it becomes the time at which the converter
// places that distance.
double LogDataModel::distanceToXAxis(double distance) const
{
    switch (m_currentXAxisMode) {
    case 0:
        return m_timeToDistanceConverter.distanceToTime(distance);
    case 1:
        return distance;
    default:
        return kNaN;
    }
}

// ---- drag-race markers ------------------------------------------------------------------------

void LogDataModel::switchDragEventTriggerChannel(KavoriId::Raw id)
{
    m_dragEventTriggerChannelId = id;
    // Without a log the new id is only remembered: no samples are loaded and the generator keeps
    // its earlier trigger channel.
    if (!m_logFile)
        return;
    // The markers for a user channel are made from a computed series rather than from log
    // messages, so its samples have to be requested.
    if (isRegistryUserChannel(id))
        loadUserChannelAtFullFidelity(id);
    m_dragRaceEventGenerator.setTriggerChannel(id);
}

void LogDataModel::generateDragRaceEventsAtCursor()
{
    // Uses the first cursor. The generator is changed without a signal of the model's, so the
    // points are emitted afterwards, which also informs the milestones.
    m_dragRaceEventGenerator.generateMarkersAt(m_cursors.at(0).position);
    emitEventPoints();
}

// Creates markers from the trigger channel, then shifts the selected lap so that its start lines
// up with the launch. Returns the shift that was applied, or NaN when there is no launch, no valid
// selected lap or no finite shift. The event points are emitted in all of these cases.
LogXValue LogDataModel::generateDragRaceEventsFromTriggerChannel()
{
    // Includes the model's current x offset, so the generator works in positions as they are
    // drawn. The shift computed further down uses timeToXAxis without it.
    const auto toAxis = [this](double time) { return timeToXAxis(time) + m_offsetX; };
    const double t = isRegistryUserChannel(m_dragEventTriggerChannelId)
        ? m_dragRaceEventGenerator.generateFromTriggerSamples(m_dragTriggerMathSeries, toAxis)
        : m_dragRaceEventGenerator.generateFromTriggerChannel(m_logFile, toAxis);

    // Without a launch or a selected lap there is nothing to line up: a NaN offset would make
    // every x offset of the model NaN.
    double offset = kNaN;
    if (!std::isnan(t) && m_selectedLapIndex >= 0 && m_selectedLapIndex < m_logFileSummary.laps.size()) {
        const LapSummary &lap = m_logFileSummary.laps.at(m_selectedLapIndex);
        // Lap start minus launch, so the result is positive when the launch comes first. Times are
        // in microseconds and the shift in seconds: a lap starting at 12,000,000 with a launch at
        // 10,500,000 gives 1.5. In distance mode a lap starting at 350 with the launch at 320
        // gives 30.
        if (m_xAxisMode == XAxis::Time)
            offset = (lap.startTimeUs - t) / 1000000.0;
        else if (m_xAxisMode == XAxis::Distance)
            offset = lap.startDistance - timeToXAxis(t);
        // The distance can be NaN or infinite when the launch time has no usable distance. Such a
        // shift is never applied, and turning infinity into NaN leaves callers one value to test
        // for.
        if (std::isfinite(offset))
            applyLapOffset(m_selectedLapIndex, offset);
        else
            offset = kNaN;
    }
    // Comes after the lap offset has been applied, so listeners place the markers with the new
    // shift.
    emitEventPoints();
    return offset;
}

void LogDataModel::clearNonLogFileDragEvents()
{
    m_dragRaceEventGenerator.clearGeneratedMarkers();
    emitEventPoints();
}

void LogDataModel::clearDragRaceEvents()
{
    m_dragRaceEventGenerator.clearMarkers();
    // With every marker gone the flag finds none recorded by the log.
    m_dragRaceEventGenerator.detectLoggedMarkers();
    emitEventPoints();
}

// ---- overlay, constant overrides and notes ----------------------------------------------------

QString LogDataModel::currentChannelName(KavoriId id) const
{
    // An empty result means the name isn't known at the moment. setChannelOverlay then keeps the
    // name already stored instead of wiping it.
    if (!m_channelRegistry)
        return QString();
    const ChannelIdToProperties &properties = m_channelRegistry->channelProperties();
    const auto it = properties.constFind(id);
    return it == properties.cend() ? QString() : it->name;
}

// A failed save is logged and announced but undoes nothing: the overlay in memory keeps the
// change, and the functions that call this return the same result either way.
void LogDataModel::saveOverlay()
{
    QString error;
    QString reason;
    if (m_logFileOverlay.saveLogFileOverlay(&error, &reason))
        return;
    qWarning().noquote() << "LogFileOverlay save failed:" << error;
    // Falls back to the path kept in the overlay when the model has no open path, so the message
    // can still say which log is meant.
    const QString path = m_openPathAndFileName.isEmpty() ? m_logFileOverlay.logPath : m_openPathAndFileName;
    emit overlaySaveFailed(path, reason);
}

// Redraws what shows corrected channel values: the preview, the visible bars and the cursor
// measurements. Changes to constants and notes don't call it.
void LogDataModel::refreshAfterCorrection()
{
    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
}

// Returns true when the correction itself moved, which isn't the same as having saved something: a
// new channel name alone is saved, yet gives false and no redraw.
bool LogDataModel::setChannelOverlay(KavoriId channelId, double scale, double offset)
{
    // A NaN or infinite correction would turn every value of the channel into NaN, and be saved.
    if (channelId.raw() == 0 || !std::isfinite(scale) || !std::isfinite(offset))
        return false;
    const LogFileOverlay::ChannelOverlay current = m_logFileOverlay.channelOverlay(channelId);
    // Starts from the stored entry, so fields not set here keep their values.
    LogFileOverlay::ChannelOverlay entry = current;
    entry.scale = scale;
    entry.offset = offset;
    const QString name = currentChannelName(channelId);
    if (!name.isEmpty())
        entry.name = name;
    // Compared exactly, so a repeated call with the same numbers and name doesn't write the
    // overlay again.
    if (scale == current.scale && offset == current.offset && entry.name == current.name)
        return false;
    // The tolerance decides only about the redraw and the result. A scale going from 1 to 1 +
    // 1e-13 is stored and saved, but nothing is drawn again and the call returns false.
    const bool changed = std::abs(current.scale - scale) >= 1e-12 || std::abs(current.offset - offset) >= 1e-12;
    m_logFileOverlay.setChannelOverlay(channelId, entry);
    saveOverlay();
    if (changed)
        refreshAfterCorrection();
    return changed;
}

bool LogDataModel::setChannelScale(KavoriId channelId, double scale)
{
    // The stored offset is passed along, so only the scale changes: with scale 2 and offset 5
    // stored, asking for 3 gives 3 and 5.
    return setChannelOverlay(channelId, scale, m_logFileOverlay.channelOverlay(channelId).offset);
}

bool LogDataModel::setChannelOffset(KavoriId channelId, double offset)
{
    return setChannelOverlay(channelId, m_logFileOverlay.channelOverlay(channelId).scale, offset);
}

// Clearing means storing the neutral correction, scale 1 and offset 0, so it is saved and redrawn
// like any other change and returns false when the channel was already neutral.
bool LogDataModel::clearChannelOverlay(KavoriId channelId)
{
    return setChannelOverlay(channelId, 1.0, 0.0);
}

bool LogDataModel::setConstantOverride(KavoriId channelId, double value)
{
    if (channelId.raw() == 0 || !std::isfinite(value))
        return false;
    const QString name = currentChannelName(channelId);
    // An existing override within 1e-12 of the new value counts as unchanged. The call then
    // returns false, though a known channel name is still written to bring the stored name up to
    // date.
    if (m_logFileOverlay.hasConstantOverride(channelId)
        && std::abs(m_logFileOverlay.constantOverride(channelId, value) - value) < 1e-12) {
        if (!name.isEmpty()) {
            m_logFileOverlay.setConstantOverride(channelId, value, name);
            saveOverlay();
        }
        return false;
    }
    // Reached for a first override or a changed value. The name may be empty here, when the
    // registry doesn't know the channel.
    m_logFileOverlay.setConstantOverride(channelId, value, name);
    saveOverlay();
    return true;
}

// Returns false without saving when the channel has no override, so callers can clear without
// asking first.
bool LogDataModel::clearConstantOverride(KavoriId channelId)
{
    if (channelId.raw() == 0 || !m_logFileOverlay.hasConstantOverride(channelId))
        return false;
    m_logFileOverlay.clearConstantOverride(channelId);
    saveOverlay();
    return true;
}

// With no overrides to remove, nothing is written and the result is false.
bool LogDataModel::clearAllConstantOverrides()
{
    if (m_logFileOverlay.constants.isEmpty())
        return false;
    m_logFileOverlay.clearAllConstantOverrides();
    saveOverlay();
    return true;
}

// Notes are part of the overlay, so a change to them goes through the same save as corrections and
// constants. Identical text is not saved again.
bool LogDataModel::setLogNotes(const QString &notes)
{
    if (notes == m_logFileOverlay.notes)
        return false;
    m_logFileOverlay.notes = notes;
    saveOverlay();
    return true;
}

// Replaces the whole overlay, constants and notes included, then redraws with its corrections. It
// doesn't save, so the stored overlay stays as it was until the next change.
void LogDataModel::adoptChannelOverlay(LogFileOverlay overlay)
{
    m_logFileOverlay = std::move(overlay);
    refreshAfterCorrection();
}

// Unlike adoptChannelOverlay this draws nothing, so a caller with bars or cursors already on
// screen has to refresh them itself.
void LogDataModel::adoptLogFileOverlay(const LogFileOverlay &overlay)
{
    m_logFileOverlay = overlay;
}
