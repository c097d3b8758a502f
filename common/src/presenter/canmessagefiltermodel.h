#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Narrows a CAN message table to one device and to addresses whose hexadecimal or decimal text
// contains a typed text; rows keep the source's order.
class CanMessageFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString deviceFilter READ deviceFilter WRITE set_deviceFilter NOTIFY deviceFilterChanged)
    Q_PROPERTY(QString idFilter READ idFilter WRITE set_idFilter NOTIFY idFilterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CanMessageFilterModel(QObject *parent = nullptr);

    QString deviceFilter() const { return m_deviceFilter; }
    bool set_deviceFilter(const QString &deviceFilter);
    QString idFilter() const { return m_idFilter; }
    bool set_idFilter(const QString &idFilter);
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel *sourceModel) override;

signals:
    void deviceFilterChanged();
    void idFilterChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_deviceFilter;
    QString m_idFilter;
};
