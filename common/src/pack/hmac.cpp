/*
 * Computes HMAC over the SHA-2 hashes, in steps or in one call. One template holds the algorithm,
 * and a macro wraps each instance in plain functions. A context carries an inner hash, which takes
 * the message, and an outer hash, which takes the inner digest, along with a saved copy of both as
 * they stand once the key is absorbed. The order is init, any number of updates, then final;
 * reinit goes back to the saved copies for another message under the same key.
 */
#include "hmac.h"

#include <algorithm>
#include <cstring>

namespace {

// The four variants share one algorithm; only the hash and its sizes differ.
template<typename HmacCtx, typename HashCtx, uint32_t Block, uint32_t MacSize, void (*HashInit)(HashCtx *),
         void (*HashUpdate)(HashCtx *, const unsigned char *, uint32_t), void (*HashFinal)(HashCtx *, unsigned char *),
         void (*Hash)(const unsigned char *, uint32_t, unsigned char *)>
struct Hmac
{
    // Brings the key to one hash block, then starts both hashes with it. A short key needs no
    // explicit zero padding: pad bytes past its end just keep their fill value, which equals an
    // XOR with zero.
    static void init(HmacCtx *ctx, const unsigned char *key, uint32_t keySize)
    {
        unsigned char hashedKey[MacSize];
        const unsigned char *usedKey = key;
        uint32_t usedSize = keySize;
        // Only a key longer than a block is hashed. With SHA-256 a 64-byte key is used as it is,
        // while one of 65 bytes is replaced by its 32-byte digest. Either way usedSize is at most
        // Block, which keeps the loop below inside both pads.
        if (keySize > Block) {
            Hash(key, keySize, hashedKey);
            usedKey = hashedKey;
            usedSize = MacSize;
        }
        // The two fill values make the inner and outer keys differ: a key byte 0x0b becomes 0x3d
        // in the inner pad and 0x57 in the outer.
        std::memset(ctx->block_ipad, 0x36, Block);
        std::memset(ctx->block_opad, 0x5c, Block);
        for (uint32_t i = 0; i < usedSize; ++i) {
            ctx->block_ipad[i] ^= usedKey[i];
            ctx->block_opad[i] ^= usedKey[i];
        }
        HashInit(&ctx->ctx_inside);
        HashUpdate(&ctx->ctx_inside, ctx->block_ipad, Block);
        HashInit(&ctx->ctx_outside);
        HashUpdate(&ctx->ctx_outside, ctx->block_opad, Block);
        // Taken after exactly one block each and before any message byte, so the copies depend on
        // the key alone. Saving them later would mix message data into every MAC that follows a
        // reinit.
        ctx->ctx_inside_reinit = ctx->ctx_inside;
        ctx->ctx_outside_reinit = ctx->ctx_outside;
    }

    // Needs an earlier init on this context. It drops whatever was hashed since then and spares
    // the key set-up, including the hashing of a long key.
    static void reinit(HmacCtx *ctx)
    {
        ctx->ctx_inside = ctx->ctx_inside_reinit;
        ctx->ctx_outside = ctx->ctx_outside_reinit;
    }

    // Only the inner hash sees the message, so pieces fed in turn give the same MAC as their
    // concatenation in one call.
    static void update(HmacCtx *ctx, const unsigned char *message, uint32_t messageLen)
    {
        HashUpdate(&ctx->ctx_inside, message, messageLen);
    }

    // Finishes both hashes, so the context needs reinit or init before it can take another
    // message.
    static void final(HmacCtx *ctx, unsigned char *mac, uint32_t macSize)
    {
        unsigned char innerDigest[MacSize];
        // HashFinal writes a full digest whatever the caller asked for, so it goes to a local
        // array first; mac may be shorter.
        unsigned char fullMac[MacSize];
        HashFinal(&ctx->ctx_inside, innerDigest);
        HashUpdate(&ctx->ctx_outside, innerDigest, MacSize);
        HashFinal(&ctx->ctx_outside, fullMac);
        // The requested size does not enter the hash, so a short MAC is a prefix of the full one.
        // With SHA-256, a macSize of 16 gives the first 16 of 32 bytes; a macSize of 40 writes 32
        // and leaves the last 8 as they were.
        std::memcpy(mac, fullMac, std::min(macSize, MacSize));
    }

