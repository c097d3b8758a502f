// Configuration leaving and entering the presenter: Copy and Paste between two presenters through
// the clipboard, message files, the JSON text, and the CAN database commands through the real
// DBC writer and reader. Packs are sealed under the test keys.
#include "configpresenter_test.pb.h"
#include "configurationpresenter.h"
#include "dbcexport.h"
#include "messagecatcher.h"
#include "messages_pellaris.pb.h"
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"
#include "toastmanager.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <google/protobuf/util/message_differencer.h>

// The DBC records name a field after the Qt keyword.
#undef signals

using google::protobuf::Message;
using Cmd = ConfigurationCommand::Cmd;
using Type = ConfigurationPresenter::ConfigType;

namespace {

// The prefix shows which side an element came from: withNodes("a", 2) gives nodes a0 with count 0
// and a1 with count 1. The tests mount "a" or "s" in the source and "b" or "t" in the target, so a
// list of names after a paste or load shows both the order and the origin. Leaf and tree are named
// too, so they can be copied or saved as messages with content.
std::shared_ptr<configtest::TestConfig> withNodes(const QString &prefix, int count)
{
    auto config = std::make_shared<configtest::TestConfig>();
    for (int i = 0; i < count; ++i) {
        auto *node = config->add_nodes();
        node->set_name((prefix + QString::number(i)).toStdString());
        node->set_count(uint32_t(i));
    }
    config->mutable_leaf()->set_name("leaf");
    config->mutable_tree()->set_name("tree");
    return config;
}

// Works only while a TestConfig is mounted: the cast is to a reference, so another root type
// throws std::bad_cast instead of giving an empty list.
QStringList nodeNames(const ConfigurationPresenter &presenter)
{
    QStringList names;
    for (const auto &node : dynamic_cast<const configtest::TestConfig &>(*presenter.configuration()).nodes())
        names << QString::fromStdString(node.name());
    return names;
}

// Row signals of a root as text, in order.
QStringList *recordRows(ConfigRoot *root, QObject *owner)
{
    // The log belongs to owner and is deleted when owner emits destroyed. Callers pass the
    // presenter as owner, so they must neither delete the list nor read it once that presenter is
    // gone. Call this after mounting the configuration, so that signals from the mounting itself
    // are not counted.
    auto *log = new QStringList;
    QObject::connect(root, &ConfigRoot::beginInsertRows, owner, [log](const QString &path, int first, int last) {
        *log << QStringLiteral("insert %1 %2 %3").arg(path).arg(first).arg(last);
    });
    QObject::connect(root, &ConfigRoot::endInsertRows, owner, [log](const QString &path) { *log << "end " + path; });
    QObject::connect(root, &ConfigRoot::dataChanged, owner, [log](const QString &path) { *log << "data " + path; });
    QObject::connect(root, &ConfigRoot::messageChanged, owner, [log] { *log << QStringLiteral("message"); });
    QObject::connect(owner, &QObject::destroyed, [log] { delete log; });
    return log;
}

// Each test builds its own presenters, so undo history and mounted configurations do not carry
// over. The clipboard is shared by the whole process, which is how a source presenter reaches a
// target, and why tests that depend on its content fill it first.
struct Presenter
{
    Presenter() : presenter(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor()) { }
    ConfigurationPresenter presenter;
};

// Builds the clipboard format name for a message type, for example application/PellarisTest/Node
// for one element and application/PellarisTest/Node[] for a list. The middle part must match the
// application name set in initTestCase, less its space, or the presenter would not find the data
// placed under it.
QString mimeName(const char *type, bool list)
{
    return QStringLiteral("application/PellarisTest/") + QLatin1String(type)
        + (list ? QStringLiteral("[]") : QString());
}

// Compares field by field through reflection rather than by serialized bytes, because protobuf
// does not promise one canonical byte form for equal messages.
bool equal(const Message &a, const Message &b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// Keeps the info and warning lines and drops other severities, so that a debug line does not upset
// the exact comparisons. The severity prefix stays in the text, and expected values must include
// it.
QStringList infoLines(const MessageCatcher &catcher)
{
    QStringList lines;
    for (const QString &line : catcher.messages())
        if (line.startsWith(QLatin1String("info: ")) || line.startsWith(QLatin1String("warning: ")))
            lines << line;
    return lines;
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared, calling each test
// once per row of its _data slot. The tests share one temporary directory, so a file name used by
// two of them must be written again by each before it is read, as happens with expression.msg.
class TestConfigurationExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyThenPaste_data();
    void copyThenPaste();
    void eachFormatReadsBack_data();
    void eachFormatReadsBack();
    void pasteRefused_data();
    void pasteRefused();
    void copyChangesNothing();
    void pasteDropsHistoryBehind();
    void messageFileHeader();
    void messageFiles_data();
    void messageFiles();
    void mathsFileProblemsTellTheUser_data();
    void mathsFileProblemsTellTheUser();
    void json();
    void jsonWithNothingMounted();
    void partialSerialization();
    void dbcGroups_data();
    void dbcGroups();
    void dbcEnums_data();
    void dbcEnums();
    void dbcRefused_data();
    void dbcRefused();

private:
    QString pathOf(const QString &name) const { return m_dir.filePath(name); }
    // The directory and its files are removed when the test object is destroyed, so files written
    // by one test stay readable for the later ones.
    QTemporaryDir m_dir;
};

void TestConfigurationExchange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Must happen before anything is sealed or opened. That includes the _data slots:
    // pasteRefused_data calls packBytes while it builds its rows, which works because Qt Test runs
    // initTestCase before them.
    setPackKeys(packTestKeys());
    // The mime names carry the application's name without its spaces.
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris Test"));
}

void TestConfigurationExchange::copyThenPaste_data()
{
    QTest::addColumn<QVariant>("paths");
    QTest::addColumn<QString>("copyPath");
    QTest::addColumn<QString>("pastePath");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("logged");

    const QStringList three{"nodes[0]", "nodes[1]", "nodes[2]"};
    // An index in the paste path means "after this element": pasting at nodes[1] leaves b0 and b1
    // in place and puts the three copies at rows 2 to 4, pushing b2 to b4 back.
    QTest::newRow("three into F[1] of five")
        << QVariant(three) << QString() << "nodes[1]" << QStringList{"b0", "b1", "a0", "a1", "a2", "b2", "b3", "b4"}
        << QStringList{"insert nodes 2 4", "end nodes"} << QStringList();
    // Without an index the elements go to the end, here rows 5 and 6. They keep the order of the
    // path list, so a2 comes before a0, and the empty entry between them is passed over without a
    // log line.
    QTest::newRow("appended to F, paths as a QML array")
        << QVariant(QVariantList{"nodes[2]", "", "nodes[0]"}) << QString() << "nodes"
        << QStringList{"b0", "b1", "b2", "b3", "b4", "a2", "a0"} << QStringList{"insert nodes 5 6", "end nodes"}
        << QStringList();
    // The first path that resolves sets the element type, so leaf is skipped after nodes[0]. Index
    // -1 counts from the end and picks a4 out of five.
    QTest::newRow("mixed type skipped")
        << QVariant(QStringList{"nodes[0]", "leaf", "nodes[-1]"}) << QString() << "nodes[4]"
        << QStringList{"b0", "b1", "b2", "b3", "b4", "a0", "a4"} << QStringList{"insert nodes 5 6", "end nodes"}
        << QStringList{"info: Copy: skipping path of mixed type \"leaf\" \"Leaf\" expected \"Node\""};
    // With no entries in paths, Copy falls back on the command's own path, so a3 alone is copied.
    QTest::newRow("an empty map: the path alone") << QVariant(QVariantMap()) << "nodes[3]"
                                                  << "nodes[0]" << QStringList{"b0", "a3", "b1", "b2", "b3", "b4"}
                                                  << QStringList{"insert nodes 1 1", "end nodes"} << QStringList();
    // The bad path is logged and skipped, and the tree that follows still gets copied. It can go
    // into tree.children because the singular field tree has the same message type as the elements
    // there. The top-level names stay as they were, so the test body checks the new child
    // separately.
    QTest::newRow("invalid paths skipped, into a nested field")
        << QVariant(QStringList{"nodes[9]", "tree"}) << QString() << "tree.children"
        << QStringList{"b0", "b1", "b2", "b3", "b4"} << QStringList{"insert tree.children 0 0", "end tree.children"}
        << QStringList{"info: Invalid path \"nodes[9]\""};
}

void TestConfigurationExchange::copyThenPaste()
{
    QFETCH(QVariant, paths);
    QFETCH(QString, copyPath);
    QFETCH(QString, pastePath);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, logged);

