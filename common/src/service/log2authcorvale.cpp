/*
 * Makes and checks payload tags with HMAC-SHA-256 under one key shared by the whole file, and
 * connects both functions to the log2 code. installCorvaleLogAuth takes the first key source that
 * is not empty, decodes it, stores it and only then sets the hooks. Signing and verifying read the
 * key without a lock, so it must not change while another thread may be using them.
 */
#include "log2authcorvale.h"

#include "hmac.h"
#include "log22format.h"
#include "log22hooks.h"

#include <QSettings>
#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstring>

#ifndef PELLARIS_LOG_INTEGRITY_KEY
#define PELLARIS_LOG_INTEGRITY_KEY ""
#endif

namespace {

constexpr size_t keySize = 32;

// Written once at start-up, before other threads exist; only read afterwards.
std::array<uint8_t, keySize> integrityKey{};
bool keyConfigured = false;

// Decodes 64 hex digits, or gives an empty array. QByteArray::fromHex skips bad characters, so
// the text is checked first.
QByteArray decodeKey(const QByteArray &text)
{
    // White space around the key, such as a trailing newline, is tolerated; inside it fails the
    // digit check.
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() != int(2 * keySize))
        return {};
    for (char c : trimmed) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    }
    return QByteArray::fromHex(trimmed);
}

struct KeySource
{
    const char *name;
    QByteArray text;
};

} // namespace

bool constantTimeEquals(const uint8_t *a, const uint8_t *b, size_t length)
{
    // Differences gather by OR: 0x12 against 0x13 sets bit 0, and later equal bytes cannot clear
    // it. volatile keeps the compiler from cutting the loop short.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference = difference | uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

void signLogDataHmac(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out)
{
    if (!keyConfigured) {
        std::memset(out, 0, log22::payloadTagSize);
        return;
    }
    hmac_sha256_ctx ctx;
    hmac_sha256_init(&ctx, integrityKey.data(), keySize);
    // Product tag and size are hashed ahead of the data, so the same payload under another product
    // tag gets a different result. The fixed byte order makes it the same on every machine.
    uint8_t header[8];
    qToLittleEndian<uint32_t>(productTag, header);
    qToLittleEndian<uint32_t>(size, header + 4);
    hmac_sha256_update(&ctx, header, sizeof header);
    if (size != 0 && data != nullptr)
        hmac_sha256_update(&ctx, data, size);
    hmac_sha256_final(&ctx, out, log22::payloadTagSize);
}

bool verifyLogDataHmac(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag)
{
    // The key test must come first: without a key signLogDataHmac writes zeros, and a tag of zeros
    // would then compare equal.
    if (!keyConfigured || tag == nullptr)
        return false;
    uint8_t expected[log22::payloadTagSize];
    signLogDataHmac(productTag, data, size, expected);
    return constantTimeEquals(expected, tag, sizeof expected);
}

bool setLogIntegrityKey(const QByteArray &key)
{
    // An empty array from decodeKey ends here, which is how malformed text is turned down.
    if (key.size() != int(keySize))
        return false;
    std::memcpy(integrityKey.data(), key.constData(), keySize);
    keyConfigured = true;
    return true;
}

void clearLogIntegrityKey()
{
    integrityKey.fill(0);
    keyConfigured = false;
}

bool logIntegrityKeyConfigured()
{
    return keyConfigured;
}

bool installCorvaleLogAuth()
{
    // Named explicitly: this runs before the application object sets the organisation names.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kavori"),
                             QStringLiteral("Pellaris"));
    // The order is the precedence.
    const KeySource sources[] = {
        {"environment variable PELLARIS_LOG_INTEGRITY_KEY", qgetenv("PELLARIS_LOG_INTEGRITY_KEY")},
        {"setting logIntegrity/key", settings.value(QStringLiteral("logIntegrity/key")).toString().toLatin1()},
        {"build setting PELLARIS_LOG_INTEGRITY_KEY", QByteArray(PELLARIS_LOG_INTEGRITY_KEY)},
    };
    for (const KeySource &source : sources) {
        if (source.text.isEmpty())
            continue;
        // A source that is present but malformed ends the search: a mistyped environment variable
        // is reported, not silently replaced by the stored setting.
        if (!setLogIntegrityKey(decodeKey(source.text))) {
            qWarning("installCorvaleLogAuth: the %s is not 64 hexadecimal digits; signed log2 files are refused",
                     source.name);
            return false;
        }
        log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
        return true;
    }
    qWarning("installCorvaleLogAuth: no log integrity key is configured; signed log2 files are refused");
    return false;
}
