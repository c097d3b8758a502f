// The typed face of the open logs model: each call reaches the slot of its name on the model's
// thread with its parameters as the slot declares them, a receiver without the slot refuses it
// with one critical message, and with no model nothing is sent or logged; each report reaches its
// receivers in their table's order, and every report is heard by one of the presenters.

#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "manualtime.h"
#include "openlogsworker.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using Call = std::function<bool(const OpenLogsWorker &)>;
// The data tables keep a Call in a column and QFETCH takes it out by type, so std::function has to
// be known to the meta-type system.
Q_DECLARE_METATYPE(Call)

// A GUI-side object whose signals drive the model's setters.
class Source : public QObject
{
    Q_OBJECT

signals:
    // Drives the followers whose value is a plain int: the selected section and the track map
    // index.
    void intChanged(int value);
    void idsChanged(const QList<KavoriId> &ids);
    // One signal serves three followers, the drag trigger, circuit speed and drag speed, since all
    // of them carry a KavoriId::Raw.
    void rawChanged(KavoriId::Raw id);
    void modeChanged(XAxis::XAxisMode mode);
};

// Receives two reports, one of them twice, and notes what it was told, where, in what order.
class Receiver : public QObject
{
public:
    // Takes the first two of the report's three arguments. Receiver has no Q_OBJECT, so the table
    // names its handlers by member pointer and not by slot name.
    void onSummaries(const QList<LogFileSummary> &summaries, const LapIDToInt &markers)
    {
        heard.append(QStringLiteral("summaries %1 %2").arg(summaries.size()).arg(markers.size()));
        // No other handler notes its thread, so one delivery of the summaries report leaves
        // exactly one entry here.
        threads.append(QThread::currentThread());
    }
    // Takes none of what the report gives.
    void onSummariesAgain() { heard.append(QStringLiteral("again")); }
    void onProgress(float progress) { heard.append(QStringLiteral("progress %1").arg(progress)); }

    // All three handlers append to this one list, which makes the order between different reports
    // visible as well as the order within one.
    QStringList heard;
    QList<QThread *> threads;

    // Declared without a size: the definition below sets it to three rows, so code that depends on
    // the size has to come after that definition.
    static const OpenLogsWorker::ReportRow<Receiver> kRows[];
};

// The two summaries rows stand apart on purpose of the order check: with summaries emitted before
// progress, the third row is heard second. Rows of one report run in table order, while different
// reports arrive in the order they were emitted.
const OpenLogsWorker::ReportRow<Receiver> Receiver::kRows[] = {
    OpenLogsWorker::receive<OpenLogsWorker::Report::fileSummariesChanged, &Receiver::onSummaries>(Qt::QueuedConnection),
    OpenLogsWorker::receive<OpenLogsWorker::Report::loadingProgressChanged, &Receiver::onProgress>(
        Qt::QueuedConnection),
    OpenLogsWorker::receive<OpenLogsWorker::Report::fileSummariesChanged, &Receiver::onSummariesAgain>(
        Qt::QueuedConnection),
};

class TestOpenLogsWorker : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the registrations are done before a queued
    // call or report has to carry an argument.
    void initTestCase()
    {
        registerPresenterTestTypes();
        LogsDataPresenter::registerTypes();
    }
    void callsReachTheirSlotOnTheWorker_data();
    void callsReachTheirSlotOnTheWorker();
    void followersDriveTheirSetter_data();
    void followersDriveTheirSetter();
    void refusedAndAbsentModels();
    void reportsReachTheirReceiversInOrder();
    void everyReportIsHeard();
};

