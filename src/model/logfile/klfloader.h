#pragma once

// Opens ".klf" logs: a password-protected zip archive whose first entry is a CSV text (time in
// seconds, then one column per channel). The text becomes the framed record stream: the header
// record, then a record wherever a channel's value changes.

#include "logformatloaders.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class QDataStream;
class QIODevice;

// The parse runs in at most this many slices, one thread each.
inline constexpr int kMaxCsvSlices = 8;
// Largest entry read by default; a larger one (or one beyond the available memory) is refused.
inline constexpr qint64 kDefaultKlfEntryLimit = qint64(2) << 30;

// What a slice starts from: the last value of every column and the time of the last data row
// (microseconds, 0 for none). Slices after the first start from the state the rows before them
// leave, so the records do not depend on where the text was cut.
struct CsvSliceState
{
    std::vector<double> lastValues;
    quint64 previousRowTime = 0;
};

struct CsvRecords
{
    std::vector<std::vector<uint8_t>> slices; // records of each slice, in slice order
    qint64 skippedRows = 0; // rows whose time is negative, not finite or too large
    bool outOfMemory = false;

    qint64 recordCount() const;
};

// The whole conversion: 0; 30 when the first entry refuses the password (none or a wrong one is
// configured); 15 when the archive or its first entry cannot be read otherwise or the output
// write falls short; 16 when the header record cannot be serialised; 25 when the text holds no
// samples. Nothing reaches the output before the records are ready.
int convertZippedCsvFile(QIODevice *input, QIODevice *output, const ChannelIdTranslation &columnMap);

int writeCsvStreamHeader(QDataStream &stream);
// The column ids of the header line (0 for an ignored column) and where the data rows begin.
QList<quint32> parseCsvHeader(const QByteArray &text, const ChannelIdTranslation &columnMap, qsizetype *dataStart);
// sliceCount 0 takes the hardware thread count; any count is held to 1..kMaxCsvSlices.
CsvRecords parseCsvRecords(const QByteArray &text, const ChannelIdTranslation &columnMap, int sliceCount = 0);
// 0, or 15 when a slice's records cannot be written completely.
int writeCsvRecords(QDataStream &stream, const CsvRecords &records);
// parseCsvRecords, then writeCsvRecords.
int parseCsvLog(const QByteArray &text, const ChannelIdTranslation &columnMap, QDataStream &stream, int sliceCount = 0);
void parseCsvSlice(const char *begin, const char *end, const QList<quint32> &ids, int columnCount, CsvSliceState &state,
                   std::vector<uint8_t> &out, qint64 *skippedRows);
void appendSampleRecord(std::vector<uint8_t> &out, quint64 timeUs, quint32 channelId, double value);

// The archive password and the entry size limit; installLogReaders sets them from its settings.
void setKlfArchivePassword(const QByteArray &password);
void setKlfEntrySizeLimit(qint64 bytes);
