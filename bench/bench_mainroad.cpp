// The main road as a user feels it, in the running program: its long-lived objects with the open
// logs model on the worker, and the primary window showing one line plot of 20 channels whose
// data area is 1,920 pixels wide. Three figures, each printed with its target:
//
// - Open to the first drawn frame of a one-hour, 200-channel log (LogSynth's default), from the
//   presenter's openFile until the window has swapped a frame drawn after the plot's bars arrived,
//   against the bare open of the same file (LogFile::open until every series is built). Both run
//   five times, interleaved, which goes first alternating; the ratio of their medians, target
//   within 1.5x.
// - Resident memory after that open, against the log's series bytes (8 bytes a value plus 8 a
//   sample of every distinct time list) plus the empty program's resident memory; target within 2x.
// - A pan, a zoom and a cursor move as felt: from the request until the window has swapped the
//   frame that shows its result (the plot drawn from the new bars; the values at the cursor's new
//   place), on a one-minute and a one-hour log in alternating blocks, each step followed by a
//   reference frame: a bare frame (ReferenceStrips: 20 line strips of 3,840 vertices with new data,
//   where the plot's data area lies) in a window of its own of the program window's size, with no
//   plot under it. Each figure is the median of its steps, printed as its ratio to the reference's
//   median; targets within 2x, and the hour log within 2x of the minute log. Beside them, the
//   vertices a pan frame draws in the plot's lines against the reference's own. A pan and a zoom
//   are each also followed by a second reference frame, of the very segments their frame drew
//   (SegmentStrips: each run of one colour of the plot's line vertices as a bare line strip of the
//   scene graph, clipped to the data area, in the same window with no plot), and printed as a
//   ratio to the median of those: the same work, drawn the plain way.
// - A sustained drag: pans of a two-hundredth of the view one after another, each asked for as
//   soon as the frame of the one before is swapped, against reference frames asked for the same
//   way, and frames of the drag steps' own segments; the median step of each and their ratios.
//
// The window is shown on the display with OpenGL, the road users take, so run it under one:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench/bench_mainroad
// PELLARIS_BENCH_FRAME_STEPS=1 prints each request's way to the screen (result, sync, draw, swap);
// PELLARIS_BENCH_PAN_BLOCKS and PELLARIS_BENCH_PAN_STEPS set the alternating blocks (default 2)
// and the steps in each (default 30).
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
#include "median.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "realprogramoptions.h"
#include "referencestrips.h"
#include "singleplotlayout.h"
#include "windowpixels.h"
#include "windowset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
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

// What marks a request's result as in the window's hands: the plot's vertices built from new bars,
// or the cursor's values measured at its new place.
enum class Arm {
    Bars,
    CursorValues
};

// One frame watched for: armed on the GUI thread once the result is there; the first
// synchronisation after that takes it into a frame, whose swap is the moment the user sees it.
struct Watch
{
    std::atomic<bool> armed{false}, synced{false}, swapped{false};
    Clock::time_point armedAt, syncedAt, renderedAt, swappedAt;
    void reset()
    {
        armed.store(false);
        synced.store(false);
        swapped.store(false);
    }
    void arm()
    {
        if (armed.load())
            return;
        armedAt = Clock::now();
        armed.store(true);
    }
    void afterSynchronizing()
    {
        if (armed.load() && !synced.load()) {
            syncedAt = Clock::now();
            synced.store(true);
        }
    }
    void afterRendering()
    {
        if (synced.load() && !swapped.load())
            renderedAt = Clock::now();
    }
    // True when this swap is the one the watch waited for.
    bool frameSwapped()
    {
        if (!synced.load() || swapped.load())
            return false;
        swappedAt = Clock::now();
        swapped.store(true);
        return true;
    }
};

