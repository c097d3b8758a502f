// The group lanes of a streaming read: the values blocks parsed and stored by group on several
// threads, after a first pass on the reading thread has taken what depends on stream order.

#include "compactlogreader_parser_p.h"

#include "compactlogreader.h"
#include "compactlogsinks.h"
#include "crc32.h"
#include "decodesteps.h"
#include "logfileerror.h"
#include "mappedfile.h"
#include "varint.h"

#include "openprofiler.h"
#include "threadlimit.h"

#include <QDebug>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <lz4frame.h>
#include <zstd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace compactlogloader {

namespace {

// Moves past one varint as varint::decode reads it, without its value.
inline Decode skipVarint(const uint8_t *end, const uint8_t *&p, int maxBytes)
{
    return varint::skipBytewise(end, p, 1, maxBytes);
}

// A delta block's time step and `count` plain values, as skipVarint takes each. Most blocks of a
// log hold one value, and their two varints end within 16 bytes: the first pass then finds the
// block's end from the two lowest clear top bits, without a branch on the varints' lengths.
inline Decode skipDeltaAndValues(const uint8_t *end, const uint8_t *&pos, size_t count)
{
#ifdef __SSE2__
    if (end - pos >= 16) {
        const quint32 ends = ~quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pos))))
            & 0xFFFF;
        const int first = __builtin_ctz(ends | 0x10000);
        if (first < varint::kMaxBytes32) {
            if (const quint32 rest = ends & (ends - 1); count == 1 && rest) {
                if (const int second = __builtin_ctz(rest); second - first <= varint::kMaxBytes64) {
                    pos += second + 1;
                    return Decode::Ok;
                }
            }
            pos += first + 1;
            return varint::skip(end, pos, count, varint::kMaxBytes64);
        }
    }
#endif
    if (const Decode d = skipVarint(end, pos, varint::kMaxBytes32); d != Decode::Ok)
        return d;
    return varint::skip(end, pos, count, varint::kMaxBytes64);
}

} // namespace

// Groups go to lanes by the values they bring a second (channels over period), in runs of one
// period, so that groups of one rate and phase mostly share a lane and its time list. Each group
// weighs a little more besides: a lane of many slow groups holds more state, and each of its
// blocks takes longer (on a log of two hundred one-channel groups, the lane of the slowest took
// a third longer than the others with values alone).
void CompactLogGroupLanes::plan(const CompactLogReadState &state)
{
    m_planned = true;
    const int lanes = int(std::min<qsizetype>(m_laneCount, state.groups.size()));
    if (lanes < 2) {
        m_oneThread = true;
        return;
    }
    struct Weighed
    {
        quint32 period;
        quint32 id;
        size_t channelCount;
        double weight;
    };
    std::vector<Weighed> groups;
    double total = 0;
    for (auto it = state.groups.cbegin(); it != state.groups.cend(); ++it) {
        const double weight = double(std::max<size_t>(it->channelCount, 1)) / double(std::max<quint32>(it->period, 1))
            + kGroupWeight;
        groups.push_back({it->period, it.key(), it->channelCount, weight});
        total += weight;
    }
    std::sort(groups.begin(), groups.end(), [](const Weighed &a, const Weighed &b) {
        return a.period != b.period ? a.period < b.period : a.id < b.id;
    });
    double before = 0;
    for (const Weighed &group : groups) {
        const int lane = std::min(lanes - 1, int((before + group.weight / 2) * lanes / total));
        before += group.weight;
        m_routes.insert(group.id, Route{group.channelCount, lane});
        if (group.channelCount == 1 && group.id < SmallIdCache<Route>::kLimit) {
            if (group.id >= m_oneValueLane.size())
                m_oneValueLane.resize(size_t(group.id) + 1, 0);
            m_oneValueLane[group.id] = uint8_t(lane + 1);
        }
    }
    m_lanes.resize(size_t(lanes));
    for (int lane = 0; lane < lanes; ++lane)
        m_lanes[size_t(lane)].seriesLane = &m_series.lane(size_t(lane));
    m_crew = std::make_unique<LaneCrew>(lanes, [this](int lane, quint64 job) { runJob(lane, job); });
    OpenProfiler::instance().addCounter(QStringLiteral("compactlogLanes"), lanes);
}

