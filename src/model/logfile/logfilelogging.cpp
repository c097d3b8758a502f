/*
 * Defines the single category object behind the header's declaration.
 */
#include "logfilelogging.h"

// QtInfoMsg enables info and above by default.
Q_LOGGING_CATEGORY(lcLogOpen, "pellaris.log.open", QtInfoMsg)
