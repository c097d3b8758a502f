#include "loglapaggregator.h"

#include "carpathcoordinatemanager.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "racemilestonegenerator.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint kIntervalBars = 1000;

// Runs one step and writes its duration under `label` to the debug log.
template<typename F>
void timed(const char *label, F &&step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    qDebug() << label << timer.elapsed() << "ms";
}

} // namespace

// Marks a model as inside one of its own emissions while a handler of the aggregator runs, so
// that a removal reached from there defers the deletion to the event loop.
class LogLapAggregator::EmissionScope
{
public:
    EmissionScope(LogLapAggregator *aggregator, const QObject *model) : m_aggregator(aggregator), m_model(model)
    {
        ++aggregator->m_emissionDepth[model];
    }
    ~EmissionScope()
    {
        if (!m_aggregator)
            return;
        auto it = m_aggregator->m_emissionDepth.find(m_model);
        if (it != m_aggregator->m_emissionDepth.end() && --it.value() <= 0)
            m_aggregator->m_emissionDepth.erase(it);
    }
    EmissionScope(const EmissionScope &) = delete;
    EmissionScope &operator=(const EmissionScope &) = delete;

private:
    QPointer<LogLapAggregator> m_aggregator;
    const QObject *m_model;
};

// ---- construction -----------------------------------------------------------------------------

LogLapAggregator::LogLapAggregator(QObject *parent, const QString &pathAndFilename, LogChannelRegistry *channelRegistry,
                                   PellarisMathsEvaluator *mathsEvaluator, XAxis::XAxisMode xAxisMode,
                                   KavoriId::Raw speedChannelId, KavoriId::Raw dragEventTriggerChannelId,
                                   LogXValue leftX, LogXValue rightX)
    : QObject(parent), m_filePath(pathAndFilename), m_channelRegistry(channelRegistry), m_mathsEvaluator(mathsEvaluator)
{
    LogDataModel *model = nullptr;
    timed("LogLapAggregator: LogDataModel construction took", [&] { model = createModel(); });
    m_models.insert(kWholeFile, model);
    m_referenceModel = model;
    m_fileIdentifier = FileIdentifier(m_filePath, -1);

    // Before the own handlers exist: the one model is told directly, without a conversion.
    set_speedChannelId(speedChannelId);
    set_dragEventTriggerChannelId(dragEventTriggerChannelId);
    set_xAxisMode(xAxisMode);
    model->set_speedChannelId(speedChannelId);
    model->set_dragEventTriggerChannelId(dragEventTriggerChannelId);
    model->set_xAxisMode(xAxisMode);

    m_dataIntervalStart = leftX;
    m_dataIntervalEnd = rightX;

    connectForwardedFailures(model);
    connectReferenceSummary();
    connectOwnPropertyHandlers();
    m_firstModel = model;
    connectProgressOfTheFirstModel();
}

LogLapAggregator::~LogLapAggregator()
{
    // The models die with this object as its children, after this destructor: nothing they emit
    // on the way may reach the half-destroyed aggregator.
    for (LogDataModel *model : findChildren<LogDataModel *>(Qt::FindDirectChildrenOnly))
        disconnect(model, nullptr, this, nullptr);
}

template<typename F>
void LogLapAggregator::forEachModel(F &&call)
{
    QList<std::pair<int, QPointer<LogDataModel>>> models;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        models.append({it.key(), it.value()});
    for (const auto &[key, model] : std::as_const(models))
        if (model && m_models.value(key, nullptr) == model)
            call(model.data());
}

LogDataModel *LogLapAggregator::createModel()
{
    return new LogDataModel(this, m_channelRegistry, m_mathsEvaluator);
}

void LogLapAggregator::connectForwardedFailures(LogDataModel *model)
{
    connect(model, &LogDataModel::fileOpenFailed, this, [this, model](const QString &message) {
        EmissionScope scope(this, model);
        emit fileOpenFailed(message);
    });
    connect(model, &LogDataModel::fileOpenedIncomplete, this, [this, model](const QString &message) {
        EmissionScope scope(this, model);
        emit fileOpenedIncomplete(message);
    });
    connect(model, &LogDataModel::overlaySaveFailed, this, [this, model](const QString &path, const QString &error) {
        EmissionScope scope(this, model);
        emit overlaySaveFailed(path, error);
    });
}

void LogLapAggregator::connectProgressOfTheFirstModel()
{
    LogDataModel *model = m_firstModel;
    if (!model)
        return;
    connect(model, &LogDataModel::fileOpenFractionChanged, this, [this, model](float fraction) {
        EmissionScope scope(this, model);
        emit fileOpenFractionChanged(fraction);
    });
    connect(model, &LogDataModel::aggsFractionChanged, this, [this, model](float fraction) {
        EmissionScope scope(this, model);
        emit aggsFractionChanged(fraction);
    });
}

