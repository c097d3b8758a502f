// One cursor move in dual-cursor mode: the cursor pane's rebuild (cursor line, 60 dashes, bar,
// label), the milestone layer's refresh with 40 boxes, and the preview strip's refresh (value range
// over three sections of 2,048 preview bars), layout and paint at 2,000 × 60. Target: under 4 ms.
// Also: the event layer's paint with 5,000 events of which 20 lie in the window.

#include "lineplotcursorpane.h"
#include "lineplotevents.h"
#include "lineplotmilestonelayer.h"
#include "lineplotvertexdata.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "previewplot.h"
#include "threadclock.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 2000, kPreviewHeight = 60, kPaneHeight = 600;
constexpr int kPreviewBars = 2048;
constexpr KavoriId::Raw kChannel = 0x600;

// A window normally calls updatePolish before it draws a frame. The item here sits in no window,
// so the using-declaration makes the method public and the timed loop calls it.
class Preview : public PreviewPlot
{
public:
    using PreviewPlot::updatePolish;
};

// A presenter driven by hand: its slots are invoked as if a log with three sections were open, so
// no log file is needed. Both benchmarks file their own data under the identifiers kept in laps.
struct Presenter
{
    Presenter() : presenter(nullptr, nullptr, clock, [this] { return std::make_unique<ManualTimer>(&clock); })
    {
        // Calls by name are matched at run time, so a wrong name or argument type still compiles
        // and the slot is just not run. The direct connection finishes the slot before the next
        // line.
        QMetaObject::invokeMethod(&presenter, "onLogOpenChanged", Qt::DirectConnection, Q_ARG(bool, true));
        LapIDToInt markers;
        for (int section = 0; section < 3; ++section) {
            laps.append(LapIdentifier{QStringLiteral("/logs/bench%1.klo").arg(section), 1});
            markers.insert(laps.last(), section);
        }
        QMetaObject::invokeMethod(&presenter, "onFileSummariesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<LogFileSummary>, {}), Q_ARG(LapIDToInt, markers),
                                  Q_ARG(QSet<LapIdentifier>, {}));
        report(1000, 3000, {2000, 1500});
    }

