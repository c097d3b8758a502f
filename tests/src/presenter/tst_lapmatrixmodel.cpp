/*
 * Checks LapMatrixModel through its public calls alone: rows, channel names and column settings go
 * in, and texts, colours, numbers and signals are read back through roles. The helpers at the top
 * build compact input, with NaN standing for a missing value. Most tests come as a pair, a _data
 * function that fills a table and a test that runs once per table row. The first three columns
 * carry lap information, so channel n sits in column 3 + n. Settings are matched to channels by
 * position, not by name.
 */
#include "lapmatrixmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

LapChannelStats stats(double median, double mean = kNaN)
{
    // A NaN median makes min and max NaN too, since arithmetic passes NaN on, and sets the
    // population to 0, so stats(kNaN) describes a lap without samples. Otherwise min and max sit 1
    // either side of the median, which lets a test tell a range built from medians from one built
    // from the cells' extremes.
    LapChannelStats s;
    s.median = median;
    s.mean = mean;
    s.min = median - 1;
    s.max = median + 1;
    s.population = std::isnan(median) ? 0 : 4;
    return s;
}

LapMatrixRow row(const QString &label, double lapTime, QList<LapChannelStats> cells = {}, double delta = kNaN,
                 bool best = false)
{
    // The defaults describe a lap with no delta, not the best and with no channel cells. A row may
    // hold fewer cells than the model has channels.
    LapMatrixRow r;
    r.label = label;
    r.lapTimeSeconds = lapTime;
    r.deltaSeconds = delta;
    r.isBestLap = best;
    r.cells = std::move(cells);
    return r;
}

LapMatrixColumnSettings bands(const QList<QPair<double, QColor>> &list)
{
    // The bands keep the order they are given in and are not sorted, because the colour tests
    // depend on an out-of-order list reaching the model as it is.
    LapMatrixColumnSettings settings;
    for (const auto &band : list)
        settings.colorPoints.append({band.first, band.second});
    return settings;
}

LapMatrixColumnSettings manualRange(double lo, double hi)
{
    // The limits are not checked against each other, so a test can pass an empty range such as (5,
    // 5).
    LapMatrixColumnSettings settings;
    settings.minMaxOverride = true;
    settings.minOverride = lo;
    settings.maxOverride = hi;
    return settings;
}

QStringList labels(const LapMatrixModel &model)
{
    // Reads the labels by displayed row, so the result shows the order after sorting, not the
    // order of delivery.
    QStringList list;
    for (int r = 0; r < model.rowCount(); ++r)
        list << model.index(r, 0).data().toString();
    return list;
}

} // namespace

class TestLapMatrixModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newModel();
    void infoTexts_data();
    void infoTexts();
    void gradient_data();
    void gradient();
    void cellColourAndNormalised_data();
    void cellColourAndNormalised();
    void headerSuffix_data();
    void headerSuffix();
    void sorting_data();
    void sorting();
    void sortOnNoRowsIsForgotten();
    void settingsChangeSignals();

private:
    // The tester keeps a pointer to the model and checks it on each change signal. It is declared
    // after the model so that it is also destroyed first.
    std::unique_ptr<LapMatrixModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Runs before each test function and again for each data row, so no sort, settings or rows carry
// over from one case to the next.
void TestLapMatrixModel::init()
{
    m_model = std::make_unique<LapMatrixModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get());
}

void TestLapMatrixModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
}

void TestLapMatrixModel::newModel()
{
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->columnCount(), 3);
    QCOMPARE(m_model->infoColumnCount(), 3);
    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << m_model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Lap", "Time", "\u0394 Best"}));
    QCOMPARE(m_model->headerData(0, Qt::Vertical), QVariant());
    // With no channels, column 3 is one past the end and must give an invalid variant, not an
    // empty string.
    QCOMPARE(m_model->headerData(3, Qt::Horizontal), QVariant());
    QCOMPARE(m_model->roleNames().size(), 18);
}

void TestLapMatrixModel::infoTexts_data()
{
    QTest::addColumn<double>("lapTime");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("best");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("deltaText");

    // 83.4567 s is one minute plus 23.4567 s, and the seconds round to three decimals: 1:23.457.
    QTest::newRow("minutes") << 83.4567 << 0.412 << false << "1:23.457" << "+0.412";
    QTest::newRow("under a minute") << 5.2 << -0.05 << false << "0:05.200" << "-0.050";
    // Rounding has to come before the split into minutes. 59.9996 rounds to 60.000 and becomes
    // 1:00.000; splitting first would give 0:60.000. The delta of 0.0 shows as +0.000, because the
    // best flag and not a zero delta gives the text "Best".
    QTest::newRow("rounding carries into the minutes") << 59.9996 << 0.0 << false << "1:00.000" << "+0.000";
    // 3723.456 s is 3600 + 120 + 3.456, hence 1:02:03.456. Below an hour the hours part is left
    // out.
    QTest::newRow("an hour shows its hours") << 3723.456 << 0.0 << true << "1:02:03.456" << "Best";
    QTest::newRow("best whatever its delta") << 90.0 << 1.5 << true << "1:30.000" << "Best";
    QTest::newRow("no time") << kNaN << kNaN << false << "-" << "-";
}