void LogLapAggregator::connectOwnPropertyHandlers()
{
    connect(this, &LogLapAggregator::normalFidelityIdsChanged, this, [this](const QList<KavoriId> &ids) {
        forEachModel([&](LogDataModel *model) { model->set_normalFidelityIds(ids); });
        sendPreviews();
        refreshSectionIntervals();
    });
    connect(this, &LogLapAggregator::fullFidelityIdsChanged, this, [this](const QList<KavoriId> &ids) {
        forEachModel([&](LogDataModel *model) { model->set_fullFidelityIds(ids); });
        sendPreviews();
        refreshSectionIntervals();
    });
    connect(this, &LogLapAggregator::measuredIdsChanged, this, [this](const QList<KavoriId> &ids) {
        bool computed = false;
        forEachModel([&](LogDataModel *model) { computed = model->set_measuredIds(ids) || computed; });
        if (computed)
            sendCursorMeasurements();
    });
    connect(this, &LogLapAggregator::xAxisModeChanged, this, [this](XAxis::XAxisMode mode) {
        forEachModel([&](LogDataModel *model) { model->set_xAxisMode(mode); });
        runFullChain();
    });
    connect(this, &LogLapAggregator::dragEventTriggerChannelIdChanged, this, [this](KavoriId::Raw id) {
        forEachModel([&](LogDataModel *model) { model->set_dragEventTriggerChannelId(id); });
        runFullChain();
    });
    connect(this, &LogLapAggregator::linePlotBarsQuantityChanged, this, [this](int quantity) {
        forEachModel([&](LogDataModel *model) { model->set_linePlotBarsQuantity(quantity); });
        refreshSectionIntervals();
        sendPreviews();
    });
}

// ---- accessors --------------------------------------------------------------------------------

QSet<LapIdentifier> LogLapAggregator::lapIdentifiers() const
{
    QSet<LapIdentifier> ids;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        if (it.key() >= 0)
            ids.insert(LapIdentifier(m_fileIdentifier.first, it.key()));
    return ids;
}

QList<KavoriId> LogLapAggregator::lapChannelsWithLogMessages(const LapIdentifier &lapId) const
{
    const LogDataModel *model = m_models.value(lapId.second, nullptr);
    return model ? model->channelsWithLogMessages() : QList<KavoriId>();
}

QList<LogBar> LogLapAggregator::lapFullFidelityBars(KavoriId channelId, double startTime, double endTime) const
{
    if (m_models.isEmpty())
        return {};
    return m_models.first()->fullFidelityBarsOfChannel(channelId, startTime, endTime);
}

LogXValue LogLapAggregator::lapsLeftXBoundary() const
{
    double left = kLargest;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        if (it.key() >= 0 && !std::isnan(it.value()->leftXBoundary()))
            left = std::min(left, it.value()->leftXBoundary());
    return left;
}

LogXValue LogLapAggregator::lapsRightXBoundary() const
{
    double right = kLowest;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        if (it.key() >= 0 && !std::isnan(it.value()->rightXBoundary()))
            right = std::max(right, it.value()->rightXBoundary());
    return right;
}

double LogLapAggregator::referenceStartTime() const
{
    return m_referenceModel ? m_referenceModel->startTime() : kNaN;
}

double LogLapAggregator::referenceEndTime() const
{
    return m_referenceModel ? m_referenceModel->endTime() : kNaN;
}

LogFile *LogLapAggregator::referenceLogFile() const
{
    return m_referenceModel ? m_referenceModel->logFile() : nullptr;
}

const LogFileOverlay *LogLapAggregator::logOverlay() const
{
    return m_referenceModel ? m_referenceModel->logOverlay() : nullptr;
}

LogDataModel *LogLapAggregator::referenceLapModel() const
{
    return m_referenceLapIndex >= 0 ? m_models.value(m_referenceLapIndex, nullptr) : nullptr;
}

// ---- opening and laps -------------------------------------------------------------------------

void LogLapAggregator::openFile()
{
    openFile(m_referenceModel, m_filePath);
}

void LogLapAggregator::openFile(LogDataModel *model, const QString &path)
{
    if (!model)
        return;
    QString localPath = path;
    const QUrl url(path, QUrl::TolerantMode);
    if (url.isLocalFile())
        localPath = url.toLocalFile();
    // The whole open runs inside this emission.
    timed("LogLapAggregator::openFile: openLogFile total took", [&] { emit model->openLogFile(localPath); });
    timed("LogLapAggregator::openFile: post-open sends took", [&] {
        sendLogLoaded();
        sendCoordinateSystem();
        sendCarPathCoordinates();
        sendCarPathTemporalCoordinates();
        sendTrackInformation();
        sendSectorGroupsAndMilestones();
    });
}

