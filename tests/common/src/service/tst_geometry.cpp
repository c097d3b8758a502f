/*
 * Checks the axis tick calculation, the segment intersection and the projections to local and flat
 * coordinates. Ticks and intersections are table-driven: a _data slot fills the rows, and Qt Test
 * runs the slot of the matching name once for each row, which fetches its columns by name. The
 * projection has fixed cases instead. Refused input is recognised by its result: a step of 0,
 * false, NaN coordinates or a null point.
 */
#include "axisticks.h"
#include "geometry.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
const double notANumber = std::numeric_limits<double>::quiet_NaN();
}

class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    void axisTicks_data();
    void axisTicks();
    void noAxisTicks_data();
    void noAxisTicks();
    void segments_data();
    void segments();
    void projection();
};

void TestGeometry::axisTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("firstTick");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("stepPixels");
    QTest::addColumn<int>("exponent");

    // The limit applies to range / step: 10 / 1 = 10 is accepted although 11 multiples, 0 to 10,
    // lie in the range.
    QTest::newRow("0..10") << 0.0 << 10.0 << 50.0 << 10 << 1.0 << 0.0 << 0.0 << 50.0 << 0;
    // 0.84 / 5 = 0.168 goes up to the step 0.2; the first multiple after 0.13 is 0.2, which lies
    // (0.2 - 0.13) * 100 = 7 pixels in.
    QTest::newRow("0.13..0.97") << 0.13 << 0.97 << 100.0 << 5 << 0.2 << 0.2 << 7.0 << 20.0 << -2;
    // -37 goes up to the multiple 0, not down to -100, so the offset is 37 * 2 = 74 pixels.
    QTest::newRow("negative range") << -37.0 << 412.0 << 2.0 << 8 << 100.0 << 0.0 << 74.0 << 200.0 << 2;
    // A step of 20 would give 190 / 20 = 9.5, over the limit of 8; 25 gives 7.6.
    QTest::newRow("step 25") << 0.0 << 190.0 << 1.0 << 8 << 25.0 << 0.0 << 0.0 << 25.0 << 0;
    QTest::newRow("off origin") << 1003.0 << 1017.0 << 10.0 << 10 << 2.0 << 1004.0 << 10.0 << 20.0 << -1;
}

void TestGeometry::axisTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, pixelsPerUnit);
    QFETCH(int, maxTicks);
    const AxisTicks ticks = calculateAxisTicks(min, max, pixelsPerUnit, maxTicks);
    QTEST(ticks.step, "step");
    QFETCH(double, firstTick);
    QFETCH(double, offset);
    // QCOMPARE on doubles has a relative tolerance, which leaves no slack at an expected 0; hence
    // the absolute bounds.
    QVERIFY(std::abs(ticks.firstTick - firstTick) < 1e-9);
    QVERIFY(std::abs(ticks.firstTickOffset - offset) < 1e-6);
    QTEST(ticks.stepPixels, "stepPixels");
    QTEST(ticks.labelExponent, "exponent");
    // No tolerance here: rounding must not put the first tick even slightly before the start of
    // the axis.
    QVERIFY(ticks.firstTick >= min);
}

void TestGeometry::noAxisTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<int>("maxTicks");
    QTest::newRow("101 ticks") << 0.0 << 10.0 << 10.0 << 101;
    QTest::newRow("empty range") << 5.0 << 5.0 << 10.0 << 10;
    QTest::newRow("reversed") << 6.0 << 5.0 << 10.0 << 10;
    QTest::newRow("no pixels") << 0.0 << 10.0 << 0.0 << 10;
    QTest::newRow("0 ticks") << 0.0 << 10.0 << 10.0 << 0;
    QTest::newRow("notANumber") << notANumber << 10.0 << 10.0 << 10;
    QTest::newRow("infinite") << 0.0 << std::numeric_limits<double>::infinity() << 10.0 << 10;
}

void TestGeometry::noAxisTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, pixelsPerUnit);
    QFETCH(int, maxTicks);
    const AxisTicks ticks = calculateAxisTicks(min, max, pixelsPerUnit, maxTicks);
    QCOMPARE(ticks.step, 0.0);
    QCOMPARE(ticks.labelExponent, -1);
}

