#pragma once

// The generated log of 200 channels plus a lap beacon every 90 s, written once into a
// temporary folder. It lasts PELLARIS_BENCH_LOG_SECONDS (default one hour).

#include "logsynth.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace lapbeaconlog {

constexpr KavoriId::Raw kLapBeacon = 0x21010A82;

inline LogSynth::Spec spec()
{
    LogSynth::Spec spec;
    spec.durationSeconds = qEnvironmentVariableIntValue("PELLARIS_BENCH_LOG_SECONDS");
    if (spec.durationSeconds <= 0)
        spec.durationSeconds = 3600;
    LogSynth::Channel beacon;
    beacon.id = KavoriId(kLapBeacon);
    beacon.name = QStringLiteral("Lap Beacon");
    beacon.periodMs = 90'000;
    beacon.phaseMs = 45'000;
    beacon.decimals = 0;
    beacon.amplitude = 0;
    beacon.offset = 1;
    spec.extraChannels = {beacon};
    return spec;
}

struct GeneratedLog
{
    QTemporaryDir dir;
    QString path;

    GeneratedLog()
    {
        const LogSynth::Generator generator(spec());
        path = dir.filePath(QStringLiteral("synthetic.klo"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LogSynth::framedLz4(generator)) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }
};

// The one log of the process.
inline GeneratedLog &generatedLog()
{
    static GeneratedLog log;
    return log;
}

} // namespace lapbeaconlog
