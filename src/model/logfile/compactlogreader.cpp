#include "compactlogreader.h"

#include "compactlogsinks.h"
#include "crc32.h"
#include "decodesteps.h"
#include "logfileerror.h"
#include "mappedfile.h"
#include "varint.h"

#include "openprofiler.h"
#include "threadlimit.h"

#include <QDebug>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <lz4frame.h>
#include <zstd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace compactlogloader {

namespace {

using varint::Decode;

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

inline Decode varint64(const uint8_t *end, const uint8_t *&p, quint64 &value)
{
    return varint::decode(end, p, value, varint::kMaxBytes64);
}

inline Decode varint32(const uint8_t *end, const uint8_t *&p, quint32 &value)
{
    quint64 v = 0;
    const Decode d = varint::decode(end, p, v, varint::kMaxBytes32);
    value = quint32(v);
    return d;
}

Decode decodePackedValues(const uint8_t *end, const uint8_t *&position, int count, std::vector<quint64> &values);

inline Decode decodeValues(const uint8_t *end, const uint8_t *&position, bool packed, int count,
                           std::vector<quint64> &values)
{
    if (packed)
        return decodePackedValues(end, position, count, values);
    values.resize(size_t(count));
    const uint8_t *p = position;
    for (int i = 0; i < count; ++i) {
        if (const Decode d = varint64(end, p, values[size_t(i)]); d != Decode::Ok) {
            values.clear();
            return d;
        }
    }
    position = p;
    return Decode::Ok;
}

Decode decodePackedValues(const uint8_t *end, const uint8_t *&position, int count, std::vector<quint64> &values)
{
    values.clear();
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

// A warning of a values or event block found on a thread that parses some of the groups, said
// later, in stream order, by the thread that reads the log.
struct Note
{
    enum Kind : uint8_t {
        MissingReference,
        ZeroTimestamp,
        ZeroEventTimestamp,
    };
    size_t offset;
    quint32 id;
    Kind kind;
};
using Notes = std::vector<Note>;

void warn(const Note &note)
{
    switch (note.kind) {
    case Note::MissingReference:
        qWarning() << "compactlog: delta update for group" << note.id
                   << "but no reference timestamp available at pos" << note.offset;
        break;
    case Note::ZeroTimestamp:
        qWarning() << "compactlog: group" << note.id << "emitted frames with zero timestamp at pos" << note.offset;
        break;
    case Note::ZeroEventTimestamp:
        qWarning() << "compactlog: Event id" << note.id << "has zero timestamp at pos" << note.offset;
        break;
    }
}

// A series sink's lane: the frames of the lane's groups go to it without a virtual call.
struct LaneSink
{
    SeriesSink &series;
    SeriesSink::Lane &lane;
    void appendFrame(quint32 groupId, quint64 time, const double *values, size_t count)
    {
        series.appendFrame(lane, groupId, time, values, count);
    }
};

// On the series sink's road the frames go to it without a virtual call.
template<typename Sink>
struct Parser
{
    Sink &sink;
    const uint8_t *buffer;
    size_t length;
    CompactLogReadState &state;
    std::vector<quint64> &raw;
    std::vector<double> &frame;
    SmallIdCache<CompactLogGroup> &groupCache;
    // Where warnings wait to be said in order, or null to say them at once.
    Notes *notes = nullptr;
    // Start of the blocks not yet added to the checksum: runs are checksummed whole, when a
    // checksum block or the end of the parse closes them.
    size_t coverFrom = 0;
    // The time base the values blocks count from, when not the state's own.
    CompactLogTimeBase *timeBase = nullptr;

    void say(const Note &note)
    {
        if (notes)
            notes->push_back(note);
        else
            warn(note);
    }

    void cover(size_t upTo)
    {
        if (upTo > coverFrom) {
            state.checksum.crc = Crc32::update(state.checksum.crc, buffer + coverFrom, upTo - coverFrom);
            state.checksum.coveredLength += upTo - coverFrom;
        }
        coverFrom = upTo;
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
            channel.factor = decimalFactor(channel.decimalPlaces);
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
        group.channelIds.reserve(group.channels.size());
        group.channelCount = group.channels.size();
        if (group.channelCount > 1)
            group.manyValues.resize(group.channelCount);
        for (size_t i = 0; i < group.channelCount; ++i) {
            group.channelIds.push_back(group.channels[i].id);
            group.values()[i].factor = group.channels[i].factor;
        }
        sink.onGroupDefined(group.id, group.channelIds, group.period);
        groupCache.clear();
        state.groups.insert(group.id, std::move(group));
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
        // Threads parsing groups apart look groups up at once: the table is only read.
        CompactLogGroup *found = groupCache.find(groupId, [this](quint32 id) {
            auto it = state.groups.constFind(id);
            return it == state.groups.constEnd() ? nullptr : const_cast<CompactLogGroup *>(&*it);
        });
        if (!found) {
            qWarning() << "compactlog: unknown groupId" << groupId << "at pos" << offset;
            stop = BlockStop::UnknownGroup;
            return 0;
        }
        CompactLogGroup &group = *found;
        // A bound group's state is in its record, not in the group.
        if constexpr (std::is_same_v<Sink, SeriesSink>)
            sink.unbindOne(groupId);
        const bool delta = (tag >> 3) == DeltaValuesBlock;
        const uint8_t *pos = p + 5;
        qint32 timeDelta = 0;
        quint64 absolute = 0;
        // A block cut by the end of the window waits for the next one; only bytes that can
        // never be a block are worth a warning.
        auto failed = [&](Decode d) {
            if (d == Decode::Invalid) {
                qWarning() << "compactlog: invalid values for group" << groupId << "at pos" << offset;
                stop = BlockStop::InvalidValues;
            }
            return size_t(0);
        };
        if (delta) {
            quint32 zz = 0;
            if (const Decode d = varint32(end, pos, zz); d != Decode::Ok)
                return failed(d);
            timeDelta = varint::zigZagDecode32(zz);
        } else {
            if (left < 13)
                return 0;
            absolute = readU64(p + 5);
            pos = p + 13;
        }
        const size_t count = group.channelCount;
        // Most groups of a device log hold one channel: its value needs no list.
        quint64 one = 0;
        const quint64 *decoded = &one;
        if (count == 1 && !(tag & 1)) {
            if (const Decode d = varint64(end, pos, one); d != Decode::Ok)
                return failed(d);
        } else {
            if (const Decode d = decodeValues(end, pos, tag & 1, int(count), raw); d != Decode::Ok)
                return failed(d);
            decoded = raw.data();
        }

        quint64 timestamp = 0;
        if (!delta) {
            timestamp = absolute;
        } else if (group.referenceTimestamp == 0) {
            if (warnOnce().first(warnOnce().missingReference, groupId))
                say({offset, groupId, Note::MissingReference});
        } else {
            const qint64 next = deltaTimestamp(group.referenceTimestamp, group.period, timeDelta);
            timestamp = next < 0 ? 0 : quint64(next);
        }
        group.referenceTimestamp = timestamp;
        quint64 time = 0;
        if (timestamp != 0) {
            time = (timeBase ? *timeBase : state.timeBase).sinceBase(timestamp);
        } else if (warnOnce().first(warnOnce().zeroTimestamp, groupId)) {
            say({offset, groupId, Note::ZeroTimestamp});
        }

        if (frame.size() < count)
            frame.resize(count);
        CompactLogValue *values = group.values();
        for (size_t i = 0; i < count; ++i) {
            CompactLogValue &value = values[i];
            const qint64 x = varint::zigZagDecode64(decoded[i]);
            if (delta)
                value.current = qint64(quint64(value.current) + quint64(x));
            else if (x != 0)
                value.current = x;
            frame[i] = double(value.current) * value.factor;
        }
        if constexpr (std::is_same_v<Sink, SeriesSink>) {
            // The next block's group, while this one's values go out: hundreds of groups take
            // turns, so their state is seldom in the nearest cache.
            if (end - pos >= 5 && (*pos >> 3 == DeltaValuesBlock || *pos >> 3 == AbsoluteValuesBlock)) {
                const quint32 nextId = readU32(pos + 1);
                if (const CompactLogGroup *next = groupCache.peek(nextId))
                    __builtin_prefetch(next);
                sink.prefetchGroup(nextId);
            }
            sink.appendFrame(groupId, time, frame.data(), count);
        } else if constexpr (std::is_same_v<Sink, LaneSink>)
            sink.appendFrame(groupId, time, frame.data(), count);
        else
            sink.onFrame(groupId, time, group.channelIds.data(), frame.data(), count);
        stop = BlockStop::None;
        return size_t(pos - p);
    }

    // The time of a delta block of `group`: one period on from the group's last, plus the
    // block's own step, in nanoseconds; before 0 for a step back past the start.
    static qint64 deltaTimestamp(quint64 referenceTimestamp, qint64 period, qint32 timeDelta)
    {
        return qint64(referenceTimestamp) + (period + qint64(timeDelta)) * qint64(kTickNanoseconds);
    }

    // Plain delta blocks of one-channel groups, the most of a log, from `offset` on. A block
    // whose group has a time and a series already, and whose varints are short, is read and
    // stored here with no branch on its varints' lengths, its group's state and its series'
    // ends in one record (SeriesSink::OneValueRecord); any other goes through values().
    // Returns where the run stopped; `stop` is set when a block of it could not be taken.
    size_t oneValueRun(size_t offset, BlockStop &stop)
    {
        while (length - offset >= kShortBlockRoom) {
            const uint8_t *p = buffer + offset;
            if ((p[0] >> 3) != DeltaValuesBlock || (p[0] & 1))
                return offset;
            const quint32 groupId = readU32(p + 1);
            SeriesSink::OneValueRecord *record = sink.boundOne(groupId);
            if (!record) {
                CompactLogGroup *group = groupCache.peek(groupId);
                if (!group || !(record = sink.bindOne(groupId, *group, timeBase ? *timeBase : state.timeBase)))
                    return offset;
            }
            size_t taken = oneValueDelta(p, *record);
            if (taken == 0) {
                taken = values(offset, p[0], stop);
                if (stop != BlockStop::None)
                    return offset;
            }
            offset += taken;
        }
        return offset;
    }

    // What oneValueDelta may read: its block, of at most 20 bytes, and whole loads of its varints.
    static constexpr size_t kShortBlockRoom = 5 + 16 + 8;

    // One plain delta block of a bound group, at least kShortBlockRoom bytes before the end, as
    // values() reads it, when the block's varints take 8 bytes at most: its length, or 0, with
    // nothing read, for a block values() must take.
    //
    // Most time steps take one byte and most values up to four: those are decoded on shorter
    // roads, each taken on one well-foreseen branch.
    size_t oneValueDelta(const uint8_t *p, SeriesSink::OneValueRecord &record)
    {
#ifdef __SSE2__
        const quint32 ends =
            ~quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 5)))) & 0xFFFF;
        const quint32 rest = ends & (ends - 1);
        const int first = __builtin_ctz(ends | 0x10000);
        const int second = __builtin_ctz(rest | 0x10000);
        const int valueBytes = second - first;
        if (first >= varint::kMaxBytes32 || valueBytes > 8)
            return 0;
        const size_t blockLength = size_t(5 + second + 1);
        quint32 step = p[5];
        if (Q_UNLIKELY(first != 0))
            step = quint32(varint::decodeShort(p + 5, first + 1));
        const qint32 timeDelta = varint::zigZagDecode32(step);
        const uint8_t *value = p + 6 + first;
        const quint64 raw = Q_LIKELY(valueBytes <= 4) ? varint::decodeShort4(value, valueBytes)
                                                      : varint::decodeShort(value, valueBytes);
        const qint64 x = varint::zigZagDecode64(raw);
        // The group's time steps on in microseconds since the base. Within 0 to kMostMicros
        // deltaTimestamp's figure is the timestamp the count stands for, after the base and
        // above 0; a time before the base, or far past it, is left to values().
        const qint64 micros = record.micros + (qint64(record.period) + timeDelta) * qint64(kTickMicroseconds);
        if (quint64(micros) > quint64(CompactLogTimeBase::kMostMicros))
            return 0;
        record.micros = micros;
        record.current = qint64(quint64(record.current) + quint64(x));
        sink.appendOne(record, quint64(micros), double(record.current) * record.factor);
        return blockLength;
