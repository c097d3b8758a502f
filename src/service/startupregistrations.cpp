/*
 * Registers value types with Qt's meta-type system, some directly and the rest through functions
 * of the modules they belong to. The strings must match the spelling in queued signatures and
 * named invocations, since Qt looks types up by that text. The QML registration runs this too.
 */
#include "startupregistrations.h"

#include "analysistypes.h"
#include "channelproperties.h"
#include "displayvaluestreamer.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "logfileoverlay.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "plotchannelsettings.h"

#include <QMetaType>

void registerStartupTypes()
{
    // Also pulls in the channel layer's own load-time registration.
    Q_ASSERT(channelTypesRegistered());
    qRegisterMetaType<KavoriId>("KavoriId");
    qRegisterMetaType<KavoriId::Raw>("KavoriId::Raw");
    qRegisterMetaType<QList<KavoriId>>("QList<KavoriId>");
    qRegisterMetaType<QSet<KavoriId>>("QSet<KavoriId>");
    qRegisterMetaType<ChannelProperties>("ChannelProperties");
    // Registered under the written-out map type rather than the alias, unlike EnumIntToText below.
    qRegisterMetaType<ChannelIdToProperties>("QMap<KavoriId, ChannelProperties>");
    qRegisterMetaType<EnumIntToText>("EnumIntToText");
    qRegisterMetaType<LogChannelDatabaseSnapshot>("LogChannelDatabaseSnapshot");
    qRegisterMetaType<LogFileOverlay>("LogFileOverlay");
    // A pointer is a meta-type of its own; registering LogFileOverlay does not cover it.
    qRegisterMetaType<const LogFileOverlay *>("const LogFileOverlay*");
    registerLogBarTypes();
    registerEventPointTypes();
    qRegisterMetaType<ChannelIDToLogYValue>("ChannelIDToLogYValue");
    registerAnalysisTypes();
    LogsDataModel::registerTypes();
    registerPlotChannelSettingsTypes();
    registerPlotDrawingTypes();
    LogsDataPresenter::registerTypes();
}
