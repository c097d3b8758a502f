/*
 * Tests how signal values are read from and written into payload bytes, and how messages, signals
 * and value tables are looked up. The helpers build signals in memory, so no DBC text is parsed.
 * walks() pins down the Motorola bit numbering, on which roundTripEveryField() relies, since
 * coverage() steps with motorolaNextBit(). The raw round trips cover the placement of bits, while
 * the decode and encode tables cover sign, scaling, rounding, floats and refusals.
 */
#include "dbccodec.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#undef signals // DbcMessage::signals

Q_DECLARE_METATYPE(DbcSignal)

namespace {

// The start bit is the DBC one: the least significant bit of an Intel field, the most significant
// bit of a Motorola field. The fixed name S is what lookups() searches for.
DbcSignal field(std::uint32_t start, std::uint32_t length, DbcByteOrder order = DbcByteOrder::Intel,
                bool isSigned = false, double factor = 1.0, double offset = 0.0)
{
    DbcSignal s;
    s.name = "S";
    s.startBit = start;
    s.length = length;
    s.byteOrder = order;
    s.isSigned = isSigned;
    s.factor = factor;
    s.offset = offset;
    return s;
}

DbcSignal floatField(std::uint32_t length)
{
    DbcSignal s = field(0, length);
    s.isFloat = true;
    return s;
}

// The payload bits a field covers, walked bit by bit as the numbering defines them.
std::vector<bool> coverage(const DbcSignal &s, std::size_t size)
{
    // The field must fit the payload, since the index into covered is not checked. The step taken
    // after the last bit may leave the payload, but it is not used as an index.
    std::vector<bool> covered(size * 8);
    std::uint64_t bit = s.startBit;
    for (std::uint32_t i = 0; i < s.length; ++i) {
        covered[bit] = true;
        bit = s.byteOrder == DbcByteOrder::Intel ? bit + 1 : motorolaNextBit(bit);
    }
    return covered;
}

QByteArray hex(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex();
}

} // namespace

class TestDbcCodec : public QObject
{
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
    void roundTripEveryField();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void farStartBits();
    void decodeMessageByMultiplexor();
    void lookups();
};

void TestDbcCodec::walks_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint64>("lsb");
    // Bits 7 to 0 and then 15 to 8 make 16, so the least significant bit is 8.
    QTest::newRow("7,16") << 7u << 16u << quint64(8);
    // One bit at 0, eight from 15 to 8 and three from 23 to 21 make 12.
    QTest::newRow("0,12") << 0u << 12u << quint64(21);
    // Six whole bytes take 48 bits, and the remaining two are 55 and 54.
    QTest::newRow("7,50") << 7u << 50u << quint64(54);
    QTest::newRow("length 1") << 13u << 1u << quint64(13);
    QTest::newRow("length 0") << 13u << 0u << quint64(13);
    QTest::newRow("within a byte") << 5u << 3u << quint64(3);
}

void TestDbcCodec::walks()
{
    QFETCH(quint32, start);
    QFETCH(quint32, length);
    QFETCH(quint64, lsb);
    QCOMPARE(motorolaLsbFromStartBit(start, length), lsb);
    QCOMPARE(motorolaStartBitFromLsb(lsb, length), quint64(start));
    // The closed forms agree with the step functions they stand for.
    std::uint64_t bit = start;
    // Counting from 1 takes one step fewer than the length. For lengths 0 and 1 the bit stays at
    // start, as the rows expect.
    for (std::uint32_t i = 1; i < length; ++i)
        bit = motorolaNextBit(bit);
    QCOMPARE(bit, lsb);
    // Bit 8 is the lowest of byte 1, so the walk goes on at 23, the top of byte 2.
    QCOMPARE(motorolaNextBit(8), quint64(23));
    // No byte lies before byte 0, so the step back from its top bit 7 goes to bit 0 of the same
    // byte instead of below zero.
    QCOMPARE(motorolaPreviousBit(7), quint64(0));
    QCOMPARE(motorolaPreviousBit(15), quint64(0));
    QCOMPARE(motorolaPreviousBit(23), quint64(8));
    // Past bit 7 of byte 0 the walk towards the top stays in byte 0, step for step.
    for (std::uint32_t n = 1; n < 30; ++n) {
        // From 9 the steps run through 10 to 15, then 0 to 7, then 0 to 7 again. So n = 8 gives 0,
        // n = 15 gives 7 and n = 16 gives 0 once more.
        std::uint64_t step = 9;
        for (std::uint32_t i = 1; i < n; ++i)
            step = motorolaPreviousBit(step);
        QCOMPARE(motorolaStartBitFromLsb(9, n), step);
    }
}

