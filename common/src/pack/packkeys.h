#pragma once

#include <QByteArray>

class QSettings;

// The two keys of the pack container. They are a constant of the format, the same in every
// installation so that packs open wherever they travel; the build's default is the program's own
// format key. They protect packs against casual change, not against anyone who holds the program,
// so nothing secret is sealed with them.
struct PackKeys
{
    QByteArray cipherKey; // 32 printable characters; the first 16 bytes are the AES-128 key
    QByteArray tagKey; // used whole as the HMAC-SHA-256 key

    // An unusable pair makes packing and unpacking fail rather than run with a weak key.
    bool isUsable() const;
};

inline constexpr char packCipherKeySetting[] = "pack/cipherKey";
inline constexpr char packTagKeySetting[] = "pack/tagKey";

// The values the build was configured with: the program's format key unless a deployment overrode it.
PackKeys packKeysFromBuild();

// The keys of the settings store; a key that is absent or empty there falls back to the build's value.
PackKeys packKeysFromSettings(const QSettings &settings);

// The keys in force: those installed with setPackKeys, else the application settings, read on first use.
PackKeys currentPackKeys();

// Installs keys for the rest of the process (tests install their own test keys this way).
void setPackKeys(const PackKeys &keys);

// Forgets installed keys: the next use reads the settings store again.
void resetPackKeys();
