/*
 * Fits the log2 loader to the reader interface: the magic bytes claim the file, which is then
 * built straight into series or, for a temporary file, converted into a record stream.
 */
#include "log2formatreader.h"

#include "log2loader.h"
#include "logseriesstore.h"

#include <QFile>

bool Log2FormatReader::recognises(const QByteArray &firstBytes) const
{
    return hasLog2Magic(firstBytes);
}

bool Log2FormatReader::readsSeries(bool toTempFile) const
{
    return !toTempFile;
}

LogFileError Log2FormatReader::readSeries(LogSeriesRead &read) const
{
    Log2SeriesFacts facts;
    LogSeriesStore store;
    const LogFileError code = LogFileError(readLog2ToSeries(read.file, store, facts));
    if (code != LogFileNoError)
        return code;
    // Reached only on success; facts.header is moved from here.
    return handOverSeries(read, store, std::move(facts.header), facts.firstTime, facts.lastTime);
}

LogFileError Log2FormatReader::writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &) const
{
    return LogFileError(convertLog2File(&input, &output));
}
