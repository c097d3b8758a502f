/*
 * Runs hand-written bytecode through runBytecode and compares either the value or the exact error
 * text. The hex strings become programs without passing through the compiler, so malformed code
 * can be tried too. run() turns an exception into text, and runs() checks that text before the
 * value. An instruction is one opcode byte followed by its operands; indices, jump targets and
 * builtin ids take two bytes, low byte first, and an argument count takes one.
 */
#include "bytecodemachine.h"
#include "expressioncompiler.h"
#include "expressiontestsupport.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double pinf = std::numeric_limits<double>::infinity();

// An empty error means the program ran to its end. After an exception value is still 0.0 and says
// nothing about the program.
struct Run
{
    double value = 0.0;
    QString error;
};

Run run(const ExpressionProgram &program, const std::vector<double> &inputs, double timeDelta = 0.0,
        double totalTime = 0.0, double previousResult = 0.0)
{
    // The state is new on each call, so nothing carries over between runs. The context holds a
    // bare pointer into inputs, which must stay alive and unchanged until runBytecode returns.
    ExpressionState state = ExpressionCompiler::initialiseState(program);
    const EvaluationContext context{inputs.data(), inputs.size(), timeDelta, totalTime, previousResult};
    Run result;
    try {
        result.value = runBytecode(program, state, context);
    } catch (const std::exception &error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

// stateSlotCounts keeps its default, so the state made from this program has no record for a
// stateful call; the row about a missing slot relies on that.
ExpressionProgram program(const QString &hex, const QList<double> &constants, int localCount)
{
    ExpressionProgram p;
    p.code = codeFromHex(hex);
    p.constants.assign(constants.begin(), constants.end());
    p.localCount = static_cast<uint16_t>(localCount);
    return p;
}

} // namespace

class TestBytecodeMachine : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void deepStackAndManyLocals();
};

