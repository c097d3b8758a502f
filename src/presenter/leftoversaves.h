#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Clears the copies that saves cut short by a kill left in the program's own folders: the data
// folder, each workspace's folder and the page folder under dataFolder, and the folder of the
// settings file, and the settings' scratch folders in scratchFolders (SettingsFile::scratchFolders).
// Only copies named as this program's saves name them and last modified before startedAt go; a
// file of the user's own, whatever its name, is never touched.
void removeLeftoverSaves(const QString &dataFolder, const QString &settingsFile, const QStringList &scratchFolders,
                         const QDateTime &startedAt);
