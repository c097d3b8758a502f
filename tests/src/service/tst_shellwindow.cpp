// The shell of every window as a user meets it: each menu of the menu bar opens on a click, Left
// and Right go from menu to menu, Alt with a title's letter opens its menu and Alt alone gives the
// bar the keys, and the window without a native frame moves by its title bar and resizes by its
// edges.
#include "applicationfonts.h"
#include "kaquickview.h"
#include "programwindow.h"
#include "qmltypes.h"
#include "windowkeys.h"
#include "windowset.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the program's cursor position provider: the screen point the test says.
class ScreenMousePosition : public QObject
{
    Q_OBJECT

public:
    QPointF position;
    Q_INVOKABLE QPointF cursorPos() const { return position; }
};

} // namespace

class tst_ShellWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyMenuOpensOnAClick_data();
    void everyMenuOpensOnAClick();
    void arrowKeysGoFromMenuToMenu_data();
    void arrowKeysGoFromMenuToMenu();
    void menusByAlt_data();
    void menusByAlt();
    void altShowsTheMnemonics();
    void titleBarAndEdgesMoveAndResize_data();
    void titleBarAndEdgesMoveAndResize();
    void oneTitleBarUnderAWindowManager();

private:
    void show();
    QObject *find(const char *name) const;
    void clickTitle(int index);
    // Presses a key as a keyboard gives it: "Alt" alone is pressed and released, anything else
    // is read as a key sequence ("Alt+F", "Right").
    void press(const QString &key);
    bool keysInPages() const;

    QTemporaryDir m_home;
    ScreenMousePosition m_mouse;
    std::unique_ptr<QQuickView> m_view;
};

void tst_ShellWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.1"));
    ProgramWindow::setUpSoftwareWindow(m_home);
}

void tst_ShellWindow::cleanup()
{
    m_view.reset();
}

void tst_ShellWindow::show()
{
    // The main document with every presenter absent, as a build without them shows it.
    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/modules"));
    QQmlContext *context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("quickView"), m_view.get());
    context->setContextProperty(QStringLiteral("screenMousePosition"), &m_mouse);
    for (const char *absent : {"settingsPresenter", "layoutPresenter", "logsDataPresenter", "workspacePresenter",
                               "helpPresenter", "keyboardShortcuts", "releaseNotesPresenter", "config",
                               "clientSetupPackPresenter", "logDownloadPresenter", "logsSummaryPresenter"})
        context->setContextProperty(QString::fromLatin1(absent), nullptr);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(1250, 720);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    QVERIFY2(m_view->status() == QQuickView::Ready,
             qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().constFirst().toString()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(ProgramWindow::waitForFirstFrame(m_view.get()));
}

QObject *tst_ShellWindow::find(const char *name) const
{
    QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
    return root ? root->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
}

void tst_ShellWindow::everyMenuOpensOnAClick_data()
{
    // The menu bar's items clicked in turn; then the menu named is open, or not.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("open");
    QTest::newRow("File") << QList<int>{0} << "fileMenu" << true;
    QTest::newRow("Workspace") << QList<int>{1} << "workspaceMenu" << true;
    QTest::newRow("Tools") << QList<int>{2} << "toolsMenu" << true;
    QTest::newRow("Help") << QList<int>{3} << "helpMenu" << true;
    QTest::newRow("Tools after File opened and closed") << QList<int>{0, 0, 2} << "toolsMenu" << true;
    QTest::newRow("Help after Tools opened and closed") << QList<int>{2, 2, 3} << "helpMenu" << true;
    QTest::newRow("File again after it closed") << QList<int>{0, 0, 0} << "fileMenu" << true;
    QTest::newRow("Workspace while File is open") << QList<int>{0, 1} << "workspaceMenu" << true;
    QTest::newRow("File closed by its second click") << QList<int>{0, 0} << "fileMenu" << false;
}

