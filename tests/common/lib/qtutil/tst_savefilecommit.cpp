#include "filesizelimit.h"
#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A save that runs out of room part way must leave the old file as it was and say it failed.
class TestSaveFileCommit : public QObject
{
    Q_OBJECT

private slots:
    void commits_data();
    void commits();
};

void TestSaveFileCommit::commits_data()
{
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<bool>("saved");

    QTest::newRow("whole") << qsizetype(100) << rlim_t(RLIM_INFINITY) << true;
    QTest::newRow("empty") << qsizetype(0) << rlim_t(RLIM_INFINITY) << true;
    // Small enough to sit in the write buffer: the failure shows only when flushed.
    QTest::newRow("buffered, cut short") << qsizetype(100) << rlim_t(40) << false;
    // Larger than the buffer: written straight through and cut short.
    QTest::newRow("unbuffered, cut short") << qsizetype(1 << 20) << rlim_t(4096) << false;
}

void TestSaveFileCommit::commits()
{
    QFETCH(qsizetype, newSize);
    QFETCH(rlim_t, limit);
    QFETCH(bool, saved);
    if (limit != RLIM_INFINITY && geteuid() != 0)
        QSKIP("needs root, so that nothing but the size limit can refuse a write");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kept.bin");
    const QByteArray old(30, 'o');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    const QByteArray replacement(newSize, 'n');
    bool committed = false;
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        FileSizeLimit sizeLimit(limit);
        QVERIFY(sizeLimit.ok);
        // As every writer does: the count catches a write cut short at once, the commit one that
        // fails only when the buffer is flushed.
        committed = file.write(replacement) == replacement.size() && commitSaveFile(file);
        if (!committed)
            QVERIFY(!file.errorString().isEmpty());
    }
    QCOMPARE(committed, saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved ? replacement : old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.bin"});
}

QTEST_GUILESS_MAIN(TestSaveFileCommit)
#include "tst_savefilecommit.moc"
