/*
 * Feeds small serialized configurations and generated logs to PellarisMathsEvaluator and checks
 * compilation, ordering, change tracking and the computed series. Expr rows become protobuf bytes
 * through mathBytes, setMathConfig compiles them and marks outputs dirty, and computeMathChannels
 * evaluates them against an opened fixture log. Its last argument is the set of required outputs:
 * null computes everything, while a set limits the work to those outputs, what they read, and
 * shown outputs that went stale. Its second argument hands back the series from the previous run
 * so that unchanged ones can be reused.
 */
#include "analysisfixtures.h"
#include "fixturelog.h"
#include "logchannelregistry.h"
#include "logfile.h"
#include "pellarismathsevaluator.h"

#include "pellaristablesevaluator.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <initializer_list>

namespace {

// One variable of an expression: the name used in the source text and the channel it reads. With
// derivative set, the slope is available under the name prefixed with d, so an input t also gives
// dt.
struct Input
{
    const char *name;
    KavoriId::Raw channel;
    bool derivative = false;
};

// A row of a test configuration, kept an aggregate so that trailing members can be left out; the
// defaults are continuous evaluation with no event and no reset. The inputs list refers to a
// temporary array, so a row has to be consumed in the expression that writes it, as mathBytes
// does.
struct Expr
{
    const char *name;
    KavoriId::Raw output;
    const char *source;
    std::initializer_list<Input> inputs = {};
    api::MathsEvaluationMode mode = api::ContinuousEvaluation;
    KavoriId::Raw eventId = 0;
    KavoriId::Raw resetId = 0;
};

api::MathExpression makeExpression(const Expr &e)
{
    api::MathExpression m;
    m.set_name(e.name);
    m.set_outputchannelid(e.output);
    m.set_expression(e.source);
    m.set_evaluationmode(e.mode);
    m.set_evaluationeventid(e.eventId);
    m.set_totaltimereseteventid(e.resetId);
    for (const Input &in : e.inputs) {
        api::MathVariable *v = m.add_inputs();
        v->set_name(in.name);
        v->set_channelid(in.channel);
        v->set_generatederivative(in.derivative);
    }
    return m;
}

// One group per list.
QByteArray mathBytes(std::initializer_list<std::initializer_list<Expr>> groups)
{
    api::Math math;
    for (const auto &group : groups) {
        api::MathExpressionGroup *g = math.add_groups();
        for (const Expr &e : group)
            *g->add_expressions() = makeExpression(e);
    }
    // The size is passed on explicitly because serialized protobuf may contain zero bytes, at
    // which a conversion from a plain char pointer would stop.
    const std::string bytes = math.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Returns a list rather than a set because the position matters: definitions are kept in the order
// in which they can be evaluated, inputs first.
QList<KavoriId::Raw> definitionOrder(const PellarisMathsEvaluator &evaluator)
{
    QList<KavoriId::Raw> ids;
    for (const MathDefinition &d : evaluator.definitions())
        ids.append(d.outputChannelId.raw());
    return ids;
}

QSet<KavoriId> ids(std::initializer_list<KavoriId::Raw> raws)
{
    QSet<KavoriId> set;
    for (KavoriId::Raw r : raws)
        set.insert(KavoriId(r));
    return set;
}

using Points = QList<std::pair<double, double>>;

Points points(const QList<ChannelSeriesPoint> &series)
{
    Points out;
    for (const ChannelSeriesPoint &p : series)
        out.append({p.x, p.y});
    return out;
}

constexpr KavoriId::Raw rpm = 101;
constexpr KavoriId::Raw tps = 102;
constexpr KavoriId::Raw lapEvent = 0x20000000 | 7;
constexpr KavoriId::Raw unlogged = 999;

// rpm every 10 ms from 1 s, a sparse tps, an event channel and a declared constant.
FixtureLog sampleLog()
{
    FixtureLog log;
    // The value carries the index, which makes results easy to trace: sample 25 lies at 1.25 s
    // with the value 1025, and sample 100 at 2.0 s with 1100. The x values are in microseconds.
    for (int i = 0; i <= 100; ++i)
        log.channels[rpm].append({1'000'000.0 + i * 10'000.0, 1000.0 + i});
    log.channels[tps] = {{1'000'000.0, 0.0}, {1'500'000.0, 50.0}, {2'000'000.0, 100.0}};
    // Two events share 1.2 s, so that event evaluation can show that one time yields one point.
    log.channels[lapEvent] = {{1'200'000.0, 1.0}, {1'200'000.0, 1.0}, {1'600'000.0, 1.0}};
    log.constants.insert(KavoriId(500), 42.0);
    return log;
}

} // namespace

class TestPellarisMathsEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compilationTable();
    void dependencyOrder();
    void intakeSkipsUnchangedAndUnparseable();
    void changeDetection_data();
    void changeDetection();
    void constantOverrides();
    void inputResolution_data();
    void inputResolution();
    void continuousEvaluation();
    void totalTimeAndReset();
    void derivativeInputs();
    void eventEvaluation();
    void defaultGridAndNaNGaps();
    void seriesLookup_data();
    void seriesLookup();
    void demandMode();
    void twoLogsRecomputeAfterEdit();
    void tablesBeforeAndAfterMaths();
    void announcementKeepsTheRegistrysDescription();
    void registryRefreshRecompilesAndMarksAllDirty();
    void heldChannelsAreNotInterpolated();

private:
    // Outlives the logs opened in it, since the tests hold those in local pointers; QTemporaryDir
    // deletes the directory when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestPellarisMathsEvaluator::initTestCase()
{
    QVERIFY(turnOnEvaluatorChatter());
}

void TestPellarisMathsEvaluator::compilationTable()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    // Output 0 gets neither a message nor a definition. onLoop is not part of a loop itself but
    // reads from one, and is reported in the same way. A source that fails to compile does not
    // spread like that: readsBad reads channel 2 and still compiles.
    QVERIFY(evaluator.setMathConfig(mathBytes({
        {{"ok", 1, "x * 2", {{" x ", rpm}}},
         {"bad", 2, "x +", {{"x", rpm}}},
         {"none", 0, "1"},
         {"loopA", 3, "b", {{"b", 4}}},
         {"loopB", 4, "a", {{"a", 3}}},
         {"onLoop", 5, "a", {{"a", 3}}},
         {"self", 6, "s + 1", {{"s", 6}}},
         {"readsBad", 7, "x", {{"x", 2}}}},
        {{"dupEarly", 8, "1"}, {"dupLate", 8, "2"}},
    })));

    const QMap<KavoriId::Raw, QString> messages = evaluator.compileMessages();
    QCOMPARE(messages.keys(), (QList<KavoriId::Raw>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(messages[1], QStringLiteral("Compile OK"));
    QVERIFY(messages[2].startsWith(QStringLiteral("unexpected token")));
    QCOMPARE(messages[3], QStringLiteral("Circular dependency involving loopA"));
    QCOMPARE(messages[4], QStringLiteral("Circular dependency involving loopB"));
    QCOMPARE(messages[5], QStringLiteral("Circular dependency involving onLoop"));
    QCOMPARE(messages[6], QStringLiteral("Circular dependency involving self"));
    QCOMPARE(messages[7], QStringLiteral("Compile OK"));
    QCOMPARE(messages[8], QStringLiteral("Compile OK"));

    // Output 2 failed to compile, 3 to 6 are on or behind a cycle, and of the two definitions for
    // 8 the later one stays. The messages above cover the rejected outputs too, so the two results
    // differ on purpose.
    QCOMPARE(definitionOrder(evaluator), (QList<KavoriId::Raw>{1, 7, 8}));
    const MathDefinition &ok = evaluator.definitions().front();
    // Slot names are trimmed, while the input keeps its name as configured, spaces included. The
    // dx slot exists although this input asks for no derivative.
    QCOMPARE(ok.slotNames, (std::vector<std::string>{"x", "dx"}));
    QCOMPARE(ok.slotValues.size(), size_t(2));
    QCOMPARE(ok.inputs.front().name, QStringLiteral(" x "));
    QCOMPARE(evaluator.definitions().back().expression.name(), std::string("dupLate"));
    QCOMPARE(evaluator.configuredMathOutputIds(), ids({1, 2, 3, 4, 5, 6, 7, 8}));

    // The dropped duplicate leaves one fingerprint per channel: an equal configuration in other
    // bytes marks nothing.
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"dupEarly", 8, "1"}, {"dupLate", 8, "2"}}})));
    // The extra empty group changes the bytes, so the call is not skipped as unchanged and has to
    // compare definitions. Had the dropped dupEarly left a fingerprint behind, output 8 would show
    // up as changed here.
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"dupEarly", 8, "1"}, {"dupLate", 8, "2"}}, {}})));
    QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());

    // Alone, a definition reading its own output is still a cycle.
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"self", 6, "s + 1", {{"s", 6}}}}})));
    QVERIFY(evaluator.definitions().empty());
    QCOMPARE(evaluator.compileMessages()[6], QStringLiteral("Circular dependency involving self"));
}

