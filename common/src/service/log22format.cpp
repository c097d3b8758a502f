/*
 * Reads a binary log format straight from caller-owned bytes: a file header in one of two layouts,
 * then frames and the samples within them. A caller finds a frame with frameAt and may pass its
 * offset and sampleCount to sampleAt only if the span's kind is Frame, since sampleAt does no
 * bounds checks.
 */
#include "log22format.h"

#include <QtEndian>

#include <cstring>

namespace log22 {

bool hasMagic(const uint8_t *data, size_t length)
{
    return data != nullptr && length >= sizeof magic && std::memcmp(data, magic, sizeof magic) == 0;
}

HeaderResult readFileHeader(const uint8_t *data, size_t length, FileHeader &header)
{
    header = FileHeader{};
    if (!hasMagic(data, length))
        return HeaderResult::NoMagic;
    if (length < 5)
        return HeaderResult::Truncated;
    header.version = data[4];
    if (header.version == untaggedVersion) {
        if (length < untaggedHeaderSize)
            return HeaderResult::Truncated;
        header.plainSize = qFromLittleEndian<uint32_t>(data + 5);
        header.headerSize = untaggedHeaderSize;
        return HeaderResult::Ok;
    }
    if (header.version == taggedVersion) {
        if (length < taggedHeaderSize)
            return HeaderResult::Truncated;
        header.productTag = qFromLittleEndian<uint32_t>(data + 5);
        header.plainSize = qFromLittleEndian<uint32_t>(data + 9);
        // Points into the caller's data, so it is usable only as long as that buffer lives.
        header.payloadTag = data + 13;
        header.headerSize = taggedHeaderSize;
        return HeaderResult::Ok;
    }
    return HeaderResult::BadVersion;
}

FrameSpan frameAt(const uint8_t *payload, size_t payloadSize, size_t offset)
{
    FrameSpan span;
    // The offset is tested first so that the subtraction can't wrap.
    if (offset > payloadSize || payloadSize - offset < frameHeaderSize || payload[offset] != frameMarker)
        return span;
    span.time = qFromLittleEndian<uint32_t>(payload + offset + 1);
    span.sampleCount = qFromLittleEndian<uint16_t>(payload + offset + 5);
    span.size = frameHeaderSize + sampleSize * span.sampleCount;
    span.kind = span.size > payloadSize - offset ? FrameSpan::Overrun : FrameSpan::Frame;
    return span;
}

Sample sampleAt(const uint8_t *payload, size_t offset, uint16_t sampleCount, uint16_t i)
{
    const uint8_t *ids = payload + offset + frameHeaderSize;
    // All ids come before all values: with 3 samples, sample 1 has its id 4 bytes and its value 12
    // + 8 = 20 bytes after the frame header.
    const uint8_t *values = ids + 4 * size_t(sampleCount);
    Sample sample;
    sample.channelId = qFromLittleEndian<uint32_t>(ids + 4 * size_t(i));
    const uint64_t bits = qFromLittleEndian<uint64_t>(values + 8 * size_t(i));
    std::memcpy(&sample.value, &bits, sizeof bits);
    return sample;
}

} // namespace log22
