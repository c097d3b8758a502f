/*
 * Checks that the analysis types can travel through Qt's meta-type system under their registered
 * names. One table pairs a Receiver slot, a type name and a sample value; two tests walk it, one
 * copying the value through a QVariant and the other sending it through a queued call, so both
 * need samples that compare equal to their copies. Registration runs once before the tests and has
 * to precede the name lookups. Further tests send signals from a worker thread and pin down how
 * NaN affects equality, how MonotonicDouble handles its stamps and how a milestone is written to
 * QDebug.
 */
#include "analysistypes.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <cmath>

namespace {

// A default LapSummary holds NaN and so differs even from itself. The sample must therefore
// replace such defaults with real numbers, or the rows that use it could not compare equal to
// their copies.
LapSummary sampleLap()
{
    LapSummary lap;
    lap.id = {QStringLiteral("/logs/a.kalog"), 2};
    lap.name = QStringLiteral("Lap 2");
    lap.offsetX = 1.5;
    lap.annotation = QStringLiteral("wet");
    lap.minimumOffsetX = -3;
    lap.maximumOffsetX = 3;
    lap.time = 83.4567;
    lap.startTimeUs = 12000000;
    lap.startDistance = 850.25;
    lap.reference = true;
    lap.best = true;
    lap.overlayIndex = 1;
    lap.outLap = true;
    return lap;
}

LogFileSummary sampleSummary()
{
    LogFileSummary summary;
    summary.fileIdentifier = {QStringLiteral("/logs/a.kalog"), -1};
    summary.fileName = QStringLiteral("a.kalog");
    summary.pathAndFileName = QStringLiteral("/logs/a.kalog");
    summary.laps = {sampleLap(), sampleLap()};
    // The second lap gets another name so that the two entries differ and a copy that mixed up or
    // repeated laps would be noticed.
    summary.laps[1].name = QStringLiteral("In");
    return summary;
}

CursorInformation sampleCursor()
{
    CursorInformation cursor;
    cursor.lapElapsedTime = 4000000;
    cursor.lapElapsedDistance = 120;
    cursor.lapLabel = QStringLiteral("Lap 3");
    cursor.sectorElapsedTime = 1000;
    cursor.sectorElapsedDistance = 7;
    cursor.sectorLabel = QStringLiteral("Sector 1");
    cursor.offsetTime = 5;
    cursor.offsetDistance = 6;
    cursor.position = 7;
    cursor.logTime = 8;
    cursor.logDistance = 9;
    // Two channels have values but just one has a difference, so the two containers cannot be
    // mistaken for each other in a copy.
    cursor.values = {{KavoriId(0x01020304), 1.25}, {KavoriId(0x05060708), -2.0}};
    cursor.differences = {{KavoriId(0x01020304), 0.5}};
    cursor.previousSampleX = 6.5;
    cursor.nextSampleX = 7.5;
    cursor.positionsSwapped = true;
    return cursor;
}

TrackSector sampleSector(const QString &name)
{
    TrackSector sector;
    sector.name = name;
    sector.firstPoint = {8.5, 200, 47.1};
    sector.lastPoint = {8.6, 202, 47.2};
    sector.midPoint = {8.55, 201, 47.15};
    // Only a sector called "start" is flagged, so the name passed in decides this field as well.
    sector.isStart = name == QLatin1String("start");
    return sector;
}

// Times are large whole numbers that the debug form prints divided by a million: 1500000 becomes
// 1.5 there. The end minus the start equals the duration, 91500000 - 1500000 = 90000000.
RaceMilestoneInformation sampleMilestone()
{
    RaceMilestoneInformation m;
    m.type = MilestoneType::lapStart;
    m.lapType = MilestoneLapType::out;
    m.lapIndex = 1;
    m.groupType = SectorGroupType::trackExtremeties;
    m.groupID = -1;
    m.groupIndex = 0;
    m.startX = 1500000;
    m.endX = 91500000;
    m.startTime = 1500000;
    m.endTime = 91500000;
    m.duration = 90000000;
    m.startDistance = 0;
    m.endDistance = 2500.5;
    return m;
}

CarPathSpatialCoordinates samplePath()
{
    return {{47.1, 8.5, 400, 90}, {47.2, 8.6, 401.5, 92.25}};
}

} // namespace

