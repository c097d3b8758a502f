/*
 * Drives ExpressionEngine and the exprCompile family of functions from source text to value. The
 * usual path is to compile, create a state, evaluate it with inputs and times, and destroy the
 * state; evaluateOnce packs this up for the tables of values and errors. A failed compile comes
 * back as false or a null handle, with a message where there is room for one, and a failed
 * evaluation as NaN. Further tests cover message length, moving and recompiling an engine, and
 * long expressions on a thread with a small stack.
 */
#include "expressionengine.h"
#include "expressiontestsupport.h"

#include <QThread>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double pinf = std::numeric_limits<double>::infinity();

// names and values pair up by position, so a new input has to go into both lists at the same
// place.
const std::vector<std::string> names{"x", "y", "z", "n", "i"};
const std::vector<double> values{3.0, 4.0, 0.0, qnan, pinf};

// value is NaN after a failed compile as well as after a failed evaluation, so check compiled
// before reading anything into it.
struct Outcome
{
    bool compiled = false;
    std::string error;
    double value = qnan;
};

// Each call has its own engine and state, so stateful builtins are seen on their first evaluation.
// The state is destroyed while its engine still exists.
Outcome evaluateOnce(const std::string &source)
{
    ExpressionEngine engine;
    Outcome outcome;
    outcome.compiled = engine.compileExpressionProgram(source, names, outcome.error);
    if (!outcome.compiled)
        return outcome;
    ExprStateHandle *state = engine.createExpressionState();
    outcome.value = engine.evaluateExpressionProgram(state, values, 0.1, 2.0, 9.0);
    engine.destroyExpressionState(state);
    return outcome;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// GCC and MSVC define __SANITIZE_ADDRESS__ in AddressSanitizer builds. The factor raises the
// thread's stack in longChainsOnASmallStack from 256 KiB to 1 MiB.
constexpr int kSanitizerStackFactor = 4;
#else
constexpr int kSanitizerStackFactor = 1;
#endif

class TestExpressionEngine : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void compileErrors_data();
    void compileErrors();
    void messagesAreCutTo511Bytes();
    void functionInterfaceToleratesNull();
    void errorBufferIsCutAndTerminated();
    void sourceEndsAtNul();
    void compilingAgainReplacesTheProgram();
    void evaluationFailuresGiveNaN();
    void longChainsOnASmallStack();
    void derivativeNames();
};