#else
        Q_UNUSED(p);
        Q_UNUSED(record);
        return 0;
#endif
    }

    size_t event(size_t offset, BlockStop &stop)
    {
        if (length - offset < 17) {
            stop = BlockStop::Incomplete;
            return 0;
        }
        const uint8_t *p = buffer + offset;
        const quint64 timestamp = readU64(p + 1);
        const quint32 id = readU32(p + 9);
        const quint32 value = readU32(p + 13);
        quint64 time = 0;
        if (timestamp == 0)
            say({offset, id, Note::ZeroEventTimestamp});
        else
            time = state.timeBase.sinceBase(timestamp);
        sink.onEvent(time, id, double(value));
        stop = BlockStop::None;
        return 17;
    }

    size_t meta(size_t offset, BlockStop &stop)
    {
        const size_t left = length - offset;
        stop = BlockStop::Incomplete;
        if (left < 3)
            return 0;
        const uint8_t *p = buffer + offset;
        const size_t keyLength = p[1];
        if (2 + keyLength + 1 > left)
            return 0;
        const size_t valueLength = p[2 + keyLength];
        if (3 + keyLength + valueLength > left)
            return 0;
        if (state.constants)
            recordConstant(p + 2, keyLength, p + 3 + keyLength, valueLength, *state.constants);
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
        cover(offset);
        ChecksumState &checksum = state.checksum;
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
        coverFrom = offset + 17;
        stop = BlockStop::None;
        return 17;
    }
};

} // namespace

void CompactLogSink::onGroupDefined(quint32, const std::vector<quint32> &, quint32) { }
void CompactLogSink::onFrameStart(quint32, quint64) { }
void CompactLogSink::onSample(int, quint32 channelId, quint64 time, double value)
{
    onEvent(time, channelId, value);
}
void CompactLogSink::onFrameEnd(quint32) { }
void CompactLogSink::onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values,
                             size_t count)
{
    onFrameStart(groupId, time);
    for (size_t i = 0; i < count; ++i)
        onSample(int(i), channelIds[i], time, values[i]);
    onFrameEnd(groupId);
}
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

namespace {

bool isDataBlock(uint8_t tag)
{
    const uint8_t kind = tag >> 3;
    return tag >= 8 && kind != MetaBlock && kind != ChecksumBlock;
}

bool hardStop(BlockStop stop)
{
    return stop != BlockStop::None && stop != BlockStop::Incomplete;
}

int enterStreaming(CompactLogReadState &state)
{
    if (state.sink->wantsHeader() && state.output) {
        if (const int code = appendAaFrameHeader(*state.output, state.groups); code != LogFileNoError)
            return code;
    }
    state.streaming = true;
    state.stop = BlockStop::None;
    return LogFileNoError;
}

} // namespace

