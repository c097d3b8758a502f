/*
 * Checks the pack container, which compresses a payload with LZ4, enciphers it with AES-128-CTR
 * and seals it with an HMAC-SHA256 tag, both in memory and in files. The layout is a 4-byte magic,
 * a 4-byte little-endian plain length, a 16-byte counter, the enciphered block and a 32-byte tag,
 * so 56 bytes surround the block. Packing is verified by taking containers apart with OpenSSL and
 * LZ4 directly; unpacking is verified with altered, retagged and wrongly keyed containers. Keys
 * and random source are process-wide settings that tests replace, which is why init puts them back
 * before each test row.
 */
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <lz4.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Chosen for const arrays; it reads the shared data without copying it.
const std::uint8_t *bytes(const QByteArray &array)
{
    return reinterpret_cast<const std::uint8_t *>(array.constData());
}

// Chosen for non-const arrays, even where the callee just reads. data() detaches first, so writing
// through the pointer leaves other copies of the array alone.
std::uint8_t *bytes(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

// The tag as OpenSSL computes it, 32 bytes long, independent of the code under test.
QByteArray referenceHmac(const QByteArray &key, const QByteArray &data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(data), std::size_t(data.size()), mac, &length);
    return QByteArray(reinterpret_cast<const char *>(mac), int(length));
}

// Enciphers or deciphers: CTR mode XORs the data with a key stream, so the same call undoes
// itself. The key needs 16 bytes and so does the counter. A stream mode holds nothing back for a
// final block, so one update delivers the whole output, as long as the input.
QByteArray referenceCtr(const QByteArray &key, const QByteArray &counter, const QByteArray &data)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray out(data.size(), '\0');
    int written = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, bytes(key), bytes(counter));
    EVP_EncryptUpdate(ctx, bytes(out), &written, bytes(data), int(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// The fixed seed makes the bytes the same on each run. Such data hardly compresses, which
// exercises blocks that are not smaller than their payload.
QByteArray randomBytes(quint32 seed, int n)
{
    QRandomGenerator random(seed);
    QByteArray out(n, '\0');
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

// A container whose head and ciphertext were changed and then tagged again with the real tag key,
// as someone holding the keys could do: only the checks behind the tag stand in the way.
QByteArray retagged(QByteArray container)
{
    // The last 32 bytes are the old tag; the new one covers everything in front of it, head
    // included.
    const QByteArray tagged = container.left(container.size() - 32);
    return tagged + referenceHmac(packTestKeys().tagKey, tagged);
}

// Counter blocks 00 01 02 ... 0F: the random source hands out the byte in the top 8 bits.
void useCountingRandomSource()
{
    // n lives inside the lambda and keeps counting between calls. After 16 draws it wraps to 0, so
    // two packs in a row would get the same counter block.
    setPackRandomSource([n = 0u]() mutable { return (n++ % 16) << 24; });
}

} // namespace

// Qt Test runs the slots in the order declared here and feeds each test from the slot of the same
// name ending in _data, if there is one.
class TestPackContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void structureAgainstReference_data();
    void structureAgainstReference();
    void roundTrip_data();
    void roundTrip();
    void packingsDiffer();
    void emptyPayload();
    void alteredContainerIsTampered();
    void keySlice_data();
    void keySlice();
    void hostileContent_data();
    void hostileContent();
    void plainLengthOfShortBuffer();
    void unusableKeysFailClearly_data();
    void unusableKeysFailClearly();
    void files();
    void failedPackKeepsOldFile();
    void headeredFile_data();
    void headeredFile();
    void headerTooBig();
    void keysFromSettings();
    void packTravelsBetweenInstallations_data();
    void packTravelsBetweenInstallations();
};

// Needed besides init: Qt Test calls a _data slot before the init of its first row, and
// hostileContent_data already packs a container there.
void TestPackContainer::initTestCase()
{
    setPackKeys(packTestKeys());
}

// Runs before each row. Tests such as keySlice and failedPackKeepsOldFile swap the keys, and the
// counting random source would otherwise stay installed and make the two counters in
// packingsDiffer equal.
void TestPackContainer::init()
{
    setPackKeys(packTestKeys());
    setPackRandomSource({});
}

// Drops a counting source that the last test may have left behind.
void TestPackContainer::cleanupTestCase()
{
    setPackRandomSource({});
}

void TestPackContainer::structureAgainstReference_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("short text") << QByteArray("hello, pack");
    QTest::newRow("compressible") << QByteArray("0123456789").repeated(1000);
    QTest::newRow("random") << randomBytes(7, 5000);
}

