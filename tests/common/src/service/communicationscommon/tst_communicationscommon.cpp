/*
 * Drives a client built on CommunicationsCommon against a TestBackend over an insecure gRPC
 * channel. The checks cover what reaches the backend and what comes back as signals and, through
 * MessageCatcher, as exact log lines. Handlers are installed before the backend starts, and the
 * client is pointed at backend.target() only afterwards, because the target is known only then.
 * The base finds its connection through backendConnection(), so a test chooses between no
 * connection, one that is not ready yet and one with running streams.
 */
#include "communicationscommon.h"
#include "messagecatcher.h"
#include "streamsrig.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QtTest>

#include <mutex>

namespace {

// A product's client as the base expects one: it builds the record and hands it over.
class TestCommunications : public CommunicationsCommon
{
    Q_OBJECT

public:
    using CommunicationsCommon::CommunicationsCommon;

    // Null until connectTo() has run; noRecordNoEffect() relies on that state.
    BackendConnection *backendConnection() override { return record.get(); }

    // gRPC connects lazily: creating the channel does not open a connection, so a test that needs
    // its first call to go out follows this with waitReady().
    void connectTo(const std::string &target)
    {
        record = std::make_unique<BackendConnection>();
        record->channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
        record->stub = api::BackendServiceCommon::NewStub(record->channel);
    }
    // Dereferences record, so connectTo() has to come first. Gives false if the channel is still
    // not ready after ten seconds.
    bool waitReady()
    {
        return record->channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
    }
    // Needs the record from connectTo(). The object moves before its thread starts, and the queued
    // call makes run() execute in that thread's event loop; a direct call would run it on the
    // test's thread and hold the test up.
    void startStreams(const std::string &target)
    {
        record->dataStreams = new DataStreams(QString::fromStdString(target));
        record->dataStreamThread = new QThread;
        record->dataStreams->moveToThread(record->dataStreamThread);
        record->dataStreamThread->start();
        QMetaObject::invokeMethod(record->dataStreams, "run", Qt::QueuedConnection);
    }
    void rate() { updateDataRate(); }

    std::unique_ptr<BackendConnection> record;
};

// Keeps what was uploaded and answers it to the next download.
struct PreferenceStore
{
    // The handlers run on the server's threads and take this lock. The tests touch the members
    // without it only before the backend starts or after the client call that used them has
    // returned.
    std::mutex mutex;
    std::string bytes;
    int uploads = 0;
    // Both handlers capture this, so the store must stay where it is for as long as calls can
    // arrive.
    void install(TestBackend &backend)
    {
        backend.onUploadPreferences = [this](const api::FileData &file) {
            std::lock_guard lock(mutex);
            bytes = file.data();
            ++uploads;
            // An upload that carries a name is refused, which would add a failure line and break
            // the message check in preferencesBothWays().
            return file.name().empty() ? grpc::Status::OK : grpc::Status(grpc::INVALID_ARGUMENT, "name set");
        };
        backend.onDownloadPreferences = [this](api::FileData *file) {
            std::lock_guard lock(mutex);
            file->set_data(bytes);
            return grpc::Status::OK;
        };
    }
};

} // namespace

class TestCommunicationsCommon : public QObject
{
    Q_OBJECT

private slots:
    void preferencesBothWays_data();
    void preferencesBothWays();
    void failureLine();
    void freshChannelNotReadyThenSuccess();
    void noRecordNoEffect();
    void forceLocalhostSetter();
    void updateDataRate_data();
    void updateDataRate();
};

void TestCommunicationsCommon::preferencesBothWays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("units=metric\n");
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    QTest::newRow("binary with zero and high bytes") << QByteArray("\x00\xff\x01\x80\x00", 5);
    QByteArray large(300000, '\0');
    // Seven is odd, so the low byte runs through all 256 values before repeating: index 36 gives
    // 252, index 37 gives 259, stored as 3. Most shifted or lost chunks would therefore show in
    // the comparison.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QTest::newRow("large") << large;
}

