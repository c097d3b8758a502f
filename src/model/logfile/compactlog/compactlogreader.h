#pragma once

// Reader of the CompactLog container ("KALOG1.0" / "KALOG1.1"): a 32-byte header, a stored, LZ4
// or Zstandard body holding a stream of blocks (group definitions, values, events, meta and
// checksum blocks) and an optional "KALOGIDX" trailer that marks where the block stream ends.
// The block parser reports what it reads to a sink; the sinks live in compactlogsinks.h.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace compactlogloader {

inline constexpr qsizetype kHeaderSize = 32;
inline constexpr qsizetype kMinHeaderSize = 27;
inline constexpr qsizetype kTrailerSize = 24;
inline constexpr qint64 kReadChunkSize = 4 * 1024 * 1024;
// The body is parsed in windows of this size, small enough to stay in the cache between being
// decompressed and parsed; a window grows only for a block longer than itself.
inline constexpr size_t kWindowSize = 512 * 1024;
inline constexpr quint64 kTickNanoseconds = 100000;
inline constexpr quint64 kTickMicroseconds = kTickNanoseconds / 1000;
static_assert(kTickNanoseconds % 1000 == 0, "a tick is whole microseconds");
inline constexpr quint32 kEventChannelBit = 0x20000000;
// Damage that a checksum block does not narrow down (a block that cannot be parsed, a checksum
// that fails, a decoder failure) takes back what came since the last checksum that held, but
// never more than this many bytes of the block stream before the damage: a stream with few or no
// checksum blocks keeps everything before that stretch.
inline constexpr quint64 kMostTakenBack = 4 * 1024 * 1024;
// The reader marks where it stands at least this often, between two pieces it parses (pieces are
// at most kWindowSize, a window that joins two pieces at most twice that, one block excepted):
// the mark before the damage then lies less than kMostTakenBack before it.
inline constexpr quint64 kMarkStep = kMostTakenBack / 2;

enum BlockKind : uint8_t {
    GroupDefinitionBlock = 0,
    DeltaValuesBlock = 1,
    AbsoluteValuesBlock = 2,
    EventBlock = 3,
    MetaBlock = 4,
    ChecksumBlock = 5,
};

enum Compression : uint8_t {
    Stored = 0,
    Lz4Frame = 1,
    Zstandard = 2,
};

struct CompactLogChannel
{
    quint32 id = 0;
    quint8 decimalPlaces = 0;
    double factor = 1; // 10^-decimalPlaces
    QByteArray name;
    QByteArray units;
};

// A channel's value as the values blocks leave it, and its scale.
struct CompactLogValue
{
    qint64 current = 0;
    double factor = 1;
};

// What every values block of the group reads and writes lies in the group's first cache line;
// a group of one channel keeps that channel's value there too. Hundreds of groups take turns
// block by block, so each touches as few lines as it can.
struct alignas(64) CompactLogGroup
{
    quint64 referenceTimestamp = 0; // nanoseconds; 0 while the group has none
    quint32 id = 0;
    quint32 period = 0; // ticks of 100 microseconds
    size_t channelCount = 0;
    CompactLogValue single; // the value of a group of one channel
    std::vector<CompactLogValue> manyValues; // or of each channel of a larger one
    std::vector<CompactLogChannel> channels;
    std::vector<quint32> channelIds; // the channels' ids, in the same order

    CompactLogValue *values() { return channelCount > 1 ? manyValues.data() : &single; }
};

using CompactLogGroupTable = QHash<quint32, CompactLogGroup>;

// Entries of a table keyed by group id, found by index for the small ids that writers give out
// (1, 2, 3, ...). Inserting into a QHash may move its entries: clear() then forgets them all.
template<typename T>
class SmallIdCache
{
public:
    static constexpr quint32 kLimit = 1u << 16;

    // `lookup(id)` finds an entry the cache does not hold yet, or gives null.
    template<typename Lookup>
    T *find(quint32 id, Lookup &&lookup)
    {
        if (id < m_slots.size() && m_slots[id])
            return m_slots[id];
        T *entry = lookup(id);
        if (entry && id < kLimit) {
            if (id >= m_slots.size())
                m_slots.resize(std::max<size_t>(id + 1, 2 * m_slots.size()), nullptr);
            m_slots[id] = entry;
            m_filled.push_back(id);
        }
        return entry;
    }
    // The entry held for `id`, or null, without a lookup.
    T *peek(quint32 id) const { return id < m_slots.size() ? m_slots[id] : nullptr; }
    void clear()
    {
        for (quint32 id : m_filled)
            m_slots[id] = nullptr;
        m_filled.clear();
    }

private:
    std::vector<T *> m_slots;
    std::vector<quint32> m_filled;
};
using CompactLogConstants = QMap<unsigned int, double>;

