// The open logs model's tools: channel overlays and notes, the reference-log export, the lap
// matrix's bars, the drag-race tools and the track maps.

#include "analysisfixtures.h"
#include "logchannelregistry.h"
#include "logdatamodel.h"
#include "logfileoverlay.h"
#include "loglapaggregator.h"
#include "logsdatamodel.h"
#include "manualtime.h"
#include "pellarismathsevaluator.h"
#include "racemilestonegenerator.h"
#include "testlogreaders.h"
#include "trackfixtures.h"
#include "tracklibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr quint32 kFast = 0x100; // 100 Hz, values 0..49 over and over
constexpr quint32 kSlow = 0x101; // 1 Hz
constexpr quint32 kSpeed = 0x102; // km/h
constexpr quint32 kTrigger = 0x103;
// Log time is in microseconds and the first sample stands at 1 s, not at 0. A moment in a log is
// therefore kStart plus the time since its start, while exported rows count from 0.
constexpr quint64 kStart = 1'000'000;
// Stands for "no value" in the tables below. Since NaN never equals itself under ==, the tests ask
// std::isnan where it matters.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts samples of several channels into one time order. The sort is stable, so samples of the same
// moment keep the order they were appended in: at 4 s the kFast sample comes first, then kSlow,
// then the beacon.
QList<LogSample> sorted(QList<LogSample> samples)
{
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LogSample &a, const LogSample &b) { return a.time < b.time; });
    return samples;
}

// Ten seconds of the two channels; with `laps`, beacons at 4 s and 7 s make the sections "Out",
// "Lap 1" and "In".
QList<LogSample> tenSeconds(bool laps, const QList<LogSample> &extra = {})
{
    // 1001 samples 10 ms apart span 0 to 10 s inclusive, so the last one stands at 11 s of log
    // time. The value is 0 at every half second and peaks at 49, which the overlay and lap matrix
    // tests count on.
    QList<LogSample> samples = channelSamples(kFast, 1001, kStart, 10'000, [](int i) { return double(i % 50); });
    // One sample a second with values 0, 100, ... 1000. The sample at 4 s is number 3 and so reads
    // 300.
    samples += channelSamples(kSlow, 11, kStart, 1'000'000, [](int i) { return 100.0 * i; });
    if (laps) {
        // The offsets are from kStart: 1 s + 3 s gives the beacon at 4 s and 1 s + 6 s the one at
        // 7 s. They coincide with samples of both channels, so a section's first and last points
        // fall exactly on its borders.
        samples.append({kStart + 3'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
        samples.append({kStart + 6'000'000, RaceMilestoneGenerator::kLapBeaconChannel, 1});
    }
    return sorted(samples + extra);
}

// The model over a registry that knows kFast as "Boost" in kPa with 15 places and kSlow with -1,
// with throttle timers that run out only when a test fires them.
struct Fixture
{
    // Members are destroyed in reverse order, and the order here matters: the model goes first,
    // while the clock, evaluator and registry it was given still exist, and the folder with the
    // logs goes last. The registry must also stand before the evaluator, which takes its address.
    QTemporaryDir dir;
    LogChannelRegistry registry;
    PellarisMathsEvaluator evaluator{nullptr, &registry};
    ManualClock clock;
    // Plain pointers to timers handed over to the model's side through the factory below. They are
    // not owned here and must not be used once the model is gone.
    ManualTimer *intervalTimer = nullptr;
    ManualTimer *cursorTimer = nullptr;
    std::unique_ptr<LogsDataModel> model;

    Fixture()
    {
        LogChannelDatabaseSnapshot snapshot;
        ChannelProperties boost;
        boost.name = QStringLiteral("Boost");
        boost.units = QStringLiteral("kPa");
        // More places than the CSV export writes, so the export test can see the upper limit at
        // work. The -1 of the slow channel below does the same for the lower one.
        boost.decPlaces = 15;
        ChannelProperties slow;
        slow.name = QStringLiteral("Slow");
        slow.decPlaces = -1;
        snapshot.channelProperties.insert(KavoriId(kFast), boost);
        snapshot.channelProperties.insert(KavoriId(kSlow), slow);
        snapshot.databaseIds = {KavoriId(kFast), KavoriId(kSlow)};
        registry.applyChannelDatabaseSnapshot(snapshot);

        QList<ManualTimer *> timers;
        // The factory notes each timer as it hands it out. The list is a local captured by
        // reference, so both timers have to be created while the model's constructor runs.
        model = std::make_unique<LogsDataModel>(nullptr, &registry, &evaluator, clock, [&timers] {
            auto timer = std::make_unique<ManualTimer>();
            timers.append(timer.get());
            return timer;
        });
        // The timers are told apart only by the order in which the model asks for them: interval
        // first, cursor second. If that order changes in the model, these two lines must change
        // with it.
        intervalTimer = timers.at(0);
        cursorTimer = timers.at(1);
    }

    // Writes a log without opening it, so that a test can put a side file next to it before the
    // model reads either.
    QString write(const QString &name, const QList<LogSample> &samples) const
    {
        return writeTestLog(dir, samples, name);
    }
    // Writes and opens in one step. The returned path is the key for log(), for lap identifiers
    // and for the overlay calls.
    QString open(const QString &name, const QList<LogSample> &samples) const
    {
        const QString path = write(name, samples);
        model->openFile(path);
        return path;
    }
    // Finds an open log by its path, with -1 as the second half of the identifier. It returns
    // nullptr for a log that is not open, so tests that are unsure check the result first.
    LogLapAggregator *log(const QString &path) const
    {
        return model->openLogs().value(FileIdentifier(path, -1), nullptr);
    }
    // Reads a lap's offset from the public summaries rather than from the log itself. Only the
    // path half of the file identifier is compared. A file without a summary gives NaN, which
    // cannot pass for one of the finite offsets the tests expect.
    double offsetOf(const LapIdentifier &lap) const
    {
        for (const LogFileSummary &summary : model->fileSummaries())
            if (summary.fileIdentifier.first == lap.first)
                return summary.laps.value(lap.second).offsetX;
        return kNaN;
    }
    // Runs out both throttles, interval first, as the event loop would.
    void settle() const
    {
        intervalTimer->fire();
        cursorTimer->fire();
    }
};

// A file that cannot be opened reads as empty, the same as an empty file, so callers compare with
// content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the highest y over the channel's bars in all laps. Without any point the result is minus
// infinity, so a missing preview fails the comparison instead of looking like a value of 0.
double largestPreviewValue(const ChannelIDToLapIDBars &previews, KavoriId channel)
{
    double largest = -std::numeric_limits<double>::infinity();
    for (const SharedBars &bars : previews.value(channel))
        for (const QPointF &point : pointsOf(bars))
            largest = std::max(largest, point.y());
    return largest;
}

} // namespace

// Qt Test runs initTestCase once before the others. A slot whose name ends in _data fills the
// table for the test of the same name, which then runs once per row, each time with a fresh
// Fixture.
class TestLogsDataModelTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void snapshotResolvesTheLog_data();
    void snapshotResolvesTheLog();
    void snapshotContent();
    void overlayEdits_data();
    void overlayEdits();
    void notesAndAFailedSave();

    void exportReferenceLog_data();
    void exportReferenceLog();
    void exportOverTheOpenLog();

    void lapMatrixRange_data();
    void lapMatrixRange();
    void lapMatrixBars();

    void dragAtCursor_data();
    void dragAtCursor();
    void dragFromTheTriggerChannel();

    void trackMaps();
};

void TestLogsDataModelTools::initTestCase()
{
    // Static, so the folder lasts until the program ends and serves every test. What one test
    // leaves in it is seen by the next, which is why trackMaps removes its file again.
    static QTemporaryDir home;
    useOwnDataFolders(home);
    installTestLogReaders();
    LogsDataModel::registerTypes();
}

// ---- channel overlays and notes -------------------------------------------------------------------

void TestLogsDataModelTools::snapshotResolvesTheLog_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answered"); // relative to the fixture's folder; empty for none
    QTest::addColumn<bool>("found");

    const QString a = QStringLiteral("a.klo");
    const QString other = QStringLiteral("other.klo");
    // The null request is also a switch: the test then calls the slot without an argument instead
    // of passing an empty path.
    QTest::newRow("no log, no path") << false << QString() << QString() << false;
    QTest::newRow("no path: the reference log") << true << QString() << a << true;
    QTest::newRow("relative path") << true << a << a << true;
    // An unopened log still gets an answer with its full path, but with an empty snapshot. The two
    // columns are separate for this case.
    QTest::newRow("a path not open") << true << other << other << false;
    QTest::newRow("no log, a path") << false << a << a << false;
}