// One slot per registered name, each spelled with that name, so a queued call by name has to
// resolve the name to the type and copy the value through the meta-type system.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Holds the argument of the latest slot call. It stays an invalid QVariant until a slot has
    // run, which is how the queued test sees that nothing was delivered early.
    QVariant last;

public slots:
    void logXValue(LogXValue v) { last = QVariant::fromValue(v); }
    void lapIdentifier(const LapIdentifier &v) { last = QVariant::fromValue(v); }
    void fileIdentifier(const FileIdentifier &v) { last = QVariant::fromValue(v); }
    void lapIDToInt(const LapIDToInt &v) { last = QVariant::fromValue(v); }
    void lapIdSet(const QSet<LapIdentifier> &v) { last = QVariant::fromValue(v); }
    void lapSummary(const LapSummary &v) { last = QVariant::fromValue(v); }
    void logFileSummary(const LogFileSummary &v) { last = QVariant::fromValue(v); }
    void logFileSummaries(const QVector<LogFileSummary> &v) { last = QVariant::fromValue(v); }
    void cursorInformation(const CursorInformation &v) { last = QVariant::fromValue(v); }
    void cursors(const QVector<CursorInformation> &v) { last = QVariant::fromValue(v); }
    void cursorValuesByLap(const ChannelIDToLapIDToMultipleCursorsLogYValues &v) { last = QVariant::fromValue(v); }
    void cursorValuesBySection(const ChannelIDToMultipleLapLogMultipleCursorYValues &v)
    {
        last = QVariant::fromValue(v);
    }
    void previewsBySection(const ChannelIDToMultipleSharedBars &v) { last = QVariant::fromValue(v); }
    void previewsByLap(const ChannelIDToLapIDBars &v) { last = QVariant::fromValue(v); }
    void simpleResults(const ChannelIDToSimpleResults &v) { last = QVariant::fromValue(v); }
    void distanceTimePairs(const QList<DistanceTimePair> &v) { last = QVariant::fromValue(v); }
    void monotonicDouble(const MonotonicDouble &v) { last = QVariant::fromValue(v); }
    void monotonicValue(MonotonicDouble::Value v) { last = QVariant::fromValue(v); }
    void circuitOrDragMode(CircuitOrDragMode v) { last = QVariant::fromValue(v); }
    void sectorGroups(const QVector<SectorGroup> &v) { last = QVariant::fromValue(v); }
    void trackSectors(const QVector<TrackSector> &v) { last = QVariant::fromValue(v); }
    void raceMilestones(const QVector<RaceMilestoneInformation> &v) { last = QVariant::fromValue(v); }
    void carPathCoordinate(const CarPathCoordinate &v) { last = QVariant::fromValue(v); }
    void temporal(const CarPathTemporalCoordinates &v) { last = QVariant::fromValue(v); }
    void spatial(const CarPathSpatialCoordinates &v) { last = QVariant::fromValue(v); }
    void lapIndexTemporal(const LapIndexToCarPathTemporalCoordinates &v) { last = QVariant::fromValue(v); }
    void lapIndexSpatial(const LapIndexToCarPathSpatialCoordinates &v) { last = QVariant::fromValue(v); }
    void lapIdTemporal(const LapIDToCarPathTemporalCoordinates &v) { last = QVariant::fromValue(v); }
    void lapIdSpatial(const LapIDToCarPathSpatialCoordinates &v) { last = QVariant::fromValue(v); }
};

// Qt Test runs the private slots as tests, except for initTestCase and those ending in _data. A
// _data slot fills the table for the test of the same name and is called before it.
class TestAnalysisTypes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test, so the names are known by the time a test looks
    // one up.
    void initTestCase() { registerAnalysisTypes(); }
    // No test has the matching name, so this table is not run by itself; the _data slots of the
    // two tests below call it to share the rows.
    void registeredValues_data();
    void namesResolveToTheirTypes();
    void variantRoundTrip_data() { registeredValues_data(); }
    void variantRoundTrip();
    void queuedCallByName_data() { registeredValues_data(); }
    void queuedCallByName();
    void queuedSignalAcrossThreads();
    void nanMakesRecordsUnequal();
    void monotonicDoubleStamps();
    void milestoneDebugForm_data();
    void milestoneDebugForm();
};

