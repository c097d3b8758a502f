/*
 * Checks a plot configuration made of three axes, three series lists and a few plain values, which
 * is saved as JSON text and loaded back. Text that is not a JSON object changes nothing, while
 * inside an object each part is applied if it fits and skipped if it does not. Edits to an axis or
 * through a list's setData() travel up to the configuration's updated signal, and the tests count
 * that signal exactly. Setters called directly on a series entry emit the entry's own signal
 * without reaching the configuration.
 */
#include "plotconfig.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Text that is not a JSON object gives an empty object, so lookups in it find nothing.
QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A y-series array of count elements, each holding only a channel id (100 + position).
QString ySeriesIdsOnly(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{"seriesId", 100 + i}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"ySeries", array}}).toJson());
}

// Reads as many entries as the list has rows, so comparing the result checks the length as well as
// the ids.
QList<uint> ySeriesIds(const PlotConfig &config)
{
    QList<uint> ids;
    for (int i = 0; i < config.ySeries()->rowCount(); ++i)
        ids.append(config.getYSeriesConfig(i)->seriesId());
    return ids;
}

} // namespace

class TestPlotConfig : public QObject
{
    Q_OBJECT

private slots:
    void freshConfigurationSavesDefaults();
    void loadRejectsWhatIsNotAnObject_data();
    void loadRejectsWhatIsNotAnObject();
    void loadAppliesWhatFits_data();
    void loadAppliesWhatFits();
    void saveAndLoadReproduceEveryProperty();
    void settersFollowTheConvention();
    void seriesAccessorsStayInsideTheLists();
    void setDataWritesThroughTheEntry();
    void replacedAxesKeepForwardingReplacedListsDoNot();
};

void TestPlotConfig::freshConfigurationSavesDefaults()
{
    PlotConfig config;
    // The title is not part of the saved text. The seven members counted below are three axes,
    // three series lists and the scale flag.
    config.set_title(QStringLiteral("Not saved"));
    const QJsonObject json = parsed(config.save());
    QVERIFY(!json.contains("title"));
    QCOMPARE(json.size(), 7);
    for (const char *axis : {"xAxis", "yAxis", "zAxis"}) {
        const QJsonObject expected{
            {"majorDivisions", 10}, {"minorDivisions", 5}, {"isVisible", true}, {"additionalScaleVisible", true}};
        QCOMPARE(json.value(axis).toObject(), expected);
    }
    QCOMPARE(json.value("xSeries").toArray().size(), 1);
    QCOMPARE(json.value("ySeries").toArray().size(), 8);
    // Checked first because toArray() on a missing member would also give an empty array.
    QVERIFY(json.value("zSeries").isArray());
    QVERIFY(json.value("zSeries").toArray().isEmpty());
    // Compared as a QJsonValue, since toBool() would return false for a missing member too.
    QCOMPARE(json.value("scaleAllYSeriesOffFirstChannel"), QJsonValue(false));

    const QJsonObject x = json.value("xSeries").toArray().at(0).toObject();
    QCOMPARE(x.value("tag").toString(), QStringLiteral("xSeries"));
    const QStringList keys{"seriesId",
                           "overrideChannelManager",
                           "nameOverride",
                           "unitsOverride",
                           "decPlaces",
                           "tag",
                           "displayColor",
                           "displayMin",
                           "displayMax",
                           "warningMin",
                           "warningMax",
                           "referenceLineMin",
                           "referenceLineMax",
                           "referenceLineMinVisible",
                           "referenceLineMaxVisible",
                           "additionalScaleVisible",
                           "additionalScaleMultiplier",
                           "additionalScaleName",
                           "additionalScaleUnits"};
    // QJsonObject returns its keys sorted, so the expected names are sorted as well. The lists
    // must match exactly, so a property added to or dropped from the saved entry fails here.
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    QCOMPARE(x.keys(), sortedKeys);
    for (const QJsonValue &value : json.value("ySeries").toArray()) {
        const QJsonObject y = value.toObject();
        QCOMPARE(y.value("tag").toString(), QStringLiteral("ySeries"));
        QCOMPARE(y.value("seriesId").toDouble(), 0.0);
        QCOMPARE(y.value("decPlaces").toDouble(), 3.0);
        QCOMPARE(y.value("displayMax").toDouble(), 100.0);
        QCOMPARE(y.value("referenceLineMax").toDouble(), 100.0);
        QCOMPARE(y.value("overrideChannelManager"), QJsonValue(false));
        QCOMPARE(y.value("nameOverride"), QJsonValue(QString()));
    }
}

