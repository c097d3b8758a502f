/*
 * Builds an expression tree from the lexer's tokens by recursive descent. Control falls from let
 * and ternary through the binary levels, power and unary to primary, and parentheses, call
 * arguments and the middle part of a ternary start again at the top. A rule starts at the current
 * token and leaves the cursor on the first token it did not use, so whoever calls parseExpression
 * must check what follows. The first error throws with the position of the current token, and two
 * counters bound the recursion and with it the stack.
 */
#include "exprparser.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

ExprNodePtr makeNode(ExprNodeKind kind)
{
    auto node = std::make_unique<ExprNode>();
    node->kind = kind;
    return node;
}

ExprNodePtr makeBinary(BinaryOp op, ExprNodePtr left, ExprNodePtr right)
{
    ExprNodePtr node = makeNode(ExprNodeKind::Binary);
    node->binaryOp = op;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// The values only pick a case in binaryOpAt. Precedence comes from the operand rule that each
// parse method hands to parseBinaryLevel, so reordering this list would not change it.
enum class Level {
    Or,
    And,
    Equality,
    Comparison,
    Additive,
    Multiplicative
};

// An operator of another level gives no value, which ends the loop in parseBinaryLevel and leaves
// the token to a calling rule.
std::optional<BinaryOp> binaryOpAt(Level level, ExprTokenKind kind)
{
    using T = ExprTokenKind;
    switch (level) {
    case Level::Or:
        if (kind == T::OrOr)
            return BinaryOp::Or;
        break;
    case Level::And:
        if (kind == T::AndAnd)
            return BinaryOp::And;
        break;
    case Level::Equality:
        if (kind == T::EqEq)
            return BinaryOp::Eq;
        if (kind == T::NotEq)
            return BinaryOp::Ne;
        break;
    case Level::Comparison:
        if (kind == T::Less)
            return BinaryOp::Lt;
        if (kind == T::LessEq)
            return BinaryOp::Le;
        if (kind == T::Greater)
            return BinaryOp::Gt;
        if (kind == T::GreaterEq)
            return BinaryOp::Ge;
        break;
    case Level::Additive:
        if (kind == T::Plus)
            return BinaryOp::Add;
        if (kind == T::Minus)
            return BinaryOp::Sub;
        break;
    case Level::Multiplicative:
        if (kind == T::Star)
            return BinaryOp::Mul;
        if (kind == T::Slash)
            return BinaryOp::Div;
        if (kind == T::Percent)
            return BinaryOp::Mod;
        break;
    }
    return std::nullopt;
}

} // namespace

ExprParser::ExprParser(ExprLexer &lexer) : m_lexer(lexer) { }

// Reports the token under the cursor, so whether a caller raises before or after advancing decides
// which place the user sees.
void ExprParser::raiseParseError(const std::string &message) const
{
    const ExprToken &token = m_lexer.current();
    throw std::runtime_error(message + " at " + formatLineColumn(token.line, token.column));
}

void ExprParser::enterNesting()
{
    // Exactly maxNestingDepth levels are allowed. Each recursive cycle of the grammar passes
    // through parseNested, and a new recursive rule must do the same to stay bounded.
    if (++m_depth > maxNestingDepth)
        raiseParseError("expression too deeply nested");
}

void ExprParser::leaveNesting()
{
    --m_depth;
}

// Counted apart from m_depth: a parenthesis raises both, because its content goes through
// parseExpression, while a call argument raises m_depth alone. In "((x))" the x is read at nesting
// depth 3 and parenthesis depth 2.
void ExprParser::adjustParenDepth(int32_t delta)
{
    m_parenDepth += delta;
    if (m_parenDepth > maxParenDepth)
        raiseParseError("too many nested parentheses");
}

// A throwing rule skips leaveNesting, so the counters mean nothing after an error; compileSource
// makes a new parser for each source.
ExprNodePtr ExprParser::parseNested(ExprNodePtr (ExprParser::*rule)())
{
    enterNesting();
    ExprNodePtr node = (this->*rule)();
    leaveNesting();
    return node;
}

ExprNodePtr ExprParser::parseExpression()
{
    return parseNested(&ExprParser::parseLet);
}

