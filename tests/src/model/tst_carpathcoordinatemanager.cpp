/*
 * Checks how positions become a car path, a reference point and published coordinates on a time or
 * distance axis. The path tests feed messages straight into the manager's reader, end the sweep
 * and, where publishing matters, emit the owner's signals, reading results from signal spies or
 * the manager's getters. That order matters, since a publication shows what the reader holds at
 * that moment. Times are in microseconds, and a TrackCoordinate has longitude in x and latitude in
 * z.
 */
#include "analysisownerdouble.h"
#include "carpathcoordinatemanager.h"
#include "logfile.h"
#include "messagecatcher.h"
#include "timetodistanceconverter.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr KavoriId::Raw kLon = 0x100;
constexpr KavoriId::Raw kLat = 0x101;
constexpr double kLatitude = -43.5;
constexpr double kLongitude = 172.6;

// Both messages carry the same time stamp, which keeps them inside the reader's pairing window;
// the longitude, sent last, completes the sample.
void feedPoint(CarPathLogDataReader &reader, double time, double latitude, double longitude)
{
    LogMessage message;
    message.timestamp = time;
    message.id = kLat;
    message.value = latitude;
    reader.inspectMessage(message, nullptr);
    message.id = kLon;
    message.value = longitude;
    reader.inspectMessage(message, nullptr);
}

void endRead(CarPathLogDataReader &reader)
{
    LogMessage none;
    reader.endSweep(none, nullptr);
}

// A manager of the double, pointed at `log`, whose reader holds `latitudes` (one a second, all at
// one longitude) when read.
struct Fixture
{
    // Members are destroyed in reverse order, so the log goes before the owner and the manager, a
    // child of the owner, outlives it. The manager must therefore cope with a log that has already
    // gone.
    AnalysisOwnerDouble owner;
    TimeToDistanceConverter converter;
    LogFile log;
    CarPathCoordinateManager *manager = nullptr;

    Fixture()
    {
        registerAnalysisTypes();
        manager = new CarPathCoordinateManager(&owner, &converter);
        // The order is longitude, latitude, altitude, heading; 0 stands for a channel that is not
        // fed. The ids must be set before messages arrive, because the reader picks positions by
        // them.
        manager->setGPSChannels(kLon, kLat, 0, 0);
        emit owner.logFileChanged(&log);
    }
    // Longitudes, when given, need at least as many entries as latitudes, as both are indexed by
    // i. Empty latitudes still end the sweep, giving a log without positions.
    void read(const QList<double> &latitudes, const QList<double> &longitudes = {})
    {
        for (int i = 0; i < latitudes.size(); ++i)
            feedPoint(manager->reader(), i * 1e6, latitudes.at(i),
                      longitudes.isEmpty() ? kLongitude : longitudes.at(i));
        endRead(manager->reader());
    }
    // 36 km/h over ten seconds.
    void giveDistances()
    {
        // 36 km/h is 10 m/s, here in eleven samples from 0 to 10 s. A failing QVERIFY leaves only
        // this helper, not the test that called it.
        QList<double> times;
        for (int i = 0; i <= 10; ++i)
            times.append(i * 1e6);
        converter.buildFromTimesAndSpeeds(times, QList<double>(times.size(), 36.0));
        converter.finishAt(10e6);
        QVERIFY(!converter.isEmpty());
    }
};

QList<double> shifted(QList<double> values, double by)
{
    for (double &v : values)
        v += by;
    return values;
}

} // namespace

class TestCarPathCoordinateManager : public QObject
{
    Q_OBJECT

private slots:
    void referenceFromTheMiddleThird()
    {
        // 300 samples: the reference is drawn from indices 99, 102, ..., 198, alternately 0.01
        // degree north and south, so their mean is near the path's latitude. Index 150 is the
        // sampled point nearest it; index 149, which is not sampled, lies on it.
        QList<double> latitudes;
        for (int i = 0; i < 300; ++i)
            latitudes.append(kLatitude + (i % 2 == 0 ? 0.01 : -0.01));
        latitudes[150] = kLatitude + 0.0001;
        // Of the 34 sampled points 17 are odd (-0.01) and 17 even; with index 150 moved, the
        // offsets sum to -0.17 + 0.16 + 0.0001 = -0.0099, so this is exactly their mean. A search
        // through all points instead of the sampled ones would return index 149.
        latitudes[149] = kLatitude - 0.0099 / 34;
        Fixture f;
        f.read(latitudes);
        const auto reference = f.manager->pathReference();
        QCOMPARE(reference.position, TrackCoordinate(kLongitude, 0, latitudes.at(150)));
        QVERIFY(reference.spread > 0.0095 && reference.spread < 0.01);
    }

