// Nanoseconds per sample of the window builtins, called as the machine calls them, timed
// interleaved with the textbook incremental form of each on the same samples: a monotonic queue
// for the window extremes, a sorted window for the median, a running sum for the average. Windows
// of 1,024 cells (the largest) and 64. The same builtins through the engine interface the maths
// evaluator uses are timed after them, for the whole cost of a sample.
#include "builtininfo.h"
#include "expressionengine.h"
#include "expressionstate.h"
#include "interleaved.h"
#include "statefulbuiltins.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t batch = 4096;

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

// Both sides walk the same sample ring; each call handles the next `batch` samples.
struct Feed
{
    std::vector<double> values = samples();
    size_t next = 0;
    double at(size_t i) const { return values[i % values.size()]; }
};

// One call site of `builtin` with its own state record, fed as the machine feeds it.
class Builtin
{
public:
    Builtin(uint16_t id, int window) : id(id), window(window)
    {
        const int kind = stateKindOf(id);
        state.stateSlotCounts[size_t(kind)] = 1;
        resize(state.records, kind);
        for (int i = 0; i < window; ++i)
            step(feed.at(size_t(i)));
        feed.next = size_t(window);
    }
    double step(double x)
    {
        const double arguments[2] = {x, double(window)};
        return evaluateStatefulBuiltin(id, 0, state, context, arguments, 2);
    }
    void run()
    {
        for (size_t i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(step(feed.at(feed.next++)));
    }

private:
    template<size_t Kind = 0>
    static void resize(StateRecordArrays &records, int kind)
    {
        if constexpr (Kind < stateKindCount) {
            if (int(Kind) == kind)
                std::get<Kind>(records).resize(1);
            resize<Kind + 1>(records, kind);
        }
    }

    uint16_t id;
    int window;
    ExpressionState state;
    EvaluationContext context{nullptr, 0, 0.01, 0.0, 0.0};
    Feed feed;
};

struct MonotonicQueue
{
    explicit MonotonicQueue(int window) : window(window) { }
    void run()
    {
        for (size_t i = 0; i < batch; ++i, ++n) {
            const double v = feed.at(n);
            if (!q.empty() && q.front().first + size_t(window) <= n)
                q.pop_front();
            while (!q.empty() && q.back().second < v)
                q.pop_back();
            q.emplace_back(n, v);
            benchmark::DoNotOptimize(q.front().second);
        }
    }
    int window;
    Feed feed;
    size_t n = 0;
    std::deque<std::pair<size_t, double>> q;
};

struct SortedWindow
{
    explicit SortedWindow(int window) : window(window) { }
    void run()
    {
        for (size_t i = 0; i < batch; ++i, ++n) {
            const double v = feed.at(n);
            if (n >= size_t(window))
                sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), feed.at(n - size_t(window))));
            sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), v), v);
            const size_t c = sorted.size();
            benchmark::DoNotOptimize(c % 2 ? sorted[c / 2] : (sorted[c / 2 - 1] + sorted[c / 2]) / 2.0);
        }
    }
    int window;
    Feed feed;
    size_t n = 0;
    std::vector<double> sorted;
};

struct RunningSum
{
    explicit RunningSum(int window) : window(window) { }
    void run()
    {
        for (size_t i = 0; i < batch; ++i, ++n) {
            sum += feed.at(n);
            if (n >= size_t(window))
                sum -= feed.at(n - size_t(window));
            benchmark::DoNotOptimize(sum / double(std::min(n + 1, size_t(window))));
        }
    }
    int window;
    Feed feed;
    size_t n = 0;
    double sum = 0.0;
};

template<class Reference>
void compare(benchmark::State &state, const char *name)
{
    const int window = int(state.range(0));
    const std::string_view qualified(name);
    const size_t dot = qualified.find('.');
    const std::optional<uint16_t> id = findBuiltin(qualified.substr(0, dot), qualified.substr(dot + 1));
    if (!id) {
        state.SkipWithError("unknown builtin");
        return;
    }
    Builtin ours(*id, window);
    Reference reference(window);
    interleaved::run(
        state, std::string(name) + "/" + std::to_string(window), double(batch), [&] { ours.run(); },
        [&] { reference.run(); });
}

void BM_WindowMax(benchmark::State &state)
{
    compare<MonotonicQueue>(state, "filter.WindowMax");
}

void BM_WindowMin(benchmark::State &state)
{
    // The queue of the maximum costs what one of the minimum does.
    compare<MonotonicQueue>(state, "filter.WindowMin");
}

void BM_Median(benchmark::State &state)
{
    compare<SortedWindow>(state, "filter.Median");
}

void BM_MovingAverage(benchmark::State &state)
{
    compare<RunningSum>(state, "filter.MovingAverage");
}

// The whole cost of one sample through the engine, at the largest window.
void BM_ThroughEngine(benchmark::State &state, const char *name)
{
    ExpressionEngine engine;
    std::string error;
    if (!engine.compileExpressionProgram(std::string(name) + "(x, 1024)", {"x"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ExprStateHandle *exprState = engine.createExpressionState();
    Feed feed;
    std::vector<double> input(1);
    for (int i = 0; i < 1024; ++i) {
        input[0] = feed.at(size_t(i));
        engine.evaluateExpressionProgram(exprState, input, 0.01, 0.0, 0.0);
    }
    size_t i = 1024;
    for (auto _ : state) {
        input[0] = feed.at(i++);
        benchmark::DoNotOptimize(engine.evaluateExpressionProgram(exprState, input, 0.01, 0.0, 0.0));
    }
    state.SetItemsProcessed(state.iterations());
    engine.destroyExpressionState(exprState);
}

} // namespace

BENCHMARK(BM_WindowMax)->Arg(1024)->Arg(64)->UseManualTime();
BENCHMARK(BM_WindowMin)->Arg(1024)->Arg(64)->UseManualTime();
BENCHMARK(BM_Median)->Arg(1024)->Arg(64)->UseManualTime();
BENCHMARK(BM_MovingAverage)->Arg(1024)->Arg(64)->UseManualTime();
BENCHMARK_CAPTURE(BM_ThroughEngine, WindowMax, "filter.WindowMax");
BENCHMARK_CAPTURE(BM_ThroughEngine, WindowMin, "filter.WindowMin");
BENCHMARK_CAPTURE(BM_ThroughEngine, Median, "filter.Median");
BENCHMARK_CAPTURE(BM_ThroughEngine, MovingAverage, "filter.MovingAverage");

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    interleaved::printRatios("reference");
    benchmark::Shutdown();
    return 0;
}
