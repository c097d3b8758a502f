#include "pellarismathsevaluator.h"

#include "analysislogging.h"
#include "logfile.h"
#include "multichannelquery.h"

#include <QDebug>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <exception>

#include "logchannelregistry.h"
// Where the tables evaluator is not part of the build its pointer stays null and the table steps
// are left out.
#include "pellaristablesevaluator.h"

namespace {

// NaN overrides must compare equal to themselves, or setting one again would recompute every log.
bool sameOverrideValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameOverrides(const QMap<KavoriId, double> &a, const QMap<KavoriId, double> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !sameOverrideValue(ia.value(), ib.value()))
            return false;
    }
    return true;
}

// Appends to a list sized once up front: the loops over a whole log append millions of points,
// and a plain store beats the list's growth check at every one.
template<typename T>
class ListFiller
{
public:
    ListFiller(QList<T> &list, qsizetype capacity) : m_list(list)
    {
        m_list.resize(capacity);
        m_data = m_list.data();
    }
    ~ListFiller() { m_list.resize(m_count); }
    ListFiller(const ListFiller &) = delete;
    ListFiller &operator=(const ListFiller &) = delete;

    void append(const T &value) { m_data[m_count++] = value; }
    bool isEmpty() const { return m_count == 0; }
    const T &last() const { return m_data[m_count - 1]; }

private:
    QList<T> &m_list;
    T *m_data = nullptr;
    qsizetype m_count = 0;
};

int indexOfName(const std::vector<std::string> &names, const std::string &name)
{
    const auto it = std::find(names.cbegin(), names.cend(), name);
    return it == names.cend() ? -1 : int(it - names.cbegin());
}

} // namespace

int mathExpressionCount(const api::Math &math)
{
    int count = 0;
    for (const api::MathExpressionGroup &group : math.groups())
        count += group.expressions_size();
    return count;
}

// ---- MathDefinition ----

MathDefinition::~MathDefinition()
{
    releaseState();
}

MathDefinition::MathDefinition(MathDefinition &&other) noexcept
    : program(std::move(other.program)), state(std::exchange(other.state, nullptr)),
      slotNames(std::move(other.slotNames)), slotValues(std::move(other.slotValues)), inputs(std::move(other.inputs)),
      outputChannelId(other.outputChannelId), compiled(other.compiled), message(std::move(other.message)),
      expressionBytes(std::move(other.expressionBytes))
{
    expression.Swap(&other.expression);
}

MathDefinition &MathDefinition::operator=(MathDefinition &&other) noexcept
{
    if (this == &other)
        return *this;
    releaseState();
    expression.Swap(&other.expression);
    program = std::move(other.program);
    state = std::exchange(other.state, nullptr);
    slotNames = std::move(other.slotNames);
    slotValues = std::move(other.slotValues);
    inputs = std::move(other.inputs);
    outputChannelId = other.outputChannelId;
    compiled = other.compiled;
    message = std::move(other.message);
    expressionBytes = std::move(other.expressionBytes);
    return *this;
}

void MathDefinition::releaseState()
{
    if (state)
        program.destroyExpressionState(state);
    state = nullptr;
}

// ---- lifecycle ----

PellarisMathsEvaluator::PellarisMathsEvaluator(QObject *parent, LogChannelRegistry *registry)
    : QObject(parent), m_registry(registry)
{
    m_tablesEvaluator = new PellarisTablesEvaluator(this, registry);
    if (m_registry)
        connect(m_registry, &LogChannelRegistry::channelsRefreshedFromFile, this,
                &PellarisMathsEvaluator::refreshFromRegistry);
}

PellarisMathsEvaluator::~PellarisMathsEvaluator()
{
    clearCompiledDefinitions();
    delete m_tablesEvaluator;
    m_tablesEvaluator = nullptr;
}

void PellarisMathsEvaluator::clearCompiledDefinitions()
{
    for (MathDefinition &definition : m_definitions)
        definition.releaseState();
    m_definitions.clear();
}

void PellarisMathsEvaluator::refreshFromRegistry()
{
    publishChannelProperties();
    compileMathExpressions();
    markDirtyOutputs({});
    markAllTablesDirty();
}

// ---- accessors and dirty state ----

QSet<KavoriId> PellarisMathsEvaluator::dirtyTableOutputIds() const
{
    if (m_tablesEvaluator)
        return m_tablesEvaluator->dirtyOutputs();
    return {};
}

QSet<KavoriId> PellarisMathsEvaluator::configuredMathOutputIds() const
{
    QSet<KavoriId> ids;
    for (const api::MathExpressionGroup &group : m_mathConfig.groups()) {
        for (const api::MathExpression &expression : group.expressions()) {
            if (expression.outputchannelid() != 0)
                ids.insert(KavoriId(expression.outputchannelid()));
        }
    }
    return ids;
}

