/*
 * Checks computePlotDrawingInformation, which divides an item's size among data area, axis strips,
 * milestone lanes and legend column. Most tests fill an Options value and pass it through the
 * layout() helper, which fixes the remaining arguments, then compare the returned rectangles with
 * sums worked out from the item size. Strip sizes depend on text height, so initTestCase has to
 * load the fonts and set the shared m_font before a layout is computed.
 */
#include "plotfonts.h"
#include "plotfunctions.h"
#include "plotlayout.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RaceMilestoneInformation milestone(int groupType, double startX, double endX)
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::sectorStart;
    m.groupType = groupType;
    m.groupIndex = 0;
    m.startX = startX;
    m.endX = endX;
    return m;
}
} // namespace

class TestPlotLayout : public QObject
{
    Q_OBJECT

    QFont m_font;

    struct Options
    {
        bool compactX = false;
        bool noYAxis = false;
        bool legend = false;
        bool milestones = false;
        bool overPlot = false;
        int maxLanes = -1;
        bool corners = true;
        bool showX = true;
        bool showY = true;
    };

    // Fixed here are the y range of -10..10, a legend font of size 10 and empty lists of colour
    // points and range boxes. A test that needs other values has to call
    // computePlotDrawingInformation itself.
    LinePlotDrawing::PlotDrawingInformation layout(QSizeF size, const Options &o,
                                                   const QList<RaceMilestoneInformation> &milestones = {},
                                                   double xMin = 0, double xMax = 100)
    {
        return computePlotDrawingInformation(xMin, xMax, 1, -10, 10, size, m_font, plotFont(10), o.compactX, o.noYAxis,
                                             o.legend, {}, {}, o.milestones, {}, milestones, o.overPlot, 50, o.maxLanes,
                                             o.corners, o.showX, o.showY, 1);
    }

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
        m_font = plotFont(12);
    }

    void bareItem()
    {
        Options o;
        o.showX = false;
        o.noYAxis = true;
        const auto info = layout(QSizeF(400, 300), o);
        // Margins of 5 leave 400 - 10 = 390 across. Downwards, 5 + 283 reaches 288, where the x
        // axis strip still takes 7 pixels with the axis switched off, and the last 5 stay free.
        QCOMPARE(info.dataArea, QRect(5, 5, 390, 283));
        QCOMPARE(info.xAxis.rect, QRectF(5, 288, 390, 7));
        QCOMPARE(info.legendArea, QRectF(0, 0, 0, 0));
        QCOMPARE(info.pixelsPerX, 3.9);
        QCOMPARE(info.legendFont, plotFont(10));
        QCOMPARE(info.yMin, -10.0);
        // The y axis layout stays at its default.
        QCOMPARE(info.yAxis.rect, QRectF());
        QVERIFY(!info.yAxis.shown && std::isnan(info.yAxis.minimum) && std::isnan(info.yAxis.majorTicks.step));
    }

    void stripsAroundTheDataArea()
    {
        const auto info = layout(QSizeF(800, 400), Options());
        const double xh = 2.2 * measureText(m_font, QStringLiteral("XyXy")).first + 12;
        QCOMPARE(info.yAxis.rect.left(), 5.0);
        QCOMPARE(info.dataArea.left(), int(info.yAxis.rect.width() + 5));
        QCOMPARE(info.dataArea.top(), 5);
        QCOMPARE(info.dataArea.height(), int(400 - (5 + xh + 5)));
        QCOMPARE(info.dataArea.width(), int(800 - (info.yAxis.rect.width() + 5 + 5)));
        QCOMPARE(info.xAxis.rect.bottom(), 395.0);
        QCOMPARE(info.xAxis.rect.left(), info.yAxis.rect.width() + 5);
        // Top plus height is used since QRect::bottom() is one less than that. Truncating the data
        // height can leave a gap above the x axis strip, but no overlap.
        QVERIFY(info.xAxis.rect.top() >= info.dataArea.top() + info.dataArea.height());
        // The strip starts at 5 and the data area at int(width + 5), so this holds only while the
        // strip's width is a whole number.
        QVERIFY(info.yAxis.rect.right() <= info.dataArea.left());
        // -10..10 on the reference axis: the zero line at mid-height.
        QCOMPARE(info.yAxis.zeroLineOffset, info.yAxis.rect.height() / 2);
    }

    void milestoneLanes_data()
    {
        QTest::addColumn<bool>("overPlot");
        QTest::addColumn<bool>("corners");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("topMarginIsFive");
        QTest::newRow("above the plot") << false << true << 2 << false;
        QTest::newRow("over the plot") << true << true << 2 << true;
        // Both milestones of this row belong to cornersAndStraights, and corners is false, so no
        // lane is left. The other rows have one milestone in each of two groups and get two lanes.
        QTest::newRow("no lane given") << false << false << 0 << true;
    }
    void milestoneLanes()
    {
        QFETCH(bool, overPlot);
        QFETCH(bool, corners);
        QFETCH(int, lanes);
        QFETCH(bool, topMarginIsFive);
        Options o;
        o.milestones = true;
        o.overPlot = overPlot;
        o.corners = corners;
        const QList<RaceMilestoneInformation> milestones{
            milestone(SectorGroupType::cornersAndStraights, 0, 50),
            corners ? milestone(SectorGroupType::sectors, 0, 50)
                    : milestone(SectorGroupType::cornersAndStraights, 50, 100)};
        const auto info = layout(QSizeF(800, 400), o, milestones);
        const double laneHeight = 1.05 * measureText(m_font, QStringLiteral("XyXy")).first;
        // Truncation comes after the multiplication: at a text height of 16 a lane is 16.8, two
        // are 33.6 and the block is 33, which puts the data area at 5 + 33 + 5 = 43.
        const int laneBlock = int(lanes * laneHeight);
        QCOMPARE(info.milestoneLanes.size(), lanes);
        QCOMPARE(info.milestoneLaneHeight, laneHeight);
        QCOMPARE(info.milestoneFont, m_font);
        // Lanes over the plot keep their height but take no room from the data area.
        QCOMPARE(info.dataArea.top(), topMarginIsFive ? 5 : laneBlock + 10);
        QCOMPARE(info.milestoneArea.left(), info.dataArea.left());
        QCOMPARE(info.milestoneArea.width(), info.dataArea.width());
        QCOMPARE(info.milestoneArea.height(), laneBlock);
        if (lanes > 0)
            QCOMPARE(info.milestoneArea.top(), 5);
        QCOMPARE(info.milestoneElements.size(), lanes > 0 ? 2 : 0);
    }

    void legendColumn()
    {
        Options o;
        o.legend = true;
        const auto empty = layout(QSizeF(800, 400), o);
        QCOMPARE(empty.legendArea.width(), 60.0);
        QCOMPARE(empty.legendArea.right(), 800.0);
        QCOMPARE(empty.legendArea.top(), double(empty.dataArea.top()));
        // The column spans 740..800, so the data area ends at 735, a gap of 5 before it.
        QCOMPARE(empty.dataArea.left() + empty.dataArea.width() + 5, int(empty.legendArea.left()));

        // Range boxes size the column when there are any, the colour points otherwise.
        PlotColorPoint point;
        point.value = 123456;
        ScatterRangeBox box;
        box.centre = 1.5;
        // layout() passes empty point and box lists, so these two calls spell out the arguments in
        // full.
        const auto withPoints = computePlotDrawingInformation(0, 100, 1, 0, 1, QSizeF(800, 400), m_font, m_font, false,
                                                              false, true, {point}, {}, false, {}, {}, false, 0, -1,
                                                              true, true, true, 1);
        QCOMPARE(withPoints.legendArea.width(), 60 + measureText(m_font, QStringLiteral("123456")).second);
        const auto withBoxes = computePlotDrawingInformation(0, 100, 1, 0, 1, QSizeF(800, 400), m_font, m_font, false,
                                                             false, true, {point}, {box}, false, {}, {}, false, 0, -1,
                                                             true, true, true, 1);
        QCOMPARE(withBoxes.legendArea.width(), 60 + measureText(m_font, QStringLiteral("1.5")).second);
    }

    void emptyWindow()
    {
        const auto info = layout(QSizeF(800, 400), Options(), {}, 50, 50);
        // Dividing by a window width of 0 gives infinity, not a failure, so code that uses
        // pixelsPerX has to expect it.
        QVERIFY(std::isinf(info.pixelsPerX));
        // The x axis widens its own range; the data mapping does not.
        QCOMPARE(info.xAxis.minimum, 0.0);
        QCOMPARE(info.xAxis.maximum, 100.0);
        QCOMPARE(info.xMin, 50.0);
        const auto unopened = layout(QSizeF(800, 400), Options(), {}, kNaN, kNaN);
        QVERIFY(std::isnan(unopened.pixelsPerX));
        // The top margin does not depend on the x window, so it stays valid with NaN ends.
        QCOMPARE(unopened.dataArea.top(), 5);
    }
};

QTEST_MAIN(TestPlotLayout)
#include "tst_plotlayout.moc"
