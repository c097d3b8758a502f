/*
 * Holds the compile-time table of builtin functions and the lookups over it. A call written as
 * namespace and name goes through findBuiltin, which turns it into a numeric identifier, and
 * builtinInfo later turns that identifier back into its row by plain indexing. Both directions
 * agree because a static assertion ties each row's identifier to its position. The table is
 * constant data, so the lookups share no mutable state and can run in any order.
 */
#include "builtininfo.h"

#include <array>
#include <cassert>

namespace {

using K = BuiltinKind;

// The position of a row is its identifier, and ExpressionCompiler writes that identifier into
// bytecode, so moving a row changes what already compiled code calls. Rows left out of the
// initialiser would be zero-filled, and their identifier 0 would then fail the assertion below.
// The namespace does not settle the kind: util holds pure rows and also the timed DistanceDelta.
// Unequal argument bounds mark optional or repeated arguments: Piecewise takes x plus two to six
// pairs, hence 5 to 13.
constexpr std::array<BuiltinInfo, builtinCount> catalogue{{
    {0, K::Pure, "math", "Sin", 1, 1, "x"},
    {1, K::Pure, "math", "Cos", 1, 1, "x"},
    {2, K::Pure, "math", "Tan", 1, 1, "x"},
    {3, K::Pure, "math", "Asin", 1, 1, "x"},
    {4, K::Pure, "math", "Acos", 1, 1, "x"},
    {5, K::Pure, "math", "Atan", 1, 1, "x"},
    {6, K::Pure, "math", "Atan2", 2, 2, "y, x"},
    {7, K::Pure, "math", "Hypot", 2, 2, "x, y"},
    {8, K::Pure, "math", "Exp", 1, 1, "x"},
    {9, K::Pure, "math", "Abs", 1, 1, "x"},
    {10, K::Pure, "math", "Log", 1, 1, "x"},
    {11, K::Pure, "math", "Log10", 1, 1, "x"},
    {12, K::Pure, "math", "Sqrt", 1, 1, "x"},
    {13, K::Pure, "math", "Min", 2, 2, "a, b"},
    {14, K::Pure, "math", "Max", 2, 2, "a, b"},
    {15, K::Pure, "math", "Clamp", 3, 3, "x, lo, hi"},
    {16, K::Pure, "math", "Pow", 2, 2, "base, exp"},
    {17, K::Pure, "math", "Pow10", 1, 1, "x"},
    {18, K::Pure, "math", "Round", 1, 1, "x"},
    {19, K::Pure, "math", "Floor", 1, 1, "x"},
    {20, K::Pure, "math", "Ceil", 1, 1, "x"},
    {21, K::Pure, "math", "Trunc", 1, 1, "x"},
    {22, K::Pure, "math", "Sign", 1, 1, "x"},
    {23, K::Pure, "math", "Mod", 2, 2, "x, y"},
    {24, K::Pure, "math", "Deg2Rad", 1, 1, "deg"},
    {25, K::Pure, "math", "Rad2Deg", 1, 1, "rad"},
    {26, K::Pure, "math", "Blend", 3, 3, "t, a, b"},
    {27, K::Pure, "math", "Lerp", 3, 3, "t, a, b"},
    {28, K::Pure, "math", "Sq", 1, 1, "x"},
    {29, K::Pure, "math", "IsNaN", 1, 1, "x"},
    {30, K::Pure, "math", "IsInf", 1, 1, "x"},
    {31, K::Stateful, "filter", "Exponential", 2, 2, "value, alpha"},
    {32, K::Stateful, "filter", "MovingAverage", 2, 2, "value, n"},
    {33, K::Stateful, "filter", "Median", 2, 2, "value, n"},
    {34, K::Stateful, "filter", "RateOfChange", 3, 3, "value, maxPositive, maxNegative"},
    {35, K::Stateful, "filter", "Schmitt", 3, 3, "value, lowThreshold, highThreshold"},
    {36, K::Stateful, "filter", "DelayedSchmitt", 5, 5, "value, lowThreshold, highThreshold, offDelay, onDelay"},
    {37, K::Stateful, "filter", "LowPass", 2, 2, "value, cutoffHz"},
    {38, K::Stateful, "filter", "Deadband", 2, 2, "value, width"},
    {39, K::Stateful, "filter", "Ramp", 2, 2, "value, maxRate"},
    {40, K::Stateful, "filter", "PeakHold", 2, 2, "value, decayRate"},
    {41, K::Stateful, "filter", "Previous", 1, 1, "value"},
    {42, K::Stateful, "filter", "HoldWhile", 2, 2, "valid, value"},
    {43, K::Stateful, "filter", "ExponentialTau", 2, 2, "value, tauSeconds"},
    {44, K::Stateful, "filter", "WindowMin", 2, 2, "value, n"},
    {45, K::Stateful, "filter", "WindowMax", 2, 2, "value, n"},
    {46, K::Stateful, "calc", "Integrate", 4, 4, "value, dt, resetValue, enable"},
    {47, K::Stateful, "calc", "IntegrateClamped", 6, 6, "value, dt, resetValue, min, max, enable"},
    {48, K::Stateful, "calc", "Differentiate", 1, 1, "value"},
    {49, K::Stateful, "calc", "Timer", 2, 2, "run, reset"},
    {50, K::Stateful, "calc", "Latch", 3, 3, "value, set, reset"},
    {51, K::Stateful, "calc", "Rising", 1, 1, "condition"},
    {52, K::Stateful, "calc", "Falling", 1, 1, "condition"},
    {53, K::Stateful, "calc", "EdgeCount", 2, 2, "condition, reset"},
    {54, K::Pure, "util", "IfNaN", 2, 2, "value, fallback"},
    {55, K::Pure, "util", "SafeDiv", 3, 3, "numerator, denominator, fallback"},
    {56, K::Pure, "util", "Scale", 5, 5, "value, inMin, inMax, outMin, outMax"},
    {57, K::Pure, "util", "Within", 3, 3, "value, lo, hi"},
    {58, K::Pure, "util", "KphToMps", 1, 1, "kph"},
    {59, K::Pure, "util", "MpsToKph", 1, 1, "mps"},
    {60, K::Pure, "util", "Coalesce", 2, 8, "a, b, ..."},
    {61, K::Pure, "util", "IfInf", 2, 2, "value, fallback"},
    {62, K::Pure, "util", "PercentError", 2, 2, "measured, target"},
    {63, K::Pure, "util", "Piecewise", 5, 13, "x, x0, y0, x1, y1, ..."},
    {64, K::Timed, "util", "DistanceDelta", 1, 1, "speedMps"},
    {65, K::Timed, "gen", "Sine", 3, 3, "frequencyHz, amplitude, offset"},
    {66, K::Timed, "gen", "Cosine", 3, 3, "frequencyHz, amplitude, offset"},
    {67, K::Timed, "gen", "Square", 3, 4, "frequencyHz, amplitude, offset, duty?"},
    {68, K::Timed, "gen", "Triangle", 3, 3, "frequencyHz, amplitude, offset"},
    {69, K::Timed, "gen", "Sawtooth", 3, 3, "frequencyHz, amplitude, offset"},
    {70, K::Timed, "gen", "Step", 3, 3, "timeSeconds, valueBefore, valueAfter"},
    {71, K::Timed, "gen", "Pulse", 4, 4, "periodSeconds, amplitude, offset, pulseWidthSeconds"},
    {72, K::Timed, "gen", "Ramp", 3, 3, "slope, min, max"},
    {73, K::Timed, "gen", "Noise", 3, 3, "amplitude, offset, seed"},
    {74, K::Timed, "gen", "Chirp", 4, 4, "startHz, endHz, durationSeconds, amplitude"},
}};

// Compares each row's identifier with its index. It is constexpr so that the check costs nothing
// at run time.
constexpr bool identitiesMatchPositions()
{
    for (uint16_t i = 0; i < builtinCount; ++i) {
        // Swapping rows 39 and 40, for example, would stop here at i = 39, because the row found
        // there carries 40.
        if (catalogue[i].id != i)
            return false;
    }
    return true;
}
// A misnumbered table breaks the build instead of making builtinInfo return the wrong function.
static_assert(identitiesMatchPositions());

} // namespace

// Scans the table from the front and returns an empty optional when no row matches. Callers have
// to test the optional itself and not the number, since 0 is a valid identifier (math.Sin).
std::optional<uint16_t> findBuiltin(std::string_view ns, std::string_view name)
{
    for (const BuiltinInfo &row : catalogue) {
        // The name alone is ambiguous: Ramp exists as filter row 39 and as gen row 72, so both
        // texts must match.
        if (row.ns == ns && row.name == name)
            return row.id;
    }
    return std::nullopt;
}

const BuiltinInfo &builtinInfo(uint16_t id)
{
    // The assertion is active only in builds without NDEBUG, and the indexing below does no check
    // of its own, so the caller has to keep the bound.
    assert(id < builtinCount);
    // The row has static storage, so the reference stays valid for the whole run of the program.
    return catalogue[id];
}

const BuiltinInfo *builtinCatalogue()
{
    // Points at row 0. The length is not part of the result, so callers pair the pointer with
    // builtinCount.
    return catalogue.data();
}
