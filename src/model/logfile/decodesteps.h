#pragma once

#include <algorithm>
#include <cstddef>

// How much compressed input each decoder call is given. A call that fails gives back none of
// what it decoded, so every call is held to one block: damage then costs the block it lies in,
// and the blocks decoded before it stay.
namespace decodesteps {

// The first LZ4 frame call takes the magic alone; the decoder's hint names what follows.
inline constexpr size_t kLz4FirstStep = 4;
// An LZ4 block header (its size word), which the decoder's hint counts in with the block before.
inline constexpr size_t kLz4BlockHeaderBytes = 4;
// The first Zstandard call takes the magic alone; the decoder's hint names what follows.
inline constexpr size_t kZstdFirstStep = 4;
inline constexpr size_t kZstdBlockHeaderBytes = 3;

// The input of the next call after an LZ4 frame decoder's hint: the hint without the next
// block's header, so that a damaged header fails a call of its own instead of the block before.
// A hint of 0 ends a frame: the next call starts the next one.
inline size_t lz4StepAfter(size_t hint)
{
    if (hint == 0)
        return kLz4FirstStep;
    return hint > kLz4BlockHeaderBytes ? hint - kLz4BlockHeaderBytes : std::max<size_t>(hint, 1);
}

// The same for a Zstandard stream decoder's hint, held to `most` (ZSTD_DStreamInSize()).
inline size_t zstdStepAfter(size_t hint, size_t most)
{
    if (hint == 0)
        return kZstdFirstStep;
    const size_t step = hint > kZstdBlockHeaderBytes ? hint - kZstdBlockHeaderBytes : std::max<size_t>(hint, 1);
    return std::min(step, most);
}

} // namespace decodesteps
