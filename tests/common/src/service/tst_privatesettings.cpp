// The settings store is the user's alone: fresh and looser files and folders end 0600 and 0700,
// and stay so when the store is written.
#include "privatesettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Permission bits including setuid, setgid and sticky. On failure it gives mode_t(-1), which no
// masked mode can equal, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

} // namespace

class tst_PrivateSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsArePrivate_data();
    void settingsArePrivate();

private:
    QTemporaryDir m_config;
};

void tst_PrivateSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Before the first QSettings: the store's folder is read once per process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCoreApplication::setOrganizationName("Kavori");
    QCoreApplication::setApplicationName("Pellaris");
    // The test removes this folder in every row. If the store were elsewhere, this failure would
    // end the run before anything is deleted.
    QCOMPARE(QSettings().fileName(), m_config.filePath("Kavori/Pellaris.conf"));
}

void tst_PrivateSettings::settingsArePrivate_data()
{
    QTest::addColumn<int>("folderMode"); // -1: no folder
    QTest::addColumn<int>("fileMode"); // -1: no file
    QTest::newRow("fresh") << -1 << -1;
    QTest::newRow("folder, no file") << 0755 << -1;
    QTest::newRow("readable by all") << 0755 << 0644;
    QTest::newRow("writable by all") << 0777 << 0666;
    QTest::newRow("already private") << 0700 << 0600;
}

void tst_PrivateSettings::settingsArePrivate()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    const QString folder = m_config.filePath("Kavori");
    const QString file = folder + "/Pellaris.conf";
    QDir(folder).removeRecursively();
    if (folderMode >= 0) {
        QVERIFY(QDir().mkdir(folder));
        // The mode is set apart from the creation because the umask takes bits away there: with
        // 022, a folder created as 0777 would end up 0755.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    }
    if (fileMode >= 0) {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // QSettings keeps keys without a group under [General], so this one is read back as plain
        // "kept".
        existing.write("[General]\nkept=1\n");
        existing.close();
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
    }

    QCOMPARE(makeSettingsPrivate(), QString());
    QCOMPARE(modeOf(folder), mode_t(0700));
    // Holds for the row without a file as well, so the call has to create the file and not just
    // tighten an existing one.
    QCOMPARE(modeOf(file), mode_t(0600));
    {
        // The block ends the QSettings object before the mode is read again, so its writing is
        // finished by then. The earlier value must have survived the change of modes.
        QSettings settings;
        QCOMPARE(settings.value("kept").toString(), fileMode >= 0 ? QStringLiteral("1") : QString());
        settings.setValue("secret", "token");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QCOMPARE(modeOf(file), mode_t(0600));
    QCOMPARE(QSettings().value("secret").toString(), QStringLiteral("token"));
}

QTEST_GUILESS_MAIN(tst_PrivateSettings)
#include "tst_privatesettings.moc"
