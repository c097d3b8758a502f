/*
 * Interprets compiled expression bytecode on a stack of doubles. runBytecode reads an opcode,
 * jumps to its handler through a table of label addresses, and each handler reads its operands,
 * changes the stack and dispatches the next opcode until the code runs out. Stack and locals start
 * in buffers in the function's own frame and move to per-thread vectors when a program needs more.
 * Operands, stack depth and indices are checked as they are used, and a violation throws through
 * fail. The operand layout has to match what ExpressionCompiler emits.
 */
#include "bytecodemachine.h"

#include "purebuiltins.h"
#include "statefulbuiltins.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Keeping the throw in a separate cold function leaves just a call in the handlers, and noreturn
// lets the code after a failed check assume that the check held.
[[noreturn, gnu::noinline, gnu::cold]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

// Number of values held before growStack is needed. Locals have their own limit below and never
// grow during a run, as their count is known at the start.
constexpr size_t inlineStackSize = 64;
constexpr size_t inlineLocalCount = 64;

// Storage beyond the inline buffers, kept per thread and reused so that even large programs stop
// allocating after their first run.
struct OverflowStorage
{
    // Stack and locals use separate vectors, so growing the stack cannot move the locals while a
    // run holds a pointer to them.
    std::vector<double> stack;
    std::vector<double> locals;
};

OverflowStorage &overflowStorage()
{
    // One instance per thread means that runs on different threads need no lock. Values from an
    // earlier run remain in it, so a run has to initialise what it reads.
    thread_local OverflowStorage storage;
    return storage;
}

// The evaluation stack as three pointers that the run keeps in registers: `top` is one past the top
// value. Only growth beyond the inline buffer leaves the run's own frame.
struct StackSpan
{
    double *base;
    double *top;
    // One past the last usable slot, so top equal to limit means that the stack is full.
    double *limit;
};

// Doubles the capacity, 64 to 128 to 256 and so on, and returns a new set of pointers. The caller
// must replace all three, because resizing may move the storage and leave the old ones dangling.
[[gnu::noinline]] StackSpan growStack(StackSpan span, const double *inlineBuffer)
{
    std::vector<double> &heap = overflowStorage().stack;
    const size_t size = static_cast<size_t>(span.top - span.base);
    const size_t capacity = static_cast<size_t>(span.limit - span.base) * 2;
    // On the first growth the values still sit in the run's frame, which the vector knows nothing
    // about, so they are copied by hand over whatever an earlier run left there.
    if (span.base == inlineBuffer) {
        heap.resize(capacity);
        std::memcpy(heap.data(), inlineBuffer, size * sizeof(double));
    } else {
        // From the second growth on the values are already in the vector, and resize carries them
        // over.
        heap.resize(capacity);
    }
    // Built after the resize, from the depth measured before it, so the pointers refer to the
    // current storage.
    return StackSpan{heap.data(), heap.data() + size, heap.data() + capacity};
}

} // namespace

