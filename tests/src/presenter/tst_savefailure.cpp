#include "filesizelimit.h"
#include "layoutpresenter.h"
#include "manualtime.h"
#include "messagecatcher.h"
#include "pagepresenter.h"
#include "privatefolders.h"
#include "savedfile.h"
#include "settingspresenter.h"
#include "workspacemanager.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

// A write that runs out of room part way: every file of the user's work keeps its old bytes, and
// the failure is reported rather than taken for a save.
class TestSaveFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrivateFolders::nameApplication("PellarisSaveFailureTest"); }
    void failedSavesKeepOldFiles();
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
    QVERIFY(!oldPage.isEmpty() && !oldLayout.isEmpty() && !oldWorkspace.isEmpty());
    PagePresenter *page = layout.findPageByName("P");
    QVERIFY(page);

    QVERIFY(folders.isValid());
    QSignalSpy saved(&manager, &WorkspaceManager::workspaceSaved);
    MessageCatcher messages;
    {
        FileSizeLimit limit(16);
        QVERIFY(limit.ok);
        QVERIFY(!page->set_previewChannelId(7) || !page->saveToDisk());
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
    QCOMPARE(QDir(folders.pages()).entryList(QDir::Files | QDir::Hidden), QStringList{"P.klp"});
}

void TestSaveFailure::helperWritesWhole()
{
    PrivateFolders folders;
    const QString path = folders.root() + "/f.json";
    QVERIFY(saveJsonFile(path, QJsonObject{{"a", 1}}));
    QCOMPARE(PrivateFolders::readJson(path), (QJsonObject{{"a", 1}}));
    QVERIFY(copyFileWhole(path, folders.root() + "/g.json"));
    QCOMPARE(PrivateFolders::readAll(folders.root() + "/g.json"), PrivateFolders::readAll(path));
    MessageCatcher messages;
    QVERIFY(!saveFileWhole(folders.root() + "/no/such/folder/f", "x"));
    QVERIFY(!copyFileWhole(folders.root() + "/missing", folders.root() + "/h"));
    QVERIFY(!QFile::exists(folders.root() + "/h"));
    QCOMPARE(messages.messages().size(), 2);
}

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
