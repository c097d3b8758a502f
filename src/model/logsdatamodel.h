#pragma once

#include "analysistypes.h"
#include "channelproperties.h"
#include "clock.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "singleshottimer.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>

class LogChannelRegistry;
class LogFile;
class LogFileOverlay;
class LogLapAggregator;
class PellarisMathsEvaluator;

// Every log that is open at one time, on the worker thread, one lap aggregator each. It forwards
// the user's requests to all of them, keeps the reference lap, the markers, offsets and hidden
// laps, one visible interval and one set of cursors, and turns what the logs report into one
// stream of its own signals: per lap at once where a view needs each lap, merged once per
// operation where the logs' reports add up.
//
// The GUI thread reaches it only by queued calls and queued or automatic connections; its
// results leave only as signals. Inside the worker thread every connection among the model, its
// aggregators and the channel registry is direct, so a log has delivered all its reports when
// the call that caused them returns: that is what lets a transaction collect them.
class LogsDataModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<KavoriId> normalFidelityIds READ normalFidelityIds WRITE set_normalFidelityIds NOTIFY
                   normalFidelityIdsChanged)
    Q_PROPERTY(
        QList<KavoriId> fullFidelityIds READ fullFidelityIds WRITE set_fullFidelityIds NOTIFY fullFidelityIdsChanged)
    // The channels whose rows the measurements panel shows: the computed ones among them are
    // required, so that their values read at the cursor without a plot of them.
    Q_PROPERTY(QList<KavoriId> measuredIds READ measuredIds WRITE set_measuredIds NOTIFY measuredIdsChanged)
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode WRITE set_xAxisMode NOTIFY xAxisModeChanged)
    Q_PROPERTY(
        CircuitOrDrag::CircuitOrDragMode circuitOrDragMode READ circuitOrDragMode NOTIFY circuitOrDragModeChanged)
    Q_PROPERTY(KavoriId::Raw speedChannelId READ speedChannelId NOTIFY speedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw circuitSpeedChannelId READ circuitSpeedChannelId NOTIFY circuitSpeedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragSpeedChannelId READ dragSpeedChannelId NOTIFY dragSpeedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragEventTriggerChannelId READ dragEventTriggerChannelId WRITE
                   set_dragEventTriggerChannelId NOTIFY dragEventTriggerChannelIdChanged)
    Q_PROPERTY(int linePlotBarsQuantity READ linePlotBarsQuantity WRITE set_linePlotBarsQuantity NOTIFY
                   linePlotBarsQuantityChanged)
    Q_PROPERTY(int selectedSection READ selectedSection WRITE set_selectedSection NOTIFY selectedSectionChanged)
    Q_PROPERTY(float loadingProgress READ loadingProgress NOTIFY loadingProgressChanged)
    Q_PROPERTY(QString openFileName READ openFileName NOTIFY openFileNameChanged)
    Q_PROPERTY(QSet<QString> openPathAndFilenames READ openPathAndFilenames NOTIFY openPathAndFilenamesChanged)
    Q_PROPERTY(bool logOpen READ logOpen NOTIFY logOpenChanged)
    Q_PROPERTY(bool loadingOrClosing READ loadingOrClosing NOTIFY loadingOrClosingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool noDistanceData READ noDistanceData NOTIFY noDistanceDataChanged)

