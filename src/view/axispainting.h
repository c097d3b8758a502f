#pragma once

// One axis of a plot painted with QPainter: axis line, minor and major ticks, grid lines across
// the data area, tick labels, the zero line and the title. Every plot's axes look alike.

#include "axislayout.h"
#include "lineplotdrawing.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <utility>

class QLineF;
class QPainter;

// The axis-aligned lines an axis paints inside a rectangle (a plot's data area), as the pixel
// rectangles they fill with their colours, in painting order: a layer that draws these fills on its
// own needs the painted pixels only around the rectangle.
struct AxisLinesInside
{
    QRect area;
    QList<std::pair<QRect, QColor>> fills;
};

// `farEdge`: the axis line runs along the right edge of a vertical strip or the bottom edge of a
// horizontal one. Only the drawing information's data area is read, for the grid length.
void drawAxis(QPainter *painter, const QRectF &strip, AxisLayout layout, bool vertical, bool farEdge, bool majorGrid,
              bool minorGrid, const QString &title, LinePlotDrawing::PlotDrawingInformation info, const QColor &color,
              AxisLinesInside *inside = nullptr);

// A horizontal or vertical line in the painter's pen, as drawLine would paint it; the lines of a
// list in order, as one drawLine after another would. With `inside`, each line's pixels within its
// rectangle are noted there as well.
void drawAxisAlignedLine(QPainter *painter, const QLineF &line, AxisLinesInside *inside = nullptr);
void drawAxisAlignedLines(QPainter *painter, const QList<QLineF> &lines, AxisLinesInside *inside = nullptr);