struct CompactLogTimeBase
{
    quint64 base = 0;
    bool set = false;

    // Microseconds since the base; the first non-zero timestamp becomes the base.
    quint64 sinceBase(quint64 timestampNs)
    {
        if (!set) {
            base = timestampNs;
            set = true;
            return 0;
        }
        return sinceSetBase(timestampNs);
    }
    // sinceBase once the base is set.
    quint64 sinceSetBase(quint64 timestampNs) const { return timestampNs < base ? 0 : (timestampNs - base) / 1000; }

    // A step of whole ticks leaves a timestamp's nanoseconds past its microsecond as they are, so
    // a group's time can be counted on in microseconds since the base, sinceSetBase's figure for
    // each of its timestamps, with no division: the timestamp is `origin` (the base and those
    // nanoseconds) plus a thousand times the count. Counts go up to kMostMicros, where the
    // timestamp and one more step of any size stay far below the top of a qint64.
    static constexpr qint64 kMostMicros = ((qint64(1) << 62) - (qint64(1) << 50)) / 1000;
    // The count of a timestamp at or after the set base, false for any other or a base past 2^62.
    bool countInMicros(quint64 timestampNs, qint64 &micros, quint64 &origin) const
    {
        if (!set || base > (quint64(1) << 62) || timestampNs < base
            || (timestampNs - base) / 1000 > quint64(kMostMicros))
            return false;
        micros = qint64((timestampNs - base) / 1000);
        origin = base + (timestampNs - base) % 1000;
        return true;
    }
};

// The times of what a read took back at damage, in microseconds since the stream's base as the
// sinks keep them; -1 when nothing was.
struct CompactLogTakenBack
{
    qint64 from = -1;
    qint64 to = -1;

    bool any() const { return from >= 0; }
    void add(double time)
    {
        const qint64 t = qint64(time);
        from = from < 0 ? t : std::min(from, t);
        to = std::max(to, t);
    }
};

// What the block parser reports. Times are microseconds since the stream's base.
class CompactLogSink
{
public:
    virtual ~CompactLogSink() = default;
    // `period` in ticks of 100 microseconds, as the definition gives it.
    virtual void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32 period);
    virtual void onFrameStart(quint32 groupId, quint64 time);
    virtual void onEvent(quint64 time, quint32 id, double value) = 0;
    virtual void onSample(int index, quint32 channelId, quint64 time, double value);
    virtual void onFrameEnd(quint32 groupId);
    // A whole values block: one value for each of the group's channels, in definition order.
    // The default reports it as onFrameStart, onSample for each value, onFrameEnd.
    virtual void onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values, size_t count);
    virtual bool wantsHeader() const;
    // The reader's mark: a checksum block held, or the stream went kMarkStep on since the last
    // mark. Damage takes back what came since the last mark at most.
    virtual void onVerified();
    // The read stopped at damage: what came since the last mark goes again. Returns the times of
    // what went (from the earliest to the latest). Sinks that keep nothing (the base) keep
    // nothing back either.
    virtual CompactLogTakenBack takeBackUnverified();
};

// Why the parser stopped before the end of its input. An incomplete block waits for more
// bytes; the other reasons can never be resolved by more data.
enum class BlockStop {
    None,
    Incomplete,
    UnknownGroup,
    InvalidValues,
    ChecksumMismatch,
    UnknownTag,
};

struct BlockParseResult
{
    size_t consumed = 0;
    BlockStop stop = BlockStop::None;
};

struct ChecksumState
{
    quint32 crc = 0;
    quint64 coveredLength = 0;
};

class CompactLogGroupLanes;

