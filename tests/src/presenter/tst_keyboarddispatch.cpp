/*
 * Drives two key-handling stages with synthetic key events and checks the calls they make on fake
 * presenters. The first stage turns shortcuts into presenter calls or request signals; the second
 * turns held keys into zooming, panning, cursor moves and offset nudges, from the press through
 * timed steps to the release. The fakes log calls as text, both per presenter and in one shared
 * list that keeps the order across presenters. init() rebuilds both stages and clears the logs
 * before each test, and tests advance time by calling step() with a number of seconds.
 */
#include "builtinkeyboardshortcuts.h"
#include "dataviewshortcuts.h"
#include "keyboardhandler.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The name-to-code map as the shortcuts model offers it after start-up.
QVariantMap builtinShortcutMap()
{
    // The codes come from the real loader, so a test here fails when a built-in key it presses is
    // given another code.
    ListModel<KeyboardShortcut> model;
    loadKeyboardShortcuts(&model);
    QVariantMap map;
    for (const auto &row : model.rows())
        map.insert(row->name(), int(row->key()));
    return map;
}

QString number(double v)
{
    // Six significant digits hide floating-point noise: 1 + 20*0.5*0.033 prints as 1.33 whatever
    // its last bits are.
    return QString::number(v, 'g', 6);
}

} // namespace

// Every call the key handling makes, as "name(arguments)", in order across all presenters.
QStringList allPresenterCalls;

// Records the calls made on one presenter.
class CallLog : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

protected:
    void record(const QString &call)
    {
        // Logged twice: the member list serves tests that look at one presenter, the shared list
        // shows the order between presenters.
        calls.append(call);
        allPresenterCalls.append(call);
    }
};

// The key handling cannot know this type, so it reaches the properties and slots by name at run
// time. Renaming one here cuts the connection without a compile error.
class FakeLogsData : public CallLog
{
    Q_OBJECT
    Q_PROPERTY(int selectedSection MEMBER selectedSection)
    Q_PROPERTY(double xAxisScaleFactor MEMBER xAxisScaleFactor)
    Q_PROPERTY(bool dualCursorMode MEMBER dualCursorMode)
    Q_PROPERTY(double cursorPosition MEMBER cursorPosition)
    Q_PROPERTY(QList<double> cursorPositions MEMBER cursorPositions)
    Q_PROPERTY(double singlePixelXChangeApproximation MEMBER pixel)
    Q_PROPERTY(double navigationLeftX MEMBER left)
    Q_PROPERTY(double navigationRightX MEMBER right)

public:
    int selectedSection = 2;
    double xAxisScaleFactor = 2.0;
    bool dualCursorMode = false;
    double cursorPosition = 10.0;
    // The first entry equals cursorPosition. The two are 6 apart, which the scale factor of 2
    // turns into an offset of 3.
    QList<double> cursorPositions{10.0, 4.0};
    double pixel = 0.5;
    // The visible width is 300 - 100 = 200, a factor in the expected nudge amounts.
    double left = 100.0;
    double right = 300.0;

public slots:
    void toggleDualCursorMode() { record("toggleDualCursorMode()"); }
    void swapPrimaryAndSecondaryCursors() { record("swapPrimaryAndSecondaryCursors()"); }
    void moveSecondaryCursorToPrimary() { record("moveSecondaryCursorToPrimary()"); }
    void selectNextSection() { record("selectNextSection()"); }
    void selectPreviousSection() { record("selectPreviousSection()"); }
    // The argument is written out so that the start and the end of a held gesture can be told
    // apart in the log.
    void setNavigationGestureSustained(bool on) { record(on ? "sustained(true)" : "sustained(false)"); }
    void flushPendingNavigation() { record("flushPendingNavigation()"); }
    void flushPendingCursor() { record("flushPendingCursor()"); }
    void moveCursorByDataXDelta(double delta) { record("moveCursor(" + number(delta) + ")"); }
    void panVisibleWindowRelative(double f) { record("pan(" + number(f) + ")"); }
    void zoomVisibleWindowAboutDataX(double factor, double x)
    {
        record("zoom(" + number(factor) + "," + number(x) + ")");
    }
};

