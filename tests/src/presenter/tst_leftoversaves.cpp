#include "leftoversaves.h"
#include "privatefolders.h"
#include "replacefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is at a path the clean-up looks at.
enum class Form {
    AsSaved, // as a save leaves it
    Symlink, // a link to it
    OtherUsers, // as a save leaves it, another user's
};

bool setModified(const QString &path, const QDateTime &time)
{
    const timespec when{time.toSecsSinceEpoch(), 0};
    const timespec times[2] = {when, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Form)

// What saves cut short by a kill leave goes at the next start: the copies this program's saves
// name as their own, in the program's own folders and only there, and the scratch folders of the
// settings' saves. A file of the user's, whatever its name looks like, and any copy newer than the
// start, stays.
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
    // Under the data folder; "~/" is the home folder, "%run/" and "%tmp/" two folders the settings'
    // scratch folders are made in. A path ending in "/" is a folder holding a copy of the settings.
    QTest::addColumn<QString>("path");
    QTest::addColumn<Form>("form");
    QTest::addColumn<bool>("newerThanStart");
    QTest::addColumn<bool>("removed");

    QTest::newRow("start-up layout") << ".layout.json.pellaris-save-XoVPPp" << Form::AsSaved << false << true;
    QTest::newRow("client configuration") << ".client.bin.pellaris-save-UBFpXO" << Form::AsSaved << false << true;
    QTest::newRow("style") << ".style.pellaris-save-AbCdEf" << Form::AsSaved << false << true;
    QTest::newRow("workspace") << "workspaces/default/.layout.json.pellaris-save-QwErTy" << Form::AsSaved << false
                               << true;
    QTest::newRow("other workspace") << "workspaces/Race day/.layout.json.pellaris-save-a1B2c3" << Form::AsSaved
                                     << false << true;
    QTest::newRow("page") << "pages/.Lap times.klp.pellaris-save-ZxCvBn" << Form::AsSaved << false << true;
    QTest::newRow("settings file") << "~/.config/Kavori/.Pellaris.conf.pellaris-save-k9Lm0p" << Form::AsSaved << false
                                   << true;

    // Another instance's save may be under way.
    QTest::newRow("layout, newer than the start")
        << ".layout.json.pellaris-save-XoVPPp" << Form::AsSaved << true << false;
    QTest::newRow("page, newer than the start")
        << "pages/.Lap times.klp.pellaris-save-ZxCvBn" << Form::AsSaved << true << false;
    // Named as a copy, but a link: whatever it points at is not the program's to remove.
    QTest::newRow("symlink") << ".layout.json.pellaris-save-XoVPPp" << Form::Symlink << false << false;
    // The user's own backups, whatever they look like.
    QTest::newRow("layout backup") << "layout.json.backup" << Form::AsSaved << false << false;
    QTest::newRow("client configuration backup") << "client.bin.bak" << Form::AsSaved << false << false;
    QTest::newRow("page backup") << "pages/My Page.klp.backup" << Form::AsSaved << false << false;
    QTest::newRow("six letters after the layout") << "layout.json.XoVPPp" << Form::AsSaved << false << false;
    QTest::newRow("six letters after a page") << "pages/Lap times.klp.ZxCvBn" << Form::AsSaved << false << false;
    QTest::newRow("six letters after a workspace")
        << "workspaces/default/layout.json.QwErTy" << Form::AsSaved << false << false;
    QTest::newRow("not hidden") << "layout.json.pellaris-save-XoVPPp" << Form::AsSaved << false << false;
    QTest::newRow("five characters") << ".layout.json.pellaris-save-XoVPP" << Form::AsSaved << false << false;
    QTest::newRow("not letters or digits") << ".layout.json.pellaris-save-XoV-Pp" << Form::AsSaved << false << false;
    QTest::newRow("the layout itself") << "layout.json" << Form::AsSaved << false << false;
    QTest::newRow("preferences journal") << "channels-prefs.db-journal" << Form::AsSaved << false << false;
    // Beside the settings file only its own copies: the folder is shared with other programs.
    QTest::newRow("other program's settings copy")
        << "~/.config/Kavori/.Other.conf.pellaris-save-k9Lm0p" << Form::AsSaved << false << false;
    QTest::newRow("settings backup") << "~/.config/Kavori/Pellaris.conf.backup" << Form::AsSaved << false << false;
    // The user's own folders are never looked at; a sidecar's copy goes when its log is opened.
    QTest::newRow("sidecar copy beside a log")
        << "~/Documents/Logs/.race.kly.pellaris-save-a1b2c3" << Form::AsSaved << false << false;
    QTest::newRow("user file beside a log") << "~/Documents/Logs/foo.csv.a1b2c3" << Form::AsSaved << false << false;
    QTest::newRow("tracks") << "tracks/.layout.json.pellaris-save-AbCdEf" << Form::AsSaved << false << false;

    // A settings save killed before it removed its scratch folder left the settings there.
    QTest::newRow("settings scratch folder") << "%run/pellaris-settings-AbCdEf/" << Form::AsSaved << false << true;
    QTest::newRow("settings scratch folder, other folder")
        << "%tmp/pellaris-settings-q1W2e3/" << Form::AsSaved << false << true;
    QTest::newRow("settings scratch folder, newer than the start")
        << "%run/pellaris-settings-AbCdEf/" << Form::AsSaved << true << false;
    QTest::newRow("settings scratch folder, symlink")
        << "%run/pellaris-settings-AbCdEf/" << Form::Symlink << false << false;
    // The shared memory and temporary folders are every user's.
    QTest::newRow("settings scratch folder, other user's")
        << "%tmp/pellaris-settings-AbCdEf/" << Form::OtherUsers << false << false;
    // A save makes none of these.
    QTest::newRow("settings scratch folder holding a folder")
        << "%run/pellaris-settings-AbCdEf/inner/" << Form::AsSaved << false << false;
    QTest::newRow("file named as a scratch folder")
        << "%run/pellaris-settings-AbCdEf" << Form::AsSaved << false << false;
    QTest::newRow("scratch folder, five characters")
        << "%run/pellaris-settings-AbCdE/" << Form::AsSaved << false << false;
    QTest::newRow("other program's scratch folder") << "%tmp/other-settings-AbCdEf/" << Form::AsSaved << false << false;
    QTest::newRow("scratch folder's name in the data folder")
        << "pellaris-settings-AbCdEf/" << Form::AsSaved << false << false;
}

