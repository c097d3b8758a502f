/*
 * Turns a value range, a pixel length and a font into an axis's rectangle, scale and ticks,
 * without painting. Both layout functions widen an empty range and set the scale in axisOverRange,
 * estimate from measured text how many major ticks fit, then let calculateMajorAndMinorTicks place
 * them. The y axis measures its real labels afterwards to find its width; the x axis takes its
 * height from the caller.
 */
#include "axislayout.h"

#include "plotfunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool operator==(const AxisTicks &a, const AxisTicks &b)
{
    return a.firstTick == b.firstTick && a.firstTickOffset == b.firstTickOffset && a.step == b.step
        && a.stepPixels == b.stepPixels && a.labelExponent == b.labelExponent;
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Labels measured before a layout counts as degenerate.
constexpr int kMaxMeasuredLabels = 100;

// A range of zero width still needs an axis: 0..0 becomes -1..1, v..v spans 0 and 2v.
void widenEqualEnds(double &minimum, double &maximum)
{
    if (minimum != maximum)
        return;
    if (minimum == 0) {
        minimum = -1;
        maximum = 1;
        return;
    }
    // The sign decides which end moves: 5 gives 0..10 and -3 gives -6..0, so minimum stays below
    // maximum for the scale's division.
    const double twice = 2 * minimum;
    minimum = std::min(twice, 0.0);
    maximum = std::max(twice, 0.0);
}

// The part both axes share: the equal-ends rule, the range and the scale along the length.
AxisLayout axisOverRange(double minimum, double maximum, double length, const QFont &font)
{
    AxisLayout layout;
    widenEqualEnds(minimum, maximum);
    layout.minimum = minimum;
    layout.maximum = maximum;
    layout.pixelsPerUnit = length / (maximum - minimum);
    layout.font = font;
    return layout;
}

int maxTickCount(double ticksAlongLength, double density)
{
    // Density scales the count after rounding down: 7.6 gives 8 at density 1 and 4 at 0.5. The
    // lower limit of 2 holds for short axes and low densities.
    return std::max(2, truncatedToInt(std::floor(ticksAlongLength + 1) * density));
}

} // namespace

AxisLayout layoutYAxis(double minimum, double maximum, double leftX, double topY, double length, const QFont &font,
                       bool shown, double tickDensity)
{
    AxisLayout layout = axisOverRange(minimum, maximum, length, font);
    // The range may have been widened, so ticks and zero line use the ends the scale was made
    // from.
    minimum = layout.minimum;
    maximum = layout.maximum;
    // A range of -20..80 over 200 pixels has scale 2 and puts the line at 40; NaN tells the
    // painter to draw none.
    layout.zeroLineOffset = (minimum < 0 && maximum > 0) ? -minimum * layout.pixelsPerUnit : kNaN;

    const double labelHeight = measureText(font, QStringLiteral("88.88")).first;
    const int count = maxTickCount(length / (2 * labelHeight), tickDensity);
    const MajorAndMinorTicks ticks = calculateMajorAndMinorTicks(minimum, maximum, layout.pixelsPerUnit, count);
    layout.majorTicks = ticks.major;
    layout.minorTicks = ticks.minor;

    double width = 7;
    if (shown) {
        // Reads layout.majorTicks, so the ticks must be set first. NaN, for no labels or more than
        // 100, collapses the strip to zero width.
        const double labelWidth = maxTickLabelSize(layout, font, length).second;
        // Room for the rotated title, the labels and the 7-pixel major ticks.
        width = std::isnan(labelWidth) ? 0
                                       : measureText(font, QStringLiteral("XyXy")).first + 2 + labelWidth + 2 + 2 + 7;
    }
    layout.shown = shown;
    layout.rect = QRectF(leftX, topY, width, length);
    return layout;
}

AxisLayout layoutXAxis(double minimum, double maximum, double leftX, double bottomY, double length, double axisHeight,
                       double valueDivisor, const QFont &font, int labelExponent, bool shown, double tickDensity)
{
    AxisLayout layout = axisOverRange(minimum, maximum, length, font);
    minimum = layout.minimum;
    maximum = layout.maximum;
    // Dividing the range and multiplying the scale by the divisor leaves pixel positions
    // unchanged: 0..5000 at 0.1 pixels per unit with divisor 1000 becomes 0..5 at 100.
    layout.valueDivisor = valueDivisor;

    // The tick count needs a label width before any tick exists, so the wider label of the two
    // ends is used.
    const double labelWidth = std::max(tickLabelSize(font, minimum / valueDivisor, labelExponent).second,
                                       tickLabelSize(font, maximum / valueDivisor, labelExponent).second);
    const int count = std::isnan(labelWidth) ? 2 : maxTickCount(length / (1.8 * labelWidth), tickDensity);
    // Tick values are in the units the user reads.
    const MajorAndMinorTicks ticks = calculateMajorAndMinorTicks(minimum / valueDivisor, maximum / valueDivisor,
                                                                 layout.pixelsPerUnit * valueDivisor, count);
    layout.majorTicks = ticks.major;
    layout.minorTicks = ticks.minor;

    layout.shown = shown;
    const double height = shown ? axisHeight : 7;
    layout.rect = QRectF(leftX, bottomY - height, length, height);
    return layout;
}

double xAxisHeight(const QFont &font, bool compact, bool shown)
{
    // Matches the hidden height in layoutXAxis; change both together.
    if (!shown)
        return 7;
    if (compact)
        return 25;
    return 2.2 * measureText(font, QStringLiteral("XyXy")).first + 12;
}

MajorAndMinorTicks calculateMajorAndMinorTicks(double minimum, double maximum, double pixelsPerUnit, int maxMajorTicks)
{
    MajorAndMinorTicks ticks;
    ticks.major = calculateAxisTicks(minimum, maximum, pixelsPerUnit, maxMajorTicks);
    ticks.minor = calculateAxisTicks(ticks.major.firstTick, ticks.major.firstTick + ticks.major.step, pixelsPerUnit, 5);
    // Without a minor step there is nothing to extend; dividing by it would make the ticks NaN.
    if (ticks.minor.step > 0) {
        // Whole minor steps back keep the minor ticks aligned with the major ones: minimum 3,
        // first major tick 10 and minor step 2 give 3 steps back and a first minor tick at 4.
        const double back = std::floor((ticks.major.firstTick - minimum) / ticks.minor.step);
        ticks.minor.firstTick = ticks.major.firstTick - back * ticks.minor.step;
        ticks.minor.firstTickOffset = (ticks.minor.firstTick - minimum) * pixelsPerUnit;
    }
    return ticks;
}

QPair<double, double> maxTickLabelSize(const AxisLayout &layout, const QFont &font, double length)
{
    const AxisTicks &major = layout.majorTicks;
    double height = kNaN;
    double width = kNaN;
    // The 0.1 percent tolerance keeps a last tick that rounding puts just past the end. NaN ticks
    // fail the comparison, so nothing is measured and NaN is returned.
    for (int i = 0; major.firstTickOffset + i * major.stepPixels <= 1.001 * length; ++i) {
        if (i == kMaxMeasuredLabels)
            return {kNaN, kNaN};
        const QPair<double, double> size = tickLabelSize(font, major.firstTick + i * major.step, major.labelExponent);
        height = std::isnan(height) ? size.first : std::max(height, size.first);
        width = std::isnan(width) ? size.second : std::max(width, size.second);
    }
    return {height, width};
}

QPair<double, double> tickLabelSize(const QFont &font, double value, int exponent)
{
    return measureText(font, formatTickValue(value, exponent));
}
