#include "recordscan.h"

#include "framedrecordstream.h"
#include "logmessage.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <map>
#include <tuple>

namespace {

constexpr int kReservedChannels = 1024;
// What is left after the last piece is scanned in stretches of at least this many records, at
// most this many stretches.
constexpr int64_t kRecordsPerChunk = 256 * 1024;
constexpr int64_t kMaxChunks = 64;

// Channel slots in first-appearance order, found by a small open-addressing table: the scan
// looks up every record's channel, so this stays free of per-record allocations.
class ChannelSlots
{
public:
    ChannelSlots() { m_table.assign(2 * kReservedChannels, Empty); }

    // The slot of a channel seen before, else -1.
    int find(quint32 id) const
    {
        const size_t mask = m_table.size() - 1;
        size_t i = hash(id) & mask;
        while (m_table[i].slot >= 0) {
            if (m_table[i].id == id)
                return m_table[i].slot;
            i = (i + 1) & mask;
        }
        return -1;
    }

    int slotFor(quint32 id)
    {
        const int known = find(id);
        return known >= 0 ? known : insert(id);
    }

    // The slot of a channel already seen.
    Q_ALWAYS_INLINE int knownSlot(quint32 id) const
    {
        const size_t mask = m_table.size() - 1;
        size_t i = hash(id) & mask;
        while (m_table[i].id != id || m_table[i].slot < 0)
            i = (i + 1) & mask;
        return m_table[i].slot;
    }

    std::vector<quint32> ids;

private:
    struct Entry
    {
        quint32 id;
        int slot;
    };
    static constexpr Entry Empty{0, -1};

    static size_t hash(quint32 id) { return size_t(id) * 0x9E3779B97F4A7C15ull >> 16; }

    void grow()
    {
        std::vector<Entry> old = std::move(m_table);
        m_table.assign(old.size() * 2, Empty);
        const size_t mask = m_table.size() - 1;
        for (const Entry &e : old) {
            if (e.slot < 0)
                continue;
            size_t i = hash(e.id) & mask;
            while (m_table[i].slot >= 0)
                i = (i + 1) & mask;
            m_table[i] = e;
        }
    }

    Q_NEVER_INLINE int insert(quint32 id)
    {
        const size_t mask = m_table.size() - 1;
        size_t i = hash(id) & mask;
        while (m_table[i].slot >= 0)
            i = (i + 1) & mask;
        const int slot = int(ids.size());
        m_table[i] = {id, slot};
        ids.push_back(id);
        if (ids.size() * 2 > m_table.size())
            grow();
        return slot;
    }

    std::vector<Entry> m_table;
};

// A list of n doubles the caller overwrites whole: QList's resize would zero them first.
QList<double> uninitialisedDoubles(qsizetype n)
{
    if (n <= 0)
        return {};
    QArrayDataPointer<double> d(QTypedArrayData<double>::allocate(n), n);
    Q_CHECK_PTR(d.data());
    return QList<double>(std::move(d));
}

quint64 sortKey(const uint8_t *p)
{
    return p[0] == kFrameMarker ? qFromLittleEndian<quint64>(p + 1) & kTimestampMask : 0;
}

// A run of time stamps that may step evenly: first, first + step, first + 2 step, ...
struct EvenTimes
{
    quint64 first = 0;
    quint64 last = 0;
    quint64 step = 0;
    qsizetype count = 0;
    bool even = true;

    // The next stamp; free of branches, as it runs for every record.
    void add(quint64 t)
    {
        const quint64 gap = t - last;
        even = even & (t >= last) & ((count < 2) | (gap == step));
        step = count == 1 ? gap : step;
        last = t;
        ++count;
    }

    // The run continued by the next stretch's run.
    void append(const EvenTimes &next)
    {
        const qsizetype nextCount = next.count;
        if (count == 0) {
            *this = next;
            return;
        }
        const quint64 gap = next.first - last;
        even = even && next.even && next.first >= last && (count < 2 || gap == step)
            && (nextCount < 2 || next.step == gap);
        if (count < 2)
            step = gap;
        last = next.last;
        count += nextCount;
    }
};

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
    ChannelSlots slotTable;
    // Per local slot: its count, and whether its times step evenly, so that the list can be
    // written without the records.
    std::vector<EvenTimes> runs;

