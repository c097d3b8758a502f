/*
 * Places windows from stored settings and checks what is written back as they move, resize and
 * change state. restoreWindowGeometry does both jobs: it applies the values stored under a key,
 * then leaves a WindowSaver on the window that writes under that key. Settings are cleared before
 * each test function and data row, so each begins as a first run. The saving test passes in its
 * own timer and decides when a write is due.
 */
#include "cursorpositionprovider.h"
#include "manualtime.h"
#include "windowsaver.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

class TestWindowSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstRunGoesToOrigin();
    void restoresAndClamps_data();
    void restoresAndClamps();
    void onlyNormalGeometryIsWritten();
    void cursorPosition();

private:
    QRect desktop() const { return QGuiApplication::primaryScreen()->virtualGeometry(); }
};

void TestWindowSaver::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("KavoriTest"));
    QCoreApplication::setApplicationName(QStringLiteral("WindowSaverTest"));
    // Guards the clear() in init: if the settings were not in the test folder, the check fails
    // here and no test function runs, so the user's own settings are not wiped.
    QVERIFY(QSettings().fileName().contains(QLatin1String(".qttest")));
}

void TestWindowSaver::init()
{
    QSettings().clear();
}

void TestWindowSaver::firstRunGoesToOrigin()
{
    QWindow window;
    window.setGeometry(40, 50, 300, 200);
    restoreWindowGeometry(&window, QStringLiteral("window0"));
    // With nothing stored, only the position changes, from 40, 50 to the corner of the desktop;
    // the size the window had is kept.
    QCOMPARE(window.position(), desktop().topLeft());
    QCOMPARE(window.size(), QSize(300, 200));
    QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowNoState));
    QVERIFY(window.findChild<WindowSaver *>());
}

void TestWindowSaver::restoresAndClamps_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QRect>("expected");

    const QRect d = QGuiApplication::primaryScreen()->virtualGeometry();
    QTest::newRow("inside") << QVariantMap{{"x", 20}, {"y", 30}, {"width", 400}, {"height", 300}}
                            << QRect(20, 30, 400, 300);
    // The stored x lies 500 past the right edge, so the position is dropped and the window keeps
    // 7, 8, while the stored size is still used.
    QTest::newRow("removed screen") << QVariantMap{{"x", d.right() + 500}, {"y", 10}, {"width", 400}, {"height", 300}}
                                    << QRect(7, 8, 400, 300);
    // The width is cut to that of the desktop. "junk" is not a number, so the height stays at the
    // 100 the window had.
    QTest::newRow("too wide") << QVariantMap{{"x", 0}, {"y", 0}, {"width", d.width() + 4000}, {"height", "junk"}}
                              << QRect(0, 0, d.width(), 100);
    // Numbers stored as text have to be accepted too.
    QTest::newRow("text numbers") << QVariantMap{{"x", "15"}, {"y", "16"}, {"width", "250"}, {"height", "260"}}
                                  << QRect(15, 16, 250, 260);
}

void TestWindowSaver::restoresAndClamps()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QRect, expected);
    {
        // The block ends this QSettings, which writes its values out, before the window reads
        // them.
        QSettings settings;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(QStringLiteral("window1/") + it.key(), it.value());
    }
    QWindow window;
    // A start geometry unlike the stored ones, so a 7, 8 or 100 in the result shows a value that
    // was left alone.
    window.setGeometry(7, 8, 100, 100);
    restoreWindowGeometry(&window, QStringLiteral("window1"));
    QCOMPARE(window.geometry(), expected);
}

void TestWindowSaver::onlyNormalGeometryIsWritten()
{
    // Read afresh each time, as the next run reads the file.
    const auto stored = [](const char *key) { return QSettings().value(QLatin1String(key)).toInt(); };
    {
        QWindow window;
        auto timer = std::make_unique<ManualTimer>();
        // The timer itself is moved into the call below, so this plain pointer is kept to fire it
        // and is used only while the window lives.
        ManualTimer *saveTimer = timer.get();
        restoreWindowGeometry(&window, QStringLiteral("window2"), std::move(timer));
        window.setGeometry(11, 12, 310, 220);
        // A move or resize is many steps: they are written together, once they stop.
        QCOMPARE(stored("window2/x"), 0);
        // A key that was never written reads as 0 above, so 11 can only come from this firing.
        QVERIFY(saveTimer->fire());
        QCOMPARE(stored("window2/x"), 11);
        QCOMPARE(stored("window2/height"), 220);

        // The state is set before the geometry, so 640 by 480 arrives while the window is
        // maximized. The state is then saved, but x and width keep the last normal values, 11 and
        // 310.
        window.setWindowStates(Qt::WindowMaximized);
        window.setGeometry(0, 0, 640, 480);
        QVERIFY(saveTimer->fire());
        QCOMPARE(stored("window2/state"), int(Qt::WindowMaximized));
        QCOMPARE(stored("window2/x"), 11);
        QCOMPARE(stored("window2/width"), 310);

        window.setWindowStates(Qt::WindowNoState);
        window.setPosition(33, 34);
        QVERIFY(saveTimer->fire());
        QCOMPARE(stored("window2/x"), 33);
        QCOMPARE(stored("window2/y"), 34);
        QCOMPARE(stored("window2/state"), 0);

        // Still due when the window goes: written then.
        window.setWindowStates(Qt::WindowMinimized);
    }
    // The timer was not fired after the last change; the write came as the window was destroyed.
    QCOMPARE(stored("window2/state"), int(Qt::WindowMinimized));
    QWindow again;
    restoreWindowGeometry(&again, QStringLiteral("window2"));
    QCOMPARE(again.windowStates(), Qt::WindowStates(Qt::WindowMinimized));
    // A minimized window gets its last normal position back along with its state.
    QCOMPARE(again.position(), QPoint(33, 34));
}

void TestWindowSaver::cursorPosition()
{
    CursorPositionProvider provider;
    QCOMPARE(provider.cursorPos(), QPointF(QCursor::pos()));
}

// Needs a GUI application, since the tests use windows, the screen and the cursor.
QTEST_MAIN(TestWindowSaver)
#include "tst_windowsaver.moc"
