/*
 * Builds small log2 files in memory, converts them to the record stream and compares the result
 * code, the stream written out as text and the debug messages. The row tables state what is
 * expected; convert and describeStream carry the bytes through the loader and back to readable
 * lines. Later tests open the same kind of file through the program's own openers and require the
 * direct route into series to agree with the route through records. The integrity hooks and the
 * installed readers are shared by the whole process, so a test that swaps them has to put them
 * back for the next one.
 */
#include "log2loader.h"

#include "framedrecordstream.h"
#include "log.pb.h"
#include "log22writer.h"
#include "log2fixtures.h"
#include "logdecompressor.h"
#include "logfile.h"
#include "logfixtures.h"
#include "logmessage.h"
#include "logsynth.h"
#include "messagecatcher.h"
#include "openprofiler.h"
#include "standinlogreaders.h"
#include "testlogreaders.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

// The record stream as text: "channels" and the header's ids, then "time id value" per record.
QStringList describeStream(const QByteArray &stream)
{
    // No output at all gives an empty list, while a header without channels gives the single line
    // "channels". The rows rely on that difference to tell a refused file from an empty log.
    if (stream.isEmpty())
        return {};
    api::LogFileHeader header;
    QByteArray records;
    if (!splitRecordStream(stream, header, records))
        return {QStringLiteral("bad header")};
    QString channels = QStringLiteral("channels");
    for (const api::LogChannelInfo &info : header.channelinfo())
        channels += QLatin1Char(' ') + QString::number(info.id());
    QStringList lines{channels};
    // The fixed header fields add a line only when they are wrong, so rows need not list them and
    // a wrong field still breaks the comparison.
    if (header.fileidentity() != "KAVORILOG" || header.compressiontype() != api::NoCompression)
        lines.append(QStringLiteral("unexpected header fields"));
    return lines + describeRecordBytes(records);
}

// Each frame is a time in milliseconds with its channel and value pairs. The pairs go to the
// writer in the order given, repeats included.
QByteArray writerFile(const QList<QPair<uint32_t, QList<QPair<uint32_t, double>>>> &frames)
{
    log22::Writer writer(log22::corvaleProductTag);
    for (const auto &frame : frames) {
        std::vector<log22::Sample> samples;
        for (const auto &s : frame.second)
            samples.push_back({s.first, s.second});
        writer.addFrame(frame.first, samples);
    }
    return toByteArray(writer.save());
}

int convert(const QByteArray &file, QByteArray &stream)
{
    // QBuffer needs an array it may modify, so the constant input is copied first.
    QByteArray input = file;
    QBuffer in(&input);
    // The output buffer writes straight into the caller's array, which holds whatever the loader
    // wrote by the time this returns, also after a failure.
    QBuffer out(&stream);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    return convertLog2File(&in, &out);
}

} // namespace

