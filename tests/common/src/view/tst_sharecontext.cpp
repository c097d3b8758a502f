#include "kawebview.h"
#include "sharecontext.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

// The share context made on a thread of its own: once waited for it is the process's, whole and
// on the main thread, and a window's context shares with it as the browser engine needs.
class TestShareContext : public QObject
{
    Q_OBJECT

private slots:
    void madeOnTheMainThreadsSide();
    void windowSharesWithIt();
};

void TestShareContext::madeOnTheMainThreadsSide()
{
    ShareContext::wait();
    QOpenGLContext *share = QOpenGLContext::globalShareContext();
    QVERIFY(share);
    QVERIFY(share->isValid());
    QCOMPARE(share->thread(), qApp->thread());
    QVERIFY(share->shareGroup());
    QCOMPARE(share->shareGroup()->thread(), qApp->thread());
    QCOMPARE(share->screen(), QGuiApplication::primaryScreen());
    // A second wait returns at once.
    ShareContext::wait();
    QCOMPARE(QOpenGLContext::globalShareContext(), share);
}

void TestShareContext::windowSharesWithIt()
{
    ShareContext::wait();
    QQuickWindow window;
    window.resize(64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitFor([&] { return window.isSceneGraphInitialized(); }, 5000));
    QSGRendererInterface *renderer = window.rendererInterface();
    QVERIFY(renderer);
    auto *context = static_cast<QOpenGLContext *>(
        renderer->getResource(&window, QSGRendererInterface::OpenGLContextResource));
    QVERIFY(context);
    QVERIFY(QOpenGLContext::areSharing(context, QOpenGLContext::globalShareContext()));
}

// The share context's place is held before the application object, as the program does, so this
// test has its own entry.
int main(int argc, char **argv)
{
    KaWebView::initializeWebEngine();
    ShareContext::reserve();
    QGuiApplication app(argc, argv);
    ShareContext::startMaking();
    TestShareContext test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharecontext.moc"
