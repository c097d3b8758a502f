#include "configchannellistmodel.h"

#include "channellistmodel.h"
#include "startuptables.h"

namespace {

// Channel roles answered straight from an element field.
constexpr std::pair<int, const char *> fieldRoles[] = {
    {ChannelRole::ChannelId, "id"},
    {ChannelRole::Name, "name"},
    {ChannelRole::Abbreviation, "abbreviation"},
    {ChannelRole::Units, "units"},
    {ChannelRole::Quantity, "quantity"},
    {ChannelRole::Category, "category"},
    {ChannelRole::Color, "color"},
    {ChannelRole::DisplayMin, "displayMin"},
    {ChannelRole::DisplayMax, "displayMax"},
    {ChannelRole::WarningMin, "warningMin"},
    {ChannelRole::WarningMax, "warningMax"},
    {ChannelRole::Interpolate, "interpolate"},
    {ChannelRole::DecPlaces, "decPlaces"},
    {ChannelRole::EnumerationText, "enumerationText"},
    {ChannelRole::VariableName, "variableName"},
    {ChannelRole::TypeId, "type"},
};

// The roles computed from the identity word, which change whenever "id" does.
const QList<int> identityRoles = {ChannelRole::BaseId,  ChannelRole::InstanceId, ChannelRole::Version,
                                  ChannelRole::IsEvent, ChannelRole::IsString,   ChannelRole::IsUser};

} // namespace

ConfigChannelListModel::ConfigChannelListModel(QObject *parent) : ConfigListModel(parent) { }

int ConfigChannelListModel::baseRoleOf(const char *fieldName) const
{
    return m_baseRoleNames.key(QByteArray(fieldName), 0);
}

void ConfigChannelListModel::roleTableRebuilt() const
{
    m_baseRoleNames = roleTable();
    m_channelToBaseRole.clear();
    for (const auto &[channelRole, field] : fieldRoles)
        m_channelToBaseRole.insert(channelRole, baseRoleOf(field));
    m_baseToChannelRole.clear();
    for (auto it = m_channelToBaseRole.cbegin(); it != m_channelToBaseRole.cend(); ++it)
        m_baseToChannelRole.insert(it.value(), it.key());
}

QHash<int, QByteArray> ConfigChannelListModel::roleNames() const
{
    ConfigListModel::roleNames();
    return StartupTables::channelRoleNames();
}

QVariant ConfigChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return {};
    if (const auto base = m_channelToBaseRole.constFind(role); base != m_channelToBaseRole.cend())
        return ConfigListModel::data(index, *base);
    const auto word = [&] { return ConfigListModel::data(index, baseRoleOf("id")).toUInt(); };
    switch (role) {
    case ChannelRole::BaseId:
        return uint(word() & 0xFFFFu);
    case ChannelRole::InstanceId:
        return uint((word() >> 16) & 0xFFu);
    case ChannelRole::TypeName:
        return QString(QLatin1String(""));
    case ChannelRole::Version:
        return uint((word() >> 24) & 1u);
    case ChannelRole::IsEvent:
        return bool(word() & (1u << 29));
    case ChannelRole::IsString:
        return bool(word() & (1u << 30));
    case ChannelRole::IsPersistent:
        return false;
    case ChannelRole::IsUser:
        return bool(word() & (1u << 28));
    default:
        return {};
    }
}

void ConfigChannelListModel::announceRowsChanged(int first, int last, const QList<int> &roles)
{
    interceptBaseDataChanged(index(first), index(last), roles);
}

void ConfigChannelListModel::interceptBaseDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                      const QList<int> &roles)
{
    QList<int> channelRoles;
    channelRoles.reserve(roles.size());
    for (const int role : roles)
        channelRoles.append(m_baseToChannelRole.value(role, role));
    if (channelRoles.contains(ChannelRole::ChannelId))
        channelRoles.append(identityRoles);
    emit dataChanged(topLeft, bottomRight, channelRoles);
}
