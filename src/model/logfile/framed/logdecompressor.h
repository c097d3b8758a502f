#pragma once

#include "decodedblocks.h"
#include "logfileerror.h"
#include "logformatloaders.h"
#include "logformatreader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class QDataStream;
class QFileDevice;
class QIODevice;
namespace api {
class LogFileHeader;
}
struct LZ4F_dctx_s;
class CompressedReadAhead;

// Recognises a log by its first bytes: zip, "KALOG1.0"/"KALOG1.1", log2, then the framed
// stream's 0xAA. Fewer than 4 bytes count as a framed stream.
LogContainer recogniseLogContainer(const QByteArray &firstBytes);
bool hasKalogMagic(const QByteArray &firstBytes, const char *magic);

struct FrameStepResult
{
    LogFileError code = LogFileNoError;
    size_t lz4Error = 0;
    bool done = false;
    quint64 bytesWritten = 0;
    // Input offset of the bytes the last decoder step was given.
    qint64 stepAt = -1;
    // The input ended inside the frame.
    bool cut = false;
};

// Hands the pages wholly inside [from, to) back to the system; the range stays mapped and reads
// as zeros afterwards.
void releaseWholePages(uint8_t *from, uint8_t *to);

// Faults in every page that [from, to) touches, in one call, ahead of the stores that fill them:
// a page at a time, the faults of a large open cost more than the writing.
void populatePages(void *from, void *to);

// Pages handed back from a block while its decoder still writes further on: kept, faulted in,
// and moved under the bytes it writes next, so that those need no fresh pages of the system's.
// Pages handed back read as zeros once moved or given back; nothing may read them meanwhile.
// Thread-safe.
class PageRecycler
{
public:
    PageRecycler() = default;
    PageRecycler(const PageRecycler &) = delete;
    PageRecycler &operator=(const PageRecycler &) = delete;

    // Whether pages handed back from now on are kept (up to kMaxKeptBytes); without, they go back
    // to the system at once, and so do those kept.
    void setKeeps(bool keeps);
    // Gives every kept page back to the system.
    void giveBackKept();
    // The block is about to move or go: kept pages go back, and none is kept again once pages
    // were moved.
    void blockMoving();
    // The block goes: nothing kept is given back, and the count of moves starts afresh.
    void forgetBlock();
    // The whole pages inside [from, to), which nothing reads any more.
    void handBack(uint8_t *from, uint8_t *to);
    // Moves kept pages under the whole pages inside [from, to), which nothing reads or writes
    // until this returns; what they do not cover is left as it was. Their bytes are undefined.
    void reuseFor(uint8_t *from, uint8_t *to);
    // The bytes moved under new places so far.
    size_t reusedBytes() const;

    static constexpr size_t kMaxKeptBytes = 64 * 1024 * 1024;
    // Each move leaves a mapping of its own; past this many the pages go back instead.
    static constexpr size_t kMaxMoves = 8192;

private:
    struct Range
    {
        uintptr_t begin = 0;
        uintptr_t end = 0;
    };
    std::vector<Range> takeKept();

    mutable std::mutex m_mutex;
    std::vector<Range> m_kept;
    std::set<uintptr_t> m_bounds; // of the places pages were moved to
    size_t m_keptBytes = 0;
    size_t m_reusedBytes = 0;
    size_t m_moves = 0;
    bool m_keeps = false;
};

// Decoded bytes in one block of mapped pages. Nothing is zero-filled ahead of the decoder, and
// growing moves the pages instead of copying them.
class DecodedBytes
{
public:
    DecodedBytes() = default;
    ~DecodedBytes() { clear(); }
    DecodedBytes(const DecodedBytes &) = delete;
    DecodedBytes &operator=(const DecodedBytes &) = delete;

    uint8_t *data() { return m_data; }
    const uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    // Frees the block.
    void clear();
    // New bytes are left undefined; false (and nothing changed) when memory runs out.
    bool resize(size_t size);
    bool reserve(size_t capacity);
    bool append(const uint8_t *bytes, size_t count);
    // Gives back the capacity beyond the size.
    void shrinkToFit();
    // Hands the pages wholly inside bytes [from, to) back, for bytes no one reads again: they read
    // as zeros afterwards. The size stays.
    void releasePages(size_t from, size_t to);
    // Where the block's pages are handed back while it is decoded, for the decoder to reuse.
    PageRecycler &recycler() { return m_recycler; }

private:
    uint8_t *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_mapped = 0; // whole pages, from m_data
    PageRecycler m_recycler;
};

// The pieces of a read that come in in any order, as when several threads read them: how far the
// bytes are in from the start without a gap.
class PiecesInOrder
{
public:
    PiecesInOrder(size_t size, size_t pieceSize);

    size_t pieceCount() const { return m_in.size(); }
    size_t pieceSize() const { return m_pieceSize; }
    // Piece `index` is in; returns the bytes in from the start without a gap.
    size_t markIn(size_t index);
    size_t inFromStart() const { return m_inFromStart; }

private:
    size_t m_size;
    size_t m_pieceSize;
    std::vector<bool> m_in;
    size_t m_piecesInOrder = 0;
    size_t m_inFromStart = 0;
};

// Told how far the decoded stream is final while the decoder goes on, so that the records can be
// looked at beside it. Both calls come from the decoding thread.
class DecodeObserver
{
public:
    virtual ~DecodeObserver() = default;
    // Bytes [0, size) of data are final. data stays readable until bufferMoving().
    virtual void decodedUpTo(const uint8_t *data, size_t size) = 0;
    // The stream will likely end near `size` bytes, as far as what came in so far tells.
    virtual void expectSize(size_t size) { Q_UNUSED(size); }
    // The stream is about to move or shrink: nothing may read the old bytes after this returns.
    virtual void bufferMoving() = 0;
    // Bytes told final are about to be decoded again: whatever was read of them counts for nothing.
    virtual void bytesRedecoded() = 0;

