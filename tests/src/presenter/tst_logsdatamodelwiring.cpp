// The log data presenter against the real open logs model on its worker thread: every report of
// the list is a signal of the model and of the double with the list's types, every slot the calls
// post to is there under the signature they name, its connections to the model's setters find
// their slots, and a log it opens by a queued call comes back open; and a
// lap offset committed from the live preview is shifted in the presenter's store once.

#include "logchannelregistry.h"
#include "logsdatamodeldouble.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "manualtime.h"
#include "openlogsworker.h"
#include "pellarismathsevaluator.h"
#include "racemilestonegenerator.h"
#include "settingspresenter.h"
#include "testlogreaders.h"
#include "workermodel.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace {

QStringList g_faults;
QtMessageHandler g_previousHandler = nullptr;

void collectFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || message.contains(QLatin1String("QObject::connect"))
        || message.contains(QLatin1String("No such method"))
        || message.contains(QLatin1String("Cannot queue arguments")))
        g_faults.append(message);
    g_previousHandler(type, context, message);
}

bool writeLog(const QString &path, const LogSynth::Spec &spec)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) > 0;
}

// One bars report of the model, as it left the worker.
struct BarsReport
{
    LapIdentifier lap;
    SharedBars bars;
};

qsizetype pointCount(const Bars &bars)
{
    qsizetype count = 0;
    for (const LogBar &bar : bars)
        count += bar.pointCount();
    return count;
}

Bars moved(Bars bars, double delta)
{
    for (LogBar &bar : bars)
        bar.moveBy(delta);
    return bars;
}

// How many of the samples drawn in `bars` are drawn at the same place in `other`: two decimations
// of one shifted lap bucket the window apart, but share most samples.
qsizetype sharedPointCount(const Bars &bars, const Bars &other)
{
    std::set<std::pair<double, double>> places;
    for (const LogBar &bar : other)
        for (const QPointF &point : bar.points())
            places.insert({point.x(), point.y()});
    qsizetype count = 0;
    for (const LogBar &bar : bars)
        for (const QPointF &point : bar.points())
            count += places.count({point.x(), point.y()});
    return count;
}

} // namespace

class TestLogsDataModelWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySlotTheFaceCallsIsInvokable_data();
    void everySlotTheFaceCallsIsInvokable();
    void everyReportIsASignal_data();
    void everyReportIsASignal();
    void presenterAndModelMeet();
    void toolsAnswerThePresenter();
    void offsetCommitShiftsTheLapOnce_data();
    void offsetCommitShiftsTheLapOnce();
};

void TestLogsDataModelWiring::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logsdatamodelwiring"));
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    installTestLogReaders();
    LogsDataModel::registerTypes();
    LogsDataPresenter::registerTypes();
    g_previousHandler = qInstallMessageHandler(collectFaults);
}

// The face calls the model by name, so a slot that is a plain member function, or is missing from
// the presenters' double, is refused only at run time; the compiler checks the members' types, and
// the calls name the types as the list spells them, which must be the slot's own spelling.
void TestLogsDataModelWiring::everySlotTheFaceCallsIsInvokable_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("onDouble");
    for (std::size_t i = 0; i < OpenLogsWorker::slotNames().size(); ++i) {
        const auto slot = OpenLogsWorker::Slot(i);
        const char *name = OpenLogsWorker::slotName(slot);
        QTest::addRow("model %s", name) << QByteArray(name) << OpenLogsWorker::slotSignature(slot) << false;
        QTest::addRow("double %s", name) << QByteArray(name) << OpenLogsWorker::slotSignature(slot) << true;
    }
}

void TestLogsDataModelWiring::everySlotTheFaceCallsIsInvokable()
{
    QFETCH(QByteArray, slot);
    QFETCH(QByteArray, signature);
    QFETCH(bool, onDouble);
    const QMetaObject &meta = onDouble ? LogsDataModelDouble::staticMetaObject : LogsDataModel::staticMetaObject;
    bool found = false;
    for (int i = 0; i < meta.methodCount() && !found; ++i) {
        const QMetaMethod method = meta.method(i);
        found = method.name() == slot
            && (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method);
    }
    QVERIFY2(found, slot.constData());
    QVERIFY2(meta.indexOfMethod(signature.constData()) >= 0, signature.constData());
}

// The reports are connected by type, but the model's and the double's signals are what their
// metaobjects say: each report is a signal of its name there carrying the list's types, once.
void TestLogsDataModelWiring::everyReportIsASignal_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<bool>("onDouble");
    for (std::size_t i = 0; i < OpenLogsWorker::reportNames().size(); ++i) {
        const char *name = OpenLogsWorker::reportNames()[i];
        QTest::addRow("model %s", name) << int(i) << false;
        QTest::addRow("double %s", name) << int(i) << true;
    }
}

