// The starter of work that runs while the caller goes on, with and without idle threads started
// ahead: every piece's result or exception reaches whoever waits for it, work beyond the idle
// threads still runs, and ending the threads started ahead waits for the work they took.
#include "meanwhile.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

class tst_Meanwhile : public QObject
{
    Q_OBJECT

private slots:
    void everyPieceRunsOnAnotherThread_data();
    void everyPieceRunsOnAnotherThread();
    void exceptionReachesTheWaiter_data();
    void exceptionReachesTheWaiter();
    void endingTheThreadsAheadWaitsForTheirWork();
    void threadsAheadEndWithoutWork();
};

void tst_Meanwhile::everyPieceRunsOnAnotherThread_data()
{
    QTest::addColumn<int>("ahead");
    QTest::addColumn<int>("pieces");
    QTest::newRow("no threads ahead") << 0 << 3;
    QTest::newRow("one each") << 2 << 2;
    QTest::newRow("more work than threads") << 2 << 5;
}

void tst_Meanwhile::everyPieceRunsOnAnotherThread()
{
    QFETCH(int, ahead);
    QFETCH(int, pieces);
    std::optional<MeanwhileThreadsAhead> threads;
    if (ahead > 0)
        threads.emplace(ahead);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn(static_cast<size_t>(pieces));
    std::vector<std::future<int>> results;
    for (int i = 0; i < pieces; ++i)
        results.push_back(startMeanwhile([i, &ranOn] {
            ranOn[size_t(i)] = std::this_thread::get_id();
            return i * 10;
        }));
    for (int i = 0; i < pieces; ++i) {
        QCOMPARE(results[size_t(i)].get(), i * 10);
        QVERIFY(ranOn[size_t(i)] != caller);
    }
}

void tst_Meanwhile::exceptionReachesTheWaiter_data()
{
    QTest::addColumn<int>("ahead");
    QTest::newRow("thread of its own") << 0;
    QTest::newRow("thread ahead") << 1;
}

void tst_Meanwhile::exceptionReachesTheWaiter()
{
    QFETCH(int, ahead);
    std::optional<MeanwhileThreadsAhead> threads;
    if (ahead > 0)
        threads.emplace(ahead);
    std::future<void> failing = startMeanwhile([] { throw std::runtime_error("refused"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.get());
}

void tst_Meanwhile::endingTheThreadsAheadWaitsForTheirWork()
{
    std::atomic<bool> finished{false};
    std::promise<void> gate;
    {
        MeanwhileThreadsAhead threads(1);
        // The caller drops the future: only the threads' end keeps the work's state alive.
        startMeanwhile([&finished, opened = gate.get_future().share()] {
            opened.wait();
            finished = true;
        });
        std::thread opener([&gate] {
            std::this_thread::sleep_for(20ms);
            gate.set_value();
        });
        opener.detach();
    }
    QVERIFY(finished);
}

void tst_Meanwhile::threadsAheadEndWithoutWork()
{
    // Idle threads are told to end: the destructor returns, and work after it gets its own thread.
    { MeanwhileThreadsAhead threads(3); }
    std::future<int> later = startMeanwhile([] { return 7; });
    QCOMPARE(later.get(), 7);
}

QTEST_GUILESS_MAIN(tst_Meanwhile)
#include "tst_meanwhile.moc"
