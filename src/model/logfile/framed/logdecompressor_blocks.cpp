// The parallel decoder of LZ4 frames whose blocks are independent: the frame laid out from its
// block headers, then its blocks decoded on several threads and handed over in order.

#include "logdecompressor.h"
#include "logdecompressor_p.h"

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
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kMinCapacity = 1024 * 1024;
constexpr size_t kMinFreeCapacity = 64 * 1024;

void warnLz4Error(size_t code)
{
    qWarning().noquote() << "LZ4F_decompress:" << LZ4F_getErrorName(code);
}

// An LZ4 frame laid out from its descriptor and block headers, before anything is decoded.
constexpr uint32_t kLz4FrameMagic = 0x184D2204;
// A compressed block of n bytes never decodes to more than this.
constexpr size_t kMaxLz4Expansion = 255;
// Frames cut into more blocks than this are left to the serial decoder.
constexpr size_t kMaxParallelBlocks = 1 << 20;

struct Lz4Block
{
    size_t offset = 0; // of the block's bytes, from the frame's start
    size_t size = 0;
    bool stored = false;
    uint32_t checksum = 0;
};

struct Lz4FrameLayout
{
    bool blocksIndependent = false;
    bool blockChecksums = false;
    bool contentChecksum = false;
    bool dictionary = false;
    size_t maxBlockSize = 0;
    uint64_t contentSize = 0; // 0: not stated
    uint32_t contentChecksumValue = 0;
    size_t headerBytes = 0;
    size_t frameBytes = 0; // through the end mark and content checksum
    std::vector<Lz4Block> blocks;
};

// Reads the frame descriptor at p; false for anything but a sound LZ4 frame header.
bool readLz4Descriptor(const uint8_t *p, size_t left, Lz4FrameLayout &layout)
{
    if (left < 7 || qFromLittleEndian<quint32>(p) != kLz4FrameMagic)
        return false;
    const uint8_t flags = p[4];
    const uint8_t bd = p[5];
    if ((flags >> 6) != 1 || (flags & 0x02) || (bd & 0x8F))
        return false;
    const int sizeId = (bd >> 4) & 0x07;
    if (sizeId < 4)
        return false;
    layout.maxBlockSize = size_t(1) << (8 + 2 * sizeId);
    layout.blocksIndependent = flags & 0x20;
    layout.blockChecksums = flags & 0x10;
    layout.contentChecksum = flags & 0x04;
    layout.dictionary = flags & 0x01;
    size_t at = 6;
    if (flags & 0x08) {
        if (left < at + 8)
            return false;
        layout.contentSize = qFromLittleEndian<quint64>(p + at);
        at += 8;
    }
    if (layout.dictionary)
        at += 4;
    if (left < at + 1)
        return false;
    if (uint8_t(XXH32(p + 4, at - 4, 0) >> 8) != p[at])
        return false;
    layout.headerBytes = at + 1;
    return true;
}

// Lays out a whole frame of independent blocks; false when the frame is anything else, breaks
// off before its end or is malformed: the serial decoder then takes it and reports what it finds.
// `readTo(end)` makes sure the frame's bytes [0, end) are there before they are looked at.
template<typename ReadTo, typename OnBlock>
bool layOutIndependentFrame(const uint8_t *p, size_t left, Lz4FrameLayout &layout, ReadTo readTo, OnBlock onBlock)
{
    if (!readTo(std::min<size_t>(left, 32)) || !readLz4Descriptor(p, left, layout) || !layout.blocksIndependent
        || layout.dictionary)
        return false;
    size_t at = layout.headerBytes;
    const size_t checksumBytes = layout.blockChecksums ? 4 : 0;
    for (;;) {
        if (left - at < 4 || !readTo(at + 4))
            return false;
        const uint32_t header = qFromLittleEndian<quint32>(p + at);
        at += 4;
        if (header == 0)
            break;
        Lz4Block block;
        block.size = header & 0x7FFFFFFFu;
        block.stored = header & 0x80000000u;
        block.offset = at;
        if (block.size == 0 || block.size > layout.maxBlockSize || left - at < block.size + checksumBytes
            || layout.blocks.size() >= kMaxParallelBlocks)
            return false;
        at += block.size;
        if (layout.blockChecksums) {
            if (!readTo(at + 4))
                return false;
            block.checksum = qFromLittleEndian<quint32>(p + at);
            at += 4;
        }
        if (!readTo(at))
            return false;
        layout.blocks.push_back(block);
        onBlock(block);
    }
    if (layout.contentChecksum) {
        if (left - at < 4 || !readTo(at + 4))
            return false;
        layout.contentChecksumValue = qFromLittleEndian<quint32>(p + at);
        at += 4;
    }
    layout.frameBytes = at;
    return true;
}