public:
    using CircuitOrDragMode = CircuitOrDrag::CircuitOrDragMode;
    using TimerFactory = std::function<std::unique_ptr<SingleShotTimer>()>;

    static constexpr std::chrono::milliseconds kIntervalThrottle{16};
    static constexpr std::chrono::milliseconds kCursorThrottle{50};

    // The nine values of a log's coordinate-system report. The reference log's last report is
    // kept in the same form; its two boundaries are not used there.
    struct CoordinateSystemReport
    {
        LogXValue leftXBoundary = AnalysisTypes::kNaN;
        LogXValue rightXBoundary = AnalysisTypes::kNaN;
        LogXValue visibleLeftX = AnalysisTypes::kNaN;
        LogXValue visibleRightX = AnalysisTypes::kNaN;
        QList<LogXValue> cursorPositions;
        double xAxisScaleFactor = AnalysisTypes::kNaN;
        QString xAxisTitle;
        XAxis::XAxisMode xAxisMode = XAxis::Time;
        LogXValue XOffset = AnalysisTypes::kNaN;
    };

    struct CursorMeasurementsReport
    {
        QList<CursorInformation> referenceCursorsInformation;
        ChannelIDToMultipleLapLogMultipleCursorYValues allCursorMeasurements;
    };

    struct LogLoadedReport
    {
        LogXValue leftXBoundary = AnalysisTypes::kNaN;
        LogXValue rightXBoundary = AnalysisTypes::kNaN;
        LogXValue leftTimeBoundary = AnalysisTypes::kNaN;
        LogXValue rightTimeBoundary = AnalysisTypes::kNaN;
    };

    // What one log shows: its listed sections with their x offsets, in section order, and the
    // section that holds the reference lap (-1 when the log holds none).
    struct LapConfiguration
    {
        QList<std::pair<int, double>> lapOffsets;
        int referenceLapNumber = -1;
    };

    // `clock` stamps the visible interval, `makeTimer` gives the two throttles their timers
    // (tests pass timers they fire by hand). Neither pointer is owned.
    LogsDataModel(QObject *parent, LogChannelRegistry *logChannelRegistry, PellarisMathsEvaluator *mathsEvaluator,
                  const Clock &clock = Clock::steady(), const TimerFactory &makeTimer = &SingleShotTimer::create);
    ~LogsDataModel() override;

    // The summaries as info messages, for debugging; no operation of the model writes them.
    static void dumpSummaries(const QList<LogFileSummary> &summaries);
    static void dumpSummary(const LogFileSummary &summary);
    static void dumpSection(const LapSummary &section);

    // Every type that the model's signals and slots carry, under the names they spell; safe to
    // call repeatedly, needed before the first queued call or connection.
    static void registerTypes();

    // ---- properties ----
    QList<KavoriId> normalFidelityIds() const { return m_normalFidelityIds; }
    QList<KavoriId> fullFidelityIds() const { return m_fullFidelityIds; }
    QList<KavoriId> measuredIds() const { return m_measuredIds; }
    XAxis::XAxisMode xAxisMode() const { return m_xAxisMode; }
    CircuitOrDragMode circuitOrDragMode() const { return m_circuitOrDragMode; }
    KavoriId::Raw speedChannelId() const { return m_speedChannelId; }
    KavoriId::Raw circuitSpeedChannelId() const { return m_circuitSpeedChannelId; }
    KavoriId::Raw dragSpeedChannelId() const { return m_dragSpeedChannelId; }
    KavoriId::Raw dragEventTriggerChannelId() const { return m_dragEventTriggerChannelId; }
    int linePlotBarsQuantity() const { return m_linePlotBarsQuantity; }
    int selectedSection() const { return m_selectedSection; }
    float loadingProgress() const { return m_loadingProgress; }
    QString openFileName() const { return m_openFileName; }
    QSet<QString> openPathAndFilenames() const { return m_openPathAndFilenames; }
    bool logOpen() const { return m_logOpen; }
    bool loadingOrClosing() const { return m_loadingOrClosing; }
    bool busy() const { return m_busy; }
    bool noDistanceData() const { return m_noDistanceData; }

    // ---- state, read by tests and by the model's own parts ----
    const QMap<FileIdentifier, LogLapAggregator *> &openLogs() const { return m_openLogs; }
    const QList<LogFileSummary> &fileSummaries() const { return m_fileSummaries; }
    const QMap<FileIdentifier, int> &fileSummaryIndexes() const { return m_fileSummaryIndexes; }
    const QMap<FileIdentifier, LapConfiguration> &fileLapOffsets() const { return m_fileLapOffsets; }
    const LapIDToInt &selectedLapMarkers() const { return m_selectedLapMarkers; }
    const QSet<LapIdentifier> &invisibleLaps() const { return m_invisibleLaps; }
    LapIdentifier referenceLapID() const { return m_referenceLapID; }
    FileIdentifier referenceFileID() const { return m_referenceFileID; }
    const MonotonicDouble &leftX() const { return m_leftX; }
    const MonotonicDouble &rightX() const { return m_rightX; }
    LogXValue leftXBoundary() const { return m_leftXBoundary; }
    LogXValue rightXBoundary() const { return m_rightXBoundary; }
    LogXValue pendingStartX() const { return m_pendingStartX; }
    LogXValue pendingEndX() const { return m_pendingEndX; }
    uint barQty() const { return m_barQty; }
    int pendingCursorIndex() const { return m_pendingCursorIndex; }
    LogXValue pendingCursorPosition() const { return m_pendingCursorPosition; }
    double xAxisScaleFactor() const { return m_xAxisScaleFactor; }
    const CoordinateSystemReport &referenceCoordinateSystem() const { return m_referenceCoordinateSystem; }
    const QList<CursorInformation> &referenceCursorsInformation() const { return m_referenceCursorsInformation; }
    const ChannelIDToLapIDBars &previews() const { return m_previews; }
    const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates() const { return m_carPathTemporalCoordinates; }
    const LapIDToCarPathSpatialCoordinates &carPathSpatialCoordinates() const { return m_carPathSpatialCoordinates; }
    const SingleShotTimer *intervalThrottleTimer() const { return m_intervalThrottleTimer; }
    const SingleShotTimer *cursorThrottleTimer() const { return m_cursorThrottleTimer; }
    // True while some report waits for the next transaction's flush.
    bool hasPendingReports() const;

    // ---- what the lap matrix reads of one open log (logsdatamodel_tools.cpp) ----
    // Empty when the log is not open.
    QList<RaceMilestoneInformation> raceMilestonesOfLog(const FileIdentifier &fileId) const;
    QList<LogBar> channelBarsInRange(const FileIdentifier &fileId, KavoriId channelId, double start, double end) const;
    // The time range of the n-th lapStart milestone, a NaN start read as 0; (NaN, NaN) when there
    // is no such lap or its range is empty, which leaves the lap's row empty.
    static std::pair<double, double> lapMatrixTimeRange(const QList<RaceMilestoneInformation> &milestones,
                                                        int lapNumber);

