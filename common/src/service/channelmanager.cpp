#include "channelmanager.h"

#include "enumparser.h"
#include "messages.pb.h"
#include "servicelogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>

namespace {

const QString prefsSchema = QStringLiteral("prefs");
const QString consoleConnection = QStringLiteral("channel-sql-console");
constexpr uint userEnumBit = 0x100000u;

const QStringList preferenceTableStatements{
    QStringLiteral("CREATE TABLE IF NOT EXISTS prefs.units_override (     channel_base_id INTEGER PRIMARY KEY        "
                   "                     NOT NULL,     units_id         INTEGER NOT NULL )"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS prefs.lowpass_filter_override (channel_base_id INTEGER PRIMARY KEY "
                   "NOT NULL, lowpass_frequency_hz REAL NOT NULL )"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS prefs.decimal_places_override (channel_base_id INTEGER PRIMARY KEY "
                   "NOT NULL, dec_places_offset INTEGER NOT NULL )"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS prefs.export_enabled (channel_id INTEGER PRIMARY KEY NOT NULL )"),
};

// Every column a preference statement reads, so that an imported file with other tables of the
// same names is refused before it replaces the working preferences.
const QStringList preferenceTableProbes{
    QStringLiteral("SELECT channel_base_id, units_id FROM prefs.units_override LIMIT 1"),
    QStringLiteral("SELECT channel_base_id, lowpass_frequency_hz FROM prefs.lowpass_filter_override LIMIT 1"),
    QStringLiteral("SELECT channel_base_id, dec_places_offset FROM prefs.decimal_places_override LIMIT 1"),
    QStringLiteral("SELECT channel_id FROM prefs.export_enabled LIMIT 1"),
};

const QStringList supportedLanguages{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("es"),
                                     QStringLiteral("zh"), QStringLiteral("fr"), QStringLiteral("de")};

constexpr double twoPi = 6.283185307179586;

bool runStatement(QSqlQuery &query, const QString &sql, const QVariantMap &bindings = {})
{
    if (!query.prepare(sql))
        return false;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    return query.exec();
}

// Runs a preference write on the default connection; a failure is logged with its SQL error.
bool runPreferenceWrite(const QString &sql, const QVariantMap &bindings)
{
    QSqlQuery query(QSqlDatabase::database());
    if (runStatement(query, sql, bindings))
        return true;
    qInfo() << query.lastError();
    return false;
}

// Reads the columns of the current row by name, with the names looked up once per result: a
// look-up by name through QSqlQuery builds the whole record every time.
class ColumnReader
{
public:
    explicit ColumnReader(const QSqlQuery &query) : m_query(query), m_record(query.record()) {}
    QVariant value(const char *column) const { return m_query.value(m_record.indexOf(QLatin1String(column))); }
    QString text(const char *column) const { return value(column).toString().trimmed(); }

private:
    const QSqlQuery &m_query;
    const QSqlRecord m_record;
};

KavoriId::Raw rawId(const QVariant &value)
{
    return static_cast<KavoriId::Raw>(value.toLongLong());
}

// Runs check on a private connection to a scratch in-memory database and removes it afterwards,
// so that validating a file never touches the default connection.
template<typename Check>
bool withScratchConnection(const QString &name, Check check)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ok = db.open() && check(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool passesQuickCheck(QSqlQuery &query, const QString &schema)
{
    return runStatement(query, QStringLiteral("PRAGMA %1.quick_check").arg(schema)) && query.next()
        && query.value(0).toString() == QLatin1String("ok");
}

bool isUsablePreferencesDatabase(const QString &path)
{
    return withScratchConnection(QStringLiteral("channel-preferences-check"), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!runStatement(query, QStringLiteral("ATTACH DATABASE :path AS prefs"), {{QStringLiteral(":path"), path}})
            || !passesQuickCheck(query, prefsSchema))
            return false;
        for (const QString &statement : preferenceTableStatements + preferenceTableProbes) {
            if (!runStatement(query, statement))
                return false;
        }
        query.finish();
        return runStatement(query, QStringLiteral("DETACH DATABASE prefs"));
    });
}

bool isUsableChannelDatabase(const QString &path)
{
    return withScratchConnection(QStringLiteral("channel-database-check"), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        const bool ok =
            runStatement(query, QStringLiteral("ATTACH DATABASE :path AS incoming"), {{QStringLiteral(":path"), path}})
            && passesQuickCheck(query, QStringLiteral("incoming"))
            && runStatement(query, QStringLiteral("SELECT count(*) FROM incoming.sqlite_master"));
        query.finish();
        runStatement(query, QStringLiteral("DETACH DATABASE incoming"));
        return ok;
    });
}

// Writes data to a file beside target, checks it with isUsable, and only then lets it replace
// target, so that a failed or unusable copy never takes the place of a working database.
bool stageDatabaseFile(const QString &target, const QString &suffix, const QByteArray &data,
                       bool (*isUsable)(const QString &), QString *stagedPath)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    *stagedPath = target + suffix;
    QFile::remove(*stagedPath);
    QFile file(*stagedPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        qWarning() << "Unable to write" << *stagedPath << file.errorString();
        file.close();
        QFile::remove(*stagedPath);
        return false;
    }
    file.close();
    if (!isUsable(*stagedPath)) {
        qWarning() << "Refusing database that is not usable:" << target;
        QFile::remove(*stagedPath);
        return false;
    }
    return true;
}

bool commitStagedFile(const QString &stagedPath, const QString &target)
{
    // A journal left by the replaced database must not be rolled back into the new one.
    QFile::remove(target + QStringLiteral("-journal"));
    if (std::rename(QFile::encodeName(stagedPath).constData(), QFile::encodeName(target).constData()) != 0) {
        qWarning() << "Unable to replace" << target;
        QFile::remove(stagedPath);
        return false;
    }
    return true;
}

} // namespace

