// Synthetic logs from our own writers open with every sample, in each container they come in.
#include "compactlogsinks.h"
#include "logfile.h"
#include "logsynth.h"

#include "log2authcorvale.h"
#include "log2loader.h"
#include "log2fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

class tst_SynthLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opens_data();
    void opens();
    void plainStreamIsNotAStoredLog();
    void compactLogRoadsBuildTheSameSeries_data();
    void compactLogRoadsBuildTheSameSeries();
};

void tst_SynthLogs::initTestCase()
{
    installLog2TestAuth();
    installLog2Loader();
    installCompactLogLoader();
}

void tst_SynthLogs::opens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("road");
    LogSynth::Spec spec;
    spec.durationSeconds = 2;
    spec.channelCount = 20;
    const LogSynth::Generator g(spec);
    QTest::newRow("framed lz4, memory") << LogSynth::framedLz4(g) << QByteArray("0");
    QTest::newRow("framed lz4, temporary file") << LogSynth::framedLz4(g) << QByteArray("1");
    QTest::newRow("log2") << LogSynth::log2File(g) << QByteArray("0");
    QTest::newRow("CompactLog stored") << LogSynth::compactLog(g, KalogWriter::Stored) << QByteArray("0");
    QTest::newRow("CompactLog LZ4") << LogSynth::compactLog(g, KalogWriter::Lz4) << QByteArray("0");
    QTest::newRow("CompactLog zstd") << LogSynth::compactLog(g, KalogWriter::Zstd) << QByteArray("0");
}

void tst_SynthLogs::opens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, road);
    qputenv("PELLARIS_LOG_TEMP_FILE", road);
    LogSynth::Spec spec;
    spec.durationSeconds = 2;
    spec.channelCount = 20;
    const LogSynth::Generator g(spec);

    QTemporaryDir dir;
    const QString path = dir.filePath("synthetic.klo");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    LogFile log;
    QCOMPARE(int(log.open(path)), 0);
    QCOMPARE(quint64(log.samples()), quint64(g.sampleCount()));
    QCOMPARE(log.channelIds().size(), g.channels().size());
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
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

QTEST_GUILESS_MAIN(tst_SynthLogs)
#include "tst_synthlogs.moc"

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
