// Nanoseconds per evaluation of maths expressions, through the engine interface the maths evaluator
// uses, timed interleaved with muparser on the same expression text, and a hand-written lambda as
// the floor. util.Piecewise, which muparser lacks, is timed beside muparser's ternary chain of the
// same function but listed apart. After the usual table it prints each expression's ratio.
#include "expressionengine.h"
#include "interleaved.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// One function written three ways: as text for ExpressionEngine, as text for muparser, and as a
// C++ lambda. Clearing sameText adds a note to the case's row in the final table.
struct Case
{
    const char *name;
    const char *pellaris;
    const char *muparser;
    std::function<double(double, double)> lambda;
    bool sameText = true;
};

// Joins the points (0, 0), (10, 5), (20, 30) and (40, 35) with straight lines and holds the end
// values outside them. For x = 15 it gives 5 + 5 * 2.5 = 17.5. These points must match
// ternaryChain and the util.Piecewise text, or the sides would time different functions.
double piecewise(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 40)
        return 35;
    if (x <= 10)
        return x * 0.5;
    if (x <= 20)
        return 5 + (x - 10) * 2.5;
    return 30 + (x - 20) * 0.25;
}

constexpr const char *ternaryChain =
    "x <= 0 ? 0 : (x >= 40 ? 35 : (x <= 10 ? x * 0.5 : (x <= 20 ? 5 + (x - 10) * 2.5 : 30 + (x - 20) * 0.25)))";

const std::vector<Case> &cases()
{
    // Static, because main registers pointers to these elements and the benchmarks use them later;
    // the vector must neither move nor grow after that.
    static const std::vector<Case> all{
        {"arithmetic", "math.Sqrt(x*x+y*y)*3.6", "sqrt(x*x+y*y)*3.6",
         [](double x, double y) { return std::sqrt(x * x + y * y) * 3.6; }},
        {"ternary_minmax", "x > y ? math.Min(x, 100) : math.Max(y, -100) + math.Min(x, y)",
         "x > y ? min(x, 100) : max(y, -100) + min(x, y)",
         [](double x, double y) { return x > y ? std::min(x, 100.0) : std::max(y, -100.0) + std::min(x, y); }},
        {"let_chain", "let a = x * 2; let b = a + y; let c = b * b; c - a", "a = x * 2, b = a + y, c = b * b, c - a",
         [](double x, double y) {
             const double a = x * 2;
             const double b = a + y;
             return b * b - a;
         }},
        {"ternary_chain", ternaryChain, ternaryChain, [](double x, double) { return piecewise(x); }},
        {"piecewise", "util.Piecewise(x, 0, 0, 10, 5, 20, 30, 40, 35)", ternaryChain,
         [](double x, double) { return piecewise(x); }, false},
    };
    return all;
}

// Samples that take every branch of the cases above.
std::vector<double> samples()
{
    std::vector<double> values;
    // As 37 is odd, i * 37 modulo 1024 takes each value from 0 to 1023 exactly once. The samples
    // thus cover -5 to just under 45 evenly but out of order: -5, then about -3.19, then about
    // -1.39.
    for (int i = 0; i < 1024; ++i)
        values.push_back(-5.0 + 50.0 * double((i * 37) % 1024) / 1024.0);
    return values;
}

// Must equal the number of samples and stay a power of two, because the index masks of 1023 depend
// on both.
constexpr size_t batch = 1024;

