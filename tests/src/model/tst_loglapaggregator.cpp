/*
 * Drives a LogLapAggregator over a small generated log and checks which lap models it keeps, what
 * they share and which signals it sends in which order. Fixture writes the log, opens it unless
 * told not to, and hands out models by section number, where -1 stands for the whole file.
 * NewModelWatch listens to models as they appear, and EmissionRecorder lists the aggregator's own
 * signals for the forwarding rows. The expected numbers follow from the layout of the log:
 * positions are in microseconds, lap offsets given to compare() in seconds, and a reading of the
 * fast channel tells which moment of the file a model looked at.
 */
#include "analysisfixtures.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "loglapaggregator.h"
#include "pellarismathsevaluator.h"
#include "racemilestonegenerator.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A reading gives away its file time: value v was sampled at 1e6 + v * 10000, so 200 means 3 s,
// the start of lap 1, and 300 means 4 s.
constexpr quint32 kFast = 0x100; // 100 Hz, value = sample index
constexpr quint32 kSpeed = 0x103; // 10 Hz, a steady 36 km/h (10 m/s)
constexpr quint32 kLapBeacon = RaceMilestoneGenerator::kLapBeaconChannel;
// Microseconds. The log begins at 1 s and not at 0, so that a mix-up between file time and time
// since the start shows up in the numbers.
constexpr double kStart = 1e6;
constexpr double kEnd = 11e6;
// Stands for an unknown time or position. It may be used as an expected value, because QCOMPARE
// takes two NaN doubles as equal, unlike the == operator.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ten seconds from 1 s with lap beacons at 3 s, 6 s and 9 s: sections Out (1-3 s), Lap 1
// (3-6 s), Lap 2 (6-9 s) and In (9-11 s), 10 m a second.
QList<LogSample> lapSamples()
{
    const auto t0 = quint64(kStart);
    // The counts include both ends: 1001 samples 10000 apart run from 1e6 to 1e6 + 1000 * 10000 =
    // 11e6, which is kEnd, and 101 samples 100000 apart end there as well.
    QList<LogSample> samples = channelSamples(kFast, 1001, t0, 10000, [](int i) { return double(i); });
    samples += channelSamples(kSpeed, 101, t0, 100000, [](int) { return 36.0; });
    // The seconds count from the start of the log, so 2, 5 and 8 give beacons at 3e6, 6e6 and 9e6.
    for (quint64 s : {2, 5, 8})
        samples.append({t0 + s * 1000000, kLapBeacon, 1.0});
    // The channels were appended one after another and have to be merged into time order. A beacon
    // shares its time with a fast and a speed sample; the stable sort keeps those two ahead of it,
    // so the sequence is the same on each run.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

// Counting this log message tells how many times the aggregator opened the file itself; a lap that
// clones the reference model adds none.
const QString kOpenMessage = QStringLiteral("LogLapAggregator::openFile: openLogFile total took");

// A registry, an evaluator and an aggregator over the lap log, opened.
struct Fixture
{
    // The order of the members matters, as they are destroyed in reverse: the aggregator goes
    // first, while the evaluator, the registry and the folder with the log that it was given still
    // exist.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    QString path;
    std::unique_ptr<LogLapAggregator> aggregator;

    // With open set to false the whole-file model is already there but has loaded nothing, which
    // lets a test attach its spies before openFile(). A speed channel that is not in the log gives
    // models without distance data.
    explicit Fixture(KavoriId::Raw speed = kSpeed, bool open = true)
    {
        path = writeTestLog(dir, lapSamples(), QStringLiteral("laps.klo"));
        aggregator = std::make_unique<LogLapAggregator>(nullptr, path, &registry, &evaluator, XAxis::Time, speed, 0,
                                                        kNaN, kNaN);
        // Set before the file is opened, so the fast channel is the one normal-fidelity channel
        // the tests start from. The "equal values" row relies on exactly this list.
        aggregator->set_normalFidelityIds({KavoriId(kFast)});
        if (open)
            aggregator->openFile();
    }

    // Pairs the path of the log with the section index: 0 is Out, 1 and 2 are the full laps, 3 is
    // In.
    LapIdentifier lap(int i) const { return LapIdentifier(path, i); }
    LogDataModel *model(int i) const { return aggregator->model(i); }
    // Each pair is a section and its offset in seconds on the shared axis, and reference is a
    // section number, not a position in the list. An empty list with reference -1 goes back to the
    // whole file.
    void compare(const QList<std::pair<int, double>> &laps, int reference, const LapIDToInt &markers = {})
    {
        aggregator->updateLapsAndOffsets(laps, reference, markers);
    }
    // The reference model lets its share of the file go, so that the next lap cannot clone it
    // and opens the file itself, while clones read on through their own shares. The closed
    // model announces an empty summary; the sections stay as they were.
    void closeReferenceFile()
    {
        // The copy has to be taken before the close, because the aggregator adopts what its
        // reference model announces and would be left without sections, and so without laps to
        // compare.
        const LogFileSummary summary = aggregator->logFileSummary();
        emit aggregator->referenceModel()->closeLogFile();
        aggregator->adoptReferenceSummary(summary);
    }
};

// Watches the models an aggregator creates from their first send on (setting a lap model up
// ends with sends, before it clones or opens): records their sector groups, summaries and bars.
struct NewModelWatch
{
    // Holds the models that existed at the start and those already hooked up. Without it each
    // further previewsUpdated would connect the same model again and its events would be counted
    // several times.
    QSet<LogDataModel *> seen;
    QMap<LogDataModel *, int> bars;
    // Keeps the order of the signals per model, whereas bars only counts; the order is what tells
    // the sends before a lap's first bars from later ones.
    QMap<LogDataModel *, QStringList> events;
    QList<LogDataModel *> created;

    explicit NewModelWatch(LogLapAggregator *aggregator)
    {
        // Works because the aggregator is the QObject parent of its models; a model waiting for
        // its deletion is still found here too.
        const QList<LogDataModel *> existing = aggregator->findChildren<LogDataModel *>();
        seen = QSet<LogDataModel *>(existing.cbegin(), existing.cend());
        QObject::connect(aggregator, &LogLapAggregator::previewsUpdated, aggregator, [this, aggregator] {
            for (LogDataModel *model : aggregator->findChildren<LogDataModel *>()) {
                if (seen.contains(model))
                    continue;
                seen.insert(model);
                created.append(model);
                // The model is also the context of its connections, so they end with it, while
                // what was recorded stays available under its pointer.
                QObject::connect(model, &LogDataModel::sectorGroupsChanged, model,
                                 [this, model] { events[model] << QStringLiteral("sectorGroups"); });
                QObject::connect(model, &LogDataModel::barsChanged, model, [this, model] {
                    ++bars[model];
                    events[model] << QStringLiteral("bars");
                });
                QObject::connect(model, &LogDataModel::logFileSummaryChanged, model,
                                 [this, model] { events[model] << QStringLiteral("summary"); });
            }
        });
    }
};

// The names of the aggregator's signals in the order it emits them; the relays of the models'
// bars, events and progress are left out, so that a row shows the aggregator's own sends.
struct EmissionRecorder
{
    QStringList names;
    // Owns the connections: when the recorder goes they are cut. It is declared after names and
    // therefore destroyed before it, so no signal can append to a list that is already gone.
    QObject context;

    explicit EmissionRecorder(LogLapAggregator *a)
    {
// The signal's name is turned into text by the preprocessor, so the recorded name can't drift from
// the connected signal. The lambda takes no arguments, which Qt allows for a signal with any
// number of them.
#define RECORD(signal)                                                                                                 \
    QObject::connect(a, &LogLapAggregator::signal, &context, [this] { names << QStringLiteral(#signal); })
        RECORD(loadingProgressChanged);
        RECORD(logFileSummaryChanged);
        RECORD(busyChanged);
        RECORD(noDistanceDataChanged);
        RECORD(normalFidelityIdsChanged);
        RECORD(fullFidelityIdsChanged);
        RECORD(xAxisModeChanged);
        RECORD(speedChannelIdChanged);
        RECORD(dragEventTriggerChannelIdChanged);
        RECORD(linePlotBarsQuantityChanged);
        RECORD(previewsUpdated);
        RECORD(cursorMeasurementsUpdate);
        RECORD(coordinateSystemChanged);
        RECORD(carPathCoordinatesChanged);
        RECORD(carPathTemporalCoordinateSystemChanged);
        RECORD(trackMapInformationChanged);
        RECORD(trackMapSelectionShortlistRevised);
        RECORD(sectorGroupsChanged);
        RECORD(raceMilestonesChanged);
        RECORD(logLoaded);
        RECORD(lapRemoved);
        RECORD(referenceDistanceToTimeChanged);
        RECORD(fileOpenFailed);
        RECORD(overlaySaveFailed);
#undef RECORD
    }
};

CursorInformation cursorWith(const QMap<KavoriId, double> &values)
{
    CursorInformation cursor;
    cursor.values = values;
    return cursor;
}

// Builds the lap start that lapInterval() reads a section from. Positions and times are separate,
// and NaN in either marks it as unknown, so a row can offer just the one or the other.
RaceMilestoneInformation lapMilestone(double startX, double endX, double startTime, double endTime)
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::lapStart;
    m.startX = startX;
    m.endX = endX;
    m.startTime = startTime;
    m.endTime = endTime;
    return m;
}

using Step = std::function<void(Fixture &)>;
using LapList = QList<std::pair<int, double>>;

} // namespace

// Lets addColumn and QFETCH carry a step inside a QVariant. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Step)

class TestLogLapAggregator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others, so the data folders are redirected before
    // the first Fixture creates a model. A slot ending in _data supplies the rows of the slot it
    // is named after.
    void initTestCase();

    // opening and laps
    void firstLapTakesOverAndLaterLapsClone();
    void removal_data();
    void removal();
    void aLaterLapThatCannotOpenReports();
    void lapInterval_data();
    void lapInterval();
    void aLapBeyondTheMilestones();
    void withoutAnyModel();
    void adoptedSummaryKeepsTheOffsets();
    void barsOfALoadingLapAreDropped();
    void busyAndDistanceStateCountLapsOnly();
    void varianceReference();

    // gathered outputs
    void sectionIntervals_data();
    void sectionIntervals();
    void cursorMeasurements_data();
    void cursorMeasurements();
    void cursorMeasurementsOfTheModels();
    void coordinateSystem();
    void previewsAndLogLoaded();

    // forwarding
    void forwarding_data();
    void forwarding();
    void overlayIsOnePerFile();
    void overlaySaveFailureIsForwarded();
    void aModelRemovedInItsOwnEmission();

private:
    // A member and not a local of initTestCase(), because the folder is removed with its
    // QTemporaryDir and has to last through the tests that follow.
    QTemporaryDir m_home;
};

void TestLogLapAggregator::initTestCase()
{
    // Every model reads the track files of the user's data folder: the test's own.
    useOwnDataFolders(m_home);
}

// ---- opening and laps -------------------------------------------------------------------------

void TestLogLapAggregator::firstLapTakesOverAndLaterLapsClone()
{
    // Created before the fixture, whose constructor opens the file and so writes the message that
    // is counted next.
    MessageCapture capture;
    Fixture f;
    QCOMPARE(capture.count(kOpenMessage), 1);
    QCOMPARE(f.aggregator->modelKeys(), QList<int>{-1});
    QCOMPARE(f.aggregator->logFileSummary().laps.size(), 4);
    LogDataModel *wholeFile = f.model(-1);
    // Kept to compare by address later: the same pointer after the takeover, and in the clone,
    // shows that the open file is shared and not opened again.
    LogFile *logFile = wholeFile->logFile();
    QVERIFY(logFile && logFile->isOpened());

    // The first lap takes the whole-file model over: one model, no second open.
    NewModelWatch watch(f.aggregator.get());
    f.compare({{1, 0.0}}, 1);
    QCOMPARE(f.aggregator->modelKeys(), QList<int>{1});
    QCOMPARE(f.model(1), wholeFile);
    QCOMPARE(wholeFile->logFile(), logFile);
    // Counts the children and not the keys, so a model that was replaced but not yet deleted would
    // be noticed as well.
    QCOMPARE(f.aggregator->findChildren<LogDataModel *>().size(), 1);
    QVERIFY(watch.created.isEmpty());
    QCOMPARE(f.aggregator->lapIdentifiers(), QSet<LapIdentifier>{f.lap(1)});
    // It still reports the progress of aggregating the file.
    QSignalSpy aggregation(f.aggregator.get(), &LogLapAggregator::aggsFractionChanged);
    QSignalSpy ownAggregation(wholeFile, &LogDataModel::aggsFractionChanged);
    f.aggregator->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSpeed)});
    QVERIFY(!ownAggregation.isEmpty());
    // Equal counts mean that one signal of the model gives one of the aggregator. A second
    // connection made during the takeover would double the aggregator's count, and a dropped one
    // would leave it at 0.
    QCOMPARE(aggregation.size(), ownAggregation.size());

    // A later lap that is not the new reference clones the reference model and hears its
    // inaugural information twice.
    f.compare({{1, 0.0}, {2, 1.5}}, 1);
    QCOMPARE(f.aggregator->modelKeys(), (QList<int>{1, 2}));
    QCOMPARE(watch.created.size(), 1);
    LogDataModel *clone = f.model(2);
    QCOMPARE(watch.created.first(), clone);
    QVERIFY(clone->borrowsLogFile());
    QCOMPARE(clone->logFile(), logFile);
    // Cloning announces no sector groups; the two before the lap's first bars are inaugural.
    const QStringList events = watch.events.value(clone);
    // Looks only at what came before the first bars: with sectorGroups, sectorGroups, bars the
    // index is 2 and the first two entries are counted. If there were no bars at all, indexOf
    // gives -1 and mid(0, -1) returns the whole list.
    QCOMPARE(events.mid(0, events.indexOf(QStringLiteral("bars"))).count(QStringLiteral("sectorGroups")), 2);
    QCOMPARE(capture.count(kOpenMessage), 1);
    // The summary keeps the offset in seconds as it was given, and the model holds the shift from
    // file time to the shared axis. Lap 2 starts at 6e6 and is to appear at 1.5e6, so its shift is
    // 1.5e6 - 6e6 = -4.5e6.
    QCOMPARE(f.aggregator->logFileSummary().laps.at(2).offsetX, 1.5);
    QCOMPARE(clone->offsetX(), 1.5e6 - 6e6);

    // The same list again applies the offsets and creates and removes nothing.
    QSignalSpy removed(f.aggregator.get(), &LogLapAggregator::lapRemoved);
    f.compare({{1, 0.0}, {2, 1.5}}, 1);
    QCOMPARE(f.model(1), wholeFile);
    QCOMPARE(f.model(2), clone);
    // Still two children: no model was made and thrown away on the side, which comparing the
    // pointers alone would not show.
    QCOMPARE(f.aggregator->findChildren<LogDataModel *>().size(), 2);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(watch.created.size(), 1);
    QCOMPARE(capture.count(kOpenMessage), 1);
}