void TestLeftoverSaves::removesOnlyOwnOldCopies()
{
    QFETCH(QString, path);
    QFETCH(Form, form);
    QFETCH(bool, newerThanStart);
    QFETCH(bool, removed);
    if (form == Form::OtherUsers && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString data = home.filePath(".local/share/Kavori/Pellaris");
    const QString settings = home.filePath(".config/Kavori/Pellaris.conf");
    const QStringList scratchFolders{home.filePath("run"), home.filePath("tmp")};
    const bool folder = path.endsWith('/');
    if (folder)
        path.chop(1);
    QString file = data + '/' + path;
    if (path.startsWith("~/"))
        file = home.filePath(path.mid(2));
    else if (path.startsWith('%'))
        file = home.filePath(path.mid(1));
    const QString parent = QFileInfo(file).absolutePath();
    // The folders the program keeps, and a file of its own beside the copy.
    for (const QString &made : QStringList{data + "/workspaces/default", data + "/pages", parent} + scratchFolders)
        QVERIFY(QDir().mkpath(made));
    const QString kept = parent + "/layout.json";
    const QString linked = home.filePath(folder ? "linked" : "linked.json");
    const QString made = form == Form::Symlink ? linked : file;
    const QStringList inside{made + "/Pellaris.conf", made + "/Pellaris.conf.lock"};
    if (folder)
        QVERIFY(QDir().mkpath(made));
    const QDateTime started = QDateTime::currentDateTime();
    const QDateTime modified = started.addSecs(newerThanStart ? 60 : -3600);
    const QStringList written = (folder ? inside : QStringList{made}) + QStringList{kept};
    for (const QString &name : written)
        QVERIFY(PrivateFolders::writeJson(name, {}) && setModified(name, modified));
    // A folder's time is that of the last change to what it holds.
    QVERIFY(!folder || setModified(made, modified));
    QVERIFY(setModified(parent, started.addSecs(-3600)));
    if (form == Form::Symlink)
        QVERIFY(QFile::link(linked, file));
    if (form == Form::OtherUsers)
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);

    removeLeftoverSaves(data, settings, scratchFolders, started);
    QCOMPARE(!QFileInfo(file).exists() && !QFileInfo(file).isSymLink(), removed);
    QVERIFY(file == kept || QFile::exists(kept));
    QVERIFY(form != Form::Symlink || QFile::exists(linked));
    for (const QString &name : inside)
        QVERIFY(!folder || removed || QFile::exists(name));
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