// The running program with its window and a watch for the first frame that shows a request's
// result; beside it the reference's window of its own, as large, with the reference where the
// plot's data area lies, and a watch of its own.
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
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this] {
                watch.afterSynchronizing();
                lineWatch.afterSynchronizing();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [this] {
                watch.afterRendering();
                lineWatch.afterRendering();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                frames.fetch_add(1);
                lineWatch.frameSwapped();
                if (watch.frameSwapped())
                    QMetaObject::invokeMethod(
                        window, [this] { loop.quit(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        QObject::connect(presenter, &LogsDataPresenter::normalFidelityBarsChanged, window, [this](int overlay) {
            if (waiting && arming == Arm::Bars && (overlay == 0 || overlay == -1) && lines
                && !lines->frame().lineVertices.empty()) {
                watch.arm();
                window->update();
            }
        });
        QObject::connect(presenter, &LogsDataPresenter::cursorMeasurementsChanged, window, [this] {
            if (waiting && arming == Arm::CursorValues)
                watch.arm();
        });
        QObject::connect(presenter, &LogsDataPresenter::cursorPositionChanged, window, [this] {
            if (waiting && arming == Arm::CursorValues)
                lineWatch.arm();
        });
        // The window's first frame, so the empty program is all there before anything is measured.
        waitUntil([this] { return !visibleItems<LinePlot>(window->contentItem()).isEmpty(); });
        plot = visibleItems<LinePlot>(window->contentItem()).first();
        // Found hidden as well: a section's layer shows only while it draws something.
        for (LinePlotLines *item : plot->findChildren<LinePlotLines *>())
            if (item->overlayID() == 0)
                lines = item;
        referenceWindow = std::make_unique<QQuickWindow>();
        referenceWindow->setColor(Qt::black);
        referenceWindow->setTitle(QStringLiteral("reference"));
        reference = new ReferenceStrips(referenceWindow->contentItem());
        // The plot's segments, clipped to its data area as the plot's scissor clips them.
        segmentArea = new QQuickItem(referenceWindow->contentItem());
        segmentArea->setClip(true);
        segments = new SegmentStrips(segmentArea);
        showReference(false);
        QObject::connect(
            referenceWindow.get(), &QQuickWindow::afterSynchronizing, referenceWindow.get(),
            [this] { referenceWatch.afterSynchronizing(); }, Qt::DirectConnection);
        QObject::connect(
            referenceWindow.get(), &QQuickWindow::afterRendering, referenceWindow.get(),
            [this] { referenceWatch.afterRendering(); }, Qt::DirectConnection);
        QObject::connect(
            referenceWindow.get(), &QQuickWindow::frameSwapped, referenceWindow.get(),
            [this] {
                referenceFrames.fetch_add(1);
                if (referenceWatch.frameSwapped())
                    QMetaObject::invokeMethod(
                        referenceWindow.get(), [this] { loop.quit(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        placeReference();
        referenceWindow->show();
        waitUntil([this] { return referenceFrames.load() > 0; });
    }

    ~Program()
    {
        referenceWindow.reset();
        objects->shutdown();
    }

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

    // Waits until neither window has swapped a frame for 100 ms (at most 3 s), so that a request
    // starts with no frame of an earlier one in flight.
    void settle()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            const int before = frames.load() + referenceFrames.load();
            QEventLoop pass;
            QTimer::singleShot(100, &pass, &QEventLoop::quit);
            pass.exec();
            if (frames.load() + referenceFrames.load() == before)
                return;
        }
    }

    template<class Advance>
    double timeReference(bool ofSegments, bool settleFirst, Advance advance)
    {
        if (reference->isVisible() == ofSegments)
            showReference(ofSegments);
        if (settleFirst)
            settle();
        referenceWatch.reset();
        QTimer ceiling;
        ceiling.setSingleShot(true);
        QObject::connect(&ceiling, &QTimer::timeout, &loop, &QEventLoop::quit);
        ceiling.start(120000);
        const auto t0 = Clock::now();
        advance();
        referenceWatch.arm();
        if (!referenceWatch.swapped.load())
            loop.exec();
        if (qEnvironmentVariableIsSet("PELLARIS_BENCH_FRAME_STEPS") && referenceWatch.swapped.load())
            std::printf("  %s: to sync %.1f ms, to rendered %.1f ms, to swapped %.1f ms\n",
                        ofSegments ? "segments reference" : "reference", seconds(t0, referenceWatch.syncedAt) * 1e3,
                        seconds(t0, referenceWatch.renderedAt) * 1e3, seconds(t0, referenceWatch.swappedAt) * 1e3);
        return referenceWatch.swapped.load() ? seconds(t0, referenceWatch.swappedAt) : -1;
    }

    // Which reference the reference's window shows: the bare strips, or the segments of a frame of
    // the plot's lines. Set before a quiet spell, so no frame that is timed draws the change.
    void showReference(bool segments)
    {
        reference->setVisible(!segments);
        segmentArea->setVisible(segments);
    }

    // A reference frame with new data in the reference's window: the seconds from the request to
    // its swap, or -1 when none came. `settleFirst` false asks for it at once, as in a drag.
    double timeReferenceFrame(bool settleFirst = true)
    {
        return timeReference(false, settleFirst, [this] { reference->advance(); });
    }

    // The same for a reference frame of the segments a frame of the plot's lines drew.
    double timeSegmentFrame(const LinePlotLinesFrame &drawn, bool settleFirst = true)
    {
        return timeReference(true, settleFirst, [&] {
            segments->advance(drawn.lineVertices, drawn.itemWidth, drawn.itemHeight);
        });
    }

    // Starts `request` on a quiet window and returns when the frame that shows its result has
    // been swapped: the seconds from the request to that swap, or -1 when none came.
    template<class Request>
    double timeToFreshFrame(Request request, Arm arm = Arm::Bars, bool settleFirst = true)
    {
        if (settleFirst)
            settle();
        watch.reset();
        lineWatch.reset();
        arming = arm;
        waiting = true;
        QTimer ceiling;
        ceiling.setSingleShot(true);
        QObject::connect(&ceiling, &QTimer::timeout, &loop, &QEventLoop::quit);
        ceiling.start(120000);
        const auto t0 = Clock::now();
        request();
        if (!watch.swapped.load())
            loop.exec();
        waiting = false;
        barsSeconds = watch.armed.load() ? seconds(t0, watch.armedAt) : -1;
        cursorLineSeconds = lineWatch.swapped.load() ? seconds(t0, lineWatch.swappedAt) : -1;
        if (qEnvironmentVariableIsSet("PELLARIS_BENCH_FRAME_STEPS") && watch.swapped.load())
            std::printf("  %s: request to result %.1f ms, to sync %.1f ms, to rendered %.1f ms, to swapped %.1f ms\n",
                        arm == Arm::Bars ? "bars" : "cursor", seconds(t0, watch.armedAt) * 1e3,
                        seconds(t0, watch.syncedAt) * 1e3, seconds(t0, watch.renderedAt) * 1e3,
                        seconds(t0, watch.swappedAt) * 1e3);
        return watch.swapped.load() ? seconds(t0, watch.swappedAt) : -1;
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
        placeReference();
    }

    // The reference's window is the program window's size, the reference where the plot's data
    // area lies in it, the plot's segments where its lines item lies, clipped to that area.
    void placeReference()
    {
        referenceWindow->resize(window->size());
        const QRectF area = plot->mapRectToScene(QRectF(plot->plotDrawArea()));
        reference->setPosition(area.topLeft());
        reference->setSize(area.size());
        segmentArea->setPosition(area.topLeft());
        segmentArea->setSize(area.size());
        const QRectF linesArea = lines->mapRectToScene(QRectF(0, 0, lines->width(), lines->height()));
        segments->setPosition(linesArea.topLeft() - area.topLeft());
        segments->setSize(linesArea.size());
    }

    std::unique_ptr<ProgramObjects> objects;
    LogsDataPresenter *presenter = nullptr;
    KaQuickView *window = nullptr;
    LinePlot *plot = nullptr;
    LinePlotLines *lines = nullptr;
    std::unique_ptr<QQuickWindow> referenceWindow;
    ReferenceStrips *reference = nullptr;
    QQuickItem *segmentArea = nullptr;
    SegmentStrips *segments = nullptr;
    QEventLoop loop;
    bool waiting = false;
    Arm arming = Arm::Bars;
    Watch watch, lineWatch, referenceWatch;
    // Frames the window has swapped: on a software renderer each one takes cores from the open.
    std::atomic<int> frames{0}, referenceFrames{0};
    // The last request's seconds until its result was in the window's hands, and for a cursor move
    // until the frame with the cursor line at its new place was swapped.
    double barsSeconds = 0, cursorLineSeconds = -1;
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
    const double oursMedian = median(oursRuns), bareMedian = median(bareRuns);
    std::printf("; median %.3f s over %.3f s, ratio %.2f (target within 1.5x); means' ratio %.2f\n", oursMedian,
                bareMedian, oursMedian / bareMedian, ours / bare);
    std::fflush(stdout);
    std::printf("frames drawn while opening: %.0f a run\n", double(framesDuringOpen) / runs);
    state.counters["frames_while_opening"] = double(framesDuringOpen) / runs;
    state.counters["open_to_frame_s"] = oursMedian;
    state.counters["bare_open_s"] = bareMedian;
    state.counters["ratio"] = oursMedian / bareMedian;
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

struct Felt
{
    std::vector<double> frames;
    double mean() const
    {
        double sum = 0;
        for (double t : frames)
            sum += t;
        return frames.empty() ? 0 : sum / double(frames.size());
    }
    double median() const { return ::median(frames); }
    double percentile(double share) const
    {
        if (frames.empty())
            return 0;
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
    }
    void add(double t)
    {
        if (t >= 0)
            frames.push_back(t);
    }
};

// The felt figures of one log: each kind of request, and the reference frames drawn between them.
struct LogFelt
{
    Felt pan, zoom, cursor, cursorLine, reference;
    // The reference frames of the segments each pan and each zoom drew, after it.
    Felt panSegments, zoomSegments;
    double segments = 0;
    // What the pans drew: the vertices of the plot's lines and of their glow bands, summed.
    double lineVertices = 0, glowVertices = 0;
    int panFrames = 0;
    double ratio(const Felt &f) const { return reference.median() > 0 ? f.median() / reference.median() : 0; }
    // The pans' or the zooms' median over that of the frames of their own segments.
    double segmentsRatio(const Felt &f) const
    {
        const Felt &own = &f == &zoom ? zoomSegments : panSegments;
        return own.median() > 0 ? f.median() / own.median() : 0;
    }
};

// One block on one log: opened, shown over half its length, then in turn a pan by a hundredth of
// the view (turning at the ends), a zoom in or out by a fifth about the centre and a cursor move
// inside the view, each followed by a reference frame of the same window; a pan and a zoom also by
// a reference frame of the very segments their frame drew.
void feltBlock(Program &p, const QString &path, int steps, LogFelt &felt)
{
    if (p.open(path) < 0)
        return;
    p.setDataAreaWidth(kDataAreaWidth);
    const double start = p.presenter->leftXBoundary(), end = p.presenter->rightXBoundary();
    const double width = (end - start) / 2;
    p.timeToFreshFrame([&] {
        p.presenter->setVisibleWindowLeftAndRight(start, start + width);
        p.presenter->flushPendingNavigation();
    });
    const auto reference = [&] { felt.reference.add(p.timeReferenceFrame()); };
    double direction = 1;
    for (int i = 0; i < steps; ++i) {
        const double visible = p.presenter->navigationRightX() - p.presenter->navigationLeftX();
        if (p.presenter->navigationRightX() + visible / 100 > end)
            direction = -1;
        else if (p.presenter->navigationLeftX() - visible / 100 < start)
            direction = 1;
        felt.pan.add(p.timeToFreshFrame([&] {
            p.presenter->panVisibleWindowRelative(direction / 100);
            p.presenter->flushPendingNavigation();
        }));
        felt.lineVertices += double(p.lines->frame().lineVertices.size() / LineVertex::floatCount);
        felt.glowVertices += double(p.lines->frame().glowVertices.size() / GlowVertex::floatCount);
        ++felt.panFrames;
        const LinePlotLinesFrame panned = p.lines->frame();
        reference();
        felt.panSegments.add(p.timeSegmentFrame(panned));
        felt.segments += double(p.segments->segments());
        const double factor = i % 2 == 0 ? 0.8 : 1.25;
        felt.zoom.add(p.timeToFreshFrame([&] {
            p.presenter->zoomVisibleWindow(factor);
            p.presenter->flushPendingNavigation();
        }));
        const LinePlotLinesFrame zoomed = p.lines->frame();
        reference();
        felt.zoomSegments.add(p.timeSegmentFrame(zoomed));
        const double x = p.presenter->navigationLeftX()
            + (p.presenter->navigationRightX() - p.presenter->navigationLeftX()) * (i % 2 == 0 ? 0.45 : 0.55);
        felt.cursor.add(p.timeToFreshFrame([&] { p.presenter->moveCursor(x); }, Arm::CursorValues));
        felt.cursorLine.add(p.cursorLineSeconds);
        reference();
    }
    p.close();
}

void printFelt(const char *name, const LogFelt &hour, const LogFelt &minute, const Felt LogFelt::*kind)
{
    const double hourRatio = hour.ratio(hour.*kind), minuteRatio = minute.ratio(minute.*kind);
    std::printf("  %-11s hour log median %7.1f ms (mean %6.1f, 95th %6.1f) = %.2fx the reference; minute log median "
                "%7.1f ms (mean %6.1f, 95th %6.1f) = %.2fx; hour over minute %.2f\n",
                name, (hour.*kind).median() * 1e3, (hour.*kind).mean() * 1e3, (hour.*kind).percentile(0.95) * 1e3,
                hourRatio, (minute.*kind).median() * 1e3, (minute.*kind).mean() * 1e3,
                (minute.*kind).percentile(0.95) * 1e3, minuteRatio, minuteRatio > 0 ? hourRatio / minuteRatio : 0);
    if (kind == &LogFelt::pan || kind == &LogFelt::zoom) {
        const Felt &hourOwn = kind == &LogFelt::pan ? hour.panSegments : hour.zoomSegments;
        const Felt &minuteOwn = kind == &LogFelt::pan ? minute.panSegments : minute.zoomSegments;
        std::printf("  %-11s beside frames of its own segments: hour log %.1f ms = %.2fx, minute log %.1f ms = %.2fx\n",
                    "", hourOwn.median() * 1e3, hour.segmentsRatio(hour.*kind), minuteOwn.median() * 1e3,
                    minute.segmentsRatio(minute.*kind));
    }
}

// A pan, a zoom and a cursor move as felt: from the request until the window has swapped the frame
// that shows its result, beside the reference frame drawn in the same window between them. Targets:
// each within 2x the reference, the hour log within 2x the minute log.
void BM_FeltLatency(benchmark::State &state)
{
    Program &p = program();
    LogFelt hour, minute;
    const int blocks = qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_BLOCKS") > 0
        ? qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_BLOCKS")
        : 2;
    const int steps = qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_STEPS") > 0
        ? qEnvironmentVariableIntValue("PELLARIS_BENCH_PAN_STEPS")
        : 30;
    for (auto _ : state) {
        for (int block = 0; block < blocks; ++block) {
            // Which log goes first alternates from block to block.
            const bool hourFirst = block % 2 == 0;
            feltBlock(p, (hourFirst ? hourLog() : minuteLog()).path, steps, hourFirst ? hour : minute);
            feltBlock(p, (hourFirst ? minuteLog() : hourLog()).path, steps, hourFirst ? minute : hour);
        }
        state.SetIterationTime(hour.pan.mean());
    }
    std::printf("felt latency at %d px, %d channels, from the request until its frame is swapped (%zu and %zu steps); "
                "reference frame in a window of its own (%d line strips of %d vertices, new data each frame): median "
                "beside the hour log %.1f ms, beside the minute log %.1f ms; ratios of medians, targets within 2x the "
                "reference, hour over minute within 2x\n",
                p.plot->plotDrawArea().width(), kPlottedChannels, hour.pan.frames.size(), minute.pan.frames.size(),
                ReferenceStrips::kStrips, ReferenceStrips::kVertices, hour.reference.median() * 1e3,
                minute.reference.median() * 1e3);
    const auto perPan = [](const LogFelt &f, double LogFelt::*vertices) {
        return f.panFrames > 0 ? f.*vertices / f.panFrames : 0.0;
    };
    std::printf("  vertices a pan frame draws in the plot's lines (and glow bands): hour log %.0f (%.0f), minute log "
                "%.0f (%.0f); the reference frame %d\n",
                perPan(hour, &LogFelt::lineVertices), perPan(hour, &LogFelt::glowVertices),
                perPan(minute, &LogFelt::lineVertices), perPan(minute, &LogFelt::glowVertices),
                ReferenceStrips::kStrips * ReferenceStrips::kVertices);
    std::printf("  segments a pan frame's lines draw, which its second reference draws as bare strips: hour log %.0f, "
                "minute log %.0f; the reference frame %d\n",
                perPan(hour, &LogFelt::segments), perPan(minute, &LogFelt::segments),
                ReferenceStrips::kStrips * (ReferenceStrips::kVertices - 1));
    printFelt("pan", hour, minute, &LogFelt::pan);
    printFelt("zoom", hour, minute, &LogFelt::zoom);
    printFelt("cursor", hour, minute, &LogFelt::cursor);
    printFelt("cursor line", hour, minute, &LogFelt::cursorLine);
    std::fflush(stdout);
    state.counters["reference_ms"] = hour.reference.median() * 1e3;
    state.counters["hour_pan_ratio"] = hour.ratio(hour.pan);
    state.counters["minute_pan_ratio"] = minute.ratio(minute.pan);
    state.counters["hour_zoom_ratio"] = hour.ratio(hour.zoom);
    state.counters["minute_zoom_ratio"] = minute.ratio(minute.zoom);
    state.counters["segments_reference_ms"] = hour.panSegments.median() * 1e3;
    state.counters["hour_pan_segments_ratio"] = hour.segmentsRatio(hour.pan);
    state.counters["minute_pan_segments_ratio"] = minute.segmentsRatio(minute.pan);
    state.counters["hour_zoom_segments_ratio"] = hour.segmentsRatio(hour.zoom);
    state.counters["minute_zoom_segments_ratio"] = minute.segmentsRatio(minute.zoom);
    state.counters["hour_cursor_ratio"] = hour.ratio(hour.cursor);
    state.counters["minute_cursor_ratio"] = minute.ratio(minute.cursor);
}
BENCHMARK(BM_FeltLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A sustained drag on the hour log: pans of a two-hundredth of the view, each asked for as soon as
// the frame of the one before is swapped, so that one frame follows another with no pause, as
// under a moving mouse; then as many reference frames asked for the same way in the reference's
// window, and as many frames of the segments those drag steps drew, one after another, in the
// same order. The figures are the median steps and their ratios; target within 2x.
void BM_SustainedDrag(benchmark::State &state)
{
    Program &p = program();
    const int steps = qEnvironmentVariableIntValue("PELLARIS_BENCH_DRAG_STEPS") > 0
        ? qEnvironmentVariableIntValue("PELLARIS_BENCH_DRAG_STEPS")
        : 120;
    Felt drag, reference, segments;
    std::vector<LinePlotLinesFrame> dragged;
    for (auto _ : state) {
        if (p.open(hourLog().path) < 0) {
            state.SkipWithError("no frame from the log's bars");
            break;
        }
        p.setDataAreaWidth(kDataAreaWidth);
        const double start = p.presenter->leftXBoundary(), end = p.presenter->rightXBoundary();
        p.timeToFreshFrame([&] {
            p.presenter->setVisibleWindowLeftAndRight(start, start + (end - start) / 2);
            p.presenter->flushPendingNavigation();
        });
        // Rounds of the two, so that a change in the machine's load falls on both alike.
        for (int round = 0; round < 4; ++round) {
            p.settle();
            dragged.clear();
            for (int i = 0; i < steps / 4; ++i) {
                drag.add(p.timeToFreshFrame(
                    [&] {
                        p.presenter->panVisibleWindowRelative(round % 2 == 0 ? 0.005 : -0.005);
                        p.presenter->flushPendingNavigation();
                    },
                    Arm::Bars, false));
                dragged.push_back(p.lines->frame());
            }
            p.showReference(false);
            p.settle();
            for (int i = 0; i < steps / 4; ++i)
                reference.add(p.timeReferenceFrame(false));
            p.showReference(true);
            p.settle();
            for (const LinePlotLinesFrame &frame : dragged)
                segments.add(p.timeSegmentFrame(frame, false));
        }
        p.close();
        state.SetIterationTime(drag.median());
    }
    const double ratio = reference.median() > 0 ? drag.median() / reference.median() : 0;
    std::printf("sustained drag on the hour log, %zu steps: median %.1f ms (mean %.1f, 95th %.1f); reference frames "
                "asked for the same way, median %.1f ms (mean %.1f); ratio %.2f (target within 2x)\n",
                drag.frames.size(), drag.median() * 1e3, drag.mean() * 1e3, drag.percentile(0.95) * 1e3,
                reference.median() * 1e3, reference.mean() * 1e3, ratio);
    const double segmentsRatio = segments.median() > 0 ? drag.median() / segments.median() : 0;
    std::printf("  frames of the drag steps' own segments asked for the same way, median %.1f ms (mean %.1f); ratio "
                "%.2f\n",
                segments.median() * 1e3, segments.mean() * 1e3, segmentsRatio);
    std::fflush(stdout);
    state.counters["drag_ms"] = drag.median() * 1e3;
    state.counters["reference_ms"] = reference.median() * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["segments_reference_ms"] = segments.median() * 1e3;
    state.counters["segments_ratio"] = segmentsRatio;
}
BENCHMARK(BM_SustainedDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The road users take: the display's own platform (xcb under xvfb-run), its OpenGL, the
    // threaded render loop, as the program's start-up sets them.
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