void TestLogLapAggregator::removal_data()
{
    // Each entry is one update, applied in turn, with the section of its first pair as the
    // reference.
    QTest::addColumn<QList<LapList>>("steps");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("removedLaps");
    QTest::addColumn<QList<int>>("deleted"); // 0 the first lap's model, 1 the clone, 2 the own opener
    QTest::addColumn<int>("referenceModel"); // as "deleted"
    QTest::addColumn<int>("wholeFileModel"); // as "deleted"; -1 none

    // Laps 0 (the model that opened the file, which has since closed its share), 1 (a clone of
    // it) and 2 (a model that had to open the file itself).
    QTest::newRow("a borrower goes") << QList<LapList>{{{0, 0.0}, {2, 0.0}}} << QList<int>{0, 2} << QList<int>{1}
                                     << QList<int>{1} << 0 << -1;
    // Lap 2's model has its own opened file and the whole-file place is free, so it is kept under
    // key -1 and becomes the reference, although lap 0 was asked for as the reference. The lap
    // itself is still reported as removed.
    QTest::newRow("the owner goes without a whole-file model: demoted")
        << QList<LapList>{{{0, 0.0}, {1, 0.0}}} << QList<int>{-1, 0, 1} << QList<int>{2} << QList<int>{} << 2 << 2;
    // Ascending: lap 0's model is demoted first, and then the one of lap 2 goes beside it.
    QTest::newRow("two leave in one update, in section order")
        << QList<LapList>{{{1, 0.0}}} << QList<int>{-1, 1} << QList<int>{0, 2} << QList<int>{2} << 0 << 0;
    // The first update moves lap 2's model to key -1. When lap 0 leaves in the second, that place
    // is taken, so its model is deleted although it is not a clone. The removals are reported in
    // the order of the updates, 2 and then 0.
    QTest::newRow("an owner goes beside a whole-file owner")
        << QList<LapList>{{{0, 0.0}, {1, 0.0}}, {{1, 0.0}}} << QList<int>{-1, 1} << QList<int>{2, 0} << QList<int>{0}
        << 2 << 2;
}

