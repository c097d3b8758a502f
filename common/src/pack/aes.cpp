#include "aes.h"

#include <array>
#include <cstring>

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
        std::uint8_t inverse = 0;
        for (int y = 1; y < 256 && x != 0; ++y) {
            if (gfMultiply(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
                inverse = static_cast<std::uint8_t>(y);
                break;
            }
        }
        box[x] = static_cast<std::uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2)
                                           ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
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

constexpr std::uint8_t roundConstants[rounds] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                                 0x20, 0x40, 0x80, 0x1B, 0x36};

void addRoundKey(std::uint8_t *state, const std::uint8_t *roundKey)
{
    for (std::size_t i = 0; i < aesBlockSize; ++i)
        state[i] ^= roundKey[i];
}

void subBytes(std::uint8_t *state)
{
    for (std::size_t i = 0; i < aesBlockSize; ++i)
        state[i] = sbox[state[i]];
}

void invSubBytes(std::uint8_t *state)
{
    for (std::size_t i = 0; i < aesBlockSize; ++i)
        state[i] = inverseSbox[state[i]];
}

// Byte i of the state is row i % 4, column i / 4; row r turns left by r columns.
void shiftRows(std::uint8_t *s)
{
    std::uint8_t t = s[1];
    s[1] = s[5], s[5] = s[9], s[9] = s[13], s[13] = t;
    t = s[2], s[2] = s[10], s[10] = t;
    t = s[6], s[6] = s[14], s[14] = t;
    t = s[15];
    s[15] = s[11], s[11] = s[7], s[7] = s[3], s[3] = t;
}

void invShiftRows(std::uint8_t *s)
{
    std::uint8_t t = s[13];
    s[13] = s[9], s[9] = s[5], s[5] = s[1], s[1] = t;
    t = s[2], s[2] = s[10], s[10] = t;
    t = s[6], s[6] = s[14], s[14] = t;
    t = s[3];
    s[3] = s[7], s[7] = s[11], s[11] = s[15], s[15] = t;
}

void mixColumns(std::uint8_t *s)
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t *col = s + 4 * c;
        const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        const std::uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        col[0] = static_cast<std::uint8_t>(a0 ^ all ^ xtime(a0 ^ a1));
        col[1] = static_cast<std::uint8_t>(a1 ^ all ^ xtime(a1 ^ a2));
        col[2] = static_cast<std::uint8_t>(a2 ^ all ^ xtime(a2 ^ a3));
        col[3] = static_cast<std::uint8_t>(a3 ^ all ^ xtime(a3 ^ a0));
    }
}

void invMixColumns(std::uint8_t *s)
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t *col = s + 4 * c;
        const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = gfMultiply(a0, 14) ^ gfMultiply(a1, 11) ^ gfMultiply(a2, 13) ^ gfMultiply(a3, 9);
        col[1] = gfMultiply(a0, 9) ^ gfMultiply(a1, 14) ^ gfMultiply(a2, 11) ^ gfMultiply(a3, 13);
        col[2] = gfMultiply(a0, 13) ^ gfMultiply(a1, 9) ^ gfMultiply(a2, 14) ^ gfMultiply(a3, 11);
        col[3] = gfMultiply(a0, 11) ^ gfMultiply(a1, 13) ^ gfMultiply(a2, 9) ^ gfMultiply(a3, 14);
    }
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

void aesEncryptBlock(std::uint8_t *state, const AesContext &ctx)
{
    addRoundKey(state, ctx.roundKeys);
    for (int round = 1; round < rounds; ++round) {
        subBytes(state);
        shiftRows(state);
        mixColumns(state);
        addRoundKey(state, ctx.roundKeys + aesBlockSize * round);
    }
    subBytes(state);
    shiftRows(state);
    addRoundKey(state, ctx.roundKeys + aesBlockSize * rounds);
}

void aesDecryptBlock(std::uint8_t *state, const AesContext &ctx)
{
    addRoundKey(state, ctx.roundKeys + aesBlockSize * rounds);
    for (int round = rounds - 1; round >= 1; --round) {
        invShiftRows(state);
        invSubBytes(state);
        addRoundKey(state, ctx.roundKeys + aesBlockSize * round);
        invMixColumns(state);
    }
    invShiftRows(state);
    invSubBytes(state);
    addRoundKey(state, ctx.roundKeys);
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

void aesCtrXcrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length)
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
