// Opening logs: recognition, both conversion roads, ordering, the indexed road, failures.
#include "framedrecordstream.h"
#include "kalog11writer.h"
#include "logfile.h"
#include "logfixtures.h"
#include "openprofiler.h"
#include "recordinginspector.h"
#include "standinlogreaders.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes log2 files read as fixed bytes, so streams of any shape can reach the log file.
void log2Gives(const QByteArray &bytes, int code = 0)
{
    // Takes the place of the reader registered as "log2" until cleanup() restores the list. The
    // lambda holds copies of the bytes and the code, since it runs later, when a log is opened. A
    // code other than 0 reports a conversion that failed after writing its bytes.
    putLogReader(std::make_shared<ConvertingStandIn>("log2", [bytes, code](QIODevice &, QIODevice &out,
                                                                            const ChannelIdTranslation &) {
        out.write(bytes);
        return code;
    }));
}

const QByteArray kLog2Magic = QByteArray::fromHex("beefcafe00000000");

// A format of its own, known by its magic: three samples of two channels as series, a hundred
// records through the records road.
class NewFormatReader : public LogFormatReader
{
public:
    const char *name() const override { return "new format"; }
    bool recognises(const QByteArray &firstBytes) const override { return firstBytes.startsWith("NEWLOG01"); }
    // Splits the two roads: series are offered for an open in memory and declined for one through
    // the temporary file, which then uses writeRecords(). The two give different sample counts, so
    // a test can tell which one ran.
    bool readsSeries(bool toTempFile) const override { return !toTempFile; }
    LogFileError readSeries(LogSeriesRead &read) const override
    {
        LogSeriesStore store;
        const SharedTimes times = std::make_shared<QList<double>>(QList<double>{0, 1500, 3000});
        store.addSeries(5, times, {1, 2, 3});
        store.addSeries(6, times, {4, 5, 6});
        // The last two arguments are the start and end time in microseconds, matching the first
        // and last entry of the shared time list.
        return handOverSeries(read, store, plainLogFileHeader(), 0, 3000);
    }
    bool writesRecords() const override { return true; }
    LogFileError writeRecords(QIODevice &, QIODevice &output, LogRecordsWrite &) const override
    {
        // A hundred samples 1000 us apart, so this road ends at 99000 us where the series road
        // ends at 3000.
        output.write(plainStream(rampRecords(1, 100)));
        return LogFileNoError;
    }
};

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each of its data rows. The
// tests depend on that, since they change state shared by the whole process: the reader list, the
// profiler and the environment variable that selects the temporary file.
class tst_LogFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bothRoadsOpenTheSameLog_data();
    void bothRoadsOpenTheSameLog();
    void tempFileSwitch_data();
    void tempFileSwitch();
    void ordering();
    void seriesOfLargeLogs();
    void failures_data();
    void failures();
    void partialConversionOpensWithWarning();
    void indexedRoad();
    void indexedFallsBackToContainer();
    void inspectorsTakingTheStore();
    void newFormatOpensThroughItsRegistration_data();
    void newFormatOpensThroughItsRegistration();

private:
    QTemporaryDir m_dir;
};

void tst_LogFile::init()
{
    // The profiler is one shared instance; details left from an earlier test could otherwise
    // satisfy a profileValue() check.
    OpenProfiler::instance().reset();
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
}

void tst_LogFile::cleanup()
{
    logFormatReaders() = builtInLogReaders();
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
}

void tst_LogFile::bothRoadsOpenTheSameLog_data()
{
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<bool>("independentBlocks");
    // All four rows must give the same log; only the profile checks near the end depend on the
    // road.
    QTest::newRow("memory") << QByteArray() << false;
    QTest::newRow("temp file") << QByteArray("1") << false;
    QTest::newRow("memory, independent blocks") << QByteArray() << true;
    QTest::newRow("temp file, independent blocks") << QByteArray("1") << true;
}