void TestLogsDataModelTools::snapshotResolvesTheLog()
{
    QFETCH(bool, open);
    QFETCH(QString, request);
    QFETCH(QString, answered);
    QFETCH(bool, found);
    Fixture f;
    if (open)
        f.open(QStringLiteral("a.klo"), tenSeconds(false));
    // The working folder is moved to the fixture's for the call alone, so that the relative
    // "a.klo" means the log there. It is put back before the results are checked, since the
    // fixture's folder disappears at the end of the row.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.dir.path()));
    QSignalSpy ready(f.model.get(), &LogsDataModel::channelOverlaySnapshotReady);
    // Calling by name with no argument also shows that the meta-object offers the slot without a
    // path.
    if (request.isNull())
        QVERIFY(QMetaObject::invokeMethod(f.model.get(), "requestChannelOverlaySnapshot"));
    else
        f.model->requestChannelOverlaySnapshot(request);
    QVERIFY(QDir::setCurrent(previous));

    // No event loop runs here, so the one reply must have been sent before the request returned,
    // even when no log was found.
    QCOMPARE(ready.size(), 1);
    // The reply names the absolute path, also when the request was relative or had no path at all.
    QCOMPARE(ready.at(0).at(0).toString(), answered.isEmpty() ? QString() : f.dir.filePath(answered));
    const QVariantMap snapshot = ready.at(0).at(1).toMap();
    QCOMPARE(snapshot.isEmpty(), !found);
    if (found)
        QCOMPARE(snapshot.keys(), (QStringList{"channels", "notes", "path"}));
}

