#include "subtreemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A disk in small: the root folder "logs" three folders down, with a folder beside it and one
// beside its parent. Every folder is named by its path, so a row's name says where it stands.
//   top / a / b / logs / { x.klo, laps / { y.klo } }
//   top / a / b / other
//   top / a / aside
struct Disk
{
    QStandardItemModel files;
    // Between the files and the subtree, as the browser's filter stands there: its indexes carry
    // pointers of its own, which the subtree must take as they are.
    QSortFilterProxyModel filter;
    SubtreeModel subtree;

    Disk()
    {
        QStandardItem *top = folder(files.invisibleRootItem(), "top");
        QStandardItem *a = folder(top, "a");
        QStandardItem *b = folder(a, "b");
        QStandardItem *logs = folder(b, "logs");
        folder(logs, "x.klo");
        folder(folder(logs, "laps"), "y.klo");
        folder(b, "other");
        folder(a, "aside");
        filter.setDynamicSortFilter(false);
        filter.setSourceModel(&files);
        subtree.setSourceModel(&filter);
        subtree.set_rootIndex(at("top/a/b/logs"));
    }

    static QStandardItem *folder(QStandardItem *parent, const char *name)
    {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        parent->appendRow(item);
        return item;
    }
    // The filter's index of a path, or an invalid one.
    QModelIndex at(const QString &path) const
    {
        QModelIndex index;
        for (const QString &name : path.split('/')) {
            const QModelIndexList found = filter.match(filter.index(0, 0, index), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly);
            if (found.isEmpty() || found.first().parent() != index)
                return {};
            index = found.first();
        }
        return index;
    }
    QStandardItem *item(const QString &path) const { return files.itemFromIndex(filter.mapToSource(at(path))); }
    // The subtree as text: each top row's name, with its shown rows in brackets.
    QString shown(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList rows;
        for (int row = 0; row < subtree.rowCount(parent); ++row) {
            const QModelIndex index = subtree.index(row, 0, parent);
            const QString inner = shown(index);
            rows.append(index.data().toString() + (inner.isEmpty() ? QString() : "[" + inner + "]"));
        }
        return rows.join(' ');
    }
};

} // namespace

class tst_SubtreeModel : public QObject
{
    Q_OBJECT

private slots:
    void showsOnlyTheRootsRows();
    void mapsBothWays();
    void sourceChanges_data();
    void sourceChanges();
    void sortKeepsPersistentRows();
    void rootGoneEmpties();
};

