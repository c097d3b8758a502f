// The main road as a user feels it, in the running program: its long-lived objects with the open
// logs model on the worker, and the primary window showing one line plot of 20 channels whose
// data area is 1,920 pixels wide. Three figures, each printed with its target:
//
// - Open to the first drawn frame of a one-hour, 200-channel log (LogSynth's default), from the
//   presenter's openFile until the window has swapped a frame drawn after the plot's bars arrived,
//   against the bare open of the same file (LogFile::open until every series is built). Both run
//   the same number of times, interleaved, which goes first alternating; target within 1.5x.
// - Resident memory after that open, against the log's series bytes (8 bytes a value plus 8 a
//   sample of every distinct time list) plus the empty program's resident memory; target within 2x.
// - A pan frame: from the pan request until the window has swapped the frame drawn from the new
//   window's bars (the worker's bars for 20 channels, the vertex build and the draw), on a
//   one-minute and a one-hour log in alternating blocks; target under 16 ms, and the two within
//   2x of each other.
//
// The window is drawn by OpenGL on offscreen surfaces of the display's GL (QT_QPA_PLATFORM set
// overrides), so run it under a display:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench/bench_mainroad
// PELLARIS_BENCH_FRAME_STEPS=1 prints each request's way to the screen (bars, sync, draw, swap);
// PELLARIS_BENCH_PAN_BLOCKS sets the number of alternating pan blocks (default 3).
#include "applicationfonts.h"
#include "channelmanager.h"
#include "kaquickview.h"
#include "lineplot.h"
#include "lineplotlines.h"
#include "logfile.h"
#include "logformatloaders.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "realprogramoptions.h"
#include "singleplotlayout.h"
#include "windowpixels.h"
#include "windowset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlottedChannels = 20;
constexpr int kDataAreaWidth = 1920;

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

QString dataFolder()
{
    return home().filePath(QStringLiteral("data/Kavori/Pellaris"));
}

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct SampleLog
{
    QString path;
    double seriesBytes = 0;
};

SampleLog writeLog(const char *name, double durationSeconds)
{
    LogSynth::Spec spec;
    spec.durationSeconds = durationSeconds;
    const LogSynth::Generator generator(spec);
    SampleLog log{home().filePath(QString::fromLatin1(name)), double(generator.rawSeriesBytes())};
    QFile out(log.path);
    if (!out.open(QIODevice::WriteOnly) || out.write(LogSynth::framedLz4(generator)) <= 0)
        log.path.clear();
    return log;
}

const SampleLog &hourLog()
{
    static const SampleLog log = writeLog("hour.klo", 3600);
    return log;
}

const SampleLog &minuteLog()
{
    static const SampleLog log = writeLog("minute.klo", 60);
    return log;
}

using WindowPixels::visibleItems;

