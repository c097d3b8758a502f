// The window set: how many windows, their group names, the primary window's close, the order in
// which a closed window and its presenters go, a 3-D scene's engine going with its window, and
// when the primary window opens the log named on the command line.
#include "kaquickview.h"
#include "manualtime.h"
#include "signalcounter.h"
#include "toastmanager.h"
#include "windowset.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

class FakeSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int windowCount READ windowCount WRITE set_windowCount NOTIFY windowCountChanged)

public:
    int windowCount() const { return m_count; }
    bool set_windowCount(int count)
    {
        if (count == m_count)
            return false;
        m_count = count;
        emit windowCountChanged(count);
        return true;
    }

signals:
    void windowCountChanged(int count);

private:
    int m_count = 1;
};

// Threads of thread pools still alive in this process; the global pool's are let go first, so
// what is left belongs to other pools (a 3-D engine's job threads).
int pooledThreads()
{
    QThreadPool::globalInstance()->waitForDone();
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled"))
            ++count;
    }
    return count;
}

class FakeLayoutPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPrimaryWindow MEMBER isPrimaryWindow)

public:
    bool isPrimaryWindow = false;
    // The pages the disk still refuses when the window's pages are saved once more.
    QStringList refused;
    int unsavedPageSaves = 0;
    void requestClose() { emit closeWindowRequest(); }
    Q_INVOKABLE QStringList saveUnsavedPages()
    {
        ++unsavedPageSaves;
        return refused;
    }

signals:
    void closeWindowRequest();
};

// The open logs presenter's one slot the window set calls: each open, with the frames the primary
// window had swapped by then and whether it was exposed.
class FakeLogs : public QObject
{
    Q_OBJECT

public:
    std::atomic<int> frames{0};
    QWindow *window = nullptr;
    QStringList opened;
    QList<int> framesAtOpen;
    QList<bool> exposedAtOpen;

public slots:
    void openFile(const QString &path)
    {
        opened.append(path);
        framesAtOpen.append(frames.load());
        exposedAtOpen.append(window && window->isExposed());
    }
};

// Keeps the display's exposure from a window: the window is shown, but its scene graph never
// hears that it may draw, as with a window the window manager never maps.
class ExposureWithheld : public QObject
{
public:
    explicit ExposureWithheld(QWindow *window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == m_window && event->type() == QEvent::Expose;
    }

private:
    QWindow *m_window;
};

} // namespace

class tst_WindowSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowCount_data();
    void windowCount();
    void closingKeepsNumbersAndOrder();
    void primaryCloseIgnored();
    void closedWindowSavesItsPages_data();
    void closedWindowSavesItsPages();
    void sceneEngineGoesWithItsWindow_data();
    void sceneEngineGoesWithItsWindow();
    void startupFileOpensOnceTheWindowShows_data();
    void startupFileOpensOnceTheWindowShows();
    void closedFromOutside_data();
    void closedFromOutside();
    void preparedFirstWindow_data();
    void preparedFirstWindow();

private:
    std::unique_ptr<WindowSet> makeSet(FakeSettings *settings, const QString &source = {});
    QTemporaryDir m_dir;
    QString m_source;
    QString m_sceneSource;
    QString m_sharedSource;
};