void tst_ShellWindow::everyMenuOpensOnAClick()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, menu);
    show();
    if (QTest::currentTestFailed())
        return;
    QObject *bar = find("menuBar");
    QVERIFY(bar);
    QObject *opened = find(qPrintable(menu));
    QVERIFY(opened);
    for (const int index : std::as_const(clicks)) {
        clickTitle(index);
        if (QTest::currentTestFailed())
            return;
    }
    QFETCH(bool, open);
    QTRY_COMPARE(opened->property("visible").toBool(), open);
}

void tst_ShellWindow::clickTitle(int index)
{
    QObject *bar = find("menuBar");
    QVERIFY(bar);
    QVariant title;
    QVERIFY(QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QVariant, title), Q_ARG(QVariant, index)));
    auto *item = title.value<QQuickItem *>();
    QVERIFY(item);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // As a pointer gets there: over the item, then the click.
    QTest::mouseMove(m_view.get(), centre - QPoint(3, 0));
    QTest::mouseMove(m_view.get(), centre);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(50); // the pointer and the popups settle
}

void tst_ShellWindow::arrowKeysGoFromMenuToMenu_data()
{
    // The title clicked, then the keys pressed; then the menu named is the one open (empty: none,
    // and the keys are back with the data view).
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("menu");
    const int left = Qt::Key_Left, right = Qt::Key_Right, escape = Qt::Key_Escape;
    QTest::newRow("Right to the next") << 0 << QList<int>{right} << "workspaceMenu";
    QTest::newRow("Left to the previous") << 2 << QList<int>{left} << "workspaceMenu";
    QTest::newRow("Left from the first to the last") << 0 << QList<int>{left} << "helpMenu";
    QTest::newRow("Right from the last to the first") << 3 << QList<int>{right} << "fileMenu";
    QTest::newRow("once round") << 1 << QList<int>{right, right, right, right} << "workspaceMenu";
    QTest::newRow("there and back") << 1 << QList<int>{right, left, left} << "fileMenu";
    QTest::newRow("Escape closes") << 1 << QList<int>{escape} << "";
    QTest::newRow("Escape after moving closes") << 0 << QList<int>{right, right, escape} << "";
    QTest::newRow("arrows after the close open nothing") << 0 << QList<int>{escape, right, left} << "";
}

void tst_ShellWindow::arrowKeysGoFromMenuToMenu()
{
    QFETCH(int, clicked);
    QFETCH(QList<int>, keys);
    QFETCH(QString, menu);
    show();
    if (QTest::currentTestFailed())
        return;
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    clickTitle(clicked);
    if (QTest::currentTestFailed())
        return;
    for (const int key : std::as_const(keys)) {
        QTest::keyClick(m_view.get(), Qt::Key(key));
        QTest::qWait(20); // the closing menu's transition
    }
    const QStringList all{"fileMenu", "workspaceMenu", "toolsMenu", "helpMenu"};
    for (const QString &name : all)
        QTRY_COMPARE(find(qPrintable(name))->property("visible").toBool(), name == menu);
    QCOMPARE(find("menuBar")->property("openIndex").toInt(), int(all.indexOf(menu)));
    if (!menu.isEmpty())
        return;
    // Closed by the keys as by a click: the keys are the data view's again.
    QTRY_VERIFY(keysInPages());
}

void tst_ShellWindow::press(const QString &key)
{
    WindowKeys::press(m_view.get(), key);
    QTest::qWait(20); // a closing menu's transition
}

bool tst_ShellWindow::keysInPages() const
{
    for (QQuickItem *item = m_view->activeFocusItem(); item; item = item->parentItem()) {
        if (item->objectName() == QLatin1String("pageStack"))
            return true;
    }
    return false;
}

