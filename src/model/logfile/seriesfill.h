#pragma once

// Building per-channel series from a sample stream cut into stretches that were scanned side by
// side: each stretch knows its channels in order of first appearance and how its times step,
// so the lists get their final size once and every stretch writes its own part of them.

#include "recordorder.h"

#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class LogSeriesStore;

namespace seriesfill {

inline constexpr int kReservedChannels = 1024;
// Evenly stepping time lists are written in pieces of this many stamps.
inline constexpr qsizetype kEvenTimesPiece = 128 * 1024;

// Channel slots in first-appearance order, found by a small open-addressing table: the scan
// looks up every sample's channel, so this stays free of per-sample allocations.
class ChannelSlots
{
public:
    ChannelSlots() { m_table.assign(2 * kReservedChannels, Empty); }

    // The slot of a channel seen before, else -1.
    int find(quint32 id) const { return findIn(m_table.data(), m_table.size() - 1, id); }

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
    friend class StretchCounter;
    struct Entry
    {
        quint32 id;
        int slot;
    };
    static constexpr Entry Empty{0, -1};

    static size_t hash(quint32 id) { return size_t(id) * 0x9E3779B97F4A7C15ull >> 16; }

    Q_ALWAYS_INLINE static int findIn(const Entry *table, size_t mask, quint32 id)
    {
        size_t i = hash(id) & mask;
        while (table[i].slot >= 0) {
            if (table[i].id == id)
                return table[i].slot;
            i = (i + 1) & mask;
        }
        return -1;
    }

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
QList<double> uninitialisedDoubles(qsizetype n);

// A run of time stamps that may step evenly: first, first + step, first + 2 step, ...
struct EvenTimes
{
    quint64 first = 0;
    quint64 last = 0;
    quint64 step = 0;
    qsizetype count = 0;
    bool even = true;

    // The next stamp; free of branches, as it runs for every sample.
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

// What one stretch scanned: its channels in order of first appearance and, per channel, its
// count and time run.
struct StretchChannels
{
    ChannelSlots table;
    std::vector<EvenTimes> runs;

    // Counts one sample and gives its channel's slot; the first of a channel opens its run at
    // that time.
    Q_ALWAYS_INLINE int count(quint32 id, quint64 time)
    {
        int slot = table.find(id);
        if (slot < 0) [[unlikely]] {
            slot = table.slotFor(id);
            runs.push_back({time, time});
        }
        runs[size_t(slot)].add(time);
        return slot;
    }
};

// Counts the samples of one stretch as StretchChannels::count does, with the places of the
// table and of the runs kept aside between records rather than read again for each: the scan's
// loop. Nothing else may change the channels while it counts.
class StretchCounter
{
public:
    explicit StretchCounter(StretchChannels &channels) : m_channels(channels) { reload(); }

    Q_ALWAYS_INLINE int count(quint32 id, quint64 time)
    {
        const int slot = ChannelSlots::findIn(m_table, m_mask, id);
        if (slot < 0) [[unlikely]] {
            // A channel new to the stretch: the table and the runs may move.
            const int added = m_channels.count(id, time);
            reload();
            return added;
        }
        m_runs[size_t(slot)].add(time);
        return slot;
    }

private:
    void reload()
    {
        m_table = m_channels.table.m_table.data();
        m_mask = m_channels.table.m_table.size() - 1;
        m_runs = m_channels.runs.data();
    }

