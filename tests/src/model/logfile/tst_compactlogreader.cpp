/*
 * Checks the reader of the compact block log from single varints up to whole files. Blocks built
 * by the fixture or written out in hex are wrapped in a container and read into a sink that turns
 * each call into text or bytes, and those are compared with an expected list or with the same
 * stream fed in one piece. The long-stream tests read a body of more than three windows, on one
 * thread and pipelined, then damage, cut or shrink it and check the code returned, what was
 * delivered before and whether unverified blocks were taken back.
 */
#include "compactlogfixture.h"
#include "compactlogreader.h"
#include "compactlogsinks.h"
#include "logfileerror.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace compactlogloader;
namespace fx = compactlogfixture;

// Lets a road be a column of test data, so that one test body runs on several roads.
Q_DECLARE_METATYPE(compactlogloader::CompactLogRoad)

namespace {

// Writes every call as one line, so a test compares what the parser reported as text.
class RecordingSink : public CompactLogSink
{
public:
    QStringList calls;
    // The line keeps the number of channels, not their ids or the period, so a wrong period shows
    // only through the times of later delta frames.
    void onGroupDefined(quint32 groupId, const std::vector<quint32> &ids, quint32) override
    {
        calls << QStringLiteral("group %1 n=%2").arg(groupId).arg(ids.size());
    }
    void onFrameStart(quint32 groupId, quint64 time) override
    {
        calls << QStringLiteral("frame %1 t=%2").arg(groupId).arg(time);
    }
    void onEvent(quint64 time, quint32 id, double value) override
    {
        calls << QStringLiteral("event %1 t=%2 v=%3").arg(id).arg(time).arg(value);
    }
    // The time of a sample is left out of its line; it is checked through the frame line ahead of
    // it. Values keep twelve significant digits, where the default of arg would give six.
    void onSample(int index, quint32 id, quint64, double value) override
    {
        calls << QStringLiteral("sample %1 %2 v=%3").arg(index).arg(id).arg(value, 0, 'g', 12);
    }
    void onFrameEnd(quint32 groupId) override { calls << QStringLiteral("end %1").arg(groupId); }
    // With `marks`, the checksums that held and the take back as well.
    bool marks = false;
    // Silent unless marks is set, so the expected lists of the other tests need no lines for
    // checksums.
    void onVerified() override
    {
        if (marks)
            calls << QStringLiteral("verified");
    }
    // The lines already recorded stay in the list: the sink notes that blocks were taken back but
    // removes none, so a test still sees what had been delivered before the damage.
    CompactLogTakenBack takeBackUnverified() override
    {
        if (marks)
            calls << QStringLiteral("take back");
        return {};
    }
};

// Reads a whole log from memory through the same entry point as a log on disk. The data has to be
// set before the buffer is opened, as an open QBuffer refuses new data.
int read(const QByteArray &file, CompactLogSink &sink, CompactLogConstants *constants = nullptr,
         CompactLogRoad road = CompactLogRoad::Automatic)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return readCompactLog(&buffer, sink, nullptr, constants, nullptr, road);
}

// Wraps bare blocks in a container with the fixture's default settings. The result code is dropped
// when no pointer is given, so a test that cares about failure has to ask for it.
QStringList callsOf(const QByteArray &blocks, int *code = nullptr)
{
    RecordingSink sink;
    const int c = read(fx::container(blocks), sink);
    if (code)
        *code = c;
    return sink.calls;
}

// Every call as a few bytes, for streams too long to keep as text.
class DigestSink : public CompactLogSink
{
public:
    // The raw bytes of the calls, not a hash: 21 for each entry (kind 1, id 4, number 8, value 8).
    // As entries are appended in call order, a read that stopped early leaves a prefix of the full
    // digest, which several tests rely on.
    QByteArray digest;
    int frames = 0;
    void onGroupDefined(quint32 groupId, const std::vector<quint32> &ids, quint32 period) override
    {
        add('g', groupId, ids.size(), period);
    }
    void onFrameStart(quint32 groupId, quint64 time) override
    {
        ++frames;
        add('f', groupId, time, 0);
    }
    void onEvent(quint64 time, quint32 id, double value) override { add('e', id, time, value); }
    void onSample(int index, quint32 id, quint64, double value) override { add('s', id, quint64(index), value); }
    void onVerified() override { add('v', 0, 0, 0); }
    // Counted but not written into the digest and nothing is cut from it; an entry here would
    // break the prefix comparison with an undamaged read.
    CompactLogTakenBack takeBackUnverified() override
    {
        ++takenBack;
        return {};
    }
    int takenBack = 0;

private:
    // Copies the value bit for bit, so two digests match only when the doubles are identical,
    // without the tolerance that QCOMPARE allows for doubles.
    void add(char kind, quint32 id, quint64 n, double value)
    {
        digest.append(kind);
        digest.append(reinterpret_cast<const char *>(&id), sizeof id);
        digest.append(reinterpret_cast<const char *>(&n), sizeof n);
        digest.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
};

// A block stream several read windows long, with blocks of every kind cut at window ends at
// many offsets, a checksum every few blocks, and in the middle a group definition longer
// than a window. `plainDeltaPastTwoWindows`, when given, gets where a plain delta block whose
// values are {1, 0, 0} starts beyond the second window.
QByteArray longStream(qsizetype *plainDeltaPastTwoWindows = nullptr)
{
    QByteArray blocks;
    QByteArray covered;
    int sinceChecksum = 0;
    // Appends a block both to the stream and to the run that the next checksum covers. After 37
    // blocks the checksum of the run follows and a new run starts; the checksum block itself
    // belongs to no run.
    auto add = [&](const QByteArray &block) {
        blocks += block;
        covered += block;
        if (++sinceChecksum == 37) {
            blocks += fx::checksum(covered);
            covered.clear();
            sinceChecksum = 0;
        }
    };
    add(fx::groupDefinition(1, {{1, 1, "Speed", "km/h"}, {2}, {3, 2}}, 100));
    add(fx::meta("const:5", "2.5"));
    QList<FixtureChannel> wide;
    // 3000 names of 180 bytes make this definition over 540,000 bytes long, which is what carries
    // it across a window end.
    for (quint32 i = 0; i < 3000; ++i)
        wide.append({100 + i, 0, QByteArray(180, char('a' + i % 26))});
    quint64 ns = 1'000'000'000;
    // The length in bytes ends the loop, not a number of passes, so the stream stays three and a
    // third windows long when the window size changes.
    for (int i = 0; blocks.size() < qsizetype(3 * kWindowSize + kWindowSize / 3); ++i) {
        ns += 10'000'000;
        // Pass 0 is absolute, which gives the group its reference time before the first delta.
        // Later ones come every 500 passes, plain and packed in turn, while the deltas between
        // them are packed on even passes and plain on odd ones.
        if (i % 500 == 0)
            add(fx::absoluteValues(1, ns, {i, -i, 7}, i % 1000 == 0));
        else
            add(fx::deltaValues(1, i % 3 - 1, {1, i % 5 == 0 ? -300 : 0, 0}, i % 2 == 0));
        // Events and the wide frames come at intervals that do not match the 37 blocks of a
        // checksum run, so checksums and window ends fall between and inside blocks of changing
        // kinds.
        if (i % 97 == 0)
            add(fx::event(ns, 0x20000000u + quint32(i % 4), quint32(i)));
        if (i == 30000)
            add(fx::groupDefinition(2, wide, 1000));
        if (i > 30000 && i % 50 == 0)
            add(fx::absoluteValues(2, ns, QList<qint64>(3000, i), true));
        // Takes the first block that fits: past two windows, plain because the pass is odd, and
        // with a second value of 0 because the pass is no multiple of 5. The caller must pass in
        // 0, as that value means not found yet. The block was appended in this same pass, so
        // searching from the end finds it.
        if (plainDeltaPastTwoWindows && *plainDeltaPastTwoWindows == 0 && blocks.size() > qsizetype(2 * kWindowSize)
            && i % 500 != 0 && i % 2 == 1 && i % 5 != 0)
            *plainDeltaPastTwoWindows = blocks.lastIndexOf(fx::deltaValues(1, i % 3 - 1, {1, 0, 0}, false));
    }
    // Covers what was added since the last full run of 37, so the stream ends with no block left
    // unverified.
    blocks += fx::checksum(covered);
    return blocks;
}

// fromHex skips characters that are not hex digits, so spaces may stand anywhere in the text, even
// in the middle of a byte.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The group definition and three values blocks of one channel (id 0x01000090, one decimal
// place, period 100 ticks): 1234.5 at 1 s, unchanged 10 ms later, 1240.0 at 1.025 s.
const QByteArray kWorkedExample = hex("000100000001009000000101035250 4D0372706D64000000")
    + hex("1001000000 00CA9A3B00000000 F2C001") + hex("08010000000000") + hex("08010000006 46E");

// The stream fed in one piece, the reference that reads of a file are held against: true when it
// was read whole, with nothing left waiting.
bool feedWhole(const QByteArray &blocks, DigestSink &sink)
{
    CompactLogReadState state;
    state.sink = &sink;
    return feedCompactLogChunk(reinterpret_cast<const uint8_t *>(blocks.constData()), size_t(blocks.size()), state)
        == LogFileNoError
        && state.carry.empty();
}

} // namespace

