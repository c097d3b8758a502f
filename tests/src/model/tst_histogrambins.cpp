/*
 * Checks how values are sorted into histogram bins over the symmetric range from -binMax to
 * binMax, and the statistics drawn from them. The tests go from the bin settings to the index and
 * edges of single bins, then to the split of values into a bump side and a rebound side, and last
 * to values taken from bars by x range and by a gate channel. The choice of tile columns stands
 * apart from the rest.
 */
#include "analysisfixtures.h"
#include "histogrambins.h"

#include <QTest>

class TestHistogramBins : public QObject
{
    Q_OBJECT

private slots:
    void binSettings_data();
    void binSettings();
    void binIndexAndEdges();
    void sides_data();
    void sides();
    void bars();
    void gating();
    void tileColumns();
};

// The count is 2 * binMax / binWidth, rounded and held between 2 and 400; the width is then worked
// out again from the count so that the bins fill the range exactly.
void TestHistogramBins::binSettings_data()
{
    QTest::addColumn<double>("binMax");
    QTest::addColumn<double>("binWidth");
    QTest::addColumn<double>("effectiveMax");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("width");

    // Zero stands for the defaults 100 and 5, which give 200 / 5 = 40 bins.
    QTest::newRow("zeros: defaults") << 0.0 << 0.0 << 100.0 << 40 << 5.0;
    QTest::newRow("NaN and infinite") << qQNaN() << qInf() << 100.0 << 40 << 5.0;
    // 20 / 0.01 asks for 2000 bins; the limit of 400 widens them to 20 / 400 = 0.05.
    QTest::newRow("too fine: 400 bins") << 10.0 << 0.01 << 10.0 << 400 << 0.05;
    QTest::newRow("too coarse: 2 bins") << 10.0 << 30.0 << 10.0 << 2 << 10.0;
    // 20 / 3 = 6.67 rounds to 7 bins, so the width shrinks from 3 to 20 / 7.
    QTest::newRow("widths tile the range") << 10.0 << 3.0 << 10.0 << 7 << 20.0 / 7;
    // 20 / 8 is exactly 2.5 and gives 3 bins; rounding half to even would give 2.
    QTest::newRow("half rounds away from zero") << 10.0 << 8.0 << 10.0 << 3 << 20.0 / 3;
}

void TestHistogramBins::binSettings()
{
    QFETCH(double, binMax);
    QFETCH(double, binWidth);
    QFETCH(double, effectiveMax);
    QFETCH(int, count);
    QFETCH(double, width);

    const HistogramBinSettings settings{binMax, binWidth};
    const HistogramBins bins = histogramBinSettings(settings);
    QCOMPARE(bins.binMax, effectiveMax);
    QCOMPARE(bins.count, count);
    QCOMPARE(bins.width, width);
    QCOMPARE(histogramBinCount(settings), count);
    QCOMPARE(histogramBinWidth(settings), width);
}

void TestHistogramBins::binIndexAndEdges()
{
    const HistogramBinSettings settings{100, 5};
    // The upper limit would compute as (100 + 100) / 5 = 40, one past the end, and is put into the
    // last bin, 39.
    QCOMPARE(histogramBinIndex(100.0, settings), 39);
    QCOMPARE(histogramBinIndex(-250.0, settings), 0);
    QCOMPARE(histogramBinIndex(0.0, settings), 20);
    QCOMPARE(histogramBinIndex(-0.1, settings), 19);
    QCOMPARE(histogramBinIndex(qQNaN(), settings), 0);
    // Converting so large a double to int is undefined in C++, so the limit has to apply before
    // the conversion.
    QCOMPARE(histogramBinIndex(1e300, settings), 39);
    // Index 40 is accepted as the right edge of the last bin; indexes below 0 are held at the left
    // edge.
    QCOMPARE(histogramBinStart(40, settings), 100.0);
    QCOMPARE(histogramBinStart(-3, settings), -100.0);
    QCOMPARE(histogramBinStart(21, settings), 5.0);
    QCOMPARE(histogramBinCentre(21, settings), 7.5);
}

void TestHistogramBins::sides_data()
{
    QTest::addColumn<bool>("bumpPositive");
    QTest::addColumn<double>("boundary");
    QTest::addColumn<double>("bumpMean");
    QTest::addColumn<double>("reboundMean");
    QTest::addColumn<QList<double>>("percents"); // rebound high, rebound low, bump low, bump high

    // Values 0, 10, 30, -20, -40 (and a NaN that is not counted).
    QTest::newRow("bump positive, boundary 15") << true << 15.0 << 40.0 / 3 << 30.0 << QList<double>{40, 0, 40, 20};
    QTest::newRow("bump negative, boundary 15") << false << 15.0 << 30.0 << 40.0 / 3 << QList<double>{20, 40, 0, 40};
    QTest::newRow("NaN boundary: all low") << true << qQNaN() << 40.0 / 3 << 30.0 << QList<double>{0, 40, 60, 0};
    // Compared plainly, every magnitude would exceed -1 and count as high; a negative boundary is
    // instead treated like NaN.
    QTest::newRow("negative boundary: all low") << true << -1.0 << 40.0 / 3 << 30.0 << QList<double>{0, 40, 60, 0};
}

