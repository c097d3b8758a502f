#include "channelmanager.h"
#include "channelsfixture.h"
#include "livevaluebatch.h"
#include "manualtime.h"
#include "realtimechanneldata.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ChannelsFixture;
using namespace std::chrono_literals;
using Status = RealtimeChannelData::ChannelStatus;

Q_DECLARE_METATYPE(RealtimeChannelData::ChannelStatus)

namespace {

// A store on a clock the test moves, with what it announced written down in order.
struct Store
{
    explicit Store(ChannelManager *manager) : data(manager, nullptr, clock)
    {
        QObject::connect(&data, &RealtimeChannelData::realtimeChannelStatusChanged, &data,
                         [this] { events << QStringLiteral("status"); });
        QObject::connect(&data, &RealtimeChannelData::realtimeChannelValuesChanged, &data,
                         [this](qulonglong stamp, const LiveValueBatch &batch) {
                             events << QStringLiteral("values");
                             lastStamp = stamp;
                             lastBatch = batch;
                         });
    }
    void receive(const LiveValueBatch &batch, qulonglong stamp = 0) { data.realtimeChannelValuesUpdate(stamp, batch); }
    void age(std::chrono::milliseconds by) { clock.advance(by); }
    void scan() { QVERIFY(QMetaObject::invokeMethod(&data, "scanChannelStatus")); }
    QStringList take() { return std::exchange(events, {}); }

    ManualClock clock;
    RealtimeChannelData data;
    QStringList events;
    qulonglong lastStamp = 0;
    LiveValueBatch lastBatch;
};

} // namespace

class TestRealtimeChannelData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aging_data();
    void aging();
    void batches();
    void scanAnnouncesOnce();
    void pausing();
    void queuedBatch();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ChannelManager> m_manager;
};

void TestRealtimeChannelData::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_manager = ChannelsFixture::loadedManager(m_dir.path());
    QVERIFY(m_manager);
    QVERIFY(m_manager->isNeverStale(engineSpeed));
}

void TestRealtimeChannelData::aging_data()
{
    QTest::addColumn<quint32>("channel");
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<Status>("expected");
    QTest::newRow("fresh") << cylinderTemp1 << true << 1499 << Status::Active;
    QTest::newRow("stale at 1500 ms") << cylinderTemp1 << true << 1500 << Status::Stale;
    QTest::newRow("still stale") << cylinderTemp1 << true << 4999 << Status::Stale;
    QTest::newRow("timed out at 5000 ms") << cylinderTemp1 << true << 5000 << Status::TimedOut;
    QTest::newRow("never received") << cylinderTemp1 << false << 0 << Status::TimedOut;
    QTest::newRow("never stale, old") << engineSpeed << true << 60000 << Status::Active;
    QTest::newRow("never stale, never received") << engineSpeed << false << 0 << Status::Active;
}

void TestRealtimeChannelData::aging()
{
    QFETCH(quint32, channel);
    QFETCH(bool, received);
    QFETCH(int, ageMs);
    QFETCH(Status, expected);
    Store store(m_manager.get());
    if (received)
        store.receive({{KavoriId(channel), 1}});
    store.take();
    store.age(std::chrono::milliseconds(ageMs));
    // Computed on asking, before any rescan has stored it.
    QCOMPARE(store.data.channelStatus(channel), expected);
    store.scan();
    const bool announced = received && expected != Status::Active;
    QCOMPARE(store.take(), announced ? QStringList{QStringLiteral("status")} : QStringList());
    store.scan();
    QCOMPARE(store.take(), QStringList()); // a status is announced once
    QCOMPARE(store.data.getChannelValue(channel), received ? QVariant(1) : QVariant());
}

