// The maths channels of the open logs: their definitions, compiled from the configuration and put
// in dependency order, and their outputs over a log. The evaluator is cut in two:
//   pellarismathsevaluator.cpp             definitions, lifecycle, dirty state, constant
//                                          overrides, the tables' part of a run, compilation and
//                                          the intake of a new configuration;
//   pellarismathsevaluator_evaluation.cpp  the inputs of a definition read from the log, the
//                                          evaluation over time, and the channels computed for a
//                                          log (computeMathChannels).
// A configuration comes in, is compiled and ordered, marking outputs dirty; a run then resolves
// each dirty definition's inputs and evaluates it over the log's time grid.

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
    // QMap iterates in ascending key order, so two maps of equal size can be walked in step, and
    // the first pair that differs in key or value settles the answer. The size check above also
    // keeps ib from running past its end.
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !sameOverrideValue(ia.value(), ib.value()))
            return false;
    }
    return true;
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
    // The body runs before the members are destroyed, so program still exists when the state is
    // handed back to it.
    releaseState();
}

// Takes the state over and leaves null behind, so that only one of the two definitions ever
// destroys it. The swap in the body leaves the other definition with an empty expression message.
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
    // Without this check a self-assignment would release the state that it is meant to keep.
    if (this == &other)
        return *this;
    // The old state has to go while program is still the engine that created it; after the
    // assignment below it would be handed to a different one.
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

// Hands the state back to the program it came from and nulls the pointer, so a second call does
// nothing. Call it before program is replaced.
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
    // The registry may be null. There is then no refresh signal to follow, nothing is published,
    // and channel properties fall back to their defaults.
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

// Drops the compiled definitions but keeps m_mathConfig, the definition bytes, the messages and
// the revisions, so compileMathExpressions can rebuild the list from the configuration already
// held.
void PellarisMathsEvaluator::clearCompiledDefinitions()
{
    for (MathDefinition &definition : m_definitions)
        definition.releaseState();
    m_definitions.clear();
}

// Compiles the held configuration again after the registry's channels were refreshed from a file.
// setMathConfig would not do here, because it stops when the bytes are unchanged.
void PellarisMathsEvaluator::refreshFromRegistry()
{
    publishChannelProperties();
    compileMathExpressions();
    // With an empty map there are no former bytes to match, so every compiled output counts as
    // changed and gets a new revision.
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

// Reads the configuration and not m_definitions, so outputs whose expression failed to compile or
// was dropped for a cycle are listed too. An id of 0 means that the expression has no output
// channel.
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

// Records a change in two places. The dirty set is emptied by runs, whichever log they are for,
// while the revision only grows and is compared per log in isCurrentFor. With two logs open, a run
// for the first may clear the flag, yet the second still sees from the revision that its series is
// old. The counter is raised before use, so 0 is left to mean "never marked".
void PellarisMathsEvaluator::markOutputDirty(KavoriId id)
{
    m_dirtyOutputIds.insert(id);
    m_outputRevisions.insert(id, ++m_revisionCounter);
}

void PellarisMathsEvaluator::markAllOutputsDirty()
{
    // The set is rebuilt from the present definitions, which also drops ids whose definition is
    // gone.
    m_dirtyOutputIds.clear();
    for (const MathDefinition &definition : m_definitions)
        markOutputDirty(definition.outputChannelId);
    markAllTablesDirty();
}

// A held series is current only if it was computed for this log at the output's present revision
// and is one of the lists that rememberProduced recorded. The data address serves as identity,
// since copies of a QList share their storage until one is modified. A series recorded at revision
// 4 is refused once markOutputDirty has moved the output to 5.
bool PellarisMathsEvaluator::isCurrentFor(const LogFile *log, KavoriId id,
                                          const ChannelSeriesMap &previousOutputs) const
{
    const auto previous = previousOutputs.constFind(id);
    // An empty series never counts as current, so an output that gave no points is evaluated again
    // by the next run that needs it.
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
    // This branch is taken once for a log, so it gets a single destroyed connection. Passing this
    // as context ends the connection with the evaluator as well.
    if (perLog == m_produced.end()) {
        perLog = m_produced.insert(log, {});
        // A later log at the same address must not inherit this one's series.
        connect(log, &QObject::destroyed, this, [this, log] { m_produced.remove(log); });
    }
    ProducedSeries &produced = (*perLog)[id];
    const quint64 revision = m_outputRevisions.value(id);
    // Addresses recorded at an older revision belong to outdated series. They are dropped here, so
    // the list speaks for one revision only.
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
    // Table outputs are added only to keep them out of the check for abandoned outputs below;
    // whether a table's own series is out of date is not decided here.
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
    // An overridden channel may feed a definition or table directly or through other outputs, so
    // all of them are marked and not just the direct readers.
    markAllOutputsDirty();
}

void PellarisMathsEvaluator::clearConstantOverride(KavoriId id)
{
    // Nothing was overridden under this id, so no result changes and no recompute is due.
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
        // Properties the registry already holds for the output are announced as they are. An
        // output it does not know gets default properties with the expression's name filled in.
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
    // For an unknown id value() gives default-constructed properties, the same answer as the one
    // below for a missing registry.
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
        // United and not assigned: computeMathChannels calls this twice in a run with the same
        // set, and the second call must keep what the first one reported.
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
    // The channels are announced again only when the tables evaluator answers true, so a refused
    // configuration, or a missing evaluator, leaves the published list alone.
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
            // The name is logged first because erase invalidates the iterator. The earlier
            // definition goes before the later one is compiled, so if that one fails the channel
            // is left with no definition, only a message.
            if (earlier != m_definitions.end()) {
                qCWarning(lcMaths) << QString::fromStdString(earlier->expression.name())
                                   << "dropped: duplicate output channel" << outputId.raw();
                m_definitions.erase(earlier);
            }
            MathDefinition definition;
            definition.expression = expression;
            definition.outputChannelId = outputId;
            compileMathExpression(definition);
            // Stored before the move below takes the message away, and for failures too: a failed
            // expression is not kept in m_definitions, so this map is where its error remains
            // readable.
            m_compileMessages.insert(outputId.raw(), definition.message);
            if (definition.compiled)
                m_definitions.push_back(std::move(definition));
        }
    }
    orderMathDefinitions();
}