void tst_LogFile::bothRoadsOpenTheSameLog()
{
    QFETCH(QByteArray, env);
    QFETCH(bool, independentBlocks);
    if (!env.isEmpty())
        qputenv("PELLARIS_LOG_TEMP_FILE", env);
    Lz4FrameOptions options;
    options.independentBlocks = independentBlocks;
    // Channels appear in the order 300, 7, 5000: the channel list keeps that order.
    QList<FixtureRecord> records;
    // Gives 2000 + 2000 + 200 = 4200 records. Channel 5000 is logged 5 us after every tenth
    // instant, so its second sample lies at 10 * 1000 + 5 = 10005 us.
    for (int i = 0; i < 2000; ++i) {
        records.append({quint64(i) * 1000, 300, double(i)});
        records.append({quint64(i) * 1000, 7, -double(i)});
        if (i % 10 == 0)
            records.append({quint64(i) * 1000 + 5, 5000, 0.5});
    }
    // The 3 asks for the body in three frames, which the parallel decoding check below counts.
    const QString path = writeFixture(m_dir, "log.klo", compressedStream(records, 3, api::LZ44KBlock, options));

    LogFile log;
    RecordingInspector inspector;
    log.registerInspector(&inspector);
    // A null inspector must be ignored, and the repeated registration after it must not add a
    // second feed.
    log.registerInspector(nullptr);
    log.registerInspector(&inspector);
    QSignalSpy fraction(&log, &LogFile::fractionLoadedChanged);
    QCOMPARE(log.open(path), LogFileNoError);
    QVERIFY(log.isOpened());
    QCOMPARE(log.openPath(), path);
    QCOMPARE(log.channelIds(), QList<KavoriId>({KavoriId(300), KavoriId(7), KavoriId(5000)}));
    QCOMPARE(log.startTime(), quint64(0));
    QCOMPARE(log.endTime(), quint64(1999000));
    QCOMPARE(log.samples(), records.size());
    // The header describes the log as it is held after the open, so it no longer names the
    // compression of the file.
    QCOMPARE(log.header().compressiontype(), api::NoCompression);
    QVERIFY(log.hasData());
    QCOMPARE(log.series().series(KavoriId(7))->values.at(3), -3.0);
    QCOMPARE(log.series().series(KavoriId(5000))->times->at(1), 10005.0);
    // A whole open reports exactly two steps, whichever road it takes.
    QCOMPARE(fraction.size(), 2);
    QCOMPARE(fraction.at(0).at(0).toFloat(), 0.1f);
    QCOMPARE(fraction.at(1).at(0).toFloat(), 1.0f);

    // Fed once although registered twice, channel by channel, each channel in its own time order.
    QCOMPARE(inspector.calls.count("begin"), 1);
    QCOMPARE(inspector.calls.at(1), QStringLiteral("300@0=0"));
    // Call 0 is "begin", so the 2000 samples of channel 300 fill calls 1 to 2000 and channel 7
    // starts at 2001. After 4200 samples the "end" call has index 4201, which makes 4202 calls.
    QCOMPARE(inspector.calls.at(2000), QStringLiteral("300@1999000=1999"));
    QCOMPARE(inspector.calls.at(2001), QStringLiteral("7@0=0"));
    QCOMPARE(inspector.calls.at(4201), QStringLiteral("end@1999000"));
    QCOMPARE(inspector.calls.size(), 4202);
    QCOMPARE(profileValue("recordCount"), QString::number(records.size()));
    // The memory road decodes straight from a map of the file.
    if (env.isEmpty())
        QCOMPARE(profileValue("compressedInput"), QStringLiteral("mapped"));
    // Frames are decoded in parallel only where their blocks do not depend on each other; here
    // each of the three frames counts.
    if (env.isEmpty() && independentBlocks)
        QCOMPARE(profileValue("lz4ParallelFrames"), QStringLiteral("3"));

    // A second open on the same object replaces what the first one left.
    const QString second = writeFixture(m_dir, "second.klo", compressedStream(rampRecords(1, 50)));
    // The new log has one channel and 50 samples, so anything kept from the first open would show
    // in these counts.
    QCOMPARE(log.open(second), LogFileNoError);
    QCOMPARE(log.samples(), 50);
    QCOMPARE(log.channelIds().size(), 1);
}

void tst_LogFile::tempFileSwitch_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("road");
    // "1" and "true", in small or capital letters, select the temporary file; other words such as
    // "yes" leave the log in memory.
    QTest::newRow("1") << QByteArray("1") << "temp-file";
    QTest::newRow("true") << QByteArray("true") << "temp-file";
    QTest::newRow("TRUE") << QByteArray("TRUE") << "temp-file";
    QTest::newRow("yes") << QByteArray("yes") << "memory";
    QTest::newRow("0") << QByteArray("0") << "memory";
}

