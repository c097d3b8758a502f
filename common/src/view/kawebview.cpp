/*
 * Embeds a browser engine view as a child item and decides where its main frame may go. Creation
 * starts once the item is in a window, runs on a queued call and ends in a Status that sets the
 * available flag and the message; on success the stored URL is then loaded. Requests from the page
 * come back through the host property and navigationFor sorts them into allowed, opened outside or
 * cancelled. Titles and load results reach the properties through queued calls.
 * initializeWebEngine has to run before the application object is created.
 */
#include "kawebview.h"

#include "propertysetter.h"

#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cmath>

#include <unistd.h>

#ifndef PELLARIS_HELP_ORIGIN
// A build may define this itself; it has to be a string literal, because QStringLiteral takes it.
#define PELLARIS_HELP_ORIGIN "https://docs.kavori.com"
#endif

namespace {

// Returned by reference so that the setter can overwrite it. The one value serves all views in the
// process, and a change applies from the next request that is checked.
QUrl &originSetting()
{
    static QUrl origin(QStringLiteral(PELLARIS_HELP_ORIGIN));
    return origin;
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain int cast
// would give 2 and -2.
int roundHalfAwayFromZero(qreal v)
{
    return int(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

// As root the browser engine needs its sandbox switched off, or its helper process ends the whole
// program; without that (initializeWebEngine does it) the view reports a failed start instead.
bool sandboxAllowsStart()
{
    if (::geteuid() != 0)
        return true;
    // Any non-empty value of the second variable counts, even 0.
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")
        || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
}

// The browser engine is a QML module, loaded when the first view is created, so the program does
// not load its libraries at every start. The document hands the view's requests on as objects
// and its load states as PageLoad numbers.
const char kBrowserDocument[] =
    "import QtQuick\nimport QtWebEngine\nWebEngineView {\n"
    "  property QtObject host\n"
    "  backgroundColor: \"#121212\"\n"
    "  onNavigationRequested: function(request) { if (host) host.navigationRequested(request) }\n"
    "  onNewWindowRequested: function(request) { if (host) host.newWindowRequested(request) }\n"
    "  onLoadingChanged: function(info) {\n"
    "    if (host) host.pageLoadChanged(info.status === WebEngineView.LoadStartedStatus ? 0\n"
    "      : info.status === WebEngineView.LoadSucceededStatus ? 1\n"
    "      : info.status === WebEngineView.LoadFailedStatus ? 2 : 3)\n"
    "  }\n"
    "}\n";

} // namespace

// ready is set once the view has been created and given its host. The guarded pointer can still
// turn null later if the view is deleted elsewhere, so code that uses the view tests the pointer
// itself.
struct KaWebView::Browser
{
    QPointer<QQuickItem> view;
    bool ready = false;
};

KaWebView::KaWebView(QQuickItem *parent) : QQuickItem(parent), m_browser(std::make_unique<Browser>())
{
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
}

// Defined here, where Browser is complete, because unique_ptr needs the full type to delete it.
KaWebView::~KaWebView()
{
    teardown();
}

void KaWebView::initializeWebEngine()
{
    if (::geteuid() == 0) {
        // Flags already set are kept: "--a" becomes "--a --no-sandbox", and trimming removes the
        // leading space when there were none.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    // What the engine needs before the application object: Qt Quick on OpenGL. The context its
    // contexts share with the engine's comes after it (SharedOpenGLContext).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

QUrl KaWebView::documentationOrigin()
{
    return originSetting();
}

void KaWebView::setDocumentationOrigin(const QUrl &origin)
{
    originSetting() = origin;
}

KaWebView::StatusState KaWebView::statusState(Status status)
{
    switch (status) {
    case Status::Idle:
    case Status::Ready:
        return {status == Status::Ready, QString()};
    case Status::Starting:
        return {false, QCoreApplication::translate("KaWebView", "Starting help viewer…")};
    case Status::NoWindow:
        return {false, QCoreApplication::translate("KaWebView", "Help viewer unavailable (no window).")};
    case Status::FailedToStart:
        return {false,
                QCoreApplication::translate("KaWebView", "The embedded browser failed to start. Use Open in browser.")};
    case Status::RuntimeMissing:
        return {false,
                QCoreApplication::translate("KaWebView",
                                            "The embedded browser runtime is not available. Use Open in browser.")};
    case Status::CreationFailed:
        return {false, QCoreApplication::translate("KaWebView", "Could not create help viewer. Use Open in browser.")};
    }
    return {false, QString()};
}

QString KaWebView::pageFailedText()
{
    return QCoreApplication::translate("KaWebView", "Page failed to load. Check your network or open in browser.");
}

KaWebView::Navigation KaWebView::navigationFor(const QUrl &requested, const QUrl &origin)
{
    // Compared after parsing, so a look-alike text ("docs.example.com.other.net", user information
    // before the host) names another host and does not pass.
    const QString scheme = requested.scheme().toLower();
    if (scheme == QLatin1String("about"))
        return Navigation::Allow;
    // Scheme, host and port must all match. A missing port is filled in by scheme, so an https URL
    // without one equals an origin written with port 443, while one with port 8443 does not. An
    // origin without a host matches nothing here.
    if (origin.isValid() && !origin.host().isEmpty() && scheme == origin.scheme().toLower()
        && requested.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && requested.port(scheme == QLatin1String("https") ? 443 : 80)
            == origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80))
        return Navigation::Allow;
    // Local pages pass on any port, but only over http and by this name; a numeric loopback
    // address does not pass by this test.
    if (scheme == QLatin1String("http")
        && requested.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return Navigation::Allow;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return Navigation::OpenOutside;
    // Other schemes, such as file or data, neither load here nor leave the program.
    return Navigation::Cancel;
}

// Rounds the edges and not the size, so the same edge lands on the same pixel for two neighbours.
// At ratio 1, x 10.5 and width 20.5 give edges 11 and 31, 20 pixels apart; rounding the width by
// itself would give 21 and end at 32.
KaWebView::DeviceBounds KaWebView::deviceBounds(const QPointF &p, const QSizeF &size, qreal r)
{
    return {roundHalfAwayFromZero(p.x() * r), roundHalfAwayFromZero(p.y() * r),
            roundHalfAwayFromZero((p.x() + size.width()) * r), roundHalfAwayFromZero((p.y() + size.height()) * r)};
}

bool KaWebView::set_url(const QUrl &url)
{
    if (!assignAndNotify(this, m_url, url, &KaWebView::urlChanged))
        return false;
    // Before the browser is ready the URL waits in m_url, and createBrowser loads it as its last
    // step. An empty or invalid URL is stored but starts nothing.
    if (m_url.isValid() && !m_url.isEmpty()) {
        if (m_browser && m_browser->ready)
            navigate();
        else
            ensureCreated();
    }
    return true;
}

void KaWebView::reload()
{
    if (m_browser && m_browser->view)
        QMetaObject::invokeMethod(m_browser->view, "reload");
}

void KaWebView::stop()
{
    if (m_browser && m_browser->view)
        QMetaObject::invokeMethod(m_browser->view, "stop");
}

void KaWebView::syncGeometry()
{
    if (!m_browser || !m_browser->view || !window())
        return;
    const qreal r = window()->effectiveDevicePixelRatio();
    const QPointF p = mapToScene(QPointF(0, 0));
    const DeviceBounds bounds = deviceBounds(p, size(), r);
    // The view is our child item, so its rectangle is given in our coordinates.
    QQuickItem *view = m_browser->view;
    // Turns the whole-pixel edges back into logical units. With ratio 1.5 and a scene x of 10.3,
    // the left edge rounds from 15.45 to 15, so the child sits at 15 / 1.5 - 10.3 = -0.3, which is
    // scene x 10.
    view->setPosition(QPointF(bounds.left / r - p.x(), bounds.top / r - p.y()));
    view->setSize(QSizeF((bounds.right - bounds.left) / r, (bounds.bottom - bounds.top) / r));
    updateNativeVisibility();
}

void KaWebView::updateNativeVisibility()
{
    if (!m_browser || !m_browser->view)
        return;
    // An item one unit or less wide or high keeps its view hidden, as before a layout has given it
    // a size.
    const bool shown = isVisible() && width() > 1 && height() > 1 && window() && window()->isVisible();
    m_browser->view->setVisible(shown);
}

void KaWebView::componentComplete()
{
    QQuickItem::componentComplete();
    // Does nothing if there is no window yet; itemChange tries again when one arrives.
    ensureCreated();
}

void KaWebView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange && change != ItemVisibleHasChanged)
        return;
    updateNativeVisibility();
    syncGeometry();
    if (isVisible() && window())
        ensureCreated();
    // value.window is null when the item leaves its window. Unique connections keep a return to
    // the same window from doubling the calls.
    if (change == ItemSceneChange && value.window) {
        QQuickWindow *w = value.window;
        connect(w, &QWindow::xChanged, this, &KaWebView::syncGeometry, Qt::UniqueConnection);
        connect(w, &QWindow::yChanged, this, &KaWebView::syncGeometry, Qt::UniqueConnection);
        connect(w, &QWindow::widthChanged, this, &KaWebView::syncGeometry, Qt::UniqueConnection);
        connect(w, &QWindow::heightChanged, this, &KaWebView::syncGeometry, Qt::UniqueConnection);
        connect(w, &QWindow::visibleChanged, this, &KaWebView::updateNativeVisibility, Qt::UniqueConnection);
    }
}

void KaWebView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    syncGeometry();
}

void KaWebView::ensureCreated()
{
    // The window test comes before the flag is set, so a call without a window can be repeated
    // later. Once the flag is set there is one attempt, whatever its outcome.
    if (!m_browser || m_browser->ready || m_creationStarted || !window())
        return;
    m_creationStarted = true;
    enterStatus(Status::Starting);
    if (window()->winId() == 0) {
        enterStatus(Status::NoWindow);
        return;
    }
    // Created on a later turn of the event loop, so the host sees the starting state first and the
    // browser never comes up inside the creation of the host's own document.
    QMetaObject::invokeMethod(this, &KaWebView::createBrowser, Qt::QueuedConnection);
}

void KaWebView::createBrowser()
{
    QQmlEngine *engine = qmlEngine(this);
    // Without a QML engine, or without the engine set up and the shared context installed, the
    // browser cannot come up.
    if (!engine || !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) || !sandboxAllowsStart()) {
        enterStatus(Status::FailedToStart);
        return;
    }
    QQmlComponent component(engine);
    component.setData(kBrowserDocument, QUrl());
    if (component.isError()) {
        enterStatus(Status::RuntimeMissing);
        return;
    }
    // The object belongs to this function until setParent below, so the failure branch has to
    // delete it. That branch covers both null and an object that is not an item.
    QObject *object = component.create(qmlContext(this));
    auto *view = qobject_cast<QQuickItem *>(object);
    if (!view) {
        delete object;
        enterStatus(Status::CreationFailed);
        return;
    }
    // The object parent settles the view's lifetime and the item parent puts it in the scene; both
    // are needed.
    view->setParent(this);
    view->setParentItem(this);
    // The document forwards nothing while host is null, so this must come before navigate, or the
    // first request would skip the navigation rule.
    view->setProperty("host", QVariant::fromValue(static_cast<QObject *>(this)));
    connect(view, SIGNAL(titleChanged()), this, SLOT(onTitleChanged()));
    m_browser->view = view;
    m_browser->ready = true;
    enterStatus(Status::Ready);
    syncGeometry();
    updateNativeVisibility();
    navigate();
}

void KaWebView::enterStatus(Status status)
{
    m_status = status;
    const StatusState state = statusState(status);
    set_available(state.available);
    set_statusMessage(state.statusMessage);
}

void KaWebView::navigate()
{
    if (!m_browser || !m_browser->view || !m_url.isValid() || m_url.isEmpty())
        return;
    set_loading(true);
    m_browser->view->setProperty("url", QUrl(m_url.toString(QUrl::FullyEncoded), QUrl::StrictMode));
}

void KaWebView::navigationRequested(QObject *request)
{
    // Frames inside an allowed page (embedded videos, diagrams) are the page's own business.
    if (!request || !request->property("isMainFrame").toBool())
        return;
    const QUrl requested = request->property("url").toUrl();
    switch (navigationFor(requested, documentationOrigin())) {
    case Navigation::Allow:
        // Links followed inside the page do not pass through navigate, so loading is raised here
        // as well.
        QMetaObject::invokeMethod(
            this, [this] { set_loading(true); }, Qt::QueuedConnection);
        return;
    case Navigation::OpenOutside:
        // Rejected at once, while the request is still being decided; only a copy of the URL goes
        // into the queued call.
        QMetaObject::invokeMethod(request, "reject");
        QMetaObject::invokeMethod(
            this, [this, requested] { openOutside(requested); }, Qt::QueuedConnection);
        return;
    case Navigation::Cancel:
        QMetaObject::invokeMethod(request, "reject");
        return;
    }
}

void KaWebView::newWindowRequested(QObject *requestObject)
{
    // A link meant for a new window follows the same rule: allowed pages replace this one.
    if (!requestObject)
        return;
    const QUrl requested = requestObject->property("requestedUrl").toUrl();
    switch (navigationFor(requested, documentationOrigin())) {
    case Navigation::Allow:
        QMetaObject::invokeMethod(
            this, [this, requested] { set_url(requested); }, Qt::QueuedConnection);
        return;
    case Navigation::OpenOutside:
        QMetaObject::invokeMethod(
            this, [this, requested] { openOutside(requested); }, Qt::QueuedConnection);
        return;
    case Navigation::Cancel:
        return;
    }
}

void KaWebView::pageLoadChanged(int state)
{
    // A start needs no action, as navigate and navigationRequested already raise loading. A state
    // that is neither success nor failure clears loading and leaves the message as it was.
    const auto status = PageLoad(state);
    if (status == PageLoad::Started)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            set_loading(false);
            if (status == PageLoad::Succeeded)
                set_statusMessage(QString());
            else if (status == PageLoad::Failed)
                set_statusMessage(pageFailedText());
        },
        Qt::QueuedConnection);
}

void KaWebView::onTitleChanged()
{
    if (!m_browser || !m_browser->view)
        return;
    // Read now and not in the queued call, by which time the view may be gone.
    const QString title = m_browser->view->property("title").toString();
    QMetaObject::invokeMethod(
        this, [this, title] { set_title(title); }, Qt::QueuedConnection);
}

void KaWebView::openOutside(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void KaWebView::teardown()
{
    if (!m_browser)
        return;
    if (m_browser->view) {
        // Disconnected first, so that signals sent during the deletion do not reach this object.
        disconnect(m_browser->view, nullptr, this, nullptr);
        delete m_browser->view;
    }
    m_browser->ready = false;
}

bool KaWebView::set_loading(bool loading)
{
    return assignAndNotify(this, m_loading, loading, &KaWebView::loadingChanged);
}

bool KaWebView::set_available(bool available)
{
    return assignAndNotify(this, m_available, available, &KaWebView::availableChanged);
}

bool KaWebView::set_title(const QString &title)
{
    return assignAndNotify(this, m_title, title, &KaWebView::titleChanged);
}

bool KaWebView::set_statusMessage(const QString &statusMessage)
{
    return assignAndNotify(this, m_statusMessage, statusMessage, &KaWebView::statusMessageChanged);
}
