/*
 * Checks LogBar, which reduces the samples of a bucket to at most four points and keeps an x
 * range, the extremes and a middle value beside them. The tests build bars from buckets or point
 * by point, then shift, edit and convert them and check that range and extremes follow where they
 * should and that copies stay as they were. The last ones cover the functions that work on whole
 * lists of bars, including the cursor that walks through their points.
 */
#include "analysisfixtures.h"
#include "barbucket.h"
#include "logbar.h"

#include <QTest>

#include <cmath>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

BarBucket bucketOf(const QList<QPointF> &samples)
{
    BarBucket bucket;
    for (const QPointF &s : samples)
        bucket.addSample(BarPoint{s.x(), s.y()});
    return bucket;
}

// NaN is unequal to itself, so a plain comparison would reject two points that both have a NaN
// value. Here NaN matches NaN; other numbers must be exactly equal.
bool samePoint(const QPointF &a, const QPointF &b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

} // namespace

class TestLogBar : public QObject
{
    Q_OBJECT

private slots:
    void fromBucket_data();
    void fromBucket();
    void fromSamplesWithNaNx();
    void addPointKeepsFirstOfEqualExtremes();
    void offsets();
    void setPointAtKeepsOtherCopies();
    void mapXMovesTheRangeWithThePoints();
    void conversions_data();
    void conversions();
    void sharedListOperations();
    void pointAccess();
    void cursor_data();
    void cursor();
};

// A bucket hands over its first, minimum, maximum and last sample. The bar orders them by x and
// drops a point equal to its neighbour, so one sample that fills several roles appears once.
void TestLogBar::fromBucket_data()
{
    QTest::addColumn<QList<QPointF>>("samples");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("xStart");
    QTest::addColumn<double>("xEnd");

    QTest::newRow("first is minimum: one point for both")
        << QList<QPointF>{{1, 1}, {2, 5}, {3, 3}} << QList<QPointF>{{1, 1}, {2, 5}, {3, 3}} << 0.0 << 10.0;
    QTest::newRow("single sample") << QList<QPointF>{{4, 2}} << QList<QPointF>{{4, 2}} << 0.0 << 10.0;
    // First and last are judged by x, and a later sample with the same x does not replace the
    // earlier one. So (5, 3) is both first and last, and it appears twice because the extremes
    // stand between.
    QTest::newRow("equal x: first, minimum, maximum, last")
        << QList<QPointF>{{5, 3}, {5, 1}, {5, 9}} << QList<QPointF>{{5, 3}, {5, 1}, {5, 9}, {5, 3}} << 0.0 << 10.0;
    // (3, 2) is neither an end nor an extreme and is lost, while (4, 7) is both maximum and last
    // and appears once.
    QTest::newRow("equal point not adjacent is kept")
        << QList<QPointF>{{1, 2}, {2, 0}, {3, 2}, {4, 7}} << QList<QPointF>{{1, 2}, {2, 0}, {4, 7}} << 0.0 << 10.0;
    // The bar is asked to span 0 to 10, but its range must still cover its points, so it grows to
    // -2 and 12.
    QTest::newRow("samples outside widen the range")
        << QList<QPointF>{{-2, 1}, {12, 3}} << QList<QPointF>{{-2, 1}, {12, 3}} << -2.0 << 12.0;
    // The sample that arrived first, (8, 1), has the greatest x and becomes the last point.
    QTest::newRow("arrival order is not x order") << QList<QPointF>{{8, 1}, {2, 4}, {5, 9}, {3, -1}}
                                                  << QList<QPointF>{{2, 4}, {3, -1}, {5, 9}, {8, 1}} << 0.0 << 10.0;
}

