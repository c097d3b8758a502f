// The window set: how many windows, their group names, the primary window's close, the order in
// which a closed window and its presenters go, and a 3-D scene's engine going with its window.
#include "kaquickview.h"
#include "windowset.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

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
    void requestClose() { emit closeWindowRequest(); }

signals:
    void closeWindowRequest();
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
    void sceneEngineGoesWithItsWindow_data();
    void sceneEngineGoesWithItsWindow();
    void closedFromOutside_data();
    void closedFromOutside();

private:
    std::unique_ptr<WindowSet> makeSet(FakeSettings *settings, const QString &source = {});
    QTemporaryDir m_dir;
    QString m_source;
    QString m_sceneSource;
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
        QSignalSpy swapped(set->window(i), &QQuickWindow::frameSwapped);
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

QTEST_MAIN(tst_WindowSet)
#include "tst_windowset.moc"
