/*
 * Checks BarPyramid, which sorts samples into narrow buckets and merges these into coarser levels,
 * so that a query for a number of bars can be answered from buckets instead of samples. Samples go
 * into the finest level, buildCoarserLevels derives the others from it, and only then do the tests
 * ask bars() for a result. Some tests compare bars with known numbers; others build the same
 * content in two ways and demand identical results. Most use a range of 0 to 1000 with 4000, 8000
 * and 16000 buckets in the three levels.
 */
#include "barpyramid.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// [0, 1000] with 4000 base buckets and 3 levels: finest width 0.0625, one sample per finest
// bucket at its centre.
BarPyramid filledPyramid()
{
    BarPyramid pyramid(KavoriId(7), 0, 1000, 4000, 3);
    // Centres keep each sample clear of the bucket boundaries: sample 20 lies at 20.5 * 0.0625 =
    // 1.28125, in the bucket from 1.25 to 1.3125.
    for (int i = 0; i < 16000; ++i)
        pyramid.addSample(QPointF((i + 0.5) * 0.0625, std::sin(i * 0.01) * 100));
    pyramid.buildCoarserLevels();
    return pyramid;
}

// Exactly the same numbers (QPointF's own comparison is fuzzy and fails on infinities).
bool same(double a, double b)
{
    // NaN equals nothing, so two NaN values need a test of their own to count as the same.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const QPointF &a, const QPointF &b)
{
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

// The point counts are compared before the loop, which indexes both lists with the count of the
// first.
bool sameBar(const LogBar &a, const LogBar &b)
{
    if (!same(a.xStart, b.xStart) || !same(a.xEnd, b.xEnd) || !same(a.minPoint, b.minPoint)
        || !same(a.maxPoint, b.maxPoint) || !same(a.midValue, b.midValue) || a.pointCount() != b.pointCount())
        return false;
    for (int i = 0; i < a.pointCount(); ++i)
        if (!same(a.points()[i], b.points()[i]))
            return false;
    return true;
}

} // namespace

class TestBarPyramid : public QObject
{
    Q_OBJECT

private slots:
    void levels();
    void query_data();
    void query();
    void invalidQuery_data();
    void invalidQuery();
    void barsMatchTheSamples();
    void emptyAndNaNBuckets();
    void outOfRangeSamples();
    void sampleAfterTheBuild();
    void sparseBucketsGiveTheSameBars_data();
    void sparseBucketsGiveTheSameBars();
    void storedSamplesAsOneByOne_data();
    void storedSamplesAsOneByOne();
};

void TestBarPyramid::levels()
{
    const BarPyramid pyramid = filledPyramid();
    QCOMPARE(pyramid.levels.size(), size_t(3));
    QCOMPARE(pyramid.levels[0].size(), size_t(4000));
    QCOMPARE(pyramid.levels[2].size(), size_t(16000));
    QCOMPARE(pyramid.finestBucketWidth, 0.0625);
    QCOMPARE(pyramid.finestLevel, quint16(2));
    // 1000 / 4000 = 0.25, so coarse bucket 5 covers 1.25 to 1.5 and holds the finest buckets 20 to
    // 23.
    QCOMPARE(pyramid.levels[0][5].width, 0.25);
    // Coarse bucket i holds exactly its four finest descendants.
    QCOMPARE(pyramid.levels[0][5].count, 4);
    QCOMPARE(pyramid.levels[1][5].count, 2);
    QCOMPARE(pyramid.levels[0][5].first.x, 20.5 * 0.0625);
    QCOMPARE(pyramid.levels[0][5].first.y, std::sin(20 * 0.01) * 100);

    // Building again must replace the coarser levels and not add to them, or the counts would
    // double.
    BarPyramid rebuilt = pyramid;
    rebuilt.buildCoarserLevels();
    QCOMPARE(rebuilt.levels[0][123].count, pyramid.levels[0][123].count);
    QCOMPARE(rebuilt.levels[0][123].maximum.x, pyramid.levels[0][123].maximum.x);
}

// In these rows a bar is a whole number of buckets wide, rounded down from the width asked for,
// and the bars lie on a grid of that width. The interval is cut to the range of the log first.
void TestBarPyramid::query_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<quint64>("barCount");
    QTest::addColumn<int>("bars");
    QTest::addColumn<double>("firstStart");
    QTest::addColumn<double>("barWidth");
    QTest::addColumn<double>("lastEnd");

    QTest::newRow("100 %: 1000 bars, middle level") << 0.0 << 1000.0 << quint64(1000) << 1000 << 0.0 << 1.0 << 1000.0;
    QTest::newRow("100 bars, coarsest level") << 0.0 << 1000.0 << quint64(100) << 100 << 0.0 << 10.0 << 1000.0;
    QTest::newRow("16000 bars, finest level") << 0.0 << 1000.0 << quint64(16000) << 16000 << 0.0 << 0.0625 << 1000.0;
    // 100.4 / 50 gives 2.008, rounded down to 2. The start 100.3 moves down to 100 and the end
    // 200.7 up to 202, which makes 51 bars instead of 50.
    QTest::newRow("10 %, unaligned") << 100.3 << 200.7 << quint64(50) << 51 << 100.0 << 2.0 << 202.0;
    QTest::newRow("1 %") << 500.0 << 510.0 << quint64(160) << 160 << 500.0 << 0.0625 << 510.0;
    // 1000 / 3 is cut to 333.25, which is 1333 buckets of 0.25. Three such bars end at 999.75, so
    // a fourth covers the remaining 0.25.
    QTest::newRow("last partial bar is kept") << 0.0 << 1000.0 << quint64(3) << 4 << 0.0 << 333.25 << 1000.0;
    QTest::newRow("clamped below") << -50.0 << 500.0 << quint64(500) << 500 << 0.0 << 1.0 << 500.0;
    // The width comes from the clamped interval: (1000 - 900) / 100 = 1.
    QTest::newRow("huge end clamps to the log") << 900.0 << 1e300 << quint64(100) << 100 << 900.0 << 1.0 << 1000.0;
    QTest::newRow("infinite start") << -qInf() << 1000.0 << quint64(1000) << 1000 << 0.0 << 1.0 << 1000.0;
}

