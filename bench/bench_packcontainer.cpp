// Our pack container, AES-128-CTR and SHA-256 against OpenSSL on the same bytes, timed interleaved.
#include "aes.h"
#include "interleaved.h"
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"
#include "sha2.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Configuration-like data: words from a small vocabulary, so LZ4 finds some but not all repeats.
QByteArray payloadOf(int size)
{
    static const char *const words[] = {"channel", "gain", "offset", "table", "rpm", "lambda", "0.125",
                                        "true",    "name", "units",  "1500",  "ms",  "kPa",    "\n"};
    // The fixed seed gives the same bytes for a given size in every run, so figures from different
    // runs compare.
    QRandomGenerator random(42);
    QByteArray out;
    // The loop stops at the first length that reaches size. The longest word has 7 characters and
    // one letter follows it, so out ends at most 7 bytes over and the 16 spare bytes rule out a
    // reallocation.
    out.reserve(size + 16);
    while (out.size() < size) {
        out += words[random.bounded(int(std::size(words)))];
        // A random letter after each word breaks up the longer repeats that the small vocabulary
        // would otherwise give.
        out += char('a' + random.bounded(26));
    }
    // Cuts the last word or letter where the loop ran past size, so callers get exactly the length
    // they asked for.
    out.truncate(size);
    return out;
}

// Chosen for const arrays; constData() never detaches, so reading a shared array costs no copy.
const std::uint8_t *bytes(const QByteArray &array)
{
    return reinterpret_cast<const std::uint8_t *>(array.constData());
}

