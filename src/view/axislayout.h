#pragma once

// Where a plot's axes go and which ticks they show: one layout record per axis, computed before
// the plot paints and read by the axis painter.

#include "axisticks.h"

#include <QFont>
#include <QPair>
#include <QRectF>

#include <limits>

// Ticks of a layout that has not been computed: every value NaN, so nothing is drawn from them.
inline AxisTicks undefinedAxisTicks()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return AxisTicks{nan, nan, nan, nan, -1};
}

bool operator==(const AxisTicks &a, const AxisTicks &b);
inline bool operator!=(const AxisTicks &a, const AxisTicks &b)
{
    return !(a == b);
}

struct AxisLayout
{
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    // The y strip lies left of the data area, the x strip below it.
    QRectF rect;
    // Labels and title are drawn.
    bool shown = false;
    double pixelsPerUnit = kNaN;
    double minimum = kNaN;
    double maximum = kNaN;
    AxisTicks majorTicks = undefinedAxisTicks();
    // At most five per major interval, extended back to the axis minimum.
    AxisTicks minorTicks = undefinedAxisTicks();
    // y axis only: pixels from the minimum end to the value 0 when 0 lies strictly inside.
    double zeroLineOffset = kNaN;
    QFont font;
    // x axis only: data values are divided by it for the tick values.
    double valueDivisor = kNaN;

    friend bool operator==(const AxisLayout &a, const AxisLayout &b)
    {
        return a.rect == b.rect && a.shown == b.shown && a.pixelsPerUnit == b.pixelsPerUnit && a.minimum == b.minimum
            && a.maximum == b.maximum && a.majorTicks == b.majorTicks && a.minorTicks == b.minorTicks
            && a.zeroLineOffset == b.zeroLineOffset && a.font == b.font && a.valueDivisor == b.valueDivisor;
    }
    friend bool operator!=(const AxisLayout &a, const AxisLayout &b) { return !(a == b); }
};

struct MajorAndMinorTicks
{
    AxisTicks minor;
    AxisTicks major;
};

AxisLayout layoutYAxis(double minimum, double maximum, double leftX, double topY, double length, const QFont &font,
                       bool shown, double tickDensity);
AxisLayout layoutXAxis(double minimum, double maximum, double leftX, double bottomY, double length, double axisHeight,
                       double valueDivisor, const QFont &font, int labelExponent, bool shown, double tickDensity);
double xAxisHeight(const QFont &font, bool compact, bool shown);
MajorAndMinorTicks calculateMajorAndMinorTicks(double minimum, double maximum, double pixelsPerUnit, int maxMajorTicks);
// (largest height, largest width) of the major tick labels; (NaN, NaN) without ticks or past 100.
QPair<double, double> maxTickLabelSize(const AxisLayout &layout, const QFont &font, double length);
// (height, width) of one tick label.
QPair<double, double> tickLabelSize(const QFont &font, double value, int exponent);
