/*
 * Exercises saved workspaces from their files on disk up to the windows that show them. init()
 * gives each test, and each data row, fresh private folders and settings; most tests then build a
 * WorkspaceManager on them and judge it by return values, logged messages, signals and the JSON
 * left on disk. The later tests add one or two Window objects, so that a change travels from a
 * presenter through the manager into the file and on to the other window. Order matters: files
 * that should be found at start are written before initialize(), and the manager is declared
 * before the windows that keep a pointer to it, so it outlives them.
 */
#include "layoutpresenter.h"
#include "layoutworkspacepresenter.h"
#include "manualtime.h"
#include "messagecatcher.h"
#include "pagepresenter.h"
#include "pagespresenter.h"
#include "plotpresenter.h"
#include "privatefolders.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "workspacemanager.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The smallest page file used here: a root plot with no children. Saved edits are later looked up
// under the same "rootPresenter" key.
QJsonObject leafPage()
{
    return QJsonObject{{"rootPresenter", QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}}}};
}

// Puts the pages in the second entry of "subwindows" and leaves the first one empty, which is why
// the tests look at tabs(1). For example, layoutWith({"A"}, 3) gives layout mode 3 and subwindows
// [{}, {"pages": ["A"]}]. An empty list still writes "pages", as an empty array.
QJsonObject layoutWith(const QStringList &mainPages, int layoutMode = 2)
{
    return QJsonObject{
        {"object", "LayoutPresenter"},
        {"version", 4},
        {"layoutMode", layoutMode},
        {"subwindows", QJsonArray{QJsonObject{}, QJsonObject{{"pages", QJsonArray::fromStringList(mainPages)}}}}};
}

} // namespace

// A window as the entry code makes it: the layout presenter (primary flag set first), then its
// workspace presenter.
struct Window
{
    // Both pointers are borrowed, so the settings and the manager must outlive the window.
    Window(SettingsPresenter *settings, WorkspaceManager *manager, bool primary)
    {
        // The layout takes the timer over and no test keeps a handle to fire it, so the saves
        // counted below have to happen within the setter call itself.
        layout = std::make_unique<LayoutPresenter>(settings, std::make_unique<ManualTimer>());
        layout->set_isPrimaryWindow(primary);
        workspace = std::make_unique<LayoutWorkspacePresenter>(manager, layout.get());
    }
    // The index counts panes from 0, and at() requires it to be in range.
    QStringList tabs(int i) const { return layout->pagesPresenters().at(i)->tabNames(); }

    // Declared before the workspace presenter, which holds a raw pointer to it: members are
    // destroyed in reverse order, so the layout goes last.
    std::unique_ptr<LayoutPresenter> layout;
    std::unique_ptr<LayoutWorkspacePresenter> workspace;
};

class TestWorkspaces : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(), so the application name is set by the time any private
    // folder or settings object is made.
    void initTestCase() { PrivateFolders::nameApplication("PellarisWorkspacesTest"); }
    void init();
    void cleanup();

    void names_data();
    void names();
    void firstStartWithoutLayout();
    void firstStartMigratesStartupLayout();
    void settingNamingMissingWorkspaceFallsBack();
    void listSkipsFoldersWithoutLayout();
    void guards_data();
    void guards();
    void deleteNeverFollowsALink();
    void unsupportedVersions_data();
    void unsupportedVersions();
    void createEmitsSavedAndReplaces();

    void toasts_data();
    void toasts();
    void selectingShownWorkspaceDoesNothing();
    void createSwitchesToEmptyLayout();
    void renameShownWorkspaceKeepsIt();
    void noCurrentWorkspaceSavesNothing();
    void twoWindowsOnOneWorkspace();
    void otherWorkspaceIgnoresTheSave();
    void bothEditingOnePageKeepBothEdits();

private:
    // A workspace is a folder below this one, named after it, that holds a layout.json.
    QString folder() const { return m_folders->appData() + "/workspaces"; }
    // Writes the file directly instead of through the manager, so no name check is made and no
    // workspaceSaved is emitted. A failed check here marks the test as failed but returns only
    // from this helper; the caller carries on.
    void makeWorkspace(const QString &name, const QJsonObject &layout)
    {
        QVERIFY(PrivateFolders::writeJson(folder() + "/" + name + "/layout.json", layout));
    }

    std::unique_ptr<PrivateFolders> m_folders;
    std::unique_ptr<SettingsPresenter> m_settings;
};

