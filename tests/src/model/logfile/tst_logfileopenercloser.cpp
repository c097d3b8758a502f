#include "log2loader.h"
#include "logfile.h"
#include "logfileopenercloser.h"
#include "logfixtures.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes the opener's signals in the order they come.
QStringList *watch(LogFileOpenerCloser &opener, QObject *context)
{
    auto *seen = new QStringList;
    QObject::connect(context, &QObject::destroyed, [seen] { delete seen; });
    QObject::connect(&opener, &LogFileOpenerCloser::logFileChanged, context,
                     [seen](LogFile *log) { *seen << (log ? QStringLiteral("log") : QStringLiteral("no log")); });
    QObject::connect(&opener, &LogFileOpenerCloser::fractionLoadedChanged, context,
                     [seen](float f) { *seen << QStringLiteral("fraction %1").arg(f); });
    QObject::connect(&opener, &LogFileOpenerCloser::openFileNameChanged, context,
                     [seen](const QString &n) { *seen << QStringLiteral("name '%1'").arg(n); });
    QObject::connect(&opener, &LogFileOpenerCloser::openPathAndFileNameChanged, context,
                     [seen](const QString &p) { *seen << QStringLiteral("path %1").arg(p.isEmpty() ? "''" : "set"); });
    QObject::connect(&opener, &LogFileOpenerCloser::logFileOpened, context,
                     [seen] { *seen << QStringLiteral("opened"); });
    QObject::connect(&opener, &LogFileOpenerCloser::fileOpenFailed, context,
                     [seen](const QString &m) { *seen << QStringLiteral("failed: %1").arg(m); });
    return seen;
}

} // namespace

class TestLogFileOpenerCloser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void successSignalsInOrder();
    void failureSignalsInOrder_data();
    void failureSignalsInOrder();
    void secondOpenReplacesTheLog();
    void closeAndReopen();
    void errorTexts_data();
    void errorTexts();

private:
    QTemporaryDir m_dir;
    QString m_log;
};

void TestLogFileOpenerCloser::initTestCase()
{
    m_log = writeFixture(m_dir, QStringLiteral("good.klo"), compressedStream(rampRecords(2, 100)));
}

void TestLogFileOpenerCloser::successSignalsInOrder()
{
    LogFileOpenerCloser opener;
    QObject context;
    QStringList *seen = watch(opener, &context);
    opener.open(m_log);
    QCOMPARE(*seen, (QStringList{"log", "fraction 0.1", "fraction 1", "name 'good.klo'", "path set", "opened"}));
    QVERIFY(opener.logFile());
    QCOMPARE(opener.logFile()->samples(), 200);
    QCOMPARE(opener.openPathAndFileName(), m_log);
}

void TestLogFileOpenerCloser::failureSignalsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.klo" << QByteArray() << "Cannot open \"missing.klo\": file not found.";
    QTest::newRow("not a log") << "notes.klo" << QByteArray("plain text, no log")
                               << "Cannot open \"notes.klo\": not a supported or valid log file.";
}

void TestLogFileOpenerCloser::failureSignalsInOrder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = bytes.isEmpty() ? m_dir.filePath(name) : writeFixture(m_dir, name, bytes);
    LogFileOpenerCloser opener;
    opener.open(m_log);
    QObject context;
    QStringList *seen = watch(opener, &context);
    opener.open(path);
    QCOMPARE(*seen, (QStringList{"name ''", "path ''", "fraction 0", "log", "no log", "failed: " + message}));
    QVERIFY(!opener.logFile());
}

void TestLogFileOpenerCloser::secondOpenReplacesTheLog()
{
    LogFileOpenerCloser opener;
    opener.open(m_log);
    QPointer<LogFile> first = opener.logFile();
    int changes = 0;
    bool firstGoneDuringOpen = false;
    connect(&opener, &LogFileOpenerCloser::logFileChanged, this, [&] { ++changes; });
    connect(&opener, &LogFileOpenerCloser::fractionLoadedChanged, this, [&](float f) {
        if (f > 0)
            firstGoneDuringOpen = first.isNull();
    });
    opener.open(m_log);
    QCOMPARE(changes, 1);
    QVERIFY(firstGoneDuringOpen);
    QVERIFY(opener.logFile());
}

void TestLogFileOpenerCloser::closeAndReopen()
{
    LogFileOpenerCloser opener;
    opener.reopen(); // nothing opened before: an empty path
    QVERIFY(!opener.logFile());
    opener.open(m_log);
    QPointer<LogFile> first = opener.logFile();
    opener.close();
    QVERIFY(first.isNull());
    QVERIFY(!opener.logFile());
    QCOMPARE(opener.openFileName(), QString());
    QCOMPARE(opener.openPathAndFileName(), m_log);
    QCOMPARE(opener.fractionLoaded(), 0.0f);
    opener.reopen();
    QVERIFY(opener.logFile());
    QCOMPARE(opener.openFileName(), QStringLiteral("good.klo"));
}

void TestLogFileOpenerCloser::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << int(LogFileCannotOpen) << "Cannot open \"a.klo\": file not found.";
    QTest::newRow("2") << int(LogFileChecksumMismatch)
                       << "Cannot open \"a.klo\": checksum mismatch — file may be corrupted.";
    QTest::newRow("12") << int(LogFileMapFailed) << "Cannot open \"a.klo\": could not memory-map the file.";
    QTest::newRow("13") << int(LogFileDecompressionFailed) << "Cannot open \"a.klo\": decompression failed.";
    QTest::newRow("14") << int(LogFileLz4Error) << "Cannot open \"a.klo\": decompression failed.";
    QTest::newRow("16") << int(LogFileHeaderNotDecoded) << "Cannot open \"a.klo\": log data could not be decoded.";
    QTest::newRow("17") << int(LogFileBadCompression) << "Cannot open \"a.klo\": error 17.";
    QTest::newRow("23") << int(LogFileNotKavoriLog) << "Cannot open \"a.klo\": not a valid Kavori log file.";
    QTest::newRow("24") << int(LogFileCompactLogUnsupported)
                        << "Cannot open \"a.klo\": CompactLog format (KALOG1.0) is not yet supported by Pellaris. "
                           "Convert the file or use a compatible log.";
    QTest::newRow("25") << int(LogFileUnknownFormat) << "Cannot open \"a.klo\": not a supported or valid log file.";
    QTest::newRow("26") << 26 << log2LoaderErrorText(26, QStringLiteral("a.klo"));
    QTest::newRow("29") << 29 << log2LoaderErrorText(29, QStringLiteral("a.klo"));
}

void TestLogFileOpenerCloser::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QVERIFY(!text.isEmpty());
    QCOMPARE(openErrorText(LogFileError(code), QStringLiteral("/some/folder/a.klo")), text);
}

QTEST_GUILESS_MAIN(TestLogFileOpenerCloser)
#include "tst_logfileopenercloser.moc"
