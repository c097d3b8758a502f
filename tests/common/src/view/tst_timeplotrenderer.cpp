// The live time plot's renderer: what it takes from the item and the presenter, the one vertex
// stream it lays out, and a frame drawn through OpenGL under Xvfb.
#include "datalogger.h"
#include "dataloggerpresenter.h"
#include "gputimeplot.h"
#include "timeplotrenderer.h"

#include <QDir>
#include <QQuickWindow>
#include <QtTest>

#include <bit>
#include <map>

namespace {

// The data logger's presenter with scripted traces and ranges; its window is the real one's,
// paused on 5000 … 15000 ms of a logger holding 0 … 20000 ms.
class ScriptedPresenter : public DataLoggerPresenter
{
public:
    // Fills the logger with 21 samples a second apart and then freezes the window, so that times
    // in the tests can be given relative to a fixed end at 15000 ms.
    explicit ScriptedPresenter(DataLogger *logger) : DataLoggerPresenter(logger, nullptr)
    {
        for (TimestampMs t = 0; t <= 20000; t += 1000)
            logger->appendSamples(t, {{KavoriId(1), QVariant(1.0)}});
        // Handles whatever events the appends left pending before following is turned off, so none
        // of them arrives after the window has been set.
        QCoreApplication::processEvents();
        set_followNewData(false);
        set_paused(true);
        setWindow(5000, 15000);
        // Relative to the window's end this cursor lies at 12000 - 15000 = -3000, the x the stream
        // tests expect.
        setCursorFromTimeValue(INDEX_REALTIME_FIXED_WINDOW, 12000);
    }

    // Interleaved x, y pairs by raw id, with x in ms before the window's end: {-9000, 20, -1000,
    // 40} is two points, not four.
    std::map<KavoriId::Raw, std::vector<float>> realtime;
    std::map<KavoriId::Raw, std::vector<float>> reference;
    // Low and high by raw id; an id without an entry gets 0 to 100 from valueRange().
    std::map<KavoriId::Raw, std::pair<double, double>> ranges;
    bool referenceAvailable = false;
    std::optional<ColorPair> override;
    // Every id valueRange() is asked for, in order and with repeats, so a test can tell a range
    // that was asked for from a fixed one with the same numbers.
    QList<KavoriId::Raw> rangesAsked;

    // Replaces the point list as a whole, also with an empty one for an unscripted id, so a trace
    // from an earlier frame cannot linger in a reused record. Each index but the reference reads
    // the realtime map.
    void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) override
    {
        const auto &traces = index == INDEX_REFERENCE ? reference : realtime;
        const auto found = traces.find(id);
        out.second = found != traces.end() ? found->second : std::vector<float>{};
    }
    std::pair<double, double> valueRange(DataIndex, KavoriId::Raw id) override
    {
        rangesAsked << id;
        const auto found = ranges.find(id);
        return found != ranges.end() ? found->second : std::pair<double, double>{0, 100};
    }
    Availability availability() override
    {
        // Value-initialised, so each index not set below counts as unavailable.
        Availability available{};
        available[INDEX_REALTIME_FIXED_WINDOW] = true;
        available[INDEX_REFERENCE] = referenceAvailable;
        return available;
    }
    // Gives the same pair for every index. The reference tests rely on this to show that realtime
    // traces keep their own colours even while an override is offered.
    std::optional<ColorPair> colorOverride(DataIndex) override { return override; }
};

// A plot wired to the scripted presenter, with a renderer driven by hand and no window. The member
// order matters: the presenter's constructor already writes to the logger, and the plot, which is
// given the presenter's address, is destroyed before it.
struct Rig
{
    DataLogger logger{nullptr};
    ScriptedPresenter presenter{&logger};
    GpuTimePlot plot;
    PlotRenderer renderer;