void TestPellarisMathsEvaluator::dependencyOrder()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"A", 1, "b", {{"b", 2}}},
        {"B", 2, "1"},
        {"C", 3, "a", {{"a", 1}}},
        {"D", 4, "c + a", {{"c", 3}, {"a", 1}}},
        {"E", 5, "2"},
    }})));
    // B and E read no other output and come first, in configured order. A waits for B, C for A,
    // and D for both C and A, which gives 2, 5, 1, 3, 4.
    QCOMPARE(definitionOrder(evaluator), (QList<KavoriId::Raw>{2, 5, 1, 3, 4}));
    // The inputs are followed to the end: 4 reads 3 and 1, 3 reads 1, and 1 reads 2. Output 5 is
    // not reached.
    QCOMPARE(evaluator.withMathInputs(ids({4})), ids({4, 3, 1, 2}));
}

void TestPellarisMathsEvaluator::intakeSkipsUnchangedAndUnparseable()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QTest::ignoreMessage(QtDebugMsg, "setMathConfig: config unchanged, skip recompile");
    // A new evaluator treats empty bytes as its current configuration. The expected message
    // matters as well, because ignoreMessage fails the test if it does not appear.
    QVERIFY(!evaluator.setMathConfig(QByteArray()));

    const QByteArray bytes = mathBytes({{{"A", 1, "1"}}});
    QVERIFY(evaluator.setMathConfig(bytes));
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1}));
    QVERIFY(!evaluator.setMathConfig(bytes));

    QTest::ignoreMessage(QtWarningMsg, "failed to parse math config ( 3 bytes)");
    // A parse failure leaves both the definitions and the remembered bytes alone, so passing the
    // old bytes again afterwards still counts as unchanged.
    QVERIFY(!evaluator.setMathConfig(QByteArray("\xff\xff\xff", 3)));
    QCOMPARE(definitionOrder(evaluator), (QList<KavoriId::Raw>{1}));
    QVERIFY(!evaluator.setMathConfig(bytes));
    // Empty bytes after a real configuration are a change, and they remove its definitions.
    QVERIFY(evaluator.setMathConfig(QByteArray()));
    QVERIFY(evaluator.definitions().empty());
}

