/*
 * Checks the SHA-2 HMAC functions in one-shot, incremental and signed-length form against the RFC
 * 4231 vectors and against OpenSSL's HMAC. A Variant value travels through the data tables and
 * becomes concrete calls in the switches of oneShot, incrementalTwice and openSsl, so a new
 * variant needs a branch in those three and in traits. Keys and messages are literals or come from
 * patterned, which makes a failing row repeat with the same bytes. The tests share no mutable
 * state, so their order does not matter.
 */
#include "hmac.h"

#include <QByteArray>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

enum class Variant {
    Sha224,
    Sha256,
    Sha384,
    Sha512
};

// Sizes are in bytes. blockSize is the longest key HMAC uses as it is, while a longer one is
// hashed first; macSize is the full length of the digest.
struct Traits
{
    const char *name;
    int blockSize;
    int macSize;
};

Traits traits(Variant v)
{
    switch (v) {
    case Variant::Sha224:
        return {"sha224", 64, 28};
    case Variant::Sha256:
        return {"sha256", 64, 32};
    // SHA-384 works on the 128-byte blocks of SHA-512 and differs in its shorter, 48-byte output,
    // so its key and padding edges are those of SHA-512.
    case Variant::Sha384:
        return {"sha384", 128, 48};
    case Variant::Sha512:
        return {"sha512", 128, 64};
    }
    // Reached only with a value outside the enum; the result then has a null name and zero sizes.
    return {};
}

const unsigned char *bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

// The functions under test count in 32 bits, so the array has to be shorter than 4 GiB for the
// cast to keep its length.
uint32_t size(const QByteArray &a)
{
    return static_cast<uint32_t>(a.size());
}

// Computes the MAC in a single call and returns macSize bytes of it. macSize may be smaller than
// the digest, which is how truncated output is tested, but must lie between 0 and 64 because both
// the call and the returned copy use it as the length of out.
QByteArray oneShot(Variant v, const QByteArray &key, const QByteArray &message, int macSize)
{
    // 64 bytes hold the longest MAC, that of SHA-512. The zero fill gives a defined value to bytes
    // the call leaves unwritten, so they show up as zeros in a failed comparison.
    unsigned char out[64] = {};
    switch (v) {
    case Variant::Sha224:
        hmac_sha224(bytes(key), size(key), bytes(message), size(message), out, macSize);
        break;
    case Variant::Sha256:
        hmac_sha256(bytes(key), size(key), bytes(message), size(message), out, macSize);
        break;
    case Variant::Sha384:
        hmac_sha384(bytes(key), size(key), bytes(message), size(message), out, macSize);
        break;
    case Variant::Sha512:
        hmac_sha512(bytes(key), size(key), bytes(message), size(message), out, macSize);
        break;
    }
    return QByteArray(reinterpret_cast<char *>(out), macSize);
}

// The incremental interface of one variant: init once, then any number of update, final, reinit.
template<typename Ctx, void (*Init)(Ctx *, const unsigned char *, uint32_t), void (*Reinit)(Ctx *),
         void (*Update)(Ctx *, const unsigned char *, uint32_t), void (*Final)(Ctx *, unsigned char *, uint32_t)>
struct Incremental
{
    // MAC of `pieces` absorbed one by one, twice: the second time after reinit.
    static QPair<QByteArray, QByteArray> twice(const QByteArray &key, const QList<QByteArray> &pieces, int macSize)
    {
        // Left uninitialised on purpose of the interface: Init has to run before anything else
        // touches the context.
        Ctx ctx;
        Init(&ctx, bytes(key), size(key));
        QPair<QByteArray, QByteArray> result;
        // Walks over pointers to the two halves of the result, so both passes run the very same
        // code. Pass one starts from Init, pass two from the Reinit at the end of pass one; a
        // difference between the halves therefore points at Reinit.
        for (QByteArray *mac : {&result.first, &result.second}) {
            for (const QByteArray &piece : pieces)
                Update(&ctx, bytes(piece), size(piece));
            // Not zeroed, unlike the buffer in oneShot: with a macSize above the digest length,
            // the bytes past the digest are unspecified and the caller has to cut them off.
            unsigned char out[64];
            Final(&ctx, out, macSize);
            *mac = QByteArray(reinterpret_cast<char *>(out), macSize);
            // Brings the finished context back to its keyed start without passing the key again.
            // It also runs after the second pass, where nothing uses the context any more.
            Reinit(&ctx);
        }
        return result;
    }
};

