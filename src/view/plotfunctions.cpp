/*
 * Measures and formats plot text, converts between data values and pixels, blends colours from
 * value-colour points and finds the value range of bars. The functions keep no state between
 * calls. Position conversions for the plot area clamp to its edges, while those for the navigation
 * area answer NaN outside it. Colours for single values and for gradients both go through
 * blendComponents, which holds the blend factor within 0 to 1.
 */
#include "plotfunctions.h"

#include <QFontMetrics>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// ---- text -------------------------------------------------------------------------------------

QPair<double, double> measureText(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return {0.0, 0.0};
    const QFontMetrics metrics(font);
    // Laying the text out inside its own bounding box gives the box the painter will fill.
    const QRect laidOut = metrics.boundingRect(metrics.boundingRect(text), 0, text);
    // Height comes first; widestLabel reads the width from second.
    return {double(laidOut.height()), double(laidOut.width())};
}

QString formatValue(double value, int decimals)
{
    if (std::isnan(value))
        return QString();
    return QString::number(value, 'f', decimals);
}

QString formatTickValue(double value, int exponent)
{
    // An exponent of -2 gives two decimals; 0 or above gives none.
    return QString::number(value, 'f', std::max(0, -exponent));
}

QString channelAxisTitle(const ChannelProperties &properties)
{
    // Both texts go in with one arg() call, so a name containing %2 is not taken for the place of
    // the units.
    return QStringLiteral("%1 (%2)").arg(properties.name, properties.units);
}

namespace {
double widestLabel(const QFont &font, const QList<double> &values)
{
    double widest = 0;
    for (double value : values)
        widest = std::max(widest,
                          measureText(font, QStringLiteral("%1").arg(value, 0, 'g', -1, QLatin1Char(' '))).second);
    return widest;
}
} // namespace

double widestColorPointLabel(const QFont &font, const QList<PlotColorPoint> &points)
{
    QList<double> values;
    values.reserve(points.size());
    for (const PlotColorPoint &point : points)
        values.append(point.value);
    return widestLabel(font, values);
}

double widestRangeCentreLabel(const QFont &font, const QList<ScatterRangeBox> &boxes)
{
    QList<double> values;
    values.reserve(boxes.size());
    for (const ScatterRangeBox &box : boxes)
        values.append(box.centre);
    return widestLabel(font, values);
}

// ---- data x and pixels ------------------------------------------------------------------------

double dataXToPlotX(double x, LinePlotDrawing::PlotDrawingInformation info)
{
    const QRect &rect = info.dataArea;
    // With a data area at x 50, 200 wide, and a range of 0 to 10, x = 2.5 gives 50 + 200 * 0.25 =
    // 100. Values outside stop at the edges; the right edge is x() + width(), one more than
    // QRect::right() returns.
    if (x < info.xMin)
        return rect.x();
    if (x > info.xMax)
        return double(rect.x()) + rect.width();
    return rect.x() + rect.width() * (x - info.xMin) / (info.xMax - info.xMin);
}

double dataDistanceToPlotDistance(double distance, LinePlotDrawing::PlotDrawingInformation info)
{
    return info.dataArea.width() / (info.xMax - info.xMin) * distance;
}

double plotXToDataX(int x, LinePlotDrawing::PlotDrawingInformation info)
{
    const QRect &rect = info.dataArea;
    if (x < rect.x())
        return info.xMin;
    if (x > rect.x() + rect.width())
        return info.xMax;
    // The cast keeps the division from dropping its fraction: pixel 100 in an area at 50, 200
    // wide, lies at 50 / 200 = 0.25 of the range.
    return info.xMin + (info.xMax - info.xMin) * (double(x - rect.x()) / rect.width());
}

double plotDistanceToDataDistance(int pixels, LinePlotDrawing::PlotDrawingInformation info)
{
    return (info.xMax - info.xMin) * (double(pixels) / info.dataArea.width());
}

double dataXToNavigationX(double x, double left, double right, const QRect &rect)
{
    // No clamping here: callers must test the result with isnan, as NaN does not compare equal
    // even to itself.
    if (x < left || x > right)
        return kNaN;
    return (x - left) / (right - left) * rect.width() + rect.x();
}

double dataXToNavigationX(double x, const QObject *presenter, const QRect &rect)
{
    if (presenter == nullptr)
        return kNaN;
    bool leftOk = false;
    bool rightOk = false;
    // Read by name at run time, so a renamed or missing property raises no compile error and ends
    // in NaN.
    const double left = presenter->property("navigationLeftX").toDouble(&leftOk);
    const double right = presenter->property("navigationRightX").toDouble(&rightOk);
    if (!leftOk || !rightOk)
        return kNaN;
    return dataXToNavigationX(x, left, right, rect);
}

LinePlotDrawing::ChannelStatistics channelDrawRange(const PlotChannelSettings &settings,
                                                    LinePlotDrawing::ChannelStatistics own,
                                                    const LinePlotDrawing::PlotDrawingInformation &info)
{
    // The order sets the precedence: an override replaces the reference axis range as well as the
    // channel's own.
    if (settings.scalingMode == PlotChannelSettings::ScaleToReferenceAxis)
        own = {info.yMin, info.yMax};
    if (settings.minMaxOverride)
        own = {settings.minOverride, settings.maxOverride};
    return own;
}

