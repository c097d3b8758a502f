// Synthetic logs from our own writers open with every sample, in each container they come in,
// through every entry point's reader installation.
#include "compactlogsinks.h"
#include "kalog11writer.h"
#include "logfile.h"
#include "logsynth.h"
#include "zipfixtures.h"

#include "klfloader.h"
#include "log22format.h"
#include "log2authcorvale.h"
#include "log2fixtures.h"
#include "log2loader.h"
#include "testlogreaders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_SynthLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opens_data();
    void opens();
    void readersWithoutTheirSecrets();
    void plainStreamIsNotAStoredLog();
    void log2PlainSizeIsTheWrittenOne();
    void log2RefusesWhatDoesNotFit();
    void compactLogRoadsBuildTheSameSeries_data();
    void compactLogRoadsBuildTheSameSeries();
    void wavesStayAsTheBenchmarksKnowThem();
};

namespace {

LogSynth::Generator shortGenerator()
{
    LogSynth::Spec spec;
    spec.durationSeconds = 2;
    spec.channelCount = 20;
    return LogSynth::Generator(spec);
}

// The zipped CSV loader keeps each value until it changes and repeats the old value at the row
// before a change (a row at time 0 counts as none), so its records follow the value steps.
quint64 csvRecordCount(const LogSynth::Generator &g)
{
    std::vector<double> last(size_t(g.channels().size()), qQNaN());
    uint64_t row = 0, previousRow = 0;
    quint64 records = 0;
    g.forEachSample([&](uint64_t timeUs, int channel, double value) {
        if (timeUs != row)
            previousRow = row, row = timeUs;
        double &p = last[size_t(channel)];
        if (value == p)
            return;
        records += 1 + quint64(previousRow != 0 && !qIsNaN(p));
        p = value;
    });
    return records;
}

// The indexed form of the generator's log, written from the series a CompactLog open built.
QByteArray indexedLog(const LogSynth::Generator &g)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.kalog");
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly) || f.write(LogSynth::compactLog(g, KalogWriter::Zstd)) < 0)
        return {};
    f.close();
    LogFile log;
    const QString indexed = dir.filePath("indexed.kalog");
    if (log.open(source) != LogFileNoError || writeKalog11File(indexed, log.series()) != LogFileNoError)
        return {};
    QFile result(indexed);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

// Opens the log in a process of its own through the tool, with the secrets in the environment
// and a home of its own, so no setting of the user's reaches it: the code and the samples read.
QPair<int, quint64> openWithTool(const QString &path, const QByteArray &road)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("PELLARIS_LOG_INTEGRITY_KEY", QString::fromLatin1(log2TestKey().toHex()));
    env.insert("PELLARIS_KLF_PASSWORD", QString::fromLatin1(klfTestPassword()));
    env.insert("PELLARIS_LOG_TEMP_FILE", QString::fromLatin1(road));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(PELLARIS_LOGOPEN, {path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, 0};
    const QString err = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression summary(
        QStringLiteral("open: code (\\d+), \\d+ ms, \\d+ channels, (\\d+) samples"));
    const QRegularExpressionMatch m = summary.match(err);
    if (!m.hasMatch()) {
        qWarning().noquote() << err;
        return {-1, 0};
    }
    return {m.captured(1).toInt(), m.captured(2).toULongLong()};
}

} // namespace

void tst_SynthLogs::initTestCase()
{
    QVERIFY(QFile::exists(PELLARIS_LOGOPEN));
    installTestLogReaders();
}

