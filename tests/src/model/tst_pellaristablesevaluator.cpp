/*
 * Checks table lookup, series sampling and the evaluator that turns configured lookup tables into
 * channel series over a log. The evaluator tests follow one path: a FixtureLog is opened as a log,
 * config() serialises table channels to bytes, setTableConfig() takes those bytes, and
 * computeTables() returns series keyed by output channel id. The helpers at the top build the
 * inputs and reduce results to plain points and id sets for comparison. Incremental tests pass the
 * map from an earlier computeTables() call back in as the previous result and read the evaluated
 * set to tell reused outputs from recomputed ones.
 */
#include "analysisfixtures.h"
#include "fixturelog.h"
#include "logfile.h"
#include "pellaristablesevaluator.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
using Cells = QList<QList<double>>;
using Points = QList<std::pair<double, double>>;

// Headers and cells are copied as given, with no check that their counts agree, so tests can build
// short rows or leave out headers on purpose. A channel id of 0 leaves that axis without a
// channel, and the evaluator then holds it at its first header.
api::Table table(const QList<double> &columnHeaders, const QList<double> &rowHeaders, const Cells &cells,
                 KavoriId::Raw rowChannel = 0, KavoriId::Raw columnChannel = 0)
{
    api::Table t;
    for (double h : columnHeaders)
        t.add_columnheaders(h);
    for (double h : rowHeaders)
        t.add_rowheaders(h);
    for (const QList<double> &row : cells) {
        api::TableRow *r = t.add_rows();
        for (double c : row)
            r->add_columns(c);
    }
    t.set_rowchannelid(rowChannel);
    t.set_columnchannelid(columnChannel);
    return t;
}

// mutable_table() also marks the table field as present, even when the assigned table is empty.
// The noTable case in invalidTables() therefore builds its message by hand to leave the field
// unset.
api::TableChannel tableChannel(const char *name, KavoriId::Raw output, const api::Table &t)
{
    api::TableChannel channel;
    channel.set_name(name);
    channel.set_outputchannelid(output);
    *channel.mutable_table() = t;
    return channel;
}

// Serialises the channels in list order. The order matters, because a table can read only the
// outputs of tables placed before it, as laterTablesSeeEarlierOutputs() checks.
QByteArray config(const QList<api::TableChannel> &channels)
{
    api::TableChannels message;
    for (const api::TableChannel &c : channels)
        *message.add_tablechannels() = c;
    const std::string bytes = message.SerializeAsString();
    // The length is passed explicitly because serialised protobuf data may contain zero bytes, and
    // a plain C string conversion would stop at the first one. The constructor copies the data, so
    // the result outlives the local string.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Callers pass result.value(id), which is an empty series when the output is absent. A missing
// output then shows up as a failed comparison with the expected points.
Points points(const QList<ChannelSeriesPoint> &series)
{
    Points out;
    for (const ChannelSeriesPoint &p : series)
        out.append({p.x, p.y});
    return out;
}

QSet<KavoriId> ids(std::initializer_list<KavoriId::Raw> raws)
{
    QSet<KavoriId> set;
    for (KavoriId::Raw r : raws)
        set.insert(KavoriId(r));
    return set;
}

constexpr KavoriId::Raw rpm = 100;
constexpr KavoriId::Raw load = 101;
constexpr KavoriId::Raw outA = 0x10000501; // user channels
constexpr KavoriId::Raw outB = 0x10000502;

// rpm at 0, 100, 200 µs; load at 50, 150.
FixtureLog twoChannelLog()
{
    FixtureLog log;
    log.channels[rpm] = {{0, 1000}, {1000, 2000}, {2000, 3000}};
    log.channels[load] = {{500, 10}, {1500, 30}};
    return log;
}

// Column axis rpm (1000 .. 3000), row axis load (10 .. 30): value = rpm / 100 + load.
api::Table rpmLoadTable()
{
    // The formula is linear in both axes, so interpolation reproduces it exactly inside the table.
    // For example rpm 2000 and load 20 give 2000 / 100 + 20 = 40, the mean of the four cells.
    return table({1000, 3000}, {10, 30}, {{20, 40}, {40, 60}}, load, rpm);
}

} // namespace

