#include "windowset.h"

#include "kaquickview.h"
#include "objectserializer.h"
#include "toastmanager.h"
#include "windowsaver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <utility>

namespace {

// Connects sender's signal to receiver's slot by their names, when both exist.
void connectByName(QObject *sender, const char *signal, QObject *receiver, const char *slot)
{
    if (!sender || !receiver)
        return;
    const int s = sender->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int r = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot));
    if (s >= 0 && r >= 0)
        QObject::connect(sender, sender->metaObject()->method(s), receiver, receiver->metaObject()->method(r));
}

// The scene graph goes before the items. A track map's 3-D engine is deleted only once both its
// item and its scene graph node are gone: with the node gone first, the item deletes the engine
// (its job threads with it) as it goes, while the scene the engine holds still exists. In the
// other order, a window deleted whole, the engine is left to a deferred delete that deletes the
// item's scene a second time, or, once the event loop has ended, to none, and its threads run on
// through the static destructors at exit. The graphics stay until the window goes: the engine
// hands its own graphics resources back to them as it is deleted.
void releaseSceneGraph(QQuickWindow *view)
{
    view->setPersistentSceneGraph(false);
    view->hide();
    view->releaseResources();
}

} // namespace

WindowSet::WindowSet(QObject *parent) : QObject(parent)
{
    // Sees the windows' close events, so that a close from outside the document (the window
    // manager's key or task bar) follows the document's rules, and the application's quit, which
    // closes every window: those closes change nothing of the set.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool WindowSet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        m_quitting = true;
        return false;
    }
    if (event->type() != QEvent::Close || m_quitting)
        return false;
    const auto it = std::find_if(m_views.begin(), m_views.end(),
                                 [watched](const auto &v) { return v.get() == watched; });
    if (it == m_views.end())
        return false;
    if (it == m_views.begin()) {
        // The primary window lives until the program ends: its close quits, as the title bar's does.
        m_quitting = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    // Another window goes as "Close Window" takes it: the set and the window count follow.
    event->ignore();
    closeWindowAt(size_t(it - m_views.begin()));
    return true;
}

WindowSet::~WindowSet()
{
    deleteWindows();
}

void WindowSet::set_settings(QObject *settings)
{
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (settings && settings->metaObject()->indexOfSignal("windowCountChanged(int)") >= 0)
        connect(settings, SIGNAL(windowCountChanged(int)), this, SLOT(syncWindowCount()));
}

int WindowSet::effectiveWindowCount() const
{
    const int wanted = m_settings ? m_settings->property("windowCount").toInt() : 1;
    return std::clamp(wanted, 1, kMaxWindows);
}

std::unique_ptr<QQmlEngine> WindowSet::makeEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/modules"));
    return engine;
}

std::unique_ptr<KaQuickView> WindowSet::makeView()
{
    if (m_beforeFirstWindow) {
        // The document's reading asks this thread to set up each plugin it opens: answered while
        // the action's work is still under way, it goes on meanwhile.
        while (m_beforeFirstWindowReady && !m_beforeFirstWindowReady(std::chrono::milliseconds(1)))
            answerDocumentReading();
        std::exchange(m_beforeFirstWindow, {})();
    }
    std::unique_ptr<QQmlEngine> engine = m_preparedEngine ? std::move(m_preparedEngine) : makeEngine();
    auto view = std::make_unique<KaQuickView>(engine.get());
    // The view owns its engine, as it owns one it makes itself.
    engine.release()->setParent(view.get());
    return view;
}

void WindowSet::prepareFirstWindow()
{
    prepareFirstWindow(nullptr);
}

void WindowSet::prepareFirstWindow(std::unique_ptr<QQmlEngine> engine)
{
    if (!m_views.empty() || m_preparedEngine)
        return;
    m_preparedEngine = engine ? std::move(engine) : makeEngine();
    m_preparedDocument = std::make_unique<QQmlComponent>(m_preparedEngine.get(), QUrl(m_source),
                                                         QQmlComponent::Asynchronous);
}

