/*
 * Forces access levels on an AccessPresenter and checks which rows of a six-row source an
 * AccessLevelFilter lets through. The filter takes the presenter at construction and must follow
 * its later changes without being told by the test.
 */
#include "accesslevelfilter.h"
#include "accesspresenter.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTest>

// Rows rated 0 to 4 by their "accessLevel" role, and one whose rating is not a number.
class TestAccessLevelFilter : public QObject
{
    Q_OBJECT

private slots:
    void rowsByLevel_data();
    void rowsByLevel();
    void withoutSource();

private:
    // Reads the display text in the proxy's row order, so the comparisons check order as well as
    // content.
    static QStringList shown(const QAbstractItemModel &model)
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.index(row, 0).data().toString();
        return names;
    }
};

void TestAccessLevelFilter::rowsByLevel_data()
{
    QTest::addColumn<AccessLevel::Level>("level");
    QTest::addColumn<QStringList>("expected");
    // The unrated row is expected at every level. No data row uses the Developer level, so
    // "developer" first appears with Internal.
    QTest::newRow("all") << AccessLevel::Level::All << QStringList{"all", "unrated"};
    QTest::newRow("dealer") << AccessLevel::Level::Dealer << QStringList{"all", "dealer", "unrated"};
    QTest::newRow("oem") << AccessLevel::Level::OEM << QStringList{"all", "dealer", "oem", "unrated"};
    QTest::newRow("internal") << AccessLevel::Level::Internal
                              << QStringList{"all", "dealer", "oem", "developer", "internal", "unrated"};
}

void TestAccessLevelFilter::rowsByLevel()
{
    QFETCH(AccessLevel::Level, level);
    QStandardItemModel source;
    // The ratings match the numeric levels; "x" cannot be converted to a number.
    const QList<std::pair<QString, QVariant>> rows{
        {"all", 0}, {"dealer", 1}, {"oem", 2}, {"developer", 3}, {"internal", 4}, {"unrated", "x"}};
    for (const auto &[name, rating] : rows) {
        auto *item = new QStandardItem(name);
        item->setData(rating, AccessLevelFilter::accessLevelRole);
        source.appendRow(item);
    }
    AccessPresenter access;
    AccessLevelFilter filter(&access);
    filter.setSourceModel(&source);
    // Watches the proxy during the level changes below and reports inconsistent model signals as
    // test failures.
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shown(filter), (QStringList{"all", "unrated"}));

    // The user's level changing filters the rows again.
    access.forceAccessLevel(level);
    QTEST(shown(filter), "expected");
    // Going back down must hide the rows again, not just reveal them on the way up.
    access.forceAccessLevel(AccessLevel::Level::All);
    QCOMPARE(shown(filter), (QStringList{"all", "unrated"}));
}

void TestAccessLevelFilter::withoutSource()
{
    AccessPresenter access;
    AccessLevelFilter filter(&access);
    // Qt::UserRole is 256, so this is UserRole + 4, already in place before a source is set.
    QCOMPARE(filter.filterRole(), 260);
    QCOMPARE(filter.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestAccessLevelFilter)
#include "tst_accesslevelfilter.moc"