// Records offset changes and visibility toggles with their section index. The plain and the
// scrolling offset call get different names in the log, because the selected section decides which
// of them is expected.
class FakeSummary : public CallLog
{
    Q_OBJECT

public slots:
    void adjustOffsetOfIndexedSection(int index, double delta)
    {
        record(QStringLiteral("adjust(%1,%2)").arg(index).arg(number(delta)));
    }
    void adjustOffsetOfIndexedSectionAndScroll(int index, double delta)
    {
        record(QStringLiteral("adjustAndScroll(%1,%2)").arg(index).arg(number(delta)));
    }
    void toggleSectionVisibility(int index) { record(QStringLiteral("toggleSection(%1)").arg(index)); }
};

// Page and subwindow actions are logged as calls, but layoutMode and auxPageVisible are written as
// properties. A MEMBER property stores straight into its field and leaves no log entry, so tests
// read the fields instead.
class FakeLayout : public CallLog
{
    Q_OBJECT
    Q_PROPERTY(int layoutMode MEMBER layoutMode)
    Q_PROPERTY(bool auxPageVisible MEMBER auxPageVisible)

public:
    int layoutMode = 0;
    bool auxPageVisible = false;

public slots:
    void selectPreviousPage() { record("selectPreviousPage()"); }
    void selectNextPage() { record("selectNextPage()"); }
    void selectPreviousSubwindow() { record("selectPreviousSubwindow()"); }
    void selectNextSubwindow() { record("selectNextSubwindow()"); }
    void closeSelectedPage() { record("closeSelectedPage()"); }
    void closeAllPages() { record("closeAllPages()"); }
    void addPageByShortNameToCurrentPageView(const QString &name) { record("addPage(" + name + ")"); }
};

// Logs nothing, so it derives straight from QObject. The key handling reads its tuning values here
// and flips xAxisMode and zoomOnTrackOnly in place.
class FakeSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int xAxisMode MEMBER xAxisMode)
    Q_PROPERTY(bool zoomOnTrackOnly MEMBER zoomOnTrackOnly)
    Q_PROPERTY(double plotNavigationDebounce MEMBER debounce)
    Q_PROPERTY(double plotNavigationAcceleration MEMBER acceleration)
    Q_PROPERTY(double plotNavigationInitialSpeed MEMBER initialSpeed)
    Q_PROPERTY(double plotNavigationFinalSpeed MEMBER finalSpeed)
    Q_PROPERTY(double plotNavigationScrollBoostFactor MEMBER scrollBoost)
    Q_PROPERTY(double plotNavigationZoomBoostFactor MEMBER zoomBoost)

public:
    int xAxisMode = 0;
    bool zoomOnTrackOnly = false;
    // Seconds a key has to be held before continuous motion starts.
    double debounce = 0.05;
    // Speed gained per second: going from 0.5 to the limit of 0.6 takes 0.01 s, or two steps of 5
    // ms.
    double acceleration = 10.0;
    double initialSpeed = 0.5;
    double finalSpeed = 0.6;
    // Applied while Control is held: this factor multiplies pans and offset nudges, the next one
    // the change in zoom, so 0.02 becomes 0.06.
    double scrollBoost = 4.0;
    double zoomBoost = 3.0;
};

// The properties of a QML key event.
class QmlKeyEvent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int key MEMBER key CONSTANT)
    Q_PROPERTY(int modifiers MEMBER modifiers CONSTANT)
    Q_PROPERTY(bool isAutoRepeat MEMBER isAutoRepeat CONSTANT)

public:
    // keyPressed() and keyReleased() take an object instead of a QKeyEvent, so key, modifiers and
    // repeat flag are offered as properties.
    QmlKeyEvent(int k, int m, bool repeat) : key(k), modifiers(m), isAutoRepeat(repeat) { }
    int key;
    int modifiers;
    bool isAutoRepeat;
};

class TestKeyboardDispatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shortcutTable_data();
    void shortcutTable();
    void offsetToCursor_data();
    void offsetToCursor();
    void tap_data();
    void tap();
    void holdAcceleratesToFinalSpeed();
    void stalledStepIsClamped();
    void cursorStepGrowsWithSpeed();
    void releaseOfOtherKeyKeepsNavigating();
    void modifierFreeShortcuts();
    void absentPresentersDoNothing();
    void qmlKeyEvents();

