/*
 * Keeps the settings shared by all open logs and passes each change on to the logs' aggregators. A
 * setter stores the value and emits its change signal; the handlers wired in the constructor then
 * walk the open logs inside a transaction. Reports from the logs wait in pending maps, and closing
 * a transaction flushes them in a fixed order. The channel registry's signals are relayed under
 * this model's own names. Two single-shot timers, one for the interval and one for the cursor,
 * time the throttling of those requests.
 */
#include "logsdatamodel.h"

#include "logchannelregistry.h"
#include "loglapaggregator.h"
#include "propertysetter.h"

#include <QMetaType>

LogsDataModel::LogsDataModel(QObject *parent, LogChannelRegistry *logChannelRegistry,
                             PellarisMathsEvaluator *mathsEvaluator, const Clock &clock, const TimerFactory &makeTimer)
    : QObject(parent), m_clock(clock), m_logChannelRegistry(logChannelRegistry), m_mathsEvaluator(mathsEvaluator)
{
    // Read once, so both bounds carry the same stamp. NaN marks the interval as not chosen yet.
    const MonotonicDouble::Stamp constructed = now();
    m_leftX = MonotonicDouble(AnalysisTypes::kNaN, constructed);
    m_rightX = MonotonicDouble(AnalysisTypes::kNaN, constructed);

    // Children, so that moving the model to the worker thread takes the timers with it and their
    // timeouts arrive there.
    const auto makeChildTimer = [this, &makeTimer](std::chrono::milliseconds interval) {
        // release() gives up the factory's ownership and setParent on the next line takes it over,
        // so the timer is destroyed with this model.
        SingleShotTimer *timer = makeTimer().release();
        timer->setParent(this);
        timer->setInterval(interval);
        return timer;
    };
    m_intervalThrottleTimer = makeChildTimer(kIntervalThrottle);
    m_cursorThrottleTimer = makeChildTimer(kCursorThrottle);

    connectRegistry();
    connectOwnProperties();
    // Each timer passes its own pending state and its own method to throttleWindowClosed, which
    // keeps interval and cursor requests apart.
    connect(m_intervalThrottleTimer, &SingleShotTimer::timeout, this, [this] {
        throttleWindowClosed(m_intervalThrottleTimer, m_intervalPending, &LogsDataModel::selectDataIntervalThrottled);
    });
    connect(m_cursorThrottleTimer, &SingleShotTimer::timeout, this, [this] {
        throttleWindowClosed(m_cursorThrottleTimer, m_cursorPending, &LogsDataModel::setNewCursorPositionThrottled);
    });
}

// Nothing is saved or announced. The logs still open go first, each disconnected, so that what
// an aggregator reports while it is destroyed never reaches a model half torn down.
LogsDataModel::~LogsDataModel()
{
    // Emptied before the first deletion, so that code reached during the teardown finds no open
    // logs instead of pointers to deleted ones.
    const QMap<FileIdentifier, LogLapAggregator *> logs = std::exchange(m_openLogs, {});
    for (LogLapAggregator *log : logs)
        deleteAggregator(log);
}

void LogsDataModel::registerTypes()
{
    // The initialiser of a function-local static runs once, even with several threads calling, so
    // later calls cost nothing and register nothing again.
    static const bool registered = [] {
        registerLogBarTypes();
        registerEventPointTypes();
        registerTrackTypes();
        registerTrackLibraryTypes();
        registerAnalysisTypes();
        qRegisterMetaType<KavoriId>("KavoriId");
        qRegisterMetaType<KavoriId::Raw>("KavoriId::Raw");
        qRegisterMetaType<QList<KavoriId>>("QList<KavoriId>");
        qRegisterMetaType<QSet<KavoriId>>("QSet<KavoriId>");
        qRegisterMetaType<ChannelProperties>("ChannelProperties");
        qRegisterMetaType<ChannelIdToProperties>("ChannelIdToProperties");
        // The same type as on the line before, under a second name. Qt looks up the argument types
        // of queued signals by name, so the spelled-out form needs its own entry.
        qRegisterMetaType<ChannelIdToProperties>("QMap<KavoriId,ChannelProperties>");
        qRegisterMetaType<EnumIntToText>("EnumIntToText");
        qRegisterMetaType<XAxis::XAxisMode>("XAxis::XAxisMode");
        // Registered under the scoped name, which differs from the alias used as the template
        // argument.
        qRegisterMetaType<CircuitOrDragMode>("CircuitOrDrag::CircuitOrDragMode");
        qRegisterMetaType<QList<QList<Bars>>>("QList<QList<Bars>>");
        qRegisterMetaType<quintptr>("quintptr");
        return true;
    }();
    Q_UNUSED(registered);
}

