// One log's laps: a log data model per lap, each lap's offset, the reference lap, and what the
// models gather for the open logs model. The class is cut in three:
//   loglapaggregator.cpp          construction, accessors, the gathered outputs, busy and distance
//                                 state, the properties, and the calls forwarded to every lap's
//                                 model;
//   loglapaggregator_opening.cpp  opening the log;
//   loglapaggregator_laps.cpp     setting up, updating and removing the laps' models and the
//                                 reference lap.
// The open logs model calls in; the calls go on to each lap's model, and the models' reports come
// back through the aggregator, gathered, to the open logs model.

#include "loglapaggregator.h"
#include "loglapaggregator_p.h"

#include "carpathcoordinatemanager.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "propertysetter.h"
#include "racemilestonegenerator.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

// ---- construction -----------------------------------------------------------------------------

LogLapAggregator::LogLapAggregator(QObject *parent, const QString &pathAndFilename, LogChannelRegistry *channelRegistry,
                                   PellarisMathsEvaluator *mathsEvaluator, XAxis::XAxisMode xAxisMode,
                                   KavoriId::Raw speedChannelId, KavoriId::Raw dragEventTriggerChannelId,
                                   LogXValue leftX, LogXValue rightX)
    : QObject(parent), m_filePath(pathAndFilename), m_channelRegistry(channelRegistry), m_mathsEvaluator(mathsEvaluator)
{
    LogDataModel *model = nullptr;
    timed("LogLapAggregator: LogDataModel construction took", [&] { model = createModel(); });
    // Until laps are compared this model stands alone under -1 and is also the reference, so the
    // reference accessors have a model to ask from the start.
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

    // The caller's interval holds until selectDataInterval stores another or sendCoordinateSystem
    // takes over the visible range of a model.
    m_dataIntervalStart = leftX;
    m_dataIntervalEnd = rightX;

    connectForwardedFailures(model);
    connectReferenceSummary();
    connectOwnPropertyHandlers();
    // Set before the progress connections are made: connectProgressOfTheFirstModel reads
    // m_firstModel and connects nothing while it is null.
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
    // The walk goes over a snapshot, because `call` may set off signals whose handlers add or
    // remove models, and changing m_models would invalidate an iterator into it.
    QList<std::pair<int, QPointer<LogDataModel>>> models;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        models.append({it.key(), it.value()});
    // Two tests guard each step: the QPointer turns null once a model is deleted, and the look-up
    // catches one that has left the map, or was replaced under its key, but still waits for
    // deletion. With keys 0, 1 and 2, a handler that removes 1 during the call on 0 leaves calls
    // on 0 and 2. A model added on the way is not visited.
    for (const auto &[key, model] : std::as_const(models))
        if (model && m_models.value(key, nullptr) == model)
            call(model.data());
}

LogDataModel *LogLapAggregator::createModel()
{
    // The aggregator becomes the QObject parent: that frees the model at the latest with the
    // aggregator, and lets the destructor find it among the direct children even when it is no
    // longer in m_models.
    return new LogDataModel(this, m_channelRegistry, m_mathsEvaluator);
}

void LogLapAggregator::connectForwardedFailures(LogDataModel *model)
{
    // Each of these handlers opens an EmissionScope before it emits on. It marks the model as
    // inside its own emission, so that a receiver that removes the lap in response does not get
    // the model deleted while its signal is still running.
    connect(model, &LogDataModel::fileOpenFailed, this, [this, model](const QString &message) {
        EmissionScope scope(this, model);
        emit fileOpenFailed(message);
    });
    connect(model, &LogDataModel::fileOpenedIncomplete, this, [this, model](const QString &message) {
        EmissionScope scope(this, model);
        emit fileOpenedIncomplete(message);
    });
    connect(model, &LogDataModel::channelDamaged, this, [this, model](const QString &message) {
        EmissionScope scope(this, model);
        emit channelDamaged(message);
    });
    connect(model, &LogDataModel::overlaySaveFailed, this, [this, model](const QString &path, const QString &reason) {
        EmissionScope scope(this, model);
        emit overlaySaveFailed(path, reason);
    });
}