// Adding a type takes a row here and a Receiver slot whose name is the row's first entry. The
// value must not contain NaN, since both tests end by comparing it with a copy.
void TestAnalysisTypes::registeredValues_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QByteArray>("typeName");
    QTest::addColumn<QVariant>("value");

    const LapIdentifier lap{QStringLiteral("/logs/a.kalog"), 3};
    const KavoriId channel(0x01020304);
    const SharedBars bars = std::make_shared<QList<LogBar>>(QList<LogBar>{LogBar(), LogBar()});
    // The type name doubles as the row's tag, so a failure report names the type concerned.
    const auto row = [](const char *slot, const char *typeName, const QVariant &value) {
        QTest::newRow(typeName) << QByteArray(slot) << QByteArray(typeName) << value;
    };

    row("logXValue", "LogXValue", QVariant::fromValue(LogXValue(1234.5)));
    row("lapIdentifier", "LapIdentifier", QVariant::fromValue(lap));
    // A file uses the same pair as a lap, with the path first and -1 where a lap has its index.
    row("fileIdentifier", "FileIdentifier", QVariant::fromValue(FileIdentifier{lap.first, -1}));
    // Both keys share the path and differ only in the index, 3 and 4, so the map keeps two entries
    // only if the index takes part in the key.
    row("lapIDToInt", "LapIDToInt", QVariant::fromValue(LapIDToInt{{lap, 0}, {{lap.first, 4}, 2}}));
    row("lapIdSet", "QSet<LapIdentifier>", QVariant::fromValue(QSet<LapIdentifier>{lap, {QStringLiteral("b"), 1}}));
    row("lapSummary", "LapSummary", QVariant::fromValue(sampleLap()));
    row("logFileSummary", "LogFileSummary", QVariant::fromValue(sampleSummary()));
    // In Qt 6 QVector is an alias of QList, so a name spelled with QVector has to resolve to the
    // type of the QList value given here.
    row("logFileSummaries", "QVector<LogFileSummary>", QVariant::fromValue(QList<LogFileSummary>{sampleSummary()}));
    row("cursorInformation", "CursorInformation", QVariant::fromValue(sampleCursor()));
    // The default-made second cursor can be used because its fields do not start as NaN; a default
    // LapSummary in its place would make the row fail.
    row("cursors", "QVector<CursorInformation>",
        QVariant::fromValue(QList<CursorInformation>{sampleCursor(), CursorInformation()}));
    row("cursorValuesByLap", "ChannelIDToLapIDToMultipleCursorsLogYValues",
        QVariant::fromValue(ChannelIDToLapIDToMultipleCursorsLogYValues{{channel, {{lap, {1.0, 2.0}}}}}));
    // The inner keys skip from 0 to 2 and their lists have different lengths, so a copy that
    // renumbered the entries or evened out the lists would not compare equal.
    row("cursorValuesBySection", "ChannelIDToMultipleLapLogMultipleCursorYValues",
        QVariant::fromValue(ChannelIDToMultipleLapLogMultipleCursorYValues{{channel, {{0, {1.0}}, {2, {3.0, 4.0}}}}}));
    row("previewsBySection", "ChannelIDToMultipleSharedBars",
        QVariant::fromValue(ChannelIDToMultipleSharedBars{{channel, {{1, bars}}}}));
    row("previewsByLap", "ChannelIDToLapIDBars", QVariant::fromValue(ChannelIDToLapIDBars{{channel, {{lap, bars}}}}));
    row("simpleResults", "ChannelIDToSimpleResults",
        QVariant::fromValue(ChannelIDToSimpleResults{{channel, {{0, 1}, {1000, 2.5}}}}));
    row("distanceTimePairs", "QList<DistanceTimePair>",
        QVariant::fromValue(QList<DistanceTimePair>{{0, 0}, {12.5, 1000000}}));
    row("monotonicDouble", "MonotonicDouble", QVariant::fromValue(MonotonicDouble(3.25, 987654321)));
    row("monotonicValue", "MonotonicDouble::Value", QVariant::fromValue(MonotonicDouble::Value(-7.5)));
    row("circuitOrDragMode", "LogsDataModel::CircuitOrDragMode", QVariant::fromValue(CircuitOrDrag::ForcedDrag));
    // Two groups of different type and size, one with two sectors and one with a single start
    // sector, exercise the nested lists inside the group.
    row("sectorGroups", "QVector<SectorGroup>",
        QVariant::fromValue(
            QList<SectorGroup>{{SectorGroupType::sectors,
                                -1,
                                {sampleSector(QStringLiteral("sector1")), sampleSector(QStringLiteral("sector2"))}},
                               {SectorGroupType::trackExtremeties, -1, {sampleSector(QStringLiteral("start"))}}}));
    row("trackSectors", "QVector<TrackSector>",
        QVariant::fromValue(QList<TrackSector>{sampleSector(QStringLiteral("c1"))}));
    row("raceMilestones", "QVector<RaceMilestoneInformation>",
        QVariant::fromValue(QList<RaceMilestoneInformation>{sampleMilestone()}));
    row("carPathCoordinate", "CarPathCoordinate", QVariant::fromValue(samplePath().first()));
    row("temporal", "CarPathTemporalCoordinates", QVariant::fromValue(CarPathTemporalCoordinates{0, 50000, 100000}));
    row("spatial", "CarPathSpatialCoordinates", QVariant::fromValue(samplePath()));
    row("lapIndexTemporal", "LapIndexToCarPathTemporalCoordinates",
        QVariant::fromValue(LapIndexToCarPathTemporalCoordinates{{0, {1, 2}}, {1, {3}}}));
    row("lapIndexSpatial", "LapIndexToCarPathSpatialCoordinates",
        QVariant::fromValue(LapIndexToCarPathSpatialCoordinates{{0, samplePath()}}));
    row("lapIdTemporal", "LapIDToCarPathTemporalCoordinates",
        QVariant::fromValue(LapIDToCarPathTemporalCoordinates{{lap, {1, 2}}}));
    row("lapIdSpatial", "LapIDToCarPathSpatialCoordinates",
        QVariant::fromValue(LapIDToCarPathSpatialCoordinates{{lap, samplePath()}}));
}

