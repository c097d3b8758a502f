#pragma once

#include "compactrecordstream.h"
#include "logdecompressor.h"
#include "logfileerror.h"
#include "logformatloaders.h"
#include "logformatreader.h"
#include "logmessage.h"
#include "logseriesstore.h"

#include "log.pb.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTemporaryFile>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class QFile;
class RecordScan;
class LogMessageSweepInspector;

// A position in the record stream with its time stamp.
struct Bookmark
{
    const uint8_t *record = nullptr;
    quint64 time = 0;

    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

// A channel's first and last record inside one of the 2000 time buckets of a log.
struct ChannelBucket
{
    bool empty = true;
    const uint8_t *first = nullptr;
    const uint8_t *last = nullptr; // null while only one record was seen

    friend bool operator==(const ChannelBucket &, const ChannelBucket &) = default;
};

using ChannelBucketList = QList<ChannelBucket>;
using ChannelBuckets = QHash<KavoriId, ChannelBucketList>;

struct BookmarkSeek
{
    LogFileError code = LogFileNoBookmark; // LogFileNoError when found
    const uint8_t *record = nullptr;
};

// The bucket of a time: index 0..1999 and its bounds, or (-1, NaN, NaN) outside the log.
struct BucketPosition
{
    int index = -1;
    double bucketEnd = std::numeric_limits<double>::quiet_NaN();
    double bucketStart = std::numeric_limits<double>::quiet_NaN();
};

// True when "PELLARIS_LOG_TEMP_FILE" is "1" or "true" in any letter case: every log is then
// converted into a memory-mapped temporary file instead of memory. Read on every call.
bool logTempFileRequested();

// One open log on the worker thread. It recognises the file by its first bytes and brings it
// into one of two forms: the sorted plain record stream (in memory or a mapped temporary
// file) with the series built from it, or, for the indexed and CompactLog containers, the
// series alone. One object serves one open.
//
// The series are what the program reads, so the record stream does not stay resident beside
// them: once the series stand, the stream in memory is dropped when the series hold every
// record (it is written again from them, byte for byte, the first time record access needs
// it), and the temporary file is unmapped (and mapped again then).
class LogFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float fractionLoaded READ fractionLoaded NOTIFY fractionLoadedChanged)

public:
    explicit LogFile(QObject *parent = nullptr);
    ~LogFile() override;

    LogFileError open(const QString &path, const ChannelIdTranslation &channelIdTranslation = {});
    // Not owned; registered inspectors are fed at the end of the open. One already registered is
    // not added again, so it never sees a sample twice.
    void registerInspector(LogMessageSweepInspector *inspector);
    // An inspector that goes before the log withdraws here, so the log never calls it afterwards.
    void unregisterInspector(LogMessageSweepInspector *inspector);
    const QList<LogMessageSweepInspector *> &inspectors() const { return m_inspectors; }
    bool hasInspector(const LogMessageSweepInspector *inspector) const;

    quint64 startTime() const { return m_startTime; }
    quint64 endTime() const { return m_endTime; }
    qint64 samples() const { return m_samples; }
    const api::LogFileHeader &header() const { return m_header; }
    const ChannelConstants &constants() const { return m_constants; }
    LogSeriesStore &series() { return m_series; }
    const LogSeriesStore &series() const { return m_series; }
    QString openPath() const { return m_openPath; }
    float fractionLoaded() const { return m_fractionLoaded; }
    bool isOpened() const { return m_opened; }
    QList<KavoriId> channelIds() const;
    bool hasData() const;

    // The converted stream; null on the series-only roads. Brings a dropped stream back.
    const uint8_t *data() const;
    qint64 dataSize() const { return m_dataSize; }
    const uint8_t *firstRecord() const;
    const uint8_t *lastRecord() const;
    // False while the stream of an open log is dropped, until record access brings it back.
    bool recordStreamResident() const { return m_streamResident.load(std::memory_order_acquire); }
    // Record access on the stream. A record that does not decode reads as an invalid message.
    void decodeRecord(const uint8_t *record, LogMessage &message) const;
    LogMessage messageAtRecord(const uint8_t *record) const;
    // Moves to the next record (the first one from null); true when it reached lastRecord.
    bool nextMessage(const uint8_t *&record, LogMessage &message) const;
    BookmarkSeek seekBookmark(quint64 time) const;
    // The record at exactly `time`, else the last one before it.
    LogMessage messageAtOrBefore(quint64 time, const uint8_t *&record) const;

    // Cursor lookups: from the series store when it holds channels, else from the bucket index.
    BucketPosition bookmarkAt(double x) const;
    SeriesPoint nextPointAfter(KavoriId channel, int index, double x);
    SeriesPoint previousPointBefore(KavoriId channel, int index, double x);

    // Builds the record index in one pass, feeding the inspectors that want the sweep. 0, 3 (no
    // stream, or an invalid record) or 5 (a backwards time stamp, strict only).
    LogFileError sweepMessages(bool strict);
    const QList<Bookmark> &bookmarks() const { return m_bookmarks; }
    const ChannelBuckets &channelBuckets() const { return m_channelBuckets; }

    static constexpr int kBucketCount = 2000;

    // Non-zero when a conversion broke off but enough had been converted to open the log
    // with what came before the break.
    LogFileError partialConversionError() const { return m_partialConversionError; }
    // Offset in the file where its framed stream stopped decoding (damage, or the file's end
    // inside a frame); -1 when the stream decoded to its end or is not a framed stream.
    qint64 damagedAt() const { return m_damagedAt; }
    // The times of what the open took back from what it had read, because the file showed damage
    // there (the earliest lost and the latest decoded of it), in the unit of startTime and
    // endTime; -1 when nothing was taken back.
    qint64 takenBackFromTime() const { return m_takenBackFromTime; }
    qint64 takenBackToTime() const { return m_takenBackToTime; }
    // Whether the walk over the records found one without the marker: the log holds the records
    // before it, up to endTime.
    bool damagedRecords() const { return m_damagedRecords; }
    // The channels of an indexed log found damaged as they were read, in that order; each also
    // sets partialConversionError to LogFileChannelDamaged.
    const QList<KavoriId> &damagedChannels() const { return m_damagedChannels; }

