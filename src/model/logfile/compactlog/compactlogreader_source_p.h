// The compact log body's block stream, stored or decompressed (LZ4 frame or zstd), handed out in
// pieces. Included by compactlogreader.cpp only.

#pragma once

#include "compactlogreader_p.h"

namespace compactlogloader {

namespace {

struct Lz4ContextDeleter
{
    void operator()(LZ4F_dctx *c) const { LZ4F_freeDecompressionContext(c); }
};
struct ZstdContextDeleter
{
    void operator()(ZSTD_DStream *c) const { ZSTD_freeDStream(c); }
};

// The block stream of the body, stored or decompressed, handed out in pieces of a caller's size.
class BodySource
{
public:
    BodySource(QIODevice *device, qint64 bodyEnd, uint8_t compression)
        : m_device(device), m_position(kHeaderSize), m_bodyEnd(bodyEnd), m_compression(compression)
    { }
    BodySource(const BodySource &) = delete;
    BodySource &operator=(const BodySource &) = delete;

    // 0, or the code of a compression that cannot be read.
    int open()
    {
        // A stored body of a file is parsed where the file's pages lie, with no copy; a device
        // that cannot be mapped is read. Should the file shrink while it is parsed, the map counts
        // as a read that failed (lost()).
        if (auto *file = qobject_cast<QFileDevice *>(m_device);
            file && m_compression == Stored && !file->isSequential() && m_bodyEnd > m_position)
            m_map.map(file->handle(), size_t(m_bodyEnd));
        if (m_compression == Lz4Frame) {
            LZ4F_dctx *context = nullptr;
            if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION)))
                return LogFileLz4Error;
            m_lz4.reset(context);
            return LogFileNoError;
        }
        if (m_compression == Zstandard) {
            m_step = decodesteps::kZstdFirstStep;
            m_zstd.reset(ZSTD_createDStream());
            return m_zstd ? LogFileNoError : LogFileBadCompression;
        }
        return m_compression == Stored ? LogFileNoError : LogFileBadCompression;
    }

    // Fills up to `capacity` bytes at `out`: how many, 0 at the end of the body, or minus a code.
    qint64 fill(uint8_t *out, size_t capacity)
    {
        if (m_compression == Stored) {
            const qint64 wanted = std::min<qint64>(qint64(capacity), m_bodyEnd - m_position);
            const qint64 got = wanted > 0 ? m_device->read(reinterpret_cast<char *>(out), wanted) : 0;
            if (got <= 0)
                return 0;
            m_position += got;
            return got;
        }
        return m_compression == Lz4Frame ? fillLz4(out, capacity) : fillZstd(out, capacity);
    }

    bool mapped() const { return m_map.data(); }
    // Once the body is read: whether it ended inside a compressed frame (a file cut short), with
    // all that was decoded of it handed out.
    bool endedEarly() const { return m_frameOpen && !m_failed; }
    // Whether the decoder refused the body's bytes somewhere.
    bool decoderFailed() const { return m_failed != 0; }
    // Whether that failure puts the output before it in doubt: a block whose own checksum fails
    // loses itself and what follows, and a content or frame checksum that fails, which no block
    // narrows down, keeps what was decoded.
    bool failureTakesBack() const { return m_failed != 0 && !m_checksumFailed; }
    // Whether bytes of the mapped body were gone from the file when they were parsed.
    bool lost() const { return m_map.lost(); }
    // Of a mapped body, in place of fill: the next piece of up to `most` bytes, as fill would
    // have read it, or 0 at the end.
    qint64 nextMapped(const uint8_t *&data, size_t most)
    {
        const qint64 size = std::min<qint64>(qint64(most), m_bodyEnd - m_position);
        data = m_map.data() + m_position;
        m_position += size;
        return size;
    }

