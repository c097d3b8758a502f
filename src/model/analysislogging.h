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
