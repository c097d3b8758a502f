/*
 * Drives a LogsDataModel through its slots and checks the resulting state, the signals and their
 * order. Except in the dump and thread tests, a Fixture writes small synthetic logs into a
 * temporary folder, opens them in the model and fires its throttle timers by hand, so no test
 * there waits for real time. Recorders are attached after the setup calls whose signals should not
 * count. Reports that the logs make on their own wait in the model until its next transaction,
 * which many tests trigger with swapCursorWithPrimary(0). The last test runs the model on a worker
 * thread with queued calls and its default timers.
 */
#include "analysisfixtures.h"
#include "logchannelregistry.h"
#include "loglapaggregator.h"
#include "logsdatamodel.h"
#include "manualtime.h"
#include "pellarismathsevaluator.h"
#include "racemilestonegenerator.h"
#include "testlogreaders.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Times are in microseconds: a step of 10'000 between samples gives 100 Hz, a step of 1'000'000
// gives 1 Hz.
constexpr quint32 kFast = 0x100; // 100 Hz
constexpr quint32 kSlow = 0x101; // 1 Hz
// The first sample lies one second after zero, so a position in the log differs from its offset in
// the log. The interval tests therefore add their offsets to leftXBoundary().
constexpr quint64 kStart = 1'000'000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The start values of a minimum and a maximum search. A merge that took in no log leaves the pair
// as it is, with left greater than right, which is how an empty extent looks.
const double kLargest = std::numeric_limits<double>::max();
const double kLowest = std::numeric_limits<double>::lowest();