void TestPlotConfig::loadRejectsWhatIsNotAnObject_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // The array wraps an object that would set the flag, so a loader that looked inside it would
    // change the configuration.
    QTest::newRow("array") << QStringLiteral("[{\"scaleAllYSeriesOffFirstChannel\": true}]");
    QTest::newRow("number") << QStringLiteral("42");
    // The inner brace is closed but the outer one is not. The part that can still be read must not
    // be applied.
    QTest::newRow("truncated object") << QStringLiteral("{\"xAxis\": {\"majorDivisions\": 3}");
    QTest::newRow("not json") << QStringLiteral("xAxis = 3");
}

void TestPlotConfig::loadRejectsWhatIsNotAnObject()
{
    QFETCH(QString, text);
    PlotConfig config;
    // A successful load without zSeries empties this list, so two entries show that a rejected
    // load does not get that far.
    config.zSeries()->resize(2, &config);
    const QString before = config.save();
    QSignalSpy updated(&config, &PlotConfig::updated);
    QSignalSpy zReset(config.zSeries(), &QAbstractItemModel::modelReset);
    QVERIFY(!config.load(text));
    QCOMPARE(updated.count(), 0);
    QCOMPARE(zReset.count(), 0);
    // Comparing the saved text before and after covers every stored property at once.
    QCOMPARE(config.save(), before);
}

void TestPlotConfig::loadAppliesWhatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<uint>("xMajor");
    QTest::addColumn<bool>("xVisible");
    QTest::addColumn<QList<uint>>("yIds");
    QTest::addColumn<uint>("y0DecPlaces");
    QTest::addColumn<int>("zCount");
    QTest::addColumn<int>("updatedCount");

    // The configuration starts with x major 4, y ids 1..8, y 0 with 2 decimals and two z entries.
    const QList<uint> kept{1, 2, 3, 4, 5, 6, 7, 8};
    const QList<uint> loaded{100, 101, 102, 103, 104, 105, 106, 107};
    // An empty object is a valid document: the two z entries go, the rest stays, and updated is
    // emitted once for the load.
    QTest::newRow("empty object") << "{}" << false << 4u << true << kept << 2u << 0 << 1;
    // The flag goes back from true to false, which adds one signal to the one for the load.
    QTest::newRow("empty object clears the flag") << "{}" << true << 4u << true << kept << 2u << 0 << 2;
    // Seven elements do not match the eight y entries, so the whole array is ignored and the ids
    // stay 1 to 8.
    QTest::newRow("seven y series are ignored") << ySeriesIdsOnly(7) << false << 4u << true << kept << 2u << 0 << 1;
    // With eight elements the ids become 100 to 107, and y 0 keeps its 2 decimals because the
    // elements name only seriesId. All eight ids change, yet updated comes only once, for the
    // load.
    QTest::newRow("eight y series with ids only") << ySeriesIdsOnly(8) << false << 4u << true << loaded << 2u << 0 << 1;
    // Two axis members change and each is forwarded as updated, so with the one for the load the
    // count is 3. The unknown member is skipped.
    QTest::newRow("axis members applied") << R"({"xAxis": {"majorDivisions": 7, "isVisible": false, "unknown": 1}})"
                                          << false << 7u << false << kept << 2u << 0 << 3;
    // An array in place of the axis changes nothing. A number in place of the z list counts as no
    // list and leaves it empty.
    QTest::newRow("axis not an object") << R"({"xAxis": [7], "zSeries": 3})" << false << 4u << true << kept << 2u << 0
                                        << 1;
    // The array has the right length of eight, but none of its elements holds a usable value, so
    // the ids and the 2 decimals stay.
    QTest::newRow("values of the wrong kind") << R"({"xAxis": {"majorDivisions": {"n": 7}, "isVisible": null},
               "ySeries": [{"decPlaces": [1]}, 2, {}, {}, {}, {}, {}, {}]})"
                                              << false << 4u << true << kept << 2u << 0 << 1;
    // The x list has one entry, so an array of two does not fit. The z list has no fixed length
    // and takes that of the array, going from 2 entries to 3.
    QTest::newRow("two x series are ignored, z series applied")
        << R"({"xSeries": [{"seriesId": 9}, {"seriesId": 10}], "zSeries": [{"seriesId": 1}, {}, {}]})" << false << 4u
        << true << kept << 2u << 3 << 1;
}

