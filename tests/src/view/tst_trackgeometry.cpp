/*
 * Checks how triangle lists become vertex and index buffers, and when the car path and track
 * surface meshes are rebuilt. Helpers turn the raw buffer bytes back into floats, indices and
 * triangle counts, which the tests compare with values worked out by hand. Rebuilds that follow a
 * change are queued, so those tests look at the mesh before and after running the event loop. Each
 * test builds its own objects; only the type registration done once at the start is shared.
 */
#include "car3dpath.h"
#include "track3dsurface.h"
#include "trackfixtures.h"
#include "trackgeometry.h"
#include "trackmap.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <limits>

using Qt3DCore::QAttribute;
using TrackTriangulation::Triangle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the bytes out, so the source needs no float alignment. The division drops an incomplete
// float at the end: 72 bytes give 18 values.
QList<float> floatsOf(const QByteArray &bytes)
{
    QList<float> values(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * sizeof(float));
    return values;
}

QList<quint32> indicesOf(const QByteArray &bytes)
{
    QList<quint32> values(bytes.size() / qsizetype(sizeof(quint32)));
    std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * sizeof(quint32));
    return values;
}

QByteArray vertexData(const Qt3DCore::QGeometry &geometry)
{
    // Attribute 0 is the position, but its buffer also holds the normals, so these bytes cover
    // both.
    return geometry.attributes().at(0)->buffer()->data();
}

// Counts the queued slot calls an object receives.
struct QueuedCallCounter : QObject
{
    explicit QueuedCallCounter(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt delivers a queued slot call as a MetaCall event; a direct call sends no event and is
        // not counted.
        if (event->type() == QEvent::MetaCall)
            ++count;
        // Returning true would swallow the event, and the rebuild being counted would never run.
        return false;
    }
    int count = 0;
};

int triangleCount(const Qt3DCore::QGeometry &geometry)
{
    // Three indices make a triangle. A result of 1 can also mean an empty mesh, which holds one
    // placeholder triangle.
    return int(geometry.attributes().at(2)->count() / 3);
}

// A track map whose surface is the band between two squares of sides 20 and 40 m.
void giveSurface(TrackMap &map, double size = 1)
{
    TrackMapInformation track;
    track.name = QStringLiteral("Square");
    // These are half sides: size 2 gives squares of 40 and 80 m, with the same number of triangles
    // but other vertices.
    const float a = float(10 * size), b = float(20 * size);
    track.trackInner = TrackFixtures::toGeographic({{-a, 0, -a}, {a, 0, -a}, {a, 0, a}, {-a, 0, a}});
    track.trackOuter = TrackFixtures::toGeographic({{-b, 0, -b}, {b, 0, -b}, {b, 0, b}, {-b, 0, b}});
    map.set_trackMapInformation(track);
    map.trackMapInformationUpdated();
}

} // namespace

class TestTrackGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buffers_data();
    void buffers();
    void attributes();
    void carPathRebuilds_data();
    void carPathRebuilds();
    void carPathSetters();
    void surfaceFollowsTrackMap();
};

void TestTrackGeometry::initTestCase()
{
    // Runs before the first test, so the types are registered by the time data rows and properties
    // use them.
    TrackTriangulation::registerTypes();
    qRegisterMetaType<CartesianCarPath>("CartesianCarPath");
}

void TestTrackGeometry::buffers_data()
{
    QTest::addColumn<QList<Triangle>>("triangles");
    QTest::addColumn<int>("kept");
    // The edges (4, 2, 0) and (0, 1, 3) have the cross product (6, -12, 4), so the face is not
    // level, yet the mesh is expected to carry the normal (0, 1, 0).
    const Triangle sloped(QVector3D(0, 0, 0), QVector3D(4, 2, 0), QVector3D(0, 1, 3));
    // One NaN coordinate is enough for the whole triangle to be dropped.
    const Triangle broken(QVector3D(float(kNaN), 0, 0), QVector3D(1, 0, 0), QVector3D(0, 0, 1));
    QTest::newRow("empty") << QList<Triangle>{} << 0;
    QTest::newRow("only NaN") << QList<Triangle>{broken, broken} << 0;
    QTest::newRow("one") << QList<Triangle>{sloped} << 1;
    QTest::newRow("NaN dropped, order kept")
        << QList<Triangle>{sloped, broken, TrackTriangulation::placeholderTriangle, sloped} << 3;
}