void TestLogLapAggregator::removal()
{
    QFETCH(QList<LapList>, steps);
    Fixture f;
    // Lap 0 takes over the model that opened the file and lap 1 clones it. Only after the
    // reference has let its file go is lap 2 added, which forces it to open the file itself;
    // another order would give a different mix of owners and clones.
    f.compare({{0, 0.0}, {1, 0.0}}, 0);
    f.closeReferenceFile();
    f.compare({{0, 0.0}, {1, 0.0}, {2, 0.0}}, 0);
    // A QPointer turns null when its model is deleted, so the test can ask which ones survived
    // without touching freed memory. The positions in this list are the numbers used in the
    // "deleted", "referenceModel" and "wholeFileModel" columns.
    const QList<QPointer<LogDataModel>> models{f.model(0), f.model(1), f.model(2)};
    QVERIFY(models.at(1)->borrowsLogFile());
    QVERIFY(!models.at(2)->borrowsLogFile());
    QVERIFY(models.at(2)->logFile() && models.at(2)->logFile()->isOpened());
    // A generated drag marker on the model that opened the file itself.
    f.aggregator->setNewCursorPosition(0, 7e6);
    f.aggregator->generateDragRaceEventsAtCursor(f.lap(2));
    // Counts the drag marker events whose value is NaN, which sets the generated ones apart from
    // markers with a value. The events are copied into a local list first, so that both iterators
    // belong to the same container.
    const auto generatedMarkers = [](const LogDataModel *model) {
        const QList<EventPoint> events = model->eventLoader().eventPoints();
        return std::count_if(events.cbegin(), events.cend(), [](const EventPoint &e) {
            return DragRaceMarkerGenerator::isDragMarkerChannel(e.channelId) && std::isnan(e.value);
        });
    };
    // Makes the later count of 0 meaningful: there have to be markers before the demotion can take
    // them away.
    QVERIFY(generatedMarkers(models.at(2)) > 0);

    QSignalSpy removed(f.aggregator.get(), &LogLapAggregator::lapRemoved);
    for (const LapList &laps : steps)
        f.compare(laps, laps.first().first);

    QTEST(f.aggregator->modelKeys(), "keys");
    QList<int> removedLaps;
    for (const QList<QVariant> &args : removed) {
        const LapIdentifier id = args.at(0).value<LapIdentifier>();
        QCOMPARE(id.first, f.path);
        removedLaps.append(id.second);
    }
    QTEST(removedLaps, "removedLaps");
    QFETCH(QList<int>, deleted);
    // The test runs no deferred deletions before this check, so a model that leaves outside its
    // own signal has to be gone once the update returns.
    for (int i = 0; i < models.size(); ++i)
        QCOMPARE(models.at(i).isNull(), deleted.contains(i));
    QFETCH(int, referenceModel);
    // Compares against the reference the aggregator chose, which differs from the lap asked for
    // when a whole-file model exists.
    QCOMPARE(f.aggregator->referenceModel(), models.at(referenceModel).data());
    QFETCH(int, wholeFileModel);
    if (wholeFileModel >= 0) {
        // Demoted: no longer a lap, the reference, and without the markers it generated.
        QCOMPARE(f.model(-1), models.at(wholeFileModel).data());
        QCOMPARE(generatedMarkers(f.model(-1)), 0);
    }

    // The clone reads bars and cursors whoever lent it the file.
    LogDataModel *clone = models.at(1);
    if (!clone)
        return;
    QSignalSpy bars(f.aggregator.get(), &LogLapAggregator::lapsBarsChanged);
    // On the shared axis 0 to 2e6 is 3 s to 5 s of the file for lap 1. The bars have to arrive
    // even in the rows where the model it was cloned from has given up its file or is no longer a
    // lap.
    f.aggregator->selectDataInterval(0, 2e6, 1000);
    QVERIFY(!pointsOf(clone->normalFidelityBars().value(KavoriId(kFast))).isEmpty());
    QVERIFY(!bars.isEmpty());
    f.aggregator->setNewCursorPosition(0, 1e6);
    // Lap 1 starts at 3 s and sits at 0: 1 s into it the fast channel reads 300.
    QCOMPARE(clone->cursors().at(0).values.value(KavoriId(kFast)), 300.0);
}

void TestLogLapAggregator::aLaterLapThatCannotOpenReports()
{
    Fixture f;
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    // With the reference's file closed, lap 3 can't be cloned and has to open the path, which the
    // rename then makes impossible. Lap 2 was cloned earlier and keeps reading through its own
    // share.
    f.closeReferenceFile();
    QVERIFY(QFile::rename(f.path, f.path + QStringLiteral(".gone")));
    QSignalSpy failed(f.aggregator.get(), &LogLapAggregator::fileOpenFailed);
    QSignalSpy loaded(f.aggregator.get(), &LogLapAggregator::logLoaded);
    f.compare({{1, 0.0}, {2, 0.0}, {3, 0.0}}, 1);
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("laps.klo")));
    // Neither the closed model nor the failed one knows the log's extent any more; the clone
    // still does, and the gathered extent is the clone's alone.
    QVERIFY(std::isnan(f.model(1)->leftXBoundary()));
    QVERIFY(std::isnan(f.model(3)->leftXBoundary()));
    QVERIFY(!loaded.isEmpty());
    // The last emission is taken, as the signal may be sent more than once during an update. The
    // first two arguments are the extent on the shared axis, here lap 2's alone, and the next two
    // are the log's start and end in file time.
    QCOMPARE(loaded.last().at(0).toDouble(), f.model(2)->leftXBoundary());
    QCOMPARE(loaded.last().at(1).toDouble(), f.model(2)->rightXBoundary());
    QCOMPARE(loaded.last().at(2).toDouble(), kStart);
    QCOMPARE(loaded.last().at(3).toDouble(), kEnd);
}

