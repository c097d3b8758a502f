#pragma once

// Opening a damaged log as the window does, on either road, and comparing what it kept with the
// intact log's samples.

#include "kavoriid.h"
#include "logfileerror.h"

#include <QList>

#include <QString>
#include <QtGlobal>

#include <map>
#include <utility>
#include <vector>

// A channel's samples: time and the bits of the value.
using Samples = std::vector<std::pair<double, quint64>>;
using SeriesById = std::map<quint32, Samples>;

struct Opened
{
    bool opened = false;
    // LogFileNoError when a log opened; else LogFileUnknownFormat when no reader took the file,
    // LogFileReadWriteFailed when the window was told the open failed.
    LogFileError code = LogFileNoError;
    // The log's partialConversionError() once its channels were read.
    LogFileError partial = LogFileNoError;
    // Every channel of the log, its samples as the log holds them.
    SeriesById series;
    qint64 samples = 0;
    bool toldIncomplete = false;
    // What the window is told: that the log opened in part, or why it did not open.
    QString notice;
    // Of an indexed log, as its channels were read.
    QList<KavoriId> damagedChannels;
    // The times the open took back at damage, -1 when it took back none.
    qint64 takenBackFrom = -1;
    qint64 takenBackTo = -1;
};

// Through the temporary file when `tempRoad`, else in memory.
Opened openLog(const QString &path, bool tempRoad);
// Each channel's samples in time order, and no channel without samples: so both roads give the
// same (the temporary file's records come sorted by time, and hold nothing of an empty channel).
Opened inTimeOrder(Opened opened);
// Kept samples that the intact log does not hold, at that channel and time, bit for bit.
qint64 foreignSamples(const SeriesById &kept, const SeriesById &intact);