// Ten seconds of two channels; with `laps`, lap beacons at 4 s and 7 s make the sections "Out",
// "Lap 1" and "In", without them the log is one "Session".
QList<LogSample> tenSeconds(bool laps)
{
    // Both ends are included: 1001 samples with 1000 gaps of 10 ms run from 1'000'000 to
    // 11'000'000, exactly ten seconds. The slow channel's 11 samples end at the same time, so the
    // extent is 10e6 whichever channel is measured.
    QList<LogSample> samples = channelSamples(kFast, 1001, kStart, 10'000, [](int i) { return double(i % 50); });
    samples += channelSamples(kSlow, 11, kStart, 1'000'000, [](int i) { return 100.0 * i; });
    if (laps) {
        // Beacon times count from the start at 1 s, so 3'000'000 lands at 4 s. The sections last 3
        // s, 3 s and 4 s and are numbered 0, 1 and 2 throughout the tests.
        samples.append({kStart + 3'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
        samples.append({kStart + 6'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
    }
    // The channels and beacons were appended one after the other and have to be merged by time.
    // Stability fixes the order of equal times: at 4 s the fast sample comes first, then the slow
    // one, then the beacon.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

// Every signal of the model, in the order emitted; arguments are read through QSignalSpy.
class SignalOrder : public QObject
{
    Q_OBJECT

public:
    // The channel lists are the registry's, passed on as they come; they are left out.
    explicit SignalOrder(QObject *model)
    {
        // The connect() overload that takes a signal as QMetaMethod wants the slot in the same
        // form, so record() is looked up by its signature.
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        const QMetaObject *meta = model->metaObject();
        // Method indexes of a derived class follow those of its base, so starting at QObject's
        // count leaves out destroyed and objectNameChanged.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod signal = meta->method(i);
            if (signal.methodType() == QMetaMethod::Signal && !channelLists().contains(signal.name()))
                connect(model, signal, this, record);
        }
    }

    // Matched against the bare signal name without parameters, so overloads of a listed signal are
    // left out too.
    static const QByteArrayList &channelLists()
    {
        static const QByteArrayList names{"allIdsChanged",
                                          "channelsWithAvailableDataInSelectedLogChanged",
                                          "channelsWithAvailableDataInAtLeastOneLogChanged",
                                          "userIdsChanged",
                                          "channelPropertiesChanged",
                                          "unitsChanged",
                                          "enumChannelsChanged",
                                          "enumIntToTextChanged"};
        return names;
    }

    QByteArrayList names;
    int count(const QByteArray &name) const { return int(names.count(name)); }
    // Gives the first position, or -1 for a signal that did not come. Since -1 is less than any
    // real position, a test of order also needs proof that the earlier signal was emitted, such as
    // a count.
    int indexOf(const QByteArray &name) const { return int(names.indexOf(name)); }
    void clear() { names.clear(); }

public slots:
    // The signal index counts in the sender's full meta-object, hence the lookup there and not in
    // this class. Both sender calls are valid only inside a slot that a signal has invoked
    // directly, so the recorder has to live in the model's thread.
    void record() { names.append(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

// A registry, an evaluator, logs written into a temporary folder and the model, with timers that
// run out only when a test fires them.
struct Fixture
{
    // The order of the members matters because they are destroyed in reverse: the model goes
    // first, then the evaluator and the registry it points to, and the folder with the log files
    // last.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    ManualClock clock;
    // Neither timer is owned here. The pointers stay valid as long as the model, which has the
    // timers as children.
    ManualTimer *intervalTimer = nullptr;
    ManualTimer *cursorTimer = nullptr;
    std::unique_ptr<LogsDataModel> model;

    Fixture()
    {
        QList<ManualTimer *> timers;
        // The factory notes each raw pointer before it hands over ownership. It refers to a local
        // list, so the model may call it only while its constructor runs.
        model = std::make_unique<LogsDataModel>(nullptr, &registry, &evaluator, clock, [&timers] {
            auto timer = std::make_unique<ManualTimer>();
            timers.append(timer.get());
            return timer;
        });
        // Which timer is which rests on the order in which the model asks for them, the interval
        // timer first and the cursor timer second. If the model changed that order, the tests
        // would fire the wrong throttle.
        intervalTimer = timers.at(0);
        cursorTimer = timers.at(1);
    }

    QString write(const QString &name, const QList<LogSample> &samples) const
    {
        return writeTestLog(dir, samples, name);
    }
    // A log is identified by its path, and a path opens once, so a test that needs several logs
    // has to give each its own name.
    QString lapsLog(const QString &name = QStringLiteral("laps.klo")) const { return write(name, tenSeconds(true)); }
    QString sessionLog(const QString &name = QStringLiteral("session.klo")) const
    {
        return write(name, tenSeconds(false));
    }
    // Writes a file that exists and can be read but does not hold a log, so the open fails on the
    // content. The failure branch aborts with qFatal because QVERIFY cannot return from a function
    // with a result. The local QFile flushes and closes on return, before a caller opens the path.
    QString brokenLog(const QString &name = QStringLiteral("broken.klo")) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a log at all") < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The number -1 in a FileIdentifier stands for the file as a whole, not for one of its
    // sections. The result is null if the path is not open, so the tests that dereference it at
    // once open the log first.
    LogLapAggregator *log(const QString &path) const
    {
        return model->openLogs().value(FileIdentifier(path, -1), nullptr);
    }
    // Returns a copy, a snapshot that does not follow later changes, so the tests call it again
    // after each step. An unknown path or a number outside the sections gives a default
    // LapSummary.
    LapSummary lap(const QString &path, int number) const
    {
        for (const LogFileSummary &summary : model->fileSummaries())
            if (summary.fileIdentifier.first == path)
                return summary.laps.value(number);
        return {};
    }
};

// Takes the first argument of each recorded emission, in the order emitted.
QList<float> floatsOf(const QSignalSpy &spy)
{
    QList<float> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toFloat());
    return values;
}

} // namespace

// Qt Test runs these private slots in the order declared, after initTestCase(), and calls a slot
// ending in _data to fill the rows of the test of the same name. Tests that need a model build
// their own, so no log or marker carries over from one to the next.
class TestLogsDataModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void construction();
    void setters_data();
    void setters();
    void selectedSectionNamesTheSelectedLog();
    void registryReportsArePassedOn();

    void openingTheFirstLog_data();
    void openingTheFirstLog();
    void aSecondLogTakesTheReference();
    void theSamePathOpensOnce();
    void aFailedOpenAlone();
    void aFailedOpenBesideALog();
    void closingLogs();
    void closeAllEmptiesTheModel();
    void summaryDumps();

    void transactions();
    void aReportDuringAFlushWaits();
    void oneEmissionPerKindOverThreeLogs();

    void referenceChanges();
    void markers();
    void markerChangesOutsideTheSectionsAreIgnored();
    void visibilityAndOffsets();
    void nonFiniteOffsetsAreIgnored_data();
    void nonFiniteOffsetsAreIgnored();

    void intervalRequestsAreCoalesced();
    void shiftsAddUp();
    void clampToTheLogs_data();
    void clampToTheLogs();
    void cursorRequests();

    void previewsMerge();
    void boundariesCoverTheLogsThatTakePart();
    void busyIsRecomputed();

    void queuedCallsAcrossTheWorkerThread();
};

void TestLogsDataModel::initTestCase()
{
    // Static, so that the folder outlives this function: the later tests still work with the data
    // folders set up in it, and a local QTemporaryDir would remove it on return.
    static QTemporaryDir home;
    useOwnDataFolders(home);
    // Readers and types have to be in place before the first test. The queued calls of the last
    // test find their argument types by name and copy them through the meta-type system, which
    // works only for registered types.
    installTestLogReaders();
    LogsDataModel::registerTypes();
}

// ---- state and wiring ---------------------------------------------------------------------------

void TestLogsDataModel::construction()
{
    Fixture f;
    LogsDataModel &m = *f.model;
    QCOMPARE(m.xAxisMode(), XAxis::Time);
    QCOMPARE(m.circuitOrDragMode(), CircuitOrDrag::AutoCircuit);
    QCOMPARE(m.linePlotBarsQuantity(), 0);
    QCOMPARE(m.barQty(), 1000u);
    // No cursor request is stored yet. The index says so with -1 and the position with NaN, which
    // needs isnan() because NaN does not equal itself.
    QCOMPARE(m.pendingCursorIndex(), -1);
    QVERIFY(std::isnan(m.pendingCursorPosition()));
    QVERIFY(std::isnan(m.pendingStartX()) && std::isnan(m.pendingEndX()));
    QVERIFY(std::isnan(m.leftX().value()) && std::isnan(m.rightX().value()));
    // Stamped from the injected clock.
    const qint64 stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(f.clock.now().time_since_epoch()).count();
    QCOMPARE(m.leftX().stamp(), stamp);
    QCOMPARE(m.rightX().stamp(), stamp);
    QCOMPARE(m.xAxisScaleFactor(), 1.0);
    QCOMPARE(m.intervalThrottleTimer()->interval(), std::chrono::milliseconds(16));
    QCOMPARE(m.cursorThrottleTimer()->interval(), std::chrono::milliseconds(50));
    QVERIFY(!m.intervalThrottleTimer()->isActive() && !m.cursorThrottleTimer()->isActive());
    // Without a reference both identifiers hold the empty path and 0. The file number -1 appears
    // once a log is open.
    QCOMPARE(m.referenceLapID(), LapIdentifier(QString(), 0));
    QCOMPARE(m.referenceFileID(), FileIdentifier(QString(), 0));
    QVERIFY(m.openFileName().isEmpty());
    // The timers are the model's children, so they move to its thread with it.
    QCOMPARE(f.intervalTimer->parent(), &m);
    QCOMPARE(f.cursorTimer->parent(), &m);
}

// Rows with changes set to false either repeat what a new model already holds, such as an empty
// list, XAxis::Time or section 0, or give a refused value, the bar quantity -1.
void TestLogsDataModel::setters_data()
{
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("changes");

    const QVariant ids = QVariant::fromValue(QList<KavoriId>{KavoriId(kFast)});
    QTest::newRow("normal-fidelity ids") << QByteArray("set_normalFidelityIds") << ids << true;
    QTest::newRow("same normal-fidelity ids")
        << QByteArray("set_normalFidelityIds") << QVariant::fromValue(QList<KavoriId>{}) << false;
    QTest::newRow("full-fidelity ids") << QByteArray("set_fullFidelityIds") << ids << true;
    QTest::newRow("x-axis mode") << QByteArray("set_xAxisMode") << QVariant::fromValue(XAxis::Distance) << true;
    QTest::newRow("same x-axis mode") << QByteArray("set_xAxisMode") << QVariant::fromValue(XAxis::Time) << false;
    // The trigger channel is stored as the raw number, while the id lists hold KavoriId objects.
    // The variant must carry exactly the property's type, because setters() passes its data on as
    // an untyped pointer.
    QTest::newRow("trigger channel") << QByteArray("set_dragEventTriggerChannelId")
                                     << QVariant::fromValue(KavoriId::Raw(kSlow)) << true;
    QTest::newRow("bar quantity") << QByteArray("set_linePlotBarsQuantity") << QVariant(512) << true;
    QTest::newRow("negative bar quantity") << QByteArray("set_linePlotBarsQuantity") << QVariant(-1) << false;
    QTest::newRow("selected section") << QByteArray("set_selectedSection") << QVariant(2) << true;
    QTest::newRow("same selected section") << QByteArray("set_selectedSection") << QVariant(0) << false;
}

void TestLogsDataModel::setters()
{
    QFETCH(QByteArray, setter);
    QFETCH(QVariant, value);
    QFETCH(bool, changes);
    Fixture f;
    const QString path = f.sessionLog();
    f.model->openFile(path);
    // Cuts off "set_", so "set_xAxisMode" becomes "xAxisMode". The property, its setter and its
    // change signal share that name, which lets one test body serve each row.
    const QByteArray property = setter.mid(4);
    // Attached after the open, so what follows counts the setter's signals and not those of
    // loading the log.
    SignalOrder order(f.model.get());

    const QMetaProperty meta = f.model->metaObject()->property(
        f.model->metaObject()->indexOfProperty(property.constData()));
    // Starts as the opposite of what is expected, so a call that leaves the result unwritten fails
    // the comparison below.
    bool result = !changes;
    // The slot is matched by name and by the type name taken from the property. The connection has
    // to be direct, because a queued call cannot hand back a result.
    QVERIFY(QMetaObject::invokeMethod(f.model.get(), setter.constData(), Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, result),
                                      QGenericArgument(meta.typeName(), value.constData())));
    QCOMPARE(result, changes);
    QCOMPARE(order.count(property + "Changed"), changes ? 1 : 0);
    if (changes)
        QCOMPARE(f.model->property(property), value);
    // A change reaches the open log; the selected section is the model's own.
    if (changes && property != "selectedSection")
        QCOMPARE(f.log(path)->property(property), value);
    // A repeated or refused value leaves no trace at all, not even a signal of another kind.
    if (!changes)
        QVERIFY(order.names.isEmpty());
}

void TestLogsDataModel::selectedSectionNamesTheSelectedLog()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->openFile(a);
    f.model->openFile(b);
    // Log b was opened last and holds the reference with marker 0. Marker 1 on a section of a
    // therefore makes selected section 1 point to a, which shows that the marker decides and not
    // the order of opening.
    f.model->changeLapSelection(LapIdentifier(a, 2), 1);
    QVERIFY(f.model->set_selectedSection(1));
    QCOMPARE(f.registry.selectedLogLoggedIds(), f.registry.allLogsLoggedlIds().value(a));
    // Keeps the comparison above from passing with two empty lists.
    QVERIFY(!f.registry.selectedLogLoggedIds().isEmpty());
    // No selected lap carries marker 2: no log is the selected one.
    QVERIFY(f.model->set_selectedSection(2));
    QVERIFY(f.registry.selectedLogLoggedIds().isEmpty());
}

void TestLogsDataModel::registryReportsArePassedOn()
{
    Fixture f;
    f.model->openFile(f.sessionLog());
    QSignalSpy units(f.model.get(), &LogsDataModel::unitsChanged);
    QSignalSpy previews(f.model.get(), &LogsDataModel::previewsUpdated);
    QSignalSpy measurements(f.model.get(), &LogsDataModel::cursorMeasurementsUpdate);
    QVERIFY(f.registry.set_units({QStringLiteral("bar"), QStringLiteral("kPa")}));
    QCOMPARE(units.size(), 1);
    QCOMPARE(units.last().at(0).toStringList(), (QStringList{QStringLiteral("bar"), QStringLiteral("kPa")}));

    // A log's channels refreshed from its file: every log republishes in one transaction, then
    // the units go out again.
    emit f.registry.channelsRefreshedFromFile();
    // The spies were attached before set_units(), so a count of one also shows that changing the
    // units alone did not make the logs republish.
    QCOMPARE(previews.size(), 1);
    QCOMPARE(measurements.size(), 1);
    QCOMPARE(units.size(), 2);
    QCOMPARE(units.last().at(0).toStringList(), f.registry.units());
}

// ---- opening and closing ------------------------------------------------------------------------

void TestLogsDataModel::openingTheFirstLog_data()
{
    QTest::addColumn<bool>("laps");
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("reference");
    // With laps, section 0 is "Out" and the first full lap is section 1. The log without beacons
    // has the single section 0, which has to serve as the reference itself.
    QTest::newRow("laps: the first full lap") << true << 3 << 1;
    QTest::newRow("one section") << false << 1 << 0;
}

void TestLogsDataModel::openingTheFirstLog()
{
    QFETCH(bool, laps);
    Fixture f;
    const QString path = laps ? f.lapsLog() : f.sessionLog();
    // The recorder and spies come before openFile(), which loads the log and emits its reports
    // before it returns.
    SignalOrder order(f.model.get());
    QSignalSpy progress(f.model.get(), &LogsDataModel::loadingProgressChanged);
    QSignalSpy summaries(f.model.get(), &LogsDataModel::fileSummariesChanged);
    QSignalSpy paths(f.model.get(), &LogsDataModel::openPathAndFilenamesChanged);
    QSignalSpy loaded(f.model.get(), &LogsDataModel::logLoaded);
    f.model->openFile(path);

    // Equal neighbours fail as well: a fraction reported twice would break the strict rise.
    const QList<float> values = floatsOf(progress);
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY2(values.at(i) > values.at(i - 1), "progress only rises");
    // Compared exactly, which works because both sides are float. Without the suffix 0.1 would be
    // a double and would not match the float nearest to it.
    for (const float step : {0.02f, 0.1f, 0.6f, 0.8f, 0.9f, 1.0f})
        QVERIFY2(values.contains(step), qPrintable(QString::number(step)));
    // The file's own fractions lie between 0.1 and 0.6.
    QVERIFY(std::any_of(values.cbegin(), values.cend(), [](float v) { return v > 0.1f && v < 0.6f; }));
    QCOMPARE(values.last(), 1.0f);

    QFETCH(int, sections);
    QFETCH(int, reference);
    QCOMPARE(f.model->fileSummaries().size(), 1);
    QCOMPARE(f.model->fileSummaries().first().laps.size(), sections);
    QCOMPARE(f.model->fileSummaries().first().fileIdentifier, FileIdentifier(path, -1));
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(path, reference));
    QCOMPARE(f.model->referenceFileID(), FileIdentifier(path, -1));
    QVERIFY(f.lap(path, reference).reference);
    // The reference is in the marker map with marker 0 although nobody selected it; comparison
    // sections take the markers from 1 up.
    QCOMPARE(f.model->selectedLapMarkers(), (LapIDToInt{{LapIdentifier(path, reference), 0}}));
    QVERIFY(!summaries.isEmpty());
    QCOMPARE(summaries.last().at(0).value<QList<LogFileSummary>>().size(), 1);
    QCOMPARE(paths.size(), 1);
    QCOMPARE(paths.first().at(0).value<QSet<QString>>(), QSet<QString>{path});
    QVERIFY(f.model->logOpen());
    QCOMPARE(order.count("logOpenChanged"), 1);
    QVERIFY(!f.model->loadingOrClosing());
    // One load report: the new log's extent, the visible interval and its reference lap's times.
    QCOMPARE(loaded.size(), 1);
    const LogLapAggregator *log = f.log(path);
    QCOMPARE(loaded.first().at(0).toDouble(), log->lapsLeftXBoundary());
    QCOMPARE(loaded.first().at(1).toDouble(), log->lapsRightXBoundary());
    QCOMPARE(loaded.first().at(5).toDouble(), log->referenceStartTime());
    QCOMPARE(loaded.first().at(6).toDouble(), log->referenceEndTime());
    // An open ends with this one announcement, after the other recorded signals, so a receiver
    // that reacts to it finds the log loaded.
    QCOMPARE(order.names.last(), QByteArray("selectedSectionChanged"));
    QCOMPARE(order.count("selectedSectionChanged"), 1);
    // The first reference puts the pending cursor in the middle of the visible interval.
    QVERIFY(!std::isnan(f.model->leftX().value()));
    QCOMPARE(f.model->pendingCursorPosition(), (f.model->leftX().value() + f.model->rightX().value()) * 0.5);
    // The position is set but names no cursor yet: the index keeps its initial -1.
    QCOMPARE(f.model->pendingCursorIndex(), -1);
    QVERIFY(!f.model->hasPendingReports());
}

void TestLogsDataModel::aSecondLogTakesTheReference()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->openFile(a);
    // Moves the reference away from the default lap first. The second open then shows that the new
    // log's first full lap takes the reference even from a lap that was chosen explicitly.
    f.model->changeLapReference(LapIdentifier(a, 2), false);
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(a, 2));
    QSignalSpy reference(f.model.get(), &LogsDataModel::referenceLapChanged);
    f.model->openFile(b);
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(b, 1));
    QCOMPARE(reference.size(), 1);
    QVERIFY(!f.lap(a, 2).reference);
    QVERIFY(f.lap(b, 1).reference);
    QCOMPARE(f.model->openPathAndFilenames(), (QSet<QString>{a, b}));
    // Indexes follow the order of opening, and each points at the log's place in fileSummaries().
    QCOMPARE(f.model->fileSummaryIndexes().value(FileIdentifier(a, -1)), 0);
    QCOMPARE(f.model->fileSummaryIndexes().value(FileIdentifier(b, -1)), 1);
}

