/*
 * Turns geographic track edges, driven laps and cursor samples into local coordinates for a 3-D
 * scene: a surface mesh, three car paths and four car poses. The data builds up in a fixed order:
 * the origin comes first, the surface is projected around it, and paths and cars then need both.
 * The presenter's signals start the updates; cursor moves reach the cars at once, while scrolling
 * sends the paths through a timer. A NaN origin means that nothing can be placed, and the steps
 * that depend on it then give empty or invalid results.
 */
#include "trackmap.h"

#include "logsdatapresenter.h"
#include "propertysetter.h"
#include "singleshottimer.h"

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Farther from the origin than any track: a GPS glitch, drawn as a gap.
constexpr float kMaximumDistance = 10000.0f;
// Added to the surface height under a path point, so that the line runs above the mesh instead of
// in it.
constexpr float kPathLift = 2.0f;
// The height of a path point that has no surface beneath it, although the track has one.
constexpr float kPathLiftWithoutHeight = 50.0f;
// The height of the whole path when there is no surface at all.
constexpr float kPathHeightWithoutSurface = 1.0f;

bool hasNaN(const QVector3D &point)
{
    return std::isnan(point.x()) || std::isnan(point.y()) || std::isnan(point.z());
}

// Compares exactly, without tolerance. A point with a NaN is not even the same as itself, so it
// counts as changed every time.
bool samePoint(const QVector3D &a, const QVector3D &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// The order matters: x is longitude, y is altitude and z is latitude, so height is the second
// value here and in the scene.
TrackCoordinate toTrackCoordinate(const CarPathCoordinate &coordinate)
{
    return {coordinate.longitude, coordinate.altitude, coordinate.latitude};
}

} // namespace

// Each table names one car's fields and signals as member pointers, in the order position,
// heading, valid and then their signals, so that setCar() can serve all four cars. A wrong entry
// of the same type would compile and drive another car.
const TrackMap::Car TrackMap::kReferenceCar{
    &TrackMap::m_carPositionReference,      &TrackMap::m_carHeadingReference,      &TrackMap::m_carReferenceValid,
    &TrackMap::carPositionReferenceChanged, &TrackMap::carHeadingReferenceChanged, &TrackMap::carReferenceValidChanged};
const TrackMap::Car TrackMap::kCursor2Car{
    &TrackMap::m_carPositionCursor2Reference,     &TrackMap::m_carHeadingCursor2Reference,
    &TrackMap::m_carReferenceCursor2Valid,        &TrackMap::carPositionCursor2ReferenceChanged,
    &TrackMap::carHeadingCursor2ReferenceChanged, &TrackMap::carReferenceCursor2ValidChanged};
const TrackMap::Car TrackMap::kMarker1Car{&TrackMap::m_carPositionMarker1,     &TrackMap::m_carHeadingMarker1,
                                          &TrackMap::m_carMarker1Valid,        &TrackMap::carPositionMarker1Changed,
                                          &TrackMap::carHeadingMarker1Changed, &TrackMap::carMarker1ValidChanged};
const TrackMap::Car TrackMap::kMarker2Car{&TrackMap::m_carPositionMarker2,     &TrackMap::m_carHeadingMarker2,
                                          &TrackMap::m_carMarker2Valid,        &TrackMap::carPositionMarker2Changed,
                                          &TrackMap::carHeadingMarker2Changed, &TrackMap::carMarker2ValidChanged};

TrackMap::TrackMap(QQuickItem *parent) : TrackMap(nullptr, parent) { }

// Takes ownership of a timer passed in and makes its own when given null. The origin starts as
// NaN, which stands for no origin yet.
TrackMap::TrackMap(std::unique_ptr<SingleShotTimer> pathUpdateTimer, QQuickItem *parent)
    : Plot(parent), m_origin(kNaN, kNaN, kNaN), m_pathUpdateTimer(std::move(pathUpdateTimer))
{
    if (!m_pathUpdateTimer)
        m_pathUpdateTimer = SingleShotTimer::create();
    m_pathUpdateTimer->setInterval(50ms);
    // The paths go first, because updating them can move the origin on which the car positions
    // depend.
    connect(m_pathUpdateTimer.get(), &SingleShotTimer::timeout, this, [this] {
        updateCartesianCarPaths();
        updateCarPositions();
    });
    connect(this, &TrackMap::dataSourceChanged, this, &TrackMap::attachDataSource);
}

TrackMap::~TrackMap() = default;

