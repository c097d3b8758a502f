/*
 * Checks LiveEventListModel, which keeps the latest events on top in at most maxRows rows, and
 * LiveValueDispatcher, which splits a batch into events and values. Channels stands in for the
 * channel manager and derives names and access levels from the id alone, so a test picks an
 * event's rating by picking its id. The events and newestFirst helpers build the batches and the
 * expected rows. The last test joins both classes by connecting the dispatcher's events signal to
 * the model.
 */
#include "liveeventlistmodel.h"
#include "livevaluebatch.h"
#include "livevaluedispatcher.h"
#include "stubchannelmanager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The dispatcher test relies on this bit to tell events from values.
constexpr KavoriId::Raw eventBit = 1u << 29;

// Names every channel "event <raw id>"; channels below 0x100 are rated by their number.
class Channels : public StubChannelManager
{
public:
    QString name(KavoriId::Raw id) override { return prefix + QString::number(id, 16); }
    AccessLevel::Level accessLevel(KavoriId::Raw id) override
    {
        // The low byte is the level if it is below 5 and the byte above it is 0: eventBit | 3
        // gives 3. Anything else gets level 0, such as 0x21000200 from events().
        return AccessLevel::Level((id & 0xFFu) < 5 && (id & 0xFF00u) == 0 ? int(id & 0xFFu) : 0);
    }
    QString prefix = QStringLiteral("event ");
};

// Events 0x2100nn00 for n from `first`, rated All.
LiveValueBatch events(int first, int count)
{
    LiveValueBatch batch;
    // n sits in bits 8 to 15: n = 2 gives 0x21000200. From 256 on it would spill into the next
    // byte, so keep n below that.
    for (int n = first; n < first + count; ++n)
        batch.append({KavoriId(eventBit | 0x01000000u | (uint(n) << 8)), n});
    return batch;
}

QList<KavoriId> newestFirst(const LiveValueBatch &sent)
{
    QList<KavoriId> ids;
    // The last entry of a batch is the newest, so the walk runs backwards and stops once the list
    // is full.
    for (auto it = sent.crbegin(); it != sent.crend() && ids.size() < LiveEventListModel::maxRows; ++it)
        ids.append(it->first);
    return ids;
}

} // namespace

class TestLiveEventListModel : public QObject
{
    Q_OBJECT

private slots:
    void newestFirstAtMostTen_data();
    void newestFirstAtMostTen();
    void filteredAndEmptyBatches();
    void namesAndClear();
    void dispatcher();

private:
    static QList<KavoriId> shown(const LiveEventListModel &model)
    {
        QList<KavoriId> ids;
        // Reads through the model's public data, so the ids are checked as a view would get them.
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.index(row).data(LiveEventListModel::ChannelIdRole).toUInt());
        return ids;
    }
};

void TestLiveEventListModel::newestFirstAtMostTen_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("inserted"); // rows announced as inserted by the batch
    QTest::addColumn<int>("changes"); // data changes announced by the batch
    QTest::newRow("3 into empty") << 0 << 3 << 3 << 0;
    // Just the last 10 events of the batch get rows; the first 15 are never shown.
    QTest::newRow("25 into empty") << 0 << 25 << 10 << 0;
    QTest::newRow("3 into 7") << 7 << 3 << 3 << 0;
    // Three rows are inserted to reach 10. The two oldest events drop out by overwriting, which
    // one data change announces.
    QTest::newRow("5 into 7") << 7 << 5 << 3 << 1;
    QTest::newRow("2 into full") << 10 << 2 << 0 << 1;
    // A full list no longer grows: the contents move within the 10 rows and one change covers
    // them.
    QTest::newRow("12 into full") << 10 << 12 << 0 << 1;
}

void TestLiveEventListModel::newestFirstAtMostTen()
{
    QFETCH(int, before);
    QFETCH(int, batch);
    Channels channels;
    qint64 now = 1000;
    // The clock reads `now` by reference, so setting it later changes the time of the next batch.
    LiveEventListModel model(&channels, [&now] { return now; });
    // The tester watches the model's signals from here on and reports a broken model contract as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const LiveValueBatch earlier = events(0, before);
    if (before > 0)
        model.updateEvents(0, earlier);
    QCOMPARE(model.rowCount(), before);

    now = 2000;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const LiveValueBatch later = events(before, batch);
    // The stamp 99 must not end up in the rows: their time comes from the clock, 2000.
    model.updateEvents(99, later);

    QCOMPARE(shown(model), newestFirst(earlier + later));
    int insertedRows = 0;
    for (const QList<QVariant> &args : std::as_const(inserted)) {
        QCOMPARE(args.at(1).toInt(), 0); // always at the top
        // An insertion that starts at row 0 and ends at row n adds n + 1 rows.
        insertedRows += args.at(2).toInt() + 1;
    }
    QTEST(insertedRows, "inserted");
    QTEST(int(changed.size()), "changes");
    for (const QList<QVariant> &args : std::as_const(changed)) {
        QCOMPARE(args.at(0).toModelIndex().row(), 0);
        // A change is announced only for a full list, so it reaches the last row, 9. The empty
        // role list checked next means all roles.
        QCOMPARE(args.at(1).toModelIndex().row(), LiveEventListModel::maxRows - 1);
        QVERIFY(args.at(2).value<QList<int>>().isEmpty());
    }
    // Old events are overwritten, never removed as rows.
    QCOMPARE(removed.size(), 0);

    // The rows of one call share its wall-clock time; older rows keep theirs.
    const int fresh = qMin(batch, LiveEventListModel::maxRows);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row).data(LiveEventListModel::TimeStampRole), QVariant(qint64(row < fresh ? 2000 : 1000)));
    QVERIFY(!model.index(0).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0).siblingAtRow(LiveEventListModel::maxRows), LiveEventListModel::NameRole).isValid());
}