void TestExpressionEngine::values_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("ulps");

    // Inputs x = 3, y = 4, z = 0, n = NaN, i = +inf; timeDelta 0.1, totalTime 2, previousResult 9.
    auto exact = [](const char *source, double expected) { QTest::newRow(source) << source << expected << 0; };
    // Library functions such as sin and exp can differ in the last place between platforms, so
    // these rows allow 2 ulps. Rows with 0 ulps go through sameDouble, where even -0.0 and 0.0
    // differ.
    auto near = [](const char *source, double expected) { QTest::newRow(source) << source << expected << 2; };

    exact("1 + 2 * 3", 7);
    exact("(1 + 2) * 3", 9);
    exact("7 % 4 - 10 / 4", 0.5);
    // Unary minus binds tighter than ^, so this is (-2)^2. The power operator groups from the
    // right, so the next row is 2^(3^2) = 2^9 = 512.
    exact("-2^2", 4);
    exact("2^3^2", 512);
    exact("2**-1", 0.5);
    exact("-z", -0.0);
    // Comparisons chain from the left on their 0 or 1 results: (1 < 2) < 3 becomes 1 < 3, while (3
    // > 2) > 1 becomes 1 > 1 and gives 0.
    exact("1 < 2 < 3", 1);
    exact("3 > 2 > 1", 0);
    exact("n == n", 0);
    exact("n != n", 1);
    // The keywords return the deciding operand, not 0 or 1: 2 and 3 is 3, and 2 or 3 is 2. NaN
    // counts as false, so n and 1 is the NaN itself.
    exact("2 and 3", 3);
    exact("0 and x", 0);
    exact("n and 1", qnan);
    exact("2 or 3", 2);
    exact("0 or 0", 0);
    exact("z || y", 4);
    exact("!n", 1);
    exact("not 2", 0);
    exact("x ? 1 : 2", 1);
    exact("n ? 1 : 2", 2);
    exact("z ? 1 : y ? 5 : 6", 5);
    exact("let a = x * 2; a + a", 12);
    exact("let q = 1; let q = q + 1; q", 2);
    exact("let a = 1; (let a = 2; a) + a", 3);
    exact("let timeDelta = 5; timeDelta", 5);
    exact("(let timeDelta = 5; timeDelta) + timeDelta", 5.1);
    exact("totalTime + previousResult", 11);
    // A let named PI hides math.PI as well as the bare name.
    exact("let PI = 3; math.PI", 3);
    exact("math.PI", 3.141592653589793);
    exact("E", 2.718281828459045);
    exact("true + true + false", 2);
    exact("0x10 + 0b11 + .5", 19.5);
    exact("1 / z", pinf);
    exact("-1 / z", -pinf);
    exact("z / z", qnan);
    exact("i - i", qnan);
    exact("math.Sqrt(x*x + y*y) * 3.6", 18);
    exact("math.Sqrt(-1)", qnan);
    exact("math.Log(z)", -pinf);
    exact("math.Asin(2)", qnan);
    near("math.Sin(math.PI / 2) + math.Cos(0) + math.Tan(0)", 2);
    near("math.Atan2(1, 0)", 1.5707963267948966);
    near("math.Asin(1) + math.Acos(1) + math.Atan(0)", 1.5707963267948966);
    exact("math.Hypot(x, y)", 5);
    near("math.Exp(1)", 2.718281828459045);
    exact("math.Abs(-z)", 0.0);
    exact("math.Log10(1000)", 3);
    // With NaN on either side Min and Max return their first argument, so swapping the arguments
    // changes the result.
    exact("math.Min(n, 1)", qnan);
    exact("math.Min(1, n)", 1);
    exact("math.Max(n, 1)", qnan);
    exact("math.Max(1, n)", 1);
    exact("math.Min(x, y) + math.Max(x, y)", 7);
    exact("math.Clamp(5, 10, 0)", 10);
    exact("math.Clamp(5, 0, 4)", 4);
    exact("math.Clamp(n, 0, 4)", qnan);
    exact("math.Pow(2, 10) + math.Pow10(2)", 1124);
    exact("math.Round(-2.5)", -3);
    exact("math.Round(2.5)", 3);
    exact("math.Floor(-1.5) + math.Ceil(1.2) + math.Trunc(-1.7)", -1);
    exact("math.Sign(-z)", 0);
    exact("math.Sign(n)", 0);
    exact("math.Sign(-3) * 10 + math.Sign(3)", -9);
    exact("math.Mod(-7, 3)", -1);
    exact("math.Mod(1, 0)", qnan);
    exact("math.Deg2Rad(180)", 3.141592653589793);
    exact("math.Rad2Deg(1)", 57.29577951308232);
    // The weight is limited to the range 0 to 1, so 1.5 gives 20 and -1 gives 10. A NaN weight
    // makes the result NaN.
    exact("math.Lerp(1.5, 10, 20)", 20);
    exact("math.Lerp(-1, 10, 20)", 10);
    exact("math.Blend(0.25, 10, 20)", 12.5);
    exact("math.Lerp(n, 10, 20)", qnan);
    exact("math.Sq(-x)", 9);
    exact("math.IsNaN(n) * 10 + math.IsNaN(i)", 10);
    exact("math.IsInf(-i) * 10 + math.IsInf(n)", 10);
    exact("util.IfNaN(n, 7) + util.IfNaN(1, 7)", 8);
    exact("util.SafeDiv(1, 0, 7)", 7);
    exact("util.SafeDiv(1, -z, 7)", 7);
    exact("util.SafeDiv(1, n, 7)", qnan);
    exact("util.SafeDiv(6, 4, 7)", 1.5);
    // An input range of no width gives 0 here instead of a division by zero. Values beyond the
    // range are not limited: 20 on 0 to 10 scales to 2 on 0 to 1.
    exact("util.Scale(5, 2, 2, 0, 100)", 0);
    exact("util.Scale(5, 0, 10, 100, 200)", 150);
    exact("util.Scale(20, 0, 10, 0, 1)", 2);
    exact("util.Within(2, 1, 3) * 10 + util.Within(n, 1, 3)", 10);
    exact("util.Within(3, 1, 3)", 1);
    exact("util.KphToMps(36)", 10);
    exact("util.MpsToKph(10)", 36);
    exact("util.Coalesce(n, n, 3, 4)", 3);
    exact("util.Coalesce(n, n)", qnan);
    exact("util.Coalesce(n, n, n, n, n, n, n, 8)", 8);
    exact("util.IfInf(-i, 2) + util.IfInf(n, 2)", qnan);
    exact("util.IfInf(i, 2) + util.IfInf(1, 2)", 3);
    exact("util.PercentError(5, 0)", qnan);
    exact("util.PercentError(110, 100)", 10);
    // The arguments after the first are x, y points joined by straight lines: 1.5 lies halfway
    // between (1, 10) and (2, 20), so 15. Outside the points the y of the nearer end is returned.
    exact("util.Piecewise(1.5, 0, 0, 1, 10, 2, 20)", 15);
    exact("util.Piecewise(-1, 0, 0, 1, 10, 2, 20)", 0);
    exact("util.Piecewise(9, 0, 0, 1, 10, 2, 20)", 20);
    exact("util.Piecewise(n, 0, 0, 1, 10)", 10);
    // The final 99 has no partner and is ignored; 0.5 between (0, 0) and (1, 10) gives 5.
    exact("util.Piecewise(0.5, 0, 0, 1, 10, 99)", 5);
    exact("util.Piecewise(1, 0, 0, 1, 5, 1, 7, 2, 9)", 5);
    // Points are not sorted first; in sorted order these would give 15.
    exact("util.Piecewise(1.5, 0, 0, 2, 20, 1, 10)", 10);
    // With repeated positions the neighbours of 1 are the second point at 0 and the first point at
    // 2, so the result is 5 + (20 - 5) / 2 = 12.5.
    exact("util.Piecewise(1, 0, 0, 0, 5, 2, 20, 2, 30, 3, 30, 4, 40)", 12.5);
    exact("util.Piecewise(1, 0, 0, n, 5, 1, 7, 1, 8, 2, 9)", 7);
    exact("filter.Previous(x)", 3);
    exact("gen.Step(1, 5, 7)", 7);
    exact("0 and filter.Previous(x)", 0);
    exact("1 or gen.Noise(1, 0, 1)", 1);
}

