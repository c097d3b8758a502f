/*
 * Checks the edit functions that turn one plot channel settings list into another: adding, moving
 * and removing channels, toggling flags, filling colour points and range centres, and accessing a
 * setting by name. An edit takes a list and returns one, so a test passes the result on to the
 * next edit or compares it with its input. A refused edit, such as one with an index past the end,
 * must hand back an equal list. Comparing constData() goes further and asks whether two lists
 * still share one buffer.
 */
#include "plotchannelsettings.h"

#include <QTest>

#include <limits>

using namespace PlotChannelSettingsEdits;

namespace {

// The list index follows the order of the ids: channels({10, 20}) has channel 20 at index 1. This
// keeps edits that take an id apart from edits that take an index.
PlotChannelSettingsList channels(std::initializer_list<KavoriId::Raw> ids)
{
    PlotChannelSettingsList list;
    for (KavoriId::Raw id : ids)
        list = appendChannelSettings(list, int(id));
    return list;
}

QList<KavoriId::Raw> idsOf(const PlotChannelSettingsList &list)
{
    QList<KavoriId::Raw> ids;
    for (const PlotChannelSettings &entry : list)
        ids.append(entry.channelID);
    return ids;
}

QList<double> centreValues(const PlotChannelSettings &entry)
{
    QList<double> values;
    for (const PlotRangeCenter &centre : entry.rangeCentres)
        values.append(centre.value);
    return values;
}

} // namespace

// Qt Test runs X_data() first and then X() once per row, so the column names and types of a table
// must match the QFETCH lines of its test.
class TestPlotChannelSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerPlotChannelSettingsTypes(); }
    void addChannel_data();
    void addChannel();
    void toggles();
    void moveChannelSettings_data();
    void moveChannelSettings();
    void colorPointsStaySorted();
    void counts_data();
    void counts();
    void fillRangeIncrement_data();
    void fillRangeIncrement();
    void fillRangeInterpolate_data();
    void fillRangeInterpolate();
    void rangeBoxes();
    void settingByName_data();
    void settingByName();
};

void TestPlotChannelSettings::addChannel_data()
{
    QTest::addColumn<int>("plotType");
    QTest::addColumn<QList<KavoriId::Raw>>("added");
    QTest::addColumn<QList<KavoriId::Raw>>("ids");
    QTest::addColumn<bool>("fullFidelity");

    // The repeated 10 is the case under test: a line plot ends with 10, 20, while the lap matrix
    // accepts the same channel again and ends with 10, 20, 10.
    const QList<KavoriId::Raw> twoThenFirst{10, 20, 10};
    QTest::newRow("line plot skips a duplicate")
        << int(LinePlot) << twoThenFirst << QList<KavoriId::Raw>{10, 20} << false;
    QTest::newRow("lap matrix keeps one") << int(LapMatrix) << twoThenFirst << twoThenFirst << false;
    QTest::newRow("scatter loads full fidelity")
        << int(ScatterPlot) << QList<KavoriId::Raw>{10} << QList<KavoriId::Raw>{10} << true;
    QTest::newRow("histogram loads full fidelity")
        << int(Histogram) << QList<KavoriId::Raw>{10} << QList<KavoriId::Raw>{10} << true;
}

void TestPlotChannelSettings::addChannel()
{
    QFETCH(int, plotType);
    QFETCH(QList<KavoriId::Raw>, added);
    QFETCH(QList<KavoriId::Raw>, ids);
    QFETCH(bool, fullFidelity);

    // The edit is called with its namespace below because the test method of the same name would
    // hide it. It gets the list built so far, as that is where a duplicate shows.
    PlotChannelSettingsList list;
    for (KavoriId::Raw id : added)
        list = PlotChannelSettingsEdits::addChannel(list, int(id), plotType);
    QCOMPARE(idsOf(list), ids);
    QCOMPARE(list.first().scalingMode, PlotChannelSettings::ScaleToFit);
    for (int i = 1; i < list.size(); ++i)
        QCOMPARE(list[i].scalingMode, PlotChannelSettings::ScaleToReferenceAxis);
    QCOMPARE(list.first().fullFidelity, fullFidelity);
}