void TestLogsDataModelTools::snapshotContent()
{
    Fixture f;
    const QString path = f.write(QStringLiteral("a.klo"), tenSeconds(false));
    // A side file written beforehand: channel 9 without a name, channel 10 with one.
    LogFileOverlay written;
    // The side file is saved before the log is opened, so the entries below reach the model from
    // disk and not through its own setters.
    QVERIFY(written.openForLog(path));
    written.setChannelOverlay(KavoriId(9), {2.0, 0.5, QString(), {}});
    written.setChannelOverlay(KavoriId(10), {1.0, -3.0, QStringLiteral("Ten"), {}});
    QVERIFY(written.saveLogFileOverlay());
    f.model->openFile(path);

    QSignalSpy ready(f.model.get(), &LogsDataModel::channelOverlaySnapshotReady);
    f.model->requestChannelOverlaySnapshot(path);
    QCOMPARE(ready.size(), 1);
    const QVariantMap snapshot = ready.at(0).at(1).toMap();
    QCOMPARE(snapshot.value("path").toString(), LogFileOverlay::overlayPathForLog(path));
    // Asked separately because value() of a missing key would give the same empty text as notes
    // that are there but empty.
    QVERIFY(snapshot.contains("notes"));
    QCOMPARE(snapshot.value("notes").toString(), QString());
    const QVariantMap channels = snapshot.value("channels").toMap();
    // The keys are the channel ids as text and sort as text, so "10" comes before "9".
    QCOMPARE(channels.keys(), (QStringList{"10", "9"}));
    QCOMPARE(channels.value("10").toMap(),
             (QVariantMap{{"scale", 1.0}, {"offset", -3.0}, {"name", QStringLiteral("Ten")}}));
    // The whole map is compared, so this also shows that a channel without a name gets no "name"
    // key, rather than an empty one.
    QCOMPARE(channels.value("9").toMap(), (QVariantMap{{"scale", 2.0}, {"offset", 0.5}}));

    // A log without any entry still says so with an empty map.
    const QString plain = f.open(QStringLiteral("b.klo"), tenSeconds(false));
    f.model->requestChannelOverlaySnapshot(plain);
    QCOMPARE(ready.size(), 2);
    const QVariantMap empty = ready.at(1).at(1).toMap();
    // As with the notes above, contains() tells an empty map from a missing one.
    QVERIFY(empty.contains("channels"));
    QVERIFY(empty.value("channels").toMap().isEmpty());
}

void TestLogsDataModelTools::overlayEdits_data()
{
    QTest::addColumn<KavoriId::Raw>("channel");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("recomputed");

    const double inf = std::numeric_limits<double>::infinity();
    // Every row starts from scale 2 and offset 1, which the test sets first. Only this row asks
    // for something new and valid; the other rows must leave those values in force.
    QTest::newRow("accepted") << KavoriId::Raw(kFast) << 3.0 << 2.0 << true;
    QTest::newRow("channel id 0") << KavoriId::Raw(0) << 3.0 << 2.0 << false;
    // Repeats the starting values exactly, so nothing is recomputed and no signal goes out.
    QTest::newRow("the same values") << KavoriId::Raw(kFast) << 2.0 << 1.0 << false;
    QTest::newRow("NaN scale") << KavoriId::Raw(kFast) << kNaN << 1.0 << false;
    QTest::newRow("infinite offset") << KavoriId::Raw(kFast) << 2.0 << inf << false;
}

void TestLogsDataModelTools::overlayEdits()
{
    QFETCH(KavoriId::Raw, channel);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(bool, recomputed);
    Fixture f;
    f.model->set_normalFidelityIds({KavoriId(kFast)});
    const QString path = f.open(QStringLiteral("a.klo"), tenSeconds(true));
    // Uses up what opening the log left in the throttles, so that the signals counted later come
    // from the edit alone.
    f.settle();
    // The starting state of each row. The highest raw value is 49, so the previews must peak at 49
    // * 2 + 1 = 99.
    f.model->setChannelOverlay(path, kFast, 2.0, 1.0);
    QCOMPARE(largestPreviewValue(f.model->previews(), KavoriId(kFast)), 49 * 2.0 + 1.0);

    // The spies are made after the first edit and therefore count the second one only.
    QSignalSpy previews(f.model.get(), &LogsDataModel::previewsUpdated);
    QSignalSpy measurements(f.model.get(), &LogsDataModel::cursorMeasurementsUpdate);
    f.model->setChannelOverlay(path, channel, scale, offset);
    // Out before the slot returned, with no timer run.
    QCOMPARE(previews.size(), recomputed ? 1 : 0);
    QCOMPARE(measurements.size(), recomputed ? 1 : 0);
    // A rejected edit must not leave work waiting for a later timer, and an accepted one must have
    // finished it all.
    QVERIFY(!f.model->hasPendingReports());
    const LogFileOverlay::ChannelOverlay stored = f.log(path)->logOverlay()->channelOverlay(KavoriId(kFast));
    QCOMPARE(stored.scale, recomputed ? scale : 2.0);
    QCOMPARE(stored.offset, recomputed ? offset : 1.0);
    // In the accepted row the peak moves to 49 * 3 + 2 = 149. It is read from the signal's own
    // argument, so listeners get the new bars and not those from before the edit.
    if (recomputed)
        QCOMPARE(largestPreviewValue(previews.last().at(0).value<ChannelIDToLapIDBars>(), KavoriId(kFast)),
                 49 * scale + offset);
    // contains() is asked because reading the overlay of id 0 would not show whether an entry had
    // been stored for it.
    QVERIFY(!f.log(path)->logOverlay()->channels.contains(KavoriId(0)));

    // The side file holds what is in force.
    LogFileOverlay saved;
    // A second overlay object reads the file afresh, so the check does not depend on what the
    // model holds in memory.
    QVERIFY(saved.openForLog(path));
    QCOMPARE(saved.channelOverlay(KavoriId(kFast)).scale, stored.scale);
}

