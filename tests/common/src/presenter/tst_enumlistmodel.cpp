/*
 * Checks how EnumListModel turns three maps (values by enum, enum names, short value names) into a
 * flat list with one row per enum. Each test fills the model through setEnums and reads it back
 * through roles, while a QAbstractItemModelTester watches that the model's signals and indexes
 * stay consistent.
 */
#include "enumlistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestEnumListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheValueMaps();
    void valuesCarryTheirShortNames();
    void emptyValueMapsGiveAnEmptyModel();
};

void TestEnumListModel::rowsFollowTheValueMaps()
{
    EnumListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Only the first map makes rows, ordered by identifier: 3 comes before 7 although it is passed
    // second, and gets a row even with no values. Identifier 99 occurs only in the name maps and
    // gets none.
    model.setEnums({{7, {{0, QStringLiteral("Off")}}}, {3, {}}},
                   {{3, QStringLiteral("Gear")}, {99, QStringLiteral("Unused")}}, {{99, {{1, QStringLiteral("U")}}}});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QCOMPARE(model.data(model.index(0), EnumListModel::EnumIdRole), QVariant(3u));
    QCOMPARE(model.data(model.index(0), EnumListModel::EnumNameRole), QVariant(QStringLiteral("Gear")));
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole), QVariant(QStringLiteral("Gear")));
    // No name: the identifier in decimal stands in.
    QCOMPARE(model.data(model.index(1), EnumListModel::EnumNameRole), QVariant(QStringLiteral("7")));
    QCOMPARE(model.data(model.index(0), EnumListModel::ValuesRole), QVariant(QVariantList()));
    QVERIFY(!model.data(model.index(0), Qt::UserRole).isValid());
    QVERIFY(!model.data(model.index(2, 0, QModelIndex()), EnumListModel::EnumIdRole).isValid());

    // The numbers count up from Qt::UserRole, which is 256. Views bind to the names, so both sides
    // of this table are part of the model's interface.
    const QHash<int, QByteArray> expected{{0, "display"}, {257, "enumId"}, {258, "values"}, {259, "enumName"}};
    QCOMPARE(model.roleNames(), expected);
    QCOMPARE(EnumListModel::staticMetaObject.enumerator(EnumListModel::staticMetaObject.indexOfEnumerator("EnumRole"))
                 .keyToValue("ValuesRole"),
             258);
}

void TestEnumListModel::valuesCarryTheirShortNames()
{
    EnumListModel model;
    QAbstractItemModelTester tester(&model);
    model.setEnums({{5, {{2, QStringLiteral("Wet")}, {-1, QStringLiteral("Unknown")}, {0, QStringLiteral("Dry")}}}}, {},
                   {{5, {{0, QStringLiteral("D")}, {9, QStringLiteral("Z")}}}});
    const QVariantList values = model.data(model.index(0), EnumListModel::ValuesRole).toList();
    const auto entry = [](int value, const QString &name, const QString &shortName) {
        return QVariant(QVariantMap{{QStringLiteral("value"), value},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("shortName"), shortName}});
    };
    // Values come out in ascending order. A value without a short name gets an empty string, and
    // the short name for 9 is dropped because no such value exists.
    QCOMPARE(values,
             (QVariantList{entry(-1, QStringLiteral("Unknown"), QStringLiteral("")),
                           entry(0, QStringLiteral("Dry"), QStringLiteral("D")),
                           entry(2, QStringLiteral("Wet"), QStringLiteral(""))}));
}

void TestEnumListModel::emptyValueMapsGiveAnEmptyModel()
{
    EnumListModel model;
    QAbstractItemModelTester tester(&model);
    model.setEnums({{1, {{0, QStringLiteral("A")}}}}, {}, {});
    QCOMPARE(model.rowCount(), 1);
    // The spy starts after the first fill, so the single reset belongs to the call that empties
    // the model.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setEnums({}, {{1, QStringLiteral("Named")}}, {{1, {{0, QStringLiteral("a")}}}});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestEnumListModel)
#include "tst_enumlistmodel.moc"