bool PellarisMathsEvaluator::compileMathExpression(MathDefinition &definition)
{
    // The state belongs to the program that is replaced further down, so it is released first.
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
        // bindInputs trims the names in the same way before it looks them up; if the two differed,
        // an input would find no slot.
        trimmedNames.push_back(binding.name.trimmed().toStdString());
        definition.inputs.push_back(std::move(binding));
    }
    // A name's position in slotNames is also the position of its value in slotValues, and the
    // program is compiled against this same list. Neither vector may be reordered alone
    // afterwards.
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
    // The serialized message is the fingerprint that markDirtyOutputs compares between
    // configurations. It is taken on success only, so an expression that failed before and
    // compiles now has no former bytes and counts as changed.
    const std::string bytes = definition.expression.SerializeAsString();
    definition.expressionBytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return true;
}

// Sorts the definitions so that each comes after those whose outputs it reads (Kahn's algorithm).
// If definition 0 reads the output of definition 1, inDegree starts as 1, 0; definition 1 is
// queued first, lowers the count of 0 to zero, and the order becomes 1, 0. Evaluation and
// withMathInputs both rely on this order.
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
    // Only a channel that some definition outputs makes an edge; logged channels do not. A source
    // read through several variables makes one edge, and a definition reading itself waits for its
    // own output and is never queued.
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
    // The queue is walked by index and nothing is taken out, so at the end it holds the finished
    // order.
    for (size_t front = 0; front < queue.size(); ++front) {
        for (int k : dependents[size_t(queue[front])]) {
            if (--inDegree[size_t(k)] == 0)
                queue.push_back(k);
        }
    }

    // Whatever was not queued lies on a cycle or reads, directly or through others, from one. Both
    // kinds get the same message.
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

    // Only ordered definitions move over. The others are destroyed with the old vector, while
    // their messages stay in m_compileMessages.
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
    // Parsing goes into a local message, so bytes that cannot be parsed leave the present
    // configuration and its definitions untouched.
    if (!parsed.ParseFromArray(serializedMath.constData(), int(serializedMath.size()))) {
        qCWarning(lcMaths) << "failed to parse math config (" << serializedMath.size() << "bytes)";
        return false;
    }
    // Counted before the swap below, which leaves the former configuration in parsed.
    const int count = mathExpressionCount(parsed);
    // markDirtyOutputs clears m_definitionBytes before it compares, so the old fingerprints have
    // to be copied out first.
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
    // Flags from an earlier change can be cleared here: the revisions they raised stay, so
    // isCurrentFor still refuses the older series.
    m_dirtyOutputIds.clear();
    m_definitionBytes.clear();
    for (const MathDefinition &definition : m_definitions) {
        const KavoriId id = definition.outputChannelId;
        m_definitionBytes.insert(id.raw(), definition.expressionBytes);
        const auto it = previous.constFind(id.raw());
        if (it == previous.cend() || *it != definition.expressionBytes)
            markOutputDirty(id);
    }
    // Spreads the marks to readers of dirty outputs until a pass adds none. If A changed, B reads
    // A and C reads B, the first pass marks B and then C, since the definitions are in dependency
    // order, and the second pass ends the loop.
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
