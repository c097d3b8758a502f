/*
 * Checks ListModel with both kinds of row: gadgets, whose edits are only requested through a
 * signal, and QObjects, whose properties are written directly. Roles are numbered from
 * Qt::UserRole, 256, in the order of the row type's properties, and the tests use these numbers
 * directly. Rows are handed over as unique_ptr, and the model destroys them when they are removed
 * or cleared. The same data is also reached by role name, from C++ and from QML.
 */
#include "listmodel.h"

#include <QAbstractItemModelTester>
#include <QPoint>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The order of the properties fixes the role numbers: name is 256, lap 257, time 258 and best 259.
// Moving one breaks the numbers used in the tests.
struct LapRow
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int lap MEMBER lap)
    Q_PROPERTY(double time MEMBER time)
    Q_PROPERTY(bool best MEMBER best)

public:
    QString name;
    int lap = 0;
    double time = 0;
    bool best = false;
};

// Inherits the objectName property from QObject, which the model must leave out of its roles.
class SeriesRow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString channel MEMBER m_channel NOTIFY changed)
    Q_PROPERTY(QPoint offset MEMBER m_offset NOTIFY changed)

public:
    explicit SeriesRow(QString channel) : m_channel(std::move(channel)) { }
    QString m_channel;
    QPoint m_offset;

signals:
    // The writing code that moc generates for both MEMBER properties emits this when the value
    // differs.
    void changed();
};

// createIndex reaches rows that index() refuses, as a stale index held by a view would.
class GadgetModel : public ListModel<LapRow, true>
{
public:
    using ListModel::createIndex;
};

class ObjectModel : public ListModel<SeriesRow, false>
{
public:
    using ListModel::createIndex;
};

// The values are matched to LapRow's fields by position, so the order of the fields matters here.
std::unique_ptr<LapRow> lap(const QString &name, int number, double time, bool best)
{
    return std::make_unique<LapRow>(LapRow{name, number, time, best});
}

} // namespace

class TestListModel : public QObject
{
    Q_OBJECT

private slots:
    void gadgetRolesFollowDeclarationOrder();
    void objectRolesSkipObjectName();
    void dataOutsideTheModelIsInvalid_data();
    void dataOutsideTheModelIsInvalid();
    void gadgetSetDataOnlyRequests();
    void objectSetDataWrites();
    void rowRoleSlotsGoThroughRoleNames();
    void appendAnnouncesRows();
    void removeTakesOneRow();
    void qmlReachesTheSlots();
};

void TestListModel::gadgetRolesFollowDeclarationOrder()
{
    GadgetModel model;
    QAbstractItemModelTester tester(&model);
    const QHash<int, QByteArray> expected{{256, "name"}, {257, "lap"}, {258, "time"}, {259, "best"}};
    const auto first = model.roleNames();
    const auto second = model.roleNames();
    QCOMPARE(first, expected);
    // Shared data shows that the hash is not rebuilt for each call, and the next check shows that
    // separate models of one type share it too.
    QVERIFY(first.isSharedWith(second));
    QVERIFY(first.isSharedWith(GadgetModel().roleNames()));
    QVERIFY(!(model.flags(QModelIndex()) & Qt::ItemIsEditable));
}

void TestListModel::objectRolesSkipObjectName()
{
    ObjectModel model;
    QAbstractItemModelTester tester(&model);
    // With objectName counted, channel would not be 256.
    const QHash<int, QByteArray> expected{{256, "channel"}, {257, "offset"}};
    QCOMPARE(model.roleNames(), expected);
    model.append(std::make_unique<SeriesRow>(QStringLiteral("RPM")));
    QCOMPARE(model.data(model.index(0), 256), QVariant(QStringLiteral("RPM")));
    QVERIFY(model.flags(model.index(0)) & Qt::ItemIsEditable);
}

