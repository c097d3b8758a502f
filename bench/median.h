#pragma once

// The median of a benchmark's runs, which one slow run on a shared machine does not move as it
// moves the mean; 0 for no runs.

#include <algorithm>
#include <cstddef>
#include <vector>

inline double median(std::vector<double> runs)
{
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    const std::size_t middle = runs.size() / 2;
    return runs.size() % 2 ? runs[middle] : (runs[middle - 1] + runs[middle]) / 2;
}
