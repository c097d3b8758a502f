// A call's arguments must have the parameter types of the slot it posts to. Built as it stands,
// the call compiles; built with PELLARIS_COMPILE_FAIL, it passes a float where the slot takes a
// double, which a hand-written Q_ARG(float, ...) would have had refused only at run time.

#include "openlogsworker.h"

bool overrideConstant(const OpenLogsWorker &worker)
{
#ifdef PELLARIS_COMPILE_FAIL
    const float value = 1.5f;
#else
    const double value = 1.5;
#endif
    return worker.call<OpenLogsWorker::Slot::setConstantOverride>(Qt::QueuedConnection, KavoriId::Raw(5), value);
}
