/*
 * Runs a real browser engine in one window against a local HTTP server and checks which pages load
 * inside, which links go outside and how a failed page is reported. The tests share the window,
 * the browser item and the list of links opened outside, so their order matters: the link test
 * clicks on the page that the first test loaded. Links meant for the desktop are caught by URL
 * handlers that append them to a list. The setup order in main, from web engine to application to
 * shared context to window, must be kept.
 */
#include "kawebview.h"
#include "localhttpserver.h"
#include "sharedopenglcontext.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// The ids are what click() looks up, and the title is what loaded() waits for by default. The
// links cover a foreign site, a local file and a request for a new window.
const QByteArray kPage = "<html><head><title>Local help</title></head><body>"
                         "<a id=\"out\" href=\"https://example.org/elsewhere\">elsewhere</a>"
                         "<a id=\"file\" href=\"file:///etc/hostname\">file</a>"
                         "<a id=\"blank\" target=\"_blank\" href=\"https://example.org/window\">window</a>"
                         "</body></html>";

} // namespace

// Stands in for the desktop's browser.
class OutsideBrowser : public QObject
{
    Q_OBJECT

public:
    // Not cleared between steps, so the expected sizes run on: 1, 2, then 3.
    QList<QUrl> opened;

public slots:
    // setUrlHandler finds this slot by its name, so renaming it means changing the strings in
    // initTestCase too.
    void open(const QUrl &url) { opened.append(url); }
};

// The real embedded browser showing pages of a local server.
class TestKaWebViewBrowser : public QObject
{
    Q_OBJECT

public:
    explicit TestKaWebViewBrowser(SharedOpenGLContext *sharedContext) : m_sharedContext(sharedContext) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void localPageLoadsInside();
    void foreignLinkGoesOutside();
    void failedPageReportsAndRecovers();

private:
    bool loaded(const QString &title = QStringLiteral("Local help"));
    bool click(const char *id);

    // Not owned; main creates it before the test object and destroys it after.
    SharedOpenGLContext *m_sharedContext;
    std::unique_ptr<QQuickView> m_window;
    // Belongs to the window's scene and is dangling once m_window is reset.
    KaWebView *m_web = nullptr;
    LocalHttpServer m_server;
    OutsideBrowser m_outside;
};

void TestKaWebViewBrowser::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.setReply("/page.html", {200, kPage, "text/html"});
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_outside, "open");
    // Registered so that a file link handed to the desktop would show up in the list and fail the
    // test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_outside, "open");
    qmlRegisterType<KaWebView>("Kavori", 1, 0, "KaWebView");

    // Installed quietly: the attribute comes after the application object on purpose.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("AA_ShareOpenGLContexts")));
    // The pattern is set before this call, so a Qt warning naming that attribute fails the test.
    m_sharedContext->install();
    m_window = std::make_unique<QQuickView>();
    m_window->resize(480, 320);
    QQmlComponent component(m_window->engine());
    component.setData("import QtQuick\nimport Kavori 1.0\nItem { KaWebView { objectName: \"web\"; "
                      "anchors.fill: parent } }",
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    // Hands the finished root item to the view, which then keeps it at window size; the web item
    // fills the root.
    m_window->setContent(QUrl(), &component, root);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_web = root->findChild<KaWebView *>(QStringLiteral("web"));
    QVERIFY(m_web);
    // The browser starts asynchronously, and the generous limit allows for a slow first start.
    QVERIFY(QTest::qWaitFor([&] { return m_web->available(); }, 30000));
    QCOMPARE(m_web->status(), KaWebView::Status::Ready);
    QVERIFY(m_web->statusMessage().isEmpty());
}

void TestKaWebViewBrowser::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The window goes here, while the shared context and the application in main still exist.
    m_window.reset();
}

bool TestKaWebViewBrowser::loaded(const QString &title)
{
    // Both conditions are needed: loading is also false before a load begins, and the title alone
    // could change while the page is still loading.
    return QTest::qWaitFor([&] { return !m_web->loading() && m_web->title() == title; }, 30000);
}

// Calls the web view's script method by name, so no web engine header is needed. The result says
// only that the call was made; whether the click did anything has to be observed by the caller.
bool TestKaWebViewBrowser::click(const char *id)
{
    auto *view = m_web->findChild<QQuickItem *>();
    return view
        && QMetaObject::invokeMethod(
               view, "runJavaScript",
               Q_ARG(QString, QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id))));
}

