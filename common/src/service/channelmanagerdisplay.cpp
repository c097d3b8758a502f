// The channel questions: names, units, display text and unit conversions, answered from the
// records.
#include "channelmanager.h"

#include "channelvaluetext.h"

#include <algorithm>

// An id without a record still gets a readable text: base id 12 with index 3 gives "Unknown - 12
// 3".
QString ChannelManager::name(KavoriId::Raw id)
{
    if (const ChannelRecord *record = findChannel(id))
        return record->name;
    const KavoriId channel(id);
    return QStringLiteral("Unknown - %1 %2").arg(channel.baseId()).arg(channel.index());
}

QString ChannelManager::variableName(KavoriId::Raw id)
{
    const ChannelRecord *record = findChannel(id);
    return record ? record->variableName : QString();
}

QString ChannelManager::units(KavoriId::Raw id)
{
    const ChannelRecord *record = findChannel(id);
    return record ? record->units : QString();
}

// The user's offset is added to the catalogue's places and the sum is held at zero: 1 place with
// an offset of -3 gives 0, not -2.
int ChannelManager::decPlaces(KavoriId::Raw id)
{
    const ChannelRecord *record = findChannel(id);
    // An offset stored before the catalogue's places fell can take the sum below zero.
    return record ? std::max(0, record->decPlaces + record->decPlacesOffset) : 0;
}

// Converts from the channel's base units to its display units. When the table has no rule for the
// pair, value_or hands the number back unconverted, so a caller cannot tell that case from a
// channel that needs no conversion.
double ChannelManager::value(KavoriId::Raw id, double rawValue)
{
    const ChannelRecord *record = findChannel(id);
    if (!record || record->baseUnitsId == record->unitsId)
        return rawValue;
    return m_unitConversion.convert(record->baseUnitsId, record->unitsId, rawValue).value_or(rawValue);
}

double ChannelManager::rawValue(KavoriId::Raw id, double value)
{
    const ChannelRecord *record = findChannel(id);
    if (!record || record->baseUnitsId == record->unitsId)
        return value;
    // The table's row for the reverse pair, not the inverse of the forward rule.
    return m_unitConversion.convert(record->unitsId, record->baseUnitsId, value).value_or(value);
}

AccessLevel::Level ChannelManager::accessLevel(KavoriId::Raw id)
{
    const ChannelRecord *record = findChannel(id);
    return record ? AccessLevel::Level(record->accessLevel) : AccessLevel::Level::All;
}

// Answered from the set of exported channels alone; the record is not consulted.
bool ChannelManager::exportEnabled(KavoriId::Raw id)
{
    return m_exportEnabledChannels.contains(id);
}

// The first source that knows the value wins: plain text for string channels, then the associated
// enumeration, the record's own texts, the legacy fallback and last a formatted number.
QString ChannelManager::displayValue(KavoriId::Raw id, QVariant value, bool convertUnits)
{
    if (KavoriId(id).isString())
        return value.toString();
    const ChannelRecord *record = findChannel(id);
    if (!record)
        return value.toString();
    const auto association = m_enumAssociations.constFind(id);
    const bool associated = association != m_enumAssociations.cend();
    if (associated) {
        const QMap<int, QString> *names = enumValueNames(association.value());
        if (names) {
            const auto it = names->constFind(value.toInt());
            // A value the associated enumeration does not list falls through instead of returning
            // "Unknown: ", so the record's texts or the number formatting below still get their
            // turn.
            if (it != names->cend())
                return it.value();
        }
    }
    if (!record->enumTexts.isEmpty())
        return enumDisplayText(value, record->enumTexts);
    // An association switches the legacy fallback off even when its enumeration is not loaded;
    // enumValuesForChannel keeps the same rule.
    if (!associated) {
        if (const QMap<int, QString> fallback = legacyEnumFallback(id); !fallback.isEmpty())
            return enumDisplayText(value, fallback);
    }
    // Without a conversion the number is shown in base units, yet with the same decimal places as
    // the converted one.
    const std::optional<ConversionFactors> conversion = convertUnits && record->baseUnitsId != record->unitsId
        ? m_unitConversion.factors(record->baseUnitsId, record->unitsId)
        : std::nullopt;
    return channelNumberText(value.toDouble(), conversion, record->decPlaces + record->decPlacesOffset);
}

// The base unit comes first, followed by the units the table can convert it to.
QStringList ChannelManager::availableUnits(KavoriId::Raw id) const
{
    const ChannelRecord *record = findChannel(id);
    if (!record)
        return {};
    return QStringList{m_unitConversion.unitSymbol(int(record->baseUnitsId))}
    + m_unitConversion.conversionSymbolsFrom(record->baseUnitsId);
}