void TestLogLapAggregator::lapInterval_data()
{
    // The end column comes before the start because lapInterval() returns the pair in that order.
    QTest::addColumn<QList<RaceMilestoneInformation>>("milestones");
    QTest::addColumn<int>("section");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("start");

    // The first entry knows only its times and the second only its positions, so one list serves
    // both ways of finding an interval, and index 2 lies just past its end.
    const QList<RaceMilestoneInformation> two{lapMilestone(kNaN, kNaN, 2e6, 4e6), lapMilestone(0, 10, kNaN, kNaN)};
    QTest::newRow("times mapped to x") << two << 0 << 4e6 << 2e6;
    QTest::newRow("NaN times with finite x use x") << two << 1 << 10.0 << 0.0;
    // The model derives x from a known time, so only an unknown time leaves x as it was.
    QTest::newRow("a NaN start time uses x")
        << QList<RaceMilestoneInformation>{lapMilestone(1.5e6, 0, kNaN, 4e6)} << 0 << 4e6 << 1.5e6;
    QTest::newRow("x not increasing") << QList<RaceMilestoneInformation>{lapMilestone(8, 5, kNaN, kNaN)} << 0 << kNaN
                                      << kNaN;
    QTest::newRow("beyond the milestones") << two << 2 << kNaN << kNaN;
    // The entry in front is not a lap start and must not take up an index, so section 0 is the
    // second entry, from 0 to 10.
    QTest::newRow("only lap starts count")
        << QList<RaceMilestoneInformation>{RaceMilestoneInformation{}, lapMilestone(0, 10, kNaN, kNaN)} << 0 << 10.0
        << 0.0;
    // Section 1 doesn't narrow anything here: with no lap starts to go by, the extent of the whole
    // log, 1e6 to 11e6, is returned.
    QTest::newRow("no milestones: the reference model's extent")
        << QList<RaceMilestoneInformation>{} << 1 << kEnd << kStart;
}

void TestLogLapAggregator::lapInterval()
{
    QFETCH(QList<RaceMilestoneInformation>, milestones);
    QFETCH(int, section);
    QFETCH(double, end);
    QFETCH(double, start);
    Fixture f;
    f.model(-1)->raceMilestoneGenerator()->set_raceMilestones(milestones);
    // Four sections, whatever the milestones now say.
    LogFileSummary summary = f.model(-1)->logFileSummary();
    // Keeps the sections asked for within the summary, so that the outcome depends on the
    // milestones and not on a missing summary entry. The summary is adopted after the milestones
    // are set, as the last word on the number of sections.
    summary.laps.resize(4);
    f.aggregator->adoptReferenceSummary(summary);

    // The end comes first in the returned pair; binding the names the other way round would
    // compile just as well.
    const auto [gotEnd, gotStart] = f.aggregator->lapInterval(section);
    QCOMPARE(gotEnd, end);
    QCOMPARE(gotStart, start);
    // The whole file's key is not a section, so it gives NaN even in the row without milestones,
    // where section 1 gets the full extent.
    QVERIFY(std::isnan(f.aggregator->lapInterval(-1).first));
}

void TestLogLapAggregator::aLapBeyondTheMilestones()
{
    Fixture f;
    // Six sections against four lap starts.
    LogFileSummary summary = f.aggregator->logFileSummary();
    // Sections 4 and 5 now exist in the summary but have no lap start behind them, so no interval
    // can be found for lap 5.
    summary.laps.resize(6);
    f.aggregator->adoptReferenceSummary(summary);
    f.compare({{5, 0.0}}, 5);
    QCOMPARE(f.aggregator->modelKeys(), QList<int>{5});
    // The lap is accepted all the same: its interval starts at 0 and the end stays unknown, which
    // the model passes on as an unknown right edge.
    QCOMPARE(f.aggregator->dataIntervalStart(), 0.0);
    QVERIFY(std::isnan(f.aggregator->dataIntervalEnd()));
    QVERIFY(std::isnan(f.model(5)->visibleRightX()));
}

void TestLogLapAggregator::withoutAnyModel()
{
    Fixture f(kSpeed, false);
    QSignalSpy removed(f.aggregator.get(), &LogLapAggregator::lapRemoved);
    // The whole log goes.
    f.aggregator->removeLap(-1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).value<LapIdentifier>(), f.lap(-1));
    QVERIFY(f.aggregator->modelKeys().isEmpty());
    QVERIFY(!f.aggregator->referenceModel());
    QVERIFY(std::isnan(f.aggregator->lapInterval(0).first) && std::isnan(f.aggregator->lapInterval(0).second));
    QVERIFY(std::isnan(f.aggregator->referenceStartTime()));
    QVERIFY(std::isnan(f.aggregator->referenceEndTime()));
    QVERIFY(!f.aggregator->referenceLogFile());
    QVERIFY(!f.aggregator->logOverlay());
    // With no reference model there is no overlay to write to, so each of these returns false and
    // changes nothing.
    QVERIFY(!f.aggregator->setLogNotes(QStringLiteral("nowhere")));
    QVERIFY(!f.aggregator->setChannelOverlay(KavoriId(kFast), 2, 0));
    QVERIFY(!f.aggregator->setConstantOverride(KavoriId(kFast), 2));
    QVERIFY(!f.aggregator->clearConstantOverride(KavoriId(kFast)));
    QVERIFY(!f.aggregator->clearAllConstantOverrides());
    QVERIFY(f.aggregator->lapFullFidelityBars(KavoriId(kFast), kStart, kEnd).isEmpty());
    // With no model to widen them, the boundaries keep the values a search for the smallest and
    // the largest starts from. Left is then greater than right, which a caller can tell from a
    // real extent.
    QCOMPARE(f.aggregator->lapsLeftXBoundary(), std::numeric_limits<double>::max());
    QCOMPARE(f.aggregator->lapsRightXBoundary(), std::numeric_limits<double>::lowest());
    QSignalSpy coordinates(f.aggregator.get(), &LogLapAggregator::coordinateSystemChanged);
    QSignalSpy paths(f.aggregator.get(), &LogLapAggregator::carPathCoordinatesChanged);
    QSignalSpy temporal(f.aggregator.get(), &LogLapAggregator::carPathTemporalCoordinateSystemChanged);
    f.aggregator->sendCoordinateSystem();
    f.aggregator->sendCarPathCoordinates();
    f.aggregator->sendCarPathTemporalCoordinates();
    QCOMPARE(coordinates.size(), 0);
    QCOMPARE(paths.size(), 0);
    // Unlike the other two, this one is sent even when there is no model.
    QCOMPARE(temporal.size(), 1);
}

void TestLogLapAggregator::adoptedSummaryKeepsTheOffsets()
{
    Fixture f;
    // Offsets different from 0 and from each other, so that a lost or swapped one is noticed when
    // the new summary is adopted.
    f.compare({{1, 2.5}, {2, 4.0}}, 1);
    f.aggregator->selectDataInterval(0, 3e6, 1000);
    QSignalSpy summaries(f.aggregator.get(), &LogLapAggregator::logFileSummaryChanged);
    QSignalSpy milestones(f.aggregator.get(), &LogLapAggregator::raceMilestonesChanged);
    LogFileSummary incoming = f.model(1)->logFileSummary();
    // Offsets belong to the aggregator, and a model's summary must not overwrite them. 99 is a
    // value that would stand out if it got through.
    for (LapSummary &lap : incoming.laps)
        lap.offsetX = 99;
    // The added fifth section is a copy of the last and so arrives with offset 99 too. Having no
    // earlier entry to keep an offset from, it starts at 0.
    incoming.laps.append(incoming.laps.last());
    incoming.laps.last().name = QStringLiteral("Extra");
    emit f.model(1)->logFileSummaryChanged(incoming);

    const LogFileSummary adopted = f.aggregator->logFileSummary();
    QCOMPARE(adopted.laps.size(), 5);
    QCOMPARE(adopted.laps.at(1).offsetX, 2.5);
    QCOMPARE(adopted.laps.at(2).offsetX, 4.0);
    QCOMPARE(adopted.laps.at(0).offsetX, 0.0);
    QCOMPARE(adopted.laps.at(4).offsetX, 0.0); // a new entry
    QCOMPARE(adopted.laps.at(4).name, QStringLiteral("Extra"));
    // The new entry also takes the interval selected earlier, 0 to 3e6, which on a time axis
    // becomes 0 to 3 seconds.
    QCOMPARE(adopted.laps.at(4).minimumOffsetX, 0.0);
    QCOMPARE(adopted.laps.at(4).maximumOffsetX, 3.0);
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(milestones.size(), 1);
    QCOMPARE(f.aggregator->raceMilestones(), milestones.at(0).at(0).value<QList<RaceMilestoneInformation>>());

    // A model that is not the reference is not listened to.
    emit f.model(2)->logFileSummaryChanged(LogFileSummary());
    QCOMPARE(f.aggregator->logFileSummary().laps.size(), 5);
}

