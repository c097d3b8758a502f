/*
 * Paints XYRenderer frames into in-memory images and checks single pixels, the axis geometry and
 * the text caches; no window or plot item is involved. The renderer's public state is filled in
 * directly: prepare() sets what a synchronisation would leave, a test then adjusts it, and
 * paintFrame() draws it. Painting also stores the layout rectangles, so these are read after a
 * frame. Tick and value-to-pixel arithmetic is tested through static functions without painting.
 * Colours are mostly compared through close(), which tolerates smoothed edges.
 */
#include "xyrenderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

const QSize kFrame(400, 300);

// Paints one frame of the fixed size. The image is cleared first because a new QImage has
// undefined content, and transparent lets a test tell painted black from untouched pixels.
QImage paintFrame(XYRenderer &renderer)
{
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.paint(painter, kFrame);
    // Ended by hand because the image is returned before the painter's destructor would run.
    painter.end();
    return image;
}

// A renderer as a synchronisation leaves it: x and y from 0 to 100, the given y series with a
// red trace each along the diagonal, the given data indexes available.
void prepare(XYRenderer &renderer, int ySeries, std::initializer_list<int> indexes)
{
    // The size is fixed so that layout() can build the same font and derive the expected
    // rectangles from it.
    renderer.fontPixelSize = 12;
    renderer.xSeriesState.seriesId = 1;
    renderer.xSeriesState.displayMax = 100;
    renderer.ySeriesCount = ySeries;
    for (int i = 0; i < ySeries; ++i) {
        SeriesRenderState &y = renderer.ySeriesStates[size_t(i)];
        y.seriesId = KavoriId::Raw(10 + i);
        y.displayMax = 100;
        // The two colours differ so that a test can see which one was chosen for the background.
        y.colorOnDark = Qt::red;
        y.colorOnLight = Qt::blue;
    }
    // Samples are a list of x values and a list of y values, so {0, 100}, {0, 100} is the two
    // points (0, 0) and (100, 100). All series share this diagonal, and whichever is drawn last
    // shows.
    for (int d : indexes) {
        renderer.availableDataIndexes[size_t(d)] = true;
        for (int i = 0; i < ySeries; ++i)
            renderer.traces[size_t(d)][size_t(i)].samples = {{0, 100}, {0, 100}};
    }
    renderer.synchronized = true;
}

// Neither axes nor grid: only the traces, cursor and legend reach the plotting surface.
void withoutAxes(XYRenderer &renderer)
{
    // With both axes hidden the plotting surface is the whole frame, which puts the middle of the
    // diagonal at pixel (200, 150).
    renderer.xAxisVisible = renderer.yAxisVisible = false;
    renderer.xMajorDivisions = renderer.yMajorDivisions = 0;
}

// Reads exactly this one pixel; the tolerance is in the colour comparison, not in the position.
QColor pixelNear(const QImage &image, QPoint at)
{
    return image.pixelColor(at);
}

// Each channel may be off by up to 39, so a blended edge still counts as its colour. Alpha is not
// compared.
bool close(const QColor &actual, const QColor &expected)
{
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40
        && qAbs(actual.blue() - expected.blue()) < 40;
}

// A failed QVERIFY in here marks the test as failed but returns from this helper only, and the
// calling test runs on.
void writeOutput(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QLatin1Char('/') + name));
}

} // namespace

class TestXYRendererPainting : public QObject
{
    Q_OBJECT

private slots:
    void axisTicks_data();
    void axisTicks();
    void valueToPixelTruncatesAndDegenerates();
    void layout_data();
    void layout();
    void selectedIndexIsDrawnLastAndWider_data();
    void selectedIndexIsDrawnLastAndWider();
    void bestReferenceAndUnknownIndexes();
    void lightBackgroundTakesTheSecondColour();
    void staticTextCacheIsFlushedPastItsLimit();
    void legendOfAnUnknownIndexDrawsNoRows();
    void fullFrame();
};

