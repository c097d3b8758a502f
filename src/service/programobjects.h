#pragma once

#include "singleshottimer.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AccessPresenter;
class ChannelManager;
class ClientSetupPackPresenter;
class ChannelPreferencesPresenter;
class CursorPositionProvider;
class HelpPresenter;
class KeyboardShortcuts;
class LocalCommandServer;
class LogChannelRegistry;
class LogDownloadPresenter;
class LogsDataPresenter;
class LogsSummaryPresenter;
class MathConfigWorkerSync;
class ClientConfigurationKeeper;
class ConfigurationPresenter;
class ObjectSerializer;
class PellarisMathsEvaluator;
class QQmlEngine;
class QThread;
class ReleaseNotesPresenter;
class SettingsPresenter;
class WindowSet;
class WorkerSync;
class WorkspaceManager;

namespace api {
class Channels;
class PellarisClientConfig;
} // namespace api

// How the long-lived objects are made; the defaults are the program's, tests put doubles in.
struct ProgramOptions
{
    QString dataFolder;
    QString channelsDatabase;
    // Tried in order when the channel database above is refused.
    QStringList channelsDatabaseFallbacks;
    QString startupFile;
    QString source = QStringLiteral("qrc:/qml/Main.qml");
    bool showWindows = true;
    // The release service the release notes ask; empty for the build's address.
    QString releaseServiceUrl;
    std::function<LogChannelRegistry *()> makeRegistry;
    // The open logs model on the worker; null (the default) while it is absent.
    std::function<QObject *(LogChannelRegistry *, PellarisMathsEvaluator *)> makeLogsDataModel;
    // Runs once the worker thread has started, before anything is posted to it.
    std::function<void(QThread *)> workerStarted;
    std::function<std::unique_ptr<SingleShotTimer>()> makeTimer = &SingleShotTimer::create;
    // Runs once, just before the first window is made (WindowSet::set_beforeFirstWindow).
    std::function<void()> beforeFirstWindow;
    // Whether beforeFirstWindow would return at once (WindowSet::set_beforeFirstWindowReady).
    std::function<bool(std::chrono::milliseconds)> beforeFirstWindowReady;
    // Hands over the primary window's engine when one was made ahead (WindowSet::makeEngine);
    // absent, or giving none, the window set makes it.
    std::function<std::unique_ptr<QQmlEngine>()> firstWindowEngine;
    // Tells the user, before the program ends, what it could not save at the end; the program's
    // own waits for the user to have read it.
    std::function<void(const QString &)> tellAtQuit;
};

// Every long-lived object of a running program, created in a fixed order and wired together.
// The registry, the maths evaluator and the open logs model live on the worker thread and are
// deleted there as it finishes; the GUI objects go after it, in reverse order of creation.
// Objects whose classes are not built yet are absent: null, their context properties null.
//
// Where each object has its place: its member below, in creation order; its construction and
// connections in the constructor's step that creates it (configuration and setup packs after the
// client configuration, the open logs model through makeLogsDataModel, the summary and download
// presenters in createLogPresenters); its context property in createShellObjects; its QML types
// in registerQmlTypes; the document of its popup in the main document's `views`.
class ProgramObjects
{
public:
    explicit ProgramObjects(ProgramOptions options);
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects &) = delete;
    ProgramObjects &operator=(const ProgramObjects &) = delete;

    // The windows up to the settings' window count; the primary opens the start-up file once it
    // has drawn its first frame.
    void createWindows();
    // The single-instance server's commands act on the log presenters and the windows; those it
    // holds run once the start-up file's open has been asked for.
    void connectServer(LocalCommandServer *server);
    // Saves what is still unsaved (the pages the disk refused, the settings' last save), telling
    // what it cannot; deletes the windows, then stops the worker thread, whose objects are
    // deleted on it.
    void shutdown();

    ObjectSerializer *serializer() const { return m_serializer.get(); }
    SettingsPresenter *settings() const { return m_settings.get(); }
    ChannelManager *channelManager() const { return m_channelManager.get(); }
    ConfigurationPresenter *configuration() const { return m_configuration.get(); }
    QThread *workerThread() const { return m_worker.get(); }
    LogChannelRegistry *registry() const { return m_registry; }
    PellarisMathsEvaluator *evaluator() const { return m_evaluator; }
    QObject *logsDataModel() const { return m_logsDataModel; }
    WorkerSync *workerSync() const { return m_workerSync.get(); }
    MathConfigWorkerSync *mathConfigSync() const { return m_mathConfigSync.get(); }
    LogsDataPresenter *logsDataPresenter() const { return m_logsDataPresenter.get(); }
    QObject *logsSummaryPresenter() const;
    HelpPresenter *helpPresenter() const { return m_helpPresenter.get(); }
    LogDownloadPresenter *logDownloadPresenter() const { return m_logDownloadPresenter.get(); }
    WindowSet *windows() const { return m_windows.get(); }
    // The GUI-thread objects in creation order; absent ones are left out.
    QList<QObject *> guiObjects() const;

private:
    void loadChannelDatabase();
    void createWorker();
    void createLogPresenters();
    void createShellObjects();
    void saveWhatIsLeft();

    ProgramOptions m_options;
    // Declared in creation order: members are destroyed in the reverse one.
    std::unique_ptr<ObjectSerializer> m_serializer;
    std::unique_ptr<SettingsPresenter> m_settings;
    QDir m_dataFolder;
    std::unique_ptr<ChannelManager> m_channelManager;
    std::unique_ptr<ChannelPreferencesPresenter> m_channelPreferences;
    std::unique_ptr<ConfigurationPresenter> m_configuration;
    std::unique_ptr<ClientConfigurationKeeper> m_clientConfigKeeper;
    std::unique_ptr<ClientSetupPackPresenter> m_setupPackPresenter;
    std::unique_ptr<WorkspaceManager> m_workspaces;
    std::unique_ptr<QThread> m_worker;
    LogChannelRegistry *m_registry = nullptr;
    PellarisMathsEvaluator *m_evaluator = nullptr;
    QObject *m_logsDataModel = nullptr;
    std::unique_ptr<WorkerSync> m_workerSync;
    std::shared_ptr<api::Channels> m_userChannels;
    std::unique_ptr<MathConfigWorkerSync> m_mathConfigSync;
    std::unique_ptr<LogsSummaryPresenter> m_logsSummaryPresenter;
    std::unique_ptr<LogsDataPresenter> m_logsDataPresenter;
    std::unique_ptr<KeyboardShortcuts> m_keyboardShortcuts;
    std::unique_ptr<LogDownloadPresenter> m_logDownloadPresenter;
    std::unique_ptr<ReleaseNotesPresenter> m_releaseNotes;
    std::unique_ptr<CursorPositionProvider> m_cursorPosition;
    std::unique_ptr<AccessPresenter> m_access;
    std::unique_ptr<HelpPresenter> m_helpPresenter;
    std::unique_ptr<WindowSet> m_windows;
    bool m_shutDown = false;
};
