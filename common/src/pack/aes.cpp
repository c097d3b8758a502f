#include "aes.h"

#include "cpufeatures.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int rounds = 10;

constexpr std::uint8_t xtime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int shift)
{
    return static_cast<std::uint8_t>((x << shift) | (x >> (8 - shift)));
}

// The tables are derived at compile time from their definition (multiplicative inverse in GF(2^8),
// then the affine map with 0x63), which rules out a mistyped entry in 512 hand-written bytes.
constexpr std::array<std::uint8_t, 256> makeSbox()
{
    std::array<std::uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        // x^254 is x's inverse in GF(2^8) (and 0 for 0): square-and-multiply keeps the work small
        // enough for every compiler's constant-evaluation limit.
        std::uint8_t inverse = 1;
        std::uint8_t power = static_cast<std::uint8_t>(x);
        for (int e = 254; e; e >>= 1) {
            if (e & 1)
                inverse = gfMultiply(inverse, power);
            power = gfMultiply(power, power);
        }
        box[x] = static_cast<std::uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3)
                                           ^ rotl8(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> makeInverseSbox(const std::array<std::uint8_t, 256> &box)
{
    std::array<std::uint8_t, 256> inverse{};
    for (int x = 0; x < 256; ++x)
        inverse[box[x]] = static_cast<std::uint8_t>(x);
    return inverse;
}

constexpr std::array<std::uint8_t, 256> sbox = makeSbox();
constexpr std::array<std::uint8_t, 256> inverseSbox = makeInverseSbox(sbox);
static_assert(sbox[0x00] == 0x63 && sbox[0x01] == 0x7C && sbox[0x53] == 0xED && sbox[0xFF] == 0x16);
static_assert(inverseSbox[0x63] == 0x00 && inverseSbox[0x16] == 0xFF);

constexpr std::uint8_t roundConstants[rounds] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// The state is held as four column words in registers, byte r of a word being row r; it is never
// shuffled through memory, which costs far more than the arithmetic. Byte i of a block is row i % 4,
// column i / 4.
struct State
{
    std::uint32_t column[4];
};

inline std::uint32_t loadWord(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void storeWord(std::uint8_t *p, std::uint32_t w)
{
    p[0] = std::uint8_t(w);
    p[1] = std::uint8_t(w >> 8);
    p[2] = std::uint8_t(w >> 16);
    p[3] = std::uint8_t(w >> 24);
}

inline State loadState(const std::uint8_t *block)
{
    return {{loadWord(block), loadWord(block + 4), loadWord(block + 8), loadWord(block + 12)}};
}

inline void storeState(std::uint8_t *block, const State &s)
{
    for (int c = 0; c < 4; ++c)
        storeWord(block + 4 * c, s.column[c]);
}

inline void addRoundKey(State &s, const std::uint8_t *roundKey)
{
    for (int c = 0; c < 4; ++c)
        s.column[c] ^= loadWord(roundKey + 4 * c);
}

inline std::uint32_t byteOf(std::uint32_t w, int row)
{
    return (w >> (8 * row)) & 0xFF;
}

// One column of SubBytes and ShiftRows together (they commute): row r comes from the r-th argument.
inline std::uint32_t substitutedColumn(const std::uint8_t *box, std::uint32_t row0, std::uint32_t row1,
                                       std::uint32_t row2, std::uint32_t row3)
{
    return std::uint32_t(box[byteOf(row0, 0)]) | std::uint32_t(box[byteOf(row1, 1)]) << 8
        | std::uint32_t(box[byteOf(row2, 2)]) << 16 | std::uint32_t(box[byteOf(row3, 3)]) << 24;
}

// Row r of column c comes from column c + r.
inline State subBytesShiftRows(const State &s)
{
    const std::uint32_t *c = s.column;
    const std::uint8_t *box = sbox.data();
    return {{substitutedColumn(box, c[0], c[1], c[2], c[3]), substitutedColumn(box, c[1], c[2], c[3], c[0]),
             substitutedColumn(box, c[2], c[3], c[0], c[1]), substitutedColumn(box, c[3], c[0], c[1], c[2])}};
}

// InvShiftRows and InvSubBytes: row r of column c comes from column c - r.
inline State invShiftRowsInvSubBytes(const State &s)
{
    const std::uint32_t *c = s.column;
    const std::uint8_t *box = inverseSbox.data();
    return {{substitutedColumn(box, c[0], c[3], c[2], c[1]), substitutedColumn(box, c[1], c[0], c[3], c[2]),
             substitutedColumn(box, c[2], c[1], c[0], c[3]), substitutedColumn(box, c[3], c[2], c[1], c[0])}};
}

// xtime on the four bytes of a word at once.
inline std::uint32_t xtimeWord(std::uint32_t w)
{
    return ((w & 0x7F7F7F7Fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1B);
}

// Byte i of rotateRows(w, n) is byte i + n of w.
inline std::uint32_t rotateRows(std::uint32_t w, int n)
{
    return (w >> (8 * n)) | (w << (32 - 8 * n));
}

// Row i becomes 2 a(i) + 3 a(i+1) + a(i+2) + a(i+3) = xtime(a(i) ^ a(i+1)) ^ a(i+1) ^ a(i+2) ^ a(i+3).
inline std::uint32_t mixColumn(std::uint32_t w)
{
    const std::uint32_t next = rotateRows(w, 1);
    return xtimeWord(w ^ next) ^ next ^ rotateRows(w, 2) ^ rotateRows(w, 3);
}

// A column's SubBytes and MixColumns in one look-up: entry x holds S(x) times the column {02 01 01
// 03}, row 0 in the low byte, which is what the byte in row 0 adds to each row of its column; the
// byte in row r adds the same word moved down r rows. One table of 1 KiB serves all four rows.
constexpr std::array<std::uint32_t, 256> makeRoundTable(const std::array<std::uint8_t, 256> &box)
{
    std::array<std::uint32_t, 256> table{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = box[x];
        const std::uint8_t twice = xtime(s);
        const std::uint8_t thrice = static_cast<std::uint8_t>(twice ^ s);
        table[x] = std::uint32_t(twice) | std::uint32_t(s) << 8 | std::uint32_t(s) << 16 | std::uint32_t(thrice) << 24;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> roundTable = makeRoundTable(sbox);
static_assert(roundTable[0x00] == 0xA56363C6u && roundTable[0x01] == 0x847C7CF8u);

// SubBytes, ShiftRows and MixColumns of one column: row r comes from column c + r, as in
// subBytesShiftRows, and each byte brings its share of the mixed column from the table, moved
// down r rows (byte i of it is byte i - r of the entry).
inline std::uint32_t roundColumn(std::uint32_t row0, std::uint32_t row1, std::uint32_t row2, std::uint32_t row3)
{
    const std::uint32_t *table = roundTable.data();
    return table[byteOf(row0, 0)] ^ rotateRows(table[byteOf(row1, 1)], 3) ^ rotateRows(table[byteOf(row2, 2)], 2)
        ^ rotateRows(table[byteOf(row3, 3)], 1);
}

// Every round but the last: the same words as subBytesShiftRows, then mixColumns, then the key.
inline State fullRound(const State &s, const std::uint8_t *roundKey)
{
    const std::uint32_t *c = s.column;
    return {{roundColumn(c[0], c[1], c[2], c[3]) ^ loadWord(roundKey),
             roundColumn(c[1], c[2], c[3], c[0]) ^ loadWord(roundKey + 4),
             roundColumn(c[2], c[3], c[0], c[1]) ^ loadWord(roundKey + 8),
             roundColumn(c[3], c[0], c[1], c[2]) ^ loadWord(roundKey + 12)}};
}

inline void mixColumns(State &s)
{
    s = {{mixColumn(s.column[0]), mixColumn(s.column[1]), mixColumn(s.column[2]), mixColumn(s.column[3])}};
}

// The inverse matrix {0e 0b 0d 09} is {05 00 04 00} times the forward one: a cheap pre-step, then
// MixColumns.
inline void invMixColumns(State &s)
{
    for (std::uint32_t &w : s.column)
        w ^= xtimeWord(xtimeWord(w ^ rotateRows(w, 2)));
    mixColumns(s);
}

void xorBlock(std::uint8_t *target, const std::uint8_t *other)
{
    for (std::size_t i = 0; i < aesBlockSize; ++i)
        target[i] ^= other[i];
}

// The counter block is one 128-bit big-endian integer; all 0xFF wraps to zero.
void incrementCounter(std::uint8_t *counter)
{
    for (int i = static_cast<int>(aesBlockSize) - 1; i >= 0; --i) {
        if (++counter[i] != 0)
            break;
    }
}

} // namespace

void aesExpandKey(std::uint8_t *roundKeys, const std::uint8_t *key)
{
    std::memcpy(roundKeys, key, aesKeySize);
    for (std::size_t i = 4; i < 4 * (rounds + 1); ++i) {
        std::uint8_t word[4];
        std::memcpy(word, roundKeys + 4 * (i - 1), 4);
        if (i % 4 == 0) {
            const std::uint8_t first = word[0];
            word[0] = static_cast<std::uint8_t>(sbox[word[1]] ^ roundConstants[i / 4 - 1]);
            word[1] = sbox[word[2]];
            word[2] = sbox[word[3]];
            word[3] = sbox[first];
        }
        for (std::size_t j = 0; j < 4; ++j)
            roundKeys[4 * i + j] = roundKeys[4 * (i - 4) + j] ^ word[j];
    }
}

void aesInit(AesContext &ctx, const std::uint8_t *key)
{
    aesExpandKey(ctx.roundKeys, key);
}

void aesInitWithIv(AesContext &ctx, const std::uint8_t *key, const std::uint8_t *iv)
{
    aesExpandKey(ctx.roundKeys, key);
    aesSetIv(ctx, iv);
}

void aesSetIv(AesContext &ctx, const std::uint8_t *iv)
{
    std::memcpy(ctx.iv, iv, aesBlockSize);
}

void aesEncryptBlock(std::uint8_t *block, const AesContext &ctx)
{
    State state = loadState(block);
    addRoundKey(state, ctx.roundKeys);
    for (int round = 1; round < rounds; ++round)
        state = fullRound(state, ctx.roundKeys + aesBlockSize * round);
    state = subBytesShiftRows(state);
    addRoundKey(state, ctx.roundKeys + aesBlockSize * rounds);
    storeState(block, state);
}

void aesDecryptBlock(std::uint8_t *block, const AesContext &ctx)
{
    State state = loadState(block);
    addRoundKey(state, ctx.roundKeys + aesBlockSize * rounds);
    for (int round = rounds - 1; round >= 1; --round) {
        state = invShiftRowsInvSubBytes(state);
        addRoundKey(state, ctx.roundKeys + aesBlockSize * round);
        invMixColumns(state);
    }
    state = invShiftRowsInvSubBytes(state);
    addRoundKey(state, ctx.roundKeys);
    storeState(block, state);
}

void aesEcbEncrypt(const AesContext &ctx, std::uint8_t *block)
{
    aesEncryptBlock(block, ctx);
}

void aesEcbDecrypt(const AesContext &ctx, std::uint8_t *block)
{
    aesDecryptBlock(block, ctx);
}

void aesCbcEncrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    for (std::size_t offset = 0; offset + aesBlockSize <= length; offset += aesBlockSize) {
        std::uint8_t *block = buffer + offset;
        xorBlock(block, ctx.iv);
        aesEncryptBlock(block, ctx);
        std::memcpy(ctx.iv, block, aesBlockSize);
    }
}

void aesCbcDecrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    for (std::size_t offset = 0; offset + aesBlockSize <= length; offset += aesBlockSize) {
        std::uint8_t *block = buffer + offset;
        std::uint8_t ciphertext[aesBlockSize];
        std::memcpy(ciphertext, block, aesBlockSize);
        aesDecryptBlock(block, ctx);
        xorBlock(block, ctx.iv);
        std::memcpy(ctx.iv, ciphertext, aesBlockSize);
    }
}

namespace {

void aesCtrPortable(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    std::uint8_t keystream[aesBlockSize];
    for (std::size_t offset = 0; offset < length; offset += aesBlockSize) {
        std::memcpy(keystream, ctx.iv, aesBlockSize);
        aesEncryptBlock(keystream, ctx);
        incrementCounter(ctx.iv);
        const std::size_t n = length - offset < aesBlockSize ? length - offset : aesBlockSize;
        for (std::size_t i = 0; i < n; ++i)
            buffer[offset + i] ^= keystream[i];
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define PELLARIS_AES_TARGET __attribute__((target("aes,ssse3,sse4.1")))

// The counter block as a 128-bit big-endian number held in two host words.
struct Counter
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    PELLARIS_AES_TARGET __m128i takeBlock()
    {
        const __m128i block = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)),
                                             static_cast<long long>(__builtin_bswap64(high)));
        if (++low == 0)
            ++high;
        return block;
    }
};

std::uint64_t loadBigEndian64(const std::uint8_t *p)
{
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | p[i];
    return w;
}

void storeBigEndian64(std::uint8_t *p, std::uint64_t w)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(w);
        w >>= 8;
    }
}