void tst_ShellWindow::menusByAlt_data()
{
    // The keys pressed from the data view; then the menu named is the one open (empty: none, and
    // the keys are back with the data view).
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << QStringList{"Alt+F"} << "fileMenu";
    QTest::newRow("Alt+W") << QStringList{"Alt+W"} << "workspaceMenu";
    QTest::newRow("Alt+T") << QStringList{"Alt+T"} << "toolsMenu";
    QTest::newRow("Alt+H") << QStringList{"Alt+H"} << "helpMenu";
    QTest::newRow("Alt+H while File is open") << QStringList{"Alt+F", "Alt+H"} << "helpMenu";
    QTest::newRow("Right from a menu Alt opened") << QStringList{"Alt+F", "Right"} << "workspaceMenu";
    QTest::newRow("Escape closes it") << QStringList{"Alt+T", "Escape"} << "";
    QTest::newRow("Alt again closes it") << QStringList{"Alt+W", "Alt"} << "";
    QTest::newRow("Alt, Return opens the first") << QStringList{"Alt", "Return"} << "fileMenu";
    QTest::newRow("Alt, Down opens the first") << QStringList{"Alt", "Down"} << "fileMenu";
    QTest::newRow("Alt, Right, Right, Space") << QStringList{"Alt", "Right", "Right", "Space"} << "toolsMenu";
    QTest::newRow("Alt, Left goes round to the last") << QStringList{"Alt", "Left", "Return"} << "helpMenu";
    QTest::newRow("Alt, then the letter alone") << QStringList{"Alt", "W"} << "workspaceMenu";
    QTest::newRow("Alt, Escape hands the keys back") << QStringList{"Alt", "Escape"} << "";
    QTest::newRow("Alt twice hands the keys back") << QStringList{"Alt", "Alt"} << "";
    QTest::newRow("arrows after Escape open nothing") << QStringList{"Alt", "Escape", "Down", "Return"} << "";
    QTest::newRow("F10 opens nothing") << QStringList{"F10"} << "";
    QTest::newRow("Alt+F10 opens nothing") << QStringList{"Alt+F10"} << "";
    QTest::newRow("a letter with no title") << QStringList{"Alt+Q"} << "";
}

void tst_ShellWindow::menusByAlt()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, menu);
    show();
    if (QTest::currentTestFailed())
        return;
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QTRY_VERIFY(keysInPages());
    for (const QString &key : std::as_const(keys))
        press(key);
    const QStringList all{"fileMenu", "workspaceMenu", "toolsMenu", "helpMenu"};
    for (const QString &name : all)
        QTRY_COMPARE(find(qPrintable(name))->property("visible").toBool(), name == menu);
    QObject *bar = find("menuBar");
    QCOMPARE(bar->property("openIndex").toInt(), int(all.indexOf(menu)));
    if (!menu.isEmpty()) {
        // Opened by keys, the menu has them: Escape closes it and hands them back.
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!find(qPrintable(menu))->property("visible").toBool());
    }
    QCOMPARE(bar->property("keyIndex").toInt(), -1);
    QTRY_VERIFY(keysInPages());
}

// While Alt is down, each title underlines its letter; let go, they read as before.
void tst_ShellWindow::altShowsTheMnemonics()
{
    show();
    if (QTest::currentTestFailed())
        return;
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QObject *bar = find("menuBar");
    QVERIFY(bar);
    const auto shownTitles = [&] {
        QStringList texts;
        for (int index = 0; index < 4; ++index) {
            QVariant title;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QVariant, title), Q_ARG(QVariant, index));
            auto *item = title.value<QQuickItem *>();
            QObject *content = item ? item->property("contentItem").value<QObject *>() : nullptr;
            texts.append(content ? content->property("text").toString() : QString());
        }
        return texts;
    };
    const QStringList plain{"File", "Workspace", "Tools", "Help"};
    QCOMPARE(shownTitles(), plain);
    QTest::keyPress(m_view.get(), Qt::Key_Alt);
    QTRY_COMPARE(shownTitles(), (QStringList{"<u>F</u>ile", "<u>W</u>orkspace", "<u>T</u>ools", "<u>H</u>elp"}));
    // Then a key that names no title, and Alt goes up (the test's key click lets go of it).
    QTest::keyClick(m_view.get(), Qt::Key_Q, Qt::AltModifier);
    QTRY_COMPARE(shownTitles(), plain);
    // No menu opened: Alt with another key between is not Alt alone.
    QVERIFY(!bar->property("menuOpen").toBool());
    QCOMPARE(bar->property("keyIndex").toInt(), -1);
}

