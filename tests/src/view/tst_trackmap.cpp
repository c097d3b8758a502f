/*
 * Drives TrackMap through reports from a model double and checks the scene it derives: origin,
 * extents, surface triangles, lifted paths, and car positions and headings. Reports pass from
 * LogsDataModelDouble through a real LogsDataPresenter to the map, which sees them only once
 * set_dataSource() has attached that presenter. The presenter's timers and the map's path timer
 * share one ManualClock, so waiting means calling advance() and no real time passes. init() builds
 * the chain anew for each test and cleanup() takes it down in reverse. Expected values follow from
 * a small square track around the fixture origin.
 */
#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "settingspresenter.h"
#include "trackfixtures.h"
#include "trackmap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using TrackTriangulation::Triangle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// QVector3D stores floats, so gaps in scene points need a float NaN, while geographic values and
// settings use the double one.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
const LapIdentifier kLapA{QStringLiteral("/logs/a.klo"), 0};
const LapIdentifier kLapB{QStringLiteral("/logs/b.klo"), 1};
const LapIdentifier kLapC{QStringLiteral("/logs/c.klo"), 2};

// A car-path sample at a local position (x east, z south) of the fixture frame.
CarPathCoordinate sampleAt(float x, float z, double heading = 0, double altitude = 500)
{
    const TrackCoordinate point = TrackFixtures::toGeographic(QVector3D(x, 0, z), altitude);
    // The component order changes here: a TrackCoordinate holds longitude, altitude, latitude in
    // x, y, z, while a CarPathCoordinate starts with latitude, then longitude, altitude and
    // heading.
    return {point.z(), point.x(), point.y(), heading};
}

// Samples one metre apart along z = `z`, from x = -10 eastwards, heading east.
QList<CarPathCoordinate> straightPath(int count, float z = 15)
{
    // Sample i lies at x = i - 10, so 21 samples run from -10 to 10 and their x values sum to
    // zero. The default z = 15 is midway across the southern side of the square band.
    QList<CarPathCoordinate> path;
    for (int i = 0; i < count; ++i)
        path.append(sampleAt(float(i) - 10, z, 90));
    return path;
}

// The x-axis values reported with a path. Value and index are the same number, so a cursor at 5
// falls exactly on sample 5 and needs no interpolation.
QList<double> xValues(int count)
{
    QList<double> xs;
    for (int i = 0; i < count; ++i)
        xs.append(i);
    return xs;
}

// The band between squares of sides 20 m and 40 m about the fixture origin, at 500 m.
TrackMapInformation squareTrack()
{
    TrackMapInformation track;
    track.name = QStringLiteral("Square");
    // Both edges have four corners in the same order, starting in the north-west. Their 4 + 4
    // points give the 8 surface triangles the tests expect.
    track.trackInner = TrackFixtures::toGeographic({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}});
    track.trackOuter = TrackFixtures::toGeographic({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}});
    return track;
}

bool hasNaN(const QVector3D &point)
{
    // NaN compares unequal even to itself, so a gap has to be found component by component and not
    // by comparing points.
    return std::isnan(point.x()) || std::isnan(point.y()) || std::isnan(point.z());
}

} // namespace

class TestTrackMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyUntilAttached();
    void originAndExtents();
    void farSample();
    void missingEdges_data();
    void missingEdges();
    void liftOntoSurface_data();
    void liftOntoSurface();
    void quickPathEquals_data();
    void quickPathEquals();
    void viewportBurst();
    void carHeadings();
    void secondCursorCar();
    void detachedSourceKeepsScene();
    void setters();