// Takes a container apart by its offsets and rebuilds tag and payload without the unpacking code,
// so an error made the same way in packing and unpacking cannot hide.
void TestPackContainer::structureAgainstReference()
{
    QFETCH(QByteArray, payload);
    useCountingRandomSource();
    const QByteArray packed = packBytes(payload);
    const QByteArray counter = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

    // The smallest container: 24 bytes of head, a block of one byte and 32 bytes of tag.
    QVERIFY(packed.size() >= 57);
    QCOMPARE(packed.left(4).toHex(), QByteArray("4b410100"));
    QCOMPARE(qFromLittleEndian<quint32>(packed.constData() + 4), quint32(payload.size()));
    QCOMPARE(packed.mid(8, 16).toHex(), counter.toHex());
    // What is left after head and tag: 56 = 4 + 4 + 16 + 32.
    const int compressedLength = int(packed.size()) - 56;
    QCOMPARE(packed.right(32).toHex(),
             referenceHmac(packTestKeys().tagKey, packed.left(24 + compressedLength)).toHex());

    // Only the first 16 bytes of the cipher key take part, as AES-128 needs; keySlice checks the
    // same from the other side.
    const QByteArray block = referenceCtr(packTestKeys().cipherKey.left(16), counter, packed.mid(24, compressedLength));
    QByteArray decoded(payload.size(), '\0');
    // LZ4 returns the number of decoded bytes, or a negative value for a malformed block, so
    // comparing with the payload size covers both.
    QCOMPARE(LZ4_decompress_safe(block.constData(), decoded.data(), int(block.size()), int(decoded.size())),
             int(payload.size()));
    QCOMPARE(decoded, payload);
}

void TestPackContainer::roundTrip_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("one byte") << QByteArray("x");
    // The explicit 5 is needed because the constructor would otherwise stop at the first zero
    // byte.
    QTest::newRow("zero bytes inside") << QByteArray("a\0b\0c", 5);
    QTest::newRow("one block") << randomBytes(1, 16);
    QTest::newRow("block and a bit") << randomBytes(2, 17);
    QTest::newRow("100 kB random") << randomBytes(3, 100000);
}

void TestPackContainer::roundTrip()
{
    QFETCH(QByteArray, payload);
    QByteArray packed = packBytes(payload);
    QVERIFY(!packed.isEmpty());
    QCOMPARE(packedPlainLength(bytes(packed), std::uint32_t(packed.size())), std::int32_t(payload.size()));
    // packedBound is an upper limit for sizing a buffer, not the exact size, hence the comparison
    // with <=.
    QVERIFY(packed.size() <= packedBound(bytes(payload), std::uint32_t(payload.size())));
    QCOMPARE(unpackBytes(packed), payload);
}

// The same payload compresses to the same block, so the sizes agree; the fresh counter alone
// changes the ciphertext and, through it, the tag.
void TestPackContainer::packingsDiffer()
{
    const QByteArray payload("the same payload twice");
    QByteArray first = packBytes(payload);
    QByteArray second = packBytes(payload);
    QCOMPARE(first.size(), second.size());
    QVERIFY(first.mid(8, 16) != second.mid(8, 16));
    QVERIFY(first.mid(24, first.size() - 56) != second.mid(24, second.size() - 56));
    QVERIFY(first.right(32) != second.right(32));
    QCOMPARE(unpackBytes(first), payload);
    QCOMPARE(unpackBytes(second), payload);
}