void TestBarPyramid::query()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(quint64, barCount);
    QFETCH(int, bars);
    QFETCH(double, firstStart);
    QFETCH(double, barWidth);
    QFETCH(double, lastEnd);

    const BarPyramid pyramid = filledPyramid();
    const SharedBars result = pyramid.bars(from, to, barCount);
    QVERIFY(result);
    QCOMPARE(result->size(), bars);
    QCOMPARE(result->first().xStart, firstStart);
    QCOMPARE(result->first().xEnd, firstStart + barWidth);
    QCOMPARE(result->last().xEnd, lastEnd);
    // Bars must be in order and must not overlap; the small tolerance allows for rounding in the
    // computed edges.
    for (qsizetype i = 1; i < result->size(); ++i)
        QVERIFY(result->at(i).xStart >= result->at(i - 1).xEnd - 1e-9);
    // A bar shows at most its first, lowest, highest and last sample, and here no bar is without
    // samples.
    for (const LogBar &bar : *result)
        QVERIFY(bar.pointCount() >= 1 && bar.pointCount() <= 4);
}

// Separates two outcomes: a null result for a query that makes no sense, and an empty list for one
// that merely finds nothing.
void TestBarPyramid::invalidQuery_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<quint64>("barCount");
    QTest::addColumn<bool>("null");

    QTest::newRow("after the end") << 1001.0 << 2000.0 << quint64(10) << true;
    QTest::newRow("before the start") << -20.0 << -10.0 << quint64(10) << true;
    QTest::newRow("empty interval") << 5.0 << 5.0 << quint64(10) << true;
    QTest::newRow("no bars") << 0.0 << 10.0 << quint64(0) << true;
    QTest::newRow("NaN end") << 0.0 << kNaN << quint64(10) << true;
    QTest::newRow("NaN start") << kNaN << 10.0 << quint64(10) << true;
    QTest::newRow("at the end: empty, not invalid") << 1000.0 << 2000.0 << quint64(10) << false;
}

