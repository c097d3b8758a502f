/*
 * Times edits, undo and redo in a ConfigurationPresenter that holds a large client configuration.
 * Each benchmark silences Qt's messages, loads the generated configuration and drives the
 * presenter through paths into its first table, then puts the previous message handler back. One
 * variant attaches list and table models to the presenter's client root before editing, so its
 * time also covers what they do on a change.
 */
#include "configchannellistmodel.h"
#include "configlistmodel.h"
#include "configmodel.h"
#include "configurationpresenter.h"
#include "messages_pellaris.pb.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// The presenter's diagnostics (two cache look-ups per change) would measure the terminal.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// 10,000 column headers in the first table, 20 user channels and 5 maths groups.
std::shared_ptr<api::PellarisClientConfig> largeClientConfig()
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    auto *table = config->mutable_tablechannels()->add_tablechannels()->mutable_table();
    // The counts have to agree with the loop below, which adds one header and one cell per column.
    table->set_columncount(10000);
    table->set_rowcount(1);
    auto *row = table->add_rows();
    for (int c = 0; c < 10000; ++c) {
        table->add_columnheaders(c * 0.5);
        row->add_columns(c);
    }
    table->add_rowheaders(0.0);
    for (int i = 0; i < 20; ++i) {
        auto *channel = config->mutable_userchannels()->add_channels();
        // Ids run on from a fixed base, 0x10000000 to 0x10000013 here; BM_EditLastHeaderWithModels
        // continues at i = 20, so its added ids don't collide with these.
        channel->set_id(0x10000000u + uint32_t(i));
        channel->set_name("User channel " + std::to_string(i));
        channel->set_units("kPa");
    }
    for (int g = 0; g < 5; ++g) {
        auto *group = config->mutable_math()->add_groups();
        group->set_name("Group " + std::to_string(g));
        for (int e = 0; e < 4; ++e) {
            auto *expression = group->add_expressions();
            expression->set_name("Expression " + std::to_string(e));
            expression->set_expression("rpm * 2 + " + std::to_string(e));
        }
    }
    return config;
}

// Target: under 1 ms.
void BM_EditLastHeader(benchmark::State &state)
{
    // The previous handler is kept so that it can be restored after the loop; the handler is
    // global and would otherwise stay silent for later benchmarks.
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    ConfigurationPresenter presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    presenter.setBinaryClientConfiguration(largeClientConfig());
    const QString path = QStringLiteral("tableChannels.tableChannels[0].table.columnHeaders[-1]");
    double value = 0.0;
    for (auto _ : state) {
        // A new value each time, so that no edit repeats the one before it and leaves nothing to
        // change.
        value += 1.0;
        presenter.modify(ConfigurationCommand::Edit, path, value, ConfigurationPresenter::Client);
    }
    qInstallMessageHandler(previous);
}

// The same edit with the models a tables view and a user channels view keep attached: a list
// model on the table's headers, a channel list model over 200 user channels and a model of the
// table. Target: under 1 ms.
void BM_EditLastHeaderWithModels(benchmark::State &state)
{
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    ConfigurationPresenter presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    auto config = largeClientConfig();
    // Starts at 20 because largeClientConfig() already made channels 0 to 19; together they make
    // the 200 that the label checks for.
    for (int i = 20; i < 200; ++i) {
        auto *channel = config->mutable_userchannels()->add_channels();
        channel->set_id(0x10000000u + uint32_t(i));
        channel->set_name("User channel " + std::to_string(i));
    }
    presenter.setBinaryClientConfiguration(config);
    ConfigListModel headers;
    headers.set_path(QStringLiteral("tableChannels.tableChannels[0].table.columnHeaders"));
    headers.setRoot(presenter.clientRoot());
    ConfigChannelListModel channels;
    channels.set_path(QStringLiteral("userChannels.channels"));
    channels.setRoot(presenter.clientRoot());
    ConfigModel table;
    table.set_path(QStringLiteral("tableChannels.tableChannels[0].table"));
    table.setRoot(presenter.clientRoot());
    const QString path = QStringLiteral("tableChannels.tableChannels[0].table.columnHeaders[-1]");
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0;
        presenter.modify(ConfigurationCommand::Edit, path, value, ConfigurationPresenter::Client);
    }
    // A model whose path didn't resolve would make the edit look cheaper than it is, so the label
    // tells whether all three were really filled during the run.
    state.SetLabel(channels.rowCount() == 200 && headers.rowCount() == 10000 && table.valid() ? "models attached"
                                                                                               : "models missing");
    // No event loop runs here, so objects released with deleteLater() would pile up; they are
    // deleted now, outside the timing and while messages are still silenced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qInstallMessageHandler(previous);
}

// Target: each under 100 ms.
void BM_UndoRedoGroupOf1000(benchmark::State &state)
{
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    ConfigurationPresenter presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    presenter.setBinaryClientConfiguration(largeClientConfig());
    // The group makes the 1000 edits a single step, so one undo() or redo() call covers them all.
    presenter.startUndoGroup(nullptr);
    // The cells start at 0, 1, 2 and so on, and the new values are all negative, from -1 to -1000,
    // so each edit really changes its cell.
    for (int i = 0; i < 1000; ++i)
        presenter.modify(ConfigurationCommand::Edit,
                         QStringLiteral("tableChannels.tableChannels[0].table.rows[0].columns[%1]").arg(i), -i - 1.0,
                         ConfigurationPresenter::Client);
    presenter.endUndoGroup(nullptr);
    const bool undo = state.range(0) == 0;
    // Redo needs something undone, so for argument 1 the group is taken back once before the
    // timing starts.
    if (!undo)
        presenter.undo(nullptr);
    for (auto _ : state) {
        if (undo)
            presenter.undo(nullptr);
        else
            presenter.redo(nullptr);
        // The opposite step runs untimed and brings back the starting state, so each iteration
        // measures the same 1000 changes.
        state.PauseTiming();
        if (undo)
            presenter.redo(nullptr);
        else
            presenter.undo(nullptr);
        state.ResumeTiming();
    }
    state.SetLabel(undo ? "undo" : "redo");
    qInstallMessageHandler(previous);
}

} // namespace

BENCHMARK(BM_EditLastHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLastHeaderWithModels)->Unit(benchmark::kMicrosecond);
// Argument 0 times undo and 1 times redo.
BENCHMARK(BM_UndoRedoGroupOf1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The application object has to exist before the benchmarks run, since they use QObjects and
// posted events.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