public slots:
    // ---- property setters: store, announce and push a different value to every open log ----
    bool set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds);
    bool set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds);
    bool set_measuredIds(const QList<KavoriId> &measuredIds);
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    bool set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId);
    // A negative quantity is refused: false, nothing stored.
    bool set_linePlotBarsQuantity(int linePlotBarsQuantity);
    bool set_selectedSection(int selectedSection);

    // ---- opening and closing ----
    void openFile(const QString &pathAndFilename);
    void closeFile(const FileIdentifier &fileIdentifier);
    void closeFile(const QString &pathAndFilename);
    void closeAll();

    // ---- laps and the reference lap ----
    void changeLapSelection(const LapIdentifier &lapId, int markerIndex);
    void changeLapReference(const LapIdentifier &lapId, bool forceSelection);
    void changeLapReference(const LapIdentifier &lapId);
    void changeLapOffset(const LapIdentifier &lapId, double offsetX);
    void changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX);
    void changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX);
    void changeLapVisibility(const LapIdentifier &lapId, bool visible);

    // ---- the visible interval and the cursors ----
    void selectDataInterval(LogXValue startX, LogXValue endX, uint barQty);
    void selectDataIntervalByDelta(LogXValue deltaX, uint barQty);
    void selectDataIntervalThrottled();
    void swapCursorWithPrimary(int cursorIndex);
    void setNewCursorPosition(int cursorIndex, LogXValue cursorPosition);
    void setNewCursorPositionThrottled();

    // ---- axis modes and speed channels ----
    void initialiseXAxisMode(int xAxisMode);
    void switchXAxisMode(XAxis::XAxisMode xAxisMode);
    void switchCircuitSpeedChannel(KavoriId::Raw circuitSpeedChannelId);
    void switchDragSpeedChannel(KavoriId::Raw dragSpeedChannelId);
    // The trigger channel; the parameter keeps the name callers know it by.
    void switchDragEventTriggerChannel(KavoriId::Raw speedChannelId);
    void switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);

    // ---- maths, tables and constant overrides ----
    void informMathChannelsRequireRecomputation();
    void applyMathConfig(const QByteArray &serializedMath);
    void applyTableConfig(const QByteArray &serializedTables);
    // A null part is not given and stays as it is; an empty one is an empty configuration.
    void applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables);
    void setConstantOverride(KavoriId::Raw channelId, double value);
    void clearConstantOverride(KavoriId::Raw channelId);
    void clearAllConstantOverrides();

    // ---- channel sets, units and enumerations ----
    void provideUnitsUpdate();
    void recomputeAfterUnitPreferencesChanged();
    void requestEnumChannels();

    // ---- channel overlays and log notes (logsdatamodel_overlays.cpp) ----
    // An empty path names the reference log.
    void setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale, double offset);
    void setLogNotes(const QString &pathAndFilename, const QString &notes);
    void requestChannelOverlaySnapshot(const QString &pathAndFilename = QString());

    // ---- reference log export (logsdatamodel_export.cpp) ----
    void exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                            const QString &path);

    // ---- lap matrix, drag-race tools and track maps (logsdatamodel_tools.cpp) ----
    void computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds, int generation,
                              quintptr requesterId);
    void generateDragRaceEventsAtCursor(const LapIdentifier &lapId);
    void generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId);
    void clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId);
    void pickFinalTrackMapFromTrackMapShortList(int shortListIndex);
    void refreshAvailableTracks();

