// The GPU XY plot without drawing: its properties, the keys and wheel acting
// on the data logger presenter, and the renderer's copies and vertex lists built from the logger's
// live data.
#include "datalogger.h"
#include "dataloggerpresenter.h"
#include "gpuxyplot.h"
#include "xyplotrenderer.h"

#include "manualtime.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {

// In decimal x is 4096 and y is 8192, the forms used in the QML test. An id of 0 marks an empty
// slot, and 0x4000 in the tables is a channel that is never recorded.
constexpr KavoriId::Raw xId = 0x1000, yId = 0x2000, zId = 0x3000;

// The data logger's presenter, handing out fewer samples of y than the logger holds when asked.
class TrimmingPresenter : public DataLoggerPresenter
{
public:
    using DataLoggerPresenter::DataLoggerPresenter;
    // Counted in samples, not floats; 0 leaves y complete.
    size_t dropFromY = 0;

    // Being virtual, it serves the renderer and the fetched() helper alike, so both see the same
    // shortened y.
    void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) override
    {
        DataLoggerPresenter::fillSeries(index, id, out);
        // Samples lie flat as time, value, time, value, so 60 dropped samples are 120 floats taken
        // from the front. The minimum keeps the erase inside the vector when there are fewer.
        if (id == yId)
            out.second.erase(out.second.begin(), out.second.begin() + qsizetype(std::min(out.second.size(), 2 * dropFromY)));
    }
};

// A live logger on a hand-moved clock with a presenter over it.
struct Rig
{
    // The order of the members matters: the logger takes the clock and the presenter takes the
    // logger, so each must exist before the next and outlive it.
    ManualClock clock;
    DataLogger logger{nullptr, nullptr, clock};
    TrimmingPresenter presenter{&logger, nullptr};

    // Every 10 ms from 0 to 2000: x = t / 100, y = 2x + 1, z = -x.
    void record()
    {
        // 201 steps, over which x runs from 0 to 20, y from 1 to 41 and z from 0 to -20.
        for (TimestampMs t = 0; t <= 2000; t += 10) {
            const double x = double(t) / 100;
            // All three channels share each time stamp, so the same index means the same moment in
            // every channel. Pairing x with y by index relies on this.
            logger.appendSamples(t, {{KavoriId(xId), QVariant(x)}, {KavoriId(yId), QVariant(2 * x + 1)},
                                     {KavoriId(zId), QVariant(-x)}});
        }
        // Delivers events queued by the appends before anything reads the data.
        QCoreApplication::processEvents();
    }
    // The recording held still on the window 500 … 1500.
    void stopped()
    {
        // Records first, so that the window is set over data that is already there and no later
        // sample moves it.
        record();
        presenter.set_paused(true);
        presenter.set_followNewData(false);
        presenter.setWindow(500, 1500);
    }
};

// The samples of a channel as the presenter hands them out: (time, value) pairs.
std::vector<float> fetched(DataLoggerPresenter &presenter, KavoriId::Raw id)
{
    PlotSeriesData data;
    // Passes through the trimming override, so a y that was cut short is returned short here as
    // well.
    presenter.fillSeries(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, id, data);
    return data.second;
}

// The values of the pairs.
QList<float> valuesOf(const std::vector<float> &pairs)
{
    QList<float> out;
    // Starts at 1 and steps by 2 to skip the times.
    for (size_t k = 1; k < pairs.size(); k += 2)
        out << pairs[k];
    return out;
}

// Copies the raw bits for an exact comparison. Packed colours sit among the floats, and a pattern
// such as 0xFFFFFFFF is a NaN, which would differ from itself when compared as a number.
QByteArray bytes(const QList<float> &list)
{
    return QByteArray(reinterpret_cast<const char *>(list.constData()), list.size() * qsizetype(sizeof(float)));
}

// Runs the copying step by hand, with no window or scene graph. The cast is there because
// synchronize() takes a non-const item; the caller owns the renderer returned.
std::unique_ptr<XYPlotRenderer> synchronized(const GpuXyPlot &plot)
{
    auto renderer = std::make_unique<XYPlotRenderer>();
    renderer->synchronize(const_cast<GpuXyPlot *>(&plot));
    return renderer;
}

