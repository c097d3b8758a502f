#pragma once

#include <QPointF>
#include <QVector3D>

// A point of three doubles. For a geographic point: x longitude (degrees), y height (metres),
// z latitude (degrees); the plane functions use x and z.
class TrackCoordinate
{
public:
    constexpr TrackCoordinate() = default;
    constexpr TrackCoordinate(double x, double y, double z) : m_x(x), m_y(y), m_z(z) { }

    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }
    constexpr double z() const { return m_z; }

    // Whether the segment from this point to b meets the segment from c to d in the x-z plane.
    bool segmentIntersectionXZ(const TrackCoordinate &b, const TrackCoordinate &c, const TrackCoordinate &d,
                               double *outX = nullptr, double *outZ = nullptr) const;

    friend constexpr bool operator==(const TrackCoordinate &, const TrackCoordinate &) = default;

private:
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
};

// Whether the segment (x1, y1)-(x2, y2) meets (x3, y3)-(x4, y4); touching end points count, parallel and
// collinear segments never meet.
bool segmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double *outX = nullptr, double *outY = nullptr);

// Polyconic projection on the WGS-84 ellipsoid: (east, north) in metres of the point about the origin.
QPointF projectPolyconic(double originLatitude, double originLongitude, double latitude, double longitude);

struct GeographicPosition
{
    double latitude = 0; // degrees
    double longitude = 0; // degrees
};

// The position whose polyconic projection about the origin lands on (x east, y north) in metres,
// searched one axis at a time from the origin. A target that is not finite gives the origin.
GeographicPosition geographicFromLocal(double originLatitude, double originLongitude, double x, double y);

// Scene coordinates of a geographic point about an origin: x east, y up, z south, in metres.
QVector3D projectToLocalCoordinates(const TrackCoordinate &origin, const TrackCoordinate &point);
