// The line plot's series item: the frames it builds from a presenter filled by hand, read on the
// CPU (the renderer's own drawing is covered with the renderers): readiness, draw order, colours,
// steps, the value-to-pixel mapping, the live offset preview and which signals rebuild.
#include "lineplotlines.h"
#include "plotfixtures.h"
#include "plotunitsfixture.h"
#include "presenterfixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = LinePlotDrawing::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The item's size in pixels; vertices() needs the same numbers to turn a frame's coordinates back
// into pixels.
constexpr int W = 400, H = 250;

constexpr KavoriId::Raw speed = 0x200, rpm = 0x201, throttle = 0x202, brake = 0x203;
constexpr KavoriId::Raw steppedChannel = 0x204, unknownChannel = 0x205, temperature = PlotUnits::temperature;
constexpr KavoriId::Raw crowded = 0x206; // one bar of seven points, drawn as steps

// init() shows the laps in this order and a section's overlay id is the index into it: 0 is lapA,
// 1 is lapB, 2 is lapC, and 3 has no lap.
const LapIdentifier lapA{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier lapB{QStringLiteral("/logs/b.klo"), 2};
const LapIdentifier lapC{QStringLiteral("/logs/c.klo"), 3};

const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);

// The data area at (50, 10), 300 × 200, over x 0..100: 3 pixels per x.
LinePlotDrawing::PlotDrawingInformation layout()
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(50, 10, 300, 200);
    info.xMin = 0;
    info.xMax = 100;
    // 300 pixels over a window of 100, so data x lands on pixel 50 + 3 * x. The expected points
    // below rest on this and on the area's bottom edge at y 210.
    info.pixelsPerX = 3;
    info.yMin = 0;
    info.yMax = 100;
    // 200 pixels over 0..100 give 2 pixels per unit. This is the range an entry takes when it
    // scales to the reference axis.
    info.yAxis = numericAxisLayout(QRectF(5, 10, 45, 200), 0, 100, 2);
    info.xAxis = numericAxisLayout(QRectF(50, 210, 300, 30), 0, 100, 3);
    return info;
}

PlotChannelSettings entry(KavoriId::Raw channel, bool highlighted = false, bool hidden = false)
{
    PlotChannelSettings s;
    s.channelID = channel;
    s.highlighted = highlighted;
    s.hidden = hidden;
    return s;
}

// One line vertex as the tests read it: a position in item pixels and the packed colour, where 0
// marks a transparent vertex.
struct Vertex
{
    double x, y;
    std::uint32_t color;
};

// Line vertices back in item pixels, rounded to a hundredth.
QList<Vertex> vertices(const std::vector<float> &array, int stride)
{
    QList<Vertex> out;
    // The floats come in groups of the given stride, and a group that is cut short at the end is
    // left out.
    for (std::size_t i = 0; i + stride <= array.size(); i += stride) {
        // The frame holds x and y from -1 to 1 with y pointing up, so y is turned over. For
        // example x -0.75 becomes 0.25 / 2 * 400 = 50, and y 0.92 becomes 0.08 / 2 * 250 = 10. The
        // rounding takes away what float precision adds, so whole pixels can be compared.
        const double x = (double(array[i]) + 1) / 2 * W;
        const double y = (1 - double(array[i + 1])) / 2 * H;
        out.append({std::round(x * 100) / 100, std::round(y * 100) / 100, colorWordOfFloat(array[i + 2])});
    }
    return out;
}

QList<Vertex> lineVertices(const LinePlotLines &item)
{
    return vertices(item.frame().lineVertices, LineVertex::floatCount);
}

// The colour of each series of a strip, in strip order: a series starts where a transparent bridge
// vertex is followed by an opaque one.
QList<std::uint32_t> seriesColors(const QList<Vertex> &strip)
{
    QList<std::uint32_t> out;
    // The search looks at pairs, so a series is found only behind a transparent vertex, also at
    // the start of the strip. Colours 0, blue, blue, 0, 0, red, red give blue and red; two
    // neighbouring series of one colour are still listed twice.
    for (qsizetype i = 1; i < strip.size(); ++i) {
        if (strip.at(i - 1).color == 0 && strip.at(i).color != 0)
            out.append(strip.at(i).color);
    }
    return out;
}

