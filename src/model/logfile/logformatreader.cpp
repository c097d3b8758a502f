#include "logformatreader.h"

#include "compactlogformatreader.h"
#include "indexedlogformatreader.h"
#include "log2formatreader.h"
#include "logseriesstore.h"
#include "openprofiler.h"
#include "zippedcsvformatreader.h"

#include "log.pb.h"

#include <utility>

bool LogFormatReader::readsSeries(bool) const
{
    return false;
}

const char *LogFormatReader::seriesStep() const
{
    return "readSeries";
}

LogFileError LogFormatReader::readSeries(LogSeriesRead &) const
{
    return LogFileUnknownFormat;
}

bool LogFormatReader::writesRecords() const
{
    return false;
}

LogFileError LogFormatReader::writeRecords(QIODevice &, QIODevice &, LogRecordsWrite &) const
{
    return LogFileUnknownFormat;
}

bool LogFormatReader::writesRecordsIntoBuffer() const
{
    return false;
}

LogFileError LogFormatReader::writeRecordsIntoBuffer(QIODevice &, std::vector<uint8_t> &, LogRecordsWrite &) const
{
    return LogFileUnknownFormat;
}

bool LogFormatReader::recordsRoadMatchesSeriesRoad() const
{
    return false;
}

LogFormatReaderList builtInLogReaders()
{
    return {
        std::make_shared<IndexedLogFormatReader>(),
        std::make_shared<CompactLogFormatReader>(),
        std::make_shared<Log2FormatReader>(),
        std::make_shared<ZippedCsvFormatReader>(),
    };
}

LogFormatReaderList &logFormatReaders()
{
    static LogFormatReaderList readers = builtInLogReaders();
    return readers;
}

const LogFormatReader *recordsReaderFor(const QByteArray &firstBytes)
{
    for (const auto &reader : logFormatReaders()) {
        if (reader->recognises(firstBytes) && reader->writesRecords())
            return reader.get();
    }
    return nullptr;
}

LogFileError handOverSeries(LogSeriesRead &read, LogSeriesStore &store, api::LogFileHeader header, quint64 firstTime,
                            quint64 lastTime)
{
    if (lastTime <= firstTime + kMinLogSpanMicroseconds)
        return LogFileNoRecordTimes;
    read.store = std::move(store);
    read.constants.clear();
    read.header = std::move(header);
    read.firstTime = firstTime;
    read.lastTime = lastTime;
    if (read.store.totalSamples > 0)
        read.samples = read.store.totalSamples;
    noteSeriesRoad(QStringLiteral("series"));
    OpenProfiler::instance().addCounter(QStringLiteral("seriesChannels"), read.store.channelOrder.size());
    OpenProfiler::instance().addCounter(QStringLiteral("seriesSamples"), read.store.totalSamples);
    return LogFileNoError;
}

void noteSeriesRoad(const QString &road)
{
    OpenProfiler::instance().addDetail(QStringLiteral("decompressPath"), road);
}