void TestLogsDataModel::theSamePathOpensOnce()
{
    Fixture f;
    // The folder has to exist, or "sub/../session.klo" would not lead to the same file on every
    // file system.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub")));
    const QString path = f.sessionLog();
    f.model->openFile(path);
    SignalOrder order(f.model.get());
    f.model->openFile(f.dir.filePath(QStringLiteral("sub/../session.klo")));
    QCOMPARE(f.model->openLogs().size(), 1);
    // Counts the aggregators that are still children of the model, so one that was created and
    // dropped from openLogs() without being destroyed would show here.
    QCOMPARE(f.model->findChildren<LogLapAggregator *>().size(), 1);
    // The loading flag still rises and falls and the section is announced, but no summaries or
    // reference change go out, because nothing was added.
    QCOMPARE(order.names,
             (QByteArrayList{"loadingOrClosingChanged", "loadingOrClosingChanged", "selectedSectionChanged"}));
}

// With nothing else open, a failed open ends like closing every log: empty summaries are
// announced, no aggregator is left and the loading flag falls last. logOpen was false before, so
// it is not announced.
void TestLogsDataModel::aFailedOpenAlone()
{
    Fixture f;
    SignalOrder order(f.model.get());
    QSignalSpy failed(f.model.get(), &LogsDataModel::fileOpenFailed);
    QSignalSpy summaries(f.model.get(), &LogsDataModel::fileSummariesChanged);
    f.model->openFile(f.brokenLog());
    QCOMPARE(failed.size(), 1);
    QVERIFY(!failed.first().at(0).toString().isEmpty());
    QVERIFY(f.model->openLogs().isEmpty());
    QVERIFY(f.model->fileSummaries().isEmpty());
    QVERIFY(f.model->findChildren<LogLapAggregator *>().isEmpty());
    QVERIFY(!f.model->logOpen());
    QCOMPARE(order.count("logOpenChanged"), 0);
    QCOMPARE(order.count("selectedSectionChanged"), 0);
    // Progress reaches its end on failure too, so a display that follows it does not stop part of
    // the way.
    QCOMPARE(f.model->loadingProgress(), 1.0f);
    QVERIFY(!f.model->loadingOrClosing());
    // The failure, then what closing every log announces.
    QVERIFY(order.indexOf("fileOpenFailed") < order.indexOf("fileSummariesChanged"));
    QCOMPARE(summaries.size(), 1);
    QVERIFY(summaries.first().at(0).value<QList<LogFileSummary>>().isEmpty());
    QVERIFY(order.names.lastIndexOf("loadingOrClosingChanged") > order.indexOf("fileSummariesChanged"));
}

// Beside a good log the failure must not take the closing path of aFailedOpenAlone(), which would
// empty the model. The good log, its reference and its summary stay, and none of them is announced
// again.
void TestLogsDataModel::aFailedOpenBesideALog()
{
    Fixture f;
    const QString good = f.lapsLog();
    f.model->openFile(good);
    const LapIdentifier reference = f.model->referenceLapID();
    SignalOrder order(f.model.get());
    QSignalSpy failed(f.model.get(), &LogsDataModel::fileOpenFailed);
    f.model->openFile(f.brokenLog());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(f.model->openLogs().keys(), QList<FileIdentifier>{FileIdentifier(good, -1)});
    QCOMPARE(f.model->findChildren<LogLapAggregator *>().size(), 1);
    QCOMPARE(f.model->fileSummaries().size(), 1);
    QCOMPARE(f.model->referenceLapID(), reference);
    QCOMPARE(f.model->openPathAndFilenames(), QSet<QString>{good});
    QVERIFY(f.model->logOpen());
    QCOMPARE(order.count("fileSummariesChanged"), 0);
    QCOMPARE(order.count("referenceLapChanged"), 0);
}

