/*
 * Drops source rows whose IsEvent role reads true; a row with no value there reads as false and
 * stays.
 */
#include "channelonlyfilter.h"

#include "channellistmodel.h"

ChannelOnlyFilter::ChannelOnlyFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    invalidateRowsFilter();
}

bool ChannelOnlyFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return !row.data(ChannelRole::IsEvent).toBool();
}
