/*
 * Feeds file summaries from a test double of the worker model into a LogsSummaryPresenter and
 * checks both directions: which log and lap rows the list models then show, and which calls an
 * edit sends back to the worker. A test pushes a report in with show() and reads the recorded
 * calls through calls(), which first lets pending work through. Time is a manual clock given to
 * the presenter's timer, so a delayed offset goes out when the test advances the clock. The
 * fixture is built anew before each test function or data row and torn down after it, except for
 * the clock.
 */
#include "logsdatamodeldouble.h"
#include "logssummarypresenter.h"
#include "manualtime.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// "path" or "path|laps" or "path|laps|name": a log with that many laps (1 by default); lap i
// is the reference when i is 0, else comparison i when i is 1 or 2.
LogFileSummary summary(const QString &text)
{
    // "/a.klo|1|Renamed" gives one lap and the name "Renamed"; "/a.klo" alone gives one lap and
    // the name "a.klo".
    const QStringList parts = text.split(QLatin1Char('|'));
    LogFileSummary log;
    log.pathAndFileName = parts.at(0);
    // The log itself is identified by lap number -1, which no lap shares because laps are numbered
    // from 1.
    log.fileIdentifier = {log.pathAndFileName, -1};
    log.fileName = parts.size() > 2 ? parts.at(2) : parts.at(0).section(QLatin1Char('/'), -1);
    // toInt() returns 0 for text that is not a number, so a mistyped count would give a log
    // without laps.
    const int laps = parts.size() > 1 ? parts.at(1).toInt() : 1;
    for (int i = 0; i < laps; ++i) {
        LapSummary lap;
        // Lap numbers start at 1 but rows at 0, so the tests find lap 2 of a log in lap row 1.
        lap.id = {log.pathAndFileName, i + 1};
        lap.name = QStringLiteral("Lap %1").arg(i + 1);
        lap.reference = i == 0;
        lap.overlayIndex = i == 0 ? 0 : i;
        log.laps.append(lap);
    }
    return log;
}

// Order and duplicates are kept, so a test can hand the presenter one path twice.
QList<LogFileSummary> summaries(const QStringList &texts)
{
    QList<LogFileSummary> logs;
    for (const QString &text : texts)
        logs.append(summary(text));
    return logs;
}

} // namespace

class TestLogsSummaryPresenter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all test functions, while init() runs again for each data row.
    void initTestCase() { registerPresenterTestTypes(); }
    void init();
    void cleanup();

    void rowOrdering_data();
    void rowOrdering();
    void lapEdits_data();
    void lapEdits();
    void expandingCollapsesTheOtherLog();
    void offsetCoalescing();
    void sectionIndex_data();
    void sectionIndex();
    void sectionSlotsInRowOrder();
    void editsWithoutAListModelSender();
    void logRowWrites();

