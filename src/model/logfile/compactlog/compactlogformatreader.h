#pragma once

#include "logformatreader.h"

class QFileDevice;

// The CompactLog container ("KALOG1.0", and "KALOG1.1" when its index does not read): its groups
// decode straight into the series, or into the framed record stream on the temporary-file road.
class CompactLogFormatReader : public LogFormatReader
{
public:
    const char *name() const override { return "CompactLog"; }
    bool recognises(const QByteArray &firstBytes) const override;
    bool readsSeries(bool toTempFile) const override;
    const char *seriesStep() const override { return "openFromCompactLog"; }
    LogFileError readSeries(LogSeriesRead &read) const override;
    bool writesRecords() const override { return true; }
    LogFileError writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const override;
    bool writesRecordsIntoBuffer() const override { return true; }
    LogFileError writeRecordsIntoBuffer(QIODevice &input, std::vector<uint8_t> &output,
                                        LogRecordsWrite &write) const override;
    bool recordsRoadMatchesSeriesRoad() const override { return true; }

protected:
    // The container's decodes, around which the roads stand; each tells what damage took back.
    virtual int decodeToSeries(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                               api::LogFileHeader *header, LogTakenBackTimes &takenBack) const;
    virtual int decodeToBuffer(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants,
                               LogTakenBackTimes &takenBack) const;
    virtual int decodeToDevice(QIODevice &input, QFileDevice &output, ChannelConstants &constants,
                               LogTakenBackTimes &takenBack) const;
};
