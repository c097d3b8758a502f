#pragma once

#include <QPointF>

#include <cmath>
#include <cstdint>
#include <limits>

// The samples of one channel over one x interval in four points, and how many went in.
// Owners keep buckets in contiguous arrays, so the operations are inline and allocate nothing.
struct BarBucket
{
    static constexpr int32_t kEmpty = -999;
    static constexpr int32_t kInvalid = -1000;
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    QPointF minimum{kNaN, std::numeric_limits<double>::max()};
    QPointF maximum{kNaN, std::numeric_limits<double>::lowest()};
    QPointF first{kNaN, kNaN};
    QPointF last{kNaN, kNaN};
    double spare = kNaN;
    double width = kNaN;
    int32_t count = kEmpty;

    void reset()
    {
        const double keptWidth = width;
        *this = BarBucket();
        width = keptWidth;
    }

    void addSample(const QPointF &sample)
    {
        if (count == kInvalid)
            return;
        if (count < 0)
            count = 1;
        else if (count < std::numeric_limits<int32_t>::max())
            ++count;
        if (sample.y() > maximum.y())
            maximum = sample;
        if (minimum.y() > sample.y())
            minimum = sample;
        if (std::isnan(sample.y()))
            return;
        if (std::isnan(first.x()) || first.x() > sample.x())
            first = sample;
        if (std::isnan(last.x()) || last.x() < sample.x())
            last = sample;
    }

    void merge(const BarBucket &child)
    {
        if (count == kInvalid)
            return;
        if (child.count == kInvalid) {
            count = kInvalid;
            return;
        }
        if (child.maximum.y() > maximum.y())
            maximum = child.maximum;
        if (child.minimum.y() < minimum.y())
            minimum = child.minimum;
        if (!std::isnan(child.first.x()) && (std::isnan(first.x()) || child.first.x() < first.x()))
            first = child.first;
        if (!std::isnan(child.last.x()) && (std::isnan(last.x()) || child.last.x() > last.x()))
            last = child.last;
        if (count == kEmpty)
            count = 0;
        if (child.count > 0) {
            // Saturates like addSample rather than wrapping past the largest count.
            const int64_t sum = int64_t(count) + child.count;
            count = int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
        }
    }
};
