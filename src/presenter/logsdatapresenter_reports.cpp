// The receivers of the worker's reports of the open logs: loading and the open state, the open
// files with their reference lap and sections, the coordinate system, the race, the car path,
// the lap matrix, session constants and channel modifications. Each stores what it is told in the
// presenter's properties, whose changed signals QML hears.

#include "logsdatapresenter.h"

#include "logfileoverlay.h"
#include "logsdatapresenter_p.h"
#include "savefailurenotices.h"
#include "toastmanager.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>

// ---- reports: loading, open state -------------------------------------------------------------

void LogsDataPresenter::onLoadingProgressChanged(float v)
{
    set_loadingProgress(v);
}
void LogsDataPresenter::onLoadingOrClosingChanged(bool v)
{
    set_loadingOrClosing(v);
}
void LogsDataPresenter::onLoadingOrClosingRefresh(bool)
{
    refreshSelectedSection();
}
void LogsDataPresenter::onLogOpenChanged(bool v)
{
    // The model says nothing of the laps of logs it closed: with none open there are none, and the
    // views built from them (split times, lap matrix, histograms, scatter, gauges) empty. They
    // are dropped before the views hear of the close, so none of them reads the closed log again.
    bool barsHeld = false;
    if (!v) {
        m_fileRaceMilestones.clear();
        m_sectionLapIds.clear();
        m_pendingLapBars.clear();
        barsHeld = !m_lapNormalFidelityBars.isEmpty() || !m_lapFullFidelityBars.isEmpty();
        m_lapNormalFidelityBars.clear();
        m_lapFullFidelityBars.clear();
    }
    if (!v)
        forgetReference();
    set_logOpen(v);
    if (v)
        return;
    // Playback has nothing left to run across.
    set_playingLog(false);
    set_raceMilestones({});
    // No cursor stands in no log, and the plots show the window and the empty x axis of a first
    // start again: without a scale to read the closed log's units by, the axis has no ticks.
    set_cursorPositions({});
    set_cursorPosition(0);
    m_leftXBoundary = AnalysisTypes::kNaN;
    m_rightXBoundary = AnalysisTypes::kNaN;
    m_xAxisTitle.clear();
    set_xAxisScaleFactor(0);
    applyVisibleWindow(0, 0);
    if (barsHeld) {
        emit normalFidelityBarsChanged(-1);
        emit fullFidelityBarsChanged(-1);
    }
    // The gauges read the cursor's values of the sections, which are gone.
    m_allCursorMeasurements.clear();
    emit cursorMeasurementsChanged();
}
void LogsDataPresenter::onBusyChanged(bool v)
{
    set_busy(v);
}
void LogsDataPresenter::onNoDistanceDataChanged(bool v)
{
    set_noDistanceData(v);
}
void LogsDataPresenter::onCircuitOrDragModeChanged(CircuitOrDrag::CircuitOrDragMode v)
{
    set_circuitOrDragMode(v);
}
void LogsDataPresenter::onMathCompileMessagesChanged(const QVariantMap &v)
{
    set_mathCompileMessages(v);
}

void LogsDataPresenter::onFileOpenFailed(const QString &message)
{
    ToastManager::instance().show(message, ToastManager::Error, kToastLongMs);
}

void LogsDataPresenter::onFileOpenedIncomplete(const QString &message)
{
    ToastManager::instance().show(message, ToastManager::Warning, kToastLongMs);
}

// The edit stays in force for this session; only keeping it for the next one failed.
void LogsDataPresenter::onOverlaySaveFailed(const QString &pathAndFileName, const QString &reason)
{
    SaveFailureNotices::instance().report(SaveFailureNotices::Sidecar,
                                          LogFileOverlay::overlayPathForLog(pathAndFileName), reason);
}

// ---- reports: open files, reference lap and sections -------------------------------------------