class TestCompactLogReader : public QObject
{
    Q_OBJECT

private slots:
    void readsAGoldenFileOfEveryBlockKind();
    void readsTheWorkedExampleInEveryBody_data();
    void readsTheWorkedExampleInEveryBody();
    void refusesBadContainers_data();
    void refusesBadContainers();
    void trailerMarksTheEndOfTheBody_data();
    void trailerMarksTheEndOfTheBody();
    void decodesPackedAndPlainValues_data();
    void decodesPackedAndPlainValues();
    void varintLimits();
    void rebuildsValuesAndTimes();
    void deltaWithoutReferenceWarnsOncePerGroup();
    void eventsAtZeroTimeDoNotSetTheBase();
    void metaBlocksCarryConstants();
    void checksumBlocks_data();
    void checksumBlocks();
    void checksumsThatHoldMarkWhatStays_data();
    void checksumsThatHoldMarkWhatStays();
    void compressedBodyCutShortEndsEarly_data();
    void compressedBodyCutShortEndsEarly();
    void unreadableBlocksAreErrors_data();
    void unreadableBlocksAreErrors();
    void truncatedLastBlockIsDropped_data();
    void truncatedLastBlockIsDropped();
    void byteByByteFeedingGivesTheSameCalls();
    void compressedTailBeyondOneOutputBufferIsRead_data();
    void compressedTailBeyondOneOutputBufferIsRead();
    void windowEndsDoNotChangeWhatIsRead_data();
    void windowEndsDoNotChangeWhatIsRead();
    void checksumMismatchFarInStopsTheRead_data();
    void checksumMismatchFarInStopsTheRead();
    void decoderFailureFarInStopsTheRead_data();
    void decoderFailureFarInStopsTheRead();
    void fileShrinkingWhileReadFailsTheRead_data();
    void fileShrinkingWhileReadFailsTheRead();
    void groupOfNoChannelsOnEveryRoad_data();
    void groupOfNoChannelsOnEveryRoad();
};

void TestCompactLogReader::readsAGoldenFileOfEveryBlockKind()
{
    // The header is 8 + 2 + 16 + 1 + 5 = 32 bytes, with the compression byte at offset 26. The
    // blocks after it are 24, 16, 17, 14, 17 and 7 bytes long, so the index region starts at 127,
    // the 7f in the trailer. Changing the length of a block means changing that number too.
    const QByteArray file = hex("4b414c4f47312e30 0001 00000000000000000000000000000000 00 0000000000") // header
        + hex("0001000000 0100 90000001 01 03 52504d 03 72706d 64000000") // group 1: RPM
        + hex("10 01000000 00ca9a3b00000000 f2c001") // absolute, 1234.5
        + hex("18 4015e73b00000000 05000020 07000000") // event 0x20000005 = 7
        + hex("20 07 636f6e73743a37 04 332e3235") // meta const:7 = 3.25
        + hex("28 2000000000000000 7c8f0d34 7c8f0d34") // checksum of the four
        + hex("08 01000000 64 6e") // delta: +150 ticks, +55
        + hex("49445821") // index region
        + hex("4b414c4f47494458 7f00000000000000 04000000 01000000"); // trailer
    RecordingSink sink;
    CompactLogConstants constants;
    QCOMPARE(read(file, sink, &constants), LogFileNoError);
    // Times are microseconds after the first frame at 1 s. The event at 1.005 s gives 5000. The
    // delta counts from the last frame of its group, not from the event: 100 ticks of period plus
    // zig-zag 64, which is 50, make 150 ticks of 100 microseconds, or 15000.
    const QStringList expected{"group 1 n=1",
                               "frame 1 t=0",
                               "sample 0 16777360 v=1234.5",
                               "end 1",
                               "event 536870917 t=5000 v=7",
                               "frame 1 t=15000",
                               "sample 0 16777360 v=1240",
                               "end 1"};
    QCOMPARE(sink.calls, expected);
    QCOMPARE(constants, (CompactLogConstants{{7, 3.25}}));
}

