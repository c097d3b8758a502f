/*
 * Cuts a table model down to a rectangle by answering the proxy's row and column questions from
 * four stored numbers. Both overrides use the same interval test, so the two axes follow one set
 * of rules, and each axis is judged without looking at the other.
 */
#include "tablemodelpartitioningfilter.h"

#include "propertysetter.h"

#include <algorithm>
#include <limits>

namespace {

bool inPartition(int index, int start, int extent)
{
    if (extent == 0)
        return false;
    const qint64 first = std::max(start, 0);
    // Start 2 with extent 3 gives 2 + 3 - 1 = 4, so 2, 3 and 4 pass. The sum is made in qint64
    // because a start near the int maximum plus an extent would overflow int.
    const qint64 last = extent < 0 ? std::numeric_limits<int>::max() : qint64(start) + extent - 1;
    return index >= first && index <= last;
}

} // namespace

// The view binds the bounds to the source model's counts, which change inside the source's reset,
// so the filter is rebuilt with the reset and need not re-filter here.
bool TableModelPartitioningFilter::set_partitionX(int v)
{
    return assignAndNotify(this, m_partitionX, v, &TableModelPartitioningFilter::partitionXChanged);
}

bool TableModelPartitioningFilter::set_partitionY(int v)
{
    return assignAndNotify(this, m_partitionY, v, &TableModelPartitioningFilter::partitionYChanged);
}

bool TableModelPartitioningFilter::set_partitionWidth(int v)
{
    return assignAndNotify(this, m_partitionWidth, v, &TableModelPartitioningFilter::partitionWidthChanged);
}

bool TableModelPartitioningFilter::set_partitionHeight(int v)
{
    return assignAndNotify(this, m_partitionHeight, v, &TableModelPartitioningFilter::partitionHeightChanged);
}

void TableModelPartitioningFilter::setPartition(int x, int y, int width, int height)
{
    set_partitionX(x);
    set_partitionY(y);
    set_partitionWidth(width);
    set_partitionHeight(height);
}

bool TableModelPartitioningFilter::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return inPartition(sourceColumn, m_partitionX, m_partitionWidth);
}

bool TableModelPartitioningFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return inPartition(sourceRow, m_partitionY, m_partitionHeight);
}