void LogLapAggregator::connectProgressOfTheFirstModel()
{
    LogDataModel *model = m_firstModel;
    if (!model)
        return;
    // Connected for this one model only: fractions of several models arriving interleaved would
    // make a progress display jump back and forth.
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
    // This handler, like the ones below, first brings every model up to the new value and then
    // sends the gathered outputs, so that no output mixes models with the old and the new setting.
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
        // The call stands left of the ||, so every model receives the ids. The other way round,
        // the first model to return true would short-circuit the rest and leave them with the old
        // list.
        forEachModel([&](LogDataModel *model) { computed = model->set_measuredIds(ids) || computed; });
        // Measurements go out only when at least one model reported true; otherwise the last ones
        // sent still stand.
        if (computed)
            sendCursorMeasurements();
    });
    // A new axis changes the unit of every x value, so all gathered outputs are sent again and not
    // just the coordinate system.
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
    // The whole-file model's key is -1, so the test for 0 or more keeps it out of the set: keys
    // -1, 0 and 3 give two identifiers.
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
    // The start value loses against any real boundary: lap boundaries of 5, NaN and 3 give 3. The
    // whole-file model's boundary does not count, however far left it lies.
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
    // The sign test matters: the index is -1 while no reference lap is chosen, and -1 is also the
    // key of the whole-file model, which a bare look-up would return as if it were a lap.
    // m_referenceModel, in contrast, may well be the whole-file model.
    return m_referenceLapIndex >= 0 ? m_models.value(m_referenceLapIndex, nullptr) : nullptr;
}

// ---- gathered outputs -------------------------------------------------------------------------

void LogLapAggregator::setLapOffsetBounds(LogFileSummary &summary) const
{
    // Offsets are seconds on a time axis, where the models count microseconds.
    const double divisor = m_xAxisMode == XAxis::Time ? 1000000.0 : 1.0;
    // Every lap gets the same bounds, those of the current data interval. On the time axis an
    // interval from 2500000 to 4000000 becomes 2.5 to 4 seconds; on the other axes the values pass
    // unchanged. NaN stays NaN.
    for (LapSummary &lap : summary.laps) {
        lap.minimumOffsetX = m_dataIntervalStart / divisor;
        lap.maximumOffsetX = m_dataIntervalEnd / divisor;
    }
}

void LogLapAggregator::refreshSectionIntervals()
{
    // The bounds are written into the stored summary before it is emitted, so a handler that reads
    // logFileSummary() sees the same values as the signal's argument. The signal goes out even
    // when nothing changed.
    setLapOffsetBounds(m_logFileSummary);
    emit logFileSummaryChanged(m_logFileSummary);
}