signals:
    void normalFidelityIdsChanged(const QList<KavoriId> &normalFidelityIds);
    void fullFidelityIdsChanged(const QList<KavoriId> &fullFidelityIds);
    void measuredIdsChanged(const QList<KavoriId> &measuredIds);
    void xAxisModeChanged(XAxis::XAxisMode xAxisMode);
    void circuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode);
    void speedChannelIdChanged(KavoriId::Raw speedChannelId);
    void circuitSpeedChannelIdChanged(KavoriId::Raw circuitSpeedChannelId);
    void dragSpeedChannelIdChanged(KavoriId::Raw dragSpeedChannelId);
    void dragEventTriggerChannelIdChanged(KavoriId::Raw dragEventTriggerChannelId);
    void linePlotBarsQuantityChanged(int linePlotBarsQuantity);
    void selectedSectionChanged(int selectedSection);
    void loadingProgressChanged(float loadingProgress);
    void openFileNameChanged(const QString &openFileName);
    void openPathAndFilenamesChanged(const QSet<QString> &openPathAndFilenames);
    void logOpenChanged(bool logOpen);
    void loadingOrClosingChanged(bool loadingOrClosing);
    void busyChanged(bool busy);
    void noDistanceDataChanged(bool noDistanceData);

    void fileSummariesChanged(const QList<LogFileSummary> &fileSummaries, const LapIDToInt &selectedLapMarkers,
                              const QSet<LapIdentifier> &invisibleLaps);
    void referenceLapChanged(const FileIdentifier &referenceFileID, const LapIdentifier &referenceLapID);
    // Declared for the presenter, which connects it; bars travel per lap instead.
    void barsUpdated(const ChannelIDToLapIDBars &normalFidelityBars, const ChannelIDToLapIDBars &fullFidelityBars,
                     LogXValue leftXBoundary, LogXValue rightXBoundary, const MonotonicDouble &leftX,
                     const MonotonicDouble &rightX, const QList<LogXValue> &cursorPositions);
    void previewsUpdated(const ChannelIDToLapIDBars &previews);
    void cursorMeasurementsUpdate(const QList<CursorInformation> &referenceCursorsInformation,
                                  const ChannelIDToLapIDToMultipleCursorsLogYValues &allCursorMeasurements);
    void coordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                 LogXValue visibleRightX, const QList<LogXValue> &cursorPositions,
                                 double xAxisScaleFactor, const QString &xAxisTitle, XAxis::XAxisMode xAxisMode,
                                 LogXValue XOffset);
    void carPathCoordinatesChanged(const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates,
                                   const LapIDToCarPathSpatialCoordinates &carPathSpatialCoordinates);
    void carPathTemporalCoordinateSystemChanged(const LapIDToCarPathTemporalCoordinates &carPathTemporalCoordinates);
    void eventPointsChanged(const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,
                            const ChannelIdToProperties &eventProperties);
    void lapsBarsChanged(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                         const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                         LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                         const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated);
    void allIdsChanged(const QList<KavoriId> &ids);
    void loggedChannelsChanged(const QList<KavoriId> &ids);
    void channelsWithAvailableDataInSelectedLogChanged(const QList<KavoriId> &ids);
    void channelsWithAvailableDataInAtLeastOneLogChanged(const QList<KavoriId> &ids);
    void userIdsChanged(const QList<KavoriId> &ids);
    void channelPropertiesChanged(const ChannelIdToProperties &channelProperties);
    void enumChannelsChanged(const QSet<KavoriId> &enumChannels);
    void enumIntToTextChanged(const EnumIntToText &enumIntToText);
    void unitsChanged(const QStringList &units);
    void fileOpenFailed(const QString &message);
    // The log opened with only the part before damage or a cut; the message says where.
    void fileOpenedIncomplete(const QString &message);
    // A channel of an open log turned out damaged as it was read; the message names it.
    void channelDamaged(const QString &message);
    void trackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    // Declared for the views' interface; no operation emits them.
    void nextPointAfterCursorChanged(LogXValue x);
    void previousPointBeforeCursorChanged(LogXValue x);
    void trackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                           int trackMapShortListIndex);
    void sectorGroupsChanged(const QList<SectorGroup> &sectorGroups);
    void raceMilestonesChanged(const QList<RaceMilestoneInformation> &raceMilestones);
    void fileRaceMilestonesChanged(const FileIdentifier &fileId, const QList<RaceMilestoneInformation> &milestones);
    void lapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                            const QList<QList<Bars>> &bars, int generation, quintptr requesterId);
    void logLoaded(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX, LogXValue visibleRightX,
                   const QList<LogXValue> &cursorPositions, LogXValue leftTimeBoundary, LogXValue rightTimeBoundary);
    void mathCompileMessagesChanged(const QVariantMap &compileMessages);
    void sessionConstantsChanged(const QVariantMap &constants, const QVariantMap &overrides);
    void exportProgress(float fraction);
    void exportFinished(bool ok, const QString &error);
    void channelOverlaySnapshotReady(const QString &pathAndFilename, const QVariantMap &snapshot);
    // A log's overlay change stayed in memory only: its side file could not be written.
    void overlaySaveFailed(const QString &pathAndFileName, const QString &error);

