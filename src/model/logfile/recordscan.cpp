#include "recordscan.h"

#include "framedrecordstream.h"
#include "logmessage.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace {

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

    void scan(const uint8_t *data, bool keepSlots)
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
        // Past the first bad record only the order is left to check.
        for (; p < stop && sortedInside; p += kRecordSize) {
            const quint64 key = sortKey(p);
            sortedInside = key >= previous;
            previous = key;
        }
        lastKey = sortKey(stop - kRecordSize);
    }
};

RecordScan::RecordScan(int64_t recordsPerPiece) : m_recordsPerPiece(std::max<int64_t>(recordsPerPiece, 1)) { }

RecordScan::~RecordScan()
{
    m_tasks.wait();
}

void RecordScan::start(const uint8_t *data, size_t begin, size_t end)
{
    auto stretch = std::make_unique<Stretch>();
    stretch->begin = begin;
    stretch->end = end;
    Stretch *s = stretch.get();
    m_stretches.push_back(std::move(stretch));
    m_tasks.run([s, data, keep = m_keepSlots] { s->scan(data, keep); });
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
        start(data, m_scannedEnd, m_scannedEnd + pieceBytes);
        m_scannedEnd += pieceBytes;
    }
}

void RecordScan::bufferMoving()
{
    m_tasks.wait();
}

void RecordScan::reset()
{
    m_tasks.wait();
    m_stretches.clear();
    m_started = false;
    m_firstRecord = m_scannedEnd = 0;
    m_sorted = false;
    m_counted = 0;
}

void RecordScan::finish(const uint8_t *data, size_t firstRecord, size_t end)
{
    m_tasks.wait();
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
            const Stretch &s = *m_stretches[c];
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
