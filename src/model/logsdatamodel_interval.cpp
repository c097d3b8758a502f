// One visible interval and one set of cursors for every open log: requests are coalesced by the
// two throttles, applied to every log in one transaction, and the interval is kept inside the
// logs' x extent. A throttle passes the first request of a burst at once and merges the ones that
// follow inside its window into the newest, applied when the window closes.

#include "logsdatamodel.h"

#include "logdatamodel.h"
#include "loglapaggregator.h"

#include <cmath>
#include <limits>

void LogsDataModel::throttledRequest(SingleShotTimer *timer, bool &pending, void (LogsDataModel::*apply)())
{
    if (timer->isActive()) {
        pending = true;
        return;
    }
    // Started first, so that a request the application itself makes is merged, not applied inside it.
    pending = false;
    timer->start();
    (this->*apply)();
}

void LogsDataModel::throttleWindowClosed(SingleShotTimer *timer, bool &pending, void (LogsDataModel::*apply)())
{
    if (!pending)
        return;
    pending = false;
    timer->start();
    (this->*apply)();
}

void LogsDataModel::selectDataInterval(LogXValue startX, LogXValue endX, uint barQty)
{
    m_pendingStartX = startX;
    m_pendingEndX = endX;
    m_barQty = barQty;
    throttledRequest(m_intervalThrottleTimer, m_intervalPending, &LogsDataModel::selectDataIntervalThrottled);
}

void LogsDataModel::selectDataIntervalByDelta(LogXValue deltaX, uint barQty)
{
    // Shifts merged in one throttle window add up: each moves what will be applied; a shift with
    // nothing waiting moves the interval the logs show.
    const bool pending = m_intervalPending;
    m_pendingStartX = (pending ? m_pendingStartX : m_leftX.value()) + deltaX;
    m_pendingEndX = (pending ? m_pendingEndX : m_rightX.value()) + deltaX;
    m_barQty = barQty;
    throttledRequest(m_intervalThrottleTimer, m_intervalPending, &LogsDataModel::selectDataIntervalThrottled);
}

void LogsDataModel::selectDataIntervalThrottled()
{
    forEachOpenLog([this](LogLapAggregator *log) { log->selectDataInterval(m_pendingStartX, m_pendingEndX, m_barQty); },
                   true);
}

void LogsDataModel::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition)
{
    if (!std::isnan(cursorPosition)) {
        m_pendingCursorPosition = cursorPosition;
        m_pendingCursorIndex = cursorIndex;
    }
    throttledRequest(m_cursorThrottleTimer, m_cursorPending, &LogsDataModel::setNewCursorPositionThrottled);
}

void LogsDataModel::convertCursorMove()
{
    if (m_pendingCursorIndex < 0)
        return;
    const LogLapAggregator *reference = m_openLogs.value(m_referenceFileID, nullptr);
    const LogDataModel *model = reference ? reference->referenceModel() : nullptr;
    const LogXValue converted = model ? model->cursorPositions().value(m_pendingCursorIndex, AnalysisTypes::kNaN)
                                      : AnalysisTypes::kNaN;
    if (std::isnan(converted)) {
        m_pendingCursorIndex = -1;
        m_pendingCursorPosition = AnalysisTypes::kNaN;
    } else {
        m_pendingCursorPosition = converted;
    }
}

void LogsDataModel::setNewCursorPositionThrottled()
{
    forEachOpenLog(
        [this](LogLapAggregator *log) { log->setNewCursorPosition(m_pendingCursorIndex, m_pendingCursorPosition); },
        true);
}

void LogsDataModel::swapCursorWithPrimary(int cursorIndex)
{
    forEachOpenLog([cursorIndex](LogLapAggregator *log) { log->swapCursorWithPrimary(cursorIndex); }, true);
}

void LogsDataModel::selectVisibleIntervalInEveryLog(bool inTransaction)
{
    const LogXValue leftX = m_leftX.value();
    const LogXValue rightX = m_rightX.value();
    forEachOpenLog([=, this](LogLapAggregator *log) { log->selectDataInterval(leftX, rightX, m_barQty); },
                   inTransaction);
}

std::pair<LogXValue, LogXValue> LogsDataModel::openLogsXExtent() const
{
    LogXValue smallestLeft = std::numeric_limits<double>::max();
    LogXValue largestRight = std::numeric_limits<double>::lowest();
    for (const LogLapAggregator *log : m_openLogs) {
        // Written so that a NaN answer is passed over.
        const LogXValue left = log->lapsLeftXBoundary();
        const LogXValue right = log->lapsRightXBoundary();
        if (left < smallestLeft)
            smallestLeft = left;
        if (right > largestRight)
            largestRight = right;
    }
    return {smallestLeft, largestRight};
}

bool LogsDataModel::clampVisibleIntervalToLogs()
{
    // Without a log there is no extent to clamp to, only the walk's starting values.
    if (m_openLogs.isEmpty())
        return false;
    const auto [minLeft, maxRight] = openLogsXExtent();
    m_leftXBoundary = minLeft;
    m_rightXBoundary = maxRight;

    double left = m_leftX.value();
    double right = m_rightX.value();
    const double width = right - left;
    bool moved = false;
    if (minLeft > left) {
        left = minLeft;
        right = minLeft + width;
        moved = true;
    }
    if (right > maxRight) {
        right = maxRight;
        if (!moved)
            left = maxRight - width;
        moved = true;
    }
    if (minLeft > left) {
        left = minLeft;
        moved = true;
    }
    if (!moved)
        return false;
    m_leftX.setValueOnly(left);
    m_rightX.setValueOnly(right);
    // The logs answer the re-selection with bars whose relay clamps again; that clamp finds the
    // interval inside the extent, and must not re-select once more whatever a log reports back.
    if (m_clampReselecting)
        return false;
    m_clampReselecting = true;
    selectVisibleIntervalInEveryLog(false);
    m_clampReselecting = false;
    return true;
}
