// The lap aggregator over the generated one-hour log of 200 channels with a lap beacon every
// 90 s: adding a compared lap, which clones the model that already holds the file, against
// opening the log into the aggregator, with 20 normal-fidelity channels and a speed channel.
// The log lasts PELLARIS_BENCH_LOG_SECONDS (default one hour).

#include "lapbeaconlog.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "loglapaggregator.h"
#include "logsynth.h"
#include "pellarismathsevaluator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

KavoriId generatedChannel(int i)
{
    // Index 7 gives 0x0100006B: bit 24 set, with 100 + 7 in the low bits.
    return KavoriId(KavoriId::Raw((1u << 24) | uint32_t(100 + i)));
}

double millisecondsOf(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AddClonedLapAgainstOpen(benchmark::State &state)
{
    lapbeaconlog::GeneratedLog &log = lapbeaconlog::generatedLog();
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LogLapAggregator aggregator(nullptr, log.path, &registry, &evaluator, XAxis::Time, generatedChannel(7).raw(), 0,
                                nan, nan);
    QList<KavoriId> shown;
    // Picks indices 0, 10, up to 190, so channel 7, given to the constructor, is not among them.
    for (int i = 0; i < 20; ++i)
        shown.append(generatedChannel(i * 10));
    aggregator.set_normalFidelityIds(shown);
    // The open is timed once, outside the loop, and serves as the base of the ratio.
    const double openMs = millisecondsOf([&] { aggregator.openFile(); });
    if (aggregator.logFileSummary().laps.size() < 3)
        qFatal("the synthetic log has no laps");
    // Lap 1 must be in place before the loop, so that each timed call adds only lap 2.
    aggregator.updateLapsAndOffsets({{1, 0.0}}, 1, {});

    double addMs = 0;
    int runs = 0;
    for (auto _ : state) {
        addMs += millisecondsOf([&] { aggregator.updateLapsAndOffsets({{1, 0.0}, {2, 0.0}}, 1, {}); });
        // Without a model that borrows the log file, the time would not be that of a clone, so the
        // run aborts.
        if (!aggregator.model(2) || !aggregator.model(2)->borrowsLogFile())
            qFatal("the second lap did not clone");
        // Dropping lap 2 returns to the one-lap state, or the next pass would have nothing to add.
        // The pause keeps this out of the benchmark's own time, and addMs never includes it.
        state.PauseTiming();
        aggregator.updateLapsAndOffsets({{1, 0.0}}, 1, {});
        state.ResumeTiming();
        ++runs;
    }
    const double add = addMs / std::max(runs, 1);
    state.counters["open_ms"] = openMs;
    state.counters["add_lap_ms"] = add;
    // Below 1 means adding a lap is cheaper than opening: 50 ms against 1000 ms gives 0.05.
    state.counters["ratio"] = add / openMs;
    std::printf("adding a cloned lap: %.1f ms, opening the log into the aggregator: %.1f ms, ratio %.3f\n", add, openMs,
                add / openMs);
}
BENCHMARK(BM_AddClonedLapAgainstOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object exists, so the rules are there when Qt sets up logging and
    // debug and info output does not add to the timings.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
