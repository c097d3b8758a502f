#include "signalcounter.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

class Sender : public QObject
{
    Q_OBJECT

signals:
    void sent(int number);
};

// A thread that sends `sender`'s signal until it is told to stop, or `count` times.
std::unique_ptr<QThread> sending(Sender &sender, std::atomic_bool &stop, int count = -1)
{
    std::unique_ptr<QThread> thread(QThread::create([&sender, &stop, count] {
        for (int i = 0; !stop && i != count; ++i)
            emit sender.sent(i);
    }));
    thread->start();
    return thread;
}

} // namespace

class tst_SignalCounter : public QObject
{
    Q_OBJECT

private slots:
    void countsWhatAnotherThreadSends();
    void comesAndGoesWhileAThreadSends();
};

// Every signal sent on another thread is counted on the counter's, and a wait ends with the next.
void tst_SignalCounter::countsWhatAnotherThreadSends()
{
    Sender sender;
    SignalCounter counter(&sender, &Sender::sent);
    std::atomic_bool stop = false;
    const auto thread = sending(sender, stop, 500);
    QVERIFY(thread->wait(10000));
    QVERIFY(counter.isEmpty());
    QTRY_COMPARE(counter.count(), 500);
    QVERIFY(!counter.wait(50));
    emit sender.sent(0);
    QCOMPARE(counter.count(), 501);
    counter.clear();
    QCOMPARE(counter.size(), 0);
}

// Counters made, waited on and gone while a thread keeps sending: no signal reaches a counter
// that has gone (the address sanitizer's build reports one that does).
void tst_SignalCounter::comesAndGoesWhileAThreadSends()
{
    Sender sender;
    std::atomic_bool stop = false;
    const auto thread = sending(sender, stop);
    qsizetype counted = 0;
    for (int i = 0; i < 2000; ++i) {
        SignalCounter counter(&sender, &Sender::sent);
        counter.wait(1);
        counted += counter.count();
    }
    stop = true;
    QVERIFY(thread->wait(10000));
    QVERIFY(counted > 0);
}

QTEST_GUILESS_MAIN(tst_SignalCounter)
#include "tst_signalcounter.moc"
