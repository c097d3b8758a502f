// The maths channels' inputs and recomputation, and the variance series against a reference lap.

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

// ---- maths inputs and variance ----------------------------------------------------------------

QSet<KavoriId> LogDataModel::requiredMathOutputSeeds() const
{
    // The seeds are the channels something in the model shows or depends on; withMathInputs()
    // later widens them by what their expressions read. An id of 0 stands for no speed or trigger
    // channel and is left out.
    QSet<KavoriId> seeds(m_normalFidelityIds.cbegin(), m_normalFidelityIds.cend());
    for (KavoriId id : m_fullFidelityIds)
        seeds.insert(id);
    if (m_speedChannelId != 0)
        seeds.insert(KavoriId(m_speedChannelId));
    if (m_dragEventTriggerChannelId != 0)
        seeds.insert(KavoriId(m_dragEventTriggerChannelId));
    // Only the computed channels of the measurements: a logged one reads its value at the cursor
    // from the log itself, without being loaded whole.
    if (m_channelRegistry)
        for (KavoriId id : m_measuredIds)
            if (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id))
                seeds.insert(id);
    return seeds;
}

QList<KavoriId> LogDataModel::fidelityIdsWithMathInputs(const QList<KavoriId> &ids) const
{
    // Without an evaluator or a registry there is no telling inputs from outputs, so the list goes
    // back as it came.
    if (!m_mathsEvaluator || !m_channelRegistry || ids.isEmpty())
        return ids;
    QSet<KavoriId> seen(ids.cbegin(), ids.cend());
    const QSet<KavoriId> expandedSet = m_mathsEvaluator->withMathInputs(seen);
    // Ascending id order: a set's order differs from one process to the next.
    QList<KavoriId> expanded(expandedSet.cbegin(), expandedSet.cend());
    std::sort(expanded.begin(), expanded.end());
    // The caller's ids keep their order at the front and the missing logged inputs follow in
    // ascending order. For ids 50, 20 and an expanded set of 7, 20, 30, 50, where 30 is a maths
    // output, the result is 50, 20, 7.
    QList<KavoriId> result = ids;
    const QList<KavoriId> &mathOutputs = m_channelRegistry->mathOutputIds();
    const QList<KavoriId> &userIds = m_channelRegistry->userIds();
    for (KavoriId id : std::as_const(expanded)) {
        // Computed channels are passed over because they cannot be read from the log. Their own
        // logged inputs are in the expanded set and get their turn in this loop.
        if (id.raw() == 0 || seen.contains(id) || mathOutputs.contains(id) || userIds.contains(id))
            continue;
        seen.insert(id);
        result.append(id);
    }
    return result;
}

void LogDataModel::ensureLogChannelsResolved(const QSet<KavoriId> &ids) const
{
    if (!m_logFile || ids.isEmpty() || m_logFile->series().seriesById.isEmpty())
        return;
    QList<KavoriId> logChannels;
    for (KavoriId id : ids) {
        if (id.raw() == 0)
            continue;
        // A computed channel has no series in the file to load. Without a registry none can be
        // recognised, and each id other than 0 is treated as logged.
        if (m_channelRegistry
            && (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id)))
            continue;
        logChannels.append(id);
    }
    // Side by side where the log's reader can; then each on its own where it cannot.
    m_logFile->series().load(logChannels);
    for (KavoriId id : std::as_const(logChannels))
        m_logFile->series().series(id);
}

