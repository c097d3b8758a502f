// The hand-over of channel and configuration state from the GUI thread to the worker's registry
// and open logs model: what is posted, in which order, and what a burst of changes costs.
#include "channelmanager.h"
#include "logchannelregistry.h"
#include "manualtime.h"
#include "mathconfigworkersync.h"
#include "settingspresenter.h"
#include "startupregistrations.h"
#include "workerdoubles.h"
#include "workersync.h"

#include "messages_pellaris.pb.h"

#include <QtTest>

using namespace std::chrono_literals;

// Drives a WorkerSync against recording doubles of the worker's registry and model, on one thread
// and with a hand-moved clock, so nothing depends on real time. A test makes a change, moves the
// clock where a delay matters, and lets delivered() run the queued calls. The doubles write to one
// shared journal, so comparing its entries checks the order across both receivers as well as the
// number of calls.
class tst_WorkerSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unitBurstsGiveOnePush_data();
    void unitBurstsGiveOnePush();
    void startupOrder_data();
    void startupOrder();
    void userChannelChanges();
    void mathCounts_data();
    void mathCounts();
    void mathPushScheduledOnlyForClientConfig();
    void refusedSlotIsNamed();

private:
    std::unique_ptr<WorkerSync> makeSync(std::shared_ptr<google::protobuf::Message> config = nullptr);
    QStringList delivered();

    // Declared before the doubles that hold its address, so it is destroyed after them.
    WorkerJournal m_journal;
    // Not reset between tests: time runs on through the whole run, and only the steps a test
    // advances count.
    ManualClock m_clock;
    std::unique_ptr<ChannelManager> m_channels;
    std::unique_ptr<RecordingRegistry> m_registry;
    std::unique_ptr<RecordingLogsModel> m_model;
};

void tst_WorkerSync::initTestCase()
{
    // Queued calls carry their arguments by meta type, so the types are registered before a test
    // posts anything.
    registerStartupTypes();
    // Keeps standard paths away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_WorkerSync::init()
{
    // The variable belongs to the process, so a value set by one row would otherwise reach the
    // next.
    qunsetenv("KAVORI_ONLY_FILE_CHANNELS");
    m_channels = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
    m_registry = std::make_unique<RecordingRegistry>(&m_journal);
    m_model = std::make_unique<RecordingLogsModel>(&m_journal);
    // A test starts from an empty journal, whatever setting up the doubles may have written.
    m_journal.clear();
}

// Runs after a failed comparison too, which leaves the test function early. The sync is a local of
// each test and is gone by now, so the objects it points to can be released.
void tst_WorkerSync::cleanup()
{
    qunsetenv("KAVORI_ONLY_FILE_CHANNELS");
    m_model.reset();
    m_registry.reset();
    m_channels.reset();
}

std::unique_ptr<WorkerSync> tst_WorkerSync::makeSync(std::shared_ptr<google::protobuf::Message> config)
{
    // No config given means an empty client config, not a null one. The provider's lambda holds a
    // share of it, so it lives as long as the sync can ask for it.
    if (!config)
        config = std::make_shared<api::PellarisClientConfig>();
    return std::make_unique<WorkerSync>(
        m_channels.get(), m_registry.get(), m_model.get(), [config] { return config; },
        std::make_unique<ManualTimer>(&m_clock));
}

// The receivers live on this thread here, so the queued calls run when their events are sent.
QStringList tst_WorkerSync::delivered()
{
    // Sends the queued calls without an event loop. The journal is then emptied, so each call
    // returns only what arrived since the one before.
    QCoreApplication::sendPostedEvents();
    const QStringList entries = m_journal.entries();
    m_journal.clear();
    return entries;
}

void tst_WorkerSync::unitBurstsGiveOnePush_data()
{
    QTest::addColumn<QStringList>("changes");
    // A null array leaves the variable unset, while an empty one sets it to an empty string; the
    // rows expect a push in both cases.
    QTest::addColumn<QByteArray>("onlyFileChannels");
    QTest::addColumn<bool>("pushed");
    const QStringList units{"units", "units", "units"};
    QTest::newRow("three unit changes") << units << QByteArray() << true;
    QTest::newRow("units and decimals") << QStringList{"units", "decimals"} << QByteArray() << true;
    QTest::newRow("only file channels set empty") << units << QByteArray("") << true;
    QTest::newRow("only file channels set") << units << QByteArray("1") << false;
    QTest::newRow("low-pass and export") << QStringList{"lowpass", "exported"} << QByteArray() << false;
}

void tst_WorkerSync::unitBurstsGiveOnePush()
{
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, onlyFileChannels);
    QFETCH(bool, pushed);
    // Set before the sync is made, so it is in place for the construction as well as for the
    // changes.
    if (!onlyFileChannels.isNull())
        qputenv("KAVORI_ONLY_FILE_CHANNELS", onlyFileChannels);
    auto sync = makeSync();
    for (const QString &change : std::as_const(changes)) {
        const KavoriId id(0x01000090u);
        if (change == QLatin1String("units"))
            emit m_channels->channelUnitsChanged(id);
        else if (change == QLatin1String("decimals"))
            emit m_channels->channelDecimalPlacesChanged(id);
        else if (change == QLatin1String("lowpass"))
            emit m_channels->channelLowpassFilterChanged(id);
        else
            emit m_channels->channelExportedChanged(id);
        // Three changes fall at 0, 20 and 40 ms and the loop ends at 60. A delay of 50 ms counted
        // from the first change would have run out by then, so the empty journal shows that later
        // changes restart it.
        m_clock.advance(20ms);
    }
    // 40 ms after the last change nothing has gone; 50 ms after it, one snapshot at most.
    QCOMPARE(delivered(), QStringList());
    // For three changes this reaches 90 ms, 50 ms after the last one at 40.
    m_clock.advance(30ms);
    const QStringList expected = pushed ? QStringList{"applyUnitPreferenceSnapshot", "recompute"} : QStringList();
    QCOMPARE(delivered(), expected);
    // A further second shows that the burst leaves no second push behind.
    m_clock.advance(1s);
    QCOMPARE(delivered(), QStringList());
}

