#pragma once

#include <QSortFilterProxyModel>

class AccessPresenter;

// Hides the rows whose access level (the source's "accessLevel" role) is above the user's current
// level, and filters again whenever that level changes.
class AccessLevelFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int accessLevelRole = Qt::UserRole + 4;

    // The presenter must outlive the filter.
    explicit AccessLevelFilter(AccessPresenter *accessPresenter, QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    AccessPresenter *m_accessPresenter;
};
