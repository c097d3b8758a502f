// Milliseconds for one 16 x 16 table channel over a log of one million time points (two axis
// channels sampled together every 10 ms), from the log's samples to the output series.
#include "kalog11writer.h"
#include "logfile.h"
#include "logseriesstore.h"
#include "pellaristablesevaluator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// At one point every 10 ms this makes a log of 10,000 seconds.
constexpr int points = 1'000'000;
constexpr KavoriId::Raw rpm = 100;
constexpr KavoriId::Raw load = 101;
constexpr KavoriId::Raw output = 0x10000501;

QByteArray tableConfig()
{
    api::TableChannels channels;
    api::TableChannel *channel = channels.add_tablechannels();
    channel->set_name("ve");
    channel->set_outputchannelid(output);
    api::Table *table = channel->mutable_table();
    table->set_rowchannelid(load);
    table->set_columnchannelid(rpm);
    // Columns run from 0 to 7,500 and rows from 0 to 150, exactly the ranges that the rpm and load
    // waves in writeAndOpenLog() sweep, so the lookups stay within the headers.
    for (int i = 0; i < 16; ++i) {
        table->add_columnheaders(500.0 * i);
        table->add_rowheaders(10.0 * i);
    }
    for (int r = 0; r < 16; ++r) {
        api::TableRow *row = table->add_rows();
        // Each cell holds its own number from 0 to 255: row 3, column 5 holds 3 x 16 + 5 = 53.
        for (int c = 0; c < 16; ++c)
            row->add_columns(r * 16 + c);
    }
    const std::string bytes = channels.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::unique_ptr<LogFile> writeAndOpenLog(const QTemporaryDir &dir)
{
    // One list of times serves both series through the shared pointer, as the two channels are
    // sampled together.
    auto times = std::make_shared<QList<double>>();
    QList<double> rpmValues;
    QList<double> loadValues;
    for (int i = 0; i < points; ++i) {
        // Times are in microseconds: a step of 10,000 is 10 ms, and the last point lies at
        // 9,999,990,000.
        times->append(double(i) * 10000.0);
        // The two waves run at different speeds, about 62,800 points a cycle for rpm and 20,900
        // for load, so the path wanders over the table instead of retracing one line.
        rpmValues.append(3750.0 + 3750.0 * std::sin(i * 1e-4));
        loadValues.append(75.0 + 75.0 * std::cos(i * 3e-4));
    }
    LogSeriesStore store;
    store.addSeries(rpm, times, rpmValues);
    store.addSeries(load, times, loadValues);
    const QString path = dir.filePath(QStringLiteral("bench.kalog"));
    // Either failure, in writing or in opening, ends as a null pointer, which the benchmark turns
    // into a skip.
    if (writeKalog11File(path, store) != LogFileNoError)
        return nullptr;
    auto log = std::make_unique<LogFile>();
    if (const LogFileError code = log->open(path); code != LogFileNoError) {
        qWarning("bench: the log does not open (code %d)", int(code));
        return nullptr;
    }
    return log;
}

void BM_Table16x16OverOneMillionPoints(benchmark::State &state)
{
    // Declared before the log so that it is destroyed after it: the directory holding the file
    // must outlast the open LogFile.
    QTemporaryDir dir;
    const std::unique_ptr<LogFile> log = writeAndOpenLog(dir);
    if (!log) {
        state.SkipWithError("could not write the log");
        return;
    }
    PellarisTablesEvaluator evaluator;
    evaluator.setTableConfig(tableConfig());
    // The first compute loads the axis channels from the file; the figure is the table's own work.
    evaluator.computeTables(log.get(), nullptr, {}, {});
    qsizetype produced = 0;
    for (auto _ : state) {
        const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {});
        produced = result.value(KavoriId(output)).size();
        benchmark::DoNotOptimize(produced);
    }
    state.counters["points"] = double(produced);
    // Counts output points, not input points, so the items-per-second figure describes the series
    // actually produced.
    state.SetItemsProcessed(state.iterations() * produced);
}

} // namespace

BENCHMARK(BM_Table16x16OverOneMillionPoints)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The evaluator's progress lines would drown the figures.
    qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
