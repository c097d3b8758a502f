#include "axispainting.h"
#include "plotfonts.h"
#include "plotfunctions.h"
#include "recordingpaintdevice.h"

#include <QPainter>
#include <QPicture>
#include <QtTest>

#include <cmath>
#include <limits>
#include <tuple>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The y strip left of a 300 × 200 data area at (50, 10).
const QRectF yStrip(10, 10, 40, 200);

LinePlotDrawing::PlotDrawingInformation dataArea()
{
    LinePlotDrawing::PlotDrawingInformation info;
    info.dataArea = QRect(50, 10, 300, 200);
    return info;
}

AxisLayout axis(double minorOffset, double minorPixels, double majorOffset, double majorPixels, bool shown = true)
{
    AxisLayout layout;
    layout.font = plotFont(12);
    layout.shown = shown;
    layout.minorTicks = AxisTicks{0, minorOffset, 0.5, minorPixels, -1};
    layout.majorTicks = AxisTicks{0, majorOffset, 1, majorPixels, 0};
    return layout;
}

struct Drawn
{
    QList<QLineF> minorTicks, majorTicks, minorGrid, majorGrid, otherAxisLines;
    // Lines in none of the pens above: an axis never draws them.
    QList<QLineF> unexpected;
    QStringList labels;
    QList<PaintOp> texts;
};

Drawn paint(const AxisLayout &layout, const QString &title = QString(), bool vertical = true, bool farEdge = true,
            const QRectF &strip = yStrip)
{
    RecordingPaintDevice device;
    QPainter painter(&device);
    drawAxis(&painter, strip, layout, vertical, farEdge, true, true, title, dataArea(), QColor(200, 100, 50));
    painter.end();
    Drawn d;
    for (const PaintOp &op : device.ops()) {
        if (op.kind == PaintOp::Text) {
            d.labels << op.text;
            d.texts << op;
            continue;
        }
        if (op.kind != PaintOp::Line)
            continue;
        const int alpha = op.pen.color().alpha();
        const double length = op.line.length();
        if (alpha == 16)
            d.minorGrid << op.line;
        else if (alpha == 22)
            d.majorGrid << op.line;
        else if (alpha == 128 && qFuzzyCompare(length, 7.0 / 3.0))
            d.minorTicks << op.line;
        else if (alpha == 128 && length == 7)
            d.majorTicks << op.line;
        else if (alpha == 128)
            d.otherAxisLines << op.line;
        else
            d.unexpected << op.line;
    }
    return d;
}
} // namespace

class TestAxisPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
    }

    void ticksGridAndLabels()
    {
        // Minor every 10 pixels, major every 50 over a 200-pixel strip.
        const Drawn d = paint(axis(0, 10, 0, 50));
        QVERIFY(d.unexpected.isEmpty());
        QCOMPARE(d.minorTicks.size(), 20); // 0 .. 190: strictly below the length
        QCOMPARE(d.minorGrid.size(), 19); // not at offset 0
        QCOMPARE(d.majorTicks.size(), 5); // 0 .. 200
        QCOMPARE(d.majorGrid.size(), 4);
        QCOMPARE(d.labels, (QStringList{"0", "1", "2", "3", "4"}));
        // The axis line along the strip's right edge, bottom to top.
        QCOMPARE(d.otherAxisLines, (QList<QLineF>{QLineF(50, 210, 50, 10)}));
        // Ticks point left, away from the data; grid lines cross the data area.
        QCOMPARE(d.majorTicks.at(1), QLineF(50, 160, 43, 160));
        QCOMPARE(d.majorGrid.first(), QLineF(50, 160, 350, 160));
        QCOMPARE(d.minorTicks.at(1).p2().x(), 50 - 7.0 / 3.0);
        // A right-aligned label ends 9 pixels left of the axis line.
        const PaintOp one = d.texts.at(1);
        const double width = measureText(plotFont(12), QStringLiteral("1")).second;
        QVERIFY2(qAbs(one.textPosition.x() - (50 - 9 - width)) <= 1, qPrintable(QString::number(one.textPosition.x())));
        QCOMPARE(one.pen.color(), QColor(200, 100, 50));
    }

    void edges_data()
    {
        QTest::addColumn<double>("minorOffset");
        QTest::addColumn<double>("majorOffset");
        QTest::addColumn<double>("majorPixels");
        QTest::addColumn<int>("minorGrid");
        QTest::addColumn<int>("majorTicks");
        QTest::addColumn<int>("majorGrid");
        QTest::newRow("grid from offset 1") << 1.0 << 1.0 << 100.0 << 20 << 2 << 2;
        QTest::newRow("no grid below offset 1") << 0.5 << 0.5 << 100.0 << 19 << 2 << 1;
        QTest::newRow("major to 1.001 of the length") << 0.0 << 0.0 << 200.19 << 19 << 2 << 1;
        QTest::newRow("major past 1.001 of the length") << 0.0 << 0.0 << 200.21 << 19 << 1 << 0;
    }
    void edges()
    {
        QFETCH(double, minorOffset);
        QFETCH(double, majorOffset);
        QFETCH(double, majorPixels);
        QFETCH(int, minorGrid);
        QFETCH(int, majorTicks);
        QFETCH(int, majorGrid);
        const Drawn d = paint(axis(minorOffset, 10, majorOffset, majorPixels));
        QCOMPARE(d.minorGrid.size(), minorGrid);
        QCOMPARE(d.majorTicks.size(), majorTicks);
        QCOMPARE(d.majorGrid.size(), majorGrid);
        QCOMPARE(d.labels.size(), majorTicks);
    }

    void nothingWithoutSteps_data()
    {
        QTest::addColumn<double>("minorPixels");
        QTest::addColumn<double>("majorPixels");
        QTest::newRow("minor 0") << 0.0 << 50.0;
        QTest::newRow("major negative") << 10.0 << -50.0;
        QTest::newRow("minor NaN") << kNaN << 50.0;
        QTest::newRow("major NaN") << 10.0 << kNaN;
    }
    void nothingWithoutSteps()
    {
        QFETCH(double, minorPixels);
        QFETCH(double, majorPixels);
        RecordingPaintDevice device;
        QPainter painter(&device);
        drawAxis(&painter, yStrip, axis(0, minorPixels, 0, majorPixels), true, true, true, true,
                 QStringLiteral("Title"), dataArea(), Qt::white);
        painter.end();
        QVERIFY(device.ops().isEmpty());
        // A default layout's ticks are NaN: nothing either.
        device.clear();
        QPainter again(&device);
        drawAxis(&again, yStrip, AxisLayout(), true, true, true, true, QStringLiteral("Title"), dataArea(), Qt::white);
        again.end();
        QVERIFY(device.ops().isEmpty());
    }

    void capsStopTheRest()
    {
        // 2000 minor ticks would fit: 501 are drawn, then nothing more.
        const Drawn minor = paint(axis(0, 0.1, 0, 50), QStringLiteral("Title"));
        QCOMPARE(minor.minorTicks.size(), 501);
        QVERIFY(minor.majorTicks.isEmpty() && minor.labels.isEmpty() && minor.otherAxisLines.isEmpty());
        // 500 minor ticks are within the cap.
        const Drawn five = paint(axis(0, 0.25, 0, 50), QStringLiteral("Title"), true, true, QRectF(10, 10, 40, 125));
        QCOMPARE(five.minorTicks.size(), 500);
        QCOMPARE(five.labels, (QStringList{"0", "1", "2", "Title"}));
        // 201 major ticks would fit: 101 labels, then no zero line, axis line or title.
        AxisLayout dense = axis(0, 10, 0, 1);
        dense.zeroLineOffset = 100;
        const Drawn major = paint(dense, QStringLiteral("Title"));
        QCOMPARE(major.labels.size(), 101);
        QVERIFY(!major.labels.contains(QStringLiteral("Title")));
        QVERIFY(major.otherAxisLines.isEmpty());
    }

    void hiddenKeepsLinesDropsText()
    {
        AxisLayout layout = axis(0, 10, 0, 50, false);
        layout.zeroLineOffset = 100;
        const Drawn d = paint(layout, QStringLiteral("Boost (kPa)"));
        QCOMPARE(d.minorTicks.size(), 20);
        QCOMPARE(d.majorTicks.size(), 5);
        QCOMPARE(d.majorGrid.size(), 4);
        QVERIFY(d.labels.isEmpty());
        // The zero line across the data area at mid-height, then the axis line.
        QCOMPARE(d.otherAxisLines, (QList<QLineF>{QLineF(50, 110, 350, 110), QLineF(50, 210, 50, 10)}));
    }

    void title()
    {
        const QFont font = plotFont(12);
        const Drawn d = paint(axis(0, 10, 0, 50), QStringLiteral("Boost (kPa)"));
        QCOMPARE(d.labels.last(), QStringLiteral("Boost (kPa)"));
        const PaintOp title = d.texts.last();
        // Rotated to read upwards, its box beyond the widest label.
        QCOMPARE(title.transform.m12(), -1.0);
        const auto [th, tw] = measureText(font, title.text);
        double widest = 0;
        for (const char *label : {"0", "1", "2", "3", "4"})
            widest = std::max(widest, measureText(font, QString::fromLatin1(label)).second + 9);
        QCOMPARE(title.transform.dx(), 50 - (widest + 2) - th);
        QCOMPARE(title.transform.dy(), 210 - (100 - tw / 2));

        // An empty title leaves no text and no gap.
        const Drawn none = paint(axis(0, 10, 0, 50));
        QCOMPARE(none.labels.size(), 5);
    }

    void longTitleEndsInAnEllipsis_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("vertical") << true;
        QTest::newRow("horizontal") << false;
    }

    // A title longer than its axis is cut to the axis with an ellipsis, still centred on it.
    void longTitleEndsInAnEllipsis()
    {
        QFETCH(bool, vertical);
        const QFont font = plotFont(12);
        const QString title = QStringLiteral("Exhaust Gas Temperature Cylinder Bank Two Downstream (°C)");
        const QRectF strip = vertical ? QRectF(10, 10, 40, 120) : QRectF(50, 210, 120, 30);
        QVERIFY(measureText(font, title).second > 120);
        const Drawn d = paint(axis(0, 10, 0, 50), title, vertical, vertical, strip);
        const PaintOp drawn = d.texts.last();
        QVERIFY2(drawn.text.endsWith(QChar(0x2026)), qPrintable(drawn.text));
        QVERIFY(title.startsWith(drawn.text.chopped(1)));
        const double tw = measureText(font, drawn.text).second;
        QVERIFY(tw <= 120);
        QVERIFY(tw > 60);
        if (vertical)
            QCOMPARE(drawn.transform.dy(), 130 - (60 - tw / 2));
        else
            QCOMPARE(drawn.transform.dx(), 50 + 60 - tw / 2);

        // One that fits is drawn whole.
        QCOMPARE(paint(axis(0, 10, 0, 50), QStringLiteral("Boost (kPa)"), vertical, vertical, strip).texts.last().text,
                 QStringLiteral("Boost (kPa)"));
    }

    void labelsAreWhole_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("stripWidth");
        for (const auto &[name, low, high] :
             {std::tuple{"-10000..0", -10000.0, 0.0}, {"-0.5..0.5", -0.5, 0.5}, {"1e6..1e7", 1e6, 1e7}}) {
            for (const double width : {20.0, 40.0, 400.0})
                QTest::addRow("y %s, %g px strip", name, width) << true << low << high << width;
            for (const double width : {60.0, 300.0, 1200.0})
                QTest::addRow("x %s, %g px long", name, width) << false << low << high << width;
        }
    }
    // An axis at the canvas's edge, the y strip at its left, the x strip from its left edge to its
    // right: every label drawn lies whole on the canvas, so none loses a character ("-" first).
    void labelsAreWhole()
    {
        QFETCH(bool, vertical);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, stripWidth);
        const QFont font = plotFont(12);
        const AxisLayout layout = vertical ? layoutYAxis(minimum, maximum, 0, 0, 300, font, true, 1)
                                           : layoutXAxis(minimum, maximum, 0, 40, stripWidth, 30, 1, font, -1, true, 1);
        const QRectF strip = vertical ? QRectF(0, 0, stripWidth, 300) : QRectF(0, 0, stripWidth, 30);
        const QSize canvas = vertical ? QSize(int(stripWidth) + 300, 300) : QSize(int(stripWidth), 40);
        RecordingPaintDevice device(canvas.width(), canvas.height());
        QPainter painter(&device);
        drawAxis(&painter, strip, layout, vertical, true, false, false, QString(), dataArea(), Qt::white);
        painter.end();
        int whole = 0;
        for (const PaintOp &op : device.ops()) {
            if (op.kind != PaintOp::Text)
                continue;
            const double width = measureText(font, op.text).second;
            QVERIFY2(op.textPosition.x() >= -0.5 && op.textPosition.x() + width <= canvas.width() + 0.5,
                     qPrintable(QStringLiteral("\"%1\" from %2 to %3 on a %4 px canvas")
                                    .arg(op.text)
                                    .arg(op.textPosition.x())
                                    .arg(op.textPosition.x() + width)
                                    .arg(canvas.width())));
            bool number = false;
            const double value = op.text.toDouble(&number);
            QVERIFY2(number && value >= minimum - 1e-9 && value <= maximum + 1e-9, qPrintable(op.text));
            ++whole;
        }
        // Room for a label shows the labels that fit, all but those at the very ends.
        if (stripWidth >= 300)
            QVERIFY2(whole >= 1, qPrintable(QString::number(whole)));
    }

    void horizontalAxis()
    {
        // The x strip below the data area: ticks point down, labels centred 9 pixels below.
        const QRectF strip(50, 210, 300, 30);
        const Drawn d = paint(axis(0, 10, 0, 100), QStringLiteral("Time (s)"), false, false, strip);
        QCOMPARE(d.majorTicks.size(), 4);
        QCOMPARE(d.majorTicks.at(1), QLineF(150, 210, 150, 217));
        QCOMPARE(d.majorGrid.first(), QLineF(150, 210, 150, 10));
        QCOMPARE(d.otherAxisLines, (QList<QLineF>{QLineF(50, 210, 350, 210)}));
        const PaintOp one = d.texts.at(1);
        QCOMPARE(one.text, QStringLiteral("1"));
        QVERIFY(one.textPosition.y() > 219);
        const PaintOp title = d.texts.last();
        QCOMPARE(title.transform.m12(), 0.0);
        const auto [th, tw] = measureText(plotFont(12), title.text);
        QCOMPARE(title.transform.dx(), 50 + 150 - tw / 2);
        double tallest = 0;
        for (const char *label : {"0", "1", "2", "3"})
            tallest = std::max(tallest, measureText(plotFont(12), QString::fromLatin1(label)).first + 9);
        QCOMPARE(title.transform.dy(), 210 + tallest + 2);
    }

    // On a raster image the axis fills the rectangles of its thin lines: the pixels must be those
    // drawLine paints. Lines of every length and fraction, both ways along both orientations.
    void fastLinesPaintWhatDrawLinePaints()
    {
        quint32 seed = 12345;
        auto next = [&seed](double span) {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24) * span;
        };
        int fast = 0;
        for (int i = 0; i < 4000; ++i) {
            const double along0 = next(60), along1 = next(60), across = next(60);
            const bool whole = i % 5 == 0;
            const double a = whole ? std::round(along0) : along0, b = whole ? std::round(along1) : along1;
            const double c = whole ? std::round(across) : i % 7 == 0 ? std::floor(across) + 0.5 : across;
            const QLineF line = i % 2 ? QLineF(c, a, c, b) : QLineF(a, c, b, c);
            QImage expected(64, 64, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QImage got = expected;
            const QColor color(200, 100, 50, i % 3 == 0 ? 16 : 128);
            {
                QPainter painter(&expected);
                painter.setPen(QPen(color));
                painter.drawLine(line);
            }
            {
                QPainter painter(&got);
                painter.setPen(QPen(color));
                drawAxisAlignedLine(&painter, line);
            }
            QVERIFY2(
                got == expected,
                qPrintable(QStringLiteral("%1 %2 %3 %4").arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2())));
            fast += line.length() >= 1.0 / 32;
        }
        QVERIFY(fast > 3900);
    }

    // A list of lines, vertical ones over shared rows painted as one row image: as drawLine paints
    // them one after another, with a column hit twice, a horizontal one or mixed rows among them.
    void lineListsPaintWhatDrawLinePaints_data()
    {
        QTest::addColumn<QList<QLineF>>("lines");
        QTest::newRow("vertical, shared rows")
            << QList<QLineF>{{3.2, 40, 3.2, 2.5}, {10.9, 40, 10.9, 2.5}, {20, 40, 20, 2.5}, {33.7, 40, 33.7, 2.5}};
        QTest::newRow("a column twice") << QList<QLineF>{{3.2, 40, 3.2, 2.5}, {3.7, 40, 3.7, 2.5}};
        QTest::newRow("rows differ") << QList<QLineF>{{3.2, 40, 3.2, 2.5}, {8, 41, 8, 2.5}};
        QTest::newRow("a horizontal one") << QList<QLineF>{{3.2, 40, 3.2, 2.5}, {1, 20.5, 50, 20.5}};
        QTest::newRow("one line") << QList<QLineF>{{3.2, 40, 3.2, 2.5}};
        QTest::newRow("at the edge") << QList<QLineF>{{0, 40, 0, 0}, {63.9, 40, 63.9, 0}};
    }
    void lineListsPaintWhatDrawLinePaints()
    {
        QFETCH(QList<QLineF>, lines);
        QImage expected(64, 64, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(10, 20, 30));
        QImage got = expected;
        const QColor color(200, 100, 50, 22);
        {
            QPainter painter(&expected);
            painter.setPen(QPen(color));
            for (const QLineF &line : lines)
                painter.drawLine(line);
        }
        {
            QPainter painter(&got);
            painter.setPen(QPen(color));
            drawAxisAlignedLines(&painter, lines);
        }
        QCOMPARE(got, expected);
    }

    // The lines of a whole axis painted straight onto an image equal the same axis replayed from a
    // picture, whose lines are drawn as lines (without text, which a picture lays out anew).
    void axisOnAnImageAsDrawnWithLines()
    {
        LinePlotDrawing::PlotDrawingInformation info = dataArea();
        AxisLayout y = axis(2.5, 7.3, 1.25, 36.5, false);
        y.zeroLineOffset = 73.4;
        AxisLayout x = axis(0.5, 6.1, 3.2, 30.5, false);
        x.rect = QRectF(50, 210, 300, 30);
        QPicture picture;
        QImage direct(400, 260, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::black);
        QImage replayed = direct;
        for (QPaintDevice *device : {static_cast<QPaintDevice *>(&picture), static_cast<QPaintDevice *>(&direct)}) {
            QPainter painter(device);
            drawAxis(&painter, yStrip, y, true, true, true, true, QString(), info, Qt::white);
            drawAxis(&painter, x.rect, x, false, false, true, true, QString(), info, Qt::white);
        }
        {
            QPainter painter(&replayed);
            painter.drawPicture(0, 0, picture);
        }
        QCOMPARE(direct, replayed);
    }

    // Painted only around the data area, with the lines noted inside it filled afterwards in
    // their colours and order, both axes give the pixels of painting them whole: nothing inside
    // the area is painted but those lines, and every one of their pixels there is noted.
    void linesInsideTheAreaAreNotedAsPainted_data()
    {
        QTest::addColumn<double>("zeroLine");
        QTest::addColumn<QRect>("area");
        QTest::newRow("the data area") << kNaN << dataArea().dataArea;
        QTest::newRow("with a zero line") << 73.4 << dataArea().dataArea;
        // Wider than the data area by five pixels a side: the axis lines and the ticks' inner ends
        // lie inside it, the labels and titles beyond it.
        QTest::newRow("an area taking in the axis lines and ticks") << 73.4 << QRect(45, 5, 310, 210);
    }
    void linesInsideTheAreaAreNotedAsPainted()
    {
        QFETCH(double, zeroLine);
        QFETCH(QRect, area);
        const LinePlotDrawing::PlotDrawingInformation info = dataArea();
        AxisLayout y = axis(2.5, 7.3, 1.25, 36.5);
        y.zeroLineOffset = zeroLine;
        AxisLayout x = axis(0.5, 6.1, 3.2, 30.5);
        x.rect = QRectF(50, 210, 300, 30);
        QImage whole(400, 260, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        QImage around = whole;
        {
            QPainter painter(&whole);
            drawAxis(&painter, yStrip, y, true, true, true, true, QStringLiteral("Speed"), info, Qt::white);
            drawAxis(&painter, x.rect, x, false, false, true, true, QStringLiteral("Time"), info, Qt::white);
        }
        AxisLinesInside inside{area, {}};
        {
            QPainter painter(&around);
            painter.setClipRegion(QRegion(around.rect()) - area);
            drawAxis(&painter, yStrip, y, true, true, true, true, QStringLiteral("Speed"), info, Qt::white, &inside);
            drawAxis(&painter, x.rect, x, false, false, true, true, QStringLiteral("Time"), info, Qt::white, &inside);
            painter.setClipping(false);
            for (const auto &[rect, color] : std::as_const(inside.fills)) {
                QVERIFY(area.contains(rect));
                painter.fillRect(rect, color);
            }
        }
        QVERIFY(!inside.fills.isEmpty());
        QCOMPARE(around, whole);
    }
};

QTEST_MAIN(TestAxisPainting)
#include "tst_axispainting.moc"