void TestLogLapAggregator::barsOfALoadingLapAreDropped()
{
    Fixture f;
    f.compare({{1, 0.0}}, 1);
    NewModelWatch watch(f.aggregator.get());
    // Attached after lap 1 is in place, so it hears just what adding lap 2 lets out. The watch
    // hears the models directly, and comparing the two shows what was held back.
    QSignalSpy bars(f.aggregator.get(), &LogLapAggregator::lapsBarsChanged);
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    QCOMPARE(watch.created.size(), 1);
    // The clone's bars of its interval and of its offset stay inside; its final bars leave.
    QVERIFY(watch.bars.value(watch.created.first()) >= 3);
    QList<QList<QVariant>> lapTwo;
    for (const QList<QVariant> &args : bars)
        if (args.at(0).value<LapIdentifier>() == f.lap(2))
            lapTwo.append(args);
    QCOMPARE(lapTwo.size(), 1);
    // The interval sent with the bars runs from 0 to 3e6, the length of lap 2, 9 s less 6 s, so
    // these are the bars of the lap in its final place and not of a step on the way.
    QCOMPARE(lapTwo.at(0).at(5).toDouble(), 0.0);
    QCOMPARE(lapTwo.at(0).at(6).toDouble(), 3e6);
    QVERIFY(!lapTwo.at(0).at(1).value<ChannelIDToSharedBars>().isEmpty());
}

void TestLogLapAggregator::busyAndDistanceStateCountLapsOnly()
{
    // A speed channel the log lacks: no distance data in any model.
    Fixture f(0x999, false);
    QSignalSpy busy(f.aggregator.get(), &LogLapAggregator::busyChanged);
    // The model exists before the file is opened, so the spy catches the busy signals of the first
    // load. That it heard some gives the silence of the aggregator its meaning.
    QSignalSpy wholeFileBusy(f.model(-1), &LogDataModel::busyChanged);
    f.aggregator->openFile();
    QVERIFY(!wholeFileBusy.isEmpty());
    QCOMPARE(busy.size(), 0);
    QVERIFY(f.model(-1)->noDistanceData());
    QVERIFY(!f.aggregator->noDistanceData());

    f.compare({{1, 0.0}}, 1);
    // The same model now counts because it has become lap 1; nothing about its data has changed.
    QVERIFY(f.aggregator->noDistanceData());
    // A lap model that loads is busy meanwhile.
    f.aggregator->openFile(f.model(1), f.path);
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);

    QSignalSpy distance(f.aggregator.get(), &LogLapAggregator::noDistanceDataChanged);
    // Goes back to the whole file: the model keeps lacking distance data, but with no lap left the
    // aggregator's state turns from true to false, which is the one change counted.
    f.compare({}, -1);
    QCOMPARE(f.aggregator->modelKeys(), QList<int>{-1});
    QVERIFY(f.model(-1)->noDistanceData());
    QCOMPARE(distance.size(), 1);
    QVERIFY(!f.aggregator->noDistanceData());
    QVERIFY(!f.aggregator->busy());

    // Not even a busy whole-file model counts.
    QList<bool> aggregatorBusyMeanwhile;
    // updateBusy() is called while the model is still busy, because after openFile() returns the
    // answer would be false in any case. Gathering the answers in a list also proves that this
    // moment came exactly once.
    connect(f.model(-1), &LogDataModel::busyChanged, this, [&](bool modelBusy) {
        if (!modelBusy)
            return;
        f.aggregator->updateBusy();
        aggregatorBusyMeanwhile.append(f.aggregator->busy());
    });
    f.aggregator->openFile(f.model(-1), f.path);
    QCOMPARE(aggregatorBusyMeanwhile, QList<bool>{false});
}

void TestLogLapAggregator::varianceReference()
{
    Fixture f;
    // Marker numbers per lap: the reference lap 1 has 0, lap 2 has 1 and lap 0 has 2. They differ
    // from the section numbers, so mistaking one for the other is noticed.
    const LapIDToInt markers{{f.lap(1), 0}, {f.lap(2), 1}, {f.lap(0), 2}};
    QSignalSpy reference(f.aggregator.get(), &LogLapAggregator::referenceDistanceToTimeChanged);
    f.compare({{1, 0.0}, {2, 0.0}, {0, 0.0}}, 1, markers);
    QCOMPARE(reference.size(), 1);
    const auto table = reference.at(0).at(0).value<QList<DistanceTimePair>>();
    QVERIFY(!table.isEmpty());
    QCOMPARE(f.aggregator->referenceDistanceToTime(), table);
    f.compare({{1, 0.0}, {2, 0.0}, {0, 0.0}}, 1, markers);
    // The table is sent once per update, whatever the number of laps, and again when nothing in
    // the list has changed.
    QCOMPARE(reference.size(), 2);

    // The overlay laps plot the variance against the stored table under their own channel.
    const KavoriId first = LogChannelRegistry::hardCodedChannelId(1);
    const KavoriId second = LogChannelRegistry::hardCodedChannelId(2);
    QVERIFY(!f.model(2)->varianceSeries().isEmpty());
    QVERIFY(!f.model(0)->varianceSeries().isEmpty());
    QVERIFY(f.model(2)->previewBars().contains(first));
    QVERIFY(!f.model(2)->previewBars().contains(second));
    QVERIFY(f.model(0)->previewBars().contains(second));
    QVERIFY(!f.model(0)->previewBars().contains(first));
    QVERIFY(!f.model(1)->previewBars().contains(first) && !f.model(1)->previewBars().contains(second));
}

// ---- gathered outputs -------------------------------------------------------------------------

void TestLogLapAggregator::sectionIntervals_data()
{
    QTest::addColumn<int>("ownMode");
    QTest::addColumn<bool>("switchModels");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    QTest::newRow("time: seconds") << 0 << false << 2.5 << 5.0;
    QTest::newRow("distance: as they are") << 1 << false << 2.5e6 << 5e6;
    // switchXAxisMode() changes the models but not the aggregator's own mode, and the conversion
    // goes by the own mode: 2.5e6 / 1e6 = 2.5, although the models already run on distance.
    QTest::newRow("models switched, own mode time") << 0 << true << 2.5 << 5.0;
}

void TestLogLapAggregator::sectionIntervals()
{
    QFETCH(int, ownMode);
    QFETCH(bool, switchModels);
    Fixture f;
    f.compare({{1, 0.0}}, 1);
    f.aggregator->set_xAxisMode(XAxis::XAxisMode(ownMode));
    if (switchModels) {
        f.aggregator->switchXAxisMode(XAxis::Distance);
        QCOMPARE(f.aggregator->xAxisMode(), XAxis::Time);
        QCOMPARE(f.model(1)->currentXAxisMode(), 1);
    }
    // Attached after the mode changes, which send summaries of their own, so that the count covers
    // just the selection.
    QSignalSpy summaries(f.aggregator.get(), &LogLapAggregator::logFileSummaryChanged);
    f.aggregator->selectDataInterval(2.5e6, 5e6, 1000);
    QCOMPARE(summaries.size(), 1);
    // The selected interval is written to each section of the summary, including those that are
    // not being compared.
    for (const LapSummary &lap : f.aggregator->logFileSummary().laps) {
        QTEST(lap.minimumOffsetX, "minimum");
        QTEST(lap.maximumOffsetX, "maximum");
    }
}

