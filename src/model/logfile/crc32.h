#pragma once

// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, inverted in and out). Logs check
// every block of their body with it, so over a large log the checksum is a visible share of the
// open: pieces of 16 bytes and more go to libdeflate's folding checksum (more than twice zlib's
// speed), shorter ones through eight tables that take eight bytes a step, which beats a call.

#include <cstddef>
#include <cstdint>

class Crc32
{
public:
    // Continues `crc` (0 to start) over `length` bytes, as zlib's crc32() does.
    static uint32_t update(uint32_t crc, const uint8_t *bytes, size_t length);
    // The table road alone, whatever the length: for tests that compare the two.
    static uint32_t updateByTable(uint32_t crc, const uint8_t *bytes, size_t length);
};