void TestLapMatrixModel::infoTexts()
{
    QFETCH(double, lapTime);
    QFETCH(double, delta);
    QFETCH(bool, best);
    QFETCH(QString, timeText);
    QFETCH(QString, deltaText);

    m_model->setRows({row(QStringLiteral("Lap 3"), lapTime, {}, delta, best)});
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("Lap 3"));
    QCOMPARE(m_model->index(0, 1).data().toString(), timeText);
    QCOMPARE(m_model->index(0, 1).data(LapMatrixModel::ValueRole).toString(), timeText);
    QCOMPARE(m_model->index(0, 2).data().toString(), deltaText);
    QCOMPARE(m_model->index(0, 1).data(LapMatrixModel::IsBestLapRole).toBool(), best);
    QCOMPARE(m_model->index(0, 2).data(LapMatrixModel::IsInfoColumnRole).toBool(), true);
    // Asked on the label column on purpose: the lap time role belongs to the row, not to the time
    // column. It is invalid for NaN, so a reader never receives NaN as a time.
    QCOMPARE(m_model->index(0, 0).data(LapMatrixModel::LapTimeSecondsRole).isValid(), !std::isnan(lapTime));
    QCOMPARE(m_model->index(0, 1).data(LapMatrixModel::CellColorRole), QVariant());
}

void TestLapMatrixModel::gradient_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QColor>("color");
    QTest::newRow("0") << 0.0 << QColor(0, 0, 180);
    QTest::newRow("0.25") << 0.25 << QColor(0, 151, 195);
    QTest::newRow("0.5") << 0.5 << QColor(0, 189, 96);
    QTest::newRow("0.75") << 0.75 << QColor(104, 198, 0);
    QTest::newRow("0.9") << 0.9 << QColor(220, 146, 0);
    QTest::newRow("1") << 1.0 << QColor(220, 0, 0);
    // Positions below 0 take the bottom colour. The side above 1 is covered by the manual range
    // case with 1.5.
    QTest::newRow("below") << -3.0 << QColor(0, 0, 180);
}

void TestLapMatrixModel::gradient()
{
    QFETCH(double, t);
    QFETCH(QColor, color);
    QCOMPARE(LapMatrixModel::gradientColor(t), color);
}

void TestLapMatrixModel::cellColourAndNormalised_data()
{
    QTest::addColumn<QList<double>>("medians"); // one channel, one row each
    QTest::addColumn<LapMatrixColumnSettings>("settings");
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("normalized");
    QTest::addColumn<QColor>("color");

    const QColor a(Qt::red);
    const QColor b(Qt::blue);
    const QList<double> ten{0, 10};
    const LapMatrixColumnSettings plain;
    // The range comes from the displayed medians, 0 to 10. Had it come from the cells' own min and
    // max, -1 to 11, the median 0 would not normalise to exactly 0.
    QTest::newRow("gradient bottom") << ten << plain << 0 << QVariant(0.0) << QColor(0, 0, 180);
    QTest::newRow("gradient top") << ten << plain << 1 << QVariant(1.0) << QColor(220, 0, 0);
    // Equal values leave a span of zero, so the position falls back to the middle, 0.5, instead of
    // dividing by zero.
    QTest::newRow("equal values") << QList<double>{7, 7} << plain << 1 << QVariant(0.5) << QColor(0, 189, 96);
    QTest::newRow("no value") << QList<double>{kNaN, kNaN} << plain << 0 << QVariant() << QColor(Qt::transparent);
    // The normalised value is not clamped, (150 - 0) / 100 = 1.5, while the colour stays at the
    // top of the gradient.
    QTest::newRow("manual range above") << QList<double>{150} << manualRange(0, 100) << 0 << QVariant(1.5)
                                        << QColor(220, 0, 0);
    QTest::newRow("manual range below") << QList<double>{-10} << manualRange(0, 100) << 0 << QVariant(-0.1)
                                        << QColor(0, 0, 180);
    QTest::newRow("manual range upside down") << QList<double>{3} << manualRange(5, 5) << 0 << QVariant(0.5)
                                              << QColor(0, 189, 96);
    const LapMatrixColumnSettings ordered = bands({{50, a}, {60, b}});
    // The medians span 40 to 1000, a width of 960, so 50 normalises to (50 - 40) / 960. Bands
    // decide the colour only; the normalised value still comes from the column's range.
    const QList<double> banded{40, 50, 59.9, 60, 1000};
    // A value below the first band still takes that band's colour. A band starts at its own
    // threshold: 59.9 is a and 60 is b.
    QTest::newRow("under the first band") << banded << ordered << 0 << QVariant(0.0) << a;
    QTest::newRow("at the first band") << banded << ordered << 1 << QVariant(10.0 / 960) << a;
    QTest::newRow("just under the second") << banded << ordered << 2 << QVariant(19.9 / 960) << a;
    QTest::newRow("at the second band") << banded << ordered << 3 << QVariant(20.0 / 960) << b;
    QTest::newRow("far above") << banded << ordered << 4 << QVariant(1.0) << b;
    // The results match a walk in list order that starts with the first colour and stops at the
    // first threshold above the value. 55 stops at 60 and stays b; 70 passes 60 and then 50,
    // ending on a.
    const LapMatrixColumnSettings reversed = bands({{60, b}, {50, a}});
    QTest::newRow("out of order, between") << QList<double>{55, 70} << reversed << 0 << QVariant(0.0) << b;
    QTest::newRow("out of order, above both") << QList<double>{55, 70} << reversed << 1 << QVariant(1.0) << a;
}

