#include "bytecodemachine.h"

#include "purebuiltins.h"
#include "statefulbuiltins.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

inline bool isTrue(double value)
{
    return value == value && value != 0.0;
}

constexpr size_t inlineStackSize = 64;
constexpr size_t inlineLocalCount = 64;

// Storage beyond the inline buffers, kept per thread and reused so that even large programs stop
// allocating after their first run.
struct OverflowStorage
{
    std::vector<double> stack;
    std::vector<double> locals;
};

OverflowStorage &overflowStorage()
{
    thread_local OverflowStorage storage;
    return storage;
}

// The evaluation stack as three pointers that the run keeps in registers: `top` is one past the top
// value. Only growth beyond the inline buffer leaves the run's own frame.
struct StackSpan
{
    double *base;
    double *top;
    double *limit;
};

[[gnu::noinline]] StackSpan growStack(StackSpan span, const double *inlineBuffer)
{
    std::vector<double> &heap = overflowStorage().stack;
    const size_t size = static_cast<size_t>(span.top - span.base);
    const size_t capacity = static_cast<size_t>(span.limit - span.base) * 2;
    if (span.base == inlineBuffer) {
        heap.resize(capacity);
        std::memcpy(heap.data(), inlineBuffer, size * sizeof(double));
    } else {
        heap.resize(capacity);
    }
    return StackSpan{heap.data(), heap.data() + size, heap.data() + capacity};
}

class CodeReader
{
public:
    CodeReader(const std::vector<uint8_t> &code)
        : m_code(code.data())
        , m_size(code.size())
    {
    }

    bool atEnd() const { return m_pc >= m_size; }
    size_t size() const { return m_size; }
    uint8_t readU8()
    {
        if (m_pc >= m_size) [[unlikely]]
            fail("bytecode truncated");
        return m_code[m_pc++];
    }
    uint16_t readU16()
    {
        if (m_size - m_pc < 2) [[unlikely]]
            fail("bytecode truncated");
        const uint16_t value = static_cast<uint16_t>(m_code[m_pc] | (m_code[m_pc + 1] << 8));
        m_pc += 2;
        return value;
    }
    uint16_t readJumpTarget()
    {
        const uint16_t target = readU16();
        if (target > m_size) [[unlikely]]
            fail("jump target out of range");
        return target;
    }
    void jump(uint16_t target) { m_pc = target; }

private:
    const uint8_t *m_code;
    size_t m_size;
    size_t m_pc = 0;
};

} // namespace

