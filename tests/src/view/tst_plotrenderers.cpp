// The plot renderers of the line plot's series and of the scatter plot drawn for real (Xvfb,
// Mesa's software OpenGL) and read back: colours, blending over what is already drawn, scissors,
// shaders that are missing, buffer growth, the GL state left behind, and one plot item in a window
// composited over a painted background.
#include "glrenderharness.h"
#include "lineplotlinesrenderer.h"
#include "lineplotvertexdata.h"
#include "messagecatcher.h"
#include "scatterframedata.h"
#include "scatterplotrenderer.h"

#include <QOpenGLFunctions>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickView>
#include <QtTest>

namespace {

// Items and framebuffers share this size by default, so one item unit is one pixel. Pixel n spans
// n to n + 1 with its centre at n + 0.5, which is why most test lines lie at rows such as 50.5.
constexpr int W = 200, H = 100;
const QSize itemSize(W, H);

// x, y, then r, g, b, a premultiplied; -1 accepts any value of that channel.
using Probe = QList<int>;
using Probes = QList<Probe>;

// Adds one line vertex of three floats: device x, device y, and the packed colour carried in the
// bits of a float. The last is a bit pattern, not a number to calculate with.
void appendVertex(std::vector<float> &array, float x, float y, const QColor &colour)
{
    const NdcPoint p = pixelToNdc(x, y, W, H);
    array.insert(array.end(), {p.x, p.y, colorWordAsFloat(packColorRgba(colour))});
}

// Adds a square of two triangles round the centre, six vertices of five floats: position, corner
// coordinates from 0 to 1, colour word. The radius is scaled per axis so that the spot is round in
// pixels: 20 gives rx = 20 / 200 * 2 = 0.2 but ry = 20 / 100 * 2 = 0.4.
void appendSoftPoint(std::vector<float> &array, float x, float y, float radius, const QColor &colour)
{
    const NdcPoint c = pixelToNdc(x, y, W, H);
    const float rx = radius / W * 2, ry = radius / H * 2;
    const float word = colorWordAsFloat(packColorRgba(colour));
    const float corners[6][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1},
                                 {-1, -1, 0, 0}, {1, 1, 1, 1},  {-1, 1, 0, 1}};
    for (const auto &k : corners)
        array.insert(array.end(), {c.x + k[0] * rx, c.y + k[1] * ry, k[2], k[3], word});
}

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// One item shared by all the encoding helpers, there to give the encoders a size. Being local to
// the function, it is built on first use, after QTEST_MAIN has made the application, and not
// during static initialisation.
QQuickItem &encodingItem()
{
    static QQuickItem item;
    item.setSize(itemSize);
    return item;
}

// Encodes the series one after another into a single array, so their order here is their order in
// the strip, with a bridge from the end of each to the start of the next.
std::vector<float> strip(std::initializer_list<std::vector<float>> series, const QColor &colour)
{
    std::vector<float> out;
    for (const std::vector<float> &points : series)
        appendLineStripSeries(&encodingItem(), points, colour, out);
    return out;
}

// Series of their own colours in one strip, as a plot of several channels draws them.
std::vector<float> strips(std::initializer_list<std::pair<std::vector<float>, QColor>> series)
{
    // Order matters here too: where translucent channels cross, the result depends on which one
    // comes later.
    std::vector<float> out;
    for (const auto &[points, colour] : series)
        appendLineStripSeries(&encodingItem(), points, colour, out);
    return out;
}

// A channel as a pan draws it: in every pixel column its first, lowest, highest and last point,
// swinging about the row `y` by up to `swing` pixels; sub-pixel places, as bars give them.
std::vector<float> barColumns(float y, float swing, int seed)
{
    // Column 2 with y 30.5, swing 6 and seed 1: x is 2.75 and the wave is 6 * (27 % 11 - 5) / 5 =
    // 0, so the rows are 30.8, 24.5, 36.5 and 29.9.
    std::vector<float> points;
    for (int column = 2; column < W - 2; ++column) {
        const float x = float(column) + 0.25f * float((column + seed) % 4);
        const float wave = swing * float(((column * 7 + seed * 13) % 11) - 5) / 5.0f;
        // The x shift follows dy, so x runs backwards within a column: in that example 2.76, 2.55,
        // 2.95, 2.73. The division needs a swing other than 0.
        for (const float dy : {0.3f, -swing, swing, -0.6f})
            points.insert(points.end(), {x + 0.2f * dy / swing, y + wave * 0.5f + dy});
    }
    return points;
}

