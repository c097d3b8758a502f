// Writes the channel database that the program reads beside itself:
// pellaris-channels-db TABLE OUTPUT. TABLE is the channel table (channels.tsv); the units and their
// conversions are the few below. The file is written aside and renamed into place, so a failed run
// never leaves a half-written database for the program to open.
#include "channeltable.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// The ids start at 1 because writeDatabase uses 0 for a channel without units. Conversions and
// channel rows refer to these ids, so a changed id must be changed in kConversions as well.
struct Unit
{
    int id;
    const char *symbol;
};
constexpr Unit kUnits[] = {{1, "°C"},  {2, "°F"},  {3, "K"},    {4, "rpm"},   {5, "kPa"}, {6, "bar"},
                           {7, "psi"}, {8, "km/h"}, {9, "mph"}, {10, "m/s"}, {11, "%"},  {12, "deg"},
                           {13, "g"},  {14, "m/s²"}, {15, "V"}, {16, "m"},   {17, "ft"}, {18, "s"},
                           {19, "Lambda"}, {20, "AFR"}};

// As the column names say, the first offset is added before multiplying and the second after. From
// °C to °F, 100 gives (100 + 0) * 1.8 + 32 = 212, and back (212 - 32) / 1.8 = 100. Where the
// precision adjustment is not 0 it runs against the factor: -2 for bar to kPa (times 100), 2 for
// kPa to bar (times 0.01).
struct Conversion
{
    int from, to;
    double preOffset, multiplier, postOffset;
    int precisionAdjust;
};
// Each direction is a row of its own, so a new pair needs two. Not every related pair is listed:
// °F and K are linked only through °C.
constexpr Conversion kConversions[] = {
    {1, 2, 0, 1.8, 32, 0},         {2, 1, -32, 1 / 1.8, 0, 0},   {1, 3, 0, 1, 273.15, 0},
    {3, 1, 0, 1, -273.15, 0},      {6, 5, 0, 100, 0, -2},        {5, 6, 0, 0.01, 0, 2},
    {6, 7, 0, 14.5037738, 0, -1},  {7, 6, 0, 0.0689475729, 0, 1}, {5, 7, 0, 0.145037738, 0, 1},
    {7, 5, 0, 6.89475729, 0, -1},  {8, 9, 0, 0.621371192, 0, 0},  {9, 8, 0, 1.609344, 0, 0},
    {8, 10, 0, 1 / 3.6, 0, 0},     {10, 8, 0, 3.6, 0, 0},         {13, 14, 0, 9.80665, 0, 0},
    {14, 13, 0, 1 / 9.80665, 0, 1}, {16, 17, 0, 3.2808399, 0, 0},  {17, 16, 0, 0.3048, 0, 0},
    {19, 20, 0, 14.7, 0, -1},      {20, 19, 0, 1 / 14.7, 0, 1},
};

// The inserts below name no columns, so their values must follow the column order given here. The
// enums table and both legacy tables are created but get no rows from this program.
const char *const kSchema[] = {
    "CREATE TABLE display_base (qualified_id INTEGER NOT NULL, base_id INTEGER NOT NULL, type_id INTEGER, "
    "type_name TEXT, name TEXT, abbreviation TEXT, units TEXT, units_id INTEGER, dec_places INTEGER, "
    "interpolate INTEGER, lowpass_frequency_hz REAL, is_event INTEGER, is_string INTEGER, is_runtime INTEGER, "
    "display_min REAL, display_max REAL, warning_min REAL, warning_max REAL, category TEXT, quantity TEXT, "
    "variable_name TEXT, enumeration_text TEXT, color TEXT, access_level INTEGER, never_stale INTEGER)",
    "CREATE TABLE units (id INTEGER PRIMARY KEY, symbol TEXT NOT NULL)",
    "CREATE TABLE unit_conversions_all (from_unit INTEGER, to_unit INTEGER, offset_pre_multiply REAL, "
    "multiplier REAL, offset_post_multiply REAL, precision_adjust INTEGER)",
    "CREATE TABLE enums (id INTEGER PRIMARY KEY, name TEXT, definition TEXT)",
    "CREATE TABLE legacy_id_upgrade (legacy_id INTEGER PRIMARY KEY, parameter_id INTEGER, instance_id INTEGER)",
    "CREATE TABLE legacy_parameters (id INTEGER PRIMARY KEY, name TEXT, units TEXT, decplaces INTEGER, "
    "enumeration_text TEXT)",
};

bool exec(QSqlQuery &query, QTextStream &err)
{
    if (query.exec())
        return true;
    err << "pellaris-channels-db: " << query.lastError().text() << '\n';
    return false;
}

