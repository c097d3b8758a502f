/*
 * Turns a syntax tree into the bytecode that runBytecode executes. compile walks the tree through
 * compileNode, which appends code so that each node leaves exactly one value on the stack, while
 * constants, local slots and state slots are numbered along the way. Jumps are emitted with a
 * placeholder target and patched once the target is reached. The finished program takes over the
 * code and constants, so an object serves one compilation. initialiseState then builds the records
 * that stateful calls of that program use.
 */
#include "expressioncompiler.h"

#include "builtininfo.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// 65535, the largest value a 16-bit operand or count can hold.
constexpr size_t maxSlots = std::numeric_limits<uint16_t>::max();

// There is no default case, so the throw after the switch is reached just for a value outside the
// listed operators.
Opcode opcodeFor(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add:
        return Opcode::Add;
    case BinaryOp::Sub:
        return Opcode::Sub;
    case BinaryOp::Mul:
        return Opcode::Mul;
    case BinaryOp::Div:
        return Opcode::Div;
    case BinaryOp::Mod:
        return Opcode::Mod;
    case BinaryOp::Pow:
        return Opcode::Pow;
    case BinaryOp::Eq:
        return Opcode::Eq;
    case BinaryOp::Ne:
        return Opcode::Ne;
    case BinaryOp::Lt:
        return Opcode::Lt;
    case BinaryOp::Le:
        return Opcode::Le;
    case BinaryOp::Gt:
        return Opcode::Gt;
    case BinaryOp::Ge:
        return Opcode::Ge;
    case BinaryOp::And:
        return Opcode::And;
    case BinaryOp::Or:
        return Opcode::Or;
    }
    throw std::runtime_error("unknown binary operator");
}

// Expands to one assign per state kind. The position in the records tuple has to equal the index
// into stateSlotCounts.
template<size_t... Kinds>
void sizeRecordArrays(ExpressionState &state, std::index_sequence<Kinds...>)
{
    ((std::get<Kinds>(state.records).assign(state.stateSlotCounts[Kinds], {})), ...);
}

} // namespace

ExpressionCompiler::ExpressionCompiler(const std::vector<std::string> &inputNames)
{
    if (inputNames.size() > maxSlots)
        throw std::runtime_error("too many input variables (at most 65535)");
    uint16_t slot = 0;
    // The slot advances even when a name repeats, so slots stay equal to list positions and the
    // first occurrence wins: a, b, a, c gives a = 0, b = 1, c = 3.
    for (const std::string &name : inputNames)
        inputSlots.try_emplace(name, slot++);
}

ExpressionProgram ExpressionCompiler::compile(const ExprNode &root)
{
    compileNode(root);
    ExpressionProgram program;
    program.code = std::move(code);
    program.constants = std::move(constants);
    program.stateSlotCounts = stateSlotCounts;
    program.inputSlots = inputSlots;
    // Local slots are not reused after a scope closes, so the running counter is also the number
    // of locals the machine must provide.
    program.localCount = nextLocal;
    return program;
}