// The same with x never falling along the channel, as bars in time order give it: a plot that
// large is drawn in two halves, and the segments found on each side by their x. Columns whose
// offset is 0 sit exactly on a pixel's edge.
std::vector<float> risingColumns(float y, float swing, int seed)
{
    // Within a column x grows by at most 0.2. The tightest step to the next column is from offset
    // 0.75 to offset 0: 2.95 is still below 3, so the order holds. A larger shift than 0.2 could
    // break it at 0.25.
    std::vector<float> points;
    for (int column = 2; column < W - 2; ++column) {
        const float x = float(column) + 0.25f * float((column + seed) % 4);
        const float wave = swing * float(((column * 7 + seed * 13) % 11) - 5) / 5.0f;
        points.insert(points.end(), {x, y + wave * 0.5f + 0.3f, x, y + wave * 0.5f - swing, x + 0.1f,
                                     y + wave * 0.5f + swing, x + 0.2f, y + wave * 0.5f - 0.6f});
    }
    return points;
}

// Encodes the glow as an array of its own, separate from the line strip, because a frame carries
// the two apart and the renderer draws each with its own pipeline.
std::vector<float> glow(const std::vector<float> &points, const QColor &colour)
{
    std::vector<float> out;
    appendGlowBand(&encodingItem(), points, colour, glowBandHalfWidth, out);
    return out;
}

// Fills in what both kinds of frame have in common and returns the changed copy. Generation 1
// differs from the -1 a new renderer holds, so the frame is taken at the first synchronize. A null
// clip stands for no clipping.
template<class Frame>
Frame framed(Frame frame, QRect clip)
{
    frame.clipRect = clip;
    frame.itemWidth = W;
    frame.itemHeight = H;
    frame.generation = 1;
    return frame;
}

// Opaque colours with differing channels, so a swap of red and blue in the packing shows up in the
// probes. The probes repeat these numbers literally; change both together.
const QColor trace(18, 52, 86);
const QColor highlight(200, 40, 40);
const QColor cursor(250, 200, 0);
const QRect whole(0, 0, W, H);

