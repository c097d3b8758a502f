#include "bytecodemachine.h"
#include "expressioncompiler.h"
#include "expressiontestsupport.h"
#include "preparedprogram.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double pinf = std::numeric_limits<double>::infinity();

struct Outcome
{
    double value = 0.0;
    QString error;
};

// Runs one evaluation and keeps its value or its error.
template<typename Run>
Outcome outcomeOf(Run &&run)
{
    Outcome outcome;
    try {
        outcome.value = run();
    } catch (const std::exception &error) {
        outcome.error = QString::fromStdString(error.what());
    }
    return outcome;
}

// Input rows: ordinary values, values on the branch points of the expressions below, zeros of both
// signs, NaN and infinities, and one row too short for most programs.
const QList<std::vector<double>> &inputRows()
{
    static const QList<std::vector<double>> rows{
        {1.5, -2.0, 0.0, -0.0},         {-5.0, 20.0, 3.0, 1.0},
        {0.0, 0.0, 0.0, 0.0},           {-0.0, -0.0, -0.0, -0.0},
        {10.0, 40.0, 20.0, 10.0},       {40.0, 10.0, 99.5, -1e-308},
        {qnan, 1.0, qnan, 2.0},         {pinf, -pinf, pinf, qnan},
        {1e308, 1e308, -1e308, 5e-324}, {2.0},
    };
    return rows;
}

} // namespace

class TestPreparedProgram : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheBytecode_data();
    void sameAsTheBytecode();
    void codeTheCompilerDoesNotWriteRunsAsBytecode();
};

void TestPreparedProgram::sameAsTheBytecode_data()
{
    QTest::addColumn<QString>("source");

    const char *const sources[] = {
        // The expression benchmark's.
        "math.Sqrt(x*x+y*y)*3.6",
        "x > y ? math.Min(x, 100) : math.Max(y, -100) + math.Min(x, y)",
        "let a = x * 2; let b = a + y; let c = b * b; c - a",
        "x <= 0 ? 0 : (x >= 40 ? 35 : (x <= 10 ? x * 0.5 : (x <= 20 ? 5 + (x - 10) * 2.5 : 30 + (x - 20) * 0.25)))",
        "util.Piecewise(x, 0, 0, 10, 5, 20, 30, 40, 35)",
        // The fuzzer's seeds.
        "let a = x * 2; a > 1 ? math.Sqrt(a) : -a ** 2",
        "util.Piecewise(x, 0, 0, 1, 10, 2, 20) + util.Coalesce(dx, y, 3)",
        "filter.LowPass(x, 2) and gen.Sine(1, 2, 3) or calc.Timer(x, y)",
        "0x1F + 0b101 + .5e3 - PI + timeDelta + totalTime",
        // Folding: constants alone, with NaN, signed zeros, calls on constants.
        "2 * 3.6 + x",
        "0 / 0 + x",
        "-0 * 1 + 0 * -1",
        "-(0) - x * 0",
        "math.Sqrt(2) * math.Max(1, 0 / 0) + math.Min(0 / 0, 1) + math.Abs(-3) + math.Sin(1)",
        "not 0 + not x + -(-x)",
        "x % 3 + 2 ** 0.5 + y ** x + 7 % -2",
        // Branches: every comparison against constants, inputs, and computed values on either side.
        "x == y ? 1 : 2",
        "x != 0 ? x : y",
        "x < y * 2 ? x + 1 : y - 1",
        "2 >= x ? 3 : x",
        "x * y > y + 1 ? x : y",
        "x ? y : dx",
        "1 ? x : y",
        "0 ? x : y",
        "(x > 0) + (y <= x) * 2",
        "x > 0 and y > 0 ? 1 : -1",
        "x > 0 or y ? x : 0",
        "x and y",
        "x or y",
        "x and 0 or y",
        "y + (x > 0 ? x : -x) * (y < 0 ? -1 : 1)",
        "x > 0 ? (y > 0 ? 1 : 2) : (y > 0 ? 3 : 4)",
        "previousResult + (x > previousResult ? 1 : -1)",
        // Lets: shadowing, a local read after an inner store, lets inside branches.
        "let a = x; let a = a + 1; a * a",
        "let a = x; a + (let a = y; a) + a",
        "let a = x; let b = a; let a = 3; a + b",
        "x > 0 ? (let t = x * 2; t + 1) : (let t = y; t - 1)",
        "let a = x > y ? x : y; let b = a > 10 ? 10 : a; b * 2",
        // Stateful and timed calls between deferred operands.
        "x + filter.Previous(y) + y",
        "filter.MovingAverage(x, 3) * 2 + calc.EdgeCount(x > 1, 0)",
        "gen.Square(2, 1, 0) + x * gen.Sine(1, 1, 0)",
    };
    for (const char *source : sources)
        QTest::newRow(source) << QString::fromLatin1(source);
}

