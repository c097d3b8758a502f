#include "aggmanager.h"
#include "analysisfixtures.h"
#include "barpyramid.h"
#include "mathchannels.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr quint32 kSlow = 0x100; // 1 Hz over the whole 1000 s
constexpr quint32 kFast = 0x200; // 100 Hz from 100 s to 110 s
constexpr quint32 kMaths = 0x300; // computed, not in the log

QList<LogSample> logSamples()
{
    QList<LogSample> samples = channelSamples(kSlow, 1001, 0, 1'000'000, [](int i) { return double(i % 10); });
    samples += channelSamples(kFast, 1000, 100'000'000, 10'000, [](int i) { return double((i * 7) % 13); });
    return samples;
}

bool sameBars(const QList<LogBar> &a, const QList<LogBar> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].xStart != b[i].xStart || a[i].xEnd != b[i].xEnd || a[i].points() != b[i].points())
            return false;
    }
    return true;
}

// The direct path as it places samples one at a time: each sample's bucket index worked out on
// its own, its bucket updated, every bucket that took one turned into a bar.
QList<LogBar> barsSampleBySample(const QList<double> &times, const QList<double> &values, double xFrom, double xTo,
                                 quint64 barCount)
{
    const double width = (xTo - xFrom) / double(barCount);
    std::vector<BarBucket> buckets(barCount);
    for (BarBucket &bucket : buckets)
        bucket.width = width;
    for (qsizetype i = std::lower_bound(times.begin(), times.end(), xFrom) - times.begin();
         i < times.size() && times[i] <= xTo; ++i) {
        buckets[size_t(clampedBucketIndex(times[i], xFrom, width, qsizetype(barCount)))].addSample(
            BarPoint{times[i], values[i]});
    }
    QList<LogBar> bars;
    for (size_t i = 0; i < buckets.size(); ++i) {
        if (buckets[i].count <= 0)
            continue;
        const double x0 = xFrom + double(i) * width;
        LogBar bar(buckets[i], x0, x0 + width);
        if (bar.pointCount() > 0)
            bars.append(bar);
    }
    return bars;
}

bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return sameNumber(a.x(), b.x()) && sameNumber(a.y(), b.y());
}

// Every field of every bar.
QString barDifference(const QList<LogBar> &a, const QList<LogBar> &b)
{
    if (a.size() != b.size())
        return QStringLiteral("%1 bars, expected %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const LogBar &x = a[i], &y = b[i];
        bool same = sameNumber(x.xStart, y.xStart) && sameNumber(x.xEnd, y.xEnd) && samePoint(x.minPoint, y.minPoint)
            && samePoint(x.maxPoint, y.maxPoint) && sameNumber(x.midValue, y.midValue)
            && x.pointCount() == y.pointCount();
        for (int p = 0; same && p < x.pointCount(); ++p)
            same = samePoint(x.points()[p], y.points()[p]);
        if (!same)
            return QStringLiteral("bar %1 differs").arg(i);
    }
    return {};
}

} // namespace

class TestAggManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void computeAndReplace();
    void emptyListAndNoLog();
    void pyramidOrDirectPath_data();
    void pyramidOrDirectPath();
    void directPathEqualsPyramid();
    void directPathBarsAsEverySampleAlone_data();
    void directPathBarsAsEverySampleAlone();
    void degenerateRequests();
    void storedSeriesAsSampleBySample();
    void mathsChannels();
    void adopt();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LogFile> m_log;
};

