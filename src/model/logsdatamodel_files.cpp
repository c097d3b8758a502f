// Opening a log, closing one or all, and the first reference lap of a newly opened set of logs.

#include "logsdatamodel.h"

#include "logchannelregistry.h"
#include "loglapaggregator.h"
#include "openprofiler.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>

// Opens and closes logs while keeping three records in step: the aggregators in m_openLogs, the
// list of summaries, and the map from a log's identifier to its position in that list. An open
// builds an aggregator, registers it, lets findNewReference choose a reference lap, and then hands
// it the model's settings. A close takes the log out of all three and chooses another reference if
// the reference log was the one closed. When no log can supply a reference, findNewReference calls
// closeAll, which resets the shared state. Identifiers pair the absolute path with -1, so a
// relative and an absolute spelling of one path reach the same entry.
QString LogsDataModel::absoluteLogPath(const QString &pathAndFilename)
{
    return QFileInfo(pathAndFilename).absoluteFilePath();
}

void LogsDataModel::openFile(const QString &pathAndFilename)
{
    setLoadingOrClosing(true);
    OpenProfiler::instance().reset();
    QElapsedTimer clock;
    clock.start();
    createAndConnectLog(pathAndFilename);
    const qint64 elapsed = clock.elapsed();
    OpenProfiler::instance().addSpan(QStringLiteral("LogsDataModel.createAndConnectLog"), elapsed);
    qDebug() << "openFile: createAndConnectLog took" << elapsed << "ms";
    OpenProfiler::instance().print();
    // Reached after each outcome of createAndConnectLog, its early returns included, so the
    // loading state is wound up for a failed open or an already open log too.
    raiseLoadingProgress(1.0f);
    m_loadingPhase = 0;
    setLoadingOrClosing(false);
    // Empty here when the open failed and no other log was open; there is then no section to
    // select.
    if (!m_openLogs.isEmpty()) {
        m_selectedSection = 0;
        emit selectedSectionChanged(0);
    }
}

void LogsDataModel::createAndConnectLog(const QString &pathAndFilename)
{
    const QString path = absoluteLogPath(pathAndFilename);
    const FileIdentifier id(path, -1);
    // A log that is already open keeps its aggregator, offsets and markers; nothing is rebuilt.
    if (m_openLogs.contains(id))
        return;

    if (m_loadingProgress != 0.0f) {
        m_loadingProgress = 0;
        emit loadingProgressChanged(0);
    }
    m_loadingPhase = 1;
    raiseLoadingProgress(0.02f);
    QElapsedTimer clock;
    clock.start();

    auto *aggregator = new LogLapAggregator(this, path, m_logChannelRegistry, m_mathsEvaluator, m_xAxisMode,
                                            m_speedChannelId, m_dragEventTriggerChannelId, m_leftX.value(),
                                            m_rightX.value());
    raiseLoadingProgress(0.1f);
    // Connected before openFile, because the log reports its loading and a failure while that call
    // runs.
    connectOpeningRelays(aggregator);
    aggregator->openFile();
    raiseLoadingProgress(0.6f);
    m_loadingPhase = 2;
    qDebug() << "createAndConnectLog: LogLapAggregator construction took" << clock.elapsed() << "ms";

    LogFileSummary summary = aggregator->logFileSummary();
    // A log without sections did not open: it never joins the open logs, so nothing of the model
    // (its maps, the open paths, the reference) is touched; the failure text has gone out through
    // the aggregator's fileOpenFailed.
    if (summary.laps.isEmpty()) {
        deleteAggregator(aggregator);
        // With no other log open, closeAll puts the model in its empty state and announces it;
        // otherwise the remaining logs stay as they are.
        if (m_openLogs.isEmpty())
            closeAll();
        return;
    }

    if (m_linePlotBarsQuantity > 0)
        aggregator->set_linePlotBarsQuantity(m_linePlotBarsQuantity);
    // The summary must carry the same identifier as the m_openLogs key, since
    // updateLapConfigurations finds the aggregator by it.
    summary.fileIdentifier = id;
    m_openLogs.insert(id, aggregator);
    m_fileSummaries.append(summary);
    // The position of the entry just appended: for a third log the size is 3 and the index 2.
    m_fileSummaryIndexes.insert(id, int(m_fileSummaries.size()) - 1);
    connectRelays(id, aggregator);

    clock.restart();
    // Opening a log moves the reference to it. On false, closeAll has already deleted the
    // aggregator, so the pointer must not be used after this return.
    if (!findNewReference(id))
        return;
    qDebug() << "createAndConnectLog: findNewReference took" << clock.elapsed() << "ms";
    raiseLoadingProgress(0.9f);
    m_loadingPhase = 3;
    clock.restart();

    beginSignalAggregationTransaction();
    aggregator->set_normalFidelityIds(m_normalFidelityIds);
    aggregator->set_fullFidelityIds(m_fullFidelityIds);
    aggregator->set_measuredIds(m_measuredIds);
    // Given again although the constructor received it: choosing the reference runs
    // reevaluateWithSpeedChannelToUse, which can change the model's speed channel in between.
    aggregator->set_speedChannelId(m_speedChannelId);
    aggregator->set_dragEventTriggerChannelId(m_dragEventTriggerChannelId);
    aggregator->set_xAxisMode(m_xAxisMode);
    aggregator->updateReferenceDistanceToTime(m_referenceDistanceToTime, m_referenceVarianceResetIndicies);
    // The log reported its load while its file opened, before its relays existed; the presenter
    // takes the loaded logs' extent, the visible interval and the cursors from logLoaded, so the
    // open ends with one.
    m_pendingLogLoaded.insert(id,
                              {aggregator->lapsLeftXBoundary(), aggregator->lapsRightXBoundary(),
                               aggregator->referenceStartTime(), aggregator->referenceEndTime()});
    endSignalAggregationTransaction();
    qDebug() << "createAndConnectLog: signal aggregation transaction took" << clock.elapsed() << "ms";

    emitFileSummaries();
    setLogOpen(true);
    updateOpenPathAndFilenames();
}

