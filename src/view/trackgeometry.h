#pragma once

// A Qt 3D geometry of triangles for a renderer with triangle primitives: one interleaved vertex
// buffer (position, then an upward normal) and one index buffer, rebuilt whole on every change.
// It never holds fewer than one (tiny) triangle, since an empty buffer would not draw at all.

#include "tracktriangulation.h"

#include <Qt3DCore/QAttribute>
#include <Qt3DCore/QBuffer>
#include <Qt3DCore/QGeometry>

#include <QByteArray>

class TrackGeometry : public Qt3DCore::QGeometry
{
public:
    explicit TrackGeometry(Qt3DCore::QNode *parent = nullptr);
    ~TrackGeometry() override;

    void updateTriangles(QList<TrackTriangulation::Triangle> triangles);

    static constexpr int kBytesPerVertex = 24;
    static constexpr int kBytesPerTriangle = 3 * kBytesPerVertex;

protected:
    QByteArray vertexBytes;
    QByteArray indexBytes;
    Qt3DCore::QBuffer *vertexBuffer = nullptr;
    Qt3DCore::QBuffer *indexBuffer = nullptr;
    Qt3DCore::QAttribute *positionAttribute = nullptr;
    Qt3DCore::QAttribute *normalAttribute = nullptr;
    Qt3DCore::QAttribute *indexAttribute = nullptr;
};