void TestLapMatrixModel::cellColourAndNormalised()
{
    QFETCH(QList<double>, medians);
    QFETCH(LapMatrixColumnSettings, settings);
    QFETCH(int, row);
    QFETCH(QVariant, normalized);
    QFETCH(QColor, color);

    QList<LapMatrixRow> rows;
    // The global qualifier is needed because the fetched int named row hides the helper function.
    for (double median : medians)
        rows << ::row(QStringLiteral("Lap"), 60, {stats(median)});
    m_model->setColumnSettings({settings});
    m_model->setChannelNames({QStringLiteral("Oil")});
    m_model->setRows(rows);

    const QModelIndex cell = m_model->index(row, 3);
    const QVariant actual = cell.data(LapMatrixModel::NormalizedRole);
    QCOMPARE(actual.isValid(), normalized.isValid());
    if (normalized.isValid())
        QCOMPARE(actual.toDouble(), normalized.toDouble());
    QCOMPARE(cell.data(LapMatrixModel::CellColorRole).value<QColor>(), color);
    QCOMPARE(cell.data(LapMatrixModel::ValueRole).isValid(), !std::isnan(medians.at(row)));
    QCOMPARE(cell.data(Qt::DisplayRole), QVariant());
    // A column without a single value reports the range 0 to 1, so the range stays usable though
    // there is nothing to measure.
    if (std::isnan(medians.at(row))) {
        QCOMPARE(cell.data(LapMatrixModel::ColumnMinRole).toDouble(), 0.0);
        QCOMPARE(cell.data(LapMatrixModel::ColumnMaxRole).toDouble(), 1.0);
        QCOMPARE(cell.data(LapMatrixModel::PopulationRole).toInt(), 0);
    }
    // Beyond the row's cells every role is invalid.
    m_model->setChannelNames({QStringLiteral("Oil"), QStringLiteral("Water")});
    QCOMPARE(m_model->index(row, 4).data(LapMatrixModel::PopulationRole), QVariant());
}

void TestLapMatrixModel::headerSuffix_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("header");
    QTest::addColumn<double>("value");
    QTest::newRow("median") << 0 << "Oil [Median]" << 5.0;
    QTest::newRow("mean") << 1 << "Oil [Mean]" << 6.0;
    QTest::newRow("min") << 2 << "Oil [Min]" << 4.0;
    QTest::newRow("max") << 3 << "Oil [Max]" << 6.5;
    QTest::newRow("q1") << 4 << "Oil [Q1]" << 4.5;
    QTest::newRow("q3") << 5 << "Oil [Q3]" << 5.5;
    // Modes outside the known ones fall back to the median, 5.0, and drop the suffix.
    QTest::newRow("unknown mode") << 7 << "Oil" << 5.0;
    QTest::newRow("negative mode") << -1 << "Oil" << 5.0;
}