void LogDataModel::mathChannelsRequireRecomputation()
{
    // Runs in three stages: load the logged inputs, decide whether anything has to be evaluated,
    // then evaluate and rebuild what depends on the outputs. The two skips further down leave
    // samples, aggregates and bars untouched, but the logged inputs have been loaded by then.
    if (!m_mathsEvaluator)
        return;
    QElapsedTimer timer;
    timer.start();

    // A copy, since setSamples() below replaces the held samples while the old ones are still
    // needed to find outputs that vanished or are new.
    const MathSamplesMap previous = m_mathChannels->samples();
    const QSet<KavoriId> seeds = requiredMathOutputSeeds();
    const QSet<KavoriId> expanded = m_mathsEvaluator->withMathInputs(seeds);
    ensureLogChannelsResolved(expanded);

    const auto isComputed = [this](KavoriId id) {
        return m_channelRegistry
            && (m_channelRegistry->mathOutputIds().contains(id) || m_channelRegistry->userIds().contains(id));
    };
    // A skip is considered only with an open log and no edited maths or table output waiting.
    // Otherwise the evaluation runs without further tests.
    if (m_logFile && m_logFile->isOpened() && m_mathsEvaluator->dirtyMathOutputIds().isEmpty()
        && m_mathsEvaluator->dirtyTableOutputIds().isEmpty()) {
        bool computedMissing = false;
        for (KavoriId id : expanded) {
            const auto held = previous.constFind(id);
            // An output held with no samples counts as missing, just like one not held. A channel
            // whose evaluation yields nothing is therefore tried again at the next call.
            if ((held == previous.cend() || held->isEmpty()) && isComputed(id)) {
                computedMissing = true;
                break;
            }
        }
        // The dirty sets are shared by every log: an edit that another log computed first has
        // left them empty, so each output this model holds or needs must also be current for
        // this log.
        if (!computedMissing) {
            QSet<KavoriId> stale = m_mathsEvaluator->staleMathOutputIds(m_logFile, previous);
            if (PellarisTablesEvaluator *tables = m_mathsEvaluator->tablesEvaluator())
                stale += tables->staleOutputIds(m_logFile, previous);
            for (KavoriId id : std::as_const(stale)) {
                // A stale output that is neither needed now nor held from before does not force an
                // evaluation.
                if (expanded.contains(id) || previous.contains(id)) {
                    computedMissing = true;
                    break;
                }
            }
        }
        if (!computedMissing) {
            // Samples are held, none needed is missing and none is stale: what is shown already
            // matches this log.
            if (!previous.isEmpty()) {
                qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation: unchanged, skip "
                                  << timer.elapsed() << "ms";
                return;
            }
            // Only logged channels asked for and no table to make one: the evaluation would make
            // nothing, and with nothing held before, every bar and measurement stands as it is.
            const bool anyTable = m_mathsEvaluator->tablesEvaluator() != nullptr
                && std::ranges::any_of(m_mathsEvaluator->tablesEvaluator()->tables(),
                                       [](const CompiledTable &table) { return table.valid; });
            // A channel may be configured as a maths output or be known as computed through the
            // registry. Either is enough to rule out the skip.
            const QSet<KavoriId> configured = m_mathsEvaluator->configuredMathOutputIds();
            const bool nothingComputedAsked = !anyTable && std::ranges::none_of(expanded, [&](KavoriId id) {
                return isComputed(id) || configured.contains(id);
            });
            if (expanded.isEmpty() || nothingComputedAsked) {
                qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation: nothing required, skip "
                                  << timer.elapsed() << "ms";
                return;
            }
        }
    }

    QSet<KavoriId> reevaluated;
    // result is the whole set that replaces the held samples. reevaluated names the outputs that
    // were worked out anew, and it narrows the aggregates to rebuild.
    const MathSamplesMap result = m_mathsEvaluator->computeMathChannels(m_logFile, previous, &reevaluated, &seeds);
    qsizetype points = 0;
    for (const MathSamples &samples : result)
        points += samples.size();
    qInfo() << "[PellarisMaths] mathChannelsRequireRecomputation:" << result.size() << "output channel(s)," << points
            << "total point(s)," << reevaluated.size() << "re-evaluated, requiredSeeds=" << seeds.size();
    m_mathChannels->setSamples(result);

    // Three groups need new aggregates: re-evaluated channels that are shown or already
    // aggregated, shown channels with samples but no aggregate, and aggregated outputs that are
    // gone. With 10 and 11 shown at normal fidelity, 10 and 12 aggregated, 10 and 13 re-evaluated
    // and 12 no longer in the result, rebuild becomes 10, 11, 12; 13 is left out because nothing
    // shows it.
    const QList<KavoriId> aggregated = m_aggManager->aggregatedChannels();
    QList<KavoriId> rebuild;
    rebuild.reserve(m_normalFidelityIds.size() + reevaluated.size());
    // Ascending id order, so the rebuild runs the same way in every process.
    QList<KavoriId> reevaluatedInOrder(reevaluated.cbegin(), reevaluated.cend());
    std::sort(reevaluatedInOrder.begin(), reevaluatedInOrder.end());
    for (KavoriId id : std::as_const(reevaluatedInOrder))
        if (m_normalFidelityIds.contains(id) || m_fullFidelityIds.contains(id) || aggregated.contains(id))
            rebuild.append(id);
    for (KavoriId id : std::as_const(m_normalFidelityIds)) {
        const auto it = result.constFind(id);
        if (it != result.cend() && !it->isEmpty() && !aggregated.contains(id) && !rebuild.contains(id))
            rebuild.append(id);
    }
    // An output that dropped out of the result still has an aggregate made from its old samples.
    // It is rebuilt so that those do not stay on show.
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        if (!result.contains(it.key()) && aggregated.contains(it.key()) && !rebuild.contains(it.key()))
            rebuild.append(it.key());
    if (!rebuild.isEmpty())
        m_aggManager->computeAggsForChannels(rebuild, false);

    updatePreviewBars();
    refreshVisibleBars();
    measureAllCursors();
    m_fullFidelityBarsLoader->addAllMathChannelValues(true);

    // True for an output with new values or one that has just appeared. The speed and trigger
    // channels are then switched to themselves again, so that what was derived from their earlier
    // values is made anew. A logged channel is not among the outputs and triggers nothing here.
    const auto becameCurrent = [&](KavoriId::Raw raw) {
        const KavoriId id(raw);
        return raw != 0 && (reevaluated.contains(id) || (result.contains(id) && !previous.contains(id)));
    };
    if (becameCurrent(m_speedChannelId))
        switchSpeedChannel(m_speedChannelId);
    if (becameCurrent(m_dragEventTriggerChannelId))
        switchDragEventTriggerChannel(m_dragEventTriggerChannelId);
    qInfo().nospace() << "[PellarisMaths] mathChannelsRequireRecomputation finished in " << timer.elapsed() << "ms";
}

