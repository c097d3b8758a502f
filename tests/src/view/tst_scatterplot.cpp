/*
 * Checks the scatter plot from data to pixels: which laps are shown, how samples of three channels
 * are joined into points, how points become vertex streams and markers, and how the legend, colour
 * guide and overlay are painted. Most item tests start from Scene, which fills a presenter with
 * three known channels, attaches a plot to it and then chooses channels, after which markers,
 * reference points and frame data are read back. Expected numbers follow from those ramps.
 * Painting is checked through a recording device where operations matter and through a QImage
 * where colours do.
 */
#include "filledpresenter.h"
#include "lineplotvertexdata.h"
#include "plotfixtures.h"
#include "plotfonts.h"
#include "plotfunctions.h"
#include "recordingpaintdevice.h"
#include "scatterpainting.h"
#include "scatterplot.h"
#include "scatterplotchrome.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The outermost range bands reach this far, so that values beyond the first and last centre still
// fall into a band.
constexpr double kLargest = std::numeric_limits<double>::max();

const LapIdentifier lapA(QStringLiteral("/logs/a.kalog"), 1);
const LapIdentifier lapB(QStringLiteral("/logs/b.kalog"), 2);
const LapIdentifier lapC(QStringLiteral("/logs/c.kalog"), 3);
const KavoriId xId(1);
const KavoriId yId(2);
const KavoriId zId(3);

using Points = QList<QPointF>;

// The samples two to a bar, each bar spanning its samples.
QList<LogBar> barsOf(const Points &points)
{
    QList<LogBar> bars;
    // Five points make three bars holding 2, 2 and 1 samples, and three points make two, which is
    // the bar count that some tests expect. An empty list gives no bars.
    for (qsizetype i = 0; i < points.size(); i += 2) {
        LogBar bar;
        bar.addPoint(points.at(i));
        if (i + 1 < points.size())
            bar.addPoint(points.at(i + 1));
        bar.xStart = points.at(i).x();
        // A bar with a single sample starts and ends at the same x.
        bar.xEnd = bar.points().last().x();
        bars.append(bar);
    }
    return bars;
}

// ramp(5, 1, 10) gives (0, 0), (1, 10) up to (4, 40): the first coordinate is the position in the
// log, the second the channel's value there.
Points ramp(int count, double step, double valueStep, double x0 = 0)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.append({x0 + i * step, i * valueStep});
    return points;
}

PlotChannelSettings channel(KavoriId::Raw id)
{
    PlotChannelSettings settings;
    settings.channelID = id;
    return settings;
}

PlotRangeCenter centre(double value, bool visible = true)
{
    PlotRangeCenter c;
    c.value = value;
    c.visible = visible;
    return c;
}

// The colour is kept as text, either "#rrggbb" or a name such as "red"; both forms are used below.
PlotColorPoint colourPoint(double value, const QString &colour)
{
    PlotColorPoint p;
    p.value = value;
    p.color = colour;
    return p;
}

// One gathered point: the values of the three channels and the log position at which they were
// taken.
struct Expected
{
    double x, y, z, position;
};
using ExpectedPoints = QList<Expected>;

std::uint32_t colourWord(const std::vector<float> &vertices, std::size_t vertex)
{
    // A line vertex is three floats, x, y and then the colour packed into a float, so the colour
    // of vertex 2 is at index 8.
    return colorWordOfFloat(vertices.at(vertex * 3 + 2));
}

} // namespace

// Has to stand outside any namespace, since the macro specialises a Qt template. It lets the type
// travel through the test data table.
Q_DECLARE_METATYPE(Expected)

class TestScatterPlot : public QObject
{
    Q_OBJECT

    // A plot of x = channel 1 against y = channel 2, coloured by channel 3, on laps A (reference),
    // B and C; each lap's samples at x 0..4.
    struct Scene
    {
        // Declared before the plot, which is given a pointer to this object's presenter. Members
        // are destroyed in reverse order, so the plot goes first and never outlives its data
        // source.
        FilledPresenter data;
        ScatterPlot plot;