    Rig()
    {
        plot.set_presenter(&presenter);
        plot.set_valueMin(0);
        plot.set_valueMax(100);
        // A negative index selects the fixed 0 to 100 range, so the presenter's ranges stay out of
        // tests that don't set another index.
        plot.set_autoscaleIndex(-1);
        plot.set_gridlineColor(QColor(40, 50, 60));
    }
    // Runs one frame's work in the order it needs: the state is taken from the plot first, then
    // the stream is laid out from it. The next call rebuilds the stream behind the returned
    // reference, so tests that compare frames copy it through verticesOf() first.
    const std::vector<quint32> &frame()
    {
        renderer.synchronizePlot(plot);
        return renderer.buildVertices();
    }
};

// One vertex as the stream holds it: three 32-bit words, 12 bytes. Comparison is exact, which
// works because the expected coordinates are whole numbers that a float represents precisely.
struct Vertex
{
    float x;
    float y;
    quint32 color;
    bool operator==(const Vertex &) const = default;
};

// Reads the raw words back as vertices. The coordinates are stored as float bit patterns, so they
// are bit-cast; a numeric conversion would give huge integers instead.
QList<Vertex> verticesOf(const std::vector<quint32> &words)
{
    QList<Vertex> out;
    // Written as i + 2 < size so that an empty stream ends the loop at once; size - 2 would wrap
    // around in unsigned arithmetic.
    for (std::size_t i = 0; i + 2 < words.size(); i += 3)
        out.append({std::bit_cast<float>(words[i]), std::bit_cast<float>(words[i + 1]), words[i + 2]});
    return out;
}

// Every second value of an interleaved list: offset 0 gives the x values, offset 1 the y values.
QList<float> evenOf(const std::vector<float> &pairs, int offset)
{
    QList<float> out;
    for (std::size_t i = std::size_t(offset); i < pairs.size(); i += 2)
        out.append(pairs[i]);
    return out;
}

// Grids and cursor of the rig's window with no traces: 18 + 1 + 18 + 1 + 3 vertices.
constexpr int kFrameWithoutTraces = 41;

} // namespace

class tst_TimePlotRenderer : public QObject
{
    Q_OBJECT

private slots:
    void packColor_data();
    void packColor();
    void verticalGrid_data();
    void verticalGrid();
    void horizontalGrid();
    void valueScale_data();
    void valueScale();
    void streamWithoutTraces();
    void traces();
    void referenceTraces_data();
    void referenceTraces();
    void followingHasNoCursor();
    void loggedTrace();
    void keepsGeometryWithoutPresenter();
    void drawnFrame();
};

// The expected words hold red in the highest byte, then green, blue and alpha: 140, 140, 140, 220
// is 8C 8C 8C DC.
void tst_TimePlotRenderer::packColor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<quint32>("word");
    QTest::newRow("opaque yellow") << QColor(255, 255, 0) << quint32(0xFFFF00FF);
    QTest::newRow("grey with alpha") << QColor(140, 140, 140, 220) << quint32(0x8C8C8CDC);
    QTest::newRow("transparent") << QColor(Qt::transparent) << quint32(0);
    QTest::newRow("from HSV") << QColor::fromHsv(0, 255, 255) << quint32(0xFF0000FF);
    QTest::newRow("invalid: opaque black") << QColor() << quint32(0x000000FF);
}

void tst_TimePlotRenderer::packColor()
{
    QFETCH(QColor, color);
    QTEST(PlotRenderer::packColor(color), "word");
}

