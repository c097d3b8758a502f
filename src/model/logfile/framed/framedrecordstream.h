#pragma once

#include "logfileerror.h"
#include "logmessage.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

class QDataStream;
namespace api {
class LogFileHeader;
}

// The framed record stream: a header record (0xAA, base-128 varint payload length, serialized
// api::LogFileHeader) followed by 18-byte sample records. These helpers read and write the frame
// prefix and the header record; LogMessage handles the sample records.

inline constexpr char kLogFileIdentity[] = "KAVORILOG";
// A varint is read for at most this many bytes, whatever the ninth byte's top bit says.
inline constexpr int kMaxVarintBytes = 9;
// Payload lengths of 2^31 or more count as invalid (0).
inline constexpr quint64 kMaxFrameLength = 0x7FFFFFFF;

struct VarintResult
{
    int bytesUsed = 0;
    quint32 value = 0; // 0 when too large or cut off by the end of the input
};

struct FramePrefix
{
    uint8_t marker = 0;
    int prefixLength = 0; // marker plus varint bytes
    LogFileError code = LogFileNoError;
    quint32 payloadLength = 0;
    const uint8_t *payloadBegin = nullptr; // only when read from memory
    const uint8_t *payloadEnd = nullptr;
};

// The memory forms take the number of readable bytes, so a prefix cut off by the end of the
// data reads as a length of 0 rather than running past it.
VarintResult parseVarint(const uint8_t *data, qsizetype available);
VarintResult readVarint(QDataStream &in);
FramePrefix parseAaFrameHeader(const uint8_t *data, qsizetype available);
FramePrefix readAaFrameHeader(QDataStream &in);

// 21 when the header runs past data + size or is not followed by a record marker; 22 when
// the data ends right behind it.
LogFileError checkAfterHeader(const uint8_t *data, qint64 size, const uint8_t *payloadEnd);
// The same check on a stream, inside a read transaction that is rolled back; a stream that
// ends right behind the header passes.
LogFileError checkAfterHeaderInStream(QDataStream &in, const FramePrefix &prefix);

LogFileError writeVarintLength(QDataStream &out, quint32 value);
inline LogFileError writeVarint(QDataStream &out, quint32 value)
{
    return writeVarintLength(out, value);
}
LogFileError writeAaFrameHeader(QDataStream &out, quint32 length);
void appendVarintLength(std::vector<uint8_t> &out, quint32 value);

// A header with the identity and NoCompression set, as every writer of this program starts it.
api::LogFileHeader plainLogFileHeader();
// Writes or appends a whole header record: frame prefix, then the serialized payload.
// 20 for a header that serializes to nothing, 16 when serializing fails, 18 on a stream failure.
LogFileError writeHeaderRecord(QDataStream &out, const api::LogFileHeader &header);
LogFileError appendHeaderRecord(std::vector<uint8_t> &out, const api::LogFileHeader &header);
// Appends or writes one 18-byte record, in one piece; 18 when the stream write fails.
void appendRecord(std::vector<uint8_t> &out, const LogMessage &message);
LogFileError writeRecord(QDataStream &out, const LogMessage &message);
