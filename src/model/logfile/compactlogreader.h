#pragma once

// Reader of the CompactLog container ("KALOG1.0" / "KALOG1.1"): a 32-byte header, a stored, LZ4
// or Zstandard body holding a stream of blocks (group definitions, values, events, meta and
// checksum blocks) and an optional "KALOGIDX" trailer that marks where the block stream ends.
// The block parser reports what it reads to a sink; the sinks live in compactlogsinks.h.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class QIODevice;

namespace compactlogloader {

inline constexpr qsizetype kHeaderSize = 32;
inline constexpr qsizetype kMinHeaderSize = 27;
inline constexpr qsizetype kTrailerSize = 24;
inline constexpr qint64 kReadChunkSize = 4 * 1024 * 1024;
inline constexpr size_t kDecompressBufferSize = 20 * 1024 * 1024;
inline constexpr size_t kMinDecompressBufferSize = 256 * 1024;

// The window a compressed body is decoded into before the block parser takes it: the decoder
// refills it as often as needed, so a small body gets a window in proportion rather than the
// whole default, which a run over many small files would otherwise allocate and clear each time.
inline size_t decompressBufferSize(qint64 bodyBytes)
{
    const quint64 wanted = quint64(qMax<qint64>(bodyBytes, 0)) * 8;
    return size_t(qBound<quint64>(kMinDecompressBufferSize, wanted, quint64(kDecompressBufferSize)));
}
inline constexpr quint64 kTickNanoseconds = 100000;
inline constexpr quint32 kEventChannelBit = 0x20000000;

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
    QByteArray name;
    QByteArray units;
    qint64 currentValue = 0;
};

struct CompactLogGroup
{
    quint32 id = 0;
    quint32 period = 0; // ticks of 100 microseconds
    quint64 referenceTimestamp = 0; // nanoseconds; 0 while the group has none
    std::vector<CompactLogChannel> channels;
};

using CompactLogGroupTable = QHash<quint32, CompactLogGroup>;
using CompactLogConstants = QMap<unsigned int, double>;

struct CompactLogTimeBase
{
    quint64 base = 0;
    bool set = false;

    // Microseconds since the base; the first non-zero timestamp becomes the base.
    quint64 sinceBase(quint64 timestampNs);
};

// What the block parser reports. Times are microseconds since the stream's base.
class CompactLogSink
{
public:
    virtual ~CompactLogSink() = default;
    virtual void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds);
    virtual void onFrameStart(quint32 groupId, quint64 time);
    virtual void onEvent(quint64 time, quint32 id, double value) = 0;
    virtual void onSample(int index, quint32 channelId, quint64 time, double value);
    virtual void onFrameEnd(quint32 groupId);
    virtual bool wantsHeader() const;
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

struct CompactLogReadState
{
    CompactLogSink *sink = nullptr;
    std::vector<uint8_t> *output = nullptr;
    bool streaming = false;
    std::vector<uint8_t> carry;
    CompactLogGroupTable groups;
    ChecksumState checksum;
    CompactLogTimeBase timeBase;
    CompactLogConstants *constants = nullptr;
    // Bytes of the block stream already erased from the front of the carry-over buffer.
    quint64 consumedBytes = 0;
    BlockStop stop = BlockStop::None;
};

// Returns 0 on success, else a log-opening code: 2 a checksum block that does not match, 4 no
// group before the first data block (or an empty body), 14 LZ4 failure, 15 device not open or
// header too short, 16 stream header not serialisable or a block that cannot be read, 17
// unknown compression or a Zstandard failure, 23 not a CompactLog magic.
int readCompactLog(QIODevice *device, CompactLogSink &sink, std::vector<uint8_t> *output,
                   CompactLogConstants *constants, CompactLogGroupTable *groupsOut);
int feedCompactLogChunk(const uint8_t *bytes, size_t length, CompactLogReadState &state);
BlockParseResult parseCompactLogBlocks(const uint8_t *buffer, size_t length, CompactLogSink &sink,
                                       CompactLogGroupTable &groups, ChecksumState &checksum,
                                       CompactLogTimeBase &timeBase, bool streaming,
                                       CompactLogConstants *constants);
// Decodes `count` raw (still zig-zag encoded) values, plain or zero-run packed.
bool decodeCompactLogValues(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, bool packed,
                            int count, std::vector<quint64> &values);
bool readVarint64(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, quint64 &value);
bool readVarint32(const uint8_t *buffer, const uint8_t *end, const uint8_t *&position, quint32 &value);
double decimalFactor(quint8 decimalPlaces);

inline qint64 zigZagDecode64(quint64 n)
{
    return qint64(n >> 1) ^ -qint64(n & 1);
}
inline qint32 zigZagDecode32(quint32 n)
{
    return qint32(n >> 1) ^ -qint32(n & 1);
}

} // namespace compactlogloader
