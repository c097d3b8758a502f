#include "compactlogreader.h"

#include "compactlogsinks.h"

#include "openprofiler.h"

#include <QDebug>
#include <QIODevice>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <lz4frame.h>
#include <zlib.h>
#include <zstd.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace compactlogloader {

namespace {

enum class Decode { Ok, NeedMore, Invalid };

// Warn-once sets shared by every read of the process.
struct WarnOnce
{
    QMutex mutex;
    QSet<quint32> missingReference;
    QSet<quint32> zeroTimestamp;

    bool first(QSet<quint32> &set, quint32 id)
    {
        QMutexLocker lock(&mutex);
        if (set.contains(id))
            return false;
        set.insert(id);
        return true;
    }
};

WarnOnce &warnOnce()
{
    static WarnOnce sets;
    return sets;
}

Decode varint64(const uint8_t *end, const uint8_t *&p, quint64 &value)
{
    value = 0;
    for (int i = 0; i < 10; ++i) {
        if (p >= end)
            return Decode::NeedMore;
        const uint8_t b = *p++;
        value |= quint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return Decode::Ok;
    }
    return Decode::Invalid;
}

Decode varint32(const uint8_t *end, const uint8_t *&p, quint32 &value)
{
    quint64 v = 0;
    for (int i = 0; i < 5; ++i) {
        if (p >= end)
            return Decode::NeedMore;
        const uint8_t b = *p++;
        v |= quint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            value = quint32(v);
            return Decode::Ok;
        }
    }
    return Decode::Invalid;
}

Decode decodeValues(const uint8_t *end, const uint8_t *&position, bool packed, int count,
                    std::vector<quint64> &values)
{
    values.clear();
    if (!packed) {
        const uint8_t *p = position;
        for (int i = 0; i < count; ++i) {
            quint64 v = 0;
            if (const Decode d = varint64(end, p, v); d != Decode::Ok)
                return d;
            values.push_back(v);
        }
        position = p;
        return Decode::Ok;
    }
    // Expand the zero runs step by step until the expanded bytes hold `count` whole varints;
    // varints already complete are not decoded again.
    thread_local std::vector<uint8_t> scratch;
    scratch.clear();
    const uint8_t *in = position;
    size_t decodedUpTo = 0;
    // No writer needs more than two input bytes per plain byte; a longer string (runs of
    // empty pairs) is corrupt, and would otherwise hold the rest of the body as one block.
    const size_t longest = 20 * size_t(count) + 32;
    while (true) {
        if (size_t(in - position) > longest)
            return Decode::Invalid;
        if (in >= end)
            return Decode::NeedMore;
        if (*in != 0) {
            scratch.push_back(*in);
            ++in;
        } else {
            if (in + 1 >= end)
                return Decode::NeedMore;
            scratch.insert(scratch.end(), size_t(in[1]), uint8_t(0));
            in += 2;
        }
        while (int(values.size()) < count) {
            const uint8_t *p = scratch.data() + decodedUpTo;
            quint64 v = 0;
            const Decode d = varint64(scratch.data() + scratch.size(), p, v);
            if (d == Decode::Invalid)
                return d;
            if (d == Decode::NeedMore)
                break;
            values.push_back(v);
            decodedUpTo = size_t(p - scratch.data());
        }
        if (int(values.size()) >= count) {
            position = in;
            return Decode::Ok;
        }
    }
}

