// The injectable timer and clock: the Qt default runs out once per start, and the hand-driven
// pair that tests use runs timers out in deadline order as time is moved on.
#include "manualtime.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

// The tests of the Qt default need a running event loop and wait up to five seconds for a signal.
// Those of the manual timer run no loop: the timeout handlers have run by the time advance() or
// fire() returns.
class tst_SingleShotTimer : public QObject
{
    Q_OBJECT

private slots:
    void qtDefaultRunsOutOncePerStart();
    void qtDefaultStoppedNeverRunsOut();
    void qtDefaultRunsOnTheThreadItWasMovedTo();
    void steadyClockMovesForward();
    void manualTimersRunOutInDeadlineOrder();
    void restartFromTheHandlerRunsWithinTheSameAdvance();
    void fireRunsOutOnlyAnActiveTimer();
};

void tst_SingleShotTimer::qtDefaultRunsOutOncePerStart()
{
    const auto timer = SingleShotTimer::create();
    QSignalSpy spy(timer.get(), &SingleShotTimer::timeout);
    timer->start(0ms);
    timer->start(0ms); // a restart, not a second shot
    QVERIFY(timer->isActive());
    QVERIFY(spy.wait(5000));
    QVERIFY(!timer->isActive());
    // Gives a second shot, if the first start had left one pending, the chance to arrive before
    // the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

void tst_SingleShotTimer::qtDefaultStoppedNeverRunsOut()
{
    const auto timer = SingleShotTimer::create();
    QSignalSpy spy(timer.get(), &SingleShotTimer::timeout);
    timer->start(0ms);
    timer->stop();
    // A zero-interval timer that was not stopped runs out within these turns of the event loop.
    const auto other = SingleShotTimer::create();
    QSignalSpy otherSpy(other.get(), &SingleShotTimer::timeout);
    other->start(0ms);
    QVERIFY(otherSpy.wait(5000));
    QCOMPARE(spy.count(), 0);
    QVERIFY(!timer->isActive());
}

void tst_SingleShotTimer::qtDefaultRunsOnTheThreadItWasMovedTo()
{
    QThread worker;
    worker.start();
    const auto timer = SingleShotTimer::create();
    // Declared after the timer and the thread, so it runs before either is destroyed, also when a
    // failed check returns early. Destroying a QThread that still runs would abort the program.
    const auto stopWorker = qScopeGuard([&] {
        worker.quit();
        worker.wait();
    });
    timer->moveToThread(&worker);
    // Connected before the spy, so it has run by the time the spy sees the signal.
    QThread *ranOn = nullptr;
    // A direct connection calls the handler on the thread that emits, so the recorded thread is
    // the one the timer ran out on.
    connect(
        timer.get(), &SingleShotTimer::timeout, timer.get(), [&] { ranOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QSignalSpy spy(timer.get(), &SingleShotTimer::timeout);
    // A timer can only be started from the thread it lives on, so the call is queued to the
    // worker.
    QMetaObject::invokeMethod(timer.get(), [&] { timer->start(0ms); });
    QVERIFY(spy.wait(5000));
    QCOMPARE(ranOn, &worker);
    // An object can only be moved away by its own thread, so the worker hands the timer back.
    // Blocking makes sure this is done before the guard stops the worker.
    QMetaObject::invokeMethod(
        timer.get(), [&] { timer->moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
}

void tst_SingleShotTimer::steadyClockMovesForward()
{
    const Clock::TimePoint a = Clock::steady().now();
    QVERIFY(Clock::steady().now() >= a);
}

void tst_SingleShotTimer::manualTimersRunOutInDeadlineOrder()
{
    ManualClock clock;
    const Clock::TimePoint begin = clock.now();
    ManualTimer slow(&clock), fast(&clock);
    QStringList order;
    QList<Clock::Duration> at;
    connect(&slow, &SingleShotTimer::timeout, [&] {
        order << "slow";
        at << clock.now() - begin;
    });
    connect(&fast, &SingleShotTimer::timeout, [&] {
        order << "fast";
        at << clock.now() - begin;
    });
    // The slower timer starts first, so the order seen comes from the deadlines and not from the
    // order of starting.
    slow.start(300ms);
    fast.start(100ms);
    clock.advance(99ms);
    QVERIFY(order.isEmpty());
    QCOMPARE(clock.dueWithin(1ms), std::vector<ManualTimer *>{&fast});
    clock.advance(1s);
    QCOMPARE(order, QStringList({"fast", "slow"}));
    // One advance from 99 ms to 1099 ms passes both deadlines, yet each handler reads its own
    // deadline on the clock, not the end time.
    QCOMPARE(at, QList<Clock::Duration>({100ms, 300ms}));
    QCOMPARE(clock.now() - begin, Clock::Duration(1099ms));
}

void tst_SingleShotTimer::restartFromTheHandlerRunsWithinTheSameAdvance()
{
    ManualClock clock;
    ManualTimer ticker(&clock);
    int ticks = 0;
    connect(&ticker, &SingleShotTimer::timeout, [&] {
        if (++ticks < 5)
            ticker.start();
    });
    ticker.start(40ms);
    // The restart counts from the deadline just reached: shots at 40, 80 and 120 ms fit in 130 ms.
    // The next advance brings those at 160 and 200 ms, and the fifth does not restart.
    clock.advance(130ms);
    QCOMPARE(ticks, 3);
    clock.advance(1s);
    QCOMPARE(ticks, 5);
    QVERIFY(!ticker.isActive());
}

void tst_SingleShotTimer::fireRunsOutOnlyAnActiveTimer()
{
    ManualTimer timer;
    QSignalSpy spy(&timer, &SingleShotTimer::timeout);
    QVERIFY(!timer.fire());
    timer.start(1h);
    // Runs out at once although the hour has not passed; the timer is then inactive, so the next
    // call returns false.
    QVERIFY(timer.fire());
    QVERIFY(!timer.fire());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(timer.starts(), 1);
}

QTEST_GUILESS_MAIN(tst_SingleShotTimer)
#include "tst_singleshottimer.moc"
