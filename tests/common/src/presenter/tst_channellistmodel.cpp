/*
 * Feeds hand-made channel records to a list model and checks what its roles return, when it
 * resets, and which rows four filter proxies let through. The model reads the caller's list
 * through a pointer, so a test changes the list first and then tells the model with setChannels()
 * or channelChanged(). The proxies sit on the model and pick rows by the roles they read, so role
 * numbers, record fields and filter rules must agree. A record list has to outlive the model that
 * reads it, which is why the tests declare the list first.
 */
#include "channellistmodel.h"
#include "channelonlyfilter.h"
#include "eventonlyfilter.h"
#include "persistentfilter.h"
#include "startuptables.h"
#include "writablechannelfilter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Bit 28 of a channel id is what makes IsUser read true.
constexpr KavoriId::Raw userFlag = 1u << 28;

// The defaults describe a plain channel: not an event, type 1, access level 0. A test then names
// just the attributes its filter looks at.
ChannelRecord record(KavoriId::Raw id, const QString &name, bool isEvent = false, int typeId = 1, int accessLevel = 0)
{
    ChannelRecord r;
    r.channelId = id;
    r.name = name;
    r.isEvent = isEvent;
    r.typeId = typeId;
    r.accessLevel = accessLevel;
    return r;
}

// The channel ids a proxy shows, in its order.
QList<uint> idsOf(const QAbstractItemModel &model)
{
    QList<uint> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(ChannelRole::ChannelId).toUInt());
    return ids;
}

} // namespace

class TestChannelListModel : public QObject
{
    Q_OBJECT

private slots:
    void roleTableIsSharedAndComplete();
    void unsetListHasNoRows();
    void rolesReadTheRecord_data();
    void rolesReadTheRecord();
    void setChannelsResetsAndReadsInPlace();
    void channelChangedReachesFilters();
    void filtersSelectRows_data();
    void filtersSelectRows();
    void filtersWithoutSource();
};

void TestChannelListModel::roleTableIsSharedAndComplete()
{
    // The model is a temporary, but the hash is implicitly shared and stays valid after it is
    // gone.
    const QHash<int, QByteArray> roles = ChannelListModel().roleNames();
    // Sharing means the same underlying data, not merely equal content: the model hands out the
    // common table and does not build its own copy.
    QVERIFY(roles.isSharedWith(StartupTables::channelRoleNames()));
    // The role numbers the filters read by agree with the shared names.
    QCOMPARE(roles.value(ChannelRole::ChannelId), QByteArray("channelId"));
    QCOMPARE(roles.value(ChannelRole::IsPersistent), QByteArray("isPersistent"));
    QCOMPARE(roles.value(ChannelRole::AccessLevel), QByteArray("accessLevel"));
    QCOMPARE(roles.value(ChannelRole::IsUser), QByteArray("isUser"));
}

void TestChannelListModel::unsetListHasNoRows()
{
    // No setChannels() call, so there is no list to read. index(0) is then invalid, and data()
    // must give an empty value for it.
    ChannelListModel model;
    QAbstractItemModelTester tester(&model);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0), ChannelRole::Name).isValid());
}

