/*
 * Drives a fresh LogsDataPresenter in each test row against a model double on a worker thread and
 * a clock moved by hand. Input comes in through report(), which has the double emit a signal and
 * delivers it here, or through direct calls such as a view would make. Results are read from the
 * presenter's getters and signals, from the toasts gathered in m_toasts and from the calls the
 * double recorded, which are complete only after syncCalls(). Work the presenter defers to a timer
 * does not happen until m_clock is advanced, so checks of it go in the order report, advance,
 * compare. Qt's complaints about calls and connections by name collect in g_faults, and cleanup()
 * fails the test if one is left there.
 */
#include "channelmanager.h"
#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "settingspresenter.h"
#include "src/service/support/channelsfixture.h"
#include "toastmanager.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Stands for an absent value in the reports, such as a boundary or a window end that is not known.
// NaN is unequal to itself, which the change checks of the navigation values and of the cursor
// list have to live with.
constexpr double kNaN = AnalysisTypes::kNaN;

// One toast request with the values the toast manager's signal carried, so a test can check text,
// kind and duration together.
struct Toast
{
    QString message;
    // A ToastManager kind such as Success or Error, held as the int the signal carries;
    // comparisons therefore cast the enum.
    int type;
    int durationMs;
};

// Qt's own complaints about calls and connections by name, and our criticals, fail the test.
QStringList g_faults;
// Warnings as "category message", so that a test can tell which logging category spoke. Unlike an
// entry in g_faults, one here fails nothing by itself.
QStringList g_warnings;
// The handler that was in place before ours. Each message is passed on to it after being sorted,
// so the usual test output stays complete.
QtMessageHandler g_previousHandler = nullptr;

// Sorts a message into the two lists and then passes it on. Qt prints a refused call or connection
// by name as an ordinary warning and carries on, so the text is the only sign of it; a critical
// message counts whatever it says.
void failOnRefusals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("No such method")) || message.contains(QLatin1String("Cannot queue arguments"))
        || message.contains(QLatin1String("QObject::connect"))
        || message.contains(QLatin1String("unregistered datatype")) || type == QtCriticalMsg)
        g_faults.append(message);
    // Not an alternative to the test above: a warning that reads "No such method" lands in both
    // lists.
    if (type == QtWarningMsg)
        g_warnings.append(QString::fromLatin1(context.category) + QLatin1Char(' ') + message);
    g_previousHandler(type, context, message);
}

// Builds a lap summary with the fields the sections depend on. A lap with reference false and
// overlayIndex 0 is shown nowhere; indexes 1 and 2 are the two overlay sections, and a reference
// lap belongs to section 0 whatever its index.
LapSummary lap(const QString &path, int number, const QString &name, bool reference, int overlayIndex)
{
    LapSummary summary;
    summary.id = {path, number};
    summary.name = name;
    summary.reference = reference;
    summary.overlayIndex = overlayIndex;
    return summary;
}

LogFileSummary log(const QString &path, const QList<LapSummary> &laps = {})
{
    LogFileSummary summary;
    // The file's own identifier has -1 where a lap's has its number. Laps in these tests count
    // from 0, so the two cannot be mixed up.
    summary.fileIdentifier = {path, -1};
    summary.pathAndFileName = path;
    // QFileInfo merely splits the text here, so the path need not exist. Toasts and section names
    // are compared with this short form: "/l/a.klo" gives "a.klo".
    summary.fileName = QFileInfo(path).fileName();
    summary.laps = laps;
    return summary;
}

// Evaluates `expression` in a QML context that holds the presenter as "logsDataPresenter", as a
// view's binding or handler would; the error's text, empty when there is none.
QString evaluateInQml(LogsDataPresenter *presenter, const char *expression)
{
    QQmlEngine engine;
    // The context keeps a plain pointer and does not take ownership, so the presenter survives the
    // engine's end on return.
    engine.rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), presenter);
    QQmlExpression evaluated(engine.rootContext(), nullptr, QString::fromLatin1(expression));
    // The value is dropped on purpose: callers look at what the expression did to the presenter.
    // The error state asked for next is that of this evaluation, so the order counts.
    evaluated.evaluate();
    return evaluated.hasError() ? evaluated.error().toString() : QString();
}

} // namespace

// Qt Test runs init() and cleanup() around each row, so each one has its own clock, worker,
// settings and presenter, and rows can't lean on one another. A slot ending in _data fills the
// table for the slot of the same name.
class TestLogsDataPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void rootAndSortInFolder();
    void setters_data();
    void setters();
    void cursorPositionsCompareByElement();
    void monotonicDouble_data();
    void monotonicDouble();
    void callsReachTheWorker_data();
    void callsReachTheWorker();
    void reportsRunOnGuiThreadInRowOrder();
    void sections_data();
    void sections();
    void openAnnouncement_data();
    void openAnnouncement();
    void openReports_data();
    void openReports();
    void overlaySaveFailed();
    void distanceWarning_data();
    void distanceWarning();
    void coordinateUpdate();
    void logLoaded();
    void channelLists();
    void channelProps();
    void sessionConstants();
    void snapshotAcceptance_data();
    void snapshotAcceptance();
    void openChannelModsChoosesChannels();
    void playback();
    void importTrackFile_data();
    void importTrackFile();
    void helpersWithoutChannelManager();
    void helpersWithChannelManager_data();
    void helpersWithChannelManager();
    void qmlWritesChannelLists();
    void modelWithoutTheSignatures();

    void navigationClampZoomPan_data();
    void navigationClampZoomPan();
    void navigationThrottle();
    void navigationGesture();
    void navigationStamps();
    void viewportWaitsForTheBarsAskedFor();
    void navigationViewportAndPixels();
    void sectionNavigation_data();
    void sectionNavigation();
    void sectionSelectionAndDragRace();
    void liveOffsetPreview();
    void liveOffsetPreviewEdges();
    void commitShiftsHeldDataOnce();
    void storeCoalescesBursts();
    void storeWindowTolerance_data();
    void storeWindowTolerance();
    void storeSettlingHoldsAndPurges();
    void storeReferenceLapSuppliesWindow_data();
    void storeReferenceLapSuppliesWindow();
    void storeRemovalSurvivesStaleBurst();
    void barsReportsKeepALocalCursorMove();
    void coordinateReportsKeepALocalCursorMove();
    void accessors();
    void carPathView_data();
    void carPathView();
    void carPathAtCursors();
    void eventPointsAndLapMatrix();
    void trackReports();

private:
    // Boundaries 0..100, scale 1, and (10, 20) requested and sent, so later reports match it.
    void openWindow(double left = 10, double right = 20)
    {
        // The boundaries have to be reported first, because a requested window is clamped to them.
        reportCoordinates(XAxis::Time, 0, 100);
        m_presenter->setVisibleWindowLeftAndRight(left, right);
        // Sends the window now instead of after the 80 ms wait. As long as a requested window is
        // unsent the presenter holds bars reports back, and a test that goes on with lapBars()
        // would see nothing applied.
        m_presenter->flushPendingNavigation();
        // Runs out the zero-delay timers. The viewport announcement of a window that was sent
        // waits longer, for its bars, so a test that listens for it has to let more time pass
        // first.
        m_clock->advance(0ms);
    }
    // Sets which lap each section shows: the map leads from lap to section number, 0 being the
    // reference. The list of open files stays empty, as the tests that use this look sections up
    // by lap and not by file name.
    void showLaps(const LapIDToInt &markers)
    {
        report([markers](LogsDataModelDouble *m) { emit m->fileSummariesChanged({}, markers, {}); });
    }
    // Emits one lap's bars report. left and right name the window the bars belong to, which the
    // presenter compares with the one it asked for; NaN for both means the report names no window.
    // With fullUpdated false the full bars in it are not taken. The presenter only keeps the
    // report until the clock is next advanced, so callers follow up with m_clock->advance(0ms).
    void lapBars(const LapIdentifier &lap, const ChannelIDToSharedBars &normal, const ChannelIDToSharedBars &full,
                 double left, double right, const QList<LogXValue> &cursors = {}, bool fullUpdated = true)
    {
        report([=](LogsDataModelDouble *m) {
            emit m->lapsBarsChanged(lap, normal, full, kNaN, kNaN, left, right, cursors, fullUpdated);
        });
    }
    // The windows posted to the model so far, oldest first, each as the call's arguments with left
    // and right in front. It syncs before reading, so that calls still queued are counted. The
    // list grows during a test, so checks compare its whole content or length.
    QList<QVariantList> sentWindows()
    {
        syncCalls();
        QList<QVariantList> windows;
        for (const RecordedCall &call : m_worker->model()->callsNamed("selectDataInterval"))
            windows.append(call.values);
        return windows;
    }
    // Hands the emission to the double and then delivers it, so that on return the presenter's
    // slots have run on this thread. Several emits in one emitter arrive in the order written.
    // Callers capture by value, because the emitter is stored and run elsewhere.
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *model = m_worker->model();
        model->emitReport([model, emitter] { emitter(model); });
        LogsDataModelDouble::deliver();
    }
    // Delivers first, because a report that reaches the presenter can make it post further calls,
    // as a track shortlist does. The sync after it covers those calls as well; the other way round
    // they would be missed.
    void syncCalls()
    {
        LogsDataModelDouble::deliver();
        m_worker->model()->sync();
    }
    // Reports an x axis with the given boundaries, mode and cursors. The two NaN stand in the
    // places of the visible window, so the report names none. The scale of 1 makes an offset
    // previewed on the axis and the offset sent to the model the same number.
    void reportCoordinates(XAxis::XAxisMode mode, double left, double right, QList<LogXValue> cursors = {})
    {
        report([=](LogsDataModelDouble *m) {
            emit m->coordinateSystemChanged(left, right, kNaN, kNaN, cursors, 1.0, QStringLiteral("t"), mode, 0);
        });
    }

    // The presenter is built on the clock, the worker's model and the settings, so it is declared
    // after them: members are destroyed in reverse order and it goes first, even if cleanup() has
    // not reset them.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
    // The presenter's timers in the order it makes them: playback, navigation flush, gesture,
    // viewport announcement, cursor flush, cursor announcement, then any made later.
    std::vector<ManualTimer *> m_timers;
    QList<Toast> m_toasts;
    // Kept so that cleanup() can drop it. The toast manager is one instance for the whole process
    // and init() connects anew each time; connections left in place would add up and record a
    // single toast several times.
    QMetaObject::Connection m_toastConnection;
};

void TestLogsDataPresenter::initTestCase()
{
    // Test mode keeps the standard paths away from the user's real data, and the two names select
    // the settings store of this test alone. All three must be set before the first
    // SettingsPresenter is made or the track folder is looked up.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logsdatapresenter"));
    // A queued signal or call can carry a type only if Qt knows it. A type left out here shows up
    // as "Cannot queue arguments", which failOnRefusals() turns into a failure.
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
    // Installed once for all tests. The returned handler has to be kept, since failOnRefusals()
    // calls it for each message.
    g_previousHandler = qInstallMessageHandler(failOnRefusals);
}

void TestLogsDataPresenter::init()
{
    g_faults.clear();
    g_warnings.clear();
    m_toasts.clear();
    // Connected before the presenter is made, so that a toast raised during its construction is
    // recorded too.
    m_toastConnection = connect(&ToastManager::instance(), &ToastManager::toastRequested, this,
                                [this](const QString &message, int type, int durationMs) {
                                    m_toasts.append({message, type, durationMs});
                                });
    m_clock = std::make_unique<ManualClock>();
    m_worker = std::make_unique<WorkerModelDouble>();
    m_settings = std::make_unique<SettingsPresenter>();
    ManualClock *clock = m_clock.get();
    // These pointers belonged to the timers of the test before, which went away with its
    // presenter.
    m_timers.clear();
    // The last argument is the factory the presenter gets its timers from. Each timer runs on the
    // manual clock and belongs to the presenter; m_timers only notes the pointers, in the order of
    // creation, so they are good for as long as the presenter lives.
    m_presenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_worker->model(), *clock, [this, clock] {
        auto timer = std::make_unique<ManualTimer>(clock);
        m_timers.push_back(timer.get());
        return timer;
    });
    // Lets the calls made by the constructor arrive now, so that construction() finds them
    // complete and other tests can clear them in one go.
    syncCalls();
}

void TestLogsDataPresenter::cleanup()
{
    // The presenter goes first, since it uses the three others, and the clock last, since the
    // presenter's timers run on it.
    m_presenter.reset();
    m_settings.reset();
    m_worker.reset();
    m_clock.reset();
    disconnect(m_toastConnection);
    // Checked after the teardown, so that a call refused while the presenter was being destroyed
    // fails the test as well.
    QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
}

void TestLogsDataPresenter::construction()
{
    // Before a log is open there are no boundaries, and NaN says so. The cursor and the selected
    // section start at a plain 0.
    QVERIFY(std::isnan(m_presenter->leftXBoundary()));
    QVERIFY(std::isnan(m_presenter->rightXBoundary()));
    QCOMPARE(m_presenter->cursorPosition(), 0.0);
    QCOMPARE(m_presenter->selectedSection(), 0);
    QCOMPARE(m_presenter->sectionCount(), 0);
    QCOMPARE(m_presenter->circuitOrDragMode(), CircuitOrDrag::AutoCircuit);
    QCOMPARE(m_presenter->xAxisMode(), XAxis::Time);
    QVERIFY(m_presenter->currentlyOpenFile().isEmpty());
    QCOMPARE(m_presenter->rootPath(), m_settings->rootPath());
    QVERIFY(m_presenter->splitTimesTableModel());
    QCOMPARE(m_presenter->splitTimesTableModel()->parent(), m_presenter.get());
    // This model has no QObject parent, unlike the other two, so it does not follow the presenter
    // through the parent tree.
    QCOMPARE(m_presenter->channelModsModel()->parent(), nullptr);
    QCOMPARE(m_presenter->channelValueListModel()->parent(), m_presenter.get());

    // The constructor posts exactly these two calls, in this order. That each one carries the
    // worker's thread shows that it was queued across and not run directly on the caller's thread.
    const QList<RecordedCall> calls = m_worker->model()->calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).name, QByteArray("requestEnumChannels"));
    QCOMPARE(calls.at(1).name, QByteArray("provideUnitsUpdate"));
    for (const RecordedCall &call : calls) {
        QCOMPARE(call.thread, m_worker->thread());
        QVERIFY(call.values.isEmpty());
    }
}

