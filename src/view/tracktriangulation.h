#pragma once

// Triangles of the track map's meshes in its local frame (x east, y up, z south, metres): the
// ribbon along a car path, the surface between the two track edges, and the height of such a
// surface under a ground position. Every geometric test works in the x-z plane; y is carried.

#include <QList>
#include <QMetaType>
#include <QVector3D>

#include <utility>

namespace TrackTriangulation {

struct Triangle
{
    QVector3D vertexA;
    QVector3D vertexB;
    QVector3D vertexC;
    // (b - a) x (c - a) of the construction points as given: neither normalised nor flipped.
    QVector3D faceNormal;
    // Precomputed for barycentric coordinates in the x-z plane; derived from the vertices only.
    float dzBC = 0;
    float dxCB = 0;
    float dzCA = 0;
    float dxAC = 0;
    float determinant = 0;
    float determinantMin = 0;
    float determinantMax = 0;

    Triangle() = default;
    // Stores the winding whose normal points up (or lies flat), so every face is seen from above.
    Triangle(const QVector3D &a, const QVector3D &b, const QVector3D &c);

    // Edges and corners count as inside; both windings work and nothing is divided.
    bool containsXZ(float x, float z) const;
    float heightAt(float x, float z) const;
    bool isFinite() const;
};

bool isFinite(const QVector3D &point);

// A level ribbon of full width `width` along the path; non-finite points are passed over.
QList<Triangle> triangulatePath(const QList<QVector3D> &path, float width);
// The band between two closed loops, walked together like a zip; empty when it cannot be closed.
QList<Triangle> triangulateBetween(const QList<QVector3D> &first, const QList<QVector3D> &second);
// The height of the triangles at (x, z); `hint` (-1 for none) becomes the index of the triangle
// found. A miss gives the nearest vertex's height and keeps the hint; no triangles give NaN.
float surfaceHeight(const QList<Triangle> &triangles, float x, float z, int &hint);

int nearestVisibleVertex(const QList<QVector3D> &first, int index, const QList<QVector3D> &second, int hint,
                         bool whole);
bool segmentCrossesPath(const QVector3D &p, const QVector3D &q, const QList<QVector3D> &loop, int firstEdge,
                        int lastEdge);
std::pair<int, int> searchWindow(const QList<QVector3D> &loop, int centre, int width, bool whole);

extern const Triangle placeholderTriangle;

void registerTypes();

} // namespace TrackTriangulation

Q_DECLARE_METATYPE(TrackTriangulation::Triangle)
