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

class ValueStack
{
public:
    size_t size() const { return m_size; }
    double *data() { return m_data; }

    void push(double value)
    {
        if (m_size == m_capacity) [[unlikely]]
            grow();
        m_data[m_size++] = value;
    }
    double pop()
    {
        if (m_size == 0) [[unlikely]]
            fail("evaluation stack underflow");
        return m_data[--m_size];
    }
    double &top()
    {
        if (m_size == 0) [[unlikely]]
            fail("evaluation stack underflow");
        return m_data[m_size - 1];
    }
    // The `count` values below the top, deepest first; they stay valid until the next push.
    const double *take(size_t count)
    {
        if (count > m_size) [[unlikely]]
            fail("evaluation stack underflow");
        m_size -= count;
        return m_data + m_size;
    }

private:
    [[gnu::noinline]] void grow()
    {
        std::vector<double> &heap = overflowStorage().stack;
        const size_t capacity = m_capacity * 2;
        if (m_data == m_inline) {
            heap.resize(capacity);
            std::memcpy(heap.data(), m_inline, m_size * sizeof(double));
        } else {
            heap.resize(capacity);
        }
        m_data = heap.data();
        m_capacity = capacity;
    }

    double m_inline[inlineStackSize];
    double *m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = inlineStackSize;
};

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
    ValueStack stack;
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

    auto binary = [&stack](auto operation) {
        const double b = stack.pop();
        const double a = stack.pop();
        stack.push(operation(a, b));
    };

    while (!reader.atEnd()) {
        const auto opcode = static_cast<Opcode>(reader.readU8());
        switch (opcode) {
        case Opcode::PushConst: {
            const uint16_t index = reader.readU16();
            if (index >= constantCount) [[unlikely]]
                fail("constant index out of range");
            stack.push(constants[index]);
            break;
        }
        case Opcode::PushVar: {
            const uint16_t index = reader.readU16();
            if (index >= context.inputCount) [[unlikely]]
                fail("variable index out of range");
            stack.push(context.inputs[index]);
            break;
        }
        case Opcode::PushTimeDelta: stack.push(context.timeDelta); break;
        case Opcode::PushTotalTime: stack.push(context.totalTime); break;
        case Opcode::PushPreviousResult: stack.push(context.previousResult); break;
        case Opcode::Add: binary([](double a, double b) { return a + b; }); break;
        case Opcode::Sub: binary([](double a, double b) { return a - b; }); break;
        case Opcode::Mul: binary([](double a, double b) { return a * b; }); break;
        case Opcode::Div: binary([](double a, double b) { return a / b; }); break;
        case Opcode::Mod: binary([](double a, double b) { return std::fmod(a, b); }); break;
        case Opcode::Pow: binary([](double a, double b) { return std::pow(a, b); }); break;
        case Opcode::Neg: {
            double &top = stack.top();
            top = -top;
            break;
        }
        case Opcode::Not: {
            double &top = stack.top();
            top = isTrue(top) ? 0.0 : 1.0;
            break;
        }
        case Opcode::And: binary([](double a, double b) { return isTrue(a) && isTrue(b) ? 1.0 : 0.0; }); break;
        case Opcode::Or: binary([](double a, double b) { return isTrue(a) || isTrue(b) ? 1.0 : 0.0; }); break;
        case Opcode::Eq: binary([](double a, double b) { return a == b ? 1.0 : 0.0; }); break;
        case Opcode::Ne: binary([](double a, double b) { return a == b ? 0.0 : 1.0; }); break;
        case Opcode::Lt: binary([](double a, double b) { return a < b ? 1.0 : 0.0; }); break;
        case Opcode::Le: binary([](double a, double b) { return a <= b ? 1.0 : 0.0; }); break;
        case Opcode::Gt: binary([](double a, double b) { return a > b ? 1.0 : 0.0; }); break;
        case Opcode::Ge: binary([](double a, double b) { return a >= b ? 1.0 : 0.0; }); break;
        case Opcode::Jump: reader.jump(reader.readJumpTarget()); break;
        case Opcode::JumpIfFalse: {
            const uint16_t target = reader.readJumpTarget();
            if (!isTrue(stack.top()))
                reader.jump(target);
            break;
        }
        case Opcode::Pop: stack.pop(); break;
        case Opcode::CallPure: {
            const uint16_t id = reader.readU16();
            const uint8_t count = reader.readU8();
            const double *arguments = stack.take(count);
            stack.push(evaluatePureBuiltin(id, arguments, count));
            break;
        }
        case Opcode::CallStateful: {
            const uint16_t id = reader.readU16();
            const uint16_t slot = reader.readU16();
            const uint8_t count = reader.readU8();
            const double *arguments = stack.take(count);
            stack.push(evaluateStatefulBuiltin(id, slot, state, context, arguments, count));
            break;
        }
        case Opcode::CallTimed: {
            const uint16_t id = reader.readU16();
            const uint8_t count = reader.readU8();
            const double *arguments = stack.take(count);
            stack.push(evaluateTimedBuiltin(id, context, arguments, count));
            break;
        }
        case Opcode::LoadLocal: {
            const uint16_t index = reader.readU16();
            if (index >= localCount) [[unlikely]]
                fail("local index out of range");
            stack.push(locals[index]);
            break;
        }
        case Opcode::StoreLocal: {
            const uint16_t index = reader.readU16();
            if (index >= localCount) [[unlikely]]
                fail("local index out of range");
            locals[index] = stack.pop();
            break;
        }
        default: fail("unknown opcode");
        }
    }
    if (stack.size() == 0)
        fail("expression left stack empty");
    return stack.data()[stack.size() - 1];
}
