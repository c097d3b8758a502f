/*
 * Runs the expression engine's stateful builtins over whole sample sequences and compares each
 * result with hand-worked lists, values at chosen times, or a slow model that rescans the window.
 * Sequences go through runSequence, which feeds samples in order to one state and carries the
 * previous result and the running time from call to call. Methods ending in _data fill a table,
 * and the method of the same base name runs once per row, fetching columns by name and type.
 * Generated inputs start from fixed seeds, so a failure at a given sample can be repeated.
 */
#include "expressionengine.h"
#include "expressiontestsupport.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Serves both as an input and as an expected result in the tables below.
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

// Runs `source` over a sequence the way the maths evaluator does: the first sample has timeDelta
// 0, every later one `step`; totalTime is the sum of the steps before the sample. Inputs x and y
// take the values of the lists (y is 0 when its list is shorter).
QList<double> runSequence(const QString &source, double step, const QList<double> &xs, const QList<double> &ys,
                          ExpressionEngine *reuse = nullptr, ExprStateHandle *state = nullptr)
{
    // With `reuse` this engine stays idle and `source` is not compiled here: the caller must
    // already have compiled it with the inputs x and y in that order, because two values are
    // passed per sample.
    ExpressionEngine own;
    ExpressionEngine &engine = reuse ? *reuse : own;
    if (!reuse) {
        std::string error;
        if (!engine.compileExpressionProgram(source.toStdString(), {"x", "y"}, error)) {
            qWarning() << error.c_str();
            // The empty list differs in length from what callers expect, so a source that does not
            // compile fails the test at its size check.
            return {};
        }
    }
    // A state passed in keeps its records when the run ends and stays the caller's to destroy; one
    // made here is destroyed before returning, while its engine still exists.
    ExprStateHandle *runState = state ? state : engine.createExpressionState();
    QList<double> results;
    // The clock and the previous result restart on each call, even when the state carries on from
    // an earlier run.
    double totalTime = 0.0;
    double previousResult = 0.0;
    for (qsizetype i = 0; i < xs.size(); ++i) {
        // The clock advances after the evaluation, so with step 0.1 four samples see total times
        // 0, 0, 0.1 and 0.2. The first two share time 0 and differ only in timeDelta.
        const double timeDelta = i == 0 ? 0.0 : step;
        const std::vector<double> inputs{xs[i], i < ys.size() ? ys[i] : 0.0};
        previousResult = engine.evaluateExpressionProgram(runState, inputs, timeDelta, totalTime, previousResult);
        results.append(previousResult);
        totalTime += timeDelta;
    }
    if (!state)
        engine.destroyExpressionState(runState);
    return results;
}

QByteArray describe(const QList<double> &values)
{
    QByteArray text;
    for (double v : values)
        text += describeDouble(v) + ' ';
    return text;
}

// Lengths are compared first, so a run cut short fails instead of matching on a common prefix or
// reading past the end.
bool sameSequence(const QList<double> &a, const QList<double> &b, int ulps)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!withinUlps(a[i], b[i], ulps))
            return false;
    return true;
}

// The window builtins as they were defined before they kept running summaries: every sample
// rescans cells 0 to count - 1 of a ring that restarts at cell 0 whenever n changes.
enum class WindowBuiltin {
    Average,
    Median,
    Min,
    Max
};

