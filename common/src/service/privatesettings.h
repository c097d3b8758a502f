#pragma once

#include <QString>

// Makes the settings file and its folder the user's alone (0600 and 0700): the store holds the
// log integrity key, the zipped-log password and the crash upload token. Missing ones are created
// so, looser ones tightened; QSettings keeps the file's mode when it rewrites it. Needs the
// organisation and application names. Empty on success, else what could not be done.
QString makeSettingsPrivate();
