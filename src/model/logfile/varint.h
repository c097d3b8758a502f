#pragma once

// The base-128 varint of every log format here (the framed record stream's lengths, the
// CompactLog blocks): seven bits per byte, least significant first, bit 0x80 on every byte but
// the last. Signed values travel zig-zag encoded, so that small negative numbers stay short.

#include <QtEndian>
#include <QtGlobal>

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Moves p past `count` varints of at most maxBytes bytes each, as `count` calls of decode would,
// without their values: Ok with p past the last, NeedMore with p at `end`, or Invalid with p
// maxBytes bytes into the varint that is too long. `run` is how many continuation bytes of the
// first varint lie before p already.
inline Decode skipBytewise(const uint8_t *end, const uint8_t *&p, size_t count, int maxBytes, int run = 0)
{
    const uint8_t *q = p;
    while (count > 0) {
        if (q >= end) {
            p = q;
            return Decode::NeedMore;
        }
        if (*q++ < 0x80) {
            --count;
            run = 0;
        } else if (++run == maxBytes) {
            p = q;
            return Decode::Invalid;
        }
    }
    p = q;
    return Decode::Ok;
}

#ifdef __SSE2__
namespace detail {

// True when the continuation bytes `continues` (bit i for byte i of a 16-byte chunk, only those
// up to where the skip stops), after `run` continuation bytes before the chunk, hold maxBytes in
// a row: some varint there is too long.
inline bool holdsLongRun(quint32 continues, int run, int maxBytes)
{
    // The carried run sits just below the chunk's bits.
    const quint64 bits = (quint64(continues) << 16) | (((quint64(1) << run) - 1) << (16 - run));
    quint64 all = bits;
    for (int k = 1; k < maxBytes; ++k)
        all &= bits >> k;
    return all != 0;
}

} // namespace detail
#endif

// skipBytewise, 16 bytes at a time where the processor has SSE2: a byte below 0x80 ends a
// varint, so a chunk's ends are its clear top bits, and the count-th of them is where the skip
// stops. The bytes past the last whole chunk, and a chunk where some varint is too long, go byte
// by byte, so that every input gives what skipBytewise gives. maxBytes is at most 16.
inline Decode skip(const uint8_t *end, const uint8_t *&p, size_t count, int maxBytes)
{
#ifdef __SSE2__
    const uint8_t *q = p;
    int run = 0;
    while (count > 0 && end - q >= 16) {
        const auto top = quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q))));
        const quint32 ends = ~top & 0xFFFF;
        const auto found = size_t(__builtin_popcount(ends));
        int used = 16;
        if (found >= count) {
            quint32 last = ends;
            for (size_t i = 1; i < count; ++i)
                last &= last - 1;
            used = __builtin_ctz(last) + 1;
        }
        if (const quint32 continues = top & ((1u << used) - 1);
            continues && detail::holdsLongRun(continues, run, maxBytes))
            break;
        if (found >= count) {
            p = q + used;
            return Decode::Ok;
        }
        count -= found;
        // The continuation bytes after the chunk's last end.
        run = found ? __builtin_clz(ends) - 16 : run + 16;
        q += 16;
    }
    p = q;
    return skipBytewise(end, p, count, maxBytes, run);
#else
    return skipBytewise(end, p, count, maxBytes);
#endif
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

// The value of a varint known to take `bytes` bytes, 1 to 8, at p, where 8 bytes can be read:
// its seven-bit groups gathered by shifts rather than byte by byte, as decode gives them.
inline quint64 decodeShort(const uint8_t *p, int bytes)
{
    quint64 x = qFromLittleEndian<quint64>(p) & (~quint64(0) >> (64 - 8 * bytes));
    x = (x & 0x007F007F007F007Full) | ((x & 0x7F007F007F007F00ull) >> 1);
    x = (x & 0x00003FFF00003FFFull) | ((x & 0x3FFF00003FFF0000ull) >> 2);
    return (x & 0x000000000FFFFFFFull) | ((x & 0x0FFFFFFF00000000ull) >> 4);
}

// decodeShort of a varint of 1 to 4 bytes, where 4 bytes can be read, in 32-bit steps.
inline quint32 decodeShort4(const uint8_t *p, int bytes)
{
    quint32 x = qFromLittleEndian<quint32>(p) & (~quint32(0) >> (32 - 8 * bytes));
    x = (x & 0x007F007Fu) | ((x & 0x7F007F00u) >> 1);
    return (x & 0x00003FFFu) | ((x & 0x3FFF0000u) >> 2);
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
