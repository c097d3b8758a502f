/*
 * Draws with a painter set up by the caller, in pixels derived from a finished
 * PlotDrawingInformation. Bars are scaled vertically by the range channelDrawRange picks, while
 * event flags go through dataXToNavigationX, which also drops those outside the window. Pens,
 * fonts and clipping set here are mostly left changed, so a caller sets its own before drawing
 * further. The last two functions manage a layer item rather than paint.
 */
#include "plotpainting.h"

#include "plotfunctions.h"

#include <QFont>
#include <QLine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QQuickPaintedItem>

#include <cmath>
#include <limits>

void drawBarsPath(QPainter *painter, const QList<LogBar> &bars, double valueMin, double valueMax,
                  PlotChannelSettings settings, LinePlotDrawing::PlotDrawingInformation info, QColor color,
                  bool stepped)
{
    if (bars.isEmpty())
        return;
    const QRect &area = info.dataArea;
    // One pixel above the area, so a line along the top value is not cut in half.
    painter->setClipRect(area.adjusted(0, -1, 0, 0));

    // The caller's range is only the channel's own; the settings may swap in another before scale
    // and offset are computed from it.
    const auto [min, max] = channelDrawRange(settings, {valueMin, valueMax}, info);
    // A hidden channel is still drawn, only faintly.
    if (settings.hidden)
        color.setAlphaF(0.2f);

    const double scale = pixelsPerUnit(min, max, area.height());
    const double offset = zeroLineOffset(min, max, area.height());

    QPainterPath path;
    bool started = false;
    double previousY = 0;
    LogBarCursor cursor;
    while (const QPointF *point = nextLogBarPoint(bars, cursor)) {
        const double px = area.x() + (point->x() - info.xMin) * info.pixelsPerX;
        // A painter path drops infinite coordinates with a warning; such a point has no pixel.
        if (!std::isfinite(px))
            continue;
        // Pixel y grows downwards, so the scaled value is taken off the bottom edge: with area y
        // 10, height 100, scale 2 and offset 0, a value of 30 lands at 110 - 60 = 50.
        const double py = area.y() + area.height() - (scale * point->y() + offset);
        // A skipped point leaves no gap: the next finite one is joined straight to the last one
        // kept.
        if (!std::isfinite(py))
            continue;
        if (!started) {
            path.moveTo(px, py);
            started = true;
        } else {
            // Holds the old value up to the new x, then jumps: from (10, 50) to (20, 30) the path
            // passes (20, 50).
            if (stepped)
                path.lineTo(px, previousY);
            path.lineTo(px, py);
        }
        previousY = py;
    }

    // The wide, lighter stroke goes first, leaving a halo one pixel wide on each side of the
    // 2-pixel line.
    if (settings.highlighted) {
        painter->strokePath(path, QPen(color.lighter(150), 4));
        painter->strokePath(path, QPen(color, 2));
    } else {
        painter->strokePath(path, QPen(color));
    }
    // Without this, whatever the caller draws next would be cut to the data area.
    painter->setClipping(false);
}

// (x, y) is the marker's centre. Each coordinate is truncated by itself, so x 10.5 with width 5
// spans 8 to 13.
void drawMarker(QPainter *painter, double x, double y, double width, double height, int markerType)
{
    const auto t = truncatedToInt;
    const double halfW = width / 2;
    const double halfH = height / 2;
    switch (markerType) {
    case 1: // plus
        painter->drawLine(QLine(t(x), t(y - halfH), t(x), t(y + halfH)));
        painter->drawLine(QLine(t(x - halfW), t(y), t(x + halfW), t(y)));
        break;
    case 2: { // triangle
        const QPolygon triangle(
            {QPoint(t(x), t(y - halfH)), QPoint(t(x - halfW), t(y + halfH)), QPoint(t(x + halfW), t(y + halfH))});
        painter->drawPolygon(triangle);
        break;
    }
    case 3: // circle
        // The radii are truncated halves: a width of 5 gives a radius of 2.
        painter->drawEllipse(QPoint(t(x), t(y)), t(halfW), t(halfH));
        break;
    case 4: // square
        painter->drawRect(QRect(t(x - halfW), t(y - halfH), t(width), t(height)));
        break;
    case 5: // small dot
        painter->drawPoint(QPoint(t(x), t(y)));
        break;
    case 6: // big dot
        painter->drawEllipse(QPoint(t(x), t(y)), 1, 1);
        painter->drawPoint(QPoint(t(x), t(y)));
        break;
    case 7: // no marker
        break;
    default: // cross, also for a type this plot does not know
        painter->drawLine(QLine(t(x - halfW), t(y - halfH), t(x + halfW), t(y + halfH)));
        painter->drawLine(QLine(t(x - halfW), t(y + halfH), t(x + halfW), t(y - halfH)));
        break;
    }
}

