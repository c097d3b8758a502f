#pragma once

#include "channelproperties.h"
#include "channelseriesmap.h"
#include "expressionengine.h"
#include "kavoriid.h"

#include "messages.pb.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <limits>
#include <string>
#include <utility>
#include <vector>

class LogChannelRegistry;
class LogFile;
class PellarisTablesEvaluator;

// One input variable of a maths definition and its running derivative state.
struct MathInputBinding
{
    KavoriId channelId;
    QString name;
    bool generateDerivative = false;
    double previousValue = 0.0;
    double derivative = 0.0;
    double previousTime = std::numeric_limits<double>::quiet_NaN();
    int slot = -1;
    int derivativeSlot = -1;
};

// One compiled maths expression. It is the only owner of its program and of the program's state,
// so it moves but never copies.
struct MathDefinition
{
    MathDefinition() = default;
    ~MathDefinition();
    MathDefinition(const MathDefinition &) = delete;
    MathDefinition &operator=(const MathDefinition &) = delete;
    MathDefinition(MathDefinition &&other) noexcept;
    MathDefinition &operator=(MathDefinition &&other) noexcept;

    void releaseState();

    api::MathExpression expression;
    ExpressionEngine program;
    ExprStateHandle *state = nullptr;
    std::vector<std::string> slotNames;
    std::vector<double> slotValues;
    std::vector<MathInputBinding> inputs;
    KavoriId outputChannelId;
    bool compiled = false;
    QString message;
    QByteArray expressionBytes;
};

using SyntheticChannelList = QList<std::pair<ChannelProperties, KavoriId>>;

// The maths channels of the client configuration in compiled form, on the worker thread. It takes
// in configurations as serialized bytes, compiles them in dependency order, knows which outputs
// changed, and computes the channel series of one open log on demand.
class PellarisMathsEvaluator : public QObject
{
    Q_OBJECT

public:
    PellarisMathsEvaluator(QObject *parent, LogChannelRegistry *registry);
    ~PellarisMathsEvaluator() override;

    // A log time span beyond this many 10 ms steps (about 28 hours) is taken as a bogus time
    // stamp: the grid of an expression without logged inputs is cut there.
    static constexpr qint64 maxDefaultGridPoints = 10'000'000;
    static constexpr double defaultGridStep = 10000.0;

    bool setTableConfig(const QByteArray &bytes);
    QMap<KavoriId::Raw, QString> compileMessages() const { return m_compileMessages; }
    QSet<KavoriId> dirtyMathOutputIds() const { return m_dirtyOutputIds; }
    QSet<KavoriId> dirtyTableOutputIds() const;
    // The outputs whose series in `previousOutputs` this log cannot reuse: never computed for it,
    // computed before their definition last changed, not the series computed for it, or held
    // though no maths definition or table produces them any more.
    QSet<KavoriId> staleMathOutputIds(const LogFile *log, const ChannelSeriesMap &previousOutputs) const;
    QSet<KavoriId> configuredMathOutputIds() const;
    void markAllOutputsDirty();

    void setConstantOverride(KavoriId id, double value);
    void clearConstantOverride(KavoriId id);
    void clearAllConstantOverrides();
    void setConstantOverrides(const QMap<KavoriId, double> &overrides);
    QMap<KavoriId, double> constantOverrides() const { return m_constantOverrides; }

    void publishChannelProperties();
    SyntheticChannelList syntheticChannelProperties() const;
    void clearCompiledDefinitions();

    // Null `requiredIds` computes every definition; otherwise only what those channels need.
    ChannelSeriesMap computeMathChannels(LogFile *log, const ChannelSeriesMap &previousOutputs,
                                         QSet<KavoriId> *changedIds, const QSet<KavoriId> *requiredIds);
    QSet<KavoriId> withMathInputs(const QSet<KavoriId> &ids) const;

    bool compileMathExpression(MathDefinition &definition);
    void orderMathDefinitions();
    void markDirtyOutputs(const QMap<KavoriId::Raw, QByteArray> &previous);

