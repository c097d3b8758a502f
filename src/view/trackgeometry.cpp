/*
 * Packs triangles into raw vertex and index bytes and hands them to Qt 3D. The constructor creates
 * the buffers and attributes once; updateTriangles() then refills the bytes and adjusts the
 * counts, and the attributes keep pointing at the same buffers. Neighbouring triangles share no
 * vertices, so the indices simply count upwards.
 */
#include "trackgeometry.h"

#include <cstring>

namespace {

// Copies bytes, so the target needs no float alignment. Returns the place after the last value so
// that calls can be chained; the caller must have made enough room.
char *writeFloats(char *at, std::initializer_list<float> values)
{
    for (float value : values) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    return at;
}

// Writes six floats, 24 bytes, which must agree with kBytesPerVertex and with the normal's byte
// offset.
char *writeVertex(char *at, const QVector3D &position)
{
    // Every face is lit as level ground, whatever its slope: the surface reads as one flat grey.
    return writeFloats(at, {position.x(), position.y(), position.z(), 0.0f, 1.0f, 0.0f});
}

} // namespace

TrackGeometry::TrackGeometry(Qt3DCore::QNode *parent) : Qt3DCore::QGeometry(parent)
{
    using Qt3DCore::QAttribute;
    // Parented to the geometry, which deletes them along with the attributes below.
    vertexBuffer = new Qt3DCore::QBuffer(this);
    indexBuffer = new Qt3DCore::QBuffer(this);

    positionAttribute = new QAttribute(this);
    positionAttribute->setName(QAttribute::defaultPositionAttributeName());
    positionAttribute->setAttributeType(QAttribute::VertexAttribute);
    positionAttribute->setVertexBaseType(QAttribute::Float);
    positionAttribute->setVertexSize(3);
    positionAttribute->setByteOffset(0);
    positionAttribute->setBuffer(vertexBuffer);

    normalAttribute = new QAttribute(this);
    normalAttribute->setName(QAttribute::defaultNormalAttributeName());
    normalAttribute->setAttributeType(QAttribute::VertexAttribute);
    normalAttribute->setVertexBaseType(QAttribute::Float);
    normalAttribute->setVertexSize(3);
    // The normal follows three position floats of 4 bytes each.
    normalAttribute->setByteOffset(12);
    normalAttribute->setBuffer(vertexBuffer);

    indexAttribute = new QAttribute(this);
    indexAttribute->setAttributeType(QAttribute::IndexAttribute);
    indexAttribute->setVertexBaseType(QAttribute::UnsignedInt);
    indexAttribute->setVertexSize(1);
    indexAttribute->setByteOffset(0);
    indexAttribute->setByteStride(0);
    indexAttribute->setBuffer(indexBuffer);

    // Fills the buffers and sets strides and counts before the attributes are added, so the
    // geometry does not offer empty ones.
    updateTriangles({});

    addAttribute(positionAttribute);
    addAttribute(normalAttribute);
    addAttribute(indexAttribute);
}

TrackGeometry::~TrackGeometry() = default;

void TrackGeometry::updateTriangles(QList<TrackTriangulation::Triangle> triangles)
{
    // A track map marks gaps with NaN points, and triangles touching them go here. The list is a
    // by-value parameter, so the caller's own list stays whole.
    triangles.removeIf([](const TrackTriangulation::Triangle &triangle) { return !triangle.isFinite(); });
    // Checked after the filter, so a list of nothing but non-finite triangles also ends up with
    // the placeholder.
    if (triangles.isEmpty())
        triangles.append(TrackTriangulation::placeholderTriangle);

    const qsizetype n = triangles.size();
    // Two triangles take 2 * 72 = 144 vertex bytes and 2 * 3 * 4 = 24 index bytes. The writes
    // below rely on exactly this room.
    vertexBytes.resize(n * kBytesPerTriangle);
    indexBytes.resize(n * 3 * qsizetype(sizeof(quint32)));
    char *vertex = vertexBytes.data();
    char *index = indexBytes.data();
    // Runs on across triangles: the first gets 0, 1, 2 and the second 3, 4, 5.
    quint32 next = 0;
    for (const TrackTriangulation::Triangle &triangle : std::as_const(triangles)) {
        vertex = writeVertex(vertex, triangle.vertexA);
        vertex = writeVertex(vertex, triangle.vertexB);
        vertex = writeVertex(vertex, triangle.vertexC);
        for (int k = 0; k < 3; ++k, ++next) {
            std::memcpy(index, &next, sizeof next);
            index += sizeof next;
        }
    }

    vertexBuffer->setData(vertexBytes);
    indexBuffer->setData(indexBytes);
    // Counts vertices, not triangles: 2 triangles give 6. The number of indices is the same.
    const uint count = uint(3 * n);
    positionAttribute->setByteStride(kBytesPerVertex);
    positionAttribute->setCount(count);
    normalAttribute->setByteStride(kBytesPerVertex);
    normalAttribute->setCount(count);
    indexAttribute->setCount(count);
}
