/*
 * Runs DataStreams on its own thread against scripted backends and checks the signals it emits,
 * how a run ends and how its thread is stopped. A test sets the backend's stream scripts, starts
 * it and hands its target to a StreamsRig, whose collector turns signals into text lines. Progress
 * is followed from outside through those lines, the batch counter and the log lines in
 * MessageCatcher. A run can end by itself, after too long a silence or a failed stream, or be
 * ended by stopDataStreams(), and the tests tell the two apart by waitFailed() and the logged
 * lines.
 */
#include "datastreams.h"
#include "messagecatcher.h"
#include "streamsrig.h"
#include "testbackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <functional>

using BackendSetup = std::function<void(TestBackend &)>;
// Lets a std::function be a QTest data column, so that a row can carry its own backend script. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(BackendSetup)

namespace {

// Appears once for each finished run, so waiting for it is how the tests know that a run is over.
const QString exitEnd = QStringLiteral("info: Data Stream Exit End");
// Counted to tell a run that gave up waiting for events from one that is still going.
const QString waitEnded = QStringLiteral("info: Data stream shutdown before waiting for next event");
const QString serialDropped = QStringLiteral("info: Rs232RxStream not supported by device, serial console disabled");

// Matches whole lines, level prefix included, not parts of them.
int countOf(const MessageCatcher &catcher, const QString &line)
{
    return int(catcher.messages().count(line));
}

// Sets both the number and the text on every entry, which leaves the choice between them to the
// receiver; the conversion rows depend on that.
api::SignalValues liveMessage(quint64 timestamp,
                              std::initializer_list<std::tuple<uint32_t, double, const char *>> values)
{
    api::SignalValues message;
    message.set_timestamp(timestamp);
    for (const auto &[id, value, text] : values) {
        api::SignalValue *entry = message.add_livevalue();
        entry->set_channelid(id);
        entry->set_value(value);
        entry->set_valuestr(text);
    }
    return message;
}

// Threads of this process by their kernel name.
QStringList threadNames()
{
    QStringList names;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread can end between the listing and this open, so a file that does not open is
        // skipped.
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

// Gets its batches queued on a thread of its own and takes its time over each.
class SlowReceiver : public QObject
{
    Q_OBJECT

public:
    // take() fills the lists on the receiver's thread while the test polls their size from its
    // own.
    QMutex mutex;
    QList<int> sizes;
    QList<double> firstValues;
    // Goes false, and stays so, once a batch holds a value that differs from its first one.
    bool allSame = true;

public slots:
    void take(quint64, const LiveValueBatch &values)
    {
        // Sleeps before taking the lock, so the polling test is not held up by the delay.
        QThread::usleep(300);
        QMutexLocker lock(&mutex);
        sizes.append(int(values.size()));
        // An empty batch is recorded as -1, a value the sending script never uses.
        firstValues.append(values.isEmpty() ? -1 : values.first().second.toDouble());
        for (const auto &entry : values)
            allSame = allSame && entry.second.toDouble() == values.first().second.toDouble();
    }
};

} // namespace

class TestDataStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DataStreams::registerMetaTypes(); }
    void conversions_data();
    void conversions();
    void backendWithoutSerialStream();
    void unreachableBackend();
    void unreadableMessageEndsTheRun();
    void silenceEndsTheRun();
    void restartOnTheSamePort();
    void shutdownWhileIdleThenRun();
    void stopDuringRun_data();
    void stopDuringRun();
    void threadBusyPastTheWait();
    void threadName();
    void slowReceiverGetsEveryBatchWhole();
};

