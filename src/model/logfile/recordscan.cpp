#include "recordscan.h"

#include "framedrecordstream.h"
#include "logmessage.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include <sys/mman.h>

namespace {

using seriesfill::EvenTimes;
using seriesfill::StretchChannels;

// What is left after the last piece is scanned in stretches of at least this many records, at
// most this many stretches.
constexpr int64_t kRecordsPerChunk = 256 * 1024;
constexpr int64_t kMaxChunks = 64;
// A record's slot is kept in 16 bits.
constexpr size_t kMaxSlots = 65536;

quint64 sortKey(const uint8_t *p)
{
    return p[0] == kFrameMarker ? qFromLittleEndian<quint64>(p + 1) & kTimestampMask : 0;
}

// Doubles in pages of their own, so that they go back to the system the moment they are freed
// rather than staying with the allocator.
class ColumnBlock
{
public:
    ColumnBlock() = default;
    ~ColumnBlock()
    {
        if (m_data)
            munmap(m_data, m_bytes);
    }
    ColumnBlock(const ColumnBlock &) = delete;
    ColumnBlock &operator=(const ColumnBlock &) = delete;

    bool allocate(size_t count)
    {
        m_bytes = std::max<size_t>(count, 1) * sizeof(double);
        void *p = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = p == MAP_FAILED ? nullptr : static_cast<double *>(p);
        return m_data;
    }
    double *data() const { return m_data; }

private:
    double *m_data = nullptr;
    size_t m_bytes = 0;
};

constexpr size_t kNoTimes = ~size_t(0);
// What a stretch keeps of its records when they go: the decoder reads back up to 64 KiB behind
// what it writes, and the end time is looked for among the last records.
constexpr size_t kKeptRecords = 10240;
constexpr size_t kKeptRecordBytes = kKeptRecords * kRecordSize;
// A record packed in place: its value and its local slot.
constexpr size_t kPackedSize = 10;

// Writes a stretch-long run of evenly stepping times.
void writeEvenTimes(const EvenTimes &run, double *t)
{
    for (qsizetype k = 0; k < run.count; ++k)
        t[k] = double(run.first + quint64(k) * run.step);
}

} // namespace

struct RecordScan::Stretch
{
    size_t begin = 0; // byte offsets into the stream
    size_t end = 0;
    size_t countedEnd = 0; // the first record without the marker, else end
    bool endsAtBadRecord = false;
    bool sortedInside = true;
    quint64 firstKey = 0;
    quint64 lastKey = 0;
    // Per local slot: its count, and whether its times step evenly, so that the list can be
    // written without the records.
    StretchChannels channels;

    // Compressed slot of every record among `channels`, when kept and every record counted.
    std::vector<char> packedSlots;

    // The samples by local slot, when copied out of the records: each slot's values in one run at
    // valueAt, its times at timeAt unless they step evenly inside the stretch (kNoTimes).
    std::unique_ptr<ColumnBlock> columns;
    std::vector<size_t> valueAt;
    std::vector<size_t> timeAt;
    // Where every time steps evenly inside the stretch, records 1 .. packedRecords are rewritten
    // in place instead, kPackedSize bytes each from the second record on; the others stay.
    size_t packedRecords = 0;
    bool released = false; // the records' pages went back to the system

