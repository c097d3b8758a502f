/*
 * Checks two adapters that present protobuf messages to QML: a list model over a repeated field,
 * and a property map over the scalar fields of one message. It also covers helpers that read,
 * write and find fields by reflection. Both adapters take a shared pointer to a message,
 * optionally with a dotted path to a part below it. Protobuf sends no change notices, so after
 * editing a message directly the tests call setMessage() again to have the list announce it.
 * Writes to the map from QML go the other way, into the message, and are reported by userEdited.
 */
#include "messages.pb.h"
#include "messages_pellaris.pb.h"
#include "protobuflistmodel.h"
#include "protobufmapmodel.h"
#include "protobufreflection.h"

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

#include <google/protobuf/descriptor.h>

namespace {

// A maths configuration written as group name -> expression names, output channel 100 + position.
std::shared_ptr<api::PellarisClientConfig> configOf(const QList<std::pair<QString, QStringList>> &groups)
{
    auto config = std::make_shared<api::PellarisClientConfig>();
    // The counter runs on across groups: one expression in the first group and two in the second
    // get 100, 101 and 102.
    uint32_t output = 100;
    for (const auto &[name, expressions] : groups) {
        auto *group = config->mutable_math()->add_groups();
        group->set_name(name.toStdString());
        for (const QString &expressionName : expressions) {
            auto *expression = group->add_expressions();
            expression->set_name(expressionName.toStdString());
            expression->set_outputchannelid(output++);
            // Fills a repeated field in each expression, which must show up neither as a list role
            // nor as a map key.
            expression->add_inputs()->set_name("rpm");
        }
    }
    return config;
}

// The math part shared with the configuration that owns it.
std::shared_ptr<google::protobuf::Message> mathOf(const std::shared_ptr<api::PellarisClientConfig> &config)
{
    // The aliasing constructor points at the math part but shares the reference count of the whole
    // configuration, so the part cannot outlive its owner. mutable_math() also creates the part if
    // it is not set yet.
    return std::shared_ptr<google::protobuf::Message>(config, config->mutable_math());
}

QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(role).toString());
    return values;
}

} // namespace

class TestProtobufModels : public QObject
{
    Q_OBJECT

private slots:
    void listWithoutMessage();
    void rolesAreTheNonRepeatedFields();
    void editsOfTheGroupsAreAnnounced();
    void pathIsResolvedOnEveryRead();
    void fieldsThatCannotBeListed_data();
    void fieldsThatCannotBeListed();
    void mapExposesScalarFields();
    void qmlWritesReachTheMessage();
    void mapWithoutMessageKeepsItsKeys();
    void mapPathFollowsTheParent();
    void reflectionConvertsValues();
};

void TestProtobufModels::listWithoutMessage()
{
    ProtobufListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy length(&model, &ProtobufListModel::lengthChanged);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.roleNames().isEmpty());
    model.clear();
    // Clearing a model that is already empty does not change the length, so no signal is due.
    QCOMPARE(length.count(), 0);
}

void TestProtobufModels::rolesAreTheNonRepeatedFields()
{
    auto config = configOf(
        {{QStringLiteral("Engine"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}});
    // Points at the first group while keeping the whole configuration alive, in the same way as
    // mathOf().
    std::shared_ptr<google::protobuf::Message> group(config, config->mutable_math()->mutable_groups(0));
    ProtobufListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy length(&model, &ProtobufListModel::lengthChanged);
    model.setMessage(group, "expressions");
    QCOMPARE(model.length(), 3);
    QCOMPARE(length.count(), 1);
    // inputs (repeated) takes no role number.
    const QHash<int, QByteArray> expected{
        {256, "name"},           {257, "outputChannelId"},   {258, "expression"},           {259, "errorChannelIndex"},
        {260, "evaluationMode"}, {261, "evaluationEventId"}, {262, "totalTimeResetEventId"}};
    QCOMPARE(model.roleNames(), expected);
    // Row 1 is the second expression, with output channel 100 + 1.
    QCOMPARE(model.data(model.index(1), 257), QVariant(101u));
    QCOMPARE(model.data(model.index(1), 256), QVariant(QStringLiteral("b")));
    // evaluationMode was not set, and the enum field reads as the plain number 0.
    QCOMPARE(model.data(model.index(0), 260), QVariant(0));
    // 263 is one past the last role, and row 3 is past the last of the three rows, so neither
    // gives a value.
    QVERIFY(!model.data(model.index(0), 263).isValid());
    QVERIFY(!model.data(model.index(3), 256).isValid());

    model.clear();
    QCOMPARE(model.length(), 0);
    QCOMPARE(length.count(), 2);
}

void TestProtobufModels::editsOfTheGroupsAreAnnounced()
{
    auto config = configOf({{QStringLiteral("Engine"), {}}, {QStringLiteral("Chassis"), {}}});
    const auto math = mathOf(config);
    ProtobufListModel model;
    QAbstractItemModelTester tester(&model);
    model.setMessage(math, "groups");
    // A group also has its repeated expressions, which take no role, so only the name is left.
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "name"}}));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy length(&model, &ProtobufListModel::lengthChanged);

    config->mutable_math()->add_groups()->set_name("Aero");
    // The same pointer is set again to announce the edit. The model resets, and lengthChanged
    // carries the new length of 3.
    model.setMessage(math, "groups");
    QCOMPARE(reset.count(), 1);
    QCOMPARE(length.count(), 1);
    QCOMPARE(length.at(0).at(0).toInt(), 3);
    QCOMPARE(column(model, 256),
             (QStringList{QStringLiteral("Engine"), QStringLiteral("Chassis"), QStringLiteral("Aero")}));

    // Swapping the first and last group changes the order but not the count, so the model resets
    // while lengthChanged stays at one emission.
    config->mutable_math()->mutable_groups()->SwapElements(0, 2);
    model.setMessage(math, "groups");
    QCOMPARE(reset.count(), 2);
    QCOMPARE(length.count(), 1);
    QCOMPARE(column(model, 256),
             (QStringList{QStringLiteral("Aero"), QStringLiteral("Chassis"), QStringLiteral("Engine")}));

    // Removes two groups starting at index 0. Engine remains because the swap moved it to the end.
    config->mutable_math()->mutable_groups()->DeleteSubrange(0, 2);
    model.setMessage(math, "groups");
    QCOMPARE(reset.count(), 3);
    QCOMPARE(model.length(), 1);
    QCOMPARE(column(model, 256), QStringList{QStringLiteral("Engine")});
}

