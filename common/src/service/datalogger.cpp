/*
 * Records live channel values into a ring of samples: each slot has one timestamp and, for each
 * channel, a filtered and a received value. While recording is on, appendSamples gives new
 * channels an index through allocate, advances the ring, maps the batch onto the recording's own
 * time line, filters it and updates the channels' value ranges. The recorded state is guarded by
 * m_lock; functions ending in Locked, and helpers such as allocate and refreshValueRange, expect
 * the caller to hold it. Changes to report are collected in a Pending under the lock and emitted
 * by announce after its release.
 */
#include "datalogger.h"

#include "channelmanager.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();

// The variant's own conversion to float (0 when it has none), without its lookup for the types
// live values come in.
float toSampleValue(const QVariant &value)
{
    // A value that cannot be converted becomes 0, while NaN and infinity pass through for
    // appendSamples to deal with.
    switch (value.typeId()) {
    case QMetaType::Double:
        return float(*static_cast<const double *>(value.constData()));
    case QMetaType::Float:
        return *static_cast<const float *>(value.constData());
    case QMetaType::Int:
        return float(*static_cast<const int *>(value.constData()));
    default: {
        bool ok = false;
        const float v = value.toFloat(&ok);
        return ok ? v : 0.0f;
    }
    }
}
} // namespace

DataLogger::DataLogger(ChannelManager *channelManager, QObject *parent, const Clock &clock,
                       std::unique_ptr<SingleShotTimer> reloadTimer)
    : QObject(parent), m_channelManager(channelManager), m_clock(clock),
      m_reloadTimer(reloadTimer ? std::move(reloadTimer) : SingleShotTimer::create())
{
    qRegisterMetaType<TimestampMs>("TimestampMs");
    qRegisterMetaType<LiveValueBatch>();
    qRegisterMetaType<std::shared_ptr<log22::Log>>();
    // The ring gets its size before clear() runs at the end of the constructor, because the number
    // of range blocks is derived from it.
    m_timestamps.fill(0, capacity);
    m_reloadTimer->setInterval(std::chrono::milliseconds(0));
    connect(m_reloadTimer.get(), &SingleShotTimer::timeout, this, &DataLogger::reloadLogIfOpen);
    connect(this, &DataLogger::recordNewDataChanged, this, &DataLogger::onRecordNewDataChanged);
    if (m_channelManager) {
        // A changed filter affects values already filtered, so the log reload is started as well;
        // a change of other properties only refreshes the cached time constants.
        connect(m_channelManager, &ChannelManagerCommon::channelLowpassFilterChanged, this, [this](KavoriId id) {
            refreshTimeConstants(&id);
            m_reloadTimer->start();
        });
        connect(m_channelManager, &ChannelManagerCommon::channelPropertiesChanged, this,
                [this] { refreshTimeConstants(nullptr); });
    }
    m_elapsedStart = m_clock.now();
    clear();
}

DataLogger::~DataLogger() = default;

TimestampMs DataLogger::oldestRecordedData() const
{
    std::shared_lock lock(m_lock);
    return m_oldestRecordedData;
}

TimestampMs DataLogger::newestRecordedData() const
{
    std::shared_lock lock(m_lock);
    return m_newestRecordedData;
}

TimestampMs DataLogger::resumeTime() const
{
    std::shared_lock lock(m_lock);
    return m_resumeTime;
}

QString DataLogger::lastOpenedLogPath() const
{
    std::shared_lock lock(m_lock);
    return m_lastOpenedLogPath;
}

// Must be called with m_lock released: a directly connected slot may call a getter such as
// newestRecordedData, which takes the same lock. The signals carry the values copied when the
// change was made.
void DataLogger::announce(const Pending &pending)
{
    if (pending.newest)
        emit newestRecordedDataChanged(pending.newestValue);
    if (pending.oldest)
        emit oldestRecordedDataChanged(pending.oldestValue);
    if (pending.path)
        emit lastOpenedLogPathChanged(pending.pathValue);
}

void DataLogger::clear()
{
    Pending pending;
    {
        std::unique_lock lock(m_lock);
        clearLocked(pending);
    }
    announce(pending);
}