// Each row holds a call on the typed face, the parameter type names the slot must be reached with,
// and the values in the same order. A new call on the face needs a row here to be covered.
void TestOpenLogsWorker::callsReachTheirSlotOnTheWorker_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArrayList>("typeNames");
    QTest::addColumn<QVariantList>("values");

    const LapIdentifier lap(QStringLiteral("/logs/a.klo"), 2);
    const QVariant lapValue = QVariant::fromValue(lap);
    const QString path = QStringLiteral("/logs/a.klo");
    const QList<KavoriId> ids{KavoriId(7), KavoriId(9)};
    const QList<LapIdentifier> laps{lap};
    // The slot name doubles as the row's data tag, and the test reads the expected name back from
    // that tag. Renaming a row therefore changes what is checked.
    auto row = [](const char *slot, Call call, QByteArrayList types, QVariantList values) {
        QTest::newRow(slot) << call << types << values;
    };

    // Captured by value, because the lambda is run after this data function has returned and its
    // locals are gone.
    row("openFile", [=](const OpenLogsWorker &w) { return w.openFile(path); }, {"QString"}, {path});
    row("closeFile", [=](const OpenLogsWorker &w) { return w.closeFile(path); }, {"QString"}, {path});
    // Two empty lists mean that the slot must be reached with no parameters at all.
    row("closeAll", [](const OpenLogsWorker &w) { return w.closeAll(); }, {}, {});
    row("changeLapSelection", [=](const OpenLogsWorker &w) { return w.changeLapSelection(lap, 1); },
        {"LapIdentifier", "int"}, {lapValue, 1});
    row("changeLapReference", [=](const OpenLogsWorker &w) { return w.changeLapReference(lap); }, {"LapIdentifier"},
        {lapValue});
    row("changeLapVisibility", [=](const OpenLogsWorker &w) { return w.changeLapVisibility(lap, false); },
        {"LapIdentifier", "bool"}, {lapValue, false});
    row("changeLapOffset", [=](const OpenLogsWorker &w) { return w.changeLapOffset(lap, 0.5); },
        {"LapIdentifier", "double"}, {lapValue, 0.5});
    row("changeLapOffsetByDelta", [=](const OpenLogsWorker &w) { return w.changeLapOffsetByDelta(lap, -2.0); },
        {"LapIdentifier", "double"}, {lapValue, -2.0});
    row("changeLapOffsetByDeltaAndScroll",
        [=](const OpenLogsWorker &w) { return w.changeLapOffsetByDeltaAndScroll(lap, 3.0); },
        {"LapIdentifier", "double"}, {lapValue, 3.0});
    // The interval ends are expected under the type name LogXValue though the values are written
    // as doubles; the names are compared as text, so an alias has to be spelled as the slot spells
    // it.
    row("selectDataInterval", [](const OpenLogsWorker &w) { return w.selectDataInterval(1.0, 5.0, 1000u); },
        {"LogXValue", "LogXValue", "uint"}, {1.0, 5.0, 1000u});
    row("set_linePlotBarsQuantity", [](const OpenLogsWorker &w) { return w.set_linePlotBarsQuantity(400); }, {"int"},
        {400});
    row("setNewCursorPosition", [](const OpenLogsWorker &w) { return w.setNewCursorPosition(1, 2.5); },
        {"int", "LogXValue"}, {1, 2.5});
    row("swapCursorWithPrimary", [](const OpenLogsWorker &w) { return w.swapCursorWithPrimary(1); }, {"int"}, {1});
    row("switchXAxisMode", [](const OpenLogsWorker &w) { return w.switchXAxisMode(XAxis::Distance); },
        {"XAxis::XAxisMode"}, {QVariant::fromValue(XAxis::Distance)});
    // The call is given a plain 11, and the slot must still be reached with a KavoriId::Raw of 11.
    row("switchCircuitSpeedChannel", [](const OpenLogsWorker &w) { return w.switchCircuitSpeedChannel(11); },
        {"KavoriId::Raw"}, {QVariant::fromValue(KavoriId::Raw(11))});
    row("switchDragSpeedChannel", [](const OpenLogsWorker &w) { return w.switchDragSpeedChannel(12); },
        {"KavoriId::Raw"}, {QVariant::fromValue(KavoriId::Raw(12))});
    row("switchDragEventTriggerChannel", [](const OpenLogsWorker &w) { return w.switchDragEventTriggerChannel(13); },
        {"KavoriId::Raw"}, {QVariant::fromValue(KavoriId::Raw(13))});
    row("switchCircuitOrDragMode",
        [](const OpenLogsWorker &w) { return w.switchCircuitOrDragMode(CircuitOrDrag::ForcedDrag); },
        {"CircuitOrDrag::CircuitOrDragMode"}, {QVariant::fromValue(CircuitOrDrag::ForcedDrag)});
    // Three arguments go in and two come out: the bool is not among the slot's parameters, so
    // "math", "tables", false must arrive as just the two byte arrays.
    row("applySyntheticConfigs",
        [](const OpenLogsWorker &w) { return w.applySyntheticConfigs("math", "tables", false); },
        {"QByteArray", "QByteArray"}, {QByteArray("math"), QByteArray("tables")});
    row("setConstantOverride", [](const OpenLogsWorker &w) { return w.setConstantOverride(5, 1.5); },
        {"KavoriId::Raw", "double"}, {QVariant::fromValue(KavoriId::Raw(5)), 1.5});
    row("clearConstantOverride", [](const OpenLogsWorker &w) { return w.clearConstantOverride(5); }, {"KavoriId::Raw"},
        {QVariant::fromValue(KavoriId::Raw(5))});
    row("clearAllConstantOverrides", [](const OpenLogsWorker &w) { return w.clearAllConstantOverrides(); }, {}, {});
    row("provideUnitsUpdate", [](const OpenLogsWorker &w) { return w.provideUnitsUpdate(); }, {}, {});
    row("recomputeAfterUnitPreferencesChanged",
        [](const OpenLogsWorker &w) { return w.recomputeAfterUnitPreferencesChanged(); }, {}, {});
    row("requestEnumChannels", [](const OpenLogsWorker &w) { return w.requestEnumChannels(); }, {}, {});
    row("requestChannelOverlaySnapshot", [=](const OpenLogsWorker &w) { return w.requestChannelOverlaySnapshot(path); },
        {"QString"}, {path});
    row("setChannelOverlay", [=](const OpenLogsWorker &w) { return w.setChannelOverlay(path, 3, 2.0, -1.0); },
        {"QString", "KavoriId::Raw", "double", "double"}, {path, QVariant::fromValue(KavoriId::Raw(3)), 2.0, -1.0});
    row("setLogNotes", [=](const OpenLogsWorker &w) { return w.setLogNotes(path, QStringLiteral("wet")); },
        {"QString", "QString"}, {path, QStringLiteral("wet")});
    row("exportReferenceLog",
        [=](const OpenLogsWorker &w) { return w.exportReferenceLog(1, 0.0, 10.0, ids, QStringLiteral("/x.csv")); },
        {"int", "double", "double", "QList<KavoriId>", "QString"},
        {1, 0.0, 10.0, QVariant::fromValue(ids), QStringLiteral("/x.csv")});
    // The last value is compared as a quintptr, so the plain 77 of the call has to be widened to
    // the type the slot declares.
    row("computeLapMatrixBars", [=](const OpenLogsWorker &w) { return w.computeLapMatrixBars(ids, laps, 4, 77); },
        {"QList<KavoriId>", "QList<LapIdentifier>", "int", "quintptr"},
        {QVariant::fromValue(ids), QVariant::fromValue(laps), 4, QVariant::fromValue(quintptr(77))});
    row("generateDragRaceEventsAtCursor",
        [=](const OpenLogsWorker &w) { return w.generateDragRaceEventsAtCursor(lap); }, {"LapIdentifier"}, {lapValue});
    row("generateDragRaceEventsFromTriggerChannel",
        [=](const OpenLogsWorker &w) { return w.generateDragRaceEventsFromTriggerChannel(lap); }, {"LapIdentifier"},
        {lapValue});
    row("clearDragRaceEventsFromSelectedSection",
        [=](const OpenLogsWorker &w) { return w.clearDragRaceEventsFromSelectedSection(lap); }, {"LapIdentifier"},
        {lapValue});
    row("refreshAvailableTracks", [](const OpenLogsWorker &w) { return w.refreshAvailableTracks(); }, {}, {});
}