void TestPackContainer::emptyPayload()
{
    QByteArray packed = packBytes(QByteArray());
    // Nothing compresses to a block of one byte, so even an empty payload gives 56 + 1 bytes.
    QCOMPARE(packed.size(), 57);
    QVERIFY(verifyPackedTag(bytes(packed), 57));

    // unpackBuffer gets a writable pointer, so it works on a copy and packed stays intact for the
    // check below.
    QByteArray copy = packed;
    std::uint8_t out[1];
    QCOMPARE(unpackBuffer(bytes(copy), 57, out, 0), 0);

    // An empty result is also what unpackBytes gives on failure. The file functions below tell the
    // two apart through ok.
    QVERIFY(unpackBytes(packed).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("empty.pack");
    QVERIFY(packFile(path, QByteArray()));
    const UnpackedFile unpacked = unpackFile(path);
    QVERIFY(unpacked.ok);
    QVERIFY(unpacked.payload.isEmpty());
}

// Tries each single-bit change, each shorter length and one extra byte. ignoreMessage does more
// than silence the log: Qt Test fails the test if the announced message does not appear, so each
// attempt also proves which check refused it.
void TestPackContainer::alteredContainerIsTampered()
{
    const QByteArray packed = packBytes(QByteArray("abcdefgh"));
    const QByteArray tampered("Attemping to open a tampered with string");
    for (int i = 0; i < packed.size() * 8; ++i) {
        QByteArray flipped = packed;
        // i counts bits: i = 13 is bit 5 of byte 1, flipped with the mask 0x20.
        flipped[i / 8] = char(flipped[i / 8] ^ (1 << (i % 8)));
        const QByteArray before = flipped;
        QTest::ignoreMessage(QtInfoMsg, tampered.constData());
        QVERIFY2(unpackBytes(flipped).isEmpty(), qPrintable(QString("bit %1").arg(i)));
        // Nothing is deciphered before the tag holds.
        QCOMPARE(flipped, before);
    }
    // Starts at 0, so lengths too short to hold a head or a tag are covered as well.
    for (int length = 0; length < packed.size(); ++length) {
        QByteArray truncated = packed.left(length);
        QTest::ignoreMessage(QtInfoMsg, tampered.constData());
        QVERIFY(unpackBytes(truncated).isEmpty());
    }
    QByteArray extended = packed + '\0';
    QTest::ignoreMessage(QtInfoMsg, tampered.constData());
    QVERIFY(unpackBytes(extended).isEmpty());
}

// An index of -1 leaves that key alone. Characters 17 to 32 of the cipher key have no influence,
// while the tag key counts from its first to its last character.
void TestPackContainer::keySlice_data()
{
    QTest::addColumn<int>("cipherIndex");
    QTest::addColumn<int>("tagIndex");
    QTest::addColumn<bool>("unpacks");
    QTest::newRow("cipher key, last character") << 31 << -1 << true;
    QTest::newRow("cipher key, 17th character") << 16 << -1 << true;
    QTest::newRow("cipher key, 16th character") << 15 << -1 << false;
    QTest::newRow("cipher key, first character") << 0 << -1 << false;
    QTest::newRow("tag key, first character") << -1 << 0 << false;
    QTest::newRow("tag key, last character") << -1 << 31 << false;
}

void TestPackContainer::keySlice()
{
    QFETCH(int, cipherIndex);
    QFETCH(int, tagIndex);
    QFETCH(bool, unpacks);
    const QByteArray payload = QByteArray("a payload long enough to fill a few cipher blocks ").repeated(4);
    // A fixed counter makes the noise from a wrong cipher key repeatable from run to run.
    useCountingRandomSource();
    QByteArray packed = packBytes(payload);

    // Packed with the normal keys above, then opened with a copy in which one bit of one character
    // differs.
    PackKeys other = packTestKeys();
    if (cipherIndex >= 0)
        other.cipherKey[cipherIndex] = char(other.cipherKey[cipherIndex] ^ 0x01);
    if (tagIndex >= 0)
        other.tagKey[tagIndex] = char(other.tagKey[tagIndex] ^ 0x01);
    setPackKeys(other);

    // The tag is checked first, so a wrong tag key is reported as tampering, whereas a wrong
    // cipher key passes the tag and fails in the decoder. The number in that message may lack a
    // minus sign, since noise can also decode to a wrong length.
    if (tagIndex >= 0)
        QTest::ignoreMessage(QtInfoMsg, "Attemping to open a tampered with string");
    else if (!unpacks)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Failed to unpack string -?\\d+$"));
    const QByteArray result = unpackBytes(packed);
    // A wrong cipher key deciphers to noise: the decoder refuses it, or at best gives other bytes.
    QCOMPARE(result == payload, unpacks);
    if (!unpacks)
        QVERIFY(result.isEmpty() || result != payload);
}

// Containers with a matching tag and a bad inside. Each row goes through retagged, so the tag fits
// packTestKeys whichever tag key an earlier test left set when this slot packs.
void TestPackContainer::hostileContent_data()
{
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<QString>("message");
    const QByteArray packed = packBytes(QByteArray("0123456789abcdef").repeated(16));
    const int blockLength = int(packed.size()) - 56;
    // Overwrites the plain length at offset 4 in a copy and tags it again; the block itself stays
    // valid.
    auto withLength = [&](quint32 length) {
        QByteArray c = packed;
        qToLittleEndian<quint32>(length, c.data() + 4);
        return retagged(c);
    };
    const QString minusOne = "^Failed to unpack string -1$";
    QTest::newRow("length 2^31") << withLength(0x80000000u) << minusOne;
    QTest::newRow("length 2^32-1") << withLength(0xFFFFFFFFu) << minusOne;
    QTest::newRow("length above the cap") << withLength(packMaxPlainLength + 1) << minusOne;
    // An LZ4 block cannot grow to more than about 255 times its size, so one byte above that is
    // refused: a block of 30 bytes would give 30 * 255 + 1 = 7651.
    QTest::newRow("length beyond LZ4's ratio") << withLength(quint32(blockLength) * 255 + 1) << minusOne;
    // The block really holds 256 bytes, so with room for 10 the decoder stops with an error code
    // of its own rather than the fixed -1 of the checks before it.
    QTest::newRow("length too short") << withLength(10) << "^Failed to unpack string -\\d+$";

    QByteArray badMagic = packed;
    badMagic[2] = 0x02;
    QTest::newRow("wrong magic") << retagged(badMagic) << minusOne;

    QByteArray garbled = packed;
    // In CTR mode a flipped ciphertext bit flips the same plain bit, so the decoder receives the
    // block with 0x5A XORed into each byte.
    for (int i = 24; i < 24 + blockLength; ++i)
        garbled[i] = char(garbled[i] ^ 0x5A);
    QTest::newRow("garbled block") << retagged(garbled) << "^Failed to unpack string -?\\d+$";

    // Head, one block byte and 32 bytes that retagged throws away and replaces with a fitting tag.
    QByteArray minimal = packed.left(57);
    QTest::newRow("one-byte block") << retagged(minimal) << "^Failed to unpack string -?\\d+$";
}

void TestPackContainer::hostileContent()
{
    QFETCH(QByteArray, container);
    QFETCH(QString, message);
    // Proves that the tag holds, so the refusal below comes from a later check.
    QVERIFY(verifyPackedTag(bytes(container), std::uint32_t(container.size())));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(message));
    QVERIFY(unpackBytes(container).isEmpty());
}

