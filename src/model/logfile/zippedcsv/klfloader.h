#pragma once

// Opens ".klf" logs: a password-protected zip archive whose first entry is a CSV text (time in
// seconds, then one column per channel). The text becomes the framed record stream: the header
// record, then a record wherever a channel's value changes. The log opener reads the same
// records straight into per-channel series instead, parsing the text as it is inflated.

#include "logformatloaders.h"
#include "seriesfill.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

class QDataStream;
class QIODevice;
class LogSeriesStore;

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
// 0, or 15 when a slice's records cannot be written completely. Each slice is emptied, its
// memory freed, once it is written.
int writeCsvRecords(QDataStream &stream, CsvRecords &records);
// parseCsvRecords, then writeCsvRecords.
int parseCsvLog(const QByteArray &text, const ChannelIdTranslation &columnMap, QDataStream &stream, int sliceCount = 0);
void parseCsvSlice(const char *begin, const char *end, const QList<quint32> &ids, int columnCount, CsvSliceState &state,
                   std::vector<uint8_t> &out, qint64 *skippedRows);
void appendSampleRecord(std::vector<uint8_t> &out, quint64 timeUs, quint32 channelId, double value);

// The text is parsed in chunks of about this many bytes, side by side.
inline constexpr qsizetype kCsvChunkBytes = qsizetype(1) << 20;

// What the series of a CSV text hold beside their samples.
struct CsvSeries
{
    seriesfill::Series series; // channels in the order their first records have in time order
    quint64 firstTime = 0; // microseconds: the earliest and latest record
    quint64 lastTime = 0;
    qint64 recordCount = 0;
    qint64 skippedRows = 0;
    bool outOfMemory = false;
    // A row earlier than one before it: the records must be put in time order first, which the
    // record road does; nothing else is set.
    bool rowsOutOfOrder = false;
};

// The records parseCsvRecords makes of a text, given in chunks as it arrives, as the series
// opening those records builds: each channel's records in time order, the order of records of
// one time kept. Chunks are cut at line ends and parsed on other threads while more arrive.
class CsvSeriesReader
{
public:
    explicit CsvSeriesReader(const ChannelIdTranslation &columnMap, qsizetype chunkBytes = kCsvChunkBytes);
    ~CsvSeriesReader();
    CsvSeriesReader(const CsvSeriesReader &) = delete;
    CsvSeriesReader &operator=(const CsvSeriesReader &) = delete;

    // The text's whole length, when known: the series are sized from it once the first chunks
    // show how many records a byte makes.
    void expectBytes(qint64 total);
    // Where the next bytes of the text go; room is set to how many fit, at least one.
    char *space(qint64 &room);
    // `count` bytes were written where space() said. False once memory has run out.
    bool filled(qint64 count);
    // After the last bytes: waits for every chunk. Call once.
    CsvSeries finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads a ".klf" archive's first entry straight into the store, with the codes and warnings of
// convertZippedCsvFile and the series that opening its records builds. Rows out of time order
// set facts.rowsOutOfOrder and leave the store alone; so does every failure.
struct ZippedCsvSeriesFacts
{
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    bool rowsOutOfOrder = false;
};
int readZippedCsvToSeries(QIODevice &input, LogSeriesStore &store, ZippedCsvSeriesFacts &facts,
                          const ChannelIdTranslation &columnMap);

// The archive password and the entry size limit; installLogReaders sets them from its settings.
void setKlfArchivePassword(const QByteArray &password);
void setKlfEntrySizeLimit(qint64 bytes);
