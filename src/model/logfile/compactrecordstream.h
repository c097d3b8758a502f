#pragma once

#include "logseriesstore.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

class DecodedBytes;

// One stretch of the record stream as the scan saw it: its channels in order of first
// appearance with their sample counts, and the slot of every record among them, LZ4-compressed.
struct CompactRecordBlock
{
    int64_t records = 0;
    std::vector<quint32> channels;
    std::vector<qsizetype> counts;
    std::vector<char> packedSlots; // compressed uint16 slots, one a record
};

// The sorted record stream held as what it is made of: the series it was read into, the
// channel of every record, and the bytes before the first and after the last whole record.
// Logs are read through their series; the records are written again only when someone walks
// them, byte for byte as they were.
class CompactRecordStream
{
public:
    // Takes the scan's blocks, which cover every record in order, and references to the
    // store's lists (shared, not copied). False, with nothing kept, when the store does not
    // hold every record the blocks count: a channel missing or a count that differs.
    bool build(std::vector<CompactRecordBlock> blocks, const LogSeriesStore &store, const uint8_t *head,
               size_t headSize, const uint8_t *tail, size_t tailSize);
    // Writes the whole stream into `out`; false (out cleared) when memory runs out or a
    // block does not decode.
    bool rebuild(DecodedBytes &out) const;
    void clear();
    bool isEmpty() const { return m_blocks.empty(); }
    int64_t records() const { return m_records; }
    // What the form keeps beside the series.
    size_t ownBytes() const;

private:
    struct Channel
    {
        quint32 id = 0;
        SharedTimes times;
        QList<double> values;
    };
    struct Local
    {
        int channel = 0;
        qsizetype first = 0; // the channel's first sample in the block
    };
    struct Block
    {
        int64_t firstRecord = 0;
        int64_t records = 0;
        std::vector<Local> locals;
        std::vector<char> packedSlots;
    };

    bool rebuildBlock(const Block &block, uint8_t *out) const;

    std::vector<Channel> m_channels;
    std::vector<Block> m_blocks;
    std::vector<uint8_t> m_head;
    std::vector<uint8_t> m_tail;
    int64_t m_records = 0;
};

// The slots of `count` records, compressed; empty when they do not compress.
std::vector<char> compressRecordSlots(const uint16_t *slotList, int64_t count);