void TestOpenLogsWorker::callsReachTheirSlotOnTheWorker()
{
    QFETCH(Call, call);
    QFETCH(QByteArrayList, typeNames);
    QFETCH(QVariantList, values);

    // A fresh double for each row starts with no recorded calls, which is what lets the test
    // demand exactly one.
    WorkerModelDouble worker;
    const OpenLogsWorker face(worker.model());
    QVERIFY(call(face));
    // The slot runs on another thread, so the record is read only after this sync; read earlier,
    // it could still be empty.
    worker.model()->sync();

    const QList<RecordedCall> calls = worker.model()->calls();
    // Catches a call sent twice as well as one not sent. A failed QCOMPARE leaves the function, so
    // first() below is not reached on an empty list.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().name, QByteArray(QTest::currentDataTag()));
    QCOMPARE(calls.first().typeNames, typeNames);
    QCOMPARE(calls.first().values, values);
    // Shows that the slot ran on the worker's thread and not directly on the thread of the caller.
    QCOMPARE(calls.first().thread, worker.thread());
}

void TestOpenLogsWorker::followersDriveTheirSetter_data()
{
    // The enum value travels as an int, and the test casts it back to a Follower.
    QTest::addColumn<int>("follower");
    QTest::addColumn<QByteArray>("slot");
    // The type of this value also decides which signal of Source is connected and emitted.
    QTest::addColumn<QVariant>("value");
    const QList<KavoriId> ids{KavoriId(4)};
    QTest::newRow("selected section") << int(OpenLogsWorker::SelectedSection) << QByteArray("set_selectedSection")
                                      << QVariant(3);
    QTest::newRow("normal fidelity") << int(OpenLogsWorker::NormalFidelityIds) << QByteArray("set_normalFidelityIds")
                                     << QVariant::fromValue(ids);
    QTest::newRow("full fidelity") << int(OpenLogsWorker::FullFidelityIds) << QByteArray("set_fullFidelityIds")
                                   << QVariant::fromValue(ids);
    QTest::newRow("measured") << int(OpenLogsWorker::MeasuredIds) << QByteArray("set_measuredIds")
                              << QVariant::fromValue(ids);
    QTest::newRow("drag trigger") << int(OpenLogsWorker::DragEventTriggerChannelId)
                                  << QByteArray("set_dragEventTriggerChannelId")
                                  << QVariant::fromValue(KavoriId::Raw(8));
    QTest::newRow("x axis") << int(OpenLogsWorker::XAxisMode) << QByteArray("set_xAxisMode")
                            << QVariant::fromValue(XAxis::Distance);
    // The slot cannot be derived from the follower's name: this one and the next two reach slots
    // that do not begin with set_.
    QTest::newRow("circuit speed") << int(OpenLogsWorker::CircuitSpeedChannel)
                                   << QByteArray("switchCircuitSpeedChannel") << QVariant::fromValue(KavoriId::Raw(9));
    QTest::newRow("drag speed") << int(OpenLogsWorker::DragSpeedChannel) << QByteArray("switchDragSpeedChannel")
                                << QVariant::fromValue(KavoriId::Raw(10));
    QTest::newRow("track map") << int(OpenLogsWorker::TrackMapShortListIndex)
                               << QByteArray("pickFinalTrackMapFromTrackMapShortList") << QVariant(2);
}

