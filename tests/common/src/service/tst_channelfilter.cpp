/*
 * Feeds ChannelFilter scripted samples and checks each returned value. A data row is a list of
 * steps run in order through one fresh filter, so a later step's expected value depends on the
 * state the earlier ones left. The reset test calls the filter directly, because a list of samples
 * cannot express clearing it.
 */
#include "channelfilter.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// One call to the filter and its answer. The numbers fit timestamps in milliseconds and tau in
// seconds: 100 ms against 0.1 s weighs the new sample by 0.1 / (0.1 + 0.1) = 0.5.
struct Step
{
    quint32 channel;
    quint64 timestamp;
    double value;
    double tau;
    double expected;
};

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Lets a whole list of steps travel as one test data column.
Q_DECLARE_METATYPE(QList<Step>)

class TestChannelFilter : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
    void reset();
};

// Each row is one filter's life: samples in order, with what each returns.
void TestChannelFilter::sequence_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // 5 then 10 gives 5 + 0.5 * 5 = 7.5. A repeated or earlier time passes the sample through and
    // makes it the new state: after 8 at 1050, the 2 at 1150 gives 5.
    QTest::newRow("first, smoothed, same time, earlier time") << QList<Step>{{1, 1000, 5.0, 0.1, 5.0},
                                                                             {1, 1100, 10.0, 0.1, 7.5},
                                                                             {1, 1100, 3.0, 0.1, 3.0},
                                                                             {1, 1050, 8.0, 0.1, 8.0},
                                                                             {1, 1150, 2.0, 0.1, 5.0}};
    QTest::newRow("NaN on a new channel leaves no state")
        << QList<Step>{{1, 1000, notANumber, 0.1, notANumber}, {1, 1100, 4.0, 0.1, 4.0}, {1, 1200, 8.0, 0.1, 6.0}};
    // The last step still measures from 5 at time 1000, hence 7.5; had a non-finite sample been
    // stored, it would have spoiled the result.
    QTest::newRow("NaN and infinities keep the state") << QList<Step>{{1, 1000, 5.0, 0.1, 5.0},
                                                                      {1, 1050, notANumber, 0.1, notANumber},
                                                                      {1, 1060, infinity, 0.1, infinity},
                                                                      {1, 1070, -infinity, 0.1, -infinity},
                                                                      {1, 1100, 10.0, 0.1, 7.5}};
    QTest::newRow("time 0 is no sample yet")
        << QList<Step>{{1, 0, 4.0, 0.1, 4.0}, {1, 100, 6.0, 0.1, 6.0}, {1, 200, 8.0, 0.1, 7.0}};
    // The last step starts from 10 at 1100, so 20 gives 15; a state left at the first sample would
    // give another value.
    QTest::newRow("tau 0 passes, the state follows")
        << QList<Step>{{1, 1000, 5.0, 0, 5.0}, {1, 1100, 10.0, 0, 10.0}, {1, 1200, 20.0, 0.1, 15.0}};
    QTest::newRow("tau -1 passes") << QList<Step>{{1, 1000, 5.0, -1, 5.0}, {1, 1100, 10.0, -1, 10.0}};
    QTest::newRow("tau NaN passes") << QList<Step>{{1, 1000, 5.0, notANumber, 5.0}, {1, 1100, 10.0, notANumber, 10.0}};
    QTest::newRow("channels are independent") << QList<Step>{{1, 1000, 5.0, 0.1, 5.0},
                                                             {2, 1000, 100.0, 0.1, 100.0},
                                                             {2, 1100, 0.0, 0.1, 50.0},
                                                             {1, 1100, 10.0, 0.1, 7.5},
                                                             {0xFFFFFFFF, 1100, -1.0, 0.1, -1.0}};
}

void TestChannelFilter::sequence()
{
    QFETCH(QList<Step>, steps);
    ChannelFilter filter;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        const double got = filter.filter(s.channel, s.timestamp, s.value, s.tau);
        // NaN does not equal itself and needs its own test. Exact comparison works for the rest
        // because the weights come out as one half.
        const bool same = std::isnan(s.expected) ? std::isnan(got) : got == s.expected;
        QVERIFY2(same, qPrintable(QStringLiteral("step %1: %2, expected %3").arg(i).arg(got).arg(s.expected)));
    }
}

void TestChannelFilter::reset()
{
    ChannelFilter filter;
    filter.filter(1, 1000, 5.0, 0.1);
    filter.filter(2, 1000, 5.0, 0.1);
    filter.reset();
    // Without the reset this would be 7.5. The last check below gives 15, so filtering starts
    // again from the first sample after the reset.
    QCOMPARE(filter.filter(1, 1100, 10.0, 0.1), 10.0);
    QCOMPARE(filter.filter(2, 1100, 20.0, 0.1), 20.0);
    QCOMPARE(filter.filter(1, 1200, 20.0, 0.1), 15.0);
}

QTEST_GUILESS_MAIN(TestChannelFilter)
#include "tst_channelfilter.moc"
