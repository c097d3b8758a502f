// <execution> comes first: TBB's headers clash with Qt's keyword macros.
#if PELLARIS_HAVE_TBB
#include <execution>
#include <tbb/task_group.h>
#endif

#include "recordorder.h"

#include "logmessage.h"
#include "threadlimit.h"

#include <algorithm>
#include <array>
#include <vector>

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// The records as opaque 18-byte elements, so the standard sort can move them in place; their
// fields are only ever read through the byte helpers.
struct RawRecord
{
    std::array<uint8_t, kRecordSize> bytes;
};
static_assert(sizeof(RawRecord) == kRecordSize && alignof(RawRecord) == 1);

bool recordBefore(const RawRecord &a, const RawRecord &b)
{
    return recordSortKey(a.bytes.data()) < recordSortKey(b.bytes.data());
}

} // namespace

void stableSortRecords(uint8_t *first, int64_t count)
{
    auto *begin = reinterpret_cast<RawRecord *>(first);
#if PELLARIS_HAVE_TBB && !defined(__SANITIZE_THREAD__)
    // Kept to one CPU, the scheduler's threads would only take turns on it.
    if (parallelThreadLimit() > 1)
        std::stable_sort(std::execution::par, begin, begin + count, recordBefore);
    else
        std::stable_sort(begin, begin + count, recordBefore);
#else
    // Under ThreadSanitizer on the calling thread: the scheduler hands the sorted runs back under
    // its own synchronisation, which the sanitizer cannot see, and a stable sort's order is the
    // same on one thread as on many.
    std::stable_sort(begin, begin + count, recordBefore);
#endif
}

void forEachIndexInParallel(int64_t count, const std::function<void(int64_t)> &task)
{
    if (parallelThreadLimit() <= 1) {
        for (int64_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::vector<int64_t> indices(size_t(std::max<int64_t>(count, 0)));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = int64_t(i);
#if PELLARIS_HAVE_TBB
#ifdef __SANITIZE_THREAD__
    // As for ParallelTasks: what each index sees of the caller, and the caller of every index.
    char spawned = 0, finished = 0;
    __tsan_release(&spawned);
    std::for_each(std::execution::par, indices.begin(), indices.end(), [&](int64_t i) {
        __tsan_acquire(&spawned);
        task(i);
        __tsan_release(&finished);
    });
    __tsan_acquire(&finished);
#else
    std::for_each(std::execution::par, indices.begin(), indices.end(), task);
#endif
#else
    std::for_each(indices.begin(), indices.end(), task);
#endif
}

#if PELLARIS_HAVE_TBB
struct ParallelTasks::Group
{
    tbb::task_group group;
#ifdef __SANITIZE_THREAD__
    // TBB is not instrumented: what a task sees of its spawner, and a waiter of its tasks, is
    // told to ThreadSanitizer through these two.
    char spawned = 0;
    char finished = 0;
#endif
};
#else
struct ParallelTasks::Group
{ };
#endif

ParallelTasks::ParallelTasks() : m_group(std::make_unique<Group>()), m_atOnce(parallelThreadLimit() <= 1) { }

ParallelTasks::~ParallelTasks()
{
    wait();
}

void ParallelTasks::run(std::function<void()> task)
{
#if PELLARIS_HAVE_TBB
    // With no second thread to take it, a task runs at once: put off until the wait, it would
    // only hold what it reads for longer.
    if (m_atOnce) {
        task();
        return;
    }
#ifdef __SANITIZE_THREAD__
    Group *group = m_group.get();
    __tsan_release(&group->spawned);
    group->group.run([group, task = std::move(task)] {
        __tsan_acquire(&group->spawned);
        task();
        __tsan_release(&group->finished);
    });
#else
    m_group->group.run(std::move(task));
#endif
#else
    task();
#endif
}

void ParallelTasks::wait()
{
#if PELLARIS_HAVE_TBB
    m_group->group.wait();
#ifdef __SANITIZE_THREAD__
    __tsan_acquire(&m_group->finished);
#endif
#endif
}
