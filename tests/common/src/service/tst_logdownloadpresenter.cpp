/*
 * Exercises LogDownloadPresenter end to end: a local HTTP server plays the unit, a temporary
 * folder receives the logs, and the checks read the presenter's signals, its list model, the
 * requests the server saw and the files on disk. A typical test sets replies on the server, makes
 * a presenter, sets the download folder, refreshes the list and then starts, cancels or deletes
 * something. Requests are asynchronous, so results that need the network are awaited with QTRY
 * macros, while checks written without them require the effect before the call returns. Work that
 * the presenter wants done later is collected in a list, so a test decides when that time has
 * come. Server, folder and presenter are new for every data row, which is what lets the tests
 * compare total request counts.
 */
#include "logdownloadpresenter.h"

#include "filesizelimit.h"
#include "localhttpserver.h"
#include "messagecatcher.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

// Lets a whole Reply be stored in a test data column and fetched again with QFETCH. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

namespace {

// Size and digest are computed from the bytes given, so a server that sends the same bytes for a
// log agrees with the list. Names are pasted in without JSON escaping: a quote or a backslash in
// one would break the list. A log "a" holding "x" is listed with size 1.
QByteArray listBody(const QList<QPair<QByteArray, QByteArray>> &logs)
{
    QByteArray files;
    for (const auto &log : logs) {
        // The comma goes before every entry but the first, because a trailing one would make the
        // JSON invalid.
        if (!files.isEmpty())
            files += ',';
        files += "{\"name\":\"" + log.first + "\",\"size\":" + QByteArray::number(log.second.size())
            + ",\"xxhash\":\"" + LogDownloadPresenter::readXxhashOfBytes(log.second).toLatin1() + "\"}";
    }
    return "{\"bytesUsed\":512,\"bytesTotal\":1024,\"fileInfo\":[" + files + "]}";
}

// Callers that need a misbehaving unit change the framing, stall or length fields of the returned
// copy before handing it to the server.
LocalHttpServer::Reply ok(const QByteArray &body)
{
    return {200, body, "application/json", false};
}

// Replaces an existing file, since WriteOnly truncates. The bytes are sure to be on disk only once
// the QFile is destroyed at the end. A failed QVERIFY marks the test as failed but returns from
// this helper alone, so the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A log the size the unit in the field reported, with bytes that differ along its length.
QByteArray logBytes(char seed, qsizetype size = 307200)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The product repeats after 256 bytes, so the shift adds one more every 512 bytes and keeps
    // distant blocks apart. With seed 1, byte 0 is 1, byte 1 is 14 and byte 512 is 2. Two seeds
    // give different bytes at every position, yet the same size.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 13 + (i >> 9));
    return bytes;
}

// Unlike listBody, this takes size and digest from the caller, so the list can disagree with the
// bytes served or carry an empty digest.
QByteArray listEntry(const QByteArray &name, qint64 size, const QString &xxhash)
{
    return "{\"bytesUsed\":0,\"bytesTotal\":0,\"fileInfo\":[{\"name\":\"" + name
        + "\",\"size\":" + QByteArray::number(size) + ",\"xxhash\":\"" + xxhash.toLatin1() + "\"}]}";
}

// Sent slowly, a few kilobytes at a time, so that transfers overlap.
LocalHttpServer::Reply trickled(const QByteArray &body, int pieceMs = 40)
{
    LocalHttpServer::Reply reply = ok(body);
    // Adding one rounds the piece up, so a body never needs a seventh piece, and it keeps the
    // piece above zero for tiny bodies. For 6000 bytes a piece is 1001: five full pieces and a
    // last one of 995.
    reply.trickleBytes = body.size() / 6 + 1;
    reply.trickleMs = pieceMs;
    return reply;
}

// The file names of the downloads that the spy saw fail.
QStringList failedLogs(const QSignalSpy &finished)
{
    // The arguments of downloadFinished are the transfer id, the destination URL, the success flag
    // and the error text. Names come out in the order the transfers ended, so comparing with a
    // fixed list is reliable for at most one failure.
    QStringList failed;
    for (const QList<QVariant> &args : finished)
        if (!args.at(2).toBool())
            failed.append(args.at(1).toUrl().fileName());
    return failed;
}

QByteArray readFile(const QString &path)
{
    // The marker keeps a file that does not exist apart from one that exists and is empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, and takes the rows of a test from
// the slot of the same name ending in _data. State therefore never carries over from one row to
// the next, and a test must build its own presenter.
class TestLogDownloadPresenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestPaths_data();
    void requestPaths();
    void webInterfaceLink();
    void listReplies_data();
    void listReplies();
    void olderListReplyDropped();
    void syncStates();
    void hashCache();
    void downloadSucceeds_data();
    void downloadSucceeds();
    void stalledDownloadShowsWhatArrived_data();
    void stalledDownloadShowsWhatArrived();
    void failedDownloadKeepsOldCopy_data();
    void failedDownloadKeepsOldCopy();
    void downloadNotAsListedKeepsOldCopy_data();
    void downloadNotAsListedKeepsOldCopy();
    void downloadAllOfEightSlowLogs_data();
    void downloadAllOfEightSlowLogs();
    void requestFailedByAnothersBreakIsSentAgain();
    void unsafeNamesWriteNothing_data();
    void unsafeNamesWriteNothing();
    void notALocalFolder();
    void downloadAllAndRefreshMidDownload();
    void cancelAndDestruction();
    void deleteRefreshesOnlyAfterDelay();

private:
    // These helpers stay out of the slots section, because Qt Test would run a private slot
    // without arguments as a test of its own.
    void makePresenter(const QString &basePath = QStringLiteral("/"));
    void makePresenter(const QUrl &unit);
    void refresh();
    void fireDelays();

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogDownloadPresenter> m_presenter;
    // Watches the presenter's list model, so it is always dropped before the presenter.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Actions the presenter asked to run after a delay, in the order asked. Nothing runs them
    // until fireDelays() is called.
    std::vector<std::function<void()>> m_delays;
};

