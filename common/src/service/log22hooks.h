#pragma once

// The sign and verify functions behind the payload tag of version 3 log2 files. The log2 code
// holds only these two pointers and knows no key; installCorvaleLogAuth supplies the real pair.
// They are set once, before any other thread starts, and only read afterwards.

#include <cstdint>

namespace log22 {

// Writes the 32-byte tag of (product tag, size, data) to out. data may be null when size is 0.
using LogSignFn = void (*)(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out);
// True when tag is the right 32-byte tag of (product tag, size, data).
using LogVerifyFn = bool (*)(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag);

void defaultSignHook(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out);
bool defaultVerifyHook(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag);

// A null hook restores its default; the hooks count as installed only when both were given.
void setHmacHooks(LogSignFn sign, LogVerifyFn verify);
bool hmacHooksInstalled();

void signPayload(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out);
bool verifyPayload(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag);

} // namespace log22
