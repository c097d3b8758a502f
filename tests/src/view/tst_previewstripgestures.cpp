// The preview strip's mouse gestures on the strip in a window (Xvfb, OpenGL on Mesa's software
// rasteriser): presses, moves, releases and wheel turns sent to the window, checked on the log
// data presenter's visible window and on the bar the strip draws of it.
#include "plotfonts.h"
#include "presenterfixture.h"
#include "previewplot.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QtTest>

#include <cmath>

namespace {

// The size and the channel are repeated in the QML text of init(), as width 640, height 80 and
// channelId 1024, which is 0x400. Change them together.
constexpr int W = 640, H = 80;
constexpr KavoriId::Raw speed = 0x400;
const LapIdentifier reference{QStringLiteral("/logs/a.klo"), 1};

} // namespace

// init() builds a filled presenter and a strip with its gesture item in a window for each test and
// row. A test turns data positions into window pixels with at(), sends mouse or wheel events to
// the window, lets the fixture settle, and then reads the visible window from the presenter and
// the bar from the strip. Expected values are data values, and most are compared to within about a
// pixel because the mouse moves in whole pixels.
class TestPreviewStripGestures : public QObject
{
    Q_OBJECT

    std::unique_ptr<PresenterFixture> m_fixture;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QObject> m_root;
    // The object m_root owns, seen as a PreviewPlot; not to be used once m_root is reset.
    PreviewPlot *m_strip = nullptr;

    LogsDataPresenter *presenter() const { return m_fixture->presenter.get(); }

    // The pixel of a data x in the strip, halfway down below the lap lane; past the window's edge
    // the edge pixel.
    QPoint at(double dataX) const
    {
        // lround() returns long, and std::clamp() needs all its arguments of one type, hence the
        // long bounds.
        const long x = std::lround(m_strip->dataXToMouseX(dataX));
        const QRect lane = m_strip->raceMilestoneDrawArea();
        // Normally y is 40, half the height; a lane reaching below 36 pushes it further down, so
        // that a press meant for the bar does not land on a lap box.
        return QPoint(int(std::clamp(x, 0L, long(W - 1))), std::max(lane.bottom() + 4, H / 2));
    }

