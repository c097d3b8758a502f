#pragma once

#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>

// Idle threads started ahead, each taken by startMeanwhile for one piece of work. Starting a
// thread waits while another thread loads a shared library (the dynamic loader takes one lock for
// both), so a caller that must not wait then, the GUI thread while the OpenGL driver loads on
// another, starts its threads before that load begins. While the object lives, startMeanwhile
// hands its work to one of these threads as long as one is idle; after that, and where there is
// none, it starts a thread as before. The destructor ends the idle threads and waits for the ones
// still at their work.
class MeanwhileThreadsAhead
{
public:
    explicit MeanwhileThreadsAhead(int count);
    ~MeanwhileThreadsAhead();
    MeanwhileThreadsAhead(const MeanwhileThreadsAhead &) = delete;
    MeanwhileThreadsAhead &operator=(const MeanwhileThreadsAhead &) = delete;

    // Hands `work` to an idle thread started ahead; false, `work` untouched, when none is idle.
    static bool handOver(std::function<void()> &work);
};

// Starts `work` on a thread of its own, to run while the caller goes on. Where no thread can be
// had, the future runs it on the thread that first waits for it, so a caller never has to tell the
// two apart: waiting for the future always means the work is done.
template <typename Work>
std::future<std::invoke_result_t<std::decay_t<Work>>> startMeanwhile(Work &&work)
{
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    std::function<void()> run = [task] { (*task)(); };
    std::future<Result> result = task->get_future();
    if (MeanwhileThreadsAhead::handOver(run))
        return result;
    try {
        // The thread's own future waits for it as it goes, as a thread of std::async does; the
        // caller's waits for the result.
        auto thread = std::make_shared<std::future<void>>(std::async(std::launch::async, run));
        return std::async(std::launch::deferred, [thread, result = std::move(result)]() mutable -> Result {
            thread->wait();
            return result.get();
        });
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, [run, result = std::move(result)]() mutable -> Result {
            run();
            return result.get();
        });
    }
}
