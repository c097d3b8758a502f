// The visible window: requests clamped to the log, throttled on their way to the worker while a
// gesture lasts, and announced to the plots once the bars asked for them are in.

#include "logsdatapresenter.h"

#include "logsdatapresenter_p.h"

#include <algorithm>
#include <cmath>

// Holds the visible x range. Local pans and zooms end in requestVisibleWindow, which clamps the
// range, publishes it, notes it as pending and arms the flush timer; sendDataRequest then asks the
// worker for bars, at intervals during a sustained gesture and otherwise at the flush. A range
// that comes back with bars enters through applyStampedVisibleWindow, which gives way while the
// flush timer runs. The announcement waits on the signal timer, or on the hold timer once bars
// have been asked for, and announceHeldViewport releases it when they are in.
MonotonicDouble::Stamp LogsDataPresenter::steadyStamp() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
}

std::pair<LogXValue, LogXValue> LogsDataPresenter::clampVisibleWindow(LogXValue left, LogXValue right) const
{
    // A NaN end stands for the log's own boundary on that side.
    if (std::isnan(left))
        left = m_leftXBoundary;
    if (std::isnan(right))
        right = m_rightXBoundary;
    const double minimumWidth = m_xAxisScaleFactor * 0.0125;
    double width = right - left;
    // Too narrow a window is widened about its centre. With a scale of 1 the minimum is 0.0125, so
    // 10 to 10.005 becomes 9.99625 to 10.00875.
    if (minimumWidth > width) {
        left = (left + right) * 0.5 - minimumWidth * 0.5;
        right = left + minimumWidth;
        width = minimumWidth;
    }
    // A window that sticks out is moved and not cut, so the zoom is kept: with boundaries 0 and
    // 100, -5 to 15 becomes 0 to 20.
    if (m_leftXBoundary > left) {
        left = m_leftXBoundary;
        right = m_leftXBoundary + width;
    }
    if (right > m_rightXBoundary) {
        right = m_rightXBoundary;
        // A window wider than the range shows the whole range, wherever it started.
        left = std::max(m_rightXBoundary - width, m_leftXBoundary);
    }
    return {left, right};
}

void LogsDataPresenter::publishVisibleWindow(LogXValue left, LogXValue right)
{
    set_navigationLeftX(left);
    set_navigationRightX(right);
    set_navigationWidthX(right - left);
    // announceViewport emits this pair when the timer is done, so if the window changes again
    // before that, just the latest one is announced.
    m_viewportLeftX = left;
    m_viewportRightX = right;
    m_viewportSignalTimer->start();
}

void LogsDataPresenter::requestVisibleWindow(LogXValue leftX, LogXValue rightX)
{
    const auto [left, right] = clampVisibleWindow(leftX, rightX);
    publishVisibleWindow(left, right);
    m_pendingNavigationLeftX = left;
    m_pendingNavigationRightX = right;
    // Set before navigationGesturePush, which does nothing without it. If the push is refused, the
    // flush sends the window later.
    m_navigationPending = true;
    m_navigationFlushTimer->start();
    navigationGesturePush();
}

void LogsDataPresenter::navigationGesturePush()
{
    // Outside a sustained gesture nothing is sent from here and the flush timer does the sending.
    // The throttle is asked last, so that a turn is not claimed without a request following.
    if (!m_navigationGestureTimer->isActive() || !m_navigationPending
        || !claimThrottledSend(m_lastNavigationPushMs, 300))
        return;
    sendDataRequest();
    m_navigationPending = false;
    // Armed again after the send, so that applyStampedVisibleWindow goes on refusing reported
    // windows while the gesture lasts.
    m_navigationFlushTimer->start();
}

void LogsDataPresenter::navigationGestureTick()
{
    // The timer is single-shot; while the gesture lasts it ticks every interval.
    m_navigationGestureTimer->start();
    navigationGesturePush();
}