void TestLogsDataModelTools::notesAndAFailedSave()
{
    Fixture f;
    const QString a = f.open(QStringLiteral("a.klo"), tenSeconds(false));
    const QString b = f.open(QStringLiteral("b.klo"), tenSeconds(false));
    QSignalSpy failed(f.model.get(), &LogsDataModel::overlaySaveFailed);
    QSignalSpy ready(f.model.get(), &LogsDataModel::channelOverlaySnapshotReady);

    f.model->setLogNotes(a, QStringLiteral("wet track"));
    // Notes for a log that is not open are dropped quietly: neither open log takes them and, as
    // checked below, no failure is signalled.
    f.model->setLogNotes(f.dir.filePath(QStringLiteral("closed.klo")), QStringLiteral("dropped"));
    f.model->requestChannelOverlaySnapshot(a);
    f.model->requestChannelOverlaySnapshot(b);
    QCOMPARE(ready.at(0).at(1).toMap().value("notes").toString(), QStringLiteral("wet track"));
    QCOMPARE(ready.at(1).at(1).toMap().value("notes").toString(), QString());
    LogFileOverlay saved;
    QVERIFY(saved.openForLog(a));
    QCOMPARE(saved.notes, QStringLiteral("wet track"));
    // Has to be checked before the next step, which makes the saves for b fail on purpose.
    QVERIFY(failed.isEmpty());

    // A folder where the side file goes: the edit stays in memory and the failure is told.
    QVERIFY(QDir().mkpath(LogFileOverlay::overlayPathForLog(b)));
    MessageCapture capture;
    f.model->setLogNotes(b, QStringLiteral("kept in memory"));
    f.model->setChannelOverlay(b, kFast, 4.0, 0.0);
    // Each edit tries its own save, so two edits give two failures, both naming b and carrying a
    // reason.
    QCOMPARE(failed.size(), 2);
    for (const QList<QVariant> &arguments : std::as_const(failed)) {
        QCOMPARE(arguments.at(0).toString(), b);
        QVERIFY(!arguments.at(1).toString().isEmpty());
    }
    QCOMPARE(f.log(b)->logOverlay()->notes, QStringLiteral("kept in memory"));
    QCOMPARE(f.log(b)->logOverlay()->channelOverlay(KavoriId(kFast)).scale, 4.0);
}

// ---- reference log export -----------------------------------------------------------------------

enum class Reference {
    // Which state the reference log is in when the export is asked for. The table stores these as
    // int, and the test compares them as int again.
    None,
    NotReady,
    Ready
};

void TestLogsDataModelTools::exportReferenceLog_data()
{
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QList<KavoriId>>("channels");
    QTest::addColumn<QString>("error");
    // CSV only: the header line and the first row, and the last row's time.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("firstRow");
    QTest::addColumn<QByteArray>("lastTime");

    const int none = int(Reference::None);
    const int notReady = int(Reference::NotReady);
    const int ready = int(Reference::Ready);
    const QList<KavoriId> boost{KavoriId(kFast)};
    // Times in the CSV are seconds from the start of what is exported. The last sample stands at
    // 11 s and the first at 1 s, which gives 10.000000.
    const QByteArray wholeLog = "10.000000";
    const QByteArray boostHeader = "time_s,Boost (kPa)";
    // The registry asks for 15 places for Boost, but the value is expected with 12, so the writer
    // limits the number of places.
    const QByteArray boostRow = "0.000000,0.000000000000";

    QTest::newRow("no log") << none << 0 << kNaN << kNaN << boost
                            << QStringLiteral("No reference log is open to export.") << QByteArray() << QByteArray()
                            << QByteArray();
    QTest::newRow("not ready") << notReady << 0 << kNaN << kNaN << boost
                               << QStringLiteral("The reference log is not ready to export.") << QByteArray()
                               << QByteArray() << QByteArray();
    QTest::newRow("NaN ends: whole log") << ready << 0 << kNaN << kNaN << boost << QString() << boostHeader << boostRow
                                         << wholeLog;
    // A start on its own does not make a window. With either end NaN, or both equal as in the next
    // row, the range is ignored and the first row is that of the log's beginning.
    QTest::newRow("NaN end: whole log") << ready << 0 << 2e6 << kNaN << boost << QString() << boostHeader << boostRow
                                        << wholeLog;
    QTest::newRow("equal ends: whole log")
        << ready << 0 << 3e6 << 3e6 << boost << QString() << boostHeader << boostRow << wholeLog;
    // The window runs from 3 s to 5 s of log time, and its times count from the window's start, so
    // they end at 2.000000. The first sample in it is number 200, and 200 % 50 gives the value 0.
    QTest::newRow("a window, unclipped") << ready << 0 << double(kStart + 2'000'000) << double(kStart + 4'000'000)
                                         << boost << QString() << boostHeader << QByteArray("0.000000,0.000000000000")
                                         << QByteArray("2.000000");
    // A format number the export does not know falls back to CSV instead of failing.
    QTest::newRow("format 7 is CSV") << ready << 7 << kNaN << kNaN << boost << QString() << boostHeader << boostRow
                                     << wholeLog;
    // The slow channel's -1 places are written as none, an unknown id is named by its number, and
    // of a channel chosen twice the writer fills the later column.
    QTest::newRow("places, unknown ids") << ready << 0 << kNaN << kNaN
                                         << QList<KavoriId>{KavoriId(kSlow), KavoriId(0x200), KavoriId(0x01000200),
                                                            KavoriId(kSlow)}
                                         << QString()
                                         << QByteArray("time_s,Slow,512 \xe2\x80\xa0 (---),16777728 (---),Slow")
                                         << QByteArray("0.000000,,,,0") << wholeLog;
    QTest::newRow("no channels") << ready << 0 << kNaN << kNaN << QList<KavoriId>{}
                                 << QStringLiteral("No channels were selected for export.") << QByteArray()
                                 << QByteArray() << QByteArray();
    // The three CSV columns stay empty here because the test leaves the native format's content
    // alone and returns before reading them.
    QTest::newRow("native format") << ready << 1 << kNaN << kNaN << boost << QString() << QByteArray() << QByteArray()
                                   << QByteArray();
}