    // With `toColumns`, a stretch that could be written again copies its samples out and lets
    // its records go.
    void scan(const uint8_t *data, bool keepSlots, bool toColumns)
    {
        const uint8_t *p = data + begin;
        const uint8_t *const stop = data + end;
        firstKey = sortKey(p);
        quint64 previous = firstKey;
        std::unique_ptr<uint16_t[]> slotList;
        if (keepSlots)
            slotList.reset(new (std::nothrow) uint16_t[(end - begin) / kRecordSize]);
        uint16_t *slot = slotList.get();
        for (; p < stop; p += kRecordSize) {
            const quint64 key = sortKey(p);
            sortedInside = sortedInside && key >= previous;
            previous = key;
            if (p[0] != kFrameMarker)
                break;
            const int local = channels.count(qFromLittleEndian<quint32>(p + 6), key);
            if (slot)
                *slot++ = uint16_t(local);
        }
        countedEnd = size_t(p - data);
        endsAtBadRecord = p < stop;
        // A stretch out of order is scanned again once the records are sorted.
        if (slotList && !endsAtBadRecord && sortedInside && channels.table.ids.size() <= kMaxSlots)
            packedSlots = compressRecordSlots(slotList.get(), int64_t(end - begin) / kRecordSize);
        // Only a stretch the stream could be written again from lets its records go.
        if (toColumns && !packedSlots.empty()) {
            const bool even = std::all_of(channels.runs.cbegin(), channels.runs.cend(),
                                          [](const EvenTimes &run) { return run.even; });
            if (even && (end - begin) / kRecordSize > kKeptRecords + 1)
                packInPlace(data, slotList.get());
            else
                writeColumns(data, slotList.get());
        }
        // The decoder's own block, handed over read-only; the first record and the last stay.
        auto *block = const_cast<uint8_t *>(data);
        if (packedRecords > 0) {
            releaseWholePages(block + begin + kRecordSize + packedRecords * kPackedSize,
                              block + begin + (1 + packedRecords) * kRecordSize);
            released = true;
        } else if (columns && end - begin > kKeptRecordBytes) {
            releaseWholePages(block + begin + kRecordSize, block + end - kKeptRecordBytes);
            released = true;
        }
        // Past the first bad record only the order is left to check.
        for (; p < stop && sortedInside; p += kRecordSize) {
            const quint64 key = sortKey(p);
            sortedInside = key >= previous;
            previous = key;
        }
        lastKey = sortKey(stop - kRecordSize);
    }

    void writeColumns(const uint8_t *data, const uint16_t *slot)
    {
        const std::vector<EvenTimes> &runs = channels.runs;
        const size_t locals = runs.size();
        valueAt.resize(locals);
        timeAt.assign(locals, kNoTimes);
        size_t used = 0;
        for (size_t l = 0; l < locals; ++l) {
            valueAt[l] = used;
            used += size_t(runs[l].count);
        }
        const size_t valueCount = used;
        for (size_t l = 0; l < locals; ++l) {
            if (!runs[l].even) {
                timeAt[l] = used;
                used += size_t(runs[l].count);
            }
        }
        const size_t records = (end - begin) / kRecordSize;
        auto block = std::make_unique<ColumnBlock>();
        if (valueCount != records || !block->allocate(used))
            return;
        std::vector<double *> nextValue(locals);
        std::vector<double *> nextTime(locals, nullptr);
        for (size_t l = 0; l < locals; ++l) {
            nextValue[l] = block->data() + valueAt[l];
            if (timeAt[l] != kNoTimes)
                nextTime[l] = block->data() + timeAt[l];
        }
        const uint8_t *p = data + begin;
        if (used == valueCount) {
            for (size_t i = 0; i < records; ++i, p += kRecordSize)
                *nextValue[slot[i]]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
        } else {
            for (size_t i = 0; i < records; ++i, p += kRecordSize) {
                *nextValue[slot[i]]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
                if (double *&t = nextTime[slot[i]])
                    *t++ = double(qFromLittleEndian<quint64>(p + 1) & kTimestampMask);
            }
        }
        columns = std::move(block);
    }

    void packInPlace(const uint8_t *data, const uint16_t *slot)
    {
        const size_t count = (end - begin) / kRecordSize - 1 - kKeptRecords;
        auto *out = const_cast<uint8_t *>(data) + begin + kRecordSize;
        const uint8_t *p = out;
        // Each record is read before its packed form is written, which never reaches the next.
        for (size_t i = 1; i <= count; ++i, p += kRecordSize, out += kPackedSize) {
            std::memcpy(out, p + 10, sizeof(quint64));
            qToLittleEndian<quint16>(slot[i], out + 8);
        }
        packedRecords = count;
    }