// Serves as the reference for windowsMatchARescan: slow, but with no summary that could drift.
// `ns` gives n for each sample, its last entry holding for any samples beyond it, so it must not
// be empty.
QList<double> rescanWindows(WindowBuiltin builtin, const QList<double> &xs, const QList<double> &ns)
{
    std::vector<double> buffer;
    int capacity = 0, count = 0, head = 0;
    QList<double> results;
    for (qsizetype i = 0; i < xs.size(); ++i) {
        const double n = ns[std::min(i, ns.size() - 1)];
        // NaN is tested first because clamp would hand it through and converting it to int is
        // undefined. The conversion truncates, so 2.9 gives 2, and 5000 gives 1024.
        const int k = std::isnan(n) ? 1 : int(std::clamp(n, 1.0, 1024.0));
        // capacity starts at 0 and k is at least 1, so the first sample always comes through here
        // and sizes the buffer before it is written.
        if (k != capacity) {
            capacity = k;
            buffer.assign(size_t(k), 0.0);
            count = head = 0;
        }
        buffer[size_t(head)] = xs[i];
        head = (head + 1) % capacity;
        // Until the ring wraps, cells 0 to count - 1 are the ones written so far; from then on
        // count stays at capacity and the whole buffer is the window.
        count = std::min(count + 1, capacity);
        // A copy, because nth_element below reorders its range, while the ring has to keep its
        // write order for the next overwrite.
        std::vector<double> cells(buffer.begin(), buffer.begin() + count);
        double result = 0.0;
        switch (builtin) {
        case WindowBuiltin::Average: {
            // The sum runs in cell order, which is arrival order until the ring wraps. Rounding
            // depends on that order, and the exact comparison of a filling window depends on the
            // rounding.
            double sum = 0.0;
            for (double c : cells)
                sum += c;
            result = sum / count;
            break;
        }
        case WindowBuiltin::Median: {
            // Puts NaN after every number and treats all NaNs as equal. Plain < would not be a
            // strict weak ordering once a NaN is present, and nth_element requires one.
            auto less = [](double a, double b) { return a < b || (b != b && a == a); };
            const auto middle = cells.begin() + count / 2;
            std::nth_element(cells.begin(), middle, cells.end(), less);
            // After the selection the cells before `middle` are the lower ones, unsorted, so the
            // lower middle value is their maximum. For 5, 1, 3, 8 the element at index 2 is 5 and
            // the maximum before it is 3, giving 4.
            result = count % 2 ? *middle : (*std::max_element(cells.begin(), middle, less) + *middle) / 2.0;
            break;
        }
        case WindowBuiltin::Min:
        case WindowBuiltin::Max:
            // Comparisons with NaN are false, so a NaN in cell 0 stays the result while one in a
            // later cell is passed over. Between 0.0 and -0.0 neither is smaller, so the one in
            // the lower cell is kept.
            result = cells[0];
            for (double c : cells)
                if (builtin == WindowBuiltin::Max ? c > result : c < result)
                    result = c;
            break;
        }
        results.append(result);
    }
    return results;
}

// Sequences that stress the running summaries: wide ranges, signs, zeros of both signs, NaNs of
// different bits, infinities.
QList<double> windowInput(const QString &kind, int length)
{
    const double negativeNan = -std::numeric_limits<double>::quiet_NaN();
    const double payloadNan = std::bit_cast<double>(uint64_t(0x7FF800000000BEEFull));
    QList<double> xs;
    // Must not be zero: the shift and xor steps below would then yield zero for ever. Each call
    // starts here again, so every kind is drawn from the same series of seeds.
    uint32_t seed = 2463534242u;
    for (int i = 0; i < length; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Lies in the range from 0 up to but not including 1.
        const double unit = double(seed % 1000003) / 1000003.0;
        // A kind that matches no branch keeps this zero for every sample, so the names must agree
        // exactly with the list in windowsMatchARescan_data.
        double v = 0.0;
        // The later kinds are hard on a sum that adds the new sample and subtracts the old. Once
        // infinity is in such a sum, subtracting it gives NaN; in "steps", levels of 0, 1e12 and
        // 2e12 change every 50 samples, and rounding from a high level can outlast it when only
        // values below 1 remain.
        if (kind == "positive")
            v = 1000.0 + 9000.0 * unit;
        else if (kind == "mixed signs")
            v = (unit - 0.5) * 1e6;
        else if (kind == "magnitudes")
            v = std::ldexp(unit, int(seed % 80) - 40);
        else if (kind == "signed zeros")
            v = std::array<double, 5>{0.0, -0.0, 1.0, -1.0, 0.0}[seed % 5];
        else if (kind == "negative zeros")
            v = seed % 3 == 0 ? -0.0 : -double(seed % 7);
        else if (kind == "nans")
            v = seed % 4 == 0 ? std::array<double, 3>{qnan, negativeNan, payloadNan}[seed % 3] : unit;
        else if (kind == "one nan")
            v = seed % 5 == 0 ? qnan : std::floor(unit * 10.0);
        else if (kind == "infinities")
            v = seed % 37 == 0 ? (seed % 2 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity() : unit;
        else if (kind == "constant")
            v = 0.1;
        else if (kind == "steps")
            v = double((i / 50) % 3) * 1e12 + unit;
        xs.append(v);
    }
    return xs;
}

} // namespace