void tst_LogFile::tempFileSwitch()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, road);
    qputenv("PELLARIS_LOG_TEMP_FILE", value);
    // Checks the switch itself first and then, through the profile, that the open really followed
    // it.
    QCOMPARE(logTempFileRequested(), road == "temp-file");
    const QString path = writeFixture(m_dir, "switch.klo", compressedStream(rampRecords(2, 10)));
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(profileValue("decompressPath"), road);
}

void tst_LogFile::ordering()
{
    // Out of order, with equal time stamps for one channel: sorted stably.
    const QList<FixtureRecord> records{{5000, 1, 1}, {2000, 1, 2}, {5000, 1, 3}, {0, 2, 4}, {2000, 2, 5}};
    const QByteArray stream = plainStream(records) + QByteArray(7, '\xaa'); // and a partial record
    log2Gives(stream);
    const QString path = writeFixture(m_dir, "order.log2", kLog2Magic);
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(profileValue("alreadySorted"), QStringLiteral("0"));
    // The seven trailing bytes are too short for a record; they are left out of the count and do
    // not fail the open.
    QCOMPARE(profileValue("messageCount"), QStringLiteral("5"));
    QCOMPARE(*log.series().series(KavoriId(1))->times, QList<double>({2000, 5000, 5000}));
    QCOMPARE(log.series().series(KavoriId(1))->values, QList<double>({2, 1, 3}));
    // Channels are listed by first appearance after sorting: channel 2 has the record at 0,
    // although channel 1 comes first in the stream.
    QCOMPARE(log.channelIds(), QList<KavoriId>({KavoriId(2), KavoriId(1)}));
    QCOMPARE(log.endTime(), quint64(5000));
    // lastRecord() points at the last record, not behind it, so five records lie four record sizes
    // apart.
    QCOMPARE(log.lastRecord() - log.firstRecord(), 4 * kRecordSize);

    OpenProfiler::instance().reset();
    log2Gives(plainStream(rampRecords(2, 5)));
    LogFile sorted;
    QCOMPARE(sorted.open(path), LogFileNoError);
    QCOMPARE(profileValue("alreadySorted"), QStringLiteral("1"));

    // Large enough for the order test and the sort to split the work; the later half reversed.
    QList<FixtureRecord> many = rampRecords(4, 50000);
    // Four channels of 50000 samples make 200000 records, so the order breaks at record 100000,
    // which is instant 25000.
    std::reverse(many.begin() + many.size() / 2, many.end());
    OpenProfiler::instance().reset();
    log2Gives(plainStream(many));
    LogFile large;
    QCOMPARE(large.open(path), LogFileNoError);
    QCOMPARE(profileValue("alreadySorted"), QStringLiteral("0"));
    const ChannelSeries *s = large.series().series(KavoriId(101));
    QCOMPARE(s->sampleCount(), 50000);
    QVERIFY(std::is_sorted(s->times->cbegin(), s->times->cend()));
    // Sample 30000 lies in the reversed half, so its value shows that values moved together with
    // their times.
    QCOMPARE(s->values.at(30000), 30000.1);
}

