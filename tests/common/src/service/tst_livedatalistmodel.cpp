/*
 * Drives LiveDataListModel with batches of channel values and checks its rows, roles, status aging
 * and change signals. Each test builds a Fixture, which gives the model a manual clock and records
 * its resets and data changes. Time moves only through that clock, and scans are triggered by
 * hand, so the age limits can be checked to the millisecond. One ChannelManager, loaded in
 * initTestCase, supplies names, units and access levels to all tests.
 */
#include "channelmanager.h"
#include "channelsfixture.h"
#include "livedatalistmodel.h"
#include "livevaluebatch.h"
#include "manualtime.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ChannelsFixture;
using namespace std::chrono_literals;
using Role = LiveDataListModel::Role;

namespace {

// The model on a clock the test moves, checked by the model tester on every change.
struct Fixture
{
    explicit Fixture(ChannelManager *manager)
        : model(manager, nullptr, clock), tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          resets(&model, &QAbstractItemModel::modelReset), changes(&model, &QAbstractItemModel::dataChanged)
    { }
    void receive(const LiveValueBatch &batch) { model.updateValues(0, batch); }
    // Calls the periodic check by name through the meta-object, so no test has to wait for the
    // timer.
    void scan() { QVERIFY(QMetaObject::invokeMethod(&model, "scanChannelStatus")); }
    QVariant at(int row, int role) const { return model.data(model.index(row), role); }
    int status(int row) const { return at(row, Role::StatusRole).toInt(); }
    // The rows each data change covered, and its roles.
    QList<std::tuple<int, int, QList<int>>> takeChanges()
    {
        // Taking empties the spy, so each call returns just the changes since the previous one.
        QList<std::tuple<int, int, QList<int>>> taken;
        for (const QList<QVariant> &args : std::as_const(changes))
            taken.append({args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row(), args.at(2).value<QList<int>>()});
        changes.clear();
        return taken;
    }

    // The order of the members matters: they are built from the top, the model takes the clock,
    // and the tester and both spies take the model.
    ManualClock clock;
    LiveDataListModel model;
    QAbstractItemModelTester tester;
    QSignalSpy resets;
    QSignalSpy changes;
};

using Changes = QList<std::tuple<int, int, QList<int>>>;

} // namespace

class TestLiveDataListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAndBatches();
    void roles();
    void aging();
    void pausingAndClear();
    void channelManagerNotices();

private:
    // Declared before the manager, so the directory is removed after the manager is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ChannelManager> m_manager;
};

void TestLiveDataListModel::initTestCase()
{
    // Comes before the manager is loaded, so that standard paths point to Qt's test locations and
    // not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    m_manager = ChannelsFixture::loadedManager(m_dir.path());
    QVERIFY(m_manager);
}

void TestLiveDataListModel::rowsAndBatches()
{
    Fixture f(m_manager.get());
    const KavoriId base5 = 0x01000005, base3Index1 = 0x01010003, base2User = 0x11000002, base3 = 0x01000003;
    f.receive({{base5, 1}, {base3Index1, 2}, {base2User, 3}, {base3, 4}});
    QCOMPARE(f.resets.size(), 1);
    QCOMPARE(f.model.rowCount(), 4);
    // Rows sort by the low 16 bits first: 0x11000002 leads although it is the largest raw value.
    // The next byte up decides ties, so 0x01000003 precedes 0x01010003.
    QCOMPARE(f.model.allChannelIds(), (QList<KavoriId>{base2User, base3, base3Index1, base5}));
    QCOMPARE(f.at(0, Role::ChannelIdRole), QVariant(uint(base2User.raw())));
    QVERIFY(f.model.findChild<QTimer *>()->isActive());

    // Known channels, or none: no reset, one change over all rows.
    f.takeChanges();
    // A batch of known channels keeps the rows in place. Even the empty batch announces values and
    // status of all rows.
    f.receive({{base3, 5}, {base5, 6}});
    f.receive({});
    QCOMPARE(f.resets.size(), 1);
    QCOMPARE(f.takeChanges(), (Changes{{0, 3, {Role::ValueRole, Role::StatusRole}}, {0, 3, {Role::ValueRole, Role::StatusRole}}}));

    // A new channel re-sorts all rows.
    const KavoriId base4 = 0x01000004;
    f.receive({{base4, 7}});
    QCOMPARE(f.resets.size(), 2);
    QCOMPARE(f.model.allChannelIds(), (QList<KavoriId>{base2User, base3, base3Index1, base4, base5}));
    // The reset already tells views to read everything again, so no data change comes with it.
    QVERIFY(f.takeChanges().isEmpty());
}

