/*
 * Defines constants shared across the program. Most are namespace-scope objects built during
 * static initialisation, so the static initialiser of another source file must not count on them
 * being ready. The documents folder and the role names are built inside functions on the first
 * call instead, which C++ makes thread-safe, and are handed out by reference from then on.
 */
#include "startuptables.h"

#include <QStandardPaths>

namespace StartupTables {

const QString settingsKeyPrefix = QStringLiteral("settings/");

// The distances are the feet values times 0.3048, as the nearest doubles.
const QList<QPair<KavoriId, double>> dragDistanceMarkers = {
    {KavoriId(0x21000B0Bu), 0.0},           {KavoriId(0x21000B0Cu), 60 * 0.3048},
    {KavoriId(0x21000B0Du), 330 * 0.3048},  {KavoriId(0x21000B0Eu), 660 * 0.3048},
    {KavoriId(0x21000B0Fu), 1320 * 0.3048},
};

// Eight bytes each; the two differ only in the last one.
const QByteArray logContainerMagicV10 = QByteArrayLiteral("KALOG1.0");
const QByteArray logContainerMagicV11 = QByteArrayLiteral("KALOG1.1");

// QColor resolves these as SVG colour names: "lime" is full green (#00ff00), where "green" would
// be the darker #008000.
const QList<QColor> defaultTableColors = {QColor(QStringLiteral("aqua")), QColor(QStringLiteral("lime")),
                                          QColor(QStringLiteral("yellow")), QColor(QStringLiteral("orange")),
                                          QColor(QStringLiteral("red"))};

// Taken on first use, not during static initialisation, so the application's names and the
// standard-paths test mode are in force when it is read.
const QString &documentsLocation()
{
    static const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return location;
}

// The leading slash lets a name be appended directly to a folder path that does not end in one.
const QString corvaleFolderName = QStringLiteral("/Corvale");
const QString kavoriFolderName = QStringLiteral("/Kavori");
const QString pellarisFolderName = QStringLiteral("/Pellaris");
const QString brenmoorFolderName = QStringLiteral("/Brenmoor");
const QString quilletFolderName = QStringLiteral("/Quillet");
const QString ostrelFolderName = QStringLiteral("/Ostrel");

// The link-local groups that the multicast DNS standard assigns for IPv6 and IPv4.
const QHostAddress mdnsIpv6Group(QStringLiteral("FF02::FB"));
const QHostAddress mdnsIpv4Group(QStringLiteral("224.0.0.251"));

const QString deviceConfigFileName = QStringLiteral("config.json");
const QString deviceLibraryDir = QStringLiteral("./library");
const QString deviceAssetsDir = QStringLiteral("assets");
const QString deviceSwVersionsName = QStringLiteral("sw-versions");
const QString deviceConfigDir = QStringLiteral("./config");
const QString deviceSwuDir = QStringLiteral("./swu");

const QHash<int, QByteArray> &channelRoleNames()
{
    static const QHash<int, QByteArray> roles = [] {
        static const char *const names[] = {
            "channelId",    "baseId",          "instanceId",  "typeName",     "typeId",     "name",
            "abbreviation", "baseUnits",       "baseUnitsId", "units",        "unitsId",    "quantity",
            "version",      "isEvent",         "isString",    "isPersistent", "category",   "color",
            "decPlaces",    "displayMin",      "displayMax",  "warningMin",   "warningMax", "interpolate",
            "variableName", "enumerationText", "accessLevel", "isUser"};
        QHash<int, QByteArray> hash;
        hash.reserve(28);
        // Roles follow the position in the list: "channelId" is Qt::UserRole, "baseId"
        // Qt::UserRole + 1, and "isUser", the last of the 28, Qt::UserRole + 27. A name inserted
        // in the middle shifts the number of each one after it.
        int role = Qt::UserRole;
        for (const char *name : names)
            hash.insert(role++, QByteArray(name));
        return hash;
    }();
    return roles;
}

// Has the signature that qInstallMessageHandler() expects. A fatal message still ends the program
// once the handler returns, only without its text.
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace StartupTables
