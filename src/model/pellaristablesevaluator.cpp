/*
 * Turns table definitions into output channel series: at each time of a shared time base, a
 * table's cells are looked up with the values of its row and column channels. setTableConfig
 * parses the config, rebuilds the tables and gives a new revision to those whose definition
 * changed. computeTables then walks the tables in config order, reusing a caller's earlier series
 * where revision and buffer still match and evaluating the others. Outputs join the working
 * channels as they appear, so a later table can read an earlier one. The free functions choose
 * axis sources, merge times, sample and interpolate.
 */
#include "pellaristablesevaluator.h"

#include "analysislogging.h"
#include "logfile.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Once 16 buffers are remembered for one log and output, the next pushes out the oldest; a caller
// still holding that oldest series then gets the table evaluated again.
constexpr qsizetype maxProducedPerOutput = 16;

// A channel id whose index byte is 255 stands for every index of its base.
bool isWildcard(KavoriId::Raw id)
{
    return KavoriId(id).index() == 255;
}

// Equal x values, as from a repeated header, would divide by zero, so y0 is returned. From (0, 10)
// to (20, 30), x = 5 gives 10 + 20 / 20 * 5 = 15.
double interpolate(double x0, double y0, double x1, double y1, double x)
{
    if (x1 == x0)
        return y0;
    return y0 + (y1 - y0) / (x1 - x0) * (x - x0);
}

// Bounds given in either order; NaN passes through.
double clampToRange(double x, double first, double last)
{
    if (first > last)
        std::swap(first, last);
    if (x < first)
        return first;
    if (x > last)
        return last;
    return x;
}

// The table's headers and cells as plain arrays, read once per evaluation rather than through the
// message's accessors for every sample. Its size follows the message's, whatever the headers say.
class TableView
{
public:
    // Headers and cell values are not copied: the view keeps pointers into the message, so the
    // table must outlive it and stay unmodified while it is in use.
    explicit TableView(const api::Table &table)
        : m_columns(table.columnheaders().data()), m_nc(table.columnheaders_size()), m_rows(table.rowheaders().data()),
          m_nr(table.rowheaders_size())
    {
        m_cells.reserve(size_t(table.rows_size()));
        for (const api::TableRow &row : table.rows())
            m_cells.emplace_back(row.columns().data(), row.columns_size());
    }

    // Cell (r, c), or 0 when the message has no such cell.
    double cell(int row, int column) const
    {
        if (row < 0 || size_t(row) >= m_cells.size())
            return 0.0;
        const auto &[values, count] = m_cells[size_t(row)];
        return column >= 0 && column < count ? values[column] : 0.0;
    }

    double lookup(double columnValue, double rowValue) const;

private:
    const double *m_columns;
    int m_nc;
    const double *m_rows;
    int m_nr;
    // One pointer and length per row, since a row may hold fewer cells than there are column
    // headers; cell() checks against that length.
    std::vector<std::pair<const double *, int>> m_cells;
};

// Interpolates along the columns in the two rows around rowValue, then between those two results.
// With column headers 0, 10, row headers 0, 100 and rows {0, 10} and {20, 30}, column 5 and row 50
// give 5 and 25, and then 15.
double TableView::lookup(double columnValue, double rowValue) const
{
    if (m_nc == 0 || m_nr == 0 || m_cells.empty())
        return 0.0;
    // Values beyond the headers are held at the edge rather than extrapolated: with headers from 0
    // to 10, a column value of 14 is looked up as 10.
    const double a = clampToRange(columnValue, m_columns[0], m_columns[m_nc - 1]);
    const double b = clampToRange(rowValue, m_rows[0], m_rows[m_nr - 1]);
    if (m_nc == 1 && m_nr == 1)
        return cell(0, 0);
    const int i = tables::findInterval(b, m_rows, m_nr);
    // With two or more headers findInterval stops at the last but one, so i + 1 exists; the min
    // matters for a single header, where both indexes stay 0.
    const int i2 = std::min(i + 1, m_nr - 1);
    const int j = tables::findInterval(a, m_columns, m_nc);
    const int j2 = std::min(j + 1, m_nc - 1);
    // A single header leaves nothing to interpolate along its axis, so the table becomes a curve
    // over the other one.
    if (m_nc == 1)
        return interpolate(m_rows[i], cell(i, 0), m_rows[i2], cell(i2, 0), b);
    if (m_nr == 1)
        return interpolate(m_columns[j], cell(0, j), m_columns[j2], cell(0, j2), a);
    const double upper = interpolate(m_columns[j], cell(i, j), m_columns[j2], cell(i, j2), a);
    const double lower = interpolate(m_columns[j], cell(i2, j), m_columns[j2], cell(i2, j2), a);
    return interpolate(m_rows[i], upper, m_rows[i2], lower, b);
}

