#pragma once

#include "expressionprogram.h"
#include "expressionstate.h"

// Runs `program` once from offset 0 and returns the value on top of the stack when the code is
// exhausted. Malformed code raises a runtime error with the machine's message; arithmetic never
// fails. Stack and locals live in inline buffers, so a run of a usual program allocates nothing.
double runBytecode(const ExpressionProgram &program, ExpressionState &state, const EvaluationContext &context);
