#pragma once

#include "log22format.h"

#include <cstdint>
#include <vector>

namespace log22 {

// Collects frames into the plain payload and makes the whole log2 file in memory. A non-zero
// product tag asks for a signed version 3 file, which needs the integrity hooks installed.
class Writer
{
public:
    explicit Writer(uint32_t productTag = 0);

    // Sorts the caller's samples in place by channel id, then by value (a total order, so NaN
    // values sort too), cuts them to 65,535, and appends the frame. A frame that would take the
    // payload past the readers' limit is not appended, and save then refuses.
    void addFrame(uint32_t time, std::vector<Sample> &samples);

    // The complete file, or an empty vector on failure. The writer is unchanged.
    std::vector<uint8_t> save() const;

private:
    uint32_t m_productTag = 0;
    std::vector<uint8_t> m_plainPayload;
    bool m_payloadTooLarge = false;
};

} // namespace log22
