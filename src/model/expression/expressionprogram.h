#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Opcode bytes of the bytecode. 16-bit operands follow low byte first; jump targets are absolute
// offsets from the start of the code.
enum class Opcode : uint8_t {
    PushConst = 1,
    PushVar = 2,
    PushTimeDelta = 3,
    PushTotalTime = 4,
    PushPreviousResult = 5,
    Add = 6,
    Sub = 7,
    Mul = 8,
    Div = 9,
    Mod = 10,
    Pow = 11,
    Neg = 12,
    Not = 13,
    And = 14,
    Or = 15,
    Eq = 16,
    Ne = 17,
    Lt = 18,
    Le = 19,
    Gt = 20,
    Ge = 21,
    Jump = 22,
    JumpIfFalse = 23,
    Pop = 24,
    CallPure = 25,
    CallStateful = 26,
    CallTimed = 27,
    LoadLocal = 28,
    StoreLocal = 29,
};

inline constexpr size_t stateKindCount = 22;
inline constexpr size_t maxCodeSize = 65535;

// A compiled expression; it does not change after compilation.
struct ExpressionProgram
{
    std::vector<uint8_t> code;
    std::vector<double> constants;
    std::array<uint16_t, stateKindCount> stateSlotCounts{};
    std::unordered_map<std::string, uint16_t> inputSlots;
    uint16_t localCount = 0;
};

// The truth of a value in the language: neither 0 (nor -0) nor NaN. Conditions of the machine and of
// the stateful builtins use it.
inline bool isTrue(double value)
{
    return value == value && value != 0.0;
}

// What one evaluation runs against; the caller fills it for every sample.
struct EvaluationContext
{
    const double *inputs = nullptr;
    uint64_t inputCount = 0;
    double timeDelta = 0.0;
    double totalTime = 0.0;
    double previousResult = 0.0;
};
