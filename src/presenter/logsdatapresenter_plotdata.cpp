// The plot data store: the bars and event points the worker reports, held until the window they
// belong to is the one asked for, and the accessors the plots and the car path read them through.

#include "logsdatapresenter.h"

#include <algorithm>
#include <cmath>

// Gathers the bars reported per lap in m_pendingLapBars and moves them into the stores the
// accessors read, provided their window fits the last request. updateLapsBars merges the reports;
// applyPendingLapBars, run by a timer, applies them as one batch and then deals with boundaries,
// window, cursors and signals in that order. barsUpdated and previewsUpdated replace whole tables
// instead. The accessors go from section to lap through m_sectionLapIds where needed and give an
// empty result when nothing is held, and the car path is cut or interpolated by x.
bool LogsDataPresenter::windowMatchesRequest(LogXValue leftX, LogXValue rightX) const
{
    // A NaN on either side means that no particular window is meant, so it matches.
    // applyVisibleWindow relies on this when it sets the request to NaN.
    if (std::isnan(leftX) || std::isnan(rightX) || std::isnan(m_requestedIntervalLeftX)
        || std::isnan(m_requestedIntervalRightX))
        return true;
    // Leaves room for rounding on the way to the worker and back: for a request of 0 to 1000 each
    // end may be off by 0.001001.
    const double tolerance = std::max(1.0, std::abs(m_requestedIntervalRightX - m_requestedIntervalLeftX)) * 1e-9
        + 0.001;
    return std::abs(leftX - m_requestedIntervalLeftX) <= tolerance
        && std::abs(rightX - m_requestedIntervalRightX) <= tolerance;
}

void LogsDataPresenter::updateLapsBars(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                                       const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                                       LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                                       const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated)
{
    // Creates the lap's entry or reuses the waiting one, so that several reports for a lap merge
    // into one, with the later normal bars replacing the earlier.
    PendingLapBars &entry = m_pendingLapBars[lapId];
    entry.normalEmpty = normalFidelityBars.isEmpty();
    entry.normalFidelityBars = normalFidelityBars;
    // When a report brings no new full fidelity bars, those of an earlier waiting report stay and
    // are still applied. An empty normal set means that the lap is removed, which concerns both
    // kinds.
    if (fullFidelityUpdated || entry.normalEmpty) {
        entry.fullFidelityUpdated = true;
        entry.fullFidelityBars = fullFidelityBars;
    }
    // A report without a window leaves the one of an earlier waiting report in place, together
    // with its cursors.
    if (!std::isnan(leftX) && !std::isnan(rightX)) {
        entry.leftX = leftX;
        entry.rightX = rightX;
        entry.cursorPositions = cursorPositions;
        entry.windowValid = true;
    }
    if (!std::isnan(leftXBoundary))
        m_pendingLeftXBoundary = leftXBoundary;
    if (!std::isnan(rightXBoundary))
        m_pendingRightXBoundary = rightXBoundary;
    // While the window settles the entry just waits; navigationFlushTimeout schedules whatever is
    // still current afterwards.
    if (!navigationSettling())
        scheduleLapBars();
}

void LogsDataPresenter::scheduleLapBars()
{
    // Made when first needed. The zero delay puts the work off until the event loop runs again, so
    // reports that arrive in a row are applied together.
    if (!m_lapBarsTimer) {
        m_lapBarsTimer = makeTimer(std::chrono::milliseconds(0));
        connect(m_lapBarsTimer.get(), &SingleShotTimer::timeout, this, &LogsDataPresenter::applyPendingLapBars);
    }
    m_lapBarsTimer->start();
}

void LogsDataPresenter::adoptCursorPositions(const QList<LogXValue> &cursorPositions)
{
    // A local cursor move waits in the cursor throttle: the report's older cursors would pull the
    // cursor back mid-drag.
    if (cursorPositions.isEmpty() || cursorMoveInFlight())
        return;
    set_cursorPosition(cursorPositions.first());
    set_cursorPositions(cursorPositions);
}

