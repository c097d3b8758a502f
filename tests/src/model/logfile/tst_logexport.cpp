/*
 * Checks the CSV and native log exports by writing small logs into a temporary folder, opening
 * them with LogFile, exporting them and reading the results back. The CSV table and refusal tests
 * share the log that initTestCase() writes and keeps in m_log; tests that need another log write
 * their own. CSV output is compared as text, while a native export is opened again and its
 * channels are compared with those of the source. Both exporters answer an empty string on success
 * and an error text otherwise, and they take a progress callback that may be empty.
 */
#include "compactlogsinks.h"
#include "kalog11writer.h"
#include "logexport.h"
#include "logfile.h"
#include "logfixtures.h"
#include "testlogreaders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// A sample without a usable value; csvTable() expects an empty cell for it, not a printed number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Answers a marker text when the file cannot be opened, so a failed comparison tells an absent
// export from an empty one.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestLogExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void csvTable_data();
    void csvTable();
    void csvRefusals_data();
    void csvRefusals();
    void csvProgress();
    void labelsAndQuoting();
    void nativeExportReopensWithTheSameValues();
    void exportOverTheOpenLog();

private:
    QTemporaryDir m_dir;
    QString m_log;
};

void TestLogExport::initTestCase()
{
    // Channel 2 turns NaN at 50 ms and gets a number again at 150 ms, while channels 1 and 3
    // change at 100 ms, so the rows must combine samples of different ages.
    m_log = writeFixture(
        m_dir, QStringLiteral("export.klo"),
        compressedStream(
            {{0, 1, 1234.6}, {0, 2, 3.14159}, {50000, 2, NaN}, {100000, 1, 1500}, {100000, 3, 7}, {150000, 2, 2.5}}));
}

void TestLogExport::csvTable_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("expected");
    const QString header = QStringLiteral("time_s,Engine Speed (rpm),ch_2,\"a,b\",Dup\n");
    // Each distinct time gives one row, and a channel keeps its last value until its next sample.
    // At 0.05 s channel 1 still shows 1235 (1234.6 at no decimals), while the NaN empties channel
    // 2; it stays empty at 0.1 s and becomes 2.5 at 0.15 s.
    QTest::newRow("whole log") << 0.0 << 150000.0
                               << header
            + "0.000000,1235,,,3.1\n"
              "0.050000,1235,,,\n"
              "0.100000,1500,,7.0,\n"
              "0.150000,1500,,7.0,2.5\n";
    // Times count from the start of the range, so 50000 us prints as 0.000000. The value channel 1
    // had at 0 is not carried into the range: its cell stays empty until its own sample at 100000
    // us.
    QTest::newRow("from 50 ms") << 50000.0 << 100000.0
                                << header
            + "0.000000,,,,\n"
              "0.050000,1500,,7.0,\n";
    // A range without samples is no error: the file is written with its header line alone.
    QTest::newRow("no samples in range") << 10.0 << 20.0 << header;
}

void TestLogExport::csvTable()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, expected);
    LogFile log;
    QCOMPARE(log.open(m_log), LogFileNoError);
    // Channel 2 stands twice: only the later column gets its values.
    const QList<ExportColumn> columns{{KavoriId(1u), "Engine Speed", "rpm", 0},
                                      {KavoriId(2u), "", "", 2},
                                      {KavoriId(3u), "a,b", "", 1},
                                      {KavoriId(2u), "Dup", "", 1}};
    const QString path = m_dir.filePath(QStringLiteral("out.csv"));
    QFile::remove(path);
    QFile old(path);
    // The old file is far longer than any expected table, so an export that did not truncate it
    // would leave x characters behind the last row.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(5000, 'x')) == 5000);
    old.close();
    QCOMPARE(exportLogToCsv(&log, columns, start, end, path, {}), QString());
    QCOMPARE(readText(path), expected);
}

void TestLogExport::csvRefusals_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<bool>("withColumns");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("error");
    QTest::newRow("no log") << false << true << "a.csv"
                            << "No log is open to export.";
    QTest::newRow("no columns") << true << false << "b.csv"
                                << "No channels were selected for export.";
    // The folder "none" is never created, so opening the output must fail, and the path appears in
    // the message.
    QTest::newRow("missing folder") << true << true << "none/c.csv"
                                    << "Could not open %1 for writing.";
}

