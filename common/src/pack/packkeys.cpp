/*
 * Keeps one key pair for the whole process behind a mutex: the first request reads the settings,
 * with the build's values as fallback, and later ones copy the kept pair until it is replaced or
 * reset.
 */
#include "packkeys.h"

#include "aes.h"
#include "packdefaultkeys.h"

#include <QMutex>
#include <QSettings>

#include <optional>

namespace {

QMutex keysMutex;
std::optional<PackKeys> installedKeys;

QByteArray settingOr(const QSettings &settings, const char *key, const char *fallback)
{
    const QByteArray value = settings.value(QLatin1String(key)).toString().toUtf8();
    return value.isEmpty() ? QByteArray(fallback) : value;
}

} // namespace

bool PackKeys::isUsable() const
{
    // Sizes count UTF-8 bytes, not characters; a cipher key longer than aesKeySize is accepted.
    return cipherKey.size() >= int(aesKeySize) && !tagKey.isEmpty();
}

PackKeys packKeysFromBuild()
{
    return {QByteArray(packDefaultCipherKey), QByteArray(packDefaultTagKey)};
}

PackKeys packKeysFromSettings(const QSettings &settings)
{
    return {settingOr(settings, packCipherKeySetting, packDefaultCipherKey),
            settingOr(settings, packTagKeySetting, packDefaultTagKey)};
}

PackKeys currentPackKeys()
{
    QMutexLocker lock(&keysMutex);
    if (!installedKeys)
        installedKeys = packKeysFromSettings(QSettings());
    return *installedKeys;
}

void setPackKeys(const PackKeys &keys)
{
    QMutexLocker lock(&keysMutex);
    installedKeys = keys;
}

void resetPackKeys()
{
    QMutexLocker lock(&keysMutex);
    installedKeys.reset();
}