void TestLogsDataPresenter::rootAndSortInFolder()
{
    QTemporaryDir folder;
    // Three names have a log's ending and two have not. "d.kloy" merely starts like ".klo", so a
    // filter that matches only the beginning of an ending would let it through.
    for (const char *name : {"b.klo", "a.klf", "c.cvl", "notes.txt", "d.kloy"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Set before the folder is chosen, so the first listing is already sorted: by name,
    // descending, which puts c before b before a.
    m_settings->set_fileSortColumn(0);
    m_settings->set_fileSortAscending(false);
    QSignalSpy rootIndex(m_presenter.get(), &LogsDataPresenter::fileSystemRootIndexChanged);
    QVERIFY(m_presenter->set_rootUrl(QUrl::fromLocalFile(folder.path())));
    QCOMPARE(m_presenter->rootPath(), folder.path());
    QCOMPARE(m_settings->rootPath(), folder.path());
    QCOMPARE(rootIndex.count(), 1);
    QAbstractItemModel *files = m_presenter->fileSystemModel();
    QCOMPARE(files->data(m_presenter->fileSystemRootIndex()).toString(), QFileInfo(folder.path()).fileName());
    // Asks for the root index on each call instead of keeping one, because QTRY_COMPARE runs this
    // again and again while the folder is still being filled.
    auto shown = [&] {
        const QModelIndex root = m_presenter->fileSystemRootIndex();
        QStringList names;
        for (int row = 0; row < files->rowCount(root); ++row)
            names << files->index(row, 0, root).data().toString();
        return names;
    };
    // The browser lists the folder on a thread of its own; hidden, not disabled, are the others.
    QTRY_COMPARE(shown(), (QStringList{"c.cvl", "b.klo", "a.klf"}));
}

// Each value must differ from what a fresh presenter holds, because the test expects the first
// write to be announced exactly once.
void TestLogsDataPresenter::setters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("selectedSection") << QByteArray("selectedSection") << QVariant(2);
    QTest::newRow("trackMapShortList") << QByteArray("trackMapShortList") << QVariant(QStringList{"A", "B"});
    QTest::newRow("trackMapShortListIndex") << QByteArray("trackMapShortListIndex") << QVariant(1);
    QTest::newRow("normalFidelityIds") << QByteArray("normalFidelityIds")
                                       << QVariant::fromValue(QList<KavoriId>{KavoriId(3), KavoriId(7)});
    QTest::newRow("fullFidelityIds") << QByteArray("fullFidelityIds")
                                     << QVariant::fromValue(QList<KavoriId>{KavoriId(9)});
    QTest::newRow("eventIds") << QByteArray("eventIds") << QVariant::fromValue(QList<KavoriId>{KavoriId(0x20000001)});
    QTest::newRow("playingLog") << QByteArray("playingLog") << QVariant(true);
    QTest::newRow("rootUrl") << QByteArray("rootUrl") << QVariant(QUrl::fromLocalFile(QDir::tempPath()));
}

// Writes a property by name through the metaobject, as QML does. The first write must announce the
// new value once, and a second write of the same value must stay silent.
void TestLogsDataPresenter::setters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    const QMetaProperty meta = m_presenter->metaObject()->property(
        m_presenter->metaObject()->indexOfProperty(property));
    QVERIFY(meta.isWritable());
    // The spy is made from the property's own notify signal, so a property declared with the wrong
    // signal fails here as well.
    QSignalSpy changed(m_presenter.get(), meta.notifySignal());
    QVERIFY(meta.write(m_presenter.get(), value));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(meta.read(m_presenter.get()), value);
    QCOMPARE(changed.at(0).at(0), value);
    QVERIFY(meta.write(m_presenter.get(), value));
    QCOMPARE(changed.count(), 1);

    // The slot itself says whether it changed.
    const QByteArray slot = "set_" + property;
    // Starts as true so that a call which never fills it in cannot pass for the expected false.
    bool result = true;
    // The signature is put together from the property: "selectedSection" of type int gives
    // "set_selectedSection(int)". The lookup is by text, so the slot has to be spelled with the
    // metatype's name.
    const QMetaMethod setter = m_presenter->metaObject()->method(
        m_presenter->metaObject()->indexOfMethod(slot + "(" + meta.metaType().name() + ")"));
    QVERIFY(setter.isValid());
    // The type is known only at run time, so the variant's raw data is handed over under the
    // type's name. invoke() matches the names and converts nothing.
    QVERIFY(setter.invoke(m_presenter.get(), Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                          QGenericArgument(meta.metaType().name(), value.constData())));
    QVERIFY(!result);
}

void TestLogsDataPresenter::cursorPositionsCompareByElement()
{
    QSignalSpy changed(m_presenter.get(), &LogsDataPresenter::cursorPositionsChanged);
    // The NaN makes the comparison visible: two lists with the same content differ if they are
    // compared element by element, since NaN is unequal to itself.
    const QList<LogXValue> shared{1.0, kNaN};
    auto reportCursors = [this](const QList<LogXValue> &cursors) {
        report([cursors](LogsDataModelDouble *m) { emit m->logLoaded(0, 10, kNaN, kNaN, cursors, 0, 10); });
    };
    reportCursors(shared);
    const int afterFirst = changed.count();
    QVERIFY(afterFirst >= 1);
    QCOMPARE(m_presenter->cursorPositions().size(), 2);

    // Lists that share one buffer are equal without a look at their elements, so the NaN is never
    // compared and the report counts as no change.
    reportCursors(shared); // a shared copy of the stored list
    QCOMPARE(changed.count(), afterFirst);

    reportCursors(QList<LogXValue>{1.0, kNaN}); // built apart: the NaN differs
    QCOMPARE(changed.count(), afterFirst + 1);
    reportCursors(QList<LogXValue>{1.0, kNaN});
    QCOMPARE(changed.count(), afterFirst + 2);

    // 0.0 and -0.0 are equal numbers, though not equal bytes.
    reportCursors(QList<LogXValue>{1.0, 0.0});
    const int settled = changed.count();
    reportCursors(QList<LogXValue>{1.0, -0.0});
    QCOMPARE(changed.count(), settled);
}

// An update is taken only if its stamp is strictly newer and its value is another one; the rows
// try each condition alone and both together. The column "held" is the value expected afterwards,
// starting from 0.0.
void TestLogsDataPresenter::monotonicDouble_data()
{
    QTest::addColumn<qint64>("stampOffset");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("emits");
    QTest::addColumn<double>("held");
    QTest::newRow("older stamp") << qint64(-1) << 5.0 << false << 0 << 0.0;
    QTest::newRow("same stamp") << qint64(0) << 5.0 << false << 0 << 0.0;
    QTest::newRow("newer, equal value") << qint64(1) << 0.0 << false << 0 << 0.0;
    QTest::newRow("newer, new value") << qint64(1) << 5.0 << true << 1 << 5.0;
    QTest::newRow("newer, NaN") << qint64(1) << kNaN << true << 1 << kNaN;
}

void TestLogsDataPresenter::monotonicDouble()
{
    QFETCH(qint64, stampOffset);
    QFETCH(double, value);
    QFETCH(bool, result);
    QFETCH(int, emits);
    QFETCH(double, held);
    QSignalSpy changed(m_presenter.get(), &LogsDataPresenter::navigationLeftXChanged);
    // The stamp given at construction is read and not assumed, and the rows are offsets from it,
    // so the test does not depend on where the clock starts.
    const MonotonicDouble::Stamp stamp = m_presenter->navigationLeftXStamped().stamp();
    QCOMPARE(m_presenter->update_if_newer_navigationLeftX(MonotonicDouble(value, stamp + stampOffset)), result);
    QCOMPARE(changed.count(), emits);
    if (std::isnan(held))
        QVERIFY(std::isnan(m_presenter->navigationLeftX()));
    else
        QCOMPARE(m_presenter->navigationLeftX(), held);
    // A newer stamp is kept even if the value is the same and nothing is emitted. In the row
    // "newer, equal value" the value stays 0.0 but the stamp moves on by 1, so that an answer
    // between the two would now be refused.
    QCOMPARE(m_presenter->navigationLeftXStamped().stamp(), stampOffset > 0 ? stamp + stampOffset : stamp);

    // A plain write restamps from the clock and always answers false; a NaN is always new.
    m_clock->advance(1ms);
    QVERIFY(!m_presenter->set_navigationLeftX(kNaN));
    QVERIFY(!m_presenter->set_navigationLeftX(kNaN));
    QCOMPARE(changed.count(), emits + 2);
    // The newest stamp used above was stamp + 1, so only a stamp taken from the advanced clock can
    // lie beyond it.
    QVERIFY(m_presenter->navigationLeftXStamped().stamp() > stamp + 1);
    QVERIFY(!m_presenter->set_navigationRightX(0.0));
    QVERIFY(!m_presenter->set_navigationWidthX(3.0));
    QCOMPARE(m_presenter->navigationWidthX(), 3.0);
}

// What callsReachTheWorker() does in a row. The table holds it as an int that the test casts back.
// A new action needs a row and a case in the second switch, and also one in the first if it
// changes a stored setting.
enum class Action {
    OpenUrl,
    OpenPath,
    Close,
    SetOverride,
    ClearOverride,
    ClearAllOverrides,
    OpenChannelMods,
    SetChannelOverlay,
    SetLogNotes,
    SwitchMode,
    ImportTrack,
    SelectSection,
    NormalFidelityIds,
    FullFidelityIds,
    MeasuredRows,
    TrackIndex,
    CircuitSpeed,
    DragSpeed,
    DragTrigger,
    XAxisModeSetting,
};

// Each row ties one action on the presenter to the one slot it has to reach, with the names of the
// argument types as they are given in the call and the values. The type names matter, because a
// call by name is matched by their spelling.
void TestLogsDataPresenter::callsReachTheWorker_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QByteArrayList>("types");
    QTest::addColumn<QVariantList>("values");
    // The name has a space in it, to show that openFile() turns the file URL it is given back into
    // the plain local path.
    const QString local = QDir::tempPath() + QStringLiteral("/a b.klo");
    // Gives the variant the type KavoriId::Raw, the type of the recorded argument, where a bare
    // literal would make it an int.
    auto raw = [](KavoriId::Raw id) { return QVariant::fromValue(id); };
    QTest::newRow("openFile url") << int(Action::OpenUrl) << QByteArray("openFile") << QByteArrayList{"QString"}
                                  << QVariantList{local};
    // Text that is not a URL goes to the model as it is, without being made absolute.
    QTest::newRow("openFile path") << int(Action::OpenPath) << QByteArray("openFile") << QByteArrayList{"QString"}
                                   << QVariantList{QStringLiteral("relative/x.klo")};
    QTest::newRow("closeFile") << int(Action::Close) << QByteArray("closeAll") << QByteArrayList{} << QVariantList{};
    QTest::newRow("override set") << int(Action::SetOverride) << QByteArray("setConstantOverride")
                                  << QByteArrayList{"KavoriId::Raw", "double"} << QVariantList{raw(12), 2.5};
    QTest::newRow("override cleared") << int(Action::ClearOverride) << QByteArray("clearConstantOverride")
                                      << QByteArrayList{"KavoriId::Raw"} << QVariantList{raw(12)};
    QTest::newRow("all cleared") << int(Action::ClearAllOverrides) << QByteArray("clearAllConstantOverrides")
                                 << QByteArrayList{} << QVariantList{};
    QTest::newRow("openChannelMods") << int(Action::OpenChannelMods) << QByteArray("requestChannelOverlaySnapshot")
                                     << QByteArrayList{"QString"} << QVariantList{QStringLiteral("/logs/a.klo")};
    QTest::newRow("setChannelOverlay") << int(Action::SetChannelOverlay) << QByteArray("setChannelOverlay")
                                       << QByteArrayList{"QString", "KavoriId::Raw", "double", "double"}
                                       << QVariantList{QStringLiteral("/logs/a.klo"), raw(0x10000005), 2.0, -1.5};
    QTest::newRow("setLogNotes") << int(Action::SetLogNotes) << QByteArray("setLogNotes")
                                 << QByteArrayList{"QString", "QString"}
                                 << QVariantList{QStringLiteral("/logs/a.klo"), QStringLiteral("wet")};
    QTest::newRow("switchCircuitOrDragMode") << int(Action::SwitchMode) << QByteArray("switchCircuitOrDragMode")
                                             << QByteArrayList{"CircuitOrDrag::CircuitOrDragMode"}
                                             << QVariantList{QVariant::fromValue(CircuitOrDrag::ForcedDrag)};
    // The action imports from a remote address, which fails, and still the model is asked to read
    // its tracks again.
    QTest::newRow("importTrackFile") << int(Action::ImportTrack) << QByteArray("refreshAvailableTracks")
                                     << QByteArrayList{} << QVariantList{};
    QTest::newRow("selectedSection") << int(Action::SelectSection) << QByteArray("set_selectedSection")
                                     << QByteArrayList{"int"} << QVariantList{2};
    QTest::newRow("normalFidelityIds") << int(Action::NormalFidelityIds) << QByteArray("set_normalFidelityIds")
                                       << QByteArrayList{"QList<KavoriId>"}
                                       << QVariantList{QVariant::fromValue(QList<KavoriId>{KavoriId(4)})};
    QTest::newRow("fullFidelityIds") << int(Action::FullFidelityIds) << QByteArray("set_fullFidelityIds")
                                     << QByteArrayList{"QList<KavoriId>"}
                                     << QVariantList{QVariant::fromValue(QList<KavoriId>{KavoriId(5)})};
    // The measurements' rows in view, as QML names them: in row order, a channel perhaps twice.
    QTest::newRow("measured rows") << int(Action::MeasuredRows) << QByteArray("set_measuredIds")
                                   << QByteArrayList{"QList<KavoriId>"}
                                   << QVariantList{
                                          QVariant::fromValue(QList<KavoriId>{KavoriId(3), KavoriId(0x1100C000)})};
    QTest::newRow("trackMapShortListIndex")
        << int(Action::TrackIndex) << QByteArray("pickFinalTrackMapFromTrackMapShortList") << QByteArrayList{"int"}
        << QVariantList{3};
    QTest::newRow("circuit speed") << int(Action::CircuitSpeed) << QByteArray("switchCircuitSpeedChannel")
                                   << QByteArrayList{"KavoriId::Raw"} << QVariantList{raw(77)};
    QTest::newRow("drag speed") << int(Action::DragSpeed) << QByteArray("switchDragSpeedChannel")
                                << QByteArrayList{"KavoriId::Raw"} << QVariantList{raw(78)};
    QTest::newRow("drag trigger") << int(Action::DragTrigger) << QByteArray("set_dragEventTriggerChannelId")
                                  << QByteArrayList{"KavoriId::Raw"} << QVariantList{raw(79)};
    QTest::newRow("x-axis mode") << int(Action::XAxisModeSetting) << QByteArray("set_xAxisMode")
                                 << QByteArrayList{"XAxis::XAxisMode"}
                                 << QVariantList{QVariant::fromValue(XAxis::Distance)};
}