void LogsDataPresenter::onReferenceLapChanged(const FileIdentifier &referenceFileID,
                                              const LapIdentifier &referenceLapID)
{
    set_referenceFileID(referenceFileID);
    set_referenceLapID(referenceLapID);
}

void LogsDataPresenter::onFileSummariesChanged(const QList<LogFileSummary> &fileSummaries,
                                               const LapIDToInt &selectedLapMarkers, const QSet<LapIdentifier> &)
{
    m_sectionLapIds.clear();
    for (auto it = selectedLapMarkers.cbegin(); it != selectedLapMarkers.cend(); ++it)
        m_sectionLapIds.insert(it.value(), it.key());
    set_selectedLapMarkers(selectedLapMarkers);

    int count = 0;
    bool referenceUnseen = true;
    bool firstUnseen = true;
    bool secondUnseen = true;
    for (const LogFileSummary &summary : fileSummaries) {
        for (const LapSummary &lap : summary.laps) {
            if (lap.reference) {
                set_referenceFileName(summary.fileName);
                set_referenceSectorName(lap.name);
                referenceUnseen = false;
            } else if (lap.overlayIndex == 1) {
                set_firstOverlayFileName(summary.fileName);
                set_firstOverlaySectorName(lap.name);
                firstUnseen = false;
            } else if (lap.overlayIndex == 2) {
                set_secondOverlayFileName(summary.fileName);
                set_secondOverlaySectorName(lap.name);
                secondUnseen = false;
            } else {
                continue;
            }
            ++count;
        }
    }
    if (referenceUnseen) {
        set_referenceFileName(QString());
        set_referenceSectorName(QString());
    }
    if (firstUnseen) {
        set_firstOverlayFileName(QString());
        set_firstOverlaySectorName(QString());
    }
    if (secondUnseen) {
        set_secondOverlayFileName(QString());
        set_secondOverlaySectorName(QString());
    }
    set_sectionCount(count);
}

void LogsDataPresenter::announceOpenFiles(const QList<LogFileSummary> &fileSummaries, const LapIDToInt &,
                                          const QSet<LapIdentifier> &)
{
    // Keyed by path, so two logs of one name in two folders are both announced; walked in list
    // order so the toasts come in the order the logs are listed.
    QSet<QString> paths;
    for (const LogFileSummary &summary : fileSummaries) {
        if (paths.contains(summary.pathAndFileName))
            continue;
        paths.insert(summary.pathAndFileName);
        if (m_announcedOpenFiles.contains(summary.pathAndFileName))
            continue;
        ToastManager::instance().show(tr("Opened: %1").arg(summary.fileName), ToastManager::Success, kToastShortMs);
        m_distanceWarningActive = false;
    }
    m_announcedOpenFiles = paths;
}

// ---- reports: coordinate system -----------------------------------------------------------------

void LogsDataPresenter::onLogLoaded(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue visibleLeftX,
                                    LogXValue visibleRightX, const QList<LogXValue> &cursorPositions, LogXValue,
                                    LogXValue)
{
    m_leftXBoundary = leftXBoundary;
    m_rightXBoundary = rightXBoundary;
    applyVisibleWindow(visibleLeftX, visibleRightX);
    if (!cursorPositions.isEmpty())
        set_cursorPosition(cursorPositions.first());
    set_cursorPositions(cursorPositions);
    emit previewBarsChanged();
}

