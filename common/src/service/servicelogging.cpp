/*
 * Defines the channel catalogue's logging category, enabled from info level upwards.
 */
#include "servicelogging.h"

Q_LOGGING_CATEGORY(lcChannelCatalogue, "pellaris.channels.catalogue", QtInfoMsg)
