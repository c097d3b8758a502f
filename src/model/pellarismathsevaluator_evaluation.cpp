// The inputs of a maths definition read from the log, its evaluation over time, and the
// channels computed for a log.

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

// Appends to a list sized once up front: the loops over a whole log append millions of points,
// and a plain store beats the list's growth check at every one.
template<typename T>
class ListFiller
{
public:
    // Sizes the list to its full capacity and keeps a raw pointer to its storage. The caller must
    // not append more than capacity items, as append checks nothing, nor touch the list while the
    // filler lives, as a reallocation would leave the pointer dangling.
    ListFiller(QList<T> &list, qsizetype capacity) : m_list(list)
    {
        m_list.resize(capacity);
        m_data = m_list.data();
    }
    // Cuts the list back to the items really appended. Until this runs the list still reports its
    // full capacity, so it must not be read before the filler is gone.
    ~ListFiller() { m_list.resize(m_count); }
    ListFiller(const ListFiller &) = delete;
    ListFiller &operator=(const ListFiller &) = delete;

    void append(const T &value) { m_data[m_count++] = value; }
    bool isEmpty() const { return m_count == 0; }
    // Valid only once something was appended; callers ask isEmpty first.
    const T &last() const { return m_data[m_count - 1]; }

private:
    QList<T> &m_list;
    T *m_data = nullptr;
    qsizetype m_count = 0;
};

// Gives the first match, or -1 when the name has no slot.
int indexOfName(const std::vector<std::string> &names, const std::string &name)
{
    const auto it = std::find(names.cbegin(), names.cend(), name);
    return it == names.cend() ? -1 : int(it - names.cbegin());
}

} // namespace

// ---- input resolution ----

ChannelSeriesMap loadLogSeries(const QList<KavoriId> &channelIds, LogFile *log)
{
    ChannelSeriesMap result;
    if (channelIds.isEmpty() || !log)
        return result;
    // One pass over the log for all channels; a channel bound twice is read once.
    QList<KavoriId> distinct;
    // Maps a raw channel id to its index in distinct, which is also the index of its list in
    // series.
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
        // The target list is looked up only when the channel changes, so a run of samples from one
        // channel costs a single hash lookup. Samples of a channel that was not asked for are
        // passed over.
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
        // A channel without samples gets no entry, so callers see it as missing and not as an
        // empty series.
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
    // A log whose end is not after its start gets a single point. That is enough for
    // seriesValueAt, which returns the first or last value outside the series: a constant 5 over
    // times 0 to 100 becomes (0, 5), (100, 5) and reads as 5 everywhere.
    if (start < end)
        series.append({end, value});
    return series;
}

// Finds a series for each input of the definition, taking the first source that has one: a
// constant override, an output computed earlier in this run, the logged samples, then a constant
// stored in the log. Returns false as soon as one input has none; inputs may then be partly filled
// and must not be used.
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
        // An empty computed series does not count, so the search goes on to the log for that
        // channel.
        if (computed != synthetic.cend() && !computed->isEmpty()) {
            inputs.insert(id, *computed);
            continue;
        }
        // Logged channels are only collected here, so that those not yet read can be fetched
        // together in one pass over the log.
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
        // value() gives an empty list for a channel without samples. Storing that as well marks
        // the channel as read, so later definitions in the run do not query the log for it again.
        for (KavoriId id : notLoaded)
            m_runLogSeries.insert(id, loaded.value(id));
    }
    for (KavoriId id : load) {
        const auto series = m_runLogSeries.constFind(id);
        if (series != m_runLogSeries.cend() && !series->isEmpty()) {
            inputs.insert(id, *series);
            continue;
        }
        // A channel can be listed in the log and still hold no samples; a constant of the same id
        // then stands in for it.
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
    // Returns the value of a series at time x. Before the first point it holds the first value and
    // after the last point the last one. In between it interpolates or holds the previous value:
    // for (0, 10) and (10, 20), x = 4 gives 14 with interpolation and 10 without.
    const qsizetype count = series.size();
    if (count == 0 || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const ChannelSeriesPoint *points = series.constData();
    if (x <= points[0].x)
        return points[0].y;
    if (x >= points[count - 1].x)
        return points[count - 1].y;
    // The cursor only speeds up a forward walk. If it is out of range or x lies before it, the
    // search starts over at the first point, so the result does not depend on where the cursor
    // stood.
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
    // An exact hit needs no interpolation. Where several inner points share the time x, previous
    // is the last of them, so the latest value wins.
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
    // Written as a negation so that an empty span and a reversed one both give an empty grid.
    if (!(start < end))
        return grid;
    // The grid includes the start and excludes the end. A span of 25000 gives ceil(2.5) = 3
    // points, at start, start + 10000 and start + 20000.
    const double steps = std::ceil((end - start) / PellarisMathsEvaluator::defaultGridStep);
    // The limit is applied while the number is still a double, so a huge span is never converted
    // to an integer that cannot hold it.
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
            // Repeated and backward times are skipped: 5, 5, 7, 6, 8 becomes 5, 7, 8.
            if (filler.isEmpty() || point.x > filler.last())
                filler.append(point.x);
        }
    }
    return times;
}

