/*
 * Builds log22 files with the writer or with fixture helpers, reads them back through log22::Log,
 * and compares bytes, frames and logged messages. Version 2 files are untagged; version 3 files
 * add a product tag and an HMAC, which need a process-wide key and hooks. Those hooks are removed
 * before every test and data row, so a test that needs them installs them itself. The writer tests
 * fix the layout, sort order and size limits, and the table-driven validation test feeds the
 * reader damaged files and expects exact messages.
 */
#include "log22log.h"
#include "log22writer.h"
#include "log2fixtures.h"
#include "messagecatcher.h"

#include "hmac.h"

#include <QTest>

#include <cmath>
#include <limits>

using log22::Sample;

namespace {

// The plain payload of a file the writer made, decompressed independently of log22::Log.
QByteArray plainPayloadOf(const QByteArray &file)
{
    // Byte 4, right after the four magic bytes, is the version, and it decides where the remaining
    // fields lie.
    const bool tagged = file.at(4) == char(log22::taggedVersion);
    // Untagged: 4 magic + 1 version + 4 size = 9 bytes. Tagged: 4 more for the product tag and 32
    // for the HMAC = 45 bytes.
    const int header = tagged ? 45 : 9;
    // The size counts decompressed bytes. It sits at 5 in an untagged file and at 9 in a tagged
    // one, behind the product tag.
    const uint32_t size = qFromLittleEndian<uint32_t>(file.constData() + (tagged ? 9 : 5));
    QByteArray plain(int(size), '\0');
    // An empty payload is stored as a bare header with no LZ4 block after it, so there is nothing
    // to decompress.
    if (size > 0)
        LZ4_decompress_safe(file.constData() + header, plain.data(), int(file.size() - header), int(size));
    return plain;
}

// What one pass over a log gave: its validity before reading and copies of its frames.
struct ReadResult
{
    bool valid = false;
    QList<log22::Frame> frames;
};

// Rewinds first, so the same log can be read several times. Frames are copied out, which keeps an
// earlier result unchanged when the log is read again. An invalid log is expected to give no
// frames.
ReadResult readAll(log22::Log &log)
{
    ReadResult result;
    result.valid = log.isValid();
    log.seek(0);
    while (const log22::Frame *frame = log.nextFrame())
        result.frames.append(*frame);
    return result;
}

// Turns samples into pairs that QCOMPARE can compare with a literal list, order included.
QList<QPair<uint32_t, double>> pairs(const log22::Frame &frame)
{
    QList<QPair<uint32_t, double>> out;
    for (const Sample &s : frame.samples)
        out.append({s.channelId, s.value});
    return out;
}

// MessageCatcher entries start with the message type, hence the "info: " prefix. %1 takes the
// version byte of the file, also when that version is unknown.
const QString failure = QStringLiteral("info: log22: decompression failure, bad version, or bad signature %1");
const QString hmacFailure = QStringLiteral("info: log22: v3 HMAC verification failed");

} // namespace