void LogLapAggregator::updateLapsAndOffsets(const QList<LapAndOffset> &laps, int referenceIndex,
                                            const LapIDToInt &markers)
{
    m_selectedLapMarkers = markers;
    const bool referenceChanged = referenceIndex >= 0 && referenceIndex != m_referenceLapIndex;
    m_referenceLapIndex = referenceIndex;

    QSet<int> listed;
    for (const LapAndOffset &lap : laps)
        listed.insert(lap.first);
    // The map's keys ascend, so laps leave in section order.
    const QList<int> keys = m_models.keys();
    for (int key : keys)
        if (key != kWholeFile && !listed.contains(key))
            removeLap(key);

    for (const LapAndOffset &lap : laps)
        addOrUpdateLapAndOffset(lap.first, lap.second, referenceChanged);
    sendSectorGroupsAndMilestones();
}

void LogLapAggregator::addOrUpdateLapAndOffset(int i, double offsetX, bool referenceChanged)
{
    if (i < 0 || i >= m_logFileSummary.laps.size())
        return;
    const bool newReference = referenceChanged && m_referenceLapIndex >= 0 && i == m_referenceLapIndex;
    const auto selectLapLength = [this, i](LogDataModel *model, const char *label) {
        const auto [end, start] = lapInterval(i);
        const auto length = end - start;
        m_dataIntervalStart = 0;
        m_dataIntervalEnd = length;
        if (label)
            timed(label, [&] { model->selectDataInterval(0, length, kIntervalBars); });
        else
            model->selectDataInterval(0, length, kIntervalBars);
    };
    const auto cloneOrOpen = [this](LogDataModel *model) {
        if (!model->cloneSessionFrom(m_referenceModel))
            openFile(model, m_filePath);
    };

    LogDataModel *model = m_models.value(i, nullptr);
    if (model) {
        model->applyLapOffset(i, offsetX);
        if (newReference)
            selectLapLength(model, nullptr);
    } else {
        LogDataModel *wholeFile = m_models.value(kWholeFile, nullptr);
        const bool reused = wholeFile != nullptr;
        if (reused) {
            // The file is in memory already: the first lap takes the whole-file model over.
            m_loadingLaps.insert(i);
            disconnect(wholeFile, nullptr, this, nullptr);
            setUpLapModel(i, wholeFile);
            m_models.remove(kWholeFile);
            m_models.insert(i, wholeFile);
            wholeFile->applyLapOffset(i, offsetX);
            m_loadingLaps.remove(i);
            timed("addOrUpdateLapAndOffset: switchXAxisMode took", [&] { wholeFile->switchXAxisMode(m_xAxisMode); });
            model = wholeFile;
        } else {
            // Loading from its creation on: handing the settings over already yields bars.
            m_loadingLaps.insert(i);
            model = setUpLapModel(i, nullptr);
            m_models.insert(i, model);
            model->setPendingLapOffset(i, offsetX);
        }

        if (newReference) {
            m_referenceMilestones = m_referenceModel ? m_referenceModel->raceMilestones(false)
                                                     : QList<RaceMilestoneInformation>();
            selectLapLength(model, "addOrUpdateLapAndOffset: selectDataInterval#1 took");
            if (reused) {
                timed("addOrUpdateLapAndOffset: milestones+inaugural took", [&] {
                    emit trackMapInformationChanged(model->trackMapInformation());
                    model->sendInauguralFileInformation();
                });
                timed("addOrUpdateLapAndOffset: selectDataInterval#2 took",
                      [&] { model->selectDataInterval(m_dataIntervalStart, m_dataIntervalEnd, kIntervalBars); });
            } else {
                cloneOrOpen(model);
                model->sendInauguralFileInformation();
            }
        } else {
            if (!reused) {
                timed("addOrUpdateLapAndOffset: clone/open took", [&] { cloneOrOpen(model); });
                model->sendInauguralFileInformation();
            }
            model->sendInauguralFileInformation();
            model->selectDataInterval(m_dataIntervalStart, m_dataIntervalEnd, kIntervalBars);
        }

        if (!reused) {
            // Still loading while the offset goes in: those bars are not the lap's final ones.
            model->applyLapOffset(i, offsetX);
            m_loadingLaps.remove(i);
            model->selectDataInterval(m_dataIntervalStart, m_dataIntervalEnd, kIntervalBars);
        }
    }

    const LapIdentifier id(m_filePath, i);
    const auto marker = m_selectedLapMarkers.constFind(id);
    if (marker != m_selectedLapMarkers.cend()) {
        if (marker.value() == 0) {
            model->setVarianceInputs(KavoriId(0), {}, {});
            timed("addOrUpdateLapAndOffset: getOffsetTimeDistanceData took", [&] {
                std::tie(m_referenceDistanceToTime,
                         m_referenceVarianceResetIndicies) = model->getOffsetTimeDistanceData();
            });
            emit referenceDistanceToTimeChanged(m_referenceDistanceToTime, m_referenceVarianceResetIndicies);
        } else {
            model->setVarianceInputs(LogChannelRegistry::hardCodedChannelId(marker.value()), m_referenceDistanceToTime,
                                     m_referenceVarianceResetIndicies);
        }
    }

    // A summary adopted on the way may have fewer laps.
    if (i < m_logFileSummary.laps.size())
        m_logFileSummary.laps[i].offsetX = offsetX;
    updateNoDistanceData();
    timed("addOrUpdateLapAndOffset: end sends took", [&] {
        refreshSectionIntervals();
        sendPreviews();
        sendCursorMeasurements();
        sendCoordinateSystem();
        sendCarPathCoordinates();
        sendCarPathTemporalCoordinates();
        sendSectorGroupsAndMilestones();
    });
}