void TestPlotConfig::loadAppliesWhatFits()
{
    QFETCH(QString, text);
    QFETCH(bool, flagBefore);
    PlotConfig config;
    // These values differ from the defaults (4 instead of 10 divisions, 2 instead of 3 decimals),
    // so a load that fell back to the defaults would show.
    config.xAxis()->set_majorDivisions(4);
    for (int i = 0; i < 8; ++i)
        config.getYSeriesConfig(i)->set_seriesId(uint(i + 1));
    config.getYSeriesConfig(0)->set_decPlaces(2);
    config.zSeries()->resize(2, &config);
    config.set_scaleAllYSeriesOffFirstChannel(flagBefore);
    config.getXSeriesConfig(0)->set_nameOverride(QStringLiteral("Speed"));

    // Created after the set-up, so only the signals from load() are counted.
    QSignalSpy updated(&config, &PlotConfig::updated);
    QVERIFY(config.load(text));
    QTEST(config.xAxis()->majorDivisions(), "xMajor");
    QTEST(config.xAxis()->isVisible(), "xVisible");
    QTEST(ySeriesIds(config), "yIds");
    QTEST(config.getYSeriesConfig(0)->decPlaces(), "y0DecPlaces");
    QTEST(config.zSeries()->rowCount(), "zCount");
    // QTEST needs the exact type of the data column, and count() does not return an int.
    QTEST(int(updated.count()), "updatedCount");
    // None of the documents names the flag, so load() must set it to false even when it was true
    // before.
    QVERIFY(!config.scaleAllYSeriesOffFirstChannel());
    // Entries that stay keep every property the document does not name.
    QCOMPARE(config.getXSeriesConfig(0)->nameOverride(), QStringLiteral("Speed"));
    QCOMPARE(config.getYSeriesConfig(7)->tag(), QStringLiteral("ySeries"));
}

// Gives nearly every stored property a value other than its default, since a property that got
// lost would otherwise look the same after loading.
void TestPlotConfig::saveAndLoadReproduceEveryProperty()
{
    PlotConfig source;
    source.yAxis()->set_minorDivisions(2);
    source.zAxis()->set_isVisible(false);
    source.xAxis()->set_additionalScaleVisible(false);
    source.set_scaleAllYSeriesOffFirstChannel(true);
    source.zSeries()->resize(2, &source);
    PlotSeriesConfig *x = source.getXSeriesConfig(0);
    x->set_seriesId(0x10004);
    x->set_overrideChannelManager(true);
    // The non-ASCII letter checks that the text encoding survives the trip.
    x->set_nameOverride(QStringLiteral("Drehzahl \u00fc"));
    x->set_unitsOverride(QStringLiteral("rpm"));
    x->set_decPlaces(1);
    x->set_displayColor(QStringLiteral("#ff8800"));
    x->set_displayMin(-2.5);
    x->set_displayMax(8000.125);
    x->set_warningMin(1);
    x->set_warningMax(7000);
    // 0.1 has no exact binary form, unlike -2.5 or 8000.125, so it comes back equal only if it is
    // written with enough digits.
    x->set_referenceLineMin(0.1);
    x->set_referenceLineMax(1e9);
    x->set_referenceLineMinVisible(true);
    x->set_referenceLineMaxVisible(true);
    x->set_additionalScaleVisible(true);
    x->set_additionalScaleMultiplier(0.621371);
    x->set_additionalScaleName(QStringLiteral("Speed"));
    x->set_additionalScaleUnits(QStringLiteral("mph"));
    // The largest unsigned 32-bit value must not turn negative or stop at the limit of int.
    source.getYSeriesConfig(5)->set_seriesId(4294967295u);
    source.zSeries()->rowAt(1)->set_tag(QStringLiteral("zSeries"));

    PlotConfig target;
    QVERIFY(target.load(source.save()));
    // Equal text covers all stored properties. The direct checks below would still catch a value
    // that save() drops from both sides alike.
    QCOMPARE(target.save(), source.save());
    QCOMPARE(target.getXSeriesConfig(0)->additionalScaleMultiplier(), 0.621371);
    QCOMPARE(target.getYSeriesConfig(5)->seriesId(), 4294967295u);
    QCOMPARE(target.zSeries()->rowAt(1)->tag(), QStringLiteral("zSeries"));
    // The target had no z entries, so load() created these, and as children of the configuration
    // they are deleted with it.
    QCOMPARE(target.zSeries()->rowAt(1)->parent(), &target);
}

