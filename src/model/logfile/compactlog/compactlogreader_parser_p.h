// The block parser of the compact log body, a template on the sink: the series sink's road and
// a lane's road call their sink without a virtual call. Included by compactlogreader.cpp and
// compactlogreader_lanes.cpp, which both instantiate it.

#pragma once

#include "compactlogreader_p.h"

namespace compactlogloader {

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

// Defined in compactlogreader.cpp: one set for every piece of the reader.
WarnOnce &warnOnce();

namespace {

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

// `aside` gets the constant's earlier value (or its absence) before it is set.
void recordConstant(const uint8_t *key, size_t keyLength, const uint8_t *value, size_t valueLength,
                    CompactLogConstants &constants, std::vector<std::pair<unsigned int, std::optional<double>>> &aside)
{
    if (keyLength <= 6 || std::memcmp(key, "const:", 6) != 0)
        return;
    const QByteArray idText(reinterpret_cast<const char *>(key + 6), qsizetype(keyLength - 6));
    const QByteArray valueText(reinterpret_cast<const char *>(value), qsizetype(valueLength));
    bool idOk = false;
    bool valueOk = false;
    const uint id = idText.toUInt(&idOk, 10);
    const double constant = QLocale::c().toDouble(QLatin1String(valueText), &valueOk);
    if (!idOk || !valueOk || id == 0)
        return;
    const auto it = constants.constFind(id);
    aside.emplace_back(id, it == constants.cend() ? std::nullopt : std::optional<double>(*it));
    constants.insert(id, constant);
}

void warn(const Note &note)
{
    switch (note.kind) {
    case Note::MissingReference:
        qWarning() << "compactlog: delta update for group" << note.id << "but no reference timestamp available at pos"
                   << note.offset;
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
    // The values blocks go to the groups' threads, which learn of each checksum that held in
    // their own order: the sink is told only of the events' part.
    bool framesElsewhere = false;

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
        const auto old = state.groups.find(group.id);
        state.groupsAside.emplace_back(group.id,
                                       old == state.groups.end() ? std::nullopt : std::optional(std::move(*old)));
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
    // Kept within the block loop, whose state it works on: a call there costs the run its registers.
    Q_ALWAYS_INLINE size_t oneValueRun(size_t offset, BlockStop &stop)
    {
        if (length - offset < kShortBlockRoom)
            return offset;
        // The run steps on by pointer, to the last place a block leaves its whole loads room.
        const uint8_t *p = buffer + offset;
        const uint8_t *const last = buffer + (length - kShortBlockRoom);
        while (p <= last) {
            // A plain delta block: its type, and its packed bit clear.
            if ((p[0] & 0xF9) != (DeltaValuesBlock << 3))
                break;
            const quint32 groupId = readU32(p + 1);
            SeriesSink::OneValueRecord *record = sink.boundOne(groupId);
            if (!record) {
                CompactLogGroup *group = groupCache.peek(groupId);
                if (!group || !(record = sink.bindOne(groupId, *group, timeBase ? *timeBase : state.timeBase)))
                    break;
            }
            size_t taken = oneValueDelta(p, *record);
            if (taken == 0) {
                taken = values(size_t(p - buffer), p[0], stop);
                if (stop != BlockStop::None)
                    break;
            }
            p += taken;
        }
        return size_t(p - buffer);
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
        const quint32 ends = ~quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 5))))
            & 0xFFFF;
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
        // above 0; a time before the base, or past what the records' 40 bits hold (which the
        // series then keep as the records do), is left to values().
        const qint64 micros = record.micros + (qint64(record.period) + timeDelta) * qint64(kTickMicroseconds);
        if (quint64(micros) > kTimestampMask)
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
            recordConstant(p + 2, keyLength, p + 3 + keyLength, valueLength, *state.constants, state.constantsAside);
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
        verified(offset + 17);
        stop = BlockStop::None;
        return 17;
    }

    // What the blocks up to `end` delivered stays: nothing replaced before it comes back.
    void verified(size_t end)
    {
        state.verifiedBytes = state.consumedBytes + end;
        mark(end);
    }

    // The reader's mark at `end`: damage after it takes back what came since, no more.
    void mark(size_t end)
    {
        state.markedBytes = state.consumedBytes + end;
        state.markDue = false;
        state.groupsAside.clear();
        state.constantsAside.clear();
        if constexpr (std::is_same_v<Sink, SeriesSink>) {
            if (framesElsewhere) {
                sink.eventsVerified();
                return;
            }
        }
        sink.onVerified();
    }
};

bool isDataBlock(uint8_t tag)
{
    const uint8_t kind = tag >> 3;
    return tag >= 8 && kind != MetaBlock && kind != ChecksumBlock;
}

// From `start` on: the blocks before it were taken already, and their checksum covered.
template<typename Sink>
BlockParseResult parseBlocks(Sink &sink, const uint8_t *buffer, size_t length, CompactLogReadState &state,
                             size_t start = 0)
{
    Parser<Sink> parser{sink, buffer, length, state, state.raw, state.frame, state.groupCache};
    parser.coverFrom = start;
    if (state.markDue)
        parser.mark(start);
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

} // namespace

} // namespace compactlogloader