// Lines count back from the window's end at 0, and one fewer is expected than the whole divisions
// that fit: 10000 by 1000 holds ten and gives nine, 2500 by 1000 holds two and gives one.
void tst_TimePlotRenderer::verticalGrid_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("division");
    QTest::addColumn<QList<float>>("xs");
    const QList<float> nine{-1000, -2000, -3000, -4000, -5000, -6000, -7000, -8000, -9000};
    QTest::newRow("10000 ms by 1000") << 10000.0 << 1000.0 << nine;
    QTest::newRow("10500 ms by 1000: the same nine") << 10500.0 << 1000.0 << nine;
    QTest::newRow("1000 ms by 1000: none") << 1000.0 << 1000.0 << QList<float>{};
    QTest::newRow("2500 ms by 1000") << 2500.0 << 1000.0 << QList<float>{-1000};
    QTest::newRow("empty window") << 0.0 << 1000.0 << QList<float>{};
    // 10.9 becomes 10, which fits three times into 30.9, so two lines remain at -10 and -20.
    QTest::newRow("division truncated to whole ms") << 30.9 << 10.9 << QList<float>{-10, -20};
    // Half a millisecond truncates to 0, a step that could never advance; the expected result is
    // no lines at all.
    QTest::newRow("division below 1 ms: none") << 10000.0 << 0.5 << QList<float>{};
}

void tst_TimePlotRenderer::verticalGrid()
{
    QFETCH(double, total);
    QFETCH(double, division);
    QFETCH(QList<float>, xs);
    PlotRenderer renderer;
    renderer.buildGrids(total, division, 10, 30);
    const std::vector<float> &lines = renderer.verticalGridLines();
    // Each line is two points of two floats, so line k starts at float 4k.
    QCOMPARE(lines.size(), std::size_t(xs.size()) * 4);
    for (qsizetype k = 0; k < xs.size(); ++k) {
        const std::size_t at = std::size_t(k) * 4;
        QCOMPARE(lines[at], xs[k]);
        QCOMPARE(lines[at + 2], xs[k]);
        // The strip zig-zags beyond the range: up on odd lines, down on even ones.
        const bool odd = (k + 1) % 2 == 1;
        // Both ends lie 1000 beyond the range of 10 to 30: 10 - 1000 = -990 and 30 + 1000 = 1030.
        // Since each line starts at the height where the one before ended, the strip's connecting
        // pieces run outside the visible range.
        QCOMPARE(lines[at + 1], odd ? -990.0f : 1030.0f);
        QCOMPARE(lines[at + 3], odd ? 1030.0f : -990.0f);
    }
}

// Nine lines at the tenths of the value range, 10 + 2k for k from 1 to 9, with two points each,
// hence 36 floats. The x values alternate in direction, so the step from one line to the next
// happens at 1000 or -11000, outside the window of -10000 to 0.
void tst_TimePlotRenderer::horizontalGrid()
{
    PlotRenderer renderer;
    renderer.buildGrids(10000, 1000, 10, 30);
    const std::vector<float> &lines = renderer.horizontalGridLines();
    QCOMPARE(lines.size(), std::size_t(36));
    QCOMPARE(evenOf(lines, 1), (QList<float>{12, 12, 14, 14, 16, 16, 18, 18, 20, 20, 22, 22, 24, 24, 26, 26, 28, 28}));
    QCOMPARE(evenOf(lines, 0), (QList<float>{-11000, 1000, 1000, -11000, -11000, 1000, 1000, -11000, -11000, 1000,
                                             1000, -11000, -11000, 1000, 1000, -11000, -11000, 1000}));
}

// The autoscale index names a slot in the plotted list, not an id. The asked column matters most
// in the last row: id 0 has no scripted range and gets 0 to 100, the same numbers as the fixed
// range, so the recorded request alone shows which path was taken.
void tst_TimePlotRenderer::valueScale_data()
{
    QTest::addColumn<IdList>("ids");
    QTest::addColumn<int>("autoscaleIndex");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<IdList>("asked");
    QTest::newRow("first slot by default") << IdList{5, 7} << 0 << 10.0f << 30.0f << IdList{5};
    QTest::newRow("second slot") << IdList{5, 7} << 1 << -2.0f << 2.0f << IdList{7};
    QTest::newRow("negative: fixed range") << IdList{5, 7} << -1 << 0.0f << 100.0f << IdList{};
    QTest::newRow("past the end: fixed range") << IdList{5, 7} << 2 << 0.0f << 100.0f << IdList{};
    QTest::newRow("an empty slot is asked too") << IdList{0, 7} << 0 << 0.0f << 100.0f << IdList{0};
}

