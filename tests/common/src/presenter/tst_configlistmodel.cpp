/*
 * Drives ConfigListModel and its channel variant through a configuration presenter and compares
 * what a view would hear and read. Typically a test sets a root and a path on a model, sends
 * commands with modify, and then checks signals, role names or cells. The Recorder writes signals
 * into one list, so their order counts as well as their number. Expected rows and lengths rest on
 * the fixture's content: four user channels and three tables, the first with two column headers
 * and one row. In a path, the index -1 stands for the last element.
 */
#include "configchannellistmodel.h"
#include "configlistmodel.h"
#include "configmodelfixture.h"
#include "startuptables.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

using Cmd = ConfigurationCommand::Cmd;
// Goes with models on clientRoot(): a command sent for the client reaches that root.
// contractUnderEveryCommand works on root() and passes Function instead.
constexpr auto client = ConfigurationPresenter::Client;

namespace {

// What a view hears from a list model, one line per signal, with roles by name.
class Recorder : public QObject
{
public:
    // Hears nothing from before it is built, so tests construct it once the model has reached the
    // state they start from. With this as the context object, the connections end with the
    // recorder.
    explicit Recorder(ConfigListModel *model)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { lines << "reset"; });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            lines << QString("insert %1 %2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            lines << QString("remove %1 %2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this, model](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                    QStringList named;
                    const QHash<int, QByteArray> names = model->roleNames();
                    for (int role : roles)
                        named << QString::fromLatin1(names.value(role, QByteArray::number(role)));
                    // In Qt an empty role list means that all roles may have changed, which the
                    // expected lines write as "all".
                    lines << QString("data %1 %2 %3")
                                 .arg(top.row())
                                 .arg(bottom.row())
                                 .arg(roles.isEmpty() ? QString("all") : named.join(','));
                });
        connect(model, &ConfigListModel::lengthChanged, this,
                [this](int length) { lines << QString("length %1").arg(length); });
        connect(model, &ConfigListModel::validChanged, this,
                [this](bool valid) { lines << QString("valid %1").arg(valid); });
    }
    // One list serves all the signals: separate spies would give counts, but not the order between
    // a row insertion and the length after it.
    QStringList lines;
};

} // namespace

class TestConfigListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerConfigurationTypes(); }
    void followsTheRoot_data();
    void followsTheRoot();
    void contractUnderEveryCommand();
    void channelPropertiesRoles();
    void logGroupRoles();
    void scalarList();
    void cells();
    void unresolvedPaths_data();
    void unresolvedPaths();
    void orderOfAnnouncements();
    void settersAnnounceChangesOnly();
    void channelListFollowsTheRoot_data();
    void channelListFollowsTheRoot();
    void channelRoles();
    void channelRolesReannounced();
    void channelRoleTableAlways();
};