class TestLog2Loader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installLog2TestAuth(); }
    void cleanupTestCase() { removeLog2Auth(); }

    void conversion_data()
    {
        QTest::addColumn<QByteArray>("file");
        // False takes the integrity hooks away for that row alone.
        QTest::addColumn<bool>("hooks");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QStringList>("messages");

        // Three samples on two channels, at 10 and 20 ms. Most rows damage or extend these frames,
        // and framesOut is what they give when the damage is tolerated.
        const QByteArray frames = log2Frame(10, {{1, 1.0}, {2, 2.0}}) + log2Frame(20, {{1, 3.0}});
        const QStringList framesOut{"channels 1 2", "10000 1 1", "10000 2 2", "20000 1 3"};
        const QString converted = QStringLiteral("debug: log2loader: converted %1 samples, %2 channels");
        const QString hmac = QStringLiteral("debug: log2loader: HMAC verification failed (not a signed Corvale log)");
        const QString noSamples = QStringLiteral("debug: log2loader: no samples in file");
        QByteArray changed = frames;
        // One flipped bit keeps the length the same, so the size checks pass and only the
        // signature can notice.
        changed[9] = char(changed[9] ^ 4);
        const QByteArray v3 = log2File({.plain = frames});

        // Times are scaled by 1000, so 1500 ms becomes 1500000. Channel 7 occurs in both frames
        // but is counted once: three samples, two channels.
        QTest::newRow("repeated channel, time in microseconds")
            << writerFile({{1500, {{7, 3.5}, {9, -1.0}}}, {1600, {{7, 4.0}}}}) << true << int(LogFileNoError)
            << QStringList{"channels 7 9", "1500000 7 3.5", "1500000 9 -1", "1600000 7 4"}
            << QStringList{converted.arg(3).arg(2)};
        // A file carries 45 bytes besides its compressed payload, so 44 bytes are one short of the
        // smallest complete file.
        QTest::newRow("44 bytes") << v3.left(44) << true << int(LogFileUnknownFormat) << QStringList() << QStringList();
        QTest::newRow("untagged") << log2File({.version = 2, .plain = frames}) << true << int(LogFileUnknownFormat)
                                  << QStringList() << QStringList();
        // The copy matters because replace edits in place, and later rows still need v3 intact.
        QTest::newRow("version 4") << QByteArray(v3).replace(4, 1, "\x04") << true << int(LogFileUnknownFormat)
                                   << QStringList() << QStringList();
        QTest::newRow("other product") << log2File({.productTag = 0x315A5958, .plain = frames}) << true
                                       << int(Log2OtherProduct) << QStringList()
                                       << QStringList{"debug: log2loader: signed for another product, tag 315a5958"};
        // 0x20000001 is 536870913, one byte over 512 MiB. The file itself is tiny, so the refusal
        // rests on the stated size alone.
        QTest::newRow("plain size over limit")
            << log2File({.plain = frames, .statedPlainSize = 0x20000001}) << true << int(LogFileReadWriteFailed)
            << QStringList() << QStringList{"debug: log2loader: plain size too large 536870913"};
        QTest::newRow("no compressed payload") << log2File({.statedPlainSize = 30}) << true
                                               << int(LogFileReadWriteFailed) << QStringList() << QStringList();
        // The payload unpacks without trouble but yields one byte less than stated, and that
        // mismatch is reported as an LZ4 error.
        QTest::newRow("plain size changed")
            << log2File({.plain = frames, .statedPlainSize = uint32_t(frames.size() + 1)}) << true
            << int(LogFileLz4Error) << QStringList()
            << QStringList{QStringLiteral("debug: log2loader: LZ4 decompress failed, got %1 expected %2")
                               .arg(frames.size())
                               .arg(frames.size() + 1)};
        // 0x1000000 is 16777216 bytes, below the size limit, yet LZ4 expands its input at most
        // about 255 times and this payload is far too small for that. The message shows the
        // refusal comes before unpacking is tried.
        QTest::newRow("plain size beyond what the payload can hold")
            << log2File({.plain = frames, .statedPlainSize = 0x1000000}) << true << int(LogFileLz4Error)
            << QStringList()
            << QStringList{QStringLiteral("debug: log2loader: plain size 16777216 beyond what %1 compressed bytes "
                                          "can hold")
                               .arg(v3.size() - 45)};
        // The signature is made over the original frames while the payload holds the changed ones,
        // so everything but the signature is in order.
        QTest::newRow("payload byte changed") << log2File({.plain = changed, .signedPlain = frames}) << true
                                              << int(Log2IntegrityCheckFailed) << QStringList() << QStringList{hmac};
        // The message is the same as for a changed payload; only the result code tells a missing
        // key from a bad signature.
        QTest::newRow("no integrity key")
            << v3 << false << int(Log2NoIntegrityKey) << QStringList() << QStringList{hmac};
        // The stream still gets its header although the code reports an error, hence "channels"
        // and not an empty list.
        QTest::newRow("signed, empty") << log2File({}) << true << int(Log2NoSamples) << QStringList{"channels"}
                                       << QStringList{noSamples};
        QTest::newRow("frames without samples") << writerFile({{0, {}}, {5, {}}}) << true << int(Log2NoSamples)
                                                << QStringList{"channels"} << QStringList{noSamples};
        // Trailing bytes that start no frame are dropped, and the log converts as if they were
        // absent.
        QTest::newRow("6 stray bytes") << log2File({.plain = frames + QByteArray(6, char(0xAA))}) << true
                                       << int(LogFileNoError) << framesOut << QStringList{converted.arg(3).arg(2)};
        // The walk ends at the first byte that starts no frame and does not search for the next
        // one: the good frame at 30 ms, channel 5, is missing from the output.
        QTest::newRow("no frame marker") << log2File({.plain = frames + "\x01" + log2Frame(30, {{5, 1.0}})}) << true
                                         << int(LogFileNoError) << framesOut << QStringList{converted.arg(3).arg(2)};
        // The last frame holds one sample but claims three. Unlike stray bytes, this fails the
        // whole file, and the two good frames before it are not written either.
        QTest::newRow("last frame claims more samples than remain")
            << log2File({.plain = frames + log2Frame(30, {{5, 1.0}}, 3)}) << true << int(LogFileReadWriteFailed)
            << QStringList() << QStringList();
        // 1099511627 ms is 1099511627000 µs, just below 2^40, which is 1099511627776. One
        // millisecond more would pass it, as the last row checks.
        QTest::newRow("latest time the record stream holds")
            << writerFile({{1099511627, {{1, 0.25}}}}) << true << int(LogFileNoError)
            << QStringList{"channels 1", "1099511627000 1 0.25"} << QStringList{converted.arg(1).arg(1)};
        // Ids come out ascending both in the header and within a frame: 70000 is given before 3
        // but written after it.
        QTest::newRow("channels above 65535 beside small ones")
            << writerFile({{10, {{70000, 1.0}, {3, 2.0}}}, {20, {{65536, 0.5}, {3, 4.0}}}}) << true << 0
            << QStringList{"channels 3 65536 70000", "10000 3 2", "10000 70000 1", "20000 3 4", "20000 65536 0.5"}
            << QStringList{converted.arg(4).arg(3)};
        // The tag is checked beside the frame walk; a bad tag is still the error reported.
        QTest::newRow("bad tag and a frame that overruns")
            << log2File({.plain = frames + log2Frame(30, {{5, 1.0}}, 3), .signedPlain = frames}) << true << 26
            << QStringList() << QStringList{hmac};
        // The first frame is in range, yet nothing of it may appear in the output once a later
        // frame is not.
        QTest::newRow("time beyond the record stream")
            << writerFile({{0, {{1, 0.25}}}, {1099511628, {{1, 0.5}}}}) << true << int(LogFileReadWriteFailed)
            << QStringList() << QStringList{"debug: log2loader: frame time beyond the record stream's range"};
    }

    void conversion()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, hooks);
        QFETCH(int, code);
        QFETCH(QStringList, output);
        QFETCH(QStringList, messages);
        if (!hooks)
            removeLog2Auth();

        QByteArray stream;
        MessageCatcher catcher;
        const int result = convert(file, stream);
        // The messages are copied right after the conversion, so nothing logged by the steps below
        // can mix in.
        const QStringList logged = catcher.messages();
        // A failed QCOMPARE leaves the function at once, so the hooks go back before the first
        // comparison.
        installLog2TestAuth();

        QCOMPARE(result, code);
        QCOMPARE(describeStream(stream), output);
        QCOMPARE(logged, messages);
        // Codes from 26 up must have a text from the loader; for lower ones it must return an
        // empty string.
        QCOMPARE(log2LoaderErrorText(result, QStringLiteral("/logs/run.cvl")).isEmpty(), result < 26);
    }

    void closedDevices()
    {
        QByteArray file = writerFile({{0, {{1, 1.0}}}});
        QByteArray stream;
        QBuffer in(&file);
        QBuffer out(&stream);
        // The devices become usable one at a time: first both are closed, then only the output is,
        // then the output is null. Each case must fail without writing a byte.
        QCOMPARE(convertLog2File(&in, &out), LogFileReadWriteFailed);
        in.open(QIODevice::ReadOnly);
        QCOMPARE(convertLog2File(&in, &out), LogFileReadWriteFailed);
        QCOMPARE(convertLog2File(&in, nullptr), LogFileReadWriteFailed);
        QVERIFY(stream.isEmpty());

        // An output that refuses the bytes is a failure, not a converted log.
        in.seek(0);
        // The buffer is open but not for writing, so it gets past a check for an open device and
        // fails only at the write.
        out.open(QIODevice::ReadOnly);
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
        // Qt Test fails the test if an announced message never arrives, so these two lines also
        // require the loader to report the failed write.
        QTest::ignoreMessage(QtDebugMsg, "log2loader: writing the record stream failed");
        QCOMPARE(convertLog2File(&in, &out), LogFileReadWriteFailed);
    }

    void magic_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("log2");
        QTest::newRow("magic only") << QByteArray::fromHex("beefcafe") << true;
        QTest::newRow("first 8 bytes") << QByteArray::fromHex("beefcafe03435643") << true;
        // One byte short of the magic must be answered with false, without reading past the end.
        QTest::newRow("3 bytes") << QByteArray::fromHex("beefca") << false;
        // Only the fourth byte differs, 0xFF instead of 0xFE, so all four have to be compared.
        QTest::newRow("other") << QByteArray::fromHex("beefcaff03") << false;
    }

    void magic()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, log2);
        QCOMPARE(hasLog2Magic(bytes), log2);
    }

    // A log opens straight into series; what it opens must be what its record stream opens to.
    void seriesRoadMatchesRecordRoad_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Channel 9 has a single sample, and the gaps of 10 and 15 ms rule out a fixed step. The
        // NaN can be compared because both results are text; as a number it would not equal
        // itself.
        QTest::newRow("shared and uneven times") << writerFile(
            {{0, {{5, 1.0}, {7, 2.0}}}, {10, {{5, 3.0}, {7, 4.0}, {9, -0.0}}}, {25, {{5, nan}, {7, 6.0}}}})
                                                 << 0;
        // Frames come in time order from the sort, equal times in the order they came.
        QTest::newRow("frames out of order")
            << writerFile({{30, {{1, 1.0}}}, {10, {{1, 2.0}, {1, 3.0}}}, {10, {{2, 4.0}, {1, 5.0}}}, {20, {{2, 6.0}}}})
            << 0;
        QTest::newRow("channel 0 beside large ids")
            << writerFile({{1, {{0, 1.0}}}, {4, {{70000, 2.0}, {3, 3.0}}}, {9, {{0, 4.0}, {3, 5.0}}}}) << 0;
        // Channel 4 has one sample at 1 ms, so the span from 0 to 2 ms exists only if channel 0 is
        // counted.
        QTest::newRow("channel 0 sets the span")
            << writerFile({{0, {{0, 1.0}}}, {1, {{4, 2.0}}}, {2, {{0, 3.0}}}}) << 0;
        // From 3 to 4 ms is too short a span for a log to open, even though the samples themselves
        // are sound. The row above, with 2 ms, still opens.
        QTest::newRow("span of one millisecond")
            << writerFile({{3, {{4, 1.0}}}, {4, {{4, 2.0}}}}) << int(LogFileNoRecordTimes);
        QTest::newRow("frames without samples") << writerFile({{0, {}}, {5, {}}}) << int(Log2NoSamples);
        const QByteArray frames = log2Frame(10, {{1, 1.0}}) + log2Frame(20, {{1, 3.0}});
        // The first value is 1.5 in the payload and 1.0 in the signed bytes.
        QTest::newRow("payload byte changed")
            << log2File({.plain = log2Frame(10, {{1, 1.5}}) + log2Frame(20, {{1, 3.0}}), .signedPlain = frames})
            << int(Log2IntegrityCheckFailed);
        QTest::newRow("frame that overruns")
            << log2File({.plain = frames + log2Frame(30, {{5, 1.0}}, 3)}) << int(LogFileReadWriteFailed);
        // Enough samples for the frames to be counted in several stretches side by side.
        LogSynth::Spec spec;
        spec.durationSeconds = 50;
        const LogSynth::Generator generator(spec);
        // That is 786432 samples. The check keeps the row honest: if the generator came to produce
        // fewer, the row would still pass without reaching the split count.
        QVERIFY(generator.sampleCount() > 3 * 256 * 1024);
        QTest::newRow("generated log") << LogSynth::log2File(generator) << 0;
    }

    void seriesRoadMatchesRecordRoad()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        installTestLogReaders();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.log2"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();

        // The choice of route is made from the first bytes alone, so eight of them with the magic
        // in front are enough to ask.
        QVERIFY(readsSeriesInMemory(QByteArray::fromHex("beefcafe00000000")));
        const QStringList series = describeOpen(path);
        // A converter in the reader's place is read through its records.
        putLogReader(std::make_shared<ConvertingStandIn>(
            "log2", [](QIODevice &input, QIODevice &output, const ChannelIdTranslation &) {
                // The loader's code is handed on unchanged, so the rows that expect a failure can
                // compare it between the two routes.
                return convertLog2File(&input, &output);
            }));
        QVERIFY(!readsSeriesInMemory(QByteArray::fromHex("beefcafe00000000")));
        const QStringList records = describeOpen(path);
        installTestLogReaders();

        QCOMPARE(series.first(), QStringLiteral("code %1").arg(code));
        // The second line names the route and is checked only for logs that open.
        if (code == LogFileNoError) {
            QCOMPARE(series.at(1), QStringLiteral("road series"));
            QCOMPARE(records.at(1), QStringLiteral("road memory"));
        }
        // The first two lines are the code and the route. The route differs on purpose, so the
        // comparison of contents starts at the third.
        QCOMPARE(series.mid(2), records.mid(2));
        QCOMPARE(series.first(), records.first());
    }

    // The log opener reaches the loader through the installed reader set.
    void opensThroughDecompressor()
    {
        installTestLogReaders();
        QByteArray file = writerFile({{2, {{3, 1.0}}}});
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        QTemporaryFile out;
        QVERIFY(out.open());
        LogDecompressor decompressor;
        ChannelConstants constants;
        QCOMPARE(int(decompressor.decompressStream(in, out, {}, constants)), 0);
        // Writing left the file position at the end, so without the seek readAll would return
        // nothing.
        out.seek(0);
        QCOMPARE(describeStream(out.readAll()), (QStringList{"channels 3", "2000 3 1"}));
    }
};

QTEST_GUILESS_MAIN(TestLog2Loader)
#include "tst_log2loader.moc"
