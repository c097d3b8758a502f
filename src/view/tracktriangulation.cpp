/*
 * Builds triangles from polylines and reads heights off them, with x-z as the plan view and y as
 * height. triangulatePath lays a ribbon along one path. triangulateBetween walks two closed loops
 * and joins them, asking nearestVisibleVertex for each next partner, which in turn uses
 * segmentCrossesPath to reject links that cut through either loop. surfaceHeight searches a
 * finished list with the edge terms that the Triangle constructor works out once; its only memory
 * between calls is the hint the caller hands back.
 */
#include "tracktriangulation.h"

#include "geometry.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace TrackTriangulation {

// Four vectors and seven edge terms make 12 + 7 = 19 floats, a stride of 76 bytes with no padding.
// A new field stops the build here.
static_assert(sizeof(Triangle) == 19 * sizeof(float));

const Triangle placeholderTriangle(QVector3D(0, 0, 0), QVector3D(0.01f, 0, 0), QVector3D(0, 0, 0.01f));

namespace {

constexpr float kMinimumStepSquared = 1e-12f;
constexpr int kSearchWidth = 30;

bool samePoint(const QVector3D &a, const QVector3D &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

int wrapIndex(int index, int size)
{
    // In C++ the remainder of a negative index is not positive, hence the second step: for size
    // 10, index -1 gives -1 + 10 = 9. The size must not be zero.
    return ((index % size) + size) % size;
}

// The level half-width offset across a segment, or nothing when the segment has no usable
// horizontal direction.
bool sideOffset(const QVector3D &from, const QVector3D &to, float half, QVector3D &offset)
{
    const QVector3D d(to.x() - from.x(), 0, to.z() - from.z());
    if (d.x() * d.x() + d.z() * d.z() < kMinimumStepSquared)
        return false;
    // Direction cross up points to the right of travel: a step along +x gives +z, so half = 2
    // yields the offset (0, 0, 2).
    const QVector3D side = QVector3D::crossProduct(d, QVector3D(0, 1, 0)).normalized();
    if (!isFinite(side))
        return false;
    offset = side * half;
    return true;
}

void appendSegment(QList<Triangle> &triangles, const QVector3D &prev, const QVector3D &cur, const QVector3D &off)
{
    triangles.append(Triangle(prev - off, prev + off, cur - off));
    triangles.append(Triangle(prev + off, cur + off, cur - off));
}

// Whether the x-z bounding boxes of two segments are apart, in which case they cannot meet.
bool boxesApart(const QVector3D &p, const QVector3D &q, const QVector3D &a, const QVector3D &b)
{
    return std::max(p.x(), q.x()) < std::min(a.x(), b.x()) || std::max(a.x(), b.x()) < std::min(p.x(), q.x())
        || std::max(p.z(), q.z()) < std::min(a.z(), b.z()) || std::max(a.z(), b.z()) < std::min(p.z(), q.z());
}

} // namespace

Triangle::Triangle(const QVector3D &a, const QVector3D &b, const QVector3D &c)
    : vertexA(a), faceNormal(QVector3D::crossProduct(b - a, c - a))
{
    // B and C swap so that either passing order ends in the same turn seen from above.
    if (faceNormal.y() < 0) {
        vertexB = c;
        vertexC = b;
    } else {
        vertexB = b;
        vertexC = c;
    }
    dzBC = vertexB.z() - vertexC.z();
    dxCB = vertexC.x() - vertexB.x();
    dzCA = vertexC.z() - vertexA.z();
    dxAC = vertexA.x() - vertexC.x();
    determinant = dzBC * dxAC - dzCA * dxCB;
    // With that turn the determinant is zero or negative, apart from rounding. Keeping both bounds
    // lets containsXZ work for either sign.
    determinantMin = std::min(0.0f, determinant);
    determinantMax = std::max(0.0f, determinant);
}

bool Triangle::containsXZ(float x, float z) const
{
    const float u = x - vertexC.x();
    const float w = z - vertexC.z();
    const float l1 = u * dzBC + w * dxCB;
    const float l2 = u * dzCA + w * dxAC;
    // The three weights, still scaled by the determinant, add up to it, so no division is needed.
    // In placeholderTriangle the determinant is -0.0001, and the point (0.0025, 0.0025) gives
    // -0.00005, -0.000025 and -0.000025: all between -0.0001 and 0, so inside. Edges count as
    // inside.
    const float l3 = determinant - l1 - l2;
    const auto within = [this](float l) { return l >= determinantMin && l <= determinantMax; };
    return within(l1) && within(l2) && within(l3);
}

float Triangle::heightAt(float x, float z) const
{
    const float u = x - vertexC.x();
    const float w = z - vertexC.z();
    const float l1 = u * dzBC + w * dxCB;
    const float l2 = u * dzCA + w * dxAC;
    // Dividing by the determinant, which must not be zero, makes the weights sum to 1.
    return (l1 / determinant) * vertexA.y() + (l2 / determinant) * vertexB.y()
        + (1 - l1 / determinant - l2 / determinant) * vertexC.y();
}

bool Triangle::isFinite() const
{
    // The namespace is spelled out because the member function hides the free one of the same
    // name.
    return TrackTriangulation::isFinite(vertexA) && TrackTriangulation::isFinite(vertexB)
        && TrackTriangulation::isFinite(vertexC);
}

bool isFinite(const QVector3D &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
}

QList<Triangle> triangulatePath(const QList<QVector3D> &path, float width)
{
    QList<Triangle> triangles;
    const qsizetype n = path.size();
    // Written as a negation so that a NaN width is refused too.
    if (n < 2 || !(width > 0))
        return triangles;
    // Long paths are thinned so the ribbon stays within about 16 000 segments.
    const qsizetype step = std::max<qsizetype>(1, n / 8000);
    // Two triangles per segment, as a first guess and not a limit: 15 999 points still give step 1
    // and outgrow it.
    triangles.reserve(2 * std::min<qsizetype>(n, 8000));

    qsizetype i = 0;
    while (i < n && !isFinite(path.at(i)))
        ++i;
    if (i >= n - 1)
        return triangles;

    QVector3D prev = path.at(i);
    const float half = width * 0.5f;
    QVector3D off;
    for (qsizetype e = i + step; e < n; e += step) {
        const QVector3D &cur = path.at(e);
        // prev stays where it is, so a gap of bad points is bridged by one straight segment.
        if (!isFinite(cur) || samePoint(cur, prev))
            continue;
        if (sideOffset(prev, cur, half, off))
            appendSegment(triangles, prev, cur, off);
        // Moves on even after a purely vertical step, which adds no triangles, so the next segment
        // starts at the new height.
        prev = cur;
    }

    // The decimation step may stop short: the ribbon still reaches the last finite point.
    qsizetype j = n - 1;
    while (j > i && !isFinite(path.at(j)))
        --j;
    if (j <= i || samePoint(path.at(j), prev))
        return triangles;
    if (sideOffset(prev, path.at(j), half, off))
        appendSegment(triangles, prev, path.at(j), off);
    return triangles;
}

// Both ends are inclusive and may lie outside the loop, so users wrap them: centre 5 and width 30
// give -10 to 20, which is 31 vertices.
std::pair<int, int> searchWindow(const QList<QVector3D> &loop, int centre, int width, bool whole)
{
    const int size = int(loop.size());
    if (whole || size <= width)
        return {0, size - 1};
    return {centre - width / 2, centre + width / 2};
}

bool segmentCrossesPath(const QVector3D &p, const QVector3D &q, const QList<QVector3D> &loop, int firstEdge,
                        int lastEdge)
{
    const int pathLength = int(loop.size());
    Q_ASSERT(pathLength >= 2);
    for (int k = firstEdge; k <= lastEdge; ++k) {
        const QVector3D &a = loop.at(wrapIndex(k, pathLength));
        // Wrapping makes the last edge run back to vertex 0, which closes the loop.
        const QVector3D &b = loop.at(wrapIndex(k + 1, pathLength));
        // An edge that shares an end with the segment ends the test: the segment leaves from
        // the loop itself there.
        if (samePoint(p, a) || samePoint(p, b) || samePoint(q, a) || samePoint(q, b))
            return false;
        if (boxesApart(p, q, a, b))
            continue;
        if (segmentIntersection(p.x(), p.z(), q.x(), q.z(), a.x(), a.z(), b.x(), b.z()))
            return true;
    }
    return false;
}

int nearestVisibleVertex(const QList<QVector3D> &first, int index, const QList<QVector3D> &second, int hint, bool whole)
{
    const int m = int(second.size());
    const QVector3D p = first.at(index);
    const auto windowA = searchWindow(first, index, kSearchWidth, whole);
    const auto windowB = searchWindow(second, hint, kSearchWidth, whole);
    // The answer is the visible candidate of least distance, the largest index among equals.
    // Candidates are tried in that order, so the costly visibility test runs only until the
    // first visible one instead of once per candidate; the answer is the same.
    struct Candidate
    {
        float distance;
        int index;
    };
    QVarLengthArray<Candidate, 64> candidates;
    for (int k = windowB.first; k <= windowB.second; ++k) {
        const int j = wrapIndex(k, m);
        const QVector3D &q = second.at(j);
        const float dy = q.y() - p.y();
        const float dx = q.x() - p.x();
        const float dz = q.z() - p.z();
        const float distance = dy * dy + dx * dx + dz * dz;
        // NaN would break the ordering that std::sort relies on. If p itself is NaN, no candidate
        // remains and the answer is -1.
        if (!std::isnan(distance))
            candidates.append({distance, j});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.distance < b.distance || (a.distance == b.distance && a.index > b.index);
    });
    for (const Candidate &candidate : candidates) {
        const QVector3D &q = second.at(candidate.index);
        if (!segmentCrossesPath(p, q, second, windowB.first, windowB.second)
            && !segmentCrossesPath(p, q, first, windowA.first, windowA.second))
            return candidate.index;
    }
    return -1;
}

