/*
 * Checks how a reader turns single channel messages into path entries with times and, for local
 * positions, speeds. Messages are fed by hand or replayed from a series store after beginSweep;
 * entries are available while feeding, whereas trimming of leading jumps waits for endSweep. With
 * GPS channels set the reader pairs latitude and longitude, otherwise it uses its local north,
 * east and up channels. Path, times and speeds are parallel lists, so whatever removes an entry
 * must remove it from each list that is filled.
 */
#include "carpathlogdatareader.h"
#include "geometry.h"
#include "logseriesstore.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

constexpr KavoriId::Raw kLon = 0x100;
constexpr KavoriId::Raw kLat = 0x101;
constexpr KavoriId::Raw kAlt = 0x102;
constexpr KavoriId::Raw kHeading = 0x103;
constexpr KavoriId::Raw kNorth = CarPathLogDataReader::kLocalNorthChannel;
constexpr KavoriId::Raw kEast = CarPathLogDataReader::kLocalEastChannel;
constexpr KavoriId::Raw kUp = CarPathLogDataReader::kLocalUpChannel;

struct Message
{
    double time;
    KavoriId::Raw channel;
    double value;
};

void feed(CarPathLogDataReader &reader, const QList<Message> &messages)
{
    for (const Message &m : messages) {
        LogMessage message;
        message.timestamp = m.time;
        message.id = m.channel;
        message.value = m.value;
        reader.inspectMessage(message, nullptr);
    }
}

void finish(CarPathLogDataReader &reader)
{
    LogMessage none;
    reader.endSweep(none, nullptr);
}

// The channels are set before the sweep begins; a reader left without this call works on the local
// channels.
void useGps(CarPathLogDataReader &reader)
{
    reader.setGPSChannels(kLon, kLat, kAlt, kHeading);
    reader.beginSweep();
}

void addSeries(LogSeriesStore &store, KavoriId::Raw id, const QList<double> &times, const QList<double> &values)
{
    store.addSeries(id, std::make_shared<QList<double>>(times), values);
}

// Local positions north `north[i]` metres, east 0, up 0, every 100 ms.
QList<Message> localPath(const QList<double> &north)
{
    QList<Message> messages;
    for (int i = 0; i < north.size(); ++i) {
        const double t = i * 100000.0;
        // North and east make a sample, and up follows them. The 100 ms between time stamps
        // exceeds the 50 ms window, so an up value cannot join the next position.
        messages += {{t, kNorth, north.at(i)}, {t, kEast, 0}, {t, kUp, 0}};
    }
    return messages;
}

} // namespace