// Each row pairs a backend script with the exact lines the collector must hold afterwards, in
// order.
void TestDataStreams::conversions_data()
{
    QTest::addColumn<BackendSetup>("setup");
    QTest::addColumn<QStringList>("expected");

    // 0x40000005 is bit 30 plus 5. The second entry has the bit and an empty text, and must give
    // an empty string, not its number 2.
    QTest::newRow("bit 30 gives the text and stays in the id") << BackendSetup([](TestBackend &b) {
        b.liveScript = [](auto *, auto *writer, auto &) {
            writer->Write(liveMessage(7, {{0x40000005u, 1.5, "abc"}, {0x40000006u, 2, ""}}));
        };
    }) << QStringList{QStringLiteral("live 7 [40000005=QString:abc,40000006=QString:]")};
    // The id 0x12 lacks bit 30, so 2.5 is delivered and "x" ignored. A message without values
    // still gives a signal with an empty batch.
    QTest::newRow("bit 30 clear gives the double beside a text") << BackendSetup([](TestBackend &b) {
        b.liveScript = [](auto *, auto *writer, auto &) {
            writer->Write(liveMessage(8, {{0x12u, 2.5, "x"}}));
            writer->Write(liveMessage(9, {}));
        };
    }) << QStringList{QStringLiteral("live 8 [12=double:2.5]"), QStringLiteral("live 9 []")};
    // One group gives one signal per frame; 0x100 shows as 256 and 0x7ff as 2047. The third entry
    // never sets its frame and arrives with defaults: no device name, which leaves two spaces in
    // the line, id 0 and no data.
    QTest::newRow("three CAN frames in order, empty data, absent frame")
        << BackendSetup([](TestBackend &b) {
               b.canScript = [](auto *, auto *writer, auto &) {
                   api::CANRxMsgGroup group;
                   api::CANBusMsg *first = group.add_msgs()->mutable_msg();
                   first->set_device("can0");
                   first->set_id(0x100);
                   first->set_data(std::string("\x01\xff", 2));
                   first->set_extendedid(true);
                   api::CANRxMsg *second = group.add_msgs();
                   second->mutable_msg()->set_device("can1");
                   second->mutable_msg()->set_id(0x7ff);
                   second->set_timestamp(99);
                   group.add_msgs();
                   writer->Write(group);
               };
           })
        << QStringList{QStringLiteral("can can0 256 [1,ff]"), QStringLiteral("can can1 2047 []"),
                       QStringLiteral("can  0 []")};
    // The text goes beyond ASCII, so a wrong decoding of the UTF-8 would change the line.
    QTest::newRow("a warning gives 3") << BackendSetup([](TestBackend &b) {
        b.notificationScript = [](auto *, auto *writer, auto &) {
            api::Notification note;
            note.set_type(api::NotificationWarning);
            note.set_message("Öl heiß");
            note.set_ts(5);
            writer->Write(note);
        };
    }) << QStringList{QStringLiteral("note 3 Öl heiß")};
    // Elements are wider than a byte: 0x1FF is cut to ff, then come 41 and 00. An empty payload
    // still gives a signal.
    QTest::newRow("serial keeps the low byte") << BackendSetup([](TestBackend &b) {
        b.serialScript = [](auto *, auto *writer, auto &) {
            api::Rs232Payload payload;
            payload.add_data(0x1FF);
            payload.add_data(0x41);
            payload.add_data(0);
            writer->Write(payload);
            writer->Write(api::Rs232Payload());
        };
    }) << QStringList{QStringLiteral("serial ff4100"), QStringLiteral("serial ")};
    QTest::newRow("a silent backend, no signal") << BackendSetup([](TestBackend &) {}) << QStringList();
}

// Each run ends by itself on a short event wait, once the backend has said everything: every event
// has then been handled, so the lines are all the signals there were.
void TestDataStreams::conversions()
{
    QFETCH(BackendSetup, setup);
    QFETCH(QStringList, expected);
    MessageCatcher catcher;
    TestBackend backend;
    setup(backend);
    QVERIFY(backend.start());
    // With no event for 400 ms the run ends by itself, which keeps each row short.
    StreamsRig rig(backend.target(), std::chrono::milliseconds(400));
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(countOf(catcher, exitEnd), 1, 10000);
    // The end line is logged on the streams' thread, so signals queued for this thread may still
    // be waiting; this delivers them before the comparison.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.collector.lines, expected);
    // The counter must agree with the delivered batches, empty ones included.
    QCOMPARE(rig.streams->liveValueBatchCount(), qint64(rig.collector.batches.size()));
    QVERIFY(rig.streams->waitFailed());
    QVERIFY(!rig.streams->running());
}