void PellarisMathsEvaluator::markOutputDirty(KavoriId id)
{
    m_dirtyOutputIds.insert(id);
    m_outputRevisions.insert(id, ++m_revisionCounter);
}

void PellarisMathsEvaluator::markAllOutputsDirty()
{
    m_dirtyOutputIds.clear();
    for (const MathDefinition &definition : m_definitions)
        markOutputDirty(definition.outputChannelId);
    markAllTablesDirty();
}

bool PellarisMathsEvaluator::isCurrentFor(const LogFile *log, KavoriId id,
                                          const ChannelSeriesMap &previousOutputs) const
{
    const auto previous = previousOutputs.constFind(id);
    if (previous == previousOutputs.cend() || previous->isEmpty())
        return false;
    const auto perLog = m_produced.constFind(log);
    if (perLog == m_produced.cend())
        return false;
    const auto produced = perLog->constFind(id);
    return produced != perLog->cend() && produced->revision == m_outputRevisions.value(id)
        && produced->series.contains(previous->constData());
}

void PellarisMathsEvaluator::rememberProduced(LogFile *log, KavoriId id, const QList<ChannelSeriesPoint> &series)
{
    if (!log || series.isEmpty())
        return;
    auto perLog = m_produced.find(log);
    if (perLog == m_produced.end()) {
        perLog = m_produced.insert(log, {});
        // A later log at the same address must not inherit this one's series.
        connect(log, &QObject::destroyed, this, [this, log] { m_produced.remove(log); });
    }
    ProducedSeries &produced = (*perLog)[id];
    const quint64 revision = m_outputRevisions.value(id);
    if (produced.revision != revision) {
        produced.revision = revision;
        produced.series.clear();
    }
    if (!produced.series.contains(series.constData()))
        produced.series.append(series.constData());
}

QSet<KavoriId> PellarisMathsEvaluator::staleMathOutputIds(const LogFile *log,
                                                          const ChannelSeriesMap &previousOutputs) const
{
    QSet<KavoriId> stale;
    QSet<KavoriId> produced;
    for (const MathDefinition &definition : m_definitions) {
        produced.insert(definition.outputChannelId);
        if (!isCurrentFor(log, definition.outputChannelId, previousOutputs))
            stale.insert(definition.outputChannelId);
    }
    if (m_tablesEvaluator)
        for (const CompiledTable &table : m_tablesEvaluator->tables())
            produced.insert(KavoriId(table.outputId));
    // An output whose definition left the configuration is no longer current anywhere.
    for (auto it = previousOutputs.cbegin(); it != previousOutputs.cend(); ++it)
        if (!produced.contains(it.key()))
            stale.insert(it.key());
    return stale;
}

// ---- constant overrides ----

void PellarisMathsEvaluator::setConstantOverride(KavoriId id, double value)
{
    if (id.raw() == 0)
        return;
    const auto it = m_constantOverrides.constFind(id);
    if (it != m_constantOverrides.cend() && sameOverrideValue(*it, value))
        return;
    m_constantOverrides.insert(id, value);
    markAllOutputsDirty();
}

void PellarisMathsEvaluator::clearConstantOverride(KavoriId id)
{
    if (m_constantOverrides.remove(id) == 0)
        return;
    markAllOutputsDirty();
}

void PellarisMathsEvaluator::clearAllConstantOverrides()
{
    if (m_constantOverrides.isEmpty())
        return;
    m_constantOverrides.clear();
    markAllOutputsDirty();
}

void PellarisMathsEvaluator::setConstantOverrides(const QMap<KavoriId, double> &overrides)
{
    if (sameOverrides(overrides, m_constantOverrides))
        return;
    m_constantOverrides = overrides;
    markAllOutputsDirty();
}

// ---- announcement ----

SyntheticChannelList PellarisMathsEvaluator::syntheticChannelProperties() const
{
    SyntheticChannelList list;
    ChannelIdToProperties known;
    if (m_registry)
        known = m_registry->channelProperties();
    for (const MathDefinition &definition : m_definitions) {
        if (!definition.compiled)
            continue;
        const auto it = known.constFind(definition.outputChannelId);
        if (it != known.cend()) {
            list.append({*it, definition.outputChannelId});
        } else {
            ChannelProperties properties;
            properties.name = QString::fromStdString(definition.expression.name());
            list.append({properties, definition.outputChannelId});
        }
    }
    if (m_tablesEvaluator)
        list.append(m_tablesEvaluator->tableChannelProperties());
    return list;
}