// Renders one frame with a new renderer of the kind, into a framebuffer filled with magenta first
// so that a renderer that does not clear shows it. The series renderer tells whether it split
// its draw.
template<class R, class Frame>
QImage drawn(const Frame &frame, typename R::ShaderFiles files = R::defaultShaderFiles(), QSize target = itemSize,
             bool *split = nullptr)
{
    // A new renderer for each call keeps buffers, shaders and the held generation of one row from
    // reaching the next. The frame has to be published before synchronize, which is where the
    // renderer picks it up, and render then draws into the bound framebuffer.
    DrivenRenderer<R> renderer(std::move(files));
    TestPlotItem item;
    item.publish(frame);
    renderer.synchronize(&item);
    // The caller owns the framebuffer that the renderer creates.
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer(renderer.createFramebufferObject(target));
    framebuffer->bind();
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glClearColor(1, 0, 1, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    renderer.render();
    // Puts the default framebuffer back before this one is deleted at the end of the function.
    framebuffer->bindDefault();
    // Compiled only for renderers that have splitDraws(); for the others the branch vanishes and
    // *split keeps the value the caller gave it.
    if constexpr (requires { renderer.splitDraws(); }) {
        if (split != nullptr)
            *split = renderer.splitDraws() > 0;
    }
    // Row 0 of the image is the top row, since toImage flips OpenGL's bottom-up rows. The
    // premultiplied format lets the probes compare against what blending left in the framebuffer.
    return framebuffer->toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// Returns an empty string when every probe matches, otherwise one entry for each failing pixel
// with all four channels seen.
QString failedProbes(const QImage &image, const Probes &probes)
{
    QStringList failures;
    for (const Probe &probe : probes) {
        const Rgba seen = pixelAt(image, probe[0], probe[1]);
        const int got[4] = {seen.r, seen.g, seen.b, seen.a};
        for (int channel = 0; channel < 4; ++channel) {
            // Rounding in blending and in the driver may move a channel by 2: where 105 is wanted,
            // 107 passes and 108 fails. A negative expectation skips the channel.
            if (probe[2 + channel] >= 0 && std::abs(got[channel] - probe[2 + channel]) > 2) {
                failures << QStringLiteral("(%1, %2) is (%3, %4, %5, %6)")
                                .arg(probe[0])
                                .arg(probe[1])
                                .arg(got[0])
                                .arg(got[1])
                                .arg(got[2])
                                .arg(got[3]);
                // One differing channel is enough, as the entry already lists the whole pixel.
                break;
            }
        }
    }
    return failures.join(QStringLiteral("; "));
}

// Saves the image before judging it, so a failing row leaves a picture to look at. A failed
// QVERIFY returns from this helper only; the calling test runs on.
void checkProbes(const QImage &image, const Probes &probes)
{
    const QString name = QStringLiteral("%1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
    QVERIFY(image.save(testOutputPath(name)));
    const QString failures = failedProbes(image, probes);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

// Two different halves show both that the plot lets the background through and which way up the
// window is. The halves follow the item's height, so the border moves from row 50 to row 100 when
// the item is doubled.
class PaintedBackground : public QQuickPaintedItem
{
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    void paint(QPainter *painter) override
    {
        painter->fillRect(QRectF(0, 0, width(), height() / 2), QColor(0, 160, 0));
        painter->fillRect(QRectF(0, height() / 2, width(), height() / 2), QColor(0, 0, 160));
    }
};

} // namespace

// These have to stand outside the anonymous namespace and before the first addColumn or QFETCH of
// the types, which need the metatype.
Q_DECLARE_METATYPE(LinePlotLinesFrame)
Q_DECLARE_METATYPE(ScatterFrameData)

class tst_PlotRenderers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds its functions among the private slots: initTestCase runs once before the
    // others, and a slot ending in _data fills the table for the slot named without the ending.
    void initTestCase();
    void series_data();
    void series();
    void splitsOnlyOnSoftwareDrivers_data();
    void splitsOnlyOnSoftwareDrivers();
    void scatter_data();
    void scatter();
    void drawThresholds_data();
    void drawThresholds();
    void missingShader_data();
    void missingShader();
    void bufferGrowth();
    void leavesNoState();
    void framesTaken();
    void composited();

private:
    // Stays current from initTestCase on. The tests and drawn() use
    // QOpenGLContext::currentContext() without checking it for null, so they depend on this.
    GlTestContext m_gl;
};

void tst_PlotRenderers::initTestCase()
{
    // A failure here keeps Qt Test from running any of the test functions.
    QVERIFY(m_gl.makeCurrent());
}

void tst_PlotRenderers::series_data()
{
    QTest::addColumn<LinePlotLinesFrame>("frame");
    QTest::addColumn<Probes>("probes");
    const Probe clear = {0, 0, 0, 0};
    // Puts the position before the colour: at(100, 50, traceRgba) is {100, 50, 18, 52, 86, 255},
    // the layout failedProbes reads.
    auto at = [](int x, int y, Probe rgba) { return Probe{x, y} + rgba; };
    const Probe traceRgba = {18, 52, 86, 255};

    // Runs through the centres of row 50. Used below also as the trace that a bridge crosses; that
    // bridge falls from (190, 10.5) to (10, 90.5) and is near y 28 at x 150, where the probes want
    // nothing visible.
    const std::vector<float> middle = {10, 50.5f, 190, 50.5f};
    QTest::newRow("a line in its exact colour") << framed(LinePlotLinesFrame{strip({middle}, trace)}, whole)
                                                << Probes{at(100, 50, traceRgba), at(100, 45, clear), at(5, 5, clear)};
    // The clip covers columns 50 to 149. Columns 30 and 170 lie on the line, which runs from 10 to
    // 190, so only the scissor can keep them clear.
    QTest::newRow("nothing outside the scissor")
        << framed(LinePlotLinesFrame{strip({middle}, trace)}, QRect(50, 0, 100, H))
        << Probes{at(30, 50, clear), at(100, 50, traceRgba), at(170, 50, clear)};
    // Were the y axis upside down, the line would land in row 99, which the second probe wants
    // clear.
    QTest::newRow("the top row is device y = +1")
        << framed(LinePlotLinesFrame{strip({{10, 0.5f, 190, 0.5f}}, trace)}, whole)
        << Probes{at(100, 0, traceRgba), at(100, 99, clear)};
    // The bridge from the second series' end (190, 10.5) to the third's start (10, 90.5) crosses
    // the first series near x = 99.
    QTest::newRow("a bridge crossing a trace leaves it opaque")
        << framed(LinePlotLinesFrame{strip({middle, {150, 10.5f, 190, 10.5f}, {10, 90.5f, 50, 90.5f}}, trace)}, whole)
        << Probes{at(98, 50, traceRgba), at(99, 50, traceRgba), at(100, 50, traceRgba), at(150, 27, clear),
                  at(150, 28, clear)};
    const std::vector<float> band = {20, 50.5f, 180, 50.5f};
    // The centre of row 48 is 2 pixels off the centre line and has fallen to alpha 134; rows 45
    // and 55 are 5 pixels off on either side and have to be clear. Where a probe has -1, only the
    // alpha is pinned.
    QTest::newRow("glow peaks on the centre line")
        << framed(LinePlotLinesFrame{{}, glow(band, highlight)}, whole)
        << Probes{at(100, 50, {200, 40, 40, 255}), at(100, 48, {-1, -1, -1, 134}), at(100, 45, clear),
                  at(100, 55, clear), at(100, 56, clear)};
    // The glow's centre is two rows above the line, so its fading part covers the line.
    // Premultiplied blending keeps the alpha whole: 134 + 255 * (1 - 134 / 255) = 255. Weighting
    // the source alpha by itself would leave a hole in the line.
    QTest::newRow("an opaque line under glow stays opaque")
        << framed(LinePlotLinesFrame{strip({middle}, trace), glow({20, 48.5f, 180, 48.5f}, highlight)}, whole)
        << Probes{at(100, 50, {-1, -1, -1, 255}), at(100, 48, {200, 40, 40, 255})};
    // The target starts out magenta, so transparent pixels prove that the renderer clears even
    // with no vertices to draw.
    QTest::newRow("an empty frame clears to transparent")
        << framed(LinePlotLinesFrame{}, whole) << Probes{at(0, 0, clear), at(100, 50, clear), at(199, 99, clear)};
    QTest::newRow("no clip rectangle draws everywhere")
        << framed(LinePlotLinesFrame{strip({middle}, trace)}, QRect()) << Probes{at(11, 50, traceRgba)};
    // Channels of different colours, one translucent, crossing each other and the bridges between
    // them: where they cross, the later one lies on top.
    const QColor translucent(40, 200, 90, 128);
    // The clip covers columns 5 to 194 and rows 5 to 94, and both probes lie outside it. The
    // pixels inside are checked by series(), which compares two ways of drawing the same frame.
    QTest::newRow("a pan's channels in their colours")
        << framed(LinePlotLinesFrame{strips({{barColumns(30.5f, 6, 1), trace},
                                             {barColumns(34.5f, 9, 2), translucent},
                                             {barColumns(70.5f, 3, 3), highlight},
                                             {{10, 90.5f, 190, 10.5f}, cursor}})},
                  QRect(5, 5, 190, 90))
        << Probes{at(2, 2, clear), at(100, 98, clear)};
    // Enough vertices to be drawn in bands, split at columns 64 and 128: translucent channels over
    // each other, vertical segments on the splits' edges and either side of them, and long slanted
    // lines through them, some steep.
    const QColor violet(150, 40, 200, 100);
    const QColor amber(230, 150, 20, 160);
    // x = 128 is the border between pixels 127 and 128, where a rounding difference between two
    // bands would lose the segment or draw it twice. The lines at 127.5 and 128.5 run through the
    // pixels on each side; the group round 64 does the same for the other split.
    const std::vector<float> onTheEdge = {128, 8.5f, 128, 92.5f};
    // Six channels of 196 columns with 4 points each give 4704 points, and the ten lines add 20.
    // Keep the total at or above splitVertices: below it series() expects no split, so the row
    // would still pass without testing the bands.
    QTest::newRow("a plot drawn in bands")
        << framed(LinePlotLinesFrame{strips({{risingColumns(20.5f, 8, 0), trace},
                                             {risingColumns(24.5f, 9, 1), translucent},
                                             {risingColumns(40.5f, 12, 2), violet},
                                             {risingColumns(44.5f, 7, 3), amber},
                                             {risingColumns(60.5f, 10, 0), translucent},
                                             {risingColumns(75.5f, 6, 2), violet},
                                             {onTheEdge, amber},
                                             {{127.5f, 5.5f, 127.5f, 95.5f}, translucent},
                                             {{128.5f, 5.5f, 128.5f, 95.5f}, violet},
                                             {{20, 90.5f, 190, 10.5f}, translucent},
                                             {{120, 3.5f, 136, 96.5f}, amber},
                                             {{127.9f, 30, 128.1f, 70}, trace},
                                             {{64, 8.5f, 64, 92.5f}, amber},
                                             {{63.5f, 5.5f, 63.5f, 95.5f}, violet},
                                             {{60, 96.5f, 70, 3.5f}, translucent},
                                             {{63.9f, 20, 64.1f, 80}, trace}})},
                  QRect(5, 5, 190, 90))
        << Probes{at(2, 2, clear), at(128, 2, clear), at(64, 2, clear)};
}

// The names to reject include near misses: a hardware driver's string may contain "Mesa" or "LLVM"
// too, so neither word is enough to recognise a software driver.
void tst_PlotRenderers::splitsOnlyOnSoftwareDrivers_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("splits");
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
    QTest::newRow("radeon") << QByteArray("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)") << false;
}

void tst_PlotRenderers::splitsOnlyOnSoftwareDrivers()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, splits);
    // The decision takes the name as an argument, so every row can be tested on whatever driver
    // runs the tests.
    QCOMPARE(LinePlotLinesRenderer::setsUpOnCallingThread(renderer), splits);
}