void LogsDataPresenter::sendDataRequest()
{
    // Remembered so that windowMatchesRequest can tell the bars of this window from those of one
    // already left.
    m_requestedIntervalLeftX = m_pendingNavigationLeftX;
    m_requestedIntervalRightX = m_pendingNavigationRightX;
    m_worker.selectDataInterval(m_pendingNavigationLeftX, m_pendingNavigationRightX, 1000u);
    // The window not yet announced waits for the bars just asked for: announced now, it would
    // start a frame of the old bars that the new ones make stale, and theirs would wait behind it.
    if (m_viewportSignalTimer->isActive()) {
        m_viewportSignalTimer->stop();
        m_viewportHoldTimer->start();
    }
}

void LogsDataPresenter::announceViewport()
{
    // Both timers are stopped, whichever is running, so that the same window is not announced a
    // second time.
    m_viewportSignalTimer->stop();
    m_viewportHoldTimer->stop();
    emit navigationViewportChanged(m_viewportLeftX, m_viewportRightX, m_viewportRightX - m_viewportLeftX);
}

void LogsDataPresenter::announceHeldViewport()
{
    if (m_viewportHoldTimer->isActive())
        announceViewport();
}

void LogsDataPresenter::applyVisibleWindow(LogXValue leftX, LogXValue rightX)
{
    m_navigationFlushTimer->stop();
    // With NaN as the request windowMatchesRequest accepts any window; an earlier request left
    // standing would turn away the bars of the range set here.
    m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    m_requestedIntervalRightX = AnalysisTypes::kNaN;
    publishVisibleWindow(leftX, rightX);
}

void LogsDataPresenter::applyStampedVisibleWindow(const MonotonicDouble &leftX, const MonotonicDouble &rightX)
{
    // A local request has not settled yet, and a reported window may be older than it.
    if (m_navigationFlushTimer->isActive())
        return;
    bool changed = update_if_newer_navigationLeftX(leftX);
    // The update stands before the "|| changed": the other way round, a changed left end would
    // short-circuit the expression and the right end would not be updated.
    changed = update_if_newer_navigationRightX(rightX) || changed;
    changed = update_if_newer_navigationWidthX(MonotonicDouble(rightX.value() - leftX.value(), leftX.stamp()))
        || changed;
    if (!changed)
        return;
    // Read back from the members and not from the arguments, since an end with too old a stamp may
    // have been refused.
    m_viewportLeftX = m_navigationLeftX.value();
    m_viewportRightX = m_navigationRightX.value();
    m_viewportSignalTimer->start();
}

void LogsDataPresenter::setVisibleWindowLeftAndRight(LogXValue leftX, LogXValue rightX)
{
    requestVisibleWindow(leftX, rightX);
}

void LogsDataPresenter::setVisibleWindow(LogXValue centreX, LogXValue width)
{
    requestVisibleWindow(centreX - width * 0.5, centreX + width * 0.5);
}

void LogsDataPresenter::setVisibleWindowCentre(LogXValue centreX)
{
    const double half = (navigationRightX() - navigationLeftX()) * 0.5;
    requestVisibleWindow(centreX - half, centreX + half);
}

void LogsDataPresenter::panVisibleWindow(LogXValue distance)
{
    requestVisibleWindow(navigationLeftX() + distance, navigationRightX() + distance);
}

void LogsDataPresenter::panVisibleWindowRelative(double fractionOfVisible)
{
    const double d = (navigationRightX() - navigationLeftX()) * fractionOfVisible;
    requestVisibleWindow(navigationLeftX() + d, navigationRightX() + d);
}

// Keeps the centre; a factor below 1 zooms in: 0 to 100 with 0.5 becomes 25 to 75.
void LogsDataPresenter::zoomVisibleWindow(double factor)
{
    setVisibleWindow((navigationLeftX() + navigationRightX()) * 0.5, (navigationRightX() - navigationLeftX()) * factor);
}

