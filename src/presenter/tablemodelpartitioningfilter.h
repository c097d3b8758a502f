#pragma once

#include <QSortFilterProxyModel>

// One rectangle of a table model: the columns from partitionX on, partitionWidth wide, and the
// rows from partitionY on, partitionHeight high. A negative start counts as 0, a negative extent
// reaches the end and an extent of 0 passes nothing.
class TableModelPartitioningFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int partitionX READ partitionX WRITE set_partitionX NOTIFY partitionXChanged)
    Q_PROPERTY(int partitionY READ partitionY WRITE set_partitionY NOTIFY partitionYChanged)
    Q_PROPERTY(int partitionWidth READ partitionWidth WRITE set_partitionWidth NOTIFY partitionWidthChanged)
    Q_PROPERTY(int partitionHeight READ partitionHeight WRITE set_partitionHeight NOTIFY partitionHeightChanged)

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int partitionX() const { return m_partitionX; }
    int partitionY() const { return m_partitionY; }
    int partitionWidth() const { return m_partitionWidth; }
    int partitionHeight() const { return m_partitionHeight; }

    void setPartition(int x, int y, int width, int height);

signals:
    void partitionXChanged(int partitionX);
    void partitionYChanged(int partitionY);
    void partitionWidthChanged(int partitionWidth);
    void partitionHeightChanged(int partitionHeight);

public slots:
    bool set_partitionX(int partitionX);
    bool set_partitionY(int partitionY);
    bool set_partitionWidth(int partitionWidth);
    bool set_partitionHeight(int partitionHeight);

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_partitionX = -1;
    int m_partitionY = -1;
    int m_partitionWidth = -1;
    int m_partitionHeight = -1;
};
