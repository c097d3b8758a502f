#pragma once

#include "kavoriid.h"
#include "logfileerror.h"

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

class QFileDevice;
class QIODevice;
class LogSeriesStore;
struct Log2SeriesFacts;
struct ZippedCsvSeriesFacts;
namespace api {
class LogFileHeader;
}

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

// The readers of the other containers (zipped CSV, log2, CompactLog). A default-constructed set
// holds every reader this library has, so no entry point can leave one out; tests put their own
// stand-ins in a slot and restore the set by assigning LogFormatLoaders(). A slot left empty reads
// as a container without a reader: the caller reports the container's code.
struct LogFormatLoaders
{
    LogFormatLoaders();

    std::function<int(QIODevice *input, QIODevice *output, const ChannelIdTranslation &map)> convertZippedCsvFile;
    // The built-in zipped CSV converter's records are parsed straight into the series instead,
    // as with log2 below.
    std::function<int(QIODevice &input, LogSeriesStore &store, ZippedCsvSeriesFacts &facts,
                      const ChannelIdTranslation &map)>
        zippedCsvToSeries;
    std::function<int(QIODevice *input, QIODevice *output)> convertLog2File;
    // The built-in log2 converter's records are built straight into the series instead; a
    // converter put in its slot in its place is read through the records it writes.
    std::function<int(QIODevice &input, LogSeriesStore &store, Log2SeriesFacts &facts)> log2ToSeries;
    std::function<int(QIODevice &input, QFileDevice &output, ChannelConstants &constants)> compactLogToDevice;
    std::function<int(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants)> compactLogToBuffer;
    std::function<int(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants, api::LogFileHeader *header)>
        compactLogToSeries;

    // True when log2 files open through log2ToSeries.
    bool readsLog2ToSeries() const;
    // True when zipped CSV logs open through zippedCsvToSeries.
    bool readsZippedCsvToSeries() const;
};

// What the CompactLog readers return for a body that ends inside a block or a compressed frame:
// the data before the end is kept, and the opener says that the file ends early.
inline constexpr LogFileError kCompactLogEndsEarly = LogFileStreamFailed;

// The process-wide set.
LogFormatLoaders &logFormatLoaders();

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
// and puts the full reader set in place. False when a secret is missing or unusable (a warning
// says which); the containers that need it are refused, the others still read.
bool installLogReaders(const LogReaderSettings &settings = {});

// Code and warning for a container this build has no reader for: 24 for CompactLog containers,
// 25 for the others.
LogFileError missingLoader(LogContainer container);