namespace {

// From `start` on: the blocks before it were taken already, and their checksum covered.
template<typename Sink>
BlockParseResult parseBlocks(Sink &sink, const uint8_t *buffer, size_t length, CompactLogReadState &state,
                             size_t start = 0)
{
    Parser<Sink> parser{sink, buffer, length, state, state.raw, state.frame, state.groupCache};
    parser.coverFrom = start;
    size_t offset = start;
    BlockStop stop = BlockStop::None;
    while (offset < length) {
        if constexpr (std::is_same_v<Sink, SeriesSink>) {
            if (state.streaming) {
                offset = parser.oneValueRun(offset, stop);
                if (stop != BlockStop::None || offset >= length)
                    break;
            }
        }
        const uint8_t tag = buffer[offset];
        if (!state.streaming && isDataBlock(tag)) {
            stop = BlockStop::Incomplete;
            break;
        }
        size_t blockLength = 0;
        switch (tag >> 3) {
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
            break;
        default:
            stop = BlockStop::UnknownTag;
            break;
        }
        if (stop != BlockStop::None)
            break;
        offset += blockLength;
    }
    parser.cover(offset);
    // The groups' threads may take the next blocks: they read the groups and their series.
    if constexpr (std::is_same_v<Sink, SeriesSink>) {
        if (state.lanes)
            sink.unbindAll();
    }
    return {offset, stop};
}

// Moves past one varint as varint::decode reads it, without its value.
inline Decode skipVarint(const uint8_t *end, const uint8_t *&p, int maxBytes)
{
    return varint::skipBytewise(end, p, 1, maxBytes);
}

// A delta block's time step and `count` plain values, as skipVarint takes each. Most blocks of a
// log hold one value, and their two varints end within 16 bytes: the first pass then finds the
// block's end from the two lowest clear top bits, without a branch on the varints' lengths.
inline Decode skipDeltaAndValues(const uint8_t *end, const uint8_t *&pos, size_t count)
{
#ifdef __SSE2__
    if (end - pos >= 16) {
        const quint32 ends =
            ~quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pos)))) & 0xFFFF;
        const int first = __builtin_ctz(ends | 0x10000);
        if (first < varint::kMaxBytes32) {
            if (const quint32 rest = ends & (ends - 1); count == 1 && rest) {
                if (const int second = __builtin_ctz(rest); second - first <= varint::kMaxBytes64) {
                    pos += second + 1;
                    return Decode::Ok;
                }
            }
            pos += first + 1;
            return varint::skip(end, pos, count, varint::kMaxBytes64);
        }
    }
#endif
    if (const Decode d = skipVarint(end, pos, varint::kMaxBytes32); d != Decode::Ok)
        return d;
    return varint::skip(end, pos, count, varint::kMaxBytes64);
}

// Threads that each run one lane's share of the jobs handed out, in order, each at its own pace:
// a lane goes on to the next job while others are still at this one, so that one lane slow on a
// piece holds no other back. They start once for the read and sleep while no job waits. A lane no
// thread could be had for runs its share on the caller's thread, as the job is handed out.
class LaneCrew
{
public:
    // Runs lane `lane`'s share of job `job`.
    using Work = std::function<void(int lane, quint64 job)>;

    LaneCrew(int lanes, Work work) : m_lanes(lanes), m_work(std::move(work))
    {
        m_done.reserve(size_t(lanes));
        for (int lane = 0; lane < lanes; ++lane) {
            m_done.push_back(0);
            try {
                m_threads.emplace_back([this, lane] { serve(lane); });
            } catch (const std::system_error &) {
                m_done.pop_back();
                break;
            }
        }
    }
    ~LaneCrew()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_more.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Hands out the next job: its number, counted from 0.
    quint64 start()
    {
        quint64 job = 0;
        {
            std::lock_guard lock(m_mutex);
            job = m_published++;
        }
        m_more.notify_all();
        for (int lane = int(m_threads.size()); lane < m_lanes; ++lane) {
            try {
                m_work(lane, job);
            } catch (...) {
                if (!m_inlineFailure)
                    m_inlineFailure = std::current_exception();
            }
        }
        return job;
    }

    // Returns once every lane is done with job `job` (and so with those before it); what a lane
    // threw (memory running out while its series grow) is thrown here, unless `quietly`.
    void waitFor(quint64 job, bool quietly = false)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return std::all_of(m_done.cbegin(), m_done.cend(), [job](quint64 done) { return done > job; });
        });
        std::exception_ptr failure = m_inlineFailure ? m_inlineFailure : m_failure;
        m_inlineFailure = nullptr;
        m_failure = nullptr;
        if (failure && !quietly)
            std::rethrow_exception(failure);
    }

private:
    void serve(int lane)
    {
        quint64 next = 0;
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_more.wait(lock, [&] { return m_stopping || m_published > next; });
                if (m_stopping)
                    return;
            }
            std::exception_ptr failure;
            try {
                m_work(lane, next);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                if (failure && !m_failure)
                    m_failure = failure;
                m_done[size_t(lane)] = ++next;
            }
            m_changed.notify_one();
        }
    }

    const int m_lanes;
    const Work m_work;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::condition_variable m_changed; // only the reading thread waits on it
    quint64 m_published = 0;
    std::vector<quint64> m_done; // by lane with a thread: the jobs it has done
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::exception_ptr m_inlineFailure;
};

// The pieces of the body the lanes may be at while the first pass reads the next: the reader
// keeps that many before the one it parses.
constexpr int kPiecesAtLanes = 4;

// What a group weighs in the lanes' shares for its own state, in values a tick: ten a second.
constexpr double kGroupWeight = 0.001;

// Past six lanes the series' page faults contend in the kernel, and the first pass bounds the read
// anyway: more lanes only take more memory for their time lists.
constexpr int kMostLanes = 6;

} // namespace

// The values blocks of a streaming read, parsed and stored by group on several threads. A first
// pass on the reading thread finds where each block starts and takes, in stream order, all that
// is shared or depends on order: the time base, events, constants and checksum runs. The lanes
// then parse their own groups' blocks, in order, into their own series, while the first pass
// goes on over the next piece; the warnings of a piece are said in stream order once every lane
// is done with it. Whatever a lane cannot take exactly (a group defined while values flow, a
// block that does not parse, a checksum that does not match) goes to the one-thread parser, from
// that block to the end of the read.
class CompactLogGroupLanes
{
public:
    CompactLogGroupLanes(SeriesSink &series, int lanes) : m_series(series), m_laneCount(std::min(lanes, kMostLanes))
    { }
    ~CompactLogGroupLanes()
    {
        if (m_crew && m_retired < m_handedOut)
            m_crew->waitFor(m_handedOut - 1, true);
    }

    // Bytes that stay where they are until kPiecesAtLanes more parses of such bytes have begun (a
    // piece of the body, not the window that joins two) may still be read by the lanes when
    // parse returns.
    void setBytesLast(bool last) { m_bytesLast = last; }
    BlockParseResult parse(const uint8_t *buffer, size_t length, CompactLogReadState &state);
    // Sends what waits to the lanes, waits for them and says the warnings of what they parsed.
    // `quietly` when the read is given up on already: what waits is dropped, and a lane's failure
    // is not thrown.
    void settle(bool quietly = false);

private:
    struct Route
    {
        size_t channelCount = 0;
        int lane = 0;
    };
    // A piece's blocks of one lane, by offset.
    struct Offsets
    {
        std::unique_ptr<uint32_t[]> at;
        size_t capacity = 0;
        size_t count = 0;
    };
    // What one parse took, by slot: the first pass fills a free slot while the lanes read others.
    // A job is one parse, or a kept one and the next.
    static constexpr int kSlots = 2 * kPiecesAtLanes + 2;
    struct Slot
    {
        const uint8_t *buffer = nullptr;
        size_t length = 0;
        Notes notes; // the first pass's
        std::vector<uint8_t> copy; // of bytes that do not stay
        bool busy = false;
    };
    struct Job
    {
        int parts[2] = {-1, -1};
        int count = 0;
        // The state's, once the first pass is through the job's blocks: a block whose time
        // counts from it comes after the block that set it.
        CompactLogTimeBase timeBase;
    };
    // One lane's work, on lines of its own, as each lane writes its scratch.
    struct alignas(64) LaneWork
    {
        SeriesSink::Lane *seriesLane = nullptr;
        Offsets offsets[kSlots];
        Notes notes[kSlots];
        std::vector<quint64> raw;
        std::vector<double> frame;
        SmallIdCache<CompactLogGroup> groupCache;
        // The job's time base, read on the lane's own line: the state's line is written by the
        // first pass.
        CompactLogTimeBase timeBase;
    };

