/*
 * Checks the export of CAN message groups to DBC files, both the database built in memory and the
 * bytes on disk. Groups come from the DbcGroups helpers and go through dbcDatabaseFromGroup() or
 * exportToDbc(), with a small channel manager that supplies names and units. One test compares a
 * complete file, a table of edge cases compares descriptions of the database and then reads the
 * written file back, and the last two cover targets that cannot be opened and a write that breaks
 * off. The tests share one temporary directory and use different file names in it.
 */
#include "dbcconfigsupport.h"
#include "dbcexport.h"
#include "dbcgroups.h"
#include "filesizelimit.h"
#include "messagecatcher.h"
#include "src/dbc/support/dbcdescribe.h"

#include <QTest>

#undef signals // DbcMessage::signals

using namespace DbcGroups;

// QTest::addColumn and QFETCH pass values through QVariant, which needs the protobuf type
// registered; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(api::CanTxMessageGroup)

namespace {

// The application's manager type (so signals are tagged), with one channel of its own.
class WorkedExampleChannels : public ChannelManager
{
public:
    // Only id 100 is known. Other ids get empty texts, which makes the exporter fall back to the
    // signal's own name, or to SIG_<CAN id>_<bitStart> if that is empty too.
    QString variableName(KavoriId::Raw id) override { return id == 100 ? QStringLiteral("EngineSpeed") : QString(); }
    QString units(KavoriId::Raw id) override { return id == 100 ? QStringLiteral("rpm") : QString(); }
};

const QByteArray header = DbcDescribe::writerHeader();

// The first signal takes its name and units from channel 100. The second has neither channel nor
// name, so the same file also shows a generated name. Inside the test class this function must be
// called as ::workedExample(), since a test slot has the same name and would be found first.
api::CanTxMessageGroup workedExample()
{
    return txGroup("Dash",
                   {message(1280, "DashOut",
                            {signal({.channel = 100, .length = 16}),
                             signal({.bitStart = 16,
                                     .length = 16,
                                     .bigEndian = true,
                                     .isSigned = true,
                                     .factor = 0.1,
                                     .offset = -40,
                                     .units = "kPa"})})},
                   "Dash outputs");
}

// Lets a table row be written once, as a transmit group, and still be run through the receive
// overloads.
api::CanRxMessageGroup asRx(const api::CanTxMessageGroup &group)
{
    return rxGroup(group);
}

} // namespace

class TestDbcExport : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points the standard locations at separate test directories, away from the user's
    // own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void workedExample();
    void edges_data();
    void edges();
    void failures();
    void failedWriteKeepsTheOldFile();

private:
    QTemporaryDir m_dir;
};

void TestDbcExport::workedExample()
{
    WorkedExampleChannels channels;
    const QString path = m_dir.filePath(QStringLiteral("dash.dbc"));
    MessageCatcher catcher;
    QVERIFY(exportToDbc(::workedExample(), DbcConfigSupport::fileUrl(path), &channels));
    QCOMPARE(catcher.messages(), QStringList());
    // The whole file is compared, so order, blank lines and spacing count. The second signal gets
    // no kavori_id comment because it has no channel.
    QCOMPARE(DbcConfigSupport::readFile(path),
             header
                 + "BU_: DashOut Vector__XXX\n"
                   "BO_ 1280 DashOut: 8 DashOut\n"
                   " SG_ EngineSpeed : 0|16@1+ (1,0) [0|0] \"rpm\" Vector__XXX\n"
                   " SG_ SIG_1280_16 : 15|16@0- (0.1,-40) [0|0] \"kPa\" Vector__XXX\n"
                   "\n"
                   "CM_ \"Dash outputs\";\n"
                   "CM_ SG_ 1280 EngineSpeed \"kavori_id=100\";\n"
                   "\n");
}