// The folders come first, so that the settings start out in the new, empty ones. If the folders
// are not valid, the check returns early, m_settings stays null and Qt Test skips the test body.
void TestWorkspaces::init()
{
    m_folders = std::make_unique<PrivateFolders>();
    QVERIFY(m_folders->isValid());
    m_settings = std::make_unique<SettingsPresenter>();
}

// Tears down in the reverse order of init(), so the folders are still there while the settings
// object is destroyed.
void TestWorkspaces::cleanup()
{
    m_settings.reset();
    m_folders.reset();
}

// Two dots are refused as a whole name or as part of a climbing path, but accepted inside a name:
// "a..b" is valid while ".." is not.
void TestWorkspaces::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Race 1") << "Race 1" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow(".") << "." << false;
    QTest::newRow("..") << ".." << false;
    QTest::newRow("climbing") << "../../x" << false;
    // Each character is set between two valid letters, as in "a:b", so only that character can be
    // the reason for the refusal. It also appears in the row's label.
    for (const QString &c : {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"})
        QTest::newRow(qPrintable("holds " + c)) << "a" + c + "b" << false;
}

void TestWorkspaces::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(WorkspaceManager::isValidWorkspaceName(name), valid);
}

// With neither a workspace nor a start-up layout on disk, initialize() has to write "default"
// itself and make it current. The file is compared as parsed JSON, so its formatting does not
// matter.
void TestWorkspaces::firstStartWithoutLayout()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    QCOMPARE(manager.listWorkspaces(), QStringList{"default"});
    QCOMPARE(PrivateFolders::readJson(manager.workspaceLayoutPath("default")), WorkspaceManager::defaultLayoutJson());
    QCOMPARE(manager.currentWorkspaceName(), QString("default"));
}

void TestWorkspaces::firstStartMigratesStartupLayout()
{
    // Page A sets this layout apart from the built-in default, which opens no pages there, so the
    // comparison below can only pass if the start-up file was really taken over.
    const QJsonObject startup = layoutWith({"A"}, 4);
    QVERIFY(PrivateFolders::writeJson(m_folders->appData() + "/layout.json", startup));
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    QCOMPARE(PrivateFolders::readJson(manager.workspaceLayoutPath("default")), startup);
    // The start-up file is copied, not moved. The second half of the test depends on that, as it
    // migrates from the same file again.
    QVERIFY(QFile::exists(m_folders->appData() + "/layout.json"));
    // Once "default" is gone, the next start makes it again from the start-up file.
    makeWorkspace("Other", startup);
    // "Other" still exists at this point, so what brings "default" back is its own absence and not
    // an empty list of workspaces.
    QVERIFY(QDir(folder() + "/default").removeRecursively());
    WorkspaceManager next(m_settings.get());
    QVERIFY(next.initialize());
    // Upper case sorts before lower case here: "Other" precedes "default", which an order ignoring
    // case would turn round.
    QCOMPARE(next.listWorkspaces(), (QStringList{"Other", "default"}));
}

// Beta is written before Alpha on purpose: "first available" means first in the sorted list, not
// the first one made.
void TestWorkspaces::settingNamingMissingWorkspaceFallsBack()
{
    makeWorkspace("Beta", layoutWith({}));
    makeWorkspace("Alpha", layoutWith({}));
    m_settings->set_currentWorkspaceName("Gone");
    WorkspaceManager manager(m_settings.get());
    // Catches messages from here on, so the comparison below covers just what initialize() logs.
    MessageCatcher messages;
    QVERIFY(manager.initialize());
    QCOMPARE(manager.currentWorkspaceName(), QString("Alpha"));
    QCOMPARE(messages.messages(),
             QStringList{"warning: Saved workspace not found: \"Gone\" , falling back to first available"});
    // The fallback applies to the manager alone. The stored setting keeps the missing name, so a
    // start does not overwrite what was saved.
    QCOMPARE(m_settings->currentWorkspaceName(), QString("Gone"));
}

