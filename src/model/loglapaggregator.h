#pragma once

#include "analysistypes.h"
#include "channelproperties.h"
#include "eventloader.h"
#include "kavoriid.h"
#include "logbar.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "xaxismode.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <limits>
#include <utility>

class LogChannelRegistry;
class LogDataModel;
class LogFile;
class LogFileOverlay;
class PellarisMathsEvaluator;

// One open log turned into comparable laps. The aggregator owns one
// LogDataModel per compared section of the log, keyed by the section's index into
// LogFileSummary::laps, plus a whole-file model under key -1 while no section is compared. It
// shifts each model to its lap's offset, chooses the reference model and gathers the models'
// outputs into its own signals, keyed by lap identifier or by section index. It lives on the
// worker thread and is driven by direct calls there; every connection it makes is direct.
class LogLapAggregator : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("logdatamodel.h")
    Q_PROPERTY(float loadingProgress READ loadingProgress NOTIFY loadingProgressChanged)
    Q_PROPERTY(LogFileSummary logFileSummary READ logFileSummary NOTIFY logFileSummaryChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool noDistanceData READ noDistanceData NOTIFY noDistanceDataChanged)
    Q_PROPERTY(QList<KavoriId> normalFidelityIds READ normalFidelityIds WRITE set_normalFidelityIds NOTIFY
                   normalFidelityIdsChanged)
    Q_PROPERTY(
        QList<KavoriId> fullFidelityIds READ fullFidelityIds WRITE set_fullFidelityIds NOTIFY fullFidelityIdsChanged)
    // The channels whose rows the measurements panel shows: the computed ones among them are
    // required, so that their values read at the cursor without a plot of them.
    Q_PROPERTY(QList<KavoriId> measuredIds READ measuredIds WRITE set_measuredIds NOTIFY measuredIdsChanged)
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode WRITE set_xAxisMode NOTIFY xAxisModeChanged)
    Q_PROPERTY(KavoriId::Raw speedChannelId READ speedChannelId WRITE set_speedChannelId NOTIFY speedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragEventTriggerChannelId READ dragEventTriggerChannelId WRITE
                   set_dragEventTriggerChannelId NOTIFY dragEventTriggerChannelIdChanged)
    Q_PROPERTY(int linePlotBarsQuantity READ linePlotBarsQuantity WRITE set_linePlotBarsQuantity NOTIFY
                   linePlotBarsQuantityChanged)

public:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double kLargest = std::numeric_limits<double>::max();
    static constexpr double kLowest = std::numeric_limits<double>::lowest();
    // The key of the whole-file model.
    static constexpr int kWholeFile = -1;

    // (section index, offsetX) of one compared lap, as updateLapsAndOffsets takes them.
    using LapAndOffset = std::pair<int, double>;
    // (end x, start x) of a section, as lapInterval returns it.
    using Interval = std::pair<LogXValue, LogXValue>;

    // Builds the whole-file model; does not open the file (openFile does).
    LogLapAggregator(QObject *parent, const QString &pathAndFilename, LogChannelRegistry *channelRegistry,
                     PellarisMathsEvaluator *mathsEvaluator, XAxis::XAxisMode xAxisMode, KavoriId::Raw speedChannelId,
                     KavoriId::Raw dragEventTriggerChannelId, LogXValue leftX, LogXValue rightX);
    ~LogLapAggregator() override;

    // ---- properties ----
    float loadingProgress() const { return m_loadingProgress; }
    LogFileSummary logFileSummary() const { return m_logFileSummary; }
    bool busy() const { return m_busy; }
    bool noDistanceData() const { return m_noDistanceData; }
    QList<KavoriId> normalFidelityIds() const { return m_normalFidelityIds; }
    QList<KavoriId> fullFidelityIds() const { return m_fullFidelityIds; }
    QList<KavoriId> measuredIds() const { return m_measuredIds; }
    XAxis::XAxisMode xAxisMode() const { return m_xAxisMode; }
    KavoriId::Raw speedChannelId() const { return m_speedChannelId; }
    KavoriId::Raw dragEventTriggerChannelId() const { return m_dragEventTriggerChannelId; }
    int linePlotBarsQuantity() const { return m_linePlotBarsQuantity; }

    // ---- accessors the open logs model reads ----
    QString filePath() const { return m_filePath; }
    // (log path, key) for every lap model (key 0 or more).
    QSet<LapIdentifier> lapIdentifiers() const;
    // The model of the identifier's section (its path is not looked at); empty without one.
    QList<KavoriId> lapChannelsWithLogMessages(const LapIdentifier &lapId) const;
    // The first model in key order answers; empty without a model.
    QList<LogBar> lapFullFidelityBars(KavoriId channelId, double startTime, double endTime) const;
    // Smallest left / largest right x boundary over the lap models, NaN skipped; the largest
    // double / the lowest double when there is none.
    LogXValue lapsLeftXBoundary() const;
    LogXValue lapsRightXBoundary() const;
    // The reference model's start and end time (log microseconds); NaN without one.
    double referenceStartTime() const;
    double referenceEndTime() const;
    // The race milestones last emitted with raceMilestonesChanged.
    QList<RaceMilestoneInformation> raceMilestones() const { return m_raceMilestones; }
    // The reference model and its log file; null when there is none.
    LogDataModel *referenceModel() const { return m_referenceModel; }
    LogFile *referenceLogFile() const;
    // The model of a section (kWholeFile for the whole-file model); null without one.
    LogDataModel *model(int sectionIndex) const { return m_models.value(sectionIndex, nullptr); }
    // The keys of the models in ascending order, kWholeFile included.
    QList<int> modelKeys() const { return m_models.keys(); }
    int referenceLapIndex() const { return m_referenceLapIndex; }
    LogXValue dataIntervalStart() const { return m_dataIntervalStart; }
    LogXValue dataIntervalEnd() const { return m_dataIntervalEnd; }
    QList<DistanceTimePair> referenceDistanceToTime() const { return m_referenceDistanceToTime; }
    QList<int> referenceVarianceResetIndicies() const { return m_referenceVarianceResetIndicies; }
    LapIDToInt selectedLapMarkers() const { return m_selectedLapMarkers; }

    // ---- opening and laps ----
    // Opens the aggregator's log into the reference model.
    void openFile();
    // Opens `path` (a local-file URL becomes its local path) into `model`, then runs the
    // post-open sends.
    void openFile(LogDataModel *model, const QString &path);
    // Makes the lap models match `laps`: removes models of sections no longer listed (in
    // ascending section order), then adds or updates every listed lap in list order.
    void updateLapsAndOffsets(const QList<LapAndOffset> &laps, int referenceIndex, const LapIDToInt &markers);

    // The opening and lap steps that the slots build on; public so that they can be driven one at
    // a time.
    void addOrUpdateLapAndOffset(int sectionIndex, double offsetX, bool referenceChanged);
    LogDataModel *setUpLapModel(int sectionIndex, LogDataModel *model);
    void removeLap(int sectionIndex);
    void pickReferenceModel();
    void connectReferenceSummary();
    void adoptReferenceSummary(const LogFileSummary &summary);
    Interval lapInterval(int sectionIndex) const;

    // ---- gathered outputs ----
    void refreshSectionIntervals();
    void sendPreviews();
    void sendCursorMeasurements();
    void sendCoordinateSystem();
    void sendCarPathCoordinates();
    void sendCarPathTemporalCoordinates();
    void sendSectorGroupsAndMilestones();
    void sendTrackInformation();
    void sendLogLoaded();

    // The cursor values of several sections: per channel and section, one value per cursor of
    // that section, 0 where a cursor has no value for the channel.
    static ChannelIDToMultipleLapLogMultipleCursorYValues
    gatherCursorMeasurements(const QMap<int, QList<CursorInformation>> &cursorsBySection);

    // ---- busy and distance state of the lap models ----
    void updateBusy();
    void updateNoDistanceData();

    // The overlay of the reference model; null without one.
    Q_INVOKABLE const LogFileOverlay *logOverlay() const;

