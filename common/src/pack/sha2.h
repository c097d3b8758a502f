#pragma once

// SHA-224, SHA-256, SHA-384 and SHA-512 as plain functions over plain context records.
// The keyed-hash code keeps these contexts by value inside its own records and copies them,
// so they hold no pointers and may be copied byte for byte.
//
// A message holds at most 2^32 - 1 bytes in total: the byte counters are 32 bits wide.

#include <cstdint>

constexpr uint32_t SHA224_DIGEST_SIZE = 28;
constexpr uint32_t SHA256_DIGEST_SIZE = 32;
constexpr uint32_t SHA384_DIGEST_SIZE = 48;
constexpr uint32_t SHA512_DIGEST_SIZE = 64;

constexpr uint32_t SHA224_BLOCK_SIZE = 64;
constexpr uint32_t SHA256_BLOCK_SIZE = 64;
constexpr uint32_t SHA384_BLOCK_SIZE = 128;
constexpr uint32_t SHA512_BLOCK_SIZE = 128;

struct sha256_ctx
{
    uint32_t tot_len; // bytes compressed in whole blocks
    uint32_t len; // bytes waiting in block (0 to 63)
    unsigned char block[2 * SHA256_BLOCK_SIZE]; // two blocks: the final padding may spill
    uint32_t h[8];
};

struct sha512_ctx
{
    uint32_t tot_len;
    uint32_t len; // 0 to 127
    unsigned char block[2 * SHA512_BLOCK_SIZE];
    uint64_t h[8];
};

using sha224_ctx = sha256_ctx;
using sha384_ctx = sha512_ctx;

void sha224_init(sha224_ctx *ctx);
void sha224_update(sha224_ctx *ctx, const unsigned char *message, uint32_t len);
void sha224_final(sha224_ctx *ctx, unsigned char *digest);
void sha224(const unsigned char *message, uint32_t len, unsigned char *digest);

void sha256_init(sha256_ctx *ctx);
void sha256_update(sha256_ctx *ctx, const unsigned char *message, uint32_t len);
void sha256_final(sha256_ctx *ctx, unsigned char *digest);
void sha256(const unsigned char *message, uint32_t len, unsigned char *digest);

void sha384_init(sha384_ctx *ctx);
void sha384_update(sha384_ctx *ctx, const unsigned char *message, uint32_t len);
void sha384_final(sha384_ctx *ctx, unsigned char *digest);
void sha384(const unsigned char *message, uint32_t len, unsigned char *digest);

void sha512_init(sha512_ctx *ctx);
void sha512_update(sha512_ctx *ctx, const unsigned char *message, uint32_t len);
void sha512_final(sha512_ctx *ctx, unsigned char *digest);
void sha512(const unsigned char *message, uint32_t len, unsigned char *digest);

// SHA-224 and SHA-256 compress with the processor's SHA instructions where it has them (asked
// once, at first use), else with portable code; both give the same bytes. The choice can be
// changed for the whole process so tests can hold the two against each other; asking for the
// instructions on a processor without them changes nothing and returns false.
enum class Sha256Code {
    Portable,
    Instructions
};
bool sha256HasInstructions();
bool sha256UseCode(Sha256Code code);
