#pragma once

// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, inverted in and out), several
// times zlib's speed: carry-less multiplication folds the bytes where the processor has it,
// eight tables take eight bytes a step where it has not. Logs check every block of their body
// with it, so over a large log the checksum is a visible share of the open.

#include <cstddef>
#include <cstdint>

class Crc32
{
public:
    // Continues `crc` (0 to start) over `length` bytes, as zlib's crc32() does.
    static uint32_t update(uint32_t crc, const uint8_t *bytes, size_t length);
    // The table road alone, whatever the processor has: for tests that compare the two.
    static uint32_t updateByTable(uint32_t crc, const uint8_t *bytes, size_t length);
};
