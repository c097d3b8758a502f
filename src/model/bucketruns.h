#pragma once

// Stored samples put into a row of equal buckets a run at a time instead of one by one: where
// times rise, as a log's stored series do, each bucket takes one stretch of samples, so the
// bucket's index is worked out once a stretch and its minimum and maximum come from a loop the
// compiler can vectorise. The result is exactly that of BarBucket::addSample for each sample in
// turn. Shared by the direct bars and the pyramids' finest level.

#include "barbucket.h"
#include "barpyramid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace BucketRuns {

// The smallest x whose bucket index is `b` or more (0 < b < count) among `count` buckets of
// `width` from `start`: found from the boundary's nominal position by stepping one double at a
// time, which is exact however the division rounds. None where that takes more than a few steps
// (an infinite or underflowing width).
inline std::optional<double> lowestOf(qsizetype b, double start, double width, qsizetype count)
{
    double x = start + double(b) * width;
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int step = 0; step < 64; ++step) {
        if (clampedBucketIndex(x, start, width, count) < b) {
            x = std::nextafter(x, inf);
            continue;
        }
        const double below = std::nextafter(x, -inf);
        if (clampedBucketIndex(below, start, width, count) >= b) {
            x = below;
            continue;
        }
        return x;
    }
    return std::nullopt;
}

// What BarBucket::addSample does for each sample of a run in turn, with the bucket's fields in
// locals (they could alias the sample arrays) and the choices as selects rather than branches.
// Where the run's times never fall, which is the rule, the first and last points follow from its
// first and last samples that hold a number.
inline void addRun(BarBucket &bucket, const double *x, const double *y, qsizetype length, bool ascending)
{
    if (bucket.count == BarBucket::kInvalid)
        return;
    const qint64 before = bucket.count < 0 ? 0 : bucket.count;
    bucket.count = qint32(std::min<qint64>(before + length, std::numeric_limits<qint32>::max()));
    double maxX = bucket.maximum.x, maxY = bucket.maximum.y;
    double minX = bucket.minimum.x, minY = bucket.minimum.y;
    for (qsizetype j = 0; j < length; ++j) {
        const double sx = x[j], sy = y[j];
        const bool above = sy > maxY;
        maxX = above ? sx : maxX;
        maxY = above ? sy : maxY;
        const bool below = minY > sy;
        minX = below ? sx : minX;
        minY = below ? sy : minY;
    }
    bucket.maximum = {maxX, maxY};
    bucket.minimum = {minX, minY};
    if (!ascending) {
        for (qsizetype j = 0; j < length; ++j) {
            if (y[j] != y[j])
                continue;
            if (bucket.first.x != bucket.first.x || bucket.first.x > x[j])
                bucket.first = {x[j], y[j]};
            if (bucket.last.x != bucket.last.x || bucket.last.x < x[j])
                bucket.last = {x[j], y[j]};
        }
        return;
    }
    // With times that never fall, the first point can change only at the first sample holding a
    // number, and the last point ends as the earliest such sample at the latest time.
    qsizetype firstNumber = 0;
    while (firstNumber < length && y[firstNumber] != y[firstNumber])
        ++firstNumber;
    if (firstNumber == length)
        return;
    if (bucket.first.x != bucket.first.x || bucket.first.x > x[firstNumber])
        bucket.first = {x[firstNumber], y[firstNumber]};
    qsizetype lastNumber = length - 1;
    while (y[lastNumber] != y[lastNumber])
        --lastNumber;
    const double latest = x[lastNumber];
    qsizetype earliestAtLatest = lastNumber;
    for (qsizetype j = lastNumber - 1; j >= firstNumber && x[j] == latest; --j)
        if (y[j] == y[j])
            earliestAtLatest = j;
    if (bucket.last.x != bucket.last.x || bucket.last.x < latest)
        bucket.last = {x[earliestAtLatest], y[earliestAtLatest]};
}

// What a walk does at a sample whose time is NaN, which has no bucket: stop there, as the direct
// bars read a window up to the first time that is not at or before its end, or leave it out, as
// BarBucket's owners drop a sample with no place on the axis.
enum class AtNaNTime {
    Stop,
    Skip
};

// Walks the samples from `begin` up to the first whose time is not at or before `last` (a NaN
// time as `atNaN` says), in runs that each fall into one of `count` buckets of `width` from
// `start`, and calls run(bucket, from, to, ascending) for each: samples [from, to) belong to that
// bucket. Bucket indices never fall as x rises, so each bucket holds one interval [low, high) of
// x; a sample out of order simply starts a new run. Returns where the walk stopped.
template<typename Run>
qsizetype forEachRun(const double *times, qsizetype begin, qsizetype n, double last, double start, double width,
                     qsizetype count, AtNaNTime atNaN, const Run &run)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // x < afterLast is x <= last for every x but NaN, which fails both.
    const double afterLast = std::nextafter(last, inf);
    qsizetype i = begin;
    while (i < n) {
        if (!(times[i] <= last)) {
            if (atNaN == AtNaNTime::Skip && times[i] != times[i]) {
                ++i;
                continue;
            }
            break;
        }
        const qsizetype b = clampedBucketIndex(times[i], start, width, count);
        // Where a boundary cannot be found the run is one sample long.
        const std::optional<double> lowBoundary = b == 0 ? std::optional<double>(-inf)
                                                         : lowestOf(b, start, width, count);
        const std::optional<double> highBoundary = b == count - 1 ? std::optional<double>(inf)
                                                                  : lowestOf(b + 1, start, width, count);
        const double low = lowBoundary.value_or(inf);
        const double high = std::min(highBoundary.value_or(-inf), afterLast);
        qsizetype runEnd = i + 1;
        bool ascending = true;
        while (runEnd < n && times[runEnd] < high && times[runEnd] >= low) {
            ascending = ascending && times[runEnd] >= times[runEnd - 1];
            ++runEnd;
        }
        run(b, i, runEnd, ascending);
        i = runEnd;
    }
    return i;
}

} // namespace BucketRuns
