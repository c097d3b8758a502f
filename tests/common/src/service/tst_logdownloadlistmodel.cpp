/*
 * Tests the list model behind the log download view: values derived from file names, download
 * progress, and the change signals that views rely on. Names and times are parsed as UTC and shown
 * in local time, so the time zone is set explicitly and put back to UTC before each case. Tests
 * fill the model with setLogs(), change rows by file name or download id, and then check both the
 * data and the number of signals. QAbstractItemModelTester watches the models meanwhile and fails
 * the test when one breaks the rules of Qt item models.
 */
#include "logdownloadlistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace {

// Sets just name and size. Sync status and download fields keep their defaults, which the tests
// compare with later.
LogDownloadItem item(const QString &name)
{
    LogDownloadItem row;
    row.name = name;
    row.size = 100;
    return row;
}

void setZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    // Makes the C library read TZ again; changing the variable alone may not affect a zone already
    // loaded.
    tzset();
}

} // namespace

class TestLogDownloadListModel : public QObject
{
    Q_OBJECT

private slots:
    // Also undoes the zone that a previous row of derivedRoles() has set.
    void init() { setZone("UTC"); }
    void cleanupTestCase() { setZone("UTC"); }
    void derivedRoles_data();
    void derivedRoles();
    void outOfRangeIsInvalid();
    void progress_data();
    void progress();
    void firstOfSameNameOnly();
    void resetClearsDownloadFields();
};

// Names have the form prefix-<seconds>s-<yyyyMMdd>-<HHmmss>.klo. "extra" says whether the name
// fits that form; if not, the derived values are empty or 0.
void TestLogDownloadListModel::derivedRoles_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");

    QTest::newRow("five past midnight") << QByteArray("UTC") << "car-90s-20240101-000500.klo" << true << "car" << 90
                                        << "12:05AM" << "Mon 1st January 2024";
    // The prefix takes as much as it can: "7s" stays part of it, and the last number before the
    // date, 12, is the duration.
    QTest::newRow("hyphens in prefix") << QByteArray("UTC") << "a-b-7s-3-12s-20240311-134500.klo" << true
                                       << "a-b-7s-3" << 12 << "1:45PM" << "Mon 11th March 2024";
    // 11, 12 and 13 take "th", while 21, 22 and 23 take "st", "nd" and "rd", so the last digit
    // alone does not decide the suffix.
    QTest::newRow("12th") << QByteArray("UTC") << "x-1s-20240312-010000.klo" << true << "x" << 1 << "1:00AM"
                          << "Tue 12th March 2024";
    QTest::newRow("13th") << QByteArray("UTC") << "x-1s-20240313-010000.klo" << true << "x" << 1 << "1:00AM"
                          << "Wed 13th March 2024";
    QTest::newRow("21st") << QByteArray("UTC") << "x-1s-20240321-010000.klo" << true << "x" << 1 << "1:00AM"
                          << "Thu 21st March 2024";
    QTest::newRow("22nd") << QByteArray("UTC") << "x-1s-20240322-010000.klo" << true << "x" << 1 << "1:00AM"
                          << "Fri 22nd March 2024";
    QTest::newRow("23rd") << QByteArray("UTC") << "x-1s-20240323-010000.klo" << true << "x" << 1 << "1:00AM"
                          << "Sat 23rd March 2024";
    // POSIX zones count west positive: "UTC-10" is ten hours ahead.
    QTest::newRow("zone ahead, next day") << QByteArray("UTC-10") << "x-5s-20240131-200000.klo" << true << "x" << 5
                                          << "6:00AM" << "Thu 1st February 2024";
    // The digits fit the form, so prefix and duration are still given; just the impossible date
    // leaves time and date empty. An impossible hour does the same.
    QTest::newRow("month 13") << QByteArray("UTC") << "x-5s-20241301-000000.klo" << true << "x" << 5 << ""
                              << "";
    QTest::newRow("hour 25") << QByteArray("UTC") << "x-5s-20240101-250000.klo" << true << "x" << 5 << "" << "";
    // 99999999999 does not fit an int. The duration becomes 0 and the other parts stay usable.
    QTest::newRow("seconds past int") << QByteArray("UTC") << "x-99999999999s-20240101-000000.klo" << true << "x"
                                      << 0 << "12:00AM" << "Mon 1st January 2024";
    // The extension is case-sensitive and must end the name.
    QTest::newRow("capital extension") << QByteArray("UTC") << "x-5s-20240101-000000.KLO" << false << "" << 0 << ""
                                       << "";
    QTest::newRow("text after extension") << QByteArray("UTC") << "x-5s-20240101-000000.klo.bak" << false << ""
                                          << 0 << "" << "";
    QTest::newRow("plain name") << QByteArray("UTC") << "notes.txt" << false << "" << 0 << "" << "";
}

void TestLogDownloadListModel::derivedRoles()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, name);
    // Comes before the model is filled, so that the zone applies whenever the model converts the
    // time.
    setZone(zone);

    LogDownloadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLogs({item(name)});
    const QModelIndex at = model.index(0);

    QCOMPARE(at.data(LogDownloadListModel::NameRole).toString(), name);
    QCOMPARE(at.data(LogDownloadListModel::SizeRole).toLongLong(), 100);
    // The status of a row that nothing has touched yet.
    QCOMPARE(at.data(LogDownloadListModel::SyncStatusRole).toString(), QStringLiteral("NotDownloaded"));
    // QTEST compares with the named column of the current data row.
    QTEST(at.data(LogDownloadListModel::ExtraLogInfoAvailableRole).toBool(), "extra");
    QTEST(at.data(LogDownloadListModel::LogPrefixRole).toString(), "prefix");
    QTEST(at.data(LogDownloadListModel::LogDurationRole).toInt(), "duration");
    QTEST(at.data(LogDownloadListModel::LogTimeRole).toString(), "time");
    QTEST(at.data(LogDownloadListModel::LogDateRole).toString(), "date");
}

