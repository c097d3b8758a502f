#pragma once

#include <QSortFilterProxyModel>

// The channels of a channel list, without its events.
class ChannelOnlyFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ChannelOnlyFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