void LogsDataPresenter::applyPendingLapBars()
{
    // The entries are kept when this returns because of settling, and are taken up again after the
    // flush.
    if (m_pendingLapBars.isEmpty() || navigationSettling())
        return;

    bool windowChosen = false;
    bool staleDropped = false;
    LogXValue leftX = AnalysisTypes::kNaN;
    LogXValue rightX = AnalysisTypes::kNaN;
    QList<LogXValue> cursors;
    for (auto it = m_pendingLapBars.cbegin(); it != m_pendingLapBars.cend(); ++it) {
        if (!it->windowValid)
            continue;
        // One window is chosen for the whole batch: that of the reference lap, marker 0, if it has
        // one, otherwise the first valid one. The default of -1 keeps an unmarked lap from passing
        // as the reference.
        const bool reference = m_selectedLapMarkers.value(it.key(), -1) == 0;
        if (reference) {
            leftX = it->leftX;
            rightX = it->rightX;
            cursors = it->cursorPositions;
            windowChosen = true;
            break;
        }
        // The cursors are not taken from such a lap: the list stays empty, and
        // adoptCursorPositions ignores an empty list.
        if (!windowChosen) {
            leftX = it->leftX;
            rightX = it->rightX;
            windowChosen = true;
        }
    }
    if (windowChosen && !windowMatchesRequest(leftX, rightX)) {
        // The bars belong to a window already left; a lap's removal does not, and still holds.
        m_pendingLapBars.removeIf([](const auto &entry) { return !entry.value().normalEmpty; });
        if (m_pendingLapBars.isEmpty())
            return;
        // The removals that are left are applied without touching the visible window, the cursors
        // or the boundaries.
        windowChosen = false;
        staleDropped = true;
    }

    bool normalChanged = false;
    bool fullChanged = false;
    for (auto it = m_pendingLapBars.cbegin(); it != m_pendingLapBars.cend(); ++it) {
        // This is the worker's answer to commitLiveOffsetPreview, whose shift the held bars
        // already have. A removal is never skipped, or the lap would stay on show.
        if (m_skipLapsBarsUpdate && !it->normalEmpty && it.key() == m_lapsBarsUpdateToSkip) {
            m_lapsBarsUpdateToSkip = LapIdentifier{QString(), 0};
            m_skipLapsBarsUpdate = false;
            continue;
        }
        normalChanged = true;
        if (it->normalEmpty) {
            m_lapNormalFidelityBars.remove(it.key());
            m_lapFullFidelityBars.remove(it.key());
            fullChanged = true;
            continue;
        }
        m_lapNormalFidelityBars.insert(it.key(), it->normalFidelityBars);
        // Without the flag the full fidelity bars held so far stay beside the new normal ones;
        // with it, an empty set removes them.
        if (it->fullFidelityUpdated) {
            if (it->fullFidelityBars.isEmpty())
                m_lapFullFidelityBars.remove(it.key());
            else
                m_lapFullFidelityBars.insert(it.key(), it->fullFidelityBars);
            fullChanged = true;
        }
    }
    m_pendingLapBars.clear();
    // A batch that held just the skipped report changes no bars, but its window still counts, so
    // it goes on.
    if (!normalChanged && !windowChosen)
        return;

    // Boundaries that came with a dropped window wait for the reports of the current one.
    if (!staleDropped && !std::isnan(m_pendingLeftXBoundary)) {
        m_leftXBoundary = m_pendingLeftXBoundary;
        m_pendingLeftXBoundary = AnalysisTypes::kNaN;
    }
    if (!staleDropped && !std::isnan(m_pendingRightXBoundary)) {
        m_rightXBoundary = m_pendingRightXBoundary;
        m_pendingRightXBoundary = AnalysisTypes::kNaN;
    }
    if (windowChosen && !m_navigationFlushTimer->isActive()) {
        // Both ends get the same stamp, so they are judged newer or older together.
        const MonotonicDouble::Stamp stamp = steadyStamp();
        applyStampedVisibleWindow(MonotonicDouble(leftX, stamp), MonotonicDouble(rightX, stamp));
        adoptCursorPositions(cursors);
    }
    // The finest scale was measured before these bars; the plots' next reports set it again.
    m_xValuePerPixel = AnalysisTypes::kNaN;
    if (windowChosen)
        emit visibleAreaChanged(leftX, rightX, rightX - leftX);
    if (normalChanged) {
        // The window held back by sendDataRequest goes out just before the bars it was waiting
        // for, so a plot draws the two together.
        announceHeldViewport();
        emit normalFidelityBarsChanged(-1);
        if (fullChanged)
            emit fullFidelityBarsChanged(-1);
    }
}