void TestConfigListModel::followsTheRoot_data()
{
    QTest::addColumn<QString>("modelPath");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("heard");

    const QString channels = "userChannels.channels";
    const QString tables = "tableChannels.tableChannels";
    // With three tables in the fixture, [-1] stands for index 2.
    const QString lastRows = "tableChannels.tableChannels[-1].table.rows";
    QTest::newRow("[3].name: that row's role") << channels << int(Cmd::Edit) << "userChannels.channels[3].name"
                                               << QVariant("x") << QStringList{"data 3 3 name"};
    QTest::newRow("[-1].color: the last row's role") << channels << int(Cmd::Edit) << "userChannels.channels[-1].color"
                                                     << QVariant("x") << QStringList{"data 3 3 color"};
    // The path is the source and the value the target, so element 3 takes the content of element
    // 0. Replacing a whole element announces all rows, not just row 3.
    QTest::newRow("[3] replaced: all rows") << channels << int(Cmd::RecursizeOverwrite) << "userChannels.channels[0]"
                                            << QVariant("userChannels.channels[3]") << QStringList{"data 0 3 all"};
    // Appending to four rows inserts row 4. The paths of rows 0 to 4 follow, then the length, so a
    // listener to the length finds the row in place.
    QTest::newRow("append: rows, paths, length")
        << channels << int(Cmd::Append) << channels << QVariant(QVariantMap{{"name", "c4"}})
        << QStringList{"insert 4 4", "data 0 4 path", "length 5"};
    // Removing the first row shifts the rest, so the paths of rows 0 to 2 change: the old [1] is
    // now [0].
    QTest::newRow("remove [0]: rows, paths, length")
        << channels << int(Cmd::Remove) << "userChannels.channels[0]" << QVariant()
        << QStringList{"remove 0 0", "data 0 2 path", "length 3"};
    QTest::newRow("resize: rows, paths, length") << channels << int(Cmd::Resize) << channels << QVariant(2)
                                                 << QStringList{"remove 2 3", "data 0 1 path", "length 2"};
    // A move is heard as changed data over the whole list, without row signals. Four rows remain,
    // so no length is heard.
    QTest::newRow("move: all rows, length kept")
        << channels << int(Cmd::Move) << "userChannels.channels[0]" << QVariant(2) << QStringList{"data 0 3 all"};
    QTest::newRow("sibling list") << channels << int(Cmd::Edit) << "userChannels.events[0].name" << QVariant("x")
                                  << QStringList();
    QTest::newRow("unrelated") << channels << int(Cmd::Edit) << "tableChannels.version" << QVariant(3) << QStringList();
    // A field of a sub-message has a role of its own, named with an underscore between the two
    // levels. Row 2 is the last of the three tables.
    QTest::newRow("[-1] two below: sub-message role")
        << tables << int(Cmd::Edit) << "tableChannels.tableChannels[-1].table.columnCount" << QVariant(5)
        << QStringList{"data 2 2 table_columnCount"};
    // Roles reach one sub-message deep. A cell lies below that, so no role of the table list shows
    // it.
    QTest::newRow("three below: nothing")
        << tables << int(Cmd::Edit) << "tableChannels.tableChannels[0].table.rows[0].columns[1]" << QVariant(9.0)
        << QStringList();
    // The command's path ends at table, a sub-message with no role of its own, so the model
    // announces all roles of all three rows.
    QTest::newRow("below without a role: all rows")
        << tables << int(Cmd::TableResize) << "tableChannels.tableChannels[0].table" << QVariant(QSize(3, 1))
        << QStringList{"data 0 2 all"};
    QTest::newRow("under [-1], append through [-1]") << lastRows << int(Cmd::Append) << lastRows << QVariant()
                                                     << QStringList{"insert 1 1", "data 0 1 path", "length 2"};
    QTest::newRow("under [-1], append through the index it stands for")
        << lastRows << int(Cmd::Append) << "tableChannels.tableChannels[2].table.rows" << QVariant()
        << QStringList{"insert 1 1", "data 0 1 path", "length 2"};
    QTest::newRow("under [-1], a cell of its row")
        << lastRows << int(Cmd::Edit) << "tableChannels.tableChannels[2].table.rows[0].columns[0]" << QVariant(8.0)
        << QStringList{"data 0 0 columns"};
    // A fourth table makes [-1] stand for index 3 instead of 2. The new table has no rows, so the
    // model resets to length 0 and stays valid.
    QTest::newRow("under [-1], append to the ancestor list")
        << lastRows << int(Cmd::Append) << tables << QVariant() << QStringList{"reset", "length 0"};
    QTest::newRow("under [-1], another element's rows")
        << lastRows << int(Cmd::Append) << "tableChannels.tableChannels[0].table.rows" << QVariant() << QStringList();
    QTest::newRow("scalar list, append") << "tableChannels.tableChannels[0].table.columnHeaders" << int(Cmd::Append)
                                         << "tableChannels.tableChannels[0].table.columnHeaders" << QVariant(7.0)
                                         << QStringList{"insert 2 2", "data 0 2 path", "length 3"};
    // In a list of scalars the edit of one element announces the whole list, unlike [3].name in a
    // list of messages.
    QTest::newRow("scalar list, element edit")
        << "tableChannels.tableChannels[0].table.columnHeaders" << int(Cmd::Edit)
        << "tableChannels.tableChannels[0].table.columnHeaders[1]" << QVariant(7.0) << QStringList{"data 0 1 all"};
    // Index 3 does not exist until the append. The new table's row list is empty, so the length
    // stays 0 and no length line appears.
    QTest::newRow("invalid, append makes it resolve") << "tableChannels.tableChannels[3].table.rows" << int(Cmd::Append)
                                                      << tables << QVariant() << QStringList{"reset", "valid 1"};
    // The target [1] lies above the model's path, so the model resets. The path still does not
    // resolve, since table has no such field; hence no valid line.
    QTest::newRow("invalid, overwrite of an ancestor resolves")
        << "tableChannels.tableChannels[1].table.nothing" << int(Cmd::RecursizeOverwrite)
        << "tableChannels.tableChannels[0]" << QVariant("tableChannels.tableChannels[1]") << QStringList{"reset"};
}