MonotonicDouble::Stamp LogsDataModel::now() const
{
    // Nanoseconds since the epoch of the injected clock: a reading of 1.5 s gives 1500000000. The
    // number means something only next to other stamps from the same clock.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.now().time_since_epoch()).count();
}

bool LogsDataModel::hasPendingReports() const
{
    // Checks the same maps that endSignalAggregationTransaction takes out. A new pending map has
    // to be added in both places, or reports could wait without being noticed here.
    return !m_pendingPreviews.isEmpty() || !m_pendingCursorMeasurements.isEmpty()
        || !m_pendingCoordinateSystems.isEmpty() || !m_pendingCarPathTemporalCoordinates.isEmpty()
        || !m_pendingCarPathSpatialCoordinates.isEmpty() || !m_pendingCarPathTemporalCoordinateSystems.isEmpty()
        || !m_pendingLogLoaded.isEmpty();
}

// ---- wiring ------------------------------------------------------------------------------------

void LogsDataModel::connectRegistry()
{
    // The registry may be null. Nothing is relayed then, and the selectedSection handler makes the
    // same check for itself.
    LogChannelRegistry *registry = m_logChannelRegistry;
    if (!registry)
        return;
    // Signal connected to signal: the registry's report goes straight on, with no state kept here.
    connect(registry, &LogChannelRegistry::allIdsChanged, this, &LogsDataModel::allIdsChanged);
    connect(registry, &LogChannelRegistry::channelsWithAvailableDataInSelectedLogChanged, this,
            &LogsDataModel::channelsWithAvailableDataInSelectedLogChanged);
    connect(registry, &LogChannelRegistry::channelsWithAvailableDataInAtLeastOneLogChanged, this,
            &LogsDataModel::channelsWithAvailableDataInAtLeastOneLogChanged);
    connect(registry, &LogChannelRegistry::userIdsChanged, this, &LogsDataModel::userIdsChanged);
    connect(registry, &LogChannelRegistry::channelPropertiesChanged, this, &LogsDataModel::channelPropertiesChanged);
    connect(registry, &LogChannelRegistry::unitsChanged, this, &LogsDataModel::unitsChanged);
    connect(registry, &LogChannelRegistry::enumChannelsChanged, this, &LogsDataModel::enumChannelsChanged);
    connect(registry, &LogChannelRegistry::enumIntToTextChanged, this, &LogsDataModel::enumIntToTextChanged);
    // The logs take in the refreshed channels first, and their reports are flushed, before the
    // units are announced; a listener that reacts to the units finds the logs already up to date.
    connect(registry, &LogChannelRegistry::channelsRefreshedFromFile, this, [this] {
        forEachOpenLog([](LogLapAggregator *log) { log->channelsRefreshedFromFile(); }, true);
        emit unitsChanged(m_logChannelRegistry->units());
    });
}