void tst_PlotRenderers::series()
{
    QFETCH(LinePlotLinesFrame, frame);
    QFETCH(Probes, probes);
    bool split = false;
    const QImage image = drawn<LinePlotLinesRenderer>(frame, LinePlotLinesRenderer::defaultShaderFiles(), itemSize,
                                                      &split);
    checkProbes(image, probes);
    // The driver really in use, so that the expected split is right on hardware as well as on
    // software OpenGL.
    const auto renderer =
        reinterpret_cast<const char *>(QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER));
    // A split needs both a software driver and enough vertices. Comparing with the flag catches a
    // split that is missing as well as one that should not happen.
    QCOMPARE(split, LinePlotLinesRenderer::setsUpOnCallingThread(renderer)
                        && LinePlotLinesRenderer::lineDrawVertexCount(frame.lineVertices.size())
                            >= LinePlotLinesRenderer::splitVertices);
    // Drawn run by run, each channel's colour a uniform: every pixel as the whole strip draws it
    // with the shaders that interpolate each vertex's own colour.
    LinePlotLinesRenderer::ShaderFiles interpolating = LinePlotLinesRenderer::defaultShaderFiles();
    // Without the definitions the line shaders are built in the variant that interpolates colours,
    // giving a reference image from the same frame.
    interpolating.lineDefinitions.clear();
    // An exact comparison of the whole image, with none of the probes' tolerance; this is what
    // checks the crossings and the band edges.
    QCOMPARE(image, drawn<LinePlotLinesRenderer>(frame, interpolating));
}