// Nothing is painted here: the results leave through properties and signals.
void TrackMap::paint(QPainter *) { }

bool TrackMap::set_dataSource(QObject *dataSource)
{
    return assignAndNotify(this, m_dataSource, dataSource, &TrackMap::dataSourceChanged);
}

bool TrackMap::set_trackMapSettingsPresenter(PlotPresenter *trackMapSettingsPresenter)
{
    return assignAndNotify(this, m_trackMapSettingsPresenter, trackMapSettingsPresenter,
                           &TrackMap::trackMapSettingsPresenterChanged);
}

bool TrackMap::set_trackMapInformation(const TrackMapInformation &trackMapInformation)
{
    return assignAndNotify(this, m_trackMapInformation, trackMapInformation, &TrackMap::trackMapInformationChanged);
}

bool TrackMap::set_cartesianCarPathReference(const CartesianCarPath &cartesianCarPathReference)
{
    return assignAndNotify(this, m_cartesianCarPathReference, cartesianCarPathReference,
                           &TrackMap::cartesianCarPathReferenceChanged, cartesianCarPathsEqual);
}

bool TrackMap::set_cartesianCarPathMarker1(const CartesianCarPath &cartesianCarPathMarker1)
{
    return assignAndNotify(this, m_cartesianCarPathMarker1, cartesianCarPathMarker1,
                           &TrackMap::cartesianCarPathMarker1Changed, cartesianCarPathsEqual);
}

bool TrackMap::set_cartesianCarPathMarker2(const CartesianCarPath &cartesianCarPathMarker2)
{
    return assignAndNotify(this, m_cartesianCarPathMarker2, cartesianCarPathMarker2,
                           &TrackMap::cartesianCarPathMarker2Changed, cartesianCarPathsEqual);
}

bool TrackMap::set_vehicleDimensionWidth(double vehicleDimensionWidth)
{
    return assignAndNotify(this, m_vehicleDimensionWidth, vehicleDimensionWidth,
                           &TrackMap::vehicleDimensionWidthChanged);
}

bool TrackMap::set_vehicleDimensionLength(double vehicleDimensionLength)
{
    return assignAndNotify(this, m_vehicleDimensionLength, vehicleDimensionLength,
                           &TrackMap::vehicleDimensionLengthChanged);
}

bool TrackMap::set_vehicleDimensionHeight(double vehicleDimensionHeight)
{
    return assignAndNotify(this, m_vehicleDimensionHeight, vehicleDimensionHeight,
                           &TrackMap::vehicleDimensionHeightChanged);
}

// Cuts the old presenter, connects the new one and then brings everything up to date once.
void TrackMap::attachDataSource(QObject *dataSource)
{
    // Drops every connection from the old presenter to this object and leaves its other listeners
    // alone.
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = qobject_cast<LogsDataPresenter *>(dataSource);
    // Anything else acts as no source: the scene keeps what it shows.
    if (!m_presenter)
        return;

    LogsDataPresenter *presenter = m_presenter;
    // The information is stored first, then origin and surface are rebuilt from it, and only then
    // can paths and cars be placed on them.
    connect(presenter, &LogsDataPresenter::trackMapInformationChanged, this,
            [this](const TrackMapInformation &information) {
                set_trackMapInformation(information);
                trackMapInformationUpdated();
                updateCartesianCarPaths();
                updateCarPositions();
            });
    // The surface is not rebuilt here; it follows the track information alone.
    connect(presenter, &LogsDataPresenter::currentlyOpenFileChanged, this, [this] {
        updateCartesianCarPaths();
        updateCarPositions();
    });
    // A cursor move changes neither origin nor paths, so only the cars are updated.
    connect(presenter, &LogsDataPresenter::cursorPositionChanged, this, &TrackMap::updateCarPositions);
    // The cars follow every scroll at once; the paths are rebuilt once the scrolling pauses.
    connect(presenter, &LogsDataPresenter::navigationViewportChanged, this, [this] {
        updateCarPositions();
        restartPathTimer();
    });
    connect(presenter, &LogsDataPresenter::carPathCoordinatesChanged, this, &TrackMap::restartPathTimer);
    connect(presenter, &LogsDataPresenter::carPathTemporalCoordinateSystemChanged, this, &TrackMap::restartPathTimer);
    connect(presenter, &LogsDataPresenter::dualCursorModeChanged, this, &TrackMap::updateCarPositions);

    // The connections report only later changes, so the presenter's present state is fetched here,
    // in the same order as in the handler above.
    set_trackMapInformation(presenter->trackMapInformation());
    trackMapInformationUpdated();
    updateCartesianCarPaths();
    updateCarPositions();
}

