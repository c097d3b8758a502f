// Per-channel series: adding and merging, lazy loading, point lookups and the time range.
#include "logseriesstore.h"

#include <QtTest>

namespace {

// Each call makes a new shared pointer, even for equal contents, so the tests can tell a shared
// list from an equal one by comparing pointers.
SharedTimes times(QList<double> t)
{
    return std::make_shared<QList<double>>(std::move(t));
}

} // namespace

// No state lives in the class: a test that needs a store builds its own, so tests can run alone or
// in any order.
class tst_LogSeriesStore : public QObject
{
    Q_OBJECT

private slots:
    void invalidAddsChangeNothing_data();
    void invalidAddsChangeNothing();
    void unequalLengths();
    void mergeSortsAndCollapses();
    void mergeLeavesSharedTimesAlone();
    void equalTimesShareWithoutCopies();
    void registerAndLazyLoad();
    void lookups_data();
    void lookups();
    void lookupsUseSampleCount();
    void eventChannelsAndClear();
};

void tst_LogSeriesStore::invalidAddsChangeNothing_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("nullTimes");
    QTest::addColumn<QList<double>>("t");
    QTest::addColumn<QList<double>>("v");
    // Each row breaks one condition and keeps the other arguments valid, so a failure points to a
    // single check.
    QTest::newRow("id 0") << 0u << false << QList<double>{1} << QList<double>{1};
    QTest::newRow("null times") << 5u << true << QList<double>{} << QList<double>{1};
    QTest::newRow("no values") << 5u << false << QList<double>{1} << QList<double>{};
    QTest::newRow("empty times") << 5u << false << QList<double>{} << QList<double>{1};
}

void tst_LogSeriesStore::invalidAddsChangeNothing()
{
    QFETCH(uint, id);
    QFETCH(bool, nullTimes);
    QFETCH(QList<double>, t);
    QFETCH(QList<double>, v);
    LogSeriesStore store;
    // A null pointer and a pointer to an empty list are separate cases; both must leave the store
    // untouched.
    store.addSeries(id, nullTimes ? SharedTimes() : times(t), v);
    QVERIFY(store.channelOrder.isEmpty());
    QVERIFY(store.seriesById.isEmpty());
    QCOMPARE(store.totalSamples, 0);
    QVERIFY(!store.hasTimeRange);
}

void tst_LogSeriesStore::unequalLengths()
{
    LogSeriesStore store;
    // The third value has no time, so it is dropped and 1, 2 remain.
    store.addSeries(1, times({10, 20}), {1, 2, 3});
    QCOMPARE(store.series(1)->values, QList<double>({1, 2}));
    // In the opposite case the shared list keeps all four times, and the two values set the sample
    // count. The total is then 2 + 2 = 4, and lastTime stays 20 because 30 and 40 have no value
    // here.
    const SharedTimes shared = times({10, 20, 30, 40});
    store.addSeries(2, shared, {5, 6});
    QCOMPARE(store.series(2)->times->size(), 4);
    QCOMPARE(store.series(2)->sampleCount(), 2);
    QCOMPARE(store.totalSamples, 4);
    QCOMPARE(store.firstTime, quint64(10));
    QCOMPARE(store.lastTime, quint64(20));
    QCOMPARE(store.channelOrder, QList<KavoriId>({KavoriId(1), KavoriId(2)}));
}

void tst_LogSeriesStore::mergeSortsAndCollapses()
{
    LogSeriesStore store;
    store.addSeries(7, times({10, 20, 30}), {1, 2, 3});
    // Time 20 exists already and its new value 200 replaces 2; time 25 comes twice in the added
    // data and the later 251 wins. That leaves 3 + 5 - 2 = 6 samples.
    store.addSeries(7, times({5, 20, 25, 25, 40}), {50, 200, 250, 251, 400});
    const ChannelSeries *s = store.series(7);
    QCOMPARE(*s->times, QList<double>({5, 10, 20, 25, 30, 40}));
    QCOMPARE(s->values, QList<double>({50, 1, 200, 251, 3, 400}));
    QCOMPARE(store.totalSamples, 6);
    QCOMPARE(store.firstTime, quint64(5));
    QCOMPARE(store.lastTime, quint64(40));
    QCOMPARE(store.channelOrder.size(), 1);
}