void TestLogDownloadPresenter::init()
{
    // A new server starts with an empty request record. Tests compare the total number of
    // requests, so sharing one between rows would break them.
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    m_dir = std::make_unique<QTemporaryDir>();
    // Leftover actions belong to a presenter that cleanup() has already destroyed and must not run
    // in the next test.
    m_delays.clear();
}

void TestLogDownloadPresenter::cleanup()
{
    // The order matters: the tester refers to the presenter's model, and the presenter may still
    // have transfers open to the server. Cleanup also runs after a failed check, so any of these
    // may be in use or null here.
    m_tester.reset();
    m_presenter.reset();
    m_server.reset();
}

void TestLogDownloadPresenter::makePresenter(const QString &basePath)
{
    // The other overload takes a full URL, for a unit that is not m_server.
    makePresenter(m_server->url(basePath));
}

void TestLogDownloadPresenter::makePresenter(const QUrl &unit)
{
    m_presenter = std::make_unique<LogDownloadPresenter>(unit);
    // Installed before any request is made, so no delay can reach a real timer. The requested
    // length is ignored, which means the tests check that something was postponed and not for how
    // long.
    m_presenter->setDelayRunner([this](int, std::function<void()> action) { m_delays.push_back(std::move(action)); });
    // Checks the model's consistency whenever it signals a change and reports a violation as a
    // failure of the running test. Every test that goes through this helper thus checks row
    // insertion, removal and updates as well.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_presenter->availableLogsModel(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Returns when the refresh has ended, whether it succeeded or failed. The list reply must come to
// an end by itself or by timeout: tests with a held or silent list call refreshAvailableLogs()
// directly instead.
void TestLogDownloadPresenter::refresh()
{
    QSignalSpy done(m_presenter.get(), &LogDownloadPresenter::refreshingChanged);
    m_presenter->refreshAvailableLogs();
    // The flag has to be up as soon as the call returns. Without this check, the wait below would
    // pass at once for a refresh that never began.
    QVERIFY(m_presenter->refreshing());
    QTRY_VERIFY(!m_presenter->refreshing());
}

void TestLogDownloadPresenter::fireDelays()
{
    // The list is moved out first because an action may schedule another one, and adding to the
    // vector while looping over it would invalidate the loop. Such new actions wait for the next
    // call. The clear() is needed since a moved-from vector has no guaranteed content.
    auto delays = std::move(m_delays);
    m_delays.clear();
    for (auto &action : delays)
        action();
}

void TestLogDownloadPresenter::requestPaths_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("list, root") << "/" << "list" << "" << QByteArray("/logs.json");
    // The folder in the base address has to stay in front of the file name; plain relative URL
    // resolution would replace "unit" with "logs.json".
    QTest::newRow("list, folder") << "/unit" << "list" << "" << QByteArray("/unit/logs.json");
    // The characters in these rows change meaning when sent raw: a hash starts a fragment that
    // never reaches the server, a percent sign starts an escape, and a plus is read as a space by
    // many servers.
    QTest::newRow("space") << "/" << "download" << "a b.klo" << QByteArray("/logs/a%20b.klo");
    QTest::newRow("plus") << "/" << "download" << "a+b.klo" << QByteArray("/logs/a%2Bb.klo");
    QTest::newRow("hash") << "/" << "download" << "a#b.klo" << QByteArray("/logs/a%23b.klo");
    QTest::newRow("percent") << "/" << "download" << "a%b.klo" << QByteArray("/logs/a%25b.klo");
    // The single character U+00E9 is two bytes in UTF-8, C3 and A9, and each is escaped by itself.
    QTest::newRow("accent") << "/" << "download" << "\u00e9.klo" << QByteArray("/logs/%C3%A9.klo");
    // Deleting one log and deleting all share a path and differ just in the file parameter, so
    // losing the parameter would turn the first into the second.
    QTest::newRow("delete one") << "/" << "delete" << "a+b.klo" << QByteArray("/logs-clear?file=a%2Bb.klo");
    QTest::newRow("delete all") << "/" << "deleteAll" << "" << QByteArray("/logs-clear");
    QTest::newRow("finish") << "/" << "finish" << "" << QByteArray("/log-control?action=finish");
}

void TestLogDownloadPresenter::requestPaths()
{
    QFETCH(QString, basePath);
    QFETCH(QString, call);
    QFETCH(QString, argument);
    makePresenter(basePath);
    // Needed by the download rows: without a local folder startDownload() fails before it sends a
    // request.
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    if (call == "list")
        m_presenter->refreshAvailableLogs();
    else if (call == "download")
        m_presenter->startDownload(argument);
    else if (call == "delete")
        m_presenter->deleteLog(argument);
    else if (call == "deleteAll")
        m_presenter->deleteAllLogs();
    else
        m_presenter->finishCurrentLog();
    // Waits for the request to arrive. What the server answers does not matter, as the checks look
    // at the method and the target alone.
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().at(0).method, QByteArray("GET"));
    QTEST(m_server->requests().at(0).target, "target");
}

void TestLogDownloadPresenter::webInterfaceLink()
{
    // No server is involved, because the link is derived from the address alone: scheme, host and
    // port are kept, while path, query and fragment are dropped.
    LogDownloadPresenter presenter(QUrl("http://unit.local:8080/some/path?x=1#frag"));
    QCOMPARE(presenter.webInterfaceLink(), QStringLiteral("http://unit.local:8080/"));
}

