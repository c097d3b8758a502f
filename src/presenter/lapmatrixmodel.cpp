/*
 * Presents laps as rows of a table, with a few fixed information columns followed by one column
 * per channel. Each channel cell holds several statistics, and the column's settings choose which
 * one is shown, coloured and sorted by. Whenever rows, names or settings change, the value range
 * of each channel column is computed again, since normalised values and gradient colours depend on
 * it. The rows are kept twice, in their given order and in display order, so that a sort can be
 * undone. NaN stands for a missing number throughout.
 */
#include "lapmatrixmodel.h"

#include "lapmodel.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves as the starting point when looking for a minimum and as the sort key of a missing value.
constexpr double kLargest = std::numeric_limits<double>::max();

// Position lies in 0 to 1, colour channels in 0 to 255.
struct GradientStop
{
    double position;
    int red;
    int green;
    int blue;
};

// Positions must rise from 0 to 1: gradientColor takes the first stop not below t and divides by
// its distance from the stop before.
constexpr GradientStop kGradient[] = {
    {0.00, 0, 0, 180}, {0.33, 0, 200, 200}, {0.66, 0, 180, 0}, {0.85, 220, 220, 0}, {1.00, 220, 0, 0},
};

// Indexed by lapStatMode in headerData, so the order must follow the numeric values of
// LapStatMode.
const char *const kModeLabels[] = {"Median", "Mean", "Min", "Max", "Q1", "Q3"};

// Guards the index into kModeLabels, as the mode is a plain int that may hold other numbers.
bool isKnownMode(int mode)
{
    return mode >= LapStatMode::Median && mode <= LapStatMode::Q3;
}

QVariant numberOrInvalid(double value)
{
    // An invalid QVariant lets a delegate tell "no value" from a real number.
    return std::isnan(value) ? QVariant() : QVariant(value);
}

} // namespace

LapMatrixModel::LapMatrixModel(QObject *parent) : QAbstractTableModel(parent) { }

QString LapMatrixModel::lapTimeText(double seconds)
{
    // Rounded to milliseconds before splitting, so 59.9996 s reads one minute, not "0:60.000", and
    // as the lap list and the split times round it.
    const std::optional<qint32> rounded = lapTimeMilliseconds(seconds);
    if (!rounded)
        return QStringLiteral("-");
    // Widened to 64 bits first, because the absolute value of the smallest qint32 does not fit in
    // a qint32.
    const qint64 total = std::abs(qint64(*rounded));
    const qint64 ms = total % 1000;
    const qint64 s = (total / 1000) % 60;
    const qint64 minutes = total / 60000;
    const qint64 hours = minutes / 60;
    const QChar zero(u'0');
    // 3661005 ms splits into 1 h, 1 min, 1 s and 5 ms and reads "1:01:01.005". Below an hour the
    // minutes lead and are not padded: 61005 ms reads "1:01.005".
    QString text = hours > 0 ? QStringLiteral("%1:%2:%3.%4")
                                   .arg(hours)
                                   .arg(minutes % 60, 2, 10, zero)
                                   .arg(s, 2, 10, zero)
                                   .arg(ms, 3, 10, zero)
                             : QStringLiteral("%1:%2.%3").arg(minutes).arg(s, 2, 10, zero).arg(ms, 3, 10, zero);
    // The sign comes from the rounded value, so a tiny negative time that rounds to zero shows no
    // minus.
    if (*rounded < 0)
        text.prepend(u'-');
    return text;
}

QColor LapMatrixModel::gradientColor(double t)
{
    // Values outside a column's range, possible with an overridden range, take the end colours. t
    // must not be NaN; cellColor returns before calling in that case.
    t = std::clamp(t, 0.0, 1.0);
    for (size_t i = 1; i < std::size(kGradient); ++i) {
        const GradientStop &p1 = kGradient[i];
        if (t > p1.position)
            continue;
        const GradientStop &p0 = kGradient[i - 1];
        // For t = 0.5 the stops at 0.33 and 0.66 apply and f is about 0.515, which gives red 0,
        // green 189 and blue 96 after the fractions are cut off.
        const double f = (t - p0.position) / (p1.position - p0.position);
        const auto channel = [f](int c0, int c1) { return int(c0 + (c1 - c0) * f); };
        return QColor(channel(p0.red, p1.red), channel(p0.green, p1.green), channel(p0.blue, p1.blue));
    }
    const GradientStop &last = kGradient[std::size(kGradient) - 1];
    return QColor(last.red, last.green, last.blue);
}

