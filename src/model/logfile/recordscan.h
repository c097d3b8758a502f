#pragma once

#include "compactrecordstream.h"
#include "logdecompressor.h"
#include "recordorder.h"
#include "seriesfill.h"

#include <QList>

#include <atomic>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The first look at a stream of 18-byte records, cut into stretches scanned side by side: each
// stretch's time order and its samples per channel, counted up to the first record without the
// marker. Stretches can be handed over while the stream is still being decoded, so that after
// the last byte only the filling of the series is left, or, where the records go while decoding,
// only the filling of the last stretches.
class RecordScan : public DecodeObserver
{
public:
    // Stretches handed over while decoding hold this many records.
    static constexpr int64_t kRecordsPerPiece = 1024 * 1024;

    explicit RecordScan(int64_t recordsPerPiece = kRecordsPerPiece);
    ~RecordScan() override;

    // Also notes the channel slot of every record, so that the stream can be dropped and written
    // again from the series (takeBlocks). Set before the first stretch is handed over.
    void setKeepsRecordSlots(bool keep) { m_keepSlots = keep; }
    // With the slots kept: every stretch handed over while decoding also writes its samples into
    // the series as soon as the stretches before it are placed, in lists sized from the stream's
    // expected size, and its records' pages go back to the system (but for its first record and
    // its last ten thousand), so that the whole stream is never held beside the series and the
    // series stand, but for the last stretches, when the decoding ends. The stream must be the
    // decoder's own writable block; with `recycler`, the block's, the pages go there for the
    // decoder to reuse. Set before the first stretch is handed over.
    void setReleasesRecords(bool release, PageRecycler *recycler = nullptr)
    {
        m_releaseRecords = release;
        m_recycler = recycler;
    }

    // The header record at the start of data tells where the records begin.
    void decodedUpTo(const uint8_t *data, size_t size) override;
    void expectSize(size_t size) override;
    void bufferMoving() override;
    void bytesRedecoded() override { reset(); }
    // With the records released while decoding: a stretch of each block, scanned and written
    // from the decoder's memory, so that its records never go into the stream.
    bool takesBlocks(size_t begin) override;
    size_t blockComing(size_t begin, size_t end) override;
    void blockDecoded(size_t block, std::shared_ptr<const uint8_t> bytes, size_t begin, size_t size) override;

    // Scans the records of [firstRecord, end) of data that no piece covered yet and waits for
    // every stretch. Pieces that assumed another first record are forgotten and scanned afresh.
    void finish(const uint8_t *data, size_t firstRecord, size_t end);
    // Forgets every stretch, as after the records were reordered.
    void reset();

    // After finish: every record, with or without the marker, in time order (a record without
    // the marker counting as time 0).
    bool sorted() const { return m_sorted; }
    // After finish: records went back to the system, but the stream turns out to be needed whole
    // (out of order, not rebuildable, or scanned afresh): it has to be decoded again.
    bool recordsLost() const;
    // After finish: whether records went back to the system while decoding.
    bool releasedRecords() const { return m_released; }
    // After finish: the offset of the first record without the marker, where the good records
    // end; the end given to finish when there is none.
    size_t goodEnd() const { return m_goodEnd; }

    using Series = seriesfill::Series;
    // After finish: each channel's samples up to the first record without the marker, in lists
    // of their exact size.
    // `filled(begin, end)`, when given, is told of each stretch's bytes once they are written,
    // from the thread that wrote them.
    // Stretches written while decoding are in the lists already, which the first fill hands over:
    // a second fill reads the records.
    Series fillSeries(const uint8_t *data, const std::function<void(size_t, size_t)> &filled = {});
    // After finish: whether takeBlocks will hand over every stretch, so that the records can be
    // written again from the series and the slots alone.
    bool rebuildable() const;
    // After finish, when rebuildable: the stretches in stream order, handed over once.
    // Otherwise none.
    std::vector<CompactRecordBlock> takeBlocks();

private:
    struct Stretch;
    struct Filling;
    void start(const uint8_t *data, size_t begin, size_t end, bool fillsWhenScanned = false);
    // Places the stretches scanned in order since the last call and writes them, on the pool.
    void fillScanned();
    bool place(Stretch &s, bool grows);
    Series finishFilling(const uint8_t *data, const std::function<void(size_t, size_t)> &filled);
    void noteReleased();
    void startInPieces(const uint8_t *data, size_t begin, size_t end, int64_t count);

    int64_t m_recordsPerPiece;
    size_t m_goodEnd = 0;
    bool m_keepSlots = false;
    bool m_releaseRecords = false;
    PageRecycler *m_recycler = nullptr;
    bool m_released = false; // some records went back to the system
    bool m_scannedAfresh = false; // after records went, the stretches were forgotten
    std::atomic<bool> m_blockLost = false; // a block handed over did not come whole
    bool m_started = false;
    size_t m_firstRecord = 0;
    size_t m_scannedEnd = 0;
    bool m_sorted = false;
    std::vector<std::unique_ptr<Stretch>> m_stretches;
    // The stretches that count, up to the one holding the first record without the marker.
    size_t m_counted = 0;
    // The series written while decoding; guarded with the stretch list by m_mutex.
    std::unique_ptr<Filling> m_filling;
    size_t m_expectedEnd = 0;
    std::mutex m_mutex;
    ParallelTasks m_tasks;
};