void TestLogsDataModel::closingLogs()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.sessionLog(QStringLiteral("b.klo"));
    const QString c = f.lapsLog(QStringLiteral("c.klo"));
    for (const QString &path : {a, b, c})
        f.model->openFile(path);
    // Each open moves the reference to the new log, so the last one opened holds it and a is free
    // to be closed as an ordinary log.
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(c, 1));

    // Another log than the reference: gone from the summaries, the reference stays, its race
    // milestones are emptied last.
    SignalOrder order(f.model.get());
    QSignalSpy milestones(f.model.get(), &LogsDataModel::fileRaceMilestonesChanged);
    f.model->closeFile(a);
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(c, 1));
    QCOMPARE(order.count("referenceLapChanged"), 0);
    // The indexes close up after a removal: b moves from 1 to 0 and c from 2 to 1. An index kept
    // from before a close would point to the wrong summary.
    QCOMPARE(f.model->fileSummaryIndexes(),
             (QMap<FileIdentifier, int>{{FileIdentifier(b, -1), 0}, {FileIdentifier(c, -1), 1}}));
    QCOMPARE(f.model->fileSummaries().at(0).fileIdentifier.first, b);
    QCOMPARE(order.names.last(), QByteArray("fileRaceMilestonesChanged"));
    QCOMPARE(milestones.last().at(0).value<FileIdentifier>(), FileIdentifier(a, -1));
    QVERIFY(milestones.last().at(1).value<QList<RaceMilestoneInformation>>().isEmpty());
    QCOMPARE(f.model->openPathAndFilenames(), (QSet<QString>{b, c}));
    QVERIFY(!f.model->loadingOrClosing());

    // The reference: the first listed log takes it.
    order.clear();
    // Only b is left. It is a log without laps, so the new reference is its section 0, where a log
    // with laps would give section 1.
    f.model->closeFile(c);
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(b, 0));
    QCOMPARE(order.count("referenceLapChanged"), 1);
    QVERIFY(f.model->logOpen());

    // A path that is not open: nothing at all.
    order.clear();
    f.model->closeFile(a);
    QVERIFY(order.names.isEmpty());

    // The last: every log is closed.
    f.model->closeFile(b);
    QVERIFY(f.model->openLogs().isEmpty());
    QVERIFY(!f.model->logOpen());
    QCOMPARE(order.names.last(), QByteArray("fileRaceMilestonesChanged"));
    QVERIFY(f.model->findChildren<LogLapAggregator *>().isEmpty());
}

void TestLogsDataModel::closeAllEmptiesTheModel()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    // Previews are kept only for channels that are shown, so without this the model would have no
    // previews to empty.
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.model->openFile(a);
    f.model->openFile(b);
    f.model->changeLapSelection(LapIdentifier(a, 1), 1);
    f.model->changeLapVisibility(LapIdentifier(a, 0), false);
    // These two checks make sure there is something to lose, so the emptiness checked after
    // closeAll() means something.
    QVERIFY(!f.model->previews().isEmpty());
    QVERIFY(!f.registry.allLogsLoggedlIds().isEmpty());

    SignalOrder order(f.model.get());
    QSignalSpy summaries(f.model.get(), &LogsDataModel::fileSummariesChanged);
    f.model->closeAll();
    // The exact order is part of the contract. The loading flag encloses the emptied summaries,
    // channels and open state, and the emptied previews and car path follow after it has fallen.
    QCOMPARE(order.names,
             (QByteArrayList{"loadingOrClosingChanged", "fileSummariesChanged", "loggedChannelsChanged",
                             "sessionConstantsChanged", "logOpenChanged", "openPathAndFilenamesChanged",
                             "noDistanceDataChanged", "loadingOrClosingChanged", "previewsUpdated",
                             "carPathCoordinatesChanged"}));
    QVERIFY(summaries.first().at(0).value<QList<LogFileSummary>>().isEmpty());
    // The arguments of fileSummariesChanged are the summaries, the markers by lap and the hidden
    // laps, in this order.
    QVERIFY(summaries.first().at(1).value<LapIDToInt>().isEmpty());
    QVERIFY(f.model->openLogs().isEmpty() && f.model->fileSummaries().isEmpty());
    QVERIFY(f.model->fileSummaryIndexes().isEmpty() && f.model->fileLapOffsets().isEmpty());
    QVERIFY(f.model->selectedLapMarkers().isEmpty());
    QVERIFY(f.model->previews().isEmpty());
    QVERIFY(f.model->carPathTemporalCoordinates().isEmpty() && f.model->carPathSpatialCoordinates().isEmpty());
    QVERIFY(!f.model->hasPendingReports());
    QVERIFY(std::isnan(f.model->leftX().value()) && std::isnan(f.model->rightX().value()));
    QCOMPARE(f.model->referenceLapID(), LapIdentifier(QString(), 0));
    QVERIFY(f.registry.allLogsLoggedlIds().isEmpty());
    QVERIFY(f.model->findChildren<LogLapAggregator *>().isEmpty());
    // Hidden laps stay hidden for a log opened again under the same path.
    QCOMPARE(f.model->invisibleLaps(), QSet<LapIdentifier>{LapIdentifier(a, 0)});

    // With nothing open: the same, without logOpenChanged.
    order.clear();
    f.model->closeAll();
    // openPathAndFilenamesChanged and noDistanceDataChanged stay away as well. The rest is
    // announced again although it was already empty, so receivers can rely on it after each
    // closeAll().
    QCOMPARE(order.names,
             (QByteArrayList{"loadingOrClosingChanged", "fileSummariesChanged", "loggedChannelsChanged",
                             "sessionConstantsChanged", "loadingOrClosingChanged", "previewsUpdated",
                             "carPathCoordinatesChanged"}));
}

void TestLogsDataModel::summaryDumps()
{
    // Each expected line is registered before the call that prints it, and one that does not come
    // fails the test. The match covers the whole text, so the doubled blanks in the lap line below
    // count too.
    QTest::ignoreMessage(QtInfoMsg, "Summaries : ");
    QTest::ignoreMessage(QtInfoMsg, "Empty");
    LogsDataModel::dumpSummaries({});

    LogFileSummary summary;
    summary.fileIdentifier = FileIdentifier(QStringLiteral("/logs/a.klo"), -1);
    summary.pathAndFileName = QStringLiteral("/logs/a.klo");
    QTest::ignoreMessage(QtInfoMsg, "Log ID={ \"/logs/a.klo\" , -1 } pathAndFilename= \"/logs/a.klo\"");
    QTest::ignoreMessage(QtInfoMsg, "     No Laps.");
    LogsDataModel::dumpSummary(summary);

    LapSummary lap;
    lap.id = LapIdentifier(QStringLiteral("/logs/a.klo"), 1);
    lap.name = QStringLiteral("Lap 1");
    lap.offsetX = 0.5;
    lap.reference = true;
    // Printed under another name: overlayIndex appears as selectionIndex in the expected line.
    lap.overlayIndex = 2;
    summary.laps = {lap};
    QTest::ignoreMessage(QtInfoMsg, "Summaries : ");
    QTest::ignoreMessage(QtInfoMsg, "Log ID={ \"/logs/a.klo\" , -1 } pathAndFilename= \"/logs/a.klo\"");
    QTest::ignoreMessage(QtInfoMsg,
                         "     Lap ID={ \"/logs/a.klo\" , 1 }  name= \"Lap 1\"  offsetX= 0.5  isReference= true "
                         " selectionIndex= 2");
    LogsDataModel::dumpSummaries({summary});
}

// ---- the signal aggregation transaction ----------------------------------------------------------

void TestLogsDataModel::transactions()
{
    Fixture f;
    // With no log open a transaction is silent.
    SignalOrder order(f.model.get());
    f.model->swapCursorWithPrimary(0);
    f.model->selectDataIntervalThrottled();
    QVERIFY(order.names.isEmpty());

    const QString path = f.lapsLog();
    f.model->openFile(path);
    LogLapAggregator *log = f.log(path);

    // Reports made outside a transaction wait; the next transaction flushes them first.
    order.clear();
    log->sendPreviews();
    log->sendCarPathCoordinates();
    QVERIFY(f.model->hasPendingReports());
    QVERIFY(order.names.isEmpty());
    // Serves as a plain transaction here and in later tests, because it adds only
    // cursorMeasurementsUpdate of its own: two waiting reports plus that one make the three
    // signals counted below.
    f.model->swapCursorWithPrimary(0);
    QCOMPARE(order.names.mid(0, 3),
             (QByteArrayList{"previewsUpdated", "carPathCoordinatesChanged", "cursorMeasurementsUpdate"}));
    QCOMPARE(order.names.size(), 3);
    QVERIFY(!f.model->hasPendingReports());

    // The flushes run in their order, each once.
    order.clear();
    // Changing the trigger channel makes a log report all five kinds listed next, which a single
    // call can then check for order.
    f.model->set_dragEventTriggerChannelId(kSlow);
    const QByteArrayList merged{"previewsUpdated", "cursorMeasurementsUpdate", "coordinateSystemChanged",
                                "carPathCoordinatesChanged", "carPathTemporalCoordinateSystemChanged"};
    // Starts below every valid position, so the first name may stand at 0. Other signals may lie
    // in between, because only the order among the five is compared.
    int previous = -1;
    for (const QByteArray &name : merged) {
        QCOMPARE(order.count(name), 1);
        QVERIFY2(order.indexOf(name) > previous, name.constData());
        previous = order.indexOf(name);
    }
    QVERIFY(!f.model->hasPendingReports());
}