void TestOpenLogsWorker::followersDriveTheirSetter()
{
    QFETCH(int, follower);
    QFETCH(QByteArray, slot);
    QFETCH(QVariant, value);

    WorkerModelDouble worker;
    const OpenLogsWorker face(worker.model());
    const auto setter = OpenLogsWorker::Follower(follower);
    // The name is checked before anything is connected, so a wrong entry shows up here and not as
    // a call to some other slot.
    QCOMPARE(QByteArray(OpenLogsWorker::slotName(setter)), slot);
    Source source;
    // Each signal has its own member pointer type, so the choice is made in branches that each
    // make their own follow call; the lambda turns the outcome into a single const result.
    const bool followed = [&] {
        switch (value.metaType().id()) {
        case QMetaType::Int:
            return face.follow(&source, &Source::intChanged, setter, Qt::QueuedConnection);
        default:
            // Ids of types outside Qt's built-in set are given out at run time and cannot be case
            // labels, so these types are compared as QMetaType objects.
            if (value.metaType() == QMetaType::fromType<QList<KavoriId>>())
                return face.follow(&source, &Source::idsChanged, setter, Qt::QueuedConnection);
            if (value.metaType() == QMetaType::fromType<XAxis::XAxisMode>())
                return face.follow(&source, &Source::modeChanged, setter, Qt::QueuedConnection);
            // Whatever is neither an int, an id list nor an axis mode is treated as a
            // KavoriId::Raw. A row with a further type needs its own branch here and in the
            // emitting chain below.
            return face.follow(&source, &Source::rawChanged, setter, Qt::QueuedConnection);
        }
    }();
    QVERIFY(followed);
    // These branches must mirror the ones that connected. Emitting a different signal would reach
    // no connection, and the count below would be 0 instead of 1.
    if (value.metaType().id() == QMetaType::Int)
        emit source.intChanged(value.toInt());
    else if (value.metaType() == QMetaType::fromType<QList<KavoriId>>())
        emit source.idsChanged(value.value<QList<KavoriId>>());
    else if (value.metaType() == QMetaType::fromType<XAxis::XAxisMode>())
        emit source.modeChanged(value.value<XAxis::XAxisMode>());
    else
        emit source.rawChanged(value.value<KavoriId::Raw>());
    // The connection is queued, so emit returns without waiting for the setter; the sync comes
    // before the record is read.
    worker.model()->sync();

    const QList<RecordedCall> calls = worker.model()->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().name, slot);
    QCOMPARE(calls.first().values, QVariantList{value});
    QCOMPARE(calls.first().thread, worker.thread());
}

