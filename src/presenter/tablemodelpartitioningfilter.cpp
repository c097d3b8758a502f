#include "tablemodelpartitioningfilter.h"

#include <algorithm>
#include <limits>

namespace {

bool inPartition(int index, int start, int extent)
{
    if (extent == 0)
        return false;
    const qint64 first = std::max(start, 0);
    const qint64 last = extent < 0 ? std::numeric_limits<int>::max() : qint64(start) + extent - 1;
    return index >= first && index <= last;
}

} // namespace

// The view binds the bounds to the source model's counts, which change inside the source's reset,
// so the filter is rebuilt with the reset and need not re-filter here.
bool TableModelPartitioningFilter::set_partitionX(int v)
{
    if (m_partitionX == v)
        return false;
    m_partitionX = v;
    emit partitionXChanged(v);
    return true;
}

bool TableModelPartitioningFilter::set_partitionY(int v)
{
    if (m_partitionY == v)
        return false;
    m_partitionY = v;
    emit partitionYChanged(v);
    return true;
}

bool TableModelPartitioningFilter::set_partitionWidth(int v)
{
    if (m_partitionWidth == v)
        return false;
    m_partitionWidth = v;
    emit partitionWidthChanged(v);
    return true;
}

bool TableModelPartitioningFilter::set_partitionHeight(int v)
{
    if (m_partitionHeight == v)
        return false;
    m_partitionHeight = v;
    emit partitionHeightChanged(v);
    return true;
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