// Drops the samples but keeps m_channelAllocations, so an index handed out earlier stays valid.
// The ranges are sized to the allocations again at once, while m_data and m_dataRaw stay empty
// until the next batch.
void DataLogger::clearLocked(Pending &pending)
{
    m_length = m_writeIndex = m_oldestIndex = m_rangeRefreshIndex = 0;
    std::fill(m_timestamps.begin(), m_timestamps.end(), 0);
    m_data.clear();
    m_dataRaw.clear();
    m_valueRanges.assign(m_channelAllocations.size(), ValueRange{});
    m_hasRange.assign(m_channelAllocations.size(), false);
    m_filter.reset();
    m_timeOffsetMs = m_lastLoggedTimeMs = 0;
    m_resumePending = false;
    m_timesSorted = true;
    invalidateRangeBlocks();
    setLastOpenedLogPathLocked(QString(), pending);
}

void DataLogger::setLastOpenedLogPathLocked(const QString &path, Pending &pending)
{
    if (m_lastOpenedLogPath == path)
        return;
    m_lastOpenedLogPath = path;
    pending.path = true;
    pending.pathValue = path;
}

// Only a value that differs sets its flag, so while the ring is still filling the oldest time
// stays put and causes no signal.
void DataLogger::setRecordedRangeLocked(TimestampMs oldest, TimestampMs newest, Pending &pending)
{
    if (newest != m_newestRecordedData) {
        m_newestRecordedData = newest;
        pending.newest = true;
        pending.newestValue = newest;
    }
    if (oldest != m_oldestRecordedData) {
        m_oldestRecordedData = oldest;
        pending.oldest = true;
        pending.oldestValue = oldest;
    }
}

// The caller holds m_lock, since m_elapsedStart is reset by threads that record.
qint64 DataLogger::elapsedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now() - m_elapsedStart).count();
}

TimestampMs DataLogger::nowMs(int offsetMs) const
{
    std::shared_lock lock(m_lock);
    // Carries the last logged time forward by the time passed since: 5000 ms logged, 120 ms
    // elapsed and an offset of -1000 give 4120.
    return saturatingAdd(saturatingAdd(m_lastLoggedTimeMs, elapsedMs()), offsetMs);
}

bool DataLogger::set_recordNewData(bool recordNewData)
{
    // exchange compares and stores in one step, so when two threads set the same new value only
    // one of them emits the signal.
    if (m_recordNewData.exchange(recordNewData) == recordNewData)
        return false;
    emit recordNewDataChanged(recordNewData);
    return true;
}

void DataLogger::onRecordNewDataChanged(bool on)
{
    if (!on)
        return;
    Pending pending;
    TimestampMs t = 0;
    bool resumeChanged = false;
    {
        std::unique_lock lock(m_lock);
        // A load leaves as many slots as it loaded samples; recording needs the full ring.
        if (m_timestamps.size() != capacity) {
            m_timestamps.resize(capacity);
            invalidateRangeBlocks();
        }
        if (m_clearOnNextRecord) {
            m_clearOnNextRecord = false;
            clearLocked(pending);
        } else {
            qInfo() << "Recording";
            // The offset cannot be computed yet: it needs the timestamp of the first batch, which
            // appendSamples takes once this flag is set.
            m_resumePending = true;
            // Restarting the clock leaves the pause out of the elapsed time, so nowMs continues
            // from the last logged time.
            m_elapsedStart = m_clock.now();
        }
        t = saturatingAdd(m_lastLoggedTimeMs, elapsedMs());
        if (t != m_resumeTime) {
            m_resumeTime = t;
            resumeChanged = true;
        }
    }
    announce(pending);
    if (resumeChanged)
        emit resumeTimeChanged(t);
}

double DataLogger::timeConstantOf(KavoriId id) const
{
    return m_channelManager ? m_channelManager->channelLowpassTimeConstant(id) : 0.0;
}