void TestAnalysisTypes::namesResolveToTheirTypes()
{
    // Names that are specified as aliases of one another resolve to one type.
    QCOMPARE(QMetaType::fromName("LapIdentifier"), QMetaType::fromName("FileIdentifier"));
    // LogXValue is a plain double to the meta-type system, so a variant made from either is of the
    // same type.
    QCOMPARE(QMetaType::fromName("LogXValue"), QMetaType::fromType<double>());
    QVERIFY(QMetaType::fromName("QSet<QString>") != QMetaType::fromName("QSet<LapIdentifier>"));
    QCOMPARE(QMetaType::fromName("CarPathTemporalCoordinates"), QMetaType::fromType<QList<double>>());
    QCOMPARE(QMetaType::fromName("LogsDataModel::CircuitOrDragMode"), QMetaType::fromType<CircuitOrDragMode>());
    // The enumeration flag shows that the mode is registered as an enum and not as a bare integer
    // or an opaque class.
    QVERIFY(QMetaType::fromType<CircuitOrDragMode>().flags().testFlag(QMetaType::IsEnumeration));
}

void TestAnalysisTypes::variantRoundTrip()
{
    QFETCH(QByteArray, typeName);
    QFETCH(QVariant, value);

    // The lookup uses the name alone, as a queued call by name does; an unregistered name gives an
    // invalid type, and the message then shows which one.
    const QMetaType type = QMetaType::fromName(typeName);
    QVERIFY2(type.isValid(), typeName.constData());
    // A name could be registered for the wrong type. This has to be checked before the copy below,
    // which reads the value's memory as being of the looked-up type.
    QCOMPARE(type, value.metaType());
    // A copy made through the name alone compares equal, so the type's equality is registered too.
    const QVariant copy(type, value.constData());
    QCOMPARE(copy, value);
}

// Sends a value to the receiver's slot with nothing but strings and a raw pointer. Qt has to find
// the type by its name to copy the argument into the posted event, so a missing registration makes
// the call fail.
void TestAnalysisTypes::queuedCallByName()
{
    QFETCH(QByteArray, slot);
    QFETCH(QByteArray, typeName);
    QFETCH(QVariant, value);

    Receiver receiver;
    QVERIFY(QMetaObject::invokeMethod(&receiver, slot.constData(), Qt::QueuedConnection,
                                      QGenericArgument(typeName.constData(), value.constData())));
    QVERIFY(!receiver.last.isValid()); // really queued: nothing arrived yet
    // No event loop runs inside a test function, so the posted call is delivered by hand, and only
    // the calls meant for this receiver.
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    QCOMPARE(receiver.last, value);
}