size_t blockRoom(const Lz4Block &block, size_t maxBlockSize)
{
    if (block.stored)
        return block.size;
    return std::min(maxBlockSize, block.size * kMaxLz4Expansion + 64);
}

} // namespace

namespace {

// Blocks of memory lent to whoever looks at a decoded block, each back for the next block once the
// last holder lets it go; at most `limit` out at once, so that a decoder that runs ahead of those
// holders waits for them rather than piling the blocks up. The one handed back last is lent first,
// the likeliest still in the caches.
class LentBuffers : public std::enable_shared_from_this<LentBuffers>
{
public:
    LentBuffers(size_t bytes, size_t limit) : m_bytes(bytes), m_limit(std::max<size_t>(limit, 1)) { }

    // Whether take() would wait for a buffer to come back.
    bool allOut()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_free.empty() && m_out >= m_limit;
    }

    // Waits for one to be free; null when memory runs out.
    std::shared_ptr<uint8_t> take()
    {
        std::unique_ptr<uint8_t[]> buffer;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_returned.wait(lock, [&] { return !m_free.empty() || m_out < m_limit; });
            if (!m_free.empty()) {
                buffer = std::move(m_free.back());
                m_free.pop_back();
            }
            ++m_out;
        }
        if (!buffer)
            buffer.reset(new (std::nothrow) uint8_t[m_bytes]);
        if (!buffer) {
            giveBack(nullptr);
            return {};
        }
        return std::shared_ptr<uint8_t>(buffer.release(),
                                        [owner = shared_from_this()](uint8_t *p) { owner->giveBack(p); });
    }

    // Nothing more will be taken: the buffers free now go back to the system here, and each of the
    // others on the thread that gives it back, beside the other threads' last blocks, rather than
    // all of them on one thread once the frame is done (freeing one costs about half a millisecond).
    void stopLending()
    {
        std::vector<std::unique_ptr<uint8_t[]>> free;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lending = false;
            free.swap(m_free);
        }
    }

private:
    void giveBack(uint8_t *p)
    {
        std::unique_ptr<uint8_t[]> buffer(p);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (buffer && m_lending)
                m_free.push_back(std::move(buffer));
            --m_out;
        }
        m_returned.notify_one();
    }

    const size_t m_bytes;
    const size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<uint8_t[]>> m_free;
    size_t m_out = 0;
    bool m_lending = true;
};

// Decodes a frame of independent blocks straight after output's size, each block on a thread of
// the pool as soon as the layout has read it, while the file is still coming in. Blocks are
// placed at their largest size; those that would not fit the block's room decode after the
// layout, once the room has grown. The observer is told of the decoded blocks in order as they
// come, up to the first that came out short: the blocks after it move once the frame is whole.
// An observer that takes blocks is handed every block but the frame's last in a lent buffer instead,
// so that their records never go into pages of their own; the stream gets only what it still needs.
class IndependentFrameDecoder
{
public:
    // With `ahead`, the frame's compressed bytes, `frameAt` into what it reads, go back block by
    // block once decoded; restoreInput reads them again. `inputLeft` compressed bytes are left from
    // the frame's start to the end of the input.
    IndependentFrameDecoder(const uint8_t *frame, DecodedBytes &output, CompressedReadAhead *ahead, size_t frameAt,
                            size_t inputLeft, DecodeObserver *observer) :
        m_frame(frame), m_output(output), m_start(output.size()), m_ahead(ahead), m_frameAt(frameAt),
        m_inputLeft(inputLeft), m_observer(observer)
    { }
    ~IndependentFrameDecoder() { m_tasks.wait(); }
    IndependentFrameDecoder(const IndependentFrameDecoder &) = delete;
    IndependentFrameDecoder &operator=(const IndependentFrameDecoder &) = delete;