void tst_SynthLogs::opens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("road");
    QTest::addColumn<quint64>("samples");
    QTest::addColumn<bool>("tool");
    const LogSynth::Generator g = shortGenerator();
    const quint64 all = g.sampleCount();
    const quint64 csv = csvRecordCount(g);
    const struct
    {
        const char *kind;
        QByteArray bytes;
        QByteArray road;
        quint64 samples;
    } kinds[] = {
        {"framed lz4, memory", LogSynth::framedLz4(g), "0", all},
        {"framed lz4, temporary file", LogSynth::framedLz4(g), "1", all},
        {"framed lz4, independent blocks", LogSynth::framedLz4(g, true), "0", all},
        {"log2", LogSynth::log2File(g), "0", all},
        {"zipped csv, deflate", LogSynth::zippedCsv(g), "0", csv},
        {"zipped csv, stored", LogSynth::zippedCsv(g, 0), "1", csv},
        {"zipped csv, password", zipFixtureBytes({{"log.csv", LogSynth::csvText(g)}}, klfTestPassword()), "0", csv},
        {"CompactLog stored", LogSynth::compactLog(g, KalogWriter::Stored), "0", all},
        {"CompactLog LZ4", LogSynth::compactLog(g, KalogWriter::Lz4), "0", all},
        {"CompactLog zstd", LogSynth::compactLog(g, KalogWriter::Zstd), "0", all},
        {"CompactLog indexed", indexedLog(g), "0", all},
    };
    // Every kind through the library, as the tests, benchmarks and fuzzers install the readers,
    // and through the tool, which installs them from the configured settings as the program does.
    for (const auto &kind : kinds) {
        QTest::addRow("%s", kind.kind) << kind.bytes << kind.road << kind.samples << false;
        QTest::addRow("%s, pellaris-logopen", kind.kind) << kind.bytes << kind.road << kind.samples << true;
    }
}

void tst_SynthLogs::opens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, road);
    QFETCH(quint64, samples);
    QFETCH(bool, tool);
    QVERIFY(!bytes.isEmpty());
    const LogSynth::Generator g = shortGenerator();

    QTemporaryDir dir;
    const QString path = dir.filePath("synthetic.klo");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    if (tool) {
        QCOMPARE(openWithTool(path, road), qMakePair(0, samples));
        return;
    }
    qputenv("PELLARIS_LOG_TEMP_FILE", road);
    LogFile log;
    QCOMPARE(int(log.open(path)), 0);
    QCOMPARE(quint64(log.samples()), samples);
    QCOMPARE(log.channelIds().size(), g.channels().size());
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
}

// A key of the wrong size installs no integrity hooks: signed log2 files are refused, not read
// unchecked; the readers that need no secret still read. The test readers go back afterwards.
void tst_SynthLogs::readersWithoutTheirSecrets()
{
    const LogSynth::Generator g = shortGenerator();
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName() : QString();
    };
    const QString signedLog = write("signed.log2", LogSynth::log2File(g));
    const QString compact = write("compact.kalog", LogSynth::compactLog(g, KalogWriter::Lz4));
    QVERIFY(!signedLog.isEmpty() && !compact.isEmpty());

    LogReaderSettings settings = testLogReaderSettings();
    settings.logIntegrityKey = QByteArray(5, 'k');
    QTest::ignoreMessage(QtWarningMsg,
                         "installLogReaders: the log integrity key is not 32 bytes; signed log2 files are refused");
    QVERIFY(!installLogReaders(settings));
    LogFile refused;
    QVERIFY(refused.open(signedLog) != LogFileNoError);
    LogFile read;
    QCOMPARE(read.open(compact), LogFileNoError);

    QVERIFY(installLogReaders(testLogReaderSettings()));
    LogFile again;
    QCOMPARE(again.open(signedLog), LogFileNoError);
}