// The column here counts channels only, without the information columns. A channel without
// settings, or with an unknown mode, uses the median.
double LapMatrixModel::selectedStatistic(const LapChannelStats &stats, int column) const
{
    const int mode = column < m_columnSettings.size() ? m_columnSettings.at(column).lapStatMode : LapStatMode::Median;
    switch (mode) {
    case LapStatMode::Mean:
        return stats.mean;
    case LapStatMode::Min:
        return stats.min;
    case LapStatMode::Max:
        return stats.max;
    case LapStatMode::Q1:
        return stats.q1;
    case LapStatMode::Q3:
        return stats.q3;
    default:
        return stats.median;
    }
}

int LapMatrixModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent must report 0; columnCount does the same.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LapMatrixModel::columnCount(const QModelIndex &parent) const
{
    // Channel i therefore sits in table column kInfoColumns + i, the offset that data and
    // headerData subtract again.
    return parent.isValid() ? 0 : kInfoColumns + int(m_channelNames.size());
}

QHash<int, QByteArray> LapMatrixModel::roleNames() const
{
    // The base class's names are not merged in, so other standard roles have no name for QML
    // delegates.
    return {{Qt::DisplayRole, "display"},
            {ValueRole, "value"},
            {MinRole, "min"},
            {MaxRole, "max"},
            {MeanRole, "mean"},
            {MedianRole, "median"},
            {Q1Role, "q1"},
            {Q3Role, "q3"},
            {StdDevRole, "stddev"},
            {PopulationRole, "population"},
            {NormalizedRole, "normalized"},
            {CellColorRole, "cellColor"},
            {IsBestLapRole, "isBestLap"},
            {LapTimeSecondsRole, "lapTimeSeconds"},
            {DeltaSecondsRole, "deltaSeconds"},
            {IsInfoColumnRole, "isInfoColumn"},
            {ColumnMinRole, "columnMin"},
            {ColumnMaxRole, "columnMax"}};
}

QVariant LapMatrixModel::data(const QModelIndex &index, int role) const
{
    // Indexes of another model, such as a proxy, are refused. The upper column limit is left to
    // channelData, which checks it against the row's own cells.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0
        || index.row() >= m_rows.size())
        return {};
    const LapMatrixRow &row = m_rows.at(index.row());
    // These roles describe the whole row and are answered in every column, so a channel cell can
    // also tell whether its lap is the best.
    switch (role) {
    case IsInfoColumnRole:
        return index.column() < kInfoColumns;
    case IsBestLapRole:
        return row.isBestLap;
    case LapTimeSecondsRole:
        return numberOrInvalid(row.lapTimeSeconds);
    case DeltaSecondsRole:
        return numberOrInvalid(row.deltaSeconds);
    default:
        break;
    }
    if (index.column() < kInfoColumns)
        return infoData(row, index.column(), role);
    return channelData(row, index.column() - kInfoColumns, role);
}

QVariant LapMatrixModel::infoData(const LapMatrixRow &row, int column, int role) const
{
    if (role != Qt::DisplayRole && role != ValueRole)
        return {};
    if (column == 0)
        return row.label;
    if (column == 1)
        return lapTimeText(row.lapTimeSeconds);
    // The best lap shows a word in place of its difference, whatever that difference is.
    if (row.isBestLap)
        return tr("Best");
    if (std::isnan(row.deltaSeconds))
        return QStringLiteral("-");
    // QString::number writes the minus itself, so only the plus is added: 1.5 becomes "+1.500".
    return (row.deltaSeconds >= 0 ? QStringLiteral("+") : QString()) + QString::number(row.deltaSeconds, 'f', 3);
}

