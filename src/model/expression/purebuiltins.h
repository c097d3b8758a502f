#pragma once

#include <cstdint>

// Value of pure builtin `id` for `count` arguments in source order. An identity that is not a pure
// builtin raises "unknown pure builtin"; a count outside the builtin's range (only a malformed
// program can hold one) raises "builtin argument count out of range".
double evaluatePureBuiltin(uint16_t id, const double *arguments, int count);