// Qt Test runs the private slots by name: initTestCase() once, init() before each test function
// and each data row, and a slot ending in _data to supply rows for its namesake. The test
// functions share only the temporary directory; each one that needs an evaluator creates its own,
// so they don't depend on running order.
class TestPellarisTablesEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lookup_data();
    void lookup();
    void sampling();
    void timeBaseFromBothAxes();
    void fallbackTimeBase();
    void fallbackTimeBaseIsCapped();
    void axisSources_data();
    void axisSources();
    void missingAxisGivesNoOutput();
    void laterTablesSeeEarlierOutputs();
    void configurationChanges();
    void incrementalReuse();
    void everyLogAndLapSeesAnEdit();
    void invalidTables();
    void axisInputs();

private:
    // Holds the opened fixture logs for the whole run and is removed when the test object is
    // destroyed. The logs are locals of the test functions, so they are gone before the directory
    // is.
    QTemporaryDir m_dir;
};

void TestPellarisTablesEvaluator::initTestCase()
{
    // Several tests expect exact debug messages through QTest::ignoreMessage(), which fails a test
    // if the message never arrives. A failure here stops the run before any of them starts.
    QVERIFY(turnOnEvaluatorChatter());
}

void TestPellarisTablesEvaluator::init()
{
    QVERIFY(m_dir.isValid());
}

void TestPellarisTablesEvaluator::lookup_data()
{
    QTest::addColumn<QList<double>>("columnHeaders");
    QTest::addColumn<QList<double>>("rowHeaders");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<double>("column");
    QTest::addColumn<double>("row");
    QTest::addColumn<double>("expected");

    const QList<double> h3{0, 10, 20};
    const Cells line{{0, 100, 400}};
    // With a single cell the position is irrelevant: column 99 and row -3 lie far from headers 5
    // and 7 and still read 42.
    QTest::newRow("single cell") << QList<double>{5} << QList<double>{7} << Cells{{42}} << 99.0 << -3.0 << 42.0;
    QTest::newRow("single cell missing") << QList<double>{5} << QList<double>{7} << Cells{{}} << 5.0 << 7.0 << 0.0;
    // Halfway between headers 10 and 20: 100 + 0.5 * (400 - 100) = 250. The cells are deliberately
    // not linear over the whole axis, so using the wrong pair of headers gives a different number.
    QTest::newRow("columns between") << h3 << QList<double>{0} << line << 15.0 << 0.0 << 250.0;
    QTest::newRow("columns on header") << h3 << QList<double>{0} << line << 10.0 << 0.0 << 100.0;
    // Positions outside the headers take the edge cell and are not extrapolated. Continuing the
    // last segment to 25 would give 550 where 400 is expected.
    QTest::newRow("columns clamped low") << h3 << QList<double>{0} << line << -5.0 << 0.0 << 0.0;
    QTest::newRow("columns clamped high") << h3 << QList<double>{0} << line << 25.0 << 0.0 << 400.0;
    // 150 lies on the line through 10 -> 100 and 0 -> 0 continued to 15, while interpolating
    // between 20 -> 400 and 10 -> 100 would give 250.
    QTest::newRow("columns descending") << QList<double>{20, 10, 0} << QList<double>{0} << Cells{{400, 100, 0}} << 15.0
                                        << 0.0 << 150.0;
    QTest::newRow("rows between") << QList<double>{0} << h3 << Cells{{0}, {100}, {400}} << 0.0 << 5.0 << 50.0;
    QTest::newRow("rows on last header") << QList<double>{0} << h3 << Cells{{0}, {100}, {400}} << 0.0 << 20.0 << 400.0;
    // Interpolates along both axes: at column 5 the two rows give 5 and 105, and halfway between
    // those rows the result is 55.
    QTest::newRow("bilinear") << QList<double>{0, 10} << QList<double>{0, 100} << Cells{{0, 10}, {100, 110}} << 5.0
                              << 50.0 << 55.0;
    QTest::newRow("bilinear clamped corner")
        << QList<double>{0, 10} << QList<double>{0, 100} << Cells{{0, 10}, {100, 110}} << 50.0 << 500.0 << 110.0;
    // The second row lacks its second cell, and the position falls exactly on that gap, so the
    // result is the 0 that stands in for a missing cell.
    QTest::newRow("bilinear short row reads 0")
        << QList<double>{0, 10} << QList<double>{0, 100} << Cells{{0, 10}, {100}} << 10.0 << 100.0 << 0.0;
    QTest::newRow("no row headers") << h3 << QList<double>{} << line << 5.0 << 0.0 << 0.0;
    // A NaN position must come out as NaN. Clamping it to a header would turn missing data into a
    // plausible cell value.
    QTest::newRow("NaN passes through") << h3 << QList<double>{0} << line << qnan << 0.0 << qnan;
}