void tst_WindowSet::initTestCase()
{
    m_source = QUrl::fromLocalFile(m_dir.filePath("Main.qml")).toString();
    QFile f(m_dir.filePath("Main.qml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick\nItem {}\n");

    m_sceneSource = QUrl::fromLocalFile(m_dir.filePath("Scene.qml")).toString();
    QFile scene(m_dir.filePath("Scene.qml"));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    scene.write("import QtQuick\nimport QtQuick.Scene3D\nimport Qt3D.Core\nimport Qt3D.Render\n"
                "import Qt3D.Extras\nItem {\n  Scene3D {\n    anchors.fill: parent\n    aspects: [\"logic\"]\n"
                "    Entity {\n      components: [RenderSettings { activeFrameGraph: ForwardRenderer {\n"
                "        camera: Camera {} } }]\n    }\n  }\n}\n");
    m_sharedSource = QUrl::fromLocalFile(m_dir.filePath("Shared.qml")).toString();
    QFile shared(m_dir.filePath("Shared.qml"));
    QVERIFY(shared.open(QIODevice::WriteOnly));
    shared.write("import QtQuick\nItem { objectName: typeof shared !== \"undefined\" ? shared.objectName : \"none\" }\n");

    // The program's own render loop and graphics.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
}

std::unique_ptr<WindowSet> tst_WindowSet::makeSet(FakeSettings *settings, const QString &source)
{
    auto set = std::make_unique<WindowSet>();
    set->set_source(source.isEmpty() ? m_source : source);
    set->set_showWindows(false);
    set->set_settings(settings);
    set->set_presenterFactory([](bool) {
        WindowSet::WindowPresenters p;
        p.layout = std::make_unique<FakeLayoutPresenter>();
        p.workspace = std::make_unique<QObject>();
        return p;
    });
    return set;
}

void tst_WindowSet::windowCount_data()
{
    QTest::addColumn<int>("startCount");
    QTest::addColumn<int>("later");
    QTest::addColumn<int>("windows");
    QTest::newRow("three at start") << 3 << 3 << 3;
    QTest::newRow("zero opens one") << 0 << 0 << 1;
    QTest::newRow("seven opens four") << 2 << 7 << 4;
    QTest::newRow("lowering closes nothing") << 3 << 1 << 3;
}

void tst_WindowSet::windowCount()
{
    QFETCH(int, startCount);
    QFETCH(int, later);
    FakeSettings settings;
    settings.set_windowCount(startCount);
    auto set = makeSet(&settings);
    set->createStartupWindows();
    settings.set_windowCount(later);
    QTEST(set->count(), "windows");
    for (int i = 0; i < set->count(); ++i)
        QCOMPARE(set->groupName(i), QStringLiteral("window%1").arg(i));
    QVERIFY(set->layoutPresenter(0)->property("isPrimaryWindow").toBool());
    // No native title bar on any window: the document draws its own.
    for (int i = 0; i < set->count(); ++i)
        QVERIFY(set->window(i)->flags() & Qt::FramelessWindowHint);
}

void tst_WindowSet::closingKeepsNumbersAndOrder()
{
    FakeSettings settings;
    settings.set_windowCount(3);
    auto set = makeSet(&settings);
    set->createStartupWindows();
    QPointer<KaQuickView> second = set->window(1);
    QPointer<QObject> secondLayout = set->layoutPresenter(1);
    QPointer<KaQuickView> third = set->window(2);

    static_cast<FakeLayoutPresenter *>(secondLayout.data())->requestClose();
    // Nothing is deleted inside the presenter's own signal; the window and presenters go later.
    QVERIFY(second && secondLayout);
    QCOMPARE(set->count(), 2);
    QCOMPARE(set->window(1), third.data());
    QCOMPARE(settings.windowCount(), 2);
    QTRY_VERIFY(!second && !secondLayout);

    settings.set_windowCount(3);
    QCOMPARE(set->count(), 3);
    QCOMPARE(set->groupName(2), QStringLiteral("window3")); // numbers of closed windows are not reused
}

void tst_WindowSet::primaryCloseIgnored()
{
    FakeSettings settings;
    auto set = makeSet(&settings);
    set->createStartupWindows();
    set->closeWindowFor(set->layoutPresenter(0));
    static_cast<FakeLayoutPresenter *>(set->layoutPresenter(0))->requestClose();
    set->closeWindowFor(nullptr);
    QCOMPARE(set->count(), 1);
}

void tst_WindowSet::closedWindowSavesItsPages_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("the disk takes them") << QStringList();
    QTest::newRow("the disk still refuses one") << QStringList{"New Page"};
}

// A page only a window held goes with it: the window's pages are saved once more as it closes, and
// one the disk still refuses is told.
void tst_WindowSet::closedWindowSavesItsPages()
{
    QFETCH(QStringList, refused);
    FakeSettings settings;
    settings.set_windowCount(2);
    auto set = makeSet(&settings);
    set->createStartupWindows();
    QCOMPARE(set->count(), 2);
    auto *second = static_cast<FakeLayoutPresenter *>(set->layoutPresenter(1));
    second->refused = refused;
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    set->closeWindowFor(second);
    QCOMPARE(second->unsavedPageSaves, 1);
    QCOMPARE(toasts.size(), refused.isEmpty() ? 0 : 1);
    if (!refused.isEmpty())
        QVERIFY(toasts.at(0).at(0).toString().contains("New Page"));
}

