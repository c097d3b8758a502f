/*
 * Builds the paths of the user's folders by joining the documents location, a brand folder, a
 * product folder and a fixed kind. The public functions for pellaris, corvale and brenmoor go
 * through kavoriFolder, those for quillet through ostrelFolder. The two remaining locations come
 * from Qt: the application data folder, and the executable's folder unless setShippedDataFolder
 * has replaced it.
 */
#include "datafolders.h"

#include "startuptables.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// Holds the one override string that shippedDataFolder reads and setShippedDataFolder writes. As a
// function-local static it is constructed on first use, so it does not depend on the
// initialisation order of other globals.
QString &shippedDataFolderOverride()
{
    static QString folder;
    return folder;
}

using namespace StartupTables;

// No separator is inserted between the pieces, so they have to bring their own slashes, as kind
// does with its leading one.
QString kavoriFolder(const QString &product, const char *kind)
{
    return documentsLocation() + kavoriFolderName + product + QLatin1String(kind);
}

QString ostrelFolder(const QString &product, const char *kind)
{
    return documentsLocation() + ostrelFolderName + product + QLatin1String(kind);
}

} // namespace

QString pellarisLogsFolder()
{
    return kavoriFolder(pellarisFolderName, "/Logs");
}
QString pellarisPagesFolder()
{
    return kavoriFolder(pellarisFolderName, "/Pages");
}

QString corvaleAssetsFolder()
{
    return kavoriFolder(corvaleFolderName, "/Assets");
}
QString corvaleCanFolder()
{
    return kavoriFolder(corvaleFolderName, "/CAN");
}
QString corvaleDisplayConfigsFolder()
{
    return kavoriFolder(corvaleFolderName, "/Display Configs");
}
QString corvaleFirmwareFolder()
{
    return kavoriFolder(corvaleFolderName, "/Firmware");
}
QString corvaleLoggingGroupsFolder()
{
    return kavoriFolder(corvaleFolderName, "/Logging Groups");
}
QString corvaleLogsFolder()
{
    return kavoriFolder(corvaleFolderName, "/Logs");
}
QString corvaleScreensFolder()
{
    return kavoriFolder(corvaleFolderName, "/Screens");
}
QString corvaleTracksFolder()
{
    return kavoriFolder(corvaleFolderName, "/Tracks");
}

QString brenmoorAssetsFolder()
{
    return kavoriFolder(brenmoorFolderName, "/Assets");
}
QString brenmoorCanFolder()
{
    return kavoriFolder(brenmoorFolderName, "/CAN");
}
QString brenmoorDisplayConfigsFolder()
{
    return kavoriFolder(brenmoorFolderName, "/Display Configs");
}
QString brenmoorFirmwareFolder()
{
    return kavoriFolder(brenmoorFolderName, "/Firmware");
}
QString brenmoorLogsFolder()
{
    return kavoriFolder(brenmoorFolderName, "/Logs");
}
QString brenmoorScreensFolder()
{
    return kavoriFolder(brenmoorFolderName, "/Screens");
}

QString quilletChannelsFolder()
{
    return ostrelFolder(quilletFolderName, "/Channels");
}
QString quilletControllerFirmwareFolder()
{
    return ostrelFolder(quilletFolderName, "/Controller Firmware");
}
QString quilletPodConfigFolder()
{
    return ostrelFolder(quilletFolderName, "/Pod Config");
}
QString quilletPodFirmwareFolder()
{
    return ostrelFolder(quilletFolderName, "/Pod Firmware");
}

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The override is looked up at each call, so a change takes effect at once. The fallback needs an
// existing QCoreApplication, from which Qt derives the executable's path.
QString shippedDataFolder()
{
    const QString &folder = shippedDataFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setShippedDataFolder(const QString &folder)
{
    shippedDataFolderOverride() = folder;
}