quint32 readU32(const uint8_t *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint64 readU64(const uint8_t *p)
{
    return qFromLittleEndian<quint64>(p);
}

QString hexDump(const uint8_t *bytes, size_t count)
{
    QString out;
    out.reserve(int(count * 2 + count / 16));
    for (size_t i = 0; i < count; ++i) {
        out += QString::number(bytes[i], 16).rightJustified(2, QLatin1Char('0'));
        if ((i + 1) % 16 == 0)
            out += QLatin1Char(' ');
    }
    return out;
}

void recordConstant(const uint8_t *key, size_t keyLength, const uint8_t *value, size_t valueLength,
                    CompactLogConstants &constants)
{
    if (keyLength <= 6 || std::memcmp(key, "const:", 6) != 0)
        return;
    const QByteArray idText(reinterpret_cast<const char *>(key + 6), qsizetype(keyLength - 6));
    const QByteArray valueText(reinterpret_cast<const char *>(value), qsizetype(valueLength));
    bool idOk = false;
    bool valueOk = false;
    const uint id = idText.toUInt(&idOk, 10);
    const double constant = QLocale::c().toDouble(QLatin1String(valueText), &valueOk);
    if (idOk && valueOk && id != 0)
        constants.insert(id, constant);
}

struct Parser
{
    const uint8_t *buffer;
    size_t length;
    CompactLogSink &sink;
    CompactLogGroupTable &groups;
    ChecksumState &checksum;
    CompactLogTimeBase &timeBase;
    CompactLogConstants *constants;
    std::vector<quint64> raw;

    void cover(size_t offset, size_t blockLength)
    {
        checksum.crc = quint32(crc32(checksum.crc, buffer + offset, uInt(blockLength)));
        checksum.coveredLength += blockLength;
    }

    // Returns the block's length, 0 with `stop` set when it cannot be taken now.
    size_t groupDefinition(size_t offset, BlockStop &stop)
    {
        const size_t left = length - offset;
        stop = BlockStop::Incomplete;
        if (left < 7)
            return 0;
        const uint8_t *p = buffer + offset;
        CompactLogGroup group;
        group.id = readU32(p + 1);
        const int count = qFromLittleEndian<quint16>(p + 5);
        group.channels.reserve(size_t(count));
        size_t pos = 7;
        for (int i = 0; i < count; ++i) {
            if (pos + 6 > left)
                return 0;
            CompactLogChannel channel;
            channel.id = readU32(p + pos);
            channel.decimalPlaces = p[pos + 4];
            const size_t nameLength = p[pos + 5];
            pos += 6;
            if (pos + nameLength + 1 > left)
                return 0;
            channel.name = QByteArray(reinterpret_cast<const char *>(p + pos), qsizetype(nameLength));
            pos += nameLength;
            const size_t unitsLength = p[pos];
            ++pos;
            if (pos + unitsLength > left)
                return 0;
            channel.units = QByteArray(reinterpret_cast<const char *>(p + pos), qsizetype(unitsLength));
            pos += unitsLength;
            group.channels.push_back(std::move(channel));
        }
        if (pos + 4 > left)
            return 0;
        group.period = readU32(p + pos);
        pos += 4;
        std::vector<quint32> ids;
        ids.reserve(group.channels.size());
        for (const CompactLogChannel &c : group.channels)
            ids.push_back(c.id);
        sink.onGroupDefined(group.id, ids);
        groups.insert(group.id, std::move(group));
        stop = BlockStop::None;
        return pos;
    }

    size_t values(size_t offset, uint8_t tag, BlockStop &stop)
    {
        const size_t left = length - offset;
        stop = BlockStop::Incomplete;
        if (left < 5)
            return 0;
        const uint8_t *p = buffer + offset;
        const uint8_t *end = buffer + length;
        const quint32 groupId = readU32(p + 1);
        auto it = groups.find(groupId);
        if (it == groups.end()) {
            qWarning() << "compactlog: unknown groupId" << groupId << "at pos" << offset;
            stop = BlockStop::UnknownGroup;
            return 0;
        }
        CompactLogGroup &group = *it;
        const bool delta = (tag >> 3) == DeltaValuesBlock;
        const uint8_t *pos = p + 5;
        qint32 timeDelta = 0;
        quint64 absolute = 0;
        if (delta) {
            quint32 zz = 0;
            const Decode d = varint32(end, pos, zz);
            if (d != Decode::Ok) {
                stop = d == Decode::Invalid ? BlockStop::InvalidValues : BlockStop::Incomplete;
                if (d == Decode::Invalid)
                    qWarning() << "compactlog: incomplete/invalid values for group" << groupId << "at pos" << offset;
                return 0;
            }
            timeDelta = zigZagDecode32(zz);
        } else {
            if (left < 13)
                return 0;
            absolute = readU64(p + 5);
            pos = p + 13;
        }
        const Decode d = decodeValues(end, pos, tag & 1, int(group.channels.size()), raw);
        if (d != Decode::Ok) {
            qWarning() << "compactlog: incomplete/invalid values for group" << groupId << "at pos" << offset;
            stop = d == Decode::Invalid ? BlockStop::InvalidValues : BlockStop::Incomplete;
            return 0;
        }

        quint64 timestamp = 0;
        if (!delta) {
            timestamp = absolute;
        } else if (group.referenceTimestamp == 0) {
            if (warnOnce().first(warnOnce().missingReference, groupId))
                qWarning() << "compactlog: delta update for group" << groupId
                           << "but no reference timestamp available at pos" << offset;
        } else {
            const qint64 next = qint64(group.referenceTimestamp)
                + (qint64(group.period) + qint64(timeDelta)) * qint64(kTickNanoseconds);
            timestamp = next < 0 ? 0 : quint64(next);
        }
        group.referenceTimestamp = timestamp;
        quint64 time = 0;
        if (timestamp != 0) {
            time = timeBase.sinceBase(timestamp);
        } else if (warnOnce().first(warnOnce().zeroTimestamp, groupId)) {
            qWarning() << "compactlog: group" << groupId << "emitted frames with zero timestamp at pos" << offset;
        }

        sink.onFrameStart(groupId, time);
        for (size_t i = 0; i < group.channels.size(); ++i) {
            CompactLogChannel &channel = group.channels[i];
            const qint64 x = zigZagDecode64(raw[i]);
            if (delta)
                channel.currentValue = qint64(quint64(channel.currentValue) + quint64(x));
            else if (x != 0)
                channel.currentValue = x;
            sink.onSample(int(i), channel.id, time, double(channel.currentValue) * decimalFactor(channel.decimalPlaces));
        }
        sink.onFrameEnd(groupId);
        stop = BlockStop::None;
        return size_t(pos - p);
    }

    size_t event(size_t offset, BlockStop &stop)
    {
        if (length - offset < 17) {
            qWarning() << "compactlog: incomplete Event entry at pos" << offset;
            stop = BlockStop::Incomplete;
            return 0;
        }
        const uint8_t *p = buffer + offset;
        const quint64 timestamp = readU64(p + 1);
        const quint32 id = readU32(p + 9);
        const quint32 value = readU32(p + 13);
        quint64 time = 0;
        if (timestamp == 0)
            qWarning() << "compactlog: Event id" << id << "has zero timestamp at pos" << offset;
        else
            time = timeBase.sinceBase(timestamp);
        sink.onEvent(time, id, double(value));
        stop = BlockStop::None;
        return 17;
    }

    size_t meta(size_t offset, BlockStop &stop)
    {
        const size_t left = length - offset;
        stop = BlockStop::Incomplete;
        if (left < 3) {
            qWarning() << "compactlog: incomplete Meta entry at pos" << offset;
            return 0;
        }
        const uint8_t *p = buffer + offset;
        const size_t keyLength = p[1];
        if (2 + keyLength + 1 > left) {
            qWarning() << "compactlog: incomplete Meta key at pos" << offset;
            return 0;
        }
        const size_t valueLength = p[2 + keyLength];
        if (3 + keyLength + valueLength > left) {
            qWarning() << "compactlog: incomplete Meta value at pos" << offset;
            return 0;
        }
        if (constants)
            recordConstant(p + 2, keyLength, p + 3 + keyLength, valueLength, *constants);
        stop = BlockStop::None;
        return 3 + keyLength + valueLength;
    }

    // Checksum blocks are never covered themselves; a match starts a new covered run.
    size_t checksumBlock(size_t offset, BlockStop &stop)
    {
        stop = BlockStop::Incomplete;
        if (length - offset < 17)
            return 0;
        const uint8_t *p = buffer + offset;
        const quint32 stored = readU32(p + 9);
        if (stored != readU32(p + 13)) {
            qWarning() << "compactlog: checksum duplicated value mismatch at pos" << offset;
            stop = BlockStop::ChecksumMismatch;
            return 0;
        }
        if (stored != checksum.crc) {
            const size_t from = offset - size_t(std::min<quint64>(checksum.coveredLength, offset));
            const size_t dumped = size_t(std::min<quint64>(checksum.coveredLength, 64));
            const size_t available = std::min(dumped, length - from);
            qWarning() << "compactlog: crc mismatch for block ending at pos" << offset
                       << " expected=" << QString::number(stored, 16) << " got=" << QString::number(checksum.crc, 16)
                       << " blockLen=" << checksum.coveredLength << " sample=" << hexDump(buffer + from, available);
            stop = BlockStop::ChecksumMismatch;
            return 0;
        }
        checksum = ChecksumState();
        stop = BlockStop::None;
        return 17;
    }
};

} // namespace