void TestBarPyramid::invalidQuery()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(quint64, barCount);
    QFETCH(bool, null);

    const SharedBars result = filledPyramid().bars(from, to, barCount);
    QCOMPARE(!result, null);
    if (result)
        QVERIFY(result->isEmpty());

    // A range of no width has no buckets to divide it into, so even with a sample at 5 the query
    // gives null.
    BarPyramid flat(KavoriId(1), 5, 5, 4000, 3);
    flat.addSample({5, 1});
    flat.buildCoarserLevels();
    QVERIFY(!flat.bars(0, 10, 10));
}

void TestBarPyramid::barsMatchTheSamples()
{
    // Bars of the middle level merge eight buckets: extremes over [i, i+1] of the raw samples.
    const BarPyramid pyramid = filledPyramid();
    const SharedBars bars = pyramid.bars(0, 1000, 1000);
    // The index equals the bar's start only because no bar is empty. Bar 123 covers 123 to 124,
    // which are the samples 1968 to 1983, with x from 123.03125 to 123.96875.
    const LogBar &bar = bars->at(123);
    double lo = qInf(), hi = -qInf();
    for (int i = 123 * 16; i < 124 * 16; ++i) {
        lo = std::min(lo, std::sin(i * 0.01) * 100);
        hi = std::max(hi, std::sin(i * 0.01) * 100);
    }
    QCOMPARE(bar.minPoint.y(), lo);
    QCOMPARE(bar.maxPoint.y(), hi);
    QCOMPARE(bar.points().first().x(), (123 * 16 + 0.5) * 0.0625);
    QCOMPARE(bar.points().last().x(), (124 * 16 - 0.5) * 0.0625);
}

void TestBarPyramid::emptyAndNaNBuckets()
{
    BarPyramid pyramid(KavoriId(3), 0, 1000, 4000, 3);
    pyramid.addSample({10.01, kNaN}); // counted, but no point
    pyramid.addSample({500.01, 4});
    // Both samples fall into finest bucket 8000, since 500.01 / 0.0625 = 8000.16 and 500.02 /
    // 0.0625 = 8000.32, so the tie is settled within one bucket.
    pyramid.addSample({500.02, 4}); // equal y: the first stays the extreme
    pyramid.addSample({kNaN, 9}); // nowhere on the axis: dropped
    pyramid.buildCoarserLevels();

    QCOMPARE(pyramid.levels[2][160].count, 1);
    QCOMPARE(pyramid.levels[0][2000].count, 2);
    QCOMPARE(pyramid.levels[0][2000].minimum.x, 500.01);
    QCOMPARE(pyramid.levels[0][0].count, 0); // merged from empty children only

    const SharedBars bars = pyramid.bars(0, 1000, 16000);
    // The bucket with the NaN sample has a count but no point to draw, so it gives no bar.
    QCOMPARE(bars->size(), 1);
    // The first sample is also the minimum and the maximum, yet it appears once.
    QCOMPARE(bars->first().points(), (QList<QPointF>{{500.01, 4}, {500.02, 4}}));
}

// Samples beyond the range are put into the outermost buckets and not dropped. The end itself
// needs this too: 1000 / 0.0625 = 16000 is one past the last index.
void TestBarPyramid::outOfRangeSamples()
{
    BarPyramid pyramid(KavoriId(3), 0, 1000, 4000, 3);
    pyramid.addSample({-5, 1});
    pyramid.addSample({1000, 2});
    pyramid.addSample({1e300, 3});
    pyramid.addSample({-qInf(), 4});
    QCOMPARE(pyramid.levels[2][0].count, 2);
    QCOMPARE(pyramid.levels[2][15999].count, 2);
}

void TestBarPyramid::sampleAfterTheBuild()
{
    // The finest level takes samples after the build too: a bucket of one sample that gets a
    // second gives both.
    BarPyramid pyramid(KavoriId(3), 0, 1000, 4000, 3);
    pyramid.addSample({100.01, 1});
    pyramid.buildCoarserLevels();
    pyramid.addSample({100.02, 5});
    // 16000 bars are as wide as the finest buckets, so the query reads the level that received the
    // late sample.
    const SharedBars bars = pyramid.bars(0, 1000, 16000);
    QCOMPARE(bars->size(), 1);
    QCOMPARE(bars->first().points(), (QList<QPointF>{{100.01, 1}, {100.02, 5}}));
}

