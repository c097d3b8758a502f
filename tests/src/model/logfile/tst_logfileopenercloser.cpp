/*
 * Drives a LogFileOpenerCloser through good, broken and cut logs and checks which signals it
 * sends, in what order and with what texts. watch() turns the signals into a list of short
 * strings, so one compare covers both order and content. initTestCase() installs the test readers
 * and writes one good log, which later tests share through m_log. A test with a _data twin runs
 * once for each row of that table. The failure test changes the environment and, for one row, the
 * installed readers while it opens a file, and undoes both before it compares.
 */
#include "log2loader.h"
#include "logfile.h"
#include "logfileopenercloser.h"
#include "logfixtures.h"
#include "testlogreaders.h"
#include "zipfixtures.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes the opener's signals in the order they come.
QStringList *watch(LogFileOpenerCloser &opener, QObject *context)
{
    // The list lives on the heap because the lambdas outlive this call. context owns it: its
    // destroyed signal deletes the list, and the recording connections end with context too. The
    // returned pointer must not be used after that.
    auto *seen = new QStringList;
    QObject::connect(context, &QObject::destroyed, [seen] { delete seen; });
    QObject::connect(&opener, &LogFileOpenerCloser::logFileChanged, context,
                     [seen](LogFile *log) { *seen << (log ? QStringLiteral("log") : QStringLiteral("no log")); });
    // arg() writes at most six significant digits here, so 0.1f, which is not exactly a tenth, is
    // noted as "fraction 0.1".
    QObject::connect(&opener, &LogFileOpenerCloser::fractionLoadedChanged, context,
                     [seen](float f) { *seen << QStringLiteral("fraction %1").arg(f); });
    QObject::connect(&opener, &LogFileOpenerCloser::openFileNameChanged, context,
                     [seen](const QString &n) { *seen << QStringLiteral("name '%1'").arg(n); });
    // The temporary folder's name differs from run to run, so the note says just whether the path
    // is empty. Tests that need the exact path ask the opener for it.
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
    void openedInPart();
    void secondOpenReplacesTheLog();
    void closeAndReopen();
    void errorTexts_data();
    void errorTexts();

private:
    QTemporaryDir m_dir;
    // Path of the good log. Tests open it but do not write to it, so they do not depend on each
    // other's order.
    QString m_log;
};

void TestLogFileOpenerCloser::initTestCase()
{
    installTestLogReaders();
    // rampRecords(2, 100) loads as 2 x 100 = 200 samples, the count that successSignalsInOrder()
    // expects.
    m_log = writeFixture(m_dir, QStringLiteral("good.klo"), compressedStream(rampRecords(2, 100)));
}

void TestLogFileOpenerCloser::successSignalsInOrder()
{
    LogFileOpenerCloser opener;
    QObject context;
    QStringList *seen = watch(opener, &context);
    opener.open(m_log);
    // The log is announced before its progress, and "opened" comes last, when the name and path
    // signals have already gone out.
    QCOMPARE(*seen, (QStringList{"log", "fraction 0.1", "fraction 1", "name 'good.klo'", "path set", "opened"}));
    QVERIFY(opener.logFile());
    QCOMPARE(opener.logFile()->samples(), 200);
    QCOMPARE(opener.openPathAndFileName(), m_log);
}

namespace {

// Says what stands at the row's path before the open: nothing, a directory, or a file holding the
// row's bytes. The bytes column counts for File alone.
enum class Fixture {
    None,
    Folder,
    File
};

// Where the first LZ4 frame of a compressed stream starts.
qsizetype lz4FrameStart(const QByteArray &stream)
{
    // Searches for the four magic bytes that begin an LZ4 frame, in their little-endian order. The
    // result is -1 when there is none, so callers check it before they use it as an offset.
    return stream.indexOf(QByteArrayLiteral("\x04\x22\x4d\x18"));
}

} // namespace

