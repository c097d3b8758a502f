#pragma once

#include "channelproperties.h"
#include "channelseriesmap.h"
#include "kavoriid.h"

#include "messages.pb.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

class LogChannelRegistry;
class LogFile;

// One configured table channel and whether it can be evaluated.
struct CompiledTable
{
    api::TableChannel channel;
    KavoriId::Raw outputId = 0;
    KavoriId::Raw rowChannelId = 0;
    KavoriId::Raw columnChannelId = 0;
    bool valid = false;
    QByteArray serialized;
    QString name;
};

// Computes the table channels of a log: each output is a one- or two-dimensional table looked up
// along its row and column axis channels, sample by sample. Lives on the worker thread as a
// child of the maths evaluator, which hands it the table configuration and asks for the outputs.
class PellarisTablesEvaluator : public QObject
{
    Q_OBJECT

public:
    explicit PellarisTablesEvaluator(QObject *parent = nullptr, LogChannelRegistry *registry = nullptr);

    bool setTableConfig(const QByteArray &bytes);
    ChannelSeriesMap computeTables(LogFile *logFile, const ChannelSeriesMap *previousOutputs,
                                   const ChannelSeriesMap &availableChannels,
                                   const ChannelConstantOverrides &constantOverrides,
                                   QSet<KavoriId> *evaluatedIds = nullptr);
    void markAllTablesDirty();
    QSet<KavoriId> dirtyOutputs() const { return m_dirtyOutputs; }
    // The maths evaluator empties the set once it has nothing left to compute; whether a log's
    // previous output is reused does not depend on it (see computeTables).
    void clearDirtyOutputs() { m_dirtyOutputs.clear(); }
    // The outputs of valid tables whose series in `previousOutputs` this log cannot reuse:
    // never computed for it, computed before their definition last changed, or not the series
    // computed for it. The dirty set is shared by every log; this question is per log.
    QSet<KavoriId> staleOutputIds(const LogFile *logFile, const ChannelSeriesMap &previousOutputs) const;
    QList<std::pair<ChannelProperties, KavoriId>> tableChannelProperties() const;
    QSet<KavoriId> axisInputsOf(const QSet<KavoriId> *requested) const;

    const QList<CompiledTable> &tables() const { return m_tables; }

    // A table without axis channels is sampled every 10 ms over the whole log; a log whose time
    // stamps span more than this many steps (about 28 hours) is cut there with a warning, so one
    // bogus time stamp cannot make a table allocate gigabytes.
    static constexpr qint64 maxFallbackTimeBasePoints = 10'000'000;
    static constexpr double fallbackTimeStep = 10000.0;

private:
    void rebuildTables();
    void markChangedTables(const QMap<KavoriId::Raw, QByteArray> &oldDefinitions);
    void markDirty(KavoriId::Raw outputId);
    bool canReuse(const LogFile *logFile, const CompiledTable &table, const QList<ChannelSeriesPoint> &previous) const;
    void rememberProduced(LogFile *logFile, const CompiledTable &table, const QList<ChannelSeriesPoint> &series);
    void evaluateTable(const CompiledTable &table, LogFile *logFile, const ChannelSeriesMap &working,
                       const ChannelConstantOverrides &constantOverrides, ChannelSeriesMap &result) const;
    bool axisInterpolates(KavoriId::Raw channelId) const;
    const ChannelIdToProperties *registryProperties() const;

    LogChannelRegistry *m_registry = nullptr;
    api::TableChannels m_tableChannels;
    QByteArray m_configBytes;
    QList<CompiledTable> m_tables;
    QMap<KavoriId::Raw, QByteArray> m_definitions;
    QSet<KavoriId> m_dirtyOutputs;

    // Every change of an output's definition (or a mark of all) gives it a new revision. For each
    // log the evaluator remembers which series it produced at which revision, so a previous output
    // is reused only when it is one of those series at the current revision: an edit reaches every
    // open log and every lap, whichever is computed first. Outputs are shared values that callers
    // replace rather than change in place, so a series that keeps its data is unchanged.
    struct Produced
    {
        quint64 revision = 0;
        QList<const ChannelSeriesPoint *> series;
    };
    quint64 m_revisionCounter = 0;
    QHash<KavoriId::Raw, quint64> m_revisions;
    QHash<const LogFile *, QHash<KavoriId::Raw, Produced>> m_produced;
};

// Table lookup and axis sampling, shared with the tests.
namespace tables {
int findInterval(double x, const double *headers, int count);
double lookupTable(const api::Table &table, double columnValue, double rowValue);
// The value of the series at t; `cursor` carries the position from one call to the next.
double sampleSeries(const QList<ChannelSeriesPoint> &series, double t, qsizetype &cursor, bool interpolated);
// The merged, sorted times of both axes without NaN and duplicates.
std::vector<double> buildTimeBase(const QList<ChannelSeriesPoint> &columnSeries,
                                  const QList<ChannelSeriesPoint> &rowSeries);
} // namespace tables