// Both orders, every start bit and length that fits an 8- or 64-byte payload, over random
// backgrounds: a raw value reads back masked to its length and every other bit stays.
void TestDbcCodec::roundTripEveryField()
{
    // The fixed seed gives the same values in each run, so a failing case can be repeated.
    std::mt19937_64 random(48);
    for (const std::size_t size : {std::size_t(8), std::size_t(64)}) {
        for (const DbcByteOrder order : {DbcByteOrder::Intel, DbcByteOrder::Motorola}) {
            for (std::uint32_t start = 0; start < size * 8; ++start) {
                for (std::uint32_t length = 1; length <= 64; ++length) {
                    const DbcSignal s = field(start, length, order);
                    // Counts a Motorola start from the top bit of byte 0 in walking order: start 7
                    // gives 0, start 0 gives 7 and start 13 gives 10. One check for room then
                    // serves both orders.
                    const std::uint64_t first = order == DbcByteOrder::Intel ? start : (start & ~7u) + 7 - (start & 7u);
                    if (first + length > size * 8)
                        continue;
                    std::vector<std::uint8_t> background(size);
                    // Random bits around the field reveal stray writes that clear a bit as well as
                    // those that set one. On an all-zero payload a cleared bit would go unnoticed.
                    for (auto &b : background)
                        b = std::uint8_t(random());
                    std::vector<std::uint8_t> payload = background;
                    // raw may have bits above the field's length, so the encoder must drop them
                    // rather than let them spill into neighbouring bits.
                    const std::uint64_t raw = random();
                    QVERIFY(encodeSignalRaw(s, raw, payload.data(), size));
                    // Shifting a 64-bit value by 64 is undefined, so the full length needs its own
                    // case.
                    const std::uint64_t masked = length == 64 ? raw : raw & ((std::uint64_t(1) << length) - 1);
                    const auto back = decodeSignalRaw(s, payload.data(), size);
                    // A failure names the order, start and length, which a plain comparison of the
                    // two values would not.
                    if (!back || *back != masked)
                        QFAIL(qPrintable(
                            QStringLiteral("order %1 start %2 length %3").arg(int(order)).arg(start).arg(length)));
                    // The round trip alone would pass if the encoder also wrote outside the field,
                    // so each bit not covered is compared with the background.
                    const std::vector<bool> covered = coverage(s, size);
                    for (std::uint64_t bit = 0; bit < size * 8; ++bit) {
                        if (!covered[bit]
                            && getPayloadBit(payload.data(), size, bit) != getPayloadBit(background.data(), size, bit))
                            QFAIL(qPrintable(QStringLiteral("order %1 start %2 length %3 changed bit %4")
                                                 .arg(int(order))
                                                 .arg(start)
                                                 .arg(length)
                                                 .arg(bit)));
                    }
                }
            }
        }
    }
}

