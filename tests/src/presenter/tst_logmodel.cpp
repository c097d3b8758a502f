/*
 * Checks how a log's lap list follows the summaries fed to it and how it answers writes from a
 * view. Each test builds a log from a made-up summary, passes changed summaries or writes to it,
 * and then compares the row data with the signals that a spy recorded. An update with the same
 * number of laps changes rows in place, while a different number rebuilds a filled list. Writes
 * through the model leave the data as it was and come out as change requests.
 */
#include "logmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kPath = QStringLiteral("/logs/a.kalog");

// Lap times are 80, 81, 82 and so on, and the limits are -5 and 5, so a limit that still reads 0
// has not been taken over yet. Two calls with the same count give equal summaries.
LogFileSummary summary(int laps)
{
    LogFileSummary s;
    s.fileName = QStringLiteral("a.kalog");
    s.pathAndFileName = kPath;
    for (int i = 0; i < laps; ++i) {
        LapSummary lap;
        // Lap numbers that differ from the row positions, so a lookup by number would show.
        lap.id = {kPath, i + 10};
        lap.name = QStringLiteral("Lap %1").arg(i + 10);
        lap.time = 80 + i;
        lap.minimumOffsetX = -5;
        lap.maximumOffsetX = 5;
        s.laps.append(lap);
    }
    return s;
}

// Structural signals and changed rows of a lap list.
struct ListSignals
{
    // The spies count from construction on, so create this after any set-up update whose signals
    // should not be counted.
    explicit ListSignals(QAbstractItemModel *model)
        : resets(model, &QAbstractItemModel::modelReset), inserts(model, &QAbstractItemModel::rowsInserted),
          changes(model, &QAbstractItemModel::dataChanged)
    { }

    // Gives one entry for each dataChanged signal, in order of emission, so a row reported twice
    // appears twice.
    QList<int> changedRows()
    {
        QList<int> rows;
        for (const QList<QVariant> &args : std::as_const(changes)) {
            // A change spanning rows shows as -1.
            const bool oneRow = args.at(0).toModelIndex() == args.at(1).toModelIndex();
            rows << (oneRow ? args.at(0).toModelIndex().row() : -1);
        }
        return rows;
    }

    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy changes;
};

LapModel *lapAt(LogModel &log, int row)
{
    return log.lapList().rowAt(row);
}

} // namespace

class TestLogModel : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void updateInPlace();
    void rebuild();
    void invisibleByRowPosition();
    void writesOnlyRequest_data();
    void writesOnlyRequest();
};