void TestPlotChannelSettings::toggles()
{
    PlotChannelSettingsList list = channels({10, 20});
    list = channelHighlightToggle(list, 20);
    QVERIFY(list[1].highlighted);

    // Hiding a channel also drops its highlight, and showing it again does not bring the highlight
    // back.
    list = channelHiddenToggle(list, 20);
    QVERIFY(list[1].hidden);
    QVERIFY(!list[1].highlighted);
    list = channelHiddenToggle(list, 20);
    QVERIFY(!list[1].hidden);
    QVERIFY(!list[1].highlighted);

    const PlotChannelSettingsList unknown = channelHighlightToggle(list, 99);
    QCOMPARE(unknown, list);
    QCOMPARE(idsOf(removeChannel(list, 10)), QList<KavoriId::Raw>{20});
    QCOMPARE(removeChannel(list, 99), list);
    // This one takes an index, not an id: with two entries index 2 is one past the end and is
    // ignored, while index 0 removes channel 10.
    QCOMPARE(removeChannelSettings(list, 2), list);
    QCOMPARE(idsOf(removeChannelSettings(list, 0)), QList<KavoriId::Raw>{20});

    list[0].fullFidelity = true;
    const PlotChannelSettingsList full = setAllChannelsToFullFidelity(list);
    QVERIFY(full[0].fullFidelity && full[1].fullFidelity);
    QVERIFY(full.constData() != list.constData());
    // Nothing left to change: the same list comes back, so the pane announces nothing.
    QVERIFY(setAllChannelsToFullFidelity(full).constData() == full.constData());
}

void TestPlotChannelSettings::moveChannelSettings_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<KavoriId::Raw>>("ids");
    // The target is the index the entry has after the move: 1 goes from index 0 to index 2 and the
    // others close up, giving 2, 3, 1.
    QTest::newRow("first to last") << 0 << 2 << QList<KavoriId::Raw>{2, 3, 1};
    QTest::newRow("last to first") << 2 << 0 << QList<KavoriId::Raw>{3, 1, 2};
    QTest::newRow("same place") << 1 << 1 << QList<KavoriId::Raw>{1, 2, 3};
    // An index outside 0 to 2 is not clamped; the whole move is refused.
    QTest::newRow("past the end") << 0 << 3 << QList<KavoriId::Raw>{1, 2, 3};
    QTest::newRow("negative") << -1 << 0 << QList<KavoriId::Raw>{1, 2, 3};
}

void TestPlotChannelSettings::moveChannelSettings()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<KavoriId::Raw>, ids);
    QCOMPARE(idsOf(PlotChannelSettingsEdits::moveChannelSettings(channels({1, 2, 3}), from, to)), ids);
}

void TestPlotChannelSettings::colorPointsStaySorted()
{
    // The scatter setup's fill: count 0, then 3, then points 2, 1, 0.
    PlotChannelSettingsList list = channels({1, 2, 3});
    // Points are sorted by value after a write, so the order of the writes matters. From index 2
    // down, 100 and then 50 stay where they were written. Going up, the 50 written at index 1
    // would be sorted behind a point still at its lower default, and the 100 for index 2 would
    // overwrite it.
    list = setColorPointCount(list, 2, 0);
    list = setColorPointCount(list, 2, 3);
    list = setColorPoint(list, 2, 2, 100, QStringLiteral("#ff0000"));
    list = setColorPoint(list, 2, 1, 50, QStringLiteral("#00ff00"));
    list = setColorPoint(list, 2, 0, 0, QStringLiteral("#0000ff"));
    const PlotColorPointList filled{
        {0, QStringLiteral("#0000ff")}, {50, QStringLiteral("#00ff00")}, {100, QStringLiteral("#ff0000")}};
    QCOMPARE(list[2].colorPoints, filled);

    list = setColorPoint(list, 2, 0, 75, QStringLiteral("#ffffff")); // moves between 50 and 100
    QCOMPARE(list[2].colorPoints[0].value, 50.0);
    QCOMPARE(list[2].colorPoints[1], (PlotColorPoint{75, QStringLiteral("#ffffff")}));
    QCOMPARE(list[2].colorPoints[2].value, 100.0);
    // Only indices 0 to 2 exist, so a write at 3 neither adds a point nor changes one.
    QCOMPARE(setColorPoint(list, 2, 3, 1, QString()), list);

    // Text that is no number counts as 0 and a missing colour becomes an empty string, so bands
    // given as 9, "x", 3.5 come out sorted as 0, 3.5, 9.
    list = setColorBands(list, 0,
                         {QVariantMap{{"value", 9}, {"color", "#111111"}}, QVariantMap{{"value", "x"}},
                          QVariantMap{{"value", 3.5}, {"color", "#222222"}}});
    QCOMPARE(list[0].colorPoints,
             (PlotColorPointList{{0, QString()}, {3.5, QStringLiteral("#222222")}, {9, QStringLiteral("#111111")}}));
}

