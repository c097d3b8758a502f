/*
 * Turns a signed log2 file into the framed record stream: the header is checked, the LZ4 payload
 * is decompressed whole into memory, and its frames are walked twice. The first walk gathers the
 * channel ids, which the stream's header must list ahead of the records, while the payload tag is
 * verified beside it. Once both have succeeded, the second walk packs one record per sample.
 * Failures come back as int codes, either shared log-opening ones or the loader's own, which
 * log2LoaderErrorText puts into words.
 */
#include "log2loader.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "log22format.h"
#include "log22hooks.h"
#include "logfileerror.h"
#include "logformatloaders.h"
#include "logmessage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Frame times whose microsecond value no longer fits the record's 40-bit time stamp.
constexpr quint64 maxFrameTimeMs = kTimestampMask / 1000;

// Walks the frames of a plain payload the way both passes of the conversion do.
template<typename Visit>
log22::FrameSpan::Kind walkFrames(const uint8_t *plain, size_t size, Visit visit)
{
    size_t offset = 0;
    for (;;) {
        const log22::FrameSpan span = log22::frameAt(plain, size, offset);
        if (span.kind != log22::FrameSpan::Frame)
            return span.kind;
        // A visitor that stops the walk gives the same result as a frame that overruns the
        // payload, so a caller that must tell the two apart keeps a flag of its own, as
        // timeTooLarge does.
        if (!visit(offset, span))
            return log22::FrameSpan::Overrun;
        offset += span.size;
    }
}

// The distinct channel identities of the samples: the usual small ones in a bit set, which costs
// far less per sample than a hash set, the rest in a hash set.
class ChannelCollector
{
public:
    void add(uint32_t id)
    {
        // Id 70 sets bit 6 of word 1 (70 >> 6 = 1, 70 & 63 = 6); ids from 65536 up go to the hash
        // set. Adding an id again changes nothing.
        if (id < smallLimit)
            m_small[id >> 6] |= uint64_t(1) << (id & 63);
        else
            m_large.insert(KavoriId(id));
    }

    QSet<KavoriId> channels() const
    {
        QSet<KavoriId> all = m_large;
        // Each round takes the lowest set bit and clears it with bits & (bits - 1), so the inner
        // loop runs once per channel present. Bit 6 of word 1 gives back 1 * 64 + 6 = 70.
        for (uint32_t word = 0; word < m_small.size(); ++word)
            for (uint64_t bits = m_small[word]; bits != 0; bits &= bits - 1)
                all.insert(KavoriId(word * 64 + uint32_t(std::countr_zero(bits))));
        return all;
    }

private:
    static constexpr uint32_t smallLimit = 1u << 16;
    // 1024 words, 8 KiB; the limit must stay a multiple of 64 or the last ids would index past the
    // end.
    std::vector<uint64_t> m_small = std::vector<uint64_t>(smallLimit / 64);
    QSet<KavoriId> m_large;
};
} // namespace

QString log2LoaderErrorText(int code, const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    switch (code) {
    case Log2IntegrityCheckFailed:
        return QCoreApplication::translate("Log2Loader", "Cannot open \"%1\": integrity check failed.").arg(name);
    case Log2NoSamples:
        return QCoreApplication::translate("Log2Loader", "Cannot open \"%1\": no samples.").arg(name);
    case Log2OtherProduct:
        return QCoreApplication::translate("Log2Loader", "Cannot open \"%1\": the log was signed for another product.")
            .arg(name);
    case Log2NoIntegrityKey:
        return QCoreApplication::translate("Log2Loader",
                                           "Cannot open \"%1\": no log integrity key is configured, so signed logs "
                                           "cannot be checked.")
            .arg(name);
    default:
        return {};
    }
}

bool hasLog2Magic(const QByteArray &firstBytes)
{
    return log22::hasMagic(reinterpret_cast<const uint8_t *>(firstBytes.constData()), size_t(firstBytes.size()));
}