void TestConfigListModel::followsTheRoot()
{
    QFETCH(QString, modelPath);
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(QStringList, heard);
    // Each data row gets its own presenter, so one edit cannot leak into the next row. Declared
    // first, it also outlives the model that reads its root.
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    // In fatal mode the tester aborts the run on the first breach of the model contract it finds,
    // whatever the test itself compares.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    model.set_path(modelPath);
    Recorder recorder(&model);
    presenter->modify(Cmd(cmd), path, value, client);
    QCOMPARE(recorder.lines, heard);
}

// Every structural command, mounts and close, with the model contract checked on every signal.
void TestConfigListModel::contractUnderEveryCommand()
{
    auto presenter = configfixture::presenter();
    presenter->setBinaryConfiguration(configfixture::clientConfig());
    constexpr auto function = ConfigurationPresenter::Function;
    ConfigListModel channels;
    ConfigChannelListModel channelList;
    ConfigListModel rows;
    ConfigListModel headers;
    QAbstractItemModelTester t1(&channels, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&channelList, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t4(&headers, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first pair names its type so that the list's element type can be deduced for the others.
    // The path is set before the root, so the models resolve when the root arrives.
    for (auto [model, path] : {std::pair<ConfigListModel *, const char *>{&channels, "userChannels.channels"},
                               {&channelList, "userChannels.channels"},
                               {&rows, "tableChannels.tableChannels[-1].table.rows"},
                               {&headers, "tableChannels.tableChannels[0].table.columnHeaders"}}) {
        model->set_path(path);
        model->setRoot(presenter->root());
    }
    const auto run = [&](Cmd cmd, const QString &path, const QVariant &value = {}) {
        presenter->modify(cmd, path, value, function);
    };
    // The channel list grows and shrinks through the next six steps. The last Resize leaves one
    // channel, whatever came before, and the length check below relies on that.
    run(Cmd::Append, "userChannels.channels", QVariantMap{{"name", "c4"}});
    run(Cmd::Duplicate, "userChannels.channels[0]");
    run(Cmd::Remove, "userChannels.channels[1]");
    run(Cmd::Move, "userChannels.channels[0]", 3);
    run(Cmd::Resize, "userChannels.channels", 8);
    run(Cmd::Resize, "userChannels.channels", 1);
    run(Cmd::Edit, "userChannels.channels[-1].name", "n");
    run(Cmd::Append, "tableChannels.tableChannels[-1].table.rows");
    run(Cmd::TableResize, "tableChannels.tableChannels[-1].table", QSize(4, 5));
    run(Cmd::TableSortColumns, "tableChannels.tableChannels[0].table");
    run(Cmd::TableSortRows, "tableChannels.tableChannels[0].table");
    run(Cmd::Append, "tableChannels.tableChannels[0].table.columnHeaders", 0.5);
    // Copies table 0 over the last table, index 2, so that table is back to one row after the
    // append and resize above. Table 0 itself keeps the three headers it has since the append of
    // 0.5.
    run(Cmd::RecursizeOverwrite, "tableChannels.tableChannels[0]", "tableChannels.tableChannels[-1]");
    // [-1] now stands for the new, empty table 3, so the rows model drops to 0. Removing that
    // table brings it back to table 2 with its one row.
    run(Cmd::Append, "tableChannels.tableChannels");
    QCOMPARE(rows.length(), 0);
    run(Cmd::Remove, "tableChannels.tableChannels[3]");
    QCOMPARE(channels.length(), 1);
    QCOMPARE(rows.length(), 1);
    QCOMPARE(headers.length(), 3);
    // Closing empties the models but leaves their paths and roots set, so mounting a configuration
    // again fills them without another call.
    presenter->close();
    for (ConfigListModel *model : std::initializer_list<ConfigListModel *>{&channels, &channelList, &rows, &headers}) {
        QVERIFY(!model->valid());
        QCOMPARE(model->rowCount(), 0);
    }
    presenter->setBinaryConfiguration(configfixture::clientConfig());
    QCOMPARE(channelList.length(), 4);
    QCOMPARE(rows.length(), 1);
}

void TestConfigListModel::channelPropertiesRoles()
{
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    const QHash<int, QByteArray> roles = model.roleNames();
    // path and modelData take 256 and 257, and the 20 fields of the channel message follow from
    // 258 to 277.
    QCOMPARE(roles.size(), 22);
    QCOMPARE(roles.value(256), "path");
    QCOMPARE(roles.value(257), "modelData");
    QCOMPARE(roles.value(258), "id");
    QCOMPARE(roles.value(259), "name");
    QCOMPARE(roles.value(262), "unitsId");
    QCOMPARE(roles.value(274), "type");
    QCOMPARE(roles.value(275), "filterStrength_UNUSED");
    QCOMPARE(roles.value(277), "lowpassFrequencyOverrideHz");
}

void TestConfigListModel::logGroupRoles()
{
    // The test keeps its own shared pointer to the message, so it can check afterwards that
    // reading through the model did not change it.
    auto logger = std::make_shared<api::Logger>();
    logger->add_groups()->set_name("g0");
    logger->mutable_groups(0)->mutable_startconditions()->set_channelid(7);
    ConfigRoot root(0, "api", api::EnumReflectionAnchor_descriptor());
    root.setMessage(logger);
    ConfigListModel model;
    model.setRoot(&root);
    model.set_path("groups");
    const QHash<int, QByteArray> roles = model.roleNames();
    // The 17 roles are path, modelData, name, and seven for each of the two condition messages:
    // 259 to 265 and 266 to 272.
    QCOMPARE(roles.size(), 17);
    QCOMPARE(roles.value(258), "name");
    QCOMPARE(roles.value(259), "startConditions_name");
    QCOMPARE(roles.value(260), "startConditions_conditions");
    QCOMPARE(roles.value(265), "startConditions_onFalseEventId");
    QCOMPARE(roles.value(266), "stopConditions_name");
    QCOMPARE(roles.value(272), "stopConditions_onFalseEventId");
    const QModelIndex row = model.index(0);
    QCOMPARE(model.data(row, 258), QVariant("g0"));
    QCOMPARE(model.data(row, 264), QVariant(7u));
    // A repeated sub-field reads as its first element, none here.
    QCOMPARE(model.data(row, 260), QVariant());
    // Reading an unset sub-message leaves it unset.
    QCOMPARE(model.data(row, 270), QVariant(0u));
    QVERIFY(!logger->groups(0).has_stopconditions());
}

void TestConfigListModel::scalarList()
{
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("tableChannels.tableChannels[0].table.columnHeaders");
    QVERIFY(model.valid());
    // Elements that are not messages have no fields, so path and modelData are the whole role
    // table, and a lookup by field name gives an invalid value.
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "path"}, {257, "modelData"}}));
    QCOMPARE(model.data(model.index(1), 257), QVariant(2.0));
    QCOMPARE(model.data(model.index(1), 258), QVariant());
    QCOMPARE(model.value("x", 1), QVariant());
}