// Makes a lap of the preferred log the reference, or of the first log that has sections if the
// preferred one has none. An empty path states no preference. False means that closeAll has run
// and no log is open.
bool LogsDataModel::findNewReference(const FileIdentifier &preferred)
{
    if (m_fileSummaries.isEmpty()) {
        closeAll();
        return false;
    }
    qsizetype index = 0;
    // An identifier that is not registered falls back to position 0, the log opened earliest among
    // those still open.
    if (!preferred.first.isEmpty())
        index = m_fileSummaryIndexes.value(preferred, 0);
    if (index < 0 || index >= m_fileSummaries.size() || m_fileSummaries.at(index).laps.isEmpty()) {
        // The entry just found unusable is remembered so that the search passes over it.
        const qsizetype skipped = index;
        index = -1;
        for (qsizetype i = 0; i < m_fileSummaries.size(); ++i) {
            if (i != skipped && !m_fileSummaries.at(i).laps.isEmpty()) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            closeAll();
            return false;
        }
    }
    const QList<LapSummary> &laps = m_fileSummaries.at(index).laps;
    // The second section is taken when there are several, the only one otherwise: of five sections
    // number 1, of one section number 0. The list cannot be empty here.
    changeLapReference(laps.at(laps.size() == 1 ? 0 : 1).id, false);
    return true;
}

// Deletes at once, so the pointer must not be in m_openLogs any more; each caller sees to that
// before the call or has not inserted it yet.
void LogsDataModel::deleteAggregator(LogLapAggregator *aggregator)
{
    // Disconnected first, so that nothing emitted during destruction reaches the model.
    disconnect(aggregator, nullptr, this, nullptr);
    delete aggregator;
}

void LogsDataModel::closeFile(const FileIdentifier &fileIdentifier)
{
    if (!m_openLogs.contains(fileIdentifier))
        return;
    setLoadingOrClosing(true);
    removeLapFromMergedState(LapIdentifier(fileIdentifier.first, -1));
    beginSignalAggregationTransaction();

    // Taken out before it is deleted, so that later walks over the open logs cannot meet a
    // dangling pointer.
    LogLapAggregator *aggregator = m_openLogs.take(fileIdentifier);
    const auto index = m_fileSummaryIndexes.constFind(fileIdentifier);
    if (index != m_fileSummaryIndexes.cend()) {
        // Copied out because the erase on the next line invalidates the iterator.
        const int removed = index.value();
        m_fileSummaryIndexes.erase(index);
        if (removed >= 0 && removed < m_fileSummaries.size())
            m_fileSummaries.removeAt(removed);
        // Entries behind the removed one move up by one: taking position 1 from 0, 1, 2 leaves 0
        // and turns 2 into 1. Without this the map would point at the wrong summaries.
        for (int &i : m_fileSummaryIndexes) {
            if (i >= removed)
                --i;
        }
    }
    m_fileLapOffsets.remove(fileIdentifier);
    deleteAggregator(aggregator);

    if (fileIdentifier == m_referenceFileID) {
        // changeLapReference, reached from here, updates the lap configurations and emits the
        // summaries itself, so only the other branch does so directly. Closing the last log ends
        // in closeAll.
        findNewReference(FileIdentifier(QString(), 0));
    } else {
        updateLapConfigurations();
        emitFileSummaries();
    }
    if (m_logChannelRegistry)
        m_logChannelRegistry->removeLog(fileIdentifier.first);
    endSignalAggregationTransaction();

    updateOpenPathAndFilenames();
    refreshNoDistanceData();
    refreshBusy();
    selectVisibleIntervalInEveryLog(true);
    setLoadingOrClosing(false);
    emit fileRaceMilestonesChanged(fileIdentifier, {});
}

