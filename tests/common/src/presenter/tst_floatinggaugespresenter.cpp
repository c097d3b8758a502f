/*
 * Checks a presenter that keeps floating gauges as a list of variant maps, assigns their ids and
 * stores them as JSON text. Each test builds its own presenter, changes it through the public
 * calls and reads the result back from gauges(). Two signals are told apart throughout:
 * gaugesChanged goes with a list that now differs, gaugesModified with an edit made through add,
 * clone, remove or set. Loading from JSON may cause the first but not the second. The remaining
 * tests cover defaults, the choice of the next id, the round trip through text and values that
 * come from a script engine.
 */
#include "floatinggaugespresenter.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using Operation = std::function<void(FloatingGaugesPresenter &)>;
// Lets a std::function be a QTest column type, so a data row can carry the call it checks and not
// just input values.
Q_DECLARE_METATYPE(Operation)

namespace {

// Takes a position in the list, not an id: gauge(p, 1) is the second gauge, whatever id it has.
// The index must be in range, because QList::at() does not accept others.
QVariantMap gauge(const FloatingGaugesPresenter &p, int index)
{
    return p.gauges().at(index).toMap();
}

// Gives the ids in list order, so a comparison also notices gauges that swapped places. A gauge
// without an id shows up as 0.
QList<int> ids(const FloatingGaugesPresenter &p)
{
    QList<int> result;
    for (const QVariant &g : p.gauges())
        result.append(g.toMap().value("id").toInt());
    return result;
}

} // namespace

class TestFloatingGaugesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void newGaugesTakeDefaultsAndPlaces();
    void operationsAndSignals_data();
    void operationsAndSignals();
    void cloneCopiesAllButPlaceAndLock();
    void fromJsonFillsAndSetsNextId_data();
    void fromJsonFillsAndSetsNextId();
    void storedFormRoundTrips();
    void scriptValuesAreStoredPlain();
};

void TestFloatingGaugesPresenter::newGaugesTakeDefaultsAndPlaces()
{
    FloatingGaugesPresenter p;
    QCOMPARE(p.addGauge(), 1);
    QCOMPARE(p.addGauge(), 2);
    QCOMPARE(p.addGauge(), 3);
    const QVariantMap first = gauge(p, 0);
    // The whole map is compared, so a key added to or dropped from the defaults fails here.
    // Numbers may be written as int because QVariant compares int and double by value.
    const QVariantMap expected{{"id", 1}, {"channelId", 0}, {"secondaryChannelId", 0}, {"label", ""},
                               {"minValue", 0}, {"maxValue", 100}, {"x", 100}, {"y", 100}, {"gaugeWidth", 260},
                               {"gaugeHeight", 44}, {"gaugeOpacity", 0.9}, {"locked", false}, {"gaugeType", "bar"},
                               {"barDirection", "ltr"}, {"startAngle", -135}, {"endAngle", 135},
                               {"steeringInvert", false}, {"steeringOffset", 0}, {"forceNormalize", 1},
                               {"forceInvertHorizontal", false}, {"forceInvertVertical", false}, {"unitsId", 0},
                               {"colorBands", FloatingGaugesPresenter::defaultColorBands()}};
    QCOMPARE(first, expected);
    // The expected map above takes its bands from the presenter itself and would follow a change
    // of them. This literal band is what pins a default value down.
    QCOMPARE(first.value("colorBands").toList().at(1).toMap(),
             (QVariantMap{{"threshold", 60}, {"color", "#ffb300"}}));
    // Each new gauge is shifted by 10 across and 50 down for every gauge already there: with one
    // present, 100 + 10 = 110 and 100 + 50 = 150.
    QCOMPARE(gauge(p, 1).value("x").toDouble(), 110.0);
    QCOMPARE(gauge(p, 1).value("y").toDouble(), 150.0);
    QCOMPARE(gauge(p, 2).value("x").toDouble(), 120.0);
    QCOMPARE(gauge(p, 2).value("y").toDouble(), 200.0);
    // Removal never gives an id out again; the place counts the gauges that remain.
    p.removeGauge(2);
    QCOMPARE(p.addGauge(), 4);
    // Two gauges remain at the time of the addition, so x is 100 + 2 * 10 = 120 and y is 100 + 2 *
    // 50 = 200. That is the same place gauge 3 already has.
    QCOMPARE(gauge(p, 2).value("x").toDouble(), 120.0);
    QCOMPARE(gauge(p, 2).value("y").toDouble(), 200.0);
}