void TestLogsDataPresenter::callsReachTheWorker()
{
    QFETCH(int, action);
    QFETCH(QByteArray, slot);
    QFETCH(QByteArrayList, types);
    QFETCH(QVariantList, values);
    // The settings store outlives a run; start each setting from another value so it changes.
    switch (Action(action)) {
    case Action::CircuitSpeed:
        m_settings->set_circuitSpeedChannelId(0);
        break;
    case Action::DragSpeed:
        m_settings->set_dragSpeedChannelId(0);
        break;
    case Action::DragTrigger:
        m_settings->set_dragEventTriggerChannelId(0);
        break;
    case Action::XAxisModeSetting:
        m_settings->set_xAxisMode(XAxis::Time);
        break;
    default:
        break;
    }
    // The resets above can post calls of their own. They are let through and then forgotten, so
    // that the single call counted below belongs to the action.
    syncCalls();
    m_worker->model()->clearCalls();
    const QString local = QDir::tempPath() + QStringLiteral("/a b.klo");
    SessionConstantsModel *constants = m_presenter->sessionConstantsModel();
    switch (Action(action)) {
    case Action::OpenUrl:
        m_presenter->openFile(QUrl::fromLocalFile(local).toString());
        break;
    case Action::OpenPath:
        m_presenter->openFile(QStringLiteral("relative/x.klo"));
        break;
    case Action::Close:
        m_presenter->closeFile();
        break;
    case Action::SetOverride:
        constants->setOverride(12, 2.5);
        break;
    case Action::ClearOverride:
        // Set first so that there is an override to clear. Its own call is then removed from the
        // record before the step that the row is about.
        constants->setOverride(12, 2.5);
        syncCalls();
        m_worker->model()->clearCalls();
        constants->clearOverride(12);
        break;
    case Action::ClearAllOverrides:
        constants->setOverride(12, 2.5);
        syncCalls();
        m_worker->model()->clearCalls();
        constants->clearAllOverrides();
        break;
    case Action::OpenChannelMods:
        m_presenter->openChannelMods(QStringLiteral("/logs/a.klo"));
        break;
    case Action::SetChannelOverlay:
        m_presenter->setChannelOverlay(QStringLiteral("/logs/a.klo"), 0x10000005, 2.0, -1.5);
        break;
    case Action::SetLogNotes:
        m_presenter->setLogNotes(QStringLiteral("/logs/a.klo"), QStringLiteral("wet"));
        break;
    case Action::SwitchMode:
        m_presenter->switchCircuitOrDragMode(CircuitOrDrag::ForcedDrag);
        break;
    case Action::ImportTrack:
        m_presenter->importTrackFile(QUrl(QStringLiteral("https://example.invalid/t.geojson")));
        break;
    case Action::SelectSection:
        m_presenter->set_selectedSection(2);
        break;
    case Action::NormalFidelityIds:
        m_presenter->set_normalFidelityIds({KavoriId(4)});
        break;
    case Action::FullFidelityIds:
        m_presenter->set_fullFidelityIds({KavoriId(5)});
        break;
    case Action::MeasuredRows: {
        // 285261824 is 0x1100C000 in decimal. It is given twice and in front, and the model must
        // get {3, 0x1100C000}: each id once, in ascending order.
        const QString error = evaluateInQml(m_presenter.get(),
                                            "logsDataPresenter.measureChannels([285261824, 3, 285261824])");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        break;
    }
    case Action::TrackIndex:
        m_presenter->set_trackMapShortListIndex(3);
        break;
    case Action::CircuitSpeed:
        m_settings->set_circuitSpeedChannelId(77);
        break;
    case Action::DragSpeed:
        m_settings->set_dragSpeedChannelId(78);
        break;
    case Action::DragTrigger:
        m_settings->set_dragEventTriggerChannelId(79);
        break;
    case Action::XAxisModeSetting:
        m_settings->set_xAxisMode(XAxis::Distance);
        break;
    }
    syncCalls();
    // Exactly one call of this slot is allowed, so an action that posts its call twice fails.
    // Calls of other slots are not looked at.
    const QList<RecordedCall> calls = m_worker->model()->callsNamed(slot);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).typeNames, types);
    QCOMPARE(calls.at(0).values, values);
    QCOMPARE(calls.at(0).thread, m_worker->thread());
    g_warnings.clear();
    // The import of a remote address fails by design here; its toast is the import's own business.
    if (Action(action) != Action::ImportTrack)
        QVERIFY(m_toasts.isEmpty());
}

// Each signal watched here is emitted by another part of the presenter that takes the same report,
// so the order of the notes is the order in which the parts ran. A toast must come after the data
// it speaks of has been stored.
void TestLogsDataPresenter::reportsRunOnGuiThreadInRowOrder()
{
    QStringList order;
    QList<QThread *> threads;
    // Declared after the two lists, so it is destroyed before them and no later signal writes to a
    // list that is gone.
    QObject context; // the connections end with the test
    auto note = [&](const char *what) {
        order << QString::fromLatin1(what);
        threads << QThread::currentThread();
    };
    connect(m_presenter.get(), &LogsDataPresenter::referenceFileNameChanged, &context, [&] { note("sections"); });
    connect(m_presenter.get(), &LogsDataPresenter::previewBarsChanged, &context, [&] { note("coordinates"); });
    connect(m_presenter.get(), &LogsDataPresenter::loadingOrClosingChanged, &context, [&] { note("loading"); });
    connect(&ToastManager::instance(), &ToastManager::toastRequested, &context, [&] { note("toast"); });

    report([](LogsDataModelDouble *m) {
        emit m->fileSummariesChanged({log(QStringLiteral("/logs/a.klo"), {lap("/logs/a.klo", 0, "Lap 1", true, 0)})},
                                     {{{QStringLiteral("/logs/a.klo"), 0}, 0}}, {});
    });
    QCOMPARE(order, (QStringList{"sections", "toast"}));
    order.clear();
    // A distance axis of only 0.5 also raises the warning about missing speed data, which is how
    // this report comes to have a toast to put in order.
    report([](LogsDataModelDouble *m) {
        emit m->coordinateSystemChanged(0, 0.5, kNaN, kNaN, {}, 1.0, QStringLiteral("m"), XAxis::Distance, 0);
    });
    QCOMPARE(order, (QStringList{"coordinates", "toast"}));
    report([](LogsDataModelDouble *m) { emit m->loadingOrClosingChanged(true); });
    QVERIFY(m_presenter->loadingOrClosing());
    for (QThread *thread : threads)
        QCOMPARE(thread, QThread::currentThread());
}

void TestLogsDataPresenter::sections_data()
{
    QTest::addColumn<QList<LogFileSummary>>("summaries");
    QTest::addColumn<QStringList>("names"); // reference file, lap, first file, lap, second file, lap
    QTest::addColumn<int>("count");
    const QString a = QStringLiteral("/logs/a.klo");
    const QString b = QStringLiteral("/logs/b.klo");
    QTest::newRow("three sections")
        << QList<LogFileSummary>{log(a, {lap(a, 0, "Lap 1", true, 0), lap(a, 1, "Lap 2", false, 2)}),
                                 log(b, {lap(b, 0, "Out Lap", false, 1)})}
        << QStringList{"a.klo", "Lap 1", "b.klo", "Out Lap", "a.klo", "Lap 2"} << 3;
    // Lap 4 has overlay index 1 but is flagged as reference, and the flag decides: it does not
    // show up as the first overlay. The names come from log b because it is reported last.
    QTest::newRow("two references: the last wins, both count")
        << QList<LogFileSummary>{log(a, {lap(a, 0, "Lap 1", true, 0)}), log(b, {lap(b, 3, "Lap 4", true, 1)})}
        << QStringList{"b.klo", "Lap 4", "", "", "", ""} << 2;
    QTest::newRow("overlay 0 and 3 are no sections")
        << QList<LogFileSummary>{log(a, {lap(a, 0, "Lap 1", false, 0), lap(a, 1, "Lap 2", false, 3)})}
        << QStringList{"", "", "", "", "", ""} << 0;
    QTest::newRow("nothing open") << QList<LogFileSummary>{} << QStringList{"", "", "", "", "", ""} << 0;
}

void TestLogsDataPresenter::sections()
{
    QFETCH(QList<LogFileSummary>, summaries);
    QFETCH(QStringList, names);
    QFETCH(int, count);
    // Something shown before, so that clearing is seen too.
    const QString z = QStringLiteral("/logs/z.klo");
    report([z](LogsDataModelDouble *m) {
        emit m->fileSummariesChanged(
            {log(z, {lap(z, 0, "Z1", true, 0), lap(z, 1, "Z2", false, 1), lap(z, 2, "Z3", false, 2)})}, {}, {});
    });
    // Works the markers out from the same summaries: 0 for a reference lap whatever its index, the
    // overlay index for others, and no entry for a lap that is not selected.
    LapIDToInt markers;
    for (const LogFileSummary &summary : summaries) {
        for (const LapSummary &l : summary.laps) {
            if (l.reference || l.overlayIndex != 0)
                markers.insert(l.id, l.reference ? 0 : l.overlayIndex);
        }
    }
    report([=](LogsDataModelDouble *m) { emit m->fileSummariesChanged(summaries, markers, {}); });
    const QStringList shown{m_presenter->referenceFileName(),     m_presenter->referenceSectorName(),
                            m_presenter->firstOverlayFileName(),  m_presenter->firstOverlaySectorName(),
                            m_presenter->secondOverlayFileName(), m_presenter->secondOverlaySectorName()};
    QCOMPARE(shown, names);
    QCOMPARE(m_presenter->sectionCount(), count);
    QCOMPARE(m_presenter->selectedLapMarkers(), markers);
    // The presenter's map is keyed by section, so laps with the same marker share an entry. With
    // two references both are marked 0: one entry here, although sectionCount() says 2. A lap
    // marked 3 has an entry here and is not counted there.
    QCOMPARE(m_presenter->sectionLapIds().size(), QSet<int>(markers.cbegin(), markers.cend()).size());
}

// Each inner list holds all the logs open at one report. A toast is due for each path that the
// report before did not have, so an empty report in between makes the same log new again.
void TestLogsDataPresenter::openAnnouncement_data()
{
    QTest::addColumn<QList<QStringList>>("reports");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("one log, reported twice")
        << QList<QStringList>{{"/l/a.klo"}, {"/l/a.klo"}} << QStringList{"Opened: a.klo"};
    QTest::newRow("closed and opened again")
        << QList<QStringList>{{"/l/a.klo"}, {}, {"/l/a.klo"}} << QStringList{"Opened: a.klo", "Opened: a.klo"};
    // New logs are told apart by path and not by name: /m/a.klo is announced although the toast
    // reads the same as the first.
    QTest::newRow("one name in two folders")
        << QList<QStringList>{{"/l/a.klo"}, {"/l/a.klo", "/m/a.klo"}} << QStringList{"Opened: a.klo", "Opened: a.klo"};
    QTest::newRow("a second log") << QList<QStringList>{{"/l/a.klo"}, {"/l/a.klo", "/l/b.klo"}}
                                  << QStringList{"Opened: a.klo", "Opened: b.klo"};
}

void TestLogsDataPresenter::openAnnouncement()
{
    QFETCH(QList<QStringList>, reports);
    QFETCH(QStringList, toasts);
    for (const QStringList &paths : reports) {
        QList<LogFileSummary> summaries;
        for (const QString &path : paths)
            summaries << log(path);
        report([summaries](LogsDataModelDouble *m) { emit m->fileSummariesChanged(summaries, {}, {}); });
    }
    QStringList shown;
    for (const Toast &toast : std::as_const(m_toasts)) {
        shown << toast.message;
        QCOMPARE(toast.type, int(ToastManager::Success));
        QCOMPARE(toast.durationMs, 4000);
    }
    QCOMPARE(shown, toasts);
}

// The open logs model's finished texts about an open are shown as they come.
void TestLogsDataPresenter::openReports_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("type");
    QTest::newRow("failed") << true << "Not a log: x.bin" << int(ToastManager::Error);
    QTest::newRow("opened in part") << false << "Opened \"x.klo\" only in part: the file ends early, at byte 9000."
                                    << int(ToastManager::Warning);
}

void TestLogsDataPresenter::openReports()
{
    QFETCH(bool, failed);
    QFETCH(QString, message);
    QFETCH(int, type);
    // Both texts come finished from the model, so the kind of toast is all the presenter adds: an
    // error if the log did not open, a warning if part of it did.
    report([failed, message](LogsDataModelDouble *m) {
        if (failed)
            emit m->fileOpenFailed(message);
        else
            emit m->fileOpenedIncomplete(message);
    });
    QCOMPARE(m_toasts.size(), 1);
    QCOMPARE(m_toasts.at(0).message, message);
    QCOMPARE(m_toasts.at(0).type, type);
    QCOMPARE(m_toasts.at(0).durationMs, 8000);
}

void TestLogsDataPresenter::overlaySaveFailed()
{
    report([](LogsDataModelDouble *m) {
        emit m->overlaySaveFailed(QStringLiteral("/logs/run.klo"), QStringLiteral("Permission denied"));
    });
    // Told as every refused save is: an error naming the file, with the reason.
    QCOMPARE(m_toasts.size(), 1);
    // The report names the log, run.klo, while the toast names run.kly: the ending is replaced to
    // name the file that the notes and corrections go to.
    QCOMPARE(m_toasts.at(0).message,
             QStringLiteral("The notes and corrections of the log cannot be saved to run.kly: "
                            "Permission denied. The change stays in the window and is saved "
                            "with the next one."));
    QCOMPARE(m_toasts.at(0).type, int(ToastManager::Error));
}

// One coordinate report in a row of distanceWarning(), with the mode as an int. If announceLog is
// set, a new log is reported as open just before it.
struct CoordinateStep
{
    int mode;
    double left;
    double right;
    bool announceLog = false;
};
Q_DECLARE_METATYPE(CoordinateStep)

void TestLogsDataPresenter::distanceWarning_data()
{
    QTest::addColumn<QList<CoordinateStep>>("steps");
    QTest::addColumn<int>("warnings");
    const int d = XAxis::Distance;
    const int t = XAxis::Time;
    QTest::newRow("short span twice warns once") << QList<CoordinateStep>{{d, 0, 0.5}, {d, 0, 0.5}} << 1;
    // The warning is given once and then rests until something arms it again. Here the first 0.5
    // warns, the span of 1.0 arms it, and the second 0.5 warns again, which makes two.
    QTest::newRow("a span of 1.0 clears, the next short span warns")
        << QList<CoordinateStep>{{d, 0, 0.5}, {d, 0, 1.0}, {d, 0, 0.5}} << 2;
    // A span with NaN in it is neither smaller nor larger than any limit, so a plain comparison
    // would miss it. It has to count as missing data.
    QTest::newRow("NaN right boundary warns") << QList<CoordinateStep>{{d, 0, kNaN}} << 1;
    QTest::newRow("time mode never warns") << QList<CoordinateStep>{{t, 0, 0.5}, {t, 0, kNaN}} << 0;
    // The first step warns, the second announces a log and so warns again, and the third stays
    // silent because that log has had its warning: two in all.
    QTest::newRow("a newly announced log warns again")
        << QList<CoordinateStep>{{d, 0, 0.5}, {d, 0, 0.5, true}, {d, 0, 0.5}} << 2;
}

void TestLogsDataPresenter::distanceWarning()
{
    QFETCH(QList<CoordinateStep>, steps);
    QFETCH(int, warnings);
    int count = 0;
    for (const CoordinateStep &step : steps) {
        if (step.announceLog) {
            // The running number gives each announcement a path not used before, so it counts as a
            // newly opened log.
            const QString path = QStringLiteral("/l/%1.klo").arg(count++);
            report([path](LogsDataModelDouble *m) { emit m->fileSummariesChanged({log(path)}, {}, {}); });
        }
        reportCoordinates(XAxis::XAxisMode(step.mode), step.left, step.right);
    }
    int shown = 0;
    // The announcements raise "Opened:" toasts of their own, which are expected and not part of
    // the count.
    for (const Toast &toast : std::as_const(m_toasts)) {
        if (toast.message.startsWith(QLatin1String("Opened:")))
            continue;
        QCOMPARE(toast.message,
                 QStringLiteral("Distance mode: speed channel has no data in this log. Check the speed "
                                "channel setting in Settings."));
        QCOMPARE(toast.type, int(ToastManager::Error));
        QCOMPARE(toast.durationMs, 8000);
        ++shown;
    }
    QCOMPARE(shown, warnings);
}

