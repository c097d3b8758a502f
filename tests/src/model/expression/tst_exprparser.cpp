/*
 * Checks the expression parser by printing the tree it builds in prefix form, or the message of
 * the exception it throws, and comparing the result with the row's text. Tree rows fix precedence,
 * associativity and the places where a let may stand; error rows fix the wording and the position
 * reported. The remaining tests probe depth: nested constructs are refused at a limit, while long
 * operator and let chains must parse and be freed however deep their trees become.
 */
#include "expressiontestsupport.h"

#include <QtTest>

#include <stdexcept>

namespace {

// Folds both outcomes into one string, so a single comparison also catches a parse that fails
// where a tree was expected, or the reverse. The prefix keeps a message from being taken for a
// tree.
QString parseResult(const QString &source)
{
    try {
        return QString::fromStdString(treeText(*parseText(source.toStdString())));
    } catch (const std::exception &error) {
        return QStringLiteral("error: ") + QString::fromStdString(error.what());
    }
}

// Lets the rows pass plain string literals: the argument converts to QString, and the result can
// then be joined to further literals with +.
QString repeated(const QString &piece, int count)
{
    return piece.repeated(count);
}

} // namespace

class TestExprParser : public QObject
{
    Q_OBJECT

private slots:
    void trees_data();
    void trees();
    void errors_data();
    void errors();
    void nestingLimits_data();
    void nestingLimits();
    void longChainsParseAndFree();
};

void TestExprParser::trees_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tree");

    // Each node prints as its operator followed by its operands, so the parentheses show the
    // grouping and those of the source leave no node of their own.
    QTest::newRow("literals") << "(1 + true) - false"
                              << "(- (+ 1 true) false)";
    QTest::newRow("left associative") << "a - b - c"
                                      << "(- (- a b) c)";
    QTest::newRow("product binds tighter") << "a + b * c % d"
                                           << "(+ a (% (* b c) d))";
    // Grouping from the right gives 2^9 = 512; from the left it would be 8^2 = 64.
    QTest::newRow("power is right associative") << "2^3^2"
                                                << "(^ 2 (^ 3 2))";
    QTest::newRow("power binds tighter than product") << "2*3**2"
                                                      << "(* 2 (^ 3 2))";
    // The minus is applied first, so this means (-2)^2 = 4, not -4 as in many other languages.
    QTest::newRow("unary binds tighter than power") << "-2^2"
                                                    << "(^ (neg 2) 2)";
    QTest::newRow("negative exponent") << "2^-1"
                                       << "(^ 2 (neg 1))";
    QTest::newRow("not before and") << "!a && b"
                                    << "(and (not a) b)";
    QTest::newRow("keyword operators") << "not a and b or c"
                                       << "(or (and (not a) b) c)";
    QTest::newRow("and before or") << "a || b && c"
                                   << "(or a (and b c))";
    // No range test: the result of a < b is what gets compared with c.
    QTest::newRow("comparisons chain") << "a < b < c"
                                       << "(< (< a b) c)";
    QTest::newRow("equality below comparison") << "a == b >= c != d"
                                               << "(!= (== a (>= b c)) d)";
    QTest::newRow("ternary is right associative") << "a ? b : c ? d : e"
                                                  << "(? a b (? c d e))";
    QTest::newRow("ternary below or") << "a or b ? c : d"
                                      << "(? (or a b) c d)";
    // The let body runs up to the colon, which ends the branch and belongs to the ternary.
    QTest::newRow("let in a branch") << "a ? let t = 1; t : 2"
                                     << "(? a (let t 1 t) 2)";
    QTest::newRow("let chain") << "let x = 1; let y = x + 1; x * y"
                               << "(let x 1 (let y (+ x 1) (* x y)))";
    // Parentheses admit a let where an operand is due; without them it is refused, as the error
    // row for a let operand shows.
    QTest::newRow("parenthesised let") << "(let a = 1; a) + 2"
                                       << "(+ (let a 1 a) 2)";
    QTest::newRow("call") << "math.Atan2(y, x + 1)"
                          << "(math.Atan2 y (+ x 1))";
    QTest::newRow("call with let argument") << "math.Abs(let v = -x; v)"
                                            << "(math.Abs (let v (neg x) v))";
    QTest::newRow("variable count") << "util.Coalesce(a, b, c)"
                                    << "(util.Coalesce a b c)";
    // Functions are told apart by their full name: the two Ramp calls take two and three
    // arguments.
    QTest::newRow("same name other namespace") << "filter.Ramp(x, 1) + gen.Ramp(1, 0, 2)"
                                               << "(+ (filter.Ramp x 1) (gen.Ramp 1 0 2))";
    QTest::newRow("math.PI is PI") << "math.PI + PI"
                                   << "(+ PI PI)";
    // PI is not reserved, so a let may bind it, and math.PI is still accepted inside that body.
    QTest::newRow("PI as a let name") << "let PI = 3; math.PI"
                                      << "(let PI 3 PI)";
}