    // The next block of the frame, its bytes read.
    void add(const Lz4Block &block, const Lz4FrameLayout &layout)
    {
        const size_t room = blockRoom(block, layout.maxBlockSize);
        // The content checksum needs the whole frame in the stream.
        if (m_placed.empty() && m_observer && !layout.contentChecksum && m_observer->takesBlocks(m_start)) {
            m_handsOver = true;
            m_lent = std::make_shared<LentBuffers>(layout.maxBlockSize + DecodeObserver::kNextBlockBytes,
                                                   2 * size_t(m_threads) + kSpareLentBuffers);
        }
        // The observer may let the records go as soon as it is told of them: the content checksum
        // takes in the bytes told of before it is told.
        if (m_placed.empty() && m_observer && layout.contentChecksum) {
            m_toldHash.reset(XXH32_createState());
            if (m_toldHash)
                XXH32_reset(m_toldHash.get(), 0);
            else
                m_toldAll = true; // nothing is told before the whole frame is checked
        }
        m_placed.emplace_back(block, m_total, room);
        m_releasedEnd = block.offset + block.size;
        m_total += room;
        if (m_handsOver) {
            // A block goes once the next one is known, whose first bytes end its last record; the
            // frame's last block decodes into the stream.
            if (m_placed.size() >= 2)
                handOver(m_placed[m_placed.size() - 2], m_placed.back(), layout.blockChecksums);
            m_observer->expectSize(m_start
                                   + size_t(double(m_total) * double(m_inputLeft) / double(block.offset + block.size)));
            return;
        }
        if (m_start + m_total <= m_output.capacity()) {
            Placed *placed = &m_placed.back();
            waitForRoomInFlight(*placed);
            m_tasks.run([this, placed, checksums = layout.blockChecksums] { decode(*placed, checksums); });
        } else {
            m_pending.push_back(m_placed.size() - 1);
        }
        tellObserver();
    }

    // After a frame that did not decode whole: what the observer was told is decoded again.
    void forgetTold()
    {
        m_tasks.wait();
        if (m_observer && (m_toldEnd > 0 || m_handedOver > 0))
            m_observer->bytesRedecoded();
        m_toldEnd = 0;
    }

    // Blocks handed over to the observer rather than decoded into the stream.
    size_t handedOver() const { return m_handedOver; }
    // Blocks the laying-out thread decoded itself while the pool had enough to do.
    size_t decodedHere() const { return m_decodedHere; }

    // After the whole frame was laid out: true, with the frame appended to output, when every
    // block and checksum came out right; false, with output's size as it was, otherwise.
    // Its blocks go into `blocks` then.
    bool finish(const Lz4FrameLayout &layout, DecodeObserver *observer, DecodedBlocks &blocks)
    {
        if (m_lent)
            m_lent->stopLending();
        // The frame's last block goes into the stream: it starts beside the blocks still in
        // flight rather than after them.
        if (m_handsOver && m_placed.size() == layout.blocks.size() && m_start + m_total <= m_output.capacity()) {
            Placed *last = &m_placed.back();
            last->inStream = true;
            m_tasks.run([this, last, checksums = layout.blockChecksums] { decode(*last, checksums); });
        }
        m_tasks.wait();
        if (m_placed.size() != layout.blocks.size())
            return false;
        if (m_handsOver && !keepInStream())
            return false;
        if (!m_pending.empty()) {
            if (m_start + m_total > m_output.capacity()) {
                if (observer)
                    observer->bufferMoving();
                if (!m_output.reserve(std::max(m_start + m_total, m_output.capacity() + m_output.capacity() / 2)))
                    return false;
            }
            forEachIndexInParallel(int64_t(m_pending.size()), [&](int64_t k) {
                decode(m_placed[m_pending[size_t(k)]], layout.blockChecksums);
            });
        }
        uint8_t *base = m_output.data() + m_start;
        // Blocks that came out short leave gaps, closed in order.
        size_t end = 0;
        for (const Placed &p : m_placed) {
            if (p.decoded < 0)
                return false;
            if (p.at != end)
                std::memmove(base + end, base + p.at, size_t(p.decoded));
            end += size_t(p.decoded);
        }
        if (layout.contentSize != 0 && layout.contentSize != end)
            return false;
        if (layout.contentChecksum && contentChecksum(base, end) != layout.contentChecksumValue)
            return false;
        m_output.resize(m_start + end);
        blocks.frameBegins(m_start, false);
        for (size_t at = m_start; const Placed &p : m_placed) {
            if (p.decoded > 0)
                blocks.blockBegins(at);
            at += size_t(p.decoded);
        }
        return true;
    }

