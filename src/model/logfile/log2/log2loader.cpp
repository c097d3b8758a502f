#include "log2loader.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "log22format.h"
#include "log22hooks.h"
#include "logfileerror.h"
#include "logformatloaders.h"
#include "logmessage.h"
#include "logseriesstore.h"
#include "openprofiler.h"
#include "seriesfill.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <cstring>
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
    // Each frame's header says where the next one starts, so the walk waits on memory at every
    // step: the lines ahead are asked for early, and the payload streams in at the memory's pace.
    constexpr size_t kLine = 64;
    constexpr size_t kAhead = 4096;
    size_t offset = 0;
    size_t asked = 0;
    for (;;) {
        for (const size_t until = std::min(size, offset + kAhead); asked < until; asked += kLine)
            __builtin_prefetch(plain + asked);
        const log22::FrameSpan span = log22::frameAt(plain, size, offset);
        if (span.kind != log22::FrameSpan::Frame)
            return span.kind;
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
        if (id < smallLimit)
            m_small[id >> 6] |= uint64_t(1) << (id & 63);
        else
            m_large.insert(KavoriId(id));
    }

    QSet<KavoriId> channels() const
    {
        QSet<KavoriId> all = m_large;
        for (uint32_t word = 0; word < m_small.size(); ++word)
            for (uint64_t bits = m_small[word]; bits != 0; bits &= bits - 1)
                all.insert(KavoriId(word * 64 + uint32_t(std::countr_zero(bits))));
        return all;
    }

private:
    static constexpr uint32_t smallLimit = 1u << 16;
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

api::LogFileHeader log2StreamHeader(const QSet<KavoriId> &channels)
{
    api::LogFileHeader header = plainLogFileHeader();
    // Sorted, so that the same file always converts to the same bytes.
    QList<KavoriId> ids(channels.begin(), channels.end());
    std::sort(ids.begin(), ids.end());
    for (KavoriId id : ids)
        header.add_channelinfo()->set_id(id.raw());
    return header;
}

int writeLog2StreamHeader(QDataStream &stream, const QSet<KavoriId> &channels)
{
    const api::LogFileHeader header = log2StreamHeader(channels);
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
    LogMessage record;
    record.timestamp = double(timestamp & kTimestampMask);
    record.id = channelId;
    record.value = value;
    record.valid = true;
    uint8_t bytes[kRecordSize];
    record.toAaFrame(bytes, kRecordSize);
    stream.writeRawData(reinterpret_cast<const char *>(bytes), kRecordSize);
}

namespace {

// Checks the file's header and decodes its payload into `plain` (header.plainSize bytes): 0, or
// the code that refuses the file.
int decodePayload(const QByteArray &file, log22::FileHeader &header, std::unique_ptr<uint8_t[]> &plain)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    if (log22::readFileHeader(bytes, size_t(file.size()), header) != log22::HeaderResult::Ok
        || header.version != log22::taggedVersion)
        return LogFileUnknownFormat;
    if (header.productTag != log22::corvaleProductTag) {
        qDebug() << "log2loader: signed for another product, tag" << Qt::hex << header.productTag;
        return Log2OtherProduct;
    }

    const uint32_t n = header.plainSize;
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
    if (!log22::plainSizeFitsPayload(n, c)) {
        qDebug() << "log2loader: plain size" << n << "beyond what" << c << "compressed bytes can hold";
        return LogFileLz4Error;
    }
    // Not zero-filled: the decoder writes every byte or the open fails, and filling 100s of MB
    // first would touch every page twice.
    plain.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(n, 1)]);
    if (!plain)
        return LogFileReadWriteFailed;
    if (n > 0) {
        const int r = LZ4_decompress_safe(file.constData() + log22::taggedHeaderSize,
                                          reinterpret_cast<char *>(plain.get()), int(c), int(n));
        if (r != int(n)) {
            qDebug() << "log2loader: LZ4 decompress failed, got" << r << "expected" << n;
            return LogFileLz4Error;
        }
    }
    return LogFileNoError;
}

// Checks the payload's tag on another thread while `work` runs on this one, and tells whether
// the tag holds once both are done.
template<typename Work>
bool tagHoldsBeside(const log22::FileHeader &header, const uint8_t *plain, Work work)
{
    const uint32_t n = header.plainSize;
    bool tagHolds = false;
    const auto checkTag = [&] {
        tagHolds = log22::verifyPayload(log22::corvaleProductTag, n > 0 ? plain : nullptr, n, header.payloadTag);
    };
    std::thread verify;
    try {
        verify = std::thread(checkTag);
    } catch (const std::system_error &) {
        checkTag(); // no thread to be had: in order, as before
    }
    try {
        work();
    } catch (...) {
        // Memory running out while the series are built: the checking thread is waited for first.
        if (verify.joinable())
            verify.join();
        throw;
    }
    if (verify.joinable())
        verify.join();
    return tagHolds;
}