LogDataModel *LogLapAggregator::setUpLapModel(int i, LogDataModel *model)
{
    if (!model) {
        model = createModel();
        if (m_linePlotBarsQuantity > 0 && m_linePlotBarsQuantity != model->linePlotBarsQuantity())
            model->set_linePlotBarsQuantity(m_linePlotBarsQuantity);
    }
    if (model == m_referenceModel)
        connectReferenceSummary();

    connect(model, &LogDataModel::busyChanged, this, [this, model](bool) {
        EmissionScope scope(this, model);
        updateBusy();
    });
    connect(model, &LogDataModel::noDistanceDataChanged, this, [this, model](bool) {
        EmissionScope scope(this, model);
        updateNoDistanceData();
    });
    connect(model, &LogDataModel::eventPointsChanged, this,
            [this, model, i](const QList<EventPoint> &points, const QMap<KavoriId, ChannelProperties> &properties) {
                EmissionScope scope(this, model);
                emit eventPointsChanged(LapIdentifier(m_filePath, i), points, properties);
            });
    connect(model, &LogDataModel::barsChanged, this,
            [this, model, i](const ChannelIDToSharedBars &normalFidelityBars,
                             const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                             LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                             const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated) {
                if (m_loadingLaps.contains(i))
                    return;
                EmissionScope scope(this, model);
                emit lapsBarsChanged(LapIdentifier(m_filePath, i), normalFidelityBars, fullFidelityBars, leftXBoundary,
                                     rightXBoundary, leftX, rightX, cursorPositions, fullFidelityUpdated);
            });
    connectForwardedFailures(model);
    if (model == m_firstModel)
        connectProgressOfTheFirstModel();

    model->set_normalFidelityIds(m_normalFidelityIds);
    model->set_fullFidelityIds(m_fullFidelityIds);
    model->set_measuredIds(m_measuredIds);
    model->switchSpeedChannel(m_speedChannelId);
    model->set_dragEventTriggerChannelId(m_dragEventTriggerChannelId);
    model->set_xAxisMode(m_xAxisMode);

    updateNoDistanceData();
    refreshSectionIntervals();
    sendPreviews();
    sendCursorMeasurements();
    return model;
}

void LogLapAggregator::disposeOfModel(LogDataModel *model)
{
    if (model == m_referenceModel)
        m_referenceModel = nullptr;
    if (model == m_firstModel)
        m_firstModel = nullptr;
    disconnect(model, nullptr, this, nullptr);
    // A borrowed log is released, an owned one closed; borrowers keep their share of it.
    emit model->closeLogFile();
    if (m_emissionDepth.value(model) > 0) {
        m_emissionDepth.remove(model);
        model->deleteLater();
    } else {
        delete model;
    }
}

void LogLapAggregator::removeLap(int i)
{
    const auto found = m_models.constFind(i);
    if (found == m_models.cend())
        return;
    LogDataModel *model = found.value();
    LogDataModel *wholeFile = m_models.value(kWholeFile, nullptr);

    if (model->borrowsLogFile() || (wholeFile && !wholeFile->borrowsLogFile())) {
        disposeOfModel(model);
        m_models.remove(i);
        pickReferenceModel();
    } else {
        // The model holding the file stays, as the whole-file model: others may borrow from it.
        if (wholeFile) {
            disposeOfModel(wholeFile);
            m_models.remove(kWholeFile);
        }
        m_models.remove(i);
        m_models.insert(kWholeFile, model);
        disconnect(model, nullptr, this, nullptr);
        model->clearNonLogFileDragEvents();
        m_referenceModel = model;
        // The demoted model is the reference: its summary, and a failure to save the overlay it
        // now holds for the file, must still reach the aggregator, and the first model goes on
        // reporting its progress.
        connectForwardedFailures(model);
        if (model == m_firstModel)
            connectProgressOfTheFirstModel();
        connectReferenceSummary();
    }

    updateBusy();
    updateNoDistanceData();
    emit lapRemoved(LapIdentifier(m_filePath, i));
}

