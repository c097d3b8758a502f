/*
 * Keeps a sorted stream of 18-byte records as references to the series lists plus, for each block,
 * a compressed list saying which channel every record belongs to. build() turns the blocks' sample
 * counts into a starting index per channel, so that rebuildBlock() can write any block without
 * having seen the ones before it. That lets rebuild() run the blocks in parallel into one buffer.
 * After build() the object is either complete or empty, since any mismatch clears it.
 */
#include "compactrecordstream.h"

#include "logdecompressor.h"
#include "logmessage.h"
#include "recordorder.h"

#include <QHash>

#include <lz4.h>

#include <atomic>
#include <cstring>
#include <memory>

std::vector<char> compressRecordSlots(const uint16_t *slotList, int64_t count)
{
    // A slot takes two bytes, and LZ4's limit applies to bytes, so the doubled count is tested
    // before it is narrowed to int.
    if (!slotList || count <= 0 || count * 2 > LZ4_MAX_INPUT_SIZE)
        return {};
    const int source = int(count * 2);
    std::vector<char> out(size_t(LZ4_compressBound(source)));
    const int written = LZ4_compress_default(reinterpret_cast<const char *>(slotList), out.data(), source,
                                             int(out.size()));
    if (written <= 0)
        return {};
    out.resize(size_t(written));
    // The buffer was sized for the worst case, which is larger than the input; resize() alone
    // would keep that memory for as long as the block lives.
    out.shrink_to_fit();
    return out;
}

void CompactRecordStream::clear()
{
    m_channels.clear();
    m_blocks.clear();
    m_head.clear();
    m_tail.clear();
    m_records = 0;
}

bool CompactRecordStream::build(std::vector<CompactRecordBlock> blocks, const LogSeriesStore &store,
                                const uint8_t *head, size_t headSize, const uint8_t *tail, size_t tailSize)
{
    clear();
    QHash<quint32, int> index;
    // Runs parallel to m_channels: how many samples of each channel the blocks so far account for.
    std::vector<qsizetype> taken;
    bool whole = !blocks.empty();
    for (CompactRecordBlock &b : blocks) {
        qsizetype counted = 0;
        for (qsizetype c : b.counts)
            counted += c;
        // rebuildBlock() takes one sample for every slot, so the counts have to add up to the
        // block's records.
        if (b.packedSlots.empty() || b.channels.size() != b.counts.size() || counted != b.records) {
            whole = false;
            break;
        }
        Block block;
        block.firstRecord = m_records;
        block.records = b.records;
        block.packedSlots = std::move(b.packedSlots);
        block.locals.reserve(b.channels.size());
        for (size_t local = 0; local < b.channels.size(); ++local) {
            const quint32 id = b.channels[local];
            auto it = index.constFind(id);
            if (it == index.cend()) {
                const auto s = store.seriesById.constFind(KavoriId(id));
                if (s == store.seriesById.cend() || !s->times) {
                    whole = false;
                    break;
                }
                it = index.insert(id, int(m_channels.size()));
                m_channels.push_back({id, s->times, s->values});
                taken.push_back(0);
            }
            // The samples taken so far are where this block starts in the channel. A channel with
            // 3 samples in block 0 and 5 in block 1 gets first = 0 and then first = 3, and ends
            // with 8 taken.
            block.locals.push_back({*it, taken[size_t(*it)]});
            taken[size_t(*it)] += b.counts[local];
        }
        if (!whole)
            break;
        m_records += b.records;
        m_blocks.push_back(std::move(block));
    }
    // The values must be used up exactly. The time list may be longer, as the surplus entries are
    // not read.
    for (size_t c = 0; whole && c < m_channels.size(); ++c)
        whole = m_channels[c].values.size() == taken[c] && m_channels[c].times->size() >= taken[c];
    if (!whole) {
        clear();
        return false;
    }
    m_head.assign(head, head + headSize);
    m_tail.assign(tail, tail + tailSize);
    return true;
}

bool CompactRecordStream::rebuildBlock(const Block &block, uint8_t *out) const
{
    std::unique_ptr<uint16_t[]> slotList(new (std::nothrow) uint16_t[size_t(block.records)]);
    if (!slotList)
        return false;
    const int expected = int(block.records * 2);
    // A shorter result is refused too, because the rest of the array was never initialised.
    if (LZ4_decompress_safe(block.packedSlots.data(), reinterpret_cast<char *>(slotList.get()),
                            int(block.packedSlots.size()), expected)
        != expected)
        return false;
    const size_t locals = block.locals.size();
    std::vector<const double *> time(locals);
    std::vector<const double *> value(locals);
    std::vector<const double *> valueEnd(locals);
    std::vector<quint32> id(locals);
    // Each local slot gets its own pair of cursors, set to the channel's first sample in this
    // block.
    for (size_t l = 0; l < locals; ++l) {
        const Channel &c = m_channels[size_t(block.locals[l].channel)];
        time[l] = c.times->constData() + block.locals[l].first;
        value[l] = c.values.constData() + block.locals[l].first;
        valueEnd[l] = c.values.constData() + c.values.size();
        id[l] = c.id;
    }
    for (int64_t i = 0; i < block.records; ++i) {
        const size_t l = slotList[size_t(i)];
        // Only the values need an end check: build() made sure that the times reach at least as
        // far.
        if (l >= locals || value[l] == valueEnd[l])
            return false;
        const LogMessage message{*time[l]++, id[l], *value[l]++, true};
        message.toAaFrame(out + i * kRecordSize, kRecordSize);
    }
    return true;
}

bool CompactRecordStream::rebuild(DecodedBytes &out) const
{
    out.clear();
    if (m_blocks.empty())
        return false;
    const size_t recordBytes = size_t(m_records) * kRecordSize;
    if (!out.resize(m_head.size() + recordBytes + m_tail.size()))
        return false;
    uint8_t *const data = out.data();
    std::memcpy(data, m_head.data(), m_head.size());
    uint8_t *const records = data + m_head.size();
    std::atomic<bool> failed = false;
    // Blocks write to separate ranges, so they need no lock: one with firstRecord 1000 starts
    // 18000 bytes behind the head. The flag only ever goes from false to true, so the order in
    // which blocks finish does not matter.
    forEachIndexInParallel(int64_t(m_blocks.size()), [&](int64_t b) {
        const Block &block = m_blocks[size_t(b)];
        if (!rebuildBlock(block, records + block.firstRecord * kRecordSize))
            failed = true;
    });
    if (failed) {
        out.clear();
        return false;
    }
    if (!m_tail.empty())
        std::memcpy(records + recordBytes, m_tail.data(), m_tail.size());
    return true;
}

size_t CompactRecordStream::ownBytes() const
{
    // The shared lists count only with the size of their handles in Channel, not with their
    // samples.
    size_t bytes = m_head.size() + m_tail.size() + m_channels.size() * sizeof(Channel);
    for (const Block &b : m_blocks)
        bytes += sizeof(Block) + b.packedSlots.size() + b.locals.size() * sizeof(Local);
    return bytes;
}
