// The plot data store of the logs data presenter: a burst of per-lap bar reports (3 laps × 200
// channels × 4,096 bars) from its last report to the change signal the plots redraw on, and the
// cost of the plots' bar lookups, which must hand out addresses and never copy a bar list.

#include "analysistypes.h"
#include "logsdatapresenter.h"
#include "singleshottimer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Runs out only when fired, so the 0 ms fold of a burst is measured without an event loop.
class HandTimer final : public SingleShotTimer
{
public:
    // The list of live timers that fireAll walks: the constructor adds a timer and the destructor
    // takes it out, so no pointer outlives its timer.
    static std::vector<HandTimer *> &all()
    {
        static std::vector<HandTimer *> timers;
        return timers;
    }
    HandTimer() { all().push_back(this); }
    ~HandTimer() override { std::erase(all(), this); }
    // Does nothing for a timer that was not started, so fireAll can call it on every timer there
    // is.
    void fire()
    {
        if (isActive())
            expire();
    }

protected:
    void arm(std::chrono::milliseconds) override { }
    void disarm() override { }
};

constexpr int kLaps = 3;
constexpr int kChannels = 200;
constexpr int kBars = 4096;

struct Fixture
{
    std::unique_ptr<LogsDataPresenter> presenter;
    QList<LapIdentifier> laps;
    // Keeps a reference to each list for the fixture's life, so its address stays valid to compare
    // with what the presenter returns.
    QList<ChannelIDToSharedBars> bars;

    Fixture()
    {
        // The factory makes HandTimers, so each timer the presenter gets from it lands in
        // HandTimer::all().
        presenter = std::make_unique<LogsDataPresenter>(nullptr, nullptr, Clock::steady(),
                                                        [] { return std::make_unique<HandTimer>(); });
        // The same 0 to 1000 range that reportLap sends. It is flushed at once because a HandTimer
        // does not run out by itself.
        presenter->setVisibleWindowLeftAndRight(0, 1000);
        presenter->flushPendingNavigation();
        for (int lap = 0; lap < kLaps; ++lap) {
            laps.append(LapIdentifier{QStringLiteral("/logs/bench%1.klo").arg(lap), lap});
            ChannelIDToSharedBars channels;
            for (int channel = 0; channel < kChannels; ++channel) {
                auto list = std::make_shared<Bars>();
                list->reserve(kBars);
                // Bar i spans i to i + 1: bar 5 is built from samples at 5, 5, 5.5 and 6.
                for (int i = 0; i < kBars; ++i)
                    list->append(
                        LogBar::fromSamples({double(i), 1}, {double(i), 0}, {i + 0.5, 2}, {i + 1.0, 1}, i, i + 1));
                channels.insert(KavoriId(KavoriId::Raw(1000 + channel)), list);
            }
            bars.append(channels);
        }
    }

    void reportLap(int lap)
    {
        // The method is found by name at run time, so the name and argument types must follow its
        // declaration. The direct connection runs it before reportLap returns, which puts its cost
        // inside the caller's timing. The same map goes in twice, so both accessors can be checked
        // against one address.
        QMetaObject::invokeMethod(presenter.get(), "updateLapsBars", Qt::DirectConnection,
                                  Q_ARG(LapIdentifier, laps.at(lap)), Q_ARG(ChannelIDToSharedBars, bars.at(lap)),
                                  Q_ARG(ChannelIDToSharedBars, bars.at(lap)), Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, 1000.0), Q_ARG(LogXValue, 0.0), Q_ARG(LogXValue, 1000.0),
                                  Q_ARG(QList<LogXValue>, QList<LogXValue>{}), Q_ARG(bool, true));
    }

    static void fireAll()
    {
        // A copy, because a timer made or destroyed during fire() changes all() and would
        // invalidate the loop's iterators.
        const std::vector<HandTimer *> timers = HandTimer::all();
        for (HandTimer *timer : timers)
            timer->fire();
    }
};

void BM_BurstLastReportToSignal(benchmark::State &state)
{
    Fixture fixture;
    std::chrono::steady_clock::time_point signalled;
    QObject::connect(fixture.presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged,
                     [&signalled](int) { signalled = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        // With three laps, laps 0 and 1 are reported before the clock starts and only lap 2 is
        // timed.
        for (int lap = 0; lap + 1 < kLaps; ++lap)
            fixture.reportLap(lap);
        const auto start = std::chrono::steady_clock::now();
        fixture.reportLap(kLaps - 1);
        Fixture::fireAll();
        // Ends at the latest signal rather than at fireAll's return, so work done after that
        // signal is not counted.
        state.SetIterationTime(std::chrono::duration<double>(signalled - start).count());
    }
    state.counters["target_ms"] = 1.0;
}
BENCHMARK(BM_BurstLastReportToSignal)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BarAccessors600(benchmark::State &state)
{
    Fixture fixture;
    for (int lap = 0; lap < kLaps; ++lap)
        fixture.reportLap(lap);
    // Runs the timers the reports started before the lookups are timed.
    Fixture::fireAll();
    std::int64_t copied = 0;
    std::int64_t lookups = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            // 3 and 200 share no factor, so 600 steps meet each pair of lap and channel exactly
            // once: channel 0 comes up at i = 0, 200 and 400, with laps 0, 2 and 1.
            const int lap = i % kLaps;
            const KavoriId channel(KavoriId::Raw(1000 + i % kChannels));
            const Bars *normal = fixture.presenter->barsForFileAndChannel(channel, fixture.laps.at(lap));
            const Bars *full = fixture.presenter->valueForFileAndChannel(channel, fixture.laps.at(lap));
            benchmark::DoNotOptimize(normal);
            benchmark::DoNotOptimize(full);
            const Bars *held = fixture.bars.at(lap).value(channel).get();
            // Adds one for each accessor whose address differs from the held list's, so a null
            // result counts too.
            copied += (normal != held) + (full != held);
            lookups += 2;
        }
    }
    // Seconds per lookup (printed with its SI prefix, n for nanoseconds).
    state.counters["s_per_lookup"] = benchmark::Counter(double(lookups),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bar_lists_copied"] = double(copied);
}
BENCHMARK(BM_BarAccessors600);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAnalysisTypes();
    registerLogBarTypes();
    LogsDataPresenter::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
