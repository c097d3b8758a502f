/*
 * Defines the one category object behind each declaration in the header; the quoted strings are
 * the names that logging rules match.
 */
#include "analysislogging.h"

// With no severity argument every level starts enabled; QtInfoMsg further down leaves only debug
// off.
Q_LOGGING_CATEGORY(lcGeneral, "general")
Q_LOGGING_CATEGORY(lcGeneratorMilestones, "generator.milestones")
Q_LOGGING_CATEGORY(lcLoaderTrackmap, "loader.trackmap")
Q_LOGGING_CATEGORY(lcManagerAgg, "manager.agg")
Q_LOGGING_CATEGORY(lcManagerChannels, "manager.channels")
Q_LOGGING_CATEGORY(lcModelLogData, "model.log.data")
Q_LOGGING_CATEGORY(lcMultilapIntervalSelection, "multilap.intervalselection")
Q_LOGGING_CATEGORY(lcPresenterLayout, "presenter.layout")
Q_LOGGING_CATEGORY(lcPresenterLogData, "presenter.log.data")
Q_LOGGING_CATEGORY(lcMaths, "pellaris.maths", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTables, "pellaris.tables", QtInfoMsg)