void TestPellarisMathsEvaluator::changeDetection_data()
{
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QSet<KavoriId>>("dirty");

    // Base: X, Y reads X, Z reads Y, W alone.
    QTest::newRow("source of X: X and its chain") << mathBytes(
        {{{"X", 1, "r * 3", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2}}}, {"W", 4, "1"}}})
                                                  << ids({1, 2, 3});
    // The name takes part in the comparison, so a rename marks the output even though its values
    // stay the same.
    QTest::newRow("rename W") << mathBytes(
        {{{"X", 1, "r * 2", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2}}}, {"W2", 4, "1"}}})
                              << ids({4});
    // X and Y are untouched and nothing reads Z, so the change stops at Z itself.
    QTest::newRow("derivative flag of Z") << mathBytes(
        {{{"X", 1, "r * 2", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2, true}}}, {"W", 4, "1"}}})
                                          << ids({3});
    QTest::newRow("mode of W") << mathBytes({{{"X", 1, "r * 2", {{"r", rpm}}},
                                              {"Y", 2, "x", {{"x", 1}}},
                                              {"Z", 3, "y", {{"y", 2}}},
                                              {"W", 4, "1", {}, api::EventEvaluation, lapEvent}}})
                               << ids({4});
    // Order and grouping are not compared. The bytes differ, so setMathConfig still returns true,
    // but no output becomes dirty.
    QTest::newRow("groups reordered") << mathBytes(
        {{{"W", 4, "1"}}, {{"X", 1, "r * 2", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2}}}}})
                                      << QSet<KavoriId>();
    // A removed output is not listed as dirty; just the new one is.
    QTest::newRow("W removed, new V") << mathBytes(
        {{{"X", 1, "r * 2", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2}}}, {"V", 5, "1"}}})
                                      << ids({5});
}

void TestPellarisMathsEvaluator::changeDetection()
{
    QFETCH(QByteArray, next);
    QFETCH(QSet<KavoriId>, dirty);
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes(
        {{{"X", 1, "r * 2", {{"r", rpm}}}, {"Y", 2, "x", {{"x", 1}}}, {"Z", 3, "y", {{"y", 2}}}, {"W", 4, "1"}}})));
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2, 3, 4}));
    QVERIFY(evaluator.setMathConfig(next));
    // Nothing was computed in between, yet the four outputs marked by the first call are not
    // carried over: an accepted configuration replaces the dirty set with its own changes.
    QCOMPARE(evaluator.dirtyMathOutputIds(), dirty);
    QCOMPARE(evaluator.definitionBytes().size(), qsizetype(evaluator.definitions().size()));
}