quint64 CompactLogTimeBase::sinceBase(quint64 timestampNs)
{
    if (!set) {
        base = timestampNs;
        set = true;
        return 0;
    }
    return timestampNs < base ? 0 : (timestampNs - base) / 1000;
}

void CompactLogSink::onGroupDefined(quint32, const std::vector<quint32> &) {}
void CompactLogSink::onFrameStart(quint32, quint64) {}
void CompactLogSink::onSample(int, quint32 channelId, quint64 time, double value)
{
    onEvent(time, channelId, value);
}
void CompactLogSink::onFrameEnd(quint32) {}
bool CompactLogSink::wantsHeader() const
{
    return false;
}

double decimalFactor(quint8 decimalPlaces)
{
    static constexpr double table[16] = {1.0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    return decimalPlaces < 16 ? table[decimalPlaces] : std::pow(10.0, -double(decimalPlaces));
}

bool readVarint64(const uint8_t *, const uint8_t *end, const uint8_t *&position, quint64 &value)
{
    return varint64(end, position, value) == Decode::Ok;
}

bool readVarint32(const uint8_t *, const uint8_t *end, const uint8_t *&position, quint32 &value)
{
    return varint32(end, position, value) == Decode::Ok;
}

bool decodeCompactLogValues(const uint8_t *, const uint8_t *end, const uint8_t *&position, bool packed, int count,
                            std::vector<quint64> &values)
{
    return decodeValues(end, position, packed, count, values) == Decode::Ok;
}

BlockParseResult parseCompactLogBlocks(const uint8_t *buffer, size_t length, CompactLogSink &sink,
                                       CompactLogGroupTable &groups, ChecksumState &checksum,
                                       CompactLogTimeBase &timeBase, bool streaming,
                                       CompactLogConstants *constants)
{
    Parser parser{buffer, length, sink, groups, checksum, timeBase, constants, {}};
    size_t offset = 0;
    while (offset < length) {
        const uint8_t tag = buffer[offset];
        const uint8_t kind = tag >> 3;
        if (!streaming && tag >= 8 && kind != MetaBlock && kind != ChecksumBlock)
            return {offset, BlockStop::Incomplete};
        BlockStop stop = BlockStop::None;
        size_t blockLength = 0;
        switch (kind) {
        case GroupDefinitionBlock:
            blockLength = parser.groupDefinition(offset, stop);
            break;
        case DeltaValuesBlock:
        case AbsoluteValuesBlock:
            blockLength = parser.values(offset, tag, stop);
            break;
        case EventBlock:
            blockLength = parser.event(offset, stop);
            break;
        case MetaBlock:
            blockLength = parser.meta(offset, stop);
            break;
        case ChecksumBlock:
            blockLength = parser.checksumBlock(offset, stop);
            if (stop == BlockStop::None) {
                offset += blockLength;
                continue;
            }
            break;
        default:
            stop = BlockStop::UnknownTag;
            break;
        }
        if (stop != BlockStop::None)
            return {offset, stop};
        parser.cover(offset, blockLength);
        offset += blockLength;
    }
    return {length, BlockStop::None};
}

namespace {

// A data block at the front of the carry-over buffer: the header phase cannot take it.
bool dataBlockWaits(const std::vector<uint8_t> &carry)
{
    if (carry.empty())
        return false;
    const uint8_t kind = carry.front() >> 3;
    return carry.front() >= 8 && kind != MetaBlock && kind != ChecksumBlock;
}

int appendStreamHeaderIfWanted(CompactLogReadState &state);

void parsePass(CompactLogReadState &state)
{
    const BlockParseResult r = parseCompactLogBlocks(state.carry.data(), state.carry.size(), *state.sink, state.groups,
                                                     state.checksum, state.timeBase, state.streaming,
                                                     state.constants);
    state.stop = r.stop;
    if (r.consumed > 0) {
        state.carry.erase(state.carry.begin(), state.carry.begin() + qsizetype(r.consumed));
        state.consumedBytes += r.consumed;
    }
}

int enterStreaming(CompactLogReadState &state)
{
    if (const int code = appendStreamHeaderIfWanted(state); code != 0)
        return code;
    state.streaming = true;
    state.stop = BlockStop::None;
    return 0;
}

} // namespace

namespace {

int appendStreamHeaderIfWanted(CompactLogReadState &state)
{
    if (state.sink->wantsHeader() && state.output)
        return appendAaFrameHeader(*state.output, state.groups);
    return 0;
}

bool hardStop(BlockStop stop)
{
    return stop != BlockStop::None && stop != BlockStop::Incomplete;
}

} // namespace

int feedCompactLogChunk(const uint8_t *bytes, size_t length, CompactLogReadState &state)
{
    state.carry.insert(state.carry.end(), bytes, bytes + length);
    if (!state.streaming && !state.carry.empty()) {
        parsePass(state);
        if (hardStop(state.stop))
            return 0;
        // Data ahead of every group definition: the stream can never be read.
        if (state.groups.isEmpty())
            return dataBlockWaits(state.carry) ? 4 : 0;
        // The header lists every group defined ahead of the first data block, wherever the
        // chunk boundaries fall; a cut group definition waits for the next chunk.
        if (!dataBlockWaits(state.carry))
            return 0;
        if (const int code = enterStreaming(state); code != 0)
            return code;
    }
    if (state.streaming && !state.carry.empty())
        parsePass(state);
    return 0;
}

namespace {

struct Lz4ContextDeleter
{
    void operator()(LZ4F_dctx *c) const { LZ4F_freeDecompressionContext(c); }
};
struct ZstdContextDeleter
{
    void operator()(ZSTD_DStream *c) const { ZSTD_freeDStream(c); }
};

int blockErrorCode(const CompactLogReadState &state)
{
    const quint64 position = quint64(kHeaderSize) + state.consumedBytes;
    qWarning() << "compactlog: the block at stream position" << position << "cannot be read; reading stops there";
    return state.stop == BlockStop::ChecksumMismatch ? 2 : 16;
}

} // namespace

int readCompactLog(QIODevice *device, CompactLogSink &sink, std::vector<uint8_t> *output,
                   CompactLogConstants *constants, CompactLogGroupTable *groupsOut)
{
    if (!device || !device->isOpen())
        return 15;
    if (constants)
        constants->clear();
    if (!device->seek(0))
        return 15;
    const QByteArray header = device->read(kHeaderSize);
    if (header.size() < kMinHeaderSize)
        return 15;
    if (!header.startsWith("KALOG1.0") && !header.startsWith("KALOG1.1"))
        return 23;
    const uint8_t compression = uint8_t(header.at(26));

    const qint64 size = device->size();
    qint64 bodyEnd = size;
    if (size >= kTrailerSize && device->seek(size - kTrailerSize)) {
        const QByteArray trailer = device->read(16);
        if (trailer.size() == 16 && trailer.startsWith("KALOGIDX")) {
            const quint64 indexOffset = qFromLittleEndian<quint64>(trailer.constData() + 8);
            if (indexOffset >= quint64(kHeaderSize) && indexOffset < quint64(size))
                bodyEnd = qint64(indexOffset);
        }
    }
    if (bodyEnd > kHeaderSize && !device->seek(kHeaderSize))
        return 15;
    // The record buffer grows with what the blocks produce; reserving from the input size
    // would ask for forty times a large compressed file up front.
    if (output)
        output->clear();

    CompactLogReadState state;
    state.sink = &sink;
    state.output = output;
    state.constants = constants;

    std::unique_ptr<LZ4F_dctx, Lz4ContextDeleter> lz4;
    std::unique_ptr<ZSTD_DStream, ZstdContextDeleter> zstd;
    std::vector<uint8_t> decoded;
    if (compression == Lz4Frame) {
        LZ4F_dctx *context = nullptr;
        if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION)))
            return 14;
        lz4.reset(context);
        decoded.resize(decompressBufferSize(bodyEnd - kHeaderSize));
    } else if (compression == Zstandard) {
        zstd.reset(ZSTD_createDStream());
        if (!zstd)
            return 17;
        decoded.resize(decompressBufferSize(bodyEnd - kHeaderSize));
    } else if (compression != Stored) {
        return 17;
    }

    // Each decoded piece goes to the parser; a block that can never be read ends the read.
    auto feed = [&](const uint8_t *bytes, size_t length) -> int {
        if (length == 0)
            return 0;
        if (const int code = feedCompactLogChunk(bytes, length, state); code != 0)
            return code;
        return hardStop(state.stop) ? blockErrorCode(state) : 0;
    };

    bool zstdPending = false;
    auto zstdStep = [&](ZSTD_inBuffer &zin) -> int {
        ZSTD_outBuffer zout{decoded.data(), decoded.size(), 0};
        const size_t r = ZSTD_decompressStream(zstd.get(), &zout, &zin);
        if (ZSTD_isError(r)) {
            qWarning() << "compactlog: zstd decompression failed:" << ZSTD_getErrorName(r);
            return 17;
        }
        zstdPending = zout.pos > 0 && r != 0;
        return feed(decoded.data(), zout.pos);
    };

    QByteArray chunk;
    qint64 position = kHeaderSize;
    while (position < bodyEnd) {
        chunk = device->read(std::min(kReadChunkSize, bodyEnd - position));
        if (chunk.isEmpty())
            break;
        position += chunk.size();
        const auto *in = reinterpret_cast<const uint8_t *>(chunk.constData());
        const size_t inLength = size_t(chunk.size());
        if (compression == Stored) {
            if (const int code = feed(in, inLength); code != 0)
                return code;
            continue;
        }
        if (compression == Lz4Frame) {
            size_t used = 0;
            bool outputFull = false;
            // A full output buffer can leave decoded bytes inside the context: call again,
            // with no new input if need be, until it hands back less than a full buffer.
            while (used < inLength || outputFull) {
                size_t outSize = decoded.size();
                size_t inSize = inLength - used;
                const size_t hint = LZ4F_decompress(lz4.get(), decoded.data(), &outSize, in + used, &inSize, nullptr);
                if (LZ4F_isError(hint)) {
                    qWarning() << "compactlog: LZ4 decompression failed:" << LZ4F_getErrorName(hint);
                    return 14;
                }
                used += inSize;
                outputFull = outSize == decoded.size();
                if (const int code = feed(decoded.data(), outSize); code != 0)
                    return code;
                if (inSize == 0 && outSize == 0)
                    break;
            }
            continue;
        }
        ZSTD_inBuffer zin{in, inLength, 0};
        while (zin.pos < zin.size) {
            if (const int code = zstdStep(zin); code != 0)
                return code;
        }
    }
    if (compression == Zstandard) {
        // What the context still holds once the input is used up.
        ZSTD_inBuffer zin{nullptr, 0, 0};
        zstdPending = true;
        while (zstdPending) {
            if (const int code = zstdStep(zin); code != 0)
                return code;
        }
    }

    // A stream of group definitions alone: nothing is left to wait for.
    if (!state.streaming && !state.groups.isEmpty() && !dataBlockWaits(state.carry)) {
        if (const int code = enterStreaming(state); code != 0)
            return code;
    }
    if (!state.streaming)
        return 4;
    // Bytes left over are a last block cut short by the end of the file; it is dropped.
    if (groupsOut)
        *groupsOut = std::move(state.groups);
    OpenProfiler::instance().addCounter(QStringLiteral("compactlogCompression"), compression);
    if (output)
        OpenProfiler::instance().addCounter(QStringLiteral("decompressedBytes"), qint64(output->size()));
    return 0;
}

} // namespace compactlogloader