void TestLogFileOpenerCloser::failureSignalsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray small = compressedStream(rampRecords(2, 100));
    // Block checksums make a changed byte show up as an error even where the decoder could still
    // have made something of it.
    QByteArray damaged = compressedStream(rampRecords(2, 100), 1, api::LZ44KBlock, {.blockChecksums = true});
    const qsizetype frame = lz4FrameStart(damaged);
    QVERIFY(frame > 0);
    // The block's data starts at frame + 11, so this changes its byte 29. XOR with a value other
    // than zero changes the byte whatever it held. The expected message names the start of the
    // block, not this byte.
    damaged[frame + 40] = char(damaged.at(frame + 40) ^ 0x5a);
    QByteArray random(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure of this row can be repeated.
    QRandomGenerator generator(46);
    for (char &c : random)
        c = char(generator.bounded(256));
    random[0] = 0x13; // a first byte that no container starts with

    QTest::newRow("missing") << "missing.klo" << Fixture::None << QByteArray()
                             << "Cannot open \"missing.klo\": file not found.";
    QTest::newRow("folder") << "folder.klo" << Fixture::Folder << QByteArray()
                            << "Cannot open \"folder.klo\": it is a folder, not a log file.";
    QTest::newRow("empty") << "empty.klo" << Fixture::File << QByteArray()
                           << "Cannot open \"empty.klo\": the file is empty.";
    QTest::newRow("not a log") << "notes.klo" << Fixture::File << QByteArray("plain text, no log")
                               << "Cannot open \"notes.klo\": not a supported or valid log file.";
    QTest::newRow("random bytes") << "random.klo" << Fixture::File << random
                                  << "Cannot open \"random.klo\": not a supported or valid log file.";
    // In both cut rows the reported position equals the number of bytes kept: 12 here, and the
    // full size less 10 in the next one. That log is small, so its cut leaves nothing to open in
    // part, unlike the one in openedInPart().
    QTest::newRow("cut in the header") << "cut.klo" << Fixture::File << small.left(12)
                                       << "Cannot open \"cut.klo\": the file ends early, at byte 12.";
    // A name holding a place marker of the message stays as it is.
    QTest::newRow("cut in the records") << "lap %2.klo" << Fixture::File << small.left(small.size() - 10)
                                        << QStringLiteral("Cannot open \"lap %2.klo\": the file ends early, at byte ")
            + QString::number(small.size() - 10) + QStringLiteral(".");
    QTest::newRow("damaged block")
        << "damaged.klo" << Fixture::File << damaged
        << QStringLiteral("Cannot open \"damaged.klo\": decompression failed. The file is damaged at byte %1.")
               .arg(frame + 11); // the damaged block's data, behind the 7-byte descriptor and its size word
    QTest::newRow("archive password")
        << "locked.klf" << Fixture::File
        << zipFixtureBytes({{"log.csv", "Time,9\ns,rpm\n1.0,5\n2.0,6\n"}}, "not the configured password")
        << "Cannot open \"locked.klf\": the archive needs its password, and the configured one is missing or wrong.";
    // The expected text comes from the loader's own function, so this row checks that the opener
    // passes that text on, not how it is worded.
    QTest::newRow("integrity key") << "signed.cvl" << Fixture::File
                                   << log2File({.plain = log2Frame(1000, {{9, 1.0}}) + log2Frame(2000, {{9, 2.0}})})
                                   << log2LoaderErrorText(Log2NoIntegrityKey, QStringLiteral("signed.cvl"));
}