void TestLogLapAggregator::cursorMeasurements_data()
{
    using Cursors = QMap<int, QList<CursorInformation>>;
    using Measurements = ChannelIDToMultipleLapLogMultipleCursorYValues;
    QTest::addColumn<Cursors>("cursors");
    QTest::addColumn<Measurements>("expected");

    const KavoriId a(0x100);
    const KavoriId b(0x101);
    // Each lap gets as many values as it has cursors, not as many as the longest list. Channel b
    // is known only at lap 1's third cursor, which gives 0, 0, 30, and at lap 2's fifth, which
    // gives 0, 0, 0, 0, 50.
    QTest::newRow("3 and 5 cursors, gaps left 0")
        << Cursors{{1, {cursorWith({{a, 1}}), cursorWith({}), cursorWith({{a, 3}, {b, 30}})}},
                   {2, {cursorWith({{a, 4}}), cursorWith({}), cursorWith({}), cursorWith({}), cursorWith({{b, 50}})}}}
        << Measurements{{a, {{1, {1, 0, 3}}, {2, {4, 0, 0, 0, 0}}}}, {b, {{1, {0, 0, 30}}, {2, {0, 0, 0, 0, 50}}}}};
    QTest::newRow("whole-file model included")
        << Cursors{{-1, {cursorWith({{a, 7}})}}} << Measurements{{a, {{-1, {7}}}}};
    // A channel enters the result through a value measured by some cursor, so cursors without
    // values leave the map empty and not filled with zeros.
    QTest::newRow("no values, no entry") << Cursors{{1, {cursorWith({}), cursorWith({})}}} << Measurements{};
}

void TestLogLapAggregator::cursorMeasurements()
{
    using Cursors = QMap<int, QList<CursorInformation>>;
    // The alias is needed: the comma inside the map type would otherwise be read as separating two
    // arguments of the macro.
    QFETCH(Cursors, cursors);
    QTEST(LogLapAggregator::gatherCursorMeasurements(cursors), "expected");
}

void TestLogLapAggregator::cursorMeasurementsOfTheModels()
{
    Fixture f;
    QSignalSpy measurements(f.aggregator.get(), &LogLapAggregator::cursorMeasurementsUpdate);
    // The whole file is not shifted, so 2e6 is 2 s in the file and the fast channel reads (2e6 -
    // 1e6) / 10000 = 100.
    f.aggregator->setNewCursorPosition(0, 2e6);
    // No reference lap yet: an empty cursor list with the whole-file model's values.
    QCOMPARE(measurements.size(), 1);
    QVERIFY(measurements.at(0).at(0).value<QList<CursorInformation>>().isEmpty());
    auto all = measurements.at(0).at(1).value<ChannelIDToMultipleLapLogMultipleCursorYValues>();
    QCOMPARE(all.value(KavoriId(kFast)).value(-1), (QList<double>{100, 0}));

    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    measurements.clear();
    // Lap 1 starts at 3 s, lap 2 at 6 s, both at 0 on the shared axis, where the second cursor
    // stays; the clone's second cursor has measured nothing yet, which leaves 0 in its place.
    f.aggregator->setNewCursorPosition(0, 1e6);
    all = measurements.at(0).at(1).value<ChannelIDToMultipleLapLogMultipleCursorYValues>();
    // On the shared axis 1e6 is 4 s for lap 1, which reads 300, and 7 s for lap 2, which reads
    // 600. The second cursor at 0 is lap 1's start at 3 s and reads 200.
    QCOMPARE(all.value(KavoriId(kFast)).value(1), (QList<double>{300, 200}));
    QCOMPARE(all.value(KavoriId(kFast)).value(2), (QList<double>{600, 0}));
    // The cursors are the reference lap's.
    QCOMPARE(measurements.at(0).at(0).value<QList<CursorInformation>>().at(0).values.value(KavoriId(kFast)), 300.0);

    f.aggregator->swapCursorWithPrimary(1);
    QCOMPARE(measurements.size(), 2);
    const QList<CursorInformation> sent = measurements.at(1).at(0).value<QList<CursorInformation>>();
    QCOMPARE(sent.size(), 2);
    // The flag tells the receiver that the cursors changed places. It has to be cleared after one
    // send, or a later cursor update would be taken for another swap.
    QVERIFY(sent.at(0).positionsSwapped);
    // Sent once, then cleared on the reference lap's model.
    QVERIFY(!f.model(1)->cursors().at(0).positionsSwapped);
}

void TestLogLapAggregator::coordinateSystem()
{
    Fixture f;
    QSignalSpy coordinates(f.aggregator.get(), &LogLapAggregator::coordinateSystemChanged);
    QSignalSpy summaries(f.aggregator.get(), &LogLapAggregator::logFileSummaryChanged);
    // The whole-file model does know its extent, so the NaN values that follow come from there
    // being no lap and not from missing data.
    QVERIFY(!std::isnan(f.model(-1)->leftXBoundary()));
    f.aggregator->sendCoordinateSystem();
    QCOMPARE(coordinates.size(), 1);
    QCOMPARE(summaries.size(), 1);
    const QList<QVariant> &whole = coordinates.at(0);
    for (int i : {0, 1, 2, 3, 5, 8})
        QVERIFY2(std::isnan(whole.at(i).toDouble()), qPrintable(QString::number(i)));
    QVERIFY(whole.at(4).value<QList<LogXValue>>().isEmpty());
    QVERIFY(whole.at(6).toString().isEmpty());
    // The axis mode is the aggregator's own setting and is sent even when there is no lap to
    // describe.
    QCOMPARE(whole.at(7).value<XAxis::XAxisMode>(), XAxis::Time);

    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    // Called on lap 2's model directly, so that its visible range differs from lap 1's.
    f.model(2)->selectDataInterval(0.5e6, 2e6, 1000);
    coordinates.clear();
    f.aggregator->sendCoordinateSystem();
    const QList<QVariant> &laps = coordinates.at(0);
    // Lap 1 (3-6 s) and lap 2 (6-9 s) start at 0 on the shared axis.
    QCOMPARE(laps.at(0).toDouble(), -5e6);
    QCOMPARE(laps.at(1).toDouble(), 8e6);
    QCOMPARE(laps.at(2).toDouble(), 0.0);
    // The length of lap 1, 6 s less 3 s. Narrowing lap 2's model does not change it.
    QCOMPARE(laps.at(3).toDouble(), 3e6);
    QCOMPARE(laps.at(5).toDouble(), 1e6);
    QCOMPARE(laps.at(6).toString(), QStringLiteral("Time (s)"));
    // The shift of the reference lap, which starts at 3 s and sits at 0.
    QCOMPARE(laps.at(8).toDouble(), -3e6);
    // The last model with a known visible range gives the data interval.
    QCOMPARE(f.aggregator->dataIntervalStart(), 0.5e6);
    QCOMPARE(f.aggregator->dataIntervalEnd(), 2e6);
    QCOMPARE(f.aggregator->lapsLeftXBoundary(), -5e6);
    QCOMPARE(f.aggregator->lapsRightXBoundary(), 8e6);
}

void TestLogLapAggregator::previewsAndLogLoaded()
{
    Fixture f;
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    QSignalSpy previews(f.aggregator.get(), &LogLapAggregator::previewsUpdated);
    QSignalSpy loaded(f.aggregator.get(), &LogLapAggregator::logLoaded);
    f.aggregator->sendPreviews();
    f.aggregator->sendLogLoaded();
    const auto sent = previews.at(0).at(0).value<ChannelIDToMultipleSharedBars>();
    for (int k : {1, 2}) {
        const SharedBars own = f.model(k)->previewBars().value(KavoriId(kFast));
        QVERIFY(own);
        // Compares addresses: the previews are handed on as the same shared bars, not as copies
        // with equal content.
        QCOMPARE(sent.value(KavoriId(kFast)).value(k).get(), own.get());
    }
    QCOMPARE(loaded.at(0).at(0).toDouble(), -5e6);
    QCOMPARE(loaded.at(0).at(1).toDouble(), 8e6);
    QCOMPARE(loaded.at(0).at(2).toDouble(), kStart);
    QCOMPARE(loaded.at(0).at(3).toDouble(), kEnd);
}

// ---- forwarding -------------------------------------------------------------------------------

