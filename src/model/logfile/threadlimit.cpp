#if PELLARIS_HAVE_TBB
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#endif

#include "threadlimit.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Asked anew at every call: the scheduler's own count is taken once, when its threads start, and
// a mask narrowed later would go unseen.
int cpusAllowed()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    // A machine of more CPUs than the fixed set holds.
    for (int cpus = 2 * CPU_SETSIZE; cpus <= 1 << 16; cpus *= 2) {
        cpu_set_t *wide = CPU_ALLOC(cpus);
        if (!wide)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        const bool read = sched_getaffinity(0, bytes, wide) == 0;
        const int count = read ? CPU_COUNT_S(bytes, wide) : 0;
        CPU_FREE(wide);
        if (read)
            return std::max(count, 1);
    }
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace

int parallelThreadLimit()
{
    const int cpus = cpusAllowed();
#if PELLARIS_HAVE_TBB
    const size_t scheduler = std::min<size_t>(
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
        size_t(std::max(tbb::this_task_arena::max_concurrency(), 1)));
    return int(std::min<size_t>(size_t(cpus), std::max<size_t>(scheduler, 1)));
#else
    return cpus;
#endif
}
