#include "compactlogfixture.h"
#include "compactlogsinks.h"
#include "cpumask.h"
#include "framedrecordstream.h"
#include "kalog11writer.h"
#include "logfile.h"
#include "logfixtures.h"
#include "logsynth.h"
#include "openprofiler.h"
#include "recordinginspector.h"
#include "testlogreaders.h"
#include "threadlimit.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#if __has_include(<tbb/global_control.h>)
#include <tbb/global_control.h>
#define PELLARIS_TEST_HAVE_TBB 1
#endif

namespace fx = compactlogfixture;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Channel 1 every 10 ms from 0 to 1 s, channel 2 at 0.5 s only.
QList<FixtureRecord> smallLog()
{
    QList<FixtureRecord> records;
    for (int i = 0; i <= 100; ++i) {
        records.append({quint64(i) * 10000, 1, double(i)});
        if (i == 50)
            records.append({500000, 2, 7});
    }
    return records;
}

// An inspector that asks not to be fed record by record.
class QuietInspector : public RecordingInspector
{
public:
    bool wantsSweep() const override { return false; }
};

// Counts what it is fed; wanting the sweep or not picks the serial or the threaded sweep.
class SwitchableInspector : public RecordingInspector
{
public:
    void inspectMessage(LogMessage &, const uint8_t *) override { ++fed; }
    bool wantsSweep() const override { return wants; }
    bool wants = true;
    qint64 fed = 0;
};

// Writable bytes of a log opened into memory, so a test can damage the sorted stream.
uint8_t *recordBytesOf(LogFile &log, qint64 index)
{
    return const_cast<uint8_t *>(log.firstRecord()) + index * kRecordSize;
}

QString pointText(const SeriesPoint &p)
{
    return p.found ? QStringLiteral("%1=%2").arg(p.time).arg(p.value) : QStringLiteral("none");
}

LogSynth::Generator synth(double seconds, int channels)
{
    LogSynth::Spec spec;
    spec.durationSeconds = seconds;
    spec.channelCount = channels;
    return LogSynth::Generator(spec);
}

QByteArray lz4Stream(const QByteArray &recordBytes, const Lz4FrameOptions &options = {})
{
    api::LogFileHeader header = plainLogFileHeader();
    header.set_compressiontype(api::LZ44KBlock);
    return headerRecord(header) + lz4Frame(recordBytes, options);
}

QByteArray streamOf(const LogFile &log)
{
    return QByteArray(reinterpret_cast<const char *>(log.data()), log.dataSize());
}

} // namespace

class TestLogFileRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void walkingTheStream();
    void messageAtOrBefore_data();
    void messageAtOrBefore();
    void bookmarkAtTheEdges();
    void pointLookups_data();
    void pointLookups();
    void degenerateTimeRangesAreGuarded();
    void sweepFeedsOnlyActiveInspectors();
    void sweepFaults_data();
    void sweepFaults();
    void serialAndThreadedSweepsAgree_data();
    void serialAndThreadedSweepsAgree();
    void recordStreamComesBackWhole_data();
    void recordStreamComesBackWhole();
    void recordStreamComesBackOnceForAllThreads();
    void seriesWrittenWhileDecodingMatchTheSerialRoad_data();
    void seriesWrittenWhileDecodingMatchTheSerialRoad();
    void seriesWrittenWhileDecodingOnOneCpuMatchTheSerialRoad_data();
    void seriesWrittenWhileDecodingOnOneCpuMatchTheSerialRoad();
    void blocksHandedOverMatchTheSerialRoad_data();
    void blocksHandedOverMatchTheSerialRoad();
    void blocksDecodedBesideABusyPoolMatchTheSerialRoad_data();
    void blocksDecodedBesideABusyPoolMatchTheSerialRoad();
    void blocksHandedOverKeepTheSerialRoadsTimes_data();
    void blocksHandedOverKeepTheSerialRoadsTimes();

private:
    QTemporaryDir m_dir;
    QString m_small;
};

void TestLogFileRecords::init()
{
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    if (m_small.isEmpty())
        m_small = writeFixture(m_dir, QStringLiteral("small.klo"), compressedStream(smallLog()));
}

void TestLogFileRecords::walkingTheStream()
{
    LogFile log;
    QCOMPARE(log.open(m_small), LogFileNoError);
    const uint8_t *record = nullptr;
    LogMessage message;
    int count = 0;
    bool atLast = false;
    while (!atLast && count < 1000) {
        atLast = log.nextMessage(record, message);
        QVERIFY(message.valid);
        ++count;
    }
    QCOMPARE(count, 102);
    QCOMPARE(record, log.lastRecord());
    QVERIFY(!log.nextMessage(record, message));
    QVERIFY(!message.valid);
    QVERIFY(!log.nextMessage(record, message)); // an invalid message does not move on
    QVERIFY(!log.messageAtRecord(nullptr).valid);
    QVERIFY(!log.messageAtRecord(log.data()).valid); // the header is no record
    QCOMPARE(log.messageAtRecord(log.lastRecord()).timestamp, 1e6);
    QCOMPARE(log.seekBookmark(0).code, LogFileNoBookmark);
}