void LogLapAggregator::sendPreviews()
{
    ChannelIDToMultipleSharedBars previews;
    // Channel first, section index second: one channel's previews from all sections end up side by
    // side. Null bars are left out, so a channel without bars in any section has no entry at all,
    // and the whole-file model, while it exists, appears under -1.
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
    // The result is turned round from section, cursor, channel to channel, section, cursor. A
    // channel that no cursor of a section has a value for gets no list for that section.
    for (auto it = cursorsBySection.cbegin(); it != cursorsBySection.cend(); ++it) {
        const QList<CursorInformation> &cursors = it.value();
        const qsizetype n = cursors.size();
        for (qsizetype j = 0; j < n; ++j) {
            const ChannelIDToLogYValue &values = cursors.at(j).values;
            for (auto value = values.cbegin(); value != values.cend(); ++value) {
                QList<double> &list = measurements[value.key()][it.key()];
                // The list gets its full length when the channel is first met, whichever cursor
                // brings it, and resize fills it with 0. With three cursors of which only the
                // second has a value, 7.5, the list becomes 0, 7.5, 0, so the position in the list
                // is always the cursor's index.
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
    // Only the reference lap's cursors describe the cursors themselves. Without such a lap the
    // measurements still go out, with an empty cursor list.
    if (LogDataModel *reference = referenceLapModel()) {
        emit cursorMeasurementsUpdate(reference->cursors(), measurements);
        // Cleared after the emission, so that a directly connected handler still finds the
        // reference model in the state that was just reported.
        reference->clearPositionsSwapped();
    } else {
        emit cursorMeasurementsUpdate({}, measurements);
    }
}

void LogLapAggregator::sendCoordinateSystem()
{
    if (m_models.isEmpty())
        return;
    // Both conditions are needed: a single model may also be a single lap, which does get its
    // coordinates sent. This early way out leaves the stored interval and the reference milestones
    // as they are.
    if (m_models.size() == 1 && m_models.contains(kWholeFile)) {
        // No lap is compared: nothing to place on the shared axis yet.
        emit coordinateSystemChanged(kNaN, kNaN, kNaN, kNaN, {}, kNaN, QString(), XAxis::Time, kNaN);
        emit logFileSummaryChanged(m_logFileSummary);
        return;
    }
    // Kept apart from m_raceMilestones, which sendSectorGroupsAndMilestones fills from the same
    // method with true and which is the list that gets emitted.
    m_referenceMilestones = m_referenceModel ? m_referenceModel->raceMilestones(false)
                                             : QList<RaceMilestoneInformation>();
    // If no model has a boundary, the pair leaves as kLargest and kLowest, with left above right,
    // and not as NaN.
    double left = kLargest;
    double right = kLowest;
    for (const LogDataModel *model : std::as_const(m_models)) {
        if (!std::isnan(model->leftXBoundary()))
            left = std::min(left, model->leftXBoundary());
        if (!std::isnan(model->rightXBoundary()))
            right = std::max(right, model->rightXBoundary());
        // Both ends are taken from the same model or not at all, so the interval never joins the
        // left end of one lap to the right end of another. When several models qualify, the last
        // in key order wins.
        if (!std::isnan(model->visibleLeftX()) && !std::isnan(model->visibleRightX())) {
            m_dataIntervalStart = model->visibleLeftX();
            m_dataIntervalEnd = model->visibleRightX();
        }
    }
    // The boundaries span all models, but the visible range, the cursors, the scale, the title and
    // the offset come from the reference lap alone. Without one they are sent as NaN or empty,
    // with the time axis.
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
    // Temporal and spatial coordinates are collected in one pass, so both maps hold the same
    // section keys.
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        const CarPathCoordinateManager *path = it.value()->carPathCoordinateManager();
        temporal.insert(it.key(), path->temporalCoordinates());
        spatial.insert(it.key(), path->spatialCoordinates());
    }
    emit carPathCoordinatesChanged(temporal, spatial);
}

void LogLapAggregator::sendCarPathTemporalCoordinates()
{
    // For changes that leave the path's shape alone. Without models this sends an empty map, where
    // sendCarPathCoordinates sends nothing.
    LapIndexToCarPathTemporalCoordinates temporal;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        temporal.insert(it.key(), it.value()->carPathCoordinateManager()->temporalCoordinates());
    emit carPathTemporalCoordinateSystemChanged(temporal);
}

void LogLapAggregator::sendSectorGroupsAndMilestones()
{
    const LogDataModel *reference = referenceLapModel();
    // Without a reference lap nothing is emitted, not even empty lists: receivers keep what they
    // were last given, and raceMilestones() keeps its value.
    if (!reference)
        return;
    emit sectorGroupsChanged(reference->sectorGroups());
    // Stored before the emission, so that raceMilestones() read from inside a handler already
    // returns the new list.
    m_raceMilestones = reference->raceMilestones(true);
    emit raceMilestonesChanged(m_raceMilestones);
}

void LogLapAggregator::sendTrackInformation()
{
    const LogDataModel *reference = referenceLapModel();
    // The whole-file model does not stand in here: track information is sent only once a lap
    // serves as reference.
    if (!reference)
        return;
    emit trackMapInformationChanged(reference->trackMapInformation());
    emit trackMapSelectionShortlistRevised(reference->trackMapShortList(), reference->trackMapShortListIndex());
}

void LogLapAggregator::sendLogLoaded()
{
    // Every model counts here, the whole-file one included, unlike in lapsLeftXBoundary and
    // lapsRightXBoundary. Each of the four limits is gathered on its own, so a model with times
    // but no x boundary still widens the time range, and a limit that no model supplies keeps its
    // start value.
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
    // Repeats the gathered outputs once all models have settled, beginning with the lap bounds.
    // Track information and logLoaded are not part of the chain; callers that need them send them
    // afterwards, as switchSpeedChannel does.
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
    // Signals only when the combined state flips: with two laps busy, the first to finish leaves
    // the value true and nothing is emitted, and the second one brings busyChanged(false).
    assignAndNotify(this, m_busy, busy, &LogLapAggregator::busyChanged);
}

void LogLapAggregator::updateNoDistanceData()
{
    bool noDistanceData = false;
    // One lap without distance data is enough to raise the flag for the whole log; the whole-file
    // model is left out, as in updateBusy.
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        noDistanceData = noDistanceData || (it.key() >= 0 && it.value()->noDistanceData());
    assignAndNotify(this, m_noDistanceData, noDistanceData, &LogLapAggregator::noDistanceDataChanged);
}

// ---- properties -------------------------------------------------------------------------------

bool LogLapAggregator::set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds)
{
    // The handlers from connectOwnPropertyHandlers run inside this call, so when it returns true
    // the models have the new ids and the gathered outputs have been sent. An equal list stops
    // here and costs no recomputation.
    return assignAndNotify(this, m_normalFidelityIds, normalFidelityIds, &LogLapAggregator::normalFidelityIdsChanged);
}

bool LogLapAggregator::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    return assignAndNotify(this, m_fullFidelityIds, fullFidelityIds, &LogLapAggregator::fullFidelityIdsChanged);
}