private:
    // Emits one report as the worker and returns after delivery, so the caller can look at the
    // rows at once. The emitter captures copies and does not depend on this function's locals.
    void show(const QStringList &logs, const QSet<LapIdentifier> &invisible = {})
    {
        const QList<LogFileSummary> files = summaries(logs);
        LogsDataModelDouble *m = m_worker->model();
        m->emitReport([=] { emit m->fileSummariesChanged(files, {}, invisible); });
        LogsDataModelDouble::deliver();
    }
    // The delivery and the sync both come before the read; a test that read the record straight
    // after an edit could miss calls still under way. The record is not emptied here, so a test
    // that wants a fresh count calls clearCalls() first.
    QList<RecordedCall> calls()
    {
        LogsDataModelDouble::deliver();
        m_worker->model()->sync();
        return m_worker->model()->calls();
    }
    // Takes the paths from the log list's rows in their display order, which the ordering tests
    // compare with the order of the report.
    QStringList rows() const
    {
        QStringList paths;
        for (const auto &row : m_presenter->logList().rows())
            paths << row->pathAndFilename();
        return paths;
    }
    // Points into the row at that index, which must exist. The tests ask for it again instead of
    // keeping it across a new report.
    ListModelSignals *laps(int row) const { return &m_presenter->logList().rowAt(row)->lapList(); }

    // Declared first and so destroyed last, because the presenter's timer is given its address. It
    // is not set back between tests, so they count only in steps from where it stands.
    ManualClock m_clock;
    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<LogsSummaryPresenter> m_presenter;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestLogsSummaryPresenter::init()
{
    // The worker comes first because the presenter is constructed over its model.
    m_worker = std::make_unique<WorkerModelDouble>();
    m_presenter = std::make_unique<LogsSummaryPresenter>(m_worker->model(), nullptr,
                                                         std::make_unique<ManualTimer>(&m_clock));
    // The tester follows the model's signals for the whole test and fails it if rows are inserted,
    // removed or changed inconsistently.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_presenter->logsListModel(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestLogsSummaryPresenter::cleanup()
{
    // Torn down in the reverse of init(): the tester watches a model of the presenter, and the
    // presenter uses the worker's model.
    m_tester.reset();
    m_presenter.reset();
    m_worker.reset();
}

void TestLogsSummaryPresenter::rowOrdering_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("then");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("lapCounts");
    // Counts the dataChanged signals of the log list during the second report alone.
    QTest::addColumn<int>("rowsChanged");
    QTest::newRow("new logs in path order")
        << QStringList{} << QStringList{"/b.klo", "/a.klo"} << QStringList{"/a.klo", "/b.klo"} << QList<int>{1, 1} << 0;
    // Row order is not a plain sort: b is already shown and keeps row 0, and a goes below it
    // although its path sorts first.
    QTest::newRow("a new log after the old, whatever its path")
        << QStringList{"/b.klo"} << QStringList{"/a.klo", "/b.klo"} << QStringList{"/b.klo", "/a.klo"}
        << QList<int>{1, 1} << 0;
    // The second report names c before a, yet the remaining rows keep their old order.
    QTest::newRow("a log gone removes its row alone")
        << QStringList{"/a.klo", "/b.klo", "/c.klo"} << QStringList{"/c.klo", "/a.klo"}
        << QStringList{"/a.klo", "/c.klo"} << QList<int>{1, 1} << 0;
    QTest::newRow("no logs") << QStringList{"/a.klo", "/b.klo"} << QStringList{} << QStringList{} << QList<int>{} << 0;
    // The row has the 3 laps of the second summary, not the 1 of the first.
    QTest::newRow("one path twice: the later summary")
        << QStringList{} << QStringList{"/a.klo|1", "/a.klo|3"} << QStringList{"/a.klo"} << QList<int>{3} << 0;
    QTest::newRow("a renamed log is reported")
        << QStringList{"/a.klo", "/b.klo"} << QStringList{"/a.klo|1|Renamed", "/b.klo"}
        << QStringList{"/a.klo", "/b.klo"} << QList<int>{1, 1} << 1;
    // The path and the row stay, but going from 1 lap to 2 is still reported as one changed row.
    QTest::newRow("new laps rebuild the row")
        << QStringList{"/a.klo"} << QStringList{"/a.klo|2"} << QStringList{"/a.klo"} << QList<int>{2} << 1;
}

void TestLogsSummaryPresenter::rowOrdering()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, then);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, lapCounts);
    QFETCH(int, rowsChanged);
    // With an empty first list nothing is reported, so the second list is the first report the
    // presenter gets.
    if (!first.isEmpty())
        show(first);
    QAbstractItemModel *model = m_presenter->logsListModel();
    // The spies are attached after the first report, so its insertions and changes do not count.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    show(then);
    // The fetched variable rows hides the method of the same name, hence the explicit this.
    QCOMPARE(this->rows(), rows);
    // The list has to be updated by inserting, removing and changing rows; a reset would make a
    // view drop its state for all of them.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), rowsChanged);
    for (int row = 0; row < rows.size(); ++row) {
        // Custom roles start at Qt::UserRole, which is 256. Role 258 starts as true on each row
        // and role 259 holds the lap model.
        QCOMPARE(model->index(row, 0).data(258).toBool(), true);
        auto *lapModel = model->index(row, 0).data(259).value<QAbstractItemModel *>();
        // The role hands out the row's own lap model, not a copy, so both ways lead to the same
        // object.
        QCOMPARE(lapModel, m_presenter->logList().rowAt(row)->laps());
        QCOMPARE(lapModel->rowCount(), lapCounts.at(row));
    }
}

