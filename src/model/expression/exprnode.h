#pragma once

#include "builtininfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ExprNodeKind : int32_t {
    Number = 0,
    Boolean = 1,
    Variable = 2,
    Call = 3,
    Unary = 4,
    Binary = 5,
    Ternary = 6,
    Let = 7
};

enum class UnaryOp : int32_t {
    Neg = 0,
    Not = 1
};

enum class BinaryOp : int32_t {
    Add = 0,
    Sub = 1,
    Mul = 2,
    Div = 3,
    Mod = 4,
    Pow = 5,
    Eq = 6,
    Ne = 7,
    Lt = 8,
    Le = 9,
    Gt = 10,
    Ge = 11,
    And = 12,
    Or = 13,
};

struct ExprNode;
using ExprNodePtr = std::unique_ptr<ExprNode>;

// One flat record for every kind of node; the kind says which fields are meaningful. Children are
// owned by their parent alone.
struct ExprNode
{
    ExprNodeKind kind = ExprNodeKind::Number;
    double number = 0.0;
    bool boolean = false;
    std::string name;
    uint16_t builtin = builtinCount;
    std::vector<ExprNodePtr> args;
    UnaryOp unaryOp = UnaryOp::Neg;
    ExprNodePtr operand;
    BinaryOp binaryOp = BinaryOp::Add;
    ExprNodePtr left;
    ExprNodePtr right;
    ExprNodePtr condition;
    ExprNodePtr thenBranch;
    ExprNodePtr elseBranch;
    std::string letName;
    ExprNodePtr letValue;
    ExprNodePtr letBody;

    ExprNode() = default;
    ExprNode(const ExprNode &) = delete;
    ExprNode &operator=(const ExprNode &) = delete;
    // Operator and let chains make trees as deep as the text is long; freeing walks them with a
    // work list instead of recursing.
    ~ExprNode();

private:
    void moveChildrenTo(std::vector<ExprNodePtr> &pending);
};
