// The line plot's vertex encoders: colour packing, device coordinates, the shared line strip with
// its transparent bridges, and the glow band's triangles.
#include "lineplotvertexdata.h"

#include <QQuickItem>
#include <QtTest>

#include <cmath>

namespace {

// One encoded vertex in a form that can be read in a test table. The edge stays 0 for line strips,
// which carry three floats per vertex, so their expected rows can leave it out and still compare
// equal.
struct Vertex
{
    // decode() undoes the mapping with the fixed W and H, so these are true pixels when the item
    // under test is W by H. The rows with a zero dimension expect no vertices, so nothing is
    // converted back with the wrong size.
    float x; // item pixels, converted back from device coordinates
    float y;
    quint32 color;
    float edge = 0;
};

using Vertices = QList<Vertex>;
// The item size assumed by decode(). A test item that yields vertices must have exactly this size,
// or the decoded positions are scaled wrongly.
constexpr float W = 200, H = 100;

// Reads x, y and the colour word from each group of floats, and the edge when there are four.
// Device y grows upwards and item y downwards, hence the flipped sign: y 0.5 becomes (1 - 0.5) / 2
// * 100 = 25, while x -0.5 becomes 50.
Vertices decode(const std::vector<float> &array, int floatsPerVertex)
{
    Vertices out;
    // The bound takes whole vertices. Leftover floats at the end are dropped without a failure, so
    // a count that is off by less than one vertex does not show here.
    for (std::size_t i = 0; i + floatsPerVertex <= array.size(); i += floatsPerVertex) {
        Vertex v{(array[i] + 1) / 2 * W, (1 - array[i + 1]) / 2 * H, colorWordOfFloat(array[i + 2])};
        if (floatsPerVertex == 4)
            v.edge = array[i + 3];
        out.append(v);
    }
    return out;
}

// The failure message for the vertex comparisons. Colours are printed as eight hex digits padded
// with zeros, so the words read like the constants in the tables.
QString describe(const Vertices &vertices)
{
    QStringList parts;
    for (const Vertex &v : vertices)
        parts << QStringLiteral("(%1, %2, %3, %4)").arg(v.x).arg(v.y).arg(v.color, 8, 16, QLatin1Char('0')).arg(v.edge);
    return parts.join(QLatin1Char(' '));
}

// Positions get a small tolerance because they have been to device coordinates and back in single
// precision. Colour and edge were copied, not computed, so they must match exactly.
bool near(const Vertices &actual, const Vertices &expected)
{
    // Checked first, since the loop indexes both lists by the actual length.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const Vertex &a = actual[i], &e = expected[i];
        if (std::abs(a.x - e.x) > 1e-3f || std::abs(a.y - e.y) > 1e-3f || a.color != e.color || a.edge != e.edge)
            return false;
    }
    return true;
}

} // namespace

// Lets Vertices serve as a column type in the data tables. It has to stand outside the unnamed
// namespace, because the macro specialises a template of the global one.
Q_DECLARE_METATYPE(Vertices)

class tst_LinePlotVertexData : public QObject
{
    Q_OBJECT

private slots:
    void packColor_data();
    void packColor();
    void colourWordSurvivesTheStrip();
    void pixelToNdc_data();
    void pixelToNdc();
    void lineStrip_data();
    void lineStrip();
    void glowBand_data();
    void glowBand();
};

void tst_LinePlotVertexData::packColor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<quint32>("word");
    QTest::newRow("opaque (18, 52, 86)") << QColor(18, 52, 86) << quint32(0x123456FF);
    QTest::newRow("opaque red") << QColor(Qt::red) << quint32(0xFF0000FF);
    QTest::newRow("each byte its own") << QColor(1, 2, 3, 4) << quint32(0x01020304);
    QTest::newRow("transparent marks bridges") << QColor(Qt::transparent) << quint32(0);
    // 0.3 of 255 is 76.5, and the expected last byte 0x4D is 77: the alpha is rounded, not cut
    // off.
    QTest::newRow("alpha 0.3") << [] {
        QColor c(Qt::white);
        c.setAlphaF(0.3f);
        return c;
    }() << quint32(0xFFFFFF4D);
}

void tst_LinePlotVertexData::packColor()
{
    QFETCH(QColor, color);
    QFETCH(quint32, word);
    QCOMPARE(packColorRgba(color), word);
    // The word travels in a float slot of the vertex array, so the conversion there and back must
    // keep every bit, whatever number the bits would spell as a float.
    QCOMPARE(colorWordOfFloat(colorWordAsFloat(word)), word);
}

