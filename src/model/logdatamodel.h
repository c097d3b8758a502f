#pragma once

#include "analysistypes.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "logbar.h"
#include "logfileoverlay.h"
#include "timetodistanceconverter.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>

class AggManager;
class CarPathCoordinateManager;
class DisplayValueStreamer;
class FullFidelityBarsLoader;
class LogChannelRegistry;
class LogFile;
class LogFileOpenerCloser;
class MathChannels;
class PellarisMathsEvaluator;
class ProgressBarAggregator;
class RaceMilestoneGenerator;

// The analysis model of one open log on the worker thread: it opens the log through its opener
// and owns everything computed for it (full-fidelity series, bar pyramids, the distance mapping,
// events, the overlay side file, cursors and the x axis). Every connection it makes joins objects
// of its own thread, so one signal runs its handlers synchronously in the order they were made.
class LogDataModel : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("logfile.h")
    Q_MOC_INCLUDE("pellarismathsevaluator.h")
    Q_PROPERTY(LogFile *logFile READ logFile WRITE set_logFile NOTIFY logFileChanged)
    Q_PROPERTY(float loadingProgress READ loadingProgress NOTIFY loadingProgressChanged)
    Q_PROPERTY(QString openFileName READ openFileName NOTIFY openFileNameChanged)
    Q_PROPERTY(QString openPathAndFileName READ openPathAndFileName NOTIFY openPathAndFileNameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool noDistanceData READ noDistanceData NOTIFY noDistanceDataChanged)
    Q_PROPERTY(LogXValue endOfLogTime READ endOfLogTime NOTIFY endOfLogTimeChanged)
    Q_PROPERTY(LogXValue endOfLogDistance READ endOfLogDistance NOTIFY endOfLogDistanceChanged)
    Q_PROPERTY(LogXValue endOfLogX READ endOfLogX NOTIFY endOfLogXChanged)
    Q_PROPERTY(LogFileSummary logFileSummary READ logFileSummary NOTIFY logFileSummaryChanged)
    Q_PROPERTY(int linePlotBarsQuantity READ linePlotBarsQuantity WRITE set_linePlotBarsQuantity NOTIFY
                   linePlotBarsQuantityChanged)
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode WRITE set_xAxisMode NOTIFY xAxisModeChanged)
    Q_PROPERTY(KavoriId::Raw speedChannelId READ speedChannelId WRITE set_speedChannelId NOTIFY speedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragEventTriggerChannelId READ dragEventTriggerChannelId WRITE
                   set_dragEventTriggerChannelId NOTIFY dragEventTriggerChannelIdChanged)
    Q_PROPERTY(TrackMapInformation trackMapInformation READ trackMapInformation WRITE set_trackMapInformation NOTIFY
                   trackMapInformationChanged)
    Q_PROPERTY(KavoriId::Raw gpsLongitudeChannel READ gpsLongitudeChannel NOTIFY gpsLongitudeChannelChanged)
    Q_PROPERTY(KavoriId::Raw gpsLatitudeChannel READ gpsLatitudeChannel NOTIFY gpsLatitudeChannelChanged)
    Q_PROPERTY(KavoriId::Raw gpsAltitudeChannel READ gpsAltitudeChannel NOTIFY gpsAltitudeChannelChanged)
    Q_PROPERTY(KavoriId::Raw gpsHeadingChannel READ gpsHeadingChannel NOTIFY gpsHeadingChannelChanged)
    Q_PROPERTY(QList<KavoriId> normalFidelityIds READ normalFidelityIds WRITE set_normalFidelityIds NOTIFY
                   normalFidelityIdsChanged)
    Q_PROPERTY(
        QList<KavoriId> fullFidelityIds READ fullFidelityIds WRITE set_fullFidelityIds NOTIFY fullFidelityIdsChanged)
    // The channels whose rows the measurements panel shows: the computed ones among them are
    // required, so that their values read at the cursor without a plot of them.
    Q_PROPERTY(QList<KavoriId> measuredIds READ measuredIds WRITE set_measuredIds NOTIFY measuredIdsChanged)
    Q_PROPERTY(PellarisMathsEvaluator *mathsEvaluator READ mathsEvaluator NOTIFY mathsEvaluatorChanged)
    Q_PROPERTY(ChannelIDToSharedBars normalFidelityBars READ normalFidelityBars NOTIFY normalFidelityBarsChanged)
    Q_PROPERTY(ChannelIDToSharedBars fullFidelityBars READ fullFidelityBars NOTIFY fullFidelityBarsChanged)
    Q_PROPERTY(ChannelIDToSharedBars previewBars READ previewBars NOTIFY previewBarsChanged)
    Q_PROPERTY(int trackMapShortListIndex READ trackMapShortListIndex NOTIFY trackMapShortListIndexChanged)

public:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    LogDataModel(QObject *parent, LogChannelRegistry *channelRegistry, PellarisMathsEvaluator *mathsEvaluator);
    ~LogDataModel() override;

    LogFile *logFile() const { return m_logFile; }
    float loadingProgress() const { return m_loadingProgress; }
    QString openFileName() const { return m_openFileName; }
    QString openPathAndFileName() const { return m_openPathAndFileName; }
    bool busy() const { return m_busy; }
    bool noDistanceData() const { return m_noDistanceData; }
    LogXValue endOfLogTime() const { return m_endOfLogTime; }
    LogXValue endOfLogDistance() const { return m_endOfLogDistance; }
    LogXValue endOfLogX() const { return m_endOfLogX; }
    LogFileSummary logFileSummary() const { return m_logFileSummary; }
    int linePlotBarsQuantity() const { return m_linePlotBarsQuantity; }
    XAxis::XAxisMode xAxisMode() const { return m_xAxisMode; }
    KavoriId::Raw speedChannelId() const { return m_speedChannelId; }
    KavoriId::Raw dragEventTriggerChannelId() const { return m_dragEventTriggerChannelId; }
    TrackMapInformation trackMapInformation() const { return m_trackMapInformation; }
    KavoriId::Raw gpsLongitudeChannel() const { return m_gpsLongitudeChannel; }
    KavoriId::Raw gpsLatitudeChannel() const { return m_gpsLatitudeChannel; }
    KavoriId::Raw gpsAltitudeChannel() const { return m_gpsAltitudeChannel; }
    KavoriId::Raw gpsHeadingChannel() const { return m_gpsHeadingChannel; }
    QList<KavoriId> normalFidelityIds() const { return m_normalFidelityIds; }
    QList<KavoriId> fullFidelityIds() const { return m_fullFidelityIds; }
    QList<KavoriId> measuredIds() const { return m_measuredIds; }
    PellarisMathsEvaluator *mathsEvaluator() const { return m_mathsEvaluator; }
    ChannelIDToSharedBars normalFidelityBars() const { return m_normalFidelityBars; }
    ChannelIDToSharedBars fullFidelityBars() const { return m_fullFidelityBars; }
    ChannelIDToSharedBars previewBars() const { return m_previewBars; }
    int trackMapShortListIndex() const { return m_trackMapShortListIndex; }

    // ---- what the lap aggregator reads directly ----
    LogXValue visibleLeftX() const { return m_visibleLeftX; }
    LogXValue visibleRightX() const { return m_visibleRightX; }
    LogXValue leftXBoundary() const { return m_leftXBoundary; }
    LogXValue rightXBoundary() const { return m_rightXBoundary; }
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    double offsetX() const { return m_offsetX; }
    double offsetTime() const { return m_offsetTime; }
    double offsetDistance() const { return m_offsetDistance; }
    int currentXAxisMode() const { return m_currentXAxisMode; }
    double xAxisScaleFactor() const;
    QString xAxisTitle() const;
    const QList<CursorInformation> &cursors() const { return m_cursors; }
    const LogFileOverlay &overlay() const { return m_logFileOverlay; }
    int selectedLapIndex() const { return m_selectedLapIndex; }
    // The components, for the lap aggregator's sharing between the models of one log.
    MathChannels *mathChannels() const { return m_mathChannels; }
    AggManager *aggManager() const { return m_aggManager; }
    FullFidelityBarsLoader *fullFidelityBarsLoader() const { return m_fullFidelityBarsLoader; }
    DisplayValueStreamer *displayValueStreamer() const { return m_displayValueStreamer; }
    const TimeToDistanceConverter &timeToDistanceConverter() const { return m_timeToDistanceConverter; }
    const EventLoader &eventLoader() const { return m_eventLoader; }
    CarPathCoordinateManager *carPathCoordinateManager() const { return m_carPathCoordinateManager; }
    RaceMilestoneGenerator *raceMilestoneGenerator() const { return m_raceMilestoneGenerator; }
    const QList<TrackFileSummaryInformation> &availableTracks() const { return m_availableTracks; }
    const QList<TrackFileSummaryInformation> &trackMapShortList() const { return m_trackMapShortList; }

    struct TrackChoice
    {
        QList<TrackFileSummaryInformation> shortList;
        int index = -1;
    };
    // The tracks near the log's reference position and the one to show; without a usable
    // position (a NaN coordinate, or a spread above 1 degree) the current choice stays.
    static TrackChoice chooseTrack(const QList<TrackFileSummaryInformation> &available, const TrackCoordinate &position,
                                   double spread, const TrackChoice &current);

    QList<RaceMilestoneInformation> raceMilestones(bool withOffsets) const;
    QList<SectorGroup> sectorGroups() const;
    static QString milestoneLabel(const RaceMilestoneInformation &milestone);
    void setPendingLapOffset(int lapIndex, double offset);
    void applyLapOffset(int lapIndex, double offset);
    double lapXOffset() const;
    // Reports (only) a lap whose start is far from where the view puts it: an offset of 0 with the
    // lap start more than 1000 units from 0, or the lap's milestone ribbon more than 1000 units
    // from the lap start.
    static void checkLapTimeBase(double x, double startTimeUs, double view, double ribbon, const QString &file,
                                 int lapIndex, double offsetX);
    // The indices of a distance-to-time table at which the lap number (of the distance without
    // the offset) changes from the one before, starting from no lap (-1).
    static QList<int> lapResetIndices(const QList<DistanceTimePair> &pairs, double offsetDistance,
                                      const std::function<int(double)> &lapNumberAt);
    void regenerateFileSummary();
    // Brings `laps` in line with the lap milestones (type 2) in order: "Out", "Lap %1" with the
    // entry index, "In"; the fastest full lap is best (the earlier on a tie). Reused entries keep
    // their offset, annotation, reference flag and overlay slot; entries beyond the last lap go,
    // and every entry goes when there is no lap.
    static void updateLapsFromMilestones(QList<LapSummary> &laps, const QList<RaceMilestoneInformation> &milestones,
                                         const QString &path, double minimumOffsetX, double maximumOffsetX,
                                         const std::function<double(double)> &distanceAt);

    // ---- conversions between log time, distance and x (no offset added or removed) ----
    Q_INVOKABLE double timeToXAxis(double time) const;
    Q_INVOKABLE double timeToDistance(double time) const;
    double xAxisToTime(double x) const;
    double xAxisToDistance(double x) const;
    double distanceToXAxis(double distance) const;

    // ---- bars ----
    void refreshVisibleBars();
    void updatePreviewBars();
    void updateNormalFidelityBars();
    void updateFullFidelityBars();
    // Every sample of one channel from log time t0 to t1 (both included), after its overlay and
    // in its display unit; x stays log time.
    QList<LogBar> fullFidelityBarsOfChannel(KavoriId id, double t0, double t1) const;

    // ---- cursors ----
    void measureAllCursors();
    void clearPositionsSwapped();

    // ---- shared with the maths, variance and track work ----
    void refreshSpeedAndTriggerMathSeries();
    void updateVarianceBars();
    void updateVariancePreviewBar();
    double varianceAt(LogXValue position) const;
    void recomputeVarianceSeries();
    // The variance of this log's table `own` against the reference table: at each reference
    // distance, the seconds this log is behind, restarted at each lap start of this log from
    // the second lap entry on (lap start distances without offset, as the summary holds them).
    static QList<QPointF> computeVarianceSeries(const QList<DistanceTimePair> &reference,
                                                const QList<DistanceTimePair> &own,
                                                const QList<double> &lapStartDistances, double offsetDistance);
    const QList<QPointF> &varianceSeries() const { return m_varianceSeries; }
    // A share of the log for a clone; null without one.
    std::shared_ptr<LogFile> sharedLogFile() const;
    void selectCorrectRaceTrack();
    void applyShortListedTrack();

