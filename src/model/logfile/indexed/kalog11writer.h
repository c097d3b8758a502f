#pragma once

#include "logfileerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

class LogSeriesStore;

// Writes a store's series as an indexed log that Kalog11Reader opens: one Zstandard frame per
// array, a time list shared by several channels stored once. The file is replaced whole: a
// failed write leaves an existing file as it was.
LogFileError writeKalog11File(const QString &path, LogSeriesStore &store);
QByteArray compressBlob(const QList<double> &list);
