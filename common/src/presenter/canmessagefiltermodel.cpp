#include "canmessagefiltermodel.h"

#include "canmessagelistmodel.h"

CanMessageFilterModel::CanMessageFilterModel(QObject *parent) : QSortFilterProxyModel(parent) { }

bool CanMessageFilterModel::set_deviceFilter(const QString &deviceFilter)
{
    if (m_deviceFilter == deviceFilter)
        return false;
    m_deviceFilter = deviceFilter;
    invalidateFilter();
    emit deviceFilterChanged();
    emit countChanged();
    return true;
}

bool CanMessageFilterModel::set_idFilter(const QString &idFilter)
{
    if (m_idFilter == idFilter)
        return false;
    m_idFilter = idFilter;
    invalidateFilter();
    emit idFilterChanged();
    emit countChanged();
    return true;
}

void CanMessageFilterModel::setSourceModel(QAbstractItemModel *source)
{
    if (QAbstractItemModel *previous = sourceModel()) {
        disconnect(previous, &QAbstractItemModel::rowsInserted, this, &CanMessageFilterModel::countChanged);
        disconnect(previous, &QAbstractItemModel::rowsRemoved, this, &CanMessageFilterModel::countChanged);
        disconnect(previous, &QAbstractItemModel::modelReset, this, &CanMessageFilterModel::countChanged);
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        connect(source, &QAbstractItemModel::rowsInserted, this, &CanMessageFilterModel::countChanged);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &CanMessageFilterModel::countChanged);
        connect(source, &QAbstractItemModel::modelReset, this, &CanMessageFilterModel::countChanged);
    }
}

bool CanMessageFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;
    const int valueRole = CanMessageListModel::ValueRole;
    if (!m_deviceFilter.isEmpty()
        && source->index(sourceRow, 0, sourceParent).data(valueRole).toString() != m_deviceFilter)
        return false;
    if (!m_idFilter.isEmpty()) {
        const int address = source->index(sourceRow, 1, sourceParent).data(valueRole).toInt();
        const QString hex = QString::number(address, 16).toUpper();
        const QString decimal = QString::number(address);
        return hex.contains(m_idFilter, Qt::CaseInsensitive) || decimal.contains(m_idFilter, Qt::CaseSensitive);
    }
    return true;
}
