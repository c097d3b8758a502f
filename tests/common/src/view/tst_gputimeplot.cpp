// The live time plot item: its setters, and how wheel, keys and mouse reach the data logger's
// presenter.
#include "datalogger.h"
#include "dataloggerpresenter.h"
#include "gputimeplot.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// NaN compares unequal to itself, so the rows using it expect a repeated set to count as another
// change.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const KavoriId channelA(0x1000);

// A logger holding 0 … 20000 ms of one channel and its presenter, paused on the window given.
struct Rig
{
    // Declared before the presenter, which takes its address: members are destroyed in reverse
    // order, so the presenter goes first.
    DataLogger logger{nullptr};
    DataLoggerPresenter presenter{&logger, nullptr};

    // The default window is 10000 ms wide. On the 1000 pixel plot of PlotOn one pixel is therefore
    // 10 ms, the scale behind the expected times below.
    explicit Rig(TimestampMs start = 5000, TimestampMs end = 15000)
    {
        // 201 batches, each value equal to its own time.
        for (TimestampMs t = 0; t <= 20000; t += 100)
            logger.appendSamples(t, {{channelA, QVariant(double(t))}});
        // Events queued while appending are delivered here, before the window is fixed, rather
        // than in the middle of a test.
        QCoreApplication::processEvents();
        presenter.set_followNewData(false);
        presenter.set_paused(true);
        presenter.setWindow(start, end);
        // 10000 is the middle of the default window, and the value the cursor keeps when an input
        // is ignored.
        presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 10000);
    }
};

struct PlotOn
{
    GpuTimePlot plot;
    explicit PlotOn(DataLoggerPresenter *presenter)
    {
        // The width turns a mouse x into a share of the window: 250 of 1000 is a quarter, so 5000
        // + 0.25 * 10000 = 7500 ms.
        plot.setSize({1000, 200});
        plot.set_presenter(presenter);
    }
};

// `button` is the one that caused the event and `buttons` those held during it, so a drag move
// passes NoButton with LeftButton held. The event goes straight to the item and is handled before
// the call returns, so callers can check the result at once without a window.
void sendMouse(GpuTimePlot &plot, QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(x, 50), QPointF(x, 50), button, buttons, modifiers);
    QCoreApplication::sendEvent(&plot, &event);
}

// None stands for input that must leave the presenter as it was.
enum class Op { None, Zoom, Pan, PanCursor };

// Makes the expected call directly on the twin presenter, giving input() a reference to compare
// with.
void apply(DataLoggerPresenter &presenter, Op op, double factor)
{
    switch (op) {
    case Op::Zoom:
        presenter.zoom(factor);
        break;
    case Op::Pan:
        presenter.pan(factor);
        break;
    case Op::PanCursor:
        presenter.panCursor(factor);
        break;
    case Op::None:
        break;
    }
}

} // namespace

// Lets Op be a column of the test table. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Op)

class tst_GpuTimePlot : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row.
    void setters_data();
    void setters();
    void repaintsOnPresenterUpdate();
    void input_data();
    void input();
    void pressSetsCursor_data();
    void pressSetsCursor();
    void overlayDrag();
    void withoutPresenter();
    void destroyedPresenter();
};

void tst_GpuTimePlot::defaults()
{
    GpuTimePlot plot;
    QCOMPARE(plot.presenter(), nullptr);
    // An invalid colour means none has been set, which differs from a default of black.
    QVERIFY(!plot.backgroundColor().isValid());
    QVERIFY(!plot.gridlineColor().isValid());
    QVERIFY(plot.plottedIds().isEmpty());
    QVERIFY(plot.plottedColors().isEmpty());
    QCOMPARE(plot.valueMin(), 0.0);
    QCOMPARE(plot.valueMax(), 0.0);
    // Because the default is 0, the setters row for this property uses -1; setting 0 would report
    // no change.
    QCOMPARE(plot.autoscaleIndex(), 0);
    QVERIFY(!plot.disableRendering());
    // A QQuickItem accepts no mouse buttons by itself, so the plot has to ask for both.
    QCOMPARE(plot.acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);
    QVERIFY(plot.antialiasing());
    QVERIFY(plot.flags().testFlag(QQuickItem::ItemIsFocusScope));
}

