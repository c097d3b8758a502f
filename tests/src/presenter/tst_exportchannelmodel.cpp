/*
 * Checks the list of channels offered for export and the export request built from it. One part
 * works on an ExportChannelModel directly: labels, filter, ticks and the signals each change
 * gives, with a QAbstractItemModelTester watching the model throughout. The other part goes
 * through a PresenterHarness: exportLog() must pass on the right path, channels and time range, or
 * refuse, and reports from the model double must refresh the list. The directly tested model is
 * shared by all cases, so init() empties it before each case and data row.
 */
#include "exportchannelmodel.h"
#include "presenterharness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace {

constexpr double kNaN = AnalysisTypes::kNaN;

// Builds the properties of one channel in the form setChannels() reads. The outer map, as in
// kProps, is keyed by the channel id written as text.
QVariantMap props(const QString &name, const QString &units)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("units"), units}};
}

// Four channels: 1 "Engine Speed (rpm)", 2 "Speedo (km/h)", 3 "Oil Temp", 4 " (V)".
const QList<KavoriId::Raw> kIds{1, 2, 3, 4};
const QVariantMap kProps{{QStringLiteral("1"), props(QStringLiteral("Engine Speed"), QStringLiteral("rpm"))},
                         {QStringLiteral("2"), props(QStringLiteral("Speedo"), QStringLiteral("km/h"))},
                         {QStringLiteral("3"), props(QStringLiteral("Oil Temp"), QString())},
                         {QStringLiteral("4"), props(QString(), QStringLiteral("V"))}};

// Reads the names through the model's rows, so the result holds what the filter lets through, in
// display order.
QStringList shown(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data(ExportChannelModel::ChannelNameRole).toString();
    return names;
}

QList<quint32> ids(const QVariantList &list)
{
    QList<quint32> out;
    for (const QVariant &v : list)
        out << v.toUInt();
    return out;
}

} // namespace

class TestExportChannelModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_tester.reset(); }

    void labels_data();
    void labels();
    void filter_data();
    void filter();
    void filterResetsOnlyOnChange();
    void selectionSignals();
    void refreshKeepsTicks();
    void selectedIdsWithHiddenRows();

    void exportArguments_data();
    void exportArguments();
    void exportRange_data();
    void exportRange();
    void presenterRefreshesTheList();

private:
    // Lives as long as the test object and not just for one case; init() has to undo what the
    // previous case left behind.
    ExportChannelModel m_model;
    // Must go before the next init(), so that each case is watched by exactly one tester.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestExportChannelModel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_exportchannelmodel"));
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
}

