// The window's file roads as a user takes them on a fresh machine: each file dialog opened from its
// menu entry or button, shown in the window with its folder and filters, a file chosen, a name typed
// with Return, a dialog cancelled; and the logs drawer's folder tree expanded and collapsed by mouse,
// a shown folder deleted, a root folder that is not there; and the same tree walked by keys. The real program objects and Main.qml;
// any "is not installed" or "Failed to load" warning fails the test. Pictures go to test-output/.
#include "signalcounter.h"
#include "applicationfonts.h"
#include "channelmanager.h"
#include "configurationpresenter.h"
#include "datafolders.h"
#include "kaquickview.h"
#include "logdownloadpresenter.h"
#include "logformatloaders.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "programwindow.h"
#include "qmltypes.h"
#include "realprogramoptions.h"
#include "sessionconstantsmodel.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "windowpixels.h"
#include "windowset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int kCeilingMs = 30000;
constexpr int kTurnMs = 100;

// Runs the event loop, a turn at most at a time, until `done` holds or the ceiling passes.
// `done` is asked once a turn and its answer kept: a check that waits for a frame of its own
// would not answer the same when asked once more.
template<class Done>
bool waitFor(QQuickWindow *window, Done done, int ceilingMs = kCeilingMs)
{
    const QDeadlineTimer ceiling(ceilingMs);
    SignalCounter frames(window, &QQuickWindow::frameSwapped);
    bool held = done();
    while (!held && !ceiling.hasExpired()) {
        frames.wait(kTurnMs);
        held = done();
    }
    return held;
}

using WindowPixels::visibleItems;

QList<QQuickItem *> visibleWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &wanted)
{
    QList<QQuickItem *> items = visibleItems<QQuickItem>(root);
    items.removeIf([&](QQuickItem *item) { return !wanted(item); });
    return items;
}

QQuickItem *named(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> items = visibleWhere(root, [&](QQuickItem *item) { return item->objectName() == name; });
    return items.isEmpty() ? nullptr : items.first();
}

QQuickItem *reading(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> items
        = visibleWhere(root, [&](QQuickItem *item) { return item->property("text").toString() == text; });
    return items.isEmpty() ? nullptr : items.first();
}

// The row of the logs drawer's tree that a file's name stands in.
QQuickItem *treeRow(QQuickItem *browser, const QString &text)
{
    const QList<QQuickItem *> rows = visibleWhere(browser, [&](QQuickItem *item) {
        const QObject *model = item->property("highlighted").isValid() ? item->property("model").value<QObject *>() : nullptr;
        return model && model->property("fileName").toString() == text;
    });
    return rows.isEmpty() ? nullptr : rows.first();
}

// The name of the one row of the tree marked, or nothing.
QString markedRow(QQuickItem *browser)
{
    const QList<QQuickItem *> rows = visibleWhere(
        browser, [](QQuickItem *item) { return item->property("highlighted").toBool(); });
    const QObject *model = rows.size() == 1 ? rows.first()->property("model").value<QObject *>() : nullptr;
    return model ? model->property("fileName").toString() : QString();
}

// What a user does with a file dialog.
enum class Answer {
    Choose,
    TypeAndReturn,
    TypeAndSave,
    Cancel
};

// One road to a file dialog and what the user does there. Folders and files are named from the
// folder the dialog shows once `into` has been entered.
struct Road
{
    QString entry{}; // of the menu; none for a button of the window
    QString menu = QStringLiteral("File");
    QStringList buttons{}; // clicked in this order once the entry's popup is open
    QString dialog{};
    QString filter{};
    QString startsIn{}; // the folder the dialog opens in; any folder when empty
    Answer answer = Answer::Choose;
    QString into{}; // a folder entered by double click before answering
    QString name{}; // chosen or typed
    QString written{}; // the file the caller writes, in the folder shown unless a whole path
    bool fails = false; // the caller says why in an error toast
    std::function<void()> prepare{};
    // Whether the caller used the answer: it holds after a choice and not after a cancel.
    std::function<bool()> used{};
};

} // namespace

Q_DECLARE_METATYPE(Road)

class tst_FileDialogsWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void fileDialogs_data();
    void fileDialogs();
    void browserFolders();
    void browserByKeys();
    void browserNothingAboveItsRoot();
    void upButtonBySpace();

private:
    // Hands the keys to the data view, then Tab until the logs tree has them; the tree.
    QQuickItem *treeByTab(QQuickItem *browser);
    void click(QQuickItem *item);
    void click(const std::function<QQuickItem *()> &find);
    // Opens the popup of `entry` of `menu` by mouse, or the dialog itself for a dialog entry.
    void chooseMenuEntry(const QString &menu, const QString &entry);
    QQuickItem *shownDialog() const;
    QImage grab(const QString &name);

    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    LogsDataPresenter *m_presenter = nullptr;
    QString m_logs;
};

void tst_FileDialogsWindow::initMain()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    // Frames drawn on this thread, in the turns the test waits in: a click waits for the frame
    // that lays its target out.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home().filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home().filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home().filePath("run").toUtf8());
    QDir(home().path()).mkpath("run");
    // Started from the home folder, as from a desktop: a dialog with no folder of its own starts there.
    QDir::setCurrent(home().path());
    QFile::setPermissions(home().filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
}

