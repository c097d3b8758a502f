/*
 * Sends message groups through DBC export and import and checks what comes back. Groups already in
 * the import's own form must return equal, groups with names or text that DBC cannot hold must
 * return in a cleaned-up form, and an imported export must export to the same bytes again. The
 * tests share one channel fixture, built before the first test and released after the last, whose
 * manager is passed to both export and import. They also share a temporary directory, in which a
 * file is named after its group.
 */
#include "dbcconfigsupport.h"
#include "dbcexport.h"
#include "dbcgroups.h"
#include "dbcimport.h"
#include "dbcparser.h"

#include <QTest>

#include <google/protobuf/util/message_differencer.h>

#undef signals // DbcMessage::signals

using namespace DbcGroups;
using namespace ChannelsFixture;
using google::protobuf::util::MessageDifferencer;

// Registers the group with Qt's meta-type system, so that a data function can hold it in a column
// and QFETCH can take it out.
Q_DECLARE_METATYPE(api::CanTxMessageGroup)

namespace {

// A transmit group as the import makes it: unique names, bound signals without DBC name or unit.
api::CanTxMessageGroup importForm()
{
    // Ids 0x100 and 0x200 appear in the file as 256 and 512, which transmitGroup() looks for.
    // 0x1ABCDEF does not fit the 11 bits of a standard id, which ends at 0x7FF. In Mux, gear and
    // Page3 both start at bit 8, which is no clash because they belong to selector values 0 and 3.
    // In Wide, three 64-bit signals overlap, and all of them must survive the round trip.
    return txGroup(
        "Cover",
        {message(0x100, "Layout",
                 {signal({.channel = cylinderTemp1, .bitStart = 0, .length = 12, .factor = 1e-05, .offset = -40}),
                  signal({.channel = cylinderTemp2, .bitStart = 12, .length = 12, .isSigned = true}),
                  signal({.bitStart = 31, .length = 1, .name = "ByteEndIntel"}),
                  signal({.bitStart = 32, .length = 32, .isSigned = true, .name = "Signed32", .units = "kPa"})}),
         message(0x200, "Motorola",
                 {signal({.channel = engineSpeed, .bitStart = 0, .length = 8, .bigEndian = true}),
                  signal({.bitStart = 20, .length = 12, .bigEndian = true, .isSigned = true, .name = "Middle"}),
                  signal({.bitStart = 31, .length = 1, .bigEndian = true, .name = "ByteEnd"}),
                  signal({.bitStart = 56, .length = 32, .bigEndian = true, .name = "Wide32"})},
                 6),
         message(0x1ABCDEF, "Mux",
                 {signal({.bitStart = 0, .length = 8, .name = "Selector", .multiplexor = true}),
                  signal({.channel = gear, .bitStart = 8, .length = 8, .multiplexedOn = 0}),
                  signal({.bitStart = 8, .length = 32, .type = api::Float32Data, .name = "Page3", .multiplexedOn = 3})},
                 8, true),
         message(0x300, "Wide",
                 {signal({.bitStart = 0, .length = 64, .type = api::Float64Data, .name = "Double", .units = "m"}),
                  signal({.bitStart = 0, .length = 64, .isSigned = true, .name = "Int64"}),
                  signal({.bitStart = 56, .length = 64, .bigEndian = true, .name = "Unsigned64"})})},
        "A note the import does not read");
}

// Takes expected by value, so clearing its note leaves the caller's group alone. The note of
// actual is not cleared, so an import that did fill it would fail here. A failed check returns
// from this helper only, so callers keep the call as their last statement.
template<typename Group>
void compareIgnoringNote(Group expected, const Group &actual)
{
    expected.clear_note();
    // The report string must be attached before Compare runs, which then fills it with the
    // differing fields for the failure message. Repeated fields are compared in order, so messages
    // and signals must come back in the order of the group.
    MessageDifferencer differencer;
    std::string report;
    differencer.ReportDifferencesToString(&report);
    QVERIFY2(differencer.Compare(expected, actual), report.c_str());
    QVERIFY(MessageDifferencer::Equals(expected, actual));
}

} // namespace

// Qt Test runs initTestCase first, then the tests in order of declaration, then cleanupTestCase. A
// slot ending in _data fills the table for the slot it is named after.
class TestDbcRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_channels.reset(); }
    void transmitGroup();
    void receiveGroup();
    void sanitisedExportReadsBack_data();
    void sanitisedExportReadsBack();
    void importedExportExportsTheSameFile_data();
    void importedExportExportsTheSameFile();

