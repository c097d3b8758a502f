/*
 * Makes writes fail under a file size limit or in a read-only folder and checks that files saved
 * earlier keep their old bytes. The two failure tests share one course: save once successfully,
 * remember the bytes, change the layout, make saving fail within a block, then compare after the
 * block has ended. They need root and are skipped otherwise. The first looks at the log and at
 * leftover files, the second at the toasts shown to the user. The last test calls the helpers that
 * write and copy whole files directly.
 */
#include "filesizelimit.h"
#include "layoutpresenter.h"
#include "manualtime.h"
#include "messagecatcher.h"
#include "pagepresenter.h"
#include "permissionsbindroot.h"
#include "privatefolders.h"
#include "savedfile.h"
#include "savefailurenotices.h"
#include "settingspresenter.h"
#include "toastmanager.h"
#include "workspacemanager.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A write that runs out of room part way: every file of the user's work keeps its old bytes, and
// the failure is reported rather than taken for a save.
class TestSaveFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrivateFolders::nameApplication("PellarisSaveFailureTest"); }
    void failedSavesKeepOldFiles();
    void failedSavesTellTheUserOnce_data();
    void failedSavesTellTheUserOnce();
    void helperWritesWhole();
};

void TestSaveFailure::failedSavesKeepOldFiles()
{
    if (geteuid() != 0)
        QSKIP("needs root, so that nothing but the size limit can refuse a write");
    PrivateFolders folders;
    const QString pagePath = folders.pages() + "/P.klp";
    QVERIFY(PrivateFolders::writeJson(
        pagePath, QJsonObject{{"rootPresenter", QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}}}}));
    SettingsPresenter settings;
    WorkspaceManager manager(&settings);
    QVERIFY(manager.initialize());
    LayoutPresenter layout(&settings, std::make_unique<ManualTimer>());
    QVERIFY(layout.saveStartupLayout());
    const QByteArray oldPage = PrivateFolders::readAll(pagePath);
    const QByteArray oldLayout = PrivateFolders::readAll(layout.layoutFullPathAndFilename());
    const QByteArray oldWorkspace = PrivateFolders::readAll(manager.workspaceLayoutPath("default"));
    // An empty snapshot would let the comparisons at the end pass without proving much.
    // initialize() has already left a file for the default workspace, so that one is checked here
    // too.
    QVERIFY(!oldPage.isEmpty() && !oldLayout.isEmpty() && !oldWorkspace.isEmpty());
    PagePresenter *page = layout.findPageByName("P");
    QVERIFY(page);

    QVERIFY(folders.isValid());
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    MessageCatcher messages;
    {
        FileSizeLimit limit(16);
        QVERIFY(limit.ok);
        // Either the setter itself reports failure, or it accepts the 7 and saveToDisk() must then
        // fail; saveToDisk() is not called in the first case.
        QVERIFY(!page->set_previewChannelId(7) || !page->saveToDisk());
        // The new ratio makes the layout differ from the saved one, so an overwrite would show up
        // in the bytes.
        layout.set_horisontalSplitRatio(0.2);
        QVERIFY(!layout.saveStartupLayout());
        QVERIFY(!manager.saveWorkspace("default", &layout));
        QVERIFY(!layout.createPage());
    }
    QCOMPARE(saved.size(), 0);
    QCOMPARE(PrivateFolders::readAll(pagePath), oldPage);
    QCOMPARE(PrivateFolders::readAll(layout.layoutFullPathAndFilename()), oldLayout);
    QCOMPARE(PrivateFolders::readAll(manager.workspaceLayoutPath("default")), oldWorkspace);
    QVERIFY(!QFile::exists(folders.pages() + "/New Page.klp"));
    const QString log = messages.messages().join('\n');
    QVERIFY2(log.contains("Failed to save page \"" + pagePath + "\""), qPrintable(log));
    QVERIFY2(log.contains(layout.layoutFullPathAndFilename()), qPrintable(log));
    QVERIFY2(log.contains("Failed to open workspace file for writing: \"" + manager.workspaceLayoutPath("default")),
             qPrintable(log));
    // Listing hidden files as well catches a temporary file left behind by a failed save.
    QCOMPARE(QDir(folders.pages()).entryList(QDir::Files | QDir::Hidden), QStringList{"P.klp"});
}