void tst_PlotRenderers::scatter_data()
{
    QTest::addColumn<ScatterFrameData>("frame");
    QTest::addColumn<Probes>("probes");
    auto at = [](int x, int y, Probe rgba) { return Probe{x, y} + rgba; };
    // The clear colour a ScatterFrameData has unless told otherwise, as the row with the empty
    // frame confirms.
    const Probe background = {30, 30, 30, 255};
    const QColor point(0, 200, 255, 153); // alpha 0.6

    ScatterFrameData lines;
    std::vector<float> &v = lines.lineVertices;
    // The strip is laid out by hand: a transparent vertex on the first point, the two visible
    // ones, then the closing by closeStripSeries.
    appendVertex(v, 10, 50.5f, Qt::transparent);
    appendVertex(v, 10, 50.5f, withAlpha(Qt::white, 0.333f));
    appendVertex(v, 190, 50.5f, withAlpha(Qt::white, 0.333f));
    closeStripSeries(v);
    // White at 0.333 over 30 gives 30 + 225 * 0.333 = 105, and the alpha has to stay 255.
    QTest::newRow("the background under 0.333-alpha lines stays opaque")
        << framed(lines, whole) << Probes{at(100, 50, {105, 105, 105, 255}), at(100, 45, background)};
    QTest::newRow("nothing outside the scissor")
        << framed(lines, QRect(0, 0, 100, H)) << Probes{at(50, 50, {105, 105, 105, 255}), at(150, 50, background)};

    ScatterFrameData soft;
    soft.softFalloff = true;
    // The centre is that of pixel (100, 50), and the square reaches from 80.5 to 120.5 across and
    // 30.5 to 70.5 down.
    appendSoftPoint(soft.softPointVertices, 100.5f, 50.5f, 20, point);
    // Over a transparent target the spot's own alpha shows: full out to 0.3 of the radius (6 px).
    ScatterFrameData bare = soft;
    bare.clearColor = Qt::transparent;
    // Premultiplied, the colour is 200 * 0.6 = 120 and 255 * 0.6 = 153. Pixel (106, 50) is exactly
    // 6 from the centre. Pixel (81, 31) is inside the square but about 27 from the centre, beyond
    // the radius of 20, so it shows that the corners are cut off; (100, 30) is on the rim itself.
    QTest::newRow("a soft point keeps its alpha to 0.3 r")
        << framed(bare, whole)
        << Probes{at(100, 50, {0, 120, 153, 153}), at(106, 50, {0, 120, 153, 153}), at(100, 44, {0, 120, 153, 153}),
                  at(81, 31, {0, 0, 0, 0}),        at(119, 69, {0, 0, 0, 0}),       at(100, 30, {0, 0, 0, 0})};
    // The background keeps 0.4 of its 30, which is 12, on top of the spot's 0, 120 and 153: hence
    // 12, 132, 165.
    QTest::newRow("the background under a soft point stays opaque")
        << framed(soft, whole) << Probes{at(100, 50, {12, 132, 165, 255}), at(81, 31, background)};
    // The vertices stay in the frame; only the flag keeps them from being drawn.
    ScatterFrameData off = soft;
    off.softFalloff = false;
    QTest::newRow("soft points only with fall-off on") << framed(off, whole) << Probes{at(100, 50, background)};
    ScatterFrameData translucent;
    translucent.clearColor = QColor(30, 30, 30, 128);
    // 30 * 128 / 255 is 15. An unpremultiplied clear would leave 30 in the colour channels.
    QTest::newRow("a translucent background is cleared premultiplied")
        << framed(translucent, whole) << Probes{at(100, 50, {15, 15, 15, 128})};
    QTest::newRow("an empty frame is the background")
        << framed(ScatterFrameData{}, whole) << Probes{at(0, 0, background), at(199, 99, background)};
}