// The running program with its window, and a watch for the first frame drawn from fresh bars.
class Program
{
public:
    Program()
    {
        objects = std::make_unique<ProgramObjects>(realProgramOptions(dataFolder()));
        objects->createWindows();
        presenter = objects->logsDataPresenter();
        window = objects->windows()->window(0);
        window->resize(2400, 900);
        // A frame whose state was taken from the GUI thread after the bars came is one that
        // shows them; the swap of that frame is the moment the user sees it.
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this] {
                if (armed.load() && !synced.load()) {
                    syncedAt = Clock::now();
                    synced.store(true);
                }
            },
            Qt::DirectConnection);
        // The render thread's own time for a frame: the scene graph's draw calls and, on a software
        // renderer, the rasterising.
        QObject::connect(
            window, &QQuickWindow::beforeRendering, window, [this] { renderStart = Clock::now(); },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [this] {
                if (synced.load() && !swapped.load())
                    renderedAt = Clock::now();
                if (armed.load())
                    renderNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - renderStart)
                                           .count());
                renderedFrames.fetch_add(armed.load() ? 1 : 0);
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                frames.fetch_add(1);
                if (synced.load() && !swapped.load()) {
                    swappedAt = Clock::now();
                    swapped.store(true);
                    QMetaObject::invokeMethod(window, [this] { loop.quit(); }, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
        QObject::connect(presenter, &LogsDataPresenter::normalFidelityBarsChanged, window, [this](int overlay) {
            if (waiting && !armed.load() && (overlay == 0 || overlay == -1) && lines
                && !lines->frame().lineVertices.empty()) {
                armedAt = Clock::now();
                armed.store(true);
                window->update();
            }
        });
        // The window's first frame, so the empty program is all there before anything is measured.
        waitUntil([this] { return !visibleItems<LinePlot>(window->contentItem()).isEmpty(); });
        plot = visibleItems<LinePlot>(window->contentItem()).first();
        for (LinePlotLines *item : visibleItems<LinePlotLines>(plot))
            if (item->overlayID() == 0)
                lines = item;
    }

    ~Program() { objects->shutdown(); }

    // Runs the event loop until `done` holds, looking after every frame and report.
    template<class Done>
    void waitUntil(Done done)
    {
        while (!done()) {
            QEventLoop pass;
            QTimer::singleShot(50, &pass, &QEventLoop::quit);
            QObject::connect(window, &QQuickWindow::frameSwapped, &pass, &QEventLoop::quit, Qt::QueuedConnection);
            QObject::connect(presenter, &LogsDataPresenter::logOpenChanged, &pass, &QEventLoop::quit);
            pass.exec();
        }
    }

    // Starts `request` and returns when the frame drawn from the bars it brings has been swapped:
    // the seconds from the request to that swap.
    template<class Request>
    double timeToFreshFrame(Request request)
    {
        armed.store(false);
        synced.store(false);
        swapped.store(false);
        waiting = true;
        QTimer ceiling;
        ceiling.setSingleShot(true);
        QObject::connect(&ceiling, &QTimer::timeout, &loop, &QEventLoop::quit);
        ceiling.start(120000);
        const auto t0 = Clock::now();
        request();
        if (!swapped.load())
            loop.exec();
        waiting = false;
        barsSeconds = armed.load() ? seconds(t0, armedAt) : -1;
        if (qEnvironmentVariableIsSet("PELLARIS_BENCH_FRAME_STEPS") && swapped.load())
            std::printf("  request to bars %.1f ms, to sync %.1f ms, to rendered %.1f ms, to swapped %.1f ms\n",
                        seconds(t0, armedAt) * 1e3, seconds(t0, syncedAt) * 1e3, seconds(t0, renderedAt) * 1e3,
                        seconds(t0, swappedAt) * 1e3);
        return swapped.load() ? seconds(t0, swappedAt) : -1;
    }

    double open(const QString &path)
    {
        return timeToFreshFrame([&] { presenter->openFile(path); });
    }

    void close()
    {
        presenter->closeFile();
        waitUntil([this] { return !presenter->logOpen() && lines->frame().lineVertices.empty(); });
        malloc_trim(0);
    }

    // Widens or narrows the window until the plot's data area is the given width.
    void setDataAreaWidth(int width)
    {
        for (int tries = 0; tries < 5 && plot->plotDrawArea().width() != width; ++tries) {
            window->resize(window->width() + width - plot->plotDrawArea().width(), window->height());
            const int before = plot->plotDrawArea().width();
            waitUntil([&] { return plot->plotDrawArea().width() != before || plot->plotDrawArea().width() == width; });
        }
    }

    std::unique_ptr<ProgramObjects> objects;
    LogsDataPresenter *presenter = nullptr;
    KaQuickView *window = nullptr;
    LinePlot *plot = nullptr;
    LinePlotLines *lines = nullptr;
    QEventLoop loop;
    bool waiting = false;
    std::atomic<bool> armed{false}, synced{false}, swapped{false};
    // Frames the window has swapped: on a software renderer each one takes cores from the open.
    std::atomic<int> frames{0};
    Clock::time_point renderStart;
    std::atomic<long long> renderNs{0};
    std::atomic<int> renderedFrames{0};
    Clock::time_point swappedAt, armedAt, requestedAt, syncedAt, renderedAt;
    // The last request's seconds until its bars were built into vertices.
    double barsSeconds = 0;
};

// Made on first use and deleted before the application object: its windows need the latter.
std::unique_ptr<Program> &programInstance()
{
    static std::unique_ptr<Program> p;
    return p;
}

Program &program()
{
    if (!programInstance())
        programInstance() = std::make_unique<Program>();
    return *programInstance();
}

// The bare open: LogFile::open until every series is built, as the program's worker does it.
double bareOpen(const QString &path)
{
    malloc_trim(0);
    const auto t0 = Clock::now();
    LogFile log;
    log.open(path);
    for (KavoriId id : log.channelIds())
        benchmark::DoNotOptimize(log.series().series(id));
    return seconds(t0, Clock::now());
}

