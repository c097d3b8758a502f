/*
 * Supplies the preferences view with a model and passes the user's requests to the channel
 * manager. The model is a chain: fixed channels, then a number filter, then the list that adds the
 * preferences. With a null manager the chain has no source, and requests are logged but go no
 * further.
 */
#include "channelpreferencespresenter.h"

#include "channelmanager.h"
#include "channelmanagermodels.h"
#include "channelpreferenceslistmodel.h"
#include "numberchannelfilter.h"

#include <QDebug>

namespace {

// Units, places and filters are preferences of a base identifier, shared by every instance.
uint baseIdOf(uint channelId)
{
    return KavoriId(channelId).baseId();
}

} // namespace

ChannelPreferencesPresenter::ChannelPreferencesPresenter(ChannelManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    // The list reaches the manager through this presenter, so m_manager has to be set before; the
    // initialiser list does that.
    m_list = new ChannelPreferencesListModel(this, this);
    // Null exactly when the manager is null, so this also guards the whole chain.
    if (ChannelManagerModels *models = ChannelManagerModels::of(manager)) {
        auto *numbers = new NumberChannelFilter(this);
        numbers->setSourceModel(models->fixedChannels());
        m_list->setSourceModel(numbers);
    }
    m_channels = m_list;
    emit channelsChanged(m_channels);
}

void ChannelPreferencesPresenter::overrideChannelUnit(uint channelId, QString newUnitName)
{
    qInfo() << "Unit change request" << channelId << newUnitName;
    if (m_manager)
        m_manager->overrideChannelUnits(baseIdOf(channelId), newUnitName);
}

// Works on unit names rather than a channel, so no base identifier is involved.
void ChannelPreferencesPresenter::overrideUnit(QString oldUnitName, QString newUnitName)
{
    qInfo() << "Unit change request" << oldUnitName << newUnitName;
    if (m_manager)
        m_manager->overrideUnitsByName(oldUnitName, newUnitName);
}

QStringList ChannelPreferencesPresenter::conversionsForUnitName(QString unit)
{
    if (!m_manager)
        return {};
    const int id = m_manager->unitConversion().unitId(unit);
    // An unknown name has to stop here: cast to uint, -1 would become 4294967295 and be looked up
    // as a unit.
    if (id == -1)
        return {};
    return m_manager->unitConversion().conversionSymbolsFrom(uint(id));
}

void ChannelPreferencesPresenter::overrideLowpassFilterHz(uint channelId, double hz)
{
    qInfo() << "Lowpass filter change request" << channelId << hz;
    if (m_manager)
        m_manager->setLowpassFilterOverride(baseIdOf(channelId), hz);
}

// Removes the override for the base identifier, and so for all instances of the channel, not just
// the one given.
void ChannelPreferencesPresenter::clearLowpassFilterHz(uint channelId)
{
    qInfo() << "Lowpass filter clear request" << channelId;
    if (m_manager)
        m_manager->clearLowpassFilterOverride(baseIdOf(channelId));
}

void ChannelPreferencesPresenter::resetAllFilters()
{
    qInfo() << "Reset all filters";
    if (m_manager)
        m_manager->clearAllLowpassFilterOverrides();
}

void ChannelPreferencesPresenter::overrideDecimalPlaces(uint channelId, int places)
{
    qInfo() << "Decimal places change request" << channelId << places;
    if (m_manager)
        m_manager->setDecimalPlacesOverride(baseIdOf(channelId), places);
}

void ChannelPreferencesPresenter::resetDecimalPlaces(uint channelId)
{
    qInfo() << "Decimal places reset request" << channelId;
    if (m_manager)
        m_manager->clearDecimalPlacesOverride(baseIdOf(channelId));
}

void ChannelPreferencesPresenter::setExportEnabled(uint channelId, bool enabled)
{
    qInfo() << "Export enabled change request" << channelId << enabled;
    // Passes the full identifier, unlike the unit, filter and decimal place requests, so the flag
    // is set for this one instance.
    if (m_manager)
        m_manager->setChannelExportEnabled(channelId, enabled);
}
