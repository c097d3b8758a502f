/*
 * Checks the bytes KalogWriter produces, mostly by comparing whole byte strings with hand-built
 * ones. A test opens a QBuffer, defines a group, sets values under the id that defineGroup
 * returned and writes records. It then looks at body(), which stays uncompressed, or at the
 * device, which holds the 32-byte header from construction on and the body once finish() has run.
 * One test feeds the finished file to the CompactLog reader, so writer and reader must agree on
 * the format.
 */
#include "kalogwriter.h"
#include "varint.h"

#include "compactlogsinks.h"
#include "log.pb.h"
#include "logfixtures.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <lz4frame.h>
#include <zlib.h>
#include <zstd.h>

#include <limits>

using namespace kalogencoding;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

KalogChannelDef channel(KavoriId::Raw id, uint8_t decimals = 0, const QString &name = QStringLiteral("c"),
                        const QString &units = QString())
{
    return {id, decimals, name, units};
}

QList<KalogChannelDef> channels(int count)
{
    QList<KalogChannelDef> list;
    for (int i = 0; i < count; ++i)
        list.append(channel(KavoriId::Raw(i + 1)));
    return list;
}

// Decodes one LZ4 frame through a small buffer. LZ4F_decompress sets inSize to the bytes it took
// and returns 0 once the frame is complete. A truncated frame, a decoding error, empty input and
// bytes left after the frame all give "bad frame", which fails the caller's comparison.
QByteArray decompressFrame(const QByteArray &frame)
{
    LZ4F_dctx *context = nullptr;
    LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
    QByteArray out;
    char buffer[4096];
    const char *in = frame.constData();
    size_t left = size_t(frame.size());
    size_t hint = 1;
    while (left > 0 && hint != 0) {
        size_t outSize = sizeof buffer;
        size_t inSize = left;
        hint = LZ4F_decompress(context, buffer, &outSize, in, &inSize, nullptr);
        if (LZ4F_isError(hint))
            break;
        out.append(buffer, qsizetype(outSize));
        in += inSize;
        left -= inSize;
    }
    LZ4F_freeDecompressionContext(context);
    return hint == 0 && left == 0 ? out : QByteArray("bad frame");
}

} // namespace

class TestKalogWriter : public QObject
{
    Q_OBJECT

private slots:
    // Follows a small file from header to checksum. Periods and time deltas count ticks of 100
    // microseconds, and a delta record states by how many ticks the gap differs from the group's
    // period.
    void workedExample()
    {
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, QByteArray(16, '\x5A'), false);
        // The constructor writes the header at once: 8 bytes of magic, 2 bytes, the 16 bytes
        // passed in and 6 bytes, 32 in all.
        QCOMPARE(file, QByteArray("KALOG1.0") + hex("0001") + QByteArray(16, '\x5A') + QByteArray(6, '\0'));