void LogsDataModel::connectOwnProperties()
{
    // Tells the registry which log the selected section belongs to. The markers map a lap to its
    // section number, so this searches by value and the first match wins. With lap 3 of a.log
    // marked 2, selecting section 2 passes on the path of a.log; a section without a lap passes on
    // an empty path.
    connect(this, &LogsDataModel::selectedSectionChanged, this, [this](int selectedSection) {
        if (!m_logChannelRegistry)
            return;
        QString path;
        for (auto it = m_selectedLapMarkers.cbegin(); it != m_selectedLapMarkers.cend(); ++it) {
            if (it.value() == selectedSection) {
                path = it.key().first;
                break;
            }
        }
        m_logChannelRegistry->setSelectedLogPath(path);
    });
    // This handler and the similar ones below run in a transaction, so that one change to a
    // setting ends in one round of reports for all logs, not one round per log.
    connect(this, &LogsDataModel::normalFidelityIdsChanged, this, [this](const QList<KavoriId> &ids) {
        forEachOpenLog([&ids](LogLapAggregator *log) { log->set_normalFidelityIds(ids); }, true);
    });
    connect(this, &LogsDataModel::fullFidelityIdsChanged, this, [this](const QList<KavoriId> &ids) {
        forEachOpenLog([&ids](LogLapAggregator *log) { log->set_fullFidelityIds(ids); }, true);
    });
    connect(this, &LogsDataModel::measuredIdsChanged, this, [this](const QList<KavoriId> &ids) {
        forEachOpenLog([&ids](LogLapAggregator *log) { log->set_measuredIds(ids); }, true);
    });
    connect(this, &LogsDataModel::xAxisModeChanged, this, [this](XAxis::XAxisMode mode) {
        forEachOpenLog([mode](LogLapAggregator *log) { log->set_xAxisMode(mode); }, true);
        // The logs converted their cursors. The last move, kept to be sent again with every later
        // request (a lap or log added takes the cursor from it), is in the old mode's units: sent
        // as it is, it would put the cursor at a time read as a distance, or the other way round.
        convertCursorMove();
    });
    connect(this, &LogsDataModel::dragEventTriggerChannelIdChanged, this, [this](KavoriId::Raw id) {
        forEachOpenLog([id](LogLapAggregator *log) { log->set_dragEventTriggerChannelId(id); }, true);
    });
    connect(this, &LogsDataModel::linePlotBarsQuantityChanged, this, [this](int quantity) {
        forEachOpenLog([quantity](LogLapAggregator *log) { log->set_linePlotBarsQuantity(quantity); }, true);
    });
}

// ---- property setters --------------------------------------------------------------------------

bool LogsDataModel::set_normalFidelityIds(const QList<KavoriId> &normalFidelityIds)
{
    // Only stores and announces. The open logs learn of the value through the handler in
    // connectOwnProperties, so assigning the member directly would leave them behind.
    return assignAndNotify(this, m_normalFidelityIds, normalFidelityIds, &LogsDataModel::normalFidelityIdsChanged);
}

bool LogsDataModel::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    return assignAndNotify(this, m_fullFidelityIds, fullFidelityIds, &LogsDataModel::fullFidelityIdsChanged);
}

bool LogsDataModel::set_measuredIds(const QList<KavoriId> &measuredIds)
{
    return assignAndNotify(this, m_measuredIds, measuredIds, &LogsDataModel::measuredIdsChanged);
}

bool LogsDataModel::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    return assignAndNotify(this, m_xAxisMode, xAxisMode, &LogsDataModel::xAxisModeChanged);
}

bool LogsDataModel::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    return assignAndNotify(this, m_dragEventTriggerChannelId, dragEventTriggerChannelId,
                           &LogsDataModel::dragEventTriggerChannelIdChanged);
}

bool LogsDataModel::set_linePlotBarsQuantity(int linePlotBarsQuantity)
{
    // A negative quantity is refused without a signal. Zero is accepted:
    // LogLapAggregator::setUpLapModel hands a quantity to a new model only when it is above 0.
    if (linePlotBarsQuantity < 0)
        return false;
    return assignAndNotify(this, m_linePlotBarsQuantity, linePlotBarsQuantity,
                           &LogsDataModel::linePlotBarsQuantityChanged);
}

bool LogsDataModel::set_selectedSection(int selectedSection)
{
    return assignAndNotify(this, m_selectedSection, selectedSection, &LogsDataModel::selectedSectionChanged);
}

void LogsDataModel::setLoadingProgress(float value)
{
    // Takes any value, lower ones included, which is what a reset needs; raiseLoadingProgress is
    // the variant that only goes up.
    assignAndNotify(this, m_loadingProgress, value, &LogsDataModel::loadingProgressChanged);
}

void LogsDataModel::setLoadingOrClosing(bool value)
{
    assignAndNotify(this, m_loadingOrClosing, value, &LogsDataModel::loadingOrClosingChanged);
}

void LogsDataModel::setLogOpen(bool value)
{
    assignAndNotify(this, m_logOpen, value, &LogsDataModel::logOpenChanged);
}

