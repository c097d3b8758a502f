#pragma once

// Stateless helpers every plot shares: measuring text, mapping data x to pixels, formatting
// numbers, axis titles, blending colours and colour scales.

#include "channelproperties.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "plotchannelsettings.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

#include <array>
#include <cmath>
#include <limits>

class QObject;

// A pixel or count as an int: truncated towards zero, clamped to the int range, NaN as 0, so that
// an empty or degenerate window never reaches an out-of-range conversion.
inline int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// ---- text -------------------------------------------------------------------------------------

// (height, width) in pixels.
QPair<double, double> measureText(const QFont &font, const QString &text);
// Empty for NaN, else fixed notation with `decimals` decimals.
QString formatValue(double value, int decimals);
// Fixed notation with max(0, -exponent) decimals.
QString formatTickValue(double value, int exponent);
QString channelAxisTitle(const ChannelProperties &properties);
double widestColorPointLabel(const QFont &font, const QList<PlotColorPoint> &points);
double widestRangeCentreLabel(const QFont &font, const QList<ScatterRangeBox> &boxes);

// ---- data x and pixels ------------------------------------------------------------------------

double dataXToPlotX(double x, LinePlotDrawing::PlotDrawingInformation info);
double dataDistanceToPlotDistance(double distance, LinePlotDrawing::PlotDrawingInformation info);
double plotXToDataX(int x, LinePlotDrawing::PlotDrawingInformation info);
double plotDistanceToDataDistance(int pixels, LinePlotDrawing::PlotDrawingInformation info);
// NaN outside the window [left, right], else its place across `rect`.
double dataXToNavigationX(double x, double left, double right, const QRect &rect);
// The same over the visible window of a log data presenter, read through its "navigationLeftX"
// and "navigationRightX" properties; NaN without a presenter.
double dataXToNavigationX(double x, const QObject *presenter, const QRect &rect);
double pixelsPerUnit(double min, double max, double lengthPixels);
// The y range a channel is drawn against: its own, the reference axis's (the layout's y range)
// when it scales to that, and the user's override over either.
LinePlotDrawing::ChannelStatistics channelDrawRange(const PlotChannelSettings &settings,
                                                    LinePlotDrawing::ChannelStatistics own,
                                                    const LinePlotDrawing::PlotDrawingInformation &info);
double zeroLineOffset(double min, double max, double lengthPixels);

// ---- colours ----------------------------------------------------------------------------------

QColor blendColors(const QColor &from, const QColor &to, double t);
QColor colorForValue(const QList<PlotColorPoint> &points, double value);
// The colour points with their colour texts parsed, for colouring many values by one scale.
struct ParsedColorPoints
{
    QList<double> values;
    QList<QColor> colors;
    // Each colour's (red, green, blue, alpha) as its F accessors give them.
    QList<std::array<float, 4>> components;
};
ParsedColorPoints parseColorPoints(const QList<PlotColorPoint> &points);
QColor colorForValue(const ParsedColorPoints &points, double value);
QLinearGradient colorPointsGradient(const QList<PlotColorPoint> &points, double low, double high);

// ---- bars -------------------------------------------------------------------------------------

// (maximum, minimum) over every point; (lowest double, largest double) for no points.
QPair<double, double> barsValueRange(const QList<LogBar> &bars);