    Presenter source;
    Presenter target;
    source.presenter.setBinaryConfiguration(withNodes(QStringLiteral("a"), 5));
    target.presenter.setBinaryConfiguration(withNodes(QStringLiteral("b"), 5));
    // Connected after the target is mounted, so the log holds nothing but what Paste causes.
    QStringList *log = recordRows(target.presenter.root(), &target.presenter);
    {
        // The catcher lives for the Copy alone. Lines logged later by Paste are therefore not part
        // of the comparison.
        MessageCatcher catcher;
        source.presenter.modify(Cmd::Copy, copyPath, paths);
        QCOMPARE(infoLines(catcher), logged);
    }
    target.presenter.modify(Cmd::Paste, pastePath);
    QCOMPARE(nodeNames(target.presenter), names);
    QCOMPARE(*log, rows);
    if (pastePath == QLatin1String("tree.children")) {
        const auto &config = dynamic_cast<const configtest::TestConfig &>(*target.presenter.configuration());
        QCOMPARE(config.tree().children_size(), 1);
        QCOMPARE(config.tree().children(0).name(), "tree");
    }
}

void TestConfigurationExchange::eachFormatReadsBack_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("list format") << true << QStringList{"b0", "a1", "a2"};
    QTest::newRow("single format: the first copied") << false << QStringList{"b0", "a1"};
}