void TestLogFileRecords::messageAtOrBefore_data()
{
    QTest::addColumn<bool>("swept");
    QTest::addColumn<quint64>("time");
    QTest::addColumn<QString>("expected");
    for (bool swept : {false, true}) {
        const char *road = swept ? "bookmarks: " : "search: ";
        QTest::addRow("%sfirst", road) << swept << quint64(0) << "1@0";
        QTest::addRow("%sexact", road) << swept << quint64(20000) << "1@20000";
        QTest::addRow("%sbetween", road) << swept << quint64(25000) << "1@20000";
        QTest::addRow("%sfirst of a tie", road) << swept << quint64(500000) << "1@500000";
        QTest::addRow("%send", road) << swept << quint64(1000000) << "1@1000000";
        QTest::addRow("%safter the end", road) << swept << quint64(1000001) << "invalid";
    }
}

void TestLogFileRecords::messageAtOrBefore()
{
    QFETCH(bool, swept);
    QFETCH(quint64, time);
    QFETCH(QString, expected);
    LogFile log;
    QCOMPARE(log.open(m_small), LogFileNoError);
    if (swept) {
        QCOMPARE(log.sweepMessages(true), LogFileNoError);
        QVERIFY(!log.bookmarks().isEmpty());
    }
    const uint8_t *record = reinterpret_cast<const uint8_t *>(1);
    const LogMessage m = log.messageAtOrBefore(time, record);
    const QString got = m.valid ? QStringLiteral("%1@%2").arg(m.id).arg(qint64(m.timestamp))
                                : QStringLiteral("invalid");
    QCOMPARE(got, expected);
    if (m.valid)
        QCOMPARE(log.messageAtRecord(record).timestamp, m.timestamp);
}

void TestLogFileRecords::bookmarkAtTheEdges()
{
    LogFile log;
    QCOMPARE(log.open(m_small), LogFileNoError);
    QCOMPARE(log.bookmarkAt(1e6).index, 1999);
    QCOMPARE(log.bookmarkAt(1e6).bucketEnd, 1e6);
    QCOMPARE(log.bookmarkAt(0).index, 0);
    QCOMPARE(log.bookmarkAt(0).bucketEnd, 500.0);
    QCOMPARE(log.bookmarkAt(1250).bucketStart, 1000.0);
    QCOMPARE(log.bookmarkAt(-1).index, -1);
    QVERIFY(std::isnan(log.bookmarkAt(-1).bucketStart));
    QCOMPARE(log.bookmarkAt(1e6 + 1).index, -1);
    QCOMPARE(log.bookmarkAt(NaN).index, -1);
}

void TestLogFileRecords::pointLookups_data()
{
    QTest::addColumn<bool>("buckets");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("before");
    for (bool buckets : {false, true}) {
        const char *road = buckets ? "buckets: " : "series: ";
        QTest::addRow("%sinside", road) << buckets << 50 << 25000.0 << "30000=3"
                                        << "20000=2";
        QTest::addRow("%sbucket end", road) << buckets << 49 << NaN << "30000=3"
                                            << "20000=2";
        QTest::addRow("%sfirst bucket", road) << buckets << 0 << NaN << "10000=1" << (buckets ? "none" : "0=0");
        QTest::addRow("%slast bucket", road) << buckets << 1999 << NaN << (buckets ? "none" : "none") << "990000=99";
    }
}

void TestLogFileRecords::pointLookups()
{
    QFETCH(bool, buckets);
    QFETCH(int, index);
    QFETCH(double, x);
    QFETCH(QString, after);
    QFETCH(QString, before);
    LogFile log;
    QCOMPARE(log.open(m_small), LogFileNoError);
    if (buckets) {
        QCOMPARE(log.sweepMessages(true), LogFileNoError);
        log.series().clear();
        QCOMPARE(log.channelIds(), (QList<KavoriId>{KavoriId(1u), KavoriId(2u)}));
    }
    QCOMPARE(pointText(log.nextPointAfter(KavoriId(1u), index, x)), after);
    QCOMPARE(pointText(log.previousPointBefore(KavoriId(1u), index, x)), before);
    QCOMPARE(pointText(log.nextPointAfter(KavoriId(3u), index, x)), QStringLiteral("none"));
}