void DataLogger::refreshTimeConstants(const KavoriId *only)
{
    // A null pointer refreshes all channels. The constants are cached so that appendSamples need
    // not ask the channel manager for each value.
    std::unique_lock lock(m_lock);
    for (qsizetype i = 0; i < m_channelAllocations.size(); ++i) {
        if (!only || m_channelAllocations[i] == *only)
            m_timeConstants[size_t(i)] = timeConstantOf(m_channelAllocations[i]);
    }
}

int DataLogger::allocate(KavoriId id)
{
    const auto found = m_allocationIndex.constFind(id);
    if (found != m_allocationIndex.constEnd())
        return found.value();
    // The new index is the position in all the per-channel vectors below, so they have to grow
    // together. The sample arrays are not touched here; appendSamples extends them afterwards.
    const int index = int(m_channelAllocations.size());
    m_channelAllocations.append(id);
    m_allocationIndex.insert(id, index);
    m_lastValues.push_back(nanD);
    m_lastRawValues.push_back(nanD);
    m_timeConstants.push_back(timeConstantOf(id));
    m_valueRanges.push_back(ValueRange{});
    m_hasRange.push_back(false);
    return index;
}

void DataLogger::invalidateRangeBlocks()
{
    // Rounds up, so that a last block that is only partly covered by slots is counted too.
    const size_t blocks = size_t((m_timestamps.size() + rangeBlock - 1) / rangeBlock);
    // A channel's cached block range is valid while its stamp equals the block's stamp. Giving the
    // blocks a new stamp and the channels 0 makes them differ, so the next refresh scans the
    // samples again.
    m_blockStamp.assign(blocks, ++m_stampCounter);
    for (auto &stamps : m_channelBlockStamp)
        stamps.assign(blocks, 0);
}

