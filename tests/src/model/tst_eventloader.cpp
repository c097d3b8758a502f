/*
 * Checks how events are collected from a log, placed on a time or distance axis and joined by drag
 * race markers. Opening a log sweeps it through the converter, which turns speed into distance,
 * and the loader, which keeps the event samples. The marker generator adds and removes its own
 * events in that same loader and takes their positions from the converter, so without distances it
 * places none. Setting the axis mode and offset on the loader decides the x of the events, and the
 * marker tests do so before placing markers.
 */
#include "analysisfixtures.h"
#include "eventloader.h"
#include "timetodistanceconverter.h"

#include <QTest>

#include <cmath>

namespace {

constexpr quint32 kSpeed = 0x10;
constexpr quint32 kTrigger = 0x11;
constexpr quint32 kOther = 0x20;
constexpr quint32 kEventA = 0x20000005;
constexpr quint32 kEventB = 0x20000006;
constexpr quint32 kLoggedMarker = 0x21000b0c;
constexpr double kSecond = 1e6;

// 36 km/h from 1 s to 10 s (10 m each second), events at 3 s (two channels) and 7 s, a
// non-event channel whose word only lacks bit 29, and the trigger 0, 0, 1, 1 from 1 s.
QList<LogSample> logSamples(bool withLoggedMarker)
{
    // These two samples stretch the log from 0 to 11 s, past the speed data that ends at 10 s.
    // Markers beyond the covered distance land on this end of 11 s.
    QList<LogSample> samples{{0, kOther, 0}, {11'000'000, kOther, 1}};
    samples += channelSamples(kSpeed, 10, 1'000'000, 1'000'000, [](int) { return 36.0; });
    samples += channelSamples(kTrigger, 4, 1'000'000, 1'000'000, [](int i) { return i < 2 ? 0.0 : 1.0; });
    samples += {{3'000'000, kEventA, 1}, {3'000'000, kEventB, 2}, {7'000'000, kEventA, 3}, {4'000'000, 0x01000b0c, 9}};
    if (withLoggedMarker)
        samples.append({5'000'000, kLoggedMarker, 0});
    return samples;
}

struct OpenedLog
{
    QTemporaryDir dir;
    TimeToDistanceConverter converter;
    EventLoader loader;
    DragRaceMarkerGenerator markers;
    // Declared last and so destroyed first, while the converter and loader it was swept through
    // and its directory still exist.
    std::unique_ptr<LogFile> log;

    OpenedLog(bool withDistance, bool withLoggedMarker = false)
    {
        // Speed channel 0 leaves the converter without data, which gives the tests their log
        // without distances. The channel and the links between the objects must be set before
        // openTestLog, as that call runs the sweep.
        converter.setSpeedChannel(withDistance ? kSpeed : 0);
        loader.setConverter(&converter);
        markers.setLoader(&loader);
        markers.setConverter(&converter);
        log = openTestLog(dir, logSamples(withLoggedMarker), {&converter, &loader});
        // Runs after the log is open, because recorded markers are not known to the loader before
        // the sweep.
        markers.detectLoggedMarkers();
    }
};

// Channel 0 means no filter, so this can return the field of all events or of one channel, in the
// loader's order.
QList<double> column(const QList<EventPoint> &events, double EventPoint::*field, quint32 channel = 0)
{
    QList<double> values;
    for (const EventPoint &e : events) {
        if (!channel || e.channelId.raw() == channel)
            values.append(e.*field);
    }
    return values;
}

int markerCount(const EventLoader &loader)
{
    const QList<EventPoint> events = loader.eventPoints();
    return int(std::count_if(events.cbegin(), events.cend(), [](const EventPoint &e) {
        return DragRaceMarkerGenerator::isDragMarkerChannel(e.channelId);
    }));
}

} // namespace

class TestEventLoader : public QObject
{
    Q_OBJECT

private slots:
    void sweep_data();
    void sweep();
    void offsets();
    void markersAtCursor_data();
    void markersAtCursor();
    void markersFromTrigger();
    void loggedMarkers();
    void copyAndRemove();
};

void TestEventLoader::sweep_data()
{
    QTest::addColumn<bool>("withDistance");
    QTest::newRow("with distance") << true;
    QTest::newRow("without distance") << false;
}

