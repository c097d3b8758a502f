#include "barbucket.h"

#include <cmath>

void BarBucket::reset()
{
    count = kEmpty;
    minimum = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()};
    maximum = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::lowest()};
    first = {};
    last = {};
    spare = std::numeric_limits<double>::quiet_NaN();
}

void BarBucket::merge(const BarBucket &child)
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
    if (!std::isnan(child.first.x) && (std::isnan(first.x) || child.first.x < first.x))
        first = child.first;
    if (!std::isnan(child.last.x) && (std::isnan(last.x) || child.last.x > last.x))
        last = child.last;
    if (count == kEmpty)
        count = 0;
    if (child.count > 0)
        count = qint32(std::min<qint64>(qint64(count) + child.count, std::numeric_limits<qint32>::max()));
}
