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
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

bool changedDouble(double a, double b)
{
    return !(a == b);
}

bool isIdentityOverlay(const LogFileOverlay::ChannelOverlay &entry)
{
    return std::abs(entry.scale - 1.0) < 1e-12 && std::abs(entry.offset) < 1e-12 && entry.extra.isEmpty();
}

QList<DistanceTimePair> toPairs(const DistanceTimePoints &points)
{
    QList<DistanceTimePair> pairs;
    pairs.reserve(points.size());
    for (const QPointF &p : points)
        pairs.append({p.x(), p.y()});
    return pairs;
}

// Writes "<label> took <n> ms" as the model's step timing.
void logStep(const char *label, const QElapsedTimer &timer)
{
    qDebug() << label << timer.elapsed() << "ms";
}

} // namespace

LogDataModel::LogDataModel(QObject *parent, LogChannelRegistry *channelRegistry, PellarisMathsEvaluator *mathsEvaluator)
    : QObject(parent), m_mathsEvaluator(mathsEvaluator)
{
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
        ChannelIdTranslation translation;
        const QMap<KavoriId::Raw, KavoriId::Raw> upgrades = m_channelRegistry->legacyIdUpgrades();
        for (auto it = upgrades.cbegin(); it != upgrades.cend(); ++it)
            translation.insert(int(it.key()), int(it.value()));
        m_logFileOpenerCloser->setChannelIdTranslation(translation);
    }

    m_eventLoader.setConverter(&m_timeToDistanceConverter);
    m_eventLoader.setRegistry(m_channelRegistry);
    m_dragRaceEventGenerator.setConverter(&m_timeToDistanceConverter);
    m_dragRaceEventGenerator.setLoader(&m_eventLoader);

    m_cursors.append(CursorInformation());
    m_cursors.append(CursorInformation());
    m_availableTracks = availableTrackFiles();

    LogFileOpenerCloser *opener = m_logFileOpenerCloser;
    CarPathCoordinateManager *carPath = m_carPathCoordinateManager;
    RaceMilestoneGenerator *milestones = m_raceMilestoneGenerator;
    connect(this, &LogDataModel::linePlotBarsQuantityChanged, this, [this] { refreshVisibleBars(); });
    connect(
        carPath, &CarPathCoordinateManager::carPathCoordinatesChanged, carPath,
        [this] { setNoDistanceData(m_timeToDistanceConverter.points().isEmpty()); }, Qt::DirectConnection);
    connect(carPath, &CarPathCoordinateManager::carPathCoordinatesChanged, this,
            [milestones](const CarPathTemporalCoordinates &temporal, const CarPathSpatialCoordinates &spatial,
                         const CarPathTemporalCoordinates &times, const CarPathTemporalCoordinates &distances,
                         LogXValue timeOffsetUS, LogXValue distanceOffsetM, LogXValue offsetX) {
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
    connect(milestones, &RaceMilestoneGenerator::raceMilestonesChanged, this, [this] {
        regenerateFileSummary();
        emit raceMilestonesChanged(raceMilestones(true));
    });
    connect(this, &LogDataModel::eventPointsChanged, milestones, &RaceMilestoneGenerator::eventPointsChanged);
    connect(milestones, &RaceMilestoneGenerator::sectorGroupsChanged, this, &LogDataModel::sectorGroupsChanged);
    connect(opener, &LogFileOpenerCloser::logFileChanged, milestones, &RaceMilestoneGenerator::set_logFile);
    connect(this, &LogDataModel::openLogFile, opener, &LogFileOpenerCloser::open);
    connect(this, &LogDataModel::closeLogFile, this, &LogDataModel::handleCloseLogFile, Qt::DirectConnection);
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, &LogDataModel::set_logFile);
    connect(opener, &LogFileOpenerCloser::openFileNameChanged, this, &LogDataModel::setOpenFileName);
    connect(opener, &LogFileOpenerCloser::openPathAndFileNameChanged, this, &LogDataModel::setOpenPathAndFileName);
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, &LogDataModel::establishConnectionsWithNewLogFile);
    connect(opener, &LogFileOpenerCloser::logFileOpened, this, &LogDataModel::tasksOnNewlyOpenedLogFile);
    connect(opener, &LogFileOpenerCloser::fileOpenFailed, this, &LogDataModel::fileOpenFailed);
    connect(opener, &LogFileOpenerCloser::fileOpenedIncomplete, this, &LogDataModel::fileOpenedIncomplete);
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
    connect(opener, &LogFileOpenerCloser::logFileChanged, this, [this](LogFile *logFile) {
        if (logFile)
            logFile->registerInspector(&m_eventLoader);
    });
    connect(opener, &LogFileOpenerCloser::logFileChanged, m_fullFidelityBarsLoader,
            &FullFidelityBarsLoader::set_logFile);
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

    retrieveGPSChannelsFromChannelManager();
    passGpsChannelsToCarPath();
}

void LogDataModel::passGpsChannelsToCarPath()
{
    m_carPathCoordinateManager->setGPSChannels(m_gpsLongitudeChannel, m_gpsLatitudeChannel, m_gpsAltitudeChannel,
                                               m_gpsHeadingChannel);
}

void LogDataModel::passOffsetsToMilestones()
{
    m_raceMilestoneGenerator->set_timeOffsetUS(m_offsetTime);
    m_raceMilestoneGenerator->set_distanceOffsetM(m_offsetDistance);
    m_raceMilestoneGenerator->set_offsetX(m_offsetX);
}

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
    if (m_logFile == logFile)
        return false;
    // The log left behind may live on, lent to a clone: it must not call this model's inspectors.
    withdrawInspectorsFrom(m_logFile);
    m_logFile = logFile;
    emit logFileChanged(logFile);
    return true;
}

bool LogDataModel::set_linePlotBarsQuantity(int linePlotBarsQuantity)
{
    // A negative count would ask the aggregation for billions of bars once made unsigned.
    if (linePlotBarsQuantity < 0 || m_linePlotBarsQuantity == linePlotBarsQuantity)
        return false;
    m_linePlotBarsQuantity = linePlotBarsQuantity;
    emit linePlotBarsQuantityChanged(linePlotBarsQuantity);
    return true;
}

bool LogDataModel::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    if (m_xAxisMode == xAxisMode)
        return false;
    m_xAxisMode = xAxisMode;
    emit xAxisModeChanged(xAxisMode);
    return true;
}

bool LogDataModel::set_speedChannelId(KavoriId::Raw speedChannelId)
{
    if (m_speedChannelId == speedChannelId)
        return false;
    m_speedChannelId = speedChannelId;
    emit speedChannelIdChanged(speedChannelId);
    return true;
}

bool LogDataModel::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    if (m_dragEventTriggerChannelId == dragEventTriggerChannelId)
        return false;
    m_dragEventTriggerChannelId = dragEventTriggerChannelId;
    emit dragEventTriggerChannelIdChanged(dragEventTriggerChannelId);
    return true;
}

bool LogDataModel::set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds)
{
    if (m_normalFidelityIds == normalFidelityIds)
        return false;
    m_normalFidelityIds = normalFidelityIds;
    emit normalFidelityIdsChanged(normalFidelityIds);
    return true;
}

bool LogDataModel::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    if (m_fullFidelityIds == fullFidelityIds)
        return false;
    m_fullFidelityIds = fullFidelityIds;
    emit fullFidelityIdsChanged(fullFidelityIds);
    return true;
}

bool LogDataModel::set_measuredIds(const QList<KavoriId> &measuredIds)
{
    if (m_measuredIds == measuredIds)
        return false;
    m_measuredIds = measuredIds;
    emit measuredIdsChanged(measuredIds);
    return true;
}

void LogDataModel::setLoadingProgress(float value)
{
    if (m_loadingProgress == value && !std::isnan(value))
        return;
    m_loadingProgress = value;
    emit loadingProgressChanged(value);
}

void LogDataModel::followLoadingProgress()
{
    if (m_loadingProgress >= 1)
        m_loadedOnce = true;
    setBusy(!m_loadedOnce && m_loadingProgress < 1);
}

void LogDataModel::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged(value);
}

void LogDataModel::setNoDistanceData(bool value)
{
    if (m_noDistanceData == value)
        return;
    m_noDistanceData = value;
    emit noDistanceDataChanged(value);
}

void LogDataModel::setEndOfLogTime(double value)
{
    if (!changedDouble(m_endOfLogTime, value))
        return;
    m_endOfLogTime = value;
    emit endOfLogTimeChanged(value);
}

void LogDataModel::setEndOfLogDistance(double value)
{
    if (!changedDouble(m_endOfLogDistance, value))
        return;
    m_endOfLogDistance = value;
    emit endOfLogDistanceChanged(value);
}

void LogDataModel::setEndOfLogX(double value)
{
    if (!changedDouble(m_endOfLogX, value))
        return;
    m_endOfLogX = value;
    emit endOfLogXChanged(value);
}

