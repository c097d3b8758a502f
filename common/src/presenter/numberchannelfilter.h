#pragma once

#include <QSortFilterProxyModel>

// The channels of a channel list that carry numbers. A string channel, such as those through
// which a unit publishes the compile messages of its maths, has no unit, decimal places or
// filter to prefer.
class NumberChannelFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit NumberChannelFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