// The vertices of a list as (x, y, packed colour).
struct Vertex
{
    float x, y;
    // Red is in the highest byte and alpha in the lowest, so opaque red is 0xFF0000FF and 0 is
    // fully transparent.
    quint32 color;
};

// Three floats make one vertex. The third is a colour stored as a float's bits and is turned back
// into an integer here; an incomplete group at the end would be left out.
QList<Vertex> vertices(const QList<float> &flat)
{
    QList<Vertex> out;
    for (qsizetype k = 0; k + 2 < flat.size(); k += 3)
        out.append({flat[k], flat[k + 1], XYPlotRenderer::floatAsPacked(flat[k + 2])});
    return out;
}

// Nine horizontal and nine vertical lines of three vertices each, 54 in all. What follows the grid
// in the line list starts at this index.
constexpr int gridVertices = 18 * 3;

} // namespace

class tst_GpuXyPlot : public QObject
{
    Q_OBJECT

private slots:
    void properties();
    void input_data();
    void input();
    void ranges_data();
    void ranges();
    void gridAndSeries_data();
    void gridAndSeries();
    void cursor_data();
    void cursor();
    void withoutPresenterKeepsTheLastFrame();
    void fromQml();
};

void tst_GpuXyPlot::properties()
{
    GpuXyPlot plot;
    QCOMPARE(plot.presenter(), nullptr);
    QVERIFY(!plot.backgroundColor().isValid());
    QVERIFY(!plot.gridlineColor().isValid());
    QCOMPARE(plot.autoscaleIndex(), 0);
    QVERIFY(plot.antialiasing());
    QVERIFY(plot.flags().testFlag(QQuickItem::ItemIsFocusScope));
    // Counts only the properties the class itself declares, so adding or removing one means
    // changing the 14.
    QCOMPARE(plot.metaObject()->propertyOffset() + 14, plot.metaObject()->propertyCount());

    QSignalSpy ids(&plot, &GpuXyPlot::plottedIdsChanged);
    QVERIFY(plot.set_plottedIds({yId, 0}));
    // An equal list is no change, so the count below stays at 1.
    QVERIFY(!plot.set_plottedIds({yId, 0}));
    QCOMPARE(ids.count(), 1);
    QCOMPARE(ids.at(0).at(0).value<GpuXyPlot::IdList>(), GpuXyPlot::IdList({yId, 0}));
    QSignalSpy disable(&plot, &GpuXyPlot::disableRenderingChanged);
    // Goes through the meta-object, as QML does, and still has to emit the signal.
    QVERIFY(plot.setProperty("disableRendering", true));
    QCOMPARE(disable.count(), 1);

    // A presenter that goes away leaves the plot without one.
    auto rig = std::make_unique<Rig>();
    QVERIFY(plot.set_presenter(&rig->presenter));
    // Destroys the presenter while the plot still points to it.
    rig.reset();
    QCOMPARE(plot.presenter(), nullptr);
}

