/*
 * Runs a translated expression on a stack machine whose handlers are labels jumped to directly.
 * Values go from the context into a flat frame, from there through instruction operands onto the
 * stack, and out through one of three return handlers. Operand, result and consume macros keep the
 * stack discipline of each operand form in one place. The label table must follow the order of the
 * Handler enumeration, since instructions carry those numbers. Depth, slots and targets were
 * settled by the translation, so only the input count is tested on entry.
 */
#include "preparedprogram.h"
#include "preparedprogram_p.h"

#include "bytecodemachine.h"
#include "purebuiltins.h"
#include "statefulbuiltins.h"

#include <cmath>

// No contraction of a chained multiply and add into one fused operation: each must round as the
// bytecode machine rounds it, whatever instructions the build may use.
__attribute__((optimize("fp-contract=off"))) double
PreparedProgram::run(const ExpressionProgram &program, ExpressionState &state, const EvaluationContext &context) const
{
    // requiredInputs is the highest input index read plus one, so a program that reads only input
    // 5 needs six inputs. Passing this test once puts each access to context.inputs in the copy
    // below in range.
    if (context.inputCount < requiredInputs) [[unlikely]]
        return runBytecode(program, state, context);
    double frame[maxFrameSize];
    // At the full depth of 64 values, one is in `top` and the cells hold the other 63 plus the
    // spare at the bottom; a call then stores `top` as well, which takes the 65th cell.
    double stack[maxStackDepth + 1];
    frame[timeDeltaSlot] = context.timeDelta;
    frame[totalTimeSlot] = context.totalTime;
    frame[previousResultSlot] = context.previousResult;
    // Inputs are copied under the slots the translation gave them: with inputs {4, 1}, slot 3
    // holds input 4 and slot 4 holds input 1. Repeated reads of one input go to its one slot.
    for (size_t i = 0; i < inputs.size(); ++i)
        frame[firstInputSlot + i] = context.inputs[inputs[i]];
    // Locals start at zero on each run, so nothing carries over from one run to the next through
    // the frame.
    for (size_t i = firstLocalSlot; i < frameSize; ++i)
        frame[i] = 0.0;

    const Instruction *const base = instructions.data();
    const Instruction *ip = base;
    double *sp = stack;
    // Not a value of the program: the first push stores this zero in the spare cell, and popping
    // the last value brings it back.
    double top = 0.0;

    // clang-format off
    static const void *const handlers[handlerCount] = {
#define PELLARIS_LABEL(op, form) &&Bin##op##form##Label,
#define PELLARIS_LABEL_FORMS(op, expression) PELLARIS_FORMS(PELLARIS_LABEL, op)
        PELLARIS_BINARY_OPERATIONS(PELLARIS_LABEL_FORMS)
#undef PELLARIS_LABEL
#define PELLARIS_LABEL(op, form) &&Br##op##form##Label,
        PELLARIS_COMPARISONS(PELLARIS_LABEL_FORMS)
#undef PELLARIS_LABEL
#undef PELLARIS_LABEL_FORMS
#define PELLARIS_CHAIN_LABEL(outer, inner, form) &&Chain##outer##inner##form##Label,
        PELLARIS_CHAINS(PELLARIS_CHAIN_LABEL)
#undef PELLARIS_CHAIN_LABEL
        &&BrUnlessSLabel, &&BrUnlessFLabel, &&LoadFLabel, &&LoadKLabel, &&NegLabel, &&NotLabel, &&PopLabel,
        &&StoreSLabel, &&StoreFLabel, &&StoreKLabel, &&JumpLabel, &&JumpIfFalseLabel, &&CallPureLabel,
        &&CallStatefulLabel, &&CallTimedLabel, &&SqrtLabel, &&AbsLabel, &&ReturnSLabel, &&ReturnFLabel,
        &&ReturnKLabel,
    };

// Handler numbers index the label table directly, with no range test. No end of code is tested
// either: the translation closes the list with a return, and its jumps only go forward, so a run
// ends.
#define PELLARIS_DISPATCH() goto *handlers[ip->handler]
#define PELLARIS_NEXT()                                                                                      \
    do {                                                                                                     \
        ++ip;                                                                                                \
        PELLARIS_DISPATCH();                                                                                 \
    } while (false)

    PELLARIS_DISPATCH();

    // The top of the stack lives in `top`; memory holds the entries below it, over one spare
    // cell, so pushing stores `top` and popping loads it back. Chains of operations then never
    // wait on memory. Operands by form: SS, SF and SK replace the top, FF, FK and KF push.
#define PELLARIS_OPERANDS_SS                                                                                 \
    const double b = top;                                                                                    \
    const double a = *--sp;
#define PELLARIS_OPERANDS_SF                                                                                 \
    const double a = top;                                                                                    \
    const double b = frame[ip->b];
#define PELLARIS_OPERANDS_SK                                                                                 \
    const double a = top;                                                                                    \
    const double b = ip->constant;
#define PELLARIS_OPERANDS_FF                                                                                 \
    const double a = frame[ip->a];                                                                           \
    const double b = frame[ip->b];
#define PELLARIS_OPERANDS_FK                                                                                 \
    const double a = frame[ip->a];                                                                           \
    const double b = ip->constant;
#define PELLARIS_OPERANDS_KF                                                                                 \
    const double a = ip->constant;                                                                           \
    const double b = frame[ip->b];
// SS has already popped its left operand from memory, so writing `top` is enough: with 7 in memory
// and 2 in `top`, Sub leaves 5 there and the stack is one shorter.
#define PELLARIS_RESULT_SS(value) top = (value)
#define PELLARIS_RESULT_SF(value) top = (value)
#define PELLARIS_RESULT_SK(value) top = (value)
// The old top goes to memory before the result takes its place: with 3 in `top`, a Mul of slots
// holding 4 and 5 stores the 3 and leaves 20.
#define PELLARIS_PUSH_RESULT(value)                                                                          \
    do {                                                                                                     \
        const double result_ = (value);                                                                      \
        *sp++ = top;                                                                                         \
        top = result_;                                                                                       \
    } while (false)
#define PELLARIS_RESULT_FF(value) PELLARIS_PUSH_RESULT(value)
#define PELLARIS_RESULT_FK(value) PELLARIS_PUSH_RESULT(value)
#define PELLARIS_RESULT_KF(value) PELLARIS_PUSH_RESULT(value)
    // A branch consumes what the comparison would have left.
#define PELLARIS_CONSUME_SS top = *--sp
// One pop is enough for each form with a stack operand: SF and SK had one there, and SS already
// took its left operand while loading. FF, FK and KF pushed nothing, so they drop nothing.
#define PELLARIS_CONSUME_SF top = *--sp
#define PELLARIS_CONSUME_SK top = *--sp
#define PELLARIS_CONSUME_FF
#define PELLARIS_CONSUME_FK
#define PELLARIS_CONSUME_KF

#define PELLARIS_BINARY_BODY(op, form, expression)                                                           \
    Bin##op##form##Label : {                                                                                 \
        PELLARIS_OPERANDS_##form PELLARIS_RESULT_##form(expression);                                         \
        PELLARIS_NEXT();                                                                                     \
    }