// Two rows with four properties make rows 0 and 1 and roles 256 to 259 valid. The other cases step
// just outside: roles 255 and 260, and row 2. Row -1 stands for an invalid index.
void TestListModel::dataOutsideTheModelIsInvalid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first role") << 0 << 256 << true;
    QTest::newRow("last role") << 1 << 259 << true;
    QTest::newRow("display role") << 0 << int(Qt::DisplayRole) << false;
    QTest::newRow("role 255") << 0 << 255 << false;
    QTest::newRow("role past the properties") << 0 << 260 << false;
    QTest::newRow("row equal to count") << 2 << 256 << false;
    QTest::newRow("invalid index") << -1 << 256 << false;
}

void TestListModel::dataOutsideTheModelIsInvalid()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(bool, valid);
    GadgetModel model;
    QAbstractItemModelTester tester(&model);
    model.append(lap(QStringLiteral("Out lap"), 1, 98.5, false));
    model.append(lap(QStringLiteral("Flying"), 2, 91.25, true));
    // index(2) would return an invalid index and merely repeat the last case; createIndex lets row
    // 2 reach data()'s own check.
    const QModelIndex at = row < 0 ? QModelIndex() : model.createIndex(row, 0);
    QCOMPARE(model.data(at, role).isValid(), valid);
}

void TestListModel::gadgetSetDataOnlyRequests()
{
    GadgetModel model;
    QAbstractItemModelTester tester(&model);
    model.append(lap(QStringLiteral("Out lap"), 1, 98.5, false));
    QSignalSpy requested(&model, &ListModelSignals::changeRequested);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Returns false because nothing was written, although the request went out.
    QVERIFY(!model.setData(model.index(0), 77.0, 258));
    QCOMPARE(requested.count(), 1);
    // The request carries the row, the role's name and the wanted value; role 258 is time.
    QCOMPARE(requested.at(0), (QVariantList{0, QStringLiteral("time"), 77.0}));
    QCOMPARE(model.data(model.index(0), 258), QVariant(98.5));
    QCOMPARE(changed.count(), 0);

    QVERIFY(!model.setData(model.index(0), 1, 255));
    QVERIFY(!model.setData(model.index(0), 1, 300));
    QVERIFY(!model.setData(model.createIndex(1, 0), 1, 257));
    // Roles outside 256 to 259 and a row past the end are refused without a request.
    QCOMPARE(requested.count(), 1);

    // The owner applies the change itself and tells the model.
    model.rowAt(0)->time = 77.0;
    // Writing through rowAt() is invisible to the model, so views learn of the new time from this
    // call.
    model.rowChanged(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0), 258), QVariant(77.0));
}

void TestListModel::objectSetDataWrites()
{
    ObjectModel model;
    QAbstractItemModelTester tester(&model);
    model.append(std::make_unique<SeriesRow>(QStringLiteral("RPM")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setData(model.index(0), QPoint(3, 4), 257));
    QCOMPARE(model.rowAt(0)->m_offset, QPoint(3, 4));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0));
    // An empty list of roles tells views that any role may have changed.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>());

    // A text cannot be converted to QPoint, so the property refuses it and offset keeps its value.
    QVERIFY(!model.setData(model.index(0), QStringLiteral("not a point"), 257));
    // Row 1 does not exist; the index is valid in itself, so setData() has to compare it with the
    // row count.
    QVERIFY(!model.setData(model.createIndex(1, 0), QStringLiteral("TPS"), 256));
    QCOMPARE(model.rowAt(0)->m_offset, QPoint(3, 4));
    QCOMPARE(changed.count(), 1);
}

