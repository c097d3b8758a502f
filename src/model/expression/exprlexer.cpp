/*
 * Splits expression text into tokens in one left-to-right scan run by the constructor, then serves
 * them to the parser through a cursor. A turn of the scan loop skips blanks or a comment, or reads
 * one token, trying prefixed integers, decimals, identifiers, two-character operators and single
 * characters in that order. The list closes with an End token that the cursor does not pass, so
 * there is a current token at any time. Lexical errors are thrown; those for a stray character or
 * missing digits carry line and column.
 */
#include "exprlexer.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace {

// Plain range tests do not depend on the process locale and are defined for negative char values,
// unlike the <cctype> functions.
bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isBinaryDigit(char c)
{
    return c == '0' || c == '1';
}

bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || isDecimalDigit(c);
}

locale_t cLocale()
{
    // Created on the first call and kept until the process ends; the language runs this
    // initialiser once even when threads arrive together.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Word operators take the kind of their symbols, so the parser has no separate case for them. The
// match is exact and case-sensitive: "And" stays an identifier.
ExprTokenKind keywordKind(std::string_view text)
{
    if (text == "and")
        return ExprTokenKind::AndAnd;
    if (text == "or")
        return ExprTokenKind::OrOr;
    if (text == "not")
        return ExprTokenKind::Bang;
    if (text == "let")
        return ExprTokenKind::Let;
    if (text == "true")
        return ExprTokenKind::True;
    if (text == "false")
        return ExprTokenKind::False;
    return ExprTokenKind::Identifier;
}

ExprTokenKind singleCharKind(char c)
{
    switch (c) {
    case '!':
        return ExprTokenKind::Bang;
    case '=':
        return ExprTokenKind::Assign;
    case '<':
        return ExprTokenKind::Less;
    case '>':
        return ExprTokenKind::Greater;
    case '*':
        return ExprTokenKind::Star;
    case '%':
        return ExprTokenKind::Percent;
    case '^':
        return ExprTokenKind::Caret;
    case '(':
        return ExprTokenKind::LParen;
    case ')':
        return ExprTokenKind::RParen;
    case '+':
        return ExprTokenKind::Plus;
    case ',':
        return ExprTokenKind::Comma;
    case '-':
        return ExprTokenKind::Minus;
    case '.':
        return ExprTokenKind::Dot;
    case '/':
        return ExprTokenKind::Slash;
    case ':':
        return ExprTokenKind::Colon;
    case ';':
        return ExprTokenKind::Semicolon;
    case '?':
        return ExprTokenKind::Question;
    default:
        // No character maps to End, so it is free to mean "not an operator". A lone '&' or '|'
        // comes out here, and the scan loop reports it.
        return ExprTokenKind::End;
    }
}

} // namespace

std::string formatLineColumn(int32_t line, int32_t column)
{
    return std::to_string(line) + ":" + std::to_string(column);
}

double parseIntegerLiteral(std::string_view digits, int base)
{
    if (digits.empty())
        throw std::runtime_error("empty integer literal");
    uint64_t value = 0;
    const char *end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
    // On overflow from_chars still moves past the whole digit run, so ptr == end separates a
    // literal that is too large from one with a bad character. Seventeen hex digits F take this
    // path.
    if (ec == std::errc::result_out_of_range && ptr == end)
        return static_cast<double>(std::numeric_limits<uint64_t>::max());
    if (ec != std::errc() || ptr != end)
        throw std::runtime_error("invalid integer literal");
    // A double holds integers exactly only up to 2^53; 2^53 + 1 is rounded to 2^53.
    return static_cast<double>(value);
}

double parseDecimalLiteral(const std::string &text)
{
    char *end = nullptr;
    // strtod_l does not clear errno on success, so an ERANGE left by an earlier call would reject
    // a good literal.
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    if (end == text.c_str())
        throw std::invalid_argument("invalid stod argument");
    // A literal such as 1e999 fails here instead of becoming infinity.
    if (errno == ERANGE)
        throw std::out_of_range("stod argument out of range");
    return value;
}

ExprLexer::ExprLexer(std::string source) : m_source(std::move(source))
{
    tokenizeExpression();
}

const ExprToken &ExprLexer::advanceToken()
{
    if (m_tokens[m_cursor].kind != ExprTokenKind::End)
        ++m_cursor;
    return m_tokens[m_cursor];
}

// On a mismatch the cursor stays put, so an error raised by the caller points at the offending
// token.
bool ExprLexer::matchToken(ExprTokenKind kind)
{
    if (current().kind != kind)
        return false;
    advanceToken();
    return true;
}

// The line can be taken from the scan because no token spans two lines. The column is a parameter
// because the scan may already have moved on.
void ExprLexer::raiseLexError(const std::string &message, int32_t column) const
{
    throw std::runtime_error(message + " at " + formatLineColumn(m_line, column));
}