void TestLogsDataModelTools::exportReferenceLog()
{
    QFETCH(int, reference);
    QFETCH(int, format);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QList<KavoriId>, channels);
    QFETCH(QString, error);
    Fixture f;
    if (reference != int(Reference::None)) {
        LogLapAggregator *log = f.log(f.open(QStringLiteral("a.klo"), tenSeconds(false)));
        QVERIFY(log && log->referenceModel());
        // The reference model lets its file go, as it does while the log closes.
        if (reference == int(Reference::NotReady))
            emit log->referenceModel()->closeLogFile();
    }

    // Both signals write into one list, so the comparison covers their order and number as well as
    // their content.
    QStringList events;
    connect(f.model.get(), &LogsDataModel::exportProgress, this,
            [&events](float fraction) { events << QStringLiteral("progress %1").arg(fraction); });
    connect(f.model.get(), &LogsDataModel::exportFinished, this,
            [&events](bool ok, const QString &text) { events << QStringLiteral("finished %1 %2").arg(ok).arg(text); });
    // A failed export keeps what the target held.
    const QString target = f.dir.filePath(QStringLiteral("export.out"));
    {
        // The target exists beforehand with known content, so a failed export can be told from one
        // that emptied or replaced the file.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    f.model->exportReferenceLog(format, start, end, channels, target);

    // An empty error text marks a row that must succeed. A bool is printed as 1 or 0, and since
    // success comes with an empty text, its entry is "finished 1 " with a trailing space.
    const bool ok = error.isEmpty();
    // A small log reports only the end of a successful export, and every call ends once.
    QCOMPARE(events, ok ? (QStringList{"progress 1", "finished 1 "}) : (QStringList{"finished 0 " + error}));
    const QByteArray written = readAll(target);
    // Holds in both directions: a failure leaves "old" in place and a success replaces it.
    QCOMPARE(written == "old", !ok);
    if (!ok)
        return;
    if (format == 1) {
        QVERIFY(!written.startsWith("time_s"));
        QVERIFY(written.size() > 4);
        return;
    }
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, firstRow);
    QFETCH(QByteArray, lastTime);
    // trimmed() removes the line break at the end, without which the last entry of the split would
    // be empty instead of the last row.
    const QList<QByteArray> lines = written.trimmed().split('\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.at(0), header);
    QCOMPARE(lines.at(1), firstRow);
    // The added comma makes the whole time field match, not merely its first digits.
    QVERIFY2(lines.last().startsWith(lastTime + ','), lines.last().constData());
}

void TestLogsDataModelTools::exportOverTheOpenLog()
{
    Fixture f;
    const QString path = f.open(QStringLiteral("a.klo"), tenSeconds(false));
    QSignalSpy finished(f.model.get(), &LogsDataModel::exportFinished);
    const QList<KavoriId> channels{KavoriId(kFast), KavoriId(kSlow)};
    // The target is the very file the log was opened from.
    f.model->exportReferenceLog(0, kNaN, kNaN, channels, path);
    // The log is replaced on disk, yet the open log still reads what it was opened from.
    const QString copy = f.dir.filePath(QStringLiteral("copy.csv"));
    f.model->exportReferenceLog(0, kNaN, kNaN, channels, copy);
    QCOMPARE(finished.size(), 2);
    for (const QList<QVariant> &arguments : std::as_const(finished))
        QVERIFY2(arguments.at(0).toBool(), qPrintable(arguments.at(1).toString()));
    QVERIFY(readAll(path).startsWith("time_s,"));
    // By now the file at that path holds CSV text. An equal second export shows that the samples
    // came from the log as it was opened and not from the replaced file.
    QCOMPARE(readAll(copy), readAll(path));
}

// ---- lap matrix -----------------------------------------------------------------------------------

RaceMilestoneInformation milestone(int type, double startTime, double endTime)
{
    // Sets only the three fields the range is worked out from; the others keep their defaults.
    RaceMilestoneInformation information;
    information.type = type;
    information.startTime = startTime;
    information.endTime = endTime;
    return information;
}

void TestLogsDataModelTools::lapMatrixRange_data()
{
    QTest::addColumn<int>("lap");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");

    // The lap number counts lap starts only. Lap 0 is therefore the second milestone in the list,
    // because the sector start before it is skipped.
    QTest::newRow("the first lap, past a sector start") << 0 << 1e6 << 4e6;
    QTest::newRow("a NaN start is read as 0") << 1 << 0.0 << 7e6;
    // A missing end cannot be filled in as a missing start can, so the whole range becomes NaN.
    // The same answer stands for an empty range, a reversed one and a lap that does not exist.
    QTest::newRow("a NaN end") << 2 << kNaN << kNaN;
    QTest::newRow("start equal to end") << 3 << kNaN << kNaN;
    QTest::newRow("start after end") << 4 << kNaN << kNaN;
    // The list has five lap starts, numbered 0 to 4, so 5 is the first number past them.
    QTest::newRow("past the lap starts") << 5 << kNaN << kNaN;
    QTest::newRow("negative lap") << -1 << kNaN << kNaN;
}

