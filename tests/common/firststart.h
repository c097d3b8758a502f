#pragma once

// A first start of the real program, as the window tests make it: the files it finds in a test's
// home folder (a race session's log, its track and the channel database), and the program started
// on the log with its first window shown.

#include "kaquickview.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "programobjects.h"
#include "programwindow.h"
#include "racesessionfiles.h"
#include "realprogramoptions.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace FirstStart {

// The folder of `home` where the program keeps its data.
inline QString dataFolder(const QTemporaryDir &home)
{
    return home.filePath("data/Kavori/Pellaris");
}

// The session of `spec` at `log`, with its track and the channel database in the data folder.
inline bool writeRaceSession(const QTemporaryDir &home, const LogSynth::Spec &spec, const QString &log)
{
    const QString folder = dataFolder(home);
    return RaceSessionFiles::write(LogSynth::Generator(spec), log, folder)
        && ProgramWindow::copyChannelDatabase(folder);
}

// The program started on `log` with the data folder of `home`, its first window shown at `size`,
// once the log is open.
inline bool startOnLog(std::unique_ptr<ProgramObjects> &program, const QTemporaryDir &home, const QString &log,
                       const QSize &size, KaQuickView *&window, LogsDataPresenter *&presenter)
{
    window = ProgramWindow::startProgram(program, realProgramOptions(dataFolder(home), log));
    presenter = program->logsDataPresenter();
    return window && presenter && ProgramWindow::showWindow(window, size) && ProgramWindow::waitForLogOpen(presenter);
}

} // namespace FirstStart
