/*
 * Checks that ColorHistoryModel keeps the latest colour in front, without duplicates, and mirrors
 * its list in QSettings. The helpers stored() and store() reach the same settings key behind the
 * model's back, so a test can see what was saved or prepare what a new model loads. Settings are
 * cleared before each test, and each test builds its own model after that.
 * QAbstractItemModelTester watches most of the models and fails the test when their signals and
 * rows disagree.
 */
#include "colorhistorymodel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class TestColorHistoryModel : public QObject
{
    Q_OBJECT

    static QStringList stored()
    {
        // QSettings objects for the same file share their state within a process, so this sees the
        // model's changes before they reach the disk.
        QSettings settings;
        return settings.value(QStringLiteral("ColorPicker/history")).toStringList();
    }
    static void store(const QStringList &texts)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("ColorPicker/history"), texts);
        settings.sync();
    }

private slots:
    void initTestCase()
    {
        // Must run before the first QSettings is made: a default-constructed one finds its file by
        // the organization and application names.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_colorhistorymodel"));
    }
    // The model reads the settings when it is constructed, so colours left by an earlier test
    // would show up as extra rows.
    void init() { QSettings().clear(); }

    void appendMovesOrInsertsAndSaves()
    {
        ColorHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        model.append(Qt::red);
        model.append(Qt::green);
        model.append(Qt::red);
        // The second red moves the existing entry to the front instead of adding a third row.
        QCOMPARE(model.colors(), (QList<QColor>{QColor(Qt::red), QColor(Qt::green)}));
        // The texts put alpha first: #ffff0000 is opaque red.
        QCOMPARE(stored(), (QStringList{"#ffff0000", "#ff00ff00"}));
        // 257 is Qt::UserRole + 1.
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "colorRole"}}));
        QCOMPARE(model.data(model.index(0), 257).value<QColor>(), QColor(Qt::red));
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());

        // The front colour again: no signal, nothing saved.
        store({"#ff0000ff"});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.append(Qt::red);
        QCOMPARE(inserted.size() + moved.size(), 0);
        // The stored blue is a marker the model does not know about; any save would have replaced
        // it with red and green.
        QCOMPARE(stored(), QStringList{"#ff0000ff"});

        // Equal in 8 bits per channel counts as the same entry.
        QColor green16 = QColor::fromRgba64(0, 65535, 7, 65535);
        // A blue of 7 out of 65535 becomes 0 in 8 bits, so this matches the green in row 1 and
        // moves it to the front.
        model.append(green16);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(moved.size(), 1);
        // QColor compares 16-bit channels, so the front entry has a blue of 0, not the 7 of
        // green16.
        QCOMPARE(model.colors().first(), QColor(Qt::green));

        // An invalid colour is ignored.
        model.append(QColor());
        QCOMPARE(model.rowCount(), 2);
    }

    void fullHistoryDropsOneAndShrinkingKeepsEntries()
    {
        ColorHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Leaves QColor(19, 0, 0) in front and QColor(0, 0, 0) last, which fills the default size
        // of 20.
        for (int i = 0; i < 20; ++i)
            model.append(QColor(i, 0, 0));
        QCOMPARE(model.rowCount(), 20);
        model.append(Qt::blue);
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(model.colors().first(), QColor(Qt::blue));
        // Blue pushed out the oldest entry, QColor(0, 0, 0), so the next oldest is now last.
        QCOMPARE(model.colors().last(), QColor(1, 0, 0));

        QSignalSpy sizeSpy(&model, &ColorHistoryModel::historySizeChanged);
        QVERIFY(model.set_historySize(5));
        QVERIFY(!model.set_historySize(5));
        QCOMPARE(sizeSpy.size(), 1);
        QCOMPARE(model.rowCount(), 20);
        model.append(Qt::yellow);
        // With the size at 5, an append to 20 rows still drops one entry for the one it adds,
        // rather than cutting the list to 5.
        QCOMPARE(model.rowCount(), 20);
    }

    void loadsStoredTextsSkippingBadOnes()
    {
        // Four texts give three colours in the same order; colour names are accepted, and
        // #80102030 has alpha 0x80.
        store({"#ff00ff00", "not a colour", "red", "#80102030"});
        ColorHistoryModel model;
        QCOMPARE(model.colors(),
                 (QList<QColor>{QColor(Qt::green), QColor(Qt::red), QColor::fromRgb(0x10, 0x20, 0x30, 0x80)}));
    }

    // The model has rows 0 to 2. Row 3 is the first past the end, and two rows from row 2 would
    // reach row 3, so that request is refused as a whole.
    void editingAndRemoving_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::newRow("one at the end") << 2 << 1 << true;
        QTest::newRow("two from the start") << 0 << 2 << true;
        QTest::newRow("row past the end") << 3 << 1 << false;
        QTest::newRow("past the length") << 2 << 2 << false;
        QTest::newRow("negative row") << -1 << 1 << false;
        QTest::newRow("no rows") << 0 << 0 << false;
    }
    void editingAndRemoving()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        ColorHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.append(Qt::red);
        model.append(Qt::green);
        model.append(Qt::blue);
        const QStringList before = stored();
        QCOMPARE(model.removeRows(row, count), removed);
        QCOMPARE(model.rowCount(), removed ? 3 - count : 3);
        // A refused removal must not save, and a successful one must.
        QCOMPARE(stored() != before, removed);
        // A list has no child rows, so a valid parent is refused even though row 0 exists.
        QVERIFY(!model.removeRows(0, 1, model.index(0)));
    }

    void setData()
    {
        ColorHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.append(Qt::red);
        // Refused in turn: a role other than EditRole, a colour equal to the present one, and a
        // row that does not exist, for which index(5) gives an invalid index.
        QVERIFY(!model.setData(model.index(0), QColor(Qt::blue), Qt::DisplayRole));
        QVERIFY(!model.setData(model.index(0), QColor(Qt::red), Qt::EditRole));
        QVERIFY(!model.setData(model.index(5), QColor(Qt::blue), Qt::EditRole));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0), QColor(Qt::blue), Qt::EditRole));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(stored(), QStringList{"#ff0000ff"});
        QVERIFY(model.flags(model.index(0)) & Qt::ItemIsEditable);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // clear() must save too, or the stored blue would still be read here.
        QCOMPARE(stored(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestColorHistoryModel)
#include "tst_colorhistorymodel.moc"