void tst_SynthLogs::plainStreamIsNotAStoredLog()
{
    // A stored framed log is always compressed; the plain stream is only the decompressed form.
    LogSynth::Spec spec;
    spec.durationSeconds = 1;
    spec.channelCount = 4;
    QTemporaryDir dir;
    QFile f(dir.filePath("plain.klo"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(LogSynth::framedPlain(LogSynth::Generator(spec)));
    f.close();
    LogFile log;
    QCOMPARE(log.open(f.fileName()), LogFileBadCompression);
}

void tst_SynthLogs::log2PlainSizeIsTheWrittenOne()
{
    const LogSynth::Generator g = shortGenerator();
    const QByteArray bytes = LogSynth::log2File(g);
    log22::FileHeader header;
    QCOMPARE(log22::readFileHeader(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), header),
             log22::HeaderResult::Ok);
    QCOMPARE(quint64(header.plainSize), quint64(LogSynth::log2PlainSize(g)));
}

void tst_SynthLogs::log2RefusesWhatDoesNotFit()
{
    // An hour of the default 200 channels is more than a log2 file holds; the longest fitting
    // duration is the last whole second below the limit.
    const LogSynth::Spec hour;
    const int seconds = LogSynth::longestLog2Seconds(hour);
    QVERIFY(seconds > 0 && seconds < hour.durationSeconds);
    auto plainSize = [&](int s) {
        LogSynth::Spec spec = hour;
        spec.durationSeconds = s;
        return LogSynth::log2PlainSize(LogSynth::Generator(spec));
    };
    QVERIFY(plainSize(seconds) <= log22::maxPlainSize);
    QVERIFY(plainSize(seconds + 1) > log22::maxPlainSize);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^LogSynth::log2File: the samples take .* at most "
                                            + QString::number(seconds) + " seconds fit$"));
    QVERIFY(LogSynth::log2File(LogSynth::Generator(hour)).isEmpty());
}

void tst_SynthLogs::compactLogRoadsBuildTheSameSeries_data()
{
    QTest::addColumn<int>("compression");
    QTest::newRow("stored") << int(KalogWriter::Stored);
    QTest::newRow("LZ4") << int(KalogWriter::Lz4);
    QTest::newRow("zstd") << int(KalogWriter::Zstd);
}

// Read on one thread and through the pipeline, a log long enough for many windows builds the
// same series, value for value; both hold every sample the generator made.
void tst_SynthLogs::compactLogRoadsBuildTheSameSeries()
{
    QFETCH(int, compression);
    LogSynth::Spec spec;
    spec.durationSeconds = 40;
    spec.channelCount = 30;
    const LogSynth::Generator g(spec);
    QByteArray bytes = LogSynth::compactLog(g, KalogWriter::Compression(compression));
    QVERIFY(!bytes.isEmpty());
    LogSeriesStore stores[2];
    const compactlogloader::CompactLogRoad roads[2] = {compactlogloader::CompactLogRoad::SingleThread,
                                                       compactlogloader::CompactLogRoad::Pipelined};
    for (int i = 0; i < 2; ++i) {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        compactlogloader::SeriesSink sink;
        QCOMPARE(compactlogloader::readCompactLog(&input, sink, nullptr, nullptr, nullptr, roads[i]), 0);
        sink.moveSeriesInto(stores[i]);
    }
    QCOMPARE(stores[1].channelOrder, stores[0].channelOrder);
    QCOMPARE(quint64(stores[0].totalSamples), quint64(g.sampleCount()));
    for (KavoriId id : stores[0].channelOrder) {
        const ChannelSeries *a = stores[0].series(id);
        const ChannelSeries *b = stores[1].series(id);
        QVERIFY(a && b);
        QCOMPARE(*b->times, *a->times);
        QCOMPARE(b->values, a->values);
    }
}

// The benchmarks' figures compare across changes of the generator only while their logs stay the
// same: a few seconds of the default channels, byte for byte, whatever the race shape does.
void tst_SynthLogs::wavesStayAsTheBenchmarksKnowThem()
{
    LogSynth::Spec spec;
    spec.durationSeconds = 5;
    const QByteArray bytes = LogSynth::framedPlain(LogSynth::Generator(spec));
    QCOMPARE(bytes.size(), qsizetype(1710408));
    QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), QByteArray("5faaee921d216b8791f7b3d7c1476d28811fefb262590b9a48282144c230996b"));
}

QTEST_GUILESS_MAIN(tst_SynthLogs)
#include "tst_synthlogs.moc"