// Two points are enough, because sampleSeries holds the edge values outside them and both values
// are equal. They also put the log's start and end into the time base. A log of zero length gets
// one point, so no time is repeated.
QList<ChannelSeriesPoint> constantSeries(const LogFile *logFile, double value)
{
    const auto start = double(logFile->startTime());
    const auto end = double(logFile->endTime());
    QList<ChannelSeriesPoint> series{{start, value}};
    if (start < end)
        series.append({end, value});
    return series;
}

// Copies the samples up to the log's end time, that time included. The list is empty for a channel
// without a series as well as for one without samples in the span, which lets the caller try its
// next source.
QList<ChannelSeriesPoint> logSamples(LogFile *logFile, KavoriId id)
{
    QList<ChannelSeriesPoint> points;
    const ChannelSeries *series = logFile->series().series(id);
    if (!series)
        return points;
    const auto start = double(logFile->startTime());
    const auto end = double(logFile->endTime());
    const qsizetype count = series->sampleCount();
    const QList<double> &times = *series->times;
    qsizetype i = LogSeriesStore::lowerBoundIndex(*series, start);
    for (; i < count && times[i] <= end; ++i)
        points.append({times[i], series->values[i]});
    return points;
}

// The first source that has data wins; `found` is false only when none has. Channel 0 is a fixed
// axis and counts as found.
QList<ChannelSeriesPoint> fetchAxisSeries(KavoriId::Raw channelId, LogFile *logFile, const ChannelSeriesMap &working,
                                          const ChannelConstantOverrides &constantOverrides, bool &found)
{
    found = true;
    if (channelId == 0)
        return {};
    const KavoriId id(channelId);
    // An override beats recorded data. After it come the working channels, with the outputs of
    // tables already computed, then the log's samples, and last the log's own constants.
    if (const auto it = constantOverrides.constFind(id); it != constantOverrides.cend())
        return constantSeries(logFile, it.value());
    // An empty working entry, such as a table output without points, does not end the search.
    if (const auto it = working.constFind(id); it != working.cend() && !it->isEmpty())
        return it.value();
    if (logFile->channelIds().contains(id)) {
        QList<ChannelSeriesPoint> samples = logSamples(logFile, id);
        if (!samples.isEmpty())
            return samples;
    }
    if (const auto it = logFile->constants().constFind(id); it != logFile->constants().cend())
        return constantSeries(logFile, it.value());
    found = false;
    return {};
}

// Evenly spaced times for a table whose axes supply none, as when both are channel 0. The start is
// included and the end is not: were the step 100, a log from 0 to 250 would give ceil(2.5) = 3
// times, 0, 100 and 200.
std::vector<double> fallbackTimeBase(const LogFile *logFile, const QString &name)
{
    std::vector<double> times;
    const auto start = double(logFile->startTime());
    const auto end = double(logFile->endTime());
    if (!(end > start))
        return times;
    double steps = std::ceil((end - start) / PellarisTablesEvaluator::fallbackTimeStep);
    if (steps > double(PellarisTablesEvaluator::maxFallbackTimeBasePoints)) {
        qCWarning(lcTables).noquote() << name << "- time base of" << qint64(steps) << "points cut to"
                                      << PellarisTablesEvaluator::maxFallbackTimeBasePoints;
        // The step is not widened to fit, so after a cut the times cover only the first part of
        // the log.
        steps = double(PellarisTablesEvaluator::maxFallbackTimeBasePoints);
    }
    times.reserve(size_t(steps));
    for (qint64 i = 0; i < qint64(steps); ++i) {
        const double t = start + double(i) * PellarisTablesEvaluator::fallbackTimeStep;
        if (!(t < end))
            break;
        times.push_back(t);
    }
    return times;
}

} // namespace

