/*
 * Serves a list of channel records that belongs to someone else, reading it through a bare pointer
 * at every request. setChannels must be called before views rely on the rows, and again when the
 * list changes length or is about to go away, with null in the latter case. Without a list the
 * model is simply empty.
 */
#include "channellistmodel.h"

#include "startuptables.h"

ChannelListModel::ChannelListModel(QObject *parent) : QAbstractListModel(parent) { }

void ChannelListModel::setChannels(const QList<ChannelRecord> *channels)
{
    // Runs in full even for the pointer already held, because that is how new contents of the same
    // list are announced.
    beginResetModel();
    m_channels = channels;
    endResetModel();
}

void ChannelListModel::channelChanged(int row)
{
    // rowCount is 0 without a list, so this check also covers the null pointer.
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex changed = index(row);
    // Without a role list, dataChanged tells views to reread all roles.
    emit dataChanged(changed, changed);
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    return m_channels ? int(m_channels->size()) : 0;
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    // The role range check lets the switch below deal only with 256 to 283.
    if (!m_channels || index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_channels->size()
        || role < ChannelRole::ChannelId || role > ChannelRole::IsUser)
        return {};
    const ChannelRecord &record = m_channels->at(index.row());
    // The base, instance and user roles have no field in the record; they are worked out from the
    // channel identifier.
    const KavoriId id(record.channelId);
    switch (role) {
    case ChannelRole::ChannelId:
        return QVariant::fromValue<uint>(id.raw());
    case ChannelRole::BaseId:
        return QVariant::fromValue<uint>(id.baseId());
    case ChannelRole::InstanceId:
        return QVariant::fromValue<uint>(id.index());
    case ChannelRole::TypeName:
        return record.typeName;
    case ChannelRole::TypeId:
        return record.typeId;
    case ChannelRole::Name:
        return record.name;
    case ChannelRole::Abbreviation:
        return record.abbreviation;
    case ChannelRole::BaseUnits:
        return record.baseUnits;
    case ChannelRole::BaseUnitsId:
        return QVariant::fromValue<uint>(record.baseUnitsId);
    case ChannelRole::Units:
        return record.units;
    case ChannelRole::UnitsId:
        return QVariant::fromValue<uint>(record.unitsId);
    case ChannelRole::Quantity:
        return record.quantity;
    case ChannelRole::Version:
        // The same value for all records, as none is read from the record.
        return 0;
    case ChannelRole::IsEvent:
        return record.isEvent;
    case ChannelRole::IsString:
        return record.isString;
    case ChannelRole::Category:
        return record.category;
    case ChannelRole::Color:
        return record.color;
    case ChannelRole::DecPlaces:
        return record.decPlaces;
    case ChannelRole::DisplayMin:
        return record.displayMin;
    case ChannelRole::DisplayMax:
        return record.displayMax;
    case ChannelRole::WarningMin:
        return record.warningMin;
    case ChannelRole::WarningMax:
        return record.warningMax;
    case ChannelRole::Interpolate:
        return record.interpolate;
    case ChannelRole::VariableName:
        return record.variableName;
    case ChannelRole::AccessLevel:
        return record.accessLevel;
    case ChannelRole::IsUser:
        return id.isUser();
    default:
        // isPersistent and enumerationText carry no value in this list.
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    // The numbers in this table must match ChannelRole, since data switches on those constants.
    return StartupTables::channelRoleNames();
}