void tst_LogFile::seriesOfLargeLogs()
{
    // Enough records for the series build to split them: channels 1 and 2 logged together,
    // 3 at every third instant, 9 only in the later part.
    QList<FixtureRecord> records;
    // Gives 300000 records each for channels 1 and 2, 100000 for channel 3 and 50000 for channel
    // 9: 750000 in all.
    const int instants = 300000;
    for (int i = 0; i < instants; ++i) {
        const quint64 t = quint64(i) * 10;
        records.append({t, 1, double(i)});
        records.append({t, 2, -double(i)});
        if (i % 3 == 0)
            records.append({t, 3, 0.5 * i});
        // Channel 9 is absent from the first five sixths of the instants, so a part of the split
        // may hold none of its records and the list must still place it last.
        if (i >= 250000)
            records.append({t, 9, 9});
    }
    const QString path = writeFixture(m_dir, "large.log2", kLog2Magic);
    log2Gives(plainStream(records));
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(log.channelIds(), QList<KavoriId>({KavoriId(1), KavoriId(2), KavoriId(3), KavoriId(9)}));
    QCOMPARE(log.samples(), records.size());
    const ChannelSeries *one = log.series().series(KavoriId(1));
    const ChannelSeries *two = log.series().series(KavoriId(2));
    const ChannelSeries *three = log.series().series(KavoriId(3));
    const ChannelSeries *nine = log.series().series(KavoriId(9));
    QCOMPARE(one->sampleCount(), instants);
    QCOMPARE(three->sampleCount(), instants / 3);
    QCOMPARE(nine->sampleCount(), instants - 250000);
    // Compares the pointers, not the contents: channels with equal time stamps hold the very same
    // list.
    QCOMPARE(one->times, two->times); // equal time stamps: one list
    QVERIFY(one->times != three->times);
    // A stride of 997 spreads the checks over the whole series without comparing every sample, so
    // faults where two parts join have a chance to show.
    for (qsizetype i = 0; i < instants; i += 997) {
        QCOMPARE(one->times->at(i), double(i * 10));
        QCOMPARE(two->values.at(i), -double(i));
    }
    // Sample 66667 of channel 3 comes from instant 3 * 66667 = 200001, so its time is 2000010 us
    // and its value 0.5 * 200001 = 100000.5.
    QCOMPARE(three->times->at(66667), 2000010.0);
    QCOMPARE(three->values.at(66667), 100000.5);
    QCOMPARE(nine->times->first(), 2500000.0);
    QCOMPARE(nine->times->last(), double((instants - 1) * 10));

    // A record without its marker ends the series, wherever the build splits the records: the log
    // holds the records before it, which the record order never puts behind it.
    QList<FixtureRecord> broken;
    for (int i = 0; i < 600000; ++i)
        broken.append({quint64(i) * 10, 1, double(i)});
    // A second channel that lies wholly behind the damaged record; if the build read on past the
    // damage, it would turn up in the channel list.
    for (int i = 1; i <= 20000; ++i)
        broken.append({6000000 + quint64(i) * 1000, 5, 5});
    QByteArray stream = plainStream(broken);
    // The stream begins with a header, so the place of the first record is counted back from the
    // end.
    const qsizetype firstRecord = stream.size() - broken.size() * kRecordSize;
    // Overwrites the first byte of record 200000, counting from zero. Records 0 to 199999 remain,
    // so the last value kept is 199999.
    stream[firstRecord + 200000 * kRecordSize] = '\x55';
    log2Gives(stream);
    LogFile cut;
    QCOMPARE(cut.open(path), LogFileNoError);
    QCOMPARE(cut.channelIds(), QList<KavoriId>({KavoriId(1)}));
    QCOMPARE(cut.series().series(KavoriId(1))->sampleCount(), 200000);
    QCOMPARE(cut.series().series(KavoriId(1))->values.last(), 199999.0);
}

// An empty file column means that no file is written. Rows that begin with kLog2Magic test the
// converted stream, the others the file's own bytes.
void tst_LogFile::failures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("converted"); // what the log2 slot hands back, when used
    QTest::addColumn<int>("code");
    const QByteArray header = headerRecord(plainLogFileHeader());
    QByteArray noMarker = plainStream({{5000, 1, 1}, {9000, 1, 2}});
    // Hits the first byte of the second record. The two records are 4000 us apart, so their times
    // alone would not cause this refusal.
    noMarker[header.size() + kRecordSize] = '\x55';
    QTest::newRow("missing file") << QByteArray() << QByteArray() << int(LogFileCannotOpen);
    // The same kind of stream is accepted when a reader hands it over, as ordering() shows; as the
    // file itself it is refused.
    QTest::newRow("plain stream from a file")
        << plainStream(rampRecords(1, 100)) << QByteArray() << int(LogFileBadCompression);
    QTest::newRow("empty body") << compressedStream({}) << QByteArray() << int(LogFileNoRecords);
    // The limit is inclusive: two records exactly 1000 us apart still count as a log without
    // usable times.
    QTest::newRow("within 1000 us") << compressedStream({{0, 1, 1}, {1000, 1, 2}}) << QByteArray()
                                    << int(LogFileNoRecordTimes);
    QTest::newRow("record without marker") << kLog2Magic << noMarker << int(LogFileNoRecordTimes);
    QTest::newRow("not a log") << QByteArray("plain text, not a log") << QByteArray() << int(LogFileUnknownFormat);
    QTest::newRow("stream without marker") << kLog2Magic << QByteArray("xyz") << int(LogFileBadMarker);
    QTest::newRow("zero length") << kLog2Magic << QByteArray::fromHex("aa00aa") << int(LogFileBadLength);
    QTest::newRow("header past the end") << kLog2Magic << QByteArray::fromHex("aa7f0a09") << int(LogFileHeaderOverrun);
    // One stray byte behind the header, too little for a record, gives a different error from a
    // stream that ends right after the header.
    QTest::newRow("no record behind header") << kLog2Magic << header + "x" << int(LogFileHeaderOverrun);
    QTest::newRow("header only") << kLog2Magic << header << int(LogFileNoRecords);
    QTest::newRow("header not decoded") << kLog2Magic << QByteArray::fromHex("aa02ffffaa")
                                        << int(LogFileHeaderNotDecoded);
    QTest::newRow("KALOG1.0 without its reader")
        << QByteArray("KALOG1.0") + QByteArray(40, '\0') << QByteArray() << int(LogFileCompactLogUnsupported);
}

