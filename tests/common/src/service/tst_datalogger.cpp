/*
 * Feeds batches or log files to a DataLogger and compares what it stores, signals, saves and
 * answers with values worked out here. The logger keeps two arrays per channel, received and
 * low-pass filtered: files carry the first, queries mostly read the second. Tests that need
 * filters or units pass a ChannelManager, the others pass null. Time comes from a ManualClock or
 * ManualTimer where it decides the result. Tests build their own loggers, and those that change a
 * manager's settings load their own, because m_manager is shared after initTestCase() fills it.
 */
#include "channelmanager.h"
#include "datalogger.h"
#include "log22log.h"
#include "log22writer.h"

#include "dlfbuilder.h"
#include "manualtime.h"
#include "support/channelsfixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
const KavoriId cylinder(ChannelsFixture::cylinderTemp1); // °C, 10 Hz low-pass
const KavoriId speed(ChannelsFixture::engineSpeed); // no low-pass
const KavoriId a(0x1000), b(0x2000), c(0x3000);

// A batch from (id, value) pairs.
LiveValueBatch batch(std::initializer_list<std::pair<KavoriId, double>> pairs)
{
    LiveValueBatch out;
    for (const auto &[id, value] : pairs)
        out.append({id, QVariant(value)});
    return out;
}

// One low-pass step as the filter takes it, in floats as the store keeps them.
float lowpass(double previous, double value, double dtMs, double tauS)
{
    // The longer the gap since the previous sample, the more the new value weighs. With a time
    // constant of 0.1 s and a gap of 100 ms, alpha is 0.5, and a step from 100 to 200 gives 150.
    // The result is narrowed to float once, at the end.
    const double alpha = dtMs / (tauS * 1000 + dtMs);
    return float((1 - alpha) * previous + alpha * value);
}

bool sameFloats(const std::vector<float> &x, const std::vector<float> &y)
{
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        // NaN is unequal to itself, so comparing the vectors directly would reject equal gaps. Two
        // NaNs in the same place count as a match.
        if (!(x[i] == y[i] || (std::isnan(x[i]) && std::isnan(y[i]))))
            return false;
    }
    return true;
}