    void plan(const CompactLogReadState &state);
    size_t oneValueRun(const uint8_t *buffer, size_t length, size_t offset, uint32_t **cursor) const;
    Decode skipValues(const uint8_t *end, const uint8_t *&pos, bool packed, size_t count);
    // Hands the lanes the slots waiting, the kept one first.
    void dispatch(int slot);
    void runJob(int lane, quint64 job);
    // Waits for the oldest job the lanes have, and says its warnings.
    void retire(bool quietly);
    void wait(bool quietly);

    SeriesSink &m_series;
    const int m_laneCount;
    bool m_planned = false;
    bool m_oneThread = false;
    bool m_bytesLast = false;
    QHash<quint32, Route> m_routes;
    SmallIdCache<Route> m_routeCache;
    // By group id: one more than the lane of a group of one channel, 0 for any other.
    std::vector<uint8_t> m_oneValueLane;
    std::vector<LaneWork> m_lanes;
    std::unique_ptr<LaneCrew> m_crew;
    CompactLogReadState *m_state = nullptr;
    Slot m_slots[kSlots];
    // The jobs handed out, by number modulo kPiecesAtLanes + 1, and those retired.
    Job m_jobs[kPiecesAtLanes + 1];
    quint64 m_handedOut = 0;
    quint64 m_retired = 0;
    // A parse of bytes that do not stay (the window that joins two pieces) is kept, with a copy
    // of its bytes, and goes to the lanes with the next parse: a round of its own would hold the
    // first pass of the next piece back until the lanes are done with this one.
    int m_kept = -1;
    std::vector<quint64> m_scratch;
};

// Groups go to lanes by the values they bring a second (channels over period), in runs of one
// period, so that groups of one rate and phase mostly share a lane and its time list. Each group
// weighs a little more besides: a lane of many slow groups holds more state, and each of its
// blocks takes longer (on a log of two hundred one-channel groups, the lane of the slowest took
// a third longer than the others with values alone).
void CompactLogGroupLanes::plan(const CompactLogReadState &state)
{
    m_planned = true;
    const int lanes = int(std::min<qsizetype>(m_laneCount, state.groups.size()));
    if (lanes < 2) {
        m_oneThread = true;
        return;
    }
    struct Weighed
    {
        quint32 period;
        quint32 id;
        size_t channelCount;
        double weight;
    };
    std::vector<Weighed> groups;
    double total = 0;
    for (auto it = state.groups.cbegin(); it != state.groups.cend(); ++it) {
        const double weight =
            double(std::max<size_t>(it->channelCount, 1)) / double(std::max<quint32>(it->period, 1)) + kGroupWeight;
        groups.push_back({it->period, it.key(), it->channelCount, weight});
        total += weight;
    }
    std::sort(groups.begin(), groups.end(), [](const Weighed &a, const Weighed &b) {
        return a.period != b.period ? a.period < b.period : a.id < b.id;
    });
    double before = 0;
    for (const Weighed &group : groups) {
        const int lane = std::min(lanes - 1, int((before + group.weight / 2) * lanes / total));
        before += group.weight;
        m_routes.insert(group.id, Route{group.channelCount, lane});
        if (group.channelCount == 1 && group.id < SmallIdCache<Route>::kLimit) {
            if (group.id >= m_oneValueLane.size())
                m_oneValueLane.resize(size_t(group.id) + 1, 0);
            m_oneValueLane[group.id] = uint8_t(lane + 1);
        }
    }
    m_lanes.resize(size_t(lanes));
    for (int lane = 0; lane < lanes; ++lane)
        m_lanes[size_t(lane)].seriesLane = &m_series.lane(size_t(lane));
    m_crew = std::make_unique<LaneCrew>(lanes, [this](int lane, quint64 job) { runJob(lane, job); });
    OpenProfiler::instance().addCounter(QStringLiteral("compactlogLanes"), lanes);
}

// The plain delta blocks of one value, the most of a log, from `offset` on, while they come:
// their starts and lanes found from where the varints end in 64 bytes at a time, with no branch
// on the varints' lengths. Stops at the first block it cannot take so (another kind, a group of
// other channels, a varint too long, the last 64 bytes), which the loop of parse takes.
size_t CompactLogGroupLanes::oneValueRun(const uint8_t *buffer, size_t length, size_t offset, uint32_t **cursor) const
{
#ifdef __SSE2__
    const uint8_t *lanes = m_oneValueLane.data();
    const size_t known = m_oneValueLane.size();
    // One more than the lane of a block the run takes, 0 otherwise.
    const auto laneOf = [&](const uint8_t *p) -> unsigned {
        if ((p[0] >> 3) != DeltaValuesBlock || (p[0] & 1))
            return 0;
        const quint32 id = readU32(p + 1);
        return id < known ? lanes[id] : 0;
    };
    while (length - offset >= 64 && laneOf(buffer + offset)) {
        const uint8_t *window = buffer + offset;
        quint64 top = 0;
        for (int i = 0; i < 4; ++i)
            top |= quint64(quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(window + 16 * i)))))
                << (16 * i);
        const quint64 ends = ~top;
        size_t at = 0;
        // Each block whose varints end in the window; the block cut by its end starts the next.
        while (at + 5 < 64) {
            const unsigned lane = laneOf(window + at);
            if (!lane)
                return offset + at;
            const quint64 after = ends >> (at + 5);
            const quint64 rest = after & (after - 1);
            if (rest == 0)
                break;
            const int first = __builtin_ctzll(after);
            const int second = __builtin_ctzll(rest);
            if (first >= varint::kMaxBytes32 || second - first > varint::kMaxBytes64)
                return offset + at;
            *cursor[lane - 1]++ = uint32_t(offset + at);
            at += 5 + size_t(second) + 1;
        }
        // A block that does not end within 64 bytes is not one of these.
        if (at == 0)
            return offset;
        offset += at;
    }
#else
    Q_UNUSED(buffer);
    Q_UNUSED(length);
    Q_UNUSED(cursor);
#endif
    return offset;
}

// What decodeValues reads, without keeping the values of a plain list.
Decode CompactLogGroupLanes::skipValues(const uint8_t *end, const uint8_t *&pos, bool packed, size_t count)
{
    if (packed)
        return decodePackedValues(end, pos, int(count), m_scratch);
    return varint::skip(end, pos, count, varint::kMaxBytes64);
}

void CompactLogGroupLanes::retire(bool quietly)
{
    const Job &job = m_jobs[m_retired % (kPiecesAtLanes + 1)];
    for (int i = 0; i < job.count; ++i)
        m_slots[job.parts[i]].busy = false;
    m_crew->waitFor(m_retired++, quietly);
    for (int i = 0; i < job.count; ++i) {
        const int index = job.parts[i];
        // Each lane's notes are in stream order already, and no two lanes share a block.
        Notes &notes = m_slots[index].notes;
        for (LaneWork &work : m_lanes) {
            notes.insert(notes.end(), work.notes[index].begin(), work.notes[index].end());
            work.notes[index].clear();
        }
        std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.offset < b.offset; });
        for (const Note &note : notes)
            warn(note);
        notes.clear();
    }
}

