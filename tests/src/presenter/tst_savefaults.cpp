#include "clientconfigurationkeeper.h"
#include "configurationpresenter.h"
#include "iofaults.h"
#include "layoutpresenter.h"
#include "logfileoverlay.h"
#include "manualtime.h"
#include "mathconfigworkersync.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"
#include "pagepresenter.h"
#include "privatefolders.h"
#include "savefailurenotices.h"
#include "settingsfile.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "workspacemanager.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using IoFaults::Call;

Q_DECLARE_METATYPE(IoFaults::Call)

namespace {

// One kind of save of the user's work: the file it replaces, a change and its save, the save after
// the fault (which must write what the refused one could not), and how the user is told.
struct SaveKind
{
    QString path;
    std::function<bool(int)> change;
    std::function<bool()> saveAgain;
    std::function<bool()> written;
    QString told;
    // Where the disk refuses: the data folder, unless the file lives elsewhere.
    QString faultFolder = {};
};

// Every save the program makes of the user's work, in one data folder of its own.
class Program
{
public:
    Program()
        : pageWritten(PrivateFolders::writeJson(
            pagePath(),
            QJsonObject{{"rootPresenter", QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}}}})),
          manager(&settings), layout(&settings, std::make_unique<ManualTimer>()),
          configuration(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor()),
          keeper(&configuration, folders.appData() + QStringLiteral("/client.bin")),
          mathSync([](bool) {}, std::chrono::milliseconds(750), std::make_unique<ManualTimer>())
    {
        ok = pageWritten && manager.initialize() && layout.saveStartupLayout();
        keeper.loadAndMount();
        keeper.connectPresenter(&mathSync, nullptr, {});
        configuration.modify(ConfigurationCommand::Cmd::Append, "math.groups", QVariantMap{{"name", "Engine"}},
                             ConfigurationPresenter::ConfigType::Client);
        ok = ok && keeper.flush();
        logPath = folders.root() + QStringLiteral("/logs/run.klo");
        ok = ok && QDir().mkpath(QFileInfo(logPath).absolutePath()) && overlay.openForLog(logPath);
        overlay.notes = QStringLiteral("first");
        ok = ok && overlay.saveLogFileOverlay();
        ok = ok && settings.set_vehicleDimensionLength(9.99) && settings.saveNow();
    }

    QString pagePath() const { return folders.pages() + QStringLiteral("/P.klp"); }
    PagePresenter *page(const QString &name) const { return layout.findPageByName(name); }
    int pageFiles() const { return int(QDir(folders.pages()).entryList(QDir::Files | QDir::Hidden).size()); }
    bool previewIs(const QString &file, int id) const
    {
        return PrivateFolders::readJson(folders.pages() + file).value("previewId").toInt() == id;
    }
    bool splitIs(const QString &file) const
    {
        return qFuzzyCompare(PrivateFolders::readJson(file).value("horisontalSplitRatio").toDouble(), 0.2);
    }
    bool editClient(int id)
    {
        configuration.modify(ConfigurationCommand::Cmd::Edit, "math.groups[0].name",
                             QStringLiteral("Engine %1").arg(id), ConfigurationPresenter::ConfigType::Client);
        return keeper.flush();
    }
    bool saveSidecar()
    {
        QString error;
        QString reason;
        if (overlay.saveLogFileOverlay(&error, &reason))
            return true;
        sidecarReasons.append(reason);
        return false;
    }
    // What the user is told of the last refused save of that kind.
    QString toldOf(const QString &name, const QSignalSpy &toasts) const
    {
        if (name == "log sidecar")
            return sidecarReasons.isEmpty() ? QString()
                                            : SaveFailureNotices::text(SaveFailureNotices::Sidecar,
                                                                       LogFileOverlay::overlayPathForLog(logPath),
                                                                       sidecarReasons.last());
        return toasts.isEmpty() ? QString() : toasts.last().at(0).toString();
    }

    SaveKind kind(const QString &name)
    {
        const QString client = folders.appData() + QStringLiteral("/client.bin");
        const QString sidecar = LogFileOverlay::overlayPathForLog(logPath);
        // The change made while the disk refused is the one the next save writes.
        if (name == "page")
            return {pagePath(),
                    [this](int id) {
                        page("P")->set_previewChannelId(id);
                        return page("P")->saveToDisk();
                    },
                    [this] { return page("P")->saveToDisk(); }, [this] { return previewIs("/P.klp", 2); },
                    "The page cannot be saved to P.klp: "};
        if (name == "page copy")
            return {folders.pages() + "/P Copy.klp",
                    [this](int) {
                        const int before = pageFiles();
                        layout.clonePage("P");
                        return pageFiles() > before;
                    },
                    [this] { return page("P Copy")->set_previewChannelId(5) && page("P Copy")->saveToDisk(); },
                    [this] { return previewIs("/P Copy.klp", 5); },
                    "The copy of the page cannot be saved to P Copy.klp: "};
        if (name == "new page")
            return {folders.pages() + "/New Page.klp", [this](int) { return layout.createPage(); },
                    [this] { return page("New Page")->set_previewChannelId(5) && page("New Page")->saveToDisk(); },
                    [this] { return previewIs("/New Page.klp", 5); }, "The new page cannot be saved to New Page.klp: "};
        if (name == "layout")
            return {layout.layoutFullPathAndFilename(),
                    [this](int id) {
                        layout.set_horisontalSplitRatio(0.1 * id);
                        return layout.saveStartupLayout();
                    },
                    [this] { return layout.saveStartupLayout(); },
                    [this] { return splitIs(layout.layoutFullPathAndFilename()); },
                    "The window layout cannot be saved to layout.json: "};
        if (name == "workspace")
            return {manager.workspaceLayoutPath("default"),
                    [this](int id) {
                        layout.set_horisontalSplitRatio(0.1 * id);
                        return manager.saveWorkspace("default", &layout);
                    },
                    [this] { return manager.saveWorkspace("default", &layout); },
                    [this] { return splitIs(manager.workspaceLayoutPath("default")); },
                    "The workspace \"default\" cannot be saved to layout.json: "};
        if (name == "client configuration")
            // The presenter holds the whole configuration: the next edit's save writes it all.
            return {client, [this](int id) { return editClient(id); }, [this] { return editClient(3); },
                    [client] { return PrivateFolders::readAll(client).contains("Engine 3"); },
                    "The client configuration cannot be saved to client.bin: "};
        if (name == "settings")
            // What the user changed stays in the settings: the next save writes it.
            return {SettingsFile::path(),
                    [this](int id) {
                        settings.set_vehicleDimensionLength(9.0 + id);
                        return settings.saveNow();
                    },
                    [this] { return settings.saveNow(); },
                    [] { return QSettings().value("settings/vehicleDimensionLength").toDouble() == 11.0; },
                    "The settings cannot be saved to " + QFileInfo(SettingsFile::path()).fileName() + ": ",
                    QFileInfo(SettingsFile::path()).absolutePath()};
        return {sidecar,
                [this](int id) {
                    overlay.notes = QStringLiteral("note %1").arg(id);
                    return saveSidecar();
                },
                [this] { return saveSidecar(); },
                [sidecar] { return PrivateFolders::readAll(sidecar).contains("note 2"); },
                "The notes and corrections of the log cannot be saved to run.kly: "};
    }

    // The reason the log's view is given for each refused save of its sidecar.
    QStringList sidecarReasons;
    PrivateFolders folders;
    // Before the layout, which reads the page folder.
    bool pageWritten = false;
    SettingsPresenter settings;
    WorkspaceManager manager;
    LayoutPresenter layout;
    ConfigurationPresenter configuration;
    ClientConfigurationKeeper keeper;
    MathConfigWorkerSync mathSync;
    LogFileOverlay overlay;
    QString logPath;
    bool ok = false;
};

} // namespace