void LogsDataPresenter::onCoordinateSystemChanged(LogXValue leftXBoundary, LogXValue rightXBoundary,
                                                  LogXValue visibleLeftX, LogXValue visibleRightX,
                                                  const QList<LogXValue> &cursorPositions, double xAxisScaleFactor,
                                                  const QString &xAxisTitle, XAxis::XAxisMode xAxisMode, LogXValue)
{
    m_leftXBoundary = leftXBoundary;
    m_rightXBoundary = rightXBoundary;
    set_xAxisScaleFactor(xAxisScaleFactor);
    m_xAxisTitle = xAxisTitle;
    // Written before a local move still on its way, the report would pull the cursor back, and
    // the next key step would go out from there: an older position sent after a newer one. A new
    // axis mode converts the cursor, so that report is always taken.
    const bool moving = cursorMoveInFlight() && xAxisMode == m_xAxisMode;
    if (!moving) {
        if (!cursorPositions.isEmpty())
            set_cursorPosition(cursorPositions.first());
        set_cursorPositions(cursorPositions);
    }
    set_xAxisMode(xAxisMode);
    updateVisibleWindowExportable();
    set_isDistanceMode(xAxisMode == XAxis::Distance);
    // Playback steps in time units; in any other mode it would jump the cursor by metres.
    if (xAxisMode != XAxis::Time)
        set_playingLog(false);
    m_requestedIntervalLeftX = AnalysisTypes::kNaN;
    m_requestedIntervalRightX = AnalysisTypes::kNaN;
    // Reports held for the old coordinates are shown now, before the new window replaces theirs.
    if (!m_pendingLapBars.isEmpty()) {
        if (m_lapBarsTimer)
            m_lapBarsTimer->stop();
        applyPendingLapBars();
    }
    if (!std::isnan(visibleLeftX) && !std::isnan(visibleRightX)) {
        applyVisibleWindow(visibleLeftX, visibleRightX);
        emit visibleAreaChanged(visibleLeftX, visibleRightX, visibleRightX - visibleLeftX);
    }
    m_xValuePerPixel = AnalysisTypes::kNaN;
    if (!m_lapNormalFidelityBars.isEmpty()) {
        emit normalFidelityBarsChanged(-1);
        emit fullFidelityBarsChanged(-1);
    }
    emit previewBarsChanged();
}

void LogsDataPresenter::warnAboutDistance(LogXValue leftXBoundary, LogXValue rightXBoundary, LogXValue, LogXValue,
                                          const QList<LogXValue> &, double, const QString &, XAxis::XAxisMode xAxisMode,
                                          LogXValue)
{
    const bool holds = xAxisMode == XAxis::Distance
        && (std::isnan(rightXBoundary) || rightXBoundary - leftXBoundary < 1.0);
    if (holds && !m_distanceWarningActive)
        ToastManager::instance().show(
            tr("Distance mode: speed channel has no data in this log. Check the speed channel setting in Settings."),
            ToastManager::Error, kToastLongMs);
    m_distanceWarningActive = holds;
}

// ---- reports: race, car path, lap matrix -------------------------------------------------------

void LogsDataPresenter::onRaceMilestonesChanged(const QList<RaceMilestoneInformation> &v)
{
    set_raceMilestones(v);
}
void LogsDataPresenter::onSectorGroupsChanged(const QList<SectorGroup> &v)
{
    set_sectorGroups(v);
}

void LogsDataPresenter::onTrackMapInformationChanged(const TrackMapInformation &trackMapInformation)
{
    m_trackMapInformation = trackMapInformation;
    emit trackMapInformationChanged(m_trackMapInformation);
    if (!trackMapInformation.name.isEmpty() && trackMapInformation.name != m_announcedTrackName)
        ToastManager::instance().show(tr("Track map: %1").arg(trackMapInformation.name), ToastManager::Info,
                                      kToastShortMs);
    // Forgotten when no track is reported, so a track that comes back is announced again.
    m_announcedTrackName = trackMapInformation.name;
}

void LogsDataPresenter::onTrackMapSelectionShortlistRevised(const QList<TrackFileSummaryInformation> &trackMapShortList,
                                                            int trackMapShortListIndex)
{
    QStringList names;
    names.reserve(trackMapShortList.size());
    for (const TrackFileSummaryInformation &track : trackMapShortList)
        names.append(track.name);
    set_trackMapShortList(names);
    set_trackMapShortListIndex(trackMapShortListIndex);
}

