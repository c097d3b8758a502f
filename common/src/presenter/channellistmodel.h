#pragma once

#include "channelrecord.h"

#include <QAbstractListModel>
#include <QList>

// The role numbers of the channel role names (StartupTables::channelRoleNames); the channel
// filters read their rows by number.
namespace ChannelRole {
enum : int {
    ChannelId = 256,
    BaseId,
    InstanceId,
    TypeName,
    TypeId,
    Name,
    Abbreviation,
    BaseUnits,
    BaseUnitsId,
    Units,
    UnitsId,
    Quantity,
    Version,
    IsEvent,
    IsString,
    IsPersistent,
    Category,
    Color,
    DecPlaces,
    DisplayMin,
    DisplayMax,
    WarningMin,
    WarningMax,
    Interpolate,
    VariableName,
    EnumerationText,
    AccessLevel,
    IsUser,
};
} // namespace ChannelRole

// The channel manager's list of channel records shown to QML, one role per attribute. The model
// reads the manager's list in place and never owns it: a change of the list's length or order is
// announced by setChannels (a reset), a change of one record's fields by channelChanged.
class ChannelListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ChannelListModel(QObject *parent = nullptr);

    void setChannels(const QList<ChannelRecord> *channels);
    // Every role of the row may have changed; rows outside the list are ignored.
    void channelChanged(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QList<ChannelRecord> *m_channels = nullptr;
};