double pixelsPerUnit(double min, double max, double lengthPixels)
{
    return lengthPixels / (max - min);
}

double zeroLineOffset(double min, double max, double lengthPixels)
{
    // Distance of zero from the min end: for -20 to 80 over 200 pixels it is 20 * 200 / 100 = 40.
    // It falls outside the length when zero is outside the range.
    return -min * lengthPixels / (max - min);
}

// ---- colours ----------------------------------------------------------------------------------

namespace {
std::array<float, 4> componentsOf(const QColor &color)
{
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

QColor blendComponents(const std::array<float, 4> &from, const std::array<float, 4> &to, double t)
{
    // A NaN factor would reach the colour's integer components as NaN; it blends as 0.
    t = (t >= 0) ? std::min(t, 1.0) : 0.0;
    const auto mix = [t](float a, float b) { return float(a * (1 - t) + b * t); };
    return QColor::fromRgbF(mix(from[0], to[0]), mix(from[1], to[1]), mix(from[2], to[2]), mix(from[3], to[3]));
}
} // namespace

QColor blendColors(const QColor &from, const QColor &to, double t)
{
    return blendComponents(componentsOf(from), componentsOf(to), t);
}

ParsedColorPoints parseColorPoints(const QList<PlotColorPoint> &points)
{
    ParsedColorPoints parsed;
    parsed.values.reserve(points.size());
    parsed.colors.reserve(points.size());
    // The three lists run in parallel: index i in each belongs to the same point.
    for (const PlotColorPoint &point : points) {
        parsed.values.append(point.value);
        parsed.colors.append(QColor(point.color));
        parsed.components.append(componentsOf(parsed.colors.last()));
    }
    return parsed;
}

QColor colorForValue(const ParsedColorPoints &points, double value)
{
    const QList<double> &values = points.values;
    const QList<QColor> &colors = points.colors;
    if (values.isEmpty())
        return QColor(Qt::white);
    if (values.size() == 1)
        return colors.first();
    if (value < values.first())
        return colors.first();
    if (value > values.last())
        return colors.last();
    for (qsizetype i = 1; i < values.size(); ++i) {
        // Values must rise strictly, or the division below could be by zero. Pairs are checked
        // only up to the one holding the value, so an unordered list may still give a colour. For
        // points 0, 10, 20 and value 15 the second pair answers with a factor of 0.5.
        if (!(values.at(i - 1) < values.at(i)))
            return QColor(Qt::white);
        if (value <= values.at(i))
            return blendComponents(points.components.at(i - 1), points.components.at(i),
                                   (value - values.at(i - 1)) / (values.at(i) - values.at(i - 1)));
    }
    // Reached by a NaN value, which fails every comparison above.
    return QColor(Qt::white);
}

QColor colorForValue(const QList<PlotColorPoint> &points, double value)
{
    return colorForValue(parseColorPoints(points), value);
}

// Cuts the colour scale to low..high, with low at position 0 and high at 1. Points 0, 50, 100 cut
// to 25..75 give a half blend at 0, the middle colour at (50 - 25) / 50 = 0.5 and a half blend at
// 1. The gradient comes back empty when the loop meets a point that does not rise.
QLinearGradient colorPointsGradient(const QList<PlotColorPoint> &points, double low, double high)
{
    QLinearGradient gradient;
    if (points.isEmpty())
        return gradient;
    if (points.size() == 1) {
        gradient.setColorAt(0, QColor(points.first().color));
        return gradient;
    }
    if (low > high)
        std::swap(low, high);
    double previousValue = points.first().value;
    QColor previousColor(points.first().color);
    bool startSet = false;
    bool endSet = false;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const double value = points.at(i).value;
        const QColor color(points.at(i).color);
        if (!(previousValue < value))
            return QLinearGradient();
        if (!startSet && low <= value) {
            // A low below the first point yields a negative factor, which blends as 0, so the
            // scale starts in the first colour.
            gradient.setColorAt(0, blendColors(previousColor, color, (low - previousValue) / (value - previousValue)));
            startSet = true;
        }
        if (!endSet && high <= value) {
            gradient.setColorAt(1, blendColors(previousColor, color, (high - previousValue) / (value - previousValue)));
            endSet = true;
        }
        if (startSet) {
            if (endSet)
                break;
            if (value != low && value != high)
                gradient.setColorAt(low == high ? 1.0 : (value - low) / (high - low), color);
        }
        previousValue = value;
        previousColor = color;
    }
    // No pair reached high, so the last point's colour takes position 1.
    if (high > points.last().value)
        gradient.setColorAt(1, QColor(points.last().color));
    return gradient;
}

// ---- bars -------------------------------------------------------------------------------------

QPair<double, double> barsValueRange(const QList<LogBar> &bars)
{
    // With no points the starting values come back unchanged, so a maximum below the minimum means
    // there was nothing to measure. NaN values fail both comparisons and are skipped.
    double maximum = -std::numeric_limits<double>::max();
    double minimum = std::numeric_limits<double>::max();
    LogBarCursor cursor;
    while (const QPointF *point = nextLogBarPoint(bars, cursor)) {
        if (point->y() > maximum)
            maximum = point->y();
        if (point->y() < minimum)
            minimum = point->y();
    }
    return {maximum, minimum};
}
