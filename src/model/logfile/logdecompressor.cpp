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

constexpr size_t kMinCapacity = 1024 * 1024;
constexpr size_t kMinFreeCapacity = 64 * 1024;

bool startsWith(const QByteArray &bytes, const char *magic, qsizetype length)
{
    return bytes.size() >= length && std::memcmp(bytes.constData(), magic, size_t(length)) == 0;
}

QByteArray peekStart(QIODevice &input)
{
    return input.peek(8);
}

void warnContextMissing()
{
    qWarning() << "LogDecompressor: the LZ4 decoding context could not be created";
}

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

bool hasKalogMagic(const QByteArray &firstBytes, const char *magic)
{
    return startsWith(firstBytes, magic, 8);
}

LogContainer recogniseLogContainer(const QByteArray &firstBytes)
{
    if (firstBytes.size() < 4)
        return LogContainer::FramedStream;
    if (startsWith(firstBytes, "\x50\x4B\x03\x04", 4))
        return LogContainer::ZippedCsv;
    if (hasKalogMagic(firstBytes, "KALOG1.0") || hasKalogMagic(firstBytes, "KALOG1.1"))
        return LogContainer::CompactLog;
    if (startsWith(firstBytes, "\xBE\xEF\xCA\xFE", 4))
        return LogContainer::Log2;
    if (uint8_t(firstBytes.at(0)) != kFrameMarker)
        return LogContainer::Unknown;
    return LogContainer::FramedStream;
}

namespace {

uintptr_t pageSize()
{
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t wholePages(size_t bytes)
{
    const size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

// The pages wholly inside [from, to): begin and end on page borders, end <= begin when none.
struct InnerPages
{
    uintptr_t begin;
    uintptr_t end;
};
InnerPages innerPages(const uint8_t *from, const uint8_t *to)
{
    const uintptr_t page = pageSize();
    return {(reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1), reinterpret_cast<uintptr_t>(to) & ~(page - 1)};
}

uint8_t *mapPages(size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

} // namespace

void DecodedBytes::clear()
{
    m_recycler.forgetBlock();
    if (m_data)
        munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_capacity = m_mapped = 0;
}

bool DecodedBytes::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return true;
    const size_t mapped = wholePages(capacity);
    if (mapped <= m_mapped) {
        m_capacity = capacity;
        return true;
    }
    if (!m_data) {
        m_data = mapPages(mapped);
        if (!m_data)
            return false;
    } else {
        m_recycler.blockMoving();
        void *grown = mremap(m_data, m_mapped, mapped, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) {
            // Pages moved in by the recycler leave the block in several mappings, which a kernel
            // may move together but not grow: moved as they are into a larger block, or copied.
            uint8_t *fresh = mapPages(mapped);
            if (!fresh)
                return false;
            grown = mremap(m_data, m_mapped, m_mapped, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
            if (grown == MAP_FAILED) {
                std::memcpy(fresh, m_data, m_size);
                munmap(m_data, m_mapped);
                grown = fresh;
            }
        }
        m_data = static_cast<uint8_t *>(grown);
    }
    m_mapped = mapped;
    m_capacity = capacity;
    return true;
}

bool DecodedBytes::resize(size_t size)
{
    if (!reserve(size))
        return false;
    m_size = size;
    return true;
}

bool DecodedBytes::append(const uint8_t *bytes, size_t count)
{
    if (count == 0)
        return true;
    const size_t at = m_size;
    if (!resize(at + count))
        return false;
    std::memcpy(m_data + at, bytes, count);
    return true;
}

void DecodedBytes::shrinkToFit()
{
    if (m_size == m_capacity)
        return;
    if (m_size == 0) {
        clear();
        return;
    }
    m_recycler.giveBackKept();
    const size_t mapped = wholePages(m_size);
    // Shrinking stays in place and never fails but for a bad range.
    if (mapped < m_mapped && munmap(m_data + mapped, m_mapped - mapped) == 0)
        m_mapped = mapped;
    m_capacity = m_size;
}

void releaseWholePages(uint8_t *from, uint8_t *to)
{
    const auto [start, end] = innerPages(from, to);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

void DecodedBytes::releasePages(size_t from, size_t to)
{
    to = std::min(to, m_size);
    if (m_data && from < to)
        m_recycler.handBack(m_data + from, m_data + to);
}

void PageRecycler::setKeeps(bool keeps)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_keeps = keeps;
    }
    if (!keeps)
        giveBackKept();
}

std::vector<PageRecycler::Range> PageRecycler::takeKept()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_keptBytes = 0;
    return std::exchange(m_kept, {});
}

void PageRecycler::blockMoving()
{
    bool moved = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        moved = !m_bounds.empty();
        m_bounds.clear();
        // Where the moves left their mappings is not known any more: none is made after them.
        m_keeps = m_keeps && !moved;
    }
    giveBackKept();
}