int ChannelManager::unitsIdFromName(QString unitName) const
{
    return m_unitConversion.unitId(unitName);
}

QString ChannelManager::unitNameFromId(int unitsId) const
{
    return m_unitConversion.unitSymbol(unitsId);
}

// A forced id of zero or below means no override, and one the table has no symbol for falls back
// to the channel's own units.
QString ChannelManager::unitsForDisplay(KavoriId::Raw id, int forceUnitsId) const
{
    if (forceUnitsId > 0) {
        const QString symbol = m_unitConversion.unitSymbol(forceUnitsId);
        if (!symbol.isEmpty())
            return symbol;
    }
    const ChannelRecord *record = findChannel(id);
    return record ? record->units : QString();
}

int ChannelManager::decPlacesForDisplay(KavoriId::Raw id, int forceUnitsId) const
{
    const ChannelRecord *record = findChannel(id);
    if (!record)
        return 0;
    // The places stored in the record fit its own units, so they serve only when those stay in
    // use. Another forced unit starts again from the base places and base units. The record's
    // offset enters neither result.
    if (forceUnitsId <= 0 || uint32_t(forceUnitsId) == record->unitsId || record->baseUnitsId == 0)
        return record->decPlaces;
    return m_unitConversion.adjustedDecPlaces(record->baseDecPlaces, record->baseUnitsId, uint32_t(forceUnitsId));
}

double ChannelManager::convertFromPreferred(KavoriId::Raw id, double preferredValue, int forceUnitsId) const
{
    const ChannelRecord *record = findChannel(id);
    if (forceUnitsId <= 0 || !record)
        return preferredValue;
    // The value arrives in the channel's display units; a record with units id 0 has none chosen,
    // so its base units are taken as the source.
    const uint32_t source = record->unitsId != 0 ? record->unitsId : record->baseUnitsId;
    if (source == 0 || source == uint32_t(forceUnitsId))
        return preferredValue;
    const std::optional<ConversionFactors> factors = m_unitConversion.factors(source, uint32_t(forceUnitsId));
    return factors ? factors->convert(preferredValue) : preferredValue;
}

// An empty result tells the caller to use the base value as it is: no record, no target unit, a
// target equal to the base units, or no rule in the table.
std::optional<ConversionFactors> ChannelManager::displayUnitConversion(KavoriId::Raw id, int forceUnitsId) const
{
    const ChannelRecord *record = findChannel(id);
    if (!record)
        return std::nullopt;
    const uint32_t target = forceUnitsId > 0 ? uint32_t(forceUnitsId) : record->unitsId;
    if (target == 0 || target == record->baseUnitsId)
        return std::nullopt;
    return m_unitConversion.factors(record->baseUnitsId, target);
}

KavoriId::Raw ChannelManager::findChannelIdByVariableName(QString variableName)
{
    // Without this check an empty name would match the first record that has no variable name.
    // Zero means not found.
    if (variableName.isEmpty())
        return 0;
    // The fixed records are searched first, so a fixed channel wins over a user channel with the
    // same variable name.
    for (const QList<ChannelRecord> *records : {&m_fixedChannelRecords, &m_userChannelRecords}) {
        for (const ChannelRecord &record : *records) {
            if (record.variableName == variableName)
                return record.channelId;
        }
    }
    return 0;
}

KavoriId::Raw ChannelManager::resolveChannelIdFromDbcTag(uint tag)
{
    if (tag == 0)
        return 0;
    // Upgrades go before the record lookup, and the new id is returned without checking that it
    // has a record. With an upgrade from 5 to 900, tag 5 gives 900; a tag with neither upgrade nor
    // record gives 0.
    if (const auto it = m_legacyIdUpgrades.constFind(tag); it != m_legacyIdUpgrades.cend())
        return it.value();
    return findChannel(tag) ? tag : 0;
}

uint ChannelManager::dbcKavoriIdForChannel(KavoriId::Raw channelId) const
{
    if (channelId == 0)
        return 0;
    // The reverse of resolveChannelIdFromDbcTag. The map is keyed by old id, so its values have to
    // be scanned; if several old ids lead to one channel, the first one met is returned. A channel
    // with no upgrade keeps its own id.
    for (auto it = m_legacyIdUpgrades.cbegin(); it != m_legacyIdUpgrades.cend(); ++it) {
        if (it.value() == channelId)
            return it.key();
    }
    return channelId;
}