// Qt Test finds its test functions among the private slots, so a new test has to be declared there
// to run at all.
class TestStatefulBuiltins : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void timed_data();
    void timed();
    void callSitesKeepTheirOwnRecords();
    void resetStartsAfresh();
    void medianMatchesASortedWindow();
    void windowsMatchARescan_data();
    void windowsMatchARescan();
};

void TestStatefulBuiltins::sequences_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<QList<double>>("expected");

    // The values are streamed in the order the columns were added above; a change to one needs the
    // same change to the other.
    auto row = [](const char *name, const char *source, double step, QList<double> xs, QList<double> ys,
                  QList<double> expected) { QTest::newRow(name) << source << step << xs << ys << expected; };

    // With nothing remembered yet, the first sample returns its own input.
    row("previous", "filter.Previous(x)", 0.1, {1, 2, 3}, {}, {1, 1, 2});
    row("exponential", "filter.Exponential(x, 0.5)", 0.1, {4, 0, 0}, {}, {4, 2, 1});
    // Alpha is held between 0.001 and 0.999: a step from 0 to 1000 gives 999 for alpha 5 and, in
    // the next row, 1 for alpha 0.
    row("exponential alpha above range", "filter.Exponential(x, 5)", 0.1, {0, 1000}, {}, {0, 999});
    row("exponential alpha below range", "filter.Exponential(x, 0)", 0.1, {0, 1000}, {}, {0, 1});
    // The NaN of the second sample enters the record, so the third stays NaN although its alpha is
    // valid again.
    row("exponential NaN alpha", "filter.Exponential(x, y)", 0.1, {1, 2, 3}, {0.5, qnan, 0.5}, {1, qnan, qnan});
    // The weight is step / (tau + step) = 0.1 / 0.4 = 0.25, so 0 moves to 2 and then by a quarter
    // of the remaining 6 to 3.5.
    row("exponential tau", "filter.ExponentialTau(x, 0.3)", 0.1, {0, 8, 8}, {}, {0, 2, 3.5});
    // The fourth result has lost the 3: (6 + 9 + 12) / 3 = 9. In the fifth, n drops to 2, which
    // empties the window and leaves 20 alone.
    row("moving average", "filter.MovingAverage(x, y)", 0.1, {3, 6, 9, 12, 20}, {3, 3, 3, 3, 2}, {3, 4.5, 6, 9, 20});
    row("moving average n 0", "filter.MovingAverage(x, 0)", 0.1, {3, 6}, {}, {3, 6});
    row("moving average n negative", "filter.MovingAverage(x, -5)", 0.1, {3, 6}, {}, {3, 6});
    row("moving average n NaN", "filter.MovingAverage(x, 0/0)", 0.1, {3, 6}, {}, {3, 6});
    row("moving average n 5000", "filter.MovingAverage(x, 5000)", 0.1, {3, 6}, {}, {3, 4.5});
    // This n acts like 1, while rescanWindows would clamp it to 1024, so such sizes can be tested
    // here but not against the rescan.
    row("moving average n huge", "filter.MovingAverage(x, 1e300)", 0.1, {3, 6}, {}, {3, 6});
    row("median", "filter.Median(x, 4)", 0.1, {5, 1, 3, 8, 0}, {}, {5, 3, 3, 4, 2});
    // Two cells, NaN and 1, average to NaN; with three cells NaN sorts last and the middle one is
    // 3.
    row("median NaN cell", "filter.Median(x, 3)", 0.1, {qnan, 1, 3}, {}, {qnan, qnan, 3});
    row("window min", "filter.WindowMin(x, 3)", 0.1, {5, 1, 3, 4, 6}, {}, {5, 1, 1, 1, 3});
    row("window max", "filter.WindowMax(x, 3)", 0.1, {5, 1, 3, 4, 6}, {}, {5, 5, 5, 4, 6});
    row("window min NaN later cell skipped", "filter.WindowMin(x, 3)", 0.1, {5, qnan, 3}, {}, {5, 5, 3});
    row("window max NaN in cell 0", "filter.WindowMax(x, 3)", 0.1, {qnan, 7}, {}, {qnan, qnan});
    // Turns on at 5 or above and off at 2 or below; the 3 in between keeps the earlier state.
    row("schmitt", "filter.Schmitt(x, 2, 5)", 0.1, {1, 5, 3, 2, 6}, {}, {0, 1, 1, 0, 1});
    // The last argument delays switching on and the one before it switching off. The first sample
    // adds no time, so 0.2 s is reached at the third.
    row("delayed schmitt on", "filter.DelayedSchmitt(x, 2, 5, 0.3, 0.2)", 0.1, {6, 6, 6, 6}, {}, {0, 0, 1, 1});
    row("delayed schmitt off", "filter.DelayedSchmitt(x, 2, 5, 0.2, 0)", 0.1, {6, 1, 1, 3, 1, 1}, {},
        {1, 1, 0, 0, 0, 0});
    // The NaN discards the 0.1 s gathered so far, so the count restarts and reaches 0.2 s at the
    // fifth sample.
    row("delayed schmitt NaN resets timer", "filter.DelayedSchmitt(x, 2, 5, 0.3, 0.2)", 0.1, {6, 6, qnan, 6, 6, 6}, {},
        {0, 0, 0, 0, 1, 1});
    // The limits are per second, 10 upwards and 5 downwards: 0.1 s allows a rise of 1 or a fall of
    // 0.5.
    row("rate of change", "filter.RateOfChange(x, 10, 5)", 0.1, {0, 100, 100, -100}, {}, {0, 1, 2, 1.5});
    row("rate of change zero step uses 10 ms", "filter.RateOfChange(x, 10, 5)", 0.0, {0, 100}, {}, {0, 0.1});
    row("low pass", "filter.LowPass(x, 1)", 0.1, {0, 1}, {}, {0, 0.1 / (1 / (2 * M_PI) + 0.1)});
    row("deadband", "filter.Deadband(x, 2)", 0.1, {0, 1, 3, 4}, {}, {0, 0, 3, 3});
    row("ramp", "filter.Ramp(x, 10)", 0.1, {0, 5, 5, -5}, {}, {0, 1, 2, 1});
    row("ramp zero step uses 10 ms", "filter.Ramp(x, 10)", 0.0, {0, 5}, {}, {0, 0.1});
    row("peak hold", "filter.PeakHold(x, 10)", 0.1, {5, 2, 2, 9}, {}, {5, 4, 3, 9});
    // The first sample passes x although y is 0; after that x gets through only where y is
    // non-zero.
    row("hold while", "filter.HoldWhile(y, x)", 0.1, {1, 2, 3, 4}, {0, 1, 0, 0}, {1, 2, 2, 2});
    // Each sample adds x * 0.5 whatever the step. The NaN in the last argument gives 7 in place of
    // an addition, and the next sample goes on from there to 8.
    row("integrate", "calc.Integrate(x, 0.5, 7, y)", 0.1, {2, 2, 2, 2}, {1, 1, qnan, 1}, {1, 2, 7, 8});
    row("integrate clamped", "calc.IntegrateClamped(x, 1, 0, -1, 2, 1)", 0.1, {1, 1, 1, -9}, {}, {1, 2, 2, -1});
    // When the bounds are crossed the lower one wins, so both samples give 10.
    row("integrate clamped min above max", "calc.IntegrateClamped(x, 1, 0, 10, 0, 1)", 0.1, {1, -50}, {}, {10, 10});
    row("differentiate", "calc.Differentiate(x)", 0.5, {1, 2, 4}, {}, {0, 2, 4});
    row("differentiate zero step", "calc.Differentiate(x)", 0.0, {1, 2}, {}, {0, 0});
    row("differentiate NaN step", "calc.Differentiate(x)", qnan, {1, 2}, {}, {0, qnan});
    row("timer NaN step adds nothing", "calc.Timer(1, 0)", qnan, {0, 0}, {}, {0, 0});
    // In the fourth sample x asks the timer to run while y resets it, and the reset wins.
    row("timer", "calc.Timer(x, y)", 0.25, {1, 1, 0, 1, 1}, {0, 0, 0, 1, 0}, {0, 0.25, 0.25, 0, 0.25});
    row("latch", "calc.Latch(x, y, x > 5)", 0.1, {1, 2, 3, 9}, {0, 1, 0, 1}, {1, 2, 2, 9});
    row("latch reset forgets", "calc.Latch(x, y, x > 5)", 0.1, {1, 2, 7}, {0, 1, 0}, {1, 2, 7});
    row("rising", "calc.Rising(x)", 0.1, {0, 1, 1, 0, 1}, {}, {0, 1, 0, 0, 1});
    row("rising first sample", "calc.Rising(x)", 0.1, {1}, {}, {1});
    row("falling", "calc.Falling(x)", 0.1, {1, 0, 0 / 1.0, qnan}, {}, {0, 1, 0, 0});
    // The last sample has a rising edge and a reset together. The reset is applied first and the
    // edge then counted, so the result is 1 and not 0.
    row("edge count", "calc.EdgeCount(x, y)", 0.1, {0, 1, 0, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 1}, {0, 1, 1, 2, 2, 2, 1});
    row("distance delta", "util.DistanceDelta(x)", 0.5, {10, 10}, {}, {0, 5});
    // These literals pin the generator's output. The first two are equal because both samples run
    // at total time 0.
    row("noise golden", "gen.Noise(1, 0, 7)", 0.1, {0, 0, 0, 0}, {},
        {0.16051124342729128, 0.16051124342729128, 0.3116402307785209, -0.2791188664918577});
    row("noise negative seed", "gen.Noise(1, 0, -3)", 0.1, {0, 0, 0, 0}, {},
        {-0.3241577328471834, -0.3241577328471834, 0.42743191715037265, -0.1921231400203246});
    row("noise amplitude offset", "gen.Noise(2, 10, 7)", 0.1, {0}, {}, {10.321022486854583});
}

