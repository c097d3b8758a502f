/*
 * Times the parsing and writing of DBC text and the channel filter, then prints the results beside
 * their targets. The parse and write benchmarks share one generated database and its text, both
 * built on first use and kept until exit. As the library reports runs, TargetReporter passes them
 * to the console and keeps their times by name. Its targets can therefore be printed only after
 * RunSpecifiedBenchmarks has returned.
 */
#include "channelfilter.h"
#include "dbcparser.h"
#include "dbcsynth.h"
#include "dbcwriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#undef signals // DbcMessage::signals

namespace {

// 5,000 messages, 40,000 signals, 10,000 comments and 10,000 value-description lines: about 5 MB.
const DbcDatabase &largeDatabase()
{
    // The 5,000 messages are also the count that BM_ParseDbc expects back, so the two numbers have
    // to change together.
    static const DbcDatabase db = DbcSynth::largeDatabase(5000, 8, 20000);
    return db;
}

const std::string &largeText()
{
    static const std::string text = writeDbcText(largeDatabase());
    return text;
}

void BM_ParseDbc(benchmark::State &state)
{
    // Fetched before the loop, so that building the database and its text on first use is not
    // timed.
    const std::string &text = largeText();
    for (auto _ : state) {
        auto db = parseDbcText(text);
        if (!db || db->messages.size() != 5000)
            state.SkipWithError("the written database did not read back");
        benchmark::DoNotOptimize(db);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_WriteDbc(benchmark::State &state)
{
    const DbcDatabase &db = largeDatabase();
    for (auto _ : state) {
        // The string lives for one pass, so allocating and freeing it are part of the measured
        // time.
        std::string text = writeDbcText(db);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(largeText().size()));
}

// 500 channels, each sampled every 10 ms, as the data logger feeds them.
void BM_ChannelFilter(benchmark::State &state)
{
    constexpr quint32 channels = 500;
    ChannelFilter filter;
    quint64 t = 1;
    double sum = 0;
    for (auto _ : state) {
        // All 500 channels share one timestamp per pass, and it moves on by 10 between passes, so
        // every channel sees strictly rising times: 11, 21, 31 and so on.
        t += 10;
        for (quint32 c = 0; c < channels; ++c)
            sum += filter.filter(0x01000000u + c, t, double(c) + double(t % 7), 0.0159);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * channels);
}

BENCHMARK(BM_ParseDbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelFilter)->Unit(benchmark::kMicrosecond);

class TargetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        // The adjusted time is in the run's own unit, and the multiplier is that unit's count per
        // second, so 250 ms is stored as 250 / 1000 = 0.25. A name reported twice keeps its last
        // figure.
        for (const Run &run : reports)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(reports);
    }

    void printTargets() const
    {
        std::printf("\nDBC text: %.2f MB, %zu messages\n", double(largeText().size()) / 1e6,
                    largeDatabase().messages.size());
        // Looks a run up by its registered name and prints nothing if it is absent, for instance
        // when a command-line filter left it out.
        const auto line = [this](const char *name, const char *what, double scale, const char *unit, double target) {
            const auto it = seconds.find(name);
            if (it != seconds.end())
                std::printf("%-22s %8.2f %s (target under %.0f %s)\n", what, it->second * scale, unit, target, unit);
        };
        line("BM_ParseDbc", "parse", 1e3, "ms", 300);
        line("BM_WriteDbc", "write", 1e3, "ms", 100);
        // One iteration filters 500 samples, hence the division: a pass of 10 µs gives 1e-5 * 1e9
        // / 500 = 20 ns per sample.
        line("BM_ChannelFilter", "filter, per sample", 1e9 / 500, "ns", 30);
    }

private:
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTargets();
    benchmark::Shutdown();
    return 0;
}