void LogDataModel::setLogFileSummary(const LogFileSummary &summary)
{
    if (m_logFileSummary == summary)
        return;
    m_logFileSummary = summary;
    emit logFileSummaryChanged(summary);
}

void LogDataModel::setOpenFileName(const QString &name)
{
    if (m_openFileName == name)
        return;
    m_openFileName = name;
    emit openFileNameChanged(name);
}

void LogDataModel::setOpenPathAndFileName(const QString &path)
{
    if (m_openPathAndFileName == path)
        return;
    m_openPathAndFileName = path;
    emit openPathAndFileNameChanged(path);
}

void LogDataModel::setGpsChannel(KavoriId::Raw &member, KavoriId::Raw id, void (LogDataModel::*changed)(KavoriId::Raw))
{
    if (member == id)
        return;
    member = id;
    emit(this->*changed)(id);
}

bool LogDataModel::isRegistryUserChannel(KavoriId::Raw id) const
{
    return m_channelRegistry && m_channelRegistry->userIds().contains(KavoriId(id));
}

QList<KavoriId> LogDataModel::channelsWithLogMessages() const
{
    return m_logFile ? m_logFile->channelIds() : QList<KavoriId>();
}

double LogDataModel::xAxisScaleFactor() const
{
    return m_xAxisScaleFactors[std::clamp(m_currentXAxisMode, 0, 1)];
}

QString LogDataModel::xAxisTitle() const
{
    return tr(m_xAxisTitles[std::clamp(m_currentXAxisMode, 0, 1)]);
}

// ---- closing and fidelity requests ------------------------------------------------------------

void LogDataModel::handleCloseLogFile()
{
    if (m_borrowsLogFile) {
        m_borrowsLogFile = false;
        withdrawInspectorsFrom(m_logFile);
        set_logFile(nullptr);
        m_borrowedLogFile.reset();
    } else {
        m_logFileOpenerCloser->close();
    }
    setLogFileSummary(LogFileSummary());
}

void LogDataModel::addSpeedAndTriggerToFullFidelityIds()
{
    for (KavoriId::Raw id : {m_speedChannelId, m_dragEventTriggerChannelId}) {
        if (isRegistryUserChannel(id) && !m_fullFidelityIds.contains(KavoriId(id)))
            m_fullFidelityIds.append(KavoriId(id));
    }
}

void LogDataModel::handleFullFidelityRequest(const QList<KavoriId> &ids)
{
    m_requestedFullFidelityIds = ids;
    const QList<KavoriId> withInputs = fidelityIdsWithMathInputs(ids);
    ensureLogChannelsResolved(QSet<KavoriId>(withInputs.cbegin(), withInputs.cend()));
    m_fullFidelityIds = ids;
    addSpeedAndTriggerToFullFidelityIds();
    // The loader took `ids` through its own connection first, and the bars it refreshed then
    // followed the earlier request: without a refresh here a channel just asked for (a pane
    // shown) would get no full-fidelity bars until the view moves.
    if (!m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds) && m_logFile)
        refreshVisibleBars();
}

// ---- opening ----------------------------------------------------------------------------------

void LogDataModel::establishConnectionsWithNewLogFile(LogFile *logFile)
{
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
    m_mathChannels->setSamples({});
    m_speedChannelMathSeries.clear();
    m_dragTriggerMathSeries.clear();

    if (logFile) {
        m_timeToDistanceConverter.setSpeedChannel(m_speedChannelId);
        m_dragRaceEventGenerator.setTriggerChannel(m_dragEventTriggerChannelId);
        logFile->registerInspector(&m_timeToDistanceConverter);
    } else {
        m_leftXBoundary = kNaN;
        m_rightXBoundary = kNaN;
        setEndOfLogTime(kNaN);
        setEndOfLogDistance(kNaN);
        setEndOfLogX(kNaN);
    }
}

void LogDataModel::loadOverlaySidecar()
{
    m_logFileOverlay.clear();
    QString error;
    if (!m_logFileOverlay.openForLog(m_openPathAndFileName, &error))
        qWarning().noquote() << "LogFileOverlay:" << error;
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

    if (m_channelRegistry)
        m_channelRegistry->setLogFileHeader(m_logFile, m_openPathAndFileName);
    logStep("tasksOnNewlyOpenedLogFile: populateFromLogFile took", timer);

    loadOverlaySidecar();

    addSpeedAndTriggerToFullFidelityIds();
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);
    logStep("tasksOnNewlyOpenedLogFile: set_fullFidelityIds (incl. reloadChannelsFromLogFile) took", timer);

    m_aggManager->setLogFile(m_logFile);
    timer.restart();
    if (m_mathsEvaluator)
        m_mathsEvaluator->compileMathExpressions();
    logStep("tasksOnNewlyOpenedLogFile: compileMathChannels took", timer);

    const QList<KavoriId> withInputs = fidelityIdsWithMathInputs(m_fullFidelityIds);
    ensureLogChannelsResolved(QSet<KavoriId>(withInputs.cbegin(), withInputs.cend()));
    addSpeedAndTriggerToFullFidelityIds();
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);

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

    const double logStart = double(m_logFile->startTime());
    const double logEnd = double(m_logFile->endTime());
    m_startTime = logStart + m_offsetTime;
    m_endTime = logEnd + m_offsetTime;
    m_leftXBoundary = timeToXAxis(logStart) + m_offsetX;
    m_rightXBoundary = timeToXAxis(logEnd) + m_offsetX;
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

    timer.restart();
    emit rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    logStep("tasksOnNewlyOpenedLogFile: rawLogFileDataReady took", timer);

    timer.restart();
    selectCorrectRaceTrack();
    logStep("tasksOnNewlyOpenedLogFile: selectCorrectRaceTrack took", timer);

    m_dragRaceEventGenerator.detectLoggedMarkers();
    emitEventPoints();

    timer.restart();
    m_logFileSummary = LogFileSummary();
    regenerateFileSummary();
    logStep("tasksOnNewlyOpenedLogFile: regenerateFileSummary took", timer);

    if (m_pendingLapIndex >= 0 && !std::isnan(m_pendingLapOffset))
        applyLapOffset(m_pendingLapIndex, m_pendingLapOffset);

    emitCoordinateSystemChanged();
}

void LogDataModel::publishEndOfLog()
{
    const double logEnd = m_logFile ? double(m_logFile->endTime()) : kNaN;
    setEndOfLogTime(logEnd + m_offsetTime);
    setEndOfLogDistance(m_timeToDistanceConverter.timeToDistance(logEnd) + m_offsetDistance);
    setEndOfLogX(m_rightXBoundary);
}

void LogDataModel::emitCoordinateSystemChanged()
{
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
    emit barsChanged(m_normalFidelityBars, m_fullFidelityBars, m_leftXBoundary, m_rightXBoundary, m_visibleLeftX,
                     m_visibleRightX, cursorPositions(), fullFidelityUpdated);
}

void LogDataModel::sendInauguralFileInformation()
{
    emit sectorGroupsChanged(sectorGroups());
}

std::shared_ptr<LogFile> LogDataModel::sharedLogFile() const
{
    if (m_borrowsLogFile)
        return m_borrowedLogFile;
    return m_logFileOpenerCloser->sharedLogFile();
}

bool LogDataModel::cloneSessionFrom(LogDataModel *source)
{
    if (!source || source == this || !source->m_logFile || !source->m_logFile->isOpened())
        return false;
    const std::shared_ptr<LogFile> share = source->sharedLogFile();
    if (!share)
        return false;
    QElapsedTimer timer;
    timer.start();

    m_borrowsLogFile = true;
    m_borrowedLogFile = share;
    m_logFile = source->m_logFile;

    setOpenFileName(source->m_openFileName);
    setOpenPathAndFileName(source->m_openPathAndFileName);

    m_requestedFullFidelityIds = source->m_requestedFullFidelityIds;
    m_fullFidelityIds = source->m_fullFidelityIds;
    m_normalFidelityIds = source->m_normalFidelityIds;
    m_speedChannelId = source->m_speedChannelId;
    m_dragEventTriggerChannelId = source->m_dragEventTriggerChannelId;
    m_currentXAxisMode = source->m_currentXAxisMode;
    m_xAxisMode = source->m_xAxisMode;

    m_mathChannels->setSamples(source->m_mathChannels->samples());
    m_speedChannelMathSeries = source->m_speedChannelMathSeries;
    m_dragTriggerMathSeries = source->m_dragTriggerMathSeries;
    m_aggManager->adoptAggregatesFrom(*source->m_aggManager);
    m_fullFidelityBarsLoader->adoptLoadedState(source->m_fullFidelityBarsLoader->fullFidelityData(), m_logFile,
                                               source->m_fullFidelityIds, false);
    m_logFileOverlay = source->m_logFileOverlay;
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
    if (m_linePlotBarsQuantity < 1)
        m_linePlotBarsQuantity = source->m_linePlotBarsQuantity;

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
    m_aggManager->setLogFile(m_logFile);
    m_aggManager->computeAggsForChannels(m_normalFidelityIds, true);
    refreshVisibleBars();
    updatePreviewBars();
    measureAllCursors();
}