    // The data width of one pixel, the unit the tolerances below are measured in.
    double pixel() const { return m_strip->mouseDistanceToDataDistance(1); }

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        qmlRegisterType<PreviewPlot>("Kavori", 1, 0, "PreviewPlotCpp");
    }

    void init()
    {
        m_fixture = std::make_unique<PresenterFixture>();
        // The presenter is filled before the strip exists, so the strip finds the log, its data
        // and its laps as soon as it is created.
        PresenterFixture &f = *m_fixture;
        QMetaObject::invokeMethod(presenter(), "onLogOpenChanged", Qt::DirectConnection, Q_ARG(bool, true));
        // Extent 0 to 100, visible window 20 to 40, cursor 50: the rows of gestures_data() are
        // worked out from these numbers.
        QMetaObject::invokeMethod(presenter(), "onCoordinateSystemChanged", Qt::DirectConnection, Q_ARG(LogXValue, 0.0),
                                  Q_ARG(LogXValue, 100.0), Q_ARG(LogXValue, 20.0), Q_ARG(LogXValue, 40.0),
                                  Q_ARG(QList<LogXValue>, QList<LogXValue>{50}), Q_ARG(double, 1.0),
                                  Q_ARG(QString, QStringLiteral("Time (s)")), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        f.settle();
        f.showLaps({reference});
        f.previews({{KavoriId(speed), {{reference, sharedBars({{{0, 0}, {50, 200}, {100, 0}}})}}}});
        f.properties({{KavoriId(speed), channelRecord(QStringLiteral("Speed"), QStringLiteral("km/h"))}});
        // Two laps that meet at 45 and together cover the log; lapBoxes() clicks the second.
        f.milestones({},
                     {raceMilestone(MilestoneType::lapStart, 0, 45), raceMilestone(MilestoneType::lapStart, 45, 100)});

        m_view = std::make_unique<QQuickView>();
        m_view->setColor(QColor(0x1e, 0x1e, 0x1e));
        m_view->resize(W, H);
        QQmlEngine *engine = m_view->engine();
        // Lets the engine find the QML modules that are built into the resources.
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        // Must be set before create(), because the strip's dataSource binding looks this name up
        // while the object is being made.
        engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), presenter());
        QQmlComponent component(engine);
        component.setData(R"(
import QtQuick
import Kavori 1.0
import Kavori.Views 1.0
PreviewPlotCpp {
    id: strip
    width: 640; height: 80
    dataSource: logsDataPresenter
    channelId: 1024
    showLaps: true
    backgroundColor: "#101018"
    foregroundColor: "white"
    cursorColor: "#ffcc00"
    overlayPreviewColors: ["#e63c3c"]
    raceMilestoneNormalRectangleColor: "#40c0ff"
    raceMilestoneHighlightRectangleColor: "#ff8040"
    raceMilestoneNormalTextColor: "white"
    raceMilestoneHighlightTextColor: "white"
    PreviewStripGestures { objectName: "gestures"; anchors.fill: parent; strip: strip }
}
)",
                          QUrl(QStringLiteral("qrc:/test/StripHost.qml")));
        m_root.reset(component.create(engine->rootContext()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_strip = qobject_cast<PreviewPlot *>(m_root.get());
        QVERIFY(m_strip);
        // This sets the visual parent only; deleting the strip remains the job of m_root.
        m_strip->setParentItem(m_view->contentItem());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The lane and the bar depend on a layout pass, so this keeps processing events until both
        // have a size. Without the wait at() could work from an empty lane.
        QTRY_VERIFY(m_strip->raceMilestoneDrawArea().isValid() && m_strip->selectionBarWidth() > 0);
        QCOMPARE(m_strip->selectionBarX(), std::round(m_strip->dataXToMouseX(20)));
    }

    // The order matters: the strip goes before the view whose engine made it, and the presenter
    // goes last because both the strip and the engine's context point at it.
    void cleanup()
    {
        m_root.reset();
        m_view.reset();
        m_strip = nullptr;
        m_fixture.reset();
    }

    // From the window 20..40 of the log 0..100: where the window ends, to a pixel. While the drag
    // lasts the strip is told so and its bar shows the window.
    void gestures_data()
    {
        // The first x is the press, further ones are moves, and the release happens at the last. A
        // path with one entry is a press and release in place.
        QTest::addColumn<QList<double>>("path");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<bool>("narrowest");
        // The press at 30 takes the bar 10 from its left end, so letting go at 50 puts that end at
        // 40 and keeps the width of 20.
        QTest::newRow("the bar dragged along") << QList<double>{30, 40, 50} << 40.0 << 60.0 << false;
        // Moving to the left edge would put the bar's left end below 0; it stops at 0 with its
        // width unchanged.
        QTest::newRow("the bar held at the start") << QList<double>{30, -10} << 0.0 << 20.0 << false;
        QTest::newRow("the bar held at the end") << QList<double>{30, 110} << 80.0 << 100.0 << false;
        // The bar keeps its width of 20 and is centred on the press: 70 - 10 to 70 + 10.
        QTest::newRow("a press beside centres there") << QList<double>{70} << 60.0 << 80.0 << false;
        QTest::newRow("a press beside drags on") << QList<double>{70, 80} << 70.0 << 90.0 << false;
        // A press on an end of the bar moves that end alone; the right end remains at 40.
        QTest::newRow("the left edge dragged out") << QList<double>{20, 10} << 10.0 << 40.0 << false;
        QTest::newRow("the left edge dragged in") << QList<double>{20, 30} << 30.0 << 40.0 << false;
        QTest::newRow("the right edge dragged out") << QList<double>{40, 55} << 20.0 << 55.0 << false;
        QTest::newRow("the right edge held at the end") << QList<double>{40, 120} << 20.0 << 100.0 << false;
        // The 0.0 is not an expected value: gestures() works out the left end from the strip's
        // pixel width, which is not known when the rows are built.
        QTest::newRow("the left edge stops short of the right") << QList<double>{20, 70} << 0.0 << 40.0 << true;
    }

    void gestures()
    {
        QFETCH(QList<double>, path);
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(bool, narrowest);
        // The narrowest bar leaves two pixels' data width.
        if (narrowest)
            left = right - 2 * pixel();
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(path.first()));
        QVERIFY(m_strip->selectionBeingAdjusted());
        // Starts at 1 because entry 0 was the press.
        for (qsizetype i = 1; i < path.size(); ++i) {
            QTest::mouseMove(m_view.get(), at(path.at(i)));
            m_fixture->settle();
            // The strip's own following is held off; the bar follows the window all the same.
            QCOMPARE(m_strip->selectionBarX(), std::round(m_strip->dataXToMouseX(presenter()->navigationLeftX())));
            QCOMPARE(m_strip->selectionBarWidth(),
                     std::round(m_strip->dataDistanceToMouseDistance(presenter()->navigationWidthX())));
        }
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at(path.last()));
        QVERIFY(!m_strip->selectionBeingAdjusted());
        m_fixture->settle();
        // One pixel for the whole-pixel mouse position, plus a hundredth for floating-point
        // rounding.
        const double tolerance = 1.01 * pixel();
        QVERIFY2(std::abs(presenter()->navigationLeftX() - left) <= tolerance,
                 qPrintable(QString::number(presenter()->navigationLeftX())));
        QVERIFY2(std::abs(presenter()->navigationRightX() - right) <= tolerance,
                 qPrintable(QString::number(presenter()->navigationRightX())));
        QCOMPARE(m_strip->selectionBarX(), std::round(m_strip->dataXToMouseX(presenter()->navigationLeftX())));
        // The cursor stays where it was.
        QCOMPARE(presenter()->cursorPosition(), 50.0);
    }

    // A click on a lap's box shows the lap; a drag that starts on one moves the bar instead.
    void lapBoxes()
    {
        const QRect lane = m_strip->raceMilestoneDrawArea();
        const QPoint onSecondLap(int(std::lround(m_strip->dataXToMouseX(70))), lane.center().y());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, onSecondLap);
        m_fixture->settle();
        QCOMPARE(presenter()->navigationLeftX(), 45.0);
        QCOMPARE(presenter()->navigationRightX(), 100.0);
        QVERIFY(!m_strip->selectionBeingAdjusted());

        // The press alone must not start an adjustment, since it may still turn out to be a click
        // on the box; the move that follows decides.
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, onSecondLap);
        QVERIFY(!m_strip->selectionBeingAdjusted());
        QTest::mouseMove(m_view.get(), QPoint(int(std::lround(m_strip->dataXToMouseX(30))), lane.center().y()));
        QVERIFY(m_strip->selectionBeingAdjusted());
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(int(std::lround(m_strip->dataXToMouseX(30))), lane.center().y()));
        m_fixture->settle();
        // Grabbed 25 into the bar 45..100, let go at 30.
        QVERIFY(std::abs(presenter()->navigationLeftX() - 5) <= pixel());
        // Moving the bar does not touch its width, so 100 - 45 = 55 holds almost exactly, while
        // the position above is only good to a pixel.
        QVERIFY(std::abs(presenter()->navigationWidthX() - 55) <= 1e-9);
    }

    // One notch away narrows the window to four fifths about the x under the mouse.
    void wheelZooms()
    {
        const QPoint pos = at(25);
        // at() rounds to a whole pixel, so the x really under the mouse can differ a little from
        // 25; the expected value is worked out from this one.
        const double x = m_strip->mouseXToDataX(pos.x());
        // Wheel angles count in eighths of a degree, so 120 is 15 degrees, one notch of a common
        // wheel.
        QWheelEvent event(pos, m_view->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_view.get(), &event);
        m_fixture->settle();
        // With x at exactly 25 the left end goes from 20 to 25 - 5 * 0.8 = 21 and the width from
        // 20 to 16. The mouse stays a quarter of the way into the window, as before.
        QVERIFY(std::abs(presenter()->navigationLeftX() - (x - (x - 20) * 0.8)) < 1e-9);
        QVERIFY(std::abs(presenter()->navigationWidthX() - 16) < 1e-9);
    }
};

QTEST_MAIN(TestPreviewStripGestures)
#include "tst_previewstripgestures.moc"