void tst_WorkerSync::startupOrder_data()
{
    QTest::addColumn<QByteArray>("onlyFileChannels");
    QTest::addColumn<bool>("snapshot");
    QTest::newRow("database channels") << QByteArray() << true;
    QTest::newRow("only file channels") << QByteArray("yes") << false;
}

void tst_WorkerSync::startupOrder()
{
    QFETCH(QByteArray, onlyFileChannels);
    QFETCH(bool, snapshot);
    if (!onlyFileChannels.isNull())
        qputenv("KAVORI_ONLY_FILE_CHANNELS", onlyFileChannels);
    SettingsPresenter settings;
    settings.set_xAxisMode(XAxis::Distance);
    auto sync = makeSync();
    sync->pushStartupState(api::Channels(), settings);
    // The speed and trigger ids are read from the same settings object and written in hex, so the
    // list follows whatever that object holds.
    QStringList expected{"applyUserChannelsSnapshot bytes",
                         "applySyntheticConfigs 0 0",
                         "switchCircuitSpeedChannel " + QString::number(settings.circuitSpeedChannelId(), 16),
                         "switchDragSpeedChannel " + QString::number(settings.dragSpeedChannelId(), 16),
                         "switchDragEventTriggerChannel " + QString::number(settings.dragEventTriggerChannelId(), 16),
                         "switchXAxisMode 1"};
    if (snapshot)
        expected.prepend("applyChannelDatabaseSnapshot");
    // The clock has not moved, so the startup state is posted without waiting for the timer.
    QCOMPARE(delivered(), expected);
}

void tst_WorkerSync::userChannelChanges()
{
    auto sync = makeSync();
    // A null message posts nothing, not even an empty snapshot.
    sync->onUserChannelsChanged(nullptr);
    QCOMPARE(delivered(), QStringList());

    auto channels = std::make_shared<api::Channels>();
    channels->add_channels()->set_name("Boost target");
    sync->onUserChannelsChanged(channels);
    // At once, without the maths debounce, and the channels before the maths that may use them.
    QCOMPARE(delivered(), (QStringList{"applyUserChannelsSnapshot bytes", "applySyntheticConfigs 0 0"}));
}