// Copy offers the same elements under two formats, a list and a single message. The test takes one
// of them away, so that Paste has to manage with the other. With nodes[1] and nodes[2] copied, the
// list brings a1 and a2, while the single format brings only a1.
void TestConfigurationExchange::eachFormatReadsBack()
{
    QFETCH(bool, list);
    QFETCH(QStringList, names);
    Presenter source;
    Presenter target;
    source.presenter.setBinaryConfiguration(withNodes(QStringLiteral("a"), 3));
    target.presenter.setBinaryConfiguration(withNodes(QStringLiteral("b"), 1));
    source.presenter.modify(Cmd::Copy, QString(), QStringList{"nodes[1]", "nodes[2]"});
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->formats().size(), 2);
    auto *only = new QMimeData;
    const QString format = mimeName("Node", list);
    // The bytes must be taken out before setMimeData below. The clipboard owns the object behind
    // copied and may delete it once new data is set, so copied must not be used after that call.
    // The clipboard takes ownership of only as well.
    only->setData(format, copied->data(format));
    QGuiApplication::clipboard()->setMimeData(only);
    target.presenter.modify(Cmd::Paste, QStringLiteral("nodes"));
    QCOMPARE(nodeNames(target.presenter), names);
}

void TestConfigurationExchange::pasteRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("logged");

    // Each of these bytes has the varint continuation bit set, so the first field tag never ends
    // and protobuf has to reject the message. Sealing it in its row shows that an intact seal does
    // not stand in for a successful parse.
    QByteArray unparsable("\xff\xff\xff\xff\xff", 5);
    QByteArray list;
    {
        QDataStream stream(&list, QIODevice::WriteOnly);
        // The stream version is pinned so that the layout of the count and the byte array does not
        // change with the Qt version that runs the test.
        stream.setVersion(QDataStream::Qt_6_0);
        // The count promises two elements but only one follows. That one is a valid message whose
        // field 1 is the one-letter string "x", so a reader gets one element and then runs out of
        // data.
        stream << qint32(2) << QByteArray("\x0a\x01x", 3);
    }
    // The clipboard holds a Node while the target field has another element type, so no format on
    // offer fits and Paste ends before it opens the data.
    QTest::newRow("another element type") << mimeName("Node", false) << packBytes(QByteArray("\x0a\x01x", 3))
                                          << "userEnums.enums" << QStringList{"info: Mime data empty"};
    QTest::newRow("not sealed") << mimeName("Node", false) << QByteArray("\x0a\x01x", 3) << "nodes"
                                << QStringList{"info: Attemping to open a tampered with string",
                                               "info: DecodeMime data empty"};
    QTest::newRow("sealed but does not parse") << mimeName("Node", false) << packBytes(unparsable) << "nodes"
                                               << QStringList{"info: Paste: clipboard data does not parse"};
    QTest::newRow("a list that breaks off: what read is kept")
        << mimeName("Node", true) << packBytes(list) << "nodes" << QStringList();
    // Refused even though tree has the type of the copied element: Paste adds elements to repeated
    // fields, whereas a singular message can be replaced through FileLoad.
    QTest::newRow("into a singular message field")
        << mimeName("Node", false) << packBytes(QByteArray("\x0a\x01x", 3)) << "tree"
        << QStringList{"info: Paste into a singular message field is not possible \"tree\""};
    // A field of plain values is turned down without a log line, hence the empty list.
    QTest::newRow("a field that is no message")
        << mimeName("Node", false) << packBytes(QByteArray("\x0a\x01x", 3)) << "values" << QStringList();
    // Only two nodes are mounted, so nodes[7] does not resolve and the children field below it
    // cannot be reached.
    QTest::newRow("invalid parent") << mimeName("Node", false) << packBytes(QByteArray("\x0a\x01x", 3))
                                    << "nodes[7].children" << QStringList{"info: Invalid path \"nodes[7].children\""};
}