// The last `bytes` of a message, fewer than `lanes` blocks: all lanes go through the rounds at
// once, held in registers by their fixed number, and those past the end are dropped; the counter
// moves on by the blocks begun.
// The next `lanes` counter blocks through every round but the last, side by side, one round key
// at a time: the cipher unit works on all lanes while each waits out its round's latency.
template<std::size_t lanes>
PELLARIS_AES_TARGET __attribute__((always_inline)) inline void
allButLastRound(const __m128i *keys, Counter &counter, __m128i (&b)[lanes])
{
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j)
        b[j] = _mm_xor_si128(counter.takeBlock(), keys[0]);
#pragma GCC unroll 9
    for (int round = 1; round < rounds; ++round) {
        const __m128i key = keys[round];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j)
            b[j] = _mm_aesenc_si128(b[j], key);
    }
}

template<std::size_t lanes>
PELLARIS_AES_TARGET inline void ctrTail(const __m128i *keys, Counter &counter, std::uint8_t *at, std::size_t bytes)
{
    Counter next = counter;
    __m128i b[lanes];
    allButLastRound(keys, next, b);
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j, at += aesBlockSize) {
        if (bytes == 0)
            break;
        counter.takeBlock();
        const __m128i keystream = _mm_aesenclast_si128(b[j], keys[rounds]);
        const std::size_t n = bytes < aesBlockSize ? bytes : aesBlockSize;
        bytes -= n;
        if (n == aesBlockSize) {
            auto *block = reinterpret_cast<__m128i *>(at);
            _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), keystream));
            continue;
        }
        // The last block's part within the buffer, through a block of its own.
        std::uint8_t part[aesBlockSize] = {};
        std::memcpy(part, at, n);
        auto *block = reinterpret_cast<__m128i *>(part);
        _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), keystream));
        std::memcpy(at, part, n);
    }
}