private:
    QStringList allCalls() const { return allPresenterCalls; }
    void press(int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false);
    void release(int key, Qt::KeyboardModifiers modifiers = {});

    // The fakes are declared before the two stages, so they are destroyed after the objects that
    // were given their addresses.
    FakeLogsData m_logsData;
    FakeSummary m_summary;
    FakeLayout m_layout;
    FakeSettings m_settings;
    std::unique_ptr<DataViewShortcuts> m_shortcuts;
    std::unique_ptr<KeyboardHandler> m_handler;
};

// QTest runs this before each test function and each data row. The fakes live as long as the test
// object, so state that tests change on them is put back here. The scale factor is not among it: a
// test that alters it has to restore it.
void TestKeyboardDispatch::init()
{
    allPresenterCalls.clear();
    m_logsData.calls.clear();
    m_summary.calls.clear();
    m_layout.calls.clear();
    m_layout.layoutMode = 0;
    m_layout.auxPageVisible = false;
    m_settings.xAxisMode = 0;
    m_settings.zoomOnTrackOnly = false;
    m_logsData.selectedSection = 2;
    m_logsData.dualCursorMode = false;
    // New stages drop a key that the previous test left held, together with its speed and step
    // timer.
    m_shortcuts = std::make_unique<DataViewShortcuts>();
    m_handler = std::make_unique<KeyboardHandler>();
    // A braced list needs one element type, hence the casts to the common base.
    for (KeyboardTargets *t :
         {static_cast<KeyboardTargets *>(m_shortcuts.get()), static_cast<KeyboardTargets *>(m_handler.get())}) {
        t->set_shortcuts(builtinShortcutMap());
        t->set_logsDataPresenter(&m_logsData);
        t->set_logsSummaryPresenter(&m_summary);
        t->set_layoutPresenter(&m_layout);
        t->set_settingsPresenter(&m_settings);
    }
}

// Both stages see every press, in this order, as the data view hands them on.
void TestKeyboardDispatch::press(int key, Qt::KeyboardModifiers modifiers, bool repeat)
{
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    m_shortcuts->keyPressEvent(event);
    m_handler->keyPressEvent(event);
}

