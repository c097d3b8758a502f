/*
 * Checks ChannelSetupModel as a view onto the channels of a PlotPresenter. The model is taken from
 * the pane, so a test fills the pane first and then reads or writes through model roles. Writes
 * are compared with the pane's own settings, and changes made on the pane must show in the model.
 * Each data-driven case builds its own pane, so no order or setting carries over.
 */
#include "channelsetupmodel.h"
#include "plotpresenter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestChannelSetupModel : public QObject
{
    Q_OBJECT

private slots:
    void moveRow_data();
    void moveRow();
    void rolesReadThePane();
    void setDataWritesThroughThePane_data();
    void setDataWritesThroughThePane();
    void flags();

private:
    // Channel ids 1, 2 and 3 land in rows 0, 1 and 2, so an id is its starting row plus one.
    static void fill(PlotPresenter &pane)
    {
        pane.set_plotType(PlotPresenter::LapMatrix);
        for (int id : {1, 2, 3})
            pane.addChannel(id);
    }
    static QList<int> ids(const ChannelSetupModel &model)
    {
        QList<int> result;
        for (int row = 0; row < model.rowCount(); ++row)
            result.append(model.index(row).data(ChannelSetupModel::ChannelIDRole).toInt());
        return result;
    }
};

// The target is the row's final position, not an insertion point: moving row 0 to 2 turns 1, 2, 3
// into 2, 3, 1. An index outside 0 to 2 on either side leaves the order as it was.
void TestChannelSetupModel::moveRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("0 to 2") << 0 << 2 << QList<int>{2, 3, 1};
    QTest::newRow("2 to 0") << 2 << 0 << QList<int>{3, 1, 2};
    QTest::newRow("1 to 1") << 1 << 1 << QList<int>{1, 2, 3};
    QTest::newRow("0 to 3") << 0 << 3 << QList<int>{1, 2, 3};
    QTest::newRow("-1 to 0") << -1 << 0 << QList<int>{1, 2, 3};
}

void TestChannelSetupModel::moveRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);
    PlotPresenter pane;
    fill(pane);
    ChannelSetupModel &model = *pane.channelSetupModel();
    // Declared after the pane, the tester and the spy are destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.moveRow(from, to);
    QCOMPARE(ids(model), order);
    // Derived from the expected order: a real move is announced by exactly one model reset, while
    // a move to the same row or out of range must not reset at all.
    const bool moved = order != QList<int>{1, 2, 3};
    QCOMPARE(reset.size(), moved ? 1 : 0);
}

void TestChannelSetupModel::rolesReadThePane()
{
    PlotPresenter pane;
    fill(pane);
    ChannelSetupModel &model = *pane.channelSetupModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.roleNames().value(ChannelSetupModel::ChannelIDRole), QByteArray("channelID"));
    QCOMPARE(model.roleNames().value(ChannelSetupModel::HighlightedRole), QByteArray("highlighted"));
    QCOMPARE(model.roleNames().size(), 10);
    // These numbers bound the ten roles: 256 to 265 inclusive.
    QCOMPARE(int(ChannelSetupModel::ChannelIDRole), 256);
    QCOMPARE(int(ChannelSetupModel::HighlightedRole), 265);
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(ChannelSetupModel::PlotColorRole).toString(), QString());
    QCOMPARE(row.data(ChannelSetupModel::LapStatModeRole).toInt(), 0);
    QCOMPARE(row.data(ChannelSetupModel::MinMaxOverrideRole).toBool(), false);
    QCOMPARE(row.data(ChannelSetupModel::ColorOverrideRole).toBool(), false);
    QVERIFY(row.data(ChannelSetupModel::ColorPointsRole).canConvert<PlotColorPointList>());
    QVERIFY(!row.data(Qt::DisplayRole).isValid());
    // The toggle takes a channel id, not a row; id 1 is in row 0. The change is made on the pane
    // and read back through the model.
    pane.channelHighlightToggle(1);
    QCOMPARE(model.index(0).data(ChannelSetupModel::HighlightedRole).toBool(), true);
}

// Two writable roles are paired with four refusals: read-only roles, a row past the end and a role
// outside the model's own.
void TestChannelSetupModel::setDataWritesThroughThePane_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lapStatMode") << 1 << int(ChannelSetupModel::LapStatModeRole) << QVariant(3) << true;
    QTest::newRow("plotColor") << 1 << int(ChannelSetupModel::PlotColorRole) << QVariant("#ff0000") << true;
    QTest::newRow("channelID refused") << 1 << int(ChannelSetupModel::ChannelIDRole) << QVariant(9) << false;
    QTest::newRow("colorPoints refused") << 1 << int(ChannelSetupModel::ColorPointsRole) << QVariant() << false;
    QTest::newRow("row beyond the list") << 3 << int(ChannelSetupModel::LapStatModeRole) << QVariant(3) << false;
    QTest::newRow("other role") << 1 << int(Qt::EditRole) << QVariant(3) << false;
}

void TestChannelSetupModel::setDataWritesThroughThePane()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    PlotPresenter pane;
    fill(pane);
    ChannelSetupModel &model = *pane.channelSetupModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Kept to prove that a refused write leaves the whole settings list untouched, not just the
    // addressed role.
    const PlotChannelSettingsList before = pane.channelSettings();
    // For row 3, qMin picks the valid row 2 and siblingAtRow then asks for row 3 from there, which
    // must be refused. For the other rows both steps give the same index.
    QCOMPARE(model.setData(model.index(qMin(row, 2)).siblingAtRow(row), value, role), accepted);
    if (!accepted) {
        QCOMPARE(pane.channelSettings(), before);
        return;
    }
    QCOMPARE(model.index(row).data(role), value);
}

void TestChannelSetupModel::flags()
{
    PlotPresenter pane;
    fill(pane);
    ChannelSetupModel &model = *pane.channelSetupModel();
    // An exact comparison, so adding a flag such as Qt::ItemIsSelectable would fail here.
    QCOMPARE(model.flags(model.index(0)), Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
}

QTEST_GUILESS_MAIN(TestChannelSetupModel)
#include "tst_channelsetupmodel.moc"
