/*
 * Turns the calls of a sweep into one list of strings, so a single comparison covers both their
 * order and their content.
 */
#pragma once

#include "logmessagesweepinspector.h"

#include <QList>
#include <QString>

// Notes every call it receives as a short line of text.
class RecordingInspector : public LogMessageSweepInspector
{
public:
    void beginSweep() override { calls << QStringLiteral("begin"); }
    void inspectMessage(LogMessage &m, const uint8_t *record) override
    {
        // Id 3 with 2.5 at 1000 reads 3@1000=2.5, and a ! follows when a record pointer is given
        // or the message is marked valid.
        calls << QStringLiteral("%1@%2=%3%4")
                     .arg(m.id)
                     .arg(m.timestamp, 0, 'f', 0)
                     .arg(m.value)
                     .arg(record || m.valid ? "!" : "");
    }
    void endSweep(LogMessage &m, const uint8_t *) override
    {
        calls << QStringLiteral("end@%1").arg(m.timestamp, 0, 'f', 0);
    }
    bool loadWithoutSweep(LogSeriesStore &) override { return takesStore; }

    bool takesStore = false;
    QStringList calls;
};