    void evaluateContinuousDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result);
    void evaluateEventDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result);
    QList<double> inputTimeGrid(const QList<KavoriId> &channelIds, const ChannelSeriesMap &inputs,
                                const LogFile *log) const;

    const std::vector<MathDefinition> &definitions() const { return m_definitions; }
    const api::Math &mathConfig() const { return m_mathConfig; }
    QMap<KavoriId::Raw, QByteArray> definitionBytes() const { return m_definitionBytes; }
    PellarisTablesEvaluator *tablesEvaluator() const { return m_tablesEvaluator; }

public slots:
    bool setMathConfig(QByteArray serializedMath);
    void compileMathExpressions();

private:
    struct BoundInput;
    // The revision of an output at which a log's series was computed, and the series handed out
    // for it since (a log may be shown by several models, each holding its own copy).
    struct ProducedSeries
    {
        quint64 revision = 0;
        QList<const ChannelSeriesPoint *> series;
    };

    bool gatherMathInputs(const MathDefinition &definition, LogFile *log, const ChannelSeriesMap &synthetic,
                          ChannelSeriesMap &inputs);
    void refreshFromRegistry();
    void markOutputDirty(KavoriId id);
    bool isCurrentFor(const LogFile *log, KavoriId id, const ChannelSeriesMap &previousOutputs) const;
    void rememberProduced(LogFile *log, KavoriId id, const QList<ChannelSeriesPoint> &series);
    void evaluateDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result);
    std::vector<BoundInput> bindInputs(MathDefinition &definition, const ChannelSeriesMap &inputs) const;
    QList<ChannelSeriesPoint> &startOutput(MathDefinition &definition, ChannelSeriesMap &result) const;
    bool channelInterpolates(KavoriId id) const;
    void markAllTablesDirty();
    void clearTablesDirty();
    ChannelSeriesMap computeTables(LogFile *log, const ChannelSeriesMap &previousOutputs,
                                   const ChannelSeriesMap &synthetic, QSet<KavoriId> *changedIds);
    QSet<KavoriId> tableInputIds(const QSet<KavoriId> &outputs) const;

    LogChannelRegistry *m_registry = nullptr;
    api::Math m_mathConfig;
    QByteArray m_mathConfigBytes;
    std::vector<MathDefinition> m_definitions;
    QMap<KavoriId::Raw, QString> m_compileMessages;
    QMap<KavoriId::Raw, QByteArray> m_definitionBytes;
    QSet<KavoriId> m_dirtyOutputIds;
    QMap<KavoriId, double> m_constantOverrides;
    PellarisTablesEvaluator *m_tablesEvaluator = nullptr;

    quint64 m_revisionCounter = 0;
    QHash<KavoriId, quint64> m_outputRevisions;
    QHash<const LogFile *, QHash<KavoriId, ProducedSeries>> m_produced;
    // The logged channels read in the current run.
    ChannelSeriesMap m_runLogSeries;
};

// The expressions over all groups, those without an output channel included.
int mathExpressionCount(const api::Math &math);
// The log's samples of the listed channels over its whole time span.
ChannelSeriesMap loadLogSeries(const QList<KavoriId> &channelIds, LogFile *log);
// (start, value) and, when the log spans time, (end, value).
QList<ChannelSeriesPoint> constantSeries(const LogFile *log, double value);
QList<double> defaultTimeGrid(const LogFile *log);
// The strictly increasing sample times of one channel.
QList<double> collectChannelTimes(KavoriId channelId, LogFile *log);
double seriesValueAt(const QList<ChannelSeriesPoint> &series, int &cursor, double x, bool interpolate);
// The value at x on the line through (x0, y0) and (x1, y1); y0 when x0 equals x1.
inline double linearInterpolate(double x0, double x1, double y0, double y1, double x)
{
    if (x0 == x1)
        return y0;
    return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
}
