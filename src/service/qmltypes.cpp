/*
 * Tells QML and Qt's meta-type system about the program's classes, in one guarded pass that later
 * calls skip. Two small templates put classes into one QML module, either as types a document may
 * instantiate or as types it may only refer to, their objects being made in C++. A few classes
 * register through functions of their own, called at their place in the list. The value types
 * follow last, beginning with the set that start-up registers.
 */
#include "qmltypes.h"

#include "bossmodelfilter.h"
#include "car3dpath.h"
#include "cartesiancarpath.h"
#include "channelmodsmodel.h"
#include "channelpreferencespresenter.h"
#include "channelproperty.h"
#include "channelsetupmodel.h"
#include "colorpickertypes.h"
#include "colorvalue.h"
#include "configurationpresenter.h"
#include "cursorchannelvaluemodel.h"
#include "dataviewshortcuts.h"
#include "exprhighlighter.h"
#include "filesystemmodel.h"
#include "floatinggaugespresenter.h"
#include "gpuxyplot.h"
#include "highlighterwrapper.h"
#include "histogramplot.h"
#include "histogramsettings.h"
#include "kawebview.h"
#include "keyboardhandler.h"
#include "lapmatrixpresenter.h"
#include "lineplot.h"
#include "lineplotaxes.h"
#include "lineplotcursorpane.h"
#include "lineplotevents.h"
#include "lineplotinputhandler.h"
#include "lineplotlines.h"
#include "logsdatapresenter.h"
#include "menubarkeys.h"
#include "plotpresenter.h"
#include "previewplot.h"
#include "realtimechannelvaluemodel.h"
#include "scatterplot.h"
#include "sceneframes.h"
#include "sessionconstantsmodel.h"
#include "splittimestablemodel.h"
#include "startupregistrations.h"
#include "subtreemodel.h"
#include "tablemodelpartitioningfilter.h"
#include "tablesurfaceplot.h"
#include "toastmanager.h"
#include "track3dsurface.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "trackmap.h"
#include "tracktriangulation.h"
#include "typedefinitions.h"

#include <QMetaType>
#include <QQmlEngine>

