#pragma once

#include "analysistypes.h"
#include "listmodel.h"
#include "logmodel.h"
#include "openlogsworker.h"
#include "singleshottimer.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

// The log explorer's presenter: the open logs, each with its laps, as a two-level list that
// follows the open logs model's summaries in place, and the views' edits of those rows turned
// into lap requests to the model. The model lives on the worker thread and is reached only by
// queued calls by slot name; its summaries come back queued.
class LogsSummaryPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *logsListModel READ logsListModel NOTIFY logsListModelChanged)

public:
    using LogList = ListModel<LogModel>;

    // `model` is the open logs model (not owned; may be null, then nothing is sent). The offset
    // timer coalesces offset edits; tests hand in one they run out by hand.
    explicit LogsSummaryPresenter(QObject *model, QObject *parent = nullptr,
                                  std::unique_ptr<SingleShotTimer> offsetTimer = SingleShotTimer::create());
    ~LogsSummaryPresenter() override;

    QAbstractItemModel *logsListModel() const { return m_logsListModel; }
    const LogList &logList() const { return m_logs; }

signals:
    void logsListModelChanged(QAbstractItemModel *logsListModel);

public slots:
    void informModelOfLapOffsetChanges();
    void removeLog(const QString &pathAndFilename);
    void adjustOffsetOfIndexedSection(int index, LogXValue deltaOffset);
    void adjustOffsetOfIndexedSectionAndScroll(int sectionIndex, LogXValue deltaOffset);
    int sectionIndexFromReferenceAndMarkerIndex(bool isReference, int markerIndex);
    void toggleSectionVisibility(int sectionIndex);

private slots:
    void lapChangeRequested(int pos, const QString &property, const QVariant &value);
    void logChangeRequested(int pos, const QString &property, const QVariant &value);
    void initialiseAllFiles(const QList<LogFileSummary> &files);
    void updateAllFiles(const QList<LogFileSummary> &files, const LapIDToInt &selectedLapMarkers,
                        const QSet<LapIdentifier> &invisibleLaps);

private:
    void appendLog(const LogFileSummary &summary);
    // Each lap of the given section, log rows first, laps in their order.
    template<typename Visit>
    void forEachLapOfSection(int sectionIndex, Visit visit);

    QAbstractItemModel *m_logsListModel = nullptr;
    static const OpenLogsWorker::ReportRow<LogsSummaryPresenter> kReports[];
    OpenLogsWorker m_worker;
    LogList m_logs;
    std::unique_ptr<SingleShotTimer> m_offsetTimer;
    // Offsets edited since the timer started, one per lap, so an edit of one lap never loses
    // another's; sent in lap order.
    QMap<LapIdentifier, double> m_pendingOffsets;
};
