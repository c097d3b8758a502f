#pragma once

#include "exprlexer.h"
#include "exprnode.h"

#include <string>

// Recursive descent over the token list of one expression. Nesting (parentheses, unary operands,
// exponents, conditional branches) is bounded; operator chains and let chains are read in loops.
class ExprParser
{
public:
    explicit ExprParser(ExprLexer &lexer);

    // Reads one expression from the current token on; the cursor is left on the token after it.
    ExprNodePtr parseExpression();

    static constexpr int32_t maxNestingDepth = 64;
    static constexpr int32_t maxParenDepth = 64;

private:
    ExprNodePtr parseLet();
    ExprNodePtr parseTernary();
    ExprNodePtr parseOr();
    ExprNodePtr parseAnd();
    ExprNodePtr parseEquality();
    ExprNodePtr parseComparison();
    ExprNodePtr parseAdditive();
    ExprNodePtr parseMultiplicative();
    ExprNodePtr parsePower();
    ExprNodePtr parseUnary();
    ExprNodePtr parsePrimary();
    ExprNodePtr parseCall(const std::string &ns, const std::string &name);
    ExprNodePtr parseNested(ExprNodePtr (ExprParser::*rule)());
    // One left-associative operator level; `level` numbers the levels from Or upwards.
    ExprNodePtr parseBinaryLevel(int level, ExprNodePtr (ExprParser::*operandRule)());

    void enterNesting();
    void leaveNesting();
    void adjustParenDepth(int32_t delta);
    [[noreturn]] void raiseParseError(const std::string &message) const;

    ExprLexer &m_lexer;
    int32_t m_depth = 0;
    int32_t m_parenDepth = 0;
};
