/*
 * Exercises a process-wide toast manager that passes show calls on as toastRequested signals, both
 * to C++ spies and to QML objects in separate engines. The tests share that one manager and run in
 * declared order, so a toast left over from one could reach the next. A notice shown while nothing
 * is connected is held until showWaiting is called.
 */
#include "toastmanager.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A stand-in for a window's overlay: records what reaches it and can show toasts from QML.
const char listenerQml[] = R"(
import QtQml
import Kavori 1.0
QtObject {
    property var received: []
    function say(kind) {
        if (kind === 0) ToastManager.show("alone")
        else if (kind === 1) ToastManager.show("typed", ToastManager.Error)
        else ToastManager.show("timed", ToastManager.Success, 4000)
    }
    property Connections c: Connections {
        target: ToastManager
        function onToastRequested(message, type, durationMs) { received.push([message, type, durationMs]) }
    }
}
)";

struct Window
{
    QQmlEngine engine;
    // Declared after the engine and so destroyed before it, since the QML object depends on its
    // engine.
    std::unique_ptr<QObject> root;

    Window()
    {
        QQmlComponent component(&engine);
        component.setData(listenerQml, QUrl());
        root.reset(component.create());
        if (!root)
            qWarning() << component.errors();
    }

    QVariantList received() const { return root->property("received").toList(); }
};

} // namespace

class TestToastManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showDefaultsAndOrder();
    void reachesEveryEngine();
    void startUpNoticeWaitsForAWindow();
};

void TestToastManager::initTestCase()
{
    // Must come before any Window is made, as the listener's QML imports Kavori 1.0 and names
    // ToastManager. Qt Test runs initTestCase ahead of the other slots.
    ToastManager::registerQmlSingleton();
}

void TestToastManager::showDefaultsAndOrder()
{
    QCOMPARE(&ToastManager::instance(), &ToastManager::instance());
    QSignalSpy spy(&ToastManager::instance(), &ToastManager::toastRequested);
    ToastManager::instance().show(QStringLiteral("first"));
    ToastManager::instance().show(QStringLiteral("second"), ToastManager::Warning);
    ToastManager::instance().show(QStringLiteral("third"), ToastManager::Error, 8000);
    QCOMPARE(spy.size(), 3);
    // With only a text given, the type is 3 and the time 6000 ms; naming a type alone keeps the
    // 6000.
    QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("first"), 3, 6000}));
    QCOMPARE(spy.at(1), (QVariantList{QStringLiteral("second"), 1, 6000}));
    QCOMPARE(spy.at(2), (QVariantList{QStringLiteral("third"), 2, 8000}));
}

void TestToastManager::reachesEveryEngine()
{
    Window first;
    Window second;
    QVERIFY(first.root && second.root);

    ToastManager::instance().show(QStringLiteral("from code"), ToastManager::Warning, 1234);
    // QML functions take untyped arguments as QVariant when invoked from C++. The 0, 1 and 2 pick
    // the branch of say, from text alone to all three arguments.
    QMetaObject::invokeMethod(second.root.get(), "say", Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(second.root.get(), "say", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(first.root.get(), "say", Q_ARG(QVariant, 2));

    const QVariantList expected{
        QVariantList{QStringLiteral("from code"), 1, 1234}, QVariantList{QStringLiteral("alone"), 3, 6000},
        QVariantList{QStringLiteral("typed"), 2, 6000}, QVariantList{QStringLiteral("timed"), 0, 4000}};
    QCOMPARE(first.received(), expected);
    QCOMPARE(second.received(), expected);

    // Engines going away leave the shared manager alive.
    first.root.reset();
    second.root.reset();
}

// A notice raised at start-up, before any window listens, reaches the first window that does.
void TestToastManager::startUpNoticeWaitsForAWindow()
{
    ToastManager::instance().show(QStringLiteral("before any window"), ToastManager::Warning, 9000);
    QSignalSpy spy(&ToastManager::instance(), &ToastManager::toastRequested);
    ToastManager::instance().showWaiting();
    // One signal only, so toasts from the earlier tests, which had listeners, were not kept as
    // well.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("before any window"), 1, 9000}));
    ToastManager::instance().showWaiting();
    // Handing the notice over also drops it, so a second call has nothing to show.
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(TestToastManager)
#include "tst_toastmanager.moc"