void TestBarPyramid::sparseBucketsGiveTheSameBars_data()
{
    QTest::addColumn<int>("step"); // finest buckets from one sample to the next
    QTest::addColumn<quint64>("barCount");
    QTest::newRow("every bucket, 2048 bars") << 1 << quint64(2048);
    QTest::newRow("every third bucket, 2048 bars") << 3 << quint64(2048);
    QTest::newRow("every third bucket, finest level") << 3 << quint64(16000);
    QTest::newRow("one a word, on its first bit") << 64 << quint64(2048);
    // The samples start at bucket 63, the last bit of the first 64-bit word, and then move down
    // one bit a word: 126 is bit 62 of the second.
    QTest::newRow("one a word, on its last bit") << 63 << quint64(1000);
    QTest::newRow("bars of several words") << 65 << quint64(100);
    QTest::newRow("a few samples, coarsest level") << 1000 << quint64(10);
}

void TestBarPyramid::sparseBucketsGiveTheSameBars()
{
    QFETCH(int, step);
    QFETCH(quint64, barCount);
    // The finest buckets are 0.0625 wide; a sample at each step's bucket centre, one y NaN and
    // three at the ends of the doubles, which leave a bucket of one sample without its extremes.
    const auto y = [&](int i) {
        // The number of the sample, so that the special values fall on real samples whatever the
        // step.
        const int k = i / step;
        return k == 3 ? kNaN
            : k == 5  ? -qInf()
            : k == 7  ? std::numeric_limits<double>::lowest()
            : k == 9  ? std::numeric_limits<double>::max()
                      : std::sin(i * 0.01) * 100;
    };
    BarPyramid pyramid(KavoriId(3), 0, 1000, 4000, 3);
    for (int i = step == 63 ? 63 : 0; i < 16000; i += step)
        pyramid.addSample({(i + 0.5) * 0.0625, y(i)});
    pyramid.buildCoarserLevels();
    // The same pyramid read bucket by bucket and each bucket whole, the empty ones merged in too.
    BarPyramid everyBucket = pyramid;
    // With all bits set no bucket is skipped as empty, and with the single bits cleared none is
    // read as a lone sample. The copy has its own bits, so the pyramid under test keeps the real
    // ones.
    for (std::vector<quint64> &bits : everyBucket.occupied)
        std::fill(bits.begin(), bits.end(), ~quint64(0));
    for (std::vector<quint64> &bits : everyBucket.single)
        std::fill(bits.begin(), bits.end(), 0);

    const SharedBars bars = pyramid.bars(0, 1000, barCount);
    const SharedBars expected = everyBucket.bars(0, 1000, barCount);
    // Two empty results would agree without having tested anything.
    QVERIFY(bars && expected && !expected->isEmpty());
    QCOMPARE(bars->size(), expected->size());
    for (qsizetype i = 0; i < bars->size(); ++i) {
        const LogBar &a = bars->at(i), &b = expected->at(i);
        QVERIFY2(sameBar(a, b), qPrintable(QString::number(i)));
    }
}