// Each side evaluates the 1,024 samples once per call.
void BM_Compare(benchmark::State &state, const Case *c)
{
    ExpressionEngine engine;
    std::string error;
    // On a compile error the function returns before any expression state exists, so there is
    // nothing to destroy on this path.
    if (!engine.compileExpressionProgram(c->pellaris, {"x", "y"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ExprStateHandle *evaluationState = engine.createExpressionState();
    const std::vector<double> xs = samples();
    std::vector<double> inputs(2);
    // Each result is handed to the next evaluation as its last argument, so the engine's calls
    // form a chain.
    double previous = 0.0;

    // The parser keeps the addresses of these variables, so they have to outlive it, and assigning
    // to x or y is enough to change the next Eval. The let_chain text also assigns to a, b and c;
    // the last is bound to cc because c is already the case.
    double x = 0, y = 0, a = 0, b = 0, cc = 0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &cc);
    try {
        parser.SetExpr(c->muparser);
        // muparser parses its text on the first Eval, so this call brings out syntax errors inside
        // the try block and keeps the parsing out of the timed batches.
        parser.Eval();
    } catch (const mu::Parser::exception_type &e) {
        state.SkipWithError(e.GetMsg().c_str());
        engine.destroyExpressionState(evaluationState);
        return;
    }
    interleaved::run(
        state, c->name, double(batch),
        [&] {
            for (size_t i = 0; i < batch; ++i) {
                inputs[0] = xs[i];
                // The second input is the sample 500 places further on, wrapped round: i = 600
                // reads index 1100 & 1023 = 76. The muparser batch and BM_Lambda pair their inputs
                // the same way.
                inputs[1] = xs[(i + 500) & 1023];
                previous = engine.evaluateExpressionProgram(evaluationState, inputs, 0.01, 0.0, previous);
                benchmark::DoNotOptimize(previous);
            }
        },
        [&] {
            for (size_t i = 0; i < batch; ++i) {
                x = xs[i];
                y = xs[(i + 500) & 1023];
                benchmark::DoNotOptimize(parser.Eval());
            }
        });
    engine.destroyExpressionState(evaluationState);
}

void BM_Lambda(benchmark::State &state, const Case *c)
{
    const std::vector<double> xs = samples();
    // The call goes through std::function, so the floor includes that indirection as well as the
    // arithmetic.
    const auto &f = c->lambda;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(xs[i], xs[(i + 500) & 1023]));
        i = (i + 1) & 1023;
    }
}

// Keeps the time per iteration of every lambda run, for the table after the benchmarks.
class LambdaReporter : public benchmark::ConsoleReporter
{
public:
    // The figures are nanoseconds because the lambda benchmarks are registered without a unit and
    // the library's default is nanoseconds. One iteration is one evaluation, so no further scaling
    // is needed.
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // A failed run leaves no entry, and its column in the table then shows NAN.
            if (!run.error_occurred)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (const Case &c : cases()) {
        // With manual time the library takes the durations that the benchmark reports itself
        // rather than its own clock. The lambda runs keep the ordinary timing.
        benchmark::RegisterBenchmark((std::string("Compare/") + c.name).c_str(), BM_Compare, &c)->UseManualTime();
        benchmark::RegisterBenchmark((std::string("Lambda/") + c.name).c_str(), BM_Lambda, &c);
    }
    benchmark::Initialize(&argc, argv);
    LambdaReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-16s %14s %14s %14s %18s\n", "expression", "pellaris ns", "muparser ns", "lambda ns",
                "pellaris/muparser");
    for (const Case &c : cases()) {
        // A case without figures gives a null pointer and so NAN, which also carries through to
        // the ratio. A ratio below 1 means the engine was faster: 30 ns against 60 ns prints 0.50.
        const interleaved::Figures *f = interleaved::find(c.name);
        const auto lambda = reporter.nanoseconds.find(std::string("Lambda/") + c.name);
        const double ours = f ? f->oursNs : NAN;
        const double theirs = f ? f->referenceNs : NAN;
        std::printf("%-16s %14.2f %14.2f %14.2f %18.2f%s\n", c.name, ours, theirs,
                    lambda == reporter.nanoseconds.end() ? NAN : lambda->second, ours / theirs,
                    c.sameText ? "" : "  (muparser: the ternary chain of the same function)");
    }
    benchmark::Shutdown();
    return 0;
}
