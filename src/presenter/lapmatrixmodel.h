#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// The statistic a channel column of the lap matrix shows; any other value shows the median.
namespace LapStatMode {
enum Value {
    Median = 0,
    Mean = 1,
    Min = 2,
    Max = 3,
    Q1 = 4,
    Q3 = 5,
};
} // namespace LapStatMode

// Statistics of one channel over one lap; NaN is no value.
struct LapChannelStats
{
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    double min = kNaN;
    double max = kNaN;
    double mean = kNaN;
    double median = kNaN;
    double q1 = kNaN;
    double q3 = kNaN;
    double stddev = kNaN;
    int population = 0;
};

// One colour band of a channel column: from `value` on, the cell takes `color`.
struct LapMatrixColorBand
{
    double value = 0.0;
    QColor color;
};

struct LapMatrixColumnSettings
{
    bool minMaxOverride = false;
    double minOverride = 0.0;
    double maxOverride = 1.0;
    int lapStatMode = LapStatMode::Median;
    // Empty: the default gradient.
    QList<LapMatrixColorBand> colorPoints;
};

// One lap. The model reads neither the file, the lap number nor countsForBest; they travel with
// the row for the presenter.
struct LapMatrixRow
{
    QString filePath;
    int lapNumber = 0;
    QString label;
    double lapTimeSeconds = LapChannelStats::kNaN;
    bool isBestLap = false;
    bool countsForBest = true;
    double deltaSeconds = LapChannelStats::kNaN;
    QList<LapChannelStats> cells;
};

// Laps against channels: three info columns ("Lap", "Time", "Δ Best") and one column per channel,
// each cell a statistic of the channel over the lap with its range, normalised value and colour.
class LapMatrixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles {
        ValueRole = Qt::UserRole,
        MinRole,
        MaxRole,
        MeanRole,
        MedianRole,
        Q1Role,
        Q3Role,
        StdDevRole,
        PopulationRole,
        NormalizedRole,
        CellColorRole,
        IsBestLapRole,
        LapTimeSecondsRole,
        DeltaSecondsRole,
        IsInfoColumnRole,
        ColumnMinRole,
        ColumnMaxRole,
    };
    Q_ENUM(Roles)

    static constexpr int kInfoColumns = 3;

    explicit LapMatrixModel(QObject *parent = nullptr);

    Q_INVOKABLE int infoColumnCount() const { return kInfoColumns; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QHash<int, QByteArray> roleNames() const override;

    void setColumnSettings(QList<LapMatrixColumnSettings> settings);
    void setChannelNames(QStringList names);
    void setRows(QList<LapMatrixRow> rows);
    void clearSort();

    const QList<LapMatrixRow> &rows() const { return m_rows; }
    const QStringList &channelNames() const { return m_channelNames; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The "Time" text: "m:ss.zzz" of the time rounded to milliseconds, "h:mm:ss.zzz" from an hour
    // on, "-" without a time.
    static QString lapTimeText(double seconds);
    // The default gradient at t, clamped to 0..1.
    static QColor gradientColor(double t);

private:
    double selectedStatistic(const LapChannelStats &stats, int column) const;
    void recomputeColumnRanges();
    void applySort();
    QColor cellColor(double value, int column) const;
    QVariant infoData(const LapMatrixRow &row, int column, int role) const;
    QVariant channelData(const LapMatrixRow &row, int column, int role) const;

    QList<LapMatrixRow> m_rows;
    QList<LapMatrixRow> m_unsortedRows;
    QStringList m_channelNames;
    QList<double> m_columnMin;
    QList<double> m_columnMax;
    QList<LapMatrixColumnSettings> m_columnSettings;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
