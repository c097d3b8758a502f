#include "leftoversaves.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// What saves cut short by a kill leave goes at the next start, from the program's own folders and
// only there; anything else, and any copy newer than the start, stays.
class TestLeftoverSaves : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyOldCopiesOfSavedFiles_data();
    void removesOnlyOldCopiesOfSavedFiles();
};

void TestLeftoverSaves::removesOnlyOldCopiesOfSavedFiles_data()
{
    QTest::addColumn<QString>("path"); // under the data folder; "~/" is the home folder
    QTest::addColumn<bool>("newerThanStart");
    QTest::addColumn<bool>("removed");

    QTest::newRow("start-up layout") << "layout.json.XoVPPp" << false << true;
    QTest::newRow("client configuration") << "client.bin.UBFpXO" << false << true;
    QTest::newRow("style") << "style.AbCdEf" << false << true;
    QTest::newRow("workspace") << "workspaces/default/layout.json.QwErTy" << false << true;
    QTest::newRow("other workspace") << "workspaces/Race day/layout.json.a1B2c3" << false << true;
    QTest::newRow("page") << "pages/Lap times.klp.ZxCvBn" << false << true;

    // Another instance's save may be under way.
    QTest::newRow("layout, newer than the start") << "layout.json.XoVPPp" << true << false;
    QTest::newRow("page, newer than the start") << "pages/Lap times.klp.ZxCvBn" << true << false;
    // The saved files themselves, and names the program does not save there.
    QTest::newRow("the layout itself") << "layout.json" << false << false;
    QTest::newRow("the page itself") << "pages/Lap times.klp" << false << false;
    QTest::newRow("user file beside the layout") << "foo.csv.a1b2c3" << false << false;
    QTest::newRow("other case") << "Layout.json.XoVPPp" << false << false;
    QTest::newRow("five characters") << "layout.json.XoVPP" << false << false;
    QTest::newRow("seven characters") << "layout.json.XoVPPpq" << false << false;
    QTest::newRow("not six letters or digits") << "layout.json.XoV-Pp" << false << false;
    QTest::newRow("preferences database") << "channels-prefs.db.AbCdEf" << false << false;
    QTest::newRow("client configuration in a workspace") << "workspaces/default/client.bin.UBFpXO" << false << false;
    QTest::newRow("layout in the workspaces folder") << "workspaces/layout.json.QwErTy" << false << false;
    QTest::newRow("layout in the page folder") << "pages/layout.json.AbCdEf" << false << false;
    QTest::newRow("page in the data folder") << "Lap times.klp.ZxCvBn" << false << false;
    QTest::newRow("tracks") << "tracks/layout.json.AbCdEf" << false << false;
    // The user's own folders are never looked at.
    QTest::newRow("user file beside a log") << "~/Documents/Logs/foo.csv.a1b2c3" << false << false;
    QTest::newRow("layout's name beside a log") << "~/Documents/Logs/layout.json.XoVPPp" << false << false;
    QTest::newRow("page's name among the user's") << "~/Documents/Pages/Lap.klp.ZxCvBn" << false << false;
}

void TestLeftoverSaves::removesOnlyOldCopiesOfSavedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, newerThanStart);
    QFETCH(bool, removed);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString data = home.filePath(".local/share/Kavori/Pellaris");
    const QString file = path.startsWith("~/") ? home.filePath(path.mid(2)) : data + '/' + path;
    // The folders the program keeps, and a file of its own beside the copy.
    for (const QString &folder : {data + "/workspaces/default", data + "/pages", QFileInfo(file).absolutePath()})
        QVERIFY(QDir().mkpath(folder));
    const QString kept = QFileInfo(file).absolutePath() + "/layout.json";
    const QDateTime started = QDateTime::currentDateTime();
    for (const QString &name : {file, kept}) {
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write("{}") == 2 && out.flush());
        QVERIFY(out.setFileTime(started.addSecs(newerThanStart ? 60 : -3600), QFileDevice::FileModificationTime));
    }

    removeLeftoverSaves(data, started);
    QCOMPARE(!QFile::exists(file), removed);
    QVERIFY(file == kept || QFile::exists(kept));
}

QTEST_GUILESS_MAIN(TestLeftoverSaves)
#include "tst_leftoversaves.moc"
