/*
 * Keeps the rows whose IsString role does not read true, so a row without that value passes as a
 * number channel.
 */
#include "numberchannelfilter.h"

#include "channellistmodel.h"

NumberChannelFilter::NumberChannelFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    invalidateRowsFilter();
}

bool NumberChannelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return true;
    return !sourceModel()->index(sourceRow, 0, sourceParent).data(ChannelRole::IsString).toBool();
}
