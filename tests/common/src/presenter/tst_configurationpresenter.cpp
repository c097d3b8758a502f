/*
 * Drives a ConfigurationPresenter with protobuf messages and checks what it announces, logs,
 * stores and records for undo. A presenter subclass turns signals and virtual hooks into one
 * ordered text log, which the tests compare line by line. Messages are built from text format,
 * mounted with the setBinary calls, changed through modify() by field path, and then read back or
 * compared with a snapshot. The two larger tables run a command against one shared schema text, so
 * their expected indices and sizes all follow from that text. Tests clear the log or create the
 * message catcher after mounting where only later effects count.
 */
#include "configpresenter_test.pb.h"
#include "configurationpresenter.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include <google/protobuf/stubs/strutil.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <cmath>

using google::protobuf::Message;
using Cmd = ConfigurationCommand::Cmd;
using Type = ConfigurationPresenter::ConfigType;

namespace {

// What the presenter announces, in order: the roots' row and data signals, its own signals and
// the hooks, one line each.
class RecordingPresenter : public ConfigurationPresenter
{
public:
    // The connections are made in the constructor, before a test can mount anything, so the first
    // mount is logged too. Sender and receiver live in one thread, so the slots run directly and
    // the log order is the order of emission.
    RecordingPresenter()
        : ConfigurationPresenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor())
    {
        // The lines of the four roots start with the numeric type of the root, which tells
        // otherwise equal signals apart. The tests expect 1 for the function root, 2 for the
        // device root and 3 for the client root.
        for (ConfigRoot *r : {root(), volatileRoot(), deviceRoot(), clientRoot()}) {
            const QString prefix = QString::number(r->type()) + QLatin1Char(' ');
            // The lambda copies prefix, because that string belongs to one pass of the loop and is
            // gone by the time a signal arrives.
            connect(r, &ConfigRoot::messageChanged, this, [=] { log << prefix + "messageChanged"; });
            connect(r, &ConfigRoot::beginInsertRows, this, [=](const QString &path, int first, int last) {
                log << prefix + QStringLiteral("beginInsertRows %1 %2 %3").arg(path).arg(first).arg(last);
            });
            connect(r, &ConfigRoot::endInsertRows, this,
                    [=](const QString &path) { log << prefix + "endInsertRows " + path; });
            connect(r, &ConfigRoot::beginRemoveRows, this, [=](const QString &path, int first, int last) {
                log << prefix + QStringLiteral("beginRemoveRows %1 %2 %3").arg(path).arg(first).arg(last);
            });
            connect(r, &ConfigRoot::endRemoveRows, this,
                    [=](const QString &path) { log << prefix + "endRemoveRows " + path; });
            connect(r, &ConfigRoot::dataChanged, this,
                    [=](const QString &path) { log << prefix + "dataChanged " + path; });
        }
        // Keeping the shared pointer holds the published message alive after the signal, so a test
        // can compare its address and its content with the mounted one.
        connect(this, &ConfigurationPresenter::configChanged, this, [this](std::shared_ptr<Message> message) {
            log << QStringLiteral("configChanged");
            lastPublished = message;
        });
        // Only the address is kept, for comparing the objects announced by successive signals; it
        // is never dereferenced.
        connect(this, &ConfigurationPresenter::userChannelsChanged, this, [this](std::shared_ptr<api::Channels> c) {
            log << QStringLiteral("userChannelsChanged");
            channelPointers << c.get();
        });
        connect(this, &ConfigurationPresenter::userEnumsChanged, this, [this] { log << "userEnumsChanged"; });
        connect(this, &ConfigurationPresenter::enumAssociationsChanged, this,
                [this] { log << "enumAssociationsChanged"; });
    }

    // The four overrides replace the base hooks and do nothing but record. The name each passes
    // becomes the end of the log line, for example "hook Function".
    void configurationUpdated(std::shared_ptr<Message> m) override { hook("Function", m); }
    void volatileConfigurationUpdated(std::shared_ptr<Message> m) override { hook("Volatile", m); }
    void deviceConfigurationUpdated(std::shared_ptr<Message> m) override { hook("Device", m); }
    void clientConfigurationUpdated(std::shared_ptr<Message> m) override { hook("Client", m); }

    QStringList log;
    QList<const void *> channelPointers;
    std::shared_ptr<Message> lastPublished;
    // Held apart from lastPublished so that commands() can check that the hook and the signal
    // received different objects.
    std::shared_ptr<Message> lastHooked;

private:
    void hook(const char *which, std::shared_ptr<Message> m)
    {
        log << QStringLiteral("hook ") + which;
        lastHooked = m;
    }
};

// Builds a fresh message from protobuf text format on each call, so no two mounts share an object.
// Fields that the text leaves out stay unset, which the tests on presence and defaults rely on.
std::shared_ptr<configtest::TestConfig> config(const char *text)
{
    auto message = std::make_shared<configtest::TestConfig>();
    const bool parsed = google::protobuf::TextFormat::ParseFromString(text, message.get());
    Q_ASSERT(parsed);
    return message;
}

// Gives a message as one line for the expected strings and the failure output. The single-line
// printer leaves a space after the last field, so the result is trimmed; without that, "{ %1 }"
// style texts would contain two spaces before the brace.
QString textOf(const Message &message)
{
    std::string text;
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.PrintToString(message, &text);
    return QString::fromStdString(text).trimmed();
}

// The presenter's info and warning lines, without the cache look-ups every change of a message
// without those fields makes.
QStringList linesOf(const MessageCatcher &catcher)
{
    // Filtering works on a copy of the list, so the catcher keeps its own. A line that does not
    // begin with the given prefix stays in and has to match the expected text exactly, order
    // included.
    QStringList lines = catcher.messages();
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("info: Set configuration took")); });
    return lines;
}

// One mount of the whole test schema, shared by the command tables.
constexpr const char *mounted = R"(
    name: "a" count: 4 values: [1, 2] words: ["w"]
    tree { name: "root" child { name: "kid" } }
    nodes { name: "n0" count: 1 } nodes { name: "n1" count: 2 values: 7 } nodes { name: "n2" }
    table { columnCount: 3 rowCount: 2 columnHeaders: [3, 1, 2] rowHeaders: [10, 20]
            rows { columns: [1, 2, 3] } rows { columns: [4, 5, 6] } }
    leaf { name: "l" })";

} // namespace

// Each private slot is a test that builds its own presenter, so none depends on what another left
// behind. A slot ending in _data fills the table for the slot of the same name, which then runs
// once per row.
class TestConfigurationPresenter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once ahead of the other slots, so the types are registered before a
    // presenter is created or any QML is compiled.
    void initTestCase() { registerConfigurationTypes(); }
    void commands_data();
    void commands();
    void publishesCopies();
    void userChannelCache();
    void clientCacheLookups();
    void closeAndFilename();
    void noMessageMounted();
    void readAndSize_data();
    void readAndSize();
    void readingChangesNothing();
    void iteration();
    void undoRedoSequence();
    void undoTagsFromItems();
    void undoTagsFromQml();
    void undoGroups();
    void groupsDoNotNest();
    void unendedGroup();
    void mountsAndHistory();
    void structuralEditsDropHistory_data();
    void structuralEditsDropHistory();
    void negativeIndexResolvedWhenRecorded();
};

