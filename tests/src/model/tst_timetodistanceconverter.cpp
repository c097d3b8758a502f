/*
 * Tests the mapping between log time in microseconds and driven distance in metres that a
 * converter builds from speeds in km/h. A point holds the distance in x and the time in y, and the
 * first point is distance 0 at the log start. The points come either from a sweep, run while a log
 * opens or later through reSweep, or from samples handed over directly. The lookup tables run on
 * one small stop-and-go drive, whose points are the reference for the expected numbers. An empty
 * mapping answers NaN in both directions.
 */
#include "analysisfixtures.h"
#include "timetodistanceconverter.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

constexpr quint32 kSpeed = 0x10;
constexpr quint32 kOther = 0x20;
// Log times are in microseconds; as a double this factor also takes fractions such as 2.5 without
// rounding.
constexpr double kSecond = 1e6;

// 36 km/h (10 m/s) at 1 s steps from start + 1 s, with another channel at start and start + 6 s.
QList<LogSample> constantSpeedLog(quint64 start)
{
    // The two kOther samples stretch the log beyond the speed samples, so a sweep has to supply an
    // origin before the first speed and a closing point after the last one at start + 5 s.
    QList<LogSample> samples{{start, kOther, 1}};
    samples += channelSamples(kSpeed, 5, start + 1'000'000, 1'000'000, [](int) { return 36.0; });
    samples.append({start + 6'000'000, kOther, 2});
    return samples;
}

// (0,0) (10,1s) (20,2s) (20,3s) (20,4s) (40,5s) (40,6s): a stop from 2 s to 4 s.
TimeToDistanceConverter stopAndGo()
{
    TimeToDistanceConverter converter;
    converter.setLogStartTime(0);
    // A speed counts for the interval that ends at its sample: 36 km/h is 10 m/s, so 1 s adds 10
    // m, and 72 km/h from 4 s to 5 s adds 20 m. The 0 and the NaN add no distance but still leave
    // points, and the end time of 6 s adds a last one at 40 m.
    converter.buildFromSamples(
        {{1 * kSecond, 36}, {2 * kSecond, 36}, {3 * kSecond, 0}, {4 * kSecond, qQNaN()}, {5 * kSecond, 72}},
        6 * kSecond);
    return converter;
}

// NaN never equals NaN, so a pair of them is matched explicitly. Near 4.5e6 neighbouring doubles
// lie about 9.3e-10 apart, so the limit leaves the time results room for one rounding step.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-9;
}

} // namespace

class TestTimeToDistanceConverter : public QObject
{
    Q_OBJECT

private slots:
    void sweepOfLog_data();
    void sweepOfLog();
    void timeToDistance_data();
    void timeToDistance();
    void distanceToTime_data();
    void distanceToTime();
    void timesToDistancesAndShifts();
    void unusableSamples();
    void noMapping();
    void reSweepOnce();
    void speedChannelAndFallbackBuild();
};

// The log from 5 s shows that distance counts from the log start: integrated from time 0, the
// first speed sample at 6 s would give 60 m instead of 10.
void TestTimeToDistanceConverter::sweepOfLog_data()
{
    QTest::addColumn<quint64>("start");
    QTest::newRow("log from 0") << quint64(0);
    QTest::newRow("log from 5 s") << quint64(5'000'000);
}

void TestTimeToDistanceConverter::sweepOfLog()
{
    QFETCH(quint64, start);
    QTemporaryDir dir;
    TimeToDistanceConverter converter;
    converter.setSpeedChannel(kSpeed);
    const auto log = openTestLog(dir, constantSpeedLog(start), {&converter});

    const double s = double(start);
    const DistanceTimePoints expected{{0, s},
                                      {10, s + 1 * kSecond},
                                      {20, s + 2 * kSecond},
                                      {30, s + 3 * kSecond},
                                      {40, s + 4 * kSecond},
                                      {50, s + 5 * kSecond},
                                      {50, s + 6 * kSecond}};
    QCOMPARE(converter.points(), expected);
    QVERIFY(!converter.isEmpty());
    QCOMPARE(converter.timeToDistance(s + 2.5 * kSecond), 25.0);
    QCOMPARE(converter.distanceToTime(25), s + 2.5 * kSecond);
}

