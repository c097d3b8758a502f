/*
 * Checks two ways of reading samples back from a log, record by record and merged over several
 * channels, against one small fixture. The fixture is written once to a temporary directory, and
 * each test opens it into a LogFile of its own, so emptying or extending the series store in one
 * test does not reach another. Both walk overloads turn what a query yields into strings such as
 * 1@30000=3 (channel, time in microseconds, value), so that order, times and values are compared
 * together.
 */
#include "logfile.h"
#include "logfilequery.h"
#include "logfixtures.h"
#include "multichannelquery.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Channel 1 every 10 ms from 0 to 100 ms with values 0..10; channel 2 at 0, 50 and 100 ms,
// written ahead of channel 1 at 50 ms.
QList<FixtureRecord> fixture()
{
    // The reversed pair at i = 5 makes file order differ from channel order at one instant, which
    // lets the tests tell a walk over the records from a merge of series.
    QList<FixtureRecord> records;
    for (int i = 0; i <= 10; ++i) {
        if (i % 5 == 0 && i == 5)
            records.append({50000, 2, 105});
        records.append({quint64(i) * 10000, 1, double(i)});
        if (i % 5 == 0 && i != 5)
            records.append({quint64(i) * 10000, 2, 100.0 + i});
    }
    return records;
}

QString text(quint32 id, double time, double value)
{
    // The cast drops any fraction of a microsecond and keeps long times out of exponent form: as a
    // double, 1000000 would print as 1e+06.
    return QStringLiteral("%1@%2=%3").arg(id).arg(qint64(time)).arg(value);
}

QStringList walk(LogFileQuery &query)
{
    QStringList out;
    for (auto it = query.begin(); it != query.end(); ++it)
        out << text(it->id, it->timestamp, it->value);
    return out;
}

// Uses the query up: once next() has given an empty result, a second walk over the same query
// yields nothing.
QStringList walk(MultiChannelQuery &query)
{
    QStringList out;
    while (const auto s = query.next())
        out << text(s->channel, s->time, s->value);
    return out;
}

QList<KavoriId> ids(std::initializer_list<KavoriId::Raw> raw)
{
    QList<KavoriId> out;
    for (KavoriId::Raw r : raw)
        out << KavoriId(r);
    return out;
}

} // namespace

class TestMultiChannelQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordQuery_data();
    void recordQuery();
    void recordQueryFilterForm();
    void bothModes_data();
    void bothModes();
    void setFormOrdersByIdAndEndsForGood();
    void cursorsKeepTheirLists();

private:
    void open(LogFile &log, bool seriesMode);
    QTemporaryDir m_dir;
    QString m_path;
};

void TestMultiChannelQuery::initTestCase()
{
    m_path = writeFixture(m_dir, QStringLiteral("q.klo"), compressedStream(fixture()));
}

void TestMultiChannelQuery::open(LogFile &log, bool seriesMode)
{
    QCOMPARE(log.open(m_path), LogFileNoError);
    // With the store emptied, a MultiChannelQuery has to take its samples from the records; the
    // rows named "records:" run this way.
    if (!seriesMode)
        log.series().clear();
}

void TestMultiChannelQuery::recordQuery_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<quint32>("channel");
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QStringList>("expected");
    // Five samples of channel 1 lie in the range, values 3 to 7, and the limit keeps the first
    // two. A limit of 0, as in later rows, means no limit.
    QTest::newRow("limit 2 of 5") << 30000.0 << 70000.0 << 1u << 2ull << QStringList{"1@30000=3", "1@40000=4"};
    // Channel 1 has seven records in this range; counted against the limit, they would use it up
    // before channel 2's sample at 50 ms.
    QTest::newRow("other channels do not count")
        << 0.0 << 60000.0 << 2u << 2ull << QStringList{"2@0=100", "2@50000=105"};
    QTest::newRow("negative start, end past the log")
        << -5.0 << 1e9 << 2u << 0ull << QStringList{"2@0=100", "2@50000=105", "2@100000=110"};
    QTest::newRow("end time included") << 85000.0 << 100000.0 << 1u << 0ull << QStringList{"1@90000=9", "1@100000=10"};
    QTest::newRow("start equals end") << 50000.0 << 50000.0 << 1u << 0ull << QStringList{"1@50000=5"};
    QTest::newRow("inverted") << 60000.0 << 50000.0 << 1u << 0ull << QStringList{};
    QTest::newRow("after the end") << 100001.0 << 200000.0 << 1u << 0ull << QStringList{};
    QTest::newRow("NaN start") << NaN << 200000.0 << 1u << 0ull << QStringList{};
}

