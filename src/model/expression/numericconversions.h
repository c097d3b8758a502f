#pragma once

#include <cstdint>
#include <limits>

// Double to integer conversions with defined results where C++ leaves them undefined: NaN and
// values outside the target range give the most negative value of the target type, as the
// processor's truncating conversion does.

inline int32_t truncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int64_t truncateToInt64(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Values from 2^63 up convert after subtracting 2^63, which is then put back as the top bit.
inline uint64_t truncateToUint64(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    constexpr uint64_t topBit = uint64_t(1) << 63;
    if (value >= twoTo63)
        return static_cast<uint64_t>(truncateToInt64(value - twoTo63)) ^ topBit;
    return static_cast<uint64_t>(truncateToInt64(value));
}