// Each command on the same mounted message: what it announces, what it logs and what it leaves.
void TestConfigurationPresenter::commands_data()
{
    // The command travels as a plain int, so that a row can also carry 17, a number the presenter
    // has to refuse.
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    // The complete expected log of the command, in order. An empty list means that nothing may be
    // announced at all.
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("lines");
    // Changed fields, in text form; the iteration counter is left out.
    QTest::addColumn<QString>("changes");

    // The two lines that close a published command. A command signals first and calls the hook
    // second; a mount does it the other way round, as publishesCopies() shows.
    const QStringList published{"configChanged", "hook Function"};
    // Puts the data signal of the function root in front of the published pair: changed("name")
    // gives "1 dataChanged name", "configChanged", "hook Function".
    const auto changed = [&](const QString &data) { return QStringList{"1 dataChanged " + data} + published; };
    const auto info = [](const QString &line) { return QStringList{"info: " + line}; };

    // An edit that stores the present value is no change, so it neither announces nor logs. The
    // refused edits below are silent in the same way apart from their info line, while other
    // commands publish even when they are refused.
    QTest::newRow("edit unchanged") << int(Cmd::Edit) << "name" << QVariant("a") << QStringList() << QStringList()
                                    << "";
    QTest::newRow("edit string") << int(Cmd::Edit) << "name" << QVariant("b") << changed("name") << QStringList()
                                 << R"(name: "b")";
    // Text is converted to the type of the field, so "12" is stored as the number 12.
    QTest::newRow("edit uint32 from text")
        << int(Cmd::Edit) << "count" << QVariant("12") << changed("count") << QStringList() << "count: 12";
    QTest::newRow("edit uint32 with a word") << int(Cmd::Edit) << "count" << QVariant("twelve") << QStringList()
                                             << info(R"(Invalid value QVariant(QString, "twelve"))") << "";
    // The sign is checked against the field type: count is unsigned, so -1 is refused and not
    // wrapped to a large number.
    QTest::newRow("edit uint32 negative")
        << int(Cmd::Edit) << "count" << QVariant(-1) << QStringList() << info("Invalid value QVariant(int, -1)") << "";
    // 1 shifted left by 40 is 1099511627776, far above the int32 maximum of 2147483647. The value
    // must be refused and not cut down to 32 bits.
    QTest::newRow("edit int32 beyond range")
        << int(Cmd::Edit) << "offset" << QVariant(qlonglong(1) << 40) << QStringList()
        << info("Invalid value QVariant(qlonglong, 1099511627776)") << "";
    QTest::newRow("edit enum by name") << int(Cmd::Edit) << "mode" << QVariant("MODE_ON") << changed("mode")
                                       << QStringList() << "mode: MODE_ON";
    QTest::newRow("edit enum unknown name") << int(Cmd::Edit) << "mode" << QVariant("MODE_SIDEWAYS") << QStringList()
                                            << info(R"(Invalid value QVariant(QString, "MODE_SIDEWAYS"))") << "";
    // Bytes are set from a list of numbers, one per byte. The expected text is octal, so 255 shows
    // as \377.
    QTest::newRow("edit bytes") << int(Cmd::Edit) << "data" << QVariant(QVariantList{1, 2, 255}) << changed("data")
                                << QStringList() << R"(data: "\001\002\377")";
    QTest::newRow("edit element") << int(Cmd::Edit) << "nodes[1].name" << QVariant("x") << changed("nodes[1].name")
                                  << QStringList() << R"(nodes[1]: { name: "x" count: 2 values: 7 })";
    // With three nodes, -1 means index 2. The signal repeats the path as the caller wrote it,
    // whereas the undo history stores the resolved index, see negativeIndexResolvedWhenRecorded().
    QTest::newRow("edit last element") << int(Cmd::Edit) << "nodes[-1].name" << QVariant("x")
                                       << changed("nodes[-1].name") << QStringList() << R"(nodes[2]: { name: "x" })";
    QTest::newRow("edit last double") << int(Cmd::Edit) << "values[-1]" << QVariant(9.5) << changed("values[-1]")
                                      << QStringList() << "values[1]: 9.5";
    // values has two elements, so the indices 0 and 1 are valid, as are -2 and -1 counted from the
    // end. This is the first index past the upper bound.
    QTest::newRow("edit double outside") << int(Cmd::Edit) << "values[2]" << QVariant(9.5) << QStringList()
                                         << info("Invalid index \"values[2]\"") << "";
    // The matching lower bound: -3 plus the size 2 is -1, which is still before the first element.
    QTest::newRow("edit double before the first") << int(Cmd::Edit) << "values[-3]" << QVariant(9.5) << QStringList()
                                                  << info("Invalid index \"values[-3]\"") << "";
    // A repeated field as the last step is reported as an invalid field. In the next row the index
    // is missing at an earlier step, and the message speaks of an invalid path instead.
    QTest::newRow("edit repeated without index")
        << int(Cmd::Edit) << "values" << QVariant(9.5) << QStringList() << info("Invalid field \"values\"") << "";
    QTest::newRow("edit through repeated without index") << int(Cmd::Edit) << "nodes.name" << QVariant("x")
                                                         << QStringList() << info("Invalid path \"nodes.name\"") << "";
    QTest::newRow("edit missing field") << int(Cmd::Edit) << "missing" << QVariant(1) << QStringList()
                                        << info("Invalid field \"missing\"") << "";
    // The mounted text sets tree.child but not the child below it. The edit creates the missing
    // level on the way, and the signal still names just the leaf that was written.
    QTest::newRow("edit unset sub-message")
        << int(Cmd::Edit) << "tree.child.child.name" << QVariant("deep") << changed("tree.child.child.name")
        << QStringList() << R"(tree.child.child.name: "deep")";
    // An unknown command stops before publishing, so unlike a refused append or resize it leaves
    // the iteration counter alone.
    QTest::newRow("command none") << int(Cmd::None) << "name" << QVariant() << QStringList()
                                  << info("Illegal command 0") << "";
    QTest::newRow("command 17") << 17 << "name" << QVariant() << QStringList() << info("Illegal command 17") << "";
    // Refused before anything is read or announced, and still published as every DBC command is.
    QTest::newRow("DBC import into a field of another element type")
        << int(Cmd::DBCImport) << "nodes" << QVariant("a.dbc") << published
        << QStringList{"warning: Field \"nodes\" does not hold \"api.CanRxMessageGroup\""} << "";

    // Three nodes are mounted, so the new element gets index 3, which is both first and last of
    // the inserted range. The map sets the fields of the new message by name.
    QTest::newRow("append message") << int(Cmd::Append) << "nodes"
                                    << QVariant(QVariantMap{{"name", "new"}, {"count", 5}})
                                    << QStringList{"1 beginInsertRows nodes 3 3", "1 endInsertRows nodes"} + published
                                    << QStringList() << R"(nodes[3]: { name: "new" count: 5 })";
    QTest::newRow("append double") << int(Cmd::Append) << "values" << QVariant(3.5)
                                   << QStringList{"1 beginInsertRows values 2 2", "1 endInsertRows values"} + published
                                   << QStringList() << "values[2]: 3.5";
    // Repeated strings cannot be appended to; 9 is protobuf's number for the string type. From
    // here on a refused command is still published, which makes the iteration counter go up
    // although no field changes.
    QTest::newRow("append string refused") << int(Cmd::Append) << "words" << QVariant("x") << published
                                           << info("Unsupported field type for append 9") << "";
    // No row signals are expected, so the value has to be converted before an insertion is
    // announced. Announcing first would leave a view with a row that never arrives.
    QTest::newRow("append text as number") << int(Cmd::Append) << "values" << QVariant("many") << published
                                           << info(R"(Invalid value QVariant(QString, "many"))") << "";
    // An unknown key refuses the whole append: neither a row signal nor a half-filled element may
    // remain.
    QTest::newRow("append unknown field") << int(Cmd::Append) << "nodes" << QVariant(QVariantMap{{"colour", 1}})
                                          << published << info("Invalid field \"colour\"") << "";
    QTest::newRow("append non-repeated") << int(Cmd::Append) << "name" << QVariant() << published
                                         << info(R"(Illegal append on non-repeated field :  "name")") << "";
    QTest::newRow("append under missing")
        << int(Cmd::Append) << "nope.nodes" << QVariant() << published << info("Invalid path \"nope.nodes\"") << "";

    // n2 moves up from index 2 to index 1. The position-by-position comparison therefore reports
    // index 1 as changed and index 2 as removed, not the element n1 that was taken out.
    QTest::newRow("remove middle") << int(Cmd::Remove) << "nodes[1]" << QVariant()
                                   << QStringList{"1 beginRemoveRows nodes 1 1", "1 endRemoveRows nodes"} + published
                                   << QStringList() << R"(nodes[1]: { name: "n2" }, nodes[2]: removed)";
    // Index 3 equals the count and is one past the end. Removing there, or without any index as in
    // the next row, does nothing and logs nothing, but is published.
    QTest::newRow("remove outside") << int(Cmd::Remove) << "nodes[3]" << QVariant() << published << QStringList() << "";
    QTest::newRow("remove without index")
        << int(Cmd::Remove) << "nodes" << QVariant() << published << QStringList() << "";
    // The message quotes just the last step of the path, "child[0]", and not the path as a whole.
    QTest::newRow("remove non-repeated") << int(Cmd::Remove) << "tree.child[0]" << QVariant() << published
                                         << info(R"(Illegal remove on non-repeated field :  "child[0]")") << "";

    // A resize to the present size must not send row signals, since no row comes or goes. A
    // negative size, in the next row, is ignored in the same quiet way.
    QTest::newRow("resize same") << int(Cmd::Resize) << "values" << QVariant(2) << published << QStringList() << "";
    QTest::newRow("resize negative") << int(Cmd::Resize) << "values" << QVariant(-1) << published << QStringList()
                                     << "";
    // Growing from 2 to 4 announces the rows 2 to 3 in a single signal pair and fills them with
    // zero.
    QTest::newRow("resize grows doubles")
        << int(Cmd::Resize) << "values" << QVariant(4)
        << QStringList{"1 beginInsertRows values 2 3", "1 endInsertRows values"} + published << QStringList()
        << "values[2]: 0, values[3]: 0";
    // Shrinking from 3 to 1 keeps index 0 and announces the removed range 1 to 2 once, not row by
    // row.
    QTest::newRow("resize shrinks messages")
        << int(Cmd::Resize) << "nodes" << QVariant(1)
        << QStringList{"1 beginRemoveRows nodes 1 2", "1 endRemoveRows nodes"} + published << QStringList()
        << "nodes[1]: removed, nodes[2]: removed";
    // Growing needs new default elements, and as with append this is refused for strings.
    QTest::newRow("resize grows strings refused")
        << int(Cmd::Resize) << "words" << QVariant(3) << published << info("Unsupported field type for resize 9") << "";
    // One more than a million. The size is rejected before anything is allocated for it or
    // announced.
    QTest::newRow("resize beyond a million") << int(Cmd::Resize) << "values" << QVariant(1000001) << published
                                             << info("Invalid size QVariant(int, 1000001)") << "";
    QTest::newRow("resize to a word") << int(Cmd::Resize) << "values" << QVariant("lots") << published
                                      << info(R"(Invalid size QVariant(QString, "lots"))") << "";
    QTest::newRow("resize singular") << int(Cmd::Resize) << "name" << QVariant(3) << published
                                     << info("Invalid field \"name\"") << "";

    // The copy of nodes[1] goes to the end of the list, index 3, not next to its source. Count 2
    // and the value 7 come from the source, and the map then replaces the name.
    QTest::newRow("duplicate with override")
        << int(Cmd::Duplicate) << "nodes[1]" << QVariant(QVariantMap{{"name", "copy"}})
        << QStringList{"1 beginInsertRows nodes 3 3", "1 endInsertRows nodes"} + published << QStringList()
        << R"(nodes[3]: { name: "copy" count: 2 values: 7 })";
    QTest::newRow("duplicate outside") << int(Cmd::Duplicate) << "nodes[3]" << QVariant() << published
                                       << info("Invalid index \"nodes[3]\"") << "";
    // Duplicating works on elements that are messages, so a number in a repeated field is refused
    // even though its index is valid.
    QTest::newRow("duplicate scalar") << int(Cmd::Duplicate) << "values[0]" << QVariant() << published
                                      << info(R"(Illegal duplicate on non-message field :  "values[0]")") << "";
    // As with append, a value that cannot be converted means that no copy is added and no row is
    // announced.
    QTest::newRow("duplicate with a bad override")
        << int(Cmd::Duplicate) << "nodes[0]" << QVariant(QVariantMap{{"count", "many"}}) << published
        << info(R"(Invalid value QVariant(QString, "many"))") << "";

    // The target is the index the element has after the move: n0 ends at 2, and n1 and n2 each
    // step down by one. It is announced as a data change of the whole list, not as rows removed
    // and inserted.
    QTest::newRow("move first to last")
        << int(Cmd::Move) << "nodes[0]" << QVariant(2) << changed("nodes") << QStringList()
        << R"(nodes[0]: { name: "n1" count: 2 values: 7 }, nodes[1]: { name: "n2" }, nodes[2]: { name: "n0" count: 1 })";
    // With three elements the valid targets are 0 to 2. The count itself is refused without a log
    // line.
    QTest::newRow("move to the count") << int(Cmd::Move) << "nodes[0]" << QVariant(3) << published << QStringList()
                                       << "";
    QTest::newRow("move non-repeated") << int(Cmd::Move) << "tree.child[0]" << QVariant(1) << published
                                       << info(R"(Illegal move on non-repeated field :  "child[0]")") << "";

    // The width of the size is the column count and the height the row count. A width of -1 keeps
    // the present 3 columns, while the rows grow from 2 to 4, hence "table 3x4".
    QTest::newRow("table keeps columns") << int(Cmd::TableResize) << "table" << QVariant(QSize(-1, 4))
                                         << changed("table") << QStringList() << "table 3x4";
    // Zero is raised to one in both directions, so a table keeps at least one cell.
    QTest::newRow("table of nothing") << int(Cmd::TableResize) << "table" << QVariant(QSize(0, 0)) << changed("table")
                                      << QStringList() << "table 1x1";
    // The limit applies to the product: 2000 times 501 is 1002000 cells, though neither number is
    // large by itself.
    QTest::newRow("table beyond a million cells")
        << int(Cmd::TableResize) << "table" << QVariant(QSize(2000, 501)) << published
        << info("Invalid size QVariant(QSize, QSize(2000, 501))") << "";
    QTest::newRow("table size from a word") << int(Cmd::TableResize) << "table" << QVariant("big") << published
                                            << info(R"(Invalid size QVariant(QString, "big"))") << "";
    // A message that is no table is left as it is, without a log line, and the command is still
    // published.
    QTest::newRow("table resize of a leaf")
        << int(Cmd::TableResize) << "leaf" << QVariant(QSize(1, 1)) << published << QStringList() << "";
    // The headers 3, 1, 2 become 1, 2, 3. The expected text lacks the "and more" suffix, so the
    // row also requires that cells and row headers stay as they were.
    QTest::newRow("sort columns") << int(Cmd::TableSortColumns) << "table" << QVariant() << changed("table")
                                  << QStringList() << "table.columnHeaders: 1, 2, 3";
    // The row headers 10 and 20 are in order already, so nothing differs afterwards. The data
    // signal is sent regardless.
    QTest::newRow("sort rows") << int(Cmd::TableSortRows) << "table" << QVariant() << changed("table") << QStringList()
                               << "";

    // The path is the source and the value names the destination, which is also what the signal
    // reports. The old count 1 of nodes[0] is gone afterwards, so the element is replaced and not
    // merged.
    QTest::newRow("overwrite element") << int(Cmd::RecursizeOverwrite) << "tree" << QVariant("nodes[0]")
                                       << changed("nodes[0]") << QStringList()
                                       << R"(nodes[0]: { name: "root" child { name: "kid" } })";
    QTest::newRow("overwrite from a number") << int(Cmd::RecursizeOverwrite) << "tree" << QVariant(3) << published
                                             << info("Invalid destination path type QVariant(int, 3)") << "";
    // Source and destination must be of the same message type; the leaf and the tree are not.
    QTest::newRow("overwrite across types") << int(Cmd::RecursizeOverwrite) << "leaf" << QVariant("tree") << published
                                            << info("Invalid destination path \"tree\"") << "";
    // This row and the next two refuse overlapping paths. Copying a message over itself, into its
    // own inside or over the message that holds it would destroy the source or change it while it
    // is being read.
    QTest::newRow("overwrite itself") << int(Cmd::RecursizeOverwrite) << "tree" << QVariant("tree") << published
                                      << info("Invalid destination path \"tree\"") << "";
    QTest::newRow("overwrite a descendant") << int(Cmd::RecursizeOverwrite) << "tree" << QVariant("tree.child")
                                            << published << info("Invalid destination path \"tree.child\"") << "";
    QTest::newRow("overwrite an ancestor") << int(Cmd::RecursizeOverwrite) << "tree.child" << QVariant("tree")
                                           << published << info("Invalid destination path \"tree\"") << "";
}

