/*
 * Keeps one pair of function pointers for making and checking payload tags and forwards each call
 * to it; until a real pair is set, signing gives zeros and checking refuses everything.
 */
#include "log22hooks.h"

#include <cstring>

namespace log22 {

namespace {
LogSignFn signHook = defaultSignHook;
LogVerifyFn verifyHook = defaultVerifyHook;
bool installed = false;
} // namespace

void defaultSignHook(uint32_t, const uint8_t *, uint32_t, uint8_t *out)
{
    std::memset(out, 0, 32);
}

bool defaultVerifyHook(uint32_t, const uint8_t *, uint32_t, const uint8_t *)
{
    return false;
}

void setHmacHooks(LogSignFn sign, LogVerifyFn verify)
{
    signHook = sign ? sign : defaultSignHook;
    verifyHook = verify ? verify : defaultVerifyHook;
    // With one null argument the other hook is still used, but the pair reads as not installed.
    installed = sign != nullptr && verify != nullptr;
}

bool hmacHooksInstalled()
{
    return installed;
}

void signPayload(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out)
{
    signHook(productTag, data, size, out);
}

bool verifyPayload(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag)
{
    return verifyHook(productTag, data, size, tag);
}

} // namespace log22
