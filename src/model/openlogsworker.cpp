#include "openlogsworker.h"

#include "logsdatamodel.h"

#include <QDebug>
#include <QMetaObject>

static_assert(OpenLogsWorker::servedBy<LogsDataModel>(), "the open logs model lacks a slot the GUI side calls");

namespace {

QMetaMethod findMethod(const QMetaObject *meta, const char *name, QMetaMethod::MethodType type)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == type && method.name() == name)
            return method;
    }
    return {};
}

// A report may end in a slot of the receiver or be relayed by one of its signals.
QMetaMethod receiverNamed(const QMetaObject *meta, const char *name)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == name
            && (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Signal))
            return method;
    }
    return {};
}

} // namespace

OpenLogsWorker::OpenLogsWorker(QObject *model, const char *owner, RefusalLog refused)
    : m_model(model), m_owner(owner), m_refused(refused)
{ }

const char *OpenLogsWorker::slotName(Follower setter)
{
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

bool OpenLogsWorker::post(Slot called, Qt::ConnectionType type, QGenericArgument a0, QGenericArgument a1,
                          QGenericArgument a2, QGenericArgument a3, QGenericArgument a4) const
{
    if (!m_model)
        return false;
    const char *slot = slotName(called);
    if (QMetaObject::invokeMethod(m_model, slot, type, a0, a1, a2, a3, a4))
        return true;
    if (m_refused)
        m_refused(m_model, slot);
    else
        qCritical().noquote() << m_owner << "the open logs model refused the call" << slot;
    return false;
}

void OpenLogsWorker::connectReports(QObject *receiver, std::span<const Report> reports) const
{
    if (!m_model)
        return;
    for (const Report &report : reports) {
        const QMetaMethod from = findMethod(m_model->metaObject(), report.signal, QMetaMethod::Signal);
        const QMetaMethod to = receiverNamed(receiver->metaObject(), report.receiver);
        if (!from.isValid()) {
            qCritical().noquote() << m_owner << "the open logs model has no signal" << report.signal;
            continue;
        }
        Q_ASSERT(to.isValid());
        if (!QObject::connect(m_model, from, receiver, to, report.type))
            qCritical().noquote() << m_owner << "could not connect" << from.methodSignature() << "to"
                                  << to.methodSignature();
    }
}

bool OpenLogsWorker::followSignal(const QObject *sender, const QMetaMethod &signal, Follower setter,
                                  Qt::ConnectionType type) const
{
    if (!m_model)
        return false;
    const char *slot = slotName(setter);
    const QMetaMethod to = findMethod(m_model->metaObject(), slot, QMetaMethod::Slot);
    Q_ASSERT(signal.isValid());
    if (!to.isValid()) {
        qCritical().noquote() << m_owner << "the open logs model has no slot" << slot;
        return false;
    }
    if (QObject::connect(sender, signal, m_model, to, type))
        return true;
    qCritical().noquote() << m_owner << "could not connect" << signal.methodSignature() << "to" << to.methodSignature();
    return false;
}

// ---- opening and closing ----

bool OpenLogsWorker::openFile(const QString &pathAndFilename) const
{
    return post(Slot::openFile, Qt::QueuedConnection, Q_ARG(QString, pathAndFilename));
}

bool OpenLogsWorker::closeFile(const QString &pathAndFilename) const
{
    return post(Slot::closeFile, Qt::QueuedConnection, Q_ARG(QString, pathAndFilename));
}

bool OpenLogsWorker::closeAll() const
{
    return post(Slot::closeAll, Qt::QueuedConnection);
}

// ---- laps and the reference lap ----

bool OpenLogsWorker::changeLapSelection(const LapIdentifier &lapId, int markerIndex) const
{
    return post(Slot::changeLapSelection, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId), Q_ARG(int, markerIndex));
}

bool OpenLogsWorker::changeLapReference(const LapIdentifier &lapId) const
{
    return post(Slot::changeLapReference, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId));
}

bool OpenLogsWorker::changeLapVisibility(const LapIdentifier &lapId, bool visible) const
{
    return post(Slot::changeLapVisibility, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId), Q_ARG(bool, visible));
}

bool OpenLogsWorker::changeLapOffset(const LapIdentifier &lapId, double offsetX) const
{
    return post(Slot::changeLapOffset, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId), Q_ARG(double, offsetX));
}

bool OpenLogsWorker::changeLapOffsetByDelta(const LapIdentifier &lapId, double deltaOffsetX) const
{
    return post(Slot::changeLapOffsetByDelta, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId),
                Q_ARG(double, deltaOffsetX));
}

bool OpenLogsWorker::changeLapOffsetByDeltaAndScroll(const LapIdentifier &lapId, double deltaOffsetX) const
{
    return post(Slot::changeLapOffsetByDeltaAndScroll, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId),
                Q_ARG(double, deltaOffsetX));
}

// ---- the visible interval and the cursors ----

bool OpenLogsWorker::selectDataInterval(LogXValue startX, LogXValue endX, uint barQty) const
{
    return post(Slot::selectDataInterval, Qt::QueuedConnection, Q_ARG(LogXValue, startX), Q_ARG(LogXValue, endX),
                Q_ARG(uint, barQty));
}

bool OpenLogsWorker::set_linePlotBarsQuantity(int linePlotBarsQuantity) const
{
    return post(Slot::set_linePlotBarsQuantity, Qt::QueuedConnection, Q_ARG(int, linePlotBarsQuantity));
}

bool OpenLogsWorker::setNewCursorPosition(int cursorIndex, LogXValue cursorPosition) const
{
    return post(Slot::setNewCursorPosition, Qt::QueuedConnection, Q_ARG(int, cursorIndex),
                Q_ARG(LogXValue, cursorPosition));
}