void LogLapAggregator::pickReferenceModel()
{
    LogDataModel *pick = m_models.value(kWholeFile, nullptr);
    if (!pick) {
        for (LogDataModel *model : std::as_const(m_models)) {
            if (!model->borrowsLogFile()) {
                pick = model;
                break;
            }
        }
    }
    if (!pick && !m_models.isEmpty())
        pick = m_models.first();
    m_referenceModel = pick;
    connectReferenceSummary();
}

void LogLapAggregator::connectReferenceSummary()
{
    if (!m_referenceModel)
        return;
    LogDataModel *model = m_referenceModel;
    disconnect(model, &LogDataModel::logFileSummaryChanged, this, nullptr);
    connect(model, &LogDataModel::logFileSummaryChanged, this, [this, model](const LogFileSummary &summary) {
        EmissionScope scope(this, model);
        adoptReferenceSummary(summary);
    });
}

void LogLapAggregator::adoptReferenceSummary(const LogFileSummary &summary)
{
    QList<double> offsets;
    for (int index = 0; index < summary.laps.size(); ++index)
        offsets.append(index < m_logFileSummary.laps.size() ? m_logFileSummary.laps.at(index).offsetX : 0.0);

    m_logFileSummary.fileIdentifier = summary.fileIdentifier;
    m_logFileSummary.fileName = summary.fileName;
    m_logFileSummary.pathAndFileName = summary.pathAndFileName;
    m_logFileSummary.laps = summary.laps;
    for (int index = 0; index < m_logFileSummary.laps.size(); ++index)
        m_logFileSummary.laps[index].offsetX = offsets.at(index);
    setLapOffsetBounds(m_logFileSummary);

    m_referenceMilestones = m_referenceModel ? m_referenceModel->raceMilestones(false)
                                             : QList<RaceMilestoneInformation>();
    emit logFileSummaryChanged(m_logFileSummary);
    sendSectorGroupsAndMilestones();
}

LogLapAggregator::Interval LogLapAggregator::lapInterval(int i) const
{
    const Interval none{kNaN, kNaN};
    if (i < 0)
        return none;
    if (m_referenceMilestones.isEmpty()) {
        if (!m_referenceModel)
            return none;
        return {m_referenceModel->rightXBoundary(), m_referenceModel->leftXBoundary()};
    }
    const std::optional<RaceMilestoneInformation> lap = nthLapStartMilestone(m_referenceMilestones, i);
    if (!lap)
        return none;
    double start = lap->startX;
    double end = lap->endX;
    if (!std::isnan(lap->startTime) && !std::isnan(lap->endTime) && lap->endTime > lap->startTime) {
        start = m_referenceModel ? m_referenceModel->timeToXAxis(lap->startTime) : lap->startTime;
        end = m_referenceModel ? m_referenceModel->timeToXAxis(lap->endTime) : lap->endTime;
    }
    if (std::isnan(start) || std::isnan(end) || !(end > start))
        return none;
    return {end, start};
}

// ---- gathered outputs -------------------------------------------------------------------------

void LogLapAggregator::setLapOffsetBounds(LogFileSummary &summary) const
{
    // Offsets are seconds on a time axis, where the models count microseconds.
    const double divisor = m_xAxisMode == XAxis::Time ? 1000000.0 : 1.0;
    for (LapSummary &lap : summary.laps) {
        lap.minimumOffsetX = m_dataIntervalStart / divisor;
        lap.maximumOffsetX = m_dataIntervalEnd / divisor;
    }
}

void LogLapAggregator::refreshSectionIntervals()
{
    setLapOffsetBounds(m_logFileSummary);
    emit logFileSummaryChanged(m_logFileSummary);
}

void LogLapAggregator::sendPreviews()
{
    ChannelIDToMultipleSharedBars previews;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        const ChannelIDToSharedBars bars = it.value()->previewBars();
        for (auto channel = bars.cbegin(); channel != bars.cend(); ++channel)
            if (channel.value())
                previews[channel.key()].insert(it.key(), channel.value());
    }
    emit previewsUpdated(previews);
}

ChannelIDToMultipleLapLogMultipleCursorYValues
LogLapAggregator::gatherCursorMeasurements(const QMap<int, QList<CursorInformation>> &cursorsBySection)
{
    ChannelIDToMultipleLapLogMultipleCursorYValues measurements;
    for (auto it = cursorsBySection.cbegin(); it != cursorsBySection.cend(); ++it) {
        const QList<CursorInformation> &cursors = it.value();
        const qsizetype n = cursors.size();
        for (qsizetype j = 0; j < n; ++j) {
            const ChannelIDToLogYValue &values = cursors.at(j).values;
            for (auto value = values.cbegin(); value != values.cend(); ++value) {
                QList<double> &list = measurements[value.key()][it.key()];
                if (list.size() < n)
                    list.resize(n);
                list[j] = value.value();
            }
        }
    }
    return measurements;
}

