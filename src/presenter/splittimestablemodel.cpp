/*
 * Turns the race milestones into a grid of sector times with two computed laps and a totals row. A
 * change of milestones runs recomputeLapTimes(), which gathers the durations per lap, drops the
 * first and last lap, sets the table's size and then derives bests and totals; data() only reads
 * these results. Durations stay doubles in microseconds, with NaN for no time, and become rounded
 * QTime values only for showing. NaN spreads through sums and loses every comparison, and much of
 * the code below relies on that.
 */
#include "splittimestablemodel.h"

#include "analysistypes.h"
#include "logsdatapresenter.h"
#include "propertysetter.h"

#include "lapmodel.h"

#include <cmath>
#include <limits>

namespace {

// The base for durations shown as QTime. It has to be a valid time, since addMSecs() on a default
// QTime stays invalid.
const QTime kMidnight(0, 0, 0, 0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 24 * 60 * 60 * 1e6. Also the starting value of the searches for a best, as a lap must be shorter
// than this to count.
constexpr double kDayMicroseconds = 86400e6;

// A duration in microseconds as the exact time the table keeps: NaN for one that is not a
// number, negative or a day or longer.
double exactDuration(double microseconds)
{
    // NaN fails both comparisons and so stays NaN. Zero is a valid duration; -1 and exactly
    // 86400e6 are not.
    return microseconds >= 0.0 && microseconds < kDayMicroseconds ? microseconds : kNaN;
}

// The sum of exact durations; NaN when any is.
double sumDurations(const QList<double> &durations)
{
    double sum = 0;
    for (double duration : durations)
        sum += duration;
    // An empty list sums to 0, which is a time, not to NaN.
    return sum;
}

} // namespace

SplitTimesTableModel::SplitTimesTableModel() : QAbstractTableModel(nullptr) { }

SplitTimesTableModel::SplitTimesTableModel(QObject *parent, LogsDataPresenter *presenter)
    : QAbstractTableModel(parent), m_presenter(presenter)
{
    // Nothing is computed here: the table has no rows or columns until the first signal or a
    // direct call of recomputeLapTimes().
    if (presenter)
        connect(presenter, &LogsDataPresenter::raceMilestonesChanged, this, &SplitTimesTableModel::recomputeLapTimes);
}

QTime SplitTimesTableModel::durationTime(double microseconds)
{
    const std::optional<qint32> milliseconds = lapTimeMilliseconds(microseconds / 1e6);
    // The last test is negated rather than written with >=, so that NaN is turned away too.
    if (!milliseconds || *milliseconds < 0 || !(microseconds < kDayMicroseconds))
        return {};
    // 86399999700 microseconds is under a day but rounds to 86400000 ms, which addMSecs() would
    // wrap round to midnight. The cap keeps it at 23:59:59.999.
    return kMidnight.addMSecs(std::min(*milliseconds, qint32(kDayMicroseconds / 1000) - 1));
}

QString SplitTimesTableModel::timeText(const QTime &time)
{
    if (!time.isValid())
        return QStringLiteral("-");
    // 83456 ms reads 01:23.456 and 3723004 ms reads 1:02:03.004.
    return time.toString(time.hour() > 0 ? QStringLiteral("h:mm:ss.zzz") : QStringLiteral("mm:ss.zzz"));
}

void SplitTimesTableModel::recomputeLapTimes()
{
    beginResetModel();
    m_sectorDurations.clear();
    // The presenter may be missing or already destroyed, which clears the QPointer. The empty list
    // then leaves no laps and no sectors.
    collectSectorTimes(m_presenter ? m_presenter->raceMilestones() : QList<RaceMilestoneInformation>());

    // The out lap and the in lap.
    if (!m_sectorDurations.isEmpty())
        m_sectorDurations.removeFirst();
    // Asked again because the first removal may have emptied the list. Five laps leave three; one
    // or two leave none.
    if (!m_sectorDurations.isEmpty())
        m_sectorDurations.removeLast();
    m_sectorTimes.clear();
    for (const QList<double> &lap : std::as_const(m_sectorDurations))
        m_sectorTimes.append(timesOf(lap));

    // The lap with the most sectors sets the row count. Shorter laps are not padded; durationAt()
    // answers NaN for their missing sectors.
    qsizetype sectors = 0;
    for (const QList<double> &lap : std::as_const(m_sectorDurations))
        sectors = std::max(sectors, lap.size());
    assignCounts(int(sectors), int(m_sectorTimes.size()));

    // The order matters: these need the counts set above, the totals read both bests, and the
    // fastest lap is picked from the totals.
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
            m_sectorDurations.append(QList<double>());
            lastSector = -1;
        } else if (milestone.type == MilestoneType::sectorStart && milestone.groupType == SectorGroupType::sectors
                   && !m_sectorDurations.isEmpty() && milestone.groupIndex > lastSector) {
            // An unusable duration is still appended, as NaN, so the sectors after it keep their
            // rows. Sectors ahead of the first lap start are skipped, and so is an index that does
            // not rise: 0, 1, 1, 2 gives three entries.
            m_sectorDurations.last().append(exactDuration(milestone.duration));
            lastSector = milestone.groupIndex;
        }
    }
    // A lap without sectors shows its lap time as its one sector.
    int lap = 0;
    // A second pass, since only after the first is it known which laps stayed empty. The n-th lap
    // start matches the n-th list, which holds only while the list began empty and no lap has been
    // removed yet.
    for (const RaceMilestoneInformation &milestone : milestones) {
        if (milestone.type != MilestoneType::lapStart)
            continue;
        if (m_sectorDurations[lap].isEmpty())
            m_sectorDurations[lap].append(exactDuration(milestone.endTime - milestone.startTime));
        ++lap;
    }
}

