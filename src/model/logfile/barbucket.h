#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

struct BarPoint
{
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
};

// The samples of one channel that fall into one x interval: the lowest and highest sample, the
// earliest and latest, and how many went in. Plain data kept in contiguous arrays by its owners;
// fine buckets merge into coarse ones.
struct BarBucket
{
    static constexpr qint32 kEmpty = -999;
    static constexpr qint32 kInvalid = -1000;

    BarPoint minimum{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()};
    BarPoint maximum{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::lowest()};
    BarPoint first;
    BarPoint last;
    double spare = std::numeric_limits<double>::quiet_NaN(); // kept for the owners; no operation reads it
    double width = 0; // set by the owner
    qint32 count = kEmpty;

    void reset();
    // Ties keep the earlier point; a NaN y counts but is never a first or last point. Inline: the
    // direct bar path adds millions a frame.
    void addSample(const BarPoint &sample)
    {
        if (count == kInvalid)
            return;
        if (count < 0)
            count = 1;
        else if (count < std::numeric_limits<qint32>::max())
            ++count;
        if (sample.y > maximum.y)
            maximum = sample;
        if (minimum.y > sample.y)
            minimum = sample;
        if (sample.y != sample.y)
            return;
        if (first.x != first.x || first.x > sample.x)
            first = sample;
        if (last.x != last.x || last.x < sample.x)
            last = sample;
    }
    // Inline as well: a pyramid query merges several fine buckets into each of its bars.
    void merge(const BarBucket &child)
    {
        if (count == kInvalid)
            return;
        if (child.count == kInvalid) {
            count = kInvalid;
            return;
        }
        if (child.maximum.y > maximum.y)
            maximum = child.maximum;
        if (child.minimum.y < minimum.y)
            minimum = child.minimum;
        // x != x: NaN, without a call into the maths library.
        if (child.first.x == child.first.x && (first.x != first.x || child.first.x < first.x))
            first = child.first;
        if (child.last.x == child.last.x && (last.x != last.x || child.last.x > last.x))
            last = child.last;
        if (count == kEmpty)
            count = 0;
        if (child.count > 0)
            count = qint32(std::min<qint64>(qint64(count) + child.count, std::numeric_limits<qint32>::max()));
    }

    bool isEmpty() const { return count == kEmpty; }
    bool isInvalid() const { return count == kInvalid; }
};
