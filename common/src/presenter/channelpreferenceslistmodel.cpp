/*
 * Passes the source's roles through and adds four preference roles, 284 to 287, answered by the
 * channel manager that the presenter holds.
 */
#include "channelpreferenceslistmodel.h"

#include "channelmanager.h"
#include "channelpreferencespresenter.h"

ChannelPreferencesListModel::ChannelPreferencesListModel(ChannelPreferencesPresenter *presenter, QObject *parent)
    : QIdentityProxyModel(parent), m_presenter(presenter)
{ }

QVariant ChannelPreferencesListModel::data(const QModelIndex &index, int role) const
{
    if (!sourceModel())
        return {};
    ChannelManager *manager = m_presenter ? m_presenter->channelManager() : nullptr;
    // Without a manager even the preference roles go to the source.
    if (role < AvailableUnits || role > ExportEnabled || !manager)
        return QIdentityProxyModel::data(index, role);
    // Calls the base class directly to read other roles of the same row from the source.
    const auto sourceRole = [&](int sourceRole) { return QIdentityProxyModel::data(index, sourceRole); };
    const KavoriId::Raw id = sourceRole(ChannelRole::ChannelId).toUInt();
    switch (role) {
    case AvailableUnits:
        return manager->unitConversion().conversionSymbolsFrom(sourceRole(ChannelRole::UnitsId).toUInt());
    case LowpassFilterHz:
        return manager->channelLowpassFrequencyHz(KavoriId(id));
    case DecimalPlaces:
        return manager->decPlaces(id);
    // Only ExportEnabled is left here, as the range check above admits just the four preference
    // roles.
    default:
        return manager->exportEnabled(id);
    }
}

QHash<int, QByteArray> ChannelPreferencesListModel::roleNames() const
{
    // The source's names come first and the four are added; with no source, only the four remain.
    QHash<int, QByteArray> names = sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
    names.insert(AvailableUnits, QByteArrayLiteral("availableUnits"));
    names.insert(LowpassFilterHz, QByteArrayLiteral("lowpassFilterHz"));
    names.insert(DecimalPlaces, QByteArrayLiteral("decimalPlaces"));
    names.insert(ExportEnabled, QByteArrayLiteral("exportEnabled"));
    return names;
}
