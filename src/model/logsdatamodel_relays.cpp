// How each open log's reports become the model's own signals: some are passed on at once, the
// rest wait in a pending map per log and are merged when the transaction ends.

#include "logsdatamodel.h"

#include "loglapaggregator.h"

#include <cmath>
#include <limits>

namespace {

// Starting values for the boundary searches in the flushes: the first ordinary value compared is
// below kLargest and above kLowest, so it takes their place. lowest() is needed for the maximum,
// because min() of a double is a tiny positive number and would hide negative boundaries.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kLowest = std::numeric_limits<double>::lowest();

} // namespace

// Before the file opens: progress and a failure message are all the model hears of it.
void LogsDataModel::connectOpeningRelays(LogLapAggregator *aggregator)
{
    // Opening fills the stretch from 0.1 to 0.6 of the overall progress: a fraction of 0.5 gives
    // 0.1 + 0.5 * 0.5 = 0.35. A report that arrives in another loading phase is dropped, so it
    // cannot disturb that phase's progress.
    connect(aggregator, &LogLapAggregator::fileOpenFractionChanged, this, [this](float fraction) {
        if (m_loadingPhase == 1)
            raiseLoadingProgress(0.1f + 0.5f * fraction);
    });
    // The last tenth of the progress: a fraction of 0.5 gives 0.95, and 1 completes the bar.
    connect(aggregator, &LogLapAggregator::aggsFractionChanged, this, [this](float fraction) {
        if (m_loadingPhase == 3)
            raiseLoadingProgress(0.9f + 0.1f * fraction);
    });
    // Signal to signal: these go out with the log's own arguments and wait for no transaction.
    connect(aggregator, &LogLapAggregator::fileOpenFailed, this, &LogsDataModel::fileOpenFailed);
    connect(aggregator, &LogLapAggregator::fileOpenedIncomplete, this, &LogsDataModel::fileOpenedIncomplete);
    connect(aggregator, &LogLapAggregator::channelDamaged, this, &LogsDataModel::channelDamaged);
}

