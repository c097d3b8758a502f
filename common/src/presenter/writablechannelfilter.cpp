/*
 * Filters a channel list by the type read from column 0 of each source row, hiding rows of type 2.
 */
#include "writablechannelfilter.h"

#include "channellistmodel.h"

namespace {
constexpr int readOnlyTypeId = 2;
} // namespace

WritableChannelFilter::WritableChannelFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    invalidateRowsFilter();
}

bool WritableChannelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // A row without a type reads as 0 and is kept.
    return row.data(ChannelRole::TypeId).toInt() != readOnlyTypeId;
}