void TestCommunicationsCommon::preferencesBothWays()
{
    QFETCH(QByteArray, bytes);
    MessageCatcher catcher;
    TestBackend backend;
    PreferenceStore store;
    store.install(backend);
    // Preset so that the "empty" row proves something: an upload that stored nothing would leave
    // this text behind.
    store.bytes = "stale";
    QVERIFY(backend.start());
    TestCommunications client;
    client.connectTo(backend.target());
    QVERIFY(client.waitReady());
    QSignalSpy downloaded(&client, &CommunicationsCommon::preferencesDownloaded);

    client.uploadPreferences(bytes);
    QCOMPARE(store.uploads, 1);
    QCOMPARE(QByteArray::fromStdString(store.bytes), bytes);
    // Comparing the whole list also shows that no failure line was logged.
    QCOMPARE(catcher.messages(), QStringList{QStringLiteral("info: Uploading preferences...")});

    client.downloadPreferences();
    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(downloaded.at(0).at(0).toByteArray(), bytes);
    // Still only the upload's line: a successful download logs nothing.
    QCOMPARE(catcher.messages().size(), 1);
}

// A failed call gives one line holding the rpc name, the error message, the numeric status code
// and the details. PERMISSION_DENIED is 7 and INTERNAL is 13. The upload status has no details, so
// its line ends in a space.
void TestCommunicationsCommon::failureLine()
{
    MessageCatcher catcher;
    TestBackend backend;
    backend.onDownloadPreferences = [](api::FileData *) {
        return grpc::Status(grpc::PERMISSION_DENIED, "unit locked", "pin needed");
    };
    backend.onUploadPreferences = [](const api::FileData &) { return grpc::Status(grpc::INTERNAL, "disk full"); };
    QVERIFY(backend.start());
    TestCommunications client;
    client.connectTo(backend.target());
    QVERIFY(client.waitReady());
    QSignalSpy downloaded(&client, &CommunicationsCommon::preferencesDownloaded);
    client.downloadPreferences();
    client.uploadPreferences("x");
    QCOMPARE(downloaded.size(), 0);
    QCOMPARE(catcher.messages(),
             (QStringList{QStringLiteral("info: \"DownloadPreferences rpc failed.\" unit locked 7 pin needed"),
                          QStringLiteral("info: Uploading preferences..."),
                          QStringLiteral("info: \"UploadPreferences rpc failed.\" disk full 13 ")}));
}

// Leaves out waitReady() on purpose: the first download must be refused with a log line instead of
// blocking or emitting, and the same call must work once the channel is up.
void TestCommunicationsCommon::freshChannelNotReadyThenSuccess()
{
    MessageCatcher catcher;
    TestBackend backend;
    PreferenceStore store;
    store.install(backend);
    store.bytes = "prefs";
    QVERIFY(backend.start());
    TestCommunications client;
    client.connectTo(backend.target());
    QSignalSpy downloaded(&client, &CommunicationsCommon::preferencesDownloaded);
    client.downloadPreferences();
    QCOMPARE(downloaded.size(), 0);
    QCOMPARE(catcher.messages(),
             QStringList{QStringLiteral("info: DownloadPreferences rpc not sent: channel not ready")});
    // The refused call asked the channel to connect.
    QVERIFY(client.record->channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)));
    client.downloadPreferences();
    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(downloaded.at(0).at(0).toByteArray(), QByteArray("prefs"));
}

// backendConnection() returns null here, and each of the three calls must return without a signal
// or a log line.
void TestCommunicationsCommon::noRecordNoEffect()
{
    MessageCatcher catcher;
    TestCommunications client;
    QSignalSpy downloaded(&client, &CommunicationsCommon::preferencesDownloaded);
    QSignalSpy rate(&client, &CommunicationsCommon::liveDataRateHzChanged);
    client.downloadPreferences();
    client.uploadPreferences("x");
    client.rate();
    QCOMPARE(downloaded.size(), 0);
    QCOMPARE(rate.size(), 0);
    QVERIFY(catcher.messages().isEmpty());
}

