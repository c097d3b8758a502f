// The reference lap, the comparison markers, lap offsets and hidden laps, and the lap
// configuration every open log is given from them.

#include "logsdatamodel.h"

#include "loglapaggregator.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>

// Keeps the reference lap, the overlay markers and the lap offsets in the file summaries, and
// derives from them what each open log is told. The change methods edit the summaries, and
// updateLapConfigurations then rebuilds the offsets and markers from scratch and passes them to
// the aggregators. Laps that lose their role also go through removeLapFromMergedState. A lap is
// addressed by its log's path and its position in that log's section list; an unknown path gives
// -1 here, and the callers then leave everything unchanged.
int LogsDataModel::fileSummaryIndex(const QString &path) const
{
    for (qsizetype i = 0; i < m_fileSummaries.size(); ++i) {
        if (m_fileSummaries.at(i).pathAndFileName == path)
            return int(i);
    }
    return -1;
}

// Returns null for an unknown path or a section number outside the list. The pointer leads into
// m_fileSummaries, so it must not be kept across an open or a close.
LapSummary *LogsDataModel::findSectionSummary(const LapIdentifier &lapId)
{
    const int index = fileSummaryIndex(lapId.first);
    if (index < 0)
        return nullptr;
    QList<LapSummary> &laps = m_fileSummaries[index].laps;
    if (lapId.second < 0 || lapId.second >= laps.size())
        return nullptr;
    return &laps[lapId.second];
}

void LogsDataModel::updateLapConfigurations()
{
    m_fileLapOffsets.clear();
    m_selectedLapMarkers.clear();
    for (const LogFileSummary &summary : std::as_const(m_fileSummaries)) {
        // The entry is created even for a log with no chosen lap, so that log is sent an empty
        // list and drops the offsets it had.
        LapConfiguration &configuration = m_fileLapOffsets[summary.fileIdentifier];
        configuration = LapConfiguration();
        const QString &path = summary.fileIdentifier.first;
        for (qsizetype n = 0; n < summary.laps.size(); ++n) {
            const LapSummary &lap = summary.laps.at(n);
            // The reference is tested first and is entered with marker 0; laps with neither role
            // are left out. With section 1 as reference and marker 2 on section 3, the markers
            // become 1 to 0 and 3 to 2.
            if (lap.reference) {
                configuration.referenceLapNumber = int(n);
                configuration.lapOffsets.append({int(n), lap.offsetX});
                m_selectedLapMarkers.insert(LapIdentifier(path, int(n)), 0);
            } else if (lap.overlayIndex != 0) {
                configuration.lapOffsets.append({int(n), lap.offsetX});
                m_selectedLapMarkers.insert(LapIdentifier(path, int(n)), lap.overlayIndex);
            }
        }
    }
    // A second loop, because each log receives the markers of all logs, and that map is complete
    // only after the first loop has ended.
    for (auto entry = m_fileLapOffsets.cbegin(); entry != m_fileLapOffsets.cend(); ++entry) {
        LogLapAggregator *log = m_openLogs.value(entry.key(), nullptr);
        if (log)
            log->updateLapsAndOffsets(entry->lapOffsets, entry->referenceLapNumber, m_selectedLapMarkers);
    }
    // New offsets can change the extent of the laps, so the visible interval is fitted to it
    // again.
    clampVisibleIntervalToLogs();
    // A NaN position leaves the pending cursor as it is, so this asks the logs to apply the last
    // cursor again.
    setNewCursorPosition(-1, AnalysisTypes::kNaN);
}

// Takes the marker from each lap that has it and reports whether there was one. The configurations
// are rebuilt only in that case.
bool LogsDataModel::clearOverlayMarker(int marker)
{
    bool changed = false;
    for (LogFileSummary &summary : m_fileSummaries) {
        for (qsizetype n = 0; n < summary.laps.size(); ++n) {
            LapSummary &lap = summary.laps[n];
            if (lap.overlayIndex != marker)
                continue;
            lap.overlayIndex = 0;
            changed = true;
            removeLapFromMergedState(LapIdentifier(summary.pathAndFileName, int(n)));
        }
    }
    if (changed)
        updateLapConfigurations();
    return changed;
}

void LogsDataModel::changeLapReference(const LapIdentifier &lapId)
{
    changeLapReference(lapId, false);
}