void tst_FileDialogsWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QDir().mkpath(PELLARIS_TEST_OUTPUT_DIR);
    installApplicationFonts();
    registerQmlTypes();

    LogSynth::Spec spec;
    spec.durationSeconds = 60;
    spec.channelCount = 4;
    // A folder whose name holds a dot, as most paths do (~/.local): the dialog itself gives a
    // typed name its suffix only in a path without one.
    m_logs = home().filePath("season.2026");
    QVERIFY(QDir().mkpath(m_logs));
    {
        QFile file(m_logs + "/sample.klo");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) > 0);
    }
    const QString folder = home().filePath("data/Kavori/Pellaris");
    QVERIFY(QDir().mkpath(folder));
    const QString database = QFileInfo(QStringLiteral(PELLARIS_BINARY)).absolutePath() + QStringLiteral("/channels.db");
    QVERIFY(QFile::copy(database, folder + "/channels.db"));

    m_program = std::make_unique<ProgramObjects>(realProgramOptions(folder));
    m_presenter = m_program->logsDataPresenter();
    // A first start makes the program's folder of logs, so the drawer's root above it is there.
    QVERIFY(QFileInfo(pellarisLogsFolder()).isDir());
    QVERIFY(m_presenter && m_presenter->rootFolderExists());
    m_program->settings()->set_logsPath(QUrl::fromLocalFile(m_logs));
    m_program->createWindows();
    m_window = m_program->windows()->window(0);
    QVERIFY(m_presenter && m_window);
    m_window->resize(1400, 860);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(ProgramWindow::waitForFirstFrame(m_window));
}

void tst_FileDialogsWindow::init()
{
    // A QML module missing at run time, the dialogs' own imports included, fails the function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("is not installed|Failed to load")));
}

void tst_FileDialogsWindow::cleanupTestCase()
{
    if (m_program)
        m_program->shutdown();
    m_program.reset();
}

void tst_FileDialogsWindow::click(QQuickItem *item)
{
    QVERIFY(item);
    click([item] { return item; });
}

void tst_FileDialogsWindow::click(const std::function<QQuickItem *()> &find)
{
    // Where the item stands once it has stopped moving: a popup opening or a view being laid out
    // would take the click elsewhere. A view is laid out at each frame, and a view just made may
    // take longer than a turn for its first: the item stands still when a frame drawn has not
    // moved it, or when it has not moved for several turns without one. A view may make its rows
    // afresh meanwhile: the item is found again at each turn.
    const auto centre = [&] {
        QQuickItem *item = find();
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
    };
    constexpr int kQuietTurns = 5;
    QPoint at = centre();
    int quiet = 0;
    QVERIFY2(waitFor(m_window,
                     [&] {
                         SignalCounter frame(m_window, &QQuickWindow::frameSwapped);
                         m_window->update();
                         frame.wait(kTurnMs);
                         const QPoint now = centre();
                         if (std::exchange(at, now) != now || now == QPoint(-1, -1)) {
                             quiet = 0;
                             return false;
                         }
                         return !frame.isEmpty() || ++quiet >= kQuietTurns;
                     }),
             qPrintable(QStringLiteral("%1 at %2,%3")
                            .arg(find() ? find()->objectName() : QStringLiteral("nothing"))
                            .arg(at.x())
                            .arg(at.y())));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
}

void tst_FileDialogsWindow::chooseMenuEntry(const QString &menu, const QString &entry)
{
    QQuickItem *content = m_window->contentItem();
    QQuickItem *menuBar = named(content, QStringLiteral("menuBar"));
    QVERIFY(menuBar);
    click(reading(menuBar, menu));
    QVERIFY(waitFor(m_window, [&] { return named(content, entry) != nullptr; }));
    QQuickItem *item = named(content, entry);
    QVERIFY2(item->isEnabled(), qPrintable(entry));
    click(item);
}

// The QML dialog standing open in the window: its list of files or folders.
QQuickItem *tst_FileDialogsWindow::shownDialog() const
{
    QQuickItem *content = m_window->contentItem();
    QQuickItem *files = named(content, QStringLiteral("fileDialogListView"));
    return files ? files : named(content, QStringLiteral("folderDialogListView"));
}

QImage tst_FileDialogsWindow::grab(const QString &name)
{
    SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
    // A window at rest draws no frame for an item that paints nothing itself.
    m_window->contentItem()->update();
    m_window->update();
    drawn.wait(kCeilingMs);
    const QImage picture = m_window->grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/filedialogs-%1.png").arg(name));
    return picture;
}