void tst_LogSeriesStore::mergeLeavesSharedTimesAlone()
{
    LogSeriesStore store;
    const SharedTimes group = times({10, 20});
    store.addSeries(1, group, {1, 2});
    store.addSeries(2, group, {3, 4});
    // Channel 2 still holds the same list, so the merge must build a new one for channel 1.
    // Inserting 15 in place would give channel 2 three times for its two values.
    store.addSeries(1, times({15}), {9});
    QCOMPARE(*store.series(1)->times, QList<double>({10, 15, 20}));
    QCOMPARE(store.series(2)->times.get(), group.get());
    QCOMPARE(*group, QList<double>({10, 20}));
}

// Lists equal to an earlier one share it; lists whose data is already shared (as the evenly
// stepping times of a fill are) are neither copied nor compared byte for byte on the way.
void tst_LogSeriesStore::equalTimesShareWithoutCopies()
{
    const QList<double> ramp = {1, 2, 3, 4};
    const QList<double> sameEnds = {1, 2.5, 3, 4};
    // The first two lists share the data of ramp through QList's implicit sharing, while the third
    // is built from iterators and has equal contents in its own buffer. The fourth matches ramp in
    // length, first and last element, so only a look at the inner elements tells them apart.
    std::vector<SharedTimes> lists = {
        times(ramp), times(ramp), times(QList<double>(ramp.cbegin(), ramp.cend())), times(sameEnds), times({})};
    std::vector<const double *> data;
    // The addresses are taken before the call, through constData(), which never detaches; a deep
    // copy would show up later as a changed address.
    for (const SharedTimes &t : lists)
        data.push_back(t->constData());
    const SharedTimes first = lists[0];
    shareEqualTimes(lists);
    QCOMPARE(lists[0], first);
    QCOMPARE(lists[1], first);
    QCOMPARE(lists[2], first);
    QVERIFY(lists[3] != first);
    QCOMPARE(*lists[3], sameEnds);
    QVERIFY(lists[4]->isEmpty());
    // Every list kept its own data where it was.
    QCOMPARE(first->constData(), data[0]);
    QCOMPARE(lists[3]->constData(), data[3]);
    QCOMPARE(*first, ramp);
}

void tst_LogSeriesStore::registerAndLazyLoad()
{
    LogSeriesStore store;
    // Id 0 is ignored. For channel 3 the counts add up to 4 + 2 = 6, the -1 adds nothing, and the
    // channel is listed once.
    store.registerChannel(0, 5);
    store.registerChannel(3, 4);
    store.registerChannel(3, 2);
    store.registerChannel(3, -1);
    QCOMPARE(store.channelOrder, QList<KavoriId>({KavoriId(3)}));
    QCOMPARE(store.totalSamples, 6);
    QVERIFY(!store.series(3));

    int calls = 0;
    bool succeed = false;
    // Captures are by reference, so changing succeed later alters what the installed loader does.
    store.loader = [&](unsigned id, SharedTimes &t, QList<double> &v) {
        ++calls;
        if (!succeed)
            return false;
        t = times({1, 2});
        v = {double(id), double(id)};
        return true;
    };
    // A failed load is not remembered, so the next request asks the loader again.
    QVERIFY(!store.series(3));
    succeed = true;
    QVERIFY(store.series(3));
    QCOMPARE(store.series(3)->values, QList<double>({3, 3}));
    // One failed and one successful call; the further series(3) was answered without loading
    // again.
    QCOMPARE(calls, 2);
    // The registered count stands, although the loader delivered only two values.
    QCOMPARE(store.totalSamples, 6);
    // The loader would succeed for any id, yet an unregistered channel still gives null.
    QVERIFY(!store.series(4));
}