void tst_TimePlotRenderer::valueScale()
{
    QFETCH(IdList, ids);
    QFETCH(int, autoscaleIndex);
    Rig rig;
    rig.presenter.ranges = {{5, {10, 30}}, {7, {-2, 2}}};
    rig.plot.set_plottedIds(ids);
    rig.plot.set_autoscaleIndex(autoscaleIndex);
    // The stream is not needed here; synchronising and building the frame is what sets the
    // uniforms read below.
    rig.frame();
    const TimePlotUniforms &uniforms = rig.renderer.uniforms();
    QCOMPARE(uniforms.timeStart, -10000.0f);
    QCOMPARE(uniforms.timeEnd, 0.0f);
    QTEST(uniforms.valueLow, "low");
    QTEST(uniforms.valueHigh, "high");
    // Compares the whole list, so asking twice in one frame would fail as well.
    QTEST(IdList(rig.presenter.rangesAsked), "asked");
}

// Pins the fixed part of the stream: vertices 0 to 17 and 18 are the horizontal grid and its end,
// 19 to 36 and 37 the vertical grid and its end, 38 to 40 the cursor. Other tests cut traces out
// by these positions.
void tst_TimePlotRenderer::streamWithoutTraces()
{
    Rig rig;
    const QList<Vertex> vertices = verticesOf(rig.frame());
    QCOMPARE(vertices.size(), kFrameWithoutTraces);
    // The rig's grid colour 40, 50, 60, packed as 28 32 3C with opaque alpha.
    const quint32 grid = 0x28323CFF;
    // Horizontal grid, then its transparent closing repeat.
    QCOMPARE(vertices.at(0), (Vertex{-11000, 10, grid}));
    QCOMPARE(vertices.at(17), (Vertex{1000, 90, grid}));
    // The repeat shares the position of the vertex before it, so the colour drops to transparent
    // over no distance. The link on to (-1000, -1000) does fade in, but it passes time 0 at value
    // -455, already below the visible range.
    QCOMPARE(vertices.at(18), (Vertex{1000, 90, 0}));
    // The vertical grid follows directly, without an opening pair.
    QCOMPARE(vertices.at(19), (Vertex{-1000, -1000, grid}));
    QCOMPARE(vertices.at(36), (Vertex{-9000, 1100, grid}));
    // The cursor opens with a transparent vertex too, so the link from here to it has no visible
    // end.
    QCOMPARE(vertices.at(37), (Vertex{-9000, 1100, 0}));
    // The cursor at 12000 of a window ending at 15000: its first point transparent, then twice.
    QCOMPARE(vertices.at(38), (Vertex{-3000, 100, 0}));
    QCOMPARE(vertices.at(39), (Vertex{-3000, 100, PlotRenderer::cursorColor}));
    QCOMPARE(vertices.at(40), (Vertex{-3000, 0, PlotRenderer::cursorColor}));
    // Cleared, not freed: the next frame is the same stream.
    QCOMPARE(verticesOf(rig.frame()), vertices);
}

