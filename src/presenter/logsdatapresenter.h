/*
 * Holds the state that QML and the plots show for the open logs, and turns reports and user
 * actions into property changes. A report enters through a private slot, passes a setter and
 * leaves as a signal; per-lap bars are first buffered by lap and then applied together under a
 * timer. Plots get signals that carry no bars and read them back through accessors that return
 * pointers to held lists. Window and cursor moves take the opposite path: they are kept here,
 * throttled and sent on, with stamps and remembered requests telling fresh reports from late ones.
 * Call registerTypes before QML runs and set channelManager right after construction.
 */
#pragma once

#include "analysistypes.h"
#include "channelmodsmodel.h"
#include "channelproperties.h"
#include "clock.h"
#include "eventloader.h"
#include "exportchannelmodel.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "openlogsworker.h"
#include "sessionconstantsmodel.h"
#include "singleshottimer.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <span>

// These classes appear below as pointers, so a declaration is enough here. A source file that
// calls their methods or converts them to QAbstractItemModel needs their full headers, because the
// compiler can't see the inheritance from this line.
class ChannelListModelOLD;
class ChannelManager;
class ChannelValueListModel;
class FileSystemModel;
class FileSystemModelFilter;
class QSortFilterProxyModel;

class SettingsPresenter;

// One lap's bars report, held until the buffered reports are applied together.
struct PendingLapBars
{
    // Keyed by channel alone, since the lap is the key of the map that holds this struct. The bars
    // are held through shared handles, so buffering a report does not copy the bar lists, and they
    // must not be changed in place while another owner has them.
    ChannelIDToSharedBars normalFidelityBars;
    ChannelIDToSharedBars fullFidelityBars;
    bool fullFidelityUpdated = false;
    bool normalEmpty = false;
    // NaN until a window is filled in. NaN is unequal to everything, itself included, so `leftX ==
    // AnalysisTypes::kNaN` is false even here; test with an is-NaN check or look at windowValid.
    LogXValue leftX = AnalysisTypes::kNaN;
    LogXValue rightX = AnalysisTypes::kNaN;
    QList<LogXValue> cursorPositions;
    bool windowValid = false;
};

