#include "recordscan.h"

#include "framedrecordstream.h"
#include "logmessage.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace {

using seriesfill::EvenTimes;
using seriesfill::StretchChannels;

// What is left after the last piece is scanned in stretches of at least this many records, at
// most this many stretches.
constexpr int64_t kRecordsPerChunk = 64 * 1024;
constexpr int64_t kMaxChunks = 64;
// A record's slot is kept in 16 bits.
constexpr size_t kMaxSlots = 65536;

quint64 sortKey(const uint8_t *p)
{
    return p[0] == kFrameMarker ? qFromLittleEndian<quint64>(p + 1) & kTimestampMask : 0;
}

// What a stretch keeps of its records when they go: the decoder reads back up to 64 KiB behind
// what it writes, and the end time is looked for among the last records.
constexpr size_t kKeptRecords = 10240;
constexpr size_t kKeptRecordBytes = kKeptRecords * kRecordSize;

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

    // Written into the series while decoding: set once scanned, then placed in order.
    bool fillsWhenScanned = false;
    // Of a block handed over by the decoder: its records are not in the stream, but at `lentAt`
    // in `lent` until written.
    bool handedOver = false;
    std::shared_ptr<const uint8_t> lent;
    const uint8_t *lentAt = nullptr;
    std::atomic<bool> scanned = false;
    // Where placed: per local slot its series slot, and whether its times were written with it
    // (stamps that stepped evenly so far are written once the whole list is known).
    std::vector<size_t> globalSlot;
    std::vector<qsizetype> cursor;
    std::vector<char> timesWritten;
    seriesfill::StretchTargets targets;
    // The local slot of every counted record, kept from the scan until it is written.
    std::unique_ptr<uint16_t[]> localSlots;
    bool released = false; // the records' pages went back to the system

    // Where the records are: `data` is the stream.
    const uint8_t *records(const uint8_t *data) const { return lentAt ? lentAt : data + begin; }

    // `first`: the stretch's first record.
    void scan(const uint8_t *first, bool keepSlots)
    {
        const uint8_t *p = first;
        const uint8_t *const stop = first + (end - begin);
        firstKey = sortKey(p);
        quint64 previous = firstKey;
        std::unique_ptr<uint16_t[]> slotList;
        if (keepSlots)
            slotList.reset(new (std::nothrow) uint16_t[(end - begin) / kRecordSize]);
        uint16_t *slot = slotList.get();
        seriesfill::StretchCounter counter(channels);
        bool sorted = sortedInside;
        for (; p < stop; p += kRecordSize) {
            if (p[0] != kFrameMarker) {
                // Without the marker it counts as time 0.
                sorted = sorted && previous == 0;
                previous = 0;
                break;
            }
            const quint64 key = qFromLittleEndian<quint64>(p + 1) & kTimestampMask;
            sorted &= key >= previous;
            previous = key;
            const int local = counter.count(qFromLittleEndian<quint32>(p + 6), key);
            if (slot)
                *slot++ = uint16_t(local);
        }
        sortedInside = sorted;
        countedEnd = begin + size_t(p - first);
        endsAtBadRecord = p < stop;
        // A stretch out of order is scanned again once the records are sorted.
        if (slotList && !endsAtBadRecord && sortedInside && channels.table.ids.size() <= kMaxSlots)
            packedSlots = compressRecordSlots(slotList.get(), int64_t(end - begin) / kRecordSize);
        if (fillsWhenScanned && channels.table.ids.size() <= kMaxSlots)
            localSlots = std::move(slotList);
        // Past the first bad record only the order is left to check.
        for (; p < stop && sortedInside; p += kRecordSize) {
            const quint64 key = sortKey(p);
            sortedInside = key >= previous;
            previous = key;
        }
        lastKey = sortKey(stop - kRecordSize);
    }

    // Writes the counted records, from `first` on, into the stretch's part of the series.
    void write(const uint8_t *first, seriesfill::StretchTargets &to)
    {
        const seriesfill::ChannelSlots &table = channels.table;
        double **values = to.nextValue.data();
        const uint8_t *const stop = first + (countedEnd - begin);
        if (localSlots) {
            writeBySlot(first, to);
            localSlots.reset();
            return;
        }
        if (to.allTimesWritten) {
            for (const uint8_t *p = first; p < stop; p += kRecordSize) {
                const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(p + 6)));
                *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
            }
            return;
        }
        double **times = to.nextTime.data();
        const size_t *stride = to.timeStride.data();
        for (const uint8_t *p = first; p < stop; p += kRecordSize) {
            const size_t local = size_t(table.knownSlot(qFromLittleEndian<quint32>(p + 6)));
            // The 40-bit time stamp: the low five bytes of the eight after the marker.
            *times[local] = double(qFromLittleEndian<quint64>(p + 1) & kTimestampMask);
            times[local] += stride[local];
            *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
        }
    }

    void writeBySlot(const uint8_t *first, seriesfill::StretchTargets &to) const
    {
        double **values = to.nextValue.data();
        const size_t records = (countedEnd - begin) / kRecordSize;
        const uint8_t *p = first;
        if (to.allTimesWritten) {
            for (size_t i = 0; i < records; ++i, p += kRecordSize)
                *values[localSlots[i]]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
            return;
        }
        double **times = to.nextTime.data();
        const size_t *stride = to.timeStride.data();
        for (size_t i = 0; i < records; ++i, p += kRecordSize) {
            const size_t local = localSlots[i];
            *times[local] = double(qFromLittleEndian<quint64>(p + 1) & kTimestampMask);
            times[local] += stride[local];
            *values[local]++ = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 10));
        }
    }

    // Written into the series, a stretch the stream could be written again from lets its records
    // go; the decoder's own block, handed over read-only. The first record and the last stay.
    void releaseRecords(const uint8_t *data, PageRecycler *recycler)
    {
        if (handedOver || packedSlots.empty() || end - begin <= kKeptRecordBytes + kRecordSize)
            return;
        auto *block = const_cast<uint8_t *>(data);
        uint8_t *const from = block + begin + kRecordSize;
        uint8_t *const to = block + end - kKeptRecordBytes;
        if (recycler)
            recycler->handBack(from, to);
        else
            releaseWholePages(from, to);
        released = true;
    }
};