void TestAggManager::initTestCase()
{
    // The timing line says which channels a run computed; it is off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("pellaris.log.open.debug=true"));
    QVERIFY(m_dir.isValid());
    m_log = openTestLog(m_dir, logSamples());
    QCOMPARE(m_log->endTime(), quint64(1'000'000'000));
}

void TestAggManager::computeAndReplace()
{
    MathChannels maths;
    AggManager manager(nullptr, &maths, nullptr);
    manager.setLogFile(m_log.get());
    QSignalSpy fraction(&manager, &AggManager::fractionAggsGeneratedChanged);

    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression("^AggManager::computeAggsForChannels took \\d+ ms for 2 channels \\(replaceAll= true \\)$"));
    manager.computeAggsForChannels({kSlow, kFast}, true);
    QCOMPARE(manager.aggregatedChannels(), (QList<KavoriId>{kSlow, kFast}));
    QCOMPARE(manager.fractionAggsGenerated(), 1.0f);
    for (qsizetype i = 1; i < fraction.size(); ++i)
        QVERIFY(fraction[i].first().toFloat() > fraction[i - 1].first().toFloat());
    QCOMPARE(fraction.last().first().toFloat(), 1.0f);
    QCOMPARE(manager.pyramid(kSlow)->levels[0].size(), size_t(AggManager::kBaseBucketCount));
    QCOMPARE(manager.pyramid(kFast)->levels[2][1600].count, 7); // 100.00 s .. 100.06 s

    const BarPyramid fastBefore = *manager.pyramid(kFast);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels \\(replaceAll= false \\)$"));
    manager.computeAggsForChannels({kSlow}, false);
    QCOMPARE(manager.pyramid(kFast)->levels[2][1600].count, fastBefore.levels[2][1600].count);

    manager.removeAggregates({kSlow, KavoriId(0x999)});
    QCOMPARE(manager.aggregatedChannels(), (QList<KavoriId>{kFast}));

    // A channel the log does not hold gets an empty pyramid, hence an entry but no bars.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    manager.computeAggsForChannels({KavoriId(0x777)}, true);
    const ChannelIDToSharedBars bars = manager.barsForInterval(0, 1e9, 1000);
    QCOMPARE(bars.keys(), (QList<KavoriId>{0x777}));
    QVERIFY(bars.value(0x777)->isEmpty());
}

void TestAggManager::emptyListAndNoLog()
{
    AggManager manager(nullptr, nullptr, nullptr);
    QSignalSpy fraction(&manager, &AggManager::fractionAggsGeneratedChanged);
    manager.computeAggsForChannels({kSlow}, true); // no log: nothing built, no message
    QCOMPARE(manager.aggregatedChannels(), QList<KavoriId>{});
    QCOMPARE(fraction.size(), 1);
    QCOMPARE(manager.fractionAggsGenerated(), 1.0f);

    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    manager.computeAggsForChannels({kSlow}, true);
    manager.computeAggsForChannels({}, true);
    QCOMPARE(manager.aggregatedChannels(), QList<KavoriId>{});
    QCOMPARE(manager.fractionAggsGenerated(), 1.0f);
    QVERIFY(manager.barsForInterval(0, 1e9, 100).isEmpty());
}

void TestAggManager::pyramidOrDirectPath_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("firstStart");
    QTest::addColumn<double>("barWidth");
    QTest::addColumn<quint32>("channel");

    // 1000 bars: the pyramid answers intervals longer than 62.5 s.
    QTest::newRow("whole log, pyramid") << 0.0 << 1e9 << 0.0 << 1e6 << kSlow;
    QTest::newRow("100 s, pyramid, aligned") << 100.3e6 << 200.3e6 << 100.25e6 << 62500.0 << kFast;
    QTest::newRow("62.5 s, still the pyramid") << 100e6 << 162.5e6 << 100e6 << 62500.0 << kFast;
    QTest::newRow("10 s, direct from the start") << 100.3e6 << 110.3e6 << 100.3e6 << 10000.0 << kFast;
}

void TestAggManager::pyramidOrDirectPath()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, firstStart);
    QFETCH(double, barWidth);
    QFETCH(quint32, channel);

    AggManager manager(nullptr, nullptr, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 2 channels"));
    manager.computeAggsForChannels({kSlow, kFast}, true);
    const ChannelIDToSharedBars bars = manager.barsForInterval(from, to, 1000);
    QCOMPARE(bars.size(), 2);
    const SharedBars listed = bars.value(channel);
    QVERIFY(listed && !listed->isEmpty());
    QCOMPARE(listed->first().xStart, firstStart);
    QCOMPARE(listed->first().xEnd - listed->first().xStart, barWidth);
}

