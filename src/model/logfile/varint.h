#pragma once

// The base-128 varint of every log format here (the framed record stream's lengths, the
// CompactLog blocks): seven bits per byte, least significant first, bit 0x80 on every byte but
// the last. Signed values travel zig-zag encoded, so that small negative numbers stay short.

#include <QtGlobal>

#include <cstdint>

namespace varint {

// The longest varint a 64-bit value needs.
inline constexpr int kMaxBytes64 = 10;
inline constexpr int kMaxBytes32 = 5;

enum class Decode {
    Ok,
    NeedMore, // the input ends inside the varint
    Invalid, // maxBytes bytes were read and the last still says another follows
};

// Adds the byte at `index` to `value`; true while another byte follows.
inline bool addByte(quint64 &value, int index, uint8_t byte)
{
    value |= quint64(byte & 0x7F) << (7 * index);
    return (byte & 0x80) != 0;
}

// Reads one varint of at most maxBytes bytes from [p, end) and moves p past what it read.
inline Decode decode(const uint8_t *end, const uint8_t *&p, quint64 &value, int maxBytes = kMaxBytes64)
{
    // Most values of a log fit one byte.
    if (p < end && *p < 0x80) {
        value = *p++;
        return Decode::Ok;
    }
    value = 0;
    for (int i = 0; i < maxBytes; ++i) {
        if (p >= end)
            return Decode::NeedMore;
        if (!addByte(value, i, *p++))
            return Decode::Ok;
    }
    return Decode::Invalid;
}

// Appends `value` to any byte container with push_back (QByteArray, std::vector<uint8_t>).
template<typename Bytes>
void append(Bytes &out, quint64 value)
{
    using Byte = typename Bytes::value_type;
    while (value >= 0x80) {
        out.push_back(Byte((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(Byte(value));
}

inline quint32 zigZagEncode32(qint32 value)
{
    return (quint32(value) << 1) ^ quint32(value >> 31);
}

inline quint64 zigZagEncode64(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

inline qint32 zigZagDecode32(quint32 n)
{
    return qint32(n >> 1) ^ -qint32(n & 1);
}

inline qint64 zigZagDecode64(quint64 n)
{
    return qint64(n >> 1) ^ -qint64(n & 1);
}

} // namespace varint