void TestEventLoader::sweep()
{
    QFETCH(bool, withDistance);
    OpenedLog opened(withDistance);
    const QList<EventPoint> events = opened.loader.eventPoints();

    // Five samples have a high id, but 0x01000b0c at 4 s is no event and the marker at 5 s is not
    // in this log, which leaves three.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].channelId, KavoriId(kEventA)); // equal times keep the store's order
    QCOMPARE(events[1].channelId, KavoriId(kEventB));
    QCOMPARE(column(events, &EventPoint::logTime), (QList<double>{3 * kSecond, 3 * kSecond, 7 * kSecond}));
    QCOMPARE(column(events, &EventPoint::value), (QList<double>{1, 2, 3}));
    QVERIFY(opened.loader.hasEventChannel(kEventB));
    QVERIFY(!opened.loader.hasEventChannel(0x01000b0c));
    QVERIFY(opened.loader.eventProperties().isEmpty()); // no registry
    for (const EventPoint &e : events) {
        // Before an offset is set, time equals the logged time and x is the distance, or NaN
        // without distances.
        QCOMPARE(e.time, e.logTime);
        if (withDistance)
            QCOMPARE(e.x, e.distance);
        else
            QVERIFY(std::isnan(e.distance) && std::isnan(e.x));
    }
    if (withDistance)
        QCOMPARE(column(events, &EventPoint::distance), (QList<double>{30, 30, 70}));
}

void TestEventLoader::offsets()
{
    OpenedLog opened(true);
    EventLoader &loader = opened.loader;
    loader.setXOffset(0, 2 * kSecond);
    QCOMPARE(column(loader.eventPoints(), &EventPoint::time), (QList<double>{5 * kSecond, 5 * kSecond, 9 * kSecond}));
    QCOMPARE(column(loader.eventPoints(), &EventPoint::x), (QList<double>{5 * kSecond, 5 * kSecond, 9 * kSecond}));
    // The second offset replaces the first: the event at 3 s moves to 4 s, not to 6 s.
    loader.setXOffset(0, 1 * kSecond);
    QCOMPARE(column(loader.eventPoints(), &EventPoint::x).first(), 4 * kSecond);

    loader.setXOffset(1, 100);
    QCOMPARE(column(loader.eventPoints(), &EventPoint::x), (QList<double>{130, 130, 170}));

    const QList<EventPoint> before = loader.eventPoints();
    // Mode 2 is neither time nor distance. It is stored, but the events keep the x of the previous
    // mode, and the 55 is not applied.
    loader.setXOffset(2, 55);
    QCOMPARE(loader.xAxisMode(), 2);
    QCOMPARE(column(loader.eventPoints(), &EventPoint::x), column(before, &EventPoint::x));
}

void TestEventLoader::markersAtCursor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("cursor");
    QTest::addColumn<QList<double>>("xs");

    QTest::newRow("distance mode") << 1 << 10.0
                                   << QList<double>{10, 10 + 18.288, 10 + 100.584, 10 + 201.168, 10 + 402.336};
    // 10 m/s: 18.288 m past the 1 s position is 2.8288 s; beyond the log's 100 m: its end.
    QTest::newRow("time mode") << 0
                               << 1
            * kSecond << QList<double>{1 * kSecond, 2.8288 * kSecond, 11 * kSecond, 11 * kSecond, 11 * kSecond};
}

void TestEventLoader::markersAtCursor()
{
    QFETCH(int, mode);
    QFETCH(double, cursor);
    QFETCH(QList<double>, xs);

    OpenedLog opened(true);
    opened.loader.setXOffset(mode, 0);
    // Placing markers again must replace the earlier ones, so the count is 5, not 10, and the x
    // values follow the second cursor.
    opened.markers.generateMarkersAt(cursor + 3);
    opened.markers.generateMarkersAt(cursor);
    QCOMPARE(markerCount(opened.loader), 5);
    for (int i = 0; i < 5; ++i) {
        const QList<double> x = column(opened.loader.eventPoints(), &EventPoint::x,
                                       DragRaceMarkerGenerator::dragDistanceMarkers[i].first);
        QCOMPARE(x.size(), 1);
        QVERIFY2(std::abs(x.first() - xs[i]) < 1e-6, qPrintable(QString::number(x.first(), 'g', 12)));
    }
    // Markers are inserted among the recorded events by log time, since the list has to stay
    // sorted.
    const QList<double> logTimes = column(opened.loader.eventPoints(), &EventPoint::logTime);
    QVERIFY(std::is_sorted(logTimes.cbegin(), logTimes.cend()));
    QCOMPARE(opened.loader.eventProperties().size(), 5);

    opened.markers.clearMarkers();
    QCOMPARE(opened.loader.eventPoints().size(), 3);
}

