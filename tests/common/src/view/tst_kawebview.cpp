/*
 * Checks an embedded help browser item without loading a page. Three table tests cover its static
 * rules: where a link may open, how item geometry becomes device pixels, and what each status
 * reports. The other two use live items: browser creation begins when the item enters a window,
 * not when it gets a URL, and a failed start goes from Starting to FailedToStart and stays there.
 */
#include "kawebview.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

// Test columns store their values in QVariant, so these enums have to be known to the meta-type
// system.
Q_DECLARE_METATYPE(KaWebView::Navigation)
Q_DECLARE_METATYPE(KaWebView::Status)

class TestKaWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void navigation_data();
    void navigation();
    void bounds_data();
    void bounds();
    void statusTable_data();
    void statusTable();
    void urlWithoutWindowStartsNothing();
    void failedStartIsFinal();
};

void TestKaWebView::initTestCase()
{
    qmlRegisterType<KaWebView>("Kavori", 1, 0, "KaWebView");
}

void TestKaWebView::navigation_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<KaWebView::Navigation>("expected");
    using N = KaWebView::Navigation;

    QTest::newRow("help page") << "https://docs.example.com/app/getting-started" << N::Allow;
    // 443 is the default port of https, so this is the same origin as the address without a port.
    QTest::newRow("help page, explicit port") << "https://docs.example.com:443/app" << N::Allow;
    // Scheme and host are case-insensitive.
    QTest::newRow("help page, upper case") << "HTTPS://DOCS.EXAMPLE.COM/app" << N::Allow;
    // Plain http to the name localhost stays inside on whatever port.
    QTest::newRow("local server, any port") << "http://localhost:8123/page.html" << N::Allow;
    QTest::newRow("blank page") << "about:blank" << N::Allow;
    QTest::newRow("other site") << "https://example.org/" << N::OpenOutside;
    // The host has to match as a whole; comparing the start of the address text would let this one
    // in.
    QTest::newRow("origin text, extra host labels") << "https://docs.example.com.evil.net/app" << N::OpenOutside;
    // Everything before the @ is user information, so the host here is evil.net.
    QTest::newRow("origin text as user information") << "https://docs.example.com@evil.net/app" << N::OpenOutside;
    // Scheme, host and port must all agree with the help origin; a difference in one sends the
    // link outside.
    QTest::newRow("help host, plain http") << "http://docs.example.com/app" << N::OpenOutside;
    QTest::newRow("help host, other port") << "https://docs.example.com:8443/app" << N::OpenOutside;
    QTest::newRow("localhost over https") << "https://localhost/" << N::OpenOutside;
    // The exception is for the name localhost, not for the address it stands for.
    QTest::newRow("loopback address") << "http://127.0.0.1:8000/" << N::OpenOutside;
    // Only http and https links are handed to the outside; other schemes such as these are
    // dropped.
    QTest::newRow("local file") << "file:///etc/passwd" << N::Cancel;
    QTest::newRow("mail link") << "mailto:help@example.com" << N::Cancel;
    QTest::newRow("script") << "javascript:alert(1)" << N::Cancel;
}

void TestKaWebView::navigation()
{
    QFETCH(QString, url);
    QFETCH(KaWebView::Navigation, expected);
    QCOMPARE(KaWebView::navigationFor(QUrl(url), QUrl(QStringLiteral("https://docs.example.com"))), expected);
}

void TestKaWebView::bounds_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QList<int>>("edges");

    // Each edge is scaled and then rounded by itself: left 10.2 * 1.25 = 12.75 gives 13, top 6.25
    // gives 6, right 110.2 * 1.25 = 137.75 gives 138, bottom 55 * 1.25 = 68.75 gives 69.
    QTest::newRow("fractional ratio") << QPointF(10.2, 5) << QSizeF(100, 50) << 1.25 << QList<int>{13, 6, 138, 69};
    // Top -5 * 1.5 = -7.5 becomes -8 and bottom 5 * 1.5 = 7.5 becomes 8, so halves round the same
    // way on both sides of zero.
    QTest::newRow("halves away from zero") << QPointF(-10.2, -5) << QSizeF(20, 10) << 1.5 << QList<int>{-15, -8, 15, 8};
    QTest::newRow("whole pixels") << QPointF(3, 4) << QSizeF(10, 20) << 1.0 << QList<int>{3, 4, 13, 24};
}

