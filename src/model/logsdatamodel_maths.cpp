// The maths and tables configuration, the constant overrides and the reference log's channels.

#include "logsdatamodel.h"

// The logged channels and session constants of the reference log; until they are gathered here,
// a change of the reference announces none.
void LogsDataModel::refreshReferenceLogChannels() { }
