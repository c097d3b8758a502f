/*
 * Checks how a maths configuration gets to the worker: MathConfigWorkerSync decides when to push,
 * and pushClientMathConfigToWorker serializes the parts and delivers them. The timing tests
 * advance a manual clock by hand, so delays are exact and no real waiting is needed. The hand-over
 * test uses a real QThread, with a receiver object living on it.
 */
#include "analysisfixtures.h"
#include "manualtime.h"
#include "mathconfigworkersync.h"

#include "messages_pellaris.pb.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

// Stands in for the open logs model on its worker thread.
class ConfigReceiver : public QObject
{
    Q_OBJECT

public:
    QList<std::pair<QByteArray, QByteArray>> received;
    QThread *receivedOn = nullptr;

public slots:
    void applySyntheticConfigs(QByteArray serializedMath, QByteArray serializedTables)
    {
        received.append({serializedMath, serializedTables});
        // Recording the running thread lets the test tell a call delivered on the worker from one
        // made directly in the caller.
        receivedOn = QThread::currentThread();
    }
};

class TestMathConfigWorkerSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void burstPushesOnceAfterTheLastChange();
    void pushToWorkerPushesAtOnceAndCancelsThePending();
    void emptyFunctionDoesNothing();
    void destroyingDropsThePendingPush();
    void handOverSendsBothPartsToTheWorker();
};

namespace {

using namespace std::chrono_literals;

// A sync object on a hand-driven timer; timer() stays valid while the sync object lives.
struct DrivenSync
{
    explicit DrivenSync(std::function<void(bool)> push, std::chrono::milliseconds interval = 750ms)
    {
        // The raw pointer is taken before the move, because the sync object becomes the owner
        // while the tests still need to query the timer.
        auto manual = std::make_unique<ManualTimer>(&clock);
        timer = manual.get();
        sync = std::make_unique<MathConfigWorkerSync>(std::move(push), interval, std::move(manual));
    }
    // Declared before sync, so it is destroyed after it: the timer owned by sync holds this
    // clock's address.
    ManualClock clock;
    ManualTimer *timer = nullptr;
    std::unique_ptr<MathConfigWorkerSync> sync;
};

} // namespace

void TestMathConfigWorkerSync::initTestCase()
{
    QVERIFY(turnOnEvaluatorChatter());
}

void TestMathConfigWorkerSync::burstPushesOnceAfterTheLastChange()
{
    QList<bool> pushes;
    DrivenSync d([&](bool blocking) { pushes.append(blocking); });
    const Clock::TimePoint begin = d.clock.now();
    Clock::TimePoint pushedAt;
    QObject::connect(d.timer, &SingleShotTimer::timeout, [&] { pushedAt = d.clock.now(); });

    // Five changes 100 ms apart: each restarts the wait.
    for (int i = 0; i < 5; ++i) {
        // The first change comes at 0 ms and the fifth at 400 ms, so the push is due at 400 + 750
        // = 1150 ms, not 750 ms after the first change.
        if (i > 0)
            d.clock.advance(100ms);
        d.sync->schedulePushToWorker();
        QVERIFY(pushes.isEmpty());
    }
    d.clock.advance(749ms);
    QVERIFY(pushes.isEmpty());
    d.clock.advance(1ms);
    QCOMPARE(pushes, QList<bool>{false});
    QCOMPARE(pushedAt - begin, Clock::Duration(400ms + 750ms));
    d.clock.advance(10s);
    QCOMPARE(pushes.size(), 1);
    // One start per change; running out did not start the timer again.
    QCOMPARE(d.timer->starts(), 5);
}

void TestMathConfigWorkerSync::pushToWorkerPushesAtOnceAndCancelsThePending()
{
    int pushes = 0;
    DrivenSync d([&](bool) { ++pushes; }, 50ms);
    d.sync->pushToWorker();
    QCOMPARE(pushes, 1);
    // The direct push takes the place of the scheduled one: the count goes from 1 to 2 and is
    // still 2 long after the 50 ms have passed.
    d.sync->schedulePushToWorker();
    d.sync->pushToWorker();
    QCOMPARE(pushes, 2);
    QVERIFY(!d.timer->isActive());
    d.clock.advance(1s);
    QCOMPARE(pushes, 2);
    d.sync->schedulePushToWorker();
    d.clock.advance(50ms);
    QCOMPARE(pushes, 3);
}