int writeLog2StreamHeader(QDataStream &stream, const QSet<KavoriId> &channels)
{
    api::LogFileHeader header = plainLogFileHeader();
    // Sorted, so that the same file always converts to the same bytes.
    QList<KavoriId> ids(channels.begin(), channels.end());
    std::sort(ids.begin(), ids.end());
    for (KavoriId id : ids)
        header.add_channelinfo()->set_id(id.raw());
    // The frame prefix carries the payload's length, so the size is taken first and the header
    // must not change before it is serialised.
    const size_t size = header.ByteSizeLong();
    writeAaFrameHeader(stream, quint32(size));
    QByteArray bytes(qsizetype(size), '\0');
    if (!header.SerializeToArray(bytes.data(), int(size)))
        return LogFileHeaderNotDecoded;
    stream.writeRawData(bytes.constData(), int(size));
    return LogFileNoError;
}

void writeSampleRecord(QDataStream &stream, quint64 timestamp, quint32 channelId, double value)
{
    // convertLog2File packs its records from the same LogMessage fields without calling this, so a
    // change to the record belongs in both places.
    LogMessage record;
    record.timestamp = double(timestamp & kTimestampMask);
    record.id = channelId;
    record.value = value;
    record.valid = true;
    uint8_t bytes[kRecordSize];
    record.toAaFrame(bytes, kRecordSize);
    stream.writeRawData(reinterpret_cast<const char *>(bytes), kRecordSize);
}