void TestPlotChannelSettings::counts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("five") << 5 << 5;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative is ignored") << -1 << 2;
}

void TestPlotChannelSettings::counts()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    PlotChannelSettingsList list = channels({1, 2, 3});
    list[2].colorPoints.resize(2);
    list[2].rangeCentres.resize(2);
    const PlotChannelSettingsList points = setColorPointCount(list, 2, count);
    QCOMPARE(points[2].colorPoints.size(), expected);
    const PlotChannelSettingsList centres = setRangeCount(list, 2, count);
    QCOMPARE(centres[2].rangeCentres.size(), expected);
    // Centres kept and centres added must both equal a default one; count 5 covers two prepared
    // and three new ones.
    for (const PlotRangeCenter &centre : centres[2].rangeCentres)
        QCOMPARE(centre, PlotRangeCenter());
    QCOMPARE(setRangeCount(list, 3, count), list);
}

void TestPlotChannelSettings::fillRangeIncrement_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("increment");
    QTest::addColumn<QList<double>>("values");

    QTest::newRow("0 to 100 by 10") << 0.0 << 100.0 << 10.0
                                    << QList<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    // The number of values is (end - start) / increment + 1 with the fraction dropped: 5 / 2 + 1 =
    // 3.5 gives three values, 0, 2 and 4.
    QTest::newRow("3.5 truncated") << 0.0 << 5.0 << 2.0 << QList<double>{0, 2, 4};
    QTest::newRow("descending") << 10.0 << 0.0 << -5.0 << QList<double>{10, 5, 0};
    QTest::newRow("increment 0") << 0.0 << 5.0 << 0.0 << QList<double>{};
    // A fill makes at most 62 values: 0 to 62 by 1 would be 63 and is refused as a whole, not cut
    // short.
    QTest::newRow("more than 62") << 0.0 << 62.0 << 1.0 << QList<double>{};
    // This list only carries the expected size; its 62 elements are zeros, which is why the test
    // skips comparing them.
    QTest::newRow("exactly 62") << 0.0 << 61.0 << 1.0 << QList<double>(62);
    // 0.5 / 1 + 1 = 1.5 drops to one value, and a fill needs at least two.
    QTest::newRow("one value") << 0.0 << 0.5 << 1.0 << QList<double>{};
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 5.0 << 1.0 << QList<double>{};
    // The quotient 1e300 / 1e-300 overflows a double to infinity, so the limit has to be checked
    // before the count becomes an int.
    QTest::newRow("beyond int") << 0.0 << 1e300 << 1e-300 << QList<double>{};
}

void TestPlotChannelSettings::fillRangeIncrement()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);
    QFETCH(QList<double>, values);

    const PlotChannelSettingsList list = channels({1});
    const PlotChannelSettingsList filled = PlotChannelSettingsEdits::fillRangeIncrement(list, 0, start, end, increment);
    // An empty expectation stands for a refused fill.
    if (values.isEmpty()) {
        QCOMPARE(filled, list);
        return;
    }
    QCOMPARE(filled[0].rangeCentres.size(), values.size());
    if (values.size() != 62)
        QCOMPARE(centreValues(filled[0]), values);
    for (const PlotRangeCenter &centre : filled[0].rangeCentres)
        QVERIFY(centre.visible);
}

void TestPlotChannelSettings::fillRangeInterpolate_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("filled");
    // Both ends are included, so 11 values from 0 to 100 are 100 / 10 = 10 apart. Counts from 2 to
    // 62 are accepted; outside that no centre is made.
    QTest::newRow("eleven") << 11 << true;
    QTest::newRow("two") << 2 << true;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("62") << 62 << true;
    QTest::newRow("63") << 63 << false;
}

