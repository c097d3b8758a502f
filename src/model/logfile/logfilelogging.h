#pragma once

#include <QLoggingCategory>

// Each step of a log open and how long it took: a dozen lines an open, for whoever profiles one,
// so its debug output is off unless a logging rule turns it on
// (QT_LOGGING_RULES="pellaris.log.open.debug=true"); warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcLogOpen)