private:
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *model = m_worker->model();
        // The emitter is copied into the closure, which therefore does not depend on the caller's
        // reference when it runs. deliver() follows so that a test can check the result right
        // after report() returns.
        model->emitReport([model, emitter] { emitter(model); });
        LogsDataModelDouble::deliver();
    }
    // Section 0 shows lap A (the reference), sections 1 and 2 laps B and C.
    void showLaps()
    {
        report([](LogsDataModelDouble *m) { emit m->referenceLapChanged({kLapA.first, -1}, kLapA); });
        report([](LogsDataModelDouble *m) {
            emit m->fileSummariesChanged({}, {{kLapA, 0}, {kLapB, 1}, {kLapC, 2}}, {});
        });
    }
    void reportPaths(const QList<CarPathCoordinate> &a, const QList<CarPathCoordinate> &b = {},
                     const QList<CarPathCoordinate> &c = {})
    {
        LapIDToCarPathTemporalCoordinates temporal;
        LapIDToCarPathSpatialCoordinates spatial;
        for (const auto &[lap, path] : {std::pair{kLapA, a}, {kLapB, b}, {kLapC, c}}) {
            // An empty path leaves its lap out of both maps instead of entering an empty list.
            // reportPaths(straightPath(21)) thus reports lap A alone, and sections 1 and 2 have no
            // path.
            if (path.isEmpty())
                continue;
            // Both maps need the same laps and lists of equal length, since the x value at an
            // index belongs to the sample at that index.
            temporal[lap] = xValues(int(path.size()));
            spatial[lap] = path;
        }
        report([=](LogsDataModelDouble *m) { emit m->carPathCoordinatesChanged(temporal, spatial); });
    }
    void reportCursors(const QList<LogXValue> &cursors)
    {
        report([=](LogsDataModelDouble *m) {
            // Cursors are values on the time axis, not metres on the track: cursor 5 selects
            // sample 5, which straightPath() puts at local x = -5.
            emit m->coordinateSystemChanged(0, 100, kNaN, kNaN, cursors, 1.0, QStringLiteral("t"), XAxis::Time, 0);
        });
    }
    void reportTrack(const TrackMapInformation &track)
    {
        report([=](LogsDataModelDouble *m) { emit m->trackMapInformationChanged(track); });
    }
    // The fixture scene: the square track, lap A along its south side, cursor at x = 5.
    void attachScene()
    {
        showLaps();
        reportPaths(straightPath(21));
        reportCursors({5});
        reportTrack(squareTrack());
        // Attached last, so the map takes over the whole scene in one go. The paths are then
        // already built without advancing the clock, and spies created afterwards count only later
        // changes.
        m_map->set_dataSource(m_presenter.get());
    }

    // Declared first because the timers and the presenter refer to it and it has to outlive them.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
    std::unique_ptr<TrackMap> m_map;
    // Borrowed: the map owns the timer, so this pointer is valid only from init() until cleanup()
    // resets the map.
    ManualTimer *m_pathTimer = nullptr;
};

void TestTrackMap::initTestCase()
{
    // Makes QStandardPaths return separate test locations. It has to come before init() creates
    // the first settings presenter.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_trackmap"));
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
    TrackTriangulation::registerTypes();
}

void TestTrackMap::init()
{
    m_clock = std::make_unique<ManualClock>();
    m_worker = std::make_unique<WorkerModelDouble>();
    m_settings = std::make_unique<SettingsPresenter>();
    ManualClock *clock = m_clock.get();
    m_presenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_worker->model(), *clock,
                                                      [clock] { return std::make_unique<ManualTimer>(clock); });
    auto timer = std::make_unique<ManualTimer>(clock);
    // The address is taken before the move below, which leaves `timer` empty.
    m_pathTimer = timer.get();
    m_map = std::make_unique<TrackMap>(std::move(timer));
    // Lets whatever was posted during construction arrive now, so it cannot be counted by a spy in
    // the test body.
    LogsDataModelDouble::deliver();
}

void TestTrackMap::cleanup()
{
    // Users go before what they use: the map before the presenter, the presenter before the
    // settings, the model and the clock it was given.
    m_map.reset();
    m_presenter.reset();
    m_settings.reset();
    m_worker.reset();
    m_clock.reset();
}

