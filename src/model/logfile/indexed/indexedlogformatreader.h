#pragma once

#include "logformatreader.h"

// The indexed log: its channels are registered from the index and read from the file the first
// time they are asked for, on either road, since there is no stream to keep out of memory. A file
// whose index does not read goes on to the container reader of the same magic.
class IndexedLogFormatReader : public LogFormatReader
{
public:
    const char *name() const override { return "indexed"; }
    bool recognises(const QByteArray &firstBytes) const override;
    bool readsSeries(bool toTempFile) const override;
    const char *seriesStep() const override { return "openFromKalog11"; }
    LogFileError readSeries(LogSeriesRead &read) const override;
};
