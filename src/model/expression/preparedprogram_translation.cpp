// The translation of a compiled expression's bytecode into the prepared machine's instructions.
#include "preparedprogram.h"
#include "preparedprogram_p.h"

#include "builtininfo.h"
#include "bytecodemachine.h"
#include "purebuiltins.h"
#include "statefulbuiltins.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// clang-format off
enum class BinaryOperation : uint8_t {
// Numbered in table order, as the handlers are, so an operation's number times formCount plus the
// form gives its Bin handler.
#define PELLARIS_OPERATION_NAME(op, expression) op,
    PELLARIS_BINARY_OPERATIONS(PELLARIS_OPERATION_NAME)
#undef PELLARIS_OPERATION_NAME
};

constexpr uint16_t formCount = 6;
constexpr uint16_t firstComparison = uint16_t(BinaryOperation::Eq);

// Expands the same table expressions as the machine's handlers, so a folded constant follows the
// same rule as the operation at run time. For Min with 2 and 5, a > b is false and the result is
// a, 2.
double fold(BinaryOperation operation, double a, double b)
{
    switch (operation) {
#define PELLARIS_FOLD(op, expression)                                                                        \
    case BinaryOperation::op:                                                                                \
        return expression;
        PELLARIS_BINARY_OPERATIONS(PELLARIS_FOLD)
#undef PELLARIS_FOLD
    }
    return 0.0;
}
// clang-format on

std::optional<BinaryOperation> binaryOperationOf(Opcode opcode)
{
    switch (opcode) {
    case Opcode::Add:
        return BinaryOperation::Add;
    case Opcode::Sub:
        return BinaryOperation::Sub;
    case Opcode::Mul:
        return BinaryOperation::Mul;
    case Opcode::Div:
        return BinaryOperation::Div;
    case Opcode::Mod:
        return BinaryOperation::Mod;
    case Opcode::Pow:
        return BinaryOperation::Pow;
    case Opcode::And:
        return BinaryOperation::And;
    case Opcode::Or:
        return BinaryOperation::Or;
    case Opcode::Eq:
        return BinaryOperation::Eq;
    case Opcode::Ne:
        return BinaryOperation::Ne;
    case Opcode::Lt:
        return BinaryOperation::Lt;
    case Opcode::Le:
        return BinaryOperation::Le;
    case Opcode::Gt:
        return BinaryOperation::Gt;
    case Opcode::Ge:
        return BinaryOperation::Ge;
    default:
        return std::nullopt;
    }
}