// The handlers that must know which log reported capture id by value, because the arguments they
// receive do not name it. Call this once per aggregator: a second call would connect everything
// again and every report would be handled twice.
void LogsDataModel::connectRelays(const FileIdentifier &id, LogLapAggregator *aggregator)
{
    connect(aggregator, &LogLapAggregator::eventPointsChanged, this, &LogsDataModel::eventPointsChanged);
    connect(aggregator, &LogLapAggregator::logFileSummaryChanged, this,
            [this, id](const LogFileSummary &summary) { updateFileSummary(id, summary); });
    // The two unnamed values are the log's own X boundaries. They are dropped here because
    // relayLapsBars sends the model's boundaries in their place.
    connect(aggregator, &LogLapAggregator::lapsBarsChanged, this,
            [this](const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                   const ChannelIDToSharedBars &fullFidelityBars, LogXValue, LogXValue, LogXValue leftX,
                   LogXValue rightX, const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated) {
                relayLapsBars(lapId, normalFidelityBars, fullFidelityBars, leftX, rightX, cursorPositions,
                              fullFidelityUpdated);
            });
    // insert replaces an earlier report of the same log, so when a log reports several times
    // before the flush only its last previews are merged.
    connect(aggregator, &LogLapAggregator::previewsUpdated, this,
            [this, id](const ChannelIDToMultipleSharedBars &previews) { m_pendingPreviews.insert(id, previews); });
    // Both halves are stored as one entry, so the flush never combines the cursors of one report
    // with the measurements of another.
    connect(aggregator, &LogLapAggregator::cursorMeasurementsUpdate, this,
            [this, id](const QList<CursorInformation> &information,
                       const ChannelIDToMultipleLapLogMultipleCursorYValues &measurements) {
                m_pendingCursorMeasurements.insert(id, {information, measurements});
            });
    // This report is both queued and partly used at once, which is why it goes through
    // relayCoordinateSystem instead of straight into the pending map.
    connect(aggregator, &LogLapAggregator::coordinateSystemChanged, this,
            [this, id](LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                       LogXValue visibleRightX, const QList<LogXValue> &cursorPositions, double xAxisScaleFactor,
                       const QString &xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue XOffset) {
                relayCoordinateSystem(id,
                                      {leftXBoundary, rightXBoundary, visibleLeftX, visibleRightX, cursorPositions,
                                       xAxisScaleFactor, xAxisTitle, xAxisMode, XOffset});
            });
    // Two maps under the same key, handed to flushCarPathCoordinates together so that one signal
    // carries both.
    connect(aggregator, &LogLapAggregator::carPathCoordinatesChanged, this,
            [this, id](const LapIndexToCarPathTemporalCoordinates &temporal,
                       const LapIndexToCarPathSpatialCoordinates &spatial) {
                m_pendingCarPathTemporalCoordinates.insert(id, temporal);
                m_pendingCarPathSpatialCoordinates.insert(id, spatial);
            });
    // Times without positions. They wait in a map of their own because their flush emits a
    // different signal and leaves the spatial coordinates alone.
    connect(aggregator, &LogLapAggregator::carPathTemporalCoordinateSystemChanged, this,
            [this, id](const LapIndexToCarPathTemporalCoordinates &temporal) {
                m_pendingCarPathTemporalCoordinateSystems.insert(id, temporal);
            });
    connect(aggregator, &LogLapAggregator::logLoaded, this,
            [this, id](LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue leftTimeBoundary,
                       LogXValue rightTimeBoundary) {
                m_pendingLogLoaded.insert(id, {leftXBoundary, rightXBoundary, leftTimeBoundary, rightTimeBoundary});
            });
    // Handled at once, so the removed lap's queued car path coordinates are gone before a flush
    // could merge them back.
    connect(aggregator, &LogLapAggregator::lapRemoved, this, &LogsDataModel::removeLapFromMergedState);
    connect(aggregator, &LogLapAggregator::trackMapInformationChanged, this,
            &LogsDataModel::trackMapInformationChanged);
    connect(aggregator, &LogLapAggregator::trackMapSelectionShortlistRevised, this,
            &LogsDataModel::trackMapSelectionShortlistRevised);
    connect(aggregator, &LogLapAggregator::sectorGroupsChanged, this, &LogsDataModel::sectorGroupsChanged);
    // The same signal is connected twice: here with the log's identifier added, and below as it
    // stands for receivers that do not need to know the log.
    connect(aggregator, &LogLapAggregator::raceMilestonesChanged, this,
            [this, id](const QList<RaceMilestoneInformation> &milestones) {
                emit fileRaceMilestonesChanged(id, milestones);
            });
    connect(aggregator, &LogLapAggregator::raceMilestonesChanged, this, &LogsDataModel::raceMilestonesChanged);
    connect(aggregator, &LogLapAggregator::referenceDistanceToTimeChanged, this,
            &LogsDataModel::relayReferenceDistanceToTime);
    connect(aggregator, &LogLapAggregator::busyChanged, this, &LogsDataModel::refreshBusy);
    connect(aggregator, &LogLapAggregator::noDistanceDataChanged, this, &LogsDataModel::refreshNoDistanceData);
    connect(aggregator, &LogLapAggregator::overlaySaveFailed, this, &LogsDataModel::overlaySaveFailed);
}

// ---- relays that act at once -------------------------------------------------------------------