void TestPlotChannelSettings::fillRangeInterpolate()
{
    QFETCH(int, count);
    QFETCH(bool, filled);
    const PlotChannelSettingsList list = channels({1});
    const PlotChannelSettingsList result = PlotChannelSettingsEdits::fillRangeInterpolate(list, 0, 0, 100, count);
    QCOMPARE(result[0].rangeCentres.size(), filled ? count : 0);
    if (count == 11)
        QCOMPARE(centreValues(result[0]), (QList<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

void TestPlotChannelSettings::rangeBoxes()
{
    PlotChannelSettingsList list = setRangeCount(channels({1, 2, 3}), 2, 5);
    // Starts as true so that the toggle has to write false for the missing box 5.
    bool visible = true;
    const PlotChannelSettingsList outOfRange = rangeBoxToggle(list, 2, 5, &visible);
    QVERIFY(!visible);
    QCOMPARE(outOfRange, list);

    list = rangeBoxToggle(list, 2, 1, &visible);
    QVERIFY(visible);
    QVERIFY(list[2].rangeCentres[1].visible);
    // The sweep sets further boxes to the toggled value; one already there is left alone.
    QVERIFY(rangeBoxSet(list, 2, 1, true).constData() == list.constData());
    list = rangeBoxSet(list, 2, 3, visible);
    QVERIFY(list[2].rangeCentres[3].visible);

    // Box 0 takes 7.5 and sorts to the end. The four left share one value: the hidden boxes 2 and
    // 4 come to indices 0 and 1, the visible boxes 1 and 3 to indices 2 and 3.
    list = setRangeValue(list, 2, 0, 7.5);
    QCOMPARE(list[2].rangeCentres.last().value, 7.5);
    // Equal values order hidden before visible.
    QVERIFY(!list[2].rangeCentres[0].visible);
    QVERIFY(list[2].rangeCentres[3].visible);
}

void TestPlotChannelSettings::settingByName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("double") << 0 << "minOverride" << QVariant(2.5) << true << QVariant(2.5);
    QTest::newRow("number as text") << 0 << "minOverride" << QVariant("-4") << true << QVariant(-4.0);
    // The refused write leaves the default, so the read still succeeds with 0; an unknown name or
    // a bad index reads as an invalid variant instead.
    QTest::newRow("text that is no number") << 0 << "minOverride" << QVariant("abc") << false << QVariant(0.0);
    QTest::newRow("enum from int") << 0 << "scalingMode" << QVariant(2) << true
                                   << QVariant::fromValue(PlotChannelSettings::ScaleFromDatabaseMinMax);
    QTest::newRow("channel id") << 0 << "channelID" << QVariant(0x81000000u) << true << QVariant(0x81000000u);
    QTest::newRow("colour") << 0 << "plotColor" << QVariant("#ffffff") << true << QVariant("#ffffff");
    QTest::newRow("not a property") << 0 << "nonsense" << QVariant(1) << false << QVariant();
    QTest::newRow("index past the end") << 1 << "minOverride" << QVariant(1.0) << false << QVariant();
}

void TestPlotChannelSettings::settingByName()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(bool, written);
    QFETCH(QVariant, readBack);

    const PlotChannelSettingsList list = channels({1});
    // Preset to the opposite of what is expected, so a call that never writes the flag fails the
    // test.
    bool ok = !written;
    const PlotChannelSettingsList edited = setChannelSetting(list, index, name, value, &ok);
    QCOMPARE(ok, written);
    if (!written)
        QCOMPARE(edited, list);
    const QVariant read = getChannelSetting(edited, index, name);
    QCOMPARE(read.isValid(), readBack.isValid());
    if (readBack.isValid()) {
        // The table's value is converted to the type the setting is read as, since variants of
        // different types could differ by type alone.
        QVariant expected = readBack;
        QVERIFY(expected.convert(read.metaType()));
        QCOMPARE(read, expected);
    }
}

QTEST_GUILESS_MAIN(TestPlotChannelSettings)
#include "tst_plotchannelsettings.moc"