class TestCarPathLogDataReader : public QObject
{
    Q_OBJECT

private slots:
    void pairsWithinTheWindowInSinglePrecision_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("entries");
        QTest::newRow("exactly 50 ms") << 50000.0 << 1;
        // 50 000.002 rounds to 50 000 in single precision: still the same sample.
        QTest::newRow("50 ms and 2 ns") << 50000.002 << 1;
        QTest::newRow("50 ms and 10 ns") << 50000.01 << 0;
        QTest::newRow("60 ms") << 60000.0 << 0;
    }
    void pairsWithinTheWindowInSinglePrecision()
    {
        QFETCH(double, gap);
        CarPathLogDataReader reader;
        useGps(reader);
        // The large start matters. Doubles near 1e12 are 2^-13 apart, so start + 50000.002 lies
        // 50000.001953125 after start. That is halfway between two floats and rounds to the even
        // one, 50000; the 10 ns row ends above 50000 and is rejected.
        const double start = 1.0e12;
        feed(reader, {{start, kLat, -43.5}, {start + gap, kLon, 172.6}});
        QTEST(int(reader.path().size()), "entries");
    }

    void assemblesSamples()
    {
        // The entry keeps time 0, that of the first latitude, although its value 1 is replaced by
        // 2. Channel 0 and the unknown 0x999 add nothing, and a GPS path has no speeds.
        CarPathLogDataReader reader;
        useGps(reader);
        // No altitude or heading: both 0. A second latitude replaces the first.
        feed(reader, {{0, kLat, 1}, {10, kLat, 2}, {20, kLon, 3}, {30, 0, 9}, {40, 0x999, 9}});
        QCOMPARE(reader.path(), (QList<CarPathCoordinate>{{2, 3, 0, 0}}));
        QCOMPARE(reader.timeValues(0), QList<double>{0});
        QVERIFY(reader.speeds().isEmpty());
    }

    void replaysTheSeriesStore_data()
    {
        QTest::addColumn<double>("step");
        QTest::newRow("100 ms apart") << 100000.0;
        QTest::newRow("50 ms apart") << 50000.0;
    }
    void replaysTheSeriesStore()
    {
        QFETCH(double, step);
        const QList<double> times{0, step, 2 * step};
        LogSeriesStore store;
        addSeries(store, kLat, times, {1, 2, 3});
        addSeries(store, kLon, times, {11, 12, 13});
        addSeries(store, kAlt, times, {21, 22, 23});
        addSeries(store, kHeading, times, {31, 32, 33});
        CarPathLogDataReader reader;
        reader.setGPSChannels(kLon, kLat, kAlt, kHeading);
        reader.beginSweep();
        QVERIFY(reader.loadWithoutSweep(store));
        // Latitude comes first in the replay, so the longitude completes each sample and the
        // altitude and heading of its time stamp open the next one.
        if (step > 50000) {
            // At 100 ms apart, altitude 21 from time 0 is too old when latitude 2 arrives, so it
            // is dropped and each entry has altitude and heading 0.
            QCOMPARE(reader.path(), (QList<CarPathCoordinate>{{1, 11, 0, 0}, {2, 12, 0, 0}, {3, 13, 0, 0}}));
            QCOMPARE(reader.timeValues(0), times);
        } else {
            // At 50 ms apart, altitude 21 and heading 31 from time 0 are still inside the window
            // when latitude 2 arrives. They join the second entry, which takes their time; hence
            // the times 0, 0, step.
            QCOMPARE(reader.path(), (QList<CarPathCoordinate>{{1, 11, 0, 0}, {2, 12, 21, 31}, {3, 13, 22, 32}}));
            QCOMPARE(reader.timeValues(0), (QList<double>{0, 0, step}));
        }
    }

    void convertsLocalPositionsAndTheirSpeed()
    {
        CarPathLogDataReader reader;
        reader.beginSweep();
        QSignalSpy read(&reader, &CarPathLogDataReader::lastLogRead);
        // One metre per 100 ms is 10 m/s, or 36 km/h. The first entry has no predecessor and gets
        // speed 0.
        feed(reader, localPath({0, 1, 2}));
        // A repeated time stamp keeps the last speed instead of dividing by zero.
        feed(reader, {{200000, kNorth, 3}, {200000, kEast, 0}, {200000, kUp, 0}});
        finish(reader);
        QCOMPARE(read.count(), 1);
        const QList<double> speeds = reader.speeds();
        QCOMPARE(speeds.size(), 4);
        QCOMPARE(speeds.at(0), 0.0);
        QVERIFY(std::abs(speeds.at(1) - 36.0) < 1e-9);
        QVERIFY(std::abs(speeds.at(2) - 36.0) < 1e-9);
        QVERIFY(std::abs(speeds.at(3) - 36.0) < 1e-9);
        const GeographicPosition expected = geographicFromLocal(CarPathLogDataReader::kLocalOriginLatitude,
                                                                CarPathLogDataReader::kLocalOriginLongitude, 0, 2);
        QCOMPARE(reader.path().at(2).latitude, expected.latitude);
        QCOMPARE(reader.path().at(2).longitude, expected.longitude);
        QVERIFY(reader.path().at(1).latitude > reader.path().at(0).latitude);
    }

    void equalTimeStampsFirstGiveZero()
    {
        CarPathLogDataReader reader;
        reader.beginSweep();
        // Five metres in no time has no speed, and the only earlier one is the 0 of the first
        // entry, so that is repeated. The samples also complete without an up value.
        feed(reader, {{0, kNorth, 0}, {0, kEast, 0}, {0, kNorth, 5}, {0, kEast, 0}});
        QCOMPARE(reader.speeds(), (QList<double>{0, 0}));
    }

    void trimsLeadingJumps()
    {
        // Steps of 50 m in 100 ms are 1800 km/h, while the rest runs at 36 km/h. The four jumps
        // lead up to index 4, so four entries go, 96 remain and the first time is 4 * 100000.
        QList<double> north{0, 50, 100, 150, 200};
        while (north.size() < 100)
            north.append(north.last() + 1);
        CarPathLogDataReader reader;
        reader.beginSweep();
        feed(reader, localPath(north));
        // Taken before finish, because ending the sweep does the trimming and moves this entry to
        // the front.
        const CarPathCoordinate formerFourth = reader.path().at(4);
        finish(reader);
        QCOMPARE(reader.path().size(), 96);
        QCOMPARE(reader.path().first(), formerFourth);
        QCOMPARE(reader.timeValues(0).first(), 400000.0);
        QCOMPARE(reader.speeds().size(), 96);

        // GPS paths are never trimmed, nor paths of one entry.
        CarPathLogDataReader gps;
        useGps(gps);
        // One degree in 100 ms is far faster than the local jumps above, yet both entries stay.
        feed(gps, {{0, kLat, 0}, {0, kLon, 0}, {100000, kLat, 1}, {100000, kLon, 1}});
        finish(gps);
        QCOMPARE(gps.path().size(), 2);
        CarPathLogDataReader single;
        single.beginSweep();
        feed(single, localPath({0}));
        finish(single);
        QCOMPARE(single.path().size(), 1);
    }

    void timeOffsets()
    {
        CarPathLogDataReader reader;
        useGps(reader);
        feed(reader, {{10, kLat, 0}, {10, kLon, 0}, {100010, kLat, 1}, {100010, kLon, 1}});
        // The result is ignored on purpose: this call would leave 17 instead of 15 in the next
        // answer if offsets added up.
        reader.timeValues(2);
        QCOMPARE(reader.timeValues(5), (QList<double>{15, 100015}));
        // One NaN offset spoils that answer only.
        QVERIFY(std::isnan(reader.timeValues(NAN).first()));
        QCOMPARE(reader.timeValues(5), (QList<double>{15, 100015}));
        CarPathLogDataReader copy;
        // The copy receives the times without the offset last asked for, hence 10 and not 15.
        copy.copyFrom(reader);
        QCOMPARE(copy.timeValues(0), (QList<double>{10, 100010}));
        QCOMPARE(copy.path(), reader.path());
    }

    void removesPointsBeyondARadius()
    {
        CarPathLogDataReader reader;
        reader.beginSweep();
        feed(reader, localPath({0, 1, 2}));
        const QList<CarPathCoordinate> path = reader.path();
        // A NaN centre gives no distance to compare, so no point is removed.
        reader.removePointsBeyond(TrackCoordinate(NAN, 0, NAN), 0.1);
        QCOMPARE(reader.path().size(), 3);
        const CarPathCoordinate middle = path.at(1);
        // A tiny radius about the middle sample keeps it alone, with its time and speed.
        reader.removePointsBeyond(TrackCoordinate(middle.longitude, 0, middle.latitude), 1e-9);
        QCOMPARE(reader.path(), QList<CarPathCoordinate>{middle});
        QCOMPARE(reader.timeValues(0), QList<double>{100000});
        QCOMPARE(reader.speeds().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCarPathLogDataReader)
#include "tst_carpathlogdatareader.moc"