void PageRecycler::forgetBlock()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.clear();
    m_bounds.clear();
    m_keptBytes = m_reusedBytes = m_moves = 0;
}

void PageRecycler::giveBackKept()
{
    for (const Range &r : takeKept())
        madvise(reinterpret_cast<void *>(r.begin), r.end - r.begin, MADV_DONTNEED);
}

void PageRecycler::handBack(uint8_t *from, uint8_t *to)
{
    const auto [start, end] = innerPages(from, to);
    if (end <= start)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_keeps && m_keptBytes + (end - start) <= kMaxKeptBytes && m_moves < kMaxMoves) {
            m_kept.push_back({start, end});
            m_keptBytes += end - start;
            return;
        }
    }
    madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

void PageRecycler::reuseFor(uint8_t *from, uint8_t *to)
{
#ifdef MREMAP_DONTUNMAP
    const InnerPages pages = innerPages(from, to);
    const uintptr_t end = pages.end;
    uintptr_t at = pages.begin;
    while (at < end) {
        Range r;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.empty() || m_moves >= kMaxMoves)
                return;
            // The pages handed back last are the likeliest still in the caches.
            Range &last = m_kept.back();
            r = {last.begin, std::min(last.end, last.begin + (end - at))};
            // A move takes pages of one mapping: each earlier move left one at its new place.
            if (const auto bound = m_bounds.upper_bound(r.begin); bound != m_bounds.end() && *bound < r.end)
                r.end = *bound;
            last.begin = r.end;
            if (last.begin == last.end)
                m_kept.pop_back();
            m_keptBytes -= r.end - r.begin;
            ++m_moves;
        }
        const size_t bytes = r.end - r.begin;
        // The pages move, leaving the old place mapped and reading as zeros.
        if (mremap(reinterpret_cast<void *>(r.begin), bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                   reinterpret_cast<void *>(at))
            == MAP_FAILED) {
            // A kernel without the move, or one out of mappings: the pages go back as they came.
            madvise(reinterpret_cast<void *>(r.begin), bytes, MADV_DONTNEED);
            setKeeps(false);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reusedBytes += bytes;
            m_bounds.insert(at);
            m_bounds.insert(at + bytes);
        }
        at += bytes;
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

size_t PageRecycler::reusedBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reusedBytes;
}

PiecesInOrder::PiecesInOrder(size_t size, size_t pieceSize)
    : m_size(size), m_pieceSize(std::max<size_t>(pieceSize, 1)), m_in((size + m_pieceSize - 1) / m_pieceSize, false)
{ }

size_t PiecesInOrder::markIn(size_t index)
{
    if (index < m_in.size())
        m_in[index] = true;
    while (m_piecesInOrder < m_in.size() && m_in[m_piecesInOrder])
        ++m_piecesInOrder;
    m_inFromStart = std::min(m_size, m_piecesInOrder * m_pieceSize);
    return m_inFromStart;
}

void LogDecompressor::FreeDeleter::operator()(uint8_t *p) const
{
    std::free(p);
}

LogDecompressor::LogDecompressor() : m_header(std::make_unique<api::LogFileHeader>())
{
    LZ4F_dctx *context = nullptr;
    if (!LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION)))
        m_context = context;
}

LogDecompressor::~LogDecompressor()
{
    if (m_context)
        LZ4F_freeDecompressionContext(m_context);
}

