#include "configtablemodel.h"
#include "configurationpresenter.h"
#include "messages_pellaris.pb.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// The presenter's diagnostics would measure the terminal.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

std::shared_ptr<api::PellarisClientConfig> squareTable(int size)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    auto *table = config->mutable_tablechannels()->add_tablechannels()->mutable_table();
    table->set_columncount(uint32_t(size));
    table->set_rowcount(uint32_t(size));
    for (int c = 0; c < size; ++c)
        table->add_columnheaders(c * 500.0);
    for (int r = 0; r < size; ++r) {
        table->add_rowheaders(r * 0.1);
        auto *row = table->add_rows();
        for (int c = 0; c < size; ++c)
            row->add_columns(r * 0.25 + c);
    }
    return config;
}

// A cell edit as the table editor makes it, the model comparing its copy with the live table and
// announcing the grid. Arguments: the table's side, and whether a model is attached (0 shows the
// presenter's own share). Targets with the model: under 1 ms at 32 x 32, under 20 ms at 256 x 256.
void BM_CellEditWithTableModel(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    ConfigurationPresenter presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    presenter.setBinaryClientConfiguration(squareTable(size));
    ConfigTableModel model;
    if (state.range(1) != 0) {
        model.setRoot(presenter.clientRoot());
        model.set_path(QStringLiteral("tableChannels.tableChannels[0].table"));
    }
    const QString cell = QStringLiteral("tableChannels.tableChannels[0].table.rows[%1].columns[%2]")
                             .arg(size / 2)
                             .arg(size / 3);
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0;
        presenter.modify(ConfigurationCommand::Edit, cell, value, ConfigurationPresenter::Client);
    }
    qInstallMessageHandler(previous);
    state.counters["modelMaximum"] = model.maximum();
}

BENCHMARK(BM_CellEditWithTableModel)
    ->Args({32, 1})
    ->Args({32, 0})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
