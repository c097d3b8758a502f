/*
 * Feeds batches of channel values into a model that publishes them as a property map, one key per
 * channel id, and reads them back from C++ and through a QML binding. The map object stays the
 * same for the model's life in these tests; updates change its entries, so pointers and bindings
 * to it keep working.
 */
#include "realtimechannelvaluesmodel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

class TestRealtimeChannelValuesModel : public QObject
{
    Q_OBJECT

private slots:
    void batches();
    void qmlBindingFollows();
};

void TestRealtimeChannelValuesModel::batches()
{
    RealtimeChannelValuesModel model;
    QQmlPropertyMap *map = model.channelValues();
    QSignalSpy changed(&model, &RealtimeChannelValuesModel::channelValuesChanged);

    // Id 7 comes twice in one batch, and the batch still gives a single signal.
    model.updateChannelValues(0, {{KavoriId(16777360), 42}, {KavoriId(7), 1}, {KavoriId(7), 2.5}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QQmlPropertyMap *>(), map);
    QCOMPARE(map->value(QStringLiteral("id16777360")), QVariant(42));
    QCOMPARE(map->value(QStringLiteral("id7")), QVariant(2.5)); // the later value of one batch
    // The id is written as unsigned; as a signed number this key would end in -1.
    QCOMPARE(RealtimeChannelValuesModel::keyFor(0xFFFFFFFFu), QStringLiteral("id4294967295"));

    // An empty batch still notifies, with the same map; a channel never received has no key.
    model.updateChannelValues(0, {});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(model.channelValues(), map);
    QCOMPARE(map->count(), 2);
    QVERIFY(!map->contains(QStringLiteral("id8")));
}

void TestRealtimeChannelValuesModel::qmlBindingFollows()
{
    RealtimeChannelValuesModel model;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("liveValues"), &model);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property var speed: liveValues.channelValues.id16777360 }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The binding is evaluated before the key exists and gives undefined, which reads as an
    // invalid QVariant.
    QVERIFY(!object->property("speed").isValid());
    model.updateChannelValues(0, {{KavoriId(16777360), 42}});
    QCOMPARE(object->property("speed"), QVariant(42));
    // The first update created the key, this one changes it; the binding has to follow both.
    model.updateChannelValues(0, {{KavoriId(16777360), 43}});
    QCOMPARE(object->property("speed"), QVariant(43));
}

QTEST_GUILESS_MAIN(TestRealtimeChannelValuesModel)
#include "tst_realtimechannelvaluesmodel.moc"