// Each call starts the wait again, so a burst ends in one rebuild: calls at 0, 20 and 40 ms lead
// to one at about 90 ms.
void TrackMap::restartPathTimer()
{
    m_pathUpdateTimer->start();
}

// Rebuilds origin, local edges and surface from the stored information. The triangles are
// announced on either way out, also as an empty list, so that listeners drop the mesh of an
// earlier track.
void TrackMap::trackMapInformationUpdated()
{
    m_trackSurfaceTriangles.clear();
    m_trackInnerLocal.clear();
    m_trackOuterLocal.clear();
    // Must come before the edges are projected, since toLocal() measures from the origin set here.
    updateOriginAndExtents();
    const TrackMapInformation &track = m_trackMapInformation;
    if (!track.trackInner.isEmpty() && !track.trackOuter.isEmpty()) {
        // Without an origin the projection has no meaning, so edges and triangles stay empty.
        if (!originIsNaN()) {
            m_trackInnerLocal = toLocalPoints(track.trackInner);
            m_trackOuterLocal = toLocalPoints(track.trackOuter);
            m_trackSurfaceTriangles = TrackTriangulation::triangulateBetween(m_trackInnerLocal, m_trackOuterLocal);
        }
        emit trackSurfaceTrianglesChanged(m_trackSurfaceTriangles);
        // With both edges present, paths and cars are left to the caller, which updates them right
        // after this.
        return;
    }
    emit trackSurfaceTrianglesChanged(m_trackSurfaceTriangles);
    updateCartesianCarPaths();
    updateCarPositions();
}

// Gives mean, maximum and minimum for each axis over all the points together. Longitudes of 10, 11
// and 15 give a mean of 12, a maximum of 15 and a minimum of 10. A longer list weighs more in the
// mean, as each point counts once.
TrackMap::GeographicBounds TrackMap::computeGeographicBounds(const QList<TrackCoordinate> &first,
                                                             const QList<TrackCoordinate> &second,
                                                             const QList<CarPathCoordinate> &path)
{
    // Without points the mean would be 0 / 0 and the limits would keep their starting values, so
    // everything is NaN instead.
    if (first.isEmpty() && second.isEmpty() && path.isEmpty())
        return {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}};
    // The maximum has to start at the negated value: numeric_limits<double>::min() is the smallest
    // positive number and would hide negative coordinates.
    constexpr double kLargest = std::numeric_limits<double>::max();
    double minimum[3] = {kLargest, kLargest, kLargest};
    double maximum[3] = {-kLargest, -kLargest, -kLargest};
    double sum[3] = {0, 0, 0};
    qsizetype count = 0;
    const auto take = [&](const TrackCoordinate &point) {
        const double values[3] = {point.x(), point.y(), point.z()};
        for (int k = 0; k < 3; ++k) {
            // Two separate tests, because the first point must set both limits; with an else it
            // would set only the minimum. A NaN fails both and leaves the limits as they are.
            if (values[k] < minimum[k])
                minimum[k] = values[k];
            if (values[k] > maximum[k])
                maximum[k] = values[k];
            sum[k] += values[k];
        }
        ++count;
    };
    for (const TrackCoordinate &point : first)
        take(point);
    for (const TrackCoordinate &point : second)
        take(point);
    for (const CarPathCoordinate &sample : path)
        take(toTrackCoordinate(sample));
    // A NaN anywhere passes into the sum, so into the mean and the origin: no frame at all.
    const double n = double(count);
    return {{sum[0] / n, sum[1] / n, sum[2] / n},
            {maximum[0], maximum[1], maximum[2]},
            {minimum[0], minimum[1], minimum[2]}};
}

// Picks the points that define the origin: both edges with the reference lap, or else that lap
// alone. A single edge without its partner is ignored.
void TrackMap::updateOriginAndExtents()
{
    const QList<CarPathCoordinate> referencePath = m_presenter ? m_presenter->referenceLapCarPath()
                                                               : QList<CarPathCoordinate>();
    const TrackMapInformation &track = m_trackMapInformation;
    // All NaN, and it stays so when there are neither edges nor a reference lap.
    GeographicBounds bounds = computeGeographicBounds({}, {}, {});
    if (!track.trackInner.isEmpty() && !track.trackOuter.isEmpty())
        bounds = computeGeographicBounds(track.trackInner, track.trackOuter, referencePath);
    else if (!referencePath.isEmpty())
        bounds = computeGeographicBounds({}, {}, referencePath);
    // Stored before the extents are worked out, because toLocal() already uses the new origin.
    m_origin = bounds.mean;
    // Without an origin both extents become the zero vector, so NaN does not reach the scene
    // through them.
    if (originIsNaN())
        setExtents({}, {});
    else
        setExtents(toLocal(bounds.minimum), toLocal(bounds.maximum));
}

