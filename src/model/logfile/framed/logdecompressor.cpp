// Turning a compressed log into its plain record stream. The decompressor is cut by concern:
//   logdecompressor.cpp         recognising the container, the framed stream's steps, converting
//                               into a file or a buffer, and the serial LZ4 frame decoder;
//   logdecompressor_pages.cpp   the page-mapped output buffer (DecodedBytes), the recycler that
//                               hands its pages back or reuses them, and the pieces-in-order count;
//   logdecompressor_p.h         the prefault of the output's next pages and the read-ahead of the
//                               compressed file, shared by the serial and the parallel decoder;
//   logdecompressor_blocks.cpp  the parallel decoder of LZ4 frames of independent blocks.
// Data flows: the compressed bytes come mapped, or through the read-ahead, into a decoder (serial,
// or parallel when the frame's blocks are independent), which writes into a DecodedBytes whose
// pages the prefault touches ahead of it and the recycler gives back behind its readers.

#include "logdecompressor.h"
#include "logdecompressor_p.h"

#include "decodesteps.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "logformatreader.h"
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

bool startsWith(const QByteArray &bytes, const char *magic, qsizetype length)
{
    return bytes.size() >= length && std::memcmp(bytes.constData(), magic, size_t(length)) == 0;
}

QByteArray peekStart(QIODevice &input)
{
    return input.peek(8);
}

// What no reader of the list took: a framed stream is decoded here, anything else is refused.
LogFileError refuseAllButFramed(const QByteArray &first)
{
    switch (const LogContainer container = recogniseLogContainer(first)) {
    case LogContainer::Unknown:
        return LogFileUnknownFormat;
    case LogContainer::FramedStream:
        return LogFileNoError;
    default:
        return missingLoader(container);
    }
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
    const QByteArray first = input.size() >= 4 ? peekStart(input) : QByteArray();
    if (const LogFormatReader *reader = first.size() >= 4 ? recordsReaderFor(first) : nullptr) {
        input.seek(0);
        LogRecordsWrite write{translation, constants};
        const LogFileError code = reader->writeRecords(input, output, write);
        noteReadStop(write);
        return code;
    }
    if (const LogFileError code = refuseAllButFramed(first); code != LogFileNoError)
        return code;
    QDataStream in(&input);
    QDataStream out(&output);
    return convertFramedStream(in, out);
}

void LogDecompressor::noteReadStop(const LogRecordsWrite &write)
{
    if (write.stoppedAt >= 0)
        m_stoppedAt = write.stoppedAt;
    if (write.takenBack.any())
        m_takenBack = write.takenBack;
}

LogFileError LogDecompressor::convertFramedStream(QDataStream &in, QDataStream &out)
{
    if (const LogFileError code = rewriteHeader(in, out); code != LogFileNoError)
        return code;
    // Every frame of the body is decoded: a writer may have flushed its log in several frames.
    // The first step runs even on an empty body, which therefore ends as a cut-off frame.
    do {
        const qint64 frameStart = in.device()->pos();
        const FrameStepResult step = decodeFrameStep(in, out);
        if (step.code != LogFileNoError) {
            // A frame the input ends inside was cut short; a damaged one stopped at the block
            // that does not decode, as in memory.
            m_stoppedAt = step.lz4Error == 0 && in.atEnd() ? in.device()->size()
                : step.lz4Error != 0 && step.stepAt >= 0   ? step.stepAt
                                                           : frameStart;
            // What came through before the cut stays, and the stop tells where it lies: in
            // memory a cut frame is no failure either.
            return step.cut ? LogFileNoError : step.code;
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
    SerialBlockNotes blocks(m_blocks, m_context, size_t(out.device()->pos()));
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
            if (isContentChecksumError(hint)) {
                // Its blocks all came out: they stay, and the next frame is read as usual.
                m_contentChecksumFailed = true;
                LZ4F_resetDecompressionContext(m_context);
                result.done = true;
                return result;
            }
            if (LZ4F_isError(hint)) {
                result.code = LogFileLz4Error;
                result.lz4Error = hint;
                return result;
            }
            blocks.decoded(size_t(out.device()->pos()), dstSize, size_t(kOutputBufferSize));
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
    if (in.status() != QDataStream::Ok || !frameComplete) {
        result.code = LogFileReadWriteFailed;
        // A read that the end cuts leaves the stream past its end.
        result.cut = in.atEnd() && (in.status() == QDataStream::Ok || in.status() == QDataStream::ReadPastEnd);
    } else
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
LogFileError convertInMemory(QIODevice &input, const LogFormatReader &reader, Output &output, LogRecordsWrite &write)
{
    resizeOutput(output, 0);
    OutputDevice<Output> device(output);
    if (!device.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return LogFileReadWriteFailed;
    QElapsedTimer timer;
    timer.start();
    input.seek(0);
    const LogFileError code = reader.writeRecords(input, device, write);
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
        if (const LogFormatReader *reader = recordsReaderFor(first)) {
            LogRecordsWrite write{translation, constants};
            LogFileError code = LogFileNoError;
            if (reader->writesRecordsIntoBuffer()) {
                input.seek(0);
                code = reader->writeRecordsIntoBuffer(input, output, write);
            } else {
                code = convertInMemory(input, *reader, output, write);
            }
            noteReadStop(write);
            return code;
        }
        if (const LogFileError code = refuseAllButFramed(first); code != LogFileNoError)
            return code;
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
    const LogFormatReader *reader = first.size() >= 4 ? recordsReaderFor(first) : nullptr;
    if (!reader && recogniseLogContainer(first) == LogContainer::FramedStream)
        return decompressFramedToBuffer(input, output, observer);
    if (reader && !reader->writesRecordsIntoBuffer()) {
        LogRecordsWrite write{translation, constants};
        const LogFileError code = convertInMemory(input, *reader, output, write);
        noteReadStop(write);
        return code;
    }
    // A reader that builds the stream in a vector of its own, or a container without a reader.
    std::vector<unsigned char> converted;
    const LogFileError code = decompressToBuffer(input, converted, translation, constants);
    if (!output.append(converted.data(), converted.size()))
        return LogFileReadWriteFailed;
    return code;
}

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