void LogDataModel::refreshSpeedAndTriggerMathSeries()
{
    // The outputs decide whether an id is computed, while the points come from the full-fidelity
    // loader. The loader must therefore have taken in the maths values first, as
    // loadUserChannelAtFullFidelity() sees to.
    const MathSamplesMap &outputs = m_mathChannels->samples();
    const ChannelIDToSimpleResults data = m_fullFidelityBarsLoader->fullFidelityData();
    const auto copy = [&](KavoriId::Raw id, QList<QPointF> &target) {
        // Cleared before the test, so a logged channel, or none, ends up with an empty series and
        // not with the points of the channel chosen before.
        target.clear();
        if (!outputs.contains(KavoriId(id)))
            return;
        for (const SimpleResult &p : data.value(KavoriId(id)))
            target.append(QPointF(p.x, p.y));
    };
    copy(m_speedChannelId, m_speedChannelMathSeries);
    copy(m_dragEventTriggerChannelId, m_dragTriggerMathSeries);
}

void LogDataModel::setVarianceInputs(KavoriId varianceChannelID, const QList<DistanceTimePair> &referenceDistanceToTime,
                                     const QList<int> &varianceResetIndicies)
{
    m_varianceChannelId = varianceChannelID;
    m_referenceDistanceToTime = referenceDistanceToTime;
    m_varianceResetIndicies = varianceResetIndicies;
    // The bars and the preview are both drawn from m_varianceSeries, so the series comes first.
    // With channel id 0 these three calls return at once and just the signal goes out.
    recomputeVarianceSeries();
    updateVarianceBars();
    updateVariancePreviewBar();
    emitBarsChanged(true);
}

void LogDataModel::recomputeVarianceSeries()
{
    if (m_varianceChannelId.raw() == 0 || m_referenceDistanceToTime.isEmpty())
        return;
    // m_offsetX is a time on the time axis and a distance otherwise, hence the two kinds of shift.
    // The lap starts collected below carry no offset; m_offsetDistance is passed along to be added
    // to them.
    const QList<DistanceTimePair> own = toPairs(m_xAxisMode != XAxis::Time
                                                    ? m_timeToDistanceConverter.shiftedByDistance(m_offsetX)
                                                    : m_timeToDistanceConverter.shiftedByTime(m_offsetX));
    QList<double> lapStarts;
    lapStarts.reserve(m_logFileSummary.laps.size());
    for (const LapSummary &lap : std::as_const(m_logFileSummary.laps))
        lapStarts.append(lap.startDistance);
    m_varianceSeries = computeVarianceSeries(m_referenceDistanceToTime, own, lapStarts, m_offsetDistance);
}

