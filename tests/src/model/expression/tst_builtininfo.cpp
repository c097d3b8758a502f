/*
 * Checks the builtin catalogue, the mapping from builtin ids to state kinds, and the conversions
 * from double to integers. The data-driven tests fetch their rows by column name from the matching
 * _data slot, which Qt Test runs first. The ids are the same numbers that compiled call
 * instructions carry, so reordering the catalogue changes bytecode as well as these tables.
 */
#include "builtininfo.h"
#include "expressionstate.h"
#include "numericconversions.h"

#include <QtTest>

#include <limits>

class TestBuiltinInfo : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void kindsFollowIdentityRanges();
    void stateKinds();
    void conversions_data();
    void conversions();
};

void TestBuiltinInfo::lookup_data()
{
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("name");
    // -1 stands for no match. Both parts are compared exactly, so a change of case, a name from
    // another namespace or a mere prefix such as Coal finds nothing.
    QTest::addColumn<int>("id");

    QTest::newRow("first") << "math"
                           << "Sin" << 0;
    QTest::newRow("case-sensitive") << "math"
                                    << "sin" << -1;
    QTest::newRow("namespace case-sensitive") << "Math"
                                              << "Sin" << -1;
    QTest::newRow("filter ramp") << "filter"
                                 << "Ramp" << 39;
    QTest::newRow("generator ramp") << "gen"
                                    << "Ramp" << 72;
    QTest::newRow("wrong namespace") << "math"
                                     << "Ramp" << -1;
    QTest::newRow("prefix only") << "util"
                                 << "Coal" << -1;
    QTest::newRow("last") << "gen"
                          << "Chirp" << 74;
    QTest::newRow("PI is no row") << "math"
                                  << "PI" << -1;
}

void TestBuiltinInfo::lookup()
{
    QFETCH(QString, ns);
    QFETCH(QString, name);
    QFETCH(int, id);
    const std::optional<uint16_t> found = findBuiltin(ns.toStdString(), name.toStdString());
    QCOMPARE(found ? int(*found) : -1, id);
    // The row behind the id must carry the pair that was looked up, which ties the lookup to the
    // table order.
    if (found) {
        QCOMPARE(QString::fromLatin1(builtinInfo(*found).ns.data(), builtinInfo(*found).ns.size()), ns);
        QCOMPARE(QString::fromLatin1(builtinInfo(*found).name.data(), builtinInfo(*found).name.size()), name);
    }
}

void TestBuiltinInfo::kindsFollowIdentityRanges()
{
    int pure = 0;
    for (uint16_t id = 0; id < builtinCount; ++id) {
        const BuiltinInfo &row = builtinInfo(id);
        // Ids 0 to 30 give 31 pure rows and 54 to 63 give 10 more, hence the total of 41 checked
        // after the loop.
        const BuiltinKind expected = id >= 31 && id <= 53 ? BuiltinKind::Stateful
            : id >= 64                                    ? BuiltinKind::Timed
                                                          : BuiltinKind::Pure;
        QCOMPARE(row.kind, expected);
        QVERIFY(row.minArgs >= 1 && row.minArgs <= row.maxArgs);
        pure += row.kind == BuiltinKind::Pure;
    }
    QCOMPARE(pure, 41);
    QCOMPARE(builtinInfo(60).maxArgs, 8);
    QCOMPARE(builtinInfo(63).minArgs, 5);
    QCOMPARE(builtinInfo(63).maxArgs, 13);
    QCOMPARE(builtinInfo(67).minArgs, 3);
    QCOMPARE(builtinInfo(67).maxArgs, 4);
    QCOMPARE(builtinInfo(47).minArgs, 6);
}

void TestBuiltinInfo::stateKinds()
{
    // Kinds count up from 0 at id 31, but 46 and 47 share kind 15. From 47 on the kind is
    // therefore id - 32 instead of id - 31, so 53 gives 21. The pure ids on either side give -1.
    QCOMPARE(stateKindOf(30), -1);
    QCOMPARE(stateKindOf(31), 0);
    QCOMPARE(stateKindOf(45), 14);
    QCOMPARE(stateKindOf(46), 15);
    QCOMPARE(stateKindOf(47), 15);
    QCOMPARE(stateKindOf(48), 16);
    QCOMPARE(stateKindOf(53), 21);
    QCOMPARE(stateKindOf(54), -1);
}

void TestBuiltinInfo::conversions_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("int32");
    QTest::addColumn<qint64>("int64");
    QTest::addColumn<quint64>("uint64");

    const double qnan = std::numeric_limits<double>::quiet_NaN();
    const double pinf = std::numeric_limits<double>::infinity();
    const int minInt = std::numeric_limits<int32_t>::min();
    const qint64 minLong = std::numeric_limits<int64_t>::min();
    const quint64 topBit = quint64(1) << 63;

    QTest::newRow("truncates toward zero") << -2.9 << -2 << qint64(-2) << quint64(-2);
    QTest::newRow("positive") << 7.99 << 7 << qint64(7) << quint64(7);
    // NaN and values outside a signed type give that type's minimum, while the unsigned result is
    // 2^63 for NaN and 0 for infinity. A plain C++ cast would be undefined for these inputs.
    QTest::newRow("NaN") << qnan << minInt << minLong << topBit;
    QTest::newRow("infinity") << pinf << minInt << minLong << quint64(0);
    QTest::newRow("int32 edge") << 2147483647.9 << 2147483647 << qint64(2147483647) << quint64(2147483647);
    QTest::newRow("beyond int32") << 2147483648.0 << minInt << qint64(2147483648) << quint64(2147483648);
    QTest::newRow("below int32") << -2147483649.0 << minInt << qint64(-2147483649) << quint64(-2147483649LL);
    QTest::newRow("two to the 63") << 9223372036854775808.0 << minInt << minLong << topBit;
    // Doubles just above 2^63 are 2048 apart, so this is the next one up: uint64 holds it exactly,
    // int64 falls back to its minimum.
    QTest::newRow("above two to the 63") << 9223372036854777856.0 << minInt << minLong << (topBit | 2048);
}

void TestBuiltinInfo::conversions()
{
    QFETCH(double, value);
    QFETCH(int, int32);
    QFETCH(qint64, int64);
    QFETCH(quint64, uint64);
    QCOMPARE(truncateToInt32(value), int32);
    QCOMPARE(qint64(truncateToInt64(value)), int64);
    QCOMPARE(quint64(truncateToUint64(value)), uint64);
}

QTEST_GUILESS_MAIN(TestBuiltinInfo)
#include "tst_builtininfo.moc"
