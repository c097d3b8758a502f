#pragma once

#include <QObject>

// The x-axis mode of the analysis views, shared by the worker-side models and the settings
// presenter (which exposes it as its own XAxisMode).
namespace XAxis {
Q_NAMESPACE

enum XAxisMode {
    Time = 0,
    Distance = 1,
    XAXIS_MODE_ENUM_SIZE = 2,
};
Q_ENUM_NS(XAxisMode)

} // namespace XAxis

using XAxisMode = XAxis::XAxisMode;
