#include "programobjects.h"

#include "accesspresenter.h"
#include "builtinkeyboardshortcuts.h"
#include "channelmanager.h"
#include "channelmanagermodels.h"
#include "channelpreferencespresenter.h"
#include "clientconfigurationkeeper.h"
#include "clientsetuppackpresenter.h"
#include "configurationpresenter.h"
#include "cursorpositionprovider.h"
#include "datafolders.h"
#include "helppresenter.h"
#include "keyboardshortcuts.h"
#include "layoutpresenter.h"
#include "layoutworkspacepresenter.h"
#include "leftoversaves.h"
#include "localcommandserver.h"
#include "logchannelregistry.h"
#include "logdownloadpresenter.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "mathconfigworkersync.h"
#include "meanwhile.h"
#include "objectserializer.h"
#include "pellarismathsevaluator.h"
#include "releasenotespresenter.h"
#include "settingsfile.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "windowset.h"
#include "workersync.h"
#include "workspacemanager.h"

#include "constants.pb.h"
#include "messages_pellaris.pb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QThread>
#include <QUrl>

#include <future>

using namespace std::chrono_literals;

namespace {

constexpr auto kMathConfigDebounce = 750ms;
constexpr auto kSettingsSaveDelay = 300ms;

// A first start finds no folder of logs, and the drawer, the open dialog and the download would
// open on a folder that is not there: the program's own folder of logs is made when a setting
// still names it (the drawer's default root is a folder above it). A folder the user chose is
// never made; the drawer says it is missing.
void makeDefaultLogsFolder(const SettingsPresenter &settings)
{
    const QString folder = pellarisLogsFolder();
    const QUrl url = QUrl::fromLocalFile(folder);
    const QString root = QDir::cleanPath(settings.rootPath());
    const bool named = settings.logPath() == url || settings.logsPath() == url
        || (!root.isEmpty() && (folder == root || folder.startsWith(root + QLatin1Char('/'))));
    if (named && !QDir().mkpath(folder))
        qWarning().noquote() << "Could not make the folder of logs" << folder;
}

// The page explorer's import and export dialogs start in the folder of pages, which a first
// start finds missing just as the folder of logs.
void makeDefaultPagesFolder(const SettingsPresenter &settings)
{
    const QString folder = pellarisPagesFolder();
    if (settings.pagesPath() == QUrl::fromLocalFile(folder) && !QDir().mkpath(folder))
        qWarning().noquote() << "Could not make the folder of pages" << folder;
}

} // namespace

ProgramObjects::ProgramObjects(ProgramOptions options) : m_options(std::move(options))
{
    // What an earlier run's interrupted saves left is older than this; a newer copy may be another
    // instance's save under way.
    const QDateTime started = QDateTime::currentDateTime();
    // First: the primary window's document is read on the engine's loader thread while the
    // objects below are made. Its window is made later, in createWindows. Before the threads
    // below start: starting one can wait for another thread's library load (the OpenGL driver's),
    // and the reading is what the window waits for longest.
    m_windows = std::make_unique<WindowSet>();
    m_windows->set_source(m_options.source);
    m_windows->set_beforeFirstWindow(m_options.beforeFirstWindow);
    m_windows->set_beforeFirstWindowReady(m_options.beforeFirstWindowReady);
    m_windows->prepareFirstWindow(m_options.firstWindowEngine ? m_options.firstWindowEngine() : nullptr);
    // The channel databases' driver loads while the objects before the catalogue are made.
    std::future<void> databaseDriver = startMeanwhile(&ChannelManager::loadDatabaseDriver);
    // A first start's copies of the shipped layout and pages wait for the disk on other threads
    // meanwhile; the workspace store below reads the start-up layout.
    std::future<void> seeding = LayoutPresenter::seedShippedFiles();
    m_serializer = std::make_unique<ObjectSerializer>(m_options.dataFolder);
    // Made before the first save, so that a refused one reaches the user.
    ToastManager::instance();
    // A drawer's edge dragged changes its setting at every step; a synced save each time would
    // stall the drag, so the saves of a burst are one.
    std::unique_ptr<SingleShotTimer> settingsTimer = m_options.makeTimer();
    settingsTimer->setInterval(kSettingsSaveDelay);
    m_settings = std::make_unique<SettingsPresenter>(std::move(settingsTimer));
    if (const QString problem = m_settings->storeProblem(); !problem.isEmpty()) {
        qWarning().noquote() << problem;
        ToastManager::instance().show(problem, ToastManager::Warning, 12000);
    }
    m_dataFolder = QDir(m_options.dataFolder);
    makeDefaultLogsFolder(*m_settings);
    makeDefaultPagesFolder(*m_settings);
    // Between the steps below, the document's reading on the loader thread is answered what it
    // asks of this thread, so that it goes on while the objects are made.
    m_windows->answerDocumentReading();

    m_channelManager = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
    m_channelManager->setPreferencesDatabaseFilePath(m_dataFolder.filePath(QStringLiteral("channels-prefs.db")));
    databaseDriver.wait();
    m_channelManager->settleInterruptedWrites(QStringList{m_options.channelsDatabase}
                                              + m_options.channelsDatabaseFallbacks);
    loadChannelDatabase();
    ChannelManagerModels::of(m_channelManager.get());
    m_channelPreferences = std::make_unique<ChannelPreferencesPresenter>(m_channelManager.get());
    m_windows->answerDocumentReading();

    // The saved client configuration, mounted in the configuration presenter: what the worker and
    // the channel manager get from here on is the presenter's.
    m_configuration = std::make_unique<ConfigurationPresenter>(m_channelManager.get(), QStringLiteral("api"),
                                                               api::EnumReflectionAnchor_descriptor());
    m_clientConfigKeeper = std::make_unique<ClientConfigurationKeeper>(
        m_configuration.get(), m_dataFolder.filePath(QStringLiteral("client.bin")));
    m_clientConfigKeeper->loadAndMount();
    m_setupPackPresenter = std::make_unique<ClientSetupPackPresenter>(m_configuration.get(), nullptr);
    m_windows->answerDocumentReading();

    // The workspace store comes after the settings it remembers its choice in, and before any
    // window, whose workspace presenter loads the current one. A first start's start-up layout is
    // seeded before it, so the "default" workspace it creates is the shipped layout.
    seeding.wait();
    removeLeftoverSaves(m_options.dataFolder, SettingsFile::path(), SettingsFile::scratchFolders(), started);
    m_workspaces = std::make_unique<WorkspaceManager>(m_settings.get());
    if (!m_workspaces->initialize())
        qWarning() << "Failed to initialize workspace manager";
    m_windows->answerDocumentReading();

    createWorker();
    m_windows->answerDocumentReading();
    createLogPresenters();
    m_windows->answerDocumentReading();
    createShellObjects();
    m_windows->answerDocumentReading();
}

