// Nanoseconds per sample of the window builtins at their largest window (1,024 cells), through the
// engine interface the maths evaluator uses, beside a full sort of the same window as the reference
// the selection in filter.Median replaces.
#include "expressionengine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int window = 1024;

std::vector<double> samples()
{
    std::vector<double> values(8192);
    uint32_t seed = 2463534242u;
    for (double &v : values) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = double(seed % 100000) / 100.0;
    }
    return values;
}

void runBuiltin(benchmark::State &state, const char *source)
{
    ExpressionEngine engine;
    std::string error;
    if (!engine.compileExpressionProgram(source, {"x"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ExprStateHandle *exprState = engine.createExpressionState();
    const std::vector<double> values = samples();
    std::vector<double> input(1);
    // Fill the window first so every timed sample sees all 1,024 cells.
    for (int i = 0; i < window; ++i) {
        input[0] = values[size_t(i)];
        engine.evaluateExpressionProgram(exprState, input, 0.01, 0.0, 0.0);
    }
    size_t i = 0;
    for (auto _ : state) {
        input[0] = values[i++ % values.size()];
        benchmark::DoNotOptimize(engine.evaluateExpressionProgram(exprState, input, 0.01, 0.0, 0.0));
    }
    state.SetItemsProcessed(state.iterations());
    engine.destroyExpressionState(exprState);
}

void BM_Median(benchmark::State &state)
{
    runBuiltin(state, "filter.Median(x, 1024)");
}

void BM_MovingAverage(benchmark::State &state)
{
    runBuiltin(state, "filter.MovingAverage(x, 1024)");
}

void BM_WindowMax(benchmark::State &state)
{
    runBuiltin(state, "filter.WindowMax(x, 1024)");
}

// What a median by sorting the whole window costs per sample.
void BM_MedianBySortReference(benchmark::State &state)
{
    const std::vector<double> values = samples();
    std::vector<double> ring(values.begin(), values.begin() + window);
    std::vector<double> copy(window);
    size_t i = 0;
    for (auto _ : state) {
        ring[i % window] = values[i % values.size()];
        ++i;
        copy.assign(ring.begin(), ring.end());
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize((copy[window / 2 - 1] + copy[window / 2]) / 2.0);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Median);
BENCHMARK(BM_MedianBySortReference);
BENCHMARK(BM_MovingAverage);
BENCHMARK(BM_WindowMax);

BENCHMARK_MAIN();