void tst_PlotRenderers::scatter()
{
    QFETCH(ScatterFrameData, frame);
    QFETCH(Probes, probes);
    checkProbes(drawn<ScatterPlotRenderer>(frame), probes);
}

// The sizes of a vertex show here: 3 floats for a line, 4 for glow, 5 for a soft point, so 60 / 5
// = 12. Two floats are no whole line vertex and count as 0, and glow needs three vertices, a full
// triangle, before it counts at all.
void tst_PlotRenderers::drawThresholds_data()
{
    QTest::addColumn<QString>("draw");
    QTest::addColumn<int>("floats");
    QTest::addColumn<int>("vertices");
    QTest::newRow("series line, one vertex") << "series line" << 3 << 1;
    QTest::newRow("series line, two floats") << "series line" << 2 << 0;
    QTest::newRow("series glow, three vertices") << "series glow" << 12 << 3;
    QTest::newRow("series glow, two vertices") << "series glow" << 8 << 0;
    QTest::newRow("scatter line, three words") << "scatter line" << 3 << 1;
    QTest::newRow("scatter line, two words") << "scatter line" << 2 << 0;
    QTest::newRow("scatter soft points, fall-off on") << "scatter soft on" << 60 << 12;
    QTest::newRow("scatter soft points, fall-off off") << "scatter soft off" << 60 << 0;
}

void tst_PlotRenderers::drawThresholds()
{
    QFETCH(QString, draw);
    QFETCH(int, floats);
    // The keys are the texts of the "draw" column; at() throws on a name that is not here. The
    // soft-point count takes a second argument, so lambdas fix it.
    const std::map<QString, std::function<int(std::size_t)>> counts = {
        {"series line", LinePlotLinesRenderer::lineDrawVertexCount},
        {"series glow", LinePlotLinesRenderer::glowDrawVertexCount},
        {"scatter line", ScatterPlotRenderer::lineDrawVertexCount},
        {"scatter soft on", [](std::size_t n) { return ScatterPlotRenderer::softPointDrawVertexCount(n, true); }},
        {"scatter soft off", [](std::size_t n) { return ScatterPlotRenderer::softPointDrawVertexCount(n, false); }}};
    QTEST(counts.at(draw)(std::size_t(floats)), "vertices");
}

void tst_PlotRenderers::missingShader_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<int>("file");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("firstDrawn"); // the line at row 20
    QTest::addColumn<bool>("secondDrawn"); // glow or soft point at row 70
    const QString load = QStringLiteral("critical: %1: failed to load shader \":/pellaris/shaders/missing.glsl\"");
    auto failed = [](const char *text) { return QStringLiteral("critical: ") + QLatin1String(text); };
    const QString lines = load.arg(QLatin1String("LinePlotLines"));
    const QString scatter = load.arg(QLatin1String("ScatterPlot"));
    // Files 0 and 1 are the line's vertex and fragment shader, 2 and 3 those of the second
    // pipeline. The messages are compared as a list, so the load failure has to come before the
    // pipeline failure, each once.
    for (int file : {0, 1})
        QTest::addRow("series line file %d", file)
            << "series" << file << QStringList{lines, failed("LinePlotLines: failed to create line pipeline")} << false
            << false;
    // In the series renderer the glow can fail alone and the line is still drawn, whereas without
    // the line pipeline nothing is.
    for (int file : {2, 3})
        QTest::addRow("series glow file %d", file)
            << "series" << file << QStringList{lines, failed("LinePlotLines: failed to create glow pipeline")} << true
            << false;
    for (int file : {0, 1})
        QTest::addRow("scatter line file %d", file)
            << "scatter" << file << QStringList{scatter, failed("ScatterPlot: failed to create line pipeline")} << false
            << false;
    // In the scatter renderer a failure of either pipeline leaves only the background, so the line
    // is missing here too.
    for (int file : {2, 3})
        QTest::addRow("scatter soft-point file %d", file)
            << "scatter" << file << QStringList{scatter, failed("ScatterPlot: failed to create soft-point pipeline")}
            << false << false;
}

