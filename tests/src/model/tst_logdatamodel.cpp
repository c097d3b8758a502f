/*
 * Runs a LogDataModel against small generated logs and checks the state, signals and bars that
 * come out. Fixture writes samples to a temporary log and builds the registry, evaluator and
 * model. A test then sets channels and axis mode, opens the log and reads properties or signal
 * spies at once, so opening must be complete when the emitted signal returns. Times are
 * microseconds, and the sample values are simple enough to work out every expected number by hand.
 * What is set before opening takes part in the opening, while what is set afterwards is a change
 * to a loaded model. The model's static helpers are tested on hand-written tables without a log.
 */
#include "aggmanager.h"
#include "analysisfixtures.h"
#include "carpathcoordinatemanager.h"
#include "datafolders.h"
#include "displayvaluestreamer.h"
#include "framedrecordstream.h"
#include "fullfidelitybarsloader.h"
#include "kalog11reader.h"
#include "kalog11writer.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfile.h"
#include "logfileoverlay.h"
#include "logseriesstore.h"
#include "mathchannels.h"
#include "pellarismathsevaluator.h"
#include "racemilestonegenerator.h"
#include "tracklibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace {

constexpr quint32 kFast = 0x100; // 100 Hz, value = sample index
constexpr quint32 kStepped = 0x101; // 10 Hz, value = 10 × index, not interpolated
constexpr quint32 kSlow = 0x102; // 1 Hz, value = 100 × index
constexpr quint32 kSpeed = 0x103; // 10 Hz, a steady 36 km/h (10 m/s)
constexpr quint32 kMaths = 0x7000; // a maths output set by hand
// First and last time of the fixture log in microseconds: it starts at 1 s, not at 0, so a mix-up
// of log time and time since the start shows in the expected values.
constexpr double kStart = 1e6;
constexpr double kEnd = 11e6;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the standard channels from `start` on and merges them by time. A zero `user` id leaves
// the user channel out, so the log then holds four channels instead of five.
QList<LogSample> fixtureSamples(double start = kStart, KavoriId user = KavoriId())
{
    const auto t0 = quint64(start);
    // 1001 samples 10000 µs apart run from 1e6 to 1e6 + 1000 × 10000 = 11e6, which is kEnd. At a
    // time t the value is (t − 1e6) / 10000, so 2.5e6 gives 150.
    QList<LogSample> samples = channelSamples(kFast, 1001, t0, 10000, [](int i) { return double(i); });
    // Starts 5000 µs late, so no stepped sample shares a time with another channel. The last one
    // is at 1e6 + 5000 + 99 × 100000 = 10.905e6 with value 990.
    samples += channelSamples(kStepped, 100, t0 + 5000, 100000, [](int i) { return 10.0 * i; });
    samples += channelSamples(kSlow, 11, t0, 1000000, [](int i) { return 100.0 * i; });
    // At 10 m/s over the 10 s of the log the distance table ends at 100 m, and a log time t lies
    // at (t − 1e6) / 1e5 metres.
    samples += channelSamples(kSpeed, 101, t0, 100000, [](int) { return 36.0; });
    if (user.raw() != 0)
        samples += channelSamples(user.raw(), 10, t0, 1000000, [](int) { return 5.0; });
    // The samples were appended channel by channel and have to be in time order for the log. The
    // stable sort keeps the channel order above for samples with the same time.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

// Makes a log header that gives channel ids their names. The name pointers need to stay valid only
// during this call, because the protobuf setter copies the text.
api::LogFileHeader headerNaming(const QList<std::pair<quint32, const char *>> &names)
{
    api::LogFileHeader header = plainLogFileHeader();
    for (const auto &[id, name] : names) {
        api::LogChannelInfo *info = header.add_channelinfo();
        info->set_id(id);
        info->set_name(name);
    }
    return header;
}

// The samples as an indexed log written by our writer, with the value array of `damaged` made
// undecodable; its path, empty when it could not be written.
QString damagedIndexedLog(const QTemporaryDir &dir, const QList<LogSample> &samples, quint32 damaged)
{
    // Groups the mixed sample list into one time list and one value list per channel. The map also
    // puts the series into the store in ascending id order.
    std::map<quint32, std::pair<QList<double>, QList<double>>> lists;
    for (const LogSample &s : samples) {
        // The first sample of an id creates its empty pair of lists; the binding is a reference,
        // so the appends below go into the map.
        auto &[times, values] = lists[s.id];
        times.append(double(s.time));
        values.append(s.value);
    }
    LogSeriesStore store;
    for (auto &[id, tv] : lists)
        store.addSeries(id, std::make_shared<QList<double>>(tv.first), tv.second);
    const QString path = dir.filePath(QStringLiteral("indexed.kalog11"));
    if (writeKalog11File(path, store) != LogFileNoError)
        return {};
    // The file is read back only to learn where the writer put the values of `damaged`.
    Kalog11Reader reader;
    if (!reader.open(path))
        return {};
    // The channel map leads from the id to the position of the channel's record, and the record
    // gives the file offset of its values. An id that was not written yields −1, which is refused
    // further down.
    const auto found = reader.channelMap.constFind(qint32(damaged));
    const qint64 at =
        found == reader.channelMap.cend() ? -1 : reader.index.channelRecords.at(found.value()).valueBlobOffset + 8;
    // The reader lets go of the file before it is opened again for writing.
    reader.close();
    QFile file(path);
    // ReadWrite keeps the existing contents, where WriteOnly alone would truncate the file. The
    // conditions run left to right, so nothing is sought or written for a negative offset, and
    // fewer than 16 written bytes count as failure.
    if (at < 0 || !file.open(QIODevice::ReadWrite) || !file.seek(at) || file.write(QByteArray(16, '\xFF')) != 16)
        return {};
    return path;
}

// A registry, an evaluator and a model over a log written into a temporary folder.
struct Fixture
{
    // The members are destroyed in reverse order: the model goes first, then the evaluator and the
    // registry it points to, and the folder with the log last. Changing the declaration order
    // would change that.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    // Takes the address of `registry`, so it has to be declared after it.
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    std::unique_ptr<LogDataModel> model;
    // Id the registry handed out for the channel "Mine"; it is known only once the constructor
    // body has run.
    KavoriId user;
    QString path;

    // Prepares everything but does not open the log, so a test can still set channels, axis mode
    // or maths that should take part in opening. `header` is written with the log when given, and
    // `extra` samples are merged with the standard ones.
    explicit Fixture(double start = kStart, const api::LogFileHeader *header = nullptr,
                     const QList<LogSample> &extra = {})
    {
        LogChannelDatabaseSnapshot snapshot;
        ChannelProperties stepped;
        // Gives kStepped the name that messages and overlay entries are expected to show, and
        // turns interpolation off so that a cursor between two samples reads the earlier value.
        stepped.name = QStringLiteral("Gear");
        stepped.interpolate = false;
        snapshot.channelProperties.insert(KavoriId(kStepped), stepped);
        snapshot.databaseIds = {KavoriId(kStepped)};
        registry.applyChannelDatabaseSnapshot(snapshot);
        ChannelProperties mine;
        mine.name = QStringLiteral("Mine");
        // The id has to exist before the samples are made, because the log is deliberately given
        // samples under it; cursorValues checks that they are not read.
        user = registry.addUserChannel(mine);
        model = std::make_unique<LogDataModel>(nullptr, &registry, &evaluator);
        QList<LogSample> samples = fixtureSamples(start, user) + extra;
        // `extra` was appended behind the last standard sample, so the order made by
        // fixtureSamples no longer holds and the list is sorted again.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
        path = writeTestLog(dir, samples, QStringLiteral("fixture.klo"), header);
    }

    // Can be called repeatedly; a second call loads the same path into a new log file object.
    void open() { emit model->openLogFile(path); }
};

using NameList = QList<QPair<quint32, QString>>;

// Serialises maths expressions into the configuration that PellarisMathsEvaluator::setMathConfig
// takes. A tuple holds the name, the output channel, the source text and the variables with the
// channels they read; everything goes into one group with continuous evaluation.
QByteArray mathBytes(
    const QList<std::tuple<const char *, KavoriId::Raw, const char *, QList<std::pair<const char *, KavoriId::Raw>>>>
        &expressions)
{
    api::Math math;
    api::MathExpressionGroup *group = math.add_groups();
    for (const auto &[name, output, source, inputs] : expressions) {
        api::MathExpression *e = group->add_expressions();
        e->set_name(name);
        e->set_outputchannelid(output);
        e->set_expression(source);
        e->set_evaluationmode(api::ContinuousEvaluation);
        for (const auto &[inputName, channel] : inputs) {
            api::MathVariable *v = e->add_inputs();
            v->set_name(inputName);
            v->set_channelid(channel);
        }
    }
    const std::string bytes = math.SerializeAsString();
    // The length is passed on because serialised protobuf data may contain zero bytes. QByteArray
    // copies the bytes, so the result outlives the local string.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Returns position and value of the events whose channel is a drag marker, or with `markers` false
// those of the other events, in the order the loader holds them.
QList<QPointF> eventsOf(const QList<EventPoint> &events, bool markers)
{
    QList<QPointF> points;
    for (const EventPoint &e : events)
        if (DragRaceMarkerGenerator::isDragMarkerChannel(e.channelId) == markers)
            points.append(QPointF(e.x, e.value));
    return points;
}

} // namespace

// Qt Test runs the private slots in the order declared here, with initTestCase first. A slot
// ending in _data supplies the rows for the slot of the same name, which then runs once per row.
class TestLogDataModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void defaults();
    void setters();
    void fullFidelityIdsReachTheLoaderTwice();
    void busyFollowsTheFirstLoadOnly();
    void aNewLogFileReachesItsListenersInOrder();
    void closingAnOwnedLog();

    void openingRunsTheStepsInOrder();
    void gpsChannels_data();
    void gpsChannels();
    void failedOpenKeepsTheResetState();
    void aDamagedIndexedChannelIsReportedWhenRead();
    void lapOffset_data();
    void lapOffset();
    void milestoneLabel_data();
    void milestoneLabel();
    void lapsFromMilestones_data();
    void lapsFromMilestones();
    void reusedLapEntry();
    void lapTimeBaseWarnings();

    void intervalRules();
    void extensionBars();
    void overlayThenUnitsOnBarsAndCursors();
    void distanceModeWithoutTable();
    void publishedBarsAreNeverChanged();
    void fullFidelityBarsOfChannel();

    void conversionsPerMode();
    void axisRoundTrip();
    void modeTwoOnlyStores();
    void speedChannelThroughTheProperty();
    void offsetTimeDistanceData();
    void lapResetIndices();
    void offsetDataLapResets_data();
    void offsetDataLapResets();

    void cursorValues_data();
    void cursorValues();
    void differencesResetAndSwap();
    void oneDatagramPerMeasurement();

    void cloneFromAFailedSource();
    void cloneSession();
    void aLentLogOutlivesItsOpener();

    void varianceSeries_data();
    void varianceSeries();
    void varianceInTheModel();

    void mathSeedsAndInputs();
    void mathRecomputationSkips();
    void mathRecomputationRebuilds();
    void measuredMathsAreComputed();
    void mathEditReachesEveryModel();

    void overlayOperations_data();
    void overlayOperations();
    void overlaySaveFailure();

    void dragMarkersAtCursor();
    void dragTrigger_data();
    void dragTrigger();
    void loggedDragMarkers();

    void trackChoice_data();
    void trackChoice();
    void trackOfALog();

private:
    // Lives as long as the test object, so the data folders set up in initTestCase stay available
    // to every test; trackOfALog writes a track file below it.
    QTemporaryDir m_home;
};

// Qt Test calls this once before the first test, and so before any model exists.
void TestLogDataModel::initTestCase()
{
    // Every model reads the track files of the user's data folder: the test's own.
    useOwnDataFolders(m_home);
}

// Pins the state of a model that never had a log, and that it can be built without an evaluator.
void TestLogDataModel::defaults()
{
    LogChannelRegistry registry;
    LogDataModel model(nullptr, &registry, nullptr);
    QCOMPARE(model.trackMapShortListIndex(), -1);
    QCOMPARE(model.linePlotBarsQuantity(), 1000);
    QCOMPARE(model.cursors().size(), 2);
    QCOMPARE(model.cursors().at(0), CursorInformation());
    QCOMPARE(model.gpsLongitudeChannel(), 8101u);
    QCOMPARE(model.gpsLatitudeChannel(), 8100u);
    QCOMPARE(model.gpsAltitudeChannel(), 8103u);
    QCOMPARE(model.gpsHeadingChannel(), 8102u);
    QVERIFY(!model.busy());
    QCOMPARE(model.loadingProgress(), 0.0f);
    QCOMPARE(model.xAxisMode(), XAxis::Time);
    QVERIFY(model.logFile() == nullptr);
    QVERIFY(model.channelsWithLogMessages().isEmpty());
    QCOMPARE(model.logFileSummary(), LogFileSummary());
    // No log means no visible range: NaN marks it as unset, where 0 would be a real position.
    QVERIFY(std::isnan(model.visibleLeftX()));
    QCOMPARE(model.xAxisTitle(), QStringLiteral("Time (s)"));
    // Divides an x value into the unit of the title: on the time axis 1000000 µs are 1 s.
    QCOMPARE(model.xAxisScaleFactor(), 1000000.0);
}

// Checks the common rule of the property setters: a new value is announced once, and a repeated
// one is accepted without a signal.
void TestLogDataModel::setters()
{
    LogChannelRegistry registry;
    LogDataModel model(nullptr, &registry, nullptr);
    // Goes through the meta-object system by name, as a binding would, and reads the value back
    // the same way. setProperty returns true for the repeated value too, so only the spy count
    // shows that nothing changed.
    const auto twice = [&model](const char *property, const QVariant &value, const char *signal) {
        QSignalSpy spy(&model, signal);
        QVERIFY2(model.setProperty(property, value), property);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(model.property(property), value);
        QVERIFY(model.setProperty(property, value));
        QCOMPARE(spy.size(), 1);
    };
    twice("linePlotBarsQuantity", 20, SIGNAL(linePlotBarsQuantityChanged(int)));
    twice("speedChannelId", QVariant::fromValue(KavoriId::Raw(5)), SIGNAL(speedChannelIdChanged(KavoriId::Raw)));
    twice("dragEventTriggerChannelId", QVariant::fromValue(KavoriId::Raw(6)),
          SIGNAL(dragEventTriggerChannelIdChanged(KavoriId::Raw)));
    twice("normalFidelityIds", QVariant::fromValue(QList<KavoriId>{KavoriId(1)}),
          SIGNAL(normalFidelityIdsChanged(QList<KavoriId>)));
    // The value has to come back exactly as given although speed channel 5 is set. In
    // fullFidelityIdsReachTheLoaderTwice, where the speed channel is a registered user channel,
    // the list grows by it.
    twice("fullFidelityIds", QVariant::fromValue(QList<KavoriId>{KavoriId(2)}),
          SIGNAL(fullFidelityIdsChanged(QList<KavoriId>)));
    twice("xAxisMode", QVariant::fromValue(XAxis::Distance), SIGNAL(xAxisModeChanged(XAxis::XAxisMode)));

    // Called directly, the setter returns whether the value changed. Distance was stored by the
    // last `twice`, so this returns false.
    QVERIFY(!model.set_xAxisMode(XAxis::Distance));
    // 0 is a valid quantity and differs from the 20 stored above, so it counts as a change;
    // intervalRules shows what it does.
    QVERIFY(model.set_linePlotBarsQuantity(0));
    // A negative count is refused.
    QSignalSpy quantity(&model, &LogDataModel::linePlotBarsQuantityChanged);
    QVERIFY(!model.set_linePlotBarsQuantity(-1));
    QCOMPARE(model.linePlotBarsQuantity(), 0);
    QCOMPARE(quantity.size(), 0);
    // The model has no log yet, so a null file is no change.
    QVERIFY(!model.set_logFile(nullptr));
}

