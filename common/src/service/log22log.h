#pragma once

#include "log22format.h"

#include <QMetaType>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace log22 {

// A log2 file in memory: validated and decompressed once, on first use, then read frame by
// frame. A full read: isValid, seek(0), nextFrame until null; seek(0) starts another pass.
class Log
{
public:
    explicit Log(std::vector<uint8_t> &&fileBytes);
    explicit Log(std::string &&fileBytes);

    bool isValid();
    void seek(int position);
    // The frame at the read position, or null at the end of the frames, at a frame that would run
    // past the payload, or when the log is invalid. Valid until the next call.
    const Frame *nextFrame();

    uint8_t version() const { return m_version; }
    uint32_t productTag() const { return m_productTag; }
    int position() const { return m_position; }

    void remapChannelId(uint32_t from, uint32_t to);

private:
    void ensureChecked();
    void check();
    bool decompressAndVerify();

    std::vector<uint8_t> m_fileBytes;
    std::vector<uint8_t> m_plainPayload;
    int m_position = 0;
    bool m_checked = false;
    bool m_valid = false;
    uint8_t m_version = 0;
    uint32_t m_productTag = 0;
    Frame m_frame;
    std::map<uint32_t, uint32_t> m_remap;
};

} // namespace log22

Q_DECLARE_METATYPE(std::shared_ptr<log22::Log>)