void TestLogExport::csvRefusals()
{
    QFETCH(bool, withLog);
    QFETCH(bool, withColumns);
    QFETCH(QString, relativePath);
    QFETCH(QString, error);
    LogFile log;
    QCOMPARE(log.open(m_log), LogFileNoError);
    LogFile empty;
    const QString path = m_dir.filePath(relativePath);
    const QList<ExportColumn> columns = withColumns ? QList<ExportColumn>{{KavoriId(1u)}} : QList<ExportColumn>{};
    // Both exporters share one signature, which lets one loop hold them to the same refusals and
    // the same texts.
    for (auto exporter : {exportLogToCsv, exportLogToKalog}) {
        // The path fills %1 where the text has one; arg() leaves the other texts as they are.
        QCOMPARE(exporter(withLog ? &log : &empty, columns, 0, 1e6, path, {}), error.arg(path));
        QVERIFY(!QFile::exists(path));
        // A null log gives the same answer as one that was never opened. In the "no columns" row
        // this also shows that the log is checked before the columns.
        QCOMPARE(exporter(nullptr, columns, 0, 1e6, path, {}), QStringLiteral("No log is open to export."));
    }
}

void TestLogExport::csvProgress()
{
    const QString path = writeFixture(m_dir, QStringLiteral("ramp.klo"), compressedStream(rampRecords(1, 60000)));
    LogFile log;
    QCOMPARE(log.open(path), LogFileNoError);
    QList<float> reported;
    QCOMPARE(exportLogToCsv(&log, {{KavoriId(100u)}}, 0, 1e12, m_dir.filePath(QStringLiteral("ramp.csv")),
                            [&](float f) { reported << f; }),
             QString());
    // Progress comes after 50000 rows and once more at the end: 60000 rows give 50000/60000 and
    // then 1.0, not one call per row.
    QCOMPARE(reported, (QList<float>{50000.0f / 60000.0f, 1.0f}));
    // One line break ends the header and each of the 60000 rows.
    QCOMPARE(readText(m_dir.filePath(QStringLiteral("ramp.csv"))).count(QLatin1Char('\n')), 60001);
}