void TestConfigurationExchange::pasteRefused()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QString, path);
    QFETCH(QStringList, logged);
    Presenter target;
    target.presenter.setBinaryConfiguration(withNodes(QStringLiteral("b"), 2));
    auto *mime = new QMimeData;
    mime->setData(format, data);
    QGuiApplication::clipboard()->setMimeData(mime);
    const QStringList *log = recordRows(target.presenter.root(), &target.presenter);
    MessageCatcher catcher;
    target.presenter.modify(Cmd::Paste, path);
    QStringList lines = infoLines(catcher);
    // Lines about the userEnums path are removed before the comparison, so the row that pastes
    // there lists only the reason for the refusal.
    lines.removeIf([](const QString &line) { return line.contains(QLatin1String("Invalid path \"userEnums")); });
    QCOMPARE(lines, logged);
    // This row does change the target: the element read before the data broke off is appended as
    // "x". It has to return here, because the checks below demand unchanged names and no row
    // signals.
    if (QTest::currentDataTag() == QByteArray("a list that breaks off: what read is kept")) {
        QCOMPARE(nodeNames(target.presenter), (QStringList{"b0", "b1", "x"}));
        return;
    }
    QCOMPARE(nodeNames(target.presenter), (QStringList{"b0", "b1"}));
    QCOMPARE(*log, QStringList());
}