void TestKaWebView::bounds()
{
    QFETCH(QPointF, position);
    QFETCH(QSizeF, size);
    QFETCH(qreal, ratio);
    QFETCH(QList<int>, edges);
    const KaWebView::DeviceBounds b = KaWebView::deviceBounds(position, size, ratio);
    QCOMPARE((QList<int>{b.left, b.top, b.right, b.bottom}), edges);
}

void TestKaWebView::statusTable_data()
{
    QTest::addColumn<KaWebView::Status>("status");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("text");
    using S = KaWebView::Status;
    // Idle and Ready both have an empty message, so only the available flag tells them apart.
    QTest::newRow("idle") << S::Idle << false << QString();
    QTest::newRow("starting") << S::Starting << false << QStringLiteral("Starting help viewer…");
    QTest::newRow("no window") << S::NoWindow << false << QStringLiteral("Help viewer unavailable (no window).");
    QTest::newRow("failed to start") << S::FailedToStart << false
                                     << QStringLiteral("The embedded browser failed to start. Use Open in browser.");
    QTest::newRow("runtime missing") << S::RuntimeMissing << false
                                     << QStringLiteral(
                                            "The embedded browser runtime is not available. Use Open in browser.");
    QTest::newRow("creation failed") << S::CreationFailed << false
                                     << QStringLiteral("Could not create help viewer. Use Open in browser.");
    QTest::newRow("ready") << S::Ready << true << QString();
}

void TestKaWebView::statusTable()
{
    QFETCH(KaWebView::Status, status);
    QFETCH(bool, available);
    QFETCH(QString, text);
    const KaWebView::StatusState state = KaWebView::statusState(status);
    QCOMPARE(state.available, available);
    QCOMPARE(state.statusMessage, text);
}

void TestKaWebView::urlWithoutWindowStartsNothing()
{
    KaWebView view;
    QSignalSpy urlChanged(&view, &KaWebView::urlChanged);
    QSignalSpy loading(&view, &KaWebView::loadingChanged);
    QVERIFY(view.set_url(QUrl(QStringLiteral("https://docs.example.com/a"))));
    QVERIFY(!view.set_url(QUrl(QStringLiteral("https://docs.example.com/a"))));
    QCOMPARE(urlChanged.size(), 1);
    // Clearing the URL is a change like any other and emits the second signal.
    QVERIFY(view.set_url(QUrl()));
    QCOMPARE(urlChanged.size(), 2);
    // The item has no window, so neither URL may have started a browser.
    QVERIFY(!view.creationStarted());
    QCOMPARE(view.status(), KaWebView::Status::Idle);
    QVERIFY(view.statusMessage().isEmpty());
    QCOMPARE(loading.size(), 0);
}

void TestKaWebView::failedStartIsFinal()
{
    // An item made outside any QML engine cannot bring a browser up: it must say so once and then
    // stay quiet, whatever happens to it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt wants the graphics API chosen before the first Quick window is made, so this comes after
    // the call above.
    QQuickWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Declared after the window so that it is destroyed first.
    KaWebView web;
    // Connected before the item enters the window, so it counts both messages: starting, then
    // failed.
    QSignalSpy status(&web, &KaWebView::statusMessageChanged);
    web.setSize(QSizeF(200, 100));
    web.setParentItem(window.contentItem());
    // Creation starts within setParentItem; no event has been processed yet.
    QVERIFY(web.creationStarted());
    QCOMPARE(web.statusMessage(), QStringLiteral("Starting help viewer…"));
    // The failure arrives through the event loop, so it has to be waited for.
    QTRY_COMPARE(web.status(), KaWebView::Status::FailedToStart);
    QVERIFY(!web.available());
    QCOMPARE(web.statusMessage(), KaWebView::statusState(KaWebView::Status::FailedToStart).statusMessage);
    QCOMPARE(status.size(), 2);

    QSignalSpy urlChanged(&web, &KaWebView::urlChanged);
    // Hiding, showing, leaving and re-entering the window are the moments when a new start could
    // be tried; the spy still holding 2 shows that none was.
    web.setVisible(false);
    web.setVisible(true);
    web.setParentItem(nullptr);
    web.setParentItem(window.contentItem());
    // The URL is still stored and announced, but loading must stay false with no browser to load
    // it.
    QVERIFY(web.set_url(QUrl(QStringLiteral("https://docs.example.com/b"))));
    QCoreApplication::processEvents();
    QCOMPARE(urlChanged.size(), 1);
    QCOMPARE(status.size(), 2);
    QVERIFY(!web.loading());
    QCOMPARE(web.status(), KaWebView::Status::FailedToStart);
}

QTEST_MAIN(TestKaWebView)
#include "tst_kawebview.moc"