void TestSaveFailure::failedSavesTellTheUserOnce_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only data folder") << false << "Permission denied";
    QTest::newRow("full data folder") << true << "File too large";
}

// Saves that run in the background tell the user that they fail, once for each kind of file, with
// the reason; the files saved before stay whole.
void TestSaveFailure::failedSavesTellTheUserOnce()
{
    QFETCH(bool, full);
    QFETCH(QString, reason);
    if (geteuid() != 0)
        QSKIP("needs root, to drop its right to write or to limit file sizes");
    PrivateFolders folders;
    SettingsPresenter settings;
    WorkspaceManager manager(&settings);
    QVERIFY(manager.initialize());
    LayoutPresenter layout(&settings, std::make_unique<ManualTimer>());
    QVERIFY(layout.saveStartupLayout());
    const QString layoutPath = layout.layoutFullPathAndFilename();
    const QString workspacePath = manager.workspaceLayoutPath("default");
    const QByteArray oldLayout = PrivateFolders::readAll(layoutPath);
    const QByteArray oldWorkspace = PrivateFolders::readAll(workspacePath);
    layout.set_horisontalSplitRatio(0.2);

    // The notices are shared by the whole process and appear once for each kind of file, so
    // failures from an earlier row or test would otherwise use them up.
    SaveFailureNotices::instance().reset();
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    const QStringList folderPaths{QFileInfo(layoutPath).absolutePath(), QFileInfo(workspacePath).absolutePath()};
    {
        // Both pointers live outside the branch so that the chosen obstacle lasts through the
        // attempts. It ends with the block, before the folder modes are restored and the files
        // compared.
        std::unique_ptr<FileSizeLimit> limit;
        std::unique_ptr<PermissionsBindRoot> bound;
        if (full) {
            limit = std::make_unique<FileSizeLimit>(16);
            QVERIFY(limit->ok);
        } else {
            // Mode 0555 takes away the write bit, but root normally passes over it, so bound must
            // exist before the attempts for the mode to count.
            for (const QString &folder : folderPaths)
                QCOMPARE(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
            bound = std::make_unique<PermissionsBindRoot>();
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!layout.saveStartupLayout());
            QVERIFY(!manager.saveWorkspace("default", &layout));
        }
    }
    for (const QString &folder : folderPaths)
        ::chmod(folder.toLocal8Bit().constData(), 0755);
    // Two attempts at two saves make four failures, but the second attempt repeats the kinds
    // already reported, so two toasts remain: layout first, then workspace.
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("The window layout cannot be saved to layout.json: %1. The layout saved before stays as it "
                            "was.")
                 .arg(reason));
    QCOMPARE(toasts.at(1).at(0).toString(),
             QStringLiteral("The workspace \"default\" cannot be saved to layout.json: %1. The workspace saved before "
                            "stays as it "
                            "was.")
                 .arg(reason));
    QCOMPARE(toasts.at(0).at(1).toInt(), int(ToastManager::Error));
    QCOMPARE(PrivateFolders::readAll(layoutPath), oldLayout);
    QCOMPARE(PrivateFolders::readAll(workspacePath), oldWorkspace);
}

void TestSaveFailure::helperWritesWhole()
{
    PrivateFolders folders;
    const QString path = folders.root() + "/f.json";
    QVERIFY(saveJsonFile(path, QJsonObject{{"a", 1}}));
    // The extra parentheses keep the comma inside the braces from being read as a macro argument
    // separator.
    QCOMPARE(PrivateFolders::readJson(path), (QJsonObject{{"a", 1}}));
    QVERIFY(copyFileWhole(path, folders.root() + "/g.json"));
    QCOMPARE(PrivateFolders::readAll(folders.root() + "/g.json"), PrivateFolders::readAll(path));
    // Set up after the successful writes, so the count of 2 comes from the two failures below, one
    // message each.
    MessageCatcher messages;
    QVERIFY(!saveFileWhole(folders.root() + "/no/such/folder/f", "x"));
    QVERIFY(!copyFileWhole(folders.root() + "/missing", folders.root() + "/h"));
    // A missing source must not leave an empty target behind.
    QVERIFY(!QFile::exists(folders.root() + "/h"));
    QCOMPARE(messages.messages().size(), 2);
}

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