void LogLapAggregator::sendCursorMeasurements()
{
    QMap<int, QList<CursorInformation>> cursors;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        cursors.insert(it.key(), it.value()->cursors());
    const ChannelIDToMultipleLapLogMultipleCursorYValues measurements = gatherCursorMeasurements(cursors);
    if (LogDataModel *reference = referenceLapModel()) {
        emit cursorMeasurementsUpdate(reference->cursors(), measurements);
        reference->clearPositionsSwapped();
    } else {
        emit cursorMeasurementsUpdate({}, measurements);
    }
}

void LogLapAggregator::sendCoordinateSystem()
{
    if (m_models.isEmpty())
        return;
    if (m_models.size() == 1 && m_models.contains(kWholeFile)) {
        // No lap is compared: nothing to place on the shared axis yet.
        emit coordinateSystemChanged(kNaN, kNaN, kNaN, kNaN, {}, kNaN, QString(), XAxis::Time, kNaN);
        emit logFileSummaryChanged(m_logFileSummary);
        return;
    }
    m_referenceMilestones = m_referenceModel ? m_referenceModel->raceMilestones(false)
                                             : QList<RaceMilestoneInformation>();
    double left = kLargest;
    double right = kLowest;
    for (const LogDataModel *model : std::as_const(m_models)) {
        if (!std::isnan(model->leftXBoundary()))
            left = std::min(left, model->leftXBoundary());
        if (!std::isnan(model->rightXBoundary()))
            right = std::max(right, model->rightXBoundary());
        if (!std::isnan(model->visibleLeftX()) && !std::isnan(model->visibleRightX())) {
            m_dataIntervalStart = model->visibleLeftX();
            m_dataIntervalEnd = model->visibleRightX();
        }
    }
    if (const LogDataModel *reference = referenceLapModel()) {
        emit coordinateSystemChanged(left, right, reference->visibleLeftX(), reference->visibleRightX(),
                                     reference->cursorPositions(), reference->xAxisScaleFactor(),
                                     reference->xAxisTitle(), XAxis::XAxisMode(reference->currentXAxisMode()),
                                     reference->offsetX());
    } else {
        emit coordinateSystemChanged(left, right, kNaN, kNaN, {}, kNaN, QString(), XAxis::Time, kNaN);
    }
    emit logFileSummaryChanged(m_logFileSummary);
}

void LogLapAggregator::sendCarPathCoordinates()
{
    if (m_models.isEmpty())
        return;
    LapIndexToCarPathTemporalCoordinates temporal;
    LapIndexToCarPathSpatialCoordinates spatial;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        const CarPathCoordinateManager *path = it.value()->carPathCoordinateManager();
        temporal.insert(it.key(), path->temporalCoordinates());
        spatial.insert(it.key(), path->spatialCoordinates());
    }
    emit carPathCoordinatesChanged(temporal, spatial);
}

void LogLapAggregator::sendCarPathTemporalCoordinates()
{
    LapIndexToCarPathTemporalCoordinates temporal;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        temporal.insert(it.key(), it.value()->carPathCoordinateManager()->temporalCoordinates());
    emit carPathTemporalCoordinateSystemChanged(temporal);
}

void LogLapAggregator::sendSectorGroupsAndMilestones()
{
    const LogDataModel *reference = referenceLapModel();
    if (!reference)
        return;
    emit sectorGroupsChanged(reference->sectorGroups());
    m_raceMilestones = reference->raceMilestones(true);
    emit raceMilestonesChanged(m_raceMilestones);
}

void LogLapAggregator::sendTrackInformation()
{
    const LogDataModel *reference = referenceLapModel();
    if (!reference)
        return;
    emit trackMapInformationChanged(reference->trackMapInformation());
    emit trackMapSelectionShortlistRevised(reference->trackMapShortList(), reference->trackMapShortListIndex());
}

void LogLapAggregator::sendLogLoaded()
{
    double left = kLargest;
    double right = kLowest;
    double start = kLargest;
    double end = kLowest;
    for (const LogDataModel *model : std::as_const(m_models)) {
        if (!std::isnan(model->leftXBoundary()))
            left = std::min(left, model->leftXBoundary());
        if (!std::isnan(model->rightXBoundary()))
            right = std::max(right, model->rightXBoundary());
        if (!std::isnan(model->startTime()))
            start = std::min(start, model->startTime());
        if (!std::isnan(model->endTime()))
            end = std::max(end, model->endTime());
    }
    emit logLoaded(left, right, start, end);
}

void LogLapAggregator::runFullChain()
{
    refreshSectionIntervals();
    sendPreviews();
    sendCursorMeasurements();
    sendCoordinateSystem();
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
    sendSectorGroupsAndMilestones();
}