// Rows just outside the list and roles that the model does not define give an invalid QVariant.
void TestLogDownloadListModel::outOfRangeIsInvalid()
{
    LogDownloadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLogs({item("a"), item("b")});
    QCOMPARE(model.rowCount(), 2);
    // A row has no children: the model is a flat list.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(-1), LogDownloadListModel::NameRole).isValid());
    QVERIFY(!model.data(model.index(2), LogDownloadListModel::NameRole).isValid());
    // The role numbers and names are fixed here because QML delegates refer to roles by name.
    QCOMPARE(model.roleNames().size(), 12);
    QCOMPARE(model.roleNames().value(Qt::UserRole + 4), QByteArray("extraLogInfoAvailable"));
    QCOMPARE(model.roleNames().value(Qt::UserRole + 12), QByteArray("total"));
}

// A total of -1 or 0 gives progress 0 instead of a division by it: 50 of -1 is 0.0, 50 of 100 is
// 0.5.
void TestLogDownloadListModel::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("progress");
    QTest::newRow("no length") << qint64(50) << qint64(-1) << 0.0;
    QTest::newRow("before the first report") << qint64(0) << qint64(0) << 0.0;
    QTest::newRow("half") << qint64(50) << qint64(100) << 0.5;
    QTest::newRow("complete") << qint64(100) << qint64(100) << 1.0;
}

void TestLogDownloadListModel::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);

    LogDownloadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLogs({item("a"), item("b")});
    // Created after setLogs(), so it counts just the changes made below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.updateDownloadProgress("d1", 1, 2); // not running: nothing
    // Rows without a download have an empty id, so an empty argument would otherwise match the
    // first of them.
    model.updateDownloadProgress("", 1, 2);   // idle rows never match the empty id
    QCOMPARE(changed.size(), 0);

    model.markDownloadStarted("b", "d1");
    model.updateDownloadProgress("d1", received, total);
    // One signal for the start and one for the progress.
    QCOMPARE(changed.size(), 2);
    // Arguments 0 and 1 are the first and last changed index. Both are row 1, so row 0 is not
    // redrawn.
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(1));
    QCOMPARE(changed.last().at(1).toModelIndex(), model.index(1));
    const QModelIndex at = model.index(1);
    QCOMPARE(at.data(LogDownloadListModel::ReceivedRole).toLongLong(), received);
    QCOMPARE(at.data(LogDownloadListModel::TotalRole).toLongLong(), total);
    QTEST(at.data(LogDownloadListModel::ProgressRole).toDouble(), "progress");

    // Ends the link between row and download but keeps the numbers, so a finished row still shows
    // its progress. The signal therefore names the id role alone.
    model.clearDownload("d1");
    QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{LogDownloadListModel::DownloadIdRole});
    QVERIFY(at.data(LogDownloadListModel::DownloadIdRole).toString().isEmpty());
    QCOMPARE(at.data(LogDownloadListModel::ReceivedRole).toLongLong(), received);
    QCOMPARE(at.data(LogDownloadListModel::TotalRole).toLongLong(), total);
    QTEST(at.data(LogDownloadListModel::ProgressRole).toDouble(), "progress");
}

// Changes by name reach the first row with exactly that name. The second "same" and the
// differently spelled "Same" stay as they were.
void TestLogDownloadListModel::firstOfSameNameOnly()
{
    LogDownloadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLogs({item("same"), item("same"), item("Same")});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setSyncStatus("same", "Synced");
    model.setSyncStatus("same", "Synced"); // the same text is still announced
    model.markDownloadStarted("same", "d1");
    // Upper case matches neither "same" nor "Same", so no signal follows.
    model.setSyncStatus("SAME", "Error");  // no row: nothing
    // Two status changes and one download start.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(model.logs().at(0).syncStatus, QStringLiteral("Synced"));
    QCOMPARE(model.logs().at(1).syncStatus, QStringLiteral("NotDownloaded"));
    QCOMPARE(model.logs().at(2).syncStatus, QStringLiteral("NotDownloaded"));
    QCOMPARE(model.logs().at(0).downloadId, QStringLiteral("d1"));
    QVERIFY(model.logs().at(1).downloadId.isEmpty());
}

// setLogs() replaces the rows outright. "a" is in both lists, yet its download id and its progress
// of 5 / 10 are not carried over.
void TestLogDownloadListModel::resetClearsDownloadFields()
{
    LogDownloadListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLogs({item("a")});
    model.markDownloadStarted("a", "d1");
    model.updateDownloadProgress("d1", 5, 10);
    // Watches from here on, so the first setLogs() is not counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setLogs({item("a"), item("b")});
    // One reset for the whole list, although the number of rows changes from 1 to 2.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.index(0).data(LogDownloadListModel::DownloadIdRole).toString().isEmpty());
    QCOMPARE(model.index(0).data(LogDownloadListModel::ProgressRole).toDouble(), 0.0);
}

QTEST_GUILESS_MAIN(TestLogDownloadListModel)
#include "tst_logdownloadlistmodel.moc"