void TestTrackGeometry::buffers()
{
    QFETCH(QList<Triangle>, triangles);
    QFETCH(int, kept);
    TrackGeometry geometry;
    geometry.updateTriangles(triangles);
    QList<Triangle> expected;
    for (const Triangle &t : triangles) {
        if (t.isFinite())
            expected.append(t);
    }
    // Holds the filter above to the row's own count, so the expected list does not rest on
    // isFinite alone.
    QCOMPARE(expected.size(), kept);
    if (expected.isEmpty())
        expected.append(TrackTriangulation::placeholderTriangle);
    const qsizetype n = expected.size();

    const QByteArray vertices = vertexData(geometry);
    // Three corners of six floats, at four bytes each, make 72 bytes a triangle.
    QCOMPARE(vertices.size(), 72 * n);
    const QList<float> floats = floatsOf(vertices);
    for (qsizetype t = 0; t < n; ++t) {
        const QVector3D corners[3] = {expected.at(t).vertexA, expected.at(t).vertexB, expected.at(t).vertexC};
        for (int v = 0; v < 3; ++v) {
            // Corner 2 of triangle 1 starts at float (3 + 2) * 6 = 30: position in 30 to 32,
            // normal in 33 to 35.
            const qsizetype at = (3 * t + v) * 6;
            QCOMPARE(QVector3D(floats.at(at), floats.at(at + 1), floats.at(at + 2)), corners[v]);
            QCOMPARE(QVector3D(floats.at(at + 3), floats.at(at + 4), floats.at(at + 5)), QVector3D(0, 1, 0));
        }
    }
    const QList<quint32> indices = indicesOf(geometry.attributes().at(2)->buffer()->data());
    QCOMPARE(indices.size(), 3 * n);
    // Corners are not shared between triangles, so the indices simply count up, and all three
    // attributes have the same count.
    for (qsizetype i = 0; i < indices.size(); ++i)
        QCOMPARE(indices.at(i), quint32(i));
    for (QAttribute *attribute : geometry.attributes())
        QCOMPARE(attribute->count(), uint(3 * n));
}

void TestTrackGeometry::attributes()
{
    TrackGeometry geometry;
    const QList<QAttribute *> attributes = geometry.attributes();
    QCOMPARE(attributes.size(), 3);
    const QAttribute *position = attributes.at(0);
    const QAttribute *normal = attributes.at(1);
    const QAttribute *index = attributes.at(2);
    QCOMPARE(position->name(), QAttribute::defaultPositionAttributeName());
    QCOMPARE(normal->name(), QAttribute::defaultNormalAttributeName());
    QCOMPARE(position->attributeType(), QAttribute::VertexAttribute);
    QCOMPARE(normal->attributeType(), QAttribute::VertexAttribute);
    QCOMPARE(index->attributeType(), QAttribute::IndexAttribute);
    QCOMPARE(position->vertexBaseType(), QAttribute::Float);
    QCOMPARE(normal->vertexBaseType(), QAttribute::Float);
    QCOMPARE(index->vertexBaseType(), QAttribute::UnsignedInt);
    QCOMPARE(position->vertexSize(), 3u);
    QCOMPARE(normal->vertexSize(), 3u);
    QCOMPARE(index->vertexSize(), 1u);
    QCOMPARE(position->byteOffset(), 0u);
    // Position and normal are interleaved: the normal follows three floats, 12 bytes, and the next
    // vertex starts after 24.
    QCOMPARE(normal->byteOffset(), 12u);
    QCOMPARE(position->byteStride(), 24u);
    QCOMPARE(normal->byteStride(), 24u);
    QCOMPARE(index->byteStride(), 0u);
    QCOMPARE(position->buffer(), normal->buffer());
    QVERIFY(index->buffer() != position->buffer());
    // As the buffer's parent, the geometry deletes it.
    QCOMPARE(position->buffer()->parent(), &geometry);
    // A new geometry holds the placeholder triangle.
    QCOMPARE(floatsOf(vertexData(geometry)).mid(6, 3), (QList<float>{0, 0, 0.01f}));
    QCOMPARE(floatsOf(vertexData(geometry)).mid(12, 3), (QList<float>{0.01f, 0, 0}));
    QCOMPARE(index->count(), 3u);
}

