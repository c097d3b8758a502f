/*
 * Compiles source text and compares the bytes, constants, local count and state slot counts with
 * worked-out expectations. Bytes are written as hex, with operands low byte first and jump targets
 * counted from the start of the code. Operands are emitted before the operator that uses them, so
 * the byte strings read in evaluation order. The last two tests cover the size limits and the
 * records that initialiseState builds from the slot counts and resetStateRecords clears.
 */
#include "expressioncompiler.h"
#include "expressiontestsupport.h"

#include <QtTest>

#include <stdexcept>

namespace {

// Returns the message of the std::exception that compileText throws, or an empty string when the
// source compiles.
QString compileError(const std::string &source, const std::vector<std::string> &names = {})
{
    try {
        compileText(source, names);
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

QList<double> constantsOf(const ExpressionProgram &program)
{
    return QList<double>(program.constants.begin(), program.constants.end());
}

} // namespace

class TestExpressionCompiler : public QObject
{
    Q_OBJECT

private slots:
    void code_data();
    void code();
    void statefulSlots_data();
    void statefulSlots();
    void errors_data();
    void errors();
    void inputSlots();
    void limitsAreRefused();
    void stateFollowsTheCounts();
};

void TestExpressionCompiler::code_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<double>>("constants");
    QTest::addColumn<int>("localCount");

    const double pi = 3.141592653589793;
    // code() declares x, a and b in that order, so they are inputs 0, 1 and 2 in the bytes below.
    QTest::newRow("input") << "x"
                           << "02 00 00" << QList<double>{} << 0;
    QTest::newRow("no folding") << "1 + 2"
                                << "01 00 00 01 01 00 06" << QList<double>{1, 2} << 0;
    QTest::newRow("negative literal") << "-5"
                                      << "01 00 00 0C" << QList<double>{5} << 0;
    QTest::newRow("not") << "!a"
                         << "02 01 00 0D" << QList<double>{} << 0;
    // The bytes show the grouping: b * a / b is worked from the left, a ^ b (0B) is ready before
    // the remainder (0A) is taken, and the subtraction (07) comes last.
    QTest::newRow("each operator") << "a - b * a / b % a ^ b"
                                   << "02 01 00 02 02 00 02 01 00 08 02 02 00 09 02 01 00 02 02 00 0B 0A 07"
                                   << QList<double>{} << 0;
    // Relational operators bind tighter than equality, so != (11) is emitted last, after a == b
    // and the whole <= and >= chain.
    QTest::newRow("comparisons") << "a == b != (a < b) <= (a > b) >= b"
                                 << "02 01 00 02 02 00 10 02 01 00 02 02 00 12 02 01 00 02 02 00 14 13 02 02 00 15 11"
                                 << QList<double>{} << 0;
    // The conditional jump (17) leaves the condition on the stack, so both branches open with a
    // pop (18). A false condition jumps to offset 17 (hex 11), the pop before 3. The true branch
    // ends with a jump to 21 (hex 15), the end of the code.
    QTest::newRow("ternary") << "x > 1 ? 2 : 3"
                             << "02 00 00 01 00 00 14 17 11 00 18 01 01 00 16 15 00 18 01 02 00"
                             << QList<double>{1, 2, 3} << 0;
    QTest::newRow("nested ternary") << "a ? b : x ? 1 : 2"
                                    << "02 01 00 17 0D 00 18 02 02 00 16 1F 00 18 02 00 00 17 1B 00 18 01 00 00 16 "
                                       "1F 00 18 01 01 00"
                                    << QList<double>{1, 2} << 0;
    // The result is an operand rather than 0 or 1: a false a jumps to the end at offset 10 and
    // remains as the value; otherwise it is popped and b takes its place.
    QTest::newRow("and") << "a and b"
                         << "02 01 00 17 0A 00 18 02 02 00" << QList<double>{} << 0;
    // Built from the same conditional jump: a false a goes to offset 9, where it is popped in
    // favour of b, while a true a reaches the plain jump to 13 (hex 0D) and stays as the result.
    QTest::newRow("or") << "a or b"
                        << "02 01 00 17 09 00 16 0D 00 18 02 02 00" << QList<double>{} << 0;
    QTest::newRow("let") << "let y = x * 2; y + y"
                         << "02 00 00 01 00 00 08 1D 00 00 1C 00 00 1C 00 00 06" << QList<double>{2} << 1;
    // The new q gets local 1 and becomes visible after its value is compiled, so the q on the
    // right still loads local 0.
    QTest::newRow("let reads the outer binding")
        << "let q = 1; let q = q + 1; q"
        << "01 00 00 1D 00 00 1C 00 00 01 01 00 06 1D 01 00 1C 01 00" << QList<double>{1, 1} << 2;
    QTest::newRow("let slots are not reused")
        << "(let p = 1; p) + (let r = 2; r)"
        << "01 00 00 1D 00 00 1C 00 00 01 01 00 1D 01 00 1C 01 00 06" << QList<double>{1, 2} << 2;
    QTest::newRow("inner let hides outer")
        << "let p = 1; (let p = 2; p) + p"
        << "01 00 00 1D 00 00 01 01 00 1D 01 00 1C 01 00 1C 00 00 06" << QList<double>{1, 2} << 2;
    QTest::newRow("reserved names") << "timeDelta + totalTime + previousResult"
                                    << "03 04 06 05 06" << QList<double>{} << 0;
    // Equal constants are not merged: PI twice, then E, true and 1 make five entries.
    QTest::newRow("each constant its own entry") << "PI + PI + E + true + 1"
                                                 << "01 00 00 01 01 00 06 01 02 00 06 01 03 00 06 01 04 00 06"
                                                 << QList<double>{pi, pi, 2.718281828459045, 1, 1} << 0;
    QTest::newRow("let hides a reserved name") << "let timeDelta = 5; timeDelta"
                                               << "01 00 00 1D 00 00 1C 00 00" << QList<double>{5} << 1;
    QTest::newRow("pure call") << "math.Hypot(x, 2)"
                               << "02 00 00 01 00 00 19 07 00 02" << QList<double>{2} << 0;
    // The operands are id 37 (hex 25), a two-byte state slot and the argument count. The pure and
    // timed calls around this row carry no slot.
    QTest::newRow("stateful call") << "filter.LowPass(x, 2)"
                                   << "02 00 00 01 00 00 1A 25 00 00 00 02" << QList<double>{2} << 0;
    QTest::newRow("timed call") << "gen.Square(1, 2, 3, 0.5)"
                                << "01 00 00 01 01 00 01 02 00 01 03 00 1B 43 00 04" << QList<double>{1, 2, 3, 0.5}
                                << 0;
}

void TestExpressionCompiler::code()
{
    QFETCH(QString, source);
    QFETCH(QString, code);
    QFETCH(QList<double>, constants);
    QFETCH(int, localCount);
    const ExpressionProgram program = compileText(source.toStdString(), {"x", "a", "b"});
    QCOMPARE(codeHex(program.code), code);
    QCOMPARE(constantsOf(program), constants);
    QCOMPARE(int(program.localCount), localCount);
}

void TestExpressionCompiler::statefulSlots_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("counts");

