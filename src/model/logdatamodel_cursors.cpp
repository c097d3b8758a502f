// The cursors: their positions, what is measured at each and the differences between them.

#include "logdatamodel.h"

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

// ---- cursors ----------------------------------------------------------------------------------

QList<LogXValue> LogDataModel::cursorPositions() const
{
    QList<LogXValue> positions;
    positions.reserve(m_cursors.size());
    for (const CursorInformation &cursor : m_cursors)
        positions.append(cursor.position);
    return positions;
}

// Goes up from 0 because that cursor is the primary: the others are then compared with its new
// values, not its old ones.
void LogDataModel::measureAllCursors()
{
    for (int i = 0; i < m_cursors.size(); ++i)
        doFileQueryOfMeasurementsAtCursor(i);
}

void LogDataModel::clearPositionsSwapped()
{
    for (CursorInformation &cursor : m_cursors)
        cursor.positionsSwapped = false;
}

// Turns the cursor's position into a log time, finds the samples around it for each channel, and
// derives from them the values, the neighbouring sample positions, the lap and sector figures and
// the differences from the primary cursor. The position itself is not changed.
void LogDataModel::doFileQueryOfMeasurementsAtCursor(int cursorIndex)
{
    if (!m_logFile || cursorIndex < 0 || cursorIndex >= m_cursors.size())
        return;
    CursorInformation &c = m_cursors[cursorIndex];
    const QList<KavoriId> channels = m_logFile->channelIds();
    const double p = c.position;
    // The position includes the offset of the current axis. With an offset of 500, a position of
    // 1500 is log time 1000, and offsetTime stays 1500. The other axis is derived from the log
    // figure and then gets its own offset.
    if (m_xAxisMode == XAxis::Time) {
        c.logTime = p - m_offsetTime;
        c.logDistance = xAxisToDistance(p - m_offsetTime);
        c.offsetTime = p;
        c.offsetDistance = c.logDistance + m_offsetDistance;
    } else if (m_xAxisMode == XAxis::Distance) {
        c.logTime = xAxisToTime(p - m_offsetDistance);
        c.logDistance = p - m_offsetDistance;
        c.offsetDistance = p;
        c.offsetTime = c.logTime + m_offsetTime;
    } else {
        // On another axis there is no offset time or distance, so the lap and sector figures
        // computed from them below also come out as NaN.
        c.offsetTime = kNaN;
        c.offsetDistance = kNaN;
    }
    const double t = c.logTime;

    struct Sample
    {
        double time;
        double value;
    };
    // The first map gives the reading, the second the sample to the left, the third the one to the
    // right. With samples at 10, 20 and 30 and the cursor at 20, they hold 20, 10 and 30. A sample
    // exactly at the cursor must not count as its own left neighbour.
    QMap<KavoriId, Sample> atOrBefore; // A
    QMap<KavoriId, Sample> before; // B
    QMap<KavoriId, Sample> after; // N
    ChannelIDToLogYValue values;

    if (!std::isnan(t)) {
        // A time outside the log reads the nearest end bucket, so the channels still show their
        // first or last values.
        BucketPosition bucket = m_logFile->bookmarkAt(t);
        if (bucket.index < 0)
            bucket = m_logFile->bookmarkAt(t < double(m_logFile->startTime()) ? double(m_logFile->startTime())
                                                                              : double(m_logFile->endTime()));
        const int b = std::max(bucket.index, 0);

        const MathSamplesMap &maths = m_mathChannels->samples();
        for (auto it = maths.cbegin(); it != maths.cend(); ++it) {
            const MathSampleNeighbours n = m_mathChannels->neighboursAt(it.key(), t);
            if (n.hasPrevious) {
                atOrBefore.insert(it.key(), {n.previous.x(), n.previous.y()});
                // The previous maths sample may lie exactly at t; it is then the reading but not
                // the sample before it.
                if (n.previous.x() < t)
                    before.insert(it.key(), {n.previous.x(), n.previous.y()});
            }
            if (n.hasNext)
                after.insert(it.key(), {n.next.x(), n.next.y()});
        }

        // Channels the series store holds are found by bisection, giving what a read of the
        // bucket and the searches beyond it would; the others are read from the bucket's records.
        QList<KavoriId> queried;
        LogSeriesStore &store = m_logFile->series();
        for (KavoriId id : channels) {
            // Maths channels were dealt with above, and user channels are not looked up among the
            // log's own records.
            if (maths.contains(id) || (m_channelRegistry && m_channelRegistry->isUserChannel(id)))
                continue;
            const ChannelSeries *series = store.series(id);
            if (!series || !series->times) {
                queried.append(id);
                continue;
            }
            const qsizetype n = series->sampleCount();
            const double *times = series->times->constData();
            const double *vals = series->values.constData();
            // This is the index of the first sample later than t, so the one before it is the last
            // at or before t. For times 10, 20, 20, 30 and t = 20 it is 3, and the reading comes
            // from the second 20.
            const qsizetype firstAfter = std::upper_bound(times, times + n, t) - times;
            if (firstAfter > 0) {
                const qsizetype a = firstAfter - 1;
                atOrBefore.insert(id, {times[a], vals[a]});
                // A reading from before the bucket is also the sample before t. Within the bucket
                // an earlier sample counts only if it lies there too, which matches the query
                // branch: that one searches further back just when the bucket holds nothing at or
                // before t.
                if (times[a] < bucket.bucketStart) {
                    before.insert(id, {times[a], vals[a]});
                } else {
                    const qsizetype firstAt = std::lower_bound(times, times + firstAfter, t) - times;
                    if (firstAt > 0 && times[firstAt - 1] >= bucket.bucketStart)
                        before.insert(id, {times[firstAt - 1], vals[firstAt - 1]});
                }
            }
            if (firstAfter < n)
                after.insert(id, {times[firstAfter], vals[firstAfter]});
        }
        if (!queried.isEmpty()) {
            MultiChannelQuery query(queried, m_logFile, bucket.bucketStart, bucket.bucketEnd);
            // Later samples overwrite earlier ones in the first two maps, while the third keeps
            // the first it meets. This gives the nearest neighbours as long as the samples of a
            // channel arrive in time order.
            while (const std::optional<ChannelSample> s = query.next()) {
                const KavoriId id(s->channel);
                if (s->time <= t)
                    atOrBefore.insert(id, {s->time, s->value});
                if (s->time < t)
                    before.insert(id, {s->time, s->value});
                if (s->time > t && !after.contains(id))
                    after.insert(id, {s->time, s->value});
            }
            for (KavoriId id : std::as_const(queried)) {
                // Slow channels may have no sample in this bucket, so the search goes on to the
                // buckets before and, further down, after it. A sample found in an earlier bucket
                // fills both maps.
                if (!atOrBefore.contains(id)) {
                    const SeriesPoint found = m_logFile->previousPointBefore(id, b, kNaN);
                    if (found.found) {
                        before.insert(id, {found.time, found.value});
                        atOrBefore.insert(id, {found.time, found.value});
                    }
                }
                if (!after.contains(id)) {
                    const SeriesPoint found = m_logFile->nextPointAfter(id, b, kNaN);
                    if (found.found)
                        after.insert(id, {found.time, found.value});
                }
            }
        }

        const ChannelIdToProperties *properties = m_channelRegistry ? &m_channelRegistry->channelProperties() : nullptr;
        // With samples on both sides the value is interpolated unless the channel's properties
        // forbid it: 100 at 10 and 200 at 20 read 150 at 15, or 100 without interpolation. After
        // the last sample its value is held, and before the first one the loop below takes that
        // first value.
        for (auto it = atOrBefore.cbegin(); it != atOrBefore.cend(); ++it) {
            const auto next = after.constFind(it.key());
            if (next == after.cend()) {
                values.insert(it.key(), it->value);
                continue;
            }
            bool interpolate = true;
            if (properties) {
                const auto entry = properties->constFind(it.key());
                if (entry != properties->cend())
                    interpolate = entry->interpolate;
            }
            values.insert(it.key(),
                          interpolate ? linearInterpolate(it->time, next->time, it->value, next->value, t) : it->value);
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!atOrBefore.contains(it.key()))
                values.insert(it.key(), it->value);
    }

    // Picks the nearest sample on each side among the normal-fidelity channels. With earlier
    // samples at 90 and 95 and t at 100, previousX is 95. Other channels are measured but do not
    // affect these two.
    double previousX = kNaN;
    double nextX = kNaN;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (m_normalFidelityIds.contains(it.key()) && (std::isnan(previousX) || t - it->time < t - previousX))
            previousX = it->time;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (m_normalFidelityIds.contains(it.key()) && (std::isnan(nextX) || it->time - t < nextX - t))
            nextX = it->time;

    // Variance is looked up by axis position rather than log time. It is inserted ahead of the two
    // steps below, so overlay and unit conversion reach it like any other value.
    if (m_varianceChannelId.raw() != 0)
        values.insert(m_varianceChannelId, varianceAt(c.position));

    // Same order as for the bars, so that cursor and plot agree: a logged 10 with scale 2 and
    // offset 3 becomes 23, and the unit conversion then starts from 23.
    if (m_logFileOverlay.hasChannelModifications()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (std::isnan(*it))
                continue;
            const LogFileOverlay::ChannelOverlay entry = m_logFileOverlay.channelOverlay(it.key());
            *it = *it * entry.scale + entry.offset;
        }
    }
    if (m_channelRegistry && m_channelRegistry->hasUnitConversions()) {
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!std::isnan(*it))
                *it = m_channelRegistry->value(it.key().raw(), *it);
    }
    if (!std::isnan(t))
        m_displayValueStreamer->sendValues(values);

    // Reset first, so a cursor that has moved out of a lap or sector does not keep the old label
    // and figures.
    c.lapLabel.clear();
    c.sectorLabel.clear();
    c.lapElapsedTime = c.lapElapsedDistance = c.sectorElapsedTime = c.sectorElapsedDistance = kNaN;
    for (const RaceMilestoneInformation &m : milestonesAt(c.position)) {
        if (m.type == MilestoneType::lapStart) {
            c.lapLabel = milestoneLabel(m);
            // Milestone starts are compared with the offset time, not the log time: 1500 against a
            // lap start of 1200 gives 300.
            c.lapElapsedTime = c.offsetTime - m.startTime;
            c.lapElapsedDistance = c.offsetDistance - m.startDistance;
        } else if (m.groupType == SectorGroupType::sectors) {
            c.sectorLabel = milestoneLabel(m);
            c.sectorElapsedTime = c.offsetTime - m.startTime;
            c.sectorElapsedDistance = c.offsetDistance - m.startDistance;
        }
    }
    c.previousSampleX = timeToXAxis(previousX);
    c.nextSampleX = timeToXAxis(nextX);
    c.values = values;

    // A move of the primary cursor changes what the others are compared with, so all their
    // differences are renewed; any other cursor affects just its own.
    if (cursorIndex != 0) {
        updateDifferences(cursorIndex);
    } else {
        for (int j = 1; j < m_cursors.size(); ++j)
            updateDifferences(j);
    }
}