private:
    bool readInput()
    {
        if (m_position >= m_bodyEnd)
            return false;
        m_input = m_device->read(std::min(kReadChunkSize, m_bodyEnd - m_position));
        m_used = 0;
        m_position += m_input.size();
        return !m_input.isEmpty();
    }

    const uint8_t *input() const { return reinterpret_cast<const uint8_t *>(m_input.constData()); }

    // Both decoders are given a block a step, as their hints name it, and the output of the
    // steps before a failing one is handed out before the failure: a call that fails gives back
    // none of what it decoded, so damage costs the block it lies in and no more.
    qint64 fillLz4(uint8_t *out, size_t capacity)
    {
        if (m_failed)
            return -m_failed;
        size_t produced = 0;
        while (produced < capacity) {
            // A full output can leave decoded bytes inside the context: they come before new input.
            if (m_used == size_t(m_input.size()) && !m_pending && !readInput())
                break;
            const size_t room = capacity - produced;
            size_t outSize = room;
            size_t inSize = std::min(size_t(m_input.size()) - m_used, m_step);
            const size_t hint = LZ4F_decompress(m_lz4.get(), out + produced, &outSize, input() + m_used, &inSize,
                                                nullptr);
            if (LZ4F_isError(hint)) {
                const QLatin1String name(LZ4F_getErrorName(hint));
                m_failure = QStringLiteral("compactlog: LZ4 decompression failed: %1").arg(name);
                m_checksumFailed = name.contains(QLatin1String("Checksum_invalid"));
                return failAfter(produced, LogFileLz4Error);
            }
            m_used += inSize;
            produced += outSize;
            m_pending = outSize == room;
            m_frameOpen = hint != 0;
            m_step = decodesteps::lz4StepAfter(hint);
            if (inSize == 0 && outSize == 0 && m_used < size_t(m_input.size()))
                break;
        }
        return qint64(produced);
    }

    qint64 fillZstd(uint8_t *out, size_t capacity)
    {
        if (m_failed)
            return -m_failed;
        size_t produced = 0;
        while (produced < capacity) {
            if (m_used == size_t(m_input.size()) && !m_pending && !readInput())
                break;
            const size_t offered = std::min(size_t(m_input.size()), m_used + m_step);
            ZSTD_inBuffer in{input(), offered, m_used};
            ZSTD_outBuffer outBuffer{out + produced, capacity - produced, 0};
            const size_t r = ZSTD_decompressStream(m_zstd.get(), &outBuffer, &in);
            if (ZSTD_isError(r)) {
                m_failure = QStringLiteral("compactlog: zstd decompression failed: %1")
                                .arg(QLatin1String(ZSTD_getErrorName(r)));
                // The frame's checksum is checked once its last block is out: that block stays.
                m_checksumFailed = ZSTD_getErrorCode(r) == ZSTD_error_checksum_wrong;
                if (m_checksumFailed)
                    produced += outBuffer.pos;
                return failAfter(produced, LogFileBadCompression);
            }
            const bool progressed = in.pos > m_used;
            m_used = in.pos;
            produced += outBuffer.pos;
            // Everything decoded so far has been flushed once the output is not full.
            m_pending = outBuffer.pos == outBuffer.size;
            m_frameOpen = r != 0;
            m_step = decodesteps::zstdStepAfter(r, ZSTD_DStreamInSize());
            if (!progressed && outBuffer.pos == 0 && m_used < size_t(m_input.size()))
                break;
        }
        return qint64(produced);
    }

    // What the steps before a failing one decoded goes out first; the failure comes with the next fill.
    qint64 failAfter(size_t produced, int code)
    {
        m_failed = code;
        return produced > 0 ? qint64(produced) : -qint64(code);
    }

public:
    // Why fill failed, said when the reader reaches the failure: it may be decoding ahead.
    void warnFailure() const
    {
        if (!m_failure.isEmpty())
            qWarning().noquote() << m_failure;
    }

private:
    QString m_failure;
    QIODevice *m_device;
    MappedFile m_map;
    qint64 m_position;
    qint64 m_bodyEnd;
    uint8_t m_compression;
    std::unique_ptr<LZ4F_dctx, Lz4ContextDeleter> m_lz4;
    std::unique_ptr<ZSTD_DStream, ZstdContextDeleter> m_zstd;
    QByteArray m_input;
    size_t m_used = 0;
    bool m_pending = false;
    size_t m_step = decodesteps::kLz4FirstStep; // the next decoder call's input at most
    int m_failed = 0; // the code a fill gives once the bytes decoded before the failure are out
    bool m_checksumFailed = false; // the failure is a checksum's that fails, of a block or the whole
    bool m_frameOpen = false; // the decoder is inside a frame: it has not reached a frame's end
};

} // namespace

} // namespace compactlogloader
