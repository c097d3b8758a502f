/*
 * Checks how ConfigMapModel picks one element of a repeated field by the value of a key field, and
 * how ConfigVariantListModel turns a repeated field into a list of maps. A test builds a presenter
 * from the text config withMaths, gives the model the client root and a path, sends commands
 * through modify() and then reads the model's signals and state. Spies that count the effect of a
 * command are made after the setup, because the setters emit too. Both models keep their last data
 * when a path stops resolving, so valid() and missingKey() tell whether that data is current.
 */
#include "configmapmodel.h"
#include "configmodelfixture.h"
#include "configvariantlistmodel.h"
#include "messagecatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Cmd = ConfigurationCommand::Cmd;
constexpr auto client = ConfigurationPresenter::Client;

namespace {

// The fixture with two maths groups, each with one expression "b" told apart by its text.
constexpr const char *withMaths = R"(
    math {
      groups { name: "g0" expressions { name: "a" expression: "1" } }
      groups { name: "g1" expressions { name: "b" expression: "old" outputChannelId: 7 } }
    }
    userChannels {
      channels { id: 0x10000001 name: "c0" }
      channels { id: 0x10000002 name: "c1" }
      channels { id: 0x10000003 name: "c2" }
    }
    tableChannels { tableChannels { table { columnHeaders: [1] } } })";

// Drops the "Invalid path" lines, which the data rows do not list, and keeps the rest in order.
// Tests compare the whole result, so an extra message fails just as a missing one does.
QStringList infoLines(const MessageCatcher &catcher)
{
    QStringList lines = catcher.messages();
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("info: Invalid path")); });
    return lines;
}

} // namespace

// Qt Test finds the private slots by name at run time and feeds a test from the slot with the same
// name plus _data. Rename the two together, or the QFETCH calls find no data.
class TestConfigMapModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerConfigurationTypes(); }
    void lookUp_data();
    void lookUp();
    void appendingTheMissingKey();
    void followsChangesBelowItsPath_data();
    void followsChangesBelowItsPath();
    void removeThenAppendAbove();
    void wrongFields_data();
    void wrongFields();
    void variantList();
    void variantListFollows_data();
    void variantListFollows();
    void variantListWrongFields_data();
    void variantListWrongFields();
};

// Includes keys whose type differs from the field's: an int and a double against the unsigned id
// must match by value, as numbers from QML can arrive as either. 0x10000003 is 268435459, which a
// double holds exactly.
void TestConfigMapModel::lookUp_data()
{
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QVariant>("name");
    QTest::newRow("by name") << "name" << QVariant("c2") << "userChannels.channels[2]" << QVariant("c2");
    QTest::newRow("int key, uint field") << "id" << QVariant(0x10000002) << "userChannels.channels[1]"
                                         << QVariant("c1");
    QTest::newRow("double key, uint field")
        << "id" << QVariant(double(0x10000003)) << "userChannels.channels[2]" << QVariant("c2");
    // No channel in the fixture sets color, so this key cannot tell the three apart; the row
    // expects the lowest index, 0.
    QTest::newRow("first of two") << "color" << QVariant("") << "userChannels.channels[0]" << QVariant("c0");
}

void TestConfigMapModel::lookUp()
{
    QFETCH(QString, keyField);
    QFETCH(QVariant, key);
    QFETCH(QString, dataPath);
    QFETCH(QVariant, name);
    auto presenter = configfixture::presenter(withMaths);
    ConfigMapModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    model.set_keyField(keyField);
    model.set_key(key);
    QVERIFY(model.valid());
    QVERIFY(!model.missingKey());
    QCOMPARE(model.length(), 3);
    QCOMPARE(model.dataPath(), dataPath);
    QCOMPARE(model.data()->value("name"), name);
    // The map is a child of the model and dies with it, so a pointer kept for longer needs a
    // QPointer.
    QCOMPARE(model.data()->parent(), &model);
    // Only singular fields that are not messages have keys.
    QCOMPARE(model.data()->keys().size(), 20);
}