ProgramObjects::~ProgramObjects()
{
    shutdown();
}

// A channel database that does not open or whose catalogue does not read would leave every channel
// nameless: the next one there is is taken, and the user told which file was refused.
void ProgramObjects::loadChannelDatabase()
{
    QStringList candidates;
    for (const QString &path : QStringList{m_options.channelsDatabase} + m_options.channelsDatabaseFallbacks)
        if (QFileInfo::exists(path))
            candidates.append(path);
    if (candidates.isEmpty())
        candidates.append(m_options.channelsDatabase); // the logs name their channels
    QString refused;
    QString reason;
    for (const QString &path : std::as_const(candidates)) {
        m_channelManager->setChannelsDatabaseFilePath(path);
        m_channelManager->loadFixedChannelsFromDatabaseFile();
        const QString refusal = m_channelManager->catalogueRefusal();
        if (refusal.isEmpty())
            break;
        qWarning().noquote() << "Channel database refused:" << path << "-" << refusal;
        if (refused.isEmpty()) {
            refused = path;
            reason = refusal;
        }
    }
    if (refused.isEmpty())
        return;
    const auto tr = [](const char *text) { return QCoreApplication::translate("ProgramObjects", text); };
    const QString used = m_channelManager->catalogueRefusal().isEmpty()
        ? tr("The channels come from %1.").arg(QDir::toNativeSeparators(m_channelManager->channelsDatabaseFilePath()))
        : tr("Channel names come from the logs.");
    ToastManager::instance().show(
        tr("The channel database %1 was not used: %2. %3").arg(QDir::toNativeSeparators(refused), reason, used),
        ToastManager::Warning, 12000);
}

