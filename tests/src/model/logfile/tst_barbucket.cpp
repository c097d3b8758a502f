/*
 * Checks how a bucket gathers samples and other buckets into its extremes, its ends and its count.
 * Buckets are reset and then given samples in list order, and a bucket is compared as one line of
 * text, so one comparison covers the points and the count together.
 */
#include "barbucket.h"

#include <QTest>

#include <cmath>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString text(const BarPoint &p)
{
    return QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
}

// minimum, maximum, first, last and count as one line.
QString summary(const BarBucket &b)
{
    return QStringList{text(b.minimum), text(b.maximum), text(b.first), text(b.last), QString::number(b.count)}.join(
        QLatin1Char(' '));
}

BarBucket filled(const QList<BarPoint> &samples)
{
    BarBucket b;
    b.reset();
    for (const BarPoint &p : samples)
        b.addSample(p);
    return b;
}

} // namespace

class TestBarBucket : public QObject
{
    Q_OBJECT

private slots:
    void addSample_data();
    void addSample();
    void merge();
    void invalidAndSaturatedCounts();
};

void TestBarBucket::addSample_data()
{
    QTest::addColumn<QList<BarPoint>>("samples");
    QTest::addColumn<QString>("expected");
    // A reset bucket counts -999, not 0, and its extremes start at the far ends of the double
    // range, so the first real value replaces both.
    QTest::newRow("empty") << QList<BarPoint>{} << "(nan,1.79769e+308) (nan,-1.79769e+308) (nan,nan) (nan,nan) -999";
    QTest::newRow("one") << QList<BarPoint>{{2, 5}} << "(2,5) (2,5) (2,5) (2,5) 1";
    QTest::newRow("ties keep the earlier") << QList<BarPoint>{{1, 3}, {2, 3}} << "(1,3) (1,3) (1,3) (2,3) 2";
    // The sample at x 3 arrives second yet becomes the first, and x 5 stays the last.
    QTest::newRow("first by x, not arrival") << QList<BarPoint>{{5, 1}, {3, 2}} << "(5,1) (3,2) (3,2) (5,1) 2";
    // A NaN value takes the count from -999 to 1 but leaves the points as reset.
    QTest::newRow("NaN counts only") << QList<BarPoint>{{4, NaN}}
                                     << "(nan,1.79769e+308) (nan,-1.79769e+308) (nan,nan) (nan,nan) 1";
}

void TestBarBucket::addSample()
{
    QFETCH(QList<BarPoint>, samples);
    QFETCH(QString, expected);
    QCOMPARE(summary(filled(samples)), expected);
}

void TestBarBucket::merge()
{
    BarBucket coarse;
    coarse.reset();
    coarse.width = 7;
    BarBucket empty;
    empty.reset();
    coarse.merge(empty);
    // Merging an empty bucket turns the reset count into 0.
    QCOMPARE(coarse.count, 0);
    coarse.merge(filled({{3, 1}, {4, 9}, {5, 4}}));
    coarse.merge(filled({{1, 9}, {2, 0}}));
    // Counts add up to 3 + 2. Both sides reach 9, and (4,9), merged first, stays the maximum.
    QCOMPARE(summary(coarse), QStringLiteral("(2,0) (4,9) (1,9) (5,4) 5"));
    QCOMPARE(coarse.width, 7.0);
}

void TestBarBucket::invalidAndSaturatedCounts()
{
    BarBucket invalid;
    invalid.reset();
    invalid.count = BarBucket::kInvalid;
    const QString before = summary(invalid);
    invalid.addSample({1, 1});
    invalid.merge(filled({{1, 1}}));
    QCOMPARE(summary(invalid), before);

    BarBucket seven = filled({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
    const QString points = summary(seven).section(QLatin1Char(' '), 0, 3);
    // An invalid bucket passes on its count, while the points gathered so far stay.
    seven.merge(invalid);
    QCOMPARE(seven.count, BarBucket::kInvalid);
    QCOMPARE(summary(seven).section(QLatin1Char(' '), 0, 3), points);

    BarBucket full = filled({{1, 1}});
    full.count = std::numeric_limits<qint32>::max();
    // The count stays at the largest qint32, where one more would overflow.
    full.addSample({2, 2});
    QCOMPARE(full.count, std::numeric_limits<qint32>::max());
    full.merge(filled({{3, 3}}));
    QCOMPARE(full.count, std::numeric_limits<qint32>::max());
}

QTEST_GUILESS_MAIN(TestBarBucket)
#include "tst_barbucket.moc"