void TestBytecodeMachine::runs_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<double>>("constants");
    QTest::addColumn<int>("inputCount");
    QTest::addColumn<int>("localCount");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("error");

    // Inputs are 10, 20, 30, ... and the context holds timeDelta 0.5, totalTime 7 and previousResult -3.
    auto row = [](const char *name, const QString &code, const QList<double> &constants, double expected,
                  const QString &error = QString(), int inputCount = 4, int localCount = 0) {
        QTest::newRow(name) << code << constants << inputCount << localCount << expected << error;
    };
    const QList<double> one{1};
    // Unequal operands reveal the operand order: the value pushed first is the left one, so sub
    // gives -7 - 3 = -10 and pow gives (-7)^3 = -343.
    const QList<double> pair{-7, 3};

    row("constant", "01 00 00", {2.5}, 2.5);
    row("input", "02 03 00", {}, 40);
    row("time delta", "03", {}, 0.5);
    row("total time", "04", {}, 7);
    row("previous result", "05", {}, -3);
    row("add", "01 00 00 01 01 00 06", pair, -4);
    row("sub", "01 00 00 01 01 00 07", pair, -10);
    row("mul", "01 00 00 01 01 00 08", pair, -21);
    row("div", "01 00 00 01 01 00 09", pair, -7.0 / 3.0);
    row("fmod keeps the dividend's sign", "01 00 00 01 01 00 0A", pair, -1);
    row("mod by zero", "01 00 00 01 01 00 0A", {7, 0}, qnan);
    row("pow", "01 00 00 01 01 00 0B", pair, -343);
    row("division by zero", "01 00 00 01 01 00 09", {1, 0}, pinf);
    row("zero over zero", "01 00 00 01 01 00 09", {0, 0}, qnan);
    row("neg of zero", "01 00 00 0C", {0.0}, -0.0);
    row("neg of NaN", "01 00 00 0C", {qnan}, qnan);
    // A value is true when it is neither zero nor NaN, so not yields 1 for NaN and for both zeros.
    // The and and or opcodes apply the same test and yield 0 or 1.
    row("not of NaN", "01 00 00 0D", {qnan}, 1);
    row("not of minus zero", "01 00 00 0D", {-0.0}, 1);
    row("not of true", "01 00 00 0D", {0.25}, 0);
    row("and", "01 00 00 01 01 00 0E", {2, 3}, 1);
    row("and with NaN", "01 00 00 01 01 00 0E", {2, qnan}, 0);
    row("or", "01 00 00 01 01 00 0F", {0, qnan}, 0);
    row("or with one true", "01 00 00 01 01 00 0F", {0, -1}, 1);
    row("eq", "01 00 00 01 01 00 10", {2, 2}, 1);
    row("eq of signed zeros", "01 00 00 01 01 00 10", {0.0, -0.0}, 1);
    row("ne", "01 00 00 01 01 00 11", {2, 2}, 0);
    row("lt", "01 00 00 01 01 00 12", {1, 2}, 1);
    row("lt with NaN", "01 00 00 01 01 00 12", {qnan, 2}, 0);
    row("ne with NaN", "01 00 00 01 01 00 11", {qnan, 2}, 1);
    row("eq with NaN", "01 00 00 01 01 00 10", {qnan, qnan}, 0);
    row("le", "01 00 00 01 01 00 13", {2, 2}, 1);
    row("gt", "01 00 00 01 01 00 14", {2, 2}, 0);
    row("ge", "01 00 00 01 01 00 15", {2, 2}, 1);
    row("ge with NaN", "01 00 00 01 01 00 15", {2, qnan}, 0);
    row("jump to the end", "01 00 00 16 06 00 01 00 00", {4}, 4);
    // Jump targets are absolute byte offsets, and one equal to the code size is valid and ends the
    // run, here 6 in a 6-byte program. The tested value stays on the stack, so code that falls
    // through has to pop it, as opcode 18 does two rows down.
    row("jump if false keeps the value", "01 00 00 17 06 00", {0.0}, 0);
    row("jump if false on NaN", "01 00 00 17 09 00 01 00 00", {qnan}, qnan);
    row("jump if false falls through", "01 00 00 17 0A 00 18 01 01 00", {1, 9}, 9);
    row("pop", "01 00 00 01 01 00 18", {1, 9}, 1);
    row("top value wins", "01 00 00 01 01 00", {1, 9}, 9);
    row("pure call", "01 00 00 01 01 00 19 0D 00 02", {5, 3}, 3);
    // 3C is id 60, called with 3 arguments: NaN, NaN and 6. The first one that is not NaN comes
    // back.
    row("pure call with variable count", "01 00 00 01 00 00 01 01 00 19 3C 00 03", {qnan, 6}, 6);
    row("store and load", "01 00 00 1D 00 00 1C 00 00 1C 00 00 06", {4}, 8, QString(), 4, 1);
    row("unwritten local is zero", "1C 01 00", {}, 0, QString(), 4, 2);

    row("empty code", "", {}, 0, "expression left stack empty");
    row("stack left empty", "01 00 00 18", one, 0, "expression left stack empty");
    row("constant index", "01 00 00", {}, 0, "constant index out of range");
    row("variable index", "02 03 00", {}, 0, "variable index out of range", 3);
    row("no inputs", "02 00 00", {}, 0, "variable index out of range", 0);
    row("local index", "1C 01 00", {}, 0, "local index out of range", 4, 1);
    row("store index", "01 00 00 1D 00 00", one, 0, "local index out of range");
    row("jump past the end", "16 04 00", {}, 0, "jump target out of range");
    // The constant is 1, so this jump would not be taken, yet its target is still checked: 7 lies
    // past the end of a 6-byte program.
    row("conditional jump past the end", "01 00 00 17 07 00", one, 0, "jump target out of range");
    row("truncated operand", "01 00 00 01 00", one, 0, "bytecode truncated");
    row("truncated call", "01 00 00 19 00 00", one, 0, "bytecode truncated");
    row("opcode zero", "00", {}, 0, "unknown opcode");
    row("opcode thirty", "1E", {}, 0, "unknown opcode");
    row("pop of nothing", "18", {}, 0, "evaluation stack underflow");
    row("neg of nothing", "0C", {}, 0, "evaluation stack underflow");
    row("not of nothing", "0D", {}, 0, "evaluation stack underflow");
    row("add of one value", "01 00 00 06", one, 0, "evaluation stack underflow");
    row("store of nothing", "1D 00 00", {}, 0, "evaluation stack underflow", 4, 1);
    // Target 3 equals the code size and is valid, which leaves the empty stack as the error.
    row("jump test of nothing", "17 03 00", {}, 0, "evaluation stack underflow");
    row("call with too few values", "01 00 00 19 0D 00 02", one, 0, "evaluation stack underflow");
    row("pure call of a stateful builtin", "01 00 00 19 25 00 01", one, 0, "unknown pure builtin");
    row("pure call beyond the catalogue", "01 00 00 19 4B 00 01", one, 0, "unknown pure builtin");
    row("pure call with a wrong count", "01 00 00 19 0D 00 01", one, 0, "builtin argument count out of range");
    row("stateful call of a pure builtin", "01 00 00 1A 00 00 00 00 01", one, 0, "unknown stateful builtin");
    row("timed call of a pure builtin", "01 00 00 1B 00 00 01", one, 0, "unknown timed builtin");
    // The state has no slot for this call either, so the row also fixes the order of checks:
    // argument count before slot.
    row("stateful call with a wrong count", "1A 29 00 00 00 00", {}, 0, "builtin argument count out of range");
    row("stateful call of a slot the state lacks", "01 00 00 1A 29 00 00 00 01", one, 0, "state slot out of range");
    row("timed call with a wrong count", "1B 40 00 00", {}, 0, "builtin argument count out of range");
}