void TestLogsSummaryPresenter::lapEdits_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QVariantList>("arguments");
    const QVariant lap = QVariant::fromValue(LapIdentifier(QStringLiteral("/a.klo"), 2));
    QTest::newRow("overlayIndex") << "overlayIndex" << QVariant(2) << QByteArray("changeLapSelection")
                                  << QVariantList{lap, 2};
    // An empty call name means that the edit must send nothing: "two" does not convert to an
    // integer.
    QTest::newRow("overlayIndex not a number")
        << "overlayIndex" << QVariant(QStringLiteral("two")) << QByteArray() << QVariantList{};
    // The requested value is not among the arguments, so false sends the same call as true would.
    QTest::newRow("reference false still asks")
        << "reference" << QVariant(false) << QByteArray("changeLapReference") << QVariantList{lap};
    QTest::newRow("lapVisible") << "lapVisible" << QVariant(false) << QByteArray("changeLapVisibility")
                                << QVariantList{lap, false};
    QTest::newRow("offsetX") << "offsetX" << QVariant(1.5) << QByteArray("changeLapOffset") << QVariantList{lap, 1.5};
    QTest::newRow("offsetX as text") << "offsetX" << QVariant(QStringLiteral("-2.5")) << QByteArray("changeLapOffset")
                                     << QVariantList{lap, -2.5};
    QTest::newRow("offsetX not a number is dropped")
        << "offsetX" << QVariant(QStringLiteral("abc")) << QByteArray() << QVariantList{};
    // NaN is a valid double and passes a conversion check, so it needs a case apart from text that
    // is not a number.
    QTest::newRow("offsetX NaN is dropped") << "offsetX" << QVariant(qQNaN()) << QByteArray() << QVariantList{};
    // For this property and the two after it an edit sends no call, even when the value has a
    // fitting type.
    QTest::newRow("best") << "best" << QVariant(true) << QByteArray() << QVariantList{};
    QTest::newRow("time") << "time" << QVariant(QStringLiteral("0:01.000")) << QByteArray() << QVariantList{};
    QTest::newRow("minimumOffsetX") << "minimumOffsetX" << QVariant(-5.0) << QByteArray() << QVariantList{};
}

void TestLogsSummaryPresenter::lapEdits()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, call);
    QFETCH(QVariantList, arguments);
    show({"/a.klo|3"});
    // Lets through whatever the report itself caused, so that clearCalls() leaves only the edit to
    // be counted.
    calls();
    m_worker->model()->clearCalls();
    ListModelSignals *lapList = laps(0);
    QAbstractItemModelTester tester(lapList, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QVariant before = lapList->getRowRoleData(1, property);
    QSignalSpy changed(lapList, &QAbstractItemModel::dataChanged);
    // The write returns false even when a call goes out, because the row does not take the value
    // itself.
    QVERIFY(!lapList->setRowRoleData(1, value, property));
    // An offset is held back for 50 ms; the other edits do not need the wait but share the path.
    m_clock.advance(50ms);
    const QList<RecordedCall> sent = calls();
    QCOMPARE(sent.size(), call.isEmpty() ? 0 : 1);
    if (!call.isEmpty()) {
        QCOMPARE(sent.at(0).name, call);
        QCOMPARE(sent.at(0).values, arguments);
    }
    // The row follows the model's next summary, not the edit.
    QCOMPARE(lapList->getRowRoleData(1, property), before);
    QCOMPARE(changed.count(), 0);
}