void tst_WorkerSync::mathCounts_data()
{
    QTest::addColumn<QList<int>>("groupSizes");
    QTest::addColumn<int>("tables");
    QTest::addColumn<QString>("counts");
    QTest::newRow("nothing configured") << QList<int>{} << 0 << "0 group(s), 0 expression(s), 0 table(s)";
    QTest::newRow("two groups, one table") << QList<int>{3, 4} << 1 << "2 group(s), 7 expression(s), 1 table(s)";
}

void tst_WorkerSync::mathCounts()
{
    QFETCH(QList<int>, groupSizes);
    QFETCH(int, tables);
    QFETCH(QString, counts);
    auto config = std::make_shared<api::PellarisClientConfig>();
    // Asking for a mutable part creates it. With no groups and no tables neither loop runs, so
    // both parts stay absent from the config. Sizes 3 and 4 give 2 groups and 7 expressions.
    for (int size : std::as_const(groupSizes)) {
        api::MathExpressionGroup *group = config->mutable_math()->add_groups();
        for (int i = 0; i < size; ++i)
            group->add_expressions();
    }
    for (int i = 0; i < tables; ++i)
        config->mutable_tablechannels()->add_tablechannels();
    auto sync = makeSync(config);
    // Announced before the push; the test fails if this exact text is not logged.
    QTest::ignoreMessage(QtInfoMsg, qPrintable("pushClientMathConfigToWorker: " + counts));
    sync->pushClientMathConfigToWorker();
    // Maths and tables travel in one call, and running it here fills the arrays checked below.
    QCOMPARE(delivered().size(), 1);
    // Absent parts still travel as arrays, empty but not null: the worker keeps a part only
    // when its array is null.
    QVERIFY(!m_model->lastMaths.isNull());
    QVERIFY(!m_model->lastTables.isNull());
    QCOMPARE(m_model->lastMaths.isEmpty(), groupSizes.isEmpty());
    QCOMPARE(m_model->lastTables.isEmpty(), tables == 0);
}

void tst_WorkerSync::mathPushScheduledOnlyForClientConfig()
{
    auto sync = makeSync();
    auto timer = std::make_unique<ManualTimer>(&m_clock);
    // The debouncer takes over the timer; this pointer is good only while the debouncer lives.
    ManualTimer *t = timer.get();
    int pushes = 0;
    MathConfigWorkerSync debouncer([&pushes](bool) { ++pushes; }, 750ms, std::move(timer));
    // A message of another type does not even start the timer.
    WorkerSync::scheduleMathPushFor(std::make_shared<api::Channels>(), &debouncer);
    QVERIFY(!t->isActive());
    for (int i = 0; i < 5; ++i) {
        WorkerSync::scheduleMathPushFor(std::make_shared<api::PellarisClientConfig>(), &debouncer);
        m_clock.advance(100ms);
    }
    QCOMPARE(pushes, 0);
    // The last request came at 400 ms and the loop ended at 500, so this reaches 1150, exactly 750
    // after it. Counted from the first request, the push would have come at 750.
    m_clock.advance(650ms);
    QCOMPARE(pushes, 1);
}

void tst_WorkerSync::refusedSlotIsNamed()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    QTest::ignoreMessage(QtCriticalMsg, "The worker refused RecordingLogsModel::noSuchSlot");
    QVERIFY(!queueOnWorker(m_model.get(), "noSuchSlot"));
    // A null receiver is refused as well, although the slot name is a valid one.
    QVERIFY(!queueOnWorker(nullptr, "recomputeAfterUnitPreferencesChanged"));
    QVERIFY(queueOnWorker(m_model.get(), "recomputeAfterUnitPreferencesChanged"));
    // Only the accepted call reaches the journal.
    QCOMPARE(delivered(), QStringList{"recompute"});
}

QTEST_GUILESS_MAIN(tst_WorkerSync)
#include "tst_workersync.moc"
