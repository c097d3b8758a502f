#pragma once

#include "log22hooks.h"
#include "log2authcorvale.h"

#include <google/protobuf/stubs/logging.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Shared set-up of the fuzz targets: an application object, quiet Qt messages, the log
// integrity hooks under a key of the fuzzers' own, and a scratch folder per process.
namespace FuzzSupport {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

inline QByteArray logIntegrityKey()
{
    return QByteArray(32, '\x42');
}

// Memory-backed storage where there is some.
inline QString scratchRoot()
{
    static const QString root = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                           : QDir::tempPath())
        + QStringLiteral("/pellaris-fuzz-%1").arg(getpid());
    return root;
}

// `gui`: a QGuiApplication on the offscreen platform, for the targets that paste.
inline void initialise(bool gui = false)
{
    // The program's data and settings folders are the process's own, so that targets which
    // write there run side by side, and go with the process.
    qputenv("XDG_DATA_HOME", (scratchRoot() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratchRoot() + QStringLiteral("/config")).toLocal8Bit());
    std::atexit([] { QDir(scratchRoot()).removeRecursively(); });
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (gui)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's globals made while the inputs run go before it at exit, and its
    // clean-up would reach them.
    static const QCoreApplication *const app = gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv);
    (void)app;
    qInstallMessageHandler(quiet);
    google::protobuf::SetLogHandler(nullptr);
    setLogIntegrityKey(logIntegrityKey());
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
}

// The input's bytes after the first `skip`, which a target reads as its choices.
inline QByteArray bytes(const uint8_t *data, size_t size, size_t skip = 0)
{
    return skip < size ? QByteArray(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip)) : QByteArray();
}

// A fault the sanitizers cannot see: say what broke and stop, so that libFuzzer keeps the input.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// An empty folder of the process's own scratch space, emptied again for every input.
inline QString freshFolder(const QString &name)
{
    const QString path = scratchRoot() + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file in the scratch space, rewritten for every input.
inline QString writeScratch(const uint8_t *data, size_t size, const char *suffix = ".klo")
{
    static const QString path = [] {
        QDir().mkpath(scratchRoot());
        return scratchRoot();
    }() + QStringLiteral("/input");
    const QString file = path + QString::fromLatin1(suffix);
    writeFile(file, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return file;
}

} // namespace FuzzSupport
