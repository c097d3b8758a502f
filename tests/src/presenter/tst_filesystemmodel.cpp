/*
 * Checks a file system model and its sorting proxy against real files in temporary folders. The
 * set-up writes three files with fixed modification times and one subfolder, which two of the
 * tests load and only read; the third builds its own folder because it adds and removes entries.
 * The base model is filled from another thread, so row counts are polled with the QTRY macros,
 * which keep events running, before a test looks at the rows.
 */
#include "filesystemmodel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

class TestFileSystemModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rolesAndColumns();
    void sortsByModificationTime();
    void proxyKeepsItsContract();

private:
    // Waits for the base model's own gatherer thread, which is not a timer of ours.
    void loadFolder(FileSystemModel &model, QModelIndex *root);
    void writeFile(const QString &name, const QDateTime &modified);

    // Shared by the tests that call loadFolder(), which waits for exactly four entries, so a test
    // that adds or removes files needs a folder of its own.
    QTemporaryDir m_dir;
};

void TestFileSystemModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Named so that name order and date text order both differ from time order.
    writeFile("a_newest.klo", QDateTime(QDate(2024, 1, 10), QTime(9, 0), Qt::UTC));
    writeFile("b_oldest.klo", QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC));
    writeFile("c_middle.klo", QDateTime(QDate(2024, 1, 5), QTime(9, 0), Qt::UTC));
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
}

void TestFileSystemModel::writeFile(const QString &name, const QDateTime &modified)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would stamp the file again
    // setFileTime() works only on an open file, so the time is set before the QFile closes at the
    // end of this function.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

void TestFileSystemModel::loadFolder(FileSystemModel &model, QModelIndex *root)
{
    *root = model.setRootPath(m_dir.path());
    // Three files and one folder make the 4 rows. A timeout leaves only this helper, since the
    // QTest macros return from the function they stand in; callers therefore ask
    // currentTestFailed() before they go on.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(*root), 4, 20000);
}

void TestFileSystemModel::rolesAndColumns()
{
    // No QAbstractItemModelTester on the base model here: proxyKeepsItsContract has one.
    FileSystemModel model;
    QModelIndex root;
    loadFolder(model, &root);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(model.columnCount(root), 4);
    QSignalSpy columns(&model, &FileSystemModel::visisbleColumnsChanged);
    // The setter returns true only when the value changes, and the signal agrees: 1, 1 again and
    // then -1 give two emissions. With -1 the model is back at its four columns.
    QVERIFY(model.set_visisbleColumns(1));
    QVERIFY(!model.set_visisbleColumns(1));
    QCOMPARE(model.columnCount(root), 1);
    QVERIFY(model.set_visisbleColumns(-1));
    QCOMPARE(model.columnCount(root), 4);
    QCOMPARE(columns.count(), 2);

    const QModelIndex folder = model.index(m_dir.filePath("folder"));
    const QModelIndex file = model.index(m_dir.filePath("b_oldest.klo"));
    // 260 and 261 are the roles that roleNames() maps to isFolder and dateModified further down;
    // 262 has to yield an invalid variant for a file.
    QCOMPARE(model.data(folder, 260), QVariant(true));
    QCOMPARE(model.data(file, 260), QVariant(false));
    QVERIFY(model.isDirAtIndex(folder));
    QCOMPARE(model.data(file, 261).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC));
    QVERIFY(!model.data(file, 262).isValid());
    QCOMPARE(model.data(file, FileSystemModel::FilePath).toString(), m_dir.filePath("b_oldest.klo"));
    QCOMPARE(model.roleNames().value(260), QByteArray("isFolder"));
    QCOMPARE(model.roleNames().value(261), QByteArray("dateModified"));
    QVERIFY(!model.roleNames().value(257).isEmpty());
}

void TestFileSystemModel::sortsByModificationTime()
{
    FileSystemModel model;
    model.setNameFilters({"*.klo"});
    // Files that miss the filter are hidden instead of greyed out. Name filters do not apply to
    // folders, so loadFolder() still gets its 4 rows.
    model.setNameFilterDisables(false);
    QModelIndex root;
    loadFolder(model, &root);
    if (QTest::currentTestFailed())
        return;
    FileSystemModelFilter filter;
    filter.setSourceModel(&model);
    const QModelIndex proxyRoot = filter.mapFromSource(root);

    const auto names = [&] {
        QStringList files;
        for (int row = 0; row < filter.rowCount(proxyRoot); ++row) {
            const QString name = filter.index(row, 0, proxyRoot).data().toString();
            // The subfolder is skipped, so the expected lists depend on the order of the files
            // alone.
            if (name.endsWith(".klo"))
                files << name;
        }
        return files;
    };
    // Column 3 is the modification date: 2, 5 and 10 January give b, c, a, whereas name order
    // gives a, b, c.
    filter.sort(3, Qt::AscendingOrder);
    QCOMPARE(names(), (QStringList{"b_oldest.klo", "c_middle.klo", "a_newest.klo"}));
    filter.sort(3, Qt::DescendingOrder);
    QCOMPARE(names(), (QStringList{"a_newest.klo", "c_middle.klo", "b_oldest.klo"}));
    filter.sort(0, Qt::AscendingOrder);
    QCOMPARE(names(), (QStringList{"a_newest.klo", "b_oldest.klo", "c_middle.klo"}));
    // Row 0 has to be a file, so the folder must not be placed ahead of the files. The path role
    // must also come through the proxy.
    QCOMPARE(filter.index(0, 0, proxyRoot).data(FileSystemModel::FilePath).toString(), m_dir.filePath("a_newest.klo"));
}

// The proxy over a folder that changes under it: sorted, a log added, a folder and a log removed.
// The tester follows every change from the first fetch of the shown folder on.
void TestFileSystemModel::proxyKeepsItsContract()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("session/run"));
    QFile(dir.filePath("one.klo")).open(QIODevice::WriteOnly);
    FileSystemModel model;
    model.setNameFilters({"*.klo"});
    model.setNameFilterDisables(false);
    FileSystemModelFilter filter;
    filter.setSourceModel(&model);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex root = model.setRootPath(dir.path());
    // The 2 rows are session and one.klo. The proxy index is mapped anew at each poll, as a plain
    // QModelIndex can go stale when rows are inserted or sorted.
    QTRY_COMPARE_WITH_TIMEOUT(filter.rowCount(filter.mapFromSource(root)), 2, 20000);
    filter.sort(3, Qt::DescendingOrder);
    QFile(dir.filePath("two.klo")).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(filter.rowCount(filter.mapFromSource(root)), 3, 20000);
    const QModelIndex session = filter.mapFromSource(model.index(dir.filePath("session")));
    QVERIFY(session.isValid());
    // Children of a folder are loaded on demand, so run may need a fetch to appear. The session
    // index is last used before the next sort can move its row.
    if (filter.canFetchMore(session))
        filter.fetchMore(session);
    QTRY_COMPARE_WITH_TIMEOUT(filter.rowCount(session), 1, 20000);
    filter.sort(0, Qt::AscendingOrder);
    QVERIFY(QDir(dir.filePath("session")).removeRecursively());
    QVERIFY(QFile::remove(dir.filePath("one.klo")));
    // Of the 3 rows, session and one.klo are gone and two.klo is left.
    QTRY_COMPARE_WITH_TIMEOUT(filter.rowCount(filter.mapFromSource(root)), 1, 20000);
}

QTEST_GUILESS_MAIN(TestFileSystemModel)
#include "tst_filesystemmodel.moc"
