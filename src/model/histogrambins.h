#pragma once

#include "logbar.h"

#include <QList>

#include <cmath>

// What the histogram plot asks for: bins over [-binMax, +binMax] about binWidth wide.
struct HistogramBinSettings
{
    double binMax = 100;
    double binWidth = 5;
};

// The bins actually used: a whole number of equal bins that tile the range exactly.
struct HistogramBins
{
    double binMax = 100;
    double width = 5;
    int count = 40;
};

struct HistogramStatistics
{
    QList<int> counts;
    QList<double> percentages;
    int sampleCount = 0;
    int gatedOutCount = 0;
    double reboundMean = 0;
    double bumpMean = 0;
    double reboundHighPercent = 0;
    double reboundLowPercent = 0;
    double bumpLowPercent = 0;
    double bumpHighPercent = 0;
};

// Pure functions: the effective bins come back as results; the caller's settings are never
// written, so painting does not change the plot's settings.
HistogramBins histogramBinSettings(const HistogramBinSettings &settings);
int histogramBinCount(const HistogramBinSettings &settings);
double histogramBinWidth(const HistogramBinSettings &settings);
// Inline, as every counted sample asks it: floor((binMax + x) / (2 binMax) * count), clamped to the
// bins; below 0 and within [0, count) the truncation is that floor.
inline int histogramBinIndex(double x, const HistogramBins &bins)
{
    if (!std::isfinite(x))
        return 0;
    const double f = (bins.binMax + x) / (2 * bins.binMax) * bins.count;
    if (!(f > 0))
        return 0;
    if (f >= double(bins.count - 1))
        return bins.count - 1;
    return int(f);
}
int histogramBinIndex(double x, const HistogramBinSettings &settings);
double histogramBinStart(int i, const HistogramBinSettings &settings);
double histogramBinCentre(int i, const HistogramBinSettings &settings);

HistogramStatistics histogramOfValues(const QList<double> &values, const HistogramBinSettings &settings,
                                      double boundary, bool bumpPositive);
// The y of every point of `bars` with x in [xFrom, xTo] (a non-finite bound is no bound); with
// gating, only where the gate channel's last value at or before the point's x is above 0.
HistogramStatistics histogramOfBars(const QList<LogBar> &bars, double xFrom, double xTo,
                                    const HistogramBinSettings &settings, const QList<LogBar> *gateBars,
                                    bool gatingEnabled, double boundary, bool bumpPositive);

int autoTileColumns(int n);