void TestExprParser::trees()
{
    QFETCH(QString, source);
    QFETCH(QString, tree);
    QCOMPARE(parseResult(source), tree);
}

void TestExprParser::errors_data()
{
    QTest::addColumn<QString>("source");
    // Messages are listed without the "error: " prefix, which errors() adds before comparing.
    QTest::addColumn<QString>("message");

    // The end token has empty text, hence the empty quotes here and in the row for a missing
    // operand.
    QTest::newRow("empty") << ""
                           << "unexpected token '' at 1:1";
    QTest::newRow("let without name") << "let 1 = 2; 3"
                                      << "expected variable name after 'let' at 1:5";
    QTest::newRow("let without assign") << "let x 1; x"
                                        << "expected '=' in let expression at 1:7";
    QTest::newRow("let without semicolon") << "let x = 1 x"
                                           << "expected ';' after let initializer at 1:11";
    QTest::newRow("let as an operand") << "1 + let x = 1; x"
                                       << "unexpected token 'let' at 1:5";
    QTest::newRow("ternary without colon") << "a ? b"
                                           << "expected ':' in ternary expression at 1:6";
    QTest::newRow("no function name") << "math.(1)"
                                      << "expected function name after '.' at 1:6";
    // The lexer reads .5 as one number, so the parser never sees a point after math. It is left
    // with a surplus token, a case whose message has no position, as in the last two rows.
    QTest::newRow("point and number") << "math.5"
                                      << "unexpected token '.5'";
    QTest::newRow("no parenthesis") << "math.Sin 1"
                                    << "expected '(' after function name at 1:10";
    // The name is looked up after the opening parenthesis is consumed, so the position is that of
    // the token behind it, here the 1 at column 10.
    QTest::newRow("case-sensitive name") << "math.sin(1)"
                                         << "unknown function math.sin at 1:10";
    QTest::newRow("PI is no function") << "math.PI()"
                                       << "unknown function math.PI at 1:9";
    QTest::newRow("too many arguments") << "math.Sin(1, 2)"
                                        << "function math.Sin expects 1 to 1 arguments at 1:15";
    QTest::newRow("no arguments") << "math.Sin()"
                                  << "function math.Sin expects 1 to 1 arguments at 1:11";
    QTest::newRow("too few of a range") << "util.Piecewise(1, 2)\n+1"
                                        << "function util.Piecewise expects 5 to 13 arguments at 2:1";
    QTest::newRow("empty argument") << "math.Min(1,)"
                                    << "unexpected token ')' at 1:12";
    QTest::newRow("unclosed arguments") << "math.Min(1, 2"
                                        << "expected ')' after function arguments at 1:14";
    QTest::newRow("unclosed parenthesis") << "(1 + 2"
                                          << "expected ')' at 1:7";
    QTest::newRow("no unary plus") << "+1"
                                   << "unexpected token '+' at 1:1";
    QTest::newRow("operator without operand") << "1 *"
                                              << "unexpected token '' at 1:4";
    QTest::newRow("trailing tokens") << "1 2"
                                     << "unexpected token '2'";
    // Without a namespace, f is parsed as a plain variable and the parenthesis is left over.
    QTest::newRow("plain call") << "f(1)"
                                << "unexpected token '('";
}