void TestXYRendererPainting::axisTicks_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("major");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QList<double>>("pixels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("minorCount");

    // One unit is 5 pixels and a division 20 units, so value 20 lies at 50 + 100 = 150. The upper
    // end, 100, gets no tick.
    QTest::newRow("x 0..100 over 500") << 50.0 << 500.0 << 0.0 << 100.0 << 5 << false
                                       << QList<double>{50, 150, 250, 350, 450} << QList<double>{0, 20, 40, 60, 80}
                                       << 50;
    // Pixels count down from the far end: value 20 lies at 500 - 100 = 400.
    QTest::newRow("inverted y") << 0.0 << 500.0 << 0.0 << 100.0 << 5 << true << QList<double>{500, 400, 300, 200, 100}
                                << QList<double>{0, 20, 40, 60, 80} << 50;
    // The first multiple of 20 above the minimum of 5 is 20, at pixel 15. The 57 minor ticks are
    // ten for each of the five major ones plus seven ahead of the first, at 6, 8 and so on to 18.
    QTest::newRow("first tick inside") << 0.0 << 100.0 << 5.0 << 105.0 << 5 << false
                                       << QList<double>{15, 35, 55, 75, 95} << QList<double>{20, 40, 60, 80, 100} << 57;
    QTest::newRow("no divisions") << 0.0 << 500.0 << 0.0 << 100.0 << 0 << false << QList<double>() << QList<double>()
                                  << 0;
    QTest::newRow("too many divisions") << 0.0 << 500.0 << 0.0 << 100.0 << 101 << false << QList<double>()
                                        << QList<double>() << 0;
    // Minimum and maximum are equal, so there is no scale to divide by.
    QTest::newRow("empty range") << 0.0 << 500.0 << 7.0 << 7.0 << 5 << false << QList<double>() << QList<double>() << 0;
}

void TestXYRendererPainting::axisTicks()
{
    QFETCH(double, start);
    QFETCH(double, length);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, major);
    QFETCH(bool, inverted);
    const XYAxisTicks ticks = XYRenderer::computeAxisTicks(start, length, min, max, major, 10, inverted);
    QTEST(QList<double>(ticks.majorTickPixelPositions.begin(), ticks.majorTickPixelPositions.end()), "pixels");
    QTEST(QList<double>(ticks.majorTickValues.begin(), ticks.majorTickValues.end()), "values");
    QTEST(int(ticks.minorTickPixelPositions.size()), "minorCount");
    // The rows without ticks have no elements 0 and 1 to look at.
    if (!ticks.majorTickPixelPositions.empty()) {
        // Ten minor ticks per interval, the first of each at its major tick.
        const auto first = std::find(ticks.minorTickPixelPositions.begin(), ticks.minorTickPixelPositions.end(),
                                     ticks.majorTickPixelPositions[0]);
        // The search compares doubles exactly, so the minor tick has to land on the very same
        // pixel value as the major one. The check also has to come before the iterator is
        // dereferenced.
        QVERIFY(first != ticks.minorTickPixelPositions.end());
        QCOMPARE(qAbs(*(first + 1) - *first),
                 qAbs(ticks.majorTickPixelPositions[1] - ticks.majorTickPixelPositions[0]) / 10);
    }
    // A minimum far from zero with a range too small for the value's precision ends, too.
    const XYAxisTicks far = XYRenderer::computeAxisTicks(0, 500, 1e17, 1e17 + 64, 5, 10, false);
    // Near 1e17 neighbouring doubles are 16 apart. A minor step of 64 / 5 / 10 = 1.28 added to
    // such a value is rounded away, so a loop that merely keeps adding it would never reach the
    // end.
    QVERIFY(far.majorTickValues.size() < 100);
}