// Bytes of each instruction, operands included; 0 for a byte that is no opcode.
size_t instructionLength(uint8_t opcode)
{
    switch (Opcode(opcode)) {
    case Opcode::PushConst:
    case Opcode::PushVar:
    case Opcode::Jump:
    case Opcode::JumpIfFalse:
    case Opcode::LoadLocal:
    case Opcode::StoreLocal:
        return 3;
    case Opcode::CallPure:
    case Opcode::CallTimed:
        return 4;
    case Opcode::CallStateful:
        return 6;
    default:
        // Relies on the numbering of Opcode: whatever lies from PushTimeDelta to Pop without a
        // case above counts as one byte. Those that step() has no case for are refused there.
        return opcode >= uint8_t(Opcode::PushTimeDelta) && opcode <= uint8_t(Opcode::Pop) ? 1 : 0;
    }
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234. Both bytes must be in range, which scan()
// makes sure of for each operand.
inline uint16_t u16At(const std::vector<uint8_t> &code, size_t at)
{
    return uint16_t(code[at] | (code[at + 1] << 8));
}

// Raised inside the translation for anything it does not take; the program then runs as bytecode.
struct NotTaken
{ };

using Instruction = PreparedProgram::Instruction;

// Runs the bytecode once over a stack of descriptions instead of values. Loads only push a
// description; code is emitted when an operation needs the value, and it then reads slots and
// constants directly where a form allows. Entries on the machine's stack always lie below the
// deferred ones, since loading one loads everything beneath it first. For a < 2 ? b : c on three
// inputs this gives BrLtFK, LoadF b, Jump, LoadF c, ReturnS. An object serves one translate()
// call, and after a throw its output is half built.
class Translator
{
public:
    Translator(const ExpressionProgram &program, PreparedProgram &out) : m_program(program), m_out(out) { }

    void translate()
    {
        scan();
        const std::vector<uint8_t> &code = m_program.code;
        m_out.firstLocalSlot = PreparedProgram::firstInputSlot;
        // Inputs get their slots as they appear; locals follow them, so the frame is laid out last.
        size_t pc = 0;
        while (pc < code.size()) {
            // The else branch's Pop of a fused branch: its branch lands just past it.
            if (m_skip.count(pc)) {
                // arriveAt() is not run for this offset: the one jump to it was moved past it, and
                // the Jump before it keeps control from falling in.
                pc += 1;
                continue;
            }
            arriveAt(pc);
            if (!m_reachable)
                throw NotTaken{};
            pc = step(pc);
        }
        // A jump may land just past the last instruction, as the end of a conditional does, so
        // this offset needs a label too.
        arriveAt(code.size());
        if (!m_reachable || m_stack.empty())
            throw NotTaken{};
        const Entry top = m_stack.back();
        // A result still deferred is returned from its place: 2 + 3 becomes one ReturnK holding 5,
        // and a lone input one ReturnF. Deferred entries below it produce no code.
        Instruction &ret = emit(top.kind == Kind::Stack ? ReturnS : top.kind == Kind::Frame ? ReturnF : ReturnK);
        ret.a = top.slot;
        ret.constant = top.constant;
        finish();
    }

private:
    enum class Kind : uint8_t {
        Stack,
        Frame,
        Constant
    };
    struct Entry
    {
        Kind kind = Kind::Stack;
        uint16_t slot = 0;
        double constant = 0.0;
    };

    // Instruction boundaries, and how many jumps land on each offset.
    void scan()
    {
        const std::vector<uint8_t> &code = m_program.code;
        size_t pc = 0, previous = 0;
        while (pc < code.size()) {
            const size_t length = instructionLength(code[pc]);
            // Operands cut off by the end of the code are refused here, so later reads of them
            // need no test.
            if (length == 0 || code.size() - pc < length)
                throw NotTaken{};
            // The keys double as the set of instruction starts, which the target test below uses;
            // the first instruction is its own predecessor.
            m_previousStart[pc] = previous;
            if (code[pc] == uint8_t(Opcode::Jump) || code[pc] == uint8_t(Opcode::JumpIfFalse)) {
                const size_t target = u16At(code, pc + 1);
                // Only forward targets are taken, the end included. One pass is then enough, since
                // each jump to an offset has been seen when the offset is reached.
                if (target <= pc || target > code.size())
                    throw NotTaken{};
                ++m_jumpsTo[target];
            }
            previous = pc;
            pc += length;
        }
        m_previousStart[code.size()] = previous;
        for (const auto &[target, count] : m_jumpsTo)
            if (target != code.size() && !m_previousStart.count(target))
                throw NotTaken{};
    }

    // Fused branches land one byte past their bytecode target, an offset scan() may not have
    // counted.
    bool isTarget(size_t pc) const { return m_jumpsTo.count(pc) || m_fusedTargets.count(pc); }

    // A jump target starts with everything on the stack; code after an unconditional jump starts
    // with the stack the jumps to it left.
    void arriveAt(size_t pc)
    {
        if (!isTarget(pc))
            return;
        // Control can also fall in here, so this path must bring its operands to the stack as the
        // jumping paths did, at the same depth.
        if (m_reachable) {
            materialiseAllBut(0);
            record(pc);
        } else {
            const auto depth = m_depthAt.find(pc);
            if (depth == m_depthAt.end())
                throw NotTaken{};
            m_stack.assign(depth->second, Entry{});
            m_reachable = true;
        }
        // Taken after the loads above, so that only the path falling in runs them; the jumps
        // loaded theirs before leaving.
        m_labels[pc] = uint32_t(m_out.instructions.size());
        // An instruction before the label must not be fused with one after it, as a jump would
        // pass it by.
        m_producer = -1;
    }

    // All paths to an offset must agree on the depth, because one instruction sequence serves them
    // all. Callers load deferred operands first, so the count is of values really on the machine's
    // stack.
    void record(size_t target)
    {
        const size_t depth = m_stack.size();
        const auto [it, inserted] = m_depthAt.emplace(target, depth);
        if (!inserted && it->second != depth)
            throw NotTaken{};
    }

    // The reference holds until the next emit, which may move the vector's storage. It clears
    // m_producer, so a caller that wants its instruction open to fusing sets it afterwards.
    Instruction &emit(uint16_t handler)
    {
        m_producer = -1;
        m_out.instructions.push_back(Instruction{handler});
        return m_out.instructions.back();
    }

    // Deferred entries take no cell in the machine and are not counted. run() sizes its stack by
    // this limit and does not test it.
    void noteDepth()
    {
        size_t onStack = 0;
        for (const Entry &e : m_stack)
            onStack += e.kind == Kind::Stack;
        if (onStack > PreparedProgram::maxStackDepth)
            throw NotTaken{};
    }

    // Loads every deferred operand but the top `keep` onto the stack, in order.
    void materialiseAllBut(size_t keep)
    {
        if (m_stack.size() < keep)
            throw NotTaken{};
        // Bottom first, so the values end up in the order of the entries. With a stacked value,
        // input x and constant 3, a keep of 1 emits LoadF x and leaves the 3 deferred.
        for (size_t i = 0; i + keep < m_stack.size(); ++i) {
            Entry &e = m_stack[i];
            if (e.kind == Kind::Stack)
                continue;
            Instruction &load = emit(e.kind == Kind::Frame ? LoadF : LoadK);
            load.a = e.slot;
            load.constant = e.constant;
            e = Entry{};
        }
        noteDepth();
    }

    void need(size_t count) const
    {
        if (m_stack.size() < count)
            throw NotTaken{};
    }

    // Gives each distinct input one slot, in order of first use. Input 7 alone raises
    // requiredInputs to 8, which run() compares with the context.
    uint16_t inputSlot(uint16_t index)
    {
        const auto found = m_inputSlots.find(index);
        if (found != m_inputSlots.end())
            return found->second;
        const size_t slot = PreparedProgram::firstInputSlot + m_out.inputs.size();
        if (slot >= PreparedProgram::maxFrameSize)
            throw NotTaken{};
        m_out.inputs.push_back(index);
        m_out.requiredInputs = std::max<uint64_t>(m_out.requiredInputs, uint64_t(index) + 1);
        m_inputSlots.emplace(index, uint16_t(slot));
        return uint16_t(slot);
    }

    // Locals are numbered apart until the inputs are all known; finish() moves them behind.
    static constexpr uint16_t localMark = 0x8000;

    // The first local is 0x8000 for now: the top bit cannot clash with an input's slot, which
    // stays below 128.
    uint16_t localSlot(uint16_t index) const
    {
        if (index >= m_program.localCount)
            throw NotTaken{};
        return uint16_t(localMark | index);
    }

    void pushDeferred(Kind kind, uint16_t slot, double constant = 0.0)
    {
        // The last result is no longer on top; without this, jumpIfFalse() would take a value
        // pushed after a comparison for the comparison's own result.
        m_producer = -1;
        m_stack.push_back(Entry{kind, slot, constant});
    }

    void binary(BinaryOperation operation)
    {
        need(2);
        const Entry b = m_stack.back();
        const Entry a = m_stack[m_stack.size() - 2];
        if (a.kind == Kind::Constant && b.kind == Kind::Constant) {
            m_stack.resize(m_stack.size() - 2);
            pushDeferred(Kind::Constant, 0, fold(operation, a.constant, b.constant));
            return;
        }
        materialiseAllBut(2);
        if (chainable(operation, a, b))
            return;
        uint16_t form = 0;
        if (a.kind == Kind::Stack)
            form = b.kind == Kind::Stack ? 0 : b.kind == Kind::Frame ? 1 : 2;
        else if (a.kind == Kind::Frame)
            form = b.kind == Kind::Frame ? 3 : b.kind == Kind::Constant ? 4 : throw NotTaken{};
        else
            form = b.kind == Kind::Frame ? 5 : throw NotTaken{};
        // A Mul of a slot and a constant is 2 * 6 + 4 = 16, BinMulFK.
        Instruction &instruction = emit(uint16_t(uint16_t(operation) * formCount + form));
        instruction.a = a.slot;
        instruction.b = b.slot;
        instruction.constant = a.kind == Kind::Constant ? a.constant : b.constant;
        m_stack.resize(m_stack.size() - 2);
        m_stack.push_back(Entry{});
        noteDepth();
        m_producer = int64_t(m_out.instructions.size()) - 1;
        m_producerOperation = operation;
    }

    static int arithmeticIndex(BinaryOperation operation)
    {
        switch (operation) {
        case BinaryOperation::Add:
            return 0;
        case BinaryOperation::Sub:
            return 1;
        case BinaryOperation::Mul:
            return 2;
        case BinaryOperation::Div:
            return 3;
        default:
            return -1;
        }
    }

    // Turns the instruction that computed the right operand from loaded operands into one that
    // also applies `operation` to the value below it.
    bool chainable(BinaryOperation operation, const Entry &a, const Entry &b)
    {
        // The producer must still be the last instruction and its result the top. For a * b + c *
        // d the Add then becomes part of the second Mul, and two instructions do the work of
        // three.
        if (a.kind != Kind::Stack || b.kind != Kind::Stack || m_producer < 0
            || m_producer != int64_t(m_out.instructions.size()) - 1)
            return false;
        const int outer = arithmeticIndex(operation);
        const int inner = arithmeticIndex(m_producerOperation);
        Instruction &producer = m_out.instructions.back();
        // SS, SF and SK come out negative: an inner operation that itself uses the stack has no
        // chained form.
        const int form = int(producer.handler % formCount) - 3; // FF, FK, KF
        if (outer < 0 || inner < 0 || form < 0)
            return false;
        // Add outside and Mul inside with form FK is (0 * 4 + 2) * 3 + 1 = 7 past the first chain,
        // ChainAddMulFK.
        producer.handler = uint16_t(ChainAddAddFF + (outer * 4 + inner) * 3 + form);
        m_producer = -1;
        m_stack.pop_back();
        return true;
    }

    void unary(Opcode opcode)
    {
        need(1);
        m_producer = -1;
        Entry &top = m_stack.back();
        if (top.kind == Kind::Constant) {
            top.constant = opcode == Opcode::Neg ? -top.constant : (isTrue(top.constant) ? 0.0 : 1.0);
            return;
        }
        materialiseAllBut(0);
        emit(opcode == Opcode::Neg ? Neg : Not);
    }

    void callPure(uint16_t id, uint8_t count)
    {
        need(count);
        checkBuiltinCall(id, count, BuiltinKind::Pure, "unknown pure builtin");
        // Two-argument calls of these identities become Min and Max operations, so they get the
        // operand forms and folding of binary(). With another count they stay calls.
        if ((id == 13 || id == 14) && count == 2) {
            binary(id == 13 ? BinaryOperation::Min : BinaryOperation::Max);
            return;
        }
        // A call without arguments passes this test too and is evaluated now, as the evaluation
        // gets nothing but the identity and the arguments.
        bool constants = true;
        for (size_t i = m_stack.size() - count; i < m_stack.size(); ++i)
            constants = constants && m_stack[i].kind == Kind::Constant;
        if (constants) {
            double arguments[256];
            for (size_t i = 0; i < count; ++i)
                arguments[i] = m_stack[m_stack.size() - count + i].constant;
            const double value = evaluatePureBuiltin(id, arguments, count);
            m_stack.resize(m_stack.size() - count);
            pushDeferred(Kind::Constant, 0, value);
            return;
        }
        materialiseAllBut(0);
        if ((id == 12 || id == 9) && count == 1) {
            emit(id == 12 ? Sqrt : Abs);
            return;
        }
        Instruction &call = emit(CallPure);
        call.a = id;
        call.count = count;
        m_stack.resize(m_stack.size() - count);
        m_stack.push_back(Entry{});
        noteDepth();
    }

    void call(uint16_t handler, uint16_t id, uint16_t slot, uint8_t count)
    {
        // Unlike in callPure(), nothing is folded: the evaluation is also given the context, and
        // for stateful builtins the state, which are known only at run time.
        materialiseAllBut(0);
        need(count);
        Instruction &call = emit(handler);
        call.a = id;
        call.b = slot;
        call.count = count;
        m_stack.resize(m_stack.size() - count);
        m_stack.push_back(Entry{});
        noteDepth();
    }

    // The compiler writes "condition, JumpIfFalse else, Pop, then…, Jump end, else: Pop, else…":
    // both Pops only drop the condition, so a branch that consumes it replaces all three, and a
    // comparison just before it decides the branch without producing a value.
    bool fusible(size_t pc, size_t target) const
    {
        const std::vector<uint8_t> &code = m_program.code;
        // A jump straight to this Pop would bring a value for it to drop, and the fused branch
        // leaves none.
        if (pc + 3 >= code.size() || code[pc + 3] != uint8_t(Opcode::Pop) || isTarget(pc + 3))
            return false;
        if (target >= code.size() || code[target] != uint8_t(Opcode::Pop) || target <= pc + 3)
            return false;
        const auto jumps = m_jumpsTo.find(target);
        if (jumps == m_jumpsTo.end() || jumps->second != 1 || m_fusedTargets.count(target + 1))
            return false;
        const auto previous = m_previousStart.find(target);
        // Without a Jump before it, the then branch would run into the else Pop and need it.
        return previous != m_previousStart.end() && code[previous->second] == uint8_t(Opcode::Jump);
    }

    void jumpIfFalse(size_t pc, size_t target, size_t &next)
    {
        need(1);
        if (!fusible(pc, target)) {
            materialiseAllBut(0);
            emit(JumpIfFalse).target = uint32_t(target);
            record(target);
            return;
        }
        const bool decidedByComparison = m_producer == int64_t(m_out.instructions.size()) - 1 && m_producer >= 0
            && uint16_t(m_producerOperation) >= firstComparison && !isTarget(pc);
        if (decidedByComparison) {
            Instruction &comparison = m_out.instructions.back();
            const uint16_t operation = uint16_t(m_producerOperation) - firstComparison;
            const uint16_t form = uint16_t(comparison.handler % formCount);
            // Lt is 12 and the first comparison 10, so form FK gives (12 - 10) * 6 + 4 = 16 past
            // BrEqSS, BrLtFK.
            comparison.handler = uint16_t(BrEqSS + operation * formCount + form);
            comparison.target = uint32_t(target + 1);
        } else {
            materialiseAllBut(1);
            const Entry top = m_stack.back();
            if (top.kind == Kind::Constant) {
                // A constant condition: loaded, then branched on like any other value.
                materialiseAllBut(0);
                emit(BrUnlessS).target = uint32_t(target + 1);
            } else {
                Instruction &branch = emit(top.kind == Kind::Frame ? BrUnlessF : BrUnlessS);
                branch.a = top.slot;
                branch.target = uint32_t(target + 1);
            }
        }
        m_producer = -1;
        // Both paths start without the condition, so it goes before the depth of the else branch
        // is recorded.
        m_stack.pop_back();
        m_fusedTargets.insert(target + 1);
        m_skip.insert(target);
        record(target + 1);
        next = pc + 4; // past the Pop of the then branch
    }

    size_t step(size_t pc)
    {
        const std::vector<uint8_t> &code = m_program.code;
        const auto opcode = Opcode(code[pc]);
        size_t next = pc + instructionLength(code[pc]);
        if (const std::optional<BinaryOperation> operation = binaryOperationOf(opcode)) {
            binary(*operation);
            return next;
        }
        switch (opcode) {
        case Opcode::PushConst: {
            const uint16_t index = u16At(code, pc + 1);
            if (index >= m_program.constants.size())
                throw NotTaken{};
            pushDeferred(Kind::Constant, 0, m_program.constants[index]);
            break;
        }
        case Opcode::PushVar:
            pushDeferred(Kind::Frame, inputSlot(u16At(code, pc + 1)));
            break;
        case Opcode::PushTimeDelta:
            pushDeferred(Kind::Frame, PreparedProgram::timeDeltaSlot);
            break;
        case Opcode::PushTotalTime:
            pushDeferred(Kind::Frame, PreparedProgram::totalTimeSlot);
            break;
        case Opcode::PushPreviousResult:
            pushDeferred(Kind::Frame, PreparedProgram::previousResultSlot);
            break;
        case Opcode::Neg:
        case Opcode::Not:
            unary(opcode);
            break;
        case Opcode::Pop:
            need(1);
            if (m_stack.back().kind == Kind::Stack)
                emit(Pop);
            m_producer = -1;
            m_stack.pop_back();
            break;
        case Opcode::LoadLocal:
            pushDeferred(Kind::Frame, localSlot(u16At(code, pc + 1)));
            break;
        case Opcode::StoreLocal: {
            const uint16_t slot = localSlot(u16At(code, pc + 1));
            // Deferred reads of this local must be loaded before it is overwritten, or they would
            // see the new value.
            materialiseAllBut(1);
            const Entry top = m_stack.back();
            Instruction &store = emit(top.kind == Kind::Stack ? StoreS : top.kind == Kind::Frame ? StoreF : StoreK);
            store.a = slot;
            store.b = top.slot;
            store.constant = top.constant;
            m_stack.pop_back();
            break;
        }
        case Opcode::Jump: {
            const size_t target = u16At(code, pc + 1);
            materialiseAllBut(0);
            emit(Jump).target = uint32_t(target);
            record(target);
            m_reachable = false;
            break;
        }
        case Opcode::JumpIfFalse:
            jumpIfFalse(pc, u16At(code, pc + 1), next);
            break;
        case Opcode::CallPure:
            callPure(u16At(code, pc + 1), code[pc + 3]);
            break;
        case Opcode::CallStateful:
            call(CallStateful, u16At(code, pc + 1), u16At(code, pc + 3), code[pc + 5]);
            break;
        case Opcode::CallTimed:
            call(CallTimed, u16At(code, pc + 1), 0, code[pc + 3]);
            break;
        default:
            throw NotTaken{};
        }
        return next;
    }

    // Branch targets become instruction indices, and locals move behind the inputs.
    void finish()
    {
        m_out.firstLocalSlot = uint16_t(PreparedProgram::firstInputSlot + m_out.inputs.size());
        const size_t frameSize = size_t(m_out.firstLocalSlot) + m_program.localCount;
        if (frameSize > PreparedProgram::maxFrameSize)
            throw NotTaken{};
        m_out.frameSize = uint16_t(frameSize);
        // With two inputs the locals start at slot 5, so 0x8001 becomes 6.
        auto relocate = [&](uint16_t &slot) {
            if (slot & localMark)
                slot = uint16_t(m_out.firstLocalSlot + (slot & ~localMark));
        };
        for (Instruction &instruction : m_out.instructions) {
            const uint16_t h = instruction.handler;
            // The first test covers the operations, branches and chains, which come first in
            // Handler. Calls must stay out: their a and b are an identity and a state slot, and a
            // top bit there is not a mark.
            const bool usesSlots = h < BrUnlessS + 2 || h == LoadF || h == StoreS || h == StoreF || h == StoreK
                || h == ReturnF;
            if (usesSlots) {
                relocate(instruction.a);
                relocate(instruction.b);
            }
            const bool branches = (h >= BrEqSS && h <= BrGeKF) || h == BrUnlessS || h == BrUnlessF || h == Jump
                || h == JumpIfFalse;
            if (branches) {
                // Targets have been bytecode offsets so far; arriveAt() noted the instruction
                // index of each. In the conditional traced at Translator, the else offset becomes
                // 3 and the end 4.
                const auto label = m_labels.find(instruction.target);
                if (label == m_labels.end())
                    throw NotTaken{};
                instruction.target = label->second;
            }
        }
    }

    const ExpressionProgram &m_program;
    PreparedProgram &m_out;
    std::vector<Entry> m_stack;
    std::unordered_map<size_t, size_t> m_jumpsTo;
    std::unordered_map<size_t, size_t> m_previousStart;
    std::unordered_map<size_t, size_t> m_depthAt;
    std::unordered_map<size_t, uint32_t> m_labels;
    std::unordered_map<uint16_t, uint16_t> m_inputSlots;
    std::unordered_set<size_t> m_fusedTargets;
    std::unordered_set<size_t> m_skip;
    bool m_reachable = true;
    // Index of the binary operation whose result is on top, or -1 when nothing may be fused with
    // it.
    int64_t m_producer = -1;
    BinaryOperation m_producerOperation = BinaryOperation::Add;
};

} // namespace

// NotTaken is no std::exception, so each has its handler; the second serves whatever the library
// or a builtin evaluated during folding may throw. The half-filled program is destroyed on leaving
// the try block.
std::unique_ptr<PreparedProgram> PreparedProgram::prepare(const ExpressionProgram &program)
{
    try {
        auto prepared = std::make_unique<PreparedProgram>();
        Translator(program, *prepared).translate();
        return prepared;
    } catch (const NotTaken &) {
    } catch (const std::exception &) {
    }
    return nullptr;
}
