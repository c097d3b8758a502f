// What the pieces of the compact log reader share: the group lanes' class and its crew of
// threads, and the warnings a lane keeps for the reading thread. Included by
// compactlogreader*.cpp only.

#pragma once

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
#include <zstd_errors.h>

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

using varint::Decode;

// A warning of a values or event block found on a thread that parses some of the groups, said
// later, in stream order, by the thread that reads the log.
struct Note
{
    enum Kind : uint8_t {
        MissingReference,
        ZeroTimestamp,
        ZeroEventTimestamp,
    };
    size_t offset;
    quint32 id;
    Kind kind;
};
using Notes = std::vector<Note>;

// Threads that each run one lane's share of the jobs handed out, in order, each at its own pace:
// a lane goes on to the next job while others are still at this one, so that one lane slow on a
// piece holds no other back. They start once for the read and sleep while no job waits. A lane no
// thread could be had for runs its share on the caller's thread, as the job is handed out.
class LaneCrew
{
public:
    // Runs lane `lane`'s share of job `job`.
    using Work = std::function<void(int lane, quint64 job)>;

    LaneCrew(int lanes, Work work) : m_lanes(lanes), m_work(std::move(work))
    {
        m_done.reserve(size_t(lanes));
        for (int lane = 0; lane < lanes; ++lane) {
            m_done.push_back(0);
            try {
                m_threads.emplace_back([this, lane] { serve(lane); });
            } catch (const std::system_error &) {
                m_done.pop_back();
                break;
            }
        }
    }
    ~LaneCrew()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_more.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Hands out the next job: its number, counted from 0.
    quint64 start()
    {
        quint64 job = 0;
        {
            std::lock_guard lock(m_mutex);
            job = m_published++;
        }
        m_more.notify_all();
        for (int lane = int(m_threads.size()); lane < m_lanes; ++lane) {
            try {
                m_work(lane, job);
            } catch (...) {
                if (!m_inlineFailure)
                    m_inlineFailure = std::current_exception();
            }
        }
        return job;
    }

    // Returns once every lane is done with job `job` (and so with those before it); what a lane
    // threw (memory running out while its series grow) is thrown here, unless `quietly`.
    void waitFor(quint64 job, bool quietly = false)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return std::all_of(m_done.cbegin(), m_done.cend(), [job](quint64 done) { return done > job; });
        });
        std::exception_ptr failure = m_inlineFailure ? m_inlineFailure : m_failure;
        m_inlineFailure = nullptr;
        m_failure = nullptr;
        if (failure && !quietly)
            std::rethrow_exception(failure);
    }

private:
    void serve(int lane)
    {
        quint64 next = 0;
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_more.wait(lock, [&] { return m_stopping || m_published > next; });
                if (m_stopping)
                    return;
            }
            std::exception_ptr failure;
            try {
                m_work(lane, next);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                if (failure && !m_failure)
                    m_failure = failure;
                m_done[size_t(lane)] = ++next;
            }
            m_changed.notify_one();
        }
    }

    const int m_lanes;
    const Work m_work;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::condition_variable m_changed; // only the reading thread waits on it
    quint64 m_published = 0;
    std::vector<quint64> m_done; // by lane with a thread: the jobs it has done
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::exception_ptr m_inlineFailure;
};

// In a lane's offsets, in place of a block: the checksum block that held there. No block starts
// at this offset, as the lanes take pieces shorter than it.
constexpr uint32_t kVerifiedHere = std::numeric_limits<uint32_t>::max();

// The pieces of the body the lanes may be at while the first pass reads the next: the reader
// keeps that many before the one it parses.
constexpr int kPiecesAtLanes = 4;

// What a group weighs in the lanes' shares for its own state, in values a tick: ten a second.
constexpr double kGroupWeight = 0.001;

// Past six lanes the series' page faults contend in the kernel, and the first pass bounds the read
// anyway: more lanes only take more memory for their time lists.
constexpr int kMostLanes = 6;