// Sets up two near misses: a folder with no layout.json in it, and a JSON file lying directly in
// the workspaces folder. Neither counts as a workspace.
void TestWorkspaces::listSkipsFoldersWithoutLayout()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    QVERIFY(QDir().mkpath(folder() + "/Empty"));
    QVERIFY(PrivateFolders::writeJson(folder() + "/plain.json", layoutWith({})));
    QCOMPARE(manager.listWorkspaces(), QStringList{"default"});
}

// "second" matters only to the rename rows. In a message, %1 stands for the workspaces folder,
// whose path is known only at run time and is filled in by guards().
void TestWorkspaces::guards_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("delete the current") << "delete"
                                        << "default"
                                        << ""
                                        << "Cannot delete currently active workspace";
    QTest::newRow("delete ..") << "delete"
                               << ".."
                               << ""
                               << "Invalid workspace name: \"..\"";
    QTest::newRow("delete climbing") << "delete"
                                     << "../../x"
                                     << ""
                                     << "Invalid workspace name: \"../../x\"";
    QTest::newRow("delete missing") << "delete"
                                    << "Nope"
                                    << ""
                                    << "Workspace directory does not exist: \"%1/Nope\"";
    QTest::newRow("create ..") << "create"
                               << ".."
                               << ""
                               << "Invalid workspace name: \"..\"";
    QTest::newRow("create climbing") << "create"
                                     << "../../x"
                                     << ""
                                     << "Invalid workspace name: \"../../x\"";
    QTest::newRow("save climbing") << "save"
                                   << "../../x"
                                   << ""
                                   << "Invalid workspace name: \"../../x\"";
    QTest::newRow("load climbing") << "load"
                                   << "../x"
                                   << ""
                                   << "Invalid workspace name: \"../x\"";
    // An empty name gets a message of its own instead of the one for invalid names.
    QTest::newRow("load empty") << "load"
                                << ""
                                << ""
                                << "Cannot load workspace with empty name";
    QTest::newRow("rename onto existing") << "rename"
                                          << "Spare"
                                          << "default"
                                          << "Workspace already exists: \"default\"";
    QTest::newRow("rename to climbing") << "rename"
                                        << "Spare"
                                        << "../x"
                                        << "Invalid new workspace name: \"../x\"";
    // The old name is reported as not found where the new one is reported as invalid, and the path
    // in the message keeps its ".." unresolved. The new name "y" is valid, so the refusal comes
    // from the old one.
    QTest::newRow("rename from climbing") << "rename"
                                          << "../x"
                                          << "y"
                                          << "Workspace not found: \"%1/../x\"";
}