void LogsDataModel::updateFileSummary(const FileIdentifier &id, const LogFileSummary &summary)
{
    // A log without a valid position in the summary list is ignored, and no signal goes out for
    // it.
    const auto found = m_fileSummaryIndexes.constFind(id);
    if (found == m_fileSummaryIndexes.cend() || found.value() < 0 || found.value() >= m_fileSummaries.size())
        return;
    // A reference into the stored list, so the assignments below change the model's own summaries
    // and not a copy.
    QList<LapSummary> &stored = m_fileSummaries[found.value()].laps;
    // Laps are paired by position alone. With a different number of laps the pairing would put
    // offsets on the wrong laps, so the whole report is dropped.
    if (stored.size() != summary.laps.size())
        return;
    // Only the offsets and the annotation are taken over; the other fields of the stored lap keep
    // their values.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const LapSummary &from = summary.laps.at(i);
        LapSummary &to = stored[i];
        to.offsetX = from.offsetX;
        to.annotation = from.annotation;
        to.minimumOffsetX = from.minimumOffsetX;
        to.maximumOffsetX = from.maximumOffsetX;
    }
    emitFileSummaries();
}

void LogsDataModel::relayLapsBars(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                                  const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftX, LogXValue rightX,
                                  const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated)
{
    // Only the reference lap moves the model's visible interval. This must come before the clamp
    // below, which would otherwise work on the interval from before this report.
    if (lapId == m_referenceLapID) {
        m_leftX.setValueOnly(leftX);
        m_rightX.setValueOnly(rightX);
    }
    // A clamp that moved the interval has re-selected it in every log, and their newer bars have
    // gone out already; these would only draw the interval before the clamp once more.
    if (clampVisibleIntervalToLogs())
        return;
    // The interval sent is the model's, not the one reported. If the reference shows 10 to 20 and
    // another lap reports 12 to 22, that lap's bars still go out with 10 to 20.
    emit lapsBarsChanged(lapId, normalFidelityBars, fullFidelityBars, m_leftXBoundary, m_rightXBoundary,
                         m_leftX.value(), m_rightX.value(), cursorPositions, fullFidelityUpdated);
}

void LogsDataModel::relayCoordinateSystem(const FileIdentifier &id, const CoordinateSystemReport &report)
{
    // The full report waits for the flush, but the reference log's interval and scale are taken
    // over now, because bars relayed before the flush are already sent with m_leftX and m_rightX.
    m_pendingCoordinateSystems.insert(id, report);
    if (id == m_referenceFileID) {
        m_leftX.setValueOnly(report.visibleLeftX);
        m_rightX.setValueOnly(report.visibleRightX);
        m_xAxisScaleFactor = report.xAxisScaleFactor;
    }
}

void LogsDataModel::relayReferenceDistanceToTime(const QList<DistanceTimePair> &referenceDistanceToTime,
                                                 const QList<int> &referenceVarianceResetIndicies)
{
    // Stored before it is handed out, since the loop below passes the members and not the
    // arguments.
    m_referenceDistanceToTime = referenceDistanceToTime;
    m_referenceVarianceResetIndicies = referenceVarianceResetIndicies;
    forEachOpenLog(
        [this](LogLapAggregator *log) {
            log->updateReferenceDistanceToTime(m_referenceDistanceToTime, m_referenceVarianceResetIndicies);
        },
        true);
}

// The logs' own value is not trusted alone: busy is whether any open log is busy now.
void LogsDataModel::refreshBusy()
{
    // With no open log the loop does not run and the model is not busy. as_const keeps the loop
    // from detaching the shared container.
    bool busy = false;
    for (const LogLapAggregator *log : std::as_const(m_openLogs))
        busy = busy || log->busy();
    setBusy(busy);
}

// ---- removal of laps from the merged state ------------------------------------------------------

