#include "splittimestablemodel.h"

#include "analysistypes.h"
#include "logsdatapresenter.h"

#include <cmath>

namespace {

const QTime kMidnight(0, 0, 0, 0);
// A window or lap must be shorter than this to count as the best.
const QTime kNoBestYet(23, 59, 0, 0);

// A duration in microseconds as a time of whole milliseconds, truncated toward zero; a duration
// that is not a number, negative or a day or longer has no time.
QTime durationTime(double microseconds)
{
    const double milliseconds = std::trunc(microseconds / 1000.0);
    if (!(milliseconds >= 0.0 && milliseconds < 86400000.0))
        return {};
    return kMidnight.addMSecs(int(milliseconds));
}

} // namespace

SplitTimesTableModel::SplitTimesTableModel() : QAbstractTableModel(nullptr) { }

SplitTimesTableModel::SplitTimesTableModel(QObject *parent, LogsDataPresenter *presenter)
    : QAbstractTableModel(parent), m_presenter(presenter)
{
    if (presenter)
        connect(presenter, &LogsDataPresenter::raceMilestonesChanged, this, &SplitTimesTableModel::recomputeLapTimes);
}

QTime SplitTimesTableModel::sumTimes(const QList<QTime> &times)
{
    QTime sum = kMidnight;
    for (const QTime &time : times) {
        if (!time.isValid())
            return {};
        sum = sum.addMSecs(time.msecsSinceStartOfDay());
    }
    return sum;
}

QString SplitTimesTableModel::timeText(const QTime &time)
{
    if (!time.isValid())
        return QStringLiteral("-");
    return time.toString(time.hour() > 0 ? QStringLiteral("h:mm:ss.zzz") : QStringLiteral("mm:ss.zzz"));
}

void SplitTimesTableModel::recomputeLapTimes()
{
    beginResetModel();
    m_sectorTimes.clear();
    collectSectorTimes(m_presenter ? m_presenter->raceMilestones() : QList<RaceMilestoneInformation>());

    // The out lap and the in lap.
    if (!m_sectorTimes.isEmpty())
        m_sectorTimes.removeFirst();
    if (!m_sectorTimes.isEmpty())
        m_sectorTimes.removeLast();

    qsizetype sectors = 0;
    for (const QList<QTime> &lap : std::as_const(m_sectorTimes))
        sectors = std::max(sectors, lap.size());
    assignCounts(int(sectors), int(m_sectorTimes.size()));

    computeBestRollingLap();
    computeBestSectors();
    computeLapTotals();
    computeFastestLap();
    endResetModel();
}

void SplitTimesTableModel::collectSectorTimes(const QList<RaceMilestoneInformation> &milestones)
{
    int lastSector = -1;
    for (const RaceMilestoneInformation &milestone : milestones) {
        if (milestone.type == MilestoneType::lapStart) {
            m_sectorTimes.append(QList<QTime>());
            lastSector = -1;
        } else if (milestone.type == MilestoneType::sectorStart && milestone.groupType == SectorGroupType::sectors
                   && !m_sectorTimes.isEmpty() && milestone.groupIndex > lastSector) {
            m_sectorTimes.last().append(durationTime(milestone.duration));
            lastSector = milestone.groupIndex;
        }
    }
    // A lap without sectors shows its lap time as its one sector.
    int lap = 0;
    for (const RaceMilestoneInformation &milestone : milestones) {
        if (milestone.type != MilestoneType::lapStart)
            continue;
        if (m_sectorTimes[lap].isEmpty())
            m_sectorTimes[lap].append(durationTime(milestone.endTime - milestone.startTime));
        ++lap;
    }
}

void SplitTimesTableModel::assignCounts(int sectors, int laps)
{
    const auto assign = [this](int &member, int value, void (SplitTimesTableModel::*signal)(int)) {
        if (member == value)
            return;
        member = value;
        emit(this->*signal)(value);
    };
    assign(m_sectorCount, sectors, &SplitTimesTableModel::sectorCountChanged);
    assign(m_lapCount, laps, &SplitTimesTableModel::lapCountChanged);
    assign(m_columns, laps + 3, &SplitTimesTableModel::columnsChanged);
    assign(m_rows, sectors + 2, &SplitTimesTableModel::rowsChanged);
    assign(m_totalsY, sectors + 1, &SplitTimesTableModel::totalsYChanged);
    assign(m_specialLapsX, laps + 1, &SplitTimesTableModel::specialLapsXChanged);
    assign(m_specialLapsCount, 2, &SplitTimesTableModel::specialLapsCountChanged);
}

QTime SplitTimesTableModel::timeAt(int lap, int sector) const
{
    if (lap < 0 || lap >= m_sectorTimes.size())
        return {};
    const QList<QTime> &times = m_sectorTimes.at(lap);
    return sector >= 0 && sector < times.size() ? times.at(sector) : QTime();
}

int SplitTimesTableModel::sectorOfSequence(int seq) const
{
    return seq >= 0 && seq < m_sectorCount * m_lapCount ? seq % m_sectorCount : -1;
}