// A worker-thread sender hands the car path to the GUI thread as the analysis models do.
class CarPathSender : public QObject
{
    Q_OBJECT
signals:
    void carPathCoordinatesChanged(CarPathTemporalCoordinates temporal, CarPathSpatialCoordinates spatial);
    void lapPathsChanged(LapIDToCarPathTemporalCoordinates temporal, LapIDToCarPathSpatialCoordinates spatial);
};

// The sender lives in the worker thread and the test object in the main one. A connection of the
// default type is then queued when the signal is emitted, so the arguments are copied and the
// lambdas run in the thread of the test object.
void TestAnalysisTypes::queuedSignalAcrossThreads()
{
    CarPathSender sender;
    QThread worker;
    sender.moveToThread(&worker);
    worker.start();

    CarPathTemporalCoordinates gotTemporal;
    CarPathSpatialCoordinates gotSpatial;
    LapIDToCarPathSpatialCoordinates gotLapSpatial;
    // Stays null if the lambda never runs, in which case the thread comparison at the end fails.
    QThread *deliveredOn = nullptr;
    // Passing this as the context object is what binds the lambda to the main thread; a connection
    // without it would run the lambda in the worker, straight from the emit.
    connect(&sender, &CarPathSender::carPathCoordinatesChanged, this,
            [&](CarPathTemporalCoordinates t, CarPathSpatialCoordinates s) {
                gotTemporal = t;
                gotSpatial = s;
                deliveredOn = QThread::currentThread();
            });
    connect(&sender, &CarPathSender::lapPathsChanged, this,
            [&](LapIDToCarPathTemporalCoordinates, LapIDToCarPathSpatialCoordinates s) { gotLapSpatial = s; });

    const LapIdentifier lap{QStringLiteral("/logs/a.kalog"), 0};
    // The lambda runs in the worker, and the blocking connection holds this thread until it has
    // returned. By then both signals have been posted, and the locals captured by reference have
    // stayed alive throughout.
    QMetaObject::invokeMethod(
        &sender,
        [&] {
            emit sender.carPathCoordinatesChanged({1, 2}, samplePath());
            emit sender.lapPathsChanged({{lap, {1, 2}}}, {{lap, samplePath()}});
        },
        Qt::BlockingQueuedConnection);
    // The thread must have finished before its QThread object is destroyed at the end of the
    // scope, so it is told to quit and then waited for.
    worker.quit();
    worker.wait();
    // Both deliveries are still pending in this thread's queue, and the results are empty until
    // they are sent here.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(gotTemporal, (CarPathTemporalCoordinates{1, 2}));
    QCOMPARE(gotSpatial, samplePath());
    QCOMPARE(gotLapSpatial.value(lap), samplePath());
}

// Shows which records start out with NaN and what that does to equality. NaN compares unequal to
// everything, itself included, and the records pass this on, as does a summary holding such a lap.
void TestAnalysisTypes::nanMakesRecordsUnequal()
{
    // Defaults hold NaN where the value is unknown, so a fresh record differs even from itself:
    // a setter given one always announces it.
    const RaceMilestoneInformation milestone;
    QVERIFY(milestone != milestone);
    const LapSummary lap;
    QVERIFY(lap != lap);
    QVERIFY(TrackSector() != TrackSector());

    LogFileSummary empty;
    // With no laps there is no NaN to compare, so two empty summaries are equal.
    QCOMPARE(empty, LogFileSummary());
    // Built apart, as a new report is: lists sharing their data compare equal without a look.
    LogFileSummary withLap;
    withLap.laps.append(LapSummary());
    LogFileSummary sameLap;
    sameLap.laps.append(LapSummary());
    QVERIFY(withLap != sameLap);

    QCOMPARE(sampleMilestone(), sampleMilestone());
    // A cursor is the exception among the defaults: its position starts at 0 and two fresh ones
    // are equal.
    QCOMPARE(CursorInformation(), CursorInformation());
    QCOMPARE(CursorInformation().position, 0.0);
}