// The plain delta blocks of one value, the most of a log, from `offset` on, while they come:
// their starts and lanes found from where the varints end in 64 bytes at a time, with no branch
// on the varints' lengths. Stops at the first block it cannot take so (another kind, a group of
// other channels, a varint too long, the last 64 bytes), which the loop of parse takes.
size_t CompactLogGroupLanes::oneValueRun(const uint8_t *buffer, size_t length, size_t offset, uint32_t **cursor) const
{
#ifdef __SSE2__
    const uint8_t *lanes = m_oneValueLane.data();
    const size_t known = m_oneValueLane.size();
    // One more than the lane of a block the run takes, 0 otherwise.
    const auto laneOf = [&](const uint8_t *p) -> unsigned {
        if ((p[0] >> 3) != DeltaValuesBlock || (p[0] & 1))
            return 0;
        const quint32 id = readU32(p + 1);
        return id < known ? lanes[id] : 0;
    };
    while (length - offset >= 64 && laneOf(buffer + offset)) {
        const uint8_t *window = buffer + offset;
        quint64 top = 0;
        for (int i = 0; i < 4; ++i)
            top |=
                quint64(quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(window + 16 * i)))))
                << (16 * i);
        const quint64 ends = ~top;
        size_t at = 0;
        // Each block whose varints end in the window; the block cut by its end starts the next.
        while (at + 5 < 64) {
            const unsigned lane = laneOf(window + at);
            if (!lane)
                return offset + at;
            const quint64 after = ends >> (at + 5);
            const quint64 rest = after & (after - 1);
            if (rest == 0)
                break;
            const int first = __builtin_ctzll(after);
            const int second = __builtin_ctzll(rest);
            if (first >= varint::kMaxBytes32 || second - first > varint::kMaxBytes64)
                return offset + at;
            *cursor[lane - 1]++ = uint32_t(offset + at);
            at += 5 + size_t(second) + 1;
        }
        // A block that does not end within 64 bytes is not one of these.
        if (at == 0)
            return offset;
        offset += at;
    }
#else
    Q_UNUSED(buffer);
    Q_UNUSED(length);
    Q_UNUSED(cursor);
#endif
    return offset;
}

// What decodeValues reads, without keeping the values of a plain list.
Decode CompactLogGroupLanes::skipValues(const uint8_t *end, const uint8_t *&pos, bool packed, size_t count)
{
    if (packed)
        return decodePackedValues(end, pos, int(count), m_scratch);
    return varint::skip(end, pos, count, varint::kMaxBytes64);
}

void CompactLogGroupLanes::retire(bool quietly)
{
    const Job &job = m_jobs[m_retired % (kPiecesAtLanes + 1)];
    for (int i = 0; i < job.count; ++i)
        m_slots[job.parts[i]].busy = false;
    m_crew->waitFor(m_retired++, quietly);
    for (int i = 0; i < job.count; ++i) {
        const int index = job.parts[i];
        // Each lane's notes are in stream order already, and no two lanes share a block.
        Notes &notes = m_slots[index].notes;
        for (LaneWork &work : m_lanes) {
            notes.insert(notes.end(), work.notes[index].begin(), work.notes[index].end());
            work.notes[index].clear();
        }
        std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.offset < b.offset; });
        for (const Note &note : notes)
            warn(note);
        notes.clear();
    }
}

void CompactLogGroupLanes::wait(bool quietly)
{
    while (m_retired < m_handedOut)
        retire(quietly);
}

