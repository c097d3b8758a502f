#pragma once

// Exports of chosen channels of an open log over a time range. Each returns an empty text on
// success and a fixed English error text otherwise; progress goes to a callable taking the
// fraction done (it may be empty). The target is replaced whole, so a failed export leaves an
// existing file as it was, and exporting over the open log never touches the bytes it reads.

#include "kavoriid.h"

#include <QList>
#include <QString>

#include <functional>

class LogFile;

struct ExportColumn
{
    KavoriId id;
    QString name;
    QString units;
    quint8 decimals = 0; // 0 to 12
};

using ExportProgress = std::function<void(float)>;

QList<KavoriId> exportChannelIds(const QList<ExportColumn> &columns);
// The name (or "ch_<id>") with " (<units>)" when there are units.
QString exportColumnLabel(const ExportColumn &column);
QString csvQuote(const QString &text);

// A wide table: "time_s" (seconds since `start`, six decimals) and one column per channel,
// one row per distinct sample time, each cell the channel's latest value so far.
QString exportLogToCsv(LogFile *log, const QList<ExportColumn> &columns, double start, double end, const QString &path,
                       const ExportProgress &progress);

// A "KALOG1.0" container (one LZ4 frame) through KalogWriter: channels grouped into 1, 10, 50
// and 100 Hz classes by their mean sample interval, each group framed at most once per period
// of its class at the log's own sample times. A channel chosen twice is written once.
QString exportLogToKalog(LogFile *log, const QList<ExportColumn> &columns, double start, double end,
                         const QString &path, const ExportProgress &progress);
