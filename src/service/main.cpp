#include "applicationfonts.h"
#include "applicationlog.h"
#include "channelmanager.h"
#include "commandline.h"
#include "crashhandler.h"
#include "datafolders.h"
#include "kawebview.h"
#include "localcommandserver.h"
#include "localfilename.h"
#include "logformatloaders.h"
#include "logsdatamodel.h"
#include "meanwhile.h"
#include "privatesettings.h"
#include "programobjects.h"
#include "protoschemas.h"
#include "qmltypes.h"
#include "quitonsignal.h"
#include "sharedopenglcontext.h"
#include "startuptables.h"
#include "windowset.h"

#include <google/protobuf/stubs/common.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QQmlEngine>
#include <QRegularExpression>

#include <cstdio>
#include <future>
#include <memory>
#include <optional>

namespace {

const char *const kApplicationVersion = PELLARIS_VERSION;

// The texts hold file names, which are printed as the bytes they are.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = encodeLocalFileName(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printOut(const QString &text)
{
    print(stdout, text);
}

void printErr(const QString &text)
{
    print(stderr, text);
}

// The arguments as Qt reads them, except that a file name keeps bytes that are not UTF-8.
QStringList arguments(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(decodeLocalFileName(argv[i]));
    return list;
}

// Prints what a second start got from the running instance and gives its exit code.
int report(const ClientReport &report)
{
    printOut(report.out);
    printErr(report.err);
    return report.exitCode;
}

int runClient(const QString &serverName, const CommandLine &commandLine)
{
    QString reply;
    const LocalCommandResult result = sendLocalCommand(serverName, commandLine.clientCommand(), &reply, 500, 5000);
    return report(clientReport(result, reply));
}

// Everything a process can do without a display, decided before the GUI application exists:
// help, version, unknown options, and a command to a running instance. Empty when this process
// is to become the first instance; then `display` holds the display check's connection.
std::optional<int> runWithoutDisplay(int argc, char *argv[], DisplayHold &display)
{
    QCoreApplication core(argc, argv);
    CommandLine commandLine;
    commandLine.process(arguments(argc, argv));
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
    // A socket folder that is not the user's own is neither served nor sent to.
    QString problem;
    const QString serverName = LocalCommandServer::serverName(&problem);
    if (serverName.isEmpty()) {
        printErr(problem);
        return 1;
    }
    QString reply;
    const LocalCommandResult result = sendLocalCommand(serverName, commandLine.clientCommand(), &reply, 500, 5000);
    if (result != LocalCommandResult::NotConnected)
        return report(clientReport(result, reply));
    const QString noDisplay = displayUnavailableReason(QCoreApplication::arguments(), &display);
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
    DisplayHold display;
    if (const std::optional<int> exitCode = runWithoutDisplay(argc, argv, display))
        return *exitCode;

    // The process inherits its standard streams here; there is no parent console to attach to.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // The help view's browser engine must be set up before the application object exists; the
    // context its contexts share with Qt Quick's is made after it, while the program's objects
    // are (sharedContext below).
    KaWebView::initializeWebEngine();

    // The font configuration is read while the application object is made; nothing of ours changes
    // the environment until installApplicationFonts has taken it.
    prepareApplicationFonts();
    auto app = std::make_unique<QApplication>(argc, argv);
    // The application has its own connection now: the check's can end without the display
    // server losing its last client.
    display.release();
    // The generated message classes must match the runtime before any message is touched.
    api::verifyProtobufRuntime();
    qInfo() << "Compiled with Qt Version" << QT_VERSION_STR;

    // The dump files are named from this prefix inside the application data folder.
    static const QByteArray crashDumpPrefix =
        (applicationDataFolder() + QStringLiteral("/pellaris_") + QCoreApplication::applicationVersion()).toLocal8Bit();
    installCrashHandler(crashDumpPrefix.constData());

    CommandLine commandLine;
    commandLine.process(arguments(argc, argv));

    QString problem;
    const QString serverName = LocalCommandServer::serverName(&problem);
    if (serverName.isEmpty()) {
        printErr(problem);
        return 1;
    }
    // Listening settles the mode: only one program can hold the name, and one that started since
    // the first try is the instance to talk to.
    auto server = std::make_unique<LocalCommandServer>();
    // Commands that come before the windows are wired wait for them (connectServer).
    server->holdCommands();
    if (!server->listen(serverName))
        return runClient(serverName, commandLine);

    // Before the OpenGL driver's load below: a thread started while the driver's libraries load
    // on the other thread waits for them. The work started meanwhile while the objects are made
    // (the driver's load itself, the database driver, a first start's copies) takes threads
    // started here, and the first window's engine, whose making starts its loader thread, is made
    // here too.
    const MeanwhileThreadsAhead threadsAhead(8);
    // The channel database's driver goes first: the driver's load below holds the loader's lock
    // for tens of milliseconds, and the catalogue waits for this one. (The objects' own load of
    // it, which tests rely on, then finds it loaded; it is not run beside this one.)
    std::future<void> databaseDriver = startMeanwhile(&ChannelManager::loadDatabaseDriver);
    auto firstWindowEngine = std::make_shared<std::unique_ptr<QQmlEngine>>(WindowSet::makeEngine());
    // A thread's first regular expression match registers the clean-up of the thread's match
    // stack with the dynamic loader, under the lock a library's load holds: matched once here, the
    // matches while the objects are made (the folder listings' name filters) do not wait for the
    // driver's libraries.
    (void)QRegularExpression(QStringLiteral("^$")).match(QString());

    // Loading the OpenGL driver for it takes a while; no window is made before it is installed.
    // After the crash handler, which loads its unwinder: while the driver's libraries load on the
    // other thread, a library load on this one waits for them.
    auto sharedContext = std::make_unique<SharedOpenGLContext>();

    installApplicationFonts();

    // The store holds secrets: it is the user's alone before anything writes to it.
    const QString settingsProblem = makeSettingsPrivate();

    // Before the log is opened: whoever sees the log can stop the program and find it stopping in
    // order.
    installQuitOnTerminationSignals();
    ApplicationLog::open(applicationDataFolder());
    qInfo() << "=== App Start ===" << QCoreApplication::applicationVersion();
    if (!settingsProblem.isEmpty())
        qWarning() << "The settings store could not be made private:" << settingsProblem;
    // Only the instance reads logs, so a process that is only a client neither installs the
    // readers nor prints their warnings. Their secrets come from the settings store; they go in
    // before anything can open a log.
    installLogReaders();

    registerQmlTypes();

    int result = 0;
    {
        ProgramOptions options;
        options.dataFolder = applicationDataFolder();
        const QStringList channelDatabases = channelsDatabaseCandidates();
        options.channelsDatabase = channelDatabases.constFirst();
        options.channelsDatabaseFallbacks = channelDatabases.mid(1);
        options.startupFile = commandLine.startupFile();
        // Tests and private installations point the release notes at a service of their own.
        options.releaseServiceUrl = qEnvironmentVariable("PELLARIS_RELEASE_SERVICE_URL");
        options.beforeFirstWindow = [context = sharedContext.get()] { context->install(); };
        options.beforeFirstWindowReady = [context = sharedContext.get()](std::chrono::milliseconds wait) {
            return context->made(wait);
        };
        options.firstWindowEngine = [firstWindowEngine] { return std::move(*firstWindowEngine); };
        options.makeLogsDataModel = [](LogChannelRegistry *registry, PellarisMathsEvaluator *evaluator) -> QObject * {
            return new LogsDataModel(nullptr, registry, evaluator);
        };
        options.tellAtQuit = [](const QString &text) {
            QMessageBox::warning(nullptr, QCoreApplication::translate("main", "Not everything was saved"), text);
        };
        databaseDriver.wait();
        ProgramObjects program(std::move(options));
        program.createWindows();
        program.connectServer(server.get());

        // A stop asked for during the start-up ends the program here: the main loop is not entered.
        if (!terminationRequested())
            result = app->exec();

        // Windows first, then the worker with its objects, then the rest in reverse order.
        program.shutdown();
    }
    server.reset();
    sharedContext.reset();
    // Last: every object that holds protobuf messages is gone before the library shuts down.
    api::shutdownProtobufRuntime();
    return result;
}
