/*
 * Merges the samples of several channels into one time-ordered sequence, handed out one per call.
 * The constructor picks the source: a filtered record query when the store lists no channels, else
 * one cursor per channel that has samples. The cursors wait in a heap of indices, and next() takes
 * the earliest, reads it and puts it back while it has samples left.
 */
#include "multichannelquery.h"

#include "logfile.h"

#include <algorithm>

namespace {

QList<KavoriId> sortedIds(const QSet<KavoriId> &set)
{
    QList<KavoriId> ids(set.cbegin(), set.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

MultiChannelQuery::MultiChannelQuery(const QSet<KavoriId> &channels, LogFile *log, double t0, double t1)
    : MultiChannelQuery(sortedIds(channels), log, t0, t1)
{ }

MultiChannelQuery::MultiChannelQuery(QList<KavoriId> channels, LogFile *log, double t0, double t1)
    : m_channels(std::move(channels)), m_channelSet(m_channels.cbegin(), m_channels.cend())
{
    if (!log)
        return;
    LogSeriesStore &store = log->series();
    if (store.channelOrder.isEmpty()) {
        const QSet<KavoriId> set = m_channelSet;
        m_messageQuery = LogFileQuery(
            log, t0, t1, [set](LogMessage &m) { return set.contains(KavoriId(m.id)); }, 0);
        m_messageIt = m_messageQuery.begin();
        return;
    }
    m_seriesMode = true;
    m_cursors.reserve(size_t(m_channels.size()));
    for (KavoriId id : std::as_const(m_channels)) {
        const ChannelSeries *series = store.series(id);
        if (!series || !series->times || series->values.isEmpty())
            continue;
        ChannelCursor cursor;
        cursor.channel = id.raw();
        cursor.times = series->times;
        cursor.values = series->values;
        cursor.timeData = cursor.times->constData();
        cursor.valueData = cursor.values.constData();
        const qsizetype count = cursor.times->size();
        const double *begin = cursor.timeData;
        // Both ends count: for times 10, 20, 20, 30 and t0 = t1 = 20, nextIndex is 1 and endIndex
        // is 3.
        cursor.nextIndex = int(std::lower_bound(begin, begin + count, t0) - begin);
        cursor.endIndex = int(std::upper_bound(begin + cursor.nextIndex, begin + count, t1) - begin);
        // Times may outnumber values: with 5 times and 3 values, an end of 5 becomes 3, so
        // valueData is not read past its end.
        cursor.endIndex = std::min(cursor.endIndex, int(cursor.values.size()));
        // Skipped channels leave no gap, so this number is both the tie-break and the cursor's
        // index in m_cursors.
        cursor.order = int(m_cursors.size());
        m_cursors.push_back(std::move(cursor));
    }
    m_heap.reserve(m_cursors.size());
    for (const ChannelCursor &c : m_cursors)
        if (c.nextIndex < c.endIndex)
            m_heap.push_back(c.order);
    // The standard heap keeps its greatest element in front, so the swapped arguments bring the
    // earliest sample there.
    std::make_heap(m_heap.begin(), m_heap.end(), [this](int a, int b) { return before(b, a); });
}

bool MultiChannelQuery::before(int a, int b) const
{
    const ChannelCursor &x = m_cursors[size_t(a)];
    const ChannelCursor &y = m_cursors[size_t(b)];
    const double tx = x.timeData[x.nextIndex];
    const double ty = y.timeData[y.nextIndex];
    return tx < ty || (!(ty < tx) && x.order < y.order);
}

std::optional<ChannelSample> MultiChannelQuery::next()
{
    if (!m_seriesMode) {
        if (m_messageIt == m_messageQuery.end())
            return std::nullopt;
        const LogMessage m = *m_messageIt;
        ++m_messageIt;
        return ChannelSample{m.id, m.timestamp, m.value};
    }
    if (m_heap.empty())
        return std::nullopt;
    const auto later = [this](int a, int b) { return before(b, a); };
    // The cursor may advance only once it is out of the heap: before() reads nextIndex, so a
    // change inside would break the heap's order.
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    ChannelCursor &c = m_cursors[size_t(m_heap.back())];
    const ChannelSample sample{c.channel, c.timeData[c.nextIndex], c.valueData[c.nextIndex]};
    if (++c.nextIndex < c.endIndex)
        std::push_heap(m_heap.begin(), m_heap.end(), later);
    else
        m_heap.pop_back();
    return sample;
}