void TestLogFileRecords::degenerateTimeRangesAreGuarded()
{
    installTestLogReaders();
    // A CompactLog of one instant has no span: refused on both roads, as a framed one is.
    const QString compact = writeFixture(
        m_dir, QStringLiteral("instant.klo"),
        fx::container(fx::groupDefinition(1, {{4}}, 100) + fx::absoluteValues(1, 9, {3})));
    for (const char *tempRoad : {"0", "1"}) {
        qputenv("PELLARIS_LOG_TEMP_FILE", tempRoad);
        LogFile refused;
        QCOMPARE(refused.open(compact), LogFileNoRecordTimes);
    }
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    // An indexed log of one instant opens, with its first time as its last.
    LogSeriesStore instant;
    instant.addSeries(4, std::make_shared<QList<double>>(QList<double>{0}), {3});
    const QString path = m_dir.filePath(QStringLiteral("instant.kalog11"));
    QCOMPARE(writeKalog11File(path, instant), LogFileNoError);
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(log.startTime(), log.endTime());
    QCOMPARE(log.bookmarkAt(0).index, 0);
    QCOMPARE(log.bookmarkAt(0).bucketEnd, 0.0);
    QCOMPARE(pointText(log.nextPointAfter(KavoriId(4u), 0, NaN)), QStringLiteral("none"));
    QCOMPARE(pointText(log.previousPointBefore(KavoriId(4u), 1999, NaN)), QStringLiteral("0=3"));

    // An indexed log whose first time lies after its last.
    LogSeriesStore store;
    store.addSeries(4, std::make_shared<QList<double>>(QList<double>{1000, 2000}), {1, 2});
    store.firstTime = 5000;
    store.lastTime = 1000;
    const QString indexed = m_dir.filePath(QStringLiteral("inverted.klo"));
    QCOMPARE(writeKalog11File(indexed, store), LogFileNoError);
    LogFile inverted;
    QCOMPARE(inverted.open(indexed), LogFileNoError);
    QVERIFY(inverted.startTime() > inverted.endTime());
    QCOMPARE(inverted.bookmarkAt(3000).index, -1);
    QCOMPARE(pointText(inverted.nextPointAfter(KavoriId(4u), 0, NaN)), QStringLiteral("none"));
    QCOMPARE(pointText(inverted.previousPointBefore(KavoriId(4u), 5, NaN)), QStringLiteral("none"));
}

void TestLogFileRecords::sweepFeedsOnlyActiveInspectors()
{
    LogFile log;
    RecordingInspector active;
    QuietInspector quiet;
    log.registerInspector(&active);
    log.registerInspector(&quiet);
    log.registerInspector(nullptr);
    QCOMPARE(log.open(m_small), LogFileNoError);
    active.calls.clear();
    quiet.calls.clear();
    QCOMPARE(log.sweepMessages(true), LogFileNoError);
    QCOMPARE(active.calls.size(), 104);
    QCOMPARE(active.calls.first(), QStringLiteral("begin"));
    QCOMPARE(active.calls.at(1), QStringLiteral("1@0=0!"));
    QCOMPARE(active.calls.last(), QStringLiteral("end@1000000"));
    QCOMPARE(quiet.calls, (QStringList{"begin", "end@1000000"}));
    QCOMPARE(log.samples(), 102);
    QCOMPARE(log.fractionLoaded(), 1.0f);
    QCOMPARE(log.bookmarks().first().record, log.firstRecord());
    QCOMPARE(log.bookmarks().last().record, log.lastRecord());
}

void TestLogFileRecords::sweepFaults_data()
{
    QTest::addColumn<QString>("damage"); // "marker" or "backwards"
    QTest::addColumn<int>("at"); // record index
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("samples");
    QTest::newRow("bad marker at 50%, lenient") << "marker" << 51 << false << int(LogFileNoRecordTimes) << 51;
    QTest::newRow("bad marker at 99%, lenient") << "marker" << 101 << false << int(LogFileNoError) << 101;
    QTest::newRow("bad marker at 99%, strict") << "marker" << 101 << true << int(LogFileNoRecordTimes) << 101;
    QTest::newRow("backwards, lenient") << "backwards" << 30 << false << int(LogFileNoError) << 30;
    QTest::newRow("backwards, strict") << "backwards" << 30 << true << int(LogFileTimestampBackwards) << 30;
}

void TestLogFileRecords::sweepFaults()
{
    QFETCH(QString, damage);
    QFETCH(int, at);
    QFETCH(bool, strict);
    QFETCH(int, code);
    QFETCH(int, samples);
    LogFile log;
    RecordingInspector inspector;
    log.registerInspector(&inspector);
    QCOMPARE(log.open(m_small), LogFileNoError);
    inspector.calls.clear();
    uint8_t *record = recordBytesOf(log, at);
    if (damage == QLatin1String("marker"))
        record[0] = 0x55;
    else
        record[1] = record[2] = record[3] = 0; // time stamp 0
    QCOMPARE(int(log.sweepMessages(strict)), code);
    QCOMPARE(log.samples(), samples);
    QVERIFY(!inspector.calls.contains(QStringLiteral("end@1000000")));
    // Inspectors have seen a backwards record before it stops the sweep.
    QCOMPARE(inspector.calls.size(), 1 + samples + (damage == QLatin1String("backwards") ? 1 : 0));
}

void TestLogFileRecords::serialAndThreadedSweepsAgree_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("oneCpu");
    QTest::newRow("clean") << "" << 0 << true << false;
    // Kept to one CPU, the sweep that would take threads takes one slice.
    QTest::newRow("clean, one CPU") << "" << 0 << true << true;
    QTest::newRow("backwards at a third, lenient, one CPU") << "backwards" << 100001 << false << true;
    QTest::newRow("bad marker near the end, strict, one CPU") << "marker" << 299000 << true << true;
    // Slices start at record 100001 with three threads, at 150002 with two.
    QTest::newRow("backwards at a third, lenient") << "backwards" << 100001 << false << false;
    QTest::newRow("backwards at a half, lenient") << "backwards" << 150002 << false << false;
    QTest::newRow("backwards late, strict") << "backwards" << 250000 << true << false;
    QTest::newRow("bad marker near the end, lenient") << "marker" << 299000 << false << false;
    QTest::newRow("bad marker halfway, lenient") << "marker" << 150000 << false << false;
}

