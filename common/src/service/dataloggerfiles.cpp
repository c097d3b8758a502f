/*
 * Turns the ring of received samples into log2 bytes on disk and fills the ring back from log2 or
 * legacy files. Saving encodes under a shared lock and writes to disk after releasing it. Loading
 * stops recording, rebuilds the per-channel arrays under the write lock and announces the changes
 * once that lock is gone. Files carry the received values, so each load runs them through the
 * low-pass filter again, and re-reading the open file is enough to apply new time constants. The
 * per-channel arrays share one index, which is why allocating a channel and appending its columns
 * go in step.
 */
#include "datalogger.h"

#include "channelmanager.h"
#include "legacydlf.h"
#include "log22writer.h"
#include "savefilecommit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace {
const QString unnamedLog = QStringLiteral("Unnamed Log");
// Frame times are written as 32 bits, so a file spans at most 4294967295 ms from its first slot,
// about 49.7 days.
constexpr uint64_t maxFrameTime = 4294967295u;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

// Walks count slots from first, wrapping at length, and writes one frame per slot that holds a
// value. The single subtraction at the wrap suffices only while first is below length and count is
// at most length. An empty result means there was nothing to write, which saveBytes reports as an
// error.
std::vector<uint8_t> DataLogger::encodeLog2(const QList<TimestampMs> &timestamps, const QList<KavoriId> &allocations,
                                            const QList<std::vector<float>> &values, int length, int first, int count,
                                            uint32_t productTag)
{
    log22::Writer writer(productTag);
    if (count <= 0 || allocations.isEmpty())
        return {};
    bool anyFrame = false;
    std::vector<log22::Sample> samples;
    TimestampMs base = 0;
    const qsizetype channels = std::min(allocations.size(), values.size());
    for (int i = 0; i < count; ++i) {
        int slot = first + i;
        if (slot >= length)
            slot -= length;
        const TimestampMs t = timestamps[slot];
        // The base is the first slot's time even when that slot holds only NaN: with slots at 1000
        // (all NaN) and 1250, the first frame written carries 250.
        if (i == 0)
            base = t;
        // Unsigned arithmetic keeps the difference from overflowing. A time before the base wraps
        // to a huge number and lands on the clamp too: base 1000 and time 990 give 4294967295.
        uint64_t frameTime = uint64_t(t) - uint64_t(base);
        if (frameTime > maxFrameTime) {
            qWarning() << "DataLogger::saveToFile: timestamp out of log2 range, clamping";
            frameTime = maxFrameTime;
        }
        samples.clear();
        for (qsizetype j = 0; j < channels; ++j) {
            const float v = values[j][size_t(slot)];
            if (!std::isnan(v))
                samples.push_back({allocations[j].raw(), double(v)});
        }
        if (!samples.empty()) {
            writer.addFrame(uint32_t(frameTime), samples);
            anyFrame = true;
        }
    }
    if (!anyFrame)
        return {};
    return writer.save();
}

// Finds the slots from start to end, both included, as a first slot and a count that may run past
// the end of the ring. It stops at the first time after end, so it expects times that do not
// decrease from oldest on. With times {30, 40, 50, 10, 20}, oldest 3 and the window 15 to 40, it
// passes slot 3, starts at slot 4 and returns first 4, count 3.
void DataLogger::findWindow(int length, int newest, int oldest, TimestampMs start, TimestampMs end,
                            const QList<TimestampMs> &timestamps, int &first, int &count)
{
    Q_UNUSED(newest);
    first = oldest;
    count = 0;
    int firstAge = -1;
    for (int age = 0; age < length; ++age) {
        int slot = oldest + age;
        if (slot >= length)
            slot -= length;
        const TimestampMs t = timestamps[slot];
        if (t > end)
            break;
        if (firstAge < 0 && t >= start) {
            firstAge = age;
            first = slot;
        }
        if (firstAge >= 0)
            ++count;
    }
}