        const uint32_t group = writer.defineGroup(
            {channel(0x01000090, 1, QStringLiteral("RPM"), QStringLiteral("rpm"))}, 100);
        QCOMPARE(group, 1u);
        writer.setValue(group, 0x01000090, 1234.5);
        QVERIFY(writer.writeRecord(group, 1'000'000'000));
        QVERIFY(writer.writeRecord(group, 1'010'000'000));
        writer.setValue(group, 0x01000090, 1240.0);
        QVERIFY(writer.writeRecord(group, 1'025'000'000));
        // Group 2 was never defined: the call fails, and the body compared below shows that it
        // added no bytes.
        QVERIFY(!writer.writeRecord(2, 1'030'000'000));

        // 1234.5 with one decimal is 12345, zig-zag 24690, varint F2 C0 01. The second record
        // comes 100 ticks later with the same value, so both deltas are 0. The third comes 150
        // ticks later: 150 - 100 = 50 gives 64, and 12400 - 12345 = 55 gives 6E.
        const QByteArray body = hex("00 01000000 0100 90000001 01 03 52504D 03 72706D 64000000"
                                    "10 01000000 00CA9A3B00000000 F2C001"
                                    "08 01000000 00 00"
                                    "08 01000000 64 6E");
        QCOMPARE(writer.body().toHex(' '), body.toHex(' '));
        QCOMPARE(file.size(), 32); // nothing but the header before finish

        QVERIFY(writer.finish());
        // finish covers the tail with one checksum block
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        // The block takes 17 bytes: the tag, an eight-byte field holding 32, and the CRC-32 of the
        // body twice.
        QByteArray checksum = hex("28 2000000000000000");
        checksum.append(QByteArray(reinterpret_cast<const char *>(&crc), 4))
            .append(QByteArray(reinterpret_cast<const char *>(&crc), 4));
        QCOMPARE(file.mid(32).toHex(' '), (body + checksum).toHex(' '));
        QVERIFY(writer.finish());
        QCOMPARE(file.size(), 32 + body.size() + 17);
    }

    void definitionLimits_data()
    {
        QTest::addColumn<QList<KalogChannelDef>>("definition");
        QTest::addColumn<bool>("accepted");
        // 85 characters make 255 bytes, so the rows show that the limit counts UTF-8 bytes and not
        // characters.
        const QString name255 = QString(85, QChar(0x20AC)); // three UTF-8 bytes each
        QTest::newRow("65535 channels") << channels(65535) << true;
        QTest::newRow("65536 channels") << channels(65536) << false;
        QTest::newRow("no channels") << QList<KalogChannelDef>() << false;
        QTest::newRow("12 decimals") << QList{channel(1, 12)} << true;
        QTest::newRow("13 decimals") << QList{channel(1), channel(2, 13)} << false;
        QTest::newRow("name of 255 bytes") << QList{channel(1, 0, name255)} << true;
        QTest::newRow("name of 256 bytes") << QList{channel(1, 0, name255 + QLatin1Char('x'))} << false;
        QTest::newRow("units of 256 bytes") << QList{channel(1, 0, QString(), name255 + QLatin1Char('x'))} << false;
    }

    void definitionLimits()
    {
        QFETCH(QList<KalogChannelDef>, definition);
        QFETCH(bool, accepted);
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, false);
        QCOMPARE(writer.defineGroup(definition, 100), accepted ? 1u : 0u);
        QCOMPARE(writer.body().isEmpty(), !accepted);
        // a refused definition does not use up an id
        QCOMPARE(writer.defineGroup({channel(7)}, 100), accepted ? 2u : 1u);
    }

    void values_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<qint64>("scaled");
        QTest::newRow("1.2345, 2") << 1.2345 << 2 << qint64(123);
        QTest::newRow("-1.2345, 2") << -1.2345 << 2 << qint64(-123);
        // 0.29 * 100 is slightly below 29 in binary floating point, so truncation would give 28.
        QTest::newRow("0.29, 2 rounds to nearest") << 0.29 << 2 << qint64(29);
        QTest::newRow("-0.5, 0 half away from zero") << -0.5 << 0 << qint64(-1);
        QTest::newRow("saturates high") << 1e300 << 0 << std::numeric_limits<qint64>::max();
        QTest::newRow("saturates low") << -1e19 << 0 << std::numeric_limits<qint64>::min();
    }

    void values()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(qint64, scaled);
        QCOMPARE(scaledValue(value, decimals), scaled);

        // the absolute record carries the zig-zag varint of the scaled value; NaN and infinity
        // leave the value that was set before
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, false);
        const uint32_t group = writer.defineGroup({channel(5, uint8_t(decimals))}, 100);
        writer.setValue(group, 5, value);
        writer.setValue(group, 5, std::numeric_limits<double>::quiet_NaN());
        writer.setValue(group, 5, std::numeric_limits<double>::infinity());
        writer.setValue(group, 6, 99.0);
        const qsizetype start = writer.body().size();
        writer.writeRecord(group, 5'000'000);
        QByteArray expected;
        varint::append(expected, varint::zigZagEncode64(scaled));
        // The value follows 13 bytes: tag 1, group id 4, time 8. mid() runs to the end, so a stray
        // extra byte fails too.
        QCOMPARE(writer.body().mid(start + 13).toHex(' '), expected.toHex(' '));
    }

    void zeroRunPacking()
    {
        // A run is written as 00 and its length, at most 255: 300 = 255 + 45, and 45 is 2d.
        QCOMPARE(packZeroRuns(QByteArray(300, '\0')).toHex(' '), QByteArray("00 ff 00 2d"));
        QCOMPARE(packZeroRuns(hex("05 00 00 07")).toHex(' '), QByteArray("05 00 02 07"));

        // three unchanged channels pack to 00 03 under the odd tag; two stay plain
        for (int count : {3, 2}) {
            QBuffer device;
            device.open(QIODevice::WriteOnly);
            KalogWriter writer(&device, {}, false);
            const uint32_t group = writer.defineGroup(channels(count), 100);
            writer.setValue(group, 1, 4.0);
            writer.writeRecord(group, 1'000'000);
            const qsizetype start = writer.body().size();
            // 10 ms is the group's 100 ticks, so the time delta is 0 as well. It stays outside the
            // packing: with three channels its 00 comes before the pair 00 03. Two zeros take two
            // bytes either way, so they keep the tag 08.
            writer.writeRecord(group, 11'000'000);
            QCOMPARE(writer.body().mid(start).toHex(' '),
                     count == 3 ? QByteArray("09 01 00 00 00 00 00 03") : QByteArray("08 01 00 00 00 00 00 00"));
        }
    }

    void checksumPlacement()
    {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, false);
        const uint32_t group = writer.defineGroup({channel(1, 0, QStringLiteral("RPM"), QStringLiteral("rpm"))}, 100);
        // 24 + 14 bytes, then 7 bytes per unchanged record: the 141st delta brings the count to 1025
        for (int i = 0; i <= 142; ++i)
            writer.writeRecord(group, 1'000'000'000 + quint64(i) * 10'000'000);
        // The 143 records are one absolute and 142 deltas: 38 + 141 * 7 = 1025 bytes, the 17-byte
        // block, then the last delta. After 140 deltas the body has 1018 bytes and no block yet.
        const QByteArray body = writer.body();
        QCOMPARE(body.size(), 1025 + 17 + 7);
        QCOMPARE(body.mid(1025, 9).toHex(' '), QByteArray("28 20 00 00 00 00 00 00 00"));
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), 1025));
        QCOMPARE(qFromLittleEndian<quint32>(body.constData() + 1034), crc);
        QCOMPARE(qFromLittleEndian<quint32>(body.constData() + 1038), crc);
        QCOMPARE(body.at(1042), char(0x08));
    }

