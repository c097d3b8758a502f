#pragma once

// Times our code and its reference the same number of times, alternating which goes first, so a
// change in the machine's load falls on both alike. The benchmark's own time is ours; the
// counters give both sides per item and their ratio, and printRatios lists them after the table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace interleaved {

struct Figures
{
    double oursNs = 0.0;
    double referenceNs = 0.0;
};

inline std::map<std::string, Figures> &figures()
{
    static std::map<std::string, Figures> all;
    return all;
}

// `ours` and `reference` each handle `items` items per call; `name` labels the figures.
template<class Ours, class Reference>
void run(benchmark::State &state, const std::string &name, double items, Ours &&ours, Reference &&reference)
{
    using clock = std::chrono::steady_clock;
    double oursSeconds = 0.0, referenceSeconds = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        double first = 0.0, second = 0.0;
        const auto t0 = clock::now();
        oursFirst ? ours() : reference();
        const auto t1 = clock::now();
        oursFirst ? reference() : ours();
        const auto t2 = clock::now();
        first = std::chrono::duration<double>(t1 - t0).count();
        second = std::chrono::duration<double>(t2 - t1).count();
        const double oursTime = oursFirst ? first : second;
        oursSeconds += oursTime;
        referenceSeconds += oursFirst ? second : first;
        state.SetIterationTime(oursTime);
        oursFirst = !oursFirst;
    }
    const double perItem = 1e9 / (double(state.iterations()) * items);
    Figures f{oursSeconds * perItem, referenceSeconds * perItem};
    state.counters["ours_ns"] = f.oursNs;
    state.counters["reference_ns"] = f.referenceNs;
    state.counters["ratio"] = f.oursNs / f.referenceNs;
    state.SetItemsProcessed(int64_t(double(state.iterations()) * items));
    figures()[name] = f;
}

// The figures of the first benchmark whose name begins with `prefix`, or null.
inline const Figures *find(const std::string &prefix)
{
    const auto it = figures().lower_bound(prefix);
    return it != figures().end() && it->first.compare(0, prefix.size(), prefix) == 0 ? &it->second : nullptr;
}

inline void printRatios(const char *referenceName)
{
    std::printf("\n%-40s %14s %14s %10s\n", "benchmark", "ours ns", (std::string(referenceName) + " ns").c_str(),
                "ratio");
    for (const auto &[name, f] : figures())
        std::printf("%-40s %14.2f %14.2f %10.2f\n", name.c_str(), f.oursNs, f.referenceNs, f.oursNs / f.referenceNs);
}

} // namespace interleaved
