#pragma once

#include <QSortFilterProxyModel>

// The events of a channel list that every user may pick, and the empty entry (channel id 0).
class EventOnlyFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit EventOnlyFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
