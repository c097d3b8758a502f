/*
 * Drives the crash report transfer end to end against a LocalHttpServer: an archive is fetched
 * from a device URL, written to disk and posted to an upload URL. The outcome is read from the
 * requests the server recorded, the archive on disk, and the texts logged under the category
 * displayToUser, which a message handler collects in a list guarded by a mutex. init() replaces
 * the server and empties that list before each row, so URLs have to be taken from m_server inside
 * the test function. initTestCase() must come before any transfer, because it checks at which
 * moment libcurl gets loaded.
 */
#include "crashreporter.h"
#include "localhttpserver.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only tests use this token.
const QByteArray kTestToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The line starting with two dashes and the closing line break imitate multipart syntax. Code that
// cuts the body at any line break plus dashes, or trims line ends, fails the comparison with these
// bytes.
const QByteArray kArchive = QByteArray("PK\x03\x04", 4) + QByteArray("crash dump bytes\r\n--not a boundary\r\n");

// Guards messages: the handler may append from a sender's thread while the test thread counts or
// takes them.
QMutex messagesMutex;
QStringList messages;
QtMessageHandler previousHandler = nullptr;

// Looks for the library among the files mapped into this process, which Linux lists in
// /proc/self/maps. The leading slash ties the match to a file name starting with libcurl.so,
// whatever version follows. If the list cannot be opened, the answer is false.
bool curlLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl.so");
}

void captureUserMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Texts for the user are kept and not printed; everything else goes on to the handler that was
    // installed before this one.
    if (context.category && qstrcmp(context.category, "displayToUser") == 0) {
        const QMutexLocker lock(&messagesMutex);
        messages.append(text);
        return;
    }
    previousHandler(type, context, text);
}

int messageCount()
{
    const QMutexLocker lock(&messagesMutex);
    return int(messages.size());
}

QStringList takeMessages()
{
    const QMutexLocker lock(&messagesMutex);
    // Reading and emptying happen under one lock, so a text logged meanwhile lands in this result
    // or the next, never in neither.
    return std::exchange(messages, {});
}

struct Part
{
    QByteArray headers;
    QByteArray content;
};

// The parts of a multipart/form-data body, split at the boundary of its Content-Type.
QList<Part> multipartParts(const QByteArray &contentType, const QByteArray &body)
{
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    // Skips the 9 characters of "boundary=" and takes all that follows, so the boundary has to be
    // the last parameter and unquoted. With boundary=XY the delimiter is --XY.
    const QByteArray delimiter = "--" + contentType.mid(at + 9);
    QList<Part> parts;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two more dashes after a delimiter mark the end of the body.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        // The line break before a delimiter belongs to the delimiter. Content that itself ends in
        // a line break, as kArchive does, therefore keeps its own.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray whole = body.mid(pos, next - pos);
        const qsizetype split = whole.indexOf("\r\n\r\n");
        parts.append({whole.left(split), whole.mid(split + 4)});
        // Skips the line break only: the top of the loop expects pos to stand on the delimiter.
        pos = next + 2;
    }
    return parts;
}

} // namespace

class TestCrashReporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void sendCrashReportDownloadsAndUploads();
    void failures_data();
    void failures();
    void userHeader_data();
    void userHeader();
    void transfersNeverOverlap();
    void tokenForm_data();
    void tokenForm();

private:
    std::unique_ptr<AsyncCrashSender> sender(const QString &deviceUrl, const QString &user = QStringLiteral("tester"));
    bool runToEnd(AsyncCrashSender &sender);

    std::unique_ptr<LocalHttpServer> m_server;
    // Shared by the tests, so a crash.zip written by one is still there for the next unless it is
    // removed.
    QTemporaryDir m_dir;
};

void TestCrashReporter::initTestCase()
{
    // Test mode moves the standard paths, and the names below give QSettings a store of its own.
    // The names are set before the first QSettings object, which takes them from the application.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("KavoriTest"));
    QCoreApplication::setApplicationName(QStringLiteral("CrashReporterTest"));
    previousHandler = qInstallMessageHandler(captureUserMessages);
    // libcurl comes with the first transfer: a program linking it would load it, and the TLS and
    // directory libraries it links, at every start.
    QVERIFY2(!curlLoaded(), "libcurl is loaded before any transfer was asked for");
    QVERIFY(CrashReporter::initializeTransport());
    QVERIFY(curlLoaded());
    QVERIFY(m_dir.isValid());
}

void TestCrashReporter::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    // sendCrashReportDownloadsAndUploads() writes these two keys to the persistent store, where
    // they would outlast the run.
    QSettings settings;
    settings.remove(QLatin1String(CrashReporter::uploadUrlSetting));
    settings.remove(QLatin1String(CrashReporter::uploadTokenSetting));
}

void TestCrashReporter::init()
{
    takeMessages();
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    m_server->setReply("/crash.zip", {200, kArchive});
    m_server->setReply("/upload", {200, "ok"});
}

