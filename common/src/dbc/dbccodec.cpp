/*
 * Reads and writes bit fields of a CAN payload and scales them to physical values. Decoding goes
 * from decodeMessage through decodeSignalRaw, which picks the Intel or Motorola extractor, and
 * then applies sign or float form, factor and offset; encoding runs these steps backwards and ends
 * in setPayloadBit. Both byte orders share the two single-bit functions, which guard the payload's
 * bounds. No state is kept, and failure comes back as an empty optional or false.
 */
#include "dbccodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Motorola fields run through a payload in one straight order: byte by byte, and within a byte
// from bit 7 down to bit 0. Position m of that order is bit (m div 8) * 8 + 7 - (m mod 8), and the
// same formula maps a bit back to its position, so a walk of k steps is one addition, never a loop.
std::uint64_t motorolaOrder(std::uint64_t bit)
{
    // Bit 7 gives 0, bit 0 gives 7 and bit 15 gives 8; applied twice it returns the input.
    return (bit & ~std::uint64_t(7)) + 7 - (bit & 7);
}

constexpr std::uint64_t payloadBits(std::size_t size)
{
    return std::uint64_t(size) * 8;
}

bool isIntel(const DbcSignal &signal)
{
    return signal.byteOrder == DbcByteOrder::Intel;
}

// Raw values travel in 64 bits, and the range limits in integerRaw need length - 1 to be no less
// than 0.
bool hasCodecLength(const DbcSignal &signal)
{
    return signal.length >= 1 && signal.length <= 64;
}

std::uint64_t lowBits(std::uint64_t value, std::uint32_t length)
{
    // A shift by 64 is undefined, so full width is handled apart; with length 8, 0x1FF becomes
    // 0xFF.
    return length >= 64 ? value : value & ((std::uint64_t(1) << length) - 1);
}

// Halves away from zero, as the stored raw values were rounded by the tools that wrote them.
std::optional<std::uint64_t> integerRaw(const DbcSignal &signal, double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double r = std::round(x);
    const int length = int(signal.length);
    if (signal.isSigned) {
        // The limits are powers of two, which a double holds exactly even for length 64. Length 8
        // allows -128 to 127, and 127.5 is refused because it rounds to 128. The test must precede
        // the cast, which is undefined for a value out of range.
        const double half = std::ldexp(1.0, length - 1);
        if (r < -half || r >= half)
            return std::nullopt;
        return std::uint64_t(std::int64_t(r));
    }
    // x is tested before rounding, so -0.4 is refused rather than stored as 0.
    if (x < 0 || r >= std::ldexp(1.0, length))
        return std::nullopt;
    return std::uint64_t(r);
}

// NaN and infinities pass through; the range test concerns finite values of length 32 alone.
std::optional<std::uint64_t> floatRaw(const DbcSignal &signal, double x)
{
    if (signal.length == 64)
        return std::bit_cast<std::uint64_t>(x);
    if (signal.length != 32)
        return std::nullopt;
    // A finite value beyond the single range has no single to become.
    if (std::isfinite(x) && std::fabs(x) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return std::uint64_t(std::bit_cast<std::uint32_t>(float(x)));
}

} // namespace

bool getPayloadBit(const std::uint8_t *payload, std::size_t size, std::uint64_t bit)
{
    // A null payload reads as zeros, like a bit past the end.
    if (!payload || bit / 8 >= size)
        return false;
    return (payload[bit / 8] >> (bit % 8)) & 1;
}

void setPayloadBit(std::uint8_t *payload, std::size_t size, std::uint64_t bit, bool value)
{
    if (!payload || bit / 8 >= size)
        return;
    const auto mask = std::uint8_t(1u << (bit % 8));
    payload[bit / 8] = value ? std::uint8_t(payload[bit / 8] | mask) : std::uint8_t(payload[bit / 8] & ~mask);
}

std::uint64_t motorolaNextBit(std::uint64_t bit)
{
    return bit % 8 != 0 ? bit - 1 : bit + 15;
}

