#pragma once

#include "kavoriid.h"
#include "logfileerror.h"

#include <QByteArray>
#include <QMap>
#include <QtGlobal>



enum class LogContainer {
    ZippedCsv,
    CompactLog,
    Log2,
    FramedStream,
    Unknown,
};

// Channel numbers of CSV headers to channel identities, from the channel database.
using ChannelIdTranslation = QMap<int, int>;
// Constant channel values of a log.
using ChannelConstants = QMap<KavoriId, double>;

// What the CompactLog readers return for a body that ends inside a block or a compressed frame:
// the data before the end is kept, and the opener says that the file ends early.
inline constexpr LogFileError kCompactLogEndsEarly = LogFileStreamFailed;

// What the readers need from outside: the secrets and limits of the containers.
struct LogReaderSettings
{
    // The zipped CSV archive password. Empty: the configured one, from the environment variable
    // PELLARIS_KLF_PASSWORD, else the settings store key "zippedLogs/password", else the build
    // setting PELLARIS_KLF_PASSWORD. It is never logged.
    QByteArray klfPassword;
    // The 32-byte log2 integrity key. Empty: the configured one (installCorvaleLogAuth).
    QByteArray logIntegrityKey;
    // The largest zipped CSV entry read, in bytes; 0: the reader's default (kDefaultKlfEntryLimit).
    qint64 klfEntrySizeLimit = 0;
};

// Every entry point (the program, the tools, the benchmarks, the fuzzers, the tests) calls this
// once before logs open, so they all read every container the same way: it applies the settings
// and puts the built-in readers' list in place (logformatreader.h). False when a secret is missing or unusable (a warning
// says which); the containers that need it are refused, the others still read.
bool installLogReaders(const LogReaderSettings &settings = {});

// Code and warning for a container this build has no reader for: 24 for CompactLog containers,
// 25 for the others.
LogFileError missingLoader(LogContainer container);
