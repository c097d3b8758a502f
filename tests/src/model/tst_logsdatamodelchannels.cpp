// The open logs model's switches over every open log (axis, speed channels, drag trigger), its
// maths and tables configuration with the constant overrides, and the channel vocabulary it
// hands the presenters.

#include "analysisfixtures.h"
#include "fixturelog.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "loglapaggregator.h"
#include "logsdatamodel.h"
#include "logseriesstore.h"
#include "manualtime.h"
#include "mathchannels.h"
#include "pellarismathsevaluator.h"
#include "pellaristablesevaluator.h"
#include "racemilestonegenerator.h"
#include "signalorder.h"
#include "testlogreaders.h"

#include "messages.pb.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Ramp that the maths and tables below read: sample i holds 10 * i, so it runs from 0 at the first
// sample to 1000 at the last. Expected results such as 1.0 for "s + 1" rest on that first 0.
constexpr quint32 kSlow = 0x101; // 10 Hz, 100 per second from 0
constexpr quint32 kCircuit = 0x300;
// User-flagged, so that the client configuration can offer it as a user channel too.
constexpr quint32 kDrag = 0x10000301;
// Used where a log must carry neither speed channel, and also as a plain id for the drag trigger
// and for an override.
constexpr quint32 kOther = 0x302;
// Times are in microseconds, since a step of 100'000 makes 10 Hz. Logs therefore start at 1 s, not
// at 0.
constexpr quint64 kStart = 1'000'000;
// Id the maths expressions write to. The tables use kOutput + 1, so that both outputs can exist
// side by side.
constexpr KavoriId::Raw kOutput = 0x10000701;

using Modes = QList<int>;
using Ids = QList<quint32>;