void TestLogDownloadPresenter::listReplies_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("hashes");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("fails");

    // Each starts from one listed log "old" with 7 of 9 bytes used.
    const QStringList old{"old"};
    // A bare array carries no byte counts, so the list is emptied while 7 and 9 stay. An object
    // without the fields, as in the next row, sets both counts to 0.
    QTest::newRow("empty array") << ok("[]") << QStringList() << QStringList() << qint64(7) << qint64(9) << false;
    QTest::newRow("empty object") << ok("{}") << QStringList() << QStringList() << qint64(0) << qint64(0) << false;
    // The array is cut off, so parsing fails. A failed refresh leaves names, digests and both
    // counts as they were.
    QTest::newRow("bad json") << ok("{\"fileInfo\":[") << old << QStringList{"h"} << qint64(7) << qint64(9) << true;
    QTest::newRow("not found") << LocalHttpServer::Reply{404, "no", "text/plain", false} << old << QStringList{"h"}
                               << qint64(7) << qint64(9) << true;
    // Tolerant reading, field by field: the text "12" counts as 12, the entries 1 and "x" are
    // skipped because they are not objects, and the numeric digest 5 becomes an empty one. None of
    // this makes the refresh fail.
    QTest::newRow("fields") << ok("{\"bytesUsed\":\"12\",\"bytesTotal\":34,\"fileInfo\":[1,\"x\",{\"name\":\"a\"},"
                                  "{\"name\":\"b\",\"xxhash\":5,\"size\":\"3\"},{\"name\":\"c\",\"xxhash\":\"ff\"}]}")
                            << QStringList{"a", "b", "c"} << QStringList{"", "", "ff"} << qint64(12) << qint64(34)
                            << false;
    LocalHttpServer::Reply chunked = ok("{\"bytesUsed\":1,\"bytesTotal\":2,\"fileInfo\":[{\"name\":\"z\"}]}");
    chunked.framing = LocalHttpServer::Reply::Framing::Chunked;
    QTest::newRow("chunked") << chunked << QStringList{"z"} << QStringList{""} << qint64(1) << qint64(2) << false;
    // That is 17825792 spaces sent without a declared length, so the size shows only as the bytes
    // arrive. The refresh must fail and keep the old list.
    LocalHttpServer::Reply huge = ok(QByteArray(17 * 1024 * 1024, ' '));
    huge.framing = LocalHttpServer::Reply::Framing::NoLength;
    QTest::newRow("17 MiB") << huge << old << QStringList{"h"} << qint64(7) << qint64(9) << true;
    LocalHttpServer::Reply stalled = ok("{\"fileInfo\":[{\"name\":\"cut\"}]}");
    // Fourteen bytes end just after the brace that opens the first entry. The rest never comes, so
    // the transfer timeout has to end the refresh.
    stalled.stallAfterBody = 14;
    QTest::newRow("stalled part way") << stalled << old << QStringList{"h"} << qint64(7) << qint64(9) << true;
}

void TestLogDownloadPresenter::listReplies()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(QStringList, names);
    QFETCH(bool, fails);
    makePresenter();
    m_presenter->setTransferTimeout(500); // for the stalled unit; the others answer at once
    // The first refresh puts the "old" list in place, so that a failing second one has something
    // to preserve.
    m_server->setReply("/logs.json", ok("{\"bytesUsed\":7,\"bytesTotal\":9,\"fileInfo\":[{\"name\":\"old\",\"xxhash\":\"h\"}]}"));
    refresh();
    m_server->setReply("/logs.json", reply);
    // Created after the first refresh, so it counts failures of the second one only.
    QSignalSpy failed(m_presenter.get(), &LogDownloadPresenter::refreshFailed);
    // ignoreMessage() also demands the message: a test in which it does not appear fails. It must
    // therefore be registered for the failing rows alone, and for bad JSON with the more exact
    // text.
    if (QByteArray(QTest::currentDataTag()) == "bad json")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^logdownload: failed to parse logs.json"));
    else if (fails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^logdownload: "));
    refresh();
    QCOMPARE(failed.size(), fails ? 1 : 0);
    QStringList gotNames, gotHashes;
    for (const LogDownloadItem &item : m_presenter->availableLogsModel()->logs()) {
        gotNames << item.name;
        gotHashes << item.xxhash;
    }
    QCOMPARE(gotNames, names);
    QTEST(gotHashes, "hashes");
    QTEST(m_presenter->bytesUsed(), "used");
    QTEST(m_presenter->bytesTotal(), "total");
}

// The unit answers the first of two list requests last: the newer list stays, and the view stops
// showing the refresh when the newer one is in.
void TestLogDownloadPresenter::olderListReplyDropped()
{
    makePresenter();
    LocalHttpServer::Reply first = ok("{\"bytesUsed\":1,\"bytesTotal\":2,\"fileInfo\":[{\"name\":\"first\"}]}");
    // A held reply is kept back by the server until releaseHeld() is called.
    first.held = true;
    m_server->setReply("/logs.json", first);
    m_presenter->refreshAvailableLogs();
    // The first request must have reached the server before the reply is replaced; otherwise it
    // could be answered with the second list and nothing would be held.
    QTRY_COMPARE(m_server->requests().size(), 1);
    m_server->setReply("/logs.json", ok("{\"bytesUsed\":3,\"bytesTotal\":4,\"fileInfo\":[{\"name\":\"second\"}]}"));
    m_presenter->refreshAvailableLogs();
    // The first request is still open at this point, so the flag follows the newest request and
    // not the number outstanding.
    QTRY_VERIFY(!m_presenter->refreshing());
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).name, QStringLiteral("second"));

    // The catcher and the spy have to exist before the held reply is released, or they could miss
    // what it causes.
    MessageCatcher messages;
    QSignalSpy refreshing(m_presenter.get(), &LogDownloadPresenter::refreshingChanged);
    m_server->releaseHeld();
    // The debug line is the sign that the late reply has been handled. Without waiting for it, the
    // checks below would pass simply because the reply had not arrived yet.
    QTRY_VERIFY(messages.messages().contains("debug: logdownload: dropped a list reply older than the list shown"));
    QCOMPARE(m_presenter->availableLogsModel()->rowCount(), 1);
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).name, QStringLiteral("second"));
    QCOMPARE(m_presenter->bytesUsed(), 3);
    QCOMPARE(m_presenter->bytesTotal(), 4);
    // The end of the dropped request must not signal a change, since the refresh was already shown
    // as finished.
    QCOMPARE(refreshing.size(), 0);
}