// 56 bytes leave no room for a block and give -1; one more byte makes the length field readable,
// here 0. The tag bytes are plain zeros, so this function reads the length without checking the
// tag.
void TestPackContainer::plainLengthOfShortBuffer()
{
    QByteArray buffer(56, '\0');
    buffer.replace(0, 4, QByteArray::fromHex("4b410100"));
    QCOMPARE(packedPlainLength(bytes(buffer), 56), -1);
    buffer.append('\0');
    QCOMPARE(packedPlainLength(bytes(buffer), 57), 0);
}

void TestPackContainer::unusableKeysFailClearly_data()
{
    QTest::addColumn<QByteArray>("cipherKey");
    QTest::addColumn<QByteArray>("tagKey");
    QTest::newRow("both empty") << QByteArray() << QByteArray();
    QTest::newRow("empty cipher key") << QByteArray() << packTestKeys().tagKey;
    // 15 characters, one fewer than the 16 the cipher takes.
    QTest::newRow("cipher key under 16") << QByteArray("fifteen chars..") << packTestKeys().tagKey;
    QTest::newRow("empty tag key") << packTestKeys().cipherKey << QByteArray();
}

void TestPackContainer::unusableKeysFailClearly()
{
    QFETCH(QByteArray, cipherKey);
    QFETCH(QByteArray, tagKey);
    // Packed while the normal keys are still set, so that unpacking later fails because of the
    // keys and not the container.
    QByteArray packed = packBytes("kept safe");
    setPackKeys({cipherKey, tagKey});
    const QRegularExpression notConfigured("^Pack container keys are not configured");

    // Two messages per call: the reason first, then the general failure of the operation.
    QTest::ignoreMessage(QtInfoMsg, notConfigured);
    QTest::ignoreMessage(QtInfoMsg, "Failed to package as string");
    QVERIFY(packBytes("payload").isEmpty());

    QTest::ignoreMessage(QtInfoMsg, notConfigured);
    QTest::ignoreMessage(QtInfoMsg, "Attemping to open a tampered with string");
    QVERIFY(unpackBytes(packed).isEmpty());
}

