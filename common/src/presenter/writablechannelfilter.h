#pragma once

#include <QSortFilterProxyModel>

// The channels of a channel list that may be written (type other than 2).
class WritableChannelFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit WritableChannelFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