void TestLogBar::fromBucket()
{
    QFETCH(QList<QPointF>, samples);
    QFETCH(QList<QPointF>, points);
    QFETCH(double, xStart);
    QFETCH(double, xEnd);

    const LogBar bar(bucketOf(samples), 0, 10);
    QCOMPARE(bar.points(), points);
    QCOMPARE(bar.xStart, xStart);
    QCOMPARE(bar.xEnd, xEnd);
    // The extremes are worked out again from the expected points, which works because minimum and
    // maximum are always among the kept points.
    double lo = points.first().y(), hi = lo;
    for (const QPointF &p : points) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    QCOMPARE(bar.minPoint.y(), lo);
    QCOMPARE(bar.maxPoint.y(), hi);
    QCOMPARE(bar.midValue, (lo + hi) / 2);
    QCOMPARE(bar.xOffset, 0.0);
}

void TestLogBar::fromSamplesWithNaNx()
{
    const QPointF none(kNaN, kNaN);
    // A NaN x marks a sample as absent. With all four absent the bar has no points but keeps the
    // range it was given, and its middle value is NaN because there are no extremes to average.
    const LogBar empty = LogBar::fromSamples(none, none, none, none, 2, 3);
    QCOMPARE(empty.pointCount(), 0);
    QCOMPARE(empty.xStart, 2.0);
    QCOMPARE(empty.xEnd, 3.0);
    QVERIFY(std::isnan(empty.midValue));

    // A bucket that took only NaN values has no point at all.
    QCOMPARE(LogBar(bucketOf({{1, kNaN}, {2, kNaN}}), 0, 10).pointCount(), 0);
}

void TestLogBar::addPointKeepsFirstOfEqualExtremes()
{
    LogBar bar;
    // The first point of a fresh bar sets the range and both extremes, so there is no leftover
    // start value that could win over it.
    bar.addPoint({3, 7});
    QCOMPARE(bar.xStart, 3.0);
    QCOMPARE(bar.xEnd, 3.0);
    QCOMPARE(bar.minPoint, QPointF(3, 7));
    QCOMPARE(bar.maxPoint, QPointF(3, 7));
    QCOMPARE(bar.midValue, 7.0);

    // (6, 1) and (8, 9) only equal an extreme already found and do not replace it. The NaN point
    // at x 9 leaves the extremes alone, yet it is stored and widens the range to 9.
    bar.addPoints({{4, 7}, {5, 1}, {6, 1}, {1, 9}, {8, 9}, {9, kNaN}});
    QCOMPARE(bar.minPoint, QPointF(5, 1));
    QCOMPARE(bar.maxPoint, QPointF(1, 9));
    QCOMPARE(bar.midValue, 5.0);
    QCOMPARE(bar.xStart, 1.0);
    QCOMPARE(bar.xEnd, 9.0);
    QCOMPARE(bar.pointCount(), 7);
}

void TestLogBar::offsets()
{
    LogBar bar(bucketOf({{1, 4}, {2, 0}, {3, 8}}), 0, 4);
    const LogBar original = bar;

    bar.setXOffset(0);
    bar.moveBy(0);
    QCOMPARE(bar.points(), original.points());

    // moveBy() adds to the offset and setXOffset() replaces it, so two moves of 2.5 must equal one
    // offset of 5. The range 0 to 4 then becomes 5 to 9.
    bar.moveBy(2.5);
    bar.moveBy(2.5);
    LogBar direct = original;
    direct.setXOffset(5);
    QCOMPARE(bar.points(), direct.points());
    QCOMPARE(bar.xOffset, 5.0);
    QCOMPARE(bar.xStart, 5.0);
    QCOMPARE(bar.xEnd, 9.0);
    QCOMPARE(bar.minPoint, QPointF(7, 0));
    QCOMPARE(bar.maxPoint, QPointF(8, 8));
    QCOMPARE(bar.points(), (QList<QPointF>{{6, 4}, {7, 0}, {8, 8}}));
    QCOMPARE(bar.midValue, original.midValue);

    // Setting the offset to 0 brings back the original points, so the shift is not lost in the
    // stored positions.
    bar.setXOffset(0);
    QCOMPARE(bar.points(), original.points());
}

