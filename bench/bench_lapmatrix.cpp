// The lap tables' costs on the GUI thread: the open logs model's answer of 100 laps by 50
// channels taken into the lap matrix (500 samples per cell; target under 20 ms, and 5,000
// samples per cell), and the split-times table recomputed for 200 laps of 10 sectors.

#include "analysistypes.h"
#include "lapmatrixpresenter.h"
#include "logbar.h"
#include "logsdatapresenter.h"
#include "plotpresenter.h"
#include "singleshottimer.h"
#include "splittimestablemodel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThreadPool>

#include <memory>

namespace {

// Ignores both arming and disarming, so the presenter's timers never go off by themselves during a
// benchmark.
class HandTimer final : public SingleShotTimer
{
protected:
    void arm(std::chrono::milliseconds) override { }
    void disarm() override { }
};

// The log summary, the file identifier and the lap matrix's lap ids all use this one path, which
// ties them to the same log.
const QString kFile = QStringLiteral("/logs/bench.klo");

// Builds a presenter that knows one log whose only summarised lap, number 1, is the reference. The
// milestones are delivered twice, once for that file and once as the overall list. The direct
// calls run in the order written, so the log is known before its milestones arrive.
std::unique_ptr<LogsDataPresenter> makeDataPresenter(const QList<RaceMilestoneInformation> &milestones)
{
    auto presenter = std::make_unique<LogsDataPresenter>(nullptr, nullptr, Clock::steady(),
                                                         [] { return std::make_unique<HandTimer>(); });
    const LapIdentifier lap{kFile, 1};
    LogFileSummary log;
    log.pathAndFileName = kFile;
    LapSummary summary;
    summary.id = lap;
    summary.reference = true;
    log.laps = {summary};
    // The extra parentheses round the braced map are needed: the preprocessor does not treat
    // braces as grouping, so the comma inside would otherwise split the macro argument. The file
    // identifier below has them for the same reason.
    QMetaObject::invokeMethod(presenter.get(), "onFileSummariesChanged", Qt::DirectConnection,
                              Q_ARG(QList<LogFileSummary>, {log}), Q_ARG(LapIDToInt, (LapIDToInt{{lap, 0}})),
                              Q_ARG(QSet<LapIdentifier>, {}));
    QMetaObject::invokeMethod(presenter.get(), "onFileRaceMilestonesChanged", Qt::DirectConnection,
                              Q_ARG(FileIdentifier, (FileIdentifier{kFile, -1})),
                              Q_ARG(QList<RaceMilestoneInformation>, milestones));
    QMetaObject::invokeMethod(presenter.get(), "onRaceMilestonesChanged", Qt::DirectConnection,
                              Q_ARG(QList<RaceMilestoneInformation>, milestones));
    return presenter;
}

// Lists each lap start followed by its sectors. The first lap is an out lap, the last an in lap
// and those between are normal, so a count of 202 yields 200 normal laps.
QList<RaceMilestoneInformation> laps(int count, int sectors)
{
    QList<RaceMilestoneInformation> list;
    for (int lap = 0; lap < count; ++lap) {
        RaceMilestoneInformation start;
        start.type = MilestoneType::lapStart;
        start.lapType = lap == 0 ? MilestoneLapType::out
                        : lap == count - 1 ? MilestoneLapType::in
                                           : MilestoneLapType::normal;
        start.startTime = lap * 90e6;
        // The end varies in a cycle of seven laps: lap 3 starts at 270e6 and ends at 360.3e6,
        // which is 3e5 past the start of lap 4.
        start.endTime = (lap + 1) * 90e6 + (lap % 7) * 1e5;
        list.append(start);
        for (int s = 0; s < sectors; ++s) {
            RaceMilestoneInformation sector;
            sector.type = MilestoneType::sectorStart;
            sector.groupType = SectorGroupType::sectors;
            sector.groupIndex = s;
            // Gives sector times that vary but are the same on every run, from 9e6 to 9.499e6. Lap
            // 3, sector 2 gives (93 + 34) % 500 = 127, hence 9.127e6.
            sector.duration = 9e6 + ((lap * 31 + s * 17) % 500) * 1e3;
            list.append(sector);
        }
    }
    return list;
}

void BM_LapMatrixAnswer(benchmark::State &state)
{
    constexpr int kLaps = 100;
    constexpr int kChannels = 50;
    const int samplesPerCell = int(state.range(0));
    // The second argument caps the worker pool (0: the machine's default), so that the serial
    // cost can be read apart from how busy a shared machine is.
    const int defaultThreads = QThreadPool::globalInstance()->maxThreadCount();
    // The limit applies to the pool of the whole process, so it is put back after the loop;
    // otherwise it would carry over into the runs that follow.
    if (state.range(1) > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(1)));
    auto data = makeDataPresenter(laps(kLaps, 3));
    // Declared after data, so it is destroyed first, while the data source that its matrix
    // presenter was given still exists.
    PlotPresenter pane;
    PlotChannelSettingsList channels;
    QList<KavoriId> ids;
    for (int c = 0; c < kChannels; ++c) {
        PlotChannelSettings settings;
        settings.channelID = KavoriId::Raw(1000 + c);
        // Cycles through the modes 0 to 5, so the 50 channels do not all ask for the same
        // statistic.
        settings.lapStatMode = c % 6;
        channels.append(settings);
        ids.append(KavoriId(settings.channelID));
    }
    pane.setChannelSettings(channels);
    LapMatrixPresenter *presenter = pane.lapMatrixPresenter();
    presenter->setDataSource(data.get());