// Vectorising the stack pointers into one register pair costs more shuffles than it saves.
__attribute__((optimize("no-tree-slp-vectorize"))) double
runBytecode(const ExpressionProgram &program, ExpressionState &state, const EvaluationContext &context)
{
    // These pointers and sizes are read once, so the program must not be modified while it runs.
    const uint8_t *const code = program.code.data();
    const size_t codeSize = program.code.size();
    const double *const constants = program.constants.data();
    const size_t constantCount = program.constants.size();
    const size_t localCount = program.localCount;
    // Never exceeds codeSize: operand reads check the remaining length and jump targets are
    // checked before use. The subtraction in PELLARIS_READ_U16 relies on this, as it would wrap
    // otherwise.
    size_t pc = 0;

    double inlineLocals[inlineLocalCount];
    double *locals = inlineLocals;
    if (localCount > inlineLocalCount) [[unlikely]] {
        std::vector<double> &heap = overflowStorage().locals;
        // The vector may hold locals from an earlier run, so assign resets each slot to zero as
        // well as setting the size.
        heap.assign(localCount, 0.0);
        locals = heap.data();
    } else {
        // Clears just the slots the program declares. The index checks in loadLocal and storeLocal
        // keep the rest out of reach.
        std::fill_n(inlineLocals, localCount, 0.0);
    }

    // Plain locals rather than a stack object, so that the compiler keeps the stack pointer in a
    // register across the whole run.
    double inlineStack[inlineStackSize];
    double *base = inlineStack;
    double *sp = inlineStack;
    double *limit = inlineStack + inlineStackSize;

// The value is computed before the stack is touched. The call handlers depend on this, since their
// arguments lie at sp and above, exactly where the result is then stored.
#define PELLARIS_PUSH(value)                                                                                           \
    do {                                                                                                               \
        const double pushed_ = (value);                                                                                \
        if (sp == limit) [[unlikely]] {                                                                                \
            const StackSpan grown_ = growStack(StackSpan{base, sp, limit}, inlineStack);                               \
            base = grown_.base;                                                                                        \
            sp = grown_.top;                                                                                           \
            limit = grown_.limit;                                                                                      \
        }                                                                                                              \
        *sp++ = pushed_;                                                                                               \
    } while (false)
// Must come before any handler lowers sp or reads below it. A count of 0 always passes, which lets
// calls without arguments through.
#define PELLARIS_REQUIRE(count)                                                                                        \
    do {                                                                                                               \
        if (static_cast<size_t>(sp - base) < static_cast<size_t>(count)) [[unlikely]]                                  \
            fail("evaluation stack underflow");                                                                        \
    } while (false)
// The right operand was pushed last, so it comes off first. For 7 - 2 the stack holds 7, 2, which
// gives b = 2 and a = 7, and 5 replaces the 7. The depth only shrinks, so no growth check is
// needed. The expression passed in refers to a and b by name.
#define PELLARIS_BINARY(expression)                                                                                    \
    do {                                                                                                               \
        PELLARIS_REQUIRE(2);                                                                                           \
        const double b = *--sp;                                                                                        \
        const double a = sp[-1];                                                                                       \
        sp[-1] = (expression);                                                                                         \
    } while (false)
// Declares a variable in the surrounding block, so it cannot be wrapped in do/while like the
// others, and handlers using it need their own braces.
#define PELLARIS_READ_U8(name)                                                                                         \
    if (pc >= codeSize) [[unlikely]]                                                                                   \
        fail("bytecode truncated");                                                                                    \
    const uint8_t name = code[pc++]
// Low byte first, as ExpressionCompiler::emitU16 writes it: the bytes 0x2C, 0x01 give 300.
#define PELLARIS_READ_U16(name)                                                                                        \
    if (codeSize - pc < 2) [[unlikely]]                                                                                \
        fail("bytecode truncated");                                                                                    \
    const uint16_t name = static_cast<uint16_t>(code[pc] | (code[pc + 1] << 8));                                       \
    pc += 2
// A target equal to codeSize is accepted. It is what a jump to the end of the expression looks
// like, and the next dispatch then finishes the run.
#define PELLARIS_READ_TARGET(name)                                                                                     \
    PELLARIS_READ_U16(name);                                                                                           \
    if (name > codeSize) [[unlikely]]                                                                                  \
    fail("jump target out of range")
    // Each handler ends in its own indirect jump to the next one, which the processor predicts far
    // better than one shared dispatch point.
#define PELLARIS_NEXT()                                                                                                \
    do {                                                                                                               \
        if (pc >= codeSize)                                                                                            \
            goto finished;                                                                                             \
        const uint8_t opcode_ = code[pc++];                                                                            \
        goto *handlers[opcode_ <= maxOpcode ? opcode_ : 0];                                                            \
    } while (false)

    // Has to name the highest opcode, because it sets the table size and the bound used when
    // dispatching.
    constexpr uint8_t maxOpcode = static_cast<uint8_t>(Opcode::StoreLocal);
    // Indexed by the numeric opcode, so the order must follow the Opcode enumeration. Entry 0 also
    // receives values above maxOpcode.
    static const void *const handlers[maxOpcode + 1] = {
        &&unknownOpcode,
        &&pushConst,
        &&pushVar,
        &&pushTimeDelta,
        &&pushTotalTime,
        &&pushPreviousResult,
        &&add,
        &&sub,
        &&mul,
        &&div,
        &&mod,
        &&pow,
        &&neg,
        &&logicalNot,
        &&logicalAnd,
        &&logicalOr,
        &&eq,
        &&ne,
        &&lt,
        &&le,
        &&gt,
        &&ge,
        &&jump,
        &&jumpIfFalse,
        &&pop,
        &&callPure,
        &&callStateful,
        &&callTimed,
        &&loadLocal,
        &&storeLocal,
    };

    // Empty code goes straight to finished and fails there, because nothing was pushed.
    PELLARIS_NEXT();

pushConst : {
    PELLARIS_READ_U16(index);
    if (index >= constantCount) [[unlikely]]
        fail("constant index out of range");
    PELLARIS_PUSH(constants[index]);
    PELLARIS_NEXT();
}
pushVar : {
    PELLARIS_READ_U16(index);
    // Checked against the context of this run and not against the program, as the caller supplies
    // the inputs separately.
    if (index >= context.inputCount) [[unlikely]]
        fail("variable index out of range");
    PELLARIS_PUSH(context.inputs[index]);
    PELLARIS_NEXT();
}
pushTimeDelta:
    PELLARIS_PUSH(context.timeDelta);
    PELLARIS_NEXT();
pushTotalTime:
    PELLARIS_PUSH(context.totalTime);
    PELLARIS_NEXT();
pushPreviousResult:
    PELLARIS_PUSH(context.previousResult);
    PELLARIS_NEXT();
add:
    PELLARIS_BINARY(a + b);
    PELLARIS_NEXT();
sub:
    PELLARIS_BINARY(a - b);
    PELLARIS_NEXT();
mul:
    PELLARIS_BINARY(a * b);
    PELLARIS_NEXT();
div:
    // Division by zero is not an error here: under IEEE arithmetic 1 / 0 gives infinity and 0 / 0
    // gives NaN.
    PELLARIS_BINARY(a / b);
    PELLARIS_NEXT();
mod:
    // The result takes the sign of the left operand, so -7 mod 3 gives -1 and not 2.
    PELLARIS_BINARY(std::fmod(a, b));
    PELLARIS_NEXT();
pow:
    PELLARIS_BINARY(std::pow(a, b));
    PELLARIS_NEXT();
neg:
    PELLARIS_REQUIRE(1);
    sp[-1] = -sp[-1];
    PELLARIS_NEXT();
logicalNot:
    PELLARIS_REQUIRE(1);
    sp[-1] = isTrue(sp[-1]) ? 0.0 : 1.0;
    PELLARIS_NEXT();
logicalAnd:
    // Both operands have been evaluated by this point, and the result is exactly 0 or 1.
    PELLARIS_BINARY(isTrue(a) && isTrue(b) ? 1.0 : 0.0);
    PELLARIS_NEXT();
logicalOr:
    PELLARIS_BINARY(isTrue(a) || isTrue(b) ? 1.0 : 0.0);
    PELLARIS_NEXT();
eq:
    PELLARIS_BINARY(a == b ? 1.0 : 0.0);
    PELLARIS_NEXT();
ne:
    PELLARIS_BINARY(a == b ? 0.0 : 1.0);
    PELLARIS_NEXT();
lt:
    PELLARIS_BINARY(a < b ? 1.0 : 0.0);
    PELLARIS_NEXT();
le:
    PELLARIS_BINARY(a <= b ? 1.0 : 0.0);
    PELLARIS_NEXT();
gt:
    PELLARIS_BINARY(a > b ? 1.0 : 0.0);
    PELLARIS_NEXT();
ge:
    PELLARIS_BINARY(a >= b ? 1.0 : 0.0);
    PELLARIS_NEXT();
jump : {
    PELLARIS_READ_TARGET(target);
    pc = target;
    PELLARIS_NEXT();
}
jumpIfFalse : {
    PELLARIS_READ_TARGET(target);
    PELLARIS_REQUIRE(1);
    // The condition is tested but stays on the stack whether or not the jump is taken. The
    // compiler relies on this: it pops the value where it is unwanted and keeps it where it is the
    // result of a short circuit.
    if (!isTrue(sp[-1]))
        pc = target;
    PELLARIS_NEXT();
}
pop:
    PELLARIS_REQUIRE(1);
    --sp;
    PELLARIS_NEXT();
callPure : {
    PELLARIS_READ_U16(id);
    PELLARIS_READ_U8(count);
    PELLARIS_REQUIRE(count);
    // Lowering sp first makes it point at the first argument, with the others following in call
    // order. With five values on the stack and three arguments, sp drops to depth 2 and the result
    // brings it to 3.
    sp -= count;
    PELLARIS_PUSH(evaluatePureBuiltin(id, sp, count));
    PELLARIS_NEXT();
}
callStateful : {
    PELLARIS_READ_U16(id);
    // The slot selects the state record of this particular call site. It sits between identifier
    // and count, in the order compileCall writes them.
    PELLARIS_READ_U16(slot);
    PELLARIS_READ_U8(count);
    PELLARIS_REQUIRE(count);
    sp -= count;
    PELLARIS_PUSH(evaluateStatefulBuiltin(id, slot, state, context, sp, count));
    PELLARIS_NEXT();
}
callTimed : {
    PELLARIS_READ_U16(id);
    PELLARIS_READ_U8(count);
    PELLARIS_REQUIRE(count);
    sp -= count;
    // Timed builtins receive the context but no state, which is why their encoding has no slot.
    PELLARIS_PUSH(evaluateTimedBuiltin(id, context, sp, count));
    PELLARIS_NEXT();
}
loadLocal : {
    PELLARIS_READ_U16(index);
    if (index >= localCount) [[unlikely]]
        fail("local index out of range");
    PELLARIS_PUSH(locals[index]);
    PELLARIS_NEXT();
}
storeLocal : {
    PELLARIS_READ_U16(index);
    if (index >= localCount) [[unlikely]]
        fail("local index out of range");
    PELLARIS_REQUIRE(1);
    // Removes the value from the stack, so a let binding leaves the depth as it was before its
    // value was computed.
    locals[index] = *--sp;
    PELLARIS_NEXT();
}
unknownOpcode:
    fail("unknown opcode");

finished:
    if (sp == base)
        fail("expression left stack empty");
    // Values below the top, if there are any, are ignored.
    return sp[-1];

#undef PELLARIS_PUSH
#undef PELLARIS_REQUIRE
#undef PELLARIS_BINARY
#undef PELLARIS_READ_U8
#undef PELLARIS_READ_U16
#undef PELLARIS_READ_TARGET
#undef PELLARIS_NEXT
}