void TestPellarisMathsEvaluator::constantOverrides()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"A", 1, "1"}, {"B", 2, "2"}}})));
    // Computes all outputs once, which empties the dirty set, so that the next check sees just the
    // effect of the call before it.
    auto settle = [&] {
        std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
        evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
        QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());
    };
    settle();

    // Id 0 is not accepted as an override. The calls after it clear or replace overrides that do
    // not exist, and none of them may mark an output.
    evaluator.setConstantOverride(KavoriId(0), 1.0);
    QVERIFY(evaluator.constantOverrides().isEmpty());
    evaluator.clearConstantOverride(KavoriId(rpm));
    evaluator.clearAllConstantOverrides();
    evaluator.setConstantOverrides({});
    QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());

    evaluator.setConstantOverride(KavoriId(rpm), 5.0);
    // A and B read no channel at all and are still marked: a changed override makes all outputs
    // dirty, not just those that read the channel.
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2}));
    settle();
    evaluator.setConstantOverride(KavoriId(rpm), 5.0);
    evaluator.setConstantOverrides({{KavoriId(rpm), 5.0}});
    QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());

    const double nan = std::nan("");
    evaluator.setConstantOverride(KavoriId(tps), nan);
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2}));
    settle();
    // NaN does not equal itself, so a plain comparison would see a change in every repeat. Setting
    // the same NaN again, singly or as part of the whole map, must count as no change.
    evaluator.setConstantOverride(KavoriId(tps), nan);
    evaluator.setConstantOverrides({{KavoriId(rpm), 5.0}, {KavoriId(tps), nan}});
    QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());

    evaluator.clearConstantOverride(KavoriId(tps));
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2}));
    settle();
    evaluator.clearAllConstantOverrides();
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2}));
    QVERIFY(evaluator.constantOverrides().isEmpty());
}

void TestPellarisMathsEvaluator::inputResolution_data()
{
    QTest::addColumn<KavoriId::Raw>("channel");
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("synthetic");
    QTest::addColumn<Points>("expected");

    // An override has no samples of its own, so the output gets two points, at the start and the
    // end of the log, instead of the three samples of tps.
    QTest::newRow("override beats log") << tps << true << false << Points{{1'000'000.0, 7.0}, {2'000'000.0, 7.0}};
    QTest::newRow("synthetic beats log") << tps << false << true << Points{{1'000'000.0, 3.0}, {2'000'000.0, 3.0}};
    QTest::newRow("logged") << tps << false << false
                            << Points{{1'000'000.0, 0.0}, {1'500'000.0, 50.0}, {2'000'000.0, 100.0}};
    QTest::newRow("log constant") << KavoriId::Raw(500) << false << false
                                  << Points{{1'000'000.0, 42.0}, {2'000'000.0, 42.0}};
    // An empty expectation means that the output is absent from the result, not that it is present
    // with an empty series.
    QTest::newRow("missing everywhere") << unlogged << false << false << Points{};
}

void TestPellarisMathsEvaluator::inputResolution()
{
    QFETCH(KavoriId::Raw, channel);
    QFETCH(bool, override);
    QFETCH(bool, synthetic);
    QFETCH(Points, expected);

    // S is a maths output at the input's id, computed earlier in the same run.
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    // S is given an input it multiplies by zero, because an expression without inputs would run on
    // the default grid of 10 ms steps. Reading the constant gives S two points, both 3 + 42 * 0 =
    // 3, and out takes its times from them.
    const QByteArray config = synthetic
        ? mathBytes({{{"S", channel, "3 + c * 0", {{"c", 500}}}, {"out", 1, "v", {{"v", channel}}}}})
        : mathBytes({{{"out", 1, "v", {{"v", channel}}}}});
    QVERIFY(evaluator.setMathConfig(config));
    if (override)
        evaluator.setConstantOverride(KavoriId(channel), 7.0);
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    QVERIFY(log);
    if (expected.isEmpty()) {
        QTest::ignoreMessage(QtDebugMsg,
                             "eval skipped for \"out\" - input channel 999 not in log "
                             "and not available as synthetic data");
    }
    QSet<KavoriId> changed;
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, &changed, nullptr);
    QCOMPARE(points(result.value(KavoriId(1))), expected);
    QCOMPARE(result.contains(KavoriId(1)), !expected.isEmpty());
    // Also holds for the skipped output: it has no series in the result but is still reported as
    // changed.
    QVERIFY(changed.contains(KavoriId(1)));
}

