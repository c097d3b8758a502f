#pragma once

#include "expressionprogram.h"
#include "expressionstate.h"

#include <cstdint>
#include <memory>
#include <vector>

// A compiled program translated once into the form the machine runs fastest: operands decoded and
// checked ahead, operations on constants done at translation, loads of inputs, locals and
// constants fused into the operation that uses them, a comparison fused into the branch it
// decides. Every operation is the one the bytecode names on the same operands, in the same order,
// so the results are those of runBytecode bit for bit.
class PreparedProgram
{
public:
    // Null when the code holds anything the translation does not take (code that the compiler
    // does not write, or a stack deeper than the machine's inline buffer): runBytecode serves it.
    static std::unique_ptr<PreparedProgram> prepare(const ExpressionProgram &program);

    // The value of one run. A context with fewer inputs than the program reads goes to runBytecode,
    // which fails where the bytecode machine fails.
    double run(const ExpressionProgram &program, ExpressionState &state, const EvaluationContext &context) const;

    enum class Form : uint8_t;
    struct Instruction
    {
        uint16_t handler = 0; // index of the machine's handler: operation and operand form together
        uint16_t a = 0; // frame slot of an operand, builtin identity, local slot
        uint16_t b = 0; // frame slot of the second operand, state slot
        uint8_t count = 0; // argument count of a call
        uint32_t target = 0; // instruction index of a branch
        double constant = 0.0;
    };

    // The frame: the context's three values, then the inputs the program reads, then its locals.
    static constexpr uint16_t timeDeltaSlot = 0;
    static constexpr uint16_t totalTimeSlot = 1;
    static constexpr uint16_t previousResultSlot = 2;
    static constexpr uint16_t firstInputSlot = 3;
    static constexpr size_t maxFrameSize = 128;
    static constexpr size_t maxStackDepth = 64;

    std::vector<Instruction> instructions;
    std::vector<uint16_t> inputs; // input index of frame slot firstInputSlot + i
    uint16_t firstLocalSlot = firstInputSlot;
    uint16_t frameSize = firstInputSlot;
    uint64_t requiredInputs = 0;
};
