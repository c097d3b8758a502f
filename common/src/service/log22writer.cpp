/*
 * Builds a log2 file in two stages: addFrame serialises each frame onto one growing plain payload,
 * and save compresses that payload into a single LZ4 block behind a header. The tag of a version 3
 * file is made over the plain bytes, not the compressed ones. Once a frame has been refused for
 * size, the writer takes no more frames and save returns nothing.
 */
#include "log22writer.h"

#include "log22hooks.h"

#include <QDebug>
#include <QtEndian>

#include <lz4hc.h>

#include <algorithm>
#include <cstring>

namespace log22 {

namespace {

// IEEE 754 totalOrder as a signed integer: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
int64_t totalOrderKey(double value)
{
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The inner shift gives 0 for a positive value and all ones for a negative one; the outer
    // shift clears the top bit of that mask. The XOR thus flips everything but the sign of
    // negatives, so a larger magnitude sorts lower: -0 becomes -1, just below +0, which stays 0.
    return bits ^ int64_t(uint64_t(bits >> 63) >> 1);
}

template<typename T>
void appendLittleEndian(std::vector<uint8_t> &out, T value)
{
    uint8_t bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

} // namespace

Writer::Writer(uint32_t productTag) : m_productTag(productTag) { }

void Writer::addFrame(uint32_t time, std::vector<Sample> &samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) {
        if (a.channelId != b.channelId)
            return a.channelId < b.channelId;
        return totalOrderKey(a.value) < totalOrderKey(b.value);
    });
    if (samples.size() > maxSamplesPerFrame) {
        qWarning() << "log22::Writer: truncating frame with" << samples.size() << "entries";
        // The frame's count field has 16 bits. As the cut follows the sort, the entries lost are
        // those with the highest ids.
        samples.resize(maxSamplesPerFrame);
    }
    const size_t frameSize = frameHeaderSize + sampleSize * samples.size();
    // The flag is sticky: a later frame that would fit is dropped as well, and the warning appears
    // once.
    if (m_payloadTooLarge || m_plainPayload.size() + frameSize > maxPlainSize) {
        if (!m_payloadTooLarge)
            qWarning() << "log22::Writer: plain payload would exceed" << maxPlainSize << "bytes; frame dropped";
        m_payloadTooLarge = true;
        return;
    }
    const size_t frameStart = m_plainPayload.size();
    m_plainPayload.resize(frameStart + frameSize);
    uint8_t *out = m_plainPayload.data() + frameStart;
    out[0] = frameMarker;
    qToLittleEndian<uint32_t>(time, out + 1);
    qToLittleEndian<uint16_t>(uint16_t(samples.size()), out + 5);
    uint8_t *ids = out + frameHeaderSize;
    // All ids come first, then all values: with 3 samples the ids start at byte 7, the values at
    // 19, and the frame ends at 43.
    uint8_t *values = ids + 4 * samples.size();
    for (const Sample &sample : samples) {
        qToLittleEndian<uint32_t>(sample.channelId, ids);
        ids += 4;
        uint64_t bits = 0;
        std::memcpy(&bits, &sample.value, sizeof bits);
        qToLittleEndian<uint64_t>(bits, values);
        values += 8;
    }
}

std::vector<uint8_t> Writer::save() const
{
    if (m_payloadTooLarge) {
        qWarning() << "log22::Writer: plain payload too large, not saved";
        return {};
    }
    const int plainSize = int(m_plainPayload.size());
    std::vector<uint8_t> compressed;
    // Without frames there is no LZ4 block at all, and the file is just its header.
    if (plainSize > 0) {
        // LZ4's worst case for data that does not compress: 1000 plain bytes need room for 1000 +
        // 3 + 16 = 1019.
        compressed.resize(size_t(std::max(100, plainSize + plainSize / 255 + 16)));
        const int written = LZ4_compress_HC(reinterpret_cast<const char *>(m_plainPayload.data()),
                                            reinterpret_cast<char *>(compressed.data()), plainSize,
                                            int(compressed.size()), 9);
        if (written <= 0) {
            qWarning() << "log22::Writer: LZ4 compress failed";
            return {};
        }
        compressed.resize(size_t(written));
    }
    // The default sign hook would fill in a zero tag without complaint, so the save stops here
    // instead.
    if (m_productTag != 0 && !hmacHooksInstalled()) {
        qWarning() << "log22::Writer: product-tagged save requested but HMAC hooks not installed (link "
                      "log2_auth_corvale and call installCorvaleLogAuth)";
        return {};
    }

    std::vector<uint8_t> file;
    file.reserve((m_productTag != 0 ? taggedHeaderSize : untaggedHeaderSize) + compressed.size());
    file.insert(file.end(), std::begin(magic), std::end(magic));
    if (m_productTag != 0) {
        file.push_back(taggedVersion);
        appendLittleEndian<uint32_t>(file, m_productTag);
        appendLittleEndian<uint32_t>(file, uint32_t(plainSize));
        uint8_t tag[payloadTagSize];
        signPayload(m_productTag, plainSize > 0 ? m_plainPayload.data() : nullptr, uint32_t(plainSize), tag);
        file.insert(file.end(), tag, tag + payloadTagSize);
    } else {
        file.push_back(untaggedVersion);
        appendLittleEndian<uint32_t>(file, uint32_t(plainSize));
    }
    file.insert(file.end(), compressed.begin(), compressed.end());
    return file;
}

} // namespace log22