void LogsDataPresenter::purgeStalePendingLapBars()
{
    for (auto it = m_pendingLapBars.begin(); it != m_pendingLapBars.end();) {
        // An entry without a window, such as a removal already stripped of its own, cannot be out
        // of date and stays.
        if (!it->windowValid || windowMatchesRequest(it->leftX, it->rightX)) {
            ++it;
        } else if (it->normalEmpty) {
            // A removal outlives its window: keep it, without the stale window.
            it->windowValid = false;
            it->cursorPositions.clear();
            ++it;
        } else {
            it = m_pendingLapBars.erase(it);
        }
    }
    // With nothing left to apply, the scheduled run would return at once.
    if (m_pendingLapBars.isEmpty() && m_lapBarsTimer && m_lapBarsTimer->isActive())
        m_lapBarsTimer->stop();
}

void LogsDataPresenter::barsUpdated(const ChannelIDToLapIDBars &normalFidelityBars,
                                    const ChannelIDToLapIDBars &fullFidelityBars, LogXValue leftXBoundary,
                                    LogXValue rightXBoundary, const MonotonicDouble &leftX,
                                    const MonotonicDouble &rightX, const QList<LogXValue> &cursorPositions)
{
    // This report covers all laps at once, so it is taken or refused as a whole.
    if (!windowMatchesRequest(leftX.value(), rightX.value()))
        return;
    m_normalFidelityBars = normalFidelityBars;
    m_fullFidelityBars = fullFidelityBars;
    if (!std::isnan(leftXBoundary))
        m_leftXBoundary = leftXBoundary;
    if (!std::isnan(rightXBoundary))
        m_rightXBoundary = rightXBoundary;
    // Bars and boundaries are already stored here; the window, the cursors and the signals are
    // left alone while the window settles.
    if (navigationSettling())
        return;
    // This differs from the test above during a sustained gesture: the flush timer runs but the
    // window does not count as settling, so the bars are announced while window and cursors stay
    // with the gesture.
    if (!m_navigationFlushTimer->isActive()) {
        applyStampedVisibleWindow(leftX, rightX);
        if (!cursorMoveInFlight()) {
            if (!cursorPositions.isEmpty())
                set_cursorPosition(cursorPositions.first());
            set_cursorPositions(cursorPositions);
        }
    }
    m_xValuePerPixel = AnalysisTypes::kNaN;
    announceHeldViewport();
    emit normalFidelityBarsChanged(-1);
    emit visibleAreaChanged(leftX.value(), rightX.value(), rightX.value() - leftX.value());
}

void LogsDataPresenter::previewsUpdated(const ChannelIDToLapIDBars &previews)
{
    m_previewBars = previews;
    emit previewBarsChanged();
}

void LogsDataPresenter::updateEventPoints(const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,
                                          const ChannelIdToProperties &eventProperties)
{
    // The counterpart of the skip in applyPendingLapBars, for the events of a committed offset. An
    // empty list is a removal and has to get through.
    if (m_skipEventPointsUpdate && !eventPoints.isEmpty() && lapId == m_eventPointsUpdateToSkip) {
        m_eventPointsUpdateToSkip = LapIdentifier{QString(), 0};
        m_skipEventPointsUpdate = false;
        return;
    }
    if (eventPoints.isEmpty()) {
        m_lapEventPoints.remove(lapId);
        m_lapEventProperties.remove(lapId);
    } else {
        m_lapEventPoints.insert(lapId, eventPoints);
        m_lapEventProperties.insert(lapId, eventProperties);
    }
    // The events of a lap without a marker are stored without a signal, since there is no section
    // to name in it.
    const auto marker = m_selectedLapMarkers.constFind(lapId);
    if (marker != m_selectedLapMarkers.cend())
        emit eventPointsChanged(*marker);
}