void DataLogger::appendSamples(TimestampMs monotonicTimestampMs, LiveValueBatch values)
{
    if (values.isEmpty() || !m_recordNewData.load())
        return;
    Pending pending;
    {
        std::unique_lock lock(m_lock);
        // Asked again under the lock, because recording may have been switched off while this
        // thread was waiting for it.
        if (!m_recordNewData.load())
            return;
        m_elapsedStart = m_clock.now();

        // One lookup per pair; the positions stay on the stack for the common batch sizes.
        thread_local std::vector<int> positions;
        // The vector is thread_local and keeps its capacity between calls, so the positions of the
        // previous batch have to be removed first.
        positions.clear();
        for (const auto &pair : std::as_const(values))
            positions.push_back(allocate(pair.first));
        Q_ASSERT_X(positions.size() == size_t(values.size()), "DataLogger::appendSamples",
                   "positions.size() == values.size()");

        const qsizetype ringSlots = m_timestamps.size();
        const size_t blocks = m_blockStamp.size();
        // New channels from the loop above, or a preceding clear, leave fewer arrays than
        // allocations. Each channel needs an array as long as the ring before the slot is written
        // below.
        while (m_data.size() < m_channelAllocations.size())
            m_data.append(std::vector<float>(size_t(ringSlots), 0.0f));
        while (m_dataRaw.size() < m_channelAllocations.size())
            m_dataRaw.append(std::vector<float>(size_t(ringSlots), 0.0f));
        while (m_channelBlockStamp.size() < size_t(m_channelAllocations.size())) {
            m_channelBlockStamp.emplace_back(blocks, 0);
            m_channelBlockRange.emplace_back(blocks);
        }
        // A channel vector recreated after clear starts with stale block stamps.
        for (size_t i = 0; i < m_channelBlockStamp.size(); ++i) {
            if (m_channelBlockStamp[i].size() != blocks) {
                m_channelBlockStamp[i].assign(blocks, 0);
                m_channelBlockRange[i].resize(blocks);
            }
        }

        // The first sample goes into slot 0, where clear left the write index. The index then
        // advances until the ring is full, after which the newest sample overwrites the oldest.
        // With 4 slots, write 3 and oldest 0 become write 0 and oldest 1.
        if (m_length == 0) {
            m_length = 1;
        } else if (m_length < ringSlots) {
            ++m_length;
            ++m_writeIndex;
            m_oldestIndex = 0;
        } else {
            m_writeIndex = m_writeIndex + 1 == ringSlots ? 0 : m_writeIndex + 1;
            m_oldestIndex = m_oldestIndex + 1 == ringSlots ? 0 : m_oldestIndex + 1;
        }
        if (m_resumePending) {
            m_resumePending = false;
            // Makes the recording continue at the last logged time, whatever the source's clock
            // did during the pause. With 5000 logged last and a first timestamp of 90000 the
            // offset is 85000, so this batch gets 5000 and one stamped 90020 gets 5020.
            m_timeOffsetMs = saturatingSub(monotonicTimestampMs, m_lastLoggedTimeMs);
        }
        const TimestampMs t = saturatingSub(monotonicTimestampMs, m_timeOffsetMs);
        // A write index of 0 with more than one sample means that the ring has wrapped, so the
        // previous sample is in the last slot. Equal times still count as sorted.
        if (m_length > 1) {
            const int previous = m_writeIndex == 0 ? int(ringSlots) - 1 : m_writeIndex - 1;
            if (t < m_timestamps[previous])
                m_timesSorted = false;
        }
        const int slot = m_writeIndex;
        m_timestamps[slot] = t;
        m_lastLoggedTimeMs = t;
        // The loops below write this slot for every channel, so a single new stamp marks the block
        // as outdated for all of them.
        m_blockStamp[size_t(slot / rangeBlock)] = ++m_stampCounter;
        setRecordedRangeLocked(m_timestamps[m_oldestIndex], t, pending);

        // Channels missing from the batch hold: the filtered value in the filtered array, the value
        // last received in the received one, so a saved file holds only received values.
        const qsizetype channels = m_channelAllocations.size();
        for (qsizetype i = 0; i < channels; ++i) {
            m_data[i][size_t(slot)] = float(m_lastValues[size_t(i)]);
            m_dataRaw[i][size_t(slot)] = float(m_lastRawValues[size_t(i)]);
        }
        // Runs after the hold loop and replaces the held values. If a batch names a channel twice,
        // both values are processed and the later one stays in the slot.
        for (qsizetype p = 0; p < values.size(); ++p) {
            const int i = positions[size_t(p)];
            const KavoriId id = values[p].first;
            const float v = toSampleValue(values[p].second);
            // A non-finite value leaves a gap in the filtered data but does not reach the filter
            // or the last values, so a later batch without this channel holds its last finite
            // value.
            if (!std::isfinite(v)) {
                m_data[i][size_t(slot)] = nanF;
            } else {
                const double f = m_filter.filter(id.raw(), quint64(t), double(v), m_timeConstants[size_t(i)]);
                // Extending at once lets a new peak count immediately, without waiting for the
                // channel's turn in the refresh below.
                extendValueRange(i, f, f);
                m_data[i][size_t(slot)] = float(f);
                m_lastValues[size_t(i)] = f;
                m_lastRawValues[size_t(i)] = double(v);
            }
            m_dataRaw[i][size_t(slot)] = v;
        }
        if (channels > 0) {
            // One channel per batch gets its range recomputed, in turn, which spreads the cost:
            // with 3 channels the index runs 1, 2, 0 after a clear.
            m_rangeRefreshIndex = m_rangeRefreshIndex + 1 >= channels ? 0 : m_rangeRefreshIndex + 1;
            refreshValueRange(m_rangeRefreshIndex);
        }
    }
    announce(pending);
    // Through the meta-method rather than a functor: the queued call is then made and delivered
    // wholly inside Qt, whose own locking order the thread sanitizer cannot see.
    static const QMetaMethod logged = QMetaMethod::fromSignal(&DataLogger::newValuesLogged);
    logged.invoke(this, Qt::QueuedConnection);
}