void TestCompactLogReader::readsTheWorkedExampleInEveryBody_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("stored") << int(fx::Stored) << QByteArray("KALOG1.0");
    QTest::newRow("lz4") << int(fx::Lz4) << QByteArray("KALOG1.0");
    QTest::newRow("zstd") << int(fx::Zstd) << QByteArray("KALOG1.0");
    // The newer magic has to give the same calls as 1.0 for the same blocks.
    QTest::newRow("1.1 magic") << int(fx::Stored) << QByteArray("KALOG1.1");
}

void TestCompactLogReader::readsTheWorkedExampleInEveryBody()
{
    QFETCH(int, compression);
    QFETCH(QByteArray, magic);
    RecordingSink sink;
    QCOMPARE(read(fx::container(kWorkedExample, compression, magic), sink), LogFileNoError);
    // Value bytes F2 C0 01 are the varint 24690, zig-zag for 12345, and one decimal place makes it
    // 1234.5. The last delta byte 6E is 110, zig-zag for 55, which gives 12400 and so 1240.
    const QStringList expected{
        "group 1 n=1", "frame 1 t=0",     "sample 0 16777360 v=1234.5",
        "end 1",       "frame 1 t=10000", "sample 0 16777360 v=1234.5",
        "end 1",       "frame 1 t=25000", "sample 0 16777360 v=1240",
        "end 1",
    };
    QCOMPARE(sink.calls, expected);
}

void TestCompactLogReader::refusesBadContainers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("code");
    const QByteArray good = fx::container(QByteArray());
    // The compression byte is the 27th, so 26 bytes fail as a read that came up short, while 27
    // are a usable header with nothing behind it.
    QTest::newRow("26 bytes") << good.left(26) << int(LogFileReadWriteFailed);
    QTest::newRow("27 bytes, no groups") << good.left(27) << int(LogFileTooShort);
    QTest::newRow("wrong magic") << QByteArray("KALOG2.0") + good.mid(8) << int(LogFileNotKavoriLog);
    QByteArray code3 = fx::container(kWorkedExample);
    code3[26] = 3;
    QTest::newRow("compression 3") << code3 << int(LogFileBadCompression);
    // An event ahead of the first group definition fails the whole read, although a readable log
    // follows it.
    QTest::newRow("data before any group")
        << fx::container(fx::event(5, 1, 1) + kWorkedExample) << int(LogFileTooShort);
    // Keeps the 32-byte header, the 7-byte frame descriptor and one byte of the first block size.
    // The x bytes complete that size to about two billion, far beyond what a block may hold.
    QTest::newRow("corrupt lz4 body") << fx::container(kWorkedExample, fx::Lz4).left(40) + QByteArray(20, 'x')
                                      << int(LogFileLz4Error);
    // Keeps only the four magic bytes of the zstd frame. Damage here shares its code with an
    // unknown compression byte, while LZ4 has a code of its own.
    QTest::newRow("corrupt zstd body") << fx::container(kWorkedExample, fx::Zstd).left(36) + QByteArray(20, 'x')
                                       << int(LogFileBadCompression);
}

void TestCompactLogReader::refusesBadContainers()
{
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    RecordingSink sink;
    QCOMPARE(read(file, sink), code);

    // A device that was never opened is refused with the code of a failed read.
    QBuffer closed;
    QCOMPARE(readCompactLog(&closed, sink, nullptr, nullptr, nullptr), LogFileReadWriteFailed);
}

void TestCompactLogReader::trailerMarksTheEndOfTheBody_data()
{
    QTest::addColumn<qint64>("offset"); // -1: where the blocks end, -2: the file size
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("code");
    // An ignored trailer leaves the index bytes in the body, where they cannot be read.
    QTest::newRow("index at the end of the blocks") << qint64(-1) << 3 << int(LogFileNoError);
    // Offset 31 points into the header, so the trailer is not believed and the body runs on to the
    // end of the file. The three frames are still delivered before the index bytes stop the read.
    QTest::newRow("offset 31 ignored") << qint64(31) << 3 << int(LogFileHeaderNotDecoded);
    QTest::newRow("offset at the file size ignored") << qint64(-2) << 3 << int(LogFileHeaderNotDecoded);
    // Offset 32 is the lowest accepted. It leaves a body of no bytes, so no group is found and the
    // read counts as too short.
    QTest::newRow("offset 32: empty body") << qint64(32) << 0 << int(LogFileTooShort);
}

void TestCompactLogReader::trailerMarksTheEndOfTheBody()
{
    QFETCH(qint64, offset);
    QFETCH(int, frames);
    QFETCH(int, code);
    const QByteArray file = fx::container(kWorkedExample);
    // 0xFF is no known block tag, so reading on into the index shows up as an error instead of
    // passing unseen.
    const QByteArray index(7, char(0xFF));
    // The trailer takes 24 bytes: 8 of magic, an 8-byte offset and two 4-byte numbers.
    const qint64 fileSize = file.size() + index.size() + 24;
    const quint64 at = quint64(offset == -1 ? file.size() : offset == -2 ? fileSize : offset);
    RecordingSink sink;
    QCOMPARE(read(fx::withTrailer(file, at, index), sink), code);
    QCOMPARE(sink.calls.filter(QStringLiteral("frame")).size(), frames);
}

