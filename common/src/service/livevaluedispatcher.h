#pragma once

#include "kavoriid.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <utility>

// Splits each batch of live values into events and plain values, handing each part on by its own
// signal: events to the live event list, plain values to the live value stores.
class LiveValueDispatcher : public QObject
{
    Q_OBJECT

public:
    LiveValueDispatcher();

signals:
    void liveDataValuesRecieved(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> values);
    void liveEventsRecieved(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> values);

public slots:
    void updateLiveValues(qulonglong monotonicTimestampMs, QList<std::pair<KavoriId, QVariant>> values);
};