void PellarisMathsEvaluator::publishChannelProperties()
{
    if (!m_registry)
        return;
    m_registry->setMathOutputChannels(syntheticChannelProperties());
}

bool PellarisMathsEvaluator::channelInterpolates(KavoriId id) const
{
    if (m_registry)
        return m_registry->channelProperties().value(id).interpolate;
    return ChannelProperties().interpolate;
}

// ---- the tables evaluator's part of a run ----

void PellarisMathsEvaluator::markAllTablesDirty()
{
    if (m_tablesEvaluator)
        m_tablesEvaluator->markAllTablesDirty();
}

void PellarisMathsEvaluator::clearTablesDirty()
{
    if (m_tablesEvaluator)
        m_tablesEvaluator->clearDirtyOutputs();
}

ChannelSeriesMap PellarisMathsEvaluator::computeTables(LogFile *log, const ChannelSeriesMap &previousOutputs,
                                                       const ChannelSeriesMap &synthetic, QSet<KavoriId> *changedIds)
{
    if (m_tablesEvaluator) {
        QSet<KavoriId> evaluated;
        ChannelSeriesMap outputs = m_tablesEvaluator->computeTables(log, &previousOutputs, synthetic,
                                                                    m_constantOverrides, &evaluated);
        if (changedIds)
            changedIds->unite(evaluated);
        return outputs;
    }
    Q_UNUSED(log);
    Q_UNUSED(previousOutputs);
    Q_UNUSED(synthetic);
    Q_UNUSED(changedIds);
    return {};
}

QSet<KavoriId> PellarisMathsEvaluator::tableInputIds(const QSet<KavoriId> &outputs) const
{
    if (m_tablesEvaluator && !outputs.isEmpty())
        return m_tablesEvaluator->axisInputsOf(&outputs);
    Q_UNUSED(outputs);
    return {};
}

bool PellarisMathsEvaluator::setTableConfig(const QByteArray &bytes)
{
    if (m_tablesEvaluator && m_tablesEvaluator->setTableConfig(bytes)) {
        publishChannelProperties();
        return true;
    }
    Q_UNUSED(bytes);
    return false;
}

// ---- compilation and dependency order ----

void PellarisMathsEvaluator::compileMathExpressions()
{
    clearCompiledDefinitions();
    m_compileMessages.clear();
    for (const api::MathExpressionGroup &group : m_mathConfig.groups()) {
        for (const api::MathExpression &expression : group.expressions()) {
            const KavoriId outputId(expression.outputchannelid());
            if (outputId.raw() == 0)
                continue;
            // The last expression of an output channel is the one that counts; keeping an earlier
            // one too would give the channel two fingerprints and recompute it after every edit.
            const auto earlier = std::find_if(
                m_definitions.begin(), m_definitions.end(),
                [outputId](const MathDefinition &d) { return d.outputChannelId == outputId; });
            if (earlier != m_definitions.end()) {
                qCWarning(lcMaths) << QString::fromStdString(earlier->expression.name())
                                   << "dropped: duplicate output channel" << outputId.raw();
                m_definitions.erase(earlier);
            }
            MathDefinition definition;
            definition.expression = expression;
            definition.outputChannelId = outputId;
            compileMathExpression(definition);
            m_compileMessages.insert(outputId.raw(), definition.message);
            if (definition.compiled)
                m_definitions.push_back(std::move(definition));
        }
    }
    orderMathDefinitions();
}

bool PellarisMathsEvaluator::compileMathExpression(MathDefinition &definition)
{
    definition.releaseState();
    definition.compiled = false;
    definition.expressionBytes.clear();
    definition.inputs.clear();
    std::vector<std::string> trimmedNames;
    for (const api::MathVariable &variable : definition.expression.inputs()) {
        MathInputBinding binding;
        binding.channelId = KavoriId(variable.channelid());
        binding.name = QString::fromStdString(variable.name());
        binding.generateDerivative = variable.generatederivative();
        trimmedNames.push_back(binding.name.trimmed().toStdString());
        definition.inputs.push_back(std::move(binding));
    }
    definition.slotNames = withDerivativeNames(trimmedNames);
    definition.slotValues.assign(definition.slotNames.size(), 0.0);
    definition.program = ExpressionEngine();

    std::string error;
    if (!definition.program.compileExpressionProgram(definition.expression.expression(), definition.slotNames, error)) {
        definition.message = QString::fromStdString(error);
        qCWarning(lcMaths) << "Math compile failed for" << QString::fromStdString(definition.expression.name()) << ":"
                           << definition.message;
        return false;
    }
    definition.state = definition.program.createExpressionState();
    if (!definition.state) {
        definition.message = tr("failed to create expression state");
        return false;
    }
    definition.compiled = true;
    definition.message = tr("Compile OK");
    const std::string bytes = definition.expression.SerializeAsString();
    definition.expressionBytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return true;
}