        // The map gives each lap its section: 0 for the main lap, 1 and 2 for the first and second
        // compare.
        Scene(const LapIDToInt &markers = {{lapA, 0}, {lapB, 1}, {lapC, 2}})
        {
            data.showLaps(markers);
            data.setReference(lapA);
            for (auto it = markers.cbegin(); it != markers.cend(); ++it) {
                // Shifts the colour channel per lap: 0..100 for section 0, 10..110 for section 1
                // and 20..120 for section 2, so the laps differ in colour data but not in x and y.
                const double offset = it.value() * 10;
                const ChannelIDToBars bars{{xId, barsOf(ramp(5, 1, 10))},
                                           {yId, barsOf(ramp(5, 1, 5, 0))},
                                           {zId, barsOf({{0, offset}, {4, offset + 100}})}};
                // The same bars serve as normal and as full-fidelity data, so the fidelity setting
                // makes no difference in tests that use the scene.
                data.setBars(it.key(), bars, bars);
            }
            // The window covers all five samples, ends included, and the two cursors stand on
            // samples, at 1 and 3.
            data.setWindow(0, 4, {1.0, 3.0});
            plot.setSize(QSizeF(600, 400));
            plot.set_dataSource(&data.presenter);
        }
        void channels(int count)
        {
            // The list is positional: x, y, colour. Two channels give an uncoloured plot, and one
            // leaves y missing, so there is nothing to plot.
            PlotChannelSettingsList list{channel(1), channel(2), channel(3)};
            plot.set_channelSettings(list.mid(0, count));
        }
    };

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY(plotFontIsB612());
        qRegisterMetaType<Expected>();
    }

    // ---- gathering -----------------------------------------------------------------------------

    void displayedTraces_data()
    {
        QTest::addColumn<LapIDToInt>("markers");
        QTest::addColumn<LapIdentifier>("reference");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QList<int>>("expected");
        const LapIDToInt all{{lapA, 0}, {lapB, 1}, {lapC, 2}};
        // The compares come before the main lap. That order carries over to the marker list, where
        // the reference lap's markers are the last block.
        QTest::newRow("2, 1, 0") << all << lapA << true << true << QList<int>{2, 1, 0};
        QTest::newRow("first compare off") << all << lapA << false << true << QList<int>{2, 0};
        QTest::newRow("second compare off") << all << lapA << true << false << QList<int>{1, 0};
        // The reference lap is not among the shown laps, and as others are shown it is not added.
        QTest::newRow("compares without a reference")
            << LapIDToInt{{lapB, 1}, {lapC, 2}} << lapA << true << true << QList<int>{2, 1};
        // With no lap shown at all, the reference lap takes section 0 by itself.
        QTest::newRow("nothing shown: the reference lap") << LapIDToInt{} << lapA << true << true << QList<int>{0};
        QTest::newRow("nothing at all") << LapIDToInt{} << LapIdentifier(QString(), -1) << true << true << QList<int>{};
    }
    void displayedTraces()
    {
        QFETCH(LapIDToInt, markers);
        QFETCH(LapIdentifier, reference);
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(QList<int>, expected);
        FilledPresenter data;
        data.showLaps(markers);
        data.setReference(reference);
        ScatterPlot plot;
        plot.set_showFirstCompare(first);
        plot.set_showSecondCompare(second);
        plot.set_dataSource(&data.presenter);
        QList<int> got;
        for (const ScatterTrace &trace : plot.displayedTraces())
            got.append(trace.section);
        QCOMPARE(got, expected);
    }

    // A channel set to full fidelity waits for its full-fidelity bars; the others fall back to the
    // normal-fidelity ones.
    void fullFidelityNeverFallsBack()
    {
        FilledPresenter data;
        data.showLaps({{lapA, 0}});
        // The first map holds normal-fidelity bars and the second full-fidelity ones, so x exists
        // just in normal and y just in full fidelity.
        data.setBars(lapA, {{xId, barsOf(ramp(3, 1, 1))}}, {{yId, barsOf(ramp(3, 1, 1))}});
        ScatterPlot plot;
        plot.set_dataSource(&data.presenter);
        // x is not set to full fidelity yet, so its normal bars are found: three samples, two
        // bars.
        QCOMPARE(plot.barsForChannel(xId, lapA).size(), 2);
        PlotChannelSettings full = channel(1);
        full.fullFidelity = true;
        plot.set_channelSettings({full, channel(2)});
        QVERIFY(plot.barsForChannel(xId, lapA).isEmpty());
        QCOMPARE(plot.barsForChannel(yId, lapA).size(), 2);
    }

    void gatherPoints_data()
    {
        QTest::addColumn<Points>("xs");
        QTest::addColumn<Points>("ys");
        QTest::addColumn<Points>("zs");
        QTest::addColumn<bool>("yInterpolates");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<ExpectedPoints>("expected");
        const Points xs = ramp(5, 1, 10);
        QTest::newRow("interpolated")
            << xs << Points{{0, 100}, {4, 140}} << Points{{0, 7}, {4, 7}} << true << 0.0 << 10.0
            << ExpectedPoints{{0, 100, 7, 0}, {10, 110, 7, 1}, {20, 120, 7, 2}, {30, 130, 7, 3}, {40, 140, 7, 4}};
        // Without interpolation y keeps its last sample: 100 at positions 1 to 3, and 140 once
        // position 4 reaches the next sample.
        QTest::newRow("held")
            << xs << Points{{0, 100}, {4, 140}} << Points{{0, 7}, {4, 7}} << false << 0.0 << 10.0
            << ExpectedPoints{{0, 100, 7, 0}, {10, 100, 7, 1}, {20, 100, 7, 2}, {30, 100, 7, 3}, {40, 140, 7, 4}};
        // Both ends of the window belong to it: the points at exactly 1 and 3 stay.
        QTest::newRow("outside the window dropped")
            << xs << Points{{0, 100}, {4, 140}} << Points{{0, 7}, {4, 7}} << true << 1.0 << 3.0
            << ExpectedPoints{{10, 110, 7, 1}, {20, 120, 7, 2}, {30, 130, 7, 3}};
        // y begins at 2, the colour at 1 and ends at 4: points from 2 until the colour runs out.
        QTest::newRow("both companions begun, until one runs out")
            << ramp(7, 1, 10) << Points{{2, 1}, {3, 2}, {5, 3}} << Points{{1, 0}, {4, 3}} << true << 0.0 << 10.0
            << ExpectedPoints{{20, 1, 1, 2}, {30, 2, 2, 3}, {40, 2.5, 3, 4}};
        // One sample gives no span to take values from, so no point is made, not even at position
        // 0 where that sample lies.
        QTest::newRow("a companion of one sample: none")
            << xs << Points{{0, 100}} << Points{{0, 7}, {4, 7}} << true << 0.0 << 10.0 << ExpectedPoints{};
    }
    void gatherPoints()
    {
        QFETCH(Points, xs);
        QFETCH(Points, ys);
        QFETCH(Points, zs);
        QFETCH(bool, yInterpolates);
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(ExpectedPoints, expected);
        FilledPresenter data;
        data.setWindow(left, right);
        ScatterPlot plot;
        plot.set_dataSource(&data.presenter);
        const QList<ScatterPoint> got = plot.gatherPoints(barsOf(xs), barsOf(ys), barsOf(zs), {}, true, yInterpolates);
        // Compared before the loop because QCOMPARE leaves the function on failure; this keeps
        // expected.at(i) within range.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).x, expected.at(i).x);
            QCOMPARE(got.at(i).y, expected.at(i).y);
            QCOMPARE(got.at(i).z, expected.at(i).z);
            QCOMPARE(got.at(i).position, expected.at(i).position);
        }
    }

    // The densest series drives, whichever axis it is on.
    void densestDrives()
    {
        FilledPresenter data;
        data.setWindow(0, 1000);
        ScatterPlot plot;
        plot.set_dataSource(&data.presenter);
        // A thousand samples against ten and two. Taking positions from the x series would give 10
        // points, not 1000, and lose most of the y data.
        const QList<LogBar> dense = barsOf(ramp(1000, 1, 2));
        const QList<LogBar> ten = barsOf(ramp(10, 111, 1));
        const QList<LogBar> two = barsOf({{0, 5}, {999, 5}});
        const QList<ScatterPoint> points = plot.gatherPoints(ten, dense, two, {}, true, true);
        QCOMPARE(points.size(), 1000);
        // Steps through the positions where the sparse x series has samples too, 0, 111 up to 999.
        // The dense ramp rises by 2 per position, so y is twice the index.
        for (int i = 0; i < 1000; i += 111) {
            QCOMPARE(points.at(i).y, 2.0 * i);
            QCOMPARE(points.at(i).position, double(i));
            QCOMPARE(points.at(i).z, 5.0);
        }
    }

    void rangeBands()
    {
        const PlotColorPointList colours{colourPoint(0, QStringLiteral("#ff0000")),
                                         colourPoint(50, QStringLiteral("#0000ff"))};
        // A band's bounds lie midway between neighbouring centres, so a single centre defines no
        // bands.
        QVERIFY(ScatterPlot::buildRangeBoxes(colours, {centre(10)}).isEmpty());
        const QList<ScatterRangeBox> boxes = ScatterPlot::buildRangeBoxes(colours,
                                                                          {centre(10), centre(20), centre(40)});
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.at(0).lowerBound, -kLargest);
        // Halfway between 10 and 20; the next bound, 30, is halfway between 20 and 40.
        // Neighbouring bands share their bound, so a value exactly on it belongs to both.
        QCOMPARE(boxes.at(0).upperBound, 15.0);
        QCOMPARE(boxes.at(1).lowerBound, 15.0);
        QCOMPARE(boxes.at(1).upperBound, 30.0);
        QCOMPARE(boxes.at(2).upperBound, kLargest);
        // A band is painted in one colour, the one that the colour scale gives for its centre.
        QCOMPARE(boxes.at(1).color, colorForValue(colours, 20));

        // z = 15 lies in the first two bands: the first one's colour, dropped when either is hidden.
        FilledPresenter data;
        data.setWindow(0, 10);
        ScatterPlot plot;
        plot.set_colorPoints(colours);
        plot.set_dataSource(&data.presenter);
        PlotChannelSettings colourChannel = channel(3);
        colourChannel.rangeMode = true;
        colourChannel.rangeCentres = {centre(10), centre(20), centre(40)};
        plot.set_channelSettings({channel(1), channel(2), colourChannel});
        QCOMPARE(plot.pointColor(0, 15, true, true), boxes.at(0).color);
        // The same value without range mode takes its own place on the colour scale instead of its
        // band's colour.
        QCOMPARE(plot.pointColor(0, 15, true, false), colorForValue(colours, 15));
        QCOMPARE(plot.pointColor(0, 15, false, true), plot.foregroundColor());
        const QList<LogBar> xs = barsOf({{0, 1}, {1, 2}});
        const QList<LogBar> zs = barsOf({{0, 15}, {1, 15}});
        // The pass with -1 hides nothing and is the control; the others hide one band each,
        // starting from a fresh copy of the boxes.
        for (int hidden = -1; hidden < 3; ++hidden) {
            QList<ScatterRangeBox> shown = boxes;
            if (hidden >= 0)
                shown[hidden].visible = false;
            // Both points have z 15. Hiding band 0 or band 1 drops them, while band 2 starts at 30
            // and has no say.
            const int expected = hidden == 0 || hidden == 1 ? 0 : 2;
            QCOMPARE(plot.gatherPoints(xs, xs, zs, shown, true, true).size(), expected);
        }
    }

    // ---- streams -------------------------------------------------------------------------------

    void softPoints_data()
    {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("expectedAlpha");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("expectedRadius");
        // Nearly opaque colours are brought down to 0.75 so that overlapping soft points still
        // show through each other, and a radius under one pixel is raised to 1.
        QTest::newRow("0.9 lowered, 0.2 px raised") << 0.9 << 0.75 << 0.2 << 1.0;
        // An alpha of 0.8 passes unchanged, although that is above the 0.75 given to stronger
        // colours: the limit decides when to lower, not what the highest result is.
        QTest::newRow("0.8 kept, 100 px cut") << 0.8 << 0.8 << 100.0 << 48.0;
        QTest::newRow("opaque lowered, 8 px kept") << 1.0 << 0.75 << 8.0 << 8.0;
    }
    void softPoints()
    {
        QFETCH(double, alpha);
        QFETCH(double, expectedAlpha);
        QFETCH(double, radius);
        QFETCH(double, expectedRadius);
        QColor colour(Qt::red);
        colour.setAlphaF(float(alpha));
        // Compared in whole hundredths because QColor stores alpha as an integer and does not
        // return exactly the value set.
        QCOMPARE(qRound(softPointColor(colour).alphaF() * 100), qRound(expectedAlpha * 100));
        QCOMPARE(clampedSoftPointRadius(radius), float(expectedRadius));
    }

    void streamPrimitives()
    {
        QQuickItem item;
        std::vector<float> vertices;
        // The item has no size yet, so pixels cannot be scaled to it. A quad is left out then,
        // while a line vertex is still written, at 0, 0, without a division by zero ending up in
        // the stream.
        appendSoftPointQuad(&item, 10, 10, 5, 0xff0000ff, vertices);
        QVERIFY(vertices.empty());
        appendLineVertex(&item, 10, 10, 0xff0000ff, vertices);
        QCOMPARE(vertices.at(0), 0.0f);
        QCOMPARE(vertices.at(1), 0.0f);
        vertices.clear();
        item.setSize(QSizeF(200, 100));
        appendSoftPointQuad(&item, 100, 50, 10, 0x11223344, vertices);
        // Two triangles of three vertices, each with five floats: position, the place within the
        // quad, and the colour. 6 * 5 = 30.
        QCOMPARE(vertices.size(), std::size_t(30));
        const std::vector<float> first(vertices.begin(), vertices.begin() + 4);
        // The point sits at the item's centre, which is 0, 0 in a range of -1 to 1. Ten pixels are
        // 10 / 200 * 2 = 0.1 across but 10 / 100 * 2 = 0.2 down, which keeps the point round on an
        // item that is not square.
        QCOMPARE(first, (std::vector<float>{-0.1f, -0.2f, 0, 0}));
        QCOMPARE(colorWordOfFloat(vertices.at(4)), 0x11223344u);
        // The third vertex starts at float 10 and is the corner opposite to the first, both in
        // position and within the quad.
        const std::vector<float> third(vertices.begin() + 10, vertices.begin() + 14);
        QCOMPARE(third, (std::vector<float>{0.1f, 0.2f, 1, 1}));
        // Fewer floats than one vertex: there is no last vertex to copy, so closing the strip must
        // leave the list alone.
        std::vector<float> two{1, 2};
        endLineStrip(two);
        QCOMPARE(two.size(), std::size_t(2));
    }

    // Each trace's strip opens with a transparent copy of its first vertex and closes with one of
    // its last, so the one strip shows one polyline per trace.
    void connectingLines()
    {
        Scene scene({{lapA, 0}, {lapB, 1}});
        scene.plot.set_drawConnectingLines(true);
        scene.channels(2);
        const std::vector<float> &lines = scene.plot.frameData().lineVertices;
        // Three floats per vertex, two traces, and five samples with an opening and a closing copy
        // each: 42 floats.
        QCOMPARE(lines.size(), std::size_t(3 * 2 * (5 + 2)));
        for (std::size_t trace = 0; trace < 2; ++trace) {
            // Within a trace, vertex 0 is the opening copy, 1 to 5 are the samples and 6 is the
            // closing copy; the second trace begins at vertex 7.
            const std::size_t start = trace * 7;
            QCOMPARE(colourWord(lines, start), 0u);
            QVERIFY(colourWord(lines, start + 1) != 0);
            QCOMPARE(lines.at(start * 3), lines.at((start + 1) * 3));
            QCOMPARE(colourWord(lines, start + 6), 0u);
            QCOMPARE(lines.at((start + 6) * 3 + 1), lines.at((start + 5) * 3 + 1));
            // Alpha is the low byte of the colour word, and 0.333 * 255 rounds to 85.
            QCOMPARE(colourWord(lines, start + 2) & 0xff, 85u); // alpha 0.333
        }
        QVERIFY(scene.plot.frameData().softPointVertices.empty());
    }

    // ---- item ----------------------------------------------------------------------------------

    void markersAndReferencePoints()
    {
        Scene scene;
        scene.channels(3);
        const ScatterPlot &plot = scene.plot;
        QCOMPARE(plot.markers().size(), 15);
        QCOMPARE(plot.referencePoints().size(), 5);
        // Two compare laps with five markers each come before the reference lap. The offset turns
        // an index into the reference points into one into the markers, for example 3 into 13.
        QCOMPARE(plot.referenceMarkerOffset(), 10);
        QVERIFY(plot.hasColorChannel());
        const LinePlotDrawing::PlotDrawingInformation &info = plot.drawingInformation();
        for (int i = 0; i < 5; ++i) {
            const ScatterPoint &p = plot.referencePoints().at(i);
            const ScatterMarker &m = plot.markers().at(plot.referenceMarkerOffset() + i);
            // A marker is a float pixel position: the distance from the axis minimum times the
            // scale, counted from the data area's left edge.
            QCOMPARE(m.x, float(info.dataArea.x() + (p.x - info.xAxis.minimum) * info.xAxis.pixelsPerUnit));
            QCOMPARE(m.markerType, int(PlotPresenter::crossMarker));
        }
        // The first marker belongs to the second compare lap, which has squares where the
        // reference lap has crosses.
        QCOMPARE(plot.markers().first().markerType, int(PlotPresenter::squareMarker));
        QCOMPARE(plot.frameData().clipRect, info.dataArea);
        QCOMPARE(plot.frameData().clearColor, QColor(QStringLiteral("#1e1e1e")));
    }

    // A point the axes cannot place (NaN) is neither a marker nor a reference point, so the two
    // lists stay index for index; a lap without any placeable point adds nothing.
    void unplaceablePointsSkipped()
    {
        Scene scene({{lapA, 0}, {lapB, 1}});
        // The full-fidelity map is empty here, so the plot takes these normal bars. All x values
        // of lap B are NaN, which leaves that lap without a point.
        scene.data.setBars(lapB, {{xId, barsOf({{0, kNaN}, {4, kNaN}})}, {yId, barsOf(ramp(5, 1, 5))}}, {});
        scene.data.setBars(
            lapA, {{xId, barsOf({{0, 0}, {1, kNaN}, {2, 20}, {3, 30}, {4, 40}})}, {yId, barsOf(ramp(5, 1, 5))}}, {});
        scene.plot.set_drawConnectingLines(true);
        scene.channels(2);
        const ScatterPlot &plot = scene.plot;
        // Lap B comes before the reference lap and would normally shift it by five.
        QCOMPARE(plot.referenceMarkerOffset(), 0);
        QCOMPARE(plot.markers().size(), 4);
        QCOMPARE(plot.referencePoints().size(), 4);
        // Four samples and their two transparent copies. Lap B adds nothing, not even the copies,
        // which would have no vertex to repeat.
        QCOMPARE(plot.frameData().lineVertices.size(), std::size_t(3 * (4 + 2)));
        const QList<double> positions{plot.referencePoints().at(0).position, plot.referencePoints().at(1).position};
        // The sample at position 1 is the NaN one, so the second entry is the sample at 2.
        QCOMPARE(positions, (QList<double>{0, 2}));
        // The second marker stands for x value 20, so it lies 20 axis units right of the first,
        // which is at 0.
        QCOMPARE(plot.markers().at(1).x,
                 plot.markers().at(0).x + float(20 * plot.drawingInformation().xAxis.pixelsPerUnit));
    }

    // Before a log is open the plot lays out no axes: its chrome draws none then, and a layout
    // over channels without a range would measure its cap of tick labels at each rebuild.
    void noAxesBeforeALogIsOpen()
    {
        Scene scene;
        scene.channels(2);
        QVERIFY(scene.plot.drawingInformation().dataArea.isValid());
        const auto logOpen = [&scene](bool open) {
            // Called by name and as a direct connection, so the change is complete when the call
            // returns and the checks below need no event loop.
            QMetaObject::invokeMethod(&scene.data.presenter, "onLogOpenChanged", Qt::DirectConnection,
                                      Q_ARG(bool, open));
        };
        // Its chrome, which paints nothing then, has no contents: no texture of the plot's size.
        const auto chromeContents = [&scene] {
            return scene.plot.chrome()->flags().testFlag(QQuickItem::ItemHasContents);
        };
        QVERIFY(chromeContents());
        logOpen(false);
        // Resizing makes the plot lay itself out under the new state; the size differs from the
        // one before each time, so the change is a real one.
        scene.plot.setSize(QSizeF(500, 300));
        QVERIFY(!scene.plot.drawingInformation().dataArea.isValid());
        QVERIFY(!chromeContents());
        logOpen(true);
        scene.plot.setSize(QSizeF(600, 400));
        QVERIFY(scene.plot.drawingInformation().dataArea.isValid());
        QVERIFY(chromeContents());
    }

    void emptyFrames()
    {
        Scene scene;
        // x alone has nothing to be plotted against.
        scene.channels(1);
        QVERIFY(scene.plot.markers().isEmpty());
        const int generation = scene.plot.frameData().generation;
        scene.plot.setSize(QSizeF(0, 0));
        scene.channels(3);
        QVERIFY(scene.plot.markers().isEmpty());
        // Even a frame without markers counts as a new one, so whoever compares generations
        // notices that the contents were replaced.
        QVERIFY(scene.plot.frameData().generation > generation);
        // Regaining a size is enough to bring the markers back; the channels set while the size
        // was zero are not lost.
        scene.plot.setSize(QSizeF(300, 200));
        QCOMPARE(scene.plot.markers().size(), 15);
    }

    // Moving the radius slider re-encodes the stored markers; nothing is gathered again.
    void radiusRedoesSoftPointsOnly()
    {
        Scene scene;
        scene.plot.set_softFalloff(true);
        scene.channels(3);
        // Three laps of five points, and 30 floats for each quad.
        QCOMPARE(scene.plot.frameData().softPointVertices.size(), std::size_t(15 * 30));
        const int generation = scene.plot.frameData().generation;
        scene.data.presenter.set_navigationLeftX(3); // a regather would now find fewer points
        scene.plot.set_softFalloffRadius(30);
        const ScatterFrameData &frame = scene.plot.frameData();
        // Exactly one new frame for the slider. The unchanged vertex count just below shows that
        // the moved window edge was not taken into account.
        QCOMPARE(frame.generation, generation + 1);
        QCOMPARE(frame.softPointVertices.size(), std::size_t(15 * 30));
        // Floats 0 and 5 are the x of the first and second vertex, so their difference is the
        // quad's width: 60 pixels of 600 make 0.2 in a range two units wide.
        QCOMPARE(frame.softPointVertices.at(5) - frame.softPointVertices.at(0), 2 * (30 / 600.0f * 2));
        QCOMPARE(scene.plot.markers().size(), 15);
    }

    void nearestReferencePoint_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("expected");
        QTest::newRow("before the first") << -3.0 << 0;
        QTest::newRow("after the last") << 9.0 << 4;
        QTest::newRow("on a point") << 2.0 << 2;
        QTest::newRow("nearer the earlier") << 1.4 << 1;
        // The opposite of the distance markers above a line plot, where a tie goes to the earlier
        // one.
        QTest::newRow("a tie goes to the later") << 1.5 << 2;
        // Callers get -1, which addCursorMarker ignores, so a missing cursor needs no check of its
        // own.
        QTest::newRow("NaN finds none") << kNaN << -1;
    }
    void nearestReferencePoint()
    {
        QFETCH(double, position);
        QFETCH(int, expected);
        Scene scene;
        scene.channels(2);
        QCOMPARE(scene.plot.nearestReferencePointIndex(position), expected);
    }

    void cursorMarkers()
    {
        Scene scene;
        scene.channels(3);
        QList<ScatterMarker> markers;
        // Both indexes are just outside the five reference points, and neither adds a marker or
        // reads past the list.
        scene.plot.addCursorMarker(-1, true, markers);
        scene.plot.addCursorMarker(5, true, markers);
        QVERIFY(markers.isEmpty());
        scene.plot.addCursorMarker(1, true, markers);
        // Index 1 of the reference lap is marker 10 + 1. Without a cursor colour set, the marker
        // takes the colour of its point.
        QCOMPARE(markers.first().color, scene.plot.markers().at(11).color);
        scene.plot.set_cursorColor(Qt::red);
        markers.clear();
        scene.plot.addCursorMarker(1, true, markers);
        scene.plot.addCursorMarker(3, false, markers);
        QCOMPARE(markers.at(0).color, QColor(Qt::red));
        // The flag is false for the secondary cursor, which is drawn faintly: 0.35 * 255 rounds to
        // 89.
        QCOMPARE(markers.at(1).color.alpha(), qRound(0.35 * 255));
        QCOMPARE(markers.at(1).x, scene.plot.markers().at(13).x);
        // One cursor shown (no dual-cursor mode): the marker under the first cursor, at x 1.
        QCOMPARE(scene.plot.chrome()->cursorMarkers().size(), 1);
        QCOMPARE(scene.plot.chrome()->cursorMarkers().first().x, scene.plot.markers().at(11).x);
    }

    // Centres 0, 10 .. 100 over colour data 0..100: the guide draws the bands from -5 to 105, and a
    // click maps through that span, so the lowest band's upper half hits band 0.
    void colourGuideHits()
    {
        Scene scene({{lapA, 0}});
        PlotChannelSettings colourChannel = channel(3);
        colourChannel.rangeMode = true;
        for (int v = 0; v <= 100; v += 10)
            colourChannel.rangeCentres.append(centre(v));
        scene.plot.set_colorPoints({colourPoint(0, QStringLiteral("blue")), colourPoint(100, QStringLiteral("red"))});
        scene.plot.set_channelSettings({channel(1), channel(2), colourChannel});
        const QRect guide = scene.plot.colorGuideDrawArea();
        QVERIFY(!guide.isNull());
        // The inverse of the click mapping: 105 is at the guide's top and -5 at its bottom, a span
        // of 110. The value 50 is therefore exactly halfway down.
        auto yOf = [&](double value) { return guide.y() + guide.height() * (105 - value) / 110; };
        QCOMPARE(scene.plot.indexOfRangeBoxThatWasDoubleClicked(0, yOf(2)), 0);
        QCOMPARE(scene.plot.indexOfRangeBoxThatWasDoubleClicked(0, yOf(-4)), 0);
        // The bound between the first two bands is 5, so 7 is already in band 1 although its
        // centre is 10.
        QCOMPARE(scene.plot.indexOfRangeBoxThatWasDoubleClicked(0, yOf(7)), 1);
        // The top edge stands for 105, which lies in the last of the eleven bands.
        QCOMPARE(scene.plot.indexOfRangeBoxThatWasDoubleClicked(0, guide.y()), 10);
        QCOMPARE(scene.plot.indexOfRangeBoxThatWasDoubleClicked(0, guide.y() + guide.height() / 2.0), 5);

        ScatterPlot fresh;
        // A plot without data has no guide to hit, so the answer is -1 and not band 0.
        QCOMPARE(fresh.indexOfRangeBoxThatWasDoubleClicked(0, 10), -1);
    }

    // ---- legend, colour guide, chrome ----------------------------------------------------------

    void legendRows_data()
    {
        QTest::addColumn<int>("extraHeight");
        QTest::addColumn<int>("expectedRows");
        // The rectangle is sized for three rows with 3 pixels left over; a fourth would need its
        // full text height plus 5.
        QTest::newRow("room for three of four") << 3 << 3;
        QTest::newRow("no room") << -3 << 0;
    }
    void legendRows()
    {
        QFETCH(int, extraHeight);
        QFETCH(int, expectedRows);
        const QFont font = plotFont(12);
        ChannelIdToProperties properties;
        QList<ScatterLegendEntry> entries;
        for (KavoriId::Raw id = 1; id <= 4; ++id) {
            ChannelProperties p;
            p.name = QStringLiteral("Channel %1").arg(id);
            properties.insert(KavoriId(id), p);
            entries.append({KavoriId(id), false, false});
        }
        const double h = measureText(font, channelAxisTitle(properties.first())).first;
        // The case without rows is built from the height of one row less 3 pixels, so it fails by
        // a narrow margin.
        const int rows = expectedRows == 0 ? 1 : expectedRows;
        const QRect rect(0, 0, 400, int(20 + rows * (h + 5)) + extraHeight);
        const LapIdentifier lap(QString(), -1);
        ChannelIDToLapIDToMultipleCursorsLogYValues values;
        // Channel 1 has a value that is NaN, channel 2 a real one, and channels 3 and 4 have no
        // entry at all; the first and last cases are shown differently. The decimals list given
        // below has one entry, for the first row.
        values[KavoriId(1)][lap] = {kNaN};
        values[KavoriId(2)][lap] = {1.5};
        RecordingPaintDevice device(400, 400);
        QPainter painter(&device);
        const ScatterLegendResult result = drawScatterLegend(&painter, entries, {}, {1}, properties, values, {{lap, 0}},
                                                             {}, true, rect, font, {{0, lap}}, false, {});
        painter.end();
        QCOMPARE(result.rowBoxes.size(), expectedRows);
        QStringList texts;
        for (const PaintOp &op : device.ops(PaintOp::Text))
            texts.append(op.text);
        if (expectedRows == 0) {
            QVERIFY(result.rows.isEmpty());
            QVERIFY(texts.isEmpty());
            // The checks after this concern the texts of drawn rows and would fail when there are
            // none.
            return;
        }
        // NaN reads "No Data"; a channel without values leaves its column empty; rows past the
        // first take 2 decimals.
        QCOMPARE(texts.count(QStringLiteral("No Data")), 1);
        QVERIFY(texts.contains(QStringLiteral("1.50")));
        // The units are empty, and the title keeps its brackets all the same.
        QVERIFY(texts.contains(QStringLiteral("Channel 3 ()")));
        QVERIFY(!texts.contains(QStringLiteral("Channel 4 ()")));
    }

    // The read-out is set in the pane's legend size, 12 pixels when it gives none, and not in the
    // application's larger text, which made its rows cover half the area of a small window.
    void legendFontSize()
    {
        Scene scene;
        scene.channels(2);
        QCOMPARE(scene.plot.drawingInformation().legendFont.pixelSize(), 12);
        scene.plot.set_legendFontSizePx(15);
        scene.plot.setSize(QSizeF(500, 300));
        QCOMPARE(scene.plot.drawingInformation().legendFont.pixelSize(), 15);
    }

    // In a data area narrower than its titles and values the read-out stays inside it, off the
    // colour guide beside it: the titles are shortened and nothing is drawn past the edge.
    void legendStaysInsideTheDataArea()
    {
        const QFont font = plotFont(12);
        ChannelIdToProperties properties;
        QList<ScatterLegendEntry> entries;
        for (KavoriId::Raw id = 1; id <= 3; ++id) {
            ChannelProperties p;
            p.name = QStringLiteral("A rather long channel name %1").arg(id);
            p.units = QStringLiteral("mph");
            properties.insert(KavoriId(id), p);
            entries.append({KavoriId(id), false, false});
        }
        const LapIdentifier lap(QString(), -1);
        ChannelIDToLapIDToMultipleCursorsLogYValues values;
        for (KavoriId::Raw id = 1; id <= 3; ++id)
            values[KavoriId(id)][lap] = {161.557};
        // The device is wider than this rectangle, so text drawn past the right edge would be
        // recorded and noticed.
        const QRect rect(20, 0, 160, 300);
        RecordingPaintDevice device(400, 400);
        QPainter painter(&device);
        const ScatterLegendResult result = drawScatterLegend(&painter, entries, {}, {3, 3, 3}, properties, values,
                                                             {{lap, 0}}, {}, true, rect, font, {{0, lap}}, false, {});
        painter.end();
        QCOMPARE(result.rowBoxes.size(), 3);
        for (const QRect &box : result.rowBoxes)
            QVERIFY2(rect.contains(box), qPrintable(QStringLiteral("row box ends at %1").arg(box.right())));
        QVERIFY(rect.contains(result.rows));
        const QList<PaintOp> texts = device.ops(PaintOp::Text);
        QVERIFY(!texts.isEmpty());
        for (const PaintOp &op : texts) {
            // The recorded position alone would not show where a text ends; a clip inside the
            // rectangle guarantees that no pixel of it falls outside.
            QVERIFY2(op.clipped && QRectF(rect).contains(op.clipRect), qPrintable(op.text));
            // The end of the first channel's full title must not appear, which shows that the
            // title was shortened and not just cut off by the clip.
            QVERIFY2(!op.text.contains(QStringLiteral("name 1 (mph)")), qPrintable(op.text));
        }
    }

    // Values whole wherever the plot has room for them: a column as wide as its widest value, the
    // values under their titles where the titles would keep none of their letters beside them or
    // the rows would cover more than half the area (while rows of two lines fit its height), and
    // the rows reaching over the axis where the area is narrower than a value.
    void legendValuesWhole_data()
    {
        QTest::addColumn<QRect>("dataRect");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("long values beside the titles") << QRect(20, 0, 800, 300) << 161.557 << 6 << false;
        // Beside their titles the rows would cover more than half the area.
        QTest::newRow("values under the titles in half the area") << QRect(20, 0, 300, 300) << 161.557 << 6 << true;
        // The same width as in the row above but a third of the height: stacking is given up
        // because three rows of two lines would not fit.
        QTest::newRow("beside in an area too low for rows of two lines")
            << QRect(20, 0, 300, 100) << 161.557 << 6 << false;
        QTest::newRow("values under the titles") << QRect(20, 0, 110, 300) << 0.2 << 2 << true;
        QTest::newRow("area narrower than a value") << QRect(50, 0, 30, 300) << 133.6 << 1 << true;
    }
    void legendValuesWhole()
    {
        QFETCH(QRect, dataRect);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, stacked);
        const QFont font = plotFont(12);
        ChannelIdToProperties properties;
        QList<ScatterLegendEntry> entries;
        const LapIdentifier lap(QString(), -1);
        ChannelIDToLapIDToMultipleCursorsLogYValues values;
        for (KavoriId::Raw id = 1; id <= 3; ++id) {
            ChannelProperties p;
            p.name = QStringLiteral("G Force Longitudinal %1").arg(id);
            p.units = QStringLiteral("m/s²");
            properties.insert(KavoriId(id), p);
            entries.append({KavoriId(id), false, false});
            values[KavoriId(id)][lap] = {value};
        }
        // The space the rows may use reaches from x 0, so over the axis on the left, to the data
        // area's right edge. QRect::right() is the last pixel inside, hence the + 1: for x 50 and
        // width 30 it is 79, and the room is 80 wide.
        const QRect room(0, dataRect.y(), dataRect.right() + 1, dataRect.height());
        RecordingPaintDevice device(400, 400);
        QPainter painter(&device);
        const ScatterLegendResult result = drawScatterLegend(&painter, entries, {}, {decimals, decimals, decimals},
                                                             properties, values, {{lap, 0}}, {}, true, dataRect, font,
                                                             {{0, lap}}, false, {}, room);
        painter.end();
        QCOMPARE(result.rowBoxes.size(), 3);
        const QString wanted = formatValue(value, decimals);
        QList<QRectF> titles;
        QList<QRectF> shown;
        for (const PaintOp &op : device.ops(PaintOp::Text)) {
            const QFontMetricsF metrics(op.font);
            // Text is recorded at its baseline, so the box starts one ascent higher. It leaves out
            // the descent, which keeps rows that sit close together from counting as overlapping.
            const QRectF box(op.textPosition.x(), op.textPosition.y() - metrics.ascent(),
                             metrics.horizontalAdvance(op.text), metrics.ascent());
            QVERIFY2(QRectF(room).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(op.text + " past the room"));
            if (op.text == wanted)
                shown.append(box);
            else
                titles.append(box);
            // Each text is either the whole value or a title that still begins with recognisable
            // letters; a cut-off value would match neither.
            QVERIFY2(op.text == wanted || op.text.startsWith(QStringLiteral("G F")), qPrintable(op.text));
        }
        QCOMPARE(shown.size(), 3);
        QCOMPARE(titles.size(), 3);
        for (qsizetype r = 0; r < 3; ++r) {
            QVERIFY(!titles.at(r).intersects(shown.at(r)));
            // A value with a lower top edge than its title is under it; side by side, the two
            // share a baseline.
            QCOMPARE(shown.at(r).top() > titles.at(r).top(), stacked);
            // Channel ids start at 1 and rows at 0. toAlignedRect rounds outwards, so the box is
            // drawn in by a pixel before it is compared.
            QVERIFY(
                result.rowBoxes.value(KavoriId(r + 1)).contains(shown.at(r).toAlignedRect().adjusted(1, 1, -1, -1)));
        }
    }

    // A column lower than the guide's top and bottom room draws no guide; a short one draws every
    // tick, and the labels that clear each other.
    void colourGuideInShortColumns()
    {
        const QFont font = plotFont(12);
        const QList<PlotColorPoint> points{colourPoint(0, QStringLiteral("#ff0000")),
                                           colourPoint(50, QStringLiteral("#00ff00")),
                                           colourPoint(100, QStringLiteral("#0000ff"))};
        RecordingPaintDevice under(120, 400);
        QPainter painter(&under);
        // The guide keeps 35 pixels free above and below the bar, 70 in all, so a column of 60 has
        // no room and not even the title is drawn.
        const ColorGuideResult none = drawColorGuide(&painter, QRectF(0, 0, 120, 60), points, font, Qt::white,
                                                     QStringLiteral("Speed (km/h)"), {});
        painter.end();
        QVERIFY(none.bar.isNull());
        QVERIFY(under.ops().isEmpty());

        RecordingPaintDevice shortColumn(120, 400);
        QPainter recorder(&shortColumn);
        const ColorGuideResult guide = drawColorGuide(&recorder, QRectF(0, 0, 120, 90), points, font, Qt::white,
                                                      QStringLiteral("Speed (km/h)"), {});
        recorder.end();
        // What remains of 90 pixels after the 70 kept free.
        QCOMPARE(guide.bar.height(), 20);
        int ticks = 0;
        // Ticks are recognised by their length of 3 pixels, which sets them apart from other lines
        // of the guide.
        for (const PaintOp &op : shortColumn.ops(PaintOp::Line))
            ticks += op.line.length() == 3 ? 1 : 0;
        QCOMPARE(ticks, 3);
        QList<QRectF> labels;
        for (const PaintOp &op : shortColumn.ops(PaintOp::Text)) {
            if (op.text.startsWith(QStringLiteral("Speed")))
                continue;
            const QFontMetricsF metrics(op.font);
            const QRectF box(op.textPosition.x(), op.textPosition.y() - metrics.ascent(),
                             metrics.horizontalAdvance(op.text), metrics.height());
            // std::as_const keeps the loop from detaching the list. Each new label is compared
            // with those accepted before it, so every pair is covered once.
            for (const QRectF &other : std::as_const(labels))
                QVERIFY2(!other.intersects(box), qPrintable(op.text));
            labels.append(box);
        }
        // Three labels need not fit within 20 pixels, but leaving out all but one would make the
        // scale unreadable.
        QVERIFY(labels.size() >= 2);
    }

    void colourGuide()
    {
        const QFont font = plotFont(12);
        QImage image(120, 400, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before colours are read from it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const ColorGuideResult result = drawColorGuide(
            &painter, QRectF(0, 0, 120, 400),
            {colourPoint(0, QStringLiteral("#ff0000")), colourPoint(100, QStringLiteral("#0000ff"))}, font, Qt::white,
            QStringLiteral("Speed (km/h)"), {});
        painter.end();
        // The range is given from top to bottom, so the larger value comes first.
        QCOMPARE(result.range.first, 100.0);
        QCOMPARE(result.range.second, 0.0);
        const QRect bar = result.bar;
        QCOMPARE(bar.top(), 35);
        QCOMPARE(bar.height(), 330);
        // Read two pixels inside each end, where the gradient is close to its end colours and the
        // border does not interfere.
        const QColor bottom = image.pixelColor(bar.x() + 10, bar.bottom() - 2);
        const QColor top = image.pixelColor(bar.x() + 10, bar.top() + 2);
        QVERIFY2(bottom.red() > 200 && bottom.blue() < 50, qPrintable(bottom.name()));
        QVERIFY2(top.blue() > 200 && top.red() < 50, qPrintable(top.name()));

        // Equal values span nothing: the label sits at the bar's middle.
        RecordingPaintDevice device(120, 400);
        QPainter recorder(&device);
        const ColorGuideResult flat = drawColorGuide(&recorder, QRectF(0, 0, 120, 400),
                                                     {colourPoint(50, QStringLiteral("red"))}, font, Qt::white,
                                                     QStringLiteral("T ()"), {});
        recorder.end();
        // Without this flag the test would pass if no tick were drawn, as the comparison sits
        // inside the loop.
        bool found = false;
        for (const PaintOp &op : device.ops(PaintOp::Line))
            if (op.line.length() == 3) {
                QCOMPARE(op.line.y1(), flat.bar.y() + flat.bar.height() / 2.0);
                found = true;
            }
        QVERIFY(found);
    }

    // The image holds axes, markers and guide; noMarker is skipped there, drawn as a cross under a
    // cursor; a cursor update repaints the overlay only.
    void chrome()
    {
        Scene scene({{lapA, 0}});
        scene.channels(3);
        ScatterPlotChrome *chrome = scene.plot.chrome();
        const LinePlotDrawing::PlotDrawingInformation &info = scene.plot.drawingInformation();
        const QPoint inside = info.dataArea.center();
        auto state = [&](int markerType) {
            QList<ScatterMarker> markers;
            if (markerType >= 0)
                markers.append({float(inside.x()), float(inside.y()), QColor(Qt::green), markerType});
            chrome->setChromeState(info, &scene.data.presenter, xId, yId, zId, true, {}, {}, Qt::white, plotFont(12),
                                   plotFont(12), scene.plot.channelSettings(), {}, {}, markers, false);
            // A copy, so that the next call, which repaints the chrome's image, cannot change a
            // result kept for comparison.
            return chrome->image().copy();
        };
        const QImage bare = state(-1);
        const QColor crossed = state(PlotPresenter::crossMarker).pixelColor(inside);
        QVERIFY2(crossed.green() > 200 && crossed.red() < 100, qPrintable(crossed.name(QColor::HexArgb)));
        // Identical to the image without markers, pixel for pixel.
        QCOMPARE(state(PlotPresenter::noMarker), bare);
        const QImage before = chrome->image();
        // QImage changes this key when its contents are altered, so an equal key after the cursor
        // update means that the image was not repainted.
        const qint64 key = before.cacheKey();

        ScatterMarker cursor{float(inside.x()), float(inside.y()), QColor(Qt::magenta), PlotPresenter::noMarker};
        chrome->setCursorState({}, {}, {cursor});
        QCOMPARE(chrome->image().cacheKey(), key);
        // The cursor marker is not part of the stored image. It appears when the chrome paints, so
        // the result has to be caught in an image of its own.
        QImage painted(chrome->image().size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        QPainter painter(&painted);
        chrome->paint(&painter);
        painter.end();
        const QColor marked = painted.pixelColor(inside);
        QVERIFY2(marked.red() > 200 && marked.blue() > 200 && marked.green() < 60, qPrintable(marked.name()));
        QVERIFY(!chrome->colorGuideRect().isNull());

        // Four settings: three legend rows, each value with two decimals.
        PlotChannelSettingsList four{channel(1), channel(2), channel(3), channel(4)};
        chrome->setChromeState(info, &scene.data.presenter, xId, yId, zId, false, {}, {}, Qt::white, plotFont(12),
                               plotFont(12), four, {}, {}, {}, false);
        // The one switch turned off in this call is the colour channel's, and the guide's
        // rectangle is cleared with it and not left from the call before.
        QVERIFY(chrome->colorGuideRect().isNull());
        const LapIdentifier lap(QString(), -1);
        ChannelIDToLapIDToMultipleCursorsLogYValues values;
        for (KavoriId::Raw id = 1; id <= 4; ++id)
            values[KavoriId(id)][lap] = {1.0};
        chrome->setCursorState(values, {{lap, 0}}, {});
        RecordingPaintDevice device(600, 400);
        QPainter recorder(&device);
        chrome->paint(&recorder);
        recorder.end();
        QStringList texts;
        for (const PaintOp &op : device.ops(PaintOp::Text))
            texts.append(op.text);
        // One lap and one cursor give a single value per row, so the count equals the number of
        // rows drawn with a value.
        QCOMPARE(texts.count(QStringLiteral("1.00")), 3);
    }
};

// As in the other test, the moc output is included at the end because the Q_OBJECT class lives in
// this source file.
QTEST_MAIN(TestScatterPlot)
#include "tst_scatterplot.moc"
