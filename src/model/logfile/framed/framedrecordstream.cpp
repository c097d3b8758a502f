/*
 * Reads and writes the marker, varint length and payload that make up a header record, and hands
 * sample records to LogMessage::toAaFrame(). The memory and the stream readers get their bytes
 * differently but share finishVarint() and prefixAfterVarint(), so both report an unusable length
 * as 0 with LogFileBadLength. Parsing a prefix says nothing about whether the payload is there;
 * that is what the two checkAfterHeader functions are for.
 */
#include "framedrecordstream.h"

#include "log.pb.h"
#include "varint.h"

#include <QByteArray>
#include <QDataStream>

#include <algorithm>

namespace {

// Zero can stand for every invalid length because an empty payload is refused as well. 0x7FFFFFFF
// passes, 0x80000000 becomes 0, and bytesUsed is reported either way.
VarintResult finishVarint(int used, quint64 value, bool complete)
{
    VarintResult r;
    r.bytesUsed = used;
    r.value = (complete && value <= kMaxFrameLength) ? quint32(value) : 0;
    return r;
}

// A payload of 300 bytes has the varint AC 02, so its prefixLength is 1 + 2 = 3.
FramePrefix prefixAfterVarint(uint8_t marker, const VarintResult &v)
{
    FramePrefix f;
    f.marker = marker;
    f.prefixLength = 1 + v.bytesUsed;
    f.payloadLength = v.value;
    if (v.value == 0)
        f.code = LogFileBadLength;
    return f;
}

} // namespace

// A negative count is raised to 0, so the end of the input never lies before its start.
VarintResult parseVarint(const uint8_t *data, qsizetype available)
{
    const uint8_t *p = data;
    quint64 value = 0;
    // The last byte a length may take ends it whatever its top bit says.
    const varint::Decode d = varint::decode(data + std::max<qsizetype>(available, 0), p, value, kMaxVarintBytes);
    return finishVarint(int(p - data), value, d != varint::Decode::NeedMore);
}

VarintResult readVarint(QDataStream &in)
{
    quint64 value = 0;
    int used = 0;
    // Bytes are read singly because the varint's length shows only as it is read; taking more at
    // once would eat into the payload.
    while (used < kMaxVarintBytes) {
        char byte;
        if (in.readRawData(&byte, 1) != 1)
            return finishVarint(used, value, false);
        const bool more = varint::addByte(value, used, uint8_t(byte));
        ++used;
        if (!more)
            break;
    }
    return finishVarint(used, value, true);
}

FramePrefix parseAaFrameHeader(const uint8_t *data, qsizetype available)
{
    FramePrefix f;
    if (!data || available < 1) {
        f.code = LogFileBadMarker;
        return f;
    }
    f.marker = data[0];
    if (f.marker != kFrameMarker) {
        f.code = LogFileBadMarker;
        return f;
    }
    f = prefixAfterVarint(f.marker, parseVarint(data + 1, available - 1));
    if (f.code == LogFileNoError) {
        // payloadEnd comes from the stored length and is not compared with `available`, so it can
        // lie past the data. Run checkAfterHeader() before reading the payload.
        f.payloadBegin = data + f.prefixLength;
        f.payloadEnd = f.payloadBegin + f.payloadLength;
    }
    return f;
}

FramePrefix readAaFrameHeader(QDataStream &in)
{
    FramePrefix f;
    char marker;
    // An empty stream gives LogFileStreamFailed, where the memory form gives LogFileBadMarker for
    // empty input.
    if (in.readRawData(&marker, 1) != 1) {
        f.code = LogFileStreamFailed;
        return f;
    }
    f.marker = uint8_t(marker);
    if (f.marker != kFrameMarker) {
        f.code = LogFileBadMarker;
        return f;
    }
    return prefixAfterVarint(f.marker, readVarint(in));
}

LogFileError checkAfterHeader(const uint8_t *data, qint64 size, const uint8_t *payloadEnd)
{
    if (!data || !payloadEnd || size < 0 || payloadEnd < data)
        return LogFileHeaderOverrun;
    const qint64 headerBytes = payloadEnd - data;
    if (headerBytes > size)
        return LogFileHeaderOverrun;
    // This test must come before the last line, which reads the byte at payloadEnd: with 40 bytes
    // of data and a header ending at 40 there is no such byte.
    if (headerBytes == size)
        return LogFileNoRecords;
    return *payloadEnd == kFrameMarker ? LogFileNoError : LogFileHeaderOverrun;
}