void PellarisMathsEvaluator::orderMathDefinitions()
{
    // Even a single definition is checked: one that reads its own output is a cycle.
    const int n = int(m_definitions.size());
    if (n == 0)
        return;
    QHash<KavoriId, int> outputIndex;
    for (int i = 0; i < n; ++i)
        outputIndex.insert(m_definitions[size_t(i)].outputChannelId, i);

    std::vector<int> inDegree(static_cast<size_t>(n), 0);
    std::vector<std::vector<int>> dependents(static_cast<size_t>(n));
    for (int h = 0; h < n; ++h) {
        std::vector<int> sources;
        for (const MathInputBinding &binding : m_definitions[size_t(h)].inputs) {
            const auto it = outputIndex.constFind(binding.channelId);
            if (it != outputIndex.cend() && std::find(sources.cbegin(), sources.cend(), *it) == sources.cend())
                sources.push_back(*it);
        }
        for (int j : sources) {
            dependents[size_t(j)].push_back(h);
            ++inDegree[size_t(h)];
        }
    }

    std::vector<int> queue;
    queue.reserve(size_t(n));
    for (int j = 0; j < n; ++j) {
        if (inDegree[size_t(j)] == 0)
            queue.push_back(j);
    }
    for (size_t front = 0; front < queue.size(); ++front) {
        for (int k : dependents[size_t(queue[front])]) {
            if (--inDegree[size_t(k)] == 0)
                queue.push_back(k);
        }
    }

    if (int(queue.size()) < n) {
        std::vector<bool> ordered(size_t(n), false);
        for (int i : queue)
            ordered[size_t(i)] = true;
        for (int i = 0; i < n; ++i) {
            if (ordered[size_t(i)])
                continue;
            MathDefinition &definition = m_definitions[size_t(i)];
            definition.message =
                tr("Circular dependency involving %1").arg(QString::fromStdString(definition.expression.name()));
            definition.compiled = false;
            definition.releaseState();
            m_compileMessages.insert(definition.outputChannelId.raw(), definition.message);
            qCWarning(lcMaths) << definition.message;
        }
    }

    std::vector<MathDefinition> sorted;
    sorted.reserve(queue.size());
    for (int i : queue)
        sorted.push_back(std::move(m_definitions[size_t(i)]));
    m_definitions = std::move(sorted);
}

// ---- configuration intake and change detection ----

bool PellarisMathsEvaluator::setMathConfig(QByteArray serializedMath)
{
    if (serializedMath == m_mathConfigBytes) {
        qCDebug(lcMaths) << "setMathConfig: config unchanged, skip recompile";
        return false;
    }
    api::Math parsed;
    if (!parsed.ParseFromArray(serializedMath.constData(), int(serializedMath.size()))) {
        qCWarning(lcMaths) << "failed to parse math config (" << serializedMath.size() << "bytes)";
        return false;
    }
    const int count = mathExpressionCount(parsed);
    const QMap<KavoriId::Raw, QByteArray> previous = m_definitionBytes;
    m_mathConfigBytes = serializedMath;
    m_mathConfig.Swap(&parsed);
    compileMathExpressions();
    markDirtyOutputs(previous);
    publishChannelProperties();
    qCDebug(lcMaths) << "setMathConfig:" << m_mathConfig.groups_size() << "group(s)," << count
                     << "expression(s) in config," << m_definitions.size() << "compiled OK," << m_dirtyOutputIds.size()
                     << "dirty";
    return true;
}

void PellarisMathsEvaluator::markDirtyOutputs(const QMap<KavoriId::Raw, QByteArray> &previous)
{
    m_dirtyOutputIds.clear();
    m_definitionBytes.clear();
    for (const MathDefinition &definition : m_definitions) {
        const KavoriId id = definition.outputChannelId;
        m_definitionBytes.insert(id.raw(), definition.expressionBytes);
        const auto it = previous.constFind(id.raw());
        if (it == previous.cend() || *it != definition.expressionBytes)
            markOutputDirty(id);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const MathDefinition &definition : m_definitions) {
            if (m_dirtyOutputIds.contains(definition.outputChannelId))
                continue;
            const bool readsDirty = std::any_of(
                definition.inputs.cbegin(), definition.inputs.cend(),
                [this](const MathInputBinding &binding) { return m_dirtyOutputIds.contains(binding.channelId); });
            if (readsDirty) {
                markOutputDirty(definition.outputChannelId);
                grew = true;
            }
        }
    }
    qCDebug(lcMaths) << "dirty outputs after config change:" << m_dirtyOutputIds.size() << "of" << m_definitions.size();
}