// With a user channel as speed channel the loader is told twice: first the ids as passed in, then
// the same list with the speed channel appended. The model's property ends up with the longer
// list.
void TestLogDataModel::fullFidelityIdsReachTheLoaderTwice()
{
    Fixture f;
    // Has to be set first, since the list is extended only while the ids are being set.
    f.model->set_speedChannelId(f.user.raw());
    QSignalSpy loader(f.model->fullFidelityBarsLoader(), &FullFidelityBarsLoader::fullFidelityIdsChanged);
    QVERIFY(f.model->set_fullFidelityIds({KavoriId(kFast)}));
    QCOMPARE(loader.size(), 2);
    QCOMPARE(loader.at(0).at(0).value<QList<KavoriId>>(), QList<KavoriId>{KavoriId(kFast)});
    QCOMPARE(loader.at(1).at(0).value<QList<KavoriId>>(), (QList<KavoriId>{KavoriId(kFast), f.user}));
    QCOMPARE(f.model->fullFidelityIds(), (QList<KavoriId>{KavoriId(kFast), f.user}));
}

// The progress falls and rises with every aggregation, but the busy flag goes up only for the
// loading of a log.
void TestLogDataModel::busyFollowsTheFirstLoadOnly()
{
    Fixture f;
    // Set before opening, so that the opening has a channel to aggregate.
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    QSignalSpy busy(f.model.get(), &LogDataModel::busyChanged);
    f.open();

    QCOMPARE(f.model->loadingProgress(), 1.0f);
    QVERIFY(!f.model->busy());
    // Aggregating before the open already counted as loading.
    QCOMPARE(busy.last().at(0).toBool(), false);

    // Re-aggregation drops the progress below 1 without making the model busy again.
    busy.clear();
    // A second channel needs its own aggregation, which is what moves the progress on the loaded
    // log.
    f.model->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSlow)});
    QVERIFY(!f.model->busy());
    QCOMPARE(busy.size(), 0);

    // A new log starts over.
    f.open();
    QVERIFY(!busy.isEmpty());
    QCOMPARE(busy.first().at(0).toBool(), true);
    QVERIFY(!f.model->busy());
}

// The order of inspectors on a log is the order in which they attached themselves, so it shows who
// was connected first to logFileChanged.
void TestLogDataModel::aNewLogFileReachesItsListenersInOrder()
{
    Fixture f;
    QList<qsizetype> inspectorsSeen;
    // Counts the inspectors already attached at the moment this listener is called. A null file
    // has none to count and is skipped.
    connect(f.model.get(), &LogDataModel::logFileChanged, this, [&](LogFile *log) {
        if (log)
            inspectorsSeen.append(log->inspectors().size());
    });
    f.open();
    LogFile *log = f.model->logFile();
    QVERIFY(log);
    // The model's own property comes before the connections of the new file; only the car-path
    // manager, which connected itself when the model made it, is there first.
    QCOMPARE(inspectorsSeen, QList<qsizetype>{1});
    // The accessors return const references while the log lists non-const pointers. The casts only
    // make the addresses comparable; nothing is changed through them.
    const QList<LogMessageSweepInspector *> expected{
        &f.model->carPathCoordinateManager()->reader(),
        const_cast<TimeToDistanceConverter *>(&f.model->timeToDistanceConverter()),
        const_cast<EventLoader *>(&f.model->eventLoader()), f.model->fullFidelityBarsLoader()};
    QCOMPARE(log->inspectors(), expected);
    QCOMPARE(f.model->fullFidelityBarsLoader()->logFile(), log);
    // The four standard channels and the samples written under the user channel's id.
    QCOMPARE(f.model->channelsWithLogMessages().size(), 5);

    // A second open gives a new file the same four, once each.
    f.open();
    QCOMPARE(f.model->logFile()->inspectors().size(), 4);
}

// Closing a log the model opened itself drops the file, empties the summary and sets the end to
// NaN, with one announcement of the file and one of the summary.
void TestLogDataModel::closingAnOwnedLog()
{
    Fixture f;
    f.open();
    QVERIFY(f.model->logFile());
    QCOMPARE(f.model->logFileSummary().laps.size(), 1);
    QSignalSpy logFile(f.model.get(), &LogDataModel::logFileChanged);
    QSignalSpy summary(f.model.get(), &LogDataModel::logFileSummaryChanged);
    emit f.model->closeLogFile();
    QCOMPARE(logFile.size(), 1);
    QVERIFY(f.model->logFile() == nullptr);
    QCOMPARE(f.model->logFileSummary(), LogFileSummary());
    QCOMPARE(summary.size(), 1);
    QVERIFY(std::isnan(f.model->endOfLogTime()));
    QVERIFY(!f.model->borrowsLogFile());
}

// Reads the sequence of opening steps from the messages they log, then checks what they leave
// behind for a log without speed channel and laps.
void TestLogDataModel::openingRunsTheStepsInOrder()
{
    Fixture f;
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    QSignalSpy raw(f.model.get(), &LogDataModel::rawLogFileDataReady);
    QSignalSpy coordinates(f.model.get(), &LogDataModel::coordinateSystemChanged);
    QSignalSpy events(f.model.get(), &LogDataModel::eventPointsChanged);
    QStringList messages;
    {
        // The inner scope ends the capture right after opening, so messages from the checks below
        // take the normal way.
        MessageCapture capture;
        f.open();
        messages = capture.messages();
    }

    QStringList steps;
    for (const QString &message : std::as_const(messages)) {
        // A step logs "tasksOnNewlyOpenedLogFile: name took ... ms". The part before " took" is
        // kept, because the duration differs from run to run. Other messages are ignored, but an
        // additional or swapped step makes the comparison fail.
        if (message.startsWith(QLatin1String("tasksOnNewlyOpenedLogFile:"))) {
            QVERIFY2(message.endsWith(QLatin1String("ms")), qPrintable(message));
            steps.append(message.section(QLatin1String(" took"), 0, 0));
        }
    }
    QCOMPARE(steps,
             (QStringList{"tasksOnNewlyOpenedLogFile: populateFromLogFile",
                          "tasksOnNewlyOpenedLogFile: set_fullFidelityIds (incl. reloadChannelsFromLogFile)",
                          "tasksOnNewlyOpenedLogFile: compileMathChannels",
                          "tasksOnNewlyOpenedLogFile: updateNormalFidelityChannels",
                          "tasksOnNewlyOpenedLogFile: rawLogFileDataReady",
                          "tasksOnNewlyOpenedLogFile: selectCorrectRaceTrack",
                          "tasksOnNewlyOpenedLogFile: regenerateFileSummary"}));

    // Extent.
    QCOMPARE(f.model->leftXBoundary(), kStart);
    QCOMPARE(f.model->rightXBoundary(), kEnd);
    QCOMPARE(f.model->visibleLeftX(), kStart);
    QCOMPARE(f.model->visibleRightX(), kEnd);
    QCOMPARE(f.model->endOfLogTime(), kEnd);
    QCOMPARE(f.model->endOfLogX(), kEnd);
    // Needs a distance table, and that comes only from a speed channel.
    QVERIFY(std::isnan(f.model->endOfLogDistance())); // no speed channel
    QCOMPARE(f.model->startTime(), kStart);
    QCOMPARE(raw.size(), 1);
    QCOMPARE(raw.at(0).at(0).toDouble(), kStart);
    QCOMPARE(events.size(), 1);
    QCOMPARE(coordinates.size(), 1);
    // Argument 6 of the signal is the axis title; argument 7, used in axisRoundTrip, is the axis
    // mode.
    QCOMPARE(coordinates.at(0).at(6).toString(), QStringLiteral("Time (s)"));
    QVERIFY(f.registry.allLogsLoggedlIds().contains(f.path));
    QVERIFY(f.model->normalFidelityBars().contains(KavoriId(kFast)));
    QVERIFY(f.model->previewBars().contains(KavoriId(kFast)));

    // A log without laps is one "Session".
    const LogFileSummary summary = f.model->logFileSummary();
    QCOMPARE(summary.fileName, QStringLiteral("fixture.klo"));
    QCOMPARE(summary.pathAndFileName, f.path);
    QCOMPARE(summary.laps.size(), 1);
    const LapSummary &session = summary.laps.at(0);
    QCOMPARE(session.name, QStringLiteral("Session"));
    QCOMPARE(session.id, LapIdentifier(f.path, 0));
    // The session counts from time 0 and not from the first sample at 1 s, so it lasts 11e6 / 1e6
    // = 11 s although the samples cover 10 s.
    QCOMPARE(session.time, 11.0);
    QCOMPARE(session.startTimeUs, 0.0);
    QVERIFY(session.best);
    QVERIFY(!session.inLap && !session.outLap && !session.reference);
}

// The header's names are taken as a set of four: if one of them is missing or spelt differently,
// all four channels keep their default ids.
void TestLogDataModel::gpsChannels_data()
{
    QTest::addColumn<NameList>("names");
    QTest::addColumn<QList<quint32>>("expected"); // longitude, latitude, altitude, heading

    const QList<quint32> defaults{8101, 8100, 8103, 8102};
    QTest::newRow("none") << NameList{} << defaults;
    QTest::newRow("only latitude and longitude")
        << NameList{{0x1000200, "GPS Latitude"}, {0x1000201, "GPS Longitude"}} << defaults;
    QTest::newRow("all four") << NameList{{0x1000200, "GPS Latitude"},
                                          {0x1000201, "GPS Longitude"},
                                          {0x1000202, "GPS Altitude"},
                                          {0x1000203, "GPS Heading"}}
                              << QList<quint32>{0x1000201, 0x1000200, 0x1000202, 0x1000203};
    QTest::newRow("names are case-sensitive") << NameList{{0x1000200, "gps latitude"},
                                                          {0x1000201, "GPS Longitude"},
                                                          {0x1000202, "GPS Altitude"},
                                                          {0x1000203, "GPS Heading"}}
                                              << defaults;
}

void TestLogDataModel::gpsChannels()
{
    QFETCH(NameList, names);
    QList<std::pair<quint32, const char *>> entries;
    // Owns the UTF-8 bytes that `entries` points to. The list may move its QByteArray objects when
    // it grows, but their text stays where it is, so the pointers remain valid until the header is
    // built.
    QList<QByteArray> keep;
    for (const auto &[id, name] : names) {
        keep.append(name.toUtf8());
        entries.append({id, keep.last().constData()});
    }
    const api::LogFileHeader header = headerNaming(entries);
    // The header goes into the log file, so the model finds the names when it opens the log and
    // not before.
    Fixture f(kStart, &header);
    f.open();
    QFETCH(QList<quint32>, expected);
    QCOMPARE((QList<quint32>{f.model->gpsLongitudeChannel(), f.model->gpsLatitudeChannel(),
                             f.model->gpsAltitudeChannel(), f.model->gpsHeadingChannel()}),
             expected);
}

// A path that does not exist gives one failure signal with a reason. The model stays as if nothing
// had been opened: no summary or coordinate signal, no file name, and no logged channels entered
// in the registry.
void TestLogDataModel::failedOpenKeepsTheResetState()
{
    Fixture f;
    QSignalSpy failed(f.model.get(), &LogDataModel::fileOpenFailed);
    QSignalSpy summary(f.model.get(), &LogDataModel::logFileSummaryChanged);
    QSignalSpy coordinates(f.model.get(), &LogDataModel::coordinateSystemChanged);
    emit f.model->openLogFile(f.dir.filePath(QStringLiteral("missing.klo")));
    QCOMPARE(failed.size(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QVERIFY(f.model->logFile() == nullptr);
    QCOMPARE(f.model->logFileSummary(), LogFileSummary());
    QCOMPARE(summary.size(), 0);
    QCOMPARE(coordinates.size(), 0);
    QVERIFY(std::isnan(f.model->endOfLogTime()));
    QVERIFY(f.registry.allLogsLoggedlIds().isEmpty());
    QCOMPARE(f.model->openFileName(), QString());
}

// An indexed log reads a channel when it is first asked for, after the open told success: a channel
// whose values do not decompress is reported then, by its name and the file's, once, and the
// other channels read whole.
void TestLogDataModel::aDamagedIndexedChannelIsReportedWhenRead()
{
    Fixture f;
    // Points the fixture at the damaged copy; the plain log its constructor wrote is not opened
    // here. fixtureSamples is called without a user channel, so the copy holds the four standard
    // channels.
    f.path = damagedIndexedLog(f.dir, fixtureSamples(), kStepped);
    QVERIFY(!f.path.isEmpty());
    QSignalSpy damaged(f.model.get(), &LogDataModel::channelDamaged);
    QSignalSpy incomplete(f.model.get(), &LogDataModel::fileOpenedIncomplete);
    QSignalSpy failed(f.model.get(), &LogDataModel::fileOpenFailed);
    f.open();
    QVERIFY(f.model->logFile());
    QVERIFY(failed.isEmpty());
    QVERIFY(incomplete.isEmpty());
    QVERIFY(damaged.isEmpty());

    // Reading another channel returns its 11 samples and still reports nothing, so the damage is
    // found per channel.
    QCOMPARE(f.model->fullFidelityBarsOfChannel(KavoriId(kSlow), kStart, kEnd).first().pointCount(), 11);
    QVERIFY(damaged.isEmpty());
    // The first request for the damaged channel returns no bars and triggers the report.
    QVERIFY(f.model->fullFidelityBarsOfChannel(KavoriId(kStepped), kStart, kEnd).isEmpty());
    QCOMPARE(damaged.size(), 1);
    // The report uses the registry's name for kStepped, not its id.
    const QString message = damaged.first().first().toString();
    QVERIFY2(message.contains(QLatin1String("\"Gear\"")) && message.contains(QLatin1String("indexed.kalog11")),
             qPrintable(message));
    // Asking again yields no bars again, yet the spy count below stays at 1.
    QVERIFY(f.model->fullFidelityBarsOfChannel(KavoriId(kStepped), kStart, kEnd).isEmpty());
    QCOMPARE(f.model->fullFidelityBarsOfChannel(KavoriId(kFast), kStart, kEnd).first().pointCount(), 1001);
    QCOMPARE(damaged.size(), 1);
    QVERIFY(incomplete.isEmpty());
}

void TestLogDataModel::lapOffset_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("offsetTime");
    QTest::addColumn<double>("offsetDistance");
    QTest::addColumn<double>("left");

    // 10 m/s from the log's start at 1 s: the "Session" lap starts at time 0 and distance 0, so
    // 2 s of offset is log time 2 s (10 m) and 30 m is log time 4 s.
    QTest::newRow("time") << 0 << 2.0 << 2e6 << 10.0 << kStart + 2e6;
    // In distance mode the left edge is 30, because the table starts at 0 m; in time mode the
    // log's own start of 1e6 is added to the offset.
    QTest::newRow("distance") << 1 << 30.0 << 4e6 << 30.0 << 30.0;
}

// Applies an offset to the only lap and checks that boundaries, end of log and bars move together.
// Both rows need a distance table, since the offset is kept as time and as distance at once.
void TestLogDataModel::lapOffset()
{
    QFETCH(int, mode);
    QFETCH(double, offset);
    Fixture f;
    // Channel, speed and mode are set before opening so that the table and the bars exist when the
    // offset is applied.
    f.model->set_speedChannelId(kSpeed);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.model->initialiseXAxisMode(mode);
    f.open();
    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    QSignalSpy end(f.model.get(), &LogDataModel::endOfLogTimeChanged);
    // The offset is given in axis units as shown to the user, seconds or metres; offsetTime is in
    // microseconds.
    f.model->applyLapOffset(0, offset);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(f.model->selectedLapIndex(), 0);
    QCOMPARE(f.model->lapXOffset(), offset);
    QTEST(f.model->offsetTime(), "offsetTime");
    QTEST(f.model->offsetDistance(), "offsetDistance");
    QTEST(f.model->leftXBoundary(), "left");
    QCOMPARE(f.model->endOfLogX(), f.model->rightXBoundary());
    // For the time row this is 11e6 + 2e6 = 13e6, for the distance row 11e6 + 4e6 = 15e6.
    QCOMPARE(f.model->endOfLogTime(), kEnd + f.model->offsetTime());
    QCOMPARE(end.size(), 1);
    // The bars moved with the offset.
    const QList<QPointF> points = pointsOf(f.model->normalFidelityBars().value(KavoriId(kFast)));
    QVERIFY(!points.isEmpty());
    QCOMPARE(points.first().x(), f.model->leftXBoundary());

    // The same offset again only stores it.
    f.model->applyLapOffset(0, offset + 1e-16);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(end.size(), 1);
    QCOMPARE(f.model->lapXOffset(), offset + 1e-16);

    // Outside the lap list nothing happens.
    f.model->applyLapOffset(1, 5);
    // The list holds just the "Session" lap, so both 1 and −1 lie outside it.
    f.model->applyLapOffset(-1, 5);
    QCOMPARE(bars.size(), 1);

    // A pending offset is applied at the end of the next open.
    f.model->setPendingLapOffset(0, 4);
    // Opening would otherwise start with its own offset; the waiting 4 s has to win after the
    // summary has been made.
    f.open();
    QCOMPARE(f.model->lapXOffset(), 4.0);
}

void TestLogDataModel::milestoneLabel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lapType");
    QTest::addColumn<int>("lapIndex");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<QString>("label");

    // The lap type decides before the index does: an in or out lap is named by its kind although
    // its index is 3.
    QTest::newRow("in lap") << 2 << 0 << 3 << 0 << -1 << "In Lap";
    QTest::newRow("out lap") << 2 << 1 << 3 << 0 << -1 << "Out Lap";
    QTest::newRow("lap 3") << 2 << 2 << 3 << 0 << -1 << "Lap 3";
    QTest::newRow("lap 0 is unnamed") << 2 << 2 << 0 << 0 << -1 << "";
    // The group index counts from 0 and the label from 1, so index 0 becomes "Sector 1". The lap
    // fields play no part for this milestone type.
    QTest::newRow("sector 1") << 1 << 2 << -1 << 1 << 0 << "Sector 1";
    // Same milestone type, but group type 2 is no sector and gets an empty label.
    QTest::newRow("not a sector") << 1 << 2 << -1 << 2 << 0 << "";
}

