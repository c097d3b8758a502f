// Byte layout of the framed record stream: varints, frame prefixes, header records, records.
#include "framedrecordstream.h"
#include "logfixtures.h"

#include <QBuffer>
#include <QDataStream>
#include <QtTest>

#include <cmath>

namespace {

// The parsers take uint8_t while QByteArray holds char. The pointer looks into `b` itself, so the
// array must outlive each use and must not be changed in between, as a detach or a reallocation
// would leave it dangling.
const uint8_t *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

// Runs writeAaFrameHeader against a memory stream and hands back just the bytes it produced, so a
// refused length can be checked for its code and for an empty output alike.
QByteArray written(quint32 length, LogFileError *code)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    *code = writeAaFrameHeader(s, length);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// the `_data` slot named after it. Error codes pass through the tables as int, which spares the
// enum a meta type.
class tst_FramedRecordStream : public QObject
{
    Q_OBJECT

private slots:
    void writeFrameHeader_data();
    void writeFrameHeader();
    void writeFrameHeaderFailingDevice();
    void readFrameHeader_data();
    void readFrameHeader();
    void checkAfterHeader_data();
    void checkAfterHeader();
    void headerRecordGolden();
    void recordGolden();
    void recordEncoding_data();
    void recordEncoding();
    void recordDecodeRefusals();
};

void tst_FramedRecordStream::writeFrameHeader_data()
{
    QTest::addColumn<quint32>("length");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("code");
    // Zero is refused with nothing written, not even the marker.
    QTest::newRow("zero") << 0u << QByteArray() << int(LogFileBadLength);
    QTest::newRow("5") << 5u << QByteArray("aa05") << int(LogFileNoError);
    QTest::newRow("127") << 127u << QByteArray("aa7f") << int(LogFileNoError);
    QTest::newRow("128") << 128u << QByteArray("aa8001") << int(LogFileNoError);
    // 300 is binary 10 0101100. The low seven bits, 0x2c, go first with the continuation bit set,
    // giving ac; the remaining 2 follows.
    QTest::newRow("300") << 300u << QByteArray("aaac02") << int(LogFileNoError);
    QTest::newRow("16384") << 16384u << QByteArray("aa808001") << int(LogFileNoError);
    // Four ff bytes carry 28 bits, and the last three bits of 0x7FFFFFFF make the closing 07.
    QTest::newRow("max") << 0x7FFFFFFFu << QByteArray("aaffffffff07") << int(LogFileNoError);
}

void tst_FramedRecordStream::writeFrameHeader()
{
    QFETCH(quint32, length);
    QFETCH(QByteArray, hex);
    QFETCH(int, code);
    LogFileError result;
    const QByteArray out = written(length, &result);
    QCOMPARE(int(result), code);
    QCOMPARE(out.toHex(), hex);

    std::vector<uint8_t> appended;
    // appendVarintLength writes no marker, so its bytes are compared with `out` from the second
    // byte on. It runs for length 0 too, but there the header writer left nothing to compare with.
    appendVarintLength(appended, length);
    if (code == 0)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(appended.data()), qsizetype(appended.size())), out.mid(1));
}

void tst_FramedRecordStream::writeFrameHeaderFailingDevice()
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QDataStream s(&readOnly);
    // The test fails if this warning does not come. The first write raises it; QDataStream then
    // keeps its failed status, so the header record writer meets a stream that has already failed.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(writeAaFrameHeader(s, 5), LogFileStreamFailed);
    QCOMPARE(writeHeaderRecord(s, plainLogFileHeader()), LogFileStreamFailed);
}

void tst_FramedRecordStream::readFrameHeader_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("memoryCode");
    QTest::addColumn<int>("streamCode");
    QTest::addColumn<int>("prefixLength");
    QTest::addColumn<quint32>("length");
    // This row and the next two carry no payload at all and still parse: neither reader checks
    // that the declared payload is really there.
    QTest::newRow("127") << QByteArray("aa7f") << int(LogFileNoError) << int(LogFileNoError) << 2 << 127u;
    QTest::newRow("128") << QByteArray("aa8001") << int(LogFileNoError) << int(LogFileNoError) << 3 << 128u;
    QTest::newRow("300") << QByteArray("aaac02") << int(LogFileNoError) << int(LogFileNoError) << 3 << 300u;
    // The ninth byte ends the varint even with its top bit set; the next byte is payload.
    QTest::newRow("nine bytes") << QByteArray("aa818080808080808080ff") << int(LogFileNoError) << int(LogFileNoError)
                                << 10 << 1u;
    // The fifth byte, 08, contributes 8 << 28, which is 2^31 and one more than the largest length
    // written above.
    QTest::newRow("2^31") << QByteArray("aa8080808008") << int(LogFileBadLength) << int(LogFileBadLength) << 6 << 0u;
    QTest::newRow("zero length") << QByteArray("aa00") << int(LogFileBadLength) << int(LogFileBadLength) << 2 << 0u;
    QTest::newRow("cut off varint") << QByteArray("aa80") << int(LogFileBadLength) << int(LogFileBadLength) << 2 << 0u;
    QTest::newRow("marker only") << QByteArray("aa") << int(LogFileBadLength) << int(LogFileBadLength) << 1 << 0u;
    QTest::newRow("bad marker") << QByteArray("ab05") << int(LogFileBadMarker) << int(LogFileBadMarker) << 0 << 0u;
    // The two readers differ only here: in memory a missing marker counts as a wrong one, while
    // the stream reports a failed read.
    QTest::newRow("empty") << QByteArray() << int(LogFileBadMarker) << int(LogFileStreamFailed) << 0 << 0u;
}