void TestChannelListModel::rolesReadTheRecord_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    // The id carries the next two values: its low 16 bits, 0x0A83, are 2691, and the 0x01 above
    // them is instance 1. Bit 28 is clear, so isUser is expected false further down.
    QTest::newRow("channelId") << int(ChannelRole::ChannelId) << QVariant(0x21010A83u);
    QTest::newRow("baseId") << int(ChannelRole::BaseId) << QVariant(2691u);
    QTest::newRow("instanceId") << int(ChannelRole::InstanceId) << QVariant(1u);
    QTest::newRow("typeName") << int(ChannelRole::TypeName) << QVariant(QStringLiteral("Analog"));
    QTest::newRow("typeId") << int(ChannelRole::TypeId) << QVariant(2);
    QTest::newRow("name") << int(ChannelRole::Name) << QVariant(QStringLiteral("Engine Speed"));
    QTest::newRow("baseUnitsId") << int(ChannelRole::BaseUnitsId) << QVariant(4u);
    QTest::newRow("units") << int(ChannelRole::Units) << QVariant(QStringLiteral("rpm"));
    QTest::newRow("unitsId") << int(ChannelRole::UnitsId) << QVariant(5u);
    // The record in the test leaves this field unset, so 0 is its default.
    QTest::newRow("version") << int(ChannelRole::Version) << QVariant(0);
    QTest::newRow("isEvent") << int(ChannelRole::IsEvent) << QVariant(false);
    QTest::newRow("isString") << int(ChannelRole::IsString) << QVariant(true);
    // This role has a name in the shared table but gives no value.
    QTest::newRow("isPersistent") << int(ChannelRole::IsPersistent) << QVariant();
    QTest::newRow("color") << int(ChannelRole::Color) << QVariant(QStringLiteral("#ff0000"));
    QTest::newRow("decPlaces") << int(ChannelRole::DecPlaces) << QVariant(2);
    QTest::newRow("displayMax") << int(ChannelRole::DisplayMax) << QVariant(9000.0);
    QTest::newRow("warningMin") << int(ChannelRole::WarningMin) << QVariant(-1.5);
    QTest::newRow("interpolate") << int(ChannelRole::Interpolate) << QVariant(true);
    QTest::newRow("variableName") << int(ChannelRole::VariableName) << QVariant(QStringLiteral("engineSpeed"));
    // Empty even though the record is given an enumeration text, so the role does not read that
    // field.
    QTest::newRow("enumerationText") << int(ChannelRole::EnumerationText) << QVariant();
    QTest::newRow("accessLevel") << int(ChannelRole::AccessLevel) << QVariant(3);
    QTest::newRow("isUser") << int(ChannelRole::IsUser) << QVariant(false);
    QTest::newRow("display role") << int(Qt::DisplayRole) << QVariant();
    // A number beyond the named roles must give an empty value and not read past the table.
    QTest::newRow("past the table") << 284 << QVariant();
}

void TestChannelListModel::rolesReadTheRecord()
{
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    ChannelRecord r = record(0x21010A83u, QStringLiteral("Engine Speed"), false, 2, 3);
    r.typeName = QStringLiteral("Analog");
    r.baseUnitsId = 4;
    r.unitsId = 5;
    r.units = QStringLiteral("rpm");
    r.isString = true;
    r.color = QStringLiteral("#ff0000");
    r.decPlaces = 2;
    r.displayMax = 9000;
    r.warningMin = -1.5;
    r.interpolate = true;
    r.variableName = QStringLiteral("engineSpeed");
    r.enumTexts = {{1, QStringLiteral("On")}};
    // The model is given the address of this list, so it stays in scope for as long as the model
    // and its tester.
    const QList<ChannelRecord> records{r};
    ChannelListModel model;
    QAbstractItemModelTester tester(&model);
    model.setChannels(&records);
    QCOMPARE(model.data(model.index(0), role), expected);
    // The list has one record, so row 1 is just past the end.
    QVERIFY(!model.data(model.index(1), ChannelRole::ChannelId).isValid());
}