ChannelManager::ChannelManager(QString tablePrefix, QString language, QObject *parent)
    : ChannelManagerCommon(parent)
{
    // The snapshot travels to the worker by name. Its registration runs at program load from a
    // static initialiser in this static library, which the linker keeps only when the object file
    // is referenced: asking for it here keeps it wherever the manager is linked.
    if (!channelTypesRegistered())
        qWarning() << "ChannelManager: the channel value types are not registered";
    m_allUnits = new QStringListModel(this);
    m_queryResult = new QSqlQueryModel(this);

    // The prefix names tables inside SQL text, so it may only hold identifier characters.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]*$"));
    if (identifier.match(tablePrefix).hasMatch()) {
        m_tablePrefix = tablePrefix;
    } else {
        qWarning() << "ChannelManager: ignoring table prefix that is not an identifier:" << tablePrefix;
    }
    m_language = supportedLanguage(language);

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_channelsDatabaseFilePath = QStringLiteral("%1/device/channels.db").arg(dataFolder);
    m_preferencesDatabaseFilePath = QStringLiteral("%1/channels-prefs.db").arg(dataFolder);
    QDir().mkpath(dataFolder + QStringLiteral("/device"));
}

ChannelManager::~ChannelManager()
{
    // The result model holds a query on the console connection, which must go first.
    m_queryResult->clear();
    QSqlDatabase::removeDatabase(consoleConnection);
}

QString ChannelManager::supportedLanguage(const QString &locale)
{
    for (const QString &code : supportedLanguages) {
        if (locale.contains(code))
            return code;
    }
    return QStringLiteral("en");
}

KavoriId::Raw ChannelManager::currentIdFromParameter(uint parameterId, uint instanceId)
{
    return (parameterId & 0xFFFFu) | ((instanceId & 0xFFu) << 16) | (1u << 24);
}

double ChannelManager::lowpassTimeConstant(double frequencyHz)
{
    return frequencyHz == 0 ? 0.0 : 1.0 / (frequencyHz * twoPi);
}

void ChannelManager::setLanguage(const QString &locale)
{
    const QString language = supportedLanguage(locale);
    if (language == m_language)
        return;
    m_language = language;
    loadFixedChannelsFromDatabaseFile();
}

void ChannelManager::setChannelsDatabaseFilePath(QString filePath)
{
    m_channelsDatabaseFilePath = filePath;
}

void ChannelManager::setPreferencesDatabaseFilePath(QString filePath)
{
    m_preferencesDatabaseFilePath = filePath;
}

QString ChannelManager::catalogueTable() const
{
    return m_tablePrefix + QStringLiteral("base");
}

void ChannelManager::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged(ready);
}

// ---- Database connection -------------------------------------------------------------------