void TestPellarisMathsEvaluator::continuousEvaluation()
{
    // The grid follows rpm (the most samples); tps is interpolated between its samples.
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"sum", 1, "r + t", {{"r", rpm}, {"t", tps}}},
        {"double", 2, "s * 2", {{"s", 1}}},
        {"constOnly", 3, "c", {{"c", 500}}},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
    const QList<ChannelSeriesPoint> sum = result.value(KavoriId(1));
    QCOMPARE(sum.size(), 101);
    QCOMPARE(sum.at(0).y, 1000.0);
    QCOMPARE(sum.at(25).x, 1'250'000.0);
    // Index 25 is 1.25 s, halfway between the tps samples 0 at 1.0 s and 50 at 1.5 s, so tps
    // counts as 25 there and rpm as 1025.
    QCOMPARE(sum.at(25).y, 1025.0 + 25.0);
    QCOMPARE(sum.at(100).y, 1100.0 + 100.0);
    // Reads the sum computed earlier in the same run, which works because definitions are
    // evaluated in dependency order.
    QCOMPARE(result.value(KavoriId(2)).at(25).y, 2 * 1050.0);
    QCOMPARE(points(result.value(KavoriId(3))), (Points{{1'000'000.0, 42.0}, {2'000'000.0, 42.0}}));
}

void TestPellarisMathsEvaluator::totalTimeAndReset()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"time", 1, "totalTime", {{"t", tps}}, api::ContinuousEvaluation, 0, lapEvent},
        {"delta", 2, "timeDelta + previousResult", {{"t", tps}}},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
    // tps times 1.0, 1.5, 2.0 s; resets at 1.2 and 1.6 s act at the next grid time.
    QCOMPARE(points(result.value(KavoriId(1))), (Points{{1'000'000.0, 0.0}, {1'500'000.0, 0.0}, {2'000'000.0, 0.0}}));
    // timeDelta is in seconds although x is in microseconds. It is 0 at the first time, as is
    // previousResult, so the sums run 0, 0 + 0.5 and 0.5 + 0.5.
    QCOMPARE(points(result.value(KavoriId(2))), (Points{{1'000'000.0, 0.0}, {1'500'000.0, 0.5}, {2'000'000.0, 1.0}}));

    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"time", 1, "totalTime", {{"r", rpm}}, api::ContinuousEvaluation, 0, lapEvent},
    }})));
    const QList<ChannelSeriesPoint> time =
        evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr).value(KavoriId(1));
    QVERIFY(std::abs(time.at(19).y - 18 * 0.01) < 1e-9); // the step into a time counts from the next one
    QCOMPARE(time.at(20).y, 0.0);
    // The reset at 1.2 s makes index 20 zero, and the step into index 20 shows up at index 21.
    // Index 59 has therefore counted 59 - 20 = 39 steps, whereas index 19, counted from the start
    // of the log, shows 18. Adding up 0.01 rounds, hence the tolerance; the values right after a
    // reset are exact.
    QVERIFY(std::abs(time.at(59).y - 39 * 0.01) < 1e-9);
    QCOMPARE(time.at(60).y, 0.0);
}

void TestPellarisMathsEvaluator::derivativeInputs()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"slope", 1, "dt", {{"t", tps, true}}},
        {"noDerivative", 2, "dt", {{"t", tps}}},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
    // tps rises by 50 in 0.5 s, a slope of 100 per second. The first point has no earlier one to
    // compare with and gets 0.
    QCOMPARE(points(result.value(KavoriId(1))),
             (Points{{1'000'000.0, 0.0}, {1'500'000.0, 100.0}, {2'000'000.0, 100.0}}));
    // Using dt without asking for the derivative compiles, but its value stays 0.
    QCOMPARE(points(result.value(KavoriId(2))), (Points{{1'000'000.0, 0.0}, {1'500'000.0, 0.0}, {2'000'000.0, 0.0}}));
}

void TestPellarisMathsEvaluator::eventEvaluation()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    // In event mode timeDelta is 0.01 s, not the 0.4 s between the events. atLap gives 20 + 0 +
    // 0.01 = 20.01 at the first event and, with a totalTime of 0.01, 60 + 10 + 0.01 = 70.01 at the
    // second. The slope uses the same step: (60 - 20) / 0.01 = 4000.
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"atLap", 1, "t + totalTime * 1000 + timeDelta", {{"t", tps}}, api::EventEvaluation, lapEvent},
        {"slope", 2, "dt", {{"t", tps, true}}, api::EventEvaluation, lapEvent},
        {"noEvent", 3, "1", {}, api::EventEvaluation, 0},
        {"missingEvent", 4, "1", {}, api::EventEvaluation, 0x20000000 | 99},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    QSet<KavoriId> changed;
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, &changed, nullptr);
    // Events at 1.2 s (twice, one time) and 1.6 s; tps is 20 and 60 there.
    QCOMPARE(points(result.value(KavoriId(1))), (Points{{1'200'000.0, 20.01}, {1'600'000.0, 70.01}}));
    QCOMPARE(points(result.value(KavoriId(2))), (Points{{1'200'000.0, 0.0}, {1'600'000.0, 4000.0}}));
    QVERIFY(!result.contains(KavoriId(3)));
    QVERIFY(!result.contains(KavoriId(4)));
    // Outputs without a usable event produce no series but still count as changed.
    QCOMPARE(changed, ids({1, 2, 3, 4}));
}