void TestLogsDataPresenter::coordinateUpdate()
{
    QSignalSpy visible(m_presenter.get(), &LogsDataPresenter::visibleAreaChanged);
    QSignalSpy previews(m_presenter.get(), &LogsDataPresenter::previewBarsChanged);
    QSignalSpy mode(m_presenter.get(), &LogsDataPresenter::isDistanceModeChanged);
    report([](LogsDataModelDouble *m) {
        // The values in order: boundaries 10 and 5000, visible window 100 and 400, two cursors,
        // the scale, the title and the mode.
        emit m->coordinateSystemChanged(10, 5000, 100, 400, {250, 300}, 0.001, QStringLiteral("Distance (m)"),
                                        XAxis::Distance, 0);
    });
    QCOMPARE(m_presenter->leftXBoundary(), 10.0);
    QCOMPARE(m_presenter->rightXBoundary(), 5000.0);
    QCOMPARE(m_presenter->xAxisScaleFactor(), 0.001);
    QCOMPARE(m_presenter->xAxisTitle(), QStringLiteral("Distance (m)"));
    QCOMPARE(m_presenter->xAxisMode(), XAxis::Distance);
    QVERIFY(m_presenter->isDistanceMode());
    QCOMPARE(mode.count(), 1);
    // The single cursor position is the first entry of the list of cursors.
    QCOMPARE(m_presenter->cursorPosition(), 250.0);
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{250, 300}));
    QCOMPARE(visible.count(), 1);
    // The third value is the width of the window: 400 - 100 = 300.
    QCOMPARE(visible.at(0), (QVariantList{100.0, 400.0, 300.0}));
    QCOMPARE(previews.count(), 1);

    // Without a visible window nothing is announced for it.
    reportCoordinates(XAxis::Distance, 10, 5000);
    QCOMPARE(visible.count(), 1);
    // The previews are announced with each coordinate report, even though this one repeats the
    // boundaries.
    QCOMPARE(previews.count(), 2);
}

void TestLogsDataPresenter::logLoaded()
{
    QSignalSpy cursor(m_presenter.get(), &LogsDataPresenter::cursorPositionChanged);
    QSignalSpy previews(m_presenter.get(), &LogsDataPresenter::previewBarsChanged);
    // The report carries the boundaries 1 and 9, the window 2 and 8 and then the cursors, of which
    // the first becomes cursorPosition().
    report([](LogsDataModelDouble *m) { emit m->logLoaded(1, 9, 2, 8, {4, 6}, 0, 0); });
    QCOMPARE(m_presenter->leftXBoundary(), 1.0);
    QCOMPARE(m_presenter->rightXBoundary(), 9.0);
    QCOMPARE(m_presenter->cursorPosition(), 4.0);
    QCOMPARE(cursor.count(), 1);
    // An empty list keeps the cursor and still replaces the list.
    report([](LogsDataModelDouble *m) { emit m->logLoaded(1, 9, 2, 8, {}, 0, 0); });
    QCOMPARE(m_presenter->cursorPosition(), 4.0);
    QVERIFY(m_presenter->cursorPositions().isEmpty());
    QCOMPARE(previews.count(), 2);
}

void TestLogsDataPresenter::channelLists()
{
    QSignalSpy allIds(m_presenter.get(), &LogsDataPresenter::allIdsChanged);
    // All the reports are emitted in one go and delivered together, which also shows that none of
    // them disturbs the value another has set.
    report([](LogsDataModelDouble *m) {
        emit m->allIdsChanged({KavoriId(7), KavoriId(0x10000005), KavoriId(3)});
        emit m->channelsWithAvailableDataInSelectedLogChanged({KavoriId(3)});
        emit m->channelsWithAvailableDataInAtLeastOneLogChanged({KavoriId(3), KavoriId(7)});
        emit m->loggedChannelsChanged({KavoriId(7)});
        emit m->userIdsChanged({KavoriId(0x10000005)});
        emit m->enumChannelsChanged({KavoriId(3)});
        emit m->enumIntToTextChanged({{KavoriId(3), {{1, QStringLiteral("On")}}}});
        emit m->unitsChanged({QStringLiteral("kPa"), QStringLiteral("rpm")});
        emit m->mathCompileMessagesChanged({{QStringLiteral("m1"), QStringLiteral("error")}});
        emit m->busyChanged(true);
        emit m->logOpenChanged(true);
        emit m->noDistanceDataChanged(true);
        emit m->loadingProgressChanged(0.5f);
        emit m->circuitOrDragModeChanged(CircuitOrDrag::AutoDrag);
        emit m->referenceLapChanged({QStringLiteral("/l/a.klo"), -1}, {QStringLiteral("/l/a.klo"), 2});
    });
    // The ids keep the order of the report, 3 staying behind 0x10000005, and come out as raw
    // numbers.
    QCOMPARE(m_presenter->allIds(), (QList<KavoriId::Raw>{7, 0x10000005, 3}));
    QCOMPARE(allIds.count(), 1);
    QCOMPARE(m_presenter->channelsWithAvailableDataInSelectedLog(), (QList<KavoriId::Raw>{3}));
    QCOMPARE(m_presenter->channelsWithAvailableDataInAtLeastOneLog(), (QList<KavoriId::Raw>{3, 7}));
    QCOMPARE(m_presenter->loggedChannels(), (QList<KavoriId::Raw>{7}));
    QCOMPARE(m_presenter->userIds(), (QList<KavoriId::Raw>{0x10000005}));
    QVERIFY(m_presenter->isEnumChannel(KavoriId(3)));
    QCOMPARE(m_presenter->enumChannelValue(KavoriId(3), 1), QStringLiteral("On"));
    QCOMPARE(m_presenter->units()->stringList(), (QStringList{"kPa", "rpm"}));
    QCOMPARE(m_presenter->mathCompileMessages().value(QStringLiteral("m1")).toString(), QStringLiteral("error"));
    QVERIFY(m_presenter->busy());
    QVERIFY(m_presenter->logOpen());
    QVERIFY(m_presenter->noDistanceData());
    QCOMPARE(m_presenter->loadingProgress(), 0.5f);
    QCOMPARE(m_presenter->circuitOrDragMode(), CircuitOrDrag::AutoDrag);
    // The report holds the file's identifier and then the lap's; only the second has a lap number,
    // 2, and it is the one expected here.
    QCOMPARE(m_presenter->referenceLapID(), (LapIdentifier{QStringLiteral("/l/a.klo"), 2}));
    // The same report again announces nothing.
    report([](LogsDataModelDouble *m) { emit m->allIdsChanged({KavoriId(7), KavoriId(0x10000005), KavoriId(3)}); });
    QCOMPARE(allIds.count(), 1);
}

void TestLogsDataPresenter::channelProps()
{
    ChannelIdToProperties properties;
    ChannelProperties boost;
    boost.name = QStringLiteral("Boost");
    boost.units = QStringLiteral("kPa");
    boost.variableName = QStringLiteral("boost");
    boost.decPlaces = 1;
    properties.insert(KavoriId(0x10000005), boost);
    QSignalSpy props(m_presenter.get(), &LogsDataPresenter::channelPropsChanged);
    report([properties](LogsDataModelDouble *m) { emit m->channelPropertiesChanged(properties); });
    // The map is keyed by the channel id in decimal text: 0x10000005 is 268435461.
    QCOMPARE(m_presenter->channelProps().keys(), (QStringList{"268435461"}));
    const QVariantMap entry = m_presenter->channelProps().value(QStringLiteral("268435461")).toMap();
    QCOMPARE(entry, (QVariantMap{{"name", "Boost"}, {"units", "kPa"}, {"variableName", "boost"}, {"decPlaces", 1}}));
    QCOMPARE(props.count(), 1);
    QCOMPARE(m_presenter->getDecimalPlacesForChannelID(0x10000005), 1);
    // A channel without properties falls back to 3 decimal places.
    QCOMPARE(m_presenter->getDecimalPlacesForChannelID(5), 3);
    report([properties](LogsDataModelDouble *m) { emit m->channelPropertiesChanged(properties); });
    QCOMPARE(props.count(), 1);
}

void TestLogsDataPresenter::sessionConstants()
{
    ChannelIdToProperties properties;
    ChannelProperties fuel;
    fuel.name = QStringLiteral("Fuel density");
    fuel.units = QStringLiteral("kg/l");
    properties.insert(KavoriId(20), fuel);
    report([properties](LogsDataModelDouble *m) {
        emit m->channelPropertiesChanged(properties);
        // The keys are channel ids as text. "12" has no properties and is named "Channel 12",
        // while "abc" is no number and gives no row. An override comes as text as well, and "0.74"
        // has to be read as 0.74.
        emit m->sessionConstantsChanged({{QStringLiteral("12"), 3.5}, {QStringLiteral("abc"), 1.0}},
                                        {{QStringLiteral("20"), QStringLiteral("0.74")}});
    });
    const QList<SessionConstantRow> rows = m_presenter->sessionConstantsModel()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).name, QStringLiteral("Channel 12"));
    QCOMPARE(rows.at(0).units, QString());
    QCOMPARE(rows.at(0).loggedValue, 3.5);
    QCOMPARE(rows.at(1).name, QStringLiteral("Fuel density"));
    QCOMPARE(rows.at(1).units, QStringLiteral("kg/l"));
    // Channel 20 appears only among the overrides, so its row exists without a logged value behind
    // it.
    QVERIFY(!rows.at(1).fromLog);
    QCOMPARE(rows.at(1).overrideValue, 0.74);
}

// An answer is accepted if it belongs to the log that was asked for, or if no particular log was
// named. Without this check a late answer for one log would fill the dialog that has since been
// opened for another.
void TestLogsDataPresenter::snapshotAcceptance_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("askedPath");
    QTest::addColumn<QString>("answeredPath");
    QTest::addColumn<bool>("accepted");
    const QString here = QDir::currentPath();
    QTest::newRow("nothing asked: any answer") << false << QString() << QStringLiteral("/l/a.klo") << true;
    QTest::newRow("empty asked: the current log") << true << QString() << QStringLiteral("/l/a.klo") << true;
    QTest::newRow("the log asked for") << true << QStringLiteral("/l/a.klo") << QStringLiteral("/l/a.klo") << true;
    // The paths are compared as files and not as text: "a.klo" resolved against the current folder
    // is the absolute path in the answer.
    QTest::newRow("the same file, relative")
        << true << QStringLiteral("a.klo") << here + QStringLiteral("/a.klo") << true;
    QTest::newRow("another log") << true << QStringLiteral("/l/a.klo") << QStringLiteral("/l/b.klo") << false;
}

void TestLogsDataPresenter::snapshotAcceptance()
{
    QFETCH(bool, asked);
    QFETCH(QString, askedPath);
    QFETCH(QString, answeredPath);
    QFETCH(bool, accepted);
    // Channel 3 needs data and properties before the snapshot arrives, or the accepted scale would
    // have no row to appear in.
    report([](LogsDataModelDouble *m) {
        emit m->channelsWithAvailableDataInAtLeastOneLogChanged({KavoriId(3)});
        emit m->channelPropertiesChanged({{KavoriId(3), ChannelProperties()}});
    });
    if (asked)
        m_presenter->openChannelMods(askedPath);
    const QVariantMap snapshot{
        {QStringLiteral("path"), QStringLiteral("/l/a.kloy")},
        {QStringLiteral("notes"), QStringLiteral("dry")},
        {QStringLiteral("channels"),
         QVariantMap{
             {QStringLiteral("3"), QVariantMap{{QStringLiteral("scale"), 2.0}, {QStringLiteral("offset"), 1.0}}}}},
    };
    report([answeredPath, snapshot](LogsDataModelDouble *m) {
        emit m->channelOverlaySnapshotReady(answeredPath, snapshot);
    });
    ChannelModsModel *mods = m_presenter->channelModsModel();
    // A refused answer must leave no trace: the notes stay unready and both texts empty.
    QCOMPARE(mods->notesReady(), accepted);
    QCOMPARE(mods->notes(), accepted ? QStringLiteral("dry") : QString());
    QCOMPARE(mods->overlayPath(), accepted ? QStringLiteral("/l/a.kloy") : QString());
    if (accepted) {
        QCOMPARE(mods->logPath(), answeredPath);
        QCOMPARE(mods->rowCount(), 1);
        QCOMPARE(mods->index(0).data(ChannelModsModel::ScaleRole).toDouble(), 2.0);
    }
}

void TestLogsDataPresenter::openChannelModsChoosesChannels()
{
    ChannelModsModel *mods = m_presenter->channelModsModel();
    // Watches the model for the rest of the test and reports rows that come or go without the
    // signals a view relies on.
    QAbstractItemModelTester tester(mods);
    m_presenter->openChannelMods(QStringLiteral("/l/a.klo"));
    QCOMPARE(mods->rowCount(), 0); // no channel lists yet
    QCOMPARE(m_presenter->channelModsPath(), QStringLiteral("/l/a.klo"));
    report([](LogsDataModelDouble *m) {
        emit m->channelsWithAvailableDataInAtLeastOneLogChanged({KavoriId(3), KavoriId(4)});
    });
    // The rows depend on what is known when the dialog opens. With just the list for all logs,
    // channels 3 and 4 make two rows; once the selected log's list {4} has come, opening without a
    // path gives one.
    m_presenter->openChannelMods(QStringLiteral("/l/a.klo"));
    QCOMPARE(mods->rowCount(), 2);
    QVERIFY(!mods->notesReady());
    report([](LogsDataModelDouble *m) { emit m->channelsWithAvailableDataInSelectedLogChanged({KavoriId(4)}); });
    m_presenter->openChannelMods();
    QCOMPARE(mods->rowCount(), 1);
    QCOMPARE(mods->index(0).data(ChannelModsModel::ChannelIdRole).toInt(), 4);
    QVERIFY(m_presenter->channelModsPath().isEmpty());

    // An edit in the dialog's model goes to the worker with the model's log.
    report([](LogsDataModelDouble *m) { emit m->channelOverlaySnapshotReady(QStringLiteral("/l/a.klo"), {}); });
    // channelModsPath() is empty by now, so the path in the calls checked below can only be the
    // one the dialog's model took from the snapshot.
    m_worker->model()->clearCalls();
    mods->setScale(0, 2.5);
    mods->setNotes(QStringLiteral("new tyres"));
    syncCalls();
    const QList<RecordedCall> overlay = m_worker->model()->callsNamed("setChannelOverlay");
    QCOMPARE(overlay.size(), 1);
    // Row 0 is channel 4 here. The call carries scale and offset together, so the untouched offset
    // of 0.0 goes with the new scale.
    QCOMPARE(overlay.at(0).values,
             (QVariantList{QStringLiteral("/l/a.klo"), QVariant::fromValue(KavoriId::Raw(4)), 2.5, 0.0}));
    QCOMPARE(m_worker->model()->callsNamed("setLogNotes").at(0).values,
             (QVariantList{QStringLiteral("/l/a.klo"), QStringLiteral("new tyres")}));
}