void TestPellarisTablesEvaluator::lookup()
{
    QFETCH(QList<double>, columnHeaders);
    QFETCH(QList<double>, rowHeaders);
    QFETCH(Cells, cells);
    QFETCH(double, column);
    QFETCH(double, row);
    QFETCH(double, expected);
    const double value = tables::lookupTable(table(columnHeaders, rowHeaders, cells), column, row);
    // NaN is not equal to itself under ==, so that expectation gets its own check.
    if (std::isnan(expected))
        QVERIFY(std::isnan(value));
    else
        QCOMPARE(value, expected);
}

void TestPellarisTablesEvaluator::sampling()
{
    const QList<ChannelSeriesPoint> series{{0, 0}, {10, 100}, {20, 50}, {30, 50}};
    // The cursor is carried from one call to the next so that forward sampling need not search
    // from the start. It is only a hint: the result must depend on the time alone, also after a
    // step backwards.
    qsizetype cursor = 0;
    // Forward, then backwards (the cursor starts again), then forward from there.
    const QList<double> times{-5, 5, 10, 15, 35, 2, 25};
    // Between points the value is linear, so time 15 lies halfway from 100 to 50 and gives 75.
    // Times before the first or after the last point hold the end values.
    const QList<double> interpolated{0, 50, 100, 75, 50, 20, 50};
    // Without interpolation the latest point at or before the time counts: 5 still reads 0,
    // exactly 10 already reads 100, and 15 keeps that 100.
    const QList<double> stepped{0, 0, 100, 100, 50, 0, 50};
    for (qsizetype i = 0; i < times.size(); ++i)
        QCOMPARE(tables::sampleSeries(series, times[i], cursor, true), interpolated[i]);
    cursor = 0;
    for (qsizetype i = 0; i < times.size(); ++i)
        QCOMPARE(tables::sampleSeries(series, times[i], cursor, false), stepped[i]);
    // A cursor beyond the four points, such as one left over from a longer series, must neither
    // read out of range nor change the result. An empty series has no value to hold and gives NaN.
    cursor = 99;
    QCOMPARE(tables::sampleSeries(series, 15, cursor, true), 75.0);
    QVERIFY(std::isnan(tables::sampleSeries({}, 15, cursor, true)));
    // Out of time order: any value of the series, never a read outside it.
    const QList<ChannelSeriesPoint> unordered{{0, 1}, {qnan, 2}, {5, 3}, {2, 4}};
    cursor = 0;
    const double value = tables::sampleSeries(unordered, 3, cursor, false);
    QVERIFY(value >= 1 && value <= 4);
}

void TestPellarisTablesEvaluator::timeBaseFromBothAxes()
{
    const FixtureLog fixture = twoChannelLog();
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({tableChannel("ve", outA, rpmLoadTable())})));
    // Starts with an unrelated id to show that computeTables() replaces the contents of the set
    // and does not add to them.
    QSet<KavoriId> evaluated{KavoriId(7)};
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA}));
    // rpm and load interpolated at the union of their times: load holds 10 before 500 and 30 after 1500.
    const Points expected{{0, 20}, {500, 25}, {1000, 40}, {1500, 55}, {2000, 60}};
    QCOMPARE(points(result.value(KavoriId(outA))), expected);
}

