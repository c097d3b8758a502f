#pragma once

// The real sign and verify hooks of version 3 log2 files: HMAC-SHA-256 under the 32-byte log
// integrity key. The key is a setting, never part of the sources: the environment variable
// PELLARIS_LOG_INTEGRITY_KEY, else the settings store key "logIntegrity/key", else the build
// setting PELLARIS_LOG_INTEGRITY_KEY, each as 64 hexadecimal digits.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Compares without an early exit, so the time taken does not show where the first difference is.
bool constantTimeEquals(const uint8_t *a, const uint8_t *b, size_t length);

// Tag of (product tag LE, size LE, data). Without a configured key it writes 32 zero bytes.
void signLogDataHmac(uint32_t productTag, const uint8_t *data, uint32_t size, uint8_t *out);
// False whenever no key is configured.
bool verifyLogDataHmac(uint32_t productTag, const uint8_t *data, uint32_t size, const uint8_t *tag);

// Loads the key and installs the hooks. Without a usable key it warns (never showing the value),
// leaves the hooks uninstalled and returns false: untagged files still read and write, version 3
// files are refused. The program entry calls it before anything else.
bool installCorvaleLogAuth();

// The key in use; false (and the key unchanged) unless exactly 32 bytes are given.
bool setLogIntegrityKey(const QByteArray &key);
void clearLogIntegrityKey();
bool logIntegrityKeyConfigured();