// The lists written while decoding: each series slot's values, and its times once they stop
// stepping evenly, with room for `room` samples, of which `runs` tells how many are placed.
struct RecordScan::Filling
{
    seriesfill::ChannelSlots channels;
    std::vector<EvenTimes> runs;
    std::vector<QArrayDataPointer<double>> values;
    std::vector<QArrayDataPointer<double>> times;
    std::vector<qsizetype> room;
    size_t placed = 0; // stretches placed, in stream order
    int writing = 0; // placed stretches not written yet
    bool stopped = false; // a stretch out of order, or the first record without the marker
    bool outOfOrder = false;
    const uint8_t *data = nullptr; // null while the stream moves

    size_t slotFor(quint32 id)
    {
        const auto slot = size_t(channels.slotFor(id));
        if (slot == runs.size()) {
            runs.emplace_back();
            values.emplace_back();
            times.emplace_back();
            room.push_back(0);
        }
        return slot;
    }

    // Room for at least `count` samples in the slot's lists, which may move.
    void grow(size_t slot, qsizetype count)
    {
        for (QArrayDataPointer<double> *list : {&values[slot], &times[slot]}) {
            if (list->d_ptr()) {
                (*list)->reallocate(count, QArrayData::KeepSize);
                Q_CHECK_PTR(list->data());
            }
        }
        if (!values[slot].d_ptr())
            values[slot] = QArrayDataPointer<double>(QTypedArrayData<double>::allocate(count), 0);
        Q_CHECK_PTR(values[slot].data());
        room[slot] = count;
    }