void TestDbcCodec::decode_data()
{
    QTest::addColumn<DbcSignal>("signal");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("present");
    QTest::addColumn<quint64>("raw");
    QTest::addColumn<double>("physical");

    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Bits 4 to 11 take the high half of F0 and the low half of 0F, giving 0xFF. Payload sizes are
    // passed explicitly because some rows hold zero bytes, where a plain C string would end.
    QTest::newRow("Intel across bytes") << field(4, 8) << QByteArray("\xF0\x0F", 2) << true << quint64(0xFF) << 255.0;
    QTest::newRow("Motorola 7,16") << field(7, 16, DbcByteOrder::Motorola) << QByteArray("\x12\x34", 2) << true
                                   << quint64(0x1234) << 4660.0;
    // Bits 3 to 0 of 0A are 1010 and bits 7 and 6 of C0 are 11, together 101011, or 0x2B.
    QTest::newRow("Motorola mid-byte") << field(3, 6, DbcByteOrder::Motorola) << QByteArray("\x0A\xC0", 2) << true
                                       << quint64(0x2B) << 43.0;
    QTest::newRow("any byte order but 1 is Motorola")
        << field(7, 16, DbcByteOrder(5)) << QByteArray("\x12\x34", 2) << true << quint64(0x1234) << 4660.0;
    // The raw value stays 0x80, without sign extension. Only the physical value reads it as -128,
    // and -128 * 0.5 + 10 gives -54.
    QTest::newRow("signed -128") << field(0, 8, DbcByteOrder::Intel, true, 0.5, 10) << QByteArray("\x80", 1) << true
                                 << quint64(0x80) << -54.0;
    QTest::newRow("signed Motorola 12 bits")
        << field(7, 12, DbcByteOrder::Motorola, true) << QByteArray("\xFF\xE0", 2) << true << quint64(0xFFE) << -2.0;
    QTest::newRow("signed 64 bits") << field(0, 64, DbcByteOrder::Intel, true)
                                    << QByteArray("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) << true
                                    << quint64(0xFFFFFFFFFFFFFFFE) << -2.0;
    QTest::newRow("unsigned 64 bits") << field(0, 64) << QByteArray("\x00\x00\x00\x00\x00\x00\x00\x80", 8) << true
                                      << quint64(0x8000000000000000) << 9223372036854775808.0;
    // Only bits 4 to 7 lie in the single byte, and the other twelve read as zero.
    QTest::newRow("short payload reads zeros") << field(4, 16) << QByteArray("\xF0", 1) << true << quint64(0xF) << 15.0;
    QTest::newRow("length 0") << field(0, 0) << QByteArray(8, '\xFF') << false << quint64(0) << notANumber;
    QTest::newRow("length 65") << field(0, 65) << QByteArray(9, '\xFF') << false << quint64(0) << notANumber;
    QTest::newRow("single") << floatField(32) << QByteArray("\x00\x00\xC0\x3F", 4) << true << quint64(0x3FC00000)
                            << 1.5;
    QTest::newRow("double") << floatField(64) << QByteArray("\x00\x00\x00\x00\x00\x00\x04\xC0", 8) << true
                            << quint64(0xC004000000000000) << -2.5;
    // A float of 16 bits has no physical value here, yet its raw bits can be read. The row is
    // therefore marked as not present but still gives a raw value.
    QTest::newRow("float of 16 bits") << floatField(16) << QByteArray("\x00\x3C", 2) << false << quint64(0x3C00)
                                      << notANumber;
}

void TestDbcCodec::decode()
{
    QFETCH(DbcSignal, signal);
    QFETCH(QByteArray, payload);
    QFETCH(bool, present);
    QFETCH(quint64, raw);
    QFETCH(double, physical);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(payload.constData());
    const auto gotRaw = decodeSignalRaw(signal, bytes, std::size_t(payload.size()));
    const auto gotPhysical = decodeSignalPhysical(signal, bytes, std::size_t(payload.size()));
    // This branch serves float rows without a physical value. For an integer row that is not
    // present, both results must be missing.
    if (!present && signal.isFloat) {
        QCOMPARE(gotRaw.value_or(0), raw); // the bits are there, their meaning is not
        QVERIFY(!gotPhysical);
        return;
    }
    QCOMPARE(bool(gotRaw), present);
    QCOMPARE(bool(gotPhysical), present);
    if (present) {
        QCOMPARE(*gotRaw, raw);
        QCOMPARE(*gotPhysical, physical);
    }
    // A null payload gives no value, even when a size is claimed.
    QVERIFY(!decodeSignalRaw(signal, nullptr, 8));
}

void TestDbcCodec::encode_data()
{
    QTest::addColumn<DbcSignal>("signal");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("payload"); // hex; empty: refused, payload untouched

    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // 100.25 / 0.5 is 200.5, which rounds to 201, or c9.
    QTest::newRow("unsigned, halves away from zero")
        << field(0, 8, DbcByteOrder::Intel, false, 0.5) << 100.25 << 2 << QByteArray("c900");
    // 127.75 / 0.5 is 255.5, which rounds to 256 and no longer fits 8 bits, so the range has to
    // hold for the rounded value.
    QTest::newRow("127.75 rounds above 255")
        << field(0, 8, DbcByteOrder::Intel, false, 0.5) << 127.75 << 2 << QByteArray();
    // -0.1 would round to 0 but is refused, so for an unsigned field the sign counts before
    // rounding.
    QTest::newRow("negative unsigned") << field(0, 8) << -0.1 << 2 << QByteArray();
    // Encoding divides by the factor, so with 0 there is no raw value to store.
    QTest::newRow("factor 0") << field(0, 8, DbcByteOrder::Intel, false, 0.0) << 1.0 << 2 << QByteArray();
    QTest::newRow("length 0") << field(0, 0) << 1.0 << 2 << QByteArray();
    QTest::newRow("length 65") << field(0, 65) << 1.0 << 9 << QByteArray();
    QTest::newRow("signed -128") << field(0, 8, DbcByteOrder::Intel, true) << -128.0 << 2 << QByteArray("8000");
    QTest::newRow("signed -129") << field(0, 8, DbcByteOrder::Intel, true) << -129.0 << 2 << QByteArray();
    QTest::newRow("signed 128") << field(0, 8, DbcByteOrder::Intel, true) << 128.0 << 2 << QByteArray();
    // -2.5 becomes -3, which is fd in two's complement.
    QTest::newRow("signed -2.5 away from zero")
        << field(0, 8, DbcByteOrder::Intel, true) << -2.5 << 2 << QByteArray("fd00");
    QTest::newRow("Motorola 7,16") << field(7, 16, DbcByteOrder::Motorola) << 4660.0 << 2 << QByteArray("1234");
    // 4095 is fff at bits 4 to 19. Its low four bits land in the single byte, the others are
    // dropped, and the encode still succeeds.
    QTest::newRow("short payload drops bits") << field(4, 16) << 4095.0 << 1 << QByteArray("f0");
    // A value above 2^63 does not fit a signed 64-bit integer, so the conversion has to be an
    // unsigned one.
    QTest::newRow("unsigned 64 above 2^63") << field(0, 64) << 1.8e19 << 8 << QByteArray("000008c5a1d8ccf9");
    // 2^64 - 1 has no exact double and rounds to 2^64, so a limit written as greater than that
    // maximum would let this value through.
    QTest::newRow("unsigned 64 at 2^64") << field(0, 64) << 18446744073709551616.0 << 8 << QByteArray();
    QTest::newRow("signed 64 at -2^63") << field(0, 64, DbcByteOrder::Intel, true) << -9223372036854775808.0 << 8
                                        << QByteArray("0000000000000080");
    // The signed range is not symmetric: -2^63 fits, as the row before shows, while 2^63 is one
    // too many.
    QTest::newRow("signed 64 at 2^63") << field(0, 64, DbcByteOrder::Intel, true) << 9223372036854775808.0 << 8
                                       << QByteArray();
    QTest::newRow("NaN") << field(0, 32, DbcByteOrder::Intel, true) << notANumber << 4 << QByteArray();
    QTest::newRow("infinity") << field(0, 64) << infinity << 8 << QByteArray();
    QTest::newRow("single") << floatField(32) << 1.5 << 4 << QByteArray("0000c03f");
    // 1e39 is above the largest float, about 3.4e38, and is refused rather than turned into
    // infinity. An infinity given as the value is stored, as the next row shows.
    QTest::newRow("single beyond its range") << floatField(32) << 1e39 << 4 << QByteArray();
    QTest::newRow("single infinity") << floatField(32) << -infinity << 4 << QByteArray("000080ff");
    QTest::newRow("double") << floatField(64) << -2.5 << 8 << QByteArray("00000000000004c0");
    QTest::newRow("float of 16 bits") << floatField(16) << 1.0 << 2 << QByteArray();
}

void TestDbcCodec::encode()
{
    QFETCH(DbcSignal, signal);
    QFETCH(double, value);
    QFETCH(int, size);
    QFETCH(QByteArray, payload);
    std::vector<std::uint8_t> bytes(std::size_t(size), 0);
    const bool ok = encodeSignalPhysical(signal, value, bytes.data(), bytes.size());
    QCOMPARE(ok, !payload.isEmpty());
    // A refused value must leave the initial zeros in place. Each byte gives two hex digits, hence
    // size * 2.
    QCOMPARE(hex(bytes), payload.isEmpty() ? QByteArray(size * 2, '0') : payload);
    QVERIFY(!encodeSignalPhysical(signal, value, nullptr, 8));
}

// Start bits near 2^32 run past the payload in 64 bits, never wrapping round into it.
void TestDbcCodec::farStartBits()
{
    const std::vector<std::uint8_t> ones(8, 0xFF);
    for (const DbcByteOrder order : {DbcByteOrder::Intel, DbcByteOrder::Motorola}) {
        // The two starts are the lowest and the highest bit of the last byte that 32 bits can
        // number.
        for (const std::uint32_t start : {0xFFFFFFF8u, 0xFFFFFFFFu}) {
            const DbcSignal s = field(start, 64, order);
            // Bits past the payload read as zero, not as an error, and value_or(1) makes a missing
            // result fail. With 32-bit arithmetic an Intel field would wrap round to bit 0 and
            // read ones.
            QCOMPARE(decodeSignalRaw(s, ones.data(), ones.size()).value_or(1), quint64(0));
            std::vector<std::uint8_t> payload(8, 0);
            QVERIFY(encodeSignalRaw(s, ~std::uint64_t(0), payload.data(), payload.size()));
            QCOMPARE(hex(payload), QByteArray(16, '0'));
        }
    }
    // From the lowest bit of a byte the next one is 15 further on, here 0x100000007, which needs
    // more than 32 bits.
    QCOMPARE(motorolaNextBit(0xFFFFFFF8u), quint64(0xFFFFFFF8u) + 15);
    QVERIFY(motorolaLsbFromStartBit(0xFFFFFFFFu, 0xFFFFFFFFu) > 0xFFFFFFFFu);
    QCOMPARE(motorolaStartBitFromLsb(0x100000000u, 2), quint64(0x100000001u));
}

void TestDbcCodec::decodeMessageByMultiplexor()
{
    DbcMessage m;
    DbcSignal plain = field(16, 8);
    plain.name = "Plain";
    DbcSignal sw = field(0, 8);
    sw.name = "Switch";
    sw.multiplexKind = DbcMultiplexKind::Multiplexor;
    DbcSignal three = field(8, 8);
    three.name = "Three";
    three.multiplexKind = DbcMultiplexKind::Multiplexed;
    three.multiplexValue = 3;
    DbcSignal five = three;
    five.name = "Five";
    five.multiplexValue = 5;
    // A field of length 0 cannot be decoded, so this signal must be left out of the rows while the
    // others still appear.
    DbcSignal broken = field(0, 0);
    broken.name = "Broken";
    m.signals = {plain, sw, three, five, broken};
    // Byte 0 holds the switch, byte 1 is shared by Three and Five, and byte 2 belongs to Plain.
    const std::uint8_t payload[] = {3, 42, 7};
    const auto names = [&](std::int32_t value) {
        QStringList list;
        for (const DbcDecodedSignal &row : decodeMessage(m, payload, 3, value))
            list << QStringLiteral("%1=%2/%3").arg(QString::fromStdString(row.name)).arg(row.raw).arg(row.physical);
        return list;
    };
    // With -1 the switch value comes from the payload, here 3, so Three is listed.
    QCOMPARE(names(-1), QStringList({"Plain=7/7", "Switch=3/3", "Three=42/42"}));
    // Passing 5 overrides the choice of multiplexed signals only, and Switch still shows the 3
    // from the payload.
    QCOMPARE(names(5), QStringList({"Plain=7/7", "Switch=3/3", "Five=42/42"}));
    // Index 1 is the switch. Without it, -1 leaves nothing to choose by, so Three and Five are
    // both left out.
    m.signals.erase(m.signals.begin() + 1);
    QVERIFY(!hasMultiplexor(m));
    QCOMPARE(names(-1), QStringList({"Plain=7/7"}));
}

// Among duplicates the first in list order is returned. Both messages have id 100 and differ in
// isExtended, which the search by id does not ask for.
void TestDbcCodec::lookups()
{
    DbcDatabase db;
    DbcMessage a;
    a.id = 100;
    a.name = "A";
    a.isExtended = true;
    DbcMessage b = a;
    b.name = "B";
    b.isExtended = false;
    DbcSignal s = field(0, 8);
    b.signals = {s, s};
    b.signals[1].unit = "second";
    db.messages = {a, b};
    db.valueTables = {{"T", {}}, {"T", {{1, "x"}}}};
    // The lookups return pointers into db, so comparing addresses shows which of two equal entries
    // was found.
    QCOMPARE(findMessageById(db, 100), &db.messages[0]);
    QCOMPARE(findMessageById(db, 101), nullptr);
    QCOMPARE(findMessageByName(db, "B"), &db.messages[1]);
    QCOMPARE(findMessageByName(db, "b"), nullptr);
    QCOMPARE(findSignal(db.messages[1], "S"), &db.messages[1].signals[0]);
    QCOMPARE(findValueTable(db, "T"), &db.valueTables[0]);
}

QTEST_GUILESS_MAIN(TestDbcCodec)
#include "tst_dbccodec.moc"
