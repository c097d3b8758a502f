#include "decodedblocks.h"

#include <algorithm>

void DecodedBlocks::frameBegins(size_t at, bool linked)
{
    m_frameBegin = at;
    m_linked = linked;
}

void DecodedBlocks::blockBegins(size_t at)
{
    // A frame that gave no bytes yet, or a decode that went back over its bytes, starts afresh there.
    while (!m_blocks.empty() && m_blocks.back().begin >= at)
        m_blocks.pop_back();
    m_blocks.push_back({at, m_frameBegin, m_linked});
}

size_t DecodedBlocks::doubtFrom(size_t record, size_t firstRecord, size_t recordSize) const
{
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), record,
                                        [](size_t at, const Block &b) { return at < b.begin; });
    if (after == m_blocks.cbegin())
        return record;
    auto holder = after - 1;
    // The record before it began in an earlier block, or there is none: a damage that shifted
    // the records may lie at the end of the block before.
    const bool firstInBlock = record < holder->begin + recordSize || record < firstRecord + recordSize;
    if (firstInBlock && holder != m_blocks.cbegin())
        --holder;
    size_t from = holder->begin;
    if (holder->linked)
        from = std::max(holder->frameBegin, from >= kLinkedReach ? from - kLinkedReach : 0);
    return std::min(from, record);
}

std::vector<size_t> DecodedBlocks::starts() const
{
    std::vector<size_t> out;
    out.reserve(m_blocks.size());
    for (const Block &b : m_blocks)
        out.push_back(b.begin);
    return out;
}
