// The program's long-lived objects as the entry makes them: the start-up state reaches the worker
// before any presenter's request even while the worker is busy, the window appears all the same,
// shutdown deletes the worker's objects on the worker and the others in reverse order, and the
// download folder chosen is the one the next start uses; a first start makes the folder of logs;
// a second start's open during the start-up comes after the command line's log.
#include "channelmanager.h"
#include "datafolders.h"
#include "kaquickview.h"
#include "layoutpresenter.h"
#include "localcommandserver.h"
#include "logdownloadpresenter.h"
#include "logsdatapresenter.h"
#include "permissionsbindroot.h"
#include "programobjects.h"
#include "qmltypes.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "windowset.h"
#include "workerdoubles.h"

#include "src/service/support/channelsfixture.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class tst_ProgramObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void busyWorkerGetsStartupStateFirst();
    void commandsDuringStartupAfterItsOpen();
    void unknownLogChannelAddedOnce();
    void lastWindowToChangeDecidesPlottedSets();
    void quitFromSecondWindow();
    void shutdownOrder();
    void downloadFolderKeptAcrossRestart();
    void defaultLogsFolderMadeAtStart_data();
    void defaultLogsFolderMadeAtStart();
    void refusedChannelDatabaseGivesWay_data();
    void refusedChannelDatabaseGivesWay();
    void unreadableSettingsSaySoAtStart();
    void catalogueConnectionAloneAfterStart();
    void interruptedSavesClearedAtStart();
    void whatStaysUnsavedIsToldAtTheEnd();

private:
    ProgramOptions options();
    QTemporaryDir m_home;
    WorkerJournal m_journal;
};

void tst_ProgramObjects::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qunsetenv("KAVORI_ONLY_FILE_CHANNELS");
    QSettings().clear();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    registerQmlTypes();
}

ProgramOptions tst_ProgramObjects::options()
{
    ProgramOptions options;
    options.dataFolder = m_home.filePath("data/app");
    QDir().mkpath(options.dataFolder);
    options.channelsDatabase = m_home.filePath("no-channels.db");
    // Nothing listens there: the release notes' request fails at once, off the network.
    options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
    options.makeRegistry = [this] { return new RecordingRegistry(&m_journal); };
    options.makeLogsDataModel = [this](LogChannelRegistry *, PellarisMathsEvaluator *) {
        return new RecordingLogsModel(&m_journal);
    };
    return options;
}

namespace {

// Runs `work` on `thread`'s event loop and returns at once.
void postTo(QThread *thread, std::function<void()> work)
{
    auto *context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(context, [context, work = std::move(work)] {
        work();
        delete context;
    });
}

// Returns when the worker has run everything posted to it before.
void syncWith(QThread *thread)
{
    QSemaphore done;
    postTo(thread, [&done] { done.release(); });
    done.acquire();
}

} // namespace

void tst_ProgramObjects::busyWorkerGetsStartupStateFirst()
{
    m_journal.clear();
    QSemaphore release;
    ProgramOptions opts = options();
    opts.workerStarted = [&release](QThread *worker) { postTo(worker, [&release] { release.acquire(); }); };
    ProgramObjects program(std::move(opts));
    program.createWindows();

    // The worker has not run a single call, and the window is up all the same.
    QCOMPARE(program.windows()->count(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(program.windows()->window(0)));
    QVERIFY(program.windows()->window(0)->rootObject());
    QCOMPARE(m_journal.entries(), QStringList());

    release.release();
    syncWith(program.workerThread());
    const SettingsPresenter *settings = program.settings();
    const QStringList startup{"applyChannelDatabaseSnapshot",
                              "applyUserChannelsSnapshot bytes",
                              "applySyntheticConfigs 0 0",
                              "switchCircuitSpeedChannel " + QString::number(settings->circuitSpeedChannelId(), 16),
                              "switchDragSpeedChannel " + QString::number(settings->dragSpeedChannelId(), 16),
                              "switchDragEventTriggerChannel "
                                  + QString::number(settings->dragEventTriggerChannelId(), 16),
                              "switchXAxisMode 0"};
    const QStringList entries = m_journal.entries();
    QVERIFY2(entries.size() > startup.size(), qPrintable(entries.join(", ")));
    QCOMPARE(entries.mid(0, startup.size()), startup);
    // What follows are the presenters' own requests.
    QCOMPARE(entries.at(startup.size()), QStringLiteral("requestEnumChannels"));
    for (QThread *thread : m_journal.threads())
        QCOMPARE(thread, program.workerThread());
}

// The command line's log opens once the window has drawn (tst_windowset); what a second start
// asked for meanwhile, while the objects were made or the window drew, waits for that open and
// comes after it, in the order asked.
void tst_ProgramObjects::commandsDuringStartupAfterItsOpen()
{
    m_journal.clear();
    QStringList logs;
    for (const char *name : {"command-line.klo", "while-made.klo", "while-drawn.klo"}) {
        logs.append(m_home.filePath(QString::fromLatin1(name)));
        QFile file(logs.constLast());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("log") == 3);
    }
    const auto opens = [this] {
        QStringList list = m_journal.entries().filter(QRegularExpression("^openFile "));
        return list.replaceInStrings(QRegularExpression("^openFile .*/"), QString());
    };
    LocalCommandServer server;
    server.holdCommands();
    ProgramOptions opts = options();
    opts.startupFile = logs.at(0);
    ProgramObjects program(std::move(opts));
    QCOMPARE(server.handleCommand("OPEN\t" + logs.at(1)), QStringLiteral("OK\nEND\n"));
    program.createWindows();
    program.connectServer(&server);
    QCOMPARE(server.handleCommand("OPEN_FOCUS\t" + logs.at(2)), QStringLiteral("OK\nEND\n"));
    syncWith(program.workerThread());
    QCOMPARE(opens(), QStringList());

    const QStringList inOrder{"command-line.klo", "while-made.klo", "while-drawn.klo"};
    QTRY_COMPARE_WITH_TIMEOUT(opens(), inOrder, 20000);
    // Once started, a command acts at once again.
    QCOMPARE(server.handleCommand("OPEN\t" + logs.at(0)), QStringLiteral("OK\nEND\n"));
    QTRY_COMPARE_WITH_TIMEOUT(opens(), inOrder + QStringList{"command-line.klo"}, 20000);
}