void CompactLogGroupLanes::wait(bool quietly)
{
    while (m_retired < m_handedOut)
        retire(quietly);
}

void CompactLogGroupLanes::settle(bool quietly)
{
    if (m_kept >= 0 && quietly) {
        // The read is given up on: what was kept goes with it.
        m_slots[m_kept].busy = false;
        m_slots[m_kept].notes.clear();
        m_kept = -1;
    }
    if (m_kept >= 0)
        dispatch(-1);
    wait(quietly);
}

void CompactLogGroupLanes::dispatch(int slot)
{
    // The reader keeps the pieces the lanes may be at; a lane takes its jobs in order, so a
    // group's blocks go in order.
    if (m_handedOut - m_retired == quint64(kPiecesAtLanes))
        retire(false);
    Job &job = m_jobs[m_handedOut % (kPiecesAtLanes + 1)];
    job.count = 0;
    if (m_kept >= 0)
        job.parts[job.count++] = std::exchange(m_kept, -1);
    if (slot >= 0)
        job.parts[job.count++] = slot;
    job.timeBase = m_state->timeBase;
    m_crew->start();
    ++m_handedOut;
}

void CompactLogGroupLanes::runJob(int lane, quint64 number)
{
    const Job &job = m_jobs[number % (kPiecesAtLanes + 1)];
    LaneWork &work = m_lanes[size_t(lane)];
    LaneSink sink{m_series, *work.seriesLane};
    work.timeBase = job.timeBase;
    for (int i = 0; i < job.count; ++i) {
        const Slot &slot = m_slots[job.parts[i]];
        Parser<LaneSink> parser{sink,     slot.buffer, slot.length,     *m_state,
                                work.raw, work.frame,  work.groupCache, &work.notes[job.parts[i]],
                                0,        &work.timeBase};
        BlockStop stop = BlockStop::None;
        const Offsets &offsets = work.offsets[job.parts[i]];
        // The blocks were last read on the first pass's core: asked for ahead, they come while
        // the lane stores the ones before.
        constexpr size_t kAhead = 32;
        for (size_t b = 0; b < offsets.count; ++b) {
            if (b + kAhead < offsets.count)
                __builtin_prefetch(slot.buffer + offsets.at[b + kAhead]);
            parser.values(offsets.at[b], slot.buffer[offsets.at[b]], stop);
        }
    }
#ifdef __SSE2__
    // The series take lines stored past the cache: the reading thread sees them once fenced.
    _mm_sfence();
#endif
}

BlockParseResult CompactLogGroupLanes::parse(const uint8_t *buffer, size_t length, CompactLogReadState &state)
{
    if (!m_planned) {
        // The state of the whole read: the lanes read its groups and time base.
        m_state = &state;
        plan(state);
    }
    if (m_oneThread || length > std::numeric_limits<uint32_t>::max()) {
        settle();
        return parseBlocks(m_series, buffer, length, state);
    }
    int side = 0;
    while (m_slots[side].busy) {
        if (++side == kSlots && m_retired < m_handedOut) {
            retire(false);
            side = 0;
        }
    }
    Slot &slot = m_slots[side];
    slot.busy = true;
    slot.buffer = buffer;
    slot.length = length;
    // No block is shorter than 6 bytes.
    const size_t most = length / 6 + 1;
    uint32_t *cursor[kMostLanes];
    for (size_t lane = 0; lane < m_lanes.size(); ++lane) {
        Offsets &offsets = m_lanes[lane].offsets[side];
        if (offsets.capacity < most) {
            offsets.at.reset(new uint32_t[most]);
            offsets.capacity = most;
        }
        cursor[lane] = offsets.at.get();
    }
    Parser<SeriesSink> parser{m_series, buffer, length, state, state.raw, state.frame, state.groupCache, &slot.notes};
    const uint8_t *end = buffer + length;
    size_t offset = 0;
    BlockStop stop = BlockStop::None;
    bool handOver = false;
    while (offset < length) {
        if ((offset = oneValueRun(buffer, length, offset, cursor)) >= length)
            break;
        const uint8_t tag = buffer[offset];
        const uint8_t *p = buffer + offset;
        size_t blockLength = 0;
        switch (tag >> 3) {
        case DeltaValuesBlock:
        case AbsoluteValuesBlock: {
            if (length - offset < 5) {
                stop = BlockStop::Incomplete;
                break;
            }
            const Route *route = m_routeCache.find(readU32(p + 1), [this](quint32 id) {
                auto it = m_routes.constFind(id);
                return it == m_routes.constEnd() ? nullptr : const_cast<Route *>(&*it);
            });
            if (!route) {
                handOver = true;
                break;
            }
            const uint8_t *pos = p + 5;
            Decode d = Decode::Ok;
            if ((tag >> 3) == DeltaValuesBlock && !(tag & 1)) {
                d = skipDeltaAndValues(end, pos, route->channelCount);
            } else {
                if ((tag >> 3) == DeltaValuesBlock) {
                    d = skipVarint(end, pos, varint::kMaxBytes32);
                } else if (length - offset < 13) {
                    d = Decode::NeedMore;
                } else {
                    // The first timestamp that is not zero is the base, and only an absolute block
                    // or an event can bring one: a delta block counts from its group's earlier time.
                    if (const quint64 timestamp = readU64(p + 5); timestamp != 0 && !state.timeBase.set)
                        state.timeBase.sinceBase(timestamp);
                    pos = p + 13;
                }
                if (d == Decode::Ok)
                    d = skipValues(end, pos, tag & 1, route->channelCount);
            }
            if (d == Decode::NeedMore) {
                stop = BlockStop::Incomplete;
                break;
            }
            if (d == Decode::Invalid) {
                handOver = true;
                break;
            }
            *cursor[route->lane]++ = uint32_t(offset);
            blockLength = size_t(pos - p);
            break;
        }
        case EventBlock:
            blockLength = parser.event(offset, stop);
            break;
        case MetaBlock:
            blockLength = parser.meta(offset, stop);
            break;
        case ChecksumBlock:
            if (length - offset < 17) {
                stop = BlockStop::Incomplete;
                break;
            }
            parser.cover(offset);
            if (readU32(p + 9) != readU32(p + 13) || readU32(p + 9) != state.checksum.crc) {
                handOver = true;
                break;
            }
            blockLength = parser.checksumBlock(offset, stop);
            break;
        default:
            handOver = true;
            break;
        }
        if (handOver || stop != BlockStop::None)
            break;
        offset += blockLength;
    }
    parser.cover(offset);
    for (size_t lane = 0; lane < m_lanes.size(); ++lane) {
        Offsets &offsets = m_lanes[lane].offsets[side];
        offsets.count = size_t(cursor[lane] - offsets.at.get());
    }
    // Only the blocks taken are read again: a copy of them stays for the lanes.
    constexpr size_t kMostKept = 1024 * 1024;
    if (!m_bytesLast && !handOver && m_kept < 0 && offset <= kMostKept) {
        slot.copy.assign(buffer, buffer + offset);
        slot.buffer = slot.copy.data();
        slot.length = offset;
        m_kept = side;
        return {offset, stop};
    }
    dispatch(side);
    if (!m_bytesLast || handOver)
        wait(false);
    if (!handOver)
        return {offset, stop};
    m_oneThread = true;
    return parseBlocks(m_series, buffer, length, state, offset);
}

