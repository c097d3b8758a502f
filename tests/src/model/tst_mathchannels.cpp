/*
 * Checks two ways of reading a MathChannels: finding the samples on either side of an x, and
 * walking several channels as one time-ordered stream. Both tests fill a fresh object through
 * setSamples, and the stream is positioned with seek before nextSample is called.
 */
#include "mathchannels.h"

#include <QTest>

class TestMathChannels : public QObject
{
    Q_OBJECT

private slots:
    void neighbours_data();
    void neighbours();
    void mergedReading();
};

void TestMathChannels::neighbours_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<double>("previous");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<double>("next");

    QTest::newRow("before the first") << 5.0 << false << 0.0 << true << 10.0;
    // A sample exactly at x counts as the previous one and next is strictly later, so x = 10 gives
    // 10 and 20.
    QTest::newRow("at the first") << 10.0 << true << 10.0 << true << 20.0;
    QTest::newRow("between") << 25.0 << true << 20.0 << true << 30.0;
    QTest::newRow("at the last") << 30.0 << true << 30.0 << false << 0.0;
    QTest::newRow("after the last") << 99.0 << true << 30.0 << false << 0.0;
    QTest::newRow("NaN") << qQNaN() << false << 0.0 << false << 0.0;
}

void TestMathChannels::neighbours()
{
    QFETCH(double, x);
    QFETCH(bool, hasPrevious);
    QFETCH(double, previous);
    QFETCH(bool, hasNext);
    QFETCH(double, next);

    MathChannels channels;
    channels.setSamples({{KavoriId(1), {{10, 1}, {20, 2}, {30, 3}}}, {KavoriId(2), {}}});
    const MathSampleNeighbours n = channels.neighboursAt(KavoriId(1), x);
    QCOMPARE(n.hasPrevious, hasPrevious);
    QCOMPARE(n.hasNext, hasNext);
    if (hasPrevious)
        QCOMPARE(n.previous.x(), previous);
    if (hasNext)
        QCOMPARE(n.next.x(), next);

    // Channel 2 was given an empty sample list and channel 3 was not set at all; both must report
    // no neighbours.
    for (KavoriId none : {KavoriId(2), KavoriId(3)}) {
        const MathSampleNeighbours empty = channels.neighboursAt(none, x);
        QVERIFY(!empty.hasPrevious && !empty.hasNext);
    }
}

void TestMathChannels::mergedReading()
{
    MathChannels channels;
    channels.setSamples({{KavoriId(9), {{0, 90}, {10, 91}, {20, 92}}},
                         {KavoriId(4), {{5, 40}, {10, 41}, {30, 42}}},
                         {KavoriId(6), {{1, 60}}}});
    // From the last sample at or before 10; channel 6 has nothing after 10 and takes no part.
    channels.seek({KavoriId(9), KavoriId(4), KavoriId(6), KavoriId(7)}, 10, 20);
    QList<QPair<KavoriId, double>> read;
    for (MergedSample s = channels.nextSample(); s.valid; s = channels.nextSample())
        read.append({s.channelId, s.time});
    // Both channels have a sample at 10, and id 4 comes before id 9 although 9 was listed first.
    // The end time 20 is included, while channel 4's sample at 30 is not.
    QCOMPARE(read, (QList<QPair<KavoriId, double>>{{KavoriId(4), 10}, {KavoriId(9), 10}, {KavoriId(9), 20}}));
}

QTEST_GUILESS_MAIN(TestMathChannels)
#include "tst_mathchannels.moc"