void LogDataModel::recomputeAfterUnitPreferencesChanged()
{
    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
}

// ---- summary, milestones and laps -------------------------------------------------------------

QList<RaceMilestoneInformation> LogDataModel::raceMilestones(bool withOffsets) const
{
    QList<RaceMilestoneInformation> milestones = m_raceMilestoneGenerator->raceMilestones();
    const double offsetX = withOffsets ? m_offsetX : 0;
    const double offsetDistance = withOffsets ? m_offsetDistance : 0;
    for (RaceMilestoneInformation &m : milestones) {
        if (!std::isnan(m.startTime)) {
            m.startX = timeToXAxis(m.startTime) + offsetX;
            m.startDistance = timeToDistance(m.startTime) + offsetDistance;
        }
        if (!std::isnan(m.endTime)) {
            m.endX = timeToXAxis(m.endTime) + offsetX;
            m.endDistance = timeToDistance(m.endTime) + offsetDistance;
        }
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
    if (milestone.groupType == SectorGroupType::sectors)
        return tr("Sector %1").arg(milestone.groupIndex + 1);
    return QString();
}

void LogDataModel::regenerateFileSummary()
{
    if (!m_logFile || !m_logFile->isOpened()) {
        m_logFileSummary = LogFileSummary();
        emit logFileSummaryChanged(m_logFileSummary);
        return;
    }
    LogFileSummary &summary = m_logFileSummary;
    summary.fileName = m_openFileName;
    summary.pathAndFileName = m_openPathAndFileName;

    const double centre = (m_visibleLeftX + m_visibleRightX) / 2;
    const double quarter = (m_visibleRightX - m_visibleLeftX) / 4;
    const double unit = m_xAxisMode == XAxis::Time ? 1000000.0 : 1.0;
    const bool hadFirst = !summary.laps.isEmpty();
    const LapSummary previousFirst = summary.laps.value(0);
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
            lap.time = kNaN;
        } else if (m.lapType == MilestoneLapType::out) {
            lap.name = tr("Out");
            lap.outLap = true;
            lap.time = kNaN;
        } else {
            lap.name = tr("Lap %1").arg(n);
            lap.time = m.duration / 1000000.0;
        }
        lap.startTimeUs = m.startTime;
        lap.startDistance = std::isnan(m.startTime) ? kNaN : distanceAt(m.startTime);
        lap.minimumOffsetX = minimumOffsetX;
        lap.maximumOffsetX = maximumOffsetX;
        if (m.lapType == MilestoneLapType::normal && m.duration < bestTime) {
            bestTime = m.duration;
            bestIndex = n;
        }
    }
    if (bestIndex >= 0)
        laps[bestIndex].best = true;
    if (n < 0)
        laps.clear();
    else
        laps.resize(n + 1);
}