void TestExpressionEngine::values()
{
    QFETCH(QString, source);
    QFETCH(double, expected);
    QFETCH(int, ulps);
    const Outcome outcome = evaluateOnce(source.toStdString());
    QVERIFY2(outcome.compiled, outcome.error.c_str());
    if (ulps == 0)
        QVERIFY2(sameDouble(outcome.value, expected), describeDouble(outcome.value));
    else
        QVERIFY2(withinUlps(outcome.value, expected, ulps), describeDouble(outcome.value));
}

void TestExpressionEngine::compileErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << ""
                           << "unexpected token '' at 1:1";
    // A token left over after a complete expression is reported without a position, unlike the
    // empty source above.
    QTest::newRow("two numbers") << "1 2"
                                 << "unexpected token '2'";
    QTest::newRow("parse before resolve") << "foo bar"
                                          << "unexpected token 'bar'";
    QTest::newRow("unknown name") << "x + foo"
                                  << "unknown variable 'foo'";
    // The parser would object to the parenthesis in column 1, but the error names the & in column
    // 7, so the whole text is tokenised before parsing starts.
    QTest::newRow("lexer first") << ") + 1 & 2"
                                 << "unexpected character '&' at 1:7";
    QTest::newRow("number out of range") << "1e999"
                                         << "stod argument out of range";
    QTest::newRow("arity") << "math.Sin(1, 2)"
                           << "function math.Sin expects 1 to 1 arguments at 1:15";
    // The error points at the literal behind the 64 minus signs, in column 65.
    // longChainsOnASmallStack compiles the neighbouring case of 62 parentheses around a minus.
    QTest::newRow("too deep") << QString("-").repeated(64) + "1"
                              << "expression too deeply nested at 1:65";
}

void TestExpressionEngine::compileErrors()
{
    QFETCH(QString, source);
    QFETCH(QString, error);
    const Outcome outcome = evaluateOnce(source.toStdString());
    QVERIFY(!outcome.compiled);
    QCOMPARE(QString::fromStdString(outcome.error), error);
}