void TestConfigurationExchange::copyChangesNothing()
{
    Presenter source;
    source.presenter.setBinaryConfiguration(withNodes(QStringLiteral("a"), 2));
    auto *earlier = new QMimeData;
    earlier->setText(QStringLiteral("earlier"));
    // Gives the clipboard a known text, so that a Copy that finds nothing to copy can be shown to
    // leave the user's earlier content alone.
    QGuiApplication::clipboard()->setMimeData(earlier);
    QSignalSpy changed(&source.presenter, &ConfigurationPresenter::configChanged);
    {
        MessageCatcher catcher;
        // Neither the path nor the map names anything here, unlike the "an empty map" row of
        // copyThenPaste, where the path alone is enough.
        source.presenter.modify(Cmd::Copy, QString(), QVariantMap());
        source.presenter.modify(Cmd::Copy, QString(), QStringList{"nodes[5]"});
        QCOMPARE(infoLines(catcher), (QStringList{"info: Copy: no paths", "info: Invalid path \"nodes[5]\""}));
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
    source.presenter.modify(Cmd::Copy, QStringLiteral("nodes[0]"));
    // A single copied element is offered in the list format too, so Paste can take the same route
    // for one element as for many.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(mimeName("Node", true)));
    // The successful Copy counts here as well: it must not report a change or raise the iteration
    // number, since the configuration is only read.
    QCOMPARE(changed.size(), 0);
    const auto &config = dynamic_cast<const configtest::TestConfig &>(*source.presenter.configuration());
    QCOMPARE(config.iteration(), 0u);
}

// Elements after the insertion move: an undo recorded on one of them would write into another.
void TestConfigurationExchange::pasteDropsHistoryBehind()
{
    Presenter entry;
    entry.presenter.setBinaryConfiguration(withNodes(QStringLiteral("a"), 3));
    entry.presenter.modify(Cmd::Edit, QStringLiteral("nodes[2].name"), QStringLiteral("edited"));
    entry.presenter.modify(Cmd::Edit, QStringLiteral("name"), QStringLiteral("top"));
    entry.presenter.modify(Cmd::Copy, QStringLiteral("nodes[0]"));
    // The copy of a0 lands at index 1, so the edited element moves from index 2 to 3. An undo for
    // nodes[2].name would now write into a1, so that entry has to go, while the entry for the
    // top-level name does not depend on any index and stays.
    entry.presenter.modify(Cmd::Paste, QStringLiteral("nodes[0]"));
    QStringList paths;
    for (const UndoEntry &undo : entry.presenter.undoHistory().value(QString(QLatin1String(""))))
        paths << undo.path;
    QCOMPARE(paths, QStringList{"name"});
    QCOMPARE(nodeNames(entry.presenter), (QStringList{"a0", "a0", "a1", "edited"}));
}

// Pins the layout of a saved message: a block of 1024 bytes that starts with the full type name,
// then the serialized message. FileLoad rejects a file of another type, so a change to this layout
// would affect files that users have already saved.
void TestConfigurationExchange::messageFileHeader()
{
    Presenter entry;
    auto client = std::make_shared<api::PellarisClientConfig>();
    client->mutable_math()->add_groups()->add_expressions()->set_name("boost");
    entry.presenter.setBinaryClientConfiguration(client);
    const QString path = pathOf(QStringLiteral("expression.msg"));
    entry.presenter.modify(Cmd::FileSave, QStringLiteral("math.groups[0].expressions[0]"),
                           QUrl::fromLocalFile(path).toString(), Type::Client);
    const UnpackedFile plain = unpackFile(path);
    QVERIFY(plain.ok);
    const QByteArray header("api.MathExpression 1");
    QCOMPARE(plain.payload.left(header.size()), header);
    // The text "api.MathExpression 1" takes 20 bytes, so the remaining 1004 bytes of the block
    // must be zero.
    QCOMPARE(plain.payload.mid(header.size(), 1024 - header.size()), QByteArray(1024 - header.size(), '\0'));
    QCOMPARE(plain.payload.mid(1024),
             QByteArray::fromStdString(client->math().groups(0).expressions(0).SerializeAsString()));
}

void TestConfigurationExchange::messageFiles_data()
{
    QTest::addColumn<QString>("savedFrom");
    QTest::addColumn<QString>("loadInto");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("logged");

    const QStringList kept{"t0", "t1", "t2"};
    // Where a file goes depends on the path. An index replaces that element and gives a data
    // signal, a repeated field without an index gets a new row at its end, a singular field is
    // replaced, and the empty path replaces the whole root with a message signal.
    QTest::newRow("into an element") << "nodes[2]"
                                     << "nodes[0]" << false << QStringList{"s2", "t1", "t2"}
                                     << QStringList{"data nodes[0]"} << QStringList();
    QTest::newRow("appended to the field") << "nodes[1]"
                                           << "nodes" << false << QStringList{"t0", "t1", "t2", "s1"}
                                           << QStringList{"insert nodes 3 3", "end nodes"} << QStringList();
    QTest::newRow("into a singular field") << "nodes[1]"
                                           << "tree" << false << kept << QStringList{"data tree"} << QStringList();
    QTest::newRow("the root itself") << ""
                                     << "" << false << QStringList{"s0", "s1", "s2"} << QStringList{"message"}
                                     << QStringList();
    // The four rows from here load a message of the wrong type, once for each kind of target. The
    // type is checked before anything is written, so the target keeps its names and sends no
    // signal.
    QTest::newRow("another type into the field")
        << "leaf"
        << "nodes" << false << kept << QStringList() << QStringList{"info: Incorrect message type"};
    QTest::newRow("another type into an element")
        << "leaf"
        << "nodes[1]" << false << kept << QStringList() << QStringList{"info: Incorrect message type"};
    QTest::newRow("another type into a singular field")
        << "leaf"
        << "tree" << false << kept << QStringList() << QStringList{"info: Incorrect message type"};
    QTest::newRow("another type into the root")
        << "nodes[0]"
        << "" << false << kept << QStringList() << QStringList{"info: Incorrect message type"};
    // With three nodes the valid indexes are 0 to 2. Index 3 does not mean "append"; that takes
    // the path without an index.
    QTest::newRow("index at the count") << "nodes[0]"
                                        << "nodes[3]" << false << kept << QStringList()
                                        << QStringList{"info: Index out of bounds 3"};
    QTest::newRow("indexed field that is not repeated")
        << "nodes[0]"
        << "tree[0]" << false << kept << QStringList()
        << QStringList{"info: Illegal file load on non-repeated message field :  \"tree[0]\""};
    QTest::newRow("a flipped byte") << "nodes[0]"
                                    << "nodes" << true << kept << QStringList()
                                    << QStringList{"info: Attemping to open a tampered with file",
                                                   "info: Failed to load file"};
}

void TestConfigurationExchange::messageFiles()
{
    QFETCH(QString, savedFrom);
    QFETCH(QString, loadInto);
    QFETCH(bool, flip);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, logged);

    Presenter source;
    source.presenter.setBinaryConfiguration(withNodes(QStringLiteral("s"), 3));
    // The row's name is part of the file name, so each row loads the file it has just saved and
    // not one left by an earlier row.
    const QString path = pathOf(QStringLiteral("message %1.msg").arg(QTest::currentDataTag()));
    source.presenter.modify(Cmd::FileSave, savedFrom, QUrl::fromLocalFile(path).toString());
    QVERIFY(QFile::exists(path));
    if (flip) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // XOR with a non-zero mask is certain to change the byte, and the file keeps its length,
        // so what gets noticed is the altered content and not a truncated file.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x10);
        // readAll leaves the position at the end, so without this seek the write would append a
        // second copy and leave the first one intact. The file is closed at the end of this block,
        // which gets the bytes to disk before the load.
        file.seek(0);
        file.write(bytes);
    }

    Presenter target;
    const auto original = withNodes(QStringLiteral("t"), 3);
    target.presenter.setBinaryConfiguration(original);
    const QStringList *log = recordRows(target.presenter.root(), &target.presenter);
    QStringList lines;
    {
        MessageCatcher catcher;
        // Loads by plain path although the save above was given a URL, so both spellings of a file
        // name are covered.
        target.presenter.modify(Cmd::FileLoad, loadInto, path);
        lines = infoLines(catcher);
    }
    QCOMPARE(lines, logged);
    QCOMPARE(nodeNames(target.presenter), names);
    QCOMPARE(*log, rows);
    const auto &loaded = dynamic_cast<const configtest::TestConfig &>(*target.presenter.configuration());
    if (loadInto == QLatin1String("tree") && !rows.isEmpty())
        QCOMPARE(loaded.tree().name(), "s1");
    if (rows.isEmpty())
        QVERIFY(equal(loaded, *withNodes(QStringLiteral("t"), 3)) || loaded.iteration() > 0);
}