void TestPellarisTablesEvaluator::fallbackTimeBase()
{
    FixtureLog fixture;
    fixture.channels[rpm] = {{1000, 1}, {36000, 2}};
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    PellarisTablesEvaluator evaluator;
    QVERIFY(
        evaluator.setTableConfig(config({tableChannel("fixed", outA, table({4, 8}, {2, 6}, {{11, 12}, {13, 14}}))})));
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {});
    const Points expected{{1000, 11}, {11000, 11}, {21000, 11}, {31000, 11}};
    QCOMPARE(points(result.value(KavoriId(outA))), expected);

    // A log of one instant is refused when it opens, so no table is computed over it.
    FixtureLog single;
    single.channels[rpm] = {{5000, 1}};
    QVERIFY(!openFixtureLog(single, m_dir));
}

void TestPellarisTablesEvaluator::fallbackTimeBaseIsCapped()
{
    // One time stamp far out (about 11 days) must not become a hundred million points.
    FixtureLog fixture;
    fixture.channels[rpm] = {{0, 1}, {1e12, 2}};
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({tableChannel("fixed", outA, table({4}, {2}, {{11}}))})));
    // The span of 1e12 divided by the step of 10000 gives the 100000000 points in the message, cut
    // to 10000000. The warning has to be announced before the call that emits it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("time base of 100000000 points cut to 10000000"));
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {});
    const QList<ChannelSeriesPoint> series = result.value(KavoriId(outA));
    QCOMPARE(series.size(), PellarisTablesEvaluator::maxFallbackTimeBasePoints);
    // The cut keeps the step and drops the tail: the log starts at 0, so the last of 10000000
    // points has index 9999999.
    QCOMPARE(series.last().x, 9999999.0 * PellarisTablesEvaluator::fallbackTimeStep);
}

void TestPellarisTablesEvaluator::axisSources_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("constant");
    QTest::addColumn<Points>("expected");

    // Row axis `load`; the column axis is fixed at its first header. Cells: load 10 -> 1, 30 -> 3.
    // The log always has rpm from 0 to 4000 µs, so constants span that.
    QTest::newRow("override beats all") << true << true << true << true << Points{{0, 2.5}, {4000, 2.5}};
    // The expected times are those of the available series, 1000 and 3000, so the log's sample at
    // 2000 adds nothing to the time base.
    QTest::newRow("available beats the log") << false << true << true << true << Points{{1000, 2}, {3000, 3}};
    QTest::newRow("log samples") << false << false << true << true << Points{{2000, 1}};
    QTest::newRow("log constant") << false << false << false << true << Points{{0, 1.5}, {4000, 1.5}};
}

void TestPellarisTablesEvaluator::axisSources()
{
    QFETCH(bool, override);
    QFETCH(bool, available);
    QFETCH(bool, logged);
    QFETCH(bool, constant);
    QFETCH(Points, expected);

    FixtureLog fixture;
    // Not read by the table. It fixes the span of the log, which the constant cases use for their
    // two points.
    fixture.channels[rpm] = {{0, 1}, {4000, 1}};
    if (logged)
        fixture.channels[load] = {{2000, 10}};
    if (constant)
        fixture.constants[KavoriId(load)] = 15;
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    ChannelSeriesMap availableChannels;
    if (available)
        availableChannels[KavoriId(load)] = {{1000, 20}, {3000, 30}};
    ChannelConstantOverrides overrides;
    if (override)
        overrides[KavoriId(load)] = 25;

    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({tableChannel("byLoad", outA, table({0}, {10, 30}, {{1}, {3}}, load))})));
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, availableChannels, overrides);
    QCOMPARE(points(result.value(KavoriId(outA))), expected);
}