void TestTrackMap::emptyUntilAttached()
{
    showLaps();
    reportPaths(straightPath(21));
    reportCursors({5});
    reportTrack(squareTrack());
    QVERIFY(m_map->trackSurfaceTriangles().isEmpty());
    // Before a source is attached the origin is NaN, while the extents are zero vectors. The two
    // "nothing yet" values differ, so each needs its own check.
    QVERIFY(std::isnan(m_map->origin().x()));
    QVERIFY(!m_map->carReferenceValid());
    QCOMPARE(m_map->largestCartesianExtents(), QVector3D());

    QSignalSpy triangles(m_map.get(), &TrackMap::trackSurfaceTrianglesChanged);
    QVERIFY(m_map->set_dataSource(m_presenter.get()));
    // Attaching announces the surface once, although track, path and cursor all arrive with it.
    QCOMPARE(triangles.count(), 1);
    QCOMPARE(m_map->trackSurfaceTriangles().size(), 8);
    QCOMPARE(m_map->trackMapInformation(), squareTrack());
    QCOMPARE(m_map->cartesianCarPathReference().size(), 21);
    QVERIFY(m_map->carReferenceValid());
}

void TestTrackMap::originAndExtents()
{
    attachScene();
    // The origin is the plain mean of every edge point and every reference sample.
    const TrackMapInformation track = squareTrack();
    const QList<CarPathCoordinate> path = straightPath(21);
    double sum[3] = {0, 0, 0};
    for (const QList<TrackCoordinate> &edge : {track.trackInner, track.trackOuter}) {
        for (const TrackCoordinate &point : edge) {
            sum[0] += point.x();
            sum[1] += point.y();
            sum[2] += point.z();
        }
    }
    for (const CarPathCoordinate &sample : path) {
        sum[0] += sample.longitude;
        sum[1] += sample.altitude;
        sum[2] += sample.latitude;
    }
    // Four inner and four outer points plus 21 samples. Each point weighs the same, so the path
    // pulls the origin south of the squares' centre, to about 21 * 15 / 29 = 10.9 m.
    const double n = 8 + 21;
    QCOMPARE(m_map->origin().x(), sum[0] / n);
    QCOMPARE(m_map->origin().y(), sum[1] / n);
    QCOMPARE(m_map->origin().z(), sum[2] / n);

    // z points south: the smaller corner (the southernmost latitude) has the larger z.
    const QVector3D smallest = m_map->smallestCartesianExtents();
    const QVector3D largest = m_map->largestCartesianExtents();
    QVERIFY(smallest.x() < largest.x());
    QVERIFY(smallest.z() > largest.z());
    // 40 m is the side of the outer square. The path lies inside it and does not widen the
    // extents.
    QVERIFY(qAbs(largest.x() - smallest.x() - 40) < 0.01);
    QVERIFY(qAbs(smallest.z() - largest.z() - 40) < 0.01);

    // The path lies 2 m over the level surface, the car on it.
    for (const QVector3D &point : m_map->cartesianCarPathReference())
        QVERIFY(qAbs(point.y() - 2) < 1e-3);
    QVERIFY(m_map->carReferenceValid());
    // Edges and samples are all at 500 m, so the mean altitude is 500 too and the level surface
    // lies at local height 0.
    QVERIFY(qAbs(m_map->carPositionReference().y()) < 1e-3);
    // The cursor at x = 5 is the sixth sample.
    const QVector3D sixth = m_map->cartesianCarPathReference().at(5);
    QVERIFY(qAbs(m_map->carPositionReference().x() - sixth.x()) < 1e-3);
    QVERIFY(qAbs(m_map->carPositionReference().z() - sixth.z()) < 1e-3);
}

void TestTrackMap::farSample()
{
    QList<CarPathCoordinate> path = straightPath(21);
    // Replaces the sample at x = 0 with one 20 km east, on the same line.
    path[10] = sampleAt(20000, 15, 90);
    showLaps();
    reportPaths(path);
    m_map->set_dataSource(m_presenter.get());
    // Without edges the frame follows the path; the far sample is a gap in it, yet it counts in
    // the origin and the extents.
    const CartesianCarPath placed = m_map->cartesianCarPathReference();
    QCOMPARE(placed.size(), 21);
    QVERIFY(hasNaN(placed.at(10)));
    QVERIFY(!hasNaN(placed.at(9)));
    // The other 20 samples sum to zero in x, so the mean lies about 20000 / 21 = 952 m east.
    // Measured from there the far sample is at about 19048 m, just over the limit checked.
    QVERIFY(m_map->largestCartesianExtents().x() > 19000);
    QCOMPARE(m_map->origin().x(), TrackMap::computeGeographicBounds({}, {}, path).mean.x());
}

