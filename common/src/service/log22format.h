#pragma once

// The log2 file: a 9-byte (version 2) or 45-byte (version 3, product-tagged and signed) header,
// then one LZ4 block that decompresses to a run of frames. Every integer is little-endian.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace log22 {

inline constexpr uint8_t magic[4] = {0xBE, 0xEF, 0xCA, 0xFE};
inline constexpr uint8_t untaggedVersion = 2;
inline constexpr uint8_t taggedVersion = 3;
inline constexpr size_t untaggedHeaderSize = 9;
inline constexpr size_t taggedHeaderSize = 45;
inline constexpr size_t payloadTagSize = 32;
// Readers refuse a larger plain size before allocating; writers never produce one.
inline constexpr uint32_t maxPlainSize = 0x20000000;
// The LZ4 block functions count in int.
inline constexpr uint64_t maxCompressedSize = 0x7FFFFFFF;
// An LZ4 block expands at most 255-fold: a larger stated plain size is refused before the buffer
// is allocated, so a few damaged bytes cannot ask for hundreds of megabytes.
inline constexpr bool plainSizeFitsPayload(uint64_t plainSize, uint64_t compressedSize)
{
    return plainSize <= compressedSize * 255;
}
inline constexpr uint8_t frameMarker = 0xAA;
inline constexpr size_t frameHeaderSize = 7;
inline constexpr size_t sampleSize = 12; // u32 id + binary64 value
inline constexpr size_t maxSamplesPerFrame = 65535;
// The four ASCII bytes "CVL1" in file order.
inline constexpr uint32_t corvaleProductTag = 0x314C5643;

struct Sample
{
    uint32_t channelId = 0; // KavoriId::Raw
    double value = 0.0;
};

struct Frame
{
    uint32_t time = 0; // milliseconds since the first frame
    std::vector<Sample> samples;
};

bool hasMagic(const uint8_t *data, size_t length);

// The fixed part of a file, as read from its first bytes.
struct FileHeader
{
    uint8_t version = 0;
    uint32_t productTag = 0;
    uint32_t plainSize = 0;
    const uint8_t *payloadTag = nullptr; // version 3 only
    size_t headerSize = 0;
};

enum class HeaderResult {
    Ok,
    NoMagic,
    BadVersion,
    Truncated
};

// Reads magic, version and the header fields of that version; `header.version` is set whenever
// the magic matched, even when the rest is refused.
HeaderResult readFileHeader(const uint8_t *data, size_t length, FileHeader &header);

// Where one frame of a plain payload stands. The payload ends at the first position with fewer
// than 7 bytes left or without the frame marker; a frame whose samples would run past the payload
// is malformed, and nothing of it may be read.
struct FrameSpan
{
    enum Kind {
        Frame,
        End,
        Overrun
    } kind = End;
    uint32_t time = 0;
    uint16_t sampleCount = 0;
    size_t size = 0; // 7 + 12 * sampleCount
};

FrameSpan frameAt(const uint8_t *payload, size_t payloadSize, size_t offset);
// The i-th sample of the frame at `offset`, which frameAt has found whole.
Sample sampleAt(const uint8_t *payload, size_t offset, uint16_t sampleCount, uint16_t i);

} // namespace log22