// The setter returns whether the value changed. Setting the initial false again gives false and no
// signal; true and then false are the two changes counted below.
void TestCommunicationsCommon::forceLocalhostSetter()
{
    TestCommunications client;
    QSignalSpy changed(&client, &CommunicationsCommon::forceLocalhostConnectionChanged);
    QVERIFY(!client.set_forceLocalhostConnection(false));
    QVERIFY(client.set_forceLocalhostConnection(true));
    // Goes through the meta-object, so it also covers the property's write path.
    QVERIFY(client.setProperty("forceLocalhostConnection", false));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void TestCommunicationsCommon::updateDataRate_data()
{
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<int>("restartAt");
    QTest::addColumn<QList<float>>("rates");
    QTest::addColumn<int>("emissions");
    // A restartAt of -1 never equals a step, so the streams run on. The rate moves from 0 to 5
    // once and then stays, hence one signal.
    QTest::newRow("steady") << QList<int>{5, 5, 5} << -1 << QList<float>{5, 5, 5} << 1;
    QTest::newRow("zero twice gives one signal") << QList<int>{4, 0, 0} << -1 << QList<float>{4, 0, 0} << 2;
    // Step 1 sees a count of 2 from the new streams. Measured against the old count of 6 it would
    // give -4, so the expected 2 shows that the baseline was dropped.
    QTest::newRow("restart counts from the new streams") << QList<int>{6, 2} << 1 << QList<float>{6, 2} << 2;
}

// The backend sends as many batches as the test asks for, so each interval holds a known number.
void TestCommunicationsCommon::updateDataRate()
{
    QFETCH(QList<int>, batches);
    QFETCH(int, restartAt);
    QFETCH(QList<float>, rates);
    QFETCH(int, emissions);
    TestBackend backend;
    std::atomic<int> pending{0};
    backend.liveScript = [&pending](auto *context, auto *writer, TestBackend &b) {
        // The handler stays in this loop between batches, because returning would end the stream.
        while (!context->IsCancelled() && !b.stopping()) {
            if (pending.load() > 0) {
                --pending;
                api::SignalValues message;
                message.set_timestamp(1);
                writer->Write(message);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    };
    QVERIFY(backend.start());
    TestCommunications client;
    client.connectTo(backend.target());
    client.startStreams(backend.target());
    QTRY_VERIFY_WITH_TIMEOUT(client.record->dataStreams->running() && backend.openStreams() == 4, 10000);
    QSignalSpy changed(&client, &CommunicationsCommon::liveDataRateHzChanged);
    qint64 expectedCount = 0;
    for (int step = 0; step < batches.size(); ++step) {
        if (step == restartAt) {
            client.record->stopDataStreams();
            client.startStreams(backend.target());
            QTRY_VERIFY_WITH_TIMEOUT(client.record->dataStreams->running() && backend.openStreams() == 4, 10000);
            expectedCount = 0;
        }
        pending += batches.at(step);
        // The batch count is cumulative, so the expectation is too: in "steady" it is 5, 10, 15
        // while each rate is 5.
        expectedCount += batches.at(step);
        // The whole interval has to be counted before rate() is called; a late batch would fall
        // into the next one.
        QTRY_COMPARE_WITH_TIMEOUT(client.record->dataStreams->liveValueBatchCount(), expectedCount, 10000);
        client.rate();
        QCOMPARE(client.liveDataRateHz(), rates.at(step));
    }
    QCOMPARE(changed.size(), emissions);
}

// Runs without a GUI. The moc include below is needed because the Q_OBJECT classes are defined in
// this source file.
QTEST_GUILESS_MAIN(TestCommunicationsCommon)
#include "tst_communicationscommon.moc"