QVariant LapMatrixModel::channelData(const LapMatrixRow &row, int column, int role) const
{
    // A row may hold fewer cells than there are channel names; the rest stay empty.
    if (column >= row.cells.size())
        return {};
    const LapChannelStats &stats = row.cells.at(column);
    // The statistic chosen for the column feeds the value, the normalised value and the colour, so
    // these three agree. The other roles return their own statistic regardless of the choice.
    const double value = selectedStatistic(stats, column);
    switch (role) {
    case ValueRole:
        return numberOrInvalid(value);
    case MinRole:
        return numberOrInvalid(stats.min);
    case MaxRole:
        return numberOrInvalid(stats.max);
    case MeanRole:
        return numberOrInvalid(stats.mean);
    case MedianRole:
        return numberOrInvalid(stats.median);
    case Q1Role:
        return numberOrInvalid(stats.q1);
    case Q3Role:
        return numberOrInvalid(stats.q3);
    case StdDevRole:
        return numberOrInvalid(stats.stddev);
    case PopulationRole:
        return stats.population;
    case NormalizedRole: {
        if (column >= m_columnMin.size() || std::isnan(value))
            return {};
        const double lo = m_columnMin.at(column);
        const double hi = m_columnMax.at(column);
        // A range without width would divide by zero, so it maps to the middle. The result is not
        // clamped: 25 in an overridden range of 10 to 20 gives 1.5.
        return hi - lo <= 0 ? 0.5 : (value - lo) / (hi - lo);
    }
    case CellColorRole:
        return cellColor(value, column);
    case ColumnMinRole:
        return column < m_columnMin.size() ? QVariant(m_columnMin.at(column)) : QVariant();
    case ColumnMaxRole:
        return column < m_columnMax.size() ? QVariant(m_columnMax.at(column)) : QVariant();
    default:
        return {};
    }
}

QColor LapMatrixModel::cellColor(double value, int column) const
{
    if (column >= m_columnMin.size() || std::isnan(value))
        return QColor(Qt::transparent);
    // Colour bands, where set, replace the gradient entirely, and the column's range then plays no
    // part in the colour.
    if (column < m_columnSettings.size() && !m_columnSettings.at(column).colorPoints.isEmpty()) {
        const QList<LapMatrixColorBand> &bands = m_columnSettings.at(column).colorPoints;
        QColor color = bands.first().color;
        // Bands must be sorted by rising value, as the search stops at the first one above the
        // cell. With bands at 10, 20 and 30, a cell of 25 takes the colour of 20, and a cell of 5
        // that of the first band.
        for (const LapMatrixColorBand &band : bands) {
            if (band.value > value)
                break;
            color = band.color;
        }
        return color;
    }
    const double lo = m_columnMin.at(column);
    const double hi = m_columnMax.at(column);
    return gradientColor(hi - lo <= 0 ? 0.5 : (value - lo) / (hi - lo));
}

QVariant LapMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
    switch (section) {
    case 0:
        return tr("Lap");
    case 1:
        return tr("Time");
    case 2:
        return tr("\u0394 Best");
    default:
        break;
    }
    const int channel = section - kInfoColumns;
    if (channel >= m_channelNames.size())
        return {};
    QString text = m_channelNames.at(channel);
    // The suffix appears only for a known mode that is set, as in "Speed [Mean]". A channel
    // without settings shows its bare name although its cells use the median.
    if (channel < m_columnSettings.size() && isKnownMode(m_columnSettings.at(channel).lapStatMode))
        text += QStringLiteral(" [") + tr(kModeLabels[m_columnSettings.at(channel).lapStatMode]) + u']';
    return text;
}

