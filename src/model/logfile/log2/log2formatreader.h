#pragma once

#include "logformatreader.h"

// The signed log2 file: its records are built straight into the series, or converted into the
// framed record stream on the temporary-file road.
class Log2FormatReader : public LogFormatReader
{
public:
    const char *name() const override { return "log2"; }
    bool recognises(const QByteArray &firstBytes) const override;
    bool readsSeries(bool toTempFile) const override;
    const char *seriesStep() const override { return "openFromLog2"; }
    LogFileError readSeries(LogSeriesRead &read) const override;
    bool writesRecords() const override { return true; }
    LogFileError writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const override;
};
