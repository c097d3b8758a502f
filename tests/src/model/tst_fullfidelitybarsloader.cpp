/*
 * Checks which samples FullFidelityBarsLoader ends up holding for the ids it is asked for, and
 * which bars it cuts from them. The samples reach it in three ways: by a reload from the attached
 * log, by the sweep of a log opened with the loader registered, or from the outputs of a
 * MathChannels object. The tests with a log build on the two channels of twoChannels(); the bar
 * test needs no log and feeds five points in as a maths output.
 */
#include "analysisfixtures.h"
#include "fullfidelitybarsloader.h"
#include "logchannelregistry.h"
#include "logfile.h"
#include "mathchannels.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr quint32 kFast = 100;
constexpr quint32 kSlow = 200;

// kFast gets 100 samples from time 0, 10000 apart, and kSlow gets 10 samples from time 5000,
// 100000 apart. Sample 3 of kSlow therefore lies at 5000 + 3 * 100000 = 305000 with the value 30,
// which is the pair compared further down.
QList<LogSample> twoChannels()
{
    QList<LogSample> samples = channelSamples(kFast, 100, 0, 10000, [](int i) { return double(i); });
    samples += channelSamples(kSlow, 10, 5000, 100000, [](int i) { return 10.0 * i; });
    // The two runs were joined end to end, so they are merged into time order here. No two times
    // coincide, because the kSlow times lie halfway between those of kFast.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

} // namespace

class TestFullFidelityBarsLoader : public QObject
{
    Q_OBJECT

private slots:
    void setterReloadsOncePerChange();
    void sweptDataSkipsTheReload();
    void userChannelsAndMathsOutputs();
    void barsForChannel_data();
    void barsForChannel();
    void withdrawsFromItsLog();
};

void TestFullFidelityBarsLoader::setterReloadsOncePerChange()
{
    QTemporaryDir dir;
    std::unique_ptr<LogFile> log = openTestLog(dir, twoChannels());
    FullFidelityBarsLoader loader(nullptr, nullptr, nullptr);
    loader.set_logFile(log.get());
    QSignalSpy data(&loader, &FullFidelityBarsLoader::fullFidelityDataChanged);

    // QTest fails a test whose expected message does not arrive, so this line also proves that the
    // reload ran and covered both ids. It has to come before the call that logs.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("reloadChannelsFromLogFile took .* ms for 2 channels"));
    QVERIFY(loader.set_fullFidelityIds({KavoriId(kFast), KavoriId(kSlow)}));
    QCOMPARE(data.size(), 1);
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kFast)).size(), 100);
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kSlow)).at(3), (SimpleResult{305000, 30}));

    // Setting an equal list returns false and announces nothing, so the signal count stays at 1.
    QVERIFY(!loader.set_fullFidelityIds({KavoriId(kFast), KavoriId(kSlow)}));
    QCOMPARE(data.size(), 1);

    // Without a log the data is only reset and announced.
    loader.set_logFile(nullptr);
    QVERIFY(loader.set_fullFidelityIds({KavoriId(kSlow)}));
    QCOMPARE(data.size(), 2);
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kSlow)).size(), 0);
}

void TestFullFidelityBarsLoader::sweptDataSkipsTheReload()
{
    QTemporaryDir dir;
    FullFidelityBarsLoader loader(nullptr, nullptr, nullptr);
    // The ids are set while no log is attached, so the sweep during the open already knows which
    // channels to collect.
    loader.set_fullFidelityIds({KavoriId(kFast), KavoriId(kSlow)});
    // Registered before the open, the loader is filled by the log itself.
    std::unique_ptr<LogFile> log = openTestLog(dir, twoChannels(), {&loader});
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kFast)).size(), 100);
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kSlow)).size(), 10);

    loader.set_logFile(log.get());
    QSignalSpy data(&loader, &FullFidelityBarsLoader::fullFidelityDataChanged);
    // The message shows that the samples from the sweep are used as they are and the file is not
    // read a second time.
    QTest::ignoreMessage(
        QtDebugMsg,
        "FullFidelityBarsLoader::reloadChannelsFromLogFile skipped (inspector already populated) for 2 "
        "channels");
    // The same two ids in another order count as a change, because the list is compared with its
    // order: the setter returns true and the signal is sent once, although the samples stay.
    QVERIFY(loader.set_fullFidelityIds({KavoriId(kSlow), KavoriId(kFast)}));
    QCOMPARE(data.size(), 1);
    QCOMPARE(loader.fullFidelityData().value(KavoriId(kSlow)).size(), 10);
}