void TestXYRendererPainting::valueToPixelTruncatesAndDegenerates()
{
    const QRect rect(50, 10, 500, 200);
    QCOMPARE(XYRenderer::valueToPixel(0, 100, 0, 100, 0, 0, rect), QPoint(50, 210));
    QCOMPARE(XYRenderer::valueToPixel(0, 100, 0, 100, 100, 100, rect), QPoint(550, 10));
    // x is 50 + 166.5 = 216.5 and y is 210 - 66.6 = 143.4; both lose their fraction. Value 0 maps
    // to y 210, one past the rectangle's last row.
    QCOMPARE(XYRenderer::valueToPixel(0, 100, 0, 100, 33.3, 33.3, rect), QPoint(216, 143));
    // An empty range on one axis gives the origin for the whole point, even though the other axis
    // could be scaled.
    QCOMPARE(XYRenderer::valueToPixel(5, 5, 0, 100, 1, 1, rect), QPoint(0, 0));
    QCOMPARE(XYRenderer::valueToPixel(0, 100, 3, 3, 1, 1, rect), QPoint(0, 0));
    // Samples that are not finite stay defined.
    const QPoint nan = XYRenderer::valueToPixel(0, 100, 0, 100, std::nan(""), 1e300, rect);
    // Converting a NaN or an oversized double to int is undefined in C++, so both need a fixed
    // result: NaN becomes 0 and the huge value stops at 2^30, negative because y grows downwards.
    QCOMPARE(nan.x(), 0);
    QCOMPARE(nan.y(), -(1 << 30));
}

void TestXYRendererPainting::layout_data()
{
    QTest::addColumn<bool>("xVisible");
    QTest::addColumn<bool>("yVisible");
    QTest::addColumn<bool>("additional");
    QTest::addColumn<double>("leftLines");
    QTest::addColumn<int>("bottomLines");
    // The expected margins are counted in text lines, not pixels, so they don't depend on the font
    // the machine provides.
    QTest::newRow("both axes") << true << true << false << 2.5 << 2;
    QTest::newRow("x additional scale") << true << true << true << 2.5 << 3;
    QTest::newRow("no y axis") << true << false << false << 0.0 << 2;
    // The additional scale belongs to the x axis and takes no room once that axis is hidden.
    QTest::newRow("no axes") << false << false << true << 0.0 << 0;
}

void TestXYRendererPainting::layout()
{
    QFETCH(bool, xVisible);
    QFETCH(bool, yVisible);
    QFETCH(bool, additional);
    QFETCH(double, leftLines);
    QFETCH(int, bottomLines);
    XYRenderer renderer;
    prepare(renderer, 1, {0});
    renderer.xAxisVisible = xVisible;
    renderer.yAxisVisible = yVisible;
    renderer.xSeriesState.additionalScaleVisible = additional;
    // The rectangles compared below are worked out during painting.
    paintFrame(renderer);
    QFont font;
    font.setPixelSize(renderer.fontPixelSize);
    const int h = QFontMetrics(font).height();
    // Half a line is cut to whole pixels: a font height of 15 gives 37, not 37.5.
    const int left = int(leftLines * h);
    const int bottom = bottomLines * h;
    QCOMPARE(renderer.plotRect, QRect(left, 0, kFrame.width() - left, kFrame.height() - bottom));
    QCOMPARE(renderer.xAxisRect, QRect(left, kFrame.height() - bottom, kFrame.width() - left, bottom));
    // The axis rectangles stop where the plot's edges do, so the bottom-left corner belongs to
    // neither of them.
    QCOMPARE(renderer.yAxisRect, QRect(0, 0, left, kFrame.height() - bottom));
    if (!xVisible && !yVisible)
        QVERIFY(renderer.staticTextCache.isEmpty());
}

void TestXYRendererPainting::selectedIndexIsDrawnLastAndWider_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QColor>("onTop");
    QTest::newRow("selected 0 drawn over 1") << 0 << QColor(Qt::red);
    QTest::newRow("selected 1 stays last") << 1 << QColor(Qt::green);
    // Index 5 has no data, so the normal order stands: index 1 is on top and nothing is widened.
    QTest::newRow("selected index absent") << 5 << QColor(Qt::green);
}