void CompactLogGroupLanes::settle(bool quietly)
{
    if (m_kept >= 0 && quietly) {
        // The read is given up on: what was kept goes with it.
        m_slots[m_kept].busy = false;
        m_slots[m_kept].notes.clear();
        m_kept = -1;
    }
    if (m_kept >= 0)
        dispatch(-1);
    wait(quietly);
}

void CompactLogGroupLanes::dispatch(int slot)
{
    // The reader keeps the pieces the lanes may be at; a lane takes its jobs in order, so a
    // group's blocks go in order.
    if (m_handedOut - m_retired == quint64(kPiecesAtLanes))
        retire(false);
    Job &job = m_jobs[m_handedOut % (kPiecesAtLanes + 1)];
    job.count = 0;
    if (m_kept >= 0)
        job.parts[job.count++] = std::exchange(m_kept, -1);
    if (slot >= 0)
        job.parts[job.count++] = slot;
    job.timeBase = m_state->timeBase;
    m_crew->start();
    ++m_handedOut;
}

void CompactLogGroupLanes::runJob(int lane, quint64 number)
{
    const Job &job = m_jobs[number % (kPiecesAtLanes + 1)];
    LaneWork &work = m_lanes[size_t(lane)];
    LaneSink sink{m_series, *work.seriesLane};
    work.timeBase = job.timeBase;
    for (int i = 0; i < job.count; ++i) {
        const Slot &slot = m_slots[job.parts[i]];
        Parser<LaneSink> parser{sink,     slot.buffer,   slot.length,     *m_state,
                                work.raw, work.frame,    work.groupCache, &work.notes[job.parts[i]],
                                0,        &work.timeBase};
        BlockStop stop = BlockStop::None;
        const Offsets &offsets = work.offsets[job.parts[i]];
        // The blocks were last read on the first pass's core: asked for ahead, they come while
        // the lane stores the ones before.
        constexpr size_t kAhead = 32;
        for (size_t b = 0; b < offsets.count; ++b) {
            if (b + kAhead < offsets.count)
                __builtin_prefetch(slot.buffer + std::min<size_t>(offsets.at[b + kAhead], slot.length - 1));
            const uint32_t at = offsets.at[b];
            if (at == kVerifiedHere) {
                work.seriesLane->verified();
                continue;
            }
            parser.values(at, slot.buffer[at], stop);
        }
    }
#ifdef __SSE2__
    // The series take lines stored past the cache: the reading thread sees them once fenced.
    _mm_sfence();
#endif
}