    StretchChannels &m_channels;
    const ChannelSlots::Entry *m_table = nullptr;
    size_t m_mask = 0;
    EvenTimes *m_runs = nullptr;
};

struct Series
{
    std::vector<uint32_t> ids; // in the order of first appearance
    std::vector<QList<double>> times;
    std::vector<QList<double>> values;
};

// A piece of an evenly stepping time list: its stamps [from, to).
struct EvenPiece
{
    const EvenTimes *run;
    double *times;
    qsizetype from;
    qsizetype to;
};

// The time lists of the evenly stepping slots among `runs`, one for all slots whose stamps are
// alike, put into `times` (sized for every slot); returns the pieces they are to be written in.
std::vector<EvenPiece> shareEvenTimes(const std::vector<EvenTimes> &runs, std::vector<QList<double>> &times);

void writeEvenPiece(const EvenPiece &piece);

// Where one stretch writes each of its channels (by local slot): the next time and value, and
// whether the time pointer moves (0 for evenly stepping times, written already, whose pointer
// aims at a scratch slot). `allTimesWritten` when no channel of the stretch needs its times.
struct StretchTargets
{
    std::vector<double *> nextTime;
    std::vector<size_t> timeStride;
    std::vector<double *> nextValue;
    bool allTimesWritten = false;
};

// Lists of their exact size for every channel of the `count` stretches (`stretch(c)` gives the
// c-th StretchChannels); evenly stepping times are written from their first stamp and step, once
// for all channels that share them. `write(c, targets)` then fills (moving the targets' pointers as it likes) stretch c's part, the
// stretches side by side.
template<typename StretchAt, typename Write>
Series fillStretches(size_t count, StretchAt stretch, Write write)
{
    // Channels in the order they first appear, and where each stretch's samples start.
    ChannelSlots channels;
    std::vector<EvenTimes> runs;
    std::vector<std::vector<size_t>> globalSlot(count);
    std::vector<std::vector<qsizetype>> cursor(count);
    for (size_t c = 0; c < count; ++c) {
        const StretchChannels &s = stretch(c);
        const size_t locals = s.table.ids.size();
        globalSlot[c].resize(locals);
        cursor[c].resize(locals);
        for (size_t local = 0; local < locals; ++local) {
            const size_t slot = size_t(channels.slotFor(s.table.ids[local]));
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
    for (size_t i = 0; i < slotCount; ++i) {
        out.values[i] = uninitialisedDoubles(runs[i].count);
        if (!runs[i].even)
            out.times[i] = uninitialisedDoubles(runs[i].count);
    }
    // The evenly stepping lists are written in pieces, side by side with the stretches: a few
    // long lists on a thread each would leave the other threads waiting.
    const std::vector<EvenPiece> evenPieces = shareEvenTimes(runs, out.times);
    std::vector<double *> timeData(slotCount, nullptr);
    std::vector<double *> valueData(slotCount);
    for (size_t i = 0; i < slotCount; ++i) {
        if (!runs[i].even)
            timeData[i] = out.times[i].data();
        valueData[i] = out.values[i].data();
    }
    const auto evenPieceCount = int64_t(evenPieces.size());
    forEachIndexInParallel(evenPieceCount + int64_t(count), [&](int64_t index) {
        if (index < evenPieceCount) {
            writeEvenPiece(evenPieces[size_t(index)]);
            return;
        }
        const size_t c = size_t(index - evenPieceCount);
        const size_t locals = stretch(c).table.ids.size();
        StretchTargets targets;
        targets.nextTime.resize(locals);
        targets.timeStride.resize(locals);
        targets.nextValue.resize(locals);
        // Times already written go to a scratch slot that never moves, which keeps the loop free
        // of branches.
        double scratch = 0;
        for (size_t local = 0; local < locals; ++local) {
            const size_t slot = globalSlot[c][local];
            targets.timeStride[local] = timeData[slot] ? 1 : 0;
            targets.nextTime[local] = timeData[slot] ? timeData[slot] + cursor[c][local] : &scratch;
            targets.nextValue[local] = valueData[slot] + cursor[c][local];
        }
        targets.allTimesWritten = std::all_of(targets.timeStride.cbegin(), targets.timeStride.cend(),
                                              [](size_t stride) { return stride == 0; });
        write(c, targets);
    });
    return out;
}

// Hands the built lists to the store in their order; time lists equal to an earlier one are
// shared with it.
void moveSeriesInto(Series &built, LogSeriesStore &store);

} // namespace seriesfill
