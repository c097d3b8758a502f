#include "barpyramid.h"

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
    double width = (xEnd - xStart) / double(baseBucketCount);
    quint64 count = baseBucketCount;
    for (quint16 k = 0; k < levelCount; ++k) {
        BarBucket empty;
        empty.width = width;
        levels.emplace_back(count, empty);
        occupied.emplace_back((count + 63) / 64, 0);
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
    result->reserve(v - u);
    qsizetype j = u * n;
    double x0 = double(u) * m + xStart;
    for (qsizetype bar = u; bar < v && j < levelSize; ++bar) {
        // The log's end rarely falls on a whole bar: the last bar takes the buckets that are left.
        const qsizetype end = std::min(j + n, levelSize);
        // Only the buckets that hold samples: an empty one changes nothing a bar is made of.
        BarBucket merged;
        bool any = false;
        for (qsizetype k = j; k < end; k = (k | 63) + 1) {
            // The bits of this word from k to the bar's end.
            quint64 word = bits[size_t(k) >> 6] >> (k & 63);
            const qsizetype left = end - k;
            if (left < 64 - (k & 63))
                word &= (quint64(1) << left) - 1;
            for (const qsizetype base = k; word != 0; word &= word - 1) {
                const BarBucket &bucket = level[size_t(base + std::countr_zero(word))];
                if (any)
                    merged.merge(bucket);
                else
                    merged = bucket;
                any = true;
            }
        }
        const double x1 = end == j + n ? x0 + m : std::min(x0 + m, xEnd);
        j = end;
        if (any && merged.count > 0) {
            LogBar logBar(merged, x0, x1);
            if (logBar.pointCount() > 0)
                result->append(std::move(logBar));
        }
        x0 += m;
    }
    return result;
}