QList<QPointF> LogDataModel::computeVarianceSeries(const QList<DistanceTimePair> &reference,
                                                   const QList<DistanceTimePair> &own,
                                                   const QList<double> &lapStartDistances, double offsetDistance)
{
    // For each reference pair the log's own time at the same distance is interpolated, and the
    // reference time is taken off. With own pairs (100, 10,000,000) and (200, 12,000,000) and a
    // reference pair (150, 10,500,000), the own time is 11,000,000 and the variance 0.5 s;
    // positive means behind the reference. Both lists must ascend by distance.
    constexpr double kNoBoundary = std::numeric_limits<double>::infinity();
    const qsizetype laps = lapStartDistances.size();
    // The first lap's start is no boundary: the count begins there with a base of 0, so the first
    // one to cross is that of lap index 1.
    qsizetype k = 1;
    double boundary = laps > 1 ? lapStartDistances.at(1) + offsetDistance : kNoBoundary;
    double base = 0;
    qsizetype hint = 0;
    QList<QPointF> result;
    result.reserve(reference.size());
    for (const DistanceTimePair &pair : reference) {
        const double g = pair.distance;
        // Distances outside the log's own range are left out, its very last distance included, so
        // that a pair beyond g exists to interpolate to. The negated comparisons also drop a NaN
        // distance.
        if (own.isEmpty() || !(g >= own.constFirst().distance) || !(g < own.constLast().distance))
            continue;
        // The search resumes at the segment found last, which keeps the walk linear over both
        // lists. It relies on ascending reference distances. The index is at least 1 because the
        // pair before it is read.
        qsizetype j = std::max<qsizetype>(hint, 1);
        while (j < own.size() && !(own.at(j).distance > g))
            ++j;
        if (j >= own.size())
            continue;
        hint = j - 1;
        const DistanceTimePair &a = own.at(j - 1);
        const DistanceTimePair &b = own.at(j);
        const double u = linearInterpolate(a.distance, b.distance, a.time, b.time, g);
        if (std::isnan(u))
            continue;
        const double v = (u - pair.time) / 1000000.0;
        // The first sample past a lap start becomes the new zero. With a boundary at 1000 and raw
        // variances of 0.8 at 995, 0.9 at 1005 and 1.1 at 1050, a series still on base 0 gets 0.8,
        // 0 and 0.2.
        if (boundary < g && laps > 1) {
            ++k;
            // Past the last lap start there is no further boundary: the variance keeps counting
            // from that start.
            boundary = k < laps ? lapStartDistances.at(k) + offsetDistance : kNoBoundary;
            base = v;
        }
        result.append(QPointF(g, v - base));
    }
    return result;
}

void LogDataModel::updateVarianceBars()
{
    if (m_varianceChannelId.raw() == 0 || m_varianceSeries.isEmpty())
        return;
    // The series is kept over distance with the offset included. On the time axis the visible
    // edges are therefore freed of the time offset, converted, and given the distance offset.
    double a = m_visibleLeftX;
    double b = m_visibleRightX;
    const bool time = m_xAxisMode == XAxis::Time;
    if (time) {
        a = xAxisToDistance(m_visibleLeftX - m_offsetTime) + m_offsetDistance;
        b = xAxisToDistance(m_visibleRightX - m_offsetTime) + m_offsetDistance;
    }
    const auto firstBeyond = std::upper_bound(m_varianceSeries.cbegin(), m_varianceSeries.cend(), a,
                                              [](double x, const QPointF &p) { return x < p.x(); });
    // The series ends left of the window, or the edge is NaN and compares false with each point.
    // The bars held so far stay.
    if (firstBeyond == m_varianceSeries.cend())
        return;
    // One point before the left edge is kept so that the line enters from outside the window. With
    // points at 0, 10, 20, 30 and a window of 12 to 25 the bar holds 10 and 20.
    auto p = firstBeyond == m_varianceSeries.cbegin() ? firstBeyond : firstBeyond - 1;
    LogBar bar;
    const auto toX = [&](double distance) {
        return time ? m_timeToDistanceConverter.distanceToTime(distance - m_offsetDistance) + m_offsetTime : distance;
    };
    bar.addPoint(QPointF(toX(p->x()), p->y()));
    for (++p; p != m_varianceSeries.cend() && p->x() <= b; ++p)
        bar.addPoint(QPointF(toX(p->x()), p->y()));
    // Each map gets a list of its own, so a change made in place to the bars of one does not reach
    // the other.
    m_normalFidelityBars.insert(m_varianceChannelId, std::make_shared<QList<LogBar>>(QList<LogBar>{bar}));
    m_fullFidelityBars.insert(m_varianceChannelId, std::make_shared<QList<LogBar>>(QList<LogBar>{bar}));
}