void TestLogExport::labelsAndQuoting()
{
    // Without a name the label uses the id in decimal: 0x01000090 is 16777216 + 144 = 16777360.
    QCOMPARE(exportColumnLabel({KavoriId(0x01000090u), "", "", 0}), QStringLiteral("ch_16777360"));
    QCOMPARE(exportColumnLabel({KavoriId(1u), "Temp", "°C", 0}), QStringLiteral("Temp (°C)"));
    QCOMPARE(csvQuote(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    QCOMPARE(csvQuote(QStringLiteral("two\nlines")), QStringLiteral("\"two\nlines\""));
    QCOMPARE(csvQuote(QStringLiteral("plain")), QStringLiteral("plain"));
    // The ids keep the column order and their duplicates; nothing is sorted or merged here.
    QCOMPARE(exportChannelIds({{KavoriId(3u)}, {KavoriId(1u)}, {KavoriId(3u)}}),
             (QList<KavoriId>{KavoriId(3u), KavoriId(1u), KavoriId(3u)}));
}

void TestLogExport::nativeExportReopensWithTheSameValues()
{
    installTestLogReaders();
    // 1: 100 Hz; 2 and 4: 5 Hz, sampled together; 3: 5 Hz from 1 s on; 6: every 5 ms from 2.5 ms.
    QList<FixtureRecord> records;
    for (int i = 0; i < 200; ++i) {
        const quint64 t = quint64(i) * 10000;
        records.append({t, 1, i * 0.5});
        if (i % 20 == 0) {
            records.append({t, 2, 0.29 + i});
            records.append({t, 4, -1.006 * i});
            if (t >= 1000000)
                records.append({t, 3, 7.0 + i});
        }
    }
    for (int k = 0; k < 400; ++k)
        records.append({2500 + quint64(k) * 5000, 6, double(k)});
    // Channel 6 was appended behind all the others, so the records have to be merged by time. The
    // stable sort keeps records of one instant in the order they were added.
    std::stable_sort(records.begin(), records.end(),
                     [](const FixtureRecord &a, const FixtureRecord &b) { return a.time < b.time; });
    LogFile log;
    QCOMPARE(log.open(writeFixture(m_dir, QStringLiteral("native-src.klo"), compressedStream(records))),
             LogFileNoError);

    // The decimals suffice for the values of channels 1 to 4, so these can come back unchanged.
    // Channel 1 stands twice, with different decimals.
    const QList<ExportColumn> columns{{KavoriId(1u), "Speed", "km/h", 1}, {KavoriId(2u), "", "", 2},
                                      {KavoriId(3u), "", "", 0},          {KavoriId(4u), "", "", 2},
                                      {KavoriId(1u), "again", "", 3},     {KavoriId(6u), "", "", 0}};
    const QString path = m_dir.filePath(QStringLiteral("native.klo"));
    QList<float> reported;
    QCOMPARE(exportLogToKalog(&log, columns, double(log.startTime()), double(log.endTime()), path,
                              [&](float f) { reported << f; }),
             QString());
    QCOMPARE(reported.last(), 1.0f);

    LogFile back;
    QCOMPARE(back.open(path), LogFileNoError);
    // Six columns but five distinct channels: the second column of channel 1 adds no channel to
    // the file.
    QCOMPARE(back.header().channelinfo_size(), 5);
    // Writes each sample as time=value text, so a failure shows the sample itself; a channel that
    // is absent gives an empty list.
    auto samplesOf = [](LogFile &f, quint32 id) {
        QStringList out;
        if (const ChannelSeries *s = f.series().series(KavoriId(id)))
            for (qsizetype i = 0; i < s->sampleCount(); ++i)
                out << QStringLiteral("%1=%2").arg(qint64(s->times->at(i))).arg(s->values.at(i));
        return out;
    };
    for (quint32 id : {1u, 2u, 3u, 4u})
        QCOMPARE(samplesOf(back, id), samplesOf(log, id));
    // In binary floating point 0.29 * 100 falls just below 29, so scaling by cutting off would
    // lose a hundredth.
    QCOMPARE(samplesOf(back, 2).first(), QStringLiteral("0=0.29")); // rounded, not cut to 0.28
    QCOMPARE(samplesOf(back, 4).at(1), QStringLiteral("200000=-20.12")); // -20.12, not -20.11
    QCOMPARE(samplesOf(back, 3).first(), QStringLiteral("1000000=107")); // no zeros before its start
    // Every other 5 ms sample is dropped, but the last one is written.
    const QStringList six = samplesOf(back, 6);
    // Samples 0, 2, 4 up to 398 make 200, and the final sample 399 is the one added: 201. Sample 2
    // lies at 2500 + 2 * 5000 = 12500 us.
    QCOMPARE(six.size(), 201);
    QCOMPARE(six.at(1), QStringLiteral("12500=2"));
    QCOMPARE(six.last(), QStringLiteral("1997500=399"));
}

void TestLogExport::exportOverTheOpenLog()
{
    // An indexed log reads its channels on first use, from the file it opened.
    LogSeriesStore store;
    auto times = std::make_shared<QList<double>>(QList<double>{0, 5000, 10000});
    store.addSeries(1, times, {1, 2, 3});
    store.addSeries(2, times, {4, 5, 6});
    for (auto exporter : {exportLogToCsv, exportLogToKalog}) {
        const QString path = m_dir.filePath(QStringLiteral("indexed.klo"));
        // Written anew for each exporter, because the one before has replaced the file at this
        // path.
        QCOMPARE(writeKalog11File(path, store), LogFileNoError);
        LogFile log;
        QCOMPARE(log.open(path), LogFileNoError);
        // Only channel 1 is exported and channel 2 has not been asked for yet, so its values below
        // cannot come from the new file.
        QCOMPARE(exporter(&log, {{KavoriId(1u)}}, 0, 10000, path, {}), QString());
        // The export replaced the file; the open log still reads the one it opened.
        const ChannelSeries *two = log.series().series(KavoriId(2u));
        QVERIFY(two);
        QCOMPARE(two->values, (QList<double>{4, 5, 6}));
        // Without this check the test would also pass if the export had left the old file in
        // place.
        QVERIFY(!readText(path).startsWith(QLatin1String("KALOG1.1")));
    }
}

QTEST_GUILESS_MAIN(TestLogExport)
#include "tst_logexport.moc"