void tst_FramedRecordStream::readFrameHeader()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, memoryCode);
    QFETCH(int, streamCode);
    QFETCH(int, prefixLength);
    QFETCH(quint32, length);
    const QByteArray bytes = QByteArray::fromHex(hex);

    const FramePrefix m = parseAaFrameHeader(bytesOf(bytes), bytes.size());
    QCOMPARE(int(m.code), memoryCode);
    if (memoryCode == 0) {
        QCOMPARE(m.prefixLength, prefixLength);
        QCOMPARE(m.payloadLength, length);
        // payloadBegin points into the caller's bytes, and payloadEnd is merely that plus the
        // declared length, so it can lie beyond the buffer: row "127" supplies two bytes and gets
        // an end 127 past the begin. Check it with checkAfterHeader before reading the payload.
        QCOMPARE(m.payloadBegin, bytesOf(bytes) + prefixLength);
        QCOMPARE(m.payloadEnd, m.payloadBegin + length);
    }

    QDataStream s(bytes);
    const FramePrefix r = readAaFrameHeader(s);
    QCOMPARE(int(r.code), streamCode);
    if (streamCode == 0) {
        QCOMPARE(r.prefixLength, prefixLength);
        QCOMPARE(r.payloadLength, length);
        // The stream is left on the first payload byte, ready for the payload to be read.
        QCOMPARE(s.device()->pos(), qint64(prefixLength));
    }
}

void tst_FramedRecordStream::checkAfterHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("streamCode");
    const QByteArray header = headerRecord(plainLogFileHeader());
    const QByteArray record = recordBytes({{1, 2, 3.0}});
    QTest::newRow("record follows") << header + record << int(LogFileNoError) << int(LogFileNoError);
    // The memory check reports that no records follow, but the stream check accepts the same
    // bytes. Its success is therefore no proof that a record exists.
    QTest::newRow("header only") << header << int(LogFileNoRecords) << int(LogFileNoError);
    // Eighteen bytes are as long as one record, so the refusal comes from the missing marker and
    // not from the length.
    QTest::newRow("no marker behind") << header + QByteArray(18, '\x01') << int(LogFileHeaderOverrun)
                                      << int(LogFileHeaderOverrun);
    // The header declares 13 payload bytes and 12 are left, which puts payloadEnd one past the
    // end.
    QTest::newRow("runs past the end") << header.left(header.size() - 1) << int(LogFileHeaderOverrun)
                                       << int(LogFileHeaderOverrun);
}

void tst_FramedRecordStream::checkAfterHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, streamCode);
    const FramePrefix f = parseAaFrameHeader(bytesOf(bytes), bytes.size());
    QCOMPARE(f.code, LogFileNoError);
    // The leading `::` is needed because this slot has the same name and hides the free function.
    QCOMPARE(int(::checkAfterHeader(bytesOf(bytes), bytes.size(), f.payloadEnd)), code);

    QDataStream s(bytes);
    const FramePrefix r = readAaFrameHeader(s);
    const qint64 at = s.device()->pos();
    QCOMPARE(int(checkAfterHeaderInStream(s, r)), streamCode);
    // The check looks ahead, then must restore the position and leave the status Ok, in the
    // refused rows too, since the payload is still to be read from here.
    QCOMPARE(s.device()->pos(), at);
    QCOMPARE(s.status(), QDataStream::Ok);
}