// Chosen for arrays that are not const. data() detaches, so the first call on an array that shares
// its bytes copies them and later calls just return the pointer.
std::uint8_t *bytes(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

// The same container built from OpenSSL's pieces: its random bytes, AES-128-CTR and HMAC-SHA-256
// around the same LZ4 block, in the same layout. Like our pack, it keeps its keyed contexts from
// call to call: each call only sets the counter or starts a new tag.
struct OpenSslPack
{
    PackKeys keys = packTestKeys();
    EVP_CIPHER_CTX *cipherContext = EVP_CIPHER_CTX_new();
    // Must stay declared before tagContext: members are initialised in declaration order, and
    // tagContext is made from this handle.
    EVP_MAC *hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX *tagContext = EVP_MAC_CTX_new(hmac);

    OpenSslPack()
    {
        // Sets the cipher and expands the key but leaves the counter null, because cipher()
        // supplies a new one for each container.
        EVP_EncryptInit_ex(cipherContext, EVP_aes_128_ctr(), nullptr, bytes(keys.cipherKey), nullptr);
        // A writable array, since the parameter constructor takes a plain char pointer; the length
        // 0 passed with it makes OpenSSL measure the string itself.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // Key and digest are set once here. tag() relies on both still being in the context when
        // it starts again with a null key.
        EVP_MAC_init(tagContext, bytes(keys.tagKey), size_t(keys.tagKey.size()), params);
    }
    ~OpenSslPack()
    {
        EVP_MAC_CTX_free(tagContext);
        EVP_MAC_free(hmac);
        EVP_CIPHER_CTX_free(cipherContext);
    }
    // The struct owns three raw OpenSSL handles, and a copy would free them a second time.
    OpenSslPack(const OpenSslPack &) = delete;
    OpenSslPack &operator=(const OpenSslPack &) = delete;

    // Enciphers or deciphers data in place: CTR mode XORs a keystream, so pack() and unpack()
    // share this one method. It is const only because the context sits behind a pointer; each call
    // changes that context, so one object must not serve two threads at once.
    void cipher(const std::uint8_t *counter, std::uint8_t *data, int length) const
    {
        // Null cipher and key keep the expanded key, and only the counter is replaced. Without
        // this call the keystream would run on from the previous container.
        EVP_EncryptInit_ex(cipherContext, nullptr, nullptr, nullptr, counter);
        int written = 0;
        EVP_EncryptUpdate(cipherContext, data, &written, data, length);
    }

    // Writes the 32-byte HMAC of data to out, which must have room for all 32 bytes. Like
    // cipher(), it changes the shared context in spite of the const.
    void tag(const std::uint8_t *data, std::size_t length, std::uint8_t *out) const
    {
        // A null key starts a new tag under the key already set.
        size_t n = 0;
        EVP_MAC_init(tagContext, nullptr, 0, nullptr);
        EVP_MAC_update(tagContext, data, length);
        EVP_MAC_final(tagContext, out, &n, 32);
    }

    // Lays out magic at 0, plain length at 4, the random counter at 8, the LZ4 block at
    // packHeadSize and the tag right behind the block. Returns the container's whole length, or -1
    // when no random bytes could be had. The capacity must be at least packOverhead, as the room
    // for the block is found by an unsigned subtraction.
    std::int32_t pack(const std::uint8_t *data, std::uint32_t plainLength, std::uint8_t *out,
                      std::uint32_t capacity) const
    {
        qToLittleEndian<quint32>(packMagic, out);
        qToLittleEndian<quint32>(plainLength, out + 4);
        if (RAND_bytes(out + 8, 16) != 1)
            return -1;
        std::uint8_t *block = out + packHeadSize;
        // LZ4 writes straight to the block's final place, so no second buffer is needed. Its limit
        // leaves out packOverhead, which keeps room for the tag after the block.
        const int compressed = LZ4_compress_default(reinterpret_cast<const char *>(data),
                                                    reinterpret_cast<char *>(block), int(plainLength),
                                                    int(capacity - packOverhead));
        cipher(out + 8, block, compressed);
        // The tag comes after the cipher step because it covers the head and the enciphered block.
        // With a block of 1,000 bytes it covers packHeadSize + 1,000 bytes and is written directly
        // after them.
        tag(out, packHeadSize + std::size_t(compressed), block + compressed);
        return compressed + std::int32_t(packOverhead);
    }

    // Recomputes the tag over everything before the last packTagSize bytes, so length must be at
    // least packTagSize. It has to run before unpack(), which overwrites the enciphered block that
    // the tag covers. CRYPTO_memcmp takes the same time wherever the first difference lies.
    bool verify(const std::uint8_t *packed, std::uint32_t length) const
    {
        std::uint8_t expected[32];
        tag(packed, length - packTagSize, expected);
        return CRYPTO_memcmp(expected, packed + length - packTagSize, packTagSize) == 0;
    }

    // Deciphers the block inside packed and then decompresses it to out, returning the plain
    // length or a negative number from LZ4 for a malformed block. A second call on the same buffer
    // would encipher the block again, so callers need a new copy each time. The tag is left to
    // verify().
    std::int32_t unpack(std::uint8_t *packed, std::uint32_t length, std::uint8_t *out, std::uint32_t capacity) const
    {
        std::uint8_t *block = packed + packHeadSize;
        const int blockLength = int(length - packOverhead);
        cipher(packed + 8, block, blockLength);
        return LZ4_decompress_safe(reinterpret_cast<const char *>(block), reinterpret_cast<char *>(out), blockLength,
                                   int(capacity));
    }
};

void BM_Pack(benchmark::State &state)
{
    // Both sides use the same test keys, so neither gains from a different key.
    setPackKeys(packTestKeys());
    const OpenSslPack reference;
    const QByteArray payload = payloadOf(int(state.range(0)));
    // Sized once for the largest container this payload can give, so no allocation for the output
    // falls inside the timed calls.
    QByteArray out(packedBound(bytes(payload), std::uint32_t(payload.size())), '\0');
    QByteArray theirs = out;
    interleaved::run(
        state, "pack/" + std::to_string(payload.size()), double(payload.size()),
        [&] {
            benchmark::DoNotOptimize(
                packBuffer(bytes(payload), std::uint32_t(payload.size()), bytes(out), std::uint32_t(out.size())));
        },
        [&] {
            benchmark::DoNotOptimize(reference.pack(bytes(payload), std::uint32_t(payload.size()), bytes(theirs),
                                                    std::uint32_t(theirs.size())));
        });
}

// The tag check and the unpack of one container; each side deciphers its own copy in place.
void BM_Unpack(benchmark::State &state)
{
    setPackKeys(packTestKeys());
    const OpenSslPack reference;
    const QByteArray payload = payloadOf(int(state.range(0)));
    // Our own pack makes the container for both sides; the reference can read it because it
    // follows the same layout and keys.
    const QByteArray packed = packBytes(payload);
    QByteArray work = packed, theirs = packed;
    QByteArray plain(payload.size(), '\0');
    interleaved::run(
        state, "unpack/" + std::to_string(payload.size()), double(payload.size()),
        [&] {
            // Puts back the enciphered bytes that the last unpack overwrote. The copy is inside
            // the timed part, but the other side makes the same one, so it weighs on both alike.
            std::memcpy(work.data(), packed.constData(), std::size_t(packed.size()));
            benchmark::DoNotOptimize(verifyPackedTag(bytes(work), std::uint32_t(work.size())));
            benchmark::DoNotOptimize(
                unpackBuffer(bytes(work), std::uint32_t(work.size()), bytes(plain), std::uint32_t(plain.size())));
        },
        [&] {
            std::memcpy(theirs.data(), packed.constData(), std::size_t(packed.size()));
            benchmark::DoNotOptimize(reference.verify(bytes(theirs), std::uint32_t(theirs.size())));
            benchmark::DoNotOptimize(reference.unpack(bytes(theirs), std::uint32_t(theirs.size()), bytes(plain),
                                                      std::uint32_t(plain.size())));
        });
}

// Short messages go in runs of them between two readings of the clock, which would otherwise
// weigh as much as the messages.
void runAesCtr(benchmark::State &state, const std::string &prefix)
{
    QByteArray data = payloadOf(int(state.range(0)));
    QByteArray out(data.size(), '\0');
    // Aims at 16,384 bytes a run: 64-byte data gives 256 messages, 4,096 gives 4, and 1 MiB
    // divides to 0, which max raises to 1.
    const int messages = std::max(1, 16384 / int(data.size()));
    AesContext ctx;
    const std::uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
    // Both contexts get key and counter once, before the timing. The counter then runs on from
    // message to message, so the figures hold no setup cost.
    aesInitWithIv(ctx, key, iv);
    EVP_CIPHER_CTX *theirs = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(theirs, EVP_aes_128_ctr(), nullptr, key, iv);
    int written = 0;
    // The byte count covers the whole run, for example 64 x 256 = 16,384, so the time per byte
    // stays right for short messages.
    interleaved::run(
        state, prefix + "aes-128-ctr/" + std::to_string(data.size()), double(data.size()) * messages,
        [&] {
            // This side ciphers data in place, so the bytes change from run to run. AES-CTR does
            // the same work whatever the bytes are.
            for (int i = 0; i < messages; ++i)
                aesCtrXcrypt(ctx, bytes(data), std::size_t(data.size()));
        },
        [&] {
            for (int i = 0; i < messages; ++i)
                EVP_EncryptUpdate(theirs, bytes(out), &written, bytes(data), int(data.size()));
        });
    EVP_CIPHER_CTX_free(theirs);
}

void runSha256(benchmark::State &state, const std::string &prefix)
{
    const QByteArray data = payloadOf(int(state.range(0)));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    interleaved::run(
        state, prefix + "sha-256/" + std::to_string(data.size()), double(data.size()),
        [&] {
            sha256(bytes(data), std::uint32_t(data.size()), digest);
            benchmark::DoNotOptimize(digest);
        },
        [&] { benchmark::DoNotOptimize(SHA256(bytes(data), std::size_t(data.size()), digest)); });
}

void BM_AesCtr(benchmark::State &state)
{
    runAesCtr(state, "");
}

void BM_Sha256(benchmark::State &state)
{
    runSha256(state, "");
}

// The portable code of each, for what the processor's instructions bring. Against OpenSSL on the
// same road, its table code, run with OPENSSL_ia32cap=~0x200020000000000 (no AES instructions,
// no SSSE3 for its vector-permute code).
void BM_PortableSha256(benchmark::State &state)
{
    sha256UseCode(Sha256Code::Portable);
    runSha256(state, "portable ");
    // Goes back to the processor's instructions where it has them, so that benchmarks run later
    // are not timed on the portable code.
    sha256UseCode(sha256HasInstructions() ? Sha256Code::Instructions : Sha256Code::Portable);
}

void BM_PortableAesCtr(benchmark::State &state)
{
    aesUseCode(AesCode::Portable);
    runAesCtr(state, "portable ");
    aesUseCode(aesHasInstructions() ? AesCode::Instructions : AesCode::Portable);
}

} // namespace

// Manual time makes the library take the time that the benchmark reports itself, since a clock
// around the whole loop would add both sides together.
BENCHMARK(BM_Pack)->Arg(4096)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_Unpack)->Arg(4096)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_AesCtr)->Arg(64)->Arg(4096)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_Sha256)->Arg(4096)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_PortableSha256)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_PortableAesCtr)->Arg(64)->Arg(1 << 20)->UseManualTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nNanoseconds per byte; the reference is OpenSSL (the pack: the same container built from "
                "OpenSSL's pieces)\n");
    // Must follow the benchmarks, whose runs supply the figures it prints.
    interleaved::printRatios("OpenSSL");
    benchmark::Shutdown();
    return 0;
}