void TestKeyboardDispatch::release(int key, Qt::KeyboardModifiers modifiers)
{
    // Releases go to the second stage alone, which keeps track of the held key.
    m_handler->keyReleaseEvent(QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

void TestKeyboardDispatch::shortcutTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("request"); // a signal asking the view to open something

    const int ctrl = Qt::ControlModifier;
    // A row expects either calls or one request; an empty request means that no signal may be
    // sent.
    QTest::newRow("F7 file drawer") << int(Qt::Key_F7) << 0 << QStringList() << "fileManagementDrawToggleRequested";
    QTest::newRow("F8 measurements") << int(Qt::Key_F8) << 0 << QStringList() << "measurementsDrawToggleRequested";
    QTest::newRow("F6 maths setup") << int(Qt::Key_F6) << 0 << QStringList() << "mathChannelSetupRequested";
    QTest::newRow("D dual cursor") << int(Qt::Key_D) << 0 << QStringList{"toggleDualCursorMode()"} << "";
    QTest::newRow("S swap cursors") << int(Qt::Key_S) << 0 << QStringList{"swapPrimaryAndSecondaryCursors()"} << "";
    QTest::newRow("B secondary to primary")
        << int(Qt::Key_B) << 0 << QStringList{"moveSecondaryCursorToPrimary()"} << "";
    QTest::newRow("PgUp page") << int(Qt::Key_PageUp) << 0 << QStringList{"selectPreviousPage()"} << "";
    QTest::newRow("PgDown page") << int(Qt::Key_PageDown) << 0 << QStringList{"selectNextPage()"} << "";
    QTest::newRow("Ctrl+PgUp subwindow") << int(Qt::Key_PageUp) << ctrl << QStringList{"selectPreviousSubwindow()"}
                                         << "";
    QTest::newRow("Ctrl+PgDown subwindow")
        << int(Qt::Key_PageDown) << ctrl << QStringList{"selectNextSubwindow()"} << "";
    QTest::newRow("Ctrl+P page search") << int(Qt::Key_P) << ctrl << QStringList() << "pageSearchRequested";
    QTest::newRow("Ctrl+W workspace search") << int(Qt::Key_W) << ctrl << QStringList() << "workspaceSearchRequested";
    QTest::newRow("Ctrl+Q close page") << int(Qt::Key_Q) << ctrl << QStringList{"closeSelectedPage()"} << "";
    // Modifiers have to match exactly: adding Shift to Ctrl+Q selects a different shortcut, and
    // the last two rows show that D with Shift or Ctrl does nothing.
    QTest::newRow("Ctrl+Shift+Q close all")
        << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringList{"closeAllPages()"} << "";
    QTest::newRow("] next section") << int(Qt::Key_BracketRight) << 0 << QStringList{"selectNextSection()"} << "";
    QTest::newRow("[ previous section") << int(Qt::Key_BracketLeft) << 0 << QStringList{"selectPreviousSection()"}
                                        << "";
    QTest::newRow("; section visibility") << int(Qt::Key_Semicolon) << 0 << QStringList{"toggleSection(2)"} << "";
    QTest::newRow("Shift+D is no shortcut") << int(Qt::Key_D) << int(Qt::ShiftModifier) << QStringList() << "";
    QTest::newRow("Ctrl+D is no shortcut") << int(Qt::Key_D) << ctrl << QStringList() << "";
}

void TestKeyboardDispatch::shortcutTable()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, calls);
    QFETCH(QString, request);

    QSignalSpy file(m_shortcuts.get(), &DataViewShortcuts::fileManagementDrawToggleRequested);
    QSignalSpy measurements(m_shortcuts.get(), &DataViewShortcuts::measurementsDrawToggleRequested);
    QSignalSpy maths(m_shortcuts.get(), &DataViewShortcuts::mathChannelSetupRequested);
    QSignalSpy pages(m_shortcuts.get(), &DataViewShortcuts::pageSearchRequested);
    QSignalSpy workspaces(m_shortcuts.get(), &DataViewShortcuts::workspaceSearchRequested);

    // Only the first stage is asked, as its return value is under test: true exactly when the key
    // led to a call or a request.
    const bool acted = m_shortcuts->keyPressEvent(QKeyEvent(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers)));
    QCOMPARE(acted, !calls.isEmpty() || !request.isEmpty());
    QCOMPARE(allCalls(), calls);
    QStringList requested;
    const QList<QPair<const char *, QSignalSpy *>> spies{{"fileManagementDrawToggleRequested", &file},
                                                         {"measurementsDrawToggleRequested", &measurements},
                                                         {"mathChannelSetupRequested", &maths},
                                                         {"pageSearchRequested", &pages},
                                                         {"workspaceSearchRequested", &workspaces}};
    // One entry is added per emission, so a signal sent twice fails the comparison just like a
    // wrong one.
    for (const auto &spy : spies)
        for (int i = 0; i < spy.second->size(); ++i)
            requested.append(QString::fromLatin1(spy.first));
    QCOMPARE(requested, request.isEmpty() ? QStringList() : QStringList{request});
}

void TestKeyboardDispatch::offsetToCursor_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QStringList>("calls");
    // cursor 10, cursors [10, 4], scale 2
    QTest::newRow("reference, single cursor") << 0 << false << QStringList{"adjustAndScroll(0,-5)"};
    // The second cursor makes no difference to section 0: both rows give -10 / 2 = -5, through the
    // scrolling variant of the call.
    QTest::newRow("reference, dual cursor") << 0 << true << QStringList{"adjustAndScroll(0,-5)"};
    QTest::newRow("other, single cursor") << 2 << false << QStringList{"adjust(2,-5)"};
    // With two cursors another section moves by their distance: (10 - 4) / 2 = 3.
    QTest::newRow("other, dual cursor") << 2 << true << QStringList{"adjust(2,3)"};
}

void TestKeyboardDispatch::offsetToCursor()
{
    QFETCH(int, section);
    QFETCH(bool, dual);
    QFETCH(QStringList, calls);
    m_logsData.selectedSection = section;
    m_logsData.dualCursorMode = dual;
    // Apostrophe goes to the first stage directly, so the second cannot add calls of its own.
    QVERIFY(m_shortcuts->keyPressEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier)));
    QCOMPARE(m_summary.calls, calls);
}