std::optional<uint16_t> ExpressionCompiler::lookupLocal(const std::string &name) const
{
    const auto it = visibleLocals.find(name);
    // The innermost binding is last in the list, so an inner let hides an outer one of the same
    // name.
    if (it == visibleLocals.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

void ExpressionCompiler::pushScope()
{
    scopes.emplace_back();
}

void ExpressionCompiler::popScope()
{
    if (scopes.empty())
        return;
    for (const std::string &name : scopes.back()) {
        auto it = visibleLocals.find(name);
        it->second.pop_back();
        // Dropping the emptied entry keeps the map to names in scope. An outer binding of the same
        // name becomes visible again when the list is not empty.
        if (it->second.empty())
            visibleLocals.erase(it);
    }
    scopes.pop_back();
}

uint16_t ExpressionCompiler::declareLocal(const std::string &name)
{
    // Stopping at 65535 keeps the counter itself, which becomes localCount, within 16 bits.
    if (nextLocal == maxSlots)
        throw std::runtime_error("too many let bindings (at most 65535)");
    if (scopes.empty())
        pushScope();
    const uint16_t slot = nextLocal++;
    std::vector<std::string> &scope = scopes.back();
    std::vector<uint16_t> &bindings = visibleLocals[name];
    // A second declaration of one name in the same scope replaces the first, as a map entry would.
    for (const std::string &declared : scope) {
        if (declared == name) {
            bindings.back() = slot;
            return slot;
        }
    }
    scope.push_back(name);
    bindings.push_back(slot);
    return slot;
}

void ExpressionCompiler::emitConstant(double value)
{
    // Indices run from 0 to 65535, so one more constant fits than there can be locals. Equal
    // values are not merged.
    if (constants.size() > maxSlots)
        throw std::runtime_error("too many constants (at most 65536)");
    emitOpcode(Opcode::PushConst);
    // The size before the append is the index the new constant will get, so this must precede
    // push_back.
    emitU16(static_cast<uint16_t>(constants.size()));
    constants.push_back(value);
}

uint16_t ExpressionCompiler::allocateStateSlot(uint16_t builtinId)
{
    const int kind = stateKindOf(builtinId);
    if (kind < 0)
        throw std::runtime_error("builtin is not stateful");
    // Counted per state kind, so two calls of the same builtin get different slots, 0 and then 1,
    // and keep separate histories.
    uint16_t &count = stateSlotCounts[static_cast<size_t>(kind)];
    if (count == maxSlots)
        throw std::runtime_error("too many calls of one stateful builtin (at most 65535)");
    return count++;
}

ExpressionState ExpressionCompiler::initialiseState(const ExpressionProgram &program)
{
    ExpressionState state;
    state.stateSlotCounts = program.stateSlotCounts;
    sizeRecordArrays(state, std::make_index_sequence<stateKindCount>());
    return state;
}

// Returns each record to its default value but keeps the array sizes, so slots compiled into the
// program still fit.
void ExpressionCompiler::resetStateRecords(ExpressionState &state)
{
    std::apply(
        [](auto &...arrays) {
            auto reset = [](auto &array) {
                for (auto &record : array)
                    record = {};
            };
            (reset(arrays), ...);
        },
        state.records);
}

void ExpressionCompiler::compileNode(const ExprNode &node)
{
    switch (node.kind) {
    case ExprNodeKind::Number:
        emitConstant(node.number);
        return;
    case ExprNodeKind::Boolean:
        emitConstant(node.boolean ? 1.0 : 0.0);
        return;
    case ExprNodeKind::Variable:
        compileVariable(node);
        return;
    case ExprNodeKind::Call:
        compileCall(node);
        return;
    case ExprNodeKind::Unary:
        compileNode(*node.operand);
        emitOpcode(node.unaryOp == UnaryOp::Neg ? Opcode::Neg : Opcode::Not);
        return;
    case ExprNodeKind::Binary:
        compileBinaryChain(node);
        return;
    case ExprNodeKind::Ternary:
        compileTernary(node);
        return;
    case ExprNodeKind::Let:
        compileLetChain(node);
        return;
    }
    throw std::runtime_error("unknown node kind");
}

void ExpressionCompiler::compileVariable(const ExprNode &node)
{
    const std::string &name = node.name;
    // The order of these tests is the precedence: a let binding may hide a reserved name such as
    // PI, while an input of that name is never reached.
    if (const std::optional<uint16_t> local = lookupLocal(name)) {
        emitOpcode(Opcode::LoadLocal);
        emitU16(*local);
    } else if (name == "timeDelta") {
        emitOpcode(Opcode::PushTimeDelta);
    } else if (name == "previousResult") {
        emitOpcode(Opcode::PushPreviousResult);
    } else if (name == "totalTime") {
        emitOpcode(Opcode::PushTotalTime);
    } else if (name == "PI") {
        emitConstant(3.141592653589793);
    } else if (name == "E") {
        emitConstant(2.718281828459045);
    } else if (const auto input = inputSlots.find(name); input != inputSlots.end()) {
        emitOpcode(Opcode::PushVar);
        emitU16(input->second);
    } else {
        throw std::runtime_error("unknown variable '" + name + "'");
    }
}

void ExpressionCompiler::compileCall(const ExprNode &node)
{
    // Arguments come first, so a nested call takes its state slot before the outer one. In a
    // LowPass of a LowPass the inner call gets slot 0 and the outer slot 1.
    for (const ExprNodePtr &arg : node.args)
        compileNode(*arg);
    const BuiltinInfo &info = builtinInfo(node.builtin);
    switch (info.kind) {
    case BuiltinKind::Pure:
        emitOpcode(Opcode::CallPure);
        emitU16(node.builtin);
        break;
    case BuiltinKind::Stateful: {
        emitOpcode(Opcode::CallStateful);
        emitU16(node.builtin);
        emitU16(allocateStateSlot(node.builtin));
        break;
    }
    case BuiltinKind::Timed:
        emitOpcode(Opcode::CallTimed);
        emitU16(node.builtin);
        break;
    }
    emitArgumentCount(node.args.size());
}

// JumpIfFalse leaves the condition on the stack, so both branches start with a Pop and the depth
// grows by one either way. For c ? 1 : 2 with c an input, the else part starts at offset 13 and
// the end is 17, which equals the code size and finishes the run.
void ExpressionCompiler::compileTernary(const ExprNode &node)
{
    compileNode(*node.condition);
    const uint16_t toElse = emitJump(Opcode::JumpIfFalse);
    emitOpcode(Opcode::Pop);
    compileNode(*node.thenBranch);
    const uint16_t toEnd = emitJump(Opcode::Jump);
    patchJump(toElse);
    emitOpcode(Opcode::Pop);
    compileNode(*node.elseBranch);
    patchJump(toEnd);
}

// For a - b - c the spine collects the outer node and then the inner one. Walking it backwards
// emits a, b, Sub, c, Sub, which keeps the evaluation left to right.
void ExpressionCompiler::compileBinaryChain(const ExprNode &node)
{
    std::vector<const ExprNode *> spine;
    const ExprNode *leftmost = &node;
    while (leftmost->kind == ExprNodeKind::Binary) {
        spine.push_back(leftmost);
        leftmost = leftmost->left.get();
    }
    compileNode(*leftmost);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        const ExprNode &binary = **it;
        if (binary.binaryOp == BinaryOp::And) {
            // A false left operand skips the right side and stays as the result. Otherwise it is
            // popped, and the right value itself becomes the result without being turned into 0 or
            // 1.
            const uint16_t toEnd = emitJump(Opcode::JumpIfFalse);
            emitOpcode(Opcode::Pop);
            compileNode(*binary.right);
            patchJump(toEnd);
        } else if (binary.binaryOp == BinaryOp::Or) {
            // The machine has no jump on true, so a false left side hops over the unconditional
            // jump to the right operand, while a true one takes that jump and remains as the
            // result.
            const uint16_t toRight = emitJump(Opcode::JumpIfFalse);
            const uint16_t toEnd = emitJump(Opcode::Jump);
            patchJump(toRight);
            emitOpcode(Opcode::Pop);
            compileNode(*binary.right);
            patchJump(toEnd);
        } else {
            compileNode(*binary.right);
            emitOpcode(opcodeFor(binary.binaryOp));
        }
    }
}

void ExpressionCompiler::compileLetChain(const ExprNode &node)
{
    size_t opened = 0;
    const ExprNode *current = &node;
    while (current->kind == ExprNodeKind::Let) {
        // Compiled before the name is declared, so in let x = x + 1 the x on the right refers to
        // an outer binding or an input.
        compileNode(*current->letValue);
        pushScope();
        ++opened;
        const uint16_t slot = declareLocal(current->letName);
        emitOpcode(Opcode::StoreLocal);
        emitU16(slot);
        current = current->letBody.get();
    }
    compileNode(*current);
    // Closes as many scopes as the loop opened, so names of this chain are not visible to code
    // compiled after it.
    while (opened-- > 0)
        popScope();
}

void ExpressionCompiler::emitByte(uint8_t byte)
{
    // Being the single place that appends code, this check bounds the whole program, and emitJump
    // can narrow offsets to 16 bits because of it.
    if (code.size() >= maxCodeSize)
        throw std::runtime_error("expression too long: compiled code exceeds 65535 bytes");
    code.push_back(byte);
}

void ExpressionCompiler::emitOpcode(Opcode opcode)
{
    emitByte(static_cast<uint8_t>(opcode));
}

void ExpressionCompiler::emitU16(uint16_t value)
{
    emitByte(static_cast<uint8_t>(value & 0xFF));
    emitByte(static_cast<uint8_t>(value >> 8));
}

void ExpressionCompiler::emitArgumentCount(size_t count)
{
    // The count is a single byte in the call encoding, so 255 is the most it can express.
    if (count > std::numeric_limits<uint8_t>::max())
        throw std::runtime_error("too many function arguments");
    emitByte(static_cast<uint8_t>(count));
}

uint16_t ExpressionCompiler::emitJump(Opcode opcode)
{
    emitOpcode(opcode);
    // Taken after the opcode, so it is the offset of the two placeholder bytes and not of the jump
    // itself.
    const auto position = static_cast<uint16_t>(code.size());
    emitU16(0);
    return position;
}

void ExpressionCompiler::patchJump(uint16_t position)
{
    // Every append is checked against the 16-bit code limit, so the target always fits.
    const size_t target = code.size();
    // Same byte order as emitU16. A jump lands on the next byte to be emitted, so call this right
    // before compiling the code it should reach.
    code[position] = static_cast<uint8_t>(target & 0xFF);
    code[position + 1] = static_cast<uint8_t>(target >> 8);
}