// The context type and its four functions are template arguments, so the variant known at run time
// has to be mapped here to one of four instantiations. macSize must not exceed 64, the buffer size
// in twice.
QPair<QByteArray, QByteArray> incrementalTwice(Variant v, const QByteArray &key, const QList<QByteArray> &pieces,
                                               int macSize)
{
    switch (v) {
    case Variant::Sha224:
        return Incremental<hmac_sha224_ctx, hmac_sha224_init, hmac_sha224_reinit, hmac_sha224_update,
                           hmac_sha224_final>::twice(key, pieces, macSize);
    case Variant::Sha256:
        return Incremental<hmac_sha256_ctx, hmac_sha256_init, hmac_sha256_reinit, hmac_sha256_update,
                           hmac_sha256_final>::twice(key, pieces, macSize);
    case Variant::Sha384:
        return Incremental<hmac_sha384_ctx, hmac_sha384_init, hmac_sha384_reinit, hmac_sha384_update,
                           hmac_sha384_final>::twice(key, pieces, macSize);
    case Variant::Sha512:
        return Incremental<hmac_sha512_ctx, hmac_sha512_init, hmac_sha512_reinit, hmac_sha512_update,
                           hmac_sha512_final>::twice(key, pieces, macSize);
    }
    return {};
}

// The reference value: the full-length MAC as OpenSSL computes it. There is no length parameter,
// so callers that test a shortened MAC cut this result themselves.
QByteArray openSsl(Variant v, const QByteArray &key, const QByteArray &message)
{
    const EVP_MD *md = nullptr;
    switch (v) {
    case Variant::Sha224:
        md = EVP_sha224();
        break;
    case Variant::Sha256:
        md = EVP_sha256();
        break;
    case Variant::Sha384:
        md = EVP_sha384();
        break;
    case Variant::Sha512:
        md = EVP_sha512();
        break;
    }
    // EVP_MAX_MD_SIZE is OpenSSL's upper limit for a digest, so one buffer fits the four variants;
    // HMAC stores the real length in n.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // OpenSSL takes a null key pointer for "no key" differently from an empty one; give it a real pointer.
    static const unsigned char noKey = 0;
    HMAC(md, key.isEmpty() ? &noKey : bytes(key), key.size(), bytes(message), static_cast<size_t>(message.size()), out,
         &n);
    return QByteArray(reinterpret_cast<char *>(out), static_cast<int>(n));
}

// Repeatable filler bytes. 167 is odd, so the sequence runs through 256 different values before it
// repeats, and a skipped or swapped block changes the input. With seed 3 it starts 3, 170, 81: 2 *
// 167 + 3 = 337, and 337 & 0xff = 81.
QByteArray patterned(int length, int seed)
{
    QByteArray b(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        b[i] = static_cast<char>((i * 167 + seed) & 0xff);
    return b;
}

// The order matters: rfc4231_data uses one index for this array and for the hex column of a case,
// so both have to list SHA-224, 256, 384, 512.
constexpr Variant allVariants[] = {Variant::Sha224, Variant::Sha256, Variant::Sha384, Variant::Sha512};

} // namespace

// Lets Qt Test carry a Variant in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Variant)

class TestHmac : public QObject
{
    Q_OBJECT

private slots:
    // Seven cases times four variants give 28 rows. The expected text also sets the MAC length, so
    // a truncated vector needs no column of its own.
    void rfc4231_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expectedHex");