void LogsDataModel::removeLapFromMergedState(const LapIdentifier &lapId)
{
    const QString &path = lapId.first;
    // False when the log has no selected lap left, in which case its remaining previews must go as
    // well.
    const bool takesPart = !hasNoSelectedLap(path);
    const FileIdentifier fileId(path, -1);
    const auto log = m_openLogs.constFind(fileId);
    // A log that is not open is left alone entirely, including anything still pending for it.
    if (log == m_openLogs.cend())
        return;
    // Lap number -1 stands for the whole log. Its laps are then asked from the aggregator, so the
    // log must still know them when it reports the removal.
    const bool wholeLog = lapId.second == -1;
    const QSet<LapIdentifier> laps = wholeLog ? log.value()->lapIdentifiers() : QSet<LapIdentifier>{lapId};

    // Pending reports go first: a later flush would otherwise insert the removed laps into the
    // merged maps again.
    if (wholeLog) {
        m_pendingCarPathTemporalCoordinates.remove(fileId);
        m_pendingCarPathSpatialCoordinates.remove(fileId);
        m_pendingCarPathTemporalCoordinateSystems.remove(fileId);
    } else {
        // A generic lambda, because the pending maps hold different value types. It uses find so
        // that a log with nothing pending does not gain an empty entry.
        const auto removeLapNumber = [fileId, lapId](auto &pending) {
            const auto entry = pending.find(fileId);
            if (entry != pending.end())
                entry->remove(lapId.second);
        };
        removeLapNumber(m_pendingCarPathTemporalCoordinates);
        removeLapNumber(m_pendingCarPathSpatialCoordinates);
        removeLapNumber(m_pendingCarPathTemporalCoordinateSystems);
    }

    // Previews are cleared by path, which takes out every lap of the log in every channel. That is
    // right only when the whole log goes or none of its laps is selected, so a single lap of a log
    // that still takes part does not come here.
    if (wholeLog || !takesPart) {
        for (auto channel = m_previews.begin(); channel != m_previews.end(); ++channel)
            channel->removeIf([&path](const auto &entry) { return entry.key().first == path; });
        emit previewsUpdated(m_previews);
    }

    // No car path signal is sent here; the next car path flush emits the maps without these laps.
    for (const LapIdentifier &lap : laps) {
        m_carPathSpatialCoordinates.remove(lap);
        m_carPathTemporalCoordinates.remove(lap);
    }
}

// ---- the flushes, in the order the transaction's end runs them ---------------------------------

void LogsDataModel::flushPreviews(const QMap<FileIdentifier, ChannelIDToMultipleSharedBars> &pending)
{
    if (pending.isEmpty())
        return;
    // The presenter replaces its previews whole, so the logs that did not report keep theirs;
    // a reporting log's laps are replaced by what it reported.
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        // Every channel is swept, not just the reported ones: a channel missing from the new
        // report would otherwise keep the log's old bars.
        const QString &path = log.key().first;
        for (auto channel = m_previews.begin(); channel != m_previews.end(); ++channel)
            channel->removeIf([&path](const auto &entry) { return entry.key().first == path; });
    }
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        const QString &path = log.key().first;
        // Such a log has lost its old entries above and adds no new ones.
        if (hasNoSelectedLap(path))
            continue;
        for (auto channel = log->cbegin(); channel != log->cend(); ++channel) {
            for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap) {
                const LapIdentifier lapId(path, lap.key());
                // Laps without bars and laps hidden by the user's selection state in
                // m_invisibleLaps are not stored, so the receivers do not meet a null entry from
                // here.
                if (!lap.value() || m_invisibleLaps.contains(lapId))
                    continue;
                // operator[] creates the channel's entry on first use.
                m_previews[channel.key()].insert(lapId, lap.value());
            }
        }
    }
    // This also catches logs that did not report: channels no longer wanted at normal fidelity are
    // dropped for all logs, and the loop below drops logs that have lost their last selected lap
    // since their previews were stored.
    m_previews.removeIf([this](const auto &channel) { return !m_normalFidelityIds.contains(channel.key()); });
    for (auto channel = m_previews.begin(); channel != m_previews.end(); ++channel)
        channel->removeIf([this](const auto &entry) { return hasNoSelectedLap(entry.key().first); });
    emit previewsUpdated(m_previews);
}

