#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>

enum class BuiltinKind : uint8_t {
    Pure = 0,
    Stateful = 1,
    Timed = 2
};

// One row of the builtin catalogue shared by the parser, the compiler, the machine and the editor's
// completion list. `args` is the argument hint the completion list shows.
struct BuiltinInfo
{
    uint16_t id;
    BuiltinKind kind;
    std::string_view ns;
    std::string_view name;
    int32_t minArgs;
    int32_t maxArgs;
    std::string_view args;
};

inline constexpr uint16_t builtinCount = 75;

// Exact, case-sensitive match of both texts; the first row in identifier order wins.
std::optional<uint16_t> findBuiltin(std::string_view ns, std::string_view name);

inline constexpr const char *builtinArgumentCountError = "builtin argument count out of range";

// Raises std::runtime_error with `message`; kept out of line so that the checks below inline.
[[noreturn]] void throwBuiltinCallError(const char *message);

// The catalogue in identifier order: a row's position is its identity. It lives in the header so
// that the machine's call checks read it without a call.
inline constexpr std::array<BuiltinInfo, builtinCount> builtinTable{{
    {0, BuiltinKind::Pure, "math", "Sin", 1, 1, "x"},
    {1, BuiltinKind::Pure, "math", "Cos", 1, 1, "x"},
    {2, BuiltinKind::Pure, "math", "Tan", 1, 1, "x"},
    {3, BuiltinKind::Pure, "math", "Asin", 1, 1, "x"},
    {4, BuiltinKind::Pure, "math", "Acos", 1, 1, "x"},
    {5, BuiltinKind::Pure, "math", "Atan", 1, 1, "x"},
    {6, BuiltinKind::Pure, "math", "Atan2", 2, 2, "y, x"},
    {7, BuiltinKind::Pure, "math", "Hypot", 2, 2, "x, y"},
    {8, BuiltinKind::Pure, "math", "Exp", 1, 1, "x"},
    {9, BuiltinKind::Pure, "math", "Abs", 1, 1, "x"},
    {10, BuiltinKind::Pure, "math", "Log", 1, 1, "x"},
    {11, BuiltinKind::Pure, "math", "Log10", 1, 1, "x"},
    {12, BuiltinKind::Pure, "math", "Sqrt", 1, 1, "x"},
    {13, BuiltinKind::Pure, "math", "Min", 2, 2, "a, b"},
    {14, BuiltinKind::Pure, "math", "Max", 2, 2, "a, b"},
    {15, BuiltinKind::Pure, "math", "Clamp", 3, 3, "x, lo, hi"},
    {16, BuiltinKind::Pure, "math", "Pow", 2, 2, "base, exp"},
    {17, BuiltinKind::Pure, "math", "Pow10", 1, 1, "x"},
    {18, BuiltinKind::Pure, "math", "Round", 1, 1, "x"},
    {19, BuiltinKind::Pure, "math", "Floor", 1, 1, "x"},
    {20, BuiltinKind::Pure, "math", "Ceil", 1, 1, "x"},
    {21, BuiltinKind::Pure, "math", "Trunc", 1, 1, "x"},
    {22, BuiltinKind::Pure, "math", "Sign", 1, 1, "x"},
    {23, BuiltinKind::Pure, "math", "Mod", 2, 2, "x, y"},
    {24, BuiltinKind::Pure, "math", "Deg2Rad", 1, 1, "deg"},
    {25, BuiltinKind::Pure, "math", "Rad2Deg", 1, 1, "rad"},
    {26, BuiltinKind::Pure, "math", "Blend", 3, 3, "t, a, b"},
    {27, BuiltinKind::Pure, "math", "Lerp", 3, 3, "t, a, b"},
    {28, BuiltinKind::Pure, "math", "Sq", 1, 1, "x"},
    {29, BuiltinKind::Pure, "math", "IsNaN", 1, 1, "x"},
    {30, BuiltinKind::Pure, "math", "IsInf", 1, 1, "x"},
    {31, BuiltinKind::Stateful, "filter", "Exponential", 2, 2, "value, alpha"},
    {32, BuiltinKind::Stateful, "filter", "MovingAverage", 2, 2, "value, n"},
    {33, BuiltinKind::Stateful, "filter", "Median", 2, 2, "value, n"},
    {34, BuiltinKind::Stateful, "filter", "RateOfChange", 3, 3, "value, maxPositive, maxNegative"},
    {35, BuiltinKind::Stateful, "filter", "Schmitt", 3, 3, "value, lowThreshold, highThreshold"},
    {36, BuiltinKind::Stateful, "filter", "DelayedSchmitt", 5, 5,
     "value, lowThreshold, highThreshold, offDelay, onDelay"},
    {37, BuiltinKind::Stateful, "filter", "LowPass", 2, 2, "value, cutoffHz"},
    {38, BuiltinKind::Stateful, "filter", "Deadband", 2, 2, "value, width"},
    {39, BuiltinKind::Stateful, "filter", "Ramp", 2, 2, "value, maxRate"},
    {40, BuiltinKind::Stateful, "filter", "PeakHold", 2, 2, "value, decayRate"},
    {41, BuiltinKind::Stateful, "filter", "Previous", 1, 1, "value"},
    {42, BuiltinKind::Stateful, "filter", "HoldWhile", 2, 2, "valid, value"},
    {43, BuiltinKind::Stateful, "filter", "ExponentialTau", 2, 2, "value, tauSeconds"},
    {44, BuiltinKind::Stateful, "filter", "WindowMin", 2, 2, "value, n"},
    {45, BuiltinKind::Stateful, "filter", "WindowMax", 2, 2, "value, n"},
    {46, BuiltinKind::Stateful, "calc", "Integrate", 4, 4, "value, dt, resetValue, enable"},
    {47, BuiltinKind::Stateful, "calc", "IntegrateClamped", 6, 6, "value, dt, resetValue, min, max, enable"},
    {48, BuiltinKind::Stateful, "calc", "Differentiate", 1, 1, "value"},
    {49, BuiltinKind::Stateful, "calc", "Timer", 2, 2, "run, reset"},
    {50, BuiltinKind::Stateful, "calc", "Latch", 3, 3, "value, set, reset"},
    {51, BuiltinKind::Stateful, "calc", "Rising", 1, 1, "condition"},
    {52, BuiltinKind::Stateful, "calc", "Falling", 1, 1, "condition"},
    {53, BuiltinKind::Stateful, "calc", "EdgeCount", 2, 2, "condition, reset"},
    {54, BuiltinKind::Pure, "util", "IfNaN", 2, 2, "value, fallback"},
    {55, BuiltinKind::Pure, "util", "SafeDiv", 3, 3, "numerator, denominator, fallback"},
    {56, BuiltinKind::Pure, "util", "Scale", 5, 5, "value, inMin, inMax, outMin, outMax"},
    {57, BuiltinKind::Pure, "util", "Within", 3, 3, "value, lo, hi"},
    {58, BuiltinKind::Pure, "util", "KphToMps", 1, 1, "kph"},
    {59, BuiltinKind::Pure, "util", "MpsToKph", 1, 1, "mps"},
    {60, BuiltinKind::Pure, "util", "Coalesce", 2, 8, "a, b, ..."},
    {61, BuiltinKind::Pure, "util", "IfInf", 2, 2, "value, fallback"},
    {62, BuiltinKind::Pure, "util", "PercentError", 2, 2, "measured, target"},
    {63, BuiltinKind::Pure, "util", "Piecewise", 5, 13, "x, x0, y0, x1, y1, ..."},
    {64, BuiltinKind::Timed, "util", "DistanceDelta", 1, 1, "speedMps"},
    {65, BuiltinKind::Timed, "gen", "Sine", 3, 3, "frequencyHz, amplitude, offset"},
    {66, BuiltinKind::Timed, "gen", "Cosine", 3, 3, "frequencyHz, amplitude, offset"},
    {67, BuiltinKind::Timed, "gen", "Square", 3, 4, "frequencyHz, amplitude, offset, duty?"},
    {68, BuiltinKind::Timed, "gen", "Triangle", 3, 3, "frequencyHz, amplitude, offset"},
    {69, BuiltinKind::Timed, "gen", "Sawtooth", 3, 3, "frequencyHz, amplitude, offset"},
    {70, BuiltinKind::Timed, "gen", "Step", 3, 3, "timeSeconds, valueBefore, valueAfter"},
    {71, BuiltinKind::Timed, "gen", "Pulse", 4, 4, "periodSeconds, amplitude, offset, pulseWidthSeconds"},
    {72, BuiltinKind::Timed, "gen", "Ramp", 3, 3, "slope, min, max"},
    {73, BuiltinKind::Timed, "gen", "Noise", 3, 3, "amplitude, offset, seed"},
    {74, BuiltinKind::Timed, "gen", "Chirp", 4, 4, "startHz, endHz, durationSeconds, amplitude"},
}};

// `id` must be below builtinCount (an identity findBuiltin produced or a compiled program holds).
constexpr const BuiltinInfo &builtinInfo(uint16_t id)
{
    assert(id < builtinCount);
    return builtinTable[id];
}

// Guards a call instruction of a dispatcher of `kind`: an identity of another kind (or none) raises
// `unknownMessage`, a count outside the row's range raises builtinArgumentCountError. Only a
// malformed program fails either check. The machine makes it once per call, so it inlines.
inline void checkBuiltinCall(uint16_t id, int count, BuiltinKind kind, const char *unknownMessage)
{
    if (id >= builtinCount || builtinTable[id].kind != kind) [[unlikely]]
        throwBuiltinCallError(unknownMessage);
    const BuiltinInfo &info = builtinTable[id];
    if (count < info.minArgs || count > info.maxArgs) [[unlikely]]
        throwBuiltinCallError(builtinArgumentCountError);
}
