// One cursor measurement of the analysis model over the generated one-hour log of 200 channels:
// the values of every channel at the cursor (bucket read, searches beyond it, interpolation)
// and their datagram to the display port. Prints the microseconds of one measurement against
// the 1 ms budget. The log lasts PELLARIS_BENCH_LOG_SECONDS (default one hour).

#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logsynth.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

struct OpenModel
{
    QTemporaryDir dir;
    LogChannelRegistry registry;
    std::unique_ptr<LogDataModel> model;
    double start = 0;
    double end = 0;

    OpenModel()
    {
        LogSynth::Spec spec;
        spec.durationSeconds = qEnvironmentVariableIntValue("PELLARIS_BENCH_LOG_SECONDS");
        if (spec.durationSeconds <= 0)
            spec.durationSeconds = 3600;
        const LogSynth::Generator generator(spec);
        const QString path = dir.filePath(QStringLiteral("synthetic.klo"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        model = std::make_unique<LogDataModel>(nullptr, &registry, nullptr);
        emit model->openLogFile(path);
        if (!model->logFile())
            qFatal("the synthetic log did not open");
        start = model->leftXBoundary();
        end = model->rightXBoundary();
    }
};

OpenModel &openModel()
{
    static OpenModel model;
    return model;
}

void BM_MeasureCursorAllChannels(benchmark::State &state)
{
    OpenModel &m = openModel();
    // Positions spread over the log, off the sample grid, so every channel interpolates.
    constexpr int kPositions = 997;
    double totalMicroseconds = 0;
    qint64 measurements = 0;
    int i = 0;
    qsizetype channels = 0;
    for (auto _ : state) {
        const double x = m.start + (m.end - m.start) * (double(i % kPositions) + 0.37) / kPositions;
        ++i;
        const auto t0 = std::chrono::steady_clock::now();
        m.model->setNewCursorPosition(0, x);
        const auto t1 = std::chrono::steady_clock::now();
        totalMicroseconds += std::chrono::duration<double, std::micro>(t1 - t0).count();
        ++measurements;
        channels = m.model->cursors().at(0).values.size();
        benchmark::DoNotOptimize(channels);
    }
    const double perMeasurement = totalMicroseconds / double(std::max<qint64>(measurements, 1));
    state.counters["us_per_measurement"] = perMeasurement;
    state.counters["channels"] = double(channels);
    std::printf("cursor measurement of %lld channels: %.1f us (budget 1000 us)\n", static_cast<long long>(channels),
                perMeasurement);
}
BENCHMARK(BM_MeasureCursorAllChannels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
