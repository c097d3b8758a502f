/*
 * Drives a ColorWheel in a shown window with mouse events and checks which part of it reacts, how
 * the colour changes and which signals follow. Each test and each data row gets a new view and
 * wheel, so no colour or drag carries over. Positions are given from the wheel's centre, and at()
 * turns them into window pixels.
 */
#include "colorwheel.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

class TestColorWheel : public QObject
{
    Q_OBJECT

    QQuickView *m_view = nullptr;
    ColorWheel *m_wheel = nullptr;

    // Offsets grow to the right and downwards, so a negative dy lies above the centre. On the 200
    // by 100 wheel, at(43, 0) is pixel (143, 50).
    QPoint at(double dx, double dy) const
    {
        return (m_wheel->mapToScene(QPointF(m_wheel->width() / 2 + dx, m_wheel->height() / 2 + dy))).toPoint();
    }

private slots:
    void init()
    {
        m_view = new QQuickView;
        m_view->resize(240, 140);
        m_wheel = new ColorWheel(m_view->contentItem());
        // The sides differ on purpose: the height limits the circle to a radius of 50, and the
        // width leaves room beside it for presses outside the ring.
        m_wheel->setSize(QSizeF(200, 100));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanup()
    {
        delete m_view;
        m_view = nullptr;
    }

    void geometry()
    {
        QCOMPARE(m_wheel->outerRadius(), 49.0);
        QCOMPARE(m_wheel->innerRadius(), 37.5);
        QCOMPARE(m_wheel->markerRadius(), 1.5);
        // The square's corner lies on the diagonal at 0.95 of the inner radius: 35.625 * 0.7071 is
        // about 25.19. The square's coordinates start from the wheel's centre.
        QVERIFY(qAbs(m_wheel->square().right() - 0.95 * 37.5 * std::cos(M_PI / 4)) < 1e-9);
        QCOMPARE(m_wheel->square().center(), QPointF(0, 0));
    }

    // A distance of 43 falls in the ring, between the radii 37.5 and 49. Hue runs anticlockwise
    // from the right, so above the centre is 90 degrees.
    void pressOnRingSetsHue_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("hue");
        QTest::newRow("above") << 0.0 << -43.0 << 90;
        QTest::newRow("below") << 0.0 << 43.0 << 270;
        QTest::newRow("right") << 43.0 << 0.0 << 0;
        QTest::newRow("left") << -43.0 << 0.0 << 180;
    }
    void pressOnRingSetsHue()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(int, hue);
        // None of these parts is 0 or 1, so a press that reset saturation, value or alpha would
        // show. Set before the spies exist, so it is not counted.
        m_wheel->set_color(QColor::fromHsvF(0.6f, 0.5f, 0.8f, 0.3f));
        QSignalSpy changed(m_wheel, &ColorWheel::colorChanged);
        QSignalSpy finished(m_wheel, &ColorWheel::editFinished);
        QTest::mousePress(m_view, Qt::LeftButton, {}, at(dx, dy));
        QCOMPARE(m_wheel->dragMode(), int(ColorWheel::HueDrag));
        QCOMPARE(m_wheel->color().hsvHue(), hue);
        // Compared as whole percents, because QColor rounds its parts to 16 bits.
        QCOMPARE(qRound(m_wheel->color().hsvSaturationF() * 100), 50);
        QCOMPARE(qRound(m_wheel->color().valueF() * 100), 80);
        QCOMPARE(qRound(m_wheel->color().alphaF() * 100), 30);
        QCOMPARE(changed.size(), 1);
        QTest::mouseRelease(m_view, Qt::LeftButton, {}, at(dx, dy));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_wheel->dragMode(), int(ColorWheel::NoDrag));
    }

    void squareCornersAndClamping()
    {
        const QRectF sq = m_wheel->square();
        // Just inside the top right corner: about (24.99, -24.99) rounds to the pixel at (25,
        // -25), still within 25.19. Saturation and value then come to about 0.996, hence limits
        // below 1.
        QTest::mousePress(m_view, Qt::LeftButton, {}, at(sq.right() - 0.2, -sq.bottom() + 0.2));
        QCOMPARE(m_wheel->dragMode(), int(ColorWheel::SaturationValueDrag));
        QVERIFY(m_wheel->color().hsvSaturationF() > 0.97);
        QVERIFY(m_wheel->color().valueF() > 0.97);
        // Dragging far past the bottom-left corner clamps to saturation 0 and value 0.
        QTest::mouseMove(m_view, at(-90, 45));
        // Sent directly, with the left button given as held, so that the wheel sees a drag.
        QMouseEvent move(QEvent::MouseMove, at(-90, 45), at(-90, 45), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &move);
        QCOMPARE(m_wheel->color().hsvSaturationF(), 0.0f);
        QCOMPARE(m_wheel->color().valueF(), 0.0f);
        QTest::mouseRelease(m_view, Qt::LeftButton, {}, at(-90, 45));
    }

    // On the horizontal axis, 80 is beyond the outer radius of 49 but still within the item's half
    // width of 100, and 30 lies between the square's edge at 25.19 and the inner radius of 37.5.
    void pressesThatDoNothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<double>("dx");
        QTest::newRow("right button on ring") << int(Qt::RightButton) << 43.0;
        QTest::newRow("outside the ring") << int(Qt::LeftButton) << 80.0;
        QTest::newRow("between square and ring") << int(Qt::LeftButton) << 30.0;
    }
    void pressesThatDoNothing()
    {
        QFETCH(int, button);
        QFETCH(double, dx);
        QSignalSpy changed(m_wheel, &ColorWheel::colorChanged);
        QSignalSpy finished(m_wheel, &ColorWheel::editFinished);
        const QColor before = m_wheel->color();
        QTest::mousePress(m_view, Qt::MouseButton(button), {}, at(dx, 0));
        QTest::mouseRelease(m_view, Qt::MouseButton(button), {}, at(dx, 0));
        QCOMPARE(m_wheel->color(), before);
        QCOMPARE(changed.size(), 0);
        // A press that started no drag must not report a finished edit at its release either.
        QCOMPARE(finished.size(), 0);
    }

    void setHueAndEqualWrite()
    {
        QSignalSpy changed(m_wheel, &ColorWheel::colorChanged);
        // A new wheel is already red, so this write changes nothing and returns false.
        QVERIFY(!m_wheel->set_color(QColor(Qt::red)));
        QCOMPARE(changed.size(), 0);
        m_wheel->setHue(0.5);
        QCOMPARE(m_wheel->color().toRgb(), QColor(Qt::cyan));
        QCOMPARE(changed.size(), 1);
        m_wheel->setHue(0.5);
        // Unlike set_color(), setHue() signals even when the hue stays the same.
        QCOMPARE(changed.size(), 2);
    }
};

QTEST_MAIN(TestColorWheel)
#include "tst_colorwheel.moc"