void TestKeyboardDispatch::tap_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("calls");

    // A tap is one step from rest: displacement 0.001; visible width 200, scale 2, cursor at 10.
    const QStringList sustain{"sustained(true)"};
    const QStringList end{"flushPendingNavigation()", "flushPendingCursor()"};
    // On release the gesture is marked as ended first, then pending navigation is flushed, then
    // the pending cursor.
    const QStringList arrowEnd = QStringList{"sustained(false)"} + end;
    // The factor is 1 minus or plus 20 x 0.001, about the cursor at 10. Control triples the
    // change: 1 - 0.06 = 0.94.
    QTest::newRow("Up zooms in") << int(Qt::Key_Up) << 0 << sustain + QStringList{"zoom(0.98,10)"} + arrowEnd;
    QTest::newRow("Down zooms out") << int(Qt::Key_Down) << 0 << sustain + QStringList{"zoom(1.02,10)"} + arrowEnd;
    QTest::newRow("Ctrl+Up boosted zoom")
        << int(Qt::Key_Up) << int(Qt::ControlModifier) << sustain + QStringList{"zoom(0.94,10)"} + arrowEnd;
    QTest::newRow("Shift+Left pans") << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                     << sustain + QStringList{"pan(-0.001)"} + arrowEnd;
    QTest::newRow("Shift+Right pans") << int(Qt::Key_Right) << int(Qt::ShiftModifier)
                                      << sustain + QStringList{"pan(0.001)"} + arrowEnd;
    // The boost factor of 4 turns 0.001 into 0.004. Pans are given as a fraction of the window, so
    // width and scale do not enter.
    QTest::newRow("Ctrl+Shift+Right boosted pan") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                  << sustain + QStringList{"pan(0.004)"} + arrowEnd;
    // A cursor tap moves by the pixel width of 0.5, not by the displacement of 0.001.
    QTest::newRow("Left moves cursor a pixel")
        << int(Qt::Key_Left) << 0 << sustain + QStringList{"moveCursor(-0.5)"} + arrowEnd;
    QTest::newRow("Right moves cursor a pixel")
        << int(Qt::Key_Right) << 0 << sustain + QStringList{"moveCursor(0.5)"} + arrowEnd;
    // 0.001 x 200 / 2 = 0.1, and four times that with Control. Nudges do not mark a sustained
    // gesture, so just the two flushes follow.
    QTest::newRow("period nudges offset") << int(Qt::Key_Period) << 0 << QStringList{"adjust(2,0.1)"} + end;
    QTest::newRow("comma nudges back") << int(Qt::Key_Comma) << 0 << QStringList{"adjust(2,-0.1)"} + end;
    QTest::newRow("Ctrl+period fast nudge")
        << int(Qt::Key_Period) << int(Qt::ControlModifier) << QStringList{"adjust(2,0.4)"} + end;
    QTest::newRow("Ctrl+comma fast nudge")
        << int(Qt::Key_Comma) << int(Qt::ControlModifier) << QStringList{"adjust(2,-0.4)"} + end;
    // A key without a navigation action still counts as held and starts the timer, and its release
    // flushes as well.
    QTest::newRow("other key only flushes") << int(Qt::Key_X) << 0 << end;
}

void TestKeyboardDispatch::tap()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, calls);
    press(key, Qt::KeyboardModifiers(modifiers));
    // The press has made the first step itself; the timer serves the steps that follow while the
    // key stays down.
    QVERIFY(m_handler->stepTimerActive());
    release(key, Qt::KeyboardModifiers(modifiers));
    QVERIFY(!m_handler->stepTimerActive());
    QCOMPARE(m_handler->scrollState(), KeyboardHandler::ScrollState::Idle);
    QCOMPARE(allCalls(), calls);
}

