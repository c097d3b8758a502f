#pragma once

#include <QString>

// The user's file tree under the documents folder: brand, product, kind of file. Nothing here creates or
// checks a folder; whoever first writes into one creates it.
QString pellarisLogsFolder();
QString pellarisPagesFolder();

QString corvaleAssetsFolder();
QString corvaleCanFolder();
QString corvaleDisplayConfigsFolder();
QString corvaleFirmwareFolder();
QString corvaleLoggingGroupsFolder();
QString corvaleLogsFolder();
QString corvaleScreensFolder();
QString corvaleTracksFolder();

QString brenmoorAssetsFolder();
QString brenmoorCanFolder();
QString brenmoorDisplayConfigsFolder();
QString brenmoorFirmwareFolder();
QString brenmoorLogsFolder();
QString brenmoorScreensFolder();

QString quilletChannelsFolder();
QString quilletControllerFirmwareFolder();
QString quilletPodConfigFolder();
QString quilletPodFirmwareFolder();

// The platform's writable application data folder, organisation and application folders included.
QString applicationDataFolder();

// The program's own data folder beside the executable (shipped tracks, pages, the default layout).
// Tests point it at a folder of their own with setShippedDataFolder; an empty path restores the
// executable's folder.
QString shippedDataFolder();
void setShippedDataFolder(const QString &folder);