void TestRealtimeChannelData::batches()
{
    Store store(m_manager.get());
    const QStringList statusThenValues{QStringLiteral("status"), QStringLiteral("values")};
    const QStringList valuesOnly{QStringLiteral("values")};
    auto *scanTimer = store.data.findChild<QTimer *>();
    QVERIFY(scanTimer && !scanTimer->isActive());

    // An empty batch changes nothing and is still handed on.
    store.receive({}, 7);
    QCOMPARE(store.take(), valuesOnly);
    QVERIFY(store.lastBatch.isEmpty());
    QVERIFY(!scanTimer->isActive());

    // A new channel turns from timed out to active; a never-stale one was active already.
    const LiveValueBatch first{{KavoriId(cylinderTemp1), 80.0}, {KavoriId(engineSpeed), 3000}};
    store.receive(first, 42);
    QCOMPARE(store.take(), statusThenValues);
    QCOMPARE(store.lastStamp, 42u);
    QCOMPARE(store.lastBatch, first);
    QVERIFY(scanTimer->isActive());
    QCOMPARE(scanTimer->interval(), 250);
    store.receive({{KavoriId(engineSpeed), 3100}});
    QCOMPARE(store.take(), valuesOnly);
    Store neverStale(m_manager.get());
    neverStale.receive({{KavoriId(engineSpeed), 3000}});
    QCOMPARE(neverStale.take(), valuesOnly); // its first value changes no status

    // A further value of an active channel; then one of a stale channel, which is active again.
    store.age(1000ms);
    store.receive({{KavoriId(cylinderTemp1), 81.0}});
    QCOMPARE(store.take(), valuesOnly);
    store.age(2000ms);
    store.scan();
    QCOMPARE(store.take(), QStringList{QStringLiteral("status")});
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Stale);
    store.receive({{KavoriId(cylinderTemp1), 82.0}});
    QCOMPARE(store.take(), statusThenValues);
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Active);

    // One channel twice in a batch: the later value stays, stored as received, and the batch is
    // handed on in the source's order.
    const LiveValueBatch twice{{KavoriId(gear), 1}, {KavoriId(cylinderTemp1), QVariant()}, {KavoriId(gear), QStringLiteral("2")}};
    store.receive(twice);
    QCOMPARE(store.lastBatch, twice);
    QCOMPARE(store.data.getChannelValue(gear), QVariant(QStringLiteral("2")));
    QVERIFY(!store.data.getChannelValue(cylinderTemp1).isValid());
    QCOMPARE(store.data.getChannelValue(cylinderTemp2), QVariant());
}

void TestRealtimeChannelData::scanAnnouncesOnce()
{
    Store store(m_manager.get());
    store.receive({{KavoriId(cylinderTemp1), 1}, {KavoriId(cylinderTemp2), 2}, {KavoriId(gear), 3}});
    store.take();
    store.age(1500ms);
    store.scan();
    QCOMPARE(store.take(), QStringList{QStringLiteral("status")});
    store.age(3500ms);
    store.scan();
    QCOMPARE(store.take(), QStringList{QStringLiteral("status")});
    QCOMPARE(store.data.channelStatus(gear), Status::TimedOut);
}

void TestRealtimeChannelData::pausing()
{
    Store store(m_manager.get());
    store.receive({{KavoriId(cylinderTemp1), 1}});
    store.age(1000ms);
    store.data.setStatusAgingPaused(true);
    store.age(5000ms);
    store.data.setStatusAgingPaused(true); // a second pause keeps the first pause time
    store.age(5000ms);
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Active);

    // A value while paused is stamped with the pause time.
    store.receive({{KavoriId(cylinderTemp2), 2}});
    store.take();
    store.scan();
    QCOMPARE(store.take(), QStringList()); // scans rest while paused

    store.data.setStatusAgingPaused(false);
    QCOMPARE(store.take(), QStringList()); // resuming announces nothing
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Active);
    store.age(499ms);
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Active);
    store.age(1ms);
    QCOMPARE(store.data.channelStatus(cylinderTemp1), Status::Stale); // 1000 ms before, 500 ms after
    QCOMPARE(store.data.channelStatus(cylinderTemp2), Status::Active);
    store.age(1000ms);
    QCOMPARE(store.data.channelStatus(cylinderTemp2), Status::Stale); // its age counts from resuming
}

void TestRealtimeChannelData::queuedBatch()
{
    // A source on another thread reaches the store through a queued connection; connections by
    // signature may name the batch by its older name.
    Store store(m_manager.get());
    QVERIFY(QMetaType::fromName("QVector<QPair<KavoriId,QVariant>>").isValid());
    const LiveValueBatch batch{{KavoriId(gear), 2}};
    QVERIFY(QMetaObject::invokeMethod(&store.data, "realtimeChannelValuesUpdate", Qt::QueuedConnection,
                                      Q_ARG(qulonglong, 5), Q_ARG(LiveValueBatch, batch)));
    QCOMPARE(store.data.getChannelValue(gear), QVariant());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(store.data.getChannelValue(gear), QVariant(2));
    QCOMPARE(store.lastBatch, batch);
}

QTEST_GUILESS_MAIN(TestRealtimeChannelData)
#include "tst_realtimechanneldata.moc"