// milestoneLabel is static and needs neither a model nor a log.
void TestLogDataModel::milestoneLabel()
{
    RaceMilestoneInformation milestone;
    QFETCH(int, type);
    QFETCH(int, lapType);
    QFETCH(int, lapIndex);
    QFETCH(int, groupType);
    QFETCH(int, groupIndex);
    milestone.type = type;
    milestone.lapType = lapType;
    milestone.lapIndex = lapIndex;
    milestone.groupType = groupType;
    milestone.groupIndex = groupIndex;
    QTEST(LogDataModel::milestoneLabel(milestone), "label");
}

// Rows for building the lap list from milestones. A milestone of type 2 makes an entry; the other
// types used here, 1 and 4, make none.
void TestLogDataModel::lapsFromMilestones_data()
{
    QTest::addColumn<QList<int>>("types"); // milestone type per milestone
    QTest::addColumn<QList<int>>("lapTypes"); // 0 in, 1 out, 2 full
    QTest::addColumn<QList<double>>("seconds"); // durations
    QTest::addColumn<int>("existing"); // entries before the update
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("best");

    // The type 1 milestone is skipped, so the entries are milestones 0, 2, 3 and 4. Names follow
    // the position in the list: the out lap takes place 0, which makes the next one "Lap 1". With
    // 90 s against 80 s the best is entry 2.
    QTest::newRow("out, two laps, in") << QList<int>{2, 1, 2, 2, 2} << QList<int>{1, 2, 2, 2, 0}
                                       << QList<double>{100, 5, 90, 80, 120} << 0
                                       << QStringList{"Out", "Lap 1", "Lap 2", "In"} << 2;
    // A later lap has to be strictly faster to become the best, so with 80 s twice entry 0 stays.
    QTest::newRow("equal laps keep the first")
        << QList<int>{2, 2} << QList<int>{2, 2} << QList<double>{80, 80} << 0 << QStringList{"Lap 0", "Lap 1"} << 0;
    // Neither milestone is a lap, so the three entries that were there before are removed.
    QTest::newRow("no lap removes every entry")
        << QList<int>{1, 4} << QList<int>{2, 2} << QList<double>{5, 5} << 3 << QStringList{} << -1;
    // One lap reuses the first of the three entries and the other two are cut off.
    QTest::newRow("entries beyond the last lap go")
        << QList<int>{2} << QList<int>{2} << QList<double>{70} << 3 << QStringList{"Lap 0"} << 0;
    // Both take only 1 s and would win by time, but their kind rules them out, so no entry is
    // marked.
    QTest::newRow("in and out laps are never best")
        << QList<int>{2, 2} << QList<int>{1, 0} << QList<double>{1, 1} << 0 << QStringList{"Out", "In"} << -1;
}

// Calls the static update on a prepared list and checks what holds for every entry as well as the
// row's names and best lap.
void TestLogDataModel::lapsFromMilestones()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, lapTypes);
    QFETCH(QList<double>, seconds);
    QFETCH(int, existing);
    QList<RaceMilestoneInformation> milestones;
    // Milestone i starts at i seconds, independent of the durations. lapIndex keeps its default,
    // so the expected names can come only from the place in the list.
    for (int i = 0; i < types.size(); ++i) {
        RaceMilestoneInformation m;
        m.type = types.at(i);
        m.lapType = lapTypes.at(i);
        m.startTime = 1e6 * i;
        m.duration = seconds.at(i) * 1e6;
        milestones.append(m);
    }
    // Default-constructed entries stand for the laps of an earlier update.
    QList<LapSummary> laps(existing);
    // −1 and 1 are the lowest and highest offset that each entry takes over. The function maps a
    // start time to a distance, here 10 m per second.
    LogDataModel::updateLapsFromMilestones(laps, milestones, QStringLiteral("/log"), -1, 1,
                                           [](double t) { return t / 1e5; });
    QStringList names;
    int best = -1;
    for (int i = 0; i < laps.size(); ++i) {
        names.append(laps.at(i).name);
        QCOMPARE(laps.at(i).id, LapIdentifier(QStringLiteral("/log"), i));
        QCOMPARE(laps.at(i).inLap, laps.at(i).name == QLatin1String("In"));
        QCOMPARE(laps.at(i).outLap, laps.at(i).name == QLatin1String("Out"));
        // The time of an in or out lap is NaN, although their milestones do have a duration.
        QCOMPARE(std::isnan(laps.at(i).time), laps.at(i).inLap || laps.at(i).outLap);
        QCOMPARE(laps.at(i).minimumOffsetX, -1.0);
        QCOMPARE(laps.at(i).maximumOffsetX, 1.0);
        // The inner comparison fails on a second marked entry, so at most one lap can be the best.
        if (laps.at(i).best) {
            QCOMPARE(best, -1);
            best = i;
        }
    }
    QTEST(names, "names");
    QTEST(best, "best");
    // Entry 1 comes from milestone 2, so it starts at 2e6 µs and at 2e6 / 1e5 = 20 m. Entry 2
    // comes from milestone 3 with 80 s.
    if (QTest::currentDataTag() == QLatin1String("out, two laps, in")) {
        QCOMPARE(laps.at(2).time, 80.0);
        QCOMPARE(laps.at(1).startTimeUs, 2e6);
        QCOMPARE(laps.at(1).startDistance, 20.0);
    }
}

// An update writes the lap's kind and times into the entry already at that place, but leaves what
// the user set: offset, unit, reference mark and overlay index.
void TestLogDataModel::reusedLapEntry()
{
    LapSummary entry;
    entry.inLap = true;
    entry.offsetX = 3;
    entry.annotation = QStringLiteral("s");
    entry.reference = true;
    entry.overlayIndex = 2;
    QList<LapSummary> laps{entry};
    // Only type and kind are filled in, so the milestone brings no start time.
    RaceMilestoneInformation out;
    out.type = 2;
    out.lapType = 1;
    LogDataModel::updateLapsFromMilestones(laps, {out}, QStringLiteral("/log"), 0, 0, [](double) { return 0.0; });
    QCOMPARE(laps.size(), 1);
    QVERIFY(laps.at(0).outLap);
    QVERIFY(!laps.at(0).inLap); // the earlier kind is cleared
    QCOMPARE(laps.at(0).offsetX, 3.0);
    QCOMPARE(laps.at(0).annotation, QStringLiteral("s"));
    QVERIFY(laps.at(0).reference);
    QCOMPARE(laps.at(0).overlayIndex, 2);
    // The conversion function would return 0, but without a start time the distance stays unknown.
    QVERIFY(std::isnan(laps.at(0).startDistance)); // no start time
}

// Two lap positions that should agree are compared with a tolerance of 1000, and a difference is
// only logged.
void TestLogDataModel::lapTimeBaseWarnings()
{
    // ignoreMessage has to come before the call. It also makes the test fail when the expected
    // text is not logged, so the wording is part of the check.
    QTest::ignoreMessage(QtWarningMsg,
                         "[lap-timebase] INVARIANT uiOffset=0 but lap start view= 5000 file= \"a.klo\" "
                         "lap= 1 startTime_us= 2e+06 m_offsetX= -2e+06");
    // With an offset of 0 the lap should begin at view position 0; 5000 is outside the tolerance.
    // The NaN ribbon position switches the second comparison off.
    LogDataModel::checkLapTimeBase(0, 2e6, 5000, kNaN, QStringLiteral("a.klo"), 1, -2e6);
    QTest::ignoreMessage(QtWarningMsg,
                         "[lap-timebase] INVARIANT ribbon startX= 9000 != lapStartView= 5000 file= "
                         "\"a.klo\" lap= 2");
    // The offset of 1 rules out the first warning. The ribbon at 9000 is 4000 away from the lap
    // start at 5000, which gives the second one.
    LogDataModel::checkLapTimeBase(1, 2e6, 5000, 9000, QStringLiteral("a.klo"), 2, 0);
    // Within 1000, or without a start time or a ribbon, nothing is reported.
    LogDataModel::checkLapTimeBase(0, 2e6, 999, 1999, QStringLiteral("a.klo"), 1, 0);
    // The view start of 5000 would be reported as above, but a lap without a start time is not
    // checked.
    LogDataModel::checkLapTimeBase(0, kNaN, 5000, kNaN, QStringLiteral("a.klo"), 1, 0);
}

// Walks through which requests make new bars, which keep the old ones, and when the full-fidelity
// flag of barsChanged is set. The steps build on each other, so their order matters.
void TestLogDataModel::intervalRules()
{
    Fixture f;
    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    // Without a log only the interval is kept.
    f.model->selectDataInterval(2e6, 3e6);
    QCOMPARE(bars.size(), 0);
    // The interval set without a log can be read back, but no bars were announced.
    QCOMPARE(f.model->visibleLeftX(), 2e6);

    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    // The third argument does not change the bars here: 10 and 5000 give the same points, and
    // there are more than 10 of them.
    f.model->selectDataInterval(2e6, 4e6, 10);
    const QList<QPointF> few = pointsOf(f.model->normalFidelityBars().value(KavoriId(kFast)));
    f.model->selectDataInterval(2e6, 4e6, 5000);
    QCOMPARE(pointsOf(f.model->normalFidelityBars().value(KavoriId(kFast))), few);
    QVERIFY(few.size() > 10);

    // A NaN bound still emits, with the bars as they were.
    bars.clear();
    const SharedBars before = f.model->normalFidelityBars().value(KavoriId(kFast));
    f.model->selectDataInterval(kNaN, 4e6);
    // The signal goes out although no interval could be used; argument 7 tells whether the
    // full-fidelity bars are part of the announcement.
    QCOMPARE(bars.size(), 1);
    QCOMPARE(f.model->normalFidelityBars().value(KavoriId(kFast)), before);
    QCOMPARE(bars.at(0).at(7).toBool(), false); // nothing requested at full fidelity

    // Quantity 0 keeps the visible bars.
    f.model->selectDataInterval(2e6, 4e6);
    const SharedBars kept = f.model->normalFidelityBars().value(KavoriId(kFast));
    bars.clear();
    f.model->set_linePlotBarsQuantity(0);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(f.model->normalFidelityBars().value(KavoriId(kFast)), kept);
    // Back to a quantity that makes bars, as the steps below need them.
    f.model->set_linePlotBarsQuantity(1000);

    // Full fidelity: id 0 is skipped; a request's bars come at once, without a new interval.
    f.model->selectDataInterval(2e6, 4e6);
    bars.clear();
    f.model->set_fullFidelityIds({KavoriId(0), KavoriId(kSlow)});
    QCOMPARE(f.model->fullFidelityBars().keys(), QList<KavoriId>{KavoriId(kSlow)});
    QCOMPARE(bars.last().at(7).toBool(), true);
    f.model->selectDataInterval(2e6, 4e6);
    QCOMPARE(f.model->fullFidelityBars().keys(), QList<KavoriId>{KavoriId(kSlow)});
    // The slow channel holds 100 × (t − 1e6) / 1e6, so 2, 3 and 4 s give 100, 200 and 300; the
    // samples on both bounds belong to the interval.
    QCOMPARE(pointsOf(f.model->fullFidelityBars().value(KavoriId(kSlow))),
             (QList<QPointF>{{2e6, 100}, {3e6, 200}, {4e6, 300}}));
    // An empty request clears them at once; a new interval then leaves them as they are, and a
    // refresh clears them again.
    f.model->set_fullFidelityIds({});
    QVERIFY(f.model->fullFidelityBars().isEmpty());
    bars.clear();
    // A new interval with nothing requested sends the flag as false, while the refresh further
    // down sends it as true although the bars are empty.
    f.model->selectDataInterval(3e6, 5e6);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0).at(7).toBool(), false);
    QVERIFY(f.model->fullFidelityBars().isEmpty());
    f.model->refreshVisibleBars();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(1).at(7).toBool(), true);
    QVERIFY(f.model->fullFidelityBars().isEmpty());
}