public slots:
    // Each stores the value and emits its changed signal only when it differs; true exactly then.
    bool set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds);
    bool set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds);
    bool set_measuredIds(const QList<KavoriId> &measuredIds);
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    bool set_speedChannelId(KavoriId::Raw speedChannelId);
    bool set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId);
    bool set_linePlotBarsQuantity(int linePlotBarsQuantity);

    // ---- forwarding ----
    void selectDataInterval(LogXValue startX, LogXValue endX, uint barQty);
    void swapCursorWithPrimary(int cursorIndex);
    void setNewCursorPosition(int cursorIndex, LogXValue cursorPosition);
    void initialiseXAxisMode(int xAxisMode);
    // Converts every model; the own xAxisMode property stays as it is.
    void switchXAxisMode(XAxis::XAxisMode xAxisMode);
    // Every model follows the speed channel; the own speedChannelId property stays as it is.
    void switchSpeedChannel(KavoriId::Raw speedChannelId);
    void switchDragEventTriggerChannel(KavoriId::Raw dragEventTriggerChannelId);
    void pickFinalTrackMapFromTrackMapShortList(int shortListIndex);
    void channelsRefreshedFromFile();
    void recomputeAfterUnitPreferencesChanged();
    void informMathChannelsRequireRecomputation();
    void refreshAvailableTracks();
    void updateReferenceDistanceToTime(const QList<DistanceTimePair> &referenceDistanceToTime,
                                       const QList<int> &referenceVarianceResetIndicies);
    void updateSelectedLapMarkers(const LapIDToInt &selectedLapMarkers);

    // Lap-scoped: nothing at all happens for a lap without a model.
    void generateDragRaceEventsAtCursor(const LapIdentifier &lapId);
    // NaN for a lap without a model.
    LogXValue generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId);
    void clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId);

    // The reference model decides; once it accepts, every other model receives a copy of its
    // overlay. False without a reference model.
    bool setChannelOverlay(KavoriId channelId, double scale, double offset);
    bool setLogNotes(const QString &notes);
    bool setConstantOverride(KavoriId channelId, double value);
    bool clearConstantOverride(KavoriId channelId);
    bool clearAllConstantOverrides();

signals:
    void loadingProgressChanged(float loadingProgress);
    void logFileSummaryChanged(const LogFileSummary &logFileSummary);
    void busyChanged(bool busy);
    void noDistanceDataChanged(bool noDistanceData);
    void normalFidelityIdsChanged(const QList<KavoriId> &normalFidelityIds);
    void fullFidelityIdsChanged(const QList<KavoriId> &fullFidelityIds);
    void measuredIdsChanged(const QList<KavoriId> &measuredIds);
    void xAxisModeChanged(XAxis::XAxisMode xAxisMode);
    void speedChannelIdChanged(KavoriId::Raw speedChannelId);
    void dragEventTriggerChannelIdChanged(KavoriId::Raw dragEventTriggerChannelId);
    void linePlotBarsQuantityChanged(int linePlotBarsQuantity);
    void fileOpenFractionChanged(float fraction);
    void aggsFractionChanged(float fraction);
    void lapsBarsChanged(const LapIdentifier &lapId, const ChannelIDToSharedBars &normalFidelityBars,
                         const ChannelIDToSharedBars &fullFidelityBars, LogXValue leftXBoundary,
                         LogXValue rightXBoundary, LogXValue leftX, LogXValue rightX,
                         const QList<LogXValue> &cursorPositions, bool fullFidelityUpdated);
    void previewsUpdated(const ChannelIDToMultipleSharedBars &previews);
    void cursorMeasurementsUpdate(const QList<CursorInformation> &referenceCursorsInformation,
                                  const ChannelIDToMultipleLapLogMultipleCursorYValues &allCursorMeasurements);
    void coordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                 LogXValue visibleRightX, const QList<LogXValue> &cursorPositions,
                                 double xAxisScaleFactor, const QString &xAxisTitle, XAxis::XAxisMode xAxisMode,
                                 LogXValue XOffset);
    void carPathCoordinatesChanged(const LapIndexToCarPathTemporalCoordinates &carPathTemporalCoordinates,
                                   const LapIndexToCarPathSpatialCoordinates &carPathSpatialCoordinates);
    void carPathTemporalCoordinateSystemChanged(const LapIndexToCarPathTemporalCoordinates &carPathTemporalCoordinates);
    void trackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    void trackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                           int trackMapShortListIndex);
    void sectorGroupsChanged(const QList<SectorGroup> &sectorGroups);
    void raceMilestonesChanged(const QList<RaceMilestoneInformation> &raceMilestones);
    void logLoaded(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue leftTimeBoundary,
                   LogXValue rightTimeBoundary);
    void lapRemoved(const LapIdentifier &lapID);
    void referenceDistanceToTimeChanged(const QList<DistanceTimePair> &referenceDistanceToTime,
                                        const QList<int> &referenceVarianceResetIndicies);
    void eventPointsChanged(const LapIdentifier &lapId, const QList<EventPoint> &eventPoints,
                            const QMap<KavoriId, ChannelProperties> &eventProperties);
    void fileOpenFailed(const QString &message);
    // The log opened with only the part before damage or a cut; the message says where.
    void fileOpenedIncomplete(const QString &message);
    void channelDamaged(const QString &message);
    // A model's overlay change stayed in memory only: its side file could not be written.
    void overlaySaveFailed(const QString &pathAndFileName, const QString &reason);

