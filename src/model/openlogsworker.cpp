/*
 * Carries calls from the GUI side to the open logs model and connects signals in both directions.
 * Each public call goes through call(), which checks its argument types against the slot list at
 * compile time, and then post(), which invokes the slot by name through Qt's meta-object system.
 * The slot names, signatures and type names are expanded from that one list, so an enumerator's
 * value is also its index in the tables. Reports take another path, through the links the model
 * itself supplies, while followers connect a GUI-side signal to a model slot found by name.
 */
#include "openlogsworker.h"

#include "logsdatamodel.h"

#include <QDebug>
#include <QMetaObject>

#include <array>
#include <iterator>

// Checked here, where the real model's header is included, so that openlogsworker.h need not know
// that class.
static_assert(OpenLogsWorker::servedBy<LogsDataModel>(), "the open logs model lacks a slot the GUI side calls");

namespace {

// Searches inherited methods too and returns the first with this name and kind. Overloads are not
// told apart, and without a match the result is an invalid QMetaMethod.
QMetaMethod findMethod(const QMetaObject *meta, const char *name, QMetaMethod::MethodType type)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == type && method.name() == name)
            return method;
    }
    return {};
}

// "f(QString,QList<KavoriId>)" gives QString and QList<KavoriId>.
QByteArrayList parameterTypes(const QByteArray &signature)
{
    QByteArrayList types;
    const qsizetype open = signature.indexOf('(');
    // The 2 leaves out both parentheses: "closeAll()" has 10 characters and its '(' at 8, so the
    // length is 0 and the list stays empty.
    const QByteArray parameters = signature.mid(open + 1, signature.size() - open - 2);
    // Counts open angle brackets, so that a comma between template arguments does not split a
    // type: "QMap<int,QString>,int" gives two types, not three.
    qsizetype depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const char c = parameters.at(i);
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == ',' && depth == 0) {
            types.append(parameters.mid(from, i - from));
            from = i + 1;
        }
    }
    // The last parameter has no comma after it, so it is added here. The check keeps a slot
    // without parameters from getting one empty type name.
    if (!parameters.isEmpty())
        types.append(parameters.mid(from));
    return types;
}

// Name and parameter list are two adjacent literals that join into one, such as "openFile(const
// QString &)". The order is that of the Slot enumerators, which index this array.
constexpr const char *kSlotSignatures[] = {
#define PELLARIS_OPEN_LOGS_SLOT_SIGNATURE(name, result, parameters) #name #parameters,
    PELLARIS_OPEN_LOGS_SLOTS(PELLARIS_OPEN_LOGS_SLOT_SIGNATURE)
#undef PELLARIS_OPEN_LOGS_SLOT_SIGNATURE
};

// The lists hold parameters as a parenthesised group, which a macro cannot take apart. Writing
// `void` before the group makes it a function type, and the specialisation below matches its
// parameters from that.
template<typename Signature>
struct MetaTypes;
template<typename... Parameters>
struct MetaTypes<void(Parameters...)>
{
    static QList<QMetaType> get() { return {QMetaType::fromType<std::remove_cvref_t<Parameters>>()...}; }
};

} // namespace

// The model and the owner text are kept as bare pointers and not owned, so both must outlive this
// object; a string literal serves for the owner.
OpenLogsWorker::OpenLogsWorker(QObject *model, const char *owner, RefusalLog refused)
    : m_model(model), m_links(nullptr), m_owner(owner), m_refused(refused)
{
    // A cast across to an unrelated base, which works at run time because QObject is polymorphic.
    // It gives null for a null model or one that sends no reports, and m_links then stays null.
    // Otherwise the address of the links is kept; those from linksOf() are static and do not
    // expire.
    if (const auto *source = dynamic_cast<const ReportSource *>(model))
        m_links = &source->reportLinks();
}

QByteArray OpenLogsWorker::slotSignature(Slot slot)
{
    // Normalising drops const references and spare spaces, so "openFile(const QString &)" becomes
    // "openFile(QString)", the form in which Qt compares signatures.
    return QMetaObject::normalizedSignature(kSlotSignatures[int(slot)]);
}