void TestTrackMap::missingEdges_data()
{
    QTest::addColumn<TrackMapInformation>("track");
    // Whether a coordinate frame can be set up at all. Missing edges still allow one, because the
    // reference path supplies the origin.
    QTest::addColumn<bool>("frame");
    TrackMapInformation innerOnly = squareTrack();
    innerOnly.trackOuter.clear();
    TrackMapInformation broken = squareTrack();
    // One NaN among the summands makes the whole mean NaN, so a single bad corner is enough to
    // lose the origin.
    broken.trackInner[2] = TrackCoordinate(kNaN, 500, 48.0);
    QTest::newRow("inner edge only") << innerOnly << true;
    QTest::newRow("no edges") << TrackMapInformation{} << true;
    QTest::newRow("NaN in an edge") << broken << false;
}

void TestTrackMap::missingEdges()
{
    QFETCH(TrackMapInformation, track);
    QFETCH(bool, frame);
    showLaps();
    reportPaths(straightPath(21));
    reportCursors({5});
    reportTrack(track);
    m_map->set_dataSource(m_presenter.get());
    // Holds for every row: a surface needs two usable edges.
    QVERIFY(m_map->trackSurfaceTriangles().isEmpty());
    if (!frame) {
        // No frame at all: nothing is placed.
        QVERIFY(std::isnan(m_map->origin().x()));
        QVERIFY(m_map->cartesianCarPathReference().isEmpty());
        QVERIFY(!m_map->carReferenceValid());
        QCOMPARE(m_map->smallestCartesianExtents(), QVector3D());
        QCOMPARE(m_map->largestCartesianExtents(), QVector3D());
        return;
    }
    // The origin follows the reference path; the path sits at 1 m, the car at its altitude.
    QCOMPARE(m_map->origin().x(), TrackMap::computeGeographicBounds({}, {}, straightPath(21)).mean.x());
    QCOMPARE(m_map->cartesianCarPathReference().size(), 21);
    for (const QVector3D &point : m_map->cartesianCarPathReference())
        QCOMPARE(point.y(), 1.0f);
    QVERIFY(m_map->carReferenceValid());
    QVERIFY(qAbs(m_map->carPositionReference().y()) < 1e-3);
}

void TestTrackMap::liftOntoSurface_data()
{
    QTest::addColumn<QList<Triangle>>("triangles");
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<float>("height");
    // Level at height 3, so the rows that find a height expect 3 + 2 = 5, the same 2 m lift as in
    // originAndExtents().
    const QList<Triangle> level{Triangle(QVector3D(0, 3, 0), QVector3D(10, 3, 0), QVector3D(0, 3, 10))};
    // A triangle seen edge-on from above has no height inside it.
    const QList<Triangle> edgeOn{Triangle(QVector3D(0, 3, 0), QVector3D(10, 3, 0), QVector3D(20, 3, 0))};
    QTest::newRow("on the surface") << level << QVector3D(1, 0, 1) << 5.0f;
    QTest::newRow("off the surface: nearest corner") << level << QVector3D(50, 0, 50) << 5.0f;
    // The point is on the line the flat triangle projects to, yet no height can be interpolated
    // there. The result is 50, not the 5 that a corner's height would give.
    QTest::newRow("no height there") << edgeOn << QVector3D(5, 0, 0) << 50.0f;
    QTest::newRow("no surface") << QList<Triangle>{} << QVector3D(1, 7, 1) << 1.0f;
    // With no surface a point is set to 1 whatever its height was, as in the row above, but a gap
    // is left alone and keeps its 7.
    QTest::newRow("no surface, gap") << QList<Triangle>{} << QVector3D(kNaNf, 7, 1) << 7.0f;
}

void TestTrackMap::liftOntoSurface()
{
    QFETCH(QList<Triangle>, triangles);
    QFETCH(QVector3D, point);
    QFETCH(float, height);
    CartesianCarPath path{point};
    // Changes the heights in the list passed in, so the result is read back from `path`.
    TrackMap::liftOntoSurface(path, triangles);
    QCOMPARE(path.first().y(), height);
}