// Compared with samePoint, so that the smallest change of an extent counts.
void TrackMap::setExtents(const QVector3D &smallest, const QVector3D &largest)
{
    assignAndNotify(this, m_smallestCartesianExtents, smallest, &TrackMap::smallestCartesianExtentsChanged, samePoint);
    assignAndNotify(this, m_largestCartesianExtents, largest, &TrackMap::largestCartesianExtentsChanged, samePoint);
}

// One NaN axis is enough to make the whole origin unusable.
bool TrackMap::originIsNaN() const
{
    return std::isnan(m_origin.x()) || std::isnan(m_origin.y()) || std::isnan(m_origin.z());
}

QVector3D TrackMap::toLocal(const TrackCoordinate &point) const
{
    return projectToLocalCoordinates(m_origin, point);
}

// Keeps one entry for each input point: a point too far away becomes NaN in its place, so the
// later points keep their index.
QList<QVector3D> TrackMap::toLocalPoints(const QList<TrackCoordinate> &points) const
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    QList<QVector3D> local;
    local.reserve(points.size());
    for (const TrackCoordinate &point : points) {
        const QVector3D placed = toLocal(point);
        // The distance includes height. A NaN point fails the comparison and passes through, so it
        // remains a gap as well.
        local.append(placed.length() > kMaximumDistance ? QVector3D(nan, nan, nan) : placed);
    }
    return local;
}

// Handles the samples of a lap as toLocalPoints() handles the edges, but gives an empty path when
// there is no origin.
CartesianCarPath TrackMap::toCartesianCarPath(std::span<const CarPathCoordinate> path) const
{
    if (originIsNaN())
        return {};
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    CartesianCarPath local;
    local.reserve(qsizetype(path.size()));
    for (const CarPathCoordinate &sample : path) {
        const QVector3D placed = toLocal(toTrackCoordinate(sample));
        // A sample 12000 units away becomes a gap and one at 9999 stays.
        local.append(placed.length() > kMaximumDistance ? QVector3D(nan, nan, nan) : placed);
    }
    return local;
}

// Replaces the height of each path point, so the recorded altitude does not show in the paths.
// Only y is written, and a gap keeps its NaN in x and z.
void TrackMap::liftOntoSurface(CartesianCarPath &path, const QList<TrackTriangulation::Triangle> &triangles)
{
    if (triangles.isEmpty()) {
        for (QVector3D &point : path) {
            // A gap is left untouched, so it stays NaN in all three values.
            if (!std::isnan(point.x()) && !std::isnan(point.z()))
                point.setY(kPathHeightWithoutSurface);
        }
        return;
    }
    // Declared outside the loop, so that each lookup receives what the one before it left there.
    int hint = -1;
    for (QVector3D &point : path) {
        const float height = TrackTriangulation::surfaceHeight(triangles, point.x(), point.z(), hint);
        // A surface height of 3.5 gives 5.5; a point beside the surface gets 50.
        point.setY(std::isnan(height) ? kPathLiftWithoutHeight : height + kPathLift);
    }
}

// Takes the same time for any length, as it looks only at the size and the first, middle and last
// point. For 101 points these are 0, 50 and 100. A change confined to other points counts as
// equal, and a NaN in one of the three makes the paths differ.
bool TrackMap::quickPathEquals(const CartesianCarPath &a, const CartesianCarPath &b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    const qsizetype middle = a.size() / 2;
    return samePoint(a.first(), b.first()) && samePoint(a.last(), b.last()) && samePoint(a.at(middle), b.at(middle));
}