// ---- input resolution ----

ChannelSeriesMap loadLogSeries(const QList<KavoriId> &channelIds, LogFile *log)
{
    ChannelSeriesMap result;
    if (channelIds.isEmpty() || !log)
        return result;
    // One pass over the log for all channels; a channel bound twice is read once.
    QList<KavoriId> distinct;
    QHash<quint32, qsizetype> slotOf;
    for (KavoriId id : channelIds) {
        if (!slotOf.contains(id.raw())) {
            slotOf.insert(id.raw(), distinct.size());
            distinct.append(id);
        }
    }
    std::vector<QList<ChannelSeriesPoint>> series(size_t(distinct.size()));
    MultiChannelQuery query(distinct, log, double(log->startTime()), double(log->endTime()));
    quint32 lastChannel = 0;
    QList<ChannelSeriesPoint> *target = nullptr;
    while (const std::optional<ChannelSample> sample = query.next()) {
        if (!target || sample->channel != lastChannel) {
            lastChannel = sample->channel;
            const auto it = slotOf.constFind(lastChannel);
            target = it == slotOf.cend() ? nullptr : &series[size_t(*it)];
            if (!target)
                continue;
        }
        target->append({sample->time, sample->value});
    }
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (!series[size_t(i)].isEmpty())
            result.insert(distinct.at(i), std::move(series[size_t(i)]));
    }
    return result;
}

QList<ChannelSeriesPoint> constantSeries(const LogFile *log, double value)
{
    QList<ChannelSeriesPoint> series;
    if (!log)
        return series;
    const double start = double(log->startTime());
    const double end = double(log->endTime());
    series.append({start, value});
    if (start < end)
        series.append({end, value});
    return series;
}

bool PellarisMathsEvaluator::gatherMathInputs(const MathDefinition &definition, LogFile *log,
                                              const ChannelSeriesMap &synthetic, ChannelSeriesMap &inputs)
{
    inputs.clear();
    const QList<KavoriId> logged = log ? log->channelIds() : QList<KavoriId>();
    const ChannelConstants logConstants = log ? log->constants() : ChannelConstants();
    const QString name = QString::fromStdString(definition.expression.name());
    QList<KavoriId> load;
    for (const MathInputBinding &binding : definition.inputs) {
        const KavoriId id = binding.channelId;
        const auto override = m_constantOverrides.constFind(id);
        if (override != m_constantOverrides.cend()) {
            inputs.insert(id, constantSeries(log, *override));
            continue;
        }
        const auto computed = synthetic.constFind(id);
        if (computed != synthetic.cend() && !computed->isEmpty()) {
            inputs.insert(id, *computed);
            continue;
        }
        if (logged.contains(id)) {
            if (!load.contains(id))
                load.append(id);
            continue;
        }
        const auto constant = logConstants.constFind(id);
        if (constant != logConstants.cend()) {
            inputs.insert(id, constantSeries(log, *constant));
            continue;
        }
        qCDebug(lcMaths) << "eval skipped for" << name << "- input channel" << id.raw()
                         << "not in log and not available as synthetic data";
        return false;
    }
    if (load.isEmpty())
        return true;
    // Logged channels are read once per run: most definitions share a few inputs.
    QList<KavoriId> notLoaded;
    for (KavoriId id : load) {
        if (!m_runLogSeries.contains(id))
            notLoaded.append(id);
    }
    if (!notLoaded.isEmpty()) {
        const ChannelSeriesMap loaded = loadLogSeries(notLoaded, log);
        for (KavoriId id : notLoaded)
            m_runLogSeries.insert(id, loaded.value(id));
    }
    for (KavoriId id : load) {
        const auto series = m_runLogSeries.constFind(id);
        if (series != m_runLogSeries.cend() && !series->isEmpty()) {
            inputs.insert(id, *series);
            continue;
        }
        const auto constant = logConstants.constFind(id);
        if (constant != logConstants.cend()) {
            inputs.insert(id, constantSeries(log, *constant));
            continue;
        }
        qCDebug(lcMaths) << "eval skipped for" << name << "- input channel" << id.raw() << "has no data in log";
        return false;
    }
    return true;
}

// ---- evaluation over time ----

