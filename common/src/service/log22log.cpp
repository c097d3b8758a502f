/*
 * Opens a log2 image lazily: the first isValid, seek or nextFrame reads the header, decompresses
 * the block and, for version 3, checks the tag. The outcome is kept, so later calls only walk the
 * plain payload from m_position, which is a byte offset. nextFrame refills one Frame member and
 * replaces the channel ids found in the remap table.
 */
#include "log22log.h"

#include "log22hooks.h"

#include <QDebug>

#include <lz4.h>

namespace log22 {

Log::Log(std::vector<uint8_t> &&fileBytes) : m_fileBytes(std::move(fileBytes)) { }

Log::Log(std::string &&fileBytes) : m_fileBytes(fileBytes.begin(), fileBytes.end())
{
    fileBytes.clear();
}

bool Log::isValid()
{
    ensureChecked();
    return m_valid;
}

void Log::seek(int position)
{
    ensureChecked();
    m_position = position;
}

const Frame *Log::nextFrame()
{
    ensureChecked();
    if (!m_valid || m_position < 0)
        return nullptr;
    const size_t offset = size_t(m_position);
    const FrameSpan span = frameAt(m_plainPayload.data(), m_plainPayload.size(), offset);
    if (span.kind == FrameSpan::End)
        return nullptr;
    if (span.kind == FrameSpan::Overrun) {
        qWarning() << "log22: frame at" << m_position << "runs past the end of the payload";
        return nullptr;
    }
    m_frame.time = span.time;
    m_frame.samples.resize(span.sampleCount);
    for (uint16_t i = 0; i < span.sampleCount; ++i) {
        Sample sample = sampleAt(m_plainPayload.data(), offset, span.sampleCount, i);
        // One lookup per sample, not a chain: with 1 to 2 and 2 to 3 in the table, id 1 comes out
        // as 2.
        if (const auto it = m_remap.find(sample.channelId); it != m_remap.end())
            sample.channelId = it->second;
        m_frame.samples[i] = sample;
    }
    // A frame of 2 samples moves the position by 7 + 24 = 31 bytes. The null returns above leave
    // it where it is, so calling again gives null again.
    m_position += int(span.size);
    return &m_frame;
}

void Log::remapChannelId(uint32_t from, uint32_t to)
{
    m_remap[from] = to;
}

void Log::ensureChecked()
{
    if (m_checked)
        return;
    check();
    m_checked = true;
}

void Log::check()
{
    if (m_fileBytes.size() < untaggedHeaderSize || !hasMagic(m_fileBytes.data(), m_fileBytes.size()))
        return;
    m_valid = decompressAndVerify();
    if (!m_valid) {
        qInfo() << "log22: decompression failure, bad version, or bad signature" << int(m_version);
        // After a failed tag check the decoded bytes are still here; they are dropped so that a
        // refused file keeps no payload.
        m_plainPayload = {};
    }
}

bool Log::decompressAndVerify()
{
    FileHeader header;
    const HeaderResult result = readFileHeader(m_fileBytes.data(), m_fileBytes.size(), header);
    // Stored before the result is tested, so the message in check can show the version that was
    // refused.
    m_version = header.version;
    if (result != HeaderResult::Ok)
        return false;
    m_productTag = header.productTag;
    if (header.plainSize > maxPlainSize) {
        qInfo() << "log22: decompressed size too large:" << header.plainSize;
        return false;
    }
    const size_t compressedSize = m_fileBytes.size() - header.headerSize;
    if (compressedSize > maxCompressedSize)
        return false;
    if (!plainSizeFitsPayload(header.plainSize, compressedSize))
        return false;
    m_plainPayload.assign(header.plainSize, 0);
    if (header.plainSize > 0) {
        const int decoded = LZ4_decompress_safe(reinterpret_cast<const char *>(m_fileBytes.data() + header.headerSize),
                                                reinterpret_cast<char *>(m_plainPayload.data()), int(compressedSize),
                                                int(header.plainSize));
        // LZ4 returns the number of bytes decoded, or a negative value for a malformed block; a
        // block that ends short of the stated size is refused too.
        if (decoded != int(header.plainSize))
            return false;
    }
    // The tag covers the plain bytes, so it can only be checked once they are decoded.
    if (header.version == taggedVersion
        && !verifyPayload(header.productTag, header.plainSize > 0 ? m_plainPayload.data() : nullptr, header.plainSize,
                          header.payloadTag)) {
        qInfo() << "log22: v3 HMAC verification failed";
        return false;
    }
    return true;
}

} // namespace log22
