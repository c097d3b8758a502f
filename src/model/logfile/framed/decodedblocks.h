#pragma once

#include <cstddef>
#include <vector>

// Where the LZ4 blocks of a framed log put their bytes in the decoded stream, in stream order, so
// that a record the format rules out can be traced back to the blocks that may have made it.
class DecodedBlocks
{
public:
    // How far back an LZ4 match reaches: the output of linked blocks that a block may copy from.
    static constexpr size_t kLinkedReach = 64 * 1024;

    // A frame's output begins at stream offset `at`; its blocks copy from the blocks before them
    // when `linked`.
    void frameBegins(size_t at, bool linked);
    // The next block of the frame begun last puts its bytes from `at` on.
    void blockBegins(size_t at);
    void clear() { m_blocks.clear(); }
    bool empty() const { return m_blocks.empty(); }
    size_t size() const { return m_blocks.size(); }
    // Where each block begins, in stream order.
    std::vector<size_t> starts() const;

    // The first stream byte that a record without its marker at `record` puts in doubt: the start of
    // the block that holds the marker, or of the block before it when no record begins in that block
    // before this one (records begin every `recordSize` bytes from `firstRecord`); for linked blocks
    // up to kLinkedReach of the frame's output before that as well. `record` itself where no block is
    // known to hold it (a stream a converter wrote).
    size_t doubtFrom(size_t record, size_t firstRecord, size_t recordSize) const;

private:
    struct Block
    {
        size_t begin = 0;
        size_t frameBegin = 0;
        bool linked = false;
    };
    std::vector<Block> m_blocks;
    size_t m_frameBegin = 0;
    bool m_linked = false;
};
