#pragma once

#include "barbucket.h"
#include "kavoriid.h"
#include "logbar.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Index of the bucket that x falls into among `count` buckets of `width` from `start`: the
// division is clamped in double before the cast, so x far outside (or a zero width) lands in
// the first or last bucket instead of wrapping.
inline qsizetype clampedBucketIndex(double x, double start, double width, qsizetype count)
{
    if (count <= 0)
        return 0;
    const double position = (x - start) / width;
    if (!(position > 0)) // also NaN, from a zero width at x == start
        return 0;
    // Truncation is the floor of a positive value, without a call into the maths library.
    return position >= double(count - 1) ? count - 1 : qsizetype(position);
}

// Min/max aggregates of one channel over the log's whole x range at several resolutions. Level
// 0 is the coarsest; each level has twice the buckets of the one before. Samples go into the
// finest level; buildCoarserLevels derives the others. Queries only read.
class BarPyramid
{
public:
    BarPyramid() = default;
    BarPyramid(KavoriId channelId, double xStart, double xEnd, quint64 baseBucketCount, quint16 levelCount);

    // A sample with NaN x has no place on the axis and is dropped.
    void addSample(const QPointF &sample);
    // The n samples of a stored series, as addSample of each in turn does, but a run of them into
    // each finest bucket at a time: far faster where times rise, as a log's stored series do.
    void addStoredSamples(const double *times, const double *values, qsizetype n);
    void buildCoarserLevels();
    // About barCount bars over [xFrom, xTo], aligned to whole bucket groups from xStart; null
    // when the query is invalid.
    SharedBars bars(double xFrom, double xTo, quint64 barCount) const;

    KavoriId channelId;
    double xStart = 0;
    double xEnd = 0;
    std::vector<std::vector<BarBucket>> levels;
    // One bit a bucket of each level, set when the bucket holds a sample: on a short log most
    // fine buckets are empty, and a query passes over them without reading them.
    std::vector<std::vector<quint64>> occupied;
    // One bit a bucket of each level, set by buildCoarserLevels when the bucket holds exactly one
    // sample that is all four of its points, as most fine buckets of a short log do: a query takes
    // that point instead of merging the whole bucket. A sample added later clears its bucket's bit.
    std::vector<std::vector<quint64>> single;
    quint64 baseBucketCount = 0;
    quint16 levelCount = 0;
    double finestBucketWidth = std::numeric_limits<double>::quiet_NaN();
    quint16 finestLevel = 65535;

private:
    void createLevels();
    void markOccupied(size_t level, qsizetype bucket)
    {
        occupied[level][size_t(bucket) >> 6] |= quint64(1) << (bucket & 63);
    }
    void markSingles(size_t level);
};