public slots:
    bool set_logFile(LogFile *logFile);
    bool set_linePlotBarsQuantity(int linePlotBarsQuantity);
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    bool set_speedChannelId(KavoriId::Raw speedChannelId);
    bool set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId);
    bool set_trackMapInformation(const TrackMapInformation &trackMapInformation);
    bool set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds);
    bool set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds);
    bool set_measuredIds(const QList<KavoriId> &measuredIds);

    void sendInauguralFileInformation();
    bool cloneSessionFrom(LogDataModel *source);
    bool borrowsLogFile() const { return m_borrowsLogFile; }

    void selectDataInterval(LogXValue startX, LogXValue endX, uint barQty);
    void selectDataInterval(LogXValue startX, LogXValue endX);
    void selectDataInterval(std::tuple<LogXValue, LogXValue> dataInterval);

    void establishConnectionsWithNewLogFile(LogFile *logFile);
    void tasksOnNewlyOpenedLogFile();
    void updateNormalFidelityChannels();
    void channelsRefreshedFromFile();
    void recomputeAfterUnitPreferencesChanged();

    void initialiseXAxisMode(int xAxisMode);
    void switchXAxisMode(XAxis::XAxisMode xAxisMode);
    void switchSpeedChannel(KavoriId::Raw speedChannelId);

    void switchDragEventTriggerChannel(KavoriId::Raw dragEventTriggerChannelId);
    void generateDragRaceEventsAtCursor();
    LogXValue generateDragRaceEventsFromTriggerChannel();
    void clearNonLogFileDragEvents();
    void clearDragRaceEvents();
    void pickFinalTrackMapFromTrackMapShortList(int shortListIndex);
    void refreshAvailableTracks();

    void retrieveGPSChannelsFromChannelManager();

    QList<LogXValue> cursorPositions() const;
    void doFileQueryOfMeasurementsAtCursor(int cursorIndex);
    void swapCursorWithPrimary(int cursorIndex);
    void setNewCursorPosition(int cursorIndex, LogXValue cursorPosition);

    std::tuple<QList<DistanceTimePair>, QList<int>> getOffsetTimeDistanceData() const;
    void setVarianceInputs(KavoriId varianceChannelID, const QList<DistanceTimePair> &referenceDistanceToTime,
                           const QList<int> &varianceResetIndicies);

    void mathChannelsRequireRecomputation();
    QSet<KavoriId> requiredMathOutputSeeds() const;
    QList<KavoriId> fidelityIdsWithMathInputs(const QList<KavoriId> &ids) const;
    void ensureLogChannelsResolved(const QSet<KavoriId> &ids) const;

    QList<KavoriId> channelsWithLogMessages() const;

    const LogFileOverlay *logOverlay() const { return &m_logFileOverlay; }
    bool setChannelOverlay(KavoriId channelId, double scale, double offset);
    bool setChannelScale(KavoriId channelId, double scale);
    bool setChannelOffset(KavoriId channelId, double offset);
    bool clearChannelOverlay(KavoriId channelId);
    bool setLogNotes(const QString &notes);
    bool setConstantOverride(KavoriId channelId, double value);
    bool clearConstantOverride(KavoriId channelId);
    bool clearAllConstantOverrides();
    void adoptChannelOverlay(LogFileOverlay overlay);
    // Takes the overlay of another model of the same log after an edit that left the channel
    // corrections as they were (notes, constant overrides): nothing to recompute.
    void adoptLogFileOverlay(const LogFileOverlay &overlay);

