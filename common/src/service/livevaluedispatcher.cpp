/*
 * Sorts incoming pairs into two parts that keep their order, then emits the events before the
 * plain values, both with the batch's timestamp; an empty part sends no signal.
 */
#include "livevaluedispatcher.h"

#include "livevaluebatch.h"

LiveValueDispatcher::LiveValueDispatcher()
{
    registerLiveValueBatchType();
}

void LiveValueDispatcher::updateLiveValues(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> values)
{
    LiveValueBatch events;
    LiveValueBatch plain;
    for (const auto &pair : std::as_const(values))
        (pair.first.isEvent() ? events : plain).append(pair);
    if (!events.isEmpty())
        emit liveEventsRecieved(monotonicTimestampMs, events);
    if (!plain.isEmpty())
        emit liveDataValuesRecieved(monotonicTimestampMs, plain);
}