// Each row runs against a presenter that holds gauges 1, 2 and 3. The two flags are separate
// columns because they vary independently: an edit that stores an equal value is modified but not
// changed, a load of another list is changed but not modified.
void TestFloatingGaugesPresenter::operationsAndSignals_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<int>>("idsAfter");

    const QList<int> all{1, 2, 3};
    // A QCOMPARE that fails inside a lambda records the failure but returns from the lambda alone;
    // the checks after operation(p) still run. Ids 1 to 3 are taken, so 4 is the next one.
    QTest::newRow("add") << Operation([](auto &p) { QCOMPARE(p.addGauge(), 4); }) << true << true
                         << QList<int>{1, 2, 3, 4};
    QTest::newRow("clone") << Operation([](auto &p) { QCOMPARE(p.cloneGauge(2), 4); }) << true << true
                           << QList<int>{1, 2, 3, 4};
    // An id that is not in the list gives -1 and uses up nothing: no gauge appears and neither
    // signal is sent.
    QTest::newRow("clone unknown") << Operation([](auto &p) { QCOMPARE(p.cloneGauge(9), -1); }) << false << false
                                   << all;
    QTest::newRow("remove") << Operation([](auto &p) { p.removeGauge(2); }) << true << true << QList<int>{1, 3};
    QTest::newRow("remove unknown") << Operation([](auto &p) { p.removeGauge(0); }) << false << false << all;
    QTest::newRow("set key") << Operation([](auto &p) { p.setGaugeProperty(3, "label", "Oil"); }) << true << true
                             << all;
    // Writing the value a gauge already has still counts as an edit, so gaugesModified comes
    // alone.
    QTest::newRow("set same value") << Operation([](auto &p) { p.setGaugeProperty(1, "gaugeOpacity", 0.9); })
                                    << false << true << all;
    // An int 0 over an equal number must not count as a change of the list merely because the
    // number type differs.
    QTest::newRow("set int for equal double") << Operation([](auto &p) { p.setGaugeProperty(1, "minValue", 0); })
                                              << false << true << all;
    // Unlike an equal value, an unknown id is no edit at all, so even gaugesModified stays away.
    QTest::newRow("set unknown id") << Operation([](auto &p) { p.setGaugeProperty(7, "label", "x"); }) << false
                                    << false << all;
    QTest::newRow("set several") << Operation([](auto &p) {
        // Both keys go in with one call, and the test expects one signal of each kind, not one per
        // key. Position 1 holds the gauge with id 2.
        p.setGaugeProperties(2, {{"x", 5}, {"y", 6}});
        QCOMPARE(gauge(p, 1).value("x").toInt(), 5);
    }) << true << true << all;
    // With a known id, even an empty map is reported as an edit. The row below shows that the id
    // decides this, not the content of the map.
    QTest::newRow("set empty map") << Operation([](auto &p) { p.setGaugeProperties(2, {}); }) << false << true
                                   << all;
    QTest::newRow("set several unknown id") << Operation([](auto &p) { p.setGaugeProperties(8, {{"x", 1}}); })
                                            << false << false << all;
    // An empty array is valid input and clears the list, in contrast to the object, number, broken
    // text and empty text further down, which leave the three gauges in place.
    QTest::newRow("from empty array") << Operation([](auto &p) { p.fromJsonString("[]"); }) << true << false
                                      << QList<int>{};
    // Loading what was just written gives an equal list, so gaugesChanged is held back as well.
    QTest::newRow("from same gauges") << Operation([](auto &p) { p.fromJsonString(p.toJsonString()); }) << false
                                      << false << all;
    QTest::newRow("from object") << Operation([](auto &p) { p.fromJsonString(R"({"id":1})"); }) << false << false
                                 << all;
    QTest::newRow("from number") << Operation([](auto &p) { p.fromJsonString("5"); }) << false << false << all;
    QTest::newRow("from non-JSON") << Operation([](auto &p) { p.fromJsonString("[{\"id\":"); }) << false << false
                                   << all;
    QTest::newRow("from empty text") << Operation([](auto &p) { p.fromJsonString(""); }) << false << false << all;
    QTest::newRow("to JSON") << Operation([](auto &p) { p.toJson(); }) << false << false << all;
}