void TestPellarisTablesEvaluator::missingAxisGivesNoOutput()
{
    const FixtureLog fixture = twoChannelLog();
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    PellarisTablesEvaluator evaluator;
    // Neither id 555 nor 556 exists in the log. One table lacks its row axis and the other its
    // column axis, since each axis is resolved separately and has its own message.
    QVERIFY(evaluator.setTableConfig(config({
        tableChannel("noRow", outA, table({0}, {0, 1}, {{1}, {2}}, 555, rpm)),
        tableChannel("noColumn", outB, table({0, 1}, {0}, {{1, 2}}, 0, 556)),
    })));
    QTest::ignoreMessage(QtDebugMsg, "eval skipped for noRow - row axis 555 has no data");
    QTest::ignoreMessage(QtDebugMsg, "eval skipped for noColumn - column axis 556 has no data");
    QSet<KavoriId> evaluated;
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {}, &evaluated);
    QVERIFY(result.isEmpty());
    // A table skipped for lack of data still counts as evaluated, so an id in this set does not
    // promise a series in the result.
    QCOMPARE(evaluated, ids({outA, outB}));
    QTest::ignoreMessage(QtDebugMsg, "compute skipped - no log file");
    QVERIFY(evaluator.computeTables(nullptr, nullptr, {}, {}).isEmpty());
}

void TestPellarisTablesEvaluator::laterTablesSeeEarlierOutputs()
{
    const FixtureLog fixture = twoChannelLog();
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    // The second table doubles the first one's output along its row axis.
    const api::TableChannel first = tableChannel("first", outA, rpmLoadTable());
    const api::TableChannel second = tableChannel("second", outB, table({0}, {0, 100}, {{0}, {200}}, outA));
    const Points doubled{{0, 40}, {500, 50}, {1000, 80}, {1500, 110}, {2000, 120}};

    PellarisTablesEvaluator inOrder;
    QVERIFY(inOrder.setTableConfig(config({first, second})));
    QCOMPARE(points(inOrder.computeTables(log.get(), nullptr, {}, {}).value(KavoriId(outB))), doubled);

    PellarisTablesEvaluator reversed;
    // With the order reversed, the table for outB runs before outA exists, and the log has no such
    // channel either. Tables are not sorted by dependency, so outB gets no series.
    QVERIFY(reversed.setTableConfig(config({second, first})));
    QVERIFY(!reversed.computeTables(log.get(), nullptr, {}, {}).contains(KavoriId(outB)));
}

void TestPellarisTablesEvaluator::configurationChanges()
{
    PellarisTablesEvaluator evaluator;
    const QByteArray bytes = config({tableChannel("ve", outA, rpmLoadTable())});
    QVERIFY(evaluator.setTableConfig(bytes));
    QCOMPARE(evaluator.dirtyOutputs(), ids({outA}));
    QTest::ignoreMessage(QtDebugMsg, "setTableConfig: config unchanged, skip rebuild");
    // False means the configuration was not replaced. Identical bytes return early, before any
    // rebuild.
    QVERIFY(!evaluator.setTableConfig(bytes));

    QTest::ignoreMessage(QtWarningMsg, "failed to parse table config (3 bytes)");
    QVERIFY(!evaluator.setTableConfig(QByteArray("\xff\xff\xff", 3)));
    // A failed parse must leave the previous tables in place and usable, so broken input doesn't
    // wipe a working configuration.
    QCOMPARE(evaluator.tables().size(), 1);
    QVERIFY(evaluator.tables().first().valid);

    // Empty bytes are a valid configuration without tables. They return true and clear both the
    // tables and the dirty outputs, unlike the parse failure above.
    QVERIFY(evaluator.setTableConfig({}));
    QVERIFY(evaluator.tables().isEmpty());
    QVERIFY(evaluator.dirtyOutputs().isEmpty());
}