// Creates the tables before preparing any insert, because SQLite checks table names when a
// statement is prepared. Each insert is prepared once and run per row; running it resets the
// position at which addBindValue places the next value. It stops at the first failure and leaves
// the transaction to the caller.
bool writeDatabase(QSqlDatabase &db, const QList<ChannelTable::Row> &rows, QTextStream &err)
{
    QSqlQuery query(db);
    for (const char *statement : kSchema) {
        query.prepare(QString::fromUtf8(statement));
        if (!exec(query, err))
            return false;
    }
    query.prepare(QStringLiteral("INSERT INTO units VALUES (?, ?)"));
    for (const Unit &unit : kUnits) {
        query.addBindValue(unit.id);
        query.addBindValue(QString::fromUtf8(unit.symbol));
        if (!exec(query, err))
            return false;
    }
    query.prepare(QStringLiteral("INSERT INTO unit_conversions_all VALUES (?, ?, ?, ?, ?, ?)"));
    for (const Conversion &c : kConversions) {
        for (const QVariant &value : {QVariant(c.from), QVariant(c.to), QVariant(c.preOffset),
                                      QVariant(c.multiplier), QVariant(c.postOffset), QVariant(c.precisionAdjust)})
            query.addBindValue(value);
        if (!exec(query, err))
            return false;
    }
    // The 17 placeholders are filled in order by the list in the loop; the constants between them
    // are the same for every channel. A value added to one must be added to the other at the same
    // place.
    query.prepare(QStringLiteral("INSERT INTO display_base VALUES (?, ?, 1, 'Runtime', ?, ?, ?, ?, ?, ?, 0, ?, ?, "
                                 "1, ?, ?, ?, ?, ?, '', ?, ?, '', 0, 0)"));
    for (const ChannelTable::Row &row : rows) {
        int unitsId = 0;
        // Ends with the matching unit's id, or 0 if none matches: "rpm" gives 4, while "RPM" gives
        // 0 because the comparison is case-sensitive. Empty units also give 0, and only they are
        // let through with it.
        for (const Unit &unit : kUnits)
            unitsId = row.units == QString::fromUtf8(unit.symbol) ? unit.id : unitsId;
        if (!row.units.isEmpty() && !unitsId) {
            err << "pellaris-channels-db: " << row.name << " has units " << row.units << " that no unit row has\n";
            return false;
        }
        // Events, text, enumerated values and counts without units are drawn as steps, measured values
        // as lines.
        const bool interpolate = !row.isEvent() && !row.isString() && row.enumerationText.isEmpty()
            && !row.units.isEmpty();
        // The display range is bound twice, the second time as the warning range, since the table
        // has no warning limits of its own.
        for (const QVariant &value :
             {QVariant(row.id), QVariant(row.baseId()), QVariant(row.name), QVariant(row.abbreviation),
              QVariant(row.units), QVariant(unitsId), QVariant(row.decimals), QVariant(int(interpolate)),
              QVariant(int(row.isEvent())), QVariant(int(row.isString())), QVariant(row.displayMin),
              QVariant(row.displayMax), QVariant(row.displayMin), QVariant(row.displayMax), QVariant(row.category),
              QVariant(row.variableName), QVariant(row.enumerationText)})
            query.addBindValue(value);
        if (!exec(query, err))
            return false;
    }
    return true;
}

} // namespace

// Returns 2 for a wrong call, 1 for any failure and 0 once the output is in place. The table is
// read and checked in full before any file is touched, so a bad table leaves an existing database
// as it was.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: pellaris-channels-db TABLE OUTPUT\n";
        return 2;
    }
    QFile table(args.at(1));
    if (!table.open(QIODevice::ReadOnly)) {
        err << "pellaris-channels-db: cannot read " << args.at(1) << '\n';
        return 1;
    }
    QString error;
    const QList<ChannelTable::Row> rows = ChannelTable::parse(QString::fromUtf8(table.readAll()), &error);
    // The parser returns an empty list both for a malformed line and for a table without rows;
    // only the error text tells them apart.
    if (rows.isEmpty()) {
        err << "pellaris-channels-db: " << args.at(1) << ": " << (error.isEmpty() ? "no channels" : error) << '\n';
        return 1;
    }
    // The schema puts no unique constraint on qualified_id, so a repeated id has to be caught
    // here. Whole ids are compared: 5 and 0x20000005 share base id 5 but differ in the event bit,
    // and both are accepted.
    QSet<quint32> ids;
    for (const ChannelTable::Row &row : rows) {
        if (ids.contains(row.id)) {
            err << "pellaris-channels-db: channel " << row.id << " is listed twice\n";
            return 1;
        }
        ids.insert(row.id);
    }

    const QString output = args.at(2);
    const QString partial = output + QStringLiteral(".partial");
    // A file left by an interrupted run could already hold the tables, and then CREATE TABLE would
    // fail.
    QFile::remove(partial);
    bool ok = false;
    {
        // The inner block destroys the handle before removeDatabase runs; Qt warns that a
        // connection is still in use if one is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("channels-db-writer"));
        db.setDatabaseName(partial);
        // The chain stops at the first step that fails, so commit is reached only with every row
        // written. One transaction also spares SQLite a sync to disk per insert.
        ok = db.open() && db.transaction() && writeDatabase(db, rows, err) && db.commit();
        if (!ok && db.isOpen())
            err << "pellaris-channels-db: " << db.lastError().text() << '\n';
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("channels-db-writer"));
    if (!ok) {
        QFile::remove(partial);
        return 1;
    }
    // Reached only after a successful commit and close. The old file is removed because
    // QFile::rename refuses to overwrite.
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        err << "pellaris-channels-db: cannot write " << output << '\n';
        QFile::remove(partial);
        return 1;
    }
    return 0;
}