std::uint64_t motorolaPreviousBit(std::uint64_t bit)
{
    if (bit % 8 != 7)
        return bit + 1;
    // Bit 23 goes to bit 8, the lowest bit of the byte before.
    return bit < 8 ? 0 : bit - 15;
}

std::uint64_t motorolaLsbFromStartBit(std::uint64_t startBit, std::uint32_t length)
{
    if (length <= 1)
        return startBit;
    // Start bit 7 with length 16: position 0 plus 15 is 15, which is bit 8, the lowest bit of byte
    // 1.
    return motorolaOrder(motorolaOrder(startBit) + (length - 1));
}

std::uint64_t motorolaStartBitFromLsb(std::uint64_t lsbBit, std::uint32_t length)
{
    const std::uint64_t steps = length <= 1 ? 0 : length - 1;
    const std::uint64_t position = motorolaOrder(lsbBit);
    // Keeps the unsigned subtraction from wrapping. Bit 8 with length 16 is position 15 less 15
    // steps, so bit 7; bit 0 with length 10 is 9 steps from position 7, and the last line gives 1.
    if (steps <= position)
        return motorolaOrder(position - steps);
    // Past bit 7 of byte 0 the previous-bit rule cycles 0, 1, ..., 7.
    return (steps - position - 1) % 8;
}

std::uint64_t extractIntelBits(const std::uint8_t *payload, std::size_t size, std::uint64_t startBit,
                               std::uint32_t length)
{
    std::uint64_t result = 0;
    const std::uint32_t count = std::min<std::uint32_t>(length, 64);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (getPayloadBit(payload, size, startBit + i))
            result |= std::uint64_t(1) << i;
    }
    return result;
}

std::uint64_t extractMotorolaBits(const std::uint8_t *payload, std::size_t size, std::uint64_t startBit,
                                  std::uint32_t length)
{
    // Bits read before the last 64 are shifted out again, so only those last 64 are visited.
    const std::uint32_t count = std::min<std::uint32_t>(length, 64);
    const std::uint64_t first = motorolaOrder(startBit) + (length - count);
    // The most significant bit comes first: AB CD read from bit 7 with length 12 gives 0xABC.
    std::uint64_t result = 0;
    for (std::uint32_t k = 0; k < count; ++k)
        result = (result << 1) | std::uint64_t(getPayloadBit(payload, size, motorolaOrder(first + k)));
    return result;
}

void insertIntelBits(std::uint8_t *payload, std::size_t size, std::uint64_t startBit, std::uint32_t length,
                     std::uint64_t value)
{
    // Writes past the payload are dropped, so the loop stops at its end.
    const std::uint64_t bits = payloadBits(size);
    if (!payload || startBit >= bits)
        return;
    // With 8 bytes, start bit 60 and length 8, only 4 bits are written. The test above keeps bits
    // - startBit from wrapping.
    const std::uint64_t count = std::min<std::uint64_t>(length, bits - startBit);
    for (std::uint64_t i = 0; i < count; ++i)
        setPayloadBit(payload, size, startBit + i, i < 64 && ((value >> i) & 1));
}

void insertMotorolaBits(std::uint8_t *payload, std::size_t size, std::uint64_t startBit, std::uint32_t length,
                        std::uint64_t value)
{
    const std::uint64_t bits = payloadBits(size);
    const std::uint64_t first = motorolaOrder(startBit);
    if (!payload || first >= bits)
        return;
    const std::uint64_t count = std::min<std::uint64_t>(length, bits - first);
    for (std::uint64_t k = 0; k < count; ++k) {
        // The field's first bit takes bit length - 1 of the value; where a field is wider than 64
        // bits, its excess upper bits are written as 0.
        const std::uint64_t bitOfValue = length - 1 - k;
        setPayloadBit(payload, size, motorolaOrder(first + k), bitOfValue < 64 && ((value >> bitOfValue) & 1));
    }
}

// Fills the bits above the field when its top bit is set: 0xFE of length 8 becomes -2 in two's
// complement, 0x7E stays. Length 64 has nothing left to fill.
std::uint64_t signExtend(std::uint64_t raw, std::uint32_t length)
{
    if (length < 1 || length > 63 || !((raw >> (length - 1)) & 1))
        return raw;
    return raw | ~((std::uint64_t(1) << length) - 1);
}