void TestPellarisMathsEvaluator::defaultGridAndNaNGaps()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"clock", 1, "totalTime"},
        {"gaps", 2, "r > 1050 ? 0/0 : r", {{"r", rpm}}},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
    const QList<ChannelSeriesPoint> clock = result.value(KavoriId(1));
    // Without inputs the expression runs on the default grid, which steps 10 ms from the start of
    // the log and leaves out its end: 1.00 s to 1.99 s makes 100 points.
    QCOMPARE(clock.size(), 100);
    QCOMPARE(clock.front().x, 1'000'000.0);
    QCOMPARE(clock.back().x, 1'990'000.0);
    // From index 51 on, r is above 1050 and the result is NaN, which leaves no point in the
    // series. Indexes 0 to 50 remain, ending at 1.5 s.
    QCOMPARE(result.value(KavoriId(2)).size(), 51);
    QCOMPARE(result.value(KavoriId(2)).back().x, 1'500'000.0);

    // A bogus end time must not allocate a grid for days of log.
    FixtureLog bogus;
    // At 10 ms steps this span would need 1e15 / 1e4 = 1e11 points.
    bogus.channels[rpm] = {{0.0, 1.0}, {1e15, 2.0}};
    std::unique_ptr<LogFile> bogusLog = openFixtureLog(bogus, m_dir);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("default time grid cut at 10000000 points"));
    QCOMPARE(defaultTimeGrid(bogusLog.get()).size(), qsizetype(PellarisMathsEvaluator::maxDefaultGridPoints));
    QVERIFY(defaultTimeGrid(nullptr).isEmpty());
}

void TestPellarisMathsEvaluator::seriesLookup_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("interpolate");
    QTest::addColumn<double>("expected");

    QTest::newRow("before first") << 0.0 << true << 10.0;
    QTest::newRow("after last") << 99.0 << true << 30.0;
    QTest::newRow("between, interpolated") << 15.0 << true << 15.0;
    QTest::newRow("between, held") << 15.0 << false << 10.0;
    QTest::newRow("on a point") << 20.0 << true << 20.0;
    QTest::newRow("backwards after cursor moved") << 11.0 << false << 10.0;
}

void TestPellarisMathsEvaluator::seriesLookup()
{
    QFETCH(double, x);
    QFETCH(bool, interpolate);
    QFETCH(double, expected);
    const QList<ChannelSeriesPoint> series{{10, 10}, {20, 20}, {30, 30}};
    int cursor = 1;
    // This first lookup runs at 25 with the same cursor, so rows with a smaller x, such as 11, ask
    // for an earlier place afterwards. The cursor must not keep them from being found.
    QCOMPARE(seriesValueAt(series, cursor, 25.0, interpolate), interpolate ? 25.0 : 20.0);
    QCOMPARE(seriesValueAt(series, cursor, x, interpolate), expected);
    // An empty series has no value to hold, so the answer is NaN rather than 0.
    QVERIFY(std::isnan(seriesValueAt({}, cursor, x, interpolate)));
    // The span from 5 to 5 has no width to divide by, so 3 is returned instead of a NaN or
    // infinite slope.
    QCOMPARE(linearInterpolate(5, 5, 3, 9, 7), 3.0);
}

void TestPellarisMathsEvaluator::demandMode()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"B", 2, "r", {{"r", rpm}}},
        {"A", 1, "b + 1", {{"b", 2}}},
        {"U", 3, "7"},
        {"V", 4, "8"},
    }})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    QSet<KavoriId> changed;
    const QSet<KavoriId> requiredA = ids({1});
    ChannelSeriesMap shown = evaluator.computeMathChannels(log.get(), {}, &changed, &requiredA);
    // B is not required itself but is computed because A reads it. U and V stay dirty until a
    // later run needs them.
    QCOMPARE(changed, ids({1, 2}));
    QCOMPARE(QSet<KavoriId>(shown.keyBegin(), shown.keyEnd()), ids({1, 2}));
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({3, 4}));

    const QSet<KavoriId> requiredU = ids({3});
    // The earlier result is handed back in, so the series of A and B are kept in the new map
    // without being reported as changed.
    shown = evaluator.computeMathChannels(log.get(), shown, &changed, &requiredU);
    QCOMPARE(changed, ids({3}));
    QCOMPARE(QSet<KavoriId>(shown.keyBegin(), shown.keyEnd()), ids({1, 2, 3}));
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({4}));

    // A shown output whose definition changed is recomputed though nothing requires it.
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"B", 2, "r * 2", {{"r", rpm}}},
        {"A", 1, "b + 1", {{"b", 2}}},
        {"U", 3, "7"},
        {"V", 4, "8"},
    }})));
    // An empty set is not the same as a null pointer: it requires nothing, while null would
    // compute V as well.
    const QSet<KavoriId> none;
    shown = evaluator.computeMathChannels(log.get(), shown, &changed, &none);
    QCOMPARE(changed, ids({1, 2}));
    // rpm starts at 1000, so the edited B gives 2000 and A 2001. V is still missing from the
    // result because no run has required it.
    QCOMPARE(shown.value(KavoriId(1)).front().y, 2001.0);
    QCOMPARE(QSet<KavoriId>(shown.keyBegin(), shown.keyEnd()), ids({1, 2, 3}));
}