    // Writes the packed records and the others into the stretch's part of the series.
    void fillPacked(const uint8_t *data, seriesfill::StretchTargets &targets) const
    {
        double **values = targets.nextValue.data();
        const seriesfill::ChannelSlots &table = channels.table;
        const auto whole = [&](const uint8_t *p) {
            const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(p + 6)));
            *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
        };
        whole(data + begin);
        const uint8_t *q = data + begin + kRecordSize;
        for (size_t i = 0; i < packedRecords; ++i, q += kPackedSize)
            *values[qFromLittleEndian<quint16>(q + 8)]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(q));
        for (const uint8_t *p = data + begin + (1 + packedRecords) * kRecordSize; p < data + end; p += kRecordSize)
            whole(p);
        for (size_t l = 0; l < channels.runs.size(); ++l) {
            if (targets.timeStride[l] != 0)
                writeEvenTimes(channels.runs[l], targets.nextTime[l]);
        }
    }

    // Writes the columns into the stretch's part of the series and frees them.
    void fillFromColumns(const seriesfill::StretchTargets &targets)
    {
        const double *column = columns->data();
        for (size_t l = 0; l < channels.runs.size(); ++l) {
            const EvenTimes &run = channels.runs[l];
            const size_t n = size_t(run.count);
            std::memcpy(targets.nextValue[l], column + valueAt[l], n * sizeof(double));
            if (targets.timeStride[l] == 0)
                continue;
            if (timeAt[l] != kNoTimes)
                std::memcpy(targets.nextTime[l], column + timeAt[l], n * sizeof(double));
            else
                writeEvenTimes(run, targets.nextTime[l]);
        }
        columns.reset();
    }
};

RecordScan::RecordScan(int64_t recordsPerPiece) : m_recordsPerPiece(std::max<int64_t>(recordsPerPiece, 1)) { }

RecordScan::~RecordScan()
{
    m_tasks.wait();
}

void RecordScan::start(const uint8_t *data, size_t begin, size_t end, bool toColumns)
{
    auto stretch = std::make_unique<Stretch>();
    stretch->begin = begin;
    stretch->end = end;
    Stretch *s = stretch.get();
    m_stretches.push_back(std::move(stretch));
    m_tasks.run([s, data, keep = m_keepSlots, toColumns] { s->scan(data, keep, toColumns); });
}

void RecordScan::startInPieces(const uint8_t *data, size_t begin, size_t end, int64_t count)
{
    const int64_t records = int64_t(end - begin) / kRecordSize;
    for (int64_t c = 0; c < count; ++c)
        start(data, begin + size_t(records * c / count * kRecordSize),
              begin + size_t(records * (c + 1) / count * kRecordSize));
}

void RecordScan::decodedUpTo(const uint8_t *data, size_t size)
{
    if (!m_started) {
        const FramePrefix prefix = parseAaFrameHeader(data, qsizetype(size));
        if (prefix.code != LogFileNoError || !prefix.payloadEnd || prefix.payloadEnd > data + size)
            return;
        m_started = true;
        m_firstRecord = m_scannedEnd = size_t(prefix.payloadEnd - data);
    }
    const size_t pieceBytes = size_t(m_recordsPerPiece) * kRecordSize;
    while (size >= m_scannedEnd && size - m_scannedEnd >= pieceBytes) {
        start(data, m_scannedEnd, m_scannedEnd + pieceBytes, m_releaseRecords && m_keepSlots);
        m_scannedEnd += pieceBytes;
    }
}

bool RecordScan::recordsLost() const
{
    return m_released && (m_scannedAfresh || !m_sorted || !rebuildable());
}

void RecordScan::bufferMoving()
{
    m_tasks.wait();
}

void RecordScan::reset()
{
    m_tasks.wait();
    noteReleased();
    m_scannedAfresh = m_scannedAfresh || m_released;
    m_stretches.clear();
    m_started = false;
    m_firstRecord = m_scannedEnd = 0;
    m_sorted = false;
    m_counted = 0;
}

void RecordScan::noteReleased()
{
    m_released = m_released
        || std::any_of(m_stretches.cbegin(), m_stretches.cend(), [](const auto &s) { return s->released; });
}

