/*
 * Drives a value model from a live channel store and checks what it reports and which signals it
 * sends. A test joins a TestSource to a model with set_realTimeDataSource and set_channelId, in
 * either order, then pushes values with receive and moves time with age. Results are read straight
 * afterwards, with no event loop run in between. The manager is loaded once in initTestCase and
 * shared by the tests, so a test that changes it has to put it back.
 */
#include "channelmanager.h"
#include "channelsfixture.h"
#include "manualtime.h"
#include "realtimechanneldata.h"
#include "realtimechannelvaluemodel.h"

#include <QHash>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ChannelsFixture;

namespace {

// A live store on a clock the test moves; ratings change when the store rescans.
struct TestSource
{
    explicit TestSource(ChannelManager *manager) : data(manager, nullptr, clock) { }

    // Sends a batch of one value, the smallest update the store takes from a test here.
    void receive(KavoriId::Raw id, const QVariant &value) { data.realtimeChannelValuesUpdate(0, {{KavoriId(id), value}}); }
    void age(int ms)
    {
        // The clock moves first, so the scan rates the values at their new age. The scan is called
        // by its name as a string, so renaming it still compiles and shows up only when the test
        // runs. Everything lives on one thread, so the call has finished when invokeMethod
        // returns.
        clock.advance(std::chrono::milliseconds(ms));
        QMetaObject::invokeMethod(&data, "scanChannelStatus");
    }

    // Must stay above data: members are built in this order, and the constructor hands clock to
    // data.
    ManualClock clock;
    RealtimeChannelData data;
};

// Every notify signal of the model, counted.
struct Spies
{
    explicit Spies(RealtimeChannelValueModel *model)
        : value(model, &RealtimeChannelValueModel::valueChanged),
          displayValue(model, &RealtimeChannelValueModel::displayValueChanged),
          units(model, &RealtimeChannelValueModel::unitsChanged),
          valid(model, &RealtimeChannelValueModel::validChanged),
          stale(model, &RealtimeChannelValueModel::staleChanged),
          timedOut(model, &RealtimeChannelValueModel::timedOutChanged)
    { }
    // One sum lets a test state that nothing at all was announced, whichever signal it might have
    // been.
    qsizetype total() const
    {
        return value.size() + displayValue.size() + units.size() + valid.size() + stale.size() + timedOut.size();
    }
    QSignalSpy value, displayValue, units, valid, stale, timedOut;
};

// The units are a parameter because a model with a source but no channel still has units to show.
// A failed check returns from this helper only; the caller carries on, with the failure recorded.
void verifyEmpty(const RealtimeChannelValueModel &model, const QString &units = QString())
{
    QVERIFY(!model.value().isValid());
    QCOMPARE(model.displayValue(), QString());
    QCOMPARE(model.units(), units);
    QVERIFY(!model.valid());
    QVERIFY(!model.stale());
    QVERIFY(!model.timedOut());
}

} // namespace

class TestRealtimeChannelValueModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statusForAge_data();
    void statusForAge();
    void withoutSource();
    void followsTheSource();
    void unitsChange();
    void sourceDestroyed();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so the manager is destroyed first, while its folder still exists.
    std::unique_ptr<ChannelManager> m_manager;
};

void TestRealtimeChannelValueModel::initTestCase()
{
    // Comes before the manager is loaded, so that standard paths looked up from then on are the
    // test ones.
    QStandardPaths::setTestModeEnabled(true);
    m_manager = ChannelsFixture::loadedManager(m_dir.path());
    QVERIFY(m_manager);
}

void TestRealtimeChannelValueModel::statusForAge_data()
{
    QTest::addColumn<bool>("neverStale");
    QTest::addColumn<qint64>("ageMs"); // -1: no value yet
    QTest::addColumn<int>("expected");
    // Both limits belong to the worse rating: 1000 ms is Active, exactly 1500 ms is already Stale
    // and exactly 5000 ms already TimedOut.
    QTest::newRow("fresh") << false << qint64(1000) << int(RealtimeChannelData::ChannelStatus::Active);
    QTest::newRow("stale from 1500 ms") << false << qint64(1500) << int(RealtimeChannelData::ChannelStatus::Stale);
    QTest::newRow("stale") << false << qint64(2000) << int(RealtimeChannelData::ChannelStatus::Stale);
    QTest::newRow("timed out from 5000 ms") << false << qint64(5000) << int(RealtimeChannelData::ChannelStatus::TimedOut);
    QTest::newRow("timed out") << false << qint64(6000) << int(RealtimeChannelData::ChannelStatus::TimedOut);
    QTest::newRow("never received") << false << qint64(-1) << int(RealtimeChannelData::ChannelStatus::TimedOut);
    // neverStale wins over a missing value: the same age of -1 gives TimedOut in the row above and
    // Active here.
    QTest::newRow("never stale") << true << qint64(-1) << int(RealtimeChannelData::ChannelStatus::Active);
}