void TestLogsDataPresenter::playback()
{
    // Finds the playback timer by its interval of 25 ms among the timers due within an hour. A
    // stopped timer is not due, so null means that playback is not running.
    auto timer = [&]() -> ManualTimer * {
        for (ManualTimer *t : m_clock->dueWithin(std::chrono::hours(1))) {
            if (t->interval() == 25ms)
                return t;
        }
        return nullptr;
    };
    QSignalSpy playing(m_presenter.get(), &LogsDataPresenter::playingLogChanged);

    // The right edge: the next position would pass it, so playback ends at the first tick.
    m_presenter->set_navigationRightX(10000);
    QVERIFY(m_presenter->set_playingLog(true));
    QVERIFY(!m_presenter->set_playingLog(true));
    QVERIFY(timer() != nullptr);
    m_clock->advance(24ms);
    QVERIFY(m_presenter->playingLog());
    m_clock->advance(1ms); // 25 ms at 1000 x units per ms: 25000, past 10000
    QVERIFY(!m_presenter->playingLog());
    QCOMPARE(playing.count(), 2);
    QCOMPARE(playing.at(1).at(0).toBool(), false);
    QVERIFY(timer() == nullptr);
    // The step past the edge is dropped and not cut short: the cursor stays at 0, neither at 10000
    // nor at 25000.
    QCOMPARE(m_presenter->cursorPosition(), 0.0);

    // Room to move: the timer keeps ticking every 25 ms on the injected clock.
    m_presenter->set_navigationRightX(1e9);
    m_presenter->set_playingLog(true);
    // Four ticks of 25 ms, which at the same rate is 100000 x units and far short of the new right
    // edge.
    m_clock->advance(100ms);
    QVERIFY(m_presenter->playingLog());
    QVERIFY(timer() != nullptr);

    // Leaving time mode ends playback.
    reportCoordinates(XAxis::Distance, 0, 1000);
    QVERIFY(!m_presenter->playingLog());
    QVERIFY(timer() == nullptr);
    reportCoordinates(XAxis::Time, 0, 1000);
    m_presenter->set_playingLog(true);
    // New boundaries alone do not end playback; only the change of mode above did.
    reportCoordinates(XAxis::Time, 0, 2000);
    QVERIFY(m_presenter->playingLog());
    m_presenter->set_playingLog(false);
}

void TestLogsDataPresenter::importTrackFile_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("toast"); // empty: imported
    // Wraps a list of coordinates in a small GeoJSON document with one line named "trackouter", so
    // that the rows differ in the coordinates alone. GeoJSON puts the longitude first.
    const auto track = [](const char *outer) {
        return QByteArray("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
                          "{\"name\":\"trackouter\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":")
            + outer + "}}]}";
    };
    const QByteArray good = track("[[172,-43],[172.001,-43.001]]");
    QTest::newRow("first import") << "first" << good << "";
    // A file of that name is already there. The import must fail and leave the older file alone,
    // not replace it.
    QTest::newRow("second import of one name") << "second" << good << "Could not import track file circuit.geojson";
    QTest::newRow("a non-local address") << "remote" << good
                                         << "Could not import track file https://example.invalid/circuit.geojson";
    QTest::newRow("no track folder yet") << "missing folder" << good << "";
    QTest::newRow("a file the track list refuses")
        << "refused" << QByteArray("{\"type\":\"FeatureCollection\"}")
        << "Could not import track file circuit.geojson: no \"features\" array";
    // 1e308 is a finite number that parses well, so a check for NaN or infinity would let it by;
    // only the limit of 180 degrees stops it. Positions count from 0, which makes the second pair
    // "position 1".
    QTest::newRow("a position off the globe")
        << "refused" << track("[[172,-43],[1e308,-43.001]]")
        << "Could not import track file circuit.geojson: feature 0 (\"trackouter\"), position 1: not a latitude "
           "within ±90° and a longitude within ±180°";
}

void TestLogsDataPresenter::importTrackFile()
{
    QFETCH(QString, caseName);
    QFETCH(QByteArray, content);
    QFETCH(QString, toast);
    // The folder outlives the test, so each row starts by removing it and makes it anew, except
    // the row about its absence. What an earlier row or a broken-off run left behind cannot be
    // taken for this row's result.
    const QString folder = writableTracksFolder();
    QDir(folder).removeRecursively();
    if (caseName != QLatin1String("missing folder"))
        QVERIFY(QDir().mkpath(folder));
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("circuit.geojson"));
    {
        // The inner block ends the file's life, which writes out its buffer and closes it before
        // the presenter reads it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (caseName == QLatin1String("second")) {
        QFile old(folder + QStringLiteral("/circuit.geojson"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    m_worker->model()->clearCalls();
    g_warnings.clear();
    const QUrl url = caseName == QLatin1String("remote")
        ? QUrl(QStringLiteral("https://example.invalid/circuit.geojson"))
        : QUrl::fromLocalFile(file);
    m_presenter->importTrackFile(url);
    syncCalls();
    // The tracks are read again once whatever becomes of the import, so this is checked for the
    // failing rows too.
    QCOMPARE(m_worker->model()->callsNamed("refreshAvailableTracks").size(), 1);

    QFile copied(folder + QStringLiteral("/circuit.geojson"));
    if (!toast.isEmpty()) {
        // A failed import leaves one warning for the log besides the toast. Its beginning tells a
        // file whose content was refused from one that could not be copied.
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY(g_warnings.at(0).startsWith(caseName == QLatin1String("refused")
                                                ? QLatin1String("presenter.log.data Track file refused:")
                                                : QLatin1String("presenter.log.data Failed to copy track file to")));
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).message, toast);
        QCOMPARE(m_toasts.at(0).type, int(ToastManager::Error));
        QCOMPARE(m_toasts.at(0).durationMs, 8000);
    } else {
        QVERIFY(g_warnings.isEmpty());
        QVERIFY(m_toasts.isEmpty());
    }
    // Neither a remote address nor a refused document may leave a file behind, since the model
    // reads this folder for its tracks.
    if (caseName == QLatin1String("remote") || caseName == QLatin1String("refused")) {
        QVERIFY(!copied.exists());
    } else {
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // After the second import the file must still hold "old", which shows that it was not
        // overwritten.
        QCOMPARE(copied.readAll(), caseName == QLatin1String("second") ? QByteArray("old") : content);
    }
    QDir(folder).removeRecursively();
}

void TestLogsDataPresenter::helpersWithoutChannelManager()
{
    // With no channel manager the display helpers answer neutrally: the value unchanged, no units
    // and 0 decimal places. getDecimalPlacesForChannelID() does not ask the manager but the
    // reported properties, hence its own fallback of 3.
    QCOMPARE(m_presenter->convertFromPreferred(5, 12.5, 3), 12.5);
    QCOMPARE(m_presenter->unitsForDisplay(5, 0), QString());
    QCOMPARE(m_presenter->decPlacesForDisplay(5, 0), 0);
    QCOMPARE(m_presenter->getDecimalPlacesForChannelID(5), 3);
    QVERIFY(!m_presenter->isEnumChannel(KavoriId(5)));
    QCOMPARE(m_presenter->enumChannelValue(KavoriId(5), 1), QString());
    report([](LogsDataModelDouble *m) {
        emit m->enumChannelsChanged({KavoriId(5)});
        emit m->enumIntToTextChanged({{KavoriId(5), {{1, QStringLiteral("Armed")}}}});
    });
    // Enum channels and their texts come from the model's reports, so they work without a channel
    // manager. A value that has no text gives an empty string.
    QVERIFY(m_presenter->isEnumChannel(KavoriId(5)));
    QCOMPARE(m_presenter->enumChannelValue(KavoriId(5), 1), QStringLiteral("Armed"));
    QCOMPARE(m_presenter->enumChannelValue(KavoriId(5), 2), QString());
}

void TestLogsDataPresenter::helpersWithChannelManager_data()
{
    using namespace ChannelsFixture;
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("forceUnitsId");
    QTest::addColumn<double>("converted");
    QTest::addColumn<QString>("units");
    // The helper is given 100 in each row. Forced to Fahrenheit, 100 °C become 100 * 9 / 5 + 32 =
    // 212; with 0 or a negative number the channel keeps its own units and the value stays.
    QTest::newRow("forced to °F") << cylinderTemp1 << fahrenheit << 212.0 << "°F";
    QTest::newRow("own units") << cylinderTemp1 << 0 << 100.0 << "°C";
    QTest::newRow("negative: own units, no conversion") << cylinderTemp1 << -1 << 100.0 << "°C";
    QTest::newRow("unknown channel") << quint32(0x0100BEEF) << 0 << 100.0 << "";
}

void TestLogsDataPresenter::helpersWithChannelManager()
{
    QFETCH(quint32, id);
    QFETCH(int, forceUnitsId);
    QFETCH(double, converted);
    QFETCH(QString, units);
    QTemporaryDir folder;
    const QString channels = folder.filePath(QStringLiteral("channels.db"));
    QVERIFY(ChannelsFixture::write(channels, false));
    ChannelManager manager(QStringLiteral("display_"));
    manager.setChannelsDatabaseFilePath(channels);
    manager.setPreferencesDatabaseFilePath(folder.filePath(QStringLiteral("channels-prefs.db")));
    manager.loadFixedChannelsFromDatabaseFile();
    m_presenter->channelManager = &manager;
    QCOMPARE(m_presenter->convertFromPreferred(id, 100, forceUnitsId), converted);
    QCOMPARE(m_presenter->unitsForDisplay(id, forceUnitsId), units);
    // Compared with the manager's own answer and not with a number: what matters is that the
    // presenter passes the question on unchanged.
    QCOMPARE(m_presenter->decPlacesForDisplay(id, forceUnitsId), manager.decPlacesForDisplay(id, forceUnitsId));
    // The presenter keeps a plain pointer and lives on until cleanup(), while the manager ends
    // with this function, so it has to be taken back here.
    m_presenter->channelManager = nullptr;
}

void TestLogsDataPresenter::qmlWritesChannelLists()
{
    // QML hands plain numbers; the registered converters make channel ids of them.
    const QString error = evaluateInQml(m_presenter.get(),
                                        "logsDataPresenter.normalFidelityIds = [3, 7.0, 4294967295]");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // 7.0 arrives as a real number and 4294967295 is too large for an int, so this holds only if
    // the conversion is wide enough: the last id must be 0xFFFFFFFF.
    QCOMPARE(m_presenter->normalFidelityIds(), (QList<KavoriId>{KavoriId(3), KavoriId(7), KavoriId(0xFFFFFFFFu)}));
}

void TestLogsDataPresenter::modelWithoutTheSignatures()
{
    // A model that lacks a report or a slot is named in a critical line, never silently unwired.
    QObject bare;
    // Emptied so that the counts below cover the next presenter alone.
    g_faults.clear();
    {
        LogsDataPresenter presenter(m_settings.get(), &bare);
        presenter.closeFile();
    }
    auto named = [](const QString &what) {
        return std::count_if(g_faults.cbegin(), g_faults.cend(), [&](const QString &f) { return f.contains(what); });
    };
    // The message comes once for each connection that could not be made, and this report is
    // connected twice: once for the sections and once for the toasts about opened logs.
    QCOMPARE(named(QStringLiteral("[LogsDataPresenter] the open logs model has no signal fileSummariesChanged")), 2);
    QCOMPARE(named(QStringLiteral("[LogsDataPresenter] the open logs model has no slot set_selectedSection")), 1);
    QCOMPARE(named(QStringLiteral("[LogsDataPresenter] the open logs model refused the call requestEnumChannels")), 1);
    QCOMPARE(named(QStringLiteral("[LogsDataPresenter] the open logs model refused the call closeAll")), 1);
    // These faults were caused on purpose. Left in the list they would make cleanup() fail the
    // test, and they would hide whether the next presenter adds one.
    g_faults.clear();

    // Without a model at all nothing is wired and nothing is called.
    LogsDataPresenter alone(m_settings.get(), nullptr);
    alone.openFile(QStringLiteral("/l/a.klo"));
    // The presenter sets this itself as soon as an open is asked for. With no model there is no
    // report to reset it, so it can still be seen here.
    QVERIFY(alone.loadingOrClosing());
    QVERIFY(g_faults.isEmpty());
}

namespace {

// Makes one bar per start, each one unit wide: a start of 10 gives a bar from 10 to 11 with
// samples at 10, 10, 10.5 and 11. Each call returns a new list, so the tests can tell by the
// pointer whose bars the presenter holds.
SharedBars barsAt(std::initializer_list<double> starts)
{
    auto bars = std::make_shared<Bars>();
    for (double x : starts)
        bars->append(LogBar::fromSamples({x, 1}, {x, 0}, {x + 0.5, 2}, {x + 1, 1}, x, x + 1));
    return bars;
}

// The three sort as A, B, C by path, which storeReferenceLapSuppliesWindow_data() uses to put the
// reference lap first or last.
const LapIdentifier kLapA{QStringLiteral("/logs/a.klo"), 0};
const LapIdentifier kLapB{QStringLiteral("/logs/b.klo"), 1};
const LapIdentifier kLapC{QStringLiteral("/logs/c.klo"), 2};
const KavoriId kRpm(101);
const KavoriId kSpeed(102);

QPair<double, double> windowOf(const LogsDataPresenter &p)
{
    return {p.navigationLeftX(), p.navigationRightX()};
}

} // namespace

// The columns a and b are the arguments of the operation, b being unused by some. A window that
// sticks out is moved back in with its width kept, and one that is wider than the boundaries
// becomes 0 to 100. One that is too narrow is widened about its centre: 10 to 10.001 becomes
// 0.0125 wide around 10.0005.
void TestLogsDataPresenter::navigationClampZoomPan_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // Every row starts from the window (50, 100) inside the boundaries 0..100.
    QTest::newRow("narrower than the minimum") << "leftRight" << 10.0 << 10.001 << 9.99425 << 10.00675;
    // The width of 50 is kept and the window slides right by 20.
    QTest::newRow("left of the range") << "leftRight" << -20.0 << 30.0 << 0.0 << 50.0;
    QTest::newRow("right of the range") << "leftRight" << 80.0 << 120.0 << 60.0 << 100.0;
    QTest::newRow("wider than the range, from the left") << "leftRight" << -20.0 << 150.0 << 0.0 << 100.0;
    QTest::newRow("wider than the range, from inside") << "leftRight" << 20.0 << 150.0 << 0.0 << 100.0;
    QTest::newRow("NaN ends take the boundaries") << "leftRight" << kNaN << kNaN << 0.0 << 100.0;
    QTest::newRow("zoom about a point inside") << "zoomAbout" << 0.5 << 75.0 << 62.5 << 87.5;
    QTest::newRow("zoom about a point off the window: the centre") << "zoomAbout" << 0.5 << 200.0 << 62.5 << 87.5;
    // The point keeps its place within the window: 60 lies a fifth of the way into 50 to 100, and
    // a fifth of the new width of 25 is 5, so the left end is 55.
    QTest::newRow("zoom keeps the point's share") << "zoomAbout" << 0.5 << 60.0 << 55.0 << 80.0;
    // A factor of 0 would leave no window at all, so the request is ignored, as is a zoom about
    // NaN.
    QTest::newRow("zoom factor 0") << "zoomAbout" << 0.0 << 75.0 << 50.0 << 100.0;
    QTest::newRow("zoom about NaN") << "zoomAbout" << 2.0 << kNaN << 50.0 << 100.0;
    // The width grows from 50 to 75 about the centre 75, which would be 37.5 to 112.5; the right
    // end stops at 100 and the left end moves to 25 to keep the width.
    QTest::newRow("zoom out about the centre, into the boundary") << "zoom" << 1.5 << 0.0 << 25.0 << 100.0;
    // A share of the width: 0.1 of 50 moves the window by 5 to 55 to 105, and the boundary pushes
    // it back to where it was.
    QTest::newRow("pan relative into the boundary") << "panRelative" << 0.1 << 0.0 << 50.0 << 100.0;
    QTest::newRow("pan back") << "pan" << -20.0 << 0.0 << 30.0 << 80.0;
    QTest::newRow("centre") << "centre" << 40.0 << 0.0 << 15.0 << 65.0;
    QTest::newRow("centre and width") << "window" << 40.0 << 10.0 << 35.0 << 45.0;
}