void TestOpenLogsWorker::refusedAndAbsentModels()
{
    // A plain QObject has neither openFile nor closeAll, so a call by name is bound to be refused.
    QObject bare;
    const OpenLogsWorker refusing(&bare, "[Caller]");
    // Two messages belong to one refusal: Qt's own warning and the critical one with the caller's
    // tag. Both are announced before the call, and the test fails if either does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method QObject::openFile"));
    QTest::ignoreMessage(QtCriticalMsg, "[Caller] the open logs model refused the call openFile");
    QVERIFY(!refusing.openFile(QStringLiteral("/logs/a.klo")));

    // A caller's own wording of a refusal.
    static QObject *refusedBy = nullptr;
    // The handler below captures nothing, so it can hand its findings back only through static
    // variables.
    static QByteArray refusedSlot;
    const OpenLogsWorker worded(&bare, "[Caller]", [](const QObject *model, const char *slot) {
        refusedBy = const_cast<QObject *>(model);
        // Assigning to a QByteArray copies the text, so the later comparison does not depend on
        // how long the pointer stays valid.
        refusedSlot = slot;
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method QObject::closeAll"));
    QVERIFY(!worded.closeAll());
    QCOMPARE(refusedBy, &bare);
    QCOMPARE(refusedSlot, QByteArray("closeAll"));

    // No model: false, and not a word.
    QTest::failOnWarning(QRegularExpression(".*"));
    // From here to the end of the function a warning counts as a failure, so the checks on an
    // absent model cover silence as well as the false result.
    const OpenLogsWorker absent;
    QVERIFY(!absent.openFile(QStringLiteral("/logs/a.klo")));
    QVERIFY(!absent.applySyntheticConfigs({}, {}, true));
    // The sender and its signal both exist here; what is absent is the model to drive.
    QVERIFY(!absent.follow(&bare, &QObject::objectNameChanged, OpenLogsWorker::SelectedSection, Qt::QueuedConnection));
}

void TestOpenLogsWorker::reportsReachTheirReceiversInOrder()
{
    WorkerModelDouble worker;
    LogsDataModelDouble *model = worker.model();
    Receiver receiver;
    // The worker is a temporary that is gone at the end of this statement, yet the reports below
    // must arrive: the connections may not depend on its lifetime.
    OpenLogsWorker(model).connectReports(&receiver, Receiver::kRows);
    LogFileSummary summary;
    model->emitReport([=] {
        // Two summaries and one marker give the text "summaries 2 1"; the empty third argument is
        // not passed on to the receiver.
        emit model->fileSummariesChanged({summary, summary}, {{LapIdentifier(QStringLiteral("/a.klo"), 1), 2}}, {});
        emit model->loadingProgressChanged(0.5f);
    });
    // The rows are queued, so the handlers run when events are delivered, and nothing may be
    // compared before that.
    LogsDataModelDouble::deliver();
    // The first emit yields "summaries 2 1" and then "again", the second yields "progress 0.5".
    // The value 0.5 is exact in a float, so its text has no rounding digits.
    QCOMPARE(receiver.heard,
             (QStringList{QStringLiteral("summaries 2 1"), QStringLiteral("again"), QStringLiteral("progress 0.5")}));
    QCOMPARE(receiver.threads, QList<QThread *>{QThread::currentThread()});

    // A model that sends no reports is named once per row; without a model, nothing is said.
    QObject bare;
    // Each ignoreMessage accounts for one message, so the report with two rows is announced twice.
    // Adding a row to the table means adding a line here.
    QTest::ignoreMessage(QtCriticalMsg, "[Caller] the open logs model has no signal fileSummariesChanged");
    QTest::ignoreMessage(QtCriticalMsg, "[Caller] the open logs model has no signal loadingProgressChanged");
    QTest::ignoreMessage(QtCriticalMsg, "[Caller] the open logs model has no signal fileSummariesChanged");
    OpenLogsWorker(&bare, "[Caller]").connectReports(&receiver, Receiver::kRows);
    QTest::failOnWarning(QRegularExpression(".*"));
    OpenLogsWorker().connectReports(&receiver, Receiver::kRows);
}

// A report of the list that no presenter's table connects is a report nobody hears.
void TestOpenLogsWorker::everyReportIsHeard()
{
    WorkerModelDouble worker;
    LogsDataModelDouble *model = worker.model();
    // Both presenters are given the model when they are built and stay alive through the loop,
    // because a connection ends when its receiver is destroyed.
    LogsDataPresenter data(nullptr, model);
    LogsSummaryPresenter summary(model, nullptr, std::make_unique<ManualTimer>());
    // The index serves both as the Report value and as the position of its name, so the two must
    // keep the same order. A report added to the list is checked without a change here, and its
    // name is the failure text.
    for (std::size_t i = 0; i < OpenLogsWorker::reportNames().size(); ++i)
        QVERIFY2(model->heard(OpenLogsWorker::Report(i)), OpenLogsWorker::reportNames()[i]);
}

// Supplies main and the application object that event delivery relies on. The moc include after it
// is needed because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestOpenLogsWorker)
#include "tst_openlogsworker.moc"