void TestExprParser::errors()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    QCOMPARE(parseResult(source), QStringLiteral("error: ") + message);
}

// Each construct is tried on both sides of the limit where a row pair exists: 63 levels pass and
// 64 fail. An empty error means the source must parse.
void TestExprParser::nestingLimits_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error");

    QTest::newRow("63 parentheses") << repeated("(", 63) + "1" + repeated(")", 63) << "";
    QTest::newRow("64 parentheses") << repeated("(", 64) + "1" + repeated(")", 64)
                                    << "expression too deeply nested at 1:65";
    QTest::newRow("63 unary minus") << repeated("-", 63) + "1"
                                    << "";
    QTest::newRow("64 unary minus") << repeated("-", 64) + "1"
                                    << "expression too deeply nested at 1:65";
    QTest::newRow("63 exponents") << repeated("2^", 63) + "1"
                                  << "";
    // Right associativity makes each exponent a level deeper. The position is the final 1, after
    // 64 * 2 = 128 characters.
    QTest::newRow("64 exponents") << repeated("2^", 64) + "1"
                                  << "expression too deeply nested at 1:129";
    QTest::newRow("63 nested calls") << repeated("math.Abs(", 63) + "1" + repeated(")", 63) << "";
    // Each opening piece is nine characters long, so the innermost argument stands at 64 * 9 + 1 =
    // 577.
    QTest::newRow("64 nested calls") << repeated("math.Abs(", 64) + "1" + repeated(")", 64)
                                     << "expression too deeply nested at 1:577";
    // Each else branch nests in the one before. The error falls on the b of the 64th ternary: 63 *
    // 8 characters precede that piece and b is its fifth, giving 509.
    QTest::newRow("64 chained ternaries") << repeated("a ? b : ", 64) + "c"
                                          << "expression too deeply nested at 1:509";
}

void TestExprParser::nestingLimits()
{
    QFETCH(QString, source);
    QFETCH(QString, error);
    const QString result = parseResult(source);
    // Accepted sources are checked for the absence of an error alone; the text of their trees is
    // not compared.
    if (error.isEmpty())
        QVERIFY2(!result.startsWith(QStringLiteral("error: ")), qPrintable(result));
    else
        QCOMPARE(result, QStringLiteral("error: ") + error);
}

void TestExprParser::longChainsParseAndFree()
{
    // Operator and let chains do not count as nesting, and their trees, as deep as the chain is
    // long, are built and freed without recursion.
    const int terms = 100000;
    ExprNodePtr sum = parseText(("x" + QString(" + x").repeated(terms - 1)).toStdString());
    const ExprNode *node = sum.get();
    int depth = 0;
    // Left association puts the growing sum in the left child, so the walk follows left down to
    // the first x and counts one node per operator, 99999 for 100000 terms. A loop is used because
    // recursion this deep could exhaust the stack.
    while (node->kind == ExprNodeKind::Binary) {
        node = node->left.get();
        ++depth;
    }
    QCOMPARE(depth, terms - 1);
    // Frees the deep tree at this point, so a recursive destructor would fail here. The node
    // pointer refers into that tree and must not be used afterwards.
    sum.reset();

    QString lets;
    // Both markers take the same number, so the text runs "let v0 = 0; let v1 = 1; " and so on,
    // each let being the body of the one before.
    for (int i = 0; i < terms; ++i)
        lets += QStringLiteral("let v%1 = %1; ").arg(i);
    ExprNodePtr chain = parseText((lets + "v0").toStdString());
    QCOMPARE(chain->kind, ExprNodeKind::Let);
    // The first let in the text must be the root, with all later ones beneath it; the chain is
    // freed when the function returns.
    QCOMPARE(chain->letName, std::string("v0"));
}

QTEST_GUILESS_MAIN(TestExprParser)
#include "tst_exprparser.moc"
