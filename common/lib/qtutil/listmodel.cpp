/*
 * Maps a row type's own properties to item-model roles and back by one offset: a role minus
 * Qt::UserRole is the property's place after the inherited ones. The table and both lookups must
 * keep to this arithmetic, or a role would read a different property than its name promises.
 */
#include "listmodel.h"

ListModelSignals::ListModelSignals(QObject *parent) : QAbstractListModel(parent) { }

QHash<int, QByteArray> ListModelSignals::buildRoleTable(const QMetaObject &metaObject)
{
    QHash<int, QByteArray> table;
    // Inherited properties, such as a QObject's objectName, lie before this index and get no role.
    const int first = metaObject.propertyOffset();
    table.reserve(metaObject.propertyCount() - first);
    for (int i = first; i < metaObject.propertyCount(); ++i)
        table.insert(Qt::UserRole + (i - first), QByteArray(metaObject.property(i).name()));
    return table;
}

int ListModelSignals::roleForName(const QMetaObject &metaObject, const QString &roleName)
{
    const QByteArray wanted = roleName.toUtf8();
    const int first = metaObject.propertyOffset();
    for (int i = first; i < metaObject.propertyCount(); ++i) {
        if (wanted == metaObject.property(i).name())
            return Qt::UserRole + (i - first);
    }
    return -1;
}

QMetaProperty ListModelSignals::propertyForRole(const QMetaObject &metaObject, int role)
{
    const int propertyIndex = metaObject.propertyOffset() + (role - Qt::UserRole);
    // With three own properties, roles 256 to 258 pass and 259 is refused.
    if (role < Qt::UserRole || propertyIndex >= metaObject.propertyCount())
        return {};
    return metaObject.property(propertyIndex);
}

bool ListModelSignals::isAddressable(const QModelIndex &index, const QMetaObject &metaObject, int role)
{
    // The upper row bound is left to the caller, which knows the row count.
    return index.row() >= 0 && index.column() >= 0 && index.model() != nullptr
        && propertyForRole(metaObject, role).isValid();
}
