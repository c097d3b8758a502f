/*
 * Does the plane and map geometry for tracks: it intersects segments, projects latitude and
 * longitude to metres about an origin, and reverses that projection by search. projectPolyconic is
 * the core; projectToLocalCoordinates rearranges its result for the scene, and geographicFromLocal
 * calls it repeatedly while stepTowards moves one coordinate after the other. Angles enter in
 * degrees and are turned into radians inside the projection.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double degreesToRadians = 0.017453292519943295;
constexpr double equatorialRadius = 6378137.0;
constexpr double eccentricitySquared = 0.0066943799901413165;
constexpr double c0 = 0.9983242984313436;
constexpr double c1 = 0.005018678421484986;
constexpr double c2 = 2.1002980978867826e-05;
constexpr double c3 = 1.0936603392140145e-07;
constexpr double c4 = 6.178058818421671e-10;
constexpr double poleTolerance = 1e-12;
constexpr double longitudeLimit = 10.0;
constexpr double sineTolerance = 1e-10;

// Meridian arc from the equator to latitude phi, in units of the equatorial radius.
double meridianArc(double phi)
{
    const double s = std::sin(phi) * std::sin(phi);
    return c0 * phi - std::sin(phi) * std::cos(phi) * (c1 + s * (c2 + s * (c3 + s * c4)));
}

// Walks one coordinate from its start in steps of a millionth of the remaining error (in degrees,
// at least 1e-9) towards the target, while each step still shrinks the error. The step that
// stopped improving stays taken. Returns the last projection made.
template<typename Project>
QPointF stepTowards(double &coordinate, double target, QPointF projected, double (*axis)(const QPointF &),
                    Project project)
{
    double error = std::abs(target - axis(projected));
    if (!(error < std::numeric_limits<double>::max()))
        return projected;
    // The sign of the target gives the direction, which holds only because the search starts where
    // this axis projects to about zero.
    const double direction = target >= 0.0 ? 1.0 : -1.0;
    while (error > 1e-4) {
        // For 1000 m north the first step is 0.001 degrees, about 111 m, and later steps shrink
        // with the error; the 1e-9 floor takes over below a millimetre.
        coordinate += direction * std::max(1e-9, error * 1e-6);
        projected = project();
        const double next = std::abs(target - axis(projected));
        // The negated test also stops at NaN, and beyond the pole, where projectPolyconic returns
        // (0, 0) and the error jumps back to the full target.
        if (!(next < error))
            break;
        error = next;
    }
    return projected;
}

double eastOf(const QPointF &p)
{
    return p.x();
}
double northOf(const QPointF &p)
{
    return p.y();
}

bool inUnitRange(double t)
{
    return t >= 0.0 && t <= 1.0;
}

} // namespace

bool segmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double *outX, double *outY)
{
    const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (d == 0.0)
        return false;
    // ub and ua are the fractions along the second and first segment: for (0,0)-(4,0) and
    // (1,-1)-(1,1), d is 8, ub 0.5, ua 0.25, and the meeting point (1,0).
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    if (!inUnitRange(ub))
        return false;
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    if (!inUnitRange(ua))
        return false;
    if (outX)
        *outX = x1 + ua * (x2 - x1);
    if (outY)
        *outY = y1 + ua * (y2 - y1);
    return true;
}

bool TrackCoordinate::segmentIntersectionXZ(const TrackCoordinate &b, const TrackCoordinate &c,
                                            const TrackCoordinate &d, double *outX, double *outZ) const
{
    return segmentIntersection(m_x, m_z, b.m_x, b.m_z, c.m_x, c.m_z, d.m_x, d.m_z, outX, outZ);
}

QPointF projectPolyconic(double originLatitude, double originLongitude, double latitude, double longitude)
{
    const double m0 = meridianArc(originLatitude * degreesToRadians);
    double phi = latitude * degreesToRadians;
    const double t = std::abs(phi) - std::numbers::pi / 2;
    if (t > poleTolerance)
        return {};
    const double lambda = longitude * degreesToRadians;
    if (std::abs(lambda) > longitudeLimit)
        return {};
    if (std::abs(t) < poleTolerance)
        phi = phi < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    const double deltaLambda = lambda - originLongitude * degreesToRadians;

    double x = 0;
    double y = 0;
    // Near the equator the division by the sine below breaks down, so the limit is used: east is
    // the longitude difference, north the arc back to the origin.
    if (std::abs(phi) < sineTolerance) {
        x = deltaLambda;
        y = -m0;
    } else {
        const double sinPhi = std::sin(phi);
        double m = 0;
        if (std::abs(sinPhi) > sineTolerance)
            m = std::cos(phi) / std::sqrt(1.0 - eccentricitySquared * sinPhi * sinPhi) / sinPhi;
        const double e = deltaLambda * sinPhi;
        x = m * std::sin(e);
        // With no longitude difference e is 0, so x vanishes and y is just the arc between the
        // latitudes; the origin thus maps to (0, 0).
        y = meridianArc(phi) - m0 + m * (1.0 - std::cos(e));
    }
    return {x * equatorialRadius, y * equatorialRadius};
}

GeographicPosition geographicFromLocal(double originLatitude, double originLongitude, double x, double y)
{
    GeographicPosition position{originLatitude, originLongitude};
    const auto project = [&] {
        return projectPolyconic(originLatitude, originLongitude, position.latitude, position.longitude);
    };
    QPointF projected = project();
    // Latitude goes first, while the longitude is still the origin's and east stays 0; the second
    // search then starts from this last projection.
    projected = stepTowards(position.latitude, y, projected, northOf, project);
    stepTowards(position.longitude, x, projected, eastOf, project);
    return position;
}

QVector3D projectToLocalCoordinates(const TrackCoordinate &origin, const TrackCoordinate &point)
{
    if (std::isnan(origin.x()) || std::isnan(origin.y()) || std::isnan(origin.z())) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    const QPointF eastNorth = projectPolyconic(origin.z(), origin.x(), point.z(), point.x());
    // Scene z points south, hence the minus; heights are subtracted as doubles before narrowing to
    // float.
    return {float(eastNorth.x()), float(point.y() - origin.y()), float(-eastNorth.y())};
}