void TestRealtimeChannelValueModel::statusForAge()
{
    QFETCH(bool, neverStale);
    QFETCH(qint64, ageMs);
    const std::optional<qint64> age = ageMs < 0 ? std::nullopt : std::optional<qint64>(ageMs);
    QTEST(int(RealtimeChannelData::statusForAge(neverStale, age)), "expected");
}

void TestRealtimeChannelValueModel::withoutSource()
{
    RealtimeChannelValueModel model;
    Spies spies(&model);
    QVERIFY(model.set_channelId(cylinderTemp1));
    // Setting the same id again reports false, as nothing changed.
    QVERIFY(!model.set_channelId(cylinderTemp1));
    verifyEmpty(model);
    QCOMPARE(spies.total(), 0);
}

void TestRealtimeChannelValueModel::followsTheSource()
{
    TestSource source(m_manager.get());
    RealtimeChannelValueModel model;
    QVERIFY(model.set_realTimeDataSource(&source.data));
    // Channel 0 reads nothing, but the units are the manager's for id 0.
    verifyEmpty(model, m_manager->units(0));

    Spies spies(&model);
    QVERIFY(model.set_channelId(cylinderTemp1));
    QVERIFY(!model.valid());
    // With a source, a channel without a value counts as timed out; without one, verifyEmpty
    // expects timedOut to be false.
    QVERIFY(model.timedOut()); // nothing received yet
    QCOMPARE(model.units(), QStringLiteral("°C"));

    source.receive(cylinderTemp1, 81.25);
    QCOMPARE(model.value(), QVariant(81.25));
    // One decimal place: 81.25 is shown as 81.3, while value() keeps the full number.
    QCOMPARE(model.displayValue(), QStringLiteral("81.3"));
    QVERIFY(model.valid());
    QVERIFY(!model.timedOut());

    // A batch for another channel changes nothing and announces nothing.
    const qsizetype before = spies.total();
    source.receive(engineSpeed, 5000);
    QCOMPARE(spies.total(), before);

    source.age(1500);
    QVERIFY(model.stale());
    // 1500 + 3500 = 5000 ms since the value came, which is just the time-out limit. Stale goes off
    // as timed out goes on; the two are not true together.
    source.age(3500);
    QVERIFY(!model.stale());
    QVERIFY(model.timedOut());

    // A gear channel reads through its enumeration texts; setting the source again adds no second follow.
    QVERIFY(model.set_realTimeDataSource(nullptr));
    verifyEmpty(model);
    QVERIFY(model.set_realTimeDataSource(&source.data));
    QVERIFY(model.set_channelId(gear));
    // Made after the source and channel are set, so it counts only what the next receive causes. A
    // second connection to the store would be one way to get more than one signal.
    QSignalSpy texts(&model, &RealtimeChannelValueModel::displayValueChanged);
    source.receive(gear, 2);
    QCOMPARE(model.displayValue(), QStringLiteral("Second"));
    QCOMPARE(texts.size(), 1);
}

void TestRealtimeChannelValueModel::unitsChange()
{
    TestSource source(m_manager.get());
    RealtimeChannelValueModel model;
    model.set_realTimeDataSource(&source.data);
    model.set_channelId(cylinderTemp1);
    source.receive(cylinderTemp1, 100);
    QCOMPARE(model.displayValue(), QStringLiteral("100.0"));

    // The model picks up new units at once but keeps its text. The next 100 is converted, 100 *
    // 1.8 + 32 = 212, and shown with one decimal more than in °C.
    m_manager->overrideChannelUnits(100, QStringLiteral("°F"));
    QCOMPARE(model.units(), QStringLiteral("°F"));
    QCOMPARE(model.displayValue(), QStringLiteral("100.0")); // until the next value
    source.receive(cylinderTemp1, 100);
    QCOMPARE(model.displayValue(), QStringLiteral("212.00"));
    // The manager is shared with the other tests, which expect °C.
    m_manager->overrideChannelUnits(100, QStringLiteral("°C"));
}

void TestRealtimeChannelValueModel::sourceDestroyed()
{
    RealtimeChannelValueModel model;
    auto earlier = std::make_unique<TestSource>(m_manager.get());
    auto source = std::make_unique<TestSource>(m_manager.get());
    model.set_channelId(cylinderTemp1);
    model.set_realTimeDataSource(&earlier->data);
    // Replaces earlier, which stays alive for now, so its later end can be told apart from that of
    // the current source.
    model.set_realTimeDataSource(&source->data);
    source->receive(cylinderTemp1, 1);
    QSignalSpy changed(&model, &RealtimeChannelValueModel::realTimeDataSourceChanged);
    // The model has let go of this store, so its end must neither announce a change nor clear the
    // value.
    earlier.reset();
    QCOMPARE(changed.size(), 0);
    QVERIFY(model.valid());
    // The end of the current store acts like setting a null source: one signal, a null pointer and
    // an empty model.
    source.reset();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.realTimeDataSource(), nullptr);
    verifyEmpty(model);
}

QTEST_GUILESS_MAIN(TestRealtimeChannelValueModel)
#include "tst_realtimechannelvaluemodel.moc"
