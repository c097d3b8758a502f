// A setup pack of 200 user channels, 50 maths groups and 20 tables of 32 x 32 exported and
// imported through the setup pack presenter, pack container included; the target is 50 ms each.
#include "clientsetuppackpresenter.h"
#include "configurationpresenter.h"
#include "messages_pellaris.pb.h"
#include "packkeys.h"
#include "packtestkeys.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times the export and import of one large client configuration through ClientSetupPackPresenter.
// largeConfiguration builds the data once per Fixture, which loads it into a
// ConfigurationPresenter and gives the pack presenter a pointer to that. Each benchmark makes its
// own Fixture before its loop, so the building is not timed. The import needs a file to read, so
// it runs one untimed export first.
std::shared_ptr<api::PellarisClientConfig> largeConfiguration()
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    for (int i = 0; i < 200; ++i) {
        auto *channel = config->mutable_userchannels()->add_channels();
        channel->set_name("user channel " + std::to_string(i));
    }
    for (int g = 0; g < 50; ++g) {
        auto *group = config->mutable_math()->add_groups();
        group->set_name("group " + std::to_string(g));
        // Ten expressions in each of the 50 groups make 500 in all.
        for (int e = 0; e < 10; ++e) {
            auto *expression = group->add_expressions();
            expression->set_name("expression " + std::to_string(e));
            expression->set_expression("rpm * 0.5 + lambda / 2 - " + std::to_string(e));
        }
    }
    for (int t = 0; t < 20; ++t) {
        auto *channel = config->mutable_tablechannels()->add_tablechannels();
        channel->set_name("table " + std::to_string(t));
        auto *table = channel->mutable_table();
        table->set_columncount(32);
        table->set_rowcount(32);
        for (int k = 0; k < 32; ++k) {
            table->add_columnheaders(k * 500.0);
            table->add_rowheaders(k * 0.05);
            auto *row = table->add_rows();
            // Cells rise by 0.01 along the rows and by 1 per table: table 3, row 1, column 2 holds
            // (32 + 2) * 0.01 + 3 = 3.34.
            for (int c = 0; c < 32; ++c)
                row->add_columns(double(k * 32 + c) * 0.01 + t);
        }
    }
    return config;
}

struct Fixture
{
    Fixture() : presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor()), packs(&presenter)
    {
        // The keys are set before either benchmark calls the pack presenter.
        setPackKeys(packTestKeys());
        presenter.setBinaryClientConfiguration(largeConfiguration());
        path = dir.filePath(QStringLiteral("large.kamtc"));
    }
    QTemporaryDir dir;
    // Declared before packs, which holds its address: it is built first and destroyed last.
    ConfigurationPresenter presenter;
    ClientSetupPackPresenter packs;
    QString path;
};

void BM_ExportSetupPack(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        // An empty result means success; anything else is reported as an error.
        if (!fixture.packs.exportSetupPack(fixture.path).isEmpty())
            state.SkipWithError("export failed");
    }
}

void BM_ImportSetupPack(benchmark::State &state)
{
    Fixture fixture;
    if (!fixture.packs.exportSetupPack(fixture.path).isEmpty()) {
        state.SkipWithError("export failed");
        return;
    }
    // Each pass reads the same file into the presenter that already holds this configuration, not
    // into an empty one.
    for (auto _ : state) {
        if (!fixture.packs.importSetupPack(fixture.path).isEmpty())
            state.SkipWithError("import failed");
    }
}

} // namespace

BENCHMARK(BM_ExportSetupPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSetupPack)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The presenters' log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The target is only printed; no run is compared with it.
    std::printf("Target: export and import each under 50 ms\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