// Takes the times of the input with the most points as the evaluation grid; on a tie the first one
// in channelIds wins. The other inputs are then read at those times by seriesValueAt. The default
// grid is used only when no input offers a usable time.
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

// One input during one evaluation: where its values are written, which series they come from and
// how far the walk along it has come. The pointers lead into definition.inputs and the caller's
// inputs map, so neither may change while this is in use.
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
        // Slots are looked up afresh for each evaluation, as indices into slotNames and so into
        // slotValues. An input named speed is sought as "speed", and its derivative, if requested,
        // as "dspeed"; -1 means there is no such slot.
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

// Clears whatever an earlier evaluation left in the program state and the derivative bindings, so
// results do not depend on the log computed before. The returned reference points into result, and
// the evaluation loops add no other entry while they write through it.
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

// Evaluates the expression at each time of the grid, with inputs, elapsed step, running total and
// the previous result as its arguments. Because result also serves as the source of computed
// inputs, the definitions it reads must already have been evaluated.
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
    // Returning before startOutput leaves result as it was, without an empty entry for this
    // output.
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
        // Keeps timeDelta positive at every point after the first.
        if (!std::isnan(previousTime) && previousTime >= t)
            continue;
        bool reset = false;
        // Uses up all reset times reached by now, so several between two grid points act as one.
        // With grid times of 0, 1 and 2 seconds and a reset at 1.5, the expression at 2 seconds is
        // given a total of 0 and not 1.
        while (resetIndex < resets.size() && t >= resets.at(resetIndex)) {
            ++resetIndex;
            reset = true;
        }
        if (reset)
            totalTime = 0.0;
        // Log times are in microseconds and the expression gets seconds; at the first point there
        // is no step yet, so it gets 0.
        const double timeDelta = std::isnan(previousTime) ? 0.0 : (t - previousTime) / 1000000.0;
        for (BoundInput &input : bound) {
            const double v = seriesValueAt(*input.series, input.cursor, t, input.interpolate);
            MathInputBinding &binding = *input.binding;
            values[size_t(binding.slot)] = v;
            if (binding.derivativeSlot >= 0) {
                // The first point has nothing to compare with, so its derivative is the initial 0.
                // Later a rise from 10 to 14 over 0.5 seconds gives 8. A step below one
                // microsecond keeps the former derivative instead of dividing by almost nothing.
                if (timeDelta >= 0.000001 && !std::isnan(binding.previousTime))
                    binding.derivative = (v - binding.previousValue) / timeDelta;
                values[size_t(binding.derivativeSlot)] = binding.derivative;
                binding.previousValue = v;
                binding.previousTime = t;
            }
        }
        const double r = definition.program.evaluateExpressionProgram(definition.state, values, timeDelta, totalTime,
                                                                      previousResult);
        // Carried over even when it is NaN and so not written below: the next evaluation sees the
        // true previous result, not the last one that was output.
        previousResult = r;
        if (!std::isnan(t) && !std::isnan(r))
            output.append({t, r});
        previousTime = t;
        // Added after the evaluation, so the total that the expression sees does not yet include
        // the current step.
        totalTime += timeDelta;
    }
}

