// Record access, point lookups and the record sweep of LogFile.

#include "logfile.h"

#include "logmessagesweepinspector.h"
#include "openprofiler.h"
#include "threadlimit.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

// Up to this many records the sweep stays on the calling thread.
constexpr qint64 kSerialSweepLimit = 200000;
// The least work that earns a thread of its own: 450000 records get at most 4 threads.
constexpr qint64 kRecordsPerThread = 100000;
// Divides the data size into the stretches that buildBookmarks samples, which bounds the size of
// the index however large the log is.
constexpr qint64 kBookmarkBudget = 500000;
// Once this fraction is loaded, a sweep that is not strict takes an undecodable record as a
// damaged tail and not as an error.
constexpr float kIgnoreInvalidTailFraction = 0.98f;

// A channel's bucket list, found through a one-entry cache: records of one channel come in
// runs, so most records skip the hash lookup.
struct BucketNoter
{
    ChannelBuckets &buckets;
    // The cache is held by reference because noteRecordInBuckets builds a new noter for each
    // record; the cache has to outlive it. Whoever clears or merges the buckets must reset
    // cachedList.
    KavoriId::Raw &cachedChannel;
    ChannelBucket *&cachedList;
    quint64 startTime;
    quint64 endTime;
    double scale;

    void note(const LogMessage &message, const uint8_t *record)
    {
        const quint64 t = clampedMicroseconds(message.timestamp);
        if (t < startTime)
            return;
        // The null test marks an empty cache: cachedChannel starts at 0, so comparing ids alone
        // could match a record of id 0 and use a null list.
        if (!cachedList || message.id != cachedChannel) {
            auto it = buckets.find(KavoriId(message.id));
            if (it == buckets.end())
                it = buckets.insert(KavoriId(message.id), ChannelBucketList(LogFile::kBucketCount));
            cachedChannel = message.id;
            cachedList = it->data();
        }
        // Times at or after the end go to the last bucket; the formula would give kBucketCount for
        // the end itself, one too many. With start 1000 and end 3000, a record at 2000 falls at
        // half of kBucketCount.
        int index = LogFile::kBucketCount - 1;
        if (t < endTime)
            index = std::clamp(int(double(t - startTime) * scale), 0, LogFile::kBucketCount - 1);
        ChannelBucket &bucket = cachedList[index];
        bucket.empty = false;
        // Relies on records arriving in stream order: the first one stays and each later one
        // replaces `last`. A bucket with a single record keeps a null `last`, which readers must
        // expect.
        if (!bucket.first)
            bucket.first = record;
        else
            bucket.last = record;
    }
};

// What one slice found. Its scan stops at the first bad record, so at most one of the two flags is
// set, and count and lastCounted cover just the records before it.
struct SliceResult
{
    ChannelBuckets buckets;
    qint32 count = 0;
    bool invalidRecord = false;
    bool timestampError = false;
    const uint8_t *lastCounted = nullptr;
};

// One slice of the threaded sweep; `previousTime` is the time of the record before the slice,
// so a backwards step across a slice boundary is found as the serial sweep finds it.
void scanSlice(const uint8_t *first, const uint8_t *last, const uint8_t *dataEnd, quint64 previousTime,
               quint64 startTime, quint64 endTime, double scale, SliceResult &result)
{
    result.buckets.reserve(256);
    KavoriId::Raw cachedChannel = 0;
    ChannelBucket *cachedList = nullptr;
    BucketNoter noter{result.buckets, cachedChannel, cachedList, startTime, endTime, scale};
    LogMessage message;
    for (const uint8_t *r = first; r <= last; r += kRecordSize) {
        // The remaining size is tested first, so a record cut off by the end of the data is not
        // decoded.
        if (dataEnd - r < kRecordSize || message.fromAaFrame(r) < 0) {
            result.invalidRecord = true;
            return;
        }
        // Noted before the time check, as in serialSweep: a record that steps backwards is in the
        // buckets but not in the count.
        noter.note(message, r);
        const quint64 t = clampedMicroseconds(message.timestamp);
        if (t < previousTime) {
            result.timestampError = true;
            return;
        }
        ++result.count;
        result.lastCounted = r;
        previousTime = t;
        if (r == last)
            return;
    }
}

} // namespace

