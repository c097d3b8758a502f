#include "logformatloaders.h"

#include "klfloader.h"
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "log2loader.h"
#include "logformatreader.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <iterator>

#ifndef PELLARIS_KLF_PASSWORD
#define PELLARIS_KLF_PASSWORD ""
#endif

namespace {

QByteArray configuredKlfPassword()
{
    // Named explicitly: this runs before the application object sets the organisation names.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kavori"),
                             QStringLiteral("Pellaris"));
    const QByteArray sources[] = {
        qgetenv("PELLARIS_KLF_PASSWORD"),
        settings.value(QStringLiteral("zippedLogs/password")).toString().toUtf8(),
        QByteArray(PELLARIS_KLF_PASSWORD),
    };
    const auto configured = std::find_if(std::begin(sources), std::end(sources),
                                         [](const QByteArray &source) { return !source.isEmpty(); });
    return configured != std::end(sources) ? *configured : QByteArray();
}

bool installLogIntegrityKey(const QByteArray &key)
{
    if (key.isEmpty())
        return installCorvaleLogAuth();
    if (!setLogIntegrityKey(key)) {
        qWarning("installLogReaders: the log integrity key is not 32 bytes; signed log2 files are refused");
        log22::setHmacHooks(nullptr, nullptr);
        return false;
    }
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
    return true;
}

} // namespace

bool installLogReaders(const LogReaderSettings &settings)
{
    logFormatReaders() = builtInLogReaders();
    bool complete = installLogIntegrityKey(settings.logIntegrityKey);
    const QByteArray password = settings.klfPassword.isEmpty() ? configuredKlfPassword() : settings.klfPassword;
    if (password.isEmpty()) {
        qWarning("installLogReaders: no archive password is configured; password-protected .klf logs cannot be opened");
        complete = false;
    }
    setKlfArchivePassword(password);
    setKlfEntrySizeLimit(settings.klfEntrySizeLimit > 0 ? settings.klfEntrySizeLimit : kDefaultKlfEntryLimit);
    return complete;
}

LogFileError missingLoader(LogContainer container)
{
    const char *name = container == LogContainer::CompactLog ? "CompactLog"
        : container == LogContainer::Log2                    ? "log2"
                                                             : "zipped CSV";
    qWarning().noquote()
        << QStringLiteral("LogDecompressor: this build has no reader for %1 logs").arg(QLatin1String(name));
    return container == LogContainer::CompactLog ? LogFileCompactLogUnsupported : LogFileUnknownFormat;
}