void TestPellarisMathsEvaluator::twoLogsRecomputeAfterEdit()
{
    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    const QByteArray first = mathBytes({{{"A", 1, "r", {{"r", rpm}}}, {"B", 2, "a + 1", {{"a", 1}}}, {"C", 3, "5"}}});
    QVERIFY(evaluator.setMathConfig(first));
    std::unique_ptr<LogFile> logOne = openFixtureLog(sampleLog(), m_dir);
    std::unique_ptr<LogFile> logTwo = openFixtureLog(sampleLog(), m_dir);
    const QSet<KavoriId> required = ids({1, 2, 3});
    QSet<KavoriId> changed;
    ChannelSeriesMap one = evaluator.computeMathChannels(logOne.get(), {}, &changed, &required);
    ChannelSeriesMap two = evaluator.computeMathChannels(logTwo.get(), {}, &changed, &required);
    // The second log reports all three outputs although the first run had already computed them:
    // what is up to date is tracked per log.
    QCOMPARE(changed, ids({1, 2, 3}));

    // An unchanged configuration recomputes neither log.
    QVERIFY(!evaluator.setMathConfig(first));
    one = evaluator.computeMathChannels(logOne.get(), one, &changed, &required);
    QVERIFY(changed.isEmpty());
    two = evaluator.computeMathChannels(logTwo.get(), two, &changed, &required);
    QVERIFY(changed.isEmpty());
    QVERIFY(evaluator.staleMathOutputIds(logTwo.get(), two).isEmpty());

    // An edit reaches both logs, whichever computes first.
    QVERIFY(evaluator.setMathConfig(
        mathBytes({{{"A", 1, "r * 10", {{"r", rpm}}}, {"B", 2, "a + 1", {{"a", 1}}}, {"C", 3, "5"}}})));
    one = evaluator.computeMathChannels(logOne.get(), one, &changed, &required);
    QCOMPARE(changed, ids({1, 2}));
    // Computing the first log must not settle the edit for the second, whose shown series still
    // come from the old source of A. C did not change and is not stale.
    QCOMPARE(evaluator.staleMathOutputIds(logTwo.get(), two), ids({1, 2}));
    two = evaluator.computeMathChannels(logTwo.get(), two, &changed, &required);
    QCOMPARE(changed, ids({1, 2}));
    // The first rpm sample is 1000, so A is 1000 * 10 and B adds 1.
    QCOMPARE(two.value(KavoriId(2)).front().y, 10001.0);

    // A series the log did not get from this evaluator is not reused for it.
    ChannelSeriesMap foreign = two;
    // Just the series of C is replaced, so A and B are reused and the following run reports output
    // 3 alone.
    foreign[KavoriId(3)] = {{0.0, 1.0}};
    two = evaluator.computeMathChannels(logTwo.get(), foreign, &changed, &required);
    QCOMPARE(changed, ids({3}));
}