void tst_ShellWindow::titleBarAndEdgesMoveAndResize_data()
{
    // Where the press lands (negative: from the right or bottom), how far the pointer goes, and
    // the window's geometry change.
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("change"); // x, y moved; width, height grown
    QTest::newRow("title bar moves") << QPoint(700, 12) << QPoint(40, 30) << QRect(40, 30, 0, 0);
    QTest::newRow("right edge widens") << QPoint(-2, 300) << QPoint(50, 20) << QRect(0, 0, 50, 0);
    QTest::newRow("bottom edge heightens") << QPoint(600, -2) << QPoint(10, 40) << QRect(0, 0, 0, 40);
    QTest::newRow("left edge widens leftwards") << QPoint(1, 300) << QPoint(-30, 0) << QRect(-30, 0, 30, 0);
    QTest::newRow("corner, both") << QPoint(-2, -2) << QPoint(25, 35) << QRect(0, 0, 25, 35);
    QTest::newRow("edge stops at the minimum") << QPoint(-2, 300) << QPoint(-2000, 0) << QRect(0, 0, -250, 0);
}

void tst_ShellWindow::titleBarAndEdgesMoveAndResize()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, drag);
    QFETCH(QRect, change);
    show();
    if (QTest::currentTestFailed())
        return;
    m_view->setMinimumSize(QSize(1000, 600));
    m_view->setGeometry(100, 100, 1250, 720);
    QTRY_COMPARE(m_view->geometry(), QRect(100, 100, 1250, 720));
    const QRect before = m_view->geometry();
    const QPoint at(press.x() < 0 ? before.width() + press.x() : press.x(),
                    press.y() < 0 ? before.height() + press.y() : press.y());
    // The pointer as the screen has it: the press, then the drag.
    m_mouse.position = QPointF(before.topLeft() + at);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, at);
    m_mouse.position = QPointF(before.topLeft() + at + drag);
    QTest::mouseMove(m_view.get(), at + drag / 2);
    QTest::mouseMove(m_view.get(), at + drag);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, at + drag);
    const QRect expected(before.x() + change.x(), before.y() + change.y(), before.width() + change.width(),
                         before.height() + change.height());
    QTRY_COMPARE(m_view->geometry(), expected);
}

void tst_ShellWindow::oneTitleBarUnderAWindowManager()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display to start a window manager on");
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (manager.isEmpty())
        QSKIP("no window manager installed (Debian's openbox)");
    // The windows as the program makes them, over a window manager of their own display's.
    WindowSet set;
    QList<WindowSet::ContextObject> shared{{QStringLiteral("screenMousePosition"), &m_mouse, true}};
    for (const char *absent :
         {"settingsPresenter", "logsDataPresenter", "helpPresenter", "keyboardShortcuts", "releaseNotesPresenter",
          "config", "clientSetupPackPresenter", "logDownloadPresenter", "logsSummaryPresenter"})
        shared.append({QString::fromLatin1(absent), nullptr, false});
    set.set_sharedObjects(shared);
    set.set_presenterFactory([](bool) { return WindowSet::WindowPresenters(); });
    QProcess wm;
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(manager, {QStringLiteral("--sm-disable")});
    QVERIFY(wm.waitForStarted());
    // A framed window shows when the manager has taken the display.
    QWindow framed;
    framed.resize(200, 100);
    framed.show();
    QTRY_VERIFY_WITH_TIMEOUT(framed.frameMargins().top() > 0, 20000);
    framed.hide();

    set.createStartupWindows();
    KaQuickView *window = set.window(0);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(500); // the manager's placement and the first frames
    QCOMPARE(window->frameMargins(), QMargins());
    QCOMPARE(window->frameGeometry(), window->geometry());
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR) + QStringLiteral("/shellwindow");
    QDir().mkpath(dir);
    QVERIFY(window->screen()->grabWindow(0).save(dir + QStringLiteral("/one-title-bar.png")));
    set.deleteWindows();
    wm.terminate();
    QVERIFY(wm.waitForFinished(10000));
}

QTEST_MAIN(tst_ShellWindow)
#include "tst_shellwindow.moc"