void tst_LogSeriesStore::lookups_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<bool>("beforeFound");
    QTest::addColumn<double>("beforeTime");
    QTest::addColumn<bool>("afterFound");
    QTest::addColumn<double>("afterTime");
    // A time of 0.0 beside false is only a filler that lookups() does not compare.
    QTest::newRow("before first") << 5.0 << false << 0.0 << true << 10.0;
    // On an exact hit the two lookups differ: at-or-before includes the sample at 10, while after
    // skips it and gives 20.
    QTest::newRow("at first") << 10.0 << true << 10.0 << true << 20.0;
    QTest::newRow("between") << 25.0 << true << 20.0 << true << 30.0;
    QTest::newRow("at last") << 30.0 << true << 30.0 << false << 0.0;
    QTest::newRow("after last") << 99.0 << true << 30.0 << false << 0.0;
}

void tst_LogSeriesStore::lookups()
{
    QFETCH(double, time);
    QFETCH(bool, beforeFound);
    QFETCH(double, beforeTime);
    QFETCH(bool, afterFound);
    QFETCH(double, afterTime);
    LogSeriesStore store;
    store.addSeries(1, times({10, 20, 30}), {1, 2, 3});
    const SeriesPoint b = store.sampleAtOrBefore(KavoriId(1), time);
    QCOMPARE(b.found, beforeFound);
    if (beforeFound) {
        QCOMPARE(b.time, beforeTime);
        // The stored values are a tenth of their times, so this shows that time and value come
        // from the same index.
        QCOMPARE(b.value, beforeTime / 10);
    }
    const SeriesPoint a = store.sampleAfter(KavoriId(1), time);
    QCOMPARE(a.found, afterFound);
    if (afterFound) {
        QCOMPARE(a.time, afterTime);
        QCOMPARE(a.value, afterTime / 10);
    }
    QVERIFY(!store.sampleAfter(KavoriId(2), time).found);
}

void tst_LogSeriesStore::lookupsUseSampleCount()
{
    // A shared time list longer than the channel's values: times past the last value are not
    // samples of this channel.
    LogSeriesStore store;
    store.addSeries(1, times({10, 20, 30, 40}), {1, 2});
    // In the full list 30 would be the nearest earlier time, but the last sample is at 20.
    QCOMPARE(store.sampleAtOrBefore(KavoriId(1), 35).time, 20.0);
    QVERIFY(!store.sampleAfter(KavoriId(1), 20).found);
    // The result is the sample count, one past the last valid index; searching all four times
    // would give 3.
    QCOMPARE(LogSeriesStore::lowerBoundIndex(*store.series(1), 35), 2);
}

void tst_LogSeriesStore::eventChannelsAndClear()
{
    LogSeriesStore store;
    store.addSeries(0x20000005, times({100}), {1});
    store.addSeries(4, times({50, 60}), {1, 2});
    store.addSeries(0x20000001, times({70}), {1});
    // Channel 4 is left out, and the others keep the order in which they were added, not numeric
    // order.
    QCOMPARE(store.eventChannels(), QList<KavoriId>({KavoriId(0x20000005), KavoriId(0x20000001)}));
    // A loader is set so that the check after clear() can show it was removed.
    store.loader = [](unsigned, SharedTimes &, QList<double> &) { return false; };
    store.clear();
    QVERIFY(store.channelOrder.isEmpty() && store.seriesById.isEmpty() && !store.loader);
    QCOMPARE(store.firstTime, quint64(0));
    QVERIFY(!store.hasTimeRange);
    // The range must start afresh: if the reset firstTime of 0 still counted as a real minimum, it
    // would win over 500.
    store.addSeries(4, times({500, 600}), {1, 2});
    QCOMPARE(store.firstTime, quint64(500));
    QCOMPARE(store.lastTime, quint64(600));
    QVERIFY(store.eventChannels().isEmpty());
}

// A QCoreApplication is enough, as no test needs a GUI. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_LogSeriesStore)
#include "tst_logseriesstore.moc"
