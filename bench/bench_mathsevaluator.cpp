/*
 * Times a full maths evaluation of a synthetic one-hour log and compares it with the cost of the
 * expression programs alone. hourLog builds the samples, openFixtureLog turns them into a LogFile,
 * and twentyExpressions supplies the serialized configuration. The benchmark loop first runs the
 * evaluator, then replays the programs from its definitions, so the second half relies on the slot
 * values held there after the first.
 */
#include "fixturelog.h"
#include "logfile.h"
#include "pellarismathsevaluator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr KavoriId::Raw rpm = 1;
constexpr KavoriId::Raw tps = 2;
constexpr KavoriId::Raw speed = 3;
constexpr KavoriId::Raw oilTemp = 4;
constexpr KavoriId::Raw lapEvent = 0x20000000 | 5;
constexpr KavoriId::Raw gearRatio = 6; // a log constant

// One hour at 100 Hz for four channels, one event a second and one declared constant.
FixtureLog hourLog()
{
    FixtureLog log;
    constexpr int samples = 360'000;
    for (KavoriId::Raw id : {rpm, tps, speed, oilTemp})
        log.channels[id].reserve(samples);
    // A step of 10,000 is 10 ms in microseconds, so 360,000 samples span 3,600 s.
    for (int i = 0; i < samples; ++i) {
        const double t = i * 10'000.0;
        // The sines keep rpm within 1000 to 7000, tps 0 to 100, speed 40 to 200 and oilTemp 85 to
        // 95. Divisors built from them stay above zero: s * g + 1 is at least 40 * 3.9 + 1 = 157.
        const double phase = i * 0.001;
        log.channels[rpm].append({t, 4000 + 3000 * std::sin(phase)});
        log.channels[tps].append({t, 50 + 50 * std::sin(phase * 1.3)});
        log.channels[speed].append({t, 120 + 80 * std::sin(phase * 0.7)});
        log.channels[oilTemp].append({t, 90 + 5 * std::sin(phase * 0.01)});
        if (i % 100 == 0)
            log.channels[lapEvent].append({t, 1});
    }
    log.constants.insert(KavoriId(gearRatio), 3.9);
    return log;
}

// The source text doubles as the expression's name. The derivative flag applies to all inputs of
// the expression, which can then use names such as dr for the input r.
void addExpression(api::MathExpressionGroup *group, KavoriId::Raw output, const char *source,
                   std::initializer_list<std::pair<const char *, KavoriId::Raw>> inputs, bool derivative = false,
                   api::MathsEvaluationMode mode = api::ContinuousEvaluation)
{
    api::MathExpression *e = group->add_expressions();
    e->set_name(source);
    e->set_outputchannelid(output);
    e->set_expression(source);
    e->set_evaluationmode(mode);
    if (mode == api::EventEvaluation)
        e->set_evaluationeventid(lapEvent);
    for (const auto &[name, channel] : inputs) {
        api::MathVariable *v = e->add_inputs();
        v->set_name(name);
        v->set_channelid(channel);
        v->set_generatederivative(derivative);
    }
}