    // After a frame that did not decode whole: the compressed bytes its blocks gave back are
    // read again for the serial decoder; false when that read fails.
    bool restoreInput()
    {
        m_tasks.wait();
        return !m_ahead || m_releasedEnd == 0 || m_ahead->reread(m_frameAt, m_frameAt + m_releasedEnd);
    }

private:
    struct Placed
    {
        Placed(const Lz4Block &b, size_t placedAt, size_t placedRoom) : block(b), at(placedAt), room(placedRoom) { }
        Lz4Block block;
        size_t at = 0; // from the frame's first decoded byte
        size_t room = 0;
        int64_t decoded = -1; // its decoded size, or -1
        std::atomic<bool> done = false;
        bool handedOver = false;
        bool pooled = false; // decoded by a task of the pool, its bytes counted in flight
        bool inStream = false; // of a frame handed over: in the stream already
    };

    // Of a frame whose blocks were handed over, every one that is not the last decoded to its room,
    // so that each lies where it was told to. The last block, the first and those that reach into
    // the frame's last kStreamTailBytes are decoded into the stream; false when a handed block came
    // out short or the compressed bytes do not come again.
    bool keepInStream()
    {
        const size_t last = m_placed.size() - 1;
        // Where the stream ends: known once the last block decoded, else taken as its start.
        const Placed &end = m_placed[last];
        const size_t streamEnd = end.at + (end.inStream && end.decoded > 0 ? size_t(end.decoded) : 0);
        for (size_t i = 0; i < last; ++i) {
            Placed &p = m_placed[i];
            if (p.decoded != int64_t(p.room))
                return false;
            if (p.inStream)
                continue;
            if (i == 0 || p.at + p.room + DecodeObserver::kStreamTailBytes > streamEnd) {
                if (m_ahead && !m_ahead->reread(m_frameAt + p.block.offset, m_frameAt + p.block.offset + p.block.size))
                    return false;
                m_pending.push_back(i);
            }
        }
        if (!m_placed[last].inStream)
            m_pending.push_back(last);
        return true;
    }

