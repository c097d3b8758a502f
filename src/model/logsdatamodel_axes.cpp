// The x-axis mode, the speed channels and the distance data of the open logs.

#include "logsdatamodel.h"

#include "logchannelregistry.h"
#include "loglapaggregator.h"
#include "propertysetter.h"

void LogsDataModel::switchXAxisMode(XAxis::XAxisMode xAxisMode)
{
    // The property's own handler moves the logs whose mode differs; every log is converted
    // afterwards even when nothing changed, so a log can always be brought back into line.
    set_xAxisMode(xAxisMode);
    forEachOpenLog([xAxisMode](LogLapAggregator *log) { log->switchXAxisMode(xAxisMode); }, true);
}

void LogsDataModel::initialiseXAxisMode(int xAxisMode)
{
    set_xAxisMode(XAxis::XAxisMode(xAxisMode));
    forEachOpenLog([xAxisMode](LogLapAggregator *log) { log->initialiseXAxisMode(xAxisMode); }, true);
}

void LogsDataModel::switchCircuitOrDragMode(CircuitOrDrag::CircuitOrDragMode circuitOrDragMode)
{
    const CircuitOrDragMode previous = m_circuitOrDragMode;
    m_circuitOrDragMode = circuitOrDragMode;
    reevaluateWithSpeedChannelToUse();
    // The automatic choice may have announced its value already; presenters count on the final
    // value arriving last, so it is announced again when it differs from the one before the call.
    if (m_circuitOrDragMode != previous)
        emit circuitOrDragModeChanged(m_circuitOrDragMode);
}

void LogsDataModel::switchCircuitSpeedChannel(KavoriId::Raw circuitSpeedChannelId)
{
    assignAndNotify(this, m_circuitSpeedChannelId, circuitSpeedChannelId, &LogsDataModel::circuitSpeedChannelIdChanged);
    reevaluateWithSpeedChannelToUse();
    const KavoriId::Raw speed = m_speedChannelId;
    forEachOpenLog([speed](LogLapAggregator *log) { log->switchSpeedChannel(speed); }, true);
}

void LogsDataModel::switchDragSpeedChannel(KavoriId::Raw dragSpeedChannelId)
{
    assignAndNotify(this, m_dragSpeedChannelId, dragSpeedChannelId, &LogsDataModel::dragSpeedChannelIdChanged);
    reevaluateWithSpeedChannelToUse();
    const KavoriId::Raw speed = m_speedChannelId;
    forEachOpenLog([speed](LogLapAggregator *log) { log->switchSpeedChannel(speed); }, true);
}

void LogsDataModel::switchDragEventTriggerChannel(KavoriId::Raw speedChannelId)
{
    set_dragEventTriggerChannelId(speedChannelId);
    forEachOpenLog([speedChannelId](LogLapAggregator *log) { log->switchDragEventTriggerChannel(speedChannelId); },
                   true);
}

void LogsDataModel::reevaluateWithSpeedChannelToUse()
{
    switch (m_circuitOrDragMode) {
    case CircuitOrDrag::AutoCircuit:
    case CircuitOrDrag::AutoDrag:
    case CircuitOrDrag::AutoNone:
        autoSelectSpeedChannel();
        break;
    case CircuitOrDrag::ForcedCircuit:
        setSpeedChannelToUse(m_circuitSpeedChannelId);
        break;
    case CircuitOrDrag::ForcedDrag:
        setSpeedChannelToUse(m_dragSpeedChannelId);
        break;
    }
}

// The reference log decides: a log recorded on a drag strip carries the drag speed channel
// only. When both channels, or neither, are available the circuit channel is used.
void LogsDataModel::autoSelectSpeedChannel()
{
    QList<KavoriId> candidates = channelsOfLapLog(m_referenceLapID);
    if (m_logChannelRegistry)
        candidates += m_logChannelRegistry->userIds();
    const bool circuitFound = candidates.contains(KavoriId(m_circuitSpeedChannelId));
    const bool dragFound = candidates.contains(KavoriId(m_dragSpeedChannelId));
    const CircuitOrDragMode chosen = dragFound && !circuitFound ? CircuitOrDrag::AutoDrag : CircuitOrDrag::AutoCircuit;
    setSpeedChannelToUse(chosen == CircuitOrDrag::AutoDrag ? m_dragSpeedChannelId : m_circuitSpeedChannelId);
    if (m_circuitOrDragMode != chosen) {
        m_circuitOrDragMode = chosen;
        emit circuitOrDragModeChanged(chosen);
    }
}

void LogsDataModel::setSpeedChannelToUse(KavoriId::Raw id)
{
    assignAndNotify(this, m_speedChannelId, id, &LogsDataModel::speedChannelIdChanged);
    // The log's own property keeps up as well: the lap models it creates later start from it.
    forEachOpenLog(
        [id](LogLapAggregator *log) {
            log->set_speedChannelId(id);
            log->switchSpeedChannel(id);
        },
        true);
}

QList<KavoriId> LogsDataModel::channelsOfLapLog(const LapIdentifier &lapId) const
{
    const LogLapAggregator *log = m_openLogs.value(FileIdentifier(lapId.first, -1), nullptr);
    return log ? log->lapChannelsWithLogMessages(lapId) : QList<KavoriId>();
}

// Whether any open log has no distance data now, by the same rule as busy.
void LogsDataModel::refreshNoDistanceData()
{
    bool noDistanceData = false;
    for (const LogLapAggregator *log : std::as_const(m_openLogs))
        noDistanceData = noDistanceData || log->noDistanceData();
    setNoDistanceData(noDistanceData);
}