LogFileError checkAfterHeaderInStream(QDataStream &in, const FramePrefix &prefix)
{
    if (prefix.payloadLength == 0)
        return LogFileBadLength;
    // An earlier stream error has to be caught here, since resetStatus() below would wipe it out.
    if (in.status() != QDataStream::Ok)
        return LogFileHeaderOverrun;
    in.startTransaction();
    LogFileError code = LogFileNoError;
    // All but the last payload byte are skipped; that one is read, so a real read shows that the
    // payload is complete.
    if (in.skipRawData(int(prefix.payloadLength - 1)) != int(prefix.payloadLength - 1)) {
        code = LogFileHeaderOverrun;
    } else {
        char last;
        if (in.readRawData(&last, 1) != 1) {
            code = LogFileHeaderOverrun;
        } else {
            char next;
            // A failed read here means that the stream ends behind the header, which is accepted;
            // only a byte other than the marker is an error.
            if (in.readRawData(&next, 1) == 1 && uint8_t(next) != kFrameMarker)
                code = LogFileHeaderOverrun;
        }
    }
    // A rollback marks the stream as short of data; the check itself consumed nothing.
    in.rollbackTransaction();
    // Without the reset, a later status check would report an error although the position was
    // restored.
    in.resetStatus();
    return code;
}

LogFileError writeVarintLength(QDataStream &out, quint32 value)
{
    QByteArray bytes;
    varint::append(bytes, value);
    out.writeRawData(bytes.constData(), int(bytes.size()));
    return out.status() == QDataStream::Ok ? LogFileNoError : LogFileStreamFailed;
}

LogFileError writeAaFrameHeader(QDataStream &out, quint32 length)
{
    // Refused before the marker goes out, because the readers take a length of 0 as invalid.
    if (length == 0)
        return LogFileBadLength;
    const char marker = char(kFrameMarker);
    out.writeRawData(&marker, 1);
    if (out.status() != QDataStream::Ok)
        return LogFileStreamFailed;
    return writeVarintLength(out, length);
}

void appendVarintLength(std::vector<uint8_t> &out, quint32 value)
{
    varint::append(out, value);
}

api::LogFileHeader plainLogFileHeader()
{
    api::LogFileHeader header;
    header.set_fileidentity(kLogFileIdentity);
    header.set_compressiontype(api::NoCompression);
    return header;
}

LogFileError writeHeaderRecord(QDataStream &out, const api::LogFileHeader &header)
{
    // The size goes in front of the payload, so it must be known first. Serializing also comes
    // before any write: when it fails, the stream is untouched. A size of 0 is turned down by
    // writeAaFrameHeader().
    const size_t size = header.ByteSizeLong();
    if (size > kMaxFrameLength)
        return LogFileHeaderNotDecoded;
    std::string payload;
    if (!header.SerializeToString(&payload) || payload.size() != size)
        return LogFileHeaderNotDecoded;
    if (const LogFileError code = writeAaFrameHeader(out, quint32(size)); code != LogFileNoError)
        return code;
    if (out.writeRawData(payload.data(), int(size)) != int(size))
        return LogFileStreamFailed;
    return LogFileNoError;
}

// On failure `out` has the size it came with, so records appended earlier are kept.
LogFileError appendHeaderRecord(std::vector<uint8_t> &out, const api::LogFileHeader &header)
{
    const size_t size = header.ByteSizeLong();
    if (size == 0)
        return LogFileBadLength;
    if (size > kMaxFrameLength)
        return LogFileHeaderNotDecoded;
    const size_t start = out.size();
    // Room for the longest varint is reserved, so the steps below cause no further reallocation.
    out.reserve(start + 1 + kMaxVarintBytes + size);
    out.push_back(kFrameMarker);
    appendVarintLength(out, quint32(size));
    // Taken after the varint, whose length varies: a payload of 127 bytes begins at start + 2, one
    // of 128 at start + 3.
    const size_t payloadAt = out.size();
    out.resize(payloadAt + size);
    if (!header.SerializeToArray(out.data() + payloadAt, int(size))) {
        out.resize(start);
        return LogFileHeaderNotDecoded;
    }
    return LogFileNoError;
}

void appendRecord(std::vector<uint8_t> &out, const LogMessage &message)
{
    const size_t at = out.size();
    out.resize(at + kRecordSize);
    // The address is taken after the resize, which may have moved the buffer.
    message.toAaFrame(out.data() + at, kRecordSize);
}

LogFileError writeRecord(QDataStream &out, const LogMessage &message)
{
    uint8_t record[kRecordSize];
    message.toAaFrame(record, kRecordSize);
    // A write that fails partway is reported but not taken back, so the stream may end in a piece
    // of a record.
    if (out.writeRawData(reinterpret_cast<const char *>(record), kRecordSize) != kRecordSize
        || out.status() != QDataStream::Ok)
        return LogFileStreamFailed;
    return LogFileNoError;
}