// The changes as short text: "field: value" for changed singular fields, element paths for
// changed elements; compared with a fresh mount of the same text.
static QString changesBetween(const configtest::TestConfig &before, const configtest::TestConfig &after)
{
    // Covers the fields that the rows alter. A new row that changes another field needs a branch
    // here first, or its expected text stays empty. The parts are joined in the order in which
    // they are checked.
    QStringList changes;
    const auto add = [&](bool differs, const QString &text) {
        if (differs)
            changes << text;
    };
    add(before.name() != after.name(), QStringLiteral("name: \"%1\"").arg(QString::fromStdString(after.name())));
    add(before.count() != after.count(), QStringLiteral("count: %1").arg(after.count()));
    add(before.mode() != after.mode(),
        QStringLiteral("mode: %1").arg(QString::fromStdString(configtest::Mode_Name(after.mode()))));
    // The bytes are escaped before they go into the text, so that unprintable ones can be written
    // in the table: 1, 2, 255 becomes \001\002\377.
    if (before.data() != after.data())
        changes << QStringLiteral("data: \"%1\"").arg(QString::fromStdString(google::protobuf::CEscape(after.data())));
    // Runs to the longer of the two lists, to catch growth as well as shrinking. The order of the
    // conditions matters: the end of the new list is checked first, then the end of the old one,
    // so neither list is read outside its range.
    for (int i = 0; i < std::max(before.values_size(), after.values_size()); ++i) {
        if (i >= after.values_size())
            changes << QStringLiteral("values[%1]: removed").arg(i);
        else if (i >= before.values_size() || before.values(i) != after.values(i))
            changes << QStringLiteral("values[%1]: %2").arg(i).arg(after.values(i));
    }
    // Equals also tells a field that is unset from one that is set to its default, so a
    // sub-message created by accident counts as a difference.
    const auto differs = [](const Message &a, const Message &b) {
        return !google::protobuf::util::MessageDifferencer::Equals(a, b);
    };
    // The getters return default instances for unset levels and create nothing, so looking this
    // deep does not alter either message. A change in the tree is reported only if the third level
    // is present afterwards.
    if (differs(before.tree(), after.tree()) && after.tree().child().has_child())
        changes << QStringLiteral("tree.child.child.name: \"%1\"")
                       .arg(QString::fromStdString(after.tree().child().child().name()));
    for (int i = 0; i < std::max(before.nodes_size(), after.nodes_size()); ++i) {
        if (i >= after.nodes_size()) {
            changes << QStringLiteral("nodes[%1]: removed").arg(i);
        } else if (i >= before.nodes_size()) {
            changes << QStringLiteral("nodes[%1]: { %2 }").arg(i).arg(textOf(after.nodes(i)));
        } else if (differs(before.nodes(i), after.nodes(i))) {
            changes << QStringLiteral("nodes[%1]: { %2 }").arg(i).arg(textOf(after.nodes(i)));
        }
    }
    // Two kinds of table change are told apart. If the counts differ, the text gives the new size;
    // if they are equal, it lists the column headers.
    if (differs(before.table(), after.table())) {
        const api::Table &t = after.table();
        if (t.columncount() != before.table().columncount() || t.rowcount() != before.table().rowcount()) {
            // Every length follows the counts, and the old cells stay where they were.
            bool consistent = t.columnheaders_size() == int(t.columncount()) && t.rowheaders_size() == int(t.rowcount())
                && t.rows_size() == int(t.rowcount());
            // Checks each cell of the resized table. For 3x2 grown to 3x4, rows 0 and 1 must hold
            // 1 to 6 as before, and rows 2 and 3 must be zero.
            for (int r = 0; r < t.rows_size(); ++r) {
                consistent = consistent && t.rows(r).columns_size() == int(t.columncount());
                for (int c = 0; c < t.rows(r).columns_size(); ++c) {
                    // A cell is old only if both its row and its column existed before. The row is
                    // tested first, because the column test reads that row.
                    const bool old = r < before.table().rows_size() && c < before.table().rows(r).columns_size();
                    consistent = consistent && t.rows(r).columns(c) == (old ? before.table().rows(r).columns(c) : 0.0);
                }
            }
            // " broken" is added when a length or a cell does not fit, so that an expected "table
            // 3x4" fails even though the counts are right.
            changes << QStringLiteral("table %1x%2%3")
                           .arg(t.columncount())
                           .arg(t.rowcount())
                           .arg(consistent ? "" : " broken");
        } else {
            QStringList headers;
            for (double h : t.columnheaders())
                headers << QString::number(h);
            // Puts the old column headers into a copy of the new table. Whatever still differs
            // from the old table then lies outside those headers and is flagged with "and more".
            api::Table cellsOnly = t;
            cellsOnly.mutable_columnheaders()->CopyFrom(before.table().columnheaders());
            changes << QStringLiteral("table.columnHeaders: %1%2")
                           .arg(headers.join(", "), differs(cellsOnly, before.table()) ? " and more" : "");
        }
    }
    return changes.join(", ");
}