// Twenty expressions: arithmetic, conditions, functions, derivatives, chains of maths outputs,
// log constants, running constants and event-mode ones.
QByteArray twentyExpressions()
{
    api::Math math;
    api::MathExpressionGroup *g = math.add_groups();
    addExpression(g, 101, "r / 1000", {{"r", rpm}});
    addExpression(g, 102, "r * t / 100", {{"r", rpm}, {"t", tps}});
    addExpression(g, 103, "s / 3.6", {{"s", speed}});
    addExpression(g, 104, "dr", {{"r", rpm}}, true);
    addExpression(g, 105, "ds / 3.6", {{"s", speed}}, true);
    addExpression(g, 106, "t > 90 ? 1 : 0", {{"t", tps}});
    addExpression(g, 107, "math.Sqrt(r * r + s * s)", {{"r", rpm}, {"s", speed}});
    addExpression(g, 108, "o * 1.8 + 32", {{"o", oilTemp}});
    // Inputs numbered from 101 are outputs of expressions added earlier: 110 needs 102 and 101,
    // and 120 needs 108 and 119.
    addExpression(g, 109, "k * 2", {{"k", 101}});
    addExpression(g, 110, "p / (k + 1)", {{"p", 102}, {"k", 101}});
    addExpression(g, 111, "v * 3600 / 1000", {{"v", 103}});
    addExpression(g, 112, "r / (s * g + 1)", {{"r", rpm}, {"s", speed}, {"g", gearRatio}});
    addExpression(g, 113, "totalTime", {{"r", rpm}});
    // Each result builds on the one before, so this accumulates speed over time and its points
    // depend on their order.
    addExpression(g, 114, "previousResult + timeDelta * s", {{"s", speed}});
    addExpression(g, 115, "math.Sin(r / 1000) * t", {{"r", rpm}, {"t", tps}});
    addExpression(g, 116, "a > 0 ? a : -a", {{"a", 104}});
    addExpression(g, 117, "r", {{"r", rpm}}, false, api::EventEvaluation);
    addExpression(g, 118, "s + totalTime", {{"s", speed}}, false, api::EventEvaluation);
    addExpression(g, 119, "(r + s + t + o) / 4", {{"r", rpm}, {"s", speed}, {"t", tps}, {"o", oilTemp}});
    addExpression(g, 120, "x * 0.5 + y * 0.5", {{"x", 108}, {"y", 119}});
    const std::string bytes = math.SerializeAsString();
    // The length is passed explicitly because serialized protobuf data may contain zero bytes.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The whole run against the same number of bare engine runs with the slot values already in
// place: the difference is what input resolution, lookups and bookkeeping cost.
void BM_ComputeAgainstEngine(benchmark::State &state)
{
    // Declared before the log so that it is destroyed after it.
    QTemporaryDir dir;
    const std::unique_ptr<LogFile> log = openFixtureLog(hourLog(), dir);
    if (!log) {
        state.SkipWithError("fixture log did not open");
        return;
    }
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    evaluator.setMathConfig(twentyExpressions());
    double computeSeconds = 0;
    double engineSeconds = 0;
    qsizetype points = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
        const auto computed = std::chrono::steady_clock::now();
        double sink = 0;
        // Reset in each iteration, so the counter reports one run, while the seconds add up and
        // are averaged below.
        points = 0;
        for (const MathDefinition &definition : evaluator.definitions()) {
            const qsizetype count = result.value(definition.outputChannelId).size();
            points += count;
            // One program run per result point. Summing into sink and passing it to DoNotOptimize
            // keeps the compiler from dropping the loop.
            for (qsizetype i = 0; i < count; ++i)
                sink += definition.program.evaluateExpressionProgram(definition.state, definition.slotValues, 0.01, 0.0,
                                                                     0.0);
        }
        benchmark::DoNotOptimize(sink);
        // result is freed after this reading, so its release counts in neither figure.
        const auto end = std::chrono::steady_clock::now();
        computeSeconds += std::chrono::duration<double>(computed - start).count();
        engineSeconds += std::chrono::duration<double>(end - computed).count();
    }
    const double runs = double(state.iterations());
    state.counters["points"] = double(points);
    state.counters["compute_ms"] = computeSeconds / runs * 1000;
    state.counters["engine_ms"] = engineSeconds / runs * 1000;
    // For example, 300 ms of compute against 100 ms of engine gives 3: two thirds of the run is
    // spent outside the programs.
    state.counters["ratio"] = engineSeconds > 0 ? computeSeconds / engineSeconds : 0;
}

} // namespace

BENCHMARK(BM_ComputeAgainstEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The run logs a line per expression; the figures are what this prints.
    qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false");
    // Created after the variable is set, because Qt reads the logging rules during startup.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
