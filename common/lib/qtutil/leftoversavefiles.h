#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A save killed between writing its temporary copy and the rename leaves "<name>.XXXXXX" beside
// the file for good. Removes, in folder only, the regular files so named whose <name> matches one
// of savedNames (wildcards, case as written) and that were last modified before startedAt: a
// later one may be another instance's save under way. Answers the names removed.
QStringList removeLeftoverSaveFiles(const QString &folder, const QStringList &savedNames, const QDateTime &startedAt);
