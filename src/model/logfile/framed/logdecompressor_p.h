// What the pieces of the log decompressor share: the prefault of the output's next pages and the
// read-ahead of the compressed file, used by the serial and the parallel decoder. Included by
// logdecompressor*.cpp only.

#pragma once

#include "logdecompressor.h"

#include "decodesteps.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "mappedfile.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "threadlimit.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QIODevice>
#include <QScopeGuard>

#include <QtEndian>

#include <lz4.h>
#include <lz4frame.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void warnContextMissing()
{
    qWarning() << "LogDecompressor: the LZ4 decoding context could not be created";
}

} // namespace

// Notes the blocks of one LZ4 frame as a serial decoder writes them: each call is given one block
// whole, so a call's bytes begin a block, unless the call before filled all the room it was
// offered and may have left the rest of its block for this one.
class SerialBlockNotes
{
public:
    // The frame's output begins at stream offset `frameAt`.
    SerialBlockNotes(DecodedBlocks &blocks, LZ4F_dctx *context, size_t frameAt) :
        m_blocks(blocks), m_context(context), m_frameAt(frameAt)
    { }

    // A call wrote `produced` bytes at stream offset `at`, of `room` it was offered.
    void decoded(size_t at, size_t produced, size_t room)
    {
        if (produced == 0)
            return;
        if (!m_frameNoted) {
            // Known once the frame's header has decoded, as it has when a block gives bytes.
            LZ4F_frameInfo_t info{};
            size_t none = 0;
            const bool known = !LZ4F_isError(LZ4F_getFrameInfo(m_context, &info, nullptr, &none));
            m_blocks.frameBegins(m_frameAt, !known || info.blockMode == LZ4F_blockLinked);
            m_frameNoted = true;
        }
        if (!m_inBlock)
            m_blocks.blockBegins(at);
        m_inBlock = produced == room;
    }

private:
    DecodedBlocks &m_blocks;
    LZ4F_dctx *m_context;
    size_t m_frameAt;
    bool m_frameNoted = false;
    bool m_inBlock = false;
};

// Whether an LZ4 frame decoder's error is its content checksum's: every block came out whole,
// and nothing tells which of them holds the damage.
inline bool isContentChecksumError(size_t code)
{
    // The error list is not part of the library's stable interface; its name is.
    return LZ4F_isError(code) && std::strcmp(LZ4F_getErrorName(code), "ERROR_contentChecksum_invalid") == 0;
}

// Faults in the pages the serial decoder writes next on a thread of its own, a window ahead of
// it, so that the kernel's clearing of fresh pages leaves the decoder's path.
class OutputPrefault
{
public:
    OutputPrefault() = default;
    ~OutputPrefault()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    OutputPrefault(const OutputPrefault &) = delete;
    OutputPrefault &operator=(const OutputPrefault &) = delete;

    // The decoder has written up to `used` of the block at `base`, whose room ends at `capacity`.
    void decodedUpTo(uint8_t *base, size_t used, size_t capacity)
    {
#ifdef MADV_POPULATE_WRITE
        const size_t target = std::min(capacity, used + kWindow);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_base != base) {
                m_base = base;
                m_done = used;
            }
            m_done = std::max(m_done, used);
            if (target <= m_target && m_target <= capacity)
                return;
            m_target = target;
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_changed.notify_all();
#else
        Q_UNUSED(base);
        Q_UNUSED(used);
        Q_UNUSED(capacity);
#endif
    }

    // The block is about to move or shrink: waits until nothing touches it.
    void bufferMoving()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_base = nullptr;
        m_done = m_target = 0;
        m_changed.wait(lock, [&] { return !m_busy; });
    }