// Zips the loops together: i counts along first, cur along second. If the partner stays the same,
// the triangle stands on an edge of first; if it moves, a fan covers the edges of second up to it.
// Two concentric squares with matching corners give 4 + 4 = 8 triangles. Both counters only go up,
// so the loops must run the same way round.
QList<Triangle> triangulateBetween(const QList<QVector3D> &first, const QList<QVector3D> &second)
{
    QList<Triangle> triangles;
    const int n = int(first.size());
    const int m = int(second.size());
    // A loop of one point has no edge to test visibility against: no surface, rather than a
    // failed assertion on a track file that carries such an edge.
    if (n < 2 || m < 2)
        return triangles;
    const int start = nearestVisibleVertex(first, 0, second, 0, true);
    if (start == -1)
        return triangles;
    int cur = start;
    int i = 0;
    bool wrapped = false;
    // Each triangle costs one. A walk round both loops takes about n + m, so twice that ends one
    // that never closes; it returns what it has built.
    int budget = 2 * (n + m);
    for (;;) {
        const int next = nearestVisibleVertex(first, wrapIndex(i, n), second, cur, false);
        // One vertex without a visible partner drops the whole surface, including the triangles
        // made so far.
        if (next == -1)
            return {};
        if (next == cur) {
            triangles.append(Triangle(first.at(wrapIndex(i - 1, n)), first.at(wrapIndex(i, n)), second.at(cur)));
            ++i;
            --budget;
        } else {
            while (cur != next) {
                triangles.append(
                    Triangle(second.at(cur), second.at(wrapIndex(cur + 1, m)), first.at(wrapIndex(i - 1, n))));
                cur = wrapIndex(cur + 1, m);
                if (cur == start)
                    wrapped = true;
                if (--budget == 0)
                    return triangles;
            }
        }
        if ((i >= n && wrapped) || budget <= 0)
            return triangles;
    }
}