void tst_LinePlotVertexData::colourWordSurvivesTheStrip()
{
    // (255, 128, 0, 1) is a signalling NaN as a float: a slot that went through float arithmetic or
    // an x87 load would come back quieted, a different colour.
    const QColor nanColour(255, 128, 0, 1);
    // Red 0xFF and the top bit of green fill the sign and exponent, and alpha 1 keeps the mantissa
    // from being zero. Quieting sets bit 22, which would turn 0xFF800001 into 0xFFC00001 and green
    // 128 into 192.
    QCOMPARE(packColorRgba(nanColour), quint32(0xFF800001));
    QQuickItem item;
    item.setSize({W, H});
    std::vector<float> strip;
    appendLineStripSeries(&item, std::vector<float>{10, 10, 20, 20}, nanColour, strip);
    const Vertices vertices = decode(strip, 3);
    // Two points and their two transparent end copies. The colour under test is therefore at
    // indices 1 and 2.
    QCOMPARE(vertices.size(), 4);
    QCOMPARE(vertices[1].color, quint32(0xFF800001));
    QCOMPARE(vertices[2].color, quint32(0xFF800001));
}

void tst_LinePlotVertexData::pixelToNdc_data()
{
    QTest::addColumn<QPointF>("pixel");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("ndc");
    QTest::newRow("top left") << QPointF(0, 0) << QSizeF(200, 100) << QPointF(-1, 1);
    QTest::newRow("bottom right") << QPointF(200, 100) << QSizeF(200, 100) << QPointF(1, -1);
    // 50 of 200 is a quarter, so x is 2 * 0.25 - 1 = -0.5. 25 of 100 is a quarter from the top, so
    // y is 1 - 2 * 0.25 = 0.5.
    QTest::newRow("a quarter in") << QPointF(50, 25) << QSizeF(200, 100) << QPointF(-0.5, 0.5);
    // A size that cannot be divided by must give the centre of the device range, not an infinity
    // or a NaN.
    QTest::newRow("zero width") << QPointF(50, 25) << QSizeF(0, 100) << QPointF(0, 0);
    QTest::newRow("negative height") << QPointF(50, 25) << QSizeF(200, -1) << QPointF(0, 0);
}

void tst_LinePlotVertexData::pixelToNdc()
{
    QFETCH(QPointF, pixel);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, ndc);
    // The leading colons are needed: inside this class the plain name finds the test slot, which
    // hides the free function.
    const NdcPoint p = ::pixelToNdc(float(pixel.x()), float(pixel.y()), float(size.width()), float(size.height()));
    QCOMPARE(p, (NdcPoint{float(ndc.x()), float(ndc.y())}));
}

void tst_LinePlotVertexData::lineStrip_data()
{
    QTest::addColumn<QList<std::vector<float>>>("series");
    QTest::addColumn<QSizeF>("itemSize");
    QTest::addColumn<Vertices>("expected");
    // The packed words of the two entries of colours in lineStrip(), in the same order. Change one
    // and the other has to follow.
    const quint32 a = 0x123456FF, b = 0xFF0000FF;
    // Each series is framed by transparent copies of its ends: the segment from one series to the
    // next runs between two transparent vertices.
    QTest::newRow("two series") << QList<std::vector<float>>{{10, 20, 30, 40, 50, 60}, {70, 80, 90, 10}} << QSizeF(W, H)
                                << Vertices{{10, 20, 0}, {10, 20, a}, {30, 40, a}, {50, 60, a}, {50, 60, 0},
                                            {70, 80, 0}, {70, 80, b}, {90, 10, b}, {90, 10, 0}};
    // Three vertices at one place form segments of no length, so the strip may hold them without
    // showing anything.
    QTest::newRow("one point draws nothing")
        << QList<std::vector<float>>{{10, 20}} << QSizeF(W, H) << Vertices{{10, 20, 0}, {10, 20, a}, {10, 20, 0}};
    QTest::newRow("no points") << QList<std::vector<float>>{{}} << QSizeF(W, H) << Vertices{};
    QTest::newRow("half a point is none") << QList<std::vector<float>>{{10}} << QSizeF(W, H) << Vertices{};
    QTest::newRow("a trailing half point is dropped")
        << QList<std::vector<float>>{{10, 20, 30}} << QSizeF(W, H) << Vertices{{10, 20, 0}, {10, 20, a}, {10, 20, 0}};
    // pixelToNdc() would put each point of such an item at (0, 0). The strip must stay empty
    // instead.
    QTest::newRow("item of zero width") << QList<std::vector<float>>{{10, 20, 30, 40}} << QSizeF(0, H) << Vertices{};
    QTest::newRow("item of zero height") << QList<std::vector<float>>{{10, 20, 30, 40}} << QSizeF(W, 0) << Vertices{};
}

