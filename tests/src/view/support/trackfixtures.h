#pragma once

// Synthetic circuits for the track map tests, in the track map's local frame (x east, z south,
// metres): a centre line laid out by a turtle of straights and arcs, and the two track edges at
// half the width either side of it.

#include <QList>
#include <QVector3D>

#include <cmath>
#include <numbers>

namespace TrackFixtures {

struct Leg
{
    double length; // a straight when radius is 0
    double radius = 0; // metres; with turn, an arc
    double turnDegrees = 0; // positive turns left (towards -z from +x)
};

// Points about every `spacing` metres along the legs, starting at the origin heading east; the
// last point (which closes the loop) is left out.
inline QList<QVector3D> centreLine(const QList<Leg> &legs, double spacing)
{
    QList<QVector3D> points;
    double x = 0, z = 0, heading = 0; // radians, 0 east, positive towards north (-z)
    points.append(QVector3D(0, 0, 0));
    for (const Leg &leg : legs) {
        const double length = leg.radius > 0 ? leg.radius * std::abs(leg.turnDegrees) * std::numbers::pi / 180
                                             : leg.length;
        const int steps = std::max(1, int(std::lround(length / spacing)));
        const double turn = leg.radius > 0 ? leg.turnDegrees * std::numbers::pi / 180 / steps : 0;
        const double chord = leg.radius > 0 ? 2 * leg.radius * std::sin(std::abs(turn) / 2) : length / steps;
        for (int k = 0; k < steps; ++k) {
            const double mid = heading + turn / 2;
            x += chord * std::cos(mid);
            z -= chord * std::sin(mid);
            heading += turn;
            points.append(QVector3D(float(x), 0, float(z)));
        }
    }
    points.removeLast();
    return points;
}

// The centre line moved sideways by `offset` metres (positive to the left of travel).
inline QList<QVector3D> offsetLine(const QList<QVector3D> &line, double offset)
{
    QList<QVector3D> edge;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QVector3D before = line.at((i + n - 1) % n);
        const QVector3D after = line.at((i + 1) % n);
        QVector3D direction = (after - before).normalized();
        // Left of travel in the x-z plane with z pointing south.
        const QVector3D left(direction.z(), 0, -direction.x());
        edge.append(line.at(i) + left * float(offset));
    }
    return edge;
}

inline double loopLength(const QList<QVector3D> &line)
{
    double length = 0;
    for (qsizetype i = 0; i < line.size(); ++i)
        length += (line.at((i + 1) % line.size()) - line.at(i)).length();
    return length;
}

// Two straights of 300 m joined by hairpins of radius 15 m.
inline QList<Leg> paperclip()
{
    return {{300}, {0, 15, 180}, {300}, {0, 15, 180}};
}

// Three straights side by side, 20 m apart between centre lines, joined by hairpins of radius
// 10 m, and a wide return bend.
inline QList<Leg> serpentine()
{
    return {{200}, {0, 10, 180}, {100}, {0, 10, -180}, {100}, {0, 10, 180}, {200}, {0, 30, 180}};
}

// A circuit of about `length` metres: an oval of two straights and two bends.
inline QList<Leg> oval(double length)
{
    const double radius = length / 8;
    const double straight = (length - 2 * std::numbers::pi * radius) / 2;
    return {{straight}, {0, radius, 180}, {straight}, {0, radius, 180}};
}

} // namespace TrackFixtures

#include "geometry.h"

namespace TrackFixtures {

constexpr double kOriginLatitude = 48.0;
constexpr double kOriginLongitude = 11.0;

// Geographic points (longitude, altitude, latitude) whose projection about the fixture origin
// lands on the local points (x east, z south).
inline TrackCoordinate toGeographic(const QVector3D &local, double altitude = 500)
{
    const GeographicPosition position = geographicFromLocal(kOriginLatitude, kOriginLongitude, local.x(), -local.z());
    return {position.longitude, altitude + local.y(), position.latitude};
}

inline QList<TrackCoordinate> toGeographic(const QList<QVector3D> &local, double altitude = 500)
{
    QList<TrackCoordinate> points;
    for (const QVector3D &point : local)
        points.append(toGeographic(point, altitude));
    return points;
}

} // namespace TrackFixtures