void TestTrackGeometry::carPathRebuilds_data()
{
    QTest::addColumn<CartesianCarPath>("path");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("triangles");
    const CartesianCarPath straight{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // Three points make two segments of two triangles each, hence 4. The rows with 1 end up with
    // the placeholder.
    QTest::newRow("path and width") << straight << 2.0 << 4;
    QTest::newRow("width 0") << straight << 0.0 << 1;
    QTest::newRow("negative width") << straight << -1.0 << 1;
    QTest::newRow("NaN width") << straight << kNaN << 1;
    QTest::newRow("empty path") << CartesianCarPath{} << 2.0 << 1;
}

void TestTrackGeometry::carPathRebuilds()
{
    QFETCH(CartesianCarPath, path);
    QFETCH(double, width);
    QFETCH(int, triangles);
    Car3DPath car;
    QueuedCallCounter rebuilds(&car);
    // Setting the value a new object already has schedules nothing: width 0 or an empty path
    // leaves one call, while the NaN row expects two, as NaN != 0 is true.
    car.set_pathWidth(width);
    car.set_cartesianCarPath(path);
    // Each change schedules one rebuild; both run on the next turn, from the final values.
    const int changes = (width != 0 ? 1 : 0) + (path.isEmpty() ? 0 : 1);
    QCOMPARE(triangleCount(car), 1);
    QCoreApplication::processEvents();
    QCOMPARE(rebuilds.count, changes);
    QCOMPARE(triangleCount(car), triangles);
    // The same values again schedule nothing.
    car.set_pathWidth(width == width ? width : 5.0);
    car.set_cartesianCarPath(path);
    QCoreApplication::processEvents();
    // width == width is false only for NaN. That row has just changed to 5.0 and goes from 2 calls
    // to 3; the others stay put.
    QCOMPARE(rebuilds.count, changes + (width == width ? 0 : 1));
    // Float 2 is the z of the first vertex. The path runs along x, so the ribbon spreads in z:
    // width 2 puts this edge at -1.
    if (triangles > 1)
        QCOMPARE(floatsOf(vertexData(car)).at(2), -float(width) / 2);
}

void TestTrackGeometry::carPathSetters()
{
    Car3DPath car;
    QSignalSpy paths(&car, &Car3DPath::cartesianCarPathChanged);
    QSignalSpy widths(&car, &Car3DPath::pathWidthChanged);
    const CartesianCarPath path{{0, 0, 0}, {1, 0, 0}};
    QVERIFY(car.set_cartesianCarPath(path));
    QVERIFY(!car.set_cartesianCarPath(path));
    QVERIFY(car.set_pathWidth(2));
    QVERIFY(!car.set_pathWidth(2));
    // A NaN never equals, not even in the list just stored.
    QVERIFY(car.set_pathWidth(kNaN));
    QVERIFY(car.set_pathWidth(kNaN));
    const CartesianCarPath gap{{0, 0, 0}, {float(kNaN), 0, 0}};
    QVERIFY(car.set_cartesianCarPath(gap));
    QVERIFY(car.set_cartesianCarPath(car.cartesianCarPath()));
    // Accepted were the path, the gap and the gap again, and for the width 2 and NaN twice;
    // refused calls emit nothing.
    QCOMPARE(paths.count(), 3);
    QCOMPARE(widths.count(), 3);
    // Through the property as through the setter.
    QVERIFY(car.setProperty("pathWidth", 3.0));
    QCOMPARE(widths.count(), 4);
}

void TestTrackGeometry::surfaceFollowsTrackMap()
{
    TrackMap first;
    giveSurface(first);
    // The band has four sides, each a quad of two triangles.
    QCOMPARE(first.trackSurfaceTriangles().size(), 8);
    TrackMap empty;

    Track3DSurface surface;
    surface.set_trackMapQObject(&empty);
    QCOMPARE(triangleCount(surface), 1);
    // The triangles show at once on attaching, before any queued update.
    QVERIFY(surface.set_trackMapQObject(&first));
    QCOMPARE(triangleCount(surface), 8);
    QCOMPARE(floatsOf(vertexData(surface)).mid(0, 3).size(), 3);

    // Changes follow one event-loop turn later.
    TrackMapInformation none;
    first.set_trackMapInformation(none);
    first.trackMapInformationUpdated();
    // The update is still queued, so the old mesh remains.
    QCOMPARE(triangleCount(surface), 8);
    QCoreApplication::processEvents();
    QCOMPARE(triangleCount(surface), 1);

    // Re-pointed at another map, the first no longer reaches the mesh.
    TrackMap second;
    giveSurface(second, 2);
    surface.set_trackMapQObject(&second);
    // Both maps give 8 triangles, so only the vertex bytes can tell whose mesh is shown.
    const QByteArray secondMesh = vertexData(surface);
    QCOMPARE(triangleCount(surface), 8);
    // The first map was emptied above, so this is a real change that would replace the mesh if it
    // were still connected.
    giveSurface(first);
    QCoreApplication::processEvents();
    QCOMPARE(vertexData(surface), secondMesh);

    // Something else detaches and keeps the mesh.
    QObject stranger;
    QVERIFY(surface.setProperty("trackMapQObject", QVariant::fromValue<QObject *>(&stranger)));
    // Emptying the map would shrink the mesh to the placeholder if the surface still followed it.
    second.set_trackMapInformation(none);
    second.trackMapInformationUpdated();
    QCoreApplication::processEvents();
    QCOMPARE(vertexData(surface), secondMesh);
}

QTEST_MAIN(TestTrackGeometry)
#include "tst_trackgeometry.moc"