std::optional<std::uint64_t> decodeSignalRaw(const DbcSignal &signal, const std::uint8_t *payload, std::size_t size)
{
    if (!payload || !hasCodecLength(signal))
        return std::nullopt;
    return isIntel(signal) ? extractIntelBits(payload, size, signal.startBit, signal.length)
                           : extractMotorolaBits(payload, size, signal.startBit, signal.length);
}

std::optional<double> decodeSignalPhysical(const DbcSignal &signal, const std::uint8_t *payload, std::size_t size)
{
    const auto raw = decodeSignalRaw(signal, payload, size);
    if (!raw)
        return std::nullopt;
    double x;
    // Float form is tested before the sign, so isSigned has no effect on a float signal. Raw 0xFE,
    // signed, length 8, with factor 0.5 and offset 10 gives -2 * 0.5 + 10 = 9.
    if (signal.isFloat) {
        if (signal.length == 32)
            x = double(std::bit_cast<float>(std::uint32_t(*raw)));
        else if (signal.length == 64)
            x = std::bit_cast<double>(*raw);
        else
            return std::nullopt;
    } else if (signal.isSigned) {
        x = double(std::int64_t(signExtend(*raw, signal.length)));
    } else {
        x = double(*raw);
    }
    return x * signal.factor + signal.offset;
}

// Returns true also when part of the field lies past the payload and those bits are dropped.
bool encodeSignalRaw(const DbcSignal &signal, std::uint64_t raw, std::uint8_t *payload, std::size_t size)
{
    if (!payload || !hasCodecLength(signal))
        return false;
    // A negative raw value arrives with its sign filled up to 64 bits; only the field's own bits
    // go on.
    const std::uint64_t value = lowBits(raw, signal.length);
    if (isIntel(signal))
        insertIntelBits(payload, size, signal.startBit, signal.length, value);
    else
        insertMotorolaBits(payload, size, signal.startBit, signal.length, value);
    return true;
}

bool encodeSignalPhysical(const DbcSignal &signal, double value, std::uint8_t *payload, std::size_t size)
{
    // A zero factor cannot be divided by, so such a signal has no raw value for a physical one.
    if (signal.factor == 0.0 || !payload || !hasCodecLength(signal))
        return false;
    const double x = (value - signal.offset) / signal.factor;
    const auto raw = signal.isFloat ? floatRaw(signal, x) : integerRaw(signal, x);
    // A value that does not fit leaves the payload untouched; the signal's minimum and maximum are
    // not consulted.
    return raw && encodeSignalRaw(signal, *raw, payload, size);
}

std::vector<DbcDecodedSignal> decodeMessage(const DbcMessage &message, const std::uint8_t *payload, std::size_t size,
                                            std::int32_t multiplexValue)
{
    // Stays empty when no value is given and no switch can be decoded; multiplexed signals are
    // then left out.
    std::optional<std::uint32_t> selected;
    if (multiplexValue != -1) {
        selected = std::uint32_t(multiplexValue);
    } else {
        const auto sw = std::find_if(message.signals.begin(), message.signals.end(), [](const DbcSignal &s) {
            return s.multiplexKind == DbcMultiplexKind::Multiplexor;
        });
        if (sw != message.signals.end()) {
            if (const auto raw = decodeSignalRaw(*sw, payload, size))
                selected = std::uint32_t(*raw);
        }
    }
    std::vector<DbcDecodedSignal> rows;
    for (const DbcSignal &signal : message.signals) {
        if (signal.multiplexKind == DbcMultiplexKind::Multiplexed && (!selected || signal.multiplexValue != *selected))
            continue;
        const auto raw = decodeSignalRaw(signal, payload, size);
        const auto physical = decodeSignalPhysical(signal, payload, size);
        // A float signal of length 16 has a raw value but no physical one, so it gets no row.
        if (raw && physical)
            rows.push_back({signal.name, *physical, *raw});
    }
    return rows;
}
