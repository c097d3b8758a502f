/*
 * Declares keyed message tags over four SHA-2 digests, with a separate context type and the same
 * set of calls for each. init takes the key, update adds message pieces in order, and final writes
 * the MAC; reinit starts the next message under the key already given. HMAC nests two hashes, so a
 * context carries a running inner and outer state and a saved copy of both. The pack container
 * uses the signed-length SHA-256 one-shot for its tag.
 */
#pragma once

// HMAC (RFC 2104, FIPS 198) over SHA-224, SHA-256, SHA-384 and SHA-512, incremental and
// one-shot. Contexts live on the caller's stack; nothing is allocated.
//
// A MAC output length above the variant's MAC size is cut to the MAC size.

#include "sha2.h"

#include <cstdint>

struct hmac_sha224_ctx
{
    sha224_ctx ctx_inside;
    sha224_ctx ctx_outside;
    // The saved states make a second message under the same key cheaper: the two key blocks need
    // not be compressed again.
    sha224_ctx ctx_inside_reinit; // right after the key was absorbed
    sha224_ctx ctx_outside_reinit;
    // One hash block wide, because HMAC zero-fills a short key to the block size and replaces a
    // longer one by its digest: for SHA-224 a 65-byte key counts as its 28-byte digest.
    unsigned char block_ipad[SHA224_BLOCK_SIZE];
    unsigned char block_opad[SHA224_BLOCK_SIZE];
};

struct hmac_sha256_ctx
{
    sha256_ctx ctx_inside;
    sha256_ctx ctx_outside;
    sha256_ctx ctx_inside_reinit;
    sha256_ctx ctx_outside_reinit;
    unsigned char block_ipad[SHA256_BLOCK_SIZE];
    unsigned char block_opad[SHA256_BLOCK_SIZE];
};

struct hmac_sha384_ctx
{
    sha384_ctx ctx_inside;
    sha384_ctx ctx_outside;
    sha384_ctx ctx_inside_reinit;
    sha384_ctx ctx_outside_reinit;
    // A block is 128 bytes here against 64 for SHA-224 and SHA-256, so a 100-byte key enters
    // unhashed here but is hashed first there.
    unsigned char block_ipad[SHA384_BLOCK_SIZE];
    unsigned char block_opad[SHA384_BLOCK_SIZE];
};

struct hmac_sha512_ctx
{
    sha512_ctx ctx_inside;
    sha512_ctx ctx_outside;
    sha512_ctx ctx_inside_reinit;
    sha512_ctx ctx_outside_reinit;
    unsigned char block_ipad[SHA512_BLOCK_SIZE];
    unsigned char block_opad[SHA512_BLOCK_SIZE];
};

void hmac_sha224_init(hmac_sha224_ctx *ctx, const unsigned char *key, uint32_t key_size);
void hmac_sha224_reinit(hmac_sha224_ctx *ctx);
void hmac_sha224_update(hmac_sha224_ctx *ctx, const unsigned char *message, uint32_t message_len);
void hmac_sha224_final(hmac_sha224_ctx *ctx, unsigned char *mac, uint32_t mac_size);
void hmac_sha224(const unsigned char *key, uint32_t key_size, const unsigned char *message, uint32_t message_len,
                 unsigned char *mac, uint32_t mac_size);

void hmac_sha256_init(hmac_sha256_ctx *ctx, const unsigned char *key, uint32_t key_size);
void hmac_sha256_reinit(hmac_sha256_ctx *ctx);
void hmac_sha256_update(hmac_sha256_ctx *ctx, const unsigned char *message, uint32_t message_len);
// Sizes count bytes. With mac_size 16 the caller gets the first 16 bytes of the 32-byte MAC; with
// 64 it gets 32, and the rest of its buffer holds no MAC bytes.
void hmac_sha256_final(hmac_sha256_ctx *ctx, unsigned char *mac, uint32_t mac_size);
void hmac_sha256(const unsigned char *key, uint32_t key_size, const unsigned char *message, uint32_t message_len,
                 unsigned char *mac, uint32_t mac_size);

void hmac_sha384_init(hmac_sha384_ctx *ctx, const unsigned char *key, uint32_t key_size);
void hmac_sha384_reinit(hmac_sha384_ctx *ctx);
void hmac_sha384_update(hmac_sha384_ctx *ctx, const unsigned char *message, uint32_t message_len);
void hmac_sha384_final(hmac_sha384_ctx *ctx, unsigned char *mac, uint32_t mac_size);
void hmac_sha384(const unsigned char *key, uint32_t key_size, const unsigned char *message, uint32_t message_len,
                 unsigned char *mac, uint32_t mac_size);

void hmac_sha512_init(hmac_sha512_ctx *ctx, const unsigned char *key, uint32_t key_size);
void hmac_sha512_reinit(hmac_sha512_ctx *ctx);
void hmac_sha512_update(hmac_sha512_ctx *ctx, const unsigned char *message, uint32_t message_len);
void hmac_sha512_final(hmac_sha512_ctx *ctx, unsigned char *mac, uint32_t mac_size);
void hmac_sha512(const unsigned char *key, uint32_t key_size, const unsigned char *message, uint32_t message_len,
                 unsigned char *mac, uint32_t mac_size);

// The same one-shot MACs with signed lengths, for callers that count in int (QByteArray sizes).
// A negative key or message length counts as 0 and a negative MAC length writes nothing.
void hmacSha224(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,
                unsigned char *mac, int macLength);
void hmacSha256(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,
                unsigned char *mac, int macLength);
void hmacSha384(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,
                unsigned char *mac, int macLength);
void hmacSha512(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,
                unsigned char *mac, int macLength);
