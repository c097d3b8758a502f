#include "axispainting.h"

#include "plotfunctions.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>

#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A title longer than its axis ends in an ellipsis where the axis ends: centred and cut at both
// ends, a long channel name on a short plot loses the first letters of its name and its units.
QString titleWithin(const QFont &font, const QString &title, double length)
{
    if (title.isEmpty() || measureText(font, title).second <= length)
        return title;
    const QFontMetricsF metrics(font);
    // The elided text's advance can sit a pixel inside the box the painter fills: narrow it
    // until the drawn box fits.
    for (double width = length; width > 0; width -= 1) {
        const QString elided = metrics.elidedText(title, Qt::ElideRight, width);
        if (measureText(font, elided).second <= length)
            return elided;
    }
    return QString();
}

constexpr double kMajorTickLength = 7;
constexpr double kMinorTickLength = 7.0 / 3.0;
// Between a tick's end of the axis line and its label.
constexpr double kLabelGap = 9;
// How far a label's measured box may pass the canvas edge: glyphs sit inside their advance.
constexpr double kLabelSlack = 0.5;
// A degenerate tiny step must not draw without end.
constexpr int kMaxMinorTicks = 500;
constexpr int kMaxLabels = 100;

} // namespace

namespace {

// Whether the raster shortcut paints exactly the pixels drawLine would: Qt's raster engine, no
// antialiasing, no transform beyond whole-pixel moves, a plain thin pen, an axis-aligned line clear
// of the device's origin edges (where the line path clips differently) and longer than the engine's
// 1/64-pixel grid.
bool fillsLikeALine(const QPainter *painter, const QLineF &line)
{
    const QPen &pen = painter->pen();
    const QTransform &transform = painter->transform();
    const bool horizontal = line.y1() == line.y2();
    const bool vertical = line.x1() == line.x2();
    return painter->paintEngine() != nullptr && painter->paintEngine()->type() == QPaintEngine::Raster
        && !painter->testRenderHint(QPainter::Antialiasing) && pen.style() == Qt::SolidLine && pen.widthF() <= 1
        && pen.brush().style() == Qt::SolidPattern && transform.type() <= QTransform::TxTranslate
        && transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy())
        && horizontal != vertical && std::min(line.x1(), line.x2()) >= 0 && std::min(line.y1(), line.y2()) >= 0
        && line.length() >= 1.0 / 32 && std::max(line.x1(), line.x2()) < 1e6 && std::max(line.y1(), line.y2()) < 1e6;
}

int pixelOf(double v)
{
    return int(std::floor(v));
}

// The pixel rows (or columns) a line covers along its length.
std::pair<int, int> pixelSpan(double a, double b)
{
    return {pixelOf(std::min(a, b)), pixelOf(std::max(a, b))};
}

// The pixels a horizontal or vertical thin line covers.
QRect linePixels(const QLineF &line)
{
    if (line.y1() == line.y2()) {
        const auto [from, to] = pixelSpan(line.x1(), line.x2());
        return QRect(from, pixelOf(line.y1()), to - from + 1, 1);
    }
    const auto [from, to] = pixelSpan(line.y1(), line.y2());
    return QRect(pixelOf(line.x1()), from, 1, to - from + 1);
}

// Notes the line's pixels within the rectangle, with the pen's colour.
void noteInside(const QPainter *painter, const QLineF &line, AxisLinesInside *inside)
{
    if (inside == nullptr || (line.x1() == line.x2()) == (line.y1() == line.y2()))
        return;
    const QRect pixels = linePixels(line) & inside->area;
    if (!pixels.isEmpty())
        inside->fills.append({pixels, painter->pen().color()});
}

} // namespace

void drawAxisAlignedLine(QPainter *painter, const QLineF &line, AxisLinesInside *inside)
{
    noteInside(painter, line, inside);
    // Qt's raster engine blends a translucent thin line pixel by pixel, about a hundred times slower
    // than a rectangle fill; a grid over a wide plot spent milliseconds there. Where it paints the
    // same pixels with the same blend, the rectangle of the line's pixels is filled instead.
    if (!fillsLikeALine(painter, line)) {
        painter->drawLine(line);
        return;
    }
    painter->fillRect(linePixels(line), painter->pen().color());
}