void TrackMap::updateCartesianCarPaths()
{
    if (!m_presenter)
        return;
    // Without both edges the origin follows the reference lap's path, which may have changed.
    if (originIsNaN() || m_trackMapInformation.trackInner.isEmpty() || m_trackMapInformation.trackOuter.isEmpty())
        updateOriginAndExtents();
    // All three paths are worked out before the first signal goes out.
    CartesianCarPath paths[3];
    for (int section = 0; section < 3; ++section) {
        // Only the visible part of a lap is taken, which is why scrolling has to lead back here.
        paths[section] = toCartesianCarPath(m_presenter->visibleCarPathForSection(section));
        liftOntoSurface(paths[section], m_trackSurfaceTriangles);
    }
    // In section order: 0 is the reference, 1 and 2 are the markers. The signals below rely on the
    // same order.
    CartesianCarPath *fields[3] = {&m_cartesianCarPathReference, &m_cartesianCarPathMarker1,
                                   &m_cartesianCarPathMarker2};
    for (int section = 0; section < 3; ++section) {
        if (quickPathEquals(paths[section], *fields[section]))
            continue;
        *fields[section] = paths[section];
        // Named one by one: the undefined-behaviour checker misreads an array of signal pointers.
        if (section == 0)
            emit cartesianCarPathReferenceChanged(*fields[section]);
        else if (section == 1)
            emit cartesianCarPathMarker1Changed(*fields[section]);
        else
            emit cartesianCarPathMarker2Changed(*fields[section]);
    }
}

// Writes one car through its table. An invalid car is passed a zero position and heading, so no
// old pose remains behind the flag.
void TrackMap::setCar(const Car &car, bool valid, const QVector3D &position, float heading)
{
    assignAndNotify(this, this->*car.valid, valid, car.validChanged);
    assignAndNotify(this, this->*car.position, position, car.positionChanged, samePoint);
    assignAndNotify(this, this->*car.heading, heading, car.headingChanged);
}

// Marks all four cars invalid. A car added to the tables above has to be listed here too.
void TrackMap::clearCarPositions()
{
    for (const Car *car : {&kReferenceCar, &kCursor2Car, &kMarker1Car, &kMarker2Car})
        setCar(*car, false, {}, 0);
}

// Places each car at its cursor sample, or marks it invalid when there is no sample to place.
void TrackMap::updateCarPositions()
{
    if (!m_presenter || originIsNaN()) {
        clearCarPositions();
        return;
    }
    // The outer index is the section and the inner one the cursor, so [0][1] is the reference lap
    // at the second cursor.
    const QList<QList<CarPathCoordinate>> coordinates = m_presenter->carPathCoordinatesAtCursors();
    updateCarAtCursor(kReferenceCar, coordinates, 0, 0);
    // The second car needs both the mode and a second sample. Otherwise it is cleared, so that it
    // does not stand where it was when the mode was switched off.
    if (m_presenter->dualCursorMode() && !coordinates.isEmpty() && coordinates.first().size() >= 2)
        updateCarAtCursor(kCursor2Car, coordinates, 0, 1);
    else
        setCar(kCursor2Car, false, {}, 0);
    updateCarAtCursor(kMarker1Car, coordinates, 1, 0);
    updateCarAtCursor(kMarker2Car, coordinates, 2, 0);
}

// Turns one sample into a pose. The heading is subtracted from 360, so 90 becomes 270 and 0
// becomes 360.
void TrackMap::updateCarAtCursor(const Car &car, const QList<QList<CarPathCoordinate>> &coordinates, int section,
                                 int cursor)
{
    // Covers a missing section as well as a missing cursor: an empty section has size 0, which is
    // not above cursor 0.
    if (section >= coordinates.size() || coordinates.at(section).size() <= cursor) {
        setCar(car, false, {}, 0);
        return;
    }
    const CarPathCoordinate &coordinate = coordinates.at(section).at(cursor);
    const QVector3D placed = carCoordinateToScene(coordinate);
    // A NaN height is enough to make the car invalid, so with a surface present a car beside it is
    // not shown as valid, while a path point there only gets a fixed height.
    const bool valid = !hasNaN(placed);
    // The scene turns the other way round from a compass.
    setCar(car, valid, valid ? placed : QVector3D(), valid ? 360.0f - float(coordinate.heading) : 0.0f);
}

// Without a surface the car keeps its projected altitude.
QVector3D TrackMap::carCoordinateToScene(const CarPathCoordinate &coordinate) const
{
    QVector3D placed = toLocal(toTrackCoordinate(coordinate));
    if (!m_trackSurfaceTriangles.isEmpty()) {
        int hint = -1;
        // Sets the car on the surface itself, without the lift that paths get. The height is NaN
        // where no surface lies beneath, and the caller tests for that.
        placed.setY(TrackTriangulation::surfaceHeight(m_trackSurfaceTriangles, placed.x(), placed.z(), hint));
    }
    return placed;
}