void TestHistogramBins::sides()
{
    QFETCH(bool, bumpPositive);
    QFETCH(double, boundary);
    QFETCH(double, bumpMean);
    QFETCH(double, reboundMean);
    QFETCH(QList<double>, percents);

    const HistogramStatistics s = histogramOfValues({0, 10, 30, -20, -40, qQNaN()}, HistogramBinSettings{100, 5},
                                                    boundary, bumpPositive);
    QCOMPARE(s.sampleCount, 5);
    QCOMPARE(s.bumpMean, bumpMean);
    QCOMPARE(s.reboundMean, reboundMean);
    QCOMPARE((QList<double>{s.reboundHighPercent, s.reboundLowPercent, s.bumpLowPercent, s.bumpHighPercent}), percents);
    QCOMPARE(s.counts.size(), 40);
    // Bin 20 covers 0 up to 5 and holds just the value 0, one of five counted samples, hence 20
    // percent.
    QCOMPARE(s.counts[20], 1);
    QCOMPARE(s.percentages[20], 20.0);

    // With no samples the means and percentages are 0 and not the NaN of a division by zero, and
    // the lists keep their 40 entries.
    const HistogramStatistics none = histogramOfValues({}, HistogramBinSettings{100, 5}, boundary, bumpPositive);
    QCOMPARE(none.counts, QList<int>(40, 0));
    QCOMPARE(none.percentages, QList<double>(40, 0));
    QCOMPARE(none.bumpMean, 0.0);
    QCOMPARE(none.reboundHighPercent, 0.0);
}

void TestHistogramBins::bars()
{
    const QList<LogBar> bars{barOf({{0, 1}, {1, 2}}), barOf({{2, 3}, {3, qQNaN()}, {4, 4}}), barOf({{9, 5}})};
    const HistogramBinSettings settings{10, 1};
    // Both ends of the x range are included: 1 to 4 covers the values 2, 3, NaN and 4, and the NaN
    // is not counted.
    QCOMPARE(histogramOfBars(bars, 1, 4, settings, nullptr, false, 5, true).sampleCount, 3);
    // A NaN or infinite end leaves that side open, so the five values that are not NaN count.
    QCOMPARE(histogramOfBars(bars, qQNaN(), qInf(), settings, nullptr, false, 5, true).sampleCount, 5);
    QCOMPARE(histogramOfBars({}, 0, 1, settings, nullptr, false, 5, true).sampleCount, 0);
}

void TestHistogramBins::gating()
{
    const QList<LogBar> bars{barOf({{0, 1}, {1, 2}, {2, 3}}), barOf({{3, 4}, {4, 5}})};
    const QList<LogBar> gate{barOf({{0.5, 1}, {1.5, qQNaN()}}), barOf({{2.5, -1}, {3.5, 2}})};
    const HistogramBinSettings settings{10, 1};

    // x 0: no gate value yet; 1 and 2: 1 (the NaN is passed over); 3: -1; 4: 2.
    const HistogramStatistics gated = histogramOfBars(bars, qQNaN(), qQNaN(), settings, &gate, true, 5, true);
    QCOMPARE(gated.sampleCount, 3);
    QCOMPARE(gated.gatedOutCount, 2);
    QCOMPARE(gated.bumpMean, (2 + 3 + 5) / 3.0);

    // With gating on but no gate channel, no sample ever has a gate value, so all five are gated
    // out.
    const HistogramStatistics noGate = histogramOfBars(bars, qQNaN(), qQNaN(), settings, nullptr, true, 5, true);
    QCOMPARE(noGate.sampleCount, 0);
    QCOMPARE(noGate.gatedOutCount, 5);
}

void TestHistogramBins::tileColumns()
{
    QList<int> columns;
    for (int n = 0; n <= 10; ++n)
        columns.append(autoTileColumns(n));
    // The expected list is the square root of n rounded up, with at least one column: 9 tiles fit
    // in 3 columns, 10 need 4.
    QCOMPARE(columns, (QList<int>{1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4}));
}

QTEST_GUILESS_MAIN(TestHistogramBins)
#include "tst_histogrambins.moc"
