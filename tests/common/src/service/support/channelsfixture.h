/*
 * Builds a SQLite catalogue from SQL text and hands it to tests either as a bare file or behind a
 * loaded ChannelManager. write() opens a named connection, runs the table script through
 * runScript() and, when asked, the translation script, whose view reads the tables made first.
 * loadedManager() calls write() and then points a manager at the result. The id constants and the
 * script rows describe the same channels, so a change to one needs the same change to the other.
 * The path must be fresh, because CREATE TABLE fails on tables that already exist.
 */
#pragma once

// A small channel database for tests, written by one SQL script. Other test folders include it
// as "src/service/support/channelsfixture.h".

#include "channelmanager.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace ChannelsFixture {

// Raw ids of the rows below (bit 24 marks the current numbering, bit 29 an event).
constexpr quint32 engineSpeed = 0x0100078C; // base 1932, never stale
// The low 16 bits hold the base identifier and bits 16 to 23 the index: 0x01000064 is 16777216 +
// 100 = 16777316, the number in the script's row, and index 1 adds 65536 to give 16842852.
constexpr quint32 cylinderTemp1 = 0x01000064; // base 100, index 0, °C, 1 place, 10 Hz
constexpr quint32 cylinderTemp2 = 0x01010064; // base 100, index 1
constexpr quint32 oilTemp = 0x01000065; // two rows; units text only, no units_id
constexpr quint32 gear = 0x01000066; // enumeration text, interpolated in the table
constexpr quint32 mode = 0x01000068; // unreadable enumeration text, legacy fallback 500
constexpr quint32 exhaustTemp = 0x0100006A; // K
constexpr quint32 launchEvent = 0x21000067;
constexpr quint32 hiddenEvent = 0x21000069; // access level 2
constexpr quint32 unknownCurrent = 0x010003E7; // named by legacy id 503 only
constexpr quint32 legacyMode = 500, legacyCylinder2 = 502, legacyUnknown = 503, legacyCylinder2Too = 504,
                  legacyBoost = 510, legacySwitch = 511;
// These follow the ids in the script's units table, which the catalogue rows and the conversions
// refer to by number.
constexpr int celsius = 1, fahrenheit = 2, kelvin = 3, rpm = 4, kilopascal = 5;

// Rows are deliberately uneven: padded names, a NULL multiplier, two rows with one id and a row
// with id 0 each feed an edge case. A semicolon at the end of a line separates statements, so
// enumeration texts such as '0=Auto;1=Manual' must not have a line break after a semicolon.
inline const char *script = R"sql(
CREATE TABLE display_base (qualified_id INTEGER, base_id INTEGER, type_id INTEGER, type_name TEXT,
  name TEXT, abbreviation TEXT, units TEXT, units_id INTEGER, dec_places INTEGER, interpolate INTEGER,
  lowpass_frequency_hz REAL, is_event INTEGER, is_string INTEGER, is_runtime INTEGER, display_min REAL,
  display_max REAL, warning_min REAL, warning_max REAL, category TEXT, quantity TEXT, variable_name TEXT,
  enumeration_text TEXT, color TEXT, access_level INTEGER, never_stale INTEGER);
INSERT INTO display_base VALUES
  (16779148, 1932, 1, 'Runtime', ' Engine Speed ', 'RPM', 'rpm', 4, 0, 1, 0, 0, 0, 1, 0, 9000, 0, 7500,
   'Engine', 'Speed', 'engineSpeed', '', '#ff0000', 0, 1),
  (16777316, 100, 1, 'Runtime', 'Cylinder Temp 1', 'CT1', '°C', 1, 1, 1, 10, 0, 0, 1, 0, 300, 0, 250,
   'Engine', 'Temperature', 'cylTemp1', NULL, '#00ff00', 0, 0),
  (16842852, 100, 1, 'Runtime', 'Cylinder Temp 2', 'CT2', '°C', 1, 1, 1, 10, 0, 0, 1, 0, 300, 0, 250,
   'Engine', 'Temperature', 'cylTemp2', NULL, '#00ff00', 0, 0),
  (16777317, 101, 2, 'Fixed', 'Oil Temp', 'OT', '°C', NULL, 2, 1, 0, 0, 0, 1, 0, 150, 0, 130,
   'Engine', 'Temperature', 'oilTempOld', NULL, '', 1, 0),
  (16777317, 101, 2, 'Fixed', 'Oil Temp Later', 'OT', '°C', NULL, 2, 1, 0, 0, 0, 1, 0, 150, 0, 130,
   'Engine', 'Temperature', 'oilTemp', NULL, '', 1, 0),
  (0, 0, 1, 'Runtime', 'Zero Row', 'Z', '', 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, '', '', 'zero', '', '', 0, 0),
  (16777318, 102, 1, 'Runtime', 'Gear', 'G', '', 0, 0, 1, 0, 0, 0, 1, 0, 6, 0, 6,
   'Driveline', 'Gear', 'gear', ' 0=Neutral;1=First;2=Second ', '', 0, 0),
  (16777320, 104, 1, 'Runtime', 'Mode', 'M', '', 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1,
   'Engine', 'State', 'mode', 'garbage', '', 0, 0),
  (16777322, 106, 1, 'Runtime', 'Exhaust Temp', 'EGT', 'K', 3, 0, 1, 0, 0, 0, 1, 0, 1300, 0, 1200,
   'Engine', 'Temperature', 'egt', '', '', 0, 0),
  (553648231, 103, 1, 'Runtime', 'Launch', 'L', '', 0, 0, 0, 0, 1, 0, 1, 0, 100, 0, 100,
   'Events', '', 'launch', '', '', 0, 0),
  (553648233, 105, 1, 'Runtime', 'Hidden Event', 'H', '', 0, 0, 0, 0, 1, 0, 1, 0, 100, 0, 100,
   'Events', '', 'hidden', '', '', 2, 0);
