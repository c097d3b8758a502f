/*
 * Helpers that let expression tests state input and results as text. Source text goes through
 * lexer and parser to a tree, which treeText prints in prefix form, or on through the compiler to
 * a program. Byte code converts to and from hex, and doubles are compared either exactly or within
 * a number of representable steps.
 */
#include "expressiontestsupport.h"

#include "builtininfo.h"
#include "expressioncompiler.h"
#include "exprlexer.h"
#include "exprparser.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// The operator's value is the index, so the texts must keep the order of BinaryOp and cover all
// its values.
const char *binaryText(BinaryOp op)
{
    static const char *const texts[] = {"+", "-", "*", "/", "%", "^", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
    return texts[static_cast<int>(op)];
}

// Seventeen significant digits tell any two doubles apart, at the price of 0.1 reading
// 0.10000000000000001.
std::string numberText(double value)
{
    return QString::number(value, 'g', 17).toStdString();
}

// Maps doubles to integers in the same order, neighbours one apart. Negative doubles have bits
// that grow with their magnitude, so they are mirrored: -0.0 becomes 0 like 0.0, and the smallest
// negative becomes -1.
int64_t orderedBits(double value)
{
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
}

} // namespace

// Every operator node gets its own parentheses, so the text shows how the source was grouped: a
// sum of 1 and the product of x and 2 reads "(+ 1 (* x 2))".
std::string treeText(const ExprNode &node)
{
    switch (node.kind) {
    case ExprNodeKind::Number:
        return numberText(node.number);
    case ExprNodeKind::Boolean:
        return node.boolean ? "true" : "false";
    case ExprNodeKind::Variable:
        return node.name;
    case ExprNodeKind::Call: {
        const BuiltinInfo &info = builtinInfo(node.builtin);
        std::string text = "(" + std::string(info.ns) + "." + std::string(info.name);
        for (const ExprNodePtr &arg : node.args)
            text += " " + treeText(*arg);
        return text + ")";
    }
    case ExprNodeKind::Unary:
        return std::string(node.unaryOp == UnaryOp::Neg ? "(neg " : "(not ") + treeText(*node.operand) + ")";
    case ExprNodeKind::Binary:
        return std::string("(") + binaryText(node.binaryOp) + " " + treeText(*node.left) + " " + treeText(*node.right)
            + ")";
    case ExprNodeKind::Ternary:
        return "(? " + treeText(*node.condition) + " " + treeText(*node.thenBranch) + " " + treeText(*node.elseBranch)
            + ")";
    case ExprNodeKind::Let:
        return "(let " + node.letName + " " + treeText(*node.letValue) + " " + treeText(*node.letBody) + ")";
    }
    return "?";
}

ExprNodePtr parseText(const std::string &source)
{
    ExprLexer lexer(source);
    ExprParser parser(lexer);
    ExprNodePtr root = parser.parseExpression();
    // The parser may stop before the end of the text; without this check the rest would be dropped
    // silently.
    if (lexer.current().kind != ExprTokenKind::End)
        throw std::runtime_error("unexpected token '" + lexer.current().text + "'");
    return root;
}

ExpressionProgram compileText(const std::string &source, const std::vector<std::string> &names)
{
    ExprNodePtr root = parseText(source);
    ExpressionCompiler compiler(names);
    return compiler.compile(*root);
}

QString codeHex(const std::vector<uint8_t> &code)
{
    QStringList bytes;
    for (uint8_t byte : code)
        bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

// fromHex skips characters that are not hex digits, so the spaces codeHex writes do no harm: "0A
// FF" gives 10 and 255.
std::vector<uint8_t> codeFromHex(const QString &hex)
{
    std::vector<uint8_t> code;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    code.assign(bytes.begin(), bytes.end());
    return code;
}

std::vector<std::string> toStdStrings(const QStringList &names)
{
    std::vector<std::string> result;
    for (const QString &name : names)
        result.push_back(name.toStdString());
    return result;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and looser for NaN, where any two match.
bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

bool withinUlps(double a, double b, int ulps)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The largest finite double is one step from infinity in orderedBits, so infinities must match
    // exactly.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    const int64_t distance = orderedBits(a) - orderedBits(b);
    return distance <= ulps && distance >= -ulps;
}

QByteArray describeDouble(double value)
{
    return QByteArray::number(value, 'g', 17);
}