void LogsDataModel::flushCursorMeasurements(const QMap<FileIdentifier, CursorMeasurementsReport> &pending)
{
    if (pending.isEmpty())
        return;
    // Built afresh from the pending reports. Unlike the previews, a log that did not report is
    // absent from the signal.
    ChannelIDToLapIDToMultipleCursorsLogYValues merged;
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        const QString &path = log.key().first;
        const ChannelIDToMultipleLapLogMultipleCursorYValues &measurements = log->allCursorMeasurements;
        for (auto channel = measurements.cbegin(); channel != measurements.cend(); ++channel) {
            // The reported key is just a lap number. Joined with the path it stays unique, so lap
            // 3 of one log does not overwrite lap 3 of another.
            for (auto lap = channel->cbegin(); lap != channel->cend(); ++lap)
                merged[channel.key()].insert(LapIdentifier(path, lap.key()), lap.value());
        }
    }
    // When the reference log did not report, its last known cursors are sent again. When it did,
    // the positions are also copied into the stored coordinate system, because the coordinate
    // system and log loaded signals take them from there.
    const auto reference = pending.constFind(m_referenceFileID);
    if (reference != pending.cend()) {
        m_referenceCursorsInformation = reference->referenceCursorsInformation;
        m_referenceCoordinateSystem.cursorPositions.clear();
        for (const CursorInformation &cursor : std::as_const(m_referenceCursorsInformation))
            m_referenceCoordinateSystem.cursorPositions.append(cursor.position);
    }
    emit cursorMeasurementsUpdate(m_referenceCursorsInformation, merged);
}

void LogsDataModel::flushCoordinateSystems(const QMap<FileIdentifier, CoordinateSystemReport> &pending)
{
    if (pending.isEmpty())
        return;
    // The range is the union over the reporting logs: 0 to 100 and -5 to 90 give -5 to 100.
    double smallestLeft = kLargest;
    double largestRight = kLowest;
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        // A log with no selected lap must not widen the range.
        if (hasNoSelectedLap(log.key().first))
            continue;
        const CoordinateSystemReport &report = log.value();
        if (report.leftXBoundary < smallestLeft)
            smallestLeft = report.leftXBoundary;
        if (report.rightXBoundary > largestRight)
            largestRight = report.rightXBoundary;
        // Everything except the outer boundaries comes from the reference log alone. It is kept in
        // a member, so a flush in which only other logs reported can still send the axis title,
        // mode, scale and cursors.
        if (log.key() == m_referenceFileID) {
            m_referenceCoordinateSystem.visibleLeftX = report.visibleLeftX;
            m_referenceCoordinateSystem.visibleRightX = report.visibleRightX;
            m_referenceCoordinateSystem.cursorPositions = report.cursorPositions;
            m_referenceCoordinateSystem.xAxisScaleFactor = report.xAxisScaleFactor;
            m_referenceCoordinateSystem.xAxisTitle = report.xAxisTitle;
            m_referenceCoordinateSystem.xAxisMode = report.xAxisMode;
            m_referenceCoordinateSystem.XOffset = report.XOffset;
            m_leftX.setValueOnly(report.visibleLeftX);
            m_rightX.setValueOnly(report.visibleRightX);
        }
    }
    const CoordinateSystemReport &reference = m_referenceCoordinateSystem;
    // Sent before the first interval is chosen below, so until then the visible limits in this
    // signal may be NaN.
    emit coordinateSystemChanged(smallestLeft, largestRight, m_leftX.value(), m_rightX.value(),
                                 reference.cursorPositions, reference.xAxisScaleFactor, reference.xAxisTitle,
                                 reference.xAxisMode, reference.XOffset);

    // NaN marks an interval that has not been set yet. One NaN end is enough to choose both ends
    // anew.
    if (std::isnan(m_leftX.value()) || std::isnan(m_rightX.value())) {
        // The first interval after the first log opens: the reference lap's whole time span.
        const auto log = m_openLogs.constFind(m_referenceFileID);
        // The span below is in time, so it can serve as an interval only on a time axis. In
        // another mode, or without an open reference log, no interval is selected.
        if (reference.xAxisMode != XAxis::Time || log == m_openLogs.cend())
            return;
        const double start = log.value()->referenceStartTime();
        const double end = log.value()->referenceEndTime();
        // Without a reference model the log has no span to offer; a NaN interval would select
        // nothing anyway.
        if (std::isnan(start) || std::isnan(end))
            return;
        // Both ends are set before the selection below, so the logs are not asked to select half
        // an interval.
        m_leftX.setValueOnly(start);
        m_rightX.setValueOnly(end);
    }
    selectVisibleIntervalInEveryLog(false);
}

