#include "filesizelimit.h"
#include "replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A file replaced whole: the new bytes or the old ones, never a part, nothing left beside it, and
// the file as the user made it (its mode, the link that names it).
class TestReplaceFile : public QObject
{
    Q_OBJECT

private slots:
    void replaces_data();
    void replaces();
};

void TestReplaceFile::replaces_data()
{
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<int>("oldMode"); // 0: no old file
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("reason"); // empty: saved

    const rlim_t none = RLIM_INFINITY;
    QTest::newRow("whole") << qsizetype(100) << none << 0640 << false << "";
    QTest::newRow("empty") << qsizetype(0) << none << 0600 << false << "";
    QTest::newRow("new file") << qsizetype(100) << none << 0 << false << "";
    QTest::newRow("through a link") << qsizetype(100) << none << 0600 << true << "";
    QTest::newRow("cut short") << qsizetype(1 << 20) << rlim_t(4096) << 0600 << false << "File too large";
}

void TestReplaceFile::replaces()
{
    QFETCH(qsizetype, newSize);
    QFETCH(rlim_t, limit);
    QFETCH(int, oldMode);
    QFETCH(bool, throughLink);
    QFETCH(QString, reason);
    if (limit != RLIM_INFINITY && geteuid() != 0)
        QSKIP("needs root, so that nothing but the size limit can refuse a write");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("kept.bin");
    const QString path = throughLink ? dir.filePath("link.bin") : target;
    const QByteArray old(30, 'o');
    if (oldMode != 0) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)), 0);
    }
    if (throughLink)
        QVERIFY(QFile::link(target, path));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QByteArray replacement(newSize, 'n');
    QString why;
    bool saved = false;
    {
        FileSizeLimit sizeLimit(limit);
        QVERIFY(sizeLimit.ok);
        saved = replaceFileWhole(path, replacement, &why);
    }
    QCOMPARE(saved, reason.isEmpty());
    QCOMPARE(why, reason);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved ? replacement : old);
    QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (oldMode == 0)
        after.removeOne("kept.bin");
    QCOMPARE(after, before);
    if (throughLink)
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    if (oldMode != 0)
        QCOMPARE(int(info.st_mode & 07777), oldMode);
}

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "tst_replacefile.moc"
