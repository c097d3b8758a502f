#pragma once

#include "kavoriid.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// Process-wide constants built once at program load and never changed afterwards.
namespace StartupTables {

// Prefix of every application setting's key in the settings store.
extern const QString settingsKeyPrefix;

// Event channels of a drag run's distance markers, with the distance in metres.
extern const QList<QPair<KavoriId, double>> dragDistanceMarkers;

extern const QByteArray logContainerMagicV10;
extern const QByteArray logContainerMagicV11;

// The default colours of a configuration table.
extern const QList<QColor> defaultTableColors;

// The user's documents folder, taken once on first use; empty when the platform has none.
const QString &documentsLocation();

extern const QString corvaleFolderName;
extern const QString kavoriFolderName;
extern const QString pellarisFolderName;
extern const QString brenmoorFolderName;
extern const QString quilletFolderName;
extern const QString ostrelFolderName;

extern const QHostAddress mdnsIpv6Group;
extern const QHostAddress mdnsIpv4Group;

extern const QString deviceConfigFileName;
extern const QString deviceLibraryDir;
extern const QString deviceAssetsDir;
extern const QString deviceSwVersionsName;
extern const QString deviceConfigDir;
extern const QString deviceSwuDir;

// The role names of the channel list models, shared by every model that returns them.
const QHash<int, QByteArray> &channelRoleNames();

// A message handler that drops every message (a console client prints only its reply).
void discardMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace StartupTables