void tst_FileDialogsWindow::fileDialogs_data()
{
    QTest::addColumn<Road>("road");
    const QString logs = m_logs;
    SessionConstantsModel *constants = m_presenter->sessionConstantsModel();
    ChannelManager *channels = m_program->channelManager();
    constexpr KavoriId::Raw speed = 0x01000090;
    // A unit preference changed away from the saved one: loading the file puts it back.
    const int places = channels->decPlaces(speed);
    const auto changePlaces = [channels, places] {
        channels->setDecimalPlacesOverride(KavoriId(speed).baseId(), places + 2);
    };
    const auto placesBack = [channels, places] { return channels->decPlaces(speed) == places; };
    // A session constant the user set, exported, cleared and imported again.
    constexpr double fuel = 42.5;
    const auto overridden = [constants] {
        const QList<SessionConstantRow> &rows = constants->rows();
        return std::any_of(rows.begin(), rows.end(), [](const SessionConstantRow &row) {
            return row.channelId == speed && row.hasOverride && row.overrideValue == fuel;
        });
    };
    const auto clearConstants = [constants] { constants->clearAllOverrides(); };
    LogDownloadPresenter *download = m_program->logDownloadPresenter();
    const QString downloads = download->localDownloadPath().toLocalFile();
    const QString root = m_presenter->rootPath();
    SettingsPresenter *settings = m_program->settings();
    const QString tracks = home().filePath("data/Kavori/Pellaris/tracks");
    const QString kpref = "Kavori Preference File (*.kpref)";
    const QString yaml = "Setup constants (*.yaml *.yml)";
    const QString kamtc = "Kavori maths/tables/channels (*.kamtc)";
    const QStringList exportButtons{"exportAll", "exportButton"};

    // In this order: the log is open for the export, a file is written before it is read, the
    // drawer's folder of logs, which the other dialogs start in, changes last.
    QTest::newRow("open log") << Road{.entry = "openLogItem",
                                      .dialog = "openLogDialog",
                                      .filter = "Kavori Logs (*.klo *.klf *.cvl)",
                                      .startsIn = logs,
                                      .name = "sample.klo",
                                      .used = [this] { return m_presenter->logOpen(); }};
    // The Save button saves a typed name at its first click, also in a dialog opened for the first time.
    QTest::newRow("export setup pack by the Save button") << Road{.entry = "exportSetupPackItem",
                                                                  .dialog = "exportSetupPackDialog",
                                                                  .filter = kamtc,
                                                                  .startsIn = logs,
                                                                  .answer = Answer::TypeAndSave,
                                                                  .name = "wet pack",
                                                                  .written = "wet pack.kamtc"};
    QTest::newRow("export setup pack") << Road{.entry = "exportSetupPackItem",
                                               .dialog = "exportSetupPackDialog",
                                               .filter = kamtc,
                                               .startsIn = logs,
                                               .answer = Answer::TypeAndReturn,
                                               .name = "pack",
                                               .written = "pack.kamtc"};
    QTest::newRow("import setup pack") << Road{.entry = "importSetupPackItem",
                                               .dialog = "importSetupPackDialog",
                                               .filter = kamtc,
                                               .startsIn = logs,
                                               .name = "pack.kamtc"};
    QTest::newRow("import setup pack saved by the button") << Road{.entry = "importSetupPackItem",
                                                                   .dialog = "importSetupPackDialog",
                                                                   .filter = kamtc,
                                                                   .startsIn = logs,
                                                                   .name = "wet pack.kamtc"};
    QTest::newRow("import track file cancelled")
        << Road{.entry = "importTrackFileItem",
                .dialog = "importTrackDialog",
                .filter = "GeoJSON Track Files (*.geojson)",
                .startsIn = logs,
                .answer = Answer::Cancel,
                .used = [tracks] { return !QDir(tracks).entryList(QDir::Files).isEmpty(); }};
    QTest::newRow("import track file")
        << Road{.entry = "importTrackFileItem",
                .dialog = "importTrackDialog",
                .filter = "GeoJSON Track Files (*.geojson)",
                .startsIn = logs,
                .name = "circuit.geojson",
                .prepare =
                    [logs] {
                        QFile file(logs + "/circuit.geojson");
                        QVERIFY(file.open(QIODevice::WriteOnly));
                        file.write("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                   "\"properties\":{\"name\":\"trackouter\"},\"geometry\":{\"type\":"
                                   "\"LineString\",\"coordinates\":[[172,-43],[172.001,-43.001]]}}]}");
                    },
                .used = [tracks] { return QFileInfo(tracks + "/circuit.geojson").size() > 0; }};
    // Into a folder of its own, where the export dialog opens next time.
    QTest::newRow("export log") << Road{.entry = "exportLogItem",
                                        .buttons = exportButtons,
                                        .dialog = "exportSaveDialog",
                                        .filter = "CSV files (*.csv)",
                                        .startsIn = logs,
                                        .answer = Answer::TypeAndReturn,
                                        .into = "csv",
                                        .name = "run",
                                        .written = "run.csv"};
    // A folder that is not there: the toast says why.
    QTest::newRow("export log failed") << Road{.entry = "exportLogItem",
                                               .buttons = exportButtons,
                                               .dialog = "exportSaveDialog",
                                               .filter = "CSV files (*.csv)",
                                               .startsIn = logs + "/csv",
                                               .answer = Answer::TypeAndReturn,
                                               .name = "gone/run",
                                               .fails = true};

    QTest::newRow("save unit preferences") << Road{.entry = "unitPreferencesItem",
                                                   .buttons = {"savePreferencesButton"},
                                                   .dialog = "preferencesSaveDialog",
                                                   .filter = kpref,
                                                   .startsIn = logs,
                                                   .answer = Answer::TypeAndReturn,
                                                   .name = "units",
                                                   .written = "units.kpref"};
    QTest::newRow("load unit preferences") << Road{.entry = "unitPreferencesItem",
                                                   .buttons = {"loadPreferencesButton"},
                                                   .dialog = "preferencesLoadDialog",
                                                   .filter = kpref,
                                                   .startsIn = logs,
                                                   .name = "units.kpref",
                                                   .prepare = changePlaces,
                                                   .used = placesBack};
    QTest::newRow("load unit preferences cancelled") << Road{.entry = "unitPreferencesItem",
                                                             .buttons = {"loadPreferencesButton"},
                                                             .dialog = "preferencesLoadDialog",
                                                             .filter = kpref,
                                                             .startsIn = logs,
                                                             .answer = Answer::Cancel,
                                                             .prepare = changePlaces,
                                                             .used = placesBack};

    QTest::newRow("export session constants")
        << Road{.entry = "sessionConstantsItem",
                .buttons = {"constantsExportButton"},
                .dialog = "constantsExportDialog",
                .filter = yaml,
                .startsIn = logs,
                .answer = Answer::TypeAndReturn,
                .name = "constants",
                .written = "constants.yaml",
                .prepare = [constants] { constants->setOverride(speed, fuel, "Ground Speed", "km/h"); }};
    QTest::newRow("import session constants") << Road{.entry = "sessionConstantsItem",
                                                      .buttons = {"constantsImportButton"},
                                                      .dialog = "constantsImportDialog",
                                                      .filter = yaml,
                                                      .startsIn = logs,
                                                      .name = "constants.yaml",
                                                      .prepare = clearConstants,
                                                      .used = overridden};
    QTest::newRow("import session constants cancelled") << Road{.entry = "sessionConstantsItem",
                                                                .buttons = {"constantsImportButton"},
                                                                .dialog = "constantsImportDialog",
                                                                .filter = yaml,
                                                                .startsIn = logs,
                                                                .answer = Answer::Cancel,
                                                                .prepare = clearConstants,
                                                                .used = overridden};

    // The maths groups and expressions, saved from the view and loaded back beside what is there.
    ConfigurationPresenter *configuration = m_program->configuration();
    const auto groupCount = [configuration] {
        return configuration->size("math.groups", ConfigurationPresenter::Client);
    };
    const auto expressionCount = [configuration, groupCount] {
        int count = 0;
        for (int group = 0; group < groupCount(); ++group)
            count += configuration->size(QString("math.groups[%1].expressions").arg(group), ConfigurationPresenter::Client);
        return count;
    };
    // What there was before the row: a load adds one, a cancel nothing.
    auto before = std::make_shared<int>(0);
    const QString groups = "Math Expression Group Files (*.mathexprg)";
    const QString expressions = "Math Expression Files (*.mathexpr)";
    QTest::newRow("save maths group") << Road{.entry = "mathsItem",
                                              .buttons = {"newGroupButton", "saveGroupButton"},
                                              .dialog = "groupSaveDialog",
                                              .filter = groups,
                                              .startsIn = logs,
                                              .answer = Answer::TypeAndReturn,
                                              .name = "brakes",
                                              .written = "brakes.mathexprg"};
    QTest::newRow("load maths group") << Road{.entry = "mathsItem",
                                              .buttons = {"loadGroupButton"},
                                              .dialog = "groupLoadDialog",
                                              .filter = groups,
                                              .startsIn = logs,
                                              .name = "brakes.mathexprg",
                                              .prepare = [before, groupCount] { *before = groupCount(); },
                                              .used = [before, groupCount] { return groupCount() == *before + 1; }};
    // A path typed whole, from the top of the disk, is that path: not a name in the folder shown.
    const QString elsewhere = home().filePath("elsewhere");
    QTest::newRow("save maths group at a typed path") << Road{.entry = "mathsItem",
                                                              .buttons = {"newGroupButton", "saveGroupButton"},
                                                              .dialog = "groupSaveDialog",
                                                              .filter = groups,
                                                              .startsIn = logs,
                                                              .answer = Answer::TypeAndReturn,
                                                              .name = elsewhere + "/g1",
                                                              .written = elsewhere + "/g1.mathexprg",
                                                              .prepare = [elsewhere] { QDir().mkpath(elsewhere); }};
    QTest::newRow("export setup pack at a typed path by the Save button")
        << Road{.entry = "exportSetupPackItem",
                .dialog = "exportSetupPackDialog",
                .filter = kamtc,
                .startsIn = logs,
                .answer = Answer::TypeAndSave,
                .name = elsewhere + "/dry.kamtc",
                .written = elsewhere + "/dry.kamtc",
                .prepare = [elsewhere] { QDir().mkpath(elsewhere); }};
    QTest::newRow("save maths expression") << Road{.entry = "mathsItem",
                                                   .buttons = {"newExpressionButton", "saveExpressionButton"},
                                                   .dialog = "expressionSaveDialog",
                                                   .filter = expressions,
                                                   .startsIn = logs,
                                                   .answer = Answer::TypeAndReturn,
                                                   .name = "slip",
                                                   .written = "slip.mathexpr"};
    QTest::newRow("load maths expression cancelled")
        << Road{.entry = "mathsItem",
                .buttons = {"loadExpressionButton"},
                .dialog = "expressionLoadDialog",
                .filter = expressions,
                .startsIn = logs,
                .answer = Answer::Cancel,
                .prepare = [before, expressionCount] { *before = expressionCount(); },
                .used = [before, expressionCount] { return expressionCount() != *before; }};
    QTest::newRow("load maths expression") << Road{.entry = "mathsItem",
                                                   .buttons = {"loadExpressionButton"},
                                                   .dialog = "expressionLoadDialog",
                                                   .filter = expressions,
                                                   .startsIn = logs,
                                                   .name = "slip.mathexpr",
                                                   .prepare = [before, expressionCount] { *before = expressionCount(); },
                                                   .used = [before, expressionCount] {
                                                       return expressionCount() == *before + 1;
                                                   }};

    // A page of the page folder exported, and imported back as a page of its own. The dialogs
    // start in the folder of pages and then in the folder last used there.
    const QString pages = home().filePath("data/Kavori/Pellaris/pages");
    const QString exports = pellarisPagesFolder();
    const QString season = exports + "/season.2026";
    const auto keptIn = [settings](const QString &folder) {
        return [settings, folder] { return settings->pagesPath() == QUrl::fromLocalFile(folder); };
    };
    QTest::newRow("export page") << Road{.entry = "pagesItem",
                                         .menu = "Workspace",
                                         .buttons = {"exportPageButton"},
                                         .dialog = "exportPageFileDialog",
                                         .filter = "Pages (*.klp)",
                                         .startsIn = exports,
                                         .answer = Answer::TypeAndReturn,
                                         .into = "season.2026",
                                         .name = "wet #2",
                                         .written = "wet #2.klp",
                                         .prepare =
                                             [this] {
                                                 QObject *layout = m_window->rootObject()->property("layout").value<QObject *>();
                                                 QVERIFY(layout && QMetaObject::invokeMethod(layout, "createPage"));
                                             },
                                         .used = keptIn(season)};
    QTest::newRow("export page by the Save button") << Road{.entry = "pagesItem",
                                                            .menu = "Workspace",
                                                            .buttons = {"exportPageButton"},
                                                            .dialog = "exportPageFileDialog",
                                                            .filter = "Pages (*.klp)",
                                                            .startsIn = season,
                                                            .answer = Answer::TypeAndSave,
                                                            .name = "dry",
                                                            .written = "dry.klp",
                                                            .used = keptIn(season)};
    QTest::newRow("import page") << Road{.entry = "pagesItem",
                                         .menu = "Workspace",
                                         .buttons = {"importPageButton"},
                                         .dialog = "importPageFileDialog",
                                         .filter = "Pages (*.klp)",
                                         .startsIn = season,
                                         .name = "wet #2.klp",
                                         .used = [pages] { return QFileInfo(pages + "/wet #2.klp").size() > 0; }};
    QTest::newRow("import page saved by the button")
        << Road{.entry = "pagesItem",
                .menu = "Workspace",
                .buttons = {"importPageButton"},
                .dialog = "importPageFileDialog",
                .filter = "Pages (*.klp)",
                .startsIn = season,
                .name = "dry.klp",
                .used = [pages] { return QFileInfo(pages + "/dry.klp").size() > 0; }};

    // Folder dialogs: the folder chosen is a sub-folder of the one shown, made for the row.
    const auto makeFolder = [](const QString &path) { return [path] { QDir().mkpath(path); }; };
    QTest::newRow("download folder cancelled") << Road{
        .entry = "logDownloadItem",
        .buttons = {"chooseFolder"},
        .dialog = "folderDialog",
        .startsIn = downloads,
        .answer = Answer::Cancel,
        .prepare = makeFolder(downloads + "/unit"),
        .used = [download, downloads] { return download->localDownloadPath() != QUrl::fromLocalFile(downloads); }};
    QTest::newRow("download folder") << Road{.entry = "logDownloadItem",
                                             .buttons = {"chooseFolder"},
                                             .dialog = "folderDialog",
                                             .startsIn = downloads,
                                             .name = "unit",
                                             .used = [download, settings, downloads] {
                                                 const QUrl chosen = QUrl::fromLocalFile(downloads + "/unit");
                                                 return download->localDownloadPath() == chosen
                                                     && settings->logPath() == chosen;
                                             }};
    QTest::newRow("drawer folder cancelled") << Road{.buttons = {"logRootChoose"},
                                                     .dialog = "logRootDialog",
                                                     .startsIn = root,
                                                     .answer = Answer::Cancel,
                                                     .prepare = makeFolder(root + "/track day"),
                                                     .used = [this, root] { return m_presenter->rootPath() != root; }};
    // The drawer's folder of logs, also at the next start.
    QTest::newRow("drawer folder") << Road{.buttons = {"logRootChoose"},
                                           .dialog = "logRootDialog",
                                           .startsIn = root,
                                           .name = "track day",
                                           .used = [this, settings, root] {
                                               const QString chosen = root + "/track day";
                                               return m_presenter->rootPath() == chosen
                                                   && settings->rootPath() == chosen;
                                           }};
}