void TestPackContainer::files()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.pack");
    const QByteArray payload = randomBytes(11, 3000);

    QVERIFY(packFile(path, payload));
    const UnpackedFile unpacked = unpackFile(path);
    QVERIFY(unpacked.ok);
    QCOMPARE(unpacked.payload, payload);

    const UnpackedFile missing = unpackFile(dir.filePath("missing"));
    QVERIFY(!missing.ok);
    QVERIFY(missing.payload.isEmpty());
    // Missing folders are not created; packing into one fails.
    QVERIFY(!packFile(dir.filePath("no/such/folder/file"), payload));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Cuts the last byte of the tag. The message then speaks of a file where unpackBytes speaks of
    // a string.
    file.resize(file.size() - 1);
    file.close();
    QTest::ignoreMessage(QtInfoMsg, "Attemping to open a tampered with file");
    QVERIFY(!unpackFile(path).ok);
}

// Packing has to fail before the old file is touched, otherwise a key problem would destroy a good
// file.
void TestPackContainer::failedPackKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.pack");
    QVERIFY(packFile(path, "first"));
    setPackKeys({});
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Pack container keys are not configured"));
    QTest::ignoreMessage(QtInfoMsg, "Failed to package config");
    QVERIFY(!packFile(path, "second"));
    // The old file was sealed with these keys, so they have to return before it can be read.
    setPackKeys(packTestKeys());
    QCOMPARE(unpackFile(path).payload, QByteArray("first"));
}

// storedHeader is what comes back after reading. Headers are kept in Latin-1: the snowman has no
// place there and turns into a question mark, while é survives.
void TestPackContainer::headeredFile_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("storedHeader");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("short header") << "kamtc 1"
                                  << "kamtc 1" << QByteArray("setup bytes");
    QTest::newRow("empty payload") << "kamtc 1"
                                   << "kamtc 1" << QByteArray();
    QTest::newRow("1024 characters") << QString(1024, 'h') << QString(1024, 'h') << QByteArray("p");
    QTest::newRow("outside Latin-1") << QString::fromUtf8("snow \u2603 é") << QString::fromUtf8("snow ? é")
                                     << QByteArray("p");
}