std::unique_ptr<AsyncCrashSender> TestCrashReporter::sender(const QString &deviceUrl, const QString &user)
{
    // Prepared to succeed with the replies set in init(), but not started, so a test can still
    // change one setting first.
    auto s = std::make_unique<AsyncCrashSender>(deviceUrl, m_dir.filePath(QStringLiteral("crash.zip")), user);
    s->setUploadEndpoint(m_server->url(QStringLiteral("/upload")));
    s->setUploadToken(kTestToken);
    // Small limits let an endpoint that never answers end the transfer well within the 20 seconds
    // of runToEnd().
    s->setTimeLimits({2, 1, 1});
    return s;
}

bool TestCrashReporter::runToEnd(AsyncCrashSender &s)
{
    // The spy is connected before start(), so that it is there when the thread ends. wait() runs
    // an event loop meanwhile and gives false if no signal arrives within 20 seconds of waiting.
    QSignalSpy finished(&s, &QThread::finished);
    s.start();
    return finished.wait(20000);
}

void TestCrashReporter::sendCrashReportDownloadsAndUploads()
{
    // sendCrashReport() is given only the device URL and the user; the upload address and token
    // reach it through these settings.
    QSettings settings;
    settings.setValue(QLatin1String(CrashReporter::uploadUrlSetting), m_server->url(QStringLiteral("/upload")));
    settings.setValue(QLatin1String(CrashReporter::uploadTokenSetting), kTestToken);
    // Without an old archive the bytes compared below can only come from this transfer.
    QFile::remove(CrashReporter::archivePath());
    QDir().mkpath(QFileInfo(CrashReporter::archivePath()).path());

    CrashReporter::sendCrashReport(m_server->url(QStringLiteral("/crash.zip")).toString(), QStringLiteral("Ann"));
    // The call does not hand back a sender to wait for, so the third message serves as the sign
    // that the transfer is over.
    QVERIFY(QTest::qWaitFor([] { return messageCount() == 3; }, 20000));
    QCOMPARE(takeMessages(),
             (QStringList{"Downloading Crash Report from Device", "Uploading Crash Report to Server", "Complete"}));
    QVERIFY(CrashReporter::archivePath().endsWith(QStringLiteral("/tst_crashreporter-crash.zip")));

    QFile archive(CrashReporter::archivePath());
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(archive.readAll(), kArchive);

    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().at(0).method, QByteArray("GET"));
    QCOMPARE(m_server->requests().at(0).target, QByteArray("/crash.zip"));
    const LocalHttpServer::Request upload = m_server->requests().at(1);
    QCOMPARE(upload.method, QByteArray("POST"));
    QCOMPARE(upload.target, QByteArray("/upload"));
    // The token is the whole header value, with no scheme name in front.
    QCOMPARE(upload.header("Authorization"), kTestToken);
    QCOMPARE(upload.header("User"), QByteArray("Ann"));
    QVERIFY(upload.header("Content-Type").startsWith("multipart/form-data"));

    const QList<Part> parts = multipartParts(upload.header("Content-Type"), upload.body);
    QCOMPARE(parts.size(), 1);
    QVERIFY(parts[0].headers.contains("Content-Disposition: form-data; name=\"file\"; "
                                      "filename=\"tst_crashreporter-crash.zip\""));
    QCOMPARE(parts[0].content, kArchive);
}

void TestCrashReporter::failures_data()
{
    QTest::addColumn<QString>("device"); // path on the test server, or a whole URL
    QTest::addColumn<int>("uploadStatus"); // 0: the upload endpoint never answers
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("requests");

    // In the rows that fail at the download, the upload endpoint would answer 200, so the failure
    // cannot come from there. An upload that times out still counts as a request: 1 download + 1
    // upload = 2.
    QTest::newRow("upload answered 500") << "/crash.zip" << 500 << true << "Upload Failed" << 2;
    QTest::newRow("upload times out") << "/crash.zip" << 0 << true << "Upload Failed" << 2;
    QTest::newRow("device error page") << "/missing.zip" << 200 << true << "Download Failed" << 1;
    QTest::newRow("device unreachable") << "http://127.0.0.1:1/crash.zip" << 200 << true << "Download Failed" << 0;
    // No request at all is expected here, which requires the sender to open the archive before it
    // asks the device.
    QTest::newRow("archive not writable") << "/crash.zip" << 200 << false << "Download Failed" << 0;
    QTest::newRow("local file as device") << "file:///etc/hostname" << 200 << true << "Download Failed" << 0;
}

