/*
 * Makes log files for tests and turns logs back into comparable forms. On the writing side,
 * records and a header become a plain stream or one whose body is cut into LZ4 frames, and
 * writeFixture puts the bytes on disk. On the reading side, sortedRecordStream decompresses a
 * file, drops doubtful records and sorts the rest, while describeOpen reports as text what LogFile
 * made of it.
 */
#include "logfixtures.h"

#include "framedrecordstream.h"
#include "logfile.h"
#include "logdecompressor.h"
#include "openprofiler.h"
#include "recordorder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <lz4frame.h>

#include <algorithm>

QByteArray recordBytes(const QList<FixtureRecord> &records)
{
    std::vector<uint8_t> out;
    for (const FixtureRecord &r : records)
        appendRecord(out, LogMessage{double(r.time), r.id, r.value, true});
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

QByteArray headerRecord(const api::LogFileHeader &header)
{
    std::vector<uint8_t> out;
    appendHeaderRecord(out, header);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

// `records` is set only on success. The prefix's code is checked before its payload pointers are
// used, and those point into `stream`, so their distance from `data` is an offset.
bool splitRecordStream(const QByteArray &stream, api::LogFileHeader &header, QByteArray &records)
{
    const auto *data = reinterpret_cast<const uint8_t *>(stream.constData());
    const FramePrefix prefix = parseAaFrameHeader(data, stream.size());
    if (prefix.code != LogFileNoError
        || !header.ParseFromArray(prefix.payloadBegin, int(prefix.payloadEnd - prefix.payloadBegin)))
        return false;
    records = stream.mid(prefix.payloadEnd - data);
    return true;
}

QStringList describeRecordBytes(const QByteArray &records)
{
    QStringList lines;
    const auto *data = reinterpret_cast<const uint8_t *>(records.constData());
    for (qsizetype at = 0; at < records.size(); at += kRecordSize) {
        LogMessage message;
        // A short tail or a record that does not parse ends the list with "bad record", so damage
        // shows up in a comparison instead of being passed over.
        if (records.size() - at < kRecordSize || message.fromAaFrame(data + at) != kRecordSize)
            return lines << QStringLiteral("bad record");
        lines.append(QStringLiteral("%1 %2 %3").arg(quint64(message.timestamp)).arg(message.id).arg(message.value));
    }
    return lines;
}

QByteArray plainStream(const QList<FixtureRecord> &records)
{
    return headerRecord(plainLogFileHeader()) + recordBytes(records);
}

QByteArray lz4Frame(const QByteArray &content, const Lz4FrameOptions &options)
{
    LZ4F_preferences_t prefs = {};
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    // Linked blocks may refer back to data of earlier blocks, so they cannot be decoded on their
    // own as independent ones can.
    prefs.frameInfo.blockMode = options.independentBlocks ? LZ4F_blockIndependent : LZ4F_blockLinked;
    prefs.frameInfo.blockChecksumFlag = options.blockChecksums ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
    prefs.frameInfo.contentChecksumFlag = options.contentChecksum ? LZ4F_contentChecksumEnabled
                                                                  : LZ4F_noContentChecksum;
    // Any non-zero size asks the writer to state the content's own.
    prefs.frameInfo.contentSize = options.contentSize ? 1 : 0;
    // The bound is asked for with the same preferences, because checksums and the content size add
    // bytes to the frame.
    QByteArray out(qsizetype(LZ4F_compressFrameBound(size_t(content.size()), &prefs)), '\0');
    const size_t n = LZ4F_compressFrame(out.data(), size_t(out.size()), content.constData(), size_t(content.size()),
                                        &prefs);
    if (LZ4F_isError(n))
        qFatal("lz4Frame: %s", LZ4F_getErrorName(n));
    out.resize(qsizetype(n));
    return out;
}

QByteArray compressedStream(const QList<FixtureRecord> &records, int frames, api::LogCompressionType type,
                            const Lz4FrameOptions &options)
{
    api::LogFileHeader header = plainLogFileHeader();
    header.set_compressiontype(type);
    QByteArray out = headerRecord(header);
    const QByteArray body = recordBytes(records);
    // Rounds up so that the parts cover the whole body: 100 bytes in 3 frames give 34, 34 and 32.
    // Cuts ignore record boundaries, so a record may straddle two frames. `frames` must be at
    // least 1.
    const qsizetype part = (body.size() + frames - 1) / frames;
    for (int i = 0; i < frames; ++i)
        out += lz4Frame(body.mid(i * part, part), options);
    return out;
}

// Records come in time order, with all channels sharing each time. At i = 3, channel index 2 gives
// id 102 and value 3.2.
QList<FixtureRecord> rampRecords(int channels, int count, quint64 step, quint64 start)
{
    QList<FixtureRecord> records;
    records.reserve(channels * count);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            records.append({start + quint64(i) * step, quint32(100 + c), double(i) + c / 10.0});
    return records;
}

QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    // The file object closes when the function returns, so the bytes are flushed before a caller
    // opens the path.
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    if (!ok)
        qFatal("writeFixture: cannot write %s", qPrintable(path));
    return path;
}

QString profileValue(const char *name)
{
    QString value;
    // The loop does not stop at a match, so the last detail of that name wins; with none the
    // result is empty.
    for (const ProfileDetail &d : OpenProfiler::instance().details())
        if (d.name == QLatin1String(name))
            value = d.value;
    return value;
}

// A `size` of zero or more cuts the stream to that many bytes, counted from its start with the
// header included; a negative one leaves it whole. An empty result means that the file could not
// be opened or no complete header was decoded.
QByteArray sortedRecordStream(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    DecodedBytes bytes;
    ChannelConstants constants;
    LogDecompressor decompressor;
    decompressor.decompressToBuffer(file, bytes, {}, constants);
    const FramePrefix prefix = parseAaFrameHeader(bytes.data(), qsizetype(bytes.size()));
    if (bytes.empty() || prefix.code != LogFileNoError || prefix.payloadEnd > bytes.data() + bytes.size())
        return {};
    const qsizetype first = prefix.payloadEnd - bytes.data();
    // A record without its marker ends the stream, with the records of the blocks it puts in doubt:
    // only the records before those are sorted and kept.
    qsizetype end = first;
    // Walks whole records while each begins with the marker, leaving `end` at the first that does
    // not or at a tail too short to be a record.
    while (qsizetype(bytes.size()) - end >= kRecordSize && bytes.data()[end] == kFrameMarker)
        end += kRecordSize;
    // If a full record's worth of bytes is left, the walk stopped at a missing marker and not at a
    // short tail, so the doubtful part has to go.
    if (qsizetype(bytes.size()) - end >= kRecordSize) {
        const auto from = qsizetype(decompressor.decodedBlocks().doubtFrom(size_t(end), size_t(first), kRecordSize));
        // Rounds down to whole records after the header: if doubt starts two and a half records
        // in, two are kept. If it starts at or before the first record, only the header remains.
        bytes.resize(size_t(from <= first ? first : first + (from - first) / kRecordSize * kRecordSize));
    }
    if (size >= 0 && size < qint64(bytes.size()))
        bytes.resize(size_t(size));
    // The division leaves an incomplete last record out of the sort, but its bytes stay at the end
    // of the result.
    stableSortRecords(bytes.data() + first, (qsizetype(bytes.size()) - first) / kRecordSize);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Hashes the raw bytes of the first `count` values, so 0.0 and -0.0 give different digests. The
// minimum keeps a count larger than the list from reading past its end.
QString digestOf(const QList<double> &list, qsizetype count)
{
    const qsizetype bytes = std::min(count, list.size()) * qsizetype(sizeof(double));
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(list.constData()), bytes),
                                 QCryptographicHash::Sha256)
            .toHex());
}