// Follows one object through a series of updates, so each step depends on the value and stamp left
// by the one before. The result of set and updateIfNewer tells whether the value changed, not
// whether the stamp did.
void TestAnalysisTypes::monotonicDoubleStamps()
{
    MonotonicDouble held;
    QVERIFY(std::isnan(held.value()));

    QVERIFY(held.set(1.0, 100));
    QCOMPARE(held.stamp(), 100);
    QVERIFY(!held.set(1.0, 200)); // unchanged value keeps its stamp
    QCOMPARE(held.stamp(), 100);
    QVERIFY(held.set(std::nan(""), 300));
    QVERIFY(held.set(std::nan(""), 400)); // NaN always differs
    QCOMPARE(held.stamp(), 400);

    // Replaces the value, NaN until now, by 5 and leaves the stamp at 400, which the comparisons
    // below build on.
    held.setValueOnly(5.0);
    QCOMPARE(held.stamp(), 400);

    QVERIFY(!held.updateIfNewer(MonotonicDouble(9.0, 399))); // an older answer is ignored
    QVERIFY(!held.updateIfNewer(MonotonicDouble(9.0, 400))); // so is one of the same stamp
    QCOMPARE(held.value(), 5.0);
    // Stamp 401 is newer than 400 and is taken over, yet the result is false because the value was
    // 5 already.
    QVERIFY(!held.updateIfNewer(MonotonicDouble(5.0, 401))); // newer, same value: stored, unchanged
    QCOMPARE(held.stamp(), 401);
    QVERIFY(held.updateIfNewer(MonotonicDouble(6.0, 402)));
    QCOMPARE(double(held), 6.0);

    const MonotonicDouble::Stamp before = MonotonicDouble::now();
    MonotonicDouble fresh;
    // Without an explicit stamp, set supplies one itself, which must not be older than a now()
    // read just before.
    fresh.set(2.0);
    QVERIFY(fresh.stamp() >= before);
}

// Expected texts are compared character by character, so the order of the fields, the names of the
// enumerators and the number format are all fixed here.
void TestAnalysisTypes::milestoneDebugForm_data()
{
    QTest::addColumn<RaceMilestoneInformation>("milestone");
    QTest::addColumn<QString>("expected");

    // Times are printed divided by a million, 91500000 as 91.5, while startX and endX are printed
    // as stored and in full. QDebug's usual six digits would give 1.5e+06 for startX. The duration
    // does not appear in the text.
    QTest::newRow("lap") << sampleMilestone()
                         << QStringLiteral(
                                "(type=lapStart lapType=out lapIndex=1 groupType=trackExtremeties groupID=-1 "
                                "groupIndex=0 startX=1500000 endX=91500000 startTime=1.5 endTime=91.5 "
                                "startDistance=0 endDistance=2500.5)");
    // Only the two types are set, so the rest of the text shows the defaults. A type without a
    // printed name appears as "unknown" with its number: 4 for distanceMarker, 9 for the group
    // type.
    RaceMilestoneInformation marker;
    marker.type = MilestoneType::distanceMarker;
    marker.groupType = 9;
    QTest::newRow("defaults and unknowns")
        << marker
        << QStringLiteral("(type=unknown (4) lapType=normal lapIndex=-1 groupType=unknown (9) groupID=-1 "
                          "groupIndex=-1 startX=nan endX=nan startTime=nan endTime=nan startDistance=nan "
                          "endDistance=nan)");
    // A negative or very large number must still print properly: -2.5 stays as it is, and the end
    // time 1e30 divided by a million gives 1e+24.
    RaceMilestoneInformation negative = sampleMilestone();
    negative.startX = -2.5;
    negative.endTime = 1e30;
    QTest::newRow("outside the unsigned range")
        << negative
        << QStringLiteral("(type=lapStart lapType=out lapIndex=1 groupType=trackExtremeties groupID=-1 "
                          "groupIndex=0 startX=-2.5 endX=91500000 startTime=1.5 endTime=1e+24 "
                          "startDistance=0 endDistance=2500.5)");
}

void TestAnalysisTypes::milestoneDebugForm()
{
    QFETCH(RaceMilestoneInformation, milestone);
    QFETCH(QString, expected);

    QString text;
    // With nospace() QDebug adds no blanks of its own between the values, so the spaces in the
    // text are those the operator writes.
    QDebug(&text).nospace() << milestone;
    QCOMPARE(text, expected);
}

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAnalysisTypes)
#include "tst_analysistypes.moc"
