// The page-mapped output buffer of the decoders, the recycler that gives its pages back or reuses
// them, and the count of pieces that came in order.

#include "logdecompressor.h"

#include "decodesteps.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "mappedfile.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "threadlimit.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QIODevice>
#include <QScopeGuard>

#include <QtEndian>

#include <lz4.h>
#include <lz4frame.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

uintptr_t pageSize()
{
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t wholePages(size_t bytes)
{
    const size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

// The pages wholly inside [from, to): begin and end on page borders, end <= begin when none.
struct InnerPages
{
    uintptr_t begin;
    uintptr_t end;
};
InnerPages innerPages(const uint8_t *from, const uint8_t *to)
{
    const uintptr_t page = pageSize();
    return {(reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1), reinterpret_cast<uintptr_t>(to) & ~(page - 1)};
}

uint8_t *mapPages(size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

} // namespace

void DecodedBytes::clear()
{
    m_recycler.forgetBlock();
    if (m_data)
        munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_capacity = m_mapped = 0;
}

bool DecodedBytes::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return true;
    const size_t mapped = wholePages(capacity);
    if (mapped <= m_mapped) {
        m_capacity = capacity;
        return true;
    }
    if (!m_data) {
        m_data = mapPages(mapped);
        if (!m_data)
            return false;
    } else {
        m_recycler.blockMoving();
        void *grown = mremap(m_data, m_mapped, mapped, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) {
            // Pages moved in by the recycler leave the block in several mappings, which a kernel
            // may move together but not grow: moved as they are into a larger block, or copied.
            uint8_t *fresh = mapPages(mapped);
            if (!fresh)
                return false;
            grown = mremap(m_data, m_mapped, m_mapped, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
            if (grown == MAP_FAILED) {
                std::memcpy(fresh, m_data, m_size);
                munmap(m_data, m_mapped);
                grown = fresh;
            }
        }
        m_data = static_cast<uint8_t *>(grown);
    }
    m_mapped = mapped;
    m_capacity = capacity;
    return true;
}

bool DecodedBytes::resize(size_t size)
{
    if (!reserve(size))
        return false;
    m_size = size;
    return true;
}

bool DecodedBytes::append(const uint8_t *bytes, size_t count)
{
    if (count == 0)
        return true;
    const size_t at = m_size;
    if (!resize(at + count))
        return false;
    std::memcpy(m_data + at, bytes, count);
    return true;
}

void DecodedBytes::shrinkToFit()
{
    if (m_size == m_capacity)
        return;
    if (m_size == 0) {
        clear();
        return;
    }
    m_recycler.giveBackKept();
    const size_t mapped = wholePages(m_size);
    // Shrinking stays in place and never fails but for a bad range.
    if (mapped < m_mapped && munmap(m_data + mapped, m_mapped - mapped) == 0)
        m_mapped = mapped;
    m_capacity = m_size;
}

void releaseWholePages(uint8_t *from, uint8_t *to)
{
    const auto [start, end] = innerPages(from, to);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

void populatePages(void *from, void *to)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

void DecodedBytes::releasePages(size_t from, size_t to)
{
    to = std::min(to, m_size);
    if (m_data && from < to)
        m_recycler.handBack(m_data + from, m_data + to);
}

void PageRecycler::setKeeps(bool keeps)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_keeps = keeps;
    }
    if (!keeps)
        giveBackKept();
}

std::vector<PageRecycler::Range> PageRecycler::takeKept()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_keptBytes = 0;
    return std::exchange(m_kept, {});
}

void PageRecycler::blockMoving()
{
    bool moved = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        moved = !m_bounds.empty();
        m_bounds.clear();
        // Where the moves left their mappings is not known any more: none is made after them.
        m_keeps = m_keeps && !moved;
    }
    giveBackKept();
}

void PageRecycler::forgetBlock()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.clear();
    m_bounds.clear();
    m_keptBytes = m_reusedBytes = m_moves = 0;
}

void PageRecycler::giveBackKept()
{
    for (const Range &r : takeKept())
        madvise(reinterpret_cast<void *>(r.begin), r.end - r.begin, MADV_DONTNEED);
}

void PageRecycler::handBack(uint8_t *from, uint8_t *to)
{
    const auto [start, end] = innerPages(from, to);
    if (end <= start)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_keeps && m_keptBytes + (end - start) <= kMaxKeptBytes && m_moves < kMaxMoves) {
            m_kept.push_back({start, end});
            m_keptBytes += end - start;
            return;
        }
    }
    madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

void PageRecycler::reuseFor(uint8_t *from, uint8_t *to)
{
#ifdef MREMAP_DONTUNMAP
    const InnerPages pages = innerPages(from, to);
    const uintptr_t end = pages.end;
    uintptr_t at = pages.begin;
    while (at < end) {
        Range r;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.empty() || m_moves >= kMaxMoves)
                return;
            // The pages handed back last are the likeliest still in the caches.
            Range &last = m_kept.back();
            r = {last.begin, std::min(last.end, last.begin + (end - at))};
            // A move takes pages of one mapping: each earlier move left one at its new place.
            if (const auto bound = m_bounds.upper_bound(r.begin); bound != m_bounds.end() && *bound < r.end)
                r.end = *bound;
            last.begin = r.end;
            if (last.begin == last.end)
                m_kept.pop_back();
            m_keptBytes -= r.end - r.begin;
            ++m_moves;
        }
        const size_t bytes = r.end - r.begin;
        // The pages move, leaving the old place mapped and reading as zeros.
        if (mremap(reinterpret_cast<void *>(r.begin), bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                   reinterpret_cast<void *>(at))
            == MAP_FAILED) {
            // A kernel without the move, or one out of mappings: the pages go back as they came.
            madvise(reinterpret_cast<void *>(r.begin), bytes, MADV_DONTNEED);
            setKeeps(false);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reusedBytes += bytes;
            m_bounds.insert(at);
            m_bounds.insert(at + bytes);
        }
        at += bytes;
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

size_t PageRecycler::reusedBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reusedBytes;
}

PiecesInOrder::PiecesInOrder(size_t size, size_t pieceSize)
    : m_size(size), m_pieceSize(std::max<size_t>(pieceSize, 1)), m_in((size + m_pieceSize - 1) / m_pieceSize, false)
{ }

size_t PiecesInOrder::markIn(size_t index)
{
    if (index < m_in.size())
        m_in[index] = true;
    while (m_piecesInOrder < m_in.size() && m_in[m_piecesInOrder])
        ++m_piecesInOrder;
    m_inFromStart = std::min(m_size, m_piecesInOrder * m_pieceSize);
    return m_inFromStart;
}