namespace {

// Documents reach these types through "import Kavori 1.0", so this name and the 1, 0 in both
// helpers must agree with that import.
constexpr const char *kUri = "Kavori";

// T must derive from QObject and have a default constructor, because the engine itself makes the
// object when a document declares one.
template<typename T>
void creatable(const char *name)
{
    qmlRegisterType<T>(kUri, 1, 0, name);
}

// The type's name, enums and properties become usable in documents, but declaring an object of it
// is an error that shows `reason`. For example, "LapMatrixPresenter {}" fails with
// "LapMatrixPresenter is created by PlotPresenter".
template<typename T>
void uncreatable(const char *name, const QString &reason)
{
    qmlRegisterUncreatableType<T>(kUri, 1, 0, name, reason);
}

// The QML names in their fixed order. A class joins its place here when it is built: the plot,
// track and configuration items and models are not all there yet.
void registerKavoriTypes()
{
    // Documents know a class by the string, not by its C++ name: LinePlot is written "LinePlotCpp
    // {}" there. Changing a string breaks the documents that use it, while renaming the class
    // alone does not.
    creatable<LinePlot>("LinePlotCpp");
    creatable<ScatterPlot>("ScatterPlotCpp");
    creatable<HistogramPlot>("HistogramPlotCpp");
    creatable<PreviewPlot>("PreviewPlotCpp");
    creatable<BossModelFilter>("BossModelFilter");
    creatable<ColorValue>("ColorValue");
    creatable<Track3DSurface>("Track3DSurfaceCpp");
    creatable<Car3DPath>("Car3DPathCpp");
    creatable<TrackMap>("TrackMapCpp");
    creatable<SceneFrames>("SceneFrames");
    creatable<LinePlotCursorPane>("LinePlotCursorPaneCpp");
    creatable<LinePlotLines>("LinePlotLinesCpp");
    creatable<LinePlotEvents>("LinePlotEvents");
    creatable<LinePlotAxes>("LinePlotAxesCpp");
    creatable<LinePlotInputHandler>("LinePlotInputHandlerCpp");
    creatable<TableModelPartitioningFilter>("TableModelPartitioningFilter");
    creatable<SplitTimesTableModel>("SplitTimesTableModel");
    creatable<ChannelProperty>("ChannelProperty");
    uncreatable<ChannelPreferencesPresenter>("ChannelPreferencesPresenter",
                                             QStringLiteral("Can not create this class"));
    creatable<PlotPresenter>("PlotPresenter");
    uncreatable<FloatingGaugesPresenter>(
        "FloatingGaugesPresenter", QStringLiteral("FloatingGaugesPresenter is created by LayoutPresenter or PlotPresenter"));
    uncreatable<LapMatrixPresenter>("LapMatrixPresenter",
                                    QStringLiteral("LapMatrixPresenter is created by PlotPresenter"));
    uncreatable<HistogramSettings>("HistogramSettings",
                                   QStringLiteral("HistogramSettings is created by PlotPresenter"));
    uncreatable<ChannelSetupModel>("ChannelSetupModel",
                                   QStringLiteral("ChannelSetupModel is created by PlotPresenter"));
    uncreatable<FileSystemModel>("FileSystemModel", QString());
    // The file browsers' trees start at their root folder through it.
    creatable<SubtreeModel>("SubtreeModel");
    uncreatable<LogsDataPresenter>("LogsDataPresenter", QString());
    uncreatable<ChannelModsModel>("ChannelModsModel", QStringLiteral("ChannelModsModel is owned by LogsDataPresenter"));
    uncreatable<SessionConstantsModel>("SessionConstantsModel",
                                       QStringLiteral("SessionConstantsModel is owned by LogsDataPresenter"));
    // The configuration presenter, its command gadget and its roots.
    registerConfigurationTypes();
    creatable<TableSurfacePlot>("TableSurfacePlot");
    creatable<GpuXyPlot>("GpuXyPlot");
    creatable<RealtimeChannelValueModel>("RealtimeChannelValueModel");
    creatable<CursorChannelValueModel>("CursorChannelValueModel");
    // The QML name differs from the class here: documents write ExprHighlighter and get a
    // HighlighterWrapper.
    creatable<HighlighterWrapper>("ExprHighlighter");
    // The data view's keyboard handling.
    creatable<DataViewShortcuts>("DataViewShortcuts");
    creatable<KeyboardHandler>("KeyboardHandler");
    // The menu bar's road by keys.
    creatable<MenuBarKeys>("MenuBarKeys");
    // The help panel's web view and the toasts of every presenter.
    creatable<KaWebView>("KaWebView");
    // Like registerConfigurationTypes, this bypasses the two helpers, so a changed kUri or version
    // above does not reach it.
    ToastManager::registerQmlSingleton();
}

// The value types that queued signals and bindings carry, under the names they travel by; the
// analysis, bar, event and drawing types register themselves with the start-up types.
void registerValueTypes()
{
    registerStartupTypes();
    // The list goes by its QVector spelling, so a lookup of that text finds the QList type.
    qRegisterMetaType<QList<TrackFileSummaryInformation>>("QVector<TrackFileSummaryInformation>");
    qRegisterMetaType<TrackFileSummaryInformation>("TrackFileSummaryInformation");
    qRegisterMetaType<TrackMapInformation>("TrackMapInformation");
    qRegisterMetaType<CartesianTrackPaths>("CartesianTrackPaths");
    qRegisterMetaType<CartesianCarPath>("CartesianCarPath");
    TrackTriangulation::registerTypes();
    // The name keeps its scope: a lookup by the bare enum name would not match this registration.
    qRegisterMetaType<TypeDefinitions::LoadingProgressCategory>("TypeDefinitions::LoadingProgressCategory");
}

} // namespace

void registerQmlTypes()
{
    // The initialiser of a function-local static runs once, and a second thread arriving meanwhile
    // waits for it to finish. Every later call finds it done and registers nothing twice.
    static const bool once = [] {
        registerColorPickerTypes();
        registerKavoriTypes();
        registerValueTypes();
        return true;
    }();
    Q_UNUSED(once);
}