double runBytecode(const ExpressionProgram &program, ExpressionState &state, const EvaluationContext &context)
{
    double inlineStack[inlineStackSize];
    StackSpan stack{inlineStack, inlineStack, inlineStack + inlineStackSize};
    CodeReader reader(program.code);
    const double *constants = program.constants.data();
    const size_t constantCount = program.constants.size();
    const size_t localCount = program.localCount;

    double inlineLocals[inlineLocalCount];
    double *locals = inlineLocals;
    if (localCount > inlineLocalCount) [[unlikely]] {
        std::vector<double> &heap = overflowStorage().locals;
        heap.assign(localCount, 0.0);
        locals = heap.data();
    } else {
        std::fill_n(inlineLocals, localCount, 0.0);
    }

    // Plain locals rather than a stack object, so that the compiler keeps the stack pointer in a
    // register across the whole loop.
    double *base = stack.base;
    double *sp = stack.top;
    double *limit = stack.limit;
#define PELLARIS_PUSH(value)                                                                                 \
    do {                                                                                                     \
        const double pushed_ = (value);                                                                      \
        if (sp == limit) [[unlikely]] {                                                                      \
            const StackSpan grown_ = growStack(StackSpan{base, sp, limit}, inlineStack);                     \
            base = grown_.base;                                                                              \
            sp = grown_.top;                                                                                 \
            limit = grown_.limit;                                                                            \
        }                                                                                                    \
        *sp++ = pushed_;                                                                                     \
    } while (false)
#define PELLARIS_REQUIRE(count)                                                                              \
    do {                                                                                                     \
        if (static_cast<size_t>(sp - base) < static_cast<size_t>(count)) [[unlikely]]                       \
            fail("evaluation stack underflow");                                                              \
    } while (false)
#define PELLARIS_BINARY(expression)                                                                          \
    do {                                                                                                     \
        PELLARIS_REQUIRE(2);                                                                                 \
        const double b = *--sp;                                                                              \
        const double a = sp[-1];                                                                             \
        sp[-1] = (expression);                                                                               \
    } while (false)

    while (!reader.atEnd()) {
        const auto opcode = static_cast<Opcode>(reader.readU8());
        switch (opcode) {
        case Opcode::PushConst: {
            const uint16_t index = reader.readU16();
            if (index >= constantCount) [[unlikely]]
                fail("constant index out of range");
            PELLARIS_PUSH(constants[index]);
            break;
        }
        case Opcode::PushVar: {
            const uint16_t index = reader.readU16();
            if (index >= context.inputCount) [[unlikely]]
                fail("variable index out of range");
            PELLARIS_PUSH(context.inputs[index]);
            break;
        }
        case Opcode::PushTimeDelta: PELLARIS_PUSH(context.timeDelta); break;
        case Opcode::PushTotalTime: PELLARIS_PUSH(context.totalTime); break;
        case Opcode::PushPreviousResult: PELLARIS_PUSH(context.previousResult); break;
        case Opcode::Add: PELLARIS_BINARY(a + b); break;
        case Opcode::Sub: PELLARIS_BINARY(a - b); break;
        case Opcode::Mul: PELLARIS_BINARY(a * b); break;
        case Opcode::Div: PELLARIS_BINARY(a / b); break;
        case Opcode::Mod: PELLARIS_BINARY(std::fmod(a, b)); break;
        case Opcode::Pow: PELLARIS_BINARY(std::pow(a, b)); break;
        case Opcode::Neg: {
            PELLARIS_REQUIRE(1);
            sp[-1] = -sp[-1];
            break;
        }
        case Opcode::Not: {
            PELLARIS_REQUIRE(1);
            sp[-1] = isTrue(sp[-1]) ? 0.0 : 1.0;
            break;
        }
        case Opcode::And: PELLARIS_BINARY(isTrue(a) && isTrue(b) ? 1.0 : 0.0); break;
        case Opcode::Or: PELLARIS_BINARY(isTrue(a) || isTrue(b) ? 1.0 : 0.0); break;
        case Opcode::Eq: PELLARIS_BINARY(a == b ? 1.0 : 0.0); break;
        case Opcode::Ne: PELLARIS_BINARY(a == b ? 0.0 : 1.0); break;
        case Opcode::Lt: PELLARIS_BINARY(a < b ? 1.0 : 0.0); break;
        case Opcode::Le: PELLARIS_BINARY(a <= b ? 1.0 : 0.0); break;
        case Opcode::Gt: PELLARIS_BINARY(a > b ? 1.0 : 0.0); break;
        case Opcode::Ge: PELLARIS_BINARY(a >= b ? 1.0 : 0.0); break;
        case Opcode::Jump: reader.jump(reader.readJumpTarget()); break;
        case Opcode::JumpIfFalse: {
            const uint16_t target = reader.readJumpTarget();
            PELLARIS_REQUIRE(1);
            if (!isTrue(sp[-1]))
                reader.jump(target);
            break;
        }
        case Opcode::Pop:
            PELLARIS_REQUIRE(1);
            --sp;
            break;
        case Opcode::CallPure: {
            const uint16_t id = reader.readU16();
            const uint8_t count = reader.readU8();
            PELLARIS_REQUIRE(count);
            sp -= count;
            const double *arguments = sp;
            PELLARIS_PUSH(evaluatePureBuiltin(id, arguments, count));
            break;
        }
        case Opcode::CallStateful: {
            const uint16_t id = reader.readU16();
            const uint16_t slot = reader.readU16();
            const uint8_t count = reader.readU8();
            PELLARIS_REQUIRE(count);
            sp -= count;
            const double *arguments = sp;
            PELLARIS_PUSH(evaluateStatefulBuiltin(id, slot, state, context, arguments, count));
            break;
        }
        case Opcode::CallTimed: {
            const uint16_t id = reader.readU16();
            const uint8_t count = reader.readU8();
            PELLARIS_REQUIRE(count);
            sp -= count;
            const double *arguments = sp;
            PELLARIS_PUSH(evaluateTimedBuiltin(id, context, arguments, count));
            break;
        }
        case Opcode::LoadLocal: {
            const uint16_t index = reader.readU16();
            if (index >= localCount) [[unlikely]]
                fail("local index out of range");
            PELLARIS_PUSH(locals[index]);
            break;
        }
        case Opcode::StoreLocal: {
            const uint16_t index = reader.readU16();
            if (index >= localCount) [[unlikely]]
                fail("local index out of range");
            PELLARIS_REQUIRE(1);
            locals[index] = *--sp;
            break;
        }
        default: fail("unknown opcode");
        }
    }
    if (sp == base)
        fail("expression left stack empty");
    return sp[-1];
#undef PELLARIS_PUSH
#undef PELLARIS_REQUIRE
#undef PELLARIS_BINARY
}