void TestConfigurationPresenter::commands()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, lines);
    QFETCH(QString, changes);

    RecordingPresenter presenter;
    // The function message is mounted without a copy, so this pointer shows the effect of the
    // command directly.
    const auto message = config(mounted);
    presenter.setBinaryConfiguration(message);
    // A copy by value, taken after the mount; a second pointer would follow the change and never
    // show a difference.
    const configtest::TestConfig before = *message;
    // Drops the lines of the mount, which are not part of the expected list. The catcher is
    // created after the mount for the same reason.
    presenter.log.clear();
    MessageCatcher catcher;
    presenter.modify(ConfigurationCommand::Cmd(cmd), path, value);

    QCOMPARE(presenter.log, announced);
    QCOMPARE(linesOf(catcher), lines);
    QCOMPARE(changesBetween(before, *message), changes);
    // A published change counts once in the iteration and comes with a private copy of it all.
    const bool published = announced.contains("configChanged");
    // The mounted text sets no iteration, so it starts at 0. Whether it must be 1 afterwards is
    // read from the expected announcements, which ties the counter to publishing and not to a real
    // change.
    QCOMPARE(message->iteration(), published ? 1u : 0u);
    if (published) {
        QVERIFY(presenter.lastPublished.get() != message.get());
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*presenter.lastPublished, *message));
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*presenter.lastHooked, *message));
        QVERIFY(presenter.lastHooked != presenter.lastPublished);
    }
}

