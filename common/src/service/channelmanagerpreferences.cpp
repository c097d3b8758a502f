// The user's preferences of display units, decimal places, low-pass filters and export flags,
// stored in the attached preference database and applied to the records.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "savefailurenotices.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace channelmanagerstorage;

// Stores the user's overrides in the attached prefs schema, then reads them back into
// m_fixedChannelRecords, so the records follow what the database holds and not what was asked for.
// Units, decimal places and filters share one route: writePreference stores the value and tells
// SaveFailureNotices the outcome, then applyPreferenceRows runs a join of catalogue and preference
// table, updates the matching records and emits their signals. A record keeps its base values
// beside the derived ones, so applying a preference twice gives the same result. Export flags take
// a separate route into the set m_exportEnabledChannels.
bool ChannelManager::writePreference(const QString &sql, const QVariantMap &bindings)
{
    QString reason;
    if (runPreferenceWrite(sql, bindings, &reason)) {
        SaveFailureNotices::instance().saved(SaveFailureNotices::ChannelPreferences);
        return true;
    }
    // Without a catalogue there is no preference database either, and the user heard of that.
    if (ready())
        SaveFailureNotices::instance().report(SaveFailureNotices::ChannelPreferences, m_preferencesDatabaseFilePath,
                                              reason);
    return false;
}

// Derives the shown unit and decimal places from the base fields and overrideUnitsId alone, so it
// can run again after a change to any of them. The user's decPlacesOffset is not included in
// decPlaces.
void ChannelManager::applyDisplayUnits(ChannelRecord &record) const
{
    // An override id of 0 means none is stored. An override that cannot be reached by conversion
    // from the base unit stays in the record but is not shown, since the values could not be
    // converted to match its symbol.
    const bool preferred = record.overrideUnitsId != 0 && record.overrideUnitsId != record.baseUnitsId
        && m_unitConversion.conversionsFrom(record.baseUnitsId).contains(record.overrideUnitsId);
    if (preferred) {
        record.unitsId = record.overrideUnitsId;
        record.units = m_unitConversion.unitSymbol(int(record.overrideUnitsId));
        // Starts from baseDecPlaces, not from the current decPlaces, so that switching units back
        // and forth does not pile up adjustments.
        record.decPlaces = m_unitConversion.adjustedDecPlaces(record.baseDecPlaces, record.baseUnitsId,
                                                              record.overrideUnitsId);
        return;
    }
    record.unitsId = record.baseUnitsId;
    record.units = m_unitConversion.unitSymbol(int(record.baseUnitsId));
    // A base unit without a symbol in the conversion table still shows the text that came with the
    // record.
    if (record.units.isEmpty())
        record.units = record.baseUnits;
    record.decPlaces = std::max(0, record.baseDecPlaces);
}

// Needs baseUnits and overrideUnitsId filled in beforehand. A record whose unit text matches no
// known unit keeps baseUnitsId 0 and is shown with that text.
void ChannelManager::resolveChannelUnits(QList<ChannelRecord> &records) const
{
    for (ChannelRecord &record : records) {
        if (record.baseUnitsId == 0 && !record.baseUnits.isEmpty()) {
            // The result is tested while still signed, because a negative one cast to uint32_t
            // would pass for a large valid id.
            const int id = m_unitConversion.unitId(record.baseUnits);
            if (id > 0)
                record.baseUnitsId = uint32_t(id);
        }
        applyDisplayUnits(record);
    }
}

// Maps a channel id to a list because the same channel may stand in several rows. The row numbers
// hold only while m_fixedChannelRecords keeps its order and length.
QHash<KavoriId::Raw, QList<int>> ChannelManager::fixedRowsById() const
{
    QHash<KavoriId::Raw, QList<int>> rows;
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row)
        rows[m_fixedChannelRecords.at(row).channelId].append(row);
    return rows;
}

// The unit id is looked up within the INSERT itself, so an unknown symbol yields no row to store.
// The WHERE clause also lets SQLite read ON CONFLICT as an upsert and not as a join condition.
void ChannelManager::overrideChannelUnits(uint baseId, const QString &unitSymbol)
{
    // Stores nothing when no unit has the symbol; the read-back then re-applies what is stored.
    writePreference(QStringLiteral("INSERT INTO prefs.units_override (channel_base_id, units_id) "
                                   "SELECT :channel_base_id, id FROM units WHERE symbol = :unit_name "
                                   "ON CONFLICT(channel_base_id) DO UPDATE SET units_id = excluded.units_id"),
                    {{QStringLiteral(":channel_base_id"), baseId}, {QStringLiteral(":unit_name"), unitSymbol}});

    // Several qualified ids can share the base id, and the query returns them all. The LEFT JOIN
    // keeps channels without an override, whose NULL becomes 0 in toUInt and so means no override.
    const QString readBack =
        QStringLiteral("SELECT %1.qualified_id, prefs.units_override.units_id override_units_id from %1 LEFT JOIN "
                       "prefs.units_override on %1.base_id = prefs.units_override.channel_base_id WHERE %1.base_id "
                       "= :channel_base_id")
            .arg(catalogueTable());
    applyPreferenceRows(
        readBack, {{QStringLiteral(":channel_base_id"), baseId}},
        [this](ChannelRecord &record, const QVariant &value) {
            // The change signal depends on the stored override id, while the display fields are
            // derived again either way.
            const uint32_t previous = record.overrideUnitsId;
            record.overrideUnitsId = value.toUInt();
            applyDisplayUnits(record);
            return record.overrideUnitsId != previous;
        },
        &ChannelManagerCommon::channelUnitsChanged);
}