// Each difference is the primary's value minus this cursor's, so 50 against 42 gives 8. A channel
// the primary does not read gets NaN. Both value sets must be up to date, and j is expected to be
// 1 or higher.
void LogDataModel::updateDifferences(int j)
{
    const ChannelIDToLogYValue &primary = m_cursors.at(0).values;
    CursorInformation &cursor = m_cursors[j];
    // Only channels the cursor now reads have a difference; one that left its values would
    // otherwise show a stale figure.
    QMap<KavoriId, double> differences;
    for (auto it = cursor.values.cbegin(); it != cursor.values.cend(); ++it) {
        const auto p = primary.constFind(it.key());
        differences.insert(it.key(), p == primary.cend() ? kNaN : *p - *it);
    }
    cursor.differences = differences;
}

void LogDataModel::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition)
{
    // Index -1 with a NaN position asks for all cursors to be measured again and their swap marks
    // cleared; with a real position it is ignored.
    if (cursorIndex == -1) {
        if (!std::isnan(cursorPosition))
            return;
        for (int i = 0; i < m_cursors.size(); ++i) {
            doFileQueryOfMeasurementsAtCursor(i);
            m_cursors[i].positionsSwapped = false;
        }
        return;
    }
    if (cursorIndex < 0 || cursorIndex >= m_cursors.size())
        return;
    // NaN leaves the cursor where it is and just renews its measurements. A real position is
    // stored even without a log.
    if (!std::isnan(cursorPosition))
        m_cursors[cursorIndex].position = cursorPosition;
    if (m_logFile)
        doFileQueryOfMeasurementsAtCursor(cursorIndex);
}

// Swaps the positions alone; the values, labels and differences follow from measuring again. Index
// 0 is refused, as it is the primary itself. The loop starts with the primary so that the others
// compare with its new values, and it marks each cursor as swapped, not just the two involved.
void LogDataModel::swapCursorWithPrimary(int cursorIndex)
{
    if (cursorIndex < 1 || cursorIndex >= m_cursors.size())
        return;
    std::swap(m_cursors[0].position, m_cursors[cursorIndex].position);
    for (int i = 0; i < m_cursors.size(); ++i) {
        doFileQueryOfMeasurementsAtCursor(i);
        m_cursors[i].positionsSwapped = true;
    }
}