void TestConfigurationPresenter::publishesCopies()
{
    RecordingPresenter presenter;
    const auto function = config(R"(name: "f")");
    presenter.setBinaryConfiguration(function);
    // The function configuration is used as handed in, so the caller and the presenter share one
    // object. What is published is a copy of it.
    QCOMPARE(presenter.configuration().get(), function.get());
    // On a mount the hook runs before configChanged, the reverse of the order after a command.
    QCOMPARE(presenter.log, (QStringList{"1 messageChanged", "hook Function", "configChanged"}));
    QVERIFY(presenter.lastPublished.get() != function.get());

    presenter.log.clear();
    const auto client = config(R"(name: "c")");
    presenter.setBinaryClientConfiguration(client);
    // The client configuration is the exception: the presenter keeps its own copy, equal in
    // content, so later edits do not reach the object of the caller. The device message further
    // down is shared like the function message.
    QVERIFY(presenter.clientConfiguration().get() != client.get());
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*presenter.clientConfiguration(), *client));
    QCOMPARE(presenter.log, (QStringList{"3 messageChanged", "hook Client", "configChanged"}));

    presenter.log.clear();
    const auto device = config(R"(name: "d")");
    presenter.setBinaryDeviceConfiguration(device);
    QCOMPARE(presenter.deviceConfiguration().get(), device.get());
    QCOMPARE(presenter.log, (QStringList{"2 messageChanged", "hook Device", "configChanged"}));

    presenter.log.clear();
    // The mount functions are called through member pointers with a null message. Null has to be
    // ignored: no line is logged, and what was mounted before stays.
    for (auto mount :
         {&ConfigurationPresenter::setBinaryConfiguration, &ConfigurationPresenter::setBinaryClientConfiguration,
          &ConfigurationPresenter::setBinaryDeviceConfiguration,
          &ConfigurationPresenter::setBinaryVolatileConfiguration, &ConfigurationPresenter::updateBinaryConfiguration})
        (presenter.*mount)(nullptr);
    QCOMPARE(presenter.log, QStringList());
    QCOMPARE(presenter.configuration().get(), function.get());
}

void TestConfigurationPresenter::userChannelCache()
{
    RecordingPresenter presenter;
    const auto first = config(R"(userChannels { channels { name: "Boost" } })");
    presenter.setBinaryClientConfiguration(first);
    QCOMPARE(presenter.log.count("userChannelsChanged"), 1);
    presenter.log.clear();
    // A new message object with equal channels. The cache is compared by content, so replacing the
    // message alone sends no signal.
    presenter.setBinaryClientConfiguration(config(R"(userChannels { channels { name: "Boost" } })"));
    QCOMPARE(presenter.log.count("userChannelsChanged"), 0);
    presenter.setBinaryClientConfiguration(config(R"(userChannels { channels { name: "Oil" } })"));
    QCOMPARE(presenter.log.count("userChannelsChanged"), 1);
    // An edit below userChannels counts as a change of the channels, just like a mount with other
    // content. The log was cleared after the first mount, so "Oil" makes the count 1 and this edit
    // 2.
    presenter.modify(Cmd::Edit, "userChannels.channels[0].name", "Lambda", Type::Client);
    QCOMPARE(presenter.log.count("userChannelsChanged"), 2);
    // An edit elsewhere in the message leaves the cache alone.
    presenter.modify(Cmd::Edit, "name", "other", Type::Client);
    QCOMPARE(presenter.log.count("userChannelsChanged"), 2);
    // The cache of enumerations follows a structure command too, and is signalled apart from the
    // channels.
    presenter.modify(Cmd::Append, "userEnums.enums", QVariantMap{{"name", "Gear"}}, Type::Client);
    QCOMPARE(presenter.log.count("userEnumsChanged"), 1);
    // Three announcements in all: the first mount, "Oil" and "Lambda". All of them carry the same
    // address, so the cached object is refilled in place and not replaced.
    QCOMPARE(presenter.channelPointers.size(), 3);
    QCOMPARE(presenter.channelPointers.count(presenter.channelPointers[0]), 3);
}

