// The log data presenter against the real open logs model on its worker thread: every report the
// presenter connects by name finds a signal of the same signature, its connections to the
// model's setters find their slots, and a log it opens by a queued call comes back open.

#include "logchannelregistry.h"
#include "logsdatamodel.h"
#include "logsdatapresenter.h"
#include "logsynth.h"
#include "pellarismathsevaluator.h"
#include "settingspresenter.h"
#include "testlogreaders.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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

// The slots of the model's operations that are built here; a refusal naming one is a fault.
const QStringList &builtSlots()
{
    static const QStringList names{"set_normalFidelityIds",
                                   "set_fullFidelityIds",
                                   "set_xAxisMode",
                                   "set_dragEventTriggerChannelId",
                                   "set_linePlotBarsQuantity",
                                   "set_selectedSection",
                                   "openFile",
                                   "closeFile",
                                   "closeAll",
                                   "changeLapSelection",
                                   "changeLapReference",
                                   "changeLapOffset",
                                   "changeLapOffsetByDelta",
                                   "changeLapOffsetByDeltaAndScroll",
                                   "changeLapVisibility",
                                   "selectDataInterval",
                                   "selectDataIntervalByDelta",
                                   "selectDataIntervalThrottled",
                                   "swapCursorWithPrimary",
                                   "setNewCursorPosition",
                                   "setNewCursorPositionThrottled",
                                   "initialiseXAxisMode",
                                   "switchXAxisMode",
                                   "switchCircuitSpeedChannel",
                                   "switchDragSpeedChannel",
                                   "switchDragEventTriggerChannel",
                                   "switchCircuitOrDragMode",
                                   "informMathChannelsRequireRecomputation",
                                   "applyMathConfig",
                                   "applyTableConfig",
                                   "applySyntheticConfigs",
                                   "setConstantOverride",
                                   "clearConstantOverride",
                                   "clearAllConstantOverrides",
                                   "provideUnitsUpdate",
                                   "recomputeAfterUnitPreferencesChanged",
                                   "requestEnumChannels"};
    return names;
}

} // namespace

class TestLogsDataModelWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void presenterAndModelMeet();
    void toolsAnswerThePresenter();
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

void TestLogsDataModelWiring::presenterAndModelMeet()
{
    QTemporaryDir dir;
    LogSynth::Spec spec;
    spec.durationSeconds = 20;
    spec.channelCount = 4;
    const QString path = dir.filePath(QStringLiteral("synthetic.klo"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(LogSynth::framedLz4(LogSynth::Generator(spec))) > 0);
    }

    QThread worker;
    worker.start();
    auto *registry = new LogChannelRegistry;
    auto *evaluator = new PellarisMathsEvaluator(nullptr, registry);
    registry->moveToThread(&worker);
    evaluator->moveToThread(&worker);
    auto *model = new LogsDataModel(nullptr, registry, evaluator);
    model->moveToThread(&worker);
    connect(&worker, &QThread::finished, model, &QObject::deleteLater);
    connect(&worker, &QThread::finished, evaluator, &QObject::deleteLater);
    connect(&worker, &QThread::finished, registry, &QObject::deleteLater);

    {
        SettingsPresenter settings;
        g_faults.clear();
        LogsDataPresenter presenter(&settings, model);
        for (const QString &fault : std::as_const(g_faults)) {
            QVERIFY2(!fault.contains(QLatin1String("has no signal")), qPrintable(fault));
            QVERIFY2(!fault.contains(QLatin1String("could not connect")), qPrintable(fault));
            QVERIFY2(!fault.contains(QLatin1String("QObject::connect")), qPrintable(fault));
            for (const QString &slot : builtSlots())
                QVERIFY2(!fault.endsWith(QLatin1Char(' ') + slot) && !fault.contains(QStringLiteral("::%1(").arg(slot)),
                         qPrintable(fault));
        }

        g_faults.clear();
        presenter.openFile(QUrl::fromLocalFile(path).toString());
        QVERIFY(QTest::qWaitFor([&] { return presenter.logOpen(); }, 60'000));
        QVERIFY(QTest::qWaitFor([&] { return !presenter.loadingOrClosing(); }, 60'000));
        QCOMPARE(presenter.referenceLapID(), LapIdentifier(path, 0));
        presenter.closeFile();
        QVERIFY(QTest::qWaitFor([&] { return !presenter.logOpen(); }, 60'000));
        QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
    }
    worker.quit();
    QVERIFY(worker.wait(60'000));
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