LogFileError LogDecompressor::decompressStream(QIODevice &input, QFileDevice &output,
                                               const ChannelIdTranslation &translation, ChannelConstants &constants)
{
    if (!input.isOpen() || !output.isOpen())
        return LogFileReadWriteFailed;
    const LogFormatLoaders &loaders = logFormatLoaders();
    switch (input.size() >= 4 ? recogniseLogContainer(peekStart(input)) : LogContainer::FramedStream) {
    case LogContainer::ZippedCsv:
        input.seek(0);
        return loaders.convertZippedCsvFile ? LogFileError(loaders.convertZippedCsvFile(&input, &output, translation))
                                            : missingLoader(LogContainer::ZippedCsv);
    case LogContainer::CompactLog:
        input.seek(0);
        return loaders.compactLogToDevice ? LogFileError(loaders.compactLogToDevice(input, output, constants))
                                          : missingLoader(LogContainer::CompactLog);
    case LogContainer::Log2:
        input.seek(0);
        return loaders.convertLog2File ? LogFileError(loaders.convertLog2File(&input, &output))
                                       : missingLoader(LogContainer::Log2);
    case LogContainer::Unknown:
        return LogFileUnknownFormat;
    case LogContainer::FramedStream:
        break;
    }
    QDataStream in(&input);
    QDataStream out(&output);
    return convertFramedStream(in, out);
}

LogFileError LogDecompressor::convertFramedStream(QDataStream &in, QDataStream &out)
{
    if (const LogFileError code = rewriteHeader(in, out); code != LogFileNoError)
        return code;
    // Every frame of the body is decoded: a writer may have flushed its log in several frames.
    // The first step runs even on an empty body, which therefore fails as a cut-off frame.
    do {
        const qint64 frameStart = in.device()->pos();
        const FrameStepResult step = decodeFrameStep(in, out);
        if (step.code != LogFileNoError) {
            // A frame the input ends inside was cut short; a damaged one stopped at the block
            // that does not decode, as in memory.
            m_stoppedAt = step.lz4Error == 0 && in.atEnd() ? in.device()->size()
                : step.lz4Error != 0 && step.stepAt >= 0   ? step.stepAt
                                                           : frameStart;
            return step.code;
        }
    } while (!in.atEnd());
    return LogFileNoError;
}

LogFileError LogDecompressor::checkAndRewriteHeader(const uint8_t *payload, qsizetype length, std::string &rewritten)
{
    if (!m_header->ParseFromArray(payload, int(length)))
        return LogFileHeaderNotDecoded;
    if (m_header->fileidentity() != kLogFileIdentity)
        return LogFileNotKavoriLog;
    if (m_header->compressiontype() != api::LZ41KBlock && m_header->compressiontype() != api::LZ44KBlock)
        return LogFileBadCompression;
    m_header->set_compressiontype(api::NoCompression);
    if (!m_header->SerializeToString(&rewritten) || rewritten.empty() || rewritten.size() > kMaxFrameLength)
        return LogFileHeaderNotDecoded;
    return LogFileNoError;
}

LogFileError LogDecompressor::rewriteHeader(QDataStream &in, QDataStream &out)
{
    const FramePrefix prefix = readAaFrameHeader(in);
    if (prefix.code != LogFileNoError)
        return prefix.code;
    // The length comes from the file: it must fit in what is left before anything is allocated.
    QIODevice *device = in.device();
    if (!device->isSequential() && device->size() - device->pos() < qint64(prefix.payloadLength)) {
        m_stoppedAt = device->size();
        return LogFileReadWriteFailed;
    }
    QByteArray payload(qsizetype(prefix.payloadLength), Qt::Uninitialized);
    if (in.readRawData(payload.data(), int(payload.size())) != int(payload.size()))
        return LogFileReadWriteFailed;
    std::string rewritten;
    if (const LogFileError code = checkAndRewriteHeader(reinterpret_cast<const uint8_t *>(payload.constData()),
                                                        payload.size(), rewritten);
        code != LogFileNoError)
        return code;
    if (const LogFileError code = writeAaFrameHeader(out, quint32(rewritten.size())); code != LogFileNoError)
        return code;
    if (out.writeRawData(rewritten.data(), int(rewritten.size())) != int(rewritten.size()))
        return LogFileReadWriteFailed;
    return LogFileNoError;
}

