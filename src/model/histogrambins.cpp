/*
 * Sorts values into equal bins spanning -binMax to +binMax and gathers statistics for the two
 * signs, called bump and rebound. Raw settings are first normalised by histogramBinSettings, so
 * the builder and the bin helpers agree on the same layout. Values come from a plain list or from
 * the points of bars; for bars, a cursor over a second series can decide point by point whether a
 * value counts. Samples are added one at a time, and percentages and means are worked out once at
 * the end.
 */
#include "histogrambins.h"

#include <algorithm>
#include <cmath>

namespace {

class HistogramBuilder
{
public:
    // A boundary that is negative or not finite turns the split off: no sample is then high, and
    // all count as low.
    HistogramBuilder(const HistogramBins &bins, double boundary, bool bumpPositive)
        : m_bins(bins), m_boundary(boundary), m_bumpPositive(bumpPositive),
          m_boundaryCounts(std::isfinite(boundary) && boundary >= 0)
    {
        m_result.counts.fill(0, bins.count);
        // Every sample increments a bin: the list is made unshared once, not checked per sample.
        m_counts = m_result.counts.data();
    }

    void add(double v)
    {
        if (!std::isfinite(v))
            return;
        ++m_result.sampleCount;
        // The write is not bounds-checked, so the index must lie within 0 to count - 1.
        ++m_counts[histogramBinIndex(v, m_bins)];
        // Zero belongs to the bump side when bumpPositive is true and to the rebound side when it
        // is false.
        const bool bump = m_bumpPositive ? v >= 0 : v < 0;
        const double magnitude = std::abs(v);
        // A magnitude equal to the boundary is low.
        const bool high = m_boundaryCounts && magnitude > m_boundary;
        // Each side's fields are named outright, not through a chosen reference, so the sums can
        // stay in registers across the samples.
        if (bump) {
            m_bump.sum += magnitude;
            ++m_bump.count;
            m_bump.high += high;
            m_bump.low += !high;
        } else {
            m_rebound.sum += magnitude;
            ++m_rebound.count;
            m_rebound.high += high;
            m_rebound.low += !high;
        }
    }

    void countGatedOut() { ++m_result.gatedOutCount; }

    // Call this last: the returned copy shares its counts with the builder, and add writes to them
    // through a raw pointer.
    HistogramStatistics finish()
    {
        m_result.percentages.fill(0, m_bins.count);
        const int n = m_result.sampleCount;
        if (n > 0) {
            for (int i = 0; i < m_bins.count; ++i)
                m_result.percentages[i] = m_result.counts[i] * 100.0 / n;
            // The four shares divide by the samples of both sides together, so they add up to 100.
            // With 8 samples, 2 of them high rebounds, this one is 25.
            m_result.reboundHighPercent = m_rebound.high * 100.0 / n;
            m_result.reboundLowPercent = m_rebound.low * 100.0 / n;
            m_result.bumpLowPercent = m_bump.low * 100.0 / n;
            m_result.bumpHighPercent = m_bump.high * 100.0 / n;
        }
        // Means are of magnitudes, so neither is negative, and a side without samples gives 0.
        m_result.reboundMean = m_rebound.count ? m_rebound.sum / m_rebound.count : 0;
        m_result.bumpMean = m_bump.count ? m_bump.sum / m_bump.count : 0;
        return m_result;
    }

private:
    struct Side
    {
        double sum = 0;
        int count = 0;
        int high = 0;
        int low = 0;
    };

    HistogramBins m_bins;
    double m_boundary;
    bool m_bumpPositive;
    bool m_boundaryCounts;
    int *m_counts = nullptr;
    HistogramStatistics m_result;
    Side m_bump;
    Side m_rebound;
};

// The last finite y of the gate points at or before x; x only grows between calls.
class GateCursor
{
public:
    explicit GateCursor(const QList<LogBar> *bars) : m_bars(bars) { }