// The program's own client configuration has no enumerations: every change says so, once per
// cache it lacks.
void TestConfigurationPresenter::clientCacheLookups()
{
    // The catcher is created after the mount, so the two expected lines belong to the append
    // alone: one for each field that this message type does not have.
    RecordingPresenter presenter;
    presenter.setBinaryClientConfiguration(std::make_shared<api::PellarisClientConfig>());
    MessageCatcher catcher;
    presenter.modify(Cmd::Append, "math.groups", QVariantMap{{"name", "Engine"}}, Type::Client);
    QCOMPARE(catcher.messages(),
             (QStringList{"info: Invalid path \"userEnums\"", "info: Invalid path \"enumAssociations\""}));
    QCOMPARE(presenter.read("math.groups[0].name", Type::Client), QVariant("Engine"));
}

void TestConfigurationPresenter::closeAndFilename()
{
    RecordingPresenter presenter;
    QSignalSpy names(&presenter, &ConfigurationPresenter::currentFilenameChanged);
    // The setter returns whether the name changed. Setting the same name again returns false and
    // sends no second signal.
    QVERIFY(presenter.set_currentFilename("unit.cfg"));
    QVERIFY(!presenter.set_currentFilename("unit.cfg"));
    QCOMPARE(names.size(), 1);
    presenter.setBinaryConfiguration(config(R"(name: "f")"));
    presenter.setBinaryClientConfiguration(config(R"(name: "c")"));
    presenter.setActive(true);
    presenter.modify(Cmd::Edit, "name", "g");
    presenter.log.clear();
    // Created after setActive(true), so this spy sees just the signals that closing sends.
    QSignalSpy active(&presenter, &ConfigurationPresenter::activeChanged);
    presenter.close();
    presenter.close();
    // Closing twice gives two activeChanged signals and two messageChanged signals on the function
    // root, but one more filename signal, from 1 to 2.
    QCOMPARE(active.size(), 2);
    QCOMPARE(names.size(), 2);
    QVERIFY(!presenter.configuration());
    // Closing drops the function configuration and the undo history; the client configuration
    // stays mounted and sends no signal.
    QCOMPARE(presenter.read("name", Type::Client), QVariant("c"));
    QVERIFY(presenter.undoHistory().isEmpty());
    QCOMPARE(presenter.log.count("1 messageChanged"), 2);
    QCOMPARE(presenter.log.count("3 messageChanged"), 0);
}

void TestConfigurationPresenter::noMessageMounted()
{
    // Nothing is mounted here, so each call has to give up early. Reading gives an invalid
    // QVariant, the size is 0, and nothing is announced.
    RecordingPresenter presenter;
    MessageCatcher catcher;
    presenter.modify(Cmd::Edit, "name", "x", Type::Device);
    presenter.modify(Cmd::Edit, "name", "x", Type::Volatile);
    presenter.modify(Cmd::Edit, "name", "x", Type(7));
    QCOMPARE(presenter.read("name", Type::Function), QVariant());
    QCOMPARE(presenter.size("values", Type::Function), 0);
    // Five calls leave four lines, so one of them returns without a message. The volatile
    // configuration has its own wording.
    QCOMPARE(catcher.messages(),
             (QStringList{"info: No config", "info: No rt config", "info: No config", "info: No config"}));
    QCOMPARE(presenter.log, QStringList());
}

void TestConfigurationPresenter::readAndSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("lines");

    // Reading a repeated field without an index gives the whole list; editing along such a path is
    // refused, see the commands table.
    QTest::newRow("repeated as list") << "values" << QVariant(QVariantList{1.0, 2.0}) << 2 << QStringList();
    // Reading works for a single field, but its size is reported as 0 with a log line. That line
    // quotes just the last step of the path, whereas the invalid path in the last row is quoted in
    // full.
    QTest::newRow("last element") << "nodes[-1].name" << QVariant("n2") << 0
                                  << QStringList{"info: Invalid field or field not repeated \"name\""};
    QTest::newRow("element of doubles") << "values[1]" << QVariant(2.0) << 0
                                        << QStringList{"info: Invalid field or field not repeated \"values[1]\""};
    // The number keeps the type of the field: an unsigned 4, not a signed one.
    QTest::newRow("singular") << "count" << QVariant(4u) << 0
                              << QStringList{"info: Invalid field or field not repeated \"count\""};
    QTest::newRow("nested repeated") << "nodes[1].values" << QVariant(QVariantList{7.0}) << 1 << QStringList();
    // Both read() and size() fail on the path, and each logs it, hence the two equal lines.
    QTest::newRow("bad path") << "nope.name" << QVariant() << 0
                              << QStringList{"info: Invalid path \"nope.name\"", "info: Invalid path \"nope.name\""};
}

void TestConfigurationPresenter::readAndSize()
{
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(int, size);
    QFETCH(QStringList, lines);
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config(mounted));
    MessageCatcher catcher;
    QCOMPARE(presenter.read(path), value);
    QCOMPARE(presenter.size(path), size);
    QCOMPARE(catcher.messages(), lines);
}

void TestConfigurationPresenter::readingChangesNothing()
{
    RecordingPresenter presenter;
    const auto message = config(R"(name: "a")");
    presenter.setBinaryConfiguration(message);
    // The serialized bytes show more than the field values would: a sub-message that was created
    // but left empty is written out too and would make the bytes differ.
    const std::string before = message->SerializeAsString();
    // Neither tree nor its child is set. Reading through them gives the default, an empty string,
    // without creating them.
    QCOMPARE(presenter.read("tree.child.name"), QVariant(""));
    QCOMPARE(presenter.size("tree.children"), 0);
    // Neither does an edit that stores what is there.
    presenter.modify(Cmd::Edit, "leaf.name", "");
    // The edit stored the default in an unset leaf. The leaf must still be unset, so the
    // comparison with the stored value has to come before the sub-message is created.
    QCOMPARE(message->SerializeAsString(), before);
}

void TestConfigurationPresenter::iteration()
{
    RecordingPresenter presenter;
    // Starts as true, so that the check below proves that the call itself set it to false.
    bool has = true;
    QCOMPARE(presenter.configurationIteration(&has), 0u);
    QVERIFY(!has);
    presenter.setBinaryConfiguration(config("iteration: 41"));
    // The list of nodes is empty and nothing is removed, but the command is published and so
    // counts: 41 becomes 42.
    presenter.modify(Cmd::Remove, "nodes[0]");
    QCOMPARE(presenter.configurationIteration(&has), 42u);
    QVERIFY(has);
    // A message can be mounted whose iteration is not available; the result is then 0 and the flag
    // is false, as it is with nothing mounted.
    presenter.setBinaryDeviceConfiguration(std::make_shared<api::PellarisClientConfig>());
    QCOMPARE(presenter.deviceConfigurationIteration(&has), 0u);
    QVERIFY(!has);
}