void TestCrashReporter::failures()
{
    QFETCH(QString, device);
    QFETCH(int, uploadStatus);
    QFETCH(bool, writable);
    QFETCH(QString, last);
    QFETCH(int, requests);

    // Overrides the reply from init(). The last value, true, makes the server take the request and
    // never answer.
    if (uploadStatus == 0)
        m_server->setReply("/upload", {200, {}, {}, true});
    else
        m_server->setReply("/upload", {uploadStatus, "error"});
    // The rows hold only a path because the data function runs before init() has made the server
    // whose URL is needed.
    const QString url = device.startsWith(QLatin1Char('/')) ? m_server->url(device).toString() : device;
    QFile::remove(m_dir.filePath(QStringLiteral("crash.zip")));
    const QString archivePath = writable ? m_dir.filePath(QStringLiteral("crash.zip"))
                                         : m_dir.filePath(QStringLiteral("no/such/folder/crash.zip"));
    AsyncCrashSender s(url, archivePath, QStringLiteral("tester"));
    s.setUploadEndpoint(m_server->url(QStringLiteral("/upload")));
    s.setUploadToken(kTestToken);
    s.setTimeLimits({2, 1, 1});
    QVERIFY(runToEnd(s));

    const QStringList seen = takeMessages();
    QCOMPARE(seen.first(), QStringLiteral("Downloading Crash Report from Device"));
    QCOMPARE(seen.last(), last);
    QCOMPARE(seen.contains(QStringLiteral("Complete")), false);
    QCOMPARE(m_server->requests().size(), requests);
    if (last == QLatin1String("Download Failed"))
        QVERIFY(!seen.contains(QStringLiteral("Uploading Crash Report to Server")));
    // A device that could not be reached leaves the archive opened and empty.
    if (writable && requests == 0) {
        // This covers the "local file as device" row as well: the file is not copied into the
        // archive.
        QVERIFY(QFileInfo::exists(archivePath));
        QCOMPARE(QFileInfo(archivePath).size(), 0);
    }
}

void TestCrashReporter::userHeader_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QByteArray>("usernameVariable"); // empty: unset
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("given name") << "Ann" << QByteArray("Bob") << QByteArray("Ann");
    QTest::newRow("from USERNAME") << "" << QByteArray("Bob") << QByteArray("Bob");
    // Both line break characters are dropped and the rest is joined, so the text stays within the
    // one User header.
    QTest::newRow("line break cannot add a header") << "Ann\r\nX-Evil: 1" << QByteArray() << QByteArray("AnnX-Evil: 1");
}

void TestCrashReporter::userHeader()
{
    QFETCH(QString, userName);
    QFETCH(QByteArray, usernameVariable);
    QFETCH(QByteArray, expected);

    const QByteArray savedUser = qgetenv("USER");
    // USER is removed too, so that a name found there cannot stand in for USERNAME.
    qunsetenv("USER");
    if (usernameVariable.isEmpty())
        qunsetenv("USERNAME");
    else
        qputenv("USERNAME", usernameVariable);
    auto s = sender(m_server->url(QStringLiteral("/crash.zip")).toString(), userName);
    const bool ended = runToEnd(*s);
    // The environment is changed back before the first check, because a failing QVERIFY returns
    // from the function at once.
    qputenv("USER", savedUser);
    qunsetenv("USERNAME");
    QVERIFY(ended);

    QCOMPARE(m_server->requests().size(), 2);
    const LocalHttpServer::Request upload = m_server->requests().at(1);
    QVERIFY(!upload.hasHeader("X-Evil"));
    QCOMPARE(upload.header("User"), expected);
}

void TestCrashReporter::transfersNeverOverlap()
{
    // Both senders write the same crash.zip, so overlapping transfers could mix their data.
    auto first = sender(m_server->url(QStringLiteral("/crash.zip")).toString());
    auto second = sender(m_server->url(QStringLiteral("/crash.zip")).toString());
    QSignalSpy firstDone(first.get(), &QThread::finished);
    QSignalSpy secondDone(second.get(), &QThread::finished);
    first->start();
    second->start();
    QVERIFY(QTest::qWaitFor([&] { return firstDone.size() == 1 && secondDone.size() == 1; }, 20000));

    const QStringList one{"Downloading Crash Report from Device", "Uploading Crash Report to Server", "Complete"};
    // Overlap would show as two "Downloading" texts in a row. Which sender went first is left
    // open, since their texts are equal.
    QCOMPARE(takeMessages(), one + one);
}

void TestCrashReporter::tokenForm_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("usable");
    QTest::newRow("test token") << kTestToken << true;
    QTest::newRow("empty") << QByteArray() << false;
    // The token has 64 characters. Upper case changes only its letters a to f, and left(63) is one
    // character short.
    QTest::newRow("upper case") << kTestToken.toUpper() << false;
    QTest::newRow("short") << kTestToken.left(63) << false;
}

void TestCrashReporter::tokenForm()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, usable);
    QCOMPARE(AsyncCrashSender::isUsableToken(token), usable);
    if (usable)
        return;
    // Without a usable token nothing is sent to the service.
    auto s = sender(m_server->url(QStringLiteral("/crash.zip")).toString());
    s->setUploadToken(token);
    QVERIFY(runToEnd(*s));
    QCOMPARE(takeMessages().last(), QStringLiteral("Upload Failed"));
    // The single request is the download: the token stops the upload, not the fetch from the
    // device.
    QCOMPARE(m_server->requests().size(), 1);
}

// Nothing here needs a window or fonts, so a QCoreApplication is enough and no display is
// required.
QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
