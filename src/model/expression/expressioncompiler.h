#pragma once

#include "expressionprogram.h"
#include "expressionstate.h"
#include "exprnode.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Translates one syntax tree into bytecode: one object per compilation. Every failure is thrown as a
// runtime error with the message the compile entry reports.
class ExpressionCompiler
{
public:
    // More than 65,535 names cannot be given 16-bit slots and are refused.
    explicit ExpressionCompiler(const std::vector<std::string> &inputNames);

    ExpressionProgram compile(const ExprNode &root);

    std::optional<uint16_t> lookupLocal(const std::string &name) const;
    void pushScope();
    void popScope();
    uint16_t declareLocal(const std::string &name);
    void emitConstant(double value);
    uint16_t allocateStateSlot(uint16_t builtinId);

    static ExpressionState initialiseState(const ExpressionProgram &program);
    static void resetStateRecords(ExpressionState &state);

private:
    void compileNode(const ExprNode &node);
    void compileVariable(const ExprNode &node);
    void compileCall(const ExprNode &node);
    void compileTernary(const ExprNode &node);
    // Operator and let chains are walked along their spine iteratively, so a chain of any length
    // compiles with a bounded stack.
    void compileBinaryChain(const ExprNode &node);
    void compileLetChain(const ExprNode &node);

    void emitOpcode(Opcode opcode);
    void emitByte(uint8_t byte);
    void emitU16(uint16_t value);
    void emitArgumentCount(size_t count);
    uint16_t emitJump(Opcode opcode);
    void patchJump(uint16_t position);

    std::vector<uint8_t> code;
    std::vector<double> constants;
    std::array<uint16_t, stateKindCount> stateSlotCounts{};
    std::unordered_map<std::string, uint16_t> inputSlots;
    // The names each enclosing let declared, innermost last; `visibleLocals` holds, per name, the
    // slots of its bindings in scope, innermost last, so a lookup does not walk every scope.
    std::vector<std::vector<std::string>> scopes;
    std::unordered_map<std::string, std::vector<uint16_t>> visibleLocals;
    uint16_t nextLocal = 0;
};