// How far a sweep got and why it stopped. lastCounted is null when no record was accepted;
// reachedLast stays false when the sweep ended early, even without an error code.
struct LogFile::SweepOutcome
{
    LogFileError code = LogFileNoError;
    const uint8_t *lastCounted = nullptr;
    bool reachedLast = false;
};

void LogFile::decodeRecord(const uint8_t *record, LogMessage &message) const
{
    // Only the record area: the header record starts with the same marker.
    const bool inside = record && m_firstRecord && record >= m_firstRecord
        && (m_data + m_dataSize) - record >= kRecordSize;
    // A record without its marker reads as invalid, never as the message decoded before it.
    if (!inside || message.fromAaFrame(record) < 0)
        message.valid = false;
}

LogMessage LogFile::messageAtRecord(const uint8_t *record) const
{
    LogMessage message;
    decodeRecord(record, message);
    // decodeRecord only clears the valid flag, so a fresh message is returned to keep half-decoded
    // fields from the caller.
    return message.valid ? message : LogMessage();
}

// Steps to the next record, or to the first when `record` is null. The result is true only on the
// last record, so callers that loop have to look at message.valid to learn whether a record was
// read.
bool LogFile::nextMessage(const uint8_t *&record, LogMessage &message) const
{
    ensureRecordStream();
    if (!record) {
        record = m_firstRecord;
    } else {
        // An invalid message means the walk is over; the record stays where it is.
        if (!message.valid)
            return false;
        // The current record and a whole next one must fit: with one and a half records left, the
        // next would be cut short.
        if (!m_data || (m_data + m_dataSize) - record < 2 * kRecordSize) {
            message.valid = false;
            return false;
        }
        record += kRecordSize;
    }
    decodeRecord(record, message);
    return message.valid && record == m_lastRecord;
}

BookmarkSeek LogFile::seekBookmark(quint64 time) const
{
    if (m_bookmarks.isEmpty())
        return {};
    // Finds the first bookmark later than `time`, then steps back one. With bookmarks at 100, 200
    // and 300, time 250 gives 200. Time 50 gives 100, so the record returned can be later than the
    // time asked for.
    const auto after = std::upper_bound(m_bookmarks.cbegin(), m_bookmarks.cend(), time,
                                        [](quint64 t, const Bookmark &b) { return t < b.time; });
    // Past the last bookmark the walk starts at the last one: the records after it, up to the
    // end time, are still found.
    const auto at = after == m_bookmarks.cbegin() ? after : after - 1;
    return {LogFileNoError, at->record};
}

