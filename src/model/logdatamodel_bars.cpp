// The bars of the visible interval at normal and full fidelity, with their overlay and units,
// the x-axis mode and speed channel they are drawn against, and what is drawn again after a
// change of the display units.

#include "logdatamodel.h"
#include "logdatamodel_p.h"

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
#include <vector>

namespace {

// Both tests allow 1e-12 of rounding slack, so a scale of 1.0000000000001 still counts as
// unchanged. An entry with anything in extra is not an identity, even at scale 1 and offset 0.
bool isIdentityOverlay(const LogFileOverlay::ChannelOverlay &entry)
{
    return std::abs(entry.scale - 1.0) < 1e-12 && std::abs(entry.offset) < 1e-12 && entry.extra.isEmpty();
}

} // namespace

// ---- bars -------------------------------------------------------------------------------------

void LogDataModel::selectDataInterval(LogXValue startX, LogXValue endX, uint)
{
    // The interval is stored even without a log, so it is in place for later updates. It is in
    // x-axis units with the current offset included, not in log time.
    m_visibleLeftX = startX;
    m_visibleRightX = endX;
    if (!m_logFile)
        return;
    updateNormalFidelityBars();
    // With no full-fidelity requests the second, costlier series is left alone, and the flag tells
    // listeners that it did not change.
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

// Rebuilds the bars from the aggregates in log time, adds one neighbouring sample on each open
// side, and last moves them to the x axis and adjusts their values. If the interval is unset, no
// channel is aggregated or the bar quantity is 0, the earlier bars stay as they are.
void LogDataModel::updateNormalFidelityBars()
{
    if (!m_logFile || m_aggManager->aggregatedChannels().isEmpty() || std::isnan(m_visibleLeftX)
        || std::isnan(m_visibleRightX) || m_linePlotBarsQuantity == 0)
        return;
    m_normalFidelityBars.clear();
    // Positions on the axis include m_offsetX, so it comes off before the conversion to log time.
    // With an offset of 500 on the time axis, a left edge at 2500 reads the log from 2000.
    const double t0 = xAxisToTime(m_visibleLeftX - m_offsetX);
    const double t1 = xAxisToTime(m_visibleRightX - m_offsetX);
    m_normalFidelityBars = m_aggManager->barsForInterval(t0, t1, quint64(m_linePlotBarsQuantity));

    for (auto it = m_normalFidelityBars.begin(); it != m_normalFidelityBars.end(); ++it) {
        const SharedBars &bars = it.value();
        if (!bars)
            continue;
        // Both flags start true so that a channel with no bars in the interval gets its neighbours
        // from either side, and a line can still cross the view.
        bool left = true;
        bool right = true;
        if (!bars->isEmpty()) {
            const LogBar &first = bars->constFirst();
            const LogBar &last = bars->constLast();
            // Without a point in the outer bars there is no time to compare with the interval's
            // ends, so such a channel gets no neighbours.
            if (first.pointCount() == 0 || last.pointCount() == 0)
                continue;
            // A gap at the edge needs the sample beyond it. With t0 at 100 and the first point at
            // 130, the sample at 90 is prepended and the line enters from the left edge. Both
            // flags are settled before the list changes, because first and last refer into it.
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
    // The overlay comes before the unit conversion because it works on logged values. Swapping the
    // two would scale and shift figures already in display units and give other results.
    applyOverlayToBars(m_normalFidelityBars);
    applyUnitConversionToBars(m_normalFidelityBars);
}

// Having no requests empties the series, while an unset interval or a bar quantity of 0 keeps the
// bars of the last update. Channels the loader returns nothing for are absent from the map, so its
// readers cannot count on finding each requested id.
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

// Covers the log from start to end with the same bar quantity as the visible interval, so each bar
// spans more time than when zoomed in. The bounds are already log times and need no offset taken
// off.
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

// The speed and trigger series are refreshed before the bars are built. The signal reports a
// full-fidelity change even with no requests, since that map may just have been emptied.
void LogDataModel::refreshVisibleBars()
{
    refreshSpeedAndTriggerMathSeries();
    updateNormalFidelityBars();
    updateFullFidelityBars();
    updateVarianceBars();
    emitBarsChanged(true);
}

// Brings the aggregated channels into line with the wanted ones and touches just the difference.
// With A and B held and B and C wanted, A is removed, C is computed and B keeps its aggregates.
void LogDataModel::updateNormalFidelityChannels()
{
    // Maths channels depend on other channels, so their inputs are resolved along with them before
    // any recomputation.
    const QList<KavoriId> inputs = fidelityIdsWithMathInputs(m_normalFidelityIds);
    ensureLogChannelsResolved(QSet<KavoriId>(inputs.cbegin(), inputs.cend()));
    // This copy keeps the two comparisons below on one list, whatever the calls in between do to
    // the member.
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
    // Repeated because the set of aggregates has changed since the first call, and done before any
    // bars are taken from it.
    mathChannelsRequireRecomputation();
    updateNormalFidelityBars();
    updatePreviewBars();
    updateVarianceBars();
    updateVariancePreviewBar();
    emitBarsChanged(true);
}

// Changes the bars in place through the shared pointer, although the method is const. The points
// must still be in log time: a second pass on the distance axis would look up metres as if they
// were times. The offset is added after the mapping because it is in the units of the target axis.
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
    // An axis mode other than time or distance has no x for a sample, so the points keep their
    // values and count but get NaN as x.
    default:
        for (LogBar &bar : *bars)
            for (int i = 0; i < bar.pointCount(); ++i)
                bar.setPointAt(i, QPointF(kNaN, bar.pointAt(i)->y()));
        break;
    }
}

// The map is const but the bars behind its pointers are changed, so calling this twice on the same
// bars would apply scale and offset twice. Each caller passes bars it has just built.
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

// Works in place like the overlay and must likewise run once per set of bars. A channel without
// conversion factors keeps its logged unit.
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

// Collects the samples from t0 to t1 into a single bar. The x values stay in log time, without the
// axis mapping or offset that the drawn bars get, while overlay and units are applied as for
// those. The condition is written as !(t0 <= t1) so that a NaN bound is turned away along with a
// reversed interval.
QList<LogBar> LogDataModel::fullFidelityBarsOfChannel(KavoriId id, double t0, double t1) const
{
    // Read from the log (or the maths holder) itself, not from the full-fidelity series: those
    // hold only what a view has asked for so far, and the lap matrix asks for its own channels.
    if (!m_logFile || !(t0 <= t1))
        return {};
    // The list is shared because the overlay and unit methods take a map of shared lists; their
    // changes to the map's entry show up in this pointer too. It is never resized, so the
    // reference to its one bar stays valid.
    auto bars = std::make_shared<QList<LogBar>>(1);
    LogBar &bar = bars->first();
    if (m_channelRegistry && m_channelRegistry->isUserChannel(id)) {
        if (m_mathChannels) {
            const QList<ChannelSeriesPoint> points = m_mathChannels->samples().value(id);
            const auto byX = [](const ChannelSeriesPoint &p, double x) { return p.x < x; };
            // The bisection needs the points sorted by x. Both ends are included: with points at
            // 5, 10, 15, 20 and 25, an interval of 10 to 20 gives 10, 15 and 20.
            for (auto p = std::lower_bound(points.cbegin(), points.cend(), t0, byX); p != points.cend() && p->x <= t1;
                 ++p)
                bar.addPoint(QPointF(p->x, p->y));
        }
    } else {
        MultiChannelQuery query(QList<KavoriId>{id}, m_logFile, t0, t1);
        while (const std::optional<ChannelSample> sample = query.next())
            bar.addPoint(QPointF(sample->time, sample->value));
    }
    // An empty list stands for no samples, so a caller that gets a bar knows it has at least one
    // point.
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

// Takes each position back to log time under the old mode and offset, switches both, then maps it
// forward again. For example, 2500 on the time axis with offset 500 is log time 2000; if the car
// had covered 40 m by then and the distance offset is 10, it becomes 50.
void LogDataModel::switchXAxisMode(XAxis::XAxisMode mode)
{
    // The requested mode is kept even when it is neither time nor distance; m_currentXAxisMode,
    // which steers the conversions, then stays at the last usable one.
    m_xAxisMode = mode;
    if (int(mode) >= 2 || int(mode) < 0)
        return;
    if (!m_logFile) {
        m_currentXAxisMode = mode;
        return;
    }
    // Half an interval is of no use, so one missing end clears both.
    if (std::isnan(m_visibleLeftX) || std::isnan(m_visibleRightX)) {
        m_visibleLeftX = m_visibleRightX = kNaN;
    } else {
        m_visibleLeftX = xAxisToTime(m_visibleLeftX - m_offsetX);
        m_visibleRightX = xAxisToTime(m_visibleRightX - m_offsetX);
    }
    for (CursorInformation &cursor : m_cursors)
        if (!std::isnan(cursor.position))
            cursor.position = xAxisToTime(cursor.position - m_offsetX);
    // On the time axis lap offsets are in seconds and log times in microseconds: 1.5 becomes
    // 1500000 before the conversion, and the loop further down divides again. They are shifts
    // rather than positions, so m_offsetX is not taken off.
    for (LapSummary &lap : m_logFileSummary.laps) {
        if (m_currentXAxisMode == 0)
            lap.offsetX *= 1000000.0;
        lap.offsetX = xAxisToTime(lap.offsetX);
    }

    // Everything above had to be converted with the old mode and offset; from here on the
    // conversions use the new ones. Moving these two assignments up would read old positions in
    // the wrong units.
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

    // A log that is not open has its positions and mode switched, but no bars are built and no
    // cursor is measured.
    if (!m_logFile->isOpened())
        return;
    m_eventLoader.setXOffset(m_currentXAxisMode, m_offsetX);
    emitEventPoints();
    // If any bound is still NaN, the view falls back to the full length of the log.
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
    // The converter already runs on this channel and has a usable curve. A logged channel's
    // samples are fixed, so nothing is left to do; a user channel's may have been recomputed, so
    // the curve is rebuilt from them.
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
    // The mode is the same, but the call recomputes the boundaries, bars and cursor readings with
    // the rebuilt converter. It has to come after the rebuild and before the boundaries are
    // emitted below.
    switchXAxisMode(m_xAxisMode);
    selectCorrectRaceTrack();
    applyShortListedTrack();
    m_raceMilestoneGenerator->set_trackMapInformation(m_trackMapInformation);
    emit rawLogFileDataReady(m_leftXBoundary, m_rightXBoundary, m_offsetTime, m_offsetDistance);
    // The rebuilt summary starts its laps at offset 0; the selected lap gets its offset back.
    const double selectedOffset = lapXOffset();
    m_logFileSummary = LogFileSummary();
    regenerateFileSummary();
    // The index is checked again because the new summary may hold fewer laps than the one it was
    // chosen from.
    if (m_selectedLapIndex >= 0 && m_selectedLapIndex < m_logFileSummary.laps.size()) {
        // Applied in full: the same offset now maps to another distance.
        const int selected = m_selectedLapIndex;
        m_selectedLapIndex = -1;
        applyLapOffset(selected, selectedOffset);
    }
}

// Returns the time and distance pairs shifted by the current offset, and the indices at which the
// lap changes. Which shift applies depends on the mode, as m_offsetX is in the units of the axis.
std::tuple<QList<DistanceTimePair>, QList<int>> LogDataModel::getOffsetTimeDistanceData() const
{
    const QList<DistanceTimePair> pairs = toPairs(m_xAxisMode != XAxis::Time
                                                      ? m_timeToDistanceConverter.shiftedByDistance(m_offsetX)
                                                      : m_timeToDistanceConverter.shiftedByTime(m_offsetX));
    // The lap starts, in the list's order, taken out once: lapNumberAt for every pair would list the
    // milestones at each pair's place anew. Without any, every pair is in no lap and none resets.
    struct LapSpan
    {
        double startX, endX;
        int lapIndex;
    };
    std::vector<LapSpan> laps;
    for (const RaceMilestoneInformation &m : m_raceMilestoneGenerator->raceMilestones())
        if (m.type == MilestoneType::lapStart)
            laps.push_back({m.startX, m.endX, m.lapIndex});
    if (laps.empty())
        return {pairs, {}};
    // Lap spans are in x-axis units, so each distance is converted before the comparison. Both
    // ends count and the first match wins: with laps 0 to 100 and 100 to 200, an x of 100 belongs
    // to the earlier one in the list. A place in no lap gives -1.
    return {pairs, lapResetIndices(pairs, m_offsetDistance, [&](double distance) {
                const double x = distanceToXAxis(distance);
                for (const LapSpan &lap : laps)
                    if (lap.startX <= x && x <= lap.endX)
                        return lap.lapIndex;
                return -1;
            })};
}

// Records each index where the lap differs from that of the pair before. Laps -1, -1, 1, 1, 2, -1
// give 2, 4 and 5: leading pairs outside a lap are no change, but leaving a lap is one.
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

// ---- after a change of the display units ------------------------------------------------------

void LogDataModel::recomputeAfterUnitPreferencesChanged()
{
    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
}