void LogDataModel::setPendingLapOffset(int lapIndex, double offset)
{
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
    if (lapIndex < 0 || lapIndex >= m_logFileSummary.laps.size())
        return;
    const int mode = m_currentXAxisMode;
    {
        LapSummary &lap = m_logFileSummary.laps[lapIndex];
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

    m_leftXBoundary -= m_offsetX;
    m_rightXBoundary -= m_offsetX;
    if (mode == 0 || mode == 1) {
        if (mode == 0) {
            m_offsetTime = x * 1000000.0 - lap.startTimeUs;
            m_offsetX = m_offsetTime;
            m_offsetDistance = xAxisToDistance(m_offsetTime);
        } else {
            m_offsetDistance = m_offsetX = x - lap.startDistance;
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
    publishEndOfLog();
    passOffsetsToMilestones();
    m_carPathCoordinateManager->rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    m_raceMilestoneGenerator->eventPointsChanged();
    emitEventPoints();

    const LapSummary &applied = m_logFileSummary.laps.at(lapIndex);
    const double view = timeToXAxis(applied.startTimeUs) + m_offsetX;
    double ribbon = kNaN;
    int lapNumber = -1;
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
    if (std::abs(x) < 1e-9 && !std::isnan(startTimeUs) && std::abs(view) > 1000)
        qWarning() << "[lap-timebase] INVARIANT uiOffset=0 but lap start view=" << view << "file=" << file
                   << "lap=" << lapIndex << "startTime_us=" << startTimeUs << "m_offsetX=" << offsetX;
    if (!std::isnan(ribbon) && !std::isnan(view) && std::abs(ribbon - view) > 1000)
        qWarning() << "[lap-timebase] INVARIANT ribbon startX=" << ribbon << "!= lapStartView=" << view
                   << "file=" << file << "lap=" << lapIndex;
}

void LogDataModel::retrieveGPSChannelsFromChannelManager()
{
    m_gpsLongitudeChannel = m_gpsLatitudeChannel = m_gpsAltitudeChannel = m_gpsHeadingChannel = 0;
    if (m_channelRegistry) {
        const ChannelIdToProperties &properties = m_channelRegistry->channelProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            const QString &name = it->name;
            const KavoriId::Raw id = it.key().raw();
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
    if (!m_gpsLongitudeChannel || !m_gpsLatitudeChannel || !m_gpsAltitudeChannel || !m_gpsHeadingChannel) {
        setGpsChannel(m_gpsLongitudeChannel, 8101, &LogDataModel::gpsLongitudeChannelChanged);
        setGpsChannel(m_gpsLatitudeChannel, 8100, &LogDataModel::gpsLatitudeChannelChanged);
        setGpsChannel(m_gpsAltitudeChannel, 8103, &LogDataModel::gpsAltitudeChannelChanged);
        setGpsChannel(m_gpsHeadingChannel, 8102, &LogDataModel::gpsHeadingChannelChanged);
    }
}

// ---- conversions ------------------------------------------------------------------------------

double LogDataModel::timeToDistance(double time) const
{
    return m_timeToDistanceConverter.timeToDistance(time);
}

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

// ---- bars -------------------------------------------------------------------------------------

void LogDataModel::selectDataInterval(LogXValue startX, LogXValue endX, uint)
{
    m_visibleLeftX = startX;
    m_visibleRightX = endX;
    if (!m_logFile)
        return;
    updateNormalFidelityBars();
    const bool fullFidelityUpdated = !m_requestedFullFidelityIds.isEmpty();
    if (fullFidelityUpdated)
        updateFullFidelityBars();
    updateVarianceBars();
    emitBarsChanged(fullFidelityUpdated);
}

void LogDataModel::selectDataInterval(LogXValue startX, LogXValue endX)
{
    selectDataInterval(startX, endX, 1000);
}

void LogDataModel::selectDataInterval(std::tuple<LogXValue, LogXValue> dataInterval)
{
    selectDataInterval(std::get<0>(dataInterval), std::get<1>(dataInterval), 1000);
}

void LogDataModel::updateNormalFidelityBars()
{
    if (!m_logFile || m_aggManager->aggregatedChannels().isEmpty() || std::isnan(m_visibleLeftX)
        || std::isnan(m_visibleRightX) || m_linePlotBarsQuantity == 0)
        return;
    m_normalFidelityBars.clear();
    const double t0 = xAxisToTime(m_visibleLeftX - m_offsetX);
    const double t1 = xAxisToTime(m_visibleRightX - m_offsetX);
    m_normalFidelityBars = m_aggManager->barsForInterval(t0, t1, quint64(m_linePlotBarsQuantity));

    for (auto it = m_normalFidelityBars.begin(); it != m_normalFidelityBars.end(); ++it) {
        const SharedBars &bars = it.value();
        if (!bars)
            continue;
        bool left = true;
        bool right = true;
        if (!bars->isEmpty()) {
            const LogBar &first = bars->constFirst();
            const LogBar &last = bars->constLast();
            if (first.pointCount() == 0 || last.pointCount() == 0)
                continue;
            left = t0 < first.points().constFirst().x();
            right = t1 > last.points().constLast().x();
        }
        const auto oneSampleBar = [](const SeriesPoint &sample) {
            LogBar bar;
            bar.addPoint(QPointF(sample.time, sample.value));
            return bar;
        };
        if (left) {
            const SeriesPoint before = m_logFile->previousPointBefore(it.key(), m_logFile->bookmarkAt(t0).index, t0);
            if (before.found)
                bars->prepend(oneSampleBar(before));
        }
        if (right) {
            const SeriesPoint after = m_logFile->nextPointAfter(it.key(), m_logFile->bookmarkAt(t1).index, t1);
            if (after.found)
                bars->append(oneSampleBar(after));
        }
    }
    // Bars just made hold no x offset: on the time axis with no offset none of them moves, and
    // leaving them unwalked spares reading every bar of every channel once more.
    if (m_currentXAxisMode != 0 || m_offsetTime != 0) {
        for (const SharedBars &bars : std::as_const(m_normalFidelityBars))
            toXAxisBars(bars);
    }
    applyOverlayToBars(m_normalFidelityBars);
    applyUnitConversionToBars(m_normalFidelityBars);
}

void LogDataModel::updateFullFidelityBars()
{
    if (!m_logFile || m_requestedFullFidelityIds.isEmpty()) {
        m_fullFidelityBars.clear();
        return;
    }
    if (std::isnan(m_visibleLeftX) || std::isnan(m_visibleRightX) || m_linePlotBarsQuantity == 0)
        return;
    m_fullFidelityBars.clear();
    const double t0 = xAxisToTime(m_visibleLeftX - m_offsetX);
    const double t1 = xAxisToTime(m_visibleRightX - m_offsetX);
    for (KavoriId id : std::as_const(m_requestedFullFidelityIds)) {
        if (id.raw() == 0)
            continue;
        if (SharedBars bars = m_fullFidelityBarsLoader->barsForChannel(t0, t1, id, 0))
            m_fullFidelityBars.insert(id, bars);
    }
    for (const SharedBars &bars : std::as_const(m_fullFidelityBars))
        toXAxisBars(bars);
    applyOverlayToBars(m_fullFidelityBars);
    applyUnitConversionToBars(m_fullFidelityBars);
}

void LogDataModel::updatePreviewBars()
{
    if (!m_logFile)
        return;
    m_previewBars.clear();
    m_previewBars = m_aggManager->barsForInterval(double(m_logFile->startTime()), double(m_logFile->endTime()),
                                                  quint64(m_linePlotBarsQuantity));
    for (const SharedBars &bars : std::as_const(m_previewBars))
        toXAxisBars(bars);
    applyOverlayToBars(m_previewBars);
    applyUnitConversionToBars(m_previewBars);
    updateVariancePreviewBar();
}

void LogDataModel::refreshVisibleBars()
{
    refreshSpeedAndTriggerMathSeries();
    updateNormalFidelityBars();
    updateFullFidelityBars();
    updateVarianceBars();
    emitBarsChanged(true);
}

void LogDataModel::updateNormalFidelityChannels()
{
    const QList<KavoriId> inputs = fidelityIdsWithMathInputs(m_normalFidelityIds);
    ensureLogChannelsResolved(QSet<KavoriId>(inputs.cbegin(), inputs.cend()));
    const QList<KavoriId> wanted = m_normalFidelityIds;
    mathChannelsRequireRecomputation();
    const QList<KavoriId> held = m_aggManager->aggregatedChannels();
    QList<KavoriId> toAdd;
    for (KavoriId id : wanted)
        if (!held.contains(id))
            toAdd.append(id);
    QList<KavoriId> toRemove;
    for (KavoriId id : held)
        if (!wanted.contains(id))
            toRemove.append(id);
    if (!toRemove.isEmpty())
        m_aggManager->removeAggregates(toRemove);
    if (!toAdd.isEmpty())
        m_aggManager->computeAggsForChannels(toAdd, false);
    mathChannelsRequireRecomputation();
    updateNormalFidelityBars();
    updatePreviewBars();
    updateVarianceBars();
    updateVariancePreviewBar();
    emitBarsChanged(true);
}

void LogDataModel::toXAxisBars(const SharedBars &bars) const
{
    if (!bars)
        return;
    switch (m_currentXAxisMode) {
    case 0:
        setLogBarsXOffset(bars, m_offsetTime);
        break;
    case 1:
        // The bar's range moves with its points: views that skip bars outside their window by
        // the range (the histograms) would otherwise compare log times with metres.
        for (LogBar &bar : *bars)
            bar.mapX([this](double time) { return m_timeToDistanceConverter.timeToDistance(time); });
        setLogBarsXOffset(bars, m_offsetDistance);
        break;
    default:
        for (LogBar &bar : *bars)
            for (int i = 0; i < bar.pointCount(); ++i)
                bar.setPointAt(i, QPointF(kNaN, bar.pointAt(i)->y()));
        break;
    }
}

void LogDataModel::applyOverlayToBars(const ChannelIDToSharedBars &bars) const
{
    if (!m_logFileOverlay.hasChannelModifications())
        return;
    for (auto it = bars.cbegin(); it != bars.cend(); ++it) {
        const LogFileOverlay::ChannelOverlay entry = m_logFileOverlay.channelOverlay(it.key());
        if (!isIdentityOverlay(entry) && it.value())
            applyLogBarsScaleAndOffset(it.value(), entry.scale, entry.offset);
    }
}

void LogDataModel::applyUnitConversionToBars(const ChannelIDToSharedBars &bars) const
{
    if (!m_channelRegistry || !m_channelRegistry->hasUnitConversions())
        return;
    for (auto it = bars.cbegin(); it != bars.cend(); ++it) {
        if (!it.value())
            continue;
        if (const std::optional<ConversionFactors> factors = m_channelRegistry->unitConversion(it.key()))
            applyLogBarsUnitConversion(it.value(), factors->offsetPreMultiply, factors->multiplier,
                                       factors->offsetPostMultiply);
    }
}

QList<LogBar> LogDataModel::fullFidelityBarsOfChannel(KavoriId id, double t0, double t1) const
{
    // Read from the log (or the maths holder) itself, not from the full-fidelity series: those
    // hold only what a view has asked for so far, and the lap matrix asks for its own channels.
    if (!m_logFile || !(t0 <= t1))
        return {};
    auto bars = std::make_shared<QList<LogBar>>(1);
    LogBar &bar = bars->first();
    if (m_channelRegistry && m_channelRegistry->isUserChannel(id)) {
        if (m_mathChannels) {
            const QList<ChannelSeriesPoint> points = m_mathChannels->samples().value(id);
            const auto byX = [](const ChannelSeriesPoint &p, double x) { return p.x < x; };
            for (auto p = std::lower_bound(points.cbegin(), points.cend(), t0, byX); p != points.cend() && p->x <= t1;
                 ++p)
                bar.addPoint(QPointF(p->x, p->y));
        }
    } else {
        MultiChannelQuery query(QList<KavoriId>{id}, m_logFile, t0, t1);
        while (const std::optional<ChannelSample> sample = query.next())
            bar.addPoint(QPointF(sample->time, sample->value));
    }
    if (bar.pointCount() == 0)
        return {};
    const ChannelIDToSharedBars channel{{id, bars}};
    applyOverlayToBars(channel);
    applyUnitConversionToBars(channel);
    return *bars;
}

// ---- x axis and speed channel -----------------------------------------------------------------

void LogDataModel::initialiseXAxisMode(int xAxisMode)
{
    switchXAxisMode(XAxis::XAxisMode(xAxisMode));
}

void LogDataModel::switchXAxisMode(XAxis::XAxisMode mode)
{
    m_xAxisMode = mode;
    if (int(mode) >= 2 || int(mode) < 0)
        return;
    if (!m_logFile) {
        m_currentXAxisMode = mode;
        return;
    }
    if (std::isnan(m_visibleLeftX) || std::isnan(m_visibleRightX)) {
        m_visibleLeftX = m_visibleRightX = kNaN;
    } else {
        m_visibleLeftX = xAxisToTime(m_visibleLeftX - m_offsetX);
        m_visibleRightX = xAxisToTime(m_visibleRightX - m_offsetX);
    }
    for (CursorInformation &cursor : m_cursors)
        if (!std::isnan(cursor.position))
            cursor.position = xAxisToTime(cursor.position - m_offsetX);
    for (LapSummary &lap : m_logFileSummary.laps) {
        if (m_currentXAxisMode == 0)
            lap.offsetX *= 1000000.0;
        lap.offsetX = xAxisToTime(lap.offsetX);
    }

    m_offsetX = mode == XAxis::Time ? m_offsetTime : m_offsetDistance;
    m_currentXAxisMode = mode;
    const double logStart = double(m_logFile->startTime());
    const double logEnd = double(m_logFile->endTime());
    m_leftXBoundary = timeToXAxis(logStart) + m_offsetX;
    m_rightXBoundary = timeToXAxis(logEnd) + m_offsetX;
    m_visibleLeftX = timeToXAxis(m_visibleLeftX) + m_offsetX;
    m_visibleRightX = timeToXAxis(m_visibleRightX) + m_offsetX;
    for (CursorInformation &cursor : m_cursors)
        if (!std::isnan(cursor.position))
            cursor.position = timeToXAxis(cursor.position) + m_offsetX;
    publishEndOfLog();
    for (LapSummary &lap : m_logFileSummary.laps) {
        lap.offsetX = timeToXAxis(lap.offsetX);
        if (mode == XAxis::Time)
            lap.offsetX /= 1000000.0;
        lap.annotation = mode == XAxis::Distance ? tr("m") : tr("s");
    }
    passOffsetsToMilestones();
    regenerateFileSummary();

    if (!m_logFile->isOpened())
        return;
    m_eventLoader.setXOffset(m_currentXAxisMode, m_offsetX);
    emitEventPoints();
    if (std::isnan(m_leftXBoundary) || std::isnan(m_rightXBoundary) || std::isnan(m_visibleLeftX)
        || std::isnan(m_visibleRightX)) {
        m_leftXBoundary = timeToXAxis(logStart) + m_offsetX;
        m_rightXBoundary = timeToXAxis(logEnd) + m_offsetX;
        m_visibleLeftX = m_leftXBoundary;
        m_visibleRightX = m_rightXBoundary;
    }
    emitCoordinateSystemChanged();
    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
    emitBarsChanged(true);
}

void LogDataModel::switchSpeedChannel(KavoriId::Raw id)
{
    m_speedChannelId = id;
    if (!m_logFile || !m_logFile->isOpened())
        return;
    const bool userChannel = isRegistryUserChannel(id);
    if (id == m_timeToDistanceConverter.speedChannel() && m_timeToDistanceConverter.points().size() > 1) {
        if (!userChannel)
            return;
        m_fullFidelityBarsLoader->addAllMathChannelValues(true);
        refreshSpeedAndTriggerMathSeries();
        m_timeToDistanceConverter.setSpeedChannel(id);
        m_timeToDistanceConverter.buildFromSamples(m_speedChannelMathSeries, double(m_logFile->endTime()));
        return;
    }
    if (userChannel)
        loadUserChannelAtFullFidelity(id);
    m_timeToDistanceConverter.setSpeedChannel(id);
    if (!userChannel)
        m_timeToDistanceConverter.reSweep(m_logFile);
    else
        m_timeToDistanceConverter.buildFromSamples(m_speedChannelMathSeries, double(m_logFile->endTime()));
    switchXAxisMode(m_xAxisMode);
    selectCorrectRaceTrack();
    applyShortListedTrack();
    m_raceMilestoneGenerator->set_trackMapInformation(m_trackMapInformation);
    emit rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    // The rebuilt summary starts its laps at offset 0; the selected lap gets its offset back.
    const double selectedOffset = lapXOffset();
    m_logFileSummary = LogFileSummary();
    regenerateFileSummary();
    if (m_selectedLapIndex >= 0 && m_selectedLapIndex < m_logFileSummary.laps.size()) {
        // Applied in full: the same offset now maps to another distance.
        const int selected = m_selectedLapIndex;
        m_selectedLapIndex = -1;
        applyLapOffset(selected, selectedOffset);
    }
}

std::tuple<QList<DistanceTimePair>, QList<int>> LogDataModel::getOffsetTimeDistanceData() const
{
    const QList<DistanceTimePair> pairs = toPairs(m_xAxisMode != XAxis::Time
                                                      ? m_timeToDistanceConverter.shiftedByDistance(m_offsetX)
                                                      : m_timeToDistanceConverter.shiftedByTime(m_offsetX));
    return {pairs, lapResetIndices(pairs, m_offsetDistance, [this](double d) { return lapNumberAt(d); })};
}

QList<int> LogDataModel::lapResetIndices(const QList<DistanceTimePair> &pairs, double offsetDistance,
                                         const std::function<int(double)> &lapNumberAt)
{
    QList<int> resets;
    int previousLap = -1;
    for (int i = 0; i < pairs.size(); ++i) {
        const int lap = lapNumberAt(pairs.at(i).distance - offsetDistance);
        if (lap != previousLap)
            resets.append(i);
        previousLap = lap;
    }
    return resets;
}

int LogDataModel::lapNumberAt(double distance) const
{
    for (const RaceMilestoneInformation &m : milestonesAt(distanceToXAxis(distance)))
        if (m.type == MilestoneType::lapStart)
            return m.lapIndex;
    return -1;
}

// ---- cursors ----------------------------------------------------------------------------------

QList<LogXValue> LogDataModel::cursorPositions() const
{
    QList<LogXValue> positions;
    positions.reserve(m_cursors.size());
    for (const CursorInformation &cursor : m_cursors)
        positions.append(cursor.position);
    return positions;
}

void LogDataModel::measureAllCursors()
{
    for (int i = 0; i < m_cursors.size(); ++i)
        doFileQueryOfMeasurementsAtCursor(i);
}

void LogDataModel::clearPositionsSwapped()
{
    for (CursorInformation &cursor : m_cursors)
        cursor.positionsSwapped = false;
}

void LogDataModel::doFileQueryOfMeasurementsAtCursor(int cursorIndex)
{
    if (!m_logFile || cursorIndex < 0 || cursorIndex >= m_cursors.size())
        return;
    CursorInformation &c = m_cursors[cursorIndex];
    const QList<KavoriId> channels = m_logFile->channelIds();
    const double p = c.position;
    if (m_xAxisMode == XAxis::Time) {
        c.logTime = p - m_offsetTime;
        c.logDistance = xAxisToDistance(p - m_offsetTime);
        c.offsetTime = p;
        c.offsetDistance = c.logDistance + m_offsetDistance;
    } else if (m_xAxisMode == XAxis::Distance) {
        c.logTime = xAxisToTime(p - m_offsetDistance);
        c.logDistance = p - m_offsetDistance;
        c.offsetDistance = p;
        c.offsetTime = c.logTime + m_offsetTime;
    } else {
        c.offsetTime = kNaN;
        c.offsetDistance = kNaN;
    }
    const double t = c.logTime;

    struct Sample
    {
        double time;
        double value;
    };
    QMap<KavoriId, Sample> atOrBefore; // A
    QMap<KavoriId, Sample> before; // B
    QMap<KavoriId, Sample> after; // N
    ChannelIDToLogYValue values;

    if (!std::isnan(t)) {
        // A time outside the log reads the nearest end bucket, so the channels still show their
        // first or last values.
        BucketPosition bucket = m_logFile->bookmarkAt(t);
        if (bucket.index < 0)
            bucket = m_logFile->bookmarkAt(t < double(m_logFile->startTime()) ? double(m_logFile->startTime())
                                                                              : double(m_logFile->endTime()));
        const int b = std::max(bucket.index, 0);

        const MathSamplesMap &maths = m_mathChannels->samples();
        for (auto it = maths.cbegin(); it != maths.cend(); ++it) {
            const MathSampleNeighbours n = m_mathChannels->neighboursAt(it.key(), t);
            if (n.hasPrevious) {
                atOrBefore.insert(it.key(), {n.previous.x(), n.previous.y()});
                if (n.previous.x() < t)
                    before.insert(it.key(), {n.previous.x(), n.previous.y()});
            }
            if (n.hasNext)
                after.insert(it.key(), {n.next.x(), n.next.y()});
        }

        // Channels the series store holds are found by bisection, giving what a read of the
        // bucket and the searches beyond it would; the others are read from the bucket's records.
        QList<KavoriId> queried;
        LogSeriesStore &store = m_logFile->series();
        for (KavoriId id : channels) {
            if (maths.contains(id) || (m_channelRegistry && m_channelRegistry->isUserChannel(id)))
                continue;
            const ChannelSeries *series = store.series(id);
            if (!series || !series->times) {
                queried.append(id);
                continue;
            }
            const qsizetype n = series->sampleCount();
            const double *times = series->times->constData();
            const double *vals = series->values.constData();
            const qsizetype firstAfter = std::upper_bound(times, times + n, t) - times;
            if (firstAfter > 0) {
                const qsizetype a = firstAfter - 1;
                atOrBefore.insert(id, {times[a], vals[a]});
                if (times[a] < bucket.bucketStart) {
                    before.insert(id, {times[a], vals[a]});
                } else {
                    const qsizetype firstAt = std::lower_bound(times, times + firstAfter, t) - times;
                    if (firstAt > 0 && times[firstAt - 1] >= bucket.bucketStart)
                        before.insert(id, {times[firstAt - 1], vals[firstAt - 1]});
                }
            }
            if (firstAfter < n)
                after.insert(id, {times[firstAfter], vals[firstAfter]});
        }
        if (!queried.isEmpty()) {
            MultiChannelQuery query(queried, m_logFile, bucket.bucketStart, bucket.bucketEnd);
            while (const std::optional<ChannelSample> s = query.next()) {
                const KavoriId id(s->channel);
                if (s->time <= t)
                    atOrBefore.insert(id, {s->time, s->value});
                if (s->time < t)
                    before.insert(id, {s->time, s->value});
                if (s->time > t && !after.contains(id))
                    after.insert(id, {s->time, s->value});
            }
            for (KavoriId id : std::as_const(queried)) {
                if (!atOrBefore.contains(id)) {
                    const SeriesPoint found = m_logFile->previousPointBefore(id, b, kNaN);
                    if (found.found) {
                        before.insert(id, {found.time, found.value});
                        atOrBefore.insert(id, {found.time, found.value});
                    }
                }
                if (!after.contains(id)) {
                    const SeriesPoint found = m_logFile->nextPointAfter(id, b, kNaN);
                    if (found.found)
                        after.insert(id, {found.time, found.value});
                }
            }
        }

        const ChannelIdToProperties *properties = m_channelRegistry ? &m_channelRegistry->channelProperties() : nullptr;
        for (auto it = atOrBefore.cbegin(); it != atOrBefore.cend(); ++it) {
            const auto next = after.constFind(it.key());
            if (next == after.cend()) {
                values.insert(it.key(), it->value);
                continue;
            }
            bool interpolate = true;
            if (properties) {
                const auto entry = properties->constFind(it.key());
                if (entry != properties->cend())
                    interpolate = entry->interpolate;
            }
            values.insert(it.key(),
                          interpolate ? linearInterpolate(it->time, next->time, it->value, next->value, t) : it->value);
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!atOrBefore.contains(it.key()))
                values.insert(it.key(), it->value);
    }

    double previousX = kNaN;
    double nextX = kNaN;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (m_normalFidelityIds.contains(it.key()) && (std::isnan(previousX) || t - it->time < t - previousX))
            previousX = it->time;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (m_normalFidelityIds.contains(it.key()) && (std::isnan(nextX) || it->time - t < nextX - t))
            nextX = it->time;

    if (m_varianceChannelId.raw() != 0)
        values.insert(m_varianceChannelId, varianceAt(c.position));

    if (m_logFileOverlay.hasChannelModifications()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (std::isnan(*it))
                continue;
            const LogFileOverlay::ChannelOverlay entry = m_logFileOverlay.channelOverlay(it.key());
            *it = *it * entry.scale + entry.offset;
        }
    }
    if (m_channelRegistry && m_channelRegistry->hasUnitConversions()) {
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!std::isnan(*it))
                *it = m_channelRegistry->value(it.key().raw(), *it);
    }
    if (!std::isnan(t))
        m_displayValueStreamer->sendValues(values);

    c.lapLabel.clear();
    c.sectorLabel.clear();
    c.lapElapsedTime = c.lapElapsedDistance = c.sectorElapsedTime = c.sectorElapsedDistance = kNaN;
    for (const RaceMilestoneInformation &m : milestonesAt(c.position)) {
        if (m.type == MilestoneType::lapStart) {
            c.lapLabel = milestoneLabel(m);
            c.lapElapsedTime = c.offsetTime - m.startTime;
            c.lapElapsedDistance = c.offsetDistance - m.startDistance;
        } else if (m.groupType == SectorGroupType::sectors) {
            c.sectorLabel = milestoneLabel(m);
            c.sectorElapsedTime = c.offsetTime - m.startTime;
            c.sectorElapsedDistance = c.offsetDistance - m.startDistance;
        }
    }
    c.previousSampleX = timeToXAxis(previousX);
    c.nextSampleX = timeToXAxis(nextX);
    c.values = values;

    if (cursorIndex != 0) {
        updateDifferences(cursorIndex);
    } else {
        for (int j = 1; j < m_cursors.size(); ++j)
            updateDifferences(j);
    }
}

void LogDataModel::updateDifferences(int j)
{
    const ChannelIDToLogYValue &primary = m_cursors.at(0).values;
    CursorInformation &cursor = m_cursors[j];
    // Only channels the cursor now reads have a difference; one that left its values would
    // otherwise show a stale figure.
    QMap<KavoriId, double> differences;
    for (auto it = cursor.values.cbegin(); it != cursor.values.cend(); ++it) {
        const auto p = primary.constFind(it.key());
        differences.insert(it.key(), p == primary.cend() ? kNaN : *p - *it);
    }
    cursor.differences = differences;
}

void LogDataModel::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition)
{
    if (cursorIndex == -1) {
        if (!std::isnan(cursorPosition))
            return;
        for (int i = 0; i < m_cursors.size(); ++i) {
            doFileQueryOfMeasurementsAtCursor(i);
            m_cursors[i].positionsSwapped = false;
        }
        return;
    }
    if (cursorIndex < 0 || cursorIndex >= m_cursors.size())
        return;
    if (!std::isnan(cursorPosition))
        m_cursors[cursorIndex].position = cursorPosition;
    if (m_logFile)
        doFileQueryOfMeasurementsAtCursor(cursorIndex);
}

void LogDataModel::swapCursorWithPrimary(int cursorIndex)
{
    if (cursorIndex < 1 || cursorIndex >= m_cursors.size())
        return;
    std::swap(m_cursors[0].position, m_cursors[cursorIndex].position);
    for (int i = 0; i < m_cursors.size(); ++i) {
        doFileQueryOfMeasurementsAtCursor(i);
        m_cursors[i].positionsSwapped = true;
    }
}

// ---- maths inputs, variance and tracks --------------------------------------------------------

QSet<KavoriId> LogDataModel::requiredMathOutputSeeds() const
{
    QSet<KavoriId> seeds(m_normalFidelityIds.cbegin(), m_normalFidelityIds.cend());
    for (KavoriId id : m_fullFidelityIds)
        seeds.insert(id);
    if (m_speedChannelId != 0)
        seeds.insert(KavoriId(m_speedChannelId));
    if (m_dragEventTriggerChannelId != 0)
        seeds.insert(KavoriId(m_dragEventTriggerChannelId));
    // Only the computed channels of the measurements: a logged one reads its value at the cursor
    // from the log itself, without being loaded whole.
    if (m_channelRegistry)
        for (KavoriId id : m_measuredIds)
            if (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id))
                seeds.insert(id);
    return seeds;
}