int convertLog2File(QIODevice *input, QIODevice *output)
{
    if (input == nullptr || output == nullptr || !input->isOpen() || !output->isOpen())
        return LogFileReadWriteFailed;
    // These bytes must outlive the tag check, since header.payloadTag points into them.
    const QByteArray file = input->readAll();
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());

    log22::FileHeader header;
    if (log22::readFileHeader(bytes, size_t(file.size()), header) != log22::HeaderResult::Ok
        || header.version != log22::taggedVersion)
        return LogFileUnknownFormat;
    if (header.productTag != log22::corvaleProductTag) {
        qDebug() << "log2loader: signed for another product, tag" << Qt::hex << header.productTag;
        return Log2OtherProduct;
    }

    const uint32_t n = header.plainSize;
    // Both sizes are later cast to int for LZ4, so neither limit may be raised above INT_MAX.
    if (n > log22::maxPlainSize) {
        qDebug() << "log2loader: plain size too large" << n;
        return LogFileReadWriteFailed;
    }
    const quint64 c = quint64(file.size()) - log22::taggedHeaderSize;
    if (c > log22::maxCompressedSize) {
        qDebug() << "log2loader: compressed payload too large" << c;
        return LogFileReadWriteFailed;
    }
    if (n > 0 && c == 0)
        return LogFileReadWriteFailed;
    // Tested before the allocation, so a small file that states a huge plain size is refused
    // without taking the memory.
    if (!log22::plainSizeFitsPayload(n, c)) {
        qDebug() << "log2loader: plain size" << n << "beyond what" << c << "compressed bytes can hold";
        return LogFileLz4Error;
    }
    // Not zero-filled: the decoder writes every byte or the open fails, and filling 100s of MB
    // first would touch every page twice.
    const std::unique_ptr<uint8_t[]> plainBuffer(new (std::nothrow) uint8_t[std::max<uint32_t>(n, 1)]);
    // An empty payload still asks for one byte, so null here means only that memory ran out.
    if (!plainBuffer)
        return LogFileReadWriteFailed;
    uint8_t *const plain = plainBuffer.get();
    if (n > 0) {
        const int r = LZ4_decompress_safe(file.constData() + log22::taggedHeaderSize, reinterpret_cast<char *>(plain),
                                          int(c), int(n));
        // LZ4 returns a negative number for damaged input; a short result is refused too, as the
        // rest of the buffer would be uninitialised.
        if (r != int(n)) {
            qDebug() << "log2loader: LZ4 decompress failed, got" << r << "expected" << n;
            return LogFileLz4Error;
        }
    }
    // The tag is checked on another thread while this one gathers the channels; nothing is
    // written before both are done, and a bad tag is reported before a bad frame, as in order.
    bool tagHolds = false;
    // Everything is captured by reference, and tagHolds is a plain bool: it may be read only after
    // the join.
    const auto checkTag = [&] {
        tagHolds = log22::verifyPayload(log22::corvaleProductTag, n > 0 ? plain : nullptr, n, header.payloadTag);
    };
    std::thread verify;
    try {
        verify = std::thread(checkTag);
    } catch (const std::system_error &) {
        checkTag(); // no thread to be had: in order, as before
    }

    ChannelCollector collector;
    bool timeTooLarge = false;
    const auto collect = [&](size_t offset, const log22::FrameSpan &span) {
        // The largest time let through, 1099511627 ms, gives 1099511627000 microseconds. One more
        // gives 1099511628000, past 2^40 - 1 = 1099511627775, and the mask would turn it into 224.
        if (span.time > maxFrameTimeMs) {
            timeTooLarge = true;
            return false;
        }
        for (uint16_t i = 0; i < span.sampleCount; ++i)
            collector.add(log22::sampleAt(plain, offset, span.sampleCount, i).channelId);
        return true;
    };
    const log22::FrameSpan::Kind walked = walkFrames(plain, n, collect);
    // Not joinable when no thread could be started and the check already ran in place.
    if (verify.joinable())
        verify.join();
    if (!tagHolds) {
        qDebug() << "log2loader: HMAC verification failed (not a signed Corvale log)";
        // Without hooks the tag could not be checked at all, so the missing key is reported rather
        // than a bad file.
        return log22::hmacHooksInstalled() ? Log2IntegrityCheckFailed : Log2NoIntegrityKey;
    }
    if (walked == log22::FrameSpan::Overrun) {
        if (timeTooLarge)
            qDebug() << "log2loader: frame time beyond the record stream's range";
        return LogFileReadWriteFailed;
    }
    const QSet<KavoriId> channels = collector.channels();

    QDataStream out(output);
    out.setByteOrder(QDataStream::LittleEndian);
    if (const int code = writeLog2StreamHeader(out, channels); code != LogFileNoError)
        return code;

    // The records leave in pieces of many frames: a device write for each 18-byte record cost more
    // than the rest of the conversion. The bytes are the same.
    constexpr size_t kPieceBytes = size_t(1) << 20;
    // A piece is flushed only after a whole frame, which may begin with pieceSize just under 1
    // MiB; the extra room holds one largest frame.
    std::vector<uint8_t> piece(kPieceBytes + size_t(log22::maxSamplesPerFrame) * kRecordSize);
    size_t pieceSize = 0;
    const auto writePiece = [&] {
        out.writeRawData(reinterpret_cast<const char *>(piece.data()), int(pieceSize));
        pieceSize = 0;
    };
    quint64 total = 0;
    // The result is not needed: the first walk reached the end of the same bytes, and this visitor
    // never stops.
    walkFrames(plain, n, [&](size_t offset, const log22::FrameSpan &span) {
        // Widened before multiplying: 5000000 ms is 5000000000 microseconds, more than 32 bits
        // hold.
        const quint64 timestamp = quint64(span.time) * 1000;
        for (uint16_t i = 0; i < span.sampleCount; ++i) {
            const log22::Sample sample = log22::sampleAt(plain, offset, span.sampleCount, i);
            LogMessage{double(timestamp & kTimestampMask), sample.channelId, sample.value, true}.toAaFrame(
                piece.data() + pieceSize, kRecordSize);
            pieceSize += kRecordSize;
        }
        if (pieceSize >= kPieceBytes)
            writePiece();
        total += span.sampleCount;
        return true;
    });
    writePiece();
    // QDataStream remembers a failed raw write, so one check here covers the header's bytes and
    // all the pieces.
    if (out.status() != QDataStream::Ok) {
        qDebug() << "log2loader: writing the record stream failed";
        return LogFileReadWriteFailed;
    }
    // The output already holds a header without records by now, so the caller must go by the code.
    if (total == 0) {
        qDebug() << "log2loader: no samples in file";
        return Log2NoSamples;
    }
    qDebug() << "log2loader: converted" << total << "samples," << channels.size() << "channels";
    return LogFileNoError;
}