void TestFloatingGaugesPresenter::operationsAndSignals()
{
    QFETCH(Operation, operation);
    QFETCH(bool, changed);
    QFETCH(bool, modified);
    QFETCH(QList<int>, idsAfter);

    FloatingGaugesPresenter p;
    for (int i = 0; i < 3; ++i)
        p.addGauge();
    // The connections are made after the three additions, so the log holds nothing but the signals
    // of the operation under test.
    QStringList order;
    QVariantList carried;
    connect(&p, &FloatingGaugesPresenter::gaugesChanged, this, [&](const QVariantList &list) {
        order << "changed";
        carried = list;
    });
    // A receiver of the edit already finds the new list published.
    connect(&p, &FloatingGaugesPresenter::gaugesModified, this, [&] {
        order << "modified";
        // Checked inside the slot, while the signal is being delivered: publishing the list after
        // gaugesModified would pass the final check but fail here.
        QCOMPARE(ids(p), idsAfter);
    });
    operation(p);
    QStringList expected;
    if (changed)
        expected << "changed";
    if (modified)
        expected << "modified";
    // Comparing the whole log fixes the order, changed before modified, and also catches a signal
    // that is sent twice.
    QCOMPARE(order, expected);
    QCOMPARE(ids(p), idsAfter);
    if (changed)
        QCOMPARE(carried, p.gauges());
}

void TestFloatingGaugesPresenter::cloneCopiesAllButPlaceAndLock()
{
    FloatingGaugesPresenter p;
    const int id = p.addGauge();
    // A single band unlike the defaults shows that the clone takes over the bands of its source
    // and is not given fresh ones.
    const QVariantList bands{QVariantMap{{"threshold", 5}, {"color", "#123456"}}};
    p.setGaugeProperties(id, {{"locked", true}, {"label", "Boost"}, {"channelId", 44}, {"colorBands", bands}});
    const int copy = p.cloneGauge(id);
    QCOMPARE(copy, 2);
    QVariantMap clone = gauge(p, 1);
    // A clone is placed 50 right of and 50 below its source: 100 + 50 = 150 on both axes. It does
    // not use the step of 10 and 50 that addGauge() applies.
    QCOMPARE(clone.value("x").toDouble(), 150.0);
    QCOMPARE(clone.value("y").toDouble(), 150.0);
    QCOMPARE(clone.value("locked"), QVariant(false));
    QCOMPARE(clone.value("id").toInt(), 2);
    QVariantMap source = gauge(p, 0);
    // These four keys are meant to differ. With them removed from both maps, everything else has
    // to match, including keys added later.
    for (const char *key : {"x", "y", "locked", "id"}) {
        clone.remove(key);
        source.remove(key);
    }
    QCOMPARE(clone, source);
    // A copy of a gauge without a place starts from 0; of two gauges sharing an id the first is meant.
    p.fromJsonString(R"([{"id":3,"label":"a"},{"id":3,"label":"b"}])");
    // The highest loaded id is 3, so the clone gets 4. It is appended at position 2, behind the
    // two gauges that share id 3.
    QCOMPARE(p.cloneGauge(3), 4);
    QCOMPARE(gauge(p, 2).value("label").toString(), QString("a"));
    QCOMPARE(gauge(p, 2).value("x").toDouble(), 50.0);
    // Only the first match goes, and "b" moves up to position 0. If both went, the clone labelled
    // "a" would be there instead.
    p.removeGauge(3);
    QCOMPARE(gauge(p, 0).value("label").toString(), QString("b"));
}

// The next id is one above the highest id loaded, and at least 1. For example, 5 and 2 lead to 6,
// while ids that are missing, zero or negative lead to 1.
void TestFloatingGaugesPresenter::fromJsonFillsAndSetsNextId_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("nextId");

    QTest::newRow("ids 5 and 2") << R"([{"id":5},{"id":2}])" << 2 << 6;
    QTest::newRow("no ids, zero, negative") << R"([{},{"id":0},{"id":-3}])" << 3 << 1;
    // Of five elements just the object becomes a gauge. The others are dropped without the load
    // being refused.
    QTest::newRow("non-objects skipped") << R"([1,"two",null,[3],{"id":7}])" << 1 << 8;
    // An id given as text counts by its number: "12" makes the next id 13.
    QTest::newRow("text id") << R"([{"id":"12"}])" << 1 << 13;
}

