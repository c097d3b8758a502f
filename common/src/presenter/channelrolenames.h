#pragma once

#include <QByteArray>
#include <QHash>

// The 28 roles every channel list model shows, 256 "channelId" to 283 "isUser". The table is
// built once; each call hands out an implicitly shared copy.
QHash<int, QByteArray> channelRoleNames();

// The role numbers of that table; the channel filters read their rows by number.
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