// Two data indexes share the same diagonal, red for 0 and green for 1 through its override, so the
// colour in the middle shows which was drawn last.
void TestXYRendererPainting::selectedIndexIsDrawnLastAndWider()
{
    QFETCH(int, selected);
    QFETCH(QColor, onTop);
    XYRenderer renderer;
    prepare(renderer, 1, {0, 1});
    withoutAxes(renderer);
    renderer.showLegend = false;
    // Index 9 has no data here, which keeps a cursor out of the probed pixels.
    renderer.cursorDataIndex = 9;
    renderer.colorOverrides[1] = PlotDataSource::ColorPair(Qt::green, Qt::darkGreen);
    // Starts from the thinnest line, so that the widening shows up clearly in the pixel count
    // below.
    renderer.dataLineWidth = 1;
    renderer.selectedDataIndex = selected;
    const QImage image = paintFrame(renderer);
    // The diagonal runs from the bottom-left to the top-right corner.
    const QPoint middle(200, 150);
    QVERIFY2(close(pixelNear(image, middle), onTop), qPrintable(pixelNear(image, middle).name()));
    // Across the line, the widened trace of a selected index covers more pixels of the column.
    int covered = 0;
    // Counts the trace's pixels in one column, ten rows to either side of the middle: three or
    // more means widened, at most two means the plain width.
    for (int y = 140; y < 160; ++y)
        covered += close(image.pixelColor(200, y), onTop) ? 1 : 0;
    if (selected == 0 || selected == 1)
        QVERIFY2(covered >= 3, qPrintable(QString::number(covered)));
    else
        QVERIFY2(covered <= 2, qPrintable(QString::number(covered)));
}

// Both indexes hold the same red diagonal. The flag shows or hides 15, while 16 stays undrawn in
// every case, as the last step shows.
void TestXYRendererPainting::bestReferenceAndUnknownIndexes()
{
    XYRenderer renderer;
    prepare(renderer, 1, {15, 16});
    withoutAxes(renderer);
    renderer.showLegend = false;
    renderer.referenceBestTracesVisible = false;
    QVERIFY(close(paintFrame(renderer).pixelColor(200, 150), Qt::black));
    renderer.referenceBestTracesVisible = true;
    QVERIFY(close(paintFrame(renderer).pixelColor(200, 150), Qt::red));
    // Leaves 16 as the one available index, with its samples still in place and the flag still on.
    renderer.availableDataIndexes[15] = false;
    QVERIFY(close(paintFrame(renderer).pixelColor(200, 150), Qt::black));
}

void TestXYRendererPainting::lightBackgroundTakesTheSecondColour()
{
    XYRenderer renderer;
    prepare(renderer, 1, {0});
    withoutAxes(renderer);
    renderer.showLegend = false;
    renderer.darkBackground = false;
    renderer.backgroundColor = Qt::white;
    renderer.cursorDataIndex = 9;
    const QImage image = paintFrame(renderer);
    QVERIFY(close(image.pixelColor(200, 150), Qt::blue));
    // At column 10 the diagonal is down near row 292, so this pixel is plain background.
    QVERIFY(close(image.pixelColor(10, 100), Qt::white));
}

void TestXYRendererPainting::staticTextCacheIsFlushedPastItsLimit()
{
    XYRenderer renderer;
    // 257 different strings, 0 to 256, are all still kept; the next new one empties the cache
    // first and is then its sole entry.
    for (int i = 0; i < 257; ++i)
        renderer.staticText(QString::number(i));
    QCOMPARE(renderer.staticTextCache.size(), 257);
    // Has to be announced before the call that logs it. It is a check as well, since QtTest fails
    // a test whose expected message never arrives.
    QTest::ignoreMessage(QtInfoMsg, "Static Text Cache Flush");
    QCOMPARE(renderer.staticText(QStringLiteral("257")).text(), QStringLiteral("257"));
    QCOMPARE(renderer.staticTextCache.size(), 1);
    QCOMPARE(renderer.staticTextCache.value(QStringLiteral("257")).performanceHint(), QStaticText::AggressiveCaching);

    // Widths are kept by text alone, whatever the metrics later.
    QFont small;
    small.setPixelSize(8);
    QFont large;
    large.setPixelSize(40);
    // Measured with the 8 pixel font first; the 40 pixel font would give a much larger width if it
    // were measured again.
    const int width = renderer.textWidth(QStringLiteral("Boost"), QFontMetrics(small));
    QCOMPARE(renderer.textWidth(QStringLiteral("Boost"), QFontMetrics(large)), width);
}