void tst_LinePlotVertexData::lineStrip()
{
    QFETCH(QList<std::vector<float>>, series);
    QFETCH(QSizeF, itemSize);
    QFETCH(Vertices, expected);
    // One colour per series, so a row of the table can hold two series at most.
    const QColor colours[] = {QColor(18, 52, 86), QColor(Qt::red)};
    QQuickItem item;
    item.setSize(itemSize);
    // Shared by all series of the row and appended to in turn, which is what puts the bridge
    // vertices of neighbouring series next to each other.
    std::vector<float> strip;
    for (qsizetype i = 0; i < series.size(); ++i)
        appendLineStripSeries(&item, series[i], colours[i], strip);
    const Vertices actual = decode(strip, 3);
    QVERIFY2(near(actual, expected), qPrintable(describe(actual)));
}

void tst_LinePlotVertexData::glowBand_data()
{
    QTest::addColumn<std::vector<float>>("points");
    QTest::addColumn<float>("halfWidth");
    QTest::addColumn<QSizeF>("itemSize");
    QTest::addColumn<Vertices>("expected");
    // The packed form of the colour that glowBand() passes in. Each segment below is two
    // triangles, A-, A+, B- and A+, B+, B-, which share the diagonal from A+ to B-.
    const quint32 c = 0x123456FF;
    // The normal of a rightward segment points down (y grows downwards): edge -1 lies below A.
    QTest::newRow("rightward segment") << std::vector<float>{10, 50, 20, 50} << 4.5f << QSizeF(W, H)
                                       << Vertices{{10, 54.5f, c, -1}, {10, 45.5f, c, 1}, {20, 54.5f, c, -1},
                                                   {10, 45.5f, c, 1},  {20, 45.5f, c, 1}, {20, 54.5f, c, -1}};
    // About 3.18 pixels in x and in y, so the corner at (30, 10) gets (26.82, 13.18) and (33.18,
    // 6.82), each 4.5 from the centre. A full mitre would reach 4.5 * sqrt(2), about 6.36.
    const float j = 4.5f / std::sqrt(2.0f); // the corner's offset, not lengthened for the angle
    // Both segments use the same two corner vertices, so the band has neither a gap nor an overlap
    // at the bend.
    QTest::newRow("right-angle join") << std::vector<float>{10, 10, 30, 10, 30, 30} << 4.5f << QSizeF(W, H)
                                      << Vertices{
                                             {10, 14.5f, c, -1},      {10, 5.5f, c, 1},       {30 - j, 10 + j, c, -1},
                                             {10, 5.5f, c, 1},        {30 + j, 10 - j, c, 1}, {30 - j, 10 + j, c, -1},
                                             {30 - j, 10 + j, c, -1}, {30 + j, 10 - j, c, 1}, {25.5f, 30, c, -1},
                                             {30 + j, 10 - j, c, 1},  {34.5f, 30, c, 1},      {25.5f, 30, c, -1}};
    // Closer than max(0.3 w, 1.5) pixels to the last kept point: thinned, but the last point stays.
    QTest::newRow("thinning keeps first and last")
        << std::vector<float>{10, 50, 10.5f, 50, 11, 50.2f, 11.2f, 50} << 4.5f << QSizeF(W, H)
        << Vertices{{10, 54.5f, c, -1}, {10, 45.5f, c, 1},    {11.2f, 54.5f, c, -1},
                    {10, 45.5f, c, 1},  {11.2f, 45.5f, c, 1}, {11.2f, 54.5f, c, -1}};
    // The middle point is 0.5 from the first and is thinned away. What remains is a segment from a
    // point to itself, which has no direction to take a normal from.
    QTest::newRow("coincident ends add nothing")
        << std::vector<float>{10, 50, 10.5f, 50, 10, 50} << 4.5f << QSizeF(W, H) << Vertices{};
    QTest::newRow("one point") << std::vector<float>{10, 50} << 4.5f << QSizeF(W, H) << Vertices{};
    QTest::newRow("zero half-width") << std::vector<float>{10, 50, 20, 50} << 0.0f << QSizeF(W, H) << Vertices{};
    QTest::newRow("item of zero height") << std::vector<float>{10, 50, 20, 50} << 4.5f << QSizeF(W, 0) << Vertices{};
}

void tst_LinePlotVertexData::glowBand()
{
    QFETCH(std::vector<float>, points);
    QFETCH(float, halfWidth);
    QFETCH(QSizeF, itemSize);
    QFETCH(Vertices, expected);
    QQuickItem item;
    item.setSize(itemSize);
    std::vector<float> band;
    appendGlowBand(&item, points, QColor(18, 52, 86), halfWidth, band);
    // Four floats per vertex here: the band carries the edge coordinate as well.
    const Vertices actual = decode(band, 4);
    QVERIFY2(near(actual, expected), qPrintable(describe(actual)));
}

QTEST_MAIN(tst_LinePlotVertexData)
#include "tst_lineplotvertexdata.moc"