void TestPlotConfig::settersFollowTheConvention()
{
    PlotConfig config;
    PlotAxisConfig *axis = config.xAxis();
    QSignalSpy updated(&config, &PlotConfig::updated);
    QSignalSpy axisUpdated(axis, &PlotAxisConfig::updated);
    QSignalSpy major(axis, &PlotAxisConfig::majorDivisionsChanged);
    QSignalSpy additional(axis, &PlotAxisConfig::additionalScaleVisibleChanged);

    // 10 is the default, so nothing changes: the setter returns false and emits nothing.
    QVERIFY(!axis->set_majorDivisions(10));
    QCOMPARE(major.count(), 0);
    // This property has its own change signal but raises updated on neither the axis nor the
    // configuration, unlike minorDivisions below.
    QVERIFY(axis->set_additionalScaleVisible(false));
    QCOMPARE(additional.count(), 1);
    QCOMPARE(additional.at(0).at(0), QVariant(false));
    QCOMPARE(axisUpdated.count(), 0);
    QCOMPARE(updated.count(), 0);

    // Through the property system too; a change reaches the configuration through the axis.
    QVERIFY(axis->setProperty("minorDivisions", 2));
    QCOMPARE(axis->minorDivisions(), 2u);
    QCOMPARE(updated.count(), 1);

    // Floating values compare exactly, so a NaN is a change every time.
    PlotSeriesConfig *entry = config.getYSeriesConfig(0);
    QSignalSpy displayMin(entry, &PlotSeriesConfig::displayMinChanged);
    QVERIFY(entry->set_displayMin(std::nan("")));
    QVERIFY(entry->set_displayMin(std::nan("")));
    // 100 is already the value, so this setter returns false.
    QVERIFY(!entry->set_displayMax(100));
    QCOMPARE(displayMin.count(), 2);

    QSignalSpy title(&config, &PlotConfig::titleChanged);
    QVERIFY(config.set_title(QStringLiteral("Boost")));
    QCOMPARE(title.count(), 1);
    QVERIFY(config.set_scaleAllYSeriesOffFirstChannel(true));
    config.notifyPlotsOfChange();
    // The three signals come from minorDivisions, the flag and notifyPlotsOfChange(). The title
    // and the setters called on the series entry add none.
    QCOMPARE(updated.count(), 3);
}

void TestPlotConfig::seriesAccessorsStayInsideTheLists()
{
    PlotConfig config;
    QVERIFY(config.getXSeriesConfig(0));
    // A row past the end or below zero gives null, so callers have to check the result.
    QVERIFY(!config.getXSeriesConfig(1));
    QVERIFY(!config.getXSeriesConfig(-1));
    QCOMPARE(config.getYSeriesConfig(7), config.ySeries()->rowAt(7));
    QVERIFY(!config.getYSeriesConfig(8));
    QCOMPARE(config.getYSeriesConfig(7)->parent(), &config);
}