// The GUI-thread face of the open logs. It mirrors the worker-side open logs model's reports into
// properties for QML and the plots, and forwards the user's actions to it as queued calls, so the
// GUI thread never waits for the worker. The model is reached only through its meta-object: calls
// by slot name, reports connected by signature.
class LogsDataPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *exportChannelModel READ exportChannelModel CONSTANT)
    Q_PROPERTY(ChannelModsModel *channelModsModel READ channelModsModel CONSTANT)
    Q_PROPERTY(SessionConstantsModel *sessionConstantsModel READ sessionConstantsModel CONSTANT)
    Q_PROPERTY(float loadingProgress READ loadingProgress NOTIFY loadingProgressChanged)
    Q_PROPERTY(QString currentlyOpenFile READ currentlyOpenFile NOTIFY currentlyOpenFileChanged)
    Q_PROPERTY(bool noDistanceData READ noDistanceData NOTIFY noDistanceDataChanged)
    Q_PROPERTY(FileIdentifier referenceFileID READ referenceFileID NOTIFY referenceFileIDChanged)
    Q_PROPERTY(LapIdentifier referenceLapID READ referenceLapID NOTIFY referenceLapIDChanged)
    Q_PROPERTY(LogXValue cursorPosition READ cursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(QList<LogXValue> cursorPositions READ cursorPositions NOTIFY cursorPositionsChanged)
    Q_PROPERTY(bool dualCursorMode READ dualCursorMode NOTIFY dualCursorModeChanged)
    Q_PROPERTY(bool visibleWindowExportable READ visibleWindowExportable NOTIFY visibleWindowExportableChanged)
    Q_PROPERTY(QAbstractItemModel *channelListModel READ channelListModel NOTIFY channelListModelChanged)
    Q_PROPERTY(QAbstractItemModel *eventListModel READ eventListModel NOTIFY eventListModelChanged)
    Q_PROPERTY(QAbstractItemModel *channelValueListModel READ channelValueListModel NOTIFY channelValueListModelChanged)
    Q_PROPERTY(LapIDToInt selectedLapMarkers READ selectedLapMarkers NOTIFY selectedLapMarkersChanged)
    Q_PROPERTY(QAbstractItemModel *fileSystemModel READ fileSystemModel NOTIFY fileSystemModelChanged)
    Q_PROPERTY(QPersistentModelIndex fileSystemRootIndex READ fileSystemRootIndex NOTIFY fileSystemRootIndexChanged)
    Q_PROPERTY(bool logOpen READ logOpen NOTIFY logOpenChanged)
    Q_PROPERTY(QString referenceFileName READ referenceFileName NOTIFY referenceFileNameChanged)
    Q_PROPERTY(QString firstOverlayFileName READ firstOverlayFileName NOTIFY firstOverlayFileNameChanged)
    Q_PROPERTY(QString secondOverlayFileName READ secondOverlayFileName NOTIFY secondOverlayFileNameChanged)
    Q_PROPERTY(QString referenceSectorName READ referenceSectorName NOTIFY referenceSectorNameChanged)
    Q_PROPERTY(QString firstOverlaySectorName READ firstOverlaySectorName NOTIFY firstOverlaySectorNameChanged)
    Q_PROPERTY(QString secondOverlaySectorName READ secondOverlaySectorName NOTIFY secondOverlaySectorNameChanged)
    Q_PROPERTY(int sectionCount READ sectionCount NOTIFY sectionCountChanged)
    Q_PROPERTY(int selectedSection READ selectedSection WRITE set_selectedSection NOTIFY selectedSectionChanged)
    Q_PROPERTY(bool loadingOrClosing READ loadingOrClosing NOTIFY loadingOrClosingChanged)
    Q_PROPERTY(double navigationLeftX READ navigationLeftX WRITE set_navigationLeftX NOTIFY navigationLeftXChanged)
    Q_PROPERTY(double navigationRightX READ navigationRightX WRITE set_navigationRightX NOTIFY navigationRightXChanged)
    Q_PROPERTY(double navigationWidthX READ navigationWidthX WRITE set_navigationWidthX NOTIFY navigationWidthXChanged)
    Q_PROPERTY(double singlePixelXChangeApproximation READ singlePixelXChangeApproximation NOTIFY
                   singlePixelXChangeApproximationChanged)
    Q_PROPERTY(QList<KavoriId::Raw> allIds READ allIds NOTIFY allIdsChanged)
    Q_PROPERTY(QList<KavoriId::Raw> channelsWithAvailableDataInSelectedLog READ channelsWithAvailableDataInSelectedLog
                   NOTIFY channelsWithAvailableDataInSelectedLogChanged)
    Q_PROPERTY(QList<KavoriId::Raw> loggedChannels READ loggedChannels NOTIFY loggedChannelsChanged)
    Q_PROPERTY(QList<KavoriId::Raw> channelsWithAvailableDataInAtLeastOneLog READ
                   channelsWithAvailableDataInAtLeastOneLog NOTIFY channelsWithAvailableDataInAtLeastOneLogChanged)
    Q_PROPERTY(QList<KavoriId::Raw> userIds READ userIds NOTIFY userIdsChanged)
    Q_PROPERTY(QSet<KavoriId> enumChannels READ enumChannels NOTIFY enumChannelsChanged)
    Q_PROPERTY(EnumIntToText enumIntToText READ enumIntToText NOTIFY enumIntToTextChanged)
    Q_PROPERTY(ChannelIdToProperties channelProperties READ channelProperties NOTIFY channelPropertiesChanged)
    Q_PROPERTY(QVariantMap channelProps READ channelProps NOTIFY channelPropsChanged)
    Q_PROPERTY(QStringListModel *units READ units NOTIFY unitsChanged)
    Q_PROPERTY(double xAxisScaleFactor READ xAxisScaleFactor NOTIFY xAxisScaleFactorChanged)
    Q_PROPERTY(QString xAxisTitle READ xAxisTitle NOTIFY xAxisTitleChanged)
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode NOTIFY xAxisModeChanged)
    Q_PROPERTY(bool isDistanceMode READ isDistanceMode NOTIFY isDistanceModeChanged)
    Q_PROPERTY(QStringList trackMapShortList READ trackMapShortList WRITE set_trackMapShortList NOTIFY
                   trackMapShortListChanged)
    Q_PROPERTY(int trackMapShortListIndex READ trackMapShortListIndex WRITE set_trackMapShortListIndex NOTIFY
                   trackMapShortListIndexChanged)
    Q_PROPERTY(TrackMapInformation trackMapInformation READ trackMapInformation WRITE set_trackMapInformation NOTIFY
                   trackMapInformationChanged)
    Q_PROPERTY(
        LogXValue cursorPositionSessionTime READ cursorPositionSessionTime NOTIFY cursorPositionSessionTimeChanged)
    Q_PROPERTY(LogXValue cursorPositionSessionDistance READ cursorPositionSessionDistance NOTIFY
                   cursorPositionSessionDistanceChanged)
    Q_PROPERTY(QString cursorPositionLapName READ cursorPositionLapName NOTIFY cursorPositionLapNameChanged)
    Q_PROPERTY(LogXValue cursorPositionLapTime READ cursorPositionLapTime NOTIFY cursorPositionLapTimeChanged)
    Q_PROPERTY(
        LogXValue cursorPositionLapDistance READ cursorPositionLapDistance NOTIFY cursorPositionLapDistanceChanged)
    Q_PROPERTY(QString cursorPositionSectorName READ cursorPositionSectorName NOTIFY cursorPositionSectorNameChanged)
    Q_PROPERTY(LogXValue cursorPositionSectorTime READ cursorPositionSectorTime NOTIFY cursorPositionSectorTimeChanged)
    Q_PROPERTY(LogXValue cursorPositionSectorDistance READ cursorPositionSectorDistance NOTIFY
                   cursorPositionSectorDistanceChanged)
    Q_PROPERTY(QList<KavoriId> normalFidelityIds READ normalFidelityIds WRITE set_normalFidelityIds NOTIFY
                   normalFidelityIdsChanged)
    Q_PROPERTY(
        QList<KavoriId> fullFidelityIds READ fullFidelityIds WRITE set_fullFidelityIds NOTIFY fullFidelityIdsChanged)
    // The channels whose rows the measurements panel shows: the computed ones among them are
    // required, so that their values read at the cursor without a plot of them.
    Q_PROPERTY(QList<KavoriId> measuredIds READ measuredIds WRITE set_measuredIds NOTIFY measuredIdsChanged)
    Q_PROPERTY(QList<KavoriId> eventIds READ eventIds WRITE set_eventIds NOTIFY eventIdsChanged)
    Q_PROPERTY(QList<SectorGroup> sectorGroups READ sectorGroups NOTIFY sectorGroupsChanged)
    Q_PROPERTY(QList<RaceMilestoneInformation> raceMilestones READ raceMilestones NOTIFY raceMilestonesChanged)
    // The split-times table arrives with the split times; until then it is absent.
    Q_PROPERTY(QAbstractItemModel *splitTimesTableModel READ splitTimesTableModel NOTIFY splitTimesTableModelChanged)
    Q_PROPERTY(bool playingLog READ playingLog WRITE set_playingLog NOTIFY playingLogChanged)
    Q_PROPERTY(QUrl rootUrl READ rootUrl WRITE set_rootUrl NOTIFY rootUrlChanged)
    Q_PROPERTY(QString rootPath READ rootPath NOTIFY rootPathChanged)
    // Whether the browser's root folder is there; the drawer says so when it is not.
    Q_PROPERTY(bool rootFolderExists READ rootFolderExists NOTIFY rootFolderExistsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(
        CircuitOrDrag::CircuitOrDragMode circuitOrDragMode READ circuitOrDragMode NOTIFY circuitOrDragModeChanged)
    Q_PROPERTY(QVariantMap mathCompileMessages READ mathCompileMessages NOTIFY mathCompileMessagesChanged)

public:
    enum LapType {
        // The numbers are written out because the values cross into QML as plain integers;
        // reordering the names must not renumber them.
        ReferenceLap = 0,
        OverlayLap1 = 1,
        OverlayLap2 = 2
    };
    // Registers the names with the meta-object, so that QML can write
    // LogsDataPresenter.OverlayLap1 for 1 once the class is known to it. It has to follow the
    // enum's declaration.
    Q_ENUM(LapType)
    enum ExportFormat {
        // exportLog takes its format as a plain int, so the compiler doesn't tie that argument to
        // this enum: 0 asks for Csv and 1 for Kalog. A new format needs a new number, not a reused
        // one.
        Csv = 0,
        Kalog = 1
    };
    Q_ENUM(ExportFormat)

    using TimerFactory = std::function<std::unique_ptr<SingleShotTimer>()>;

    // `model` is the open logs model, already on its worker thread; it is not owned. `clock` and
    // `makeTimer` give the throttles and playback their time (tests drive both by hand).
    LogsDataPresenter(SettingsPresenter *settings, QObject *model, Clock &clock = Clock::steady(),
                      TimerFactory makeTimer = &SingleShotTimer::create);
    // Members are destroyed before the QObject base deletes the children. A child model that
    // points back at this presenter is therefore still alive when the members are gone, and its
    // destructor must not read presenter state.
    ~LogsDataPresenter() override;

    // Converters that let QML write channel lists as plain numbers, and the types of queued requests;
    // call once before QML runs.
    static void registerTypes();

    // Set by the entry function right after construction; the unit helpers answer defaults while
    // it is null.
    ChannelManager *channelManager = nullptr;

    // Gives the address of a member, which stays the same for the presenter's life; that is what
    // lets the property be CONSTANT. It is read as a property and not marked Q_INVOKABLE on
    // purpose of ownership: QML can take ownership of a parentless object returned from an
    // invokable method, and deleting a member that way would corrupt the heap.
    QAbstractListModel *exportChannelModel() { return &m_exportChannelModel; }
    // The same object as exportChannelModel(), with its concrete type, for C++ callers that need
    // more than the list model interface.
    ExportChannelModel *exportChannels() { return &m_exportChannelModel; }
    // Whether the visible window can become reference-log time stamps: in time mode, once the
    // reference lap's cursor has been measured.
    bool visibleWindowExportable() const { return m_visibleWindowExportable; }
    // Like exportChannelModel, a fixed address of a member that callers must not delete.
    ChannelModsModel *channelModsModel() { return &m_channelModsModel; }
    SessionConstantsModel *sessionConstantsModel() { return &m_sessionConstantsModel; }
    float loadingProgress() const { return m_loadingProgress; }
    QString currentlyOpenFile() const { return m_currentlyOpenFile; }
    bool noDistanceData() const { return m_noDistanceData; }
    FileIdentifier referenceFileID() const { return m_referenceFileID; }
    LapIdentifier referenceLapID() const { return m_referenceLapID; }
    LogXValue cursorPosition() const { return m_cursorPosition; }
    // Returns an implicitly shared copy: cheap to take, and a caller that changes it detaches its
    // own list and leaves the presenter's alone. Changes have to go through the cursor slots.
    QList<LogXValue> cursorPositions() const { return m_cursorPositions; }
    bool dualCursorMode() const { return m_dualCursorMode; }
    // Handed out through the base type because the property is declared with it. The same goes for
    // the other model getters, whose pointers start as null until they are assigned.
    QAbstractItemModel *channelListModel() const { return m_channelListModel; }
    QAbstractItemModel *eventListModel() const { return m_eventListModel; }
    QAbstractItemModel *channelValueListModel() const { return m_channelValueListModel; }
    LapIDToInt selectedLapMarkers() const { return m_selectedLapMarkers; }
    QAbstractItemModel *fileSystemModel() const { return m_fileSystemModel; }
    // A persistent index is kept up to date by its model when rows move, and turns invalid when
    // its row is removed or the model is reset. Check isValid() instead of assuming that a root
    // once set is still there.
    QPersistentModelIndex fileSystemRootIndex() const { return m_fileSystemRootIndex; }
    bool logOpen() const { return m_logOpen; }
    QString referenceFileName() const { return m_referenceFileName; }
    QString firstOverlayFileName() const { return m_firstOverlayFileName; }
    QString secondOverlayFileName() const { return m_secondOverlayFileName; }
    QString referenceSectorName() const { return m_referenceSectorName; }
    QString firstOverlaySectorName() const { return m_firstOverlaySectorName; }
    QString secondOverlaySectorName() const { return m_secondOverlaySectorName; }
    int sectionCount() const { return m_sectionCount; }
    int selectedSection() const { return m_selectedSection; }
    bool loadingOrClosing() const { return m_loadingOrClosing; }
    // Drops the stamp and gives the bare number, which is what QML binds to. A value read this way
    // can no longer be ordered against a report; use the stamped accessor for that.
    double navigationLeftX() const { return m_navigationLeftX.value(); }
    double navigationRightX() const { return m_navigationRightX.value(); }
    double navigationWidthX() const { return m_navigationWidthX.value(); }
    // Returns a reference to the live member, value and stamp together, so it follows later
    // changes. Copy it to compare a window from before with one from after.
    const MonotonicDouble &navigationLeftXStamped() const { return m_navigationLeftX; }
    double singlePixelXChangeApproximation() const { return m_singlePixelXChangeApproximation; }
    // Channel ids go to QML in their raw form, since QML handles plain numbers and not KavoriId
    // objects. The matching reports bring KavoriId lists, so the conversion lies between the
    // report slot and the setter.
    QList<KavoriId::Raw> allIds() const { return m_allIds; }
    QList<KavoriId::Raw> channelsWithAvailableDataInSelectedLog() const
    {
        return m_channelsWithAvailableDataInSelectedLog;
    }
    QList<KavoriId::Raw> loggedChannels() const { return m_loggedChannels; }
    QList<KavoriId::Raw> channelsWithAvailableDataInAtLeastOneLog() const
    {
        return m_channelsWithAvailableDataInAtLeastOneLog;
    }
    QList<KavoriId::Raw> userIds() const { return m_userIds; }
    QSet<KavoriId> enumChannels() const { return m_enumChannels; }
    EnumIntToText enumIntToText() const { return m_enumIntToText; }
    ChannelIdToProperties channelProperties() const { return m_channelProperties; }
    // A second form of the channel properties beside the typed map: a QVariantMap has string keys,
    // so QML can look entries up as it does in a JavaScript object. Code in C++ is better served
    // by channelProperties().
    QVariantMap channelProps() const { return m_channelProps; }
    QStringListModel *units() const { return m_units; }
    double xAxisScaleFactor() const { return m_xAxisScaleFactor; }
    QString xAxisTitle() const { return m_xAxisTitle; }
    XAxis::XAxisMode xAxisMode() const { return m_xAxisMode; }
    bool isDistanceMode() const { return m_isDistanceMode; }
    QStringList trackMapShortList() const { return m_trackMapShortList; }
    int trackMapShortListIndex() const { return m_trackMapShortListIndex; }
    TrackMapInformation trackMapInformation() const { return m_trackMapInformation; }
    LogXValue cursorPositionSessionTime() const { return m_cursorPositionSessionTime; }
    LogXValue cursorPositionSessionDistance() const { return m_cursorPositionSessionDistance; }
    QString cursorPositionLapName() const { return m_cursorPositionLapName; }
    LogXValue cursorPositionLapTime() const { return m_cursorPositionLapTime; }
    LogXValue cursorPositionLapDistance() const { return m_cursorPositionLapDistance; }
    QString cursorPositionSectorName() const { return m_cursorPositionSectorName; }
    LogXValue cursorPositionSectorTime() const { return m_cursorPositionSectorTime; }
    LogXValue cursorPositionSectorDistance() const { return m_cursorPositionSectorDistance; }
    QList<KavoriId> normalFidelityIds() const { return m_normalFidelityIds; }
    QList<KavoriId> fullFidelityIds() const { return m_fullFidelityIds; }
    QList<KavoriId> measuredIds() const { return m_measuredIds; }
    QList<KavoriId> eventIds() const { return m_eventIds; }
    QList<SectorGroup> sectorGroups() const { return m_sectorGroups; }
    QList<RaceMilestoneInformation> raceMilestones() const { return m_raceMilestones; }
    QAbstractItemModel *splitTimesTableModel() const { return m_splitTimesTableModel; }
    bool playingLog() const { return m_playingLog; }
    QUrl rootUrl() const { return m_rootUrl; }
    QString rootPath() const { return m_rootPath; }
    bool rootFolderExists() const { return m_rootFolderExists; }
    bool busy() const { return m_busy; }
    CircuitOrDrag::CircuitOrDragMode circuitOrDragMode() const { return m_circuitOrDragMode; }
    QVariantMap mathCompileMessages() const { return m_mathCompileMessages; }

    // The race milestones of each open file, keyed by its path.
    const QHash<QString, QList<RaceMilestoneInformation>> &fileRaceMilestones() const { return m_fileRaceMilestones; }
    // The car path maps are returned by reference to avoid a copy per paint. The reference stays
    // good, but its contents are replaced by the next report, so iterators and pointers into it
    // must not be kept across a return to the event loop.
    const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates() const { return m_carPathTemporalCoordinates; }
    const LapIDToCarPathSpatialCoordinates &carPathSpatialCoordinates() const { return m_carPathSpatialCoordinates; }
    // Links the section numbers used by plots and QML to the laps used as keys in the bar and
    // event stores.
    const QMap<int, LapIdentifier> &sectionLapIds() const { return m_sectionLapIds; }
    QString channelModsPath() const { return m_channelModsPath; }

    // The primary cursor's value of a channel per section number (NaN where no lap of that
    // section has one), and the difference between the two cursors (0 with one cursor).
    QVariantList cursorChannelValuesBySection(KavoriId channelId) const;
    // Needs both cursors' values of the same channel, so its result follows the last measurements
    // reported and not a cursor move still on its way to the worker.
    double cursorDeltaValue(KavoriId channelId) const;

    // LapType is written with its class name because moc records parameter types as they are
    // spelled, and the full name is the one that other code and QML can resolve. The default for
    // forceUnitsId gives moc a second, shorter overload, so QML may leave that argument out.
    Q_INVOKABLE QString formattedCursorChannelValue(KavoriId::Raw channelID, LogsDataPresenter::LapType lapType,
                                                    int forceUnitsId = 0) const;
    Q_INVOKABLE QString formattedCursorDeltaValue(KavoriId::Raw channelID, int forceUnitsId = 0) const;
    Q_INVOKABLE double cursorChannelValueForRef(int channelId) const;
    // Refers to the list that the next cursor measurement report replaces; use it at once or copy
    // it.
    const QList<CursorInformation> &referenceCursorsInformation() const { return m_referenceCursorsInformation; }
    const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements() const { return m_allCursorMeasurements; }

    // Queues the export of the reference log; the answer comes as exportProgress and exportFinished.
    Q_INVOKABLE void exportLog(const QString &path, int format, bool wholeLog, const QList<KavoriId::Raw> &channels);
    // The measurements panel names the channels of the rows it shows.
    Q_INVOKABLE void measureChannels(const QList<KavoriId::Raw> &channels);
    void refreshExportChannels();

    // forceUnitsId has no default here, unlike in the formatting methods above, so a QML call that
    // leaves it out fails at run time. The argument is part of the conversion: a value must be
    // converted back with the same unit choice it was shown with.
    Q_INVOKABLE double convertFromPreferred(KavoriId::Raw channelId, double preferredValue, int forceUnitsId) const;
    // A value of the channel in its stored unit, as shown in its display unit.
    double convertToDisplayUnit(KavoriId::Raw channelId, double value) const;
    // Pass the same forceUnitsId here, to decPlacesForDisplay and to the conversion of one value.
    // If they differ, the number, its decimals and its unit text no longer belong together.
    Q_INVOKABLE QString unitsForDisplay(KavoriId::Raw channelId, int forceUnitsId) const;
    Q_INVOKABLE int decPlacesForDisplay(KavoriId::Raw channelId, int forceUnitsId) const;
    Q_INVOKABLE int getDecimalPlacesForChannelID(KavoriId::Raw channelID) const;
    // The default argument lets QML call this with or without a path, since moc registers both
    // forms.
    Q_INVOKABLE void openChannelMods(const QString &pathAndFilename = QString());
    // Scale and offset travel together, so a caller that wants to change one of them has to pass
    // the present value of the other as well.
    Q_INVOKABLE void setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                       double offset);
    Q_INVOKABLE void setLogNotes(const QString &pathAndFilename, const QString &notes);
    // An invokable method and not a property: a QML binding that calls it is not evaluated again
    // when the boundary moves, as there is no signal tied to it. The result is NaN until a
    // boundary is known, and any ordering comparison with NaN is false.
    Q_INVOKABLE LogXValue leftXBoundary() const { return m_leftXBoundary; }
    Q_INVOKABLE LogXValue rightXBoundary() const { return m_rightXBoundary; }
    Q_INVOKABLE void refreshSelectedSection();
    Q_INVOKABLE void selectNextSection();
    Q_INVOKABLE void selectPreviousSection();
    Q_INVOKABLE void selectSection(int section);
    Q_INVOKABLE void generateDragRaceEventsAtCursor();
    Q_INVOKABLE void generateDragRaceEventsFromTriggerChannel();
    Q_INVOKABLE void clearDragRaceEventsFromSelectedSection();
    // Starts a drag and names the section. The update, commit and cancel calls take no section, so
    // they act on the one begun here; the order is begin, then updates, then either commit or
    // cancel.
    Q_INVOKABLE void beginLiveOffsetPreview(int section);
    // The delta is in data x units, not pixels, so a drag in pixels has to be multiplied by the x
    // value per pixel first: 40 pixels at 0.05 per pixel are a delta of 2.0.
    Q_INVOKABLE void updateLiveOffsetPreviewDataDelta(double dataDelta);
    Q_INVOKABLE void commitLiveOffsetPreview();
    Q_INVOKABLE void cancelLiveOffsetPreview();

    // The shift to draw `section` with while its lap is dragged along x; 0 for every other one.
    double liveOffsetPreviewFor(int section) const;
    // Takes no section, because there is one preview at a time: a single section number and a
    // single delta hold its whole state.
    void resetLiveOffsetPreview();
    // Moves the held bars and event points of one lap by a data-x delta; bar lists that another
    // owner (the worker) still holds are copied first, so that owner keeps its unshifted bars.
    void shiftCachedLapData(const LapIdentifier &lapId, double dataDelta);

    // Plot accessors, GUI thread only. A bars result is the address of a held list, never null,
    // valid until the store next changes; the others are implicitly shared copies.
    const Bars *barsForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const;
    // Despite the word File in their names, this and the method above look bars up by channel and
    // lap. Both give a pointer into the store, so they share its limits on how long the result may
    // be kept.
    const Bars *valueForFileAndChannel(KavoriId channel, const LapIdentifier &lap) const;
    // For plots, which know their section number and not the lap shown in it. An overload by lap
    // would not do, because the lap behind a section changes when the user picks another one.
    const Bars *barsForSectionAndChannel(KavoriId channel, int section) const;
    QList<KavoriId> previewChannelIds() const;
    // The lists come as shared handles, so this map keeps the preview bars alive even if a new
    // preview report replaces the store while the caller still reads them.
    QMap<LapIdentifier, SharedBars> previewBarsForChannel(KavoriId channel) const;
    QList<EventPoint> eventPointsForSection(int section) const;
    ChannelIdToProperties eventPropertiesForSection(int section) const;
    QList<CarPathCoordinate> referenceLapCarPath() const;
    // A span owns nothing: it is a pointer and a length into coordinates held elsewhere. It
    // dangles as soon as that storage is replaced or grows, so finish with it before control goes
    // back to the event loop, or copy the points.
    std::span<const CarPathCoordinate> visibleCarPathForSection(int section) const;
    // One inner list per group of points instead of one flat list, so a caller must check the
    // inner lists for being empty before it takes a first element.
    QList<QList<CarPathCoordinate>> carPathCoordinatesAtCursors() const;
    QList<RaceMilestoneInformation> raceMilestonesForFile(const QString &pathAndFilename) const;
    // The answer comes later as lapMatrixBarsReady, which goes to each connected receiver. The
    // requester id lets a receiver pick out its own answer and the generation lets it drop an
    // outdated one: after asking with generation 6 and then 7, an answer marked 6 can be ignored.
    void requestLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds, int generation,
                              quintptr requesterId);

