// The analysis model over the generated one-hour log of 200 channels (plus a lap beacon):
// - one cursor measurement: the values of every channel at the cursor (bucket read, searches
//   beyond it, interpolation) and their datagram to the display port, against the 1 ms budget;
// - opening the log into the model with 20 normal-fidelity channels, 5 maths channels (2 of them
//   shown) and a speed channel, against opening the same file as a bare log, in one run, with
//   the ratio against its 1.3 budget.
// The log lasts PELLARIS_BENCH_LOG_SECONDS (default one hour).

#include "lapbeaconlog.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "logsynth.h"
#include "pellarismathsevaluator.h"

#include "messages.pb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Channel 0 is 0x1000064. The ids have to be those of the generated log: the model benchmark
// selects its channels by them and aborts if it does not get 20.
KavoriId generatedChannel(int i)
{
    return KavoriId(KavoriId::Raw((1u << 24) | uint32_t(100 + i)));
}

QByteArray fiveMathChannels()
{
    api::Math math;
    api::MathExpressionGroup *group = math.add_groups();
    for (int i = 0; i < 5; ++i) {
        api::MathExpression *e = group->add_expressions();
        e->set_name("bench " + std::to_string(i));
        // The outputs are 0x7001 to 0x7005; the benchmark below shows the first two by these
        // numbers.
        e->set_outputchannelid(0x7001 + i);
        e->set_expression("a * 2 + b");
        e->set_evaluationmode(api::ContinuousEvaluation);
        api::MathVariable *a = e->add_inputs();
        // The input names have to be the ones the expression uses, here a and b.
        a->set_name("a");
        a->set_channelid(generatedChannel(i).raw());
        api::MathVariable *b = e->add_inputs();
        b->set_name("b");
        b->set_channelid(generatedChannel(50 + i).raw());
    }
    const std::string bytes = math.SerializeAsString();
    // The length is passed on because serialized bytes can contain zeros, at which a plain C
    // string would end.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

using lapbeaconlog::generatedLog;

// Objects created inside the work are destroyed before it returns, so the figure covers closing
// the log and tearing down the model as well as opening.
double millisecondsOf(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration opens the file both ways, one after the other, so both see the same cache.
void BM_OpenIntoModelAgainstLogFile(benchmark::State &state)
{
    const QString path = generatedLog().path;
    const QByteArray maths = fiveMathChannels();
    double logFileMs = 0;
    double modelMs = 0;
    int runs = 0;
    for (auto _ : state) {
        logFileMs += millisecondsOf([&] {
            LogFile log;
            if (log.open(path) != LogFileNoError)
                qFatal("the synthetic log did not open");
            benchmark::DoNotOptimize(log.endTime());
        });
        modelMs += millisecondsOf([&] {
            LogChannelRegistry registry;
            // Registry, evaluator and model are created in this order because each is handed
            // pointers to the earlier ones; destruction runs the other way round.
            PellarisMathsEvaluator evaluator(nullptr, &registry);
            evaluator.setMathConfig(maths);
            LogDataModel model(nullptr, &registry, &evaluator);
            // Eighteen logged channels, 0, 10 and so on up to 170, and two maths channels make the
            // 20 that are checked after opening.
            QList<KavoriId> shown;
            for (int i = 0; i < 18; ++i)
                shown.append(generatedChannel(i * 10));
            shown += {KavoriId(0x7001), KavoriId(0x7002)};
            // The selection is made before the log is opened, so that preparing these channels
            // falls into the measured time.
            model.set_normalFidelityIds(shown);
            model.set_speedChannelId(generatedChannel(7).raw());
            // The signal serves as the request. The next line already reads the result, so the
            // opening has to be complete when emit returns.
            emit model.openLogFile(path);
            if (!model.logFile() || model.normalFidelityBars().size() != 20)
                qFatal("the synthetic log did not open into the model with its 20 channels");
        });
        ++runs;
    }
    const double logFile = logFileMs / std::max(runs, 1);
    const double model = modelMs / std::max(runs, 1);
    state.counters["logfile_open_ms"] = logFile;
    state.counters["model_open_ms"] = model;
    state.counters["ratio"] = model / logFile;
    std::printf("open into LogDataModel: %.1f ms, LogFile::open: %.1f ms, ratio %.2f (budget 1.30)\n", model, logFile,
                model / logFile);
}
// The library's own time per iteration is the sum of both openings; the separate figures and their
// ratio are in the counters.
BENCHMARK(BM_OpenIntoModelAgainstLogFile)->Unit(benchmark::kMillisecond)->Iterations(3);

struct OpenModel
{
    // Declared first and so removed last, after the model that opened the file in it is gone. The
    // registry likewise outlives the model that points to it.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    std::unique_ptr<LogDataModel> model;
    double start = 0;
    double end = 0;

    OpenModel()
    {
        LogSynth::Spec spec;
        // Gives 0 when the variable is unset or not a number, which the next line turns into one
        // hour.
        spec.durationSeconds = qEnvironmentVariableIntValue("PELLARIS_BENCH_LOG_SECONDS");
        if (spec.durationSeconds <= 0)
            spec.durationSeconds = 3600;
        const LogSynth::Generator generator(spec);
        const QString path = dir.filePath(QStringLiteral("synthetic.klo"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        // Closing writes out what is still buffered, before the model opens the file by its path.
        file.close();
        model = std::make_unique<LogDataModel>(nullptr, &registry, nullptr);
        emit model->openLogFile(path);
        if (!model->logFile())
            qFatal("the synthetic log did not open");
        start = model->leftXBoundary();
        end = model->rightXBoundary();
    }
};

// The library may call a benchmark function several times while it settles the iteration count.
// The static object writes and opens the log on the first call only, outside the timed loop.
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
        // Each position lies 0.37 into one of 997 equal slices, so none touches the ends: in a
        // one-hour log the first is about 1.3 s after the start, the last about 2.3 s before the
        // end. After 997 passes the positions repeat.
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
    // Keeps debug and info messages out of the timings; warnings still appear. Set before the
    // application object, so the rules hold from the start.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