QList<QTime> SplitTimesTableModel::timesOf(const QList<double> &durations)
{
    QList<QTime> times;
    times.reserve(durations.size());
    for (double duration : durations)
        times.append(durationTime(duration));
    return times;
}

void SplitTimesTableModel::assignCounts(int sectors, int laps)
{
    // With 10 laps and 3 sectors there are 13 columns (labels, laps 1 to 10, composite, rolling)
    // and 5 rows (header, three sectors, totals). Totals are then in row 4 and the computed laps
    // start at column 11.
    assignAndNotify(this, m_sectorCount, sectors, &SplitTimesTableModel::sectorCountChanged);
    assignAndNotify(this, m_lapCount, laps, &SplitTimesTableModel::lapCountChanged);
    assignAndNotify(this, m_columns, laps + 3, &SplitTimesTableModel::columnsChanged);
    assignAndNotify(this, m_rows, sectors + 2, &SplitTimesTableModel::rowsChanged);
    assignAndNotify(this, m_totalsY, sectors + 1, &SplitTimesTableModel::totalsYChanged);
    assignAndNotify(this, m_specialLapsX, laps + 1, &SplitTimesTableModel::specialLapsXChanged);
    assignAndNotify(this, m_specialLapsCount, 2, &SplitTimesTableModel::specialLapsCountChanged);
}

QTime SplitTimesTableModel::timeAt(int lap, int sector) const
{
    return durationTime(durationAt(lap, sector));
}

double SplitTimesTableModel::durationAt(int lap, int sector) const
{
    if (lap < 0 || lap >= m_sectorDurations.size())
        return kNaN;
    const QList<double> &durations = m_sectorDurations.at(lap);
    return sector >= 0 && sector < durations.size() ? durations.at(sector) : kNaN;
}

int SplitTimesTableModel::sectorOfSequence(int seq) const
{
    // The inverse of sequence() for the sector: with 3 sectors, 7 is lap 2, sector 1. With no
    // sectors the range test fails first, so there is no division by zero.
    return seq >= 0 && seq < m_sectorCount * m_lapCount ? seq % m_sectorCount : -1;
}

