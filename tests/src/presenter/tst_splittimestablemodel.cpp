/*
 * Sends race milestones through a presenter harness into the split times table and compares the
 * whole grid as text, along with the cell flags, the counts and the indices of the best lap and
 * window. Every data row gets a new harness from init, so no laps carry over. feed is the way in
 * for milestones, and the two grid helpers flatten what comes out. The last test lays a
 * partitioning filter over the same table and checks which rows and columns pass.
 */
#include "presenterharness.h"
#include "racemilestonefixture.h"
#include "splittimestablemodel.h"
#include "tablemodelpartitioningfilter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The "value" texts of the table, one string per row with the cells joined by " | ".
QStringList valueGrid(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        // A cell without data would give empty text here, which differs from the "-" the model
        // shows for a time it does not have.
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data(SplitTimesTableModel::ValueRole).toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The four flags of every cell as "FLRS" (first, last, rolling, fastest), '.' where unset.
QStringList flagGrid(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex index = model.index(r, c);
            // Each cell gives exactly four characters in a fixed order, so "F.RS" means first,
            // rolling and fastest but not last.
            QString flags;
            flags += index.data(SplitTimesTableModel::FirstRollingSectorRole).toBool() ? u'F' : u'.';
            flags += index.data(SplitTimesTableModel::LastRollingSectorRole).toBool() ? u'L' : u'.';
            flags += index.data(SplitTimesTableModel::RollingSectorRole).toBool() ? u'R' : u'.';
            flags += index.data(SplitTimesTableModel::FastestSectorRole).toBool() ? u'S' : u'.';
            cells << flags;
        }
        rows << cells.join(u' ');
    }
    return rows;
}

// Gives laps + 3 cells: the corner, one per lap and the two best columns. header(0) is therefore
// still three cells wide.
QString header(int laps)
{
    QStringList cells{QStringLiteral("-")};
    for (int i = 1; i <= laps; ++i)
        cells << QStringLiteral("Lap %1").arg(i);
    cells << QStringLiteral("Best\nComposite Lap") << QStringLiteral("Best\nRolling Lap");
    return cells.join(QStringLiteral(" | "));
}

} // namespace

class TestSplitTimesTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void table_data();
    void table();
    void countsAreNewWhenTheResetEnds();
    void withoutPresenterTheTableIsEmpty();
    void partitions_data();
    void partitions();

private:
    // Goes in by the data model's signal rather than by a call on the table, so the presenter's
    // handling of milestones is tested too.
    void feed(const QList<RaceMilestoneInformation> &milestones)
    {
        m_harness->report([milestones](LogsDataModelDouble *m) { emit m->raceMilestonesChanged(milestones); });
        // An empty first list equals the presenter's own and is not announced.
        if (milestones.isEmpty())
            model()->recomputeLapTimes();
    }
    // Null if the presenter hands out another type, which table() checks first. The table comes
    // from the harness's presenter, so do not keep the pointer past cleanup().
    SplitTimesTableModel *model() const
    {
        return qobject_cast<SplitTimesTableModel *>(m_harness->presenter->splitTimesTableModel());
    }

    std::unique_ptr<PresenterHarness> m_harness;
};

void TestSplitTimesTableModel::initTestCase()
{
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
}

void TestSplitTimesTableModel::init()
{
    m_harness = std::make_unique<PresenterHarness>();
}

void TestSplitTimesTableModel::cleanup()
{
    // Runs after a failed test too, so the presenter and its table never reach the next row.
    m_harness.reset();
}

