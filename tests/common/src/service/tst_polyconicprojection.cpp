/*
 * Checks the polyconic projection in both directions. The forward one, projectPolyconic, is
 * compared with PROJ to within a millimetre at points around several origins, and that test is
 * skipped where PROJ is not built in. The inverse, geographicFromLocal, has no outside reference:
 * its result is projected forward again and compared with the starting point, so those rows rely
 * on the forward projection being right.
 */
#include "geometry.h"

#include <QTest>

#include <cmath>

#ifdef PELLARIS_HAVE_PROJ
#include <proj.h>
#endif

namespace {

struct Circuit
{
    const char *name;
    double latitude;
    double longitude;
};

// Start lines of a few circuits, written down by hand, on both hemispheres and both sides of
// Greenwich.
constexpr Circuit kCircuits[] = {
    {"Pukekohe", -37.2152, 174.9166},
    {"Mount Panorama", -33.4478, 149.5571},
    {"Silverstone", 52.0706, -1.0174},
    {"Spa-Francorchamps", 50.4372, 5.9714},
};

// Points up to 10 km out: (north, east) in degrees.
constexpr double kOffsets[][2] = {{0, 0}, {0.09, 0}, {-0.09, 0}, {0, 0.12}, {0, -0.12}, {0.06, 0.08}, {-0.063, -0.07}};

} // namespace

class TestPolyconicProjection : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithProj_data()
    {
        QTest::addColumn<double>("originLatitude");
        QTest::addColumn<double>("originLongitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // Each circuit is the origin for all seven offsets, 28 rows in total. The offset of zero
        // projects the origin itself.
        for (const Circuit &c : kCircuits)
            for (const auto &offset : kOffsets)
                QTest::addRow("%s %+.3f %+.3f", c.name, offset[0], offset[1])
                    << c.latitude << c.longitude << c.latitude + offset[0] << c.longitude + offset[1];
    }
    void agreesWithProj()
    {
#ifndef PELLARIS_HAVE_PROJ
        QSKIP("PROJ is not installed");
#else
        QFETCH(double, originLatitude);
        QFETCH(double, originLongitude);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        PJ_CONTEXT *context = proj_context_create();
        // 17 significant digits carry a double over unchanged. With the six that arg uses by
        // default, 174.9166 would become 174.917, some 35 m away.
        const QByteArray definition = QStringLiteral("+proj=poly +ellps=WGS84 +lat_0=%1 +lon_0=%2 +x_0=0 +y_0=0")
                                          .arg(originLatitude, 0, 'g', 17)
                                          .arg(originLongitude, 0, 'g', 17)
                                          .toLatin1();
        PJ *projection = proj_create(context, definition.constData());
        QVERIFY(projection);
        // PROJ takes longitude before latitude and both in radians, while projectPolyconic takes
        // latitude first and degrees.
        const PJ_COORD in = proj_coord(proj_torad(longitude), proj_torad(latitude), 0, 0);
        const PJ_COORD out = proj_trans(projection, PJ_FWD, in);
        proj_destroy(projection);
        proj_context_destroy(context);

        const QPointF ours = projectPolyconic(originLatitude, originLongitude, latitude, longitude);
        // Metres, so the limit is one millimetre. A NaN fails too, since its comparison is false.
        QVERIFY2(std::abs(ours.x() - out.xy.x) < 1e-3, qPrintable(QString::number(ours.x() - out.xy.x)));
        QVERIFY2(std::abs(ours.y() - out.xy.y) < 1e-3, qPrintable(QString::number(ours.y() - out.xy.y)));
#endif
    }

    void inverseSearch_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("yError");
        // The latitude is found first along the origin's meridian; walking east afterwards moves
        // the projected y by the polyconic curvature, which the search does not go back for.
        QTest::newRow("1 km east") << 1000.0 << 0.0 << -0.0744;
        // The error grows with the square of the distance east, about x² · tan(latitude) / (2 ·
        // 6388 km): 0.0744 m at 1 km and nine times that at 3 km. Due south there is no eastward
        // walk and no error.
        QTest::newRow("3 km east") << 3000.0 << 0.0 << -0.6694;
        QTest::newRow("5 km west, 5 km north") << -5000.0 << 5000.0 << -1.8565;
        QTest::newRow("2 km south") << 0.0 << -2000.0 << 0.0;
    }
    void inverseSearch()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, yError);
        const double originLatitude = -43.53990943391902;
        const double originLongitude = 172.63666011542912;
        const GeographicPosition p = geographicFromLocal(originLatitude, originLongitude, x, y);
        const QPointF back = projectPolyconic(originLatitude, originLongitude, p.latitude, p.longitude);
        QVERIFY2(std::abs(back.x() - x) < 1e-4, qPrintable(QString::number(back.x() - x, 'g', 10)));
        // The known error is expected exactly, not merely tolerated. A search that also corrected
        // y would fail these rows until their yError is changed.
        QVERIFY2(std::abs((back.y() - y) - yError) < 1e-4, qPrintable(QString::number(back.y() - y, 'g', 10)));
    }

    void inverseGivesTheOriginForNoTarget()
    {
        // NAN is a float, and the cast makes both pairs the same type, which the braced list
        // needs.
        for (const auto &[x, y] : {std::pair{0.0, 0.0}, std::pair{double(NAN), double(NAN)}}) {
            const GeographicPosition p = geographicFromLocal(-43.5, 172.6, x, y);
            QCOMPARE(p.latitude, -43.5);
            QCOMPARE(p.longitude, 172.6);
        }
    }
};

QTEST_GUILESS_MAIN(TestPolyconicProjection)
#include "tst_polyconicprojection.moc"