void TestBytecodeMachine::runs()
{
    QFETCH(QString, code);
    QFETCH(QList<double>, constants);
    QFETCH(int, inputCount);
    QFETCH(int, localCount);
    QFETCH(double, expected);
    QFETCH(QString, error);

    std::vector<double> inputs;
    for (int i = 0; i < inputCount; ++i)
        inputs.push_back(10.0 * (i + 1));
    const Run result = run(program(code, constants, localCount), inputs, 0.5, 7.0, -3.0);
    // Comparing the text first makes an unexpected exception show its message instead of a wrong
    // value. The value needs sameDouble because NaN equals nothing under == and -0.0 equals 0.0.
    QCOMPARE(result.error, error);
    if (error.isEmpty())
        QVERIFY2(sameDouble(result.value, expected), describeDouble(result.value));
}

void TestBytecodeMachine::deepStackAndManyLocals()
{
    // Beyond the inline buffers the machine keeps its semantics: an unlimited stack and zeroed locals
    // on every run.
    QString code;
    // 1000 pushes of the constant 1 followed by 999 adds leave a single value, 1000.
    const int depth = 1000;
    for (int i = 0; i < depth; ++i)
        code += QStringLiteral("01 00 00 ");
    for (int i = 0; i < depth - 1; ++i)
        code += QStringLiteral("06 ");
    const ExpressionProgram deep = program(code, {1}, 0);
    QCOMPARE(run(deep, {}).value, double(depth));

    // C7 is 199, the last of the 200 locals. The program stores 5 there, loads it back and adds
    // the untouched local 198, giving 5 + 0. The third program loads 199 without a store and must
    // see 0, not the 5 from the earlier runs.
    const ExpressionProgram locals = program("01 00 00 1D C7 00 1C C7 00 1C C6 00 06", {5}, 200);
    QCOMPARE(run(locals, {}).value, 5.0);
    QCOMPARE(run(locals, {}).value, 5.0);
    const ExpressionProgram unwritten = program("1C C7 00", {}, 200);
    QCOMPARE(run(unwritten, {}).value, 0.0);
}

QTEST_GUILESS_MAIN(TestBytecodeMachine)
#include "tst_bytecodemachine.moc"
