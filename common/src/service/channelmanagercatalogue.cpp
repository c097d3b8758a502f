// Loading the catalogue: the fixed channels of the channel database, replacing that database, the
// legacy tables, and the channels of the user and of the logs.
#include "channelmanager.h"

#include "channelmanagerstorage.h"
#include "enumparser.h"
#include "messages.pb.h"
#include "servicelogging.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>

#include <algorithm>

using namespace channelmanagerstorage;

namespace {

// The filter a loaded record runs with: a stored override of 0 reads like no override at load time.
void deriveLowpassFilter(ChannelRecord &record)
{
    // Both stored frequencies must be filled in first. A base of 10 Hz with an override of 2 Hz
    // gives 2 Hz and a time constant of 1 / (2 * 2π), about 0.08 s; with neither set both results
    // are 0, which ChannelFilter passes through unsmoothed.
    record.effectiveLowpassFrequencyHz = record.lowpassFrequencyOverrideHz != 0 ? record.lowpassFrequencyOverrideHz
                                                                                : record.lowpassFrequencyHz;
    record.lowpassTimeConstant = ChannelManager::lowpassTimeConstant(record.effectiveLowpassFrequencyHz);
}

} // namespace

// Reloads in order of dependency: connection, unit tables, enumeration texts, then the records
// that use them. An early return leaves ready false and the record list as it was before the call.
void ChannelManager::loadFixedChannelsFromDatabaseFile()
{
    setReady(false);
    // Cleared before the first return, so a missing file, which is no refusal, leaves the reason
    // empty.
    m_catalogueRefusal.clear();
    if (!setupDatabase()) {
        // A missing catalogue has been said in the log; the logs name their own channels then.
        if (!QFileInfo::exists(m_channelsDatabaseFilePath))
            return;
        qInfo() << "Failed to setup database";
        m_catalogueRefusal = tr("it does not open");
        emit userErrorMessage(
            tr("Unable to load channels. Please try writing to a device, reading back and then saving."));
        return;
    }
    loadUnitTables();
    m_allUnits->setStringList(m_unitConversion.allSymbols());
    loadFixedEnums();
    // Has to run before readFixedChannels, which looks up these texts for records without
    // enumeration texts of their own.
    loadLegacyEnumFallbacks();
    // The list read next holds database channels only. An id left over here would let
    // appendChannelsFromProperties remove a database record once the log that named it closes.
    m_logChannelIds.clear();
    m_fixedChannelRecords = readFixedChannels();
    // A catalogue read holds at least its unassigned record; none at all is a file that is no
    // channel database, or a damaged one.
    if (m_fixedChannelRecords.isEmpty())
        m_catalogueRefusal = tr("its channel catalogue does not read");
    indexFixedChannelRecords();
    // Needs the tables from loadUnitTables, and comes before the reset signal because the list
    // models read the records in place and would otherwise show unresolved units.
    resolveChannelUnits(m_fixedChannelRecords);
    emit fixedChannelRecordsReset();
    reloadExportEnabledChannels();
    loadLegacyIdUpgrades();
    emit channelPropertiesChanged();
    emit channelUnitsChanged(KavoriId(0));
    // A catalogue that did not read gets here too, with an empty list; m_catalogueRefusal tells
    // the two cases apart.
    setReady(true);
}