    void scan(const uint8_t *data)
    {
        const uint8_t *p = data + begin;
        const uint8_t *const stop = data + end;
        firstKey = sortKey(p);
        quint64 previous = firstKey;
        for (; p < stop; p += kRecordSize) {
            const quint64 key = sortKey(p);
            sortedInside = sortedInside && key >= previous;
            previous = key;
            if (p[0] != kFrameMarker)
                break;
            const quint32 id = qFromLittleEndian<quint32>(p + 6);
            int slot = slotTable.find(id);
            if (slot < 0) [[unlikely]] {
                slot = slotTable.slotFor(id);
                runs.push_back({key, key});
            }
            runs[size_t(slot)].add(key);
        }
        countedEnd = size_t(p - data);
        endsAtBadRecord = p < stop;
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
    m_tasks.run([s, data] { s->scan(data); });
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

RecordScan::Series RecordScan::fillSeries(const uint8_t *data) const
{
    // Channels in the order they first appear, and where each stretch's samples start.
    ChannelSlots channels;
    std::vector<EvenTimes> runs;
    std::vector<std::vector<size_t>> globalSlot(m_counted);
    std::vector<std::vector<qsizetype>> cursor(m_counted);
    for (size_t c = 0; c < m_counted; ++c) {
        const Stretch &s = *m_stretches[c];
        const size_t locals = s.slotTable.ids.size();
        globalSlot[c].resize(locals);
        cursor[c].resize(locals);
        for (size_t local = 0; local < locals; ++local) {
            const size_t slot = size_t(channels.slotFor(s.slotTable.ids[local]));
            if (slot == runs.size())
                runs.emplace_back();
            globalSlot[c][local] = slot;
            cursor[c][local] = runs[slot].count;
            runs[slot].append(s.runs[local]);
        }
    }
    Series out;
    out.ids = channels.ids;
    const size_t slotCount = out.ids.size();
    out.times.resize(slotCount);
    out.values.resize(slotCount);
    // Evenly stepping times are written from their first stamp and step, once for all channels
    // that share them; only the others are gathered from the records.
    std::map<std::tuple<quint64, quint64, qsizetype>, size_t> evenLists;
    std::vector<size_t> written;
    for (size_t i = 0; i < slotCount; ++i) {
        out.values[i] = uninitialisedDoubles(runs[i].count);
        if (!runs[i].even) {
            out.times[i] = uninitialisedDoubles(runs[i].count);
            continue;
        }
        const auto key = std::make_tuple(runs[i].first, runs[i].count > 1 ? runs[i].step : 0, runs[i].count);
        const auto [at, isNew] = evenLists.try_emplace(key, i);
        if (isNew)
            written.push_back(i);
    }
    forEachIndexInParallel(int64_t(written.size()), [&](int64_t w) {
        const size_t i = written[size_t(w)];
        const EvenTimes &run = runs[i];
        out.times[i] = uninitialisedDoubles(run.count);
        double *t = out.times[i].data();
        for (qsizetype k = 0; k < run.count; ++k)
            t[k] = double(run.first + quint64(k) * run.step);
    });
    std::vector<double *> timeData(slotCount, nullptr);
    std::vector<double *> valueData(slotCount);
    for (size_t i = 0; i < slotCount; ++i) {
        if (runs[i].even)
            out.times[i] =
                out.times[evenLists.at({runs[i].first, runs[i].count > 1 ? runs[i].step : 0, runs[i].count})];
        else
            timeData[i] = out.times[i].data();
        valueData[i] = out.values[i].data();
    }
    // Every stretch writes its samples straight into its own part of lists of their final size.
    forEachIndexInParallel(int64_t(m_counted), [&](int64_t c) {
        const Stretch &s = *m_stretches[size_t(c)];
        const size_t locals = s.slotTable.ids.size();
        std::vector<double *> nextTime(locals);
        std::vector<size_t> timeStride(locals);
        std::vector<double *> nextValue(locals);
        // Times already written go to a scratch slot that never moves, which keeps the loop free
        // of branches.
        double scratch = 0;
        for (size_t local = 0; local < locals; ++local) {
            const size_t slot = globalSlot[size_t(c)][local];
            timeStride[local] = timeData[slot] ? 1 : 0;
            nextTime[local] = timeData[slot] ? timeData[slot] + cursor[size_t(c)][local] : &scratch;
            nextValue[local] = valueData[slot] + cursor[size_t(c)][local];
        }
        const uint8_t *const stop = data + s.countedEnd;
        if (std::all_of(timeStride.cbegin(), timeStride.cend(), [](size_t stride) { return stride == 0; })) {
            for (const uint8_t *p = data + s.begin; p < stop; p += kRecordSize) {
                const size_t local = size_t(s.slotTable.knownSlot(qFromLittleEndian<quint32>(p + 6)));
                *nextValue[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
            }
            return;
        }
        for (const uint8_t *p = data + s.begin; p < stop; p += kRecordSize) {
            const size_t local = size_t(s.slotTable.knownSlot(qFromLittleEndian<quint32>(p + 6)));
            // The 40-bit time stamp: the low five bytes of the eight after the marker.
            *nextTime[local] = double(qFromLittleEndian<quint64>(p + 1) & kTimestampMask);
            nextTime[local] += timeStride[local];
            *nextValue[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
        }
    });
    return out;
}