void TestLogsDataModelWiring::everyReportIsASignal()
{
    QFETCH(int, report);
    QFETCH(bool, onDouble);
    const auto which = OpenLogsWorker::Report(report);
    const QMetaObject &meta = onDouble ? LogsDataModelDouble::staticMetaObject : LogsDataModel::staticMetaObject;
    QList<QMetaMethod> named;
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.name() == OpenLogsWorker::reportName(which))
            named.append(method);
    }
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.first().methodType(), QMetaMethod::Signal);
    QList<QMetaType> types;
    for (int i = 0; i < named.first().parameterCount(); ++i)
        types.append(named.first().parameterMetaType(i));
    QCOMPARE(types, OpenLogsWorker::reportParameterTypes(which));
}

void TestLogsDataModelWiring::presenterAndModelMeet()
{
    QTemporaryDir dir;
    LogSynth::Spec spec;
    spec.durationSeconds = 20;
    spec.channelCount = 4;
    const QString path = dir.filePath(QStringLiteral("synthetic.klo"));
    QVERIFY(writeLog(path, spec));

    WorkerModel worker;
    LogsDataModel *model = worker.model;

    {
        SettingsPresenter settings;
        g_faults.clear();
        LogsDataPresenter presenter(&settings, model);
        const double firstScale = presenter.xAxisScaleFactor();
        const QString firstTitle = presenter.xAxisTitle();
        for (const QString &fault : std::as_const(g_faults)) {
            QVERIFY2(!fault.contains(QLatin1String("has no signal")), qPrintable(fault));
            QVERIFY2(!fault.contains(QLatin1String("could not connect")), qPrintable(fault));
            QVERIFY2(!fault.contains(QLatin1String("QObject::connect")), qPrintable(fault));
            for (const char *name : OpenLogsWorker::slotNames()) {
                const QString slot = QLatin1String(name);
                QVERIFY2(!fault.endsWith(QLatin1Char(' ') + slot) && !fault.contains(QStringLiteral("::%1(").arg(slot)),
                         qPrintable(fault));
            }
        }

        g_faults.clear();
        presenter.openFile(QUrl::fromLocalFile(path).toString());
        QVERIFY(QTest::qWaitFor([&] { return presenter.logOpen(); }, 60'000));
        QVERIFY(QTest::qWaitFor([&] { return !presenter.loadingOrClosing(); }, 60'000));
        QCOMPARE(presenter.referenceLapID(), LapIdentifier(path, 0));
        QCOMPARE(presenter.referenceFileID().first, path);
        QVERIFY(presenter.channelValueListModel()->rowCount() > 0);
        QVERIFY(!presenter.cursorPositions().isEmpty());
        QVERIFY(presenter.xAxisScaleFactor() != firstScale && presenter.xAxisTitle() != firstTitle);
        presenter.closeFile();
        // The model empties its reference without a report of it.
        QCOMPARE(presenter.referenceFileID(), FileIdentifier(QString(), 0));
        QVERIFY(QTest::qWaitFor([&] { return !presenter.logOpen(); }, 60'000));
        QCOMPARE(presenter.referenceFileID(), FileIdentifier(QString(), 0));
        QCOMPARE(presenter.referenceLapID(), LapIdentifier(QString(), 0));
        // The variance channels stay available, with no values in no log: the measurements list none.
        QVERIFY(!presenter.channelsWithAvailableDataInAtLeastOneLog().isEmpty());
        QCOMPARE(presenter.channelValueListModel()->rowCount(), 0);
        QVERIFY(presenter.cursorPositions().isEmpty());
        // The x axis as at the start, with no scale and no title of the closed log's units.
        QCOMPARE(presenter.xAxisScaleFactor(), firstScale);
        QCOMPARE(presenter.xAxisTitle(), firstTitle);
        QVERIFY(std::isnan(presenter.leftXBoundary()) && std::isnan(presenter.rightXBoundary()));
        QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
    }
    QVERIFY(worker.stop());
}

void TestLogsDataModelWiring::offsetCommitShiftsTheLapOnce_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<double>("seconds");
    // The reference lap's commit scrolls the window along with it.
    QTest::newRow("compared lap, later") << 1 << 0.5;
    QTest::newRow("compared lap, earlier") << 1 << -0.25;
    QTest::newRow("reference lap") << 0 << 0.5;
}

void TestLogsDataModelWiring::offsetCommitShiftsTheLapOnce()
{
    QFETCH(int, section);
    QFETCH(double, seconds);
    using namespace std::chrono_literals;

    // Lap beacons at 6 s and 13 s: the sections "Out", "Lap 1" and "In".
    QTemporaryDir dir;
    LogSynth::Spec spec;
    spec.durationSeconds = 20;
    spec.channelCount = 2;
    LogSynth::Channel beacon;
    beacon.id = KavoriId(KavoriId::Raw(RaceMilestoneGenerator::kLapBeaconChannel));
    beacon.name = QStringLiteral("Lap Beacon");
    beacon.periodMs = 7000;
    beacon.phaseMs = 6000;
    beacon.decimals = 0;
    beacon.amplitude = 0;
    beacon.offset = 1;
    spec.extraChannels.append(beacon);
    const QString path = dir.filePath(QStringLiteral("laps.klo"));
    QVERIFY(writeLog(path, spec));
    const KavoriId channel = LogSynth::Generator(spec).channels().first().id;

    WorkerModel worker;
    {
        ManualClock clock;
        SettingsPresenter settings;
        LogsDataPresenter presenter(&settings, worker.model, clock,
                                    [&clock] { return std::make_unique<ManualTimer>(&clock); });
        // The model's reports, seen here right after the presenter has taken each.
        QList<BarsReport> reports;
        QObject recorder;
        connect(worker.model, &LogsDataModel::lapsBarsChanged, &recorder,
                [&reports, channel](const LapIdentifier &lap, const ChannelIDToSharedBars &normalFidelityBars) {
                    reports.append({lap, normalFidelityBars.value(channel)});
                });
        // Lets the reports in and runs the presenter's zero-delay timers out until `done`.
        const auto settle = [&](auto done) {
            return QTest::qWaitFor(
                [&] {
                    clock.advance(0ms);
                    return done();
                },
                60'000);
        };
        const auto drain = [&] {
            worker.sync();
            QCoreApplication::sendPostedEvents();
            clock.advance(0ms);
        };
        const auto heldBars = [&](int s) { return presenter.barsForSectionAndChannel(channel, s); };

        presenter.set_normalFidelityIds({channel});
        presenter.openFile(QUrl::fromLocalFile(path).toString());
        QVERIFY(settle([&] { return presenter.logOpen() && !presenter.loadingOrClosing(); }));
        const LapIdentifier reference = presenter.referenceLapID();
        const LapIdentifier compared(path, reference.second == 1 ? 2 : 1);
        QMetaObject::invokeMethod(worker.model, "changeLapSelection", Qt::QueuedConnection,
                                  Q_ARG(LapIdentifier, compared), Q_ARG(int, 1));
        QVERIFY(settle([&] { return !heldBars(0)->isEmpty() && !heldBars(1)->isEmpty(); }));
        drain();
        QCOMPARE(presenter.sectionLapIds().value(1), compared);
        const LapIdentifier lap = presenter.sectionLapIds().value(section);

        const double scale = presenter.xAxisScaleFactor();
        const double dataDelta = seconds * scale;
        const Bars original = *heldBars(section);
        const double before = original.first().xStart;
        const double otherBefore = heldBars(1 - section)->first().xStart;
        reports.clear();
        presenter.beginLiveOffsetPreview(section);
        presenter.updateLiveOffsetPreviewDataDelta(dataDelta);
        presenter.commitLiveOffsetPreview();
        // Shifted here at once, in a copy: the worker still holds the bars it sent.
        const Bars *shifted = heldBars(section);
        QCOMPARE(shifted->first().xStart, before + dataDelta);
        const Bars shiftedCopy = *shifted;
        QVERIFY(sharedPointCount(shiftedCopy, moved(original, dataDelta)) == pointCount(original));

        drain();
        // The model answers with more than one report of the lap, not one: a compared lap's first
        // comes from before the shift (the reference lap's distance table refreshes every log
        // while the offsets are applied), and the presenter applies part of the answer before the
        // rest arrives. The marker is spent on an earlier report of the lap and the last one is
        // applied, so the lap ends up where the model has it: moved by the delta once, not twice.
        QList<BarsReport> ofLap;
        for (const BarsReport &report : std::as_const(reports))
            if (report.lap == lap)
                ofLap.append(report);
        QVERIFY(ofLap.size() >= 2);
        QVERIFY(ofLap.first().bars && ofLap.last().bars);
        QVERIFY(sharedPointCount(*ofLap.last().bars, shiftedCopy) * 2 > pointCount(*ofLap.last().bars));
        QCOMPARE(heldBars(section), ofLap.last().bars.get());
        QVERIFY(sharedPointCount(*heldBars(section), moved(original, 2 * dataDelta)) * 2
                < pointCount(*heldBars(section)));
        // The other lap keeps its offset. The reference lap's commit scrolls the window with it at
        // once, so the other lap's bars then start where the scroll puts them, to a bar's width.
        const LogBar &otherFirst = heldBars(1 - section)->first();
        if (section == 0)
            QVERIFY(std::abs(otherFirst.xStart - (otherBefore + dataDelta)) <= otherFirst.xEnd - otherFirst.xStart);
        else
            QCOMPARE(otherFirst.xStart, otherBefore);
        // The marker is spent: the model's next report of the lap is applied as it comes.
        reports.clear();
        QMetaObject::invokeMethod(worker.model, "changeLapOffsetByDelta", Qt::QueuedConnection,
                                  Q_ARG(LapIdentifier, lap), Q_ARG(double, seconds));
        drain();
        const auto later = std::find_if(reports.crbegin(), reports.crend(),
                                        [&lap](const BarsReport &report) { return report.lap == lap; });
        QVERIFY(later != reports.crend() && later->bars);
        QCOMPARE(heldBars(section), later->bars.get());
        QVERIFY(sharedPointCount(*heldBars(section), moved(original, 2 * dataDelta)) * 2
                > pointCount(*heldBars(section)));
        presenter.closeFile();
        QVERIFY(settle([&] { return !presenter.logOpen(); }));
    }
    QVERIFY(worker.stop());
}

// The tools' calls reach slots of the same signature, and their answers come back.
void TestLogsDataModelWiring::toolsAnswerThePresenter()
{
    QThread worker;
    worker.start();
    const auto stop = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });
    auto *registry = new LogChannelRegistry;
    auto *evaluator = new PellarisMathsEvaluator(nullptr, registry);
    auto *model = new LogsDataModel(nullptr, registry, evaluator);
    for (QObject *object : QList<QObject *>{registry, evaluator, model}) {
        object->moveToThread(&worker);
        connect(&worker, &QThread::finished, object, &QObject::deleteLater);
    }
    // Everything queued to the worker so far has run, and its answers have reached this thread.
    const auto settle = [model] {
        QVERIFY(QMetaObject::invokeMethod(
            model, [] {}, Qt::BlockingQueuedConnection));
        QCoreApplication::sendPostedEvents();
    };

    {
        SettingsPresenter settings;
        LogsDataPresenter presenter(&settings, model);
        // The construction connects the tools' reports and the track pick; what else it meets
        // belongs to other operations.
        settle();
        for (const QString &fault : std::as_const(g_faults))
            for (const char *name : {"overlaySaveFailed", "channelOverlaySnapshotReady", "exportProgress",
                                     "exportFinished", "lapMatrixBarsReady", "pickFinalTrackMapFromTrackMapShortList"})
                QVERIFY2(!fault.contains(QLatin1String(name)), qPrintable(fault));
        g_faults.clear();
        QSignalSpy exported(&presenter, &LogsDataPresenter::exportFinished);
        QSignalSpy matrix(&presenter, &LogsDataPresenter::lapMatrixBarsReady);
        QSignalSpy snapshots(model, &LogsDataModel::channelOverlaySnapshotReady);

        presenter.exportLog(QStringLiteral("/nowhere/out.csv"), 0, true, {0x100});
        presenter.requestLapMatrixBars({KavoriId(0x100)}, {LapIdentifier(QStringLiteral("/nowhere/a.klo"), 0)}, 5,
                                       quintptr(77));
        presenter.openChannelMods();
        presenter.setChannelOverlay(QStringLiteral("/nowhere/a.klo"), 0x100, 2.0, 0.0);
        presenter.setLogNotes(QStringLiteral("/nowhere/a.klo"), QStringLiteral("notes"));
        presenter.generateDragRaceEventsAtCursor();
        presenter.generateDragRaceEventsFromTriggerChannel();
        presenter.clearDragRaceEventsFromSelectedSection();
        presenter.set_trackMapShortListIndex(3);
        presenter.importTrackFile(QUrl::fromLocalFile(QStringLiteral("/nowhere/track.geojson")));
        settle();

        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported.at(0).at(0).toBool(), false);
        QCOMPARE(exported.at(0).at(1).toString(), QStringLiteral("No reference log is open to export."));
        QCOMPARE(matrix.size(), 1);
        QCOMPARE(matrix.at(0).at(3).toInt(), 5);
        QCOMPARE(matrix.at(0).at(4).value<quintptr>(), quintptr(77));
        const auto bars = matrix.at(0).at(2).value<QList<QList<Bars>>>();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0).size(), 1);
        QCOMPARE(snapshots.size(), 1);
        QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestLogsDataModelWiring)
#include "tst_logsdatamodelwiring.moc"