signals:
    // The property signals each carry the new value as their one parameter, the form Qt accepts
    // for NOTIFY. Adding a second parameter to one of them would break its Q_PROPERTY.
    void loadingProgressChanged(float loadingProgress);
    void currentlyOpenFileChanged(const QString &currentlyOpenFile);
    void noDistanceDataChanged(bool noDistanceData);
    void referenceFileIDChanged(const FileIdentifier &referenceFileID);
    void referenceLapIDChanged(const LapIdentifier &referenceLapID);
    void cursorPositionChanged(LogXValue cursorPosition);
    void cursorPositionsChanged(const QList<LogXValue> &cursorPositions);
    void dualCursorModeChanged(bool dualCursorMode);
    void visibleWindowExportableChanged(bool visibleWindowExportable);
    void channelListModelChanged(QAbstractItemModel *channelListModel);
    void eventListModelChanged(QAbstractItemModel *eventListModel);
    void channelValueListModelChanged(QAbstractItemModel *channelValueListModel);
    void selectedLapMarkersChanged(const LapIDToInt &selectedLapMarkers);
    void fileSystemModelChanged(QAbstractItemModel *fileSystemModel);
    void fileSystemRootIndexChanged(const QPersistentModelIndex &fileSystemRootIndex);
    void logOpenChanged(bool logOpen);
    void referenceFileNameChanged(const QString &referenceFileName);
    void firstOverlayFileNameChanged(const QString &firstOverlayFileName);
    void secondOverlayFileNameChanged(const QString &secondOverlayFileName);
    void referenceSectorNameChanged(const QString &referenceSectorName);
    void firstOverlaySectorNameChanged(const QString &firstOverlaySectorName);
    void secondOverlaySectorNameChanged(const QString &secondOverlaySectorName);
    void sectionCountChanged(int sectionCount);
    void selectedSectionChanged(int selectedSection);
    void loadingOrClosingChanged(bool loadingOrClosing);
    void navigationLeftXChanged(double navigationLeftX);
    void navigationRightXChanged(double navigationRightX);
    void navigationWidthXChanged(double navigationWidthX);
    void singlePixelXChangeApproximationChanged(double singlePixelXChangeApproximation);
    void allIdsChanged(const QList<KavoriId::Raw> &allIds);
    void
    channelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId::Raw> &channelsWithAvailableDataInSelectedLog);
    void loggedChannelsChanged(const QList<KavoriId::Raw> &loggedChannels);
    void channelsWithAvailableDataInAtLeastOneLogChanged(
        const QList<KavoriId::Raw> &channelsWithAvailableDataInAtLeastOneLog);
    void userIdsChanged(const QList<KavoriId::Raw> &userIds);
    void enumChannelsChanged(const QSet<KavoriId> &enumChannels);
    void enumIntToTextChanged(const EnumIntToText &enumIntToText);
    void channelPropertiesChanged(const ChannelIdToProperties &channelProperties);
    void channelPropsChanged(const QVariantMap &channelProps);
    void unitsChanged(QStringListModel *units);
    void xAxisScaleFactorChanged(double xAxisScaleFactor);
    void xAxisTitleChanged(const QString &xAxisTitle);
    void xAxisModeChanged(XAxis::XAxisMode xAxisMode);
    void isDistanceModeChanged(bool isDistanceMode);
    void trackMapShortListChanged(const QStringList &trackMapShortList);
    void trackMapShortListIndexChanged(int trackMapShortListIndex);
    void trackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    void cursorPositionSessionTimeChanged(LogXValue cursorPositionSessionTime);
    void cursorPositionSessionDistanceChanged(LogXValue cursorPositionSessionDistance);
    void cursorPositionLapNameChanged(const QString &cursorPositionLapName);
    void cursorPositionLapTimeChanged(LogXValue cursorPositionLapTime);
    void cursorPositionLapDistanceChanged(LogXValue cursorPositionLapDistance);
    void cursorPositionSectorNameChanged(const QString &cursorPositionSectorName);
    void cursorPositionSectorTimeChanged(LogXValue cursorPositionSectorTime);
    void cursorPositionSectorDistanceChanged(LogXValue cursorPositionSectorDistance);
    void normalFidelityIdsChanged(const QList<KavoriId> &normalFidelityIds);
    void fullFidelityIdsChanged(const QList<KavoriId> &fullFidelityIds);
    void measuredIdsChanged(const QList<KavoriId> &measuredIds);
    void eventIdsChanged(const QList<KavoriId> &eventIds);
    void sectorGroupsChanged(const QList<SectorGroup> &sectorGroups);
    void raceMilestonesChanged(const QList<RaceMilestoneInformation> &raceMilestones);
    // The milestones of one open log changed, those raceMilestonesForFile gives: also when they
    // equal the reference's, as those of a second copy of the reference log do.
    void fileRaceMilestonesChanged(const QString &pathAndFilename);
    void splitTimesTableModelChanged(QAbstractItemModel *splitTimesTableModel);
    void playingLogChanged(bool playingLog);
    void rootUrlChanged(const QUrl &rootUrl);
    void rootPathChanged(const QString &rootPath);
    void rootFolderExistsChanged(bool rootFolderExists);
    void busyChanged(bool busy);
    void circuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);
    void mathCompileMessagesChanged(const QVariantMap &mathCompileMessages);

    // This and navigationViewportChanged carry a whole window in one signal, so a receiver never
    // sees a new left edge paired with an old right one, as it could when following the separate
    // left, right and width signals. No property names them, so QML bindings don't react to them;
    // a handler must be connected.
    void visibleAreaChanged(double leftXValue, double RightXValue, double widthX);
    void navigationViewportChanged(double leftXValue, double rightXValue, double widthX);
    // Says whose bars changed but doesn't carry them. The receiver has to fetch them again through
    // the accessors, and must not go on using a bars pointer from before, which may refer to a
    // replaced list.
    void normalFidelityBarsChanged(int overlayID);
    void fullFidelityBarsChanged(int overlayID);
    void eventPointsChanged(int overlayID);
    // Carries no id, so a receiver has to treat the previews of each channel and lap it shows as
    // changed.
    void previewBarsChanged();
    void cursorMeasurementsChanged();
    void carPathCoordinatesChanged();
    void carPathTemporalCoordinateSystemChanged();
    // Names the section, so plots can redraw one dragged lap instead of the whole view, asking
    // liveOffsetPreviewFor for the shift.
    void liveOffsetPreviewChanged(int section);
    // The nested bar lists have no keys of their own; their entries are matched by position with
    // the channel and lap lists sent along. Reordering one of these lists on the way would pair
    // bars with the wrong lap.
    void lapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                            const QList<QList<Bars>> &bars, int generation, quintptr requesterId);
    void exportProgress(float fraction);
    // Closes an export begun with exportLog; the error text goes with `ok` being false. Since
    // exportLog itself returns nothing, this signal is how a caller learns the outcome.
    void exportFinished(bool ok, const QString &error);