BlockParseResult parseCompactLogBlocks(const uint8_t *buffer, size_t length, CompactLogReadState &state)
{
    if (auto *series = dynamic_cast<SeriesSink *>(state.sink))
        return parseBlocks(*series, buffer, length, state);
    return parseBlocks(*state.sink, buffer, length, state);
}

size_t parseCompactLogWindow(const uint8_t *bytes, size_t length, CompactLogReadState &state, int &code)
{
    code = LogFileNoError;
    size_t taken = 0;
    auto pass = [&] {
        const BlockParseResult r = state.lanes && state.streaming
            ? state.lanes->parse(bytes + taken, length - taken, state)
            : parseCompactLogBlocks(bytes + taken, length - taken, state);
        state.stop = r.stop;
        taken += r.consumed;
        state.consumedBytes += r.consumed;
    };
    if (!state.streaming) {
        pass();
        if (hardStop(state.stop))
            return taken;
        const bool dataWaits = taken < length && isDataBlock(bytes[taken]);
        // Data ahead of every group definition: the stream can never be read.
        if (state.groups.isEmpty()) {
            code = dataWaits ? LogFileTooShort : LogFileNoError;
            return taken;
        }
        // The header lists every group defined ahead of the first data block, wherever the
        // pieces are cut; a cut group definition waits for the next piece.
        if (!dataWaits)
            return taken;
        if ((code = enterStreaming(state)) != LogFileNoError)
            return taken;
    }
    if (taken < length)
        pass();
    return taken;
}

int feedCompactLogChunk(const uint8_t *bytes, size_t length, CompactLogReadState &state)
{
    int code = LogFileNoError;
    if (state.carry.empty()) {
        const size_t taken = parseCompactLogWindow(bytes, length, state, code);
        state.carry.assign(bytes + taken, bytes + length);
        return code;
    }
    state.carry.insert(state.carry.end(), bytes, bytes + length);
    const size_t taken = parseCompactLogWindow(state.carry.data(), state.carry.size(), state, code);
    state.carry.erase(state.carry.begin(), state.carry.begin() + qsizetype(taken));
    return code;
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
                m_failure = QStringLiteral("compactlog: LZ4 decompression failed: %1")
                                .arg(QLatin1String(LZ4F_getErrorName(hint)));
                return failAfter(produced, LogFileLz4Error);
            }
            m_used += inSize;
            produced += outSize;
            m_pending = outSize == room;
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
                return failAfter(produced, LogFileBadCompression);
            }
            const bool progressed = in.pos > m_used;
            m_used = in.pos;
            produced += outBuffer.pos;
            // Everything decoded so far has been flushed once the output is not full.
            m_pending = outBuffer.pos == outBuffer.size;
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
};

const char *damageText(BlockStop stop)
{
    switch (stop) {
    case BlockStop::ChecksumMismatch:
        return "a checksum that does not match";
    case BlockStop::UnknownGroup:
        return "values of a group never defined";
    case BlockStop::InvalidValues:
        return "values that do not parse";
    default:
        return "a block of unknown kind";
    }
}

// A body that ends inside its last block: said once, for the block's kind, at the end of the read.
// A block cut where a window or piece ends is completed from the next one, and is not said.
// Offsets count from the start of the bytes carried over, where the cut block begins.
void warnCutLastBlock(const std::vector<uint8_t> &tail)
{
    const uint8_t *const end = tail.data() + tail.size();
    switch (tail.front() >> 3) {
    case EventBlock:
        qWarning() << "compactlog: incomplete Event entry at pos" << 0;
        break;
    case MetaBlock:
        if (tail.size() < 3)
            qWarning() << "compactlog: incomplete Meta entry at pos" << 0;
        else if (tail.size() < 3 + size_t(tail[1]))
            qWarning() << "compactlog: incomplete Meta key at pos" << 0;
        else
            qWarning() << "compactlog: incomplete Meta value at pos" << 0;
        break;
    case DeltaValuesBlock:
    case AbsoluteValuesBlock: {
        // Cut before its values, a values block goes without a word.
        const uint8_t *p = tail.data() + 5;
        quint32 delta = 0;
        const bool timeWhole = (tail.front() >> 3) == DeltaValuesBlock
            ? tail.size() > 5 && readVarint32(tail.data(), end, p, delta)
            : tail.size() >= 13;
        if (timeWhole)
            qWarning() << "compactlog: incomplete/invalid values for group" << readU32(tail.data() + 1) << "at pos"
                       << 0;
        break;
    }
    default:
        break; // a group definition or a checksum block
    }
}

// The most bytes the block at the start of `bytes` can take, as far as its first bytes tell.
size_t longestBlock(const std::vector<uint8_t> &bytes, const CompactLogGroupTable &groups)
{
    // A channel entry: id, decimal places, two lengths of at most 255 bytes and the name.
    constexpr size_t kLongestChannelEntry = 7 + 255 + 255;
    constexpr size_t kLongestVarint = 10;
    constexpr size_t kMostChannels = 65535;
    constexpr size_t kLongestCutGroupDefinition = 4096;
    switch (bytes.front() >> 3) {
    case GroupDefinitionBlock:
        // Damage often reads as a definition of thousands of channels, which would hold the rest
        // of the body back; the writers define their groups ahead of the data, so one that the
        // file's end cuts is taken for damage beyond a few kilobytes.
        if (bytes.size() < 7)
            return 7;
        return std::min(kLongestCutGroupDefinition,
                        11 + size_t(qFromLittleEndian<quint16>(bytes.data() + 5)) * kLongestChannelEntry);
    case DeltaValuesBlock:
    case AbsoluteValuesBlock: {
        size_t channels = kMostChannels;
        if (bytes.size() >= 5) {
            const auto it = groups.constFind(readU32(bytes.data() + 1));
            if (it != groups.cend())
                channels = it->channelCount;
        }
        // Packed values take at most two bytes for each of their plain ones.
        return 13 + 5 + 2 * kLongestVarint * channels;
    }
    case EventBlock:
    case ChecksumBlock:
        return 17;
    case MetaBlock:
        return 3 + 255 + 255;
    default:
        return 1;
    }
}

// A block that can never be read ends the read: what came before it stays with the sink, and
// the code tells the opener that the log was cut there. Damage ahead of every group definition
// leaves nothing to open.
int damagedBlockCode(const CompactLogReadState &state)
{
    const quint64 position = quint64(kHeaderSize) + state.consumedBytes;
    qWarning().nospace() << "compactlog: the log is damaged at stream position " << position << " ("
                         << damageText(state.stop) << "); it is read up to that position";
    if (state.groups.isEmpty())
        return LogFileTooShort;
    return state.stop == BlockStop::ChecksumMismatch ? LogFileChecksumMismatch : LogFileHeaderNotDecoded;
}

// The body decoded (or read) ahead on a thread of its own, into a few pieces handed over in
// order: the decompressor works on the next piece while the parser takes this one. The source
// belongs to that thread until the object goes. A mapped body's pieces are where they lie.
class BodyAhead
{
public:
    // The reader holds the last pieces it took: the groups' lanes may still read the
    // kPiecesAtLanes before the one it parses.
    static constexpr int kHeld = kPiecesAtLanes + 1;
    static constexpr int kPieces = kHeld + 2;