// Both paths leave the stack without the operands, so neither side needs a Pop. The target is an
// index from the start of the list, not a distance. With a NaN operand only Ne holds, so the other
// comparisons take the branch.
#define PELLARIS_BRANCH_BODY(op, form, expression)                                                           \
    Br##op##form##Label : {                                                                                  \
        PELLARIS_OPERANDS_##form const bool holds_ = isTrue(expression);                                     \
        PELLARIS_CONSUME_##form;                                                                             \
        if (!holds_) {                                                                                       \
            ip = base + ip->target;                                                                          \
            PELLARIS_DISPATCH();                                                                             \
        }                                                                                                    \
        PELLARIS_NEXT();                                                                                     \
    }
#define PELLARIS_EACH_FORM(body, op, expression)                                                             \
    body(op, SS, expression) body(op, SF, expression) body(op, SK, expression) body(op, FF, expression)      \
        body(op, FK, expression) body(op, KF, expression)
#define PELLARIS_BINARY_BODIES(op, expression) PELLARIS_EACH_FORM(PELLARIS_BINARY_BODY, op, expression)
#define PELLARIS_BRANCH_BODIES(op, expression) PELLARIS_EACH_FORM(PELLARIS_BRANCH_BODY, op, expression)

    PELLARIS_BINARY_OPERATIONS(PELLARIS_BINARY_BODIES)
    PELLARIS_COMPARISONS(PELLARIS_BRANCH_BODIES)

    // The chained forms: the inner operation on loaded operands, then the outer on the top.