QList<QPointF> opaquePoints(const QList<Vertex> &strip)
{
    // Leaves the transparent bridge vertices out, so what remains is the visible points of the
    // strip in drawing order.
    QList<QPointF> out;
    for (const Vertex &v : strip) {
        if (v.color != 0)
            out.append(QPointF(v.x, v.y));
    }
    return out;
}

// Bars over x 0..100, each of four points (as first, minimum, maximum and last are), the values
// swinging with the channel's own phase.
SharedBars swingingBars(int count, int phase)
{
    auto list = std::make_shared<Bars>();
    // With 2500 bars a step is 0.04, and the four points of bar 0 lie at x 0, 0.01, 0.02 and 0.03.
    // The values stay within 5..95, inside a range of 0..100. The phase makes the channels differ,
    // so joining them in the wrong order cannot go unnoticed.
    const double step = 100.0 / count;
    for (int i = 0; i < count; ++i) {
        LogBar bar;
        for (int k = 0; k < 4; ++k)
            bar.addPoint(QPointF(step * (i + k / 4.0), 50 + 45 * std::sin(0.37 * (4 * i + k) + phase)));
        list->append(bar);
    }
    return list;
}

bool sameBits(const std::vector<float> &a, const std::vector<float> &b)
{
    // Compares bytes rather than floats: a float comparison would call a NaN unequal to itself and
    // 0.0 equal to -0.0. The sizes are compared first, as memcmp reads the length of a in both
    // arrays.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

// Each test builds its items with makeItem() on the presenter that init() has filled, then reads
// frame() directly. Rebuilds are told apart by rebuildCounter() and the frame's generation, and no
// renderer takes part.
class TestLinePlotLines : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Made once in initTestCase() and lent to each test's presenter as a plain pointer. It is
    // declared before the fixture, so it is destroyed after it.
    std::unique_ptr<ChannelManager> m_manager;
    // Made anew for each test, so bars, properties or a live offset changed by one test do not
    // reach the next.
    std::unique_ptr<PresenterFixture> m_fixture;

    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    // Builds an item with everything a frame needs and hands it the presenter last. The item gets
    // a plain pointer to a presenter the fixture owns, so it must not be used after cleanup(). The
    // default colours go by an entry's place in the settings: entry 0 is red, 1 green, 2 blue.
    std::unique_ptr<LinePlotLines> makeItem(int overlayID, const PlotChannelSettingsList &settings,
                                            const QList<QColor> &defaults = {red, green, blue})
    {
        auto item = std::make_unique<LinePlotLines>();
        item->setSize(QSizeF(W, H));
        item->set_overlayID(overlayID);
        item->set_defaultChannelColors(defaults);
        item->set_plotDrawingInformation(layout());
        // The statistics are the range a channel is drawn over when its entry asks for nothing
        // else. That of rpm is 0..10, so its constant 5 sits at half height; that of temperature
        // is 0..200, wide enough to tell converted values from unconverted ones.
        item->setChannelStatistics({{KavoriId(speed), {0, 100}},
                                    {KavoriId(rpm), {0, 10}},
                                    {KavoriId(throttle), {0, 100}},
                                    {KavoriId(brake), {0, 100}},
                                    {KavoriId(steppedChannel), {0, 100}},
                                    {KavoriId(unknownChannel), {0, 100}},
                                    {KavoriId(temperature), {0, 200}},
                                    {KavoriId(crowded), {0, 100}}});
        item->set_channelSettings(settings);
        item->set_dataSource(presenter());
        return item;
    }

private slots:
    void initTestCase()
    {
        registerPlotDrawingTypes();
        // Checked before the manager is made, as that one is given this folder.
        QVERIFY(m_folder.isValid());
        m_manager = PlotUnits::makeManager(m_folder);
        QVERIFY(m_manager);
    }

    void init()
    {
        m_fixture = std::make_unique<PresenterFixture>();
        PresenterFixture &f = *m_fixture;
        presenter()->channelManager = m_manager.get();
        f.showLaps({lapA, lapB, lapC});
        // The outer braces hold bars and the inner ones the points of a bar: speed has two bars,
        // the second with a single point. The three laps get the same bars, so a difference
        // between sections can come only from their colours or their offset.
        const ChannelIDToSharedBars bars{
            {KavoriId(speed), sharedBars({{{0, 0}, {50, 100}}, {{100, 50}}})},
            {KavoriId(rpm), sharedBars({{{0, 5}, {100, 5}}})},
            {KavoriId(throttle), sharedBars({{{10, 20}, {20, 40}}})},
            {KavoriId(brake), sharedBars({{{10, 60}, {20, 80}}})},
            {KavoriId(steppedChannel), sharedBars({{{0, 0}, {50, 100}}})},
            {KavoriId(unknownChannel), sharedBars({{{0, 0}, {50, 100}}})},
            {KavoriId(temperature), sharedBars({{{0, 0}, {50, 100}}})},
            {KavoriId(crowded), sharedBars({{{0, 0}, {10, 100}, {20, 0}, {30, 100}, {40, 0}, {50, 100}, {60, 0}}})},
        };
        f.lapBars(lapA, bars);
        f.lapBars(lapB, bars);
        f.lapBars(lapC, bars);
        // The channels unknownChannel and crowded are left out on purpose: a channel without
        // properties has to be drawn as steps.
        ChannelIdToProperties properties;
        for (KavoriId::Raw id : {speed, rpm, throttle, brake, temperature})
            properties.insert(KavoriId(id), channelRecord(QStringLiteral("c"), QString()));
        // The only record that turns interpolation off, for a channel whose steps come from its
        // properties and not from their absence.
        properties.insert(KavoriId(steppedChannel),
                          channelRecord(QStringLiteral("Gear"), QString(), QColor(), 0, 0, /*interpolate*/ false));
        f.properties(properties);
    }

    // The items are local to the tests and gone by now, so none is left holding the presenter that
    // is destroyed here.
    void cleanup() { m_fixture.reset(); }

    void notReadyGivesAnEmptyFrame_data()
    {
        // 0 stands for no source, 1 for a plain QObject that is no presenter, and 2 for the real
        // one.
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("overlayID");
        QTest::addColumn<bool>("channels");
        QTest::newRow("no data source") << 0 << 0 << true;
        QTest::newRow("not a presenter") << 1 << 0 << true;
        QTest::newRow("no channels") << 2 << 0 << false;
        QTest::newRow("negative overlay") << 2 << -1 << true;
    }
    void notReadyGivesAnEmptyFrame()
    {
        QFETCH(int, source);
        QFETCH(int, overlayID);
        QFETCH(bool, channels);
        QObject other;
        auto item = makeItem(overlayID, channels ? PlotChannelSettingsList{entry(speed)} : PlotChannelSettingsList{});
        item->set_dataSource(source == 0 ? nullptr : source == 1 ? &other : presenter());
        // Read after the set-up, so that the width change below is the only rebuild counted.
        const int generation = item->frame().generation;
        item->setWidth(W + 1);
        // While the item is not ready its draw area is not the layout's data area but the item's
        // own size, placed at (5, 5).
        QCOMPARE(item->plotDrawArea(), QRect(5, 5, W + 1, H));
        QVERIFY(item->frame().lineVertices.empty());
        QVERIFY(item->frame().glowVertices.empty());
        // An empty frame counts as a new one: it gets its own generation and is published, so that
        // earlier lines do not stay on screen.
        QCOMPARE(item->frame().generation, generation + 1);
        QCOMPARE(item->publishedGeneration(), generation + 1);
        // Nothing is left to do here, unlike in the case of no room below, where the item stays
        // dirty.
        QVERIFY(!item->dirty());
    }

    void noRoomStaysDirty_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("xMax");
        QTest::newRow("zero width") << 0.0 << 100.0;
        // The window starts at 0, so an xMax of 0 leaves it without any width to spread the data
        // over.
        QTest::newRow("empty window") << double(W) << 0.0;
        QTest::newRow("NaN window") << double(W) << kNaN;
    }
    void noRoomStaysDirty()
    {
        QFETCH(double, width);
        QFETCH(double, xMax);
        auto item = makeItem(0, {entry(speed)});
        LinePlotDrawing::PlotDrawingInformation info = layout();
        info.xMax = xMax;
        item->set_plotDrawingInformation(info);
        item->setWidth(width);
        QVERIFY(item->frame().lineVertices.empty());
        // Source and channels are there and only the room is missing, so the item keeps the
        // rebuild pending instead of taking the empty frame as final.
        QVERIFY(item->dirty());
        // The frame is still published: the renderer clears what it showed.
        QCOMPARE(item->frame().generation, item->rebuildCounter());
    }

    void drawOrderAndGlow()
    {
        auto item = makeItem(0, {entry(speed), entry(rpm, true), entry(throttle), entry(brake, false, true)});
        QCOMPARE(item->plotDrawArea(), layout().dataArea);
        QCOMPARE(item->frame().clipRect, layout().dataArea);
        QCOMPARE(item->frame().itemWidth, W);
        QCOMPARE(item->frame().itemHeight, H);
        // Last entry first, so entry 0 is drawn on top; the hidden one not at all.
        QCOMPARE(seriesColors(lineVertices(*item)), (QList<std::uint32_t>{packColorRgba(blue), packColorRgba(red)}));
        // The highlighted channel is only a glow band: 2 points, one segment, 6 vertices.
        const std::vector<float> &glow = item->frame().glowVertices;
        QCOMPARE(glow.size(), std::size_t(6 * GlowVertex::floatCount));
        for (std::size_t i = 0; i < glow.size(); i += GlowVertex::floatCount)
            QCOMPARE(colorWordOfFloat(glow[i + 2]), packColorRgba(green));
    }

    // Thousands of bars are built on several threads, a channel on each: the frame is still every
    // channel's vertices as it draws alone, joined in drawing order, lines and then glow bands.
    void manyBarsJoinInDrawingOrder()
    {
        const QList<KavoriId::Raw> channels = {speed, throttle, brake, steppedChannel, rpm, temperature};
        // Entries 2 and 4, so highlighted and plain channels alternate in the list and the two
        // arrays cannot be cut from it in one piece.
        const QList<KavoriId::Raw> highlighted = {brake, rpm};
        const QList<QColor> colors = {red, green, blue};
        ChannelIDToSharedBars bars;
        PlotChannelSettingsList settings;
        for (int i = 0; i < channels.size(); ++i) {
            bars.insert(KavoriId(channels.at(i)), swingingBars(2500, i));
            settings.append(entry(channels.at(i), highlighted.contains(channels.at(i))));
        }
        m_fixture->lapBars(lapA, bars);
        auto all = makeItem(0, settings, colors);
        std::vector<float> lines, glow;
        // Goes through the entries twice, from last to first each time. The lines must come as
        // temperature, steppedChannel, throttle, speed, and the glow bands as rpm, brake.
        for (const bool glowing : {false, true}) {
            for (int i = int(channels.size()) - 1; i >= 0; --i) {
                if (settings.at(i).highlighted != glowing)
                    continue;
                // Alone, the channel is entry 0 and would take the first default colour. It is
                // therefore given the one its place in the full list has, which starts again after
                // three: entry 4 gets colour 4 % 3 = 1, green.
                auto alone = makeItem(0, {settings.at(i)}, {colors.at(i % colors.size())});
                const std::vector<float> &own = glowing ? alone->frame().glowVertices : alone->frame().lineVertices;
                // Without this check, two empty arrays would compare equal below and prove
                // nothing.
                QVERIFY(!own.empty());
                (glowing ? glow : lines).insert((glowing ? glow : lines).end(), own.begin(), own.end());
            }
        }
        // The joined array must match to the last bit, which includes the bridge vertices: a
        // channel may not depend on what is drawn before or after it.
        QVERIFY(sameBits(all->frame().lineVertices, lines));
        QVERIFY(sameBits(all->frame().glowVertices, glow));
    }

    void overlayColors_data()
    {
        QTest::addColumn<int>("overlayID");
        QTest::addColumn<QList<QColor>>("overlayColors");
        QTest::addColumn<QList<QColor>>("expected"); // of entries 1, 0 as drawn
        // Overlay 0 is the reference and ignores the list, even though it holds a valid colour at
        // index 0.
        QTest::newRow("reference keeps its colours")
            << 0 << QList<QColor>{yellow, yellow, yellow} << QList<QColor>{green, red};
        // The overlay id is the index into the list. Both channels take the one colour, so within
        // an overlay they are no longer told apart by it.
        QTest::newRow("overlay 1 takes colour 1")
            << 1 << QList<QColor>{red, yellow, blue} << QList<QColor>{yellow, yellow};
        // The list ends at index 1, so overlay 2 falls back to the channels' own colours.
        QTest::newRow("overlay 2 past the list keeps its own")
            << 2 << QList<QColor>{red, yellow} << QList<QColor>{green, red};
        QTest::newRow("an invalid overlay colour is ignored")
            << 1 << QList<QColor>{red, QColor(), blue} << QList<QColor>{green, red};
    }
    void overlayColors()
    {
        QFETCH(int, overlayID);
        QFETCH(QList<QColor>, overlayColors);
        QFETCH(QList<QColor>, expected);
        auto item = makeItem(overlayID, {entry(speed), entry(rpm)});
        // Set after the item is complete, so the new colours have to reach the frame through a
        // rebuild of their own.
        item->set_overlayColors(overlayColors);
        QList<std::uint32_t> words;
        for (const QColor &c : expected)
            words.append(packColorRgba(c));
        QCOMPARE(seriesColors(lineVertices(*item)), words);
    }

    void valuesMapOntoTheDataArea_data()
    {
        // A value is placed at y = 210 - 200 * (value - min) / (max - min). The rows differ in
        // where min and max come from: the statistics, the layout's y axis or the entry's
        // override.
        QTest::addColumn<PlotChannelSettings>("settings");
        QTest::addColumn<QList<QPointF>>("points");
        PlotChannelSettings plain = entry(speed);
        // (0, 0) (50, 100) (100, 50) over 0..100: bottom, top, middle of the area.
        QTest::newRow("own range") << plain << QList<QPointF>{{50, 210}, {200, 10}, {350, 110}};
        PlotChannelSettings reference = entry(rpm);
        reference.scalingMode = PlotChannelSettings::ScaleToReferenceAxis; // the layout's 0..100
        // 5 over 0..100 gives 210 - 10 = 200; over the channel's own 0..10 it would be 110.
        QTest::newRow("reference axis") << reference << QList<QPointF>{{50, 200}, {350, 200}};
        PlotChannelSettings overridden = reference;
        overridden.minMaxOverride = true;
        overridden.minOverride = 0;
        overridden.maxOverride = 10;
        // The entry still asks for the reference axis, but 5 over the override's 0..10 gives 110
        // and not 200.
        QTest::newRow("an override beats the reference axis") << overridden << QList<QPointF>{{50, 110}, {350, 110}};
        PlotChannelSettings upsideDown = plain;
        upsideDown.minMaxOverride = true;
        upsideDown.minOverride = 100;
        upsideDown.maxOverride = 0;
        // The formula needs no special case for a reversed range: value 0 gives (0 - 100) / (0 -
        // 100) = 1, the top at y 10, and value 100 gives 0, the bottom at y 210.
        QTest::newRow("max below min turns it over") << upsideDown << QList<QPointF>{{50, 10}, {200, 210}, {350, 110}};
        PlotChannelSettings flat = plain;
        flat.minMaxOverride = true;
        // A range of no height would divide by zero, so the channel is left out altogether.
        flat.minOverride = flat.maxOverride = 5;
        QTest::newRow("equal ends draw nothing") << flat << QList<QPointF>{};
        PlotChannelSettings noRange = entry(brake);
        noRange.scalingMode = PlotChannelSettings::ScaleToReferenceAxis;
        noRange.minMaxOverride = true;
        // Once an override is switched on, an end that is NaN does not bring back the reference
        // axis, though the entry asks for it; nothing is drawn.
        noRange.minOverride = kNaN;
        QTest::newRow("a NaN end draws nothing") << noRange << QList<QPointF>{};
        // 0 and 100 °C are 32 and 212 °F against the statistics' 0..200 (display units).
        PlotChannelSettings fahrenheit = entry(temperature);
        fahrenheit.unitsId = PlotUnits::fahrenheit;
        // The points are converted, the range is not: 32 of 200 gives 210 - 32 = 178, and 212
        // gives -2. That is above the area's top edge at 10, so vertices are not held inside the
        // area; the frame carries the clip rectangle for that.
        QTest::newRow("values converted to the entry's units") << fahrenheit << QList<QPointF>{{50, 178}, {200, -2}};
        // The old value is held up to the next point's x and the jump follows there, which adds a
        // vertex at (200, 210) between the two points.
        QTest::newRow("steps without interpolation")
            << entry(steppedChannel) << QList<QPointF>{{50, 210}, {200, 210}, {200, 10}};
        // Each point after the first adds two vertices, one to hold and one to jump, so seven
        // points give 1 + 2 * 6 = 13. None of the points in the middle of the bar may be lost.
        QTest::newRow("a bar of more than four points")
            << entry(crowded)
            << QList<QPointF>{{50, 210}, {80, 210},  {80, 10},   {110, 10}, {110, 210}, {140, 210}, {140, 10},
                              {170, 10}, {170, 210}, {200, 210}, {200, 10}, {230, 10},  {230, 210}};
        QTest::newRow("steps without channel properties")
            << entry(unknownChannel) << QList<QPointF>{{50, 210}, {200, 210}, {200, 10}};
    }
    void valuesMapOntoTheDataArea()
    {
        QFETCH(PlotChannelSettings, settings);
        QFETCH(QList<QPointF>, points);
        auto item = makeItem(0, {settings});
        QCOMPARE(opaquePoints(lineVertices(*item)), points);
    }

    void nonFinitePointsAreSkipped()
    {
        // The points that remain, (0, 0) and (50, 100), are in different bars, so the line has to
        // carry on across the skipped ones. 1e300 is finite as a double but far beyond the largest
        // float, about 3.4e38, so testing the double alone would let it through.
        m_fixture->lapBars(lapA,
                           {{KavoriId(speed),
                             sharedBars({{{0, 0}, {10, kNaN}, {20, kInf}, {kInf, 10}},
                                         {{30, -kInf}, {kNaN, 5}, {40, 1e300}, {50, 100}}})}});
        auto item = makeItem(0, {entry(speed)});
        QCOMPARE(opaquePoints(lineVertices(*item)), (QList<QPointF>{{50, 210}, {200, 10}}));
    }

    // The plot shows a section's layer only while it holds something: an empty one must draw
    // nothing, and say so.
    void hasContentFollowsTheFrame_data()
    {
        QTest::addColumn<int>("overlayID");
        QTest::addColumn<PlotChannelSettingsList>("settings");
        QTest::addColumn<bool>("content");
        QTest::newRow("a section with bars") << 1 << PlotChannelSettingsList{entry(speed)} << true;
        // The line vertices are empty here, so hasContent() has to look at the glow vertices as
        // well.
        QTest::newRow("a glow band alone") << 0 << PlotChannelSettingsList{entry(rpm, true)} << true;
        // Three laps are shown, with ids 0 to 2, so overlay 3 has a channel to draw but no bars.
        QTest::newRow("an empty overlay draws nothing") << 3 << PlotChannelSettingsList{entry(speed)} << false;
        QTest::newRow("only hidden channels") << 0 << PlotChannelSettingsList{entry(speed, false, true)} << false;
        QTest::newRow("no channels") << 0 << PlotChannelSettingsList{} << false;
    }
    void hasContentFollowsTheFrame()
    {
        QFETCH(int, overlayID);
        QFETCH(PlotChannelSettingsList, settings);
        QFETCH(bool, content);
        auto item = makeItem(overlayID, settings);
        QCOMPARE(item->hasContent(), content);
        QCOMPARE(item->frame().lineVertices.empty() && item->frame().glowVertices.empty(), !content);
        // Back and forth with the channels, announced each time.
        QSignalSpy changes(item.get(), &LinePlotLines::hasContentChanged);
        // Turns the content to its opposite first, so that the second call brings it back and both
        // changes are announced. Overlay 3 stays empty with either setting and must not signal at
        // all.
        item->set_channelSettings(content ? PlotChannelSettingsList{} : PlotChannelSettingsList{entry(speed)});
        item->set_channelSettings(settings);
        QCOMPARE(item->hasContent(), content);
        QCOMPARE(changes.size(), overlayID == 3 ? 0 : 2);
    }

    void liveOffsetMovesOnlyItsSection()
    {
        auto reference = makeItem(0, {entry(speed)});
        auto first = makeItem(1, {entry(speed)});
        const QList<QPointF> before = opaquePoints(lineVertices(*first));
        // The preview names its section here; the delta that follows applies to that section.
        presenter()->beginLiveOffsetPreview(1);
        presenter()->updateLiveOffsetPreviewDataDelta(3);
        QList<QPointF> moved;
        for (const QPointF &p : before)
            moved.append(p + QPointF(3 * 3, 0));
        QCOMPARE(opaquePoints(lineVertices(*first)), moved);
        QCOMPARE(opaquePoints(lineVertices(*reference)), before);
        // The preview shifts only what is drawn, so cancelling it brings the old points back
        // without the bars being set again.
        presenter()->cancelLiveOffsetPreview();
        QCOMPARE(opaquePoints(lineVertices(*first)), before);
    }

    // One bar update reaches the item several times over, and a rebuild may reuse the vertices of
    // the last one: whatever changed in between, each rebuild draws what a new item shown the same
    // state draws.
    void eachRebuildDrawsTheCurrentState_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("the section's bars") << "bars";
        QTest::newRow("a channel's colour") << "colour";
        QTest::newRow("a channel's interpolation") << "interpolation";
        QTest::newRow("the statistics") << "statistics";
    }
    void eachRebuildDrawsTheCurrentState()
    {
        QFETCH(QString, change);
        const PlotChannelSettingsList settings{entry(speed), entry(throttle)};
        // With speed over 0..200 its value 100 falls to y 110 instead of 10, which makes the new
        // range visible in the points.
        const ChannelIDToStatistics wider{{KavoriId(speed), {0, 200}}, {KavoriId(throttle), {0, 100}}};
        auto item = makeItem(0, settings);
        const QList<QPointF> beforePoints = opaquePoints(lineVertices(*item));
        const QList<std::uint32_t> beforeColors = seriesColors(lineVertices(*item));
        ChannelIdToProperties properties;
        // Starts from the plain records init() gave these two channels, so that throttle stays as
        // it was while speed alone changes.
        for (KavoriId::Raw id : {speed, throttle})
            properties.insert(KavoriId(id), channelRecord(QStringLiteral("c"), QString()));
        if (change == QLatin1String("bars")) {
            // Throttle is given the same bar as before; only the bars of speed differ.
            m_fixture->lapBars(lapA, {{KavoriId(speed), sharedBars({{{0, 10}, {100, 90}}})},
                                      {KavoriId(throttle), sharedBars({{{10, 20}, {20, 40}}})}});
        } else if (change == QLatin1String("colour")) {
            // A valid colour in the channel's record wins over the default red, so this row
            // changes the colours and leaves the points alone.
            properties[KavoriId(speed)] = channelRecord(QStringLiteral("c"), QString(), yellow);
            m_fixture->properties(properties);
        } else if (change == QLatin1String("interpolation")) {
            properties[KavoriId(speed)] = channelRecord(QStringLiteral("c"), QString(), QColor(), 0, 0, false);
            m_fixture->properties(properties);
        } else if (change == QLatin1String("statistics")) {
            item->setChannelStatistics(wider);
        }
        // Rebuilt once more with nothing else changed, as the bars' own signal does after the plot
        // has passed on the statistics and the layout made from them.
        emit presenter()->normalFidelityBarsChanged(-1);
        // The two agree only if the last rebuild also put out a frame, so what is read below is
        // current.
        QCOMPARE(item->frame().generation, item->rebuildCounter());

        // This item has no earlier vertices to reuse and is the measure for the old one.
        // makeItem() gives it the usual statistics, so the wider ones have to be set again.
        auto fresh = makeItem(0, settings);
        if (change == QLatin1String("statistics"))
            fresh->setChannelStatistics(wider);
        const QList<QPointF> points = opaquePoints(lineVertices(*item));
        const QList<std::uint32_t> colors = seriesColors(lineVertices(*item));
        QCOMPARE(points, opaquePoints(lineVertices(*fresh)));
        QCOMPARE(colors, seriesColors(lineVertices(*fresh)));
        // Every change but the first shows.
        QCOMPARE(points == beforePoints && colors == beforeColors, change == QLatin1String("nothing"));
    }

    void presenterSignalsFilterBySection_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QList<int>>("rebuilt"); // overlay ids
        QTest::newRow("bars of section 2") << "bars" << 2 << QList<int>{2};
        QTest::newRow("bars of every section") << "bars" << -1 << QList<int>{0, 1, 2};
        QTest::newRow("live offset of section 1") << "offset" << 1 << QList<int>{1};
        QTest::newRow("live offset, no section") << "offset" << -1 << QList<int>{0, 1, 2};
        // The argument is a flag here and not a section: 1 means open, and the items of all
        // sections rebuild. Closing, in the next row, rebuilds none.
        QTest::newRow("log opened") << "open" << 1 << QList<int>{0, 1, 2};
        QTest::newRow("log closed") << "open" << 0 << QList<int>{};
    }
    void presenterSignalsFilterBySection()
    {
        QFETCH(QString, signal);
        QFETCH(int, argument);
        QFETCH(QList<int>, rebuilt);
        std::unique_ptr<LinePlotLines> items[3];
        int before[3];
        for (int i = 0; i < 3; ++i) {
            items[i] = makeItem(i, {entry(speed)});
            // Taken once the item is complete, as its own set-up has already raised the counter.
            before[i] = items[i]->rebuildCounter();
        }
        if (signal == QLatin1String("bars"))
            emit presenter()->normalFidelityBarsChanged(argument);
        else if (signal == QLatin1String("offset"))
            emit presenter()->liveOffsetPreviewChanged(argument);
        else
            emit presenter()->logOpenChanged(argument != 0);
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            // Asks only whether an item was rebuilt, not how often, so a signal that leads to
            // several rebuilds passes too.
            if (items[i]->rebuildCounter() != before[i])
                seen.append(i);
        }
        QCOMPARE(seen, rebuilt);
    }

    void equalLayoutDoesNotRebuildEqualStatisticsDo()
    {
        auto item = makeItem(0, {entry(speed)});
        QSignalSpy info(item.get(), &LinePlotLines::plotDrawingInformationChanged);
        QSignalSpy statistics(item.get(), &LinePlotLines::channelStatisticsChanged);
        const int counter = item->rebuildCounter();
        // An equal layout stops at the setter: it returns false, sends no signal and causes no
        // rebuild.
        QVERIFY(!item->set_plotDrawingInformation(layout()));
        QCOMPARE(info.count(), 0);
        QCOMPARE(item->rebuildCounter(), counter);
        // Statistics are not compared with the old ones: handing back the very same still signals
        // and rebuilds.
        item->setChannelStatistics(item->channelStatistics());
        QCOMPARE(statistics.count(), 1);
        QCOMPARE(item->rebuildCounter(), counter + 1);
        // A layout still holding NaN bounds never equals itself: each write rebuilds.
        LinePlotDrawing::PlotDrawingInformation unset;
        // NaN is unequal to itself, so the second write of the same value counts as a change too.
        // With the statistics above that makes 1 + 2 = 3 rebuilds.
        QVERIFY(item->set_plotDrawingInformation(unset));
        QVERIFY(item->set_plotDrawingInformation(unset));
        QCOMPARE(item->rebuildCounter(), counter + 3);
    }

    void storedOnlyPropertiesDoNotRebuild()
    {
        auto item = makeItem(0, {entry(speed)});
        const int counter = item->rebuildCounter();
        // The setters return true, so each value really changed and the steady counter is not due
        // to an equal write.
        QVERIFY(item->set_plotDataArea(QRect(1, 2, 3, 4)));
        QVERIFY(item->set_foregroundColor(Qt::white));
        QVERIFY(item->set_showXAxis(true));
        QVERIFY(item->set_axisLabelFontSizePx(9));
        QCOMPARE(item->rebuildCounter(), counter);
        // Colours do rebuild, even on overlay 0, which does not use them.
        QVERIFY(item->set_overlayColors({red}));
        QCOMPARE(item->rebuildCounter(), counter + 1);
    }
};

// The class with Q_OBJECT is declared in a source file, so moc's output has to be included after
// it, as the last line does.
QTEST_MAIN(TestLinePlotLines)
#include "tst_lineplotlines.moc"
