// The catalogue as a value for the worker thread's log channel registry.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "enumparser.h"

#include <QSqlQuery>

#include <algorithm>

using namespace channelmanagerstorage;

// Copies names, units, limits, enumeration texts and id upgrades out of the database and the live
// records into one self-contained value. Three passes fill channelProperties, and their order
// matters: the catalogue comes first, then legacy ids that copy the entry of their current
// channel, then legacy parameters without an upgrade. A later pass does not replace an entry that
// an earlier one made. A query that fails leaves its part empty, and a closed database gives an
// empty snapshot.
LogChannelDatabaseSnapshot ChannelManager::channelDatabaseSnapshot() const
{
    LogChannelDatabaseSnapshot snapshot;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return snapshot;
    QSqlQuery query(db);

    // Enumeration codes are labels, so interpolating between two of them would produce a value
    // with no meaning. Call it before properties goes into the snapshot, because the insert takes
    // a copy.
    const auto addEnumTexts = [&](KavoriId id, ChannelProperties &properties, const QMap<int, QString> &texts) {
        snapshot.enumChannels.insert(id);
        properties.interpolate = false;
        snapshot.enumIntToText.insert(id, texts);
    };

    if (runStatement(query, QStringLiteral("select * from %1").arg(catalogueTable()))) {
        // Looks at the result's columns, so it is built after the statement has run, and it refers
        // to query, which must not be given another statement while the loop reads.
        const ColumnReader columns(query);
        while (query.next()) {
            const auto text = [&](const char *column) { return columns.text(column); };
            const auto number = [&](const char *column) { return columns.value(column); };
            const KavoriId id(rawId(number("qualified_id")));
            // The catalogue gives id 0 to nothing but "UNASSIGNED"; the worker must agree.
            if (id.raw() == 0)
                continue;
            ChannelProperties properties;
            properties.name = text("name");
            properties.abbreviation = text("abbreviation");
            properties.units = text("units");
            properties.quantity = text("quantity");
            properties.category = text("category");
            properties.variableName = text("variable_name");
            properties.color = QColor(text("color"));
            properties.decPlaces = number("dec_places").toInt();
            properties.displayMin = number("display_min").toDouble();
            properties.displayMax = number("display_max").toDouble();
            properties.warningMin = number("warning_min").toDouble();
            properties.warningMax = number("warning_max").toDouble();
            properties.interpolate = number("interpolate").toInt() != 0;
            // Both start as the catalogue's unit; the live record below replaces them when there
            // is one.
            properties.baseUnitsId = properties.currentUnitsId = number("units_id").toInt();

            // The live record carries the user's preferences, which the catalogue row lacks, so
            // its units and decimal places win.
            if (const ChannelRecord *record = findChannel(id.raw())) {
                properties.baseUnitsId = int(record->baseUnitsId);
                properties.currentUnitsId = int(record->unitsId);
                if (!record->units.isEmpty())
                    properties.units = record->units;
                // The offset may be negative: 1 place with an offset of -2 gives 0, not -1.
                properties.decPlaces = std::max(0, record->decPlaces + record->decPlacesOffset);
                // Factors are sought only between two known and different units; otherwise the
                // limits stay as the catalogue has them.
                const std::optional<ConversionFactors> factors = record->baseUnitsId != 0 && record->unitsId != 0
                        && record->baseUnitsId != record->unitsId
                    ? m_unitConversion.factors(record->baseUnitsId, record->unitsId)
                    : std::nullopt;
                if (factors) {
                    snapshot.unitConversions.insert(id.raw(), {record->baseUnitsId, record->unitsId, *factors, true});
                    // The catalogue's limits are in the base unit and have to follow the shown
                    // one: a maximum of 200 kPa becomes 2 when the channel is shown in bar.
                    properties.displayMin = factors->convert(properties.displayMin);
                    properties.displayMax = factors->convert(properties.displayMax);
                    properties.warningMin = factors->convert(properties.warningMin);
                    properties.warningMax = factors->convert(properties.warningMax);
                }
            }

            const QString enumerationText = number("enumeration_text").toString();
            if (!enumerationText.isEmpty())
                addEnumTexts(id, properties, EnumParser::parseToMap(enumerationText));
            else if (const QMap<int, QString> fallback = legacyEnumFallback(id.raw()); !fallback.isEmpty())
                addEnumTexts(id, properties, fallback);
            snapshot.channelProperties.insert(id, properties);
        }
    }

    if (runStatement(query, QStringLiteral("SELECT legacy_id, parameter_id, instance_id FROM legacy_id_upgrade"))) {
        while (query.next()) {
            const KavoriId legacy(rawId(query.value(0)));
            const KavoriId current(currentIdFromParameter(query.value(1).toUInt(), query.value(2).toUInt()));
            // Recorded even when the legacy id already has an entry, since the mapping is needed
            // apart from the properties.
            snapshot.legacyIdUpgrades.insert(legacy.raw(), current.raw());
            if (snapshot.channelProperties.contains(legacy))
                continue;
            // Copied after the catalogue pass, so the legacy channel takes over the user's units,
            // decimal places and converted limits. Its name gains a dagger: "Speed" becomes "Speed
            // †".
            ChannelProperties properties = snapshot.channelProperties.value(current);
            properties.name += QStringLiteral(" \u2020");
            snapshot.channelProperties.insert(legacy, properties);
            if (snapshot.enumIntToText.contains(current)) {
                snapshot.enumChannels.insert(legacy);
                snapshot.enumIntToText.insert(legacy, snapshot.enumIntToText.value(current));
            }
        }
    }

    // Excluding the upgraded ids leaves the parameters that have no current channel to copy from,
    // so they get just the few fields this table offers.
    if (runStatement(query,
                     QStringLiteral("SELECT id, name, units, decplaces, enumeration_text FROM legacy_parameters "
                                    "WHERE id NOT IN (SELECT legacy_id FROM legacy_id_upgrade)"))) {
        while (query.next()) {
            const KavoriId id(rawId(query.value(0)));
            if (snapshot.channelProperties.contains(id))
                continue;
            ChannelProperties properties;
            properties.name = query.value(1).toString().trimmed() + QStringLiteral(" \u2020");
            properties.units = query.value(2).toString().trimmed();
            properties.decPlaces = query.value(3).toInt();
            const QString enumerationText = query.value(4).toString();
            if (!enumerationText.isEmpty())
                addEnumTexts(id, properties, EnumParser::parseToMap(enumerationText));
            snapshot.channelProperties.insert(id, properties);
        }
    }

    // Taken after all three passes, so that the legacy ids are included.
    snapshot.databaseIds = snapshot.channelProperties.keys();

    if (runStatement(query, QStringLiteral("select symbol from units"))) {
        while (query.next())
            snapshot.unitSymbols.append(query.value(0).toString().trimmed());
    }
    return snapshot;
}