// Without an index the sorted records are bisected: the start is the last record before the
// first one at or after `time`.
const uint8_t *LogFile::recordAtOrBeforeBySearch(quint64 time) const
{
    if (!m_firstRecord || !m_lastRecord || m_lastRecord < m_firstRecord)
        return nullptr;
    // A bisection over [lo, hi): records below lo are earlier than `time`, records from hi on are
    // not.
    qint64 lo = 0;
    qint64 hi = (m_lastRecord - m_firstRecord) / kRecordSize + 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (recordTimestamp(m_firstRecord + mid * kRecordSize) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is now the first record at or after `time`. For times 10, 20, 20, 30 and time 20, lo is 1
    // and the walk starts at index 0, so it meets the first of the two equal records. For time 5,
    // lo is 0 and the clamp keeps the start at the first record.
    return m_firstRecord + std::max<qint64>(lo - 1, 0) * kRecordSize;
}

LogMessage LogFile::messageAtOrBefore(quint64 time, const uint8_t *&record) const
{
    ensureRecordStream();
    // Returns without touching `record`, so callers must check the message's valid flag before
    // using it.
    if (m_endTime < time)
        return {};
    const BookmarkSeek seek = seekBookmark(time);
    // Either way gives only a starting point; the loop below does the exact search.
    const uint8_t *p = seek.code == LogFileNoError ? seek.record : recordAtOrBeforeBySearch(time);
    LogMessage message;
    decodeRecord(p, message);
    LogMessage previous;
    const uint8_t *previousRecord = nullptr;
    // Walks forward and remembers the last record earlier than `time`. With records at 10, 20 and
    // 30 and time 25, it passes 10 and 20, stops at 30 and returns 20. When the first record is
    // already later, `record` becomes null.
    while (message.valid) {
        const quint64 t = clampedMicroseconds(message.timestamp);
        if (t == time) {
            record = p;
            return message;
        }
        if (t > time)
            break;
        previous = message;
        previousRecord = p;
        // Without this stop nextMessage could step past the last record into whatever data
        // follows.
        if (p == m_lastRecord)
            break;
        nextMessage(p, message);
    }
    record = previousRecord;
    return previous;
}

double LogFile::bucketWidth() const
{
    return m_endTime > m_startTime ? double(m_endTime - m_startTime) / kBucketCount : 0.0;
}

BucketPosition LogFile::bookmarkAt(double x) const
{
    // Written as a negated range test so that a NaN x, which fails both comparisons, is refused
    // too.
    if (m_endTime < m_startTime || !(x >= double(m_startTime) && x <= double(m_endTime)))
        return {};
    const double start = double(m_startTime);
    const double w = bucketWidth();
    // A log of one instant has one bucket of no width.
    if (w <= 0)
        return {0, start, start};
    // x at the end time gives kBucketCount, which min pulls back into the last bucket. With start
    // 0 and width 10, x 25 gives index 2 with upper edge 30 and lower edge 20, returned in that
    // order.
    const int index = std::min(int(std::floor((x - start) / w)), kBucketCount - 1);
    return {index, start + (index + 1) * w, start + index * w};
}

SeriesPoint LogFile::nextPointAfter(KavoriId channel, int index, double x)
{
    // Loaded series are searched directly. Without them the answer comes from the buckets, which
    // know only the first and last record of each channel in each bucket.
    if (!m_series.channelOrder.isEmpty()) {
        // NaN means "after this bucket", so the search starts at the bucket's right edge.
        if (std::isnan(x))
            x = double(m_startTime) + bucketWidth() * (index + 1);
        return m_series.sampleAfter(channel, x);
    }
    const auto it = m_channelBuckets.constFind(channel);
    if (it == m_channelBuckets.cend() || index < 0 || index > kBucketCount - 2)
        return {};
    const ChannelBucket *buckets = it->constData();
    // With an x, the bucket itself is searched too, since its records may lie after x; without
    // one, the search starts at the next bucket.
    for (int k = std::isnan(x) ? index + 1 : index; k < kBucketCount; ++k) {
        if (buckets[k].empty)
            continue;
        // `first` comes before `last` so that the earlier match wins. A null `last` decodes as
        // invalid and is passed over.
        for (const uint8_t *r : {buckets[k].first, buckets[k].last}) {
            const LogMessage m = messageAtRecord(r);
            if (m.valid && (std::isnan(x) || m.timestamp > x))
                return {m.timestamp, m.value, true};
        }
    }
    return {};
}

SeriesPoint LogFile::previousPointBefore(KavoriId channel, int index, double x)
{
    if (!m_series.channelOrder.isEmpty()) {
        // NaN means "before this bucket": the left edge of the bucket becomes the time to search
        // from. If the position falls outside the log, the edge can be NaN as well, and nothing is
        // returned.
        if (std::isnan(x))
            x = bookmarkAt(double(m_startTime) + bucketWidth() * index).bucketStart;
        if (std::isnan(x))
            return {};
        return m_series.sampleAtOrBefore(channel, x);
    }
    const auto it = m_channelBuckets.constFind(channel);
    if (it == m_channelBuckets.cend() || index < 1 || index > kBucketCount - 1)
        return {};
    const ChannelBucket *buckets = it->constData();
    // Mirrors nextPointAfter: the walk goes down, and in each bucket `last` is tried before
    // `first` so that the nearest earlier record wins.
    for (int k = std::isnan(x) ? index - 1 : index; k >= 0; --k) {
        if (buckets[k].empty)
            continue;
        for (const uint8_t *r : {buckets[k].last, buckets[k].first}) {
            const LogMessage m = messageAtRecord(r);
            if (m.valid && (std::isnan(x) || m.timestamp < x))
                return {m.timestamp, m.value, true};
        }
    }
    return {};
}

void LogFile::clearChannelBuckets()
{
    m_channelBuckets = ChannelBuckets();
    m_cachedBucketChannel = 0;
    // The cached pointer led into the buckets just dropped, so it must not outlive them.
    m_cachedBucketList = nullptr;
}

void LogFile::noteRecordInBuckets(const LogMessage &message, const uint8_t *record)
{
    // m_bucketScale must already fit the current start and end times; sweepMessages sets it before
    // either sweep runs.
    BucketNoter{m_channelBuckets, m_cachedBucketChannel, m_cachedBucketList, m_startTime, m_endTime, m_bucketScale}
        .note(message, record);
}

// Slices come in stream order, so the log's buckets hold the earlier records: the merged
// bucket keeps the earliest record as first and the latest as last, as one pass would.
void LogFile::mergeSliceBuckets(ChannelBuckets &slice)
{
    for (auto it = slice.begin(); it != slice.end(); ++it) {
        auto own = m_channelBuckets.find(it.key());
        if (own == m_channelBuckets.end()) {
            // The list is moved, not copied, so the slice is used up by the merge.
            m_channelBuckets.insert(it.key(), std::move(*it));
            continue;
        }
        ChannelBucket *target = own->data();
        const ChannelBucket *source = it->constData();
        for (int j = 0; j < kBucketCount; ++j) {
            if (source[j].empty)
                continue;
            if (target[j].empty) {
                target[j] = source[j];
                continue;
            }
            // All candidates point into the same record data, so comparing addresses compares
            // stream order. If the log holds only record a and the slice only b, the result is
            // first a and last b.
            const uint8_t *candidates[] = {target[j].first, target[j].last, source[j].first, source[j].last};
            const uint8_t *first = nullptr;
            const uint8_t *last = nullptr;
            for (const uint8_t *c : candidates) {
                if (!c)
                    continue;
                first = !first || c < first ? c : first;
                last = !last || c > last ? c : last;
            }
            target[j] = {false, first, last != first ? last : nullptr};
        }
    }
    // The inserts above may have moved the lists, so the next record noted must look its list up
    // again.
    m_cachedBucketList = nullptr;
}

// One bookmark per stretch of max(1, dataSize / 500000) bytes, each at the first record of
// the stretch whose time differs from the previous bookmark's, and one at the last record
// once the sweep reached it. Found by jumping, so serial and threaded sweeps share it.
void LogFile::buildBookmarks(const uint8_t *lastCounted)
{
    m_bookmarks.clear();
    if (!lastCounted || !m_firstRecord)
        return;
    // A log of 50000000 bytes gives stretches of 100 bytes. One under 500000 bytes gives 0, raised
    // to 1, so every record is considered.
    const qint64 spacing = std::max<qint64>(1, m_dataSize / kBookmarkBudget);
    const qint64 stride = spacing / kRecordSize + 1;
    const qint64 lastIndex = (lastCounted - m_firstRecord) / kRecordSize;
    const bool reachedLast = lastCounted == m_lastRecord;
    auto at = [this](qint64 i) { return m_firstRecord + i * kRecordSize; };
    m_bookmarks.append({at(0), recordTimestamp(at(0))});
    for (qint64 i = 0; i < lastIndex;) {
        const quint64 time = m_bookmarks.constLast().time;
        qint64 c = i + stride;
        // Moves on past records that share the previous bookmark's time. The last record is
        // exempt, so it gets its bookmark even when its time is the same.
        while (c <= lastIndex && !(c == lastIndex && reachedLast) && recordTimestamp(at(c)) == time)
            ++c;
        // The jump or the walk over equal times went past the end. With a stride of 3, distinct
        // times and last index 7, bookmarks fall at 0, 3 and 6; the next candidate is 9, so 7 is
        // added to close the index.
        if (c > lastIndex) {
            if (reachedLast)
                m_bookmarks.append({at(lastIndex), recordTimestamp(at(lastIndex))});
            break;
        }
        m_bookmarks.append({at(c), recordTimestamp(at(c))});
        i = c;
    }
}

// Progress in steps of a hundredth of the records: of 1000, a count of 987 is taken as 980. With a
// start fraction of 0 that gives 0.98. Both sweeps use it, so they judge a damaged tail by the
// same steps.
float LogFile::sweepFractionAt(qint64 counted, qint64 n) const
{
    const qint64 step = std::max<qint64>(1, n / 100);
    const qint64 mark = counted / step * step;
    if (mark == 0)
        return m_sweepStartFraction;
    return float(m_sweepStartFraction
                 + (1 - m_sweepStartFraction) * std::min(1.0, double(mark) / double(std::max<qint64>(n, 1))));
}

LogFileError LogFile::sweepMessages(bool strict)
{
    ensureRecordStream();
    setFractionLoaded(m_sweepStartFraction);
    // Called before the early return below and before wantsSweep is asked, so an inspector can
    // decide in beginSweep whether it wants the records. Entries may be null.
    for (LogMessageSweepInspector *inspector : std::as_const(m_inspectors))
        if (inspector)
            inspector->beginSweep();
    clearChannelBuckets();
    m_channelBuckets.reserve(512);
    m_samples = 0;
    m_bookmarks.clear();
    if (!m_firstRecord || !m_lastRecord || m_dataSize <= 0)
        return LogFileNoRecordTimes;
    // Set before a sweep starts, as both read it for each record. For a log of one instant it is
    // 0, which avoids a division by zero.
    m_bucketScale = m_endTime > m_startTime ? kBucketCount / double(m_endTime - m_startTime) : 0.0;
    const qint64 n = m_lastRecord >= m_firstRecord ? (m_lastRecord - m_firstRecord) / kRecordSize + 1 : 0;
    m_bookmarks.reserve(qsizetype(std::min<qint64>(n + 2, kBookmarkBudget + 2)));

    QList<LogMessageSweepInspector *> active;
    for (LogMessageSweepInspector *inspector : std::as_const(m_inspectors))
        if (inspector && inspector->wantsSweep())
            active.append(inspector);
    OpenProfiler::instance().addCounter(QStringLiteral("activeInspectors"), active.size());
    OpenProfiler::instance().addCounter(QStringLiteral("registeredInspectors"), m_inspectors.size());

    // Inspectors have to see the records one by one in stream order, so any active one forces the
    // serial sweep whatever the size.
    const SweepOutcome outcome = !active.isEmpty() || n <= kSerialSweepLimit ? serialSweep(strict, active, n)
                                                                             : threadedSweep(strict, n);
    return finishSweep(outcome);
}

LogFile::SweepOutcome LogFile::serialSweep(bool strict, const QList<LogMessageSweepInspector *> &active, qint64 n)
{
    const qint64 step = std::max<qint64>(1, n / 100);
    qint64 nextMark = step;
    quint64 previousTime = 0;
    const uint8_t *dataEnd = m_data + m_dataSize;
    SweepOutcome outcome;
    LogMessage message;
    for (const uint8_t *r = m_firstRecord; r <= m_lastRecord; r += kRecordSize) {
        if (dataEnd - r < kRecordSize || message.fromAaFrame(r) < 0) {
            if (!strict && m_fractionLoaded >= kIgnoreInvalidTailFraction) {
                qInfo() << "Invalid log message at the end of the file, ignoring it.";
                // The code stays at no error and reachedLast stays false: what was read is kept,
                // but finishSweep will not call endSweep.
                return outcome;
            }
            outcome.code = LogFileNoRecordTimes;
            return outcome;
        }
        const quint64 t = clampedMicroseconds(message.timestamp);
        // Buckets and inspectors get the record before its time is checked, so one that steps
        // backwards reaches them although it is not counted.
        noteRecordInBuckets(message, r);
        for (LogMessageSweepInspector *inspector : active)
            inspector->inspectMessage(message, r);
        if (t < previousTime) {
            qInfo() << "Timestamp Error Detected";
            // When not strict, a backwards step ends the sweep without an error, and the records
            // before it remain indexed.
            if (strict)
                outcome.code = LogFileTimestampBackwards;
            return outcome;
        }
        ++m_samples;
        outcome.lastCounted = r;
        if (m_samples == nextMark) {
            setFractionLoaded(sweepFractionAt(m_samples, n));
            nextMark += step;
        }
        if (r == m_lastRecord) {
            outcome.reachedLast = true;
            return outcome;
        }
        previousTime = t;
    }
    return outcome;
}

LogFile::SweepOutcome LogFile::threadedSweep(bool strict, qint64 n)
{
    const qint64 hardware = qint64(parallelThreadLimit());
    // For 450000 records and a limit of 8 this gives 4 threads, and slices of 112500 records.
    const qint64 threads = std::max<qint64>(1, std::min(hardware, n / kRecordsPerThread));
    OpenProfiler::instance().addCounter(QStringLiteral("bookmarkThreads"), threads);
    const qint64 sliceLength = (n + threads - 1) / threads;
    const uint8_t *dataEnd = m_data + m_dataSize;

    // Sized once and not grown while threads run, because each worker holds a reference to its
    // slot.
    std::vector<SliceResult> results(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    qsizetype started = 0;
    for (qint64 i = 0; i < threads; ++i) {
        const qint64 firstIndex = sliceLength * i;
        if (firstIndex >= n)
            break;
        const uint8_t *first = m_firstRecord + firstIndex * kRecordSize;
        const uint8_t *last = m_firstRecord + std::min(n - 1, sliceLength * (i + 1) - 1) * kRecordSize;
        // Read from the last record of the slice before, so the first record of this slice is
        // checked against it without waiting for the other thread.
        const quint64 previousTime = i == 0 ? 0 : recordTimestamp(first - kRecordSize);
        SliceResult &slot = results[size_t(i)];
        // The loop's locals are captured by value because they are gone while the worker still
        // runs; only the slot, which lives in `results`, is held by reference.
        auto scan = [=, this, &slot] {
            scanSlice(first, last, dataEnd, previousTime, m_startTime, m_endTime, m_bucketScale, slot);
        };
        ++started;
        if (threads == 1) {
            scan();
            break;
        }
        try {
            workers.emplace_back(scan);
        } catch (const std::system_error &) {
            // No thread to be had: the slice runs here instead.
            scan();
        }
    }
    // The results may be read only after every worker has finished.
    for (std::thread &worker : workers)
        worker.join();

    SweepOutcome outcome;
    // Slices are merged in stream order up to the first one that stopped early. Buckets and counts
    // of later slices are dropped, so the result matches a serial sweep that stopped at the same
    // record.
    for (qsizetype i = 0; i < started; ++i) {
        SliceResult &slot = results[size_t(i)];
        mergeSliceBuckets(slot.buckets);
        m_samples += slot.count;
        // A slice that failed on its first record has none counted; the end of the slice before it
        // then stands.
        if (slot.lastCounted)
            outcome.lastCounted = slot.lastCounted;
        if (slot.invalidRecord) {
            // m_samples already includes the good records of this slice. With 300000 records and a
            // start fraction of 0, a bad record after 295000 counted is at 0.98 and ignored; after
            // 290000 it is at 0.96 and an error.
            if (!strict && sweepFractionAt(m_samples, n) >= kIgnoreInvalidTailFraction) {
                qInfo() << "Invalid log message at the end of the file, ignoring it.";
                return outcome;
            }
            outcome.code = LogFileNoRecordTimes;
            // Workers do not report progress, so on an error it is set here to where the sweep
            // stopped.
            setFractionLoaded(sweepFractionAt(m_samples, n));
            return outcome;
        }
        if (slot.timestampError) {
            qInfo() << "Timestamp Error Detected";
            if (strict) {
                outcome.code = LogFileTimestampBackwards;
                setFractionLoaded(sweepFractionAt(m_samples, n));
            }
            return outcome;
        }
    }
    outcome.reachedLast = outcome.lastCounted == m_lastRecord;
    return outcome;
}

// Both sweeps end here, so they leave the same index and give every registered inspector the
// endSweep that balances its beginSweep once the walk reached the last record.
LogFileError LogFile::finishSweep(const SweepOutcome &outcome)
{
    // Built even when the sweep failed, so the records counted before the error can still be found
    // by time.
    buildBookmarks(outcome.lastCounted);
    if (outcome.code != LogFileNoError)
        return outcome.code;
    if (outcome.reachedLast) {
        LogMessage last = messageAtRecord(m_lastRecord);
        for (LogMessageSweepInspector *inspector : std::as_const(m_inspectors))
            if (inspector)
                inspector->endSweep(last, m_lastRecord);
    }
    setFractionLoaded(m_sweepEndFraction);
    OpenProfiler::instance().addCounter(QStringLiteral("recordCount"), m_samples);
    return LogFileNoError;
}