void TestMathConfigWorkerSync::emptyFunctionDoesNothing()
{
    // Without a function the sync object still schedules and runs out as usual, and stays usable.
    DrivenSync d({}, 10ms);
    d.sync->pushToWorker();
    d.sync->schedulePushToWorker();
    QVERIFY(d.timer->isActive());
    QCOMPARE(d.timer->interval(), 10ms);
    d.clock.advance(10ms);
    QVERIFY(!d.timer->isActive());
    d.sync->schedulePushToWorker();
    QCOMPARE(d.timer->starts(), 2);
}

void TestMathConfigWorkerSync::destroyingDropsThePendingPush()
{
    int pushes = 0;
    ManualClock clock;
    auto manual = std::make_unique<ManualTimer>(&clock);
    // A QPointer becomes null when its object is deleted, so the check after the reset does not
    // touch a dangling pointer.
    QPointer<SingleShotTimer> timer = manual.get();
    auto sync = std::make_unique<MathConfigWorkerSync>([&](bool) { ++pushes; }, 20ms, std::move(manual));
    sync->schedulePushToWorker();
    QCOMPARE(clock.dueWithin(20ms).size(), size_t(1));
    sync.reset();
    // The timer went with its owner, so nothing is left to run out.
    QVERIFY(timer.isNull());
    QVERIFY(clock.dueWithin(1h).empty());
    clock.advance(1s);
    QCOMPARE(pushes, 0);
}

void TestMathConfigWorkerSync::handOverSendsBothPartsToTheWorker()
{
    QThread worker;
    worker.start();
    ConfigReceiver receiver;
    // The worker's event loop is already running, which the blocking call below depends on to
    // return.
    receiver.moveToThread(&worker);

    api::PellarisClientConfig config;
    api::MathExpression *expression = config.mutable_math()->add_groups()->add_expressions();
    expression->set_name("A");
    expression->set_outputchannelid(1);
    config.mutable_tablechannels()->add_tablechannels()->set_name("T");

    QTest::ignoreMessage(QtInfoMsg, "pushClientMathConfigToWorker: 1 group(s), 1 expression(s), 1 table(s)");
    // With true the call returns after the slot has run, so the result is read at once; the later
    // call with false needs QTRY_COMPARE to wait for it.
    QVERIFY(pushClientMathConfigToWorker(&config, &receiver, true));
    QCOMPARE(receiver.received.size(), 1);
    QCOMPARE(receiver.receivedOn, &worker);
    api::Math math;
    QVERIFY(math.ParseFromArray(receiver.received[0].first.constData(), int(receiver.received[0].first.size())));
    QCOMPARE(math.groups(0).expressions(0).name(), std::string("A"));
    api::TableChannels tables;
    QVERIFY(tables.ParseFromArray(receiver.received[0].second.constData(), int(receiver.received[0].second.size())));
    QCOMPARE(tables.tablechannels_size(), 1);

    // Unset parts travel as their empty messages; the queued call does not wait.
    const api::PellarisClientConfig empty;
    QVERIFY(pushClientMathConfigToWorker(&empty, &receiver, false));
    QTRY_COMPARE(receiver.received.size(), 2);
    // A protobuf message with no field set serializes to zero bytes.
    QVERIFY(receiver.received[1].first.isEmpty());

    // An api::Math in place of the client config is refused, and the received count stays at 2.
    QTest::ignoreMessage(QtWarningMsg, "pushClientMathConfigToWorker: client config typemismatch");
    QVERIFY(!pushClientMathConfigToWorker(&math, &receiver, true));
    QCOMPARE(receiver.received.size(), 2);

    // The thread has to be finished before worker goes out of scope, since destroying a running
    // QThread is fatal.
    worker.quit();
    worker.wait();
}

QTEST_GUILESS_MAIN(TestMathConfigWorkerSync)
#include "tst_mathconfigworkersync.moc"