void tst_PlotRenderers::missingShader()
{
    QFETCH(QString, renderer);
    QFETCH(int, file);
    QFETCH(QStringList, messages);
    QFETCH(bool, firstDrawn);
    QFETCH(bool, secondDrawn);
    const QString missing = QStringLiteral(":/pellaris/shaders/missing.glsl");
    const std::vector<float> line = strip({{10, 20.5f, 190, 20.5f}}, trace);
    QImage image;
    // What a cleared but undrawn pixel looks like. Leftover magenta would count as drawn, so the
    // renderer has to clear even when a shader is missing.
    Rgba empty{0, 0, 0, 0};
    MessageCatcher catcher;
    if (renderer == QLatin1String("series")) {
        auto files = LinePlotLinesRenderer::defaultShaderFiles();
        // Pointers into the local copy of the paths, so that the row's index can replace one of
        // the four.
        QString *paths[] = {&files.lineVertex, &files.lineFragment, &files.glowVertex, &files.glowFragment};
        *paths[file] = missing;
        image = drawn<LinePlotLinesRenderer>(
            framed(LinePlotLinesFrame{line, glow({10, 70.5f, 190, 70.5f}, highlight)}, whole), files);
    } else {
        auto files = ScatterPlotRenderer::defaultShaderFiles();
        QString *paths[] = {&files.lineVertex, &files.lineFragment, &files.softPointVertex, &files.softPointFragment};
        *paths[file] = missing;
        // The series' encoded strip serves here as well, since both renderers read line vertices
        // of the same three floats.
        ScatterFrameData frame{line};
        frame.softFalloff = true;
        appendSoftPoint(frame.softPointVertices, 100.5f, 70.5f, 10, highlight);
        image = drawn<ScatterPlotRenderer>(framed(frame, whole), files);
        empty = {30, 30, 30, 255};
    }
    // Other messages, such as warnings, are left out so that they cannot upset the comparison.
    QStringList criticals = catcher.messages().filter(QRegularExpression(QStringLiteral("^critical: ")));
    QCOMPARE(criticals, messages);
    QVERIFY(image.save(testOutputPath(QStringLiteral("missingShader ") + QTest::currentDataTag())));
    auto isEmpty = [&](int y) {
        const Rgba seen = pixelAt(image, 100, y);
        return seen.r == empty.r && seen.g == empty.g && seen.b == empty.b && seen.a == empty.a;
    };
    QCOMPARE(!isEmpty(20), firstDrawn);
    QCOMPARE(!isEmpty(70), secondDrawn);
}

void tst_PlotRenderers::bufferGrowth()
{
    // A buffer grows to exactly what a frame needs and keeps its size for smaller frames.
    TestPlotItem item;
    // Each call on a renderer needs a generation it does not hold yet; with the same number it
    // would keep the old frame and the buffer sizes would prove nothing.
    auto render = [&](auto &renderer, auto frame, int generation) {
        frame.generation = generation;
        item.publish(std::move(frame));
        return renderToImage(renderer, item, itemSize);
    };

    DrivenRenderer<LinePlotLinesRenderer> series;
    QCOMPARE(series.lineBufferBytes(), 0);
    render(series, LinePlotLinesFrame{std::vector<float>(5000)}, 1);
    // 5000 floats of 4 bytes. The glow has no vertices in this frame, so its buffer shows the
    // starting size of 16384.
    QCOMPARE(series.lineBufferBytes(), 20000);
    QCOMPARE(series.glowBufferBytes(), 16384);
    // This needs just 10000 bytes, so the buffer stays as it is.
    render(series, LinePlotLinesFrame{std::vector<float>(2500)}, 2);
    QCOMPARE(series.lineBufferBytes(), 20000);

    DrivenRenderer<ScatterPlotRenderer> scatter;
    // 137 points of 6 vertices and 5 floats take 16440 bytes, the first whole number of points
    // beyond 16384; 136 would need 16320 and fit. The second frame, with 100 points, needs 12000.
    render(scatter, ScatterFrameData{{}, std::vector<float>(137 * 6 * 5)}, 1);
    QCOMPARE(scatter.softPointBufferBytes(), 16440);
    QCOMPARE(scatter.lineBufferBytes(), 16384);
    render(scatter, ScatterFrameData{{}, std::vector<float>(100 * 6 * 5)}, 2);
    QCOMPARE(scatter.softPointBufferBytes(), 16440);
}

void tst_PlotRenderers::leavesNoState()
{
    // Qt Quick draws on after the renderer in the same context.
    QOpenGLExtraFunctions *gl = QOpenGLContext::currentContext()->extraFunctions();
    auto check = [&](const char *which) {
        // Start at -1 so that a query that writes nothing is not mistaken for a binding of 0.
        GLint vertexArray = -1, program = -1, buffer = -1;
        gl->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        // All six values go into one string, so a failure shows the whole state at once and not
        // just the first difference.
        const QString state = QStringLiteral("%1: vertex array %2, program %3, buffer %4, blend %5, scissor %6")
                                  .arg(QLatin1String(which))
                                  .arg(vertexArray)
                                  .arg(program)
                                  .arg(buffer)
                                  .arg(gl->glIsEnabled(GL_BLEND))
                                  .arg(gl->glIsEnabled(GL_SCISSOR_TEST));
        QCOMPARE(
            state,
            QStringLiteral("%1: vertex array 0, program 0, buffer 0, blend 0, scissor 0").arg(QLatin1String(which)));
    };
    // Lines, glow and a clip smaller than the item, so that both pipelines, blending and the
    // scissor are in use before the state is checked.
    LinePlotLinesFrame lines = framed(
        LinePlotLinesFrame{strip({{10, 50.5f, 190, 50.5f}}, trace), glow({10, 50.5f, 190, 50.5f}, highlight)},
        QRect(10, 10, 100, 50));
    drawn<LinePlotLinesRenderer>(lines);
    check("series");
    ScatterFrameData scatter{lines.lineVertices};
    scatter.softFalloff = true;
    appendSoftPoint(scatter.softPointVertices, 50, 50, 10, highlight);
    drawn<ScatterPlotRenderer>(framed(scatter, QRect(10, 10, 100, 50)));
    check("scatter");
}

