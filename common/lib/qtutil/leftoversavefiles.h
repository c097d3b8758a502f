#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A save killed between writing its copy and the rename leaves the copy beside the file for good.
// Removes, in folder only, the regular files named as this program's saves name their copies
// (saveCopyTemplate), of one of savedNames when given, and last modified before startedAt: a
// later one may be another instance's save under way. Any other file stays, whatever its name
// looks like. Answers the names removed.
QStringList removeLeftoverSaveFiles(const QString &folder, const QDateTime &startedAt,
                                    const QStringList &savedNames = {});
