#include "compactlogformatreader.h"

#include "compactlogsinks.h"
#include "logdecompressor.h"
#include "logseriesstore.h"
#include "openprofiler.h"

#include "log.pb.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// A CompactLog cut short stops where the file does, as a cut framed stream.
void noteEndOfRead(const QIODevice &input, LogFileError code, LogRecordsWrite &write)
{
    if (code == kCompactLogEndsEarly)
        write.stoppedAt = input.size();
}

} // namespace

bool CompactLogFormatReader::recognises(const QByteArray &firstBytes) const
{
    return recogniseLogContainer(firstBytes) == LogContainer::CompactLog;
}

bool CompactLogFormatReader::readsSeries(bool toTempFile) const
{
    return !toTempFile;
}

LogFileError CompactLogFormatReader::readSeries(LogSeriesRead &read) const
{
    api::LogFileHeader header;
    ChannelConstants constants;
    LogSeriesStore &series = read.store;
    const LogFileError code = LogFileError(decodeToSeries(read.file, series, constants, &header, read.takenBack));
    read.constants = std::move(constants);
    if (code == kCompactLogEndsEarly)
        read.damagedAt = read.file.size();
    // A read that broke off opens with the series before the break, as the converting roads do.
    if (series.channelOrder.isEmpty())
        return code != LogFileNoError ? code : LogFileTooShort;
    // The sink hands the series over in time order, as the records road orders its records.
    if (!series.hasTimeRange)
        return code != LogFileNoError ? code : LogFileTooShort;
    // The records road's check on what it read: a log must span more than its shortest length.
    if (series.lastTime <= series.firstTime + kMinLogSpanMicroseconds)
        return LogFileNoRecordTimes;
    read.partialError = code;
    read.header = std::move(header);
    read.firstTime = series.firstTime;
    read.lastTime = series.lastTime;
    read.samples = series.totalSamples;
    noteSeriesRoad(QStringLiteral("series"));
    return LogFileNoError;
}

LogFileError CompactLogFormatReader::writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const
{
    // Memory takes the buffer form; the stream form writes the temporary file.
    auto *file = qobject_cast<QFileDevice *>(&output);
    if (!file)
        return LogFileReadWriteFailed;
    const LogFileError code = LogFileError(decodeToDevice(input, *file, write.constants, write.takenBack));
    noteEndOfRead(input, code, write);
    return code;
}

LogFileError CompactLogFormatReader::writeRecordsIntoBuffer(QIODevice &input, std::vector<uint8_t> &output,
                                                            LogRecordsWrite &write) const
{
    QElapsedTimer timer;
    timer.start();
    const LogFileError code = LogFileError(decodeToBuffer(input, output, write.constants, write.takenBack));
    OpenProfiler::instance().addSpan(QStringLiteral("decompress.compactlogToBuffer"), timer.elapsed());
    noteEndOfRead(input, code, write);
    return code;
}

int CompactLogFormatReader::decodeToSeries(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                                           api::LogFileHeader *header, LogTakenBackTimes &takenBack) const
{
    return compactlogloader::compactLogToSeries(input, store, constants, header, takenBack);
}

int CompactLogFormatReader::decodeToBuffer(QIODevice &input, std::vector<uint8_t> &output,
                                           ChannelConstants &constants, LogTakenBackTimes &takenBack) const
{
    return compactlogloader::compactLogToBuffer(input, output, constants, takenBack);
}

int CompactLogFormatReader::decodeToDevice(QIODevice &input, QFileDevice &output, ChannelConstants &constants,
                                           LogTakenBackTimes &takenBack) const
{
    return compactlogloader::compactLogToDevice(input, output, constants, takenBack);
}