// A plotted line has to reach both edges of the view, so the sample before the left bound and the
// one after the right bound are added when the interval cuts between samples.
void TestLogDataModel::extensionBars()
{
    Fixture f;
    f.model->set_normalFidelityIds({KavoriId(kSlow), KavoriId(kFast)});
    f.open();
    // Between two samples of the slow channel: the samples either side are added.
    f.model->selectDataInterval(2.3e6, 2.7e6);
    // No slow sample lies between 2.3 s and 2.7 s, so what is shown comes from the neighbours at 2
    // s and 3 s alone.
    const QList<QPointF> slow = pointsOf(f.model->normalFidelityBars().value(KavoriId(kSlow)));
    QVERIFY(!slow.isEmpty());
    QCOMPARE(slow.first(), QPointF(2e6, 100));
    QCOMPARE(slow.last(), QPointF(3e6, 200));
    // On samples at both ends nothing is added.
    f.model->selectDataInterval(3e6, 5e6);
    // With samples exactly on 3 s and 5 s the line already reaches the edges, and the neighbours
    // at 2 s and 6 s stay out.
    const QList<QPointF> onSamples = pointsOf(f.model->normalFidelityBars().value(KavoriId(kSlow)));
    QCOMPARE(onSamples.first().x(), 3e6);
    QCOMPARE(onSamples.last().x(), 5e6);
}

// The overlay's scale applies first and the display unit second. A value of 100 becomes −100 and
// then −200 + 1 = −199; the other order would give −201.
void TestLogDataModel::overlayThenUnitsOnBarsAndCursors()
{
    Fixture f;
    // The slow channel shown upside down and then doubled by its unit; one NaN sample.
    LogFileOverlay overlay;
    // The overlay is saved beside the log before the log is opened, so that the model picks it up
    // while opening.
    overlay.openForLog(f.path);
    overlay.setChannelScale(KavoriId(kSlow), -1);
    QString error;
    QVERIFY2(overlay.saveLogFileOverlay(&error), qPrintable(error));
    LogChannelDatabaseSnapshot units;
    units.unitConversions.insert(kSlow, {1, 2, ConversionFactors{0, 1, 2, 0}, true});
    f.registry.applyUnitPreferenceSnapshot(units);
    QList<LogSample> samples = fixtureSamples();
    // Lies halfway between the slow samples at 2 s and 3 s, so it is a point of its own inside the
    // interval used below.
    samples.append({quint64(2.5e6), kSlow, kNaN});
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    // Overwrites the fixture's log under the same name. f.path therefore still fits, and so does
    // the overlay saved for it.
    writeTestLog(f.dir, samples, QStringLiteral("fixture.klo"));

    f.model->set_normalFidelityIds({KavoriId(kSlow)});
    f.model->set_fullFidelityIds({KavoriId(kSlow)});
    f.open();
    f.model->selectDataInterval(2e6, 3e6);
    // (−v) × 2 + 1.
    QCOMPARE(pointsOf(f.model->fullFidelityBars().value(KavoriId(kSlow))).first(), QPointF(2e6, -199));
    const QList<QPointF> full = pointsOf(f.model->fullFidelityBars().value(KavoriId(kSlow)));
    // The samples at 2, 2.5 and 3 s. The NaN stays in the list as a gap instead of being dropped
    // or converted to a number.
    QCOMPARE(full.size(), 3);
    QVERIFY(std::isnan(full.at(1).y()));
    QCOMPARE(full.at(2), QPointF(3e6, -399));
    // Every aggregated point is its sample turned over and converted: v = 100 per second of log.
    const QList<QPointF> normal = pointsOf(f.model->normalFidelityBars().value(KavoriId(kSlow)));
    QVERIFY(!normal.isEmpty());
    for (const QPointF &p : normal)
        QCOMPARE(p.y(), -2 * 100 * (p.x() - kStart) / 1e6 + 1);
    // The lap matrix gets the overlay, then the display unit, as the plots do; x stays log time.
    QCOMPARE(f.model->fullFidelityBarsOfChannel(KavoriId(kSlow), 2e6, 3e6).first().points().first(),
             QPointF(2e6, -199));

    f.model->setNewCursorPosition(0, 3e6);
    // At 3 s the log holds 200, so the cursor reads −200 × 2 + 1 = −399, the value of the plot.
    QCOMPARE(f.model->cursors().at(0).values.value(KavoriId(kSlow)), -399.0);
    f.model->setNewCursorPosition(0, 2.5e6);
    // On the NaN sample itself the cursor reports NaN and does not interpolate between its
    // neighbours.
    QVERIFY(std::isnan(f.model->cursors().at(0).values.value(KavoriId(kSlow))));
}

// Switching to distance without a speed channel is allowed. Positions become NaN, and the bars
// keep their points with NaN as x.
void TestLogDataModel::distanceModeWithoutTable()
{
    Fixture f;
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    QVERIFY(f.model->noDistanceData() || f.model->timeToDistanceConverter().points().isEmpty());
    f.model->switchXAxisMode(XAxis::Distance);
    QCOMPARE(f.model->currentXAxisMode(), 1);
    QVERIFY(std::isnan(f.model->leftXBoundary()));
    QVERIFY(std::isnan(f.model->endOfLogX()));
    const QList<QPointF> points = pointsOf(f.model->previewBars().value(KavoriId(kFast)));
    QVERIFY(!points.isEmpty());
    for (const QPointF &p : points)
        QVERIFY(std::isnan(p.x()));
    // A cursor without a time measures nothing.
    f.model->setNewCursorPosition(0, 10);
    // Without a table 10 m has no log time, so there is nothing to read from the channels.
    QVERIFY(std::isnan(f.model->cursors().at(0).logTime));
    QVERIFY(f.model->cursors().at(0).values.isEmpty());
}

// Bars are handed out as shared objects that a receiver may still hold while the model moves on.
// The model therefore has to make new bars for a change and leave the published ones alone.
void TestLogDataModel::publishedBarsAreNeverChanged()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.model->set_fullFidelityIds({KavoriId(kFast)});
    f.open();
    QSignalSpy spy(f.model.get(), &LogDataModel::barsChanged);
    f.model->selectDataInterval(2e6, 3e6);
    // Argument 0 of barsChanged carries the normal-fidelity bars and argument 1 the full-fidelity
    // ones. Keeping them here plays the part of a view.
    const SharedBars normal = spy.at(0).at(0).value<ChannelIDToSharedBars>().value(KavoriId(kFast));
    const SharedBars full = spy.at(0).at(1).value<ChannelIDToSharedBars>().value(KavoriId(kFast));
    const SharedBars preview = f.model->previewBars().value(KavoriId(kFast));
    // Plain copies of the points, taken before the changes, to compare the held bars with.
    const QList<QPointF> normalPoints = pointsOf(normal);
    const QList<QPointF> fullPoints = pointsOf(full);
    const QList<QPointF> previewPoints = pointsOf(preview);
    QVERIFY(!normalPoints.isEmpty() && !fullPoints.isEmpty() && !previewPoints.isEmpty());

    // Three changes that would move or rescale existing points if they were made in place: the
    // offset, the axis mode and the units.
    f.model->applyLapOffset(0, 5);
    f.model->switchXAxisMode(XAxis::Distance);
    f.model->recomputeAfterUnitPreferencesChanged();
    QCOMPARE(pointsOf(normal), normalPoints);
    QCOMPARE(pointsOf(full), fullPoints);
    QCOMPARE(pointsOf(preview), previewPoints);
}

// Reads one channel between two log times straight from the log, without regard to the view.
void TestLogDataModel::fullFidelityBarsOfChannel()
{
    Fixture f;
    f.model->set_fullFidelityIds({KavoriId(kSlow)});
    f.open();
    // The offset of 3 s must not show below: bounds and returned points stay in plain log time.
    f.model->applyLapOffset(0, 3);
    // The samples from the first time to the second, both included, and none before.
    const QList<LogBar> bars = f.model->fullFidelityBarsOfChannel(KavoriId(kSlow), 1.5e6, 3e6);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first().points(), (QList<QPointF>{{2e6, 100}, {3e6, 200}}));
    // A channel no view shows at full fidelity is read from the log all the same.
    const QList<LogBar> fast = f.model->fullFidelityBarsOfChannel(KavoriId(kFast), 1.5e6, 3e6);
    QCOMPARE(fast.size(), 1);
    // From 1.5 s to 3 s in steps of 10000 µs: 1.5e6 / 1e4 + 1 = 151 samples with both ends.
    QCOMPARE(fast.first().pointCount(), 151);
    QCOMPARE(fast.first().points().first().x(), 1.5e6);
    QCOMPARE(fast.first().points().last().x(), 3e6);
}

// Checks the same four conversions in both modes. In time mode x is the log time and distances go
// through the table; in distance mode it is the other way round.
void TestLogDataModel::conversionsPerMode()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.open();
    QCOMPARE(f.model->timeToXAxis(3e6), 3e6);
    QCOMPARE(f.model->xAxisToTime(3e6), 3e6);
    // Log time 3 s is 2 s after the start, and 2 s at 10 m/s are 20 m.
    QCOMPARE(f.model->xAxisToDistance(3e6), 20.0);
    QCOMPARE(f.model->distanceToXAxis(20), 3e6);
    QCOMPARE(f.model->endOfLogDistance(), 100.0);
    QVERIFY(!f.model->noDistanceData());
    f.model->switchXAxisMode(XAxis::Distance);
    QCOMPARE(f.model->timeToXAxis(3e6), 20.0);
    QCOMPARE(f.model->xAxisToTime(20), 3e6);
    QCOMPARE(f.model->xAxisToDistance(20), 20.0);
    QCOMPARE(f.model->distanceToXAxis(20), 20.0);
    QCOMPARE(f.model->xAxisTitle(), QStringLiteral("Distance (m)"));
    // Distances are already in metres, the unit of the title, so nothing is divided.
    QCOMPARE(f.model->xAxisScaleFactor(), 1.0);
    QCOMPARE(f.model->leftXBoundary(), 0.0);
    QCOMPARE(f.model->endOfLogX(), 100.0);
}

// Goes from time to distance and back with an offset, a zoomed view and two cursors, and expects
// to end where it began.
void TestLogDataModel::axisRoundTrip()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    // From here on a shown position is the log time plus 2 s, so the view from 5 s to 8 s covers
    // log time 3 s to 6 s.
    f.model->applyLapOffset(0, 2);
    f.model->selectDataInterval(5e6, 8e6);
    f.model->setNewCursorPosition(0, 6e6);
    f.model->setNewCursorPosition(1, 9e6);
    // Kept to check that the second cursor, which is not looked at in distance mode, also returns
    // to its place.
    const LogXValue cursor1 = f.model->cursorPositions().at(1);

    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    QSignalSpy coordinates(f.model.get(), &LogDataModel::coordinateSystemChanged);
    QVERIFY(f.model->set_xAxisMode(XAxis::Distance)); // through the property
    // One switch announces the bars twice and the coordinate system once, which is why the count
    // is 4 after switching back.
    QCOMPARE(bars.size(), 2);
    QCOMPARE(coordinates.size(), 1);
    QCOMPARE(coordinates.at(0).at(7).value<XAxis::XAxisMode>(), XAxis::Distance);
    // Log time 3 s .. 6 s at 10 m/s from the log's start at 1 s, plus the 10 m of the offset.
    QCOMPARE(f.model->offsetX(), 10.0);
    QCOMPARE(f.model->visibleLeftX(), 30.0);
    QCOMPARE(f.model->visibleRightX(), 60.0);
    // The cursor at 6 s is log time 4 s, or 30 m, and the offset adds 10 m.
    QCOMPARE(f.model->cursorPositions().at(0), 40.0);
    QCOMPARE(f.model->lapXOffset(), 10.0);
    // The annotation is the unit of the lap's offset and has to change with the axis: "m" here and
    // "s" after the way back.
    QCOMPARE(f.model->logFileSummary().laps.at(0).annotation, QStringLiteral("m"));

    QVERIFY(f.model->set_xAxisMode(XAxis::Time));
    QCOMPARE(bars.size(), 4);
    QCOMPARE(f.model->offsetX(), f.model->offsetTime());
    QCOMPARE(f.model->visibleLeftX(), 5e6);
    QCOMPARE(f.model->visibleRightX(), 8e6);
    QCOMPARE(f.model->cursorPositions().at(0), 6e6);
    QCOMPARE(f.model->cursorPositions().at(1), cursor1);
    QCOMPARE(f.model->offsetTime(), 2e6);
    QCOMPARE(f.model->lapXOffset(), 2.0);
    QCOMPARE(f.model->logFileSummary().laps.at(0).annotation, QStringLiteral("s"));
    QCOMPARE(f.model->endOfLogX(), f.model->rightXBoundary());
}

// A value that is neither time nor distance is stored in xAxisMode, but the mode used for
// calculating stays at 0, so boundaries and bars are untouched.
void TestLogDataModel::modeTwoOnlyStores()
{
    Fixture f;
    f.open();
    const double left = f.model->leftXBoundary();
    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    f.model->switchXAxisMode(XAxis::XAXIS_MODE_ENUM_SIZE);
    QCOMPARE(int(f.model->xAxisMode()), 2);
    QCOMPARE(f.model->currentXAxisMode(), 0);
    QCOMPARE(f.model->leftXBoundary(), left);
    QCOMPARE(bars.size(), 0);

    // Without a log only the two mode members change.
    LogDataModel empty(nullptr, &f.registry, nullptr);
    // With nothing to convert the mode itself is still taken over, ready for a later log.
    empty.switchXAxisMode(XAxis::Distance);
    QCOMPARE(empty.currentXAxisMode(), 1);
    QVERIFY(std::isnan(empty.leftXBoundary()));
}

// Choosing a speed channel after opening makes the model sweep the log for distances, announce the
// raw data again and rebuild the summary, without losing the lap offset.
void TestLogDataModel::speedChannelThroughTheProperty()
{
    Fixture f;
    f.open();
    QVERIFY(f.model->timeToDistanceConverter().points().isEmpty());
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    // Applied while there is no distance table, so only the time part of the offset can be known
    // yet.
    f.model->applyLapOffset(0, 2);
    QSignalSpy raw(f.model.get(), &LogDataModel::rawLogFileDataReady);
    QVERIFY(f.model->set_speedChannelId(kSpeed));
    // The table ends at 100 m. The 2 s of offset are now worth 10 m, because the session lap
    // starts at time 0 and log time 2 s lies at 10 m.
    QCOMPARE(f.model->endOfLogDistance(), 100.0 + 10.0);
    QCOMPARE(raw.size(), 1);
    // The selected lap keeps its offset through the rebuilt summary.
    QCOMPARE(f.model->lapXOffset(), 2.0);
    QCOMPARE(f.model->offsetTime(), 2e6);
    QCOMPARE(f.model->offsetDistance(), 10.0);
    // The same channel again with a table: nothing is re-swept.
    const int sweeps = f.model->timeToDistanceConverter().reSweepCount();
    // Sets the channel that is already in use; with a table present neither the sweep count nor
    // the signal count goes up.
    f.model->switchSpeedChannel(kSpeed);
    QCOMPARE(f.model->timeToDistanceConverter().reSweepCount(), sweeps);
    QCOMPARE(raw.size(), 1);
    QCOMPARE(f.model->endOfLogDistance(), 110.0);
}

void TestLogDataModel::offsetTimeDistanceData()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.open();
    f.model->applyLapOffset(0, 1);
    const auto [pairs, resets] = f.model->getOffsetTimeDistanceData();
    QVERIFY(!pairs.isEmpty());
    QVERIFY(resets.isEmpty()); // no laps
    // Shifted together: 1 s and the 10 m that 1 s of log time holds.
    QCOMPARE(pairs.first().time, f.model->timeToDistanceConverter().points().first().y() + 1e6);
    // Moving the data must not stretch it: the pairs still span the 10 s of the log.
    QCOMPARE(pairs.last().time - pairs.first().time, 10e6);
}

