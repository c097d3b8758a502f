#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Sorts 18-byte records in place by the 40-bit time stamp, a record without the marker counting as
// time 0; stable, so records with equal keys keep their order. Runs on the standard parallel
// algorithms where they are available; the result is the same either way.
void stableSortRecords(uint8_t *first, int64_t count);

// Calls task(i) for every i below count, on the parallel algorithms' threads where they are
// available; the tasks must not depend on each other's order.
void forEachIndexInParallel(int64_t count, const std::function<void(int64_t)> &task);

// Tasks started one by one that run beside the caller on the parallel algorithms' threads, within
// parallelThreadLimit(), asked once as the tasks are made; with one thread each runs at once. wait() returns when
// every task started so far has finished, and the destructor waits too.
class ParallelTasks
{
public:
    ParallelTasks();
    ~ParallelTasks();
    ParallelTasks(const ParallelTasks &) = delete;
    ParallelTasks &operator=(const ParallelTasks &) = delete;

    void run(std::function<void()> task);
    void wait();

private:
    struct Group;
    std::unique_ptr<Group> m_group;
    bool m_atOnce = false;
};