void TestLiveEventListModel::filteredAndEmptyBatches()
{
    Channels channels;
    LiveEventListModel model(&channels);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // By the low byte the levels are 2, 3, 4 and 1. The model shows level 1 and drops the higher
    // ones.
    const KavoriId oem = eventBit | 2, developer = eventBit | 3, internal = eventBit | 4, dealer = eventBit | 1;
    model.updateEvents(0, {});
    model.updateEvents(0, {{oem, 1}, {developer, 1}, {internal, 1}});
    QCOMPARE(model.rowCount(), 0);
    // A batch with nothing to show must not announce anything, whether it was empty or filtered
    // out.
    QCOMPARE(inserted.size() + changed.size(), 0);

    model.updateEvents(0, {{oem, 1}, {dealer, 1}, {internal, 1}});
    QCOMPARE(shown(model), QList<KavoriId>{dealer});
    QCOMPARE(inserted.size(), 1);
}

void TestLiveEventListModel::namesAndClear()
{
    Channels channels;
    LiveEventListModel model(&channels);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    emit channels.channelPropertiesChanged(); // nothing shown, nothing announced
    QCOMPARE(changed.size(), 0);

    model.updateEvents(0, events(1, 2));
    QCOMPARE(model.roleNames().value(LiveEventListModel::NameRole), "name");
    // events(1, 2) sends n = 1 and then n = 2, so the later one, 0x21000200, is in row 0.
    QCOMPARE(model.index(0).data(LiveEventListModel::NameRole), QVariant(QStringLiteral("event 21000200")));
    channels.prefix = QStringLiteral("renamed ");
    // The model has to read names afresh: the new prefix shows in row 1 although no event arrived.
    emit channels.channelPropertiesChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    // Lists compare in order, so the roles have to come in exactly this sequence.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{257, 256, 258}));
    QCOMPARE(model.index(1).data(LiveEventListModel::NameRole), QVariant(QStringLiteral("renamed 21000100")));

    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.clear();
    // Clearing an empty list still resets the model, hence two resets.
    QCOMPARE(reset.size(), 2);
}

void TestLiveEventListModel::dispatcher()
{
    LiveValueDispatcher dispatcher;
    QList<std::pair<QString, LiveValueBatch>> handed;
    connect(&dispatcher, &LiveValueDispatcher::liveEventsRecieved, this,
            [&](qulonglong stamp, const LiveValueBatch &batch) {
                // A failed check returns from the lambda before the append, so the comparison of
                // `handed` fails too.
                QCOMPARE(stamp, 7u);
                handed.append({QStringLiteral("events"), batch});
            });
    connect(&dispatcher, &LiveValueDispatcher::liveDataValuesRecieved, this,
            [&](qulonglong stamp, const LiveValueBatch &batch) {
                QCOMPARE(stamp, 7u);
                handed.append({QStringLiteral("values"), batch});
            });
    const KavoriId event = eventBit | 0x67, speed = 0x0100078C, temp = 0x01000064;
    dispatcher.updateLiveValues(7, {{speed, 1}, {event, 0}, {temp, 2}});
    // Events are handed over before values although a value came first in the batch; within each
    // part the order is kept.
    QCOMPARE(handed, (QList<std::pair<QString, LiveValueBatch>>{{QStringLiteral("events"), {{event, 0}}},
                                                                  {QStringLiteral("values"), {{speed, 1}, {temp, 2}}}}));
    handed.clear();
    dispatcher.updateLiveValues(7, {{temp, 3}});
    // A part without entries sends no signal: no empty events batch arrives here, and an empty
    // input gives nothing at all below.
    QCOMPARE(handed, (QList<std::pair<QString, LiveValueBatch>>{{QStringLiteral("values"), {{temp, 3}}}}));
    handed.clear();
    dispatcher.updateLiveValues(7, {});
    QVERIFY(handed.isEmpty());

    // The events signal feeds the event list as it stands.
    Channels channels;
    LiveEventListModel model(&channels);
    // Works without an adapter because the signal and the slot take the same arguments, the stamp
    // and the batch.
    connect(&dispatcher, &LiveValueDispatcher::liveEventsRecieved, &model, &LiveEventListModel::updateEvents);
    dispatcher.updateLiveValues(7, {{event, 0}, {temp, 1}});
    // The low byte 0x67 is not below 5, so the event has level 0 and passes the filter; the
    // temperature never reaches the model.
    QCOMPARE(shown(model), QList<KavoriId>{event});
}

QTEST_GUILESS_MAIN(TestLiveEventListModel)
#include "tst_liveeventlistmodel.moc"