void TestLogsDataModelTools::lapMatrixRange()
{
    QFETCH(int, lap);
    const int lapStart = MilestoneType::lapStart;
    const QList<RaceMilestoneInformation> milestones{milestone(MilestoneType::sectorStart, 0, 1e6),
                                                     milestone(lapStart, 1e6, 4e6),
                                                     milestone(lapStart, kNaN, 7e6),
                                                     milestone(lapStart, 7e6, kNaN),
                                                     milestone(lapStart, 8e6, 8e6),
                                                     milestone(lapStart, 9e6, 8e6)};
    const auto [from, to] = LogsDataModel::lapMatrixTimeRange(milestones, lap);
    QFETCH(double, start);
    QFETCH(double, end);
    // NaN is compared by kind first. The values are compared only when a range is expected, and
    // both ends must be NaN together.
    QCOMPARE(std::isnan(from), std::isnan(start));
    QCOMPARE(std::isnan(to), std::isnan(end));
    if (!std::isnan(start)) {
        QCOMPARE(from, start);
        QCOMPARE(to, end);
    }
}

void TestLogsDataModelTools::lapMatrixBars()
{
    Fixture f;
    f.model->set_fullFidelityIds({KavoriId(kFast)});
    const QString laps = f.open(QStringLiteral("laps.klo"), tenSeconds(true));
    f.open(QStringLiteral("session.klo"), tenSeconds(false));
    QSignalSpy ready(f.model.get(), &LogsDataModel::lapMatrixBarsReady);

    // kSlow has no full-fidelity series, and is read from the log all the same; kFast stands twice.
    const QList<KavoriId> channels{KavoriId(kFast), KavoriId(kSlow), KavoriId(kFast)};
    // Rows 0, 1 and 5 name real sections. Rows 2, 3 and 4 cannot be resolved: a negative lap, a
    // number past the sections 0 to 2, and a log that is not open.
    const QList<LapIdentifier> lapIds{
        {laps, 1}, {laps, 2}, {laps, -1}, {laps, 3}, {f.dir.filePath(QStringLiteral("closed.klo")), 0}, {laps, 1}};
    // A token with no meaning to the model, which only hands it back so that a requester can
    // recognise its own reply.
    const quintptr requester = 0xC0FFEE;
    f.model->computeLapMatrixBars(channels, lapIds, 41, requester);
    f.model->computeLapMatrixBars({}, {{laps, 0}, {laps, 2}}, 42, requester + 1);
    f.model->computeLapMatrixBars(channels, {}, 43, requester);

    // Each call answers exactly once before it returns, and the replies come in the order of the
    // calls, even when there are no channels or no laps.
    QCOMPARE(ready.size(), 3);
    // The request is echoed unchanged, with its duplicates and unknown laps, so a receiver can
    // match rows and columns by position.
    QCOMPARE(ready.at(0).at(0).value<QList<KavoriId>>(), channels);
    QCOMPARE(ready.at(0).at(1).value<QList<LapIdentifier>>(), lapIds);
    for (int reply = 0; reply < 3; ++reply) {
        QCOMPARE(ready.at(reply).at(3).toInt(), 41 + reply);
        QCOMPARE(ready.at(reply).at(4).value<quintptr>(), requester + (reply == 1 ? 1 : 0));
    }

    // The outer list has a row per requested lap and the inner one a cell per requested channel.
    // Cells without data stay in place as empty bars, which keeps the positions valid.
    const auto bars = ready.at(0).at(2).value<QList<QList<Bars>>>();
    QCOMPARE(bars.size(), lapIds.size());
    for (const QList<Bars> &row : bars)
        QCOMPARE(row.size(), channels.size());
    // Lap 1 runs from the beacon at 4 s to the one at 7 s: every 10 ms sample from the one at its
    // start to the one at its end, in one bar.
    const auto pointsOfCell = [](const Bars &cell) { return pointsOf(std::make_shared<Bars>(cell)); };
    const QList<QPointF> lap1 = pointsOfCell(bars.at(0).at(0));
    QCOMPARE(bars.at(0).at(0).size(), 1);
    // 3 s at 10 ms are 300 steps and thus 301 points, because both ends are included. They are
    // samples 300 and 600, and both are 0 modulo 50.
    QCOMPARE(lap1.size(), 301);
    QCOMPARE(lap1.first(), QPointF(4e6, 0.0));
    QCOMPARE(lap1.last(), QPointF(7e6, 0.0));
    QCOMPARE(pointsOfCell(bars.at(0).at(1)), (QList<QPointF>{{4e6, 300}, {5e6, 400}, {6e6, 500}, {7e6, 600}}));
    // A channel or lap that is asked for twice is filled in both places, not just in the first or
    // the last.
    QCOMPARE(pointsOfCell(bars.at(0).at(2)), lap1);
    QCOMPARE(pointsOfCell(bars.at(5).at(0)), lap1);
    // The in lap runs to the end of the log.
    const QList<QPointF> inLap = pointsOfCell(bars.at(1).at(0));
    // From 7 s to the last sample at 11 s there are 400 steps, hence 401 points. The sample at 7 s
    // belongs to this lap as well as to the one before.
    QCOMPARE(inLap.size(), 401);
    QCOMPARE(inLap.first().x(), 7e6);
    QCOMPARE(inLap.last().x(), 11e6);
    for (int row : {2, 3, 4})
        for (const Bars &cell : bars.at(row))
            QVERIFY2(cell.isEmpty(), qPrintable(QString::number(row)));

    // No channels: one empty row per lap.
    const auto noChannels = ready.at(1).at(2).value<QList<QList<Bars>>>();
    QCOMPARE(noChannels.size(), 2);
    QVERIFY(noChannels.at(0).isEmpty() && noChannels.at(1).isEmpty());
    QVERIFY(ready.at(2).at(2).value<QList<QList<Bars>>>().isEmpty());
}