// Times given to lapsOfSectors are in seconds, one inner list per lap; the first and last laps are
// the out and in laps and get no column. rollingStart counts sectors from 0 through all shown laps
// in sequence, fastestLap counts laps from 0, and -1 means there is none.
void TestSplitTimesTableModel::table_data()
{
    QTest::addColumn<QList<RaceMilestoneInformation>>("milestones");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("flags"); // empty: not checked
    QTest::addColumn<int>("rollingStart");
    QTest::addColumn<int>("fastestLap");

    const QString none = QStringLiteral(".... .... ....");
    // With no laps the header and totals rows remain, three cells each, hence two rows of three
    // unset flags below.
    const QStringList emptyTable{header(0), QStringLiteral("Totals | 00:00.000 | -")};
    QTest::newRow("no milestones") << QList<RaceMilestoneInformation>() << emptyTable << QStringList{none, none} << -1
                                   << -1;
    QTest::newRow("out and in laps only") << lapsOfSectors({{30, 40}, {50, 60}}) << emptyTable << QStringList() << -1
                                          << -1;

    // The composite takes the best of each sector: 10 + 15 + 30 = 55. The rolling lap is the best
    // run of three successive sectors, which may cross a lap line: starts 0 to 3 give 60, 62, 57
    // and 58, so start 2 wins with 30 from lap 1 and then 12 and 15 from lap 2. F thus stands in
    // the Sector 3 row and L in the Sector 2 row. Lap 2 is fastest with 58, index 1.
    QTest::newRow("two laps") << lapsOfSectors({{30, 40, 50}, {10, 20, 30}, {12, 15, 31}, {50, 50, 50}})
                              << QStringList{header(2),
                                             "Sector 1 | 00:10.000 | 00:12.000 | 00:10.000 | 00:12.000",
                                             "Sector 2 | 00:20.000 | 00:15.000 | 00:15.000 | 00:15.000",
                                             "Sector 3 | 00:30.000 | 00:31.000 | 00:30.000 | 00:30.000",
                                             "Totals | 01:00.000 | 00:58.000 | 00:55.000 | 00:57.000"}
                              << QStringList{".... .... .... .... ....", ".... ...S ..R. ...S ..R.",
                                             ".... .... .LRS .L.S .LR.", ".... F.RS .... F..S F.R.",
                                             ".... .... ...S .... ...."}
                              << 2 << 1;

    // With one timed lap there is a single window, so the composite, the rolling lap and the lap
    // itself agree.
    QTest::newRow("three laps, one column")
        << lapsOfSectors({{5, 5, 5}, {10, 20, 30}, {6, 6, 6}})
        << QStringList{header(1), "Sector 1 | 00:10.000 | 00:10.000 | 00:10.000",
                       "Sector 2 | 00:20.000 | 00:20.000 | 00:20.000", "Sector 3 | 00:30.000 | 00:30.000 | 00:30.000",
                       "Totals | 01:00.000 | 01:00.000 | 01:00.000"}
        << QStringList{".... .... .... ....", ".... F.RS F..S F.R.", ".... ..RS ...S ..R.", ".... .LRS .L.S .LR.",
                       ".... ...S .... ...."}
        << 0 << 0;

    // All four windows total 60 and both laps are equal, so only a strict "less than" keeps start
    // 0 and lap 0.
    QTest::newRow("ties keep the earlier lap and window")
        << lapsOfSectors({{1}, {10, 20, 30}, {10, 20, 30}, {1}})
        << QStringList{header(2), "Sector 1 | 00:10.000 | 00:10.000 | 00:10.000 | 00:10.000",
                       "Sector 2 | 00:20.000 | 00:20.000 | 00:20.000 | 00:20.000",
                       "Sector 3 | 00:30.000 | 00:30.000 | 00:30.000 | 00:30.000",
                       "Totals | 01:00.000 | 01:00.000 | 01:00.000 | 01:00.000"}
        << QStringList{".... .... .... .... ....", ".... F.RS .... F..S F.R.", ".... ..RS .... ...S ..R.",
                       ".... .LRS .... .L.S .LR.", ".... ...S .... .... ...."}
        << 0 << 0;

    // A sector before the first lap, one of another group, one out of order and a repeated index
    // are all dropped; the kept times fill the rows in their order.
    QList<RaceMilestoneInformation> disordered{sectorMilestone(0, 99e6), lapStartMilestone(0, 1, 0, 10e6)};
    // The lap runs from 10 s to 50 s, in microseconds. Index 0 is kept, then index 2; index 1
    // comes too late and the second index 2 is a repeat. The 30 s time therefore lands in the
    // second row, and the third shows "-".
    disordered << lapStartMilestone(1, 2, 10e6, 50e6) << sectorMilestone(0, 10e6) << sectorMilestone(2, 30e6)
               << sectorMilestone(1, 20e6) << sectorMilestone(2, 5e6);
    // The 1 s time belongs to another sector group; if it were counted it would become the best
    // Sector 1.
    disordered << lapStartMilestone(2, 2, 50e6, 113e6) << sectorMilestone(0, 11e6)
               << sectorMilestone(0, 1e6, SectorGroupType::cornersAndStraights) << sectorMilestone(1, 21e6)
               << sectorMilestone(2, 31e6) << lapStartMilestone(3, 0, 113e6, 120e6);
    // The composite is 10 + 21 + 31 = 62. Lap 1 has no third time, so windows that touch that gap
    // are void and only start 3 remains: 11 + 21 + 31 = 63. Lap 1 still counts as fastest, with
    // its total of 40.
    QTest::newRow("sectors out of order and repeated")
        << disordered
        << QStringList{header(2), "Sector 1 | 00:10.000 | 00:11.000 | 00:10.000 | 00:11.000",
                       "Sector 2 | 00:30.000 | 00:21.000 | 00:21.000 | 00:21.000",
                       "Sector 3 | - | 00:31.000 | 00:31.000 | 00:31.000",
                       "Totals | 00:40.000 | 01:03.000 | 01:02.000 | 01:03.000"}
        << QStringList() << 3 << 0;

    // A lap without sectors shows its lap time in the first row and breaks the windows through it.
    QList<RaceMilestoneInformation> lapOnly = lapsOfSectors({{1}, {10, 20}});
    // Starts at 31 s, where the laps before it end (1 + 10 + 20), and lasts 95 s, shown as
    // 01:35.000.
    lapOnly << lapStartMilestone(2, 2, 31e6, 126e6);
    lapOnly << lapsOfSectors({{9, 19}, {1}});
    // With two sectors per lap the empty lap holds slots 2 and 3, which leaves start 0 (30 s) and
    // start 4 (9 + 19 = 28 s). The 95 s shown in the first row is a lap time and takes no part in
    // the sector bests.
    QTest::newRow("a lap without sectors")
        << lapOnly
        << QStringList{header(3), "Sector 1 | 00:10.000 | 01:35.000 | 00:09.000 | 00:09.000 | 00:09.000",
                       "Sector 2 | 00:20.000 | - | 00:19.000 | 00:19.000 | 00:19.000",
                       "Totals | 00:30.000 | 01:35.000 | 00:28.000 | 00:28.000 | 00:28.000"}
        << QStringList() << 4 << 2;

    // Each time is rounded to the nearest millisecond; an hour or more shows its hours; a NaN
    // duration is no time and spoils its lap's total.
    QTest::newRow("durations") << lapsOfSectors({{1}, {63.723456, kNaN}, {3723.456}, {1}})
                               << QStringList{header(2), "Sector 1 | 01:03.723 | 1:02:03.456 | 01:03.723 | -",
                                              "Sector 2 | - | - | - | -", "Totals | - | 1:02:03.456 | - | -"}
                               << QStringList() << -1 << 1;

    // A total is the lap's exact time rounded, not a sum of rounded sectors: three sectors of
    // 20.0004 s read 00:20.000 each and 01:00.001 together, the bests likewise.
    QTest::newRow("totals from exact sums")
        << lapsOfSectors({{1}, {20.0004, 20.0004, 20.0004}, {1}})
        << QStringList{header(1), "Sector 1 | 00:20.000 | 00:20.000 | 00:20.000",
                       "Sector 2 | 00:20.000 | 00:20.000 | 00:20.000", "Sector 3 | 00:20.000 | 00:20.000 | 00:20.000",
                       "Totals | 01:00.001 | 01:00.001 | 01:00.001"}
        << QStringList() << 0 << 0;
}