void ChannelManager::closeChannelDatabase()
{
    if (!QSqlDatabase::contains(QSqlDatabase::defaultConnection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

bool ChannelManager::setupDatabase()
{
    qInfo() << "Setting up database" << m_channelsDatabaseFilePath;
    closeChannelDatabase();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(m_channelsDatabaseFilePath);
    if (!db.open()) {
        qInfo() << "Failed to open database : " << m_channelsDatabaseFilePath;
        return false;
    }

    // SQLite creates a missing preference file, but not the folder it lives in.
    QDir().mkpath(QFileInfo(m_preferencesDatabaseFilePath).absolutePath());
    QSqlQuery query(db);
    if (!runStatement(query, QStringLiteral("ATTACH DATABASE :path AS prefs"),
                      {{QStringLiteral(":path"), m_preferencesDatabaseFilePath}})) {
        qInfo() << "Prefs attach failed" << query.lastQuery() << query.lastError();
        return false;
    }
    for (const QString &statement : preferenceTableStatements) {
        if (!runStatement(query, statement)) {
            qInfo() << "Prefs create table failed" << statement << query.lastError();
            return false;
        }
    }
    return true;
}

void ChannelManager::loadUnitTables()
{
    if (QFileInfo::exists(m_channelsDatabaseFilePath))
        m_unitConversion.load(QSqlDatabase::database());
}

// ---- Display units -------------------------------------------------------------------------

void ChannelManager::applyDisplayUnits(ChannelRecord &record) const
{
    const bool preferred = record.overrideUnitsId != 0 && record.overrideUnitsId != record.baseUnitsId
        && m_unitConversion.conversionsFrom(record.baseUnitsId).contains(record.overrideUnitsId);
    if (preferred) {
        record.unitsId = record.overrideUnitsId;
        record.units = m_unitConversion.unitSymbol(int(record.overrideUnitsId));
        record.decPlaces =
            m_unitConversion.adjustedDecPlaces(record.baseDecPlaces, record.baseUnitsId, record.overrideUnitsId);
        return;
    }
    record.unitsId = record.baseUnitsId;
    record.units = m_unitConversion.unitSymbol(int(record.baseUnitsId));
    if (record.units.isEmpty())
        record.units = record.baseUnits;
    record.decPlaces = std::max(0, record.baseDecPlaces);
}

void ChannelManager::resolveChannelUnits(QList<ChannelRecord> &records) const
{
    for (ChannelRecord &record : records) {
        if (record.baseUnitsId == 0 && !record.baseUnits.isEmpty()) {
            const int id = m_unitConversion.unitId(record.baseUnits);
            if (id > 0)
                record.baseUnitsId = uint32_t(id);
        }
        applyDisplayUnits(record);
    }
}

QHash<KavoriId::Raw, QList<int>> ChannelManager::fixedRowsById() const
{
    QHash<KavoriId::Raw, QList<int>> rows;
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row)
        rows[m_fixedChannelRecords.at(row).channelId].append(row);
    return rows;
}

void ChannelManager::overrideChannelUnits(uint baseId, const QString &unitSymbol)
{
    // Stores nothing when no unit has the symbol; the read-back then re-applies what is stored.
    runPreferenceWrite(QStringLiteral("INSERT INTO prefs.units_override (channel_base_id, units_id) "
                                      "SELECT :channel_base_id, id FROM units WHERE symbol = :unit_name "
                                      "ON CONFLICT(channel_base_id) DO UPDATE SET units_id = excluded.units_id"),
                       {{QStringLiteral(":channel_base_id"), baseId}, {QStringLiteral(":unit_name"), unitSymbol}});

    const QString readBack =
        QStringLiteral("SELECT %1.qualified_id, prefs.units_override.units_id override_units_id from %1 LEFT JOIN "
                       "prefs.units_override on %1.base_id = prefs.units_override.channel_base_id WHERE %1.base_id "
                       "= :channel_base_id")
            .arg(catalogueTable());
    applyPreferenceRows(
        readBack, {{QStringLiteral(":channel_base_id"), baseId}},
        [this](ChannelRecord &record, const QVariant &value) {
            const uint32_t previous = record.overrideUnitsId;
            record.overrideUnitsId = value.toUInt();
            applyDisplayUnits(record);
            return record.overrideUnitsId != previous;
        },
        &ChannelManagerCommon::channelUnitsChanged);
}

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
        for (int row : rows.value(id)) {
            const bool changed = apply(m_fixedChannelRecords[row], value);
            emit fixedChannelRecordChanged(row);
            if (changed)
                (this->*changedSignal)(KavoriId(id));
        }
    }
}

void ChannelManager::overrideUnitsByName(const QString &oldUnitName, const QString &newUnitName)
{
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row) {
        const ChannelRecord &record = m_fixedChannelRecords.at(row);
        if (record.units == oldUnitName)
            overrideChannelUnits(KavoriId(record.channelId).baseId(), newUnitName);
    }
}

// ---- Decimal places ------------------------------------------------------------------------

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
    if (runPreferenceWrite(QStringLiteral("INSERT INTO prefs.decimal_places_override (channel_base_id, "
                                          "dec_places_offset) VALUES (:channel_base_id, :dec_places_offset) "
                                          "ON CONFLICT(channel_base_id) DO UPDATE SET dec_places_offset = "
                                          "excluded.dec_places_offset"),
                           {{QStringLiteral(":channel_base_id"), baseId},
                            {QStringLiteral(":dec_places_offset"), std::max(0, places) - current}}))
        reloadDecimalPlacesOverrides();
}

void ChannelManager::clearDecimalPlacesOverride(uint baseId)
{
    if (runPreferenceWrite(QStringLiteral("DELETE FROM prefs.decimal_places_override WHERE channel_base_id = :channel_base_id"),
                           {{QStringLiteral(":channel_base_id"), baseId}}))
        reloadDecimalPlacesOverrides();
}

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

// ---- Low-pass filter -----------------------------------------------------------------------

void ChannelManager::setLowpassFilterOverride(uint baseId, double hz)
{
    if (runPreferenceWrite(QStringLiteral("INSERT INTO prefs.lowpass_filter_override (channel_base_id, lowpass_frequency_hz) "
                                     "VALUES (:channel_base_id, :lowpass_frequency_hz) ON CONFLICT(channel_base_id) "
                                     "DO UPDATE SET lowpass_frequency_hz = excluded.lowpass_frequency_hz"),
                           {{QStringLiteral(":channel_base_id"), baseId}, {QStringLiteral(":lowpass_frequency_hz"), hz}}))
        reloadLowpassFilterOverrides();
}

void ChannelManager::clearLowpassFilterOverride(uint baseId)
{
    if (runPreferenceWrite(QStringLiteral("DELETE FROM prefs.lowpass_filter_override WHERE channel_base_id = :channel_base_id"),
                           {{QStringLiteral(":channel_base_id"), baseId}}))
        reloadLowpassFilterOverrides();
}