void TestProtobufModels::pathIsResolvedOnEveryRead()
{
    auto config = configOf({{QStringLiteral("Engine"), {QStringLiteral("a")}},
                            {QStringLiteral("Chassis"), {QStringLiteral("b"), QStringLiteral("c")}}});
    ProtobufListModel model;
    QAbstractItemModelTester tester(&model);
    // The index -1 stands for the last element, here Chassis with b and c.
    model.setMessage(config, QStringLiteral("math.groups[-1]"), "expressions");
    QCOMPARE(column(model, 256), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    // The last group goes: the path now names the first, never the freed element.
    config->mutable_math()->mutable_groups()->RemoveLast();
    model.setMessage(config, QStringLiteral("math.groups[-1]"), "expressions");
    QCOMPARE(column(model, 256), QStringList{QStringLiteral("a")});

    config->mutable_math()->clear_groups();
    // No setMessage() was called after clearing, yet the count is already 0, because the path is
    // looked up again on each read.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0), 256).isValid());
    // With no group left, -1 names nothing. The same warning appears as for a missing field, and
    // the model stays empty.
    QTest::ignoreMessage(QtWarningMsg, "Could not find repeated field: expressions");
    model.setMessage(config, QStringLiteral("math.groups[-1]"), "expressions");
    QCOMPARE(model.length(), 0);
}

void TestProtobufModels::fieldsThatCannotBeListed_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("no such field") << QByteArray("nosuch");
    // version is a field of the math message, but it holds a single value and so cannot supply
    // rows.
    QTest::newRow("singular scalar") << QByteArray("version");
    QTest::newRow("empty name") << QByteArray();
}