void tst_FramedRecordStream::headerRecordGolden()
{
    // 0d announces 13 bytes: tag and length of protobuf field 1, nine letters, then field 3 as a
    // tag and the value 1.
    const QByteArray golden = QByteArray::fromHex("aa0d0a09") + "KAVORILOG" + QByteArray::fromHex("1801");
    QCOMPARE(headerRecord(plainLogFileHeader()), golden);

    QByteArray streamed;
    QDataStream s(&streamed, QIODevice::WriteOnly);
    QCOMPARE(writeHeaderRecord(s, plainLogFileHeader()), LogFileNoError);
    QCOMPARE(streamed, golden);

    // 127 and 128 payload bytes: a one- and a two-byte varint.
    api::LogFileHeader h = plainLogFileHeader();
    // The plain header takes 13 bytes, and the description adds a tag and a one-byte length, so
    // 112 characters bring the message to exactly 127.
    h.set_description(std::string(127 - 13 - 2, 'x'));
    QCOMPARE(int(h.ByteSizeLong()), 127);
    QCOMPARE(headerRecord(h).left(2).toHex(), QByteArray("aa7f"));
    h.set_description(std::string(128 - 13 - 2, 'x'));
    QCOMPARE(headerRecord(h).left(3).toHex(), QByteArray("aa8001"));
}

void tst_FramedRecordStream::recordGolden()
{
    // Every byte of timestamp and id differs from its neighbours, so a wrong byte order would
    // show. Marker 1, timestamp 5, id 4 and value 8 bytes add up to 18.
    const QByteArray r = recordBytes({{0x123456789Aull, 0x01020304u, 1.0}});
    QCOMPARE(r.toHex(),
             QByteArray("aa"
                        "9a78563412"
                        "04030201"
                        "000000000000f03f"));
    LogMessage m;
    QCOMPARE(m.fromAaFrame(bytesOf(r)), 18);
    QCOMPARE(m.timestamp, double(0x123456789Aull));
    QCOMPARE(m.id, 0x01020304u);
    QCOMPARE(m.value, 1.0);
    QVERIFY(m.valid);
    QCOMPARE(recordSortKey(bytesOf(r)), 0x123456789Aull);
    QCOMPARE(m.valueIfChannel(0x01020304u).value, 1.0);
    QByteArray streamed;
    QDataStream s(&streamed, QIODevice::WriteOnly);
    QCOMPARE(writeRecord(s, m), LogFileNoError);
    QCOMPARE(streamed, r);
    QVERIFY(!m.valueIfChannel(7).found);
}

void tst_FramedRecordStream::recordEncoding_data()
{
    QTest::addColumn<double>("timestamp");
    QTest::addColumn<quint64>("stored");
    QTest::newRow("fraction cut") << 1.5 << quint64(1);
    // The field holds 40 bits, so 2^40 + 5 wraps round to 5.
    QTest::newRow("low 40 bits") << double((1ull << 40) + 5) << quint64(5);
    // C++ leaves the conversion of a negative, NaN or too large double to an unsigned integer
    // undefined, so these three rows need handling before any cast. The huge one ends at the mask
    // instead of an arbitrary remainder.
    QTest::newRow("negative") << -3.0 << quint64(0);
    QTest::newRow("nan") << std::nan("") << quint64(0);
    QTest::newRow("huge") << 1e300 << quint64(kTimestampMask);
}

void tst_FramedRecordStream::recordEncoding()
{
    QFETCH(double, timestamp);
    QFETCH(quint64, stored);
    uint8_t buffer[kRecordSize];
    const LogMessage m{timestamp, 1, 2.0, true};
    QVERIFY(!m.toAaFrame(buffer, kRecordSize - 1));
    QVERIFY(m.toAaFrame(buffer, kRecordSize));
    QCOMPARE(recordTimestamp(buffer), stored);
}

void tst_FramedRecordStream::recordDecodeRefusals()
{
    LogMessage m{5, 6, 7, true};
    // A refused decode leaves the message as it was: the timestamp stays 5 here, and the id stays
    // 6 after the bad marker below.
    QCOMPARE(m.fromAaFrame(nullptr), -1);
    QCOMPARE(m.timestamp, 5.0);
    QByteArray r = recordBytes({{9, 9, 9}});
    r[0] = '\x55';
    QCOMPARE(m.fromAaFrame(bytesOf(r)), -1);
    QCOMPARE(m.id, 6u);
    // A record with a bad marker gets the same sort key as one with timestamp 0.
    QCOMPARE(recordSortKey(bytesOf(r)), quint64(0));
    // Unlike fromAaFrame, this clears the message first, so the old id and value are gone even
    // though the decode fails.
    QCOMPARE(m.resetAndFromAaFrame(bytesOf(r)), -1);
    QCOMPARE(m.id, 0u);
    QVERIFY(std::isnan(m.value));
    // NaN is unequal to itself, so the bits are compared. They pin one particular quiet NaN, with
    // the sign bit clear.
    QCOMPARE(std::bit_cast<quint64>(m.value), quint64(0x7FF8000000000000ull));
}

QTEST_GUILESS_MAIN(tst_FramedRecordStream)
#include "tst_framedrecordstream.moc"
