#include "barpyramid.h"

#include "bucketruns.h"

#include <algorithm>
#include <bit>
#include <cmath>

BarPyramid::BarPyramid(KavoriId channelId, double xStart, double xEnd, quint64 baseBucketCount, quint16 levelCount)
    : channelId(channelId), xStart(xStart), xEnd(xEnd), baseBucketCount(baseBucketCount), levelCount(levelCount)
{
    createLevels();
}

void BarPyramid::createLevels()
{
    levels.clear();
    levels.reserve(levelCount);
    occupied.clear();
    occupied.reserve(levelCount);
    single.clear();
    single.reserve(levelCount);
    double width = (xEnd - xStart) / double(baseBucketCount);
    quint64 count = baseBucketCount;
    for (quint16 k = 0; k < levelCount; ++k) {
        BarBucket empty;
        empty.width = width;
        levels.emplace_back(count, empty);
        occupied.emplace_back((count + 63) / 64, 0);
        single.emplace_back((count + 63) / 64, 0);
        finestBucketWidth = width;
        count *= 2;
        width *= 0.5;
    }
    finestLevel = levels.empty() ? 65535 : quint16(levels.size() - 1);
}

void BarPyramid::addSample(const QPointF &sample)
{
    if (levels.empty() || std::isnan(sample.x()))
        return;
    std::vector<BarBucket> &finest = levels.back();
    const qsizetype index = clampedBucketIndex(sample.x(), xStart, finestBucketWidth, qsizetype(finest.size()));
    finest[size_t(index)].addSample(BarPoint{sample.x(), sample.y()});
    markOccupied(levels.size() - 1, index);
    single.back()[size_t(index) >> 6] &= ~(quint64(1) << (index & 63));
}

void BarPyramid::addStoredSamples(const double *times, const double *values, qsizetype n)
{
    if (levels.empty())
        return;
    const size_t finestIndex = levels.size() - 1;
    std::vector<BarBucket> &finest = levels.back();
    std::vector<quint64> &singleBits = single.back();
    constexpr double inf = std::numeric_limits<double>::infinity();
    BucketRuns::forEachRun(times, 0, n, inf, xStart, finestBucketWidth, qsizetype(finest.size()),
                           BucketRuns::AtNaNTime::Skip, [&](qsizetype b, qsizetype from, qsizetype to, bool ascending) {
                               BucketRuns::addRun(finest[size_t(b)], times + from, values + from, to - from,
                                                  ascending);
                               markOccupied(finestIndex, b);
                               singleBits[size_t(b) >> 6] &= ~(quint64(1) << (b & 63));
                           });
}

