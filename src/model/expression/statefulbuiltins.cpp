#include "statefulbuiltins.h"

#include "builtininfo.h"

#include <stdexcept>

double evaluateStatefulBuiltin(uint16_t id, uint16_t slot, ExpressionState &state, const EvaluationContext &context,
                               const double *arguments, int count)
{
    checkBuiltinCall(id, count, BuiltinKind::Stateful, "unknown stateful builtin");
    // From here on record `slot` of the builtin's kind exists and may be indexed directly.
    if (slot >= state.stateSlotCounts[static_cast<size_t>(stateKindOf(id))])
        throw std::runtime_error(stateSlotError);
    // The filters, detectors and integrators are not part of the language yet: every identity of
    // the range is still unknown here.
    (void)context;
    (void)arguments;
    throw std::runtime_error("unknown stateful builtin");
}

double evaluateTimedBuiltin(uint16_t id, const EvaluationContext &context, const double *arguments, int count)
{
    checkBuiltinCall(id, count, BuiltinKind::Timed, "unknown timed builtin");
    // The signal generators are not part of the language yet.
    (void)context;
    (void)arguments;
    throw std::runtime_error("unknown timed builtin");
}