void TestGeometry::segments_data()
{
    // Eight numbers: x and y of both ends of the first segment, then of the second.
    QTest::addColumn<QList<double>>("points");
    QTest::addColumn<bool>("meets");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("cross") << QList<double>{0, 0, 2, 2, 0, 2, 2, 0} << true << 1.0 << 1.0;
    QTest::newRow("touch at end") << QList<double>{0, 0, 1, 1, 1, 1, 2, 0} << true << 1.0 << 1.0;
    QTest::newRow("T at end of second") << QList<double>{0, 0, 4, 0, 2, 3, 2, 0} << true << 2.0 << 0.0;
    // The segments share x from 1 to 2, so there is no single point to return; this counts as not
    // meeting.
    QTest::newRow("collinear overlap") << QList<double>{0, 0, 2, 0, 1, 0, 3, 0} << false << 0.0 << 0.0;
    QTest::newRow("parallel") << QList<double>{0, 0, 2, 0, 0, 1, 2, 1} << false << 0.0 << 0.0;
    // The lines y = x and y = 3 - x cross at (1.5, 1.5), beyond the ends at (1, 1) and (2, 1).
    QTest::newRow("short of each other") << QList<double>{0, 0, 1, 1, 3, 0, 2, 1} << false << 0.0 << 0.0;
    QTest::newRow("notANumber") << QList<double>{0, 0, 2, 2, 0, 2, notANumber, 0} << false << 0.0 << 0.0;
}

void TestGeometry::segments()
{
    QFETCH(QList<double>, points);
    QFETCH(bool, meets);
    const auto &p = points;
    double x = 0;
    double y = 0;
    QCOMPARE(segmentIntersection(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &x, &y), meets);
    // The output pointers may be left out; the answer must not depend on them.
    QCOMPARE(segmentIntersection(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]), meets);
    if (meets) {
        QTEST(x, "x");
        QTEST(y, "y");
    }
    // The point form works in the x-z plane and ignores y.
    double outX = 0;
    double outZ = 0;
    const TrackCoordinate a(p[0], 99, p[1]);
    QCOMPARE(a.segmentIntersectionXZ({p[2], -5, p[3]}, {p[4], 0, p[5]}, {p[6], 7, p[7]}, &outX, &outZ), meets);
    if (meets) {
        QCOMPARE(outX, x);
        QCOMPARE(outZ, y);
    }
}

void TestGeometry::projection()
{
    const TrackCoordinate origin(11.5, 520.0, 48.1);
    QCOMPARE(projectToLocalCoordinates(origin, origin), QVector3D(0, 0, 0));

    // A NaN in the origin's height alone makes all three components NaN, not just y.
    const QVector3D nanResult = projectToLocalCoordinates(TrackCoordinate(11.5, notANumber, 48.1), origin);
    QVERIFY(std::isnan(nanResult.x()) && std::isnan(nanResult.y()) && std::isnan(nanResult.z()));

    // 0.001 degrees of latitude north is about 111 m; the scene puts north at negative z, height on y.
    const QVector3D north = projectToLocalCoordinates(origin, TrackCoordinate(11.5, 530.0, 48.101));
    QVERIFY(std::abs(north.x()) < 1e-3);
    QCOMPARE(north.y(), 10.0f);
    QVERIFY(north.z() < -111.0f && north.z() > -111.4f);
    const QVector3D east = projectToLocalCoordinates(origin, TrackCoordinate(11.501, 520.0, 48.1));
    // A degree of longitude shrinks with the cosine of the latitude: 111.3 m * cos(48.1°) is about
    // 74.3 m.
    QVERIFY(east.x() > 74.0f && east.x() < 74.6f);

    // On the equator a longitude difference is an arc of the equator.
    const QPointF equator = projectPolyconic(0, 0, 0, 1);
    // The arguments are latitude and longitude of the origin, then of the point; one degree gives
    // about 111319.5.
    QVERIFY(std::abs(equator.x() - 6378137.0 * 0.017453292519943295) < 1e-6);
    QCOMPARE(equator.y(), 0.0);
    // 1e-7 degrees past the pole is refused with a null point, while an excess of 1e-13, as
    // rounding can leave, is accepted below.
    QCOMPARE(projectPolyconic(0, 0, 90.0000001, 0), QPointF());
    QCOMPARE(projectPolyconic(0, 0, 10, 600), QPointF());
    QVERIFY(projectPolyconic(0, 0, 90.0000000000001, 0).y() > 9.9e6);
}

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