void TestProtobufModels::fieldsThatCannotBeListed()
{
    QFETCH(QByteArray, field);
    auto config = configOf({{QStringLiteral("Engine"), {}}});
    ProtobufListModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy length(&model, &ProtobufListModel::lengthChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not find repeated field:")));
    // constData() returns a valid pointer to an empty string even for a null QByteArray, so null
    // is mapped to nullptr by hand. The last data row therefore tests a null field name.
    model.setMessage(mathOf(config), field.isNull() ? nullptr : field.constData());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(length.count(), 0);
    QVERIFY(model.roleNames().isEmpty());

    // A repeated field of scalars: no rows rather than a reflection failure.
    auto row = std::make_shared<api::TableRow>();
    row->add_columns(1.5);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not find repeated field:")));
    model.setMessage(row, "columns");
    QCOMPARE(model.rowCount(), 0);
}

void TestProtobufModels::mapExposesScalarFields()
{
    auto config = configOf({{QStringLiteral("Engine"), {QStringLiteral("Boost Error")}}});
    std::shared_ptr<google::protobuf::Message> expression(
        config, config->mutable_math()->mutable_groups(0)->mutable_expressions(0));
    ProtobufMapModel map;
    QSignalSpy valid(&map, &ProtobufMapModel::validChanged);
    QSignalSpy changed(&map, &QQmlPropertyMap::valueChanged);
    // Setting the same message twice makes the map valid once, so validChanged is emitted a single
    // time.
    map.setMessage(expression);
    map.setMessage(expression);
    QCOMPARE(valid.count(), 1);
    QVERIFY(map.valid());
    // QQmlPropertyMap emits valueChanged for writes from QML only, so filling the map from C++
    // must not trigger it.
    QCOMPARE(changed.count(), 0);
    QStringList keys = map.keys();
    // Sorted so that the comparison does not depend on the order in which the map returns its
    // keys. inputs is missing because it is repeated.
    keys.sort();
    QCOMPARE(keys,
             (QStringList{QStringLiteral("errorChannelIndex"), QStringLiteral("evaluationEventId"),
                          QStringLiteral("evaluationMode"), QStringLiteral("expression"), QStringLiteral("name"),
                          QStringLiteral("outputChannelId"), QStringLiteral("totalTimeResetEventId")}));
    QCOMPARE(map.value(QStringLiteral("name")), QVariant(QStringLiteral("Boost Error")));
    QCOMPARE(map.value(QStringLiteral("outputChannelId")), QVariant(100u));

    QSignalSpy data(&map, &ProtobufMapModel::dataChanged);
    QQmlPropertyMap other;
    QVERIFY(map.set_data(&other));
    // The same object again is no change, so the setter returns false and dataChanged stays at one
    // emission.
    QVERIFY(!map.set_data(&other));
    QCOMPARE(data.count(), 1);
}

void TestProtobufModels::qmlWritesReachTheMessage()
{
    auto config = configOf({{QStringLiteral("Engine"), {QStringLiteral("Boost Error")}}});
    // This raw pointer stays valid because the configuration owns the expression, and it lets the
    // test check that the original message is edited and not a copy.
    auto *expression = config->mutable_math()->mutable_groups(0)->mutable_expressions(0);
    ProtobufMapModel map;
    map.setMessage(std::shared_ptr<google::protobuf::Message>(config, expression));
    QSignalSpy edited(&map, &ProtobufMapModel::userEdited);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("map"), &map);
    // Assignments in a QML expression take the route that QQmlPropertyMap reserves for writes from
    // QML, which insert() does not use. Two assignments give two userEdited signals.
    QQmlExpression write(engine.rootContext(), nullptr,
                         QStringLiteral("map.name = 'Boost Target'; map.evaluationMode = 1"));
    write.evaluate();
    QVERIFY2(!write.hasError(), qPrintable(write.error().toString()));
    QCOMPARE(expression->name(), std::string("Boost Target"));
    // The plain number 1 from the script is stored as the matching enum value.
    QCOMPARE(expression->evaluationmode(), api::EventEvaluation);
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.at(0).at(0).value<std::shared_ptr<google::protobuf::Message>>().get(), expression);

    // Code that inserts changes only the map.
    map.insert(QStringLiteral("name"), QStringLiteral("Ignored"));
    QCOMPARE(expression->name(), std::string("Boost Target"));

    QTest::ignoreMessage(QtWarningMsg, "Could not find field: nosuch");
    // Called by name through the meta-object system. An unknown field causes a warning, and
    // userEdited is not emitted.
    QMetaObject::invokeMethod(&map, "modifyProtobufObject", Q_ARG(QString, QStringLiteral("nosuch")),
                              Q_ARG(QVariant, 1));
    QCOMPARE(edited.count(), 2);
}

void TestProtobufModels::mapWithoutMessageKeepsItsKeys()
{
    auto config = configOf({{QStringLiteral("Engine"), {QStringLiteral("a")}}});
    ProtobufMapModel map;
    map.setMessage(config, QStringLiteral("math.groups[0].expressions[0]"));
    QSignalSpy valid(&map, &ProtobufMapModel::validChanged);
    // Without a message the map turns invalid but keeps its keys. QQmlPropertyMap can clear a
    // value but has no call to remove a key.
    map.setMessage(nullptr);
    QCOMPARE(valid.count(), 1);
    QCOMPARE(valid.at(0).at(0).toBool(), false);
    QVERIFY(map.contains(QStringLiteral("name")));
}