void TestStatefulBuiltins::sequences()
{
    QFETCH(QString, source);
    QFETCH(double, step);
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    QFETCH(QList<double>, expected);
    const QList<double> results = runSequence(source, step, xs, ys);
    QVERIFY2(sameSequence(results, expected, 2), describe(results) + "!= " + describe(expected));
}

void TestStatefulBuiltins::timed_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("timeDelta");
    QTest::addColumn<double>("totalTime");
    QTest::addColumn<double>("expected");

    // The default timeDelta is for rows whose result rests on the total time alone.
    auto row = [](const char *source, double t, double expected, double timeDelta = 0.01) {
        // The time is part of the name because one source appears at several times, and the rows
        // would otherwise share a name.
        QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(source).arg(t)))
            << source << timeDelta << t << expected;
    };
    row("gen.Sine(0.25, 2, 1)", 1, 3);
    row("gen.Sine(0, 2, 1)", 7, 1);
    row("gen.Cosine(0.5, 2, 1)", 1, -1);
    row("gen.Square(1, 2, 1)", 0.25, 3);
    row("gen.Square(1, 2, 1)", 0.75, 1);
    // A duty of 0 still leaves a sliver of the period high: high at 0.0005, low at 0.002. A duty
    // of 7 is still high at 0.9985.
    row("gen.Square(1, 2, 1, 0)", 0.0005, 3);
    row("gen.Square(1, 2, 1, 0)", 0.002, 1);
    row("gen.Square(1, 2, 1, 0/0)", 0.002, 1);
    row("gen.Square(1, 2, 1, 7)", 0.9985, 3);
    row("gen.Square(0, 2, 1)", 0.75, 3);
    row("gen.Square(-1, 2, 1)", 0.75, 3);
    row("gen.Square(0/0, 2, 1)", 0.25, 1);
    row("gen.Triangle(1, 1, 0)", 0.25, 0.5);
    row("gen.Triangle(1, 1, 0)", 0.5, 1);
    row("gen.Triangle(1, 1, 0)", 0.75, 0.5);
    row("gen.Sawtooth(2, 4, 1)", 0.375, 4);
    // The switch includes its own moment: just at time 2 the value is already 7. A NaN switch time
    // never arrives, so 5 remains.
    row("gen.Step(2, 5, 7)", 1.5, 5);
    row("gen.Step(2, 5, 7)", 2, 7);
    row("gen.Step(0/0, 5, 7)", 2, 5);
    row("gen.Pulse(1, 2, 1, 0.25)", 1.125, 3);
    row("gen.Pulse(1, 2, 1, 0.25)", 1.5, 1);
    row("gen.Pulse(0, 2, 1, 0.25)", 3, 3);
    row("gen.Ramp(2, -1, 3)", 1, 2);
    row("gen.Ramp(2, -1, 3)", 5, 3);
    row("gen.Ramp(-2, -1, 3)", 5, -1);
    row("gen.Ramp(2, 10, 0)", 1, 10);
    row("gen.Chirp(1, 1, 4, 2)", 0.125, 2 * std::sin(0.125 * 2 * M_PI));
    row("gen.Chirp(0, 2, 2, 1)", 1, std::sin(0.5 * 2 * M_PI));
    // The sweep from 0 to 2 over 2 s covers 2 cycles, and the third second at a steady 2 per
    // second adds 2 more.
    row("gen.Chirp(0, 2, 2, 1)", 3, std::sin((2 + 2) * 2 * M_PI));
    row("gen.Chirp(0, 1, 0, 1)", 0.25, 1);
    row("util.DistanceDelta(10)", 3, 2.5, 0.25);
    row("gen.Noise(1, 0, 7)", 0.2, -0.2791188664918577, 0.1);
    row("gen.Noise(1, 0, 7)", 0, 0.16051124342729128, 0.0);
}