public slots:
    // Also the WRITE function of its property. The property system ignores the returned bool, so a
    // QML assignment can't tell whether it was taken, while a C++ caller can.
    bool set_selectedSection(int selectedSection);
    // Public slots can be called from QML just like Q_INVOKABLE methods, which is why const
    // queries stand here among the actions.
    bool sectionIsBeingDisplayed(int sectionIndex) const;
    LapIdentifier lapIdOfSection(int sectionIndex) const;

    // Takes the two edges. The other window slots describe the same thing in other terms, and the
    // result is kept as left, right and width, which have to agree: edges 40 and 60 mean a width
    // of 20.
    void setVisibleWindowLeftAndRight(LogXValue leftX, LogXValue rightX);
    // Takes the centre and the full width, not half of it: the window from 40 to 60 is centre 50
    // and width 20.
    void setVisibleWindow(LogXValue centreX, LogXValue width);
    void setVisibleWindowCentre(LogXValue centreX);
    void panVisibleWindow(LogXValue distance);
    // Measures the move in parts of the visible width, where panVisibleWindow takes a distance in
    // data x: with a window 20 wide, 0.25 stands for a distance of 5. The same key press thus
    // feels alike at each zoom level.
    void panVisibleWindowRelative(double fractionOfVisible);
    void zoomVisibleWindow(double factor);
    // Takes the x position to zoom about, such as the one under the mouse pointer;
    // zoomVisibleWindow has the factor alone and no such point.
    void zoomVisibleWindowAboutDataX(double factor, double dataX);
    // Window changes are throttled, so the last one of a quick series may still be waiting. This
    // pushes it without waiting for the flush timer.
    void flushPendingNavigation();
    void setNavigationGestureSustained(bool sustained);
    // Plots report how much data x one pixel covers, which the presenter can't know by itself: 60
    // seconds across 1200 pixels is 0.05 per pixel. The figure goes out of date with each zoom and
    // resize, so it has to be reported again.
    void reportXValuePerPixel(LogXValue xPerPixel);
    void reportPlotDataAreaWidth(double plotDataAreaWidthPx);
    void refreshAllPlotData();
    bool set_trackMapShortList(const QStringList &trackMapShortList);
    bool set_trackMapShortListIndex(int trackMapShortListIndex);
    bool set_trackMapInformation(const TrackMapInformation &trackMapInformation);
    bool set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds);
    bool set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds);
    bool set_measuredIds(const QList<KavoriId> &measuredIds);
    bool set_eventIds(const QList<KavoriId> &eventIds);
    bool set_playingLog(bool playingLog);
    bool set_rootUrl(const QUrl &rootUrl);

    // The navigation values: a plain write restamps (returns false); a stamped one is taken only
    // when not older than the held stamp and returns whether it announced a change.
    bool update_if_newer_navigationLeftX(const MonotonicDouble &value);
    // The plain form is for values that originate here, such as a QML write; the stamped form is
    // for values that come back with a stamp. Passing a returning value through this one would
    // give it a fresh stamp and let an old window beat a newer one.
    bool set_navigationLeftX(MonotonicDouble::Value value);
    bool update_if_newer_navigationRightX(const MonotonicDouble &value);
    bool set_navigationRightX(MonotonicDouble::Value value);
    bool update_if_newer_navigationWidthX(const MonotonicDouble &value);
    bool set_navigationWidthX(MonotonicDouble::Value value);

    // Returns before the file is open. logOpen, the file names and the boundaries still describe
    // the former state at that point; react to their change signals instead of reading them right
    // after the call.
    void openFile(const QString &filename);
    void closeFile();
    // Takes a position in the current x axis units, so a stored position means something else
    // after the axis has switched between time and distance.
    void moveCursor(double newPosition);
    void moveCursorByDataXDelta(double delta);
    // Any call by name, as from QML, has to use the spelling in this declaration; a mismatch shows
    // up when the call runs and not when the code is built.
    void moveCursorAbsolutePanOnExtremeties(double moveFraction);
    void moveCursorRelativePanOnExtremeties(double moveFraction);
    void moveCursorPixelLeft();
    void moveCursorPixelRight();
    void moveCursorToPreviousDataPoint();
    void moveCursorToNextDataPoint();
    void moveSecondaryCursorToPrimary();
    void swapPrimaryAndSecondaryCursors();
    void toggleDualCursorMode();
    // Sends a cursor move still held back by the throttle. It matters before an action that
    // depends on the cursor's place, which would otherwise work from the position the worker last
    // received.
    void flushPendingCursor();
    void switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);
    bool isEnumChannel(KavoriId id) const;
    // Takes the channel as well as the number, since the same number can stand for different texts
    // in different enum channels.
    QString enumChannelValue(KavoriId id, int value) const;
    void importTrackFile(const QUrl &filename);

