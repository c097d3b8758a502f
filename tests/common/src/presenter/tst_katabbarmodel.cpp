/*
 * Checks a list model of tabs: which role number and name leads to which field, and how changes to
 * the icon on the right are announced. Before each test function, and each data row, init() builds
 * a new model with two tabs, so no test sees the changes of another. A QAbstractItemModelTester is
 * attached to that model all the while and reports breaches of the model rules as test failures.
 */
#include "katabbarmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestKaTabBarModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rolesAndData_data();
    void rolesAndData();
    void updatesOutsideTheListDoNothing_data();
    void updatesOutsideTheListDoNothing();
    void updatesResetTheModel();

private:
    std::unique_ptr<KaTabBarModel> model;
    // Declared after the model it watches, so it is destroyed first when the test object goes
    // away.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TestKaTabBarModel::init()
{
    model = std::make_unique<KaTabBarModel>();
    // Attached while the model is still empty, so that filling it through setTabs() is watched
    // too.
    tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first tab has every field set to a value of its own, so a role that returns the wrong
    // field is noticed. The second has a name only.
    KaTabBarItem first;
    first.name = QStringLiteral("Maths");
    first.leftIconImageFile = QStringLiteral("maths.svg");
    first.leftIconCodePoint = QStringLiteral("\ue8b8");
    first.rightIconImageFile = QStringLiteral("dot.svg");
    first.rightIconCodePoint = QStringLiteral("\ue5cd");
    first.rightFontIconColor = QStringLiteral("red");
    first.leftIconMaxSize = 16;
    first.rightIconMaxSize = 12;
    KaTabBarItem second;
    second.name = QStringLiteral("Tables");
    model->setTabs({first, second});
}

// Role numbers are written out from 256, which is Qt::UserRole, and not taken from the enum.
// Inserting or reordering a role then fails here. The display role gives the same text as the name
// role, and 264, one past the last role, gives an invalid value.
void TestKaTabBarModel::rolesAndData_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("leftIconImageFile") << 256 << QByteArray("leftIconImageFile") << QVariant("maths.svg");
    QTest::newRow("rightIconImageFile") << 257 << QByteArray("rightIconImageFile") << QVariant("dot.svg");
    QTest::newRow("name") << 258 << QByteArray("name") << QVariant("Maths");
    QTest::newRow("leftIconMaxSize") << 259 << QByteArray("leftIconMaxSize") << QVariant(16.0);
    QTest::newRow("rightIconMaxSize") << 260 << QByteArray("rightIconMaxSize") << QVariant(12.0);
    QTest::newRow("leftIconCodePoint") << 261 << QByteArray("leftIconCodePoint") << QVariant(QStringLiteral("\ue8b8"));
    QTest::newRow("rightIconCodePoint") << 262 << QByteArray("rightIconCodePoint")
                                        << QVariant(QStringLiteral("\ue5cd"));
    QTest::newRow("rightFontIconColor") << 263 << QByteArray("rightFontIconColor") << QVariant("red");
    QTest::newRow("display") << int(Qt::DisplayRole) << QByteArray("display") << QVariant("Maths");
    QTest::newRow("other role") << 264 << QByteArray() << QVariant();
}

void TestKaTabBarModel::rolesAndData()
{
    QFETCH(int, role);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    // Names are compared for the model's own roles; the display role lies below 256 and is checked
    // by value alone. For 264 the lookup yields an empty name, which matches its row.
    if (role >= 256)
        QCOMPARE(model->roleNames().value(role), name);
    QCOMPARE(model->data(model->index(0), role), value);
    // The model has rows 0 and 1, so row 2 must give no data, just like the invalid index in the
    // next check.
    QCOMPARE(model->data(model->index(2), role), QVariant());
    QCOMPARE(model->data(QModelIndex(), role), QVariant());
}

// The two nearest misses: one before the first row and, with two tabs, one past the last.
void TestKaTabBarModel::updatesOutsideTheListDoNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("row count") << 2;
}

void TestKaTabBarModel::updatesOutsideTheListDoNothing()
{
    QFETCH(int, index);
    // Both spies start after init(), so the signals from filling the model are not counted.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->updateRightIcon(index, QStringLiteral("x.svg"), 10);
    model->updateRightFontIcon(index, QStringLiteral("x"), QStringLiteral("blue"), 10);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model->rowCount(), 2);
}

void TestKaTabBarModel::updatesResetTheModel()
{
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->updateRightFontIcon(1, QStringLiteral("\ue000"), QStringLiteral("green"), 14);
    // An update is announced as a reset of the model, once per call. A reset invalidates existing
    // indexes, which is why the index below is fetched after the update.
    QCOMPARE(reset.size(), 1);
    const QModelIndex second = model->index(1);
    QCOMPARE(model->data(second, KaTabBarModel::RightIconCodePointRole), QVariant(QStringLiteral("\ue000")));
    QCOMPARE(model->data(second, KaTabBarModel::RightFontIconColorRole), QVariant("green"));
    QCOMPARE(model->data(second, KaTabBarModel::RightIconMaxSizeRole), QVariant(14.0));

    model->updateRightIcon(0, QStringLiteral("busy.svg"), 9);
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model->data(model->index(0), KaTabBarModel::RightIconImageFileRole), QVariant("busy.svg"));
    QCOMPARE(model->data(model->index(0), KaTabBarModel::RightIconMaxSizeRole), QVariant(9.0));
    // Setting an image replaces the file and the size but leaves the code point from init() alone,
    // so a tab can hold both kinds of icon at once.
    QCOMPARE(model->data(model->index(0), KaTabBarModel::RightIconCodePointRole), QVariant(QStringLiteral("\ue5cd")));
}

// The model needs no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestKaTabBarModel)
#include "tst_katabbarmodel.moc"