void TestLogDownloadPresenter::syncStates()
{
    const QByteArray good = "good bytes";
    makePresenter();
    QByteArray body = listBody({{"synced.klo", good}, {"changed.klo", good}, {"absent.klo", good},
                                {"Case.klo", good}, {"broken.klo", good}});
    // The pattern includes the bracket that closes the array, so it matches the last entry alone.
    // "broken.klo" gets an upper-case digest and the other four, which share the same bytes, keep
    // theirs.
    body.replace(LogDownloadPresenter::readXxhashOfBytes(good).toLatin1() + "\"}]",
                 LogDownloadPresenter::readXxhashOfBytes(good).toUpper().toLatin1() + "\"}]");
    m_server->setReply("/logs.json", ok(body));
    // A missing folder holds no copies.
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->filePath("missing")));
    refresh();
    for (const LogDownloadItem &item : m_presenter->availableLogsModel()->logs())
        QCOMPARE(item.syncStatus, QStringLiteral("NotDownloaded"));

    // Four files face five listed logs: "absent.klo" has none, "changed.klo" holds other bytes,
    // and "case.klo" differs from the listed "Case.klo" in its first letter. Names must match
    // exactly, so the listed one counts as not downloaded.
    writeFile(m_dir->filePath("synced.klo"), good);
    writeFile(m_dir->filePath("changed.klo"), "other");
    writeFile(m_dir->filePath("case.klo"), good);
    writeFile(m_dir->filePath("broken.klo"), good);
    // Root reads any file, so an unreadable one is simulated at the read.
    m_presenter->setFileDigester([this](const QString &path) {
        // An empty digest stands for a failed read, which gives the state "Error" and not
        // "NotSynced".
        return path.endsWith("broken.klo") ? QString() : m_presenter->computeLocalXxhash(path);
    });
    // The states are read right after this call with no refresh between, so setting the folder
    // must itself recompute them. The digester has to be in place by then.
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    QStringList states;
    for (const LogDownloadItem &item : m_presenter->availableLogsModel()->logs())
        states << item.syncStatus;
    // The upper-case digest of "broken.klo" would never match, but the read fails first.
    QCOMPARE(states, (QStringList{"Synced", "NotSynced", "NotDownloaded", "NotDownloaded", "Error"}));

    // The file's bytes are the listed ones and the digest differs only in letter case. Digests are
    // compared exactly, so the row counts as not synced.
    m_server->setReply("/logs.json", ok(listBody({{"synced.klo", good}}).replace(
                                          LogDownloadPresenter::readXxhashOfBytes(good).toLatin1(),
                                          LogDownloadPresenter::readXxhashOfBytes(good).toUpper().toLatin1())));
    refresh();
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).syncStatus, QStringLiteral("NotSynced"));
}

