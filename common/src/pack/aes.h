#pragma once

#include <cstddef>
#include <cstdint>

// AES with a 128-bit key (10 rounds) and the ECB, CBC and CTR modes, working in place on caller
// buffers: no allocation, no failure paths. CTR, the mode the pack container uses, runs on the
// processor's AES instructions where it has them; everything else is portable code.

inline constexpr std::size_t aesBlockSize = 16;
inline constexpr std::size_t aesKeySize = 16;
inline constexpr std::size_t aesRoundKeysSize = 176;

// Plain record, safe to copy byte for byte: a copy continues a CBC chain or a CTR counter on its own.
struct AesContext
{
    std::uint8_t roundKeys[aesRoundKeysSize]; // 11 round keys of 16 bytes, round 0 first
    std::uint8_t iv[aesBlockSize]; // CBC chaining value or CTR counter block
};

void aesExpandKey(std::uint8_t *roundKeys, const std::uint8_t *key);

void aesInit(AesContext &ctx, const std::uint8_t *key);
void aesInitWithIv(AesContext &ctx, const std::uint8_t *key, const std::uint8_t *iv);
void aesSetIv(AesContext &ctx, const std::uint8_t *iv);

void aesEncryptBlock(std::uint8_t *state, const AesContext &ctx);
void aesDecryptBlock(std::uint8_t *state, const AesContext &ctx);

void aesEcbEncrypt(const AesContext &ctx, std::uint8_t *block);
void aesEcbDecrypt(const AesContext &ctx, std::uint8_t *block);

// The caller pads: only whole blocks are processed, a trailing partial block is left untouched.
// The context's iv ends as the last ciphertext block, so a following call continues the chain.
void aesCbcEncrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length);
void aesCbcDecrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length);

// Enciphers and deciphers alike. Every call starts a fresh keystream block: the unused rest of the
// last block of a call is discarded, and the counter has already moved past it.
void aesCtrXcrypt(AesContext &ctx, std::uint8_t *buffer, std::size_t length);

// Which code CTR runs: the AES instructions where the processor has them (asked once), else the
// portable code; both give the same bytes. The choice can be changed for the whole process so
// tests can hold the two against each other; asking for instructions the processor lacks changes
// nothing and returns false.
enum class AesCode {
    Portable,
    Instructions
};
bool aesHasInstructions();
bool aesUseCode(AesCode code);