void TestConfigListModel::cells()
{
    auto presenter = configfixture::presenter();
    presenter->modify(Cmd::Edit, "userChannels.channels[1].filterStrength_UNUSED", 3, client);
    ConfigListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    const QModelIndex row = model.index(1);
    QCOMPARE(model.data(model.index(2), 256), QVariant("userChannels.channels[2]"));
    QCOMPARE(model.data(row, 259), QVariant("c1"));
    QCOMPARE(model.data(row, 257).toHash().value("name"), QVariant("c1"));
    // data gives nothing for this role although the field holds 3; value, which looks the field up
    // by name, does read it.
    QCOMPARE(model.data(row, 275), QVariant());
    QCOMPARE(model.value("filterStrength_UNUSED", 1), QVariant(3u));
    // Four channels end at row 3, so 4 is just past the list. As a row, -1 is not taken for the
    // last element, unlike in a path.
    QCOMPARE(model.value("name", 4), QVariant());
    QCOMPARE(model.value("name", -1), QVariant());
    QCOMPARE(model.data(row, 999), QVariant());
}

void TestConfigListModel::unresolvedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("a singular field") << "tableChannels.version";
    QTest::newRow("ends in an index") << "userChannels.channels[2]";
    QTest::newRow("no such field") << "userChannels.nothing";
    QTest::newRow("parent out of range") << "tableChannels.tableChannels[7].table.rows";
}