// Each row is loaded once sample by sample and once as a whole array, so it needs as many values
// as times.
void TestBarPyramid::storedSamplesAsOneByOne_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QList<double>>("values");
    // The finest buckets of [0, 1000] are 0.0625 wide.
    QList<double> rising, risingValues;
    // 0.0625 / 0.025 gives two or three samples a bucket. The 50 added to each seventh value makes
    // the extremes differ from the first and last points.
    for (int i = 0; i < 40000; ++i) {
        rising.append(i * 0.025);
        risingValues.append(std::sin(i * 0.003) * 100 + (i % 7 == 0 ? 50 : 0));
    }
    QTest::newRow("rising, several a bucket") << rising << risingValues;
    // The times 1.0 and 1.01 share bucket 16, where the lowest value 3 occurs at both; the minimum
    // has to stay at 1.0.
    QTest::newRow("equal times, ties keep the earliest")
        << QList<double>{1.0, 1.0, 1.0, 1.01, 1.01, 2.0} << QList<double>{5, 5, 3, 3, 8, 8};
    QTest::newRow("NaN values count but are no first or last point")
        << QList<double>{1.0, 1.01, 1.02, 1.03, 1.04} << QList<double>{kNaN, 4, kNaN, 2, kNaN};
    QTest::newRow("a bucket of NaN values only") << QList<double>{3.0, 3.01} << QList<double>{kNaN, kNaN};
    // The times leave bucket 80 for buckets 79 and 8 and come back each time, so a bucket must
    // accept more samples after others have been filled.
    QTest::newRow("out of order") << QList<double>{5.0, 5.02, 5.01, 4.99, 5.03, 0.5, 5.04}
                                  << QList<double>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("NaN times are dropped") << QList<double>{1.0, kNaN, 1.01, kNaN, 700.0}
                                           << QList<double>{1, 9, 2, 9, 3};
    QTest::newRow("outside the range and infinite") << QList<double>{-qInf(), -5, 0, 999.99, 1000, 1e300, qInf()}
                                                    << QList<double>{1, 2, 3, 4, 5, 6, 7};
    // The fourth time is the largest double below 0.25 and belongs to bucket 3, while 0.25 itself
    // opens bucket 4.
    QTest::newRow("on the buckets' boundaries")
        << QList<double>{0.0625, 0.125, 0.1875, std::nextafter(0.25, 0.0), 0.25, 62.5, 125.0}
        << QList<double>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("extreme values") << QList<double>{2.0, 2.01, 2.02, 2.03}
                                    << QList<double>{-qInf(), std::numeric_limits<double>::max(),
                                                     std::numeric_limits<double>::lowest(), qInf()};
}

void TestBarPyramid::storedSamplesAsOneByOne()
{
    QFETCH(QList<double>, times);
    QFETCH(QList<double>, values);
    BarPyramid oneByOne(KavoriId(3), 0, 1000, 4000, 3);
    for (qsizetype i = 0; i < times.size(); ++i)
        oneByOne.addSample({times[i], values[i]});
    BarPyramid stored(KavoriId(3), 0, 1000, 4000, 3);
    stored.addStoredSamples(times.constData(), values.constData(), times.size());

    // The finest level as filled, before the build derives anything from it.
    const auto samePoints = [](const BarPoint &a, const BarPoint &b) { return same(a.x, b.x) && same(a.y, b.y); };
    // Returns the index of the first bucket that differs, or -1, so a failed comparison names the
    // bucket.
    const auto compareFinest = [&] {
        const std::vector<BarBucket> &a = stored.levels.back(), &b = oneByOne.levels.back();
        for (size_t i = 0; i < b.size(); ++i) {
            const bool equal = a[i].count == b[i].count && samePoints(a[i].minimum, b[i].minimum)
                && samePoints(a[i].maximum, b[i].maximum) && samePoints(a[i].first, b[i].first)
                && samePoints(a[i].last, b[i].last);
            if (!equal)
                return int(i);
        }
        return -1;
    };
    QCOMPARE(compareFinest(), -1);
    // The bits steer which buckets a query reads and how, so they must agree as well as the
    // buckets.
    QCOMPARE(stored.occupied.back(), oneByOne.occupied.back());
    QCOMPARE(stored.single.back(), oneByOne.single.back());

    stored.buildCoarserLevels();
    oneByOne.buildCoarserLevels();
    // From bars one finest bucket wide to bars of 100 units, so that merged buckets are compared
    // too.
    for (quint64 barCount : {quint64(16000), quint64(2048), quint64(10)}) {
        const SharedBars a = stored.bars(0, 1000, barCount), b = oneByOne.bars(0, 1000, barCount);
        QVERIFY(a && b);
        QCOMPARE(a->size(), b->size());
        for (qsizetype i = 0; i < a->size(); ++i)
            QVERIFY2(sameBar(a->at(i), b->at(i)), qPrintable(QString::number(i)));
    }
}

QTEST_GUILESS_MAIN(TestBarPyramid)
#include "tst_barpyramid.moc"