// Takes a key from match to no match and back. Id 0x10000001 shows element 0; key 99 matches
// nothing and leaves element 0 on show with missingKey() set; appending a channel with id 99 makes
// it element 3 and clears missingKey().
void TestConfigMapModel::appendingTheMissingKey()
{
    auto presenter = configfixture::presenter(withMaths);
    ConfigMapModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    model.set_keyField("id");
    model.set_key(0x10000001);
    QPointer<QQmlPropertyMap> first = model.data();
    model.set_key(99);
    QVERIFY(model.missingKey());
    // No match leaves the last one shown.
    QVERIFY(model.valid());
    QCOMPARE(model.data(), first.data());
    QCOMPARE(model.dataPath(), QString("userChannels.channels[0]"));
    QSignalSpy lengths(&model, &ConfigMapModel::lengthChanged);
    presenter->modify(Cmd::Append, "userChannels.channels", QVariantMap{{"id", 99}, {"name", "new"}}, client);
    QVERIFY(!model.missingKey());
    QCOMPARE(model.dataPath(), QString("userChannels.channels[3]"));
    QCOMPARE(model.data()->value("name"), QVariant("new"));
    QCOMPARE(lengths.size(), 1);
    QCOMPARE(model.length(), 4);
    // The replaced map waits for a deferred delete and the test runs no event loop, so the pending
    // deletes are delivered by hand before first is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

// looksUp says whether the command must make the model publish a map again. The model shows "c2"
// at index 2, yet an edit of element 1 counts too, since a change to another element can alter
// which one matches the key.
void TestConfigMapModel::followsChangesBelowItsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("looksUp");
    QTest::newRow("an element's field") << "userChannels.channels[1].name" << QVariant("x") << true;
    QTest::newRow("through [-1]") << "userChannels.channels[-1].units" << QVariant("x") << true;
    QTest::newRow("another list") << "math.groups[0].name" << QVariant("x") << false;
}

void TestConfigMapModel::followsChangesBelowItsPath()
{
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(bool, looksUp);
    auto presenter = configfixture::presenter(withMaths);
    ConfigMapModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    model.set_keyField("name");
    model.set_key("c2");
    QSignalSpy maps(&model, &ConfigMapModel::dataChanged);
    presenter->modify(Cmd::Edit, path, value, client);
    QCOMPARE(maps.size(), looksUp ? 1 : 0);
}

// Protobuf keeps a removed element for reuse, so a parent kept from before the removal would
// now be some other element.
void TestConfigMapModel::removeThenAppendAbove()
{
    auto presenter = configfixture::presenter(withMaths);
    ConfigMapModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("math.groups[1].expressions");
    model.set_keyField("name");
    model.set_key("b");
    QCOMPARE(model.data()->value("expression"), QVariant("old"));
    // These commands put a new group and a new expression "b" at the very path the model watches.
    // The key matches again, so only the field values can show whether the model resolved its path
    // afresh.
    presenter->modify(Cmd::Remove, "math.groups[1]", {}, client);
    presenter->modify(Cmd::Append, "math.groups", QVariantMap{{"name", "g2"}}, client);
    presenter->modify(Cmd::Append, "math.groups[1].expressions", QVariantMap{{"name", "b"}, {"expression", "new"}},
                      client);
    QVERIFY(!model.missingKey());
    QCOMPARE(model.length(), 1);
    QCOMPARE(model.data()->value("expression"), QVariant("new"));
    // The new expression does not set outputChannelId, so it reads as the unsigned default 0; a 7
    // here would come from the removed one.
    QCOMPARE(model.data()->value("outputChannelId"), QVariant(0u));
    QCOMPARE(model.dataPath(), QString("math.groups[1].expressions[0]"));
}

void TestConfigMapModel::wrongFields_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("not repeated") << "math.version"
                                  << "name" << QStringList{"info: ConfigMapModel must point at a repeated field"};
    QTest::newRow("no such key field") << "userChannels.channels"
                                       << "nothing"
                                       << QStringList{"info: Failed to get key field descriptor, invalid key name?"};
    // Header elements are plain numbers without fields, so the key field look-up fails with the
    // same message as for an unknown name.
    QTest::newRow("repeated scalars") << "tableChannels.tableChannels[0].table.columnHeaders"
                                      << "name"
                                      << QStringList{"info: Failed to get key field descriptor, invalid key name?"};
    QTest::newRow("no such field") << "math.groups[1].expressions[0].nothing"
                                   << "name" << QStringList();
    QTest::newRow("no such path") << "math.groups[4].expressions"
                                  << "name" << QStringList();
}