void tst_GpuXyPlot::input_data()
{
    QTest::addColumn<int>("key"); // 0: a wheel turn of delta
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QByteArray>("slot"); // empty: nothing happens
    QTest::addColumn<double>("argument");
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 0 << QByteArray("zoom") << 1.0;
    // Shift makes the step ten times as large, as in the pan and cursor rows.
    QTest::newRow("shift up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << 0 << QByteArray("zoom") << 10.0;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 0 << QByteArray("zoom") << -1.0;
    QTest::newRow("ctrl left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << 0 << QByteArray("pan") << -1.0;
    QTest::newRow("ctrl shift right") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0
                                      << QByteArray("pan") << 10.0;
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << 0 << QByteArray("panCursor") << 1.0;
    QTest::newRow("shift left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << 0 << QByteArray("panCursor")
                                << -10.0;
    QTest::newRow("other key") << int(Qt::Key_A) << 0 << 0 << QByteArray() << 0.0;
    QTest::newRow("wheel up") << 0 << 0 << 120 << QByteArray("zoom") << 2.0;
    // Only the direction of the turn counts: -15 gives the same size of step as 120 does.
    QTest::newRow("wheel down") << 0 << 0 << -15 << QByteArray("zoom") << -2.0;
    QTest::newRow("wheel sideways") << 0 << 0 << 0 << QByteArray() << 0.0;
}

void tst_GpuXyPlot::input()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, delta);
    QFETCH(QByteArray, slot);
    QFETCH(double, argument);
    // The plot acts on one presenter; its twin gets the expected call directly.
    Rig rig, twin;
    // Both rigs go through identical steps, so the plot's input is the only thing that can set
    // them apart from the expected call.
    rig.stopped();
    twin.stopped();
    rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 800);
    twin.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 800);
    // The slot is called by name. A name or argument type that does not exist makes invokeMethod
    // return false, so a mistake in the table shows up here.
    if (!slot.isEmpty())
        QVERIFY(QMetaObject::invokeMethod(&twin.presenter, slot.constData(), Q_ARG(double, argument)));

    GpuXyPlot plot;
    plot.set_presenter(&rig.presenter);
    // Starts listening after the setup, so only the event's own updates are counted.
    QSignalSpy updated(&rig.presenter, &PlotDataSource::updated);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (key != 0) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(&plot, &press);
    } else {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &wheel);
    }
    // An update has to come exactly when the row names a slot.
    QCOMPARE(updated.isEmpty(), slot.isEmpty());
    QCOMPARE(rig.presenter.windowStartTimeMs(), twin.presenter.windowStartTimeMs());
    QCOMPARE(rig.presenter.windowEndTimeMs(), twin.presenter.windowEndTimeMs());
    QCOMPARE(rig.presenter.cursorTimeMs(), twin.presenter.cursorTimeMs());
    if (!slot.isEmpty()) {
        // The call had an effect, so the comparison says which call it was.
        const bool moved = rig.presenter.windowStartTimeMs() != 500 || rig.presenter.windowEndTimeMs() != 1500
            || rig.presenter.cursorTimeMs() != 800;
        QVERIFY(moved);
    }
}

void tst_GpuXyPlot::ranges_data()
{
    QTest::addColumn<KavoriId::Raw>("xChannel");
    QTest::addColumn<bool>("autoScaleX");
    QTest::addColumn<int>("autoscaleIndex");
    QTest::addColumn<bool>("xFromData");
    QTest::addColumn<bool>("valuesFromData");
    QTest::newRow("fixed") << xId << false << -1 << false << false;
    QTest::newRow("x autoscaled") << xId << true << -1 << true << false;
    // Asking for autoscaling is not enough: with no samples to measure, the fixed x limits stay in
    // force.
    QTest::newRow("x channel without samples") << KavoriId::Raw(0x4000) << true << -1 << false << false;
    QTest::newRow("no x channel") << KavoriId::Raw(0) << true << -1 << false << false;
    // Slot 1 is y, because the test plots z first and y second.
    QTest::newRow("values from slot 1") << xId << false << 1 << false << true;
    // With two slots the last valid index is 1, so 2 falls back to the fixed values just as -1
    // does.
    QTest::newRow("index equal to the slots") << xId << false << 2 << false << false;
}

void tst_GpuXyPlot::ranges()
{
    QFETCH(KavoriId::Raw, xChannel);
    QFETCH(bool, autoScaleX);
    QFETCH(int, autoscaleIndex);
    QFETCH(bool, xFromData);
    QFETCH(bool, valuesFromData);
    Rig rig;
    rig.stopped();
    GpuXyPlot plot;
    plot.set_presenter(&rig.presenter);
    plot.set_xChannelId(xChannel);
    plot.set_autoScaleX(autoScaleX);
    // The fixed limits lie outside the recorded data, where x stays within 0 to 20 and y within 1
    // to 41, so a range taken from the wrong source cannot pass unnoticed.
    plot.set_xValueMin(-3);
    plot.set_xValueMax(30);
    plot.set_valueMin(-1);
    plot.set_valueMax(50);
    plot.set_autoscaleIndex(autoscaleIndex);
    plot.set_plottedIds({zId, yId});

    const auto renderer = synchronized(plot);
    if (xFromData) {
        const QList<float> x = valuesOf(fetched(rig.presenter, xId));
        QVERIFY(!x.isEmpty());
        QCOMPARE(renderer->xValues(), x);
        // The limits are those of the samples the presenter hands out, with no margin added.
        QCOMPARE(renderer->xStart(), *std::min_element(x.cbegin(), x.cend()));
        QCOMPARE(renderer->xEnd(), *std::max_element(x.cbegin(), x.cend()));
        QVERIFY(renderer->xEnd() != 30.0f);
    } else {
        QCOMPARE(renderer->xStart(), -3.0f);
        QCOMPARE(renderer->xEnd(), 30.0f);
    }
    if (valuesFromData) {
        // The presenter works out the range in double; the renderer keeps it as float, hence the
        // casts below.
        const auto [low, high] = rig.presenter.valueRange(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, yId);
        QVERIFY(low < high);
        QCOMPARE(renderer->valueLow(), float(low));
        QCOMPARE(renderer->valueHigh(), float(high));
    } else {
        QCOMPARE(renderer->valueLow(), -1.0f);
        QCOMPARE(renderer->valueHigh(), 50.0f);
    }
}

