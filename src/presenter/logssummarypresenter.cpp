/*
 * Keeps one row per open log, each with a nested list of laps, in step with the worker's file
 * summaries, and turns edits made in those rows into requests to the worker. Summaries come in
 * through the report table and are merged into the existing rows. Edits come in as change requests
 * from the lists: expansion is settled here, while selection, reference, visibility and offset go
 * to the worker. Offsets wait in m_pendingOffsets until the timer fires.
 */
#include "logssummarypresenter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

// AutoConnection calls the slot directly when the signal is emitted in this object's thread and
// queues it otherwise, so the rows are changed in this thread.
const OpenLogsWorker::ReportRow<LogsSummaryPresenter> LogsSummaryPresenter::kReports[] = {
    OpenLogsWorker::receive<OpenLogsWorker::Report::fileSummariesChanged, &LogsSummaryPresenter::updateAllFiles>(
        Qt::AutoConnection),
};

LogsSummaryPresenter::LogsSummaryPresenter(QObject *model, QObject *parent,
                                           std::unique_ptr<SingleShotTimer> offsetTimer)
    : QObject(parent), m_worker(model, "LogsSummaryPresenter:"), m_offsetTimer(std::move(offsetTimer))
{
    m_logsListModel = &m_logs;
    emit logsListModelChanged(m_logsListModel);
    connect(&m_logs, &ListModelSignals::changeRequested, this, &LogsSummaryPresenter::logChangeRequested);
    m_worker.connectReports(this, kReports);
    m_offsetTimer->setInterval(std::chrono::milliseconds(50));
    connect(m_offsetTimer.get(), &SingleShotTimer::timeout, this, &LogsSummaryPresenter::informModelOfLapOffsetChanges);
}

LogsSummaryPresenter::~LogsSummaryPresenter() = default;

void LogsSummaryPresenter::appendLog(const LogFileSummary &summary)
{
    auto row = std::make_unique<LogModel>(summary);
    // Connected before the move below, which leaves row null.
    connect(&row->lapList(), &ListModelSignals::changeRequested, this, &LogsSummaryPresenter::lapChangeRequested);
    row->set_expanded(true);
    m_logs.append(std::move(row));
}

// Drops the rows with their expanded state and builds new ones in the order given, where
// updateAllFiles keeps the rows of logs still open.
void LogsSummaryPresenter::initialiseAllFiles(const QList<LogFileSummary> &files)
{
    m_logs.clear();
    for (const LogFileSummary &summary : files)
        appendLog(summary);
}

void LogsSummaryPresenter::updateAllFiles(const QList<LogFileSummary> &files, const LapIDToInt &,
                                          const QSet<LapIdentifier> &invisibleLaps)
{
    // Should a path occur twice, the later summary replaces the earlier one, so a path gets one
    // row.
    QMap<QString, int> byPath;
    for (int i = 0; i < files.size(); ++i)
        byPath.insert(files.at(i).pathAndFileName, i);

    // The index advances only past a kept row. With rows A, B, C and B closed, removing row 1
    // moves C to 1, where it is checked next.
    for (int row = 0; row < m_logs.rowCount();) {
        if (byPath.contains(m_logs.rowAt(row)->pathAndFilename()))
            ++row;
        else
            m_logs.remove(row);
    }

    QMap<QString, int> newPaths = byPath;
    for (int row = 0; row < m_logs.rowCount(); ++row) {
        LogModel *log = m_logs.rowAt(row);
        const QString path = log->pathAndFilename();
        newPaths.remove(path);
        // The first loop left only rows whose path is in byPath, so value() can't fall back to
        // index 0 and another log's summary.
        if (log->updateFrom(files.at(byPath.value(path)), invisibleLaps))
            m_logs.rowChanged(row);
    }
    // Logs that show up together are listed by path, whatever the order of the summaries.
    for (auto it = newPaths.cbegin(); it != newPaths.cend(); ++it)
        appendLog(files.at(it.value()));
}

void LogsSummaryPresenter::logChangeRequested(int pos, const QString &property, const QVariant &value)
{
    auto *list = dynamic_cast<LogList *>(sender());
    if (!list)
        return;
    LogModel *log = list->rowAt(pos);
    if (!log)
        return;
    // The other roles are the log's own identity and its lap list: a view never writes them.
    if (property != QLatin1String("expanded")) {
        qWarning() << "LogsSummaryPresenter: refused a write of" << property << "on log row" << pos;
        return;
    }
    log->set_expanded(value.toBool());
    list->rowChanged(pos);
}