    explicit BodyAhead(BodySource &source) : m_source(source)
    {
        if (source.mapped())
            return;
        for (int i = 0; i < kPieces; ++i) {
            m_pieces[i].bytes.resize(kWindowSize);
            m_free.push_back(i);
        }
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_inline = true; // no thread to be had: each piece is decoded when it is asked for
        }
    }
    ~BodyAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The next piece: its size, 0 at the end of the body, or minus a code; `data` holds it until
    // the next call.
    qint64 next(const uint8_t *&data)
    {
        if (m_source.mapped())
            return m_source.nextMapped(data, kWindowSize);
        std::unique_lock lock(m_mutex);
        if (m_held.size() == size_t(kHeld)) {
            m_free.push_back(m_held.front());
            m_held.pop_front();
            m_changed.notify_all();
        }
        if (m_inline && !m_free.empty()) {
            const int slot = m_free.front();
            m_free.pop_front();
            fillPiece(slot);
        }
        m_changed.wait(lock, [this] { return !m_filled.empty(); });
        const int taken = m_filled.front();
        m_filled.pop_front();
        m_held.push_back(taken);
        data = m_pieces[taken].bytes.data();
        return m_pieces[taken].produced;
    }

private:
    struct Piece
    {
        std::vector<uint8_t> bytes;
        qint64 produced = 0;
    };

    void fillPiece(int slot)
    {
        Piece &piece = m_pieces[slot];
        piece.produced = m_done ? 0 : m_source.fill(piece.bytes.data(), piece.bytes.size());
        m_done = m_done || piece.produced <= 0;
        m_filled.push_back(slot);
    }

    void run()
    {
        while (true) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_free.empty(); });
            if (m_stopping)
                return;
            const int slot = m_free.front();
            m_free.pop_front();
            lock.unlock();
            Piece &piece = m_pieces[slot];
            try {
                piece.produced = m_source.fill(piece.bytes.data(), piece.bytes.size());
            } catch (const std::bad_alloc &) {
                // No memory for the next input: the read ends there, as a failed read does.
                piece.produced = -qint64(LogFileReadWriteFailed);
            }
            lock.lock();
            m_filled.push_back(slot);
            m_changed.notify_all();
            if (piece.produced <= 0)
                return;
        }
    }

    BodySource &m_source;
    Piece m_pieces[kPieces];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_free;
    std::deque<int> m_filled;
    std::deque<int> m_held;
    bool m_stopping = false;
    bool m_inline = false;
    bool m_done = false;
    std::thread m_thread;
};

// Parses `length` bytes at `bytes`: how many it took, or minus the code that ends the read.
qint64 parsePiece(const uint8_t *bytes, size_t length, CompactLogReadState &state)
{
    int code = LogFileNoError;
    const size_t taken = parseCompactLogWindow(bytes, length, state, code);
    if (code != LogFileNoError)
        return -qint64(code);
    if (hardStop(state.stop))
        return -qint64(damagedBlockCode(state));
    return qint64(taken);
}

// Bytes handed to the parser that stay until its next call, or not.
void setBytesLast(CompactLogReadState &state, bool last)
{
    if (state.lanes)
        state.lanes->setBytesLast(last);
}

// One piece after the other, parsed where it lies. Only the block cut by a piece's end moves, to
// a window of its own, where the front of the next piece completes it.
int readPieces(BodyAhead &ahead, BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    // What the window takes of the next piece at first to complete a cut block: blocks are short.
    constexpr size_t kJoinStep = 4096;
    std::vector<uint8_t> window(kWindowSize);
    size_t held = 0; // bytes in the window, none taken yet
    const auto keep = [&](const uint8_t *bytes, size_t count) {
        if (held + count > window.size())
            window.resize(std::max(2 * window.size(), held + count));
        std::memcpy(window.data() + held, bytes, count);
        held += count;
    };
    while (true) {
        const uint8_t *piece = nullptr;
        const qint64 produced = ahead.next(piece);
        if (produced < 0) {
            if (state.lanes)
                state.lanes->settle();
            source.warnFailure();
            return int(-produced);
        }
        if (produced == 0)
            break;
        const size_t size = size_t(produced);
        size_t joined = 0; // bytes of the piece copied to the window
        size_t older = held; // bytes in the window from earlier pieces
        for (size_t step = kJoinStep; older > 0 && joined < size; step *= 2) {
            const size_t more = std::min(step, size - joined);
            keep(piece + joined, more);
            joined += more;
            setBytesLast(state, false);
            const qint64 taken = parsePiece(window.data(), held, state);
            if (taken < 0)
                return int(-taken);
            held -= size_t(taken);
            older -= std::min(older, size_t(taken));
            if (taken > 0 && held > 0)
                std::memmove(window.data(), window.data() + taken, held);
        }
        if (older > 0)
            continue; // the whole piece went into the window behind a block still cut
        // What the window holds now comes from this piece: the parser goes on where it lies.
        const size_t at = joined - held;
        held = 0;
        setBytesLast(state, true);
        const qint64 taken = parsePiece(piece + at, size - at, state);
        if (taken < 0)
            return int(-taken);
        keep(piece + at + size_t(taken), size - at - size_t(taken));
    }
    tail.assign(window.begin(), window.begin() + qsizetype(held));
    return LogFileNoError;
}

int readBodySingleThreaded(BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    // The pieces are as large on every road: a warning names a position within its piece.
    BodyAhead ahead(source);
    // Whatever way the read ends, the lanes are done with the pieces before the pieces go.
    struct Settled
    {
        CompactLogReadState &state;
        ~Settled()
        {
            if (state.lanes)
                state.lanes->settle(true);
        }
    } settled{state};
    const int code = readPieces(ahead, source, state, tail);
    if (state.lanes)
        state.lanes->settle();
    return code;
}

// The parser's calls, written as records into a few fixed chunks on the parsing thread and
// played back, in order, into the real sink on another: parsing and building the series then
// run side by side. Records are 8-byte aligned, so a frame's values are read where they lie.
class SinkRelay final : public CompactLogSink
{
public:
    static constexpr size_t kChunkSize = 256 * 1024;
    static constexpr int kChunks = 4;

    SinkRelay()
    {
        for (int i = 0; i < kChunks; ++i) {
            m_chunks[i].bytes.resize(kChunkSize);
            m_free.push_back(i);
        }
    }

    void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32 period) override
    {
        uint8_t *p = reserve(Group, groupId, channelIds.size(), 16 + padded(4 * channelIds.size()));
        const quint64 time = period;
        std::memcpy(p + 8, &time, 8);
        // A definition of no channels (bytes that only look like one) has no list to copy.
        if (!channelIds.empty())
            std::memcpy(p + 16, channelIds.data(), 4 * channelIds.size());
    }
    void onEvent(quint64 time, quint32 id, double value) override
    {
        uint8_t *p = reserve(Event, id, 0, 24);
        std::memcpy(p + 8, &time, 8);
        std::memcpy(p + 16, &value, 8);
    }
    void onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values, size_t count) override
    {
        uint8_t *p = reserve(Frame, groupId, count, 16 + 8 * count + padded(4 * count));
        std::memcpy(p + 8, &time, 8);
        std::memcpy(p + 16, values, 8 * count);
        std::memcpy(p + 16 + 8 * count, channelIds, 4 * count);
    }

    // The parsing side is done: what it wrote goes out.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        if (m_current >= 0)
            m_filled.push_back(m_current);
        m_current = -1;
        m_finished = true;
        m_changed.notify_all();
    }

    // Plays every record into `sink` until the parsing side has finished.
    void replayInto(CompactLogSink &sink)
    {
        while (true) {
            int slot = -1;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_filled.empty() || m_finished; });
                if (m_filled.empty())
                    return;
                slot = m_filled.front();
                m_filled.pop_front();
            }
            replayChunk(m_chunks[slot], sink);
            std::lock_guard lock(m_mutex);
            m_free.push_back(slot);
            m_changed.notify_all();
        }
    }

