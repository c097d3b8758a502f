#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A recording of the older data loggers (".dlf"): the sample times and one value series per
// channel, as decoded from the file.
struct DataLog
{
    struct Channel
    {
        uint32_t id = 0; // the raw KavoriId word
        std::vector<float> values; // one value per timestamp
    };

    std::vector<int64_t> timestamps; // milliseconds, in the file's order
    std::vector<Channel> channels; // in the file's order
};

// The largest message the reader unpacks. The zero-run tag turns 2 bytes into 2,048, so without a
// limit a modest file could ask for more memory than any machine has; 60,000 samples of 2,000
// channels still fit.
inline constexpr size_t legacyDlfMaxUnpackedBytes = size_t(512) << 20;

// Decodes a legacy data-log file (one packed Cap'n Proto message) held in memory. `out` is
// emptied first; on failure it may hold partly read lists, which the caller discards. Failures
// are told as info messages beginning "legacy dlf:".
bool readLegacyDlf(const char *data, size_t size, DataLog &out);