    // Decodes the block into a lent buffer, with the first bytes of the next one, for the observer.
    void handOver(Placed &p, const Placed &next, bool checksums)
    {
        const size_t begin = m_start + p.at;
        const size_t token = m_observer->blockComing(begin, begin + p.room);
        p.handedOver = true;
        ++m_handedOver;
        // While every lent buffer is out, this thread decodes the oldest block waiting for the pool
        // rather than wait idle: the blocks after it cannot be written before it is.
        while (m_lent->allOut() && runOldestJob())
            ++m_decodedHere;
        std::shared_ptr<uint8_t> buffer = m_lent->take();
        const bool pooled = toPool(p);
        // The frame's first block is handed over once the second is known.
        const bool first = m_placed.size() == 2;
        auto work = [this, &p, &next, token, begin, checksums, first, buffer = std::move(buffer)]() mutable {
            size_t size = 0;
            if (buffer) {
                p.decoded = decodeInto(p, buffer.get(), checksums);
                if (p.decoded == int64_t(p.room)) {
                    size = p.room + decodeHead(next.block, buffer.get() + p.room);
                    // The frame's first block stays in the stream too: copied now, it is not
                    // decoded again once the frame is whole.
                    if (first && m_start + p.at + p.room <= m_output.capacity()) {
                        uint8_t *out = m_output.data() + m_start + p.at;
                        m_output.recycler().reuseFor(out, out + p.room);
                        std::memcpy(out, buffer.get(), p.room);
                        p.inStream = true;
                    }
                }
            }
            m_observer->blockDecoded(token, size > 0 ? std::move(buffer) : nullptr, begin, size);
            blockDone(p);
        };
        if (!pooled) {
            work();
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_flightMutex);
            m_jobs.push_back(std::move(work));
        }
        m_tasks.run([this] { runOldestJob(); });
        // Once every thread of the pool has a block waiting for it, more would only wait too: this
        // thread decodes the oldest of them, which the others wait for, and lays out the next.
        bool beyondThePool = false;
        {
            const std::lock_guard<std::mutex> lock(m_flightMutex);
            beyondThePool = m_waiting > size_t(m_threads);
        }
        if (beyondThePool && runOldestJob())
            ++m_decodedHere;
    }

    // Decodes the oldest block handed over to the pool that no thread has begun; false when there is
    // none. Each task of the pool takes the oldest rather than its own, so that the blocks are
    // begun in order, whichever thread comes first.
    bool runOldestJob()
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(m_flightMutex);
            if (m_jobs.empty())
                return false;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_waiting;
        }
        job();
        return true;
    }

    // The first kNextBlockBytes of the block, or fewer if it has fewer: how many came out.
    size_t decodeHead(const Lz4Block &block, uint8_t *out) const
    {
        const uint8_t *src = m_frame + block.offset;
        constexpr size_t want = DecodeObserver::kNextBlockBytes;
        if (block.stored) {
            const size_t n = std::min(block.size, want);
            std::memcpy(out, src, n);
            return n;
        }
        const int n = LZ4_decompress_safe_partial(reinterpret_cast<const char *>(src), reinterpret_cast<char *>(out),
                                                  int(block.size), int(want), int(want));
        return n > 0 ? size_t(n) : 0;
    }

    // Tells the observer of the blocks decoded in order since it was last told.
    void tellObserver()
    {
        if (!m_observer || m_toldAll)
            return;
        size_t end = m_toldEnd;
        for (; m_told < m_placed.size() && m_placed[m_told].done.load(std::memory_order_acquire); ++m_told) {
            const Placed &p = m_placed[m_told];
            if (p.decoded != int64_t(p.room)) {
                if (p.decoded > 0)
                    end = p.at + size_t(p.decoded);
                m_toldAll = true;
                break;
            }
            end = p.at + p.room;
        }
        if (end > m_toldEnd) {
            if (m_toldHash)
                XXH32_update(m_toldHash.get(), m_output.data() + m_start + m_toldEnd, end - m_toldEnd);
            m_toldEnd = end;
            // The rest of the input expands as the blocks told of did.
            if (!m_toldAll && m_told > 0) {
                const Lz4Block &last = m_placed[m_told - 1].block;
                const size_t in = last.offset + last.size;
                m_observer->expectSize(m_start + size_t(double(end) * double(m_inputLeft) / double(in)));
            }
            m_observer->decodedUpTo(m_output.data(), m_start + end);
        }
    }

    // The content checksum of the frame's `size` decoded bytes at `base`: those told of were taken
    // in as they were told, and may have gone since.
    uint32_t contentChecksum(const uint8_t *base, size_t size)
    {
        if (!m_toldHash)
            return XXH32(base, size, 0);
        XXH32_update(m_toldHash.get(), base + m_toldEnd, size - m_toldEnd);
        return XXH32_digest(m_toldHash.get());
    }

    // Whether a block handed over goes to the pool. The compressed bytes handed to the pool and
    // not decoded yet stay below a bound, so that a read that outruns the decoding does not hold
    // them all at once: this thread then decodes the block itself rather than sit idle until the
    // pool catches up, and lays out the next one after it.
    bool toPool(Placed &p)
    {
        const std::lock_guard<std::mutex> lock(m_flightMutex);
        if (m_threads <= 1)
            return false;
        if (m_inFlight >= kMaxBytesInFlight) {
            ++m_decodedHere;
            return false;
        }
        m_inFlight += p.block.size;
        ++m_waiting;
        p.pooled = true;
        return true;
    }

    // The stream's blocks all go to the pool, each once the bytes in flight are below their bound.
    void waitForRoomInFlight(Placed &p)
    {
        std::unique_lock<std::mutex> lock(m_flightMutex);
        m_landed.wait(lock, [&] { return m_inFlight < kMaxBytesInFlight; });
        m_inFlight += p.block.size;
        p.pooled = true;
    }

    void decode(Placed &p, bool checksums)
    {
        uint8_t *out = m_output.data() + m_start + p.at;
        // Into pages handed back by then rather than fresh ones, as late as can be.
        m_output.recycler().reuseFor(out, out + p.room);
        p.decoded = decodeInto(p, out, checksums);
        blockDone(p);
    }

    void blockDone(Placed &p)
    {
        p.done.store(true, std::memory_order_release);
        if (m_ahead)
            m_ahead->release(m_frameAt + p.block.offset, m_frameAt + p.block.offset + p.block.size);
        if (p.pooled) {
            {
                const std::lock_guard<std::mutex> lock(m_flightMutex);
                m_inFlight -= p.block.size;
            }
            m_landed.notify_one();
        }
    }

    // The block's decoded size at out, or -1.
    int64_t decodeInto(const Placed &p, uint8_t *out, bool checksums) const
    {
        const uint8_t *src = m_frame + p.block.offset;
        if (checksums && XXH32(src, p.block.size, 0) != p.block.checksum)
            return -1;
        if (p.block.stored) {
            std::memcpy(out, src, p.block.size);
            return int64_t(p.block.size);
        }
        const int n = LZ4_decompress_safe(reinterpret_cast<const char *>(src), reinterpret_cast<char *>(out),
                                          int(p.block.size), int(p.room));
        return n < 0 ? -1 : n;
    }

    const uint8_t *m_frame;
    DecodedBytes &m_output;
    const size_t m_start;
    CompressedReadAhead *const m_ahead;
    const size_t m_frameAt;
    const size_t m_inputLeft;
    DecodeObserver *const m_observer;
    size_t m_told = 0; // blocks told of
    size_t m_toldEnd = 0; // from the frame's first decoded byte
    bool m_toldAll = false; // a block came out short: nothing after it is told before the end
    struct HashDeleter
    {
        void operator()(XXH32_state_t *state) const { XXH32_freeState(state); }
    };
    // Of a frame with a content checksum: the hash of the bytes told of, m_toldEnd of them.
    std::unique_ptr<XXH32_state_t, HashDeleter> m_toldHash;
    size_t m_total = 0;
    size_t m_releasedEnd = 0; // from the frame's start
    // A deque: blocks added later leave the places the running tasks write to where they are.
    std::deque<Placed> m_placed;
    std::vector<size_t> m_pending;
    static constexpr size_t kMaxBytesInFlight = 32 * 1024 * 1024;
    std::mutex m_flightMutex;
    std::condition_variable m_landed;
    size_t m_inFlight = 0;
    size_t m_waiting = 0; // blocks handed over to the pool that no thread has begun
    std::deque<std::function<void()>> m_jobs; // their decodes, oldest first
    size_t m_decodedHere = 0;
    const int m_threads = parallelThreadLimit();
    bool m_handsOver = false;
    size_t m_handedOver = 0;
    // Blocks lent beyond two a thread (one decoding, one waiting for it): those decoded but not yet
    // taken in order.
    static constexpr size_t kSpareLentBuffers = 4;
    std::shared_ptr<LentBuffers> m_lent;
    ParallelTasks m_tasks;
};

} // namespace

