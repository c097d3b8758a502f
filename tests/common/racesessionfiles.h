#pragma once

// The race session the window tests start on, with GPS for the lap views: its log file, and its
// track file where the program finds its tracks (read once, before the first log opens).

#include "logsynth.h"
#include "racesession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace RaceSessionFiles {

// A race session of `laps` laps, as long as its laps.
inline LogSynth::Spec spec(int laps)
{
    LogSynth::Spec race;
    race.shape = LogSynth::Shape::Race;
    race.laps = laps;
    race.durationSeconds = 1e9;
    return race;
}

inline bool writeLog(const LogSynth::Generator &session, const QString &log)
{
    QFile file(log);
    return file.open(QIODevice::WriteOnly) && file.write(LogSynth::framedLz4(session)) > 0;
}

inline bool writeTrack(const QByteArray &track, const QString &dataFolder)
{
    QFile file(dataFolder + "/tracks/race.geojson");
    return QDir().mkpath(dataFolder + "/tracks") && file.open(QIODevice::WriteOnly) && file.write(track) > 0;
}

// The session's log at `log` and its track in `dataFolder`.
inline bool write(const LogSynth::Generator &session, const QString &log, const QString &dataFolder)
{
    return writeLog(session, log) && writeTrack(session.race()->trackGeoJson(), dataFolder);
}

} // namespace RaceSessionFiles