// Expects the qualified id in column 0 and the preference in column 1, NULL where none is stored.
// The apply callback updates one record and returns whether changedSignal should follow; if the
// query fails, no record is touched.
void ChannelManager::applyPreferenceRows(const QString &sql, const QVariantMap &bindings,
                                         const std::function<bool(ChannelRecord &, const QVariant &)> &apply,
                                         void (ChannelManagerCommon::*changedSignal)(KavoriId))
{
    QSqlQuery query(QSqlDatabase::database());
    if (!runStatement(query, sql, bindings)) {
        qInfo() << query.lastError();
        return;
    }
    const QHash<KavoriId::Raw, QList<int>> rows = fixedRowsById();
    while (query.next()) {
        const KavoriId::Raw id = rawId(query.value(0));
        const QVariant value = query.value(1);
        // An id that is in the catalogue but not among the fixed channels gives an empty list and
        // is passed over.
        for (int row : rows.value(id)) {
            const bool changed = apply(m_fixedChannelRecords[row], value);
            // Sent even when the value stayed the same, so a reload of the whole catalogue
            // announces each fixed row it matches.
            emit fixedChannelRecordChanged(row);
            if (changed)
                (this->*changedSignal)(KavoriId(id));
        }
    }
}

void ChannelManager::overrideUnitsByName(const QString &oldUnitName, const QString &newUnitName)
{
    // overrideChannelUnits rewrites records during this loop, but does not add or remove rows.
    // With two rows of one base id going from kPa to bar, the first call updates both, and the
    // second row no longer matches the old name.
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row) {
        const ChannelRecord &record = m_fixedChannelRecords.at(row);
        if (record.units == oldUnitName)
            overrideChannelUnits(KavoriId(record.channelId).baseId(), newUnitName);
    }
}

// Stores the difference from the record's own decPlaces, not the count itself: asking for 3 where
// decPlaces is 1 stores 2, and asking for -1 there stores -1. As decPlaces leaves out any earlier
// offset, repeated calls do not add up. Without a matching record the count is stored as it is.
void ChannelManager::setDecimalPlacesOverride(uint baseId, int places)
{
    int current = 0;
    for (const ChannelRecord &record : std::as_const(m_fixedChannelRecords)) {
        if (KavoriId(record.channelId).baseId() == baseId) {
            current = record.decPlaces;
            break;
        }
    }
    // A negative count of places means none.
    if (writePreference(QStringLiteral("INSERT INTO prefs.decimal_places_override (channel_base_id, "
                                       "dec_places_offset) VALUES (:channel_base_id, :dec_places_offset) "
                                       "ON CONFLICT(channel_base_id) DO UPDATE SET dec_places_offset = "
                                       "excluded.dec_places_offset"),
                        {{QStringLiteral(":channel_base_id"), baseId},
                         {QStringLiteral(":dec_places_offset"), std::max(0, places) - current}}))
        reloadDecimalPlacesOverrides();
}

void ChannelManager::clearDecimalPlacesOverride(uint baseId)
{
    if (writePreference(
            QStringLiteral("DELETE FROM prefs.decimal_places_override WHERE channel_base_id = :channel_base_id"),
            {{QStringLiteral(":channel_base_id"), baseId}}))
        reloadDecimalPlacesOverrides();
}

// Covers the whole catalogue, so it serves a changed override and a deleted one alike: after a
// delete the join gives NULL, which toInt turns into an offset of 0.
void ChannelManager::reloadDecimalPlacesOverrides()
{
    const QString sql = QStringLiteral("SELECT %1.qualified_id, prefs.decimal_places_override.dec_places_offset "
                                       "dec_places_offset from %1 LEFT JOIN prefs.decimal_places_override on "
                                       "%1.base_id = prefs.decimal_places_override.channel_base_id")
                            .arg(catalogueTable());
    applyPreferenceRows(
        sql, {},
        [](ChannelRecord &record, const QVariant &value) {
            const int previous = record.decPlacesOffset;
            record.decPlacesOffset = value.toInt();
            return record.decPlacesOffset != previous;
        },
        &ChannelManagerCommon::channelDecimalPlacesChanged);
}

