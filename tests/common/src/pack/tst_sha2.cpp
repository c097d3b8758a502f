/*
 * Checks the four SHA-2 digests against fixed expected values, against OpenSSL as an independent
 * reference, and in pieces as well as in one call. A Digest value travels through the data rows
 * and selects the matching C functions in oneShot, Hasher and openSsl, so one test body serves the
 * whole family. The last test also runs SHA-224 and SHA-256 once per Sha256Code. That choice is
 * made by a call that takes no context, so it outlasts the row that made it and has to be put back
 * afterwards.
 */
#include "sha2.h"

#include <QByteArray>
#include <QTest>

#include <openssl/evp.h>

#include <cstring>

namespace {

// The switches over this enum have no default label. A new value needs a case in each of them and
// an entry in allDigests, or the data functions that loop over that array pass it by.
enum class Digest {
    Sha224,
    Sha256,
    Sha384,
    Sha512
};

// Incremental hashing over any of the four digests; the two families share a context type each.
struct Hasher
{
    // The member initializers zero both contexts before this body runs; then just the one
    // belonging to the digest's family is initialized. The other stays zeroed and is not hashed
    // with.
    explicit Hasher(Digest d) : digest(d)
    {
        switch (digest) {
        case Digest::Sha224:
            sha224_init(&small);
            break;
        case Digest::Sha256:
            sha256_init(&small);
            break;
        case Digest::Sha384:
            sha384_init(&large);
            break;
        case Digest::Sha512:
            sha512_init(&large);
            break;
        }
    }

    // Pieces passed in successive calls are hashed as one continuous message, so the result must
    // not depend on where the cuts fall.
    void update(const QByteArray &bytes)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        // The length parameter is 32 bits wide while size() is signed and may be wider. The
        // longest message built here is 100003 bytes, far inside that range.
        const auto n = static_cast<uint32_t>(bytes.size());
        switch (digest) {
        case Digest::Sha224:
            sha224_update(&small, p, n);
            break;
        case Digest::Sha256:
            sha256_update(&small, p, n);
            break;
        case Digest::Sha384:
            sha384_update(&large, p, n);
            break;
        case Digest::Sha512:
            sha512_update(&large, p, n);
            break;
        }
    }

    // Ends the computation, so it comes after the last update(). The tests call it once per
    // Hasher.
    QByteArray final()
    {
        // Sized for the longest digest, 64 bytes for SHA-512. Shorter digests fill just the front,
        // and n keeps the unwritten rest out of the result: 28 bytes for SHA-224, for example.
        unsigned char out[64];
        int n = 0;
        switch (digest) {
        case Digest::Sha224:
            sha224_final(&small, out);
            n = 28;
            break;
        case Digest::Sha256:
            sha256_final(&small, out);
            n = 32;
            break;
        case Digest::Sha384:
            sha384_final(&large, out);
            n = 48;
            break;
        case Digest::Sha512:
            sha512_final(&large, out);
            n = 64;
            break;
        }
        // This constructor copies the n bytes, so the result outlives the local buffer. The
        // explicit length matters because a digest may contain zero bytes.
        return QByteArray(reinterpret_cast<const char *>(out), n);
    }

    Digest digest;
    // Both contexts are present whatever the digest, which costs some memory but avoids a union.
    // Zeroing them means that the copy test can copy the unused one without reading indeterminate
    // bytes.
    sha256_ctx small{};
    sha512_ctx large{};
};

// Hashes the whole message in a single call, with no context visible to the caller. Each case
// returns the digest cut to its own length, so a comparison with openSsl() checks the length as
// well as the bytes.
QByteArray oneShot(Digest digest, const QByteArray &bytes)
{
    unsigned char out[64];
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto n = static_cast<uint32_t>(bytes.size());
    switch (digest) {
    case Digest::Sha224:
        sha224(p, n, out);
        return QByteArray(reinterpret_cast<char *>(out), 28);
    case Digest::Sha256:
        sha256(p, n, out);
        return QByteArray(reinterpret_cast<char *>(out), 32);
    case Digest::Sha384:
        sha384(p, n, out);
        return QByteArray(reinterpret_cast<char *>(out), 48);
    case Digest::Sha512:
        sha512(p, n, out);
        return QByteArray(reinterpret_cast<char *>(out), 64);
    }
    // Reached only if the value is none of the four enumerators; the empty result then matches no
    // digest.
    return {};
}

// Reference result for the comparisons. The digest length comes from OpenSSL through n instead of
// being written out here, so it also confirms the lengths hard-coded in oneShot() and
// Hasher::final().
QByteArray openSsl(Digest digest, const QByteArray &bytes)
{
    const EVP_MD *md = nullptr;
    switch (digest) {
    case Digest::Sha224:
        md = EVP_sha224();
        break;
    case Digest::Sha256:
        md = EVP_sha256();
        break;
    case Digest::Sha384:
        md = EVP_sha384();
        break;
    case Digest::Sha512:
        md = EVP_sha512();
        break;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // The last argument names no engine, which leaves OpenSSL to use its default implementation.
    EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, &n, md, nullptr);
    return QByteArray(reinterpret_cast<char *>(out), static_cast<int>(n));
}