void TestDbcExport::edges_data()
{
    QTest::addColumn<api::CanTxMessageGroup>("group");
    QTest::addColumn<bool>("receive");
    QTest::addColumn<QByteArray>("expected"); // DbcDescribe of the database before sanitising

    QTest::newRow("no messages") << txGroup("G", {}, "Only a note") << false
                                 << QByteArray("BU Vector__XXX\nCM \"Only a note\"");
    // " ECU " and "ECU" become one node, yet message 2 keeps its blanks as name and sender. The
    // nameless message adds no node and is sent by the placeholder.
    QTest::newRow("node names trimmed, message names not")
        << txGroup("G", {message(1, "ECU", {}), message(2, " ECU ", {}), message(3, "", {})}) << true
        << QByteArray("BU ECU Vector__XXX\nBO 1 ECU 8 ECU\nBO 2  ECU  8  ECU \nBO 3  8 Vector__XXX");
    // Nodes are sorted by character code, so B precedes a, while messages keep the group's order.
    // The placeholder is appended after the sorting: V would otherwise come before a.
    QTest::newRow("capitals sort first") << txGroup("G",
                                                    {message(1, "b", {}), message(2, "B", {}), message(3, "a", {})})
                                         << false
                                         << QByteArray("BU B a b Vector__XXX\nBO 1 b 8 b\nBO 2 B 8 B\nBO 3 a 8 a");
    // A placeholder that is already a node is not appended again, and here it takes its sorted
    // place before Z.
    QTest::newRow("placeholder named by a message")
        << txGroup("G", {message(1, "Vector__XXX", {}), message(2, "Z", {})}) << false
        << QByteArray("BU Vector__XXX Z\nBO 1 Vector__XXX 8 Vector__XXX\nBO 2 Z 8 Z");
    QTest::newRow("receive: 8 bytes, never extended")
        << txGroup("G", {message(3000, "M", {}, 6, true)}) << true << QByteArray("BU M Vector__XXX\nBO 3000 M 8 M");
    // A length of 300 comes out as 44, which is 300 - 256.
    QTest::newRow("transmit: length and extended frame")
        << txGroup("G", {message(3000, "M", {}, 6, true), message(5, "N", {}, 300)}) << false
        << QByteArray("BU M N Vector__XXX\nBO 3000x M 6 M\nBO 5 N 44 N");
    // A big-endian bitStart is the lowest bit of the signal, but DBC names the highest. For 16|16
    // the bits run from 15 down to 8, then from 23 down to 16, so the file says 15. A single bit
    // is both ends at once and stays at 20; little-endian 12 stays 12.
    QTest::newRow("big-endian start bits") << txGroup(
        "G",
        {message(256, "M",
                 {signal({.bitStart = 16, .length = 16, .bigEndian = true}),
                  signal({.bitStart = 0, .length = 8, .bigEndian = true}),
                  signal({.bitStart = 20, .length = 1, .bigEndian = true}), signal({.bitStart = 12, .length = 8})})})
                                           << false
                                           << QByteArray("BU M Vector__XXX\nBO 256 M 8 M\n"
                                                         "  SG SIG_256_16 15|16@0+ (1,0) [0|0] \"\" Vector__XXX\n"
                                                         "  SG SIG_256_0 7|8@0+ (1,0) [0|0] \"\" Vector__XXX\n"
                                                         "  SG SIG_256_20 20|1@0+ (1,0) [0|0] \"\" Vector__XXX\n"
                                                         "  SG SIG_256_12 12|8@1+ (1,0) [0|0] \"\" Vector__XXX");
    // The tag depends on the channel id alone: 555 and 556 mean nothing to the manager and are
    // written all the same.
    QTest::newRow("channel 0 untagged, unknown channel tagged with its id")
        << txGroup("G",
                   {message(7, "M",
                            {signal({.name = "Own", .units = "V"}),
                             signal({.channel = 555, .bitStart = 8, .name = "Kept", .units = "A"}),
                             signal({.channel = 556, .bitStart = 16})})})
        << false
        << QByteArray("BU M Vector__XXX\nBO 7 M 8 M\n"
                      "  SG Own 0|8@1+ (1,0) [0|0] \"V\" Vector__XXX\n"
                      "  SG Kept 8|8@1+ (1,0) [0|0] \"A\" Vector__XXX CM \"kavori_id=555\"\n"
                      "  SG SIG_7_16 16|8@1+ (1,0) [0|0] \"\" Vector__XXX CM \"kavori_id=556\"");
    // Two signals may end up with the same name here, because this description is taken before
    // names are made fit for the file.
    QTest::newRow("the channel's names win; two signals on one channel")
        << txGroup("G",
                   {message(7, "M",
                            {signal({.channel = 100, .name = "Other", .units = "rps"}),
                             signal({.channel = 100, .bitStart = 8})})})
        << false
        << QByteArray("BU M Vector__XXX\nBO 7 M 8 M\n"
                      "  SG EngineSpeed 0|8@1+ (1,0) [0|0] \"rpm\" Vector__XXX CM \"kavori_id=100\"\n"
                      "  SG EngineSpeed 8|8@1+ (1,0) [0|0] \"rpm\" Vector__XXX CM \"kavori_id=100\"");
    // Sets both roles on one signal; the export writes M and drops the m3.
    api::SignalConfig both = signal({.name = "Both", .multiplexor = true, .multiplexedOn = 3});
    QTest::newRow("multiplexing; the multiplexor wins")
        << txGroup("G",
                   {message(7, "M",
                            {both, signal({.bitStart = 8, .name = "On3", .multiplexedOn = 3}),
                             signal({.bitStart = 16, .name = "On0", .multiplexedOn = 0})})})
        << false
        << QByteArray("BU M Vector__XXX\nBO 7 M 8 M\n"
                      "  SG Both M 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
                      "  SG On3 m3 8|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
                      "  SG On0 m0 16|8@1+ (1,0) [0|0] \"\" Vector__XXX");
    // FLOAT covers both widths, and the length of 32 or 64 tells them apart. An integer of 32 bits
    // must not get the mark.
    QTest::newRow("floats") << txGroup("G",
                                       {message(7, "M",
                                                {signal({.length = 32, .type = api::Float32Data, .name = "S"}),
                                                 signal({.length = 64, .type = api::Float64Data, .name = "D"}),
                                                 signal({.length = 32, .type = api::IntegerData, .name = "I"})})})
                            << false
                            << QByteArray("BU M Vector__XXX\nBO 7 M 8 M\n"
                                          "  SG S 0|32@1+ (1,0) [0|0] \"\" Vector__XXX FLOAT\n"
                                          "  SG D 0|64@1+ (1,0) [0|0] \"\" Vector__XXX FLOAT\n"
                                          "  SG I 0|32@1+ (1,0) [0|0] \"\" Vector__XXX");
}