void TestPackContainer::headeredFile()
{
    QFETCH(QString, header);
    QFETCH(QString, storedHeader);
    QFETCH(QByteArray, payload);
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.kamtc");
    QVERIFY(packWithHeader(path, header, payload));
    const HeaderedFile read = readHeaderedFile(path);
    QVERIFY(read.ok);
    QCOMPARE(read.header, storedHeader);
    QCOMPARE(read.payload, payload);
    // The header fills a fixed field of 1024 bytes inside the sealed payload, whatever its length:
    // "kamtc 1" with 11 payload bytes unpacks to 1035. Reading it back strips the filler again.
    QCOMPARE(unpackFile(path).payload.size(), 1024 + payload.size());
}

void TestPackContainer::headerTooBig()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.kamtc");
    QTest::ignoreMessage(QtInfoMsg, "Header too big");
    // One character over the 1024 that headeredFile still accepts. The refusal comes before
    // anything is written, so no file appears.
    QVERIFY(!packWithHeader(path, QString(1025, 'h'), "p"));
    QVERIFY(!QFile::exists(path));
    const HeaderedFile read = readHeaderedFile(path);
    QVERIFY(!read.ok);
    QVERIFY(read.header.isEmpty());
}

void TestPackContainer::keysFromSettings()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    // A fresh settings file has no keys, so both fall back to those from the build.
    QCOMPARE(packKeysFromSettings(settings).cipherKey, packKeysFromBuild().cipherKey);
    QCOMPARE(packKeysFromSettings(settings).tagKey, packKeysFromBuild().tagKey);

    settings.setValue(packCipherKeySetting, "a cipher key from the settings!!");
    // An empty value counts as not set. Each key falls back by itself: the cipher key comes from
    // the settings while the tag key stays that of the build.
    settings.setValue(packTagKeySetting, QString());
    const PackKeys keys = packKeysFromSettings(settings);
    QCOMPARE(keys.cipherKey, QByteArray("a cipher key from the settings!!"));
    QCOMPARE(keys.tagKey, packKeysFromBuild().tagKey);
}

// Empty writer keys mean the setting is not written at all, so writer and reader share the build's
// keys and the pack opens.
void TestPackContainer::packTravelsBetweenInstallations_data()
{
    QTest::addColumn<QString>("writerCipherKey");
    QTest::addColumn<QString>("writerTagKey");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message"); // what the failed open logs
    QTest::newRow("default keys") << QString() << QString() << true << QString();
    // The tag holds, but the block deciphers to noise that does not decode.
    QTest::newRow("overridden cipher key")
        << "a deployment's own cipher key!!!" << QString() << false << "^Failed to unpack file -?\\d+$";
    QTest::newRow("overridden tag key") << QString() << "a deployment's own tag key 32byt" << false
                                        << "^Attemping to open a tampered with file$";
}

// Each installation reads its keys from its own settings store; the reader's store is fresh.
void TestPackContainer::packTravelsBetweenInstallations()
{
    QFETCH(QString, writerCipherKey);
    QFETCH(QString, writerTagKey);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QSettings writerSettings(dir.filePath("writer.ini"), QSettings::IniFormat);
    if (!writerCipherKey.isEmpty())
        writerSettings.setValue(packCipherKeySetting, writerCipherKey);
    if (!writerTagKey.isEmpty())
        writerSettings.setValue(packTagKeySetting, writerTagKey);
    // Stands for the writing installation; the keys are replaced by the reader's after the file is
    // written, since one process holds one set at a time.
    setPackKeys(packKeysFromSettings(writerSettings));
    const QString path = dir.filePath("setup.pack");
    QVERIFY(packFile(path, "a setup from another installation"));

    const QSettings readerSettings(dir.filePath("reader.ini"), QSettings::IniFormat);
    setPackKeys(packKeysFromSettings(readerSettings));
    if (!opens)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(message));
    const UnpackedFile read = unpackFile(path);
    QCOMPARE(read.ok, opens);
    // A refused file must hand out no bytes, not even a partly decoded payload.
    QCOMPARE(read.payload, opens ? QByteArray("a setup from another installation") : QByteArray());
}

QTEST_GUILESS_MAIN(TestPackContainer)
#include "tst_packcontainer.moc"
