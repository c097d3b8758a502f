// The data logger over a full ring (60,000 samples) of 200 channels. Targets: a 200-channel batch
// under 2 % of one core at 1 kHz (20 µs); fillRange, fillRealtime and valueAt over the whole ring
// and emitHistoricValues for 200 channels each under 1 ms.
#include "datalogger.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr int channels = 200;

LiveValueBatch makeBatch(int k)
{
    LiveValueBatch values;
    values.reserve(channels);
    for (int c = 0; c < channels; ++c)
        values.append({KavoriId(0x100 + uint32_t(c)), QVariant(50.0 + 40.0 * std::sin(k * 0.01 + c))});
    return values;
}

// A logger whose ring is full, recorded at 1 kHz.
DataLogger &fullLogger()
{
    static DataLogger *logger = [] {
        auto *l = new DataLogger(nullptr);
        for (int k = 0; k < DataLogger::capacity + 10; ++k)
            l->appendSamples(k, makeBatch(k));
        return l;
    }();
    return *logger;
}

void BM_AppendBatchIntoFullRing(benchmark::State &state)
{
    DataLogger &logger = fullLogger();
    std::vector<LiveValueBatch> batches;
    for (int k = 0; k < 64; ++k)
        batches.push_back(makeBatch(k));
    // Times go on across the benchmark's runs, so the ring stays in time order.
    static int64_t t = DataLogger::capacity + 10;
    for (auto _ : state) {
        logger.appendSamples(t, batches[size_t(t & 63)]);
        ++t;
        // The queued newValuesLogged events are dropped unrun, as no event loop runs here.
        if ((t & 1023) == 0) {
            state.PauseTiming();
            QCoreApplication::removePostedEvents(&logger);
            state.ResumeTiming();
        }
    }
    QCoreApplication::removePostedEvents(&logger);
    // Seconds a batch × 1,000 batches a second × 100: the percentage of one core at 1 kHz.
    state.counters["core_pct_at_1kHz"] = benchmark::Counter(
        1e-5, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("target < 2 % of a core (20 us a batch)");
}
BENCHMARK(BM_AppendBatchIntoFullRing)->Unit(benchmark::kMicrosecond);

void BM_FillRange(benchmark::State &state)
{
    DataLogger &logger = fullLogger();
    std::vector<float> out;
    const TimestampMs end = logger.newestRecordedData();
    for (auto _ : state) {
        logger.fillRange(KavoriId(0x100 + 7), 0, end, 1000, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_FillRange)->Unit(benchmark::kMicrosecond);

void BM_FillRealtime(benchmark::State &state)
{
    DataLogger &logger = fullLogger();
    std::vector<float> out;
    const TimestampMs end = logger.newestRecordedData();
    for (auto _ : state) {
        logger.fillRealtime(KavoriId(0x100 + 7), end, end + 1000, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_FillRealtime)->Unit(benchmark::kMicrosecond);

void BM_ValueAt(benchmark::State &state)
{
    DataLogger &logger = fullLogger();
    TimestampMs t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger.valueAt(KavoriId(0x100 + 7), t));
        t = (t + 7919) % (DataLogger::capacity + 10);
    }
    state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_ValueAt)->Unit(benchmark::kMicrosecond);

void BM_EmitHistoricValues(benchmark::State &state)
{
    DataLogger &logger = fullLogger();
    qsizetype found = 0;
    QObject::connect(&logger, &DataLogger::historicValuesChanged,
                     [&](TimestampMs, const LiveValueBatch &values) { found = values.size(); });
    TimestampMs t = 0;
    for (auto _ : state) {
        logger.emitHistoricValues(t);
        t = (t + 7919) % (DataLogger::capacity + 10);
    }
    if (found != channels)
        state.SkipWithError("not every channel was found");
    state.SetLabel("target < 1 ms for 200 channels");
}
BENCHMARK(BM_EmitHistoricValues)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
