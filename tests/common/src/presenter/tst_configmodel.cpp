/*
 * Checks that ConfigModel shows the single message at its path as a QQmlPropertyMap and replaces
 * that map when a command touches what it shows. Commands enter through the presenter, whose
 * client root passes the change on to the model; the model resolves its path again, builds a new
 * map, emits dataChanged and, if validity changed, validChanged after it. The expectations rest on
 * the default fixture, which has three table channels named t0 to t2. Old maps are left unchanged
 * and deleted later, so a test can hold one and compare it with its successor.
 */
#include "configmodel.h"
#include "configmodelfixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

using Cmd = ConfigurationCommand::Cmd;
constexpr auto client = ConfigurationPresenter::Client;

class TestConfigModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerConfigurationTypes(); }
    void followsTheRoot_data();
    void followsTheRoot();
    void keys_data();
    void keys();
    void rootPaths_data();
    void rootPaths();
    void invalidKeepsItsMap();
    void validAfterTheMap();
    void oldMapDeletedLater();
    void settersAnnounceChangesOnly();
};

// The model sits at modelPath while cmd runs on path with value; rebuilds tells whether
// dataChanged must come, and key and shown give one entry to read afterwards. cmd is stored as an
// int and cast back in the test. Several rows expect a rebuild with an unchanged value, because
// the position of the message may have moved.
void TestConfigModel::followsTheRoot_data()
{
    QTest::addColumn<QString>("modelPath");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("rebuilds");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("shown");

    // [-1] means the last element and is resolved anew as the list changes: index 2 at first,
    // index 3 after an append, index 1 after a removal.
    const QString last = "tableChannels.tableChannels[-1]";
    QTest::newRow("[-1], edit of the element it shows, resolved")
        << last << int(Cmd::Edit) << "tableChannels.tableChannels[2].name" << QVariant("x") << true << "name"
        << QVariant("x");
    QTest::newRow("[-1], edit through [-1]") << last << int(Cmd::Edit) << "tableChannels.tableChannels[-1].name"
                                             << QVariant("x") << true << "name" << QVariant("x");
    QTest::newRow("[-1], edit of another element") << last << int(Cmd::Edit) << "tableChannels.tableChannels[0].name"
                                                   << QVariant("x") << false << "name" << QVariant("t2");
    QTest::newRow("[-1], append to its list shows the new last")
        << last << int(Cmd::Append) << "tableChannels.tableChannels" << QVariant(QVariantMap{{"name", "t3"}}) << true
        << "name" << QVariant("t3");
    QTest::newRow("[-1], remove above it") << last << int(Cmd::Remove) << "tableChannels.tableChannels[0]" << QVariant()
                                           << true << "name" << QVariant("t2");
    // For this command, path is the source and value names the target. Element 0 is copied over
    // the last one, so the model at [-1] goes from "t2" to "t0".
    QTest::newRow("[-1], overwritten through [-1]")
        << last << int(Cmd::RecursizeOverwrite) << "tableChannels.tableChannels[0]"
        << QVariant("tableChannels.tableChannels[-1]") << true << "name" << QVariant("t0");
    QTest::newRow("[-1] table, edit two levels below, resolved")
        << "tableChannels.tableChannels[-1].table" << int(Cmd::Edit)
        << "tableChannels.tableChannels[2].table.columnCount" << QVariant(5) << true << "columnCount" << QVariant(5u);
    QTest::newRow("[1], append to its list")
        << "tableChannels.tableChannels[1]" << int(Cmd::Append) << "tableChannels.tableChannels" << QVariant() << true
        << "name" << QVariant("t1");
    QTest::newRow("[1].table, append to an ancestor list")
        << "tableChannels.tableChannels[1].table" << int(Cmd::Append) << "tableChannels.tableChannels" << QVariant()
        << true << "columnCount" << QVariant(2u);
    // The list of table channels is not part of this model's map, so growing it leaves the map as
    // it is. The same holds further down for a table and its rows.
    QTest::newRow("tableChannels, append to the list below it")
        << "tableChannels" << int(Cmd::Append) << "tableChannels.tableChannels" << QVariant() << false << "version"
        << QVariant(1u);
    // The fields of the nested table appear in the channel's own map with the prefix table_, so an
    // edit two levels down changes an entry here.
    QTest::newRow("[0], edit two levels below")
        << "tableChannels.tableChannels[0]" << int(Cmd::Edit) << "tableChannels.tableChannels[0].table.columnCount"
        << QVariant(7) << true << "table_columnCount" << QVariant(7u);
    // Together with the next row this fixes how deep the model listens. Counted from the channel,
    // the cell lies three levels down (table, rows[0], columns[1]) and is ignored; counted from
    // the table it lies two down and causes a rebuild, though the map has no entry for the cell.
    QTest::newRow("[0], edit of a cell three levels below") << "tableChannels.tableChannels[0]" << int(Cmd::Edit)
                                                            << "tableChannels.tableChannels[0].table.rows[0].columns[1]"
                                                            << QVariant(9.0) << false << "name" << QVariant("t0");
    QTest::newRow("[0].table, edit of a cell two levels below")
        << "tableChannels.tableChannels[0].table" << int(Cmd::Edit)
        << "tableChannels.tableChannels[0].table.rows[0].columns[1]" << QVariant(9.0) << true << "columnCount"
        << QVariant(2u);
    // Move takes the element at path and puts it at index value. Going from 2 to 0, "t2" comes to
    // stand where the model looks, although the model's path has not changed.
    QTest::newRow("[0], move in its list")
        << "tableChannels.tableChannels[0]" << int(Cmd::Move) << "tableChannels.tableChannels[2]" << QVariant(0) << true
        << "name" << QVariant("t2");
    QTest::newRow("tableChannels, edit of its own field")
        << "tableChannels" << int(Cmd::Edit) << "tableChannels.version" << QVariant(4) << true << "version"
        << QVariant(4u);
    QTest::newRow("tableChannels, unrelated edit")
        << "tableChannels" << int(Cmd::Edit) << "userChannels.channels[0].name" << QVariant("x") << false << "version"
        << QVariant(1u);
    // Unlike rows, the headers are a list of plain numbers, which the map shows as a QVariantList,
    // so an append to them needs a new map.
    QTest::newRow("table, append to its list of headers")
        << "tableChannels.tableChannels[1].table" << int(Cmd::Append)
        << "tableChannels.tableChannels[1].table.columnHeaders" << QVariant(5.0) << true << "columnHeaders"
        << QVariant(QVariantList{1.0, 2.0, 5.0});
    QTest::newRow("table, append to its rows")
        << "tableChannels.tableChannels[1].table" << int(Cmd::Append) << "tableChannels.tableChannels[1].table.rows"
        << QVariant() << false << "rowCount" << QVariant(1u);
    // QSize gives columns as width and rows as height, so (3, 2) takes the table from two columns
    // to three and the headers gain a 0.0. The whole resize must arrive as one rebuild, even
    // though it touches several fields.
    QTest::newRow("table, resized") << "tableChannels.tableChannels[1].table" << int(Cmd::TableResize)
                                    << "tableChannels.tableChannels[1].table" << QVariant(QSize(3, 2)) << true
                                    << "columnHeaders" << QVariant(QVariantList{1.0, 2.0, 0.0});
}