private:
    // Groups of one name share one file. Cover.dbc is written by transmitGroup() and again by the
    // first row of importedExportExportsTheSameFile(), so an export has to cope with a file that
    // already exists.
    QString target(const std::string &name) const { return m_dir.filePath(QString::fromStdString(name) + ".dbc"); }

    QTemporaryDir m_dir;
    std::unique_ptr<DbcConfigSupport::Channels> m_channels;
};

void TestDbcRoundTrip::initTestCase()
{
    m_channels = std::make_unique<DbcConfigSupport::Channels>();
    // A failure here keeps Qt Test from running the other tests, so they can pass the manager on
    // without checking it.
    QVERIFY(m_channels->manager());
}

void TestDbcRoundTrip::transmitGroup()
{
    const api::CanTxMessageGroup group = importForm();
    const QString path = target(group.name());
    QVERIFY(exportToDbc(group, DbcConfigSupport::fileUrl(path), m_channels->manager()));
    // Both roads of the tag: a legacy number and the channel's own id.
    const QByteArray text = DbcConfigSupport::readFile(path);
    // The tags of engineSpeed and cylTemp2 hold legacy numbers. The 16777316 of cylTemp1 is
    // 0x1000064, which the summaries further down show as #1000064.
    QVERIFY(text.contains("CM_ SG_ 512 engineSpeed \"kavori_id=1234\";"));
    QVERIFY(text.contains("CM_ SG_ 256 cylTemp2 \"kavori_id=502\";"));
    QVERIFY(text.contains("CM_ SG_ 256 cylTemp1 \"kavori_id=16777316\";"));
    const auto back = txMessageGroupFromDbc(path, m_channels->manager(), QString());
    QVERIFY(back);
    compareIgnoringNote(group, *back);
}

void TestDbcRoundTrip::receiveGroup()
{
    api::CanTxMessageGroup tx = importForm();
    // Its own name gives this group its own file and leaves Cover.dbc alone. It must be set before
    // rxGroup() builds the receive group.
    tx.set_name("CoverRx");
    const api::CanRxMessageGroup group = rxGroup(tx);
    const QString path = target(group.name());
    QVERIFY(exportToDbc(group, DbcConfigSupport::fileUrl(path), m_channels->manager()));
    // This import takes a URL, while the transmit import takes a plain path.
    const auto back = rxMessageGroupFromDbc(DbcConfigSupport::fileUrl(path), m_channels->manager(), QString());
    QVERIFY(back);
    compareIgnoringNote(group, *back);
}

void TestDbcRoundTrip::sanitisedExportReadsBack_data()
{
    QTest::addColumn<api::CanTxMessageGroup>("group");
    QTest::addColumn<QString>("expected"); // summary of the imported group
    QTest::addColumn<QByteArray>("comment"); // the file's comment as read back

    // The double quote becomes an apostrophe and CR LF becomes a single blank, so the unit is
    // expected as k'Pa with one blank after it. The note goes through the same replacement.
    QTest::newRow("quote and line break in the note and a unit")
        << txGroup("Quotes",
                   {message(1, "M",
                            {signal({.name = "Unit", .units = "k\"Pa\r\n"}),
                             signal({.channel = cylinderTemp1, .bitStart = 8}),
                             signal({.bitStart = 16, .length = 32, .type = api::Float32Data, .name = "F"})})},
                   "A \"quoted\"\nnote")
        << QStringLiteral("Quotes\nM 1 8\n  Unit[k'Pa ] 0|8 le+ i\n  #1000064 8|8 le+ i\n  F 16|32 le+ f32")
        << QByteArray("A 'quoted' note");
    QTest::newRow("a blank in a name") << txGroup("Blank", {message(1, "Oil mix", {signal({.name = "Oil mix"})})})
                                       << QStringLiteral("Blank\nOil_mix 1 8\n  Oil_mix 0|8 le+ i") << QByteArray();
    QTest::newRow("a leading digit") << txGroup("Digit", {message(1, "2nd", {signal({.name = "2nd"})})})
                                     << QStringLiteral("Digit\n_2nd 1 8\n  _2nd 0|8 le+ i") << QByteArray();
    // The replacement name is built from the id, so 1280 gives MSG_1280.
    QTest::newRow("an empty message name")
        << txGroup("Nameless", {message(1280, "", {signal({.name = "S"})})})
        << QStringLiteral("Nameless\nMSG_1280 1280 8\n  S 0|8 le+ i") << QByteArray();
    // The second A cannot become A_2, since a later signal already has that name, so it becomes
    // A_3. A DBC file states the float type in a separate line that names the signal, so f32 on
    // A_3 alone shows that this line names the right one.
    QTest::newRow("two signals with one name")
        << txGroup("Twice",
                   {message(1, "M",
                            {signal({.name = "A"}),
                             signal({.bitStart = 8, .length = 32, .type = api::Float32Data, .name = "A"}),
                             signal({.bitStart = 40, .name = "A_2"})})})
        << QStringLiteral("Twice\nM 1 8\n  A 0|8 le+ i\n  A_3 8|32 le+ f32\n  A_2 40|8 le+ i") << QByteArray();
    // Both signals must stay bound to the channel. The tags are comments that find their signal by
    // name, so the two need different names in the file.
    QTest::newRow("two signals on one channel")
        << txGroup(
               "Shared",
               {message(1, "M", {signal({.channel = exhaustTemp}), signal({.channel = exhaustTemp, .bitStart = 8})})})
        << QStringLiteral("Shared\nM 1 8\n  #100006a 0|8 le+ i\n  #100006a 8|8 le+ i") << QByteArray();
}