void LogDataModel::updateVariancePreviewBar()
{
    if (m_varianceChannelId.raw() == 0)
        return;
    LogBar bar;
    // The series' distances carry this log's offset; the preview adds it back when it turns log
    // times into x, so it is taken off here and the offset counts once.
    for (const QPointF &p : std::as_const(m_varianceSeries))
        bar.addPoint(QPointF(m_timeToDistanceConverter.distanceToTime(p.x() - m_offsetDistance), p.y()));
    // toXAxisBars() changes the shared list in place, so it must run before the bars are handed to
    // the map. An empty series gives a bar without points, which replaces the earlier preview.
    const SharedBars bars = std::make_shared<QList<LogBar>>(QList<LogBar>{bar});
    toXAxisBars(bars);
    m_previewBars.insert(m_varianceChannelId, bars);
}

double LogDataModel::varianceAt(LogXValue position) const
{
    if (m_referenceDistanceToTime.isEmpty() || m_varianceSeries.isEmpty())
        return kNaN;
    double d = position;
    // On the time axis the position is first turned into the distance the reference had reached at
    // that time. Between (10,000,000, 500) and (12,000,000, 600), a position of 11,000,000 gives
    // 550. Times at or outside the ends of the reference have no answer.
    if (m_xAxisMode == XAxis::Time) {
        const QList<DistanceTimePair> &r = m_referenceDistanceToTime;
        if (!(position > r.constFirst().time && position < r.constLast().time))
            return kNaN;
        const auto after = std::upper_bound(r.cbegin(), r.cend(), position,
                                            [](double x, const DistanceTimePair &p) { return x < p.time; });
        if (after == r.cend() || after == r.cbegin())
            return kNaN;
        const DistanceTimePair &lo = *(after - 1);
        d = linearInterpolate(lo.time, after->time, lo.distance, after->distance, position);
        if (std::isnan(d))
            return kNaN;
    }
    const auto p = std::upper_bound(m_varianceSeries.cbegin(), m_varianceSeries.cend(), d,
                                    [](double x, const QPointF &q) { return x < q.x(); });
    // At or past the last point there is no variance, while a distance before the first point
    // takes the first value. A NaN distance ends here as well.
    if (p == m_varianceSeries.cend())
        return kNaN;
    if (p == m_varianceSeries.cbegin())
        return p->y();
    const QPointF &lo = *(p - 1);
    return linearInterpolate(lo.x(), p->x(), lo.y(), p->y(), d);
}

// The speed or trigger channel as a user channel: its values come from the maths outputs
// through the full-fidelity loader.
void LogDataModel::loadUserChannelAtFullFidelity(KavoriId::Raw id)
{
    // The steps build on each other: the loader learns the id, takes in the maths values, and only
    // then can the speed and trigger series be copied from it. The id is added once, however often
    // the channel is loaded.
    if (!m_fullFidelityIds.contains(KavoriId(id)))
        m_fullFidelityIds.append(KavoriId(id));
    m_fullFidelityBarsLoader->set_fullFidelityIds(m_fullFidelityIds);
    m_fullFidelityBarsLoader->addAllMathChannelValues(true);
    refreshSpeedAndTriggerMathSeries();
}
