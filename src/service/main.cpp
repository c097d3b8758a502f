#include "accesspresenter.h"
#include "applicationlog.h"
#include "builtinkeyboardshortcuts.h"
#include "channelmanager.h"
#include "channelmanagermodels.h"
#include "channelpreferencespresenter.h"
#include "colorpickertypes.h"
#include "commandline.h"
#include "crashhandler.h"
#include "crashreporter.h"
#include "cursorpositionprovider.h"
#include "datafolders.h"
#include "dataviewshortcuts.h"
#include "helppresenter.h"
#include "kawebview.h"
#include "keyboardhandler.h"
#include "keyboardshortcuts.h"
#include "layoutpresenter.h"
#include "layoutworkspacepresenter.h"
#include "localcommandserver.h"
#include "logchannelregistry.h"
#include "logformatloaders.h"
#include "messages_pellaris.pb.h"
#include "objectserializer.h"
#include "protoschemas.h"
#include "quitonsignal.h"
#include "releasenotespresenter.h"
#include "settingspresenter.h"
#include "startupregistrations.h"
#include "startuptables.h"
#include "toastmanager.h"
#include "windowset.h"
#include "workspacemanager.h"

#include <google/protobuf/stubs/common.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

const char *const kApplicationVersion = PELLARIS_VERSION;

void printOut(const QString &text)
{
    QTextStream out(stdout);
    out << text;
    out.flush();
}

void printErr(const QString &text)
{
    QTextStream err(stderr);
    err << text;
    err.flush();
}

// Prints what a second start got from the running instance and gives its exit code.
int report(const ClientReport &report)
{
    printOut(report.out);
    printErr(report.err);
    return report.exitCode;
}

int runClient(const CommandLine &commandLine)
{
    QString reply;
    const LocalCommandResult result = sendLocalCommand(LocalCommandServer::serverName(), commandLine.clientCommand(),
                                                       &reply, 500, 5000);
    return report(clientReport(result, reply));
}