// ---- plot accessors ----------------------------------------------------------------------------

namespace {

// The pointer is lent: it leads into bars owned by the store, or to the caller's own empty bars
// when the lap, the channel or its pointer is missing. It must not be kept across the next update,
// which may replace those bars.
const Bars *sharedBarsOf(const QMap<LapIdentifier, ChannelIDToSharedBars> &laps, KavoriId channel,
                         const LapIdentifier &lap, const Bars *empty)
{
    const auto lapIt = laps.constFind(lap);
    if (lapIt == laps.cend())
        return empty;
    const auto channelIt = lapIt->constFind(channel);
    if (channelIt == lapIt->cend() || !*channelIt)
        return empty;
    return channelIt->get();
}

const CarPathCoordinate kNaNCarPathPoint{AnalysisTypes::kNaN, AnalysisTypes::kNaN, AnalysisTypes::kNaN,
                                         AnalysisTypes::kNaN};

CarPathCoordinate interpolateCarPath(const QList<double> &xs, const QList<CarPathCoordinate> &points, double x)
{
    // The two lists may differ in length; just the part they share can be used.
    const qsizetype count = std::min(xs.size(), points.size());
    if (count == 0)
        return kNaNCarPathPoint;
    // A binary search, so xs has to be in ascending order. At or past the last x nothing greater
    // is found and the result is NaN, not a guess beyond the data; before the first x the first
    // point is returned.
    const auto upper = std::upper_bound(xs.cbegin(), xs.cbegin() + count, x);
    if (upper == xs.cbegin() + count)
        return kNaNCarPathPoint;
    const qsizetype b = upper - xs.cbegin();
    if (b == 0)
        return points.first();
    const qsizetype a = b - 1;
    const CarPathCoordinate &pa = points.at(a);
    const CarPathCoordinate &pb = points.at(b);
    const double span = xs.at(b) - xs.at(a);
    // With samples at 10 and 20, x at 12.5 gives t = 0.25, a quarter of the way from pa to pb.
    const double t = span == 0 ? 0.0 : (x - xs.at(a)) / span;
    auto lerp = [t](double u, double v) { return u + (v - u) * t; };
    double ha = pa.heading;
    double hb = pb.heading;
    // Headings wrap: 350 and 10 are 20 degrees apart, so the way between them passes 0.
    if (std::abs(ha - hb) > 180) {
        if (ha < hb)
            ha += 360;
        else
            hb += 360;
    }
    // The heading is brought back below 360: from 350 to 10, read as 370, a t of 0.75 gives 365
    // and so 5.
    return {lerp(pa.latitude, pb.latitude), lerp(pa.longitude, pb.longitude), lerp(pa.altitude, pb.altitude),
            std::fmod(lerp(ha, hb), 360.0)};
}

} // namespace

const Bars *LogsDataPresenter::barsForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const
{
    return sharedBarsOf(m_lapNormalFidelityBars, channel, lap, &m_emptyBars);
}

// Reads the full fidelity store, where barsForFileAndChannel reads the normal one.
const Bars *LogsDataPresenter::valueForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const
{
    return sharedBarsOf(m_lapFullFidelityBars, channel, lap, &m_emptyBars);
}

const Bars *LogsDataPresenter::barsForSectionAndChannel(KavoriId channel, int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    if (lap == m_sectionLapIds.cend())
        return &m_emptyBars;
    return sharedBarsOf(m_lapNormalFidelityBars, channel, *lap, &m_emptyBars);
}

QList<KavoriId> LogsDataPresenter::previewChannelIds() const
{
    return m_previewBars.keys();
}

QMap<LapIdentifier, SharedBars> LogsDataPresenter::previewBarsForChannel(KavoriId channel) const
{
    return m_previewBars.value(channel);
}

QList<EventPoint> LogsDataPresenter::eventPointsForSection(int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    return lap == m_sectionLapIds.cend() ? QList<EventPoint>() : m_lapEventPoints.value(*lap);
}

ChannelIdToProperties LogsDataPresenter::eventPropertiesForSection(int section) const
{
    const auto lap = m_sectionLapIds.constFind(section);
    return lap == m_sectionLapIds.cend() ? ChannelIdToProperties() : m_lapEventProperties.value(*lap);
}

