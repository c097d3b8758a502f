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
    return !toTempFile && logFormatLoaders().readsLog2ToSeries();
}

LogFileError Log2FormatReader::readSeries(LogSeriesRead &read) const
{
    Log2SeriesFacts facts;
    LogSeriesStore store;
    const LogFileError code = LogFileError(logFormatLoaders().log2ToSeries(read.file, store, facts));
    if (code != LogFileNoError)
        return code;
    return handOverSeries(read, store, std::move(facts.header), facts.firstTime, facts.lastTime);
}

LogFileError Log2FormatReader::writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &) const
{
    const auto &convert = logFormatLoaders().convertLog2File;
    return convert ? LogFileError(convert(&input, &output)) : missingLoader(LogContainer::Log2);
}