void TestExportChannelModel::init()
{
    m_model.setFilter(QString());
    // Listing no channels also forgets the ticks, since a channel that drops out of the list loses
    // its tick. The tester is created after this and so starts on an empty model.
    m_model.setChannels({}, {});
    m_tester = std::make_unique<QAbstractItemModelTester>(&m_model,
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestExportChannelModel::labels_data()
{
    QTest::addColumn<QVariant>("properties");
    QTest::addColumn<QString>("label");
    QTest::newRow("name and units") << QVariant(props(QStringLiteral("Engine Speed"), QStringLiteral("rpm")))
                                    << "Engine Speed (rpm)";
    QTest::newRow("no units") << QVariant(props(QStringLiteral("Lambda"), QString())) << "Lambda";
    // The label is the name followed by a blank and the units in parentheses. With an empty name
    // the blank stays in front.
    QTest::newRow("units alone") << QVariant(props(QString(), QStringLiteral("V"))) << " (V)";
    // Without a usable name or units the id itself becomes the label, so no row is left blank.
    QTest::newRow("no properties") << QVariant() << "16779148";
    QTest::newRow("not a map") << QVariant(QStringLiteral("Engine Speed")) << "16779148";
    QTest::newRow("empty name and units") << QVariant(props(QString(), QString())) << "16779148";
}

void TestExportChannelModel::labels()
{
    QFETCH(QVariant, properties);
    QFETCH(QString, label);
    QVariantMap channelProps;
    // For the row without properties the key is left out altogether, instead of being stored with
    // an invalid value.
    if (properties.isValid())
        channelProps.insert(QStringLiteral("16779148"), properties);
    m_model.setChannels({16779148}, channelProps);
    QCOMPARE(shown(m_model), QStringList{label});
    const QModelIndex row = m_model.index(0, 0);
    QCOMPARE(row.data(ExportChannelModel::ChannelIdRole), QVariant::fromValue<quint32>(16779148));
    // QVariant comparison may convert between number types, so the exact type is checked
    // separately.
    QCOMPARE(row.data(ExportChannelModel::ChannelIdRole).metaType(), QMetaType::fromType<quint32>());
    QCOMPARE(row.data(ExportChannelModel::SelectedRole), QVariant(false));
    // The model answers its own three roles and nothing else; a view that relies on the display
    // role would get no text.
    QVERIFY(!row.data(Qt::DisplayRole).isValid());
    QVERIFY(!m_model.index(0, 0).data(ExportChannelModel::SelectedRole + 1).isValid());
    // The list is flat: a row has no children.
    QCOMPARE(m_model.rowCount(row), 0);
    QCOMPARE(m_model.roleNames().value(ExportChannelModel::ChannelNameRole), QByteArray("channelName"));
    QCOMPARE(m_model.roleNames().size(), 3);
}

void TestExportChannelModel::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    const QString engine = QStringLiteral("Engine Speed (rpm)");
    const QString speedo = QStringLiteral("Speedo (km/h)");
    QTest::newRow("upper case") << "SPEED" << QStringList{engine, speedo};
    QTest::newRow("lower case") << "speed" << QStringList{engine, speedo};
    QTest::newRow("the units") << "rpm" << QStringList{engine};
    // The filter searches the whole label and isn't trimmed. " speed" is found in "Engine Speed
    // (rpm)" but not in "Speedo (km/h)", where no blank comes before the word.
    QTest::newRow("a leading blank") << " speed" << QStringList{engine};
    QTest::newRow("a blank and a parenthesis") << " (" << QStringList{engine, speedo, QStringLiteral(" (V)")};
    // The asterisk is an ordinary character here, and no label contains "s*d".
    QTest::newRow("no wildcards") << "s*d" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{engine, speedo, QStringLiteral("Oil Temp"), QStringLiteral(" (V)")};
}

void TestExportChannelModel::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    m_model.setChannels(kIds, kProps);
    m_model.setFilter(filter);
    QCOMPARE(shown(m_model), rows);
    // The row right after the last shown one must give no data, even though the unfiltered list
    // may be longer.
    QVERIFY(!m_model.index(int(rows.size()), 0).data(ExportChannelModel::ChannelNameRole).isValid());
}

void TestExportChannelModel::filterResetsOnlyOnChange()
{
    m_model.setChannels(kIds, kProps);
    m_model.setFilter(QStringLiteral("temp"));
    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
    QSignalSpy selection(&m_model, &ExportChannelModel::selectionChanged);
    m_model.setFilter(QStringLiteral("temp"));
    QCOMPARE(reset.count(), 0);
    // The filter text is compared exactly while matching ignores case. So "TEMP" after "temp"
    // resets the model although the same row stays.
    m_model.setFilter(QStringLiteral("TEMP"));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(shown(m_model), QStringList{"Oil Temp"});
    QCOMPARE(selection.count(), 0);
}

void TestExportChannelModel::selectionSignals()
{
    QSignalSpy selection(&m_model, &ExportChannelModel::selectionChanged);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    // On an empty list there is nothing to tick, hence no signal of either kind.
    m_model.setAllSelected(true);
    QCOMPARE(selection.count() + changed.count(), 0);

    m_model.setChannels(kIds, kProps);
    m_model.setFilter(QStringLiteral("speed"));
    // setChannels() announces the selection too, so its signal is dropped before counting. A model
    // reset emits no dataChanged, so the other spy needs no clearing.
    selection.clear();
    m_model.setSelectedById(2, true);
    QCOMPARE(changed.count(), 1);
    // The row is the position in the filtered list: channel 2 is the second of the two shown.
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{ExportChannelModel::SelectedRole});
    QCOMPARE(selection.count(), 1);
    QCOMPARE(m_model.index(1, 0).data(ExportChannelModel::SelectedRole), QVariant(true));

    // The same tick again, an unknown id: nothing.
    m_model.setSelectedById(2, true);
    m_model.setSelectedById(99, true);
    QCOMPARE(selection.count(), 1);
    // A row the filter hides: the selection changes, no row does.
    m_model.setSelectedById(3, true);
    QCOMPARE(selection.count(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_model.selectedCount(), 2);

    // Ticks hidden channels as well, which brings the count to 4. The shown rows 0 and 1 are
    // reported as one range, and the selection is announced once, not once per channel.
    m_model.setAllSelected(true);
    QCOMPARE(selection.count(), 3);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 1);
    m_model.setAllSelected(true);
    QCOMPARE(selection.count(), 3);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_model.selectedCount(), 4);

    // Everything ticked but no row shown: the selection changes without a row change.
    m_model.setFilter(QStringLiteral("nothing"));
    m_model.setAllSelected(false);
    QCOMPARE(selection.count(), 4);
    QCOMPARE(changed.count(), 2);
}

