#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTime>

class LogsDataPresenter;
struct RaceMilestoneInformation;

// The sector times of every lap of the current race milestones as a table: one column per lap,
// one row per sector, a totals row, and two computed laps (the best composite lap and the best
// rolling lap) after the real ones. The table keeps every sector's exact duration; the times it
// shows are QTime durations since midnight, rounded to the millisecond; an invalid QTime is no
// time.
class SplitTimesTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int lapCount READ lapCount NOTIFY lapCountChanged)
    Q_PROPERTY(int sectorCount READ sectorCount NOTIFY sectorCountChanged)
    Q_PROPERTY(int totalsY READ totalsY NOTIFY totalsYChanged)
    Q_PROPERTY(int specialLapsX READ specialLapsX NOTIFY specialLapsXChanged)
    Q_PROPERTY(int specialLapsCount READ specialLapsCount NOTIFY specialLapsCountChanged)

public:
    enum Roles {
        ValueRole = Qt::UserRole,
        FirstRollingSectorRole,
        LastRollingSectorRole,
        RollingSectorRole,
        FastestSectorRole,
    };

    // For the QML registration only: no presenter, so recomputing gives an empty table.
    SplitTimesTableModel();
    SplitTimesTableModel(QObject *parent, LogsDataPresenter *presenter);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int lapCount() const { return m_lapCount; }
    int sectorCount() const { return m_sectorCount; }
    int totalsY() const { return m_totalsY; }
    int specialLapsX() const { return m_specialLapsX; }
    int specialLapsCount() const { return m_specialLapsCount; }

    const QList<QList<QTime>> &sectorTimes() const { return m_sectorTimes; }
    // Microseconds, NaN for no time.
    const QList<QList<double>> &sectorDurations() const { return m_sectorDurations; }
    const QList<QTime> &lapTotals() const { return m_lapTotals; }
    const QList<QTime> &bestSectorTimes() const { return m_bestSectorTimes; }
    const QList<int> &bestSectorLaps() const { return m_bestSectorLaps; }
    const QList<QTime> &bestRollingSectorTimes() const { return m_bestRollingSectorTimes; }
    const QList<int> &bestRollingSequence() const { return m_bestRollingSequence; }
    int bestRollingStart() const { return m_bestRollingStart; }
    int bestRollingEnd() const { return m_bestRollingEnd; }
    int fastestLap() const { return m_fastestLap; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A duration in microseconds as the time shown, rounded to the nearest millisecond; a duration
    // that is not a number, negative or a day or longer has no time.
    static QTime durationTime(double microseconds);
    // "mm:ss.zzz", with the hours in front from an hour on; "-" for no time.
    static QString timeText(const QTime &time);

signals:
    void columnsChanged(int columns);
    void rowsChanged(int rows);
    void lapCountChanged(int lapCount);
    void sectorCountChanged(int sectorCount);
    void totalsYChanged(int totalsY);
    void specialLapsXChanged(int specialLapsX);
    void specialLapsCountChanged(int specialLapsCount);

public slots:
    void recomputeLapTimes();

private:
    void collectSectorTimes(const QList<RaceMilestoneInformation> &milestones);
    void assignCounts(int sectors, int laps);
    void computeBestRollingLap();
    void computeBestSectors();
    void computeLapTotals();
    void computeFastestLap();
    QTime timeAt(int lap, int sector) const;
    double durationAt(int lap, int sector) const;
    static QList<QTime> timesOf(const QList<double> &durations);
    int sequence(int lap, int sector) const { return lap * m_sectorCount + sector; }
    int sectorOfSequence(int seq) const;
    QVariant coreCell(int row, int column, int role) const;

    QPointer<LogsDataPresenter> m_presenter;
    int m_columns = 0;
    int m_rows = 0;
    int m_lapCount = 0;
    int m_sectorCount = 0;
    int m_totalsY = 0;
    int m_specialLapsX = 0;
    int m_specialLapsCount = 0;
    QList<QList<double>> m_sectorDurations;
    QList<QList<QTime>> m_sectorTimes;
    QList<double> m_lapTotalDurations;
    QList<double> m_bestSectorDurations;
    QList<double> m_bestRollingSectorDurations;
    QList<QTime> m_lapTotals;
    QList<QTime> m_bestSectorTimes;
    QList<int> m_bestSectorLaps;
    QList<QTime> m_bestRollingSectorTimes;
    QList<int> m_bestRollingSequence;
    int m_bestRollingStart = -1;
    int m_bestRollingEnd = -1;
    int m_fastestLap = -1;
};
