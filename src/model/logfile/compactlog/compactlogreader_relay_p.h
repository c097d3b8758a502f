// The sink relay of the pipelined road: the parser's calls recorded on the parsing thread and
// played back into the real sink on another. Included by compactlogreader.cpp only.

#pragma once

#include "compactlogreader_p.h"

namespace compactlogloader {

namespace {

// The parser's calls, written as records into a few fixed chunks on the parsing thread and
// played back, in order, into the real sink on another: parsing and building the series then
// run side by side. Records are 8-byte aligned, so a frame's values are read where they lie.
class SinkRelay final : public CompactLogSink
{
public:
    static constexpr size_t kChunkSize = 256 * 1024;
    static constexpr int kChunks = 4;

    SinkRelay()
    {
        for (int i = 0; i < kChunks; ++i) {
            m_chunks[i].bytes.resize(kChunkSize);
            m_free.push_back(i);
        }
    }

    void onGroupDefined(quint32 groupId, const std::vector<quint32> &channelIds, quint32 period) override
    {
        uint8_t *p = reserve(Group, groupId, channelIds.size(), 16 + padded(4 * channelIds.size()));
        const quint64 time = period;
        std::memcpy(p + 8, &time, 8);
        // A definition of no channels (bytes that only look like one) has no list to copy.
        if (!channelIds.empty())
            std::memcpy(p + 16, channelIds.data(), 4 * channelIds.size());
    }
    void onEvent(quint64 time, quint32 id, double value) override
    {
        uint8_t *p = reserve(Event, id, 0, 24);
        std::memcpy(p + 8, &time, 8);
        std::memcpy(p + 16, &value, 8);
    }
    void onVerified() override { reserve(Verified, 0, 0, 8); }
    void onFrame(quint32 groupId, quint64 time, const quint32 *channelIds, const double *values, size_t count) override
    {
        uint8_t *p = reserve(Frame, groupId, count, 16 + 8 * count + padded(4 * count));
        std::memcpy(p + 8, &time, 8);
        std::memcpy(p + 16, values, 8 * count);
        std::memcpy(p + 16 + 8 * count, channelIds, 4 * count);
    }

    // The parsing side is done: what it wrote goes out.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        if (m_current >= 0)
            m_filled.push_back(m_current);
        m_current = -1;
        m_finished = true;
        m_changed.notify_all();
    }

    // Plays every record into `sink` until the parsing side has finished.
    void replayInto(CompactLogSink &sink)
    {
        while (true) {
            int slot = -1;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_filled.empty() || m_finished; });
                if (m_filled.empty())
                    return;
                slot = m_filled.front();
                m_filled.pop_front();
            }
            replayChunk(m_chunks[slot], sink);
            std::lock_guard lock(m_mutex);
            m_free.push_back(slot);
            m_changed.notify_all();
        }
    }

private:
    enum Kind : uint32_t {
        Group = 1,
        Event = 2,
        Frame = 3,
        Verified = 4
    };

    struct Chunk
    {
        std::vector<uint8_t> bytes;
        size_t used = 0;
    };

    static size_t padded(size_t n) { return (n + 7) & ~size_t(7); }

    // Room for one record of `size` bytes, its first 8 bytes written: kind, count, id.
    uint8_t *reserve(Kind kind, quint32 id, size_t count, size_t size)
    {
        if (m_current < 0 || m_chunks[m_current].used + size > m_chunks[m_current].bytes.size()) {
            std::unique_lock lock(m_mutex);
            if (m_current >= 0) {
                m_filled.push_back(m_current);
                m_changed.notify_all();
            }
            m_changed.wait(lock, [this] { return !m_free.empty(); });
            m_current = m_free.front();
            m_free.pop_front();
            Chunk &chunk = m_chunks[m_current];
            // A record longer than a chunk (a group of very many channels) gets a chunk of its size.
            if (chunk.bytes.size() < size)
                chunk.bytes.resize(size);
            chunk.used = 0;
        }
        Chunk &chunk = m_chunks[m_current];
        uint8_t *p = chunk.bytes.data() + chunk.used;
        chunk.used += size;
        const uint32_t head[2] = {uint32_t(kind) | uint32_t(count << 8), id};
        std::memcpy(p, head, 8);
        return p;
    }

    static void replayChunk(const Chunk &chunk, CompactLogSink &sink)
    {
        const uint8_t *p = chunk.bytes.data();
        const uint8_t *end = p + chunk.used;
        while (p < end) {
            uint32_t head[2];
            std::memcpy(head, p, 8);
            const size_t count = head[0] >> 8;
            if ((head[0] & 0xFF) == Verified) {
                sink.onVerified();
                p += 8;
                continue;
            }
            quint64 time = 0;
            std::memcpy(&time, p + 8, 8);
            switch (head[0] & 0xFF) {
            case Group: {
                std::vector<quint32> ids(count);
                if (count > 0)
                    std::memcpy(ids.data(), p + 16, 4 * count);
                sink.onGroupDefined(head[1], ids, quint32(time));
                p += 16 + padded(4 * count);
                break;
            }
            case Event: {
                double value = 0;
                std::memcpy(&value, p + 16, 8);
                sink.onEvent(time, head[1], value);
                p += 24;
                break;
            }
            default:
                sink.onFrame(head[1], time, reinterpret_cast<const quint32 *>(p + 16 + 8 * count),
                             reinterpret_cast<const double *>(p + 16), count);
                p += 16 + 8 * count + padded(4 * count);
                break;
            }
        }
    }

    Chunk m_chunks[kChunks];
    int m_current = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_free;
    std::deque<int> m_filled;
    bool m_finished = false;
};

} // namespace

} // namespace compactlogloader
