#include "leftoversaves.h"
#include "replacefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// What saves cut short by a kill leave goes at the next start: the copies this program's saves
// name as their own, in the program's own folders and only there. A file of the user's, whatever
// its name looks like, and any copy newer than the start, stays.
class TestLeftoverSaves : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyOwnOldCopies_data();
    void removesOnlyOwnOldCopies();
    void savesNameTheirCopiesSo();
};

void TestLeftoverSaves::removesOnlyOwnOldCopies_data()
{
    QTest::addColumn<QString>("path"); // under the data folder; "~/" is the home folder
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<bool>("newerThanStart");
    QTest::addColumn<bool>("removed");

    QTest::newRow("start-up layout") << ".layout.json.pellaris-save-XoVPPp" << false << false << true;
    QTest::newRow("client configuration") << ".client.bin.pellaris-save-UBFpXO" << false << false << true;
    QTest::newRow("style") << ".style.pellaris-save-AbCdEf" << false << false << true;
    QTest::newRow("workspace") << "workspaces/default/.layout.json.pellaris-save-QwErTy" << false << false << true;
    QTest::newRow("other workspace") << "workspaces/Race day/.layout.json.pellaris-save-a1B2c3" << false << false
                                     << true;
    QTest::newRow("page") << "pages/.Lap times.klp.pellaris-save-ZxCvBn" << false << false << true;
    QTest::newRow("settings file") << "~/.config/Kavori/.Pellaris.conf.pellaris-save-k9Lm0p" << false << false << true;

    // Another instance's save may be under way.
    QTest::newRow("layout, newer than the start") << ".layout.json.pellaris-save-XoVPPp" << false << true << false;
    QTest::newRow("page, newer than the start")
        << "pages/.Lap times.klp.pellaris-save-ZxCvBn" << false << true << false;
    // Named as a copy, but a link: whatever it points at is not the program's to remove.
    QTest::newRow("symlink") << ".layout.json.pellaris-save-XoVPPp" << true << false << false;
    // The user's own backups, whatever they look like.
    QTest::newRow("layout backup") << "layout.json.backup" << false << false << false;
    QTest::newRow("client configuration backup") << "client.bin.bak" << false << false << false;
    QTest::newRow("page backup") << "pages/My Page.klp.backup" << false << false << false;
    QTest::newRow("six letters after the layout") << "layout.json.XoVPPp" << false << false << false;
    QTest::newRow("six letters after a page") << "pages/Lap times.klp.ZxCvBn" << false << false << false;
    QTest::newRow("six letters after a workspace")
        << "workspaces/default/layout.json.QwErTy" << false << false << false;
    QTest::newRow("not hidden") << "layout.json.pellaris-save-XoVPPp" << false << false << false;
    QTest::newRow("five characters") << ".layout.json.pellaris-save-XoVPP" << false << false << false;
    QTest::newRow("not letters or digits") << ".layout.json.pellaris-save-XoV-Pp" << false << false << false;
    QTest::newRow("the layout itself") << "layout.json" << false << false << false;
    QTest::newRow("preferences journal") << "channels-prefs.db-journal" << false << false << false;
    // Beside the settings file only its own copies: the folder is shared with other programs.
    QTest::newRow("other program's settings copy")
        << "~/.config/Kavori/.Other.conf.pellaris-save-k9Lm0p" << false << false << false;
    QTest::newRow("settings backup") << "~/.config/Kavori/Pellaris.conf.backup" << false << false << false;
    // The user's own folders are never looked at; a sidecar's copy goes when its log is opened.
    QTest::newRow("sidecar copy beside a log")
        << "~/Documents/Logs/.race.kly.pellaris-save-a1b2c3" << false << false << false;
    QTest::newRow("user file beside a log") << "~/Documents/Logs/foo.csv.a1b2c3" << false << false << false;
    QTest::newRow("tracks") << "tracks/.layout.json.pellaris-save-AbCdEf" << false << false << false;
}

void TestLeftoverSaves::removesOnlyOwnOldCopies()
{
    QFETCH(QString, path);
    QFETCH(bool, symlink);
    QFETCH(bool, newerThanStart);
    QFETCH(bool, removed);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString data = home.filePath(".local/share/Kavori/Pellaris");
    const QString settings = home.filePath(".config/Kavori/Pellaris.conf");
    const QString file = path.startsWith("~/") ? home.filePath(path.mid(2)) : data + '/' + path;
    // The folders the program keeps, and a file of its own beside the copy.
    for (const QString &folder : {data + "/workspaces/default", data + "/pages", QFileInfo(file).absolutePath()})
        QVERIFY(QDir().mkpath(folder));
    const QString kept = QFileInfo(file).absolutePath() + "/layout.json";
    const QString linked = home.filePath("linked.json");
    const QDateTime started = QDateTime::currentDateTime();
    for (const QString &name : {symlink ? linked : file, kept}) {
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write("{}") == 2 && out.flush());
        QVERIFY(out.setFileTime(started.addSecs(newerThanStart ? 60 : -3600), QFileDevice::FileModificationTime));
    }
    if (symlink)
        QVERIFY(QFile::link(linked, file));

    removeLeftoverSaves(data, settings, started);
    QCOMPARE(!QFileInfo(file).exists() && !QFileInfo(file).isSymLink(), removed);
    QVERIFY(file == kept || QFile::exists(kept));
    QVERIFY(!symlink || QFile::exists(linked));
}

// The clean-up knows the copies by the name the save itself gives them.
void TestLeftoverSaves::savesNameTheirCopiesSo()
{
    QString copy = saveCopyTemplate(QStringLiteral("Lap times.klp"));
    QVERIFY(copy.endsWith("XXXXXX"));
    copy.replace(copy.size() - 6, 6, QStringLiteral("a1B2c3"));
    QVERIFY(isSaveCopyName(copy));
    QVERIFY(isSaveCopyName(copy, QStringLiteral("Lap times.klp")));
    QVERIFY(!isSaveCopyName(copy, QStringLiteral("Lap.klp")));
}

QTEST_GUILESS_MAIN(TestLeftoverSaves)
#include "tst_leftoversaves.moc"
