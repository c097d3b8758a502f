// One cursor move as the views pay for it: the move, the open logs model's report of 200 channels
// in 3 laps at 2 cursors, the channel value list's values for its 200 rows, and 50 cursor value
// items recomputed on the report. Target: under 1 ms per move.

#include "analysistypes.h"
#include "channelvaluelistmodel.h"
#include "cursorchannelvaluemodel.h"
#include "logsdatapresenter.h"
#include "singleshottimer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QMetaObject>

#include <memory>
#include <vector>

namespace {

// Runs out only when fired: the move's throttle needs no event loop here.
class HandTimer final : public SingleShotTimer
{
protected:
    void arm(std::chrono::milliseconds) override { }
    void disarm() override { }
};

constexpr int kLaps = 3;
constexpr int kChannels = 200;
constexpr int kValueItems = 50;
// Channel ids run from 1000 to 1199. The Fixture constructor and measurement() both derive ids
// from this base, so a change here moves the two together.
constexpr KavoriId::Raw kFirstChannel = 1000;

// Holds a presenter filled with 3 laps and 200 channels, and the value items that point at it.
// Members are destroyed in reverse order, so the items, which were handed a raw presenter pointer,
// go before the presenter does; keep presenter declared first.
struct Fixture
{
    std::unique_ptr<LogsDataPresenter> presenter;
    std::vector<std::unique_ptr<CursorChannelValueModel>> valueItems;
    QList<LapIdentifier> laps;

    Fixture()
    {
        // The factory hands the presenter a HandTimer for each timer it asks for, so nothing is
        // armed on a real clock and no timeout can land inside a measured move.
        presenter = std::make_unique<LogsDataPresenter>(nullptr, nullptr, Clock::steady(),
                                                        [] { return std::make_unique<HandTimer>(); });
        LapIDToInt markers;
        for (int lap = 0; lap < kLaps; ++lap) {
            // Every lap belongs to a file of its own: lap 2 is lap number 2 of bench2.klo. Its
            // marker is the same number.
            laps.append(LapIdentifier{QStringLiteral("/logs/bench%1.klo").arg(lap), lap});
            markers.insert(laps.last(), lap);
        }
        QList<KavoriId> ids;
        ChannelIdToProperties properties;
        for (int channel = 0; channel < kChannels; ++channel) {
            const KavoriId id(kFirstChannel + KavoriId::Raw(channel));
            ids.append(id);
            ChannelProperties props;
            props.name = QStringLiteral("Channel %1").arg(channel);
            props.units = QStringLiteral("kPa");
            props.decPlaces = 2;
            properties.insert(id, props);
        }
        // The slots are called by name, and the direct connection runs each one before the next
        // line. A renamed slot or a changed argument type still compiles, but the call then fails
        // at run time, and the returned result is not looked at here.
        QMetaObject::invokeMethod(presenter.get(), "onFileSummariesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<LogFileSummary>, {}), Q_ARG(LapIDToInt, markers),
                                  Q_ARG(QSet<LapIdentifier>, {}));
        QMetaObject::invokeMethod(presenter.get(), "onChannelPropertiesChanged", Qt::DirectConnection,
                                  Q_ARG(ChannelIdToProperties, properties));
        QMetaObject::invokeMethod(presenter.get(), "onChannelsWithAvailableDataInAtLeastOneLogChanged",
                                  Qt::DirectConnection, Q_ARG(QList<KavoriId>, ids));
        for (int i = 0; i < kValueItems; ++i) {
            auto item = std::make_unique<CursorChannelValueModel>();
            item->set_logsDataPresenter(presenter.get());
            // A stride of 4 spreads the 50 items over the whole channel range: 1000, 1004 and so
            // on up to 1196. More than 50 items at this stride would ask for ids past 1199, which
            // have no properties.
            item->set_channelId(kFirstChannel + KavoriId::Raw(i * 4));
            valueItems.push_back(std::move(item));
        }
    }

    struct Report
    {
        QList<CursorInformation> cursors;
        ChannelIDToLapIDToMultipleCursorsLogYValues all;
    };

    // The model's report of a measurement with the cursors at x and x + 500; built on the worker,
    // so outside the measured time.
    Report measurement(double x) const
    {
        QList<CursorInformation> cursors(2);
        cursors[0].position = x;
        cursors[1].position = x + 500;
        ChannelIDToLapIDToMultipleCursorsLogYValues all;
        for (int channel = 0; channel < kChannels; ++channel) {
            const KavoriId id(kFirstChannel + KavoriId::Raw(channel));
            QMap<LapIdentifier, QList<double>> perLap;
            // The two values are those at the first and the second cursor, and they depend on x,
            // so successive reports differ. For x = 10, channel 5 and lap 2 they are 0.01 + 5 =
            // 5.01 and 0.02 + 2 = 2.02.
            for (const LapIdentifier &lap : laps)
                perLap.insert(lap, {x * 0.001 + channel, x * 0.002 + lap.second});
            all.insert(id, perLap);
            // Only the second cursor carries differences, with the same fixed figure for every
            // channel; it is not worked out from the values above.
            cursors[1].differences.insert(id, -0.5);
        }
        return {cursors, all};
    }

    // Delivers a report on the calling thread and returns once the slot has run, so its cost falls
    // inside the timed part of the loop.
    void report(const Report &report) const
    {
        QMetaObject::invokeMethod(presenter.get(), "cursorMeasurementsUpdated", Qt::DirectConnection,
                                  Q_ARG(QList<CursorInformation>, report.cursors),
                                  Q_ARG(ChannelIDToLapIDToMultipleCursorsLogYValues, report.all));
    }
};

// The library may call this function several times while it settles the iteration count, and each
// call builds a fresh fixture before the timed loop starts.
void BM_CursorMoveWithReport(benchmark::State &state)
{
    Fixture fixture;
    QAbstractItemModel *valueList = fixture.presenter->channelValueListModel();
    double x = 0;
    qint64 texts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The position advances on every pass, so no move repeats the one before it and no report
        // equals the last.
        x += 10;
        const Fixture::Report measured = fixture.measurement(x);
        state.ResumeTiming();
        fixture.presenter->moveCursor(x);
        fixture.report(measured);
        // Reads both roles of every row, as a view repainting the whole list would. The text
        // counts are summed and the values passed to DoNotOptimize, so the compiler cannot drop
        // the reads.
        for (int row = 0; row < valueList->rowCount(); ++row) {
            const QModelIndex index = valueList->index(row, 0);
            texts += valueList->data(index, ChannelValueListModel::FormattedValuesRole).toStringList().size();
            benchmark::DoNotOptimize(valueList->data(index, ChannelValueListModel::ValuesRole));
        }
    }
    benchmark::DoNotOptimize(texts);
    // Seconds per move (printed with its SI prefix, u for microseconds).
    state.counters["s_per_move"] = benchmark::Counter(double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["target_ms"] = 1.0;
    // Shows as 1 or 0 in the output whether the first item, on channel 1000, ended up valid. A 0
    // does not fail the run, so it has to be read.
    state.counters["value_item_text_ok"] = fixture.valueItems.front()->valid() ? 1.0 : 0.0;
}
BENCHMARK(BM_CursorMoveWithReport)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set first; the benchmark then runs without a display.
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