private:
    // Calls `call` on every model in key order; a model that a handler removed on the way (the
    // open logs model may change the laps from inside a model's signal) is skipped.
    template<typename F>
    void forEachModel(F &&call);
    LogDataModel *createModel();
    // Every model's open and overlay-save failures leave as the aggregator's own; the progress
    // of reading the file and of aggregating it only the constructor's model's.
    void connectForwardedFailures(LogDataModel *model);
    void connectProgressOfTheFirstModel();
    void connectOwnPropertyHandlers();
    // Disconnects the model, emits its closeLogFile and deletes it (later when inside one of its
    // own emissions).
    void disposeOfModel(LogDataModel *model);
    LogDataModel *referenceLapModel() const;
    void setLapOffsetBounds(LogFileSummary &summary) const;
    void copyReferenceOverlayToOthers();
    void runFullChain();

    float m_loadingProgress = 0;
    LogFileSummary m_logFileSummary;
    bool m_busy = false;
    bool m_noDistanceData = false;
    QList<KavoriId> m_normalFidelityIds;
    QList<KavoriId> m_fullFidelityIds;
    QList<KavoriId> m_measuredIds;
    XAxis::XAxisMode m_xAxisMode = XAxis::Time;
    KavoriId::Raw m_speedChannelId = 0;
    KavoriId::Raw m_dragEventTriggerChannelId = 0;
    int m_linePlotBarsQuantity = 0;

    QString m_filePath;
    QList<RaceMilestoneInformation> m_referenceMilestones;
    QMap<int, LogDataModel *> m_models;
    QSet<int> m_loadingLaps;
    QList<DistanceTimePair> m_referenceDistanceToTime;
    QList<int> m_referenceVarianceResetIndicies;
    LapIDToInt m_selectedLapMarkers;
    LogDataModel *m_referenceModel = nullptr;
    int m_referenceLapIndex = -1;
    FileIdentifier m_fileIdentifier;
    LogXValue m_dataIntervalStart = kNaN;
    LogXValue m_dataIntervalEnd = kNaN;
    LogChannelRegistry *m_channelRegistry = nullptr;
    PellarisMathsEvaluator *m_mathsEvaluator = nullptr;

    // The milestones last emitted with raceMilestonesChanged.
    QList<RaceMilestoneInformation> m_raceMilestones;
    // The model built by the constructor, while it lives.
    LogDataModel *m_firstModel = nullptr;
    // How deep each model is in its own emissions: a model is never deleted inside one of them.
    class EmissionScope;
    QHash<const QObject *, int> m_emissionDepth;
};
