// One step of a drawer's edge dragged: the width setting changes. Saved at once, the change costs
// a whole synced save of the settings file; saved together with the others of the drag, only the
// change. Each is given as a share of a frame at 60 Hz (frameShare), the time a drag step has;
// the reference is the store's own synced write of the same keys (QSettings::sync).

#include "settingspresenter.h"
#include "singleshottimer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

constexpr double kFrameNs = 1e9 / 60.0;

void dragSteps(benchmark::State &state, std::unique_ptr<SingleShotTimer> timer)
{
    QTemporaryDir root;
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + "/.config").toUtf8());
    QSettings().clear();
    SettingsPresenter settings(std::move(timer));
    double width = 200;
    QElapsedTimer elapsed;
    elapsed.start();
    for (auto _ : state) {
        width = width == 200 ? 201 : 200;
        settings.set_viewFileDrawerWidth(width);
    }
    state.counters["frameShare"] = double(elapsed.nsecsElapsed()) / double(state.iterations()) / kFrameNs;
    settings.saveNow();
}

void BM_ReferenceStoreSync(benchmark::State &state)
{
    QTemporaryDir root;
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + "/.config").toUtf8());
    QSettings().clear();
    const SettingsPresenter settings;
    const QMetaObject *meta = settings.metaObject();
    double width = 200;
    QElapsedTimer elapsed;
    elapsed.start();
    for (auto _ : state) {
        width = width == 200 ? 201 : 200;
        QSettings store;
        for (int i = 0; i < meta->propertyCount(); ++i)
            store.setValue(QStringLiteral("settings/") + QLatin1String(meta->property(i).name()),
                           meta->property(i).read(&settings).toString());
        store.setValue(QStringLiteral("settings/viewFileDrawerWidth"), width);
        store.sync();
    }
    state.counters["frameShare"] = double(elapsed.nsecsElapsed()) / double(state.iterations()) / kFrameNs;
}

void BM_DrawerStepSavedAtOnce(benchmark::State &state)
{
    dragSteps(state, nullptr);
}

void BM_DrawerStepSavedWithTheDrag(benchmark::State &state)
{
    // A real timer that the loop never gives the time to run out.
    auto timer = SingleShotTimer::create();
    timer->setInterval(std::chrono::milliseconds(300));
    dragSteps(state, std::move(timer));
}

} // namespace

BENCHMARK(BM_ReferenceStoreSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerStepSavedAtOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerStepSavedWithTheDrag)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
