#pragma once

#include "channelproperties.h"
#include "channelunitconversion.h"
#include "kavoriid.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

// For each enumerated channel, the text of each integer value.
using EnumIntToText = QMap<KavoriId, QMap<int, QString>>;

// A copy of the channel database that the GUI thread hands to the worker-side registry. Every
// member is an implicitly shared container, so passing it through a queued call is cheap.
struct LogChannelDatabaseSnapshot
{
    ChannelIdToProperties channelProperties;
    QList<KavoriId> databaseIds;
    QStringList unitSymbols;
    QSet<KavoriId> enumChannels;
    EnumIntToText enumIntToText;
    QMap<KavoriId::Raw, KavoriId::Raw> legacyIdUpgrades;
    ChannelIdToUnitConversion unitConversions;
};

Q_DECLARE_METATYPE(LogChannelDatabaseSnapshot)

// True once the channel layer's meta-types are registered by name (at program load).
bool channelTypesRegistered();