double seriesValueAt(const QList<ChannelSeriesPoint> &series, int &cursor, double x, bool interpolate)
{
    const qsizetype count = series.size();
    if (count == 0 || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const ChannelSeriesPoint *points = series.constData();
    if (x <= points[0].x)
        return points[0].y;
    if (x >= points[count - 1].x)
        return points[count - 1].y;
    if (cursor < 0 || cursor >= count || (cursor > 0 && x < points[cursor].x))
        cursor = 0;
    // Along increasing times the answer is nearly always at the cursor or one point on: look
    // there before bisecting the rest.
    const ChannelSeriesPoint *next = nullptr;
    for (qsizetype i = cursor + 1; i < count && i <= cursor + 2; ++i) {
        if (x < points[i].x) {
            next = points + i;
            break;
        }
    }
    if (!next) {
        next = std::upper_bound(points + cursor, points + count, x,
                                [](double t, const ChannelSeriesPoint &p) { return t < p.x; });
    }
    // x lies before the last point and after the first, so next is neither the first nor the end.
    const ChannelSeriesPoint *previous = next - 1;
    cursor = int(previous - points);
    if (!interpolate || previous->x == x)
        return previous->y;
    return linearInterpolate(previous->x, next->x, previous->y, next->y, x);
}

QList<double> defaultTimeGrid(const LogFile *log)
{
    QList<double> grid;
    if (!log)
        return grid;
    const double start = double(log->startTime());
    const double end = double(log->endTime());
    if (!(start < end))
        return grid;
    const double steps = std::ceil((end - start) / PellarisMathsEvaluator::defaultGridStep);
    qsizetype count = qsizetype(std::min<double>(steps, double(PellarisMathsEvaluator::maxDefaultGridPoints)));
    if (steps > double(PellarisMathsEvaluator::maxDefaultGridPoints)) {
        qCWarning(lcMaths) << "default time grid cut at" << count << "points: the log spans" << (end - start) / 1e6
                           << "s";
    }
    grid.reserve(count);
    for (double x = start; x < end && grid.size() < count; x += PellarisMathsEvaluator::defaultGridStep)
        grid.append(x);
    return grid;
}

QList<double> collectChannelTimes(KavoriId channelId, LogFile *log)
{
    QList<double> times;
    if (!log || channelId.raw() == 0 || !log->channelIds().contains(channelId))
        return times;
    const ChannelSeriesMap loaded = loadLogSeries({channelId}, log);
    const QList<ChannelSeriesPoint> series = loaded.value(channelId);
    {
        // The filler trims the list to what it appended when it goes: before the return, not after.
        ListFiller<double> filler(times, series.size());
        for (const ChannelSeriesPoint &point : series) {
            if (filler.isEmpty() || point.x > filler.last())
                filler.append(point.x);
        }
    }
    return times;
}

QList<double> PellarisMathsEvaluator::inputTimeGrid(const QList<KavoriId> &channelIds, const ChannelSeriesMap &inputs,
                                                    const LogFile *log) const
{
    const QList<ChannelSeriesPoint> *longest = nullptr;
    for (KavoriId id : channelIds) {
        const auto it = inputs.constFind(id);
        if (it == inputs.cend() || it->isEmpty())
            continue;
        if (!longest || it->size() > longest->size())
            longest = &*it;
    }
    QList<double> grid;
    if (longest) {
        ListFiller<double> filler(grid, longest->size());
        for (const ChannelSeriesPoint &point : *longest) {
            if (std::isnan(point.x))
                continue;
            if (filler.isEmpty() || point.x > filler.last())
                filler.append(point.x);
        }
    }
    if (grid.isEmpty())
        return defaultTimeGrid(log);
    return grid;
}

struct PellarisMathsEvaluator::BoundInput
{
    MathInputBinding *binding = nullptr;
    const QList<ChannelSeriesPoint> *series = nullptr;
    int cursor = 0;
    bool interpolate = true;
};

std::vector<PellarisMathsEvaluator::BoundInput> PellarisMathsEvaluator::bindInputs(MathDefinition &definition,
                                                                                   const ChannelSeriesMap &inputs) const
{
    std::vector<BoundInput> bound;
    for (MathInputBinding &binding : definition.inputs) {
        binding.slot = -1;
        binding.derivativeSlot = -1;
        const std::string name = binding.name.trimmed().toStdString();
        binding.slot = indexOfName(definition.slotNames, name);
        if (binding.generateDerivative)
            binding.derivativeSlot = indexOfName(definition.slotNames, "d" + name);
        const auto series = inputs.constFind(binding.channelId);
        if (binding.slot >= 0 && series != inputs.cend())
            bound.push_back({&binding, &*series, 0, channelInterpolates(binding.channelId)});
    }
    return bound;
}

QList<ChannelSeriesPoint> &PellarisMathsEvaluator::startOutput(MathDefinition &definition,
                                                               ChannelSeriesMap &result) const
{
    definition.program.resetExpressionState(definition.state);
    for (MathInputBinding &binding : definition.inputs) {
        binding.previousValue = 0.0;
        binding.derivative = 0.0;
        binding.previousTime = std::numeric_limits<double>::quiet_NaN();
    }
    QList<ChannelSeriesPoint> &output = result[definition.outputChannelId];
    output.clear();
    return output;
}

void PellarisMathsEvaluator::evaluateContinuousDefinition(MathDefinition &definition, LogFile *log,
                                                          ChannelSeriesMap &result)
{
    ChannelSeriesMap inputs;
    if (!gatherMathInputs(definition, log, result, inputs))
        return;
    std::vector<BoundInput> bound = bindInputs(definition, inputs);
    QList<KavoriId> ids;
    for (const MathInputBinding &binding : definition.inputs)
        ids.append(binding.channelId);
    const QList<double> grid = inputTimeGrid(ids, inputs, log);
    if (grid.isEmpty())
        return;
    const QList<double> resets = definition.expression.totaltimereseteventid() != 0
        ? collectChannelTimes(KavoriId(definition.expression.totaltimereseteventid()), log)
        : QList<double>();
    ListFiller<ChannelSeriesPoint> output(startOutput(definition, result), grid.size());

    double previousTime = std::numeric_limits<double>::quiet_NaN();
    double totalTime = 0.0;
    double previousResult = 0.0;
    qsizetype resetIndex = 0;
    std::vector<double> &values = definition.slotValues;
    for (double t : grid) {
        if (!std::isnan(previousTime) && previousTime >= t)
            continue;
        bool reset = false;
        while (resetIndex < resets.size() && t >= resets.at(resetIndex)) {
            ++resetIndex;
            reset = true;
        }
        if (reset)
            totalTime = 0.0;
        const double timeDelta = std::isnan(previousTime) ? 0.0 : (t - previousTime) / 1000000.0;
        for (BoundInput &input : bound) {
            const double v = seriesValueAt(*input.series, input.cursor, t, input.interpolate);
            MathInputBinding &binding = *input.binding;
            values[size_t(binding.slot)] = v;
            if (binding.derivativeSlot >= 0) {
                if (timeDelta >= 0.000001 && !std::isnan(binding.previousTime))
                    binding.derivative = (v - binding.previousValue) / timeDelta;
                values[size_t(binding.derivativeSlot)] = binding.derivative;
                binding.previousValue = v;
                binding.previousTime = t;
            }
        }
        const double r = definition.program.evaluateExpressionProgram(definition.state, values, timeDelta, totalTime,
                                                                      previousResult);
        previousResult = r;
        if (!std::isnan(t) && !std::isnan(r))
            output.append({t, r});
        previousTime = t;
        totalTime += timeDelta;
    }
}

void PellarisMathsEvaluator::evaluateEventDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result)
{
    constexpr double eventStep = 0.01;
    if (definition.expression.evaluationeventid() == 0)
        return;
    const QList<double> events = collectChannelTimes(KavoriId(definition.expression.evaluationeventid()), log);
    if (events.isEmpty())
        return;
    ChannelSeriesMap inputs;
    if (!gatherMathInputs(definition, log, result, inputs))
        return;
    std::vector<BoundInput> bound = bindInputs(definition, inputs);
    ListFiller<ChannelSeriesPoint> output(startOutput(definition, result), events.size());

    double totalTime = 0.0;
    double previousResult = 0.0;
    std::vector<double> &values = definition.slotValues;
    for (double t : events) {
        for (BoundInput &input : bound) {
            const double v = seriesValueAt(*input.series, input.cursor, t, input.interpolate);
            MathInputBinding &binding = *input.binding;
            values[size_t(binding.slot)] = v;
            if (binding.derivativeSlot >= 0) {
                if (!std::isnan(binding.previousTime))
                    binding.derivative = (v - binding.previousValue) / eventStep;
                values[size_t(binding.derivativeSlot)] = binding.derivative;
                binding.previousValue = v;
                binding.previousTime = t;
            }
        }
        const double r = definition.program.evaluateExpressionProgram(definition.state, values, eventStep, totalTime,
                                                                      previousResult);
        previousResult = r;
        if (!std::isnan(t) && !std::isnan(r))
            output.append({t, r});
        totalTime += eventStep;
    }
}

