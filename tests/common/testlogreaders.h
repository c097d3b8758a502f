#pragma once

// The log readers as every entry point installs them, with the tests' own secrets: the log2
// integrity key the fixtures sign with and the zipped CSV fixtures' password. For tests that
// link the log file library.

#include "log2fixtures.h"
#include "logformatloaders.h"

inline QByteArray klfTestPassword()
{
    return QByteArrayLiteral("t3stPassw0rdForTheZippedCsvFixturesOnly0123456789abcdefghijklmn");
}

inline LogReaderSettings testLogReaderSettings()
{
    LogReaderSettings settings;
    settings.logIntegrityKey = log2TestKey();
    settings.klfPassword = klfTestPassword();
    return settings;
}

inline void installTestLogReaders()
{
    installLogReaders(testLogReaderSettings());
}