// ---- busy and distance state ------------------------------------------------------------------

void LogLapAggregator::updateBusy()
{
    // The whole-file model does not count: with no lap left nothing is shown as busy.
    bool busy = false;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        busy = busy || (it.key() >= 0 && it.value()->busy());
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(m_busy);
}

void LogLapAggregator::updateNoDistanceData()
{
    bool noDistanceData = false;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        noDistanceData = noDistanceData || (it.key() >= 0 && it.value()->noDistanceData());
    if (noDistanceData == m_noDistanceData)
        return;
    m_noDistanceData = noDistanceData;
    emit noDistanceDataChanged(m_noDistanceData);
}

// ---- properties -------------------------------------------------------------------------------

bool LogLapAggregator::set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds)
{
    if (m_normalFidelityIds == normalFidelityIds)
        return false;
    m_normalFidelityIds = normalFidelityIds;
    emit normalFidelityIdsChanged(m_normalFidelityIds);
    return true;
}

bool LogLapAggregator::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    if (m_fullFidelityIds == fullFidelityIds)
        return false;
    m_fullFidelityIds = fullFidelityIds;
    emit fullFidelityIdsChanged(m_fullFidelityIds);
    return true;
}

bool LogLapAggregator::set_measuredIds(const QList<KavoriId> &measuredIds)
{
    if (m_measuredIds == measuredIds)
        return false;
    m_measuredIds = measuredIds;
    emit measuredIdsChanged(m_measuredIds);
    return true;
}

bool LogLapAggregator::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    if (m_xAxisMode == xAxisMode)
        return false;
    m_xAxisMode = xAxisMode;
    emit xAxisModeChanged(m_xAxisMode);
    return true;
}

bool LogLapAggregator::set_speedChannelId(KavoriId::Raw speedChannelId)
{
    if (m_speedChannelId == speedChannelId)
        return false;
    m_speedChannelId = speedChannelId;
    emit speedChannelIdChanged(m_speedChannelId);
    return true;
}

bool LogLapAggregator::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    if (m_dragEventTriggerChannelId == dragEventTriggerChannelId)
        return false;
    m_dragEventTriggerChannelId = dragEventTriggerChannelId;
    emit dragEventTriggerChannelIdChanged(m_dragEventTriggerChannelId);
    return true;
}

bool LogLapAggregator::set_linePlotBarsQuantity(int linePlotBarsQuantity)
{
    if (m_linePlotBarsQuantity == linePlotBarsQuantity)
        return false;
    m_linePlotBarsQuantity = linePlotBarsQuantity;
    emit linePlotBarsQuantityChanged(m_linePlotBarsQuantity);
    return true;
}

// ---- forwarding -------------------------------------------------------------------------------

void LogLapAggregator::selectDataInterval(LogXValue startX, LogXValue endX, uint barQty)
{
    m_dataIntervalStart = startX;
    m_dataIntervalEnd = endX;
    forEachModel([&](LogDataModel *model) { model->selectDataInterval(startX, endX, barQty); });
    refreshSectionIntervals();
}

void LogLapAggregator::swapCursorWithPrimary(int cursorIndex)
{
    forEachModel([&](LogDataModel *model) { model->swapCursorWithPrimary(cursorIndex); });
    sendCursorMeasurements();
}

void LogLapAggregator::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition)
{
    forEachModel([&](LogDataModel *model) { model->setNewCursorPosition(cursorIndex, cursorPosition); });
    sendCursorMeasurements();
}

void LogLapAggregator::initialiseXAxisMode(int xAxisMode)
{
    forEachModel([&](LogDataModel *model) { model->initialiseXAxisMode(xAxisMode); });
    sendCoordinateSystem();
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
}

void LogLapAggregator::switchXAxisMode(XAxis::XAxisMode xAxisMode)
{
    forEachModel([&](LogDataModel *model) { model->switchXAxisMode(xAxisMode); });
    refreshSectionIntervals();
    sendPreviews();
    sendCursorMeasurements();
    sendCoordinateSystem();
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
    sendLogLoaded();
}

void LogLapAggregator::switchSpeedChannel(KavoriId::Raw speedChannelId)
{
    forEachModel([&](LogDataModel *model) { model->switchSpeedChannel(speedChannelId); });
    runFullChain();
    sendTrackInformation();
}

void LogLapAggregator::switchDragEventTriggerChannel(KavoriId::Raw dragEventTriggerChannelId)
{
    forEachModel([&](LogDataModel *model) { model->switchDragEventTriggerChannel(dragEventTriggerChannelId); });
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
    sendTrackInformation();
}

void LogLapAggregator::pickFinalTrackMapFromTrackMapShortList(int shortListIndex)
{
    forEachModel([&](LogDataModel *model) { model->pickFinalTrackMapFromTrackMapShortList(shortListIndex); });
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
    sendTrackInformation();
}