// A backend that lacks the serial stream must cost only that stream: one log line, while the run
// and the other streams go on.
void TestDataStreams::backendWithoutSerialStream()
{
    MessageCatcher catcher;
    TestBackend backend;
    backend.serveSerial = false;
    // The live stream speaks only once the serial stream has been dropped, so its batch shows that
    // the others went on.
    backend.liveScript = [&catcher](auto *context, auto *writer, TestBackend &b) {
        // Polls the log from the backend's thread, and gives up on cancel or stop so that a
        // failing test can still shut the backend down.
        while (countOf(catcher, serialDropped) == 0 && !context->IsCancelled() && !b.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        writer->Write(liveMessage(11, {{1u, 3, ""}}));
    };
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(rig.collector.lines, QStringList{QStringLiteral("live 11 [1=double:3]")}, 10000);
    QCOMPARE(countOf(catcher, serialDropped), 1);
    QVERIFY(rig.streams->running());
    QCOMPARE(countOf(catcher, waitEnded), 0);
}

void TestDataStreams::unreachableBackend()
{
    std::string target;
    {
        // Started and destroyed at once, to get a target on which this backend no longer listens.
        TestBackend gone;
        QVERIFY(gone.start());
        target = gone.target();
    }
    MessageCatcher catcher;
    StreamsRig rig(target);
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(countOf(catcher, exitEnd), 1, 10000);
    QVERIFY(rig.streams->waitFailed());
    QVERIFY(!rig.streams->running());
    QCOMPARE(countOf(catcher, waitEnded), 1);
    QVERIFY(rig.collector.lines.isEmpty());
}

// Text that is not UTF-8 makes the message unreadable to a proto3 parser.
void TestDataStreams::unreadableMessageEndsTheRun()
{
    MessageCatcher catcher;
    TestBackend backend;
    backend.liveScript = [](auto *, auto *writer, auto &) {
        // 0xff and 0xfe never occur in valid UTF-8. The message fails to parse, so no live signal
        // may come out of it.
        writer->Write(liveMessage(1, {{0x40000001u, 0, "\xff\xfe"}}));
    };
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(countOf(catcher, exitEnd), 1, 10000);
    QVERIFY(rig.streams->waitFailed());
    // The warning must name the live stream and appear once, although the whole run ends with it.
    QCOMPARE(countOf(catcher,
                     QStringLiteral("warning: LiveValueStream ended: the backend closed it, the link broke or "
                                    "a message could not be read")),
             1);
    QCOMPARE(countOf(catcher, waitEnded), 1);
    QVERIFY(rig.collector.lines.isEmpty());
}

// Open but silent streams count as a failed wait: after 300 ms without an event the run ends as it
// does for a lost backend.
void TestDataStreams::silenceEndsTheRun()
{
    MessageCatcher catcher;
    TestBackend backend;
    QVERIFY(backend.start());
    StreamsRig rig(backend.target(), std::chrono::milliseconds(300));
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(countOf(catcher, exitEnd), 1, 10000);
    QVERIFY(rig.streams->waitFailed());
    QCOMPARE(countOf(catcher, waitEnded), 1);
    // The exit cancelled the calls: the backend's streams are all gone.
    QTRY_COMPARE(backend.openStreams(), 0);
}

// The same DataStreams object must be able to run again after its backend went away.
void TestDataStreams::restartOnTheSamePort()
{
    MessageCatcher catcher;
    auto first = std::make_unique<TestBackend>();
    first->liveScript = [](auto *, auto *writer, auto &) { writer->Write(liveMessage(1, {{1u, 1, ""}})); };
    QVERIFY(first->start());
    // Read while the first backend exists, because the second has to listen on the same port for
    // the unchanged target to reach it.
    const int port = first->port();
    StreamsRig rig(first->target());
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(rig.collector.lines.size(), 1, 10000);
    first.reset();
    // The first run has to be over before run() is called again on the same thread.
    QTRY_COMPARE_WITH_TIMEOUT(countOf(catcher, exitEnd), 1, 10000);
    QVERIFY(rig.streams->waitFailed());

    TestBackend second;
    second.liveScript = [](auto *, auto *writer, auto &) { writer->Write(liveMessage(2, {{2u, 2, ""}})); };
    QVERIFY(second.start(port));
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(rig.collector.lines.size(), 2, 10000);
    QCOMPARE(rig.collector.lines.last(), QStringLiteral("live 2 [2=double:2]"));
    // The counter goes on across runs of one object: one batch from each backend makes 2.
    QCOMPARE(rig.streams->liveValueBatchCount(), qint64(2));
    QVERIFY(rig.streams->running());
    // The new run has cleared the failure left by the first.
    QVERIFY(!rig.streams->waitFailed());
}

// A shutdown() with no run in progress must not linger and end the next run before it delivers
// anything.
void TestDataStreams::shutdownWhileIdleThenRun()
{
    TestBackend backend;
    backend.liveScript = [](auto *, auto *writer, auto &) { writer->Write(liveMessage(3, {{3u, 3, ""}})); };
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    rig.streams->shutdown();
    rig.run();
    QTRY_COMPARE_WITH_TIMEOUT(rig.collector.lines, QStringList{QStringLiteral("live 3 [3=double:3]")}, 10000);
    QVERIFY(rig.streams->running());
}

// Stopping has to work both when events keep coming and when the run is blocked waiting for one.
void TestDataStreams::stopDuringRun_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::newRow("1 kHz stream") << true;
    QTest::newRow("silence") << false;
}