// The three laps of a log with two beacons, by index: out, lap 1 and in. They are tried without an
// offset and with one in either direction.
void TestLogDataModel::offsetDataLapResets_data()
{
    QTest::addColumn<int>("lapIndex");
    QTest::addColumn<double>("offset");
    QTest::newRow("out lap at 0") << 0 << 0.0;
    QTest::newRow("first lap moved by 2 s") << 1 << 2.0;
    QTest::newRow("in lap moved back by 1 s") << 2 << -1.0;
}

// Checks the reset positions against a separate lookup of the lap at every pair, so an offset must
// not shift the resets against the laps.
void TestLogDataModel::offsetDataLapResets()
{
    QFETCH(int, lapIndex);
    QFETCH(double, offset);
    // Lap beacons at 3 s and 6 s: the sections out, lap 1 and in.
    Fixture f(kStart, nullptr,
              {{quint64(kStart) + 3'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1},
               {quint64(kStart) + 6'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1}});
    f.model->set_speedChannelId(kSpeed);
    f.open();
    f.model->applyLapOffset(lapIndex, offset);
    const auto [pairs, resets] = f.model->getOffsetTimeDistanceData();
    QVERIFY(!pairs.isEmpty());

    // Each pair's lap as the milestones at its time give it, the first lap start listed there.
    const TimeToDistanceConverter &converter = f.model->timeToDistanceConverter();
    // Goes from distance to log time and then to the milestones there. −1 means that no lap covers
    // the place.
    const auto lapAt = [&](double distance) {
        const double x = converter.distanceToTime(distance);
        for (const RaceMilestoneInformation &m : f.model->raceMilestoneGenerator()->milestonesAt(x))
            if (m.type == MilestoneType::lapStart)
                return m.lapIndex;
        return -1;
    };
    // The helper itself is checked with plain numbers in lapResetIndices. Three resets are
    // expected, one for each section.
    const QList<int> expected = LogDataModel::lapResetIndices(pairs, f.model->offsetDistance(), lapAt);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(resets, expected);
}

// A reset is a pair index at which the lap differs from that of the pair before.
void TestLogDataModel::lapResetIndices()
{
    QList<DistanceTimePair> pairs;
    // Distances 5, 15, ... 95. Without the offset of 5 they become 0, 10, ... 90 for the lap
    // lookup.
    for (int i = 0; i < 10; ++i)
        pairs.append({10.0 * i + 5, 1e6 * i});
    // Laps: 1 over [0, 30), none over [30, 50), 2 from 50; the offset moves every distance by 5.
    const auto lapAt = [](double d) { return d < 30 ? 1 : d < 50 ? -1 : 2; };
    QCOMPARE(LogDataModel::lapResetIndices(pairs, 5, lapAt), (QList<int>{0, 3, 5}));
    // A list that never enters a lap has no reset, not even at index 0, so the start counts as "no
    // lap".
    QCOMPARE(LogDataModel::lapResetIndices(pairs, 5, [](double) { return -1; }), QList<int>{});
}

// Cursor positions and the value each channel should show. Interpolated channels give the value on
// the line between two samples, kStepped the last sample before or at the cursor, and outside the
// log the nearest end value holds.
void TestLogDataModel::cursorValues_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QList<double>>("expected"); // fast, stepped, slow, maths; NaN = absent

    // The last stepped sample before 2 s is the one at 1.905e6 with 90. The maths channel runs
    // from 5 at 1.5 s to 7 at 3.5 s, so a quarter of the way gives 5.5.
    QTest::newRow("on a fast sample") << 2e6 << QList<double>{100, 90, 100, 5.5};
    // The slow channel's sample at 2 s lies in the cursor's bucket, its next one far beyond.
    QTest::newRow("bucket holds only the sample before") << 2.0025e6 << QList<double>{100.25, 90, 100.25, 5.5025};
    // The position is exactly that of stepped sample 15, at 1.005e6 + 15 × 100000, so it already
    // shows 150. The fast channel is halfway between 150 and 151.
    QTest::newRow("between samples") << 2.505e6 << QList<double>{150.5, 150, 150.5, 6.005};
    // The first sample of each channel is used: 0 for the logged ones and 5 for the maths channel.
    QTest::newRow("before the log") << 0.5e6 << QList<double>{0, 0, 0, 5};
    // The last samples are used: 1000 for the fast and slow channels, 990 for the stepped one and
    // 7 for the maths channel.
    QTest::newRow("after the log") << 12e6 << QList<double>{1000, 990, 1000, 7};
}

// Measures with the second cursor and compares one value per channel, including a channel that is
// not plotted and a maths channel without an expression.
void TestLogDataModel::cursorValues()
{
    QFETCH(double, position);
    QFETCH(QList<double>, expected);
    Fixture f;
    f.model->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSlow)});
    f.open();
    // Puts two points straight into the maths store, so no evaluator configuration is involved.
    f.model->mathChannels()->setSamples({{KavoriId(kMaths), {{1.5e6, 5}, {3.5e6, 7}}}});
    f.model->setNewCursorPosition(-1, 0); // a number with -1 does nothing
    f.model->setNewCursorPosition(1, position);
    const CursorInformation c = f.model->cursors().at(1);
    if (!std::isnan(position)) {
        QCOMPARE(c.position, position);
        QCOMPARE(c.logTime, position);
    }
    const QList<KavoriId> ids{KavoriId(kFast), KavoriId(kStepped), KavoriId(kSlow), KavoriId(kMaths)};
    for (int i = 0; i < ids.size(); ++i) {
        if (std::isnan(expected.at(i))) {
            QVERIFY(!c.values.contains(ids.at(i)));
        } else {
            QVERIFY2(c.values.contains(ids.at(i)), qPrintable(QString::number(i)));
            QCOMPARE(c.values.value(ids.at(i)), expected.at(i));
        }
    }
    QVERIFY(!c.values.contains(f.user)); // a user channel is never read from the log
    QVERIFY(!c.values.contains(KavoriId(kSpeed)) || !std::isnan(position));
    if (QTest::currentDataTag() == QLatin1String("between samples")) {
        // The neighbours of the cursor are fast samples, at 2.50 s and 2.51 s.
        QCOMPARE(c.previousSampleX, 2.5e6);
        QCOMPARE(c.nextSampleX, 2.51e6);
    }
    // The next sample lies strictly behind the cursor. kStepped has a sample at 2.005e6, but it is
    // not among the normal-fidelity ids and does not count.
    if (QTest::currentDataTag() == QLatin1String("on a fast sample"))
        QCOMPARE(c.nextSampleX, 2.01e6);
    // The log has no lap milestones, so there is neither an elapsed lap time nor a label.
    QVERIFY(std::isnan(c.lapElapsedTime));
    QVERIFY(c.lapLabel.isEmpty());
}

// A difference is the primary cursor's value minus that of the other cursor, and the primary
// itself has none. The test follows the differences through moves, a swap and a reset.
void TestLogDataModel::differencesResetAndSwap()
{
    Fixture f;
    f.open();
    f.model->setNewCursorPosition(0, 2e6);
    f.model->setNewCursorPosition(1, 3e6);
    // The fast channel reads 100 at 2 s and 200 at 3 s, so the second cursor shows 100 − 200 =
    // −100.
    QCOMPARE(f.model->cursors().at(1).differences.value(KavoriId(kFast)), -100.0);
    QVERIFY(f.model->cursors().at(0).differences.isEmpty());

    // Measuring the primary recomputes the others.
    f.model->setNewCursorPosition(0, 2.5e6);
    // The primary now reads 150 and the other cursor still 200, so its difference changes without
    // it being moved.
    QCOMPARE(f.model->cursors().at(1).differences.value(KavoriId(kFast)), -50.0);
    // A NaN position re-measures in place.
    f.model->setNewCursorPosition(1, kNaN);
    QCOMPARE(f.model->cursors().at(1).position, 3e6);

    // Indices outside the list do nothing.
    const QList<CursorInformation> before = f.model->cursors();
    f.model->setNewCursorPosition(-2, 1e6);
    f.model->setNewCursorPosition(2, 1e6);
    // Swapping the primary with itself is refused like an index outside the list, so no cursor is
    // flagged as swapped.
    f.model->swapCursorWithPrimary(0);
    f.model->swapCursorWithPrimary(2);
    QCOMPARE(f.model->cursors().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(f.model->cursors().at(i).position, before.at(i).position);
        QCOMPARE(f.model->cursors().at(i).values, before.at(i).values);
        QVERIFY(!f.model->cursors().at(i).positionsSwapped);
    }

    f.model->swapCursorWithPrimary(1);
    QCOMPARE(f.model->cursorPositions(), (QList<LogXValue>{3e6, 2.5e6}));
    QVERIFY(f.model->cursors().at(0).positionsSwapped && f.model->cursors().at(1).positionsSwapped);
    // The positions have changed places, so the difference is 200 − 150 = 50, with the opposite
    // sign of before.
    QCOMPARE(f.model->cursors().at(1).differences.value(KavoriId(kFast)), 50.0);
    // Index −1 with a NaN position is the reset: it clears the swapped flags. With a real number
    // the same index does nothing, as cursorValues shows.
    f.model->setNewCursorPosition(-1, kNaN);
    QVERIFY(!f.model->cursors().at(0).positionsSwapped && !f.model->cursors().at(1).positionsSwapped);

    // A channel that leaves a cursor's values leaves its differences too.
    f.model->mathChannels()->setSamples({{KavoriId(kMaths), {{2e6, 1}}}});
    f.model->setNewCursorPosition(1, 2e6);
    QVERIFY(f.model->cursors().at(1).differences.contains(KavoriId(kMaths)));
    // Takes the channel away after it has a difference, so that the next measurement would leave a
    // stale entry behind if differences were only added to.
    f.model->mathChannels()->setSamples({});
    f.model->setNewCursorPosition(1, 2e6);
    QVERIFY(!f.model->cursors().at(1).differences.contains(KavoriId(kMaths)));
}

void TestLogDataModel::oneDatagramPerMeasurement()
{
    // A port of this test's own: other tests' models stream to the standard one meanwhile.
    QUdpSocket receiver;
    // Asks a short-lived streamer for the address the models send to, so the receiver listens at
    // the same place.
    const QHostAddress target = DisplayValueStreamer(nullptr).targetAddress();
    // Port 0 lets the system pick a free one. If even that fails the test is skipped, not failed.
    if (!receiver.bind(target, 0))
        QSKIP("no port is free on loopback");
    // The variable is set only while the fixture builds its model and removed directly after, so
    // the port is fixed at construction and models made later are not affected.
    qputenv("PELLARIS_STREAMING_PORT", QByteArray::number(receiver.localPort()));
    Fixture f;
    qunsetenv("PELLARIS_STREAMING_PORT");
    f.open();
    QVERIFY(!receiver.hasPendingDatagrams()); // opening measures nothing
    f.model->setNewCursorPosition(0, 2e6);
    f.model->setNewCursorPosition(1, 3e6);
    // The two measurements above and the two of the swap add up to the four datagrams expected.
    f.model->swapCursorWithPrimary(1); // two more
    const QList<QByteArray> datagrams = receivedDatagrams(receiver, 4);
    QCOMPARE(datagrams.size(), 4);
    // 0x01 and one entry per channel read at the cursor: four logged channels.
    QCOMPARE(datagrams.first().size(), 1 + 4 * 12);
    // Waits 50 ms for a fifth datagram, which must not come.
    QVERIFY(!receiver.waitForReadyRead(50));
}

// ---- session cloning --------------------------------------------------------------------------

void TestLogDataModel::cloneFromAFailedSource()
{
    // A source without an open log cannot be cloned. Three kinds are tried: one whose open failed,
    // one that never opened anything, and null.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    LogDataModel failed(nullptr, &registry, nullptr);
    emit failed.openLogFile(dir.filePath(QStringLiteral("missing.klo")));
    LogDataModel never(nullptr, &registry, nullptr);

    LogDataModel clone(nullptr, &registry, nullptr);
    QSignalSpy names(&clone, &LogDataModel::openFileNameChanged);
    QSignalSpy progress(&clone, &LogDataModel::loadingProgressChanged);
    QSignalSpy summary(&clone, &LogDataModel::logFileSummaryChanged);
    QSignalSpy end(&clone, &LogDataModel::endOfLogXChanged);
    // None of the refused attempts may leave a trace, so the spies are summed up only after all
    // three.
    for (LogDataModel *source : {&failed, &never, static_cast<LogDataModel *>(nullptr)})
        QVERIFY(!clone.cloneSessionFrom(source));
    QVERIFY(!clone.borrowsLogFile());
    QVERIFY(clone.logFile() == nullptr);
    QCOMPARE(names.size() + progress.size() + summary.size() + end.size(), 0);
}

// A clone shows the same log as its source without opening the file again: it borrows the log and
// takes over channels and summary, but starts with its own view and without the offset.
void TestLogDataModel::cloneSession()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    // Gives the source a state that the clone must not inherit, so the zeros checked below mean
    // something.
    f.model->applyLapOffset(0, 2.0);
    QCOMPARE(f.model->offsetTime(), 2e6);

    LogDataModel clone(nullptr, &f.registry, &f.evaluator);
    // Set before cloning to show that the clone keeps its own quantity.
    clone.set_linePlotBarsQuantity(20);
    QSignalSpy progress(&clone, &LogDataModel::loadingProgressChanged);
    QSignalSpy busy(&clone, &LogDataModel::busyChanged);
    QSignalSpy summary(&clone, &LogDataModel::logFileSummaryChanged);
    QSignalSpy logFile(&clone, &LogDataModel::logFileChanged);
    QVERIFY(clone.cloneSessionFrom(f.model.get()));

    QVERIFY(clone.borrowsLogFile());
    QCOMPARE(clone.logFile(), f.model->logFile());
    // The clone has a log afterwards, but cloning does not send logFileChanged; code that waits
    // for this signal does not hear of a borrowed log.
    QCOMPARE(logFile.size(), 0);
    QCOMPARE(clone.openPathAndFileName(), f.path);
    QCOMPARE(clone.normalFidelityIds(), QList<KavoriId>{KavoriId(kFast)});
    QCOMPARE(clone.speedChannelId(), kSpeed);
    QCOMPARE(clone.offsetX(), 0.0);
    QCOMPARE(clone.offsetTime(), 0.0);
    QCOMPARE(clone.offsetDistance(), 0.0);
    QCOMPARE(clone.selectedLapIndex(), -1);
    // The end of the log without the source's offset.
    QCOMPARE(clone.endOfLogX(), kEnd);
    QCOMPARE(clone.endOfLogX(), clone.rightXBoundary());
    QCOMPARE(clone.endOfLogTime(), kEnd);
    // The distance table belongs to the clone, and its end is given without the 10 m the source's
    // offset adds.
    QCOMPARE(clone.endOfLogDistance(), 100.0);
    QVERIFY(!clone.noDistanceData());
    // The aggregation's share arrives first, then the clone counts as loaded.
    QCOMPARE(progress.size(), 2);
    // The aggregated data is already there, so the two steps 0.8 and 1.0 follow each other within
    // the call. The busy flag goes up and down with them.
    QCOMPARE(progress.at(0).at(0).toFloat(), 0.8f);
    QCOMPARE(progress.at(1).at(0).toFloat(), 1.0f);
    QCOMPARE(busy.size(), 2);
    QVERIFY(!clone.busy());
    QCOMPARE(clone.linePlotBarsQuantity(), 20);
    // A summary without NaN is announced all the same.
    QCOMPARE(summary.size(), 1);
    QCOMPARE(clone.logFileSummary().laps.size(), 1);
    // The lap entry still lists the source's offset of 2 s, although the clone's own offsetX is 0
    // and no lap is selected.
    QCOMPARE(clone.logFileSummary().laps.at(0).offsetX, 2.0);
    QCOMPARE(clone.logFileSummary().laps.at(0).overlayIndex, 0);
    // The shared pyramids serve the clone's bars.
    clone.selectDataInterval(kStart, kEnd);
    QVERIFY(!pointsOf(clone.normalFidelityBars().value(KavoriId(kFast))).isEmpty());

    // Closing the clone only ends the loan; the source still has the log open.
    emit clone.closeLogFile();
    QVERIFY(!clone.borrowsLogFile());
    QVERIFY(clone.logFile() == nullptr);
    QVERIFY(f.model->logFile() && f.model->logFile()->isOpened());
}

