/*
 * Keeps the rows whose IsPersistent role reads true; a row without that value is dropped, and
 * without a source model nothing is accepted.
 */
#include "persistentfilter.h"

#include "channellistmodel.h"

PersistentFilter::PersistentFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    invalidateRowsFilter();
}

bool PersistentFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(ChannelRole::IsPersistent).toBool();
}