void tst_LogFile::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, converted);
    QFETCH(int, code);
    // Set for every row; it has an effect only where the first bytes of the file select the log2
    // reader.
    log2Gives(converted);
    const QString path = file.isEmpty() ? m_dir.filePath("absent.klo") : writeFixture(m_dir, "f.klo", file);
    if (code == 24) {
        // Every reader is installed by default; one taken out stands for a build without it.
        removeLogReader("CompactLog");
        // Also a check: Qt Test fails the function if the announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, "LogDecompressor: this build has no reader for CompactLog logs");
    }
    LogFile log;
    QCOMPARE(int(log.open(path)), code);
    QVERIFY(!log.isOpened());
    // Progress must fall back to zero after a failed open, so that nobody watching it takes the
    // log for partly loaded.
    QCOMPARE(log.fractionLoaded(), 0.0f);
}

void tst_LogFile::partialConversionOpensWithWarning()
{
    const QByteArray stream = plainStream(rampRecords(1, 100));
    log2Gives(stream, LogFileLz4Error);
    const QString path = writeFixture(m_dir, "partial.log2", kLog2Magic);
    // The time in the message is that of the last record kept: 100 samples 1000 us apart end at
    // 99000 us, or 0.099000 s.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("stopped with error 14; the log holds the data up to 0.099000 s"));
    LogFile log;
    // open() itself reports success, so a caller learns of the lost remainder only from
    // partialConversionError().
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(log.partialConversionError(), LogFileLz4Error);
    QCOMPARE(log.samples(), 100);

    // With only the first 900 bytes of the stream the open fails, and it returns the error of the
    // conversion itself.
    log2Gives(stream.left(900), LogFileLz4Error);
    LogFile shortLog;
    QCOMPARE(shortLog.open(path), LogFileLz4Error);
}

void tst_LogFile::indexedRoad()
{
    LogSeriesStore store;
    const SharedTimes shared = std::make_shared<QList<double>>(QList<double>{1000, 2000, 3000});
    // Channel 9 is added before channel 4, and this order has to survive the file: ids are not
    // sorted on the way.
    store.addSeries(9, shared, {1, 2, 3});
    store.addSeries(4, shared, {4, 5, 6});
    const QString path = m_dir.filePath("indexed.kalog");
    QCOMPARE(writeKalog11File(path, store), LogFileNoError);
    OpenProfiler::instance().reset();

    LogFile log;
    RecordingInspector inspector;
    log.registerInspector(&inspector);
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(profileValue("decompressPath"), QStringLiteral("kalog11"));
    QCOMPARE(log.channelIds(), QList<KavoriId>({KavoriId(9), KavoriId(4)}));
    QCOMPARE(log.samples(), 6);
    QCOMPARE(log.startTime(), quint64(1000));
    QCOMPARE(log.endTime(), quint64(3000));
    // This road loads series directly, so there is no record buffer and data() is null; code that
    // walks the records must allow for that.
    QVERIFY(!log.data());
    QCOMPARE(log.header().channelinfo_size(), 2);
    QCOMPARE(log.header().channelinfo(1).id(), 4u);
    // Even without records the inspectors get every sample, channel by channel: 9 in full, then 4,
    // both on the same three times.
    QCOMPARE(
        inspector.calls,
        QStringList({"begin", "9@1000=1", "9@2000=2", "9@3000=3", "4@1000=4", "4@2000=5", "4@3000=6", "end@3000"}));
    // Both channels were written from one time list and must share one again after reading, not
    // hold two equal copies.
    QCOMPARE(log.series().series(KavoriId(9))->times.get(), log.series().series(KavoriId(4))->times.get());

    // The profile is of the last open alone: one more open adds nothing to it.
    const qsizetype details = OpenProfiler::instance().details().size();
    const qsizetype spans = OpenProfiler::instance().spans().size();
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(OpenProfiler::instance().details().size(), details);
    QCOMPARE(OpenProfiler::instance().spans().size(), spans);
}