ExprNodePtr ExprParser::parseLet()
{
    // A let chain is read in a loop and folded from the innermost binding outwards, so its length
    // costs no stack.
    std::vector<std::pair<std::string, ExprNodePtr>> bindings;
    while (m_lexer.current().kind == ExprTokenKind::Let) {
        m_lexer.advanceToken();
        if (m_lexer.current().kind != ExprTokenKind::Identifier)
            raiseParseError("expected variable name after 'let'");
        std::string name = m_lexer.current().text;
        m_lexer.advanceToken();
        if (!m_lexer.matchToken(ExprTokenKind::Assign))
            raiseParseError("expected '=' in let expression");
        // An initialiser is read one rule below let, so a let inside it needs parentheses.
        ExprNodePtr value = parseTernary();
        if (!m_lexer.matchToken(ExprTokenKind::Semicolon))
            raiseParseError("expected ';' after let initializer");
        bindings.emplace_back(std::move(name), std::move(value));
    }
    ExprNodePtr body = parseTernary();
    // For "let a = 1; let b = 2; a + b" the first turn wraps the sum in b and the second wraps
    // that in a, so a is the root and b's initialiser lies within a's body.
    while (!bindings.empty()) {
        ExprNodePtr let = makeNode(ExprNodeKind::Let);
        let->letName = std::move(bindings.back().first);
        let->letValue = std::move(bindings.back().second);
        let->letBody = std::move(body);
        body = std::move(let);
        bindings.pop_back();
    }
    return body;
}

ExprNodePtr ExprParser::parseTernary()
{
    ExprNodePtr condition = parseOr();
    if (!m_lexer.matchToken(ExprTokenKind::Question))
        return condition;
    // The middle part is closed off by ':' and may therefore be a full expression, let included.
    ExprNodePtr thenBranch = parseExpression();
    if (!m_lexer.matchToken(ExprTokenKind::Colon))
        raiseParseError("expected ':' in ternary expression");
    // Recursing here groups to the right: a ? b : c ? d : e is a ? b : (c ? d : e). A let in this
    // branch needs parentheses.
    ExprNodePtr elseBranch = parseNested(&ExprParser::parseTernary);
    ExprNodePtr node = makeNode(ExprNodeKind::Ternary);
    node->condition = std::move(condition);
    node->thenBranch = std::move(thenBranch);
    node->elseBranch = std::move(elseBranch);
    return node;
}

ExprNodePtr ExprParser::parseBinaryLevel(int level, ExprNodePtr (ExprParser::*operandRule)())
{
    ExprNodePtr tree = (this->*operandRule)();
    // Each turn makes the tree so far the left child, so operators of one level group to the left:
    // 10 - 4 - 3 is (10 - 4) - 3 = 3. Comparisons chain alike, with 1 < 2 < 3 read as (1 < 2) < 3.
    while (const std::optional<BinaryOp> op = binaryOpAt(static_cast<Level>(level), m_lexer.current().kind)) {
        m_lexer.advanceToken();
        ExprNodePtr operand = (this->*operandRule)();
        tree = makeBinary(*op, std::move(tree), std::move(operand));
    }
    return tree;
}

ExprNodePtr ExprParser::parseOr()
{
    return parseBinaryLevel(int(Level::Or), &ExprParser::parseAnd);
}

ExprNodePtr ExprParser::parseAnd()
{
    return parseBinaryLevel(int(Level::And), &ExprParser::parseEquality);
}

ExprNodePtr ExprParser::parseEquality()
{
    return parseBinaryLevel(int(Level::Equality), &ExprParser::parseComparison);
}

ExprNodePtr ExprParser::parseComparison()
{
    return parseBinaryLevel(int(Level::Comparison), &ExprParser::parseAdditive);
}

ExprNodePtr ExprParser::parseAdditive()
{
    return parseBinaryLevel(int(Level::Additive), &ExprParser::parseMultiplicative);
}

ExprNodePtr ExprParser::parseMultiplicative()
{
    return parseBinaryLevel(int(Level::Multiplicative), &ExprParser::parsePower);
}

ExprNodePtr ExprParser::parsePower()
{
    // The base is a unary expression, so a sign binds tighter than the power: -2 ^ 2 is (-2) ^ 2 =
    // 4.
    ExprNodePtr base = parseUnary();
    if (m_lexer.current().kind != ExprTokenKind::Caret)
        return base;
    m_lexer.advanceToken();
    // Recursing into the same rule groups to the right, 2 ^ 3 ^ 2 being 2 ^ (3 ^ 2) = 512, and
    // lets the exponent carry a sign, as in 2 ^ -1.
    ExprNodePtr exponent = parseNested(&ExprParser::parsePower);
    return makeBinary(BinaryOp::Pow, std::move(base), std::move(exponent));
}

