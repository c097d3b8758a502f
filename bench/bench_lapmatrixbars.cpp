// The lap matrix's request over the generated log of 200 channels with a lap beacon every 90 s,
// opened in the open logs model: one request of every lap of the log and 1, 5 or 20 channels
// held at full fidelity, each cell copying every sample of its lap. The figure is the time from
// computeLapMatrixBars to its lapMatrixBarsReady. The log lasts PELLARIS_BENCH_LOG_SECONDS
// (default one hour).

#include "lapbeaconlog.h"
#include "logchannelregistry.h"
#include "logsdatamodel.h"
#include "pellarismathsevaluator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

KavoriId generatedChannel(int i)
{
    return KavoriId(KavoriId::Raw((1u << 24) | uint32_t(100 + i)));
}

struct OpenLog
{
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    std::unique_ptr<LogsDataModel> model;
    QList<LapIdentifier> laps;

    explicit OpenLog(const QList<KavoriId> &channels)
    {
        model = std::make_unique<LogsDataModel>(nullptr, &registry, &evaluator);
        model->set_fullFidelityIds(channels);
        const QString path = lapbeaconlog::generatedLog().path;
        model->openFile(path);
        int n = 0;
        for (const RaceMilestoneInformation &milestone : model->raceMilestonesOfLog(FileIdentifier(path, -1)))
            if (milestone.type == MilestoneType::lapStart)
                laps.append(LapIdentifier(path, n++));
        if (laps.size() < 3)
            qFatal("the synthetic log has no laps");
    }
};

void BM_LapMatrixBars(benchmark::State &state)
{
    QList<KavoriId> channels;
    for (int i = 0; i < state.range(0); ++i)
        channels.append(generatedChannel(i * 10));
    OpenLog log(channels);
    qsizetype points = 0;
    QObject::connect(log.model.get(), &LogsDataModel::lapMatrixBarsReady, log.model.get(),
                     [&points](const QList<KavoriId> &, const QList<LapIdentifier> &, const QList<QList<Bars>> &bars) {
                         points = 0;
                         for (const QList<Bars> &row : bars)
                             for (const Bars &cell : row)
                                 for (const LogBar &bar : cell)
                                     points += bar.points().size();
                     });
    double totalMs = 0;
    int runs = 0;
    int generation = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        log.model->computeLapMatrixBars(channels, log.laps, ++generation, 0);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    if (points == 0)
        qFatal("the lap matrix got no samples");
    const double ms = totalMs / std::max(runs, 1);
    state.counters["request_ms"] = ms;
    std::printf("lap matrix of %lld laps x %lld channels: %.2f ms a request, %lld samples copied\n",
                qlonglong(log.laps.size()), qlonglong(channels.size()), ms, qlonglong(points));
}
BENCHMARK(BM_LapMatrixBars)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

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