// What an open leaves for the rest of the program, as text: the code, the road it took, the
// header, the time range and count, and each channel's sample count with the digests of its times
// and values, in the store's order, with the first channel whose time list it shares.
QStringList describeOpen(const QString &path)
{
    LogFile log;
    const int code = int(log.open(path));
    QStringList lines{QStringLiteral("code %1").arg(code)};
    // After a failed open the description is the code line alone.
    if (code != LogFileNoError)
        return lines;
    const auto detail = std::find_if(OpenProfiler::instance().details().cbegin(),
                                     OpenProfiler::instance().details().cend(),
                                     [](const ProfileDetail &d) { return d.name == QLatin1String("decompressPath"); });
    lines << QStringLiteral("road %1").arg(detail != OpenProfiler::instance().details().cend() ? detail->value
                                                                                               : QString());
    // Serialised and written as hex, so a difference in any header field shows without listing the
    // fields here.
    lines << QStringLiteral("header %1")
                 .arg(QString::fromLatin1(QByteArray::fromStdString(log.header().SerializeAsString()).toHex()));
    lines << QStringLiteral("span %1 %2 samples %3 constants %4")
                 .arg(log.startTime())
                 .arg(log.endTime())
                 .arg(log.samples())
                 .arg(log.constants().size());
    QList<const QList<double> *> timeLists;
    for (KavoriId id : log.series().channelOrder) {
        const ChannelSeries *s = log.series().series(id);
        // Lists are matched by address and not by content, so two channels with equal times in
        // separate lists do not count as sharing.
        const qsizetype shared = timeLists.indexOf(s->times.get());
        if (shared < 0)
            timeLists.append(s->times.get());
        lines << QStringLiteral("channel %1 times of %2: %3 samples, times %4, values %5")
                     .arg(id.raw())
                     .arg(shared < 0 ? id.raw() : log.series().channelOrder.at(shared).raw())
                     .arg(s->sampleCount())
                     .arg(digestOf(*s->times, s->sampleCount()), digestOf(s->values, s->sampleCount()));
    }
    return lines;
}