void TestLogDownloadPresenter::hashCache()
{
    makePresenter();
    const QString path = m_dir->filePath("a.klo");
    writeFile(path, "first");
    const QString first = m_presenter->computeLocalXxhash(path);
    QCOMPARE(first, LogDownloadPresenter::readXxhashOfBytes("first"));
    QCOMPARE(first.size(), 16);

    // Same time and size: the cached digest comes back without reading the new bytes.
    QFile file(path);
    // ReadWrite does not truncate, so the five letters written below replace the old five and the
    // size stays the same.
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
    file.write("FIRST");
    // The write must reach the file before the time is set back, or closing stamps it anew.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    // Time and size match the cached entry, so the digest of the old bytes is returned although
    // the file now holds "FIRST".
    QCOMPARE(m_presenter->computeLocalXxhash(path), first);

    // Touched: read again.
    QFile touched(path);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    // Only the time moves here; the size is still five bytes. A changed time alone must be enough
    // to discard the cached digest.
    QVERIFY(touched.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    QCOMPARE(m_presenter->computeLocalXxhash(path), LogDownloadPresenter::readXxhashOfBytes("FIRST"));

    // The cache starts with one entry, as reading "a.klo" again replaced its old one. Files f0 to
    // f998 fill it to 1000; f999 then drops 50 and adds itself, which gives 950 + 1 = 951.
    for (int i = 0; i < 1000; ++i) {
        const QString name = m_dir->filePath(QStringLiteral("f%1").arg(i));
        writeFile(name, QByteArray::number(i));
        QVERIFY(!m_presenter->computeLocalXxhash(name).isEmpty());
    }
    // 1001 entries were offered: at 1000 an insertion dropped 50 first.
    QCOMPARE(m_presenter->localHashCacheSize(), 951);
}

void TestLogDownloadPresenter::downloadSucceeds_data()
{
    // The framing is stored as an int, so the enum needs no metatype declaration, and the test
    // casts it back.
    QTest::addColumn<int>("framing");
    QTest::newRow("with length") << int(LocalHttpServer::Reply::Framing::Length);
    QTest::newRow("without length") << int(LocalHttpServer::Reply::Framing::NoLength);
    QTest::newRow("chunked") << int(LocalHttpServer::Reply::Framing::Chunked);
}

void TestLogDownloadPresenter::downloadSucceeds()
{
    QFETCH(int, framing);
    QByteArray body(200000, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    makePresenter();
    m_server->setReply("/logs.json", ok(listBody({{"a.klo", body}})));
    LocalHttpServer::Reply log = ok(body);
    log.framing = LocalHttpServer::Reply::Framing(framing);
    m_server->setReply("/logs/a.klo", log);
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    // The list must be in before the download starts: it supplies the size and digest that the
    // arriving bytes are held against, and the row that shows the progress.
    refresh();

    QSignalSpy progress(m_presenter.get(), &LogDownloadPresenter::downloadProgress);
    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    const QString id = m_presenter->startDownload("a.klo");
    QVERIFY(!id.isEmpty());
    QCOMPARE(m_presenter->startDownload("a.klo"), id); // already running: the same transfer
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).downloadId, id);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), id);
    QCOMPARE(finished.at(0).at(1).toUrl(), QUrl::fromLocalFile(m_dir->filePath("a.klo")));
    QVERIFY2(finished.at(0).at(2).toBool(), qPrintable(finished.at(0).at(3).toString()));
    // Loopback delivers in one piece; Qt's closing report carries the whole length however framed.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toString(), id);
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).progress, 1.0);
    QCOMPARE(readFile(m_dir->filePath("a.klo")), body);
    // One request for the list and one for the log: the second startDownload() above joined the
    // running transfer without sending anything.
    QCOMPARE(m_server->requests().size(), 2);
    const LogDownloadItem row = m_presenter->availableLogsModel()->logs().at(0);
    QCOMPARE(row.syncStatus, QStringLiteral("Synced"));
    QCOMPARE(row.downloadId, id); // the final progress shows until the delay runs out
    // Runs the postponed cleanup of the row. The id is cleared in a delayed action and not when
    // the transfer ends.
    fireDelays();
    QVERIFY(m_presenter->availableLogsModel()->logs().at(0).downloadId.isEmpty());
}

void TestLogDownloadPresenter::stalledDownloadShowsWhatArrived_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("total");
    QTest::newRow("with length") << int(LocalHttpServer::Reply::Framing::Length) << qint64(307200);
    // Without a declared length the total is unknown, which is reported as -1.
    QTest::newRow("without length") << int(LocalHttpServer::Reply::Framing::NoLength) << qint64(-1);
}

// Half the log comes in one burst, well inside the network layer's 100 ms between progress reports,
// then the unit sends nothing more. The transfer's timeout is never reached: the row must show the
// burst while the line is still open.
void TestLogDownloadPresenter::stalledDownloadShowsWhatArrived()
{
    QFETCH(int, framing);
    QFETCH(qint64, total);
    const QByteArray body = logBytes('s');
    makePresenter();
    m_server->setReply("/logs.json", ok(listBody({{"a.klo", body}})));
    LocalHttpServer::Reply half = ok(body);
    half.framing = LocalHttpServer::Reply::Framing(framing);
    // Half of 307200 is 153600, the figure expected in the row and in the last progress report.
    half.stallAfterBody = body.size() / 2;
    m_server->setReply("/logs/a.klo", half);
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();

    QSignalSpy progress(m_presenter.get(), &LogDownloadPresenter::downloadProgress);
    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    const QString id = m_presenter->startDownload("a.klo");
    QVERIFY(!id.isEmpty());
    // Returns a fresh copy at each call, which the polling check below needs to see the row
    // change.
    const auto row = [this] { return m_presenter->availableLogsModel()->logs().at(0); };
    QTRY_COMPARE(row().received, qint64(153600));
    QCOMPARE(row().total, total);
    // With an unknown total no share can be computed, so progress stays at 0.0 although bytes have
    // arrived.
    QCOMPARE(row().progress, total > 0 ? 0.5 : 0.0);
    QCOMPARE(row().downloadId, id);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), (QList<QVariant>{id, qint64(153600), total}));
    QCOMPARE(finished.size(), 0);
    // One report per change: the network layer's own reports of the same figures add none.
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i) != progress.at(i - 1));

    m_presenter->cancelDownload(id);
    // Checked without waiting: cancelDownload() must report the end before it returns.
    QCOMPARE(finished.size(), 1);
    // The partial file must be gone too. Hidden files are listed as well, so a leftover temporary
    // under a dotted name would show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestLogDownloadPresenter::failedDownloadKeepsOldCopy_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<QString>("error");
    const QByteArray body(300000, 'n');
    QTest::newRow("not found") << LocalHttpServer::Reply{404, "missing", "text/plain", false} << qint64(0) << "";
    LocalHttpServer::Reply shortBody = ok(body);
    // The head promises 600000 bytes and 300000 follow, so the transfer ends short of its own
    // declared length.
    shortBody.declaredLength = body.size() * 2;
    QTest::newRow("body short of its length") << shortBody << qint64(0) << "";
    LocalHttpServer::Reply stall = ok(body);
    // The head arrives and no body follows, so nothing but the transfer timeout can end this
    // download.
    stall.stallAfterHead = true;
    QTest::newRow("stalled") << stall << qint64(0) << "";
    // The body of 300000 bytes exceeds the 100000 a file may hold, so writing fails part way while
    // the network side is fine. The exact message is checked in this row alone; the others just
    // need some error text.
    QTest::newRow("failed write") << ok(body) << qint64(100000) << "Unable to write destination file";
}