void TestExpressionEngine::messagesAreCutTo511Bytes()
{
    const std::string longName(600, 'q');
    ExpressionEngine engine;
    std::string error;
    QVERIFY(!engine.compileExpressionProgram(longName, {}, error));
    // The text before the name takes 18 bytes, so the 511 bytes kept hold 493 of the 600 letters
    // and no closing quote.
    const std::string full = "unknown variable '" + longName + "'";
    QCOMPARE(error.size(), size_t(511));
    QCOMPARE(error, full.substr(0, 511));
}

void TestExpressionEngine::functionInterfaceToleratesNull()
{
    char buffer[8] = "keep";
    QVERIFY(!exprCompile(nullptr, nullptr, 0, buffer, sizeof buffer));
    QCOMPARE(QByteArray(buffer), QByteArray("keep"));

    // The null name still takes slot 0, so x reads the second input, 2.0.
    const char *nullName[] = {nullptr, "x"};
    ExprHandle *handle = exprCompile("x", nullName, 2, nullptr, 0);
    QVERIFY(handle);
    QVERIFY(!exprCreateState(nullptr));
    ExprStateHandle *state = exprCreateState(handle);
    QVERIFY(state);
    const double inputs[] = {1.0, 2.0};
    QCOMPARE(exprEvaluate(handle, state, inputs, 2, 0, 0, 0), 2.0);
    QVERIFY(std::isnan(exprEvaluate(nullptr, state, inputs, 2, 0, 0, 0)));
    QVERIFY(std::isnan(exprEvaluate(handle, nullptr, inputs, 2, 0, 0, 0)));
    QVERIFY(std::isnan(exprEvaluate(handle, state, nullptr, 2, 0, 0, 0)));
    exprResetState(nullptr);
    exprResetState(state);
    exprDestroyState(state);
    exprDestroyState(nullptr);
    exprFreeProgram(handle);
    exprFreeProgram(nullptr);

    ExpressionEngine never;
    QVERIFY(!never.createExpressionState());
    QVERIFY(std::isnan(never.evaluateExpressionProgram(nullptr, {}, 0, 0, 0)));
    never.resetExpressionState(nullptr);
    never.destroyExpressionState(nullptr);
}

void TestExpressionEngine::errorBufferIsCutAndTerminated()
{
    char buffer[6];
    // With the buffer prefilled, the terminating NUL has to come from exprCompile. Six bytes hold
    // five characters and the NUL; a buffer of one byte holds the NUL alone.
    std::memset(buffer, 'x', sizeof buffer);
    QVERIFY(!exprCompile("nope", nullptr, 0, buffer, sizeof buffer));
    QCOMPARE(QByteArray(buffer), QByteArray("unkno"));
    char one = 'x';
    QVERIFY(!exprCompile("nope", nullptr, 0, &one, 1));
    QCOMPARE(one, '\0');
}

void TestExpressionEngine::sourceEndsAtNul()
{
    ExpressionEngine engine;
    std::string error;
    // The explicit length of 16 keeps the NUL and the text behind it in the string. Reading past
    // the NUL would end in an error at the &, so a successful compile shows that the source stops
    // there.
    QVERIFY(engine.compileExpressionProgram(std::string("1 + 2\0 garbage &", 16), {}, error));
    ExprStateHandle *state = engine.createExpressionState();
    QCOMPARE(engine.evaluateExpressionProgram(state, {}, 0, 0, 0), 3.0);
    engine.destroyExpressionState(state);
}

void TestExpressionEngine::compilingAgainReplacesTheProgram()
{
    ExpressionEngine engine;
    std::string error;
    QVERIFY(engine.compileExpressionProgram("x * 2", {"x"}, error));
    QVERIFY(error.empty());
    QCOMPARE(engine.variableNames(), std::vector<std::string>{"x"});
    ExprStateHandle *state = engine.createExpressionState();
    QCOMPARE(engine.evaluateExpressionProgram(state, {21.0}, 0, 0, 0), 42.0);
    engine.destroyExpressionState(state);

    // A moved engine takes its program along and leaves the source empty.
    ExpressionEngine moved(std::move(engine));
    QVERIFY(!engine.hasProgram());
    ExprStateHandle *movedState = moved.createExpressionState();
    QCOMPARE(moved.evaluateExpressionProgram(movedState, {4.0}, 0, 0, 0), 8.0);
    moved.destroyExpressionState(movedState);
    engine = std::move(moved);
    QVERIFY(engine.hasProgram());

    // A failed compile also drops the earlier program and its names, so createExpressionState then
    // returns null.
    QVERIFY(!engine.compileExpressionProgram("x *", {"x"}, error));
    QCOMPARE(error, std::string("unexpected token '' at 1:4"));
    QVERIFY(!engine.hasProgram());
    QVERIFY(engine.variableNames().empty());
    QVERIFY(!engine.createExpressionState());
}