// Eight blocks at a time keep the cipher unit's pipeline full; the round keys are those of the
// portable code, byte for byte.
PELLARIS_AES_TARGET void aesCtrWithInstructions(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    __m128i keys[rounds + 1];
    for (int i = 0; i <= rounds; ++i)
        keys[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ctx.roundKeys + aesBlockSize * i));
    Counter counter{loadBigEndian64(ctx.iv), loadBigEndian64(ctx.iv + 8)};

    constexpr std::size_t lanes = 8;
    std::size_t offset = 0;
    for (; offset + lanes * aesBlockSize <= length; offset += lanes * aesBlockSize) {
        __m128i b[lanes];
        allButLastRound(keys, counter, b);
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) {
            auto *at = reinterpret_cast<__m128i *>(buffer + offset + j * aesBlockSize);
            const __m128i keystream = _mm_aesenclast_si128(b[j], keys[rounds]);
            _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), keystream));
        }
    }
    // The blocks left, fewer than eight (all of a short message), go through the rounds side by
    // side as well: one after another, each would wait out every round's latency on its own.
    const std::size_t left = (length - offset + aesBlockSize - 1) / aesBlockSize;
    if (left > 4)
        ctrTail<8>(keys, counter, buffer + offset, length - offset);
    else if (left > 0)
        ctrTail<4>(keys, counter, buffer + offset, length - offset);
    storeBigEndian64(ctx.iv, counter.high);
    storeBigEndian64(ctx.iv + 8, counter.low);
}

#undef PELLARIS_AES_TARGET
#else
void aesCtrWithInstructions(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    aesCtrPortable(ctx, buffer, length);
}
#endif

using CtrCode = void (*)(AesContext &, std::uint8_t *, std::size_t);

std::atomic<CtrCode> &ctrCode()
{
    static std::atomic<CtrCode> chosen{cpufeatures::features().aes ? aesCtrWithInstructions : aesCtrPortable};
    return chosen;
}

} // namespace

void aesCtrXcrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
{
    ctrCode().load(std::memory_order_relaxed)(ctx, buffer, length);
}

bool aesHasInstructions()
{
    return cpufeatures::features().aes;
}

bool aesUseCode(AesCode code)
{
    if (code == AesCode::Instructions && !aesHasInstructions())
        return false;
    ctrCode().store(code == AesCode::Instructions ? aesCtrWithInstructions : aesCtrPortable);
    return true;
}