// Each refused operation must return false, log exactly one warning and leave the disk as it was.
void TestWorkspaces::guards()
{
    QFETCH(QString, operation);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    // Gives the rename rows a source that exists, so that they fail on the new name and not on a
    // missing workspace.
    makeWorkspace("Spare", layoutWith({}));
    Window window(m_settings.get(), &manager, true);
    // Taken after the manager and the window are set up, so that files made by the setup do not
    // count as changes.
    const QStringList before = QDir(m_folders->root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList workspacesBefore = manager.listWorkspaces();
    MessageCatcher messages;
    bool result = true;
    if (operation == "delete")
        result = manager.deleteWorkspace(first);
    else if (operation == "create")
        result = manager.createWorkspace(first);
    else if (operation == "save")
        result = manager.saveWorkspace(first, window.layout.get());
    else if (operation == "load")
        result = manager.loadWorkspace(first, window.layout.get());
    else
        result = manager.renameWorkspace(first, second);
    QVERIFY(!result);
    // Joining the messages makes a second, unexpected one fail the comparison too. replace()
    // leaves rows without %1 unchanged, where arg() would log a warning of its own about the
    // missing place marker.
    QCOMPARE(messages.messages().join("\n"), "warning: " + QString(message).replace("%1", folder()));
    QCOMPARE(manager.listWorkspaces(), workspacesBefore);
    QCOMPARE(QDir(m_folders->root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Seen from the workspaces folder, "../x" would land here, below the root, where the listing
    // above does not look because it covers only the root's own entries.
    QVERIFY(!QFile::exists(m_folders->appData() + "/x"));
}

// A link inside the workspaces folder leads to a folder outside it. Neither deleting nor saving by
// the link's name may reach the target, whose layout.json has to survive.
void TestWorkspaces::deleteNeverFollowsALink()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    makeWorkspace("Spare", layoutWith({}));
    const QString outside = m_folders->root() + "/outside";
    QVERIFY(PrivateFolders::writeJson(outside + "/layout.json", layoutWith({})));
    QVERIFY(QFile::link(outside, folder() + "/Linked"));
    QVERIFY(!manager.deleteWorkspace("Linked"));
    QVERIFY(!manager.saveWorkspace("Linked", nullptr));
    QVERIFY(QFile::exists(outside + "/layout.json"));
    // An ordinary workspace can still be deleted, which ties the refusals above to the link.
    QVERIFY(manager.deleteWorkspace("Spare"));
    // The link stays in the list, since a layout.json can be found through it.
    QCOMPARE(manager.listWorkspaces(), (QStringList{"Linked", "default"}));
}

// The two rows take different paths: the number 5 is readable but not supported, while the text
// "4" does not count as a version at all, although it spells the accepted one. Here %1 is the
// layout file, not the folder as in guards().
void TestWorkspaces::unsupportedVersions_data()
{
    QTest::addColumn<QJsonValue>("version");
    QTest::addColumn<QString>("message");
    QTest::newRow("5") << QJsonValue(5) << "Unsupported version 5 in workspace file: \"%1\"";
    QTest::newRow("text 4") << QJsonValue("4") << "Missing or invalid version in workspace file: \"%1\"";
}

void TestWorkspaces::unsupportedVersions()
{
    QFETCH(QJsonValue, version);
    QFETCH(QString, message);
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    QJsonObject doc = layoutWith({});
    // Everything else in the document stays valid, so the version alone decides the outcome.
    doc["version"] = version;
    makeWorkspace("Odd", doc);
    WorkspaceRecord record;
    MessageCatcher messages;
    QVERIFY(!manager.readWorkspace("Odd", record));
    QCOMPARE(messages.messages(), QStringList{"warning: " + message.arg(manager.workspaceLayoutPath("Odd"))});
}

// At this level, creating a workspace under an existing name replaces it: "Full" loses page A and
// ends up with the default layout. The window's presenter is stricter and refuses such a name, as
// toasts() checks.
void TestWorkspaces::createEmitsSavedAndReplaces()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    makeWorkspace("Full", layoutWith({"A"}));
    // Attached after initialize(), so that saving "default" at first start cannot add to the
    // count.
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    QVERIFY(manager.createWorkspace("Race 1"));
    QVERIFY(manager.createWorkspace("Full"));
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).at(0).toString(), QString("Race 1"));
    QCOMPARE(PrivateFolders::readJson(manager.workspaceLayoutPath("Full")), WorkspaceManager::defaultLayoutJson());
}

// Only a name already in use gives a warning; the other failures give errors. The type is stored
// as an int because that is how it is read back from the recorded signal.
void TestWorkspaces::toasts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::newRow("create existing") << "create"
                                     << "default"
                                     << "A workspace named “default” already exists." << int(ToastManager::Warning);
    QTest::newRow("create a:b") << "create"
                                << "a:b"
                                << "Failed to create workspace “a:b”." << int(ToastManager::Error);
    QTest::newRow("delete shown") << "delete"
                                  << "default"
                                  << "Failed to delete workspace “default”." << int(ToastManager::Error);
    QTest::newRow("rename missing") << "rename"
                                    << "Nope"
                                    << "Failed to rename workspace “Nope”." << int(ToastManager::Error);
    QTest::newRow("select missing") << "select"
                                    << "Nope"
                                    << "Failed to load workspace “Nope”." << int(ToastManager::Error);
}