    void dropsOutliers()
    {
        QList<double> latitudes(60, kLatitude);
        for (int i = 0; i < latitudes.size(); ++i)
            latitudes[i] += i * 1e-5;
        latitudes[40] = kLatitude + 0.45; // 50 km north
        Fixture f;
        f.read(latitudes);
        // Position and time have to be dropped together, or later points would be paired with the
        // wrong times.
        QCOMPARE(f.manager->reader().path().size(), 59);
        QCOMPARE(f.manager->reader().timeValues(0).size(), 59);

        // Two points a degree apart give no reference, so position and spread are NaN, and no
        // point is dropped.
        Fixture two;
        two.read({kLatitude, kLatitude + 1.0});
        QVERIFY(std::isnan(two.manager->pathReference().spread));
        QVERIFY(std::isnan(two.manager->pathReference().position.x()));
        QCOMPARE(two.manager->reader().path().size(), 2);
    }

    void publishesByMode_data()
    {
        // The mode is an int so that 2, which is neither axis, can be tried as well.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("distances");
        QTest::newRow("time") << int(XAxis::Time) << false;
        QTest::newRow("time with distances") << int(XAxis::Time) << true;
        QTest::newRow("distance") << int(XAxis::Distance) << true;
        QTest::newRow("distance without distances") << int(XAxis::Distance) << false;
        QTest::newRow("no mode") << 2 << true;
    }
    void publishesByMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, distances);
        Fixture f;
        if (distances)
            f.giveDistances();
        // Mode, distances and path must be in place before rawLogFileDataReady, which triggers the
        // single publication counted below.
        f.owner.mode = XAxis::XAxisMode(mode);
        f.read({kLatitude, kLatitude + 1e-5, kLatitude + 2e-5});
        QSignalSpy spy(f.manager, &CarPathCoordinateManager::carPathCoordinatesChanged);
        emit f.owner.rawLogFileDataReady(0, 0, 7, 3);
        QCOMPARE(spy.count(), 1);
        // Arguments 0 to 6 are the values on the current axis, positions, times, distances, time
        // offset, distance offset and the offset applied to argument 0.
        const QList<QVariant> args = spy.first();
        const auto temporal = args.at(0).value<CarPathTemporalCoordinates>();
        const auto spatial = args.at(1).value<CarPathSpatialCoordinates>();
        const auto times = args.at(2).value<CarPathTemporalCoordinates>();
        const auto distanceValues = args.at(3).value<CarPathTemporalCoordinates>();
        const QList<double> expectedTimes{7, 1e6 + 7, 2e6 + 7};
        const QList<double> raw = f.converter.timesToDistances({0, 1e6, 2e6}, 0);
        const QList<double> expectedDistances = distances ? shifted(raw, 3) : QList<double>();
        if (mode == 2) {
            QVERIFY(temporal.isEmpty() && spatial.isEmpty() && times.isEmpty() && distanceValues.isEmpty());
            QCOMPARE(args.at(6).toDouble(), 0.0);
            QVERIFY(f.manager->spatialCoordinates().isEmpty());
            return;
        }
        QCOMPARE(spatial.size(), 3);
        QCOMPARE(times, expectedTimes);
        QCOMPARE(distanceValues, expectedDistances);
        QCOMPARE(args.at(4).toDouble(), 7.0);
        QCOMPARE(args.at(5).toDouble(), 3.0);
        // A distance axis without distances falls back to time here: argument 0 then equals the
        // times, and its offset is 7 instead of 3.
        const bool byDistance = mode == XAxis::Distance && distances;
        QCOMPARE(temporal, byDistance ? expectedDistances : expectedTimes);
        QCOMPARE(args.at(6).toDouble(), byDistance ? 3.0 : 7.0);
        QCOMPARE(f.manager->temporalCoordinates(), temporal);

        // A later change of axis in distance mode gives distances only when there are any.
        QSignalSpy system(f.manager, &CarPathCoordinateManager::carPathTemporalCoordinateSystemChanged);
        // The offset 5 replaces the 3 published before, so the values are raw + 5, not raw + 8.
        // This signal has no fallback to time: without distances the list is empty.
        emit f.owner.coordinateSystemChanged(0, 0, 0, 0, {}, 1, {}, XAxis::Distance, 5, 0);
        QCOMPARE(system.count(), 1);
        QCOMPARE(system.first().first().value<CarPathTemporalCoordinates>(),
                 distances ? shifted(raw, 5) : QList<double>());
    }

    // An empty path is still announced once, but the time offset 7 is not passed on: argument 4 is
    // 0.
    void noPathPublishesEmptyLists()
    {
        Fixture f;
        f.read({});
        QSignalSpy spy(f.manager, &CarPathCoordinateManager::carPathCoordinatesChanged);
        emit f.owner.rawLogFileDataReady(0, 0, 7, 3);
        QCOMPARE(spy.count(), 1);
        for (int i : {0, 2, 3})
            QVERIFY(spy.first().at(i).value<CarPathTemporalCoordinates>().isEmpty());
        QVERIFY(spy.first().at(1).value<CarPathSpatialCoordinates>().isEmpty());
        QCOMPARE(spy.first().at(4).toDouble(), 0.0);
        QVERIFY(std::isnan(f.manager->pathReference().position.z()));
    }

    // Offsets must be applied to unshifted values. With 2 then 5, the first time is 5, not 7; a
    // NaN added in place could never be taken out again.
    void offsetsFollowTheLatestValue_data()
    {
        QTest::addColumn<double>("first");
        QTest::newRow("2 then 5") << 2.0;
        QTest::newRow("NaN then 5") << double(NAN);
    }
    void offsetsFollowTheLatestValue()
    {
        QFETCH(double, first);
        Fixture f;
        f.giveDistances();
        f.read({kLatitude, kLatitude + 1e-5});
        emit f.owner.rawLogFileDataReady(0, 0, 0, 0);
        const QList<double> raw = f.converter.timesToDistances({0, 1e6}, 0);
        QSignalSpy system(f.manager, &CarPathCoordinateManager::carPathTemporalCoordinateSystemChanged);
        // Signals 0 and 1 belong to the time axis, 2 and 3 to distance; the second of each pair
        // shows the latest offset.
        for (const XAxis::XAxisMode mode : {XAxis::Time, XAxis::Distance}) {
            emit f.owner.coordinateSystemChanged(0, 0, 0, 0, {}, 1, {}, mode, first, 0);
            emit f.owner.coordinateSystemChanged(0, 0, 0, 0, {}, 1, {}, mode, 5, 0);
        }
        QCOMPARE(system.count(), 4);
        QCOMPARE(system.at(1).first().value<CarPathTemporalCoordinates>(), (QList<double>{5, 1e6 + 5}));
        QCOMPARE(system.at(3).first().value<CarPathTemporalCoordinates>(), shifted(raw, 5));
        // Twice the same offset shifts once.
        f.manager->offsetDistanceComponents(10);
        f.manager->offsetDistanceComponents(10);
        emit f.owner.coordinateSystemChanged(0, 0, 0, 0, {}, 1, {}, XAxis::Distance, 10, 0);
        QCOMPARE(system.last().first().value<CarPathTemporalCoordinates>(), shifted(raw, 10));
    }

    void readerNeverOutlivesItsManager()
    {
        auto owner = std::make_unique<AnalysisOwnerDouble>();
        TimeToDistanceConverter converter;
        LogFile first;
        LogFile second;
        auto *manager = new CarPathCoordinateManager(owner.get(), &converter);
        const LogMessageSweepInspector *reader = &manager->reader();
        QVERIFY(qobject_cast<LogMessageSweepInspector *>(&manager->reader()) == reader);
        manager->logFileChanged(&first);
        // Announcing the same log twice must leave no second registration behind, or the first log
        // would still hold the reader after the switch.
        manager->logFileChanged(&first);
        QVERIFY(first.hasInspector(reader));
        manager->logFileChanged(&second);
        QVERIFY(!first.hasInspector(reader));
        QVERIFY(second.hasInspector(reader));
        // From here on the reader pointer dangles; the test only hands its address to
        // hasInspector.
        delete manager;
        QVERIFY(!second.hasInspector(reader));

        // A log that goes first leaves nothing behind for the manager to touch.
        auto log = std::make_unique<LogFile>();
        manager = new CarPathCoordinateManager(owner.get(), &converter);
        manager->logFileChanged(log.get());
        log.reset();
        owner.reset(); // deletes the manager, its child
    }

    void missingOwnerSignalsAreCritical()
    {
        // The manager is declared after its parent and so destroyed first, which removes it from
        // the parent's children before the parent would delete them. The catcher must exist before
        // the manager, whose construction reports the missing members.
        QObject plain;
        TimeToDistanceConverter converter;
        MessageCatcher catcher;
        CarPathCoordinateManager manager(&plain, &converter);
        const QStringList messages = catcher.messages();
        QVERIFY(messages.filter("critical").filter("logFileChanged").size() == 1);
        QVERIFY(messages.filter("critical").filter("xAxisMode").size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestCarPathCoordinateManager)
#include "tst_carpathcoordinatemanager.moc"