QList<CarPathCoordinate> LogsDataPresenter::referenceLapCarPath() const
{
    return m_carPathSpatialCoordinates.value(m_referenceLapID);
}

std::span<const CarPathCoordinate> LogsDataPresenter::visibleCarPathForSection(int section) const
{
    // Section 0 takes the reference lap directly and needs no entry in m_sectionLapIds.
    LapIdentifier lap = m_referenceLapID;
    if (section != 0) {
        const auto it = m_sectionLapIds.constFind(section);
        if (it == m_sectionLapIds.cend())
            return {};
        lap = *it;
    }
    // The span returned below points into the stored list and owns nothing, so it has to be used
    // before the lap's coordinates change.
    const auto xsIt = m_carPathTemporalCoordinates.constFind(lap);
    const auto pointsIt = m_carPathSpatialCoordinates.constFind(lap);
    if (xsIt == m_carPathTemporalCoordinates.cend() || pointsIt == m_carPathSpatialCoordinates.cend() || xsIt->isEmpty()
        || pointsIt->isEmpty())
        return {};
    const QList<double> &xs = *xsIt;
    const QList<CarPathCoordinate> &points = *pointsIt;
    const qsizetype count = points.size();
    const double left = navigationLeftX();
    const double right = navigationRightX();
    // With no usable window, such as 0 to 0 before a log opens, the whole path is given.
    if (std::isnan(left) || std::isnan(right) || !(left < right))
        return {points.constData(), static_cast<std::size_t>(count)};
    // One sample beyond each edge is included, so that the line runs on to the border. With
    // samples at 0, 10, 20, 30 and 40 and a window of 12 to 28, first becomes 1 and last 3, which
    // gives 10 to 30.
    const auto firstAbove = std::upper_bound(xs.cbegin(), xs.cend(), left);
    qsizetype first = firstAbove == xs.cend() ? 0 : firstAbove - xs.cbegin();
    if (first > 0)
        --first;
    const auto lastAbove = std::upper_bound(xs.cbegin(), xs.cend(), right);
    const qsizetype last = lastAbove == xs.cend() ? xs.size() - 1 : lastAbove - xs.cbegin();
    if (first < 0 || last < 0 || first >= count)
        return {};
    // last counts in xs, which may be longer than the points, so the end is cut to what is there.
    const qsizetype end = std::min(count, last + 1);
    if (first >= end)
        return {};
    return {points.constData() + first, static_cast<std::size_t>(end - first)};
}

QList<QList<CarPathCoordinate>> LogsDataPresenter::carPathCoordinatesAtCursors() const
{
    QList<QList<CarPathCoordinate>> rows;
    // There are three rows whatever is on show, so a caller can index them by section. A row has
    // one point per cursor, or a single NaN point when the lap or the cursors are missing.
    for (int section = 0; section < 3; ++section) {
        QList<CarPathCoordinate> row;
        const auto lap = m_sectionLapIds.constFind(section);
        if (lap == m_sectionLapIds.cend() || m_cursorPositions.isEmpty()) {
            row.append(kNaNCarPathPoint);
        } else {
            const QList<double> xs = m_carPathTemporalCoordinates.value(*lap);
            const QList<CarPathCoordinate> points = m_carPathSpatialCoordinates.value(*lap);
            for (LogXValue x : m_cursorPositions)
                row.append(interpolateCarPath(xs, points, x));
        }
        rows.append(row);
    }
    return rows;
}

QList<RaceMilestoneInformation> LogsDataPresenter::raceMilestonesForFile(const QString &pathAndFilename) const
{
    return m_fileRaceMilestones.value(pathAndFilename);
}

void LogsDataPresenter::requestLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                             int generation, quintptr requesterId)
{
    // With no channels or no laps there is nothing to compute, so no request is sent; generation
    // and requesterId are otherwise handed on unchanged.
    if (channels.isEmpty() || lapIds.isEmpty())
        return;
    m_worker.computeLapMatrixBars(channels, lapIds, generation, requesterId);
}