// Covers where each kind of channel gets its data: a user channel takes its maths output or stays
// empty even if the log has samples for it, a logged channel prefers a maths output, and otherwise
// the logged samples are used.
void TestFullFidelityBarsLoader::userChannelsAndMathsOutputs()
{
    QTemporaryDir dir;
    LogChannelRegistry registry;
    ChannelProperties properties;
    properties.name = QStringLiteral("Mine");
    // Both channels are added with the same properties, so the id alone tells them apart.
    const KavoriId user = registry.addUserChannel(properties);
    const KavoriId other = registry.addUserChannel(properties);
    QList<LogSample> samples = twoChannels();
    samples += channelSamples(user.raw(), 5, 1, 1000, [](int) { return 1.0; });
    samples += channelSamples(other.raw(), 5, 2, 1000, [](int) { return 1.0; });
    std::unique_ptr<LogFile> log = openTestLog(dir, samples);

    MathChannels maths;
    const QList<ChannelSeriesPoint> computed{{0, 7}, {50, 8}};
    maths.setSamples({{user, computed}, {KavoriId(kSlow), computed}});
    FullFidelityBarsLoader loader(nullptr, &maths, &registry);
    loader.set_logFile(log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("took"));
    loader.set_fullFidelityIds({user, other, KavoriId(kSlow), KavoriId(kFast)});
    const ChannelIDToSimpleResults data = loader.fullFidelityData();
    QCOMPARE(data.value(user), computed);
    QVERIFY(data.contains(other));
    QVERIFY(data.value(other).isEmpty()); // never read from the log
    QCOMPARE(data.value(KavoriId(kSlow)), computed); // a maths output replaces logged samples
    QCOMPARE(data.value(KavoriId(kFast)).size(), 100);
}

void TestFullFidelityBarsLoader::barsForChannel_data()
{
    QTest::addColumn<double>("startX");
    QTest::addColumn<double>("endX");
    QTest::addColumn<uint>("n");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<int>("barCount");
    QTest::addColumn<QList<QPointF>>("points");

    // Points at 0, 10, 20, 30, 40.
    QTest::newRow("empty interval") << 10.0 << 10.0 << 0u << true << 0 << QList<QPointF>{};
    // A start on the last point gives null, whereas a start on an earlier point, as in the rows
    // from 10, keeps that point.
    QTest::newRow("after the last") << 40.0 << 60.0 << 0u << true << 0 << QList<QPointF>{};
    QTest::newRow("before the first") << -5.0 << 25.0 << 0u << false << 1 << QList<QPointF>{{0, 0}, {10, 1}, {20, 2}};
    QTest::newRow("start on a point, end on a point")
        << 10.0 << 30.0 << 0u << false << 1 << QList<QPointF>{{10, 1}, {20, 2}, {30, 3}};
    // No point lies at 15, so the bar opens with the one before it, at 10. The point at 30 is past
    // the end and stays out.
    QTest::newRow("starts with the point before")
        << 15.0 << 25.0 << 0u << false << 1 << QList<QPointF>{{10, 1}, {20, 2}};
    QTest::newRow("n equals the count: one bar")
        << 10.0 << 30.0 << 3u << false << 1 << QList<QPointF>{{10, 1}, {20, 2}, {30, 3}};
    // Four points exceed n = 3, so the interval is cut into three parts of width 10. Four points
    // in three bars mean that one bar holds two of them.
    QTest::newRow("n below the count: buckets")
        << 10.0 << 40.0 << 3u << false << 3 << QList<QPointF>{{10, 1}, {20, 2}, {30, 3}, {40, 4}};
    // Five points exceed n = 2, so there are two buckets of width 500. The first takes all five
    // points and keeps just its first and last, which are also its minimum and maximum; the second
    // is empty and yields no bar.
    QTest::newRow("all in one bucket") << 0.0 << 1000.0 << 2u << false << 1 << QList<QPointF>{{0, 0}, {40, 4}};
}

void TestFullFidelityBarsLoader::barsForChannel()
{
    QFETCH(double, startX);
    QFETCH(double, endX);
    QFETCH(uint, n);
    MathChannels maths;
    FullFidelityBarsLoader filled(nullptr, &maths, nullptr);
    QList<ChannelSeriesPoint> points;
    for (int i = 0; i < 5; ++i)
        points.append({10.0 * i, double(i)});
    maths.setSamples({{KavoriId(kFast), points}});
    // The adopted state carries the id but no samples and no log, so the points can only come from
    // the maths output set above.
    filled.adoptLoadedState({}, nullptr, {KavoriId(kFast)}, false);

    // kSlow is not among the adopted ids, so the answer is null and not an empty list.
    QVERIFY(!filled.barsForChannel(startX, endX, KavoriId(kSlow), n));
    const SharedBars bars = filled.barsForChannel(startX, endX, KavoriId(kFast), n);
    QFETCH(bool, isNull);
    QCOMPARE(!bars, isNull);
    // A null result has no bars to count, so the last two columns go unchecked in those rows.
    if (!bars)
        return;
    QTEST(int(bars->size()), "barCount");
    QTEST(pointsOf(bars), "points");
}

void TestFullFidelityBarsLoader::withdrawsFromItsLog()
{
    QTemporaryDir dir;
    std::unique_ptr<LogFile> log = openTestLog(dir, twoChannels());
    {
        FullFidelityBarsLoader loader(nullptr, nullptr, nullptr);
        loader.set_logFile(log.get());
        loader.set_logFile(nullptr);
        loader.set_logFile(log.get());
        // Comparing the whole list shows that attaching, detaching and attaching again leaves one
        // entry and not two.
        QCOMPARE(log->inspectors(),
                 QList<LogMessageSweepInspector *>{qobject_cast<LogMessageSweepInspector *>(&loader)});
    }
    // The log outlives the loader here, so an entry left behind would be a dangling pointer.
    QVERIFY(log->inspectors().isEmpty());
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFullFidelityBarsLoader)
#include "tst_fullfidelitybarsloader.moc"
