#pragma once

// The long-lived objects as the program's entry makes them, the real open logs model on the worker
// included, for tests and benchmarks that run the whole program in their own process.

#include "channelmanager.h"
#include "logsdatamodel.h"
#include "programobjects.h"

inline ProgramOptions realProgramOptions(const QString &dataFolder, const QString &startupFile = QString())
{
    ProgramOptions options;
    options.dataFolder = dataFolder;
    const QStringList channelDatabases = channelsDatabaseCandidates();
    options.channelsDatabase = channelDatabases.constFirst();
    options.channelsDatabaseFallbacks = channelDatabases.mid(1);
    options.startupFile = startupFile;
    // Nothing listens there: the release notes' request fails at once, off the network.
    options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
    options.makeLogsDataModel = [](LogChannelRegistry *registry, PellarisMathsEvaluator *evaluator) -> QObject * {
        return new LogsDataModel(nullptr, registry, evaluator);
    };
    return options;
}