void LogsDataModel::changeLapReference(const LapIdentifier &lapId, bool forceSelection)
{
    // forceSelection repeats the whole sequence for the lap that is already the reference.
    if (lapId == m_referenceLapID && !forceSelection)
        return;
    const int index = fileSummaryIndex(lapId.first);
    if (index < 0)
        return;
    setLoadingOrClosing(true);
    // Read before m_referenceLapID is overwritten below; it decides about both the offset and the
    // cursors.
    const bool hadReference = !m_referenceLapID.first.isEmpty();
    QElapsedTimer clock;
    clock.start();
    beginSignalAggregationTransaction();

    clearOverlayMarker(2);
    clearOverlayMarker(1);
    m_referenceLapID = lapId;
    m_referenceFileID = FileIdentifier(lapId.first, -1);
    for (qsizetype k = 0; k < m_fileSummaries.size(); ++k) {
        LogFileSummary &summary = m_fileSummaries[k];
        for (qsizetype n = 0; n < summary.laps.size(); ++n) {
            LapSummary &lap = summary.laps[n];
            if (k == index && n == lapId.second) {
                lap.reference = true;
                lap.overlayIndex = 0;
                // Only a first reference starts at offset 0; a lap that takes over from another
                // keeps the offset it had.
                if (!hadReference)
                    lap.offsetX = 0;
            } else if (lap.reference) {
                lap.reference = false;
                removeLapFromMergedState(LapIdentifier(summary.pathAndFileName, int(n)));
            }
        }
    }
    emit referenceLapChanged(m_referenceFileID, m_referenceLapID);
    refreshReferenceLogChannels();
    updateLapConfigurations();
    endSignalAggregationTransaction();
    qDebug() << "changeLapReference: updateLapConfigurations took" << clock.elapsed() << "ms";

    raiseLoadingProgress(0.8f);
    clock.restart();
    selectVisibleIntervalInEveryLog(true);
    qDebug() << "changeLapReference: selectDataInterval took" << clock.elapsed() << "ms";

    if (hadReference) {
        // A copy, so the loop does not depend on the member staying unchanged while the logs react
        // to the cursor requests.
        const QList<LogXValue> positions = m_referenceCoordinateSystem.cursorPositions;
        for (qsizetype c = 0; c < positions.size(); ++c)
            setNewCursorPosition(int(c), positions.at(c));
    } else {
        // A first reference has no cursors to restore, so the cursor goes to the middle of the
        // interval: 10 to 30 gives 20. It is applied directly, without the throttle.
        m_pendingCursorPosition = (m_leftX.value() + m_rightX.value()) * 0.5;
        setNewCursorPositionThrottled();
    }
    emitFileSummaries();
    setLoadingOrClosing(false);

    clock.restart();
    // Must follow the change of m_referenceLapID, because the automatic choice looks at the
    // channels of the reference lap.
    reevaluateWithSpeedChannelToUse();
    qDebug() << "changeLapReference: reevaluateWithSpeedChannelToUse took" << clock.elapsed() << "ms";
}

void LogsDataModel::changeLapSelection(const LapIdentifier &lapId, int markerIndex)
{
    const int index = fileSummaryIndex(lapId.first);
    if (index < 0)
        return;
    // A section the log does not have has no marker to take.
    if (lapId.second < 0 || lapId.second >= m_fileSummaries.at(index).laps.size())
        return;
    setLoadingOrClosing(true);
    LapSummary &chosen = m_fileSummaries[index].laps[lapId.second];
    // The reference cannot take a marker. The summaries are still emitted below, so a presenter
    // gets the actual state back.
    if (!chosen.reference) {
        chosen.overlayIndex = markerIndex;
        // Marker 0 is no marker: taking one away leaves every other section as it was.
        if (markerIndex != 0) {
            for (qsizetype k = 0; k < m_fileSummaries.size(); ++k) {
                LogFileSummary &summary = m_fileSummaries[k];
                for (qsizetype n = 0; n < summary.laps.size(); ++n) {
                    LapSummary &lap = summary.laps[n];
                    if ((k == index && n == lapId.second) || lap.overlayIndex != markerIndex)
                        continue;
                    // A marker has one holder: giving marker 1 to section 4 sets section 2, which
                    // had it, back to 0.
                    lap.overlayIndex = 0;
                    removeLapFromMergedState(LapIdentifier(summary.pathAndFileName, int(n)));
                }
            }
        }
        beginSignalAggregationTransaction();
        updateLapConfigurations();
        endSignalAggregationTransaction();
        selectVisibleIntervalInEveryLog(true);
    }
    emitFileSummaries();
    setLoadingOrClosing(false);
}

// Visibility is kept apart from the lap configuration, so a hidden lap keeps its marker and
// offset. Selecting the interval again makes the logs answer with the new set.
void LogsDataModel::changeLapVisibility(const LapIdentifier &lapId, bool visible)
{
    if (visible)
        m_invisibleLaps.remove(lapId);
    else
        m_invisibleLaps.insert(lapId);
    selectVisibleIntervalInEveryLog(true);
    emitFileSummaries();
}

// Sets an absolute offset. NaN and infinity are refused before they can enter the summaries, from
// which the extents and the interval follow.
void LogsDataModel::changeLapOffset(const LapIdentifier &lapId, double offsetX)
{
    if (!std::isfinite(offsetX))
        return;
    LapSummary *lap = findSectionSummary(lapId);
    if (!lap)
        return;
    lap->offsetX = offsetX;
    beginSignalAggregationTransaction();
    updateLapConfigurations();
    endSignalAggregationTransaction();
    emitFileSummaries();
}

void LogsDataModel::changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX)
{
    if (!std::isfinite(deltaOffsetX))
        return;
    const LapSummary *lap = findSectionSummary(lapId);
    // Adds to the stored offset: 2.5 with a delta of -1 gives 1.5. changeLapOffset checks the sum
    // again, so one that overflows to infinity is dropped.
    if (lap)
        changeLapOffset(lapId, lap->offsetX + deltaOffsetX);
}

void LogsDataModel::changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX)
{
    if (!std::isfinite(deltaOffsetX))
        return;
    // Preset because the offset change ends in updateLapConfigurations, which applies the pending
    // cursor again; an older position would otherwise come back there.
    m_pendingCursorIndex = 0;
    m_pendingCursorPosition = 0;
    // Read before the offset changes, since the clamp during that change may move the interval and
    // the scroll has to start from what was shown.
    const double leftX = m_leftX.value();
    const double rightX = m_rightX.value();
    forEachOpenLog([deltaOffsetX](LogLapAggregator *log) { log->setNewCursorPosition(0, -deltaOffsetX); }, true);
    changeLapOffsetByDelta(lapId, deltaOffsetX);
    // The offset is scaled before it moves the interval: with a factor of 2, a delta of 5 turns
    // 100 to 200 into 110 to 210.
    const double shift = deltaOffsetX * m_xAxisScaleFactor;
    selectDataInterval(leftX + shift, rightX + shift, m_barQty);
}
