/*
 * Checks axis geometry by calling the layout functions with hand-picked ranges and comparing the
 * returned ticks, offsets and rectangles with values worked out in the test. Qt Test runs
 * initTestCase first, which fills the one shared member, the font that label sizes depend on.
 * Functions ending in _data supply the rows for the test of the same name, which reads them back
 * with QFETCH. Expected sizes that depend on the font come from measureText instead of fixed
 * numbers.
 */
#include "axislayout.h"
#include "plotfonts.h"
#include "plotfunctions.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

class TestAxisLayout : public QObject
{
    Q_OBJECT

    QFont m_font;

private slots:
    void initTestCase()
    {
        // The fonts must be loaded before plotFont is asked for one. If the check fails, Qt Test
        // skips the remaining tests, and the message names the family that was really resolved.
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
        m_font = plotFont(12);
    }

    void defaultLayoutIsUndefined()
    {
        const AxisLayout layout;
        // NaN stands for "not computed" here. It compares unequal even to itself, so these fields
        // need isnan rather than ==.
        QVERIFY(std::isnan(layout.majorTicks.firstTick) && std::isnan(layout.minorTicks.stepPixels));
        QCOMPARE(layout.majorTicks.labelExponent, -1);
        QVERIFY(std::isnan(layout.pixelsPerUnit) && std::isnan(layout.valueDivisor));
        QVERIFY(!layout.shown);
    }

