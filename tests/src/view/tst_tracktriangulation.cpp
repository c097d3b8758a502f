#include "geometry.h"
#include "trackfixtures.h"
#include "tracktriangulation.h"

#include <QTest>

#include <cmath>
#include <limits>

using TrackTriangulation::Triangle;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool samePoint(const QVector3D &a, const QVector3D &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

float upward(const Triangle &t)
{
    return QVector3D::crossProduct(t.vertexB - t.vertexA, t.vertexC - t.vertexA).y();
}

double areaXZ(const Triangle &t)
{
    return std::abs(double(t.determinant)) / 2;
}

QList<QVector3D> alongX(const QList<float> &xs)
{
    QList<QVector3D> path;
    for (float x : xs)
        path.append(QVector3D(x, 0, 0));
    return path;
}

// Whether a side of a triangle crosses an edge of the loop it does not start or end on.
bool crossesLoop(const QVector3D &p, const QVector3D &q, const QList<QVector3D> &loop)
{
    for (qsizetype k = 0; k < loop.size(); ++k) {
        const QVector3D &a = loop.at(k);
        const QVector3D &b = loop.at((k + 1) % loop.size());
        if (samePoint(p, a) || samePoint(p, b) || samePoint(q, a) || samePoint(q, b))
            continue;
        if (segmentIntersection(p.x(), p.z(), q.x(), q.z(), a.x(), a.z(), b.x(), b.z()))
            return true;
    }
    return false;
}

// A level triangle at height h with its right angle at (x, z) and legs of one metre.
Triangle level(float x, float z, float h)
{
    return Triangle(QVector3D(x, h, z), QVector3D(x + 1, h, z), QVector3D(x, h, z + 1));
}

// The nearest visible vertex the plain way: every candidate in window order, tested for
// visibility first, the smaller distance (or an equal one at a larger index) replacing the best.
int plainNearestVisibleVertex(const QList<QVector3D> &a, int index, const QList<QVector3D> &b, int hint, bool whole)
{
    const QVector3D p = a.at(index);
    const auto windowA = TrackTriangulation::searchWindow(a, index, 30, whole);
    const auto windowB = TrackTriangulation::searchWindow(b, hint, 30, whole);
    float best = std::numeric_limits<float>::max();
    int bestIndex = -1;
    for (int k = windowB.first; k <= windowB.second; ++k) {
        const int j = int((k + b.size()) % b.size());
        const QVector3D q = b.at(j);
        if (TrackTriangulation::segmentCrossesPath(p, q, b, windowB.first, windowB.second)
            || TrackTriangulation::segmentCrossesPath(p, q, a, windowA.first, windowA.second))
            continue;
        const float dist = (q.y() - p.y()) * (q.y() - p.y()) + (q.x() - p.x()) * (q.x() - p.x())
            + (q.z() - p.z()) * (q.z() - p.z());
        if (std::isnan(dist))
            continue;
        if (dist < best || (dist == best && j >= bestIndex)) {
            best = dist;
            bestIndex = j;
        }
    }
    return bestIndex;
}

struct Circuit
{
    QList<QVector3D> centre;
    QList<QVector3D> left;
    QList<QVector3D> right;
};

// The circuit of the current row of a circuit table: its centre line and the two edges.
Circuit fetchedCircuit()
{
    QFETCH(QList<TrackFixtures::Leg>, legs);
    QFETCH(double, width);
    QFETCH(double, spacing);
    const QList<QVector3D> centre = TrackFixtures::centreLine(legs, spacing);
    return {centre, TrackFixtures::offsetLine(centre, width / 2), TrackFixtures::offsetLine(centre, -width / 2)};
}

} // namespace

class TestTrackTriangulation : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void pathTwoPoints();
    void pathCases_data();
    void pathCases();
    void pathLongWithNaNTail();
    void betweenSquares();
    void betweenDegenerateLoops_data();
    void betweenDegenerateLoops();
    void betweenCircuits_data();
    void betweenCircuits();
    void nearestVisibleVertex_data();
    void nearestVisibleVertex();
    void containsDegenerate_data();
    void containsDegenerate();
    void heightLookup_data();
    void heightLookup();
};

