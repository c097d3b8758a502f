/*
 * Checks the free functions that format plot labels, measure text and turn data values into pixels
 * and colours. A slot whose name ends in _data fills a table, and Qt Test then runs the slot of
 * the same base name once per row, which reads the columns back with QFETCH. initTestCase runs
 * first and loads the fonts that the text measurements depend on. Several slots share their name
 * with the function under test, so the calls inside them carry a leading :: to get past the member
 * that hides it.
 */
#include "plotfixtures.h"
#include "plotfonts.h"
#include "plotfunctions.h"

#include <QFontMetrics>
#include <QObject>
#include <QtTest>

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The 200 pixel wide area starts at pixel 10, so a window of 0..100 gives 2 pixels per x, and x 25
// lands on 10 + 50 = 60.
LinePlotDrawing::PlotDrawingInformation window(double xMin, double xMax)
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(10, 20, 200, 100);
    info.xMin = xMin;
    info.xMax = xMax;
    return info;
}

PlotColorPoint colorPoint(double value, const char *color)
{
    PlotColorPoint p;
    p.value = value;
    p.color = QString::fromLatin1(color);
    return p;
}

// NaN never equals itself, so a plain == would fail the rows that expect NaN. The rest is exact,
// with no tolerance, and also holds for infinities of the same sign.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
} // namespace

class TestPlotFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        // QFontInfo reports the family Qt really resolved, so a failure names the substitute font.
        // It also keeps Qt Test from running the remaining tests, whose sizes would be wrong.
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
    }

    void measureTextTakesTheLaidOutBox()
    {
        const QFont font = plotFont(14);
        QCOMPARE(measureText(font, QString()), (QPair<double, double>(0, 0)));
        const QFontMetrics metrics(font);
        const QString text = QStringLiteral("Lap 12");
        // The inner call only supplies a rectangle; the outer one lays the text out in it, and
        // that box is what measureText has to match, as a pair of height first, then width.
        const QRect laidOut = metrics.boundingRect(metrics.boundingRect(text), 0, text);
        QCOMPARE(measureText(font, text), (QPair<double, double>(laidOut.height(), laidOut.width())));
        QVERIFY(laidOut.width() > 0);
    }

    void formatting_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tick 2.5, exponent -1") << formatTickValue(2.5, -1) << "2.5";
        QTest::newRow("tick 200, exponent 2") << formatTickValue(200, 2) << "200";
        QTest::newRow("tick -0.25, exponent -2") << formatTickValue(-0.25, -2) << "-0.25";
        QTest::newRow("value NaN") << formatValue(kNaN, 2) << "";
        QTest::newRow("value 3.14159, 2") << formatValue(3.14159, 2) << "3.14";
        ChannelProperties properties;
        properties.name = QStringLiteral("Name");
        QTest::newRow("title without units") << channelAxisTitle(properties) << "Name ()";
        // %1 is a place marker for QString::arg. Chained arg() calls would put the units into the
        // name, so the name has to come through untouched.
        properties.name = QStringLiteral("Boost %1");
        properties.units = QStringLiteral("kPa");
        QTest::newRow("title keeps a percent sign") << channelAxisTitle(properties) << "Boost %1 (kPa)";
    }
    void formatting()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void widestLabelsUseShortestForm()
    {
        const QFont font = plotFont(12);
        QCOMPARE(widestColorPointLabel(font, {}), 0.0);
        QCOMPARE(widestRangeCentreLabel(font, {}), 0.0);
        // 'g' with the shortest precision: 0.1 stays "0.1", 1e6 becomes "1e+06".
        const QList<PlotColorPoint> points{colorPoint(0.1, "red"), colorPoint(1000000, "blue")};
        QCOMPARE(widestColorPointLabel(font, points), measureText(font, QStringLiteral("1e+06")).second);
        ScatterRangeBox box;
        box.centre = 12.5;
        QCOMPARE(widestRangeCentreLabel(font, {box}), measureText(font, QStringLiteral("12.5")).second);
    }

    void dataXToPlotX_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("expected");
        // The pixel is 10 + 2 * x here. The right end is the area's left plus its width, 210, and
        // not QRect::right(), which is 209.
        QTest::newRow("at xMin") << 0.0 << 0.0 << 100.0 << 10.0;
        QTest::newRow("at xMax") << 100.0 << 0.0 << 100.0 << 210.0;
        QTest::newRow("middle") << 25.0 << 0.0 << 100.0 << 60.0;
        QTest::newRow("left clamps") << -5.0 << 0.0 << 100.0 << 10.0;
        QTest::newRow("right clamps") << 500.0 << 0.0 << 100.0 << 210.0;
        QTest::newRow("-inf clamps") << -kInf << 0.0 << 100.0 << 10.0;
        QTest::newRow("+inf clamps") << kInf << 0.0 << 100.0 << 210.0;
        QTest::newRow("NaN x") << kNaN << 0.0 << 100.0 << kNaN;
        QTest::newRow("NaN window") << 5.0 << kNaN << kNaN << kNaN;
    }
    void dataXToPlotX()
    {
        QFETCH(double, x);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, expected);
        const double actual = ::dataXToPlotX(x, window(xMin, xMax));
        QVERIFY2(sameDouble(actual, expected), qPrintable(QString::number(actual)));
    }

    void pixelsBackToData()
    {
        const auto info = window(0, 100);
        QCOMPARE(plotXToDataX(0, info), 0.0); // left of the area: never below xMin
        QCOMPARE(plotXToDataX(400, info), 100.0);
        QCOMPARE(plotXToDataX(60, info), 25.0);
        // Distances use the same 2 pixels per x but leave out the area's left offset: 50 pixels
        // are 25 units, not 20.
        QCOMPARE(plotDistanceToDataDistance(50, info), 25.0);
        QCOMPARE(dataDistanceToPlotDistance(25, info), 50.0);
        QCOMPARE(pixelsPerUnit(-10, 10, 100), 5.0);
        QCOMPARE(zeroLineOffset(-10, 10, 100), 50.0);
    }

    void dataXToNavigationX_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // 1000 units across 200 pixels make 0.2 pixels per x, so 1500 maps to 10 + 100 = 110.
        QTest::newRow("left end") << 1000.0 << 10.0;
        QTest::newRow("right end") << 2000.0 << 210.0;
        QTest::newRow("middle") << 1500.0 << 110.0;
        // Unlike dataXToPlotX, a value outside the window yields NaN and is not held at the edge.
        QTest::newRow("left of window") << 999.0 << kNaN;
        QTest::newRow("right of window") << 2001.0 << kNaN;
        QTest::newRow("+inf") << kInf << kNaN;
        QTest::newRow("NaN") << kNaN << kNaN;
    }
    void dataXToNavigationX()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        // The presenter is read by property name only.
        QObject presenter;
        presenter.setProperty("navigationLeftX", 1000.0);
        presenter.setProperty("navigationRightX", 2000.0);
        const QRect rect(10, 0, 200, 50);
        QVERIFY(sameDouble(::dataXToNavigationX(x, &presenter, rect), expected));
        QVERIFY(sameDouble(::dataXToNavigationX(x, 1000.0, 2000.0, rect), expected));
        QVERIFY(std::isnan(::dataXToNavigationX(x, nullptr, rect)));
        // With no such properties set, property() returns an invalid QVariant. The result must be
        // NaN, not a mapping over a window of 0..0.
        QObject noWindow;
        QVERIFY(std::isnan(::dataXToNavigationX(x, &noWindow, rect)));
    }

    void barsValueRange_data()
    {
        QTest::addColumn<QList<LogBar>>("bars");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("minimum");
        // With no point to count, the maximum comes out as lowest and the minimum as highest. The
        // maximum is then below the minimum, which tells an empty result from a real range.
        const double lowest = -std::numeric_limits<double>::max();
        const double highest = std::numeric_limits<double>::max();
        QTest::newRow("empty") << QList<LogBar>{} << lowest << highest;
        QTest::newRow("bars without points") << QList<LogBar>{LogBar(), LogBar()} << lowest << highest;
        QTest::newRow("two bars") << QList<LogBar>{barOf({{0, 3}, {1, -2}}), barOf({{2, 7}, {3, 1}})} << 7.0 << -2.0;
        QTest::newRow("NaN skipped") << QList<LogBar>{barOf({{0, kNaN}, {1, 4}})} << 4.0 << 4.0;
        QTest::newRow("infinities count") << QList<LogBar>{barOf({{0, kInf}, {1, -kInf}, {2, 0}})} << kInf << -kInf;
    }
    void barsValueRange()
    {
        QFETCH(QList<LogBar>, bars);
        QFETCH(double, maximum);
        QFETCH(double, minimum);
        // The pair is (maximum, minimum), the reverse of the usual order of a range.
        QCOMPARE(::barsValueRange(bars), (QPair<double, double>(maximum, minimum)));
    }

    void colorForValue_data()
    {
        QTest::addColumn<QList<PlotColorPoint>>("points");
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("expected");
        const QList<PlotColorPoint> blackToWhite{colorPoint(0, "black"), colorPoint(10, "white")};
        QTest::newRow("no points") << QList<PlotColorPoint>{} << 1.0 << QColor(Qt::white);
        QTest::newRow("one point") << QList<PlotColorPoint>{colorPoint(3, "red")} << 100.0 << QColor(Qt::red);
        QTest::newRow("mid grey") << blackToWhite << 5.0 << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        QTest::newRow("below first") << blackToWhite << -kInf << QColor(Qt::black);
        QTest::newRow("above last") << blackToWhite << kInf << QColor(Qt::white);
        QTest::newRow("at a point") << blackToWhite << 0.0 << QColor(Qt::black);
        // Comparisons with NaN are false, so no interval accepts it and the result is white, not
        // the last point's blue.
        QTest::newRow("NaN runs off the end")
            << QList<PlotColorPoint>{colorPoint(0, "red"), colorPoint(10, "blue")} << kNaN << QColor(Qt::white);
        // A list that falls somewhere is white where the walk meets the fall; the ends still hold.
        const QList<PlotColorPoint> falling{colorPoint(0, "black"), colorPoint(10, "red"), colorPoint(5, "blue"),
                                            colorPoint(20, "lime")};
        // 15 is past 10, so the walk goes on to the step from 10 down to 5 and ends there in
        // white. The later interval 5..20, which does contain 15, is not reached.
        QTest::newRow("falling list, inside") << falling << 15.0 << QColor(Qt::white);
        QTest::newRow("falling list, before the fall") << falling << 10.0 << QColor(Qt::red);
        QTest::newRow("two points falling, below the first")
            << QList<PlotColorPoint>{colorPoint(10, "black"), colorPoint(0, "red")} << 5.0 << QColor(Qt::black);
    }
    void colorForValue()
    {
        QFETCH(QList<PlotColorPoint>, points);
        QFETCH(double, value);
        QFETCH(QColor, expected);
        const QColor actual = ::colorForValue(points, value);
        QCOMPARE(actual.rgba(), expected.rgba());
    }

    void blendColors_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("0") << 0.0 << QColor(Qt::black);
        QTest::newRow("1") << 1.0 << QColor(Qt::white);
        QTest::newRow("below 0 clamps") << -3.0 << QColor(Qt::black);
        QTest::newRow("above 1 clamps") << kInf << QColor(Qt::white);
        QTest::newRow("NaN blends as 0") << kNaN << QColor(Qt::black);
    }
    void blendColors()
    {
        QFETCH(double, t);
        QFETCH(QColor, expected);
        QCOMPARE(::blendColors(Qt::black, Qt::white, t).rgba(), expected.rgba());
        // Alpha is blended as well: halfway from 0 to 255 is 127.5, which comes out as 128. This
        // part does not use the row, so it repeats for each.
        QColor transparentRed(Qt::red);
        transparentRed.setAlpha(0);
        QCOMPARE(::blendColors(transparentRed, Qt::red, 0.5).alpha(), 128);
    }

    void colorPointsGradient()
    {
        const QList<PlotColorPoint> rgb{colorPoint(0, "red"), colorPoint(50, "lime"), colorPoint(100, "blue")};
        // The gradient is cut to 25..75: 25 is halfway from red to lime, 50 lands at (50 - 25) /
        // 50 = 0.5, and 75 is halfway from lime to blue. No point lies on either end, so both end
        // stops need blended colours.
        const QGradientStops stops = ::colorPointsGradient(rgb, 25, 75).stops();
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops.at(0).first, 0.0);
        QCOMPARE(stops.at(0).second.rgba(), ::blendColors(Qt::red, QColor("lime"), 0.5).rgba());
        QCOMPARE(stops.at(1).first, 0.5);
        QCOMPARE(stops.at(1).second.rgba(), QColor("lime").rgba());
        QCOMPARE(stops.at(2).first, 1.0);
        QCOMPARE(stops.at(2).second.rgba(), ::blendColors(QColor("lime"), Qt::blue, 0.5).rgba());

        // Swapped ends, and a low below the first point: the first colour at 0.
        const QGradientStops wide = ::colorPointsGradient(rgb, 150, -50).stops();
        QCOMPARE(wide.first().second.rgba(), QColor(Qt::red).rgba());
        QCOMPARE(wide.last().first, 1.0);
        QCOMPARE(wide.last().second.rgba(), QColor(Qt::blue).rgba());

        const QGradientStops single = ::colorPointsGradient({colorPoint(5, "red")}, 0, 10).stops();
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.first().second.rgba(), QColor(Qt::red).rgba());
    }
};

// The macro creates the application object before the tests, which fonts need. The class is
// declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestPlotFunctions)
#include "tst_plotfunctions.moc"