void TestLapMatrixModel::headerSuffix()
{
    QFETCH(int, mode);
    QFETCH(QString, header);
    QFETCH(double, value);
    // The leading values are min, max, mean, median, q1 and q3. They all differ, so reading the
    // wrong statistic shows up in the compared value.
    LapChannelStats s{4.0, 6.5, 6.0, 5.0, 4.5, 5.5, 0.8, 9};
    LapMatrixColumnSettings settings;
    settings.lapStatMode = mode;
    m_model->setColumnSettings({settings});
    m_model->setChannelNames({QStringLiteral("Oil"), QStringLiteral("Water")});
    m_model->setRows({row(QStringLiteral("Lap 1"), 60, {s, s})});
    QCOMPARE(m_model->headerData(3, Qt::Horizontal).toString(), header);
    QCOMPARE(m_model->index(0, 3).data(LapMatrixModel::ValueRole).toDouble(), value);
    // Without a settings entry: the median and no suffix.
    QCOMPARE(m_model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Water"));
    QCOMPARE(m_model->index(0, 4).data(LapMatrixModel::ValueRole).toDouble(), 5.0);
}

void TestLapMatrixModel::sorting_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("lap column keeps the order") << 0 << true << QStringList{"A", "B", "C", "D"};
    QTest::newRow("time ascending") << 1 << true << QStringList{"C", "A", "D", "B"};
    // Descending is the exact reverse of ascending, so a missing value counts as larger than any
    // number: last one way, first the other. A plain < on NaN is false both ways and would not
    // give a consistent order.
    QTest::newRow("time descending, no time first") << 1 << false << QStringList{"B", "D", "A", "C"};
    QTest::newRow("delta ascending, none last") << 2 << true << QStringList{"C", "A", "D", "B"};
    QTest::newRow("channel ascending, NaN last") << 3 << true << QStringList{"D", "B", "A", "C"};
    QTest::newRow("channel descending, NaN first") << 3 << false << QStringList{"C", "A", "B", "D"};
    QTest::newRow("beyond the cells keeps the order") << 9 << true << QStringList{"A", "B", "C", "D"};
}

void TestLapMatrixModel::sorting()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    m_model->setChannelNames({QStringLiteral("Oil")});
    const QList<LapMatrixRow> rows{row("A", 61, {stats(30)}, 1), row("B", kNaN, {stats(20)}),
                                   row("C", 60, {stats(kNaN)}, 0), row("D", 62, {stats(10)}, 2)};
    m_model->setRows(rows);
    m_model->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(labels(*m_model), order);

    // A new delivery is sorted the same way; clearing returns to the delivered order, and stays.
    m_model->setRows(rows);
    QCOMPARE(labels(*m_model), order);
    m_model->clearSort();
    // -1 means that no sort is active, and later deliveries then keep their own order, as the D, A
    // delivery below shows.
    QCOMPARE(m_model->sortColumn(), -1);
    QCOMPARE(labels(*m_model), (QStringList{"A", "B", "C", "D"}));
    m_model->setRows({rows.at(3), rows.at(0)});
    QCOMPARE(labels(*m_model), (QStringList{"D", "A"}));
}

void TestLapMatrixModel::sortOnNoRowsIsForgotten()
{
    m_model->sort(1, Qt::DescendingOrder);
    QCOMPARE(m_model->sortColumn(), -1);
    // Had the descending time sort been remembered, B with 70 s would come before A with 60 s.
    m_model->setRows({row("A", 60), row("B", 70)});
    QCOMPARE(labels(*m_model), (QStringList{"A", "B"}));
}

void TestLapMatrixModel::settingsChangeSignals()
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->setChannelNames({QStringLiteral("Oil")});
    m_model->setColumnSettings({manualRange(0, 100)});
    QCOMPARE(changed.size(), 0);

    m_model->setRows({row("A", 60, {stats(50)}), row("B", 61, {stats(25)})});
    // Resets so far are counted and set aside, because only those caused by the next settings
    // change matter.
    const int resets = int(reset.size());
    m_model->setColumnSettings({manualRange(0, 50)});
    QCOMPARE(reset.size(), resets);
    // A settings change must not reset the model, which would cost a view its selection and scroll
    // position. One dataChanged spans the channel's column from the first row to the last. The
    // count of 1 also shows that setRows emitted none.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), m_model->index(0, 3));
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), m_model->index(1, 3));
    // 50 in the new range 0 to 50 is 1.0; the old range 0 to 100 would still give 0.5.
    QCOMPARE(m_model->index(0, 3).data(LapMatrixModel::NormalizedRole).toDouble(), 1.0);
    QCOMPARE(m_model->index(0, 3).data(LapMatrixModel::ColumnMaxRole).toDouble(), 50.0);
}

QTEST_GUILESS_MAIN(TestLapMatrixModel)
#include "tst_lapmatrixmodel.moc"
