/*
 * Decides row by row which channels pass, reading id, event flag and access level from the source
 * model's roles.
 */
#include "eventonlyfilter.h"

#include "channellistmodel.h"

namespace {
// Events of OEM level and above stay out of the pickers.
constexpr int firstHiddenAccessLevel = 2;
} // namespace

EventOnlyFilter::EventOnlyFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    invalidateRowsFilter();
}

bool EventOnlyFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // Checked first, since the empty entry need not be an event. A row without an id also reads as
    // 0.
    if (row.data(ChannelRole::ChannelId).toUInt() == 0)
        return true;
    return row.data(ChannelRole::IsEvent).toBool()
        && row.data(ChannelRole::AccessLevel).toInt() < firstHiddenAccessLevel;
}