const QByteArrayList &OpenLogsWorker::parameterTypeNames(Slot slot)
{
    // Built once, on the first call, and kept until the program ends. call() puts bare pointers to
    // these names into its arguments, so the strings must not be temporaries.
    static const auto names = [] {
        std::array<QByteArrayList, std::size(kSlotSignatures)> all;
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = parameterTypes(slotSignature(Slot(i)));
        return all;
    }();
    return names[std::size_t(slot)];
}

QList<QMetaType> OpenLogsWorker::reportParameterTypes(Report report)
{
    // The cases come from the report list, so a report added there is covered here without an
    // edit.
    switch (report) {
#define PELLARIS_OPEN_LOGS_REPORT_TYPES(name, parameters)                                                              \
    case Report::name:                                                                                                 \
        return MetaTypes<void parameters>::get();
        PELLARIS_OPEN_LOGS_REPORTS(PELLARIS_OPEN_LOGS_REPORT_TYPES)
#undef PELLARIS_OPEN_LOGS_REPORT_TYPES
    }
    // Reached only with a value that is no enumerator, which is undefined behaviour.
    Q_UNREACHABLE();
}

const char *OpenLogsWorker::slotName(Follower setter)
{
    // The names go through Slot rather than being written as strings, so a slot taken off the list
    // stops this from compiling. The last three followers drive ordinary action slots, not set_
    // ones.
    switch (setter) {
    case SelectedSection:
        return slotName(Slot::set_selectedSection);
    case NormalFidelityIds:
        return slotName(Slot::set_normalFidelityIds);
    case FullFidelityIds:
        return slotName(Slot::set_fullFidelityIds);
    case MeasuredIds:
        return slotName(Slot::set_measuredIds);
    case DragEventTriggerChannelId:
        return slotName(Slot::set_dragEventTriggerChannelId);
    case XAxisMode:
        return slotName(Slot::set_xAxisMode);
    case CircuitSpeedChannel:
        return slotName(Slot::switchCircuitSpeedChannel);
    case DragSpeedChannel:
        return slotName(Slot::switchDragSpeedChannel);
    case TrackMapShortListIndex:
        return slotName(Slot::pickFinalTrackMapFromTrackMapShortList);
    }
    Q_UNREACHABLE();
}

// Unused arguments keep their empty default, which tells Qt that the list has ended. Five is the
// most a slot can take here, and exportReferenceLog uses them all.
bool OpenLogsWorker::post(Slot called, Qt::ConnectionType type, QGenericArgument a0, QGenericArgument a1,
                          QGenericArgument a2, QGenericArgument a3, QGenericArgument a4) const
{
    // Having no model is an ordinary state, so it gives false without a log line, unlike a refused
    // call.
    if (!m_model)
        return false;
    const char *slot = slotName(called);
    // Qt finds the slot by its name and the arguments' type names. For a queued call it copies the
    // arguments into an event, so the caller's references may end at once; true then means posted,
    // not carried out.
    if (QMetaObject::invokeMethod(m_model, slot, type, a0, a1, a2, a3, a4))
        return true;
    if (m_refused)
        m_refused(m_model, slot);
    else
        qCritical().noquote() << m_owner << "the open logs model refused the call" << slot;
    return false;
}

const OpenLogsWorker::ReportLinks *OpenLogsWorker::reportLinks(Report report) const
{
    // Only a model that is set but supplies no links is logged. With no model at all,
    // connectReports() passes over its rows silently.
    if (m_model && !m_links)
        qCritical().noquote() << m_owner << "the open logs model has no signal" << reportName(report);
    return m_model ? m_links : nullptr;
}

// connectReports() calls this for a row whose connection failed and then goes on with the next
// row.
void OpenLogsWorker::refusedReport(Report report) const
{
    qCritical().noquote() << m_owner << "could not connect the report" << reportName(report);
}

bool OpenLogsWorker::followSignal(const QObject *sender, const QMetaMethod &signal, Follower setter,
                                  Qt::ConnectionType type) const
{
    if (!m_model)
        return false;
    const char *slot = slotName(setter);
    // Looked up by name alone in the meta-object of the actual model, which is held as a plain
    // QObject. Unlike call(), nothing here is checked at compile time.
    const QMetaMethod to = findMethod(m_model->metaObject(), slot, QMetaMethod::Slot);
    Q_ASSERT(signal.isValid());
    if (!to.isValid()) {
        qCritical().noquote() << m_owner << "the open logs model has no slot" << slot;
        return false;
    }
    // Qt compares the signal's parameters with the slot's at run time, and the connection is false
    // when they do not fit.
    if (QObject::connect(sender, signal, m_model, to, type))
        return true;
    qCritical().noquote() << m_owner << "could not connect" << signal.methodSignature() << "to" << to.methodSignature();
    return false;
}