// A trace of n points takes n + 2 vertices: its first point transparent, all points in colour, its
// last point transparent. The list mixes filled, empty and sampleless slots to show what each one
// adds to the stream.
void tst_TimePlotRenderer::traces()
{
    Rig rig;
    rig.presenter.realtime = {{5, {-9000, 20, -1000, 40}}, {7, {-5000, 60}}, {8, {}}};
    rig.plot.set_plottedIds({5, 0, 7, 8, 9});
    rig.plot.set_plottedColors({Qt::red, Qt::green, Qt::blue});
    const QList<Vertex> vertices = verticesOf(rig.frame());
    const std::vector<ColoredSeries> &series = rig.renderer.realtimeSeries();
    // One record per slot, the empty slot 0 included, so records and colours line up by slot
    // number.
    QCOMPARE(series.size(), std::size_t(5));
    QVERIFY(series[1].data.second.empty());
    // Channel 7 is the second trace drawn but sits in the third slot, and it takes the colour of
    // its slot.
    QCOMPARE(series[2].color, QColor(Qt::blue));
    QCOMPARE(series[3].color, QColor(Qt::white)); // beyond the colour list
    const quint32 red = 0xFF0000FF, blue = 0x0000FFFF, white = 0xFFFFFFFF;
    // Drops the 38 grid vertices in front and the 3 cursor vertices behind.
    const QList<Vertex> traces = vertices.mid(38, vertices.size() - 38 - 3);
    QCOMPARE(traces, (QList<Vertex>{
                         {-9000, 20, 0}, {-9000, 20, red}, {-1000, 40, red}, {-1000, 40, 0}, // channel 5
                         {-5000, 60, 0}, {-5000, 60, blue}, {-5000, 60, 0}, // channel 7, in the third colour
                         {-5000, 60, 0}, // channel 8 has no samples: only a closing repeat
                         {-5000, 60, 0}, // nor has 9, whose colour would be white
                     }));
    rig.presenter.realtime[9] = {-100, 1};
    // Position 47 is 38 for the grids, 4 for channel 5, 3 for channel 7, 1 for channel 8 and 1 for
    // channel 9's transparent opening.
    QCOMPARE(verticesOf(rig.frame()).at(47), (Vertex{-100, 1, white}));
    // Fewer slots drop the surplus records.
    rig.plot.set_plottedIds({5});
    rig.frame();
    QCOMPARE(rig.renderer.realtimeSeries().size(), std::size_t(1));
}

void tst_TimePlotRenderer::referenceTraces_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("overridden");
    QTest::addColumn<quint32>("color"); // 0: no reference drawn
    QTest::newRow("the presenter's override") << true << true << quint32(0x8C8C8CDC);
    QTest::newRow("no override: opaque grey") << true << false << quint32(0x8C8C8CFF);
    QTest::newRow("no overlay loaded") << false << true << quint32(0);
}

// The reference samples are scripted in every row, so in the row without an overlay it is the
// availability flag that has to keep them out. The pair's second colour is red to expose a mix-up
// with the first, which is the one expected.
void tst_TimePlotRenderer::referenceTraces()
{
    QFETCH(bool, available);
    QFETCH(bool, overridden);
    QFETCH(quint32, color);
    Rig rig;
    rig.presenter.realtime = {{5, {-2000, 50}}};
    rig.presenter.reference = {{5, {-4000, 70, -3000, 80}}};
    rig.presenter.referenceAvailable = available;
    if (overridden)
        rig.presenter.override = PlotDataSource::ColorPair{QColor(140, 140, 140, 220), QColor(Qt::red)};
    rig.plot.set_plottedIds({5, 0});
    rig.plot.set_plottedColors({Qt::red});
    const QList<Vertex> vertices = verticesOf(rig.frame());
    QCOMPARE(rig.renderer.referencePresent(), available);
    const QList<Vertex> traces = vertices.mid(38, vertices.size() - 38 - 3);
    // The realtime trace comes first in the stream and the reference follows it; the empty slot
    // adds nothing to either.
    QList<Vertex> expected{{-2000, 50, 0}, {-2000, 50, 0xFF0000FF}, {-2000, 50, 0}};
    if (color != 0)
        expected << Vertex{-4000, 70, 0} << Vertex{-4000, 70, color} << Vertex{-3000, 80, color}
                 << Vertex{-3000, 80, 0};
    QCOMPARE(traces, expected);
}

