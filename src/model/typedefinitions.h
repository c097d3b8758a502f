#pragma once

#include <QMetaType>

namespace TypeDefinitions {

// The kind of work a loading progress report stands for, as queued signals would carry it. No
// report names a kind yet, so the type declares none: a value is whatever number its sender gives.
enum LoadingProgressCategory : int {
};

} // namespace TypeDefinitions

Q_DECLARE_METATYPE(TypeDefinitions::LoadingProgressCategory)