void TestLogsDataPresenter::navigationClampZoomPan()
{
    QFETCH(QString, op);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, left);
    QFETCH(double, right);
    reportCoordinates(XAxis::Time, 0, 100);
    m_presenter->setVisibleWindowLeftAndRight(50, 100);
    if (op == "leftRight")
        m_presenter->setVisibleWindowLeftAndRight(a, b);
    else if (op == "zoomAbout")
        m_presenter->zoomVisibleWindowAboutDataX(a, b);
    else if (op == "zoom")
        m_presenter->zoomVisibleWindow(a);
    else if (op == "panRelative")
        m_presenter->panVisibleWindowRelative(a);
    else if (op == "pan")
        m_presenter->panVisibleWindow(a);
    else if (op == "centre")
        m_presenter->setVisibleWindowCentre(a);
    else if (op == "window")
        m_presenter->setVisibleWindow(a, b);
    // The ends come out of multiplications and divisions, so they are compared within a small
    // margin and not exactly.
    QVERIFY(qAbs(m_presenter->navigationLeftX() - left) < 1e-9);
    QVERIFY(qAbs(m_presenter->navigationRightX() - right) < 1e-9);
    // The width is a property of its own that must always agree with the two ends.
    QVERIFY(qAbs(m_presenter->navigationWidthX() - (right - left)) < 1e-9);
}

void TestLogsDataPresenter::navigationThrottle()
{
    // Before a log opens, a zoom of the zero-width window publishes nothing, least of all NaN.
    QSignalSpy leftChanged(m_presenter.get(), &LogsDataPresenter::navigationLeftXChanged);
    // The window is still 0 to 0, so the point's share of the width would be 0 divided by 0.
    m_presenter->zoomVisibleWindowAboutDataX(0.5, 0);
    QCOMPARE(leftChanged.count(), 0);
    QCOMPARE(m_presenter->navigationLeftX(), 0.0);

    reportCoordinates(XAxis::Time, 0, 100);
    // The wait of 80 ms starts anew with each request. The second one comes at 50 ms, so nothing
    // has gone out at 129 ms, and at 130 ms (30, 40) is sent alone; (10, 20) never goes out.
    m_presenter->setVisibleWindowLeftAndRight(10, 20);
    m_clock->advance(50ms);
    m_presenter->setVisibleWindowLeftAndRight(30, 40);
    m_clock->advance(79ms);
    QVERIFY(sentWindows().isEmpty());
    m_clock->advance(1ms);
    QCOMPARE(sentWindows(), (QList<QVariantList>{{30.0, 40.0, 1000u}}));
    // Nothing more is pending.
    m_presenter->flushPendingNavigation();
    m_clock->advance(500ms);
    QCOMPARE(sentWindows().size(), 1);
}

void TestLogsDataPresenter::navigationGesture()
{
    reportCoordinates(XAxis::Time, 0, 1000);
    m_presenter->setNavigationGestureSustained(true);
    // Requests 16 ms apart would keep restarting the 80 ms wait, and nothing would be sent until
    // the movement stopped. In a sustained gesture they are sent at a steady pace instead.
    for (int step = 0; step < 44; ++step) { // about 700 ms of a request every 16 ms
        m_presenter->setVisibleWindowLeftAndRight(step, step + 10);
        m_clock->advance(16ms);
    }
    const QList<QVariantList> during = sentWindows();
    // At once, then one per 300 ms: at 0, about 300 and about 600 ms.
    QCOMPARE(during.size(), 3);
    QCOMPARE(during.first().first().toDouble(), 0.0);
    // The last window, 43 to 53, was held back by that pace. Ending the gesture and flushing has
    // to send it, or the model would stay at an older place.
    m_presenter->setNavigationGestureSustained(false);
    m_presenter->flushPendingNavigation();
    const QList<QVariantList> after = sentWindows();
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.last(), (QVariantList{43.0, 53.0, 1000u}));
}

void TestLogsDataPresenter::viewportWaitsForTheBarsAskedFor()
{
    openWindow(10, 20);
    // Lets the announcement of the window from openWindow() run out, so that it is not recorded
    // below.
    m_clock->advance(1s);
    QList<QByteArray> order;
    QList<QVariantList> windows;
    connect(m_presenter.get(), &LogsDataPresenter::navigationViewportChanged, this, [&](double l, double r, double w) {
        order.append("viewport");
        windows.append({l, r, w});
    });
    connect(m_presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged, this, [&] { order.append("bars"); });
    const auto barsReport = [this](double l, double r) {
        // One newer than the local window, because an answer with an older stamp would have its
        // window ignored.
        const MonotonicDouble::Stamp stamp = m_presenter->navigationLeftXStamped().stamp() + 1;
        report([=](LogsDataModelDouble *m) {
            emit m->barsUpdated({}, {}, kNaN, kNaN, MonotonicDouble(l, stamp), MonotonicDouble(r, stamp), {});
        });
    };

    // Asked for at once: the new window is announced with its bars, not a frame before them.
    m_presenter->panVisibleWindow(5);
    m_presenter->flushPendingNavigation();
    // Half of the time the presenter waits for the bars, so it must still be holding the
    // announcement back.
    m_clock->advance(50ms);
    QVERIFY(order.isEmpty());
    barsReport(15, 25);
    QCOMPARE(order, (QList<QByteArray>{"viewport", "bars"}));
    QCOMPARE(windows.last(), (QVariantList{15.0, 25.0, 10.0}));
    // Nothing more may come after the bars have ended the wait: a timer left running would
    // announce the window a second time.
    m_clock->advance(1s);
    QCOMPARE(order.size(), 2);

    // Bars that are late: the window is announced when the wait runs out, once.
    m_presenter->panVisibleWindow(5);
    m_presenter->flushPendingNavigation();
    m_clock->advance(99ms);
    QCOMPARE(order.size(), 2);
    m_clock->advance(1ms);
    QCOMPARE(order.size(), 3);
    QCOMPARE(windows.last(), (QVariantList{20.0, 30.0, 10.0}));
    // The window was announced when the wait ran out, so the late bars bring only their own
    // signal.
    barsReport(20, 30);
    QCOMPARE(order.mid(3), (QList<QByteArray>{"bars"}));

    // A window not asked for yet is announced at once, as the flush waits.
    m_presenter->panVisibleWindow(5);
    // There has been no flush, so no bars are on their way and there is nothing to wait for: the
    // zero-delay timer is enough.
    m_clock->advance(0ms);
    QCOMPARE(order.last(), QByteArray("viewport"));
    QCOMPARE(windows.last(), (QVariantList{25.0, 35.0, 10.0}));
}

// A stamp decides whose window is newer, the view's or the model's. The values reported here
// differ slightly from the local ones, so an answer that is wrongly applied shows in windowOf().
void TestLogsDataPresenter::navigationStamps()
{
    openWindow(10, 20);
    auto barsReport = [this](double l, double r, MonotonicDouble::Stamp stamp) {
        report([=](LogsDataModelDouble *m) {
            emit m->barsUpdated({}, {}, kNaN, kNaN, MonotonicDouble(l, stamp), MonotonicDouble(r, stamp), {});
        });
    };
    const MonotonicDouble::Stamp older = m_presenter->navigationLeftXStamped().stamp() - 1;
    // An answer older than the local window is not applied.
    barsReport(10.0005, 20.0005, older);
    QCOMPARE(windowOf(*m_presenter), qMakePair(10.0, 20.0));
    // While a local request waits, no answer is applied at all, however new.
    m_presenter->setVisibleWindowLeftAndRight(30, 40);
    m_clock->advance(10ms);
    const MonotonicDouble::Stamp newer = m_presenter->navigationLeftXStamped().stamp() + 1000;
    // The stamp is far newer, so only the request still waiting keeps this answer out; applied, it
    // would leave the window at NaN.
    barsReport(kNaN, kNaN, newer);
    QCOMPARE(windowOf(*m_presenter), qMakePair(30.0, 40.0));
    m_clock->advance(80ms);
    // The wait of 80 ms is over and (30, 40) has been sent, so the same stamp is accepted now and
    // the window follows the answer.
    barsReport(30.0002, 40.0002, newer);
    QCOMPARE(windowOf(*m_presenter), qMakePair(30.0002, 40.0002));
    // A loaded log sets its window at once and ends the wait.
    m_presenter->setVisibleWindowLeftAndRight(50, 60);
    report([](LogsDataModelDouble *m) { emit m->logLoaded(0, 100, 5, 15, {}, 0, 0); });
    QCOMPARE(windowOf(*m_presenter), qMakePair(5.0, 15.0));
    // Longer than the wait, so a request for (50, 60) that was merely delayed would have been sent
    // by now.
    m_clock->advance(200ms);
    QCOMPARE(sentWindows().size(), 2); // (10, 20) and (30, 40); (50, 60) was overtaken
}

void TestLogsDataPresenter::navigationViewportAndPixels()
{
    reportCoordinates(XAxis::Time, 0, 100);
    QSignalSpy viewport(m_presenter.get(), &LogsDataPresenter::navigationViewportChanged);
    // Three changes before the clock moves: 10 to 20, moved by 5 to 15 to 25, then doubled about
    // the centre 20 to 10 to 30. Only the result is announced, and once.
    m_presenter->setVisibleWindowLeftAndRight(10, 20);
    m_presenter->panVisibleWindow(5);
    m_presenter->zoomVisibleWindow(2);
    QCOMPARE(viewport.count(), 0);
    m_clock->advance(0ms);
    QCOMPARE(viewport.count(), 1);
    QCOMPARE(viewport.at(0), (QVariantList{10.0, 30.0, 20.0}));

    auto sentQuantities = [this] {
        syncCalls();
        QList<int> quantities;
        for (const RecordedCall &call : m_worker->model()->callsNamed("set_linePlotBarsQuantity"))
            quantities.append(call.values.first().toInt());
        return quantities;
    };
    // Each entry is a width followed by all quantities sent so far. The quantity is rounded up in
    // coarse steps and stops at 4096: 300 gives 512, 3000 gives 3072 and 5000 gives 4096. 900
    // falls on the same 1024 as 1000, so nothing is sent, and NaN is ignored.
    const QList<std::pair<double, QList<int>>> widths{{300, {512}},
                                                      {1000, {512, 1024}},
                                                      {900, {512, 1024}},
                                                      {3000, {512, 1024, 3072}},
                                                      {5000, {512, 1024, 3072, 4096}},
                                                      {kNaN, {512, 1024, 3072, 4096}}};
    for (const auto &[px, expected] : widths) {
        m_presenter->reportPlotDataAreaWidth(px);
        QCOMPARE(sentQuantities(), expected);
    }

    QSignalSpy pixel(m_presenter.get(), &LogsDataPresenter::singlePixelXChangeApproximationChanged);
    // The smallest positive value wins: 0.5 is taken, 0.25 replaces it, and 0.75, 0, -1 and NaN
    // change nothing. That makes two signals.
    for (double x : {0.5, 0.25, 0.75, 0.0, -1.0, kNaN})
        m_presenter->reportXValuePerPixel(x);
    QCOMPARE(m_presenter->singlePixelXChangeApproximation(), 0.25);
    QCOMPARE(pixel.count(), 2);
}

void TestLogsDataPresenter::sectionNavigation_data()
{
    QTest::addColumn<QList<int>>("displayed");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("moves"); // n = next, p = previous
    QTest::addColumn<QList<int>>("visited");
    QTest::newRow("three: next") << QList<int>{0, 1, 2} << 0 << "nnn" << QList<int>{1, 2, 0};
    QTest::newRow("three: previous") << QList<int>{0, 1, 2} << 0 << "ppp" << QList<int>{2, 1, 0};
    // A section that is not displayed is passed over in both directions, and it may be the
    // starting point.
    QTest::newRow("gap, next from 1") << QList<int>{0, 2} << 1 << "n" << QList<int>{2};
    QTest::newRow("gap, previous from 1") << QList<int>{0, 2} << 1 << "p" << QList<int>{0};
    // Section 0 is a stop even if no lap is shown in it: next from 2 goes to 0 and not to 1, and
    // previous from 0 goes back to 2.
    QTest::newRow("no reference: next wraps to 0") << QList<int>{1, 2} << 2 << "npn" << QList<int>{0, 2, 0};
    QTest::newRow("no reference: from 0") << QList<int>{1, 2} << 0 << "n" << QList<int>{1};
    // With nothing to go to, the selection stays as it is.
    QTest::newRow("nothing displayed") << QList<int>{} << 1 << "np" << QList<int>{1, 1};
}

void TestLogsDataPresenter::sectionNavigation()
{
    QFETCH(QList<int>, displayed);
    QFETCH(int, start);
    QFETCH(QString, moves);
    QFETCH(QList<int>, visited);
    const QList<LapIdentifier> laps{kLapA, kLapB, kLapC};
    LapIDToInt markers;
    for (int section : displayed)
        markers.insert(laps.at(section), section);
    showLaps(markers);
    m_presenter->set_selectedSection(start);
    QList<int> seen;
    for (QChar move : moves) {
        if (move == QLatin1Char('n'))
            m_presenter->selectNextSection();
        else
            m_presenter->selectPreviousSection();
        seen.append(m_presenter->selectedSection());
    }
    QCOMPARE(seen, visited);
}

void TestLogsDataPresenter::sectionSelectionAndDragRace()
{
    showLaps({{kLapA, 0}, {kLapB, 1}});
    QSignalSpy selected(m_presenter.get(), &LogsDataPresenter::selectedSectionChanged);
    // set_selectedSection() takes any number, even 5, which no lap is shown in. selectSection()
    // takes only displayed sections, so both of the calls below are ignored.
    QVERIFY(m_presenter->set_selectedSection(5));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 5);
    m_presenter->selectSection(2); // not displayed
    m_presenter->selectSection(5);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(m_presenter->lapIdOfSection(7), (LapIdentifier{QString(), 0}));
    QVERIFY(!m_presenter->sectionIsBeingDisplayed(-1));

    // The drag-race tools act on the selected section's lap, which section 5 has not.
    m_presenter->generateDragRaceEventsAtCursor();
    m_presenter->set_selectedSection(1);
    m_presenter->generateDragRaceEventsFromTriggerChannel();
    m_presenter->clearDragRaceEventsFromSelectedSection();
    m_presenter->set_selectedSection(5);
    syncCalls();
    LogsDataModelDouble *model = m_worker->model();
    // Section 5 has no lap, yet the call is posted, with the identifier that stands for none: an
    // empty path and 0.
    QCOMPARE(model->callsNamed("generateDragRaceEventsAtCursor").at(0).values.at(0).value<LapIdentifier>(),
             (LapIdentifier{QString(), 0}));
    QCOMPARE(model->callsNamed("generateDragRaceEventsFromTriggerChannel").at(0).values.at(0).value<LapIdentifier>(),
             kLapB);
    QCOMPARE(model->callsNamed("clearDragRaceEventsFromSelectedSection").at(0).values.at(0).value<LapIdentifier>(),
             kLapB);
    QVERIFY(!m_presenter->sectionIsBeingDisplayed(5));
    QList<int> handed;
    for (const RecordedCall &call : model->callsNamed("set_selectedSection"))
        handed.append(call.values.first().toInt());
    // One call for each real change; the two that selectSection() ignored do not appear.
    QCOMPARE(handed, (QList<int>{5, 1, 5}));

    // The model's next loading-or-closing report brings the selection back to a shown section.
    report([](LogsDataModelDouble *m) { emit m->loadingOrClosingChanged(false); });
    QCOMPARE(m_presenter->selectedSection(), 0);
}