void TestPellarisMathsEvaluator::tablesBeforeAndAfterMaths()
{
    // A column-only table whose value is its axis value minus 1000.
    const auto minus1000 = [](const char *name, KavoriId::Raw output, KavoriId::Raw axis) {
        api::TableChannel channel;
        channel.set_name(name);
        channel.set_outputchannelid(output);
        api::Table *table = channel.mutable_table();
        // Looking up between the headers 1000 and 1100 interpolates between the cells 0 and 100,
        // so an axis value of 1010 gives 10.
        table->add_columnheaders(1000);
        table->add_columnheaders(1100);
        table->add_rowheaders(0);
        api::TableRow *row = table->add_rows();
        row->add_columns(0);
        row->add_columns(100);
        table->set_columnchannelid(axis);
        return channel;
    };
    constexpr KavoriId::Raw fromLog = 0x10000601;
    constexpr KavoriId::Raw fromMaths = 0x10000602;
    api::TableChannels tables;
    *tables.add_tablechannels() = minus1000("fromLog", fromLog, rpm);
    *tables.add_tablechannels() = minus1000("fromMaths", fromMaths, 2);
    const std::string tableBytes = tables.SerializeAsString();

    PellarisMathsEvaluator evaluator(nullptr, nullptr);
    QVERIFY(evaluator.tablesEvaluator());
    QVERIFY(evaluator.setTableConfig(QByteArray(tableBytes.data(), qsizetype(tableBytes.size()))));
    // The two tables need opposite orders. fromLog reads a logged channel and has to be ready
    // before readsTable uses it, while fromMaths reads output 2 and can be computed only after M.
    // One run must serve both.
    QVERIFY(evaluator.setMathConfig(mathBytes({{
        {"readsTable", 1, "t + 1", {{"t", fromLog}}},
        {"M", 2, "r", {{"r", rpm}}},
    }})));
    // The walk passes from a table into maths and on to the logged channel, which is part of the
    // returned set.
    QCOMPARE(evaluator.withMathInputs(ids({fromMaths})), ids({fromMaths, 2, rpm}));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    QSet<KavoriId> changed;
    const ChannelSeriesMap result = evaluator.computeMathChannels(log.get(), {}, &changed, nullptr);
    // At index 10 rpm is 1010, so fromLog is 10 and readsTable adds 1. fromMaths reaches the same
    // 10 by way of M.
    QCOMPARE(result.value(KavoriId(1)).at(10).y, 11.0);
    QCOMPARE(result.value(KavoriId(fromMaths)).at(10).y, 10.0);
    QCOMPARE(changed, ids({1, 2, fromLog, fromMaths}));
    QVERIFY(evaluator.dirtyTableOutputIds().isEmpty());
}

void TestPellarisMathsEvaluator::announcementKeepsTheRegistrysDescription()
{
    LogChannelRegistry registry;
    ChannelProperties known;
    known.name = QStringLiteral("Known");
    // Output 1 is described before the configuration arrives, and that name must survive over the
    // expression's own name A. Output 2 is new to the registry and takes the name B; broken does
    // not compile and is not announced.
    registry.setMathOutputChannels({{known, KavoriId(1)}});
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"A", 1, "1"}, {"B", 2, "2"}, {"broken", 3, "1 +"}}})));
    QCOMPARE(registry.mathOutputIds(), (QList<KavoriId>{KavoriId(1), KavoriId(2)}));
    QCOMPARE(registry.channelProperties().value(KavoriId(1)).name, QStringLiteral("Known"));
    QCOMPARE(registry.channelProperties().value(KavoriId(2)).name, QStringLiteral("B"));
}

void TestPellarisMathsEvaluator::registryRefreshRecompilesAndMarksAllDirty()
{
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"A", 1, "r", {{"r", rpm}}}, {"B", 2, "2"}}})));
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const ChannelSeriesMap shown = evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr);
    QVERIFY(evaluator.dirtyMathOutputIds().isEmpty());
    QVERIFY(evaluator.staleMathOutputIds(log.get(), shown).isEmpty());

    // The configuration bytes stay the same, yet a refresh makes all outputs dirty and the series
    // already shown for this log stale. The checks follow without running an event loop, so the
    // evaluator has to react during the emit.
    emit registry.channelsRefreshedFromFile();
    QCOMPARE(evaluator.dirtyMathOutputIds(), ids({1, 2}));
    QCOMPARE(evaluator.staleMathOutputIds(log.get(), shown), ids({1, 2}));
    QCOMPARE(definitionOrder(evaluator), (QList<KavoriId::Raw>{1, 2}));
}

void TestPellarisMathsEvaluator::heldChannelsAreNotInterpolated()
{
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    QVERIFY(evaluator.setMathConfig(mathBytes({{{"sum", 1, "r + t", {{"r", rpm}, {"t", tps}}}}})));
    ChannelProperties held;
    held.interpolate = false;
    // The flag is turned off after the configuration was set, and the computation below must still
    // respect it.
    registry.setMathOutputChannels({{held, KavoriId(tps)}});
    QVERIFY(!registry.channelProperties().value(KavoriId(tps)).interpolate);
    std::unique_ptr<LogFile> log = openFixtureLog(sampleLog(), m_dir);
    const QList<ChannelSeriesPoint> sum =
        evaluator.computeMathChannels(log.get(), {}, nullptr, nullptr).value(KavoriId(1));
    // At 1.25 s the last tps sample is the 0 from 1.0 s, which is held; interpolation would add
    // 25. Index 50 falls exactly on the sample at 1.5 s, so its 50 is the same either way.
    QCOMPARE(sum.at(25).y, 1025.0);
    QCOMPARE(sum.at(50).y, 1050.0 + 50.0);
}

QTEST_GUILESS_MAIN(TestPellarisMathsEvaluator)
#include "tst_pellarismathsevaluator.moc"