void TestLogsDataModel::aReportDuringAFlushWaits()
{
    Fixture f;
    const QString path = f.lapsLog();
    f.model->openFile(path);
    LogLapAggregator *log = f.log(path);
    // A report made while the end of a transaction flushes is not lost with the emptied maps:
    // it waits for the next transaction.
    bool reported = false;
    connect(f.model.get(), &LogsDataModel::cursorMeasurementsUpdate, f.model.get(), [&] {
        // std::exchange returns the old value, so the extra report is made on the first emission
        // only. Otherwise the second transaction would make one again and end with a report still
        // pending.
        if (!std::exchange(reported, true))
            log->sendCarPathTemporalCoordinates();
    });
    QSignalSpy temporal(f.model.get(), &LogsDataModel::carPathTemporalCoordinateSystemChanged);
    f.model->swapCursorWithPrimary(0);
    QVERIFY(reported);
    // The temporal flush comes after the measurements in the order that transactions() checks, yet
    // the new report does not slip into the flush already running.
    QCOMPARE(temporal.size(), 0);
    QVERIFY(f.model->hasPendingReports());
    f.model->swapCursorWithPrimary(0);
    QCOMPARE(temporal.size(), 1);
    QVERIFY(!f.model->hasPendingReports());
}

void TestLogsDataModel::oneEmissionPerKindOverThreeLogs()
{
    Fixture f;
    QStringList paths;
    for (const char *name : {"a.klo", "b.klo", "c.klo"}) {
        paths.append(f.lapsLog(QString::fromLatin1(name)));
        f.model->openFile(paths.last());
    }
    // The reference is in c with marker 0. Markers 1 and 2 give a and b a selected section too, so
    // all three logs have something to measure.
    f.model->changeLapSelection(LapIdentifier(paths.at(0), 1), 1);
    f.model->changeLapSelection(LapIdentifier(paths.at(1), 1), 2);
    SignalOrder order(f.model.get());
    QSignalSpy measurements(f.model.get(), &LogsDataModel::cursorMeasurementsUpdate);
    // The spy was attached before the request, so the single emission is counted whether the move
    // goes out at once or when the window closes.
    f.model->setNewCursorPosition(0, 500'000);
    QVERIFY(f.cursorTimer->fire());
    QCOMPARE(measurements.size(), 1);
    const auto merged = measurements.first().at(1).value<ChannelIDToLapIDToMultipleCursorsLogYValues>();
    QSet<QString> logs;
    // The argument maps channels to laps to values. The file path in each lap key tells which log
    // it came from, so the set shows that one emission carried the values of all three.
    for (const auto &laps : merged)
        for (auto lap = laps.cbegin(); lap != laps.cend(); ++lap)
            logs.insert(lap.key().first);
    QCOMPARE(logs, (QSet<QString>(paths.cbegin(), paths.cend())));

    order.clear();
    QVERIFY(f.model->set_linePlotBarsQuantity(640));
    for (LogLapAggregator *log : f.model->openLogs())
        QCOMPARE(log->linePlotBarsQuantity(), 640);
    // At most once and not exactly once: a kind that the bar quantity does not affect may be
    // missing, but three logs must not lead to three emissions.
    for (const QByteArray &name :
         {QByteArray("previewsUpdated"), QByteArray("cursorMeasurementsUpdate"), QByteArray("coordinateSystemChanged")})
        QVERIFY2(order.count(name) <= 1, name.constData());
}

// ---- laps and the reference lap -----------------------------------------------------------------

void TestLogsDataModel::referenceChanges()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->openFile(a);
    f.model->openFile(b);
    const LapIdentifier reference(b, 1);

    // The current reference again, unforced: nothing at all.
    SignalOrder order(f.model.get());
    f.model->changeLapReference(reference, false);
    QVERIFY(order.names.isEmpty());

    // Forced: the comparison markers go, the offsets stay.
    f.model->changeLapSelection(LapIdentifier(a, 1), 1);
    f.model->changeLapSelection(LapIdentifier(a, 2), 2);
    f.model->changeLapOffset(reference, 0.25);
    QSignalSpy paths(f.model.get(), &LogsDataModel::carPathCoordinatesChanged);
    order.clear();
    f.model->changeLapReference(reference, true);
    QCOMPARE(order.count("referenceLapChanged"), 1);
    QCOMPARE(f.lap(a, 1).overlayIndex, 0);
    QCOMPARE(f.lap(a, 2).overlayIndex, 0);
    QCOMPARE(f.model->selectedLapMarkers(), (LapIDToInt{{reference, 0}}));
    QCOMPARE(f.lap(b, 1).offsetX, 0.25);
    QVERIFY(!f.model->carPathSpatialCoordinates().contains(LapIdentifier(a, 1)));
    QVERIFY(!f.model->loadingOrClosing());
    // The flag goes up once and down once, even though the forced change touches both logs.
    QCOMPARE(order.names.count("loadingOrClosingChanged"), 2);

    // A later reference keeps its offset, and of the reference log's cursors only the last
    // request waits for the cursor timer.
    f.model->changeLapSelection(LapIdentifier(a, 2), 1);
    f.model->changeLapOffset(LapIdentifier(a, 2), 0.5);
    // Copied before the reference changes, because the coordinate system of the new reference
    // replaces this list.
    const QList<LogXValue> cursors = f.model->referenceCoordinateSystem().cursorPositions;
    QCOMPARE(cursors.size(), 2);
    f.model->changeLapReference(LapIdentifier(a, 2), false);
    QCOMPARE(f.lap(a, 2).offsetX, 0.5);
    QVERIFY(f.lap(a, 2).reference && !f.lap(b, 1).reference);
    QVERIFY(f.model->cursorThrottleTimer()->isActive());
    // The model stores a single cursor request. With two cursors the request for 0 is overwritten
    // by the one for 1, so index 1 and its position are what is left.
    QCOMPARE(f.model->pendingCursorIndex(), 1);
    QCOMPARE(f.model->pendingCursorPosition(), cursors.at(1));
    QCOMPARE(f.model->referenceFileID(), FileIdentifier(a, -1));
}

void TestLogsDataModel::markers()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->openFile(a);
    f.model->openFile(b);
    const LapIdentifier reference(b, 1);

    // A marker moves from the section that had it to the chosen one.
    f.model->changeLapSelection(LapIdentifier(a, 0), 1);
    QVERIFY(f.model->carPathSpatialCoordinates().contains(LapIdentifier(a, 0)));
    f.model->changeLapSelection(LapIdentifier(a, 2), 1);
    QCOMPARE(f.model->selectedLapMarkers(), (LapIDToInt{{reference, 0}, {LapIdentifier(a, 2), 1}}));
    QCOMPARE(f.lap(a, 0).overlayIndex, 0);
    QVERIFY(!f.model->carPathSpatialCoordinates().contains(LapIdentifier(a, 0)));
    // The offsets list only sections that carry a marker, so a has one entry, for lap 2. The
    // reference lap number is -1 for a log that does not hold the reference.
    QCOMPARE(f.model->fileLapOffsets().value(FileIdentifier(a, -1)).lapOffsets.size(), 1);
    QCOMPARE(f.model->fileLapOffsets().value(FileIdentifier(b, -1)).referenceLapNumber, 1);
    QCOMPARE(f.model->fileLapOffsets().value(FileIdentifier(a, -1)).referenceLapNumber, -1);

    // Marker 0 takes only that section's marker away.
    f.model->changeLapSelection(LapIdentifier(b, 2), 2);
    f.model->changeLapSelection(LapIdentifier(a, 2), 0);
    QCOMPARE(f.model->selectedLapMarkers(), (LapIDToInt{{reference, 0}, {LapIdentifier(b, 2), 2}}));

    // The reference section keeps marker 0; the change still runs and announces.
    SignalOrder order(f.model.get());
    // Asking for marker 1 on the reference leaves it at 0, since the model would otherwise have no
    // section with the reference marker.
    f.model->changeLapSelection(reference, 1);
    QCOMPARE(order.names,
             (QByteArrayList{"loadingOrClosingChanged", "fileSummariesChanged", "loadingOrClosingChanged"}));
    QCOMPARE(f.model->selectedLapMarkers().value(reference), 0);
}