void TestPlotConfig::setDataWritesThroughTheEntry()
{
    PlotConfig config;
    PlotSeriesConfigs *list = config.ySeries();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex row = list->index(2, 0);
    PlotSeriesConfig *entry = config.getYSeriesConfig(2);
    QSignalSpy decPlaces(entry, &PlotSeriesConfig::decPlacesChanged);
    QSignalSpy dataChanged(list, &QAbstractItemModel::dataChanged);
    QSignalSpy updated(&config, &PlotConfig::updated);

    // Roles are numbered from 256 in property order: decPlaces is the fifth property and gets 260,
    // and the nineteenth and last gets 274. 255 and 275 lie just outside and give no value.
    QCOMPARE(list->roleNames().value(260), QByteArray("decPlaces"));
    QCOMPARE(list->roleNames().value(274), QByteArray("additionalScaleUnits"));
    QCOMPARE(list->data(row, 261), QVariant(QStringLiteral("ySeries")));
    QVERIFY(!list->data(row, 255).isValid());
    QVERIFY(!list->data(row, 275).isValid());
    QVERIFY(list->flags(row).testFlag(Qt::ItemIsEditable));

    QVERIFY(list->setData(row, 5, 260));
    QCOMPARE(entry->decPlaces(), 5u);
    QCOMPARE(decPlaces.count(), 1);
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(dataChanged.at(0).at(0).value<QModelIndex>(), row);
    // An empty role list tells views that any role of the row may have changed.
    QCOMPARE(dataChanged.at(0).at(2).value<QList<int>>(), QList<int>());
    QCOMPARE(updated.count(), 1);

    // The same value again: the entry stays silent, but the list still emits dataChanged and the
    // configuration updated. setData() thus announces each accepted write, not only a change.
    QVERIFY(list->setData(row, 5, 260));
    QCOMPARE(decPlaces.count(), 1);
    QCOMPARE(dataChanged.count(), 2);
    QCOMPARE(updated.count(), 2);

    QVERIFY(!list->setData(row, 5, 255));
    // The list has rows 0 to 7, so index(8, 0) is invalid. Both refused writes leave the updated
    // count alone.
    QVERIFY(!list->setData(list->index(8, 0), 5, 260));
    QCOMPARE(updated.count(), 2);

    // The value comes before the role name in this call.
    list->setRowRoleData(1, QStringLiteral("red"), QStringLiteral("displayColor"));
    QCOMPARE(config.getYSeriesConfig(1)->displayColor(), QStringLiteral("red"));
    QCOMPARE(list->getRowRoleData(1, QStringLiteral("displayColor")), QVariant(QStringLiteral("red")));
    QCOMPARE(updated.count(), 3);
}

void TestPlotConfig::replacedAxesKeepForwardingReplacedListsDoNot()
{
    PlotConfig config;
    PlotAxisConfig *first = config.xAxis();
    // This axis and the list below live on the stack, so the configuration must use them without
    // becoming their owner. The parent check further down confirms this for the axis.
    PlotAxisConfig second;
    PlotSeriesConfigs otherList;
    otherList.resize(1, &otherList);
    QVERIFY(config.set_xAxis(&second));
    QVERIFY(!config.set_xAxis(&second));
    QVERIFY(config.set_xSeries(&otherList));
    QCOMPARE(second.parent(), nullptr);

    QSignalSpy updated(&config, &PlotConfig::updated);
    second.set_majorDivisions(3);
    QCOMPARE(updated.count(), 1);
    // The first axis was replaced but is still connected, so its change counts as well.
    first->set_majorDivisions(3);
    QCOMPARE(updated.count(), 2);
    // The edit is accepted, but a list set from outside is not connected, so the count stays at 2.
    QVERIFY(otherList.setData(otherList.index(0, 0), 9, 256));
    QCOMPARE(updated.count(), 2);
    QCOMPARE(config.getXSeriesConfig(0), otherList.rowAt(0));
    // The stack objects are destroyed before the configuration, so they are taken out of it first.
    config.set_xAxis(first);
    config.set_xSeries(nullptr);
}

QTEST_GUILESS_MAIN(TestPlotConfig)
#include "tst_plotconfig.moc"