// Each property set to a new value, then to the same value again.
void tst_GpuTimePlot::setters_data()
{
    // The name does double duty: it finds the property and, with "set_" in front, its setter.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("repeatChanges");
    QTest::newRow("backgroundColor") << QByteArray("backgroundColor") << QVariant(QColor(Qt::blue)) << false;
    QTest::newRow("gridlineColor") << QByteArray("gridlineColor") << QVariant(QColor(10, 20, 30, 40)) << false;
    QTest::newRow("plottedIds") << QByteArray("plottedIds") << QVariant::fromValue(IdList{5, 0, 7}) << false;
    QTest::newRow("plottedColors") << QByteArray("plottedColors")
                                   << QVariant::fromValue(ColorList{Qt::red, Qt::green}) << false;
    QTest::newRow("valueMin") << QByteArray("valueMin") << QVariant(-3.5) << false;
    QTest::newRow("valueMax") << QByteArray("valueMax") << QVariant(100.0) << false;
    // The NaN rows expect true and a second signal on the repeated call, unlike the ordinary
    // values.
    QTest::newRow("valueMin NaN") << QByteArray("valueMin") << QVariant(kNaN) << true;
    QTest::newRow("valueMax NaN") << QByteArray("valueMax") << QVariant(kNaN) << true;
    QTest::newRow("autoscaleIndex") << QByteArray("autoscaleIndex") << QVariant(-1) << false;
    QTest::newRow("disableRendering") << QByteArray("disableRendering") << QVariant(true) << false;
}

// Looks up property, notify signal and setter by name through the meta-object, so one body serves
// every row whatever the parameter type.
void tst_GpuTimePlot::setters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, repeatChanges);
    GpuTimePlot plot;
    const QMetaProperty meta = plot.metaObject()->property(plot.metaObject()->indexOfProperty(property));
    QSignalSpy spy(&plot, meta.notifySignal());
    const QByteArray setter = "set_" + property;
    bool changed = false;
    // Captures by reference, so each call leaves the setter's return value in `changed` for the
    // checks after it.
    const auto set = [&] {
        QMetaMethod method;
        // Searched by name alone because the signature differs from row to row. Without a match
        // `method` stays invalid and the check below fails.
        for (int i = 0; i < plot.metaObject()->methodCount(); ++i) {
            if (plot.metaObject()->method(i).name() == setter)
                method = plot.metaObject()->method(i);
        }
        QVERIFY(method.isValid());
        // The argument keeps only a pointer to the type's name, so the name must outlive it.
        const QByteArray typeName = method.parameterTypeName(0);
        // The value travels as a raw pointer, so the variant in the row must hold exactly the
        // setter's parameter type: -3.5 as a double, -1 as an int.
        QGenericArgument argument(typeName.constData(), value.constData());
        QVERIFY(method.invoke(&plot, Qt::DirectConnection, Q_RETURN_ARG(bool, changed), argument));
    };
    set();
    QVERIFY(changed);
    QCOMPARE(spy.count(), 1);
    // An equality check would fail for NaN even when the signal carried the right value.
    if (repeatChanges)
        QVERIFY(std::isnan(spy.at(0).at(0).toDouble()));
    else
        QCOMPARE(spy.at(0).at(0), value);
    set();
    QCOMPARE(changed, repeatChanges);
    QCOMPARE(spy.count(), repeatChanges ? 2 : 1);
}

// Covers set_presenter: a new presenter and null each report a change with one signal, while the
// same presenter again reports none.
void tst_GpuTimePlot::repaintsOnPresenterUpdate()
{
    Rig rig;
    GpuTimePlot plot;
    QSignalSpy spy(&plot, &GpuTimePlot::presenterChanged);
    QVERIFY(plot.set_presenter(&rig.presenter));
    QVERIFY(!plot.set_presenter(&rig.presenter));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<DataLoggerPresenter *>(), &rig.presenter);
    QVERIFY(plot.set_presenter(nullptr));
    QCOMPARE(spy.count(), 2);
}