        struct Case
        {
            const char *name;
            QByteArray key;
            QByteArray message;
            // Lowercase, because rfc4231 compares it with the output of toHex, and in the order of
            // allVariants.
            const char *hex[4];
        };
        // The key of case 4 is the 25 bytes 0x01 to 0x19, built in a loop because they are all
        // different.
        QByteArray key4;
        for (int i = 1; i <= 25; ++i)
            key4.append(char(i));
        const Case cases[] = {
            {"1",
             QByteArray(20, '\x0b'),
             "Hi There",
             {"896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
              "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
              "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
              "be9d914eeb61f1702e696c203a126854"}},
            {"2",
             "Jefe",
             "what do ya want for nothing?",
             {"a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
              "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
              "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd"
              "caeab1a34d4a6b4b636e070a38bce737"}},
            {"3",
             QByteArray(20, '\xaa'),
             QByteArray(50, '\xdd'),
             {"7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
              "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
              "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
              "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807"
              "b946a337bee8942674278859e13292fb"}},
            {"4",
             key4,
             QByteArray(50, '\xcd'),
             {"6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
              "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
              "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
              "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063"
              "a5f19741120c4f2de2adebeb10a298dd"}},
            {"5 truncated",
             QByteArray(20, '\x0c'),
             "Test With Truncation",
             {"0e2aea68a90c8d37c988bcdb9fca6fa8", "a3b6167473100ee06e0c796c2955552b",
              "3abf34c3503b2a23a46efc619baef897", "415fad6271580a531d4179bc891d87a6"}},
            {"6 long key",
             QByteArray(131, '\xaa'),
             "Test Using Larger Than Block-Size Key - Hash Key First",
             {"95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
              "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
              "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52"
              "95e64f73f63f0aec8b915a985d786598"}},
            {"7 long key and data",
             QByteArray(131, '\xaa'),
             "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
             "to be hashed before being used by the HMAC algorithm.",
             {"3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
              "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
              "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
              "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15"
              "134676fb6de0446065c97440fa8c6a58"}},
        };
        // The variant name is part of the row name, so that the same case stays distinguishable
        // across the four variants.
        for (const Case &c : cases)
            for (int v = 0; v < 4; ++v)
                QTest::addRow("%s case %s", traits(allVariants[v]).name, c.name)
                    << allVariants[v] << c.key << c.message << QByteArray(c.hex[v]);
    }

    void rfc4231()
    {
        QFETCH(Variant, variant);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expectedHex);
        // Two hex digits make one byte: the 32 digits of case 5 ask for a 16-byte MAC, the 64
        // digits of a full SHA-256 vector for 32 bytes.
        QCOMPARE(oneShot(variant, key, message, int(expectedHex.size() / 2)).toHex(), expectedHex);
    }

    // Keys at the block boundary (used as they are, or hashed first) and messages at the padding edges.
    void matchesOpenSsl_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("messageLength");
        for (Variant v : allVariants) {
            const Traits t = traits(v);
            // For SHA-256 these are 0, 1, 63, 64 and 65 bytes: 64 still fits the block, 65 is the
            // first length that gets hashed.
            for (int keyLength : {0, 1, t.blockSize - 1, t.blockSize, t.blockSize + 1})
                for (int messageLength : {0, 55, 56, 63, 64, 65, 111, 112, 119, 120, 127, 128})
                    QTest::addRow("%s key %d message %d", t.name, keyLength, messageLength)
                        << v << keyLength << messageLength;
        }
    }

    void matchesOpenSsl()
    {
        QFETCH(Variant, variant);
        QFETCH(int, keyLength);
        QFETCH(int, messageLength);
        // Different seeds keep key and message bytes apart, so mixing up the two arguments would
        // change the MAC.
        const QByteArray key = patterned(keyLength, 3);
        const QByteArray message = patterned(messageLength, 11);
        QCOMPARE(oneShot(variant, key, message, traits(variant).macSize).toHex(),
                 openSsl(variant, key, message).toHex());
    }

    void incrementalAndReinit_data()
    {
        QTest::addColumn<Variant>("variant");
        for (Variant v : allVariants)
            QTest::newRow(traits(v).name) << v;
    }

    void incrementalAndReinit()
    {
        QFETCH(Variant, variant);
        const int macSize = traits(variant).macSize;
        const QByteArray key = patterned(40, 5);
        const QByteArray message = patterned(300, 9);
        // Pieces of 1, 130, 0 and 169 bytes add up to 300. The first leaves a partly filled block,
        // the second completes it and runs past it, the empty one must change nothing, and the
        // last starts 3 bytes into a block for both block sizes (131 = 2 * 64 + 3 = 128 + 3).
        const QList<QByteArray> pieces = {message.left(1), message.mid(1, 130), QByteArray(), message.mid(131)};

        const auto [first, afterReinit] = incrementalTwice(variant, key, pieces, macSize);
        const QByteArray expected = openSsl(variant, key, message);
        QCOMPARE(first.toHex(), expected.toHex());
        QCOMPARE(afterReinit.toHex(), expected.toHex());

        // A short output is the front of the full MAC; a long request is cut to the MAC size.
        QCOMPARE(oneShot(variant, key, message, 16), expected.left(16));
        // Asks for 64 bytes whatever the variant; left(macSize) drops what lies past the digest,
        // 36 bytes for SHA-224.
        QCOMPARE(incrementalTwice(variant, key, {message}, 64).first.left(macSize), expected);
    }

    // Covers hmacSha256, which takes its lengths as signed numbers, first with ordinary values and
    // then with negative ones.
    void signedLengthForm()
    {
        const QByteArray key = patterned(32, 1);
        const QByteArray message = patterned(100, 2);
        unsigned char mac[32];
        hmacSha256(bytes(key), key.size(), bytes(message), message.size(), mac, 32);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 32), openSsl(Variant::Sha256, key, message));

        // Negative lengths read nothing: the MAC of an empty key and message, or no output at all.
        hmacSha256(bytes(key), -5, bytes(message), -1, mac, 32);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 32), openSsl(Variant::Sha256, {}, {}));
        // The marker bytes reveal a write: with a MAC length of -1 the leading 1 has to survive.
        unsigned char untouched[4] = {1, 2, 3, 4};
        hmacSha256(bytes(key), key.size(), bytes(message), message.size(), untouched, -1);
        QCOMPARE(untouched[0], 1);
    }
};

QTEST_GUILESS_MAIN(TestHmac)
#include "tst_hmac.moc"