void TestConfigurationExchange::mathsFileProblemsTellTheUser_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("toast");
    // The toast gives the bare file name, group.msg, and leaves out the folder.
    QTest::newRow("save into a folder that is not there") << int(Cmd::FileSave) << "math.groups[0]"
                                                          << "no folder/group.msg"
                                                          << "Could not save group.msg: No such file or directory.";
    // The file itself is intact; only its type is wrong. The message can therefore name both the
    // type found and the type expected, unlike the next row, where there is nothing to read.
    QTest::newRow("load an expression as a group")
        << int(Cmd::FileLoad) << "math.groups"
        << "expression.msg"
        << "Could not load expression.msg: it holds api.MathExpression, not api.MathExpressionGroup.";
    QTest::newRow("load a file that is not there")
        << int(Cmd::FileLoad) << "math.groups"
        << "missing.msg"
        << "Could not load missing.msg: it is not a file this program saved, or it is damaged.";
}

void TestConfigurationExchange::mathsFileProblemsTellTheUser()
{
    QFETCH(int, command);
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QString, toast);
    Presenter entry;
    auto client = std::make_shared<api::PellarisClientConfig>();
    client->mutable_math()->add_groups()->add_expressions()->set_name("boost");
    entry.presenter.setBinaryClientConfiguration(client);
    // Saves a good file first, because the row that loads an expression as a group needs
    // expression.msg. The spies are created after this save, so its signals are not counted.
    entry.presenter.modify(Cmd::FileSave, QStringLiteral("math.groups[0].expressions[0]"),
                           QUrl::fromLocalFile(pathOf("expression.msg")).toString(), Type::Client);
    QVERIFY(QFile::exists(pathOf("expression.msg")));
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy changed(&entry.presenter, &ConfigurationPresenter::configChanged);
    entry.presenter.modify(Cmd(command), path, QUrl::fromLocalFile(pathOf(file)).toString(), Type::Client);
    if (command == Cmd::FileSave)
        QCOMPARE(changed.size(), 0); // a save that failed is no change
    QCOMPARE(toasts.size(), 1);
    // The signal's first argument is the text and its second the severity.
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(toasts.at(0).at(1).toInt(), int(ToastManager::Error));
    QCOMPARE(client->math().groups_size(), 1);
}

// An integer is written as a JSON number when a double can hold it exactly, and as a string
// otherwise. Size alone does not decide: 2^53 + 1 becomes a string, while the larger 2^54 stays a
// number. Enums appear by name, bytes as base64, and fields that were not set appear with their
// default values.
void TestConfigurationExchange::json()
{
    Presenter entry;
    auto sample = std::make_shared<configtest::JsonSample>();
    sample->set_exact(qint64(1) << 53);
    sample->set_inexact((qint64(1) << 53) + 1);
    sample->set_wide(quint64(1) << 54);
    sample->set_mode(configtest::MODE_ON);
    sample->add_list(-((qint64(1) << 53) + 1));
    // The smallest 64-bit value is -2^63, a power of two and so exact as a double. It stays a
    // number, while the much smaller -(2^53 + 1) next to it in the same list becomes a string.
    sample->add_list(std::numeric_limits<qint64>::min());
    sample->mutable_leaf()->set_name("a \"quoted\"\nname");
    sample->set_data("\x01\x02");
    entry.presenter.setBinaryConfiguration(sample);
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    entry.presenter.putConfigOnClipboardAsJson();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(R"({
  "exact": 9007199254740992,
  "inexact": "9007199254740993",
  "wide": 18014398509481984,
  "mode": "MODE_ON",
  "name": "",
  "list": [
    "-9007199254740993",
    -9223372036854775808
  ],
  "leaf": {
    "name": "a \"quoted\"\nname",
    "gain": 0
  },
  "ratio": 0,
  "data": "AQI="
})"));

    // Mounts a root of a different type in the same presenter, so the output has to follow the
    // mounted message and not the one before it.
    entry.presenter.setBinaryConfiguration(std::make_shared<configtest::Leaf>());
    entry.presenter.putConfigOnClipboardAsJson();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{\n  \"name\": \"\",\n  \"gain\": 0\n}"));
}

