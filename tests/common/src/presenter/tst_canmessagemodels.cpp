/*
 * Drives a live table of CAN messages and the filter on top of it through direct addMessage()
 * calls, then compares cells, row order and emitted signals. The table keeps one row per device
 * and address, so a repeated address updates its row and a new one inserts. Most tests read the
 * result back through rowKeys() or changedFlags(). Where an QAbstractItemModelTester is attached,
 * it watches the model's own signals for consistency while the test runs. Signal spies are often
 * created after the first messages, so that setup traffic stays out of the counts.
 */
#include "canmessagefiltermodel.h"
#include "canmessagelistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Short names for the two roles read throughout. rowsFollowDeviceThenAddress() pins their numbers
// to 256 and 257.
constexpr int value = CanMessageListModel::ValueRole;
constexpr int changed = CanMessageListModel::ChangedRole;

// Turns each row into "device/address" with the address in hexadecimal, so a whole model compares
// as one string list. Address 0x200 on can0 becomes "can0/200", and a negative address keeps its
// sign, as in "can1/-5". It takes the abstract base, so the list and the filter can both be
// passed.
QStringList rowKeys(const QAbstractItemModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        keys.append(model.index(row, 0).data(value).toString() + QLatin1Char('/')
                    + QString::number(model.index(row, 1).data(value).toInt(), 16));
    }
    return keys;
}

// Reads the flags of the eight data columns, 2 to 9. A cell without a value converts to false, so
// a false here does not tell an unchanged word from one the message does not have.
QList<bool> changedFlags(const CanMessageListModel &model, int row)
{
    QList<bool> flags;
    for (int column = 2; column < 10; ++column)
        flags.append(model.index(row, column).data(changed).toBool());
    return flags;
}

} // namespace

class TestCanMessageModels : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowDeviceThenAddress();
    void changedMarksDifferingWords();
    void differentLengthMarksNothing();
    void deviceRowLimit();
    void pausedDropsMessages();
    void clearMessages();
    void isNumberAndColumns();
    void filterAddresses_data();
    void filterAddresses();
    void filterSignals();
};

void TestCanMessageModels::rowsFollowDeviceThenAddress()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy devices(&model, &CanMessageListModel::devicesChanged);
    QSignalSpy count(&model, &CanMessageListModel::countChanged);
    // The arrival order is deliberately not the sorted order, so each insert has to find its place
    // among the existing rows.
    model.addMessage(QStringLiteral("can1"), 0x100, {1});
    model.addMessage(QStringLiteral("can0"), 0x200, {2});
    model.addMessage(QStringLiteral("can1"), 0x050, {3});
    model.addMessage(QStringLiteral("can1"), -5, {4});
    // can0 comes first although it arrived second. Within can1 addresses sort as signed numbers:
    // -5, then 0x50, then 0x100.
    QCOMPARE(rowKeys(model),
             (QStringList{QStringLiteral("can0/200"), QStringLiteral("can1/-5"), QStringLiteral("can1/50"),
                          QStringLiteral("can1/100")}));
    QCOMPARE(model.devices(), (QStringList{QStringLiteral("can0"), QStringLiteral("can1")}));
    // Four messages name two devices, so the device list changes twice while the row count changes
    // four times.
    QCOMPARE(devices.count(), 2);
    QCOMPARE(count.count(), 4);
    QCOMPARE(model.count(), 4);
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "value"}, {257, "changed"}, {258, "isNumber"}}));
}

void TestCanMessageModels::changedMarksDifferingWords()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    // Sent before the spies exist, so the insert of the row is not counted below.
    model.addMessage(QStringLiteral("can0"), 0x10, {1, 5, 3});
    QSignalSpy count(&model, &CanMessageListModel::countChanged);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    model.addMessage(QStringLiteral("can0"), 0x10, {1, 2, 3});
    // Going from {1, 5, 3} to {1, 2, 3} changes the second word alone, which is column 3 because
    // data starts at column 2.
    QCOMPARE(changedFlags(model, 0), (QList<bool>{false, true, false, false, false, false, false, false}));
    QCOMPARE(model.index(0, 3).data(value), QVariant(2u));
    model.addMessage(QStringLiteral("can0"), 0x10, {1, 2, 3});
    // The comparison is with the message just before, not with the first one, so an identical
    // repeat takes the mark away again.
    QCOMPARE(changedFlags(model, 0), QList<bool>(8, false));
    QCOMPARE(count.count(), 0);
    // The identical repeat emits dataChanged too: its values stay, but the flag in column 3 falls
    // back to false and views must redraw it.
    QCOMPARE(dataChanged.count(), 2);
    // An update reports the data columns 2 to 9 as one range, not the single differing cell.
    // Device and address columns identify the row and are left out.
    QCOMPARE(dataChanged.at(0).at(0).toModelIndex(), model.index(0, 2));
    QCOMPARE(dataChanged.at(0).at(1).toModelIndex(), model.index(0, 9));
    QCOMPARE(dataChanged.at(0).at(2).value<QList<int>>(), (QList<int>{value, changed}));
}

