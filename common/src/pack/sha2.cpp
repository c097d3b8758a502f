/*
 * Computes the four SHA-2 digests, incrementally or in one call. A digest's init, update and final
 * go through the Family template, which buffers partial blocks, pads the end and hands whole
 * blocks to a compression function. SHA-224 and SHA-256 share one such function with two
 * interchangeable implementations, picked once from the CPU's features and replaceable through
 * sha256UseCode; SHA-384 and SHA-512 share a portable one. Running state lives in the caller's
 * context, while the chosen SHA-256 implementation is shared by the whole process.
 */
#include "sha2.h"

#include "cpufeatures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

// SHA-224 runs the SHA-256 compression from its own start values, so its digest is not a shortened
// SHA-256 digest. These words equal the low halves of the SHA-384 ones below, which helps when
// checking the tables.
constexpr uint32_t sha224InitialHash[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                           0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr uint32_t sha256InitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint64_t sha384InitialHash[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                                           0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                                           0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
// The high halves are the SHA-256 start values.
constexpr uint64_t sha512InitialHash[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                           0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                           0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// Order and contiguity matter: the portable code indexes by round, the instruction code loads four
// neighbouring constants at a time.
constexpr uint32_t sha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t sha512RoundConstants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL, 0x3956c25bf348b538ULL,
    0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL, 0xd807aa98a3030242ULL, 0x12835b0145706fbeULL,
    0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL, 0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL,
    0xc19bf174cf692694ULL, 0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL, 0x983e5152ee66dfabULL,
    0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL, 0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL,
    0x06ca6351e003826fULL, 0x142929670a0e6e70ULL, 0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL,
    0x53380d139d95b3dfULL, 0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL, 0xd192e819d6ef5218ULL,
    0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL, 0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL,
    0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL, 0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL,
    0x682e6ff3d6b2b8a3ULL, 0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL, 0xca273eceea26619cULL,
    0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL, 0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL,
    0x113f9804bef90daeULL, 0x1b710b35131c471bULL, 0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL,
    0x431d67c49c100d4cULL, 0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// n must lie between 1 and the width minus 1, because n = 0 would shift by the full width, which
// is undefined. For a 32-bit word, rotr(1, 7) is 0x02000000.
template<typename Word>
constexpr Word rotr(Word x, unsigned n)
{
    return (x >> n) | (x << (sizeof(Word) * 8 - n));
}

// Builds the word byte by byte, so neither the host's byte order nor the alignment of p matters:
// 01 02 03 04 gives 0x01020304.
template<typename Word>
Word loadBigEndian(const unsigned char *p)
{
    Word w = 0;
    for (unsigned i = 0; i < sizeof(Word); ++i)
        w = (w << 8) | p[i];
    return w;
}

template<typename Word>
void storeBigEndian(Word w, unsigned char *p)
{
    // Writes the lowest byte last in memory and works backwards; testing before decrementing lets
    // the unsigned index reach 0 and stop.
    for (unsigned i = sizeof(Word); i-- > 0;) {
        p[i] = static_cast<unsigned char>(w);
        w >>= 8;
    }
}

void sha256BlocksPortable(uint32_t *state, const unsigned char *message, uint32_t blockCount)
{
    uint32_t w[64];
    for (uint32_t block = 0; block < blockCount; ++block) {
        // The offset is computed in 64 bits, so it cannot wrap for any blockCount.
        const unsigned char *p = message + static_cast<uint64_t>(block) * SHA256_BLOCK_SIZE;
#pragma GCC unroll 16
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian<uint32_t>(p + 4 * t);
#pragma GCC unroll 48
        // Must run upwards, as later words build on earlier results: w[16] comes from w[0], w[1],
        // w[9] and w[14], and w[18] already needs w[16].
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
        for (int t = 0; t < 64; ++t) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g))
                + sha256RoundConstants[t] + w[t];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The shift goes from h down to a so that each variable takes its neighbour's old
            // value. In particular e must read d before d is overwritten by c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the words from before the rounds is part of the compression: without it the
        // rounds could be run backwards. The sum is also the starting state of the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Enables these instructions for the marked function alone, so the rest of the file still runs on
// CPUs without them. The function may therefore be called only when the CPU has them.
#define PELLARIS_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The instructions keep the state as the words A B E F and C D G H; the schedule words of four
// groups travel in m[0..3], group g in m[g % 4].
PELLARIS_SHA_TARGET void sha256BlocksWithInstructions(uint32_t *state, const unsigned char *message,
                                                      uint32_t blockCount)
{
    // Reverses the bytes within each 32-bit lane: message words are big-endian, while x86 lanes
    // are little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));
    // Variable names list lanes from highest to lowest, so dcba holds state[0] in its lowest lane.
    // The two shuffles bring the wanted pairs into order, then the align joins A B with E F and
    // the blend joins C D with G H.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (uint32_t block = 0; block < blockCount; ++block) {
        const unsigned char *p = message + static_cast<uint64_t>(block) * SHA256_BLOCK_SIZE;
        // Kept for the addition after the 64 rounds, as in the portable code.
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i m[4];
#pragma GCC unroll 16
        // One pass does four rounds, so 16 groups make the 64 rounds. Groups 0 to 3 use message
        // words directly; later ones use schedule words prepared by earlier passes.
        for (int group = 0; group < 16; ++group) {
            __m128i &current = m[group % 4];
            if (group < 4)
                current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * group)),
                                           byteSwap);
            const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sha256RoundConstants + 4 * group));
            const __m128i wk = _mm_add_epi32(current, k);
            // Does two rounds with the lower two words of wk. The result is the new A B E F while
            // the old one becomes C D G H, so the variables swap roles and the second call below
            // swaps them back, using the upper two words.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            // Completes the words of the next group, hence passes 3 to 14 for groups 4 to 15. The
            // align picks the words seven places back: for w[16] to w[19] these are w[9] to w[12].
            if (group >= 3 && group < 15) {
                __m128i &next = m[(group + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, m[(group + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
            // Begins the words of the group three ahead, so passes 1 to 12 serve groups 4 to 15.
            // It overwrites the previous group's register, which the align above still reads, so
            // it has to stay after that step.
            if (group >= 1 && group < 13)
                m[(group + 3) % 4] = _mm_sha256msg1_epu32(m[(group + 3) % 4], current);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the regrouping, so state leaves in the order A to H that the portable code uses.
    // Because both keep the same layout, a digest may change implementation between two calls.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), hgfe);
}

#undef PELLARIS_SHA_TARGET
#else
// On other processors the name forwards to the portable code, so the selection below needs no
// platform condition.
void sha256BlocksWithInstructions(uint32_t *state, const unsigned char *message, uint32_t blockCount)
{
    sha256BlocksPortable(state, message, blockCount);
}
#endif

using Sha256Blocks = void (*)(uint32_t *, const unsigned char *, uint32_t);

// The static is initialised once, on first use, even with several threads. It is atomic because
// sha256UseCode may replace the pointer while other threads hash.
std::atomic<Sha256Blocks> &sha256Blocks()
{
    static std::atomic<Sha256Blocks> chosen{cpufeatures::features().sha ? sha256BlocksWithInstructions
                                                                        : sha256BlocksPortable};
    return chosen;
}

void sha256_transform(sha256_ctx *ctx, const unsigned char *message, uint32_t blockCount)
{
    // update passes zero blocks whenever the rest of a message is shorter than a block. Relaxed
    // loading is enough, since the pointer publishes no other data.
    if (blockCount > 0)
        sha256Blocks().load(std::memory_order_relaxed)(ctx->h, message, blockCount);
}

// The same structure as the SHA-256 code with 64-bit words, 80 rounds and other rotation counts;
// the order of the schedule and of the variable shift matters here too.
void sha512_transform(sha512_ctx *ctx, const unsigned char *message, uint32_t blockCount)
{
    uint64_t w[80];
    for (uint32_t block = 0; block < blockCount; ++block) {
        const unsigned char *p = message + static_cast<uint64_t>(block) * SHA512_BLOCK_SIZE;
#pragma GCC unroll 16
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian<uint64_t>(p + 8 * t);
#pragma GCC unroll 64
        for (int t = 16; t < 80; ++t) {
            const uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
            const uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint64_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3];
        uint64_t e = ctx->h[4], f = ctx->h[5], g = ctx->h[6], h = ctx->h[7];
#pragma GCC unroll 80
        for (int t = 0; t < 80; ++t) {
            const uint64_t t1 = h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g))
                + sha512RoundConstants[t] + w[t];
            const uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        ctx->h[0] += a;
        ctx->h[1] += b;
        ctx->h[2] += c;
        ctx->h[3] += d;
        ctx->h[4] += e;
        ctx->h[5] += f;
        ctx->h[6] += g;
        ctx->h[7] += h;
    }
}

// The two families differ only in block size, word width and compression function; the
// buffering and padding around them are the same.
template<typename Ctx, uint32_t Block, void (*Transform)(Ctx *, const unsigned char *, uint32_t)>
struct Family
{
    // The block buffer is left as it is, since len says how many of its bytes count.
    template<typename Word, size_t N>
    static void init(Ctx *ctx, const Word (&initialHash)[N])
    {
        std::copy(std::begin(initialHash), std::end(initialHash), ctx->h);
        ctx->len = 0;
        ctx->tot_len = 0;
    }

    // Between calls len is the number of buffered bytes, below Block, and tot_len the number
    // already compressed. With 64-byte blocks, 60 buffered and 100 new bytes: 4 complete the
    // buffer, 64 are compressed directly, 32 stay buffered, and tot_len grows by 128.
    static void update(Ctx *ctx, const unsigned char *message, uint32_t len)
    {
        if (len == 0)
            return;
        const uint32_t copied = std::min(len, Block - ctx->len);
        std::memcpy(ctx->block + ctx->len, message, copied);
        // Added in 64 bits: 10 buffered bytes plus 4294967290 new ones would wrap to 4 and look
        // like a partial block.
        if (static_cast<uint64_t>(ctx->len) + len < Block) {
            ctx->len += len;
            return;
        }
        const uint32_t following = len - copied;
        const uint32_t wholeBlocks = following / Block;
        const unsigned char *rest = message + copied;
        // The completed buffer holds the older bytes, so it goes first. Whole blocks are then read
        // from the caller's memory without copying, and the tail is stored only after the old
        // buffer has been used.
        Transform(ctx, ctx->block, 1);
        Transform(ctx, rest, wholeBlocks);
        const uint32_t remainder = following % Block;
        std::memcpy(ctx->block, rest + static_cast<uint64_t>(wholeBlocks) * Block, remainder);
        ctx->len = remainder;
        ctx->tot_len += (wholeBlocks + 1) * Block;
    }

    // lengthFieldBytes: 8 for the 64-byte-block digests, 16 for the 128-byte-block ones.
    template<uint32_t LengthFieldBytes>
    static void final(Ctx *ctx, unsigned char *digest, unsigned outputWords)
    {
        // Padding needs one marker byte plus the length field. With 64-byte blocks 55 buffered
        // bytes still fit in one block and 56 need two; with 128-byte blocks the limit is 111. The
        // buffer must therefore have room for two blocks.
        const uint32_t blockCount = ctx->len <= Block - (LengthFieldBytes + 1) ? 1 : 2;
        const uint32_t paddedSize = blockCount * Block;
        const uint64_t bitLength = (static_cast<uint64_t>(ctx->tot_len) + ctx->len) * 8;
        // Zeroing comes before the marker and the length, which it would otherwise erase.
        std::memset(ctx->block + ctx->len, 0, paddedSize - ctx->len);
        ctx->block[ctx->len] = 0x80;
        // Fills the last 8 bytes of the length field; in the 16-byte field the upper 8 stay zero.
        storeBigEndian<uint64_t>(bitLength, ctx->block + paddedSize - 8);
        Transform(ctx, ctx->block, blockCount);
        using Word = std::remove_reference_t<decltype(ctx->h[0])>;
        // Writing fewer than eight words is what shortens SHA-224 and SHA-384. The state is left
        // finished, so the context needs init before another message.
        for (unsigned i = 0; i < outputWords; ++i)
            storeBigEndian<Word>(ctx->h[i], digest + i * sizeof(Word));
    }
};

using Sha256Family = Family<sha256_ctx, SHA256_BLOCK_SIZE, sha256_transform>;
using Sha512Family = Family<sha512_ctx, SHA512_BLOCK_SIZE, sha512_transform>;

} // namespace

// The public names of one digest over its family.
#define PELLARIS_SHA2_DIGEST(name, Family, initialHash, lengthField, outputWords)                                      \
    void name##_init(name##_ctx *ctx)                                                                                  \
    {                                                                                                                  \
        Family::init(ctx, initialHash);                                                                                \
    }                                                                                                                  \
    void name##_update(name##_ctx *ctx, const unsigned char *message, uint32_t len)                                    \
    {                                                                                                                  \
        Family::update(ctx, message, len);                                                                             \
    }                                                                                                                  \
    void name##_final(name##_ctx *ctx, unsigned char *digest)                                                          \
    {                                                                                                                  \
        Family::final<lengthField>(ctx, digest, outputWords);                                                          \
    }                                                                                                                  \
    void name(const unsigned char *message, uint32_t len, unsigned char *digest)                                       \
    {                                                                                                                  \
        name##_ctx ctx;                                                                                                \
        name##_init(&ctx);                                                                                             \
        name##_update(&ctx, message, len);                                                                             \
        name##_final(&ctx, digest);                                                                                    \
    }

// The last two arguments are the length field in bytes and the digest in words: 7 words of 4 bytes
// make 28 for SHA-224, 6 words of 8 bytes make 48 for SHA-384.
PELLARIS_SHA2_DIGEST(sha224, Sha256Family, sha224InitialHash, 8, 7)
PELLARIS_SHA2_DIGEST(sha256, Sha256Family, sha256InitialHash, 8, 8)
PELLARIS_SHA2_DIGEST(sha384, Sha512Family, sha384InitialHash, 16, 6)
PELLARIS_SHA2_DIGEST(sha512, Sha512Family, sha512InitialHash, 16, 8)

#undef PELLARIS_SHA2_DIGEST

bool sha256HasInstructions()
{
    return cpufeatures::features().sha;
}

// Switches all later SHA-224 and SHA-256 work in the process, HMAC included when it hashes through
// them. A refused request returns false and leaves the choice unchanged, since running the
// instructions on a CPU without them would end the program.
bool sha256UseCode(Sha256Code code)
{
    if (code == Sha256Code::Instructions && !sha256HasInstructions())
        return false;
    sha256Blocks().store(code == Sha256Code::Instructions ? sha256BlocksWithInstructions : sha256BlocksPortable);
    return true;
}
