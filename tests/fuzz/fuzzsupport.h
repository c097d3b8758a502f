#pragma once

#include "log22hooks.h"
#include "log2authcorvale.h"

#include <google/protobuf/stubs/logging.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <unistd.h>

// Shared set-up of the fuzz targets: an application object, quiet Qt messages, the log
// integrity hooks under a key of the fuzzers' own, and one scratch file per process.
namespace FuzzSupport {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

inline QByteArray logIntegrityKey()
{
    return QByteArray(32, '\x42');
}

inline void initialise()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    google::protobuf::SetLogHandler(nullptr);
    setLogIntegrityKey(logIntegrityKey());
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
}

// A file in memory-backed storage where there is some, rewritten for every input.
inline QString writeScratch(const uint8_t *data, size_t size, const char *suffix = ".klo")
{
    static const QString path = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                           : QDir::tempPath())
        + QStringLiteral("/pellaris-fuzz-%1").arg(getpid()) + QString::fromLatin1(suffix);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace FuzzSupport