void LogsDataModel::setBusy(bool value)
{
    assignAndNotify(this, m_busy, value, &LogsDataModel::busyChanged);
}

void LogsDataModel::setNoDistanceData(bool value)
{
    assignAndNotify(this, m_noDistanceData, value, &LogsDataModel::noDistanceDataChanged);
}

void LogsDataModel::emitFileSummaries()
{
    // Summaries, markers and invisible laps travel together, so a receiver never has to combine a
    // new list with old markers.
    emit fileSummariesChanged(m_fileSummaries, m_selectedLapMarkers, m_invisibleLaps);
}

// ---- every open log, and the transaction around it ---------------------------------------------

void LogsDataModel::forEachOpenLog(const LogOperation &operation, bool inTransaction)
{
    // Flushes what was waiting from before, so those reports are not mixed with the ones this
    // operation causes.
    if (inTransaction)
        beginSignalAggregationTransaction();
    // A copy: the walk stays valid whatever an operation's reports do to the members.
    const QMap<FileIdentifier, LogLapAggregator *> logs = m_openLogs;
    // The copy holds plain pointers and does not keep the aggregators alive, so an operation must
    // not delete a log the walk has yet to reach.
    for (LogLapAggregator *log : logs)
        operation(log);
    // Without a transaction nothing is flushed here, and whatever the operation left pending waits
    // for a later end.
    if (inTransaction)
        endSignalAggregationTransaction();
}

// The end takes the pending maps out as it flushes them, so they are empty afterwards but for
// what the flushes themselves made the logs report, which the new transaction keeps.
void LogsDataModel::beginSignalAggregationTransaction()
{
    endSignalAggregationTransaction();
}

void LogsDataModel::endSignalAggregationTransaction()
{
    // Taken out first: what a log reports while a flush works on the logs (the coordinate-system
    // flush re-selects the interval) stays pending for the next transaction instead of being
    // dropped unseen.
    const auto previews = std::exchange(m_pendingPreviews, {});
    const auto cursorMeasurements = std::exchange(m_pendingCursorMeasurements, {});
    const auto coordinateSystems = std::exchange(m_pendingCoordinateSystems, {});
    const auto carPathTemporal = std::exchange(m_pendingCarPathTemporalCoordinates, {});
    const auto carPathSpatial = std::exchange(m_pendingCarPathSpatialCoordinates, {});
    const auto carPathTemporalSystems = std::exchange(m_pendingCarPathTemporalCoordinateSystems, {});
    const auto logLoaded = std::exchange(m_pendingLogLoaded, {});
    // The flushes work on local copies. If one of them leads back into this method, the inner call
    // finds only what has arrived since, and nothing is sent twice.
    flushPreviews(previews);
    flushCursorMeasurements(cursorMeasurements);
    flushCoordinateSystems(coordinateSystems);
    flushCarPathCoordinates(carPathTemporal, carPathSpatial);
    flushCarPathTemporalCoordinateSystems(carPathTemporalSystems);
    // Last on purpose of order: when a log is reported as loaded, the previews, measurements and
    // coordinates collected along with it have been flushed already.
    flushLogLoaded(logLoaded);
}

void LogsDataModel::raiseLoadingProgress(float value)
{
    // Ignored outside a loading phase, and progress never moves backwards: at 0.4, a report of 0.3
    // or 0.4 is dropped and 0.6 is taken. Writing the test as a negated comparison drops NaN as
    // well, which value <= m_loadingProgress would let through.
    if (m_loadingPhase == 0 || !(value > m_loadingProgress))
        return;
    setLoadingProgress(value);
}

bool LogsDataModel::hasNoSelectedLap(const QString &path) const
{
    // Keys are ordered by path, then number: the first key at or after (path, lowest) decides.
    const auto it = m_selectedLapMarkers.lowerBound(LapIdentifier(path, std::numeric_limits<int>::min()));
    // With keys for a.log and c.log, asking for b.log lands on c.log, whose path differs, so the
    // answer is true. Past the last key there is nothing to compare, and the end test must come
    // first because that iterator may not be read. The path has to be spelled exactly as in the
    // keys.
    return it == m_selectedLapMarkers.cend() || it.key().first != path;
}
