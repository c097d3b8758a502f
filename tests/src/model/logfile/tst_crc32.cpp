#include "crc32.h"

#include <QTest>

#include <zlib.h>

#include <random>
#include <vector>

// Logs store zlib's CRC-32: both roads must give its value for every length, alignment and
// starting value, including the lengths around the 16-byte step where the library takes over.
class TestCrc32 : public QObject
{
    Q_OBJECT

private slots:
    void matchesZlib_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("cases");
        QTest::newRow("short and around the steps") << 300 << 20000;
        QTest::newRow("long") << 70000 << 400;
    }

    void matchesZlib()
    {
        QFETCH(int, maxLength);
        QFETCH(int, cases);
        std::mt19937 random(17);
        std::vector<uint8_t> bytes(size_t(maxLength) + 64);
        for (uint8_t &b : bytes)
            b = uint8_t(random());
        for (int i = 0; i < cases; ++i) {
            const size_t offset = random() % 64;
            const size_t length = random() % size_t(maxLength + 1);
            const uint32_t start = i % 3 == 0 ? 0 : uint32_t(random());
            const auto expected = uint32_t(crc32(start, bytes.data() + offset, uInt(length)));
            QCOMPARE(Crc32::update(start, bytes.data() + offset, length), expected);
            QCOMPARE(Crc32::updateByTable(start, bytes.data() + offset, length), expected);
        }
    }

    // A run checksummed in pieces, as the reader does across windows, ends where it would whole.
    void continuesAcrossPieces()
    {
        std::vector<uint8_t> bytes(5000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 31 + (i >> 7));
        const auto whole = uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
        for (size_t cut : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(1000), size_t(4999)}) {
            const uint32_t first = Crc32::update(0, bytes.data(), cut);
            QCOMPARE(Crc32::update(first, bytes.data() + cut, bytes.size() - cut), whole);
        }
    }
};

QTEST_GUILESS_MAIN(TestCrc32)
#include "tst_crc32.moc"
