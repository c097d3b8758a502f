/*
 * Recognises a zipped CSV log by its first bytes, then either parses its rows into a series store
 * and hands that over, or converts the file into records on an output device.
 */
#include "zippedcsvformatreader.h"

#include "framedrecordstream.h"
#include "klfloader.h"
#include "logdecompressor.h"
#include "logseriesstore.h"

#include "log.pb.h"

#include <QFile>

bool ZippedCsvFormatReader::recognises(const QByteArray &firstBytes) const
{
    return firstBytes.size() >= 4 && recogniseLogContainer(firstBytes) == LogContainer::ZippedCsv;
}

bool ZippedCsvFormatReader::readsSeries(bool toTempFile) const
{
    return !toTempFile;
}

LogFileError ZippedCsvFormatReader::readSeries(LogSeriesRead &read) const
{
    ZippedCsvSeriesFacts facts;
    LogSeriesStore store;
    const LogFileError code =
        LogFileError(readZippedCsvToSeries(read.file, store, facts, read.translation));
    // Tested before the code: rows out of order send the read down the records road whatever the
    // code says, and the local store is dropped.
    if (facts.rowsOutOfOrder) {
        read.then = LogSeriesRead::Then::ThroughRecords;
        return code;
    }
    if (code != LogFileNoError)
        return code;
    return handOverSeries(read, store, plainLogFileHeader(), facts.firstTime, facts.lastTime);
}

LogFileError ZippedCsvFormatReader::writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const
{
    return LogFileError(convertZippedCsvFile(&input, &output, write.translation));
}