// Between points the distance is interpolated, so 4.5 s lies halfway from 20 m to 40 m; past the
// last point it holds. A time before the start takes the distance of its opposite with the sign
// turned: 1 s gives 10, so -1 s gives -10.
void TestTimeToDistanceConverter::timeToDistance_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("distance");
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("first step") << 0.5 * kSecond << 5.0;
    QTest::newRow("stopped") << 2.5 * kSecond << 20.0;
    QTest::newRow("moving off") << 4.5 * kSecond << 30.0;
    QTest::newRow("after the end") << 9 * kSecond << 40.0;
    QTest::newRow("mirrored before the start") << -1 * kSecond << -10.0;
    QTest::newRow("NaN") << qQNaN() << qQNaN();
}

void TestTimeToDistanceConverter::timeToDistance()
{
    QFETCH(double, time);
    QFETCH(double, distance);
    QVERIFY(sameDouble(stopAndGo().timeToDistance(time), distance));
}

// Distance 20 fits every time from 2 s to 4 s, and the lookup answers with the last of them, the
// moment the car moves off.
void TestTimeToDistanceConverter::distanceToTime_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("time");
    QTest::newRow("first step") << 5.0 << 0.5 * kSecond;
    QTest::newRow("held during the stop: moving off") << 20.0 << 4 * kSecond;
    QTest::newRow("after the stop") << 30.0 << 4.5 * kSecond;
    QTest::newRow("beyond the end") << 100.0 << 6 * kSecond;
    QTest::newRow("mirrored") << -5.0 << -0.5 * kSecond;
    QTest::newRow("NaN") << qQNaN() << qQNaN();
}

void TestTimeToDistanceConverter::distanceToTime()
{
    QFETCH(double, distance);
    QFETCH(double, time);
    QVERIFY(sameDouble(stopAndGo().distanceToTime(distance), time));
}

void TestTimeToDistanceConverter::timesToDistancesAndShifts()
{
    const TimeToDistanceConverter converter = stopAndGo();
    // The second argument is added to each result. Unlike timeToDistance, the list form does not
    // mirror times before the start: -1 s gives 100 + 0, not 90.
    QCOMPARE(converter.timesToDistances({-1 * kSecond, 0.5 * kSecond, 3 * kSecond, 4.5 * kSecond, 7 * kSecond}, 100),
             (QList<double>{100, 105, 120, 130, 140}));
    // Either shift moves both coordinates: point 1 goes from (10, 1 s) to (20, 2 s), whether asked
    // for 1 s or for 10 m. The converter's own points stay as they were.
    QCOMPARE(converter.shiftedByTime(1 * kSecond).at(1), QPointF(20, 2 * kSecond));
    QCOMPARE(converter.shiftedByDistance(10).at(1), QPointF(20, 2 * kSecond));
    QCOMPARE(converter.points().at(1), QPointF(10, 1 * kSecond));

    const QList<double> none = TimeToDistanceConverter().timesToDistances({1, 2}, 0);
    QVERIFY(std::isnan(none[0]) && std::isnan(none[1]));
}

void TestTimeToDistanceConverter::unusableSamples()
{
    TimeToDistanceConverter converter;
    converter.setSpeedChannel(kSpeed);
    converter.setLogStartTime(0);
    converter.beginSweep();
    converter.addSpeedSample(1 * kSecond, 36);
    converter.addSpeedSample(0.5 * kSecond, 36); // backwards: skipped
    converter.addSpeedSample(qQNaN(), 36); // no time: skipped
    converter.addSpeedSample(2 * kSecond, -5); // no distance, but a point
    converter.addSpeedSample(3 * kSecond, 36);
    // The end falls on the last sample's time, so no second point is added for it.
    converter.finishAt(3 * kSecond);
    QCOMPARE(converter.points(), (DistanceTimePoints{{0, 0}, {10, kSecond}, {10, 2 * kSecond}, {20, 3 * kSecond}}));

    // Begun, never finished: only the origin, which answers 0 from there on.
    converter.beginSweep();
    QCOMPARE(converter.timeToDistance(5 * kSecond), 0.0);
}

