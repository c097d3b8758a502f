/*
 * Fills one pane's lap table in two steps, with the data source's answer between them. refresh()
 * runs on each connected change: it lists the laps of the files shown, builds rows without
 * statistics, sets them aside with the column names and settings, and sends a numbered request.
 * onLapMatrixBarsReady() takes only the answer that carries this presenter's id and latest number,
 * computes the statistics in parallel, marks the best lap and hands the result to the model. Rows
 * and columns must keep the order of the request, since cells are matched by position alone.
 */
#include "lapmatrixpresenter.h"

#include "channelproperties.h"
#include "logsdatapresenter.h"
#include "plotpresenter.h"
#include "propertysetter.h"
#include "racemilestonegenerator.h"
#include "recordorder.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Panes are rebuilt on every workspace reload, so a new presenter may live at a freed address
// whose predecessor still has a request on its way: numbering every request of the process from
// one counter keeps that answer from matching the newcomer.
std::atomic<int> g_lastGeneration{0};

int nextGeneration()
{
    // The first number handed out is 1, so the 0 that a presenter holds before its first refresh()
    // matches no answer.
    return ++g_lastGeneration;
}

} // namespace

LapMatrixPresenter::LapMatrixPresenter(PlotPresenter *plotPresenter, QObject *parent)
    : QObject(parent), m_plotPresenter(plotPresenter), m_model(new LapMatrixModel(this))
{
    // QML hands the data source in by its pointer type.
    static const int registered = qRegisterMetaType<LogsDataPresenter *>();
    Q_UNUSED(registered);
}

LapMatrixPresenter::~LapMatrixPresenter()
{
    m_pendingRows.clear();
    m_pendingChannelNames.clear();
    m_pendingColumnSettings.clear();
    // Deleted here, the model goes while the presenter's members still exist; left to the QObject
    // parent it would outlive them. Deletion also takes it off the child list, so it is not freed
    // twice.
    delete m_model;
    m_model = nullptr;
}

LogsDataPresenter *LapMatrixPresenter::dataSource() const
{
    return m_dataSource;
}

bool LapMatrixPresenter::set_displayMode(int displayMode)
{
    return assignAndNotify(this, m_displayMode, displayMode, &LapMatrixPresenter::displayModeChanged);
}

bool LapMatrixPresenter::set_isLoading(bool isLoading)
{
    return assignAndNotify(this, m_isLoading, isLoading, &LapMatrixPresenter::isLoadingChanged);
}

