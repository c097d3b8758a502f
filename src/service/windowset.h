#pragma once

#include "objectserializer.h"
#include "singleshottimer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class KaQuickView;
class QQmlComponent;
class QQmlEngine;

// The one to four top-level windows. Every window shows the same main document with its own
// engine and its own layout and workspace presenters; all other objects are shared through
// context properties. Index 0 is the primary window, which lives from start-up to shutdown.
class WindowSet : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxWindows = 4;
    // How long the start-up file waits for the primary window's first frame before it is opened
    // all the same: a window that is never exposed draws none.
    static constexpr std::chrono::milliseconds kStartupOpenFallback{1000};

    // One context property of every window's engine; cppOwned marks it for the engine as ours.
    struct ContextObject
    {
        QString name;
        QObject *object = nullptr;
        bool cppOwned = false;
    };

    // The window's own layout and workspace presenters; either may be absent (null).
    struct WindowPresenters
    {
        std::unique_ptr<QObject> layout;
        std::unique_ptr<QObject> workspace;
    };
    using PresenterFactory = std::function<WindowPresenters(bool primary)>;

    explicit WindowSet(QObject *parent = nullptr);
    ~WindowSet() override;

    void set_presenterFactory(PresenterFactory factory) { m_presenterFactory = std::move(factory); }
    // Shared objects, in the order they are set on each window's root context.
    void set_sharedObjects(QList<ContextObject> objects) { m_shared = std::move(objects); }
    // The settings object whose "windowCount" property gives the number of windows; absent means one.
    void set_settings(QObject *settings);
    void set_logsDataPresenter(QObject *presenter) { m_logsData = presenter; }
    // Loads the saved style into each window's style object; absent means the default style.
    void set_serializer(ObjectSerializer *serializer) { m_serializer = serializer; }
    // The log named on the command line. The primary window opens it once it has drawn its first
    // frame, so that its start-up does not share the machine with the open's; after
    // kStartupOpenFallback when no frame comes; at once when the windows are not shown.
    void set_startupFile(const QString &file) { m_startupFile = file; }
    // The fallback's timer; the default is a real one.
    void set_makeTimer(std::function<std::unique_ptr<SingleShotTimer>()> make) { m_makeTimer = std::move(make); }
    // Runs `action` once the start-up file's open has been asked for, after it; at once when
    // there is none to wait for.
    void afterStartupOpen(std::function<void()> action);
    void set_source(const QString &url) { m_source = url; }
    void set_showWindows(bool show) { m_showWindows = show; }
    // Runs once, just before the first window is made: no Qt Quick window of the set exists
    // before it has returned.
    void set_beforeFirstWindow(std::function<void()> action) { m_beforeFirstWindow = std::move(action); }
    // Whether that action would return at once, waiting up to the given time for it to; while it
    // says no, the prepared document's reading is answered (answerDocumentReading). Absent: yes.
    void set_beforeFirstWindowReady(std::function<bool(std::chrono::milliseconds)> ready)
    {
        m_beforeFirstWindowReady = std::move(ready);
    }

    // An engine as every window's is made: the modules' import path set.
    static std::unique_ptr<QQmlEngine> makeEngine();
    // Makes the primary window's engine, or takes `engine` (one from makeEngine), and starts
    // reading the document into it: the engine's loader thread resolves the document's types and
    // imports, and opens their plugins, while the caller makes the objects the windows are given.
    // The window takes the engine as it is created; no window is made here. Once the source is
    // set, and after the QML types are registered.
    void prepareFirstWindow();
    void prepareFirstWindow(std::unique_ptr<QQmlEngine> engine);
    // Answers what the prepared document's reading waits for from this thread: the loader thread
    // has each QML plugin it opens set up for the engine on the engine's own thread, and waits for
    // that. Without the event loop, the caller making objects meanwhile, it would wait until the
    // window's making. Does nothing once the document is read, or when none was prepared.
    void answerDocumentReading();
    // Creates the primary window and the others up to the window count.
    void createStartupWindows();
public slots:
    // Opens windows until the effective window count is reached; never closes one.
    void syncWindowCount();

public:
    // Removes the window whose layout presenter asks for it; the primary window's request is ignored.
    void closeWindowFor(QObject *layoutPresenter);
    void deleteWindows();

    int count() const { return int(m_views.size()); }
    KaQuickView *window(int i) const { return m_views.at(size_t(i)).get(); }
    QObject *layoutPresenter(int i) const { return m_layouts.at(size_t(i)).get(); }
    QString groupName(int i) const { return m_groupNames.at(size_t(i)); }
    int effectiveWindowCount() const;

    // Brings every window to the front, in window order.
    void focusAll();
    static void bringWindowToFront(KaQuickView *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onCloseWindowRequest();

private:
    void closeWindowAt(size_t i);
    bool startupOpenPending() const;
    void openStartupFileAfterFirstFrame(KaQuickView *view);
    void openStartupFile();
    void addWindow(bool primary);
    std::unique_ptr<KaQuickView> createWindow(QObject *layout, QObject *workspace, const QString &group, bool primary);
    std::unique_ptr<KaQuickView> makeView();

    PresenterFactory m_presenterFactory;
    QList<ContextObject> m_shared;
    QPointer<QObject> m_settings;
    QPointer<QObject> m_logsData;
    QPointer<ObjectSerializer> m_serializer;
    QString m_startupFile;
    bool m_startupFileOpened = false;
    QMetaObject::Connection m_firstFrame;
    std::function<std::unique_ptr<SingleShotTimer>()> m_makeTimer = &SingleShotTimer::create;
    std::unique_ptr<SingleShotTimer> m_startupOpenFallback;
    std::vector<std::function<void()>> m_afterStartupOpen;
    QString m_source = QStringLiteral("qrc:/qml/Main.qml");
    bool m_showWindows = true;
    std::function<void()> m_beforeFirstWindow;
    std::function<bool(std::chrono::milliseconds)> m_beforeFirstWindowReady;

    // The engine prepareFirstWindow made, and the load that keeps its document's types read
    // meanwhile.
    std::unique_ptr<QQmlEngine> m_preparedEngine;
    std::unique_ptr<QQmlComponent> m_preparedDocument;

    std::vector<std::unique_ptr<KaQuickView>> m_views;
    std::vector<std::unique_ptr<QObject>> m_layouts;
    std::vector<std::unique_ptr<QObject>> m_workspaces;
    std::vector<QString> m_groupNames;
    int m_windowCounter = 0;
    bool m_quitting = false;
};