void TestTimeToDistanceConverter::noMapping()
{
    QTemporaryDir dir;
    TimeToDistanceConverter withoutChannel;
    TimeToDistanceConverter oneSample;
    oneSample.setSpeedChannel(kOther); // two samples in the log, but the first is at the start
    TimeToDistanceConverter absent;
    absent.setSpeedChannel(0x999);
    // The log holds a single kOther sample, at 5 s, and none of channel 0x999.
    const auto log = openTestLog(dir, {{0, kSpeed, 10}, {5'000'000, kOther, 1}},
                                 {&withoutChannel, &oneSample, &absent});
    for (const TimeToDistanceConverter *converter : {&withoutChannel, &oneSample, &absent}) {
        QVERIFY(converter->isEmpty());
        QVERIFY(std::isnan(converter->timeToDistance(1)));
        QVERIFY(std::isnan(converter->distanceToTime(1)));
    }
    QVERIFY(!withoutChannel.wantsSweep());
}

void TestTimeToDistanceConverter::reSweepOnce()
{
    QTemporaryDir dir;
    TimeToDistanceConverter converter;
    converter.setSpeedChannel(kSpeed);
    const auto log = openTestLog(dir, constantSpeedLog(0), {&converter});
    const DistanceTimePoints swept = converter.points();

    converter.reSweep(log.get()); // the open's own sweep is adopted
    QCOMPARE(converter.reSweepCount(), 0);

    // This converter was not handed to the open, so it must sweep by itself, once for the two
    // calls.
    TimeToDistanceConverter other;
    other.setSpeedChannel(kSpeed);
    // The timing line is off by default; turned on, it shows the one sweep that ran.
    QLoggingCategory::setFilterRules(QStringLiteral("pellaris.log.open.debug=true"));
    // An expected message that never arrives fails the test, so the category has to be enabled
    // before the sweep runs.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^TimeToDistanceConverter::reSweep took \\d+ ms$"));
    other.reSweep(log.get());
    other.reSweep(log.get());
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(other.reSweepCount(), 1);
    QCOMPARE(other.points(), swept);

    TimeToDistanceConverter copy;
    // The copy takes over the points along with the knowledge that this log is swept, but not the
    // count of sweeps.
    copy.copyFrom(other);
    copy.reSweep(log.get());
    QCOMPARE(copy.reSweepCount(), 0);
    QCOMPARE(copy.points(), swept);
}

void TestTimeToDistanceConverter::speedChannelAndFallbackBuild()
{
    TimeToDistanceConverter converter = stopAndGo();
    converter.setSpeedChannel(0);
    QVERIFY(!converter.isEmpty());
    converter.setSpeedChannel(kSpeed);
    QVERIFY(converter.points().isEmpty());

    // The car path's speeds fill a mapping the speed channel could not give, and no other.
    converter.setLogStartTime(0);
    // The third time has no speed and is left out, so the mapping ends at 2 s.
    converter.buildFromTimesAndSpeeds({1 * kSecond, 2 * kSecond, 3 * kSecond}, {36, 36});
    QCOMPARE(converter.points(), (DistanceTimePoints{{0, 0}, {10, kSecond}, {20, 2 * kSecond}}));
    const TimeToDistanceConverter built = stopAndGo();
    converter.copyFrom(built);
    // Had this been built, 360 km/h for 1 s would give a point at 100 m; the filled mapping stays
    // instead.
    converter.buildFromTimesAndSpeeds({1 * kSecond}, {360});
    QCOMPARE(converter.points(), built.points());

    // buildFromSamples does replace a filled mapping: without samples it leaves no points, even
    // though an end time is given.
    converter.buildFromSamples({}, 10 * kSecond);
    QVERIFY(converter.points().isEmpty());
}

QTEST_GUILESS_MAIN(TestTimeToDistanceConverter)
#include "tst_timetodistanceconverter.moc"