void tst_LogFile::indexedFallsBackToContainer()
{
    // A damaged index: the same file goes to the container reader.
    QByteArray damaged = QByteArray("KALOG1.1") + QByteArray(100, '\0');
    const QString path = writeFixture(m_dir, "damaged.kalog", damaged);
    int containerReads = 0;
    auto container = std::make_shared<CompactLogStandIn>();
    // Fills all that the series road hands back: the series, the constants and the header. The
    // counter shows whether this road was taken.
    container->toSeries = [&](QIODevice &in, LogSeriesStore &s, ChannelConstants &c, api::LogFileHeader *h) {
        ++containerReads;
        s.clear();
        s.addSeries(3, std::make_shared<QList<double>>(QList<double>{0, 5000}), {1, 2});
        c.insert(KavoriId(77), 1.25);
        *h = plainLogFileHeader();
        // The failed attempt at the index may have moved the read position; the container reader
        // must get the file from its start, otherwise this returns an error.
        return in.pos() == 0 ? 0 : 15;
    };
    container->toDevice = [](QIODevice &, QFileDevice &out, ChannelConstants &) {
        out.write(plainStream(rampRecords(1, 100)));
        return 0;
    };
    putLogReader(container);
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(containerReads, 1);
    QCOMPARE(profileValue("decompressPath"), QStringLiteral("series"));
    QCOMPARE(log.constants().value(KavoriId(77)), 1.25);
    QCOMPARE(log.endTime(), quint64(5000));

    // With the temporary-file road both containers go through the decompressor.
    qputenv("PELLARIS_LOG_TEMP_FILE", "1");
    LogFile viaStream;
    QCOMPARE(viaStream.open(path), LogFileNoError);
    QCOMPARE(viaStream.samples(), 100);
    QCOMPARE(containerReads, 1);
}

void tst_LogFile::inspectorsTakingTheStore()
{
    const QString path = writeFixture(m_dir, "take.klo", compressedStream(rampRecords(2, 10)));
    LogFile log;
    RecordingInspector inspector;
    // An inspector that takes the store as a whole gets no call per sample, only the begin and the
    // end with the last time, 9 * 1000 us.
    inspector.takesStore = true;
    log.registerInspector(&inspector);
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(inspector.calls, QStringList({"begin", "end@9000"}));
}

void tst_LogFile::newFormatOpensThroughItsRegistration_data()
{
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("road");
    QTest::addColumn<qint64>("samples");
    // The sample counts identify the road: two channels of three samples through readSeries(), a
    // hundred records through writeRecords().
    QTest::newRow("series in memory") << QByteArray() << "series" << qint64(6);
    QTest::newRow("records through the temporary file") << QByteArray("1") << "temp-file" << qint64(100);
}

void tst_LogFile::newFormatOpensThroughItsRegistration()
{
    QFETCH(QByteArray, env);
    QFETCH(QString, road);
    QFETCH(qint64, samples);
    if (!env.isEmpty())
        qputenv("PELLARIS_LOG_TEMP_FILE", env);
    const QString path = writeFixture(m_dir, "new.log", QByteArray("NEWLOG01") + QByteArray(40, 'x'));
    // Opened before the registration, the file must be unknown; this shows that no built-in reader
    // claims it and that the later success is due to the new one.
    LogFile unread;
    QCOMPARE(unread.open(path), LogFileUnknownFormat);

    // Adding the reader to the list is the only step needed: the open finds it by recognises() and
    // asks it which road it can serve.
    logFormatReaders().push_back(std::make_shared<NewFormatReader>());
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QCOMPARE(profileValue("decompressPath"), road);
    QCOMPARE(log.samples(), samples);
    QCOMPARE(log.endTime(), road == "series" ? quint64(3000) : quint64(99000));
}

QTEST_GUILESS_MAIN(tst_LogFile)
#include "tst_logfile.moc"