private:
    enum Kind : uint32_t {
        Group = 1,
        Event = 2,
        Frame = 3
    };

    struct Chunk
    {
        std::vector<uint8_t> bytes;
        size_t used = 0;
    };

    static size_t padded(size_t n) { return (n + 7) & ~size_t(7); }

    // Room for one record of `size` bytes, its first 8 bytes written: kind, count, id.
    uint8_t *reserve(Kind kind, quint32 id, size_t count, size_t size)
    {
        if (m_current < 0 || m_chunks[m_current].used + size > m_chunks[m_current].bytes.size()) {
            std::unique_lock lock(m_mutex);
            if (m_current >= 0) {
                m_filled.push_back(m_current);
                m_changed.notify_all();
            }
            m_changed.wait(lock, [this] { return !m_free.empty(); });
            m_current = m_free.front();
            m_free.pop_front();
            Chunk &chunk = m_chunks[m_current];
            // A record longer than a chunk (a group of very many channels) gets a chunk of its size.
            if (chunk.bytes.size() < size)
                chunk.bytes.resize(size);
            chunk.used = 0;
        }
        Chunk &chunk = m_chunks[m_current];
        uint8_t *p = chunk.bytes.data() + chunk.used;
        chunk.used += size;
        const uint32_t head[2] = {uint32_t(kind) | uint32_t(count << 8), id};
        std::memcpy(p, head, 8);
        return p;
    }

    static void replayChunk(const Chunk &chunk, CompactLogSink &sink)
    {
        const uint8_t *p = chunk.bytes.data();
        const uint8_t *end = p + chunk.used;
        while (p < end) {
            uint32_t head[2];
            std::memcpy(head, p, 8);
            const size_t count = head[0] >> 8;
            quint64 time = 0;
            std::memcpy(&time, p + 8, 8);
            switch (head[0] & 0xFF) {
            case Group: {
                std::vector<quint32> ids(count);
                if (count > 0)
                    std::memcpy(ids.data(), p + 16, 4 * count);
                sink.onGroupDefined(head[1], ids, quint32(time));
                p += 16 + padded(4 * count);
                break;
            }
            case Event: {
                double value = 0;
                std::memcpy(&value, p + 16, 8);
                sink.onEvent(time, head[1], value);
                p += 24;
                break;
            }
            default:
                sink.onFrame(head[1], time, reinterpret_cast<const quint32 *>(p + 16 + 8 * count),
                             reinterpret_cast<const double *>(p + 16), count);
                p += 16 + 8 * count + padded(4 * count);
                break;
            }
        }
    }

    Chunk m_chunks[kChunks];
    int m_current = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_free;
    std::deque<int> m_filled;
    bool m_finished = false;
};

// Decoding and parsing on a thread of their own, building the series on the caller's: the
// sink gets the same calls in the same order as on one thread.
int readBodyPipelined(BodySource &source, CompactLogReadState &state, std::vector<uint8_t> &tail)
{
    CompactLogSink &sink = *state.sink;
    SinkRelay relay;
    state.sink = &relay;
    int code = LogFileNoError;
    std::thread parser([&] {
        code = readBodySingleThreaded(source, state, tail);
        relay.finish();
    });
    relay.replayInto(sink);
    parser.join();
    state.sink = &sink;
    return code;
}

// Threads the groups' lanes may take: one is left for decoding the body ahead.
int groupLaneCount()
{
    return std::clamp(parallelThreadLimit() - 1, 1, kMostLanes);
}

CompactLogRoad chosenRoad(CompactLogRoad road)
{
    if (road != CompactLogRoad::Automatic)
        return road;
    const QByteArray asked = qgetenv("PELLARIS_COMPACTLOG_ROAD");
    if (asked == "pipelined")
        return CompactLogRoad::Pipelined;
    if (asked == "single")
        return CompactLogRoad::SingleThread;
    if (asked == "groups" || groupLaneCount() > 1)
        return CompactLogRoad::GroupThreads;
    return CompactLogRoad::SingleThread;
}

} // namespace

int readCompactLog(QIODevice *device, CompactLogSink &sink, std::vector<uint8_t> *output,
                   CompactLogConstants *constants, CompactLogGroupTable *groupsOut, CompactLogRoad road)
{
    if (!device || !device->isOpen())
        return LogFileReadWriteFailed;
    if (constants)
        constants->clear();
    if (!device->seek(0))
        return LogFileReadWriteFailed;
    const QByteArray header = device->read(kHeaderSize);
    if (header.size() < kMinHeaderSize)
        return LogFileReadWriteFailed;
    if (!header.startsWith("KALOG1.0") && !header.startsWith("KALOG1.1"))
        return LogFileNotKavoriLog;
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
        return LogFileReadWriteFailed;
    // The record buffer grows with what the blocks produce; reserving from the input size
    // would ask for forty times a large compressed file up front.
    if (output)
        output->clear();

    CompactLogReadState state;
    state.sink = &sink;
    state.output = output;
    state.constants = constants;
    BodySource source(device, bodyEnd, compression);
    if (const int code = source.open(); code != LogFileNoError)
        return code;

    std::vector<uint8_t> tail;
    const CompactLogRoad chosen = chosenRoad(road);
    std::unique_ptr<CompactLogGroupLanes> lanes;
    if (auto *series = dynamic_cast<SeriesSink *>(&sink); series && chosen == CompactLogRoad::GroupThreads) {
        // Asked for by name, the lanes are several even on a machine of one or two threads.
        const int count = road == CompactLogRoad::GroupThreads ? std::max(4, groupLaneCount()) : groupLaneCount();
        lanes = std::make_unique<CompactLogGroupLanes>(*series, count);
        state.lanes = lanes.get();
    }
    // The record stream's header goes out as the first data block comes: that sink stays on one thread.
    const bool pipelined = chosen == CompactLogRoad::Pipelined && !sink.wantsHeader();
    OpenProfiler::instance().addDetail(QStringLiteral("compactlogRoad"),
                                       lanes           ? QStringLiteral("groups' threads")
                                           : pipelined ? QStringLiteral("pipelined")
                                                       : QStringLiteral("one thread"));
    int code = pipelined ? readBodyPipelined(source, state, tail) : readBodySingleThreaded(source, state, tail);
    // A read that fails anywhere fails the open as a whole, whatever came through before it.
    if (source.lost())
        code = LogFileReadWriteFailed;
    // The groups the series sink holds bound go back before the table leaves with the state.
    if (auto *series = dynamic_cast<SeriesSink *>(&sink))
        series->unbindAll();

    if (code == LogFileNoError) {
        // A stream of group definitions alone: nothing is left to wait for.
        if (!state.streaming && !state.groups.isEmpty() && !(!tail.empty() && isDataBlock(tail.front())))
            code = enterStreaming(state);
        if (code == LogFileNoError && !state.streaming)
            return LogFileTooShort;
        if (!tail.empty() && tail.size() > longestBlock(tail, state.groups)) {
            // Damage that reads as the start of a block longer than any can be would otherwise
            // hold the rest of the body back unseen, as a block the end of the file cut.
            qWarning().nospace() << "compactlog: the log is damaged at stream position "
                                 << quint64(kHeaderSize) + state.consumedBytes
                                 << " (a block longer than it can be); it is read up to that position";
            code = LogFileHeaderNotDecoded;
        } else if (!tail.empty()) {
            warnCutLastBlock(tail);
        }
    }
    // A read that broke off keeps the groups it read: they describe the data the sink holds.
    if (groupsOut)
        *groupsOut = std::move(state.groups);
    OpenProfiler::instance().addCounter(QStringLiteral("compactlogCompression"), compression);
    if (output)
        OpenProfiler::instance().addCounter(QStringLiteral("decompressedBytes"), qint64(output->size()));
    return code;
}

} // namespace compactlogloader