void LogLapAggregator::channelsRefreshedFromFile()
{
    forEachModel([&](LogDataModel *model) { model->channelsRefreshedFromFile(); });
    refreshSectionIntervals();
    sendPreviews();
    sendCursorMeasurements();
}

void LogLapAggregator::recomputeAfterUnitPreferencesChanged()
{
    forEachModel([&](LogDataModel *model) { model->recomputeAfterUnitPreferencesChanged(); });
    sendPreviews();
    sendCursorMeasurements();
}

void LogLapAggregator::informMathChannelsRequireRecomputation()
{
    forEachModel([&](LogDataModel *model) { model->mathChannelsRequireRecomputation(); });
    refreshSectionIntervals();
    sendPreviews();
    sendCursorMeasurements();
}

void LogLapAggregator::refreshAvailableTracks()
{
    if (LogDataModel *first = m_models.value(0, nullptr))
        first->refreshAvailableTracks();
    sendTrackInformation();
}

void LogLapAggregator::updateReferenceDistanceToTime(const QList<DistanceTimePair> &referenceDistanceToTime,
                                                     const QList<int> &referenceVarianceResetIndicies)
{
    m_referenceDistanceToTime = referenceDistanceToTime;
    m_referenceVarianceResetIndicies = referenceVarianceResetIndicies;
    forEachModel([this](LogDataModel *model) {
        const auto marker = m_selectedLapMarkers.constFind(LapIdentifier(m_filePath, m_models.key(model)));
        if (marker != m_selectedLapMarkers.cend() && marker.value() != 0)
            model->setVarianceInputs(LogChannelRegistry::hardCodedChannelId(marker.value()), m_referenceDistanceToTime,
                                     m_referenceVarianceResetIndicies);
    });
    refreshSectionIntervals();
    sendPreviews();
}

void LogLapAggregator::updateSelectedLapMarkers(const LapIDToInt &selectedLapMarkers)
{
    m_selectedLapMarkers = selectedLapMarkers;
}

void LogLapAggregator::generateDragRaceEventsAtCursor(const LapIdentifier &lapId)
{
    LogDataModel *model = m_models.value(lapId.second, nullptr);
    if (!model)
        return;
    model->generateDragRaceEventsAtCursor();
    sendSectorGroupsAndMilestones();
}

LogXValue LogLapAggregator::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId)
{
    LogDataModel *model = m_models.value(lapId.second, nullptr);
    if (!model)
        return kNaN;
    const LogXValue offset = model->generateDragRaceEventsFromTriggerChannel();
    sendSectorGroupsAndMilestones();
    return offset;
}

void LogLapAggregator::clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId)
{
    LogDataModel *model = m_models.value(lapId.second, nullptr);
    if (!model)
        return;
    model->clearDragRaceEvents();
    sendSectorGroupsAndMilestones();
}

// ---- overlay, constant overrides and notes ----------------------------------------------------

void LogLapAggregator::copyReferenceOverlayToOthers()
{
    // One overlay per file: whichever model saves it next, or becomes the reference after a
    // removal, holds every edit made so far.
    const LogFileOverlay &overlay = *m_referenceModel->logOverlay();
    for (LogDataModel *model : std::as_const(m_models))
        if (model != m_referenceModel)
            model->adoptLogFileOverlay(overlay);
}

bool LogLapAggregator::setChannelOverlay(KavoriId channelId, double scale, double offset)
{
    if (!m_referenceModel || !m_referenceModel->setChannelOverlay(channelId, scale, offset))
        return false;
    const LogFileOverlay overlay = *m_referenceModel->logOverlay();
    forEachModel([&](LogDataModel *model) {
        if (model != m_referenceModel)
            model->adoptChannelOverlay(overlay);
    });
    sendPreviews();
    sendCursorMeasurements();
    return true;
}

bool LogLapAggregator::setLogNotes(const QString &notes)
{
    if (!m_referenceModel || !m_referenceModel->setLogNotes(notes))
        return false;
    copyReferenceOverlayToOthers();
    return true;
}

bool LogLapAggregator::setConstantOverride(KavoriId channelId, double value)
{
    if (!m_referenceModel || !m_referenceModel->setConstantOverride(channelId, value))
        return false;
    copyReferenceOverlayToOthers();
    return true;
}

bool LogLapAggregator::clearConstantOverride(KavoriId channelId)
{
    if (!m_referenceModel || !m_referenceModel->clearConstantOverride(channelId))
        return false;
    copyReferenceOverlayToOthers();
    return true;
}

bool LogLapAggregator::clearAllConstantOverrides()
{
    if (!m_referenceModel || !m_referenceModel->clearAllConstantOverrides())
        return false;
    copyReferenceOverlayToOthers();
    return true;
}
