/*
 * Loads unit symbols and conversion rows from SQLite into a UnitConversion and checks the lookups
 * and sums made from them. The first test reads the fixture database from a file; the others run a
 * short script in a ScratchDatabase to set up one case each. The rule behind most checks is that a
 * conversion exists only where its own row does: no inverse, chain or identity is worked out.
 * Questions are answered from what load read, so the database may be closed by then.
 */
#include "channelsfixture.h"
#include "unitconversion.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ChannelsFixture;

namespace {

// An in-memory database holding the given statements, on a connection of its own.
class ScratchDatabase
{
public:
    // One may exist at a time, because each instance uses the same connection name; a test that
    // needs several puts them in separate blocks. The checks sit in the constructor, where a
    // failed one returns early but does not stop the test.
    explicit ScratchDatabase(const QString &script)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(m_db.open());
        QVERIFY(ChannelsFixture::runScript(m_db, script));
    }
    ~ScratchDatabase()
    {
        m_db.close();
        // The member handle has to be dropped before removeDatabase, which otherwise warns that
        // the connection is still in use. Closing also discards the in-memory database.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name = QStringLiteral("scratch");
    QSqlDatabase m_db;
};

// The inserts below give values by position, so the column order matters: from, to, offset before,
// multiplier, offset after, decimal places to add.
const QString tables = QStringLiteral(
    "CREATE TABLE units (id INTEGER, symbol TEXT);\n"
    "CREATE TABLE unit_conversions_all (from_unit INTEGER, to_unit INTEGER, offset_pre_multiply REAL, "
    "multiplier REAL, offset_post_multiply REAL, precision_adjust INTEGER);\n");

// A QSet has no fixed order, so its values are sorted before they are compared with a list.
QList<uint> sorted(const QSet<uint> &set)
{
    QList<uint> list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class TestUnitConversion : public QObject
{
    Q_OBJECT

private slots:
    void fixtureConversions();
    void nothingIsDerived();
    void laterRowsReplaceEarlierOnes();
    void failedLoadKeepsTables();
    void decimalPlacesNeverNegative();
};

void TestUnitConversion::fixtureConversions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.db"));
    QVERIFY(ChannelsFixture::write(path));
    UnitConversion units;
    {
        // The block ends db before removeDatabase is called on its connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Has to be announced before load runs; the test also fails if the message does not come.
        QTest::ignoreMessage(QtInfoMsg, "Ignoring unit conversion without multiplier 1 -> 3");
        QVERIFY(units.load(db));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    QCOMPARE(units.unitSymbol(celsius), QStringLiteral("°C"));
    QCOMPARE(units.unitSymbol(kilopascal), QStringLiteral(" kPa ")); // stored as it is
    QCOMPARE(units.unitSymbol(99), QString());
    QCOMPARE(units.unitId(QStringLiteral("°F")), fahrenheit);
    // Symbols are matched with their case.
    QCOMPARE(units.unitId(QStringLiteral("°f")), -1);
    QCOMPARE(units.unitId(QStringLiteral("psi")), -1);
    QCOMPARE(units.allSymbols(), (QStringList{"°C", "°F", "K", "rpm", " kPa "}));

    // Forward row only: °C to °F converts, the way back has no row.
    QCOMPARE(units.convert(celsius, fahrenheit, 100).value(), 212.0);
    // The two scales meet at -40: -40 * 1.8 + 32 = -40. Together with 100 giving 212 this fixes
    // both the factor and the offset.
    QCOMPARE(units.convert(celsius, fahrenheit, -40).value(), -40.0);
    QVERIFY(!units.convert(fahrenheit, celsius, 212));
    QVERIFY(!units.factors(fahrenheit, celsius));
    QCOMPARE(units.precisionAdjust(celsius, fahrenheit), 1);
    // A missing row gives an adjustment of 0, the same as a row that asks for none, so it does not
    // tell whether a conversion exists.
    QCOMPARE(units.precisionAdjust(fahrenheit, celsius), 0);
    // The NULL multiplier row to K is no conversion.
    QCOMPARE(sorted(units.conversionsFrom(celsius)), QList<uint>{fahrenheit});
    QVERIFY(!units.factors(celsius, kelvin));
    QVERIFY(units.conversionsFrom(fahrenheit).isEmpty());
}

void TestUnitConversion::nothingIsDerived()
{
    ScratchDatabase scratch(tables
                            + "INSERT INTO units VALUES (1, 'a'), (2, 'b'), (3, 'c');\n"
                              "INSERT INTO unit_conversions_all VALUES (1, 2, 0, 2, 0, 0), (2, 3, 0, 3, 0, 0);\n");
    UnitConversion units;
    QVERIFY(units.load(scratch.db()));
    QCOMPARE(sorted(units.conversionsFrom(1)), QList<uint>{2});
    QVERIFY(!units.factors(1, 3)); // no chain
    QVERIFY(!units.convert(1, 3, 1));
    QCOMPARE(units.precisionAdjust(1, 3), 0);
    QVERIFY(!units.convert(2, 1, 1)); // no inverse
    QVERIFY(!units.factors(1, 1)); // no identity
}

void TestUnitConversion::laterRowsReplaceEarlierOnes()
{
    // Unit 1 and the pair 1 to 2 are each given twice. The first row would turn 5 into (5 + 1) * 2
    // + 3 = 15, the second gives 5 * 10 = 50, so the result shows which one is in use and that the
    // two are not mixed.
    ScratchDatabase scratch(tables
                            + "INSERT INTO units VALUES (1, 'a'), (2, 'b'), (1, 'A');\n"
                              "INSERT INTO unit_conversions_all VALUES (1, 2, 1, 2, 3, 1), (1, 2, 0, 10, 0, 2);\n");
    UnitConversion units;
    QVERIFY(units.load(scratch.db()));
    QCOMPARE(units.unitSymbol(1), QStringLiteral("A"));
    // The new symbol takes the place of the old one; "a" is gone from the list.
    QCOMPARE(units.allSymbols(), (QStringList{"A", "b"}));
    QCOMPARE(units.conversionsFrom(1).size(), 1);
    QCOMPARE(units.convert(1, 2, 5).value(), 50.0);
    QCOMPARE(units.precisionAdjust(1, 2), 2);
}

void TestUnitConversion::failedLoadKeepsTables()
{
    UnitConversion units;
    {
        ScratchDatabase empty(QString{});
        // Only the units query is named, and nothing has been loaded by then, so the tables stay
        // empty.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("no such table: units")));
        QVERIFY(!units.load(empty.db()));
    }
    QVERIFY(units.allSymbols().isEmpty());
    QCOMPARE(units.unitId(QString()), -1);

    {
        ScratchDatabase good(tables
                             + "INSERT INTO units VALUES (1, 'a'), (2, 'b');\n"
                               "INSERT INTO unit_conversions_all VALUES (1, 2, 0, 2, 0, 0);\n");
        QVERIFY(units.load(good.db()));
    }
    {
        // New units beside the old conversions when only the conversion query fails.
        ScratchDatabase unitsOnly(QStringLiteral("CREATE TABLE units (id INTEGER, symbol TEXT);\n"
                                                 "INSERT INTO units VALUES (7, 'z');\n"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("no such table: unit_conversions_all")));
        QVERIFY(!units.load(unitsOnly.db()));
    }
    // The units were already replaced when the conversion query failed, so a false result does not
    // mean that nothing changed.
    QCOMPARE(units.allSymbols(), QStringList{"z"});
    // Still the factor from the good database, 4 * 2 = 8, although units 1 and 2 no longer have
    // symbols.
    QCOMPARE(units.convert(1, 2, 4).value(), 8.0);
}

void TestUnitConversion::decimalPlacesNeverNegative()
{
    ScratchDatabase scratch(
        tables
        + "INSERT INTO units VALUES (1, 'a'), (2, 'b');\n"
          "INSERT INTO unit_conversions_all VALUES (1, 2, 0, 1000, 0, -5), (2, 1, 0, 0.001, 0, 3);\n");
    UnitConversion units;
    QVERIFY(units.load(scratch.db()));
    // 2 places with an adjustment of -5 would be -3, which is held at 0. The other direction adds
    // 3 and gives 5.
    QCOMPARE(units.adjustedDecPlaces(2, 1, 2), 0);
    QCOMPARE(units.adjustedDecPlaces(2, 2, 1), 5);
    QCOMPARE(units.adjustedDecPlaces(2, 1, 1), 2); // no row: the places stay
    // Both directions exist only because both rows do.
    QCOMPARE(units.convert(1, 2, 1.5).value(), 1500.0);
    QCOMPARE(units.convert(2, 1, 1500).value(), 1.5);
}

QTEST_GUILESS_MAIN(TestUnitConversion)
#include "tst_unitconversion.moc"
