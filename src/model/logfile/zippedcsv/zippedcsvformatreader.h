#pragma once

#include "logformatreader.h"

// The zipped CSV log: its rows are parsed straight into the series, unless they go back in time,
// when the records road puts them in order; converted into the framed record stream on the
// temporary-file road.
class ZippedCsvFormatReader : public LogFormatReader
{
public:
    const char *name() const override { return "zipped CSV"; }
    bool recognises(const QByteArray &firstBytes) const override;
    bool readsSeries(bool toTempFile) const override;
    const char *seriesStep() const override { return "openFromZippedCsv"; }
    LogFileError readSeries(LogSeriesRead &read) const override;
    bool writesRecords() const override { return true; }
    LogFileError writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const override;
};