bool OpenLogsWorker::swapCursorWithPrimary(int cursorIndex) const
{
    return post(Slot::swapCursorWithPrimary, Qt::QueuedConnection, Q_ARG(int, cursorIndex));
}

// ---- axis modes and speed channels ----

bool OpenLogsWorker::switchXAxisMode(XAxis::XAxisMode xAxisMode) const
{
    return post(Slot::switchXAxisMode, Qt::QueuedConnection, Q_ARG(XAxis::XAxisMode, xAxisMode));
}

bool OpenLogsWorker::switchCircuitSpeedChannel(KavoriId::Raw circuitSpeedChannelId) const
{
    return post(Slot::switchCircuitSpeedChannel, Qt::QueuedConnection, Q_ARG(KavoriId::Raw, circuitSpeedChannelId));
}

bool OpenLogsWorker::switchDragSpeedChannel(KavoriId::Raw dragSpeedChannelId) const
{
    return post(Slot::switchDragSpeedChannel, Qt::QueuedConnection, Q_ARG(KavoriId::Raw, dragSpeedChannelId));
}

bool OpenLogsWorker::switchDragEventTriggerChannel(KavoriId::Raw triggerChannelId) const
{
    return post(Slot::switchDragEventTriggerChannel, Qt::QueuedConnection, Q_ARG(KavoriId::Raw, triggerChannelId));
}

bool OpenLogsWorker::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode) const
{
    return post(Slot::switchCircuitOrDragMode, Qt::QueuedConnection,
                Q_ARG(CircuitOrDrag::CircuitOrDragMode, circuitOrDragMode));
}

// ---- maths, tables and constant overrides ----

bool OpenLogsWorker::applySyntheticConfigs(const QByteArray &serializedMath, const QByteArray &serializedTables,
                                           bool blocking) const
{
    return post(Slot::applySyntheticConfigs, blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection,
                Q_ARG(QByteArray, serializedMath), Q_ARG(QByteArray, serializedTables));
}

bool OpenLogsWorker::setConstantOverride(KavoriId::Raw channelId, double value) const
{
    return post(Slot::setConstantOverride, Qt::QueuedConnection, Q_ARG(KavoriId::Raw, channelId), Q_ARG(double, value));
}

bool OpenLogsWorker::clearConstantOverride(KavoriId::Raw channelId) const
{
    return post(Slot::clearConstantOverride, Qt::QueuedConnection, Q_ARG(KavoriId::Raw, channelId));
}

bool OpenLogsWorker::clearAllConstantOverrides() const
{
    return post(Slot::clearAllConstantOverrides, Qt::QueuedConnection);
}

// ---- channel sets, units and enumerations ----

bool OpenLogsWorker::provideUnitsUpdate() const
{
    return post(Slot::provideUnitsUpdate, Qt::QueuedConnection);
}

bool OpenLogsWorker::recomputeAfterUnitPreferencesChanged() const
{
    return post(Slot::recomputeAfterUnitPreferencesChanged, Qt::QueuedConnection);
}

bool OpenLogsWorker::requestEnumChannels() const
{
    return post(Slot::requestEnumChannels, Qt::QueuedConnection);
}

// ---- channel overlays and log notes ----

bool OpenLogsWorker::requestChannelOverlaySnapshot(const QString &pathAndFilename) const
{
    return post(Slot::requestChannelOverlaySnapshot, Qt::QueuedConnection, Q_ARG(QString, pathAndFilename));
}

bool OpenLogsWorker::setChannelOverlay(const QString &pathAndFilename, KavoriId::Raw channelId, double scale,
                                       double offset) const
{
    return post(Slot::setChannelOverlay, Qt::QueuedConnection, Q_ARG(QString, pathAndFilename),
                Q_ARG(KavoriId::Raw, channelId), Q_ARG(double, scale), Q_ARG(double, offset));
}

bool OpenLogsWorker::setLogNotes(const QString &pathAndFilename, const QString &notes) const
{
    return post(Slot::setLogNotes, Qt::QueuedConnection, Q_ARG(QString, pathAndFilename), Q_ARG(QString, notes));
}

// ---- reference log export ----

bool OpenLogsWorker::exportReferenceLog(int format, double startUs, double endUs, const QList<KavoriId> &channels,
                                        const QString &path) const
{
    return post(Slot::exportReferenceLog, Qt::QueuedConnection, Q_ARG(int, format), Q_ARG(double, startUs),
                Q_ARG(double, endUs), Q_ARG(QList<KavoriId>, channels), Q_ARG(QString, path));
}

// ---- lap matrix, drag-race tools and track maps ----

bool OpenLogsWorker::computeLapMatrixBars(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                                          int generation, quintptr requesterId) const
{
    return post(Slot::computeLapMatrixBars, Qt::QueuedConnection, Q_ARG(QList<KavoriId>, channels),
                Q_ARG(QList<LapIdentifier>, lapIds), Q_ARG(int, generation), Q_ARG(quintptr, requesterId));
}

bool OpenLogsWorker::generateDragRaceEventsAtCursor(const LapIdentifier &lapId) const
{
    return post(Slot::generateDragRaceEventsAtCursor, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId));
}

bool OpenLogsWorker::generateDragRaceEventsFromTriggerChannel(const LapIdentifier &lapId) const
{
    return post(Slot::generateDragRaceEventsFromTriggerChannel, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId));
}

bool OpenLogsWorker::clearDragRaceEventsFromSelectedSection(const LapIdentifier &lapId) const
{
    return post(Slot::clearDragRaceEventsFromSelectedSection, Qt::QueuedConnection, Q_ARG(LapIdentifier, lapId));
}

bool OpenLogsWorker::refreshAvailableTracks() const
{
    return post(Slot::refreshAvailableTracks, Qt::QueuedConnection);
}