CREATE TABLE legacy_id_upgrade (legacy_id INTEGER, parameter_id INTEGER, instance_id INTEGER);
INSERT INTO legacy_id_upgrade VALUES (500, 104, 0), (502, 100, 1), (503, 999, 0), (504, 100, 1);
CREATE TABLE legacy_parameters (id INTEGER, name TEXT, units TEXT, decplaces INTEGER, enumeration_text TEXT);
INSERT INTO legacy_parameters VALUES (500, 'Old Mode', '', 0, '0=Auto;1=Manual'),
  (502, 'Old Cylinder 2', '°C', 1, NULL), (510, ' Old Boost ', ' kPa ', 1, NULL),
  (511, 'Old Switch', '', 0, '0=Open;1=Closed');
CREATE TABLE units (id INTEGER, symbol TEXT);
INSERT INTO units VALUES (1, '°C'), (2, '°F'), (3, 'K'), (4, 'rpm'), (5, ' kPa ');
CREATE TABLE unit_conversions_all (from_unit INTEGER, to_unit INTEGER, offset_pre_multiply REAL,
  multiplier REAL, offset_post_multiply REAL, precision_adjust INTEGER);
INSERT INTO unit_conversions_all VALUES (1, 2, 0, 1.8, 32, 1), (1, 3, 0, NULL, 273.15, 0);
CREATE TABLE enums (id INTEGER, name TEXT, definition TEXT);
INSERT INTO enums VALUES
  (5, 'Gear', '[{"value":0,"name":"Neutral","shortName":"N"},{"value":1,"name":"First","shortName":"1"}]'),
  (0, 'Zero', '0=A'), (6, '', '0=Off;1=On'), (7, 'Blank', '   '), (1048584, '', '1=Y'), (9, 'Broken', 'nonsense')
)sql";

// A translated view of the catalogue: English keeps the names, German translates one.
inline const char *translationScript = R"sql(
CREATE TABLE languages (code TEXT);
INSERT INTO languages VALUES ('en'), ('de');
CREATE TABLE translations (qualified_id INTEGER, language_code TEXT, name TEXT);
INSERT INTO translations VALUES (16779148, 'de', 'Motordrehzahl');
CREATE VIEW display_base_tr AS SELECT b.qualified_id, b.base_id, b.type_id, b.type_name,
  coalesce(t.name, b.name) AS name, b.abbreviation, b.units, b.units_id, b.dec_places, b.interpolate,
  b.lowpass_frequency_hz, b.is_event, b.is_string, b.is_runtime, b.display_min, b.display_max,
  b.warning_min, b.warning_max, b.category, b.quantity, b.variable_name, b.enumeration_text, b.color,
  b.access_level, b.never_stale, l.code AS language_code
  FROM display_base b CROSS JOIN languages l
  LEFT JOIN translations t ON t.qualified_id = b.qualified_id AND t.language_code = l.code
)sql";

// Runs a script of statements that each end at a semicolon closing a line.
inline bool runScript(QSqlDatabase &db, const QString &script)
{
    // Splitting at a semicolon plus newline, not at each semicolon, keeps '0=Neutral;1=First'
    // whole inside its string. The split is needed because Qt's SQLite driver runs one statement
    // per exec().
    const QStringList statements = script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    for (const QString &statement : statements) {
        // A script's last line break or indentation can leave a part of white space alone, which
        // is no statement to run.
        if (statement.trimmed().isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            // The first failure ends the script. Statements before it stay in effect, since no
            // transaction is opened here.
            qWarning() << "fixture statement failed:" << query.lastError().text() << statement;
            return false;
        }
    }
    return true;
}

// Writes the fixture to path (which must not exist yet); with translations the view is added.
inline bool write(const QString &path, bool withTranslations = false)
{
    // The name is fixed, so two writes must not overlap; removing the connection at the end makes
    // the name free for the next call.
    const QString connection = QStringLiteral("channels-fixture-writer");
    bool ok = false;
    {
        // The inner block ends the life of this handle before removeDatabase() runs. Qt warns that
        // the connection is still in use when a handle to it remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // The order matters: the view selects from display_base, so the translation script runs
        // after the tables exist, and not at all when they failed.
        ok = db.open() && runScript(db, QString::fromUtf8(script))
            && (!withTranslations || runScript(db, QString::fromUtf8(translationScript)));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// A channel manager over the fixture written into `folder`, its catalogue loaded; null when the
// fixture cannot be written.
inline std::unique_ptr<ChannelManager> loadedManager(const QString &folder)
{
    const QDir dir(folder);
    // A second call with the same folder returns null, as the tables are already in channels.db.
    if (!write(dir.filePath(QStringLiteral("channels.db"))))
        return nullptr;
    auto manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
    manager->setChannelsDatabaseFilePath(dir.filePath(QStringLiteral("channels.db")));
    // The fixture writes no preference file; the manager just gets a path in the same folder for
    // it.
    manager->setPreferencesDatabaseFilePath(dir.filePath(QStringLiteral("prefs.db")));
    // The returned manager may still have failed to load; ready() tells a caller whether the
    // catalogue is in use.
    manager->loadFixedChannelsFromDatabaseFile();
    return manager;
}

} // namespace ChannelsFixture