void tst_ProgramObjects::unknownLogChannelAddedOnce()
{
    ProgramObjects program(options());
    ChannelManager *channels = program.channelManager();
    QSignalSpy added(channels, &ChannelManager::channelPropertiesChanged);
    const KavoriId::Raw id = 0x3F00AA01u;
    ChannelProperties unknown;
    unknown.name = QStringLiteral("Wastegate duty");
    ChannelIdToProperties seen{{KavoriId(id), unknown}};
    const auto known = [channels, id] {
        const QList<ChannelRecord> &records = channels->fixedChannelRecords();
        return std::any_of(records.begin(), records.end(), [id](const ChannelRecord &r) { return r.channelId == id; });
    };
    QVERIFY(!known());
    emit program.logsDataPresenter()->channelPropertiesChanged(seen);
    QCOMPARE(added.size(), 1);
    QVERIFY(known());
    // A second log with the same channel adds nothing.
    emit program.logsDataPresenter()->channelPropertiesChanged(seen);
    QCOMPARE(added.size(), 1);
}

void tst_ProgramObjects::lastWindowToChangeDecidesPlottedSets()
{
    ProgramObjects program(options());
    program.settings()->set_windowCount(2);
    program.createWindows();
    QCOMPARE(program.windows()->count(), 2);
    auto *first = qobject_cast<LayoutPresenter *>(program.windows()->layoutPresenter(0));
    auto *second = qobject_cast<LayoutPresenter *>(program.windows()->layoutPresenter(1));
    QVERIFY(first && second);
    const QList<KavoriId> a{KavoriId(1u), KavoriId(2u)}, b{KavoriId(3u)};
    emit first->normalFidelityPlottedChannelIdsChanged(a);
    emit second->normalFidelityPlottedChannelIdsChanged(b);
    QCOMPARE(program.logsDataPresenter()->normalFidelityIds(), b);
    emit second->fullFidelityPlottedChannelIdsChanged(b);
    emit first->fullFidelityPlottedChannelIdsChanged(a);
    QCOMPARE(program.logsDataPresenter()->fullFidelityIds(), a);
    emit first->drawnEventChannelIdsChanged(a);
    emit second->drawnEventChannelIdsChanged(b);
    QCOMPARE(program.logsDataPresenter()->eventIds(), b);
}

void tst_ProgramObjects::quitFromSecondWindow()
{
    ProgramObjects program(options());
    program.settings()->set_windowCount(2);
    program.createWindows();
    QCOMPARE(program.windows()->count(), 2);
    // The second window's document asks to quit; the application's loop ends.
    QVERIFY(QMetaObject::invokeMethod(program.windows()->window(1)->engine(), "quit", Qt::QueuedConnection));
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(program.windows()->count(), 2);
}