void RecordScan::finish(const uint8_t *data, size_t firstRecord, size_t end)
{
    m_tasks.wait();
    noteReleased();
    if (!m_started || m_firstRecord != firstRecord || m_scannedEnd > end) {
        reset();
        m_started = true;
        m_firstRecord = m_scannedEnd = firstRecord;
    }
    const int64_t left = int64_t(end - m_scannedEnd) / kRecordSize;
    if (left > 0) {
        startInPieces(data, m_scannedEnd, m_scannedEnd + size_t(left) * kRecordSize,
                      std::clamp<int64_t>(left / kRecordsPerChunk, 1, kMaxChunks));
        m_scannedEnd += size_t(left) * kRecordSize;
    }
    m_tasks.wait();
    m_sorted = true;
    m_counted = m_stretches.size();
    for (size_t i = 0; i < m_stretches.size(); ++i) {
        const Stretch &s = *m_stretches[i];
        m_sorted = m_sorted && s.sortedInside && (i == 0 || m_stretches[i - 1]->lastKey <= s.firstKey);
        if (s.endsAtBadRecord && m_counted == m_stretches.size())
            m_counted = i + 1;
    }
}

RecordScan::Series RecordScan::fillSeries(const uint8_t *data, const std::function<void(size_t, size_t)> &filled) const
{
    return seriesfill::fillStretches(
        m_counted, [this](size_t c) -> const StretchChannels & { return m_stretches[c]->channels; },
        [&](size_t c, seriesfill::StretchTargets &targets) {
            Stretch &s = *m_stretches[c];
            if (s.columns || s.packedRecords > 0) {
                if (s.columns)
                    s.fillFromColumns(targets);
                else
                    s.fillPacked(data, targets);
                if (filled)
                    filled(s.begin, s.end);
                return;
            }
            const seriesfill::ChannelSlots &table = s.channels.table;
            double **values = targets.nextValue.data();
            const uint8_t *const stop = data + s.countedEnd;
            if (targets.allTimesWritten) {
                for (const uint8_t *p = data + s.begin; p < stop; p += kRecordSize) {
                    const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(p + 6)));
                    *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
                }
                if (filled)
                    filled(s.begin, s.end);
                return;
            }
            double **times = targets.nextTime.data();
            const size_t *stride = targets.timeStride.data();
            for (const uint8_t *p = data + s.begin; p < stop; p += kRecordSize) {
                const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(p + 6)));
                // The 40-bit time stamp: the low five bytes of the eight after the marker.
                *times[local] = double(qFromLittleEndian<quint64>(p + 1) & kTimestampMask);
                times[local] += stride[local];
                *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
            }
            if (filled)
                filled(s.begin, s.end);
        });
}

bool RecordScan::rebuildable() const
{
    if (!m_keepSlots || m_counted != m_stretches.size())
        return false;
    // The series keep no channel 0, so its records could not be written again.
    return std::none_of(m_stretches.cbegin(), m_stretches.cend(), [](const auto &s) {
        const std::vector<quint32> &ids = s->channels.table.ids;
        return s->endsAtBadRecord || s->packedSlots.empty() || std::find(ids.cbegin(), ids.cend(), 0u) != ids.cend();
    });
}

std::vector<CompactRecordBlock> RecordScan::takeBlocks()
{
    m_tasks.wait();
    std::vector<CompactRecordBlock> blocks;
    if (!rebuildable())
        return blocks;
    blocks.reserve(m_stretches.size());
    for (const auto &s : m_stretches) {
        CompactRecordBlock b;
        b.records = int64_t(s->end - s->begin) / kRecordSize;
        b.channels = s->channels.table.ids;
        b.counts.reserve(s->channels.runs.size());
        for (const seriesfill::EvenTimes &run : s->channels.runs)
            b.counts.push_back(run.count);
        b.packedSlots = std::move(s->packedSlots);
        blocks.push_back(std::move(b));
    }
    return blocks;
}