void TestExportChannelModel::refreshKeepsTicks()
{
    m_model.setChannels(kIds, kProps);
    // Matches three of the four labels; " (V)" has no "e". The filter must still hold after the
    // refresh.
    m_model.setFilter(QStringLiteral("e"));
    m_model.setSelectedById(1, true);
    m_model.setSelectedById(3, true);
    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
    QSignalSpy selection(&m_model, &ExportChannelModel::selectionChanged);
    m_model.setChannels(kIds, kProps);
    QCOMPARE(reset.count(), 1);
    // The selection is announced on each refresh, even when the ticks come out the same.
    QCOMPARE(selection.count(), 1);
    QCOMPARE(ids(m_model.selectedIds()), (QList<quint32>{1, 3}));
    QCOMPARE(shown(m_model), (QStringList{"Engine Speed (rpm)", "Speedo (km/h)", "Oil Temp"}));

    // Dropped and listed again: unticked; new ids start unticked, an id listed twice is two rows.
    m_model.setChannels({3, 2}, kProps);
    m_model.setChannels({1, 3, 5, 5}, kProps);
    QCOMPARE(ids(m_model.selectedIds()), QList<quint32>{3});
    m_model.setFilter(QString());
    QCOMPARE(shown(m_model), (QStringList{"Engine Speed (rpm)", "Oil Temp", "5", "5"}));
    // With the same id in two rows, the tick goes to the first one only.
    m_model.setSelectedById(5, true);
    QCOMPARE(m_model.index(2, 0).data(ExportChannelModel::SelectedRole), QVariant(true));
    QCOMPARE(m_model.index(3, 0).data(ExportChannelModel::SelectedRole), QVariant(false));
}

void TestExportChannelModel::selectedIdsWithHiddenRows()
{
    m_model.setChannels(kIds, kProps);
    m_model.setSelectedById(4, true);
    m_model.setSelectedById(1, true);
    m_model.setFilter(QStringLiteral("oil"));
    // The ids follow the order of the channel list, not the order of ticking (4, then 1), and rows
    // hidden by the filter are included.
    QCOMPARE(ids(m_model.selectedIds()), (QList<quint32>{1, 4}));
    QCOMPARE(m_model.selectedIds().first().metaType(), QMetaType::fromType<quint32>());
    // Reads the count by its property name, which would fail if it were only a C++ getter.
    QCOMPARE(m_model.property("selectedCount").toInt(), 2);
}

void TestExportChannelModel::exportArguments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("passed");
    // A local file URL is turned into a path and its percent codes are decoded, so %20 becomes a
    // blank.
    QTest::newRow("a file URL") << "file:///tmp/out%20put.csv"
                                << "/tmp/out put.csv";
    QTest::newRow("a plain path") << "/tmp/out.klo"
                                  << "/tmp/out.klo";
    QTest::newRow("another URL stays text") << "https://example.org/x.csv"
                                            << "https://example.org/x.csv";
    // An empty path ends the export silently, without even a failed exportFinished.
    QTest::newRow("empty: nothing") << ""
                                    << "";
}

void TestExportChannelModel::exportArguments()
{
    QFETCH(QString, path);
    QFETCH(QString, passed);
    PresenterHarness h;
    QSignalSpy finished(h.presenter.get(), &LogsDataPresenter::exportFinished);
    // No window has been opened and nothing reported, yet the request goes out: exporting the
    // whole log needs neither.
    h.presenter->exportLog(path, 7, true, {5, 16779148});
    h.sync();
    const QList<RecordedCall> calls = h.model()->callsNamed("exportReferenceLog");
    QCOMPARE(finished.count(), 0);
    if (passed.isEmpty()) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    // Argument types are compared by name, which also shows that the plain ids were turned into
    // KavoriId.
    QCOMPARE(calls.at(0).typeNames, (QByteArrayList{"int", "double", "double", "QList<KavoriId>", "QString"}));
    const QVariantList values = calls.at(0).values;
    QCOMPARE(values.at(0), QVariant(7));
    QCOMPARE(values.at(3).value<QList<KavoriId>>(), (QList<KavoriId>{KavoriId(5), KavoriId(16779148)}));
    QCOMPARE(values.at(4), QVariant(passed));
}