signals:
    void logFileChanged(LogFile *logFile);
    void loadingProgressChanged(float loadingProgress);
    void openFileNameChanged(const QString &openFileName);
    void openPathAndFileNameChanged(const QString &openPathAndFileName);
    void busyChanged(bool busy);
    void noDistanceDataChanged(bool noDistanceData);
    void endOfLogTimeChanged(LogXValue endOfLogTime);
    void endOfLogDistanceChanged(LogXValue endOfLogDistance);
    void endOfLogXChanged(LogXValue endOfLogX);
    void logFileSummaryChanged(const LogFileSummary &logFileSummary);
    void linePlotBarsQuantityChanged(int linePlotBarsQuantity);
    void xAxisModeChanged(XAxis::XAxisMode xAxisMode);
    void speedChannelIdChanged(KavoriId::Raw speedChannelId);
    void dragEventTriggerChannelIdChanged(KavoriId::Raw dragEventTriggerChannelId);
    void trackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    void gpsLongitudeChannelChanged(KavoriId::Raw gpsLongitudeChannel);
    void gpsLatitudeChannelChanged(KavoriId::Raw gpsLatitudeChannel);
    void gpsAltitudeChannelChanged(KavoriId::Raw gpsAltitudeChannel);
    void gpsHeadingChannelChanged(KavoriId::Raw gpsHeadingChannel);
    void normalFidelityIdsChanged(const QList<KavoriId> &normalFidelityIds);
    void fullFidelityIdsChanged(const QList<KavoriId> &fullFidelityIds);
    void measuredIdsChanged(const QList<KavoriId> &measuredIds);
    void mathsEvaluatorChanged(PellarisMathsEvaluator *mathsEvaluator);
    void normalFidelityBarsChanged(const ChannelIDToSharedBars &normalFidelityBars);
    void fullFidelityBarsChanged(const ChannelIDToSharedBars &fullFidelityBars);
    void previewBarsChanged(const ChannelIDToSharedBars &previewBars);
    void trackMapShortListIndexChanged(int trackMapShortListIndex);

    void openLogFile(const QString &filename);
    void closeLogFile();
    void fileOpenFractionChanged(float fraction);
    void aggsFractionChanged(float fraction);
    void fileOpenFailed(const QString &message);
    // The log opened with only the part before damage or a cut; the message says where.
    void fileOpenedIncomplete(const QString &message);
    // A channel of the open log turned out damaged as it was read; the message names it.
    void channelDamaged(const QString &message);
    void rawLogFileDataReady(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue offsetTime,
                             LogXValue offsetDistance);
    void coordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                 LogXValue visibleRightX, const QList<LogXValue> &cursorPositions,
                                 double xAxisScaleFactor, const QString &xAxisTitle, XAxis::XAxisMode xAxisMode,
                                 LogXValue XOffset, LogXValue lapXOffset);
    void trackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                           int trackMapShortListIndex);
    void sectorGroupsChanged(const QList<SectorGroup> &sectorGroups);
    void raceMilestonesChanged(const QList<RaceMilestoneInformation> &raceMilestones);
    void eventPointsChanged(const QList<EventPoint> &eventPoints,
                            const QMap<KavoriId, ChannelProperties> &eventProperties);
    void barsChanged(const ChannelIDToSharedBars &normalFidelityBars, const ChannelIDToSharedBars &fullFidelityBars,
                     LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                     const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated = true);
    // A change to the overlay stayed in memory only: its side file could not be written, for
    // `reason` (the file is not named in it).
    void overlaySaveFailed(const QString &pathAndFileName, const QString &reason);