// The values blocks of a streaming read, parsed and stored by group on several threads. A first
// pass on the reading thread finds where each block starts and takes, in stream order, all that
// is shared or depends on order: the time base, events, constants and checksum runs. The lanes
// then parse their own groups' blocks, in order, into their own series, while the first pass
// goes on over the next piece; the warnings of a piece are said in stream order once every lane
// is done with it. Whatever a lane cannot take exactly (a group defined while values flow, a
// block that does not parse, a checksum that does not match) goes to the one-thread parser, from
// that block to the end of the read.
class CompactLogGroupLanes
{
public:
    CompactLogGroupLanes(SeriesSink &series, int lanes) : m_series(series), m_laneCount(std::min(lanes, kMostLanes)) { }
    ~CompactLogGroupLanes()
    {
        if (m_crew && m_retired < m_handedOut)
            m_crew->waitFor(m_handedOut - 1, true);
    }

    // Bytes that stay where they are until kPiecesAtLanes more parses of such bytes have begun (a
    // piece of the body, not the window that joins two) may still be read by the lanes when
    // parse returns.
    void setBytesLast(bool last) { m_bytesLast = last; }
    BlockParseResult parse(const uint8_t *buffer, size_t length, CompactLogReadState &state);
    // Sends what waits to the lanes, waits for them and says the warnings of what they parsed.
    // `quietly` when the read is given up on already: what waits is dropped, and a lane's failure
    // is not thrown.
    void settle(bool quietly = false);

private:
    struct Route
    {
        size_t channelCount = 0;
        int lane = 0;
    };
    // A piece's blocks of one lane, by offset.
    struct Offsets
    {
        std::unique_ptr<uint32_t[]> at;
        size_t capacity = 0;
        size_t count = 0;
    };
    // What one parse took, by slot: the first pass fills a free slot while the lanes read others.
    // A job is one parse, or a kept one and the next.
    static constexpr int kSlots = 2 * kPiecesAtLanes + 2;
    struct Slot
    {
        const uint8_t *buffer = nullptr;
        size_t length = 0;
        Notes notes; // the first pass's
        std::vector<uint8_t> copy; // of bytes that do not stay
        bool busy = false;
    };
    struct Job
    {
        int parts[2] = {-1, -1};
        int count = 0;
        // The state's, once the first pass is through the job's blocks: a block whose time
        // counts from it comes after the block that set it.
        CompactLogTimeBase timeBase;
    };
    // One lane's work, on lines of its own, as each lane writes its scratch.
    struct alignas(64) LaneWork
    {
        SeriesSink::Lane *seriesLane = nullptr;
        Offsets offsets[kSlots];
        Notes notes[kSlots];
        std::vector<quint64> raw;
        std::vector<double> frame;
        SmallIdCache<CompactLogGroup> groupCache;
        // The job's time base, read on the lane's own line: the state's line is written by the
        // first pass.
        CompactLogTimeBase timeBase;
    };

    void plan(const CompactLogReadState &state);
    size_t oneValueRun(const uint8_t *buffer, size_t length, size_t offset, uint32_t **cursor) const;
    Decode skipValues(const uint8_t *end, const uint8_t *&pos, bool packed, size_t count);
    // Hands the lanes the slots waiting, the kept one first.
    void dispatch(int slot);
    void runJob(int lane, quint64 job);
    // Waits for the oldest job the lanes have, and says its warnings.
    void retire(bool quietly);
    void wait(bool quietly);

    SeriesSink &m_series;
    const int m_laneCount;
    bool m_planned = false;
    bool m_oneThread = false;
    bool m_bytesLast = false;
    QHash<quint32, Route> m_routes;
    SmallIdCache<Route> m_routeCache;
    // By group id: one more than the lane of a group of one channel, 0 for any other.
    std::vector<uint8_t> m_oneValueLane;
    std::vector<LaneWork> m_lanes;
    std::unique_ptr<LaneCrew> m_crew;
    CompactLogReadState *m_state = nullptr;
    Slot m_slots[kSlots];
    // The jobs handed out, by number modulo kPiecesAtLanes + 1, and those retired.
    Job m_jobs[kPiecesAtLanes + 1];
    quint64 m_handedOut = 0;
    quint64 m_retired = 0;
    // A parse of bytes that do not stay (the window that joins two pieces) is kept, with a copy
    // of its bytes, and goes to the lanes with the next parse: a round of its own would hold the
    // first pass of the next piece back until the lanes are done with this one.
    int m_kept = -1;
    std::vector<quint64> m_scratch;
};

} // namespace compactlogloader