signals:
    void fractionLoadedChanged(float fractionLoaded);
    // From the thread that read the channel, once a channel.
    void channelDamaged(KavoriId id);

private:
    void resetData();
    void noteDamagedChannel(KavoriId id);
    // The log takes on what a series road read; no record stream stands behind it.
    void takeSeriesRead(const LogSeriesRead &read);
    LogFileError decompressToMemory(QFile &file, const ChannelIdTranslation &channelIdTranslation, bool again = false);
    LogFileError decompressToTempFile(QFile &file, QTemporaryFile &tempFile,
                                      const ChannelIdTranslation &channelIdTranslation);
    LogFileError memoryMapLogfile();
    LogFileError readFileHeader();
    // False, with nothing sorted, when records went back to the system while decoding but the
    // stream turns out to be needed whole.
    bool sortRecords();
    // What the decoder told of the framed stream it wrote: its blocks, and a checksum that failed.
    void takeDecodeNotes(LogDecompressor &decompressor);
    void noteTakenBack(const LogTakenBackTimes &times);
    // Where the records that a record without its marker at `record` puts in doubt begin.
    size_t takeBackFrom(size_t record) const;
    // Ends the stream at byte `end`, where the records in doubt start.
    void keepRecordsBefore(size_t end);
    LogFileError getFirstAndLastRecordTimestamps(bool singleStep);
    void buildSeriesFromAaFrames();
    LogFileError createInitialBookmarksFromSeries();
    void dropRecordStream();
    void ensureRecordStream() const;
    void restoreRecordStream() const;
    void feedInspectorsFromSeries();
    void setFractionLoaded(float value);
    void warnAboutPartialConversion() const;
    void clearChannelBuckets();
    void noteRecordInBuckets(const LogMessage &message, const uint8_t *record);
    void mergeSliceBuckets(ChannelBuckets &slice);
    void buildBookmarks(const uint8_t *lastCounted);
    double bucketWidth() const;
    float sweepFractionAt(qint64 counted, qint64 n) const;
    struct SweepOutcome;
    SweepOutcome serialSweep(bool strict, const QList<LogMessageSweepInspector *> &active, qint64 n);
    SweepOutcome threadedSweep(bool strict, qint64 n);
    LogFileError finishSweep(const SweepOutcome &outcome);
    const uint8_t *recordAtOrBeforeBySearch(quint64 time) const;
    qint64 recordCount() const;

    float m_fractionLoaded = 0;
    // The stream's bytes and the pointers into them are mutable: a dropped stream is brought
    // back by const record access, under m_streamMutex.
    mutable QTemporaryFile m_tempFile;
    mutable bool m_dataIsMapped = false;
    // The decoded records went piece by piece as the series filled: only the packed stream can
    // write them again.
    bool m_recordsReleased = false;
    mutable DecodedBytes m_decompressedData;
    mutable CompactRecordStream m_compactStream;
    mutable bool m_tempFileUnmapped = false;
    qint64 m_firstRecordOffset = 0;
    mutable std::mutex m_streamMutex;
    mutable std::atomic<bool> m_streamResident = true;
    // Lives through one open only.
    std::unique_ptr<RecordScan> m_recordScan;
    LogSeriesStore m_series;
    // Writable view of the same bytes as m_data: the records are sorted in place.
    mutable uint8_t *m_mutableData = nullptr;
    mutable const uint8_t *m_data = nullptr;
    qint64 m_dataSize = -1;
    api::LogFileHeader m_header;
    ChannelConstants m_constants;
    QString m_openPath;
    mutable const uint8_t *m_firstRecord = nullptr;
    mutable const uint8_t *m_lastRecord = nullptr;
    quint64 m_startTime = 0;
    quint64 m_endTime = 0;
    qint64 m_samples = 0;
    QList<LogMessageSweepInspector *> m_inspectors;
    QList<Bookmark> m_bookmarks;
    ChannelBuckets m_channelBuckets;
    KavoriId::Raw m_cachedBucketChannel = 0;
    ChannelBucket *m_cachedBucketList = nullptr;
    double m_bucketScale = 0;
    float m_sweepStartFraction = 0.1f;
    float m_sweepEndFraction = 1.0f;
    bool m_opened = false;
    LogFileError m_partialConversionError = LogFileNoError;
    qint64 m_damagedAt = -1;
    qint64 m_takenBackFromTime = -1;
    qint64 m_takenBackToTime = -1;
    QList<KavoriId> m_damagedChannels;
    bool m_damagedRecords = false;
    // Where the framed stream's LZ4 blocks put their bytes; lives through one open only.
    DecodedBlocks m_decodedBlocks;
};
