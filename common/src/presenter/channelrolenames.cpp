/*
 * Pairs the role numbers 256 to 283 with the names QML uses, in a table shared by all callers.
 */
#include "channelrolenames.h"

namespace {

QHash<int, QByteArray> buildChannelRoleNames()
{
    QHash<int, QByteArray> names;
    // One slot for each number from 256 to 283.
    names.reserve(28);
    names.insert(256, "channelId");
    names.insert(257, "baseId");
    names.insert(258, "instanceId");
    names.insert(259, "typeName");
    names.insert(260, "typeId");
    names.insert(261, "name");
    names.insert(262, "abbreviation");
    names.insert(263, "baseUnits");
    names.insert(264, "baseUnitsId");
    names.insert(265, "units");
    names.insert(266, "unitsId");
    names.insert(267, "quantity");
    names.insert(268, "version");
    // Numbers are written out, so they must be kept in step with ChannelRole: IsEvent is 13 places
    // after ChannelId, hence 269.
    names.insert(269, "isEvent");
    names.insert(270, "isString");
    names.insert(271, "isPersistent");
    names.insert(272, "category");
    names.insert(273, "color");
    names.insert(274, "decPlaces");
    names.insert(275, "displayMin");
    names.insert(276, "displayMax");
    names.insert(277, "warningMin");
    names.insert(278, "warningMax");
    names.insert(279, "interpolate");
    names.insert(280, "variableName");
    names.insert(281, "enumerationText");
    // The order of insertion does not matter in a hash.
    names.insert(283, "isUser");
    names.insert(282, "accessLevel");
    return names;
}

} // namespace

QHash<int, QByteArray> channelRoleNames()
{
    // Built on first use, so a model created during another file's static initialisation still
    // finds it; never changed afterwards.
    static const QHash<int, QByteArray> table = buildChannelRoleNames();
    // A caller that adds names changes its own copy, not this table.
    return table;
}