// ---- channel computation ----

QSet<KavoriId> PellarisMathsEvaluator::withMathInputs(const QSet<KavoriId> &ids) const
{
    QSet<KavoriId> set = ids;
    const auto expand = [this, &set] {
        for (auto it = m_definitions.crbegin(); it != m_definitions.crend(); ++it) {
            if (!it->compiled || !set.contains(it->outputChannelId))
                continue;
            for (const MathInputBinding &binding : it->inputs)
                set.insert(binding.channelId);
        }
    };
    expand();
    const QSet<KavoriId> tableInputs = tableInputIds(set);
    if (!tableInputs.isEmpty()) {
        set.unite(tableInputs);
        expand();
    }
    return set;
}

void PellarisMathsEvaluator::evaluateDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result)
{
    // A failure of one definition (memory for a huge log, above all) must not end the run or
    // reach the worker's event loop: the definition reports it and produces nothing.
    const auto fail = [&](const QString &why) {
        result.remove(definition.outputChannelId);
        definition.message = tr("Evaluation failed: %1").arg(why);
        m_compileMessages.insert(definition.outputChannelId.raw(), definition.message);
        qCWarning(lcMaths) << QString::fromStdString(definition.expression.name()) << definition.message;
    };
    try {
        if (definition.expression.evaluationmode() == api::EventEvaluation)
            evaluateEventDefinition(definition, log, result);
        else
            evaluateContinuousDefinition(definition, log, result);
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("unknown error"));
    }
}

