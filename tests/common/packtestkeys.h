#pragma once

#include "packkeys.h"

// Keys that only tests use, so no test depends on the keys a build was configured with.
inline PackKeys packTestKeys()
{
    return {QByteArrayLiteral("test-only-cipher-key-0123456789a"),
            QByteArrayLiteral("test-only-tag-key-0123456789abcd")};
}