void SplitTimesTableModel::computeBestRollingLap()
{
    const int sectors = m_sectorCount;
    QTime best = kNoBestYet;
    QList<QTime> bestTimes;
    QList<int> bestSeqs;
    m_bestRollingStart = -1;
    m_bestRollingEnd = -1;
    for (int start = 0; m_lapCount > 0 && start <= (m_lapCount - 1) * sectors; ++start) {
        QTime sum = kMidnight;
        QList<QTime> times(sectors);
        QList<int> seqs(sectors, 0);
        for (int q = start; q < start + sectors; ++q) {
            const int sector = sectorOfSequence(q);
            const QTime time = sector < 0 ? QTime() : timeAt(q / sectors, sector);
            if (!time.isValid()) {
                sum = QTime();
                continue;
            }
            if (sum.isValid())
                sum = sum.addMSecs(time.msecsSinceStartOfDay());
            times[sector] = time;
            seqs[sector] = q;
        }
        if (sum.isValid() && sum < best) {
            best = sum;
            bestTimes = times;
            bestSeqs = seqs;
            m_bestRollingStart = start;
            m_bestRollingEnd = start + sectors - 1;
        }
    }
    bestTimes.resize(sectors);
    bestSeqs.resize(sectors, 0);
    m_bestRollingSectorTimes = bestTimes;
    m_bestRollingSequence = bestSeqs;
}

void SplitTimesTableModel::computeBestSectors()
{
    m_bestSectorTimes = QList<QTime>(m_sectorCount);
    m_bestSectorLaps = QList<int>(m_sectorCount, -1);
    for (int sector = 0; sector < m_sectorCount; ++sector) {
        for (int lap = 0; lap < m_lapCount; ++lap) {
            const QTime time = timeAt(lap, sector);
            if (time.isValid() && (!m_bestSectorTimes[sector].isValid() || time < m_bestSectorTimes[sector])) {
                m_bestSectorTimes[sector] = time;
                m_bestSectorLaps[sector] = lap;
            }
        }
    }
}

void SplitTimesTableModel::computeLapTotals()
{
    m_lapTotals.clear();
    for (const QList<QTime> &lap : std::as_const(m_sectorTimes))
        m_lapTotals.append(sumTimes(lap));
    m_lapTotals.append(sumTimes(m_bestSectorTimes));
    m_lapTotals.append(m_bestRollingStart < 0 ? QTime() : sumTimes(m_bestRollingSectorTimes));
}

void SplitTimesTableModel::computeFastestLap()
{
    QTime best = kNoBestYet;
    m_fastestLap = -1;
    for (int lap = 0; lap < m_lapCount; ++lap) {
        const QTime total = m_lapTotals.at(lap);
        if (total.isValid() && total < best) {
            best = total;
            m_fastestLap = lap;
        }
    }
}

// A table has no children: counting rows under a cell would make every cell a parent of itself.
int SplitTimesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SplitTimesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QHash<int, QByteArray> SplitTimesTableModel::roleNames() const
{
    return {{ValueRole, "value"},
            {FirstRollingSectorRole, "firstRollingSector"},
            {LastRollingSectorRole, "lastRollingSector"},
            {RollingSectorRole, "rollingSector"},
            {FastestSectorRole, "fastestSector"}};
}

QVariant SplitTimesTableModel::coreCell(int row, int column, int role) const
{
    const int sector = row - 1;
    const bool isRollingLap = column == m_lapCount + 2;
    const bool isCompositeLap = column == m_lapCount + 1;
    if (isCompositeLap || isRollingLap) {
        switch (role) {
        case ValueRole: {
            const QList<QTime> &times = isCompositeLap ? m_bestSectorTimes : m_bestRollingSectorTimes;
            return timeText(times.value(sector));
        }
        case FirstRollingSectorRole:
            return m_bestRollingStart >= 0 && sector == sectorOfSequence(m_bestRollingStart);
        case LastRollingSectorRole:
            return m_bestRollingEnd >= 0 && sector == sectorOfSequence(m_bestRollingEnd);
        case RollingSectorRole:
            return isRollingLap;
        default:
            return isCompositeLap;
        }
    }
    const int lap = column - 1;
    const int seq = sequence(lap, sector);
    switch (role) {
    case ValueRole:
        return timeText(timeAt(lap, sector));
    case FirstRollingSectorRole:
        return m_bestRollingStart >= 0 && seq == m_bestRollingStart;
    case LastRollingSectorRole:
        return m_bestRollingEnd >= 0 && seq == m_bestRollingEnd;
    case RollingSectorRole:
        return m_bestRollingStart >= 0 && m_bestRollingSequence.value(sector, -1) == seq;
    default:
        return m_bestSectorLaps.value(sector, -1) + 1 == column;
    }
}

QVariant SplitTimesTableModel::data(const QModelIndex &index, int role) const
{
    if (role < ValueRole || role > FastestSectorRole)
        return {};
    const QVariant dash = role == ValueRole ? QVariant(QStringLiteral("-")) : QVariant(false);
    if (!index.isValid() || index.model() != this)
        return dash;
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return dash;

    if (column == 0) {
        if (role != ValueRole || row == 0)
            return dash;
        return row == m_totalsY ? tr("Totals") : tr("Sector %1").arg(row);
    }
    if (row == 0) {
        if (role != ValueRole)
            return dash;
        if (column <= m_lapCount)
            return tr("Lap %1").arg(column);
        return column == m_lapCount + 1 ? tr("Best\nComposite Lap") : tr("Best\nRolling Lap");
    }
    if (row == m_totalsY) {
        if (role == ValueRole)
            return timeText(m_lapTotals.value(column - 1));
        if (role == FastestSectorRole)
            return m_fastestLap >= 0 && column == m_fastestLap + 1;
        return dash;
    }
    return coreCell(row, column, role);
}