ExprNodePtr ExprParser::parseUnary()
{
    const ExprTokenKind kind = m_lexer.current().kind;
    if (kind != ExprTokenKind::Minus && kind != ExprTokenKind::Bang)
        return parsePrimary();
    m_lexer.advanceToken();
    ExprNodePtr node = makeNode(ExprNodeKind::Unary);
    node->unaryOp = kind == ExprTokenKind::Minus ? UnaryOp::Neg : UnaryOp::Not;
    // The operand is another unary expression, so signs stack, and "not a == b" means (not a) ==
    // b.
    node->operand = parseNested(&ExprParser::parseUnary);
    return node;
}

ExprNodePtr ExprParser::parsePrimary()
{
    // The reference stays on this token while the cursor moves, because the token list does not
    // change after the lexer is constructed.
    const ExprToken &token = m_lexer.current();
    switch (token.kind) {
    case ExprTokenKind::Number: {
        ExprNodePtr node = makeNode(ExprNodeKind::Number);
        node->number = token.number;
        m_lexer.advanceToken();
        return node;
    }
    case ExprTokenKind::True:
    case ExprTokenKind::False: {
        ExprNodePtr node = makeNode(ExprNodeKind::Boolean);
        node->boolean = token.kind == ExprTokenKind::True;
        m_lexer.advanceToken();
        return node;
    }
    case ExprTokenKind::Identifier: {
        std::string name = token.text;
        m_lexer.advanceToken();
        if (m_lexer.current().kind == ExprTokenKind::Dot) {
            m_lexer.advanceToken();
            if (m_lexer.current().kind != ExprTokenKind::Identifier)
                raiseParseError("expected function name after '.'");
            std::string function = m_lexer.current().text;
            m_lexer.advanceToken();
            // Without a following '(' math.PI turns into the variable PI; any other dotted name
            // has to be a call.
            if (name == "math" && function == "PI" && m_lexer.current().kind != ExprTokenKind::LParen)
                name = "PI";
            else
                return parseCall(name, function);
        }
        ExprNodePtr node = makeNode(ExprNodeKind::Variable);
        node->name = std::move(name);
        return node;
    }
    default:
        break;
    }
    // A failed match leaves the cursor in place, so text and position in the message belong to the
    // same token. At the end of the source the quoted text is empty.
    if (!m_lexer.matchToken(ExprTokenKind::LParen))
        raiseParseError("unexpected token '" + token.text + "'");
    adjustParenDepth(1);
    ExprNodePtr inner = parseExpression();
    adjustParenDepth(-1);
    if (!m_lexer.matchToken(ExprTokenKind::RParen))
        raiseParseError("expected ')'");
    return inner;
}

ExprNodePtr ExprParser::parseCall(const std::string &ns, const std::string &name)
{
    if (!m_lexer.matchToken(ExprTokenKind::LParen))
        raiseParseError("expected '(' after function name");
    // Looked up before the arguments are read, so an unknown function is reported ahead of any
    // mistake inside its parentheses.
    const std::optional<uint16_t> id = findBuiltin(ns, name);
    if (!id)
        raiseParseError("unknown function " + ns + "." + name);
    ExprNodePtr node = makeNode(ExprNodeKind::Call);
    node->builtin = *id;
    // "()" gives an empty argument list. After a comma another expression is required, so "(a,)"
    // fails on the closing parenthesis.
    if (!m_lexer.matchToken(ExprTokenKind::RParen)) {
        do {
            node->args.push_back(parseExpression());
        } while (m_lexer.matchToken(ExprTokenKind::Comma));
        if (!m_lexer.matchToken(ExprTokenKind::RParen))
            raiseParseError("expected ')' after function arguments");
    }
    const BuiltinInfo &info = builtinInfo(*id);
    const auto count = static_cast<int64_t>(node->args.size());
    // Both bounds are inclusive. The check waits for the closing parenthesis, so its error carries
    // the position of the token after the call.
    if (count < info.minArgs || count > info.maxArgs) {
        raiseParseError("function " + ns + "." + name + " expects " + std::to_string(info.minArgs) + " to "
                        + std::to_string(info.maxArgs) + " arguments");
    }
    return node;
}