void TestLogBar::setPointAtKeepsOtherCopies()
{
    LogBar bar(bucketOf({{1, 4}, {2, 0}}), 0, 4);
    bar.setPointAt(0, {0.5, 4});
    QCOMPARE(*bar.pointAt(0), QPointF(0.5, 4));

    bar.setXOffset(5);
    const LogBar copy = bar;
    // The x passed in is without the offset: 10 is stored and reads back as 10 + 5 = 15. The copy
    // made just before still reads 0.5 + 5 = 5.5.
    bar.setPointAt(0, {10, 1});
    QCOMPARE(*bar.pointAt(0), QPointF(15, 1));
    QCOMPARE(*copy.pointAt(0), QPointF(5.5, 4));
    // Range and extremes are left for the caller.
    QCOMPARE(bar.xStart, copy.xStart);
    QCOMPARE(bar.minPoint, copy.minPoint);
    QCOMPARE(bar.maxPoint, copy.maxPoint);
    QCOMPARE(bar.midValue, copy.midValue);
}

// A new x quantity (log time to distance driven) moves the range and the extremes with the
// points: a view that skips bars by their range must find the bar where its points are.
void TestLogBar::mapXMovesTheRangeWithThePoints()
{
    LogBar bar(bucketOf({{1000, 4}, {2000, 0}, {3000, 8}}), 0, 4000);
    const LogBar copy = bar;
    // The function is applied to both ends of the range as well, so the end goes from 4000 to 40
    // although no point lies there.
    bar.mapX([](double time) { return time / 100; });
    QCOMPARE(bar.points(), (QList<QPointF>{{10, 4}, {20, 0}, {30, 8}}));
    QCOMPARE(bar.xStart, 0.0);
    QCOMPARE(bar.xEnd, 40.0);
    QCOMPARE(bar.minPoint, QPointF(20, 0));
    QCOMPARE(bar.maxPoint, QPointF(30, 8));
    QCOMPARE(bar.midValue, copy.midValue);
    QCOMPARE(copy.points().first(), QPointF(1000, 4));
}

// Columns a, b and c are passed to applyUnitConversion() as they stand, which gives (y + a) * b +
// c. For applyScaleAndOffset() a is the factor and b the offset, and c is not used.
void TestLogBar::conversions_data()
{
    QTest::addColumn<bool>("unit");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");

    const QList<double> same{2, -1, 5, kNaN};
    QTest::newRow("unit identity") << true << 0.0 << 1.0 << 0.0 << same << -1.0 << 5.0;
    // Adding 1e-13 to 2 would change the double, and the comparison is exact, so this row passes
    // only if a nearly neutral conversion is skipped.
    QTest::newRow("scale identity within tolerance") << false << 1.0 << 1e-13 << 0.0 << same << -1.0 << 5.0;
    // For y = 2 this is (2 + 1) * 2 + 3 = 9.
    QTest::newRow("unit pre, multiplier, post")
        << true << 1.0 << 2.0 << 3.0 << QList<double>{9, 3, 15, kNaN} << 3.0 << 15.0;
    QTest::newRow("scale and offset") << false << 3.0 << -2.0 << 0.0 << QList<double>{4, -5, 13, kNaN} << -5.0 << 13.0;
    // Under negation the old maximum 5 becomes the minimum -5 and the old minimum -1 the maximum
    // 1; without a swap, the minimum would lie above the maximum.
    QTest::newRow("unit negation swaps extremes")
        << true << 0.0 << -1.0 << 0.0 << QList<double>{-2, 1, -5, kNaN} << -5.0 << 1.0;
    QTest::newRow("scale negation swaps extremes")
        << false << -1.0 << 0.0 << 0.0 << QList<double>{-2, 1, -5, kNaN} << -5.0 << 1.0;
}