void TestLogFileRecords::serialAndThreadedSweepsAgree()
{
    QFETCH(QString, damage);
    QFETCH(int, at);
    QFETCH(bool, strict);
    QFETCH(bool, oneCpu);
    std::optional<OneCpuMask> mask;
    if (oneCpu)
        QVERIFY(mask.emplace().isSet());
    else if (parallelThreadLimit() < 2)
        QSKIP("the threaded sweep needs two CPUs");
    static const QString path = writeFixture(m_dir, QStringLiteral("large.klo"),
                                             compressedStream(rampRecords(3, 100001, 100)));
    LogFile log;
    SwitchableInspector switchable;
    QuietInspector quiet;
    log.registerInspector(&switchable);
    log.registerInspector(&quiet);
    QCOMPARE(log.open(path), LogFileNoError);
    uint8_t *record = recordBytesOf(log, at);
    if (damage == QLatin1String("marker"))
        record[0] = 0x55;
    else if (damage == QLatin1String("backwards"))
        record[1] = record[2] = record[3] = 0;
    switchable.fed = 0;

    struct Result
    {
        LogFileError code;
        QList<Bookmark> bookmarks;
        ChannelBuckets buckets;
        qint64 samples;
        QStringList quietCalls;
        float fraction;
    };
    auto sweep = [&] {
        quiet.calls.clear();
        const LogFileError code = log.sweepMessages(strict);
        return Result{code, log.bookmarks(), log.channelBuckets(), log.samples(), quiet.calls, log.fractionLoaded()};
    };
    const Result serial = sweep();
    switchable.wants = false;
    OpenProfiler::instance().reset();
    const Result threaded = sweep();
    QCOMPARE(profileValue("bookmarkThreads"), QString::number(std::min(3, parallelThreadLimit())));

    QCOMPARE(switchable.fed, serial.samples + (damage == QLatin1String("backwards") ? 1 : 0));
    QCOMPARE(threaded.code, serial.code);
    QCOMPARE(threaded.samples, serial.samples);
    QCOMPARE(threaded.quietCalls, serial.quietCalls);
    QCOMPARE(threaded.fraction, serial.fraction);
    QCOMPARE(threaded.bookmarks.size(), serial.bookmarks.size());
    QVERIFY(threaded.bookmarks == serial.bookmarks);
    QCOMPARE(threaded.buckets.keys().size(), 3);
    QVERIFY(threaded.buckets == serial.buckets);
    if (damage.isEmpty()) {
        QCOMPARE(serial.samples, 300003);
        QCOMPARE(serial.quietCalls, (QStringList{"begin", "end@10000000"}));
        QVERIFY(serial.bookmarks.size() > 1000);
    }
}

// What became of the records while the stream decoded; not looked at for a damaged frame of
// independent blocks, where it depends on how far the blocks had come when the damage was found.
enum WhileDecoding {
    Kept,
    Went,
    WentAndDecodedAgain,
    Unchecked
};