void tst_WindowSet::sceneEngineGoesWithItsWindow_data()
{
    QTest::addColumn<bool>("closeSecond");
    QTest::newRow("windows deleted at the end") << false;
    QTest::newRow("second window closed, then the end") << true;
}

void tst_WindowSet::sceneEngineGoesWithItsWindow()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QFETCH(bool, closeSecond);
    QCOMPARE(pooledThreads(), 0);
    FakeSettings settings;
    settings.set_windowCount(closeSecond ? 2 : 1);
    auto set = makeSet(&settings, m_sceneSource);
    set->set_showWindows(true);
    set->createStartupWindows();
    // Every window has drawn its scene, and the engines have run their jobs: their pools hold threads.
    for (int i = 0; i < set->count(); ++i) {
        SignalCounter swapped(set->window(i), &QQuickWindow::frameSwapped);
        QTRY_VERIFY_WITH_TIMEOUT(swapped.count() >= 2, 20000);
    }
    QVERIFY(pooledThreads() > 0);
    if (closeSecond) {
        QPointer<KaQuickView> second = set->window(1);
        set->closeWindowFor(set->layoutPresenter(1));
        QTRY_VERIFY(!second);
    }
    set->deleteWindows();
    QCOMPARE(pooledThreads(), 0);
}

void tst_WindowSet::startupFileOpensOnceTheWindowShows_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("expose");
    // A window that is not shown draws no frame: its log opens as it is made.
    QTest::newRow("windows not shown") << false << false;
    QTest::newRow("after the first frame") << true << true;
    // Shown, but the display's exposure never reaches it: no frame ever comes.
    QTest::newRow("window never exposed") << true << false;
}