// Bytes that differ from position to position, so that a misplaced block shows.
QByteArray patterned(int length)
{
    // Leaving the bytes uninitialized is fine because the loop below writes each of them.
    QByteArray bytes(length, Qt::Uninitialized);
    // The first values are 7, 138 and 13 (2 * 131 + 7 = 269, and 269 & 0xff = 13). As 131 is odd,
    // the sequence repeats only after 256 positions, so neighbouring blocks of 64 or 128 bytes
    // differ.
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

// Returns string literals, so the pointers stay valid when they are used for row names.
const char *name(Digest d)
{
    switch (d) {
    case Digest::Sha224:
        return "sha224";
    case Digest::Sha256:
        return "sha256";
    case Digest::Sha384:
        return "sha384";
    case Digest::Sha512:
        return "sha512";
    }
    return "";
}

constexpr Digest allDigests[] = {Digest::Sha224, Digest::Sha256, Digest::Sha384, Digest::Sha512};

} // namespace

// Lets the two enums serve as column types in addColumn and QFETCH. The macro has to stand at
// global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Digest)
Q_DECLARE_METATYPE(Sha256Code)

class TestSha2 : public QObject
{
    Q_OBJECT

private slots:
    void standardVectors_data()
    {
        QTest::addColumn<Digest>("digest");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expectedHex");

        const QByteArray abc("abc");
        // 56 bytes, the shortest length whose padding spills into a second 64-byte block: 56 + 1
        // marker byte + 8 length bytes = 65.
        const QByteArray twoBlock256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
        // 112 bytes, the same case for the 128-byte blocks of SHA-384 and SHA-512: 112 + 1 + 16
        // length bytes = 129.
        const QByteArray twoBlock512("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                     "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu");

        QTest::newRow("sha224 empty") << Digest::Sha224 << QByteArray()
                                      << QByteArray("d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f");
        QTest::newRow("sha224 abc") << Digest::Sha224 << abc
                                    << QByteArray("23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
        QTest::newRow("sha224 56 bytes") << Digest::Sha224 << twoBlock256
                                         << QByteArray("75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525");
        QTest::newRow("sha256 empty") << Digest::Sha256 << QByteArray()
                                      << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("sha256 abc") << Digest::Sha256 << abc
                                    << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("sha256 56 bytes") << Digest::Sha256 << twoBlock256
                                         << QByteArray(
                                                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("sha384 empty") << Digest::Sha384 << QByteArray()
                                      << QByteArray("38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
                                                    "274edebfe76f65fbd51ad2f14898b95b");
        QTest::newRow("sha384 abc") << Digest::Sha384 << abc
                                    << QByteArray("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                                                  "8086072ba1e7cc2358baeca134c825a7");
        QTest::newRow("sha384 112 bytes")
            << Digest::Sha384 << twoBlock512
            << QByteArray("09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712"
                          "fcc7c71a557e2db966c3e9fa91746039");
        QTest::newRow("sha512 empty") << Digest::Sha512 << QByteArray()
                                      << QByteArray("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                                                    "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
        QTest::newRow("sha512 abc") << Digest::Sha512 << abc
                                    << QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                                  "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
        QTest::newRow("sha512 112 bytes")
            << Digest::Sha512 << twoBlock512
            << QByteArray("8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                          "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    }

    void standardVectors()
    {
        QFETCH(Digest, digest);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expectedHex);
        // toHex() writes lower-case digits, so the expected strings must be lower case too.
        QCOMPARE(oneShot(digest, message).toHex(), expectedHex);
    }

    // Lengths on both sides of the one-block/two-block padding boundary of each family.
    void matchesOpenSsl_data()
    {
        QTest::addColumn<Digest>("digest");
        QTest::addColumn<int>("length");
        // 55 bytes still pad into one 64-byte block (55 + 1 + 8 = 64) and 56 do not; 111 and 112
        // are the same pair for 128-byte blocks (111 + 1 + 16 = 128). 119 and 120 repeat the step
        // between two and three small blocks. All lengths run for all digests, so each family also
        // gets the other's boundaries.
        for (Digest d : allDigests)
            for (int length : {0, 1, 55, 56, 63, 64, 65, 111, 112, 119, 120, 127, 128, 129, 1000})
                QTest::addRow("%s %d", name(d), length) << d << length;
    }

    void matchesOpenSsl()
    {
        QFETCH(Digest, digest);
        QFETCH(int, length);
        const QByteArray message = patterned(length);
        QCOMPARE(oneShot(digest, message).toHex(), openSsl(digest, message).toHex());
    }

    void splitUpdatesGiveSameDigest_data()
    {
        QTest::addColumn<Digest>("digest");
        QTest::addColumn<int>("pieceSize");
        // The sizes lie on and around the block sizes. With 63, for example, the second piece
        // gives one byte to the first 64-byte block and its other 62 to the next.
        for (Digest d : allDigests)
            for (int piece : {1, 63, 64, 65, 127, 128})
                QTest::addRow("%s pieces of %d", name(d), piece) << d << piece;
    }

    void splitUpdatesGiveSameDigest()
    {
        QFETCH(Digest, digest);
        QFETCH(int, pieceSize);
        // 777 is not a multiple of any piece size above 1, so the last piece is short; mid()
        // returns just what is left.
        const QByteArray message = patterned(777);
        Hasher hasher(digest);
        hasher.update(QByteArray()); // an empty update changes nothing
        for (int at = 0; at < message.size(); at += pieceSize)
            hasher.update(message.mid(at, pieceSize));
        QCOMPARE(hasher.final().toHex(), openSsl(digest, message).toHex());
    }

    void copiedContextContinuesIndependently_data()
    {
        QTest::addColumn<Digest>("digest");
        for (Digest d : allDigests)
            QTest::newRow(name(d)) << d;
    }

    void copiedContextContinuesIndependently()
    {
        QFETCH(Digest, digest);
        // 100 bytes leave both families in the middle of a block: one full 64-byte block plus 36
        // bytes, or 100 bytes of a 128-byte block. The copy must therefore carry pending input as
        // well as the hash state.
        const QByteArray prefix = patterned(100);
        Hasher original(digest);
        original.update(prefix);
        Hasher copy(digest);
        // A bytewise copy gives an independent context only if the context holds no pointer to
        // storage it would then share. The different endings below would expose such sharing.
        std::memcpy(&copy.small, &original.small, sizeof copy.small);
        std::memcpy(&copy.large, &original.large, sizeof copy.large);

        // The copy is fed first and finished last, so its work encloses the original's and
        // interference in either direction changes a digest.
        copy.update("second");
        original.update("first");
        QCOMPARE(original.final(), openSsl(digest, prefix + "first"));
        QCOMPARE(copy.final(), openSsl(digest, prefix + "second"));
    }

    // SHA-224 and SHA-256 on the SHA instructions and on the portable code: the standard vectors,
    // then random messages of lengths around the padding boundaries and of many blocks, whole and
    // in pieces, against OpenSSL.
    void sha256CodesAgree_data()
    {
        QTest::addColumn<Sha256Code>("code");
        QTest::addColumn<Digest>("digest");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieceSize");
        for (Sha256Code code : {Sha256Code::Portable, Sha256Code::Instructions}) {
            // This local hides the function of the same name, which is why the rows below call
            // ::name.
            const char *name = code == Sha256Code::Portable ? "portable" : "instructions";
            for (Digest d : {Digest::Sha224, Digest::Sha256}) {
                // The trailing 0 is the piece size and stands for hashing in one call. 100003
                // bytes are 1562 full blocks and 35 bytes over, a long run of blocks with an
                // unfinished end.
                for (int length : {0, 3, 55, 56, 63, 64, 65, 119, 128, 1000, 100003})
                    QTest::addRow("%s, %s, %d bytes", name, ::name(d), length) << code << d << length << 0;
                // Pieces of 37 keep shifting against the 64-byte blocks, while pieces of 192 bring
                // exactly three whole blocks each time until the last 8 bytes of 5000.
                QTest::addRow("%s, %s, pieces of 37", name, ::name(d)) << code << d << 5000 << 37;
                QTest::addRow("%s, %s, pieces of 192", name, ::name(d)) << code << d << 5000 << 192;
            }
        }
    }

    void sha256CodesAgree()
    {
        QFETCH(Sha256Code, code);
        QFETCH(Digest, digest);
        QFETCH(int, length);
        QFETCH(int, pieceSize);
        // Selects the code for the calls that follow; a false result means it cannot be used here,
        // and the row is skipped instead of testing the other code under the wrong name.
        if (!sha256UseCode(code))
            QSKIP("this processor has no SHA instructions");
        // A destructor does the restoring because a failing QCOMPARE returns from the function at
        // once. Without it, later hashing would go on with the code forced by this row.
        struct Restore
        {
            ~Restore() { sha256UseCode(sha256HasInstructions() ? Sha256Code::Instructions : Sha256Code::Portable); }
        } restore;

        QCOMPARE(oneShot(Digest::Sha256, "abc").toHex(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(oneShot(Digest::Sha224, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
                 QByteArray("75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"));

        QByteArray message(length, Qt::Uninitialized);
        // The seed depends on the length alone, so a failing row fails again with the same bytes.
        // The + 1 gives length 0 a seed of 1; the xorshift steps below would turn a zero seed into
        // zeros forever.
        uint32_t seed = uint32_t(length) * 2654435761u + 1;
        for (char &c : message) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            c = char(seed >> 24);
        }
        if (pieceSize == 0) {
            QCOMPARE(oneShot(digest, message).toHex(), openSsl(digest, message).toHex());
            return;
        }
        Hasher hasher(digest);
        for (int at = 0; at < message.size(); at += pieceSize)
            hasher.update(message.mid(at, pieceSize));
        QCOMPARE(hasher.final().toHex(), openSsl(digest, message).toHex());
    }
};

QTEST_GUILESS_MAIN(TestSha2)
#include "tst_sha2.moc"
