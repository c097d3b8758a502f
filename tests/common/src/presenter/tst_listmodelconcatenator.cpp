/*
 * Checks a model that shows the rows of several source models one after another, in the order in
 * which the sources were added. The position of a row depends on the sizes of all sources before
 * it, so a change in one source shifts the rows of the later ones. The channel models are given
 * the address of a list held by the test, and the tests call setChannels() again after editing
 * that list.
 */
#include "channellistmodel.h"
#include "channelonlyfilter.h"
#include "listmodelconcatenator.h"
#include "startuptables.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

ChannelRecord channel(KavoriId::Raw id, bool isEvent = false)
{
    ChannelRecord r;
    r.channelId = id;
    r.name = QString::number(id);
    r.isEvent = isEvent;
    return r;
}

} // namespace

class TestListModelConcatenator : public QObject
{
    Q_OBJECT

private slots:
    void emptyWithoutSources();
    void rowsFollowOneAnother();
    void resetsPropagate();
};

void TestListModelConcatenator::emptyWithoutSources()
{
    ListModelConcatenator all;
    QAbstractItemModelTester tester(&all);
    QVERIFY(all.roleNames().isEmpty());
    QCOMPARE(all.rowCount(), 0);
}

void TestListModelConcatenator::rowsFollowOneAnother()
{
    // Declared before the models that are given their addresses, so the lists are destroyed after
    // them.
    const QList<ChannelRecord> fixed{channel(1), channel(2), channel(3)};
    const QList<ChannelRecord> user{channel(10), channel(11, true), channel(12)};
    ChannelListModel fixedModel;
    fixedModel.setChannels(&fixed);
    ChannelListModel userModel;
    userModel.setChannels(&user);
    ChannelOnlyFilter userChannels;
    userChannels.setSourceModel(&userModel);

    ListModelConcatenator all;
    // Attached before the first source, so the tester also watches the rows arrive.
    QAbstractItemModelTester tester(&all);
    all.addSourceModel(&fixedModel);
    all.addSourceModel(&userChannels);
    // Three fixed channels plus two from the filter, which drops channel 11 because it is an
    // event. Row 3 is thus the filter's row 0, and row 4 is channel 12.
    QCOMPARE(all.rowCount(), 5);
    QCOMPARE(all.index(2, 0).data(ChannelRole::ChannelId), QVariant(3u));
    QCOMPARE(all.index(3, 0).data(ChannelRole::ChannelId), QVariant(10u));
    QCOMPARE(all.index(4, 0).data(ChannelRole::ChannelId), QVariant(12u));
    QCOMPARE(all.roleNames(), StartupTables::channelRoleNames());

    // A second source with more roles adds none of them.
    QStandardItemModel wider;
    wider.setItemRoleNames({{Qt::UserRole, "channelId"}, {Qt::UserRole + 100, "extra"}});
    // The model takes ownership of the item.
    wider.appendRow(new QStandardItem);
    all.addSourceModel(&wider);
    QCOMPARE(all.rowCount(), 6);
    QCOMPARE(all.roleNames(), StartupTables::channelRoleNames());
}

void TestListModelConcatenator::resetsPropagate()
{
    QList<ChannelRecord> fixed{channel(1)};
    const QList<ChannelRecord> user{channel(10), channel(11)};
    ChannelListModel fixedModel;
    fixedModel.setChannels(&fixed);
    ChannelListModel userModel;
    userModel.setChannels(&user);
    ListModelConcatenator all;
    QAbstractItemModelTester tester(&all);
    all.addSourceModel(&fixedModel);
    all.addSourceModel(&userModel);
    QCOMPARE(all.rowCount(), 3);

    fixed.append(channel(2));
    fixed.append(channel(3));
    // A QList sends no notice of an append, so the same address is set again to make the model
    // show the new rows. The first source grows from 1 row to 3, which moves channel 10 from row 1
    // to row 3.
    fixedModel.setChannels(&fixed);
    QCOMPARE(all.rowCount(), 5);
    QCOMPARE(all.index(3, 0).data(ChannelRole::ChannelId), QVariant(10u));
    // A null list empties its source, which leaves the three fixed rows.
    userModel.setChannels(nullptr);
    QCOMPARE(all.rowCount(), 3);
}

QTEST_GUILESS_MAIN(TestListModelConcatenator)
#include "tst_listmodelconcatenator.moc"