    void report(double left, double right, const QList<LogXValue> &cursors)
    {
        QMetaObject::invokeMethod(&presenter, "onCoordinateSystemChanged", Qt::DirectConnection,
                                  Q_ARG(LogXValue, 0.0), Q_ARG(LogXValue, 10000.0), Q_ARG(LogXValue, left),
                                  Q_ARG(LogXValue, right), Q_ARG(QList<LogXValue>, cursors), Q_ARG(double, 1.0),
                                  Q_ARG(QString, QStringLiteral("Time (s)")), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        clock.advance(std::chrono::seconds(1));
    }

    // Declared before the presenter, which takes it in its constructor: members are destroyed in
    // reverse order, so the clock outlives its user.
    ManualClock clock;
    LogsDataPresenter presenter;
    QList<LapIdentifier> laps;
};

void BM_CursorMove(benchmark::State &state)
{
    Presenter data;
    LogsDataPresenter &p = data.presenter;
    p.toggleDualCursorMode();
    // The constructor's report came before the toggle, so the same window and cursors are reported
    // once more after it.
    data.report(1000, 3000, {2000, 1500});

    QMap<LapIdentifier, SharedBars> previews;
    for (int section = 0; section < 3; ++section) {
        auto bars = std::make_shared<Bars>();
        for (int i = 0; i < kPreviewBars; ++i) {
            LogBar bar;
            // The bars start 10,000 / 2,048 = 4.88 apart and the second point lies 2 further on,
            // so they do not overlap: bar 0 covers 0 to 2, bar 1 starts at 4.88.
            const double x = i * 10000.0 / kPreviewBars;
            bar.addPoint(QPointF(x, std::sin(x * 1e-3 + section) * 100));
            bar.addPoint(QPointF(x + 2, std::cos(x * 1e-3 + section) * 90));
            bars->append(bar);
        }
        previews.insert(data.laps.at(section), bars);
    }
    // The inner parentheses keep the comma between the braces from splitting the macro's argument
    // in two.
    QMetaObject::invokeMethod(&p, "previewsUpdated", Qt::DirectConnection,
                              Q_ARG(ChannelIDToLapIDBars, (ChannelIDToLapIDBars{{KavoriId(kChannel), previews}})));

    LinePlotCursorPane pane;
    pane.setSize(QSizeF(kWidth + 100, kPaneHeight));
    pane.set_cursorColor(Qt::yellow);
    pane.set_plotDataArea(QRect(60, 20, kWidth, kPaneHeight - 60));
    pane.set_dataSource(&p);
    QList<LinePlotDrawing::RaceMilestonUIElement> boxes, highlighted;
    for (int i = 0; i < 40; ++i) {
        LinePlotDrawing::RaceMilestonUIElement element;
        element.rect = QRect(60 + i * 50, 2, 48, 14);
        element.label = QStringLiteral("S%1").arg(i);
        boxes.append(element);
        // The copy in boxes was taken before this flag is set, so box 20 gets its mark only in the
        // second list.
        element.highlighted = i == 20;
        highlighted.append(element);
    }

    Preview preview;
    preview.setSize(QSizeF(kWidth, kPreviewHeight));
    preview.set_backgroundColor(Qt::black);
    preview.set_foregroundColor(Qt::white);
    preview.set_cursorColor(Qt::yellow);
    preview.set_overlayPreviewColors({Qt::red, Qt::blue, Qt::green});
    preview.set_channelId(kChannel);
    preview.set_dataSource(&p);
    QImage image(kWidth, kPreviewHeight, QImage::Format_ARGB32_Premultiplied);

    double cursor = 1500;
    double wallMs = 0;
    bool flip = false;
    for (auto _ : state) {
        // Keeps the cursor inside the window of 1,000 to 3,000: from 1,500 it climbs in steps of 7
        // to 2,900, then restarts at 1,100. Later rounds turn back at 2,906.
        cursor = cursor >= 2900 ? 1100 : cursor + 7;
        const auto wallStart = std::chrono::steady_clock::now();
        const auto start = ThreadClock::now();
        // The presenter announces the move; the pane and the strip follow through their connections.
        emit p.cursorPositionChanged(cursor);
        // Alternates the lists, the highlighted one first, so each pass hands over elements that
        // differ from the last ones. A repeated list could count as no change and cost nothing.
        pane.set_milestoneUIElements((flip = !flip) ? highlighted : boxes);
        // Layout comes before paint, as in a window's frame; the paint below is to show the cursor
        // just announced.
        preview.updatePolish();
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the clock is read and before the next pass
            // fills the image.
            QPainter painter(&image);
            preview.paint(&painter);
        }
        state.SetIterationTime(std::chrono::duration<double>(ThreadClock::now() - start).count());
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["target_ms"] = 4;
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    state.counters["pane_line_vertices"] = double(pane.frame().lineVertices.size() / LineVertex::floatCount);
}
BENCHMARK(BM_CursorMove)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EventsPaint(benchmark::State &state)
{
    Presenter data;
    // 5,000 events over the whole log, every two x: the window 1,000 .. 1,040 holds 20 of them.
    QList<EventPoint> events;
    for (int i = 0; i < 5000; ++i) {
        EventPoint e;
        e.channelId = KavoriId(0x20000000 | (i % 4));
        // The positions are odd numbers, so none falls on a window edge: i = 500 gives 1,001, the
        // first inside 1,000 to 1,040, and i = 519 gives 1,039, the last.
        e.x = i * 2.0 + 1;
        events.append(e);
    }
    ChannelIdToProperties names;
    for (int k = 0; k < 4; ++k) {
        ChannelProperties record;
        record.name = QStringLiteral("Event %1").arg(k);
        names.insert(KavoriId(0x20000000 | k), record);
    }
    QMetaObject::invokeMethod(&data.presenter, "updateEventPoints", Qt::DirectConnection,
                              Q_ARG(LapIdentifier, data.laps.first()), Q_ARG(QList<EventPoint>, events),
                              Q_ARG(ChannelIdToProperties, names));
    LinePlotEvents layer;
    layer.setSize(QSizeF(kWidth + 100, kPaneHeight));
    layer.set_showAllEvents(true);
    layer.set_plotDataArea(QRect(60, 20, kWidth, kPaneHeight - 60));
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(60, 20, kWidth, kPaneHeight - 60);
    info.xMin = 1000;
    info.xMax = 1040;
    // Has to agree with the range and the data area set above: 2,000 pixels over 40 units are 50
    // per unit, which puts neighbouring events 100 pixels apart.
    info.pixelsPerX = kWidth / 40.0;
    layer.set_plotDrawingInformation(info);
    layer.set_overlayColors({Qt::white});
    layer.set_dataSource(&data.presenter);
    QImage image(kWidth + 100, kPaneHeight, QImage::Format_ARGB32_Premultiplied);
    // Filled once, outside the timing. Each pass paints over the one before, so the measured time
    // is the layer's paint alone.
    image.fill(Qt::transparent);

    double wallMs = 0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto start = ThreadClock::now();
        {
            QPainter painter(&image);
            layer.paint(&painter);
        }
        state.SetIterationTime(std::chrono::duration<double>(ThreadClock::now() - start).count());
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    state.counters["events"] = double(events.size());
}
BENCHMARK(BM_EventsPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, which picks its platform plugin
    // then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The benchmarks pass these types to slots by name, so they are registered before any
    // benchmark runs.
    registerAnalysisTypes();
    registerLogBarTypes();
    registerPlotDrawingTypes();
    LogsDataPresenter::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
