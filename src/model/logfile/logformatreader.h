#pragma once

#include "kavoriid.h"
#include "logfileerror.h"
#include "logformatloaders.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QIODevice;
class LogSeriesStore;
namespace api {
class LogFileHeader;
}

// The end time must lie this far behind the first time stamp, on every road.
inline constexpr quint64 kMinLogSpanMicroseconds = 1000;

// The times a reader took back from what it had read when the file showed damage (the earliest
// and the latest, in the log's microseconds), -1 when it took back none.
struct LogTakenBackTimes
{
    qint64 from = -1;
    qint64 to = -1;

    bool any() const { return from >= 0 || to >= 0; }
};

// What a reader's series road reads into: the log's own store, header and constants, which the
// reader fills as its format has them, and what it found, which the log takes on once it stands.
struct LogSeriesRead
{
    enum class Then {
        Opened, // the read's code is the open's
        NotThisReader, // nothing was read: the next reader that knows the bytes tries the same file
        ThroughRecords, // nothing was opened: the records road reads the file instead
    };

    QFile &file;
    const QString &path;
    const ChannelIdTranslation &translation;
    LogSeriesStore &store;
    api::LogFileHeader &header;
    ChannelConstants &constants;
    // A channel found damaged as it is read, which may be long after the open.
    std::function<void(KavoriId)> channelDamaged;

    Then then = Then::Opened;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    // -1: the log's sample count stays as it is.
    qint64 samples = -1;
    // A read that broke off but opens with what came before the break.
    LogFileError partialError = LogFileNoError;
    // Where in the file the damage begins; -1: none found.
    qint64 damagedAt = -1;
    LogTakenBackTimes takenBack{};
};

// What a reader's records road writes with: the framed record stream goes to the output given.
struct LogRecordsWrite
{
    const ChannelIdTranslation &translation;
    ChannelConstants &constants;
    // Where the read of the file stopped short; -1: it did not, or the reader cannot tell.
    qint64 stoppedAt = -1;
    LogTakenBackTimes takenBack{};
};

// One log format: it knows its files by their first bytes and reads them straight into the
// series store, or converts them into the framed record stream, or both. The open asks once per
// log; the format's own loops run behind it.
class LogFormatReader
{
public:
    virtual ~LogFormatReader() = default;

    // Names the reader for the readers' list and for messages.
    virtual const char *name() const = 0;
    // The file's first 8 bytes (fewer for a shorter file).
    virtual bool recognises(const QByteArray &firstBytes) const = 0;

    // Whether the series road reads this file; the temporary-file road asks for the records.
    virtual bool readsSeries(bool toTempFile) const;
    // The open step's name, for the open profile and the debug messages.
    virtual const char *seriesStep() const;
    virtual LogFileError readSeries(LogSeriesRead &read) const;

    virtual bool writesRecords() const;
    // The input stands at its start; the output is a file or a block in memory.
    virtual LogFileError writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const;
    // A reader that builds the stream in memory itself writes it there on the memory road.
    virtual bool writesRecordsIntoBuffer() const;
    virtual LogFileError writeRecordsIntoBuffer(QIODevice &input, std::vector<uint8_t> &output,
                                                LogRecordsWrite &write) const;
    // True when the records road must open what the series road opens: a read that broke off
    // keeps whatever came before the break, and one that ended before any sample is refused
    // with the read's own code.
    virtual bool recordsRoadMatchesSeriesRoad() const;
};

using LogFormatReaderList = std::vector<std::shared_ptr<const LogFormatReader>>;

// Every format this library reads, in the order the open tries them: the indexed log before the
// CompactLog container, whose magic it shares.
LogFormatReaderList builtInLogReaders();

// The process-wide list the open and the decompressor choose from; installLogReaders puts the
// built-in one in place.
LogFormatReaderList &logFormatReaders();

// The first reader of the list that knows these bytes and writes their records, or null.
const LogFormatReader *recordsReaderFor(const QByteArray &firstBytes);

// For the readers that build their series in a store of their own: the records road's check on
// the time span, then the store, header and times handed to the log.
LogFileError handOverSeries(LogSeriesRead &read, LogSeriesStore &store, api::LogFileHeader header, quint64 firstTime,
                            quint64 lastTime);
// The open profile's note of the road that a series-only open took.
void noteSeriesRoad(const QString &road);
