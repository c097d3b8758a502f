/*
 * Checks a plot source that keeps a plain list of points and hands out the whole list whatever
 * window is asked for. Points go in through appendToSeries and clearSeries, and answers are read
 * back through the PlotDataSource interface. Each test builds its own presenter, so no points
 * carry over from one to the next.
 */
#include "staticplotpresenter.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using DataIndex = PlotDataSource::DataIndex;

class TestStaticPlotPresenter : public QObject
{
    Q_OBJECT

private slots:
    void freshPresenterOffersAnEmptyRealTimeWindow();
    void fillWindowCopiesThePointsWhateverIsAsked_data();
    void fillWindowCopiesThePointsWhateverIsAsked();
    void everyChangeAnnouncesReferenceData();
    void otherQueriesAnswerNeutrally();
};

void TestStaticPlotPresenter::freshPresenterOffersAnEmptyRealTimeWindow()
{
    StaticPlotPresenter presenter;
    PlotDataSource &source = presenter;
    // The braces clear every entry to false, so the comparison also fails if some other index is
    // offered.
    PlotDataSource::Availability expected{};
    expected[PlotDataSource::INDEX_REALTIME_FIXED_WINDOW] = true;
    QCOMPARE(source.availability(), expected);
    QCOMPARE(source.firstAvailableIndex(), 0);
    // Filled beforehand with lists of unequal length, so a fillWindow that returned without
    // emptying them would be caught.
    PlotSeriesData out{{1, 2, 3}, {4}};
    source.fillWindow(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1, 2, out);
    QVERIFY(out.first.empty());
    QVERIFY(out.second.empty());
}

void TestStaticPlotPresenter::fillWindowCopiesThePointsWhateverIsAsked_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<uint>("xId");
    QTest::addColumn<uint>("yId");
    QTest::newRow("real-time window") << 0 << 1u << 2u;
    QTest::newRow("reference, other channels") << 1 << 77u << 0u;
    QTest::newRow("unknown index, no channel") << 16 << uint(idNone) << uint(idNone);
}

void TestStaticPlotPresenter::fillWindowCopiesThePointsWhateverIsAsked()
{
    QFETCH(int, index);
    QFETCH(uint, xId);
    QFETCH(uint, yId);
    StaticPlotPresenter presenter;
    presenter.appendToSeries(1, 2);
    presenter.appendToSeries(3, 4);
    // Stored unchecked: unordered, repeated and non-finite points stay as given.
    presenter.appendToSeries(-5, std::nan(""));
    // 1e300 fits a double but lies far above float's limit of about 3.4e38, so it is expected back
    // as infinity. The repeated -5 shows that points with equal x are not merged.
    presenter.appendToSeries(-5, 1e300);
    // Nine old values against four stored points: appending would give thirteen, and overwriting
    // in place would leave five at the tail.
    PlotSeriesData out{std::vector<float>(9, 7.0f), {}};
    static_cast<PlotDataSource &>(presenter).fillWindow(DataIndex(index), xId, yId, out);
    QCOMPARE(out.first, (std::vector<float>{1, 3, -5, -5}));
    QCOMPARE(out.second.size(), size_t(4));
    QCOMPARE(out.second[0], 2.0f);
    QCOMPARE(out.second[1], 4.0f);
    QVERIFY(std::isnan(out.second[2]));
    QVERIFY(std::isinf(out.second[3]));
}

void TestStaticPlotPresenter::everyChangeAnnouncesReferenceData()
{
    StaticPlotPresenter presenter;
    QSignalSpy updated(&presenter, &PlotDataSource::updated);
    presenter.clearSeries();
    // Called by name, which works only while the meta-object system knows appendToSeries with two
    // double arguments.
    QVERIFY(QMetaObject::invokeMethod(&presenter, "appendToSeries", Q_ARG(double, 5), Q_ARG(double, 6)));
    presenter.clearSeries();
    // Clear, append, clear: the first clear has nothing to remove and still announces itself.
    QCOMPARE(updated.count(), 3);
    for (const QList<QVariant> &arguments : updated)
        QCOMPARE(arguments.at(0).value<PlotDataSource::PlotUpdateReason>(), PlotDataSource::ReferenceChanged);
    PlotSeriesData out;
    presenter.fillWindow(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 0, 0, out);
    QVERIFY(out.first.empty());
}

void TestStaticPlotPresenter::otherQueriesAnswerNeutrally()
{
    StaticPlotPresenter presenter;
    presenter.appendToSeries(10, 20);
    PlotDataSource &source = presenter;
    // Both spies are attached after the append, so its announcement is not counted and the sum
    // below must be zero.
    QSignalSpy cursor(&presenter, &PlotDataSource::cursorTimeMsChanged);
    QSignalSpy updated(&presenter, &PlotDataSource::updated);
    source.setCursorFromTimeValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1000);
    source.setCursorFromValue(PlotDataSource::INDEX_ADDITIONAL_REFERENCE_0, 1, 10);
    source.offsetCursorLogPosition(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1, 3);
    QCOMPARE(cursor.count() + updated.count(), 0);
    QCOMPARE(source.cursorTimeMs(), 0.0);
    QCOMPARE(source.valueRange(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1), std::make_pair(0.0, 0.0));
    QCOMPARE(source.getValueAtTime(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1, 0), 0.0);
    QCOMPARE(source.getValueAtValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 2, 1, 10), 0.0);
    QCOMPARE(source.getCursorValue(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1), 0.0);
    QVERIFY(!source.colorOverride(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW));
    QCOMPARE(source.channelName(1), QString());
    QCOMPARE(source.channelUnits(1), QString());
    QCOMPARE(source.decPlaces(1), 0);
    PlotSeriesData out{{5}, {6}};
    source.fillSeries(PlotDataSource::INDEX_REALTIME_FIXED_WINDOW, 1, out);
    // Unlike fillWindow, fillSeries leaves the caller's list alone: the 5 put in stays, and the
    // stored 10 is not copied.
    QCOMPARE(out.first, std::vector<float>{5});
}

QTEST_GUILESS_MAIN(TestStaticPlotPresenter)
#include "tst_staticplotpresenter.moc"