QList<KavoriId> LogDataModel::fidelityIdsWithMathInputs(const QList<KavoriId> &ids) const
{
    if (!m_mathsEvaluator || !m_channelRegistry || ids.isEmpty())
        return ids;
    QSet<KavoriId> seen(ids.cbegin(), ids.cend());
    const QSet<KavoriId> expandedSet = m_mathsEvaluator->withMathInputs(seen);
    // Ascending id order: a set's order differs from one process to the next.
    QList<KavoriId> expanded(expandedSet.cbegin(), expandedSet.cend());
    std::sort(expanded.begin(), expanded.end());
    QList<KavoriId> result = ids;
    const QList<KavoriId> &mathOutputs = m_channelRegistry->mathOutputIds();
    const QList<KavoriId> &userIds = m_channelRegistry->userIds();
    for (KavoriId id : std::as_const(expanded)) {
        if (id.raw() == 0 || seen.contains(id) || mathOutputs.contains(id) || userIds.contains(id))
            continue;
        seen.insert(id);
        result.append(id);
    }
    return result;
}

void LogDataModel::ensureLogChannelsResolved(const QSet<KavoriId> &ids) const
{
    if (!m_logFile || ids.isEmpty() || m_logFile->series().seriesById.isEmpty())
        return;
    QList<KavoriId> logChannels;
    for (KavoriId id : ids) {
        if (id.raw() == 0)
            continue;
        if (m_channelRegistry
            && (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id)))
            continue;
        logChannels.append(id);
    }
    // Side by side where the log's reader can; then each on its own where it cannot.
    m_logFile->series().load(logChannels);
    for (KavoriId id : std::as_const(logChannels))
        m_logFile->series().series(id);
}