void TestAggManager::directPathEqualsPyramid()
{
    // Where both apply (one finest bucket a bar), a pyramid over the window and the direct path
    // over the stored samples give the same bars.
    const double from = 100e6, to = 105e6;
    AggManager manager(nullptr, nullptr, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    manager.computeAggsForChannels({kFast}, true);
    const SharedBars direct = manager.barsForInterval(from, to, 4000).value(kFast);

    BarPyramid window(KavoriId(kFast), from, to, 1000, 3);
    for (const LogSample &s : logSamples()) {
        if (s.id == kFast && s.time >= from && s.time <= to)
            window.addSample(QPointF(double(s.time), s.value));
    }
    window.buildCoarserLevels();
    const SharedBars fromPyramid = window.bars(from, to, 4000);
    QCOMPARE(direct->size(), 501);
    QVERIFY(sameBars(*direct, *fromPyramid));
    // The sample at exactly the end lands in the last bucket.
    QCOMPARE(direct->last().points().last(), QPointF(to, double((500 * 7) % 13)));
}

// Stored series that the direct path reads: times with repeats, values with NaN, a stretch out of
// order, a NaN time (the read stops there), over windows short and long, at the pyramid's finest
// bucket, empty and degenerate.
void TestAggManager::directPathBarsAsEverySampleAlone_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<quint64>("barCount");
    // The finest pyramid bucket of this 1000 s log is 62.5 ms: the direct path serves requests for
    // more bars than such buckets in the window.
    QTest::newRow("short window, many bars") << 100e6 << 100.5e6 << quint64(2048);
    QTest::newRow("90 s, 2048 bars") << 200e6 << 290e6 << quint64(2048);
    QTest::newRow("one bar more than finest buckets") << 300e6 << 306.25e6 << quint64(101);
    QTest::newRow("as many bars as finest buckets") << 300e6 << 306.25e6 << quint64(100);
    QTest::newRow("bars of one sample or none") << 400e6 << 400.1e6 << quint64(977);
    QTest::newRow("whole out-of-order stretch") << 499e6 << 503e6 << quint64(333);
    QTest::newRow("up to the NaN time") << 590e6 << 610e6 << quint64(1000);
    QTest::newRow("no samples in the window") << 950e6 << 951e6 << quint64(64);
    QTest::newRow("window of no width") << 100e6 << 100e6 << quint64(64);
}