void TestLogsSummaryPresenter::expandingCollapsesTheOtherLog()
{
    show({"/a.klo|2", "/b.klo|2"});
    // Unlike the properties in lapEdits(), this one is taken over by the row at once, without a
    // report from the worker.
    laps(1)->setRowRoleData(1, true, QStringLiteral("expanded"));
    QCOMPARE(laps(1)->getRowRoleData(1, QStringLiteral("expanded")), QVariant(true));
    QSignalSpy first(laps(0), &QAbstractItemModel::dataChanged);
    QSignalSpy second(laps(1), &QAbstractItemModel::dataChanged);
    laps(0)->setRowRoleData(0, true, QStringLiteral("expanded"));
    QCOMPARE(laps(0)->getRowRoleData(0, QStringLiteral("expanded")), QVariant(true));
    QCOMPARE(laps(1)->getRowRoleData(1, QStringLiteral("expanded")), QVariant(false));
    // Each list reports exactly the one lap that changed: row 0 opens in the first log and row 1
    // closes in the second.
    QCOMPARE(first.count(), 1);
    QCOMPARE(first.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(second.count(), 1);
    QCOMPARE(second.at(0).at(0).toModelIndex().row(), 1);

    laps(0)->setRowRoleData(0, false, QStringLiteral("expanded"));
    for (int log = 0; log < 2; ++log) {
        for (int lap = 0; lap < 2; ++lap)
            QCOMPARE(laps(log)->getRowRoleData(lap, QStringLiteral("expanded")), QVariant(false));
    }
    // The record was not cleared earlier, so neither the report nor the expanding may have sent a
    // call.
    QVERIFY(calls().isEmpty());
}

void TestLogsSummaryPresenter::offsetCoalescing()
{
    show({"/a.klo|2", "/b.klo|2"});
    calls();
    m_worker->model()->clearCalls();
    const QString offsetX = QStringLiteral("offsetX");
    laps(0)->setRowRoleData(1, 1.0, offsetX);
    m_clock.advance(10ms);
    laps(0)->setRowRoleData(1, 2.0, offsetX);
    m_clock.advance(30ms);
    laps(0)->setRowRoleData(1, 3.0, offsetX);
    // The edits came at 0, 10 and 40 ms, and this is 49 ms. The window runs from the first edit;
    // if each edit restarted it, the call would go out at 90 ms instead of 50.
    m_clock.advance(9ms);
    QVERIFY(calls().isEmpty());
    m_clock.advance(1ms);
    QList<RecordedCall> sent = calls();
    QCOMPARE(sent.size(), 1);
    // Value 0 of the call is the lap and value 1 the offset; only the last of the three edits is
    // sent.
    QCOMPARE(sent.at(0).values.at(1), QVariant(3.0));

    // Two laps within one window: both, in lap order, each once.
    m_worker->model()->clearCalls();
    // The second log is edited first, but the calls below must come in lap order, a before b.
    laps(1)->setRowRoleData(0, -4.0, offsetX);
    laps(0)->setRowRoleData(0, 7.0, offsetX);
    m_clock.advance(50ms);
    // A further 200 ms must not send the two offsets again.
    m_clock.advance(200ms);
    sent = calls();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).values, (QVariantList{QVariant::fromValue(LapIdentifier(QStringLiteral("/a.klo"), 1)), 7.0}));
    QCOMPARE(sent.at(1).values, (QVariantList{QVariant::fromValue(LapIdentifier(QStringLiteral("/b.klo"), 1)), -4.0}));
}

void TestLogsSummaryPresenter::sectionIndex_data()
{
    QTest::addColumn<bool>("reference");
    QTest::addColumn<int>("marker");
    QTest::addColumn<int>("section");
    // The reference flag wins over the marker: marker 2 would otherwise give section 2.
    QTest::newRow("reference whatever its marker") << true << 2 << 0;
    QTest::newRow("no marker") << false << 0 << -1;
    QTest::newRow("comparison 1") << false << 1 << 1;
    QTest::newRow("comparison 2") << false << 2 << 2;
}

void TestLogsSummaryPresenter::sectionIndex()
{
    QFETCH(bool, reference);
    QFETCH(int, marker);
    QFETCH(int, section);
    QCOMPARE(m_presenter->sectionIndexFromReferenceAndMarkerIndex(reference, marker), section);
}