    void equalEnds_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("zeroLine");
        // Equal ends are widened by the value's own size on both sides: 5 becomes 0..10 and -3
        // becomes -6..0. Zero has no size, so it becomes -1..1, whose zero line lies at half of
        // 200 pixels. In the other rows zero falls on an end, which gives no zero line.
        QTest::newRow("0 to 0") << 0.0 << -1.0 << 1.0 << 100.0;
        QTest::newRow("5 to 5") << 5.0 << 0.0 << 10.0 << kNaN;
        QTest::newRow("-3 to -3") << -3.0 << -6.0 << 0.0 << kNaN;
    }
    void equalEnds()
    {
        QFETCH(double, value);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, zeroLine);
        const AxisLayout y = layoutYAxis(value, value, 5, 5, 200, m_font, true, 1);
        QCOMPARE(y.minimum, minimum);
        QCOMPARE(y.maximum, maximum);
        QCOMPARE(y.pixelsPerUnit, 200 / (maximum - minimum));
        QVERIFY(std::isnan(zeroLine) ? std::isnan(y.zeroLineOffset) : y.zeroLineOffset == zeroLine);
        const AxisLayout x = layoutXAxis(value, value, 5, 300, 400, 25, 1, m_font, -1, true, 1);
        QCOMPARE(x.minimum, minimum);
        QCOMPARE(x.maximum, maximum);
    }

    void zeroLineOnlyStrictlyInside_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("zeroLine");
        QTest::newRow("0 to 100") << 0.0 << 100.0 << kNaN;
        QTest::newRow("-100 to 0") << -100.0 << 0.0 << kNaN;
        QTest::newRow("-10 to 10") << -10.0 << 10.0 << 100.0;
        // Zero is 10 units above the minimum in a range of 40, so the offset is 10 / 40 * 200 = 50
        // pixels.
        QTest::newRow("-10 to 30") << -10.0 << 30.0 << 50.0;
    }
    void zeroLineOnlyStrictlyInside()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, zeroLine);
        const AxisLayout y = layoutYAxis(minimum, maximum, 5, 5, 200, m_font, true, 1);
        QVERIFY(std::isnan(zeroLine) ? std::isnan(y.zeroLineOffset) : y.zeroLineOffset == zeroLine);
    }

    void yAxisWidth()
    {
        const AxisLayout shown = layoutYAxis(0, 100, 5, 10, 200, m_font, true, 1);
        const double widest = maxTickLabelSize(shown, m_font, 200).second;
        QVERIFY(widest > 0);
        // measureText returns height first and width second. The strip is therefore one text
        // height plus 13 pixels plus the widest tick label.
        QCOMPARE(shown.rect, QRectF(5, 10, measureText(m_font, QStringLiteral("XyXy")).first + 13 + widest, 200));
        QVERIFY(shown.shown);

        const AxisLayout hidden = layoutYAxis(0, 100, 5, 10, 200, m_font, false, 1);
        QCOMPARE(hidden.rect.width(), 7.0);
        QVERIFY(hidden.majorTicks.stepPixels > 0); // ticks still computed

        // Maximum below minimum: no ticks, so no labels and no width.
        const AxisLayout inverted = layoutYAxis(100, 0, 5, 10, 200, m_font, true, 1);
        QCOMPARE(inverted.rect.width(), 0.0);
        QVERIFY(std::isnan(maxTickLabelSize(inverted, m_font, 200).second));
    }

    void densityHalvesTheTickCount()
    {
        // 400 pixels over 0..1000 at 14-pixel labels: many ticks at density 1, about half at 0.5.
        const AxisLayout full = layoutYAxis(0, 1000, 5, 5, 400, m_font, true, 1);
        const AxisLayout half = layoutYAxis(0, 1000, 5, 5, 400, m_font, true, 0.5);
        const double labelHeight = measureText(m_font, QStringLiteral("88.88")).first;
        // The count is floored before the density is applied. With a label height of 14, 400 / 28
        // + 1 gives 15 at full density, and 15 * 0.5 is cut to 7 at half.
        const int fullCount = std::max(2, int(std::floor(400 / (2 * labelHeight) + 1)));
        const int halfCount = std::max(2, int(std::floor(400 / (2 * labelHeight) + 1) * 0.5));
        // The third argument is pixels per unit: 400 pixels over 1000 units is 0.4.
        QCOMPARE(full.majorTicks.step, calculateAxisTicks(0, 1000, 0.4, fullCount).step);
        QCOMPARE(half.majorTicks.step, calculateAxisTicks(0, 1000, 0.4, halfCount).step);
        QVERIFY(half.majorTicks.step > full.majorTicks.step);
        // The floor of 2 holds at any density.
        QCOMPARE(layoutYAxis(0, 1000, 5, 5, 400, m_font, true, 0).majorTicks.step,
                 calculateAxisTicks(0, 1000, 0.4, 2).step);
    }

    void minorTicksReachBackToTheMinimum()
    {
        // At 2 pixels per unit the first major tick is 20, and stepping back by 5 reaches 5, the
        // last minor tick not below 3. Its offset is (5 - 3) * 2 = 4 pixels, and minor ticks are 5
        // * 2 = 10 pixels apart.
        const MajorAndMinorTicks ticks = calculateMajorAndMinorTicks(3, 97, 2, 5);
        QCOMPARE(ticks.major.firstTick, 20.0);
        QCOMPARE(ticks.major.step, 20.0);
        QCOMPARE(ticks.minor.step, 5.0);
        QCOMPARE(ticks.minor.firstTick, 5.0);
        QCOMPARE(ticks.minor.firstTickOffset, 4.0);
        QCOMPARE(ticks.minor.stepPixels, 10.0);

        // No major step: the minor ticks stay invalid, not NaN.
        const MajorAndMinorTicks none = calculateMajorAndMinorTicks(5, 5, 2, 5);
        QCOMPARE(none.minor.step, 0.0);
        QCOMPARE(none.minor.firstTick, 0.0);
    }

    void maxTickLabelSizeCaps()
    {
        AxisLayout layout;
        // The fields are first tick, its pixel offset, step, step in pixels and label exponent, so
        // this puts one label on each pixel.
        layout.majorTicks = AxisTicks{0, 0, 1, 1, 0};
        // 0..99 pixels: 100 labels.
        QVERIFY(!std::isnan(maxTickLabelSize(layout, m_font, 99).first));
        // 0..100 pixels: 101 labels, too many.
        const QPair<double, double> tooMany = maxTickLabelSize(layout, m_font, 100);
        QVERIFY(std::isnan(tooMany.first) && std::isnan(tooMany.second));
        // The widest label: "99".
        QCOMPARE(maxTickLabelSize(layout, m_font, 99).second, measureText(m_font, QStringLiteral("99")).second);
        // A tick at 1.001 of the length still counts.
        layout.majorTicks = AxisTicks{9, 0, 1, 100.05, 0};
        // The limit is 100 * 1.001 = 100.1 pixels and the label 10 sits at 100.05. Without the
        // tolerance the widest label would be 9.
        QCOMPARE(maxTickLabelSize(layout, m_font, 100).second, measureText(m_font, QStringLiteral("10")).second);
    }

    void xAxis()
    {
        const QFont font = m_font;
        QCOMPARE(xAxisHeight(font, true, false), 7.0);
        QCOMPARE(xAxisHeight(font, true, true), 25.0);
        QCOMPARE(xAxisHeight(font, false, true), 2.2 * measureText(font, QStringLiteral("XyXy")).first + 12);

        // Microseconds shown as seconds: the ticks are in seconds.
        const AxisLayout x = layoutXAxis(0, 10e6, 50, 300, 500, 30, 1e6, font, -1, true, 1);
        QCOMPARE(x.rect, QRectF(50, 270, 500, 30));
        QCOMPARE(x.valueDivisor, 1e6);
        QCOMPARE(x.pixelsPerUnit, 500 / 10e6);
        QVERIFY(x.majorTicks.step >= 1 && x.majorTicks.step <= 5);
        // Ten seconds over 500 pixels make 50 pixels per second, while pixelsPerUnit above stays
        // in undivided microseconds.
        QCOMPARE(x.majorTicks.stepPixels, x.majorTicks.step * 50);
        QVERIFY(std::isnan(x.zeroLineOffset));

        const AxisLayout hidden = layoutXAxis(0, 10e6, 50, 300, 500, 30, 1e6, font, -1, false, 1);
        // The fourth argument is the bottom edge: a hidden axis is 7 pixels high, so its top moves
        // from 270 to 293.
        QCOMPARE(hidden.rect, QRectF(50, 293, 500, 7));
        QCOMPARE(hidden.majorTicks, x.majorTicks);
    }
};

QTEST_MAIN(TestAxisLayout)
#include "tst_axislayout.moc"