// Starts from a working look-up of "c1" to show what survives a bad setting. Validity, length and
// dataPath() are reset while the map stays, so readers still find its values. missingKey() stays
// false: it means a usable list without a match, not a bad path.
void TestConfigMapModel::wrongFields()
{
    QFETCH(QString, path);
    QFETCH(QString, keyField);
    QFETCH(QStringList, logged);
    auto presenter = configfixture::presenter(withMaths);
    ConfigMapModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    model.set_keyField("name");
    model.set_key("c1");
    QVERIFY(model.valid());
    MessageCatcher catcher;
    // Each row changes just one of these two settings, as the other equals what is already set.
    // That is why a row expects one message at most.
    model.set_keyField(keyField);
    model.set_path(path);
    QVERIFY(!model.valid());
    QVERIFY(!model.missingKey());
    QCOMPARE(model.length(), 0);
    QCOMPARE(model.dataPath(), QString());
    QCOMPARE(model.data()->value("name"), QVariant("c1"));
    QCOMPARE(infoLines(catcher), logged);
}

void TestConfigMapModel::variantList()
{
    auto presenter = configfixture::presenter(withMaths);
    ConfigVariantListModel model;
    QSignalSpy valid(&model, &ConfigVariantListModel::validChanged);
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.events");
    QVERIFY(model.valid());
    QVERIFY(model.list().isEmpty());
    model.set_path("math.groups[1].expressions");
    QCOMPARE(model.list().size(), 1);
    const QVariantMap entry = model.list().at(0).toMap();
    QCOMPARE(entry.value("expression"), QVariant("old"));
    QCOMPARE(entry.value("outputChannelId"), QVariant(7u));
    // The repeated field inputs is left out of an entry; variantListFollows() depends on this for
    // its append to inputs.
    QVERIFY(!entry.contains("inputs"));
    QCOMPARE(entry.size(), 7);
    // The spy has watched since before the root was set. valid() turns true once, for a list that
    // is empty, and moving on to another usable path does not announce it again.
    QCOMPARE(valid.size(), 1);
}

void TestConfigMapModel::variantListFollows_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("listChanges");
    QTest::addColumn<int>("size");
    QTest::newRow("an element's field") << int(Cmd::Edit) << "math.groups[1].expressions[0].expression" << QVariant("x")
                                        << 1 << 1;
    // The append does change the message, but an entry would come out the same without inputs, so
    // no listChanged may be sent.
    QTest::newRow("a field the maps do not show")
        << int(Cmd::Append) << "math.groups[1].expressions[0].inputs" << QVariant() << 0 << 1;
    QTest::newRow("append") << int(Cmd::Append) << "math.groups[1].expressions" << QVariant() << 1 << 2;
    QTest::newRow("elsewhere") << int(Cmd::Edit) << "math.groups[0].expressions[0].expression" << QVariant("x") << 0
                               << 1;
}

void TestConfigMapModel::variantListFollows()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(int, listChanges);
    QFETCH(int, size);
    auto presenter = configfixture::presenter(withMaths);
    ConfigVariantListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("math.groups[1].expressions");
    QSignalSpy lists(&model, &ConfigVariantListModel::listChanged);
    presenter->modify(Cmd(cmd), path, value, client);
    QCOMPARE(lists.size(), listChanges);
    QCOMPARE(model.list().size(), size);
}

// logs marks the rows that need the model's own message. The path through groups[4], in a list of
// two, may leave nothing once infoLines() has filtered.
void TestConfigMapModel::variantListWrongFields_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("logs");
    QTest::newRow("repeated scalars") << "tableChannels.tableChannels[0].table.columnHeaders" << true;
    QTest::newRow("no such field") << "math.groups[1].expressions[0].nothing" << true;
    QTest::newRow("singular field") << "math.version" << true;
    QTest::newRow("singular message") << "userChannels" << true;
    QTest::newRow("no such path") << "math.groups[4].expressions" << false;
}

// Where ConfigMapModel drops its length to 0, the list here keeps its one old entry on a bad path,
// so check valid() before using list().
void TestConfigMapModel::variantListWrongFields()
{
    QFETCH(QString, path);
    QFETCH(bool, logs);
    auto presenter = configfixture::presenter(withMaths);
    presenter->modify(Cmd::Append, "math.groups[1].expressions[0].inputs", {}, client);
    ConfigVariantListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("math.groups[1].expressions");
    MessageCatcher catcher;
    model.set_path(path);
    QVERIFY(!model.valid());
    QCOMPARE(model.list().size(), 1);
    QCOMPARE(infoLines(catcher),
             logs ? QStringList{"info: ConfigVariantListModel must point at a repeated field which is a message type"}
                  : QStringList());
}

// The guiless main creates a QCoreApplication, which is enough to deliver posted events without a
// display. The moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConfigMapModel)
#include "tst_configmapmodel.moc"