    // Whether the records of a frame of independent blocks, from stream offset `begin`, may come a
    // block at a time in memory of the decoder's instead of into the stream. The stream then holds
    // of that frame only its first block and its last kStreamTailBytes, and no decodedUpTo tells of
    // the blocks until the frame has decoded whole.
    virtual bool takesBlocks(size_t begin)
    {
        Q_UNUSED(begin);
        return false;
    }
    // Of such a frame, stream bytes [begin, end) come next, as one block: in stream order, from the
    // decoding thread. What it returns names the block to blockDecoded.
    virtual size_t blockComing(size_t begin, size_t end)
    {
        Q_UNUSED(begin);
        Q_UNUSED(end);
        return 0;
    }
    // The block's bytes and the first few of the next block (`size` in all, the first at stream
    // offset `begin`), from a thread of the pool; null when the block did not decode to its full
    // size. The bytes stay while `bytes` is held, and the decoder may wait for them to go.
    virtual void blockDecoded(size_t block, std::shared_ptr<const uint8_t> bytes, size_t begin, size_t size)
    {
        Q_UNUSED(block);
        Q_UNUSED(bytes);
        Q_UNUSED(begin);
        Q_UNUSED(size);
    }
    static constexpr size_t kStreamTailBytes = 256 * 1024;
    // How many bytes of the next block come with a block handed over: enough to end its last record.
    static constexpr size_t kNextBlockBytes = 32;
};

// Turns any supported log into the plain framed record stream: the compressed framed stream
// itself, the other containers through their readers. One object serves one conversion.
class LogDecompressor
{
public:
    LogDecompressor();
    ~LogDecompressor();
    LogDecompressor(const LogDecompressor &) = delete;
    LogDecompressor &operator=(const LogDecompressor &) = delete;

    LogFileError decompressStream(QIODevice &input, QFileDevice &output, const ChannelIdTranslation &translation,
                                  ChannelConstants &constants);
    LogFileError decompressToBuffer(QIODevice &input, std::vector<unsigned char> &output,
                                    const ChannelIdTranslation &translation, ChannelConstants &constants);
    // The same into a block that is not zero-filled first: the framed stream decodes straight into it,
    // telling the observer as it goes. A file is mapped rather than read where it can be.
    LogFileError decompressToBuffer(QIODevice &input, DecodedBytes &output, const ChannelIdTranslation &translation,
                                    ChannelConstants &constants, DecodeObserver *observer = nullptr);

    // Offset in the input where the framed stream stopped decoding before its end: the first
    // byte of what does not decode, or the input's size when the file ends inside a frame (or a
    // CompactLog inside a block or its compressed frame). -1 while nothing has stopped it. Set
    // also when the bytes before it are enough to open.
    qint64 stoppedAt() const { return m_stoppedAt; }
    // Where each LZ4 block of a framed stream put its bytes in the decoded stream, on either road.
    const DecodedBlocks &decodedBlocks() const { return m_blocks; }
    DecodedBlocks takeDecodedBlocks() { return std::move(m_blocks); }
    // An LZ4 frame whose content checksum failed: no block tells where, so its bytes are all kept.
    bool contentChecksumFailed() const { return m_contentChecksumFailed; }
    // What a reader of another container took back at damage, in the log's times.
    LogTakenBackTimes takenBack() const { return m_takenBack; }
    // Off for a second decode of bytes decoded before, whose faults were told already.
    void setWarns(bool warns) { m_warns = warns; }
    // Off to read a compressed file into memory of its own rather than map it.
    void setMapsFiles(bool maps) { m_mapsFiles = maps; }

    static constexpr qsizetype kInputBufferSize = 4 * 1024 * 1024;
    static constexpr qsizetype kOutputBufferSize = 20 * 1024 * 1024;
    // The compressed file is read ahead of the decoder in pieces at most this large.
    static constexpr size_t kReadAheadPiece = 4 * 1024 * 1024;

private:
    // Where a reader of another container says its read stopped short.
    void noteReadStop(const LogRecordsWrite &write);
    LogFileError convertFramedStream(QDataStream &in, QDataStream &out);
    LogFileError rewriteHeader(QDataStream &in, QDataStream &out);
    FrameStepResult decodeFrameStep(QDataStream &in, QDataStream &out);
    // With `ahead`, data is still being read: each step waits for the bytes it takes.
    LogFileError decompressLz4Buffer(const uint8_t *data, qsizetype size, DecodedBytes &output,
                                     DecodeObserver *observer, CompressedReadAhead *ahead = nullptr);
    LogFileError decompressFramedToBuffer(QIODevice &input, DecodedBytes &output, DecodeObserver *observer);
    LogFileError checkAndRewriteHeader(const uint8_t *payload, qsizetype length, std::string &rewritten);

    struct FreeDeleter
    {
        void operator()(uint8_t *p) const;
    };

    LZ4F_dctx_s *m_context = nullptr;
    std::unique_ptr<api::LogFileHeader> m_header;
    std::unique_ptr<uint8_t, FreeDeleter> m_inputBuffer;
    std::unique_ptr<uint8_t, FreeDeleter> m_outputBuffer;
    qint64 m_stoppedAt = -1;
    LogTakenBackTimes m_takenBack;
    DecodedBlocks m_blocks;
    bool m_contentChecksumFailed = false;
    bool m_warns = true;
    bool m_mapsFiles = true;
};
