/*
 * Paints through the plot drawing functions and checks what reached the paint device. Most tests
 * draw onto a RecordingPaintDevice, which keeps the primitives as PaintOp entries with geometry,
 * pen and clip, so coordinates can be compared without looking at rasterised pixels. They end the
 * painter before they read the entries or start a second painter on the same device. gallery()
 * takes the other route: it runs layout, axes, milestones, bars, events and markers together on a
 * QImage, saves the picture and checks that the main regions are no longer blank.
 */
#include "axispainting.h"
#include "plotfixtures.h"
#include "plotfonts.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "plotpainting.h"
#include "racemilestonelanes.h"
#include "recordingpaintdevice.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A window of 0..100 gives 3 pixels per x from pixel 50. On the reference range of -10..10 a unit
// is 200 / 20 = 10 pixels, and pixel y grows downwards, so value 10 is at 20, 0 at 120 and -10 at
// 220.
LinePlotDrawing::PlotDrawingInformation window(double xMin, double xMax)
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(50, 20, 300, 200);
    info.xMin = xMin;
    info.xMax = xMax;
    info.pixelsPerX = 300 / (xMax - xMin);
    info.yMin = -10;
    info.yMax = 10;
    info.xAxis.valueDivisor = 1;
    info.xAxis.majorTicks.labelExponent = 0;
    return info;
}

// Moves and lines take one element each and only their positions are kept, so the list is the
// path's vertices in drawing order.
QList<QPointF> pathPoints(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i));
    return points;
}

// A NaN x is how the event rows say that there is no neighbour on that side.
EventPoint eventAt(double x)
{
    EventPoint e;
    e.channelId = KavoriId(0x20000001);
    e.x = x;
    return e;
}

using Points = QList<QPointF>;
} // namespace

class TestPlotPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
    }

    void barsPath_data()
    {
        QTest::addColumn<int>("scaling");
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<Points>("expected");
        // Points (0, 0), (10, 10), NaN, (20, 5) over x 0..100 (3 pixels per x) from pixel 50.
        QTest::newRow("range 0..10") << 0 << false << false << Points{{50, 220}, {80, 20}, {110, 120}};
        // A stepped line holds the old value up to the next x and then jumps: from (50, 220) level
        // to (80, 220), then up to (80, 20).
        QTest::newRow("stepped") << 0 << false << true << Points{{50, 220}, {80, 220}, {80, 20}, {110, 20}, {110, 120}};
        // Mode 1 ignores the 0..10 passed in and scales by yMin..yMax: value 5 lies 15 units above
        // -10, at 220 - 150 = 70.
        QTest::newRow("reference axis -10..10") << 1 << false << false << Points{{50, 120}, {80, 20}, {110, 70}};
        // The override applies even in mode 1: over 0..20 a unit is 10 pixels, so value 10 lands
        // at 220 - 100 = 120.
        QTest::newRow("override 0..20 wins") << 1 << true << false << Points{{50, 220}, {80, 120}, {110, 170}};
    }
    void barsPath()
    {
        QFETCH(int, scaling);
        QFETCH(bool, override);
        QFETCH(bool, stepped);
        QFETCH(Points, expected);
        PlotChannelSettings settings;
        settings.scalingMode = PlotChannelSettings::ScalingMode(scaling);
        settings.minMaxOverride = override;
        settings.minOverride = 0;
        settings.maxOverride = 20;
        // The points are spread over three bars, with an empty bar in between and a NaN before the
        // last point. The line still runs on as one path, so neither of them may add a vertex or
        // start a second path.
        const QList<LogBar> bars{barOf({{0, 0}, {10, 10}}), LogBar(), barOf({{15, kNaN}, {20, 5}})};
        RecordingPaintDevice device;
        QPainter painter(&device);
        drawBarsPath(&painter, bars, 0, 10, settings, window(0, 100), QColor(Qt::green), stepped);
        painter.end();
        const QList<PaintOp> paths = device.ops(PaintOp::Path);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(pathPoints(paths.first().path), expected);
        QVERIFY(paths.first().clipped);
        // The clip begins one pixel above the data area's top at 20 and still ends at 220, so a
        // stroke along the maximum keeps its upper edge.
        QCOMPARE(paths.first().clipRect, QRectF(50, 19, 300, 201));
        QCOMPARE(paths.first().pen.color(), QColor(Qt::green));
        QCOMPARE(paths.first().brush.style(), Qt::NoBrush);
    }

    void barsPathStrokes_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<int>("alpha");
        QTest::newRow("plain") << false << false << QList<qreal>{1} << 255;
        // The wider glow has to come first, or it would cover the line.
        QTest::newRow("highlighted: glow, then line") << false << true << QList<qreal>{4, 2} << 255;
        QTest::newRow("hidden") << true << false << QList<qreal>{1} << 51;
        QTest::newRow("hidden and highlighted") << true << true << QList<qreal>{4, 2} << 51;
    }
    void barsPathStrokes()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, highlighted);
        QFETCH(QList<qreal>, widths);
        QFETCH(int, alpha);
        PlotChannelSettings settings;
        settings.hidden = hidden;
        settings.highlighted = highlighted;
        const QColor color(40, 120, 200);
        RecordingPaintDevice device;
        QPainter painter(&device);
        // Far outside the range: still drawn, only the clip limits it.
        drawBarsPath(&painter, {barOf({{0, -50}, {50, 500}})}, 0, 10, settings, window(0, 100), color, false);
        painter.end();
        const QList<PaintOp> paths = device.ops(PaintOp::Path);
        QCOMPARE(paths.size(), widths.size());
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(paths.at(i).pen.widthF(), widths.at(i));
            QCOMPARE(paths.at(i).pen.color().alpha(), alpha);
            // Neither point is clamped or dropped. On 0..10 a unit is 20 pixels, so -50 falls at y
            // 1220 and 500 at y -9780.
            QCOMPARE(paths.at(i).path.elementCount(), 2);
        }
        if (highlighted)
            QCOMPARE(paths.first().pen.color().rgb(), color.lighter(150).rgb());
        QCOMPARE(paths.last().pen.color().rgb(), color.rgb());

        // A device takes one painter at a time. The first has ended, and the list is cleared so
        // that what it holds afterwards can only come from the empty call. No bars means no stroke
        // at all, not an empty path.
        device.clear();
        QPainter empty(&device);
        drawBarsPath(&empty, {}, 0, 10, settings, window(0, 100), color, false);
        empty.end();
        QVERIFY(device.ops().isEmpty());
    }

    void markers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("kinds");
        const int line = PaintOp::Line;
        QTest::newRow("cross") << 0 << QList<int>{line, line};
        QTest::newRow("plus") << 1 << QList<int>{line, line};
        QTest::newRow("triangle") << 2 << QList<int>{PaintOp::Polygon};
        QTest::newRow("circle") << 3 << QList<int>{PaintOp::Ellipse};
        QTest::newRow("square") << 4 << QList<int>{PaintOp::Rect};
        QTest::newRow("small dot") << 5 << QList<int>{PaintOp::Point};
        QTest::newRow("big dot") << 6 << QList<int>{PaintOp::Ellipse, PaintOp::Point};
        QTest::newRow("none") << 7 << QList<int>{};
        QTest::newRow("9 is a cross") << 9 << QList<int>{line, line};
        QTest::newRow("-1 is a cross") << -1 << QList<int>{line, line};
    }
    void markers()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, kinds);
        RecordingPaintDevice device;
        QPainter painter(&device);
        // The centre is cut to whole pixels, not rounded: (10.7, 20.2) becomes (10, 20). Half of
        // the 6 by 4 size on each side then spans 7..13 and 18..22.
        drawMarker(&painter, 10.7, 20.2, 6, 4, type);
        painter.end();
        QList<int> drawn;
        for (const PaintOp &op : device.ops())
            drawn << op.kind;
        // QCOMPARE leaves the function on a mismatch, so the indexes used below exist once this
        // has passed.
        QCOMPARE(drawn, kinds);
        const QList<PaintOp> ops = device.ops();
        switch (type) {
        case 0:
        case 9:
        case -1:
            QCOMPARE(ops.at(0).line, QLineF(7, 18, 13, 22));
            QCOMPARE(ops.at(1).line, QLineF(7, 22, 13, 18));
            break;
        case 1:
            QCOMPARE(ops.at(0).line, QLineF(10, 18, 10, 22));
            QCOMPARE(ops.at(1).line, QLineF(7, 20, 13, 20));
            break;
        case 2:
            QCOMPARE(ops.at(0).polygon, QPolygonF({QPointF(10, 18), QPointF(7, 22), QPointF(13, 22)}));
            break;
        case 4:
            QCOMPARE(ops.at(0).rect, QRectF(7, 18, 6, 4));
            break;
        case 5:
            QCOMPARE(ops.at(0).point, QPointF(10, 20));
            break;
        default:
            break;
        }
    }

    void glowText()
    {
        RecordingPaintDevice device;
        QPainter painter(&device);
        const QColor color(200, 40, 40);
        drawGlowText(&painter, true, true, color, QRect(10, 10, 100, 20), QStringLiteral("RPM 5500"));
        painter.end();
        const QList<PaintOp> texts = device.ops(PaintOp::Text);
        QCOMPARE(texts.size(), 5);
        // The faint copies sit one pixel left, right, above and below the real text, which is
        // painted last and so stays on top. That is why copies 0 and 1 are 2 apart and the text is
        // 1 away from copy 0.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(texts.at(i).pen.color().rgb(), color.lighter(150).rgb());
            QCOMPARE(texts.at(i).pen.color().alpha(), 51);
        }
        QCOMPARE(texts.at(0).textPosition.x() + 2, texts.at(1).textPosition.x());
        QCOMPARE(texts.at(2).textPosition.y() + 2, texts.at(3).textPosition.y());
        QCOMPARE(texts.at(4).textPosition.x(), texts.at(0).textPosition.x() + 1);
        QCOMPARE(texts.at(4).pen.color().rgb(), color.rgb());

        device.clear();
        QPainter plain(&device);
        drawGlowText(&plain, false, false, color, QRect(10, 10, 100, 20), QStringLiteral("RPM"));
        plain.end();
        QCOMPARE(device.ops(PaintOp::Text).size(), 1);
        QCOMPARE(device.ops(PaintOp::Text).first().pen.color(), color);
    }

    void eventMarker_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("px"); // NaN: nothing drawn
        QTest::addColumn<bool>("name");
        QTest::addColumn<bool>("xLabel");
        // The window spans 600 pixels of the rectangle: 0.6 pixels per x over 0..1000.
        QTest::newRow("alone") << 0.0 << 1000.0 << 500.0 << kNaN << kNaN << 350.0 << true << true;
        // 10 units are 6 pixels. A right neighbour this close takes away both texts, a left one
        // just the x label.
        QTest::newRow("right neighbour 6 px away")
            << 0.0 << 1000.0 << 500.0 << 510.0 << kNaN << 350.0 << false << false;
        QTest::newRow("left neighbour 6 px away") << 0.0 << 1000.0 << 500.0 << kNaN << 490.0 << 350.0 << true << false;
        QTest::newRow("neighbours 120 px away") << 0.0 << 1000.0 << 500.0 << 700.0 << 300.0 << 350.0 << true << true;
        QTest::newRow("at the right end") << 0.0 << 1000.0 << 1000.0 << kNaN << 700.0 << 650.0 << true << true;
        QTest::newRow("at the left end") << 0.0 << 1000.0 << 0.0 << 300.0 << kNaN << 50.0 << true << true;
        // 0.5 beyond the window is enough for nothing to be drawn; the event is not moved to the
        // edge as dataXToPlotX would do.
        QTest::newRow("right of the window") << 0.0 << 1000.0 << 1000.5 << kNaN << kNaN << kNaN << false << false;
        QTest::newRow("shifted window") << 200.0 << 1200.0 << 500.0 << kNaN << kNaN << 230.0 << true << true;
        QTest::newRow("left of the shifted window")
            << 200.0 << 1200.0 << 100.0 << kNaN << kNaN << kNaN << false << false;
        QTest::newRow("NaN window") << kNaN << kNaN << 500.0 << kNaN << kNaN << kNaN << false << false;
        // A neighbour outside the window is no neighbour.
        QTest::newRow("neighbour outside") << 0.0 << 1000.0 << 995.0 << 1100.0 << kNaN << 647.0 << true << true;
    }
    void eventMarker()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, x);
        QFETCH(double, right);
        QFETCH(double, left);
        QFETCH(double, px);
        QFETCH(bool, name);
        QFETCH(bool, xLabel);
        // This rectangle is twice as wide as the dataArea from window(), so the expected positions
        // hold only if the rectangle passed in sets the scale: 50 + 500 * 0.6 = 350, where 0.3
        // pixels per x would give 200.
        const QRect rect(50, 20, 600, 200);
        RecordingPaintDevice device;
        QPainter painter(&device);
        const QColor color("#d16f1f");
        drawEventMarker(&painter, window(xMin, xMax), rect, eventAt(x), eventAt(right), eventAt(left), color,
                        QStringLiteral("Pit limiter"));
        painter.end();
        if (std::isnan(px)) {
            QVERIFY(device.ops().isEmpty());
            return;
        }
        const QList<PaintOp> lines = device.ops(PaintOp::Line);
        QCOMPARE(lines.size(), 3);
        // The pole runs from the rectangle's top at 20 to 27 pixels past its bottom at 220. The
        // other two lines meet at a tip 23 pixels to the right, and with the pole they close a
        // flag 28 high.
        QCOMPARE(lines.at(0).line, QLineF(px, 20, px, 247));
        QCOMPARE(lines.at(1).line, QLineF(px, 20, px + 23, 34));
        QCOMPARE(lines.at(2).line, QLineF(px, 48, px + 23, 34));
        QCOMPARE(lines.at(0).pen.dashPattern(), (QList<qreal>{2, 2}));
        QCOMPARE(lines.at(0).pen.capStyle(), Qt::RoundCap);
        QCOMPARE(lines.at(0).pen.color(), color);

        const QList<PaintOp> texts = device.ops(PaintOp::Text);
        QStringList drawn;
        for (const PaintOp &t : texts)
            drawn << t.text;
        QStringList expected;
        if (name)
            expected << QStringLiteral("Pit limiter");
        if (xLabel)
            expected << QString::number(x, 'f', 2);
        QCOMPARE(drawn, expected);
        if (name) {
            QCOMPARE(texts.first().font.family(), QStringLiteral("B612"));
            // An m12 of -1 is a rotation by -90 degrees, so the name reads upwards. Its origin is
            // on the pole, 9 pixels above the rectangle's bottom.
            QCOMPARE(texts.first().transform.dx(), px);
            QCOMPARE(texts.first().transform.dy(), 211.0);
            QCOMPARE(texts.first().transform.m12(), -1.0);
        }
    }

    void eventNameNeedsMoreThanItsHeight()
    {
        // th has to be measured in the font that drawEventMarker writes with, since a different
        // size would move the threshold.
        const QFont font(QStringLiteral("B612"));
        const double th = measureText(font, QStringLiteral("Pit limiter")).first;
        const QRect rect(50, 20, 1000, 200); // one pixel per x over 0..1000
        // The name stands on its side, so across the plot it takes up its text height. At one
        // pixel per x the gap is in pixels: a gap equal to the height is still too small, one
        // pixel more is enough.
        for (const auto &[gap, drawn] : {std::pair{th, false}, std::pair{th + 1, true}}) {
            RecordingPaintDevice device;
            QPainter painter(&device);
            drawEventMarker(&painter, window(0, 1000), rect, eventAt(500), eventAt(500 + gap), EventPoint(), Qt::white,
                            QStringLiteral("Pit limiter"));
            painter.end();
            bool nameDrawn = false;
            for (const PaintOp &t : device.ops(PaintOp::Text))
                nameDrawn |= t.text == QStringLiteral("Pit limiter");
            QCOMPARE(nameDrawn, drawn);
        }
    }

    void gallery()
    {
        const QFont font = plotFont(12);
        QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(QStringLiteral("#1e1e1e")));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);

        // Two lanes: laps on top (track extremities), sectors below; x in microseconds shown as seconds.
        QList<RaceMilestoneInformation> milestones;
        // Laps last 25 s from -5 s on, giving -5..20, 20..45 and 45..70, so the first and the last
        // run past the ends of the 0..60 s window.
        for (int lap = 0; lap < 3; ++lap) {
            RaceMilestoneInformation m;
            m.type = MilestoneType::lapStart;
            m.groupType = SectorGroupType::trackExtremeties;
            m.lapType = lap == 0 ? MilestoneLapType::out : MilestoneLapType::normal;
            m.lapIndex = lap;
            m.startX = lap * 25e6 - 5e6;
            m.endX = (lap + 1) * 25e6 - 5e6;
            milestones << m;
        }
        SectorGroup sectors;
        sectors.groupType = SectorGroupType::sectors;
        for (const char *name : {"Sector One", "Sector Two", "Sector Three"}) {
            TrackSector s;
            s.name = QString::fromLatin1(name);
            sectors.sectors << s;
        }
        // Three sectors of 25 / 3 s fill a lap, so sector and lap borders line up, and i % 3 goes
        // through the same three names in each lap.
        for (int i = 0; i < 9; ++i) {
            RaceMilestoneInformation m;
            m.type = MilestoneType::sectorStart;
            m.groupType = SectorGroupType::sectors;
            m.groupIndex = i % 3;
            m.startX = i * 25e6 / 3 - 5e6;
            m.endX = (i + 1) * 25e6 / 3 - 5e6;
            milestones << m;
        }
        // 31 s lies in the second lap and, as (31 + 5) / 8.33 is about 4.3, in the sector with i =
        // 4, named Sector Two.
        const double cursor = 31e6;
        const auto info = computePlotDrawingInformation(0, 60e6, 1e6, -10, 10, QSizeF(800, 400), font, font, false,
                                                        false, false, {}, {}, true, {sectors}, milestones, false,
                                                        cursor, -1, true, true, true, 1);
        QCOMPARE(info.milestoneLanes.size(), 2);

        const QColor foreground(Qt::white);
        drawAxis(&painter, info.yAxis.rect, info.yAxis, true, true, true, true, QStringLiteral("Boost (kPa)"), info,
                 foreground);
        drawAxis(&painter, info.xAxis.rect, info.xAxis, false, false, true, true, QStringLiteral("Time (s)"), info,
                 foreground);
        drawMilestoneElements(&painter, info.milestoneElements, info.milestoneFont, QColor(120, 120, 120),
                              QColor(252, 200, 60), QColor(200, 200, 200), QColor(252, 200, 60));

        // A stepped channel and a highlighted one.
        QList<LogBar> stepped;
        QList<LogBar> wave;
        for (int i = 0; i < 120; ++i) {
            const double x = i * 0.5e6;
            stepped << barOf({{x, std::round(6 * std::sin(i / 9.0))}});
            wave << barOf({{x, 8 * std::sin(i / 14.0) * std::cos(i / 41.0)}});
        }
        PlotChannelSettings plain;
        drawBarsPath(&painter, stepped, -10, 10, plain, info, QColor(80, 180, 255), true);
        PlotChannelSettings highlighted;
        highlighted.highlighted = true;
        drawBarsPath(&painter, wave, -10, 10, highlighted, info, QColor(230, 90, 60), false);

        // Event flags: two close together, one alone.
        const QList<EventPoint> events{eventAt(12e6), eventAt(12.8e6), eventAt(44e6)};
        const QStringList names{QStringLiteral("Pit limiter"), QStringLiteral("Launch"), QStringLiteral("Overboost")};
        // Going from right to left paints an earlier event's flag, which reaches 23 pixels right
        // of its pole, over the later event beside it. A default EventPoint stands in for the
        // neighbour that the outer events lack.
        for (int i = int(events.size()) - 1; i >= 0; --i) {
            const EventPoint right = i + 1 < events.size() ? events.at(i + 1) : EventPoint();
            const EventPoint left = i > 0 ? events.at(i - 1) : EventPoint();
            drawEventMarker(&painter, info, info.dataArea, events.at(i), right, left, QColor(QStringLiteral("#d16f1f")),
                            names.at(i));
        }

        // Every marker shape in a row, and a glowing label.
        painter.setPen(QPen(QColor(200, 232, 74), 1.5));
        painter.setBrush(Qt::NoBrush);
        for (int type = 0; type <= 9; ++type)
            drawMarker(&painter, info.dataArea.x() + 330 + type * 28, info.dataArea.y() + 25, 12, 12, type);
        painter.setFont(font);
        drawGlowText(&painter, false, true, QColor(252, 252, 252),
                     QRect(info.dataArea.x() + 330, info.dataArea.y() + 40, 300, 20), QStringLiteral("markers 0-9"));
        painter.end();

        // The build has to define this macro as a string literal, because QStringLiteral accepts
        // nothing else. mkpath also succeeds if the folder already exists. Saving comes before the
        // pixel checks, so a failed check still leaves a picture to look at.
        const QString folder = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(image.save(folder + QStringLiteral("/plotgallery.png")));
        // Something was drawn inside the data area and in the axis strips.
        const QRgb background = QColor(QStringLiteral("#1e1e1e")).rgb();
        // QRect's right() and bottom() are the last pixels inside, hence the <=. The fill is
        // opaque, so the premultiplied format gives it back unchanged. The search stops at the
        // first other pixel, and an empty rectangle gives false.
        auto differs = [&](const QRect &r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) != background)
                        return true;
            return false;
        };
        QVERIFY(differs(info.dataArea));
        QVERIFY(differs(info.yAxis.rect.toRect()));
        QVERIFY(differs(info.xAxis.rect.toRect()));
        QVERIFY(differs(info.milestoneArea));
    }
};

QTEST_MAIN(TestPlotPainting)
#include "tst_plotpainting.moc"
