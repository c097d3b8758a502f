/*
 * Sweeps a fixed set of folders one after another, gathers the names that each helper reports as
 * removed, and logs them together at the end.
 */
#include "leftoversaves.h"

#include "leftoversavefiles.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

void removeLeftoverSaves(const QString &dataFolder, const QString &settingsFile, const QStringList &scratchFolders,
                         const QDateTime &startedAt)
{
    const QDir data(dataFolder);
    QStringList removed = removeLeftoverSaveFiles(dataFolder, startedAt);
    const QDir workspaces(data.filePath(QStringLiteral("workspaces")));
    // Symbolic links are left out, so the sweep does not follow one to a folder elsewhere. If the
    // workspaces folder is missing, the list is empty and the loop does nothing.
    for (const QString &name : workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        removed += removeLeftoverSaveFiles(workspaces.filePath(name), startedAt);
    removed += removeLeftoverSaveFiles(data.filePath(QStringLiteral("pages")), startedAt);
    // The settings folder may hold other programs' files: only the settings file's own copies.
    if (!settingsFile.isEmpty()) {
        const QFileInfo settings(settingsFile);
        removed += removeLeftoverSaveFiles(settings.absolutePath(), startedAt, {settings.fileName()});
    }
    removed += SettingsFile::removeLeftoverScratch(scratchFolders, startedAt);
    if (!removed.isEmpty())
        qInfo() << "Removed what interrupted saves left:" << removed;
}