void TestLiveDataListModel::roles()
{
    Fixture f(m_manager.get());
    f.receive({{KavoriId(cylinderTemp1), 81.25}, {KavoriId(oilTemp), 90}});
    const QHash<int, QByteArray> names = f.model.roleNames();
    QCOMPARE(names.value(256), "name");
    QCOMPARE(names.value(261), "status");
    QCOMPARE(f.at(0, Role::NameRole), QVariant(QStringLiteral("Cylinder Temp 1")));
    // The value is text with one decimal; 81.25 is exact in binary, so this pins the tie to round
    // up.
    QCOMPARE(f.at(0, Role::ValueRole), QVariant(QStringLiteral("81.3")));
    QCOMPARE(f.at(0, Role::UnitsRole), QVariant(QStringLiteral("°C")));
    QCOMPARE(f.at(0, Role::AccessLevelRole), QVariant(0));
    QCOMPARE(f.at(1, Role::AccessLevelRole), QVariant(1));
    QCOMPARE(f.at(1, Role::StatusRole), QVariant(0));
    QVERIFY(!f.at(2, Role::NameRole).isValid()); // the row at rowCount
    QVERIFY(!f.at(0, Qt::DisplayRole).isValid());
    QVERIFY(!f.at(0, Role::StatusRole + 1).isValid());
}

void TestLiveDataListModel::aging()
{
    Fixture f(m_manager.get());
    f.receive({{KavoriId(cylinderTemp1), 1}, {KavoriId(engineSpeed), 2}}); // rows: cylinder, engine speed
    f.takeChanges();
    // The first limit is 1500 ms: a value aged 1499 ms still has status 0, one millisecond more
    // gives 1.
    f.clock.advance(1499ms);
    f.scan();
    QCOMPARE(f.status(0), 0);
    f.clock.advance(1ms);
    QCOMPARE(f.status(0), 1); // read of this moment, before any scan
    f.scan();
    // The status read just before did not use up the change: the scan still announces it, for the
    // one row affected.
    QCOMPARE(f.takeChanges(), (Changes{{0, 0, {Role::StatusRole}}}));
    // 1500 + 3500 = 5000 ms brings status 2. The second scan finds nothing new and must stay
    // silent.
    f.clock.advance(3500ms);
    f.scan();
    f.scan();
    QCOMPARE(f.takeChanges(), (Changes{{0, 0, {Role::StatusRole}}}));
    QCOMPARE(f.status(0), 2);
    QCOMPARE(f.status(1), 0); // never stale
    f.receive({{KavoriId(cylinderTemp1), 3}});
    QCOMPARE(f.status(0), 0);
}

void TestLiveDataListModel::pausingAndClear()
{
    Fixture f(m_manager.get());
    f.receive({{KavoriId(cylinderTemp1), 1}, {KavoriId(gear), 2}});
    // The value is 1000 ms old when aging is paused, and the 10 s that follow must not count.
    f.clock.advance(1000ms);
    f.model.setStatusAgingPaused(true);
    f.clock.advance(10s);
    f.scan();
    QCOMPARE(f.status(0), 0);
    f.takeChanges();
    f.model.setStatusAgingPaused(false);
    // Resuming announces the status of all rows at once, without waiting for a scan.
    QCOMPARE(f.takeChanges(), (Changes{{0, 1, {Role::StatusRole}}}));
    // Age continues from 1000 ms: 1499 is still fresh, 1500 is not.
    f.clock.advance(499ms);
    QCOMPARE(f.status(0), 0);
    f.clock.advance(1ms);
    QCOMPARE(f.status(0), 1);

    // Clearing keeps the paused state.
    f.model.setStatusAgingPaused(true);
    const qsizetype resets = f.resets.size();
    f.model.clear();
    QCOMPARE(f.resets.size(), resets + 1);
    QCOMPARE(f.model.rowCount(), 0);
    QVERIFY(f.model.allChannelIds().isEmpty());
    // With no rows left there is nothing to age; the next batch starts the timer again.
    QVERIFY(!f.model.findChild<QTimer *>()->isActive());
    f.receive({{KavoriId(gear), 3}});
    QVERIFY(f.model.findChild<QTimer *>()->isActive());
    f.clock.advance(6s);
    QCOMPARE(f.status(0), 0); // still paused
}

void TestLiveDataListModel::channelManagerNotices()
{
    Fixture f(m_manager.get());
    // Signals are public in Qt, so the test can emit them on the manager's behalf without changing
    // a channel.
    emit m_manager->channelPropertiesChanged(); // no rows: nothing to announce
    QVERIFY(f.takeChanges().isEmpty());
    f.receive({{KavoriId(cylinderTemp1), 1}, {KavoriId(gear), 2}});
    f.takeChanges();
    // The oil temperature has no row here, so its change concerns nobody.
    emit m_manager->channelUnitsChanged(KavoriId(oilTemp));
    QVERIFY(f.takeChanges().isEmpty());
    emit m_manager->channelUnitsChanged(KavoriId(gear));
    // New units change the value text as well, so both roles are announced, for that row alone.
    QCOMPARE(f.takeChanges(), (Changes{{1, 1, {Role::ValueRole, Role::UnitsRole}}}));
    emit m_manager->channelPropertiesChanged();
    QCOMPARE(f.takeChanges(), (Changes{{0, 1, {Role::NameRole, Role::UnitsRole}}}));
}

QTEST_GUILESS_MAIN(TestLiveDataListModel)
#include "tst_livedatalistmodel.moc"