void LogsDataPresenter::onFileRaceMilestonesChanged(const FileIdentifier &fileId,
                                                    const QList<RaceMilestoneInformation> &milestones)
{
    qDebug() << "[LogsDataPresenter] fileRaceMilestonesChanged: file=" << fileId.first
             << "milestones=" << milestones.size();
    const auto known = m_fileRaceMilestones.constFind(fileId.first);
    if (known != m_fileRaceMilestones.cend() && *known == milestones)
        return;
    m_fileRaceMilestones.insert(fileId.first, milestones);
    emit fileRaceMilestonesChanged(fileId.first);
}

void LogsDataPresenter::onCarPathCoordinatesChanged(const LapIDToCarPathTemporalCoordinates &temporal,
                                                    const LapIDToCarPathSpatialCoordinates &spatial)
{
    m_carPathTemporalCoordinates = temporal;
    m_carPathSpatialCoordinates = spatial;
    emit carPathCoordinatesChanged();
}

void LogsDataPresenter::onCarPathTemporalCoordinateSystemChanged(const LapIDToCarPathTemporalCoordinates &temporal)
{
    m_carPathTemporalCoordinates = temporal;
    emit carPathTemporalCoordinateSystemChanged();
}

void LogsDataPresenter::onLapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                             const QList<QList<Bars>> &bars, int generation, quintptr requesterId)
{
    qDebug() << "[LogsDataPresenter] forwarding lapMatrixBarsReady gen=" << generation;
    emit lapMatrixBarsReady(channels, lapIds, bars, generation, requesterId);
}

// ---- reports: session constants and channel modifications -------------------------------------

void LogsDataPresenter::onSessionConstantsChanged(const QVariantMap &constants, const QVariantMap &overrides)
{
    QHash<KavoriId::Raw, QString> names;
    QHash<KavoriId::Raw, QString> units;
    QHash<KavoriId::Raw, double> overrideValues;
    auto collect = [&](KavoriId::Raw id) {
        if (names.contains(id))
            return;
        const ChannelProperties properties = m_channelProperties.value(KavoriId(id));
        names.insert(id, properties.name.isEmpty() ? QStringLiteral("Channel %1").arg(id) : properties.name);
        units.insert(id, properties.units);
    };
    auto parse = [](const QString &key, bool *ok) { return static_cast<KavoriId::Raw>(key.toUInt(ok, 10)); };
    for (auto it = constants.cbegin(); it != constants.cend(); ++it) {
        bool ok = false;
        const KavoriId::Raw id = parse(it.key(), &ok);
        if (ok)
            collect(id);
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        bool ok = false;
        const KavoriId::Raw id = parse(it.key(), &ok);
        if (!ok)
            continue;
        overrideValues.insert(id, it.value().toDouble());
        collect(id);
    }
    m_sessionConstantsModel.setSessionConstants(constants, names, units, overrideValues);
}

QList<KavoriId::Raw> LogsDataPresenter::channelModsIds() const
{
    return m_channelsWithAvailableDataInSelectedLog.isEmpty() ? m_channelsWithAvailableDataInAtLeastOneLog
                                                              : m_channelsWithAvailableDataInSelectedLog;
}

void LogsDataPresenter::onChannelOverlaySnapshotReady(const QString &pathAndFilename, const QVariantMap &snapshot)
{
    if (!m_channelModsPath.isEmpty()) {
        const QString asked = QFileInfo(m_channelModsPath).absoluteFilePath();
        const QString answered = QFileInfo(pathAndFilename).absoluteFilePath();
        if (!asked.isEmpty() && !answered.isEmpty() && asked != answered && m_channelModsPath != pathAndFilename)
            return;
    }
    m_channelModsModel.applyOverlaySnapshot(
        pathAndFilename, snapshot.value(QStringLiteral("path")).toString(), channelModsIds(), m_channelProps,
        snapshot.value(QStringLiteral("channels")).toMap(), snapshot.value(QStringLiteral("notes")).toString());
}