void TestCompactLogReader::decodesPackedAndPlainValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("consumed");
    QTest::addColumn<QList<quint64>>("values");
    // The values are the bare varints, before zig-zag is undone: AC 02 is 44 + 2 * 128 = 300.
    QTest::newRow("plain") << hex("02ac02") << false << 2 << true << 3 << QList<quint64>{2, 300};
    // In packed bytes a zero is followed by the number of zeros it stands for, so 00 03 gives
    // three values from two bytes and the FF behind them is not touched.
    QTest::newRow("run of three") << hex("0003ff") << true << 3 << true << 2 << QList<quint64>{0, 0, 0};
    // A run of length 0 yields nothing but still uses up its two bytes, so the value 5 is found at
    // the third byte and three are consumed.
    QTest::newRow("empty run then byte") << hex("00000500") << true << 1 << true << 3 << QList<quint64>{5};
    // Zeros beyond the number of channels are dropped, and the run still counts as consumed in
    // full.
    QTest::newRow("run longer than needed") << hex("0005aa") << true << 2 << true << 2 << QList<quint64>{0, 0};
    QTest::newRow("varint across a run") << hex("8001") << true << 1 << true << 2 << QList<quint64>{128};
    // With no channels the packed form still consumes one byte and the plain form none. The
    // position has to be right in both cases, since the next block starts there.
    QTest::newRow("no channels, packed") << hex("0101") << true << 0 << true << 1 << QList<quint64>{};
    QTest::newRow("no channels, plain") << hex("01") << false << 0 << true << 0 << QList<quint64>{};
    // The closing zero lacks its run length, so the second value cannot be known and decoding
    // fails.
    QTest::newRow("zero as last byte") << hex("0100") << true << 2 << false << 0 << QList<quint64>{};
    QTest::newRow("cut varint") << hex("80") << false << 1 << false << 0 << QList<quint64>{};
}

void TestCompactLogReader::decodesPackedAndPlainValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, packed);
    QFETCH(int, count);
    QFETCH(bool, ok);
    QFETCH(int, consumed);
    QFETCH(QList<quint64>, values);
    const auto *begin = reinterpret_cast<const uint8_t *>(bytes.constData());
    const uint8_t *position = begin;
    std::vector<quint64> out;
    QCOMPARE(decodeCompactLogValues(begin, begin + bytes.size(), position, packed, count, out), ok);
    // After a failure the position and the values are not checked, so callers should not rely on
    // either.
    if (!ok)
        return;
    QCOMPARE(int(position - begin), consumed);
    QCOMPARE(QList<quint64>(out.cbegin(), out.cend()), values);
}

void TestCompactLogReader::varintLimits()
{
    const QByteArray ten = hex("ffffffffffffffffff01");
    const QByteArray eleven = hex("ffffffffffffffffffff01");
    const auto *p = reinterpret_cast<const uint8_t *>(ten.constData());
    const uint8_t *pos = p;
    quint64 v = 0;
    // Nine bytes of seven bits fill 63 bits and the tenth adds the last one, so ten bytes are
    // exactly enough for the largest quint64.
    QVERIFY(readVarint64(p, p + ten.size(), pos, v));
    QCOMPARE(v, std::numeric_limits<quint64>::max());
    p = reinterpret_cast<const uint8_t *>(eleven.constData());
    pos = p;
    QVERIFY(!readVarint64(p, p + eleven.size(), pos, v));
    // The decoder gives up after the tenth byte because that one still asks for more, and it
    // leaves the position behind it rather than at the start.
    QCOMPARE(int(pos - p), 10);
    const QByteArray five = hex("ffffffff7f");
    const QByteArray six = hex("ffffffffff01");
    quint32 w = 0;
    p = reinterpret_cast<const uint8_t *>(five.constData());
    pos = p;
    QVERIFY(readVarint32(p, p + 5, pos, w));
    // Four bytes give 28 bits and the fifth gives the upper four. The other three bits set in 7F
    // do not fit into 32 bits and are dropped without an error.
    QCOMPARE(w, 0xFFFFFFFFu);
    p = reinterpret_cast<const uint8_t *>(six.constData());
    pos = p;
    // Refused for the sixth byte, not for the size of the number: the fifth byte still has its
    // continuation bit set.
    QVERIFY(!readVarint32(p, p + 6, pos, w));
    QCOMPARE(decimalFactor(2), 0.01);
    QCOMPARE(decimalFactor(20), std::pow(10.0, -20.0));
}

