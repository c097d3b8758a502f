#pragma once

#include <QObject>

namespace AccessLevel {
Q_NAMESPACE

// Higher levels include the rights of the lower ones.
enum class Level {
    All = 0,
    Dealer = 1,
    OEM = 2,
    Developer = 3,
    Internal = 4
};
Q_ENUM_NS(Level)

} // namespace AccessLevel