void TestCanMessageModels::differentLengthMarksNothing()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    model.addMessage(QStringLiteral("can0"), 0x10, {1, 2, 3, 4});
    // Both remaining words differ from the old ones, yet nothing is marked: words are compared
    // only between messages of equal length.
    model.addMessage(QStringLiteral("can0"), 0x10, {9, 9});
    QCOMPARE(changedFlags(model, 0), QList<bool>(8, false));
    QCOMPARE(model.index(0, 3).data(value), QVariant(9u));
    // Column 4 held the third word of the longer message. With two words left it has no value and
    // no flag, instead of keeping the old 3.
    QVERIFY(!model.index(0, 4).data(value).isValid());
    QVERIFY(!model.index(0, 4).data(changed).isValid());
}

void TestCanMessageModels::deviceRowLimit()
{
    CanMessageListModel model;
    // Addresses 0 to 512 are 513 rows, one over the limit of 512. The last is dropped, so row 511
    // still holds address 511.
    for (int address = 0; address < 513; ++address)
        model.addMessage(QStringLiteral("can0"), address, {});
    QCOMPARE(model.count(), 512);
    QCOMPARE(model.index(511, 1).data(value), QVariant(511));
    // A known address of the full device still updates.
    model.addMessage(QStringLiteral("can0"), 3, {7});
    QCOMPARE(model.index(3, 2).data(value), QVariant(7u));
    // The limit counts per device: can1 gets its first row while can0 is full, which makes 513 in
    // total.
    model.addMessage(QStringLiteral("can1"), 0, {});
    QCOMPARE(model.count(), 513);
}

void TestCanMessageModels::pausedDropsMessages()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    model.addMessage(QStringLiteral("can0"), 1, {1});
    QSignalSpy paused(&model, &CanMessageListModel::pausedChanged);
    QVERIFY(model.set_paused(true));
    // The setter returns whether the value changed, so repeating it gives false and emits no
    // second pausedChanged.
    QVERIFY(!model.set_paused(true));
    QCOMPARE(paused.count(), 1);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &CanMessageListModel::countChanged);
    // One known address and one new one, so both the update and the insert path have to be
    // blocked.
    model.addMessage(QStringLiteral("can0"), 1, {2});
    model.addMessage(QStringLiteral("can0"), 2, {2});
    QCOMPARE(dataChanged.count(), 0);
    QCOMPARE(count.count(), 0);
    QCOMPARE(model.index(0, 2).data(value), QVariant(1u));
    // Clearing works while paused.
    model.clearMessages();
    QCOMPARE(model.count(), 0);
}