void TestLogFileOpenerCloser::failureSignalsInOrder()
{
    QFETCH(QString, name);
    QFETCH(Fixture, fixture);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString path = m_dir.filePath(name);
    // For Fixture::None neither branch runs and path names a file that does not exist.
    if (fixture == Fixture::Folder)
        QVERIFY(QDir().mkpath(path));
    else if (fixture == Fixture::File)
        path = writeFixture(m_dir, name, bytes);
    // The key row opens where no log integrity key is configured.
    const bool withoutKey = QByteArray(QTest::currentDataTag()) == "integrity key";
    // Both roads of a converted log, in memory and through a temporary file, say the same.
    for (const char *tempFile : {"0", "1"}) {
        qputenv("PELLARIS_LOG_TEMP_FILE", tempFile);
        LogFileOpenerCloser opener;
        // A good log is opened first, so that the failing open has something to close. The
        // expected list therefore begins with the name, path and fraction being reset.
        opener.open(m_log);
        // Created after the first open, so the signals of that open are not in the list.
        QObject context;
        QStringList *seen = watch(opener, &context);
        // The tag compared above must match the row's name in the data table. The key is taken
        // away just for this one open, and installing the readers afterwards brings it back for
        // later rows.
        if (withoutKey)
            removeLog2Auth();
        opener.open(path);
        if (withoutKey)
            installTestLogReaders();
        // Undone before the checks, because a failing QCOMPARE leaves the function at once and
        // would carry the setting into the rows that follow.
        qunsetenv("PELLARIS_LOG_TEMP_FILE");
        // A log is announced and then withdrawn before the failure is told, so receivers of
        // logFileChanged must cope with a log that is soon replaced by null.
        QCOMPARE(*seen, (QStringList{"name ''", "path ''", "fraction 0", "log", "no log", "failed: " + message}));
        QVERIFY(!opener.logFile());
    }
}

// A log cut inside its second block opens with the first block's records, and says so.
void TestLogFileOpenerCloser::openedInPart()
{
    // 2 x 4000 records are enough to fill more than one block. With a single block, a cut would
    // leave no whole block to show.
    const QByteArray whole = compressedStream(rampRecords(2, 4000));
    const qsizetype cut = whole.size() - 100;
    const QString path = writeFixture(m_dir, QStringLiteral("part.klo"), whole.left(cut));
    LogFileOpenerCloser opener;
    QObject context;
    QStringList *seen = watch(opener, &context);
    QStringList incomplete;
    // watch() does not record fileOpenedIncomplete, so it gets a list of its own. The test thus
    // does not fix its place among the other signals.
    connect(&opener, &LogFileOpenerCloser::fileOpenedIncomplete, &context,
            [&incomplete](const QString &m) { incomplete << m; });
    opener.open(path);
    QCOMPARE(seen->constLast(), QStringLiteral("opened"));
    QVERIFY(opener.logFile());
    QVERIFY(opener.logFile()->samples() > 0);
    // At least one record, but fewer than the 8000 of the whole log, shows that the first block
    // was kept and the cut one was not read to its end.
    QVERIFY(opener.logFile()->samples() < 8000);
    QCOMPARE(
        incomplete,
        QStringList{QStringLiteral("Opened \"part.klo\" only in part: the file ends early, at byte %1.").arg(cut)});
    // The whole file opens without a word.
    incomplete.clear();
    opener.open(writeFixture(m_dir, QStringLiteral("whole.klo"), whole));
    QCOMPARE(opener.logFile()->samples(), 8000);
    QCOMPARE(incomplete, QStringList());
}