#define PELLARIS_CHAIN_BODY(name, outer, inner)                                                              \
    Chain##name##Label : {                                                                                   \
        const double b = (inner);                                                                            \
        top = top outer b;                                                                                   \
        PELLARIS_NEXT();                                                                                     \
    }
    PELLARIS_CHAIN_BODY(AddAddFF, +, frame[ip->a] + frame[ip->b])
    PELLARIS_CHAIN_BODY(AddAddFK, +, frame[ip->a] + ip->constant)
    PELLARIS_CHAIN_BODY(AddAddKF, +, ip->constant + frame[ip->b])
    PELLARIS_CHAIN_BODY(AddSubFF, +, frame[ip->a] - frame[ip->b])
    PELLARIS_CHAIN_BODY(AddSubFK, +, frame[ip->a] - ip->constant)
    PELLARIS_CHAIN_BODY(AddSubKF, +, ip->constant - frame[ip->b])
    PELLARIS_CHAIN_BODY(AddMulFF, +, frame[ip->a] * frame[ip->b])
    PELLARIS_CHAIN_BODY(AddMulFK, +, frame[ip->a] * ip->constant)
    PELLARIS_CHAIN_BODY(AddMulKF, +, ip->constant * frame[ip->b])
    PELLARIS_CHAIN_BODY(AddDivFF, +, frame[ip->a] / frame[ip->b])
    PELLARIS_CHAIN_BODY(AddDivFK, +, frame[ip->a] / ip->constant)
    PELLARIS_CHAIN_BODY(AddDivKF, +, ip->constant / frame[ip->b])
    PELLARIS_CHAIN_BODY(SubAddFF, -, frame[ip->a] + frame[ip->b])
    PELLARIS_CHAIN_BODY(SubAddFK, -, frame[ip->a] + ip->constant)
    PELLARIS_CHAIN_BODY(SubAddKF, -, ip->constant + frame[ip->b])
    PELLARIS_CHAIN_BODY(SubSubFF, -, frame[ip->a] - frame[ip->b])
    PELLARIS_CHAIN_BODY(SubSubFK, -, frame[ip->a] - ip->constant)
    PELLARIS_CHAIN_BODY(SubSubKF, -, ip->constant - frame[ip->b])
    PELLARIS_CHAIN_BODY(SubMulFF, -, frame[ip->a] * frame[ip->b])
    PELLARIS_CHAIN_BODY(SubMulFK, -, frame[ip->a] * ip->constant)
    PELLARIS_CHAIN_BODY(SubMulKF, -, ip->constant * frame[ip->b])
    PELLARIS_CHAIN_BODY(SubDivFF, -, frame[ip->a] / frame[ip->b])
    PELLARIS_CHAIN_BODY(SubDivFK, -, frame[ip->a] / ip->constant)
    PELLARIS_CHAIN_BODY(SubDivKF, -, ip->constant / frame[ip->b])
    PELLARIS_CHAIN_BODY(MulAddFF, *, frame[ip->a] + frame[ip->b])
    PELLARIS_CHAIN_BODY(MulAddFK, *, frame[ip->a] + ip->constant)
    PELLARIS_CHAIN_BODY(MulAddKF, *, ip->constant + frame[ip->b])
    PELLARIS_CHAIN_BODY(MulSubFF, *, frame[ip->a] - frame[ip->b])
    PELLARIS_CHAIN_BODY(MulSubFK, *, frame[ip->a] - ip->constant)
    PELLARIS_CHAIN_BODY(MulSubKF, *, ip->constant - frame[ip->b])
    PELLARIS_CHAIN_BODY(MulMulFF, *, frame[ip->a] * frame[ip->b])
    PELLARIS_CHAIN_BODY(MulMulFK, *, frame[ip->a] * ip->constant)
    PELLARIS_CHAIN_BODY(MulMulKF, *, ip->constant * frame[ip->b])
    PELLARIS_CHAIN_BODY(MulDivFF, *, frame[ip->a] / frame[ip->b])
    PELLARIS_CHAIN_BODY(MulDivFK, *, frame[ip->a] / ip->constant)
    PELLARIS_CHAIN_BODY(MulDivKF, *, ip->constant / frame[ip->b])
    PELLARIS_CHAIN_BODY(DivAddFF, /, frame[ip->a] + frame[ip->b])
    PELLARIS_CHAIN_BODY(DivAddFK, /, frame[ip->a] + ip->constant)
    PELLARIS_CHAIN_BODY(DivAddKF, /, ip->constant + frame[ip->b])
    PELLARIS_CHAIN_BODY(DivSubFF, /, frame[ip->a] - frame[ip->b])
    PELLARIS_CHAIN_BODY(DivSubFK, /, frame[ip->a] - ip->constant)
    PELLARIS_CHAIN_BODY(DivSubKF, /, ip->constant - frame[ip->b])
    PELLARIS_CHAIN_BODY(DivMulFF, /, frame[ip->a] * frame[ip->b])
    PELLARIS_CHAIN_BODY(DivMulFK, /, frame[ip->a] * ip->constant)
    PELLARIS_CHAIN_BODY(DivMulKF, /, ip->constant * frame[ip->b])
    PELLARIS_CHAIN_BODY(DivDivFF, /, frame[ip->a] / frame[ip->b])
    PELLARIS_CHAIN_BODY(DivDivFK, /, frame[ip->a] / ip->constant)
    PELLARIS_CHAIN_BODY(DivDivKF, /, ip->constant / frame[ip->b])