void TestKeyboardDispatch::holdAcceleratesToFinalSpeed()
{
    press(Qt::Key_Period);
    QCOMPARE(m_summary.calls, QStringList{"adjust(2,0.1)"});
    // Waiting out the initial delay (0.05 s) moves nothing.
    m_handler->step(0.03);
    QCOMPARE(m_handler->scrollState(), KeyboardHandler::ScrollState::InitialDelay);
    // 0.03 + 0.03 passes the delay of 0.05 s. For an offset nudge this step only changes the
    // state, so there is still one call.
    m_handler->step(0.03);
    QCOMPARE(m_handler->scrollState(), KeyboardHandler::ScrollState::Scrolling);
    QCOMPARE(m_handler->scrollVelocity(), 0.5);
    QCOMPARE(m_summary.calls.size(), 1);
    // Then displacement = velocity x dt, the velocity growing by 10/s² up to 0.6.
    m_handler->step(0.005);
    QCOMPARE(m_summary.calls.last(), QStringLiteral("adjust(2,0.25)")); // 0.5*0.005*200/2
    // The move above used the speed from before the step, 0.5; afterwards the speed grows by 10 x
    // 0.005 = 0.05.
    QCOMPARE(m_handler->scrollVelocity(), 0.55);
    for (int i = 0; i < 10; ++i)
        m_handler->step(0.005);
    QCOMPARE(m_handler->scrollVelocity(), 0.6);
    // The limit holds after the second scrolling step, so the last move is 0.6 x 0.005 x 200 / 2 =
    // 0.3. The 12 calls are one from the press, one from the first scrolling step and ten from the
    // loop.
    QCOMPARE(m_summary.calls.last(), QStringLiteral("adjust(2,0.3)"));
    QCOMPARE(m_summary.calls.size(), 12);

    // With Control the same hold uses the fast shortcut's boosted amount.
    release(Qt::Key_Period);
    m_summary.calls.clear();
    // The hold starts over: 0.4 at once, two steps to pass the delay, then a move at the initial
    // speed of 0.5 again.
    press(Qt::Key_Period, Qt::ControlModifier);
    m_handler->step(0.033);
    m_handler->step(0.033);
    m_handler->step(0.01);
    QCOMPARE(m_summary.calls, (QStringList{"adjust(2,0.4)", "adjust(2,2)"})); // 0.5*0.01*200/2*4
}

void TestKeyboardDispatch::stalledStepIsClamped()
{
    press(Qt::Key_Down);
    m_handler->step(0.033);
    m_handler->step(0.033);
    QCOMPARE(m_handler->scrollState(), KeyboardHandler::ScrollState::Scrolling);
    // Drops what the press and the delay logged, so that the list holds the stalled step alone.
    m_logsData.calls.clear();
    // Taken at face value, 2 s would give a factor of 1 + 20 x 0.5 x 2 = 21.
    m_handler->step(2.0); // a stall of two seconds moves as much as 33 ms
    QCOMPARE(m_logsData.calls, QStringList{"zoom(1.33,10)"}); // 1 + 20*0.5*0.033
}

void TestKeyboardDispatch::cursorStepGrowsWithSpeed()
{
    press(Qt::Key_Right);
    m_handler->step(0.03); // delay: no movement
    m_handler->step(0.03); // enters scrolling: moves by one pixel step at the initial speed
    m_handler->step(0.005);
    m_handler->step(0.005);
    // The amounts equal the pixel width times current speed over initial speed, with the speed
    // already raised by the step: 0.5 x 0.55 / 0.5 = 0.55, then 0.6 at the limit. The first 0.5
    // comes from the press.
    QCOMPARE(
        m_logsData.calls,
        (QStringList{"sustained(true)", "moveCursor(0.5)", "moveCursor(0.5)", "moveCursor(0.55)", "moveCursor(0.6)"}));
}

void TestKeyboardDispatch::releaseOfOtherKeyKeepsNavigating()
{
    press(Qt::Key_Up);
    press(Qt::Key_Period);
    // One key is tracked at a time and the newest press takes over; -1 stands for no key.
    QCOMPARE(m_handler->keyDown(), int(Qt::Key_Period));
    // Letting go of the replaced key must not stop the newer one, so neither the tracked key nor
    // the timer may change.
    release(Qt::Key_Up);
    QCOMPARE(m_handler->keyDown(), int(Qt::Key_Period));
    QVERIFY(m_handler->stepTimerActive());
    release(Qt::Key_Period);
    QCOMPARE(m_handler->keyDown(), -1);

    // Repeats and modifier keys never start a step.
    m_summary.calls.clear();
    press(Qt::Key_Control, Qt::ControlModifier);
    // The system repeats a held key by itself, but the handler makes its own timed steps, so a
    // repeat must not start another one.
    press(Qt::Key_Period, {}, true);
    QCOMPARE(m_handler->keyDown(), -1);
    QVERIFY(m_summary.calls.isEmpty());
}