void LogsDataPresenter::zoomVisibleWindowAboutDataX(double factor, double dataX)
{
    // Written as a negated comparison so that a NaN factor is turned away too.
    if (std::isnan(dataX) || !(factor > 0))
        return;
    const double l = navigationLeftX();
    const double r = navigationRightX();
    // Before a log opens both ends are 0: the pivot's share of the width would be NaN.
    if (!std::isfinite(r - l) || r - l <= 0)
        return;
    // A pivot outside the window would drag the view sideways, so the centre is used instead.
    const double pivot = (l <= dataX && dataX <= r) ? dataX : (l + r) * 0.5;
    const double width = (r - l) * factor;
    // The pivot keeps its share of the width. With 0 to 100, a pivot of 25 and a factor of 0.5 the
    // width is 50 and the window 12.5 to 62.5, where 25 is still a quarter of the way in.
    const double left = pivot - (pivot - l) / (r - l) * width;
    const double right = left + width;
    if (left >= right)
        return;
    const auto [clampedLeft, clampedRight] = clampVisibleWindow(left, right);
    requestVisibleWindow(clampedLeft, clampedRight);
}

void LogsDataPresenter::flushPendingNavigation()
{
    m_navigationFlushTimer->stop();
    if (!m_navigationPending)
        return;
    sendDataRequest();
    m_navigationPending = false;
}

// A gesture timer already running is not started again, so repeated calls with true do not put off
// its next tick.
void LogsDataPresenter::setNavigationGestureSustained(bool sustained)
{
    m_lastNavigationPushMs = 0;
    if (!sustained)
        m_navigationGestureTimer->stop();
    else if (!m_navigationGestureTimer->isActive())
        m_navigationGestureTimer->start();
}

void LogsDataPresenter::navigationFlushTimeout()
{
    // The flush comes first, so that the purge measures the waiting bars against the newest
    // request. updateLapsBars schedules nothing while the window settles, so what survives the
    // purge has to be scheduled here.
    flushPendingNavigation();
    purgeStalePendingLapBars();
    if (!m_pendingLapBars.isEmpty())
        scheduleLapBars();
}

// True between a single pan or zoom and its flush. A sustained gesture does not count, so bars go
// on being applied while it lasts.
bool LogsDataPresenter::navigationSettling() const
{
    return m_navigationFlushTimer->isActive() && !m_navigationGestureTimer->isActive();
}

void LogsDataPresenter::reportXValuePerPixel(LogXValue xPerPixel)
{
    if (std::isnan(xPerPixel) || xPerPixel <= 0)
        return;
    // The smallest value since the last reset wins: reports of 0.5, 0.2 and 0.3 leave 0.2. New
    // bars set it back to NaN, and the search starts again.
    if (std::isnan(m_xValuePerPixel) || m_xValuePerPixel > xPerPixel)
        m_xValuePerPixel = xPerPixel;
    store(m_singlePixelXChangeApproximation, m_xValuePerPixel,
          &LogsDataPresenter::singlePixelXChangeApproximationChanged);
}

void LogsDataPresenter::reportPlotDataAreaWidth(double px)
{
    // The width only ever grows, so a narrower plot does not lower the number of bars meant for a
    // wider one.
    if (std::isnan(px) || px <= 0 || px <= m_plotDataAreaWidthPx)
        return;
    m_plotDataAreaWidthPx = px;
    // Rounded up to a step of 128, so that small changes of size do not reach the worker: 1000
    // pixels give 1024. The result stays between 512 and 4096.
    const int quantity = std::clamp(static_cast<int>(std::ceil(px / 128.0)) * 128, 512, 4096);
    if (quantity == m_linePlotBarsQuantity)
        return;
    m_linePlotBarsQuantity = quantity;
    m_worker.set_linePlotBarsQuantity(quantity);
}

void LogsDataPresenter::refreshAllPlotData()
{
    // A zoom by 1 leaves the window as it is but takes it through the full request path, so its
    // bars are asked for again.
    zoomVisibleWindow(1.0);
}
