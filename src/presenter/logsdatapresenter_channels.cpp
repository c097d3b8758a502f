// The channel lists and properties the worker reports, and how a channel's values are shown:
// enumerations, units and decimal places.

#include "logsdatapresenter.h"

#include "channelmanager.h"

// ---- reports: channels ------------------------------------------------------------------------

void LogsDataPresenter::onAllIdsChanged(const QList<KavoriId> &ids)
{
    // Kept as raw ids, the form in which the display helpers further down take a channel.
    set_allIds(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onChannelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId> &ids)
{
    set_channelsWithAvailableDataInSelectedLog(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onChannelsWithAvailableDataInAtLeastOneLogChanged(const QList<KavoriId> &ids)
{
    set_channelsWithAvailableDataInAtLeastOneLog(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onLoggedChannelsChanged(const QList<KavoriId> &ids)
{
    set_loggedChannels(KavoriId::toRawList(ids));
    refreshExportChannels();
}
void LogsDataPresenter::onUserIdsChanged(const QList<KavoriId> &ids)
{
    set_userIds(KavoriId::toRawList(ids));
}
void LogsDataPresenter::onEnumChannelsChanged(const QSet<KavoriId> &v)
{
    set_enumChannels(v);
}
void LogsDataPresenter::onEnumIntToTextChanged(const EnumIntToText &v)
{
    set_enumIntToText(v);
}

void LogsDataPresenter::onChannelPropertiesChanged(const ChannelIdToProperties &channelProperties)
{
    // Stored before the signal below, so a slot called directly by it already finds the new names,
    // units and decimal places.
    set_channelProperties(channelProperties);
    // With no log open no previews follow, and the plots, which fit their ranges when previews
    // come, would keep ranges from before the properties: a first start's plot would then read
    // otherwise than the same plot after the last log closed.
    if (!m_logOpen)
        emit previewBarsChanged();
    // The same table a second time as a QVariantMap, whose keys must be strings: the raw id 12 is
    // found under "12". It is built afresh from each report, so a channel that has dropped out of
    // the report also drops out here.
    QVariantMap props;
    for (auto it = channelProperties.cbegin(); it != channelProperties.cend(); ++it) {
        props.insert(QString::number(it.key().raw()),
                     QVariantMap{
                         {QStringLiteral("name"), it->name},
                         {QStringLiteral("units"), it->units},
                         {QStringLiteral("variableName"), it->variableName},
                         {QStringLiteral("decPlaces"), it->decPlaces},
                     });
    }
    set_channelProps(props);
}

void LogsDataPresenter::onUnitsChanged(const QStringList &units)
{
    // Replaces the content of the existing model, so whatever holds m_units keeps the same model
    // object.
    m_units->setStringList(units);
}

// ---- channel display helpers ------------------------------------------------------------------

bool LogsDataPresenter::isEnumChannel(KavoriId id) const
{
    return m_enumChannels.contains(id);
}

// Two lookups, first the channel and then the number. An unknown channel or an unlisted number
// ends in a default value, so the result is an empty text and not an error.
QString LogsDataPresenter::enumChannelValue(KavoriId id, int value) const
{
    return m_enumIntToText.value(id).value(value);
}

// Just a positive forceUnitsId asks for a conversion. With zero, a negative id or no channel
// manager the value comes back as given.
double LogsDataPresenter::convertFromPreferred(KavoriId::Raw channelId, double preferredValue, int forceUnitsId) const
{
    if (!channelManager || forceUnitsId <= 0)
        return preferredValue;
    return channelManager->convertFromPreferred(channelId, preferredValue, forceUnitsId);
}

double LogsDataPresenter::convertToDisplayUnit(KavoriId::Raw channelId, double value) const
{
    // Empty both when there is no channel manager and when the manager gives no conversion for the
    // channel; in either case the value is returned unchanged.
    const std::optional<ConversionFactors> factors = channelManager ? channelManager->displayUnitConversion(channelId)
                                                                    : std::nullopt;
    return factors ? factors->convert(value) : value;
}

QString LogsDataPresenter::unitsForDisplay(KavoriId::Raw channelId, int forceUnitsId) const
{
    return channelManager ? channelManager->unitsForDisplay(channelId, forceUnitsId) : QString();
}

// Without a channel manager a value is shown with no decimals, to go with the empty units text of
// unitsForDisplay.
int LogsDataPresenter::decPlacesForDisplay(KavoriId::Raw channelId, int forceUnitsId) const
{
    return channelManager ? channelManager->decPlacesForDisplay(channelId, forceUnitsId) : 0;
}

// Reads the properties last reported by the worker and does not ask the channel manager; an id not
// among them gets the value of a default entry. formatCursorNumber uses this when no units are
// forced and decPlacesForDisplay when they are.
int LogsDataPresenter::getDecimalPlacesForChannelID(KavoriId::Raw channelID) const
{
    return m_channelProperties.value(KavoriId(channelID)).decPlaces;
}
