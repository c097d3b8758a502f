#pragma once

#include "channelfilter.h"
#include "kavoriid.h"
#include "log22log.h"

#include "clock.h"
#include "singleshottimer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

class ChannelManager;

using TimestampMs = qint64;
using LiveValueBatch = QList<std::pair<KavoriId, QVariant>>;

// Time sums that stop at the ends of the range instead of overflowing.
inline TimestampMs saturatingAdd(TimestampMs x, qint64 y)
{
    TimestampMs r = 0;
    if (__builtin_add_overflow(x, y, &r))
        return y > 0 ? std::numeric_limits<TimestampMs>::max() : std::numeric_limits<TimestampMs>::min();
    return r;
}
inline TimestampMs saturatingSub(TimestampMs x, qint64 y)
{
    TimestampMs r = 0;
    if (__builtin_sub_overflow(x, y, &r))
        return y < 0 ? std::numeric_limits<TimestampMs>::max() : std::numeric_limits<TimestampMs>::min();
    return r;
}

// The recent history of live channel values, one ring slot per batch, every channel kept as
// received and low-pass filtered; saved as a log2 file and loaded from log2 or legacy ".dlf" files.
// appendSamples may run on any thread; everything else on the logger's own thread.
class DataLogger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recordNewData READ recordNewData WRITE set_recordNewData NOTIFY recordNewDataChanged)
    Q_PROPERTY(TimestampMs oldestRecordedData READ oldestRecordedData NOTIFY oldestRecordedDataChanged)
    Q_PROPERTY(TimestampMs newestRecordedData READ newestRecordedData NOTIFY newestRecordedDataChanged)
    Q_PROPERTY(TimestampMs resumeTime READ resumeTime NOTIFY resumeTimeChanged)
    Q_PROPERTY(QString lastOpenedLogPath READ lastOpenedLogPath NOTIFY lastOpenedLogPathChanged)

public:
    struct ValueRange
    {
        double minimum = 0;
        double maximum = 0;
    };

    static constexpr int capacity = 60000;
    // Larger files are refused before a byte is read: a full ring of 2,000 channels saves far less.
    static constexpr qint64 maxFileBytes = qint64(1) << 30;
    static constexpr int rangeBlock = 256;

    // clock: where nowMs reads the time; reloadTimer: the zero-delay timer that re-reads the open
    // file after a low-pass change (a QTimer when null).
    explicit DataLogger(ChannelManager *channelManager, QObject *parent = nullptr, const Clock &clock = Clock::steady(),
                        std::unique_ptr<SingleShotTimer> reloadTimer = nullptr);
    ~DataLogger() override;

    bool recordNewData() const { return m_recordNewData.load(); }
    TimestampMs oldestRecordedData() const;
    TimestampMs newestRecordedData() const;
    TimestampMs resumeTime() const;
    QString lastOpenedLogPath() const;

    void appendSamples(TimestampMs monotonicTimestampMs, LiveValueBatch values);
    void clear();
    TimestampMs nowMs(int offsetMs) const;

    // Files. error, when given, receives a text naming the file on failure.
    bool saveToFile(const QString &path, QString *error = nullptr) const;
    bool saveWindowToFile(const QString &path, TimestampMs start, TimestampMs end, QString *error = nullptr) const;
    bool loadFromFile(const QString &path, QString *error = nullptr);
    static std::vector<uint8_t> encodeLog2(const QList<TimestampMs> &timestamps, const QList<KavoriId> &allocations,
                                           const QList<std::vector<float>> &values, int length, int first, int count,
                                           uint32_t productTag);
    static void findWindow(int length, int newest, int oldest, TimestampMs start, TimestampMs end,
                           const QList<TimestampMs> &timestamps, int &first, int &count);

    // Queries over the filtered values, in display units.
    void fillRange(const KavoriId &id, TimestampMs start, TimestampMs end, qint64 marginMs, std::vector<float> &out,
                   bool withTimes) const;
    void fillRealtime(const KavoriId &id, TimestampMs end, qint64 spanMs, std::vector<float> &out,
                      bool withTimes) const;
    // The nearest sample of both channels where both have a value, values only (an XY window).
    void fillPairs(const KavoriId &first, const KavoriId &second, TimestampMs start, TimestampMs end,
                   std::vector<float> &outFirst, std::vector<float> &outSecond) const;
    void fillRealtimePairs(const KavoriId &first, const KavoriId &second, TimestampMs end, qint64 spanMs,
                           std::vector<float> &outFirst, std::vector<float> &outSecond) const;
    double valueAt(const KavoriId &id, TimestampMs time) const;
    double latestValue(const KavoriId &id) const;
    ValueRange valueRange(const KavoriId &id) const;
    void emitHistoricValues(TimestampMs time);

    // For tests and benchmarks: the stored arrays of one channel, oldest sample first.
    std::vector<float> filteredValues(const KavoriId &id) const;
    std::vector<float> receivedValues(const KavoriId &id) const;
    std::vector<TimestampMs> storedTimes() const;

