#include "mathconfigworkersync.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

class TestMathConfigWorkerSync : public QObject
{
    Q_OBJECT

private slots:
    void burstPushesOnceAfterTheLastChange();
    void pushToWorkerPushesAtOnceAndCancelsThePending();
    void emptyFunctionDoesNothing();
    void destroyingDropsThePendingPush();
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

QTEST_GUILESS_MAIN(TestMathConfigWorkerSync)
#include "tst_mathconfigworkersync.moc"