void TestProtobufModels::mapPathFollowsTheParent()
{
    auto config = configOf({{QStringLiteral("Engine"), {QStringLiteral("a"), QStringLiteral("b")}}});
    ProtobufMapModel map;
    map.setMessage(config, QStringLiteral("math.groups[0].expressions[-1]"));
    QCOMPARE(map.value(QStringLiteral("name")), QVariant(QStringLiteral("b")));
    QSignalSpy edited(&map, &ProtobufMapModel::userEdited);

    // With b removed, the stored path ending in [-1] now leads to a, so the write below renames a.
    config->mutable_math()->mutable_groups(0)->mutable_expressions()->RemoveLast();
    QMetaObject::invokeMethod(&map, "modifyProtobufObject", Q_ARG(QString, QStringLiteral("name")),
                              Q_ARG(QVariant, QStringLiteral("renamed")));
    QCOMPARE(config->math().groups(0).expressions(0).name(), std::string("renamed"));
    QCOMPARE(edited.count(), 1);
    // When a path is used, the signal carries the configuration at its root and not the expression
    // that was edited.
    QCOMPARE(edited.at(0).at(0).value<std::shared_ptr<google::protobuf::Message>>().get(), config.get());

    // The path no longer leads to a message, so the write is dropped with a warning and userEdited
    // is not emitted.
    config->mutable_math()->clear_groups();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ProtobufMapModel: no message at")));
    QMetaObject::invokeMethod(&map, "modifyProtobufObject", Q_ARG(QString, QStringLiteral("name")),
                              Q_ARG(QVariant, QStringLiteral("lost")));
    QCOMPARE(edited.count(), 1);
}

void TestProtobufModels::reflectionConvertsValues()
{
    api::Table table;
    table.set_rowchannelid(7);
    table.add_columnheaders(0.5);
    table.add_rows()->add_columns(2.0);
    const auto *descriptor = table.GetDescriptor();
    QCOMPARE(fieldValue(&table, descriptor->FindFieldByName("rowChannelId")), QVariant(7u));
    QCOMPARE(fieldValue(&table, descriptor->FindFieldByName("columnHeaders")), QVariant(QVariantList{0.5}));
    // A nested message becomes a hash from field name to value, and a repeated field becomes a
    // list, so one row gives a list holding one hash.
    QCOMPARE(fieldValue(&table, descriptor->FindFieldByName("rows")),
             QVariant(QVariantList{QVariantHash{{QStringLiteral("columns"), QVariantList{2.0}}}}));
    // The table has one row, so only index 0 exists. Here -1 is out of range and does not mean the
    // last element, as it does in a path.
    QVERIFY(!repeatedFieldValue(&table, descriptor->FindFieldByName("rows"), 1).isValid());
    QVERIFY(!repeatedFieldValue(&table, descriptor->FindFieldByName("rows"), -1).isValid());
    // The text is converted to the field's unsigned type before it is stored.
    setFieldValue(&table, descriptor->FindFieldByName("columnCount"), QStringLiteral("12"));
    QCOMPARE(table.columncount(), 12u);
    // Repeated and message fields, and fields of another type, are never written.
    setFieldValue(&table, descriptor->FindFieldByName("columnHeaders"), 3.0);
    // This descriptor belongs to the Math message and not to Table, so the write must be ignored.
    setFieldValue(&table, api::Math::descriptor()->FindFieldByName("version"), 3);
    QCOMPARE(table.columnheaders_size(), 1);

    // A JSON array and broken text both give an empty hash, so a caller cannot tell the two apart.
    QVERIFY(jsonToVariantHash("[1, 2]").isEmpty());
    QVERIFY(jsonToVariantHash("not json").isEmpty());
    // The index in brackets is split from the name, with negative values allowed. Brackets without
    // a number give a null name, which marks the text as malformed.
    QCOMPARE(splitIndexedName(QStringLiteral("channels[-1]")), std::make_pair(QStringLiteral("channels"), -1));
    QVERIFY(splitIndexedName(QStringLiteral("a[]")).first.isNull());

    api::PellarisClientConfig config;
    // Reading leaves an unset part unset, so the configuration's bytes stay the same.
    QCOMPARE(readMessageByPath(&config, QStringLiteral("math")), &api::Math::default_instance());
    QVERIFY(!readMessageByPath(&config, QStringLiteral("math.groups[0]")));
    // A repeated field without an index names no single message, so the result is null.
    QVERIFY(!readMessageByPath(&config, QStringLiteral("math.groups")));
    QVERIFY(!config.has_math());
    ProtobufListModel groups;
    // The configuration lives on the stack, so the shared pointer gets a deleter that does
    // nothing. The model is declared after the configuration and is therefore destroyed before it.
    groups.setMessage(std::shared_ptr<google::protobuf::Message>(&config, [](auto *) {}), QStringLiteral("math"),
                      "groups");
    QCOMPARE(groups.rowCount(), 0);
    QVERIFY(!config.has_math());

    // An empty path names the root message itself.
    QCOMPARE(findMessageByPath(&config, QString()), &config);
    QVERIFY(!findMessageByPath(&config, QStringLiteral("math..groups")));
    QVERIFY(!findMessageByPath(&config, QStringLiteral("math.groups[0]")));
    // Unlike readMessageByPath(), these lookups create unset parts on the way: no group was found,
    // yet math is now set.
    QVERIFY(config.has_math());
}

QTEST_MAIN(TestProtobufModels)
#include "tst_protobufmodels.moc"