public slots:
    bool set_recordNewData(bool recordNewData);
    void loadFromLog22(std::shared_ptr<log22::Log> log);

signals:
    void recordNewDataChanged(bool recordNewData);
    void oldestRecordedDataChanged(TimestampMs oldestRecordedData);
    void newestRecordedDataChanged(TimestampMs newestRecordedData);
    void resumeTimeChanged(TimestampMs resumeTime);
    void lastOpenedLogPathChanged(QString lastOpenedLogPath);
    void logFileOpened();
    void historicValuesChanged(TimestampMs monotonicTimestampMs, LiveValueBatch values);
    void newValuesLogged();

private slots:
    void reloadLogIfOpen();

private:
    // What a locked section changed, announced once the lock is released, in this order.
    struct Pending
    {
        bool newest = false, oldest = false, path = false;
        TimestampMs newestValue = 0, oldestValue = 0;
        QString pathValue;
    };
    void announce(const Pending &pending);

    void clearLocked(Pending &pending);
    // Every channel's ring, values and ranges go; the caller holds the write lock.
    void clearChannelStorageLocked();
    void setLastOpenedLogPathLocked(const QString &path, Pending &pending);
    void setRecordedRangeLocked(TimestampMs oldest, TimestampMs newest, Pending &pending);
    void onRecordNewDataChanged(bool on);
    void refreshValueRange(int index);
    void extendValueRange(int index, double lowest, double highest);
    int allocate(KavoriId id);
    double timeConstantOf(KavoriId id) const;
    void refreshTimeConstants(const KavoriId *only);
    void invalidateRangeBlocks();
    int slotOfAge(int age) const
    {
        const int slot = m_oldestIndex + age;
        return slot >= m_length ? slot - m_length : slot;
    }
    int indexOf(KavoriId id) const { return m_allocationIndex.value(id, -1); }
    // The age of the nearest non-NaN sample of channel index to time (the older on a tie), -1 when none.
    int nearestAge(int index, TimestampMs time) const;
    void loadLog22(const std::shared_ptr<log22::Log> &log, const QString &path);
    bool loadLegacy(const QString &path, const QByteArray &bytes, QString *error);
    bool saveBytes(const QString &path, const std::vector<uint8_t> &bytes, QString *error) const;
    qint64 elapsedMs() const;

    std::atomic<bool> m_recordNewData{true};
    TimestampMs m_oldestRecordedData = 0;
    TimestampMs m_newestRecordedData = 0;
    TimestampMs m_resumeTime = 0;
    QString m_lastOpenedLogPath;

    TimestampMs m_lastLoggedTimeMs = 0;
    TimestampMs m_timeOffsetMs = 0;
    bool m_resumePending = false;
    QList<KavoriId> m_channelAllocations;
    QHash<KavoriId, int> m_allocationIndex;
    QList<std::vector<float>> m_data;
    QList<std::vector<float>> m_dataRaw;
    QList<TimestampMs> m_timestamps;
    // Per allocation: the last filtered and the last finite received value (NaN: none yet).
    std::vector<double> m_lastValues;
    std::vector<double> m_lastRawValues;
    std::vector<double> m_timeConstants;
    std::vector<ValueRange> m_valueRanges;
    std::vector<bool> m_hasRange;
    // Range blocks: the minimum and maximum of every rangeBlock slots of each channel, valid while
    // the channel's stamp matches the block's write stamp.
    std::vector<uint64_t> m_blockStamp;
    std::vector<std::vector<uint64_t>> m_channelBlockStamp;
    std::vector<std::vector<std::pair<float, float>>> m_channelBlockRange;
    uint64_t m_stampCounter = 0;
    bool m_timesSorted = true;
    int m_rangeRefreshIndex = 0;
    int m_length = 0;
    int m_writeIndex = 0;
    int m_oldestIndex = 0;
    bool m_clearOnNextRecord = false;
    Clock::TimePoint m_elapsedStart;
    mutable std::shared_mutex m_lock;

    ChannelManager *m_channelManager = nullptr;
    const Clock &m_clock;
    std::unique_ptr<SingleShotTimer> m_reloadTimer;
    ChannelFilter m_filter;
    const uint32_t m_productTag = 0;
};

Q_DECLARE_METATYPE(LiveValueBatch)
