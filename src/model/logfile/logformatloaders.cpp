#include "logformatloaders.h"

#include <QDebug>


LogFormatLoaders &logFormatLoaders()
{
    static LogFormatLoaders loaders;
    return loaders;
}

LogFileError missingLoader(LogContainer container)
{
    const char *name = container == LogContainer::CompactLog ? "CompactLog"
        : container == LogContainer::Log2                    ? "log2"
                                                             : "zipped CSV";
    qWarning().noquote() << QStringLiteral("LogDecompressor: this build has no reader for %1 logs")
                                .arg(QLatin1String(name));
    return container == LogContainer::CompactLog ? LogFileCompactLogUnsupported : LogFileUnknownFormat;
}