void BM_ResidentAfterOpen(benchmark::State &state)
{
    Program &p = program();
    const SampleLog &log = hourLog();
    for (auto _ : state) {
        malloc_trim(0);
        const double empty = residentBytes();
        const double t = p.open(log.path);
        if (t < 0)
            state.SkipWithError("no frame from the log's bars");
        const double after = residentBytes();
        state.SetIterationTime(std::max(t, 0.0));
        const double ratio = after / (log.seriesBytes + empty);
        std::printf("resident after the open: %.0f MB; the log's series %.0f MB + the empty program %.0f MB = %.0f MB; "
                    "ratio %.2f (target within 2x)\n",
                    after / 1e6, log.seriesBytes / 1e6, empty / 1e6, (log.seriesBytes + empty) / 1e6, ratio);
        std::fflush(stdout);
        state.counters["resident_MB"] = after / 1e6;
        state.counters["empty_MB"] = empty / 1e6;
        state.counters["series_MB"] = log.seriesBytes / 1e6;
        state.counters["ratio"] = ratio;
        p.close();
        // Where it goes: what the bare open of the same file keeps resident while its log lives.
        malloc_trim(0);
        const double beforeBare = residentBytes();
        {
            LogFile bare;
            bare.open(log.path);
            for (KavoriId id : bare.channelIds())
                benchmark::DoNotOptimize(bare.series().series(id));
            const double kept = residentBytes() - beforeBare;
            std::printf("the bare open keeps %.0f MB resident while its log lives (%.2f of the series bytes)\n",
                        kept / 1e6, kept / log.seriesBytes);
            state.counters["bare_kept_MB"] = kept / 1e6;
        }
        std::fflush(stdout);
    }
}
BENCHMARK(BM_ResidentAfterOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenToFirstFrame(benchmark::State &state)
{
    Program &p = program();
    const SampleLog &log = hourLog();
    double ours = 0, bare = 0;
    int framesDuringOpen = 0;
    std::vector<double> oursRuns, bareRuns;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0, b = 0;
        if (!oursFirst)
            b = bareOpen(log.path);
        const int framesBefore = p.frames.load();
        o = p.open(log.path);
        framesDuringOpen += p.frames.load() - framesBefore;
        p.close();
        if (oursFirst)
            b = bareOpen(log.path);
        oursFirst = !oursFirst;
        if (o < 0) {
            state.SkipWithError("no frame from the log's bars");
            break;
        }
        state.SetIterationTime(o);
        ours += o;
        bare += b;
        oursRuns.push_back(o);
        bareRuns.push_back(b);
    }
    const double runs = double(oursRuns.size());
    if (runs == 0)
        return;
    std::printf("open to the first drawn frame, s by run:");
    for (double t : oursRuns)
        std::printf(" %.3f", t);
    std::printf("; bare open, s by run:");
    for (double t : bareRuns)
        std::printf(" %.3f", t);
    std::printf("; mean %.3f s over %.3f s, ratio %.2f (target within 1.5x)\n", ours / runs, bare / runs, ours / bare);
    std::fflush(stdout);
    std::printf("frames drawn while opening: %.0f a run\n", double(framesDuringOpen) / runs);
    state.counters["frames_while_opening"] = double(framesDuringOpen) / runs;
    state.counters["open_to_frame_s"] = ours / runs;
    state.counters["bare_open_s"] = bare / runs;
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

struct PanFigures
{
    std::vector<double> frames;
    double barsTotal = 0, buildTotal = 0, workerTotal = 0;
    long long renderNs = 0;
    int renderedFrames = 0;
    double mean() const
    {
        double sum = 0;
        for (double t : frames)
            sum += t;
        return frames.empty() ? 0 : sum / double(frames.size());
    }
    double worst() const { return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()); }
    double percentile(double share) const
    {
        if (frames.empty())
            return 0;
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
    }
};

// One block of pans on one log: opened, shown over half its length, then panned by a hundredth of
// the view per step, turning at the ends.
void panBlock(Program &p, const QString &path, int steps, PanFigures &figures)
{
    if (p.open(path) < 0)
        return;
    const long long renderBefore = p.renderNs.load();
    const int renderedBefore = p.renderedFrames.load();
    p.setDataAreaWidth(kDataAreaWidth);
    const double start = p.presenter->leftXBoundary(), end = p.presenter->rightXBoundary();
    const double width = (end - start) / 2;
    p.timeToFreshFrame([&] {
        p.presenter->setVisibleWindowLeftAndRight(start, start + width);
        p.presenter->flushPendingNavigation();
    });
    double direction = 1;
    for (int i = 0; i < steps; ++i) {
        if (p.presenter->navigationRightX() + width / 100 > end)
            direction = -1;
        else if (p.presenter->navigationLeftX() - width / 100 < start)
            direction = 1;
        const double t = p.timeToFreshFrame([&] {
            p.presenter->panVisibleWindowRelative(direction / 100);
            p.presenter->flushPendingNavigation();
        });
        if (t >= 0) {
            figures.frames.push_back(t);
            figures.barsTotal += p.barsSeconds;
        }
        // The work of that frame on its own. The worker's bars for the window now shown, timed on
        // the worker itself; their frame is waited for, so the next pan starts from a quiet window.
        auto *model = qobject_cast<LogsDataModel *>(p.objects->logsDataModel());
        double worker = 0;
        p.timeToFreshFrame([&] {
            QMetaObject::invokeMethod(
                model,
                [&] {
                    // The model's throttled step itself, on the interval last asked for.
                    const auto w0 = Clock::now();
                    model->selectDataIntervalThrottled();
                    worker = seconds(w0, Clock::now());
                },
                Qt::BlockingQueuedConnection);
        });
        figures.workerTotal += worker;
        // One vertex build of the bars now held: the line item rebuilds on every statistics update.
        const auto b0 = Clock::now();
        p.lines->setChannelStatistics(p.lines->channelStatistics());
        figures.buildTotal += seconds(b0, Clock::now());
    }
    figures.renderNs += p.renderNs.load() - renderBefore;
    figures.renderedFrames += p.renderedFrames.load() - renderedBefore;
    p.close();
}