void TestDataStreams::stopDuringRun()
{
    QFETCH(bool, streaming);
    MessageCatcher catcher;
    TestBackend backend;
    if (streaming) {
        backend.liveScript = [](auto *context, auto *writer, TestBackend &b) {
            auto next = std::chrono::steady_clock::now();
            for (quint64 i = 0; !context->IsCancelled() && !b.stopping(); ++i) {
                if (!writer->Write(liveMessage(i, {{1u, double(i), ""}})))
                    break;
                // Sleeps until fixed points in time, so the cost of a write does not add up and
                // lower the rate.
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        };
    }
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    // Kept as a plain pointer because rig.thread becomes null on deletion. It is only compared
    // afterwards, never dereferenced.
    QThread *streamsThread = rig.thread;
    QThread *deletedOn = nullptr;
    // The direct connection runs the lambda on whichever thread destroys the object, which is what
    // deletedOn has to record.
    QObject::connect(
        rig.streams, &QObject::destroyed, rig.streams, [&deletedOn] { deletedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    rig.run();
    // Stops only once the run is clearly under way: 50 batches received, or all four streams open.
    if (streaming)
        QTRY_VERIFY_WITH_TIMEOUT(rig.collector.lines.size() >= 50, 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(backend.openStreams() == 4 && rig.streams->running(), 10000);

    QElapsedTimer elapsed;
    elapsed.start();
    rig.connection.stopDataStreams();
    QVERIFY2(elapsed.elapsed() < 3500, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(rig.streams.isNull());
    QVERIFY(rig.thread.isNull());
    // The object must be destroyed on its own thread, not on the one that called
    // stopDataStreams().
    QCOMPARE(deletedOn, streamsThread);
    QCOMPARE(countOf(catcher, QStringLiteral("info: Data stream thread did not exit in time")), 0);
    QCOMPARE(countOf(catcher, exitEnd), 1);
}

// The thread is held in a queued lambda so that the stop has to time out. run() is never called,
// so nothing connects to the target.
void TestDataStreams::threadBusyPastTheWait()
{
    MessageCatcher catcher;
    StreamsRig rig("127.0.0.1:1");
    QSemaphore entered;
    QSemaphore release;
    QMetaObject::invokeMethod(
        rig.streams,
        [&] {
            entered.release();
            release.acquire();
        },
        Qt::QueuedConnection);
    // Without this the stop could come before the lambda has started, and the thread might then
    // exit in time.
    entered.acquire();
    rig.connection.stopDataStreams(std::chrono::milliseconds(20));
    QCOMPARE(countOf(catcher, QStringLiteral("info: Data stream thread did not exit in time")), 1);
    // After the timeout the record has let go of the streams, but both objects must survive, since
    // the thread is still executing.
    QVERIFY(!rig.thread.isNull());
    QVERIFY(!rig.streams.isNull());
    QVERIFY(rig.connection.dataStreams == nullptr);
    // Once the lambda returns, the thread ends and both objects go away without another stop call.
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(rig.thread.isNull() && rig.streams.isNull(), 10000);
}

// The name must be absent before run() and present during it, so the match can only come from this
// run. Linux keeps 15 characters of a thread name; this one has 14.
void TestDataStreams::threadName()
{
    TestBackend backend;
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    QVERIFY(!threadNames().contains(QStringLiteral("Data Stream RX")));
    rig.run();
    QTRY_VERIFY_WITH_TIMEOUT(rig.streams->running(), 10000);
    QVERIFY(threadNames().contains(QStringLiteral("Data Stream RX")));
}

// Sends 300 batches of 200 values to a receiver that needs at least 300 µs for each, so batches
// can pile up in its queue. None may be lost, reordered or mixed with another.
void TestDataStreams::slowReceiverGetsEveryBatchWhole()
{
    constexpr int batches = 300;
    constexpr int values = 200;
    TestBackend backend;
    backend.liveScript = [](auto *, auto *writer, auto &) {
        for (int i = 0; i < batches; ++i) {
            api::SignalValues message;
            for (int v = 0; v < values; ++v) {
                api::SignalValue *entry = message.add_livevalue();
                entry->set_channelid(uint32_t(v));
                // Every value in a batch is the batch's index, so a mixed batch shows in allSame
                // and a lost or swapped one in firstValues.
                entry->set_value(i);
            }
            writer->Write(message);
        }
    };
    QVERIFY(backend.start());
    StreamsRig rig(backend.target());
    QThread receiverThread;
    SlowReceiver receiver;
    receiver.moveToThread(&receiverThread);
    // Queued, so take() runs on the receiver's thread and its delay does not slow the streams'
    // thread.
    QObject::connect(rig.streams, &DataStreams::liveValuesReceived, &receiver, &SlowReceiver::take,
                     Qt::QueuedConnection);
    receiverThread.start();
    rig.run();
    // First all batches are counted on the streams' side, then the receiver gets time to work off
    // its queue.
    QTRY_VERIFY_WITH_TIMEOUT(rig.streams->liveValueBatchCount() == batches, 20000);
    const auto received = [&receiver] {
        QMutexLocker lock(&receiver.mutex);
        return receiver.sizes.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(received(), batches, 20000);
    rig.connection.stopDataStreams();
    receiverThread.quit();
    // Once the thread has finished nothing writes to the lists, so they are read below without the
    // lock.
    QVERIFY(receiverThread.wait(20000));
    QCOMPARE(receiver.sizes, QList<int>(batches, values));
    QList<double> order;
    for (int i = 0; i < batches; ++i)
        order.append(i);
    QCOMPARE(receiver.firstValues, order);
    QVERIFY(receiver.allSame);
}

QTEST_GUILESS_MAIN(TestDataStreams)
#include "tst_datastreams.moc"