void TestLogModel::construction()
{
    const LogModel empty;
    QVERIFY(empty.name().isEmpty());
    QCOMPARE(empty.lapModel()->rowCount(), 0);

    LogModel log(summary(3));
    // The tester follows the model's signals and turns a breach of the model contract into a test
    // failure, so it has to exist before the list changes.
    QAbstractItemModelTester tester(log.laps(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(log.name(), QStringLiteral("a.kalog"));
    QCOMPARE(log.pathAndFilename(), kPath);
    QVERIFY(!log.expanded());
    QCOMPARE(log.lapModel(), log.laps());
    QCOMPARE(log.laps()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(!lapAt(log, row)->lapVisible());
    // Custom roles count up from Qt::UserRole, which is 256, so these numbers pin the order of the
    // roles as well as their names.
    QCOMPARE(log.laps()->roleNames().value(256), QByteArray("id"));
    QCOMPARE(log.laps()->roleNames().value(267), QByteArray("maximumOffsetX"));
    QCOMPARE(ListModel<LogModel>::roleTable().value(259), QByteArray("lapModel"));
}

void TestLogModel::updateInPlace()
{
    LogModel log(summary(3));
    QAbstractItemModelTester tester(log.laps(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!log.updateFrom(summary(3), {})); // visibility and limits arrive: lap rows only
    QCOMPARE(lapAt(log, 0)->minimumOffsetX(), -5.0);

    // Created after the first update, so that update's row changes are not counted here.
    ListSignals list(log.laps());
    LogFileSummary next = summary(3);
    next.laps[1].time = 99;
    QVERIFY(!log.updateFrom(next, {}));
    QCOMPARE(list.resets.count(), 0);
    QCOMPARE(list.inserts.count(), 0);
    QCOMPARE(list.changedRows(), QList<int>{1});
    // 99 seconds is one minute and 39 seconds.
    QCOMPARE(lapAt(log, 1)->time(), QStringLiteral("01:39.000"));

    next.fileName = QStringLiteral("renamed.kalog");
    // The result is true here because the log's own name changed; the lap time change above gave
    // false.
    QVERIFY(log.updateFrom(next, {}));
    QCOMPARE(log.name(), QStringLiteral("renamed.kalog"));
}

void TestLogModel::rebuild()
{
    // The extra parentheses keep this from being parsed as a function declaration.
    LogModel log((LogFileSummary()));
    QAbstractItemModelTester tester(log.laps(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    {
        // A first summary for an empty list only appends.
        ListSignals list(log.laps());
        QVERIFY(log.updateFrom(summary(2), {}));
        QCOMPARE(list.resets.count(), 0);
        QCOMPARE(list.inserts.count(), 2);
    }
    ListSignals list(log.laps());
    QVERIFY(log.updateFrom(summary(4), {}));
    // Going from two laps to four clears the list with one reset and then appends each lap with
    // its own insert signal.
    QCOMPARE(list.resets.count(), 1);
    QCOMPARE(list.inserts.count(), 4);
    QCOMPARE(log.laps()->rowCount(), 4);
    // Rebuilt rows wait for the next update for their visibility and limits.
    QVERIFY(!lapAt(log, 0)->lapVisible());
    QCOMPARE(lapAt(log, 0)->minimumOffsetX(), 0.0);
}

void TestLogModel::invisibleByRowPosition()
{
    LogModel log(summary(4));
    QAbstractItemModelTester tester(log.laps(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // (path, 2) hides the third row, whose lap number is 12; (path, 12) names no row.
    log.updateFrom(summary(4), {LapIdentifier(kPath, 2), LapIdentifier(kPath, 12), LapIdentifier("/other", 0)});
    // The identifier with the other path leaves row 0 visible, because the path has to match as
    // well as the position.
    QList<bool> visible;
    for (int row = 0; row < 4; ++row)
        visible << lapAt(log, row)->lapVisible();
    QCOMPARE(visible, (QList<bool>{true, true, false, true}));
}

void TestLogModel::writesOnlyRequest_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("lapVisible") << "lapVisible" << QVariant(true);
    QTest::newRow("reference") << "reference" << QVariant(true);
    QTest::newRow("overlayIndex") << "overlayIndex" << QVariant(2);
    QTest::newRow("offsetX") << "offsetX" << QVariant(1.5);
}

void TestLogModel::writesOnlyRequest()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    LogModel log(summary(2));
    QAbstractItemModelTester tester(log.laps(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy requests(&log.lapList(), &ListModelSignals::changeRequested);
    // Looks the role number up by its name, so the data rows need no numbers.
    const int role = log.laps()->roleNames().key(property.toLatin1());
    const QVariant before = log.laps()->data(log.laps()->index(1, 0), role);
    // The write is refused, yet one request goes out carrying the row, the property name and the
    // wanted value.
    QVERIFY(!log.laps()->setData(log.laps()->index(1, 0), value, role));
    QCOMPARE(log.laps()->data(log.laps()->index(1, 0), role), before);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().at(0).toInt(), 1);
    QCOMPARE(requests.first().at(1).toString(), property);
    QCOMPARE(requests.first().at(2), value);

    QVERIFY(!log.lapList().getRowRoleData(0, QStringLiteral("noSuchRole")).isValid());
    QVERIFY(!log.lapList().setRowRoleData(0, value, QStringLiteral("noSuchRole")));
    // Still one: the unknown role name sent no request.
    QCOMPARE(requests.count(), 1);
}

QTEST_GUILESS_MAIN(TestLogModel)
#include "tst_logmodel.moc"