void LogsDataModel::closeFile(const QString &pathAndFilename)
{
    closeFile(FileIdentifier(absoluteLogPath(pathAndFilename), -1));
}

void LogsDataModel::closeAll()
{
    setLoadingOrClosing(true);
    m_fileSummaries.clear();
    m_fileLapOffsets.clear();
    m_fileSummaryIndexes.clear();
    // The member is emptied before the first deletion, so code that runs during the loop finds no
    // open logs instead of half-deleted ones.
    const QMap<FileIdentifier, LogLapAggregator *> logs = std::exchange(m_openLogs, {});
    for (auto log = logs.cbegin(); log != logs.cend(); ++log) {
        deleteAggregator(log.value());
        if (m_logChannelRegistry)
            m_logChannelRegistry->removeLog(log.key().first);
    }
    // Nothing of the closed logs stays behind to be merged or shown again; the hidden laps stay,
    // so that a log opened again under the same path keeps them hidden.
    m_selectedLapMarkers.clear();
    m_previews.clear();
    m_carPathTemporalCoordinates.clear();
    m_carPathSpatialCoordinates.clear();
    m_pendingPreviews.clear();
    m_pendingCursorMeasurements.clear();
    m_pendingCoordinateSystems.clear();
    m_pendingCarPathTemporalCoordinates.clear();
    m_pendingCarPathSpatialCoordinates.clear();
    m_pendingCarPathTemporalCoordinateSystems.clear();
    m_pendingLogLoaded.clear();
    // createAndConnectLog passes this interval to the next aggregator, so the next log does not
    // inherit the range shown before.
    m_leftX.set(AnalysisTypes::kNaN, now());
    m_rightX.set(AnalysisTypes::kNaN, now());

    // The empty path is how changeLapReference recognises that there was no earlier reference; it
    // then zeroes the new reference's offset and centres the cursor.
    m_referenceFileID = FileIdentifier(QString(), 0);
    m_referenceLapID = LapIdentifier(QString(), 0);
    emit fileSummariesChanged({}, {}, {});
    refreshReferenceLogChannels();
    setLogOpen(false);
    updateOpenPathAndFilenames();
    refreshNoDistanceData();
    refreshBusy();
    setLoadingOrClosing(false);
    // Sent after the containers were cleared, so receivers are handed empty ones and can drop what
    // they show.
    emit previewsUpdated(m_previews);
    emit carPathCoordinatesChanged(m_carPathTemporalCoordinates, m_carPathSpatialCoordinates);
}

void LogsDataModel::updateOpenPathAndFilenames()
{
    QSet<QString> paths;
    for (const FileIdentifier &id : m_openLogs.keys())
        paths.insert(id.first);
    // Compared as sets, so the order of the logs does not matter and the signal goes out only when
    // a path has come or gone.
    if (paths == m_openPathAndFilenames)
        return;
    m_openPathAndFilenames = paths;
    emit openPathAndFilenamesChanged(m_openPathAndFilenames);
}

// Works down through dumpSummary and dumpSection, with one line for each log and section; an empty
// list, or a log without sections, gets a line saying so.
void LogsDataModel::dumpSummaries(const QList<LogFileSummary> &summaries)
{
    qInfo() << "Summaries : ";
    if (summaries.isEmpty())
        qInfo() << "Empty";
    for (const LogFileSummary &summary : summaries)
        dumpSummary(summary);
}

void LogsDataModel::dumpSummary(const LogFileSummary &summary)
{
    qInfo() << "Log ID={" << summary.fileIdentifier.first << "," << summary.fileIdentifier.second
            << "} pathAndFilename=" << summary.pathAndFileName;
    if (summary.laps.isEmpty())
        qInfo() << "     No Laps.";
    for (const LapSummary &section : summary.laps)
        dumpSection(section);
}

void LogsDataModel::dumpSection(const LapSummary &section)
{
    qInfo() << "     Lap ID={" << section.id.first << "," << section.id.second << "}"
            << " name=" << section.name << " offsetX=" << section.offsetX << " isReference=" << section.reference
            << " selectionIndex=" << section.overlayIndex;
}