// ---- opening and closing ----

bool OpenLogsWorker::openFile(const QString &pathAndFilename) const
{
    // Queued calls posted from one thread reach the model in the order they were made, so a
    // closeFile() after this runs after it.
    return call<Slot::openFile>(Qt::QueuedConnection, pathAndFilename);
}

bool OpenLogsWorker::closeFile(const QString &pathAndFilename) const
{
    return call<Slot::closeFile>(Qt::QueuedConnection, pathAndFilename);
}

bool OpenLogsWorker::closeAll() const
{
    return call<Slot::closeAll>(Qt::QueuedConnection);
}

// ---- laps and the reference lap ----

bool OpenLogsWorker::changeLapSelection(const LapIdentifier &lapId, int markerIndex) const
{
    return call<Slot::changeLapSelection>(Qt::QueuedConnection, lapId, markerIndex);
}

bool OpenLogsWorker::changeLapReference(const LapIdentifier &lapId) const
{
    return call<Slot::changeLapReference>(Qt::QueuedConnection, lapId);
}

bool OpenLogsWorker::changeLapVisibility(const LapIdentifier &lapId, bool visible) const
{
    return call<Slot::changeLapVisibility>(Qt::QueuedConnection, lapId, visible);
}

bool OpenLogsWorker::changeLapOffset(const LapIdentifier &lapId, double offsetX) const
{
    return call<Slot::changeLapOffset>(Qt::QueuedConnection, lapId, offsetX);
}

bool OpenLogsWorker::changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX) const
{
    return call<Slot::changeLapOffsetByDelta>(Qt::QueuedConnection, lapId, deltaOffsetX);
}

bool OpenLogsWorker::changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX) const
{
    return call<Slot::changeLapOffsetByDeltaAndScroll>(Qt::QueuedConnection, lapId, deltaOffsetX);
}

// ---- the visible interval and the cursors ----

bool OpenLogsWorker::selectDataInterval(LogXValue startX, LogXValue endX, uint barQty) const
{
    // call() deduces its types from these variables and demands an exact match with the slot list.
    // Declaring barQty as int, for example, would no longer compile.
    return call<Slot::selectDataInterval>(Qt::QueuedConnection, startX, endX, barQty);
}

bool OpenLogsWorker::set_linePlotBarsQuantity(int linePlotBarsQuantity) const
{
    // The model's slot returns a bool of its own, which a queued call cannot bring back; the one
    // returned here tells only whether the call was posted.
    return call<Slot::set_linePlotBarsQuantity>(Qt::QueuedConnection, linePlotBarsQuantity);
}

bool OpenLogsWorker::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition) const
{
    return call<Slot::setNewCursorPosition>(Qt::QueuedConnection, cursorIndex, cursorPosition);
}

bool OpenLogsWorker::swapCursorWithPrimary(int cursorIndex) const
{
    return call<Slot::swapCursorWithPrimary>(Qt::QueuedConnection, cursorIndex);
}

// ---- axis modes and speed channels ----

bool OpenLogsWorker::switchXAxisMode(XAxis::XAxisMode xAxisMode) const
{
    return call<Slot::switchXAxisMode>(Qt::QueuedConnection, xAxisMode);
}

bool OpenLogsWorker::switchCircuitSpeedChannel(KavoriId::Raw circuitSpeedChannelId) const
{
    // The channel travels as the raw id because the slot list declares KavoriId::Raw; passing a
    // KavoriId would fail the type check in call().
    return call<Slot::switchCircuitSpeedChannel>(Qt::QueuedConnection, circuitSpeedChannelId);
}

bool OpenLogsWorker::switchDragSpeedChannel(KavoriId::Raw dragSpeedChannelId) const
{
    return call<Slot::switchDragSpeedChannel>(Qt::QueuedConnection, dragSpeedChannelId);
}