// The top of the model is the root's rows; nothing above or beside the root is listed.
void tst_SubtreeModel::showsOnlyTheRootsRows()
{
    Disk disk;
    QAbstractItemModelTester tester(&disk.subtree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(disk.shown(), QStringLiteral("x.klo laps[y.klo]"));
    QVERIFY(!disk.subtree.index(0, 0).parent().isValid());
    QCOMPARE(disk.subtree.roleNames(), disk.files.roleNames());
    // Without a root, or with one of another model, nothing is listed at all.
    QStandardItemModel elsewhere(1, 1);
    QVERIFY(disk.subtree.set_rootIndex(elsewhere.index(0, 0)));
    QCOMPARE(disk.subtree.rowCount(), 0);
    QVERIFY(disk.subtree.set_rootIndex(QModelIndex()));
    QCOMPARE(disk.subtree.rowCount(), 0);
    QVERIFY(disk.subtree.set_rootIndex(disk.at("top/a")));
    QCOMPARE(disk.shown(), QStringLiteral("b[logs[x.klo laps[y.klo]] other] aside"));
    // A root given before its model, as bindings may give them.
    SubtreeModel early;
    QAbstractItemModelTester earlyTester(&early, QAbstractItemModelTester::FailureReportingMode::QtTest);
    early.set_rootIndex(disk.at("top/a/b/logs/laps"));
    QCOMPARE(early.rowCount(), 0);
    early.setSourceModel(&disk.filter);
    QCOMPARE(early.rowCount(), 1);
    QCOMPARE(early.index(0, 0).data().toString(), QStringLiteral("y.klo"));
}

void tst_SubtreeModel::mapsBothWays()
{
    Disk disk;
    const QModelIndex deep = disk.at("top/a/b/logs/laps/y.klo");
    const QModelIndex mapped = disk.subtree.mapFromSource(deep);
    QCOMPARE(mapped.data().toString(), QStringLiteral("y.klo"));
    QCOMPARE(mapped.parent().data().toString(), QStringLiteral("laps"));
    QCOMPARE(disk.subtree.mapToSource(mapped), deep);
    // The root and what lies above or beside it have no row here.
    for (const char *path : {"top/a/b/logs", "top/a/b", "top", "top/a/b/other", "top/a/aside"})
        QVERIFY2(!disk.subtree.mapFromSource(disk.at(path)).isValid(), path);
}

void tst_SubtreeModel::sourceChanges_data()
{
    // A change of the files, the subtree's rows after it, and the rows it was told of as inserted
    // and removed.
    QTest::addColumn<std::function<void(Disk &)>>("change");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::newRow("a log into the root") << std::function([](Disk &d) { Disk::folder(d.item("top/a/b/logs"), "z.klo"); })
                                         << "x.klo laps[y.klo] z.klo" << 1 << 0;
    QTest::newRow("a log into a folder in it")
        << std::function([](Disk &d) { Disk::folder(d.item("top/a/b/logs/laps"), "w.klo"); })
        << "x.klo laps[y.klo w.klo]" << 1 << 0;
    QTest::newRow("a folder beside the root") << std::function([](Disk &d) { Disk::folder(d.item("top/a/b"), "new"); })
                                              << "x.klo laps[y.klo]" << 0 << 0;
    QTest::newRow("a folder at the top") << std::function([](Disk &d) { Disk::folder(d.files.invisibleRootItem(), "o"); })
                                         << "x.klo laps[y.klo]" << 0 << 0;
    QTest::newRow("a log out of the root")
        << std::function([](Disk &d) { d.item("top/a/b/logs")->removeRow(0); }) << "laps[y.klo]" << 0 << 1;
    QTest::newRow("a folder beside the root away")
        << std::function([](Disk &d) { d.item("top/a")->removeRow(1); }) << "x.klo laps[y.klo]" << 0 << 0;
    QTest::newRow("a name changed inside")
        << std::function([](Disk &d) { d.item("top/a/b/logs/laps/y.klo")->setText("v.klo"); })
        << "x.klo laps[v.klo]" << 0 << 0;
}

// The source's changes inside the root are passed on as they come; changes elsewhere are not seen.
void tst_SubtreeModel::sourceChanges()
{
    QFETCH(std::function<void(Disk &)>, change);
    QFETCH(QString, shown);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    Disk disk;
    QAbstractItemModelTester tester(&disk.subtree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy insertions(&disk.subtree, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&disk.subtree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&disk.subtree, &QAbstractItemModel::modelReset);
    change(disk);
    QCOMPARE(disk.shown(), shown);
    QCOMPARE(insertions.size(), inserted);
    QCOMPARE(removals.size(), removed);
    QCOMPARE(resets.size(), 0);
}

// A sort of the source moves the rows a view holds with them.
void tst_SubtreeModel::sortKeepsPersistentRows()
{
    Disk disk;
    QAbstractItemModelTester tester(&disk.subtree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QPersistentModelIndex laps = disk.subtree.index(1, 0);
    const QPersistentModelIndex inner = disk.subtree.index(0, 0, laps);
    QCOMPARE(laps.data().toString(), QStringLiteral("laps"));
    disk.filter.sort(0, Qt::AscendingOrder);
    QCOMPARE(disk.shown(), QStringLiteral("laps[y.klo] x.klo"));
    QVERIFY(laps.isValid() && inner.isValid());
    QCOMPARE(laps.row(), 0);
    QCOMPARE(laps.data().toString(), QStringLiteral("laps"));
    QCOMPARE(inner.parent(), QModelIndex(laps));
    QCOMPARE(disk.subtree.mapToSource(inner), disk.at("top/a/b/logs/laps/y.klo"));
}

// The root, or a folder above it, taken away: the model is empty and says its root is gone.
void tst_SubtreeModel::rootGoneEmpties()
{
    for (const char *gone : {"top/a/b/logs", "top/a"}) {
        Disk disk;
        QAbstractItemModelTester tester(&disk.subtree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy rootChanged(&disk.subtree, &SubtreeModel::rootIndexChanged);
        QStandardItem *item = disk.item(QString::fromLatin1(gone));
        item->parent()->removeRow(item->row());
        QCOMPARE(disk.subtree.rowCount(), 0);
        QVERIFY(!disk.subtree.rootIndex().isValid());
        QCOMPARE(rootChanged.size(), 1);
        // A folder made again where it was lists nothing until it is the root again.
        Disk::folder(disk.item("top"), "again");
        QCOMPARE(disk.subtree.rowCount(), 0);
    }
}

QTEST_MAIN(tst_SubtreeModel)
#include "tst_subtreemodel.moc"
