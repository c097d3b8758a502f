#include "statefulbuiltins.h"

#include "builtininfo.h"
#include "purebuiltins.h"

#include <stdexcept>

namespace {

// Checks shared by both dispatchers before a builtin runs: the identity is of the dispatcher's kind
// and the argument count lies within its catalogue row.
void checkCall(uint16_t id, int count, BuiltinKind kind, const char *unknownMessage)
{
    if (id >= builtinCount || builtinInfo(id).kind != kind)
        throw std::runtime_error(unknownMessage);
    const BuiltinInfo &info = builtinInfo(id);
    if (count < info.minArgs || count > info.maxArgs)
        throw std::runtime_error(builtinArgumentCountError);
}

} // namespace

double evaluateStatefulBuiltin(uint16_t id, uint16_t slot, ExpressionState &state, const EvaluationContext &context,
                               const double *arguments, int count)
{
    checkCall(id, count, BuiltinKind::Stateful, "unknown stateful builtin");
    // The filters, detectors and integrators are not part of the language yet: every identity of
    // the range is still unknown here.
    (void)slot;
    (void)state;
    (void)context;
    (void)arguments;
    throw std::runtime_error("unknown stateful builtin");
}

double evaluateTimedBuiltin(uint16_t id, const EvaluationContext &context, const double *arguments, int count)
{
    checkCall(id, count, BuiltinKind::Timed, "unknown timed builtin");
    // The signal generators are not part of the language yet.
    (void)context;
    (void)arguments;
    throw std::runtime_error("unknown timed builtin");
}