// A borrowed log stays open as long as one model uses it, even when the model that opened it is
// closed and destroyed. The second clone is made from the first, so loans can be chained.
void TestLogDataModel::aLentLogOutlivesItsOpener()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    // Both clones are declared after `f` and so go before its registry and evaluator, which they
    // point to.
    LogDataModel closedUnder(nullptr, &f.registry, &f.evaluator);
    LogDataModel deletedUnder(nullptr, &f.registry, &f.evaluator);
    QVERIFY(closedUnder.cloneSessionFrom(f.model.get()));
    QVERIFY(deletedUnder.cloneSessionFrom(&closedUnder));

    emit f.model->closeLogFile();
    QVERIFY(f.model->logFile() == nullptr);
    QVERIFY(closedUnder.logFile() && closedUnder.logFile()->isOpened());
    // Destroys the opener. The registry and the evaluator stay, because the fixture owns them
    // separately.
    f.model.reset();

    // The log is still read, and a sweep of it calls no inspector of the gone opener's model.
    for (LogDataModel *clone : {&closedUnder, &deletedUnder}) {
        // 5 s after the start is fast sample 500, so a correct value proves that the log can still
        // be read.
        clone->setNewCursorPosition(0, kStart + 5e6);
        QCOMPARE(clone->cursors().at(0).values.value(KavoriId(kFast)), 500.0);
    }
    // Forces a new sweep of the log, which calls the inspectors attached to it. One left behind by
    // the destroyed model would be called here.
    deletedUnder.switchSpeedChannel(kFast);
    QVERIFY(deletedUnder.logFile()->isOpened());
    emit closedUnder.closeLogFile();
    QVERIFY(deletedUnder.logFile()->isOpened());
}

// ---- variance ---------------------------------------------------------------------------------

void TestLogDataModel::varianceSeries_data()
{
    // Variance is this log's time minus the reference's time at the same distance, in seconds.
    // Where it restarts, the variance at the restart point is subtracted from there on.
    QTest::addColumn<QList<double>>("lapStarts");
    QTest::addColumn<double>("offsetDistance");
    QTest::addColumn<bool>("ownEmpty");
    QTest::addColumn<QList<QPointF>>("expected");

    // The reference covers 10 m a second; this log takes 1.5 s, 1.5 s, 2 s and 1.5 s for the
    // first four 10 m and ends at 50 m, so the reference's 50 m adds no point.
    const QList<QPointF> once{{0, 0}, {10, 0.5}, {20, 1}, {30, 2}, {40, 2.5}};
    QTest::newRow("no lap entry") << QList<double>{} << 0.0 << false << once;
    // The first lap start never causes a restart; only the entries from index 1 on do.
    QTest::newRow("one lap: never restarted") << QList<double>{0} << 0.0 << false << once;
    // The first point past 15 m is 20 m with a variance of 1. It becomes the new zero, so 2 and
    // 2.5 turn into 1 and 1.5.
    QTest::newRow("restarts from lap 1 on")
        << QList<double>{0, 15} << 0.0 << false << QList<QPointF>{{0, 0}, {10, 0.5}, {20, 0}, {30, 1}, {40, 1.5}};
    // 10 m plus the offset of 5 m puts the lap start at 15 m, which is why the result equals the
    // row above.
    QTest::newRow("lap starts moved by the offset")
        << QList<double>{0, 10} << 5.0 << false << QList<QPointF>{{0, 0}, {10, 0.5}, {20, 0}, {30, 1}, {40, 1.5}};
    // Restarts at 20 m and again at 30 m, where the variance is 2. After the last start it runs
    // on, so 40 m gives 2.5 − 2 = 0.5.
    QTest::newRow("counts on past the last lap start")
        << QList<double>{0, 15, 25} << 0.0 << false << QList<QPointF>{{0, 0}, {10, 0.5}, {20, 0}, {30, 0}, {40, 0.5}};
    // Without this log's own distances there is nothing to compare, and the series is empty.
    QTest::newRow("no own table") << QList<double>{0, 15} << 0.0 << true << QList<QPointF>{};
}

void TestLogDataModel::varianceSeries()
{
    QFETCH(QList<double>, lapStarts);
    QFETCH(double, offsetDistance);
    QFETCH(bool, ownEmpty);
    QList<DistanceTimePair> reference;
    for (int i = 0; i <= 5; ++i)
        reference.append({10.0 * i, 1e6 * i});
    QList<DistanceTimePair> own;
    // Time minus distance / 10 gives the expected values: at 10 m 1.5 − 1 = 0.5, at 30 m 5 − 3 =
    // 2.
    if (!ownEmpty)
        own = {{0, 0}, {10, 1.5e6}, {20, 3e6}, {30, 5e6}, {40, 6.5e6}, {50, 7e6}};
    QTEST(LogDataModel::computeVarianceSeries(reference, own, lapStarts, offsetDistance), "expected");
}

// Feeds a reference to a loaded model and follows the variance channel into visible bars, preview,
// cursor and point lookup.
void TestLogDataModel::varianceInTheModel()
{
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.open();
    // A reference half a second behind this log (10 m/s from 1 s) at every 5 m up to 95 m.
    QList<DistanceTimePair> reference;
    // At 5 × i metres this log is at 1 s + 0.5 s × i and the reference half a second later, so the
    // variance is −0.5 everywhere.
    for (int i = 0; i < 20; ++i)
        reference.append({5.0 * i, kStart + 5e5 * i + 0.5e6});
    const KavoriId variance(0x7100);
    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    f.model->setVarianceInputs(variance, reference, {0});
    QCOMPARE(bars.size(), 1);
    QCOMPARE(f.model->varianceSeries().size(), 20);
    QCOMPARE(f.model->varianceSeries().constLast(), QPointF(95, -0.5));

    // Visible from 22.5 m to 45 m: from the last point at or before the left bound to the last
    // at or before the right one, placed at this log's times.
    f.model->selectDataInterval(kStart + 2.25e6, kStart + 4.5e6);
    // The last point at or before 22.5 m is the one at 20 m, which this log passes at 3e6. The
    // series then runs to 45 m at 5.5e6: six points.
    const QList<QPointF> visible = pointsOf(f.model->normalFidelityBars().value(variance));
    QCOMPARE(visible,
             (QList<QPointF>{{3e6, -0.5}, {3.5e6, -0.5}, {4e6, -0.5}, {4.5e6, -0.5}, {5e6, -0.5}, {5.5e6, -0.5}}));
    // The series has one resolution only, so both fidelities show the same points.
    QCOMPARE(pointsOf(f.model->fullFidelityBars().value(variance)), visible);

    // At the reference's first time and before it there is no variance yet.
    QVERIFY(std::isnan(f.model->varianceAt(reference.first().time)));
    QVERIFY(std::isnan(f.model->varianceAt(reference.first().time - 1)));
    QCOMPARE(f.model->varianceAt(kStart + 2e6), -0.5);
    f.model->setNewCursorPosition(0, kStart + 2e6);
    QCOMPARE(f.model->cursors().at(0).values.value(variance), -0.5);

    // With an offset the preview puts each point where the visible bars do.
    f.model->applyLapOffset(0, 2.0);
    f.model->setVarianceInputs(variance, reference, {0});
    // The offset moves this log's start to 10 m at 3 s. The reference is there at 1 + 1 + 0.5 =
    // 2.5 s, so the series begins with 3 − 2.5 = 0.5.
    QCOMPARE(f.model->varianceSeries().constFirst(), QPointF(10, 0.5));
    f.model->selectDataInterval(f.model->leftXBoundary(), f.model->rightXBoundary());
    const QList<QPointF> shown = pointsOf(f.model->normalFidelityBars().value(variance));
    const QList<QPointF> preview = pointsOf(f.model->previewBars().value(variance));
    // Only reference points from 10 m to 95 m have a counterpart: 85 / 5 + 1 = 18.
    QCOMPARE(preview.size(), 18);
    QCOMPARE(shown, preview);

    // Channel 0 or an empty reference keeps the series and places no new bar.
    const QList<QPointF> kept = f.model->varianceSeries();
    f.model->setVarianceInputs(KavoriId(), reference.mid(0, 3), {0});
    QCOMPARE(f.model->varianceSeries(), kept);
    QVERIFY(!f.model->normalFidelityBars().contains(KavoriId()));
    f.model->setVarianceInputs(variance, {}, {});
    QCOMPARE(f.model->varianceSeries(), kept);
    // The old series is still stored, but without a reference the lookup gives NaN.
    QVERIFY(std::isnan(f.model->varianceAt(kStart + 2e6)));
}

// ---- maths ------------------------------------------------------------------------------------

void TestLogDataModel::mathSeedsAndInputs()
{
    // Two outputs that build on each other are enough to show how inputs are followed; no log is
    // opened in this test.
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    constexpr KavoriId::Raw b = 0x7002;
    constexpr KavoriId::Raw d = 0x7004;
    // B reads logged C (kSlow) and maths D, which reads logged E (kStepped).
    QVERIFY(evaluator.setMathConfig(
        mathBytes({{"B", b, "c + d", {{"c", kSlow}, {"d", d}}}, {"D", d, "e * 2", {{"e", kStepped}}}})));
    LogDataModel model(nullptr, &registry, &evaluator);
    // The logged inputs are appended to the request, also those reached through another maths
    // channel. D itself is left out, because it is computed and cannot be loaded from the log.
    QCOMPARE(model.fidelityIdsWithMathInputs({KavoriId(kFast), KavoriId(b)}),
             (QList<KavoriId>{KavoriId(kFast), KavoriId(b), KavoriId(kStepped), KavoriId(kSlow)}));
    QCOMPARE(model.fidelityIdsWithMathInputs({}), QList<KavoriId>{});
    LogDataModel withoutEvaluator(nullptr, &registry, nullptr);
    // Without an evaluator there are no known inputs, and the ids come back unchanged.
    QCOMPARE(withoutEvaluator.fidelityIdsWithMathInputs({KavoriId(b)}), QList<KavoriId>{KavoriId(b)});

    model.set_normalFidelityIds({KavoriId(kFast), KavoriId(b)});
    model.set_fullFidelityIds({KavoriId(b), KavoriId(kSlow)});
    // The seeds are the union of normal and full-fidelity ids. B occurs in both and counts once,
    // and logged channels are included as well.
    QCOMPARE(model.requiredMathOutputSeeds(), (QSet<KavoriId>{KavoriId(kFast), KavoriId(b), KavoriId(kSlow)}));
    model.set_speedChannelId(kSpeed);
    model.set_dragEventTriggerChannelId(0x200);
    // Three from the two lists plus the speed channel and the drag trigger.
    QCOMPARE(model.requiredMathOutputSeeds().size(), 5);
}

// Recomputation is skipped when nothing is needed or nothing has changed. The blocks go from no
// evaluator at all to a computed channel, and the log messages tell which way was taken.
void TestLogDataModel::mathRecomputationSkips()
{
    constexpr KavoriId::Raw x = 0x7001;
    {
        LogChannelRegistry registry;
        LogDataModel model(nullptr, &registry, nullptr);
        MessageCapture capture;
        // Without an evaluator the call returns without even a message.
        model.mathChannelsRequireRecomputation();
        QCOMPARE(capture.messages().size(), 0);
    }
    {
        Fixture f;
        f.open();
        MessageCapture capture;
        f.model->mathChannelsRequireRecomputation();
        QCOMPARE(capture.count(QStringLiteral("mathChannelsRequireRecomputation: nothing required, skip")), 1);
    }
    {
        // Logged channels plotted and no maths channel or table: nothing is evaluated, and the
        // bars are not made again for it.
        Fixture f;
        f.model->set_normalFidelityIds({KavoriId(kFast), KavoriId(kSlow)});
        f.open();
        MessageCapture capture;
        QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
        f.model->mathChannelsRequireRecomputation();
        QCOMPARE(capture.count(QStringLiteral("mathChannelsRequireRecomputation: nothing required, skip")), 1);
        QCOMPARE(bars.size(), 0);
        QVERIFY(f.model->mathChannels()->samples().isEmpty());
    }
    Fixture f;
    QVERIFY(f.evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}}})));
    f.model->set_normalFidelityIds({KavoriId(x)});
    f.open();
    // X already has a value for every fast sample after opening, so the next call finds nothing to
    // do.
    QCOMPARE(f.model->mathChannels()->samples().value(KavoriId(x)).size(), 1001);
    {
        MessageCapture capture;
        QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
        // Holding this copy keeps the shared data block alive. If the values were computed again
        // they would need a new block, and the address compared below would differ.
        const MathSamples held = f.model->mathChannels()->samples().value(KavoriId(x));
        f.model->mathChannelsRequireRecomputation();
        QCOMPARE(capture.count(QStringLiteral("mathChannelsRequireRecomputation: unchanged, skip")), 1);
        QCOMPARE(bars.size(), 0);
        QCOMPARE(f.model->mathChannels()->samples().value(KavoriId(x)).constData(), held.constData());
    }
    // A shown output without points is computed again though nothing is dirty.
    f.model->mathChannels()->setSamples({{KavoriId(x), {}}});
    // The message gives the counts: one output, 1001 points from the fast channel and one
    // expression evaluated again.
    MessageCapture capture;
    f.model->mathChannelsRequireRecomputation();
    QCOMPARE(capture.count(QStringLiteral("[PellarisMaths] mathChannelsRequireRecomputation: 1 output channel(s), "
                                          "1001 total point(s), 1 re-evaluated, requiredSeeds= 1")),
             1);
    QCOMPARE(f.model->mathChannels()->samples().value(KavoriId(x)).size(), 1001);
}