// ---- drag-race tools ------------------------------------------------------------------------------

void TestLogsDataModelTools::dragAtCursor_data()
{
    QTest::addColumn<XAxis::XAxisMode>("mode");
    QTest::addColumn<double>("cursor");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("offset");

    // Metres at scale 1; microseconds of a lap offset in seconds at scale 1e6.
    QTest::newRow("distance") << XAxis::Distance << 12.5 << 10.0 << 20.0 << -12.5;
    // The cursor is in microseconds and the offset in seconds: 1.25e6 / 1e6 = 1.25. The sign is
    // negative because the lap moves left until the cursor's moment lies at 0.
    QTest::newRow("time") << XAxis::Time << 1.25e6 << 1e6 << 2e6 << -1.25;
}

void TestLogsDataModelTools::dragAtCursor()
{
    QFETCH(XAxis::XAxisMode, mode);
    QFETCH(double, cursor);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, offset);
    Fixture f;
    // 36 km/h is 10 m/s, so the 3 s of lap 1 make 30 m. The window from 10 to 20 m and the cursor
    // at 12.5 m both lie within it.
    const QList<LogSample> speed = channelSamples(kSpeed, 101, kStart, 100'000, [](int) { return 36.0; });
    const QString a = f.open(QStringLiteral("a.klo"), tenSeconds(true, speed));
    const QString b = f.open(QStringLiteral("b.klo"), tenSeconds(true, speed));
    for (const QString &path : {a, b})
        f.log(path)->switchSpeedChannel(kSpeed);
    // The window and the cursor below are given in this mode's unit, so the mode is chosen before
    // them.
    f.model->set_xAxisMode(mode);
    f.model->changeLapSelection(LapIdentifier(a, 1), 1);
    // Opening and selecting have to be finished before the window and the cursor are set, and
    // those are settled in turn, so the realignment starts from a known view.
    f.settle();
    f.model->selectDataInterval(left, right, 100);
    f.model->setNewCursorPosition(0, cursor);
    f.settle();
    QCOMPARE(f.model->referenceCoordinateSystem().cursorPositions.value(0), cursor);
    QCOMPARE(f.model->referenceCoordinateSystem().xAxisScaleFactor, mode == XAxis::Time ? 1e6 : 1.0);

    // A lap of a log that is not open: nothing at all.
    QSignalSpy summaries(f.model.get(), &LogsDataModel::fileSummariesChanged);
    f.model->generateDragRaceEventsAtCursor(LapIdentifier(f.dir.filePath(QStringLiteral("closed.klo")), 1));
    QVERIFY(summaries.isEmpty());

    // Requests still waiting in the throttles, from before the realignment.
    f.model->selectDataInterval(left, right, 100);
    f.model->setNewCursorPosition(0, cursor);
    const LapIdentifier lap(b, 1);
    QCOMPARE(f.model->referenceLapID(), lap);
    QSignalSpy events(f.model.get(), &LogsDataModel::eventPointsChanged);
    f.model->generateDragRaceEventsAtCursor(lap);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.first().at(0).value<LapIdentifier>(), lap);
    QCOMPARE(f.offsetOf(lap), offset);
    // Only the lap that was asked for is shifted; the lap of the other log keeps its own offset.
    QCOMPARE(f.offsetOf(LapIdentifier(a, 1)), 0.0);

    // Checks every model of both logs, since they share one view. In the distance row the window
    // from 10 to 20 must become -2.5 to 7.5, and the cursor must sit at 0.
    const auto checkEveryLog = [&](const char *when) {
        for (const QString &path : {a, b}) {
            const LogLapAggregator *log = f.log(path);
            for (const int key : log->modelKeys()) {
                const LogDataModel *model = log->model(key);
                const QByteArray where = QByteArray(when) + ' ' + QFileInfo(path).fileName().toUtf8() + ' '
                    + QByteArray::number(key);
                QVERIFY2(qFuzzyCompare(model->visibleLeftX(), left - cursor), where.constData());
                QVERIFY2(qFuzzyCompare(model->visibleRightX(), right - cursor), where.constData());
                // Compared exactly, because qFuzzyCompare is of no use when one of the values is
                // 0.
                QVERIFY2(model->cursors().value(0).position == 0, where.constData());
            }
        }
    };
    checkEveryLog("at once");
    // Firing the timers now must not bring back the old window and cursor that were waiting in
    // them when the lap was realigned.
    f.settle();
    checkEveryLog("after the throttles");
    QCOMPARE(f.model->leftX().value(), left - cursor);
    QCOMPARE(f.model->rightX().value(), right - cursor);
}

