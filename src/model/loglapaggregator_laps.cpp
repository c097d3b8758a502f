// Setting up, updating and removing the laps' models and the reference lap.

#include "loglapaggregator.h"
#include "loglapaggregator_p.h"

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

// ---- laps -------------------------------------------------------------------------------------

void LogLapAggregator::updateLapsAndOffsets(const QList<LapAndOffset> &laps, int referenceIndex,
                                            const LapIDToInt &markers)
{
    // Stored before the loop below, because addOrUpdateLapAndOffset looks up each lap's marker in
    // this member.
    m_selectedLapMarkers = markers;
    // Compared before the member is overwritten on the next line. A negative index clears the
    // reference without counting as a change, so no lap is then treated as a new reference.
    const bool referenceChanged = referenceIndex >= 0 && referenceIndex != m_referenceLapIndex;
    m_referenceLapIndex = referenceIndex;

    QSet<int> listed;
    for (const LapAndOffset &lap : laps)
        listed.insert(lap.first);
    // The map's keys ascend, so laps leave in section order.
    const QList<int> keys = m_models.keys();
    // Walks a copy of the keys, since removeLap inserts into and removes from m_models. With
    // models for laps 0, 1 and 2 and a list of 1 and 2, lap 0 goes here; the whole-file model is
    // not a lap and is passed over.
    for (int key : keys)
        if (key != kWholeFile && !listed.contains(key))
            removeLap(key);

    for (const LapAndOffset &lap : laps)
        addOrUpdateLapAndOffset(lap.first, lap.second, referenceChanged);
    // addOrUpdateLapAndOffset ends with the same send, but a call with an empty list, which only
    // removes laps, never gets there.
    sendSectorGroupsAndMilestones();
}