void TestCanMessageModels::clearMessages()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy count(&model, &CanMessageListModel::countChanged);
    QSignalSpy devices(&model, &CanMessageListModel::devicesChanged);
    // Clearing an empty model must stay silent, since neither the count nor the devices change.
    model.clearMessages();
    QCOMPARE(count.count(), 0);
    QCOMPARE(devices.count(), 0);

    model.addMessage(QStringLiteral("can0"), 1, {1});
    model.addMessage(QStringLiteral("can1"), 1, {1});
    count.clear();
    devices.clear();
    // Two separate spies cannot show which signal came first, so both append to one list.
    QList<QByteArray> order;
    connect(&model, &CanMessageListModel::countChanged, this, [&] { order.append("count"); });
    connect(&model, &CanMessageListModel::devicesChanged, this, [&] { order.append("devices"); });
    model.clearMessages();
    // The count is announced before the devices.
    QCOMPARE(order, (QList<QByteArray>{"count", "devices"}));
    QVERIFY(model.devices().isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

void TestCanMessageModels::isNumberAndColumns()
{
    CanMessageListModel model;
    QAbstractItemModelTester tester(&model);
    // Ten words against eight data columns: column 9 shows the eighth word, and words 9 and 10
    // appear nowhere.
    model.addMessage(QStringLiteral("can0"), 0x7E8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    QCOMPARE(model.columnCount(), 10);
    // Column 0 holds the device text; the address and the data words are numbers.
    QCOMPARE(model.index(0, 0).data(CanMessageListModel::IsNumberRole), QVariant(false));
    for (int column = 1; column < 10; ++column)
        QCOMPARE(model.index(0, column).data(CanMessageListModel::IsNumberRole), QVariant(true));
    QCOMPARE(model.index(0, 0).data(value), QVariant(QStringLiteral("can0")));
    QCOMPARE(model.index(0, 1).data(value), QVariant(0x7E8));
    // The address column answers the changed role with a real false, unlike a missing data word,
    // which gives no value.
    QCOMPARE(model.index(0, 1).data(changed), QVariant(false));
    QCOMPARE(model.index(0, 9).data(value), QVariant(8u));
    QVERIFY(!model.index(0, 0).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(1, 0).data(value).isValid());
}

void TestCanMessageModels::filterAddresses_data()
{
    QTest::addColumn<QString>("deviceFilter");
    QTest::addColumn<QString>("idFilter");
    QTest::addColumn<QStringList>("expected");
    const QString all = QString();
    QTest::newRow("no filter") << all << all
                               << QStringList{QStringLiteral("can0/ff"), QStringLiteral("can1/11a"),
                                              QStringLiteral("can1/11c"), QStringLiteral("can1/128")};
    QTest::newRow("hex upper") << all << QStringLiteral("1A") << QStringList{QStringLiteral("can1/11a")};
    QTest::newRow("hex lower") << all << QStringLiteral("1a") << QStringList{QStringLiteral("can1/11a")};
    // 0x11A is 282 and 0x11C is 284 in decimal; 0x128 holds 28 in hexadecimal.
    QTest::newRow("hex or decimal") << all << QStringLiteral("28")
                                    << QStringList{QStringLiteral("can1/11a"), QStringLiteral("can1/11c"),
                                                   QStringLiteral("can1/128")};
    // 284 is 0x11C. No hexadecimal form in the list contains these digits, so the match comes from
    // the decimal text.
    QTest::newRow("decimal only") << all << QStringLiteral("284") << QStringList{QStringLiteral("can1/11c")};
    QTest::newRow("ff as hex") << all << QStringLiteral("ff") << QStringList{QStringLiteral("can0/ff")};
    // 0xFF is 255 in decimal, which contains 25.
    QTest::newRow("25 as decimal") << all << QStringLiteral("25") << QStringList{QStringLiteral("can0/ff")};
    QTest::newRow("device exact") << QStringLiteral("can1") << QStringLiteral("1")
                                  << QStringList{QStringLiteral("can1/11a"), QStringLiteral("can1/11c"),
                                                 QStringLiteral("can1/128")};
    // The device must match in exact case, while the address filter accepts 1A and 1a alike.
    QTest::newRow("device case") << QStringLiteral("CAN1") << all << QStringList{};
}

void TestCanMessageModels::filterAddresses()
{
    QFETCH(QString, deviceFilter);
    QFETCH(QString, idFilter);
    QFETCH(QStringList, expected);
    CanMessageListModel source;
    // can1 is added before can0, but the filter is expected to show can0 first, following the
    // sorted source.
    for (int address : {0x11A, 0x11C, 0x128})
        source.addMessage(QStringLiteral("can1"), address, {});
    source.addMessage(QStringLiteral("can0"), 255, {});
    CanMessageFilterModel filter;
    QAbstractItemModelTester tester(&filter);
    filter.setSourceModel(&source);
    // Both filters are set after the source is attached, so each setter has to refilter rows that
    // are already there.
    filter.set_deviceFilter(deviceFilter);
    filter.set_idFilter(idFilter);
    QCOMPARE(rowKeys(filter), expected);
    QCOMPARE(filter.count(), expected.size());
}

void TestCanMessageModels::filterSignals()
{
    CanMessageFilterModel filter;
    QSignalSpy count(&filter, &CanMessageFilterModel::countChanged);
    QList<QByteArray> order;
    connect(&filter, &CanMessageFilterModel::idFilterChanged, this, [&] { order.append("id"); });
    connect(&filter, &CanMessageFilterModel::countChanged, this, [&] { order.append("count"); });
    // No source is set yet, and the setter still announces the filter first and the count second.
    QVERIFY(filter.set_idFilter(QStringLiteral("1")));
    QVERIFY(!filter.set_idFilter(QStringLiteral("1")));
    QCOMPARE(order, (QList<QByteArray>{"id", "count"}));

    CanMessageListModel first;
    CanMessageListModel second;
    // The address filter "1" set above stays in force. Address 0x20 is 32 in decimal, so neither
    // form matches and its row stays hidden.
    filter.setSourceModel(&first);
    count.clear();
    // Hidden rows still change the count the view shows next to the total.
    first.addMessage(QStringLiteral("can0"), 0x20, {});
    first.clearMessages();
    // One signal for the hidden insert and one for the clear.
    QCOMPARE(count.count(), 2);
    // Switching the source must disconnect the old one; otherwise the next message to first would
    // still raise the count signal.
    filter.setSourceModel(&second);
    count.clear();
    first.addMessage(QStringLiteral("can0"), 0x20, {});
    QCOMPARE(count.count(), 0);
    second.addMessage(QStringLiteral("can0"), 0x1, {});
    QCOMPARE(count.count(), 1);
    QCOMPARE(filter.count(), 1);
}

// Runs without a GUI application, as the models need no window. The moc file is included here
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCanMessageModels)
#include "tst_canmessagemodels.moc"