void TestLogBar::conversions()
{
    QFETCH(bool, unit);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(QList<double>, ys);
    QFETCH(double, minY);
    QFETCH(double, maxY);

    LogBar bar = barOf({{0, 2}, {1, -1}, {2, 5}, {3, kNaN}});
    if (unit)
        bar.applyUnitConversion(a, b, c);
    else
        bar.applyScaleAndOffset(a, b);
    for (int i = 0; i < ys.size(); ++i)
        QVERIFY2(samePoint(*bar.pointAt(i), QPointF(i, ys[i])), qPrintable(QString::number(i)));
    QCOMPARE(bar.minPoint.y(), minY);
    QCOMPARE(bar.maxPoint.y(), maxY);
    QCOMPARE(bar.midValue, (minY + maxY) / 2);
}

void TestLogBar::sharedListOperations()
{
    auto bars = std::make_shared<QList<LogBar>>(QList<LogBar>{barOf({{1, 1}}), barOf({{2, 4}})});
    const SharedBars holder = bars;
    // The snapshot is a copy of the list, while holder points to the same list. The changes must
    // show in holder and not in the snapshot.
    const QList<LogBar> snapshot = *bars;

    // The second bar goes from (2, 4) to x 12 by the offset and to 4 * 2 + 1 = 9 by the scale; the
    // unit conversion that follows is neutral.
    setLogBarsXOffset(bars, 10);
    applyLogBarsScaleAndOffset(bars, 2, 1);
    applyLogBarsUnitConversion(bars, 0, 1, 0);
    QCOMPARE(holder->at(1).points(), (QList<QPointF>{{12, 9}}));
    QCOMPARE(snapshot.at(1).points(), (QList<QPointF>{{2, 4}}));

    // A null list is accepted by the three functions and left alone.
    setLogBarsXOffset(nullptr, 1);
    applyLogBarsScaleAndOffset(nullptr, 2, 1);
    applyLogBarsUnitConversion(nullptr, 1, 2, 3);

    QCOMPARE(totalLogBarPointCount({}), 0);
    QCOMPARE(totalLogBarPointCount({barOf({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), barOf({{0, 0}}), LogBar()}), 5);
}

void TestLogBar::pointAccess()
{
    const LogBar bar = barOf({{0, 1}, {1, 2}});
    // An index outside the points gives a null pointer, so callers must check before they read.
    QVERIFY(!bar.pointAt(-1));
    QVERIFY(!bar.pointAt(2));
    QCOMPARE(*bar.pointAt(1), QPointF(1, 2));
}

void TestLogBar::cursor_data()
{
    QTest::addColumn<QList<int>>("pointsPerBar");
    QTest::addColumn<int>("endBar");

    QTest::newRow("empty list") << QList<int>{} << 0;
    QTest::newRow("2, 0, 3") << QList<int>{2, 0, 3} << 3;
    QTest::newRow("leading bars without points") << QList<int>{0, 0, 1} << 3;
    QTest::newRow("only bars without points") << QList<int>{0, 0} << 2;
}

void TestLogBar::cursor()
{
    QFETCH(QList<int>, pointsPerBar);
    QFETCH(int, endBar);

    QList<LogBar> bars;
    QList<QPointF> expected;
    for (int b = 0; b < pointsPerBar.size(); ++b) {
        LogBar bar;
        for (int p = 0; p < pointsPerBar[b]; ++p) {
            // x counts up across the bars and y is the index of the bar, so a skipped, repeated or
            // misplaced point shows in the comparison.
            bar.addPoint({double(expected.size()), double(b)});
            expected.append(bar.points().constLast());
        }
        bars.append(bar);
    }
    LogBarCursor cursor;
    QList<QPointF> seen;
    while (const QPointF *p = nextLogBarPoint(bars, cursor))
        seen.append(*p);
    QCOMPARE(seen, expected);
    // At the end the cursor stands one past the last bar with point 0, also when trailing or
    // leading bars are empty. Asking again returns null once more.
    QCOMPARE(cursor.bar, endBar);
    QCOMPARE(cursor.point, 0);
    QVERIFY(!nextLogBarPoint(bars, cursor));
}

QTEST_GUILESS_MAIN(TestLogBar)
#include "tst_logbar.moc"