void drawAxisAlignedLines(QPainter *painter, const QList<QLineF> &lines, AxisLinesInside *inside)
{
    for (const QLineF &line : lines)
        noteInside(painter, line, inside);
    // A translucent fill one pixel wide and many rows tall is as slow as the line on the raster
    // engine (it is blended row by row). Parallel vertical lines over the same rows, each in its
    // own column, are painted instead as one row image of all of them, drawn on each row.
    bool together = lines.size() > 1;
    std::pair<int, int> rows;
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    for (qsizetype i = 0; together && i < lines.size(); ++i) {
        const QLineF &line = lines.at(i);
        together = line.x1() == line.x2() && fillsLikeALine(painter, line);
        const std::pair<int, int> span = pixelSpan(line.y1(), line.y2());
        together = together && (i == 0 || span == rows);
        rows = span;
        left = std::min(left, pixelOf(line.x1()));
        right = std::max(right, pixelOf(line.x1()));
    }
    if (together) {
        QImage row(right - left + 1, 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::transparent);
        const QRgb pixel = qPremultiply(painter->pen().color().rgba());
        auto *bits = reinterpret_cast<QRgb *>(row.scanLine(0));
        for (const QLineF &line : lines) {
            QRgb &column = bits[pixelOf(line.x1()) - left];
            together = together && column == 0;
            column = pixel;
        }
        if (together) {
            for (int y = rows.first; y <= rows.second; ++y)
                painter->drawImage(QPoint(left, y), row);
            return;
        }
    }
    for (const QLineF &line : lines)
        drawAxisAlignedLine(painter, line);
}

void drawAxis(QPainter *painter, const QRectF &strip, AxisLayout layout, bool vertical, bool farEdge, bool majorGrid,
              bool minorGrid, const QString &title, LinePlotDrawing::PlotDrawingInformation info, const QColor &color,
              AxisLinesInside *inside)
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

    // The grid lines of each tick set are painted together, before its ticks: a grid line and its
    // tick share only their first pixel, which still takes the grid first and the tick after.
    QList<QLineF> gridLines;
    QList<QLineF> tickLines;
    bool capped = false;
    for (double s = minor.firstTickOffset; s < length; s += minor.stepPixels) {
        const QPointF point = at(s);
        // Grid lines start one pixel in, clear of the axis line.
        if (minorGrid && s >= 1)
            gridLines.append(QLineF(point, point - outwards * gridLength));
        tickLines.append(QLineF(point, point + outwards * kMinorTickLength));
        if (tickLines.size() > kMaxMinorTicks) {
            capped = true;
            break;
        }
    }
    painter->setPen(minorGridPen);
    drawAxisAlignedLines(painter, gridLines, inside);
    painter->setPen(axisPen);
    for (const QLineF &tick : std::as_const(tickLines))
        drawAxisAlignedLine(painter, tick, inside);
    if (capped)
        return;

    painter->setFont(layout.font);

    gridLines.clear();
    for (int i = 0; i <= kMaxLabels; ++i) {
        const double s = major.firstTickOffset + i * major.stepPixels;
        if (!(s <= 1.001 * length))
            break;
        const QPointF point = at(s);
        if (majorGrid && s >= 1)
            gridLines.append(QLineF(point, point - outwards * gridLength));
    }
    painter->setPen(majorGridPen);
    drawAxisAlignedLines(painter, gridLines, inside);

    // A label that would reach past the canvas is left out rather than cut: cut at the left edge,
    // "-10000" would read "10000".
    const QPaintDevice *device = painter->device();
    const qreal ratio = device && device->devicePixelRatioF() > 0 ? device->devicePixelRatioF() : 1;
    const QRectF canvas = device ? QRectF(0, 0, device->width() / ratio, device->height() / ratio)
                                       .adjusted(-kLabelSlack, -kLabelSlack, kLabelSlack, kLabelSlack)
                                 : QRectF();
    const QTransform toCanvas = painter->combinedTransform();
    double widestExtent = 0;
    for (int i = 0;; ++i) {
        const double s = major.firstTickOffset + i * major.stepPixels;
        if (!(s <= 1.001 * length))
            break;
        const QPointF point = at(s);
        painter->setPen(axisPen);
        drawAxisAlignedLine(painter, QLineF(point, point + outwards * kMajorTickLength), inside);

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
        if (layout.shown && (canvas.isEmpty() || canvas.contains(toCanvas.mapRect(box)))) {
            painter->setPen(labelPen);
            painter->drawText(box, labelAlignment, label);
        }
        if (i + 1 > kMaxLabels)
            return;
    }

    painter->setPen(axisPen);
    if (!std::isnan(layout.zeroLineOffset)) {
        const QPointF point = at(layout.zeroLineOffset);
        drawAxisAlignedLine(painter, QLineF(point, point - outwards * gridLength), inside);
    }
    drawAxisAlignedLine(painter, QLineF(origin, at(length)), inside);

    const QString shownTitle = titleWithin(layout.font, title, length);
    const auto [th, tw] = measureText(layout.font, shownTitle);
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
        painter->drawText(QRectF(0, 0, tw, th), Qt::AlignCenter, shownTitle);
    painter->restore();
}