void TestXYRendererPainting::legendOfAnUnknownIndexDrawsNoRows()
{
    XYRenderer renderer;
    prepare(renderer, 2, {0, 2});
    withoutAxes(renderer);
    // Wide letters make sure that a legend row, when drawn, leaves visible pixels in the probed
    // area.
    renderer.ySeriesStates[0].label.setText(QStringLiteral("WWWWWWWW"));
    // Empties every trace, so the legend is the one thing left that could mark this corner.
    renderer.traces[0][0].samples = {};
    renderer.traces[2][0].samples = {};
    renderer.traces[0][1].samples = {};
    renderer.traces[2][1].samples = {};
    renderer.cursorDataIndex = 9;
    renderer.legendDataIndex = 20;
    const QRect legendArea(0, 0, 200, 60);
    const QImage none = paintFrame(renderer).copy(legendArea);
    QCOMPARE(none.pixelColor(0, 0), QColor(Qt::black));
    // Four bytes per pixel leave no padding between rows, so the picture can be scanned as one
    // array. qRgb() carries full alpha, so each pixel must be painted opaque black; an untouched
    // transparent one would fail.
    QVERIFY(std::all_of(reinterpret_cast<const QRgb *>(none.constBits()),
                        reinterpret_cast<const QRgb *>(none.constBits()) + none.width() * none.height(),
                        [](QRgb p) { return p == qRgb(0, 0, 0); }));
    // The same frame with an index that exists: its rows must appear, which proves that the blank
    // result above came from the unknown index.
    renderer.legendDataIndex = 2;
    const QImage rows = paintFrame(renderer).copy(legendArea);
    QVERIFY(!std::all_of(reinterpret_cast<const QRgb *>(rows.constBits()),
                         reinterpret_cast<const QRgb *>(rows.constBits()) + rows.width() * rows.height(),
                         [](QRgb p) { return p == qRgb(0, 0, 0); }));
}

// A whole frame with every element: written out to be looked at.
void TestXYRendererPainting::fullFrame()
{
    XYRenderer renderer;
    prepare(renderer, 2, {0, 2});
    renderer.hasFocus = true;
    renderer.ySeriesStates[0].label.setText(QStringLiteral("Boost (bar)"));
    renderer.ySeriesStates[1].label.setText(QStringLiteral("Lambda ()"));
    renderer.ySeriesStates[1].colorOnDark = Qt::cyan;
    renderer.ySeriesStates[0].referenceLineMaxVisible = true;
    renderer.ySeriesStates[0].referenceLineMax = 80;
    renderer.xSeriesState.label.setText(QStringLiteral("Engine speed (rpm)"));
    renderer.xSeriesState.additionalScaleVisible = true;
    renderer.xSeriesState.additionalScaleMultiplier = 2;
    renderer.xSeriesState.additionalScaleLabel.setText(QStringLiteral("Double (x2)"));
    renderer.xSeriesState.referenceLineMinVisible = true;
    renderer.xSeriesState.referenceLineMin = 30;
    // Replaces the diagonal of one trace with a zigzag of five points, the x values first and then
    // the y values.
    renderer.traces[0][1].samples = {{0, 25, 50, 75, 100}, {50, 70, 20, 90, 40}};
    renderer.traces[2][0].samples = {{0, 100}, {100, 0}};
    // (60, 60) lies on the diagonal that prepare() gave this trace.
    renderer.traces[0][0].cursorX = 60;
    renderer.traces[0][0].cursorY = 60;
    renderer.colorOverrides[2] = PlotDataSource::ColorPair(Qt::magenta, Qt::darkMagenta);
    renderer.crosshairShown = true;
    renderer.crosshairPoint = QPointF(300, 60);
    renderer.crosshairXText = QStringLiteral("81.5");
    renderer.crosshairYText = QStringLiteral("77.00");
    // Besides the picture, this leaves the layout that mapToPixel() works from, so the dot's
    // position is looked up afterwards.
    const QImage image = paintFrame(renderer);
    // Written before the colour checks, so the picture is there to look at even when one of them
    // fails.
    writeOutput(image, QStringLiteral("xyrenderer-full-frame.png"));
    QVERIFY2(close(image.pixelColor(1, 5), Qt::blue), qPrintable(image.pixelColor(1, 5).name()));
    // The cursor dot sits on y series 0's colour.
    const QPoint dot = renderer.mapToPixel(60, 60, 0);
    QVERIFY2(close(image.pixelColor(dot), Qt::red), qPrintable(image.pixelColor(dot).name()));
}

QTEST_MAIN(TestXYRendererPainting)
#include "tst_xyrendererpainting.moc"
