/*
 * Holds the samples of the computed channels and answers two kinds of read: the neighbours on
 * either side of one time, found by binary search, and a merged walk over several channels in time
 * order. The walk begins with seek(), which places one cursor per channel, and each nextSample()
 * then takes the earliest sample under the cursors. Both reads need each series ascending in time.
 * The cursors are plain indices into the stored samples, so after the samples are replaced a walk
 * has to start again with seek().
 */
#include "mathchannels.h"

#include <algorithm>
#include <cmath>

MathChannels::MathChannels(QObject *parent) : QObject(parent) { }

void MathChannels::setSamples(const MathSamplesMap &samples)
{
    m_samples = samples;
}

qsizetype MathChannels::upperBound(const MathSamples &samples, double time)
{
    return std::upper_bound(samples.cbegin(), samples.cend(), time,
                            [](double t, const ChannelSeriesPoint &sample) { return t < sample.x; })
        - samples.cbegin();
}

MathSampleNeighbours MathChannels::neighboursAt(KavoriId id, double x) const
{
    MathSampleNeighbours result;
    const auto it = m_samples.constFind(id);
    // A NaN time is turned away here because its comparisons below are all false, which would send
    // it on to the binary search.
    if (it == m_samples.cend() || it->isEmpty() || std::isnan(x))
        return result;
    const MathSamples &samples = *it;
    const auto point = [](const ChannelSeriesPoint &p) { return QPointF(p.x, p.y); };
    if (x < samples.constFirst().x) {
        result.next = point(samples.constFirst());
        result.hasNext = true;
        return result;
    }
    // A sample exactly at x counts as the previous one: with samples at 10, 20 and 30, x = 20
    // gives 20 and 30, while x = 30 gives only 30.
    if (x >= samples.constLast().x) {
        result.previous = point(samples.constLast());
        result.hasPrevious = true;
        return result;
    }
    // The two checks above leave first <= x < last, so this index lies between 1 and size - 1 and
    // both reads below stay in range.
    const qsizetype after = upperBound(samples, x);
    result.previous = point(samples[after - 1]);
    result.next = point(samples[after]);
    result.hasPrevious = result.hasNext = true;
    return result;
}

void MathChannels::seek(const QList<KavoriId> &ids, double from, double to)
{
    m_cursors.clear();
    for (KavoriId id : ids) {
        const auto it = m_samples.constFind(id);
        if (it == m_samples.cend())
            continue;
        // With samples at 10, 20 and 30, `from` = 25 gives 2 and the cursor starts at index 1, the
        // sample at 20; `from` = 5 gives 0, and the clamp keeps the cursor at 0 instead of -1. A
        // channel with nothing after `from` gets no cursor.
        const qsizetype after = upperBound(*it, from);
        if (after < it->size())
            m_cursors.insert(id, int(std::max<qsizetype>(after - 1, 0)));
    }
    m_endTime = to;
}

MergedSample MathChannels::nextSample()
{
    MergedSample best;
    int *bestCursor = nullptr;
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it) {
        const MathSamples &samples = *m_samples.constFind(it.key());
        if (it.value() >= samples.size())
            continue;
        const ChannelSeriesPoint &sample = samples[it.value()];
        // The map is walked in ascending id order, so the strict comparison is what leaves a tie
        // with the lower id.
        if (!bestCursor || sample.x < best.time) {
            best = {it.key(), sample.x, sample.y, true};
            bestCursor = &it.value();
        }
    }
    // No cursor moves here, so further calls keep giving an invalid sample until the next seek().
    if (!bestCursor || best.time > m_endTime)
        return {};
    ++*bestCursor;
    return best;
}
