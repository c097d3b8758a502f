#include "startupregistrations.h"

#include "analysistypes.h"
#include "channelproperties.h"
#include "channelsetupmodel.h"
#include "cursorchannelvaluemodel.h"
#include "displayvaluestreamer.h"
#include "eventloader.h"
#include "histogramsettings.h"
#include "kavoriid.h"
#include "lapmatrixpresenter.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "logfileoverlay.h"
#include "logsdatapresenter.h"
#include "plotchannelsettings.h"
#include "plotpresenter.h"
#include "splittimestablemodel.h"
#include "tablemodelpartitioningfilter.h"

#include <QMetaType>
#include <QQmlEngine>

void registerStartupTypes()
{
    // Also pulls in the channel layer's own load-time registration.
    Q_ASSERT(channelTypesRegistered());
    qRegisterMetaType<KavoriId>("KavoriId");
    qRegisterMetaType<KavoriId::Raw>("KavoriId::Raw");
    qRegisterMetaType<QList<KavoriId>>("QList<KavoriId>");
    qRegisterMetaType<QSet<KavoriId>>("QSet<KavoriId>");
    qRegisterMetaType<ChannelProperties>("ChannelProperties");
    qRegisterMetaType<ChannelIdToProperties>("QMap<KavoriId, ChannelProperties>");
    qRegisterMetaType<EnumIntToText>("EnumIntToText");
    qRegisterMetaType<LogChannelDatabaseSnapshot>("LogChannelDatabaseSnapshot");
    qRegisterMetaType<LogFileOverlay>("LogFileOverlay");
    qRegisterMetaType<const LogFileOverlay *>("const LogFileOverlay*");
    registerLogBarTypes();
    registerEventPointTypes();
    qRegisterMetaType<ChannelIDToLogYValue>("ChannelIDToLogYValue");
    registerAnalysisTypes();
    registerPlotChannelSettingsTypes();
    registerPlotDrawingTypes();
    LogsDataPresenter::registerTypes();
}

void registerLayoutQmlTypes()
{
    qmlRegisterType<PlotPresenter>("Kavori", 1, 0, "PlotPresenter");
    qmlRegisterType<CursorChannelValueModel>("Kavori", 1, 0, "CursorChannelValueModel");
    qmlRegisterUncreatableType<HistogramSettings>("Kavori", 1, 0, "HistogramSettings",
                                                  QStringLiteral("HistogramSettings is created by PlotPresenter"));
    qmlRegisterUncreatableType<ChannelSetupModel>("Kavori", 1, 0, "ChannelSetupModel",
                                                  QStringLiteral("ChannelSetupModel is created by PlotPresenter"));
    qmlRegisterType<TableModelPartitioningFilter>("Kavori", 1, 0, "TableModelPartitioningFilter");
    qmlRegisterType<SplitTimesTableModel>("Kavori", 1, 0, "SplitTimesTableModel");
    qmlRegisterUncreatableType<LapMatrixPresenter>("Kavori", 1, 0, "LapMatrixPresenter",
                                                   QStringLiteral("LapMatrixPresenter is created by PlotPresenter"));
}