void LapMatrixPresenter::sortByColumn(int column, bool ascending)
{
    m_model->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void LapMatrixPresenter::clearSort()
{
    m_model->clearSort();
}

void LapMatrixPresenter::setDataSource(LogsDataPresenter *ldp)
{
    if (ldp == m_dataSource)
        return;
    // m_dataSource is a QPointer: once the old source is destroyed it is null, Qt has already
    // dropped that source's connections, and this block is skipped.
    if (m_dataSource) {
        disconnect(m_dataSource, nullptr, this, nullptr);
        if (m_channelSettingsConnection)
            disconnect(m_channelSettingsConnection);
    }
    m_dataSource = ldp;
    if (ldp) {
        // After such a skipped block the plot presenter's connection still stands; testing it
        // keeps one settings change from calling refresh() twice.
        if (m_plotPresenter && !m_channelSettingsConnection)
            m_channelSettingsConnection = connect(m_plotPresenter, &PlotPresenter::channelSettingsChanged, this,
                                                  &LapMatrixPresenter::refresh);
        connect(ldp, &LogsDataPresenter::raceMilestonesChanged, this, &LapMatrixPresenter::refresh);
        // The rows are those of each log's own milestones.
        connect(ldp, &LogsDataPresenter::fileRaceMilestonesChanged, this, &LapMatrixPresenter::refresh);
        connect(ldp, &LogsDataPresenter::logOpenChanged, this, &LapMatrixPresenter::refresh);
        connect(ldp, &LogsDataPresenter::sectionCountChanged, this, &LapMatrixPresenter::refresh);
        connect(ldp, &LogsDataPresenter::selectedLapMarkersChanged, this, &LapMatrixPresenter::refresh);
        // The cells are in the channels' display units and the columns carry their names.
        connect(ldp, &LogsDataPresenter::channelPropertiesChanged, this, &LapMatrixPresenter::refresh);
        connect(ldp, &LogsDataPresenter::lapMatrixBarsReady, this, &LapMatrixPresenter::onLapMatrixBarsReady);
    }
    refresh();
}

// Lists the laps of each shown file once, reference section first. With file A in sections 0 and 2
// and file B in section 1, the result is (A,0), (A,1) and so on, then (B,0) and so on. The caller
// must have checked m_dataSource.
QList<LapIdentifier> LapMatrixPresenter::collectLapIds(QMap<QString, QString> &labels) const
{
    const QMap<int, LapIdentifier> &sections = m_dataSource->sectionLapIds();
    const int sectionCount = m_dataSource->sectionCount();
    for (int i = 0; i < sectionCount; ++i) {
        const auto lap = sections.constFind(i);
        if (lap == sections.cend() || lap->first.isEmpty())
            continue;
        // Keyed by file, so for a file in several sections the last of them decides the label.
        // Sections from 3 on give an empty name, which buildRows() leaves off.
        labels[lap->first] = i == 0 ? m_dataSource->referenceSectorName()
            : i == 1                ? m_dataSource->firstOverlaySectorName()
            : i == 2                ? m_dataSource->secondOverlaySectorName()
                                    : QString();
    }

    QStringList files;
    const auto take = [&](int section) {
        const auto lap = sections.constFind(section);
        if (lap != sections.cend() && !lap->first.isEmpty() && !files.contains(lap->first))
            files.append(lap->first);
    };
    take(0);
    for (int i = 1; i < sectionCount; ++i)
        take(i);

    QList<LapIdentifier> lapIds;
    for (const QString &file : std::as_const(files)) {
        int number = 0;
        for (const RaceMilestoneInformation &milestone : m_dataSource->raceMilestonesForFile(file)) {
            // Laps are numbered from 0 by counting lapStart milestones alone; other types take no
            // number.
            if (milestone.type == MilestoneType::lapStart)
                lapIds.append({file, number++});
        }
    }
    return lapIds;
}

QList<LapMatrixRow> LapMatrixPresenter::buildRows(const QList<LapIdentifier> &lapIds,
                                                  const QMap<QString, QString> &labels, qsizetype channelCount) const
{
    QList<LapMatrixRow> rows;
    rows.reserve(lapIds.size());
    QString milestonesFile;
    QList<RaceMilestoneInformation> milestones;
    for (const LapIdentifier &lapId : lapIds) {
        // collectLapIds() keeps the laps of a file together, so the milestones are fetched once
        // per file rather than once per lap. The isEmpty() test makes the first lap fetch them in
        // any case.
        if (lapId.first != milestonesFile || rows.isEmpty()) {
            milestonesFile = lapId.first;
            milestones = m_dataSource->raceMilestonesForFile(milestonesFile);
        }
        LapMatrixRow row;
        row.filePath = lapId.first;
        row.lapNumber = lapId.second;
        row.cells = QList<LapChannelStats>(channelCount);
        row.label = tr("Lap %1").arg(lapId.second);
        if (const std::optional<RaceMilestoneInformation> m = nthLapStartMilestone(milestones, lapId.second)) {
            if (m->lapType == MilestoneLapType::in || m->lapType == MilestoneLapType::out) {
                row.label = m->lapType == MilestoneLapType::in ? tr("In") : tr("Out");
                // In and out laps keep their time but neither compete for the best lap nor get a
                // delta in markBestLap().
                row.countsForBest = false;
            }
            // Times are in microseconds: a start of 10'000'000 and an end of 101'500'000 give 91.5
            // seconds. The duration serves only when an end is NaN, and not in distance mode;
            // failing both, the time stays NaN.
            if (!std::isnan(m->endTime) && !std::isnan(m->startTime))
                row.lapTimeSeconds = (m->endTime - m->startTime) / 1'000'000.0;
            else if (!std::isnan(m->duration) && !m_dataSource->isDistanceMode())
                row.lapTimeSeconds = m->duration / 1'000'000.0;
        }
        const QString section = labels.value(lapId.first);
        if (m_dataSource->sectionCount() > 1 && !section.isEmpty())
            row.label += QStringLiteral(" (%1)").arg(section);
        rows.append(row);
    }
    return rows;
}

QList<LapMatrixColumnSettings> LapMatrixPresenter::buildColumnSettings() const
{
    // Walks channelSettings() in the order refresh() uses for its channels, so entry i of both
    // lists is the same column.
    QList<LapMatrixColumnSettings> settings;
    for (const PlotChannelSettings &entry : m_plotPresenter->channelSettings()) {
        LapMatrixColumnSettings column;
        column.minMaxOverride = entry.minMaxOverride;
        column.minOverride = entry.minOverride;
        column.maxOverride = entry.maxOverride;
        column.lapStatMode = entry.lapStatMode;
        for (const PlotColorPoint &point : entry.colorPoints)
            column.colorPoints.append({point.value, QColor::fromString(point.color)});
        settings.append(column);
    }
    return settings;
}

void LapMatrixPresenter::refresh()
{
    if (!m_dataSource || !m_plotPresenter)
        return;

    QList<KavoriId> channels;
    QStringList names;
    const ChannelIdToProperties properties = m_dataSource->channelProperties();
    for (const PlotChannelSettings &entry : m_plotPresenter->channelSettings()) {
        const KavoriId id(entry.channelID);
        channels.append(id);
        const auto property = properties.constFind(id);
        // A channel without known properties still gets a column, headed by its raw id, so the
        // names keep step with the channels.
        names.append(property != properties.cend() ? property->name : QString::number(entry.channelID));
    }

    QMap<QString, QString> labels;
    const QList<LapIdentifier> lapIds = collectLapIds(labels);
    QList<LapMatrixRow> rows = buildRows(lapIds, labels, channels.size());
    QList<LapMatrixColumnSettings> settings = buildColumnSettings();
    qDebug() << "[LapMatrix] refresh(): channels=" << channels.size() << "allLapIds=" << lapIds.size();

    // A new number either way: a table the user emptied must not be refilled by an answer to an
    // older request still on its way.
    m_generation = nextGeneration();
    if (!lapIds.isEmpty() && !channels.isEmpty()) {
        qDebug() << "[LapMatrix] refresh(): firing request gen=" << m_generation;
        // Stored before the request goes out, so the slot finds them however soon it runs. A later
        // refresh() replaces them, and the older answer is then dropped by its number.
        m_pendingRows = std::move(rows);
        m_pendingChannelNames = names;
        m_pendingColumnSettings = std::move(settings);
        set_isLoading(true);
        m_dataSource->requestLapMatrixBars(channels, lapIds, m_generation, reinterpret_cast<quintptr>(this));
        return;
    }
    qDebug() << "[LapMatrix] refresh(): empty laps or channels, clearing model";
    m_pendingRows.clear();
    m_pendingChannelNames.clear();
    m_pendingColumnSettings.clear();
    // An earlier request may have raised the flag, and its answer will now be discarded, so it has
    // to be lowered here.
    set_isLoading(false);
    m_model->setColumnSettings(std::move(settings));
    m_model->setChannelNames(std::move(names));
    m_model->setRows({});
}

void LapMatrixPresenter::onLapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                              const QList<QList<Bars>> &bars, int generation, quintptr requesterId)
{
    qDebug() << "[LapMatrix] onLapMatrixBarsReady: gen=" << generation << "current=" << m_generation
             << "laps=" << lapIds.size() << "channels=" << channels.size()
             << "bars[0].size=" << (bars.isEmpty() ? -1 : bars.first().size());
    // The source's signal reaches each pane connected to it; the address sent with the request
    // tells whose answer this is.
    if (requesterId != reinterpret_cast<quintptr>(this)) {
        qDebug() << "[LapMatrix] onLapMatrixBarsReady: DISCARDED (wrong instance)";
        return;
    }
    if (generation != m_generation) {
        qDebug() << "[LapMatrix] onLapMatrixBarsReady: DISCARDED (stale)";
        return;
    }

    QList<LapMatrixRow> rows = std::exchange(m_pendingRows, {});
    struct Cell
    {
        int row;
        int channel;
    };
    QList<Cell> cells;
    // Cut to the shorter list, as the columns are below: an answer with fewer laps or channels
    // leaves the remaining cells at NaN instead of reading past an end.
    const qsizetype laps = std::min(rows.size(), bars.size());
    for (qsizetype i = 0; i < laps; ++i) {
        const qsizetype columns = std::min({channels.size(), bars.at(i).size(), rows.at(i).cells.size()});
        for (qsizetype j = 0; j < columns; ++j)
            cells.append({int(i), int(j)});
    }
    // Each cell writes only its own slot, and the call returns when all are done; on the threads
    // the program may use, and on this one alone where it has one CPU.
    QList<LapChannelStats> stats(cells.size());
    forEachIndexInParallel(cells.size(), [&](int64_t k) {
        stats[k] = computeLapChannelStats(bars.at(cells.at(k).row).at(cells.at(k).channel));
    });
    // Copied by this thread once the results are in, so the parallel part never touches the rows,
    // whose implicitly shared lists may detach on writing.
    for (qsizetype k = 0; k < cells.size(); ++k)
        rows[cells.at(k).row].cells[cells.at(k).channel] = stats.at(k);

    markBestLap(rows);
    m_model->setColumnSettings(std::exchange(m_pendingColumnSettings, {}));
    m_model->setChannelNames(m_pendingChannelNames);
    m_model->setRows(std::move(rows));
    set_isLoading(false);
}