    // The slot's list of exactly its samples, `count` of them written.
    static QList<double> take(QArrayDataPointer<double> &list, qsizetype count)
    {
        if (!list.d_ptr())
            return {};
        if (list.constAllocatedCapacity() > count)
            list->reallocate(count, QArrayData::KeepSize);
        list.size = count;
        return QList<double>(std::move(list));
    }
};

RecordScan::RecordScan(int64_t recordsPerPiece) : m_recordsPerPiece(std::max<int64_t>(recordsPerPiece, 1)) { }

RecordScan::~RecordScan()
{
    m_tasks.wait();
}

void RecordScan::start(const uint8_t *data, size_t begin, size_t end, bool fillsWhenScanned)
{
    auto stretch = std::make_unique<Stretch>();
    stretch->begin = begin;
    stretch->end = end;
    stretch->fillsWhenScanned = fillsWhenScanned;
    Stretch *s = stretch.get();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stretches.push_back(std::move(stretch));
    }
    m_tasks.run([this, s, data, keep = m_keepSlots] {
        s->scan(data + s->begin, keep);
        s->scanned.store(true, std::memory_order_release);
        if (s->fillsWhenScanned)
            fillScanned();
    });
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
    const bool fills = m_releaseRecords && m_keepSlots;
    if (fills) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_filling)
            m_filling = std::make_unique<Filling>();
        m_filling->data = data;
    }
    const size_t pieceBytes = size_t(m_recordsPerPiece) * kRecordSize;
    while (size >= m_scannedEnd && size - m_scannedEnd >= pieceBytes) {
        start(data, m_scannedEnd, m_scannedEnd + pieceBytes, fills);
        m_scannedEnd += pieceBytes;
    }
}

bool RecordScan::takesBlocks(size_t begin)
{
    if (!m_started || !m_releaseRecords || !m_keepSlots || begin != m_scannedEnd)
        return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_filling && !m_filling->stopped;
}

size_t RecordScan::blockComing(size_t begin, size_t end)
{
    Q_UNUSED(begin);
    // The records that start in the block, the last of which may end in the next one.
    auto stretch = std::make_unique<Stretch>();
    stretch->begin = m_scannedEnd;
    stretch->end = m_firstRecord + (end - m_firstRecord + kRecordSize - 1) / kRecordSize * kRecordSize;
    stretch->fillsWhenScanned = true;
    stretch->handedOver = true;
    // Not in the stream: they count as gone from it.
    stretch->released = true;
    m_scannedEnd = stretch->end;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stretches.push_back(std::move(stretch));
    return m_stretches.size() - 1;
}

void RecordScan::blockDecoded(size_t block, std::shared_ptr<const uint8_t> bytes, size_t begin, size_t size)
{
    Stretch *s = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        s = m_stretches[block].get();
    }
    if (bytes && s->begin >= begin && s->end <= begin + size && s->end > s->begin) {
        s->lentAt = bytes.get() + (s->begin - begin);
        s->lent = std::move(bytes);
        s->scan(s->lentAt, m_keepSlots);
    } else {
        // Its records are nowhere: the stream has to be decoded again.
        m_blockLost.store(true, std::memory_order_relaxed);
        s->sortedInside = false;
    }
    s->scanned.store(true, std::memory_order_release);
    fillScanned();
}

void RecordScan::expectSize(size_t size)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_expectedEnd = size;
}