void TestLogFileRecords::recordStreamComesBackWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tempFile");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<int>("whileDecoding");
    const LogSynth::Generator small = synth(2, 20);
    QTest::newRow("linked blocks") << LogSynth::framedLz4(small) << false << true << int(Kept);
    QTest::newRow("independent blocks") << LogSynth::framedLz4(small, true) << false << true << int(Kept);
    QTest::newRow("temporary file") << LogSynth::framedLz4(small) << true << true << int(Kept);
    // More records than one piece the scan takes while the stream decodes.
    QTest::newRow("several pieces") << LogSynth::framedLz4(synth(120, 120)) << false << true << int(Went);
    QTest::newRow("several pieces, independent blocks")
        << LogSynth::framedLz4(synth(120, 120), true) << false << true << int(Went);

    QList<FixtureRecord> shuffled = rampRecords(3, 400);
    std::reverse(shuffled.begin() + 300, shuffled.end());
    shuffled.insert(10, {5000, 7, 1}); // ties with the ramp's channels at 5 ms
    QTest::newRow("out of order, with ties") << compressedStream(shuffled) << false << true << int(Kept);
    QTest::newRow("a cut-off record at the end")
        << lz4Stream(recordBytes(rampRecords(2, 100)) + QByteArray(7, '\xaa')) << false << true << int(Kept);

    // What the series do not hold keeps the stream.
    QList<FixtureRecord> withZero = rampRecords(2, 100);
    withZero.insert(50, {25000, 0, 1});
    QTest::newRow("channel 0") << compressedStream(withZero) << false << false << int(Kept);
    QByteArray unmarked = recordBytes(QList<FixtureRecord>{{0, 1, 1}, {0, 2, 2}} + rampRecords(2, 6000, 1000, 1000));
    // The records before the blocks it puts in doubt are the log, written again from their series
    // like any other.
    unmarked[11000 * kRecordSize] = 0x55;
    QTest::newRow("a record without its marker") << lz4Stream(unmarked) << false << true << int(Kept);
    QTest::newRow("more channels than slots")
        << compressedStream(rampRecords(65537, 2, 2000)) << false << false << int(Kept);

    // Pieces whose records went while decoding, then a late record that needs the stream whole.
    const QList<FixtureRecord> long3 = rampRecords(3, 1100000, 10);
    QList<FixtureRecord> lateDisorder = long3;
    std::reverse(lateDisorder.end() - 7, lateDisorder.end());
    QTest::newRow("several pieces, out of order at the end")
        << compressedStream(lateDisorder) << false << true << int(WentAndDecodedAgain);
    QByteArray lateUnmarked = recordBytes(long3);
    lateUnmarked[lateUnmarked.size() - 5 * kRecordSize] = 0x55;
    QTest::newRow("several pieces, a record without its marker at the end")
        << lz4Stream(lateUnmarked) << false << true << int(WentAndDecodedAgain);
    // The blocks before the damage were told while the frame decoded, then decoded again.
    QByteArray lateDamage = compressedStream(long3, 1, api::LZ44KBlock,
                                             {.independentBlocks = true, .blockChecksums = true});
    lateDamage[lateDamage.size() - 20000] = char(lateDamage[lateDamage.size() - 20000] ^ 0x40);
    QTest::newRow("several pieces, independent blocks, a damaged block at the end")
        << lateDamage << false << true << int(Unchecked);
    // The file is read on several threads: the damage lies in bytes read while others still come in.
    QByteArray middleDamage = compressedStream(long3, 1, api::LZ44KBlock,
                                               {.independentBlocks = true, .blockChecksums = true});
    const QByteArray wholeIndependent = middleDamage;
    middleDamage[middleDamage.size() / 2] = char(middleDamage[middleDamage.size() / 2] ^ 0x40);
    QTest::newRow("several pieces, independent blocks, a damaged block in the middle")
        << middleDamage << false << true << int(Unchecked);
    QTest::newRow("several pieces, independent blocks, cut in the middle")
        << wholeIndependent.left(wholeIndependent.size() / 2 + 777) << false << true << int(Unchecked);
}

// Whether dropped once the series stand or kept, the stream that record access walks is the one
// the open converted and sorted, byte for byte.
void TestLogFileRecords::recordStreamComesBackWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tempFile);
    QFETCH(bool, dropped);
    QFETCH(int, whileDecoding);
    const QString path = writeFixture(m_dir, QStringLiteral("whole.klo"), bytes);
    if (tempFile)
        qputenv("PELLARIS_LOG_TEMP_FILE", "1");
    OpenProfiler::instance().reset();
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(log.recordStreamResident(), !dropped);
    QVERIFY(log.hasData());
    if (whileDecoding != Unchecked)
        QCOMPARE(profileValue("decodedAgain"), whileDecoding == WentAndDecodedAgain ? QStringLiteral("1") : QString());
    if (whileDecoding == Went)
        QCOMPARE(profileValue("recordsGoneWhileDecoding"), QStringLiteral("1"));
    const qint64 kept = profileValue("recordStreamKeptBytes").toLongLong();
    if (!dropped || tempFile)
        QCOMPARE(kept, dropped ? 0 : log.dataSize());
    else if (log.dataSize() > 1000000)
        QVERIFY2(kept < log.dataSize() / 100, qPrintable(QString::number(kept)));

    const QByteArray expected = sortedRecordStream(path);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(log.dataSize(), expected.size());
    QVERIFY(streamOf(log) == expected);
    QVERIFY(log.recordStreamResident());
    if (dropped) {
        // The sweep walks every record the series hold.
        QCOMPARE(log.sweepMessages(true), LogFileNoError);
        QCOMPARE(log.samples(), log.series().totalSamples);
        QCOMPARE(log.bookmarks().last().record, log.lastRecord());
    }
}

void TestLogFileRecords::recordStreamComesBackOnceForAllThreads()
{
    const QString path = writeFixture(m_dir, QStringLiteral("threads.klo"), LogSynth::framedLz4(synth(5, 40)));
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QVERIFY(!log.recordStreamResident());
    const quint64 middle = (log.startTime() + log.endTime()) / 2;
    constexpr int kThreads = 4;
    std::vector<const uint8_t *> found(kThreads, nullptr);
    std::vector<LogMessage> messages(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { messages[size_t(i)] = log.messageAtOrBefore(middle, found[size_t(i)]); });
    for (std::thread &t : threads)
        t.join();
    QVERIFY(found.front());
    QVERIFY(messages.front().valid && messages.front().timestamp <= double(middle));
    for (int i = 1; i < kThreads; ++i) {
        QCOMPARE(found[size_t(i)], found.front());
        QCOMPARE(messages[size_t(i)].timestamp, messages.front().timestamp);
        QCOMPARE(messages[size_t(i)].id, messages.front().id);
    }
    QVERIFY(streamOf(log) == sortedRecordStream(path));
}

namespace {

// Warnings an open gives, in order.
QStringList warningsOf(const std::function<void()> &open)
{
    static QStringList *seen = nullptr;
    QStringList warnings;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                                                const QString &text) {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            seen->append(text);
    });
    open();
    qInstallMessageHandler(previous);
    seen = nullptr;
    return warnings;
}

} // namespace