// The maths channels the measurements show are computed without a plot of them, and no others; a
// logged channel they show is not loaded for them.
void TestLogDataModel::measuredMathsAreComputed()
{
    constexpr KavoriId::Raw x = 0x7001;
    constexpr KavoriId::Raw y = 0x7002;
    Fixture f;
    // Two expressions over the same input; only X is measured later, so Y shows that unused
    // outputs are left alone.
    QVERIFY(
        f.evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}}, {"Y", y, "r * 3", {{"r", kFast}}}})));
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    f.open();
    // Placed before X is measured, so the value that appears later cannot come from moving the
    // cursor.
    f.model->setNewCursorPosition(0, 2.25e6);
    QVERIFY(!f.model->mathChannels()->samples().contains(KavoriId(x)));
    QVERIFY(!f.model->cursors().at(0).values.contains(KavoriId(x)));

    f.model->set_measuredIds({KavoriId(kSlow), KavoriId(x)});
    // kSlow is measured as well but is a logged channel, so it does not join the seeds.
    QCOMPARE(f.model->requiredMathOutputSeeds(), (QSet<KavoriId>{KavoriId(kFast), KavoriId(x)}));
    QCOMPARE(f.model->mathChannels()->samples().value(KavoriId(x)).size(), 1001);
    QVERIFY(!f.model->mathChannels()->samples().contains(KavoriId(y)));
    // The cursor reads it at once, without moving.
    const CursorInformation cursor = f.model->cursors().at(0);
    QVERIFY(cursor.values.contains(KavoriId(x)) && cursor.values.contains(KavoriId(kFast)));
    // X is twice the fast channel, at the cursor as well as at the samples.
    QCOMPARE(cursor.values.value(KavoriId(x)), 2 * cursor.values.value(KavoriId(kFast)));

    // Out of the measurements again: no longer required.
    f.model->set_measuredIds({KavoriId(kSlow)});
    QCOMPARE(f.model->requiredMathOutputSeeds(), QSet<KavoriId>{KavoriId(kFast)});
}

// A changed expression has consequences according to its use: a speed channel needs new distances,
// a trigger has to reach the loader again, and a plotted channel needs a new pyramid.
void TestLogDataModel::mathRecomputationRebuilds()
{
    constexpr KavoriId::Raw x = 0x7001;
    Fixture f;
    // Speed and trigger are user channels here whose values come from maths expressions.
    const KavoriId trigger = f.registry.addUserChannel(ChannelProperties());
    // "r * 0 + 36" gives a constant 36 km/h at every time of the fast channel, so the table is
    // that of the logged speed and ends at 100 m.
    QVERIFY(f.evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}},
                                                 {"speed", f.user.raw(), "r * 0 + 36", {{"r", kFast}}},
                                                 {"trigger", trigger.raw(), "r", {{"r", kFast}}}})));
    f.model->set_normalFidelityIds({KavoriId(x)});
    f.model->set_speedChannelId(f.user.raw());
    f.open();
    QCOMPARE(f.model->endOfLogDistance(), 100.0);
    f.model->set_dragEventTriggerChannelId(trigger.raw());
    f.model->mathChannelsRequireRecomputation();

    // The speed channel's new values give new distances.
    QVERIFY(f.evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}},
                                                 {"speed", f.user.raw(), "r * 0 + 72", {{"r", kFast}}},
                                                 {"trigger", trigger.raw(), "r", {{"r", kFast}}}})));
    f.model->mathChannelsRequireRecomputation();
    // 72 km/h are 20 m/s, and over 10 s that makes 200 m.
    QCOMPARE(f.model->timeToDistance(kEnd), 200.0);

    // The trigger switched again hands the loader the maths values once more.
    QSignalSpy loaded(f.model->fullFidelityBarsLoader(), &FullFidelityBarsLoader::fullFidelityDataChanged);
    QVERIFY(f.evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}},
                                                 {"speed", f.user.raw(), "r * 0 + 72", {{"r", kFast}}},
                                                 {"trigger", trigger.raw(), "r * 2", {{"r", kFast}}}})));
    f.model->mathChannelsRequireRecomputation();
    // Only the trigger's expression changed. The loader announces data twice, and the distances
    // stay as they were.
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(f.model->timeToDistance(kEnd), 200.0);

    // An output that left the configuration has its pyramid rebuilt, empty.
    QSignalSpy aggs(f.model.get(), &LogDataModel::aggsFractionChanged);
    // X and the trigger are gone from the configuration, but X is still listed as a plotted
    // channel.
    QVERIFY(f.evaluator.setMathConfig(mathBytes({{"speed", f.user.raw(), "r * 0 + 72", {{"r", kFast}}}})));
    f.model->mathChannelsRequireRecomputation();
    QVERIFY(!f.model->mathChannels()->samples().contains(KavoriId(x)));
    QVERIFY(!aggs.isEmpty());
    // The aggregation starts over at 0, which shows that the pyramid is really made again.
    QCOMPARE(aggs.first().at(0).toFloat(), 0.0f);
    f.model->selectDataInterval(kStart, kEnd);
    // A plot of X has to become empty and must not keep the last values.
    QVERIFY(pointsOf(f.model->normalFidelityBars().value(KavoriId(x))).isEmpty());
}

// The models share one evaluator. The first model to recompute after an edit must not use up the
// change, or the others would skip with old values.
void TestLogDataModel::mathEditReachesEveryModel()
{
    constexpr KavoriId::Raw x = 0x7001;
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator(nullptr, &registry);
    QVERIFY(evaluator.setMathConfig(mathBytes({{"X", x, "r * 2", {{"r", kFast}}}})));
    LogDataModel a(nullptr, &registry, &evaluator);
    LogDataModel b(nullptr, &registry, &evaluator);
    LogDataModel clone(nullptr, &registry, &evaluator);
    int n = 0;
    // Each of the two models gets a log file of its own, while the clone below works on that of
    // `a`.
    for (LogDataModel *model : {&a, &b}) {
        model->set_normalFidelityIds({KavoriId(x)});
        emit model->openLogFile(writeTestLog(dir, fixtureSamples(), QStringLiteral("log%1.klo").arg(++n)));
    }
    QVERIFY(clone.cloneSessionFrom(&a));
    // Two orders, so that the clone recomputes once after its source and once before it.
    const QList<QList<LogDataModel *>> orders{{&b, &a, &clone}, {&clone, &a, &b}};
    for (int edit = 0; edit < orders.size(); ++edit) {
        // A different factor for each edit, 3 and then 4, so values left from the previous one are
        // noticed.
        const int factor = 3 + edit;
        const QByteArray source = QByteArray("r * ") + QByteArray::number(factor);
        QVERIFY(evaluator.setMathConfig(mathBytes({{"X", x, source.constData(), {{"r", kFast}}}})));
        for (LogDataModel *model : orders.at(edit)) {
            model->mathChannelsRequireRecomputation();
            // Fast sample 10 has the value 10, so the expected result is 30 and then 40.
            QCOMPARE(model->mathChannels()->samples().value(KavoriId(x)).at(10).y, 10.0 * factor);
        }
        MessageCapture capture;
        for (LogDataModel *model : orders.at(edit))
            model->mathChannelsRequireRecomputation();
        // A second round finds all three models up to date.
        QCOMPARE(capture.count(QStringLiteral("unchanged, skip")), 3);
    }
}

// ---- overlay ----------------------------------------------------------------------------------

namespace {

// One overlay operation with what it should do. Return value, saving and refreshing are listed
// separately because they do not always go together.
struct OverlayCase
{
    const char *name;
    // Brings the model into the starting state; what it saves or announces is not counted.
    std::function<void(LogDataModel &)> setup;
    std::function<bool(LogDataModel &)> operation;
    // Expected return value. It can be false although something was saved, as for a change of
    // 1e-13.
    bool result;
    // Whether the side file is written or removed by the operation.
    bool saved;
    // Whether the operation announces new bars.
    bool refreshed;
    std::function<bool(const LogFileOverlay &)> check;
};

const KavoriId kFastId(kFast);
const KavoriId kGearId(kStepped); // named "Gear" in the fixture's registry
const KavoriId kUnnamedId(0x999); // not in the log nor the registry: no name to bring up to date

// Returns a copy of the model's overlay with one more entry, so a test can prepare names or extra
// attributes that the setters do not offer. The model changes only when the copy is adopted.
LogFileOverlay withEntry(const LogDataModel &model, KavoriId id, double scale, const QString &name,
                         const QVariantMap &extra)
{
    LogFileOverlay overlay = *model.logOverlay();
    overlay.channels.insert(id, {scale, 0.0, name, extra});
    return overlay;
}

// The table is built on the first call and kept, so the data slot and the test slot index the same
// rows. The three booleans of a row are result, saved and refreshed. Scales and offsets refresh
// the bars, whereas constants and notes are only saved.
const QList<OverlayCase> &overlayCases()
{
    const auto none = [](LogDataModel &) {};
    const auto scaled = [](LogDataModel &m) { m.setChannelScale(kFastId, 2.0); };
    const auto constant = [](LogDataModel &m) { m.setConstantOverride(kGearId, 5.0); };
    const auto anything = [](const LogFileOverlay &) { return true; };
    static const QList<OverlayCase> cases{
        {"scale of a channel without entry", none, [](LogDataModel &m) { return m.setChannelScale(kFastId, 2.0); },
         true, true, true,
         [](const LogFileOverlay &o) {
             // A new entry starts with offset 0, so setting the scale alone does not move the
             // channel.
             return o.channelOverlay(kFastId).scale == 2.0 && o.channelOverlay(kFastId).offset == 0.0;
         }},
        {"the same scale again", scaled, [](LogDataModel &m) { return m.setChannelScale(kFastId, 2.0); }, false, false,
         false, anything},
        {"an offset keeps the scale", scaled, [](LogDataModel &m) { return m.setChannelOffset(kFastId, 3.0); }, true,
         true, true,
         [](const LogFileOverlay &o) {
             // Scale and offset share one entry, and setting one must not reset the other.
             return o.channelOverlay(kFastId).scale == 2.0 && o.channelOverlay(kFastId).offset == 3.0;
         }},
        {"a scale keeps the offset", [](LogDataModel &m) { m.setChannelOffset(kFastId, 3.0); },
         [](LogDataModel &m) { return m.setChannelScale(kFastId, 2.0); }, true, true, true,
         [](const LogFileOverlay &o) { return o.channelOverlay(kFastId).offset == 3.0; }},
        {"1e-13 of scale", scaled, [](LogDataModel &m) { return m.setChannelScale(kFastId, 2.0 + 1e-13); }, false, true,
         false, [](const LogFileOverlay &o) { return o.channelOverlay(kFastId).scale == 2.0 + 1e-13; }},
        {"clearing an entry", scaled, [](LogDataModel &m) { return m.clearChannelOverlay(kFastId); }, true, true, true,
         [](const LogFileOverlay &o) { return !o.channels.contains(kFastId); }},
        {"clearing without entry", none, [](LogDataModel &m) { return m.clearChannelOverlay(kUnnamedId); }, false,
         false, false, anything},
        {"clearing an entry with extra attributes",
         [](LogDataModel &m) {
             // An entry with an attribute that scale and offset know nothing about; adopting is
             // the way to get one into the model.
             m.adoptChannelOverlay(withEntry(m, kFastId, 2.0, QString(), {{QStringLiteral("colour"), 3}}));
         },
         [](LogDataModel &m) { return m.clearChannelOverlay(kFastId); }, true, true, true,
         [](const LogFileOverlay &o) {
             // Clearing resets the scale to 1 but keeps the entry, because removing it would lose
             // the extra attribute.
             return o.channels.contains(kFastId) && o.channelOverlay(kFastId).scale == 1.0
                 && o.channelOverlay(kFastId).extra.value(QStringLiteral("colour")) == 3;
         }},
        {"only the name brought up to date",
         [](LogDataModel &m) { m.adoptChannelOverlay(withEntry(m, kGearId, 2.0, QStringLiteral("Old"), {})); },
         [](LogDataModel &m) { return m.setChannelScale(kGearId, 2.0); }, false, true, false,
         [](const LogFileOverlay &o) { return o.channelOverlay(kGearId).name == QLatin1String("Gear"); }},
        {"channel 0", none, [](LogDataModel &m) { return m.setChannelScale(KavoriId(), 2.0); }, false, false, false,
         [](const LogFileOverlay &o) { return o.channels.isEmpty(); }},
        {"a NaN scale", none, [](LogDataModel &m) { return m.setChannelScale(kFastId, qQNaN()); }, false, false, false,
         [](const LogFileOverlay &o) { return o.channels.isEmpty(); }},
        {"an infinite offset", scaled, [](LogDataModel &m) { return m.setChannelOffset(kFastId, qInf()); }, false,
         false, false, [](const LogFileOverlay &o) { return o.channelOverlay(kFastId).offset == 0.0; }},
        {"a constant", none, [](LogDataModel &m) { return m.setConstantOverride(kGearId, 5.0); }, true, true, false,
         [](const LogFileOverlay &o) { return o.constantOverride(kGearId, 0) == 5.0; }},
        {"a named constant twice", constant, [](LogDataModel &m) { return m.setConstantOverride(kGearId, 5.0); }, false,
         true, false, anything},
        {"an unnamed constant twice", [](LogDataModel &m) { m.setConstantOverride(kUnnamedId, 5.0); },
         [](LogDataModel &m) { return m.setConstantOverride(kUnnamedId, 5.0); }, false, false, false, anything},
        {"a NaN constant", none, [](LogDataModel &m) { return m.setConstantOverride(kGearId, qQNaN()); }, false, false,
         false, [](const LogFileOverlay &o) { return o.constants.isEmpty(); }},
        {"clearing a constant", constant, [](LogDataModel &m) { return m.clearConstantOverride(kGearId); }, true, true,
         false, [](const LogFileOverlay &o) { return o.constants.isEmpty(); }},
        {"clearing a constant that is not there", none,
         [](LogDataModel &m) { return m.clearConstantOverride(kGearId); }, false, false, false, anything},
        {"clearing all constants", constant, [](LogDataModel &m) { return m.clearAllConstantOverrides(); }, true, true,
         false, [](const LogFileOverlay &o) { return o.constants.isEmpty(); }},
        {"clearing all with none", none, [](LogDataModel &m) { return m.clearAllConstantOverrides(); }, false, false,
         false, anything},
        {"the same notes", none, [](LogDataModel &m) { return m.setLogNotes(QString()); }, false, false, false,
         anything},
        {"new notes", none, [](LogDataModel &m) { return m.setLogNotes(QStringLiteral("wet")); }, true, true, false,
         [](const LogFileOverlay &o) { return o.notes == QLatin1String("wet"); }},
        {"adopting never writes", none,
         [](LogDataModel &m) {
             // Works on a copy, since the model hands out its overlay for reading. The bars are
             // refreshed, but the side file stays as it was.
             LogFileOverlay overlay = *m.logOverlay();
             overlay.notes = QStringLiteral("from the reference");
             m.adoptChannelOverlay(overlay);
             return true;
         },
         true, false, true, [](const LogFileOverlay &o) { return o.notes == QLatin1String("from the reference"); }},
    };
    return cases;
}

} // namespace

// Passes only the row number, so the case with its functions needs no registration as a Qt meta
// type.
void TestLogDataModel::overlayOperations_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < overlayCases().size(); ++i)
        QTest::newRow(overlayCases().at(i).name) << i;
}

void TestLogDataModel::overlayOperations()
{
    QFETCH(int, row);
    const OverlayCase &c = overlayCases().at(row);
    Fixture f;
    f.model->set_normalFidelityIds({kFastId});
    f.open();
    // Runs before the marker is written and the spies exist, so its own saving and signals do not
    // count.
    c.setup(*f.model);
    // A save replaces or removes the side file; anything else leaves this marker.
    const QString sidecar = LogFileOverlay::overlayPathForLog(f.path);
    {
        QFile marker(sidecar);
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write("marker");
    }
    QSignalSpy bars(f.model.get(), &LogDataModel::barsChanged);
    QSignalSpy failed(f.model.get(), &LogDataModel::overlaySaveFailed);
    QCOMPARE(c.operation(*f.model), c.result);
    QFile after(sidecar);
    // A missing file means it was removed and other contents that it was replaced; both count as a
    // save.
    const bool saved = !after.open(QIODevice::ReadOnly) || after.readAll() != "marker";
    QCOMPARE(saved, c.saved);
    QCOMPARE(!bars.isEmpty(), c.refreshed);
    QVERIFY(failed.isEmpty());
    // The final overlay is checked in memory, also for operations that were refused.
    QVERIFY(c.check(*f.model->logOverlay()));
}