void TestExpressionEngine::evaluationFailuresGiveNaN()
{
    // Too few inputs, and builtins the machine does not offer yet, end in NaN rather than an
    // exception that would reach the worker's event loop.
    ExpressionEngine engine;
    std::string error;
    QVERIFY(engine.compileExpressionProgram("y + 1", {"x", "y"}, error));
    ExprStateHandle *state = engine.createExpressionState();
    // y is input 1 but one value is passed, so the evaluation fails. The next call shows that the
    // same state remains usable and gives 2 + 1 = 3.
    QVERIFY(std::isnan(engine.evaluateExpressionProgram(state, {1.0}, 0, 0, 0)));
    QCOMPARE(engine.evaluateExpressionProgram(state, {1.0, 2.0}, 0, 0, 0), 3.0);
    engine.resetExpressionState(state);
    engine.destroyExpressionState(state);
}

void TestExpressionEngine::longChainsOnASmallStack()
{
    // The worker may run with a small stack: long operator and let chains must neither overflow it
    // while parsing, compiling or freeing, nor be truncated.
    QString sum = QStringLiteral("x");
    // 10000 loads of 3 bytes and 9999 adds make 39999 bytes, within the limit of 65535, and the
    // sum is 10000 * 3 = 30000. tooLong has ten times as many terms and goes over.
    sum += QStringLiteral(" + x").repeated(9999);
    QString tooLong = QStringLiteral("x") + QStringLiteral(" + x").repeated(99999);
    QString lets;
    // Each let is one load and one store, 6 bytes, so 5000 of them and the final load take 30003
    // bytes. Each variable copies the one before it, which carries x = 3 through to v4999.
    for (int i = 0; i < 5000; ++i)
        lets += QStringLiteral("let v%1 = %2; ")
                    .arg(i)
                    .arg(i == 0 ? QStringLiteral("x") : QStringLiteral("v%1").arg(i - 1));
    lets += QStringLiteral("v4999");
    QString longLets;
    for (int i = 0; i < 100000; ++i)
        longLets += QStringLiteral("let w%1 = 1; ").arg(i);
    longLets += QStringLiteral("w0");
    QString deep = QStringLiteral("(").repeated(62) + QStringLiteral("-x") + QStringLiteral(")").repeated(62);

    std::vector<Outcome> outcomes;
    // The thread fills outcomes by reference and the test reads it after wait() returns, so no
    // lock is needed. The order of the sources in the loop fixes the indices used in the checks
    // below.
    QThread *thread = QThread::create([&] {
        for (const QString &source : {sum, tooLong, lets, deep, longLets})
            outcomes.push_back(evaluateOnce(source.toStdString()));
    });
    // AddressSanitizer's red zones make every frame several times larger; the same nesting
    // needs a proportionally larger stack there.
    thread->setStackSize(256 * 1024 * kSanitizerStackFactor);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;

    QCOMPARE(outcomes.size(), size_t(5));
    QCOMPARE(outcomes[0].value, 30000.0);
    QVERIFY(!outcomes[1].compiled);
    QCOMPARE(QString::fromStdString(outcomes[1].error),
             QStringLiteral("expression too long: compiled code exceeds 65535 bytes"));
    QCOMPARE(outcomes[2].value, 3.0);
    QVERIFY2(outcomes[3].compiled, outcomes[3].error.c_str());
    QCOMPARE(outcomes[3].value, -3.0);
    QCOMPARE(QString::fromStdString(outcomes[4].error),
             QStringLiteral("expression too long: compiled code exceeds 65535 bytes"));
}

void TestExpressionEngine::derivativeNames()
{
    // Each name is directly followed by its derivative, the same name with a d in front, so two
    // names give four entries.
    QVERIFY(withDerivativeNames({}).empty());
    QCOMPARE(withDerivativeNames({"x"}), (std::vector<std::string>{"x", "dx"}));
    QCOMPARE(withDerivativeNames({"rpm", "tps"}), (std::vector<std::string>{"rpm", "drpm", "tps", "dtps"}));
}

QTEST_GUILESS_MAIN(TestExpressionEngine)
#include "tst_expressionengine.moc"