bool DataLogger::saveBytes(const QString &path, const std::vector<uint8_t> &bytes, QString *error) const
{
    if (bytes.empty()) {
        setError(error, tr("Nothing to save to %1").arg(path));
        return false;
    }
    // The old file stays whole until every new byte is on the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, tr("Failed to write %1: %2").arg(path, file.errorString()));
        return false;
    }
    // A short write counts as a failure too. The error text is taken before cancelWriting, which
    // gives up the new content and leaves the existing file as it was.
    if (file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())
        || !commitSaveFile(file)) {
        setError(error, tr("Failed to write %1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

bool DataLogger::saveToFile(const QString &path, QString *error) const
{
    std::vector<uint8_t> bytes;
    {
        // Shared, so queries go on during encoding; the lock ends with this block, so a slow disk
        // does not hold up a writer.
        std::shared_lock lock(m_lock);
        if (m_length == 0) {
            setError(error, tr("Nothing to save to %1").arg(path));
            return false;
        }
        bytes = encodeLog2(m_timestamps, m_channelAllocations, m_dataRaw, m_length, m_oldestIndex, m_length,
                           m_productTag);
    }
    return saveBytes(path, bytes, error);
}

bool DataLogger::saveWindowToFile(const QString &path, TimestampMs start, TimestampMs end, QString *error) const
{
    std::vector<uint8_t> bytes;
    {
        std::shared_lock lock(m_lock);
        int first = 0, count = 0;
        if (m_length > 0)
            findWindow(m_length, m_writeIndex, m_oldestIndex, start, end, m_timestamps, first, count);
        if (count == 0) {
            setError(error, tr("Nothing to save to %1").arg(path));
            return false;
        }
        bytes = encodeLog2(m_timestamps, m_channelAllocations, m_dataRaw, m_length, first, count, m_productTag);
    }
    return saveBytes(path, bytes, error);
}

bool DataLogger::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, tr("Failed to read %1: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.size() > maxFileBytes) {
        qWarning() << "DataLogger::loadFromFile: file too large" << path << "size" << file.size();
        setError(error, tr("Failed to read %1: the file is larger than 1 GiB").arg(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        setError(error, tr("Failed to read %1: the file is empty").arg(path));
        return false;
    }
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    // The content decides the format, not the file name; bytes without the log2 magic go to the
    // legacy reader, which may still refuse them.
    if (log22::hasMagic(data, size_t(bytes.size()))) {
        auto log = std::make_shared<log22::Log>(std::vector<uint8_t>(data, data + bytes.size()));
        if (!log->isValid()) {
            qWarning() << "DataLogger::loadFromFile: log2 magic present but file invalid" << path << "size"
                       << bytes.size();
            setError(error, tr("Failed to read %1: the log2 file is damaged").arg(path));
            return false;
        }
        // The path is set before logFileOpened, so its receivers read the file's path.
        loadLog22(log, path);
        // loadLog22 has already replaced the store by now, so false here means the earlier history
        // is gone, while the failures above leave it untouched. The lock is taken anew because
        // loadLog22 released its own.
        bool any = false;
        {
            std::shared_lock lock(m_lock);
            any = m_length > 0;
        }
        if (any)
            return true;
        qWarning() << "DataLogger::loadFromFile: log2 file opened but contained no samples" << path;
        setError(error, tr("Failed to read %1: the log holds no samples").arg(path));
        return false;
    }
    return loadLegacy(path, bytes, error);
}

bool DataLogger::loadLegacy(const QString &path, const QByteArray &bytes, QString *error)
{
    DataLog log;
    if (!readLegacyDlf(bytes.constData(), size_t(bytes.size()), log)) {
        qWarning() << "DataLogger::loadFromFile: unrecognised log format" << path << "size" << bytes.size();
        setError(error, tr("Failed to read %1: not a data log").arg(path));
        return false;
    }
    // The store needs a time for every value; a log that cannot give one is refused whole.
    const size_t n = log.timestamps.size();
    bool fits = n > 0 && n <= size_t(std::numeric_limits<int>::max());
    for (const auto &channel : log.channels)
        fits = fits && channel.values.size() == n;
    if (!fits) {
        qWarning() << "DataLogger::loadFromFile: data log without a time for every value" << path;
        setError(error, tr("Failed to read %1: the data log has no time for every value").arg(path));
        return false;
    }

    set_recordNewData(false);
    Pending pending;
    {
        std::unique_lock lock(m_lock);
        clearLocked(pending);
        setLastOpenedLogPathLocked(path, pending);
        m_filter.reset();
        m_clearOnNextRecord = true;
        m_timestamps = QList<TimestampMs>(log.timestamps.begin(), log.timestamps.end());
        m_lastLoggedTimeMs = m_timestamps.constLast();
        // nearestAge chooses between a binary search and a full scan by this flag, so it has to
        // match the loaded times.
        m_timesSorted = std::is_sorted(log.timestamps.begin(), log.timestamps.end());
        clearChannelStorageLocked();
        for (const auto &channel : log.channels) {
            const KavoriId id(channel.id);
            const int g = allocate(id);
            // A new id gets the index just past the last column, as each new allocation is
            // followed by one append. Ids 7, 9, 7 give indices 0, 1, 0, and the third is below the
            // column count of 2.
            if (g < m_data.size())
                continue; // a repeated id: its first series stands
            const double tau = m_timeConstants[size_t(g)];
            std::vector<float> filtered(n), received(channel.values);
            for (size_t i = 0; i < n; ++i) {
                const float v = channel.values[i];
                if (std::isnan(v)) {
                    filtered[i] = v;
                    continue;
                }
                filtered[i] = float(m_filter.filter(channel.id, quint64(m_timestamps[qsizetype(i)]), v, tau));
                extendValueRange(g, v, v);
            }
            m_data.append(std::move(filtered));
            m_dataRaw.append(std::move(received));
        }
        // Loads hold no values over into recording.
        std::fill(m_lastValues.begin(), m_lastValues.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(m_lastRawValues.begin(), m_lastRawValues.end(), std::numeric_limits<double>::quiet_NaN());
        m_length = int(n);
        // The write index names the newest slot, not the next free one; fillRealtime starts there
        // and walks back.
        m_writeIndex = int(n) - 1;
        m_oldestIndex = 0;
        invalidateRangeBlocks();
        setRecordedRangeLocked(m_timestamps.constFirst(), m_timestamps.constLast(), pending);
    }
    // Signals go out without the lock: a receiver that queries the logger takes m_lock again, and
    // a std::shared_mutex may not be locked twice by one thread.
    announce(pending);
    emit logFileOpened();
    return true;
}

// These containers share the index held in m_allocationIndex, so they are emptied together. The
// caller has to set m_timestamps, m_length and the ring indices itself.
void DataLogger::clearChannelStorageLocked()
{
    m_channelAllocations.clear();
    m_allocationIndex.clear();
    m_data.clear();
    m_dataRaw.clear();
    m_lastValues.clear();
    m_lastRawValues.clear();
    m_timeConstants.clear();
    m_valueRanges.clear();
    m_hasRange.clear();
    m_channelBlockStamp.clear();
    m_channelBlockRange.clear();
}

void DataLogger::loadFromLog22(std::shared_ptr<log22::Log> log)
{
    loadLog22(log, unnamedLog);
}

// Builds the store in two passes: the first collects the channel ids, the second adds one slot per
// frame. A null log still clears the store and sets the path, but emits no logFileOpened.
void DataLogger::loadLog22(const std::shared_ptr<log22::Log> &log, const QString &path)
{
    qInfo() << "Loading log22 file";
    set_recordNewData(false);
    Pending pending;
    bool opened = false;
    {
        std::unique_lock lock(m_lock);
        clearLocked(pending);
        setLastOpenedLogPathLocked(path, pending);
        m_filter.reset();
        m_clearOnNextRecord = true;
        if (log) {
            opened = true;
            // Every column must exist before the first frame is stored, as a channel may first
            // appear late in the log. The set drops repeats and orders the columns by id.
            std::set<uint32_t> ids;
            log->seek(0);
            while (const log22::Frame *frame = log->nextFrame()) {
                for (const auto &sample : frame->samples)
                    ids.insert(sample.channelId);
            }
            clearChannelStorageLocked();
            m_timestamps.clear();
            for (uint32_t id : ids) {
                allocate(KavoriId(id));
                m_data.append(std::vector<float>());
                m_dataRaw.append(std::vector<float>());
            }
            constexpr float lowest = -std::numeric_limits<float>::max();
            for (auto &range : m_valueRanges)
                range = {double(std::numeric_limits<float>::max()), double(lowest)};
            std::fill(m_hasRange.begin(), m_hasRange.end(), true);

            log->seek(0);
            size_t k = 0;
            TimestampMs previous = std::numeric_limits<TimestampMs>::min();
            while (const log22::Frame *frame = log->nextFrame()) {
                // Every channel gets a NaN before the samples are placed, so all columns grow with
                // m_timestamps. With channels 3 and 8 and a frame holding only 8, column 0 keeps
                // NaN and column 1 gets the value.
                for (qsizetype i = 0; i < m_data.size(); ++i) {
                    m_data[i].push_back(std::numeric_limits<float>::quiet_NaN());
                    m_dataRaw[i].push_back(std::numeric_limits<float>::quiet_NaN());
                }
                const TimestampMs time = frame->time;
                if (time < previous)
                    m_timesSorted = false;
                previous = time;
                m_timestamps.append(time);
                for (const auto &sample : frame->samples) {
                    const int i = indexOf(KavoriId(sample.channelId));
                    m_dataRaw[i][k] = float(sample.value);
                    if (!std::isnan(sample.value)) {
                        const double f = m_filter.filter(sample.channelId, quint64(frame->time), sample.value,
                                                         m_timeConstants[size_t(i)]);
                        m_data[i][k] = float(f);
                        extendValueRange(i, sample.value, sample.value);
                    }
                }
                ++k;
            }
            m_length = int(k);
            m_oldestIndex = 0;
            m_writeIndex = m_length == 0 ? 0 : m_length - 1;
            if (m_length > 0) {
                m_lastLoggedTimeMs = m_timestamps.constLast();
                setRecordedRangeLocked(m_timestamps.constFirst(), m_timestamps.constLast(), pending);
            }
            invalidateRangeBlocks();
        }
    }
    announce(pending);
    if (opened)
        emit logFileOpened();
}

// Reads the open file again so that its received values pass through the filter with the current
// time constants. The path is copied first, because loadFromFile sets the stored one anew.
void DataLogger::reloadLogIfOpen()
{
    const QString path = lastOpenedLogPath();
    // A log handed over in memory has no file to read again.
    if (path.isEmpty() || path == unnamedLog)
        return;
    loadFromFile(path);
}