bool RecordScan::place(Stretch &s, bool grows)
{
    Filling &f = *m_filling;
    if (!s.sortedInside || (f.placed > 0 && m_stretches[f.placed - 1]->lastKey > s.firstKey)) {
        f.stopped = f.outOfOrder = true;
        return false;
    }
    const size_t locals = s.channels.table.ids.size();
    s.globalSlot.resize(locals);
    bool roomy = true;
    for (size_t local = 0; local < locals; ++local) {
        const size_t slot = f.slotFor(s.channels.table.ids[local]);
        s.globalSlot[local] = slot;
        roomy = roomy && f.runs[slot].count + s.channels.runs[local].count <= f.room[slot];
    }
    if (!roomy) {
        // The lists move as they grow: only while no stretch writes into them.
        if (!grows || f.writing > 0)
            return false;
        // Room for as many samples again as the stream is expected to hold beyond this stretch,
        // at this stretch's rate; twice what came so far where nothing is expected.
        const auto soFar = double(s.end - m_firstRecord);
        const double scale = m_expectedEnd > s.end ? double(m_expectedEnd - m_firstRecord) / soFar * 1.0625 : 2;
        for (size_t local = 0; local < locals; ++local) {
            const size_t slot = s.globalSlot[local];
            const qsizetype need = f.runs[slot].count + s.channels.runs[local].count;
            if (need > f.room[slot])
                f.grow(slot, std::max(need, qsizetype(double(need) * scale) + 1024));
        }
    }
    s.timesWritten.assign(locals, 0);
    s.cursor.resize(locals);
    seriesfill::StretchTargets &t = s.targets;
    t.nextTime.assign(locals, nullptr);
    t.timeStride.assign(locals, 0);
    t.nextValue.resize(locals);
    t.allTimesWritten = true;
    for (size_t local = 0; local < locals; ++local) {
        const size_t slot = s.globalSlot[local];
        const qsizetype cursor = f.runs[slot].count;
        s.cursor[local] = cursor;
        f.runs[slot].append(s.channels.runs[local]);
        t.nextValue[local] = f.values[slot].data() + cursor;
        if (f.runs[slot].even)
            continue;
        if (!f.times[slot].d_ptr()) {
            f.times[slot] = QArrayDataPointer<double>(QTypedArrayData<double>::allocate(f.room[slot]), 0);
            Q_CHECK_PTR(f.times[slot].data());
        }
        s.timesWritten[local] = 1;
        t.nextTime[local] = f.times[slot].data() + cursor;
        t.timeStride[local] = 1;
        t.allTimesWritten = false;
    }
    f.stopped = s.endsAtBadRecord;
    ++f.placed;
    return true;
}

void RecordScan::fillScanned()
{
    std::vector<Stretch *> placed;
    std::vector<std::shared_ptr<const uint8_t>> dropped;
    const uint8_t *data = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Filling *f = m_filling.get();
        if (!f)
            return;
        data = f->data;
        while (!f->stopped && f->placed < m_stretches.size()) {
            Stretch &s = *m_stretches[f->placed];
            if (!s.fillsWhenScanned || !s.scanned.load(std::memory_order_acquire) || (!data && !s.lentAt)
                || !place(s, true))
                break;
            ++f->writing;
            placed.push_back(&s);
        }
        // Blocks that will not be written while decoding go back to the decoder, which may be
        // waiting for them.
        if (f->stopped) {
            for (size_t c = f->placed; c < m_stretches.size(); ++c) {
                Stretch &s = *m_stretches[c];
                if (s.lent && s.scanned.load(std::memory_order_acquire)) {
                    dropped.push_back(std::move(s.lent));
                    s.lentAt = nullptr;
                }
            }
        }
    }
    dropped.clear();
    for (Stretch *s : placed) {
        m_tasks.run([this, s, data] {
            // Times that step evenly so far point at a slot of their own, which never moves.
            double scratch = 0;
            for (double *&t : s->targets.nextTime)
                t = t ? t : &scratch;
            s->write(s->records(data), s->targets);
            s->releaseRecords(data, m_recycler);
            if (s->handedOver) {
                s->lentAt = nullptr;
                s->lent.reset();
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                --m_filling->writing;
            }
            fillScanned();
        });
    }
}

bool RecordScan::recordsLost() const
{
    return m_blockLost.load(std::memory_order_relaxed)
        || (m_released && (m_scannedAfresh || !m_sorted || !rebuildable()));
}

void RecordScan::bufferMoving()
{
    m_tasks.wait();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_filling)
        m_filling->data = nullptr;
}

