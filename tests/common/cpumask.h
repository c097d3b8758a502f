#pragma once

#include <sched.h>

// Keeps the calling thread, and the threads it starts meanwhile, to one CPU while the object
// lives, as `taskset -c N` keeps a program: `cpu`, or the first of those it may run on; the mask
// before comes back at the end. isSet() is false where the mask could not be read or set.
class OneCpuMask
{
public:
    explicit OneCpuMask(int cpu = -1)
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        for (int c = 0; c < CPU_SETSIZE && cpu < 0; ++c)
            if (CPU_ISSET(c, &m_before))
                cpu = c;
        if (cpu < 0 || cpu >= CPU_SETSIZE)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_set = sched_setaffinity(0, sizeof one, &one) == 0;
        m_cpu = cpu;
    }
    ~OneCpuMask()
    {
        if (m_set)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OneCpuMask(const OneCpuMask &) = delete;
    OneCpuMask &operator=(const OneCpuMask &) = delete;

    bool isSet() const { return m_set; }
    int cpu() const { return m_cpu; }

private:
    cpu_set_t m_before;
    bool m_set = false;
    int m_cpu = -1;
};
