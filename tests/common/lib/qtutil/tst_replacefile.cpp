/*
 * Runs replaceFileWhole() through a table of cases, each in a fresh temporary folder, and checks
 * what is on disk afterwards. A row sets the starting state, the limit or fault that gets in the
 * way, and the error text and step expected. The test lists the folder before and after the call
 * and compares the listings, then the bytes, the link and the mode. The limit and the fault are
 * objects scoped to that one call, so they are set up after the old file is written and are gone
 * before the checks.
 */
#include "filesizelimit.h"
#include "iofaults.h"
#include "replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(IoFaults::Call)
Q_DECLARE_METATYPE(ReplaceStep)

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
    QTest::addColumn<QString>("inTheWay"); // "link": the path is a link to the file; "folder": a folder stands there
    QTest::addColumn<IoFaults::Call>("fault");
    QTest::addColumn<QString>("reason"); // empty: saved
    QTest::addColumn<ReplaceStep>("step");

    const rlim_t none = RLIM_INFINITY;
    const IoFaults::Call noFault = IoFaults::Call::None;
    // In rows that save, the step is only a filler: it is compared only when the save failed.
    QTest::newRow("whole") << qsizetype(100) << none << 0640 << "" << noFault << "" << ReplaceStep::Open;
    QTest::newRow("empty") << qsizetype(0) << none << 0600 << "" << noFault << "" << ReplaceStep::Open;
    QTest::newRow("new file") << qsizetype(100) << none << 0 << "" << noFault << "" << ReplaceStep::Open;
    QTest::newRow("through a link") << qsizetype(100) << none << 0600 << "link" << noFault << "" << ReplaceStep::Open;
    // Each step that fails is told apart: only a write that stops short is a short write.
    QTest::newRow("cut short") << qsizetype(1 << 20) << rlim_t(4096) << 0600 << "" << noFault << "File too large"
                               << ReplaceStep::Write;
    QTest::newRow("copy refused") << qsizetype(100) << none << 0600 << "" << IoFaults::Call::Create
                                  << "Permission denied" << ReplaceStep::Open;
    QTest::newRow("nothing written") << qsizetype(100) << none << 0600 << "" << IoFaults::Call::Write
                                     << "No space left on device" << ReplaceStep::Write;
    QTest::newRow("sync refused") << qsizetype(100) << none << 0600 << "" << IoFaults::Call::Sync
                                  << "Input/output error" << ReplaceStep::Sync;
    QTest::newRow("rename refused") << qsizetype(100) << none << 0600 << "" << IoFaults::Call::Rename
                                    << "Input/output error" << ReplaceStep::Rename;
    // The old mode is 0 because the folder itself takes the name kept.bin. Failure is expected at
    // the rename, after the new bytes were written, so the listing also shows whether the copy was
    // cleared away.
    QTest::newRow("a folder in the way") << qsizetype(100) << none << 0 << "folder" << noFault << "Is a directory"
                                         << ReplaceStep::Rename;
}

void TestReplaceFile::replaces()
{
    QFETCH(qsizetype, newSize);
    QFETCH(rlim_t, limit);
    QFETCH(int, oldMode);
    QFETCH(QString, inTheWay);
    QFETCH(IoFaults::Call, fault);
    QFETCH(QString, reason);
    QFETCH(ReplaceStep, step);
    const bool throughLink = inTheWay == QLatin1String("link");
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
    // A folder that is not empty: no rename takes its place.
    if (inTheWay == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target + "/inside"));
    // Hidden and system entries are listed too, so a leftover copy with a dot name would show.
    // Folders are not listed.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QByteArray replacement(newSize, 'n');
    QString why;
    ReplaceStep failed = ReplaceStep::Open;
    bool saved = false;
    {
        FileSizeLimit sizeLimit(limit);
        QVERIFY(sizeLimit.ok);
        // These error numbers must match the texts in the table: EACCES gives "Permission denied",
        // ENOSPC "No space left on device", EIO "Input/output error".
        const IoFaults::Fault refused(fault, fault == IoFaults::Call::Create ? EACCES
                                                 : fault == IoFaults::Call::Write ? ENOSPC
                                                                                  : EIO,
                                      dir.path());
        saved = replaceFileWhole(path, replacement, &why, &failed);
    }
    QCOMPARE(saved, reason.isEmpty());
    QCOMPARE(why, reason);
    if (!saved)
        QCOMPARE(failed, step);
    QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // With no old file, the saved one is the only new name: before is empty, after is {kept.bin},
    // and removing it makes them equal.
    if (oldMode == 0)
        after.removeOne("kept.bin");
    QCOMPARE(after, before);
    if (inTheWay == QLatin1String("folder")) {
        QVERIFY(QFileInfo(target).isDir());
        return;
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Old bytes are 30 times 'o' and new ones are all 'n', so a mixture or a shortened file
    // matches neither.
    QCOMPARE(file.readAll(), saved ? replacement : old);
    // Had the link itself been replaced by a regular file, its link target would be empty.
    if (throughLink)
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type bits: 0100640 & 07777 is 0640.
    if (oldMode != 0)
        QCOMPARE(int(info.st_mode & 07777), oldMode);
}

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "tst_replacefile.moc"
