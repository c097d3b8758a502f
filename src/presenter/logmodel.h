#pragma once

#include "analysistypes.h"
#include "lapmodel.h"
#include "listmodel.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QString>

// One open log of the log explorer, with its lap rows. The row points at its own lap list, so it
// is never copied or moved: the log list holds each one on its own.
class LogModel
{
    Q_GADGET
    Q_PROPERTY(QString name READ name WRITE set_name)
    Q_PROPERTY(QString pathAndFilename READ pathAndFilename WRITE set_pathAndFilename)
    Q_PROPERTY(bool expanded READ expanded WRITE set_expanded)
    Q_PROPERTY(QAbstractItemModel *lapModel READ lapModel WRITE set_lapModel)

public:
    using LapList = ListModel<LapModel>;

    LogModel();
    explicit LogModel(const LogFileSummary &summary);
    LogModel(const LogModel &) = delete;
    LogModel &operator=(const LogModel &) = delete;

    // Brings the row and its laps up to date; true when the log's own texts changed or the laps
    // were rebuilt. A lap is hidden when `invisibleLaps` holds (this log's path, its row).
    bool updateFrom(const LogFileSummary &summary, const QSet<LapIdentifier> &invisibleLaps);

    QAbstractItemModel *laps() { return &m_laps; }
    LapList &lapList() { return m_laps; }

    QString name() const { return m_name; }
    QString pathAndFilename() const { return m_pathAndFilename; }
    bool expanded() const { return m_expanded; }
    QAbstractItemModel *lapModel() const { return m_lapModel; }

    void set_name(const QString &name) { m_name = name; }
    void set_pathAndFilename(const QString &pathAndFilename) { m_pathAndFilename = pathAndFilename; }
    void set_expanded(bool expanded) { m_expanded = expanded; }
    void set_lapModel(QAbstractItemModel *lapModel) { m_lapModel = lapModel; }

private:
    void appendLaps(const QList<LapSummary> &laps);

    QString m_name;
    QString m_pathAndFilename;
    bool m_expanded = false;
    LapList m_laps;
    QAbstractItemModel *m_lapModel = &m_laps;
};
