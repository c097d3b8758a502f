// The application window: the maximise-after-minimise rule and the unhandled Escape.
#include "kaquickview.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

class tst_KaQuickView : public QObject
{
    Q_OBJECT

private slots:
    void visibilityRule_data();
    void visibilityRule();
    void escape_data();
    void escape();
    void destroyedWhileShown();
};

void tst_KaQuickView::visibilityRule_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<int>("expected");
    // Plain ints, because the columns hold ints; visibilityRule casts them back to
    // QWindow::Visibility.
    const int W = QWindow::Windowed, Mn = QWindow::Minimized, Mx = QWindow::Maximized, F = QWindow::FullScreen;
    // The window manager's restore arrives as Windowed, and the view is expected to turn it into
    // Maximized.
    QTest::newRow("maximised, minimised, restored") << QList<int>{Mx, Mn, W} << Mx;
    QTest::newRow("normal, minimised, restored") << QList<int>{W, Mn, W} << W;
    // Only the state just before minimising counts; the earlier maximise is forgotten.
    QTest::newRow("maximised, normal, minimised, restored") << QList<int>{Mx, W, Mn, W} << W;
    // A restore to anything but Windowed is left as it is.
    QTest::newRow("restored to full screen") << QList<int>{Mx, Mn, F} << F;
    QTest::newRow("first shown minimised") << QList<int>{Mn, W} << W;
}

void tst_KaQuickView::visibilityRule()
{
    QFETCH(QList<int>, changes);
    KaQuickView view;
    // The history starts with Hidden, so back() is valid before the first change.
    QCOMPARE(view.visibilityHistory().back(), QWindow::Hidden);
    // The rule reacts to the window's own signal; drive it directly, as a window manager would.
    for (int v : changes) {
        view.setVisibility(static_cast<QWindow::Visibility>(v));
        // Lets pending events run before the next change is applied.
        QCoreApplication::processEvents();
    }
    QTEST(int(view.visibility()), "expected");
}

void tst_KaQuickView::escape_data()
{
    QTest::addColumn<QString>("qml");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("signals");
    const QString ignoring = "import QtQuick\nItem { focus: true }";
    const QString accepting = "import QtQuick\nItem { focus: true; Keys.onEscapePressed: (e) => e.accepted = true }";
    QTest::newRow("nobody takes Escape") << ignoring << int(Qt::Key_Escape) << 1;
    QTest::newRow("scene takes Escape") << accepting << int(Qt::Key_Escape) << 0;
    QTest::newRow("other key") << ignoring << int(Qt::Key_A) << 0;
}

void tst_KaQuickView::escape()
{
    QFETCH(QString, qml);
    QFETCH(int, key);
    KaQuickView view;
    QQmlComponent component(view.engine());
    component.setData(qml.toUtf8(), QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    root->setParentItem(view.contentItem());
    // Without active focus the item would not receive the key, and the accepting scene could not
    // take it.
    root->forceActiveFocus();
    QSignalSpy spy(&view, &KaQuickView::unhandledEscape);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Delivered synchronously, so the spy and the accepted flag can be read right after.
    QCoreApplication::sendEvent(&view, &press);
    QTEST(int(spy.count()), "signals");
    // Escape ends up accepted whether the scene or the window dealt with it; the A key stays
    // unaccepted.
    QCOMPARE(press.isAccepted(), key == Qt::Key_Escape);
    // setParentItem sets only the visual parent and gives no ownership. The item is deleted while
    // the view and its engine still exist.
    delete root;
}

void tst_KaQuickView::destroyedWhileShown()
{
    // Destruction hides the window, which must not reach the visibility rule of a dead object:
    // the hide does happen (the spy sees it), nothing shows the window again, and it is gone.
    auto view = std::make_unique<KaQuickView>();
    view->setVisibility(QWindow::Maximized);
    view->setVisibility(QWindow::Minimized);
    QCoreApplication::processEvents();
    // Kept only as an address to look up in the window list; it must not be dereferenced after the
    // reset.
    QWindow *window = view.get();
    QVERIFY(QGuiApplication::allWindows().contains(window));
    QList<int> changes;
    // A direct connection runs the lambda inside the emission, while the window is being
    // destroyed. Connecting this late keeps the two earlier changes out of the list, so one Hidden
    // entry means the window was not shown again.
    connect(
        view.get(), &QWindow::visibilityChanged, this, [&](QWindow::Visibility v) { changes << int(v); },
        Qt::DirectConnection);
    view.reset();
    QCOMPARE(changes, QList<int>{int(QWindow::Hidden)});
    QVERIFY(!QGuiApplication::allWindows().contains(window));
}

QTEST_MAIN(tst_KaQuickView)
#include "tst_kaquickview.moc"