    // Resumes where the last call stopped, so a whole run of calls passes over the gate points
    // once. For points (0, 1), (10, NaN) and (20, 0), x = 15 gives 1 and x = 20 gives 0; before
    // the first finite point the answer is NaN.
    double valueAt(double x)
    {
        if (!m_bars)
            return std::numeric_limits<double>::quiet_NaN();
        while (m_bar < m_bars->size()) {
            const LogBarPoints &points = (*m_bars)[m_bar].points();
            if (m_point >= points.size()) {
                ++m_bar;
                m_point = 0;
                continue;
            }
            const QPointF &p = points[m_point];
            // The point is left unconsumed for a later call with a larger x.
            if (p.x() > x)
                break;
            if (std::isfinite(p.y()))
                m_value = p.y();
            ++m_point;
        }
        return m_value;
    }

private:
    const QList<LogBar> *m_bars;
    qsizetype m_bar = 0;
    qsizetype m_point = 0;
    double m_value = std::numeric_limits<double>::quiet_NaN();
};

} // namespace

HistogramBins histogramBinSettings(const HistogramBinSettings &settings)
{
    HistogramBins bins;
    bins.binMax = std::isfinite(settings.binMax) && settings.binMax > 0 ? settings.binMax : 100;
    const double width = std::isfinite(settings.binWidth) && settings.binWidth > 0 ? settings.binWidth : 5;
    // The bin count is made whole first and the width derived from it, so the bins fill the range
    // exactly. A binMax of 100 with width 30 gives 6.67, rounded to 7 bins of about 28.57.
    // Clamping before the cast also keeps a tiny width from overflowing int.
    bins.count = int(std::clamp(std::round(2 * bins.binMax / width), 2.0, 400.0));
    bins.width = 2 * bins.binMax / bins.count;
    return bins;
}

int histogramBinCount(const HistogramBinSettings &settings)
{
    return histogramBinSettings(settings).count;
}

double histogramBinWidth(const HistogramBinSettings &settings)
{
    return histogramBinSettings(settings).width;
}

int histogramBinIndex(double x, const HistogramBinSettings &settings)
{
    return histogramBinIndex(x, histogramBinSettings(settings));
}

double histogramBinStart(int i, const HistogramBinSettings &settings)
{
    const HistogramBins bins = histogramBinSettings(settings);
    // An index equal to count is allowed and gives the right edge of the last bin, +binMax.
    return std::clamp(i, 0, bins.count) * bins.width - bins.binMax;
}

double histogramBinCentre(int i, const HistogramBinSettings &settings)
{
    return histogramBinStart(i, settings) + histogramBinWidth(settings) / 2;
}

HistogramStatistics histogramOfValues(const QList<double> &values, const HistogramBinSettings &settings,
                                      double boundary, bool bumpPositive)
{
    HistogramBuilder builder(histogramBinSettings(settings), boundary, bumpPositive);
    for (double v : values)
        builder.add(v);
    return builder.finish();
}

HistogramStatistics histogramOfBars(const QList<LogBar> &bars, double xFrom, double xTo,
                                    const HistogramBinSettings &settings, const QList<LogBar> *gateBars,
                                    bool gatingEnabled, double boundary, bool bumpPositive)
{
    HistogramBuilder builder(histogramBinSettings(settings), boundary, bumpPositive);
    GateCursor gate(gateBars);
    const bool hasFrom = std::isfinite(xFrom);
    const bool hasTo = std::isfinite(xTo);
    for (const LogBar &bar : bars) {
        // Bars wholly outside the range are skipped by their ends; the rest are tested point by
        // point. A limit that is not finite leaves that side open.
        if ((hasTo && bar.xStart > xTo) || (hasFrom && bar.xEnd < xFrom))
            continue;
        for (const QPointF &p : bar.points()) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || (hasFrom && p.x() < xFrom) || (hasTo && p.x() > xTo))
                continue;
            // The negated test treats NaN as closed, so points before the first gate value, or all
            // points when gateBars is null, are counted as gated out. Bars and their points must
            // come in ascending x, since the cursor cannot go back.
            if (gatingEnabled && !(gate.valueAt(p.x()) > 0)) {
                builder.countGatedOut();
                continue;
            }
            builder.add(p.y());
        }
    }
    return builder.finish();
}

int autoTileColumns(int n)
{
    if (n <= 1)
        return 1;
    if (n <= 4)
        return 2;
    if (n <= 6)
        return 3;
    // The smallest square grid that holds n sets the columns: 9 tiles give 3 and 10 give 4.
    return std::max(1, int(std::ceil(std::sqrt(double(n)))));
}