int refusedTag()
{
    qDebug() << "log2loader: HMAC verification failed (not a signed Corvale log)";
    return log22::hmacHooksInstalled() ? Log2IntegrityCheckFailed : Log2NoIntegrityKey;
}

} // namespace

int convertLog2File(QIODevice *input, QIODevice *output)
{
    if (input == nullptr || output == nullptr || !input->isOpen() || !output->isOpen())
        return LogFileReadWriteFailed;
    const QByteArray file = input->readAll();
    log22::FileHeader header;
    std::unique_ptr<uint8_t[]> plainBuffer;
    if (const int code = decodePayload(file, header, plainBuffer); code != LogFileNoError)
        return code;
    const uint32_t n = header.plainSize;
    uint8_t *const plain = plainBuffer.get();

    ChannelCollector collector;
    bool timeTooLarge = false;
    const auto collect = [&](size_t offset, const log22::FrameSpan &span) {
        if (span.time > maxFrameTimeMs) {
            timeTooLarge = true;
            return false;
        }
        for (uint16_t i = 0; i < span.sampleCount; ++i)
            collector.add(log22::sampleAt(plain, offset, span.sampleCount, i).channelId);
        return true;
    };
    log22::FrameSpan::Kind walked = log22::FrameSpan::End;
    // Nothing is written before the tag is checked, and a bad tag is reported before a bad
    // frame, as in order.
    if (!tagHoldsBeside(header, plain, [&] { walked = walkFrames(plain, n, collect); }))
        return refusedTag();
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
    std::vector<uint8_t> piece(kPieceBytes + size_t(log22::maxSamplesPerFrame) * kRecordSize);
    size_t pieceSize = 0;
    const auto writePiece = [&] {
        out.writeRawData(reinterpret_cast<const char *>(piece.data()), int(pieceSize));
        pieceSize = 0;
    };
    quint64 total = 0;
    walkFrames(plain, n, [&](size_t offset, const log22::FrameSpan &span) {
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
    if (out.status() != QDataStream::Ok) {
        qDebug() << "log2loader: writing the record stream failed";
        return LogFileReadWriteFailed;
    }
    if (total == 0) {
        qDebug() << "log2loader: no samples in file";
        return Log2NoSamples;
    }
    qDebug() << "log2loader: converted" << total << "samples," << channels.size() << "channels";
    return LogFileNoError;
}

namespace {

// A frame with samples, as the series road keeps it: where it lies, its time and sample count.
struct FrameRef
{
    uint32_t offset = 0;
    uint32_t time = 0;
    uint32_t count = 0;
};

// The frames cut into stretches of about this many samples, at most this many, counted side by side.
constexpr size_t kSamplesPerStretch = 256 * 1024;
constexpr size_t kMaxStretches = 64;

struct FrameStretch
{
    size_t begin = 0; // frame indices
    size_t end = 0;
    seriesfill::StretchChannels channels;
};

std::vector<FrameStretch> cutIntoStretches(const std::vector<FrameRef> &frames, quint64 total)
{
    const size_t wanted = size_t(std::clamp<quint64>(total / kSamplesPerStretch, 1, kMaxStretches));
    std::vector<FrameStretch> stretches;
    stretches.reserve(wanted);
    quint64 seen = 0;
    size_t begin = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        seen += frames[i].count;
        // The stretch closes once it holds its share of all the samples.
        if (seen * wanted >= total * (stretches.size() + 1) || i + 1 == frames.size()) {
            FrameStretch &stretch = stretches.emplace_back();
            stretch.begin = begin;
            stretch.end = i + 1;
            begin = i + 1;
        }
    }
    return stretches;
}

} // namespace

int readLog2ToSeries(QIODevice &input, LogSeriesStore &store, Log2SeriesFacts &facts)
{
    if (!input.isOpen())
        return LogFileReadWriteFailed;
    OpenProfiler &profile = OpenProfiler::instance();
    QElapsedTimer timer;
    timer.start();
    QByteArray file = input.readAll();
    profile.addSpan(QStringLiteral("log2.read"), timer.restart());
    log22::FileHeader header;
    std::unique_ptr<uint8_t[]> plainBuffer;
    if (const int code = decodePayload(file, header, plainBuffer); code != LogFileNoError)
        return code;
    // The compressed bytes go before the series are built; the tag they hold is kept.
    uint8_t tag[log22::payloadTagSize];
    std::memcpy(tag, header.payloadTag, sizeof tag);
    header.payloadTag = tag;
    file = QByteArray();
    profile.addSpan(QStringLiteral("log2.lz4"), timer.restart());
    const uint32_t n = header.plainSize;
    const uint8_t *const plain = plainBuffer.get();

    // While the tag is checked the frames are laid out and the series built in memory of their
    // own: nothing reaches the store unless the tag holds.
    std::vector<FrameRef> frames;
    quint64 total = 0;
    bool timeTooLarge = false;
    log22::FrameSpan::Kind walked = log22::FrameSpan::End;
    std::vector<FrameStretch> stretches;
    seriesfill::Series built;
    const auto build = [&] {
        walked = walkFrames(plain, n, [&](size_t offset, const log22::FrameSpan &span) {
            if (span.time > maxFrameTimeMs) {
                timeTooLarge = true;
                return false;
            }
            if (span.sampleCount > 0) {
                frames.push_back({uint32_t(offset), span.time, span.sampleCount});
                total += span.sampleCount;
            }
            return true;
        });
        profile.addSpan(QStringLiteral("log2.frames"), timer.restart());
        if (walked == log22::FrameSpan::Overrun || total == 0)
            return;
        // The record stream is opened in time order, records of one time in the order they
        // came: the frames are put in that order, which keeps their samples' order.
        if (!std::is_sorted(frames.cbegin(), frames.cend(),
                            [](const FrameRef &a, const FrameRef &b) { return a.time < b.time; }))
            std::stable_sort(frames.begin(), frames.end(),
                             [](const FrameRef &a, const FrameRef &b) { return a.time < b.time; });
        stretches = cutIntoStretches(frames, total);
        forEachIndexInParallel(int64_t(stretches.size()), [&](int64_t c) {
            FrameStretch &stretch = stretches[size_t(c)];
            for (size_t f = stretch.begin; f < stretch.end; ++f) {
                const FrameRef &frame = frames[f];
                const quint64 time = quint64(frame.time) * 1000;
                const uint8_t *ids = plain + frame.offset + log22::frameHeaderSize;
                for (uint32_t i = 0; i < frame.count; ++i)
                    stretch.channels.count(qFromLittleEndian<quint32>(ids + 4 * i), time);
            }
        });
        profile.addSpan(QStringLiteral("log2.count"), timer.restart());
        built = seriesfill::fillStretches(
            stretches.size(), [&](size_t c) -> const seriesfill::StretchChannels & { return stretches[c].channels; },
            [&](size_t c, seriesfill::StretchTargets &targets) {
                const FrameStretch &stretch = stretches[c];
                const seriesfill::ChannelSlots &table = stretch.channels.table;
                double **times = targets.nextTime.data();
                const size_t *stride = targets.timeStride.data();
                double **values = targets.nextValue.data();
                for (size_t f = stretch.begin; f < stretch.end; ++f) {
                    const FrameRef &frame = frames[f];
                    const double time = double(quint64(frame.time) * 1000);
                    const uint8_t *ids = plain + frame.offset + log22::frameHeaderSize;
                    const uint8_t *bits = ids + 4 * size_t(frame.count);
                    for (uint32_t i = 0; i < frame.count; ++i) {
                        const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(ids + 4 * i)));
                        *times[local] = time;
                        times[local] += stride[local];
                        *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(bits + 8 * i));
                    }
                }
            });
        profile.addSpan(QStringLiteral("log2.fill"), timer.restart());
    };
    const bool tagHolds = tagHoldsBeside(header, plain, build);
    profile.addSpan(QStringLiteral("log2.tagWait"), timer.restart());
    if (!tagHolds)
        return refusedTag();
    if (walked == log22::FrameSpan::Overrun) {
        if (timeTooLarge)
            qDebug() << "log2loader: frame time beyond the record stream's range";
        return LogFileReadWriteFailed;
    }
    if (total == 0) {
        qDebug() << "log2loader: no samples in file";
        return Log2NoSamples;
    }
    QSet<KavoriId> channels;
    for (uint32_t id : built.ids)
        channels.insert(KavoriId(id));
    facts.header = log2StreamHeader(channels);
    facts.firstTime = quint64(frames.front().time) * 1000;
    facts.lastTime = quint64(frames.back().time) * 1000;
    store.clear();
    seriesfill::moveSeriesInto(built, store);
    profile.addSpan(QStringLiteral("log2.store"), timer.restart());
    qDebug() << "log2loader: read" << total << "samples," << channels.size() << "channels";
    return LogFileNoError;
}