void tst_GpuXyPlot::gridAndSeries_data()
{
    QTest::addColumn<bool>("connectPoints");
    QTest::addColumn<int>("dropFromY");
    QTest::newRow("points") << false << 0;
    QTest::newRow("lines") << true << 0;
    // Fewer y samples than x ones: the series pairs by index up to the shorter list.
    QTest::newRow("points, fewer y samples") << false << 60;
    QTest::newRow("lines, fewer y samples") << true << 60;
}

void tst_GpuXyPlot::gridAndSeries()
{
    QFETCH(bool, connectPoints);
    QFETCH(int, dropFromY);
    Rig rig;
    rig.stopped();
    // Set before synchronized(), since that is when the renderer fetches its samples.
    rig.presenter.dropFromY = size_t(dropFromY);
    GpuXyPlot plot;
    plot.set_presenter(&rig.presenter);
    plot.set_xChannelId(xId);
    // Ranges of 20 and 10 put the grid on round numbers: a tenth is 2 along x and 1 along y.
    plot.set_xValueMin(0);
    plot.set_xValueMax(20);
    plot.set_valueMin(0);
    plot.set_valueMax(10);
    plot.set_autoscaleIndex(-1);
    plot.set_connectPoints(connectPoints);
    plot.set_gridlineColor(QColor(10, 20, 30, 40));
    // Slot 1 is empty; slot 2 has no colour of its own.
    plot.set_plottedIds({yId, 0, zId});
    // Two colours for three slots: the third falls back to white, as checked below.
    plot.set_plottedColors({QColor(Qt::red), QColor(Qt::green)});

    const auto renderer = synchronized(plot);
    const std::vector<float> xPairs = fetched(rig.presenter, xId);
    QCOMPARE(renderer->xValues(), valuesOf(xPairs));
    const qsizetype xCount = renderer->xValues().size();
    QVERIFY(xCount > 100);
    QCOMPARE(renderer->xTimes().size(), xCount);
    QCOMPARE(renderer->xTimes().first(), xPairs.front());
    QCOMPARE(renderer->series().at(0).values, valuesOf(fetched(rig.presenter, yId)));
    QCOMPARE(renderer->series().size(), 3);
    // An empty slot keeps its place in the list, so the colours still line up with the slots.
    QVERIFY(renderer->series().at(1).values.isEmpty());
    const qsizetype yCount = renderer->series().at(0).values.size();
    QCOMPARE(yCount, xCount - dropFromY);
    QCOMPARE(renderer->series().at(2).values.size(), xCount);
    QCOMPARE(renderer->series().at(2).color, QColor(Qt::white));

    const QList<Vertex> lines = vertices(renderer->buildLineVertices());
    const QList<Vertex> points = vertices(renderer->buildPointVertices());
    // Grid: nine horizontal lines, then nine vertical ones, alternating in direction, each ended by
    // a transparent vertex.
    QVERIFY(lines.size() >= gridVertices);
    // The colour 10, 20, 30, 40 set above, one byte each from red to alpha.
    const quint32 grid = 0x0A141E28;
    for (int i = 0; i < 9; ++i) {
        const Vertex &a = lines[3 * i], &b = lines[3 * i + 1], &end = lines[3 * i + 2];
        QCOMPARE(a.y, float(i + 1));
        QCOMPARE(a.x, i % 2 == 0 ? -1000.0f : 1020.0f);
        QCOMPARE(b.x, i % 2 == 0 ? 1020.0f : -1000.0f);
        QCOMPARE(a.color, grid);
        QCOMPARE(b.color, grid);
        QCOMPARE(end.color, 0u);
        // The vertical lines begin after nine horizontal ones of three vertices, at 27. The first
        // is at x = 2 and starts from -1000, the second at x = 4 and starts from 10 + 1000.
        const Vertex &v = lines[27 + 3 * i];
        QCOMPARE(v.x, 2.0f * float(i + 1));
        QCOMPARE(v.y, i % 2 == 0 ? -1000.0f : 1010.0f);
    }

    // The shorter list decides: 200 x samples with 60 dropped from y would give 140 points.
    const qsizetype n0 = std::min(xCount, yCount);
    const QList<Vertex> &series = connectPoints ? lines : points;
    const qsizetype first = connectPoints ? gridVertices : 0;
    // A connected series has one transparent vertex before it and one after it, so the strip can
    // jump to the next series without a visible line.
    const qsizetype perSlot0 = n0 + (connectPoints ? 2 : 0);
    const qsizetype perSlot2 = xCount + (connectPoints ? 2 : 0);
    // The recording is held still, so the cursor line ends the strip.
    const qsizetype cursor = connectPoints ? 4 : 0;
    // Two points of x and y, which become four vertices in the strip once the transparent ends are
    // added.
    QCOMPARE(renderer->cursorLine().size(), 4);
    // The empty slot 1 adds nothing, not even transparent vertices.
    QCOMPARE(series.size(), first + perSlot0 + perSlot2 + cursor);
    if (connectPoints) {
        QVERIFY(points.isEmpty());
        QCOMPARE(series[first].color, 0u);
        QCOMPARE(series[first + perSlot0 - 1].color, 0u);
        // The closing vertex takes the last x of the whole list, even when y ran out earlier;
        // being transparent, it is not seen there.
        QCOMPARE(series[first + perSlot0 - 1].x, renderer->xValues().last());
    } else {
        // Without connected points the line list is left with the grid and the cursor.
        QCOMPARE(lines.size(), gridVertices + 4);
    }
    const qsizetype s0 = first + (connectPoints ? 1 : 0);
    QCOMPARE(series[s0].color, 0xFF0000FFu);
    // Pairing starts at index 0 on both sides, so a y shortened at the front is still matched with
    // the first x.
    QCOMPARE(series[s0].x, renderer->xValues().first());
    QCOMPARE(series[s0].y, renderer->series().at(0).values.first());
    QCOMPARE(series[s0 + n0 - 1].y, renderer->series().at(0).values.at(n0 - 1));
    // White appears right after the vertices of slot 0, which shows that slot 2 follows it
    // directly.
    QCOMPARE(series[first + perSlot0 + (connectPoints ? 1 : 0)].color, 0xFFFFFFFFu);
}