// Driven through the presenter, so the notifications are the ones the views see.
void TestConfigModel::followsTheRoot()
{
    QFETCH(QString, modelPath);
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(bool, rebuilds);
    QFETCH(QString, key);
    QFETCH(QVariant, shown);
    auto presenter = configfixture::presenter();
    ConfigModel model;
    // The path is set before the root here and after it in most other tests; the model has to end
    // up valid either way.
    model.set_path(modelPath);
    model.setRoot(presenter->clientRoot());
    QVERIFY(model.valid());
    QSignalSpy maps(&model, &ConfigModel::dataChanged);
    presenter->modify(Cmd(cmd), path, value, client);
    QCOMPARE(maps.size(), rebuilds ? 1 : 0);
    // Read for rows without a rebuild as well, to prove that the map on show is still right and
    // not just untouched.
    QCOMPARE(model.data()->value(key), shown);
}

void TestConfigModel::keys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("api::Table") << "tableChannels.tableChannels[0].table"
                                << QStringList{"columnCount",   "rowCount",   "maxColumnCount", "maxRowCount",
                                               "columnHeaders", "rowHeaders", "rowChannelId",   "columnChannelId"};
    // Singular fields of the nested table are lifted into the channel's map under table_, but its
    // header lists are not; they appear in the map of the table itself.
    QTest::newRow("api::TableChannel") << "tableChannels.tableChannels[0]"
                                       << QStringList{"name",
                                                      "outputChannelId",
                                                      "table_columnCount",
                                                      "table_rowCount",
                                                      "table_maxColumnCount",
                                                      "table_maxRowCount",
                                                      "table_rowChannelId",
                                                      "table_columnChannelId"};
}

void TestConfigModel::keys()
{
    QFETCH(QString, path);
    QFETCH(QStringList, keys);
    auto presenter = configfixture::presenter();
    ConfigModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path(path);
    QVERIFY(model.valid());
    // Both lists are sorted so that the comparison does not depend on the order in which the map
    // returns its keys.
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    QStringList shown = model.data()->keys();
    shown.sort();
    QCOMPARE(shown, sortedKeys);
    // The channel's map has no such key, so value() returns an invalid QVariant and toList() gives
    // an empty list, hence 0.
    QCOMPARE(model.data()->value("columnHeaders").toList().size(), path.endsWith("table") ? 2 : 0);
}

// A path is valid where it leads to one single message. The first two rows name the root itself; a
// list, a scalar and index 3 in a list of three do not qualify.
void TestConfigModel::rootPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("slash") << "/" << true;
    QTest::newRow("a repeated field") << "tableChannels.tableChannels" << false;
    QTest::newRow("a scalar") << "tableChannels.version" << false;
    QTest::newRow("past the end") << "tableChannels.tableChannels[3]" << false;
}