namespace {

// Over two pieces the scan takes while decoding, in 64 KiB blocks that records cross: every
// stretch spans hundreds of blocks. Channel 1 steps evenly throughout, 2 until late in the
// stream, 3 comes in late, 4 stops early, 5 never steps evenly.
QList<FixtureRecord> recordsOverTwoPieces()
{
    QList<FixtureRecord> records;
    constexpr int kInstants = 620000;
    for (int i = 0; i < kInstants; ++i) {
        const quint64 t = 1000 + quint64(i) * 10;
        records.append({t, 1, double(i)});
        records.append({t + (i > 500000 && i % 2 == 1 ? 3 : 0), 2, -double(i)});
        if (i >= 330000 && i % 2 == 0)
            records.append({t + 2, 3, 0.25 * i});
        if (i < 90000)
            records.append({t + 1, 4, 4.5});
        records.append({t + quint64(i % 7 == 0), 5, double(i % 13)});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const FixtureRecord &a, const FixtureRecord &b) { return a.time < b.time; });
    return records;
}

// Rows of the records with a block damaged, then cut, two thirds into the stream, in frames of
// independent blocks with their checksums; `flag` fills the second column.
void addLateDamageRows(const QList<FixtureRecord> &records, Lz4FrameOptions options, const char *prefix, bool flag)
{
    options.blockChecksums = true;
    QByteArray damaged = compressedStream(records, 1, api::LZ44KBlock, options);
    const QByteArray whole = damaged;
    damaged[damaged.size() * 2 / 3] = char(damaged[damaged.size() * 2 / 3] ^ 0x40);
    QTest::newRow(qPrintable(QLatin1String(prefix) + QLatin1String("a damaged block late")))
        << damaged << flag
        << QStringList{QStringLiteral("LZ4F_decompress: ERROR_blockChecksum_invalid"),
                       QStringLiteral("LogFile::open: the conversion of \"log\" stopped with error 14; the log "
                                      "holds the data up to 4.272270 s")};
    QTest::newRow(qPrintable(QLatin1String(prefix) + QLatin1String("cut late")))
        << whole.left(whole.size() * 2 / 3 + 777) << flag << QStringList();
}

// The records before the LZ4 blocks (of 64 KiB) that the one without its marker halfway through the
// stream puts in doubt are the log: its own block, the one before when it begins first in its block,
// and with linked blocks the 64 KiB before those.
QString unmarkedInTheMiddleWarning(const QList<FixtureRecord> &records, bool linked)
{
    constexpr qsizetype kBlock = 64 * 1024;
    const qsizetype bad = qsizetype(records.size()) * kRecordSize / 2 / kRecordSize;
    qsizetype block = bad * kRecordSize / kBlock;
    if (bad * kRecordSize - kRecordSize < block * kBlock)
        --block;
    const qsizetype doubt = std::max<qsizetype>(0, (block - (linked ? 1 : 0)) * kBlock);
    return QStringLiteral("LogFile::open: the conversion of \"log\" stopped with error 19; the log holds the data "
                          "up to %1 s")
        .arg(double(records.at(doubt / kRecordSize - 1).time) / 1e6, 0, 'f', 6);
}

// The memory road's open against the temporary file's, which builds the series after the decoding
// from the records: the same code, and value for value the same series. `profiled` looks at the
// memory road's open profile.
void compareWithTheSerialRoad(const QString &path, const QStringList &warnings, const std::function<void()> &profiled)
{
    QStringList memory, serial;
    OpenProfiler::instance().reset();
    QCOMPARE(warningsOf([&] { memory = describeOpen(path); }), warnings);
    profiled();
    if (QTest::currentTestFailed())
        return;
    qputenv("PELLARIS_LOG_TEMP_FILE", "1");
    warningsOf([&] { serial = describeOpen(path); });
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    QCOMPARE(memory.first(), serial.first());
    QCOMPARE(memory.size(), serial.size());
    // But for the road each took, line for line.
    for (qsizetype i = 2; i < memory.size(); ++i)
        QVERIFY2(memory.at(i) == serial.at(i), qPrintable(QString::number(i)));
}

// The sum of the open profile's counters of that name.
qint64 profileSum(const char *name)
{
    qint64 sum = 0;
    for (const ProfileDetail &d : OpenProfiler::instance().details())
        if (d.name == QLatin1String(name))
            sum += d.value.toLongLong();
    return sum;
}

} // namespace

void TestLogFileRecords::seriesWrittenWhileDecodingMatchTheSerialRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("warnings"); // on the memory road
    const QList<FixtureRecord> records = recordsOverTwoPieces();
    QTest::newRow("linked blocks") << compressedStream(records) << true << QStringList();
    QTest::newRow("independent blocks") << compressedStream(records, 1, api::LZ44KBlock, {.independentBlocks = true})
                                        << true << QStringList();
    QTest::newRow("independent blocks, three frames")
        << compressedStream(records, 3, api::LZ44KBlock, {.independentBlocks = true}) << true << QStringList();
    // A damaged block or a cut frame late in the stream: the same error and series as the serial
    // road, whatever the stretches before it had written, and the memory road's own warnings.
    addLateDamageRows(records, {.independentBlocks = true}, "independent blocks, ", false);
    QByteArray unmarked = recordBytes(records);
    unmarked[unmarked.size() / 2 / kRecordSize * kRecordSize] = 0x55;
    QTest::newRow("a record without its marker in the middle")
        << lz4Stream(unmarked) << false << QStringList{unmarkedInTheMiddleWarning(records, true)};
}