void ChannelManager::clearAllLowpassFilterOverrides()
{
    if (runPreferenceWrite(QStringLiteral("DELETE FROM prefs.lowpass_filter_override"), {}))
        reloadLowpassFilterOverrides();
}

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
            record.lowpassTimeConstant = lowpassTimeConstant(record.effectiveLowpassFrequencyHz);
            return changed;
        },
        &ChannelManagerCommon::channelLowpassFilterChanged);
}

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

// ---- Export flags --------------------------------------------------------------------------

void ChannelManager::setChannelExportEnabled(uint channelId, bool enabled)
{
    QSqlQuery query(QSqlDatabase::database());
    const QString sql = enabled ? QStringLiteral("INSERT OR IGNORE INTO prefs.export_enabled (channel_id) VALUES (:id)")
                                : QStringLiteral("DELETE FROM prefs.export_enabled WHERE channel_id = :id");
    if (!runStatement(query, sql, {{QStringLiteral(":id"), channelId}})) {
        qInfo() << "Failed to set export enabled for channel" << channelId << query.lastError();
        return;
    }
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
    m_exportEnabledChannels.clear();
    while (query.next())
        m_exportEnabledChannels.insert(rawId(query.value(0)));
}

// ---- The preference database as bytes ------------------------------------------------------