void TestTrackMap::quickPathEquals_data()
{
    QTest::addColumn<CartesianCarPath>("a");
    QTest::addColumn<CartesianCarPath>("b");
    QTest::addColumn<bool>("equal");
    const CartesianCarPath five{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    CartesianCarPath inBetween = five;
    // Index 1 of five is not probed, whereas index 2, the middle, is. The comparison is a quick
    // sample: `true` does not prove that the paths are equal.
    inBetween[1] = QVector3D(9, 9, 9);
    CartesianCarPath middle = five;
    middle[2] = QVector3D(9, 9, 9);
    CartesianCarPath startsWithNaN = five;
    startsWithNaN[0] = QVector3D(kNaNf, 0, 0);
    QTest::newRow("both empty") << CartesianCarPath{} << CartesianCarPath{} << true;
    QTest::newRow("sizes differ") << five << five.mid(0, 4) << false;
    QTest::newRow("differ only between the probes") << five << inBetween << true;
    QTest::newRow("middle differs") << five << middle << false;
    // Both sides are the same list, but the probe compares points and NaN equals nothing.
    QTest::newRow("a NaN first point never equals") << startsWithNaN << startsWithNaN << false;
}

void TestTrackMap::quickPathEquals()
{
    QFETCH(CartesianCarPath, a);
    QFETCH(CartesianCarPath, b);
    QFETCH(bool, equal);
    QCOMPARE(TrackMap::quickPathEquals(a, b), equal);
}

void TestTrackMap::viewportBurst()
{
    attachScene();
    QSignalSpy paths(m_map.get(), &TrackMap::cartesianCarPathReferenceChanged);
    QSignalSpy cars(m_map.get(), &TrackMap::carPositionReferenceChanged);
    // New samples one metre further south: the paths wait for the quiet time, the car does not.
    reportPaths(straightPath(21, 16));
    QVERIFY(m_pathTimer->isActive());
    // Each signal restarts the 50 ms quiet time. They come at 0, 30 and 60 ms, so the loop ends at
    // 90 ms, only 30 ms after the last one. The car count stays at the one change made by the
    // report.
    for (int i = 0; i < 3; ++i) {
        emit m_presenter->navigationViewportChanged(0, 10 + i, 10 + i);
        QCOMPARE(cars.count(), 1);
        m_clock->advance(30ms);
    }
    QCOMPARE(paths.count(), 0);
    // 49 ms after the last signal, still one short; the next step reaches 50 and the paths are
    // rebuilt.
    m_clock->advance(19ms);
    QCOMPARE(paths.count(), 0);
    m_clock->advance(1ms);
    QCOMPARE(paths.count(), 1);
    // All samples share one z, so the first can stand for the sample under the cursor. Path and
    // car agree again once the delayed rebuild has caught up.
    QVERIFY(qAbs(m_map->cartesianCarPathReference().first().z() - m_map->carPositionReference().z()) < 1e-3);
    // Nothing new: the timer rebuilds nothing that would be announced.
    emit m_presenter->carPathTemporalCoordinateSystemChanged();
    // The full quiet time passes and the timer fires, but an unchanged path sends no signal.
    m_clock->advance(50ms);
    QCOMPARE(paths.count(), 1);
}

void TestTrackMap::carHeadings()
{
    showLaps();
    const QList<CarPathCoordinate> a = straightPath(21); // heading 90 throughout
    QList<CarPathCoordinate> b = straightPath(21, 12);
    for (CarPathCoordinate &sample : b)
        sample.heading = 0;
    reportPaths(a, b);
    reportCursors({5});
    reportTrack(squareTrack());
    m_map->set_dataSource(m_presenter.get());
    QVERIFY(m_map->carReferenceValid());
    // The scene turns the other way from the compass: 360 - 90 = 270. A heading of 0 becomes 360
    // and is not wrapped, so it stays distinct from the 0 of an absent car.
    QCOMPARE(m_map->carHeadingReference(), 270.0f);
    QVERIFY(m_map->carMarker1Valid());
    QCOMPARE(m_map->carHeadingMarker1(), 360.0f);
    // Section 2 has no path: no car, at the origin, heading 0.
    QVERIFY(!m_map->carMarker2Valid());
    QCOMPARE(m_map->carPositionMarker2(), QVector3D());
    QCOMPARE(m_map->carHeadingMarker2(), 0.0f);

    // A cursor past the path's end: the car goes.
    QSignalSpy valid(m_map.get(), &TrackMap::carReferenceValidChanged);
    // The samples end at x value 20. The clock is not advanced here, because cars follow the
    // cursor at once and only paths wait.
    reportCursors({50});
    QCOMPARE(valid.count(), 1);
    QVERIFY(!m_map->carReferenceValid());
    QCOMPARE(m_map->carHeadingReference(), 0.0f);
    QCOMPARE(m_map->carPositionReference(), QVector3D());
}

void TestTrackMap::secondCursorCar()
{
    // The presenter is not in dual cursor mode: a second cursor position shows no second car.
    attachScene();
    reportCursors({5, 8});
    QVERIFY(!m_presenter->dualCursorMode());
    QVERIFY(m_map->carReferenceValid());
    QVERIFY(!m_map->carReferenceCursor2Valid());
    QCOMPARE(m_map->carPositionCursor2Reference(), QVector3D());
}

void TestTrackMap::detachedSourceKeepsScene()
{
    attachScene();
    const QList<Triangle> surface = m_map->trackSurfaceTriangles();
    const CartesianCarPath path = m_map->cartesianCarPathReference();
    const QVector3D car = m_map->carPositionReference();
    QObject stranger;
    // An object that is not a presenter and a null pointer are both accepted as a change of
    // source, and both detach the old presenter.
    for (QObject *source : {static_cast<QObject *>(&stranger), static_cast<QObject *>(nullptr)}) {
        QVERIFY(m_map->set_dataSource(source));
        // The old presenter no longer reaches the item.
        reportTrack(TrackMapInformation{});
        reportCursors({9});
        reportPaths(straightPath(5, 0));
        // Longer than the 50 ms quiet time, so a path rebuild still pending from the old source
        // would show up in the checks below.
        m_clock->advance(100ms);
        QCOMPARE(m_map->trackSurfaceTriangles().size(), surface.size());
        QCOMPARE(m_map->cartesianCarPathReference(), path);
        QCOMPARE(m_map->carPositionReference(), car);
        QVERIFY(m_map->carReferenceValid());
        // Puts the presenter's track back, so that the empty track reported in the second round is
        // a change again.
        reportTrack(squareTrack());
    }
}

void TestTrackMap::setters()
{
    // A setter stores and announces; only the presenter's signals start work.
    QSignalSpy information(m_map.get(), &TrackMap::trackMapInformationChanged);
    QSignalSpy triangles(m_map.get(), &TrackMap::trackSurfaceTrianglesChanged);
    // A setter returns true when it stored a new value and false when the value was equal. No
    // source is attached in this test, so any signal comes from the setter itself.
    QVERIFY(m_map->set_trackMapInformation(squareTrack()));
    QVERIFY(!m_map->set_trackMapInformation(squareTrack()));
    QCOMPARE(information.count(), 1);
    QCOMPARE(triangles.count(), 0);
    QVERIFY(m_map->set_vehicleDimensionWidth(1.9));
    QVERIFY(!m_map->set_vehicleDimensionWidth(1.9));
    QVERIFY(m_map->set_vehicleDimensionHeight(kNaN));
    // NaN never equals the stored NaN, so setting it again counts as a change every time.
    QVERIFY(m_map->set_vehicleDimensionHeight(kNaN));
    const CartesianCarPath gap{{kNaNf, 0, 0}};
    QVERIFY(m_map->set_cartesianCarPathMarker1(gap));
    // The same shared list counts as equal even with its NaN; a separate copy does not.
    QVERIFY(!m_map->set_cartesianCarPathMarker1(m_map->cartesianCarPathMarker1()));
    QVERIFY(m_map->set_cartesianCarPathMarker1(CartesianCarPath{{kNaNf, 0, 0}}));
    PlotPresenter pane(nullptr);
    QVERIFY(m_map->set_trackMapSettingsPresenter(&pane));
    QVERIFY(!m_map->set_trackMapSettingsPresenter(&pane));
}

QTEST_MAIN(TestTrackMap)
#include "tst_trackmap.moc"
