#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kinds that are written in two ways ("&&" and "and") are one kind.
enum class ExprTokenKind : int32_t {
    End = 0,
    Number = 1,
    Identifier = 2,
    AndAnd = 3,
    OrOr = 4,
    Bang = 5,
    Let = 6,
    True = 7,
    False = 8,
    Assign = 9,
    Semicolon = 10,
    Plus = 11,
    Minus = 12,
    Star = 13,
    Slash = 14,
    Percent = 15,
    Caret = 16,
    LParen = 17,
    RParen = 18,
    Comma = 19,
    Dot = 20,
    Question = 21,
    Colon = 22,
    EqEq = 23,
    NotEq = 24,
    Less = 25,
    LessEq = 26,
    Greater = 27,
    GreaterEq = 28,
};

struct ExprToken
{
    ExprTokenKind kind = ExprTokenKind::End;
    std::string text;
    double number = 0.0;
    int32_t line = 1;
    int32_t column = 1;
};

// Tokenizes the whole text on construction (a lexical failure anywhere fails the construction),
// then serves as the parser's forward-only cursor.
class ExprLexer
{
public:
    explicit ExprLexer(std::string source);

    const ExprToken &current() const { return m_tokens[m_cursor]; }
    const ExprToken &advanceToken();
    bool matchToken(ExprTokenKind kind);
    const std::vector<ExprToken> &tokens() const { return m_tokens; }

private:
    void tokenizeExpression();
    [[noreturn]] void raiseLexError(const std::string &message, int32_t column) const;

    std::string m_source;
    std::vector<ExprToken> m_tokens;
    size_t m_cursor = 0;
    int32_t m_line = 1;
    int32_t m_column = 1;
};

// Value of a run of base-2 or base-16 digits; more than 64 significant bits give 2^64 - 1.
double parseIntegerLiteral(std::string_view digits, int base);

// Decimal literal in the "C" locale, whatever the process locale: the longest prefix that forms a
// number is used ("1.2.3" is 1.2).
double parseDecimalLiteral(const std::string &text);

std::string formatLineColumn(int32_t line, int32_t column);
