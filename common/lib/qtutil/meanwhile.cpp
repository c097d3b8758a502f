/*
 * Keeps one process-wide pool of parked threads, each blocked on its own future until a promise
 * brings it a single piece of work. Handing over work takes a promise off the idle list, but the
 * thread stays listed until the destructor joins it.
 */
#include "meanwhile.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

struct ThreadsAhead
{
    std::mutex mutex;
    // One per idle thread: the work it is given, or nothing, which ends it.
    std::vector<std::promise<std::function<void()>>> idle;
    std::vector<std::thread> threads;
};

ThreadsAhead &threadsAhead()
{
    static ThreadsAhead threads;
    return threads;
}

} // namespace

MeanwhileThreadsAhead::MeanwhileThreadsAhead(int count)
{
    ThreadsAhead &ahead = threadsAhead();
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    for (int i = 0; i < count; ++i) {
        std::promise<std::function<void()>> start;
        std::future<std::function<void()>> started = start.get_future();
        try {
            ahead.threads.emplace_back([started = std::move(started)]() mutable {
                // An empty function, as the destructor sends, ends the thread without running
                // anything.
                if (const std::function<void()> work = started.get())
                    work();
            });
        } catch (const std::system_error &) {
            break; // the work goes to threads of its own
        }
        // Listed only once its thread exists, so handOver cannot give work to a promise nobody
        // waits on.
        ahead.idle.push_back(std::move(start));
    }
}

MeanwhileThreadsAhead::~MeanwhileThreadsAhead()
{
    ThreadsAhead &ahead = threadsAhead();
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> lock(ahead.mutex);
        for (std::promise<std::function<void()>> &start : ahead.idle)
            start.set_value({});
        ahead.idle.clear();
        // Swapped out so that the joins run without the mutex: work still under way may itself
        // call handOver, which would otherwise deadlock.
        threads.swap(ahead.threads);
    }
    for (std::thread &thread : threads)
        thread.join();
}

bool MeanwhileThreadsAhead::handOver(std::function<void()> &work)
{
    ThreadsAhead &ahead = threadsAhead();
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    if (ahead.idle.empty())
        return false;
    ahead.idle.back().set_value(std::move(work));
    ahead.idle.pop_back();
    return true;
}