void TestEventLoader::markersFromTrigger()
{
    OpenedLog opened(true);
    opened.loader.setXOffset(0, 0);
    opened.markers.setTriggerChannel(kTrigger);
    const double launch = opened.markers.generateFromTriggerChannel(opened.log.get(), [](double t) { return t; });
    QCOMPARE(launch, 3 * kSecond); // 0, 0, 1, 1: the third sample
    QCOMPARE(markerCount(opened.loader), 5);

    // The trigger is high from the first sample, so there is no change from low to high and no
    // launch. NaN is returned and the existing markers stay.
    const double never = opened.markers.generateFromTriggerSamples({{1, 1}, {2, 1}, {3, 1}}, nullptr);
    QVERIFY(std::isnan(never));
    QCOMPARE(markerCount(opened.loader), 5); // left as they were
    opened.markers.setTriggerChannel(0x999);
    QVERIFY(std::isnan(opened.markers.generateFromTriggerChannel(opened.log.get(), nullptr)));
    QVERIFY(std::isnan(opened.markers.generateFromTriggerChannel(nullptr, nullptr)));

    // Without distance data no marker has a position: none is placed.
    OpenedLog flat(false);
    flat.loader.setXOffset(0, 0);
    flat.markers.setTriggerChannel(kTrigger);
    // The launch is still found and returned, although no marker can be placed.
    QCOMPARE(flat.markers.generateFromTriggerChannel(flat.log.get(), [](double t) { return t; }), 3 * kSecond);
    QCOMPARE(markerCount(flat.loader), 0);
    flat.markers.generateMarkersAt(qQNaN());
    QCOMPARE(flat.loader.eventPoints().size(), 3);
}

void TestEventLoader::loggedMarkers()
{
    OpenedLog opened(true, true);
    QVERIFY(opened.markers.markersFromLog());
    // Only markers made by the generator go here; the one recorded in the log survives until
    // clearMarkers.
    opened.markers.clearGeneratedMarkers();
    QCOMPARE(markerCount(opened.loader), 1);
    opened.markers.clearMarkers();
    QCOMPARE(markerCount(opened.loader), 0);

    OpenedLog plain(true);
    QVERIFY(!plain.markers.markersFromLog());
    plain.loader.setXOffset(1, 0);
    plain.markers.generateMarkersAt(0);
    plain.markers.clearGeneratedMarkers();
    QCOMPARE(markerCount(plain.loader), 0);
}

void TestEventLoader::copyAndRemove()
{
    OpenedLog opened(true);
    opened.loader.setXOffset(0, 2 * kSecond);
    opened.loader.setXOffset(1, 50);
    EventLoader copy;
    copy.copyFrom(opened.loader);
    // The source was in mode 1 with offset 50, but the copy starts in mode 0 without an offset, so
    // its x values are the logged times.
    QCOMPARE(copy.xAxisMode(), 0);
    QCOMPARE(column(copy.eventPoints(), &EventPoint::x), (QList<double>{3 * kSecond, 3 * kSecond, 7 * kSecond}));
    QCOMPARE(column(copy.eventPoints(), &EventPoint::distance), (QList<double>{30, 30, 70}));

    copy.addEventAt(0x20000009, 4 * kSecond);
    // The new event at 4 s goes between those at 3 s and 7 s, hence index 2.
    QCOMPARE(copy.eventPoints().at(2).channelId, KavoriId(0x20000009));
    QCOMPARE(copy.removeEventsOfChannel(0x20000009), 1);
    // The result is not the number of events removed: both events of kEventA go, at 3 s and 7 s,
    // yet 0 is returned. Only the one of kEventB is left.
    QCOMPARE(copy.removeEventsOfChannel(kEventA), 0);
    QCOMPARE(copy.eventPoints().size(), 1);
    QVERIFY(!copy.hasEventChannel(kEventA));
}

QTEST_GUILESS_MAIN(TestEventLoader)
#include "tst_eventloader.moc"