ChannelSeriesMap PellarisMathsEvaluator::computeMathChannels(LogFile *log, const ChannelSeriesMap &previousOutputs,
                                                             QSet<KavoriId> *changedIds,
                                                             const QSet<KavoriId> *requiredIds)
{
    ChannelSeriesMap result;
    if (changedIds)
        changedIds->clear();
    if (!log) {
        qCDebug(lcMaths) << "compute skipped - no log file";
        return result;
    }
    if (m_tablesEvaluator)
        result = computeTables(log, previousOutputs, {}, changedIds);
    if (m_definitions.empty()) {
        if (result.isEmpty()) {
            qCDebug(lcMaths) << "compute skipped - no compiled expressions or tables"
                             << "(math config has" << m_mathConfig.groups_size() << "group(s))";
        }
        m_dirtyOutputIds.clear();
        clearTablesDirty();
        return result;
    }

    m_runLogSeries.clear();
    const auto dropRunSeries = qScopeGuard([this] { m_runLogSeries.clear(); });
    const bool demand = requiredIds != nullptr;
    QSet<KavoriId> needed;
    if (demand) {
        needed = withMathInputs(*requiredIds);
        // An output this log shows but cannot reuse is recomputed even when nothing asks for it.
        bool staleShown = false;
        for (const MathDefinition &definition : m_definitions) {
            const KavoriId id = definition.outputChannelId;
            if (previousOutputs.contains(id) && !isCurrentFor(log, id, previousOutputs)) {
                needed.insert(id);
                staleShown = true;
            }
        }
        if (staleShown || !m_dirtyOutputIds.isEmpty())
            needed = withMathInputs(needed);
    }

    qCDebug(lcMaths) << "computing" << m_definitions.size() << "expression(s) against log with"
                     << log->channelIds().size() << "logged channel(s)," << (demand ? "demand" : "full") << "mode,"
                     << (demand ? qsizetype(needed.size()) : qsizetype(m_definitions.size())) << "required,"
                     << m_dirtyOutputIds.size() << "dirty definition(s)," << result.size() << "table seed series";

    int reused = 0;
    int evaluated = 0;
    int skippedUnneeded = 0;
    for (MathDefinition &definition : m_definitions) {
        if (!definition.compiled)
            continue;
        const KavoriId id = definition.outputChannelId;
        const bool current = isCurrentFor(log, id, previousOutputs);
        if (!demand || needed.contains(id)) {
            if (!current) {
                const qsizetype before = result.value(id).size();
                evaluateDefinition(definition, log, result);
                ++evaluated;
                if (changedIds)
                    changedIds->insert(id);
                const auto produced = result.constFind(id);
                if (produced != result.cend())
                    rememberProduced(log, id, *produced);
                qCDebug(lcMaths) << QString::fromStdString(definition.expression.name()) << "-> output" << id.raw()
                                 << ":" << (result.value(id).size() - before) << "point(s)";
                continue;
            }
        } else if (!current) {
            ++skippedUnneeded;
            continue;
        }
        result.insert(id, previousOutputs.value(id));
        ++reused;
    }
    qCDebug(lcMaths) << "demand compute: reused" << reused << ", evaluated" << evaluated << ", skippedUnneeded"
                     << skippedUnneeded;

    if (m_tablesEvaluator) {
        const ChannelSeriesMap tables = computeTables(log, previousOutputs, result, changedIds);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            result.insert(it.key(), it.value());
    }
    if (demand) {
        for (KavoriId id : std::as_const(needed))
            m_dirtyOutputIds.remove(id);
    } else {
        m_dirtyOutputIds.clear();
    }
    clearTablesDirty();
    return result;
}