void TestPellarisTablesEvaluator::incrementalReuse()
{
    const FixtureLog fixture = twoChannelLog();
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    api::TableChannel a = tableChannel("a", outA, rpmLoadTable());
    const api::TableChannel b = tableChannel("b", outB, table({0}, {0}, {{5}}));
    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({a, b})));
    QSet<KavoriId> evaluated;
    const ChannelSeriesMap first = evaluator.computeTables(log.get(), nullptr, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA, outB}));

    QTest::ignoreMessage(QtDebugMsg, "incremental compute: reused 2 , evaluated 0");
    // Passing the previous result back in allows reuse. The configuration and log are the same, so
    // both series are taken over unchanged.
    ChannelSeriesMap second = evaluator.computeTables(log.get(), &first, {}, {}, &evaluated);
    QVERIFY(evaluated.isEmpty());
    QCOMPARE(second, first);

    // One changed cell marks one output.
    a.mutable_table()->mutable_rows(0)->set_columns(0, 120);
    QVERIFY(evaluator.setTableConfig(config({a, b})));
    QCOMPARE(evaluator.dirtyOutputs(), ids({outA}));
    const ChannelSeriesMap third = evaluator.computeTables(log.get(), &second, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA}));
    QCOMPARE(third.value(KavoriId(outA)).first().y, 120.0);
    QCOMPARE(third.value(KavoriId(outB)), first.value(KavoriId(outB)));

    // Marking everything evaluates everything again, and so does a series the caller changed (its
    // own copy: the outputs it was handed are shared with it).
    evaluator.markAllTablesDirty();
    QCOMPARE(evaluator.dirtyOutputs(), ids({outA, outB}));
    const ChannelSeriesMap fourth = evaluator.computeTables(log.get(), &third, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA, outB}));
    ChannelSeriesMap changed = fourth;
    changed[KavoriId(outB)][0].y = -1;
    evaluator.computeTables(log.get(), &changed, {}, {}, &evaluated);
    // Only outB was altered in the map handed back, so outA is still reused: the decision is made
    // per output.
    QCOMPARE(evaluated, ids({outB}));
}

void TestPellarisTablesEvaluator::everyLogAndLapSeesAnEdit()
{
    const FixtureLog fixture = twoChannelLog();
    auto logA = openFixtureLog(fixture, m_dir);
    auto logB = openFixtureLog(fixture, m_dir);
    QVERIFY(logA && logB);
    api::TableChannel a = tableChannel("a", outA, rpmLoadTable());
    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({a})));
    const ChannelSeriesMap beforeA = evaluator.computeTables(logA.get(), nullptr, {}, {});
    const ChannelSeriesMap beforeB = evaluator.computeTables(logB.get(), nullptr, {}, {});
    // A separate call without a previous result gives this lap its own outputs, although it uses
    // the same log as beforeA.
    const ChannelSeriesMap lapOfA = evaluator.computeTables(logA.get(), nullptr, {}, {});

    a.mutable_table()->mutable_rows(0)->set_columns(0, 120);
    QVERIFY(evaluator.setTableConfig(config({a})));
    // The caller empties the dirty set after the first log; the others must still be evaluated.
    QSet<KavoriId> evaluated;
    const ChannelSeriesMap afterA = evaluator.computeTables(logA.get(), &beforeA, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA}));
    evaluator.clearDirtyOutputs();
    // The dirty set is empty by now, yet beforeB was computed from the old cells. Whether an
    // output can be reused must depend on the previous result passed in, not on the dirty set
    // alone.
    const ChannelSeriesMap afterB = evaluator.computeTables(logB.get(), &beforeB, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA}));
    QCOMPARE(afterB.value(KavoriId(outA)).first().y, 120.0);
    // A second lap shares the first lap's log but holds its own, older outputs.
    const ChannelSeriesMap afterLap = evaluator.computeTables(logA.get(), &lapOfA, {}, {}, &evaluated);
    QCOMPARE(evaluated, ids({outA}));
    QCOMPARE(afterLap.value(KavoriId(outA)).first().y, 120.0);
    // Each of them is up to date now.
    evaluator.computeTables(logA.get(), &afterA, {}, {}, &evaluated);
    QVERIFY(evaluated.isEmpty());
    evaluator.computeTables(logB.get(), &afterB, {}, {}, &evaluated);
    QVERIFY(evaluated.isEmpty());
    // Destroys this log while the evaluator that used it still exists. At the end of the scope the
    // order would be the opposite, because locals are destroyed in reverse order of declaration.
    logB.reset();
}