void tst_ProgramObjects::shutdownOrder()
{
    m_journal.clear();
    auto program = std::make_unique<ProgramObjects>(options());
    program->createWindows();
    QThread *worker = program->workerThread();
    const QList<QObject *> gui = program->guiObjects();
    QVERIFY(gui.contains(program->logsDataPresenter()));
    QStringList destroyed, created;
    for (QObject *object : gui) {
        const QString name = QString::fromLatin1(object->metaObject()->className());
        created.prepend(name);
        connect(object, &QObject::destroyed, this, [&destroyed, name] { destroyed.append(name); });
    }
    program->shutdown();
    // The model goes before the registry it uses, both on the worker as it ended.
    const QStringList entries = m_journal.entries();
    const qsizetype model = entries.indexOf("~model");
    const qsizetype registry = entries.indexOf("~registry");
    QVERIFY(model >= 0 && registry > model);
    QCOMPARE(m_journal.threads().at(model), worker);
    QCOMPARE(m_journal.threads().at(registry), worker);
    QVERIFY(destroyed.isEmpty());

    program.reset();
    QCOMPARE(destroyed, created);
}

// The folder chosen for downloads is the settings' log folder, and the next start downloads there.
void tst_ProgramObjects::downloadFolderKeptAcrossRestart()
{
    const QUrl folder = QUrl::fromLocalFile(m_home.filePath("downloads"));
    {
        ProgramObjects program(options());
        LogDownloadPresenter *presenter = program.logDownloadPresenter();
        QVERIFY(presenter);
        QCOMPARE(presenter->localDownloadPath(), program.settings()->logPath());
        QVERIFY(presenter->set_localDownloadPath(folder));
        QCOMPARE(program.settings()->logPath(), folder);
        program.shutdown();
    }
    ProgramObjects restarted(options());
    QCOMPARE(restarted.settings()->logPath(), folder);
    QCOMPARE(restarted.logDownloadPresenter()->localDownloadPath(), folder);
}

void tst_ProgramObjects::defaultLogsFolderMadeAtStart_data()
{
    // The settings' folders that name a folder the user chose, which is not there.
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("made");

    QTest::newRow("first start") << QStringList() << true;
    QTest::newRow("drawer elsewhere") << QStringList{"rootPath"} << true;
    QTest::newRow("every folder elsewhere") << QStringList{"rootPath", "logPath", "logsPath"} << false;
}

// The program's own folder of logs is made at start while a setting still names it, so a first
// start's drawer shows it rather than saying it is missing; a folder the user chose is never made.
void tst_ProgramObjects::defaultLogsFolderMadeAtStart()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, made);
    const QString documents = QFileInfo(pellarisLogsFolder()).absolutePath().section('/', 0, -3);
    QVERIFY(QDir(documents).removeRecursively());
    const QString elsewhere = m_home.filePath("chosen/logs");
    QSettings settings;
    for (const QString &key : chosen)
        settings.setValue("settings/" + key, key == "rootPath" ? elsewhere : QUrl::fromLocalFile(elsewhere).toString());
    settings.sync();

    ProgramOptions opts = options();
    opts.showWindows = false;
    ProgramObjects program(std::move(opts));
    QCOMPARE(QFileInfo(pellarisLogsFolder()).isDir(), made);
    QVERIFY(!QFileInfo::exists(m_home.filePath("chosen")));
    // The drawer's root: the default one above the folder of logs, or the chosen one, missing.
    QCOMPARE(program.logsDataPresenter()->rootFolderExists(), !chosen.contains("rootPath"));
}

// The database driver is loaded on a connection of its own while the objects are made; the
// catalogue's connection is the only one the start leaves, and it reads the channels.
void tst_ProgramObjects::catalogueConnectionAloneAfterStart()
{
    const QString database = m_home.filePath("catalogue/channels.db");
    QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
    QVERIFY(ChannelsFixture::write(database));
    ProgramOptions opts = options();
    opts.channelsDatabase = database;
    opts.showWindows = false;
    ProgramObjects program(std::move(opts));
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QString::fromLatin1(QSqlDatabase::defaultConnection)});
    QVERIFY(program.channelManager()->catalogueRefusal().isEmpty());
    QVERIFY(program.channelManager()->findChannel(ChannelsFixture::engineSpeed));
}

// What a kill during a save left in the data folder goes at the next start; a copy newer than the
// start (another instance's save under way) and the user's files, whatever their names, stay.
void tst_ProgramObjects::interruptedSavesClearedAtStart()
{
    ProgramOptions opts = options();
    opts.showWindows = false;
    const QDir data(opts.dataFolder);
    const QString logs = m_home.filePath("logs");
    QVERIFY(QDir().mkpath(logs));
    const QDateTime now = QDateTime::currentDateTime();
    const QList<std::pair<QString, QDateTime>> files{
        {data.filePath(".client.bin.pellaris-save-UBFpXO"), now.addDays(-1)},
        {data.filePath(".layout.json.pellaris-save-XoVPPp"), now.addSecs(60)},
        {logs + "/.client.bin.pellaris-save-UBFpXO", now.addDays(-1)},
        {data.filePath("layout.json.backup"), now.addDays(-1)}};
    for (const auto &[path, modified] : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.flush());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    ProgramObjects program(std::move(opts));
    QVERIFY(!QFile::exists(files.at(0).first));
    QVERIFY(QFile::exists(files.at(1).first));
    QVERIFY(QFile::exists(files.at(2).first));
    QVERIFY(QFile::exists(files.at(3).first));
}