// Recomputes a channel's range from the samples still held, scanning only blocks whose stamp has
// moved and reusing the cached range of the others. Unlike extendValueRange it can also narrow the
// range, once an old peak has been overwritten.
void DataLogger::refreshValueRange(int index)
{
    Q_ASSERT_X(index < m_data.size() && index < m_channelAllocations.size(), "DataLogger::refreshValueRange",
               "channelIndex < m_data.size() && channelIndex < m_channelAllocations.size()");
    if (m_length == 0)
        return;
    const std::vector<float> &data = m_data[index];
    auto &stamps = m_channelBlockStamp[size_t(index)];
    auto &ranges = m_channelBlockRange[size_t(index)];
    // Before the ring is full the held samples are ringSlots 0 … m_length − 1; once full, all ringSlots.
    const int held = m_length;
    const int blocks = (held + rangeBlock - 1) / rangeBlock;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (int b = 0; b < blocks; ++b) {
        if (stamps[size_t(b)] != m_blockStamp[size_t(b)]) {
            float blo = std::numeric_limits<float>::infinity();
            float bhi = -std::numeric_limits<float>::infinity();
            const int end = std::min(held, (b + 1) * rangeBlock);
            for (int s = b * rangeBlock; s < end; ++s) {
                const float v = data[size_t(s)];
                // NaN fails both comparisons and is passed over. A block with nothing else keeps
                // the two infinities, which have no effect on the totals.
                if (v < blo)
                    blo = v;
                if (v > bhi)
                    bhi = v;
            }
            ranges[size_t(b)] = {blo, bhi};
            // The block that holds the end of a ring not yet full changes as it fills.
            stamps[size_t(b)] = end == (b + 1) * rangeBlock || held == m_timestamps.size() ? m_blockStamp[size_t(b)]
                                                                                           : 0;
        }
        lo = std::min(lo, ranges[size_t(b)].first);
        hi = std::max(hi, ranges[size_t(b)].second);
    }
    if (!(lo <= hi))
        return; // no value but NaN
    double minimum = lo, maximum = hi;
    // A constant channel would otherwise get a range of zero width: a constant 7 becomes 0 to 7,
    // and a constant 0 becomes 0 to 1.
    if (minimum == maximum) {
        const double v = minimum;
        minimum = v > 0 ? 0 : v;
        maximum = v > 0 ? v : (v < 0 ? 1 : 1);
        if (v == 0)
            minimum = 0;
    }
    m_valueRanges[size_t(index)] = {minimum, maximum};
    m_hasRange[size_t(index)] = true;
}

void DataLogger::extendValueRange(int index, double lowest, double highest)
{
    ValueRange &range = m_valueRanges[size_t(index)];
    // The first value replaces the range instead of widening it, so the default contents of
    // ValueRange do not leak into the result.
    if (!m_hasRange[size_t(index)]) {
        range = {lowest, highest};
        m_hasRange[size_t(index)] = true;
        return;
    }
    if (lowest < range.minimum)
        range.minimum = lowest;
    if (highest > range.maximum)
        range.maximum = highest;
}

std::vector<float> DataLogger::filteredValues(const KavoriId &id) const
{
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    std::vector<float> out;
    // A channel can have an index and yet no array, since clear keeps the allocations and empties
    // m_data.
    if (index < 0 || index >= m_data.size())
        return out;
    for (int age = 0; age < m_length; ++age)
        out.push_back(m_data[index][size_t(slotOfAge(age))]);
    return out;
}

std::vector<float> DataLogger::receivedValues(const KavoriId &id) const
{
    std::shared_lock lock(m_lock);
    const int index = indexOf(id);
    std::vector<float> out;
    if (index < 0 || index >= m_dataRaw.size())
        return out;
    // Uses the same age order as filteredValues and storedTimes, so equal positions in the three
    // results belong to the same sample as long as no batch came in between.
    for (int age = 0; age < m_length; ++age)
        out.push_back(m_dataRaw[index][size_t(slotOfAge(age))]);
    return out;
}

std::vector<TimestampMs> DataLogger::storedTimes() const
{
    // Each reader takes the lock for itself, so a batch recorded between two calls can lengthen or
    // shift the later result.
    std::shared_lock lock(m_lock);
    std::vector<TimestampMs> out;
    for (int age = 0; age < m_length; ++age)
        out.push_back(m_timestamps[slotOfAge(age)]);
    return out;
}