bool LogLapAggregator::set_measuredIds(const QList<KavoriId> &measuredIds)
{
    return assignAndNotify(this, m_measuredIds, measuredIds, &LogLapAggregator::measuredIdsChanged);
}

bool LogLapAggregator::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    // A change reaches the models through the handler of xAxisModeChanged. During construction
    // that handler is not connected yet, which is why the constructor sets the mode on its model
    // itself.
    return assignAndNotify(this, m_xAxisMode, xAxisMode, &LogLapAggregator::xAxisModeChanged);
}

bool LogLapAggregator::set_speedChannelId(KavoriId::Raw speedChannelId)
{
    // Stores and announces only: connectOwnPropertyHandlers has no handler for this signal. After
    // construction a speed channel gets to the models through switchSpeedChannel.
    return assignAndNotify(this, m_speedChannelId, speedChannelId, &LogLapAggregator::speedChannelIdChanged);
}

bool LogLapAggregator::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    return assignAndNotify(this, m_dragEventTriggerChannelId, dragEventTriggerChannelId,
                           &LogLapAggregator::dragEventTriggerChannelIdChanged);
}

bool LogLapAggregator::set_linePlotBarsQuantity(int linePlotBarsQuantity)
{
    return assignAndNotify(this, m_linePlotBarsQuantity, linePlotBarsQuantity,
                           &LogLapAggregator::linePlotBarsQuantityChanged);
}

// ---- forwarding -------------------------------------------------------------------------------

void LogLapAggregator::selectDataInterval(LogXValue startX, LogXValue endX, uint barQty)
{
    // Stored ahead of the calls, so that anything a model sets off while it selects already sees
    // the new interval, and so that refreshSectionIntervals writes it into the lap bounds.
    m_dataIntervalStart = startX;
    m_dataIntervalEnd = endX;
    forEachModel([&](LogDataModel *model) { model->selectDataInterval(startX, endX, barQty); });
    refreshSectionIntervals();
}

void LogLapAggregator::swapCursorWithPrimary(int cursorIndex)
{
    forEachModel([&](LogDataModel *model) { model->swapCursorWithPrimary(cursorIndex); });
    // Sent once, after the last model has swapped: a send from within the loop would pair the new
    // cursors of some laps with the old ones of others.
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
    // Previews, measurements and lap bounds are not sent again here; switchXAxisMode is the call
    // that renews those as well.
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
    // Comes last because logLoaded carries the x boundaries, which are known in the new axis only
    // after every model has converted.
    sendLogLoaded();
}

void LogLapAggregator::switchSpeedChannel(KavoriId::Raw speedChannelId)
{
    forEachModel([&](LogDataModel *model) { model->switchSpeedChannel(speedChannelId); });
    runFullChain();
    // Sent separately, since the full chain does not include the track map.
    sendTrackInformation();
}