void TestFloatingGaugesPresenter::fromJsonFillsAndSetsNextId()
{
    QFETCH(QString, json);
    QFETCH(int, count);
    QFETCH(int, nextId);

    FloatingGaugesPresenter p;
    // Two gauges beforehand would make the next id 3. The row that expects 1 therefore proves that
    // a load restarts the count and does not continue it.
    p.addGauge();
    p.addGauge();
    QSignalSpy modified(&p, &FloatingGaugesPresenter::gaugesModified);
    p.fromJsonString(json);
    QCOMPARE(modified.size(), 0);
    QCOMPARE(p.gauges().size(), count);
    QCOMPARE(p.addGauge(), nextId);
}

void TestFloatingGaugesPresenter::storedFormRoundTrips()
{
    FloatingGaugesPresenter p;
    // An empty type and an empty band list are treated like missing keys and get the defaults,
    // whereas the given direction is kept.
    p.fromJsonString(R"([{"id":7,"gaugeType":"","colorBands":[],"barDirection":"rtl"}])");
    const QVariantMap loaded = gauge(p, 0);
    QCOMPARE(loaded.value("gaugeType").toString(), QString("bar"));
    QCOMPARE(loaded.value("barDirection").toString(), QString("rtl"));
    QCOMPARE(loaded.value("colorBands").toList(), FloatingGaugesPresenter::defaultColorBands());
    QCOMPARE(loaded.value("secondaryChannelId").toInt(), 0);
    QCOMPARE(loaded.value("startAngle").toDouble(), -135.0);
    QCOMPARE(loaded.value("forceNormalize").toDouble(), 1.0);
    // A load fills in only some keys. Place, size, label, unit and lock stay absent, so code that
    // reads a loaded gauge must cope without them.
    for (const char *absent : {"x", "y", "gaugeWidth", "label", "unitsId", "locked"})
        QVERIFY2(!loaded.contains(absent), absent);
    QCOMPARE(p.addGauge(), 8);

    p.setGaugeProperty(7, "myKey", QVariantList{1.5, "t", true});
    p.setGaugeProperty(8, "label", QString::fromUtf8("Öl °C"));
    const QString text = p.toJsonString();
    // The stored form is compact JSON on a single line.
    QVERIFY(!text.contains('\n'));
    // Keys appear in alphabetical order, bands as objects with "color" and "threshold".
    QVERIFY(text.startsWith(R"([{"barDirection":"rtl","colorBands":[{"color":"#00f06a","threshold":0},)"));
    const QVariantList before = p.gauges();
    FloatingGaugesPresenter again;
    again.fromJsonString(text);
    // Gauge 7 still lacks its place and label here, so the second load must neither add keys nor
    // lose any, the unknown "myKey" included.
    QCOMPARE(again.gauges(), before);
    QCOMPARE(again.toJson(), p.toJson());
    QCOMPARE(gauge(again, 0).value("myKey").toList().at(0).toDouble(), 1.5);
}

// A script value arrives as a QJSValue wrapped in a QVariant. The presenter has to turn it into
// plain lists and maps at every depth, through both setters.
void TestFloatingGaugesPresenter::scriptValuesAreStoredPlain()
{
    QJSEngine engine;
    FloatingGaugesPresenter p;
    const int id = p.addGauge();
    const QJSValue bands = engine.evaluate(R"([{"threshold": 10, "color": "#010203"}, {"threshold": 20.5}])");
    p.setGaugeProperty(id, "colorBands", QVariant::fromValue(bands));
    // The inner parentheses belong to the script: without them the engine would read the opening
    // brace as a block and not as an object.
    p.setGaugeProperties(id, {{"nested", QVariant::fromValue(engine.evaluate(R"(({"a": [1, {"b": 2}]}))"))}});
    const QVariantList stored = gauge(p, 0).value("colorBands").toList();
    QCOMPARE(stored.size(), 2);
    // The exact type is compared because toMap() alone would not show whether the element is
    // stored as a plain map.
    QCOMPARE(stored.at(0).metaType(), QMetaType::fromType<QVariantMap>());
    QCOMPARE(stored.at(0).toMap().value("color").toString(), QString("#010203"));
    const QVariant nested = gauge(p, 0).value("nested").toMap().value("a").toList().at(1);
    QCOMPARE(nested.metaType(), QMetaType::fromType<QVariantMap>());
    const QJsonArray json = p.toJson().at(0)["colorBands"].toArray();
    // The second band was given without a colour and is stored that way; defaults are not filled
    // into single bands.
    QCOMPARE(json.at(1).toObject(), (QJsonObject{{"threshold", 20.5}}));
}

// Runs with a QCoreApplication only, as nothing here needs a GUI. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFloatingGaugesPresenter)
#include "tst_floatinggaugespresenter.moc"