void TestCompactLogReader::rebuildsValuesAndTimes()
{
    // Period 100 ticks = 10 ms; absolute 0 keeps a value once set, delta adds.
    const QByteArray blocks = fx::groupDefinition(7, {{10, 2}, {11, 20}}, 100)
        + fx::absoluteValues(7, 5'000'000'000, {0, 12345}) // base
        + fx::absoluteValues(7, 5'000'000'000, {7, 0}) + fx::deltaValues(7, 0, {0, 0}, true) // +10 ms
        + fx::deltaValues(7, -100, {-2, 0}) // same time
        + fx::absoluteValues(7, 4'000'000'000, {0, 0}); // before the base
    RecordingSink sink;
    QCOMPARE(read(fx::container(blocks), sink), LogFileNoError);
    // Channel 10 goes 0, 7, 7, then 7 - 2 = 5 at two decimal places; channel 11 keeps 12345
    // throughout, because a 0 in an absolute block means no change. The delta of -100 cancels the
    // period of 100 ticks, so its time stays at 10000. The last frame lies one second before the
    // base and is held at 0 instead of going negative.
    const QStringList expected{
        "group 7 n=2", "frame 7 t=0",     "sample 0 10 v=0",    "sample 1 11 v=1.2345e-16",
        "end 7",       "frame 7 t=0",     "sample 0 10 v=0.07", "sample 1 11 v=1.2345e-16",
        "end 7",       "frame 7 t=10000", "sample 0 10 v=0.07", "sample 1 11 v=1.2345e-16",
        "end 7",       "frame 7 t=10000", "sample 0 10 v=0.05", "sample 1 11 v=1.2345e-16",
        "end 7",       "frame 7 t=0",     "sample 0 10 v=0.05", "sample 1 11 v=1.2345e-16",
        "end 7",
    };
    QCOMPARE(sink.calls, expected);

    // With two decimal places 12345 reads 123.45.
    QStringList calls = callsOf(fx::groupDefinition(1, {{3, 2}}, 100) + fx::absoluteValues(1, 1, {12345}));
    QCOMPARE(calls.at(2), QStringLiteral("sample 0 3 v=123.45"));
}

void TestCompactLogReader::deltaWithoutReferenceWarnsOncePerGroup()
{
    const QByteArray blocks = fx::groupDefinition(901, {{1}}, 100) + fx::deltaValues(901, 0, {1})
        + fx::deltaValues(901, 0, {1});
    QTest::ignoreMessage(QtWarningMsg,
                         "compactlog: delta update for group 901 but no reference timestamp available at pos 0");
    // Both warnings have to appear, as a message that is announced to QTest but never arrives
    // fails the test.
    QTest::ignoreMessage(QtWarningMsg, "compactlog: group 901 emitted frames with zero timestamp at pos 0");
    const QStringList calls = callsOf(blocks);
    QCOMPARE(calls.filter(QStringLiteral("frame 901 t=0")).size(), 2);
    QCOMPARE(calls.last(), QStringLiteral("end 901"));
    // Index 5 is the sample of the second frame, after four calls for the first frame and the
    // group. The value 2 shows that deltas add up from 0 even without an absolute block ahead of
    // them.
    QCOMPARE(calls.at(5), QStringLiteral("sample 0 1 v=2"));
}

void TestCompactLogReader::eventsAtZeroTimeDoNotSetTheBase()
{
    const QByteArray blocks = fx::groupDefinition(1, {{1}}, 100) + fx::event(0, 0x20000001, 4)
        + fx::event(3'000'000, 0x20000001, 5) + fx::event(0, 0x20000001, 6) + fx::event(5'000'000, 9, 7);
    QTest::ignoreMessage(QtWarningMsg, "compactlog: Event id 536870913 has zero timestamp at pos 0");
    // An event takes 1 + 8 + 4 + 4 = 17 bytes, so the third one stands 34 bytes after the first.
    QTest::ignoreMessage(QtWarningMsg, "compactlog: Event id 536870913 has zero timestamp at pos 34");
    const QStringList calls = callsOf(blocks);
    // The event at 3 ms is the first with a real time and becomes the base, so it reads 0 and the
    // one at 5 ms reads 2000. Had the zero time been taken as the base, they would read 3000 and
    // 5000.
    const QStringList expected{"group 1 n=1", "event 536870913 t=0 v=4", "event 536870913 t=0 v=5",
                               "event 536870913 t=0 v=6", "event 9 t=2000 v=7"};
    QCOMPARE(calls, expected);
}

void TestCompactLogReader::metaBlocksCarryConstants()
{
    const QByteArray blocks = fx::groupDefinition(1, {{1}}, 100) + fx::meta("const:12", "1.5")
        + fx::meta("const:7", "3.25") + fx::meta("const:7", "4") + fx::meta("const:0", "2") + fx::meta("const:", "2")
        + fx::meta("const:x1", "2") + fx::meta("const:13", "abc") + fx::meta("note", "x");
    RecordingSink sink;
    // The entry for 99 is there to be removed: a read replaces what the caller's map held.
    CompactLogConstants constants{{99, 1.0}};
    QCOMPARE(read(fx::container(blocks), sink, &constants), LogFileNoError);
    // Of the two values for 7 the later one wins. Id 0, a missing or non-numeric id, a value that
    // is no number and a key without the const prefix are passed over without failing the read.
    const CompactLogConstants expected{{7, 4.0}, {12, 1.5}};
    QCOMPARE(constants, expected);
}

void TestCompactLogReader::checksumBlocks_data()
{
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("frames");
    const QByteArray def = fx::groupDefinition(1, {{1}}, 100);
    const QByteArray frame = fx::absoluteValues(1, 1000, {1});
    const QByteArray meta = fx::meta("k", "v");
    // A checksum starts a new run, so a second one right behind it covers no bytes and has to
    // match the checksum of nothing.
    QTest::newRow("match, then an empty run")
        << def + meta + fx::checksum(def + meta) + fx::checksum(QByteArray()) + frame << int(LogFileNoError) << 1;
    QTest::newRow("covers values blocks")
        << def + frame + frame + fx::checksum(def + frame + frame) << int(LogFileNoError) << 2;
    // The checksum's own tag 40 is cut off and replaced by 41; the low bit of the tag makes no
    // difference here.
    QTest::newRow("tag 41 is a checksum")
        << def + QByteArray(1, 41) + fx::checksum(def).mid(1) + frame << int(LogFileNoError) << 1;
    // The two stored copies of the sum disagree, which counts as a mismatch even before any values
    // were read.
    QTest::newRow("copies differ") << def + fx::checksum(def, 5) + frame << int(LogFileChecksumMismatch) << 0;
    // The sum covers the definition alone although a frame came before it. That frame has already
    // reached the sink; the one behind the checksum does not.
    QTest::newRow("wrong crc after data")
        << def + frame + fx::checksum(def) + frame << int(LogFileChecksumMismatch) << 1;
    // Damage ahead of every group definition leaves nothing to read.
    QTest::newRow("wrong crc before any group") << fx::checksum(def) + def + frame << int(LogFileTooShort) << 0;
}

void TestCompactLogReader::checksumBlocks()
{
    QFETCH(QByteArray, blocks);
    QFETCH(int, code);
    QFETCH(int, frames);
    int result = -1;
    const QStringList calls = callsOf(blocks, &result);
    QCOMPARE(result, code);
    QCOMPARE(calls.filter(QStringLiteral("frame")).size(), frames);
}

void TestCompactLogReader::checksumsThatHoldMarkWhatStays_data()
{
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<CompactLogRoad>("road");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("calls");
    const QByteArray def = fx::groupDefinition(1, {{1}}, 100);
    const QByteArray first = fx::absoluteValues(1, 1'000'000, {1});
    const QByteArray second = fx::absoluteValues(1, 2'000'000, {2});
    const QByteArray third = fx::absoluteValues(1, 3'000'000, {3});
    // The definition and the first frame with a checksum that holds. What follows it in a row is
    // unverified until another checksum or the end of the body.
    const QByteArray vouched = def + first + fx::checksum(def + first);
    const struct
    {
        const char *name;
        QByteArray blocks;
        int code;
        const char *calls;
    } rows[] = {
        {"the end vouches for the blocks after the last checksum", vouched + second, LogFileNoError,
         "frame 1 t=0|verified|frame 1 t=1000"},
        {"a checksum that fails takes them back", vouched + second + fx::checksum("other bytes") + third,
         LogFileChecksumMismatch, "frame 1 t=0|verified|frame 1 t=1000|take back"},
        {"an unknown tag takes them back", vouched + second + QByteArray(1, char(48)) + third, LogFileHeaderNotDecoded,
         "frame 1 t=0|verified|frame 1 t=1000|take back"},
        {"a body cut in a block keeps what it holds", vouched + second + third.left(7), kCompactLogEndsEarly,
         "frame 1 t=0|verified|frame 1 t=1000"},
        {"damage before any checksum takes back everything", def + first + QByteArray(1, char(48)),
         LogFileHeaderNotDecoded, "frame 1 t=0|take back"},
    };
    // Each case runs on both roads, as the order of checksum marks and frames must survive the
    // handover between threads.
    for (const auto &row : rows) {
        QTest::addRow("%s, one thread", row.name)
            << row.blocks << CompactLogRoad::SingleThread << row.code << QString::fromLatin1(row.calls);
        QTest::addRow("%s, pipelined", row.name)
            << row.blocks << CompactLogRoad::Pipelined << row.code << QString::fromLatin1(row.calls);
    }
}

// The sink learns of every checksum that held between the blocks it vouches for and those after
// it, and is told to take those back when the read stops at damage, on every road.
void TestCompactLogReader::checksumsThatHoldMarkWhatStays()
{
    QFETCH(QByteArray, blocks);
    QFETCH(CompactLogRoad, road);
    QFETCH(int, code);
    QFETCH(QString, calls);
    // The damaged rows warn, and the wording is not the subject here, so the messages are
    // swallowed.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    RecordingSink sink;
    sink.marks = true;
    const int result = read(fx::container(blocks), sink, nullptr, road);
    // The handler is put back before the first comparison, because a failing QCOMPARE returns at
    // once and would leave the later tests without their messages.
    qInstallMessageHandler(previous);
    QCOMPARE(result, code);
    // Group, sample and end lines are filtered out, which leaves the frames and the marks between
    // them in the order they came.
    static const QRegularExpression told(QStringLiteral("^(frame|verified|take back)"));
    QCOMPARE(sink.calls.filter(told).join(QLatin1Char('|')), calls);
}

void TestCompactLogReader::compressedBodyCutShortEndsEarly_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("everyFrame");
    for (const auto &[name, compression] : {std::pair("LZ4", fx::Lz4), {"zstd", fx::Zstd}}) {
        // Without its last byte an LZ4 frame has lost none of its blocks, so every log frame still
        // arrives. The zstd body loses log frames with that one byte.
        QTest::addRow("%s, its last byte", name) << int(compression) << 1 << (compression == fx::Lz4);
        QTest::addRow("%s, halfway", name) << int(compression) << -2 << false;
    }
}

// A compressed body that stops inside its frame keeps what decodes of it and ends early, even
// where what is missing holds no block (the frame's end mark); its whole frame reads as it is.
void TestCompactLogReader::compressedBodyCutShortEndsEarly()
{
    QFETCH(int, compression);
    QFETCH(int, cut);
    QFETCH(bool, everyFrame);
    const QByteArray blocks = longStream();
    DigestSink whole;
    QVERIFY(feedWhole(blocks, whole));
    const QByteArray file = fx::container(blocks, compression);
    DigestSink complete;
    QCOMPARE(read(file, complete), LogFileNoError);
    // A positive cut is a number of bytes off the end, a negative one divides the body. With a
    // body of 1000 bytes, 1 leaves the header and 999, while -2 leaves the header and 500.
    const qsizetype length = cut > 0 ? file.size() - cut : kHeaderSize + (file.size() - kHeaderSize) / -cut;
    // Static because the handler is a plain function pointer and its lambda can capture nothing;
    // the list is emptied for each row.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings.append(message); });
    DigestSink cutShort;
    const int code = read(file.left(length), cutShort);
    qInstallMessageHandler(previous);
    QCOMPARE(code, kCompactLogEndsEarly);
    // No decoder failure: the frame is whole as far as it goes.
    QCOMPARE(warnings.filter(QRegularExpression(QStringLiteral("decompression failed"))), QStringList());
    // A body that merely stops is no damage, so the blocks since the last checksum are kept rather
    // than taken back.
    QCOMPARE(cutShort.takenBack, 0);
    QVERIFY(whole.digest.startsWith(cutShort.digest));
    QCOMPARE(cutShort.frames == whole.frames, everyFrame);
    QVERIFY(cutShort.frames > 0);
}

void TestCompactLogReader::unreadableBlocksAreErrors_data()
{
    QTest::addColumn<QByteArray>("blocks");
    const QByteArray def = fx::groupDefinition(1, {{1}}, 100);
    // The length of a values block depends on the channels of its group, so without the definition
    // the reader cannot find the next block. The readable frame behind it is not reached.
    QTest::newRow("unknown group") << def + fx::absoluteValues(2, 1000, {1}) + fx::absoluteValues(1, 1000, {1});
    QTest::newRow("tag 48") << def + QByteArray(1, 48) + fx::absoluteValues(1, 1000, {1});
    // Tag 11 is a packed absolute block. The 200 zero bytes are 100 runs of length 0, which never
    // yield the one value needed; the read has to fail instead of waiting for more data.
    QTest::newRow("endless empty runs") << def + hex("1101000000e803000000000000") + QByteArray(200, '\0')
            + fx::absoluteValues(1, 1000, {1});
    // Eleven bytes with the continuation bit set are one more than a 64-bit varint may have.
    QTest::newRow("overlong value varint")
        << def + hex("1001000000e803000000000000") + QByteArray(11, char(0xFF)) + fx::absoluteValues(1, 1000, {1});
}

void TestCompactLogReader::unreadableBlocksAreErrors()
{
    QFETCH(QByteArray, blocks);
    int code = 0;
    const QStringList calls = callsOf(blocks, &code);
    QCOMPARE(code, LogFileHeaderNotDecoded);
    // No frame line appears, so the values of a block are decoded before its frame is announced
    // and a bad block leaves no half frame in the sink.
    QCOMPARE(calls, QStringList{"group 1 n=1"});
}

void TestCompactLogReader::truncatedLastBlockIsDropped_data()
{
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QString>("warning");
    // Tag, group and time take 13 bytes, and 300 needs two more after zig-zag (600), so 14 bytes
    // end in the middle of the first value.
    QTest::newRow("values") << fx::absoluteValues(1, 2000, {300, 2}).left(14)
                            << QStringLiteral("compactlog: incomplete/invalid values for group 1 at pos 0");
    // Nine bytes end inside the time stamp. Such a block is dropped without a warning, unlike one
    // that is cut among its values.
    QTest::newRow("values before their values") << fx::absoluteValues(1, 2000, {300, 2}).left(9) << QString();
    QTest::newRow("event") << fx::event(5, 1, 1).left(10)
                           << QStringLiteral("compactlog: incomplete Event entry at pos 0");
    // Tag, key length and the seven characters of the key take 9 bytes, so 8 cut the key. In the
    // next row 11 bytes hold the key, the value length and one of three characters.
    QTest::newRow("meta key") << fx::meta("const:1", "2").left(8)
                              << QStringLiteral("compactlog: incomplete Meta key at pos 0");
    QTest::newRow("meta value") << fx::meta("const:1", "2.5").left(11)
                                << QStringLiteral("compactlog: incomplete Meta value at pos 0");
    QTest::newRow("group definition") << fx::groupDefinition(2, {{3}}, 1).left(12) << QString();
    QTest::newRow("checksum") << fx::checksum(QByteArray()).left(5) << QString();
}

// A body that ends inside its last block drops the block, saying so once for the kinds that say,
// and tells the caller that it ends early.
void TestCompactLogReader::truncatedLastBlockIsDropped()
{
    QFETCH(QByteArray, cut);
    QFETCH(QString, warning);
    const QByteArray blocks = fx::groupDefinition(1, {{1}, {2}}, 100) + fx::absoluteValues(1, 1000, {1, 2});
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // An announced warning is used up by its first appearance, so a second one with the same text
    // fails the row, as does any warning where none is announced.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    int code = -1;
    const QStringList calls = callsOf(blocks + cut, &code);
    QCOMPARE(code, kCompactLogEndsEarly);
    // One definition, one frame start, two samples and one frame end: the calls of the complete
    // blocks, with nothing of the cut one.
    QCOMPARE(calls.size(), 5);
}

void TestCompactLogReader::byteByByteFeedingGivesTheSameCalls()
{
    const QByteArray covered = fx::groupDefinition(1, {{1, 1, "Speed", "km/h"}, {2}}, 100) + fx::meta("const:5", "2")
        + fx::absoluteValues(1, 1'000'000, {10, 20}) + fx::deltaValues(1, 3, {1, 0}, true) + fx::event(2'000'000, 3, 9);
    const QByteArray blocks = covered + fx::checksum(covered) + fx::groupDefinition(2, {{4}}, 10)
        + fx::absoluteValues(2, 3'000'000, {4});
    const QStringList whole = callsOf(blocks);
    // Group 1 gives one call, its two frames four each, the event one, group 2 one and its frame
    // three: 14 in all.
    QCOMPARE(whole.size(), 14);

    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    RecordingSink sink;
    CompactLogReadState state;
    state.sink = &sink;
    // A chunk that ends inside a block is no error: the state carries the bytes over until the
    // block is complete. The last block also has to come out with its final byte, as no call marks
    // the end of the stream.
    for (char byte : blocks)
        QCOMPARE(feedCompactLogChunk(reinterpret_cast<const uint8_t *>(&byte), 1, state), LogFileNoError);
    qInstallMessageHandler(previous);
    QCOMPARE(sink.calls, whole);
}

void TestCompactLogReader::compressedTailBeyondOneOutputBufferIsRead_data()
{
    QTest::addColumn<int>("compression");
    QTest::newRow("lz4") << int(fx::Lz4);
    QTest::newRow("zstd") << int(fx::Zstd);
}

void TestCompactLogReader::compressedTailBeyondOneOutputBufferIsRead()
{
    // More than the largest output buffer of meta blocks, then a constant and a frame; the
    // compressed body is small, so its own buffer is refilled many times over.
    QFETCH(int, compression);
    QByteArray blocks = fx::groupDefinition(1, {{1}}, 100);
    // Both lengths are stored in one byte, so 255 is the largest they can be. A filler block is 1
    // + 1 + 255 + 1 + 255 = 513 bytes long.
    const QByteArray filler = fx::meta(QByteArray(255, 'k'), QByteArray(255, 'v'));
    // Twenty megabytes: many decoding windows and any output buffer the decoder keeps.
    constexpr size_t kLongBody = 20 * 1024 * 1024;
    // 20 MiB hold 40,880 fillers, and the 2000 on top bring the body to about 22 million bytes.
    const int count = int(kLongBody / size_t(filler.size())) + 2000;
    blocks.reserve(blocks.size() + count * filler.size() + 64);
    for (int i = 0; i < count; ++i)
        blocks += filler;
    blocks += fx::meta("const:3", "8.5") + fx::absoluteValues(1, 1000, {42});
    RecordingSink sink;
    CompactLogConstants constants;
    QCOMPARE(read(fx::container(blocks, fx::Compression(compression)), sink, &constants), LogFileNoError);
    QCOMPARE(constants.value(3), 8.5);
    // The last two calls are the sample and the end of its frame, so this finds the frame behind
    // all the filler.
    QCOMPARE(sink.calls.last(2).first(), QStringLiteral("sample 0 1 v=42"));
}

void TestCompactLogReader::windowEndsDoNotChangeWhatIsRead_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<CompactLogRoad>("road");
    for (const auto &[name, compression] : {std::pair("stored", fx::Stored), {"LZ4", fx::Lz4}, {"zstd", fx::Zstd}}) {
        QTest::addRow("%s, one thread", name) << int(compression) << CompactLogRoad::SingleThread;
        QTest::addRow("%s, pipelined", name) << int(compression) << CompactLogRoad::Pipelined;
    }
}

// The whole stream in one piece is the reference: read from a file, the same stream is cut
// wherever the windows end, and must give the same calls without a single warning.
void TestCompactLogReader::windowEndsDoNotChangeWhatIsRead()
{
    QFETCH(int, compression);
    QFETCH(CompactLogRoad, road);
    const QByteArray blocks = longStream();
    DigestSink whole;
    QVERIFY(feedWhole(blocks, whole));
    // More than 30000 frames prove that the loop got as far as pass 30000, where the long group
    // definition is added.
    QVERIFY(whole.frames > 30000);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    DigestSink windowed;
    CompactLogConstants constants;
    QCOMPARE(read(fx::container(blocks, compression), windowed, &constants, road), LogFileNoError);
    QCOMPARE(windowed.frames, whole.frames);
    QVERIFY(windowed.digest == whole.digest);
    QCOMPARE(windowed.takenBack, 0);
    // The constant stands in the second block, so it has to survive all the windows that follow.
    QCOMPARE(constants.value(5), 2.5);
}

void TestCompactLogReader::checksumMismatchFarInStopsTheRead_data()
{
    windowEndsDoNotChangeWhatIsRead_data();
}

void TestCompactLogReader::checksumMismatchFarInStopsTheRead()
{
    QFETCH(int, compression);
    QFETCH(CompactLogRoad, road);
    qsizetype at = 0;
    QByteArray blocks = longStream(&at);
    // Beyond two windows the damage lies well behind the first bytes read, and a stream that held
    // no suitable block would leave the position at 0 and fail here.
    QVERIFY(at > qsizetype(2 * kWindowSize));
    // The delta block's last value byte: zig-zag 0 becomes -1, still a block, no longer its checksum.
    const qsizetype valueByte = at + fx::deltaValues(1, 1, {1, 0, 0}, false).size() - 1;
    // The size taken for the block with deviation 1 fits any of the deviations used, as -1, 0 and
    // 1 all take one byte. This check fails if the position were ever off.
    QCOMPARE(blocks.at(valueByte), char(0));
    blocks[valueByte] = char(1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compactlog: crc mismatch")));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^compactlog: the log is damaged at stream position \\d+ \\(a checksum")));
    DigestSink sink;
    // The changed block still decodes, so the read goes on to the checksum of its run and fails
    // only there. The frames up to that point have reached the sink, hence the one take back.
    QCOMPARE(read(fx::container(blocks, compression), sink, nullptr, road), LogFileChecksumMismatch);
    QCOMPARE(sink.takenBack, 1);
}