void TestListModel::rowRoleSlotsGoThroughRoleNames()
{
    GadgetModel gadgets;
    QAbstractItemModelTester gadgetTester(&gadgets);
    gadgets.append(lap(QStringLiteral("Flying"), 2, 91.25, true));
    // The name lap is looked up among the roles and gives 257.
    QCOMPARE(gadgets.getRowRoleData(0, QStringLiteral("lap")), gadgets.data(gadgets.index(0), 257));
    QVERIFY(!gadgets.getRowRoleData(0, QStringLiteral("nope")).isValid());
    QVERIFY(!gadgets.getRowRoleData(5, QStringLiteral("lap")).isValid());

    QSignalSpy requested(&gadgets, &ListModelSignals::changeRequested);
    // An unknown name is stopped before it becomes a request.
    QVERIFY(!gadgets.setRowRoleData(0, 3, QStringLiteral("nope")));
    QCOMPARE(requested.count(), 0);
    QVERIFY(!gadgets.setRowRoleData(0, 3, QStringLiteral("lap")));
    QCOMPARE(requested.count(), 1);

    ObjectModel objects;
    QAbstractItemModelTester objectTester(&objects);
    objects.append(std::make_unique<SeriesRow>(QStringLiteral("RPM")));
    // Returns false although the text was written, so the row itself is checked for the result.
    QVERIFY(!objects.setRowRoleData(0, QStringLiteral("TPS"), QStringLiteral("channel")));
    QCOMPARE(objects.rowAt(0)->m_channel, QStringLiteral("TPS"));
}

void TestListModel::appendAnnouncesRows()
{
    ObjectModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // QPointer turns null when its object is destroyed, which makes the model's deletion visible.
    // Ownership passes to the model in the next line.
    QPointer<SeriesRow> row = new SeriesRow(QStringLiteral("RPM"));
    model.append(std::unique_ptr<SeriesRow>(row.data()));
    model.append(std::make_unique<SeriesRow>(QStringLiteral("TPS")));
    QCOMPARE(inserted.count(), 2);
    // The signal's arguments are parent, first and last, so this is the first row of the second
    // append.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    // Row 2 is one past the end and gives null.
    QVERIFY(!model.rowAt(2));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // clear() destroys the rows before it returns, as no event loop runs in between.
    QVERIFY(row.isNull());
}

void TestListModel::removeTakesOneRow()
{
    ObjectModel model;
    QAbstractItemModelTester tester(&model);
    for (const char *channel : {"RPM", "TPS", "MAP"})
        model.append(std::make_unique<SeriesRow>(QString::fromLatin1(channel)));
    QPointer<SeriesRow> middle = model.rowAt(1);
    // The row outlives the removal's announcement, so a view letting go of it still finds it.
    bool aliveWhenAnnounced = false;
    // Runs inside remove(), at the moment the signal is emitted; looking after remove() returns
    // would be too late, since the row is gone by then.
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { aliveWhenAnnounced = !middle.isNull(); });
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.remove(1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QVERIFY(aliveWhenAnnounced);
    QVERIFY(middle.isNull());
    // MAP moved up from row 2 to row 1.
    QCOMPARE(model.rowAt(1)->m_channel, QStringLiteral("MAP"));
    // Two rows are left, so 2 is just past the end. It and -1 are ignored, without a signal.
    model.remove(2);
    model.remove(-1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 2);
}

void TestListModel::qmlReachesTheSlots()
{
    GadgetModel model;
    model.append(lap(QStringLiteral("Flying"), 2, 91.25, true));
    QSignalSpy requested(&model, &ListModelSignals::changeRequested);
    // Declared after the model, so it is destroyed first and its context never refers to a dead
    // model.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("laps"), &model);
    QQmlExpression read(engine.rootContext(), nullptr, QStringLiteral("laps.getRowRoleData(0, 'time')"));
    QCOMPARE(read.evaluate(), QVariant(91.25));
    QQmlExpression write(engine.rootContext(), nullptr, QStringLiteral("laps.setRowRoleData(0, 3, 'lap')"));
    // A gadget's edit is only requested, so QML gets false as well, and the signal carries the
    // role's name.
    QCOMPARE(write.evaluate(), QVariant(false));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(1).toString(), QStringLiteral("lap"));
}

QTEST_GUILESS_MAIN(TestListModel)
#include "tst_listmodel.moc"