// The disk refuses a save at each of its steps: the old file stays byte for byte, the user hears
// once with the reason, and the save after the fault writes what was refused.
class TestSaveFaults : public QObject
{
    Q_OBJECT

    // Where the settings' saves make their scratch folders, watched for what they leave.
    QTemporaryDir m_runtime;
    QStringList scratchLeft() const
    {
        return QDir(m_runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        PrivateFolders::nameApplication("PellarisSaveFaultsTest");
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void refusedSavesKeepTheOldFile_data();
    void refusedSavesKeepTheOldFile();
    void refusedNewPageOutlivesARestart_data();
    void refusedNewPageOutlivesARestart();
    void folderInTheWayWasNeverSaved_data();
    void folderInTheWayWasNeverSaved();
};

void TestSaveFaults::refusedSavesKeepTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    const QList<std::pair<const char *, Call>> calls{
        {"create", Call::Create}, {"write", Call::Write}, {"sync", Call::Sync}, {"rename", Call::Rename}};
    for (const char *kind :
         {"page", "page copy", "new page", "layout", "workspace", "client configuration", "settings", "log sidecar"}) {
        for (const auto &[name, call] : calls) {
            const int error = call == Call::Write ? ENOSPC : call == Call::Create ? EACCES : EIO;
            QTest::addRow("%s, %s", kind, name) << QString::fromLatin1(kind) << call << error;
        }
    }
}

void TestSaveFaults::refusedSavesKeepTheOldFile()
{
    QFETCH(QString, kind);
    QFETCH(Call, call);
    QFETCH(int, error);
    Program program;
    QVERIFY(program.ok && program.folders.isValid());
    const SaveKind save = program.kind(kind);
    const QByteArray old = PrivateFolders::readAll(save.path);
    const QByteArray oldPage = PrivateFolders::readAll(program.pagePath());
    const QStringList oldPages = QDir(program.folders.pages()).entryList(QDir::Files | QDir::Hidden);
    const QString faultFolder = save.faultFolder.isEmpty() ? program.folders.root() : save.faultFolder;
    const QStringList oldBeside = QDir(QFileInfo(save.path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    SaveFailureNotices::instance().reset();
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    {
        const MessageCatcher quiet;
        const IoFaults::Fault fault(call, error, faultFolder);
        QVERIFY(!save.change(1));
        QVERIFY(!save.change(2));
    }
    QCOMPARE(PrivateFolders::readAll(save.path), old);
    QCOMPARE(scratchLeft(), QStringList());
    QCOMPARE(PrivateFolders::readAll(program.pagePath()), oldPage);
    // Nothing half made is left beside the pages.
    QCOMPARE(QDir(program.folders.pages()).entryList(QDir::Files | QDir::Hidden), oldPages);
    if (kind != "new page" && kind != "page copy")
        QCOMPARE(QDir(QFileInfo(save.path).absolutePath()).entryList(QDir::Files | QDir::Hidden), oldBeside);
    // Once for each kind; the log's view tells each refused save of its sidecar.
    QStringList told;
    for (const QList<QVariant> &toast : std::as_const(toasts))
        told.append(toast.at(0).toString());
    if (kind == "log sidecar") {
        told.clear();
        for (const QString &reason : std::as_const(program.sidecarReasons))
            told.append(SaveFailureNotices::text(SaveFailureNotices::Sidecar, save.path, reason));
    }
    QCOMPARE(told.size(), kind == "log sidecar" ? 2 : 1);
    QVERIFY2(told.first().startsWith(save.told), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(told.first()));
    // The file is named once, and the one saved before, there still, is said to be kept.
    QCOMPARE(told.first().count(QFileInfo(save.path).fileName()), 1);
    QCOMPARE(told.first().contains(QLatin1String(" saved before ")), kind != "new page" && kind != "page copy");

    QVERIFY(save.saveAgain());
    QVERIFY(save.written());
    QCOMPARE(scratchLeft(), QStringList());
    QCOMPARE(toasts.size(), kind == "log sidecar" ? 0 : 1);
    // Once until a save succeeds: a disk that fails again after one is told again.
    if (kind == "settings") {
        const MessageCatcher quiet;
        const IoFaults::Fault fault(call, error, faultFolder);
        QVERIFY(!save.change(4));
        QCOMPARE(toasts.size(), 2);
    }
}

void TestSaveFaults::refusedNewPageOutlivesARestart_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("written with another page's save") << "other page";
    QTest::newRow("written at the end") << "end";
    QTest::newRow("refused at the end too") << "refused";
}

// A new page the disk refused is the window's all the same: listed at once, written by the next
// save of any page or at the end, and so there at the next start; at the end still refused, the
// end is told of it.
void TestSaveFaults::refusedNewPageOutlivesARestart()
{
    QFETCH(QString, then);
    Program program;
    QVERIFY(program.ok && program.folders.isValid());
    const QString file = program.folders.pages() + "/New Page.klp";
    const MessageCatcher quiet;
    {
        const IoFaults::Fault fault(Call::Write, ENOSPC, program.folders.root());
        QVERIFY(!program.layout.createPage());
        QVERIFY(!QFile::exists(file));
        // The page explorer lists what this answers.
        QVERIFY(program.layout.loadedPageNames().contains("New Page"));
        if (then == "refused") {
            QCOMPARE(program.layout.saveUnsavedPages(), QStringList{"New Page"});
            return;
        }
    }
    if (then == "other page")
        QVERIFY(program.page("P")->set_previewChannelId(9) && program.page("P")->saveToDisk());
    else
        QCOMPARE(program.layout.saveUnsavedPages(), QStringList());
    QVERIFY(QFile::exists(file));
    QVERIFY(!program.page("New Page")->unsaved());
    const LayoutPresenter restarted(&program.settings, std::make_unique<ManualTimer>());
    QVERIFY(restarted.findPageByName("New Page"));
}

void TestSaveFaults::folderInTheWayWasNeverSaved_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"page", "layout", "workspace", "client configuration", "settings", "log sidecar"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// A folder where the file goes: the save is refused and told, but nothing was saved there before,
// so the notice claims no file kept; it names the file once.
void TestSaveFaults::folderInTheWayWasNeverSaved()
{
    QFETCH(QString, kind);
    Program program;
    QVERIFY(program.ok && program.folders.isValid());
    const SaveKind save = program.kind(kind);
    QVERIFY(QFile::remove(save.path));
    QVERIFY(QDir().mkpath(save.path + QStringLiteral("/inside")));
    SaveFailureNotices::instance().reset();
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    {
        const MessageCatcher quiet;
        QVERIFY(!save.change(1));
    }
    const QString told = program.toldOf(kind, toasts);
    const QStringList inside = QDir(save.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The settings live outside the program's data folder, where the next test would find the folder.
    QDir(save.path).removeRecursively();
    QVERIFY2(told.startsWith(save.told) && told.size() > save.told.size() + 2, qPrintable(told));
    QCOMPARE(told.count(QFileInfo(save.path).fileName()), 1);
    QVERIFY2(!told.contains(QLatin1String(" saved before ")), qPrintable(told));
    QCOMPARE(inside, QStringList{"inside"});
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