void TestLogsDataModel::markerChangesOutsideTheSectionsAreIgnored()
{
    Fixture f;
    const QString path = f.lapsLog();
    f.model->openFile(path);
    SignalOrder order(f.model.get());
    // The log has sections 0 to 2, so 3 is the first number past the end and -1 lies just below
    // the start. An unopened path is ignored in the same way, even for a forced reference.
    f.model->changeLapSelection(LapIdentifier(path, 3), 1);
    f.model->changeLapSelection(LapIdentifier(path, -1), 1);
    f.model->changeLapSelection(LapIdentifier(f.dir.filePath(QStringLiteral("other.klo")), 0), 1);
    f.model->changeLapReference(LapIdentifier(f.dir.filePath(QStringLiteral("other.klo")), 0), true);
    f.model->changeLapOffset(LapIdentifier(path, 7), 1);
    QVERIFY(order.names.isEmpty());
}

void TestLogsDataModel::visibilityAndOffsets()
{
    Fixture f;
    const QString path = f.lapsLog();
    f.model->openFile(path);
    const LapIdentifier lap(path, 1);
    QSignalSpy summaries(f.model.get(), &LogsDataModel::fileSummariesChanged);

    // Hiding twice keeps one entry, so showing the lap once is enough to bring it back.
    f.model->changeLapVisibility(lap, false);
    f.model->changeLapVisibility(lap, false);
    QCOMPARE(f.model->invisibleLaps(), QSet<LapIdentifier>{lap});
    QCOMPARE(summaries.last().at(2).value<QSet<LapIdentifier>>(), QSet<LapIdentifier>{lap});
    f.model->changeLapVisibility(lap, true);
    QVERIFY(f.model->invisibleLaps().isEmpty());

    summaries.clear();
    const double before = f.lap(path, 1).offsetX;
    f.model->changeLapOffsetByDelta(lap, 0.5);
    // Counts the reports of one shift, so the check below can show that a second shift reports
    // again and is not merged with the first.
    const int afterFirst = int(summaries.size());
    f.model->changeLapOffsetByDelta(lap, 0.5);
    QCOMPARE(f.lap(path, 1).offsetX, before + 1.0);
    QVERIFY(afterFirst >= 1);
    QVERIFY(summaries.size() >= 2 * afterFirst);
    // Each entry pairs a lap number with its total offset: two shifts of 0.5 leave the single pair
    // 1 and before + 1.0.
    QCOMPARE(f.model->fileLapOffsets().value(FileIdentifier(path, -1)).lapOffsets,
             (QList<std::pair<int, double>>{{1, before + 1.0}}));

    // Shifting and scrolling: cursor 0 of every log to minus the change, the interval after it.
    const double left = f.model->leftX().value();
    const double right = f.model->rightX().value();
    // Adds to the two shifts before: 0.5 + 0.5 + 2.0 makes the 3.0 checked next.
    f.model->changeLapOffsetByDeltaAndScroll(lap, 2.0);
    QCOMPARE(f.lap(path, 1).offsetX, before + 3.0);
    QVERIFY(f.intervalTimer->isActive());
    // The lap offset and the x axis can differ in unit, so the scroll is the change times the
    // scale factor. With the initial factor 1.0 both ends of the interval move by 2.0.
    const double shift = 2.0 * f.model->xAxisScaleFactor();
    QCOMPARE(f.model->pendingStartX(), left + shift);
    QCOMPARE(f.model->pendingEndX(), right + shift);
    QCOMPARE(f.model->pendingCursorIndex(), 0);
    QCOMPARE(f.model->pendingCursorPosition(), 0.0);
}

void TestLogsDataModel::nonFiniteOffsetsAreIgnored_data()
{
    QTest::addColumn<int>("operation"); // 0 offset, 1 by delta, 2 by delta and scroll
    QTest::addColumn<double>("value");
    QTest::newRow("NaN offset") << 0 << kNaN;
    QTest::newRow("infinite offset") << 0 << std::numeric_limits<double>::infinity();
    QTest::newRow("NaN delta") << 1 << kNaN;
    QTest::newRow("infinite delta and scroll") << 2 << -std::numeric_limits<double>::infinity();
}

// A NaN or infinite offset has to be refused at the door, because no later finite shift could
// bring the lap back: NaN plus 0.5 is still NaN.
void TestLogsDataModel::nonFiniteOffsetsAreIgnored()
{
    QFETCH(int, operation);
    QFETCH(double, value);
    Fixture f;
    const QString path = f.lapsLog();
    f.model->openFile(path);
    // The result does not matter. The call lets a cursor window left by the open run out before
    // signals are recorded.
    QVERIFY(f.cursorTimer->fire() || true);
    const LapIdentifier lap(path, 1);
    const double before = f.lap(path, 1).offsetX;
    SignalOrder order(f.model.get());
    if (operation == 0)
        f.model->changeLapOffset(lap, value);
    else if (operation == 1)
        f.model->changeLapOffsetByDelta(lap, value);
    else
        f.model->changeLapOffsetByDeltaAndScroll(lap, value);
    QCOMPARE(f.lap(path, 1).offsetX, before);
    QVERIFY(order.names.isEmpty());
    // The scrolling variant has to refuse the value before it asks for a new interval, or the
    // visible interval would be moved by infinity.
    QVERIFY(!f.intervalTimer->isActive());
}

// ---- the visible interval and the cursors --------------------------------------------------------

void TestLogsDataModel::intervalRequestsAreCoalesced()
{
    Fixture f;
    const QString path = f.sessionLog();
    f.model->openFile(path);
    const double x = f.model->leftXBoundary();
    // Opening a log may already have started the timer, so the starts are counted from here.
    const int starts = f.intervalTimer->starts();
    // The first request of a burst goes out at once and opens the throttle window.
    f.model->selectDataInterval(x + 100, x + 200, 1000);
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 100);
    QCOMPARE(f.intervalTimer->starts(), starts + 1);
    // The ones inside the window merge into the newest, applied when it closes, which opens the next.
    f.model->selectDataInterval(x + 300, x + 400, 900);
    f.model->selectDataInterval(x + 350, x + 450, 900);
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 100);
    QCOMPARE(f.intervalTimer->starts(), starts + 1);
    QCOMPARE(f.model->pendingStartX(), x + 350);
    // The bar quantity is stored with the request at once, while the log still shows the interval
    // of the first one.
    QCOMPARE(f.model->barQty(), 900u);
    QVERIFY(f.intervalTimer->fire());
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 350);
    QCOMPARE(f.log(path)->dataIntervalEnd(), x + 450);
    QCOMPARE(f.intervalTimer->starts(), starts + 2);
    // A window that merged nothing closes quietly, and the burst is over.
    f.log(path)->selectDataInterval(x, x + 1, 1000);
    QVERIFY(f.intervalTimer->fire());
    QCOMPARE(f.log(path)->dataIntervalStart(), x);
    QVERIFY(!f.intervalTimer->isActive());
    // The request stays: a direct invocation applies it again; a new request goes out at once.
    f.model->selectDataIntervalThrottled();
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 350);
    f.model->selectDataInterval(x + 500, x + 600, 1000);
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 500);
    // Three starts in all: the first request, the close that applied a merged one, and this
    // request. The quiet close and the direct invocation start no timer.
    QCOMPARE(f.intervalTimer->starts(), starts + 3);
}

void TestLogsDataModel::shiftsAddUp()
{
    Fixture f;
    const QString path = f.sessionLog();
    f.model->set_linePlotBarsQuantity(512);
    f.model->openFile(path);
    const double x = f.model->leftXBoundary();
    f.model->selectDataInterval(x + 10, x + 20, 1000);
    QCOMPARE(f.model->leftX().value(), x + 10);
    QCOMPARE(f.model->rightX().value(), x + 20);

    // Shifts merged inside the window that request opened add up.
    f.model->selectDataIntervalByDelta(1, 1000);
    f.model->selectDataIntervalByDelta(1, 1000);
    f.model->selectDataIntervalByDelta(1, 1000);
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 10);
    QCOMPARE(f.model->pendingStartX(), x + 13);
    QCOMPARE(f.model->pendingEndX(), x + 23);
    QVERIFY(f.intervalTimer->fire());
    QCOMPARE(f.log(path)->dataIntervalStart(), x + 13);
    QCOMPARE(f.model->leftX().value(), x + 13);
    // Nothing waits after that application: the next shift starts from the visible interval, and
    // once a window has closed with nothing merged, a shift goes out at once.
    f.model->selectDataIntervalByDelta(-2, 1000);
    QCOMPARE(f.model->pendingStartX(), x + 11);
    // Two closes are needed. This one applies x + 11 and opens another window; the next finds
    // nothing merged and ends the burst, so the last shift is not held back.
    QVERIFY(f.intervalTimer->fire());
    QCOMPARE(f.model->leftX().value(), x + 11);
    QVERIFY(f.intervalTimer->fire());
    QVERIFY(!f.intervalTimer->isActive());
    f.model->selectDataIntervalByDelta(-2, 1000);
    QCOMPARE(f.model->leftX().value(), x + 9);
}