QByteArray ChannelManager::getPreferencesDatabaseAsBytes() const
{
    QFile file(m_preferencesDatabaseFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ChannelManager::replacePreferencesDatabase(const QByteArray &data)
{
    QString staged;
    if (!stageDatabaseFile(m_preferencesDatabaseFilePath, QStringLiteral(".import"), data,
                           &isUsablePreferencesDatabase, &staged))
        return false;
    closeChannelDatabase();
    commitStagedFile(staged, m_preferencesDatabaseFilePath);
    return true;
}

void ChannelManager::setPreferencesDatabaseFromBytes(QByteArray data)
{
    loadPreferencesFromDatabaseData(data);
}

void ChannelManager::loadPreferencesFromDatabaseData(QByteArray fileData)
{
    if (!replacePreferencesDatabase(fileData)) {
        emit userErrorMessage(tr("Unable to load preferences: the file is not a preference file."));
        return;
    }
    loadFixedChannelsFromDatabaseFile();
}

void ChannelManager::readPreferencesFromFile(QUrl filepath)
{
    QFile file(filepath.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    loadPreferencesFromDatabaseData(file.readAll());
}

void ChannelManager::writePreferencesToFile(QUrl filepath)
{
    const QByteArray data = getPreferencesDatabaseAsBytes();
    QSaveFile file(filepath.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(data);
    if (!file.commit())
        qWarning() << "Unable to write preferences to" << filepath.toLocalFile() << file.errorString();
}

// ---- Catalogue loading ---------------------------------------------------------------------

void ChannelManager::loadFixedChannelsFromDatabaseFile()
{
    setReady(false);
    if (!setupDatabase()) {
        qInfo() << "Failed to setup database";
        emit userErrorMessage(tr("Unable to load channels. Please try writing to a device, reading back and then saving."));
        return;
    }
    loadUnitTables();
    m_allUnits->setStringList(m_unitConversion.allSymbols());
    loadFixedEnums();
    loadLegacyEnumFallbacks();
    m_fixedChannelIndex.clear();
    m_fixedChannelRecords = readFixedChannels();
    for (int row = 0; row < m_fixedChannelRecords.size(); ++row)
        m_fixedChannelIndex.insert(KavoriId(m_fixedChannelRecords.at(row).channelId), row);
    resolveChannelUnits(m_fixedChannelRecords);
    emit fixedChannelRecordsReset();
    reloadExportEnabledChannels();
    loadLegacyIdUpgrades();
    emit channelPropertiesChanged();
    emit channelUnitsChanged(KavoriId(0));
    setReady(true);
}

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

    if (!runStatement(query, QStringLiteral("PRAGMA table_info(%1)").arg(catalogueTable()))) {
        qInfo() << query.lastError();
        return {};
    }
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
    sql += hasAccessLevel || translated ? QStringLiteral("%1.access_level, ") : QStringLiteral("0 as access_level, ");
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
    sql.replace(QStringLiteral("%1"), translated ? m_tablePrefix + QStringLiteral("base_tr") : catalogueTable());
    if (!runStatement(query, sql, bindings)) {
        qCDebug(lcChannelCatalogue) << sql;
        qInfo() << query.lastError();
        return {};
    }

    QList<ChannelRecord> records;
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
        record.neverStale = hasNeverStale && number("never_stale").toBool();
        record.category = text("category");
        record.quantity = text("quantity");
        record.variableName = text("variable_name");
        record.overrideUnitsId = number("override_units_id").toUInt();
        record.decPlacesOffset = number("dec_places_offset").toInt();
        record.accessLevel = number("access_level").toInt();
        record.lowpassFrequencyOverrideHz = number("lowpass_frequency_override_hz").toDouble();
        // A stored override of 0 reads like no override at load time.
        record.effectiveLowpassFrequencyHz =
            record.lowpassFrequencyOverrideHz != 0 ? record.lowpassFrequencyOverrideHz : record.lowpassFrequencyHz;
        record.lowpassTimeConstant = lowpassTimeConstant(record.effectiveLowpassFrequencyHz);
        record.enumTexts = EnumParser::parseToMap(text("enumeration_text"));
        if (record.enumTexts.isEmpty())
            record.enumTexts = legacyEnumFallback(record.channelId);
        records.append(record);
    }
    qInfo() << "Loaded New Database in" << timer.elapsed() << "number of channels" << records.size();
    return records;
}

void ChannelManager::loadLegacyEnumFallbacks()
{
    m_legacyEnumFallbacks.clear();
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    if (!runStatement(query, QStringLiteral("SELECT u.parameter_id, u.instance_id, lp.enumeration_text FROM "
                                            "legacy_id_upgrade u INNER JOIN legacy_parameters lp ON lp.id = "
                                            "u.legacy_id WHERE lp.enumeration_text IS NOT NULL AND "
                                            "trim(lp.enumeration_text) != ''"))) {
        qInfo() << "Failed to load legacy enum fallback map:" << query.lastError();
        return;
    }
    int count = 0;
    while (query.next()) {
        const KavoriId::Raw id = currentIdFromParameter(query.value(0).toUInt(), query.value(1).toUInt());
        const QMap<int, QString> texts = EnumParser::parseToMap(query.value(2).toString().trimmed());
        if (texts.isEmpty())
            continue;
        m_legacyEnumFallbacks.insert(id, texts);
        ++count;
    }
    qInfo() << "Loaded" << count << "legacy enum fallbacks from upgrade table";
}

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

QByteArray ChannelManager::readChannelsDatabaseFile() const
{
    QFile file(m_channelsDatabaseFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void ChannelManager::loadFixedChannelsFromDatabaseData(QByteArray fileData)
{
    if (fileData.isEmpty()) {
        qInfo() << "Ignoring empty channel database payload";
        return;
    }
    if (fileData == readChannelsDatabaseFile()) {
        if (m_ready) {
            qInfo() << "Channel database unchanged, skipping reload";
            return;
        }
        qInfo() << "Channel database on disk matches payload; loading into memory";
        loadFixedChannelsFromDatabaseFile();
        return;
    }
    qInfo() << "Loading fixed channels from database (" << fileData.size() << "bytes)";
    QString staged;
    if (!stageDatabaseFile(m_channelsDatabaseFilePath, QStringLiteral(".incoming"), fileData, &isUsableChannelDatabase,
                           &staged)) {
        // The catalogue in use stays; the payload is not a database.
        emit userErrorMessage(tr("Unable to load channels. Please try writing to a device, reading back and then saving."));
        return;
    }
    setReady(false);
    closeChannelDatabase();
    commitStagedFile(staged, m_channelsDatabaseFilePath);
    loadFixedChannelsFromDatabaseFile();
}

// ---- Look-ups ------------------------------------------------------------------------------

const ChannelRecord *ChannelManager::findChannel(KavoriId::Raw id) const
{
    const bool user = KavoriId(id).isUser();
    const QHash<KavoriId, int> &index = user ? m_userChannelIndex : m_fixedChannelIndex;
    const QList<ChannelRecord> &records = user ? m_userChannelRecords : m_fixedChannelRecords;
    const auto it = index.constFind(KavoriId(id));
    if (it == index.cend() || it.value() < 0 || it.value() >= records.size())
        return nullptr;
    return &records.at(it.value());
}

QMap<int, QString> ChannelManager::legacyEnumFallback(KavoriId::Raw id) const
{
    return m_legacyEnumFallbacks.value(id);
}

bool ChannelManager::isNeverStale(KavoriId::Raw id) const
{
    const ChannelRecord *record = findChannel(id);
    return record && record->neverStale;
}

// ---- Snapshot for the worker ---------------------------------------------------------------

LogChannelDatabaseSnapshot ChannelManager::channelDatabaseSnapshot() const
{
    LogChannelDatabaseSnapshot snapshot;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return snapshot;
    QSqlQuery query(db);

    const auto addEnumTexts = [&](KavoriId id, ChannelProperties &properties, const QMap<int, QString> &texts) {
        snapshot.enumChannels.insert(id);
        properties.interpolate = false;
        snapshot.enumIntToText.insert(id, texts);
    };

    if (runStatement(query, QStringLiteral("select * from %1").arg(catalogueTable()))) {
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
            properties.baseUnitsId = properties.currentUnitsId = number("units_id").toInt();

            if (const ChannelRecord *record = findChannel(id.raw())) {
                properties.baseUnitsId = int(record->baseUnitsId);
                properties.currentUnitsId = int(record->unitsId);
                if (!record->units.isEmpty())
                    properties.units = record->units;
                properties.decPlaces = std::max(0, record->decPlaces + record->decPlacesOffset);
                const std::optional<ConversionFactors> factors =
                    record->baseUnitsId != 0 && record->unitsId != 0 && record->baseUnitsId != record->unitsId
                    ? m_unitConversion.factors(record->baseUnitsId, record->unitsId)
                    : std::nullopt;
                if (factors) {
                    snapshot.unitConversions.insert(id.raw(),
                                                    {record->baseUnitsId, record->unitsId, *factors, true});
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
            snapshot.legacyIdUpgrades.insert(legacy.raw(), current.raw());
            if (snapshot.channelProperties.contains(legacy))
                continue;
            ChannelProperties properties = snapshot.channelProperties.value(current);
            properties.name += QStringLiteral(" \u2020");
            snapshot.channelProperties.insert(legacy, properties);
            if (snapshot.enumIntToText.contains(current)) {
                snapshot.enumChannels.insert(legacy);
                snapshot.enumIntToText.insert(legacy, snapshot.enumIntToText.value(current));
            }
        }
    }

    if (runStatement(query, QStringLiteral("SELECT id, name, units, decplaces, enumeration_text FROM legacy_parameters "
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

    snapshot.databaseIds = snapshot.channelProperties.keys();

    if (runStatement(query, QStringLiteral("select symbol from units"))) {
        while (query.next())
            snapshot.unitSymbols.append(query.value(0).toString().trimmed());
    }
    return snapshot;
}

// ---- User channels and channels from properties --------------------------------------------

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
        record.isEvent = id.isEvent();
        record.isString = id.isString();
        record.isRuntime = true;
        if (message.type() != 0)
            record.typeId = int(message.type());
        record.baseDecPlaces = int(message.decplaces());
        // Both bounds unset means the configuration gave none: keep the defaults.
        if (message.displaymin() != 0 || message.displaymax() != 0) {
            record.displayMin = message.displaymin();
            record.displayMax = message.displaymax();
        }
        if (message.warningmin() != 0 || message.warningmax() != 0) {
            record.warningMin = message.warningmin();
            record.warningMax = message.warningmax();
        }
        record.interpolate = message.interpolate();
        record.lowpassFrequencyHz = message.lowpassfrequencyhz();
        record.lowpassFrequencyOverrideHz = message.lowpassfrequencyoverridehz();
        record.effectiveLowpassFrequencyHz =
            record.lowpassFrequencyOverrideHz != 0 ? record.lowpassFrequencyOverrideHz : record.lowpassFrequencyHz;
        // Derived as for catalogue channels, so a user channel filters like any other.
        record.lowpassTimeConstant = lowpassTimeConstant(record.effectiveLowpassFrequencyHz);
        record.enumTexts = EnumParser::parseToMap(QString::fromStdString(message.enumerationtext()).trimmed());
        records.append(record);
    };
    for (const api::ChannelProperties &message : channels.channels())
        append(message);
    for (const api::ChannelProperties &message : channels.events())
        append(message);
    return records;
}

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
    record.baseDecPlaces = record.decPlaces = std::max(0, properties.decPlaces);
    record.displayMin = properties.displayMin;
    record.displayMax = properties.displayMax;
    record.warningMin = properties.warningMin;
    record.warningMax = properties.warningMax;
    record.interpolate = properties.interpolate;
    record.isEvent = KavoriId(id).isEvent();
    return record;
}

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

QList<std::pair<ChannelProperties, KavoriId::Raw>> ChannelManager::userChannelProperties() const
{
    QList<std::pair<ChannelProperties, KavoriId::Raw>> list;
    list.reserve(m_userChannelRecords.size());
    for (const ChannelRecord &record : m_userChannelRecords) {
        ChannelProperties properties;
        properties.name = record.name;
        properties.abbreviation = record.abbreviation;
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

void ChannelManager::appendChannelsFromProperties(const ChannelIdToProperties &properties, bool skipUserChannels)
{
    bool appended = false;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (m_fixedChannelIndex.contains(it.key()) || (skipUserChannels && m_userChannelIndex.contains(it.key())))
            continue;
        m_fixedChannelRecords.append(channelRecordFromProperties(it.key().raw(), it.value()));
        m_fixedChannelIndex.insert(it.key(), int(m_fixedChannelRecords.size() - 1));
        appended = true;
    }
    if (!appended)
        return;
    emit fixedChannelRecordsReset();
    emit channelPropertiesChanged();
}

void ChannelManager::addChannelsFromDatabaseProperties(const ChannelIdToProperties &properties)
{
    appendChannelsFromProperties(properties, false);
}

void ChannelManager::addChannelsFromLogProperties(const ChannelIdToProperties &properties)
{
    appendChannelsFromProperties(properties, true);
}

// ---- Enumerations --------------------------------------------------------------------------

void ChannelManager::loadFixedEnums()
{
    m_fixedEnumValueNames.clear();
    m_fixedEnumNames.clear();
    m_fixedEnumShortNames.clear();

    QSqlQuery query(QSqlDatabase::database());
    if (!runStatement(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='enums'"))) {
        qInfo() << "Failed to check for enums table:" << query.lastError();
        return;
    }
    if (!query.next()) {
        qInfo() << "Enums table does not exist in database";
        return;
    }
    qInfo() << "Enums table found, querying data...";
    if (!runStatement(query, QStringLiteral("SELECT id, name, definition FROM enums"))) {
        qInfo() << "Failed to load enums from database:" << query.lastError();
        return;
    }
    int count = 0;
    while (query.next()) {
        const uint id = query.value(0).toUInt();
        QString name = query.value(1).toString().trimmed();
        const QString definition = query.value(2).toString().trimmed();
        if (id == 0 || definition.isEmpty()) {
            qInfo() << "Skipping enum with ID" << id << "(empty definition)";
            continue;
        }
        QMap<int, QString> valueNames;
        QMap<int, QString> shortNames;
        for (const EnumParser::Entry &entry : EnumParser::parse(definition)) {
            valueNames.insert(entry.value, entry.name);
            if (!entry.shortName.isEmpty())
                shortNames.insert(entry.value, entry.shortName);
        }
        const uint key = id & 0xFFFFFu;
        m_fixedEnumValueNames.insert(key, valueNames);
        if (!shortNames.isEmpty())
            m_fixedEnumShortNames.insert(key, shortNames);
        if (name.isEmpty())
            name = QStringLiteral("Enum %1").arg(id);
        m_fixedEnumNames.insert(key, name);
        ++count;
    }
    qInfo() << "Loaded" << count << "fixed enums from database";
    emit fixedEnumsReset();
}

void ChannelManager::setUserEnumsFromProtobuf(std::shared_ptr<api::UserEnums> userEnums)
{
    m_userEnumValueNames.clear();
    m_userEnumNames.clear();
    m_userEnumShortNames.clear();
    if (!userEnums) {
        qInfo() << "User enums is null";
        emit userEnumsReset();
        return;
    }
    for (const api::UserEnum &userEnum : userEnums->enums()) {
        if (userEnum.id() == 0 || userEnum.values().empty())
            continue;
        QMap<int, QString> valueNames;
        QMap<int, QString> shortNames;
        for (const api::EnumValue &value : userEnum.values()) {
            valueNames.insert(value.value(), QString::fromStdString(value.name()));
            if (!value.shortname().empty())
                shortNames.insert(value.value(), QString::fromStdString(value.shortname()));
        }
        // Bit 20 keeps user keys apart from the catalogue's.
        const uint key = (userEnum.id() & 0xFFFFFu) | 0x100000u;
        m_userEnumValueNames.insert(key, valueNames);
        if (!shortNames.isEmpty())
            m_userEnumShortNames.insert(key, shortNames);
        m_userEnumNames.insert(key, QString::fromStdString(userEnum.name()));
    }
    qInfo() << "Loaded" << m_userEnumValueNames.size() << "user enums from protobuf";
    emit userEnumsReset();
}

void ChannelManager::setEnumAssociations(const std::shared_ptr<api::EnumAssociations> &associations)
{
    m_enumAssociations.clear();
    if (!associations) {
        qInfo() << "No enum associations to load";
        return;
    }
    for (const api::EnumAssociation &association : associations->associations())
        m_enumAssociations.insert(association.channelid(), association.enumid());
    qInfo() << "Loaded" << m_enumAssociations.size() << "channel-to-enum associations";
}

// ---- Channel questions ---------------------------------------------------------------------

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

int ChannelManager::decPlaces(KavoriId::Raw id)
{
    const ChannelRecord *record = findChannel(id);
    // An offset stored before the catalogue's places fell can take the sum below zero.
    return record ? std::max(0, record->decPlaces + record->decPlacesOffset) : 0;
}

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

bool ChannelManager::exportEnabled(KavoriId::Raw id)
{
    return m_exportEnabledChannels.contains(id);
}

const QMap<int, QString> *ChannelManager::enumValueNames(uint key) const
{
    const EnumValueNames &maps = (key & userEnumBit) ? m_userEnumValueNames : m_fixedEnumValueNames;
    const auto it = maps.constFind(key);
    return it == maps.cend() ? nullptr : &it.value();
}

QString ChannelManager::enumDisplayText(const QVariant &value, const QMap<int, QString> &texts)
{
    const auto it = texts.constFind(value.toInt());
    return it != texts.cend() ? it.value() : QStringLiteral("Unknown: ") + value.toString();
}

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
            if (it != names->cend())
                return it.value();
        }
    }
    if (!record->enumTexts.isEmpty())
        return enumDisplayText(value, record->enumTexts);
    if (!associated) {
        if (const QMap<int, QString> fallback = legacyEnumFallback(id); !fallback.isEmpty())
            return enumDisplayText(value, fallback);
    }
    double x = value.toDouble();
    if (convertUnits && record->baseUnitsId != record->unitsId)
        x = m_unitConversion.convert(record->baseUnitsId, record->unitsId, x).value_or(x);
    return QString::number(x, 'F', std::max(0, record->decPlaces + record->decPlacesOffset));
}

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
    if (forceUnitsId <= 0 || uint32_t(forceUnitsId) == record->unitsId || record->baseUnitsId == 0)
        return record->decPlaces;
    return m_unitConversion.adjustedDecPlaces(record->baseDecPlaces, record->baseUnitsId, uint32_t(forceUnitsId));
}

double ChannelManager::convertFromPreferred(KavoriId::Raw id, double preferredValue, int forceUnitsId) const
{
    const ChannelRecord *record = findChannel(id);
    if (forceUnitsId <= 0 || !record)
        return preferredValue;
    const uint32_t source = record->unitsId != 0 ? record->unitsId : record->baseUnitsId;
    if (source == 0 || source == uint32_t(forceUnitsId))
        return preferredValue;
    const std::optional<ConversionFactors> factors = m_unitConversion.factors(source, uint32_t(forceUnitsId));
    return factors ? factors->convert(preferredValue) : preferredValue;
}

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

QString ChannelManager::enumName(uint32_t enumId)
{
    if (const auto it = m_fixedEnumNames.constFind(enumId); it != m_fixedEnumNames.cend())
        return it.value();
    if (const auto it = m_userEnumNames.constFind(enumId); it != m_userEnumNames.cend())
        return it.value() + QStringLiteral(" (User)");
    return QStringLiteral("Unknown Enum: %1").arg(enumId);
}

QVariantList ChannelManager::enumValuesForChannel(KavoriId::Raw channelId) const
{
    const auto list = [](const QMap<int, QString> &names, const QMap<int, QString> &shortNames) {
        QVariantList values;
        values.reserve(names.size());
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            values.append(QVariantMap{{QStringLiteral("value"), it.key()},
                                      {QStringLiteral("name"), it.value()},
                                      {QStringLiteral("shortName"), shortNames.value(it.key())}});
        return values;
    };
    const auto association = m_enumAssociations.constFind(channelId);
    if (association != m_enumAssociations.cend()) {
        if (const QMap<int, QString> *names = enumValueNames(association.value())) {
            const EnumValueNames &shortMaps =
                (association.value() & userEnumBit) ? m_userEnumShortNames : m_fixedEnumShortNames;
            return list(*names, shortMaps.value(association.value()));
        }
    }
    const ChannelRecord *record = findChannel(channelId);
    if (record && !record->enumTexts.isEmpty())
        return list(record->enumTexts, {});
    if (association != m_enumAssociations.cend())
        return {};
    return list(legacyEnumFallback(channelId), {});
}

bool ChannelManager::channelHasEnumValues(KavoriId::Raw channelId) const
{
    const auto association = m_enumAssociations.constFind(channelId);
    if (association != m_enumAssociations.cend()) {
        const QMap<int, QString> *names = enumValueNames(association.value());
        return names && !names->isEmpty();
    }
    const ChannelRecord *record = findChannel(channelId);
    if (record && !record->enumTexts.isEmpty())
        return true;
    return !legacyEnumFallback(channelId).isEmpty();
}

KavoriId::Raw ChannelManager::findChannelIdByVariableName(QString variableName)
{
    if (variableName.isEmpty())
        return 0;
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
    if (const auto it = m_legacyIdUpgrades.constFind(tag); it != m_legacyIdUpgrades.cend())
        return it.value();
    return findChannel(tag) ? tag : 0;
}

uint ChannelManager::dbcKavoriIdForChannel(KavoriId::Raw channelId) const
{
    if (channelId == 0)
        return 0;
    for (auto it = m_legacyIdUpgrades.cbegin(); it != m_legacyIdUpgrades.cend(); ++it) {
        if (it.value() == channelId)
            return it.key();
    }
    return channelId;
}

// ---- Debugging console ---------------------------------------------------------------------

bool ChannelManager::openConsoleConnection(QString *error)
{
    QSqlDatabase::removeDatabase(consoleConnection);
    // Typed statements never reach the databases in use: the catalogue and a fresh copy of the
    // preferences are both opened read-only, so a write fails with the database's own error.
    m_consoleFolder = std::make_unique<QTemporaryDir>();
    const QString prefsCopy = m_consoleFolder->filePath(QStringLiteral("channels-prefs.db"));
    if (!m_consoleFolder->isValid()
        || (QFileInfo::exists(m_preferencesDatabaseFilePath) && !QFile::copy(m_preferencesDatabaseFilePath, prefsCopy))) {
        *error = tr("Unable to copy the preferences for the query.");
        return false;
    }
    if (!QFileInfo::exists(m_channelsDatabaseFilePath)) {
        *error = tr("The channel database does not exist.");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), consoleConnection);
    db.setDatabaseName(m_channelsDatabaseFilePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery attach(db);
    if (!runStatement(attach, QStringLiteral("ATTACH DATABASE :path AS prefs"), {{QStringLiteral(":path"), prefsCopy}})) {
        *error = attach.lastError().text();
        return false;
    }
    return true;
}

void ChannelManager::sqlQuery(QString query)
{
    m_queryResult->clear();
    QString error;
    if (openConsoleConnection(&error)) {
        m_queryResult->setQuery(query, QSqlDatabase::database(consoleConnection, false));
        const QSqlError lastError = m_queryResult->lastError();
        error = lastError.isValid() ? lastError.text() : QStringLiteral("OK");
        if (lastError.isValid())
            m_queryResult->clear();
    }
    if (error == m_sqlError)
        return;
    m_sqlError = error;
    emit sqlErrorChanged(m_sqlError);
}

// ---- Free functions ------------------------------------------------------------------------

ChannelManagerCommon *channelManagerFromQmlContext(QObject *object)
{
    const QQmlContext *context = QQmlEngine::contextForObject(object);
    if (!context)
        return nullptr;
    return qobject_cast<ChannelManagerCommon *>(
        context->contextProperty(QStringLiteral("channelManager")).value<QObject *>());
}

QString channelsDatabasePath()
{
    const QString relative = QStringLiteral("Kavori/Pellaris/channels.db");
    const QString programData = qEnvironmentVariable("PROGRAMDATA");
    if (!programData.isEmpty()) {
        const QString path = QDir::fromNativeSeparators(programData) + QLatin1Char('/') + relative;
        if (QFileInfo::exists(path))
            return path;
    }
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    if (!system.isEmpty())
        return system;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/channels.db");
}