void LogDataModel::mathChannelsRequireRecomputation()
{
    if (!m_mathsEvaluator)
        return;
    QElapsedTimer timer;
    timer.start();

    const MathSamplesMap previous = m_mathChannels->samples();
    const QSet<KavoriId> seeds = requiredMathOutputSeeds();
    const QSet<KavoriId> expanded = m_mathsEvaluator->withMathInputs(seeds);
    ensureLogChannelsResolved(expanded);

    const auto isComputed = [this](KavoriId id) {
        return m_channelRegistry
            && (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id));
    };
    if (m_logFile && m_logFile->isOpened() && m_mathsEvaluator->dirtyMathOutputIds().isEmpty()
        && m_mathsEvaluator->dirtyTableOutputIds().isEmpty()) {
        bool computedMissing = false;
        for (KavoriId id : expanded) {
            const auto held = previous.constFind(id);
            if ((held == previous.cend() || held->isEmpty()) && isComputed(id)) {
                computedMissing = true;
                break;
            }
        }
        // The dirty sets are shared by every log: an edit that another log computed first has
        // left them empty, so each output this model holds or needs must also be current for
        // this log.
        if (!computedMissing) {
            QSet<KavoriId> stale = m_mathsEvaluator->staleMathOutputIds(m_logFile, previous);
            if (PellarisTablesEvaluator *tables = m_mathsEvaluator->tablesEvaluator())
                stale += tables->staleOutputIds(m_logFile, previous);
            for (KavoriId id : std::as_const(stale)) {
                if (expanded.contains(id) || previous.contains(id)) {
                    computedMissing = true;
                    break;
                }
            }
        }
        if (!computedMissing) {
            if (!previous.isEmpty()) {
                qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation: unchanged, skip "
                                  << timer.elapsed() << "ms";
                return;
            }
            // Only logged channels asked for and no table to make one: the evaluation would make
            // nothing, and with nothing held before, every bar and measurement stands as it is.
            const bool anyTable = m_mathsEvaluator->tablesEvaluator() != nullptr
                && std::ranges::any_of(m_mathsEvaluator->tablesEvaluator()->tables(),
                                       [](const CompiledTable &table) { return table.valid; });
            const QSet<KavoriId> configured = m_mathsEvaluator->configuredMathOutputIds();
            const bool nothingComputedAsked = !anyTable && std::ranges::none_of(expanded, [&](KavoriId id) {
                return isComputed(id) || configured.contains(id);
            });
            if (expanded.isEmpty() || nothingComputedAsked) {
                qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation: nothing required, skip "
                                  << timer.elapsed() << "ms";
                return;
            }
        }
    }

    QSet<KavoriId> reevaluated;
    const MathSamplesMap result = m_mathsEvaluator->computeMathChannels(m_logFile, previous, &reevaluated, &seeds);
    qsizetype points = 0;
    for (const MathSamples &samples : result)
        points += samples.size();
    qInfo() << "[PellarisMaths] mathChannelsRequireRecomputation:" << result.size() << "output channel(s)," << points
            << "total point(s)," << reevaluated.size() << "re-evaluated, requiredSeeds=" << seeds.size();
    m_mathChannels->setSamples(result);

    const QList<KavoriId> aggregated = m_aggManager->aggregatedChannels();
    QList<KavoriId> rebuild;
    rebuild.reserve(m_normalFidelityIds.size() + reevaluated.size());
    // Ascending id order, so the rebuild runs the same way in every process.
    QList<KavoriId> reevaluatedInOrder(reevaluated.cbegin(), reevaluated.cend());
    std::sort(reevaluatedInOrder.begin(), reevaluatedInOrder.end());
    for (KavoriId id : std::as_const(reevaluatedInOrder))
        if (m_normalFidelityIds.contains(id) || m_fullFidelityIds.contains(id) || aggregated.contains(id))
            rebuild.append(id);
    for (KavoriId id : std::as_const(m_normalFidelityIds)) {
        const auto it = result.constFind(id);
        if (it != result.cend() && !it->isEmpty() && !aggregated.contains(id) && !rebuild.contains(id))
            rebuild.append(id);
    }
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        if (!result.contains(it.key()) && aggregated.contains(it.key()) && !rebuild.contains(it.key()))
            rebuild.append(it.key());
    if (!rebuild.isEmpty())
        m_aggManager->computeAggsForChannels(rebuild, false);

    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
    m_fullFidelityBarsLoader->addAllMathChannelValues(true);

    const auto becameCurrent = [&](KavoriId::Raw raw) {
        const KavoriId id(raw);
        return raw != 0 && (reevaluated.contains(id) || (result.contains(id) && !previous.contains(id)));
    };
    if (becameCurrent(m_speedChannelId))
        switchSpeedChannel(m_speedChannelId);
    if (becameCurrent(m_dragEventTriggerChannelId))
        switchDragEventTriggerChannel(m_dragEventTriggerChannelId);
    qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation finished in " << timer.elapsed() << "ms";
}