void TestMultiChannelQuery::recordQuery()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(quint32, channel);
    QFETCH(qulonglong, limit);
    QFETCH(QStringList, expected);
    LogFile log;
    open(log, true);
    LogFileQuery query(&log, start, end, KavoriId(channel), limit);
    QCOMPARE(walk(query), expected);
}

void TestMultiChannelQuery::recordQueryFilterForm()
{
    LogFile log;
    open(log, true);
    // The first record past the end stops the walk although later ones would match.
    LogFileQuery query(&log, 40000, 55000, [](LogMessage &m) { return m.value > 4; });
    // 1@40000=4 is in range but fails 4 > 4. 1@60000=6 would pass the filter but lies past 55000.
    QCOMPARE(walk(query), (QStringList{"2@50000=105", "1@50000=5"}));
    // An empty filter yields nothing rather than everything, just like a query built without a
    // log.
    LogFileQuery empty(&log, 0, 1e6, LogFileQuery::Filter());
    QVERIFY(empty.begin() == empty.end());
    LogFileQuery none;
    QVERIFY(none.begin() == none.end());
}

void TestMultiChannelQuery::bothModes_data()
{
    QTest::addColumn<bool>("series");
    QTest::addColumn<QList<KavoriId>>("channels");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<QStringList>("expected");
    for (bool series : {true, false}) {
        const char *mode = series ? "series: " : "records: ";
        // At 50 ms the series merge follows the channel list, 1 before 2, while the record walk
        // gives channel 2 first, as it stands in the file.
        QTest::addRow("%sclosed range", mode)
            << series << ids({1, 2}) << 40000.0 << 60000.0
            << (series ? QStringList{"1@40000=4", "1@50000=5", "2@50000=105", "1@60000=6"}
                       : QStringList{"1@40000=4", "2@50000=105", "1@50000=5", "1@60000=6"});
        QTest::addRow("%sties follow the list or the stream", mode)
            << series << ids({2, 1}) << 0.0 << 0.0
            << (series ? QStringList{"2@0=100", "1@0=0"} : QStringList{"1@0=0", "2@0=100"});
        // Over series, each list entry is walked separately, so channel 2 listed twice gives each
        // sample twice; the record walk passes each record once. Channel 9 has no records and adds
        // nothing.
        QTest::addRow("%sduplicated channel", mode)
            << series << ids({2, 9, 2}) << 0.0 << 50000.0
            << (series ? QStringList{"2@0=100", "2@0=100", "2@50000=105", "2@50000=105"}
                       : QStringList{"2@0=100", "2@50000=105"});
        QTest::addRow("%sinverted", mode) << series << ids({1}) << 2.0 << 1.0 << QStringList{};
        QTest::addRow("%sno channels", mode) << series << ids({}) << 0.0 << 1e6 << QStringList{};
        QTest::addRow("%sbetween samples", mode) << series << ids({2}) << 1.0 << 49999.0 << QStringList{};
    }
}

void TestMultiChannelQuery::bothModes()
{
    QFETCH(bool, series);
    QFETCH(QList<KavoriId>, channels);
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(QStringList, expected);
    LogFile log;
    open(log, series);
    MultiChannelQuery query(channels, &log, t0, t1);
    QCOMPARE(walk(query), expected);
    QVERIFY(!query.next());
}

void TestMultiChannelQuery::setFormOrdersByIdAndEndsForGood()
{
    LogFile log;
    open(log, true);
    // A QSet has no order of its own to break the tie at 100 ms, so the expected order is by
    // ascending id.
    MultiChannelQuery query(QSet<KavoriId>{KavoriId(2u), KavoriId(1u)}, &log, 100000, 100000);
    QCOMPARE(walk(query), (QStringList{"1@100000=10", "2@100000=110"}));
    QVERIFY(!query.next());
    QVERIFY(!query.next());
}

void TestMultiChannelQuery::cursorsKeepTheirLists()
{
    LogFile log;
    open(log, true);
    // A time list longer than its values ends the walk at the last value.
    log.series().addSeries(50, std::make_shared<QList<double>>(QList<double>{1, 2, 3, 4}), {7, 8});
    MultiChannelQuery query(ids({50, 2}), &log, 0, 100000);
    // The store is emptied while the query lives: the cursors still hold their lists.
    log.series().clear();
    // Channel 50 has times 1 to 4 but only two values, so it ends after 50@2=8 and channel 2 goes
    // on alone.
    QCOMPARE(walk(query), (QStringList{"2@0=100", "50@1=7", "50@2=8", "2@50000=105", "2@100000=110"}));
}

QTEST_GUILESS_MAIN(TestMultiChannelQuery)
#include "tst_multichannelquery.moc"