void tst_PlotRenderers::framesTaken()
{
    // Repaints without a rebuild take nothing; any other generation, an older one too, is taken.
    TestPlotItem item;
    DrivenRenderer<LinePlotLinesRenderer> renderer;
    QCOMPARE(renderer.heldGeneration(), -1);
    // The new renderer holds -1 and the item 0, so even a frame that was never published is taken.
    renderer.synchronize(&item); // the item's generation starts at 0
    QCOMPARE(renderer.framesTaken(), 1);
    LinePlotLinesFrame frame{strip({{10, 50.5f, 190, 50.5f}}, trace)};
    frame.generation = 5;
    item.publish(frame);
    renderer.synchronize(&item);
    // The second call finds generation 5 already held and leaves the count at 2.
    renderer.synchronize(&item);
    QCOMPARE(renderer.framesTaken(), 2);
    QCOMPARE(renderer.heldGeneration(), 5);
    // Going back from 5 to 3 shows that the test is for a different number, not for a higher one.
    frame.generation = 3;
    item.publish(frame);
    renderer.synchronize(&item);
    QCOMPARE(renderer.framesTaken(), 3);
    QCOMPARE(renderer.heldGeneration(), 3);
}

void tst_PlotRenderers::composited()
{
    // In a window on the threaded render loop, over a painted background: the plot's transparent
    // parts show the background, and its line sits at the top, where the frame put it.
    QQuickView view;
    view.setColor(Qt::white);
    view.resize(W, H);
    // Created before the plot, so it is stacked beneath it. The view's content item is the parent
    // of both and deletes them.
    auto *background = new PaintedBackground(view.contentItem());
    background->setSize(itemSize);
    auto *plot = new TestPlotItem(view.contentItem());
    plot->setSize(itemSize);
    plot->rendererFactory = [] { return new LinePlotLinesRenderer; };
    LinePlotLinesFrame frame;
    // Encoded against the plot's own size, so setSize has to come first.
    appendLineStripSeries(plot, std::vector<float>{10, 10.5f, 190, 10.5f}, QColor(255, 0, 0), frame.lineVertices);
    plot->publish(framed(frame, whole));
    view.show();
    // The window must be on screen before it is grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage grab = view.grabWindow();
    QVERIFY(grab.save(testOutputPath(QStringLiteral("composited"))));
    QCOMPARE(grab.size(), itemSize);
    // Row 10 holds the line, and rows 30 and 89 the two halves of the background seen through the
    // plot. Drawn upside down, the line would be in row 89.
    QCOMPARE(grab.pixelColor(100, 10), QColor(255, 0, 0));
    QCOMPARE(grab.pixelColor(150, 10), QColor(255, 0, 0));
    QCOMPARE(grab.pixelColor(100, 30), QColor(0, 160, 0));
    QCOMPARE(grab.pixelColor(100, 89), QColor(0, 0, 160));

    // A larger item gets a new framebuffer of its size; the same frame scales to it.
    view.resize(2 * W, 2 * H);
    background->setSize(2 * itemSize);
    plot->setSize(2 * itemSize);
    // The resize may take effect some time later, so the grab is repeated until the size fits.
    QTRY_COMPARE(view.grabWindow().size(), 2 * itemSize);
    const QImage larger = view.grabWindow();
    QVERIFY(larger.save(testOutputPath(QStringLiteral("composited larger"))));
    const QColor red(255, 0, 0);
    // The line's centre moves from 10.5 to 21, the border between rows 20 and 21, so either row
    // may hold it.
    QVERIFY(larger.pixelColor(200, 20) == red || larger.pixelColor(200, 21) == red);
    QCOMPARE(larger.pixelColor(200, 60), QColor(0, 160, 0));
    QCOMPARE(larger.pixelColor(390, 21), QColor(0, 160, 0)); // right of the line's end at x 380
}

// The moc file is included after it because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(tst_PlotRenderers)
#include "tst_plotrenderers.moc"