void LogsSummaryPresenter::lapChangeRequested(int pos, const QString &property, const QVariant &value)
{
    auto *laps = dynamic_cast<LogModel::LapList *>(sender());
    if (!laps)
        return;
    const LapModel *lap = laps->rowAt(pos);
    if (!lap)
        return;
    // A request counts only if its lap list belongs to a log still in m_logs.
    const bool owned = std::any_of(m_logs.rows().cbegin(), m_logs.rows().cend(),
                                   [laps](const LogList::RowPointer &log) { return &log->lapList() == laps; });
    if (!owned)
        return;
    const LapIdentifier id = lap->id();

    if (property == QLatin1String("expanded")) {
        const bool expanded = value.toBool();
        // At most one lap stays expanded across the logs. If lap 2 of one log is open and lap 0 of
        // another is expanded, lap 2 closes; a collapse leaves none open.
        for (const LogList::RowPointer &log : m_logs.rows()) {
            LogModel::LapList &list = log->lapList();
            for (int i = 0; i < list.rowCount(); ++i) {
                const bool wanted = &list == laps && i == pos ? expanded : false;
                if (list.rowAt(i)->expanded() == wanted)
                    continue;
                list.rowAt(i)->set_expanded(wanted);
                list.rowChanged(i);
            }
        }
    } else if (property == QLatin1String("overlayIndex")) {
        bool ok = false;
        const int markerIndex = value.toInt(&ok);
        if (ok)
            m_worker.changeLapSelection(id, markerIndex);
    } else if (property == QLatin1String("reference")) {
        m_worker.changeLapReference(id);
    } else if (property == QLatin1String("offsetX")) {
        bool ok = false;
        const double offset = value.toDouble(&ok);
        // A text that is no number would otherwise move the lap back to 0.
        if (!ok || !std::isfinite(offset))
            return;
        m_pendingOffsets.insert(id, offset);
        // A running timer isn't restarted, so a steady drag still reports about every 50 ms, with
        // the last offset entered for each lap.
        if (!m_offsetTimer->isActive())
            m_offsetTimer->start();
    } else if (property == QLatin1String("lapVisible")) {
        m_worker.changeLapVisibility(id, value.toBool());
    }
}

void LogsSummaryPresenter::informModelOfLapOffsetChanges()
{
    // The map is emptied before the calls, so an offset entered during them goes into the next
    // batch.
    const QMap<LapIdentifier, double> pending = std::exchange(m_pendingOffsets, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        m_worker.changeLapOffset(it.key(), it.value());
}

// The row stays until a report of summaries comes without this path.
void LogsSummaryPresenter::removeLog(const QString &pathAndFilename)
{
    m_worker.closeFile(pathAndFilename);
}

// The reference wins over a marker: a reference lap with marker 2 gives 0, another lap with marker
// 2 gives 2, and one with marker 0 gives -1, no section.
int LogsSummaryPresenter::sectionIndexFromReferenceAndMarkerIndex(bool isReference, int markerIndex)
{
    if (isReference)
        return 0;
    return markerIndex != 0 ? markerIndex : -1;
}

// The visit runs inside loops over the live lists, so it must not add or remove rows.
template<typename Visit>
void LogsSummaryPresenter::forEachLapOfSection(int sectionIndex, Visit visit)
{
    for (const LogList::RowPointer &log : m_logs.rows()) {
        for (const LogModel::LapList::RowPointer &lap : log->lapList().rows()) {
            if (sectionIndexFromReferenceAndMarkerIndex(lap->reference(), lap->overlayIndex()) == sectionIndex)
                visit(*lap);
        }
    }
}

// Sent at once and not through m_pendingOffsets, where a later value replaces an earlier one: two
// steps of 0.5 would end as 0.5, not 1.
void LogsSummaryPresenter::adjustOffsetOfIndexedSection(int index, LogXValue deltaOffset)
{
    forEachLapOfSection(index, [&](const LapModel &lap) { m_worker.changeLapOffsetByDelta(lap.id(), deltaOffset); });
}

void LogsSummaryPresenter::adjustOffsetOfIndexedSectionAndScroll(int sectionIndex, LogXValue deltaOffset)
{
    forEachLapOfSection(sectionIndex,
                        [&](const LapModel &lap) { m_worker.changeLapOffsetByDeltaAndScroll(lap.id(), deltaOffset); });
}

// Each lap flips its own state as its row shows it, so a shown and a hidden lap of one section
// swap.
void LogsSummaryPresenter::toggleSectionVisibility(int sectionIndex)
{
    forEachLapOfSection(sectionIndex,
                        [&](const LapModel &lap) { m_worker.changeLapVisibility(lap.id(), !lap.lapVisible()); });
}
