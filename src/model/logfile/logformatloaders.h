#pragma once

#include "kavoriid.h"
#include "logfileerror.h"

#include <QMap>

#include <cstdint>
#include <functional>
#include <vector>

class QFileDevice;
class QIODevice;
class LogSeriesStore;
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

// The readers of the other containers (zipped CSV, log2, CompactLog) live with their own
// formats and install themselves here. A slot that is empty means this build cannot read that
// container: the caller reports the container's code instead of pretending to convert it.
struct LogFormatLoaders
{
    std::function<int(QIODevice *input, QIODevice *output, const ChannelIdTranslation &map)> convertZippedCsvFile;
    std::function<int(QIODevice *input, QIODevice *output)> convertLog2File;
    std::function<int(QIODevice &input, QFileDevice &output, ChannelConstants &constants)> compactLogToDevice;
    std::function<int(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants)> compactLogToBuffer;
    std::function<int(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                      api::LogFileHeader *header)>
        compactLogToSeries;
};

// The process-wide set; installed once at start-up, before logs open.
LogFormatLoaders &logFormatLoaders();

// Code and warning for a container this build has no reader for: 24 for CompactLog containers,
// 25 for the others.
LogFileError missingLoader(LogContainer container);