BrUnlessSLabel: {
    // Read before the pop, which overwrites `top`. The value leaves the stack whichever way the
    // branch goes.
    const bool holds = isTrue(top);
    top = *--sp;
    if (!holds) {
        ip = base + ip->target;
        PELLARIS_DISPATCH();
    }
    PELLARIS_NEXT();
}
// The condition is read from its slot and was never pushed, so the stack stays as it is on both
// paths.
BrUnlessFLabel:
    if (!isTrue(frame[ip->a])) {
        ip = base + ip->target;
        PELLARIS_DISPATCH();
    }
    PELLARIS_NEXT();
LoadFLabel:
    *sp++ = top;
    top = frame[ip->a];
    PELLARIS_NEXT();
LoadKLabel:
    *sp++ = top;
    top = ip->constant;
    PELLARIS_NEXT();
// A negation, not 0 - top: for a zero it gives -0.0, which a later division can tell apart from
// 0.0.
NegLabel:
    top = -top;
    PELLARIS_NEXT();
NotLabel:
    top = isTrue(top) ? 0.0 : 1.0;
    PELLARIS_NEXT();
PopLabel:
    top = *--sp;
    PELLARIS_NEXT();
StoreSLabel:
    frame[ip->a] = top;
    top = *--sp;
    PELLARIS_NEXT();
// The value goes from slot to slot and the stack is not touched, unlike in StoreS, which pops what
// it stores.
StoreFLabel:
    frame[ip->a] = frame[ip->b];
    PELLARIS_NEXT();
StoreKLabel:
    frame[ip->a] = ip->constant;
    PELLARIS_NEXT();
JumpLabel:
    ip = base + ip->target;
    PELLARIS_DISPATCH();
// Unlike the BrUnless handlers, this one leaves the condition in `top` on both paths, because the
// bytecode around it was translated as it stands and still counts that value.
JumpIfFalseLabel:
    if (!isTrue(top)) {
        ip = base + ip->target;
        PELLARIS_DISPATCH();
    }
    PELLARIS_NEXT();
    // Calls take their arguments in order from memory: the top goes down first.
CallPureLabel:
    *sp++ = top;
    // sp now points at the first argument. For a call with 4 and 5, memory ends in 4, 5 and sp
    // moves back two cells to the 4; the result in `top` then replaces both. With no arguments sp
    // stays put and the result is simply pushed.
    sp -= ip->count;
    top = evaluatePureBuiltin(ip->a, sp, ip->count);
    PELLARIS_NEXT();
CallStatefulLabel:
    *sp++ = top;
    sp -= ip->count;
    // Here a names the builtin and b the state slot; neither is a frame slot. The translation does
    // not fold these calls, even on constant arguments, so each one reached is made.
    top = evaluateStatefulBuiltin(ip->a, ip->b, state, context, sp, ip->count);
    PELLARIS_NEXT();
CallTimedLabel:
    *sp++ = top;
    sp -= ip->count;
    top = evaluateTimedBuiltin(ip->a, context, sp, ip->count);
    PELLARIS_NEXT();
// Replaces its argument in `top`, so unlike the general call it touches no stack memory. An
// argument below zero gives NaN.
SqrtLabel:
    top = std::sqrt(top);
    PELLARIS_NEXT();
AbsLabel:
    top = std::fabs(top);
    PELLARIS_NEXT();
// Whatever lies below the result is dropped with the local arrays, so nothing is popped first.
ReturnSLabel:
    return top;
ReturnFLabel:
    return frame[ip->a];
ReturnKLabel:
    return ip->constant;
    // clang-format on
}
