#pragma once

#include "logformatloaders.h"

#include <QList>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>

class LogFile;

// A log described by its channels' samples (time in microseconds, value) and its constants.
struct FixtureLog
{
    QMap<KavoriId::Raw, QList<std::pair<double, double>>> channels;
    ChannelConstants constants;
};

// A file that opens as a fixture while `read` runs; its path.
QString writeFixtureLogFile(const QTemporaryDir &dir, const QString &name);

// Runs `read` with the container reader seam reading `log`: every fixture file opened meanwhile,
// by whatever object opens it, gets the description's series and constants.
void whileReadingFixture(const FixtureLog &log, const std::function<void()> &read);

// Opens the fixture as a LogFile through the container reader seam: a test reader fills the
// log's series store and constants from the description. Null when the open fails.
std::unique_ptr<LogFile> openFixtureLog(const FixtureLog &log, const QTemporaryDir &dir);