void TestStatefulBuiltins::timed()
{
    QFETCH(QString, source);
    QFETCH(double, timeDelta);
    QFETCH(double, totalTime);
    QFETCH(double, expected);
    ExpressionEngine engine;
    std::string error;
    QVERIFY2(engine.compileExpressionProgram(source.toStdString(), {}, error), error.c_str());
    ExprStateHandle *state = engine.createExpressionState();
    const double value = engine.evaluateExpressionProgram(state, {}, timeDelta, totalTime, 0.0);
    // Destroyed before the check, because QVERIFY2 returns from the function when it fails.
    engine.destroyExpressionState(state);
    // An absolute bound suits the sines, where a result near zero can be many units in the last
    // place off. A NaN value fails, since the comparison is then false.
    QVERIFY2(std::fabs(value - expected) <= 1e-9, describeDouble(value) + " != " + describeDouble(expected));
}

// For the third sample the remembered inputs are 2 and 8, so the first sum is 2 * 100 + 8 = 208.
void TestStatefulBuiltins::callSitesKeepTheirOwnRecords()
{
    // Two call sites of one builtin filter apart, and a call that a jump skips keeps its record.
    QCOMPARE(runSequence("filter.Previous(x) * 100 + filter.Previous(y)", 0.1, {1, 2, 3}, {7, 8, 9}),
             (QList<double>{107, 107, 208}));
    // y skips the call at the second and third samples, so the fourth returns 1, the x of the last
    // sample that ran it, and not 3.
    QCOMPARE(runSequence("y ? filter.Previous(x) : -1", 0.1, {1, 2, 3, 4}, {1, 0, 0, 1}),
             (QList<double>{1, -1, -1, 1}));
}