void LogDataModel::refreshSpeedAndTriggerMathSeries()
{
    const MathSamplesMap &outputs = m_mathChannels->samples();
    const ChannelIDToSimpleResults data = m_fullFidelityBarsLoader->fullFidelityData();
    const auto copy = [&](KavoriId::Raw id, QList<QPointF> &target) {
        target.clear();
        if (!outputs.contains(KavoriId(id)))
            return;
        for (const SimpleResult &p : data.value(KavoriId(id)))
            target.append(QPointF(p.x, p.y));
    };
    copy(m_speedChannelId, m_speedChannelMathSeries);
    copy(m_dragEventTriggerChannelId, m_dragTriggerMathSeries);
}

void LogDataModel::setVarianceInputs(KavoriId varianceChannelID, const QList<DistanceTimePair> &referenceDistanceToTime,
                                     const QList<int> &varianceResetIndicies)
{
    m_varianceChannelId = varianceChannelID;
    m_referenceDistanceToTime = referenceDistanceToTime;
    m_varianceResetIndicies = varianceResetIndicies;
    recomputeVarianceSeries();
    updateVarianceBars();
    updateVariancePreviewBar();
    emitBarsChanged(true);
}

void LogDataModel::recomputeVarianceSeries()
{
    if (m_varianceChannelId.raw() == 0 || m_referenceDistanceToTime.isEmpty())
        return;
    const QList<DistanceTimePair> own = toPairs(m_xAxisMode != XAxis::Time
                                                    ? m_timeToDistanceConverter.shiftedByDistance(m_offsetX)
                                                    : m_timeToDistanceConverter.shiftedByTime(m_offsetX));
    QList<double> lapStarts;
    lapStarts.reserve(m_logFileSummary.laps.size());
    for (const LapSummary &lap : std::as_const(m_logFileSummary.laps))
        lapStarts.append(lap.startDistance);
    m_varianceSeries = computeVarianceSeries(m_referenceDistanceToTime, own, lapStarts, m_offsetDistance);
}

QList<QPointF> LogDataModel::computeVarianceSeries(const QList<DistanceTimePair> &reference,
                                                   const QList<DistanceTimePair> &own,
                                                   const QList<double> &lapStartDistances, double offsetDistance)
{
    constexpr double kNoBoundary = std::numeric_limits<double>::infinity();
    const qsizetype laps = lapStartDistances.size();
    qsizetype k = 1;
    double boundary = laps > 1 ? lapStartDistances.at(1) + offsetDistance : kNoBoundary;
    double base = 0;
    qsizetype hint = 0;
    QList<QPointF> result;
    result.reserve(reference.size());
    for (const DistanceTimePair &pair : reference) {
        const double g = pair.distance;
        if (own.isEmpty() || !(g >= own.constFirst().distance) || !(g < own.constLast().distance))
            continue;
        qsizetype j = std::max<qsizetype>(hint, 1);
        while (j < own.size() && !(own.at(j).distance > g))
            ++j;
        if (j >= own.size())
            continue;
        hint = j - 1;
        const DistanceTimePair &a = own.at(j - 1);
        const DistanceTimePair &b = own.at(j);
        const double u = linearInterpolate(a.distance, b.distance, a.time, b.time, g);
        if (std::isnan(u))
            continue;
        const double v = (u - pair.time) / 1000000.0;
        if (boundary < g && laps > 1) {
            ++k;
            // Past the last lap start there is no further boundary: the variance keeps counting
            // from that start.
            boundary = k < laps ? lapStartDistances.at(k) + offsetDistance : kNoBoundary;
            base = v;
        }
        result.append(QPointF(g, v - base));
    }
    return result;
}

void LogDataModel::updateVarianceBars()
{
    if (m_varianceChannelId.raw() == 0 || m_varianceSeries.isEmpty())
        return;
    double a = m_visibleLeftX;
    double b = m_visibleRightX;
    const bool time = m_xAxisMode == XAxis::Time;
    if (time) {
        a = xAxisToDistance(m_visibleLeftX - m_offsetTime) + m_offsetDistance;
        b = xAxisToDistance(m_visibleRightX - m_offsetTime) + m_offsetDistance;
    }
    const auto firstBeyond = std::upper_bound(m_varianceSeries.cbegin(), m_varianceSeries.cend(), a,
                                              [](double x, const QPointF &p) { return x < p.x(); });
    if (firstBeyond == m_varianceSeries.cend())
        return;
    auto p = firstBeyond == m_varianceSeries.cbegin() ? firstBeyond : firstBeyond - 1;
    LogBar bar;
    const auto toX = [&](double distance) {
        return time ? m_timeToDistanceConverter.distanceToTime(distance - m_offsetDistance) + m_offsetTime : distance;
    };
    bar.addPoint(QPointF(toX(p->x()), p->y()));
    for (++p; p != m_varianceSeries.cend() && p->x() <= b; ++p)
        bar.addPoint(QPointF(toX(p->x()), p->y()));
    m_normalFidelityBars.insert(m_varianceChannelId, std::make_shared<QList<LogBar>>(QList<LogBar>{bar}));
    m_fullFidelityBars.insert(m_varianceChannelId, std::make_shared<QList<LogBar>>(QList<LogBar>{bar}));
}

void LogDataModel::updateVariancePreviewBar()
{
    if (m_varianceChannelId.raw() == 0)
        return;
    LogBar bar;
    // The series' distances carry this log's offset; the preview adds it back when it turns log
    // times into x, so it is taken off here and the offset counts once.
    for (const QPointF &p : std::as_const(m_varianceSeries))
        bar.addPoint(QPointF(m_timeToDistanceConverter.distanceToTime(p.x() - m_offsetDistance), p.y()));
    const SharedBars bars = std::make_shared<QList<LogBar>>(QList<LogBar>{bar});
    toXAxisBars(bars);
    m_previewBars.insert(m_varianceChannelId, bars);
}