void TestConfigListModel::unresolvedPaths()
{
    QFETCH(QString, path);
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    // A valid path comes first, so the next call has to clear a filled model, and the empty path
    // counts as a change.
    model.set_path("userChannels.channels");
    QVERIFY(model.valid());
    model.set_path(path);
    QVERIFY(!model.valid());
    QCOMPARE(model.length(), 0);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.roleNames().isEmpty());
}

void TestConfigListModel::orderOfAnnouncements()
{
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    model.set_path("userChannels.channels");
    Recorder recorder(&model);
    model.setRoot(presenter->clientRoot());
    // Filling goes rows, length, valid; emptying below goes the other way round. A listener to
    // valid thus hears true when the rows are already there, and false before they are reset.
    QCOMPARE(recorder.lines, (QStringList{"reset", "length 4", "valid 1"}));
    recorder.lines.clear();
    model.set_path("userChannels.nothing");
    QCOMPARE(recorder.lines, (QStringList{"valid 0", "length 0", "reset"}));
}

void TestConfigListModel::settersAnnounceChangesOnly()
{
    auto presenter = configfixture::presenter();
    ConfigListModel model;
    QSignalSpy paths(&model, &ConfigListModel::pathChanged);
    QSignalSpy roots(&model, &ConfigListModel::rootChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QVERIFY(model.set_path("userChannels.channels"));
    model.setRoot(presenter->clientRoot());
    // Setting a path without a root resets once, and the root resets again. Setting the same path
    // and root later gives neither a signal nor a reset.
    QCOMPARE(resets.size(), 2);
    QVERIFY(!model.set_path("userChannels.channels"));
    model.setRoot(presenter->clientRoot());
    QCOMPARE(paths.size(), 1);
    QCOMPARE(roots.size(), 1);
    QCOMPARE(resets.size(), 2);
}

void TestConfigListModel::channelListFollowsTheRoot_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("heard");
    // The roles whose values come from the channel's id. The Recorder joins names in the order
    // announced, so the order here has to match the model's.
    const QString identity = "channelId,baseId,instanceId,version,isEvent,isString,isUser";
    QTest::newRow("[3].name") << int(Cmd::Edit) << "userChannels.channels[3].name" << QVariant("x")
                              << QStringList{"data 3 3 name"};
    QTest::newRow("[-1].color") << int(Cmd::Edit) << "userChannels.channels[-1].color" << QVariant("x")
                                << QStringList{"data 3 3 color"};
    QTest::newRow("[2].id, with what it packs")
        << int(Cmd::Edit) << "userChannels.channels[2].id" << QVariant(9) << QStringList{"data 2 2 " + identity};
    // Where the plain list model announces path after an insertion, this model announces the
    // identity roles, for rows 0 to 4.
    QTest::newRow("append") << int(Cmd::Append) << "userChannels.channels" << QVariant()
                            << QStringList{"insert 4 4", "data 0 4 " + identity, "length 5"};
    QTest::newRow("move") << int(Cmd::Move) << "userChannels.channels[3]" << QVariant(0) << QStringList{"data 0 3 all"};
    QTest::newRow("the events beside it")
        << int(Cmd::Edit) << "userChannels.events[0].name" << QVariant("x") << QStringList();
}