// When the side file cannot be written the change still takes effect in the model, and the failure
// is reported separately.
void TestLogDataModel::overlaySaveFailure()
{
    Fixture f;
    f.open();
    const QString sidecar = LogFileOverlay::overlayPathForLog(f.path);
    // A folder in the place of the side file makes the write fail on any account, without changing
    // permissions.
    QVERIFY(QDir().mkpath(sidecar));
    QSignalSpy failed(f.model.get(), &LogDataModel::overlaySaveFailed);
    MessageCapture capture;
    // Returns true because the notes did change; the failed save does not affect the result.
    QVERIFY(f.model->setLogNotes(QStringLiteral("kept in memory")));
    // The log names the file; the report, which a notice naming the file tells, gives the reason alone.
    QCOMPARE(capture.count(QStringLiteral("LogFileOverlay save failed: Failed to write %1: Failed to write file: %1 "
                                          "(Is a directory)")
                               .arg(sidecar)),
             1);
    // The signal carries the path of the log, not that of the side file, followed by the reason.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), f.path);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Is a directory"));
    QCOMPARE(f.model->logOverlay()->notes, QStringLiteral("kept in memory"));
}

// ---- drag-race markers ------------------------------------------------------------------------

void TestLogDataModel::dragMarkersAtCursor()
{
    // The markers are placed by distance, so a speed channel and the distance mode are set before
    // the log is opened.
    Fixture f;
    f.model->set_speedChannelId(kSpeed);
    f.model->initialiseXAxisMode(1);
    f.open();
    // Far beyond the 100 m of the log, to show that markers can be placed where no sample lies.
    f.model->setNewCursorPosition(0, 1000);
    QSignalSpy events(f.model.get(), &LogDataModel::eventPointsChanged);
    f.model->generateDragRaceEventsAtCursor();
    QCOMPARE(events.size(), 1);
    QList<double> xs;
    for (const QPointF &p : eventsOf(f.model->eventLoader().eventPoints(), true))
        xs.append(p.x());
    // Beyond the log's 100 m every marker has the same log time, so only the positions count.
    std::sort(xs.begin(), xs.end());
    // The cursor itself and the points 18.288, 100.584, 201.168 and 402.336 m after it.
    const QList<double> expected{1000, 1018.288, 1100.584, 1201.168, 1402.336};
    QCOMPARE(xs.size(), expected.size());
    for (int i = 0; i < xs.size(); ++i)
        QVERIFY2(std::abs(xs.at(i) - expected.at(i)) < 1e-9, qPrintable(QString::number(xs.at(i), 'g', 17)));
}

// The launch is the first sample that is greater than the one before it.
void TestLogDataModel::dragTrigger_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("selectLap");
    QTest::addColumn<int>("launch"); // the sample index, -1 for none

    QTest::newRow("0,0,0,1,1: the fourth sample") << QList<double>{0, 0, 0, 1, 1} << true << 3;
    QTest::newRow("5,4,3: never rising") << QList<double>{5, 4, 3} << true << -1;
    // The step from NaN to 1 is no rise, so the launch is the step from 1 to 2 at index 2.
    QTest::newRow("no rise from NaN") << QList<double>{qQNaN(), 1, 2} << true << 2;
    // The launch is found and marked, but without a selected lap there is nothing to offset.
    QTest::newRow("no selected lap") << QList<double>{0, 1} << false << 1;
}

// The launch found in the trigger channel gets the markers, and the selected lap is moved so that
// the launch lies at x = 0.
void TestLogDataModel::dragTrigger()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, selectLap);
    QFETCH(int, launch);
    constexpr quint32 trigger = 0x200;
    // One sample per second from the log's start, so sample i is at 1e6 × (i + 1).
    const QList<LogSample> samples = channelSamples(trigger, int(values.size()), quint64(kStart), 1000000,
                                                    [&](int i) { return values.at(i); });
    Fixture f(kStart, nullptr, samples);
    f.model->set_speedChannelId(kSpeed);
    f.model->set_dragEventTriggerChannelId(trigger);
    f.open();
    // An offset of 0 moves nothing, but it makes lap 0 the selected one.
    if (selectLap)
        f.model->applyLapOffset(0, 0);
    QSignalSpy events(f.model.get(), &LogDataModel::eventPointsChanged);
    const double offset = f.model->generateDragRaceEventsFromTriggerChannel();
    QVERIFY(!events.isEmpty());
    const QList<QPointF> markers = eventsOf(f.model->eventLoader().eventPoints(), true);
    // Without a launch there are no markers; without a selected lap all five are there, but in
    // both cases the result is NaN and the offsets stay 0.
    if (launch < 0 || !selectLap) {
        QVERIFY(std::isnan(offset));
        QCOMPARE(f.model->offsetTime(), 0.0);
        QCOMPARE(f.model->offsetX(), 0.0);
        QCOMPARE(markers.size(), launch < 0 ? 0 : 5);
        return;
    }
    const double t = kStart + 1e6 * launch;
    // The result is in seconds: a launch at sample 3 is at 4e6 µs, so the lap is moved by −4.
    QCOMPARE(offset, -t / 1e6);
    QCOMPARE(f.model->timeToXAxis(t) + f.model->offsetX(), 0.0);
    QCOMPARE(markers.size(), 5);
    // QCOMPARE compares doubles relative to their size, which is too strict next to 0. Adding 1 to
    // both sides allows for rounding.
    QCOMPARE(markers.first().x() + 1.0, 1.0);
}

// Distinguishes markers recorded in the log from generated ones when clearing.
void TestLogDataModel::loggedDragMarkers()
{
    constexpr quint32 launchMarker = 0x21000b0b;
    Fixture f(kStart, nullptr, {{quint64(kStart + 2e6), launchMarker, 1.0}});
    f.model->set_speedChannelId(kSpeed);
    f.open();
    QCOMPARE(eventsOf(f.model->eventLoader().eventPoints(), true).size(), 1);
    // Nothing has been generated yet, so the recorded marker stays.
    f.model->clearNonLogFileDragEvents();
    QCOMPARE(eventsOf(f.model->eventLoader().eventPoints(), true).size(), 1);

    f.model->setNewCursorPosition(0, kStart + 1e6);
    f.model->generateDragRaceEventsAtCursor();
    // Five and not six: the generated set takes the place of the recorded marker.
    QCOMPARE(eventsOf(f.model->eventLoader().eventPoints(), true).size(), 5);
    QSignalSpy events(f.model.get(), &LogDataModel::eventPointsChanged);
    f.model->clearNonLogFileDragEvents();
    QCOMPARE(events.size(), 1);
    // Clearing the generated markers does not bring the recorded one back.
    QCOMPARE(eventsOf(f.model->eventLoader().eventPoints(), true).size(), 0);

    f.model->generateDragRaceEventsAtCursor();
    f.model->clearDragRaceEvents();
    QCOMPARE(eventsOf(f.model->eventLoader().eventPoints(), true).size(), 0);
}

// ---- race tracks ------------------------------------------------------------------------------

namespace {

// A short-list entry `metres` north of the test position, whose reference is (lon, alt, lat).
TrackFileSummaryInformation trackNorth(const char *name, double metres, bool isDefault = false)
{
    TrackFileSummaryInformation track;
    track.name = QString::fromLatin1(name);
    track.filePath = QStringLiteral("/nowhere/%1.geojson").arg(track.name);
    // 111132 m are taken as one degree of latitude, so 1000 m north is about 0.009 degrees.
    track.referencePoint = TrackCoordinate(172.0, 0, -43.0 + metres / 111'132.0);
    track.isDefault = isDefault;
    return track;
}

QStringList trackNames(const QList<TrackFileSummaryInformation> &tracks)
{
    QStringList names;
    for (const TrackFileSummaryInformation &t : tracks)
        names.append(t.name);
    return names;
}

} // namespace

// Tracks within a limit between 4 and 6 km are short-listed in the order given. Among these the
// default track is preferred, then the nearest. The index is −1 for an empty list.
void TestLogDataModel::trackChoice_data()
{
    QTest::addColumn<QList<TrackFileSummaryInformation>>("available");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("spread");
    QTest::addColumn<QStringList>("shortList");
    QTest::addColumn<int>("index");

    const QList<TrackFileSummaryInformation> nearAndDefault{trackNorth("near", 1000),
                                                            trackNorth("default", 3000, true)};
    // The default track wins although it is 3000 m away and the other one 1000 m.
    QTest::newRow("default over nearer") << nearAndDefault << -43.0 << 0.01 << QStringList{"near", "default"} << 1;
    QTest::newRow("first of equal distances")
        << QList<TrackFileSummaryInformation>{trackNorth("a", 2000), trackNorth("b", 2000)} << -43.0 << 0.01
        << QStringList{"a", "b"} << 0;
    QTest::newRow("4 km in, 6 km out") << QList<TrackFileSummaryInformation>{trackNorth("six", 6000),
                                                                             trackNorth("four", 4000)}
                                       << -43.0 << 0.01 << QStringList{"four"} << 0;
    QTest::newRow("none near") << QList<TrackFileSummaryInformation>{trackNorth("six", 6000)} << -43.0 << 0.01
                               << QStringList{} << -1;
    // Without a usable position the current choice ("kept", 0) stays.
    QTest::newRow("no position") << nearAndDefault << qQNaN() << 0.01 << QStringList{"kept"} << 0;
    // A position that varies by more than a degree cannot be trusted to name a place, so the
    // earlier choice is kept like for a missing position.
    QTest::newRow("spread above a degree") << nearAndDefault << -43.0 << 1.5 << QStringList{"kept"} << 0;
}

// chooseTrack is static and works on the summaries alone, so the made-up file paths are not a
// problem.
void TestLogDataModel::trackChoice()
{
    QFETCH(QList<TrackFileSummaryInformation>, available);
    QFETCH(double, latitude);
    QFETCH(double, spread);
    // An existing choice with a name that none of the rows offers, so it can be told whether it
    // was kept or replaced.
    const LogDataModel::TrackChoice current{{trackNorth("kept", 0)}, 0};
    const LogDataModel::TrackChoice choice = LogDataModel::chooseTrack(available, TrackCoordinate(172.0, 0, latitude),
                                                                       spread, current);
    QTEST(trackNames(choice.shortList), "shortList");
    QTEST(choice.index, "index");
}

// Follows a track file from the folder through short list and selection to the milestone generator
// and a clone, after a first log without GPS data.
void TestLogDataModel::trackOfALog()
{
    // A track file about the log's GPS path, in the tracks folder of the test's own home.
    QVERIFY(QDir().mkpath(writableTracksFolder()));
    QJsonArray outline;
    // Corners of a square with sides of 0.001 degrees, starting in the south-west. GeoJSON puts
    // the longitude first.
    for (const auto &[east, north] : QList<std::pair<double, double>>{{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}})
        outline.append(QJsonArray{172.0 + east, -43.0 + north});
    QJsonObject feature{{"type", "Feature"},
                        {"properties", QJsonObject{{"name", "trackouter"}}},
                        {"geometry", QJsonObject{{"type", "LineString"}, {"coordinates", outline}}}};
    QJsonObject collection{{"type", "FeatureCollection"}, {"name", "Square"}, {"features", QJsonArray{feature}}};
    {
        QFile file(writableTracksFolder() + QStringLiteral("/square.geojson"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(collection).toJson());
    }
    // The file has been closed by the end of the block. The cached track list is dropped so that
    // the models made from here on find it.
    invalidateTrackFileCache();

    // Without a car path the empty choice is announced.
    {
        // The track is available to this model too, but the log has no position to choose it by.
        Fixture plain;
        QSignalSpy shortList(plain.model.get(), &LogDataModel::trackMapSelectionShortlistRevised);
        QSignalSpy track(plain.model.get(), &LogDataModel::trackMapInformationChanged);
        plain.open();
        QCOMPARE(shortList.size(), 1);
        QVERIFY(shortList.at(0).at(0).value<QList<TrackFileSummaryInformation>>().isEmpty());
        QCOMPARE(plain.model->trackMapShortListIndex(), -1);
        QVERIFY(!track.isEmpty());
        QCOMPARE(plain.model->trackMapInformation(), TrackMapInformation());
    }

    // Round the square at 10 Hz.
    QList<LogSample> gps;
    // Fifty samples make one round, so the path goes round twice in 10 s. With a radius of 0.0004
    // degrees about the centre of the square it stays inside the outline.
    for (int i = 0; i < 100; ++i) {
        const double a = 2 * M_PI * i / 50.0;
        const quint64 t = quint64(kStart) + quint64(i) * 100000;
        // Uses the default GPS channel ids, so the log needs no channel names in its header.
        gps.append({t, 8101, 172.0005 + 0.0004 * std::cos(a)});
        gps.append({t, 8100, -42.9995 + 0.0004 * std::sin(a)});
        gps.append({t, 8103, 10.0});
        gps.append({t, 8102, 0.0});
    }
    Fixture f(kStart, nullptr, gps);
    // The list of tracks is there before a log is opened; opening only chooses from it.
    QVERIFY(trackNames(f.model->availableTracks()).contains(QStringLiteral("Square")));
    QSignalSpy shortList(f.model.get(), &LogDataModel::trackMapSelectionShortlistRevised);
    f.open();
    QVERIFY(!shortList.isEmpty());
    QCOMPARE(trackNames(f.model->trackMapShortList()), QStringList{QStringLiteral("Square")});
    QCOMPARE(f.model->trackMapShortListIndex(), 0);
    QCOMPARE(f.model->trackMapInformation().name, QStringLiteral("Square"));
    // The generator needs the same track as the model, since laps are found with it.
    QCOMPARE(f.model->raceMilestoneGenerator()->trackMapInformation(), f.model->trackMapInformation());

    // A pick outside the short list clears the track and keeps the index as given.
    QSignalSpy track(f.model.get(), &LogDataModel::trackMapInformationChanged);
    QSignalSpy index(f.model.get(), &LogDataModel::trackMapShortListIndexChanged);
    f.model->pickFinalTrackMapFromTrackMapShortList(5);
    QCOMPARE(track.size(), 1);
    QCOMPARE(f.model->trackMapInformation(), TrackMapInformation());
    // The index is stored as given and no index signal is sent; the cleared track is what
    // listeners are told about.
    QCOMPARE(f.model->trackMapShortListIndex(), 5);
    QCOMPARE(index.size(), 0);
    f.model->pickFinalTrackMapFromTrackMapShortList(0);
    QCOMPARE(f.model->trackMapInformation().name, QStringLiteral("Square"));

    // A clone takes the choice over.
    LogDataModel clone(nullptr, &f.registry, &f.evaluator);
    QVERIFY(clone.cloneSessionFrom(f.model.get()));
    QCOMPARE(clone.trackMapInformation(), f.model->trackMapInformation());
    QCOMPARE(clone.trackMapShortListIndex(), 0);
    // The clone has its own generator, which has to be connected to the borrowed log.
    QCOMPARE(clone.raceMilestoneGenerator()->logFile(), f.model->logFile());
}

// Runs the tests with a QCoreApplication and no display. The moc file is included because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLogDataModel)
#include "tst_logdatamodel.moc"