void TestLogFileOpenerCloser::secondOpenReplacesTheLog()
{
    LogFileOpenerCloser opener;
    opener.open(m_log);
    // QPointer turns null when the object it points to is deleted, which lets the test see the old
    // log go without touching it.
    QPointer<LogFile> first = opener.logFile();
    int changes = 0;
    bool firstGoneDuringOpen = false;
    connect(&opener, &LogFileOpenerCloser::logFileChanged, this, [&] { ++changes; });
    // Reports of 0 are left out, since they can belong to the reset before loading. Once loading
    // reports progress, the first log must already be deleted, so that two logs are not held at
    // the same time.
    connect(&opener, &LogFileOpenerCloser::fractionLoadedChanged, this, [&](float f) {
        if (f > 0)
            firstGoneDuringOpen = first.isNull();
    });
    opener.open(m_log);
    // A good open over an open log changes the log once: receivers get the new one directly, with
    // no null in between. Opening the same path again still loads it anew.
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
    // close() clears the name and the fraction but keeps the full path, because reopen() needs it
    // to find the file again.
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
    // The tags of the numbered rows are the codes themselves, so these rows also pin the
    // enumerators whose number appears in the text, such as "(error 3)".
    QTest::newRow("1") << int(LogFileCannotOpen) << "Cannot open \"a.klo\": file not found.";
    QTest::newRow("2") << int(LogFileChecksumMismatch)
                       << "Cannot open \"a.klo\": checksum mismatch — file may be corrupted.";
    QTest::newRow("12") << int(LogFileMapFailed) << "Cannot open \"a.klo\": could not memory-map the file.";
    QTest::newRow("13") << int(LogFileDecompressionFailed) << "Cannot open \"a.klo\": decompression failed.";
    // Code 14 shares its text with 13. No byte position is passed here, so the sentence about
    // where the damage lies is absent.
    QTest::newRow("14") << int(LogFileLz4Error) << "Cannot open \"a.klo\": decompression failed.";
    QTest::newRow("16") << int(LogFileHeaderNotDecoded) << "Cannot open \"a.klo\": log data could not be decoded.";
    QTest::newRow("3") << int(LogFileNoRecordTimes)
                       << "Cannot open \"a.klo\": its records hold no readable time (error 3).";
    QTest::newRow("5") << int(LogFileTimestampBackwards)
                       << "Cannot open \"a.klo\": its time stamps run backwards (error 5).";
    QTest::newRow("9") << int(LogFileNoBookmark) << "Cannot open \"a.klo\": its index of records is missing (error 9).";
    QTest::newRow("11") << int(LogFileTempFileUnavailable)
                        << "Cannot open \"a.klo\": no temporary file could be made to read it (error 11).";
    QTest::newRow("15") << int(LogFileReadWriteFailed)
                        << "Cannot open \"a.klo\": its data could not be read or converted (error 15).";
    QTest::newRow("17") << int(LogFileBadCompression)
                        << "Cannot open \"a.klo\": its data uses a compression this program does not read (error 17).";
    QTest::newRow("18") << int(LogFileStreamFailed)
                        << "Cannot open \"a.klo\": its data ends in the middle of a record (error 18).";
    QTest::newRow("19") << int(LogFileBadMarker)
                        << "Cannot open \"a.klo\": its records do not start where they should (error 19).";
    QTest::newRow("20") << int(LogFileBadLength)
                        << "Cannot open \"a.klo\": a record gives a length that cannot be (error 20).";
    QTest::newRow("21") << int(LogFileHeaderOverrun)
                        << "Cannot open \"a.klo\": its header runs past the end of the data (error 21).";
    QTest::newRow("22") << int(LogFileNoRecords)
                        << "Cannot open \"a.klo\": it holds a header but no records (error 22).";
    // A number without a text of its own still gives a message, and the message carries the
    // number.
    QTest::newRow("a code of no reader") << 99 << "Cannot open \"a.klo\": it could not be read (error 99).";
    QTest::newRow("23") << int(LogFileNotKavoriLog) << "Cannot open \"a.klo\": not a valid Kavori log file.";
    QTest::newRow("24") << int(LogFileCompactLogUnsupported)
                        << "Cannot open \"a.klo\": CompactLog format (KALOG1.0) is not yet supported by Pellaris. "
                           "Convert the file or use a compatible log.";
    QTest::newRow("25") << int(LogFileUnknownFormat) << "Cannot open \"a.klo\": not a supported or valid log file.";
    // Codes 26 and 29 are handed to the loader's text function, so the two must agree word for
    // word.
    QTest::newRow("26") << 26 << log2LoaderErrorText(26, QStringLiteral("a.klo"));
    QTest::newRow("29") << 29 << log2LoaderErrorText(29, QStringLiteral("a.klo"));
}

void TestLogFileOpenerCloser::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Without this, a row whose expected text comes from log2LoaderErrorText() could pass with
    // both sides empty.
    QVERIFY(!text.isEmpty());
    // The folder part of the path must not reach the message: just "a.klo" is named.
    QCOMPARE(openErrorText(LogFileError(code), QStringLiteral("/some/folder/a.klo")), text);
}

// Runs on QCoreApplication, so no display is needed. The moc file has to be included below, since
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestLogFileOpenerCloser)
#include "tst_logfileopenercloser.moc"