void ExprLexer::tokenizeExpression()
{
    const std::string &s = m_source;
    const size_t n = s.size();
    size_t pos = 0;
    // Reading past the end yields NUL, which lets the look-ahead work on the last character
    // without a bounds check.
    auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };
    // Takes the text from start up to pos, so pos must already be behind the token, while column
    // must be the one saved before the scan moved.
    auto push = [&](ExprTokenKind kind, size_t start, int32_t column, double number = 0.0) {
        m_tokens.push_back(ExprToken{kind, s.substr(start, pos - start), number, m_line, column});
    };

    while (true) {
        if (pos >= n) {
            m_tokens.push_back(ExprToken{ExprTokenKind::End, std::string(), 0.0, m_line, m_column});
            return;
        }
        const char c = s[pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
            ++m_column;
            continue;
        }
        if (c == '\n') {
            ++pos;
            ++m_line;
            m_column = 1;
            continue;
        }
        // Tested before the operators, or "//" would become two Slash tokens. The newline is left
        // for the branch above, which counts the line.
        if (c == '/' && at(pos + 1) == '/') {
            while (pos < n && s[pos] != '\n') {
                ++pos;
                ++m_column;
            }
            continue;
        }

        const size_t start = pos;
        const int32_t column = m_column;

        const char next = at(pos + 1);
        // Has to precede decimals, which would take the 0 alone and leave "x1F" as an identifier.
        // 0x1F gives 31; 0b12 gives 1 and leaves 2 as a second number.
        if (c == '0' && pos + 1 < n && (next == 'x' || next == 'X' || next == 'b' || next == 'B')) {
            const bool hex = next == 'x' || next == 'X';
            pos += 2;
            m_column += 2;
            const size_t digitsStart = pos;
            while (pos < n && (hex ? isHexDigit(s[pos]) : isBinaryDigit(s[pos]))) {
                ++pos;
                ++m_column;
            }
            if (pos == digitsStart)
                raiseLexError(hex ? "expected hex digits after 0x" : "expected binary digits after 0b", m_column);
            const double value = parseIntegerLiteral(std::string_view(s).substr(digitsStart, pos - digitsStart),
                                                     hex ? 16 : 2);
            push(ExprTokenKind::Number, start, column, value);
            continue;
        }

        // A dot starts a number only in front of a digit; otherwise it becomes a Dot token. The
        // run is greedy, so "2e+" is one token, of which parseDecimalLiteral uses the prefix 2.
        if (isDecimalDigit(c) || (c == '.' && isDecimalDigit(next))) {
            ++pos;
            while (pos < n && (isDecimalDigit(s[pos]) || s[pos] == '.'))
                ++pos;
            if (pos < n && (s[pos] == 'e' || s[pos] == 'E')) {
                ++pos;
                if (pos < n && (s[pos] == '+' || s[pos] == '-'))
                    ++pos;
                while (pos < n && isDecimalDigit(s[pos]))
                    ++pos;
            }
            m_column += static_cast<int32_t>(pos - start);
            const std::string text = s.substr(start, pos - start);
            m_tokens.push_back(ExprToken{ExprTokenKind::Number, text, parseDecimalLiteral(text), m_line, column});
            continue;
        }

        if (isIdentifierStart(c)) {
            ++pos;
            while (pos < n && isIdentifierPart(s[pos]))
                ++pos;
            m_column += static_cast<int32_t>(pos - start);
            push(keywordKind(std::string_view(s).substr(start, pos - start)), start, column);
            continue;
        }

        // Pairs are tried before single characters, or "<=" would split into Less and Assign. "+="
        // is no pair: twoChar stays End and the text is read as Plus, then Assign.
        ExprTokenKind twoChar = ExprTokenKind::End;
        if (next == '=') {
            if (c == '!')
                twoChar = ExprTokenKind::NotEq;
            else if (c == '=')
                twoChar = ExprTokenKind::EqEq;
            else if (c == '<')
                twoChar = ExprTokenKind::LessEq;
            else if (c == '>')
                twoChar = ExprTokenKind::GreaterEq;
        } else if (c == '*' && next == '*') {
            twoChar = ExprTokenKind::Caret;
        } else if (c == '&' && next == '&') {
            twoChar = ExprTokenKind::AndAnd;
        } else if (c == '|' && next == '|') {
            twoChar = ExprTokenKind::OrOr;
        }
        if (twoChar != ExprTokenKind::End) {
            pos += 2;
            m_column += 2;
            push(twoChar, start, column);
            continue;
        }

        const ExprTokenKind single = singleCharKind(c);
        if (single == ExprTokenKind::End)
            raiseLexError(std::string("unexpected character '") + c + "'", column);
        ++pos;
        ++m_column;
        push(single, start, column);
    }
}