FrameStepResult LogDecompressor::decodeFrameStep(QDataStream &in, QDataStream &out)
{
    FrameStepResult result;
    // Only the streamed frame road needs the buffers: an open that never takes it (a log in
    // memory, another container, a file refused at its header) does not pay for them.
    if (!m_inputBuffer) {
        m_inputBuffer.reset(static_cast<uint8_t *>(std::calloc(size_t(kInputBufferSize), 1)));
        m_outputBuffer.reset(static_cast<uint8_t *>(std::calloc(size_t(kOutputBufferSize), 1)));
    }
    if (!m_context || !m_inputBuffer || !m_outputBuffer) {
        if (m_warns)
            warnContextMissing();
        result.code = LogFileLz4Error;
        return result;
    }
    uint8_t *inBuf = m_inputBuffer.get();
    uint8_t *outBuf = m_outputBuffer.get();
    size_t want = decodesteps::kLz4FirstStep;
    bool frameComplete = false;
    while (!frameComplete) {
        // Where this read's bytes start: a step that fails stops the stream there.
        result.stepAt = in.device()->pos();
        const int got = in.readRawData(reinterpret_cast<char *>(inBuf), int(std::min<size_t>(want, kInputBufferSize)));
        if (got <= 0)
            break;
        size_t pos = 0;
        bool outputFull = false;
        while (pos < size_t(got) || outputFull) {
            size_t dstSize = size_t(kOutputBufferSize);
            size_t srcSize = size_t(got) - pos;
            const size_t hint = LZ4F_decompress(m_context, outBuf, &dstSize, inBuf + pos, &srcSize, nullptr);
            if (LZ4F_isError(hint)) {
                result.code = LogFileLz4Error;
                result.lz4Error = hint;
                return result;
            }
            if (dstSize > 0) {
                if (out.writeRawData(reinterpret_cast<const char *>(outBuf), int(dstSize)) != int(dstSize)) {
                    result.code = LogFileReadWriteFailed;
                    return result;
                }
                result.bytesWritten += dstSize;
            }
            pos += srcSize;
            outputFull = dstSize == size_t(kOutputBufferSize);
            if (hint == 0) {
                frameComplete = true;
                break;
            }
            want = decodesteps::lz4StepAfter(hint);
            if (srcSize == 0 && dstSize == 0)
                break; // no progress: the decoder needs more input
        }
    }
    if (in.status() != QDataStream::Ok || !frameComplete)
        result.code = LogFileReadWriteFailed;
    else
        result.done = true;
    return result;
}

namespace {

// A converted container is written straight into the caller's storage: a converted log is as
// large as its records, and a round trip through a temporary file costs a write and a read of all
// of it. The converters seek back to patch what they wrote, so the device is random access.
bool reserveOutput(std::vector<unsigned char> &output, size_t capacity)
{
    output.reserve(capacity);
    return true;
}

bool reserveOutput(DecodedBytes &output, size_t capacity)
{
    return output.reserve(capacity);
}

bool resizeOutput(std::vector<unsigned char> &output, size_t size)
{
    output.resize(size);
    return true;
}

bool resizeOutput(DecodedBytes &output, size_t size)
{
    return output.resize(size);
}

template<typename Output>
class OutputDevice final : public QIODevice
{
public:
    explicit OutputDevice(Output &output) : m_output(output) { }

