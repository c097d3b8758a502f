/*
 * Sweeps one folder for abandoned save copies, deleting a file only when both its name and its age
 * qualify, and carries on past one that cannot be removed.
 */
#include "leftoversavefiles.h"

#include "replacefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QStringList removeLeftoverSaveFiles(const QString &folder, const QDateTime &startedAt, const QStringList &savedNames)
{
    QStringList removed;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // With savedNames empty, .a.ini.pellaris-save-Ab12Cd matches as a copy of some file; with
        // only b.ini listed it does not.
        const bool copy = savedNames.isEmpty()
            ? isSaveCopyName(name)
            : std::any_of(savedNames.cbegin(), savedNames.cend(),
                          [&](const QString &saved) { return isSaveCopyName(name, saved); });
        // A copy stamped exactly startedAt stays.
        if (!copy || entry.lastModified() >= startedAt)
            continue;
        if (QFile::remove(entry.filePath()))
            removed.append(name);
        else
            qWarning() << "Unable to remove the leftover of a save" << entry.filePath();
    }
    return removed;
}