    // The index is the state kind: LowPass, id 37, has kind 6, both integrators share 15,
    // Previous, id 41, has 10 and EdgeCount, id 53, has 21.
    QList<int> none(int(stateKindCount), 0);
    QList<int> lowPassTwice = none;
    lowPassTwice[6] = 2;
    QList<int> integrators = none;
    integrators[15] = 2;
    QList<int> mixed = none;
    mixed[10] = 1;
    mixed[21] = 1;

    QTest::newRow("none") << "math.Sin(x)"
                          << "02 00 00 19 00 00 01" << none;
    // A call takes its slot after its arguments are compiled, so the inner call gets slot 0 and
    // the outer one slot 1.
    QTest::newRow("inner call first") << "filter.LowPass(filter.LowPass(x, 1), 2)"
                                      << "02 00 00 01 00 00 1A 25 00 00 00 02 01 01 00 1A 25 00 01 00 02"
                                      << lowPassTwice;
    QTest::newRow("integrators share a kind")
        << "calc.Integrate(x, x, x, x) + calc.IntegrateClamped(x, x, x, x, x, x)"
        << "02 00 00 02 00 00 02 00 00 02 00 00 1A 2E 00 00 00 04 02 00 00 02 00 00 02 00 00 02 00 00 02 00 00 02 "
           "00 00 1A 2F 00 01 00 06 06"
        << integrators;
    // Slots are numbered within each kind, so both calls here use slot 0.
    QTest::newRow("kinds count apart") << "filter.Previous(x) + calc.EdgeCount(x, 0)"
                                       << "02 00 00 1A 29 00 00 00 01 02 00 00 01 00 00 1A 35 00 00 00 02 06" << mixed;
}

void TestExpressionCompiler::statefulSlots()
{
    QFETCH(QString, source);
    QFETCH(QString, code);
    QFETCH(QList<int>, counts);
    const ExpressionProgram program = compileText(source.toStdString(), {"x"});
    QCOMPARE(codeHex(program.code), code);
    QCOMPARE(QList<int>(program.stateSlotCounts.begin(), program.stateSlotCounts.end()), counts);
}