    qint64 size() const override { return qint64(m_output.size()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::clamp<qint64>(size() - pos(), 0, maxSize);
        if (count > 0)
            std::memcpy(data, m_output.data() + pos(), size_t(count));
        return count;
    }

    qint64 writeData(const char *data, qint64 length) override
    {
        const size_t at = size_t(pos());
        const size_t end = at + size_t(length);
        if (end > m_output.size()) {
            // Grown by half again each time, so a converter writing a record at a time copies
            // each byte a bounded number of times.
            if (end > m_output.capacity()
                && !reserveOutput(m_output,
                                  std::max({end, m_output.capacity() + m_output.capacity() / 2, size_t(1) << 20})))
                return -1;
            const size_t old = m_output.size();
            if (!resizeOutput(m_output, end))
                return -1;
            // A seek past the end leaves a gap that reads as zeros, as in a file.
            if (at > old)
                std::memset(m_output.data() + old, 0, at - old);
        }
        std::memcpy(m_output.data() + at, data, size_t(length));
        return length;
    }

private:
    Output &m_output;
};

template<typename Output>
LogFileError convertInMemory(QIODevice &input, LogContainer container, Output &output,
                             const ChannelIdTranslation &translation)
{
    resizeOutput(output, 0);
    OutputDevice<Output> device(output);
    if (!device.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return LogFileReadWriteFailed;
    QElapsedTimer timer;
    timer.start();
    const LogFormatLoaders &loaders = logFormatLoaders();
    input.seek(0);
    LogFileError code = LogFileNoError;
    if (container == LogContainer::ZippedCsv)
        code = loaders.convertZippedCsvFile ? LogFileError(loaders.convertZippedCsvFile(&input, &device, translation))
                                            : missingLoader(LogContainer::ZippedCsv);
    else
        code = loaders.convertLog2File ? LogFileError(loaders.convertLog2File(&input, &device))
                                       : missingLoader(LogContainer::Log2);
    OpenProfiler::instance().addSpan(QStringLiteral("decompress.convertFormat"), timer.elapsed());
    // What a failed conversion wrote is handed over too: the caller decides whether enough came
    // through to open.
    if (output.size() == 0)
        return code != LogFileNoError ? code : LogFileReadWriteFailed;
    if (code != LogFileNoError)
        return code;
    OpenProfiler::instance().addCounter(QStringLiteral("decompressedBytes"), qint64(output.size()));
    return LogFileNoError;
}

} // namespace

LogFileError LogDecompressor::decompressToBuffer(QIODevice &input, std::vector<unsigned char> &output,
                                                 const ChannelIdTranslation &translation, ChannelConstants &constants)
{
    if (!input.isOpen())
        return LogFileReadWriteFailed;
    const QByteArray first = peekStart(input);
    if (first.size() >= 4) {
        switch (recogniseLogContainer(first)) {
        case LogContainer::ZippedCsv:
        case LogContainer::Log2:
            return convertInMemory(input, recogniseLogContainer(first), output, translation);
        case LogContainer::CompactLog: {
            QElapsedTimer timer;
            timer.start();
            input.seek(0);
            const LogFormatLoaders &loaders = logFormatLoaders();
            const LogFileError code = loaders.compactLogToBuffer
                ? LogFileError(loaders.compactLogToBuffer(input, output, constants))
                : missingLoader(LogContainer::CompactLog);
            OpenProfiler::instance().addSpan(QStringLiteral("decompress.compactlogToBuffer"), timer.elapsed());
            return code;
        }
        case LogContainer::Unknown:
            return LogFileUnknownFormat;
        case LogContainer::FramedStream:
            break;
        }
    }
    DecodedBytes decoded;
    const LogFileError code = decompressFramedToBuffer(input, decoded, nullptr);
    output.assign(decoded.data(), decoded.data() + decoded.size());
    return code;
}

LogFileError LogDecompressor::decompressToBuffer(QIODevice &input, DecodedBytes &output,
                                                 const ChannelIdTranslation &translation, ChannelConstants &constants,
                                                 DecodeObserver *observer)
{
    output.clear();
    if (!input.isOpen())
        return LogFileReadWriteFailed;
    const QByteArray first = peekStart(input);
    const LogContainer container = first.size() < 4 ? LogContainer::FramedStream : recogniseLogContainer(first);
    if (container == LogContainer::FramedStream)
        return decompressFramedToBuffer(input, output, observer);
    if (container == LogContainer::ZippedCsv || container == LogContainer::Log2)
        return convertInMemory(input, container, output, translation);
    // The CompactLog converter writes a vector.
    std::vector<unsigned char> converted;
    const LogFileError code = decompressToBuffer(input, converted, translation, constants);
    if (!output.append(converted.data(), converted.size()))
        return LogFileReadWriteFailed;
    return code;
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

LogFileError LogDecompressor::decompressFramedToBuffer(QIODevice &input, DecodedBytes &output, DecodeObserver *observer)
{
    QElapsedTimer timer;
    timer.start();
    if (!input.seek(0))
        return LogFileReadWriteFailed;
    const qint64 size = input.size();
    if (size < 8)
        return LogFileTooShort;
    OpenProfiler &profile = OpenProfiler::instance();
    profile.addCounter(QStringLiteral("compressedBytes"), size);
    // A file is mapped, its bytes read straight from the page cache; should it shrink or its
    // medium go away while it is decoded, the map counts as a read that failed. Anything else, or
    // a file that does not map, is read into a block of its own.
    MappedFile mapped;
    DecodedBytes compressed;
    const auto *file = qobject_cast<const QFileDevice *>(&input);
    std::optional<CompressedReadAhead> ahead;
    if (m_mapsFiles && file && !file->isSequential() && mapped.map(file->handle(), size_t(size))) {
        profile.addDetail(QStringLiteral("compressedInput"), QStringLiteral("mapped"));
        ahead.emplace(input, mapped);
    } else {
        if (!compressed.resize(size_t(size)))
            return LogFileReadWriteFailed;
        profile.addDetail(QStringLiteral("compressedInput"), QStringLiteral("read"));
        ahead.emplace(input, compressed.data(), size_t(size));
    }
    const uint8_t *bytes = mapped.data() ? mapped.data() : compressed.data();
    LogFileError code = decompressLz4Buffer(bytes, qsizetype(size), output, observer, &*ahead);
    // A read that fails anywhere fails the open as a whole, whatever came through before it.
    ahead->stop();
    if (ahead->starved()) {
        output.clear();
        m_stoppedAt = -1;
        code = LogFileReadWriteFailed;
    }
    profile.addSpan(QStringLiteral("decompress.readAndDecode"), timer.elapsed());
    profile.addSpan(QStringLiteral("decompress.readWaited"), ahead->waitedMs());
    profile.addCounter(QStringLiteral("compressedReadThreads"), mapped.data() ? 0 : ahead->readers());
    return code;
}

namespace {

// Blocks of memory lent to whoever looks at a decoded block, each back for the next block once the
// last holder lets it go; at most `limit` out at once, so that a decoder that runs ahead of those
// holders waits for them rather than piling the blocks up. The one handed back last is lent first,
// the likeliest still in the caches.
class LentBuffers : public std::enable_shared_from_this<LentBuffers>
{
public:
    LentBuffers(size_t bytes, size_t limit) : m_bytes(bytes), m_limit(std::max<size_t>(limit, 1)) { }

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

private:
    void giveBack(uint8_t *p)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (p)
                m_free.emplace_back(p);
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
    bool finish(const Lz4FrameLayout &layout, DecodeObserver *observer)
    {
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
        if (layout.contentChecksum && XXH32(base, end, 0) != layout.contentChecksumValue)
            return false;
        m_output.resize(m_start + end);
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
    };

    // Of a frame whose blocks were handed over, every one that is not the last decoded to its room,
    // so that each lies where it was told to. The last block, the first and those that reach into
    // the frame's last kStreamTailBytes are decoded into the stream; false when a handed block came
    // out short or the compressed bytes do not come again.
    bool keepInStream()
    {
        const size_t last = m_placed.size() - 1;
        for (size_t i = 0; i < last; ++i) {
            Placed &p = m_placed[i];
            if (p.decoded != int64_t(p.room))
                return false;
            if (i == 0 || p.at + p.room + DecodeObserver::kStreamTailBytes > m_placed[last].at) {
                if (m_ahead && !m_ahead->reread(m_frameAt + p.block.offset, m_frameAt + p.block.offset + p.block.size))
                    return false;
                m_pending.push_back(i);
            }
        }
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
        std::shared_ptr<uint8_t> buffer = m_lent->take();
        const bool pooled = toPool(p);
        auto work = [this, &p, &next, token, begin, checksums, pooled, buffer = std::move(buffer)]() mutable {
            if (pooled)
                started();
            size_t size = 0;
            if (buffer) {
                p.decoded = decodeInto(p, buffer.get(), checksums);
                if (p.decoded == int64_t(p.room))
                    size = p.room + decodeHead(next.block, buffer.get() + p.room);
            }
            m_observer->blockDecoded(token, size > 0 ? std::move(buffer) : nullptr, begin, size);
            blockDone(p);
        };
        if (pooled)
            m_tasks.run(std::move(work));
        else
            work();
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

    // Whether a block handed over goes to the pool. The compressed bytes handed to the pool and
    // not decoded yet stay below a bound, so that a read that outruns the decoding does not hold
    // them all at once; and once every thread of the pool has a block waiting for it, more would
    // only wait too. Either way this thread decodes the block itself rather than sit idle until
    // the pool catches up, and lays out the next one after it.
    bool toPool(Placed &p)
    {
        const std::lock_guard<std::mutex> lock(m_flightMutex);
        if (m_threads <= 1)
            return false;
        if (m_inFlight >= kMaxBytesInFlight || m_waiting >= size_t(m_threads)) {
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

    // A task of the pool has begun a block handed over.
    void started()
    {
        const std::lock_guard<std::mutex> lock(m_flightMutex);
        --m_waiting;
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
                && frame.finish(layout, observer)) {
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
            const size_t hint = LZ4F_decompress(m_context, output.data() + used, &dstSize, src, &srcSize, nullptr);
            if (LZ4F_isError(hint)) {
                // Bytes a mapped file lost decode as zeros: not a fault of the log's.
                if (m_warns && !(ahead && ahead->starved()))
                    warnLz4Error(hint);
                code = LogFileLz4Error;
                m_stoppedAt = src - data;
                break;
            }
            ++calls;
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