void TestTrackTriangulation::construction()
{
    // A clockwise (seen from above) construction is wound the other way; the normal is kept.
    const Triangle t(QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 0, 1));
    QCOMPARE(t.vertexB, QVector3D(0, 0, 1));
    QCOMPARE(t.vertexC, QVector3D(1, 0, 0));
    QCOMPARE(t.faceNormal, QVector3D(0, -1, 0));
    QVERIFY(upward(t) > 0);
    // Corners and edges count as inside, and the plane's height is interpolated.
    const Triangle slope(QVector3D(0, 0, 0), QVector3D(2, 2, 0), QVector3D(0, 0, 2));
    QVERIFY(slope.containsXZ(0, 0));
    QVERIFY(slope.containsXZ(1, 1));
    QVERIFY(!slope.containsXZ(1.01f, 1));
    QCOMPARE(slope.heightAt(1, 0.5f), 1.0f);
    QVERIFY(!Triangle(QVector3D(kNaN, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 0, 1)).isFinite());
}

void TestTrackTriangulation::pathTwoPoints()
{
    const QList<Triangle> ribbon = TrackTriangulation::triangulatePath(alongX({0, 1}), 2);
    QCOMPARE(ribbon.size(), 2);
    QCOMPARE(ribbon.at(0).vertexA, QVector3D(0, 0, -1));
    QCOMPARE(ribbon.at(0).vertexB, QVector3D(0, 0, 1));
    QCOMPARE(ribbon.at(0).vertexC, QVector3D(1, 0, -1));
    QCOMPARE(ribbon.at(1).vertexA, QVector3D(0, 0, 1));
    QCOMPARE(ribbon.at(1).vertexB, QVector3D(1, 0, 1));
    QCOMPARE(ribbon.at(1).vertexC, QVector3D(1, 0, -1));
}

void TestTrackTriangulation::pathCases_data()
{
    QTest::addColumn<QList<QVector3D>>("path");
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("triangles");
    QTest::addColumn<float>("halfWidth"); // of the last segment's corners in z; -1 when none
    QTest::addColumn<float>("lastX"); // x the ribbon ends at

    QTest::newRow("one point") << alongX({0}) << 2.0f << 0 << -1.0f << 0.0f;
    QTest::newRow("width 0") << alongX({0, 1}) << 0.0f << 0 << -1.0f << 0.0f;
    QTest::newRow("negative width") << alongX({0, 1}) << -1.0f << 0 << -1.0f << 0.0f;
    QTest::newRow("NaN width") << alongX({0, 1}) << kNaN << 0 << -1.0f << 0.0f;
    QTest::newRow("only the last is finite") << alongX({kNaN, kNaN, 3}) << 2.0f << 0 << -1.0f << 0.0f;
    QTest::newRow("NaN inside") << alongX({0, kNaN, 2}) << 2.0f << 2 << 1.0f << 2.0f;
    QTest::newRow("duplicate points") << alongX({0, 0, 0, 1}) << 2.0f << 2 << 1.0f << 1.0f;
    // Below the 1e-12 m² threshold the step makes nothing, and the next segment starts there.
    QTest::newRow("below threshold") << alongX({0, 5e-7f}) << 2.0f << 0 << -1.0f << 0.0f;
    QTest::newRow("below threshold, then on") << alongX({0, 5e-7f, 1}) << 2.0f << 2 << 1.0f << 1.0f;
    // Between 1e-6 and 1e-5 m the side vector is zero: two triangles of no width.
    QTest::newRow("tiny step") << alongX({0, 5e-6f}) << 2.0f << 2 << 0.0f << 5e-6f;
    QTest::newRow("vertical step") << QList<QVector3D>{{0, 0, 0}, {0, 3, 0}, {1, 3, 0}} << 2.0f << 2 << 1.0f << 1.0f;
}

void TestTrackTriangulation::pathCases()
{
    QFETCH(QList<QVector3D>, path);
    QFETCH(float, width);
    QFETCH(int, triangles);
    QFETCH(float, halfWidth);
    QFETCH(float, lastX);
    const QList<Triangle> ribbon = TrackTriangulation::triangulatePath(path, width);
    QCOMPARE(ribbon.size(), triangles);
    if (ribbon.isEmpty())
        return;
    const Triangle &last = ribbon.last();
    QCOMPARE(last.vertexB.x(), lastX);
    QCOMPARE(std::abs(last.vertexB.z()), halfWidth);
    QCOMPARE(std::abs(last.vertexC.z()), halfWidth);
    for (const Triangle &t : ribbon) {
        QVERIFY(upward(t) >= 0);
        QCOMPARE(t.vertexA.y(), path.last().y());
    }
}