// Bests are chosen and totals summed on the exact durations, each shown rounded once: a total is
// the rounded sum, never a sum of rounded sectors, so it reads as the lap's own time does.
void SplitTimesTableModel::computeBestRollingLap()
{
    const int sectors = m_sectorCount;
    double best = kDayMicroseconds;
    QList<double> bestDurations;
    QList<int> bestSeqs;
    m_bestRollingStart = -1;
    m_bestRollingEnd = -1;
    // Slides a window one lap long over all sectors in driving order. With 10 laps of 3 sectors
    // the starts run from 0 to 27; start 4 takes sectors 1 and 2 of lap 1 and sector 0 of lap 2.
    // Any window holds each sector once. A lap has at least one sector, so the division by sectors
    // is sound whenever the loop runs.
    for (int start = 0; m_lapCount > 0 && start <= (m_lapCount - 1) * sectors; ++start) {
        double sum = 0;
        QList<double> durations(sectors, kNaN);
        QList<int> seqs(sectors, 0);
        for (int q = start; q < start + sectors; ++q) {
            const int sector = sectorOfSequence(q);
            const double duration = sector < 0 ? kNaN : durationAt(q / sectors, sector);
            // Added before the NaN test on purpose: one missing sector makes the whole sum NaN,
            // and the window cannot win. Skipping it first would make an incomplete window look
            // fast.
            sum += duration;
            if (std::isnan(duration))
                continue;
            // Filed by sector, not by place in the window: the window from 4 to 6 gives the
            // sequence 6, 4, 5.
            durations[sector] = duration;
            seqs[sector] = q;
        }
        // Strictly less, so the earliest of equal windows is kept.
        if (sum < best) {
            best = sum;
            bestDurations = durations;
            bestSeqs = seqs;
            m_bestRollingStart = start;
            m_bestRollingEnd = start + sectors - 1;
        }
    }
    bestDurations.resize(sectors, kNaN);
    // Without a winner the sequence is padded with 0, which is also a real position. Readers must
    // check m_bestRollingStart first.
    bestSeqs.resize(sectors, 0);
    m_bestRollingSectorDurations = bestDurations;
    m_bestRollingSectorTimes = timesOf(bestDurations);
    m_bestRollingSequence = bestSeqs;
}

void SplitTimesTableModel::computeBestSectors()
{
    m_bestSectorDurations = QList<double>(m_sectorCount, kNaN);
    m_bestSectorLaps = QList<int>(m_sectorCount, -1);
    for (int sector = 0; sector < m_sectorCount; ++sector) {
        for (int lap = 0; lap < m_lapCount; ++lap) {
            const double duration = durationAt(lap, sector);
            // The first real duration needs its own test, as nothing compares less than NaN. On a
            // tie the earlier lap stays.
            if (!std::isnan(duration)
                && (std::isnan(m_bestSectorDurations[sector]) || duration < m_bestSectorDurations[sector])) {
                m_bestSectorDurations[sector] = duration;
                m_bestSectorLaps[sector] = lap;
            }
        }
    }
    m_bestSectorTimes = timesOf(m_bestSectorDurations);
}

void SplitTimesTableModel::computeLapTotals()
{
    m_lapTotalDurations.clear();
    for (const QList<double> &lap : std::as_const(m_sectorDurations))
        m_lapTotalDurations.append(sumDurations(lap));
    // The composite and rolling totals follow the laps in column order, so the total of a column
    // is at column - 1.
    m_lapTotalDurations.append(sumDurations(m_bestSectorDurations));
    // With no laps the rolling list is empty and would sum to 0, hence the check.
    m_lapTotalDurations.append(m_bestRollingStart < 0 ? kNaN : sumDurations(m_bestRollingSectorDurations));
    m_lapTotals = timesOf(m_lapTotalDurations);
}

void SplitTimesTableModel::computeFastestLap()
{
    double best = kDayMicroseconds;
    m_fastestLap = -1;
    // Stops at the real laps, as the last two totals belong to the computed ones. A lap with a
    // missing sector has a NaN total and is passed over.
    for (int lap = 0; lap < m_lapCount; ++lap) {
        const double total = m_lapTotalDurations.at(lap);
        if (total < best) {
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
    // data() calls this only for sector rows and columns from 1 on, so neither the sector nor the
    // lap is negative.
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
            // Both computed columns mark the rows where the rolling lap begins and ends: a window
            // from 4 to 6 with 3 sectors begins in sector 1 and ends in sector 0.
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
        // A sector with no best has lap -1, which becomes column 0 and matches no lap.
        return m_bestSectorLaps.value(sector, -1) + 1 == column;
    }
}

QVariant SplitTimesTableModel::data(const QModelIndex &index, int role) const
{
    if (role < ValueRole || role > FastestSectorRole)
        return {};
    // Cells without content still answer in the role's own type, a dash for the text and false for
    // the flags.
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
        // In the totals row the fastest-sector role marks the fastest lap instead.
        if (role == FastestSectorRole)
            return m_fastestLap >= 0 && column == m_fastestLap + 1;
        return dash;
    }
    return coreCell(row, column, role);
}
