#pragma once

#include <QLoggingCategory>

// Detail of the channel catalogue for whoever debugs it (the SQL of a failed catalogue query):
// off for debug unless a logging rule ("pellaris.channels.catalogue.debug=true") turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcChannelCatalogue)