BlockParseResult CompactLogGroupLanes::parse(const uint8_t *buffer, size_t length, CompactLogReadState &state)
{
    if (!m_planned) {
        // The state of the whole read: the lanes read its groups and time base.
        m_state = &state;
        plan(state);
    }
    if (m_oneThread || length > std::numeric_limits<uint32_t>::max()) {
        settle();
        return parseBlocks(m_series, buffer, length, state);
    }
    int side = 0;
    while (m_slots[side].busy) {
        if (++side == kSlots && m_retired < m_handedOut) {
            retire(false);
            side = 0;
        }
    }
    Slot &slot = m_slots[side];
    slot.busy = true;
    slot.buffer = buffer;
    slot.length = length;
    // No block is shorter than 6 bytes; a mark may come first.
    const size_t most = length / 6 + 2;
    uint32_t *cursor[kMostLanes];
    for (size_t lane = 0; lane < m_lanes.size(); ++lane) {
        Offsets &offsets = m_lanes[lane].offsets[side];
        if (offsets.capacity < most) {
            offsets.at.reset(new uint32_t[most]);
            offsets.capacity = most;
        }
        cursor[lane] = offsets.at.get();
    }
    Parser<SeriesSink> parser{m_series, buffer, length, state, state.raw, state.frame, state.groupCache, &slot.notes};
    parser.framesElsewhere = true;
    if (state.markDue) {
        parser.mark(0);
        for (size_t lane = 0; lane < m_lanes.size(); ++lane)
            *cursor[lane]++ = kVerifiedHere;
    }
    const uint8_t *end = buffer + length;
    size_t offset = 0;
    BlockStop stop = BlockStop::None;
    bool handOver = false;
    while (offset < length) {
        if ((offset = oneValueRun(buffer, length, offset, cursor)) >= length)
            break;
        const uint8_t tag = buffer[offset];
        const uint8_t *p = buffer + offset;
        size_t blockLength = 0;
        switch (tag >> 3) {
        case DeltaValuesBlock:
        case AbsoluteValuesBlock: {
            if (length - offset < 5) {
                stop = BlockStop::Incomplete;
                break;
            }
            const Route *route = m_routeCache.find(readU32(p + 1), [this](quint32 id) {
                auto it = m_routes.constFind(id);
                return it == m_routes.constEnd() ? nullptr : const_cast<Route *>(&*it);
            });
            if (!route) {
                handOver = true;
                break;
            }
            const uint8_t *pos = p + 5;
            Decode d = Decode::Ok;
            if ((tag >> 3) == DeltaValuesBlock && !(tag & 1)) {
                d = skipDeltaAndValues(end, pos, route->channelCount);
            } else {
                if ((tag >> 3) == DeltaValuesBlock) {
                    d = skipVarint(end, pos, varint::kMaxBytes32);
                } else if (length - offset < 13) {
                    d = Decode::NeedMore;
                } else {
                    // The first timestamp that is not zero is the base, and only an absolute block
                    // or an event can bring one: a delta block counts from its group's earlier time.
                    if (const quint64 timestamp = readU64(p + 5); timestamp != 0 && !state.timeBase.set)
                        state.timeBase.sinceBase(timestamp);
                    pos = p + 13;
                }
                if (d == Decode::Ok)
                    d = skipValues(end, pos, tag & 1, route->channelCount);
            }
            if (d == Decode::NeedMore) {
                stop = BlockStop::Incomplete;
                break;
            }
            if (d == Decode::Invalid) {
                handOver = true;
                break;
            }
            *cursor[route->lane]++ = uint32_t(offset);
            blockLength = size_t(pos - p);
            break;
        }
        case EventBlock:
            blockLength = parser.event(offset, stop);
            break;
        case MetaBlock:
            blockLength = parser.meta(offset, stop);
            break;
        case ChecksumBlock:
            if (length - offset < 17) {
                stop = BlockStop::Incomplete;
                break;
            }
            parser.cover(offset);
            if (readU32(p + 9) != readU32(p + 13) || readU32(p + 9) != state.checksum.crc) {
                handOver = true;
                break;
            }
            blockLength = parser.checksumBlock(offset, stop);
            // Each lane learns of it between the blocks before and after it.
            for (size_t lane = 0; lane < m_lanes.size(); ++lane)
                *cursor[lane]++ = kVerifiedHere;
            break;
        default:
            handOver = true;
            break;
        }
        if (handOver || stop != BlockStop::None)
            break;
        offset += blockLength;
    }
    parser.cover(offset);
    for (size_t lane = 0; lane < m_lanes.size(); ++lane) {
        Offsets &offsets = m_lanes[lane].offsets[side];
        offsets.count = size_t(cursor[lane] - offsets.at.get());
    }
    // Only the blocks taken are read again: a copy of them stays for the lanes.
    constexpr size_t kMostKept = 1024 * 1024;
    if (!m_bytesLast && !handOver && m_kept < 0 && offset <= kMostKept) {
        slot.copy.assign(buffer, buffer + offset);
        slot.buffer = slot.copy.data();
        slot.length = offset;
        m_kept = side;
        return {offset, stop};
    }
    dispatch(side);
    if (!m_bytesLast || handOver)
        wait(false);
    if (!handOver)
        return {offset, stop};
    m_oneThread = true;
    return parseBlocks(m_series, buffer, length, state, offset);
}

} // namespace compactlogloader