private:
    static constexpr size_t kWindow = 64 * 1024 * 1024;
    static constexpr size_t kChunk = 4 * 1024 * 1024;

    void run()
    {
#ifdef MADV_POPULATE_WRITE
        static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || (m_base && m_done < m_target); });
            if (m_stopping)
                return;
            const uintptr_t from = reinterpret_cast<uintptr_t>(m_base + m_done) & ~(page - 1);
            const size_t to = std::min(m_target, m_done + kChunk);
            const uintptr_t end = reinterpret_cast<uintptr_t>(m_base + to);
            m_busy = true;
            lock.unlock();
            madvise(reinterpret_cast<void *>(from), end - from, MADV_POPULATE_WRITE);
            lock.lock();
            m_busy = false;
            if (m_base)
                m_done = std::max(m_done, to);
            m_changed.notify_all();
        }
#endif
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint8_t *m_base = nullptr;
    size_t m_done = 0;
    size_t m_target = 0;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// The compressed file read into one block while the decoder works on the bytes that came in
// before, so that the read and its page faults leave the decoder's path. A file is read with
// positioned reads in pieces taken in order by several threads at once, so that the decoder is
// not held to what one thread can copy in and fault; any other device is read on one thread from
// start to end. Either way the decoder waits for the bytes from the start without a gap, and the
// read stays a window ahead of what the decoder asked for, so that the compressed bytes do not pile
// up beside the decoded ones when the read outruns the decoder. A mapped file needs no read: the
// same calls then give back the pages the decoder is done with and tell of bytes the map lost.
class CompressedReadAhead
{
public:
    CompressedReadAhead(QIODevice &input, uint8_t *data, size_t size) : m_input(input), m_data(data), m_size(size)
    {
        const auto *file = qobject_cast<const QFileDevice *>(&input);
        m_handle = file && !file->isSequential() ? file->handle() : -1;
        m_readerCount = m_handle >= 0 ? std::clamp(parallelThreadLimit(), 1, kMaxReaders) : 1;
        m_pieces = PiecesInOrder(size, m_readerCount > 1 ? sharedPieceSize(size) : LogDecompressor::kReadAheadPiece);
        m_readers.reserve(size_t(m_readerCount));
        for (int r = 0; r < m_readerCount; ++r)
            m_readers.emplace_back([this] { readPieces(); });
    }
    // The bytes are all there already, in a map of the file: nothing is read, and bytes the map
    // lost count as a read that failed.
    explicit CompressedReadAhead(QIODevice &input, const MappedFile &mapped) :
        m_input(input), m_mapped(&mapped), m_data(const_cast<uint8_t *>(mapped.data())), m_size(mapped.size()),
        m_done(mapped.size())
    { }
    ~CompressedReadAhead() { stop(); }
    CompressedReadAhead(const CompressedReadAhead &) = delete;
    CompressedReadAhead &operator=(const CompressedReadAhead &) = delete;

    // Waits until bytes [0, end) are in, or a read has failed; false for the latter.
    bool waitFor(size_t end)
    {
        if (m_mapped)
            return !m_mapped->lost();
        end = std::min(end, m_size);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (end > m_wanted) {
            m_wanted = end;
            m_room.notify_all();
        }
        if (m_done < end) {
            QElapsedTimer waited;
            waited.start();
            m_ready.wait(lock, [&] { return m_done >= end || m_failed || m_stopping; });
            m_waitedNs += waited.nsecsElapsed();
        }
        m_starved = m_starved || m_done < end;
        return m_done >= end;
    }

    // The decoder is done with bytes [0, end): their pages go back as it moves on.
    void consumedUpTo(size_t end)
    {
        end = std::min(end, m_size);
        if (end < m_released + kReleaseStep)
            return;
        releaseWholePages(m_data + m_released, m_data + end);
        m_released = end;
    }

    // Bytes [from, to) are decoded and only ever read again through reread: their pages go back.
    // Any thread may call it.
    void release(size_t from, size_t to) { releaseWholePages(m_data + from, m_data + std::min(to, m_size)); }