void TestConfigurationExchange::jsonWithNothingMounted()
{
    Presenter entry;
    entry.presenter.setBinaryClientConfiguration(std::make_shared<api::PellarisClientConfig>());
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    entry.presenter.putConfigOnClipboardAsJson();
    // With only a client configuration present, the clipboard is overwritten with empty text. This
    // differs from a Copy without usable paths, which leaves the earlier content in place.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestConfigurationExchange::partialSerialization()
{
    Presenter entry;
    QCOMPARE(entry.presenter.getPartialConfigSerializedString(QString()), std::string());
    const auto config = withNodes(QStringLiteral("a"), 2);
    entry.presenter.setBinaryConfiguration(config);
    QCOMPARE(entry.presenter.getPartialConfigSerializedString(QStringLiteral("nodes[1]")),
             config->nodes(1).SerializeAsString());
    MessageCatcher catcher;
    // With two nodes, index 2 is one past the end. The caller gets an empty string, the same
    // result as with nothing mounted, so only the log line tells the two apart.
    QCOMPARE(entry.presenter.getPartialConfigSerializedString(QStringLiteral("nodes[2]")), std::string());
    QCOMPARE(infoLines(catcher), QStringList{"info: Invalid path \"nodes[2]\""});
}

namespace {

// One receive and one transmit group with one message each. The ids differ, 0x100 and 0x200, so
// after a round trip the id shows which direction a group came from.
std::shared_ptr<api::CanBus> canBus()
{
    auto bus = std::make_shared<api::CanBus>();
    auto *rx = bus->add_receivegroups();
    rx->set_name("engine");
    auto *message = rx->add_configs();
    message->set_canid(0x100);
    message->set_name("engine_status");
    auto *tx = bus->add_transmitgroups();
    tx->set_name("dash");
    auto *sent = tx->add_configs();
    sent->set_canid(0x200);
    sent->set_name("dash_lamps");
    sent->set_length(8);
    return bus;
}

} // namespace

void TestConfigurationExchange::dbcGroups_data()
{
    QTest::addColumn<QString>("exportPath");
    QTest::addColumn<QString>("importPath");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("imported");

    QTest::newRow("rx") << "receiveGroups[0]"
                        << "receiveGroups"
                        << "CAN Rx"
                        << "Rx";
    QTest::newRow("tx") << "transmitGroups[0]"
                        << "transmitGroups"
                        << "CAN Tx"
                        << "Tx";
}

// Exports a group and imports the resulting file into the same field, so the writer and the reader
// have to agree with each other. The import adds a new group at index 1 and does not merge into
// the one that was exported.
void TestConfigurationExchange::dbcGroups()
{
    QFETCH(QString, exportPath);
    QFETCH(QString, importPath);
    QFETCH(QString, exported);
    QFETCH(QString, imported);

    Presenter entry;
    entry.presenter.setBinaryConfiguration(canBus());
    const QString file = pathOf(QStringLiteral("%1.dbc").arg(QTest::currentDataTag()));
    const QString url = QUrl::fromLocalFile(file).toString();
    const QStringList *log = recordRows(entry.presenter.root(), &entry.presenter);
    MessageCatcher catcher;
    entry.presenter.modify(Cmd::DBCExport, exportPath, url);
    QVERIFY(QFile::exists(file));
    entry.presenter.modify(Cmd::DBCImport, importPath, url);
    QStringList lines = infoLines(catcher);
    // The writer and reader may log other lines on the way, so only the two success reports are
    // compared. The export report repeats the URL as it was given, while the import report shows
    // the local path.
    lines.removeIf([](const QString &line) { return !line.contains(QLatin1String("Successfully")); });
    QCOMPARE(
        lines,
        (QStringList{
            QStringLiteral("info: Successfully exported %1 data set to DBC format: \"%2\"").arg(exported, url),
            QStringLiteral("info: Successfully imported DBC file as new %1 message group: \"%2\"").arg(imported, file),
        }));
    // Only the import may send row signals; an export that did so would add entries in front of
    // these.
    QCOMPARE(*log, (QStringList{QStringLiteral("insert %1 1 1").arg(importPath), "end " + importPath}));
    const auto &bus = dynamic_cast<const api::CanBus &>(*entry.presenter.configuration());
    if (imported == QLatin1String("Rx")) {
        QCOMPARE(bus.receivegroups_size(), 2);
        QCOMPARE(bus.receivegroups(1).configs(0).canid(), 0x100);
    } else {
        QCOMPARE(bus.transmitgroups_size(), 2);
        QCOMPARE(bus.transmitgroups(1).configs(0).canid(), 0x200);
    }
}

void TestConfigurationExchange::dbcEnums_data()
{
    QTest::addColumn<QList<uint>>("existing");
    QTest::addColumn<uint>("firstId");
    // New ids continue from the highest existing one, not from the last in the list: with 7 and 3
    // present the next is 8, where counting on from the last would give 4. With no enums the ids
    // start at 1.
    QTest::newRow("after 3 and 7") << QList<uint>{7, 3} << 8u;
    QTest::newRow("into none") << QList<uint>() << 1u;
}

void TestConfigurationExchange::dbcEnums()
{
    QFETCH(QList<uint>, existing);
    QFETCH(uint, firstId);

    // A file with value tables, written by our own DBC writer from a group whose signal has them.
    const QString file = pathOf(QStringLiteral("enums.dbc"));
    {
        DbcDatabase database = makeDbcDatabase({});
        DbcMessage message;
        message.id = 0x300;
        message.name = "gear";
        message.size = 8;
        DbcSignal gear;
        gear.name = "Gear";
        gear.length = 8;
        // These value descriptions are what the import turns into a user enum. The file has one
        // signal with one such table, so exactly one enum is expected.
        gear.valueDescriptions = {{0, "Neutral"}, {1, "First"}};
        message.signals.push_back(gear);
        database.messages.push_back(message);
        QVERIFY(saveDbcFile(database, QUrl::fromLocalFile(file).toString()));
    }
    Presenter entry;
    auto enums = std::make_shared<api::UserEnums>();
    for (const uint id : existing)
        enums->add_enums()->set_id(id);
    entry.presenter.setBinaryConfiguration(enums);
    const QStringList *log = recordRows(entry.presenter.root(), &entry.presenter);
    MessageCatcher catcher;
    entry.presenter.modify(Cmd::DBCImport, QStringLiteral("Enums").toLower(), file);
    const int n = int(existing.size());
    // The new enum goes behind the existing ones. With two present the log reads "insert enums 2
    // 2", and the element at index n is the imported one.
    QCOMPARE(*log, (QStringList{QStringLiteral("insert enums %1 %1").arg(n), "end enums"}));
    const auto &mounted = dynamic_cast<const api::UserEnums &>(*entry.presenter.configuration());
    QCOMPARE(mounted.enums_size(), n + 1);
    QCOMPARE(mounted.enums(n).id(), firstId);
    QVERIFY(infoLines(catcher).contains(
        QStringLiteral("info: Successfully imported 1 enums from DBC file: \"%1\" (starting from ID %2 )")
            .arg(file)
            .arg(firstId)));
}

void TestConfigurationExchange::dbcRefused_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");

    // No file of this name is created, so an import that gets past the path checks still fails at
    // reading. The text each row expects shows which check stopped the command.
    const QString missing = m_dir.filePath(QStringLiteral("missing.dbc"));
    QTest::newRow("export of another type") << int(Cmd::DBCExport) << "receiveGroups[0].configs[0]" << missing
                                            << "warning: Unsupported message type for DBC export: \"CanRxConfig\"";
    QTest::newRow("export of an invalid path")
        << int(Cmd::DBCExport) << "receiveGroups[4]" << missing << "warning: Invalid path \"receiveGroups[4]\"";
    QTest::newRow("import with an empty name") << int(Cmd::DBCImport) << "receiveGroups" << QString()
                                               << "warning: Invalid filename for DBC import: QVariant(QString, \"\")";
    // The last part of the path names the field, and what comes before it must resolve to a
    // message. Here that is receiveGroups[3], which does not exist, so the warning names this base
    // and not the full path.
    QTest::newRow("import under an invalid parent")
        << int(Cmd::DBCImport) << "receiveGroups[3].configs" << missing
        << "warning: Invalid base path for DBC import: \"receiveGroups[3]\"";
    QTest::newRow("import into a singular field")
        << int(Cmd::DBCImport) << "canOpen" << missing << "warning: Field \"canOpen\" is not a repeated field";
    // The field is repeated, but its elements are not receive groups, so being a list is not
    // enough for an import.
    QTest::newRow("import into a field of another element type")
        << int(Cmd::DBCImport) << "receiveMessages_OBSOLETE" << missing
        << "warning: Field \"receiveMessages_OBSOLETE\" does not hold \"api.CanRxMessageGroup\"";
    // The target field is fine here, so the command gets as far as the file. When reading fails,
    // no empty group may be left behind.
    QTest::newRow("import of a missing file, not a url")
        << int(Cmd::DBCImport) << "transmitGroups" << missing
        << QStringLiteral("warning: Failed to import DBC file as TX: \"%1\"").arg(missing);
}

void TestConfigurationExchange::dbcRefused()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QString, logged);

    Presenter entry;
    entry.presenter.setBinaryConfiguration(canBus());
    const QStringList *log = recordRows(entry.presenter.root(), &entry.presenter);
    MessageCatcher catcher;
    entry.presenter.modify(ConfigurationCommand::Cmd(cmd), path, value);
    // Looks for the expected line among those logged, since a refusal may log more than one. If it
    // is absent, the failure output shows the lines that were caught.
    QVERIFY2(infoLines(catcher).contains(logged), qPrintable(infoLines(catcher).join(QLatin1Char('\n'))));
    // No row signal at all may appear, not even a begin without its end, because a view that heard
    // of an insertion would expect rows that never come.
    QCOMPARE(*log, QStringList());
    const auto &bus = dynamic_cast<const api::CanBus &>(*entry.presenter.configuration());
    QCOMPARE(bus.receivegroups_size(), 1);
    QCOMPARE(bus.transmitgroups_size(), 1);
}

// The clipboard needs a QGuiApplication, which this macro creates when the test is built with Qt
// Gui. The moc include below is required because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TestConfigurationExchange)
#include "tst_configurationexchange.moc"