// Evaluates the expression once at each distinct time of its event channel. Every event counts as
// a step of 0.01, however far apart the events are: the third one gets a total time of 0.02, and
// an input going from 2 to 5 between two events has a derivative of 300.
void PellarisMathsEvaluator::evaluateEventDefinition(MathDefinition &definition, LogFile *log, ChannelSeriesMap &result)
{
    constexpr double eventStep = 0.01;
    // Without an event channel, or with one that has no samples, there is nothing to evaluate at,
    // and result is left unchanged.
    if (definition.expression.evaluationeventid() == 0)
        return;
    const QList<double> events = collectChannelTimes(KavoriId(definition.expression.evaluationeventid()), log);
    if (events.isEmpty())
        return;
    ChannelSeriesMap inputs;
    if (!gatherMathInputs(definition, log, result, inputs))
        return;
    std::vector<BoundInput> bound = bindInputs(definition, inputs);
    // At most one point is appended per event, so the number of events is a sufficient capacity.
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
    // Adds to the given ids all channels that their definitions read, directly or through other
    // definitions. Walking the dependency order backwards meets a reader before its sources, so
    // one pass follows a whole chain: if C reads B and B reads A, asking for C adds B and then A.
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
    // The axis inputs of the tables in the set may be maths outputs themselves, so their
    // definitions need another pass.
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
        // Removes a half-written output. The filler has already been destroyed by the time the
        // handler runs, so nothing writes to the list any more. compiled stays true, so a later
        // run tries the definition again.
        result.remove(definition.outputChannelId);
        definition.message = tr("Evaluation failed: %1").arg(why);
        m_compileMessages.insert(definition.outputChannelId.raw(), definition.message);
        qCWarning(lcMaths) << QString::fromStdString(definition.expression.name()) << definition.message;
    };
    try {
        // Any mode other than event evaluation is treated as continuous.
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

// Computes the outputs for one log in three steps: tables first, then the definitions in
// dependency order, each reused or evaluated, then the tables again with the maths results at
// hand. Ids of evaluated outputs go into changedIds.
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
    // This first pass, without maths results, provides table outputs that the definitions below
    // may read as inputs.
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

    // The cache is valid for one log only. It is emptied here as well as on exit, because the
    // public evaluation methods can fill it outside a run.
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
        // The outputs just added have inputs of their own, which must be computed too.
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
                // Reported even if the evaluation gave no points, so the caller also learns of an
                // output that has lost its series.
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
            // Nobody asked for this output and the log shows no outdated copy of it, so it is left
            // out of the result and stays dirty.
            ++skippedUnneeded;
            continue;
        }
        // The list shares its storage with the previous one, so its address stays the same and
        // isCurrentFor recognises it in the next run.
        result.insert(id, previousOutputs.value(id));
        ++reused;
    }
    qCDebug(lcMaths) << "demand compute: reused" << reused << ", evaluated" << evaluated << ", skippedUnneeded"
                     << skippedUnneeded;

    if (m_tablesEvaluator) {
        // Now the tables can read the maths outputs; what they return replaces the series of the
        // first pass.
        const ChannelSeriesMap tables = computeTables(log, previousOutputs, result, changedIds);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            result.insert(it.key(), it.value());
    }
    // A run on demand clears only the flags of what it covered. Outputs it skipped remain dirty
    // until a run includes them.
    if (demand) {
        for (KavoriId id : std::as_const(needed))
            m_dirtyOutputIds.remove(id);
    } else {
        m_dirtyOutputIds.clear();
    }
    clearTablesDirty();
    return result;
}