void TestLogsDataModel::clampToTheLogs_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("clampedLeft");
    QTest::addColumn<double>("clampedRight");
    // Offsets from the log's own extent [0, 10 s].
    QTest::newRow("before the start") << -5e5 << 5e5 << 0.0 << 1e6;
    QTest::newRow("after the end") << 9.5e6 << 10.5e6 << 9e6 << 10e6;
    QTest::newRow("wider on both sides") << -1e6 << 20e6 << 0.0 << 10e6;
    // A width of 20e6 does not fit into 10e6, so moving cannot help and the whole extent is shown,
    // although the left end asked for lies inside the log.
    QTest::newRow("wider past the end") << 5e6 << 25e6 << 0.0 << 10e6;
    QTest::newRow("inside") << 2e6 << 3e6 << 2e6 << 3e6;
}

void TestLogsDataModel::clampToTheLogs()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, clampedLeft);
    QFETCH(double, clampedRight);
    Fixture f;
    const QString path = f.sessionLog();
    f.model->set_linePlotBarsQuantity(512);
    f.model->openFile(path);
    const double start = f.model->leftXBoundary();
    // The expected values in the rows count on this width, which tenSeconds() gives with samples
    // from 1'000'000 to 11'000'000.
    QCOMPARE(f.model->rightXBoundary() - start, 10e6);

    // Attached after the open, so the single report expected below belongs to the request.
    // Clamping after a first report would show as a second one.
    QSignalSpy bars(f.model.get(), &LogsDataModel::lapsBarsChanged);
    f.model->selectDataInterval(start + left, start + right, 1000);
    QCOMPARE(f.model->leftX().value(), start + clampedLeft);
    QCOMPARE(f.model->rightX().value(), start + clampedRight);
    // One report of the one lap, of the clamped interval only.
    QCOMPARE(bars.size(), 1);
    for (const QList<QVariant> &report : bars) {
        QCOMPARE(report.at(5).toDouble(), start + clampedLeft);
        QCOMPARE(report.at(6).toDouble(), start + clampedRight);
        QCOMPARE(report.at(3).toDouble(), f.model->leftXBoundary());
    }
    QCOMPARE(f.log(path)->dataIntervalStart(), start + clampedLeft);
    QCOMPARE(f.log(path)->dataIntervalEnd(), start + clampedRight);
}

void TestLogsDataModel::cursorRequests()
{
    Fixture f;
    const QString path = f.sessionLog();
    f.model->openFile(path);
    QSignalSpy measurements(f.model.get(), &LogsDataModel::cursorMeasurementsUpdate);

    // (-1, NaN) never stores, and makes every log measure its cursors again.
    Fixture fresh;
    fresh.model->openFile(fresh.sessionLog());
    QSignalSpy again(fresh.model.get(), &LogsDataModel::cursorMeasurementsUpdate);
    // Called directly, the slot does not wait for the window. The open leaves the pending index at
    // -1, which names no cursor, yet the log measures once.
    fresh.model->setNewCursorPositionThrottled();
    QCOMPARE(again.size(), 1);

    // The first move is measured at once; a NaN one merged after it keeps the stored position and
    // measures again when the window closes.
    // The open's own cursor requests close their window first.
    while (f.cursorTimer->fire())
        ;
    measurements.clear();
    const double middle = (f.model->leftX().value() + f.model->rightX().value()) * 0.5;
    const int starts = f.cursorTimer->starts();
    f.model->setNewCursorPosition(0, middle);
    QCOMPARE(measurements.size(), 1);
    QCOMPARE(f.model->referenceCursorsInformation().value(0).position, middle);
    QCOMPARE(f.model->referenceCoordinateSystem().cursorPositions.value(0), middle);
    // NaN drops the whole request, so the index stays 0 as well and does not become 1 with the old
    // position.
    f.model->setNewCursorPosition(1, kNaN);
    QCOMPARE(f.model->pendingCursorIndex(), 0);
    QCOMPARE(f.model->pendingCursorPosition(), middle);
    QCOMPARE(measurements.size(), 1);
    QVERIFY(f.cursorTimer->fire());
    // One start for the move and one for the close that had a request merged into it. The close
    // after that finds nothing and measures nothing.
    QCOMPARE(f.cursorTimer->starts(), starts + 2);
    QCOMPARE(measurements.size(), 2);
    QVERIFY(f.cursorTimer->fire());
    QCOMPARE(measurements.size(), 2);

    // Swapping is not throttled and leaves the stored request alone.
    f.model->swapCursorWithPrimary(1);
    // Cursor 0 stood at the middle, so after the swap cursor 1 stands there. The pending position
    // still holds the same value for cursor 0.
    QCOMPARE(measurements.size(), 3);
    QCOMPARE(f.model->referenceCursorsInformation().value(1).position, middle);
    QCOMPARE(f.model->pendingCursorPosition(), middle);
    QVERIFY(!f.cursorTimer->isActive());
}

// ---- relays and merges ---------------------------------------------------------------------------

void TestLogsDataModel::previewsMerge()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->set_linePlotBarsQuantity(512);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.model->openFile(a);
    f.model->openFile(b);
    // Log b took the reference when it was opened, so a has no selected lap left and would add
    // nothing to the previews without this marker.
    f.model->changeLapSelection(LapIdentifier(a, 2), 1);
    QSignalSpy previews(f.model.get(), &LogsDataModel::previewsUpdated);

    // Both logs report; then only the first: the second's laps stay.
    f.log(a)->sendPreviews();
    f.log(b)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    // A copy, so the key comparison after the next transaction is against the state in which both
    // logs had reported.
    const auto both = f.model->previews().value(KavoriId(kFast));
    QVERIFY(both.contains(LapIdentifier(a, 2)));
    QVERIFY(both.contains(LapIdentifier(b, 1)));
    f.log(a)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    QCOMPARE(f.model->previews().value(KavoriId(kFast)).keys(), both.keys());
    QCOMPARE(previews.last().at(0).value<ChannelIDToLapIDBars>().keys(), QList<KavoriId>{KavoriId(kFast)});

    // Hidden laps and channels not shown are never kept.
    f.model->changeLapVisibility(LapIdentifier(a, 2), false);
    f.log(a)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    QVERIFY(!f.model->previews().value(KavoriId(kFast)).contains(LapIdentifier(a, 2)));
    QVERIFY(f.model->previews().value(KavoriId(kFast)).contains(LapIdentifier(b, 1)));
    // A channel no longer shown leaves the previews of every log, reporting or not.
    f.model->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSlow)});
    f.log(a)->sendPreviews();
    f.log(b)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    QVERIFY(f.model->previews().value(KavoriId(kSlow)).contains(LapIdentifier(b, 1)));
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.log(a)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    QVERIFY(!f.model->previews().contains(KavoriId(kSlow)));
    QVERIFY(f.model->previews().value(KavoriId(kFast)).contains(LapIdentifier(b, 1)));

    // Removing a whole log takes its laps out of the previews at once.
    f.model->changeLapVisibility(LapIdentifier(a, 2), true);
    f.log(a)->sendPreviews();
    f.model->swapCursorWithPrimary(0);
    previews.clear();
    f.model->closeFile(a);
    QVERIFY(!previews.isEmpty());
    // Looks at the first emission after the close, not the last: the closed log's laps must be
    // gone from the very first report.
    for (const auto &laps : previews.first().at(0).value<ChannelIDToLapIDBars>())
        for (const LapIdentifier &lap : laps.keys())
            QCOMPARE(lap.first, b);
}