void TestCompactLogReader::decoderFailureFarInStopsTheRead_data()
{
    QTest::addColumn<CompactLogRoad>("road");
    QTest::newRow("one thread") << CompactLogRoad::SingleThread;
    QTest::newRow("pipelined") << CompactLogRoad::Pipelined;
}

// The body is decoded ahead of the parser: a block of the LZ4 frame that cannot be decoded ends the
// read where the parser reaches it, with everything before it delivered and the decoder's warning
// given once.
void TestCompactLogReader::decoderFailureFarInStopsTheRead()
{
    QFETCH(CompactLogRoad, road);
    const QByteArray blocks = longStream();
    DigestSink whole;
    QVERIFY(feedWhole(blocks, whole));

    QByteArray file = fx::container(blocks, fx::Lz4);
    // The frame's blocks follow its 7-byte descriptor, each behind its 4-byte size.
    qsizetype at = kHeaderSize + 7;
    QList<qsizetype> sizeWords;
    while (at + 4 <= file.size()) {
        const quint32 word = qFromLittleEndian<quint32>(file.constData() + at);
        // A size of 0 is the end mark of the frame.
        if (word == 0)
            break;
        sizeWords.append(at);
        // The top bit of a size word marks a block stored uncompressed, so it is masked off before
        // stepping. The step counts on blocks without checksums of their own.
        at += 4 + qsizetype(word & 0x7FFFFFFFu);
    }
    // With more than twenty blocks, the one three quarters in lies well apart from both ends,
    // which the frame counts below depend on.
    QVERIFY(sizeWords.size() > 20);
    // Larger than any block the frame allows.
    qToLittleEndian<quint32>(0x00FFFFFFu, file.data() + sizeWords.at(sizeWords.size() * 3 / 4));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compactlog: LZ4 decompression failed: ")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^compactlog: the log is damaged at stream position \\d+ "
                                                           "\\(data the decoder refuses\\); it is read up to")));
    // Each announced message covers one warning, so a decoder that warned twice would fail here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    DigestSink cut;
    QCOMPARE(read(file, cut, nullptr, road), LogFileLz4Error);
    // The blocks since the last checksum that held are taken back: only their end vouched for them.
    QCOMPARE(cut.takenBack, 1);
    // The damage sits at about three quarters of the blocks, so more than half of the frames but
    // not all must arrive.
    QVERIFY(cut.frames > whole.frames / 2);
    QVERIFY(cut.frames < whole.frames);
    // The digest still holds the calls that were taken back, and they too match the undamaged
    // read.
    QVERIFY(whole.digest.startsWith(cut.digest));
}