void tst_WindowSet::startupFileOpensOnceTheWindowShows()
{
    QFETCH(bool, show);
    QFETCH(bool, expose);
    if (show && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    FakeSettings settings;
    auto set = makeSet(&settings);
    set->set_showWindows(show);
    FakeLogs logs;
    set->set_logsDataPresenter(&logs);
    const QString log = QStringLiteral("/logs/race.klo");
    set->set_startupFile(log);
    ManualTimer *fallback = nullptr;
    set->set_makeTimer([&fallback] {
        auto timer = std::make_unique<ManualTimer>();
        fallback = timer.get();
        return timer;
    });
    // What waits for the open (a second start's commands) runs after it, once.
    QList<int> opensBeforeAction;
    set->afterStartupOpen([&] { opensBeforeAction.append(int(logs.opened.size())); });

    set->createStartupWindows();
    if (!show) {
        QCOMPARE(logs.opened, QStringList{log});
        QCOMPARE(opensBeforeAction, QList<int>{1});
        QVERIFY(!fallback);
        return;
    }
    KaQuickView *primary = set->window(0);
    connect(primary, &QQuickWindow::frameSwapped, &logs, [&logs] { ++logs.frames; }, Qt::DirectConnection);
    logs.window = primary;
    std::optional<ExposureWithheld> withheld;
    if (!expose)
        withheld.emplace(primary);
    // Nothing opens while the window is being made and shown.
    QVERIFY(logs.opened.isEmpty());
    QVERIFY(opensBeforeAction.isEmpty());
    QVERIFY(fallback && fallback->isActive());
    if (expose) {
        QTRY_COMPARE_WITH_TIMEOUT(logs.opened, QStringList{log}, 20000);
        QVERIFY(logs.framesAtOpen.constFirst() >= 1);
        QVERIFY(logs.exposedAtOpen.constFirst());
        QVERIFY(!fallback->isActive());
    } else {
        QTest::qWait(300);
        QCOMPARE(logs.frames, 0);
        QVERIFY(logs.opened.isEmpty());
        QVERIFY(fallback->fire());
        QCOMPARE(logs.opened, QStringList{log});
        QCOMPARE(logs.framesAtOpen.constFirst(), 0);
    }
    QCOMPARE(opensBeforeAction, QList<int>{1});
    // Opened once: neither a later frame (the late exposure's first) nor the fallback opens it
    // again, and what asks to wait now runs at once.
    const int frames = logs.frames;
    if (withheld) {
        withheld.reset();
        QExposeEvent exposed(QRect(QPoint(), primary->size()));
        QCoreApplication::sendEvent(primary, &exposed);
    } else {
        primary->update();
    }
    QTRY_VERIFY_WITH_TIMEOUT(logs.frames > frames, 20000);
    QCoreApplication::processEvents();
    QVERIFY(!fallback->fire());
    QCOMPARE(logs.opened.size(), 1);
    set->afterStartupOpen([&] { opensBeforeAction.append(int(logs.opened.size())); });
    QCOMPARE(opensBeforeAction, (QList<int>{1, 1}));
}

void tst_WindowSet::closedFromOutside_data()
{
    // A close that does not come from the document (the window manager's key, a task bar, the
    // application closing its windows as it quits).
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("quitting");
    QTest::addColumn<int>("windows"); // afterwards
    QTest::addColumn<bool>("quit"); // the application quits
    QTest::newRow("another window goes as Close Window takes it") << 1 << false << 1 << false;
    QTest::newRow("the primary window quits") << 0 << false << 2 << true;
    // Last: the application has quit.
    QTest::newRow("closes while quitting keep the count") << 1 << true << 2 << true;
}

void tst_WindowSet::closedFromOutside()
{
    QFETCH(int, window);
    QFETCH(bool, quitting);
    FakeSettings settings;
    settings.set_windowCount(2);
    auto set = makeSet(&settings);
    set->createStartupWindows();
    if (quitting) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    }
    QFETCH(bool, quit);
    QCloseEvent close;
    if (quit && !quitting) {
        // The quit ends the application's event loop, which the close comes into.
        QTimer::singleShot(0, set->window(window), [&] { QCoreApplication::sendEvent(set->window(window), &close); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
    } else {
        QCoreApplication::sendEvent(set->window(window), &close);
        QCoreApplication::processEvents();
    }
    QTEST(set->count(), "windows");
    QTEST(settings.windowCount(), "windows");
}

void tst_WindowSet::preparedFirstWindow_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("created");
    QTest::newRow("made at once") << "Shared.qml" << false << true;
    QTest::newRow("prepared") << "Shared.qml" << true << true;
    QTest::newRow("prepared, never created") << "Shared.qml" << true << false;
    QTest::newRow("prepared, document missing") << "Missing.qml" << true << true;
}

// A window whose document was read ahead builds it as one made at once does, with the context
// objects given after the read began; one never created goes with the set. The read makes no
// window: the action before the first window runs once, with none of the set's windows made yet.
void tst_WindowSet::preparedFirstWindow()
{
    QFETCH(QString, document);
    QFETCH(bool, prepared);
    QFETCH(bool, created);
    FakeSettings settings;
    settings.set_windowCount(2);
    QObject shared;
    shared.setObjectName(QStringLiteral("given"));
    const auto quickWindows = [] {
        const QWindowList windows = QGuiApplication::allWindows();
        return std::count_if(windows.begin(), windows.end(),
                             [](QWindow *w) { return qobject_cast<QQuickWindow *>(w) != nullptr; });
    };
    const auto windowsBefore = quickWindows();
    int beforeFirstRuns = 0;
    auto windowsAtBeforeFirst = windowsBefore - 1;
    auto set = makeSet(&settings, QUrl::fromLocalFile(m_dir.filePath(document)).toString());
    set->set_beforeFirstWindow([&] {
        ++beforeFirstRuns;
        windowsAtBeforeFirst = quickWindows();
    });
    if (prepared)
        set->prepareFirstWindow();
    QCOMPARE(quickWindows(), windowsBefore);
    set->set_sharedObjects({{QStringLiteral("shared"), &shared, true}});
    if (!created) {
        set.reset();
        QCOMPARE(beforeFirstRuns, 0);
        return;
    }
    set->createStartupWindows();
    QCOMPARE(set->count(), 2);
    QCOMPARE(beforeFirstRuns, 1);
    QCOMPARE(windowsAtBeforeFirst, windowsBefore);
    for (int i = 0; i < set->count(); ++i) {
        QQuickItem *root = set->window(i)->rootObject();
        if (document == QLatin1String("Missing.qml")) {
            QVERIFY(!root);
            continue;
        }
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("given"));
    }
}

QTEST_MAIN(tst_WindowSet)
#include "tst_windowset.moc"