void ChannelManager::setLowpassFilterOverride(uint baseId, double hz)
{
    if (writePreference(
            QStringLiteral("INSERT INTO prefs.lowpass_filter_override (channel_base_id, lowpass_frequency_hz) "
                           "VALUES (:channel_base_id, :lowpass_frequency_hz) ON CONFLICT(channel_base_id) "
                           "DO UPDATE SET lowpass_frequency_hz = excluded.lowpass_frequency_hz"),
            {{QStringLiteral(":channel_base_id"), baseId}, {QStringLiteral(":lowpass_frequency_hz"), hz}}))
        reloadLowpassFilterOverrides();
}

void ChannelManager::clearLowpassFilterOverride(uint baseId)
{
    if (writePreference(
            QStringLiteral("DELETE FROM prefs.lowpass_filter_override WHERE channel_base_id = :channel_base_id"),
            {{QStringLiteral(":channel_base_id"), baseId}}))
        reloadLowpassFilterOverrides();
}

void ChannelManager::clearAllLowpassFilterOverrides()
{
    if (writePreference(QStringLiteral("DELETE FROM prefs.lowpass_filter_override"), {}))
        reloadLowpassFilterOverrides();
}

// Reads the filter of every catalogue channel again, which also lets
// clearAllLowpassFilterOverrides reset the records in one pass.
void ChannelManager::reloadLowpassFilterOverrides()
{
    const QString sql =
        QStringLiteral("SELECT %1.qualified_id, prefs.lowpass_filter_override.lowpass_frequency_hz "
                       "lowpass_frequency_override_hz from %1 LEFT JOIN prefs.lowpass_filter_override on %1.base_id "
                       "= prefs.lowpass_filter_override.channel_base_id")
            .arg(catalogueTable());
    applyPreferenceRows(
        sql, {},
        [](ChannelRecord &record, const QVariant &value) {
            const double hz = value.toDouble();
            const bool changed = !(hz == record.lowpassFrequencyOverrideHz); // NaN counts as a change
            record.lowpassFrequencyOverrideHz = hz;
            // A stored 0 switches the filter off until the next catalogue load.
            record.effectiveLowpassFrequencyHz = value.isNull() ? record.lowpassFrequencyHz : hz;
            // Derived from the effective frequency in the same step, so that the two getters below
            // cannot disagree about which filter applies.
            record.lowpassTimeConstant = lowpassTimeConstant(record.effectiveLowpassFrequencyHz);
            return changed;
        },
        &ChannelManagerCommon::channelLowpassFilterChanged);
}

// Gives the frequency in force, override included, and 0.0 for an id that findChannel does not
// know.
double ChannelManager::channelLowpassFrequencyHz(KavoriId id) const
{
    const ChannelRecord *record = findChannel(id.raw());
    return record ? record->effectiveLowpassFrequencyHz : 0.0;
}

double ChannelManager::channelLowpassTimeConstant(KavoriId id) const
{
    const ChannelRecord *record = findChannel(id.raw());
    return record ? record->lowpassTimeConstant : 0.0;
}

// Keyed by the full channel id, unlike the overrides above, which go by base id. Enabling twice or
// disabling a channel that was not enabled succeeds without effect, yet still emits both signals.
void ChannelManager::setChannelExportEnabled(uint channelId, bool enabled)
{
    QSqlQuery query(QSqlDatabase::database());
    const QString sql = enabled ? QStringLiteral("INSERT OR IGNORE INTO prefs.export_enabled (channel_id) VALUES (:id)")
                                : QStringLiteral("DELETE FROM prefs.export_enabled WHERE channel_id = :id");
    if (!runStatement(query, sql, {{QStringLiteral(":id"), channelId}})) {
        qInfo() << "Failed to set export enabled for channel" << channelId << query.lastError();
        return;
    }
    // Must come before the signals, so that a slot asking for the export flags finds the new set.
    reloadExportEnabledChannels();
    emit channelExportedChanged(KavoriId(channelId));
    emit channelPropertiesChanged();
}

void ChannelManager::reloadExportEnabledChannels()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!runStatement(query, QStringLiteral("SELECT channel_id FROM prefs.export_enabled"))) {
        qInfo() << "Failed to get exported channels" << query.lastError();
        return;
    }
    // Cleared only once the query has succeeded; a failed read leaves the previous flags in place.
    m_exportEnabledChannels.clear();
    while (query.next())
        m_exportEnabledChannels.insert(rawId(query.value(0)));
}