void TestLogsDataPresenter::liveOffsetPreview()
{
    report([](LogsDataModelDouble *m) {
        emit m->coordinateSystemChanged(0, 100, kNaN, kNaN, {}, 0.001, QStringLiteral("t"), XAxis::Time, 0);
    });
    showLaps({{kLapA, 0}, {kLapB, 1}});
    QSignalSpy preview(m_presenter.get(), &LogsDataPresenter::liveOffsetPreviewChanged);
    // Begin, 0.5 and -0.2 are announced, while 0.0 and NaN change nothing and stay silent. That
    // makes three signals and a total of 0.3. The commit adds none of its own.
    m_presenter->beginLiveOffsetPreview(1);
    m_presenter->updateLiveOffsetPreviewDataDelta(0.5);
    m_presenter->updateLiveOffsetPreviewDataDelta(0.0);
    m_presenter->updateLiveOffsetPreviewDataDelta(-0.2);
    m_presenter->updateLiveOffsetPreviewDataDelta(kNaN);
    QVERIFY(qAbs(m_presenter->liveOffsetPreviewFor(1) - 0.3) < 1e-12);
    QCOMPARE(m_presenter->liveOffsetPreviewFor(0), 0.0);
    m_presenter->commitLiveOffsetPreview();
    QCOMPARE(preview.count(), 3);
    for (const QVariantList &args : preview)
        QCOMPARE(args.at(0).toInt(), 1);
    QCOMPARE(m_presenter->liveOffsetPreviewFor(1), 0.0);

    m_presenter->beginLiveOffsetPreview(0);
    m_presenter->updateLiveOffsetPreviewDataDelta(0.002);
    m_presenter->commitLiveOffsetPreview();
    syncCalls();
    const QList<RecordedCall> plain = m_worker->model()->callsNamed("changeLapOffsetByDelta");
    QCOMPARE(plain.size(), 1);
    QCOMPARE(plain.at(0).values.at(0).value<LapIdentifier>(), kLapB);
    // The preview is in axis units and the model wants its own, so the total is divided by the
    // scale: 0.3 / 0.001 = 300.
    QVERIFY(qAbs(plain.at(0).values.at(1).toDouble() - 300.0) < 1e-9);
    // The reference lap goes through another slot, which moves the window with the lap. Its 0.002
    // becomes 2 at the same scale.
    const QList<RecordedCall> scrolling = m_worker->model()->callsNamed("changeLapOffsetByDeltaAndScroll");
    QCOMPARE(scrolling.size(), 1);
    QCOMPARE(scrolling.at(0).values.at(0).value<LapIdentifier>(), kLapA);
    QVERIFY(qAbs(scrolling.at(0).values.at(1).toDouble() - 2.0) < 1e-9);
}

void TestLogsDataPresenter::liveOffsetPreviewEdges()
{
    // No coordinates are reported in this test, so the scale is still 0 and dividing by it must be
    // avoided.
    showLaps({{kLapA, 0}, {kLapB, 1}});
    QSignalSpy preview(m_presenter.get(), &LogsDataPresenter::liveOffsetPreviewChanged);
    // Scale 0 (no coordinates yet): the model delta is the preview delta.
    m_presenter->beginLiveOffsetPreview(1);
    m_presenter->updateLiveOffsetPreviewDataDelta(0.25);
    m_presenter->commitLiveOffsetPreview();
    // A zero total cancels, with its signal, and sends nothing.
    m_presenter->beginLiveOffsetPreview(1);
    m_presenter->updateLiveOffsetPreviewDataDelta(0.5);
    m_presenter->updateLiveOffsetPreviewDataDelta(-0.5);
    // Leaves out the signals of the begin and the two updates, so that the one counted next is
    // that of the cancelled commit.
    preview.clear();
    m_presenter->commitLiveOffsetPreview();
    QCOMPARE(preview.count(), 1);
    // A negative section is announced and leaves no preview; an update then does nothing.
    m_presenter->beginLiveOffsetPreview(-1);
    QCOMPARE(preview.count(), 2);
    QCOMPARE(preview.at(1).at(0).toInt(), -1);
    m_presenter->updateLiveOffsetPreviewDataDelta(1.0);
    QCOMPARE(m_presenter->liveOffsetPreviewFor(-1), 0.0);
    // With no preview running, neither a cancel nor a commit has anything to do, and neither emits
    // a signal.
    m_presenter->cancelLiveOffsetPreview();
    m_presenter->commitLiveOffsetPreview();
    QCOMPARE(preview.count(), 2);
    // A section not displayed cancels at the commit.
    m_presenter->beginLiveOffsetPreview(2);
    m_presenter->updateLiveOffsetPreviewDataDelta(1.0);
    m_presenter->commitLiveOffsetPreview();
    // Three more than before: the begin, the update and the cancel in place of a commit.
    QCOMPARE(preview.count(), 5);
    syncCalls();
    const QList<RecordedCall> sent = m_worker->model()->callsNamed("changeLapOffsetByDelta");
    // Of all the commits above only the first sends anything.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).values.at(1).toDouble(), 0.25);
}

void TestLogsDataPresenter::commitShiftsHeldDataOnce()
{
    openWindow(10, 20);
    showLaps({{kLapA, 0}, {kLapB, 1}});
    const SharedBars held = barsAt({10, 11});
    lapBars(kLapB, {{kRpm, held}}, {{kRpm, barsAt({10})}}, 10, 20);
    EventPoint point;
    point.x = 12;
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapB, {point}, {}); });
    m_clock->advance(0ms);
    // The same pointer as in the report: the presenter shares the model's bars and does not copy
    // them on arrival.
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapB), held.get());

    m_presenter->beginLiveOffsetPreview(1);
    m_presenter->updateLiveOffsetPreviewDataDelta(2.0);
    m_presenter->commitLiveOffsetPreview();
    const Bars *shifted = m_presenter->barsForFileAndChannel(kRpm, kLapB);
    // The worker's list keeps its bars; the presenter's copy moved.
    QVERIFY(shifted != held.get());
    QCOMPARE(held->at(0).xStart, 10.0);
    // Everything held for the lap moves by 2: the bars from 10 and 11 to 12 and 13, the full bars
    // to 12 and the event point from 12 to 14. This shows the commit at once, without waiting for
    // the model.
    QCOMPARE(shifted->at(0).xStart, 12.0);
    QCOMPARE(shifted->at(1).points().first().x(), 13.0);
    QCOMPARE(m_presenter->valueForFileAndChannel(kRpm, kLapB)->at(0).xStart, 12.0);
    QCOMPARE(m_presenter->eventPointsForSection(1).at(0).x, 14.0);

    // The model's first answer for the lap, already shifted, is skipped; the next one is applied.
    QSignalSpy events(m_presenter.get(), &LogsDataPresenter::eventPointsChanged);
    // Bars as the model has them after the shift. If the presenter moved them again they would be
    // at 14 and 15.
    const SharedBars answer = barsAt({12, 13});
    lapBars(kLapB, {{kRpm, answer}}, {}, 10, 20, {}, false);
    m_clock->advance(0ms);
    // The answer has the same numbers as the shifted copy, so the pointer is what shows that it
    // was skipped.
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapB), shifted);
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapB, {point}, {}); });
    // Event points are skipped on their own account: the bars have used up their skip, and still
    // the first event report is passed over, without a signal.
    QCOMPARE(events.count(), 0);
    QCOMPARE(m_presenter->eventPointsForSection(1).at(0).x, 14.0);
    lapBars(kLapB, {{kRpm, answer}}, {}, 10, 20, {}, false);
    m_clock->advance(0ms);
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapB), answer.get());
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapB, {point}, {}); });
    QCOMPARE(events.count(), 1);
    // The point was sent at 12 without the shift, so 12 shows that the report is now stored as it
    // comes.
    QCOMPARE(m_presenter->eventPointsForSection(1).at(0).x, 12.0);
}

void TestLogsDataPresenter::storeCoalescesBursts()
{
    openWindow(10, 20);
    QSignalSpy normal(m_presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged);
    QSignalSpy full(m_presenter.get(), &LogsDataPresenter::fullFidelityBarsChanged);
    QSignalSpy visible(m_presenter.get(), &LogsDataPresenter::visibleAreaChanged);
    const SharedBars firstFull = barsAt({1});
    const SharedBars secondNormal = barsAt({2});
    // Two reports for lap A and one for lap B arrive before the clock moves. For lap A the later
    // normal bars win, while the full bars of the first stay, because the second says that its own
    // are not updated.
    lapBars(kLapA, {{kRpm, barsAt({0})}}, {{kRpm, firstFull}}, 10, 20, {}, true);
    lapBars(kLapA, {{kRpm, secondNormal}}, {{kRpm, barsAt({3})}}, 10, 20, {}, false);
    lapBars(kLapB, {{kRpm, barsAt({4})}}, {}, 10, 20, {}, false);
    QCOMPARE(normal.count(), 0);
    m_clock->advance(0ms);
    QCOMPARE(normal.count(), 1);
    // One signal for the whole burst, with -1 where a single section would be named.
    QCOMPARE(normal.at(0).at(0).toInt(), -1);
    QCOMPARE(full.count(), 1);
    QCOMPARE(visible.count(), 1);
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapA), secondNormal.get());
    QCOMPARE(m_presenter->valueForFileAndChannel(kRpm, kLapA), firstFull.get());
    QVERIFY(m_presenter->valueForFileAndChannel(kRpm, kLapB)->isEmpty());

    // A lap with empty normal bars leaves both maps.
    lapBars(kLapA, {}, {}, 10, 20);
    m_clock->advance(0ms);
    QCOMPARE(normal.count(), 2);
    QCOMPARE(full.count(), 2);
    QVERIFY(m_presenter->barsForFileAndChannel(kRpm, kLapA)->isEmpty());
    QVERIFY(m_presenter->valueForFileAndChannel(kRpm, kLapA)->isEmpty());
}

// Bars are taken if both ends of their window agree with the one asked for to within a small
// margin, which lies between the 0.0005 and the 0.002 tried here. Without the margin rounding on
// the way through the model could reject the right answer.
void TestLogsDataPresenter::storeWindowTolerance_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("applied");
    QTest::newRow("0.0005 at each end") << 0.0005 << true;
    QTest::newRow("0.002 at one end") << 0.002 << false;
}

void TestLogsDataPresenter::storeWindowTolerance()
{
    QFETCH(double, offset);
    QFETCH(bool, applied);
    openWindow(10, 10.5);
    QSignalSpy normal(m_presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged);
    // In the refused row only the left end is off while the right end matches exactly, so one
    // wrong end has to be enough.
    lapBars(kLapA, {{kRpm, barsAt({10})}}, {}, 10 + offset, 10.5 + (applied ? offset : 0));
    // This entry names no window, so nothing is wrong with it alone; it shares the fate of the
    // burst it arrives in.
    lapBars(kLapB, {{kRpm, barsAt({10})}}, {}, kNaN, kNaN);
    m_clock->advance(0ms);
    QCOMPARE(normal.count(), applied ? 1 : 0);
    // A stale window drops every other pending entry with it.
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapB)->isEmpty(), !applied);
}

void TestLogsDataPresenter::storeSettlingHoldsAndPurges()
{
    openWindow(10, 20);
    QSignalSpy normal(m_presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged);
    m_presenter->setVisibleWindowLeftAndRight(30, 40); // settling until the flush
    lapBars(kLapA, {{kRpm, barsAt({10})}}, {}, 10, 20); // for the window being left
    lapBars(kLapB, {{kRpm, barsAt({30})}}, {}, kNaN, kNaN); // no window: kept
    m_clock->advance(0ms);
    // The clock has run the zero-delay timer, but the new window is not sent yet, so the burst
    // must be kept and not applied.
    QCOMPARE(normal.count(), 0);
    m_clock->advance(80ms); // sends (30, 40), purges the stale entry, applies the rest
    QCOMPARE(normal.count(), 1);
    QVERIFY(m_presenter->barsForFileAndChannel(kRpm, kLapA)->isEmpty());
    // Only the entry with the old window is thrown away at the flush. The one that names no window
    // is kept and applied.
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapB)->size(), 1);
}

void TestLogsDataPresenter::storeReferenceLapSuppliesWindow_data()
{
    QTest::addColumn<LapIdentifier>("reference");
    QTest::addColumn<LapIdentifier>("overlay");
    QTest::newRow("reference first in key order") << kLapA << kLapB;
    QTest::newRow("reference last in key order") << kLapC << kLapA;
}

void TestLogsDataPresenter::storeReferenceLapSuppliesWindow()
{
    QFETCH(LapIdentifier, reference);
    QFETCH(LapIdentifier, overlay);
    // No window is asked for in this test, so there is none for the reports to disagree with, and
    // the burst itself may set the visible one.
    reportCoordinates(XAxis::Time, 0, 100);
    showLaps({{reference, 0}, {overlay, 1}});
    m_clock->advance(1ms); // the window below is newer than the construction stamps
    // The overlay's report comes first and carries a window and a cursor of its own. Neither 20 to
    // 30 nor 25 may win over the reference lap's, whichever of the two sorts first.
    lapBars(overlay, {{kRpm, barsAt({1})}}, {}, 20, 30, {25});
    lapBars(reference, {{kRpm, barsAt({1})}}, {}, 40, 50, {45, 47});
    m_clock->advance(0ms);
    QCOMPARE(windowOf(*m_presenter), qMakePair(40.0, 50.0));
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{45, 47}));

    // Without the reference lap the first entry gives the window and no cursors.
    m_clock->advance(1ms);
    lapBars(overlay, {{kRpm, barsAt({1})}}, {}, 60, 70, {65});
    m_clock->advance(0ms);
    QCOMPARE(windowOf(*m_presenter), qMakePair(60.0, 70.0));
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{45, 47}));
}

void TestLogsDataPresenter::storeRemovalSurvivesStaleBurst()
{
    openWindow(10, 20);
    showLaps({{kLapA, 0}, {kLapB, 1}});
    lapBars(kLapA, {{kRpm, barsAt({10})}}, {{kRpm, barsAt({10})}}, 10, 20);
    lapBars(kLapB, {{kRpm, barsAt({10})}}, {{kRpm, barsAt({10})}}, 10, 20);
    m_clock->advance(0ms);
    m_presenter->setVisibleWindowLeftAndRight(30, 40);
    // Now (30, 40) is the window asked for, so anything for (10, 20) is out of date.
    m_presenter->flushPendingNavigation();
    QSignalSpy normal(m_presenter.get(), &LogsDataPresenter::normalFidelityBarsChanged);
    QSignalSpy full(m_presenter.get(), &LogsDataPresenter::fullFidelityBarsChanged);
    // A burst for (10, 20) arrives after (30, 40) was asked for: lap B was closed meanwhile.
    lapBars(kLapA, {{kRpm, barsAt({11})}}, {}, 10, 20, {}, false);
    // Empty lists mean that the lap is gone. This holds for any window, so it must take effect
    // although the burst as a whole is stale; otherwise the closed lap would stay on screen.
    lapBars(kLapB, {}, {}, 10, 20);
    m_clock->advance(0ms);
    // Still the old bars at 10: the stale ones at 11 were dropped, while those already held stay
    // until the right answer comes.
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapA)->at(0).xStart, 10.0);
    QVERIFY(m_presenter->barsForFileAndChannel(kRpm, kLapB)->isEmpty());
    QVERIFY(m_presenter->valueForFileAndChannel(kRpm, kLapB)->isEmpty());
    // One signal each, for the removal alone.
    QCOMPARE(normal.count(), 1);
    QCOMPARE(full.count(), 1);
}