// Wheel and key input against the same call made on a twin presenter.
void tst_GpuTimePlot::input_data()
{
    QTest::addColumn<int>("key"); // 0: a wheel step of `delta`
    QTest::addColumn<int>("delta");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Op>("op");
    QTest::addColumn<double>("factor");
    // One notch of 120 counts as a zoom of 2, twice the step of an arrow key.
    QTest::newRow("wheel up") << 0 << 120 << Qt::KeyboardModifiers() << Op::Zoom << 2.0;
    QTest::newRow("wheel down") << 0 << -120 << Qt::KeyboardModifiers() << Op::Zoom << -2.0;
    // With no vertical turn there is no direction to zoom in, so nothing may happen.
    QTest::newRow("wheel sideways") << 0 << 0 << Qt::KeyboardModifiers() << Op::None << 0.0;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << Qt::KeyboardModifiers() << Op::Zoom << 1.0;
    // Shift multiplies the step by ten, for zoom, pan and cursor alike.
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << 0 << Qt::KeyboardModifiers(Qt::ShiftModifier) << Op::Zoom << 10.0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << Qt::KeyboardModifiers() << Op::Zoom << -1.0;
    // Control makes the left and right keys pan the window; without it they move the cursor.
    QTest::newRow("Control+Right") << int(Qt::Key_Right) << 0 << Qt::KeyboardModifiers(Qt::ControlModifier) << Op::Pan
                                   << 1.0;
    QTest::newRow("Control+Shift+Left") << int(Qt::Key_Left) << 0
                                        << (Qt::ControlModifier | Qt::ShiftModifier) << Op::Pan << -10.0;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << Qt::KeyboardModifiers() << Op::PanCursor << 1.0;
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << 0 << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << Op::PanCursor << -10.0;
    QTest::newRow("other key") << int(Qt::Key_A) << 0 << Qt::KeyboardModifiers() << Op::None << 0.0;
}

void tst_GpuTimePlot::input()
{
    QFETCH(int, key);
    QFETCH(int, delta);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Op, op);
    QFETCH(double, factor);
    // Both start in the same state, so a difference at the end can only come from the event.
    Rig rig, twin;
    PlotOn on(&rig.presenter);
    // Created after the setup, so it counts just the updates caused by the event.
    QSignalSpy updates(&rig.presenter, &PlotDataSource::updated);
    if (key == 0) {
        QWheelEvent wheel(QPointF(500, 50), QPointF(500, 50), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&on.plot, &wheel);
    } else {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&on.plot, &press);
    }
    apply(twin.presenter, op, factor);
    QCOMPARE(updates.isEmpty(), op == Op::None);
    QCOMPARE(rig.presenter.windowStartTimeMs(), twin.presenter.windowStartTimeMs());
    QCOMPARE(rig.presenter.windowEndTimeMs(), twin.presenter.windowEndTimeMs());
    QCOMPARE(rig.presenter.cursorTimeMs(), twin.presenter.cursorTimeMs());
    // Guards against a zoom that does nothing on both presenters, which the comparisons above
    // would accept. The starting width is 15000 - 5000 = 10000.
    if (op == Op::Zoom)
        QVERIFY(rig.presenter.windowTotalTimeMs() != 10000);
}

void tst_GpuTimePlot::pressSetsCursor_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("button");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("cursor");
    QTest::newRow("half the width: the window's middle") << true << int(Qt::LeftButton) << 500.0 << 10000.0;
    QTest::newRow("left edge") << true << int(Qt::LeftButton) << 0.0 << 5000.0;
    QTest::newRow("a quarter") << true << int(Qt::LeftButton) << 250.0 << 7500.0;
    // When not paused the press is ignored and the cursor stays at 10000 instead of going to 7500.
    QTest::newRow("not paused") << false << int(Qt::LeftButton) << 250.0 << 10000.0;
    QTest::newRow("right button") << true << int(Qt::RightButton) << 250.0 << 10000.0;
}