void WindowSet::answerDocumentReading()
{
    // The loader thread posts each of its requests to this thread as a plain user event (Qt's
    // QML thread's own), and nothing of the program's posts that type.
    if (m_preparedDocument && m_preparedDocument->isLoading())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

void WindowSet::createStartupWindows()
{
    if (m_views.empty())
        addWindow(true);
    syncWindowCount();
}

void WindowSet::syncWindowCount()
{
    const int target = effectiveWindowCount();
    while (count() < target)
        addWindow(false);
}

void WindowSet::addWindow(bool primary)
{
    WindowPresenters presenters = m_presenterFactory ? m_presenterFactory(primary) : WindowPresenters{};
    QObject *layout = presenters.layout.get();
    if (layout) {
        layout->setProperty("isPrimaryWindow", primary);
        // The primary window's close request does nothing.
        if (!primary && layout->metaObject()->indexOfSignal("closeWindowRequest()") >= 0)
            connect(layout, SIGNAL(closeWindowRequest()), this, SLOT(onCloseWindowRequest()));
    }
    const QString group = QStringLiteral("window%1").arg(m_windowCounter++);
    auto view = createWindow(layout, presenters.workspace.get(), group, primary);
    m_layouts.push_back(std::move(presenters.layout));
    m_workspaces.push_back(std::move(presenters.workspace));
    m_groupNames.push_back(group);
    m_views.push_back(std::move(view));
}

std::unique_ptr<KaQuickView> WindowSet::createWindow(QObject *layout, QObject *workspace, const QString &group,
                                                     bool primary)
{
    // The view's setSource below finds the prepared document's types read, or waits for the rest.
    std::unique_ptr<KaQuickView> view = makeView();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlContext *context = view->rootContext();
    context->setContextProperty(QStringLiteral("quickView"), view.get());
    context->setContextProperty(QStringLiteral("isBetaBuild"), QVariant(false));
    context->setContextProperty(QStringLiteral("layoutPresenter"), layout);
    context->setContextProperty(QStringLiteral("workspacePresenter"), workspace);

    connectByName(layout, "normalFidelityPlottedChannelIdsChanged(QList<KavoriId>)", m_logsData,
                  "set_normalFidelityIds(QList<KavoriId>)");
    connectByName(layout, "fullFidelityPlottedChannelIdsChanged(QList<KavoriId>)", m_logsData,
                  "set_fullFidelityIds(QList<KavoriId>)");
    connectByName(layout, "drawnEventChannelIdsChanged(QList<KavoriId>)", m_logsData, "set_eventIds(QList<KavoriId>)");
    if (layout)
        QMetaObject::invokeMethod(layout, "updatePreviewSettings", Qt::DirectConnection);

    for (const ContextObject &shared : std::as_const(m_shared)) {
        context->setContextProperty(shared.name, shared.object);
        if (shared.cppOwned && shared.object)
            QJSEngine::setObjectOwnership(shared.object, QJSEngine::CppOwnership);
    }
    view->setColor(Qt::black);
    view->setTitle(QStringLiteral("Pellaris"));
    view->resize(1250, 720);
    view->setMinimumSize(QSize(1250, 720));
    // No native frame: the document's own title bar moves the window and its edges resize it.
    view->setFlags(view->flags() | Qt::FramelessWindowHint);
    // A stored geometry overrides the size above.
    restoreWindowGeometry(view.get(), group);
    view->setSource(QUrl(m_source));
    m_preparedDocument.reset();
    if (QObject *root = view->rootObject()) {
        auto *style = root->property("styleObject").value<QObject *>();
        // A first start has no saved style yet: it says so too, and draws with the default one.
        if (style && m_serializer && !m_serializer->load(style, QStringLiteral("style")))
            qInfo() << "Didn't load style file";
    }
    qputenv("QT3D_SCENE3D_STOP_RENDER_HIDDEN", "1");

    // A window that is not shown draws no frame: it makes its menus' entries at once.
    if (!m_showWindows && view->rootObject())
        view->rootObject()->setProperty("firstFrameShown", true);
    connect(view->engine(), &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit);
    if (m_showWindows) {
        QCoreApplication::processEvents();
        view->setVisible(true);
        // Shown, a window is not yet the one the keys go to: without a window manager nothing
        // makes it so until a click, and the keys its menus and shortcuts take would do nothing.
        view->requestActivate();
        if (primary)
            openStartupFileAfterFirstFrame(view.get());
    } else if (primary) {
        openStartupFile();
    }
    return view;
}

bool WindowSet::startupOpenPending() const
{
    return !m_startupFileOpened && !m_startupFile.isEmpty() && m_logsData;
}

void WindowSet::openStartupFileAfterFirstFrame(KaQuickView *view)
{
    if (!startupOpenPending())
        return;
    // The frame is swapped on the render thread; the open is asked for on this one, after it.
    m_firstFrame = connect(view, &QQuickWindow::frameSwapped, this, &WindowSet::openStartupFile, Qt::QueuedConnection);
    m_startupOpenFallback = m_makeTimer();
    connect(m_startupOpenFallback.get(), &SingleShotTimer::timeout, this, &WindowSet::openStartupFile);
    m_startupOpenFallback->start(kStartupOpenFallback);
}

void WindowSet::openStartupFile()
{
    disconnect(m_firstFrame);
    if (m_startupOpenFallback)
        m_startupOpenFallback->stop();
    if (!startupOpenPending())
        return;
    m_startupFileOpened = true;
    QMetaObject::invokeMethod(m_logsData, "openFile", Qt::DirectConnection, Q_ARG(QString, m_startupFile));
    for (const auto &action : std::exchange(m_afterStartupOpen, {}))
        action();
}

void WindowSet::afterStartupOpen(std::function<void()> action)
{
    if (startupOpenPending())
        m_afterStartupOpen.push_back(std::move(action));
    else
        action();
}

void WindowSet::closeWindowFor(QObject *layoutPresenter)
{
    const auto it = std::find_if(m_layouts.begin(), m_layouts.end(),
                                 [layoutPresenter](const auto &p) { return p.get() == layoutPresenter; });
    if (!layoutPresenter || it == m_layouts.end())
        return;
    closeWindowAt(size_t(it - m_layouts.begin()));
}

void WindowSet::closeWindowAt(size_t i)
{
    if (i == 0 || i >= m_views.size())
        return;
    // The pages only this window held go with it: what the disk refused before is tried once more,
    // and what it still refuses is told.
    QStringList unsaved;
    if (QObject *layout = m_layouts[i].get(); layout && layout->metaObject()->indexOfMethod("saveUnsavedPages()") >= 0)
        QMetaObject::invokeMethod(layout, "saveUnsavedPages", Qt::DirectConnection, Q_RETURN_ARG(QStringList, unsaved));
    if (!unsaved.isEmpty())
        ToastManager::instance().show(
            tr("The window closes without %1: the disk refused to save them.").arg(unsaved.join(QStringLiteral(", "))),
            ToastManager::Error, 12000);
    // The window goes when control is back in the event loop; the presenters at once, the layout
    // presenter after the handler of its own signal has returned.
    releaseSceneGraph(m_views[i].get());
    m_views[i].release()->deleteLater();
    m_views.erase(m_views.begin() + std::ptrdiff_t(i));
    if (m_workspaces[i])
        m_workspaces[i].release()->deleteLater();
    m_workspaces.erase(m_workspaces.begin() + std::ptrdiff_t(i));
    if (m_layouts[i])
        m_layouts[i].release()->deleteLater();
    m_layouts.erase(m_layouts.begin() + std::ptrdiff_t(i));
    m_groupNames.erase(m_groupNames.begin() + std::ptrdiff_t(i));
    if (m_settings && m_settings->property("windowCount").toInt() != count())
        m_settings->setProperty("windowCount", count());
}

void WindowSet::onCloseWindowRequest()
{
    closeWindowFor(sender());
}

void WindowSet::deleteWindows()
{
    m_preparedDocument.reset();
    m_preparedEngine.reset();
    for (const auto &view : m_views) {
        if (view)
            releaseSceneGraph(view.get());
    }
    m_views.clear();
}

void WindowSet::focusAll()
{
    for (const auto &view : m_views) {
        if (view)
            bringWindowToFront(view.get());
    }
}

void WindowSet::bringWindowToFront(KaQuickView *window)
{
    window->showNormal();
    window->raise();
    window->requestActivate();
}