// Goes through the window's presenter, which turns a refusal into a single toast. The shown
// workspace and the list must come out unchanged.
void TestWorkspaces::toasts()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, type);
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    makeWorkspace("Spare", layoutWith({}));
    Window window(m_settings.get(), &manager, true);
    // The toast manager is one instance shared by all rows, so each row attaches its own spy and
    // counts just the toasts it causes.
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    MessageCatcher messages;
    if (operation == "create")
        window.workspace->createWorkspace(name);
    else if (operation == "delete")
        window.workspace->deleteWorkspace(name);
    else if (operation == "rename")
        window.workspace->renameWorkspace(name, "New");
    else
        window.workspace->selectWorkspace(name);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), text);
    QCOMPARE(toasts.at(0).at(1).toInt(), type);
    QCOMPARE(toasts.at(0).at(2).toInt(), 6000);
    QCOMPARE(window.workspace->currentWorkspaceName(), QString("default"));
    // "New", the target of the rename row, must not turn up here.
    QCOMPARE(manager.listWorkspaces(), (QStringList{"Spare", "default"}));
}

// Choosing the workspace already shown must neither save nor reload it. Counts cannot be negative,
// so a sum of 0 means both are 0.
void TestWorkspaces::selectingShownWorkspaceDoesNothing()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    Window window(m_settings.get(), &manager, true);
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    QSignalSpy loaded(window.workspace.get(), &LayoutWorkspacePresenter::workspaceLoaded);
    window.workspace->selectWorkspace("default");
    QCOMPARE(saved.size() + loaded.size(), 0);
}

void TestWorkspaces::createSwitchesToEmptyLayout()
{
    // The page file has to exist before the window is made, because the window opens page A from
    // its layout right away.
    QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/A.klp", leafPage()));
    makeWorkspace("default", layoutWith({"A"}, 3));
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    Window window(m_settings.get(), &manager, true);
    QCOMPARE(window.tabs(1), QStringList{"A"});
    // Moves the window away from the values of a new layout: laps on, pane 2, and mode 3 from the
    // file. The checks for laps off, pane 1 and mode 1 then show a real reset.
    window.layout->set_showLaps(true);
    window.layout->set_selectedSubWindowIndex(2);
    window.workspace->createWorkspace("Race 1");
    // The name is held in four places, the two presenters, the manager and the settings, and a
    // switch in the primary window has to update them all.
    QCOMPARE(window.workspace->currentWorkspaceName(), QString("Race 1"));
    QCOMPARE(window.layout->currentWorkspaceName(), QString("Race 1"));
    QCOMPARE(manager.currentWorkspaceName(), QString("Race 1"));
    QCOMPARE(m_settings->currentWorkspaceName(), QString("Race 1"));
    QVERIFY(window.tabs(1).isEmpty());
    QCOMPARE(window.layout->layoutMode(), 1);
    QVERIFY(!window.layout->showLaps());
    QCOMPARE(window.layout->selectedSubWindowIndex(), 1);
    QCOMPARE(window.workspace->workspaceNames(), (QStringList{"Race 1", "default"}));
    QCOMPARE(window.workspace->workspacesList()->stringList(), (QStringList{"Race 1", "default"}));
}

// Renaming a workspace that is not shown leaves the current name alone. Renaming the shown one
// carries the new name to the window, the manager and the settings.
void TestWorkspaces::renameShownWorkspaceKeepsIt()
{
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    makeWorkspace("Spare", layoutWith({}));
    Window window(m_settings.get(), &manager, true);
    window.workspace->renameWorkspace("Spare", "Spare 2");
    QCOMPARE(window.workspace->currentWorkspaceName(), QString("default"));
    window.workspace->renameWorkspace("default", "Main");
    QCOMPARE(window.workspace->currentWorkspaceName(), QString("Main"));
    QCOMPARE(manager.currentWorkspaceName(), QString("Main"));
    QCOMPARE(m_settings->currentWorkspaceName(), QString("Main"));
    QCOMPARE(window.workspace->workspaceNames(), (QStringList{"Main", "Spare 2"}));
}

void TestWorkspaces::noCurrentWorkspaceSavesNothing()
{
    // Built without settings, so clearing the name below has no stored setting to change.
    WorkspaceManager manager(nullptr);
    QVERIFY(manager.initialize());
    // Has to follow initialize(), which picks a current workspace itself, and to precede the
    // window, which should start with none.
    manager.setCurrentWorkspaceName(QString());
    Window window(m_settings.get(), &manager, true);
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    window.layout->set_layoutMode(1);
    QCOMPARE(saved.size(), 0);
}