namespace tables {

// Returns the index of the header that starts the interval holding x, at most count - 2 so that a
// right neighbour exists. For ascending headers 0, 10, 20, x = 10 gives 1, and so does x = 20.
int findInterval(double x, const double *headers, int count)
{
    if (count <= 1)
        return 0;
    int k = 0;
    while (k > 0 && x < headers[k])
        --k;
    while (k < count - 2 && x >= headers[k + 1])
        ++k;
    return k;
}

// Builds a view for a single lookup; evaluateTable keeps one view for all its samples instead.
double lookupTable(const api::Table &table, double columnValue, double rowValue)
{
    return TableView(table).lookup(columnValue, rowValue);
}

// Value of the series at t, held flat before the first and after the last point. The cursor
// belongs to one series and carries the last position from call to call, so rising times need
// little searching. An empty series gives NaN, which evaluateTable skips.
double sampleSeries(const QList<ChannelSeriesPoint> &series, double t, qsizetype &cursor, bool interpolated)
{
    if (series.isEmpty())
        return std::nan("");
    if (t <= series.first().x)
        return series.first().y;
    if (t >= series.last().x)
        return series.last().y;
    // The search only goes forward from the cursor, so a cursor out of range or already past t has
    // to start again from the front.
    if (cursor < 0 || cursor >= series.size() || (cursor > 0 && t < series[cursor].x))
        cursor = 0;
    // A sweep mostly moves on by a point or two: look there before bisecting the rest.
    auto q = series.cbegin() + cursor;
    const auto nearEnd = std::min(q + 3, series.cend());
    if (q->x <= t) {
        while (q != nearEnd && !(t < q->x))
            ++q;
    }
    // None of the three points looked at lies after t, or the cursor's own point is not at or
    // before t, so the rest is bisected. Both searches want the first point later than t.
    if (q == nearEnd || q == series.cbegin() + cursor)
        q = std::upper_bound(series.cbegin() + cursor, series.cend(), t,
                             [](double time, const ChannelSeriesPoint &p) { return time < p.x; });
    // Only a series out of time order (or with NaN times) can put q at either end.
    if (q == series.cend())
        return series.last().y;
    if (q == series.cbegin())
        return series.first().y;
    const auto before = q - 1;
    // The point at or before t is kept, not the one after it, because the next time may fall into
    // the same interval.
    cursor = before - series.cbegin();
    // Without interpolation the earlier value holds until the next point: between (10, 1) and (20,
    // 3), t = 15 gives 1 here and 2 when interpolated.
    if (!interpolated)
        return before->y;
    return interpolate(before->x, before->y, q->x, q->y, t);
}

// Every distinct time at which either axis has a point: 0, 10, 20 and 10, 15 give 0, 10, 15, 20. A
// fixed axis has an empty series and adds nothing.
std::vector<double> buildTimeBase(const QList<ChannelSeriesPoint> &columnSeries,
                                  const QList<ChannelSeriesPoint> &rowSeries)
{
    auto timesOf = [](const QList<ChannelSeriesPoint> &series) {
        std::vector<double> times;
        times.reserve(size_t(series.size()));
        // NaN is the one value not equal to itself. It has to go first, since sorting and merging
        // need a consistent order.
        for (const ChannelSeriesPoint &p : series)
            if (p.x == p.x)
                times.push_back(p.x);
        return times;
    };
    std::vector<double> columnTimes = timesOf(columnSeries);
    std::vector<double> rowTimes = timesOf(rowSeries);
    std::vector<double> times;
    // Series come in time order, so merging gives the sorted union without a sort.
    if (std::is_sorted(columnTimes.begin(), columnTimes.end()) && std::is_sorted(rowTimes.begin(), rowTimes.end())) {
        times.resize(columnTimes.size() + rowTimes.size());
        std::merge(columnTimes.begin(), columnTimes.end(), rowTimes.begin(), rowTimes.end(), times.begin());
    } else {
        times = std::move(columnTimes);
        times.insert(times.end(), rowTimes.begin(), rowTimes.end());
        std::sort(times.begin(), times.end());
    }
    // std::unique drops only neighbouring duplicates, so the times must be in order by now.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

} // namespace tables

PellarisTablesEvaluator::PellarisTablesEvaluator(QObject *parent, LogChannelRegistry *registry)
    : QObject(parent), m_registry(registry)
{ }

// Returns true only when a new config was taken over. Unchanged bytes and a failed parse both give
// false and leave tables and revisions as they were. Empty bytes are not parsed and stand for a
// config without tables.
bool PellarisTablesEvaluator::setTableConfig(const QByteArray &bytes)
{
    if (bytes == m_configBytes) {
        qCDebug(lcTables) << "setTableConfig: config unchanged, skip rebuild";
        return false;
    }
    api::TableChannels parsed;
    if (!bytes.isEmpty() && !parsed.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        qCWarning(lcTables).nospace() << "failed to parse table config (" << bytes.size() << " bytes)";
        return false;
    }
    // Taken before markChangedTables clears m_definitions, as the comparison needs the previous
    // state.
    const QMap<KavoriId::Raw, QByteArray> oldDefinitions = m_definitions;
    m_configBytes = bytes;
    m_tableChannels = std::move(parsed);
    rebuildTables();
    markChangedTables(oldDefinitions);
    qCDebug(lcTables) << "setTableConfig:" << m_tables.size() << "table(s)," << m_dirtyOutputs.size() << "dirty";
    return true;
}

// Every channel gets an entry, but only a usable one becomes valid and is serialized; the
// evaluation and query methods pass over the others.
void PellarisTablesEvaluator::rebuildTables()
{
    m_tables.clear();
    for (const api::TableChannel &channel : m_tableChannels.tablechannels()) {
        CompiledTable table;
        table.channel = channel;
        table.outputId = channel.outputchannelid();
        table.name = QString::fromStdString(channel.name());
        if (channel.has_table()) {
            const api::Table &t = channel.table();
            table.rowChannelId = t.rowchannelid();
            table.columnChannelId = t.columnchannelid();
            // A wildcard names many channels, so there is no single series to read or write.
            if (isWildcard(table.outputId) || isWildcard(table.rowChannelId) || isWildcard(table.columnChannelId)) {
                qCDebug(lcTables).noquote() << "skipping wildcard table" << table.name;
            } else if (table.outputId != 0 && t.rows_size() > 0
                       && (t.columnheaders_size() > 0 || t.rowheaders_size() > 0)) {
                table.valid = true;
                const std::string bytes = channel.SerializeAsString();
                table.serialized = QByteArray(bytes.data(), qsizetype(bytes.size()));
            }
        }
        m_tables.append(std::move(table));
    }
}

// Compares serialized definitions, so any edit that changes a table's bytes, its name included,
// makes it dirty. A table that turned invalid has empty bytes and differs too. Removed tables drop
// out of m_definitions and count as new if they return.
void PellarisTablesEvaluator::markChangedTables(const QMap<KavoriId::Raw, QByteArray> &oldDefinitions)
{
    m_dirtyOutputs.clear();
    m_definitions = {};
    for (const CompiledTable &table : std::as_const(m_tables)) {
        if (table.outputId == 0)
            continue;
        m_definitions.insert(table.outputId, table.serialized);
        const auto old = oldDefinitions.constFind(table.outputId);
        if (old == oldDefinitions.cend() || old.value() != table.serialized)
            markDirty(table.outputId);
    }
}

// The counter is shared by all outputs and only rises, so series remembered under an earlier
// revision stop matching in canReuse.
void PellarisTablesEvaluator::markDirty(KavoriId::Raw outputId)
{
    m_dirtyOutputs.insert(KavoriId(outputId));
    m_revisions.insert(outputId, ++m_revisionCounter);
}

// Forces evaluation although the definitions are the same. The new revisions do this; canReuse
// does not look at m_dirtyOutputs.
void PellarisTablesEvaluator::markAllTablesDirty()
{
    m_dirtyOutputs.clear();
    for (const CompiledTable &table : std::as_const(m_tables))
        if (table.valid)
            markDirty(table.outputId);
}

// A previous series qualifies only if this evaluator produced it for the same log, at the table's
// current revision. It is recognised by its data pointer: unmodified QList copies share one
// buffer, while a copy that was changed has detached to another.
bool PellarisTablesEvaluator::canReuse(const LogFile *logFile, const CompiledTable &table,
                                       const QList<ChannelSeriesPoint> &previous) const
{
    // Empty results are never remembered, so a table that yields no points is evaluated on every
    // run.
    if (previous.isEmpty())
        return false;
    const auto log = m_produced.constFind(logFile);
    if (log == m_produced.cend())
        return false;
    const auto produced = log->constFind(table.outputId);
    return produced != log->cend() && produced->revision == m_revisions.value(table.outputId)
        && produced->series.contains(previous.constData());
}

// Applies the same test as computeTables, so given the same previous outputs and no changes in
// between, it names the tables that call will evaluate.
QSet<KavoriId> PellarisTablesEvaluator::staleOutputIds(const LogFile *logFile,
                                                       const ChannelSeriesMap &previousOutputs) const
{
    QSet<KavoriId> stale;
    for (const CompiledTable &table : std::as_const(m_tables)) {
        if (table.valid && !canReuse(logFile, table, previousOutputs.value(KavoriId(table.outputId))))
            stale.insert(KavoriId(table.outputId));
    }
    return stale;
}

// Stores just the buffer's address for comparison; the series itself stays with the callers.
void PellarisTablesEvaluator::rememberProduced(LogFile *logFile, const CompiledTable &table,
                                               const QList<ChannelSeriesPoint> &series)
{
    // The map is keyed by the log's address, so the entry must go when the log does, or a later
    // log at that address would inherit it. The check keeps it to one connection per entry.
    if (!m_produced.contains(logFile))
        connect(logFile, &QObject::destroyed, this, [this, logFile] { m_produced.remove(logFile); });
    Produced &produced = m_produced[logFile][table.outputId];
    const quint64 revision = m_revisions.value(table.outputId);
    // Buffers from an older revision can no longer be reused, so the list starts afresh, even when
    // the new series is empty.
    if (produced.revision != revision)
        produced = Produced{revision, {}};
    if (series.isEmpty())
        return;
    if (produced.series.size() >= maxProducedPerOutput)
        produced.series.removeFirst();
    produced.series.append(series.constData());
}

// Config order matters: a table that reads another's output sees this run's result only if it
// comes later. evaluatedIds receives the tables that were not reused, including those that gave no
// output.
ChannelSeriesMap PellarisTablesEvaluator::computeTables(LogFile *logFile, const ChannelSeriesMap *previousOutputs,
                                                        const ChannelSeriesMap &availableChannels,
                                                        const ChannelConstantOverrides &constantOverrides,
                                                        QSet<KavoriId> *evaluatedIds)
{
    if (evaluatedIds)
        evaluatedIds->clear();
    ChannelSeriesMap result;
    if (!logFile) {
        qCDebug(lcTables) << "compute skipped - no log file";
        return result;
    }
    if (m_tables.isEmpty())
        return result;
    const bool incremental = previousOutputs && !previousOutputs->isEmpty();
    // A working copy, so that outputs can be added without changing the caller's map.
    ChannelSeriesMap working = availableChannels;
    int reused = 0;
    int evaluated = 0;
    for (const CompiledTable &table : std::as_const(m_tables)) {
        if (!table.valid)
            continue;
        const KavoriId output(table.outputId);
        if (incremental) {
            const QList<ChannelSeriesPoint> previous = previousOutputs->value(output);
            if (canReuse(logFile, table, previous)) {
                result.insert(output, previous);
                // Reused series must be published as well, or later tables would miss this input.
                working.insert(output, previous);
                ++reused;
                continue;
            }
        }
        evaluateTable(table, logFile, working, constantOverrides, result);
        // There is no entry when an axis had no data or no times were found; an entry with an
        // empty series means that every sample was skipped.
        const auto produced = result.constFind(output);
        if (produced != result.cend()) {
            working.insert(output, produced.value());
            rememberProduced(logFile, table, produced.value());
        }
        ++evaluated;
        if (evaluatedIds)
            evaluatedIds->insert(output);
        qCDebug(lcTables).nospace() << qUtf8Printable(table.name) << " -> output " << table.outputId << ": "
                                    << (produced != result.cend() ? produced->size() : 0) << " point(s)";
    }
    if (incremental)
        qCDebug(lcTables) << "incremental compute: reused" << reused << ", evaluated" << evaluated;
    return result;
}

// Adds or replaces the table's entry in result. It returns before touching result when an axis has
// no source or there are no times.
void PellarisTablesEvaluator::evaluateTable(const CompiledTable &table, LogFile *logFile,
                                            const ChannelSeriesMap &working,
                                            const ChannelConstantOverrides &constantOverrides,
                                            ChannelSeriesMap &result) const
{
    if (!table.valid || !logFile || !table.channel.has_table())
        return;
    bool rowFound = false;
    bool columnFound = false;
    const QList<ChannelSeriesPoint> rowSeries = fetchAxisSeries(table.rowChannelId, logFile, working, constantOverrides,
                                                                rowFound);
    const QList<ChannelSeriesPoint> columnSeries = fetchAxisSeries(table.columnChannelId, logFile, working,
                                                                   constantOverrides, columnFound);
    if (!rowFound) {
        qCDebug(lcTables).noquote() << "eval skipped for" << table.name << "- row axis" << table.rowChannelId
                                    << "has no data";
        return;
    }
    if (!columnFound) {
        qCDebug(lcTables).noquote() << "eval skipped for" << table.name << "- column axis" << table.columnChannelId
                                    << "has no data";
        return;
    }
    std::vector<double> times = tables::buildTimeBase(columnSeries, rowSeries);
    if (times.empty())
        times = fallbackTimeBase(logFile, table.name);
    if (times.empty())
        return;

    const api::Table &t = table.channel.table();
    const TableView view(t);
    const bool rowInterpolates = axisInterpolates(table.rowChannelId);
    const bool columnInterpolates = axisInterpolates(table.columnChannelId);
    // An axis with channel 0 stays at its first header, so with row headers 20 and 40 the lookup
    // uses the row for 20 throughout.
    const double fixedRow = t.rowheaders_size() > 0 ? t.rowheaders(0) : 0.0;
    const double fixedColumn = t.columnheaders_size() > 0 ? t.columnheaders(0) : 0.0;

    QList<ChannelSeriesPoint> &series = result[KavoriId(table.outputId)];
    series.clear();
    series.reserve(qsizetype(times.size()));
    // One cursor per axis, because the two series have different points; the sorted times let both
    // move forward.
    qsizetype rowCursor = 0;
    qsizetype columnCursor = 0;
    for (const double time : times) {
        const double row = table.rowChannelId ? tables::sampleSeries(rowSeries, time, rowCursor, rowInterpolates)
                                              : fixedRow;
        const double column = table.columnChannelId
            ? tables::sampleSeries(columnSeries, time, columnCursor, columnInterpolates)
            : fixedColumn;
        // The self-comparison catches NaN. Such a time is left out of the output instead of being
        // stored as NaN.
        if (row != row || column != column)
            continue;
        const double value = view.lookup(column, row);
        if (value == value)
            series.append({time, value});
    }
}

const ChannelIdToProperties *PellarisTablesEvaluator::registryProperties() const
{
    // The worker-side channel registry is not part of this build yet: until it is, every channel
    // counts as one the registry does not know.
    return nullptr;
}

// A channel without known properties is interpolated; only a known one can ask for its last value
// to be held.
bool PellarisTablesEvaluator::axisInterpolates(KavoriId::Raw channelId) const
{
    const ChannelIdToProperties *properties = registryProperties();
    if (!properties)
        return true;
    const auto it = properties->constFind(KavoriId(channelId));
    return it == properties->cend() || it->interpolate;
}

// Lists valid tables in config order, or nothing without a registry. Properties the registry knows
// take precedence over the defaults built here.
QList<std::pair<ChannelProperties, KavoriId>> PellarisTablesEvaluator::tableChannelProperties() const
{
    QList<std::pair<ChannelProperties, KavoriId>> list;
    if (!m_registry)
        return list;
    const ChannelIdToProperties *properties = registryProperties();
    for (const CompiledTable &table : m_tables) {
        if (!table.valid)
            continue;
        const KavoriId id(table.outputId);
        if (properties && properties->contains(id)) {
            list.append({properties->value(id), id});
            continue;
        }
        ChannelProperties defaults;
        // An unnamed table with output 12 is listed as "Table 12".
        defaults.name = table.name.isEmpty() ? QStringLiteral("Table %1").arg(table.outputId) : table.name;
        list.append({defaults, id});
    }
    return list;
}

// Direct inputs only: if a requested table reads another table's output, that output is returned
// but not the other table's own axes. A null or empty request gives an empty set, not the inputs
// of all tables.
QSet<KavoriId> PellarisTablesEvaluator::axisInputsOf(const QSet<KavoriId> *requested) const
{
    QSet<KavoriId> inputs;
    if (!requested || requested->isEmpty())
        return inputs;
    for (const CompiledTable &table : m_tables) {
        if (!table.valid || !requested->contains(KavoriId(table.outputId)))
            continue;
        // Channel 0 is a fixed axis and needs no data, so it is not reported as an input.
        if (table.rowChannelId)
            inputs.insert(KavoriId(table.rowChannelId));
        if (table.columnChannelId)
            inputs.insert(KavoriId(table.columnChannelId));
    }
    return inputs;
}