void TestStatefulBuiltins::resetStartsAfresh()
{
    ExpressionEngine engine;
    std::string error;
    const QString source =
        "filter.MovingAverage(x, 3) + calc.EdgeCount(x > 1, 0) + filter.DelayedSchmitt(x, 0, 1, 0, 0.1)";
    QVERIFY2(engine.compileExpressionProgram(source.toStdString(), {"x", "y"}, error), error.c_str());
    ExprStateHandle *state = engine.createExpressionState();
    const QList<double> xs{3, 0, 9, 6};
    const QList<double> first = runSequence(source, 0.1, xs, {}, &engine, state);
    // The second run has to differ, or the check after the reset would prove nothing. The window
    // still holds 0, 9 and 6, so its first average is (9 + 6 + 3) / 3 = 6, where a fresh one gives
    // 3.
    QCOMPARE(runSequence(source, 0.1, xs, {}, &engine, state) == first, false);
    engine.resetExpressionState(state);
    QCOMPARE(runSequence(source, 0.1, xs, {}, &engine, state), first);
    engine.destroyExpressionState(state);
}

void TestStatefulBuiltins::medianMatchesASortedWindow()
{
    // The selection must give what a full sort of the window gives, through refills and wrap-round.
    QList<double> xs;
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        xs.append(double(seed % 1000) / 10.0);
    }
    for (int n : {1, 2, 7, 64}) {
        const QList<double> results = runSequence(QStringLiteral("filter.Median(x, %1)").arg(n), 0.1, xs, {});
        QCOMPARE(results.size(), xs.size());
        for (qsizetype i = 0; i < xs.size(); ++i) {
            // The last n samples up to i, or all of them while fewer exist: for n = 7, sample 3
            // takes 4 values from index 0 and sample 10 takes 7 from index 4.
            QList<double> window = xs.mid(std::max<qsizetype>(0, i - n + 1), std::min<qsizetype>(i + 1, n));
            std::sort(window.begin(), window.end());
            const qsizetype c = window.size();
            const double expected = c % 2 ? window[c / 2] : (window[c / 2 - 1] + window[c / 2]) / 2.0;
            QCOMPARE(results[i], expected);
        }
    }
}