void tst_ProgramObjects::refusedChannelDatabaseGivesWay_data()
{
    QTest::addColumn<QByteArray>("content"); // of the channel database in the data folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("damaged") << QByteArray(4096, '\x5a') << "it does not open";
    QTest::newRow("a database without a catalogue") << QByteArray() << "its channel catalogue does not read";
}

// A channel database in the data folder that cannot be used gives way to the one beside the
// program, and the user is told once which file was refused.
void tst_ProgramObjects::refusedChannelDatabaseGivesWay()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString refused = m_home.filePath("data/Kavori/Pellaris/channels.db");
    const QString beside = m_home.filePath("program/channels.db");
    QVERIFY(QDir().mkpath(QFileInfo(refused).absolutePath()) && QDir().mkpath(QFileInfo(beside).absolutePath()));
    QFile::remove(refused);
    QFile::remove(beside);
    if (content.isEmpty()) {
        // A real database, holding something other than channels.
        QVERIFY(ChannelsFixture::write(refused));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("strip"));
        db.setDatabaseName(refused);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE display_base")));
        db.close();
    } else {
        QFile file(refused);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("strip"));
    QVERIFY(ChannelsFixture::write(beside));

    ProgramOptions opts = options();
    opts.channelsDatabase = refused;
    opts.channelsDatabaseFallbacks = {beside};
    opts.showWindows = false;
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    ProgramObjects program(std::move(opts));
    QCOMPARE(program.channelManager()->channelsDatabaseFilePath(), beside);
    QVERIFY(program.channelManager()->findChannel(ChannelsFixture::engineSpeed));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("The channel database %1 was not used: %2. The channels come from %3.")
                 .arg(refused, reason, beside));
    QCOMPARE(toasts.at(0).at(1).toInt(), int(ToastManager::Warning));
}

void tst_ProgramObjects::unreadableSettingsSaySoAtStart()
{
    QSettings().setValue(QStringLiteral("earlier"), 1);
    QSettings().sync();
    const QString file = QSettings().fileName();
    QCOMPARE(::chmod(file.toLocal8Bit().constData(), 0200), 0);
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    {
        const PermissionsBindRoot bound;
        ProgramOptions opts = options();
        opts.showWindows = false;
        ProgramObjects program(std::move(opts));
    }
    ::chmod(file.toLocal8Bit().constData(), 0644);
    QCOMPARE(toasts.size(), 1);
    const QString text = toasts.at(0).at(0).toString();
    QVERIFY2(text.startsWith("The settings file " + file + " cannot be read"), qPrintable(text));
}

// The end saves what is still due (the settings changed last, a page the disk refused before) and
// tells, before the program ends, what the disk still refuses.
void tst_ProgramObjects::whatStaysUnsavedIsToldAtTheEnd()
{
    ProgramOptions opts = options();
    opts.showWindows = false;
    QStringList told;
    opts.tellAtQuit = [&told](const QString &text) { told.append(text); };
    ProgramObjects program(std::move(opts));
    program.createWindows();
    auto *layout = qobject_cast<LayoutPresenter *>(program.windows()->layoutPresenter(0));
    QVERIFY(layout);
    const QString folder = layout->pageFilesFolder();
    QTemporaryDir gone;
    layout->changeRootFolder(QUrl::fromLocalFile(gone.filePath(QStringLiteral("missing"))));
    QVERIFY(!layout->createPage());
    layout->changeRootFolder(QUrl::fromLocalFile(folder));
    // Saved with the changes after it, which the end comes before.
    QVERIFY(program.settings()->set_vehicleDimensionLength(9.99));
    QVERIFY(program.settings()->set_viewFileDrawerWidth(333));
    program.shutdown();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("the page New Page")), qPrintable(told.first()));
    QVERIFY2(!told.first().contains(QStringLiteral("settings")), qPrintable(told.first()));
    const QSettings store;
    QCOMPARE(store.value(QStringLiteral("settings/vehicleDimensionLength")).toDouble(), 9.99);
    QCOMPARE(store.value(QStringLiteral("settings/viewFileDrawerWidth")).toDouble(), 333.0);
}

QTEST_MAIN(tst_ProgramObjects)
#include "tst_programobjects.moc"