void TestExpressionCompiler::errors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");

    // Names are resolved in the order code is emitted, so the message names the first unknown one
    // from the left.
    QTest::newRow("first unknown name") << "foo + bar"
                                        << "unknown variable 'foo'";
    QTest::newRow("let out of scope") << "(let t = 1; t) + t"
                                      << "unknown variable 't'";
    QTest::newRow("own name in its value") << "let u = u; u"
                                           << "unknown variable 'u'";
    QTest::newRow("argument before call") << "math.Min(nope, x)"
                                          << "unknown variable 'nope'";
    QTest::newRow("condition before branches") << "c ? d : e"
                                               << "unknown variable 'c'";
}

void TestExpressionCompiler::errors()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    QCOMPARE(compileError(source.toStdString(), {"x"}), message);
}

void TestExpressionCompiler::inputSlots()
{
    // A repeated name keeps its first slot; an input named PI cannot be read by name.
    const ExpressionProgram program = compileText("x + y + PI", {"x", "y", "x", "PI", ""});
    QCOMPARE(codeHex(program.code), QStringLiteral("02 00 00 02 01 00 06 01 00 00 06"));
    QCOMPARE(program.inputSlots.size(), size_t(4));
    QCOMPARE(program.inputSlots.at("x"), uint16_t(0));
    QCOMPARE(program.inputSlots.at("PI"), uint16_t(3));
    QCOMPARE(program.inputSlots.at(""), uint16_t(4));
}

void TestExpressionCompiler::limitsAreRefused()
{
    // A sum of 16,384 literals fills 65,535 bytes exactly; one more term passes the 16-bit limit.
    const std::string fits = "1" + QString("+1").repeated(16383).toStdString();
    QCOMPARE(compileText(fits).code.size(), size_t(65535));
    QCOMPARE(compileError("1" + QString("+1").repeated(16384).toStdString()),
             QStringLiteral("expression too long: compiled code exceeds 65535 bytes"));

    // The limit applies to the list before duplicates collapse: 65536 copies of one name are
    // refused, 65535 are accepted.
    const std::vector<std::string> tooManyNames(65536, "n");
    QCOMPARE(compileError("1", tooManyNames), QStringLiteral("too many input variables (at most 65535)"));
    QVERIFY(compileError("n", std::vector<std::string>(65535, "n")).isEmpty());

    ExpressionCompiler compiler({});
    QCOMPARE(compiler.allocateStateSlot(37), uint16_t(0));
    // 30 and 54 are the ids just outside the stateful range of 31 to 53, so they have no state
    // kind to allocate from.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, compiler.allocateStateSlot(30));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, compiler.allocateStateSlot(54));
}

void TestExpressionCompiler::stateFollowsTheCounts()
{
    const ExpressionProgram program = compileText(
        "filter.MovingAverage(x, 3) + filter.MovingAverage(x, 2) + calc.EdgeCount(x, 0) + filter.Schmitt(x, 1, 2)",
        {"x"});
    ExpressionState state = ExpressionCompiler::initialiseState(program);
    QCOMPARE(state.stateSlotCounts, program.stateSlotCounts);
    QCOMPARE(std::get<1>(state.records).size(), size_t(2));
    QCOMPARE(std::get<21>(state.records).size(), size_t(1));
    QCOMPARE(std::get<4>(state.records).size(), size_t(1));
    QCOMPARE(std::get<0>(state.records).size(), size_t(0));

    // This reference points into the record vector and is read again after the reset, so
    // resetStateRecords has to clear records in place. Replacing the vector's storage would leave
    // the reference dangling.
    WindowRecord &window = std::get<1>(state.records)[1];
    window.buffer = {1.0, 2.0};
    window.capacity = 2;
    window.count = 2;
    window.head = 1;
    std::get<21>(state.records)[0] = EdgeCountRecord{3.0, 1.0, true};
    std::get<4>(state.records)[0].on = 1;
    QVERIFY(stateRecord<1>(state, 1) == &window);
    // The two MovingAverage calls own slots 0 and 1; slot 2 yields null instead of a pointer past
    // the end.
    QVERIFY(stateRecord<1>(state, 2) == nullptr);

    ExpressionCompiler::resetStateRecords(state);
    QCOMPARE(std::get<1>(state.records).size(), size_t(2));
    QVERIFY(window.buffer.empty());
    QCOMPARE(window.capacity + window.count + window.head, 0);
    QCOMPARE(std::get<21>(state.records)[0].count, 0.0);
    QVERIFY(!std::get<21>(state.records)[0].initialised);
    QCOMPARE(std::get<4>(state.records)[0].on, 0);
}

QTEST_GUILESS_MAIN(TestExpressionCompiler)
#include "tst_expressioncompiler.moc"