private:
    void saveOverlay();
    void refreshAfterCorrection();
    QString currentChannelName(KavoriId id) const;
    void handleCloseLogFile();
    void withdrawInspectorsFrom(LogFile *logFile);
    void handleFullFidelityRequest(const QList<KavoriId> &ids);
    void followLoadingProgress();
    void addSpeedAndTriggerToFullFidelityIds();
    void loadUserChannelAtFullFidelity(KavoriId::Raw id);
    void loadOverlaySidecar();
    void emitBarsChanged(bool fullFidelityUpdated);
    void emitCoordinateSystemChanged();
    void emitEventPoints();
    void publishEndOfLog();
    void passOffsetsToMilestones();
    void passGpsChannelsToCarPath();
    bool isRegistryUserChannel(KavoriId::Raw id) const;

    // Store and signal when changed; a NaN on either side counts as a change.
    void setLoadingProgress(float value);
    void setBusy(bool value);
    void setNoDistanceData(bool value);
    void setEndOfLogTime(double value);
    void setEndOfLogDistance(double value);
    void setEndOfLogX(double value);
    void setLogFileSummary(const LogFileSummary &summary);
    void setOpenFileName(const QString &name);
    void setOpenPathAndFileName(const QString &path);
    void setGpsChannel(KavoriId::Raw &member, KavoriId::Raw id, void (LogDataModel::*changed)(KavoriId::Raw));

    void toXAxisBars(const SharedBars &bars) const;
    void applyOverlayToBars(const ChannelIDToSharedBars &bars) const;
    void applyUnitConversionToBars(const ChannelIDToSharedBars &bars) const;
    void updateDifferences(int cursorIndex);
    QList<RaceMilestoneInformation> milestonesAt(double x) const;

    // Properties.
    LogFile *m_logFile = nullptr;
    float m_loadingProgress = 0;
    QString m_openFileName;
    QString m_openPathAndFileName;
    bool m_busy = false;
    bool m_noDistanceData = false;
    double m_endOfLogTime = 0;
    double m_endOfLogDistance = 0;
    double m_endOfLogX = 0;
    LogFileSummary m_logFileSummary;
    int m_linePlotBarsQuantity = 1000;
    XAxis::XAxisMode m_xAxisMode = XAxis::Time;
    KavoriId::Raw m_speedChannelId = 0;
    KavoriId::Raw m_dragEventTriggerChannelId = 0;
    KavoriId::Raw m_gpsLongitudeChannel = 0;
    KavoriId::Raw m_gpsLatitudeChannel = 0;
    KavoriId::Raw m_gpsAltitudeChannel = 0;
    KavoriId::Raw m_gpsHeadingChannel = 0;
    QList<KavoriId> m_normalFidelityIds;
    QList<KavoriId> m_fullFidelityIds;
    QList<KavoriId> m_measuredIds;
    PellarisMathsEvaluator *m_mathsEvaluator = nullptr;
    ChannelIDToSharedBars m_normalFidelityBars;
    ChannelIDToSharedBars m_fullFidelityBars;
    ChannelIDToSharedBars m_previewBars;
    int m_trackMapShortListIndex = -1;

    // Components.
    MathChannels *m_mathChannels = nullptr;
    LogFileOpenerCloser *m_logFileOpenerCloser = nullptr;
    ProgressBarAggregator *m_progressBarAggregator = nullptr;
    FullFidelityBarsLoader *m_fullFidelityBarsLoader = nullptr;
    TimeToDistanceConverter m_timeToDistanceConverter;
    CarPathCoordinateManager *m_carPathCoordinateManager = nullptr;
    LogChannelRegistry *m_channelRegistry = nullptr;
    AggManager *m_aggManager = nullptr;
    RaceMilestoneGenerator *m_raceMilestoneGenerator = nullptr;
    DisplayValueStreamer *m_displayValueStreamer = nullptr;
    EventLoader m_eventLoader;
    DragRaceMarkerGenerator m_dragRaceEventGenerator;

    // Log timing and x axis.
    double m_leftXBoundary = kNaN;
    double m_rightXBoundary = kNaN;
    double m_startTime = kNaN;
    double m_endTime = kNaN;
    double m_visibleLeftX = kNaN;
    double m_visibleRightX = kNaN;
    double m_offsetTime = 0;
    double m_offsetDistance = 0;
    double m_offsetX = 0;
    int m_currentXAxisMode = 0;
    const std::array<double, 2> m_xAxisScaleFactors{1000000.0, 1.0};
    const std::array<const char *, 2> m_xAxisTitles{QT_TR_NOOP("Time (s)"), QT_TR_NOOP("Distance (m)")};

    // Laps.
    int m_selectedLapIndex = -1;
    int m_pendingLapIndex = -1;
    double m_pendingLapOffset = kNaN;

    QList<KavoriId> m_requestedFullFidelityIds;
    QList<CursorInformation> m_cursors;

    // Variance channel against a reference lap.
    KavoriId m_varianceChannelId;
    QList<DistanceTimePair> m_referenceDistanceToTime;
    QList<int> m_varianceResetIndicies;
    QList<QPointF> m_varianceSeries;

    // The speed and drag-trigger channels' values when they are maths outputs.
    QList<QPointF> m_speedChannelMathSeries;
    QList<QPointF> m_dragTriggerMathSeries;

    TrackMapInformation m_trackMapInformation;
    QList<TrackFileSummaryInformation> m_availableTracks;
    QList<TrackFileSummaryInformation> m_trackMapShortList;

    LogFileOverlay m_logFileOverlay;

    bool m_borrowsLogFile = false;
    // The share of a borrowed log, held until this model's close handling.
    std::shared_ptr<LogFile> m_borrowedLogFile;
    bool m_loadedOnce = false;
};
