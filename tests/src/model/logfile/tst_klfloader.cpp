/*
 * Checks how zipped CSV logs are read, both into records and straight into series. The text tests
 * call the CSV parser and the series reader directly and compare their results as lines of text.
 * The archive tests write a zip file into a temporary directory, convert it and look at the return
 * code and the output. The records from a single slice serve as the reference: other cuts, and the
 * series reader with its many chunk sizes, must give the same. The archive password and the entry
 * size limit are settings of the loader that outlast a test, so whoever changes them has to put
 * them back.
 */
#include "klfloader.h"

#include "cpumask.h"
#include "framedrecordstream.h"
#include "log.pb.h"
#include "logfile.h"
#include "logfixtures.h"
#include "logmessage.h"
#include "logsynth.h"
#include "standinlogreaders.h"
#include "testlogreaders.h"
#include "zipfixtures.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstring>
#include <optional>

namespace {

// initTestCase gives this password to the loader and the tests encrypt fixtures with it. A row
// that encrypts with a different one therefore expects a refusal.
const QByteArray testPassword = "t3stPassw0rdForTheZippedCsvFixturesOnly0123456789abcdefghijklmn";

// Joins the slices in order before describing them, so the result does not depend on where the
// text was cut.
QStringList describeRecords(const CsvRecords &records)
{
    QByteArray all;
    for (const std::vector<uint8_t> &slice : records.slices)
        all.append(reinterpret_cast<const char *>(slice.data()), qsizetype(slice.size()));
    return describeRecordBytes(all);
}

// The stream as text: "header" when it starts with the plain header record, then the records.
QStringList describeStream(const QByteArray &stream)
{
    // An empty stream gives an empty list, which is what rows expect when a conversion is refused
    // and nothing may be written.
    if (stream.isEmpty())
        return {};
    api::LogFileHeader header;
    QByteArray records;
    if (!splitRecordStream(stream, header, records) || header.fileidentity() != "KAVORILOG"
        || header.compressiontype() != api::NoCompression || header.channelinfo_size() != 0)
        return {QStringLiteral("bad header")};
    return QStringList{QStringLiteral("header")} + describeRecordBytes(records);
}

// Rows of three columns with repeats, gaps and a column that changes rarely.
QByteArray longText(int rows = 300)
{
    QByteArray text = "Time,1,2,3\ns,rpm,kPa,C\n";
    // The columns differ in how often they change. The first is empty in every seventh row and
    // otherwise holds row / 3, so values repeat; the second changes in each row; the third has a
    // value only in every fiftieth row, 0, 1, 2 and so on. A cut can thus fall far from the last
    // value of a column.
    for (int row = 0; row < rows; ++row) {
        text += QByteArray::number(row * 0.01, 'f', 2) + ',';
        text += (row % 7 == 0 ? QByteArray() : QByteArray::number(row / 3)) + ',';
        text += QByteArray::number((row * 37) % 11 * 0.5) + ',';
        text += (row % 50 == 0 ? QByteArray::number(row / 50) : QByteArray()) + "\n";
    }
    return text;
}

// The series opening the records builds: records stably sorted by time, each channel's in that
// order, channels in order of first appearance; values by their bits.
QStringList describeRecordSeries(const CsvRecords &records)
{
    std::vector<LogMessage> all;
    for (const std::vector<uint8_t> &slice : records.slices) {
        for (size_t at = 0; at + kRecordSize <= slice.size(); at += kRecordSize) {
            LogMessage m;
            m.fromAaFrame(slice.data() + at);
            all.push_back(m);
        }
    }
    // Records are not in time order, because a change first repeats the old value at the previous
    // row, after later times may already have been written for another column. The sort must be
    // stable: records of equal time keep the order in which the parser wrote them.
    std::stable_sort(all.begin(), all.end(),
                     [](const LogMessage &a, const LogMessage &b) { return a.timestamp < b.timestamp; });
    // QHash has no defined order, so the order of first appearance is kept apart.
    QList<quint32> order;
    QHash<quint32, QString> lines;
    for (const LogMessage &m : all) {
        if (!lines.contains(m.id))
            order.append(m.id);
        // The bits tell 0 from -0 and let NaN be compared, neither of which a comparison of
        // doubles would do.
        lines[m.id] += QStringLiteral(" %1=%2").arg(m.timestamp).arg(std::bit_cast<quint64>(m.value), 0, 16);
    }
    QStringList out;
    for (quint32 id : order)
        out << QString::number(id) + lines.value(id);
    return out;
}

// Writes the same text as describeRecordSeries, so that the two lists can be compared directly.
// The ids, times and values are parallel: index i stands for one channel in all three.
QStringList describeSeries(const CsvSeries &read)
{
    QStringList out;
    for (size_t i = 0; i < read.series.ids.size(); ++i) {
        QString line = QString::number(read.series.ids[i]);
        for (qsizetype k = 0; k < read.series.values[i].size(); ++k)
            line += QStringLiteral(" %1=%2")
                        .arg(read.series.times[i].at(k))
                        .arg(std::bit_cast<quint64>(read.series.values[i].at(k)), 0, 16);
        out << line;
    }
    return out;
}

// The text given to the reader `step` bytes at a time, as the archive hands it over.
CsvSeries readInSteps(const QByteArray &text, qsizetype chunkBytes, qsizetype step)
{
    CsvSeriesReader reader({}, chunkBytes);
    for (qsizetype done = 0; done < text.size();) {
        qint64 room = 0;
        // The reader owns the buffer and says how much room it has. The target is asked for again
        // before each copy, and no more than the room, the step or the rest of the text is
        // written.
        char *to = reader.space(room);
        const qsizetype n = std::min({qsizetype(room), step, text.size() - done});
        std::memcpy(to, text.constData() + done, size_t(n));
        done += n;
        // The reader can end the input early; finish() still gives the result with its flags.
        if (!reader.filled(n))
            break;
    }
    return reader.finish();
}

} // namespace

class TestKlfLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Numbers must not follow the user's locale: run everything under a comma-decimal one.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not installed");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        setKlfArchivePassword(testPassword);
        QVERIFY(m_dir.isValid());
    }

    // Both settings belong to the loader and not to this object, so they are put back by hand.
    void cleanupTestCase()
    {
        setKlfArchivePassword({});
        setKlfEntrySizeLimit(kDefaultKlfEntryLimit);
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ChannelIdTranslation>("map");
        QTest::addColumn<QList<quint32>>("ids");
        QTest::addColumn<int>("dataStart");
        // The list has one id for each column after the time, and 0 marks a column to ignore:
        // "abc" has no number and the second 12 is a duplicate, while "  7x" still reads as 7. The
        // data starts after two lines, 20 + 6 = 26 bytes in.
        QTest::newRow("numbers, text, duplicate, trailing text")
            << QByteArray("Time,12,abc,12,  7x\nunits\n1,2") << ChannelIdTranslation() << QList<quint32>{12, 0, 0, 7}
            << 26;
        // The first column takes 16777360 through the map, so the later column with that number
        // counts as the duplicate and gets 0. Each CRLF takes two bytes: 16 + 2 + 2 = 20.
        QTest::newRow("mapped number takes the id of a later column")
            << QByteArray("Time,12,16777360\r\n\r\n") << ChannelIdTranslation{{12, 16777360}}
            << QList<quint32>{16777360, 0} << 20;
        // The second line is taken as the units line even without a newline, so the data starts at
        // the end of the text, 7 + 5 = 12.
        QTest::newRow("no second line") << QByteArray("Time,5\n1.0,3") << ChannelIdTranslation() << QList<quint32>{5}
                                        << 12;
        QTest::newRow("no channel columns")
            << QByteArray("Time\n\n") << ChannelIdTranslation() << QList<quint32>{} << 6;
    }

    void header()
    {
        QFETCH(QByteArray, text);
        QFETCH(ChannelIdTranslation, map);
        QFETCH(QList<quint32>, ids);
        QFETCH(int, dataStart);
        // Starts at a value no row expects, so a start that was never set shows up.
        qsizetype start = -1;
        QCOMPARE(parseCsvHeader(text, map, &start), ids);
        QCOMPARE(int(start), dataStart);
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("skipped");
        // A value is written when it changes. At 3.0 the 5 becomes 6, so the 5 is repeated at 2.0
        // first; without it a line drawn through the samples would slope from 1.0 to 3.0 instead
        // of stepping after 2.0.
        QTest::newRow("a change repeats the old value at the previous row")
            << QByteArray("t,9\n\n1.0,5\n2.0,5\n3.0,6\n") << QStringList{"1000000 9 5", "2000000 9 5", "3000000 9 6"}
            << 0;
        QTest::newRow("second line never parsed") << QByteArray("t,9\n1.0,5\n") << QStringList{} << 0;
        QTest::newRow("a previous row at time 0 counts as none")
            << QByteArray("t,9\n\n0.0,4\n1.0,5\n") << QStringList{"0 9 4", "1000000 9 5"} << 0;
        // The repeat uses the time of the previous row even where that row left the column empty:
        // column 2 has no value at 2.0, yet its 7 is repeated there before the 8. The records go
        // back in time here, from 3000000 to 2000000.
        QTest::newRow("empty fields leave their column")
            << QByteArray("t,1,2\n\n1.0,,7\n2.0,3,\n3.0,4,8\n")
            << QStringList{"1000000 2 7", "2000000 1 3", "2000000 1 3", "3000000 1 4", "2000000 2 7", "3000000 2 8"}
            << 0;
        // 0.4 microseconds round to 0 and 2.5 round to 3. The row before is at time 0, so the
        // change to 2 gets no repeat.
        QTest::newRow("times round half away from zero")
            << QByteArray("t,1\n\n0.0000004,1\n0.0000025,2\n") << QStringList{"0 1 1", "3 1 2"} << 0;
        QTest::newRow("comma-decimal numbers are not split")
            << QByteArray("t,1,2\n\n1.5,2.25,3\n") << QStringList{"1500000 1 2.25", "1500000 2 3"} << 0;
        // The first four rows have a number as time but one that cannot be used, and they are
        // counted as skipped.
        QTest::newRow("negative, infinite and huge times are skipped")
            << QByteArray("t,1\n\n-1.0,1\ninf,2\nnan,3\n2e9,4\n1.0,5\n") << QStringList{"1000000 1 5"} << 4;
        // Rows whose time is no number at all are dropped without being counted, so the skipped
        // count stays 0. Text after a number is ignored: "1.0s" is 1 and "5kg" is 5.
        QTest::newRow("rows without a time, CRLF, garbage in a field")
            << QByteArray("t,1,2\r\nx\r\nabc,1,1\r\n\r\n1.0s,5kg,6\r\n2.0,+7,6\r\n")
            << QStringList{"1000000 1 5", "1000000 2 6", "1000000 1 5", "2000000 1 7"} << 0;
        // Column x has no id, so its 99 is dropped, and the row ends before column 2, which gets
        // no record.
        QTest::newRow("ignored and missing columns")
            << QByteArray("t,1,x,2\n\n1.0,1,99\n") << QStringList{"1000000 1 1"} << 0;
    }

    void records()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, records);
        QFETCH(int, skipped);
        for (int slices : {1, 8}) {
            const CsvRecords parsed = parseCsvRecords(text, {}, slices);
            QCOMPARE(describeRecords(parsed), records);
            QCOMPARE(parsed.skippedRows, qint64(skipped));
        }
    }

    void slicesGiveTheSameRecords_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("oneCpu");
        QTest::newRow("short text, cut on one thread") << 300 << false;
        QTest::newRow("long enough for threads") << 20000 << false;
        QTest::newRow("long enough for threads, one CPU") << 20000 << true;
    }

    // Any cut gives the records of one slice, and so does the parser's own, one slice when it is
    // kept to one CPU.
    void slicesGiveTheSameRecords()
    {
        QFETCH(int, rows);
        QFETCH(bool, oneCpu);
        const QByteArray text = longText(rows);
        const QStringList one = describeRecords(parseCsvRecords(text, {}, 1));
        // Guards the comparisons below against a parser that returns next to nothing for any cut.
        QVERIFY(one.size() > rows);
        for (int slices : {2, 3, 8, 64})
            QCOMPARE(describeRecords(parseCsvRecords(text, {}, slices)), one);
        // A request for more slices than the limit is cut down to the limit.
        QCOMPARE(int(parseCsvRecords(text, {}, 64).slices.size()), kMaxCsvSlices);
        // The mask is only created for the one-CPU row, and it must be in place before the parser
        // picks its own number of slices, which a count of 0 asks for.
        std::optional<OneCpuMask> mask;
        if (oneCpu)
            QVERIFY(mask.emplace().isSet());
        const CsvRecords chosen = parseCsvRecords(text, {}, 0);
        QCOMPARE(describeRecords(chosen), one);
        if (oneCpu)
            QCOMPARE(int(chosen.slices.size()), 1);
    }

    // The records are written in slice order and each slice's memory goes once it is written,
    // so the stream and the records are not held whole side by side.
    void writtenSlicesAreFreed()
    {
        CsvRecords records = parseCsvRecords(longText(20000), {}, 8);
        QCOMPARE(int(records.slices.size()), 8);
        // Described before the write, because writing empties the slices.
        const QStringList expected = describeRecords(records);
        QByteArray written;
        QDataStream stream(&written, QIODevice::WriteOnly);
        QCOMPARE(writeCsvRecords(stream, records), int(LogFileNoError));
        QCOMPARE(describeRecordBytes(written), expected);
        // Capacity and not size is checked: a cleared vector has size 0 but may still hold its
        // memory.
        for (const std::vector<uint8_t> &slice : records.slices)
            QCOMPARE(slice.capacity(), size_t(0));
    }

    void malformedTextGivesTheSameRecordsForAnyCut()
    {
        // from a fixed seed: no crash, and still the same records for any cut
        QRandomGenerator random(12);
        // Commas and line breaks occur more than once so that fields and rows stay short. The
        // bound of sizeof - 1 below leaves out the terminating NUL.
        const char alphabet[] = "0123456789.,,,-+e \r\n\n\tx";
        for (int round = 0; round < 20; ++round) {
            // The header is well formed, with channel 1 given twice, and takes the two lines that
            // are not parsed as rows. The noise is therefore all data.
            QByteArray noise = "t,1,2,3,1\n\n";
            for (int i = 0; i < 4000; ++i)
                noise += alphabet[random.bounded(int(sizeof alphabet) - 1)];
            const QStringList whole = describeRecords(parseCsvRecords(noise, {}, 1));
            QCOMPARE(describeRecords(parseCsvRecords(noise, {}, 8)), whole);
        }
    }

    // Text cut anywhere (in a number, between a CR and its LF, inside the header, in a line longer
    // than a chunk) reads as the series of its records.
    void seriesReaderMatchesRecords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("repeats, gaps, a rarely changing column") << longText(400);
        // 0 and -0 compare as equal, so a step from one to the other is no change and the bits of
        // the first stay. Comparing the values as bits makes a difference visible.
        QTest::newRow("signed zeros keep the first value's bits")
            << QByteArray("t,1,2\n\n1.0,0,5\n2.0,-0,5\n3.0,-0,6\n4.0,1,6\n5.0,0,6\n6.0,-0,7\n7.0,2,7\n");
        QTest::newRow("NaN values, CRLF, garbage, skipped rows, no final newline")
            << QByteArray("t,1,2,x\r\nu\r\n-1,3,3,3\r\n1.0,nan,4\r\n1.0,nan,4\r\n2.0,1kg,\r\nabc,9,9\r\n3.5,1,5,1\r\n4,2,5");
        QTest::newRow("rows at time 0 and of equal times")
            << QByteArray("t,1,2\n\n0,1,1\n0,2,1\n0.5,2,2\n0.5,3,2\n0.5,3,3\n1,4,4\n");
        QByteArray wide = "t,1,2,3\n\n";
        // Row 30 carries 200 spaces after its first value, which makes it longer than all chunk
        // sizes in the test but the largest. Column 2 is always empty, so it must yield no series.
        for (int row = 0; row < 60; ++row)
            wide += QByteArray::number(row * 0.25) + ',' + QByteArray::number(row % 4 ? row / 5 : row)
                + QByteArray(row == 30 ? 200 : 0, ' ') + ",," + QByteArray::number(row / 13) + '\n';
        QTest::newRow("a line longer than a chunk") << wide;
    }

    void seriesReaderMatchesRecords()
    {
        QFETCH(QByteArray, text);
        // One slice is the reference, put into series by describeRecordSeries.
        const QStringList expected = describeRecordSeries(parseCsvRecords(text, {}, 1));
        QVERIFY(!expected.isEmpty());
        // Small chunks split numbers and line ends in many places, while the largest holds the
        // whole text. The steps vary how the bytes arrive within a chunk: one at a time, five at a
        // time or a chunk at once.
        for (qsizetype chunk : {1, 2, 3, 7, 16, 24, 32, 40, 61, 1 << 20}) {
            for (qsizetype step : {qsizetype(1), qsizetype(5), chunk}) {
                const CsvSeries read = readInSteps(text, chunk, step);
                QVERIFY(!read.rowsOutOfOrder && !read.outOfMemory);
                QCOMPARE(describeSeries(read), expected);
                QCOMPARE(read.skippedRows, parseCsvRecords(text, {}, 1).skippedRows);
                // The reader makes no records but must count those the parser would have made.
                QCOMPARE(read.recordCount, parseCsvRecords(text, {}, 1).recordCount());
            }
        }
    }

    // Rows that go back in time, in one chunk or across two, are left to the records road.
    void seriesReaderRefusesRowsOutOfOrder()
    {
        const QByteArray text = "t,1\n\n1.0,1\n2.0,2\n1.5,3\n3.0,4\n";
        // With chunks of 4 bytes the rows 2.0 and 1.5 fall into different chunks; with the large
        // one they share a chunk. Either way the series must come back empty, so that no partial
        // result can be used.
        for (qsizetype chunk : {4, 1 << 20}) {
            const CsvSeries read = readInSteps(text, chunk, chunk);
            QVERIFY(read.rowsOutOfOrder);
            QVERIFY(read.series.ids.empty());
        }
    }

    // The log opener reads a zipped CSV log straight into the series, with what its records
    // give: series, time span, codes; rows out of order go through the records.
    void seriesRoadMatchesRecordRoad_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("oneCpu");
        // The log has to fill more than two chunks, which the test checks; a shorter one would
        // never reach the merging of chunks.
        LogSynth::Spec spec;
        spec.durationSeconds = 60;
        spec.channelCount = 60;
        const QByteArray generated = LogSynth::csvText(LogSynth::Generator(spec));
        QTest::newRow("generated log, several chunks") << generated << int(LogFileNoError) << "series" << false;
        // Kept to one CPU, the chunks are parsed and merged on the opening thread.
        QTest::newRow("generated log, several chunks, one CPU") << generated << int(LogFileNoError) << "series" << true;
        QTest::newRow("rows out of order")
            << QByteArray("t,1,2\n\n1.0,1,1\n3.0,2,1\n2.0,3,2\n4.0,4,2\n") << int(LogFileNoError) << "memory" << false;
        QTest::newRow("rows out of order, one CPU")
            << QByteArray("t,1,2\n\n1.0,1,1\n3.0,2,1\n2.0,3,2\n4.0,4,2\n") << int(LogFileNoError) << "memory" << true;
        // The road is left empty for logs that fail to open, since it is only compared when the
        // code is LogFileNoError.
        QTest::newRow("no samples") << QByteArray("t,1\n\nx,1\n") << int(LogFileUnknownFormat) << "" << false;
        QTest::newRow("too short a span")
            << QByteArray("t,1\n\n1.0,1\n1.0005,2\n") << int(LogFileNoRecordTimes) << "" << false;
    }

    // Opens one file twice, first with the series reader and then with a converter in its place,
    // and compares the two descriptions. The first line is the code and the second the road taken;
    // from the third on they must be equal.
    void seriesRoadMatchesRecordRoad()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, code);
        QFETCH(QString, road);
        QFETCH(bool, oneCpu);
        installTestLogReaders();
        std::optional<OneCpuMask> mask;
        if (oneCpu)
            QVERIFY(mask.emplace().isSet());
        const QString path = m_dir.filePath(QStringLiteral("roads.klf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(zipFixtureBytes({{"log.csv", csv, ZIP_CM_DEFLATE, 0}}, {}));
        file.close();

        // These four bytes are the signature a zip file starts with, by which the reader is looked
        // up.
        QVERIFY(readsSeriesInMemory(QByteArray::fromHex("504b0304")));
        if (code == LogFileUnknownFormat)
            QTest::ignoreMessage(QtWarningMsg, "klfloader: no samples in the archive");
        const QStringList series = describeOpen(path);
        // A converter in the reader's place is read through its records.
        putLogReader(std::make_shared<ConvertingStandIn>(
            "zipped CSV", [](QIODevice &in, QIODevice &out, const ChannelIdTranslation &map) {
                return convertZippedCsvFile(&in, &out, map);
            }));
        QVERIFY(!readsSeriesInMemory(QByteArray::fromHex("504b0304")));
        // An expected message is used up by one warning, so the second open needs its own.
        if (code == LogFileUnknownFormat)
            QTest::ignoreMessage(QtWarningMsg, "klfloader: no samples in the archive");
        const QStringList records = describeOpen(path);
        installTestLogReaders();
        setKlfArchivePassword(testPassword);

        QCOMPARE(series.first(), QStringLiteral("code %1").arg(code));
        if (code == LogFileNoError) {
            QVERIFY(road == "memory" || csv.size() > 2 * kCsvChunkBytes);
            QCOMPARE(series.at(1), QStringLiteral("road ") + road);
            QCOMPARE(records.at(1), QStringLiteral("road memory"));
            QVERIFY(series.size() > 3);
        }
        QCOMPARE(series.mid(2), records.mid(2));
        QCOMPARE(series.first(), records.first());
    }

    void archive_data()
    {
        QTest::addColumn<QByteArray>("archive"); // empty: written from entries
        QTest::addColumn<QList<ZipFixtureEntry>>("entries");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("stream");

        const QByteArray csv = "Time,9,10\ns,rpm,kPa\n1.0,5,1\n2.0,6,1\n";
        // Channel 9 changes from 5 to 6, so its 5 appears twice at 1000000, once as the first
        // value and once as the repeat. Channel 10 stays at 1 and is written only once.
        const QStringList converted{"header", "1000000 9 5", "1000000 10 1", "1000000 9 5", "2000000 9 6"};
        QTest::newRow("AES, deflate") << QByteArray() << QList<ZipFixtureEntry>{{"log.csv", csv}} << testPassword
                                      << int(LogFileNoError) << converted;
        QTest::newRow("traditional, bzip2, only the first entry")
            << QByteArray()
            << QList<ZipFixtureEntry>{{"a.csv", csv, ZIP_CM_BZIP2, ZIP_EM_TRAD_PKWARE}, {"b.csv", "Time,1\n\n1,1\n"}}
            << testPassword << int(LogFileNoError) << converted;
        QTest::newRow("stored, unencrypted") << QByteArray() << QList<ZipFixtureEntry>{{"x", csv, ZIP_CM_STORE, 0}}
                                             << QByteArray() << int(LogFileNoError) << converted;
        // A wrong password has its own code, apart from the one for a damaged archive.
        QTest::newRow("wrong password") << QByteArray() << QList<ZipFixtureEntry>{{"log.csv", csv}}
                                        << QByteArray("another password") << int(LogFileArchivePasswordRefused)
                                        << QStringList();
        QTest::newRow("no entries") << QByteArray() << QList<ZipFixtureEntry>{} << testPassword
                                    << int(LogFileReadWriteFailed) << QStringList();
        QTest::newRow("empty first entry") << QByteArray() << QList<ZipFixtureEntry>{{"log.csv", QByteArray()}}
                                           << testPassword << int(LogFileUnknownFormat) << QStringList();
        // The zip signature is right and the rest is not, so the failure comes from reading the
        // archive and not from its first bytes.
        QTest::newRow("damaged") << QByteArray("PK\x03\x04", 4) + " this is no archive at all"
                                 << QList<ZipFixtureEntry>{} << testPassword << int(LogFileReadWriteFailed)
                                 << QStringList();
    }

    void archive()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QList<ZipFixtureEntry>, entries);
        QFETCH(QByteArray, password);
        QFETCH(int, code);
        QFETCH(QStringList, stream);
        const QString path = m_dir.filePath(QStringLiteral("%1.klf").arg(QTest::currentDataTag()));
        if (archive.isEmpty()) {
            QVERIFY(writeZipFixture(path, entries, password));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
        }
        QCOMPARE(convert(path), code);
        QCOMPARE(describeStream(m_output), stream);
    }

    // Archives another tool wrote: damaged after writing, or in a method this build refuses.
    void foreignArchive_data()
    {
        QTest::addColumn<int>("encryption");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("flipByte");
        QTest::addColumn<QString>("warning");
        QTest::newRow("CRC error") << 0 << 0 << true << "klfloader: error reading zip entry: CRC error";
        QTest::newRow("LZMA")
            << 0 << ZIP_CM_LZMA << false
            << "klfloader: refusing the zip entry: the entry is compressed with LZMA, which is not supported";
        QTest::newRow("zstd")
            << 0 << 93 << false
            << "klfloader: refusing the zip entry: the entry is compressed with zstd, which is not supported";
    }

    void foreignArchive()
    {
        QFETCH(int, encryption);
        QFETCH(int, method);
        QFETCH(bool, flipByte);
        QFETCH(QString, warning);
        const QString path = m_dir.filePath(QStringLiteral("foreign.klf"));
        const QByteArray csv = "Time,9\n\n1.0,5\n2.0,6\n";
        QVERIFY(writeZipFixture(path, {{"log.csv", csv, ZIP_CM_STORE, encryption}}, testPassword));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The entry is stored and not encrypted, so its text can be found in the file. Turning 2.0
        // into 3.0 leaves a valid row, and only the CRC can show the damage.
        if (flipByte)
            bytes[bytes.indexOf("2.0,6")] = '3';
        if (method != 0)
            bytes = withZipMethod(bytes, quint16(method));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        file.close();
        // ignoreMessage also fails the test when the message does not come, so the wording of the
        // warning is checked too.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(convert(path), LogFileReadWriteFailed);
        // The CRC is only known to be wrong after the last byte of the entry, so nothing may be
        // written to the output before the whole entry has been read.
        QVERIFY(m_output.isEmpty());
    }

    void entryBeyondTheLimitIsRefusedUnread()
    {
        const QString path = m_dir.filePath(QStringLiteral("bomb.klf"));
        // 4 MiB of one repeated character shrink to less than 64 KiB, so the size of the file
        // gives no hint of the size of the entry. The limit set below is 1 MiB, and the refusal
        // rests on the size the entry declares.
        QVERIFY(writeZipFixture(path, {{"log.csv", QByteArray(4 << 20, '0')}}, testPassword));
        QVERIFY(QFileInfo(path).size() < 64 << 10);
        setKlfEntrySizeLimit(1 << 20);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^klfloader: refusing the zip entry: the entry declares 4194304 bytes"));
        const int code = convert(path);
        // Put back before the comparisons, which may return early and would leave later tests with
        // the small limit.
        setKlfEntrySizeLimit(kDefaultKlfEntryLimit);
        QCOMPARE(code, 15);
        QVERIFY(m_output.isEmpty());
    }

    // Archives the fuzzer found: each gets a clear refusal and leaves nothing behind.
    void damagedArchiveIsRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("warning");
        // The central directory marks the entry strongly encrypted, which the library cannot
        // decode; opening it anyway leaked the library's entry source.
        QTest::newRow("strong encryption flag") << QByteArray::fromBase64(
            "UEsDBDMAAwBjAHeFlV3qDqrHYwAAAFMAAAAHAAsAbG9nLmNzdgGZBwACAEFFAwgAoZEsWSJsAApu3sOx2aH8bbwwQRXHd7cREwIa"
            "cM6uWBaXwMhw3PT6lglepS/nfAnqCWPw9UFKUx/PjfcRbkh8ycnDDagtTDTdr5gyzLtTKGpht4RLA/9jhdq1lL7i6T8Vywi7UEsB"
            "Aj8DMwBjAwAAhXcOquqVXcdjAAAAUwAAAAcACwAAAAAAAAAAALaBAAAAAGxvZy5jc3YBmQcAAgBBRQMIAFBLBQYAAAAAAQABAEAA"
            "AACTAAAAAAA=") << QStringLiteral("klfloader: failed to open zip entry, error 24");
    }

    void damagedArchiveIsRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, warning);
        const QString path = m_dir.filePath(QStringLiteral("found.klf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(archive) == archive.size());
        file.close();
        // The refusal must be the one at opening the entry: an error from a later step has another
        // text and fails the test.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(convert(path), LogFileReadWriteFailed);
        QVERIFY(m_output.isEmpty());
    }

    void inputMustBeAFile()
    {
        // The bytes start like a zip file, so the refusal is due to the kind of device and not to
        // the content.
        QByteArray bytes("PK\x03\x04", 4);
        QBuffer input(&bytes);
        QBuffer output(&m_output);
        input.open(QIODevice::ReadOnly);
        output.open(QIODevice::WriteOnly);
        QTest::ignoreMessage(QtWarningMsg, "klfloader: the archive is not a file on disk");
        QCOMPARE(convertZippedCsvFile(&input, &output, {}), LogFileReadWriteFailed);
    }

private:
    // Clears m_output first, so that it holds the output of this call alone; the tests look at it
    // afterwards. Returns -1 when a device cannot be opened, in which case the loader is not
    // called.
    int convert(const QString &path)
    {
        m_output.clear();
        QFile input(path);
        QBuffer output(&m_output);
        if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly))
            return -1;
        return convertZippedCsvFile(&input, &output, {});
    }

    QByteArray m_output;
};

QTEST_GUILESS_MAIN(TestKlfLoader)
#include "tst_klfloader.moc"