void TestLogDownloadPresenter::failedDownloadKeepsOldCopy()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, error);
    makePresenter();
    m_presenter->setTransferTimeout(200); // the unit stops sending; no test waits for the default
    // The list describes the bytes "new", so "old copy" is out of sync from the start and has to
    // be shown that way after the failure as well.
    m_server->setReply("/logs.json", ok(listBody({{"a.klo", "new"}})));
    m_server->setReply("/logs/a.klo", reply);
    writeFile(m_dir->filePath("a.klo"), "old copy");
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();

    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    std::unique_ptr<FileSizeLimit> limit;
    if (sizeLimit > 0) {
        // Applied after the test has written its own file and removed as soon as the download has
        // ended, so that it covers nothing but the presenter's writing.
        limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
        QVERIFY(limit->ok);
    }
    QVERIFY(!m_presenter->startDownload("a.klo").isEmpty());
    QTRY_COMPARE(finished.size(), 1);
    limit.reset();
    QVERIFY(!finished.at(0).at(2).toBool());
    QVERIFY(!finished.at(0).at(3).toString().isEmpty());
    if (!error.isEmpty())
        QCOMPARE(finished.at(0).at(3).toString(), error);
    QCOMPARE(readFile(m_dir->filePath("a.klo")), QByteArray("old copy"));
    // Exactly one file may remain, which shows that no temporary is left beside the old copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.klo"});
    QCOMPARE(m_presenter->availableLogsModel()->logs().at(0).syncStatus, QStringLiteral("NotSynced"));
}

void TestLogDownloadPresenter::downloadNotAsListedKeepsOldCopy_data()
{
    using Framing = LocalHttpServer::Reply::Framing;
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<bool>("digestListed");
    QTest::addColumn<QString>("error"); // empty: the download replaces the copy
    const QByteArray good = logBytes(1);
    const QByteArray half = good.left(good.size() / 2);
    const QString ended = "The download of \"a.klo\" ended after 153600 of 307200 bytes. The earlier copy is kept.";

    LocalHttpServer::Reply shortLength = ok(good);
    // The declared length matches what is sent, so to the network layer this is a complete
    // transfer of 153600 bytes. The listed size of 307200 is what gives it away.
    shortLength.declaredLength = half.size();
    QTest::newRow("short Content-Length") << shortLength << true << ended;
    LocalHttpServer::Reply earlyClose = ok(half);
    // Without a declared length, closing the connection is the normal end of a body, so a break
    // part way looks like success until the size is compared with the list.
    earlyClose.framing = Framing::NoLength;
    QTest::newRow("early close without a length") << earlyClose << true << ended;
    // With no digest to compare, the size check has to catch the cut by itself.
    QTest::newRow("early close, no digest listed") << earlyClose << false << ended;
    // Seed 2 gives 307200 bytes like the listed log but with other content, so the size check
    // passes and the digest decides.
    QTest::newRow("listed size, another digest")
        << ok(logBytes(2)) << true
        << "The download of \"a.klo\" does not match the unit's digest of the log. The earlier copy is kept.";
    // Four bytes more than listed, 307204 against 307200, means the log has grown. The message
    // asks for a new list, since the one held is out of date.
    QTest::newRow("grown on the unit") << ok(good + "more") << true
                                       << "\"a.klo\" changed on the unit since its list was read: 307204 bytes "
                                          "arrived where 307200 were listed. Refresh the list and download it "
                                          "again. The earlier copy is kept.";
    // The size matches and there is no digest to contradict the bytes, so this download is
    // accepted and replaces the copy.
    QTest::newRow("listed size, no digest listed") << ok(logBytes(2)) << false << "";
}

// Two synced copies were replaced by halves of themselves: nothing that is not the listed log
// replaces the copy on this computer.
void TestLogDownloadPresenter::downloadNotAsListedKeepsOldCopy()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(bool, digestListed);
    QFETCH(QString, error);
    const QByteArray good = logBytes(1);
    makePresenter();
    m_server->setReply(
        "/logs.json",
        ok(listEntry("a.klo", good.size(), digestListed ? LogDownloadPresenter::readXxhashOfBytes(good) : QString())));
    m_server->setReply("/logs/a.klo", reply);
    // The copy on disk is the listed log itself, so a wrong replacement would destroy a good file.
    writeFile(m_dir->filePath("a.klo"), good);
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();

    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    // Each refused download must also log its error text as a warning. The accepted row expects no
    // message.
    if (!error.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("logdownload: " + error));
    QVERIFY(!m_presenter->startDownload("a.klo").isEmpty());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(3).toString(), error);
    QCOMPARE(finished.at(0).at(2).toBool(), error.isEmpty());
    // An accepted download leaves the served bytes on disk; a refused one leaves the copy written
    // above.
    QCOMPARE(readFile(m_dir->filePath("a.klo")), error.isEmpty() ? reply.body : good);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.klo"});
}

void TestLogDownloadPresenter::downloadAllOfEightSlowLogs_data()
{
    QTest::addColumn<QStringList>("cut");
    QTest::newRow("every log slower than the timeout") << QStringList();
    QTest::newRow("one cut mid-body") << QStringList{"log1"};
}