void ProgramObjects::createWorker()
{
    m_worker = std::make_unique<QThread>();
    m_worker->setObjectName(QStringLiteral("worker"));
    m_registry = m_options.makeRegistry ? m_options.makeRegistry() : new LogChannelRegistry;
    m_registry->moveToThread(m_worker.get());
    m_evaluator = new PellarisMathsEvaluator(nullptr, m_registry);
    m_evaluator->moveToThread(m_worker.get());
    if (m_options.makeLogsDataModel)
        m_logsDataModel = m_options.makeLogsDataModel(m_registry, m_evaluator);
    if (m_logsDataModel)
        m_logsDataModel->moveToThread(m_worker.get());
    // The worker's objects go on the worker, as it finishes, newest first: nothing of theirs is
    // touched from the GUI thread while they are destroyed.
    QObject::connect(
        m_worker.get(), &QThread::finished, m_worker.get(),
        [this] {
            delete m_logsDataModel;
            delete m_evaluator;
            delete m_registry;
        },
        Qt::DirectConnection);
    m_worker->start();
    if (m_options.workerStarted)
        m_options.workerStarted(m_worker.get());

    m_workerSync = std::make_unique<WorkerSync>(
        m_channelManager.get(), m_registry, m_logsDataModel,
        [presenter = m_configuration.get()] { return presenter->clientConfiguration(); }, m_options.makeTimer());

    m_userChannels = std::make_shared<api::Channels>();
    if (const auto *client = dynamic_cast<const api::PellarisClientConfig *>(
            m_configuration->clientConfiguration().get());
        client && client->has_userchannels())
        m_userChannels->CopyFrom(client->userchannels());
    m_channelManager->setUserChannelsFromProtobuf(m_userChannels);
    m_workerSync->pushStartupState(*m_userChannels, *m_settings);

    m_mathConfigSync = std::make_unique<MathConfigWorkerSync>(
        [sync = m_workerSync.get()](bool) { sync->pushClientMathConfigToWorker(); }, kMathConfigDebounce,
        m_options.makeTimer());
    // Each edit: the user channels to the channel manager, then to the worker; the file saved and
    // the maths push scheduled.
    m_clientConfigKeeper->connectPresenter(
        m_mathConfigSync.get(), m_channelManager.get(),
        [sync = m_workerSync.get()](const api::Channels &channels) { sync->pushUserChannelsSnapshot(channels); });
}

void ProgramObjects::createLogPresenters()
{
    m_logsSummaryPresenter = std::make_unique<LogsSummaryPresenter>(m_logsDataModel, nullptr, m_options.makeTimer());
    m_logsDataPresenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_logsDataModel);
    m_logsDataPresenter->channelManager = m_channelManager.get();
    // Channels a log brings that the manager does not know become its own, so the channel views
    // and the unit preferences list them.
    QObject::connect(m_logsDataPresenter.get(), &LogsDataPresenter::channelPropertiesChanged, m_channelManager.get(),
                     &ChannelManager::addChannelsFromLogProperties);
    // A catalogue load (preferences read from a file, say) rebuilds the fixed channels from the
    // database alone; the open logs' own channels come back at once, not at their next change.
    QObject::connect(m_channelManager.get(), &ChannelManager::readyChanged, m_logsDataPresenter.get(),
                     [manager = m_channelManager.get(), presenter = m_logsDataPresenter.get()](bool ready) {
                         if (ready)
                             manager->addChannelsFromLogProperties(presenter->channelProperties());
                     });
}

void ProgramObjects::createShellObjects()
{
    m_keyboardShortcuts = std::make_unique<KeyboardShortcuts>();
    loadKeyboardShortcuts(m_keyboardShortcuts.get());
    // The unit's address is read once; a changed setting takes effect at the next start.
    m_logDownloadPresenter = std::make_unique<LogDownloadPresenter>(QUrl(m_settings->displayUnitUrl()));
    m_logDownloadPresenter->set_localDownloadPath(m_settings->logPath());
    QObject::connect(m_logDownloadPresenter.get(), &LogDownloadPresenter::localDownloadPathChanged, m_settings.get(),
                     &SettingsPresenter::set_logPath);
    m_releaseNotes = std::make_unique<ReleaseNotesPresenter>(QStringLiteral("pellaris"), false);
    if (!m_options.releaseServiceUrl.isEmpty())
        m_releaseNotes->setServiceUrl(QUrl(m_options.releaseServiceUrl));
    m_cursorPosition = std::make_unique<CursorPositionProvider>();
    m_access = std::make_unique<AccessPresenter>();
    m_helpPresenter = std::make_unique<HelpPresenter>();
    if (!m_helpPresenter->loadTopics(QStringLiteral(":/config/help-topics.yaml")))
        qWarning() << "The help topics did not load";
    m_helpPresenter->setContextFromPage(QStringLiteral("main"));

    m_windows->set_serializer(m_serializer.get());
    m_windows->set_showWindows(m_options.showWindows);
    m_windows->set_makeTimer(m_options.makeTimer);
    m_windows->set_logsDataPresenter(m_logsDataPresenter.get());
    // Without the open logs model nothing can open it: the bar would wait for it for ever.
    if (m_logsDataModel)
        m_windows->set_startupFile(m_options.startupFile);
    else if (!m_options.startupFile.isEmpty())
        qWarning().noquote() << "No open logs model in this build:" << m_options.startupFile << "is not opened";
    // The context properties every window's document binds; absent objects are null there, and
    // the menu entries that need them are off.
    m_windows->set_sharedObjects({
        {QStringLiteral("logsDataPresenter"), m_logsDataPresenter.get(), true},
        {QStringLiteral("logsSummaryPresenter"), m_logsSummaryPresenter.get(), true},
        {QStringLiteral("settingsPresenter"), m_settings.get(), true},
        {QStringLiteral("config"), m_configuration.get(), true},
        {QStringLiteral("clientSetupPackPresenter"), m_setupPackPresenter.get(), true},
        {QStringLiteral("mathConfigSync"), m_mathConfigSync.get(), true},
        {QStringLiteral("helpPresenter"), m_helpPresenter.get(), true},
        {QStringLiteral("access"), m_access.get(), true},
        {QStringLiteral("keyboardShortcuts"), m_keyboardShortcuts.get(), true},
        {QStringLiteral("screenMousePosition"), m_cursorPosition.get(), true},
        {QStringLiteral("channelManager"), m_channelManager.get(), true},
        {QStringLiteral("channelPreferencesPresenter"), m_channelPreferences.get(), true},
        {QStringLiteral("serializer"), m_serializer.get(), true},
        {QStringLiteral("logDownloadPresenter"), m_logDownloadPresenter.get(), true},
        {QStringLiteral("releaseNotesPresenter"), m_releaseNotes.get(), true},
    });
    m_windows->set_presenterFactory([this](bool primary) {
        auto layout = std::make_unique<LayoutPresenter>(m_settings.get(), m_options.makeTimer());
        // The workspace presenter reads it when it picks the window's workspace.
        layout->set_isPrimaryWindow(primary);
        auto workspace = std::make_unique<LayoutWorkspacePresenter>(m_workspaces.get(), layout.get());
        return WindowSet::WindowPresenters{std::move(layout), std::move(workspace)};
    });
}