private slots:
    // Reports of the open logs model, connected by signature.
    void barsUpdated(const ChannelIDToLapIDBars &normalFidelityBars, const ChannelIDToLapIDBars &fullFidelityBars,
                     LogXValue leftXBoundary, LogXValue rightXBoundary, const MonotonicDouble &leftX,
                     const MonotonicDouble &rightX, const QList<LogXValue> &cursorPositions);
    // The report for one lap, where barsUpdated brings maps over channels and laps. Its window
    // edges carry no stamps, unlike those of barsUpdated, so whether they are current has to be
    // judged by comparing them with the window last requested. `fullFidelityUpdated` tells an
    // unchanged full fidelity set from one that is really empty.
    void updateLapsBars(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                        const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                        LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                        const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated);
    void previewsUpdated(const ChannelIDToLapIDBars &previews);
    // Brings the reference cursors and the per-channel values together, so that both describe the
    // same cursor positions. Storing one without the other would show a lap time from one place
    // beside channel values from another.
    void cursorMeasurementsUpdated(const QList<CursorInformation> &referenceCursorsInformation,
                                   const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements);
    // Points and their channel properties arrive in one report and are kept in two maps under the
    // same lap; replace them together, or points could be drawn with the properties of an earlier
    // set.
    void updateEventPoints(const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,
                           const ChannelIdToProperties &eventProperties);

    // The sender is known here as a plain QObject, so the compiler can't check these slots against
    // its signals. A changed parameter list on either side shows up as a failed connection at run
    // time.
    void onLoadingProgressChanged(float loadingProgress);
    void onLoadingOrClosingChanged(bool loadingOrClosing);
    // Takes the same argument as onLoadingOrClosingChanged. When one signal is connected to
    // several slots, Qt runs them in the order of connection, so the order of the report table
    // decides which of two such receivers sees the state the other has set.
    void onLoadingOrClosingRefresh(bool loadingOrClosing);
    void onLogOpenChanged(bool logOpen);
    void onBusyChanged(bool busy);
    void onNoDistanceDataChanged(bool noDistanceData);
    void onCircuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);
    void onFileOpenFailed(const QString &message);
    void onFileOpenedIncomplete(const QString &message);
    void onOverlaySaveFailed(const QString &pathAndFileName, const QString &reason);
    void onChannelOverlaySnapshotReady(const QString &pathAndFilename, const QVariantMap &snapshot);
    void onMathCompileMessagesChanged(const QVariantMap &compileMessages);
    void onSessionConstantsChanged(const QVariantMap &constants, const QVariantMap &overrides);
    void onReferenceLapChanged(const FileIdentifier &referenceFileID, const LapIdentifier &referenceLapID);
    // No log is the reference: at a close of all, which the model does not report as a change of it.
    void forgetReference();
    void onLogLoaded(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX, LogXValue visibleRightX,
                     const QList<LogXValue> &cursorPositions, LogXValue leftTimeBoundary, LogXValue rightTimeBoundary);
    // Summaries, lap markers and hidden laps come as one set because they refer to each other: a
    // marker names a lap of one of these files. announceOpenFiles has the same parameters but is
    // kept apart from this one.
    void onFileSummariesChanged(const QList<LogFileSummary> &fileSummaries, const LapIDToInt &selectedLapMarkers,
                                const QSet<LapIdentifier> &invisibleLaps);
    void announceOpenFiles(const QList<LogFileSummary> &fileSummaries, const LapIDToInt &selectedLapMarkers,
                           const QSet<LapIdentifier> &invisibleLaps);
    void onCoordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                   LogXValue visibleRightX, const QList<LogXValue> &cursorPositions,
                                   double xAxisScaleFactor, const QString &xAxisTitle, XAxis::XAxisMode xAxisMode,
                                   LogXValue XOffset);
    // Shares its parameter list with onCoordinateSystemChanged, so it can be connected to the same
    // report. Any change to that report's arguments has to be made in both declarations.
    void warnAboutDistance(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                           LogXValue visibleRightX, const QList<LogXValue> &cursorPositions, double xAxisScaleFactor,
                           const QString &xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue XOffset);
    // Gets KavoriId objects while set_allIds below takes raw numbers, so the list has to be
    // converted on the way. The same holds for the other four slots here that take a list of ids.
    void onAllIdsChanged(const QList<KavoriId> &ids);
    void onChannelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId> &ids);
    void onChannelsWithAvailableDataInAtLeastOneLogChanged(const QList<KavoriId> &ids);
    void onLoggedChannelsChanged(const QList<KavoriId> &ids);
    void onUserIdsChanged(const QList<KavoriId> &ids);
    void onEnumChannelsChanged(const QSet<KavoriId> &enumChannels);
    void onEnumIntToTextChanged(const EnumIntToText &enumIntToText);
    void onChannelPropertiesChanged(const ChannelIdToProperties &channelProperties);
    void onUnitsChanged(const QStringList &units);
    // Brings both forms of the car path: the temporal one goes with the x axis and the spatial one
    // with places on the track.
    void onCarPathCoordinatesChanged(const LapIDToCarPathTemporalCoordinates &temporal,
                                     const LapIDToCarPathSpatialCoordinates &spatial);
    // Brings the temporal coordinates alone, so the spatial map from the last full report stays as
    // it is. That suits a switch of the x axis, which renumbers the points along x but doesn't
    // move them on the track.
    void onCarPathTemporalCoordinateSystemChanged(const LapIDToCarPathTemporalCoordinates &temporal);
    void onRaceMilestonesChanged(const QList<RaceMilestoneInformation> &raceMilestones);
    // The milestones of one file, which may or may not be the reference; the slot above brings a
    // list without a file. The file comes as an identifier while the store is keyed by path.
    void onFileRaceMilestonesChanged(const FileIdentifier &fileId, const QList<RaceMilestoneInformation> &milestones);
    void onLapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                              const QList<QList<Bars>> &bars, int generation, quintptr requesterId);
    void onSectorGroupsChanged(const QList<SectorGroup> &sectorGroups);
    void onTrackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    // Gets summaries of the track files, whereas the property is a list of strings, so QML sees a
    // reduced form. The index counts within this same list and is meaningless beside an older one.
    void onTrackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                             int trackMapShortListIndex);

