#include "datafolders.h"

#include <QStandardPaths>

namespace {

// Read once on first use, so a change of the documents location while running moves nothing.
const QString &documentsFolder()
{
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString kavoriFolder(const char *product, const char *kind)
{
    return documentsFolder() + QLatin1String("/Kavori") + QLatin1String(product) + QLatin1String(kind);
}

QString ostrelFolder(const char *product, const char *kind)
{
    return documentsFolder() + QLatin1String("/Ostrel") + QLatin1String(product) + QLatin1String(kind);
}

} // namespace

QString pellarisLogsFolder() { return kavoriFolder("/Pellaris", "/Logs"); }
QString pellarisPagesFolder() { return kavoriFolder("/Pellaris", "/Pages"); }

QString corvaleAssetsFolder() { return kavoriFolder("/Corvale", "/Assets"); }
QString corvaleCanFolder() { return kavoriFolder("/Corvale", "/CAN"); }
QString corvaleDisplayConfigsFolder() { return kavoriFolder("/Corvale", "/Display Configs"); }
QString corvaleFirmwareFolder() { return kavoriFolder("/Corvale", "/Firmware"); }
QString corvaleLoggingGroupsFolder() { return kavoriFolder("/Corvale", "/Logging Groups"); }
QString corvaleLogsFolder() { return kavoriFolder("/Corvale", "/Logs"); }
QString corvaleScreensFolder() { return kavoriFolder("/Corvale", "/Screens"); }
QString corvaleTracksFolder() { return kavoriFolder("/Corvale", "/Tracks"); }

QString brenmoorAssetsFolder() { return kavoriFolder("/Brenmoor", "/Assets"); }
QString brenmoorCanFolder() { return kavoriFolder("/Brenmoor", "/CAN"); }
QString brenmoorDisplayConfigsFolder() { return kavoriFolder("/Brenmoor", "/Display Configs"); }
QString brenmoorFirmwareFolder() { return kavoriFolder("/Brenmoor", "/Firmware"); }
QString brenmoorLogsFolder() { return kavoriFolder("/Brenmoor", "/Logs"); }
QString brenmoorScreensFolder() { return kavoriFolder("/Brenmoor", "/Screens"); }

QString quilletChannelsFolder() { return ostrelFolder("/Quillet", "/Channels"); }
QString quilletControllerFirmwareFolder() { return ostrelFolder("/Quillet", "/Controller Firmware"); }
QString quilletPodConfigFolder() { return ostrelFolder("/Quillet", "/Pod Config"); }
QString quilletPodFirmwareFolder() { return ostrelFolder("/Quillet", "/Pod Firmware"); }

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