void TestDbcExport::edges()
{
    QFETCH(api::CanTxMessageGroup, group);
    QFETCH(bool, receive);
    QFETCH(QByteArray, expected);
    WorkedExampleChannels channels;
    const DbcDatabase database = receive ? dbcDatabaseFromGroup(asRx(group), &channels)
                                         : dbcDatabaseFromGroup(group, &channels);
    QCOMPARE(DbcDescribe::describe(database), expected);

    // Whatever the names, the file is written and reads back.
    const QString path = m_dir.filePath(QStringLiteral("edge.dbc"));
    QVERIFY(receive ? exportToDbc(asRx(group), DbcConfigSupport::fileUrl(path), &channels)
                    : exportToDbc(group, DbcConfigSupport::fileUrl(path), &channels));
    DbcParseError error;
    const auto back = parseDbcFile(path.toStdString(), true, &error);
    QVERIFY2(back, error.message.c_str());
    // Only the number of messages is compared, as the names in the file may differ from those in
    // the database.
    QCOMPARE(back->messages.size(), database.messages.size());
}

void TestDbcExport::failures()
{
    WorkedExampleChannels channels;
    const QString plain = m_dir.filePath(QStringLiteral("plain.dbc"));
    // A path below a regular file cannot be created whatever the user's rights are, so this case
    // also fails when run as root.
    QVERIFY(DbcConfigSupport::writeFile(m_dir.filePath(QStringLiteral("afile")), "x"));
    const QString underAFile = DbcConfigSupport::fileUrl(m_dir.filePath(QStringLiteral("afile/out.dbc")));
    const QStringList targets{plain, QStringLiteral("http://example.invalid/x.dbc"), underAFile};
    for (const QString &target : targets) {
        // A new catcher for each target keeps the warnings of one from showing up in the next.
        MessageCatcher catcher;
        QVERIFY(!exportToDbc(::workedExample(), target, &channels));
        QCOMPARE(catcher.messages(),
                 QStringList(QStringLiteral("warning: Failed to open file for writing: \"%1\"").arg(target)));
    }
    // The plain path is refused for not being a URL, and the attempt must not leave a file there
    // either.
    QVERIFY(!QFile::exists(plain));

    // A manager that is missing costs the names and tags, never the file.
    const QString path = m_dir.filePath(QStringLiteral("nomanager.dbc"));
    QVERIFY(exportToDbc(::workedExample(), DbcConfigSupport::fileUrl(path), nullptr));
    QVERIFY(DbcConfigSupport::readFile(path).contains(" SG_ SIG_1280_0 : 0|16@1+"));
}

// The file system refuses the new text past a size limit, as a full disk would.
void TestDbcExport::failedWriteKeepsTheOldFile()
{
    WorkedExampleChannels channels;
    const QString path = m_dir.filePath(QStringLiteral("kept.dbc"));
    const QByteArray old = "VERSION \"old\"\n";
    QVERIFY(DbcConfigSupport::writeFile(path, old));

    // Declared outside the block so that the results can be checked after the size limit has
    // ended.
    bool written = true;
    QStringList messages;
    {
        // 64 bytes hold the old text of 14 but not the new one, whose first signal line with its
        // message line is already longer.
        FileSizeLimit limit(64);
        QVERIFY(limit.ok);
        MessageCatcher catcher;
        written = exportToDbc(::workedExample(), DbcConfigSupport::fileUrl(path), &channels);
        messages = catcher.messages();
    }

    QVERIFY(!written);
    QCOMPARE(
        messages,
        QStringList(QStringLiteral("warning: Failed to write DBC file: \"%1\"").arg(DbcConfigSupport::fileUrl(path))));
    QCOMPARE(DbcConfigSupport::readFile(path), old);
    // The wildcard would also find a temporary file left next to the target.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.dbc*")}, QDir::Files), QStringList{"kept.dbc"});
}

QTEST_GUILESS_MAIN(TestDbcExport)
#include "tst_dbcexport.moc"