    void timeEdges()
    {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, false);
        const uint32_t group = writer.defineGroup({channel(1)}, 100);
        // a log that starts at 0 keeps a non-zero reference: stored one tick later
        writer.setValue(group, 1, 3.0);
        writer.writeRecord(group, 0);
        // The definition takes 19 bytes here, as the name has one character and the units none. a0
        // 86 01 is 100000, one tick in nanoseconds. The value byte at 32 is left out of the
        // comparison.
        QCOMPARE(writer.body().mid(19, 13).toHex(' '), QByteArray("10 01 00 00 00 a0 86 01 00 00 00 00 00"));
        writer.writeRecord(group, 10'000'000);
        QCOMPARE(writer.body().mid(33).toHex(' '), QByteArray("08 01 00 00 00 00 00"));

        // a gap beyond a 32-bit tick delta becomes an absolute record; a channel that fell to 0
        // follows in a delta record at the same time
        writer.setValue(group, 1, 0.0);
        // The gap is 2^31 + 100 ticks; less the period of 100 this is 2^31, one more than a signed
        // 32-bit delta can hold.
        const quint64 late = 10'000'000 + (quint64(1) << 31) * 100'000 + 10'000'000;
        const qsizetype start = writer.body().size();
        writer.writeRecord(group, late);
        QByteArray expected = hex("10 01000000");
        appendUInt64LE(expected, late + 100'000);
        expected.append(hex("00 08 01000000"));
        // No time passes since the absolute record, so the time delta is 0 - 100 ticks. The value
        // delta of -3 counts from the 3 set earlier, not from the 00 in the absolute record.
        varint::append(expected, varint::zigZagEncode32(-100));
        varint::append(expected, varint::zigZagEncode64(-3));
        QCOMPARE(writer.body().mid(start).toHex(' '), expected.toHex(' '));
    }