void LogLapAggregator::switchDragEventTriggerChannel(KavoriId::Raw dragEventTriggerChannelId)
{
    // Goes to the models without passing through the own property, so the handler of
    // dragEventTriggerChannelIdChanged, with its full chain, does not run; the sends below are the
    // only ones.
    forEachModel([&](LogDataModel *model) { model->switchDragEventTriggerChannel(dragEventTriggerChannelId); });
    sendCarPathCoordinates();
    sendCarPathTemporalCoordinates();
    sendTrackInformation();
}

void LogLapAggregator::pickFinalTrackMapFromTrackMapShortList(int shortListIndex)
{
    forEachModel([&](LogDataModel *model) { model->pickFinalTrackMapFromTrackMapShortList(shortListIndex); });
    // The models adopt the chosen track before anything is gathered, so the car paths and the
    // track information sent here belong to the same choice.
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
    // The lap bounds are not refreshed: they are computed from the data interval and the axis
    // mode, neither of which this call changes.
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
    // Both lists are stored first because the loop below hands the members, not the arguments, to
    // the models.
    m_referenceDistanceToTime = referenceDistanceToTime;
    m_referenceVarianceResetIndicies = referenceVarianceResetIndicies;
    forEachModel([this](LogDataModel *model) {
        // Markers are keyed by log path and section index, so the index is searched from the
        // model. The search finds a real key because forEachModel has just checked that the model
        // is in the map; for an absent one key() would answer 0, which is a valid section. A lap
        // with no marker, or with marker 0, gets no variance inputs.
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
    // Only stored; no model is told. The markers take effect in the next
    // updateReferenceDistanceToTime, so a new marker has to arrive before that call to be used by
    // it.
    m_selectedLapMarkers = selectedLapMarkers;
}

void LogLapAggregator::generateDragRaceEventsAtCursor(const LapIdentifier &lapId)
{
    // Only the section index of the identifier is used; the caller must already have picked the
    // aggregator of the right log.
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
    // The offset is taken before the send, and the model is not touched after it: the send runs
    // handlers, which may remove this very lap.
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
    // Needs a reference model, which the callers guarantee: each arrives here only after that
    // model has accepted an edit. It is skipped itself, as it already holds the change.
    for (LogDataModel *model : std::as_const(m_models))
        if (model != m_referenceModel)
            model->adoptLogFileOverlay(overlay);
}

bool LogLapAggregator::setChannelOverlay(KavoriId channelId, double scale, double offset)
{
    // The null test comes first, so the call is never made without a model. When the reference
    // model refuses, the method ends before anything is copied or sent, and all models stay in
    // agreement.
    if (!m_referenceModel || !m_referenceModel->setChannelOverlay(channelId, scale, offset))
        return false;
    // A copy, not a reference: adopting the overlay may set off handlers that change the reference
    // model, and every model in the loop has to receive the same state.
    const LogFileOverlay overlay = *m_referenceModel->logOverlay();
    forEachModel([&](LogDataModel *model) {
        if (model != m_referenceModel)
            model->adoptChannelOverlay(overlay);
    });
    // Scale and offset change the values that are drawn and measured, so both outputs are gathered
    // again, after all models have adopted the overlay.
    sendPreviews();
    sendCursorMeasurements();
    return true;
}

bool LogLapAggregator::setLogNotes(const QString &notes)
{
    if (!m_referenceModel || !m_referenceModel->setLogNotes(notes))
        return false;
    // Notes have no effect on channel values, so copying the overlay is enough and no gathered
    // output is sent.
    copyReferenceOverlayToOthers();
    return true;
}

bool LogLapAggregator::setConstantOverride(KavoriId channelId, double value)
{
    if (!m_referenceModel || !m_referenceModel->setConstantOverride(channelId, value))
        return false;
    // Runs only after the override was accepted. Previews and measurements are not sent from here,
    // in contrast to setChannelOverlay.
    copyReferenceOverlayToOthers();
    return true;
}

bool LogLapAggregator::clearConstantOverride(KavoriId channelId)
{
    if (!m_referenceModel || !m_referenceModel->clearConstantOverride(channelId))
        return false;
    // The whole overlay is copied, not just the removed entry, so the override also disappears
    // from the other models.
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
