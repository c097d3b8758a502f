// Panning the open logs model over a generated log of 200 channels, 20 of them shown as 2048 bars,
// opened as one log with one reference lap: each step is an interval request applied the way
// the 16 ms throttle applies it, timed from selectDataIntervalThrottled to the last
// lapsBarsChanged it leads to, at windows of 100 %, 10 % and 1 % of the log, against the 16 ms
// budget. The same pan over a one-minute log gives the ratio of the two (budget 2.0).
// The long log lasts PELLARIS_BENCH_LOG_SECONDS (default one hour).

#include "logchannelregistry.h"
#include "logsdatamodel.h"
#include "logsynth.h"
#include "pellarismathsevaluator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kShownChannels = 20;
constexpr int kBars = 2048;
constexpr int kStepsPerWindow = 20;

KavoriId generatedChannel(int i)
{
    return KavoriId(KavoriId::Raw((1u << 24) | uint32_t(100 + i)));
}

struct OpenLogs
{
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    std::unique_ptr<LogsDataModel> model;
    Clock::time_point lastBars;
    int barsReports = 0;

    explicit OpenLogs(double seconds)
    {
        LogSynth::Spec spec;
        spec.durationSeconds = seconds;
        const LogSynth::Generator generator(spec);
        const QString path = dir.filePath(QStringLiteral("synthetic.klo"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();

        model = std::make_unique<LogsDataModel>(nullptr, &registry, &evaluator);
        QList<KavoriId> shown;
        for (int i = 0; i < kShownChannels; ++i)
            shown.append(generatedChannel(i * 10));
        model->set_normalFidelityIds(shown);
        model->set_linePlotBarsQuantity(kBars);
        model->openFile(path);
        if (model->openLogs().size() != 1 || model->referenceLapID().first.isEmpty())
            qFatal("the synthetic log did not open with a reference lap");
        QObject::connect(model.get(), &LogsDataModel::lapsBarsChanged, model.get(), [this] {
            lastBars = Clock::now();
            ++barsReports;
        });
    }

    // The mean milliseconds of one step, panning a window of `percent` of the log across it.
    double panStep(int percent)
    {
        const double left = model->leftXBoundary();
        const double width = (model->rightXBoundary() - left) * percent / 100.0;
        const double room = model->rightXBoundary() - left - width;
        double total = 0;
        for (int step = 0; step < kStepsPerWindow; ++step) {
            const double start = left + room * step / std::max(kStepsPerWindow - 1, 1);
            model->selectDataInterval(start, start + width, 1000);
            barsReports = 0;
            const Clock::time_point t0 = Clock::now();
            model->selectDataIntervalThrottled();
            if (barsReports == 0)
                qFatal("a pan step produced no bars");
            total += std::chrono::duration<double, std::milli>(lastBars - t0).count();
        }
        return total / kStepsPerWindow;
    }
};

OpenLogs &longLog()
{
    static OpenLogs logs([] {
        const int seconds = qEnvironmentVariableIntValue("PELLARIS_BENCH_LOG_SECONDS");
        return seconds > 0 ? double(seconds) : 3600.0;
    }());
    return logs;
}

OpenLogs &oneMinuteLog()
{
    static OpenLogs logs(60);
    return logs;
}

void BM_PanOpenLogs(benchmark::State &state)
{
    const int percent = int(state.range(0));
    OpenLogs &hour = longLog();
    OpenLogs &minute = oneMinuteLog();
    double hourMs = 0;
    double minuteMs = 0;
    int runs = 0;
    for (auto _ : state) {
        hourMs += hour.panStep(percent);
        minuteMs += minute.panStep(percent);
        ++runs;
    }
    hourMs /= std::max(runs, 1);
    minuteMs /= std::max(runs, 1);
    state.counters["long_log_step_ms"] = hourMs;
    state.counters["one_minute_step_ms"] = minuteMs;
    state.counters["ratio"] = hourMs / minuteMs;
    std::printf("pan at a %d %% window: %.2f ms a step (budget 16 ms); one-minute log %.2f ms, ratio %.2f "
                "(budget 2.00)\n",
                percent, hourMs, minuteMs, hourMs / minuteMs);
}
BENCHMARK(BM_PanOpenLogs)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    LogsDataModel::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