void tst_GpuTimePlot::pressSetsCursor()
{
    QFETCH(bool, paused);
    QFETCH(int, button);
    QFETCH(double, x);
    Rig rig;
    // Gives the rows where the press is ignored a known cursor to keep, before the paused state of
    // the row is applied.
    rig.presenter.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 10000);
    rig.presenter.set_paused(paused);
    PlotOn on(&rig.presenter);
    const auto mouseButton = Qt::MouseButton(button);
    sendMouse(on.plot, QEvent::MouseButtonPress, x, mouseButton, mouseButton);
    QTEST(rig.presenter.cursorTimeMs(), "cursor");
    QVERIFY(!on.plot.dragging());
    // A left-button move does the same as a press; without the left button held nothing moves.
    sendMouse(on.plot, QEvent::MouseMove, 750, Qt::NoButton, Qt::MouseButtons());
    QTEST(rig.presenter.cursorTimeMs(), "cursor");
    if (paused) {
        // The held buttons come from the move itself, so this works in the right button row too:
        // 5000 + 0.75 * 10000 = 12500.
        sendMouse(on.plot, QEvent::MouseMove, 750, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(rig.presenter.cursorTimeMs(), 12500.0);
    }
}

void tst_GpuTimePlot::overlayDrag()
{
    Rig rig;
    PlotOn on(&rig.presenter);
    // Shift+left without an overlay sets the cursor instead.
    sendMouse(on.plot, QEvent::MouseButtonPress, 250, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(!on.plot.dragging());
    QCOMPARE(rig.presenter.cursorTimeMs(), 7500.0);
    // Ends the first gesture, so the next press starts afresh.
    sendMouse(on.plot, QEvent::MouseButtonRelease, 250, Qt::LeftButton, Qt::MouseButtons());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("overlay.log2"));
    // The logger's own recording serves as the overlay. The temporary directory is removed when
    // the test returns.
    QVERIFY(rig.logger.saveToFile(path));
    QVERIFY(rig.presenter.loadOverlayFromFile(QUrl::fromLocalFile(path)));
    // Taken as the base, since the drag is checked as a shift from whatever offset loading
    // produced.
    const double offset = rig.presenter.overlayOffsetMs();
    sendMouse(on.plot, QEvent::MouseButtonPress, 400, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(on.plot.dragging());
    // Had the press at 400 set the cursor, it would now be at 9000.
    QCOMPARE(rig.presenter.cursorTimeMs(), 7500.0);
    // 10 pixels of 1000 over a 10000 ms window: 100 ms, in two steps.
    sendMouse(on.plot, QEvent::MouseMove, 404, Qt::NoButton, Qt::LeftButton);
    // Each move adds the distance from the previous one: 4 pixels give 40 ms and 6 give 60.
    // Measuring both from the press would add 40 + 100 = 140.
    sendMouse(on.plot, QEvent::MouseMove, 410, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rig.presenter.overlayOffsetMs(), offset + 100);
    QCOMPARE(rig.presenter.cursorTimeMs(), 7500.0);
    // Even the release of another button, with the left one still held, ends the drag.
    sendMouse(on.plot, QEvent::MouseButtonRelease, 410, Qt::RightButton, Qt::LeftButton);
    QVERIFY(!on.plot.dragging());
}

// Sends a key, a wheel turn and a press to a plot with no presenter; each has to be ignored, and
// the Shift press must not begin a drag.
void tst_GpuTimePlot::withoutPresenter()
{
    GpuTimePlot plot;
    plot.setSize({1000, 200});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &press);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&plot, &wheel);
    sendMouse(plot, QEvent::MouseButtonPress, 5, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(!plot.dragging());
}

void tst_GpuTimePlot::destroyedPresenter()
{
    // Lives outside the inner scope so that it outlasts the presenter.
    GpuTimePlot plot;
    {
        Rig rig;
        plot.set_presenter(&rig.presenter);
    }
    // The plot does not own its presenter and has to drop the pointer when it is destroyed, or the
    // key press below would reach a dead object.
    QCOMPARE(plot.presenter(), nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &press);
}

// Supplies main() with an application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_GpuTimePlot)
#include "tst_gputimeplot.moc"