void TestLogsDataPresenter::barsReportsKeepALocalCursorMove()
{
    openWindow(10, 20);
    showLaps({{kLapA, 0}});
    // Relies on the order noted at m_timers. The check of the interval fails if that order changes
    // and another timer has taken this place.
    ManualTimer *cursorFlush = m_timers.at(4);
    QCOMPARE(cursorFlush->interval(), 80ms);
    // While a local cursor move waits to be sent, neither report may pull the cursor back.
    cursorFlush->start();
    // The running timer is what marks the cursor as moved and not yet sent. The test starts it by
    // hand, so that there is no move of its own to tell from the reported cursors.
    lapBars(kLapA, {{kRpm, barsAt({10})}}, {}, 10, 20, {12});
    m_clock->advance(0ms);
    report([](LogsDataModelDouble *m) {
        emit m->barsUpdated({}, {}, kNaN, kNaN, MonotonicDouble(10, 0), MonotonicDouble(20, 0), {13});
    });
    QVERIFY(m_presenter->cursorPositions().isEmpty());
    // With the timer stopped the same two reports are tried again, and now each sets the cursor:
    // 12 with the lap's bars, then 13 with the other.
    cursorFlush->stop();
    lapBars(kLapA, {{kRpm, barsAt({10})}}, {}, 10, 20, {12});
    m_clock->advance(0ms);
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{12}));
    report([](LogsDataModelDouble *m) {
        emit m->barsUpdated({}, {}, kNaN, kNaN, MonotonicDouble(10, 0), MonotonicDouble(20, 0), {13});
    });
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{13}));
}

// A key step that reaches the presenter while the worker's coordinates are on their way: the
// cursor must stay where the step put it, or the next step would go out from the older place.
void TestLogsDataPresenter::coordinateReportsKeepALocalCursorMove()
{
    openWindow(10, 20);
    showLaps({{kLapA, 0}});
    reportCoordinates(XAxis::Time, 0, 100, {12, 12});
    m_presenter->reportXValuePerPixel(0.5);
    QCOMPARE(m_presenter->cursorPosition(), 12.0);
    m_presenter->moveCursorByDataXDelta(0.5);
    QCOMPARE(m_presenter->cursorPosition(), 12.5);
    QVERIFY(m_timers.at(4)->isActive());
    // This report was made before the step and still says 12. Had it been taken, the next step of
    // 0.5 would lead to 12.5 and not to 13.
    reportCoordinates(XAxis::Time, 0, 100, {12, 12});
    QCOMPARE(m_presenter->cursorPosition(), 12.5);
    m_presenter->moveCursorByDataXDelta(0.5);
    QCOMPARE(m_presenter->cursorPosition(), 13.0);
    // The move measured: its report is taken.
    m_timers.at(4)->fire();
    reportCoordinates(XAxis::Time, 0, 100, {13, 12});
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{13, 12}));
    // A new axis mode converts the cursor, moving or not.
    m_presenter->moveCursorByDataXDelta(0.5);
    // The step before has just started the wait again, and still the report is taken: the local
    // cursor is a place in time, which means nothing on a distance axis.
    reportCoordinates(XAxis::Distance, 0, 900, {420, 400});
    QCOMPARE(m_presenter->cursorPosition(), 420.0);
    QCOMPARE(m_presenter->cursorPositions(), (QList<LogXValue>{420, 400}));
}

void TestLogsDataPresenter::accessors()
{
    openWindow(10, 20);
    showLaps({{kLapA, 0}, {kLapB, 1}});
    const SharedBars rpm = barsAt({10, 11});
    // The second channel is listed with a null pointer, to show that this is answered just like a
    // channel that is missing.
    lapBars(kLapA, {{kRpm, rpm}, {kSpeed, SharedBars()}}, {}, 10, 20);
    m_clock->advance(0ms);
    const Bars *empty = m_presenter->barsForFileAndChannel(kSpeed, kLapA); // null pointer held
    QVERIFY(empty && empty->isEmpty());
    // Each miss gives the address of the same empty list, whether the channel, the lap or the
    // section is unknown. Callers can use the result without a check for null.
    QCOMPARE(m_presenter->barsForFileAndChannel(KavoriId(999), kLapA), empty);
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapC), empty);
    QCOMPARE(m_presenter->valueForFileAndChannel(kRpm, kLapA), empty);
    QCOMPARE(m_presenter->barsForSectionAndChannel(kRpm, 2), empty);
    QCOMPARE(m_presenter->barsForSectionAndChannel(kRpm, 0), rpm.get());
    QCOMPARE(m_presenter->barsForFileAndChannel(kRpm, kLapA), rpm.get());
    QVERIFY(m_presenter->eventPointsForSection(2).isEmpty());
    QVERIFY(m_presenter->eventPropertiesForSection(0).isEmpty());
    QVERIFY(m_presenter->raceMilestonesForFile(QStringLiteral("/none")).isEmpty());

    QSignalSpy previews(m_presenter.get(), &LogsDataPresenter::previewBarsChanged);
    ChannelIDToLapIDBars preview;
    // Put in with 300 ahead of 7, while previewChannelIds() has to list them in ascending order.
    preview[KavoriId(300)][kLapA] = rpm;
    preview[KavoriId(7)][kLapA] = rpm;
    report([=](LogsDataModelDouble *m) { emit m->previewsUpdated(preview); });
    QCOMPARE(previews.count(), 1);
    QCOMPARE(m_presenter->previewChannelIds(), (QList<KavoriId>{KavoriId(7), KavoriId(300)}));
    QCOMPARE(m_presenter->previewBarsForChannel(KavoriId(7)).value(kLapA).get(), rpm.get());
    QVERIFY(m_presenter->previewBarsForChannel(kRpm).isEmpty());
}

void TestLogsDataPresenter::carPathView_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<int>("section");
    QTest::addColumn<QList<double>>("latitudes");
    // The samples are at 0, 1, 2 and 3. Only 2 lies in the window, and its neighbours on both
    // sides come along, so the drawn path spans the whole window.
    QTest::newRow("inside") << 1.5 << 2.5 << 0 << QList<double>{1, 2, 3};
    // A window behind all samples gives the whole path, and one ahead of them just the first
    // point.
    QTest::newRow("after the last") << 5.0 << 6.0 << 0 << QList<double>{0, 1, 2, 3};
    QTest::newRow("before the first") << -3.0 << -2.0 << 0 << QList<double>{0};
    QTest::newRow("no window") << 0.0 << 0.0 << 0 << QList<double>{0, 1, 2, 3};
    QTest::newRow("section not shown") << 1.5 << 2.5 << 2 << QList<double>{};
    QTest::newRow("section 1") << 0.0 << 0.0 << 1 << QList<double>{10, 11};
}

void TestLogsDataPresenter::carPathView()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(int, section);
    QFETCH(QList<double>, latitudes);
    // Section 0 shows another lap in the markers; the view still follows the reference lap.
    report([](LogsDataModelDouble *m) { emit m->referenceLapChanged({kLapA.first, -1}, kLapA); });
    showLaps({{kLapC, 0}, {kLapB, 1}});
    // Two lists for each lap that belong together by index: the time at a position goes with the
    // point at the same position. The laps have latitudes of their own, so the result shows which
    // lap was used; 99 would be the wrong one for section 0.
    LapIDToCarPathTemporalCoordinates temporal{{kLapA, {0, 1, 2, 3}}, {kLapB, {0, 1}}, {kLapC, {0}}};
    LapIDToCarPathSpatialCoordinates spatial{{kLapA, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}},
                                             {kLapB, {{10, 0, 0, 0}, {11, 0, 0, 0}}},
                                             {kLapC, {{99, 0, 0, 0}}}};
    report([=](LogsDataModelDouble *m) { emit m->carPathCoordinatesChanged(temporal, spatial); });
    if (left < right) {
        // The boundaries stay NaN, so that windows such as -3 to -2 are not moved into a range
        // before the path is cut.
        reportCoordinates(XAxis::Time, kNaN, kNaN);
        m_presenter->setVisibleWindowLeftAndRight(left, right);
    }
    QList<double> seen;
    for (const CarPathCoordinate &point : m_presenter->visibleCarPathForSection(section))
        seen.append(point.latitude);
    QCOMPARE(seen, latitudes);
    QCOMPARE(m_presenter->referenceLapCarPath().size(), 4);
}

void TestLogsDataPresenter::carPathAtCursors()
{
    showLaps({{kLapA, 0}});
    LapIDToCarPathTemporalCoordinates temporal{{kLapA, {0, 10, 20}}};
    // A point is latitude, longitude, altitude and heading. The headings 350 and 10 lie on both
    // sides of north, where a plain mean would point south.
    LapIDToCarPathSpatialCoordinates spatial{{kLapA, {{0, 0, 0, 350}, {10, 20, 30, 10}, {20, 0, 0, 90}}}};
    report([=](LogsDataModelDouble *m) { emit m->carPathCoordinatesChanged(temporal, spatial); });
    // No cursor: one NaN point per row.
    for (const QList<CarPathCoordinate> &row : m_presenter->carPathCoordinatesAtCursors()) {
        QCOMPARE(row.size(), 1);
        QVERIFY(std::isnan(row.first().latitude));
    }
    // With samples at 0, 10 and 20, the cursor at 5 lies halfway between two, -1 before the first,
    // and 20 exactly on the last.
    reportCoordinates(XAxis::Time, 0, 100, {5, -1, 20});
    const QList<QList<CarPathCoordinate>> rows = m_presenter->carPathCoordinatesAtCursors();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).size(), 3);
    const CarPathCoordinate half = rows.at(0).at(0);
    QCOMPARE(half.latitude, 5.0);
    QCOMPARE(half.longitude, 10.0);
    QCOMPARE(half.altitude, 15.0);
    QVERIFY(qAbs(half.heading) < 1e-9); // 350 and 10 meet at 0, not 180
    QCOMPARE(rows.at(0).at(1), (CarPathCoordinate{0, 0, 0, 350})); // before the first: the first
    QVERIFY(std::isnan(rows.at(0).at(2).heading)); // at the last: none
    for (int section : {1, 2}) {
        // A section that shows no lap gives a single NaN point, however many cursors there are.
        QCOMPARE(rows.at(section).size(), 1);
        QVERIFY(std::isnan(rows.at(section).first().latitude));
    }
}

void TestLogsDataPresenter::eventPointsAndLapMatrix()
{
    showLaps({{kLapA, 0}, {kLapB, 2}});
    QSignalSpy events(m_presenter.get(), &LogsDataPresenter::eventPointsChanged);
    EventPoint point;
    point.x = 3;
    ChannelIdToProperties properties;
    properties[kRpm].name = QStringLiteral("Shift");
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapB, {point}, properties); });
    QCOMPARE(events.count(), 1);
    // The signal names the section in which the lap is shown, 2 here, and not the lap.
    QCOMPARE(events.at(0).at(0).toInt(), 2);
    QCOMPARE(m_presenter->eventPointsForSection(2).size(), 1);
    QCOMPARE(m_presenter->eventPropertiesForSection(2).value(kRpm).name, QStringLiteral("Shift"));
    // A lap that is not compared is stored without a signal; an empty list removes.
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapC, {point}, {}); });
    QCOMPARE(events.count(), 1);
    report([=](LogsDataModelDouble *m) { emit m->eventPointsChanged(kLapB, {}, {}); });
    QCOMPARE(events.count(), 2);
    QVERIFY(m_presenter->eventPointsForSection(2).isEmpty());

    // With no channel or no lap there is nothing to compute, so nothing is posted. The third
    // arguments differ, so that the 3 found below tells which request went out.
    m_presenter->requestLapMatrixBars({}, {kLapA}, 1, 7);
    m_presenter->requestLapMatrixBars({kRpm}, {}, 2, 7);
    m_presenter->requestLapMatrixBars({kRpm}, {kLapA, kLapB}, 3, 7);
    syncCalls();
    const QList<RecordedCall> sent = m_worker->model()->callsNamed("computeLapMatrixBars");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).values.at(1).value<QList<LapIdentifier>>(), (QList<LapIdentifier>{kLapA, kLapB}));
    QCOMPARE(sent.at(0).values.at(2).toInt(), 3);
    QCOMPARE(sent.at(0).thread, m_worker->thread());
}

void TestLogsDataPresenter::trackReports()
{
    QSignalSpy track(m_presenter.get(), &LogsDataPresenter::trackMapInformationChanged);
    auto reportTrack = [this](const QString &name) {
        TrackMapInformation information;
        information.name = name;
        information.trackInner = {TrackCoordinate{}};
        report([=](LogsDataModelDouble *m) { emit m->trackMapInformationChanged(information); });
    };
    // The same track twice is announced once; an empty report forgets it, so it comes back.
    for (const char *name : {"Alpha", "Alpha", "", "Alpha", "Beta"})
        reportTrack(QString::fromLatin1(name));
    // Five reports give five signals, the repeated Alpha included. Only the toasts are held back
    // while the name stays the same.
    QCOMPARE(track.count(), 5);
    QCOMPARE(m_presenter->trackMapInformation().name, QStringLiteral("Beta"));
    QStringList toasts;
    for (const Toast &toast : m_toasts) {
        QCOMPARE(toast.type, int(ToastManager::Info));
        QCOMPARE(toast.durationMs, 4000);
        toasts.append(toast.message);
    }
    QCOMPARE(toasts, (QStringList{"Track map: Alpha", "Track map: Alpha", "Track map: Beta"}));
    // The setter compares before it stores: its own value is no change, while an empty one is and
    // adds the sixth signal.
    QVERIFY(!m_presenter->set_trackMapInformation(m_presenter->trackMapInformation()));
    QVERIFY(m_presenter->set_trackMapInformation(TrackMapInformation{}));
    QCOMPARE(track.count(), 6);

    TrackFileSummaryInformation first;
    first.name = QStringLiteral("North loop");
    TrackFileSummaryInformation second;
    second.name = QStringLiteral("South loop");
    report([=](LogsDataModelDouble *m) { emit m->trackMapSelectionShortlistRevised({first, second}, 1); });
    QCOMPARE(m_presenter->trackMapShortList(), (QStringList{"North loop", "South loop"}));
    QCOMPARE(m_presenter->trackMapShortListIndex(), 1);
    // Taking over the index from the shortlist posts the choice back to the model. It must do so
    // exactly once, even though the names and the index are set one after the other.
    syncCalls();
    const QList<RecordedCall> picked = m_worker->model()->callsNamed("pickFinalTrackMapFromTrackMapShortList");
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).values.at(0).toInt(), 1);
}

QTEST_MAIN(TestLogsDataPresenter)
#include "tst_logsdatapresenter.moc"