LapChannelStats LapMatrixPresenter::computeLapChannelStats(const Bars &bars)
{
    // One buffer per thread, kept between cells: a fresh list for every cell costs more in
    // allocation and first-touch page faults than its sort.
    thread_local std::vector<double> samples;
    samples.clear();
    samples.reserve(4096);
    for (const LogBar &bar : bars) {
        for (const QPointF &point : bar.points()) {
            if (!std::isnan(point.y()))
                samples.push_back(point.y());
        }
    }
    LapChannelStats stats;
    if (samples.empty())
        return stats;
    // Min, max, median and quartiles are then read by position. NaN had to be left out above, as
    // it has no place in the ordering std::sort requires.
    std::sort(samples.begin(), samples.end());
    const int n = int(samples.size());
    stats.min = samples.front();
    stats.max = samples.back();
    // With n = 8 the median is the mean of samples 3 and 4, counted from 0, q1 is sample 2 and q3
    // is sample 6; the quartiles are not interpolated.
    stats.median = n % 2 == 1 ? samples.at(n / 2) : (samples.at(n / 2) + samples.at(n / 2 - 1)) * 0.5;
    stats.q1 = samples.at(n / 4);
    stats.q3 = samples.at((3 * qsizetype(n)) / 4);
    double sum = 0.0;
    for (double v : std::as_const(samples))
        sum += v;
    stats.mean = sum / n;
    double squares = 0.0;
    for (double v : std::as_const(samples))
        squares += (v - stats.mean) * (v - stats.mean);
    // Divided by n, not n - 1: the values 2 and 4 give a deviation of 1.
    stats.stddev = std::sqrt(squares / n);
    stats.population = n;
    // A pool thread keeps no more than a usual lap's buffer after an unusually long one.
    if (samples.capacity() > 65536)
        std::vector<double>().swap(samples);
    return stats;
}

void LapMatrixPresenter::markBestLap(QList<LapMatrixRow> &rows)
{
    const double start = std::numeric_limits<double>::max();
    double best = start;
    for (const LapMatrixRow &row : std::as_const(rows)) {
        if (row.countsForBest && !std::isnan(row.lapTimeSeconds))
            best = std::min(best, row.lapTimeSeconds);
    }
    // No counted lap has a time, so the deltas stay NaN and no row is marked.
    if (!(best < start))
        return;
    for (LapMatrixRow &row : rows) {
        if (!row.countsForBest || std::isnan(row.lapTimeSeconds))
            continue;
        row.deltaSeconds = row.lapTimeSeconds - best;
        // The exact comparison works because `best` is a copy of one of these times. Laps of 92.5,
        // 91.0 and 91.0 get deltas 1.5, 0 and 0, and the last two are both marked best.
        row.isBestLap = row.deltaSeconds == 0.0;
    }
}