void TestDbcRoundTrip::sanitisedExportReadsBack()
{
    QFETCH(api::CanTxMessageGroup, group);
    QFETCH(QString, expected);
    QFETCH(QByteArray, comment);
    const QString path = target(group.name());
    QVERIFY(exportToDbc(group, DbcConfigSupport::fileUrl(path), m_channels->manager()));
    const auto back = txMessageGroupFromDbc(path, m_channels->manager(), QString());
    QVERIFY(back);
    QCOMPARE(summary(*back), expected);
    DbcParseError error;
    // The import does not read the note, so the file is parsed once more to reach its comment.
    // Strict mode reports unrecognized lines, so the export may write none.
    const auto database = parseDbcFile(path.toStdString(), true, &error);
    QVERIFY2(database, error.message.c_str());
    QCOMPARE(QByteArray::fromStdString(database->comment), comment);
}

void TestDbcRoundTrip::importedExportExportsTheSameFile_data()
{
    QTest::addColumn<api::CanTxMessageGroup>("group");
    QTest::newRow("every kind of signal") << importForm();
    // Sorted before they become identifiers, "Oil mix" comes before "OilZ", "Oil_mix" after it.
    QTest::newRow("a blank that sorts otherwise as an underscore")
        << txGroup("Order", {message(1, "Oil mix", {}), message(2, "OilZ", {})});
    // Readers skip that pseudo-message, which holds the signals of no message.
    QTest::newRow("a message named as the independent signals' one")
        << txGroup("Independent", {message(0, "VECTOR__INDEPENDENT_SIG_MSG", {signal({.name = "Orphan"})}, 0, true)});
    // Ö takes two bytes in UTF-8, both above the ASCII range, so the order of the messages can
    // depend on whether names are sorted before or after they become identifiers.
    QTest::newRow("letters beyond ASCII") << txGroup("Letters", {message(1, "Öl", {}), message(2, "Oz", {})});
}

void TestDbcRoundTrip::importedExportExportsTheSameFile()
{
    QFETCH(api::CanTxMessageGroup, group);
    const QString first = target(group.name());
    QVERIFY(exportToDbc(group, DbcConfigSupport::fileUrl(first), m_channels->manager()));
    auto back = txMessageGroupFromDbc(first, m_channels->manager(), QString());
    QVERIFY(back);
    // The note is the one thing the import does not read.
    back->set_note(group.note());
    // The other name keeps the first file in place for the comparison of bytes.
    const QString second = target(group.name() + "-again");
    QVERIFY(exportToDbc(*back, DbcConfigSupport::fileUrl(second), m_channels->manager()));
    QCOMPARE(DbcConfigSupport::readFile(second), DbcConfigSupport::readFile(first));
}

QTEST_GUILESS_MAIN(TestDbcRoundTrip)
#include "tst_dbcroundtrip.moc"