void TestPellarisTablesEvaluator::invalidTables()
{
    api::TableChannel noTable;
    noTable.set_name("noTable");
    noTable.set_outputchannelid(outA);
    const api::TableChannel wildcard = tableChannel("wild", 0x00FF0503, table({0}, {0}, {{1}}));
    const api::TableChannel wildAxis = tableChannel("wildAxis", 0x504, table({0}, {0}, {{1}}, 0x00FF0064));
    const api::TableChannel noOutput = tableChannel("noOutput", 0, table({0}, {0}, {{1}}));
    const api::TableChannel noRows = tableChannel("noRows", 0x505, table({0}, {0}, {}));
    const api::TableChannel noHeaders = tableChannel("noHeaders", 0x506, table({}, {}, {{1}}));
    // Headers on one axis are enough for a table to count as valid; noHeaders has none on either
    // axis and is rejected.
    const api::TableChannel good = tableChannel("good", outB, table({0}, {}, {{1}}));

    PellarisTablesEvaluator evaluator;
    QTest::ignoreMessage(QtDebugMsg, "skipping wildcard table wild");
    QTest::ignoreMessage(QtDebugMsg, "skipping wildcard table wildAxis");
    QVERIFY(evaluator.setTableConfig(config({noTable, wildcard, wildAxis, noOutput, noRows, noHeaders, good})));
    QList<bool> valid;
    for (const CompiledTable &t : evaluator.tables())
        valid.append(t.valid);
    // Rejected tables stay in the list at their configured position with valid set to false, so
    // one bad entry neither shifts the others nor makes setTableConfig() fail. Marking all tables
    // dirty afterwards passes over them.
    QCOMPARE(valid, (QList<bool>{false, false, false, false, false, false, true}));
    evaluator.markAllTablesDirty();
    QCOMPARE(evaluator.dirtyOutputs(), ids({outB}));

    const FixtureLog fixture = twoChannelLog();
    auto log = openFixtureLog(fixture, m_dir);
    QVERIFY(log);
    // A table with headers on one side only reads 0 everywhere.
    const ChannelSeriesMap result = evaluator.computeTables(log.get(), nullptr, {}, {});
    QCOMPARE(result.keys(), QList<KavoriId>{KavoriId(outB)});
    QCOMPARE(result.value(KavoriId(outB)).first().y, 0.0);
    // Without a registry there are no properties to publish.
    QVERIFY(evaluator.tableChannelProperties().isEmpty());
}

void TestPellarisTablesEvaluator::axisInputs()
{
    PellarisTablesEvaluator evaluator;
    QVERIFY(evaluator.setTableConfig(config({
        tableChannel("both", outA, rpmLoadTable()),
        tableChannel("rowOnly", outB, table({0}, {0, 1}, {{1}, {2}}, outA)),
    })));
    const QSet<KavoriId> requested = ids({outB});
    // Only direct inputs are returned: outB reads outA, but the rpm and load behind outA are not
    // followed. The column axis without a channel adds no id.
    QCOMPARE(evaluator.axisInputsOf(&requested), ids({outA}));
    const QSet<KavoriId> both = ids({outA, outB, 9});
    // The inputs of all requested outputs are merged, and id 9, which no table produces, is
    // ignored.
    QCOMPARE(evaluator.axisInputsOf(&both), ids({rpm, load, outA}));
    QVERIFY(evaluator.axisInputsOf(nullptr).isEmpty());
}

// This main function creates a QCoreApplication, so the tests run without a display. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPellarisTablesEvaluator)
#include "tst_pellaristablesevaluator.moc"
