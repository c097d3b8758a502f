/*
 * Checks that the aggregate is the sum of each progress times its weight, and when the change
 * signals fire. A new weight waits for the next progress change before it counts.
 */
#include "progressbaraggregator.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

class TestProgressBarAggregator : public QObject
{
    Q_OBJECT

private slots:
    void weightedSum_data();
    void weightedSum();
    void changesAndWeights();
};

void TestProgressBarAggregator::weightedSum_data()
{
    QTest::addColumn<float>("file");
    QTest::addColumn<float>("bars");
    QTest::addColumn<float>("aggregate");
    QTest::newRow("file only") << 1.0f << 0.0f << 0.2f;
    // 0.2 × 0.5 + 0.8 × 0.25 = 0.1 + 0.2 = 0.3.
    QTest::newRow("halfway") << 0.5f << 0.25f << 0.3f;
    QTest::newRow("bars half") << 1.0f << 0.5f << 0.6f;
    QTest::newRow("done is exactly 1") << 1.0f << 1.0f << 1.0f;
    QTest::newRow("not clamped") << 2.0f << -1.0f << 0.2f * 2.0f + 0.8f * -1.0f;
}

void TestProgressBarAggregator::weightedSum()
{
    QFETCH(float, file);
    QFETCH(float, bars);
    QFETCH(float, aggregate);
    ProgressBarAggregator progress;
    progress.setWeight(0, 0.2f);
    progress.setWeight(1, 0.8f);
    progress.set_progress0(file);
    progress.set_progress1(bars);
    QCOMPARE(progress.aggregateProgress(), aggregate);
    // QCOMPARE allows a small tolerance for floats, so the finished state is also compared
    // exactly.
    if (aggregate == 1.0f)
        QVERIFY(progress.aggregateProgress() == 1.0f);
}

void TestProgressBarAggregator::changesAndWeights()
{
    ProgressBarAggregator progress;
    QSignalSpy aggregate(&progress, &ProgressBarAggregator::aggregateProgressChanged);
    QSignalSpy third(&progress, &ProgressBarAggregator::progress2Changed);
    progress.setWeight(0, 0.2f);
    progress.setWeight(1, 0.8f);
    progress.setWeight(5, 1.0f);
    progress.setWeight(-1, 1.0f);

    QVERIFY(!progress.set_progress0(0));
    QVERIFY(progress.set_progress2(0.7f)); // weight 0: its own signal only
    QCOMPARE(third.size(), 1);
    QCOMPARE(aggregate.size(), 0);

    progress.setWeight(0, 0.5f); // takes effect at the next change
    QCOMPARE(aggregate.size(), 0);
    QVERIFY(progress.set_progress0(1));
    // Progress 0 contributes 0.5 × 1 and the others nothing; with the old weight the sum would be
    // 0.2.
    QCOMPARE(progress.aggregateProgress(), 0.5f);

    QVERIFY(progress.set_progress1(qQNaN()));
    QVERIFY(std::isnan(progress.aggregateProgress()));
    QVERIFY(progress.set_progress1(qQNaN())); // NaN never equals the stored NaN
    const qsizetype before = aggregate.size();
    // Weight 0 adds nothing to the sum, but the sum is NaN and so differs from itself, and the
    // aggregate signal fires again.
    progress.set_progress3(0.1f);
    QCOMPARE(aggregate.size(), before + 1);

    QVERIFY(progress.setProperty("progress4", 0.25f));
    QCOMPARE(progress.property("progress4").toFloat(), 0.25f);
}

QTEST_GUILESS_MAIN(TestProgressBarAggregator)
#include "tst_progressbaraggregator.moc"