bool OpenLogsWorker::switchDragEventTriggerChannel(KavoriId::Raw triggerChannelId) const
{
    return call<Slot::switchDragEventTriggerChannel>(Qt::QueuedConnection, triggerChannelId);
}

bool OpenLogsWorker::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode) const
{
    return call<Slot::switchCircuitOrDragMode>(Qt::QueuedConnection, circuitOrDragMode);
}

// ---- maths, tables and constant overrides ----

bool OpenLogsWorker::applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables,
                                           bool blocking) const
{
    // The blocking form returns only after the slot has run, so the model's thread must be another
    // one and must be processing events.
    return call<Slot::applySyntheticConfigs>(blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection,
                                             serializedMath, serializedTables);
}

bool OpenLogsWorker::setConstantOverride(KavoriId::Raw channelId, double value) const
{
    return call<Slot::setConstantOverride>(Qt::QueuedConnection, channelId, value);
}

bool OpenLogsWorker::clearConstantOverride(KavoriId::Raw channelId) const
{
    return call<Slot::clearConstantOverride>(Qt::QueuedConnection, channelId);
}

bool OpenLogsWorker::clearAllConstantOverrides() const
{
    return call<Slot::clearAllConstantOverrides>(Qt::QueuedConnection);
}

// ---- channel sets, units and enumerations ----

bool OpenLogsWorker::provideUnitsUpdate() const
{
    return call<Slot::provideUnitsUpdate>(Qt::QueuedConnection);
}

bool OpenLogsWorker::recomputeAfterUnitPreferencesChanged() const
{
    return call<Slot::recomputeAfterUnitPreferencesChanged>(Qt::QueuedConnection);
}

bool OpenLogsWorker::requestEnumChannels() const
{
    return call<Slot::requestEnumChannels>(Qt::QueuedConnection);
}

// ---- channel overlays and log notes ----

bool OpenLogsWorker::requestChannelOverlaySnapshot(const QString &pathAndFilename) const
{
    return call<Slot::requestChannelOverlaySnapshot>(Qt::QueuedConnection, pathAndFilename);
}

bool OpenLogsWorker::setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                       double offset) const
{
    // The type check cannot tell neighbours of the same type apart: scale and offset are both
    // doubles, so their order must be kept by hand.
    return call<Slot::setChannelOverlay>(Qt::QueuedConnection, pathAndFilename, channelId, scale, offset);
}

bool OpenLogsWorker::setLogNotes(const QString &pathAndFilename, const QString &notes) const
{
    return call<Slot::setLogNotes>(Qt::QueuedConnection, pathAndFilename, notes);
}

// ---- reference log export ----

bool OpenLogsWorker::exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                                        const QString &path) const
{
    return call<Slot::exportReferenceLog>(Qt::QueuedConnection, format, startUs, endUs, channels, path);
}

// ---- lap matrix, drag-race tools and track maps ----

bool OpenLogsWorker::computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                          int generation, quintptr requesterId) const
{
    // The model sends generation and requesterId back unchanged in lapMatrixBarsReady, next to the
    // channels and laps. A lap without a usable time range still has its row there, filled with
    // empty bars, so rows match lapIds by index.
    return call<Slot::computeLapMatrixBars>(Qt::QueuedConnection, channels, lapIds, generation, requesterId);
}

bool OpenLogsWorker::generateDragRaceEventsAtCursor(const LapIdentifier &lapId) const
{
    // True even when the model then leaves the lap alone, as it does if the lap's log is not open
    // or no cursor has been reported yet.
    return call<Slot::generateDragRaceEventsAtCursor>(Qt::QueuedConnection, lapId);
}

bool OpenLogsWorker::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId) const
{
    // The model changes the lap's offset only if the trigger yields one; on NaN the old offset
    // stays.
    return call<Slot::generateDragRaceEventsFromTriggerChannel>(Qt::QueuedConnection, lapId);
}

bool OpenLogsWorker::clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId) const
{
    return call<Slot::clearDragRaceEventsFromSelectedSection>(Qt::QueuedConnection, lapId);
}

bool OpenLogsWorker::refreshAvailableTracks() const
{
    // The model drops its cached track files before its logs rescan, so this also picks up files
    // that changed in place.
    return call<Slot::refreshAvailableTracks>(Qt::QueuedConnection);
}
