#pragma once

#include <QLoggingCategory>

// The analysis side's logging categories, each on from the debug level up unless a logging
// rule says otherwise.
Q_DECLARE_LOGGING_CATEGORY(lcGeneral)
Q_DECLARE_LOGGING_CATEGORY(lcGeneratorMilestones)
Q_DECLARE_LOGGING_CATEGORY(lcLoaderTrackmap)
Q_DECLARE_LOGGING_CATEGORY(lcManagerAgg)
Q_DECLARE_LOGGING_CATEGORY(lcManagerChannels)
Q_DECLARE_LOGGING_CATEGORY(lcModelLogData)
Q_DECLARE_LOGGING_CATEGORY(lcMultilapIntervalSelection)
Q_DECLARE_LOGGING_CATEGORY(lcPresenterLayout)
Q_DECLARE_LOGGING_CATEGORY(lcPresenterLogData)

// What the maths and table evaluators do with each configuration and open log: chatty, so
// their debug output is off unless a logging rule ("pellaris.maths.debug=true") turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcMaths)
Q_DECLARE_LOGGING_CATEGORY(lcTables)
