#include "accesslevelfilter.h"

#include "accesspresenter.h"

AccessLevelFilter::AccessLevelFilter(AccessPresenter *accessPresenter, QObject *parent)
    : QSortFilterProxyModel(parent), m_accessPresenter(accessPresenter)
{
    setFilterRole(accessLevelRole);
    if (m_accessPresenter)
        connect(m_accessPresenter, &AccessPresenter::levelChanged, this, &AccessLevelFilter::invalidate);
}

bool AccessLevelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel() || !m_accessPresenter)
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const int level = sourceModel()->data(index, accessLevelRole).toInt(); // not a number reads as 0
    return m_accessPresenter->hasAccess(AccessLevel::Level(level));
}