void TestSplitTimesTableModel::table()
{
    QFETCH(QList<RaceMilestoneInformation>, milestones);
    QFETCH(QStringList, values);
    QFETCH(QStringList, flags);
    QFETCH(int, rollingStart);
    QFETCH(int, fastestLap);

    SplitTimesTableModel *table = model();
    QVERIFY(table);
    // Attached before the feed so that it checks the model's signals and indices throughout the
    // reset.
    QAbstractItemModelTester tester(table);
    QCOMPARE(table->specialLapsCount(), 0);
    feed(milestones);

    QCOMPARE(valueGrid(*table), values);
    if (!flags.isEmpty())
        QCOMPARE(flagGrid(*table), flags);
    QCOMPARE(table->bestRollingStart(), rollingStart);
    // A window is as long as a lap has sectors, so it ends at start + sectors - 1: with start 2
    // and three sectors, at 4.
    QCOMPARE(table->bestRollingEnd(), rollingStart < 0 ? -1 : rollingStart + table->sectorCount() - 1);
    QCOMPARE(table->fastestLap(), fastestLap);
    // The three extra columns are the row labels and the two bests; the two extra rows are the
    // header and the totals.
    QCOMPARE(table->columns(), table->lapCount() + 3);
    QCOMPARE(table->rows(), table->sectorCount() + 2);
    QCOMPARE(table->totalsY(), table->sectorCount() + 1);
    QCOMPARE(table->specialLapsX(), table->lapCount() + 1);
    QCOMPARE(table->specialLapsCount(), 2);
    // The table answers through its own roles, so the standard display role yields an invalid
    // QVariant.
    QCOMPARE(table->data(table->index(1, 1), Qt::DisplayRole), QVariant());
}