void TestLogLapAggregator::forwarding_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("emissions");

    // The signals come in fixed groups, named here once, and the rows join them in the order they
    // are sent. A change to the order within a group therefore changes the expectation of several
    // rows.
    const QStringList coordinates{QStringLiteral("coordinateSystemChanged"), QStringLiteral("logFileSummaryChanged")};
    const QStringList paths{QStringLiteral("carPathCoordinatesChanged"),
                            QStringLiteral("carPathTemporalCoordinateSystemChanged")};
    const QStringList track{QStringLiteral("trackMapInformationChanged"),
                            QStringLiteral("trackMapSelectionShortlistRevised")};
    const QStringList milestones{QStringLiteral("sectorGroupsChanged"), QStringLiteral("raceMilestonesChanged")};
    // The reference model rebuilds its summary when its axis or speed channel changes; the
    // aggregator adopts it and refreshes the reference lap's milestones.
    const QStringList adopted{QStringLiteral("logFileSummaryChanged"), QStringLiteral("sectorGroupsChanged"),
                              QStringLiteral("raceMilestonesChanged")};
    const QStringList fullChain = QStringList{QStringLiteral("logFileSummaryChanged"),
                                              QStringLiteral("previewsUpdated"),
                                              QStringLiteral("cursorMeasurementsUpdate")}
        + coordinates + paths + milestones;

    QTest::newRow("selectDataInterval") << Step([](Fixture &f) { f.aggregator->selectDataInterval(0, 1e6, 1000); })
                                        << QStringList{QStringLiteral("logFileSummaryChanged")};
    QTest::newRow("swapCursorWithPrimary") << Step([](Fixture &f) { f.aggregator->swapCursorWithPrimary(1); })
                                           << QStringList{QStringLiteral("cursorMeasurementsUpdate")};
    QTest::newRow("setNewCursorPosition") << Step([](Fixture &f) { f.aggregator->setNewCursorPosition(0, 1e6); })
                                          << QStringList{QStringLiteral("cursorMeasurementsUpdate")};
    QTest::newRow("initialiseXAxisMode") << Step([](Fixture &f) { f.aggregator->initialiseXAxisMode(1); })
                                         << adopted + coordinates + paths;
    // There is no xAxisModeChanged in this row, as only the models are switched and the
    // aggregator's own property stays; set_xAxisMode, further down, does send it. This one ends
    // with logLoaded instead.
    QTest::newRow("switchXAxisMode") << Step([](Fixture &f) { f.aggregator->switchXAxisMode(XAxis::Distance); })
                                     << adopted
            + QStringList{QStringLiteral("logFileSummaryChanged"), QStringLiteral("previewsUpdated"),
                          QStringLiteral("cursorMeasurementsUpdate")}
            + coordinates + paths + QStringList{QStringLiteral("logLoaded")};
    // The adopted group stands twice because two summaries of the reference model are taken over
    // in the course of one switch, before the aggregator sends its own chain.
    QTest::newRow("switchSpeedChannel") << Step([](Fixture &f) { f.aggregator->switchSpeedChannel(kFast); })
                                        << adopted + adopted + fullChain + track;
    QTest::newRow("switchDragEventTriggerChannel")
        << Step([](Fixture &f) { f.aggregator->switchDragEventTriggerChannel(kFast); }) << paths + track;
    QTest::newRow("pickFinalTrackMapFromTrackMapShortList")
        << Step([](Fixture &f) { f.aggregator->pickFinalTrackMapFromTrackMapShortList(0); }) << paths + track;
    QTest::newRow("channelsRefreshedFromFile")
        << Step([](Fixture &f) { f.aggregator->channelsRefreshedFromFile(); })
        << QStringList{QStringLiteral("logFileSummaryChanged"), QStringLiteral("previewsUpdated"),
                       QStringLiteral("cursorMeasurementsUpdate")};
    QTest::newRow("recomputeAfterUnitPreferencesChanged")
        << Step([](Fixture &f) { f.aggregator->recomputeAfterUnitPreferencesChanged(); })
        << QStringList{QStringLiteral("previewsUpdated"), QStringLiteral("cursorMeasurementsUpdate")};
    QTest::newRow("informMathChannelsRequireRecomputation")
        << Step([](Fixture &f) { f.aggregator->informMathChannelsRequireRecomputation(); })
        << QStringList{QStringLiteral("logFileSummaryChanged"), QStringLiteral("previewsUpdated"),
                       QStringLiteral("cursorMeasurementsUpdate")};
    // The fixture for these rows compares laps 1 and 2, so section 0 has no model, and the track
    // signals have to come all the same.
    QTest::newRow("refreshAvailableTracks without section 0")
        << Step([](Fixture &f) { f.aggregator->refreshAvailableTracks(); }) << track;
    QTest::newRow("updateReferenceDistanceToTime") << Step([](Fixture &f) {
        f.aggregator->updateReferenceDistanceToTime({{0, 0}, {10, 1e6}}, {0});
    }) << QStringList{QStringLiteral("logFileSummaryChanged"), QStringLiteral("previewsUpdated")};
    QTest::newRow("updateSelectedLapMarkers") << Step([](Fixture &f) {
        f.aggregator->updateSelectedLapMarkers({{f.lap(2), 0}});
    }) << QStringList{};
    QTest::newRow("generateDragRaceEventsAtCursor")
        << Step([](Fixture &f) { f.aggregator->generateDragRaceEventsAtCursor(f.lap(2)); }) << milestones;
    QTest::newRow("generateDragRaceEventsFromTriggerChannel")
        << Step([](Fixture &f) { f.aggregator->generateDragRaceEventsFromTriggerChannel(f.lap(1)); }) << milestones;
    QTest::newRow("clearDragRaceEventsFromSelectedSection")
        << Step([](Fixture &f) { f.aggregator->clearDragRaceEventsFromSelectedSection(f.lap(1)); }) << milestones;
    // A lap without a model is ignored: nothing is sent and the trigger variant returns NaN. A
    // failing QVERIFY in a step leaves only the lambda; the failure is recorded, but forwarding()
    // goes on to its own check.
    QTest::newRow("lap-scoped slots without a model") << Step([](Fixture &f) {
        f.aggregator->generateDragRaceEventsAtCursor(f.lap(3));
        QVERIFY(std::isnan(f.aggregator->generateDragRaceEventsFromTriggerChannel(f.lap(3))));
        f.aggregator->clearDragRaceEventsFromSelectedSection(f.lap(0));
    }) << QStringList{};
    QTest::newRow("setChannelOverlay") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->setChannelOverlay(KavoriId(kFast), 2, 1));
    }) << QStringList{QStringLiteral("previewsUpdated"), QStringLiteral("cursorMeasurementsUpdate")};
    // A scale that is NaN is turned down with false before anything is stored or recomputed, so
    // there is no signal either.
    QTest::newRow("setChannelOverlay refused")
        << Step([](Fixture &f) { QVERIFY(!f.aggregator->setChannelOverlay(KavoriId(kFast), kNaN, 1)); })
        << QStringList{};
    QTest::newRow("notes and constant overrides") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->setLogNotes(QStringLiteral("wet")));
        QVERIFY(f.aggregator->setConstantOverride(KavoriId(kFast), 4));
        QVERIFY(f.aggregator->clearConstantOverride(KavoriId(kFast)));
        QVERIFY(f.aggregator->setConstantOverride(KavoriId(kFast), 5));
        QVERIFY(f.aggregator->clearAllConstantOverrides());
    }) << QStringList{};

    // The properties: an equal value emits and forwards nothing. A new one is forwarded by the
    // aggregator's own handlers, connected first, so a listener hears the change last.
    QTest::newRow("equal values") << Step([](Fixture &f) {
        // These are the values the fixture starts with. The setters return whether the value
        // changed, so each of them has to give false.
        QVERIFY(!f.aggregator->set_normalFidelityIds({KavoriId(kFast)}));
        QVERIFY(!f.aggregator->set_fullFidelityIds({}));
        QVERIFY(!f.aggregator->set_xAxisMode(XAxis::Time));
        QVERIFY(!f.aggregator->set_speedChannelId(kSpeed));
        QVERIFY(!f.aggregator->set_dragEventTriggerChannelId(0));
        QVERIFY(!f.aggregator->set_linePlotBarsQuantity(0));
    }) << QStringList{};
    QTest::newRow("set_normalFidelityIds")
        << Step([](Fixture &f) {
               QVERIFY(f.aggregator->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSpeed)}));
               QCOMPARE(f.model(2)->normalFidelityIds(), (QList<KavoriId>{KavoriId(kFast), KavoriId(kSpeed)}));
           })
        << QStringList{QStringLiteral("previewsUpdated"), QStringLiteral("logFileSummaryChanged"),
                       QStringLiteral("normalFidelityIdsChanged")};
    QTest::newRow("set_fullFidelityIds") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->set_fullFidelityIds({KavoriId(kFast)}));
        QCOMPARE(f.model(1)->fullFidelityIds(), QList<KavoriId>{KavoriId(kFast)});
    })
                                         << QStringList{QStringLiteral("previewsUpdated"),
                                                        QStringLiteral("logFileSummaryChanged"),
                                                        QStringLiteral("fullFidelityIdsChanged")};
    // Here the property itself changes and reaches both models; its own signal comes last, after
    // the chain that the forwarding set off.
    QTest::newRow("set_xAxisMode") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->set_xAxisMode(XAxis::Distance));
        QCOMPARE(f.model(1)->xAxisMode(), XAxis::Distance);
        QCOMPARE(f.model(2)->xAxisMode(), XAxis::Distance);
    }) << adopted + fullChain + QStringList{QStringLiteral("xAxisModeChanged")};
    // The models already there keep their speed channel, and only the property changes. Switching
    // the running models is the job of switchSpeedChannel().
    QTest::newRow("set_speedChannelId: kept for later models") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->set_speedChannelId(kFast));
        QCOMPARE(f.model(1)->speedChannelId(), kSpeed);
    }) << QStringList{QStringLiteral("speedChannelIdChanged")};
    QTest::newRow("set_dragEventTriggerChannelId") << Step([](Fixture &f) {
        QVERIFY(f.aggregator->set_dragEventTriggerChannelId(kFast));
        QCOMPARE(f.model(2)->dragEventTriggerChannelId(), kFast);
    }) << fullChain + QStringList{QStringLiteral("dragEventTriggerChannelIdChanged")};
    QTest::newRow("set_linePlotBarsQuantity")
        << Step([](Fixture &f) {
               QVERIFY(f.aggregator->set_linePlotBarsQuantity(50));
               QCOMPARE(f.model(2)->linePlotBarsQuantity(), 50);
           })
        << QStringList{QStringLiteral("logFileSummaryChanged"), QStringLiteral("previewsUpdated"),
                       QStringLiteral("linePlotBarsQuantityChanged")};
}