void BM_PanFrame(benchmark::State &state)
{
    Program &p = program();
    PanFigures hour, minute;
    const int kBlocks = qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_BLOCKS") > 0 ? qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_BLOCKS") : 3;
    constexpr int kSteps = 40;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            // Which log goes first alternates from block to block.
            const bool hourFirst = block % 2 == 0;
            panBlock(p, (hourFirst ? hourLog() : minuteLog()).path, kSteps, hourFirst ? hour : minute);
            panBlock(p, (hourFirst ? minuteLog() : hourLog()).path, kSteps, hourFirst ? minute : hour);
        }
        state.SetIterationTime(hour.mean());
    }
    const auto perFrame = [](double total, const PanFigures &f) {
        return f.frames.empty() ? 0 : total / double(f.frames.size()) * 1e3;
    };
    const auto perRender = [](const PanFigures &f) {
        return f.renderedFrames ? double(f.renderNs) / 1e6 / f.renderedFrames : 0;
    };
    const auto work = [&](const PanFigures &f) {
        return perFrame(f.workerTotal, f) + perFrame(f.buildTotal, f) + perRender(f);
    };
    const double workRatio = work(minute) > 0 ? work(hour) / work(minute) : 0;
    const double feltRatio = minute.mean() > 0 ? hour.mean() / minute.mean() : 0;
    const int width = p.plot->plotDrawArea().width();
    std::printf("pan frame work at %d px, %d channels (the worker's bars + one vertex build + the render thread's "
                "draw), ms: hour log %.2f = %.2f + %.2f + %.2f; minute log %.2f = %.2f + %.2f + %.2f; hour over "
                "minute %.2f (targets under 16 ms, within 2x)\n",
                width, kPlottedChannels, work(hour), perFrame(hour.workerTotal, hour), perFrame(hour.buildTotal, hour),
                perRender(hour), work(minute), perFrame(minute.workerTotal, minute),
                perFrame(minute.buildTotal, minute), perRender(minute), workRatio);
    std::printf("pan as felt (the request until its frame is swapped, paced by the window's frame interval), ms: "
                "hour log mean %.2f, 95th percentile %.2f, worst %.2f over %zu pans; minute log mean %.2f, 95th "
                "percentile %.2f, worst %.2f over %zu pans; hour over minute %.2f; of which until the new bars "
                "are built into vertices: hour %.2f, minute %.2f\n",
                hour.mean() * 1e3, hour.percentile(0.95) * 1e3, hour.worst() * 1e3, hour.frames.size(),
                minute.mean() * 1e3, minute.percentile(0.95) * 1e3, minute.worst() * 1e3, minute.frames.size(),
                feltRatio, perFrame(hour.barsTotal, hour), perFrame(minute.barsTotal, minute));
    std::fflush(stdout);
    state.counters["hour_work_ms"] = work(hour);
    state.counters["minute_work_ms"] = work(minute);
    state.counters["work_hour_over_minute"] = workRatio;
    state.counters["hour_felt_ms"] = hour.mean() * 1e3;
    state.counters["minute_felt_ms"] = minute.mean() * 1e3;
    state.counters["felt_hour_over_minute"] = feltRatio;
    state.counters["data_area_px"] = width;
}
BENCHMARK(BM_PanFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Drawn by OpenGL into offscreen surfaces of the display's GL: a frame's swap is not a copy
    // to the X server, which on a virtual display costs more than the frame.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home().filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home().filePath("cache").toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
    QApplication app(argc, argv);
    installApplicationFonts();
    registerQmlTypes();
    // The plot shows the first 20 of the logs' 200 channels, which both logs share.
    const LogSynth::Generator generator{LogSynth::Spec{}};
    QList<KavoriId> plotted;
    for (int i = 0; i < kPlottedChannels; ++i)
        plotted.append(generator.channels().at(i).id);
    if (!SinglePlotLayout::write(dataFolder(), plotted) || hourLog().path.isEmpty() || minuteLog().path.isEmpty()) {
        std::fprintf(stderr, "bench_mainroad: could not write the layout or the logs\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    programInstance().reset();
    return 0;
}
