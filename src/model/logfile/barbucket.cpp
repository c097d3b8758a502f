/*
 * Returns a bucket to its empty state for reuse, leaving width as the owner set it.
 */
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