void TestConfigurationPresenter::undoRedoSequence()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config("count: 1"));
    // Count goes 1, 2, 3. Two undos lead back to 1, and a third finds an empty list and changes
    // nothing. One redo gives 2 and leaves the step to 3 in the redo list.
    presenter.modify(Cmd::Edit, "count", 2);
    presenter.modify(Cmd::Edit, "count", 3);
    presenter.log.clear();
    presenter.undo(nullptr);
    // A replay publishes like an edit but calls no hook.
    QCOMPARE(presenter.log, (QStringList{"1 dataChanged count", "configChanged"}));
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(1u));
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(1u));
    presenter.redo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(2u));
    QCOMPARE(presenter.redoHistory().value("").size(), 1);
    // Storing what is there records nothing and keeps the redo list.
    presenter.modify(Cmd::Edit, "count", 2);
    QCOMPARE(presenter.redoHistory().value("").size(), 1);
    // A real change discards the steps that could be redone, since they were recorded from a state
    // that no longer follows. The undo after it returns from 5 to 2.
    presenter.modify(Cmd::Edit, "count", 5);
    QCOMPARE(presenter.redoHistory().value("").size(), 0);
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(2u));
}

void TestConfigurationPresenter::undoTagsFromItems()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config(R"(name: "a" count: 1)"));
    // The parents are declared before the items inside them. Locals are destroyed in reverse
    // order, so the children go first and no parent tries to delete an item on the stack.
    QQuickItem dialogA, dialogB, plain;
    dialogA.setProperty("undoTag", "A");
    dialogB.setProperty("undoTag", "B");
    QQuickItem inA(&dialogA), deepInA(&inA), inB(&dialogB);
    // The tag is searched upwards through the parents: deepInA and inA have none, so "A" comes
    // from the dialog. An item with no tagged parent gets the empty tag.
    QCOMPARE(ConfigurationPresenter::undoTagFor(&deepInA), QString("A"));
    QCOMPARE(ConfigurationPresenter::undoTagFor(&plain), QString(""));
    presenter.modify(&deepInA, Cmd::Edit, "name", "b");
    presenter.modify(&inB, Cmd::Edit, "count", 2);
    // The empty tag has no entries, so this undo does nothing, although other tags have steps to
    // offer.
    presenter.undo(&plain);
    QCOMPARE(presenter.read("count"), QVariant(2u));
    // Undo works per tag and not by time. The edit of the name is the older one, but it is the
    // last under "A", so it is reverted while the count stays at 2.
    presenter.undo(&inA);
    QCOMPARE(presenter.read("name"), QVariant("a"));
    QCOMPARE(presenter.read("count"), QVariant(2u));
    presenter.undo(&dialogB);
    QCOMPARE(presenter.read("count"), QVariant(1u));
}

void TestConfigurationPresenter::undoTagsFromQml()
{
    QQmlEngine engine;
    RecordingPresenter presenter;
    presenter.setBinaryClientConfiguration(config(R"(name: "a")"));
    engine.rootContext()->setContextProperty("config", &presenter);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Kavori 1.0
        Item {
            property string undoTag: "dialog"
            Item { id: field }
            function edit(text) {
                config.modify(field, ConfigurationCommand.Edit, "name", text, ConfigurationPresenter.Client)
            }
            function editWithoutItem(text) {
                config.modify(ConfigurationCommand.Edit, "name", text, ConfigurationPresenter.Client)
            }
            function revert() { config.undo(field) }
            function current() { return config.read("name", ConfigurationPresenter.Client) }
        })",
                      QUrl());
    // create() hands ownership to the caller and returns null if the QML could not be compiled, in
    // which case the next check prints the reason.
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    // Untyped parameters of a QML function are QVariants on the C++ side, so the text has to be
    // wrapped in one for the call to match.
    QMetaObject::invokeMethod(item.get(), "edit", Q_ARG(QVariant, QVariant("typed")));
    QCOMPARE(presenter.read("name", Type::Client), QVariant("typed"));
    // The inner item has no tag. The one found is a property declared in QML on its parent, which
    // shows that the search handles these like properties set from C++.
    QCOMPARE(presenter.undoHistory().keys(), QStringList{"dialog"});
    QMetaObject::invokeMethod(item.get(), "revert");
    QVariant current;
    QMetaObject::invokeMethod(item.get(), "current", Q_RETURN_ARG(QVariant, current));
    QCOMPARE(current.toString(), QString("a"));
    // The overload without an item records under the empty tag, apart from the "dialog" history.
    QMetaObject::invokeMethod(item.get(), "editWithoutItem", Q_ARG(QVariant, QVariant("plain")));
    QCOMPARE(presenter.read("name", Type::Client), QVariant("plain"));
    QCOMPARE(presenter.undoHistory().value("").size(), 1);

    // The type may be named in QML, for its enumerators, but not instantiated. The component must
    // fail with the registered reason and not for some other error.
    QQmlComponent refused(&engine);
    refused.setData("import Kavori 1.0\nConfigurationPresenter {}", QUrl());
    QVERIFY(refused.isError());
    QVERIFY2(refused.errorString().contains("Can not create this class"), qPrintable(refused.errorString()));
}

void TestConfigurationPresenter::undoGroups()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config("values: [1, 2, 3]"));
    // Start and end each put a marker into the history, and the edits between them are undone and
    // redone in one step.
    presenter.startUndoGroup(nullptr);
    presenter.modify(Cmd::Edit, "values[0]", 10);
    presenter.modify(Cmd::Edit, "values[1]", 20);
    presenter.modify(Cmd::Edit, "values[2]", 30);
    presenter.endUndoGroup(nullptr);
    presenter.log.clear();
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("values"), QVariant(QVariantList{1.0, 2.0, 3.0}));
    // Undo goes through the group backwards and redo forwards. This order matters when edits of a
    // group touch the same field, because each one restores the value it found.
    QCOMPARE(presenter.log.filter("dataChanged"),
             (QStringList{"1 dataChanged values[2]", "1 dataChanged values[1]", "1 dataChanged values[0]"}));
    presenter.log.clear();
    presenter.redo(nullptr);
    QCOMPARE(presenter.read("values"), QVariant(QVariantList{10.0, 20.0, 30.0}));
    QCOMPARE(presenter.log.filter("dataChanged"),
             (QStringList{"1 dataChanged values[0]", "1 dataChanged values[1]", "1 dataChanged values[2]"}));
    // Three edits and two markers make 5 entries. After undo and redo all are back, so the group
    // can be undone again as a whole.
    QCOMPARE(presenter.undoHistory().value("").size(), 5);
}

void TestConfigurationPresenter::groupsDoNotNest()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config("count: 1"));
    // The history becomes start, start, edit, end, end. A marker ends the group at the next
    // marker, so two adjacent ones form an empty group and do not nest.
    presenter.startUndoGroup(nullptr);
    presenter.startUndoGroup(nullptr);
    presenter.modify(Cmd::Edit, "count", 2);
    presenter.endUndoGroup(nullptr);
    presenter.endUndoGroup(nullptr);
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(2u));
    // The first undo moved just the two end markers, and the count stays 2. The second takes the
    // edit, the third both start markers, which makes 5 entries in the redo list.
    QCOMPARE(presenter.redoHistory().value("").size(), 2);
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(1u));
    presenter.undo(nullptr);
    QCOMPARE(presenter.undoHistory().value("").size(), 0);
    QCOMPARE(presenter.redoHistory().value("").size(), 5);
}

