// The compact log body read ahead on a thread of its own. Included by compactlogreader.cpp only.

#pragma once

#include "compactlogreader_source_p.h"

namespace compactlogloader {

namespace {

// The body decoded (or read) ahead on a thread of its own, into a few pieces handed over in
// order: the decompressor works on the next piece while the parser takes this one. The source
// belongs to that thread until the object goes. A mapped body's pieces are where they lie.
class BodyAhead
{
public:
    // The reader holds the last pieces it took: the groups' lanes may still read the
    // kPiecesAtLanes before the one it parses.
    static constexpr int kHeld = kPiecesAtLanes + 1;
    static constexpr int kPieces = kHeld + 2;

    explicit BodyAhead(BodySource &source) : m_source(source)
    {
        if (source.mapped())
            return;
        for (int i = 0; i < kPieces; ++i) {
            m_pieces[i].bytes.resize(kWindowSize);
            m_free.push_back(i);
        }
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_inline = true; // no thread to be had: each piece is decoded when it is asked for
        }
    }
    ~BodyAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The next piece: its size, 0 at the end of the body, or minus a code; `data` holds it until
    // the next call.
    qint64 next(const uint8_t *&data)
    {
        if (m_source.mapped())
            return m_source.nextMapped(data, kWindowSize);
        std::unique_lock lock(m_mutex);
        if (m_held.size() == size_t(kHeld)) {
            m_free.push_back(m_held.front());
            m_held.pop_front();
            m_changed.notify_all();
        }
        if (m_inline && !m_free.empty()) {
            const int slot = m_free.front();
            m_free.pop_front();
            fillPiece(slot);
        }
        m_changed.wait(lock, [this] { return !m_filled.empty(); });
        const int taken = m_filled.front();
        m_filled.pop_front();
        m_held.push_back(taken);
        data = m_pieces[taken].bytes.data();
        return m_pieces[taken].produced;
    }

private:
    struct Piece
    {
        std::vector<uint8_t> bytes;
        qint64 produced = 0;
    };

    void fillPiece(int slot)
    {
        Piece &piece = m_pieces[slot];
        piece.produced = m_done ? 0 : m_source.fill(piece.bytes.data(), piece.bytes.size());
        m_done = m_done || piece.produced <= 0;
        m_filled.push_back(slot);
    }

    void run()
    {
        while (true) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_free.empty(); });
            if (m_stopping)
                return;
            const int slot = m_free.front();
            m_free.pop_front();
            lock.unlock();
            Piece &piece = m_pieces[slot];
            try {
                piece.produced = m_source.fill(piece.bytes.data(), piece.bytes.size());
            } catch (const std::bad_alloc &) {
                // No memory for the next input: the read ends there, as a failed read does.
                piece.produced = -qint64(LogFileReadWriteFailed);
            }
            lock.lock();
            m_filled.push_back(slot);
            m_changed.notify_all();
            if (piece.produced <= 0)
                return;
        }
    }

    BodySource &m_source;
    Piece m_pieces[kPieces];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_free;
    std::deque<int> m_filled;
    std::deque<int> m_held;
    bool m_stopping = false;
    bool m_inline = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

} // namespace compactlogloader
