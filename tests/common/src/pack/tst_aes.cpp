/*
 * Checks AES-128 key expansion, single blocks and the ECB, CBC and CTR modes against fixed vectors
 * and against OpenSSL. Mode tests mostly go through ourCipher, which builds a new context and
 * feeds it the data in one or two parts, while openSslCipher gives the reference result. The _data
 * slots supply rows of modes, lengths, seeds and counters, and the random inputs come from seeded
 * generators, so a failing row can be run again with the same bytes. Other tests drive a context
 * directly to look at its state after a call. The code chosen with aesUseCode outlasts a single
 * call, so the test that changes it sets it again on leaving.
 */
#include "aes.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

#include <openssl/evp.h>

#include <cstring>

namespace {

enum class Mode {
    Ecb,
    Cbc,
    Ctr
};

// The non-const data() detaches a shared array first, so ciphering a copy in place leaves the
// array it was copied from unchanged.
std::uint8_t *bytes(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

// Temporaries such as bytes(hex(...)) bind to this overload; the pointer is valid only until the
// end of the full expression, so it may be passed to a call but not kept.
const std::uint8_t *bytes(const QByteArray &array)
{
    return reinterpret_cast<const std::uint8_t *>(array.constData());
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Runs our implementation over the whole buffer in one call (ECB block by block, as it has no chaining).
QByteArray ourCipher(Mode mode, bool encrypt, const QByteArray &key, const QByteArray &iv, QByteArray data,
                     int firstCallLength = -1)
{
    AesContext ctx;
    // An empty iv selects the setup without one, which is enough for ECB; CBC and CTR callers must
    // pass 16 bytes.
    if (iv.isEmpty())
        aesInit(ctx, bytes(key));
    else
        aesInitWithIv(ctx, bytes(key), bytes(iv));
    auto run = [&](std::uint8_t *p, std::size_t n) {
        switch (mode) {
        case Mode::Ecb:
            // Only whole blocks are processed, so a shorter remainder at the end would stay as it
            // was.
            for (std::size_t off = 0; off + aesBlockSize <= n; off += aesBlockSize)
                encrypt ? aesEcbEncrypt(ctx, p + off) : aesEcbDecrypt(ctx, p + off);
            break;
        case Mode::Cbc:
            encrypt ? aesCbcEncrypt(ctx, p, n) : aesCbcDecrypt(ctx, p, n);
            break;
        case Mode::Ctr:
            // CTR XORs the data with a keystream, so the same call encrypts and decrypts and the
            // encrypt flag has no effect here.
            aesCtrXcrypt(ctx, p, n);
            break;
        }
    };
    const std::size_t total = std::size_t(data.size());
    // A negative firstCallLength puts everything in the first run and leaves the second with
    // length 0, which must therefore change nothing. Otherwise it must not exceed the data size,
    // because total - first is unsigned and would wrap. With 64 bytes and 16, the runs take 16 and
    // 48 bytes on the same context.
    const std::size_t first = firstCallLength < 0 ? total : std::size_t(firstCallLength);
    run(bytes(data), first);
    run(bytes(data) + first, total - first);
    return data;
}

QByteArray openSslCipher(Mode mode, bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    const EVP_CIPHER *cipher = mode == Mode::Ecb ? EVP_aes_128_ecb()
        : mode == Mode::Cbc                      ? EVP_aes_128_cbc()
                                                 : EVP_aes_128_ctr();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // One block more than the input, as EVP may need that much room; the array is cut to the real
    // length at the end.
    QByteArray out(data.size() + 16, '\0');
    int written = 0, finalWritten = 0;
    EVP_CipherInit_ex(ctx, cipher, nullptr, bytes(key), iv.isEmpty() ? nullptr : bytes(iv), encrypt ? 1 : 0);
    // Without this, encrypting 16 bytes in ECB or CBC would give 32, and the result could not be
    // compared with ours. With padding off, those two modes need input in whole blocks; CTR takes
    // any length.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, bytes(out), &written, bytes(data), int(data.size()));
    EVP_CipherFinal_ex(ctx, bytes(out) + written, &finalWritten);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(written + finalWritten);
    return out;
}

// The bytes depend on the generator's state, so the order in which a test draws its key, counter
// and text is part of what a seed reproduces. The bound is exclusive, giving values 0 to 255.
QByteArray randomBytes(QRandomGenerator &random, int n)
{
    QByteArray out(n, '\0');
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

} // namespace

// Lets the enum travel through a test table column and QFETCH; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(AesCode)

class TestAes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
    // for the slot of the same name, which then runs once per row.
    void keyExpansion();
    void blockCipher_data();
    void blockCipher();
    void modes_data();
    void modes();
    void againstOpenSsl_data();
    void againstOpenSsl();
    void ctrCallBoundaries();
    void ctrCounterCarry_data();
    void ctrCounterCarry();
    void zeroLengthChangesNothing();
    void cbcLeavesPartialBlock();
    void ctrCodesAgree_data();
    void ctrCodesAgree();
};

void TestAes::keyExpansion()
{
    std::uint8_t roundKeys[aesRoundKeysSize];
    aesExpandKey(roundKeys, bytes(hex("2b7e151628aed2a6abf7158809cf4f3c")));
    const QByteArray expanded(reinterpret_cast<const char *>(roundKeys), int(aesRoundKeysSize));
    QCOMPARE(expanded.left(16), hex("2b7e151628aed2a6abf7158809cf4f3c"));
    QCOMPARE(expanded.mid(16, 16), hex("a0fafe1788542cb123a339392a6c7605"));
    // Round key n starts at byte 16 * n, so offset 96 is round key 6; the last 16 bytes are the
    // final round key.
    QCOMPARE(expanded.mid(96, 16), hex("6d88a37a110b3efddbf98641ca0093fd"));
    QCOMPARE(expanded.right(16), hex("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

void TestAes::blockCipher_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("cipher example") << hex("2b7e151628aed2a6abf7158809cf4f3c")
                                    << hex("3243f6a8885a308d313198a2e0370734")
                                    << hex("3925841d02dc09fbdc118597196a0b32");
    QTest::newRow("AES-128 example vector")
        << hex("000102030405060708090a0b0c0d0e0f") << hex("00112233445566778899aabbccddeeff")
        << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
}

void TestAes::blockCipher()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    AesContext ctx;
    aesInit(ctx, bytes(key));
    QByteArray block = plain;
    aesEncryptBlock(bytes(block), ctx);
    QCOMPARE(block.toHex(), cipher.toHex());
    // Decrypts the block just encrypted, with the same context, so one key setup must serve both
    // directions.
    aesDecryptBlock(bytes(block), ctx);
    QCOMPARE(block.toHex(), plain.toHex());
}

void TestAes::modes_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("ECB") << Mode::Ecb << QByteArray()
                         << hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                                "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
    QTest::newRow("CBC") << Mode::Cbc << hex("000102030405060708090a0b0c0d0e0f")
                         << hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    QTest::newRow("CTR") << Mode::Ctr << hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
                         << hex("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                                "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
}

void TestAes::modes()
{
    QFETCH(Mode, mode);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, cipher);
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

    QCOMPARE(ourCipher(mode, true, key, iv, plain).toHex(), cipher.toHex());
    QCOMPARE(ourCipher(mode, false, key, iv, cipher).toHex(), plain.toHex());
    // The context carries the chain and the counter from one call to the next on block boundaries.
    QCOMPARE(ourCipher(mode, true, key, iv, plain, 32).toHex(), cipher.toHex());
    // The second call starts at byte 16 and must take its chaining block or counter from the
    // context, since the iv is given only once.
    QCOMPARE(ourCipher(mode, false, key, iv, cipher, 16).toHex(), plain.toHex());
}

void TestAes::againstOpenSsl_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint32>("seed");
    // ECB and CBC lengths are multiples of 16, as openSslCipher runs without padding; the CTR
    // lengths also end inside a block.
    const struct
    {
        const char *name;
        Mode mode;
        int length;
    } rows[] = {
        {"ECB 1 block", Mode::Ecb, 16},     {"ECB 64 blocks", Mode::Ecb, 1024},  {"CBC 1 block", Mode::Cbc, 16},
        {"CBC 64 blocks", Mode::Cbc, 1024}, {"CTR 1 byte", Mode::Ctr, 1},        {"CTR 15 bytes", Mode::Ctr, 15},
        {"CTR 17 bytes", Mode::Ctr, 17},    {"CTR 1000 bytes", Mode::Ctr, 1000}, {"CTR 65537 bytes", Mode::Ctr, 65537}};
    quint32 seed = 1;
    for (const auto &row : rows) {
        // The seed keeps counting across rows, from 1 to 36, so each row gets four consecutive
        // values and its key 3 always has a seed divisible by 4, which againstOpenSsl uses to pick
        // the carrying counter.
        for (int i = 0; i < 4; ++i, ++seed)
            QTest::addRow("%s, key %d", row.name, i) << row.mode << row.length << seed;
    }
}

void TestAes::againstOpenSsl()
{
    QFETCH(Mode, mode);
    QFETCH(int, length);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QByteArray key = randomBytes(random, 16);
    // ECB draws no iv, and its empty array also makes both cipher helpers set up without one.
    QByteArray iv = mode == Mode::Ecb ? QByteArray() : randomBytes(random, 16);
    if (seed % 4 == 0 && mode == Mode::Ctr)
        iv.replace(12, 4, QByteArray(4, '\xff')); // a counter that carries past its low word
    const QByteArray plain = randomBytes(random, length);

    const QByteArray ours = ourCipher(mode, true, key, iv, plain);
    QCOMPARE(ours.toHex(), openSslCipher(mode, true, key, iv, plain).toHex());
    QCOMPARE(ourCipher(mode, false, key, iv, ours).toHex(), plain.toHex());
}

void TestAes::ctrCallBoundaries()
{
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray plain = QByteArray("twenty bytes of text");
    QCOMPARE(plain.size(), 20);

    const QByteArray whole = ourCipher(Mode::Ctr, true, key, iv, plain);
    QCOMPARE(ourCipher(Mode::Ctr, true, key, iv, plain, 16), whole);
    // A call that ends inside a keystream block throws the rest of it away.
    const QByteArray halves = ourCipher(Mode::Ctr, true, key, iv, plain, 10);
    QCOMPARE(halves.left(10), whole.left(10));
    QVERIFY(halves.mid(10) != whole.mid(10));
}

void TestAes::ctrCounterCarry_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("low byte") << hex("000102030405060708090a0b0c0d0e0f") << hex("000102030405060708090a0b0c0d0e10");
    // The counter is one 16-byte big-endian number: adding 1 to ...0c0dffff clears the last two
    // bytes and raises 0d to 0e.
    QTest::newRow("two bytes carry") << hex("000102030405060708090a0b0c0dffff")
                                     << hex("000102030405060708090a0b0c0e0000");
    QTest::newRow("all ones wrap") << hex("ffffffffffffffffffffffffffffffff")
                                   << hex("00000000000000000000000000000000");
}