void TestStatefulBuiltins::windowsMatchARescan_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<double>>("ns");
    QTest::addColumn<int>("length");

    const QStringList kinds{"positive", "mixed signs", "magnitudes", "signed zeros", "negative zeros",
                            "nans",     "one nan",     "infinities", "constant",     "steps"};
    // Each entry of a list holds for 300 samples and the last one for the rest. In "n changes" n
    // is 40 up to sample 1499, 7 up to 2399 and 300 for the final 200, too few to fill that
    // window.
    const QList<std::pair<const char *, QList<double>>> windows{
        {"n 1", {1}},
        {"n 2", {2}},
        {"n 3", {3}},
        {"n 16", {16}},
        {"n 17", {17}},
        {"n 100", {100}},
        {"n 1024", {1024}},
        {"n longer than the log", {5000}},
        {"n changes", {40, 40, 40, 40, 40, 7, 7, 7, 300}},
    };
    // The 2600 samples are enough for a window of 1024 to fill and then go round its ring again.
    for (const QString &kind : kinds)
        for (const auto &[name, ns] : windows)
            QTest::newRow(qPrintable(kind + ", " + name)) << kind << ns << 2600;
}

void TestStatefulBuiltins::windowsMatchARescan()
{
    QFETCH(QString, kind);
    QFETCH(QList<double>, ns);
    QFETCH(int, length);
    const QList<double> xs = windowInput(kind, length);
    // n changes every 300 samples in the last row, each change emptying the window.
    QList<double> ys;
    for (int i = 0; i < length; ++i)
        ys.append(ns[std::min<qsizetype>(i / 300, ns.size() - 1)]);

    const std::pair<WindowBuiltin, const char *> builtins[]{{WindowBuiltin::Median, "filter.Median(x, y)"},
                                                            {WindowBuiltin::Min, "filter.WindowMin(x, y)"},
                                                            {WindowBuiltin::Max, "filter.WindowMax(x, y)"},
                                                            {WindowBuiltin::Average, "filter.MovingAverage(x, y)"}};
    for (const auto &[builtin, source] : builtins) {
        const QList<double> expected = rescanWindows(builtin, xs, ys);
        const QList<double> results = runSequence(source, 0.01, xs, ys);
        // Stops here if the source did not compile, before the loop indexes an empty list.
        QCOMPARE(results.size(), expected.size());
        int filled = 0;
        for (qsizetype i = 0; i < xs.size(); ++i) {
            // Counts the samples since n last changed, this one included, and goes on past the
            // capacity; up to the capacity nothing has yet left the window.
            filled = i > 0 && ys[i] == ys[i - 1] ? filled + 1 : 1;
            const int capacity = int(std::clamp(ys[i], 1.0, 1024.0));
            // The average is exact while its window fills and wherever it is rescanned; elsewhere
            // within 1e-12 relative. Exact means the same number with the same sign of zero; which
            // NaN a window of several NaNs gives is not defined.
            const bool exact = builtin != WindowBuiltin::Average || filled <= capacity || !std::isfinite(expected[i]);
            // A non-finite value needs the exact branch, because infinity minus infinity is NaN
            // and would fail any tolerance. Where the rescan gives 0, the tolerance is 0 too, so
            // only a zero passes.
            const bool same = exact ? sameDouble(results[i], expected[i])
                                    : std::fabs(results[i] - expected[i]) <= 1e-12 * std::fabs(expected[i]);
            if (!same)
                QFAIL(qPrintable(QStringLiteral("%1 at sample %2: %3, the rescan gives %4")
                                     .arg(source)
                                     .arg(i)
                                     .arg(QString::fromLatin1(describeDouble(results[i])))
                                     .arg(QString::fromLatin1(describeDouble(expected[i])))));
        }
    }
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStatefulBuiltins)
#include "tst_statefulbuiltins.moc"
