/*
 * Picks a round tick step so that the range spans at most maxTicks steps, then places the first
 * tick at or above min and derives pixel distances and a label exponent. Unusable input gives a
 * default AxisTicks.
 */
#include "axisticks.h"

#include <cmath>
#include <initializer_list>

AxisTicks calculateAxisTicks(double min, double max, double pixelsPerUnit, int maxTicks)
{
    const double range = max - min;
    // Non-finite input would reach integer conversions below.
    if (!(range > 0) || !std::isfinite(range) || !std::isfinite(min) || !(pixelsPerUnit > 0)
        || !std::isfinite(pixelsPerUnit) || maxTicks > 100)
        return {};

    int k = int(std::floor(std::log10(range)));
    double unit = std::pow(10.0, k);
    while (range / unit < maxTicks) {
        --k;
        unit = std::pow(10.0, k);
    }

    const double n = range / unit;
    double multiplier = 0;
    if (n <= maxTicks) {
        multiplier = 1;
    } else {
        // From 3 to 15 with maxTicks 5, unit is 1 and n is 12: 12 / 2 = 6 is too many, 12 / 2.5 =
        // 4.8 fits, so the step is 2.5.
        for (double m : {2.0, 2.5, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0, 500.0}) {
            if (n / m <= maxTicks) {
                multiplier = m;
                break;
            }
        }
    }
    if (multiplier == 0)
        return {};

    AxisTicks ticks;
    ticks.step = multiplier * unit;
    const double tenUnits = std::pow(10.0, -(k + 1));
    const double base = std::floor(min * tenUnits) / tenUnits;
    // In that example base is 0 and the first tick is 2 * 2.5 = 5.
    ticks.firstTick = base + std::ceil((min - base) / ticks.step) * ticks.step;
    ticks.firstTickOffset = (ticks.firstTick - min) * pixelsPerUnit;
    ticks.stepPixels = pixelsPerUnit * ticks.step;
    const bool powerOfTen = multiplier == 1 || multiplier == 10 || multiplier == 100;
    // A step of 2.5 gives 0 - 1 = -1, leaving room for its second digit.
    ticks.labelExponent = int(std::floor(std::log10(ticks.step))) - (powerOfTen ? 0 : 1);
    return ticks;
}