void tst_TimePlotRenderer::followingHasNoCursor()
{
    Rig rig;
    rig.presenter.set_followNewData(true);
    rig.frame();
    QVERIFY(rig.renderer.cursorLine().empty());
    // Reads the stream frame() has just built, without building it again.
    const QList<Vertex> vertices = verticesOf(rig.renderer.vertices());
    QVERIFY(!vertices.isEmpty());
    QVERIFY(vertices.last().color == 0); // the stream ends on the vertical grid's closing repeat
}

// The data logger's own presenter: samples a second apart, one of them NaN, over a paused window.
void tst_TimePlotRenderer::loggedTrace()
{
    DataLogger logger(nullptr);
    DataLoggerPresenter presenter(&logger, nullptr);
    // Each value is its time in seconds, so the expected y values can be checked against the x
    // values by eye: 4000 ms holds 4 and lies at 4000 - 15000 = -11000.
    for (TimestampMs t = 0; t <= 20000; t += 1000)
        logger.appendSamples(t, {{KavoriId(3), QVariant(t == 9000 ? qQNaN() : double(t) / 1000)}});
    QCoreApplication::processEvents();
    presenter.set_followNewData(false);
    presenter.set_paused(true);
    presenter.setWindow(5000, 15000);
    GpuTimePlot plot;
    plot.set_presenter(&presenter);
    plot.set_plottedIds({3, 4});
    plot.set_autoscaleIndex(-1);
    PlotRenderer renderer;
    renderer.synchronizePlot(plot);
    const std::vector<float> &points = renderer.realtimeSeries()[0].data.second;
    // From a second before the window to a second after it, relative to its end, without the NaN.
    QCOMPARE(evenOf(points, 0), (QList<float>{-11000, -10000, -9000, -8000, -7000, -5000, -4000, -3000, -2000,
                                              -1000, 0, 1000}));
    // 13 samples fall between 4000 and 16000 ms and the NaN is left out, so 12 points remain and 8
    // is followed directly by 10.
    QCOMPARE(evenOf(points, 1), (QList<float>{4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16}));
    // Id 4 was never logged and no colours were set, yet its slot has a record with the fallback
    // colour.
    QCOMPARE(renderer.realtimeSeries()[1].color, QColor(Qt::white));
}

// Taking the presenter away must not blank the plot: traces and cursor of the last frame stay,
// while colours set on the plot itself are still picked up.
void tst_TimePlotRenderer::keepsGeometryWithoutPresenter()
{
    Rig rig;
    rig.presenter.realtime = {{5, {-2000, 50}}};
    rig.plot.set_plottedIds({5});
    const QList<Vertex> before = verticesOf(rig.frame());
    rig.plot.set_presenter(nullptr);
    rig.plot.set_gridlineColor(Qt::white);
    rig.plot.set_backgroundColor(Qt::darkBlue);
    const QList<Vertex> after = verticesOf(rig.frame());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.at(0), (Vertex{-11000, 10, 0xFFFFFFFF})); // the current grid colour
    QCOMPARE(after.at(41), before.at(41));                   // the last trace
    QCOMPARE(after.last(), before.last());                   // and cursor
    QCOMPARE(rig.renderer.settings().backgroundColor, QColor(Qt::darkBlue));
}

namespace {

// Keeps the renderer Qt Quick asks for, so the test can read its vertex buffer after a frame.
class WatchedPlot : public GpuTimePlot
{
public:
    // Mutable because createRenderer() is const. It is null until Qt Quick has asked for a
    // renderer, and it does not own it: the same pointer is handed on to the caller.
    mutable PlotRenderer *made = nullptr;
    Renderer *createRenderer() const override
    {
        // The cast is unchecked and holds as long as GpuTimePlot creates a PlotRenderer.
        made = static_cast<PlotRenderer *>(GpuTimePlot::createRenderer());
        return made;
    }
};

} // namespace