void TestConfigModel::rootPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    auto presenter = configfixture::presenter();
    ConfigModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path(path);
    QCOMPARE(model.valid(), valid);
    if (valid) {
        QStringList keys = model.data()->keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"math_version", "tableChannels_version"}));
        QCOMPARE(model.data()->value("tableChannels_version"), QVariant(1u));
    }
}

// Removing the shown element leaves index 2 past the end. validChanged(false) comes once, without
// dataChanged, and the model hands out the same map with the same values, even after the root is
// taken away. Bindings therefore do not lose their object, but have to consult valid().
void TestConfigModel::invalidKeepsItsMap()
{
    auto presenter = configfixture::presenter();
    ConfigModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("tableChannels.tableChannels[2]");
    QPointer<QQmlPropertyMap> map = model.data();
    QSignalSpy valid(&model, &ConfigModel::validChanged);
    QSignalSpy maps(&model, &ConfigModel::dataChanged);
    presenter->modify(Cmd::Remove, "tableChannels.tableChannels[2]", {}, client);
    QCOMPARE(valid.size(), 1);
    QCOMPARE(valid.at(0).at(0), QVariant(false));
    QCOMPARE(maps.size(), 0);
    QCOMPARE(model.data(), map.data());
    QCOMPARE(model.data()->value("name"), QVariant("t2"));
    model.setRoot(nullptr);
    QVERIFY(!model.valid());
    QCOMPARE(model.data(), map.data());
}

// Fixes the order of signals when a path starts to resolve: dataChanged comes while valid() is
// still false, then validChanged. A handler for validChanged can thus rely on the new map being in
// place; in the other order it would read the old one.
void TestConfigModel::validAfterTheMap()
{
    auto presenter = configfixture::presenter();
    ConfigModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("tableChannels.tableChannels[3]");
    QVERIFY(!model.valid());
    QStringList order;
    connect(&model, &ConfigModel::dataChanged, this, [&](QQmlPropertyMap *map) {
        order << "data " + map->value("name").toString() + (model.valid() ? " valid" : " invalid");
    });
    // arg() takes the bool as a number, so true is written as "valid 1".
    connect(&model, &ConfigModel::validChanged, this, [&](bool valid) { order << QString("valid %1").arg(valid); });
    presenter->modify(Cmd::Append, "tableChannels.tableChannels", QVariantMap{{"name", "t3"}}, client);
    QCOMPARE(order, (QStringList{"data t3 invalid", "valid 1"}));
}

void TestConfigModel::oldMapDeletedLater()
{
    auto presenter = configfixture::presenter();
    ConfigModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("tableChannels.tableChannels[0]");
    QPointer<QQmlPropertyMap> old = model.data();
    QVERIFY(old);
    QCOMPARE(old->parent(), &model);
    presenter->modify(Cmd::Edit, "tableChannels.tableChannels[0].name", "renamed", client);
    QVERIFY(model.data() != old.data());
    // A rebuild does not edit the old map or delete it at once: it still reads "t0" until the
    // deferred deletes run, so a reader in the middle of a signal keeps a live object.
    QVERIFY(old);
    QCOMPARE(old->value("name"), QVariant("t0"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    QCOMPARE(model.data()->value("name"), QVariant("renamed"));

    // A map the model did not build is not the model's to delete.
    QQmlPropertyMap own;
    // set_data() returns whether the map changed, so handing in the same one again gives false.
    QVERIFY(model.set_data(&own));
    QVERIFY(!model.set_data(&own));
    // This rebuild replaces own. The map lives on the stack, so a deferred delete of it would
    // crash when the events are sent below.
    presenter->modify(Cmd::Edit, "tableChannels.tableChannels[0].name", "again", client);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(model.data()->value("name"), QVariant("again"));
}

// Setting an equal path or the same root again must stay silent, so two calls to each setter give
// one signal.
void TestConfigModel::settersAnnounceChangesOnly()
{
    auto presenter = configfixture::presenter();
    ConfigModel model;
    QSignalSpy paths(&model, &ConfigModel::pathChanged);
    QSignalSpy roots(&model, &ConfigModel::rootChanged);
    QVERIFY(model.set_path("tableChannels"));
    QVERIFY(!model.set_path("tableChannels"));
    model.setRoot(presenter->clientRoot());
    model.setRoot(presenter->clientRoot());
    QCOMPARE(paths.size(), 1);
    QCOMPARE(roots.size(), 1);
    QVERIFY(model.valid());
    // A new message resolves afresh.
    QSignalSpy maps(&model, &ConfigModel::dataChanged);
    // No setter is called here: the model still holds the same root object and learns from it that
    // the configuration was replaced. One load has to give one new map.
    presenter->setBinaryClientConfiguration(configfixture::clientConfig("tableChannels { version: 8 }"));
    QCOMPARE(maps.size(), 1);
    QCOMPARE(model.data()->value("version"), QVariant(8u));
}

QTEST_GUILESS_MAIN(TestConfigModel)
#include "tst_configmodel.moc"