void TestKaWebViewBrowser::localPageLoadsInside()
{
    QSignalSpy loading(m_web, &KaWebView::loadingChanged);
    const QUrl page(QStringLiteral("http://localhost:%1/page.html").arg(m_server.port()));
    QVERIFY(m_web->set_url(page));
    // Set within set_url, before any event has run, so loaded() cannot mistake the time before the
    // load for its end.
    QVERIFY(m_web->loading());
    QVERIFY(loaded());
    QVERIFY(m_web->statusMessage().isEmpty());
    // At least one change to true and one back to false; more are tolerated.
    QVERIFY(loading.size() >= 2);
    QVERIFY(!m_server.requests().isEmpty());
    QCOMPARE(m_server.requests().last().target, QByteArray("/page.html"));
}

void TestKaWebViewBrowser::foreignLinkGoesOutside()
{
    // Counts afresh on each call and looks at the help page alone, so other requests the browser
    // makes do not disturb the comparison.
    const auto pageRequests = [&] {
        return std::count_if(m_server.requests().cbegin(), m_server.requests().cend(),
                             [](const LocalHttpServer::Request &r) { return r.target == "/page.html"; });
    };
    const auto requests = pageRequests();
    QVERIFY(click("out"));
    QVERIFY(QTest::qWaitFor([&] { return !m_outside.opened.isEmpty(); }, 30000));
    QCOMPARE(m_outside.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/elsewhere"))});
    // A file link is refused and opened nowhere; a link that asks for a new window follows the
    // same rule. The second click is handled after the first, so it also shows the first came to nothing.
    QVERIFY(click("file"));
    QVERIFY(click("blank"));
    QVERIFY(QTest::qWaitFor([&] { return m_outside.opened.size() == 2; }, 30000));
    // Had the file link been handed out, it would be the second entry and this would see it
    // instead.
    QCOMPARE(m_outside.opened.last(), QUrl(QStringLiteral("https://example.org/window")));
    QVERIFY(!m_web->loading());
    QVERIFY(m_web->statusMessage().isEmpty());
    QCOMPARE(m_web->title(), QStringLiteral("Local help"));
    // An unchanged count shows that the clicks did not reload the page.
    QCOMPARE(pageRequests(), requests);

    // The host asking for a foreign page: it opens outside and the view does not stay loading.
    QVERIFY(m_web->set_url(QUrl(QStringLiteral("https://example.org/asked"))));
    QVERIFY(QTest::qWaitFor([&] { return m_outside.opened.size() == 3; }, 30000));
    QCOMPARE(m_outside.opened.last(), QUrl(QStringLiteral("https://example.org/asked")));
    QVERIFY(QTest::qWaitFor([&] { return !m_web->loading(); }, 30000));
    QVERIFY(m_web->statusMessage().isEmpty());
    QCOMPARE(m_web->title(), QStringLiteral("Local help"));
}

void TestKaWebViewBrowser::failedPageReportsAndRecovers()
{
    // A localhost address passes the navigation rule, so the load is tried inside and fails there
    // instead of being handed outside.
    QVERIFY(m_web->set_url(QUrl(QStringLiteral("http://localhost:1/nothing-listens"))));
    // Waiting for the message as well keeps the wait from ending before the failure is reported.
    QVERIFY(QTest::qWaitFor([&] { return !m_web->loading() && !m_web->statusMessage().isEmpty(); }, 30000));
    QCOMPARE(m_web->statusMessage(), KaWebView::pageFailedText());

    m_server.setReply("/other.html", {200, "<html><head><title>Other</title></head><body/></html>", "text/html"});
    QVERIFY(m_web->set_url(QUrl(QStringLiteral("http://localhost:%1/other.html").arg(m_server.port()))));
    // A title of its own tells this page from the one loaded earlier.
    QVERIFY(loaded(QStringLiteral("Other")));
    // A page that loads has to clear the earlier failure text.
    QVERIFY(m_web->statusMessage().isEmpty());
}

// The browser engine must be set up before the application object, so this test has its own entry.
// The shared context is made as the program makes it: on its own thread once the application
// object exists, installed before the first window.
int main(int argc, char **argv)
{
    KaWebView::initializeWebEngine();
    QGuiApplication app(argc, argv);
    SharedOpenGLContext sharedContext;
    // Declared last, so it is destroyed before the context it points to and before the
    // application.
    TestKaWebViewBrowser test(&sharedContext);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kawebviewbrowser.moc"