// Ten seconds of kSlow and, at a steady 36 km/h, each listed channel; with `laps`, beacons at
// 4 s and 7 s make the sections "Out", "Lap 1" and "In".
QList<LogSample> tenSeconds(const Ids &channels, bool laps = false)
{
    // 101 samples at 0.1 s steps include both ends, so the data spans exactly ten seconds, from 1
    // s to 11 s.
    QList<LogSample> samples = channelSamples(kSlow, 101, kStart, 100'000, [](int i) { return 10.0 * i; });
    for (quint32 id : channels)
        samples += channelSamples(id, 101, kStart, 100'000, [](int) { return 36.0; });
    if (laps) {
        // Offsets count from kStart: 1 s + 3 s gives the beacon at 4 s, and 1 s + 6 s the one at 7
        // s.
        samples.append({kStart + 3'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
        samples.append({kStart + 6'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
    }
    // The samples were appended channel by channel and have to be merged into time order. Being
    // stable, the sort keeps kSlow ahead of the listed channels, and those ahead of a beacon,
    // where the times are equal.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

QByteArray bytesOf(const google::protobuf::MessageLite &message)
{
    // The length is passed on explicitly because serialized protobuf may contain zero bytes, at
    // which a plain C string conversion would stop.
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// One group of `expression` over kSlow (named s) per output id.
QByteArray mathsOf(const QList<std::pair<KavoriId::Raw, const char *>> &expressions, const char *groupName = "g")
{
    api::Math math;
    api::MathExpressionGroup *group = math.add_groups();
    group->set_name(groupName);
    // Every expression has the same name and the same single input, so two results differ only by
    // output id, source text or group name. recomputeRule_data uses the group name to change the
    // bytes without touching an output.
    for (const auto &[output, source] : expressions) {
        api::MathExpression *expression = group->add_expressions();
        expression->set_name("e");
        expression->set_outputchannelid(output);
        expression->set_expression(source);
        api::MathVariable *input = expression->add_inputs();
        input->set_name("s");
        input->set_channelid(kSlow);
    }
    return bytesOf(math);
}

// A column-only table over kSlow.
QByteArray tablesOf(KavoriId::Raw output, double atZero)
{
    api::TableChannels tables;
    api::TableChannel *channel = tables.add_tablechannels();
    channel->set_name("t");
    channel->set_outputchannelid(output);
    api::Table *table = channel->mutable_table();
    // The headers 0 and 1000 cover the whole range of kSlow. With atZero = 5 the table holds 5 at
    // the log's start and 6 at its end.
    table->add_columnheaders(0);
    table->add_columnheaders(1000);
    table->add_rowheaders(0);
    api::TableRow *row = table->add_rows();
    row->add_columns(atZero);
    row->add_columns(atZero + 1);
    table->set_columnchannelid(kSlow);
    return bytesOf(tables);
}

// Turns the recorded mode signals into plain ints in order of emission, so that a test compares
// the whole sequence, repeats included, with one list.
Modes modesOf(const QSignalSpy &spy)
{
    Modes modes;
    for (const QList<QVariant> &arguments : spy)
        modes.append(int(qvariant_cast<CircuitOrDragMode>(arguments.at(0))));
    return modes;
}

// One complete set-up per test. Members are destroyed in reverse order, so the model goes first,
// while the evaluator, registry and clock it was given still exist, and the directory with the log
// files goes last.
struct Fixture
{
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    ManualClock clock;
    std::unique_ptr<LogsDataModel> model;

    explicit Fixture(bool withEvaluator = true)
    {
        // Without an evaluator the model receives a null pointer, although the fixture's own
        // evaluator is still constructed. The clock and the timers are manual ones, handed in so
        // that a test does not hang on real time.
        model = std::make_unique<LogsDataModel>(nullptr, &registry, withEvaluator ? &evaluator : nullptr, clock,
                                                [] { return std::make_unique<ManualTimer>(); });
    }

    // Writes a log of the tenSeconds data into the fixture's directory and opens it. The returned
    // path is the key for log() and for LapIdentifier, and callers look the log up straight after,
    // so opening has to be complete on return.
    QString open(const QString &name, const Ids &channels, bool laps = false)
    {
        const QString path = writeTestLog(dir, tenSeconds(channels, laps), name);
        model->openFile(path);
        return path;
    }
    // Like open(), but for a log whose file carries constants. The contents come from the
    // FixtureLog in memory rather than from samples written to disk.
    QString openWithConstants(const QString &name, const ChannelConstants &constants, bool laps = false)
    {
        FixtureLog log;
        // The same ramp as in tenSeconds: 0 to 1000 in 101 steps from kStart, so expected maths
        // values agree between both kinds of log.
        for (int i = 0; i <= 100; ++i)
            log.channels[kSlow].append({double(kStart) + i * 100'000.0, 10.0 * i});
        if (laps)
            log.channels[RaceMilestoneGenerator::kLapBeaconChannel] = {{kStart + 3'000'000.0, 1},
                                                                       {kStart + 6'000'000.0, 1}};
        log.constants = constants;
        const QString path = writeFixtureLogFile(dir, name);
        // QVERIFY cannot be used here, because it returns without a value and this function
        // returns a QString. A failed write therefore ends the run.
        if (path.isEmpty())
            qFatal("cannot write %s", qPrintable(name));
        // The FixtureLog is a local that is supplied only for the duration of this call, so the
        // file must be opened inside the lambda.
        whileReadingFixture(log, [&] { model->openFile(path); });
        return path;
    }
    // Null when no log with this path is open. firstOutputValue accepts that, while other callers
    // use the result directly and so must have opened the file first.
    LogLapAggregator *log(const QString &path) const
    {
        return model->openLogs().value(FileIdentifier(path, -1), nullptr);
    }
    void setUserChannels(const Ids &ids)
    {
        QList<ChannelPropertiesAndId> channels;
        for (quint32 id : ids) {
            ChannelProperties properties;
            // The name is built from the decimal id, which keeps names distinct: kDrag,
            // 0x10000301, becomes "user 268436225".
            properties.name = QStringLiteral("user %1").arg(id);
            channels.append({properties, KavoriId(id)});
        }
        registry.setUserChannels(channels);
    }
};

// The first value of the maths output in one lap model; NaN when it has none.
double firstOutputValue(const LogLapAggregator *log, int section)
{
    // A missing log or lap gives NaN instead of a null access, and the comparison with a finite
    // expected value then fails in the calling test.
    const LogDataModel *lap = log ? log->model(section) : nullptr;
    if (!lap)
        return qQNaN();
    // The first sample is the one at the log's start, where kSlow is 0, and not at the lap's
    // start: everyLapFollowsAMathsEdit expects 2.0 from "s + 2" for laps 1 and 2 too, although
    // kSlow is already 300 at the first beacon.
    const MathSamples samples = lap->mathChannels()->samples().value(KavoriId(kOutput));
    return samples.isEmpty() ? qQNaN() : samples.first().y;
}

} // namespace

// Each test builds its own Fixture, so models, registries and log files are not shared between
// tests or data rows. Qt Test pairs a slot ending in _data with the test of the same name and runs
// that test once per row.
class TestLogsDataModelChannels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void speedChannelChoice_data();
    void speedChannelChoice();
    void speedChannelReachesLapsAddedLater();
    void xAxisMode();
    void dragEventTriggerChannel();
    void noDistanceData_data();
    void noDistanceData();

    void configurationTexts();
    void recomputeRule_data();
    void recomputeRule();
    void compileMessages();
    void noEvaluator();
    void everyLapFollowsAMathsEdit();

    void overrides();
    void overridesFollowTheReferenceLog();

    void requestsAndUnitPreferences();
    void channelLists();
};

// Qt Test calls this once before the first test, so the data folders, log readers and registered
// types are in place before any model exists.
void TestLogsDataModelChannels::initTestCase()
{
    // Static, because the directory has to outlive this function: a local one would be deleted on
    // return while the tests still use the folders in it.
    static QTemporaryDir home;
    useOwnDataFolders(home);
    installTestLogReaders();
    LogsDataModel::registerTypes();
}

// ---- axis modes and speed channels --------------------------------------------------------------

void TestLogsDataModelChannels::speedChannelChoice_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<Ids>("logged");
    QTest::addColumn<Ids>("users");
    // Mode switched to before the signals are watched, or -1 to keep whatever opening the logs led
    // to.
    QTest::addColumn<int>("start");
    // -1: the drag speed channel is configured now, the choice runs again; else the mode requested.
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("speed");
    QTest::addColumn<Modes>("announced");

    using namespace CircuitOrDrag;
    // The log lacks kCircuit and has kDrag, so the automatic choice moves from circuit to drag and
    // announces it once.
    QTest::newRow("drag channel only") << true << Ids{kDrag} << Ids{} << -1 << -1 << int(AutoDrag) << kDrag
                                       << Modes{AutoDrag};
    // Circuit wins when both are there. The mode was AutoCircuit already, so nothing is announced.
    QTest::newRow("both channels") << true << Ids{kCircuit, kDrag} << Ids{} << -1 << -1 << int(AutoCircuit)
                                   << kCircuit << Modes{};
    // With neither channel the choice falls back to circuit, although the log has no kCircuit
    // data.
    QTest::newRow("neither channel") << true << Ids{kOther} << Ids{} << -1 << -1 << int(AutoCircuit) << kCircuit
                                     << Modes{};
    QTest::newRow("a user channel counts") << true << Ids{kOther} << Ids{kDrag} << -1 << -1 << int(AutoDrag)
                                           << kDrag << Modes{AutoDrag};
    QTest::newRow("no log: user channels only") << false << Ids{} << Ids{kDrag} << -1 << -1 << int(AutoDrag)
                                                << kDrag << Modes{AutoDrag};
    QTest::newRow("no log, no user channel") << false << Ids{} << Ids{} << -1 << -1 << int(AutoCircuit) << kCircuit
                                             << Modes{};
    QTest::newRow("ForcedDrag from AutoCircuit") << true << Ids{kCircuit, kDrag} << Ids{} << -1 << int(ForcedDrag)
                                                 << int(ForcedDrag) << kDrag << Modes{ForcedDrag};
    // A forced mode is not checked against the logged channels. Here the automatic choice had gone
    // to drag on opening, and the request still sets kCircuit, which the log does not contain.
    QTest::newRow("ForcedCircuit without the channel")
        << true << Ids{kDrag} << Ids{} << -1 << int(ForcedCircuit) << int(ForcedCircuit) << kCircuit
        << Modes{ForcedCircuit};
    // AutoNone does not stay as the mode: it runs the automatic choice, which ends in AutoCircuit.
    // Two announcements are expected here against one in the next row, which starts in
    // AutoCircuit, so the extra one goes with the actual change of mode.
    QTest::newRow("AutoNone from ForcedDrag") << true << Ids{kCircuit, kDrag} << Ids{} << int(ForcedDrag)
                                              << int(AutoNone) << int(AutoCircuit) << kCircuit
                                              << Modes{AutoCircuit, AutoCircuit};
    QTest::newRow("AutoNone from AutoCircuit") << true << Ids{kCircuit, kDrag} << Ids{} << -1 << int(AutoNone)
                                               << int(AutoCircuit) << kCircuit << Modes{AutoCircuit};
    // Asking for the mode in force announces nothing, yet speedChannelChoice still requires that
    // each open log is told the channel.
    QTest::newRow("ForcedCircuit again") << true << Ids{kCircuit} << Ids{} << int(ForcedCircuit)
                                         << int(ForcedCircuit) << int(ForcedCircuit) << kCircuit << Modes{};
    // No start mode is needed: the drag channel is configured before the log opens, so opening it
    // already leads to AutoDrag and the request changes nothing.
    QTest::newRow("AutoDrag again") << true << Ids{kDrag} << Ids{} << -1 << int(AutoDrag) << int(AutoDrag) << kDrag
                                    << Modes{};
}

void TestLogsDataModelChannels::speedChannelChoice()
{
    QFETCH(bool, open);
    QFETCH(Ids, logged);
    QFETCH(Ids, users);
    QFETCH(int, start);
    QFETCH(int, request);
    QFETCH(int, mode);
    QFETCH(quint32, speed);
    QFETCH(Modes, announced);

    Fixture f;
    f.setUserChannels(users);
    // The circuit channel is set in every row before a log opens. The drag channel follows here
    // only if the row requests a mode; otherwise configuring it is the very step under test.
    f.model->switchCircuitSpeedChannel(kCircuit);
    if (request >= 0)
        f.model->switchDragSpeedChannel(kDrag);
    QList<LogLapAggregator *> logs;
    if (open) {
        // The log opened last holds the reference lap; the other only has to be told.
        logs << f.log(f.open(QStringLiteral("other.klo"), {kOther}));
        logs << f.log(f.open(QStringLiteral("reference.klo"), logged));
        QCOMPARE(f.model->referenceFileID().first, f.dir.filePath(QStringLiteral("reference.klo")));
    }
    // Done before the spies exist, so that the announcement of the start mode is not counted.
    if (start >= 0)
        f.model->switchCircuitOrDragMode(CircuitOrDragMode(start));

    QSignalSpy modes(f.model.get(), &LogsDataModel::circuitOrDragModeChanged);
    // QSignalSpy cannot be copied, hence the shared pointers in the list.
    QList<std::shared_ptr<QSignalSpy>> pushes;
    for (LogLapAggregator *log : logs)
        pushes << std::make_shared<QSignalSpy>(log, &LogLapAggregator::coordinateSystemChanged);
    if (request < 0)
        f.model->switchDragSpeedChannel(kDrag);
    else
        f.model->switchCircuitOrDragMode(CircuitOrDragMode(request));

    QCOMPARE(int(f.model->circuitOrDragMode()), mode);
    QCOMPARE(f.model->speedChannelId(), speed);
    QCOMPARE(modesOf(modes), announced);
    // In the rows without a log this loop does not run, and only the model's own mode and channel
    // are checked.
    for (qsizetype i = 0; i < logs.size(); ++i) {
        QVERIFY2(!pushes.at(i)->isEmpty(), "every open log is told the speed channel");
        // This holds for other.klo as well, which logs neither speed channel: the id is taken over
        // whether or not the log has data for it.
        QCOMPARE(logs.at(i)->referenceModel()->speedChannelId(), speed);
    }
}

void TestLogsDataModelChannels::speedChannelReachesLapsAddedLater()
{
    Fixture f;
    // Starting from another channel makes a stale id visible: a lap built with the channel in
    // force at opening would report kOther instead of kCircuit.
    f.model->switchCircuitSpeedChannel(kOther);
    const QString path = f.open(QStringLiteral("laps.klo"), {kCircuit}, true);
    // Switched while section 2 has no model yet, so this push cannot reach it.
    f.model->switchCircuitSpeedChannel(kCircuit);
    // A lap compared only now is built by the log from the channel in use.
    f.model->changeLapSelection(LapIdentifier(path, 2), 1);
    const LogDataModel *added = f.log(path)->model(2);
    QVERIFY(added);
    QCOMPARE(added->speedChannelId(), kCircuit);
}

void TestLogsDataModelChannels::xAxisMode()
{
    Fixture f;
    const QList<LogLapAggregator *> logs{f.log(f.open(QStringLiteral("a.klo"), {kCircuit})),
                                         f.log(f.open(QStringLiteral("b.klo"), {kCircuit}))};
    // All spies are created after both logs are open, so the signals from loading them are not
    // counted.
    QSignalSpy announced(f.model.get(), &LogsDataModel::xAxisModeChanged);
    QSignalSpy coordinates(f.model.get(), &LogsDataModel::coordinateSystemChanged);
    QList<std::shared_ptr<QSignalSpy>> converted, own;
    for (LogLapAggregator *log : logs) {
        // The log's logLoaded signal serves as the sign that it converted its data to the axis,
        // while its xAxisModeChanged shows whether the property itself moved.
        converted << std::make_shared<QSignalSpy>(log, &LogLapAggregator::logLoaded);
        own << std::make_shared<QSignalSpy>(log, &LogLapAggregator::xAxisModeChanged);
    }

    // The mode in force: nothing announced, no log's property moves, yet every log converts and
    // the merged result comes once.
    f.model->switchXAxisMode(XAxis::Time);
    QVERIFY(announced.isEmpty());
    QCOMPARE(coordinates.size(), 1);
    for (qsizetype i = 0; i < logs.size(); ++i) {
        QCOMPARE(converted.at(i)->size(), 1);
        QVERIFY(own.at(i)->isEmpty());
    }

    // Unlike switchXAxisMode, the plain setter returns false for an unchanged value and makes no
    // log convert, so the count stays at 1.
    QVERIFY(!f.model->set_xAxisMode(XAxis::Time));
    QCOMPARE(converted.at(0)->size(), 1);

    // A real change is announced once, and each log converts once more, from 1 to 2.
    f.model->switchXAxisMode(XAxis::Distance);
    QCOMPARE(announced.size(), 1);
    for (qsizetype i = 0; i < logs.size(); ++i) {
        QCOMPARE(logs.at(i)->xAxisMode(), XAxis::Distance);
        QCOMPARE(converted.at(i)->size(), 2);
    }

    // Initialising the mode also has to reach the logs that are already open, not just the model's
    // property.
    f.model->initialiseXAxisMode(XAxis::Time);
    QCOMPARE(f.model->xAxisMode(), XAxis::Time);
    QCOMPARE(logs.at(1)->xAxisMode(), XAxis::Time);
}

void TestLogsDataModelChannels::dragEventTriggerChannel()
{
    Fixture f;
    LogLapAggregator *log = f.log(f.open(QStringLiteral("a.klo"), {kCircuit}));
    QSignalSpy announced(f.model.get(), &LogsDataModel::dragEventTriggerChannelIdChanged);
    QSignalSpy told(log, &LogLapAggregator::trackMapInformationChanged);
    // The switch does two things: it sets the model's property, which announces a change, and
    // passes the id to the log, which then reports changed track map information.
    f.model->switchDragEventTriggerChannel(kOther);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(log->dragEventTriggerChannelId(), kOther);
    QCOMPARE(told.size(), 1);
    // The same channel again: nothing announced, the log is still told.
    f.model->switchDragEventTriggerChannel(kOther);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(told.size(), 2);
    // The setter alone returns false for the same id and does not tell the log, so the count stays
    // at 2.
    QVERIFY(!f.model->set_dragEventTriggerChannelId(kOther));
    QCOMPARE(told.size(), 2);
}

void TestLogsDataModelChannels::noDistanceData_data()
{
    QTest::addColumn<bool>("closeTheOneWithout");
    QTest::addColumn<bool>("after");
    // Number of noDistanceDataChanged signals that closing the file may cause: one when the flag
    // falls, none when it stays true.
    QTest::addColumn<int>("announced");
    QTest::newRow("closing the log without distance") << true << false << 1;
    QTest::newRow("closing the other") << false << true << 0;
}

void TestLogsDataModelChannels::noDistanceData()
{
    QFETCH(bool, closeTheOneWithout);
    QFETCH(bool, after);
    QFETCH(int, announced);

    Fixture f;
    // Distance comes from the speed channel in use, so the log with kCircuit has distance data and
    // the one with only kOther has none.
    f.model->switchCircuitSpeedChannel(kCircuit);
    const QString with = f.open(QStringLiteral("with.klo"), {kCircuit});
    QVERIFY(!f.model->noDistanceData());
    const QString without = f.open(QStringLiteral("without.klo"), {kOther});
    QVERIFY(f.log(without)->noDistanceData());
    QVERIFY(!f.log(with)->noDistanceData());
    // One open log without distance is enough to set the model's flag, even though the other has
    // it.
    QVERIFY(f.model->noDistanceData());

    // Watched only from here, since opening the second log has already raised the flag.
    QSignalSpy changes(f.model.get(), &LogsDataModel::noDistanceDataChanged);
    f.model->closeFile(closeTheOneWithout ? without : with);
    QCOMPARE(f.model->noDistanceData(), after);
    QCOMPARE(changes.size(), announced);
}

// ---- maths, tables and constant overrides --------------------------------------------------------

void TestLogsDataModelChannels::configurationTexts()
{
    Fixture f;
    // The log holds just kSlow, the input of both configurations. It is also the "1 open log(s)"
    // in the expected lines.
    f.open(QStringLiteral("a.klo"), {});
    const QByteArray maths = mathsOf({{kOutput, "s + 1"}});
    const QByteArray tables = tablesOf(kOutput + 1, 5);
    MessageCapture capture;
    f.model->applySyntheticConfigs(maths, tables);
    const QString tableLine = QStringLiteral("[PellarisTables] applyTableConfig: %1 bytes, 1 open log(s)").arg(tables.size());
    const QString mathsLine = QStringLiteral("[PellarisMaths] applyMathConfig: %1 bytes, 1 open log(s)").arg(maths.size());
    const QStringList &lines = capture.messages();
    QVERIFY2(lines.contains(tableLine), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(mathsLine));
    // Both parts arrive in one call, and the order of the log lines shows which was applied first.
    QVERIFY2(lines.indexOf(tableLine) < lines.indexOf(mathsLine), "the tables go first");
    QCOMPARE(f.evaluator.tablesEvaluator()->tables().size(), 1);

    // A null part is not given and leaves the tables; an empty one empties them.
    capture.clear();
    // Only the maths part is passed, so the table from the first call must still be there.
    f.model->applyMathConfig(mathsOf({{kOutput, "s + 2"}}));
    QCOMPARE(capture.count(QStringLiteral("applyTableConfig")), 0);
    QCOMPARE(f.evaluator.tablesEvaluator()->tables().size(), 1);
    // QByteArray("") is empty but not null, which is the difference that counts here: a
    // default-constructed QByteArray would mean that no tables part was given.
    f.model->applyTableConfig(QByteArray(""));
    QVERIFY(capture.messages().contains(QStringLiteral("[PellarisTables] applyTableConfig: 0 bytes, 1 open log(s)")));
    // The single line comes from the applyMathConfig call above, made after the capture was
    // cleared. Applying tables adds none.
    QCOMPARE(capture.count(QStringLiteral("applyMathConfig")), 1);
    QVERIFY(f.evaluator.tablesEvaluator()->tables().isEmpty());
}

void TestLogsDataModelChannels::recomputeRule_data()
{
    QTest::addColumn<QByteArray>("maths");
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<bool>("allMathsRecomputed");

    // Applied to a model that already holds maths {kOutput: s + 1} and the table at 5.
    const QByteArray none;
    QTest::newRow("table dirty: all outputs") << none << tablesOf(kOutput + 1, 7) << QString() << true;
    QTest::newRow("table and maths dirty: one recompute")
        << mathsOf({{kOutput, "s + 3"}}) << tablesOf(kOutput + 1, 7) << QString() << true;
    QTest::newRow("maths dirty") << mathsOf({{kOutput, "s + 3"}}) << none << QString() << true;
    // Renaming the group changes the bytes, so the configuration is not taken as unchanged, but
    // the output's definition is the same and nothing needs computing.
    QTest::newRow("maths changed, no output dirty")
        << mathsOf({{kOutput, "s + 1"}}, "renamed") << none
        << QStringLiteral("[PellarisMaths] applySyntheticConfigs: no dirty outputs, skip recompute") << false;
    // Both parts equal what recomputeRule applied first, so the comparison of the bytes already
    // ends the work.
    QTest::newRow("the same bytes") << mathsOf({{kOutput, "s + 1"}}) << tablesOf(kOutput + 1, 5)
                                    << QStringLiteral("[PellarisMaths] applySyntheticConfigs: configs unchanged, skip recompute")
                                    << false;
}

void TestLogsDataModelChannels::recomputeRule()
{
    QFETCH(QByteArray, maths);
    QFETCH(QByteArray, tables);
    QFETCH(QString, skip);
    QFETCH(bool, allMathsRecomputed);

    Fixture f;
    // Each test that reads maths output values lists the output ids here first. The setter returns
    // true only on a change, so the check also shows that the ids were not set before.
    QVERIFY(f.model->set_normalFidelityIds({KavoriId(kOutput), KavoriId(kOutput + 1)}));
    f.open(QStringLiteral("a.klo"), {});
    f.model->applySyntheticConfigs(mathsOf({{kOutput, "s + 1"}}), tablesOf(kOutput + 1, 5));
    // Confirms that the starting configuration is in force before anything is counted: kSlow is 0
    // at the start, and 0 + 1 is 1.0.
    QCOMPARE(firstOutputValue(f.log(f.dir.filePath(QStringLiteral("a.klo"))), 0), 1.0);

    // One walk over the open logs' models, as a recompute makes it.
    MessageCapture capture;
    // Forces one recompute to learn how many lines a single walk writes. The rows are measured
    // against that number, so the test does not depend on how many models a log has.
    f.model->informMathChannelsRequireRecomputation();
    const int oneWalk = capture.count(QStringLiteral("[PellarisMaths] mathChannelsRequireRecomputation:"));
    QVERIFY(oneWalk > 0);
    capture.clear();

    f.model->applySyntheticConfigs(maths, tables);
    const int walked = capture.count(QStringLiteral("[PellarisMaths] mathChannelsRequireRecomputation:"));
    if (skip.isEmpty()) {
        // Equality matters, not just a count above zero: recomputing once for the tables and again
        // for the maths would write twice as many lines.
        QCOMPARE(walked, oneWalk);
        QCOMPARE(capture.count(QStringLiteral("skip recompute")), 0);
    } else {
        QCOMPARE(walked, 0);
        QVERIFY2(capture.messages().contains(skip), qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }
    // A table change recomputes the maths outputs too, though their definitions stayed.
    const int reevaluatedBoth = capture.count(QStringLiteral("2 re-evaluated"));
    // "2 re-evaluated" stands for the maths output and the table output together. The "maths
    // dirty" row gives no tables, so tables.isNull() makes the expected value false although its
    // maths are recomputed.
    QCOMPARE(reevaluatedBoth > 0, allMathsRecomputed && !tables.isNull());
}

void TestLogsDataModelChannels::compileMessages()
{
    Fixture f;
    QSignalSpy messages(f.model.get(), &LogsDataModel::mathCompileMessagesChanged);
    // "s +" lacks an operand and cannot compile, while the other expression can. No log is open,
    // so the messages must come without one.
    const QByteArray maths = mathsOf({{20, "s + 1"}, {100, "s +"}});
    f.model->applyMathConfig(maths);
    QCOMPARE(messages.size(), 1);
    const QVariantMap first = messages.last().at(0).toMap();
    // The map's keys are strings and sort as text, which puts "100" before "20".
    QCOMPARE(first.keys(), (QStringList{QStringLiteral("100"), QStringLiteral("20")}));
    QCOMPARE(first.value(QStringLiteral("20")).toString(), QStringLiteral("Compile OK"));
    // Only the fact of a failure is checked, since the wording of the message is the compiler's
    // own.
    QVERIFY(first.value(QStringLiteral("100")).toString() != QStringLiteral("Compile OK"));

    // Unchanged bytes still answer with the messages in force; a tables part alone does not.
    f.model->applyMathConfig(maths);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last().at(0).toMap(), first);
    f.model->applyTableConfig(tablesOf(kOutput + 1, 5));
    QCOMPARE(messages.size(), 2);
}

void TestLogsDataModelChannels::noEvaluator()
{
    Fixture f(false);
    f.open(QStringLiteral("a.klo"), {});
    QSignalSpy messages(f.model.get(), &LogsDataModel::mathCompileMessagesChanged);
    // Has to stand before the call. The test also fails if this warning does not come, so the line
    // checks for it as well.
    QTest::ignoreMessage(QtWarningMsg, "[PellarisMaths] applySyntheticConfigs: no evaluator");
    f.model->applySyntheticConfigs(mathsOf({{kOutput, "s + 1"}}), QByteArray());
    QVERIFY(messages.isEmpty());
    // The override slots carry on with the reference log.
    f.model->setConstantOverride(kOther, 4.0);
    // The override is kept in the log's overlay even though no evaluator exists to compute with
    // it.
    QCOMPARE(f.log(f.dir.filePath(QStringLiteral("a.klo")))->logOverlay()->constants.value(KavoriId(kOther)).value,
             4.0);
}

void TestLogsDataModelChannels::everyLapFollowsAMathsEdit()
{
    Fixture f;
    QVERIFY(f.model->set_normalFidelityIds({KavoriId(kOutput)}));
    const QString other = f.open(QStringLiteral("other.klo"), {});
    const QString laps = f.open(QStringLiteral("laps.klo"), {}, true);
    // Gives the second log models for two of its laps and the first log one for its only section.
    // The edit then has to reach several models in one log and a model in another.
    f.model->changeLapSelection(LapIdentifier(laps, 2), 1);
    f.model->changeLapSelection(LapIdentifier(other, 0), 2);
    const LogLapAggregator *lapsLog = f.log(laps);
    const LogLapAggregator *otherLog = f.log(other);
    QCOMPARE(lapsLog->modelKeys(), (QList<int>{1, 2}));
    QCOMPARE(otherLog->modelKeys(), (QList<int>{0}));

    // The first configuration fills the models with computed values, so that the second is an
    // edit. A lap left out of the recompute would still show 1.0 instead of 2.0.
    f.model->applySyntheticConfigs(mathsOf({{kOutput, "s + 1"}}), QByteArray());
    f.model->applySyntheticConfigs(mathsOf({{kOutput, "s + 2"}}), QByteArray());
    // Every log, and every lap of one log, shows the edit, whichever of them computed it first.
    QCOMPARE(firstOutputValue(otherLog, 0), 2.0);
    QCOMPARE(firstOutputValue(lapsLog, 1), 2.0);
    QCOMPARE(firstOutputValue(lapsLog, 2), 2.0);

    MessageCapture capture;
    // The same bytes once more: no model is walked, and the skip is logged once for the call, not
    // once per log.
    f.model->applySyntheticConfigs(mathsOf({{kOutput, "s + 2"}}), QByteArray());
    QCOMPARE(capture.count(QStringLiteral("mathChannelsRequireRecomputation")), 0);
    QCOMPARE(capture.count(QStringLiteral("configs unchanged, skip recompute")), 1);
}

void TestLogsDataModelChannels::overrides()
{
    Fixture f;
    QVERIFY(f.model->set_normalFidelityIds({KavoriId(kOutput)}));
    const QString path = f.open(QStringLiteral("a.klo"), {});
    f.model->applyMathConfig(mathsOf({{kOutput, "s + 1"}}));
    const LogLapAggregator *log = f.log(path);
    QSignalSpy constants(f.model.get(), &LogsDataModel::sessionConstantsChanged);
    MessageCapture capture;
    // Returns the recompute lines since the last call and clears the capture, so each check below
    // covers only the steps just before it.
    const auto recomputes = [&capture] {
        const int n = capture.count(QStringLiteral("[PellarisMaths] mathChannelsRequireRecomputation"));
        capture.clear();
        return n;
    };

    // Id 0 is ignored by both slots without a warning, and no log is asked to recompute.
    f.model->setConstantOverride(0, 3.0);
    f.model->clearConstantOverride(0);
    QCOMPARE(recomputes(), 0);
    // The side file refuses a value that is not finite; the evaluator must not take it either,
    // or every log would compute from an override that is nowhere kept.
    QTest::ignoreMessage(QtWarningMsg, "setConstantOverride: not a finite value, ignored");
    f.model->setConstantOverride(kSlow, qQNaN());
    QCOMPARE(recomputes(), 0);
    QVERIFY(f.evaluator.constantOverrides().isEmpty());
    QVERIFY(log->logOverlay()->constants.isEmpty());

    // An override of the logged input replaces it in the expression.
    f.model->setConstantOverride(kSlow, 50.0);
    // The override has to arrive in two places: the evaluator, which computes with it, and the
    // log's overlay, which keeps it with the log.
    QVERIFY(recomputes() > 0);
    QCOMPARE(f.evaluator.constantOverrides(), (QMap<KavoriId, double>{{KavoriId(kSlow), 50.0}}));
    QCOMPARE(log->logOverlay()->constants.value(KavoriId(kSlow)).value, 50.0);
    // The constant 50 takes the place of the logged 0, so "s + 1" gives 51 at the first sample.
    QCOMPARE(firstOutputValue(log, 0), 51.0);
    // The same value again: nothing to change, every log is asked all the same.
    f.model->setConstantOverride(kSlow, 50.0);
    QVERIFY(recomputes() > 0);

    // With the override gone the logged ramp counts again, and the first value returns to 0 + 1.
    f.model->clearConstantOverride(kSlow);
    QVERIFY(recomputes() > 0);
    QVERIFY(f.evaluator.constantOverrides().isEmpty());
    QVERIFY(log->logOverlay()->constants.isEmpty());
    QCOMPARE(firstOutputValue(log, 0), 1.0);

    // Nothing is left to clear, yet the logs are still asked to recompute.
    f.model->clearAllConstantOverrides();
    QVERIFY(recomputes() > 0);
    // Editing overrides never announces the session constants.
    QVERIFY(constants.isEmpty());
}

void TestLogsDataModelChannels::overridesFollowTheReferenceLog()
{
    Fixture f;
    QVERIFY(f.model->set_normalFidelityIds({KavoriId(kOutput)}));
    f.model->applyMathConfig(mathsOf({{kOutput, "s + 1"}}));
    // The ids 100 and 20 are constants from the file itself and not overrides. The beacons make
    // lap 1 the reference lap.
    const QString a =
        f.openWithConstants(QStringLiteral("a.kalog"), {{KavoriId(100), 1.5}, {KavoriId(20), 2.5}}, true);
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(a, 1));
    // Stored with the first log, which is the reference at this moment.
    f.model->setConstantOverride(kSlow, 7.0);
    const QString b = f.openWithConstants(QStringLiteral("b.kalog"), {{KavoriId(30), 3.5}});
    QCOMPARE(f.model->referenceFileID().first, b);
    // The new reference brought its own overrides, none.
    QVERIFY(f.evaluator.constantOverrides().isEmpty());
    // If the 7.0 of the first log were still in force, this would be 8.0 and not 1.0.
    QCOMPARE(firstOutputValue(f.log(b), 0), 1.0);
    f.model->setConstantOverride(kSlow, 9.0);
    QCOMPARE(firstOutputValue(f.log(b), 0), 10.0);
    // A lap of the first log, compared under the second log's overrides, stays shown as the
    // reference: its model is kept and has to follow the overrides that come with it.
    f.model->changeLapSelection(LapIdentifier(a, 1), 1);
    const LogDataModel *kept = f.log(a)->model(1);
    // The lap belongs to the first log but is computed with the second log's override, as that one
    // is the reference: 9 + 1 is 10.
    QCOMPARE(firstOutputValue(f.log(a), 1), 10.0);

    QSignalSpy constants(f.model.get(), &LogsDataModel::sessionConstantsChanged);
    QSignalSpy logged(f.model.get(), &LogsDataModel::loggedChannelsChanged);
    f.model->changeLapReference(LapIdentifier(a, 1));
    // The pointer comparison shows that the model was kept and not rebuilt. Its value below can
    // then only be right if the changed overrides made it recompute: 7 + 1 is 8.
    QCOMPARE(f.log(a)->model(1), kept);
    QCOMPARE(f.evaluator.constantOverrides(), (QMap<KavoriId, double>{{KavoriId(kSlow), 7.0}}));
    QCOMPARE(firstOutputValue(f.log(a), 1), 8.0);
    // The reference's overrides hold for every open log.
    f.model->changeLapSelection(LapIdentifier(b, 0), 1);
    QCOMPARE(firstOutputValue(f.log(b), 0), 8.0);
    QCOMPARE(constants.size(), 1);
    const QVariantMap fileConstants = constants.last().at(0).toMap();
    // The first argument carries the constants from the file, keyed by the id as text, so "100"
    // again sorts before "20". The overrides travel separately in the second argument.
    QCOMPARE(fileConstants.keys(), (QStringList{QStringLiteral("100"), QStringLiteral("20")}));
    QCOMPARE(fileConstants.value(QStringLiteral("20")).toDouble(), 2.5);
    // The key is the decimal id: kSlow, 0x101, appears as "257".
    QCOMPARE(constants.last().at(1).toMap(), (QVariantMap{{QString::number(kSlow), 7.0}}));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.last().at(0).value<QList<KavoriId>>(), f.log(a)->referenceLogFile()->channelIds());

    // The other log's override waits in its side file.
    QCOMPARE(f.log(b)->logOverlay()->constants.value(KavoriId(kSlow)).value, 9.0);

    // With no reference log left, the evaluator drops its overrides, and listeners receive empty
    // lists and maps in place of the last log's values.
    f.model->closeAll();
    QVERIFY(f.evaluator.constantOverrides().isEmpty());
    QCOMPARE(logged.last().at(0).value<QList<KavoriId>>(), QList<KavoriId>());
    QCOMPARE(constants.last().at(0).toMap(), QVariantMap());
    QCOMPARE(constants.last().at(1).toMap(), QVariantMap());

    // Opened again, the log's overrides come back from its side file.
    const QString again = f.openWithConstants(QStringLiteral("a.kalog"), {});
    QCOMPARE(f.model->referenceFileID().first, again);
    QCOMPARE(f.evaluator.constantOverrides(), (QMap<KavoriId, double>{{KavoriId(kSlow), 7.0}}));
}

// ---- channel sets, units and enumerations -------------------------------------------------------

void TestLogsDataModelChannels::requestsAndUnitPreferences()
{
    Fixture f;
    f.open(QStringLiteral("a.klo"), {});
    f.open(QStringLiteral("b.klo"), {});
    SignalOrder order(f.model.get(), {});
    f.model->requestEnumChannels();
    // Compares the full list, so an additional signal or a changed order fails the test too.
    QCOMPARE(order.names, (QByteArrayList{"enumChannelsChanged", "enumIntToTextChanged", "allIdsChanged",
                                          "channelPropertiesChanged"}));
    order.names.clear();
    f.model->provideUnitsUpdate();
    QCOMPARE(order.names, QByteArrayList{"unitsChanged"});

    order.names.clear();
    f.model->recomputeAfterUnitPreferencesChanged();
    // The two signals checked next come first and others must follow; the order of those is left
    // open.
    QVERIFY(order.names.size() > 2);
    QCOMPARE(order.names.mid(0, 2), (QByteArrayList{"channelPropertiesChanged", "unitsChanged"}));
    // Both logs redraw inside one transaction: one merged emission of each kind.
    QCOMPARE(order.names.count("previewsUpdated"), 1);
    QCOMPARE(order.names.count("cursorMeasurementsUpdate"), 1);
}

void TestLogsDataModelChannels::channelLists()
{
    // As a number this id is far larger than kLow, yet the lists must put it first. The log is
    // opened with kLow named before it, so neither plain numeric order nor the order given to
    // open() would pass.
    constexpr quint32 kVersioned = 0x01000001;
    constexpr quint32 kLow = 0x00000002;
    constexpr quint32 kUser = 0x10000310;
    Fixture f;
    f.setUserChannels({kUser});
    // Connected before the file opens, because the lists are read from the signals sent while
    // opening.
    QSignalSpy selected(f.model.get(), &LogsDataModel::channelsWithAvailableDataInSelectedLogChanged);
    QSignalSpy atLeastOne(f.model.get(), &LogsDataModel::channelsWithAvailableDataInAtLeastOneLogChanged);
    QSignalSpy logged(f.model.get(), &LogsDataModel::loggedChannelsChanged);
    const QString a = f.open(QStringLiteral("a.klo"), {kUser, kLow, kVersioned});

    // The user channel the log also records: twice in the selected log's list, once in the other.
    const QList<KavoriId> inSelected = selected.last().at(0).value<QList<KavoriId>>();
    QCOMPARE(inSelected.count(KavoriId(kUser)), 2);
    const QList<KavoriId> inOne = atLeastOne.last().at(0).value<QList<KavoriId>>();
    QCOMPARE(inOne.count(KavoriId(kUser)), 1);
    // indexOf gives -1 for a missing id, which would pass the order check on the next line, so the
    // channel's presence is established first.
    QVERIFY(inOne.indexOf(KavoriId(kVersioned)) >= 0);
    QVERIFY(inOne.indexOf(KavoriId(kVersioned)) < inOne.indexOf(KavoriId(kLow)));
    QVERIFY(inSelected.indexOf(KavoriId(kVersioned)) < inSelected.indexOf(KavoriId(kLow)));
    // The reference log's own channels, in its file's order, without the user channel.
    const QList<KavoriId> fileIds = f.log(a)->referenceLogFile()->channelIds();
    QList<KavoriId> expected = fileIds;
    // removeAll keeps the order of the remaining ids, so the comparison below checks the order as
    // well as the contents.
    expected.removeAll(KavoriId(kUser));
    QVERIFY(fileIds.contains(KavoriId(kUser)));
    QCOMPARE(logged.last().at(0).value<QList<KavoriId>>(), expected);

    // A marker no lap carries selects no log: the selected log's list keeps no logged channel.
    QVERIFY(f.model->set_selectedSection(2));
    const QList<KavoriId> noneSelected = selected.last().at(0).value<QList<KavoriId>>();
    QVERIFY(!noneSelected.contains(KavoriId(kLow)));
    // One entry is left out of two: the registry's user channel stays, while the log's own record
    // of it goes with the selection.
    QCOMPARE(noneSelected.count(KavoriId(kUser)), 1);

    f.model->closeAll();
    QVERIFY(logged.last().at(0).value<QList<KavoriId>>().isEmpty());
    const QList<KavoriId> afterClose = atLeastOne.last().at(0).value<QList<KavoriId>>();
    QVERIFY(!afterClose.contains(KavoriId(kLow)));
    QVERIFY(!afterClose.contains(KavoriId(kVersioned)));
    // The user channel comes from the registry and not from a log, so it is still offered after
    // the last log has closed.
    QVERIFY(afterClose.contains(KavoriId(kUser)));
}

// Runs the tests on a QCoreApplication, without a display. The moc file included below is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLogsDataModelChannels)
#include "tst_logsdatamodelchannels.moc"
