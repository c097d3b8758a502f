#include "varint.h"

#include <QTest>

#include <random>
#include <vector>

namespace {

using varint::Decode;

// A varint of `length` bytes (the last one ends it), with continuation bytes of changing value.
void appendVarint(QByteArray &bytes, int length)
{
    for (int i = 1; i < length; ++i)
        bytes.append(char(0x80 | ((bytes.size() * 37) & 0x7F)));
    bytes.append(char((bytes.size() * 11) & 0x7F));
}

// `lengths` of varints, 0 for a run of `run` continuation bytes that ends nothing.
QByteArray varints(std::initializer_list<int> lengths, int lead = 0, int run = 11)
{
    QByteArray bytes(lead, char(0x55));
    for (int length : lengths) {
        if (length == 0)
            bytes.append(QByteArray(run, char(0xC1)));
        else
            appendVarint(bytes, length);
    }
    return bytes;
}

struct Outcome
{
    Decode decode;
    qsizetype end;
};

// What `count` reads of varint::decode give, the reader's own values road.
Outcome decodeEach(const QByteArray &bytes, qsizetype start, int count, int maxBytes)
{
    const auto *begin = reinterpret_cast<const uint8_t *>(bytes.constData());
    const uint8_t *p = begin + start;
    Decode d = Decode::Ok;
    for (int i = 0; i < count && d == Decode::Ok; ++i) {
        quint64 value = 0;
        d = varint::decode(begin + bytes.size(), p, value, maxBytes);
    }
    return {d, p - begin};
}

Outcome skipWith(Decode (*skip)(const uint8_t *, const uint8_t *&, size_t, int), const QByteArray &bytes,
                 qsizetype start, int count, int maxBytes)
{
    const auto *begin = reinterpret_cast<const uint8_t *>(bytes.constData());
    const uint8_t *p = begin + start;
    const Decode d = skip(begin + bytes.size(), p, size_t(count), maxBytes);
    return {d, p - begin};
}

Decode skipBytewise(const uint8_t *end, const uint8_t *&p, size_t count, int maxBytes)
{
    return varint::skipBytewise(end, p, count, maxBytes);
}

} // namespace

Q_DECLARE_METATYPE(Decode)

// Skipping varints, 16 bytes at a time where the processor allows and byte by byte elsewhere,
// ends where reading them one by one ends, with the same outcome, on every input.
class TestVarint : public QObject
{
    Q_OBJECT

    static void compareRoads(const QByteArray &bytes, qsizetype start, int count, int maxBytes)
    {
        const Outcome expected = decodeEach(bytes, start, count, maxBytes);
        for (auto skip : {&varint::skip, &skipBytewise}) {
            const Outcome got = skipWith(skip, bytes, start, count, maxBytes);
            QCOMPARE(got.decode, expected.decode);
            QCOMPARE(got.end, expected.end);
        }
    }

private slots:
    void skipEndsWhereDecodeEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<Decode>("outcome");
        const int m64 = varint::kMaxBytes64;
        const int m32 = varint::kMaxBytes32;
        QTest::newRow("count 0") << varints({1, 2}) << 0 << 0 << m64 << Decode::Ok;
        QTest::newRow("count 1") << varints({1, 2, 3}) << 0 << 1 << m64 << Decode::Ok;
        QTest::newRow("count 1 past a lead") << varints({3, 1}, 5) << 5 << 1 << m64 << Decode::Ok;
        QTest::newRow("one chunk's ends") << varints({1, 1, 2, 1, 3, 1, 1, 2, 4}) << 0 << 9 << m64 << Decode::Ok;
        QTest::newRow("ten-byte varints over chunks") << varints({10, 10, 10, 10, 10, 1}) << 0 << 6 << m64
                                                      << Decode::Ok;
        QTest::newRow("ten-byte varint across 16") << varints({10, 10, 1}, 1) << 1 << 3 << m64 << Decode::Ok;
        QTest::newRow("ten-byte varint across 32") << varints({10, 10, 10, 1}, 7) << 7 << 4 << m64 << Decode::Ok;
        QTest::newRow("last end on a chunk's last byte") << varints({5, 5, 6, 1, 1}) << 0 << 3 << m64 << Decode::Ok;
        QTest::newRow("eleven-byte run across 16")
            << varints({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) << 0 << 12 << m64
            << Decode::Invalid;
        QTest::newRow("eleven-byte run across 32")
            << varints({10, 10, 3, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) << 0 << 9
            << m64 << Decode::Invalid;
        QTest::newRow("run after the last end is not read")
            << varints({2, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) << 0 << 2 << m64 << Decode::Ok;
        QTest::newRow("run that would end past maxBytes")
            << varints({1, 11, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) << 0 << 3 << m64 << Decode::Invalid;
        QTest::newRow("sixteen continuation bytes") << varints({0, 1, 1}, 0, 16) << 0 << 1 << m64 << Decode::Invalid;
        QTest::newRow("end inside a varint") << varints({2, 3, 0}, 0, 4) << 0 << 3 << m64 << Decode::NeedMore;
        QTest::newRow("end inside a varint after whole chunks")
            << varints({10, 10, 10, 10, 0}, 0, 7) << 0 << 5 << m64 << Decode::NeedMore;
        QTest::newRow("end after whole varints") << varints({10, 10, 10, 2}) << 0 << 5 << m64 << Decode::NeedMore;
        QTest::newRow("end at the start") << QByteArray() << 0 << 1 << m64 << Decode::NeedMore;
        QTest::newRow("32-bit varints") << varints({5, 5, 5, 5, 1, 1}) << 0 << 6 << m32 << Decode::Ok;
        QTest::newRow("six-byte 32-bit varint") << varints({5, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) << 0
                                                << 4 << m32 << Decode::Invalid;
        QTest::newRow("32-bit run carried into a chunk")
            << varints({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                       0, 5)
            << 0 << 15 << m32 << Decode::Invalid;
        QTest::newRow("32-bit run of four carried into a chunk")
            << varints({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})
            << 0 << 20 << m32 << Decode::Ok;
    }

    void skipEndsWhereDecodeEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, maxBytes);
        QFETCH(Decode, outcome);
        QCOMPARE(decodeEach(bytes, start, count, maxBytes).decode, outcome);
        compareRoads(bytes, start, count, maxBytes);
    }

    // Lists of every length a varint may have and one more, cut anywhere, from anywhere.
    void skipEndsWhereDecodeEndsOnRandomLists()
    {
        std::mt19937 random(47);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes;
            const int varintCount = int(random() % 40);
            for (int i = 0; i < varintCount; ++i) {
                const int length = random() % 4 == 0 ? 1 + int(random() % 11) : 1 + int(random() % 3);
                appendVarint(bytes, length);
            }
            bytes.truncate(qsizetype(random() % size_t(bytes.size() + 1)));
            const qsizetype start = bytes.isEmpty() ? 0 : qsizetype(random() % size_t(bytes.size()));
            const int count = int(random() % 45);
            const int maxBytes = round % 2 ? varint::kMaxBytes64 : varint::kMaxBytes32;
            compareRoads(bytes, start, count, maxBytes);
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << "bytes" << bytes.toHex() << "start" << start << "count" << count
                           << "maxBytes" << maxBytes;
                return;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestVarint)
#include "tst_varint.moc"
