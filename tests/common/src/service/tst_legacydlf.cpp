/*
 * Feeds packed Cap'n Proto messages to readLegacyDlf and compares the return value, the logged
 * messages and the decoded log. Many files start as text: dlfbuilder turns it into words and packs
 * them, while basicWith and segmentsWith swap a phrase of a sound message to break it in one
 * place. The three tables of files share addColumns and checkRead, so a row gives the file, the
 * expected result, the decoded text and the messages in order. Separate tests cover the packer,
 * the unpacking cap and a file made by the capnp tool.
 */
#include "legacydlf.h"

#include "dlfbuilder.h"
#include "messagecatcher.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// The packed file of a message in the builder's text form.
QByteArray packed(const QString &text)
{
    QString error;
    const QByteArray message = dlfbuilder::fromText(text, &error);
    // An empty message means the builder refused the text. Stopping here keeps a mistyped fixture
    // from being tested as if it were a broken file.
    if (message.isEmpty())
        qFatal("dlf fixture: %s", qPrintable(error));
    return dlfbuilder::pack(message);
}

// Replaces each occurrence of `from` in the basic message. The check matters because replace()
// does nothing when the phrase is absent, and the row would then test the sound message.
QString basicWith(const char *from, const char *to)
{
    QString text = QString::fromLatin1(dlfbuilder::basicText);
    if (!text.contains(QLatin1String(from)))
        qFatal("dlf fixture: no \"%s\" in the basic message", from);
    return text.replace(QLatin1String(from), QLatin1String(to));
}

// Like basicWith, for the message of four segments, whose far pointers lead from one segment to
// another.
QString segmentsWith(const char *from, const char *to)
{
    QString text = QString::fromLatin1(dlfbuilder::segmentsText);
    if (!text.contains(QLatin1String(from)))
        qFatal("dlf fixture: no \"%s\" in the segments message", from);
    return text.replace(QLatin1String(from), QLatin1String(to));
}

// "t=<times> <id>=<values> ..." with numbers as QString::number writes them.
QString describe(const DataLog &log)
{
    QStringList times;
    for (int64_t t : log.timestamps)
        times.append(QString::number(t));
    QStringList parts{QStringLiteral("t=") + times.join(QLatin1Char(','))};
    for (const DataLog::Channel &channel : log.channels) {
        QStringList values;
        // QString::number keeps six significant digits, so a float such as 0.001 prints as
        // written, without its binary rounding error.
        for (float v : channel.values)
            values.append(QString::number(v));
        parts.append(QString::number(channel.id) + QLatin1Char('=') + values.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

// The counts are those reached when the parse stopped. A failed timestamps list leaves both at 0,
// as the channels are then not read; the channel count is the list's own, even when the values of
// a channel fail. Each arg() fills the lowest placeholder left, so the order of the calls matters.
QString parseFailed(int segments, const char *rootWord, int timestamps, int channels)
{
    return QStringLiteral("info: legacy dlf: DataLog parse failed segments %1 rootWord %2 timestamps %3 channels %4")
        .arg(segments)
        .arg(QLatin1String(rootWord))
        .arg(timestamps)
        .arg(channels);
}

// The two numbers open the segment table: the segment count minus one, then the size of segment 0
// in 8-byte words. unpackedBytes includes the table itself.
QString badHeader(qint64 unpackedBytes, quint32 first, quint32 second)
{
    return QStringLiteral("info: legacy dlf: bad capnp segment header unpackedBytes %1 u32[0] %2 u32[1] %3")
        .arg(unpackedBytes)
        .arg(first)
        .arg(second);
}

// Reports the size of the packed input, since the unpacked size is not known when unpacking fails.
QString unpackFailed(qint64 packedSize)
{
    return QStringLiteral("info: legacy dlf: pack unpack failed, packedSize %1").arg(packedSize);
}

const QString timestampsFailed = QStringLiteral("info: legacy dlf: timestamps list parse failed");
const QString channelsFailed = QStringLiteral("info: legacy dlf: channels list parse failed");
const QString basicDecoded = QStringLiteral("t=0,10,-20 256=1.5,2,3 16777473=-1,0,0.25");
const QString segmentsDecoded = QStringLiteral("t=100,200 42=0.5,-0.5");
// The root pointer word of both fixtures: offset 0, one data word, four pointers.
const char *const rootWord = "4000100000000";

} // namespace

class TestLegacyDlf : public QObject
{
    Q_OBJECT

private:
    // Shared by the tables whose rows run through checkRead; the names and types must match its
    // QFETCH lines.
    void addColumns()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QStringList>("messages");
    }

    // Reads the row's file into a log that is not empty to begin with, and compares the result,
    // every message and, on success, the decoded values.
    void checkRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, ok);
        QFETCH(QString, decoded);
        QFETCH(QStringList, messages);
        DataLog log;
        // Leftovers from these values would show up in describe(), so a successful read has to
        // replace the contents, not append to them. After a failure the contents are not compared.
        log.timestamps = {1, 2};
        log.channels.push_back({7, {1.0f, 2.0f}});
        MessageCatcher catcher;
        // Empty input goes in as a null pointer with size 0, which has to fail without a message.
        QCOMPARE(readLegacyDlf(file.isEmpty() ? nullptr : file.constData(), size_t(file.size()), log), ok);
        QCOMPARE(catcher.messages(), messages);
        if (ok)
            QCOMPARE(describe(log), decoded);
    }