void TestLogsDataModelTools::dragFromTheTriggerChannel()
{
    Fixture f;
    // The trigger rises at 7 s, 3 s into lap 1.
    const QList<LogSample> trigger = channelSamples(kTrigger, 101, kStart, 100'000,
                                                    [](int i) { return i < 60 ? 0.0 : 1.0; });
    // Sample 60 is the first with value 1 and stands at 1 s + 60 * 0.1 s = 7 s. That is also the
    // moment of the second beacon, so the launch lies at the very end of lap 1.
    const QString path = f.open(QStringLiteral("a.klo"), tenSeconds(true, trigger));
    f.model->set_dragEventTriggerChannelId(kTrigger);
    f.settle();
    const LapIdentifier lap(path, 1);
    QCOMPARE(f.model->referenceLapID(), lap);
    QSignalSpy events(f.model.get(), &LogsDataModel::eventPointsChanged);

    f.model->generateDragRaceEventsFromTriggerChannel(lap);
    QCOMPARE(f.offsetOf(lap), -3.0);
    QVERIFY(!events.isEmpty());
    // Asking again gives the same offset, not -6 or 0: the launch is measured from the lap's own
    // start and not from where the first call moved it.
    f.model->generateDragRaceEventsFromTriggerChannel(lap);
    QCOMPARE(f.offsetOf(lap), -3.0);

    // A trigger that never rises finds no launch: the lap stays where it is.
    f.model->set_dragEventTriggerChannelId(0x1ff);
    // No sample in the log carries the id 0x1ff. The offset from the earlier calls is kept, not
    // set back to 0.
    f.model->generateDragRaceEventsFromTriggerChannel(lap);
    QCOMPARE(f.offsetOf(lap), -3.0);

    events.clear();
    f.model->clearDragRaceEventsFromSelectedSection(lap);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last().at(0).value<LapIdentifier>(), lap);
    // Clearing takes away the events and announces it, but leaves the lap aligned where the launch
    // put it.
    QCOMPARE(f.offsetOf(lap), -3.0);
}

// ---- track maps -----------------------------------------------------------------------------------

void TestLogsDataModelTools::trackMaps()
{
    Fixture f;
    const QString trackFile = writableTracksFolder() + QStringLiteral("/square.geojson");
    // The tracks folder is shared by the whole run. A file left there could be found while the
    // logs open, and the rescan would then have nothing new to find.
    QVERIFY(!QFile::exists(trackFile));
    // Round a small circle inside the square circuit at 10 Hz.
    QList<LogSample> gps;
    // Fifty steps of 0.1 s make one round, so the 100 points go round the circle twice.
    for (int i = 0; i < 100; ++i) {
        const double angle = 2 * M_PI * i / 50.0;
        const quint64 t = kStart + quint64(i) * 100'000;
        gps.append({t, 8101, 172.002 + 0.001 * std::cos(angle)});
        gps.append({t, 8100, -42.998 + 0.001 * std::sin(angle)});
        gps.append({t, 8103, 10.0});
        gps.append({t, 8102, 0.0});
    }
    const QString a = f.open(QStringLiteral("a.klo"), tenSeconds(false, gps));
    const QString b = f.open(QStringLiteral("b.klo"), tenSeconds(false, gps));
    QVERIFY(f.log(a) && f.log(b));
    // Each log shows the track of the lap it compares.
    f.model->changeLapSelection(LapIdentifier(a, 0), 1);

    // Fetches the models anew at each use instead of keeping pointers, so a check made after a
    // rescan or a pick looks at the models the logs hold at that time.
    const auto lapModels = [&f, a, b] { return QList<const LogDataModel *>{f.log(a)->model(0), f.log(b)->model(0)}; };
    // The starting point: without a track file, neither log has anything to choose from.
    for (const LogDataModel *model : lapModels())
        QVERIFY(model && model->trackMapShortList().isEmpty());

    // A track file that arrives after the logs chose theirs is found by the rescan alone.
    QVERIFY(QDir().mkpath(writableTracksFolder()));
    QVERIFY(writeJsonFile(trackFile, trackCollection(SquareCircuit::features(), QStringLiteral("Square"))));
    QSignalSpy shortLists(f.model.get(), &LogsDataModel::trackMapSelectionShortlistRevised);
    QSignalSpy tracks(f.model.get(), &LogsDataModel::trackMapInformationChanged);
    // One call has to serve both logs. Each then has a short list of one and has already chosen
    // that track without a pick.
    f.model->refreshAvailableTracks();
    for (const LogDataModel *model : lapModels()) {
        QCOMPARE(model->trackMapShortList().size(), 1);
        QCOMPARE(model->trackMapShortList().first().name, QStringLiteral("Square"));
        QCOMPARE(model->trackMapInformation().name, QStringLiteral("Square"));
    }
    // The log of the reference lap announces its track; the other shows it with its lap.
    QCOMPARE(shortLists.size(), 1);
    QCOMPARE(shortLists.last().at(1).toInt(), 0);
    // Both models changed, yet there is a single signal, so a listener is not told of the same
    // track once per log.
    QCOMPARE(tracks.size(), 1);
    QCOMPARE(tracks.last().at(0).value<TrackMapInformation>().name, QStringLiteral("Square"));

    // One index for every log; outside a short list it shows no track.
    QSignalSpy carPaths(f.model.get(), &LogsDataModel::carPathCoordinatesChanged);
    f.model->pickFinalTrackMapFromTrackMapShortList(-1);
    for (const LogDataModel *model : lapModels())
        QCOMPARE(model->trackMapInformation(), TrackMapInformation());
    QCOMPARE(tracks.size(), 2);
    QCOMPARE(tracks.last().at(0).value<TrackMapInformation>(), TrackMapInformation());
    // The car's path is announced again along with the track, and once only although both logs
    // were changed.
    QCOMPARE(carPaths.size(), 1);
    // Picking -1 did not empty the short lists, so index 0 brings the track back without another
    // rescan.
    f.model->pickFinalTrackMapFromTrackMapShortList(0);
    for (const LogDataModel *model : lapModels())
        QCOMPARE(model->trackMapInformation().name, QStringLiteral("Square"));
    // The file lies in the folder that outlives this fixture, so the fixture's own clean-up would
    // not remove it.
    QVERIFY(QFile::remove(trackFile));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLogsDataModelTools)
#include "tst_logsdatamodeltools.moc"