void TestLogsDataModel::boundariesCoverTheLogsThatTakePart()
{
    Fixture f;
    const QString a = f.lapsLog(QStringLiteral("a.klo"));
    const QString b = f.lapsLog(QStringLiteral("b.klo"));
    f.model->openFile(a);
    f.model->openFile(b);
    QSignalSpy systems(f.model.get(), &LogsDataModel::coordinateSystemChanged);

    // A log without a selected lap does not widen the boundaries: alone it gives none.
    f.log(a)->sendCoordinateSystem();
    f.model->swapCursorWithPrimary(0);
    QCOMPARE(systems.size(), 1);
    QCOMPARE(systems.last().at(0).toDouble(), kLargest);
    QCOMPARE(systems.last().at(1).toDouble(), kLowest);

    // A marked section lets a take part. Both logs then have to report again, because the previous
    // transaction used up the waiting report.
    f.model->changeLapSelection(LapIdentifier(a, 0), 1);
    systems.clear();
    f.log(a)->sendCoordinateSystem();
    f.log(b)->sendCoordinateSystem();
    f.model->swapCursorWithPrimary(0);
    QCOMPARE(systems.size(), 1);
    const double left = std::min(f.log(a)->lapsLeftXBoundary(), f.log(b)->lapsLeftXBoundary());
    const double right = std::max(f.log(a)->lapsRightXBoundary(), f.log(b)->lapsRightXBoundary());
    QCOMPARE(systems.last().at(0).toDouble(), left);
    QCOMPARE(systems.last().at(1).toDouble(), right);
    // The first two arguments are the merged boundaries, the next two the visible interval, which
    // need not fill them.
    QCOMPARE(systems.last().at(2).toDouble(), f.model->leftX().value());
    QCOMPARE(systems.last().at(3).toDouble(), f.model->rightX().value());
}

void TestLogsDataModel::busyIsRecomputed()
{
    Fixture f;
    const QString path = f.sessionLog();
    f.model->openFile(path);
    QSignalSpy busy(f.model.get(), &LogsDataModel::busyChanged);
    // The rule reads the logs, not the report: a log that is not busy keeps the model idle.
    emit f.log(path)->busyChanged(true);
    QVERIFY(!f.model->busy());
    QCOMPARE(busy.size(), 0);

    // A lap that opens its own copy of the log is busy while it loads.
    Fixture laps;
    const QString lapsPath = laps.lapsLog();
    laps.model->openFile(lapsPath);
    QSignalSpy lapsBusy(laps.model.get(), &LogsDataModel::busyChanged);
    laps.model->changeLapSelection(LapIdentifier(lapsPath, 2), 1);
    // Both changes arrive before changeLapSelection() returns, so no event loop is needed: true
    // when loading starts, false when it ends.
    QCOMPARE(lapsBusy.size(), 2);
    QCOMPARE(lapsBusy.at(0).at(0).toBool(), true);
    QCOMPARE(lapsBusy.at(1).at(0).toBool(), false);
    QVERIFY(!laps.model->busy());
}

// ---- across threads -----------------------------------------------------------------------------

void TestLogsDataModel::queuedCallsAcrossTheWorkerThread()
{
    // Declared first and so destroyed last: the files are still there while the worker runs.
    QTemporaryDir dir;
    const QString a = writeTestLog(dir, tenSeconds(true), QStringLiteral("a.klo"));
    const QString b = writeTestLog(dir, tenSeconds(false), QStringLiteral("b.klo"));
    QThread worker;
    worker.start();
    // Created on the heap and without a parent, because moveToThread() refuses an object that has
    // one and because the worker deletes them.
    auto *registry = new LogChannelRegistry;
    auto *evaluator = new PellarisMathsEvaluator(nullptr, registry);
    registry->moveToThread(&worker);
    evaluator->moveToThread(&worker);
    // Built without a clock and timer factory, so the model uses its defaults here. Its children
    // move to the worker with it.
    auto *model = new LogsDataModel(nullptr, registry, evaluator);
    model->moveToThread(&worker);
    // Worker objects are deleted on the worker thread, the model before what it uses.
    connect(&worker, &QThread::finished, model, &QObject::deleteLater);
    connect(&worker, &QThread::finished, evaluator, &QObject::deleteLater);
    connect(&worker, &QThread::finished, registry, &QObject::deleteLater);
    // Reports reach this thread queued, as they reach the presenters.
    QObject receiver;
    QList<bool> opens;
    int summaries = 0;
    connect(model, &LogsDataModel::logOpenChanged, &receiver, [&opens](bool open) { opens.append(open); });
    connect(model, &LogsDataModel::fileSummariesChanged, &receiver, [&summaries] { ++summaries; });

    // Slots are found by the text of their name and argument types, so a renamed parameter type
    // shows up only at run time. A queued call copies its arguments, so the temporaries in Q_ARG
    // may end with the statement. A failed QVERIFY2 leaves just the lambda: the failure is
    // recorded and the test goes on.
    const auto call = [model](const char *slot, QGenericArgument a0 = {}, QGenericArgument a1 = {},
                              QGenericArgument a2 = {}) {
        QVERIFY2(QMetaObject::invokeMethod(model, slot, Qt::QueuedConnection, a0, a1, a2), slot);
    };
    const LapIdentifier lap(a, 2);
    call("set_linePlotBarsQuantity", Q_ARG(int, 512));
    call("set_normalFidelityIds", Q_ARG(QList<KavoriId>, QList<KavoriId>{KavoriId(kFast)}));
    call("set_fullFidelityIds", Q_ARG(QList<KavoriId>, QList<KavoriId>{}));
    call("set_xAxisMode", Q_ARG(XAxis::XAxisMode, XAxis::Time));
    call("set_dragEventTriggerChannelId", Q_ARG(KavoriId::Raw, kSlow));
    call("openFile", Q_ARG(QString, a));
    call("openFile", Q_ARG(QString, b));
    call("set_selectedSection", Q_ARG(int, 1));
    call("changeLapSelection", Q_ARG(LapIdentifier, lap), Q_ARG(int, 1));
    call("changeLapReference", Q_ARG(LapIdentifier, LapIdentifier(a, 1)), Q_ARG(bool, true));
    // Leaves out the second argument, which works by name because moc also lists the shorter form
    // of a slot with a default argument.
    call("changeLapReference", Q_ARG(LapIdentifier, LapIdentifier(b, 0)));
    call("changeLapOffset", Q_ARG(LapIdentifier, lap), Q_ARG(double, 0.5));
    call("changeLapOffsetByDelta", Q_ARG(LapIdentifier, lap), Q_ARG(double, 0.5));
    call("changeLapOffsetByDeltaAndScroll", Q_ARG(LapIdentifier, lap), Q_ARG(double, 0.5));
    call("changeLapVisibility", Q_ARG(LapIdentifier, lap), Q_ARG(bool, false));
    call("selectDataInterval", Q_ARG(LogXValue, 1e6), Q_ARG(LogXValue, 2e6), Q_ARG(uint, 1000u));
    call("selectDataIntervalByDelta", Q_ARG(LogXValue, 1e5), Q_ARG(uint, 1000u));
    call("selectDataIntervalThrottled");
    call("setNewCursorPosition", Q_ARG(int, 0), Q_ARG(LogXValue, 1.5e6));
    call("setNewCursorPositionThrottled");
    call("swapCursorWithPrimary", Q_ARG(int, 1));
    call("closeFile", Q_ARG(QString, a));
    // The overload that takes a FileIdentifier; the call before uses the one that takes a path.
    // The type name in Q_ARG chooses between them.
    call("closeFile", Q_ARG(FileIdentifier, FileIdentifier(b, -1)));
    call("openFile", Q_ARG(QString, b));

    // qWaitFor() runs this thread's event loop, without which the queued reports would not be
    // delivered.
    QVERIFY(QTest::qWaitFor([&] { return opens.size() >= 3; }, 60'000));
    // Opening a gives true; opening b and closing a change nothing, since a log is open
    // throughout. Closing b gives false and opening it again gives true.
    QCOMPARE(opens, (QList<bool>{true, false, true}));
    QVERIFY(summaries > 0);

    // The worker is told to stop while calls wait for it: none blocks, and the calls that never
    // ran go with the model.
    QSemaphore gate;
    QMetaObject::invokeMethod(
        model, [&gate] { gate.acquire(); }, Qt::QueuedConnection);
    call("closeAll");
    call("openFile", Q_ARG(QString, a));
    call("selectDataInterval", Q_ARG(LogXValue, 0), Q_ARG(LogXValue, 1e6), Q_ARG(uint, 1000u));
    worker.quit();
    gate.release();
    // The lambda refers to the local semaphore, and destroying a QThread that is still running
    // aborts the program, so the test has to see the worker end before it leaves this scope.
    QVERIFY(worker.wait(60'000));
}

// Creates a QCoreApplication, which gives the event loop the last test needs without requiring a
// display. The moc file is included because the Q_OBJECT classes are defined in this source file.
QTEST_GUILESS_MAIN(TestLogsDataModel)
#include "tst_logsdatamodel.moc"