// A lap that has a model just gets its new offset. Otherwise it takes over the whole-file model,
// or gets a new one that clones the reference's session or opens the file. All three paths meet
// again at the marker handling and the closing sends. An index the summary does not list is
// ignored, so the summary must be known first.
void LogLapAggregator::addOrUpdateLapAndOffset(int i, double offsetX, bool referenceChanged)
{
    if (i < 0 || i >= m_logFileSummary.laps.size())
        return;
    const bool newReference = referenceChanged && m_referenceLapIndex >= 0 && i == m_referenceLapIndex;
    // Keeps the interval in the members as well as selecting it, because laps added later select
    // from those members. lapInterval returns the end first: a lap from 95 to 185 gives 0 to 90.
    // If it finds no interval, the length is NaN.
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
            // Drops the connections made for the whole-file role. setUpLapModel connects the model
            // afresh for the lap, and handlers left over from before could then run twice.
            disconnect(wholeFile, nullptr, this, nullptr);
            setUpLapModel(i, wholeFile);
            m_models.remove(kWholeFile);
            m_models.insert(i, wholeFile);
            wholeFile->applyLapOffset(i, offsetX);
            // The barsChanged handler discards bars of a lap in m_loadingLaps, so the mark goes
            // once the offset is in and before the axis switch, whose bars may go out.
            m_loadingLaps.remove(i);
            timed("addOrUpdateLapAndOffset: switchXAxisMode took", [&] { wholeFile->switchXAxisMode(m_xAxisMode); });
            model = wholeFile;
        } else {
            // Loading from its creation on: handing the settings over already yields bars.
            m_loadingLaps.insert(i);
            model = setUpLapModel(i, nullptr);
            m_models.insert(i, model);
            // Hands the offset over before the model has a session; it is applied once more after
            // the clone or open.
            model->setPendingLapOffset(i, offsetX);
        }

        if (newReference) {
            // Must come before selectLapLength, since lapInterval works out the length from these
            // milestones.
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
            // Uses the interval kept in the members, not the lap's own length, so that a longer or
            // shorter lap lines up with the range already selected.
            model->selectDataInterval(m_dataIntervalStart, m_dataIntervalEnd, kIntervalBars);
        }

        if (!reused) {
            // Still loading while the offset goes in: those bars are not the lap's final ones.
            model->applyLapOffset(i, offsetX);
            // The mark has to be gone before the selection below, or the handler would discard the
            // lap's final bars too.
            m_loadingLaps.remove(i);
            model->selectDataInterval(m_dataIntervalStart, m_dataIntervalEnd, kIntervalBars);
        }
    }

    const LapIdentifier id(m_filePath, i);
    const auto marker = m_selectedLapMarkers.constFind(id);
    if (marker != m_selectedLapMarkers.cend()) {
        // Marker 0 is the lap the others are compared with: it gets empty variance inputs and
        // supplies the distance-to-time table. Any other marker, say 2, selects the hard-coded
        // channel of that number and is given the table as it stands, so laps handled after marker
        // 0 see the fresh one.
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
    // setUpLapModel has made some of these sends already, but before the model was in m_models
    // under its lap.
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

// Wires a lap's model to the aggregator and hands it the current settings; a null model means one
// is created. The caller puts the lap into m_loadingLaps beforehand and the model into m_models
// afterwards.
LogDataModel *LogLapAggregator::setUpLapModel(int i, LogDataModel *model)
{
    if (!model) {
        model = createModel();
        // A quantity of 0 leaves the model's own value in place.
        if (m_linePlotBarsQuantity > 0 && m_linePlotBarsQuantity != model->linePlotBarsQuantity())
            model->set_linePlotBarsQuantity(m_linePlotBarsQuantity);
    }
    if (model == m_referenceModel)
        connectReferenceSummary();

    // Every handler here that captures the model opens an EmissionScope first, so that
    // disposeOfModel can tell when the model is still emitting further up the stack.
    connect(model, &LogDataModel::busyChanged, this, [this, model](bool) {
        EmissionScope scope(this, model);
        updateBusy();
    });
    connect(model, &LogDataModel::noDistanceDataChanged, this, [this, model](bool) {
        EmissionScope scope(this, model);
        updateNoDistanceData();
    });
    // The lap number is fixed in this handler and the next. A model that changes its role must be
    // disconnected first, or it would go on reporting under the old lap.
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

    // Set after connecting, so what the setters make the model report already reaches the
    // aggregator, while bars are held back by the loading mark.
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

// Closes and deletes a model but leaves its entry in m_models, which then dangles: the caller must
// remove it, and choose a new reference if this was the one.
void LogLapAggregator::disposeOfModel(LogDataModel *model)
{
    if (model == m_referenceModel)
        m_referenceModel = nullptr;
    if (model == m_firstModel)
        m_firstModel = nullptr;
    // Comes before the close, so that nothing the model reports while closing gets back to the
    // aggregator.
    disconnect(model, nullptr, this, nullptr);
    // A borrowed log is released, an owned one closed; borrowers keep their share of it.
    emit model->closeLogFile();
    // A positive depth means one of the model's own signals is still being handled, and deleting
    // the sender now would leave that emission running on a destroyed object. The scope still on
    // the stack finds no entry later and does nothing.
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

    // A model can go if it only borrows the log, or if the whole-file model holds it. Say lap 0
    // holds the file and lap 1 borrows it: removing lap 1 deletes its model, while removing lap 0
    // moves its model to kWholeFile and keeps the file open.
    if (model->borrowsLogFile() || (wholeFile && !wholeFile->borrowsLogFile())) {
        disposeOfModel(model);
        m_models.remove(i);
        pickReferenceModel();
    } else {
        // The model holding the file stays, as the whole-file model: others may borrow from it.
        if (wholeFile) {
            // Reached only when the whole-file model is itself a borrower; it makes room, as the
            // key holds a single model.
            disposeOfModel(wholeFile);
            m_models.remove(kWholeFile);
        }
        m_models.remove(i);
        m_models.insert(kWholeFile, model);
        // Cuts the handlers bound to lap i, which would otherwise keep sending bars and event
        // points for a removed lap.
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

    // The removed lap's model is disconnected by now and cannot trigger these updates itself.
    updateBusy();
    updateNoDistanceData();
    emit lapRemoved(LapIdentifier(m_filePath, i));
}

// Prefers the whole-file model, then the first model in key order that holds the log itself, then
// simply the first. With no models left the reference becomes null, which connectReferenceSummary
// accepts.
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
    // Makes repeated calls harmless: a second connection would adopt every summary twice.
    disconnect(model, &LogDataModel::logFileSummaryChanged, this, nullptr);
    connect(model, &LogDataModel::logFileSummaryChanged, this, [this, model](const LogFileSummary &summary) {
        EmissionScope scope(this, model);
        adoptReferenceSummary(summary);
    });
}

// Takes over the reference model's laps but keeps the offsets already set, matched by index.
// Offsets 0 and 1.5 with a summary of three laps become 0, 1.5 and 0; with a single lap only the
// first survives. They are collected first because assigning the laps overwrites them.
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

    // The laps may have changed, so the milestones lapInterval relies on are fetched again before
    // anyone hears of the new summary.
    m_referenceMilestones = m_referenceModel ? m_referenceModel->raceMilestones(false)
                                             : QList<RaceMilestoneInformation>();
    emit logFileSummaryChanged(m_logFileSummary);
    sendSectorGroupsAndMilestones();
}

// Returns the end first and the start second, in x-axis units, or NaN for both when the lap has no
// usable interval.
LogLapAggregator::Interval LogLapAggregator::lapInterval(int i) const
{
    const Interval none{kNaN, kNaN};
    if (i < 0)
        return none;
    // Without milestones there is nothing to divide the log by, so every lap gets the reference
    // model's full range.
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
    // Times win over the stored x values when both are known and ascending, because timeToXAxis
    // can place them on the model's x axis. Without a reference model the times are used
    // unconverted.
    if (!std::isnan(lap->startTime) && !std::isnan(lap->endTime) && lap->endTime > lap->startTime) {
        start = m_referenceModel ? m_referenceModel->timeToXAxis(lap->startTime) : lap->startTime;
        end = m_referenceModel ? m_referenceModel->timeToXAxis(lap->endTime) : lap->endTime;
    }
    // Also turns away an interval of zero length, since the end must lie strictly after the start.
    if (std::isnan(start) || std::isnan(end) || !(end > start))
        return none;
    return {end, start};
}
