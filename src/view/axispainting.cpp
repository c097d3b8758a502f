#include "axispainting.h"

#include "plotfunctions.h"

#include <QLineF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMajorTickLength = 7;
constexpr double kMinorTickLength = 7.0 / 3.0;
// Between a tick's end of the axis line and its label.
constexpr double kLabelGap = 9;
// A degenerate tiny step must not draw without end.
constexpr int kMaxMinorTicks = 500;
constexpr int kMaxLabels = 100;

} // namespace

void drawAxisAlignedLine(QPainter *painter, const QLineF &line)
{
    // Qt's raster engine blends a translucent thin line pixel by pixel, about a hundred times slower
    // than a rectangle fill; a grid over a wide plot spends milliseconds there. On that engine, with
    // no transform beyond whole-pixel moves and no antialiasing, the rectangle of the pixels the line
    // covers (the pixel of each coordinate, rounded down) is filled instead: the same pixels, the
    // same blend. Lines near the device's origin edges or shorter than the engine's 1/64-pixel grid
    // keep the line path, whose clipping there differs.
    const QPen &pen = painter->pen();
    const QTransform &transform = painter->transform();
    const bool horizontal = line.y1() == line.y2();
    const bool vertical = line.x1() == line.x2();
    const bool fast = painter->paintEngine() != nullptr && painter->paintEngine()->type() == QPaintEngine::Raster
        && !painter->testRenderHint(QPainter::Antialiasing) && pen.style() == Qt::SolidLine && pen.widthF() <= 1
        && pen.brush().style() == Qt::SolidPattern && transform.type() <= QTransform::TxTranslate
        && transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy())
        && (horizontal != vertical) && std::min(line.x1(), line.x2()) >= 0 && std::min(line.y1(), line.y2()) >= 0
        && std::abs(line.length()) >= 1.0 / 32 && std::max(line.x2(), line.x1()) < 1e6
        && std::max(line.y2(), line.y1()) < 1e6;
    if (!fast) {
        painter->drawLine(line);
        return;
    }
    const auto pixel = [](double v) { return int(std::floor(v)); };
    const QColor color = pen.color();
    if (horizontal) {
        const int from = pixel(std::min(line.x1(), line.x2()));
        const int to = pixel(std::max(line.x1(), line.x2()));
        painter->fillRect(QRect(from, pixel(line.y1()), to - from + 1, 1), color);
    } else {
        const int from = pixel(std::min(line.y1(), line.y2()));
        const int to = pixel(std::max(line.y1(), line.y2()));
        painter->fillRect(QRect(pixel(line.x1()), from, 1, to - from + 1), color);
    }
}

void drawAxis(QPainter *painter, const QRectF &strip, AxisLayout layout, bool vertical, bool farEdge, bool majorGrid,
              bool minorGrid, const QString &title, LinePlotDrawing::PlotDrawingInformation info, const QColor &color)
{
    const AxisTicks &minor = layout.minorTicks;
    const AxisTicks &major = layout.majorTicks;
    if (!(minor.stepPixels > 0) || !(major.stepPixels > 0))
        return;

    const double length = vertical ? strip.height() : strip.width();
    const double gridLength = vertical ? info.dataArea.width() : info.dataArea.height();

    QPointF origin;
    QPointF direction;
    QPointF outwards; // tick direction, away from the data
    Qt::Alignment labelAlignment;
    if (vertical) {
        origin = farEdge ? strip.bottomRight() : strip.bottomLeft();
        direction = QPointF(0, -1);
        outwards = QPointF(farEdge ? -1 : 1, 0);
        labelAlignment = (farEdge ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    } else {
        origin = farEdge ? strip.bottomLeft() : strip.topLeft();
        direction = QPointF(1, 0);
        outwards = QPointF(0, farEdge ? -1 : 1);
        labelAlignment = Qt::AlignHCenter | (farEdge ? Qt::AlignBottom : Qt::AlignTop);
    }
    const auto at = [&](double offset) { return origin + direction * offset; };

    QColor axisColor = color;
    axisColor.setAlpha(128);
    QColor majorGridColor = color;
    majorGridColor.setAlpha(22);
    QColor minorGridColor = color;
    minorGridColor.setAlpha(16);
    const QPen axisPen(axisColor);
    const QPen labelPen(color);
    const QPen majorGridPen(majorGridColor);
    const QPen minorGridPen(minorGridColor);

    int minorCount = 0;
    for (double s = minor.firstTickOffset; s < length; s += minor.stepPixels) {
        const QPointF point = at(s);
        // Grid lines start one pixel in, clear of the axis line.
        if (minorGrid && s >= 1) {
            painter->setPen(minorGridPen);
            drawAxisAlignedLine(painter, QLineF(point, point - outwards * gridLength));
        }
        painter->setPen(axisPen);
        drawAxisAlignedLine(painter, QLineF(point, point + outwards * kMinorTickLength));
        if (++minorCount > kMaxMinorTicks)
            return;
    }

    painter->setFont(layout.font);

    double widestExtent = 0;
    for (int i = 0;; ++i) {
        const double s = major.firstTickOffset + i * major.stepPixels;
        if (!(s <= 1.001 * length))
            break;
        const QPointF point = at(s);
        if (majorGrid && s >= 1) {
            painter->setPen(majorGridPen);
            drawAxisAlignedLine(painter, QLineF(point, point - outwards * gridLength));
        }
        painter->setPen(axisPen);
        drawAxisAlignedLine(painter, QLineF(point, point + outwards * kMajorTickLength));

        const QString label = formatTickValue(major.firstTick + i * major.step, major.labelExponent);
        const auto [h, w] = measureText(layout.font, label);
        QRectF box;
        if (vertical) {
            const double x = outwards.x() < 0 ? point.x() - kLabelGap - w : point.x() + kLabelGap;
            box = QRectF(x, point.y() - h / 2, w, h);
            widestExtent = std::max(widestExtent, w + kLabelGap);
        } else {
            const double y = outwards.y() < 0 ? point.y() - kLabelGap - h : point.y() + kLabelGap;
            box = QRectF(point.x() - w / 2, y, w, h);
            widestExtent = std::max(widestExtent, h + kLabelGap);
        }
        if (layout.shown) {
            painter->setPen(labelPen);
            painter->drawText(box, labelAlignment, label);
        }
        if (i + 1 > kMaxLabels)
            return;
    }

    painter->setPen(axisPen);
    if (!std::isnan(layout.zeroLineOffset)) {
        const QPointF point = at(layout.zeroLineOffset);
        drawAxisAlignedLine(painter, QLineF(point, point - outwards * gridLength));
    }
    drawAxisAlignedLine(painter, QLineF(origin, at(length)));

    const auto [th, tw] = measureText(layout.font, title);
    const QPointF alongStart = at(length / 2 - tw / 2);
    const double across = widestExtent + 2;
    painter->save();
    painter->setPen(labelPen);
    if (vertical) {
        // Reads bottom to top with its top facing away from the data.
        const double left = outwards.x() < 0 ? alongStart.x() - across - th : alongStart.x() + across;
        painter->translate(left, alongStart.y());
        painter->rotate(-90);
    } else {
        const double top = outwards.y() < 0 ? alongStart.y() - across - th : alongStart.y() + across;
        painter->translate(alongStart.x(), top);
    }
    if (layout.shown)
        painter->drawText(QRectF(0, 0, tw, th), Qt::AlignCenter, title);
    painter->restore();
}
