#include "cursorpositionprovider.h"
#include "windowsaver.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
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
    QTest::newRow("removed screen") << QVariantMap{{"x", d.right() + 500}, {"y", 10}, {"width", 400}, {"height", 300}}
                                    << QRect(7, 8, 400, 300);
    QTest::newRow("too wide") << QVariantMap{{"x", 0}, {"y", 0}, {"width", d.width() + 4000}, {"height", "junk"}}
                              << QRect(0, 0, d.width(), 100);
    QTest::newRow("text numbers") << QVariantMap{{"x", "15"}, {"y", "16"}, {"width", "250"}, {"height", "260"}}
                                  << QRect(15, 16, 250, 260);
}

void TestWindowSaver::restoresAndClamps()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QRect, expected);
    {
        QSettings settings;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(QStringLiteral("window1/") + it.key(), it.value());
    }
    QWindow window;
    window.setGeometry(7, 8, 100, 100);
    restoreWindowGeometry(&window, QStringLiteral("window1"));
    QCOMPARE(window.geometry(), expected);
}

void TestWindowSaver::onlyNormalGeometryIsWritten()
{
    QSettings settings;
    {
        QWindow window;
        restoreWindowGeometry(&window, QStringLiteral("window2"));
        window.setGeometry(11, 12, 310, 220);
        QCOMPARE(settings.value("window2/x").toInt(), 11);
        QCOMPARE(settings.value("window2/height").toInt(), 220);

        window.setWindowStates(Qt::WindowMaximized);
        QCOMPARE(settings.value("window2/state").toInt(), int(Qt::WindowMaximized));
        window.setGeometry(0, 0, 640, 480);
        QCOMPARE(settings.value("window2/x").toInt(), 11);
        QCOMPARE(settings.value("window2/width").toInt(), 310);

        window.setWindowStates(Qt::WindowNoState);
        window.setPosition(33, 34);
        QCOMPARE(settings.value("window2/x").toInt(), 33);
        QCOMPARE(settings.value("window2/y").toInt(), 34);
        QCOMPARE(settings.value("window2/state").toInt(), 0);

        window.setWindowStates(Qt::WindowMinimized);
    }
    QCOMPARE(settings.value("window2/state").toInt(), int(Qt::WindowMinimized));
    QWindow again;
    restoreWindowGeometry(&again, QStringLiteral("window2"));
    QCOMPARE(again.windowStates(), Qt::WindowStates(Qt::WindowMinimized));
    QCOMPARE(again.position(), QPoint(33, 34));
}

void TestWindowSaver::cursorPosition()
{
    CursorPositionProvider provider;
    QCOMPARE(provider.cursorPos(), QPointF(QCursor::pos()));
}

QTEST_MAIN(TestWindowSaver)
#include "tst_windowsaver.moc"
