// TBB's headers come first: they clash with Qt's keyword macros.
#if __has_include(<tbb/global_control.h>)
#include <tbb/global_control.h>
#define PELLARIS_BENCH_HAVE_TBB 1
#endif

#include "aggmanager.h"
#include "analysisfixtures.h"
#include "barpyramid.h"
#include "interleaved.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kHour = 3.6e9; // microseconds
constexpr int kChannels = 20;

// One hour at 1 kHz: 3.6 million samples into one pyramid, then the coarser levels.
void BM_PyramidFill(benchmark::State &state)
{
    for (auto _ : state) {
        BarPyramid pyramid(KavoriId(1), 0, kHour, AggManager::kBaseBucketCount, AggManager::kLevelCount);
        for (int i = 0; i < 3'600'000; ++i)
            pyramid.addSample(QPointF(i * 1000.0, std::sin(i * 1e-3)));
        pyramid.buildCoarserLevels();
        benchmark::DoNotOptimize(pyramid.levels.front().front().count);
    }
    state.SetItemsProcessed(state.iterations() * 3'600'000);
}
BENCHMARK(BM_PyramidFill)->Unit(benchmark::kMillisecond);

// The same hour at 1 kHz from a stored series, as an open fills the plotted channels' pyramids:
// argument 0 adds each sample on its own, 1 a run of samples a finest bucket at a time.
void BM_PyramidFillStored(benchmark::State &state)
{
    constexpr int kSamples = 3'600'000;
    std::vector<double> times(kSamples), values(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        times[size_t(i)] = i * 1000.0;
        values[size_t(i)] = std::sin(i * 1e-3);
    }
    const bool byRuns = state.range(0) != 0;
    for (auto _ : state) {
        BarPyramid pyramid(KavoriId(1), 0, kHour, AggManager::kBaseBucketCount, AggManager::kLevelCount);
        if (byRuns) {
            pyramid.addStoredSamples(times.data(), values.data(), kSamples);
        } else {
            for (int i = 0; i < kSamples; ++i)
                pyramid.addSample(QPointF(times[size_t(i)], values[size_t(i)]));
        }
        pyramid.buildCoarserLevels();
        benchmark::DoNotOptimize(pyramid.levels.front().front().count);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_PyramidFillStored)->ArgName("by_runs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<BarPyramid> filledPyramids()
{
    std::vector<BarPyramid> pyramids;
    for (int c = 0; c < kChannels; ++c) {
        BarPyramid &pyramid = pyramids.emplace_back(KavoriId(c + 1), 0, kHour, AggManager::kBaseBucketCount,
                                                    AggManager::kLevelCount);
        for (int i = 0; i < 360'000; ++i) // 100 Hz
            pyramid.addSample(QPointF(i * 10'000.0, std::sin(i * 1e-2 + c)));
        pyramid.buildCoarserLevels();
    }
    return pyramids;
}

// One frame's request: 2,048 bars of each of 20 channels over a share of the log (percent).
void BM_PyramidQuery2048x20(benchmark::State &state)
{
    static const std::vector<BarPyramid> pyramids = filledPyramids();
    const double span = kHour * double(state.range(0)) / 100;
    const double from = (kHour - span) / 3;
    for (auto _ : state) {
        qint64 points = 0;
        for (const BarPyramid &pyramid : pyramids)
            points += totalLogBarPointCount(*pyramid.bars(from, from + span, 2048));
        benchmark::DoNotOptimize(points);
    }
    // Time per request as a percentage of a 16 ms frame.
    state.counters["percent_of_16ms_frame"] = benchmark::Counter(
        double(state.iterations()) * 0.016 / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PyramidQuery2048x20)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// The direct path: 2,048 bars over a 90 s window of 20 channels at 1 kHz, read from the stored
// series of an hour-long log (so short a window is below the finest pyramid bucket). The channels
// are worked on the parallel algorithms' threads; argument 1 holds them to one thread.
void BM_DirectPath90s(benchmark::State &state)
{
#if PELLARIS_BENCH_HAVE_TBB
    std::unique_ptr<tbb::global_control> oneThread;
    if (state.range(0) == 1)
        oneThread = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
#endif
    QTemporaryDir dir;
    const auto log = openTestLog(dir, {{0, 1, 0}, {quint64(kHour), 1, 0}});
    const double windowStart = 1.0e9;
    QList<KavoriId> channels;
    for (int c = 0; c < kChannels; ++c) {
        const quint32 id = quint32(100 + c);
        auto times = std::make_shared<QList<double>>();
        QList<double> values;
        for (int i = 0; i < 90'000; ++i) {
            times->append(windowStart + i * 1000.0);
            values.append(std::sin(i * 1e-3 + c));
        }
        log->series().addSeries(id, times, values);
        channels.append(KavoriId(id));
    }
    AggManager manager(nullptr, nullptr, nullptr);
    manager.setLogFile(log.get());
    manager.computeAggsForChannels(channels, true);
    for (auto _ : state) {
        const ChannelIDToSharedBars bars = manager.barsForInterval(windowStart, windowStart + 90e6, 2048);
        benchmark::DoNotOptimize(bars.size());
    }
    state.counters["percent_of_16ms_frame"] = benchmark::Counter(
        double(state.iterations()) * 0.016 / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kChannels * 90'000);
}
BENCHMARK(BM_DirectPath90s)->ArgName("one_thread")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The samples of 20 channels at 100 Hz over a log of the given seconds, and their pyramids.
struct SampledLog
{
    std::vector<std::vector<QPointF>> samples;
    std::vector<BarPyramid> pyramids;
};

const SampledLog &sampledLog(int seconds)
{
    static std::map<int, SampledLog> logs;
    auto found = logs.find(seconds);
    if (found != logs.end())
        return found->second;
    SampledLog &log = logs[seconds];
    const double end = seconds * 1e6;
    for (int c = 0; c < kChannels; ++c) {
        std::vector<QPointF> &channel = log.samples.emplace_back();
        BarPyramid &pyramid = log.pyramids.emplace_back(KavoriId(c + 1), 0, end, AggManager::kBaseBucketCount,
                                                        AggManager::kLevelCount);
        for (int i = 0; i < seconds * 100; ++i) {
            channel.emplace_back(i * 10'000.0, std::sin(i * 1e-2 + c));
            pyramid.addSample(channel.back());
        }
        pyramid.buildCoarserLevels();
    }
    return log;
}

// The plain scan the pyramid stands against: every sample of [from, to] into one of barCount
// buckets of equal width, then the same bars from the buckets.
SharedBars scannedBars(const std::vector<QPointF> &samples, double from, double to, int barCount)
{
    std::vector<BarBucket> buckets(static_cast<size_t>(barCount));
    const double width = (to - from) / barCount;
    const auto first = std::lower_bound(samples.begin(), samples.end(), from,
                                        [](const QPointF &p, double x) { return p.x() < x; });
    for (auto p = first; p != samples.end() && p->x() <= to; ++p)
        buckets[size_t(clampedBucketIndex(p->x(), from, width, barCount))].addSample(BarPoint{p->x(), p->y()});
    auto bars = std::make_shared<QList<LogBar>>();
    bars->reserve(barCount);
    for (int i = 0; i < barCount; ++i)
        if (buckets[size_t(i)].count > 0)
            bars->append(LogBar(buckets[size_t(i)], from + i * width, from + (i + 1) * width));
    return bars;
}

// One frame's request of 2,048 bars of 20 channels over the whole of a log of the argument's
// seconds: the pyramid's query beside the scan of the same samples into as many bars as the query
// gives (it aligns them to whole buckets, so a few more), interleaved.
void BM_QueryBesideScan(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const SampledLog &log = sampledLog(seconds);
    const double to = seconds * 1e6;
    const int scanBars = int(log.pyramids.front().bars(0, to, 2048)->size());
    state.counters["bars"] = scanBars;
    qint64 points = 0;
    interleaved::run(
        state, "pyramid query over a " + std::to_string(seconds) + " s log", 1,
        [&] {
            for (const BarPyramid &pyramid : log.pyramids)
                points += totalLogBarPointCount(*pyramid.bars(0, to, 2048));
        },
        [&] {
            for (const std::vector<QPointF> &samples : log.samples)
                points += totalLogBarPointCount(*scannedBars(samples, 0, to, scanBars));
        });
    benchmark::DoNotOptimize(points);
}
BENCHMARK(BM_QueryBesideScan)
    ->ArgName("log_s")
    ->Arg(60)
    ->Arg(600)
    ->Arg(3600)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved::printRatios("scan");
    return 0;
}
