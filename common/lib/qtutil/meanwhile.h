#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

// Starts `work` on a thread of its own, to run while the caller goes on. Where no thread can be
// had, the future runs it on the thread that first waits for it, so a caller never has to tell the
// two apart: waiting for the future always means the work is done.
template <typename Work>
std::future<std::invoke_result_t<std::decay_t<Work>>> startMeanwhile(Work &&work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, std::forward<Work>(work));
    }
}
