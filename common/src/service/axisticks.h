#pragma once

// Where the tick marks of a plot axis go. `step` 0 means no ticks.
struct AxisTicks
{
    double firstTick = 0;
    double firstTickOffset = 0;
    double step = 0;
    double stepPixels = 0;
    // Power of ten of the last digit the labels need: -2 is two decimals, 0 or more none; -1 without ticks.
    int labelExponent = -1;
};

AxisTicks calculateAxisTicks(double min, double max, double pixelsPerUnit, int maxTicks);
