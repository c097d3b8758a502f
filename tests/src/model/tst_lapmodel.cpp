/*
 * Checks the text form of lap times and how a LapModel row takes over a LapSummary, at
 * construction and in later updates. updateFrom() reports whether anything in the row changed, and
 * the tests follow that result through a chain of updates on one row. The tests vary single fields
 * of the record that lapRecord() returns.
 */
#include "lapmodel.h"

#include <QTest>

#include <limits>

namespace {

// Returns a new, equal record on each call, so a test can change one field and compare with an
// untouched one. The offset limits differ from the ±100 of a default row, which makes it visible
// when they are taken over.
LapSummary lapRecord()
{
    LapSummary lap;
    lap.id = {QStringLiteral("/logs/a.kalog"), 3};
    lap.name = QStringLiteral("Lap 3");
    lap.offsetX = 0.5;
    lap.minimumOffsetX = -20;
    lap.maximumOffsetX = 20;
    lap.time = 83.4567;
    lap.reference = true;
    lap.best = true;
    lap.overlayIndex = 2;
    return lap;
}

} // namespace

class TestLapModel : public QObject
{
    Q_OBJECT

private slots:
    void formatLapTime_data();
    void formatLapTime();
    void defaultsAndConstruction();
    void inOutFromEitherFlag_data();
    void inOutFromEitherFlag();
    void updateFrom();
};

// The time is rounded to whole milliseconds before it is split, and a count that does not fit a
// signed 32-bit integer gives an empty text.
void TestLapModel::formatLapTime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("zero") << 0.0 << QStringLiteral("00:00.000");
    // 59.9999 s is 59999.9 ms and rounds to 60000. Splitting first would leave 60.000 in the
    // seconds field.
    QTest::newRow("rounding carries into the minutes") << 59.9999 << QStringLiteral("01:00.000");
    QTest::newRow("a lap, rounded up") << 83.4567 << QStringLiteral("01:23.457");
    QTest::newRow("a lap, rounded down") << 83.4564 << QStringLiteral("01:23.456");
    QTest::newRow("over an hour keeps its hours") << 3725.5 << QStringLiteral("1:02:05.500");
    QTest::newRow("negative") << -1.5 << QStringLiteral("-00:01.500");
    QTest::newRow("infinity") << inf << QString();
    QTest::newRow("minus infinity") << -inf << QString();
    QTest::newRow("past 32-bit milliseconds") << 2147483.649 << QString();
    // 2147483647.4 ms rounds down to 2147483647, the greatest 32-bit value; the next row ends in
    // .5, rounds up to one more and is refused.
    QTest::newRow("last 32-bit millisecond") << 2147483.6474 << QStringLiteral("596:31:23.647");
    QTest::newRow("rounded past 32-bit milliseconds") << 2147483.6475 << QString();
}

void TestLapModel::formatLapTime()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function.
    QCOMPARE(::formatLapTime(seconds), text);
}

void TestLapModel::defaultsAndConstruction()
{
    const LapModel fresh;
    QCOMPARE(fresh.minimumOffsetX(), -100.0);
    QCOMPARE(fresh.maximumOffsetX(), 100.0);
    QCOMPARE(fresh.id(), LapIdentifier(QString(), 0));

    const LapModel built(lapRecord());
    QCOMPARE(built.id(), lapRecord().id);
    QCOMPARE(built.name(), QStringLiteral("Lap 3"));
    QCOMPARE(built.time(), QStringLiteral("01:23.457"));
    QCOMPARE(built.offsetX(), 0.5);
    QVERIFY(built.reference());
    QVERIFY(built.best());
    QCOMPARE(built.overlayIndex(), 2);
    // Visibility is not part of the record; it is the second argument of updateFrom() and stays
    // false until then.
    QVERIFY(!built.lapVisible());
    QVERIFY(!built.expanded());
    // The limits come with the first update, not with construction.
    QCOMPARE(built.minimumOffsetX(), 0.0);
    QCOMPARE(built.maximumOffsetX(), 0.0);
}

void TestLapModel::inOutFromEitherFlag_data()
{
    QTest::addColumn<bool>("inLap");
    QTest::addColumn<bool>("outLap");
    QTest::addColumn<bool>("inOut");
    QTest::newRow("neither") << false << false << false;
    QTest::newRow("in") << true << false << true;
    QTest::newRow("out") << false << true << true;
}

// Runs each combination through the constructor and through updateFrom(), as both have to derive
// the flag.
void TestLapModel::inOutFromEitherFlag()
{
    QFETCH(bool, inLap);
    QFETCH(bool, outLap);
    QFETCH(bool, inOut);
    LapSummary lap = lapRecord();
    lap.inLap = inLap;
    lap.outLap = outLap;
    QCOMPARE(LapModel(lap).inOut(), inOut);
    LapModel updated;
    updated.updateFrom(lap, true);
    QCOMPARE(updated.inOut(), inOut);
}

void TestLapModel::updateFrom()
{
    LapModel row(lapRecord());
    QVERIFY(row.updateFrom(lapRecord(), true)); // limits and visibility arrive
    QCOMPARE(row.minimumOffsetX(), -20.0);
    QCOMPARE(row.maximumOffsetX(), 20.0);
    QVERIFY(row.lapVisible());

    // An equal record with equal visibility changes nothing, so the result is false.
    QVERIFY(!row.updateFrom(lapRecord(), true));

    LapSummary newTime = lapRecord();
    newTime.time = 90.0;
    QVERIFY(row.updateFrom(newTime, true));
    QCOMPARE(row.time(), QStringLiteral("01:30.000"));

    // Two fields differ at once; both have to be taken over, not just the first difference found.
    LapSummary both = newTime;
    both.time = 91.25;
    both.offsetX = -3;
    QVERIFY(row.updateFrom(both, true));
    QCOMPARE(row.time(), QStringLiteral("01:31.250"));
    QCOMPARE(row.offsetX(), -3.0);

    // The record is the same as before, so the true result comes from the visibility alone.
    QVERIFY(row.updateFrom(both, false));
    QVERIFY(!row.lapVisible());

    // A NaN offset never equals, so every update reports it again.
    LapSummary unknownOffset = both;
    unknownOffset.offsetX = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(row.updateFrom(unknownOffset, false));
    QVERIFY(row.updateFrom(unknownOffset, false));
}

QTEST_GUILESS_MAIN(TestLapModel)
#include "tst_lapmodel.moc"