    void compressedFile()
    {
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, true);
        const uint32_t group = writer.defineGroup(channels(40), 200);
        for (int i = 0; i < 200; ++i) {
            writer.setValue(group, KavoriId::Raw(i % 40 + 1), i * 0.5);
            writer.writeRecord(group, 1'000'000 + quint64(i) * 20'000'000);
        }
        QVERIFY(writer.finish());
        QCOMPARE(file.at(26), char(1));
        // body() includes the checksum blocks, so it must equal what the frame decodes to.
        QCOMPARE(decompressFrame(file.mid(32)), writer.body());
        const qsizetype size = file.size();
        QVERIFY(writer.finish());
        QCOMPARE(file.size(), size);
    }

    void readsBack_data()
    {
        QTest::addColumn<int>("compression");
        QTest::newRow("stored") << int(KalogWriter::Stored);
        QTest::newRow("LZ4") << int(KalogWriter::Lz4);
        QTest::newRow("zstd") << int(KalogWriter::Zstd);
    }

    // Written by the writer, read by the CompactLog reader into the record stream: the same
    // samples, times in microseconds from the first record, and not one checksum complaint.
    void readsBack()
    {
        QFETCH(int, compression);
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, KalogWriter::Compression(compression));
        const uint32_t fast = writer.defineGroup({channel(0x01000090, 1, QStringLiteral("RPM"), QStringLiteral("rpm"))},
                                                 100);
        const uint32_t slow = writer.defineGroup({channel(21, 2), channel(22)}, 1000);
        QStringList expected;
        // The records keep their groups' periods: 10 ms is 100 ticks and 100 ms is 1000. The
        // values fit their channels' decimals exactly, so the text compares without rounding.
        // Channels 21 and 22 keep returning to 0, so the reader must report falls to zero too.
        for (int i = 0; i < 400; ++i) {
            const quint64 ns = quint64(i) * 10'000'000; // the log starts at 0
            writer.setValue(fast, 0x01000090, 800 + (i % 13) * 0.5);
            writer.writeRecord(fast, ns);
            expected << QStringLiteral("%1 %2 %3").arg(ns / 1000).arg(0x01000090).arg(800 + (i % 13) * 0.5);
            if (i % 10 == 0) {
                const double pressure = i % 30 == 0 ? 0.0 : 101.25 + i;
                writer.setValue(slow, 21, pressure);
                writer.setValue(slow, 22, i % 20 == 0 ? -i : 0);
                writer.writeRecord(slow, ns);
                expected << QStringLiteral("%1 21 %2").arg(ns / 1000).arg(pressure)
                         << QStringLiteral("%1 22 %2").arg(ns / 1000).arg(i % 20 == 0 ? -i : 0);
            }
        }
        QVERIFY(writer.finish());
        QVERIFY(writer.body().count(char(0x28)) > 0);
        QCOMPARE(int(file.at(26)), compression);
        if (compression == KalogWriter::Zstd) {
            QByteArray body(writer.body().size(), '\0');
            // ZSTD_decompress returns an error code instead of a size for bad data, so this one
            // comparison covers both a failure and a wrong length.
            QCOMPARE(ZSTD_decompress(body.data(), size_t(body.size()), file.constData() + 32, size_t(file.size() - 32)),
                     size_t(body.size()));
            QCOMPARE(body, writer.body());
        }

        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QBuffer input(&file);
        input.open(QIODevice::ReadOnly);
        std::vector<uint8_t> stream;
        compactlogloader::CompactLogConstants constants;
        QCOMPARE(compactlogloader::readCompactLogToAaFrames(&input, stream, &constants), 0);
        api::LogFileHeader header;
        QByteArray records;
        QVERIFY(splitRecordStream(QByteArray(reinterpret_cast<const char *>(stream.data()), qsizetype(stream.size())),
                                  header, records));
        QCOMPARE(header.channelinfo_size(), 3);
        QCOMPARE(describeRecordBytes(records), expected);
    }

    void emptyStoredBody()
    {
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        KalogWriter writer(&device, {}, false);
        // With no body there is nothing to check, so finish adds no checksum block and the file is
        // the header alone.
        QVERIFY(writer.finish());
        QCOMPARE(file.size(), 32);
        // 50 records a second are 20 ms apart, 200 ticks. A rate of 0 has no period and gives 0
        // rather than a division by zero.
        QCOMPARE(periodTicksForRate(50), 200u);
        QCOMPARE(periodTicksForRate(0), 0u);
    }
};

QTEST_GUILESS_MAIN(TestKalogWriter)
#include "tst_kalogwriter.moc"
