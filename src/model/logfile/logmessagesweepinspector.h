#pragma once

#include "logmessage.h"

#include <QObject>

#include <cstdint>

class LogSeriesStore;

// An object that registers with a LogFile to see every sample of the log during its open.
// `record` points to the sample's 18-byte record in the log's stream, or is null when the
// sample comes from the series store (then `message.valid` is false).
class LogMessageSweepInspector
{
public:
    virtual ~LogMessageSweepInspector() = default;

    virtual void beginSweep() = 0;
    virtual void inspectMessage(LogMessage &message, const uint8_t *record) = 0;
    virtual void endSweep(LogMessage &message, const uint8_t *record) = 0;
    // True when the inspector took what it needs from the store itself; it then gets no
    // inspectMessage calls, but still beginSweep and endSweep.
    virtual bool loadWithoutSweep(LogSeriesStore &store) { return false; }
    virtual bool wantsSweep() const { return true; }
};

// So that a QObject inspector answers qobject_cast to the interface.
Q_DECLARE_INTERFACE(LogMessageSweepInspector, "Pellaris.LogMessageSweepInspector")