private:
    // These setters are private because the values are read-only for QML: they follow the reports,
    // and a write from outside would make the presenter disagree with the worker until the next
    // report.
    bool set_loadingProgress(float loadingProgress);
    bool set_noDistanceData(bool noDistanceData);
    bool set_referenceFileID(const FileIdentifier &referenceFileID);
    bool set_referenceLapID(const LapIdentifier &referenceLapID);
    bool set_cursorPosition(LogXValue cursorPosition);
    bool set_cursorPositions(const QList<LogXValue> &cursorPositions);
    bool set_selectedLapMarkers(const LapIDToInt &selectedLapMarkers);
    bool set_fileSystemRootIndex(const QPersistentModelIndex &fileSystemRootIndex);
    bool set_logOpen(bool logOpen);
    bool set_referenceFileName(const QString &value);
    bool set_firstOverlayFileName(const QString &value);
    bool set_secondOverlayFileName(const QString &value);
    bool set_referenceSectorName(const QString &value);
    bool set_firstOverlaySectorName(const QString &value);
    bool set_secondOverlaySectorName(const QString &value);
    bool set_sectionCount(int sectionCount);
    bool set_loadingOrClosing(bool loadingOrClosing);
    bool set_allIds(const QList<KavoriId::Raw> &ids);
    bool set_channelsWithAvailableDataInSelectedLog(const QList<KavoriId::Raw> &ids);
    bool set_loggedChannels(const QList<KavoriId::Raw> &ids);
    bool set_channelsWithAvailableDataInAtLeastOneLog(const QList<KavoriId::Raw> &ids);
    bool set_userIds(const QList<KavoriId::Raw> &ids);
    bool set_enumChannels(const QSet<KavoriId> &enumChannels);
    bool set_enumIntToText(const EnumIntToText &enumIntToText);
    bool set_channelProperties(const ChannelIdToProperties &channelProperties);
    bool set_channelProps(const QVariantMap &channelProps);
    bool set_xAxisScaleFactor(double xAxisScaleFactor);
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    // The flag and the axis mode are stored apart, each with its own signal, so a change of mode
    // has to set both; otherwise bindings on one would contradict bindings on the other.
    bool set_isDistanceMode(bool isDistanceMode);
    bool set_sectorGroups(const QList<SectorGroup> &sectorGroups);
    bool set_raceMilestones(const QList<RaceMilestoneInformation> &raceMilestones);
    bool set_rootPath(const QString &rootPath);
    bool set_rootFolderExists(bool rootFolderExists);
    // The browser's root index and whether its folder is there, from `rootPath`.
    void mapFileSystemRoot();
    bool set_busy(bool busy);
    bool set_circuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);
    bool set_mathCompileMessages(const QVariantMap &mathCompileMessages);

    // T is deduced from both the field and the value, so a call with two different types doesn't
    // compile instead of converting silently. The signal has its own template parameter because
    // the properties' signals differ in parameter type. The body is not in the header, so it can
    // be used just where its definition is visible.
    template<typename T, typename Signal>
    bool store(T &field, const T &value, Signal changed);
    // Takes an unstamped value, whereas updateNavigationIfNewer takes one with its stamp. The
    // signal type is fixed to a plain double: receivers learn the number and not its stamp.
    bool storeNavigation(MonotonicDouble &field, MonotonicDouble::Value value,
                         void (LogsDataPresenter::*changed)(double));
    bool updateNavigationIfNewer(MonotonicDouble &field, const MonotonicDouble &value,
                                 void (LogsDataPresenter::*changed)(double));

    void applyRoot(const QString &path);
    // Takes bare edges and so can't tell old from new; the stamped variant below is the one to use
    // where a late report might compete with a newer window.
    void applyVisibleWindow(LogXValue leftX, LogXValue rightX);
    void applyStampedVisibleWindow(const MonotonicDouble &leftX, const MonotonicDouble &rightX);
    // Const, so it changes nothing: the caller has to go on with the returned pair and drop its
    // own edges. The boundaries start as NaN, and comparisons with NaN are false, so the case of
    // no boundaries yet needs its own test.
    std::pair<LogXValue, LogXValue> clampVisibleWindow(LogXValue leftX, LogXValue rightX) const;
    void requestVisibleWindow(LogXValue leftX, LogXValue rightX);
    // Stores the window with fresh stamps and schedules one viewport announcement.
    void publishVisibleWindow(LogXValue leftX, LogXValue rightX);
    // The interval asked for is kept in the requested-interval fields, and windowMatchesRequest
    // compares later reports with it. A request sent without updating them would make its own
    // answer look out of date.
    void sendDataRequest();
    void announceViewport();
    void announceHeldViewport();
    void navigationGesturePush();
    void navigationGestureTick();
    void navigationFlushTimeout();
    bool navigationSettling() const;
    // Whether a reported window belongs to the last data request.
    bool windowMatchesRequest(LogXValue leftX, LogXValue rightX) const;
    // Reports of several laps tend to come close together. They are collected in a map with one
    // entry per lap and applied in one go: three reports for one lap and one for another leave two
    // entries, and the plots redraw once for the batch instead of four times.
    void scheduleLapBars();
    void applyPendingLapBars();
    // A buffered report can go out of date while it waits, when the user moves the window in the
    // meantime. Applying it anyway would put bars of an old window under the new one.
    void purgeStalePendingLapBars();
    // For positions that come from a report. They may be older than a move made here meanwhile, so
    // taking them over blindly during a move would make the cursor jump back under the user's
    // hand.
    void adoptCursorPositions(const QList<LogXValue> &cursorPositions);
    // Storing and announcing are separate steps: `deferSignal` lets the announcement wait so that
    // a quick drag doesn't signal at each mouse event, and `silent` is for storing without one.
    void storeCursorPosition(LogXValue x, bool deferSignal, bool silent);
    void announceCursorPosition(bool deferred);
    void placeCursor(LogXValue x, bool deferSignal);
    // The index says which cursor moves, because with dual cursors a position alone would be
    // ambiguous.
    void requestCursorMove(int cursorIndex, LogXValue x);
    void pushPendingCursorIfDue();
    void pushPendingCursor();
    void cursorFlushTimeout();
    bool cursorMoveInFlight() const;
    void queueCursorPosition(int cursorIndex, LogXValue x);
    QString formatCursorNumber(KavoriId::Raw channelID, double value, int forceUnitsId) const;
    void updateVisibleWindowExportable();
    LapIdentifier selectedSectionLap() const;
    // Stamps are meaningful just against each other, so they have to come from one clock that
    // never runs backwards. With wall-clock time, a correction of the system clock could make a
    // new window look older than the held one.
    MonotonicDouble::Stamp steadyStamp() const;
    void playbackTick();
    QList<KavoriId::Raw> channelModsIds() const;
    // The stored factory takes no arguments, so the interval has to be given to the timer after it
    // is built. Creating timers through this method keeps the clock and timers replaceable
    // together; one built directly would run in real time even in a test that drives the clock by
    // hand.
    std::unique_ptr<SingleShotTimer> makeTimer(std::chrono::milliseconds interval);
    qint64 nowMs() const;
    // Whether a throttled send is due (none yet, or `intervalMs` since the last); stamps it when so.
    bool claimThrottledSend(qint64 &lastSendMs, qint64 intervalMs) const;

    // Members in the order they are built; the models that point back at this presenter are
    // children and go after the members.
    float m_loadingProgress = 0;
    QString m_currentlyOpenFile;
    bool m_noDistanceData = false;
    FileIdentifier m_referenceFileID{QString(), 0};
    LapIdentifier m_referenceLapID{QString(), 0};
    LogXValue m_cursorPosition = 0;
    QList<LogXValue> m_cursorPositions;
    bool m_dualCursorMode = false;
    // The model pointers of this block have the base type the properties expose. The concrete
    // types are kept near the end of the class, for calls that QAbstractItemModel doesn't offer.
    QAbstractItemModel *m_channelListModel = nullptr;
    QAbstractItemModel *m_eventListModel = nullptr;
    QAbstractItemModel *m_channelValueListModel = nullptr;
    LapIDToInt m_selectedLapMarkers;
    QAbstractItemModel *m_fileSystemModel = nullptr;
    // An index belongs to the model that made it. As views use it with the model from
    // fileSystemModel(), an index of the model beneath a filter has to be mapped through that
    // filter first.
    QPersistentModelIndex m_fileSystemRootIndex;
    bool m_logOpen = false;
    QString m_referenceFileName;
    QString m_firstOverlayFileName;
    QString m_secondOverlayFileName;
    QString m_referenceSectorName;
    QString m_firstOverlaySectorName;
    QString m_secondOverlaySectorName;
    int m_sectionCount = 0;
    int m_selectedSection = 0;
    bool m_loadingOrClosing = false;
    // Each edge has its own stamp. Say the held value was stamped 100: a report stamped 90 is
    // dropped, while one stamped 100 or 110 is taken, as it is not older. That way a window still
    // on its way back from the worker can't undo a newer pan.
    MonotonicDouble m_navigationLeftX;
    MonotonicDouble m_navigationRightX;
    // Stored beside the two edges instead of being worked out from them, so each change of the
    // window has to update all three.
    MonotonicDouble m_navigationWidthX;
    double m_singlePixelXChangeApproximation = 0;
    QList<KavoriId::Raw> m_allIds;
    QList<KavoriId::Raw> m_channelsWithAvailableDataInSelectedLog;
    QList<KavoriId::Raw> m_loggedChannels;
    QList<KavoriId::Raw> m_channelsWithAvailableDataInAtLeastOneLog;
    QList<KavoriId::Raw> m_userIds;
    QSet<KavoriId> m_enumChannels;
    EnumIntToText m_enumIntToText;
    ChannelIdToProperties m_channelProperties;
    QVariantMap m_channelProps;
    QStringListModel *m_units = nullptr;
    // Stays 0 until a value is stored. Dividing by it before then gives infinity or NaN, not an
    // error.
    double m_xAxisScaleFactor = 0;
    QString m_xAxisTitle;
    // Time here and false in the next member describe the same mode; change one default and the
    // other has to follow.
    XAxis::XAxisMode m_xAxisMode = XAxis::Time;
    bool m_isDistanceMode = false;
    QStringList m_trackMapShortList;
    int m_trackMapShortListIndex = 0;
    TrackMapInformation m_trackMapInformation;
    LogXValue m_cursorPositionSessionTime = 0;
    LogXValue m_cursorPositionSessionDistance = 0;
    QString m_cursorPositionLapName;
    LogXValue m_cursorPositionLapTime = 0;
    LogXValue m_cursorPositionLapDistance = 0;
    QString m_cursorPositionSectorName;
    LogXValue m_cursorPositionSectorTime = 0;
    LogXValue m_cursorPositionSectorDistance = 0;
    QList<KavoriId> m_normalFidelityIds;
    QList<KavoriId> m_fullFidelityIds;
    QList<KavoriId> m_measuredIds;
    QList<KavoriId> m_eventIds;
    QList<SectorGroup> m_sectorGroups;
    QList<RaceMilestoneInformation> m_raceMilestones;
    // The one split-times table of the application; child of this presenter.
    QAbstractItemModel *m_splitTimesTableModel = nullptr;
    bool m_playingLog = false;
    QUrl m_rootUrl;
    QString m_rootPath;
    bool m_rootFolderExists = false;
    bool m_busy = false;
    CircuitOrDrag::CircuitOrDragMode m_circuitOrDragMode = CircuitOrDrag::AutoCircuit;
    QVariantMap m_mathCompileMessages;

    // NaN marks a boundary as unknown, as 0 is a valid x value. Both `x < NaN` and `x > NaN` are
    // false, so a range check without a NaN test would let any window pass.
    LogXValue m_rightXBoundary = AnalysisTypes::kNaN;
    LogXValue m_leftXBoundary = AnalysisTypes::kNaN;
    // The model's reports and their receivers here, in the order they are connected.
    static const OpenLogsWorker::ReportRow<LogsDataPresenter> kReports[];
    // Built before the members below it and destroyed after them. Moving it changes both orders,
    // so check what its teardown and theirs use of each other before doing so.
    OpenLogsWorker m_worker;
    ExportChannelModel m_exportChannelModel;
    bool m_visibleWindowExportable = false;
    ChannelModsModel m_channelModsModel;
    QString m_channelModsPath;
    SessionConstantsModel m_sessionConstantsModel;
    // Keyed by channel first, then by lap, the shape of the full report. The per-lap stores
    // further down are keyed by lap first, the shape of the single-lap report. A lap that is
    // removed or shifted has to be handled in both, or the answer would depend on which one a
    // lookup uses.
    ChannelIDToLapIDBars m_normalFidelityBars;
    ChannelIDToLapIDBars m_fullFidelityBars;
    ChannelIDToLapIDBars m_previewBars;
    // Shares its keys with the event properties below. Read both with value() or a find, because
    // operator[] on a missing lap adds an empty entry.
    QMap<LapIdentifier, QList<EventPoint>> m_lapEventPoints;
    QMap<LapIdentifier, ChannelIdToProperties> m_lapEventProperties;
    LapIDToCarPathTemporalCoordinates m_carPathTemporalCoordinates;
    LapIDToCarPathSpatialCoordinates m_carPathSpatialCoordinates;
    ChannelIDToLapIDToMultipleCursorsLogYValues m_allCursorMeasurements;
    QList<CursorInformation> m_referenceCursorsInformation;
    ChannelIDToLogYValue m_secondaryCursorValues;
    QMap<LapIdentifier, ChannelIDToSharedBars> m_lapNormalFidelityBars;
    QMap<LapIdentifier, ChannelIDToSharedBars> m_lapFullFidelityBars;
    QHash<QString, QList<RaceMilestoneInformation>> m_fileRaceMilestones;
    // Sorted by section number, as QMap keeps its keys in order. A section without a lap has no
    // entry, so look it up with value() or find and not with operator[], which would create one.
    QMap<int, LapIdentifier> m_sectionLapIds;
    // A reference and not a copy: the clock passed to the constructor has to outlive the
    // presenter. The default argument supplies a shared steady clock.
    Clock &m_clock;
    // Kept because timers may be built long after the constructor has returned. A lambda passed in
    // must therefore not capture locals of its caller by reference.
    TimerFactory m_makeTimer;
    std::unique_ptr<SingleShotTimer> m_playbackTimer;
    // Time of the last playback step, so that the next can advance by the time really passed: from
    // 1000 to 1040 is 40 ms. Adding a fixed step instead would slow playback down whenever a tick
    // came late. Being single-shot, the timer has to be started again for each tick.
    qint64 m_playbackLastTickMs = 0;
    // NaN until a plot has reported its scale; a distance computed from it before then is NaN as
    // well and must not reach the window or cursor.
    double m_xValuePerPixel = AnalysisTypes::kNaN;
    double m_plotDataAreaWidthPx = 0;
    int m_linePlotBarsQuantity = 0;
    std::unique_ptr<SingleShotTimer> m_navigationFlushTimer;
    std::unique_ptr<SingleShotTimer> m_navigationGestureTimer;
    std::unique_ptr<SingleShotTimer> m_viewportSignalTimer;
    // Runs while an announcement of the window waits for the bars asked for it.
    std::unique_ptr<SingleShotTimer> m_viewportHoldTimer;
    // Three windows are tracked in these six fields: the pending one waits for the throttle, the
    // viewport one is for the announcement to the plots, and the requested one is the interval
    // last asked for. They differ in the middle of a pan, so don't use one in place of another.
    LogXValue m_pendingNavigationLeftX = AnalysisTypes::kNaN;
    LogXValue m_pendingNavigationRightX = AnalysisTypes::kNaN;
    LogXValue m_viewportLeftX = AnalysisTypes::kNaN;
    LogXValue m_viewportRightX = AnalysisTypes::kNaN;
    LogXValue m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    LogXValue m_requestedIntervalRightX = AnalysisTypes::kNaN;
    bool m_navigationPending = false;
    // Used with claimThrottledSend. With a last send at 1000 and an interval of 50, a call at 1030
    // is refused and leaves the 1000 alone; one at 1050 is granted and stores 1050. Stamping
    // refused calls too would hold sending back for as long as the user keeps moving.
    qint64 m_lastNavigationPushMs = 0;
    std::unique_ptr<SingleShotTimer> m_cursorFlushTimer;
    std::unique_ptr<SingleShotTimer> m_cursorSignalTimer;
    // Runs on after a flush: the worker's reports written before it had the flushed move are
    // still on their way.
    std::unique_ptr<SingleShotTimer> m_cursorHoldTimer;
    // There is one waiting slot for both cursors, made of index, position and flag. A move of
    // cursor 1 written while one of cursor 0 still waits would overwrite it, so the waiting one
    // has to be sent first; a later move of the same cursor may simply replace it.
    int m_pendingCursorIndex = 0;
    LogXValue m_pendingCursorPosition = AnalysisTypes::kNaN;
    bool m_cursorPending = false;
    qint64 m_lastCursorPushMs = 0;
    // A member so that its address stays valid for the presenter's life. The bars accessors
    // promise a pointer that is never null, and the address of a local empty list would dangle on
    // return.
    QList<LogBar> m_emptyBars;
    SettingsPresenter *m_settingsPresenter = nullptr;
    QMap<LapIdentifier, PendingLapBars> m_pendingLapBars;
    // Held once beside the map and not in each lap's entry, because the boundaries span the whole
    // axis and not a single lap.
    LogXValue m_pendingLeftXBoundary = AnalysisTypes::kNaN;
    LogXValue m_pendingRightXBoundary = AnalysisTypes::kNaN;
    std::unique_ptr<SingleShotTimer> m_lapBarsTimer;
    // -1 lies outside the section numbers, which start at 0, and so means that no lap is being
    // dragged. Reset it together with the delta, or the next drag would start from the old shift.
    int m_liveOffsetPreviewSection = -1;
    double m_liveOffsetPreviewDataDelta = 0;
    bool m_liveOffsetPreviewScrolls = false;
    LapIdentifier m_lapsBarsUpdateToSkip{QString(), 0};
    LapIdentifier m_eventPointsUpdateToSkip{QString(), 0};
    // Tells whether the lap stored above counts. The identifier can't say so itself, since it
    // always holds some value; the event points have a flag and a lap of their own, because the
    // two kinds of update arrive separately.
    bool m_skipLapsBarsUpdate = false;
    bool m_skipEventPointsUpdate = false;

    // Announcement state shared by the open announcement and the distance warning.
    QSet<QString> m_announcedOpenFiles;
    // Remembers that the warning is in force, so repeated coordinate system reports don't raise it
    // again.
    bool m_distanceWarningActive = false;
    // The track last announced, so a report of the same track does not announce it again.
    QString m_announcedTrackName;

    // The concrete types behind the model pointers above. Each pair has to refer to the same
    // models, so assign them together.
    ChannelValueListModel *m_channelValues = nullptr;
    ChannelListModelOLD *m_channelList = nullptr;
    FileSystemModel *m_files = nullptr;
    // Sits between the file system model and the views, so rows and indexes differ on its two
    // sides; map an index with mapToSource or mapFromSource before using it on the other.
    FileSystemModelFilter *m_filesFilter = nullptr;
    bool m_filesSortPending = false;
};
