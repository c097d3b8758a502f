// Synthetic logs from our own writers open with every sample, in each container they come in.
#include "compactlogsinks.h"
#include "logfile.h"
#include "logsynth.h"

#include "log2authcorvale.h"
#include "log2loader.h"
#include "log2fixtures.h"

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