void TestChannelListModel::setChannelsResetsAndReadsInPlace()
{
    QList<ChannelRecord> records{record(0x0100, QStringLiteral("A"))};
    ChannelListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setChannels(&records);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 1);

    // The manager changes its list, then hands it over again.
    records.append(record(0x0101u | userFlag, QStringLiteral("B")));
    // The same pointer as before must not be skipped as unchanged: the list behind it has grown,
    // and the reset is how views learn of it.
    model.setChannels(&records);
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model.rowCount(), 2);
    // The second record's id is 0x0101 with bit 28 set, so it counts as a user channel.
    QCOMPARE(model.data(model.index(1), ChannelRole::IsUser), QVariant(true));

    // A null pointer detaches the list and brings the model back to zero rows.
    model.setChannels(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestChannelListModel::channelChangedReachesFilters()
{
    // The event comes first, so the filter hides source row 0 and source row 1 becomes its row 0.
    // This tells mapped rows from unmapped ones.
    QList<ChannelRecord> records{record(1, QStringLiteral("Lap"), true), record(2, QStringLiteral("Speed"))};
    ChannelListModel model;
    model.setChannels(&records);
    ChannelOnlyFilter channels;
    channels.setSourceModel(&model);
    QAbstractItemModelTester modelTester(&model);
    QAbstractItemModelTester filterTester(&channels);
    QSignalSpy changed(&channels, &QAbstractItemModel::dataChanged);

    // The record is edited in place, which the model cannot notice by itself; channelChanged()
    // with the source row announces it.
    records[1].units = QStringLiteral("km/h");
    model.channelChanged(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    // An empty role list tells views that any role may have changed.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{});
    QCOMPARE(channels.index(0, 0).data(ChannelRole::Units).toString(), QStringLiteral("km/h"));

    // Rows the list does not have change nothing.
    model.channelChanged(-1);
    // The rows are 0 and 1, so 2 is the first one past the end.
    model.channelChanged(2);
    QCOMPARE(changed.count(), 1);
}

void TestChannelListModel::filtersSelectRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<uint>>("expected");
    // Ids 2, 3 and 5 are events and drop out; access level plays no part, as id 0 has level 4 and
    // stays.
    QTest::newRow("channels only") << QStringLiteral("ChannelOnlyFilter") << QList<uint>{0, 1, 4};
    // Id 0 stays although it is not an event. Id 3 is an event but has access level 2 and is
    // hidden, while id 2 with level 1 is shown.
    QTest::newRow("events only") << QStringLiteral("EventOnlyFilter") << QList<uint>{0, 2, 5};
    // The persistent role gives no value, so no row passes, not even id 0.
    QTest::newRow("persistent") << QStringLiteral("PersistentFilter") << QList<uint>{};
    // Id 4 alone is dropped, as the one record of type 2. Events and higher access levels do not
    // matter to this filter.
    QTest::newRow("writable") << QStringLiteral("WritableChannelFilter") << QList<uint>{0, 1, 2, 3, 5};
}

void TestChannelListModel::filtersSelectRows()
{
    QFETCH(QString, filter);
    QFETCH(QList<uint>, expected);
    // Id 0 is the empty entry every event picker offers, whatever its other attributes.
    const QList<ChannelRecord> records{
        record(0, QStringLiteral("None"), false, 1, 4), record(1, QStringLiteral("Speed")),
        record(2, QStringLiteral("Lap"), true, 1, 1),   record(3, QStringLiteral("Secret"), true, 1, 2),
        record(4, QStringLiteral("Battery"), false, 2), record(5, QStringLiteral("Pit"), true),
    };
    ChannelListModel source;
    source.setChannels(&records);
    // Held by the common base class, so one test body serves the four filters.
    std::unique_ptr<QSortFilterProxyModel> proxy;
    if (filter == QLatin1String("ChannelOnlyFilter"))
        proxy = std::make_unique<ChannelOnlyFilter>();
    else if (filter == QLatin1String("EventOnlyFilter"))
        proxy = std::make_unique<EventOnlyFilter>();
    else if (filter == QLatin1String("PersistentFilter"))
        proxy = std::make_unique<PersistentFilter>();
    else
        proxy = std::make_unique<WritableChannelFilter>();
    // Attached before the source is set, so the change from no source to a filled one is checked
    // as well.
    QAbstractItemModelTester tester(proxy.get());
    proxy->setSourceModel(&source);
    QCOMPARE(idsOf(*proxy), expected);

    // A reset of the list reaches the filter.
    const QList<ChannelRecord> fewer{record(9, QStringLiteral("Only"))};
    source.setChannels(&fewer);
    // Id 9 is a plain channel of type 1. It passes the channel and writable filters, but is
    // neither an event nor persistent.
    QCOMPARE(proxy->rowCount(),
             filter == QLatin1String("ChannelOnlyFilter") || filter == QLatin1String("WritableChannelFilter") ? 1 : 0);
}

void TestChannelListModel::filtersWithoutSource()
{
    ChannelOnlyFilter channels;
    EventOnlyFilter events;
    WritableChannelFilter writable;
    PersistentFilter persistent;
    // Without a source a filter must report zero rows and not reach for a missing model.
    QCOMPARE(channels.rowCount(), 0);
    QCOMPARE(persistent.rowCount(), 0);

    // A source without a typeId value reads as type 0, which may be written.
    QStandardItemModel bare;
    bare.appendRow(new QStandardItem(QStringLiteral("x")));
    // The item carries only its text, so the filter's type lookup gets an empty value, which
    // converts to 0.
    writable.setSourceModel(&bare);
    QAbstractItemModelTester tester(&writable);
    QCOMPARE(writable.rowCount(), 1);
}

// The models need no GUI application. The moc include below belongs to the Q_OBJECT class declared
// in this file.
QTEST_GUILESS_MAIN(TestChannelListModel)
#include "tst_channellistmodel.moc"