void tst_FileDialogsWindow::fileDialogs()
{
    QFETCH(Road, road);
    QQuickItem *content = m_window->contentItem();
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // The log download view asks the unit for its logs; there is none here.
    const QString offline = tr("Failed to fetch available logs");
    if (road.prepare)
        road.prepare();

    if (!road.entry.isEmpty()) {
        chooseMenuEntry(road.menu, road.entry);
        if (QTest::currentTestFailed())
            return;
    }
    // A popup still moving into place would take the click elsewhere, and so would a view that
    // a popup builds afresh at each opening, while it is still being made and laid out.
    const auto settled = [&] {
        for (QObject *popup : m_window->rootObject()->findChildren<QObject *>())
            if (popup->inherits("QQuickPopup") && popup->property("visible").toBool()
                && !popup->property("opened").toBool())
                return false;
        const QList<QQuickItem *> loaders = visibleWhere(content, [](QQuickItem *item) {
            return item->inherits("QQuickLoader") && item->objectName() == QLatin1String("deferredLoader");
        });
        return std::none_of(loaders.begin(), loaders.end(), [](QQuickItem *loader) {
            return loader->property("status").toInt() != 1;
        });
    };
    const auto centreOf = [](QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    QPointer<QQuickItem> lastOpener;
    QPoint clickedAt;
    for (const QString &button : road.buttons) {
        QVERIFY(waitFor(m_window, [&] { return named(content, button) != nullptr && settled(); }));
        QQuickItem *opener = named(content, button);
        QVERIFY(waitFor(m_window, [&] { return opener->isEnabled(); }));
        click(opener);
        lastOpener = opener;
        clickedAt = centreOf(opener);
    }
    QObject *fileDialog = m_window->rootObject()->findChild<QObject *>(road.dialog);
    if (!fileDialog) // inside a popup's loader, which is not a child of the document
        for (QQuickItem *item : visibleItems<QQuickItem>(content))
            if ((fileDialog = item->findChild<QObject *>(road.dialog)))
                break;
    QVERIFY(fileDialog);
    const auto dialogShown = [&] { return fileDialog->property("visible").toBool() && shownDialog(); };
    // A view made at its first opening may still be laid out after its button stood still for a
    // while: the click then met whatever stood there before. Only a button that has moved since
    // is clicked again, where it stands now, as the user would; one that stayed must have worked.
    if (lastOpener && !waitFor(m_window, dialogShown, 5000) && centreOf(lastOpener) != clickedAt) {
        qWarning().noquote() << road.buttons.last() << "moved from" << clickedAt << "after its click; once more";
        click(lastOpener.data());
    }
    QVERIFY(waitFor(m_window, dialogShown));
    QCOMPARE(fileDialog->property("parentWindow").value<QWindow *>(), m_window);
    QCOMPARE(fileDialog->property("nameFilters").toStringList().value(0), road.filter);
    const bool folders = fileDialog->inherits("QQuickFolderDialog");
    const QUrl folder = fileDialog->property("currentFolder").toUrl();
    if (!road.startsIn.isEmpty())
        QCOMPARE(folder, QUrl::fromLocalFile(road.startsIn));
    QVERIFY(folder.isLocalFile() && QFileInfo(folder.toLocalFile()).isDir());
    QVERIFY(waitFor(m_window, settled));
    QQuickItem *list = shownDialog();
    grab(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));

    QString shown = folder.toLocalFile();
    if (!road.into.isEmpty()) {
        shown += '/' + road.into;
        QVERIFY(QDir().mkpath(shown));
        QVERIFY(waitFor(m_window, [&] { return reading(list, road.into) != nullptr; }));
        QQuickItem *row = reading(list, road.into);
        QTest::mouseDClick(m_window, Qt::LeftButton, {},
                           row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QVERIFY(waitFor(m_window,
                        [&] { return fileDialog->property("currentFolder").toUrl() == QUrl::fromLocalFile(shown); }));
    }
    const QStringList listed = QDir(shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const auto footerButton = [&](const QString &text) {
        QQuickItem *top = list;
        while (top->parentItem() && top->parentItem() != content && !top->inherits("QQuickOverlay"))
            top = top->parentItem();
        return reading(top, text);
    };
    switch (road.answer) {
    case Answer::Choose: {
        const char *selected = folders ? "selectedFolder" : "selectedFile";
        QVERIFY(QFileInfo::exists(shown + '/' + road.name));
        QVERIFY(waitFor(m_window, [&] { return reading(list, road.name) != nullptr; }));
        click([&] { return reading(list, road.name); });
        QVERIFY(waitFor(m_window, [&] { return fileDialog->property(selected).toUrl().fileName() == road.name; }));
        click(footerButton(tr("Open")));
        break;
    }
    case Answer::TypeAndReturn:
    case Answer::TypeAndSave: {
        QQuickItem *field = named(list->parentItem()->parentItem(), QStringLiteral("fileNameTextField"));
        if (!field)
            field = named(content, QStringLiteral("fileNameTextField"));
        QVERIFY(field);
        click(field);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : road.name)
            QTest::keyClick(m_window, c.toLatin1());
        if (road.answer == Answer::TypeAndReturn)
            QTest::keyClick(m_window, Qt::Key_Return);
        else
            click(footerButton(tr("Save")));
        break;
    }
    case Answer::Cancel:
        click(footerButton(tr("Cancel")));
        break;
    }
    QVERIFY(waitFor(m_window, [&] { return !fileDialog->property("visible").toBool() && !shownDialog(); }));

    const auto errors = [&] {
        QStringList texts;
        for (const QList<QVariant> &toast : toasts)
            if (toast.value(1).toInt() == ToastManager::Error && toast.value(0).toString() != offline)
                texts.append(toast.value(0).toString());
        return texts;
    };
    if (!road.written.isEmpty()) {
        const QString path = QFileInfo(road.written).isAbsolute() ? road.written : shown + '/' + road.written;
        QVERIFY2(waitFor(m_window, [&] { return QFileInfo(path).size() > 0; }),
                 qPrintable(path + " from " + fileDialog->property("selectedFile").toString() + "; "
                            + QDir(shown).entryList(QDir::Files).join(", ") + "; " + errors().join(", ")));
    }
    if (road.answer == Answer::Cancel) {
        // A few frames for anything the dialog might have set off.
        for (int frame = 0; frame < 3; ++frame)
            waitFor(
                m_window, [] { return false; }, kTurnMs);
        QCOMPARE(QDir(shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), listed);
        if (road.used)
            QVERIFY(!road.used());
    } else if (road.used) {
        QVERIFY(waitFor(m_window, road.used));
    }
    if (road.fails) {
        // The reason follows the message's own words.
        QVERIFY(waitFor(m_window, [&] { return !errors().isEmpty(); }));
        QVERIFY2(errors().first().section(QLatin1String(": "), 1).size() > 3, qPrintable(errors().first()));
        QVERIFY(!QFileInfo::exists(shown + "/gone"));
    } else {
        QCOMPARE(errors(), QStringList());
    }
}

void tst_FileDialogsWindow::cleanup()
{
    // The popup an entry opened and a dialog left open, closed for the next row, also after a
    // failed check. Closing one may destroy others.
    QList<QPointer<QObject>> open;
    for (QObject *object : m_window->rootObject()->findChildren<QObject *>())
        if ((object->inherits("QQuickPopup") && !object->inherits("QQuickToolTip") && object->property("opened").toBool())
            || (object->inherits("QQuickAbstractDialog") && object->property("visible").toBool()))
            open.append(object);
    for (const QPointer<QObject> &object : open)
        if (object)
            QMetaObject::invokeMethod(object, "close");
    QVERIFY(waitFor(m_window, [&] { return !shownDialog(); }));
    // And gone from the screen: a popup or dialog still fading out takes the next row's clicks.
    QVERIFY(waitFor(m_window, [&] {
        const QList<QObject *> objects = m_window->rootObject()->findChildren<QObject *>();
        return std::none_of(objects.begin(), objects.end(), [](const QObject *object) {
            return (object->inherits("QQuickPopup") && !object->inherits("QQuickToolTip")
                    && object->property("visible").toBool())
                || (object->inherits("QQuickAbstractDialog") && object->property("visible").toBool());
        });
    }));
}

// The drawer's tree on a folder of logs and sub-folders, by mouse: a folder opens and closes, one
// click marks one row, a double click opens the log, a folder deleted while shown leaves, a root
// that is not there says so.
void tst_FileDialogsWindow::browserFolders()
{
    const QString root = home().filePath("tree");
    for (const char *folder : {"tree/laps", "tree/laps/stint 2", "tree/empty"})
        QVERIFY(QDir(home().path()).mkpath(folder));
    QVERIFY(QFile::copy(m_logs + "/sample.klo", root + "/a.klo"));
    for (const char *file : {"tree/laps/b.klo", "tree/laps/stint 2/c.klo", "tree/notes.txt"}) {
        QFile f(home().filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }

    QQuickItem *content = m_window->contentItem();
    QQuickItem *browser = named(content, QStringLiteral("logBrowser"));
    QVERIFY(browser);
    const auto rowOf = [&](const QString &text) { return treeRow(browser, text); };
    const auto highlighted = [&] {
        return visibleWhere(browser, [](QQuickItem *item) { return item->property("highlighted").toBool(); }).size();
    };
    // The rows shown one under another in this order, as they stand once a folder's listing has
    // been sorted: a click aimed before the sort would land on another row.
    const auto shownInOrder = [&](const QStringList &texts) {
        qreal above = -1;
        for (const QString &text : texts) {
            QQuickItem *row = rowOf(text);
            if (!row || row->mapToScene(QPointF(0, 0)).y() <= above)
                return false;
            above = row->mapToScene(QPointF(0, 0)).y();
        }
        return true;
    };
    const QStringList top{"a.klo", "empty", "laps"};
    const QStringList opened{"a.klo", "empty", "laps", "b.klo", "stint 2"};

    m_presenter->set_rootUrl(QUrl::fromLocalFile(root));
    QVERIFY(waitFor(m_window, [&] { return shownInOrder(top); }));
    QVERIFY(!reading(browser, "notes.txt"));
    QVERIFY(!named(content, QStringLiteral("logRootMissing")));

    // Open a folder and a folder in it, and close the inner one again: their logs and sub-folder
    // come and go, and the one row clicked is marked.
    click([&] { return rowOf("laps"); });
    QVERIFY(waitFor(m_window, [&] { return shownInOrder(opened); }));
    QVERIFY(waitFor(m_window, [&] { return highlighted() == 1; }));
    QVERIFY(rowOf("laps")->property("highlighted").toBool());
    for (const bool opening : {true, false, true}) {
        click([&] { return rowOf("stint 2"); });
        QVERIFY2(waitFor(m_window, [&] { return shownInOrder(opened) && (reading(browser, "c.klo") != nullptr) == opening; }),
                 opening ? "opening" : "closing");
        // Rows made afresh replace the old ones within a frame or two.
        QVERIFY(waitFor(m_window, [&] { return highlighted() == 1; }));
        QVERIFY(rowOf("stint 2")->property("highlighted").toBool());
    }
    click([&] { return rowOf("a.klo"); });
    QVERIFY(waitFor(m_window, [&] { return rowOf("a.klo")->property("highlighted").toBool() && highlighted() == 1; }));
    // A double click opens the log the row shows.
    QQuickItem *log = rowOf("a.klo");
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, log->mapToScene(QPointF(log->width() / 2, log->height() / 2)).toPoint());
    QQuickItem *explorer = named(content, QStringLiteral("logExplorer"));
    QVERIFY(explorer);
    QVERIFY(waitFor(m_window, [&] { return reading(explorer, "a.klo") != nullptr; }));
    grab("browser-expanded");

    // A shown folder deleted under the tree.
    QVERIFY(QDir(root + "/laps").removeRecursively());
    QVERIFY(waitFor(m_window, [&] { return !reading(browser, "laps") && !reading(browser, "b.klo"); }));
    QVERIFY(reading(browser, "a.klo"));
    click([&] { return rowOf("empty"); });
    QVERIFY(waitFor(m_window, [&] { return rowOf("empty")->property("highlighted").toBool(); }));

    // A root that is not there: the drawer says so and lists nothing.
    m_presenter->set_rootUrl(QUrl::fromLocalFile(home().filePath("gone")));
    QVERIFY(waitFor(m_window, [&] { return named(content, QStringLiteral("logRootMissing")) != nullptr; }));
    QVERIFY(waitFor(m_window, [&] { return !reading(browser, "a.klo"); }));
    grab("browser-missing-root");
}

// The drawer's tree by keys alone: Tab reaches it, Up and Down go from row to row without moving
// the plots, Right and Left open and close a folder, Return opens the log under the keys, Escape
// hands the keys back to the data view.
void tst_FileDialogsWindow::browserByKeys()
{
    const QString root = home().filePath("keytree");
    QVERIFY(QDir(home().path()).mkpath("keytree/laps"));
    QVERIFY(QFile::copy(m_logs + "/sample.klo", root + "/a.klo"));
    QVERIFY(QFile::copy(m_logs + "/sample.klo", root + "/laps/b.klo"));
    QQuickItem *content = m_window->contentItem();
    QQuickItem *browser = named(content, QStringLiteral("logBrowser"));
    QVERIFY(browser);
    const auto rowOf = [&](const QString &text) { return treeRow(browser, text); };
    const auto marked = [&] { return markedRow(browser); };
    QObject *dataView = m_window->rootObject()->findChild<QObject *>(QStringLiteral("dataView"));
    QVERIFY(dataView);
    m_presenter->set_rootUrl(QUrl::fromLocalFile(root));
    QVERIFY(waitFor(m_window, [&] { return rowOf("a.klo") && rowOf("laps") && !rowOf("b.klo"); }));
    QQuickItem *tree = treeByTab(browser);
    QVERIFY(tree);
    const double left = m_presenter->navigationLeftX(), right = m_presenter->navigationRightX();
    const double cursor = m_presenter->cursorPosition();
    // The steps: a key, then the row marked and whether b.klo is shown.
    struct Step
    {
        Qt::Key key;
        QString marked;
        bool inner;
    };
    // The root's first row is the tree's top: Up there stays.
    const QList<Step> steps{
        {Qt::Key_Down, "a.klo", false}, {Qt::Key_Down, "laps", false},   {Qt::Key_Down, "laps", false},
        {Qt::Key_Right, "laps", true},  {Qt::Key_Down, "b.klo", true},   {Qt::Key_Up, "laps", true},
        {Qt::Key_Left, "laps", false},  {Qt::Key_Up, "a.klo", false},    {Qt::Key_Up, "a.klo", false},
        {Qt::Key_Down, "laps", false},  {Qt::Key_Up, "a.klo", false},    {Qt::Key_Return, "a.klo", false}};
    for (const Step &step : steps) {
        QTest::keyClick(m_window, step.key);
        QVERIFY2(waitFor(m_window, [&] { return marked() == step.marked && (rowOf("b.klo") != nullptr) == step.inner; }),
                 qPrintable(QStringLiteral("after key %1: %2 marked").arg(step.key).arg(marked())));
        // The arrows moved neither the cursor nor the plots.
        if (step.key != Qt::Key_Return) {
            QCOMPARE(m_presenter->cursorPosition(), cursor);
            QCOMPARE(m_presenter->navigationLeftX(), left);
            QCOMPARE(m_presenter->navigationRightX(), right);
        }
    }
    // Return opened the marked log.
    QQuickItem *explorer = named(content, QStringLiteral("logExplorer"));
    QVERIFY(explorer);
    QVERIFY(waitFor(m_window, [&] { return reading(explorer, "a.klo") != nullptr; }));
    QVERIFY(tree->hasActiveFocus());
    grab("browser-by-keys");
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(waitFor(m_window, [&] { return dataView->property("hasKeys").toBool(); }));
}

QQuickItem *tst_FileDialogsWindow::treeByTab(QQuickItem *browser)
{
    QObject *dataView = m_window->rootObject()->findChild<QObject *>(QStringLiteral("dataView"));
    QQuickItem *tree = named(browser, QStringLiteral("treeView"));
    m_window->requestActivate();
    if (!dataView || !tree || !QTest::qWaitForWindowActive(m_window))
        return nullptr;
    // A click on a row gave the tree the keys: Escape hands them back to the data view first.
    if (tree->hasActiveFocus())
        QTest::keyClick(m_window, Qt::Key_Escape);
    if (!waitFor(m_window, [&] { return dataView->property("hasKeys").toBool(); }))
        return nullptr;
    for (int tabs = 0; !tree->hasActiveFocus() && tabs < 6; ++tabs)
        QTest::keyClick(m_window, Qt::Key_Tab);
    return tree->hasActiveFocus() ? tree : nullptr;
}

// The tree starts at its root folder: no folder on the way down to it is listed, and the root's
// rows are the tree's top rows (by keys, Up from the first of them stays: see browserByKeys).
void tst_FileDialogsWindow::browserNothingAboveItsRoot()
{
    const QString root = home().filePath("uptree/one/two");
    QVERIFY(QDir().mkpath(root + "/laps"));
    QVERIFY(QFile::copy(m_logs + "/sample.klo", root + "/a.klo"));
    QQuickItem *browser = named(m_window->contentItem(), QStringLiteral("logBrowser"));
    QVERIFY(browser);
    const auto rowOf = [&](const QString &text) { return treeRow(browser, text); };
    m_presenter->set_rootUrl(QUrl::fromLocalFile(root));
    QVERIFY(waitFor(m_window, [&] { return rowOf("a.klo") && rowOf("laps"); }));
    grab("browser-rooted");
    QStringList above = QDir::cleanPath(root).split('/');
    above.first() = QStringLiteral("/");
    for (const QString &folder : std::as_const(above))
        QVERIFY2(!rowOf(folder), qPrintable(folder));
    auto *tree = browser->property("treeView").value<QQuickItem *>();
    QVERIFY(tree);
    QCOMPARE(tree->property("rows").toInt(), 2);
    for (const char *name : {"a.klo", "laps"})
        QCOMPARE(rowOf(name)->property("depth").toInt(), 0);
}

// The Up button of a file dialog's folder bar by keys: Tab reaches it, and each Space climbs one
// folder and leaves the keys with the button, also once the folder it climbed to has been listed.
void tst_FileDialogsWindow::upButtonBySpace()
{
    const QString deep = home().filePath("climb/one/two/three/four/five");
    QVERIFY(QDir().mkpath(deep));
    chooseMenuEntry(QStringLiteral("File"), QStringLiteral("openLogItem"));
    QVERIFY(waitFor(m_window, [&] { return shownDialog() != nullptr; }));
    QQuickItem *content = m_window->contentItem();
    const QList<QQuickItem *> bars = visibleWhere(
        content, [](QQuickItem *item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
    QCOMPARE(bars.size(), 1);
    QObject *dialog = bars.first()->property("dialog").value<QObject *>();
    QQuickItem *up = bars.first()->property("upButton").value<QQuickItem *>();
    QVERIFY(dialog && up);
    const auto shownFolder = [&] { return dialog->property("currentFolder").toUrl().toLocalFile(); };
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(deep));
    QVERIFY(waitFor(m_window, [&] { return shownFolder() == deep; }));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    for (int tabs = 0; !up->hasActiveFocus() && tabs < 12; ++tabs)
        QTest::keyClick(m_window, Qt::Key_Tab);
    QVERIFY(up->hasActiveFocus());

    QString folder = deep;
    for (int press = 1; press <= 5; ++press) {
        const QString left = QFileInfo(folder).fileName();
        folder = QFileInfo(folder).path();
        QTest::keyClick(m_window, Qt::Key_Space);
        // Listed with the folder it came from marked, as the dialog marks it.
        QVERIFY2(waitFor(m_window,
                         [&] {
                             QQuickItem *list = shownDialog();
                             return shownFolder() == folder && list && reading(list, left)
                                 && list->property("currentIndex").toInt() == 0;
                         }),
                 qPrintable(QStringLiteral("press %1: %2").arg(press).arg(shownFolder())));
        // A few frames more for anything the listing sets off.
        for (int frame = 0; frame < 3; ++frame)
            waitFor(
                m_window, [] { return false; }, kTurnMs);
        QCOMPARE(shownFolder(), folder);
        QVERIFY2(up->hasActiveFocus(),
                 qPrintable(QStringLiteral("press %1: the keys are with %2")
                                .arg(press)
                                .arg(m_window->activeFocusItem()
                                         ? QString::fromLatin1(m_window->activeFocusItem()->metaObject()->className())
                                         : QString())));
    }
    grab("up-by-space");
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(waitFor(m_window, [&] { return !shownDialog(); }));
}

QTEST_MAIN(tst_FileDialogsWindow)
#include "tst_filedialogswindow.moc"