void TestExportChannelModel::exportRange_data()
{
    QTest::addColumn<bool>("wholeLog");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("exportable");
    const int time = XAxis::Time;
    const int distance = XAxis::Distance;
    // The window 10..20 with the reference cursor at x 50, 46 µs into its log.
    QTest::newRow("entire log, time") << true << time << true << kNaN << kNaN << true;
    QTest::newRow("entire log, distance") << true << distance << true << kNaN << kNaN << false;
    QTest::newRow("entire log before any report") << true << time << false << kNaN << kNaN << false;
    // The reference cursor links the two scales: x = 50 is 46 in the log, a shift of -4, so the
    // window 10 to 20 becomes 6 to 16.
    QTest::newRow("window in time stamps of the log") << false << time << true << 6.0 << 16.0 << true;
    // The two zeros in the refused rows are fillers, since exportRange() returns before comparing
    // them.
    QTest::newRow("window in distance mode") << false << distance << true << 0.0 << 0.0 << false;
    QTest::newRow("window before the cursor is measured") << false << time << false << 0.0 << 0.0 << false;
}

void TestExportChannelModel::exportRange()
{
    QFETCH(bool, wholeLog);
    QFETCH(int, mode);
    QFETCH(bool, measured);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, exportable);
    PresenterHarness h;
    QSignalSpy exportableChanged(h.presenter.get(), &LogsDataPresenter::visibleWindowExportableChanged);
    h.openWindow(10, 20, XAxis::XAxisMode(mode));
    if (measured) {
        CursorInformation cursor;
        cursor.position = 50;
        cursor.logTime = 46;
        h.report([=](LogsDataModelDouble *m) { emit m->cursorMeasurementsUpdate({cursor, cursor}, {}); });
    }
    QCOMPARE(h.presenter->visibleWindowExportable(), exportable);
    // Starts as not exportable. Only time mode and a measured cursor together switch it, and then
    // just once.
    QCOMPARE(exportableChanged.count(), exportable ? 1 : 0);
    QSignalSpy finished(h.presenter.get(), &LogsDataPresenter::exportFinished);
    h.presenter->exportLog(QStringLiteral("/tmp/x.csv"), 0, wholeLog, {1});
    const QList<QVariantList> calls = h.sent("exportReferenceLog");
    if (!wholeLog && !exportable) {
        QVERIFY(calls.isEmpty());
        // A refusal is answered at once by the presenter itself and nothing is sent. When a
        // request does go out, exportFinished has to wait for the model, and the double doesn't
        // answer.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 QStringLiteral("The visible window can be exported in time mode only."));
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(finished.count(), 0);
    const double sentStart = calls.at(0).at(1).toDouble();
    const double sentEnd = calls.at(0).at(2).toDouble();
    // NaN doesn't equal itself, so an expected NaN has to be tested with isnan().
    QVERIFY(std::isnan(start) ? std::isnan(sentStart) : sentStart == start);
    QVERIFY(std::isnan(end) ? std::isnan(sentEnd) : sentEnd == end);
}

void TestExportChannelModel::presenterRefreshesTheList()
{
    PresenterHarness h;
    auto *model = h.presenter->exportChannelModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 0);
    ChannelProperties rpm;
    rpm.name = QStringLiteral("Engine Speed");
    rpm.units = QStringLiteral("rpm");
    h.report([](LogsDataModelDouble *m) { emit m->loggedChannelsChanged({KavoriId(1), KavoriId(2)}); });
    // The channels are listed before their properties arrive, so their ids serve as names for now.
    QCOMPARE(shown(*model), (QStringList{"1", "2"}));
    h.presenter->exportChannels()->setSelectedById(2, true);
    // New properties relabel the rows without a new channel list. The tick set on channel 2 just
    // before has to survive this refresh too.
    h.report([=](LogsDataModelDouble *m) { emit m->channelPropertiesChanged({{KavoriId(1), rpm}}); });
    QCOMPARE(shown(*model), (QStringList{"Engine Speed (rpm)", "2"}));
    // The same list again still refreshes; the tick stays.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    h.report([](LogsDataModelDouble *m) { emit m->loggedChannelsChanged({KavoriId(1), KavoriId(2)}); });
    QCOMPARE(reset.count(), 1);
    QCOMPARE(ids(h.presenter->exportChannels()->selectedIds()), QList<quint32>{2});
}

QTEST_MAIN(TestExportChannelModel)
#include "tst_exportchannelmodel.moc"