// Probes the schema, builds one SELECT from what it finds and turns each row into a record. A
// failing statement gives an empty list, while a catalogue without rows still gives the unassigned
// record, and the caller relies on that difference.
QList<ChannelRecord> ChannelManager::readFixedChannels()
{
    QElapsedTimer timer;
    timer.start();
    qInfo() << "Loading new channels" << m_tablePrefix;
    QSqlQuery query(QSqlDatabase::database());

    if (!runStatement(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='view'"))) {
        qInfo() << "Failed to get view data" << query.lastError();
        return {};
    }
    bool translated = false;
    while (query.next())
        translated = translated || query.value(0).toString() == m_tablePrefix + QStringLiteral("base_tr");
    qInfo() << "Channel database supports translations" << translated;

    // SQLite answers table_info for a missing table with no rows rather than an error, so a
    // missing table is not noticed at this step.
    if (!runStatement(query, QStringLiteral("PRAGMA table_info(%1)").arg(catalogueTable()))) {
        qInfo() << query.lastError();
        return {};
    }
    // Naming a column that does not exist fails the whole SELECT, so the statement below is put
    // together according to these two flags.
    bool hasAccessLevel = false;
    bool hasNeverStale = false;
    while (query.next()) {
        const QString column = query.value(QStringLiteral("name")).toString();
        hasAccessLevel = hasAccessLevel || column == QLatin1String("access_level");
        hasNeverStale = hasNeverStale || column == QLatin1String("never_stale");
    }

    QString sql = QStringLiteral("SELECT %1.qualified_id, %1.type_id, %1.type_name, %1.name, %1.abbreviation, "
                                 "%1.units, %1.units_id, %1.dec_places, %1.interpolate, %1.lowpass_frequency_hz, "
                                 "%1.is_event, %1.is_string, %1.is_runtime, %1.display_min, %1.display_max, "
                                 "%1.warning_min, %1.warning_max, ");
    if (hasNeverStale)
        sql += QStringLiteral("%1.never_stale, ");
    sql += QStringLiteral("%1.category, %1.quantity, %1.variable_name, %1.enumeration_text, "
                          "prefs.units_override.units_id override_units_id, "
                          "prefs.decimal_places_override.dec_places_offset dec_places_offset, ");
    // A translated view is taken to have access_level. Without the column a constant 0 goes out
    // under the same name, so the reading loop can fetch it either way.
    sql += hasAccessLevel || translated ? QStringLiteral("%1.access_level, ") : QStringLiteral("0 as access_level, ");
    // LEFT JOIN keeps channels without a stored preference; their override columns are NULL and
    // read as 0. The match is on base_id, so one preference reaches every row with that base id.
    // The aliases keep an override apart from the base column of the same name.
    sql += QStringLiteral("prefs.lowpass_filter_override.lowpass_frequency_hz lowpass_frequency_override_hz"
                          " from %1 LEFT JOIN prefs.units_override on %1.base_id = prefs.units_override.channel_base_id"
                          " LEFT JOIN prefs.lowpass_filter_override on %1.base_id = "
                          "prefs.lowpass_filter_override.channel_base_id"
                          " LEFT JOIN prefs.decimal_places_override on %1.base_id = "
                          "prefs.decimal_places_override.channel_base_id");
    QVariantMap bindings;
    if (translated) {
        sql += QStringLiteral(" where %1.language_code = :language");
        bindings.insert(QStringLiteral(":language"), m_language);
    }
    // SQL parameters stand for values, not table names, so the name goes into the text, which is
    // why the constructor limits the prefix to identifier characters. The replacement comes after
    // the last piece is added and fills each placeholder at once: prefix "x_" gives "x_base" or
    // "x_base_tr".
    sql.replace(QStringLiteral("%1"), translated ? m_tablePrefix + QStringLiteral("base_tr") : catalogueTable());
    if (!runStatement(query, sql, bindings)) {
        qCDebug(lcChannelCatalogue) << sql;
        qInfo() << query.lastError();
        return {};
    }

    QList<ChannelRecord> records;
    // A placeholder made here, not read from the file, takes row 0, so the channels of the
    // catalogue start at row 1.
    ChannelRecord unassigned;
    unassigned.name = QStringLiteral("UNASSIGNED");
    unassigned.abbreviation = QStringLiteral("UNASSIGNED");
    records.append(unassigned);
    const ColumnReader columns(query);
    while (query.next()) {
        const auto text = [&](const char *column) { return columns.text(column); };
        const auto number = [&](const char *column) { return columns.value(column); };
        ChannelRecord record;
        record.channelId = rawId(number("qualified_id"));
        if (record.channelId == 0)
            continue;
        record.typeId = number("type_id").toInt();
        record.typeName = text("type_name");
        record.name = text("name");
        record.abbreviation = text("abbreviation");
        record.baseUnits = text("units");
        record.baseUnitsId = number("units_id").toUInt();
        record.baseDecPlaces = number("dec_places").toInt();
        record.interpolate = number("interpolate").toBool();
        record.lowpassFrequencyHz = number("lowpass_frequency_hz").toDouble();
        record.isEvent = number("is_event").toBool();
        record.isString = number("is_string").toBool();
        record.isRuntime = number("is_runtime").toBool();
        record.displayMin = number("display_min").toDouble();
        record.displayMax = number("display_max").toDouble();
        record.warningMin = number("warning_min").toDouble();
        record.warningMax = number("warning_max").toDouble();
        // The flag is tested first, so a column the SELECT did not ask for is not read.
        record.neverStale = hasNeverStale && number("never_stale").toBool();
        record.category = text("category");
        record.quantity = text("quantity");
        record.variableName = text("variable_name");
        record.overrideUnitsId = number("override_units_id").toUInt();
        record.decPlacesOffset = number("dec_places_offset").toInt();
        record.accessLevel = number("access_level").toInt();
        record.lowpassFrequencyOverrideHz = number("lowpass_frequency_override_hz").toDouble();
        deriveLowpassFilter(record);
        // The channel's own texts win. The legacy ones step in when parsing gives none, be the
        // column empty or its text without usable entries.
        record.enumTexts = EnumParser::parseToMap(text("enumeration_text"));
        if (record.enumTexts.isEmpty())
            record.enumTexts = legacyEnumFallback(record.channelId);
        records.append(record);
    }
    qInfo() << "Loaded New Database in" << timer.elapsed() << "number of channels" << records.size();
    return records;
}

// Joins each upgrade row to its legacy parameter and files that parameter's texts under the
// current id. A failed query is logged and leaves the map empty, so the catalogue loads without
// fallbacks.
void ChannelManager::loadLegacyEnumFallbacks()
{
    m_legacyEnumFallbacks.clear();
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    if (!runStatement(query,
                      QStringLiteral("SELECT u.parameter_id, u.instance_id, lp.enumeration_text FROM "
                                     "legacy_id_upgrade u INNER JOIN legacy_parameters lp ON lp.id = "
                                     "u.legacy_id WHERE lp.enumeration_text IS NOT NULL AND "
                                     "trim(lp.enumeration_text) != ''"))) {
        qInfo() << "Failed to load legacy enum fallback map:" << query.lastError();
        return;
    }
    int count = 0;
    while (query.next()) {
        // Parameter 0x1234 with instance 2 gives 0x01021234: the instance sits in bits 16 to 23
        // and the version bit is bit 24.
        const KavoriId::Raw id = currentIdFromParameter(query.value(0).toUInt(), query.value(1).toUInt());
        const QMap<int, QString> texts = EnumParser::parseToMap(query.value(2).toString().trimmed());
        // Text that is not blank can still parse to nothing. Skipping it keeps an empty map from
        // replacing texts that an earlier row gave for the same id.
        if (texts.isEmpty())
            continue;
        // Several legacy ids may lead to one current id; the last row with texts then wins, and
        // count can be higher than the size of the map.
        m_legacyEnumFallbacks.insert(id, texts);
        ++count;
    }
    qInfo() << "Loaded" << count << "legacy enum fallbacks from upgrade table";
}

// Builds the current ids with the same helper as the enumeration fallbacks, so both tables agree
// on them. A failed query leaves the map empty.
void ChannelManager::loadLegacyIdUpgrades()
{
    m_legacyIdUpgrades.clear();
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    if (!runStatement(query, QStringLiteral("SELECT legacy_id, parameter_id, instance_id FROM legacy_id_upgrade")))
        return;
    while (query.next())
        m_legacyIdUpgrades.insert(rawId(query.value(0)),
                                  currentIdFromParameter(query.value(1).toUInt(), query.value(2).toUInt()));
}

// Gives an empty array for a file that does not open as well as for an empty one.
// loadFixedChannelsFromDatabaseData turns empty payloads away before it compares, so a missing
// file cannot pass for an unchanged one.
QByteArray ChannelManager::readChannelsDatabaseFile() const
{
    QFile file(m_channelsDatabaseFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Checks the payload on a staged copy, swaps that copy in while the connection is closed, then
// loads from the disk, so the records come from the file itself and not from the payload.
bool ChannelManager::loadFixedChannelsFromDatabaseData(QByteArray fileData)
{
    if (fileData.isEmpty()) {
        qInfo() << "Ignoring empty channel database payload";
        return false;
    }
    if (fileData == readChannelsDatabaseFile()) {
        if (m_ready) {
            qInfo() << "Channel database unchanged, skipping reload";
            return true;
        }
        // The bytes match but no load has completed, so the file needs no replacing, only reading.
        qInfo() << "Channel database on disk matches payload; loading into memory";
        loadFixedChannelsFromDatabaseFile();
        return m_ready;
    }
    qInfo() << "Loading fixed channels from database (" << fileData.size() << "bytes)";
    // Held to the end of the method, so it covers the staging, the swap and the reload;
    // settleInterruptedWrites leaves staged copies alone while another instance's import holds
    // them.
    const std::unique_ptr<QLockFile> lock = holdImportLock(m_preferencesDatabaseFilePath);
    QString staged;
    QString reason;
    if (!stageDatabaseFile(m_channelsDatabaseFilePath, kIncomingSuffix, fileData, &isUsableChannelDatabase, &staged,
                           &reason)) {
        // The catalogue in use stays; the payload is not a database.
        emit userErrorMessage(
            tr("Unable to load channels. Please try writing to a device, reading back and then saving."));
        return false;
    }
    setReady(false);
    // Windows does not replace a file that is open, and elsewhere an open connection would go on
    // reading the old file, so the connection closes before the swap.
    closeChannelDatabase();
    const bool replaced = commitStagedFile(staged, m_channelsDatabaseFilePath, &reason);
    if (!replaced)
        emit userErrorMessage(
            tr("Unable to replace the channel database %1: %2.").arg(m_channelsDatabaseFilePath, reason));
    // The catalogue comes back from whichever file now stands.
    loadFixedChannelsFromDatabaseFile();
    // Speaks of the swap only; how the load went is told by ready and catalogueRefusal.
    return replaced;
}

// Puts channels first and events after them, both through the same lambda. It is static and has no
// unit tables, so the display units are left to the caller, which runs resolveChannelUnits on the
// result.
QList<ChannelRecord> ChannelManager::channelRecordsFromProtobuf(const api::Channels &channels)
{
    QList<ChannelRecord> records;
    records.reserve(channels.channels_size() + channels.events_size());
    const auto append = [&](const api::ChannelProperties &message) {
        ChannelRecord record;
        const KavoriId id(message.id());
        record.channelId = id.raw();
        record.name = QString::fromStdString(message.name());
        record.abbreviation = QString::fromStdString(message.abbreviation());
        record.baseUnits = QString::fromStdString(message.units());
        record.baseUnitsId = message.unitsid();
        record.overrideUnitsId = 0;
        record.quantity = QString::fromStdString(message.quantity());
        record.category = QString::fromStdString(message.category());
        record.color = QString::fromStdString(message.color());
        record.variableName = QString::fromStdString(message.variablename());
        // The kind is read from the id, not from the list the message came in.
        record.isEvent = id.isEvent();
        record.isString = id.isString();
        record.isRuntime = true;
        // An unset protobuf number reads as 0, so 0 keeps the record's default type.
        if (message.type() != 0)
            record.typeId = int(message.type());
        record.baseDecPlaces = int(message.decplaces());
        // Both bounds unset means the configuration gave none: keep the defaults.
        if (message.displaymin() != 0 || message.displaymax() != 0) {
            record.displayMin = message.displaymin();
            record.displayMax = message.displaymax();
        }
        // One bound other than 0 is enough: 0 to 100 counts as given, while 0 to 0 cannot be told
        // from unset.
        if (message.warningmin() != 0 || message.warningmax() != 0) {
            record.warningMin = message.warningmin();
            record.warningMax = message.warningmax();
        }
        record.interpolate = message.interpolate();
        record.lowpassFrequencyHz = message.lowpassfrequencyhz();
        record.lowpassFrequencyOverrideHz = message.lowpassfrequencyoverridehz();
        // Derived as for catalogue channels, so a user channel filters like any other.
        deriveLowpassFilter(record);
        record.enumTexts = EnumParser::parseToMap(QString::fromStdString(message.enumerationtext()).trimmed());
        records.append(record);
    };
    for (const api::ChannelProperties &message : channels.channels())
        append(message);
    for (const api::ChannelProperties &message : channels.events())
        append(message);
    return records;
}

// Fills the display fields along with the base ones, because appendChannelsFromProperties does not
// resolve units afterwards: such a channel is shown in the unit its properties name.
ChannelRecord ChannelManager::channelRecordFromProperties(KavoriId::Raw id, const ChannelProperties &properties)
{
    ChannelRecord record;
    record.channelId = id;
    record.name = properties.name;
    record.abbreviation = properties.abbreviation;
    record.quantity = properties.quantity;
    record.category = properties.category;
    record.variableName = properties.variableName;
    record.baseUnits = record.units = properties.units;
    record.color = properties.color.name();
    // A negative number of places becomes 0: -1 gives 0, while 3 stays 3.
    record.baseDecPlaces = record.decPlaces = std::max(0, properties.decPlaces);
    record.displayMin = properties.displayMin;
    record.displayMax = properties.displayMax;
    record.warningMin = properties.warningMin;
    record.warningMax = properties.warningMax;
    record.interpolate = properties.interpolate;
    record.isEvent = KavoriId(id).isEvent();
    return record;
}

// A null pointer empties the user channels. Records, index and units are complete before the reset
// signal, as its receivers read the list directly.
void ChannelManager::setUserChannelsFromProtobuf(std::shared_ptr<api::Channels> channels)
{
    m_userChannelIndex.clear();
    m_userChannelRecords = channels ? channelRecordsFromProtobuf(*channels) : QList<ChannelRecord>();
    for (int row = 0; row < m_userChannelRecords.size(); ++row)
        m_userChannelIndex.insert(KavoriId(m_userChannelRecords.at(row).channelId), row);
    resolveChannelUnits(m_userChannelRecords);
    emit userChannelRecordsReset();
    qInfo() << "Loaded" << m_userChannelRecords.size() << "user channels.";
    emit channelPropertiesChanged();
}

// Describes user channels as they are displayed, so units and decimal places are the resolved ones
// rather than those of the configuration.
QList<std::pair<ChannelProperties, KavoriId::Raw>> ChannelManager::userChannelProperties() const
{
    QList<std::pair<ChannelProperties, KavoriId::Raw>> list;
    list.reserve(m_userChannelRecords.size());
    for (const ChannelRecord &record : m_userChannelRecords) {
        ChannelProperties properties;
        properties.name = record.name;
        properties.abbreviation = record.abbreviation;
        // A record without a resolved unit falls back to the unit it was configured with.
        properties.units = record.units.isEmpty() ? record.baseUnits : record.units;
        properties.color = QColor(record.color);
        properties.quantity = record.quantity;
        properties.category = record.category;
        properties.decPlaces = record.decPlaces;
        properties.displayMin = record.displayMin;
        properties.displayMax = record.displayMax;
        properties.warningMin = record.warningMin;
        properties.warningMax = record.warningMax;
        properties.interpolate = record.interpolate;
        properties.variableName = record.variableName;
        list.append({properties, record.channelId});
    }
    return list;
}

// With duplicate ids the last row wins, so findChannel returns that record; fixedRowsById is there
// for work that must reach all duplicates.
void ChannelManager::indexFixedChannelRecords()
{
    m_fixedChannelIndex.clear();
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row)
        m_fixedChannelIndex.insert(KavoriId(m_fixedChannelRecords.at(row).channelId), row);
}

// Adds only ids the fixed list lacks; a known id keeps its record even when the new properties
// differ. m_logChannelIds must hold just the ids that came from logs alone, since it decides what
// may be removed here.
void ChannelManager::appendChannelsFromProperties(const ChannelIdToProperties &properties, bool fromLogs)
{
    // The logs' map holds every channel of the logs open now: a channel only a closed log
    // described is dropped, so the channel lists show no log that is gone.
    bool changed = false;
    if (fromLogs) {
        QSet<KavoriId> gone;
        for (KavoriId id : std::as_const(m_logChannelIds))
            if (!properties.contains(id))
                gone.insert(id);
        if (!gone.isEmpty()) {
            m_fixedChannelRecords.removeIf(
                [&gone](const ChannelRecord &record) { return gone.contains(KavoriId(record.channelId)); });
            // Removal moves later records up: when row 2 goes, row 3 becomes row 2. The index has
            // to follow before the loop below tests and extends it.
            indexFixedChannelRecords();
            m_logChannelIds -= gone;
            changed = true;
        }
    }
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (m_fixedChannelIndex.contains(it.key())) {
            // The database describes it too: it stays whatever the logs do.
            if (!fromLogs)
                m_logChannelIds.remove(it.key());
            continue;
        }
        // The configuration already describes this channel, so a log does not add a second record
        // for it among the fixed ones.
        if (fromLogs && m_userChannelIndex.contains(it.key()))
            continue;
        m_fixedChannelRecords.append(channelRecordFromProperties(it.key().raw(), it.value()));
        // Appending leaves the earlier rows where they are, so one new entry is enough: a list of
        // 8 after the append gives row 7.
        m_fixedChannelIndex.insert(it.key(), int(m_fixedChannelRecords.size() - 1));
        if (fromLogs)
            m_logChannelIds.insert(it.key());
        changed = true;
    }
    // Without a change no signal goes out, so opening a log with only known channels does not
    // reset the list models.
    if (!changed)
        return;
    emit fixedChannelRecordsReset();
    emit channelPropertiesChanged();
}

void ChannelManager::addChannelsFromDatabaseProperties(const ChannelIdToProperties &properties)
{
    // Ids added this way stay out of m_logChannelIds, so closing a log does not remove them.
    appendChannelsFromProperties(properties, false);
}

void ChannelManager::addChannelsFromLogProperties(const ChannelIdToProperties &properties)
{
    // Pass the channels of all open logs, not just those of a newly opened one: a channel known
    // only from logs is removed when it is absent here, and an empty map removes all of them.
    appendChannelsFromProperties(properties, true);
}
