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
                                   "setNewCursorPositionThrottled"};
    return names;
}

} // namespace

class TestLogsDataModelWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void presenterAndModelMeet();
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

QTEST_MAIN(TestLogsDataModelWiring)
#include "tst_logsdatamodelwiring.moc"