namespace {

// The row's log through the series written while decoding against the serial road; a clean log
// decoded once.
void compareWrittenWhileDecodingRow(const QTemporaryDir &dir)
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, written);
    QFETCH(QStringList, warnings);
    const QString path = writeFixture(dir, QStringLiteral("roads.klo"), bytes);
    compareWithTheSerialRoad(path, warnings, [&] {
        if (!written)
            return;
        QCOMPARE(profileValue("recordsGoneWhileDecoding"), QStringLiteral("1"));
        QCOMPARE(profileValue("decodedAgain"), QString());
    });
}

} // namespace

// The memory road writes the series of the stretches handed over while the stream decodes; the
// temporary file's road builds them after the decoding from the records. Value for value the same.
void TestLogFileRecords::seriesWrittenWhileDecodingMatchTheSerialRoad()
{
    compareWrittenWhileDecodingRow(m_dir);
}

void TestLogFileRecords::seriesWrittenWhileDecodingOnOneCpuMatchTheSerialRoad_data()
{
    seriesWrittenWhileDecodingMatchTheSerialRoad_data();
}

// Kept to one CPU, each block of a frame of independent ones decodes as soon as it is laid out,
// and the records of the stretches it completes go at once, before the frame's content checksum
// is checked: the same series again, a clean log still decoded once.
void TestLogFileRecords::seriesWrittenWhileDecodingOnOneCpuMatchTheSerialRoad()
{
    OneCpuMask mask;
    QVERIFY(mask.isSet());
    compareWrittenWhileDecodingRow(m_dir);
}

void TestLogFileRecords::blocksHandedOverMatchTheSerialRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodedAgain");
    QTest::addColumn<QStringList>("warnings"); // on the memory road
    // Without a content checksum the records of all blocks but a frame's last come in memory of
    // the decoder's, never in the stream; 64 KiB blocks, which records cross.
    const QList<FixtureRecord> records = recordsOverTwoPieces();
    const Lz4FrameOptions handed{.independentBlocks = true, .contentChecksum = false};
    QTest::newRow("one frame") << compressedStream(records, 1, api::LZ44KBlock, handed) << false << QStringList();
    // Only the first frame starts where the scan stands; the others decode into the stream.
    QTest::newRow("three frames") << compressedStream(records, 3, api::LZ44KBlock, handed) << false << QStringList();
    const Lz4FrameOptions sized{.independentBlocks = true, .contentChecksum = false, .contentSize = true};
    QTest::newRow("stated content size") << compressedStream(records, 1, api::LZ44KBlock, sized) << false
                                         << QStringList();
    // The blocks before the damage or the cut were written into the series; the frame then
    // decodes on the serial decoder, and the stream once more whole.
    addLateDamageRows(records, handed, "", true);
    QList<FixtureRecord> lateDisorder = records;
    std::reverse(lateDisorder.end() - 9, lateDisorder.end() - 2);
    QTest::newRow("out of order near the end")
        << compressedStream(lateDisorder, 1, api::LZ44KBlock, handed) << true << QStringList();
    QByteArray unmarked = recordBytes(records);
    unmarked[unmarked.size() / 2 / kRecordSize * kRecordSize] = 0x55;
    QTest::newRow("a record without its marker in the middle")
        << lz4Stream(unmarked, handed) << true << QStringList{unmarkedInTheMiddleWarning(records, !handed.independentBlocks)};
}

namespace {

// The row's log through the blocks handed over against the serial road; at least `decodedHere` of
// them decoded by the thread that lays the frame out rather than by the pool.
void compareHandedOverRow(const QTemporaryDir &dir, qint64 decodedHere)
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodedAgain);
    QFETCH(QStringList, warnings);
    const QString path = writeFixture(dir, QStringLiteral("handed.klo"), bytes);
    compareWithTheSerialRoad(path, warnings, [&] {
        QVERIFY(profileSum("lz4BlocksHandedOver") > 100);
        QVERIFY(profileSum("lz4BlocksDecodedBesideThePool") >= decodedHere);
        QCOMPARE(profileValue("decodedAgain"), decodedAgain ? QStringLiteral("1") : QString());
    });
}

} // namespace

// Blocks whose records are scanned and written from the decoder's memory make the serial road's
// series, codes and warnings, whatever makes the stream needed whole after all.
void TestLogFileRecords::blocksHandedOverMatchTheSerialRoad()
{
    compareHandedOverRow(m_dir, 0);
}

void TestLogFileRecords::blocksDecodedBesideABusyPoolMatchTheSerialRoad_data()
{
    blocksHandedOverMatchTheSerialRoad_data();
}