void LogsDataModel::flushCarPathCoordinates(const QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> &temporal,
                                            const QMap<FileIdentifier, LapIndexToCarPathSpatialCoordinates> &spatial)
{
    // Either kind may come alone; only when both are empty is there nothing to send.
    if (temporal.isEmpty() && spatial.isEmpty())
        return;
    // Laps are inserted over the stored ones, so laps that were not reported keep their
    // coordinates. Entries leave these maps through removeLapFromMergedState.
    for (auto log = temporal.cbegin(); log != temporal.cend(); ++log) {
        for (auto lap = log->cbegin(); lap != log->cend(); ++lap)
            m_carPathTemporalCoordinates.insert(LapIdentifier(log.key().first, lap.key()), lap.value());
    }
    for (auto log = spatial.cbegin(); log != spatial.cend(); ++log) {
        for (auto lap = log->cbegin(); lap != log->cend(); ++lap)
            m_carPathSpatialCoordinates.insert(LapIdentifier(log.key().first, lap.key()), lap.value());
    }
    // The signal carries the complete maps of all logs, not just what changed.
    emit carPathCoordinatesChanged(m_carPathTemporalCoordinates, m_carPathSpatialCoordinates);
}

void LogsDataModel::flushCarPathTemporalCoordinateSystems(
    const QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> &pending)
{
    if (pending.isEmpty())
        return;
    // These go into the same map as the times of flushCarPathCoordinates. As this flush runs after
    // that one, its times win for a lap that is in both.
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        for (auto lap = log->cbegin(); lap != log->cend(); ++lap)
            m_carPathTemporalCoordinates.insert(LapIdentifier(log.key().first, lap.key()), lap.value());
    }
    emit carPathTemporalCoordinateSystemChanged(m_carPathTemporalCoordinates);
}

void LogsDataModel::flushLogLoaded(const QMap<FileIdentifier, LogLoadedReport> &pending)
{
    if (pending.isEmpty())
        return;
    // The order is left X, right X, left time, right time, the same as in the report queued by
    // connectRelays. Left values start high and right values low so that the comparisons below can
    // narrow in on the reports.
    LogLoadedReport merged{kLargest, kLowest, kLargest, kLowest};
    for (auto log = pending.cbegin(); log != pending.cend(); ++log) {
        if (hasNoSelectedLap(log.key().first))
            continue;
        // Each of the four limits is searched on its own, so they may come from different logs:
        // time spans 0 to 60 and 10 to 95 merge to 0 to 95.
        const LogLoadedReport &report = log.value();
        // Written so that a NaN never replaces a running value.
        if (report.leftXBoundary < merged.leftXBoundary)
            merged.leftXBoundary = report.leftXBoundary;
        if (report.rightXBoundary > merged.rightXBoundary)
            merged.rightXBoundary = report.rightXBoundary;
        if (report.leftTimeBoundary < merged.leftTimeBoundary)
            merged.leftTimeBoundary = report.leftTimeBoundary;
        if (report.rightTimeBoundary > merged.rightTimeBoundary)
            merged.rightTimeBoundary = report.rightTimeBoundary;
    }
    // The visible interval and the cursors are not part of the merge. They come from the model's
    // current reference state, which the coordinate system flush has brought up to date before
    // this one runs.
    emit logLoaded(merged.leftXBoundary, merged.rightXBoundary, m_leftX.value(), m_rightX.value(),
                   m_referenceCoordinateSystem.cursorPositions, merged.leftTimeBoundary, merged.rightTimeBoundary);
}