// Window a saves, and window b, showing the same workspace, takes the new layout over at once.
// What belongs to b alone, its selected pane, must survive that.
void TestWorkspaces::twoWindowsOnOneWorkspace()
{
    QVERIFY(PrivateFolders::writeJson(m_folders->pages() + "/A.klp", leafPage()));
    makeWorkspace("default", layoutWith({"A"}, 3));
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    Window a(m_settings.get(), &manager, true);
    Window b(m_settings.get(), &manager, false);
    // Done before the spy is attached, so that any save it causes is not counted.
    b.layout->set_selectedSubWindowIndex(3);
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    // The setter accounts for one emission; a second would mean that a had loaded its own file
    // again.
    QSignalSpy aLoaded(a.layout.get(), &LayoutPresenter::horisontalSplitRatioChanged);
    a.layout->set_horisontalSplitRatio(0.25);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(aLoaded.size(), 1); // A did not reload its own save
    QCOMPARE(b.layout->horisontalSplitRatio(), 0.25);
    QCOMPARE(b.layout->selectedSubWindowIndex(), 3);
    QCOMPARE(b.tabs(1), QStringList{"A"});
    QCOMPARE(PrivateFolders::readJson(manager.workspaceLayoutPath("default")).value("horisontalSplitRatio").toDouble(),
             0.25);
    // A page made in A and placed in the shared workspace opens in B too.
    QVERIFY(a.layout->createPage());
    QCOMPARE(b.tabs(1), (QStringList{"A", "New Page"}));
}

void TestWorkspaces::otherWorkspaceIgnoresTheSave()
{
    makeWorkspace("default", layoutWith({}, 3));
    makeWorkspace("Other", layoutWith({}, 3));
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    Window a(m_settings.get(), &manager, true);
    Window b(m_settings.get(), &manager, false);
    b.workspace->selectWorkspace("Other");
    QCOMPARE(manager.currentWorkspaceName(), QString("default")); // only the primary's switch is remembered
    a.layout->set_horisontalSplitRatio(0.25);
    // The layouts written above hold no ratio, so 0.5 is the value b started with. A save of
    // "default" concerns only windows that show "default".
    QCOMPARE(b.layout->horisontalSplitRatio(), 0.5);
}

// Each window holds its own presenter for the same page file. An edit must reach the file and then
// the other window before that one saves; otherwise its older tree would overwrite the edit.
void TestWorkspaces::bothEditingOnePageKeepBothEdits()
{
    const QString path = m_folders->pages() + "/Shared.klp";
    QVERIFY(PrivateFolders::writeJson(path, leafPage()));
    makeWorkspace("default", layoutWith({"Shared"}, 1));
    WorkspaceManager manager(m_settings.get());
    QVERIFY(manager.initialize());
    Window a(m_settings.get(), &manager, true);
    Window b(m_settings.get(), &manager, false);
    PagePresenter *pageA = a.layout->findPageByName("Shared");
    PagePresenter *pageB = b.layout->findPageByName("Shared");
    QVERIFY(pageA && pageB && pageA != pageB);
    pageA->rootPlot()->addChannel(5);
    // The step everything rests on: b has taken in the channel before it makes an edit of its own.
    // rootPlot() is asked for anew each time, because re-reading a page may replace its tree.
    QCOMPARE(pageB->rootPlot()->channelSettingsCount(), 1);
    pageB->rootPlot()->set_showYAxis(false);
    QCOMPARE(pageA->rootPlot()->channelSettingsCount(), 1);
    QVERIFY(!pageA->rootPlot()->showYAxis());
    const QJsonObject root = PrivateFolders::readJson(path).value("rootPresenter").toObject();
    QCOMPARE(root.value("channelSettings").toArray().size(), 1);
    // The fallback is true, so a missing key fails the check as well; the value must really have
    // been written as false.
    QCOMPARE(root.value("showYAxis").toBool(true), false);
    // B's pane shows the re-read tree, and its window's channel sets follow.
    QCOMPARE(b.layout->pagesPresenters().at(1)->currentPage()->rootPlot(), pageB->rootPlot());
    // Channel 5 was added in window a only, so b can know of it only through the re-read page.
    QVERIFY(b.layout->normalFidelityPlottedChannelIds().contains(KavoriId(5)));
}

QTEST_GUILESS_MAIN(TestWorkspaces)
#include "tst_workspaces.moc"
