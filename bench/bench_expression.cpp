// Nanoseconds per evaluation of maths expressions, through the engine interface the maths evaluator
// uses, beside muparser on the same expressions and a hand-written lambda as the floor. After the
// usual table it prints each expression's ratio to muparser.
#include "expressionengine.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Case
{
    const char *name;
    const char *pellaris;
    const char *muparser;
    std::function<double(double, double)> lambda;
};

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

const std::vector<Case> &cases()
{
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
        {"piecewise", "util.Piecewise(x, 0, 0, 10, 5, 20, 30, 40, 35)",
         "x <= 0 ? 0 : (x >= 40 ? 35 : (x <= 10 ? x * 0.5 : (x <= 20 ? 5 + (x - 10) * 2.5 : 30 + (x - 20) * 0.25)))",
         [](double x, double) { return piecewise(x); }},
    };
    return all;
}

// Samples that take every branch of the cases above.
std::vector<double> samples()
{
    std::vector<double> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(-5.0 + 50.0 * double((i * 37) % 1024) / 1024.0);
    return values;
}

void BM_Pellaris(benchmark::State &state, const Case *c)
{
    ExpressionEngine engine;
    std::string error;
    if (!engine.compileExpressionProgram(c->pellaris, {"x", "y"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ExprStateHandle *evaluationState = engine.createExpressionState();
    const std::vector<double> xs = samples();
    std::vector<double> inputs(2);
    size_t i = 0;
    double previous = 0.0;
    for (auto _ : state) {
        inputs[0] = xs[i];
        inputs[1] = xs[(i + 500) & 1023];
        previous = engine.evaluateExpressionProgram(evaluationState, inputs, 0.01, 0.0, previous);
        benchmark::DoNotOptimize(previous);
        i = (i + 1) & 1023;
    }
    engine.destroyExpressionState(evaluationState);
}

void BM_Muparser(benchmark::State &state, const Case *c)
{
    double x = 0, y = 0, a = 0, b = 0, cc = 0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &cc);
    parser.SetExpr(c->muparser);
    const std::vector<double> xs = samples();
    size_t i = 0;
    try {
        for (auto _ : state) {
            x = xs[i];
            y = xs[(i + 500) & 1023];
            benchmark::DoNotOptimize(parser.Eval());
            i = (i + 1) & 1023;
        }
    } catch (const mu::Parser::exception_type &error) {
        state.SkipWithError(error.GetMsg().c_str());
    }
}

void BM_Lambda(benchmark::State &state, const Case *c)
{
    const std::vector<double> xs = samples();
    const auto &f = c->lambda;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(xs[i], xs[(i + 500) & 1023]));
        i = (i + 1) & 1023;
    }
}

// Keeps the time per iteration of every run, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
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
        benchmark::RegisterBenchmark((std::string("Pellaris/") + c.name).c_str(), BM_Pellaris, &c);
        benchmark::RegisterBenchmark((std::string("Muparser/") + c.name).c_str(), BM_Muparser, &c);
        benchmark::RegisterBenchmark((std::string("Lambda/") + c.name).c_str(), BM_Lambda, &c);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-16s %14s %14s %14s %18s\n", "expression", "pellaris ns", "muparser ns", "lambda ns",
                "pellaris/muparser");
    for (const Case &c : cases()) {
        const auto find = [&](const char *engine) {
            const auto it = reporter.nanoseconds.find(std::string(engine) + "/" + c.name);
            return it == reporter.nanoseconds.end() ? NAN : it->second;
        };
        const double ours = find("Pellaris");
        const double theirs = find("Muparser");
        std::printf("%-16s %14.2f %14.2f %14.2f %18.2f\n", c.name, ours, theirs, find("Lambda"), ours / theirs);
    }
    benchmark::Shutdown();
    return 0;
}