void TestKeyboardDispatch::modifierFreeShortcuts()
{
    press(Qt::Key_F9, Qt::ControlModifier);
    // Control does not keep F9 from acting. press() hands the key to both stages, so a value of 1
    // also shows that the mode was toggled only once.
    QCOMPARE(m_settings.xAxisMode, 1);
    press(Qt::Key_F9, Qt::ControlModifier, true);
    // The repeat counts as a further press and toggles the mode back.
    QCOMPARE(m_settings.xAxisMode, 0);
    press(Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(m_settings.zoomOnTrackOnly, true);

    // Stage one acts on repeats too: holding D keeps toggling.
    press(Qt::Key_D);
    press(Qt::Key_D, {}, true);
    QCOMPARE(m_logsData.calls.count(QStringLiteral("toggleDualCursorMode()")), 2);

    // Layout shortcuts write the layout presenter's properties.
    press(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(m_layout.layoutMode, 3);
    press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    QCOMPARE(m_layout.auxPageVisible, true);
    // Called directly, as no key press is involved in adding a page by name.
    m_shortcuts->addPageByShortName(QStringLiteral("Engine"));
    QCOMPARE(m_layout.calls.last(), QStringLiteral("addPage(Engine)"));
}

void TestKeyboardDispatch::absentPresentersDoNothing()
{
    // These two stages get a shortcut map but no presenters. The loop compares nothing: it passes
    // when each key gets through press, step and release without a crash.
    DataViewShortcuts shortcuts;
    KeyboardHandler handler;
    shortcuts.set_shortcuts(builtinShortcutMap());
    handler.set_shortcuts(builtinShortcutMap());
    // The keys cover the cursor, offset, section, settings, zoom, cursor-move and nudge paths,
    // each of which needs at least one presenter.
    for (int key : {int(Qt::Key_D), int(Qt::Key_Apostrophe), int(Qt::Key_Semicolon), int(Qt::Key_F9), int(Qt::Key_Up),
                    int(Qt::Key_Left), int(Qt::Key_Period)}) {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        shortcuts.keyPressEvent(event);
        handler.keyPressEvent(event);
        handler.step(0.01);
        handler.keyReleaseEvent(QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    }
    // A zero scale would make the offset infinite: nothing is nudged.
    m_logsData.xAxisScaleFactor = 0;
    press(Qt::Key_Period);
    // Period computes its offset in the second stage and apostrophe in the first, so the zero
    // scale is tried in both.
    press(Qt::Key_Apostrophe);
    QVERIFY(m_summary.calls.isEmpty());
    // init() leaves the scale alone, so it is set back by hand for the tests that follow.
    m_logsData.xAxisScaleFactor = 2;
}

void TestKeyboardDispatch::qmlKeyEvents()
{
    QmlKeyEvent closeAll(Qt::Key_Q, int(Qt::ControlModifier | Qt::ShiftModifier), false);
    // The same shortcut as in the table, this time with key and modifiers read from the object's
    // properties.
    QVERIFY(m_shortcuts->keyPressed(&closeAll));
    QCOMPARE(m_layout.calls, QStringList{"closeAllPages()"});

    QmlKeyEvent repeatedUp(Qt::Key_Up, 0, true);
    // The repeat flag has to be read from the object too; otherwise Up would now count as held.
    m_handler->keyPressed(&repeatedUp);
    QCOMPARE(m_handler->keyDown(), -1);
    QmlKeyEvent up(Qt::Key_Up, 0, false);
    m_handler->keyPressed(&up);
    QCOMPARE(m_handler->keyDown(), int(Qt::Key_Up));
    m_handler->keyReleased(&up);
    QCOMPARE(m_handler->keyDown(), -1);
    // A null event is turned down with false instead of being read.
    QVERIFY(!m_shortcuts->keyPressed(nullptr));
}

// No display is needed, since the key events are built by hand and no window takes part.
QTEST_GUILESS_MAIN(TestKeyboardDispatch)
#include "tst_keyboarddispatch.moc"