void drawGlowText(QPainter *painter, bool dimmed, bool glow, QColor color, const QRect &rect, const QString &text)
{
    // Set before the halo colour is derived, so the halo is dimmed along with the text.
    if (dimmed)
        color.setAlphaF(0.2f);
    // Four copies, each shifted by one pixel, form the halo; the text itself must come last to
    // stay readable on top.
    if (glow) {
        painter->setPen(color.lighter(150));
        for (const QPoint &shift : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            painter->drawText(rect.translated(shift), Qt::AlignLeft, text);
    }
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft, text);
}

// The neighbours serve only to decide whether the name and the x value have room; the line and its
// flag are drawn for any event inside the window.
void drawEventMarker(QPainter *painter, LinePlotDrawing::PlotDrawingInformation info, const QRect &dataRect,
                     const EventPoint &event, const EventPoint &rightNeighbour, const EventPoint &leftNeighbour,
                     const QColor &color, const QString &eventName)
{
    const auto toPixel = [&](double x) { return dataXToNavigationX(x, info.xMin, info.xMax, dataRect); };
    const double px = toPixel(event.x);
    if (std::isnan(px))
        return;
    constexpr double far = std::numeric_limits<double>::max();
    const double rightX = toPixel(rightNeighbour.x);
    const double leftX = toPixel(leftNeighbour.x);
    // A missing neighbour, or one outside the window, counts as endlessly far and so never
    // suppresses a text.
    const double rightGap = std::isnan(rightX) ? far : rightX - px;
    const double leftGap = std::isnan(leftX) ? far : px - leftX;

    QPen pen(color, 1, Qt::SolidLine, Qt::RoundCap);
    pen.setDashPattern({2, 2});
    painter->setPen(pen);
    const double top = dataRect.y();
    const double bottom = dataRect.y() + dataRect.height();
    // The line runs 27 pixels below `dataRect` and the x value is written there too, so the
    // painter needs room under the data area.
    painter->drawLine(QLineF(px, top, px, bottom + 27));
    const QPointF tip(px + 23, top + 14);
    painter->drawLine(QLineF(QPointF(px, top), tip));
    painter->drawLine(QLineF(QPointF(px, top + 28), tip));

    const QFont font(QStringLiteral("B612"));
    painter->setFont(font);
    const auto [nameHeight, nameWidth] = measureText(font, eventName);
    // Turned by -90 degrees, the name reads upwards and its height extends to the right of the
    // line, so that height is what must fit before the next event.
    if (rightGap > nameHeight) {
        painter->save();
        painter->translate(px, bottom - 9);
        painter->rotate(-90);
        painter->drawText(QRectF(0, 0, nameWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, eventName);
        painter->restore();
    }

    // Yields max(0, 2 - labelExponent) decimals: two for exponent 0, three for -1, none for 3.
    const QString xText = formatTickValue(event.x / info.xAxis.valueDivisor, info.xAxis.majorTicks.labelExponent - 2);
    const auto [xHeight, xWidth] = measureText(font, xText);
    // The text is centred on the line, so it needs space on both sides; asking for a full width
    // keeps equally wide neighbouring values from overlapping.
    if (rightGap > xWidth && leftGap > xWidth)
        painter->drawText(QRectF(px - xWidth / 2, bottom + 25, xWidth, xHeight), Qt::AlignCenter, xText);
}

void sampleLayerPixelForPixel(QQuickPaintedItem *layer)
{
    layer->setSmooth(false);
}

void repaintLayer(QQuickPaintedItem *layer, bool hasContents)
{
    if (hasContents) {
        // The flag goes first because update() is ignored on an item without contents.
        layer->setFlag(QQuickItem::ItemHasContents, true);
        layer->update();
    } else if (layer->flags() & QQuickItem::ItemHasContents) {
        // Marked while it still has contents, so that the window drops the texture it holds.
        layer->update();
        layer->setFlag(QQuickItem::ItemHasContents, false);
    }
}