// Everything a process can do without a display, decided before the GUI application exists:
// help, version, unknown options, and a command to a running instance. Empty when this process
// is to become the first instance.
std::optional<int> runWithoutDisplay(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    CommandLine commandLine;
    commandLine.process(QCoreApplication::arguments());
    if (commandLine.helpRequested()) {
        printOut(commandLine.parser().helpText());
        return 0;
    }
    if (commandLine.versionRequested()) {
        printOut(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                 + QStringLiteral(" (Qt ") + QString::fromLatin1(QT_VERSION_STR) + QStringLiteral(", protobuf ")
                 + QString::fromStdString(google::protobuf::internal::VersionString(GOOGLE_PROTOBUF_VERSION))
                 + QStringLiteral(")\n"));
        return 0;
    }
    if (!commandLine.unknownOptions().isEmpty()) {
        printErr(commandLine.unknownOptionsText());
        printOut(commandLine.parser().helpText());
        return 1;
    }
    QString reply;
    const LocalCommandResult result = sendLocalCommand(LocalCommandServer::serverName(), commandLine.clientCommand(),
                                                       &reply, 500, 5000);
    if (result != LocalCommandResult::NotConnected)
        return report(clientReport(result, reply));
    const QString noDisplay = displayUnavailableReason(QCoreApplication::arguments());
    if (!noDisplay.isEmpty()) {
        printErr(noDisplay);
        return 1;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
    // The readers' secrets come from the settings store, so the names above come first; they go in
    // before anything can open a log.
    installLogReaders();
    if (const std::optional<int> exitCode = runWithoutDisplay(argc, argv))
        return *exitCode;

    // The process inherits its standard streams here; there is no parent console to attach to.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // The help view's browser engine must be set up before the application object exists.
    KaWebView::initializeWebEngine();
    // Once per process, before any thread that could transfer a crash report starts.
    CrashReporter::initializeTransport();

    auto app = std::make_unique<QApplication>(argc, argv);
    // The generated message classes must match the runtime before any message is touched.
    api::verifyProtobufRuntime();
    qInfo() << "Compiled with Qt Version" << QT_VERSION_STR;

    // Every font the build put into the resources; which ones are there depends on the fonts
    // installed where it was built, so none is named here.
    QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    // The variable icon font names its family after its default optical size ("... 48pt"); the
    // documents ask for the plain family, so that name is made to reach it.
    const QString iconFamily = QStringLiteral("Material Symbols Outlined");
    for (const QString &font : std::as_const(fonts)) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + font);
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (family != iconFamily && family.startsWith(iconFamily))
                QFont::insertSubstitution(iconFamily, family);
        }
    }
    QFont::insertSubstitution(QStringLiteral("monospace"), QStringLiteral("Inconsolata"));
    QFont defaultFont(QStringLiteral("Inter"));
    defaultFont.setPixelSize(13);
    QGuiApplication::setFont(defaultFont);

    // The dump files are named from this prefix inside the application data folder.
    static const QByteArray crashDumpPrefix =
        (applicationDataFolder() + QStringLiteral("/pellaris_") + QCoreApplication::applicationVersion()).toLocal8Bit();
    installCrashHandler(crashDumpPrefix.constData());

    CommandLine commandLine;
    commandLine.process(QCoreApplication::arguments());

    const QString serverName = LocalCommandServer::serverName();
    // Listening settles the mode: only one program can hold the name, and one that started since
    // the first try is the instance to talk to.
    auto server = std::make_unique<LocalCommandServer>();
    if (!server->listen(serverName))
        return runClient(commandLine);

    ApplicationLog::open(applicationDataFolder());
    qInfo() << "=== App Start ===" << QCoreApplication::applicationVersion();

    registerStartupTypes();
    installQuitOnTerminationSignals();

    // Long-lived objects the windows share; the entry owns them and destroys them in reverse order.
    auto channelManager = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
    channelManager->setChannelsDatabaseFilePath(channelsDatabasePath());
    channelManager->setPreferencesDatabaseFilePath(applicationDataFolder() + QStringLiteral("/channels-prefs.db"));
    channelManager->loadFixedChannelsFromDatabaseFile();
    ChannelManagerModels::of(channelManager.get());
    auto channelPreferencesPresenter = std::make_unique<ChannelPreferencesPresenter>(channelManager.get());

    // The client configuration as saved; a missing or unreadable file leaves it empty.
    auto clientConfig = std::make_shared<api::PellarisClientConfig>();
    {
        QFile file(applicationDataFolder() + QStringLiteral("/client.bin"));
        if (file.open(QIODevice::ReadOnly) && !clientConfig->ParseFromString(file.readAll().toStdString()))
            clientConfig->Clear();
    }

    // The worker thread owns the log side; the GUI thread reaches it only through queued calls.
    QThread worker;
    worker.setObjectName(QStringLiteral("worker"));
    auto *logChannelRegistry = new LogChannelRegistry;
    logChannelRegistry->moveToThread(&worker);
    worker.start();
    const bool onlyFileChannels = LogChannelRegistry::onlyFileChannels();
    if (!onlyFileChannels)
        QMetaObject::invokeMethod(logChannelRegistry, "applyChannelDatabaseSnapshot", Qt::BlockingQueuedConnection,
                                  Q_ARG(LogChannelDatabaseSnapshot, channelManager->channelDatabaseSnapshot()));

    // Unit and decimal-place changes reach the worker as one snapshot, 50 ms after the last.
    QTimer unitPreferenceDebounce;
    unitPreferenceDebounce.setSingleShot(true);
    unitPreferenceDebounce.setInterval(50);
    QObject::connect(&unitPreferenceDebounce, &QTimer::timeout, &unitPreferenceDebounce, [&] {
        if (!onlyFileChannels)
            QMetaObject::invokeMethod(logChannelRegistry, "applyUnitPreferenceSnapshot", Qt::BlockingQueuedConnection,
                                      Q_ARG(LogChannelDatabaseSnapshot, channelManager->channelDatabaseSnapshot()));
    });
    QObject::connect(channelManager.get(), &ChannelManager::channelUnitsChanged, &unitPreferenceDebounce,
                     [&] { unitPreferenceDebounce.start(); });
    QObject::connect(channelManager.get(), &ChannelManager::channelDecimalPlacesChanged, &unitPreferenceDebounce,
                     [&] { unitPreferenceDebounce.start(); });

    // The user channels go to the channel manager and, serialised, to the worker's registry.
    auto userChannels = std::make_shared<api::Channels>();
    if (clientConfig->has_userchannels())
        userChannels->CopyFrom(clientConfig->userchannels());
    channelManager->setUserChannelsFromProtobuf(userChannels);
    const std::string userChannelBytes = userChannels->SerializeAsString();
    QMetaObject::invokeMethod(
        logChannelRegistry, "applyUserChannelsSnapshot", Qt::BlockingQueuedConnection,
        Q_ARG(QByteArray, QByteArray(userChannelBytes.data(), qsizetype(userChannelBytes.size()))));

    auto serializer = std::make_unique<ObjectSerializer>(applicationDataFolder());
    auto keyboardShortcuts = std::make_unique<KeyboardShortcuts>();
    loadKeyboardShortcuts(keyboardShortcuts.get());
    auto helpPresenter = std::make_unique<HelpPresenter>();
    auto access = std::make_unique<AccessPresenter>();
    auto screenMousePosition = std::make_unique<CursorPositionProvider>();
    auto releaseNotesPresenter = std::make_unique<ReleaseNotesPresenter>(QStringLiteral("pellaris"), false);
    // Before the first engine exists: the main document's overlays use both.
    qmlRegisterType<KaWebView>("Kavori", 1, 0, "KaWebView");
    ToastManager::registerQmlSingleton();
    qmlRegisterType<DataViewShortcuts>("Kavori", 1, 0, "DataViewShortcuts");
    qmlRegisterType<KeyboardHandler>("Kavori", 1, 0, "KeyboardHandler");
    registerColorPickerTypes();
    registerLayoutQmlTypes();

    // The store of workspaces comes after the settings it remembers its choice in, and before
    // any window, whose workspace presenter loads the current one.
    auto settings = std::make_unique<SettingsPresenter>();
    auto workspaces = std::make_unique<WorkspaceManager>(settings.get());
    if (!workspaces->initialize())
        qWarning() << "Failed to initialize workspace manager";

    auto windows = std::make_unique<WindowSet>();
    windows->set_serializer(serializer.get());
    windows->set_sharedObjects({
        {QStringLiteral("helpPresenter"), helpPresenter.get(), true},
        {QStringLiteral("channelManager"), channelManager.get(), true},
        {QStringLiteral("channelPreferencesPresenter"), channelPreferencesPresenter.get(), true},
        {QStringLiteral("logChannelRegistry"), logChannelRegistry, true},
        {QStringLiteral("access"), access.get(), true},
        {QStringLiteral("keyboardShortcuts"), keyboardShortcuts.get(), false},
        {QStringLiteral("screenMousePosition"), screenMousePosition.get(), false},
        {QStringLiteral("serializer"), serializer.get(), true},
        {QStringLiteral("releaseNotesPresenter"), releaseNotesPresenter.get(), true},
    });
    windows->set_presenterFactory([&settings, &workspaces](bool primary) {
        auto layout = std::make_unique<LayoutPresenter>(settings.get());
        // The workspace presenter reads it when it picks the window's workspace.
        layout->set_isPrimaryWindow(primary);
        auto workspace = std::make_unique<LayoutWorkspacePresenter>(workspaces.get(), layout.get());
        return WindowSet::WindowPresenters{std::move(layout), std::move(workspace)};
    });
    windows->set_startupFile(commandLine.startupFile());
    windows->createStartupWindows();
    server->set_focusWindows([w = windows.get()] { w->focusAll(); });

    const int result = app->exec();

    windows->deleteWindows();
    windows.reset();
    workspaces.reset();
    settings.reset();
    // The worker is waited for without a time limit before anything it uses goes.
    worker.quit();
    worker.wait();
    delete logChannelRegistry;
    releaseNotesPresenter.reset();
    screenMousePosition.reset();
    access.reset();
    helpPresenter.reset();
    keyboardShortcuts.reset();
    serializer.reset();
    userChannels.reset();
    clientConfig.reset();
    channelPreferencesPresenter.reset();
    channelManager.reset();
    server.reset();
    // Last: every object that holds protobuf messages is gone before the library shuts down.
    api::shutdownProtobufRuntime();
    return result;
}