float surfaceHeight(const QList<Triangle> &triangles, float x, float z, int &hint)
{
    const int n = int(triangles.size());
    if (n == 0)
        return std::numeric_limits<float>::quiet_NaN();
    // Starts just before the last hit, which pays off when successive queries lie close together:
    // with n = 100, hint 2 starts at 97. A miss leaves hint unchanged.
    const int start = hint == -1 ? 0 : wrapIndex(hint - 5, n);
    for (int k = 0; k < n; ++k) {
        const int index = (start + k) % n;
        const Triangle &triangle = triangles.at(index);
        if (triangle.containsXZ(x, z)) {
            hint = index;
            return triangle.heightAt(x, z);
        }
    }
    // Off the surface, the height of the nearest vertex in plan is used. A NaN distance never
    // wins, so a NaN x or z returns NaN.
    float best = std::numeric_limits<float>::max();
    float height = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < n; ++k) {
        const Triangle &triangle = triangles.at((start + k) % n);
        for (const QVector3D *vertex : {&triangle.vertexA, &triangle.vertexB, &triangle.vertexC}) {
            const float dx = vertex->x() - x;
            const float dz = vertex->z() - z;
            const float distance = dx * dx + dz * dz;
            if (distance < best) {
                best = distance;
                height = vertex->y();
            }
        }
    }
    return height;
}

void registerTypes()
{
    // Registered by name so that queued signals can carry these types; this has to run before the
    // first such signal is sent.
    qRegisterMetaType<Triangle>("TrackTriangulation::Triangle");
    qRegisterMetaType<QList<Triangle>>("QVector<TrackTriangulation::Triangle>");
}

} // namespace TrackTriangulation