namespace {

bool samePoint(const BarPoint &a, const BarPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

// What BarBucket::merge does with a child whose four points are the one sample p (x and y
// numbers) and whose count is 1.
inline void mergeSingle(BarBucket &bucket, const BarPoint &p)
{
    if (bucket.count == BarBucket::kInvalid)
        return;
    if (p.y > bucket.maximum.y)
        bucket.maximum = p;
    if (p.y < bucket.minimum.y)
        bucket.minimum = p;
    if (bucket.first.x != bucket.first.x || p.x < bucket.first.x)
        bucket.first = p;
    if (bucket.last.x != bucket.last.x || p.x > bucket.last.x)
        bucket.last = p;
    if (bucket.count == BarBucket::kEmpty)
        bucket.count = 0;
    if (bucket.count < std::numeric_limits<qint32>::max())
        ++bucket.count;
}

// Calls f(index, single) for each occupied bucket of [from, to) in index order, with whether its
// single bit is set.
template<typename F>
inline void forEachOccupied(const std::vector<quint64> &occupied, const std::vector<quint64> &single, qsizetype from,
                            qsizetype to, const F &f)
{
    for (qsizetype k = from; k < to; k = (k | 63) + 1) {
        // The bits of this word from k to the end.
        const size_t w = size_t(k) >> 6;
        quint64 word = occupied[w] >> (k & 63);
        const qsizetype left = to - k;
        if (left < 64 - (k & 63))
            word &= (quint64(1) << left) - 1;
        const quint64 ones = single[w] >> (k & 63);
        for (; word != 0; word &= word - 1) {
            const int offset = std::countr_zero(word);
            f(k + offset, ((ones >> offset) & 1) != 0);
        }
    }
}

} // namespace

void BarPyramid::markSingles(size_t level)
{
    const std::vector<BarBucket> &buckets = levels[level];
    std::vector<quint64> &bits = single[level];
    for (size_t w = 0; w < bits.size(); ++w) {
        quint64 word = 0;
        // Only occupied buckets can hold a sample.
        for (quint64 left = occupied[level][w]; left != 0; left &= left - 1) {
            const int bit = std::countr_zero(left);
            const BarBucket &b = buckets[w * 64 + size_t(bit)];
            // A number as first x means a number as y; an infinite or extreme y can leave the
            // minimum or maximum empty, so all four points are compared.
            if (b.count == 1 && b.first.x == b.first.x && samePoint(b.minimum, b.first)
                && samePoint(b.maximum, b.first) && samePoint(b.last, b.first))
                word |= quint64(1) << bit;
        }
        bits[w] = word;
    }
}

void BarPyramid::buildCoarserLevels()
{
    for (int k = int(levels.size()) - 2; k >= 0; --k) {
        const std::vector<BarBucket> &children = levels[k + 1];
        std::vector<BarBucket> &level = levels[k];
        std::fill(occupied[size_t(k)].begin(), occupied[size_t(k)].end(), 0);
        for (size_t i = 0; i < level.size(); ++i) {
            level[i].reset();
            level[i].merge(children[2 * i]);
            level[i].merge(children[2 * i + 1]);
            // Two empty children leave a count of 0, which holds nothing either.
            if (level[i].count > 0 || level[i].isInvalid())
                markOccupied(size_t(k), qsizetype(i));
        }
    }
    for (size_t k = 0; k < levels.size(); ++k)
        markSingles(k);
}

SharedBars BarPyramid::bars(double xFrom, double xTo, quint64 barCount) const
{
    const double d = finestBucketWidth;
    if (!(xFrom < xTo) || barCount == 0 || !(d > 0) || xFrom > xEnd || xTo < xStart || levels.empty())
        return {};
    const double a = std::max(xStart, xFrom);
    const double b = std::min(xEnd, xTo);
    const double g = std::max((b - a) / double(barCount), d);

    const int deepest = int(levels.size()) - 1;
    const double steps = std::floor(std::log(g / d) / std::log(2.0)) - 3;
    const int p = int(std::clamp(steps, 0.0, double(deepest)));
    const std::vector<BarBucket> &level = levels[deepest - p];
    const std::vector<quint64> &bits = occupied[size_t(deepest - p)];
    const std::vector<quint64> &singleBits = single[size_t(deepest - p)];
    const qsizetype levelSize = qsizetype(level.size());
    const double bucketWidth = std::ldexp(d, p);
    const qsizetype n = qsizetype(std::clamp(std::floor(g / bucketWidth), 1.0, double(levelSize)));
    const double m = double(n) * bucketWidth;

    const double barsInLevel = std::ceil(double(levelSize) / double(n));
    const qsizetype u = qsizetype(std::clamp(std::floor((a - xStart) / m), 0.0, barsInLevel));
    const qsizetype v = qsizetype(std::clamp(std::ceil((b - xStart) / m), 0.0, barsInLevel));

    auto result = std::make_shared<QList<LogBar>>();
    if (u >= v)
        return result;
    // Room for a bar at either end, as the caller adds the samples just beyond the interval: one
    // at the back, and one at the front that a first bar put in and taken out again leaves free,
    // so that putting a bar before the others moves none of them.
    result->reserve(v - u + 3);
    result->emplaceBack();
    result->removeFirst();
    qsizetype j = u * n;
    double x0 = double(u) * m + xStart;
    // Every cache line of the buckets four bars ahead is asked for early: a query is bound by
    // reading the level, and without this each bar waits for its buckets in turn. Asking for the
    // occupied buckets' lines alone is slower on a sparse level than asking for all of them.
    const qsizetype ahead = std::max<qsizetype>(16, 4 * n);
    for (qsizetype bar = u; bar < v && j < levelSize; ++bar) {
        // The log's end rarely falls on a whole bar: the last bar takes the buckets that are left.
        const qsizetype end = std::min(j + n, levelSize);
        if (end + ahead <= levelSize) {
            const char *from = reinterpret_cast<const char *>(&level[size_t(j + ahead)]);
            const char *to = reinterpret_cast<const char *>(&level[size_t(end + ahead - 1)].count);
            for (; from <= to; from += 64)
                __builtin_prefetch(from);
            __builtin_prefetch(to);
        }
        // Only the buckets that hold samples: an empty one changes nothing a bar is made of.
        BarBucket merged;
        bool any = false;
        forEachOccupied(bits, singleBits, j, end, [&](qsizetype i, bool one) {
            const BarBucket &bucket = level[size_t(i)];
            if (one) {
                const BarPoint sample = bucket.first;
                if (any) {
                    mergeSingle(merged, sample);
                } else {
                    merged.minimum = merged.maximum = merged.first = merged.last = sample;
                    merged.count = 1;
                }
            } else if (any) {
                merged.merge(bucket);
            } else {
                merged = bucket;
            }
            any = true;
        });
        const double x1 = end == j + n ? x0 + m : std::min(x0 + m, xEnd);
        j = end;
        if (any && merged.count > 0) {
            // Built in place from the merged points themselves: the bucket stays in registers.
            const LogBar &logBar = result->emplaceBack(
                QPointF(merged.first.x, merged.first.y), QPointF(merged.minimum.x, merged.minimum.y),
                QPointF(merged.maximum.x, merged.maximum.y), QPointF(merged.last.x, merged.last.y), x0, x1);
            if (logBar.pointCount() == 0)
                result->removeLast();
        }
        x0 += m;
    }
    return result;
}