void TestTrackTriangulation::pathLongWithNaNTail()
{
    // 16 000 points thin to every second one; the NaN tail is passed over by the closing segment.
    QList<QVector3D> path;
    for (int i = 0; i < 16000; ++i)
        path.append(i < 15995 ? QVector3D(float(i), 0, 0) : QVector3D(kNaN, kNaN, kNaN));
    const QList<Triangle> ribbon = TrackTriangulation::triangulatePath(path, 2);
    // Every second point up to 15 994, then the closing segment to the last finite point 15 994
    // is skipped as the same point.
    QCOMPARE(ribbon.size(), 2 * 7997);
    QCOMPARE(ribbon.last().vertexB.x(), 15994.0f);
    // With an odd last finite point the closing segment joins it.
    path[15994] = QVector3D(kNaN, kNaN, kNaN);
    const QList<Triangle> closed = TrackTriangulation::triangulatePath(path, 2);
    QCOMPARE(closed.size(), 2 * 7997);
    QCOMPARE(closed.last().vertexB.x(), 15993.0f);
    QCOMPARE(closed.at(closed.size() - 3).vertexB.x(), 15992.0f);
}

void TestTrackTriangulation::betweenSquares()
{
    const QList<QVector3D> inner{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    const QList<QVector3D> outer{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    const QList<Triangle> band = TrackTriangulation::triangulateBetween(inner, outer);
    QCOMPARE(band.size(), 8);
    QCOMPARE(band.first().vertexA, inner.at(3));
    const QList<QVector3D> rest{band.first().vertexB, band.first().vertexC};
    QVERIFY(rest.contains(inner.at(0)));
    QVERIFY(rest.contains(outer.at(0)));
    double area = 0;
    for (const Triangle &t : band) {
        QVERIFY(upward(t) >= 0);
        area += areaXZ(t);
    }
    QCOMPARE(area, 16.0 - 4.0);
}

void TestTrackTriangulation::betweenDegenerateLoops_data()
{
    QTest::addColumn<QList<QVector3D>>("first");
    QTest::addColumn<QList<QVector3D>>("second");
    const QList<QVector3D> square{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    QTest::newRow("first empty") << QList<QVector3D>{} << square;
    QTest::newRow("second empty") << square << QList<QVector3D>{};
    QTest::newRow("first of one point") << QList<QVector3D>{{0, 0, 0}} << square;
    QTest::newRow("second of one point") << square << QList<QVector3D>{{0, 0, 0}};
}

void TestTrackTriangulation::betweenDegenerateLoops()
{
    QFETCH(QList<QVector3D>, first);
    QFETCH(QList<QVector3D>, second);
    QVERIFY(TrackTriangulation::triangulateBetween(first, second).isEmpty());
}

void TestTrackTriangulation::betweenCircuits_data()
{
    QTest::addColumn<QList<TrackFixtures::Leg>>("legs");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("spacing");
    QTest::newRow("paperclip") << TrackFixtures::paperclip() << 12.0 << 5.0;
    QTest::newRow("serpentine") << TrackFixtures::serpentine() << 12.0 << 5.0;
    QTest::newRow("serpentine, dense") << TrackFixtures::serpentine() << 12.0 << 1.0;
    QTest::newRow("oval") << TrackFixtures::oval(3000) << 12.0 << 5.0;
}

void TestTrackTriangulation::betweenCircuits()
{
    const auto [centre, left, right] = fetchedCircuit();
    QFETCH(double, width);
    const QList<Triangle> band = TrackTriangulation::triangulateBetween(left, right);
    QVERIFY(!band.isEmpty());
    double area = 0;
    for (const Triangle &t : band) {
        QVERIFY(upward(t) >= 0);
        for (const auto &[p, q] : {std::pair{t.vertexA, t.vertexB}, {t.vertexB, t.vertexC}, {t.vertexC, t.vertexA}})
            QVERIFY2(!crossesLoop(p, q, left) && !crossesLoop(p, q, right),
                     qPrintable(QStringLiteral("side (%1, %2)-(%3, %4) crosses an edge")
                                    .arg(p.x())
                                    .arg(p.z())
                                    .arg(q.x())
                                    .arg(q.z())));
        area += areaXZ(t);
    }
    const double expected = TrackFixtures::loopLength(centre) * width;
    QVERIFY2(std::abs(area - expected) <= 0.03 * expected,
             qPrintable(QStringLiteral("area %1, expected %2").arg(area).arg(expected)));
}

void TestTrackTriangulation::nearestVisibleVertex_data()
{
    betweenCircuits_data();
}

void TestTrackTriangulation::nearestVisibleVertex()
{
    auto [centre, left, right] = fetchedCircuit();
    // A point off the regular spacing and a NaN point among the candidates.
    right[7] = right[8] + (right[6] - right[8]) * 0.5f;
    right[20] = QVector3D(kNaN, kNaN, kNaN);
    // A[0] lies as far from B[0] as from B[3]: the larger index wins.
    const QList<QVector3D> square{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    const QList<QVector3D> diamond{{0, 0, -3}, {3, 0, 0}, {0, 0, 3}, {-3, 0, 0}};
    QCOMPARE(TrackTriangulation::nearestVisibleVertex(square, 0, diamond, 0, true), 3);
    QCOMPARE(plainNearestVisibleVertex(square, 0, diamond, 0, true), 3);

    const int m = int(right.size());
    for (int i = 0; i < left.size(); i += 7) {
        for (int hint : {0, i * m / int(left.size()), m - 3}) {
            QCOMPARE(TrackTriangulation::nearestVisibleVertex(left, i, right, hint, false),
                     plainNearestVisibleVertex(left, i, right, hint, false));
        }
        if (i % 70 == 0)
            QCOMPARE(TrackTriangulation::nearestVisibleVertex(left, i, right, 0, true),
                     plainNearestVisibleVertex(left, i, right, 0, true));
    }
}

void TestTrackTriangulation::containsDegenerate_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("z");
    QTest::addColumn<bool>("inside");
    QTest::newRow("on the line") << 0.5f << 0.0f << true;
    QTest::newRow("on the line beyond the ends") << 5.0f << 0.0f << true;
    QTest::newRow("beside the line") << 0.5f << 0.1f << false;
}

void TestTrackTriangulation::containsDegenerate()
{
    QFETCH(float, x);
    QFETCH(float, z);
    QFETCH(bool, inside);
    // Its x-z projection is a line: every l is 0 exactly on it and nowhere else.
    const Triangle line(QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(2, 0, 0));
    QCOMPARE(line.determinant, 0.0f);
    QCOMPARE(line.containsXZ(x, z), inside);
}

void TestTrackTriangulation::heightLookup_data()
{
    QTest::addColumn<QList<Triangle>>("triangles");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("hint");
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("hintAfter");

    // Eight triangles; the first and the sixth both cover (0.25, 0.25), at heights 1 and 6.
    QList<Triangle> ring;
    for (int k = 0; k < 8; ++k)
        ring.append(k == 1 || k == 6 ? level(0, 0, float(k)) : level(10.0f * float(k + 1), 0, float(k)));
    QTest::newRow("no hint: from the start") << ring << 0.25f << 0.25f << -1 << 1.0f << 1;
    QTest::newRow("hint 3: from 6") << ring << 0.25f << 0.25f << 3 << 6.0f << 6;
    QTest::newRow("hint 0: from 3, wrapping") << ring << 0.25f << 0.25f << 0 << 6.0f << 6;
    QTest::newRow("hint 6: from 1") << ring << 0.25f << 0.25f << 6 << 1.0f << 1;
    // A miss: the nearest vertex's height, and the hint stays. (55.5, 0) lies as far from the
    // fifth triangle's corner as from the sixth's; the one tried first wins.
    QTest::newRow("miss, tie, from the start") << ring << 55.5f << 0.0f << -1 << 4.0f << -1;
    QTest::newRow("miss, tie, from 5") << ring << 55.5f << 0.0f << 2 << 5.0f << 2;
    QTest::newRow("no triangles") << QList<Triangle>{} << 0.0f << 0.0f << 4 << kNaN << 4;
}

void TestTrackTriangulation::heightLookup()
{
    QFETCH(QList<Triangle>, triangles);
    QFETCH(float, x);
    QFETCH(float, z);
    QFETCH(int, hint);
    QFETCH(float, height);
    QFETCH(int, hintAfter);
    const float found = TrackTriangulation::surfaceHeight(triangles, x, z, hint);
    if (std::isnan(height))
        QVERIFY(std::isnan(found));
    else
        QCOMPARE(found, height);
    QCOMPARE(hint, hintAfter);
}

QTEST_APPLESS_MAIN(TestTrackTriangulation)
#include "tst_tracktriangulation.moc"