class TestLog22 : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row, so a key or hook from one case
    // cannot make the next one pass.
    void init() { removeLog2Auth(); }
    void cleanupTestCase() { removeLog2Auth(); }

    void emptySaves()
    {
        // Magic, version 2 and a zero size: no payload bytes follow.
        QCOMPARE(toByteArray(log22::Writer(0).save()).toHex(' '), QByteArray("be ef ca fe 02 00 00 00 00"));

        installLog2TestAuth();
        const QByteArray tagged = toByteArray(log22::Writer(log22::corvaleProductTag).save());
        QCOMPARE(tagged.size(), 45);
        // The first 13 bytes are magic, version 3, product tag and size; the 32 HMAC bytes fill 13
        // to 44.
        QCOMPARE(tagged.left(13), QByteArray::fromHex("beefcafe03") + "CVL1" + QByteArray(4, '\0'));
        // The tag covers only the product tag and the zero size.
        QByteArray expectedTag(32, '\0');
        const QByteArray key = log2TestKey();
        const QByteArray message = QByteArray("CVL1") + QByteArray(4, '\0');
        hmac_sha256(reinterpret_cast<const unsigned char *>(key.constData()), 32,
                    reinterpret_cast<const unsigned char *>(message.constData()), 8,
                    reinterpret_cast<unsigned char *>(expectedTag.data()), 32);
        QCOMPARE(tagged.mid(13).toHex(), expectedTag.toHex());

        // Still under the test key and hooks installed above; the reader needs them to accept a
        // tagged file.
        log22::Log log(toVector(tagged));
        QVERIFY(log.isValid());
        QCOMPARE(log.version(), uint8_t(3));
        QCOMPARE(log.productTag(), log22::corvaleProductTag);
        QVERIFY(log.nextFrame() == nullptr);
    }

    // Fixes the byte layout of a frame: marker 0xAA, 32-bit time, 16-bit sample count, both
    // little-endian, then 12 bytes per sample. The frame without samples shows that its 7-byte
    // header is still written.
    void frameLayout()
    {
        log22::Writer writer(0);
        std::vector<Sample> samples = {{5, 9.0}, {2, 1.0}, {5, 3.0}};
        writer.addFrame(0x01020304, samples);
        std::vector<Sample> none;
        writer.addFrame(7, none);

        // addFrame sorts the caller's vector in place, by channel and then by value: {5, 9}, {2,
        // 1}, {5, 3} becomes {2, 1}, {5, 3}, {5, 9}.
        QCOMPARE(samples.size(), size_t(3));
        QCOMPARE(samples[0].channelId, 2u);
        QCOMPARE(samples[1].value, 3.0);
        QCOMPARE(samples[2].value, 9.0);
        const QByteArray expected = log2Frame(0x01020304, {{2, 1.0}, {5, 3.0}, {5, 9.0}}) + log2Frame(7, {});
        QCOMPARE(expected.mid(0, 7).toHex(' '), QByteArray("aa 04 03 02 01 03 00"));
        QCOMPARE(expected.right(7).toHex(' '), QByteArray("aa 07 00 00 00 00 00"));
        QCOMPARE(plainPayloadOf(toByteArray(writer.save())).toHex(), expected.toHex());
    }

    // NaN values of either sign must not break the sort: they take IEEE totalOrder places.
    void nanValuesSortTotally()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        std::vector<Sample> samples;
        // i % 3 picks the channel and i % 4 the kind of value, so each of the three channels gets
        // both NaN signs, +inf and negative numbers.
        for (int i = 0; i < 200; ++i)
            samples.push_back({uint32_t(i % 3), (i % 4 == 0) ? nan : (i % 4 == 1 ? -nan : (i % 4 == 2 ? inf : -i))});
        log22::Writer writer(0);
        writer.addFrame(0, samples);
        for (size_t i = 1; i < samples.size(); ++i)
            QVERIFY(samples[i - 1].channelId <= samples[i].channelId);
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i - 1].channelId != samples[i].channelId)
                continue;
            // Within a channel: -NaN first, then numbers, +inf, then +NaN.
            const double a = samples[i - 1].value;
            const double b = samples[i].value;
            // If a is +NaN, b must be +NaN too: nothing else may follow it within the channel.
            QVERIFY(!(std::isnan(a) && !std::signbit(a)) || (std::isnan(b) && !std::signbit(b)));
            // The mirror case: if b is -NaN, a must be -NaN too.
            QVERIFY(!(std::isnan(b) && std::signbit(b)) || (std::isnan(a) && std::signbit(a)));
            if (!std::isnan(a) && !std::isnan(b))
                QVERIFY(a <= b);
        }
        log22::Log log(writer.save());
        const ReadResult read = readAll(log);
        QCOMPARE(read.frames.size(), 1);
        QCOMPARE(read.frames[0].samples.size(), size_t(200));
        // The last sample belongs to channel 2, the highest, whose largest value is +NaN. The NaN
        // thus survives saving and loading.
        QVERIFY(std::isnan(read.frames[0].samples.back().value));
    }

    // The sample count has 16 bits, so a frame holds at most 65535 samples. Sorting comes before
    // cutting: the samples with the lowest channels stay, not the first ones passed in.
    void longFrameIsCut()
    {
        std::vector<Sample> samples;
        // Channels run down from 70000 to 1, so the input is in reverse order and channel c
        // carries the value 70000 - c.
        for (uint32_t i = 0; i < 70000; ++i)
            samples.push_back({70000 - i, double(i)});
        log22::Writer writer(0);
        QTest::ignoreMessage(QtWarningMsg, "log22::Writer: truncating frame with 70000 entries");
        writer.addFrame(1, samples);
        // The caller's vector is shortened as well, not just the stored frame.
        QCOMPARE(samples.size(), size_t(65535));
        QCOMPARE(samples.front().channelId, 1u);
        QCOMPARE(samples.back().channelId, 65535u);

        log22::Log log(writer.save());
        const ReadResult read = readAll(log);
        QCOMPARE(read.frames.size(), 1);
        QCOMPARE(read.frames[0].samples.size(), size_t(65535));
        // Channel 65535 was added at i = 4465, which is therefore its value.
        QCOMPARE(read.frames[0].samples.back().value, 70000.0 - 65535.0);
    }

    void taggedSaveNeedsBothHooks_data()
    {
        QTest::addColumn<bool>("signHookOnly");
        QTest::newRow("no hooks") << false;
        QTest::newRow("sign hook without verify hook") << true;
    }

    void taggedSaveNeedsBothHooks()
    {
        QFETCH(bool, signHookOnly);
        if (signHookOnly) {
            // With a key in place, the missing verify hook is all that can stop the save.
            setLogIntegrityKey(log2TestKey());
            log22::setHmacHooks(signLogDataHmac, nullptr);
        }
        QVERIFY(!log22::hmacHooksInstalled());
        log22::Writer writer(log22::corvaleProductTag);
        std::vector<Sample> samples = {{1, 1.0}};
        writer.addFrame(0, samples);
        // ignoreMessage also demands the message: the test fails if the warning does not appear,
        // so it has to be set up before save().
        QTest::ignoreMessage(QtWarningMsg,
                             "log22::Writer: product-tagged save requested but HMAC hooks not installed (link "
                             "log2_auth_corvale and call installCorvaleLogAuth)");
        QVERIFY(writer.save().empty());
        QCOMPARE(log22::Writer(0).save().size(), size_t(9)); // untagged saves still work
    }

    // The writer never produces a file its readers would refuse.
    void payloadOverReaderLimitIsRefused()
    {
        log22::Writer writer(0);
        std::vector<Sample> frame(65535, Sample{1, 0.0});
        // 7 + 12 * 65535 = 786427 bytes for a full frame.
        const size_t frameSize = 7 + 12 * frame.size();
        // 536870912 / 786427 gives 682 whole frames; frame 683 would cross the limit.
        const size_t fitting = log22::maxPlainSize / frameSize;
        for (size_t i = 0; i < fitting; ++i)
            writer.addFrame(uint32_t(i), frame);
        QTest::ignoreMessage(QtWarningMsg, "log22::Writer: plain payload would exceed 536870912 bytes; frame dropped");
        writer.addFrame(uint32_t(fitting), frame);
        // Dropping a frame spoils the whole save. The 682 stored frames would fit, yet save()
        // returns nothing rather than a log that lacks a frame.
        QTest::ignoreMessage(QtWarningMsg, "log22::Writer: plain payload too large, not saved");
        QVERIFY(writer.save().empty());
    }

    void readPasses()
    {
        log22::Writer writer(0);
        std::vector<Sample> first = {{100, 1.5}, {7, -2.0}, {100, 0.5}};
        std::vector<Sample> second = {{100, 3.0}};
        writer.addFrame(0, first);
        writer.addFrame(0, second); // two frames may carry the same time
        log22::Log log(writer.save());
        QVERIFY(log.isValid());
        QCOMPARE(log.version(), uint8_t(2));
        QCOMPARE(log.productTag(), 0u);

        const ReadResult pass1 = readAll(log);
        QCOMPARE(pass1.frames.size(), 2);
        QCOMPARE(pairs(pass1.frames[0]), (QList<QPair<uint32_t, double>>{{7, -2.0}, {100, 0.5}, {100, 1.5}}));
        QCOMPARE(pass1.frames[1].time, 0u);
        // After a full pass the position is the payload size: two 7-byte headers, three samples
        // (36 bytes) and one sample (12 bytes), 62 in all.
        QCOMPARE(log.position(), 7 + 36 + 7 + 12);

        // Remapping acts on frames read from now on, so it shows in the second pass. Samples keep
        // their order and other channels their number.
        log.remapChannelId(100, 200);
        const ReadResult pass2 = readAll(log);
        QCOMPARE(pairs(pass2.frames[0]), (QList<QPair<uint32_t, double>>{{7, -2.0}, {200, 0.5}, {200, 1.5}}));
        QCOMPARE(pairs(pass2.frames[1]), (QList<QPair<uint32_t, double>>{{200, 3.0}}));

        // Positions outside the 62-byte payload end reading without a frame, and a negative one is
        // kept as set.
        log.seek(1000);
        QVERIFY(log.nextFrame() == nullptr);
        log.seek(-1);
        QVERIFY(log.nextFrame() == nullptr);
        QCOMPARE(log.position(), -1);
    }

    // Each row gives a file, whether key and hooks are installed, and the expected validity, frame
    // count and exact messages. An empty list means that the reader must stay silent.
    void validation_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("hooks");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("frameCount");
        QTest::addColumn<QStringList>("messages");

        // 31 + 19 = 50 payload bytes, the size that the rows below vary.
        const QByteArray frames = log2Frame(10, {{1, 1.0}, {2, 2.0}}) + log2Frame(20, {{1, 3.0}});
        const QByteArray v2 = log2File({.version = 2, .plain = frames});
        const QByteArray v3 = log2File({.plain = frames});
        auto withByte = [](QByteArray file, int at, char value) {
            file[at] = value;
            return file;
        };
        QByteArray changedFrames = frames;
        // Byte 8 is the second byte of the first sample's channel, so channel 1 becomes 257 and
        // the frames remain well formed.
        changedFrames[8] = char(changedFrames[8] ^ 1);

        // Too short for a header or without the magic, the file is refused without a message; once
        // the magic is there, a refusal is logged.
        QTest::newRow("8 bytes") << v2.left(8) << true << false << 0 << QStringList();
        QTest::newRow("9 bytes without magic") << withByte(v2, 0, 'X').left(9) << true << false << 0 << QStringList();
        QTest::newRow("version 1") << withByte(v2, 4, 1) << true << false << 0 << QStringList{failure.arg(1)};
        QTest::newRow("version 4") << withByte(v3, 4, 4) << true << false << 0 << QStringList{failure.arg(4)};
        QTest::newRow("version 3 header cut") << v3.left(44) << true << false << 0 << QStringList{failure.arg(3)};
        // The limit itself passes the size check, so just the general failure is logged. One byte
        // more adds the size message.
        QTest::newRow("plain size at limit") << log2File({.version = 2, .plain = frames, .statedPlainSize = 0x20000000})
                                             << true << false << 0 << QStringList{failure.arg(2)};
        QTest::newRow("plain size over limit")
            << log2File({.version = 2, .plain = frames, .statedPlainSize = 0x20000001}) << true << false << 0
            << QStringList{QStringLiteral("info: log22: decompressed size too large: 536870913"), failure.arg(2)};
        QTest::newRow("plain size beyond what the bytes can expand to")
            << log2File({.version = 2, .plain = frames, .statedPlainSize = 0x16161616}) << true << false << 0
            << QStringList{failure.arg(2)};
        // 200000 bytes of repeated frames shrink a lot, so the check on possible expansion must
        // not refuse real files that compress well.
        QTest::newRow("highly compressed payload")
            << log2File({.version = 2, .plain = frames.repeated(4000)}) << true << true << 8000 << QStringList();
        // The stated size must match exactly: 51 or 49 for these 50 bytes is refused.
        QTest::newRow("lz4 gives fewer bytes")
            << log2File({.version = 2, .plain = frames, .statedPlainSize = uint32_t(frames.size() + 1)}) << true
            << false << 0 << QStringList{failure.arg(2)};
        QTest::newRow("lz4 gives more bytes")
            << log2File({.version = 2, .plain = frames, .statedPlainSize = uint32_t(frames.size() - 1)}) << true
            << false << 0 << QStringList{failure.arg(2)};
        QTest::newRow("payload missing") << v2.left(9) << true << false << 0 << QStringList{failure.arg(2)};
        QTest::newRow("untagged") << v2 << false << true << 2 << QStringList();
        QTest::newRow("tagged") << v3 << true << true << 2 << QStringList();
        // The HMAC covers the decompressed payload, so the same frames packed differently still
        // verify.
        QTest::newRow("tagged, other compression level")
            << log2File({.plain = frames, .lz4Level = 0}) << true << true << 2 << QStringList();
        QTest::newRow("tagged, empty") << log2File({}) << true << true << 0 << QStringList();
        QTest::newRow("tagged, no hooks") << v3 << false << false << 0 << QStringList{hmacFailure, failure.arg(3)};
        // Payload and size are consistent here and the HMAC belongs to the unchanged frames, so
        // the HMAC check alone can notice the difference.
        QTest::newRow("tagged, payload byte changed") << log2File({.plain = changedFrames, .signedPlain = frames})
                                                      << true << false << 0 << QStringList{hmacFailure, failure.arg(3)};
        // Byte 8 is the last character of the product tag, which the HMAC covers too.
        QTest::newRow("tagged, product tag byte changed")
            << withByte(v3, 8, '2') << true << false << 0 << QStringList{hmacFailure, failure.arg(3)};
        QTest::newRow("tagged, last tag byte changed")
            << withByte(v3, 44, char(v3[44] ^ 0x80)) << true << false << 0 << QStringList{hmacFailure, failure.arg(3)};
        // Up to 6 bytes cannot hold a 7-byte frame header. Reading ends there silently, even
        // though the bytes equal the frame marker.
        for (int stray = 1; stray <= 6; ++stray)
            QTest::addRow("%d stray bytes", stray)
                << log2File({.plain = frames + QByteArray(stray, char(0xAA))}) << true << true << 2 << QStringList();
        // A wrong marker ends reading at once; the good frame behind it is not searched for.
        QTest::newRow("no frame marker") << log2File({.plain = frames + "\x55" + log2Frame(30, {{1, 1.0}})}) << true
                                         << true << 2 << QStringList();
        // The header claims two samples but one follows. The frame at 50 is reported and left out,
        // while the two before it are still delivered and the log stays valid.
        QTest::newRow("frame claims more samples than remain")
            << log2File({.plain = frames + log2Frame(30, {{1, 1.0}}, 2)}) << true << true << 2
            << QStringList{
                   QStringLiteral("warning: log22: frame at %1 runs past the end of the payload").arg(frames.size())};
    }

    void validation()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, hooks);
        QFETCH(bool, valid);
        QFETCH(int, frameCount);
        QFETCH(QStringList, messages);
        if (hooks)
            installLog2TestAuth();

        // Has to exist before the log does, because the constructor already reports refused files.
        // Messages from loading and from reading end up in one ordered list.
        MessageCatcher catcher;
        log22::Log log(toVector(file));
        const ReadResult read = readAll(log);
        QCOMPARE(read.valid, valid);
        QCOMPARE(read.frames.size(), frameCount);
        QCOMPARE(catcher.messages(), messages);
    }
};

QTEST_GUILESS_MAIN(TestLog22)
#include "tst_log22.moc"