private slots:
    // Our packer's own rows, from the published packing.
    void packer_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QByteArray>("packedBytes");
        // A tag byte marks the non-zero bytes, lowest bit first: bytes 0, 4 and 6 give 1 + 16 + 64
        // = 0x51, followed by just 08, 03 and 02.
        QTest::newRow("sparse word") << QByteArray::fromHex("0800000003000200") << QByteArray::fromHex("51080302");
        // A zero tag is followed by the number of further zero words, here 1.
        QTest::newRow("two zero words") << QByteArray(16, '\0') << QByteArray::fromHex("0001");
        // An ff tag is followed by all eight bytes and then by the number of words copied
        // unpacked, here 0.
        QTest::newRow("eight non-zero bytes")
            << QByteArray::fromHex("0102030405060708") << QByteArray::fromHex("ff010203040506070800");
        // The second word has one zero byte and still joins the literal run, so the count after
        // the first word is 1.
        QTest::newRow("literal run") << QByteArray::fromHex("01020304050607080900111213141516")
                                     << QByteArray::fromHex("ff0102030405060708010900111213141516");
    }
    void packer()
    {
        QFETCH(QByteArray, words);
        QFETCH(QByteArray, packedBytes);
        QCOMPARE(dlfbuilder::pack(words).toHex(' '), packedBytes.toHex(' '));
    }

    void edgeCases_data()
    {
        addColumns();
        // Kept unpacked so that a row can append words before packing.
        const QByteArray basic = dlfbuilder::fromText(QString::fromLatin1(dlfbuilder::basicText));
        QTest::newRow("sound message") << packed(dlfbuilder::basicText) << true << basicDecoded << QStringList();
        QTest::newRow("empty input") << QByteArray() << false << QString() << QStringList();
        // 1024 is the count minus one. The table word and the null word make the 16 unpacked
        // bytes.
        QTest::newRow("1025 segments") << packed("table 1024 1\nsegment\nnull") << false << QString()
                                       << QStringList{badHeader(16, 1024, 1)};
        // Four segments need four sizes after the count, 20 bytes, but the data ends after 8.
        QTest::newRow("table longer than the data")
            << packed("table 3 7") << false << QString() << QStringList{badHeader(8, 3, 7)};
        // The table promises 5 words, 40 bytes; two words follow its own 8 bytes, which makes 24.
        QTest::newRow("segment longer than the data")
            << packed("table 0 5\nsegment\nnull\nnull") << false << QString() << QStringList{badHeader(24, 0, 5)};
        // 24 bytes are three whole words beyond what the table describes; they are ignored, not
        // refused.
        QTest::newRow("extra words after the last segment")
            << dlfbuilder::pack(basic + QByteArray(24, '\x01')) << true << basicDecoded << QStringList();
        // Ten data words (0xa) and three pointers form the word 0003 000a 00000000, printed
        // without its leading zeros.
        QTest::newRow("3 root pointers (rootWord in hexadecimal)")
            << packed(basicWith("struct dl data=1 ptrs=4", "struct dl data=10 ptrs=3")) << false << QString()
            << QStringList{parseFailed(1, "3000a00000000", 0, 0)};
        // A null list reads as an empty one, so no list failure is logged and the 2 channels are
        // still read. The parse then fails for want of timestamps.
        QTest::newRow("null timestamps") << packed(basicWith("list ts size=5 count=3", "null")) << false << QString()
                                         << QStringList{parseFailed(1, rootWord, 0, 2)};
        QTest::newRow("empty timestamps") << packed(basicWith("list ts size=5 count=3", "list ts size=5 count=0"))
                                          << false << QString() << QStringList{parseFailed(1, rootWord, 0, 2)};
        // Unlike the timestamps, the channels may be missing: the read succeeds with times alone.
        QTest::newRow("null channels") << packed(basicWith("list ch size=7 count=4", "null")) << true
                                       << QStringLiteral("t=0,10,-20") << QStringList();
        QTest::newRow("empty channel list")
            << packed(basicWith("tag data=1 ptrs=1 count=2", "tag data=1 ptrs=1 count=0")) << true
            << QStringLiteral("t=0,10,-20") << QStringList();
        // A length mismatch logs its own message with the channel id, and no general parse failure
        // follows.
        QTest::newRow("one value short")
            << packed(basicWith("list v1 size=4 count=3", "list v1 size=4 count=2")) << false << QString()
            << QStringList{
                   QStringLiteral("info: legacy dlf: channel series length mismatch for id 16777473 got 2 expected 3")};
        // Code 4 means 4-byte elements, while timestamps are 64-bit and need code 5.
        QTest::newRow("timestamps of size code 4")
            << packed(basicWith("list ts size=5", "list ts size=4")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(1, rootWord, 0, 0)};
        QTest::newRow("channels not composite")
            << packed(basicWith("list ch size=7", "list ch size=5")) << false << QString()
            << QStringList{channelsFailed, parseFailed(1, rootWord, 3, 0)};
        // Two data words and no pointer keep the element at two words, so the list size still adds
        // up and the missing pointer alone is at fault.
        QTest::newRow("channel without a pointer")
            << packed(basicWith("tag data=1 ptrs=1 count=2", "tag data=2 ptrs=0 count=2")) << false << QString()
            << QStringList{channelsFailed, parseFailed(1, rootWord, 3, 0)};
        // After an ff tag and its eight bytes a count byte is due, even when it is 0.
        QTest::newRow("0xFF tag as the last 9 bytes")
            << QByteArray::fromHex("ff0102030405060708") << false << QString() << QStringList{unpackFailed(9)};
        QTest::newRow("zero tag without its count")
            << packed(dlfbuilder::basicText) + QByteArray(1, '\0') << false << QString()
            << QStringList{unpackFailed(packed(dlfbuilder::basicText).size() + 1)};
        // Tag 0x51 has three bits set, so three bytes are due and two follow.
        QTest::newRow("sparse tag short of its bytes")
            << QByteArray::fromHex("510803") << false << QString() << QStringList{unpackFailed(3)};
        // A double-far pad takes two words, a far pointer and a tag, so one that starts on the
        // last word runs over the end.
        QTest::newRow("double-far pad on its segment's last word")
            << packed(segmentsWith("doublefar 2.pad", "doublefar 2.v")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(4, rootWord, 0, 0)};
    }
    void edgeCases() { checkRead(); }

    void pointers_data()
    {
        addColumns();
        QTest::newRow("far root, double-far across segments, far values")
            << packed(dlfbuilder::segmentsText) << true << segmentsDecoded << QStringList();
        // Drops everything through the first segment line, so that a row can put its own segments
        // in front and place the basic content in a later one.
        const QString basicBody = QString::fromLatin1(dlfbuilder::basicText).section(QLatin1String("segment\n"), 1);
        // The root takes two hops, segment 0 to 1 to 2, before it reaches the struct. Two are
        // followed; the next row adds a third and fails.
        QTest::newRow("far to a far") << packed(QStringLiteral("segment\nfar 1.hop\nsegment\nhop: far 2.0\nsegment\n")
                                                + basicBody)
                                      << true << basicDecoded << QStringList();
        QTest::newRow("a third far in a row")
            << packed(QStringLiteral("segment\nfar 1.hop\nsegment\nhop: far 2.hop2\nsegment\nhop2: far 3.0\nsegment\n")
                      + basicBody)
            << false << QString() << QStringList{parseFailed(4, "0", 0, 0)};
        // A null list counts as empty, but a null root is a failure, and its word is logged as 0.
        QTest::newRow("far to a null pad") << packed(QStringLiteral("segment\nfar 1.0\nsegment\nnull\n")) << false
                                           << QString() << QStringList{parseFailed(2, "0", 0, 0)};
        // The message has one segment, so number 5 does not exist.
        QTest::newRow("far to a segment not there")
            << packed(basicWith("list ts size=5 count=3", "far 5.0")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(1, rootWord, 0, 0)};
        QTest::newRow("far pad past its segment")
            << packed(basicWith("list ts size=5 count=3", "far 0.40")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(1, rootWord, 0, 0)};
        // The first word of a double-far pad has to be a plain far pointer; a second double one is
        // refused, not followed.
        QTest::newRow("double-far pad that is itself double")
            << packed(segmentsWith("pad:    far 3.ts", "pad:    doublefar 3.ts")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(4, rootWord, 0, 0)};
        QTest::newRow("double-far content past its segment")
            << packed(segmentsWith("pad:    far 3.ts", "pad:    far 3.3")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(4, rootWord, 0, 0)};
        // The low two bits of a pointer word give its kind; 3 is the capability kind, which is no
        // list.
        QTest::newRow("kind 3") << packed(basicWith("list ts size=5 count=3", "word 3")) << false << QString()
                                << QStringList{timestampsFailed, parseFailed(1, rootWord, 0, 0)};
        // The words before the pointer's segment exist, but belong to another segment.
        QTest::newRow("offset before the segment")
            << packed(segmentsWith("doublefar 2.pad", "list -6 size=5 count=1")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(4, rootWord, 0, 0)};
        // Two floats fill one word; a third needs another word, which the segment does not have.
        QTest::newRow("list past its segment")
            << packed(segmentsWith("list v size=4 count=2", "list v size=4 count=3")) << false << QString()
            << QStringList{channelsFailed, parseFailed(4, rootWord, 2, 1)};
        // The root is looked up in segment 0 only; the sound message that follows in segment 1
        // does not help.
        QTest::newRow("empty segment 0") << packed(QStringLiteral("segment\n")
                                                   + QString::fromLatin1(dlfbuilder::basicText))
                                         << false << QString() << QStringList{parseFailed(2, "0", 0, 0)};
    }
    void pointers() { checkRead(); }

    // Sizes and counts whose sums or products wrap 32 bits into a range that passes a check.
    void overflows_data()
    {
        addColumns();
        // 65536 elements of 32768 + 32768 words are 2^32 words, which is 0 in 32 bits and would
        // match the list's stated 0 words.
        QTest::newRow("composite count x size wraps 32 bits")
            << packed(basicWith("list ch size=7 count=4", "list ch size=7 count=0")
                          .replace(QLatin1String("tag data=1 ptrs=1 count=2"),
                                   QLatin1String("tag data=32768 ptrs=32768 count=65536")))
            << false << QString() << QStringList{channelsFailed, parseFailed(1, rootWord, 3, 0)};
        // The count is the largest that its 29-bit field holds. In bits, rounded up to words,
        // 536870911 * 32 + 63 leaves 31 in 32 bits, hence 0 words.
        QTest::newRow("float list of 2^29 - 1 elements in a short segment")
            << packed(basicWith("list v0 size=4 count=3", "list v0 size=4 count=536870911")) << false << QString()
            << QStringList{channelsFailed, parseFailed(1, rootWord, 3, 2)};
        // 536870911 * 8 is 4294967288, eight bytes short of 2^32, so adding a start offset of one
        // word or more wraps.
        QTest::newRow("timestamps of 2^29 - 1 elements in a short segment")
            << packed(basicWith("list ts size=5 count=3", "list ts size=5 count=536870911")) << false << QString()
            << QStringList{timestampsFailed, parseFailed(1, rootWord, 0, 0)};
        // 4294967295 + 2 leaves 1 in 32 bits, exactly the one word present, so the sum needs a
        // wider type.
        QTest::newRow("segment sizes summing past 2^32 words")
            << packed("table 1 4294967295 2\nsegment\nnull") << false << QString()
            << QStringList{badHeader(24, 1, 4294967295u)};
        // Each channel alone is sound; together they would copy one list out again and again.
        QTest::newRow("channels sharing one value list")
            << packed(R"(segment
                    struct dl data=1 ptrs=4
            dl:     null
                    null
                    null
                    list ts size=5 count=16
                    list ch size=7 count=6
            ch:     tag data=1 ptrs=1 count=3
                    u32 1
                    list v size=4 count=16
                    u32 2
                    list v size=4 count=16
                    u32 3
                    list v size=4 count=16
            ts:     i64 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
            v:      f32 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)")
            << false << QString() << QStringList{channelsFailed, parseFailed(1, rootWord, 16, 3)};
    }
    void overflows() { checkRead(); }

    // Zero runs expand 1,024-fold: the unpacker stops at its cap instead of asking for the rest.
    void unpackedSizeCapped()
    {
        QByteArray file;
        // A zero tag with count 255 stands for 256 zero words, 2,048 bytes from 2. The explicit
        // length is needed because the literal starts with a zero byte.
        for (int i = 0; i < 300000; ++i)
            file.append("\x00\xff", 2);
        // Makes sure the 614,400,000 unpacked bytes really exceed the cap; if the cap were raised
        // past that, the test would no longer reach it.
        QVERIFY(size_t(file.size() / 2) * 256 * 8 > legacyDlfMaxUnpackedBytes);
        MessageCatcher catcher;
        DataLog log;
        QVERIFY(!readLegacyDlf(file.constData(), size_t(file.size()), log));
        QCOMPARE(catcher.messages(), QStringList{unpackFailed(600000)});
    }

    // A file from Debian's Cap'n Proto encoder, made from a schema and a message we wrote.
    void independentEncoder()
    {
        // Files from dlfbuilder could share a misreading of the format with the reader; an encoder
        // of separate origin cannot. Without the tool the test is skipped, not failed.
        const QString capnp = QStandardPaths::findExecutable(QStringLiteral("capnp"));
        if (capnp.isEmpty())
            QSKIP("the capnp tool is not installed (scripts/install-deps.sh installs it)");
        const QString schema = QFINDTESTDATA("data/legacydlf.capnp");
        QFile message(QFINDTESTDATA("data/legacydlf-message.txt"));
        QVERIFY(!schema.isEmpty());
        QVERIFY(message.open(QIODevice::ReadOnly));
        QProcess encoder;
        encoder.start(capnp, {QStringLiteral("encode"), QStringLiteral("--packed"), schema, QStringLiteral("DataLog")});
        QVERIFY(encoder.waitForStarted());
        encoder.write(message.readAll());
        // The tool reads its input to the end, so without closing the channel it would keep
        // waiting and waitForFinished() would time out.
        encoder.closeWriteChannel();
        QVERIFY(encoder.waitForFinished());
        QCOMPARE(encoder.exitCode(), 0);
        const QByteArray file = encoder.readAllStandardOutput();

        MessageCatcher catcher;
        DataLog log;
        QVERIFY(readLegacyDlf(file.constData(), size_t(file.size()), log));
        QCOMPARE(catcher.messages(), QStringList());
        QCOMPARE(describe(log),
                 QStringLiteral("t=1000,1010,-5,1030 256=1.5,-2.25,3000,0 16777473=0.125,0.25,0.5,1 "
                                "4294967295=-7.5,0.001,65504,-1e+30"));
    }
};

QTEST_GUILESS_MAIN(TestLegacyDlf)
#include "tst_legacydlf.moc"