    QList<LapIdentifier> lapIds;
    QList<QList<Bars>> bars;
    for (int lap = 0; lap < kLaps; ++lap) {
        lapIds.append({kFile, lap});
        QList<Bars> perChannel;
        for (int c = 0; c < kChannels; ++c) {
            Bars cell;
            // Each bar takes four points, so 500 samples make 125 bars. A sample count that is not
            // a multiple of 4 would lose its remainder here.
            for (int b = 0; b < samplesPerCell / 4; ++b) {
                LogBar bar;
                // Positions run on across bars, so point 3 of bar 2 is at 11. The lap and channel
                // multipliers shift the sine, which gives the cells different values without
                // random numbers.
                for (int p = 0; p < 4; ++p)
                    bar.addPoint(QPointF(b * 4 + p, std::sin(0.001 * (lap * 7919 + c * 104729 + b * 4 + p))));
                cell.append(bar);
            }
            perChannel.append(cell);
        }
        bars.append(perChannel);
    }

    for (auto _ : state) {
        state.PauseTiming();
        // The refresh is untimed and must come before the generation is read, since the answer
        // sent below has to carry the number that is current after it.
        QMetaObject::invokeMethod(presenter, "refresh", Qt::DirectConnection);
        const int generation = presenter->generation();
        state.ResumeTiming();
        QMetaObject::invokeMethod(presenter, "onLapMatrixBarsReady", Qt::DirectConnection,
                                  Q_ARG(QList<KavoriId>, ids), Q_ARG(QList<LapIdentifier>, lapIds),
                                  Q_ARG(QList<QList<Bars>>, bars), Q_ARG(int, generation),
                                  Q_ARG(quintptr, reinterpret_cast<quintptr>(presenter)));
    }
    QThreadPool::globalInstance()->setMaxThreadCount(defaultThreads);
    // Checks after timing that the table really holds 100 rows, so that a run whose answer was
    // ignored is reported as an error and not as a very fast result.
    if (presenter->tableModel()->rowCount() != kLaps)
        state.SkipWithError("the answer was not taken");
}
// The product gives four runs: 500 and 5,000 samples, each with the default pool and with one
// thread. Real time is used because CPU time would leave out work done on pool threads.
BENCHMARK(BM_LapMatrixAnswer)
    ->ArgsProduct({{500, 5000}, {0, 1}})
    ->ArgNames({"samples", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SplitTimesRecompute(benchmark::State &state)
{
    // Of the 202 laps the out and in laps are not expected in the table, which is why the check
    // after the loop asks for 200.
    auto data = makeDataPresenter(laps(202, 10));
    auto *table = qobject_cast<SplitTimesTableModel *>(data->splitTimesTableModel());
    for (auto _ : state)
        table->recomputeLapTimes();
    if (table->lapCount() != 200)
        state.SkipWithError("unexpected lap count");
}
BENCHMARK(BM_SplitTimesRecompute)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Switches debug messages off, so that writing them does not add to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    registerAnalysisTypes();
    registerLogBarTypes();
    LogsDataPresenter::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