double LogDataModel::varianceAt(LogXValue position) const
{
    if (m_referenceDistanceToTime.isEmpty() || m_varianceSeries.isEmpty())
        return kNaN;
    double d = position;
    if (m_xAxisMode == XAxis::Time) {
        const QList<DistanceTimePair> &r = m_referenceDistanceToTime;
        if (!(position > r.constFirst().time && position < r.constLast().time))
            return kNaN;
        const auto after = std::upper_bound(r.cbegin(), r.cend(), position,
                                            [](double x, const DistanceTimePair &p) { return x < p.time; });
        if (after == r.cend() || after == r.cbegin())
            return kNaN;
        const DistanceTimePair &lo = *(after - 1);
        d = linearInterpolate(lo.time, after->time, lo.distance, after->distance, position);
        if (std::isnan(d))
            return kNaN;
    }
    const auto p = std::upper_bound(m_varianceSeries.cbegin(), m_varianceSeries.cend(), d,
                                    [](double x, const QPointF &q) { return x < q.x(); });
    if (p == m_varianceSeries.cend())
        return kNaN;
    if (p == m_varianceSeries.cbegin())
        return p->y();
    const QPointF &lo = *(p - 1);
    return linearInterpolate(lo.x(), p->x(), lo.y(), p->y(), d);
}

bool LogDataModel::set_trackMapInformation(const TrackMapInformation &trackMapInformation)
{
    if (m_trackMapInformation == trackMapInformation)
        return false;
    m_trackMapInformation = trackMapInformation;
    emit trackMapInformationChanged(trackMapInformation);
    return true;
}

LogDataModel::TrackChoice LogDataModel::chooseTrack(const QList<TrackFileSummaryInformation> &available,
                                                    const TrackCoordinate &position, double spread,
                                                    const TrackChoice &current)
{
    if (std::isnan(position.x()) || std::isnan(position.y()) || std::isnan(position.z()) || !(spread <= 1.0))
        return current;
    TrackChoice choice;
    choice.shortList = tracksNearPosition(available, position);
    choice.index = preferredTrackIndex(choice.shortList, position);
    return choice;
}

void LogDataModel::refreshAvailableTracks()
{
    m_availableTracks = availableTrackFiles();
    selectCorrectRaceTrack();
}

void LogDataModel::selectCorrectRaceTrack()
{
    const CarPathCoordinateManager::PathReference reference = m_carPathCoordinateManager->pathReference();
    const TrackChoice choice = chooseTrack(m_availableTracks, reference.position, reference.spread,
                                           {m_trackMapShortList, m_trackMapShortListIndex});
    m_trackMapShortList = choice.shortList;
    m_trackMapShortListIndex = choice.index;
    emit trackMapSelectionShortlistRevised(m_trackMapShortList, m_trackMapShortListIndex);
    applyShortListedTrack();
}

void LogDataModel::applyShortListedTrack()
{
    TrackMapInformation track;
    if (m_trackMapShortListIndex >= 0 && m_trackMapShortListIndex < m_trackMapShortList.size())
        track = loadTrackDefinition(m_trackMapShortList.at(m_trackMapShortListIndex).filePath).mapInformation;
    m_trackMapInformation = track;
    // Announced even when unchanged: the views and the milestones follow every choice.
    emit trackMapInformationChanged(m_trackMapInformation);
}

void LogDataModel::pickFinalTrackMapFromTrackMapShortList(int shortListIndex)
{
    m_trackMapShortListIndex = shortListIndex;
    applyShortListedTrack();
}

// The speed or trigger channel as a user channel: its values come from the maths outputs
// through the full-fidelity loader.
void LogDataModel::loadUserChannelAtFullFidelity(KavoriId::Raw id)
{
    if (!m_fullFidelityIds.contains(KavoriId(id)))
        m_fullFidelityIds.append(KavoriId(id));
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);
    m_fullFidelityBarsLoader->addAllMathChannelValues(true);
    refreshSpeedAndTriggerMathSeries();
}

// ---- drag-race markers ------------------------------------------------------------------------

void LogDataModel::switchDragEventTriggerChannel(KavoriId::Raw id)
{
    m_dragEventTriggerChannelId = id;
    if (!m_logFile)
        return;
    if (isRegistryUserChannel(id))
        loadUserChannelAtFullFidelity(id);
    m_dragRaceEventGenerator.setTriggerChannel(id);
}

void LogDataModel::generateDragRaceEventsAtCursor()
{
    m_dragRaceEventGenerator.generateMarkersAt(m_cursors.at(0).position);
    emitEventPoints();
}

LogXValue LogDataModel::generateDragRaceEventsFromTriggerChannel()
{
    const auto toAxis = [this](double time) { return timeToXAxis(time) + m_offsetX; };
    const double t = isRegistryUserChannel(m_dragEventTriggerChannelId)
        ? m_dragRaceEventGenerator.generateFromTriggerSamples(m_dragTriggerMathSeries, toAxis)
        : m_dragRaceEventGenerator.generateFromTriggerChannel(m_logFile, toAxis);

    // Without a launch or a selected lap there is nothing to line up: a NaN offset would make
    // every x offset of the model NaN.
    double offset = kNaN;
    if (!std::isnan(t) && m_selectedLapIndex >= 0 && m_selectedLapIndex < m_logFileSummary.laps.size()) {
        const LapSummary &lap = m_logFileSummary.laps.at(m_selectedLapIndex);
        if (m_xAxisMode == XAxis::Time)
            offset = (lap.startTimeUs - t) / 1000000.0;
        else if (m_xAxisMode == XAxis::Distance)
            offset = lap.startDistance - timeToXAxis(t);
        if (std::isfinite(offset))
            applyLapOffset(m_selectedLapIndex, offset);
        else
            offset = kNaN;
    }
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
    if (!m_channelRegistry)
        return QString();
    const ChannelIdToProperties &properties = m_channelRegistry->channelProperties();
    const auto it = properties.constFind(id);
    return it == properties.cend() ? QString() : it->name;
}

void LogDataModel::saveOverlay()
{
    QString error;
    if (m_logFileOverlay.saveLogFileOverlay(&error))
        return;
    qWarning().noquote() << "LogFileOverlay save failed:" << error;
    const QString path = m_openPathAndFileName.isEmpty() ? m_logFileOverlay.logPath : m_openPathAndFileName;
    emit overlaySaveFailed(path, error);
}

void LogDataModel::refreshAfterCorrection()
{
    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
}

bool LogDataModel::setChannelOverlay(KavoriId channelId, double scale, double offset)
{
    // A NaN or infinite correction would turn every value of the channel into NaN, and be saved.
    if (channelId.raw() == 0 || !std::isfinite(scale) || !std::isfinite(offset))
        return false;
    const LogFileOverlay::ChannelOverlay current = m_logFileOverlay.channelOverlay(channelId);
    LogFileOverlay::ChannelOverlay entry = current;
    entry.scale = scale;
    entry.offset = offset;
    const QString name = currentChannelName(channelId);
    if (!name.isEmpty())
        entry.name = name;
    if (scale == current.scale && offset == current.offset && entry.name == current.name)
        return false;
    const bool changed = std::abs(current.scale - scale) >= 1e-12 || std::abs(current.offset - offset) >= 1e-12;
    m_logFileOverlay.setChannelOverlay(channelId, entry);
    saveOverlay();
    if (changed)
        refreshAfterCorrection();
    return changed;
}

bool LogDataModel::setChannelScale(KavoriId channelId, double scale)
{
    return setChannelOverlay(channelId, scale, m_logFileOverlay.channelOverlay(channelId).offset);
}

bool LogDataModel::setChannelOffset(KavoriId channelId, double offset)
{
    return setChannelOverlay(channelId, m_logFileOverlay.channelOverlay(channelId).scale, offset);
}

bool LogDataModel::clearChannelOverlay(KavoriId channelId)
{
    return setChannelOverlay(channelId, 1.0, 0.0);
}

bool LogDataModel::setConstantOverride(KavoriId channelId, double value)
{
    if (channelId.raw() == 0 || !std::isfinite(value))
        return false;
    const QString name = currentChannelName(channelId);
    if (m_logFileOverlay.hasConstantOverride(channelId)
        && std::abs(m_logFileOverlay.constantOverride(channelId, value) - value) < 1e-12) {
        if (!name.isEmpty()) {
            m_logFileOverlay.setConstantOverride(channelId, value, name);
            saveOverlay();
        }
        return false;
    }
    m_logFileOverlay.setConstantOverride(channelId, value, name);
    saveOverlay();
    return true;
}

bool LogDataModel::clearConstantOverride(KavoriId channelId)
{
    if (channelId.raw() == 0 || !m_logFileOverlay.hasConstantOverride(channelId))
        return false;
    m_logFileOverlay.clearConstantOverride(channelId);
    saveOverlay();
    return true;
}

bool LogDataModel::clearAllConstantOverrides()
{
    if (m_logFileOverlay.constants.isEmpty())
        return false;
    m_logFileOverlay.clearAllConstantOverrides();
    saveOverlay();
    return true;
}

bool LogDataModel::setLogNotes(const QString &notes)
{
    if (notes == m_logFileOverlay.notes)
        return false;
    m_logFileOverlay.notes = notes;
    saveOverlay();
    return true;
}

void LogDataModel::adoptChannelOverlay(LogFileOverlay overlay)
{
    m_logFileOverlay = std::move(overlay);
    refreshAfterCorrection();
}

void LogDataModel::adoptLogFileOverlay(const LogFileOverlay &overlay)
{
    m_logFileOverlay = overlay;
}