void TestConfigurationPresenter::unendedGroup()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config("count: 1"));
    // The history is marker, 1 to 2, 2 to 3. Without an end marker on top, undo meets plain edits
    // and takes them back one at a time.
    presenter.startUndoGroup(nullptr);
    presenter.modify(Cmd::Edit, "count", 2);
    presenter.modify(Cmd::Edit, "count", 3);
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(2u));
    presenter.undo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(1u));
    presenter.undo(nullptr);
    QCOMPARE(presenter.undoHistory().value("").size(), 0);
    // The marker went over by itself; the next redo replays everything beneath it at once.
    presenter.redo(nullptr);
    QCOMPARE(presenter.read("count"), QVariant(3u));
}

void TestConfigurationPresenter::mountsAndHistory()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config("count: 1"));
    presenter.modify(Cmd::Edit, "count", 2);
    // Updating the function configuration keeps the history, unlike the mounts below.
    presenter.updateBinaryConfiguration(presenter.configuration());
    QCOMPARE(presenter.undoHistory().value("").size(), 1);
    presenter.setBinaryDeviceConfiguration(config("count: 1"));
    QVERIFY(presenter.undoHistory().isEmpty());
    presenter.modify(Cmd::Edit, "count", 3);
    // Mounting a client message clears the history although the recorded edit belongs to the
    // function configuration: the clearing is not limited to the type that was mounted.
    presenter.setBinaryClientConfiguration(config(""));
    QVERIFY(presenter.undoHistory().isEmpty());
}

// After a command that moves or replaces elements, undoing an earlier edit writes into no other
// element: the entries at or below its path are gone, in every tag.
void TestConfigurationPresenter::structuralEditsDropHistory_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    // Which of the two edits undo still reverts afterwards.
    QTest::addColumn<bool>("revertsNode");
    QTest::addColumn<bool>("revertsCell");

    // The recorded edits are at nodes[2].name and table.rows[0].columns[0]. This command and the
    // three after it shift, cut off or replace elements of nodes, so the first entry must go while
    // the cell in the table stays.
    QTest::newRow("remove") << int(Cmd::Remove) << "nodes[0]" << QVariant() << false << true;
    QTest::newRow("move") << int(Cmd::Move) << "nodes[2]" << QVariant(0) << false << true;
    QTest::newRow("resize") << int(Cmd::Resize) << "nodes" << QVariant(2) << false << true;
    QTest::newRow("overwrite") << int(Cmd::RecursizeOverwrite) << "tree" << QVariant("nodes[2]") << false << true;
    // The table commands are the opposite case: the cell entry goes and the node entry stays. They
    // drop it even when the sort leaves the contents as they were, as with the rows here.
    QTest::newRow("table resize") << int(Cmd::TableResize) << "table" << QVariant(QSize(1, 1)) << true << false;
    QTest::newRow("sort columns") << int(Cmd::TableSortColumns) << "table" << QVariant() << true << false;
    QTest::newRow("sort rows") << int(Cmd::TableSortRows) << "table" << QVariant() << true << false;
    // Append and duplicate add at the end. Existing indices keep their meaning, so both entries
    // remain usable.
    QTest::newRow("append") << int(Cmd::Append) << "nodes" << QVariant() << true << true;
    QTest::newRow("duplicate") << int(Cmd::Duplicate) << "nodes[0]" << QVariant() << true << true;
}

void TestConfigurationPresenter::structuralEditsDropHistory()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(bool, revertsNode);
    QFETCH(bool, revertsCell);
    RecordingPresenter presenter;
    const auto message = config(mounted);
    presenter.setBinaryConfiguration(message);
    QQuickItem other;
    other.setProperty("undoTag", "other");
    // An edit that structure commands never touch, under another tag, and two they may.
    presenter.modify(&other, Cmd::Edit, "name", "renamed");
    // The path is recorded as nodes[2].name, which is why the expected message further down is
    // corrected at index 2.
    presenter.modify(Cmd::Edit, "nodes[-1].name", "edited");
    presenter.modify(Cmd::Edit, "table.rows[0].columns[0]", 99);
    presenter.modify(ConfigurationCommand::Cmd(cmd), path, value);
    // Counts both tags. The 1 is the renamed field under "other", and the structure command adds
    // no entry of its own.
    const int entries = presenter.undoHistory().value("other").size() + presenter.undoHistory().value("").size();
    QCOMPARE(entries, 1 + int(revertsNode) + int(revertsCell));
    const configtest::TestConfig afterCommand = *message;
    // At most two entries are left under the empty tag, so two undos use them up; where entries
    // were dropped, the surplus undo does nothing.
    presenter.undo(nullptr);
    presenter.undo(nullptr);
    // Starts from the state right after the command and takes back just the edits that should have
    // survived: the name to "n2" and the cell from 99 to 1. An undo that hit any other element
    // would show up as a difference.
    configtest::TestConfig expected = afterCommand;
    if (revertsNode)
        expected.mutable_nodes(2)->set_name("n2");
    if (revertsCell)
        expected.mutable_table()->mutable_rows(0)->set_columns(0, 1);
    // Replays may move the counter on, which is not the subject here, so it is taken from the live
    // message before comparing.
    expected.set_iteration(message->iteration());
    QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*message, expected),
             qPrintable(textOf(*message) + "\n" + textOf(expected)));
    // The entry under the other tag lies outside the changed paths, so it must still work after
    // every kind of command.
    presenter.undo(&other);
    QCOMPARE(presenter.read("name"), QVariant("a"));
}

void TestConfigurationPresenter::negativeIndexResolvedWhenRecorded()
{
    RecordingPresenter presenter;
    presenter.setBinaryConfiguration(config(R"(values: [1, 2] nodes { values: [5, 6] })"));
    // Recorded as values[1], since the list has two elements at that moment; the second edit
    // becomes nodes[0].values[1]. The oldest entry comes first in the list.
    presenter.modify(Cmd::Edit, "values[-1]", 9);
    presenter.modify(Cmd::Edit, "nodes[-1].values[-1]", 8);
    QCOMPARE(presenter.undoHistory().value("")[0].path, QString("values[1]"));
    QCOMPARE(presenter.undoHistory().value("")[1].path, QString("nodes[0].values[1]"));
    // After the two appends, -1 would mean values[2] and nodes[1]. An undo that resolved the index
    // only now would write into the new elements.
    presenter.modify(Cmd::Append, "values", 3);
    presenter.modify(Cmd::Append, "nodes", QVariantMap{{"name", "x"}});
    presenter.undo(nullptr);
    presenter.undo(nullptr);
    // The 3 is untouched and the 2 is back in its place, as is the 6 inside the first node.
    QCOMPARE(presenter.read("values"), QVariant(QVariantList{1.0, 2.0, 3.0}));
    QCOMPARE(presenter.read("nodes[0].values"), QVariant(QVariantList{5.0, 6.0}));
}

// The test class is declared in this source file, so the code that moc generates for it has to be
// included here, after the full declaration.
QTEST_MAIN(TestConfigurationPresenter)
#include "tst_configurationpresenter.moc"