void TestLogLapAggregator::forwarding()
{
    QFETCH(Step, step);
    Fixture f;
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    // Created after the laps are in place, so that just the signals of the step are recorded.
    EmissionRecorder recorder(f.aggregator.get());
    step(f);
    QTEST(recorder.names, "emissions");
}

void TestLogLapAggregator::overlayIsOnePerFile()
{
    Fixture f;
    f.compare({{0, 0.0}, {1, 0.0}}, 0);
    // Lap 2 has to open the file itself, and so reads the side file before the notes exist;
    // then the reference model opens the file again.
    f.closeReferenceFile();
    f.compare({{0, 0.0}, {1, 0.0}, {2, 0.0}}, 0);
    LogDataModel *ownOpener = f.model(2);
    QVERIFY(!ownOpener->borrowsLogFile());
    // Opening the file again makes the reference model read the side file anew, so the overlays in
    // use come from different openings. A change made through one of them has to reach the others.
    f.aggregator->openFile(f.model(0), f.path);
    QCOMPARE(f.aggregator->referenceModel(), f.model(0));

    QVERIFY(f.aggregator->setLogNotes(QStringLiteral("damp, then dry")));
    // Asks the clone and the model with its own file as well as the reference, since any of them
    // may be the one that is read or saved from later.
    for (int k : f.aggregator->modelKeys())
        QCOMPARE(f.model(k)->logOverlay()->notes, QStringLiteral("damp, then dry"));
    // Nothing to recompute for notes or constants.
    QSignalSpy bars(f.aggregator.get(), &LogLapAggregator::lapsBarsChanged);
    QVERIFY(f.aggregator->setConstantOverride(KavoriId(kFast), 7));
    QCOMPARE(bars.size(), 0);
    QVERIFY(ownOpener->logOverlay()->hasConstantOverride(KavoriId(kFast)));

    // The reference lap goes (its model stays, for the whole file), then the whole-file model:
    // the reference moves to the model that opened the file itself, whose next save still
    // holds the notes.
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    f.aggregator->removeLap(-1);
    // Lap 1 was asked for as the reference, but it is a clone and borrows its file, so the model
    // of lap 2 with its own file takes over.
    QCOMPARE(f.aggregator->referenceModel(), ownOpener);
    QVERIFY(f.aggregator->setChannelOverlay(KavoriId(kFast), 2, 0));
    // Reads the side file back through an overlay of its own, so the check covers what was saved
    // and not what the models hold in memory. A stale overlay in lap 2's model would have saved
    // the new scale without the notes.
    LogFileOverlay saved;
    QVERIFY(saved.openForLog(f.path));
    QCOMPARE(saved.notes, QStringLiteral("damp, then dry"));
    QCOMPARE(saved.channelOverlay(KavoriId(kFast)).scale, 2.0);
    QVERIFY(saved.hasConstantOverride(KavoriId(kFast)));
    QCOMPARE(f.model(1)->logOverlay()->channelOverlay(KavoriId(kFast)).scale, 2.0);
}

void TestLogLapAggregator::overlaySaveFailureIsForwarded()
{
    Fixture f;
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    // Creates a folder at the path where the overlay is to be saved, so that writing the file
    // there fails.
    QVERIFY(QDir().mkpath(LogFileOverlay::overlayPathForLog(f.path)));
    QSignalSpy failed(f.aggregator.get(), &LogLapAggregator::overlaySaveFailed);
    MessageCapture capture;
    // The setter still returns true, because the notes were taken over in memory; the failed save
    // is reported by the signal alone, once, with the path of the log and not of the side file.
    QVERIFY(f.aggregator->setLogNotes(QStringLiteral("kept in memory")));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), f.path);
}

void TestLogLapAggregator::aModelRemovedInItsOwnEmission()
{
    Fixture f;
    f.compare({{1, 0.0}, {2, 0.0}}, 1);
    QPointer<LogDataModel> clone = f.model(2);
    // The open logs model drops lap 2 while lap 2's own bars are being announced.
    bool removedInside = false;
    connect(f.aggregator.get(), &LogLapAggregator::lapsBarsChanged, this, [&](const LapIdentifier &lapId) {
        if (lapId.second == 2 && !removedInside) {
            removedInside = true;
            f.compare({{1, 0.0}}, 1);
            // The model is still in the middle of emitting, and deleting it there would leave the
            // emission running on a destroyed sender. It may be taken out of the aggregator but
            // has to stay alive until the emission is over.
            QVERIFY(clone);
        }
    });
    f.aggregator->selectDataInterval(0, 1e6, 1000);
    QVERIFY(removedInside);
    QCOMPARE(f.aggregator->modelKeys(), QList<int>{1});
    QVERIFY(clone);
    // The file is let go at once, although the object itself is still waiting to be deleted.
    QVERIFY(!clone->logFile());
    // No event loop is running in the test, so the pending deletion has to be carried out by hand.
    // Naming the event type matters, as deferred deletions are otherwise left for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!clone);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLogLapAggregator)
#include "tst_loglapaggregator.moc"
