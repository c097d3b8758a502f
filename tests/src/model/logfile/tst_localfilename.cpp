// File names that are not UTF-8 keep their bytes through the program's text, and the logs they
// name open as any other.
#include "localfilename.h"
#include "logfile.h"
#include "logfileopenercloser.h"
#include "logsynth.h"
#include "testlogreaders.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes bytes under a name given as its own bytes, as a shell or another program would.
bool writeNamed(const QByteArray &name, const QByteArray &bytes)
{
    // The name reaches the system call as it stands, so bytes that no text conversion would
    // produce still land in the directory entry.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, since a truncated log would make the later open test fail
    // for the wrong reason.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The close comes first in the condition, so the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}

// QTemporaryDir removes by Qt's names and so misses these: the folder goes by its bytes.
void removeTree(const QString &folder)
{
    ::nftw(QFile::encodeName(folder).constData(),
           [](const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

} // namespace

// The slots share one temporary folder, and Qt Test runs them between initTestCase and
// cleanupTestCase. Expected values are kept as bytes wherever the name itself is under test,
// because a QString would already have gone through a conversion.
class tst_LocalFileName : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bytesSurviveTheText_data();
    void bytesSurviveTheText();
    void logOpensUnderItsBytes_data();
    void logOpensUnderItsBytes();
    void failuresNameTheFile();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
};

void tst_LocalFileName::initTestCase()
{
    QVERIFY(m_dir.isValid());
    installTestLogReaders();
}

void tst_LocalFileName::bytesSurviveTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raw"); // holds bytes that are not UTF-8
    QTest::newRow("plain") << QByteArray("/logs/a b.klo") << false;
    QTest::newRow("accents and a symbol") << QByteArray("/logs/Z\xc3\xbcrich \xf0\x9f\x8f\x81.klo") << false;
    // 0xFC is ü in Latin-1 but can occur nowhere in UTF-8.
    QTest::newRow("Latin-1 byte") << QByteArray("/logs/Z\xfcrich.klo") << true;
    QTest::newRow("0xFF first") << QByteArray("\xff.klo") << true;
    QTest::newRow("0xFF last") << QByteArray("a.klo\xff") << true;
    // 0xE2 0x82 starts a three-byte sequence that the x cuts short. Both bytes must come back, and
    // the x must not be swallowed with them.
    QTest::newRow("cut sequence before text") << QByteArray("\xe2\x82x.klo") << true;
    // Read leniently, 0xC0 0xAF gives U+002F, a slash, which would encode back as one byte and
    // change the path.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf.klo") << true;
    // These bytes spell U+D800, half of a surrogate pair, which strict UTF-8 refuses.
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80.klo") << true;
    // This would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80.klo") << true;
    // The three raw bytes are followed by a valid é. The name has no .klo, so the closing check of
    // the test passes through its second half.
    QTest::newRow("raw bytes in a row, then UTF-8") << QByteArray("\x80\x81\xfe\xc3\xa9") << true;
}

void tst_LocalFileName::bytesSurviveTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raw);
    const QString name = decodeLocalFileName(bytes);
    QCOMPARE(encodeLocalFileName(name), bytes);
    QCOMPARE(holdsRawBytes(name), raw);
    // Valid UTF-8 must decode to the plain text, with no marks added by the raw byte handling.
    if (!raw)
        QCOMPARE(name, QString::fromUtf8(bytes));
    // The valid parts stay readable text.
    QVERIFY(name.contains(QStringLiteral(".klo")) || !bytes.contains(".klo"));
}

void tst_LocalFileName::logOpensUnderItsBytes_data()
{
    LogSynth::Spec spec;
    spec.durationSeconds = 2;
    spec.channelCount = 3;
    // One generator feeds the three rows, so they differ in container and name but not in the log
    // they hold.
    const LogSynth::Generator generator(spec);
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("framed LZ4") << QByteArray("\xff.klo") << LogSynth::framedLz4(generator);
    QTest::newRow("CompactLog") << QByteArray("comp\xe9.kalog") << LogSynth::compactLog(generator, KalogWriter::Zstd);
    QTest::newRow("zipped CSV") << QByteArray("zip\xfe.klf") << LogSynth::zippedCsv(generator);
}

void tst_LocalFileName::logOpensUnderItsBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    // Only the folder goes through Qt; the name is appended as bytes and never becomes a QString
    // on the way to the disk.
    const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
    QVERIFY(writeNamed(path, bytes));
    const QString text = decodeLocalFileName(path);
    // Qt's own conversion looks for another file.
    QVERIFY(!QFile::exists(QFile::decodeName(path)));
    const LocalFileStatus status = localFileStatus(text);
    QVERIFY(status.exists && status.isFile && !status.isDir);
    QCOMPARE(status.size, bytes.size());
    LogFile log;
    QCOMPARE(log.open(text), LogFileNoError);
    QVERIFY(log.samples() > 0);
}

void tst_LocalFileName::failuresNameTheFile()
{
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/folder\xff";
    // The folder is made with the system call for the same reason as in writeNamed: its name ends
    // in a raw 0xFF.
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QString folderName = decodeLocalFileName(folder);
    QVERIFY(localFileStatus(folderName).isDir);
    // The message quotes only the last part of the path, and it gives the folder as the reason
    // instead of a system error.
    QCOMPARE(openErrorText(LogFileCannotOpen, folderName, -1),
             "Cannot open \"" + decodeLocalFileName("folder\xff") + "\": it is a folder, not a log file.");
    const QString missing = decodeLocalFileName(QFile::encodeName(m_dir.path()) + "/none\xff.klo");
    QVERIFY(!localFileStatus(missing).exists);
    QFile file;
    QString why;
    QVERIFY(!openLocalFileForReading(file, missing, &why));
    // The reason handed back must be the system's text for a missing file, which shows that the
    // lookup failed on the name and not on something earlier.
    QCOMPARE(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void tst_LocalFileName::cleanupTestCase()
{
    removeTree(m_dir.path());
}

QTEST_GUILESS_MAIN(tst_LocalFileName)
#include "tst_localfilename.moc"