void LapMatrixModel::recomputeColumnRanges()
{
    const qsizetype n = m_channelNames.size();
    // The range starts inside out, so the first real number replaces both ends.
    m_columnMin = QList<double>(n, kLargest);
    m_columnMax = QList<double>(n, -kLargest);
    for (const LapMatrixRow &row : std::as_const(m_rows)) {
        const qsizetype cells = std::min(n, row.cells.size());
        for (qsizetype i = 0; i < cells; ++i) {
            const double v = selectedStatistic(row.cells.at(i), int(i));
            // NaN is skipped so that missing values cannot affect the range.
            if (std::isnan(v))
                continue;
            m_columnMin[i] = std::min(m_columnMin[i], v);
            m_columnMax[i] = std::max(m_columnMax[i], v);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        // An untouched minimum means that the column had no number at all; 0 to 1 stands in, so
        // later arithmetic stays finite.
        if (m_columnMin[i] == kLargest) {
            m_columnMin[i] = 0.0;
            m_columnMax[i] = 1.0;
        }
        if (i < m_columnSettings.size() && m_columnSettings.at(i).minMaxOverride) {
            m_columnMin[i] = m_columnSettings.at(i).minOverride;
            m_columnMax[i] = m_columnSettings.at(i).maxOverride;
        }
    }
}

void LapMatrixModel::setColumnSettings(QList<LapMatrixColumnSettings> settings)
{
    m_columnSettings = std::move(settings);
    recomputeColumnRanges();
    // Without rows or channel columns there is no valid pair of corner indexes to report.
    if (rowCount() > 0 && columnCount() > kInfoColumns)
        emit dataChanged(index(0, kInfoColumns), index(rowCount() - 1, columnCount() - 1),
                         {NormalizedRole, CellColorRole, ColumnMinRole, ColumnMaxRole});
}

void LapMatrixModel::setChannelNames(QStringList names)
{
    // A full reset is needed because the number of columns can change. The rows stay, and their
    // cells are matched to the new names by position.
    beginResetModel();
    m_channelNames = std::move(names);
    recomputeColumnRanges();
    endResetModel();
}

void LapMatrixModel::setRows(QList<LapMatrixRow> rows)
{
    beginResetModel();
    m_unsortedRows = std::move(rows);
    // Display order starts as the given order; Qt's implicit sharing defers the real copy until
    // sorting changes m_rows.
    m_rows = m_unsortedRows;
    recomputeColumnRanges();
    // The sort chosen earlier carries over to the new rows. Ranges do not depend on row order, so
    // they can be computed before it.
    applySort();
    endResetModel();
}

void LapMatrixModel::sort(int column, Qt::SortOrder order)
{
    // This returns before the column and order are stored, so a request on an empty table leaves
    // the previous choice in place.
    if (m_rows.isEmpty())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // A reset invalidates persistent indexes, so views lose their selection and current item when
    // the table is sorted.
    beginResetModel();
    applySort();
    endResetModel();
}

void LapMatrixModel::clearSort()
{
    m_sortColumn = -1;
    beginResetModel();
    // Restores the exact order given to setRows, which sorting back could not do for rows with
    // equal keys.
    m_rows = m_unsortedRows;
    endResetModel();
}

// Reorders m_rows without telling views, so it must be called between beginResetModel and
// endResetModel, as setRows and sort do.
void LapMatrixModel::applySort()
{
    // Sorting by the label column is not offered: column 0 leaves the rows in the order they have,
    // as does no sort column at all.
    if (m_sortColumn < 0 || m_rows.isEmpty() || m_sortColumn == 0)
        return;
    const int column = m_sortColumn;
    const int channel = column - kInfoColumns;
    // If no row has a cell for this channel, all keys would be equal, and std::sort, which is not
    // stable, could shuffle the rows for nothing.
    if (column >= kInfoColumns && std::none_of(m_rows.cbegin(), m_rows.cend(), [channel](const LapMatrixRow &row) {
            return channel < row.cells.size();
        }))
        return;
    const auto key = [this, column, channel](const LapMatrixRow &row) {
        double v = LapChannelStats::kNaN;
        if (column == 1)
            v = row.lapTimeSeconds;
        else if (column == 2)
            v = row.deltaSeconds;
        else if (channel >= 0 && channel < row.cells.size())
            v = selectedStatistic(row.cells.at(channel), channel);
        // NaN compares false with everything and would break the ordering that std::sort requires.
        // As the largest double, missing values come last in ascending order and first in
        // descending order.
        return std::isnan(v) ? kLargest : v;
    };
    // Both comparisons are strict, as std::sort demands; using >= for the descending case would be
    // undefined behaviour with equal keys.
    if (m_sortOrder == Qt::AscendingOrder)
        std::sort(m_rows.begin(), m_rows.end(),
                  [&key](const LapMatrixRow &a, const LapMatrixRow &b) { return key(a) < key(b); });
    else
        std::sort(m_rows.begin(), m_rows.end(),
                  [&key](const LapMatrixRow &a, const LapMatrixRow &b) { return key(a) > key(b); });
}
