// The line plot's input handler: the pixel and data-x conversions its gestures use, the centre of
// the visible window and the milestone click, on a presenter filled by hand.
#include "lineplotinputhandler.h"
#include "plotfixtures.h"
#include "presenterfixture.h"

#include <QtTest>

#include <cmath>

namespace {

// The data area 500 pixels wide from x 100, showing x 0..10.
LinePlotDrawing::PlotDrawingInformation layout()
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(100, 20, 500, 200);
    info.xMin = 0;
    info.xMax = 10;
    // 500 pixels over a window of 10 make 50 pixels per x; a change to the data area or the window
    // has to carry over to this value.
    info.pixelsPerX = 50;
    info.yMin = 0;
    info.yMax = 1;
    info.yAxis = numericAxisLayout(QRectF(50, 20, 50, 200), 0, 1, 200);
    info.xAxis = numericAxisLayout(QRectF(100, 220, 500, 30), 0, 10, 50);
    return info;
}

LinePlotDrawing::RaceMilestonUIElement box(const QRect &rect, double start, double end)
{
    LinePlotDrawing::RaceMilestonUIElement element;
    element.rect = rect;
    element.milestone.type = MilestoneType::lapStart;
    element.milestone.startX = start;
    element.milestone.endX = end;
    return element;
}

} // namespace

class TestLinePlotInputHandler : public QObject
{
    Q_OBJECT

private slots:
    void converts_data()
    {
        QTest::addColumn<int>("mouseX");
        QTest::addColumn<double>("dataX");
        // A position outside the data area is held at the window's edge: pixel 20 would be (20 -
        // 100) / 50 = -1.6, but 0 is expected.
        QTest::newRow("left of the data area") << 20 << 0.0;
        QTest::newRow("left edge") << 100 << 0.0;
        // (350 - 100) / 50 = 5.
        QTest::newRow("inside") << 350 << 5.0;
        QTest::newRow("right edge") << 600 << 10.0;
        QTest::newRow("right of the data area") << 900 << 10.0;
    }

    void converts()
    {
        QFETCH(int, mouseX);
        QFETCH(double, dataX);
        LinePlotInputHandler handler;
        handler.set_plotDrawingInformation(layout());
        QCOMPARE(handler.mouseXToDataX(mouseX), dataX);
    }

    void convertsDistances()
    {
        LinePlotInputHandler handler;
        // Without a layout there is nothing to convert with, so the answer is NaN.
        QVERIFY(std::isnan(handler.mouseXToDataX(10)));
        QVERIFY(handler.set_plotDrawingInformation(layout()));
        // The setter returns whether the value changed, so an equal layout gives false.
        QVERIFY(!handler.set_plotDrawingInformation(layout()));
        // A distance keeps its sign and ignores the area's left edge: -50 / 50 = -1.
        QCOMPARE(handler.mouseDistanceToDataDistance(-50), -1.0);
        QCOMPARE(handler.mouseDistanceToDataDistance(125), 2.5);
    }

    void findsTheCentre()
    {
        LinePlotInputHandler handler;
        QVERIFY(std::isnan(handler.currentCentreDataX()));
        PresenterFixture f;
        f.coordinates(100, 300, 150);
        QVERIFY(handler.set_logsDataPresenter(f.presenter.get()));
        QVERIFY(!handler.set_logsDataPresenter(f.presenter.get()));
        // The centre is the middle of the window's two ends, (100 + 300) / 2, and not the third
        // coordinate, 150.
        QCOMPARE(handler.currentCentreDataX(), 200.0);
    }

    void selectsMilestones()
    {
        PresenterFixture f;
        f.coordinates(0, 100, 50);
        LinePlotInputHandler handler;
        LinePlotDrawing::PlotDrawingInformation info = layout();
        // Two overlapping boxes: both apply, in list order, so the second decides.
        info.milestoneElements = {box(QRect(100, 0, 60, 14), 10, 30), box(QRect(140, 0, 60, 14), 20, 40)};
        handler.set_plotDrawingInformation(info);
        // The press test the gestures ask first: on a box, edges included, or beside them all.
        QVERIFY(handler.raceMilestoneAt(100, 0));
        // A QRect 60 wide from 140 ends at pixel 199 and one 14 high from 0 ends at 13, so 200 and
        // 14 in the next two checks are already outside.
        QVERIFY(handler.raceMilestoneAt(199, 13));
        QVERIFY(!handler.raceMilestoneAt(200, 5));
        QVERIFY(!handler.raceMilestoneAt(150, 14));
        // With no presenter set yet, a click on a box has to pass without effect.
        handler.raceMilestoneSelect(150, 5);
        handler.set_logsDataPresenter(f.presenter.get());
        // Pixel 300 is beside both boxes, so the window must still start at 0.
        handler.raceMilestoneSelect(300, 5);
        f.settle();
        QCOMPARE(f.presenter->navigationLeftX(), 0.0);
        // Pixel 150 lies in both boxes, 100..159 and 140..199. The first asks for 10..30 and the
        // second then replaces it with 20..40, with the cursor at its start, 20.
        handler.raceMilestoneSelect(150, 5);
        f.settle();
        QCOMPARE(f.presenter->navigationLeftX(), 20.0);
        QCOMPARE(f.presenter->navigationRightX(), 40.0);
        QCOMPARE(f.presenter->cursorPosition(), 20.0);
    }
};

QTEST_MAIN(TestLinePlotInputHandler)
#include "tst_lineplotinputhandler.moc"
