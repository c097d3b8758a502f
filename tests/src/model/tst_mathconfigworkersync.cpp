#include "mathconfigworkersync.h"

#include "messages_pellaris.pb.h"

#include <QElapsedTimer>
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
        receivedOn = QThread::currentThread();
    }
};

class TestMathConfigWorkerSync : public QObject
{
    Q_OBJECT

private slots:
    void burstPushesOnceAfterTheLastChange();
    void pushToWorkerPushesAtOnceAndCancelsThePending();
    void emptyFunctionDoesNothing();
    void destroyingDropsThePendingPush();
    void handOverSendsBothPartsToTheWorker();
};

void TestMathConfigWorkerSync::burstPushesOnceAfterTheLastChange()
{
    QList<bool> pushes;
    QElapsedTimer sinceLastChange;
    qint64 pushedAfter = -1;
    MathConfigWorkerSync sync(
        [&](bool blocking) {
            pushes.append(blocking);
            pushedAfter = sinceLastChange.elapsed();
        },
        750, nullptr);

    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            QTest::qWait(100);
        sync.schedulePushToWorker();
        sinceLastChange.start();
        QVERIFY(pushes.isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(pushes.size(), 1, 10000);
    QCOMPARE(pushes.front(), false);
    // Coarse timers may fire up to 5 % early; anything near 100 ms would mean no restart.
    QVERIFY2(pushedAfter >= 700, qPrintable(QString::number(pushedAfter)));
    QTest::qWait(900);
    QCOMPARE(pushes.size(), 1);
}

void TestMathConfigWorkerSync::pushToWorkerPushesAtOnceAndCancelsThePending()
{
    int pushes = 0;
    MathConfigWorkerSync sync([&](bool) { ++pushes; }, 50, nullptr);
    sync.pushToWorker();
    QCOMPARE(pushes, 1);
    sync.schedulePushToWorker();
    sync.pushToWorker();
    QCOMPARE(pushes, 2);
    QTest::qWait(150);
    QCOMPARE(pushes, 2);
    sync.schedulePushToWorker();
    QTRY_COMPARE(pushes, 3);
}

void TestMathConfigWorkerSync::emptyFunctionDoesNothing()
{
    MathConfigWorkerSync sync({}, 10, nullptr);
    sync.pushToWorker();
    sync.schedulePushToWorker();
    QTest::qWait(50);
}

void TestMathConfigWorkerSync::destroyingDropsThePendingPush()
{
    int pushes = 0;
    auto sync = std::make_unique<MathConfigWorkerSync>([&](bool) { ++pushes; }, 20, nullptr);
    sync->schedulePushToWorker();
    sync.reset();
    QTest::qWait(100);
    QCOMPARE(pushes, 0);
}

void TestMathConfigWorkerSync::handOverSendsBothPartsToTheWorker()
{
    QThread worker;
    worker.start();
    ConfigReceiver receiver;
    receiver.moveToThread(&worker);

    api::PellarisClientConfig config;
    api::MathExpression *expression = config.mutable_math()->add_groups()->add_expressions();
    expression->set_name("A");
    expression->set_outputchannelid(1);
    config.mutable_tablechannels()->add_tablechannels()->set_name("T");

    QTest::ignoreMessage(QtInfoMsg, "[PellarisMaths] pushClientMathConfigToWorker: 1 group(s), 1 expression(s), 1 table(s)");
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
    QVERIFY(receiver.received[1].first.isEmpty());

    QTest::ignoreMessage(QtWarningMsg, "[PellarisMaths] pushClientMathConfigToWorker: client config typemismatch");
    QVERIFY(!pushClientMathConfigToWorker(&math, &receiver, true));
    QCOMPARE(receiver.received.size(), 2);

    worker.quit();
    worker.wait();
}

QTEST_GUILESS_MAIN(TestMathConfigWorkerSync)
#include "tst_mathconfigworkersync.moc"