void TestLogsSummaryPresenter::sectionSlotsInRowOrder()
{
    // Rows b then a, whose paths sort the other way; each log has its lap 2 as comparison 1.
    show({"/b.klo|2"});
    // b's laps were updated in place, so they are visible; a's rows are new and start hidden.
    show({"/a.klo|2", "/b.klo|2"});
    calls();
    m_worker->model()->clearCalls();
    // Section 1 is lap 2 in both logs, so one request gives two calls, b before a as in the rows.
    m_presenter->adjustOffsetOfIndexedSection(1, 0.25);
    // No lap is comparison 2, so this adds nothing to the expected list.
    m_presenter->adjustOffsetOfIndexedSection(2, 9.0);
    m_presenter->adjustOffsetOfIndexedSectionAndScroll(0, -1.0);
    // Each lap flips its own state: the visible lap of b is sent false and the hidden one of a is
    // sent true.
    m_presenter->toggleSectionVisibility(1);
    m_presenter->removeLog(QStringLiteral("/b.klo"));
    QStringList seen;
    for (const RecordedCall &call : calls()) {
        // The first argument is a lap for the section calls but a path for closeFile; the type
        // check keeps a string from being read as a lap.
        const QVariant first = call.values.at(0);
        const QString target = first.canConvert<LapIdentifier>() && first.metaType() != QMetaType::fromType<QString>()
            ? first.value<LapIdentifier>().first + QLatin1Char('#')
                + QString::number(first.value<LapIdentifier>().second)
            : first.toString();
        // value(1) is an invalid variant when a call has one argument, so the text for closeFile
        // ends in a space.
        seen << QString::fromLatin1(call.name) + QLatin1Char(' ') + target + QLatin1Char(' ')
                + call.values.value(1).toString();
    }
    QCOMPARE(
        seen,
        (QStringList{"changeLapOffsetByDelta /b.klo#2 0.25", "changeLapOffsetByDelta /a.klo#2 0.25",
                     "changeLapOffsetByDeltaAndScroll /b.klo#1 -1", "changeLapOffsetByDeltaAndScroll /a.klo#1 -1",
                     "changeLapVisibility /b.klo#2 false", "changeLapVisibility /a.klo#2 true", "closeFile /b.klo "}));
    // Removing a log only asks the worker; its row stays until a report leaves the log out.
    QCOMPARE(rows(), (QStringList{"/b.klo", "/a.klo"}));
}

void TestLogsSummaryPresenter::editsWithoutAListModelSender()
{
    show({"/a.klo|2"});
    calls();
    m_worker->model()->clearCalls();
    // Invoked directly, the slot has no sender, and its arguments give a lap row but not the log
    // it belongs to, so the request must be dropped. The verified result only says that the slot
    // was found and run.
    QVERIFY(QMetaObject::invokeMethod(m_presenter.get(), "lapChangeRequested", Q_ARG(int, 0),
                                      Q_ARG(QString, QStringLiteral("reference")), Q_ARG(QVariant, true)));
    QVERIFY(QMetaObject::invokeMethod(m_presenter.get(), "logChangeRequested", Q_ARG(int, 0),
                                      Q_ARG(QString, QStringLiteral("expanded")), Q_ARG(QVariant, false)));
    // A lap list that no row of this presenter owns.
    LogModel stranger(summary(QStringLiteral("/z.klo|2")));
    connect(&stranger.lapList(), SIGNAL(changeRequested(int, QString, QVariant)), m_presenter.get(),
            SLOT(lapChangeRequested(int, QString, QVariant)));
    stranger.lapList().setRowRoleData(0, true, QStringLiteral("reference"));
    QVERIFY(calls().isEmpty());
    // The direct request to collapse the log was dropped as well.
    QCOMPARE(m_presenter->logList().rowAt(0)->expanded(), true);
    // An edit of a row that is not there.
    laps(0)->setData(laps(0)->index(5, 0), true, 259);
    QVERIFY(calls().isEmpty());
}

void TestLogsSummaryPresenter::logRowWrites()
{
    show({"/a.klo|2"});
    QAbstractItemModel *model = m_presenter->logsListModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QAbstractItemModel *ownLaps = laps(0);
    // The message must be announced before the write. It also makes the test fail if the warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused a write of \"lapModel\""));
    QVERIFY(!model->setData(model->index(0, 0), QVariant::fromValue<QAbstractItemModel *>(nullptr), 259));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused a write of \"name\""));
    model->setData(model->index(0, 0), QStringLiteral("other"), 256);
    QCOMPARE(model->index(0, 0).data(259).value<QAbstractItemModel *>(), ownLaps);
    QCOMPARE(model->index(0, 0).data(256).toString(), QStringLiteral("a.klo"));
    QCOMPARE(changed.count(), 0);

    // Role 258, in contrast, accepts the write, and the single dataChanged must come from it and
    // not from the two refused ones.
    model->setData(model->index(0, 0), false, 258);
    QCOMPARE(model->index(0, 0).data(258).toBool(), false);
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestLogsSummaryPresenter)
#include "tst_logssummarypresenter.moc"