void TestSplitTimesTableModel::countsAreNewWhenTheResetEnds()
{
    SplitTimesTableModel *table = model();
    QAbstractItemModelTester tester(table);
    QSignalSpy lapCount(table, &SplitTimesTableModel::lapCountChanged);
    QList<int> countsAtReset;
    // A view reads the counts as soon as it hears modelReset, so they are captured inside that
    // signal; reading them after feed would not notice counts that were updated late.
    connect(table, &QAbstractItemModel::modelReset, this,
            [&] { countsAtReset = {table->lapCount(), table->sectorCount(), table->columns(), table->rows()}; });
    feed(lapsOfSectors({{1}, {10, 20, 30}, {12, 15, 31}, {1}}));
    // Two laps and three sectors make 2 + 3 columns and 3 + 2 rows. The extra parentheses keep the
    // preprocessor from splitting the list at its commas.
    QCOMPARE(countsAtReset, (QList<int>{2, 3, 5, 5}));
    QCOMPARE(lapCount.size(), 1);

    // Counts that stay are not announced again.
    feed(lapsOfSectors({{1}, {11, 21, 31}, {13, 16, 32}, {1}}));
    QCOMPARE(lapCount.size(), 1);
    // The counts stay silent, yet the cells must be new: lap 2 now opens with 13 s instead of 12.
    QCOMPARE(table->index(1, 2).data(SplitTimesTableModel::ValueRole).toString(), QStringLiteral("00:13.000"));
}

void TestSplitTimesTableModel::withoutPresenterTheTableIsEmpty()
{
    SplitTimesTableModel table;
    QAbstractItemModelTester tester(&table);
    table.recomputeLapTimes();
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.lapCount(), 0);
}

// The source is the five by five table of two laps and three sectors, so x 1, y 1, width 2, height
// 3 cuts out just the lap times. The cell at column 3, row 4 is the composite total, 55 s.
void TestSplitTimesTableModel::partitions_data()
{
    QTest::addColumn<QList<int>>("partition"); // x, y, width, height
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("firstCell");

    QTest::newRow("lap times") << QList<int>{1, 1, 2, 3} << 3 << 2 << "00:10.000";
    QTest::newRow("width 0 passes nothing") << QList<int>{1, 1, 0, 3} << 3 << 0 << QString();
    QTest::newRow("height 0 passes nothing") << QList<int>{1, 1, 2, 0} << 0 << 2 << QString();
    QTest::newRow("-1 reaches the end") << QList<int>{3, 4, -1, -1} << 1 << 2 << "00:55.000";
    // The end is worked out from the start as given: columns stop before -5 + 7 = 2 and rows
    // before -2 + 3 = 1. Raising the start to 0 first would pass more cells.
    QTest::newRow("a start below 0 is 0") << QList<int>{-5, -2, 7, 3} << 1 << 2 << "-";
    QTest::newRow("defaults pass all") << QList<int>{-1, -1, -1, -1} << 5 << 5 << "-";
}

void TestSplitTimesTableModel::partitions()
{
    QFETCH(QList<int>, partition);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, firstCell);

    feed(lapsOfSectors({{1}, {10, 20, 30}, {12, 15, 31}, {1}}));
    TableModelPartitioningFilter filter;
    QSignalSpy widthChanged(&filter, &TableModelPartitioningFilter::partitionWidthChanged);
    filter.setPartition(partition.at(0), partition.at(1), partition.at(2), partition.at(3));
    // -1 is the width a new filter already has, so setting it again announces nothing.
    QCOMPARE(widthChanged.size(), partition.at(2) == -1 ? 0 : 1);
    QVERIFY(!filter.set_partitionWidth(partition.at(2)));
    // The partition is set before there is a source, so the filter has to keep it and apply it
    // once the model arrives.
    filter.setSourceModel(model());
    QAbstractItemModelTester tester(&filter);
    QCOMPARE(filter.rowCount(), rows);
    QCOMPARE(filter.columnCount(), columns);
    if (rows > 0 && columns > 0)
        QCOMPARE(filter.index(0, 0).data(SplitTimesTableModel::ValueRole).toString(), firstCell);
}

QTEST_MAIN(TestSplitTimesTableModel)
#include "tst_splittimestablemodel.moc"