void TestConfigListModel::channelListFollowsTheRoot()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(QStringList, heard);
    auto presenter = configfixture::presenter();
    ConfigChannelListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    Recorder recorder(&model);
    presenter->modify(Cmd(cmd), path, value, client);
    QCOMPARE(recorder.lines, heard);
}

void TestConfigListModel::channelRoles()
{
    auto presenter = configfixture::presenter();
    // The low 16 bits of this id, 0x0A83, are 2691, the value expected from role 257; role 256
    // gives the id whole.
    presenter->modify(Cmd::Edit, "userChannels.channels[0].id", 0x21010A83u, client);
    presenter->modify(Cmd::Edit, "userChannels.channels[0].unitsId", 4, client);
    ConfigChannelListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    const QModelIndex row = model.index(0);
    QCOMPARE(model.data(row, 256), QVariant(0x21010A83u));
    QCOMPARE(model.data(row, 257), QVariant(2691u));
    QCOMPARE(model.data(row, 258), QVariant(1u));
    QCOMPARE(model.data(row, 268), QVariant(1u));
    QCOMPARE(model.data(row, 269), QVariant(true));
    QCOMPARE(model.data(row, 270), QVariant(false));
    QCOMPARE(model.data(row, 283), QVariant(false));
    QCOMPARE(model.data(model.index(1), 283), QVariant(true));
    QCOMPARE(model.data(row, 261), QVariant("c0"));
    QCOMPARE(model.data(row, 273), QVariant("red"));
    QCOMPARE(model.data(row, 259), QVariant(""));
    QCOMPARE(model.data(row, 271), QVariant(false));
    // 255 lies just below the first role and 284 just past the last, 283. The other four lie
    // inside the range but give no value.
    for (int alwaysInvalid : {263, 264, 266, 282, 284, 255})
        QCOMPARE(model.data(row, alwaysInvalid), QVariant());
}

void TestConfigListModel::channelRolesReannounced()
{
    auto presenter = configfixture::presenter();
    ConfigChannelListModel model;
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.channels");
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    presenter->modify(Cmd::Edit, "userChannels.channels[1].name", "x", client);
    presenter->modify(Cmd::Move, "userChannels.channels[0]", 1, client);
    presenter->modify(Cmd::Edit, "userChannels.channels[2].id", 5, client);
    QCOMPARE(changes.size(), 3);
    // Argument 2 of dataChanged is the role list; empty, as after the move, it stands for all
    // roles.
    QCOMPARE(changes.at(0).at(2).value<QList<int>>(), QList<int>{261});
    QCOMPARE(changes.at(1).at(2).value<QList<int>>(), QList<int>());
    // The roles packed into the identity follow it.
    QCOMPARE(changes.at(2).at(2).value<QList<int>>(), (QList<int>{256, 257, 258, 268, 269, 270, 283}));
    QCOMPARE(changes.at(2).at(0).value<QModelIndex>().row(), 2);
}

void TestConfigListModel::channelRoleTableAlways()
{
    auto presenter = configfixture::presenter();
    ConfigChannelListModel model;
    // The role table does not depend on a root or path, unlike in ConfigListModel, whose roles
    // vanish when the path does not resolve.
    QCOMPARE(model.roleNames(), StartupTables::channelRoleNames());
    QCOMPARE(model.roleNames().size(), 28);
    model.setRoot(presenter->clientRoot());
    model.set_path("userChannels.nothing");
    QCOMPARE(model.roleNames().size(), 28);
    QCOMPARE(model.data(model.index(0), 257), QVariant());
}

QTEST_GUILESS_MAIN(TestConfigListModel)
#include "tst_configlistmodel.moc"