// Eight logs that each take longer than the timeout: every one is asked for once, none times out
// waiting for its turn, and a transfer that breaks fails only itself.
void TestLogDownloadPresenter::downloadAllOfEightSlowLogs()
{
    QFETCH(QStringList, cut);
    // The unit sends from a thread of its own: the presenter syncs each finished log to disk on
    // its thread, which a loaded machine holds for a few hundred milliseconds, and a unit on that
    // thread would send nothing meanwhile while the next logs' timeouts ran out.
    LocalHttpServerThread unit;
    QUrl url;
    // The server belongs to the other thread, so it is touched only inside run(). The result is
    // read on the next line, which relies on run() returning after the function has finished.
    unit.run([&](LocalHttpServer &server) { url = server.url(QStringLiteral("/")); });
    makePresenter(url);
    // Each log takes 900 ms in six pieces, longer than the timeout, while a piece comes well
    // inside it: a loaded machine that holds the event loop for a moment must not fail a transfer.
    m_presenter->setTransferTimeout(600);
    QList<QPair<QByteArray, QByteArray>> logs;
    for (char n = '1'; n <= '8'; ++n) {
        const QByteArray name = QByteArray("log") + n;
        logs.append({name, logBytes(n, 6000)});
        LocalHttpServer::Reply reply = trickled(logs.last().second, 150);
        // The connection is reset after 3000 of 6000 bytes, half way through the body.
        if (cut.contains(name))
            reply.resetAfterBody = 3000;
        unit.run([&](LocalHttpServer &server) { server.setReply("/logs/" + name, reply); });
    }
    unit.run([&](LocalHttpServer &server) { server.setReply("/logs.json", ok(listBody(logs))); });
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();

    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    // The return value is the number of transfers started; no log has a local copy yet, so all
    // eight count.
    QCOMPARE(m_presenter->downloadAllLogs(), 8);
    // Eight transfers of 900 ms take 7.2 s if they run one after another, longer than the five
    // seconds QTRY_COMPARE allows by default.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 8, 20000);
    QCOMPARE(failedLogs(finished), cut);
    qsizetype requests = 0;
    unit.run([&](LocalHttpServer &server) { requests = server.requests().size(); });
    // One list and eight logs. A tenth request would mean that some log was asked for twice, which
    // must not happen even for the one that was cut.
    QCOMPARE(requests, 9);
    for (const auto &[name, bytes] : logs)
        QCOMPARE(readFile(m_dir->filePath(name)), cut.contains(name) ? QByteArray("<missing>") : bytes);
}

// Lists that never answer hold connections, so a download waits inside the network layer, which
// fails it when another transfer on the host breaks. It goes out again, once.
void TestLogDownloadPresenter::requestFailedByAnothersBreakIsSentAgain()
{
    makePresenter();
    // Long enough that the silent lists keep their connections while the downloads run, each of
    // which takes about 240 ms.
    m_presenter->setTransferTimeout(5000);
    const QList<QPair<QByteArray, QByteArray>> logs{
        {"cut", logBytes(1, 6000)}, {"b", logBytes(2, 6000)}, {"c", logBytes(3, 6000)}, {"waits", logBytes(4, 6000)}};
    m_server->setReply("/logs.json", ok(listBody(logs)));
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();
    LocalHttpServer::Reply silent;
    silent.silent = true;
    m_server->setReply("/logs.json", silent);
    // Qt's network layer opens at most six connections to one host. These three lists hold three,
    // "cut", "b" and "c" take the others, and "waits" is left in the queue.
    for (int i = 0; i < 3; ++i)
        m_presenter->refreshAvailableLogs();
    // One answered list and three silent ones. The downloads must not start before these have
    // arrived, or the connections would not be taken.
    QTRY_COMPARE(m_server->requests().size(), 4);

    LocalHttpServer::Reply cut = ok(logs.at(0).second);
    cut.resetAfterBody = 3000;
    m_server->setReply("/logs/cut", cut);
    for (int i = 1; i < logs.size(); ++i)
        m_server->setReply("/logs/" + logs.at(i).first, trickled(logs.at(i).second));
    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    // The order counts: "waits" is started last, so it is the one without a connection when "cut"
    // breaks.
    for (const auto &log : logs)
        QVERIFY(!m_presenter->startDownload(log.first).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, 10000);
    // The queued download must not be reported as failed, since the break belonged to another
    // transfer.
    QCOMPARE(failedLogs(finished), QStringList{"cut"});
    QCOMPARE(readFile(m_dir->filePath("waits")), logs.at(3).second);
}

void TestLogDownloadPresenter::unsafeNamesWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    // None of these is a plain file name: joined to the folder, they would name the folder itself,
    // its parent, or a file in another folder.
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
}

void TestLogDownloadPresenter::unsafeNamesWriteNothing()
{
    QFETCH(QString, name);
    makePresenter();
    const QString folder = m_dir->filePath("logs");
    // The subfolder "a" exists so that writing "a/b" could succeed if the name were joined to the
    // folder unchecked.
    QVERIFY(QDir().mkpath(folder + "/a"));
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(folder));
    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    QVERIFY(m_presenter->startDownload(name).isEmpty());
    // The refusal is reported before startDownload() returns, with an empty id and one failed
    // downloadFinished.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(3).toString(), QStringLiteral("Unable to open destination file"));
    // Gives the event loop a turn, so that a request queued by mistake has a chance to go out
    // before the count is checked.
    QTest::qWait(0);
    QVERIFY(m_server->requests().isEmpty());
    // Looks at the parent of the download folder, where a name leading upwards would have left
    // something.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"logs"});
    QVERIFY(QDir(folder + "/a").isEmpty());
}

void TestLogDownloadPresenter::notALocalFolder()
{
    makePresenter();
    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    // The three calls cover a folder that was never set, a URL that is not a file, and a file URL
    // with a relative path.
    QVERIFY(m_presenter->startDownload("a.klo").isEmpty());
    m_presenter->set_localDownloadPath(QUrl("http://host/"));
    // Starts nothing, yet still reports one failure for the whole call, though no list was ever
    // loaded.
    QCOMPARE(m_presenter->downloadAllLogs(), 0);
    m_presenter->set_localDownloadPath(QUrl("file:relative"));
    QVERIFY(m_presenter->startDownload("a.klo").isEmpty());
    QCOMPARE(finished.size(), 3);
    for (const auto &args : finished)
        QCOMPARE(args.at(3).toString(), QStringLiteral("Local download path not set"));
}

