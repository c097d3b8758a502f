#pragma once

// What the channel manager's files share: the SQL helpers, the preference schema, and the
// staged replacement of a database file. Only the channel manager's own files include it.

#include "kavoriid.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QLockFile;

namespace channelmanagerstorage {

inline const QString prefsSchema = QStringLiteral("prefs");
// What an import stages beside the preference database and beside the channel database.
inline const QString kImportSuffix = QStringLiteral(".import");
inline const QString kIncomingSuffix = QStringLiteral(".incoming");
inline const QString consoleConnection = QStringLiteral("channel-sql-console");

inline const QStringList preferenceTableStatements{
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
inline const QStringList preferenceTableProbes{
    QStringLiteral("SELECT channel_base_id, units_id FROM prefs.units_override LIMIT 1"),
    QStringLiteral("SELECT channel_base_id, lowpass_frequency_hz FROM prefs.lowpass_filter_override LIMIT 1"),
    QStringLiteral("SELECT channel_base_id, dec_places_offset FROM prefs.decimal_places_override LIMIT 1"),
    QStringLiteral("SELECT channel_id FROM prefs.export_enabled LIMIT 1"),
};

// Prepares sql, binds the values by name and runs it.
bool runStatement(QSqlQuery &query, const QString &sql, const QVariantMap &bindings = {});
// Runs a preference write on the default connection; a failure is logged with its SQL error.
// A failure gives the database's reason, for the user.
bool runPreferenceWrite(const QString &sql, const QVariantMap &bindings, QString *reason);

// Reads the columns of the current row by name, with the names looked up once per result: a
// look-up by name through QSqlQuery builds the whole record every time.
class ColumnReader
{
public:
    explicit ColumnReader(const QSqlQuery &query) : m_query(query), m_record(query.record()) { }
    QVariant value(const char *column) const { return m_query.value(m_record.indexOf(QLatin1String(column))); }
    QString text(const char *column) const { return value(column).toString().trimmed(); }

private:
    const QSqlQuery &m_query;
    const QSqlRecord m_record;
};

inline KavoriId::Raw rawId(const QVariant &value)
{
    return static_cast<KavoriId::Raw>(value.toLongLong());
}

// Loads the SQLite driver on a scratch connection of its own, removed again; on any thread.
void loadDatabaseDriver();

// Whether path is a preference database the statements above can use, or a channel database.
bool isUsablePreferencesDatabase(const QString &path);
bool isUsableChannelDatabase(const QString &path);

// Writes data to a file beside target, on the disk before anything else happens, and checks it
// with isUsable, so that a failed or unusable copy never takes the place of a working database.
// False with the reason in `reason` (for the user) when it cannot.
bool stageDatabaseFile(const QString &target, const QString &suffix, const QByteArray &data,
                       bool (*isUsable)(const QString &), QString *stagedPath, QString *reason);
// Replaces target by the staged file in one step; false with the reason when it cannot.
bool commitStagedFile(const QString &stagedPath, const QString &target, QString *reason);

// The lock every import of a database file holds from its staging to its commit, beside the
// preference database: the staged files are another instance's while it is held.
std::unique_ptr<QLockFile> importLock(const QString &preferencesPath);
// That lock, held until it goes; none without a preference database.
std::unique_ptr<QLockFile> holdImportLock(const QString &preferencesPath);
// Opens the database at path, when there is one, on a scratch connection, so that SQLite itself
// rolls back a journal that an interrupted write left, or removes one that is not hot, under its
// own lock. False when a journal is still there after: another program is writing the database.
bool settleDatabaseJournal(const QString &path);
// Removes what interrupted imports staged (the stagedPaths), once no import holds the lock.
void removeStagedFiles(const QString &preferencesPath, const QStringList &stagedPaths);

} // namespace channelmanagerstorage