struct CompactLogReadState
{
    CompactLogSink *sink = nullptr;
    std::vector<uint8_t> *output = nullptr;
    bool streaming = false;
    // The cut block at the end of what feedCompactLogChunk was given, waiting for the rest.
    std::vector<uint8_t> carry;
    CompactLogGroupTable groups;
    SmallIdCache<CompactLogGroup> groupCache;
    ChecksumState checksum;
    CompactLogTimeBase timeBase;
    CompactLogConstants *constants = nullptr;
    // Bytes of the block stream taken by the parser so far.
    quint64 consumedBytes = 0;
    // Bytes of the block stream up to the end of the last checksum block that held.
    quint64 verifiedBytes = 0;
    // Bytes of the block stream up to the reader's last mark (onVerified), and whether the next
    // parse begins with one.
    quint64 markedBytes = 0;
    bool markDue = false;
    // What the blocks since the last mark replaced, as it was before (none: there was no
    // entry), in the order replaced: damage after them puts it back.
    std::vector<std::pair<quint32, std::optional<CompactLogGroup>>> groupsAside;
    std::vector<std::pair<unsigned int, std::optional<double>>> constantsAside;
    // Scratch of the values parser: one block's raw values and its decoded frame.
    std::vector<quint64> raw;
    std::vector<double> frame;
    BlockStop stop = BlockStop::None;
    // When set, the values blocks of a streaming read are parsed by groups on several threads.
    CompactLogGroupLanes *lanes = nullptr;
};

// How the body is read: decoded, parsed and handed to the sink on the calling thread, or
// decoded and parsed on a thread of its own while the caller's sink takes what was parsed (the
// same calls either way; a sink that wants the record stream's header stays on one thread), or,
// into the series sink, with the groups' values blocks split over several threads, each parsing
// and storing the series of its own groups (the same series, times and warnings as on one
// thread). Building the series is the larger half and the hand-over costs more than the overlap
// saves, so Automatic takes the groups' threads for the series sink where the machine has more
// than one, one thread otherwise; PELLARIS_COMPACTLOG_ROAD "single", "pipelined" or "groups"
// picks a road.
enum class CompactLogRoad {
    Automatic,
    SingleThread,
    Pipelined,
    GroupThreads
};

// Returns LogFileNoError, else a log-opening code (logfileerror.h): LogFileTooShort no group
// before the first data block or the damage (or an empty body), LogFileLz4Error,
// LogFileReadWriteFailed device not open or header too short, LogFileHeaderNotDecoded the stream
// header not serialisable, LogFileBadCompression unknown compression or a Zstandard failure,
// LogFileNotKavoriLog not a CompactLog magic, kCompactLogEndsEarly a body that ends inside a block
// or a compressed frame (the data before the end kept, as far as it goes).
//
// Damage ends the read where the file itself shows it: a block that cannot be parsed (an unknown
// tag or group, values that do not parse: LogFileHeaderNotDecoded), a checksum block that fails
// (LogFileChecksumMismatch), or a decoder failure. What came since the last checksum that held,
// kMostTakenBack bytes of the block stream at most, is then taken back from the sink, from
// `groupsOut` and from the constants, with a warning that names the stream positions, and its
// times go to `takenBack`: the caller opens what came before. An LZ4 block whose own checksum
// fails takes back itself and what follows, no more; a failed LZ4 content or Zstandard frame
// checksum, which no block narrows down, keeps everything with the decoder's code. A body that
// ends inside a block or a frame (kCompactLogEndsEarly) loses that block alone.
int readCompactLog(QIODevice *device, CompactLogSink &sink, std::vector<uint8_t> *output,
                   CompactLogConstants *constants, CompactLogGroupTable *groupsOut,
                   CompactLogRoad road = CompactLogRoad::Automatic, CompactLogTakenBack *takenBack = nullptr);
// Feeds the next bytes of the block stream, in pieces of any size; the cut block at the end
// waits in state.carry.
int feedCompactLogChunk(const uint8_t *bytes, size_t length, CompactLogReadState &state);
// Parses the blocks at the front of `bytes` in place and returns how many bytes it took (the
// rest is a cut block that needs what follows, or the block that stopped the read, as
// state.stop says); `code` gets a log-opening code for a stream that can never be read.
size_t parseCompactLogWindow(const uint8_t *bytes, size_t length, CompactLogReadState &state, int &code);
BlockParseResult parseCompactLogBlocks(const uint8_t *buffer, size_t length, CompactLogReadState &state);
// Decodes `count` raw (still zig-zag encoded) values, plain or zero-run packed.
bool decodeCompactLogValues(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, bool packed, int count,
                            std::vector<quint64> &values);
bool readVarint64(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, quint64 &value);
bool readVarint32(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, quint32 &value);
double decimalFactor(quint8 decimalPlaces);

} // namespace compactlogloader
