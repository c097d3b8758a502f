// The lap matrix's samples per lap and channel, the drag-race tools that realign a lap to its
// launch, and the choice of each log's track map.

#include "logsdatamodel.h"

#include "loglapaggregator.h"
#include "racemilestonegenerator.h"
#include "tracklibrary.h"

#include <QDebug>

#include <cmath>

// ---- lap matrix ---------------------------------------------------------------------------------

QList<RaceMilestoneInformation> LogsDataModel::raceMilestonesOfLog(const FileIdentifier &fileId) const
{
    const LogLapAggregator *log = m_openLogs.value(fileId, nullptr);
    return log ? log->raceMilestones() : QList<RaceMilestoneInformation>();
}

QList<LogBar> LogsDataModel::channelBarsInRange(const FileIdentifier &fileId, KavoriId channelId, double start,
                                                double end) const
{
    const LogLapAggregator *log = m_openLogs.value(fileId, nullptr);
    return log ? log->lapFullFidelityBars(channelId, start, end) : QList<LogBar>();
}

std::pair<double, double> LogsDataModel::lapMatrixTimeRange(const QList<RaceMilestoneInformation> &milestones,
                                                            int lapNumber)
{
    const auto lap = nthLapStartMilestone(milestones, lapNumber);
    if (!lap)
        return {AnalysisTypes::kNaN, AnalysisTypes::kNaN};
    const double start = std::isnan(lap->startTime) ? 0.0 : lap->startTime;
    const double end = lap->endTime;
    if (std::isnan(end) || start >= end)
        return {AnalysisTypes::kNaN, AnalysisTypes::kNaN};
    return {start, end};
}

// The requester tells its replies apart by generation and id; the model keeps nothing between
// requests, so every request is answered in full and in order.
void LogsDataModel::computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                         int generation, quintptr requesterId)
{
    qDebug() << "[LogsDataModel] computeLapMatrixBars: gen=" << generation << "laps=" << lapIds.size()
             << "channels=" << channels.size();
    const QList<Bars> emptyRow(channels.size());
    QList<QList<Bars>> bars(lapIds.size(), emptyRow);
    for (qsizetype i = 0; i < lapIds.size(); ++i) {
        const FileIdentifier fileId(lapIds.at(i).first, -1);
        const auto [start, end] = lapMatrixTimeRange(raceMilestonesOfLog(fileId), lapIds.at(i).second);
        if (std::isnan(start))
            continue;
        QList<Bars> &row = bars[i];
        for (qsizetype j = 0; j < channels.size(); ++j)
            row[j] = channelBarsInRange(fileId, channels.at(j), start, end);
    }
    qDebug() << "[LogsDataModel] emitting lapMatrixBarsReady: gen=" << generation;
    emit lapMatrixBarsReady(channels, lapIds, bars, generation, requesterId);
}

// ---- drag-race tools ----------------------------------------------------------------------------

double LogsDataModel::lapOffset(const LapIdentifier &lapId) const
{
    const int index = fileSummaryIndex(lapId.first);
    if (index < 0 || lapId.second < 0 || lapId.second >= m_fileSummaries.at(index).laps.size())
        return AnalysisTypes::kNaN;
    return m_fileSummaries.at(index).laps.at(lapId.second).offsetX;
}

void LogsDataModel::generateDragRaceEventsAtCursor(const LapIdentifier &lapId)
{
    LogLapAggregator *log = m_openLogs.value(FileIdentifier(lapId.first, -1), nullptr);
    if (!log)
        return;
    // Until the reference log has reported its cursors, or with no usable scale, there is no
    // launch position to line the lap up with.
    const QList<LogXValue> &cursors = m_referenceCoordinateSystem.cursorPositions;
    const double scale = m_referenceCoordinateSystem.xAxisScaleFactor;
    if (cursors.isEmpty() || !std::isfinite(scale) || scale == 0)
        return;
    const LogXValue cursor = cursors.first();
    const LogXValue left = m_leftX.value() - cursor;
    const LogXValue right = m_rightX.value() - cursor;

    log->generateDragRaceEventsAtCursor(lapId);
    changeLapOffset(lapId, lapOffset(lapId) - cursor / scale);

    // The interval moves with the lap, so that the same stretch of it stays in view; a throttled
    // interval still waiting would otherwise put back the one from before the move.
    m_pendingStartX = left;
    m_pendingEndX = right;
    m_intervalPending = false;
    forEachOpenLog([=, this](LogLapAggregator *each) { each->selectDataInterval(left, right, m_barQty); }, true);

    // Nor may a throttled cursor request still waiting move the cursor off the launch.
    m_pendingCursorIndex = -1;
    m_pendingCursorPosition = 0;
    m_cursorPending = false;
    forEachOpenLog([](LogLapAggregator *each) { each->setNewCursorPosition(0, 0); }, true);
}

void LogsDataModel::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId)
{
    LogLapAggregator *log = m_openLogs.value(FileIdentifier(lapId.first, -1), nullptr);
    if (!log)
        return;
    // NaN when the trigger never rises, the axis is neither time nor distance, or the log holds
    // no model of the lap: the lap keeps the offset it has.
    const LogXValue offset = log->generateDragRaceEventsFromTriggerChannel(lapId);
    if (std::isnan(offset))
        return;
    changeLapOffset(lapId, offset);
}

void LogsDataModel::clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId)
{
    if (LogLapAggregator *log = m_openLogs.value(FileIdentifier(lapId.first, -1), nullptr))
        log->clearDragRaceEventsFromSelectedSection(lapId);
}

// ---- track maps ---------------------------------------------------------------------------------

void LogsDataModel::pickFinalTrackMapFromTrackMapShortList(int shortListIndex)
{
    forEachOpenLog(
        [shortListIndex](LogLapAggregator *log) { log->pickFinalTrackMapFromTrackMapShortList(shortListIndex); }, true);
}

void LogsDataModel::refreshAvailableTracks()
{
    // Forgotten first, so that the logs' rescans find the files as the folder holds them now.
    invalidateTrackFileCache();
    forEachOpenLog([](LogLapAggregator *log) { log->refreshAvailableTracks(); }, true);
}