LogFileError LogDecompressor::decompressLz4Buffer(const uint8_t *data, qsizetype size, DecodedBytes &output,
                                                  DecodeObserver *observer, CompressedReadAhead *ahead)
{
    if (!data || size < 4)
        return LogFileTooShort;
    // Whether bytes [0, end) are in (end clipped to the size); false only when the read failed.
    const auto readTo = [&](size_t end) { return !ahead || ahead->waitFor(end); };
    if (!readTo(1 + kMaxVarintBytes))
        return LogFileReadWriteFailed;
    const FramePrefix prefix = parseAaFrameHeader(data, size);
    if (prefix.code != LogFileNoError)
        return prefix.code;
    if (qint64(prefix.prefixLength) + prefix.payloadLength > size) {
        m_stoppedAt = size;
        return LogFileReadWriteFailed;
    }
    if (!readTo(size_t(prefix.prefixLength) + prefix.payloadLength + 32))
        return LogFileReadWriteFailed;
    std::string rewritten;
    if (const LogFileError code = checkAndRewriteHeader(prefix.payloadBegin, prefix.payloadLength, rewritten);
        code != LogFileNoError)
        return code;
    if (!m_context) {
        if (m_warns)
            warnContextMissing();
        return LogFileLz4Error;
    }

    const uint8_t *src = prefix.payloadEnd;
    size_t srcLeft = size_t(size - (prefix.prefixLength + qsizetype(prefix.payloadLength)));
    OpenProfiler::instance().addCounter(QStringLiteral("lz4SrcBytes"), qint64(srcLeft));

    QElapsedTimer timer;
    timer.start();
    // The frame may state its decoded size: the block is then allocated once. The size comes
    // from the file, so it is believed only up to what LZ4 can expand the input to.
    size_t expected = std::max(4 * srcLeft, kMinCapacity);
    if (Lz4FrameLayout first; readLz4Descriptor(src, srcLeft, first) && first.contentSize > 0)
        expected = size_t(std::min<unsigned long long>(first.contentSize, 256ull * (srcLeft + 1)));
    std::vector<uint8_t> header;
    appendHeaderRecord(header, *m_header);
    output.clear();
    if (!output.reserve(header.size() + expected + kMinFreeCapacity) || !output.append(header.data(), header.size()))
        return LogFileReadWriteFailed;
    size_t used = output.size();
    // Pages the observer hands back while the blocks decode are reused by the blocks after them.
    output.recycler().setKeeps(true);
    const auto stopKeeping = qScopeGuard([&] { output.recycler().setKeeps(false); });
    if (observer)
        observer->decodedUpTo(output.data(), used);
    OutputPrefault prefault;
    prefault.decodedUpTo(output.data(), used, output.capacity());

    LZ4F_resetDecompressionContext(m_context);
    qint64 frames = 0;
    qint64 parallelFrames = 0;
    qint64 calls = 0;
    qint64 grows = 0;
    qint64 handedBlocks = 0;
    qint64 blocksDecodedHere = 0;
    LogFileError code = LogFileNoError;
    bool stalled = false;
    while (srcLeft > 0 && code == LogFileNoError && !stalled) {
        // A whole frame of independent blocks decodes on every thread; any other, or one that
        // does not decode cleanly, goes through the serial decoder, which reports what it finds.
        const size_t frameAt = size_t(src - data);
        {
            Lz4FrameLayout layout;
            prefault.bufferMoving();
            IndependentFrameDecoder frame(src, output, ahead, frameAt, srcLeft, observer);
            if (layOutIndependentFrame(
                    src, srcLeft, layout, [&](size_t end) { return readTo(frameAt + end); },
                    [&](const Lz4Block &block) { frame.add(block, layout); })
                && frame.finish(layout, observer, m_blocks)) {
                handedBlocks += qint64(frame.handedOver());
                blocksDecodedHere += qint64(frame.decodedHere());
                used = output.size();
                src += layout.frameBytes;
                srcLeft -= layout.frameBytes;
                if (ahead)
                    ahead->consumedUpTo(size_t(src - data));
                ++frames;
                ++parallelFrames;
                if (observer)
                    observer->decodedUpTo(output.data(), used);
                continue;
            }
            handedBlocks += qint64(frame.handedOver());
            blocksDecodedHere += qint64(frame.decodedHere());
            frame.forgetTold();
            if (!frame.restoreInput()) {
                code = LogFileReadWriteFailed;
                break;
            }
        }
        // One frame, a block a step as the decoder names the next block's size: a block
        // handed over whole decodes straight into place, and a block that fails costs itself
        // alone. The context is left ready for the next frame.
        size_t want = decodesteps::kLz4FirstStep;
        SerialBlockNotes blocks(m_blocks, m_context, used);
        for (;;) {
            if (output.capacity() - used < kMinFreeCapacity) {
                if (observer)
                    observer->bufferMoving();
                prefault.bufferMoving();
                if (!output.reserve(output.capacity() * 2)) {
                    code = LogFileReadWriteFailed;
                    break;
                }
                ++grows;
            }
            size_t dstSize = output.capacity() - used;
            size_t srcSize = std::min(srcLeft, want);
            if (!readTo(size_t(src - data) + srcSize)) {
                code = LogFileReadWriteFailed;
                break;
            }
            const size_t room = dstSize;
            const size_t given = srcSize;
            const size_t hint = LZ4F_decompress(m_context, output.data() + used, &dstSize, src, &srcSize, nullptr);
            if (isContentChecksumError(hint)) {
                // Its blocks all came out: they stay, and the next frame is read as usual. The
                // call was given the checksum alone.
                m_contentChecksumFailed = true;
                LZ4F_resetDecompressionContext(m_context);
                src += given;
                srcLeft -= given;
                ++frames;
                break;
            }
            if (LZ4F_isError(hint)) {
                // Bytes a mapped file lost decode as zeros: not a fault of the log's.
                if (m_warns && !(ahead && ahead->starved()))
                    warnLz4Error(hint);
                code = LogFileLz4Error;
                m_stoppedAt = src - data;
                break;
            }
            ++calls;
            blocks.decoded(used, dstSize, room);
            used += dstSize;
            src += srcSize;
            srcLeft -= srcSize;
            if (ahead)
                ahead->consumedUpTo(size_t(src - data));
            output.resize(used);
            prefault.decodedUpTo(output.data(), used, output.capacity());
            if (observer && dstSize > 0) {
                // The rest of the input expands as what came before it did.
                observer->expectSize(used + size_t(double(used) * double(srcLeft) / double(src - data)));
                observer->decodedUpTo(output.data(), used);
            }
            if (hint == 0) {
                ++frames;
                break;
            }
            want = decodesteps::lz4StepAfter(hint);
            if (srcLeft == 0) {
                m_stoppedAt = size; // cut off: what came through stays
                break;
            }
            if (srcSize == 0 && dstSize == 0) {
                stalled = true; // cannot happen with input and room left; never spin on it
                break;
            }
        }
    }
    output.resize(used);
    if (observer)
        observer->bufferMoving();
    prefault.bufferMoving();
    output.recycler().setKeeps(false);
    output.shrinkToFit();
    OpenProfiler &profile = OpenProfiler::instance();
    profile.addCounter(QStringLiteral("decodedIntoReusedBytes"), qint64(output.recycler().reusedBytes()));
    profile.addSpan(QStringLiteral("decompress.lz4"), timer.elapsed());
    profile.addCounter(QStringLiteral("lz4Frames"), frames);
    profile.addCounter(QStringLiteral("lz4ParallelFrames"), parallelFrames);
    profile.addCounter(QStringLiteral("lz4Calls"), calls);
    profile.addCounter(QStringLiteral("lz4Grows"), grows);
    profile.addCounter(QStringLiteral("lz4BlocksHandedOver"), handedBlocks);
    profile.addCounter(QStringLiteral("lz4BlocksDecodedBesideThePool"), blocksDecodedHere);
    profile.addCounter(QStringLiteral("decompressedBytes"), qint64(used));
    return code;
}