// Goes through a real window, unlike the tests above. The presenter is declared before the window
// and the plot, so it outlives both, and the plot is destroyed before the window that displays it.
void tst_TimePlotRenderer::drawnFrame()
{
    DataLogger logger(nullptr);
    ScriptedPresenter presenter(&logger);
    // A sine-like trace of 3291 points, so the frame holds 3334 vertices (40008 bytes).
    std::vector<float> wave;
    // The points run evenly from -10000 to 0 with values between 20 and 80. Together with the
    // trace's two transparent ends and the 41 fixed vertices that makes 3291 + 2 + 41 = 3334, at
    // 12 bytes each.
    for (int i = 0; i < 3291; ++i) {
        const float x = -10000.0f + float(i) * 10000.0f / 3290.0f;
        wave.insert(wave.end(), {x, 50.0f + 30.0f * std::sin(x / 800.0f)});
    }
    presenter.realtime = {{5, wave}};
    QQuickWindow window;
    window.resize(400, 200);
    WatchedPlot plot;
    plot.setParentItem(window.contentItem());
    plot.setSize({400, 200});
    plot.set_backgroundColor(QColor(20, 20, 40));
    plot.set_gridlineColor(QColor(90, 90, 90));
    plot.set_plottedIds({5});
    plot.set_plottedColors({QColor(0, 220, 255)});
    plot.set_valueMin(0);
    plot.set_valueMax(100);
    plot.set_autoscaleIndex(-1);
    plot.set_presenter(&presenter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grabWindow();
    QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
    image.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/gputimeplot.png"));
    QVERIFY(plot.made != nullptr);
    QCOMPARE(plot.made->vertexBufferBytes(), qsizetype(40008));

    const QSize size = image.size();
    // Addresses the picture by fractions, so the probes hold when the grabbed image is larger than
    // the window's 400 by 200.
    const auto at = [&](double fx, double fy) {
        return image.pixelColor(int(fx * (size.width() - 1)), int(fy * (size.height() - 1))).rgb();
    };
    QCOMPARE(at(0.05, 0.03), QColor(20, 20, 40).rgb()); // background between the grid lines
    // The cursor, 3000 ms before the end of a 10000 ms window, in yellow from top to bottom.
    int yellowRows = 0, cyan = 0, grid = 0;
    for (int y = 0; y < size.height(); ++y) {
        // Accepts the line one column to either side, since rounding decides where it lands; the
        // break counts each row once.
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(int(0.7 * size.width()) + dx, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 60) {
                ++yellowRows;
                break;
            }
        }
    }
    for (int x = 0; x < size.width(); ++x) {
        for (int y = 0; y < size.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            cyan += c.blue() > 200 && c.green() > 180 && c.red() < 60;
        }
        // Row 20 of 200 is value 90, above the trace's peak of 80, so the trace cannot cover the
        // line. The threshold of 70 lies between the background's red of 20 and the grid's 90.
        grid += image.pixelColor(x, size.height() / 10).red() > 70; // the value line at nine tenths
    }
    QVERIFY2(yellowRows > size.height() * 9 / 10, qPrintable(QString::number(yellowRows)));
    // A trace across the full width must colour more pixels than there are columns.
    QVERIFY2(cyan > size.width(), qPrintable(QString::number(cyan)));
    QVERIFY2(grid > size.width() * 9 / 10, qPrintable(QString::number(grid)));

    // A smaller frame keeps the grown buffer.
    presenter.realtime = {{5, {-5000, 50}}};
    // Changing the scripted map notifies nobody, so the signal is emitted by hand before the next
    // grab. That frame needs just 1 + 2 + 41 = 44 vertices, 528 bytes.
    presenter.updated(PlotDataSource::NewData);
    window.grabWindow();
    QCOMPARE(plot.made->vertexBufferBytes(), qsizetype(40008));
}

QTEST_MAIN(tst_TimePlotRenderer)
#include "tst_timeplotrenderer.moc"