QByteArray log2Bytes(const std::vector<std::pair<uint32_t, std::vector<log22::Sample>>> &frames)
{
    log22::Writer writer;
    for (auto frame : frames)
        writer.addFrame(frame.first, frame.second);
    const std::vector<uint8_t> bytes = writer.save();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when the object goes out of scope, so
    // the bytes are on disk before a caller loads them.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class DataLoggerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ChannelManager> m_manager;

    std::unique_ptr<ChannelManager> loadManager()
    {
        // A fresh folder for each manager keeps overrides saved by one test out of the preferences
        // of another. The name comes from a counter: 1, 2, 3 and so on.
        const QString folder = m_dir.filePath(QString::number(qrand()));
        QDir().mkpath(folder);
        auto manager = std::make_unique<ChannelManager>(QStringLiteral("display_"), QStringLiteral("en"));
        // QVERIFY returns from its function without a value on failure, which does not compile in
        // a function that returns one. The lambda takes that return.
        [&] { QVERIFY(ChannelsFixture::write(folder + QStringLiteral("/channels.db"))); }();
        // Both paths are set before the channels are loaded from the database.
        manager->setChannelsDatabaseFilePath(folder + QStringLiteral("/channels.db"));
        manager->setPreferencesDatabaseFilePath(folder + QStringLiteral("/channels-prefs.db"));
        manager->loadFixedChannelsFromDatabaseFile();
        return manager;
    }
    int m_counter = 0;
    int qrand() { return ++m_counter; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_manager = loadManager();
        // With a time constant of zero the filtered values would equal the received ones, and the
        // low-pass tests would prove nothing.
        QVERIFY(m_manager->channelLowpassTimeConstant(cylinder) > 0);
    }

    // Store and recording.

    void firstBatchStoresItsOwnTime()
    {
        ManualClock clock;
        DataLogger logger(nullptr, nullptr, clock);
        // Both signals write into one list, so their order is checked along with their values:
        // newest first, then oldest.
        QStringList order;
        connect(&logger, &DataLogger::newestRecordedDataChanged, this,
                [&](TimestampMs t) { order << QStringLiteral("newest %1").arg(t); });
        connect(&logger, &DataLogger::oldestRecordedDataChanged, this,
                [&](TimestampMs t) { order << QStringLiteral("oldest %1").arg(t); });
        logger.appendSamples(5000, batch({{a, 1}}));
        QCOMPARE(logger.storedTimes(), std::vector<TimestampMs>{5000});
        QCOMPARE(order, (QStringList{QStringLiteral("newest 5000"), QStringLiteral("oldest 5000")}));
        // The spy is attached after the batch and still catches the signal, which shows that the
        // emission was posted and not made on the spot.
        QSignalSpy logged(&logger, &DataLogger::newValuesLogged);
        QCOMPARE(logged.count(), 0); // through the event loop, never from inside appendSamples
        QTRY_COMPARE(logged.count(), 1);
    }

    void pauseAndResumeLeaveNoGap_data()
    {
        QTest::addColumn<QList<TimestampMs>>("before");
        QTest::addColumn<QList<TimestampMs>>("after");
        QTest::addColumn<QList<TimestampMs>>("stored");
        // The first batch after the pause takes the time of the last one before it, and later ones
        // keep their distance: 25000 becomes 10000, and 25100 becomes 10100. The time at the seam
        // is therefore stored twice.
        QTest::newRow("one batch before")
            << QList<TimestampMs>{10000} << QList<TimestampMs>{25000, 25100} << QList<TimestampMs>{10000, 10000, 10100};
        QTest::newRow("two pauses") << QList<TimestampMs>{1000, 1200} << QList<TimestampMs>{9000, 9050}
                                    << QList<TimestampMs>{1000, 1200, 1200, 1250};
    }
    void pauseAndResumeLeaveNoGap()
    {
        QFETCH(QList<TimestampMs>, before);
        QFETCH(QList<TimestampMs>, after);
        QFETCH(QList<TimestampMs>, stored);
        ManualClock clock;
        DataLogger logger(nullptr, nullptr, clock);
        for (TimestampMs t : before)
            logger.appendSamples(t, batch({{a, 1}}));
        QSignalSpy resumed(&logger, &DataLogger::resumeTimeChanged);
        QVERIFY(logger.set_recordNewData(false));
        // The setter returns true only when the state changed.
        QVERIFY(!logger.set_recordNewData(false));
        clock.advance(300ms);
        logger.appendSamples(before.last() + 50, batch({{a, 2}})); // dropped while paused
        // Had the dropped batch restarted the timer, this would not be the last stored time plus
        // the 300 ms that passed.
        QCOMPARE(logger.nowMs(0), before.last() + 300); // the timer kept running from the last batch
        QVERIFY(logger.set_recordNewData(true));
        QCOMPARE(resumed.count(), 1);
        // The time line goes on from the last batch: the pause leaves no gap.
        QCOMPARE(resumed.at(0).at(0).value<TimestampMs>(), before.last());
        for (TimestampMs t : after)
            logger.appendSamples(t, batch({{a, 3}}));
        QCOMPARE(logger.storedTimes(), std::vector<TimestampMs>(stored.begin(), stored.end()));
    }

    void nowMsReadsTheInjectedClock()
    {
        ManualClock clock;
        DataLogger logger(nullptr, nullptr, clock);
        logger.appendSamples(2000, batch({{a, 1}}));
        clock.advance(250ms);
        QCOMPARE(logger.nowMs(0), TimestampMs(2250));
        // The argument is an offset added to the running time: 2000 + 250 - 1000.
        QCOMPARE(logger.nowMs(-1000), TimestampMs(1250));
    }

    // The hold writes the filtered value into the filtered array and the received one into the
    // received array, so files carry only what arrived.
    void missingChannelsHoldTheirValues()
    {
        DataLogger logger(m_manager.get());
        const double tau = m_manager->channelLowpassTimeConstant(cylinder);
        logger.appendSamples(1000, batch({{cylinder, 100}, {speed, 1}}));
        logger.appendSamples(1100, batch({{cylinder, 200}, {speed, 2}}));
        // The cylinder channel is absent here. Its filtered value stays at f and does not creep
        // further towards 200, as it would if the held value went through the filter again.
        logger.appendSamples(1200, batch({{speed, 3}}));
        logger.appendSamples(1300, batch({{speed, std::numeric_limits<double>::infinity()}}));
        // The first sample passes the filter unchanged, so the second step starts from 100, with
        // 200 arriving 100 ms later.
        const float f = lowpass(100, 200, 100, tau);
        // Makes sure the two arrays really differ, or a mix-up between them would go unnoticed.
        QVERIFY(f != 200.0f);
        QVERIFY(sameFloats(logger.filteredValues(cylinder), {100, f, f, f}));
        QVERIFY(sameFloats(logger.receivedValues(cylinder), {100, 200, 200, 200}));
        // Infinity turns into NaN in the filtered array, while the received array below keeps it.
        QVERIFY(sameFloats(logger.filteredValues(speed), {1, 2, 3, nanF}));
        QVERIFY(sameFloats(logger.receivedValues(speed), {1, 2, 3, std::numeric_limits<float>::infinity()}));
        QCOMPARE(logger.latestValue(speed), 3.0); // the infinity left the last value alone
    }

    void lateChannelsAndNeverNumbers()
    {
        DataLogger logger(nullptr);
        for (int i = 0; i < 99; ++i)
            logger.appendSamples(i, batch({{a, 1}}));
        // The second channel first appears in slot 99, so its array has to be filled in for the 99
        // slots that came before.
        logger.appendSamples(99, batch({{a, 1}, {b, 5}}));
        logger.appendSamples(100, {{c, QVariant(std::numeric_limits<double>::quiet_NaN())}});
        const std::vector<float> late = logger.filteredValues(b);
        QCOMPARE(late.size(), size_t(101));
        QCOMPARE(late[0], 0.0f); // zeros, not NaN, before the channel came
        QCOMPARE(late[98], 0.0f);
        QCOMPARE(late[99], 5.0f);
        // The channel is missing from the batch at time 100, so its 5 is held.
        QCOMPARE(late[100], 5.0f);
        QCOMPARE(logger.receivedValues(b)[0], 0.0f);
        // The only value this channel got was NaN, so it is stored as such.
        QVERIFY(std::isnan(logger.filteredValues(c)[100]));
        logger.appendSamples(101, batch({{a, 1}}));
        QVERIFY(std::isnan(logger.filteredValues(c)[101])); // never had a number: no hold
    }

    void rangesFollowTheRing_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("positive") << 3.5 << 0.0 << 3.5;
        // When every value is the same, the range is widened so that it has a height. It reaches
        // down to 0 for a positive value, and up to 1 for zero or a negative one.
        QTest::newRow("negative") << -2.0 << -2.0 << 1.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 1.0;
    }
    void rangesFollowTheRing()
    {
        QFETCH(double, value);
        QFETCH(double, lower);
        QFETCH(double, upper);
        DataLogger logger(nullptr);
        for (int i = 0; i < 3; ++i)
            logger.appendSamples(i * 10, batch({{a, value}}));
        const DataLogger::ValueRange range = logger.valueRange(a);
        // Five percent of the height is added at both ends: 3.5 gives -0.175 to 3.675, and -2
        // gives -2.15 to 1.15.
        const double margin = (upper - lower) * 0.05;
        QCOMPARE(range.minimum, lower - margin);
        QCOMPARE(range.maximum, upper + margin);
    }

    // The block ranges give what a scan of the whole ring gives, also as extremes leave it.
    void rangesMatchAWholeRingScan()
    {
        DataLogger logger(nullptr);
        // A fixed seed gives the same sequence on each run, so a failure can be repeated.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> values(-50, 50);
        // More batches than the ring has slots, so the oldest blocks are overwritten and their
        // extremes must drop out of the range.
        const int batches = DataLogger::capacity + 5000;
        for (int i = 0; i < batches; ++i) {
            // A single spike far outside the other values, which lie between -50 and 50. Later
            // checks can tell by it whether an old maximum lingers.
            LiveValueBatch pairs{{a, QVariant(i == 10 ? 1e6f : values(random))}};
            // In one batch out of seven the second channel is left out, so held values mix with
            // new ones and with an occasional NaN.
            if (i % 7 != 0)
                pairs.append({b, QVariant(i % 1000 == 0 ? nanF : float(values(random)))});
            logger.appendSamples(i, pairs);
            if (i == 30000 || i == batches - 1 || i == 700) {
                for (KavoriId id : {a, b}) {
                    // Two channels need two appends. The repeated batches take slots of their own,
                    // so the scan below reads the ring after them.
                    logger.appendSamples(i, pairs); // each channel refreshed once
                    logger.appendSamples(i, pairs);
                    // The start values lie outside anything stored, so the first number replaces
                    // both. NaN is skipped, as the block ranges have to skip it too.
                    double lo = 1e300, hi = -1e300;
                    for (float v : logger.filteredValues(id)) {
                        if (!std::isnan(v)) {
                            lo = std::min(lo, double(v));
                            hi = std::max(hi, double(v));
                        }
                    }
                    const DataLogger::ValueRange range = logger.valueRange(id);
                    const double margin = (hi - lo) * 0.05;
                    QCOMPARE(range.minimum, lo - margin);
                    QCOMPARE(range.maximum, hi + margin);
                }
            }
        }
        QVERIFY(logger.valueRange(a).maximum < 1e5); // the spike has left the ring
    }

    void fullRingOverwritesTheOldest()
    {
        DataLogger logger(nullptr);
        // One batch more than fits: the slot with time 1000 and value 0 is overwritten, and the
        // oldest left is 1001 with value 1.
        for (int i = 0; i < DataLogger::capacity + 1; ++i)
            logger.appendSamples(1000 + i, batch({{a, double(i)}}));
        QCOMPARE(logger.oldestRecordedData(), TimestampMs(1001));
        QCOMPARE(logger.newestRecordedData(), TimestampMs(1000 + DataLogger::capacity));
        const std::vector<float> values = logger.filteredValues(a);
        QCOMPARE(values.size(), size_t(DataLogger::capacity));
        QCOMPARE(values.front(), 1.0f);
        QCOMPARE(values.back(), float(DataLogger::capacity));
    }

    void clearKeepsAllocationsAndHeldValues()
    {
        DataLogger logger(nullptr);
        logger.appendSamples(10, batch({{a, 4}, {b, 7}}));
        QSignalSpy path(&logger, &DataLogger::lastOpenedLogPathChanged);
        logger.clear();
        QCOMPARE(logger.storedTimes().size(), size_t(0));
        // Clearing drops the stored slots but not the last value of a channel.
        QCOMPARE(logger.latestValue(a), 4.0);
        logger.appendSamples(20, batch({{b, 8}}));
        QCOMPARE(logger.storedTimes(), std::vector<TimestampMs>{20});
        // The new batch holds only the other channel. The 4 from before the clearing is carried
        // into the new slot, in both arrays.
        QVERIFY(sameFloats(logger.filteredValues(a), {4}));
        QVERIFY(sameFloats(logger.receivedValues(a), {4}));
        QCOMPARE(path.count(), 0); // the path was already empty
    }

    // Every signal reaches direct receivers that read and clear the logger; none of them hangs.
    void directReceiversMayCallBack()
    {
        DataLogger logger(nullptr);
        QTemporaryDir dir;
        int calls = 0;
        std::vector<float> out;
        // Reads through many of the logger's queries from inside its signals. If a signal were
        // sent while the logger held a lock that these calls also take, the test would hang here.
        auto reader = [&] {
            ++calls;
            logger.fillRange(a, 0, 100, 0, out, true);
            logger.fillRealtime(a, 100, 100, out, false);
            logger.valueAt(a, 5);
            logger.latestValue(a);
            logger.valueRange(a);
            logger.nowMs(0);
            logger.oldestRecordedData();
            logger.lastOpenedLogPath();
        };
        connect(&logger, &DataLogger::newestRecordedDataChanged, this, reader, Qt::DirectConnection);
        connect(&logger, &DataLogger::oldestRecordedDataChanged, this, reader, Qt::DirectConnection);
        connect(&logger, &DataLogger::lastOpenedLogPathChanged, this, reader, Qt::DirectConnection);
        connect(&logger, &DataLogger::resumeTimeChanged, this, reader, Qt::DirectConnection);
        connect(&logger, &DataLogger::recordNewDataChanged, this, reader, Qt::DirectConnection);
        connect(&logger, &DataLogger::logFileOpened, this, reader, Qt::DirectConnection);
        // The flag limits the receiver to one clearing. Without it, a clearing that led back to
        // this signal would recurse.
        bool clearedOnce = false;
        connect(
            &logger, &DataLogger::historicValuesChanged, this,
            [&] {
                reader();
                if (!clearedOnce) {
                    clearedOnce = true;
                    logger.clear();
                }
            },
            Qt::DirectConnection);
        bool clearedFromRange = false;
        connect(
            &logger, &DataLogger::oldestRecordedDataChanged, this,
            [&] {
                if (!clearedFromRange) {
                    clearedFromRange = true;
                    logger.clear();
                }
            },
            Qt::DirectConnection);
        // Nests one emission inside another: a new batch leads to historic values, whose receiver
        // reads and may clear while the first signal is still being delivered.
        connect(
            &logger, &DataLogger::newestRecordedDataChanged, this, [&] { logger.emitHistoricValues(3); },
            Qt::DirectConnection);
        logger.appendSamples(1, batch({{a, 1}}));
        logger.appendSamples(2, batch({{a, 2}}));
        const QString file = dir.filePath(QStringLiteral("x.log2"));
        QVERIFY(writeFile(file, log2Bytes({{0, {{a.raw(), 1.0}}}, {10, {{a.raw(), 2.0}}}})));
        QVERIFY(logger.loadFromFile(file));
        // Loading the file switched recording off, so this is a real change and makes the signals
        // fire once more.
        logger.set_recordNewData(true);
        logger.clear();
        // Guards against a test that passes because the receivers were hardly called.
        QVERIFY(calls > 6);
        QVERIFY(clearedOnce && clearedFromRange);
    }

    // A thread records at full rate while this thread queries, pauses, resumes and clears (the
    // ThreadSanitizer build runs this).
    void recordingThreadAlongsideQueries()
    {
        DataLogger logger(nullptr);
        std::atomic<bool> stop{false};
        std::atomic<int> recorded{0};
        // No check that can leave the function stands between here and join(): destroying a thread
        // that has not been joined ends the whole process.
        std::thread recorder([&] {
            TimestampMs t = 0;
            while (!stop.load()) {
                logger.appendSamples(++t, batch({{a, double(t)}, {b, double(t % 17)}}));
                recorded.fetch_add(1);
            }
        });
        std::vector<float> out;
        // Waits for the first batch, so the queries below start with something stored.
        while (recorded.load() == 0)
            std::this_thread::yield();
        // Runs at least 400 rounds and goes on until 5000 batches have been offered, so the two
        // threads overlap on slow and fast machines alike.
        for (int i = 0; i < 400 || recorded.load() < 5000; ++i) {
            logger.fillRange(a, 0, 1 << 30, 0, out, true);
            logger.fillRealtime(b, logger.nowMs(0), 500, out, false);
            logger.fillPairs(a, b, 0, 1 << 30, out, out);
            logger.valueAt(a, i);
            logger.latestValue(b);
            logger.valueRange(a);
            logger.emitHistoricValues(i);
            logger.oldestRecordedData();
            // Recording pauses for ten rounds out of fifty. The clearing further down falls on
            // rounds 55, 155 and so on, while recording is on.
            if (i % 50 == 10)
                logger.set_recordNewData(false);
            if (i % 50 == 20)
                logger.set_recordNewData(true);
            if (i % 100 == 55)
                logger.clear();
            // Delivers the calls posted to this thread in the meantime, which otherwise wait in
            // its queue.
            QCoreApplication::processEvents();
        }
        stop.store(true);
        recorder.join();
        QVERIFY(recorded.load() > 0);
        // Read after the join, when no other thread can touch the store. Pauses, clearings and the
        // time shift on resuming must still leave the times in order.
        const std::vector<TimestampMs> times = logger.storedTimes();
        QVERIFY(std::is_sorted(times.begin(), times.end()));
    }

    // Files.

    void savedFramesCountFromTheFirstSample()
    {
        QTemporaryDir dir;
        DataLogger logger(nullptr);
        logger.appendSamples(1000, batch({{a, 1}, {b, 10}}));
        logger.appendSamples(1100, batch({{a, 2}, {b, std::numeric_limits<double>::quiet_NaN()}}));
        logger.appendSamples(1250, batch({{a, 3}}));
        const QString path = dir.filePath(QStringLiteral("run.log2"));
        QVERIFY(logger.saveToFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        log22::Log log(file.readAll().toStdString());
        QVERIFY(log.isValid());
        log.seek(0);
        QList<uint32_t> times;
        QList<int> sizes;
        while (const log22::Frame *frame = log.nextFrame()) {
            times << frame->time;
            sizes << int(frame->samples.size());
        }
        // Times in the file count from the first saved sample, so 1000, 1100 and 1250 become 0,
        // 100 and 250.
        QCOMPARE(times, (QList<uint32_t>{0, 100, 250}));
        // b was NaN at 1100 and is held as its last received 10 at 1250.
        QCOMPARE(sizes, (QList<int>{2, 1, 2}));
    }

    // A low-rate, low-passed channel keeps its received values through a save and a reload.
    void lowRateChannelKeepsReceivedValues()
    {
        QTemporaryDir dir;
        DataLogger logger(m_manager.get());
        std::vector<float> received;
        for (int i = 0; i < 30; ++i) {
            LiveValueBatch pairs = batch({{speed, double(i)}});
            // Batches come every 20 ms and this channel joins every fifth, which makes one value
            // per 100 ms. The slots between hold it.
            if (i % 5 == 0)
                pairs.append({cylinder, QVariant(100.0 + i)});
            logger.appendSamples(1000 + 20 * i, pairs);
            // The integer division repeats the last value sent: at i = 7 it gives 100 + 5 = 105.
            received.push_back(float(100 + i / 5 * 5));
        }
        QVERIFY(sameFloats(logger.receivedValues(cylinder), received));
        const std::vector<float> filtered = logger.filteredValues(cylinder);
        const QString path = dir.filePath(QStringLiteral("low.log2"));
        QVERIFY(logger.saveToFile(path));
        DataLogger reloaded(m_manager.get());
        QString error;
        QVERIFY2(reloaded.loadFromFile(path, &error), qPrintable(error));
        QVERIFY(sameFloats(reloaded.receivedValues(cylinder), received));
        // The recording began at 1000, but the file counts from zero, so the reloaded times do
        // too.
        QCOMPARE(reloaded.storedTimes().front(), TimestampMs(0));
        QVERIFY(!sameFloats(reloaded.filteredValues(cylinder), received)); // filtered once, from received
        // Opening a file turns recording off, so live batches do not mix with its samples.
        QVERIFY(!reloaded.recordNewData());
    }

    void legacyFileLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.dlf"));
        QVERIFY(writeFile(path,
                          dlfbuilder::pack(dlfbuilder::dataLog(
                              {100, 200, 300}, {{a.raw(), {1.5f, nanF, 3.5f}}, {speed.raw(), {10, 20, 30}}}))));
        DataLogger logger(m_manager.get());
        QSignalSpy opened(&logger, &DataLogger::logFileOpened);
        QSignalSpy recording(&logger, &DataLogger::recordNewDataChanged);
        QVERIFY(logger.loadFromFile(path));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(recording.count(), 1);
        QCOMPARE(logger.lastOpenedLogPath(), path);
        QCOMPARE(logger.storedTimes(), (std::vector<TimestampMs>{100, 200, 300}));
        // The NaN in the middle survives: a load keeps gaps, while live recording would have held
        // 1.5.
        QVERIFY(sameFloats(logger.filteredValues(a), {1.5f, nanF, 3.5f}));
        // Times from this format are kept as they stand and not moved to start at zero.
        QCOMPARE(logger.oldestRecordedData(), TimestampMs(100));
        QCOMPARE(logger.newestRecordedData(), TimestampMs(300));
        // The latest value belongs to live data. Loading a file does not set it, so it is still 0.
        QCOMPARE(logger.latestValue(speed), 0.0);
        // Recording again empties the store first and records from the first slot.
        logger.set_recordNewData(true);
        QCOMPARE(logger.storedTimes().size(), size_t(0));
        logger.appendSamples(50, batch({{a, 1}}));
        QCOMPARE(logger.storedTimes(), std::vector<TimestampMs>{50});
    }

    void badFilesAreRefusedWithAClearError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QByteArray damaged = log2Bytes({{0, {{1, 1.0}}}});
        // Cutting off the last three bytes keeps the beginning intact but leaves the content
        // incomplete.
        damaged.chop(3);
        QTest::newRow("not a log") << QByteArray("hello, world") << QStringLiteral("not a data log");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("the file is empty");
        QTest::newRow("damaged log2") << damaged << QStringLiteral("damaged");
        QTest::newRow("legacy without times")
            << dlfbuilder::pack(dlfbuilder::dataLog({}, {{7, {}}})) << QStringLiteral("not a data log");
        QTest::newRow("log2 without frames") << log2Bytes({}) << QStringLiteral("no samples");
    }
    void badFilesAreRefusedWithAClearError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad"));
        QVERIFY(writeFile(path, bytes));
        DataLogger logger(nullptr);
        // One recorded slot shows afterwards whether the refused file disturbed the store.
        logger.appendSamples(5, batch({{a, 1}}));
        QString text;
        // An expected message that does not come fails the test, so it is announced only for the
        // rows that give a warning. The empty file gives none.
        if (!bytes.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DataLogger::loadFromFile: ")));
        QVERIFY(!logger.loadFromFile(path, &text));
        // A file that starts with this byte and is not reported as damaged has emptied the store
        // by the time it is refused. In the other rows the recorded slot is still there.
        QCOMPARE(logger.storedTimes().size(),
                 size_t(bytes.startsWith(char(0xBE)) && !text.contains("damaged") ? 0 : 1));
        QVERIFY2(text.contains(path) && text.contains(error), qPrintable(text));
    }

    void oversizedFilesAreRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.log2"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The shift is done in 64 bits because 2 GiB does not fit an int. The size is twice the
        // limit named in the error text.
        QVERIFY(file.resize(qint64(2) << 30)); // sparse: no block is written
        file.close();
        DataLogger logger(nullptr);
        logger.appendSamples(5, batch({{a, 1}}));
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("file too large")));
        QVERIFY(!logger.loadFromFile(path, &error));
        QVERIFY(error.contains(QStringLiteral("1 GiB")));
        QCOMPARE(logger.storedTimes().size(), size_t(1)); // untouched
    }

    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.log2"));
        QVERIFY(writeFile(path, QByteArray("old bytes")));
        DataLogger logger(nullptr);
        QString error;
        QVERIFY(!logger.saveToFile(path, &error)); // nothing recorded
        logger.appendSamples(5, batch({{a, std::numeric_limits<double>::quiet_NaN()}}));
        QVERIFY(!logger.saveToFile(path, &error)); // every value NaN: no frame
        // A folder in the file's place cannot be replaced.
        const QString folder = dir.filePath(QStringLiteral("folder.log2"));
        QVERIFY(QDir().mkpath(folder));
        // Adds a real number, so there is now something to save and the folder is what stops it.
        logger.appendSamples(6, batch({{a, 1}}));
        QVERIFY(!logger.saveToFile(folder, &error));
        QVERIFY(error.contains(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old bytes"));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void saveWindow()
    {
        QTemporaryDir dir;
        DataLogger logger(nullptr);
        for (int i = 0; i < 10; ++i)
            logger.appendSamples(100 * i, batch({{a, double(i)}}));
        const QString path = dir.filePath(QStringLiteral("w.log2"));
        // The window lies past the last sample at 900. Nothing to save counts as failure, and no
        // file may be left behind.
        QVERIFY(!logger.saveWindowToFile(path, 5000, 6000));
        QVERIFY(!QFile::exists(path));
        QVERIFY(logger.saveWindowToFile(path, 250, 600));
        DataLogger reloaded(nullptr);
        QVERIFY(reloaded.loadFromFile(path));
        // Samples at 300, 400, 500 and 600 fall in the window, so its end is included.
        QVERIFY(sameFloats(reloaded.receivedValues(a), {3, 4, 5, 6}));
        // Replaces the file just written. Bounds beyond the recording are allowed and take in all
        // ten samples.
        QVERIFY(logger.saveWindowToFile(path, -10, 100000));
        QVERIFY(reloaded.loadFromFile(path));
        QCOMPARE(reloaded.storedTimes().size(), size_t(10));
    }

    // A changed low-pass setting filters the open file again; recorded data stays.
    void lowpassOverrideRefiltersTheLoadedFile()
    {
        QTemporaryDir dir;
        // A manager of its own, because the override set below would change the filter for tests
        // that use the shared one.
        auto manager = loadManager();
        auto timer = std::make_unique<ManualTimer>();
        // The logger takes ownership of the timer, so this plain pointer is good for as long as
        // the logger lives.
        ManualTimer *reload = timer.get();
        DataLogger logger(manager.get(), nullptr, Clock::steady(), std::move(timer));
        const QString path = dir.filePath(QStringLiteral("f.log2"));
        QVERIFY(writeFile(path, log2Bytes({{10, {{cylinder.raw(), 0.0}}}, {110, {{cylinder.raw(), 100.0}}}})));
        QVERIFY(logger.loadFromFile(path));
        const float before = logger.filteredValues(cylinder)[1];
        QVERIFY(before < 100.0f);
        QSignalSpy opened(&logger, &DataLogger::logFileOpened);
        manager->setLowpassFilterOverride(KavoriId(cylinder).baseId(), 1000);
        // The change starts the timer and does not reload at once: the file is read again when the
        // timer fires.
        QVERIFY(reload->isActive());
        QCOMPARE(opened.count(), 0);
        QVERIFY(reload->fire());
        QCOMPARE(opened.count(), 1);
        // Read after the override, so the expected value uses the new time constant.
        const double tau = manager->channelLowpassTimeConstant(cylinder);
        // The step starts from the file's own 0 and 100. Filtering the already filtered values a
        // second time would give another result.
        QCOMPARE(logger.filteredValues(cylinder)[1], lowpass(0, 100, 100, tau));
        QVERIFY(logger.filteredValues(cylinder)[1] > before);
    }

    void unnamedLogIsNotOpened()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // A decoy with the value 9, found under the name the logger gives to a log without a file.
        // The name is relative, so the current folder is moved first.
        QVERIFY(writeFile(QStringLiteral("Unnamed Log"), log2Bytes({{0, {{a.raw(), 9.0}}}})));
        DataLogger logger(nullptr);
        auto log = std::make_shared<log22::Log>(
            log2Bytes({{0, {{a.raw(), 1.0}}}, {5, {{a.raw(), 2.0}}}}).toStdString());
        logger.loadFromLog22(log);
        QCOMPARE(logger.lastOpenedLogPath(), QStringLiteral("Unnamed Log"));
        QSignalSpy opened(&logger, &DataLogger::logFileOpened);
        // Called by name through the meta-object system. The result is false if no such slot can
        // be invoked.
        QVERIFY(QMetaObject::invokeMethod(&logger, "reloadLogIfOpen"));
        QCOMPARE(opened.count(), 0);
        // The samples from memory are still there. A 9 here would mean that the decoy was opened.
        QVERIFY(sameFloats(logger.receivedValues(a), {1, 2}));
        // Puts the folder back so that relative paths in later tests resolve as before.
        QVERIFY(QDir::setCurrent(previous));
    }

    void log2ChannelsAllocateInIdOrder()
    {
        DataLogger logger(nullptr);
        // Ids 7 and 3 come in the first frame and 5 in the next, so the sorted result cannot come
        // from the order of arrival.
        logger.loadFromLog22(std::make_shared<log22::Log>(
            log2Bytes({{0, {{7, 1.0}, {3, 2.0}}}, {10, {{5, -4.0}}}, {20, {{5, -2.0}}}}).toStdString()));
        QSignalSpy historic(&logger, &DataLogger::historicValuesChanged);
        logger.emitHistoricValues(0);
        // The second argument of the signal is the list of id and value pairs.
        const auto values = historic.at(0).at(1).value<LiveValueBatch>();
        QList<KavoriId::Raw> ids;
        for (const auto &pair : values)
            ids << pair.first.raw();
        QCOMPARE(ids, (QList<KavoriId::Raw>{3, 5, 7}));
        // The values -4 and -2 give a height of 2 and a margin of 0.1. The slot before the
        // channel's first sample does not count as zero, or the maximum would be 0.2.
        QCOMPARE(logger.valueRange(KavoriId(5)).maximum, -2.0 + 0.1);
    }

    // Queries.

    void fillRange_data()
    {
        QTest::addColumn<QList<TimestampMs>>("times");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<TimestampMs>("start");
        QTest::addColumn<TimestampMs>("end");
        QTest::addColumn<bool>("withTimes");
        QTest::addColumn<std::vector<float>>("expected");
        const QList<TimestampMs> t3{1000, 1100, 1200};
        const QList<double> v3{1.5, 2.5, 3.5};
        // The output alternates x and y, with x counted back from the end of the window: 1000 -
        // 1200 = -200. The sample at 1200 is the newest and is left out, and the x of the last
        // point goes from -100 to 0 so that the line reaches the edge.
        QTest::newRow("newest left out, last x raised")
            << t3 << v3 << TimestampMs(900) << TimestampMs(1200) << true << std::vector<float>{-200, 1.5, 0, 2.5};
        QTest::newRow("values only") << t3 << v3 << TimestampMs(900) << TimestampMs(1200) << false
                                     << std::vector<float>{1.5, 2.5};
        // One point makes no line, so the result is a flat one across the whole window, from
        // -10000 to 0. Its height is the latest value 4, not the 2 found inside the window.
        QTest::newRow("one point becomes the held line")
            << QList<TimestampMs>{500, 20000} << QList<double>{2.0, 4.0} << TimestampMs(0) << TimestampMs(10000) << true
            << std::vector<float>{-10000, 4, 0, 4};
        QTest::newRow("one value becomes the held pair")
            << QList<TimestampMs>{500, 20000} << QList<double>{2.0, 4.0} << TimestampMs(0) << TimestampMs(10000)
            << false << std::vector<float>{4, 4};
    }
    void fillRange()
    {
        QFETCH(QList<TimestampMs>, times);
        QFETCH(QList<double>, values);
        QFETCH(TimestampMs, start);
        QFETCH(TimestampMs, end);
        QFETCH(bool, withTimes);
        QFETCH(std::vector<float>, expected);
        DataLogger logger(nullptr);
        for (qsizetype i = 0; i < times.size(); ++i)
            logger.appendSamples(times[i], batch({{a, values[i]}}));
        // Starts with a stray element to show that the call replaces the contents and does not
        // append.
        std::vector<float> out{99};
        logger.fillRange(a, start, end, 0, out, withTimes);
        QCOMPARE(out, expected);
        // An id the logger has not seen gives an empty result, without the held line.
        logger.fillRange(KavoriId(0x77), start, end, 0, out, withTimes);
        QVERIFY(out.empty());
    }

    void fillRangeOnAnEmptiedStore()
    {
        DataLogger logger(nullptr);
        logger.appendSamples(1, batch({{a, 6}, {b, std::numeric_limits<double>::quiet_NaN()}}));
        logger.clear();
        std::vector<float> out;
        logger.fillRange(a, 100, 300, 0, out, true);
        // With no slots left, the last value 6 is drawn across the window of 200 ms. The other
        // channel had no number yet and is drawn at 0.
        QCOMPARE(out, (std::vector<float>{-200, 6, 0, 6}));
        logger.fillRange(b, 100, 300, 0, out, true);
        QCOMPARE(out, (std::vector<float>{-200, 0, 0, 0}));
    }

    void fillRealtime()
    {
        DataLogger logger(nullptr);
        for (TimestampMs t : {2000, 3000, 4200, 5000})
            logger.appendSamples(t, batch({{a, double(t) / 1000}}));
        std::vector<float> out;
        logger.fillRealtime(a, 5000, 1000, out, true);
        // Points run from the newest backwards, with x counted from the given time: 5000 gives 0
        // and 4200 gives -800. Unlike fillRange(), the newest sample is included. The one at 3000
        // is older than the 1000 ms asked for.
        QCOMPARE(out, (std::vector<float>{0, 5, -800, 4.2f}));
        logger.fillRealtime(a, 5000, 1000, out, false);
        QCOMPARE(out, (std::vector<float>{5, 4.2f}));
    }

    void valueAt_data()
    {
        QTest::addColumn<QList<TimestampMs>>("times");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<TimestampMs>("time");
        QTest::addColumn<double>("expected");
        const double n = std::numeric_limits<double>::quiet_NaN();
        // Both samples are 50 ms away, and the tie goes to the older one.
        QTest::newRow("halfway: the older")
            << QList<TimestampMs>{100, 200} << QList<double>{1, 2} << TimestampMs(150) << 1.0;
        QTest::newRow("nearer newer") << QList<TimestampMs>{100, 200} << QList<double>{1, 2} << TimestampMs(151) << 2.0;
        QTest::newRow("before all") << QList<TimestampMs>{100, 200} << QList<double>{1, 2} << TimestampMs(-5) << 1.0;
        QTest::newRow("after all") << QList<TimestampMs>{100, 200} << QList<double>{1, 2} << TimestampMs(9999) << 2.0;
        // The nearest slot at 200 holds NaN and is passed over. Of the others, 100 is 90 ms away
        // and 300 is 110 ms away, so 1 is returned.
        QTest::newRow("NaN skipped") << QList<TimestampMs>{100, 200, 300} << QList<double>{1, n, 3} << TimestampMs(190)
                                     << 1.0;
        // Both slots at 200 are 40 ms away and beat 300. The one stored first wins, so the answer
        // is 2 and not 5.
        QTest::newRow("equal times: the oldest")
            << QList<TimestampMs>{100, 200, 200, 300} << QList<double>{1, 2, 5, 3} << TimestampMs(240) << 2.0;
        // Times from a file may run backwards, so the search cannot count on sorted slots. The
        // nearest to 210 is 200, in the third slot.
        QTest::newRow("unsorted times") << QList<TimestampMs>{100, 300, 200, 400} << QList<double>{1, 3, 2, 4}
                                        << TimestampMs(210) << 2.0;
        QTest::newRow("unsorted, first nearest")
            << QList<TimestampMs>{500, 100, 300} << QList<double>{5, 1, 3} << TimestampMs(480) << 5.0;
    }
    void valueAt()
    {
        QFETCH(QList<TimestampMs>, times);
        QFETCH(QList<double>, values);
        QFETCH(TimestampMs, time);
        QFETCH(double, expected);
        // Loaded, so NaN stays NaN (recording would hold the last value).
        std::vector<float> floats(values.begin(), values.end());
        DataLogger logger(nullptr);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.dlf"));
        QVERIFY(writeFile(path,
                          dlfbuilder::pack(dlfbuilder::dataLog(std::vector<int64_t>(times.begin(), times.end()),
                                                               {{a.raw(), floats}}))));
        QVERIFY(logger.loadFromFile(path));
        QCOMPARE(logger.valueAt(a, time), expected);
        QSignalSpy historic(&logger, &DataLogger::historicValuesChanged);
        // The same search, made for each stored channel and sent as a signal, has to agree with
        // valueAt().
        logger.emitHistoricValues(time);
        const auto list = historic.at(0).at(1).value<LiveValueBatch>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).second.toDouble(), expected);
        // An unknown id gives 0, not NaN.
        QCOMPARE(logger.valueAt(KavoriId(0x77), time), 0.0);
    }

    // Each channel is searched on its own: one whose samples all lie early is still found.
    void historicValuesFindEveryChannel()
    {
        std::vector<std::pair<uint32_t, std::vector<log22::Sample>>> frames;
        for (uint32_t k = 0; k < 20; ++k) {
            std::vector<log22::Sample> samples{{3, double(k)}};
            // Channel 5 appears in the first frame alone, 190 ms before the time asked for below.
            // A search that stopped near that time would miss it.
            if (k == 0)
                samples.push_back({5, 50.0});
            frames.push_back({k * 10, samples});
        }
        DataLogger logger(nullptr);
        logger.loadFromLog22(std::make_shared<log22::Log>(log2Bytes(frames).toStdString()));
        QSignalSpy historic(&logger, &DataLogger::historicValuesChanged);
        logger.emitHistoricValues(190);
        const auto list = historic.at(0).at(1).value<LiveValueBatch>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).second.toDouble(), 19.0);
        QCOMPARE(list.at(1).first, KavoriId(5));
        QCOMPARE(list.at(1).second.toDouble(), 50.0);
        // The values leave as float, the type they are stored in, and not as double.
        QCOMPARE(list.at(1).second.typeId(), QMetaType::Float);
        DataLogger empty(nullptr);
        QSignalSpy none(&empty, &DataLogger::historicValuesChanged);
        empty.emitHistoricValues(5);
        // With no channels at all the signal still comes, with an empty list, so a receiver can
        // clear what it shows.
        QCOMPARE(none.at(0).at(1).value<LiveValueBatch>().size(), 0);
    }

    void displayUnits()
    {
        auto manager = loadManager();
        manager->overrideChannelUnits(KavoriId(cylinder).baseId(), QStringLiteral("°F"));
        DataLogger logger(manager.get());
        // The same value three times keeps the low-pass filter at 100, so a difference in the
        // results can come from the units alone.
        logger.appendSamples(1000, batch({{cylinder, 100}}));
        logger.appendSamples(1010, batch({{cylinder, 100}}));
        logger.appendSamples(1020, batch({{cylinder, 100}}));
        std::vector<float> out;
        // The window ends at the newest sample, which is left out, so two values remain: 100 * 1.8
        // + 32 = 212 for both.
        logger.fillRange(cylinder, 990, 1020, 0, out, false);
        QCOMPARE(out, (std::vector<float>{212, 212}));
        QCOMPARE(logger.valueAt(cylinder, 1000), 212.0);
        QCOMPARE(logger.latestValue(cylinder), 212.0);
        logger.fillRealtime(cylinder, 1020, 100, out, false);
        QCOMPARE(out, (std::vector<float>{212, 212}));
        // The range is converted end by end: (0, 100) stored as °C gives (32, 212) as °F, and the
        // margin is taken before the conversion.
        const DataLogger::ValueRange range = logger.valueRange(cylinder);
        // A constant 100 gives the range 0 to 100 and a margin of 5, so the ends -5 and 105 become
        // 23 and 221.
        QCOMPARE(range.minimum, (0 - 5) * 1.8 + 32);
        QCOMPARE(range.maximum, (100 + 5) * 1.8 + 32);
    }
};

QTEST_GUILESS_MAIN(DataLoggerTest)
#include "tst_datalogger.moc"