    static void oneShot(const unsigned char *key, uint32_t keySize, const unsigned char *message, uint32_t messageLen,
                        unsigned char *mac, uint32_t macSize)
    {
        HmacCtx ctx;
        init(&ctx, key, keySize);
        update(&ctx, message, messageLen);
        final(&ctx, mac, macSize);
    }

    static void oneShotSigned(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,
                              unsigned char *mac, int macLength)
    {
        // Has to come before the cast: -1 would turn into 4294967295, and final would then write a
        // full digest into mac. Here mac stays untouched.
        if (macLength <= 0)
            return;
        // Negative lengths count as zero, giving the MAC of an empty key or an empty message,
        // instead of wrapping to a huge unsigned length.
        oneShot(key, static_cast<uint32_t>(std::max(keyLength, 0)), message,
                static_cast<uint32_t>(std::max(messageLength, 0)), mac, static_cast<uint32_t>(macLength));
    }
};

using HmacSha224 = Hmac<hmac_sha224_ctx, sha224_ctx, SHA224_BLOCK_SIZE, SHA224_DIGEST_SIZE, sha224_init, sha224_update,
                        sha224_final, sha224>;
using HmacSha256 = Hmac<hmac_sha256_ctx, sha256_ctx, SHA256_BLOCK_SIZE, SHA256_DIGEST_SIZE, sha256_init, sha256_update,
                        sha256_final, sha256>;
using HmacSha384 = Hmac<hmac_sha384_ctx, sha384_ctx, SHA384_BLOCK_SIZE, SHA384_DIGEST_SIZE, sha384_init, sha384_update,
                        sha384_final, sha384>;
using HmacSha512 = Hmac<hmac_sha512_ctx, sha512_ctx, SHA512_BLOCK_SIZE, SHA512_DIGEST_SIZE, sha512_init, sha512_update,
                        sha512_final, sha512>;

} // namespace

// Defines six functions for one variant. The name argument is pasted into both the function names
// and the context type, so it must match the hmac_..._ctx type that Impl was instantiated with.
// Every line but the last needs its trailing backslash, and a line comment inside the body would
// swallow the lines joined after it.
#define PELLARIS_HMAC_VARIANT(name, signedName, Impl)                                                                  \
    void hmac_##name##_init(hmac_##name##_ctx *ctx, const unsigned char *key, uint32_t key_size)                       \
    {                                                                                                                  \
        Impl::init(ctx, key, key_size);                                                                                \
    }                                                                                                                  \
    void hmac_##name##_reinit(hmac_##name##_ctx *ctx)                                                                  \
    {                                                                                                                  \
        Impl::reinit(ctx);                                                                                             \
    }                                                                                                                  \
    void hmac_##name##_update(hmac_##name##_ctx *ctx, const unsigned char *message, uint32_t message_len)              \
    {                                                                                                                  \
        Impl::update(ctx, message, message_len);                                                                       \
    }                                                                                                                  \
    void hmac_##name##_final(hmac_##name##_ctx *ctx, unsigned char *mac, uint32_t mac_size)                            \
    {                                                                                                                  \
        Impl::final(ctx, mac, mac_size);                                                                               \
    }                                                                                                                  \
    void hmac_##name(const unsigned char *key, uint32_t key_size, const unsigned char *message, uint32_t message_len,  \
                     unsigned char *mac, uint32_t mac_size)                                                            \
    {                                                                                                                  \
        Impl::oneShot(key, key_size, message, message_len, mac, mac_size);                                             \
    }                                                                                                                  \
    void signedName(const unsigned char *key, int keyLength, const unsigned char *message, int messageLength,          \
                    unsigned char *mac, int macLength)                                                                 \
    {                                                                                                                  \
        Impl::oneShotSigned(key, keyLength, message, messageLength, mac, macLength);                                   \
    }

// This line yields hmac_sha224_init, _reinit, _update and _final, the one-call hmac_sha224, and
// hmacSha224 with int lengths. The last two arguments differ only in the case of their first
// letter: the function to define, then the template alias it calls.
PELLARIS_HMAC_VARIANT(sha224, hmacSha224, HmacSha224)
PELLARIS_HMAC_VARIANT(sha256, hmacSha256, HmacSha256)
PELLARIS_HMAC_VARIANT(sha384, hmacSha384, HmacSha384)
PELLARIS_HMAC_VARIANT(sha512, hmacSha512, HmacSha512)

#undef PELLARIS_HMAC_VARIANT
