#include "logformatloaders.h"

#include <QDebug>

#include <cstring>

LogFormatLoaders &logFormatLoaders()
{
    static LogFormatLoaders loaders;
    return loaders;
}

LogFileError missingLoader(const char *container)
{
    qWarning().noquote() << QStringLiteral("LogDecompressor: this build has no reader for %1 logs")
                                .arg(QLatin1String(container));
    return std::strcmp(container, "CompactLog") == 0 ? LogFileCompactLogUnsupported : LogFileUnknownFormat;
}
