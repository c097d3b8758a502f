#pragma once

// Small inputs the plot tests build by hand.

#include "logbar.h"

#include <initializer_list>

// One bar holding exactly these (x, value) points, in the order given.
inline LogBar barOf(std::initializer_list<QPointF> points)
{
    LogBar bar;
    for (const QPointF &p : points)
        bar.addPoint(p);
    return bar;
}

#include "axislayout.h"
#include "lineplotdrawing.h"

// An axis layout with a number in every field, so that a drawing information holding it can equal
// its own copy (a computed layout keeps NaN where an axis has no zero line).
inline AxisLayout numericAxisLayout(const QRectF &rect, double minimum, double maximum, double pixelsPerUnit)
{
    AxisLayout axis;
    axis.rect = rect;
    axis.shown = true;
    axis.pixelsPerUnit = pixelsPerUnit;
    axis.minimum = minimum;
    axis.maximum = maximum;
    const double step = (maximum - minimum) / 4;
    axis.majorTicks = AxisTicks{minimum, 0, step, step * pixelsPerUnit, 0};
    axis.minorTicks = AxisTicks{minimum, 0, step / 5, step / 5 * pixelsPerUnit, 0};
    axis.zeroLineOffset = -1;
    axis.valueDivisor = 1;
    return axis;
}