void TestCompactLogReader::fileShrinkingWhileReadFailsTheRead_data()
{
    decoderFailureFarInStopsTheRead_data(); // both roads that read ahead
}

// A stored body is parsed where the file is mapped. Should the file shrink under the reader (a
// logger still writing it, a card pulled out), the bytes gone fail the read as a read that failed,
// instead of ending the program.
void TestCompactLogReader::fileShrinkingWhileReadFailsTheRead()
{
    QFETCH(CompactLogRoad, road);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shrinking.kalog"));
    {
        // The inner scope closes the file and so writes out what is buffered before it is opened
        // again for reading.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(fx::container(longStream(), fx::Stored)) > qint64(3 * kWindowSize));
    }
    // Cuts the file to its first few pages at the first frame, while most of the body is still
    // to be parsed.
    class ShrinkingSink final : public DigestSink
    {
    public:
        QString path;
        bool cut = false;
        void onFrameStart(quint32 groupId, quint64 time) override
        {
            // Keeps trying at each frame until the resize succeeds, then leaves the file alone. It
            // runs inside the reader's own call, so the file shrinks in the middle of the read.
            if (!cut)
                cut = QFile::resize(path, 8192);
            DigestSink::onFrameStart(groupId, time);
        }
    } sink;
    sink.path = path;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const int code = readCompactLog(&file, sink, nullptr, nullptr, nullptr, road);
    // Looked at before the code, since a file that could not be shrunk would say nothing about the
    // reader.
    QVERIFY(sink.cut);
    QCOMPARE(code, LogFileReadWriteFailed);
}

void TestCompactLogReader::groupOfNoChannelsOnEveryRoad_data()
{
    decoderFailureFarInStopsTheRead_data();
}

// A definition of no channels reaches the sink as it stands, also when handed over between threads.
void TestCompactLogReader::groupOfNoChannelsOnEveryRoad()
{
    QFETCH(CompactLogRoad, road);
    const QByteArray blocks = fx::groupDefinition(4, {}, 100) + fx::groupDefinition(1, {{3}}, 100)
        + fx::absoluteValues(1, 1'000'000, {5});
    RecordingSink sink;
    QCOMPARE(read(fx::container(blocks), sink, nullptr, road), LogFileNoError);
    // The empty group has to come first and with a count of 0, neither dropped nor merged with the
    // definition after it.
    QCOMPARE(
        sink.calls.mid(0, 3),
        (QStringList{QStringLiteral("group 4 n=0"), QStringLiteral("group 1 n=1"), QStringLiteral("frame 1 t=0")}));
}

QTEST_GUILESS_MAIN(TestCompactLogReader)
#include "tst_compactlogreader.moc"