void ProgramObjects::createWindows()
{
    // The settings give the number of windows to open, and later changes of it open more.
    m_windows->set_settings(m_settings.get());
    m_windows->createStartupWindows();
}

void ProgramObjects::connectServer(LocalCommandServer *server)
{
    server->set_logsDataPresenter(m_logsDataPresenter.get());
    server->set_logsSummaryPresenter(m_logsSummaryPresenter.get());
    server->set_focusWindows([w = m_windows.get()] { w->focusAll(); });
    // What a second start asked for meanwhile comes after the command line's log, as it asked.
    m_windows->afterStartupOpen([server = QPointer<LocalCommandServer>(server)] {
        if (server)
            server->runHeldCommands();
    });
}

QObject *ProgramObjects::logsSummaryPresenter() const
{
    return m_logsSummaryPresenter.get();
}

void ProgramObjects::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    saveWhatIsLeft();
    if (m_windows)
        m_windows->deleteWindows();
    // The newest configuration edit is on disk before anything it depends on goes.
    if (m_clientConfigKeeper)
        m_clientConfigKeeper->flush();
    // The worker is waited for without a time limit: its objects are deleted on it as it ends.
    m_worker->quit();
    m_worker->wait();
    m_logsDataModel = nullptr;
    m_evaluator = nullptr;
    m_registry = nullptr;
}

void ProgramObjects::saveWhatIsLeft()
{
    QStringList unsaved;
    if (m_windows) {
        for (int i = 0; i < m_windows->count(); ++i) {
            if (auto *layout = qobject_cast<LayoutPresenter *>(m_windows->layoutPresenter(i)))
                unsaved += layout->saveUnsavedPages();
        }
    }
    unsaved.removeDuplicates();
    const auto tr = [](const char *text) { return QCoreApplication::translate("ProgramObjects", text); };
    QStringList lost;
    for (const QString &name : std::as_const(unsaved))
        lost.append(tr("the page %1").arg(name));
    if (m_settings && !m_settings->saveNow())
        lost.append(tr("the settings changed last"));
    // A damaged file kept aside unsaved is no refusal of the disk: the user heard of it at the start.
    if (m_clientConfigKeeper && m_clientConfigKeeper->savingEnabled() && !m_clientConfigKeeper->flush())
        lost.append(tr("the client configuration changed last"));
    if (lost.isEmpty())
        return;
    const QString text = tr("The program ends without %1: the disk refused to save them. Their reason is in the "
                            "program's log.")
                             .arg(lost.join(QStringLiteral(", ")));
    qWarning().noquote() << text;
    if (m_options.tellAtQuit)
        m_options.tellAtQuit(text);
}

QList<QObject *> ProgramObjects::guiObjects() const
{
    QList<QObject *> objects;
    for (QObject *object : std::initializer_list<QObject *>{
             m_serializer.get(), m_settings.get(), m_channelManager.get(), m_channelPreferences.get(),
             m_configuration.get(), m_setupPackPresenter.get(), m_workspaces.get(), m_worker.get(), m_workerSync.get(),
             m_mathConfigSync.get(), m_logsSummaryPresenter.get(), m_logsDataPresenter.get(), m_keyboardShortcuts.get(),
             m_logDownloadPresenter.get(), m_releaseNotes.get(), m_cursorPosition.get(), m_access.get(),
             m_helpPresenter.get(), m_windows.get()}) {
        if (object)
            objects.append(object);
    }
    return objects;
}
