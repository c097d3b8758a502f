#include "barpyramid.h"

#include <algorithm>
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
    double width = (xEnd - xStart) / double(baseBucketCount);
    quint64 count = baseBucketCount;
    for (quint16 k = 0; k < levelCount; ++k) {
        BarBucket empty;
        empty.width = width;
        levels.emplace_back(count, empty);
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
    finest[clampedBucketIndex(sample.x(), xStart, finestBucketWidth, qsizetype(finest.size()))].addSample(
        BarPoint{sample.x(), sample.y()});
}

void BarPyramid::buildCoarserLevels()
{
    for (int k = int(levels.size()) - 2; k >= 0; --k) {
        const std::vector<BarBucket> &children = levels[k + 1];
        std::vector<BarBucket> &level = levels[k];
        for (size_t i = 0; i < level.size(); ++i) {
            level[i].reset();
            level[i].merge(children[2 * i]);
            level[i].merge(children[2 * i + 1]);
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
        BarBucket merged = level[j];
        for (qsizetype k = j + 1; k < end; ++k)
            merged.merge(level[k]);
        const double x1 = end == j + n ? x0 + m : std::min(x0 + m, xEnd);
        j = end;
        if (merged.count > 0) {
            LogBar logBar(merged, x0, x1);
            if (logBar.pointCount() > 0)
                result->append(std::move(logBar));
        }
        x0 += m;
    }
    return result;
}