void RecordScan::reset()
{
    m_tasks.wait();
    noteReleased();
    m_scannedAfresh = m_scannedAfresh || m_released;
    m_filling.reset();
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
    m_goodEnd = end;
    for (size_t i = 0; i < m_stretches.size(); ++i) {
        const Stretch &s = *m_stretches[i];
        m_sorted = m_sorted && s.sortedInside && (i == 0 || m_stretches[i - 1]->lastKey <= s.firstKey);
        if (s.endsAtBadRecord && m_counted == m_stretches.size()) {
            m_counted = i + 1;
            m_goodEnd = s.countedEnd;
        }
    }
}

RecordScan::Series RecordScan::fillSeries(const uint8_t *data, const std::function<void(size_t, size_t)> &filled)
{
    m_tasks.wait();
    if (m_filling && m_sorted)
        return finishFilling(data, filled);
    m_filling.reset();
    return seriesfill::fillStretches(
        m_counted, [this](size_t c) -> const StretchChannels & { return m_stretches[c]->channels; },
        [&](size_t c, seriesfill::StretchTargets &targets) {
            Stretch &s = *m_stretches[c];
            s.write(s.records(data), targets);
            if (filled)
                filled(s.begin, s.end);
        });
}

RecordScan::Series RecordScan::finishFilling(const uint8_t *data, const std::function<void(size_t, size_t)> &filled)
{
    Filling &f = *m_filling;
    // The stretches left after the decoding, in lists grown once to their final size.
    const size_t firstLate = f.placed;
    std::vector<qsizetype> late;
    for (size_t c = firstLate; c < m_counted; ++c) {
        const StretchChannels &channels = m_stretches[c]->channels;
        for (size_t local = 0; local < channels.table.ids.size(); ++local) {
            const size_t slot = f.slotFor(channels.table.ids[local]);
            late.resize(std::max(late.size(), slot + 1), 0);
            late[slot] += channels.runs[local].count;
        }
    }
    for (size_t slot = 0; slot < late.size(); ++slot) {
        if (f.runs[slot].count + late[slot] > f.room[slot])
            f.grow(slot, f.runs[slot].count + late[slot]);
    }
    for (size_t c = firstLate; c < m_counted; ++c)
        place(*m_stretches[c], false);
    Series out;
    out.ids = f.channels.ids;
    const size_t slotCount = out.ids.size();
    out.times.resize(slotCount);
    const std::vector<seriesfill::EvenPiece> evenPieces = seriesfill::shareEvenTimes(f.runs, out.times);
    const auto evenPieceCount = int64_t(evenPieces.size());
    forEachIndexInParallel(evenPieceCount + int64_t(m_counted), [&](int64_t index) {
        if (index < evenPieceCount) {
            seriesfill::writeEvenPiece(evenPieces[size_t(index)]);
            return;
        }
        Stretch &s = *m_stretches[size_t(index - evenPieceCount)];
        if (size_t(index - evenPieceCount) >= firstLate) {
            double scratch = 0;
            for (double *&t : s.targets.nextTime)
                t = t ? t : &scratch;
            s.write(s.records(data), s.targets);
        }
        // Stamps that stepped evenly until a later stretch: written from this stretch's run.
        for (size_t local = 0; local < s.globalSlot.size(); ++local) {
            const size_t slot = s.globalSlot[local];
            if (!s.timesWritten[local] && !f.runs[slot].even)
                writeEvenTimes(s.channels.runs[local], f.times[slot].data() + s.cursor[local]);
        }
        if (filled)
            filled(s.begin, s.end);
    });
    out.values.resize(slotCount);
    for (size_t slot = 0; slot < slotCount; ++slot) {
        out.values[slot] = Filling::take(f.values[slot], f.runs[slot].count);
        if (!f.runs[slot].even)
            out.times[slot] = Filling::take(f.times[slot], f.runs[slot].count);
    }
    m_filling.reset();
    return out;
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
