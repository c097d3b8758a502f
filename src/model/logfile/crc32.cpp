#include "crc32.h"

#include <libdeflate.h>

#include <array>
#include <cstring>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

// Below this many bytes the table road is the faster one: a library call costs more than the few
// table steps (bench_crc32: twice the speed on 8-byte pieces; from 16 bytes on libdeflate's
// folding is as fast or faster, and a quarter faster over large buffers).
constexpr size_t kLibraryFrom = 16;

// The register without the inversions.
uint32_t tableRegister(uint32_t c, const uint8_t *p, size_t n)
{
    while (n >= 8) {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        // Little-endian words: the byte order the tables are laid out for.
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        low ^= c;
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF]
            ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF]
            ^ kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

} // namespace

uint32_t Crc32::updateByTable(uint32_t crc, const uint8_t *bytes, size_t length)
{
    return ~tableRegister(~crc, bytes, length);
}

uint32_t Crc32::update(uint32_t crc, const uint8_t *bytes, size_t length)
{
    if (length < kLibraryFrom)
        return updateByTable(crc, bytes, length);
    return libdeflate_crc32(crc, bytes, length);
}