    // Reads bytes [from, to) again, once the read ahead is over, for a decoder that goes back
    // over what it released; false (the decoder then counts as starved) when the read fails.
    bool reread(size_t from, size_t to)
    {
        if (m_mapped)
            return !m_mapped->lost();
        if (!waitFor(m_size))
            return false;
        const bool read = readRange(from, std::min(to, m_size));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_starved = m_starved || !read;
        return read;
    }

    // Whether the decoder asked for bytes that did not come.
    bool starved() const { return m_starved || (m_mapped && m_mapped->lost()); }
    // How long the decoder waited for bytes.
    qint64 waitedMs() const { return m_waitedNs / 1000000; }
    int readers() const { return m_readerCount; }

    // Stops reading and waits for the threads.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_room.notify_all();
        for (std::thread &reader : m_readers) {
            if (reader.joinable())
                reader.join();
        }
    }

private:
    // Positioned reads for a file; a device is read from where it stands, which for the one
    // thread that reads it is where the last piece ended.
    bool readRange(size_t from, size_t to)
    {
        if (m_handle < 0 && m_input.pos() != qint64(from) && !m_input.seek(qint64(from)))
            return false;
        for (size_t at = from; at < to;) {
            qint64 got = 0;
            if (m_handle >= 0) {
                got = ::pread(m_handle, m_data + at, to - at, off_t(at));
                if (got < 0 && errno == EINTR)
                    continue;
            } else {
                got = m_input.read(reinterpret_cast<char *>(m_data + at), qint64(to - at));
            }
            // A short read goes on from where it stopped; nothing at all before the end is a failure.
            if (got <= 0)
                return false;
            at += size_t(got);
        }
        return true;
    }

    void readPieces()
    {
        for (;;) {
            const size_t piece = m_nextPiece.fetch_add(1);
            if (piece >= m_pieces.pieceCount())
                return;
            const size_t from = piece * m_pieces.pieceSize();
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_room.wait(lock, [&] { return m_stopping || m_failed || from < m_wanted + kReadWindow; });
                if (m_stopping || m_failed)
                    return;
            }
            // One thread alone has the pages ahead faulted in on another, leaving it only the copy.
            if (m_readerCount == 1)
                m_prefault.decodedUpTo(m_data, from, m_size);
            const bool read = readRange(from, std::min(m_size, from + m_pieces.pieceSize()));
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!read) {
                m_failed = true;
                m_ready.notify_all();
                return;
            }
            m_done = m_pieces.markIn(piece);
            m_ready.notify_all();
        }
    }

    // Several pieces a thread even for a small file, so that the first bytes come in early, and
    // small beside the window, so that every thread has one to read within it.
    static size_t sharedPieceSize(size_t size)
    {
        const size_t units = (size / kPiecesPerFile + kPieceUnit - 1) / kPieceUnit;
        return std::clamp(units * kPieceUnit, kPieceUnit, kReadWindow / (4 * kMaxReaders));
    }

    static constexpr int kMaxReaders = 8;
    static constexpr size_t kPiecesPerFile = 64;
    static constexpr size_t kPieceUnit = 64 * 1024;
    static constexpr size_t kReleaseStep = 1024 * 1024;
    static constexpr size_t kReadWindow = 32 * 1024 * 1024;

    QIODevice &m_input;
    const MappedFile *const m_mapped = nullptr;
    int m_handle = -1;
    int m_readerCount = 1;
    uint8_t *const m_data;
    const size_t m_size;
    std::atomic<size_t> m_nextPiece = 0;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    PiecesInOrder m_pieces{0, 1};
    size_t m_done = 0; // bytes in from the start without a gap
    size_t m_wanted = 0; // the furthest end the decoder waited for
    bool m_failed = false;
    bool m_stopping = false;
    bool m_starved = false;
    qint64 m_waitedNs = 0;
    size_t m_released = 0; // only the decoder's thread touches it
    OutputPrefault m_prefault;
    std::vector<std::thread> m_readers;
};
