#pragma once

#include "expressionprogram.h"
#include "expressionstate.h"

#include <cstdint>

// Stateful builtins (identities 31 to 53) update record `slot` of their state kind; timed builtins
// (64 to 74) read the sample's time from the context and keep nothing. Both receive the arguments
// in source order; `count` is the number the call instruction gave.
double evaluateStatefulBuiltin(uint16_t id, uint16_t slot, ExpressionState &state, const EvaluationContext &context,
                               const double *arguments, int count);
double evaluateTimedBuiltin(uint16_t id, const EvaluationContext &context, const double *arguments, int count);

// The message of a stateful call whose slot has no record in the state (a state built from
// another program).
inline constexpr const char *stateSlotError = "state slot out of range";
