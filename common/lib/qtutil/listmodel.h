#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The non-template part of every ListModel: one meta-object for all instances, so QML sees the
// same signal and slots whatever the row type.
class ListModelSignals : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ListModelSignals(QObject *parent = nullptr);

signals:
    // A request to change one property of one row; the owner of the data decides.
    void changeRequested(int pos, const QString &property, const QVariant &value);

public slots:
    virtual bool setRowRoleData(int rowIndex, const QVariant &value, const QString &roleName) = 0;
    virtual QVariant getRowRoleData(int rowIndex, const QString &roleName) = 0;

protected:
    // Role 256 onwards: one role per own property of the meta-object, in declaration order.
    static QHash<int, QByteArray> buildRoleTable(const QMetaObject &metaObject);
    // The first role whose name is roleName, or -1.
    static int roleForName(const QMetaObject &metaObject, const QString &roleName);
    // The own property behind a role; an invalid property for roles outside the table.
    static QMetaProperty propertyForRole(const QMetaObject &metaObject, int role);
    // Checks shared by data and setData: a row and column that are not negative, an index that
    // belongs to a model, a role of the table.
    static bool isAddressable(const QModelIndex &index, const QMetaObject &metaObject, int role);
};

// A list model whose rows are gadgets (IsGadget true) or QObjects (IsGadget false) of one type,
// with the type's own properties as roles. The model owns its rows.
template<typename Row, bool IsGadget = true>
class ListModel : public ListModelSignals
{
    static_assert(IsGadget || std::is_base_of_v<QObject, Row>, "object rows must derive from QObject");

public:
    using RowPointer = std::unique_ptr<Row>;

    explicit ListModel(QObject *parent = nullptr) : ListModelSignals(parent) { }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        Q_UNUSED(parent);
        return int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!isAddressable(index, Row::staticMetaObject, role) || index.row() >= rowCount())
            return {};
        const Row *row = m_rows[size_t(index.row())].get();
        if (!row)
            return {};
        const QMetaProperty property = propertyForRole(Row::staticMetaObject, role);
        if constexpr (IsGadget)
            return property.readOnGadget(row);
        else
            return property.read(row);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (!isAddressable(index, Row::staticMetaObject, role))
            return false;
        // A request for a row that does not exist would send the owner past the end of its data.
        if (index.row() >= rowCount())
            return false;
        const QMetaProperty property = propertyForRole(Row::staticMetaObject, role);
        if constexpr (IsGadget) {
            emit changeRequested(index.row(), QString::fromLatin1(property.name()), value);
            return false;
        } else {
            Row *row = m_rows[size_t(index.row())].get();
            if (!row || !property.write(row, value))
                return false;
            emit dataChanged(index, index, {});
            return true;
        }
    }

    // The root index stays non-editable: the item-model contract allows it no flags but
    // drop-enabled, and views rely on that.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags base = QAbstractListModel::flags(index);
        return index.isValid() ? base | Qt::ItemIsEditable : base;
    }

    QHash<int, QByteArray> roleNames() const override { return roleTable(); }

    bool setRowRoleData(int rowIndex, const QVariant &value, const QString &roleName) override
    {
        const int role = roleForName(Row::staticMetaObject, roleName);
        if (role >= 0)
            setData(index(rowIndex, 0), value, role);
        return false;
    }

    QVariant getRowRoleData(int rowIndex, const QString &roleName) override
    {
        const int role = roleForName(Row::staticMetaObject, roleName);
        if (role < 0)
            return {};
        return data(index(rowIndex, 0), role);
    }

    // Takes ownership of the row and announces it at the end of the list.
    void append(RowPointer row)
    {
        const int at = rowCount();
        beginInsertRows(QModelIndex(), at, at);
        m_rows.push_back(std::move(row));
        endInsertRows();
    }

    // Removes one row; the row is destroyed once the views have been told it is gone.
    void remove(int rowIndex)
    {
        if (rowIndex < 0 || rowIndex >= rowCount())
            return;
        beginRemoveRows(QModelIndex(), rowIndex, rowIndex);
        RowPointer taken = std::move(m_rows[size_t(rowIndex)]);
        m_rows.erase(m_rows.begin() + rowIndex);
        endRemoveRows();
    }

    // Removes and destroys every row.
    void clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    // The row at a position, or null outside the list; owners that change a row through it
    // call rowChanged afterwards.
    Row *rowAt(int rowIndex) const
    {
        if (rowIndex < 0 || rowIndex >= rowCount())
            return nullptr;
        return m_rows[size_t(rowIndex)].get();
    }

    void rowChanged(int rowIndex)
    {
        if (rowIndex < 0 || rowIndex >= rowCount())
            return;
        const QModelIndex changed = index(rowIndex, 0);
        emit dataChanged(changed, changed, {});
    }

    const std::vector<RowPointer> &rows() const { return m_rows; }

    // Built once per row type and process; every call hands out a shared copy.
    static QHash<int, QByteArray> roleTable()
    {
        static const QHash<int, QByteArray> table = buildRoleTable(Row::staticMetaObject);
        return table;
    }

protected:
    // Grows or shrinks the list to count rows without telling the views (callers wrap it in a
    // model reset): rows below count stay, removed rows are destroyed, new rows come from make().
    template<typename Make>
    void resizeRowsUnannounced(int count, Make make)
    {
        const size_t wanted = size_t(std::max(count, 0));
        if (m_rows.size() > wanted)
            m_rows.resize(wanted);
        while (m_rows.size() < wanted)
            m_rows.push_back(make());
    }

private:
    std::vector<RowPointer> m_rows;
};
