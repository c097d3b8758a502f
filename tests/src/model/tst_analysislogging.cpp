/*
 * Checks the logging categories through their accessor functions: their names, that debug output
 * starts enabled, and that a filter rule reaches just the category it names.
 */
#include "analysislogging.h"

#include <QTest>

class TestAnalysisLogging : public QObject
{
    Q_OBJECT

private slots:
    void categories();
};

void TestAnalysisLogging::categories()
{
    // The order here must match the expected names below, as the two lists are compared position
    // by position.
    const QList<const QLoggingCategory *> categories{&lcGeneral(),
                                                     &lcGeneratorMilestones(),
                                                     &lcLoaderTrackmap(),
                                                     &lcManagerAgg(),
                                                     &lcManagerChannels(),
                                                     &lcModelLogData(),
                                                     &lcMultilapIntervalSelection(),
                                                     &lcPresenterLayout(),
                                                     &lcPresenterLogData()};
    QStringList names;
    for (const QLoggingCategory *category : categories) {
        names.append(QString::fromLatin1(category->categoryName()));
        QVERIFY(category->isDebugEnabled());
    }
    QCOMPARE(names,
             (QStringList{"general", "generator.milestones", "loader.trackmap", "manager.agg", "manager.channels",
                          "model.log.data", "multilap.intervalselection", "presenter.layout", "presenter.log.data"}));
    // Two calls must give the same object, not two objects with one name.
    QCOMPARE(&lcManagerAgg(), &lcManagerAgg());

    // Filter rules apply to the whole process, so the rule set here is replaced again at the end
    // of the test.
    QLoggingCategory::setFilterRules(QStringLiteral("manager.agg.debug=false"));
    QVERIFY(!lcManagerAgg().isDebugEnabled());
    QVERIFY(lcModelLogData().isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(TestAnalysisLogging)
#include "tst_analysislogging.moc"