void tst_GpuXyPlot::cursor_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<KavoriId::Raw>("xChannel");
    QTest::addColumn<double>("cursorTime");
    QTest::addColumn<double>("cursorX"); // NaN: no cursor line
    const double none = qQNaN();
    QTest::newRow("following") << true << xId << 1234.0 << none;
    QTest::newRow("no x channel") << false << KavoriId::Raw(0) << 1234.0 << none;
    QTest::newRow("x channel without samples") << false << KavoriId::Raw(0x4000) << 1234.0 << none;
    // Samples lie at 1230 and 1240; 1240 is 3 ms away against 7, and its x is 1240 / 100 = 12.4.
    QTest::newRow("nearest sample") << false << xId << 1237.0 << 12.4;
    // 1235 is 5 ms from both neighbours, and the one at 1230 wins with x = 12.3.
    QTest::newRow("tie keeps the earlier") << false << xId << 1235.0 << 12.3;
    // 100 ms is before the window's start at 500, yet the sample at that time is found: the search
    // covers the samples handed out, not just those in the window.
    QTest::newRow("early in the samples") << false << xId << 100.0 << 1.0;
}

void tst_GpuXyPlot::cursor()
{
    QFETCH(bool, follow);
    QFETCH(KavoriId::Raw, xChannel);
    QFETCH(double, cursorTime);
    QFETCH(double, cursorX);
    Rig rig;
    rig.stopped();
    rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, cursorTime);
    // Comes after the cursor is placed, so the following row shows that the line is suppressed
    // although a cursor time was set.
    rig.presenter.set_followNewData(follow);
    GpuXyPlot plot;
    plot.set_presenter(&rig.presenter);
    plot.set_xChannelId(xChannel);
    // Keeps the value range at the fixed -2 to 8, which the cursor line has to span.
    plot.set_autoscaleIndex(-1);
    plot.set_valueMin(-2);
    plot.set_valueMax(8);

    const auto renderer = synchronized(plot);
    if (qIsNaN(cursorX)) {
        QVERIFY(renderer->cursorLine().isEmpty());
        return;
    }
    const QList<float> line = renderer->cursorLine();
    QCOMPARE(line.size(), 4);
    QCOMPARE(line[0], float(cursorX));
    QCOMPARE(line[2], float(cursorX));
    // The line runs from the high value down to the low one.
    QCOMPARE(line[1], 8.0f);
    QCOMPARE(line[3], -2.0f);
    const QList<Vertex> lines = vertices(renderer->buildLineVertices());
    // Transparent at both ends, so that the joins to it stay unseen.
    QCOMPARE(lines.size(), gridVertices + 4);
    // The transparent vertices repeat the position of the visible end next to them: 8 at the top,
    // -2 at the bottom.
    QCOMPARE(lines[gridVertices].color, 0u);
    QCOMPARE(lines[gridVertices].y, 8.0f);
    QCOMPARE(lines[gridVertices + 1].color, XYPlotRenderer::cursorColor);
    QCOMPARE(lines[gridVertices + 2].color, XYPlotRenderer::cursorColor);
    QCOMPARE(lines[gridVertices + 2].y, -2.0f);
    QCOMPARE(lines[gridVertices + 3].color, 0u);
}