// With two threads the pool soon has a block waiting for each, and the thread that lays the frame
// out decodes many of the blocks it hands over itself: the same again. With one CPU there is no
// pool to be busy (blocksHandedOverMatchTheSerialRoad holds the same rows against the serial road).
void TestLogFileRecords::blocksDecodedBesideABusyPoolMatchTheSerialRoad()
{
#if PELLARIS_TEST_HAVE_TBB
    if (parallelThreadLimit() < 2)
        QSKIP("a busy pool needs two CPUs; with one every block decodes on the laying-out thread");
    const tbb::global_control twoThreads(tbb::global_control::max_allowed_parallelism, 2);
    compareHandedOverRow(m_dir, 10);
#else
    QSKIP("the parallel algorithms run serially here");
#endif
}

namespace {

// Channels whose times step evenly: 11 and 12 on the same stamps throughout (one list for both),
// 13 on them too but ending ten thousand instants early and first in order (a list of its own,
// though its stamps are theirs as far as it goes), 14 stepping evenly from another first stamp
// until it misses one three quarters in, and 15 only in the last five thousand instants.
QList<FixtureRecord> recordsOnEvenStamps()
{
    QList<FixtureRecord> records;
    constexpr int kInstants = 200000;
    for (int i = 0; i < kInstants; ++i) {
        const quint64 t = 5000 + quint64(i) * 20;
        if (i < kInstants - 10000)
            records.append({t, 13, double(i)});
        records.append({t, 11, 0.5 * i});
        records.append({t, 12, -double(i)});
        if (i != kInstants * 3 / 4)
            records.append({t + 5, 14, double(i % 3)});
        if (i >= kInstants - 5000)
            records.append({t + 7, 15, 1.0});
    }
    return records;
}

// The log's span, and every channel's times and values bit for bit with the channel whose time
// list it shares.
QStringList exactSeries(const QString &path)
{
    LogFile log;
    QStringList lines{QStringLiteral("code %1 span %2 %3").arg(int(log.open(path))).arg(log.startTime()).arg(log.endTime())};
    QList<const QList<double> *> timeLists;
    for (KavoriId id : log.series().channelOrder) {
        const ChannelSeries *s = log.series().series(id);
        const qsizetype shared = timeLists.indexOf(s->times.get());
        timeLists.append(s->times.get());
        lines << QStringLiteral("channel %1 of %2 samples, times shared with %3: %4 %5")
                     .arg(id.raw())
                     .arg(s->sampleCount())
                     .arg(shared < 0 ? id.raw() : log.series().channelOrder.at(shared).raw())
                     .arg(digestOf(*s->times, s->times->size()), digestOf(s->values, s->values.size()));
    }
    return lines;
}

} // namespace

void TestLogFileRecords::blocksHandedOverKeepTheSerialRoadsTimes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("threads"); // 0: all
    const QList<FixtureRecord> records = recordsOnEvenStamps();
    const Lz4FrameOptions handed{.independentBlocks = true, .contentChecksum = false};
    // 64 KiB blocks of 18-byte records: 32768 m + 2 records leave two in the frame's last block,
    // so that the stream's last bytes reach back into the blocks before it.
    const QList<FixtureRecord> shortLast = records.mid(0, 32768 * 24 + 2);
    for (int threads : {1, 2, 0}) {
        const QString suffix = threads ? QStringLiteral(", %1 threads").arg(threads) : QStringLiteral(", all threads");
        QTest::newRow(qPrintable(QStringLiteral("blocks handed over") + suffix))
            << compressedStream(records, 1, api::LZ44KBlock, handed) << threads;
        QTest::newRow(qPrintable(QStringLiteral("a last block of two records") + suffix))
            << compressedStream(shortLast, 1, api::LZ44KBlock, handed) << threads;
    }
}

// The blocks handed over, with the frame's first and last blocks in the stream beside them (the
// last decoded while the others are still in flight, the blocks before it kept only as far as the
// stream's tail reaches): the same span, times, values and shared time lists as the temporary
// file's road, on one thread or several.
void TestLogFileRecords::blocksHandedOverKeepTheSerialRoadsTimes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, threads);
#if PELLARIS_TEST_HAVE_TBB
    std::optional<tbb::global_control> limit;
    if (threads > 0)
        limit.emplace(tbb::global_control::max_allowed_parallelism, size_t(threads));
#else
    if (threads > 1)
        QSKIP("the parallel algorithms run serially here");
#endif
    const QString path = writeFixture(m_dir, QStringLiteral("even.klo"), bytes);
    OpenProfiler::instance().reset();
    const QStringList memory = exactSeries(path);
    QCOMPARE(profileValue("recordsGoneWhileDecoding"), QStringLiteral("1"));
    qputenv("PELLARIS_LOG_TEMP_FILE", "1");
    const QStringList serial = exactSeries(path);
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    QCOMPARE(memory.size(), 6);
    QCOMPARE(memory, serial);
    // 12 shares the list of 11; 13, with fewer samples, has one of its own.
    QVERIFY(memory.at(3).contains(QStringLiteral("shared with 11:")));
    QVERIFY(memory.at(1).contains(QStringLiteral("shared with 13:")));
}

QTEST_GUILESS_MAIN(TestLogFileRecords)
#include "tst_logfilerecords.moc"