void TestLogDownloadPresenter::downloadAllAndRefreshMidDownload()
{
    const QByteArray good = "good";
    makePresenter();
    m_server->setReply("/logs.json", ok(listBody({{"synced", good}, {"changed", good}, {"broken", good},
                                                   {"absent", good}, {"running", good}})));
    LocalHttpServer::Reply stall = ok(good);
    // Silent replies keep all four transfers open for the rest of the test.
    stall.silent = true;
    for (const QByteArray name : {"changed", "broken", "absent", "running"})
        m_server->setReply("/logs/" + name, stall);
    writeFile(m_dir->filePath("synced"), good);
    writeFile(m_dir->filePath("changed"), "bad");
    writeFile(m_dir->filePath("broken"), good);
    m_presenter->setFileDigester([this](const QString &path) {
        return path.endsWith("broken") ? QString() : m_presenter->computeLocalXxhash(path);
    });
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();
    const QString running = m_presenter->startDownload("running");
    QVERIFY(!running.isEmpty());
    // Of five logs, "synced" is up to date and "running" is already under way. That leaves
    // "changed", "absent" and "broken", whose unreadable copy counts as one to fetch again.
    QCOMPARE(m_presenter->downloadAllLogs(), 3);
    // One list and four logs. With four connections occupied, the second list below still gets one
    // of its own.
    QTRY_COMPARE(m_server->requests().size(), 5);

    refresh();
    const LogDownloadItem row = m_presenter->availableLogsModel()->logs().at(4);
    // The new list must keep the transfer attached to its row. Otherwise the view would lose its
    // progress and the next startDownload() would begin a second transfer of the same log.
    QCOMPARE(row.downloadId, running);
    QCOMPARE(m_presenter->startDownload("running"), running);
    QCOMPARE(m_presenter->downloadAllLogs(), 0);
    QTest::qWait(0);
    QCOMPARE(m_server->requests().size(), 6); // the second list only
}

void TestLogDownloadPresenter::cancelAndDestruction()
{
    makePresenter();
    m_server->setReply("/logs.json", ok(listBody({{"a", "x"}, {"b", "y"}})));
    LocalHttpServer::Reply stall = ok("x");
    stall.stallAfterHead = true;
    // The head promises 100 bytes and none follow, so both downloads are still open when they are
    // cancelled or destroyed.
    stall.declaredLength = 100;
    m_server->setReply("/logs/a", stall);
    m_server->setReply("/logs/b", stall);
    writeFile(m_dir->filePath("a"), "old a");
    m_presenter->set_localDownloadPath(QUrl::fromLocalFile(m_dir->path()));
    refresh();

    QSignalSpy finished(m_presenter.get(), &LogDownloadPresenter::downloadFinished);
    const QString a = m_presenter->startDownload("a");
    QVERIFY(!m_presenter->startDownload("b").isEmpty());
    QTRY_COMPARE(m_server->requests().size(), 3);
    // An unknown id is ignored, and so is the second cancel of the same transfer: together the
    // three calls give one signal.
    m_presenter->cancelDownload("not running");
    m_presenter->cancelDownload(a);
    m_presenter->cancelDownload(a);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(3).toString(), QStringLiteral("Cancelled"));
    QVERIFY(m_presenter->availableLogsModel()->logs().at(0).downloadId.isEmpty());

    // The download of "b" is still open here. Destroying the presenter must end it without another
    // signal, so the spy's count stays at one.
    m_tester.reset();
    m_presenter.reset();
    QTest::qWait(0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(readFile(m_dir->filePath("a")), QByteArray("old a"));
    // Neither the cancelled nor the abandoned transfer may leave a file, hidden ones included, and
    // "b" never had a copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a"});
}

void TestLogDownloadPresenter::deleteRefreshesOnlyAfterDelay()
{
    makePresenter();
    m_server->setReply("/logs.json", ok("{}"));
    m_server->setReply("/logs-clear", ok(""));
    QSignalSpy deleted(m_presenter.get(), &LogDownloadPresenter::deleteFinished);
    m_presenter->deleteLog("a");
    QTRY_COMPARE(deleted.size(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("a"));
    QVERIFY(deleted.at(0).at(1).toBool());
    // The delete alone has been sent. The refresh sits in m_delays and must not go out before the
    // delay has passed.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_delays.size(), size_t(1));
    fireDelays();
    QTRY_COMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().at(1).target, QByteArray("/logs.json"));
    QTRY_VERIFY(!m_presenter->refreshing());

    // Failures: no refresh is ever scheduled.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^logdownload: network error sending start command"));
    // The finish command has no reply set up, and the expected warning shows that it ends in an
    // error.
    m_presenter->finishCurrentLog();
    QTRY_COMPARE(m_server->requests().size(), 3);
    m_server->setReply("/logs-clear", LocalHttpServer::Reply{500, "", "text/plain", false});
    m_presenter->deleteAllLogs();
    QTRY_COMPARE(deleted.size(), 2);
    QVERIFY(!deleted.at(1).at(1).toBool());
    // Deleting all logs is reported with an empty name, which tells it apart from the deletion of
    // one.
    QVERIFY(deleted.at(1).at(0).toString().isEmpty());
    QTRY_VERIFY(m_delays.empty());
}

// Runs with a QCoreApplication, which supplies the event loop the network needs without requiring
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestLogDownloadPresenter)
#include "tst_logdownloadpresenter.moc"