void TestAggManager::directPathBarsAsEverySampleAlone()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(quint64, barCount);
    // 1 kHz from 0 s to 900 s, then nothing; every 97th time repeated, every 31st value NaN, the
    // samples of 500 s to 502 s reversed in pairs, one NaN time at 600 s.
    constexpr quint32 stored = 0x500;
    auto times = std::make_shared<QList<double>>();
    QList<double> values;
    for (int i = 0; i < 900'000; ++i) {
        double t = double(i) * 1000.0;
        if (i % 97 == 1)
            t = times->last();
        if (i >= 500'000 && i < 502'000)
            t = double(i % 2 ? i - 1 : i + 1) * 1000.0;
        if (i == 600'000)
            t = std::numeric_limits<double>::quiet_NaN();
        times->append(t);
        values.append(i % 31 == 0 ? std::numeric_limits<double>::quiet_NaN() : std::sin(i * 1e-3) * 100.0);
    }
    // Stored once for all rows: a second store would merge into the first.
    if (!m_log->series().series(KavoriId(stored)))
        m_log->series().addSeries(stored, times, values);
    QCOMPARE(m_log->series().series(KavoriId(stored))->sampleCount(), qsizetype(times->size()));
    AggManager manager(nullptr, nullptr, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    manager.computeAggsForChannels({stored}, true);

    const ChannelIDToSharedBars result = manager.barsForInterval(from, to, barCount);
    const QList<LogBar> bars = result.value(KavoriId(stored)) ? *result.value(KavoriId(stored)) : QList<LogBar>{};
    const bool direct = from<to &&double(barCount)>(to - from) / manager.pyramid(stored)->finestBucketWidth;
    if (!direct) {
        // The pyramid answers (or nothing does): not the path under test, but it must still answer.
        QVERIFY(from < to ? !bars.isEmpty() || barCount == 0 : bars.isEmpty());
        return;
    }
    // Against the samples as the store keeps them.
    const ChannelSeries *series = m_log->series().series(KavoriId(stored));
    QVERIFY(series && series->times);
    const QList<LogBar> expected = barsSampleBySample(*series->times, series->values, from, to, barCount);
    const QString difference = barDifference(bars, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestAggManager::degenerateRequests()
{
    AggManager manager(nullptr, nullptr, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 2 channels"));
    manager.computeAggsForChannels({kSlow, kFast}, true);

    QVERIFY(manager.barsForInterval(5e6, 5e6, 100).isEmpty());
    QVERIFY(manager.barsForInterval(6e6, 5e6, 100).isEmpty());
    const ChannelIDToSharedBars none = manager.barsForInterval(0, 1e9, 0);
    QCOMPARE(none.size(), 2);
    QVERIFY(!none.value(kSlow) && !none.value(kFast));
    const ChannelIDToSharedBars nanEnd = manager.barsForInterval(0, qQNaN(), 100);
    QVERIFY(!nanEnd.value(kSlow));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing"));
    QVERIFY(manager.barsForInterval(0, 1e6, quint64(1) << 40).isEmpty());
}

// The pyramids built from the series store, channel by channel, are those the log's samples make
// one at a time in time order: at the coarsest, a middle and the finest resolution.
void TestAggManager::storedSeriesAsSampleBySample()
{
    QVERIFY(m_log->series().series(kSlow) && m_log->series().series(kFast));
    MathChannels maths;
    AggManager manager(nullptr, &maths, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 2 channels"));
    manager.computeAggsForChannels({kSlow, kFast}, true);
    const double start = double(m_log->startTime()), end = double(m_log->endTime());
    for (const quint32 id : {kSlow, kFast}) {
        BarPyramid expected(id, start, end, AggManager::kBaseBucketCount, AggManager::kLevelCount);
        for (const LogSample &sample : logSamples())
            if (sample.id == id)
                expected.addSample(QPointF(double(sample.time), sample.value));
        expected.buildCoarserLevels();
        const BarPyramid *built = manager.pyramid(id);
        QVERIFY(built);
        for (const auto &[from, to, count] : {std::tuple{start, end, quint64(100)}, std::tuple{start, end, quint64(2000)},
                                              std::tuple{100e6, 101e6, quint64(2048)}}) {
            const SharedBars a = built->bars(from, to, count), b = expected.bars(from, to, count);
            QVERIFY(a && b);
            QVERIFY(!b->isEmpty());
            const QString difference = barDifference(*a, *b);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }
}

void TestAggManager::mathsChannels()
{
    MathChannels maths;
    AggManager manager(nullptr, &maths, nullptr);
    manager.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 2 channels"));
    manager.computeAggsForChannels({kSlow, kMaths}, true);
    QCOMPARE(manager.pyramid(kMaths)->levels[0][0].count, 0); // no samples yet: empty

    MathSamples computed;
    for (int i = 0; i <= 100; ++i)
        computed.append({i * 1e7, double(i)});
    maths.setSamples({{kMaths, computed}});

    // An empty pyramid, but samples: the bars come from the samples.
    ChannelIDToSharedBars bars = manager.barsForInterval(0, 1e9, 100);
    QCOMPARE(bars.value(kMaths)->size(), 100);
    QCOMPARE(bars.value(kMaths)->first().points(), (QList<QPointF>{{0, 0}}));

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    manager.computeAggsForChannels({kMaths}, false);
    bars = manager.barsForInterval(0, 1e9, 100);
    QCOMPARE(bars.value(kMaths)->size(), 100);
    QCOMPARE(bars.value(kMaths)->at(50).points(), (QList<QPointF>{{5e8, 50}}));

    // Direct path over maths samples starts at the last sample at or before the window.
    bars = manager.barsForInterval(15e6, 16e6, 10);
    QCOMPARE(bars.value(kMaths)->size(), 1);
    QCOMPARE(bars.value(kMaths)->first().points(), (QList<QPointF>{{1e7, 1}}));
    QCOMPARE(bars.value(kMaths)->first().xStart, 1e7);
}

void TestAggManager::adopt()
{
    AggManager source(nullptr, nullptr, nullptr);
    source.setLogFile(m_log.get());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("for 1 channels"));
    source.computeAggsForChannels({kFast}, true);

    AggManager clone(nullptr, nullptr, nullptr);
    QSignalSpy fraction(&clone, &AggManager::fractionAggsGeneratedChanged);
    clone.adoptAggregatesFrom(source);
    QCOMPARE(fraction.size(), 1);
    QCOMPARE(clone.logFile(), m_log.get());
    QCOMPARE(clone.pyramid(kFast), source.pyramid(kFast)); // shared, not copied by a query
    QVERIFY(
        sameBars(*clone.barsForInterval(0, 1e9, 500).value(kFast), *source.barsForInterval(0, 1e9, 500).value(kFast)));
    QCOMPARE(clone.pyramid(kFast), source.pyramid(kFast));

    clone.removeAggregates({kFast});
    QVERIFY(source.pyramid(kFast));
}

QTEST_GUILESS_MAIN(TestAggManager)
#include "tst_aggmanager.moc"