void TestAes::ctrCounterCarry()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    AesContext ctx;
    aesInitWithIv(ctx, bytes(hex("000102030405060708090a0b0c0d0e0f")), bytes(before));
    // Three bytes are less than a block, yet the block has been begun, so the counter must move on
    // by exactly one.
    QByteArray data(3, 'x');
    aesCtrXcrypt(ctx, bytes(data), std::size_t(data.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ctx.iv), 16).toHex(), after.toHex());
}

void TestAes::zeroLengthChangesNothing()
{
    AesContext ctx;
    aesInitWithIv(ctx, bytes(hex("2b7e151628aed2a6abf7158809cf4f3c")), bytes(hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")));
    const AesContext before = ctx;
    // The bytes not listed are zero, so the checks below look at one given byte and one filled
    // byte.
    std::uint8_t buffer[16] = {1, 2, 3};
    aesCtrXcrypt(ctx, buffer, 0);
    aesCbcEncrypt(ctx, buffer, 0);
    aesCbcDecrypt(ctx, buffer, 0);
    QCOMPARE(std::memcmp(&before, &ctx, sizeof ctx), 0);
    QCOMPARE(buffer[0], std::uint8_t(1));
    QCOMPARE(buffer[3], std::uint8_t(0));
}

void TestAes::cbcLeavesPartialBlock()
{
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a") + QByteArray("tail");
    // 20 bytes go in: the first 16 are encrypted and the four of the tail must come back as plain
    // text.
    const QByteArray out = ourCipher(Mode::Cbc, true, key, iv, plain);
    QCOMPARE(out.left(16).toHex(), QByteArray("7649abac8119b246cee98e9b12e9197d"));
    QCOMPARE(out.mid(16), QByteArray("tail"));
}

// CTR on the AES instructions and on the portable code: the same bytes as OpenSSL and the same
// counter afterwards, on the standard vector and on random keys, counters and lengths around the
// eight-block stride of the instruction code, through counters that carry and wrap.
void TestAes::ctrCodesAgree_data()
{
    QTest::addColumn<AesCode>("code");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("counter");
    QTest::addColumn<int>("firstCall");
    const QByteArray random16; // empty: a random counter
    // The low eight bytes reach their maximum at the third block, so the fourth needs a carry into
    // the upper half, inside the first eight-block stride. 200 bytes begin 13 blocks, which leaves
    // the low half at 0a.
    const QByteArray lowWordCarry = hex("0123456789abcdeffffffffffffffffd");
    const QByteArray wrap = hex("fffffffffffffffffffffffffffffffe");
    for (AesCode code : {AesCode::Portable, AesCode::Instructions}) {
        const char *name = code == AesCode::Portable ? "portable" : "instructions";
        // Length -1 marks the row that keeps the fixed key and text; the last -1 means a single
        // call.
        QTest::addRow("%s, standard vector", name) << code << -1 << hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff") << -1;
        // Eight blocks are 128 bytes, so 127, 128 and 129 sit around one stride and 143 leaves 15
        // bytes after it.
        for (int length : {1, 15, 16, 17, 48, 64, 100, 127, 128, 129, 143, 1000, 65537})
            QTest::addRow("%s, %d bytes", name, length) << code << length << random16 << -1;
        QTest::addRow("%s, low word carries", name) << code << 200 << lowWordCarry << -1;
        QTest::addRow("%s, counter wraps", name) << code << 200 << wrap << -1;
        // 144 is nine whole blocks, so no keystream is lost at the split, and both parts, 144 and
        // 156 bytes, are longer than one stride.
        QTest::addRow("%s, two calls", name) << code << 300 << random16 << 144;
    }
}

void TestAes::ctrCodesAgree()
{
    QFETCH(AesCode, code);
    QFETCH(int, length);
    QFETCH(QByteArray, counter);
    QFETCH(int, firstCall);
    if (!aesUseCode(code))
        QSKIP("this processor has no AES instructions");
    // A failed QCOMPARE returns from the function at once, so a destructor does the resetting. It
    // picks the instructions if the processor has them and the portable code otherwise, whatever
    // was selected before.
    struct Restore
    {
        ~Restore() { aesUseCode(aesHasInstructions() ? AesCode::Instructions : AesCode::Portable); }
    } restore;

    // The code is left out of the seed, so the portable and instruction rows of one length get the
    // same inputs. Length 300 with a first call of 144 gives 300 * 7919 + 145 = 2375845; the -1
    // values simply wrap as unsigned numbers.
    QRandomGenerator random(quint32(length) * 7919u + quint32(firstCall + 1));
    QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    if (length >= 0) {
        key = randomBytes(random, 16);
        plain = randomBytes(random, length);
    }
    // Drawn after key and text, so the two rows with a fixed counter and length 200 share both of
    // those.
    const QByteArray iv = counter.isEmpty() ? randomBytes(random, 16) : counter;
    const QByteArray expected = openSslCipher(Mode::Ctr, true, key, iv, plain);
    if (length < 0)
        QCOMPARE(expected.toHex(),
                 QByteArray("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                            "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"));
    QCOMPARE(ourCipher(Mode::Ctr, true, key, iv, plain, firstCall).toHex(), expected.toHex());

    // The counter moves on by one for every block begun, whichever code ran.
    AesContext ctx;
    aesInitWithIv(ctx, bytes(key), bytes(iv));
    QByteArray data = plain;
    aesCtrXcrypt(ctx, bytes(data), std::size_t(data.size()));
    AesContext portable;
    aesInitWithIv(portable, bytes(key), bytes(iv));
    QByteArray portableData = plain;
    // Must come after the run on ctx, which has to use the row's code; from here on the portable
    // code gives the reference counter and bytes.
    aesUseCode(AesCode::Portable);
    aesCtrXcrypt(portable, bytes(portableData), std::size_t(portableData.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ctx.iv), 16).toHex(),
             QByteArray(reinterpret_cast<const char *>(portable.iv), 16).toHex());
    QCOMPARE(data, portableData);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAes)
#include "tst_aes.moc"
