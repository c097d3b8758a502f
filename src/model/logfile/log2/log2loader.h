#pragma once

// Opens log2 files signed for the Corvale display design tool: converts a version 3 file with
// the Corvale product tag and a payload tag that verifies into the framed record stream (one
// header record listing the channels, then one 18-byte record per sample).

#include "kavoriid.h"

#include "log.pb.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

class QByteArray;
class QDataStream;
class QIODevice;
class LogSeriesStore;

// Results of convertLog2File beyond the shared log-opening codes (0, 14, 15, 16 and 25, where
// 25 means the file is not a signed log2 file at all). Each has its own text, log2LoaderErrorText.
enum Log2LoaderError : int {
    Log2IntegrityCheckFailed = 26,
    Log2NoSamples = 27,
    Log2OtherProduct = 28,
    Log2NoIntegrityKey = 29,
};

// The log opener's text for the codes above, with the file name as %1; empty for other codes.
QString log2LoaderErrorText(int code, const QString &filePath);

bool hasLog2Magic(const QByteArray &firstBytes);

// Reads the whole input (positioned at its start) and writes the record stream to the output.
// Every failure before the header record is written leaves the output untouched.
int convertLog2File(QIODevice *input, QIODevice *output);

// What opening the converted record stream would find beside the series: its header, and the
// times (microseconds) of its first and last records, channel 0's samples among them.
struct Log2SeriesFacts
{
    api::LogFileHeader header;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
};

// The same file straight into per-channel series, without the record stream: the same codes as
// convertLog2File, and on success the series that opening its records builds. The store is left
// alone on failure.
int readLog2ToSeries(QIODevice &input, LogSeriesStore &store, Log2SeriesFacts &facts);

// The header record's message: identity "KAVORILOG", no compression, one channel entry per id in
// ascending order.
api::LogFileHeader log2StreamHeader(const QSet<KavoriId> &channels);
// That header as the stream's first record: 0, or 16 when it cannot be serialised.
int writeLog2StreamHeader(QDataStream &stream, const QSet<KavoriId> &channels);
// One 18-byte record; only the low 40 bits of the timestamp (microseconds) fit.
void writeSampleRecord(QDataStream &stream, quint64 timestamp, quint32 channelId, double value);