private:
    using LogOperation = std::function<void(LogLapAggregator *)>;

    // ---- shared machinery (logsdatamodel.cpp) ----
    void connectOwnProperties();
    void connectRegistry();
    void forEachOpenLog(const LogOperation &operation, bool inTransaction);
    void beginSignalAggregationTransaction();
    void endSignalAggregationTransaction();
    void raiseLoadingProgress(float value);
    bool hasNoSelectedLap(const QString &path) const;
    MonotonicDouble::Stamp now() const;
    // The model's own store-and-announce for its read-only properties.
    void setLoadingProgress(float value);
    void setLoadingOrClosing(bool value);
    void setLogOpen(bool value);
    void setBusy(bool value);
    void setNoDistanceData(bool value);
    void emitFileSummaries();

    // ---- relays of each log's reports and their merges (logsdatamodel_relays.cpp) ----
    void connectOpeningRelays(LogLapAggregator *aggregator);
    void connectRelays(const FileIdentifier &id, LogLapAggregator *aggregator);
    void updateFileSummary(const FileIdentifier &id, const LogFileSummary &summary);
    void relayLapsBars(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                       const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftX, LogXValue rightX,
                       const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated);
    void relayCoordinateSystem(const FileIdentifier &id, const CoordinateSystemReport &report);
    void relayReferenceDistanceToTime(const QList<DistanceTimePair> &referenceDistanceToTime,
                                      const QList<int> &referenceVarianceResetIndicies);
    void refreshBusy();
    void removeLapFromMergedState(const LapIdentifier &lapId);
    void flushPreviews(const QMap<FileIdentifier, ChannelIDToMultipleSharedBars> &pending);
    void flushCursorMeasurements(const QMap<FileIdentifier, CursorMeasurementsReport> &pending);
    void flushCoordinateSystems(const QMap<FileIdentifier, CoordinateSystemReport> &pending);
    void flushCarPathCoordinates(const QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> &temporal,
                                 const QMap<FileIdentifier, LapIndexToCarPathSpatialCoordinates> &spatial);
    void
    flushCarPathTemporalCoordinateSystems(const QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> &pending);
    void flushLogLoaded(const QMap<FileIdentifier, LogLoadedReport> &pending);

    // ---- opening and closing (logsdatamodel_files.cpp) ----
    static QString absoluteLogPath(const QString &pathAndFilename);
    void createAndConnectLog(const QString &pathAndFilename);
    bool findNewReference(const FileIdentifier &preferred);
    void updateOpenPathAndFilenames();
    void deleteAggregator(LogLapAggregator *aggregator);

    // ---- laps and the reference lap (logsdatamodel_laps.cpp) ----
    int fileSummaryIndex(const QString &path) const;
    LapSummary *findSectionSummary(const LapIdentifier &lapId);
    void updateLapConfigurations();
    bool clearOverlayMarker(int marker);
    // Every open log recomputes its bars for the values of leftX and rightX.
    void selectVisibleIntervalInEveryLog(bool inTransaction);
    // The two halves of a throttle: a request, and its timer's window closing.
    void throttledRequest(SingleShotTimer *timer, bool &pending, void (LogsDataModel::*apply)());
    void throttleWindowClosed(SingleShotTimer *timer, bool &pending, void (LogsDataModel::*apply)());
    // The kept cursor move in the units of the axis mode the logs have just switched to: where
    // the reference log's cursor stands now, or none when it has none.
    void convertCursorMove();

    // ---- the visible interval (logsdatamodel_interval.cpp) ----
    bool clampVisibleIntervalToLogs();
    std::pair<LogXValue, LogXValue> openLogsXExtent() const;

    // ---- axis modes and speed channels (logsdatamodel_axes.cpp) ----
    void reevaluateWithSpeedChannelToUse();
    void autoSelectSpeedChannel();
    void setSpeedChannelToUse(KavoriId::Raw id);
    QList<KavoriId> channelsOfLapLog(const LapIdentifier &lapId) const;
    void refreshNoDistanceData();

    // ---- the reference log's channels and constants (logsdatamodel_maths.cpp) ----
    void refreshReferenceLogChannels();
    // ---- channel sets (logsdatamodel_channels.cpp) ----
    QList<KavoriId> loggedChannelsOf(const LogFile &file) const;

    // ---- channel overlays and log notes (logsdatamodel_overlays.cpp) ----
    // The path a request names (the reference log's for an empty one) and its open log, null
    // when it is not open.
    std::pair<QString, LogLapAggregator *> resolveLog(const QString &pathAndFilename) const;
    static QVariantMap overlaySnapshot(const LogFileOverlay &overlay);

    // ---- drag-race tools (logsdatamodel_tools.cpp) ----
    // The lap's x offset as its section summary keeps it; NaN without one.
    double lapOffset(const LapIdentifier &lapId) const;

    // Properties.
    QList<KavoriId> m_normalFidelityIds;
    QList<KavoriId> m_fullFidelityIds;
    QList<KavoriId> m_measuredIds;
    XAxis::XAxisMode m_xAxisMode = XAxis::Time;
    CircuitOrDragMode m_circuitOrDragMode = CircuitOrDrag::AutoCircuit;
    KavoriId::Raw m_speedChannelId = 0;
    KavoriId::Raw m_circuitSpeedChannelId = 0;
    KavoriId::Raw m_dragSpeedChannelId = 0;
    KavoriId::Raw m_dragEventTriggerChannelId = 0;
    int m_linePlotBarsQuantity = 0;
    int m_selectedSection = 0;
    float m_loadingProgress = 0;
    QString m_openFileName;
    QSet<QString> m_openPathAndFilenames;
    bool m_logOpen = false;
    bool m_loadingOrClosing = false;
    bool m_busy = false;
    bool m_noDistanceData = false;

    // Other members.
    const Clock &m_clock;
    int m_loadingPhase = 0;
    ChannelIDToLapIDBars m_previews;
    LapIDToCarPathTemporalCoordinates m_carPathTemporalCoordinates;
    LapIDToCarPathSpatialCoordinates m_carPathSpatialCoordinates;
    SingleShotTimer *m_intervalThrottleTimer = nullptr;
    // A request merged inside the open throttle window waits for the window to close.
    bool m_intervalPending = false;
    LogXValue m_pendingStartX = AnalysisTypes::kNaN;
    LogXValue m_pendingEndX = AnalysisTypes::kNaN;
    uint m_barQty = 1000;
    MonotonicDouble m_leftX;
    MonotonicDouble m_rightX;
    LogXValue m_leftXBoundary = AnalysisTypes::kNaN;
    LogXValue m_rightXBoundary = AnalysisTypes::kNaN;
    QList<CursorInformation> m_referenceCursorsInformation;
    double m_xAxisScaleFactor = 1.0;
    SingleShotTimer *m_cursorThrottleTimer = nullptr;
    bool m_cursorPending = false;
    int m_pendingCursorIndex = -1;
    LogXValue m_pendingCursorPosition = AnalysisTypes::kNaN;
    LogChannelRegistry *m_logChannelRegistry = nullptr;
    PellarisMathsEvaluator *m_mathsEvaluator = nullptr;
    QList<LogFileSummary> m_fileSummaries;
    QMap<FileIdentifier, LapConfiguration> m_fileLapOffsets;
    QMap<FileIdentifier, LogLapAggregator *> m_openLogs;
    QMap<FileIdentifier, int> m_fileSummaryIndexes;
    LapIDToInt m_selectedLapMarkers;
    LapIdentifier m_referenceLapID{QString(), 0};
    FileIdentifier m_referenceFileID{QString(), 0};
    CoordinateSystemReport m_referenceCoordinateSystem;
    QList<DistanceTimePair> m_referenceDistanceToTime;
    QList<int> m_referenceVarianceResetIndicies;
    QSet<LapIdentifier> m_invisibleLaps;
    QMap<FileIdentifier, ChannelIDToMultipleSharedBars> m_pendingPreviews;
    QMap<FileIdentifier, CursorMeasurementsReport> m_pendingCursorMeasurements;
    QMap<FileIdentifier, CoordinateSystemReport> m_pendingCoordinateSystems;
    QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> m_pendingCarPathTemporalCoordinates;
    QMap<FileIdentifier, LapIndexToCarPathSpatialCoordinates> m_pendingCarPathSpatialCoordinates;
    QMap<FileIdentifier, LapIndexToCarPathTemporalCoordinates> m_pendingCarPathTemporalCoordinateSystems;
    QMap<FileIdentifier, LogLoadedReport> m_pendingLogLoaded;
    // Set while the interval clamp re-selects in every log, so that the clamps the logs' answers
    // run inside it move the interval without re-selecting once more.
    bool m_clampReselecting = false;
};