// Each program runs a sequence of samples through the prepared form and through the bytecode, each
// with its own state, and must give the same value (the same sign of zero; NaN for NaN) or the
// same error on every one.
void TestPreparedProgram::sameAsTheBytecode()
{
    QFETCH(QString, source);
    const ExpressionProgram program = compileText(source.toStdString(), {"x", "dx", "y", "dy"});
    const std::unique_ptr<PreparedProgram> prepared = PreparedProgram::prepare(program);
    QVERIFY2(prepared, "the compiler's code should always be taken");

    ExpressionState preparedState = ExpressionCompiler::initialiseState(program);
    ExpressionState bytecodeState = ExpressionCompiler::initialiseState(program);
    double previousPrepared = 0.0, previousBytecode = 0.0;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < inputRows().size(); ++i) {
            const std::vector<double> &inputs = inputRows()[i];
            const double timeDelta = i == 0 ? 0.0 : 0.01;
            const double totalTime = 0.01 * double(i + round * inputRows().size());
            const EvaluationContext ours{inputs.data(), inputs.size(), timeDelta, totalTime, previousPrepared};
            const EvaluationContext theirs{inputs.data(), inputs.size(), timeDelta, totalTime, previousBytecode};
            const Outcome a = outcomeOf([&] { return prepared->run(program, preparedState, ours); });
            const Outcome b = outcomeOf([&] { return runBytecode(program, bytecodeState, theirs); });
            QCOMPARE(a.error, b.error);
            if (!sameDouble(a.value, b.value))
                QFAIL(qPrintable(QStringLiteral("row %1: %2, the bytecode gives %3")
                                     .arg(i)
                                     .arg(QString::fromLatin1(describeDouble(a.value)))
                                     .arg(QString::fromLatin1(describeDouble(b.value)))));
            previousPrepared = a.value;
            previousBytecode = b.value;
        }
    }
}

void TestPreparedProgram::codeTheCompilerDoesNotWriteRunsAsBytecode()
{
    auto programOf = [](const char *hex, QList<double> constants, uint16_t locals) {
        ExpressionProgram p;
        p.code = codeFromHex(QString::fromLatin1(hex));
        p.constants.assign(constants.begin(), constants.end());
        p.localCount = locals;
        return p;
    };
    // An unknown opcode, a truncated operand, a jump backwards, a jump into an operand, a constant
    // index out of range, code that leaves nothing.
    QVERIFY(!PreparedProgram::prepare(programOf("01 00 00 FF", {1.0}, 0)));
    QVERIFY(!PreparedProgram::prepare(programOf("01 00", {1.0}, 0)));
    QVERIFY(!PreparedProgram::prepare(programOf("01 00 00 16 00 00", {1.0}, 0)));
    QVERIFY(!PreparedProgram::prepare(programOf("01 00 00 17 02 00 18", {1.0}, 0)));
    QVERIFY(!PreparedProgram::prepare(programOf("01 05 00", {1.0}, 0)));
    QVERIFY(!PreparedProgram::prepare(programOf("", {}, 0)));
}

QTEST_GUILESS_MAIN(TestPreparedProgram)
#include "tst_preparedprogram.moc"
