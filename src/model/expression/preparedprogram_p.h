// The machine's operation tables and its handler numbers, shared by the translation into
// handlers (preparedprogram_translation.cpp) and the machine that runs them (preparedprogram.cpp);
// included by those only.
#pragma once

#include <cstdint>

// The operation tables and the dispatch are laid out by hand, a row an entry.
// clang-format off
// The binary operations of the machine, each as the bytecode machine computes it; math.Min and
// math.Max as the pure builtins compute them.
#define PELLARIS_BINARY_OPERATIONS(X)                                                                        \
    X(Add, a + b)                                                                                            \
    X(Sub, a - b)                                                                                            \
    X(Mul, a * b)                                                                                            \
    X(Div, a / b)                                                                                            \
    X(Mod, std::fmod(a, b))                                                                                  \
    X(Pow, std::pow(a, b))                                                                                   \
    X(And, isTrue(a) && isTrue(b) ? 1.0 : 0.0)                                                               \
    X(Or, isTrue(a) || isTrue(b) ? 1.0 : 0.0)                                                                \
    X(Min, a > b ? b : a)                                                                                    \
    X(Max, b > a ? b : a)                                                                                    \
    PELLARIS_COMPARISONS(X)

// Comparisons give 1 or 0; as a branch condition, the truth of that.
#define PELLARIS_COMPARISONS(X)                                                                              \
    X(Eq, a == b ? 1.0 : 0.0)                                                                                \
    X(Ne, a == b ? 0.0 : 1.0)                                                                                \
    X(Lt, a < b ? 1.0 : 0.0)                                                                                 \
    X(Le, a <= b ? 1.0 : 0.0)                                                                                \
    X(Gt, a > b ? 1.0 : 0.0)                                                                                 \
    X(Ge, a >= b ? 1.0 : 0.0)

// Where the two operands of a binary operation come from: S the stack, F a frame slot, K the
// instruction's constant. The left operand is named first; a loaded operand never lies below one
// on the stack, and two constants are folded, so these six are all there are.
#define PELLARIS_FORMS(X, op) X(op, SS) X(op, SF) X(op, SK) X(op, FF) X(op, FK) X(op, KF)

// Arithmetic whose right operand the instruction before it computed from loaded operands: the two
// run as one, "top = top outer (inner)", each rounded as on its own.
// Every chain: each of the four outside each of the four inside, in each of three operand forms.
#define PELLARIS_CHAIN_FORMS(X, outer, inner) X(outer, inner, FF) X(outer, inner, FK) X(outer, inner, KF)
#define PELLARIS_CHAINS_INSIDE(X, outer)                                                                     \
    PELLARIS_CHAIN_FORMS(X, outer, Add) PELLARIS_CHAIN_FORMS(X, outer, Sub)                                  \
    PELLARIS_CHAIN_FORMS(X, outer, Mul) PELLARIS_CHAIN_FORMS(X, outer, Div)
#define PELLARIS_CHAINS(X)                                                                                   \
    PELLARIS_CHAINS_INSIDE(X, Add) PELLARIS_CHAINS_INSIDE(X, Sub) PELLARIS_CHAINS_INSIDE(X, Mul)             \
    PELLARIS_CHAINS_INSIDE(X, Div)

namespace {

enum Handler : uint16_t {
#define PELLARIS_BINARY_HANDLER(op, form) Bin##op##form,
#define PELLARIS_BINARY_FORMS(op, expression) PELLARIS_FORMS(PELLARIS_BINARY_HANDLER, op)
    PELLARIS_BINARY_OPERATIONS(PELLARIS_BINARY_FORMS)
#define PELLARIS_BRANCH_HANDLER(op, form) Br##op##form,
#define PELLARIS_BRANCH_FORMS(op, expression) PELLARIS_FORMS(PELLARIS_BRANCH_HANDLER, op)
        PELLARIS_COMPARISONS(PELLARIS_BRANCH_FORMS)
#undef PELLARIS_BINARY_FORMS
#undef PELLARIS_BRANCH_FORMS
#define PELLARIS_CHAIN_HANDLER(outer, inner, form) Chain##outer##inner##form,
    PELLARIS_CHAINS(PELLARIS_CHAIN_HANDLER)
#undef PELLARIS_CHAIN_HANDLER
    BrUnlessS,
    BrUnlessF,
    LoadF,
    LoadK,
    Neg,
    Not,
    Pop,
    StoreS,
    StoreF,
    StoreK,
    Jump,
    JumpIfFalse,
    CallPure,
    CallStateful,
    CallTimed,
    Sqrt,
    Abs,
    ReturnS,
    ReturnF,
    ReturnK,
    handlerCount
};

} // namespace
// clang-format on
