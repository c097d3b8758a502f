// Start-up to the primary window's first frame, on the sample log the run script makes: the
// long-lived objects in their order, the hand-over to the worker, the main document loaded and
// drawn once. Run it under a display (xvfb-run); the target is under 1.5 s.
#include "applicationfonts.h"
#include "channelmanager.h"
#include "kaquickview.h"
#include "logformatloaders.h"
#include "logsynth.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "windowset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Starts the program's objects five times in one process and times each start until the primary
// window has swapped a frame. main points the settings and data locations into one temporary
// folder and does the set-up needed once, before any run. The folder and the sample log are
// function-local statics, made on first use and shared by all runs.
QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

QString sampleLog()
{
    static const QString path = [] {
        const QString file = home().filePath("sample.klo");
        LogSynth::Spec spec;
        spec.durationSeconds = 600;
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(LogSynth::framedLz4(LogSynth::Generator(spec)));
        return file;
    }();
    return path;
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    // Fetched before the loop, so generating the ten-minute log is not part of a start.
    const QString log = sampleLog();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ProgramOptions options;
        options.dataFolder = home().filePath("data");
        options.channelsDatabase = channelsDatabasePath();
        options.startupFile = log;
        // A loopback address, so requests to it stay on this machine.
        options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
        auto program = std::make_unique<ProgramObjects>(std::move(options));
        program->createWindows();
        KaQuickView *primary = program->windows()->window(0);
        QEventLoop loop;
        // The loop is the receiver, so a frameSwapped from a render thread is queued to this
        // thread, and a frame swapped before exec() still ends the wait.
        QObject::connect(primary, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        // Torn down after the time is taken, so shutdown is not counted and the next start finds
        // no earlier objects alive.
        program.reset();
    }
    std::printf("start-up to the primary window's first frame: worst %.3f s (target < 1.5 s)\n", worst);
    state.counters["worst_s"] = worst;
}
// The count is fixed, so the worst figure is always taken over five starts.
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The environment is set before the application object and the first window exist, since Qt
    // reads it as they start up.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("XDG_CONFIG_HOME", home().filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath("share").toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
    QApplication app(argc, argv);
    installApplicationFonts();
    registerQmlTypes();
    QDir().mkpath(home().filePath("data"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