void tst_GpuXyPlot::withoutPresenterKeepsTheLastFrame()
{
    Rig rig;
    rig.record();
    GpuXyPlot plot;
    plot.set_presenter(&rig.presenter);
    plot.set_xChannelId(xId);
    plot.set_plottedIds({yId});
    plot.set_autoscaleIndex(-1);
    plot.set_xValueMax(20);
    plot.set_valueMax(10);
    // One renderer is used for both synchronizations, since the test is about what it keeps from
    // the first.
    XYPlotRenderer renderer;
    renderer.synchronize(&plot);
    const QByteArray before = bytes(renderer.buildPointVertices());
    // Two empty lists would also compare equal, so there must be something to keep.
    QVERIFY(!before.isEmpty());
    plot.set_presenter(nullptr);
    // Changes a limit after the presenter is gone; had the renderer copied it, xEnd() would be 40
    // instead of 20.
    plot.set_xValueMax(40);
    renderer.synchronize(&plot);
    QCOMPARE(bytes(renderer.buildPointVertices()), before);
    QCOMPARE(renderer.xEnd(), 20.0f);
}

void tst_GpuXyPlot::fromQml()
{
    // Has to be registered before the component is compiled, or the import in the source below
    // would fail.
    qmlRegisterType<GpuXyPlot>("GpuXyPlotTest", 1, 0, "GpuXyPlot");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport GpuXyPlotTest 1.0\n"
                      "GpuXyPlot { plottedIds: [8192, 0]; plottedColors: ['red', '#8000ff00']; xChannelId: 4096;"
                      " gridlineColor: 'grey'; autoscaleIndex: -1 }",
                      QUrl());
    // create() hands the object over to the caller, so it is owned here and is destroyed before
    // the component and the engine.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    const auto *plot = qobject_cast<GpuXyPlot *>(object.get());
    QVERIFY(plot);
    QCOMPARE(plot->plottedIds(), GpuXyPlot::IdList({yId, 0}));
    // In QML an eight-digit colour starts with alpha: 80 is 128, followed by red 00, green ff and
    // blue 00.
    QCOMPARE(plot->plottedColors(), GpuXyPlot::ColorList({QColor(Qt::red), QColor(0, 255, 0, 128)}));
    QCOMPARE(plot->xChannelId(), xId);
    QCOMPARE(plot->autoscaleIndex(), -1);
}

QTEST_MAIN(tst_GpuXyPlot)
#include "tst_gpuxyplot.moc"
