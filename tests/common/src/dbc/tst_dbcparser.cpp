/*
 * Tests the DBC parser on short texts, on two fixture files, on files it must refuse and on its
 * number and text helpers. Most cases are table rows that state the whole resulting database, or
 * the error with its line, in the compact form of outcome(). Each row runs in lenient and strict
 * mode, and with both LF and CR LF line ends. Lenient mode passes over unrecognized lines and
 * strict mode reports them, while a message or signal line with broken fields can stop both.
 */
#include "dbcdescribe.h"
#include "dbcparser.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#undef signals // DbcMessage::signals

using DbcDescribe::describe;
using DbcDescribe::outcome;

namespace {

// One message with two signals, for the lines that name a message and signal.
const QByteArray base = "BO_ 100 Msg: 8 ECU\n"
                        " SG_ Temp : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                        " SG_ Gear : 8|8@1+ (1,0) [0|0] \"\" ECU\n";
// There is no line break at the end, so text appended to this string lands on the Gear line. For
// the same reason, replacing the receiver together with its line break changes the Temp line only.
const QByteArray baseDescription = "BO 100 Msg 8 ECU\n"
                                   "  SG Temp 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                                   "  SG Gear 8|8@1+ (1,0) [0|0] \"\" ECU";

// The view points into the byte array, which must outlive it.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

class TestDbcParser : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void toolExport();
    void handWritten();
    void fileErrors();
    void numbersIgnoreTheLocale();
    void textPrimitives();
};

void TestDbcParser::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lenient");
    QTest::addColumn<QByteArray>("strict");

    // Stands for the lenient result, which lines() puts in its place, in rows where both modes
    // agree.
    const QByteArray same = "same";
    // Without a line to blame, the error gives the last line read, which is 0 for empty text and 3
    // for the three blank lines of the next row.
    QTest::newRow("empty text") << QByteArray() << QByteArray("error 0: no DBC content found") << same;
    QTest::newRow("blank lines only") << QByteArray("\n  \n\t\n") << QByteArray("error 3: no DBC content found")
                                      << same;
    QTest::newRow("version alone") << QByteArray("VERSION \"1.0\"\n") << QByteArray("VERSION \"1.0\"") << same;
    QTest::newRow("later version wins") << QByteArray("VERSION \"1\"\nVERSION \"2\"") << QByteArray("VERSION \"2\"")
                                        << same;
    // A file comment does not count as content by itself, and neither does a signal group, while a
    // version does.
    QTest::newRow("file comment alone") << QByteArray("CM_ \"only a comment\";\n")
                                        << QByteArray("error 1: no DBC content found") << same;
    QTest::newRow("signal group alone") << QByteArray("SIG_GROUP_ 100 Grp 1 : A B;")
                                        << QByteArray("error 1: no DBC content found") << same;
    // Bit 31 marks an extended id and is taken off: 2147483940 - 2147483648 is 292, shown with an
    // x.
    QTest::newRow("bit-31 id") << QByteArray("BO_ 2147483940 Engine: 8 ECU") << QByteArray("BO 292x Engine 8 ECU")
                               << same;
    // 2047 is the largest 11-bit id, so anything above it is extended even without bit 31.
    QTest::newRow("2048 is extended") << QByteArray("BO_ 2048 X: 8") << QByteArray("BO 2048x X 8") << same;
    QTest::newRow("2047 is standard") << QByteArray("BO_ 2047 X: 8") << QByteArray("BO 2047 X 8") << same;
    // 3221225472 is 0xC0000000. Only the low 29 bits are kept as the id, which leaves 0, and the
    // message counts as extended.
    QTest::newRow("independent signals id") << QByteArray("BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX")
                                            << QByteArray("BO 0x VECTOR__INDEPENDENT_SIG_MSG 0 Vector__XXX") << same;
    // The size is kept in 8 bits, so 300 becomes 300 - 256 = 44. Of several words the first is
    // taken, for the name as well as for the transmitter.
    QTest::newRow("name before a spaced colon, extra words")
        << QByteArray("BO_ 5 Name extra : 300 Tx more") << QByteArray("BO 5 Name 44 Tx") << same;
    QTest::newRow("no transmitter") << QByteArray("BO_ 100 A: 8") << QByteArray("BO 100 A 8") << same;
    QTest::newRow("no size") << QByteArray("VERSION \"\"\nBO_ 100 A:")
                             << QByteArray("error 2: failed to parse message line") << same;
    QTest::newRow("negative id") << QByteArray("BO_ -1 A: 8") << QByteArray("error 1: failed to parse message line")
                                 << same;
    QTest::newRow("id beyond 64 bits") << QByteArray("BO_ 18446744073709551616 A: 8")
                                       << QByteArray("error 1: failed to parse message line") << same;
    // Without a number after BO_ the line counts as unrecognized, so lenient mode goes on. A
    // negative id, as in the row above, fails in both modes.
    QTest::newRow("BO_ without an id") << QByteArray("BU_: A\nBO_ X: 8") << QByteArray("BU A")
                                       << QByteArray("error 2: unrecognized BO_ line");
    QTest::newRow("signal fields") << QByteArray(
        "BO_ 1 M: 8\n SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU1, ECU2")
                                   << QByteArray("BO 1 M 8\n  SG Speed 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU1,ECU2")
                                   << same;
    QTest::newRow("multiplexor, placeholder receiver")
        << QByteArray("BO_ 1 M: 8\n SG_ Mode M : 0|4@0+ (1,0) [0|15] \"\" Vector__XXX")
        << QByteArray("BO 1 M 8\n  SG Mode M 0|4@0+ (1,0) [0|15] \"\" Vector__XXX") << same;
    QTest::newRow("multiplexed, no unit") << QByteArray("BO_ 1 M: 8\n SG_ Value m2 : 8|8@1- (1,0) [0|0]")
                                          << QByteArray("BO 1 M 8\n  SG Value m2 8|8@1- (1,0) [0|0] \"\"") << same;
    // m1M marks a signal that is multiplexed and a multiplexor at once. It is kept as multiplexed
    // on 1, and the second role is lost.
    QTest::newRow("m1M keeps its switch value only")
        << QByteArray("BO_ 1 M: 8\n SG_ Inner m1M : 8|8@1+ (1,0) [0|0] \"\"")
        << QByteArray("BO 1 M 8\n  SG Inner m1 8|8@1+ (1,0) [0|0] \"\"") << same;
    // A lone m is neither a switch mark nor part of the name, and the signal is read as a plain
    // one.
    QTest::newRow("lone m is part of nothing") << QByteArray("BO_ 1 M: 8\n SG_ Value m : 8|8@1+ (1,0)")
                                               << QByteArray("BO 1 M 8\n  SG Value 8|8@1+ (1,0) [0|0] \"\"") << same;
    QTest::newRow("multiplex word without number") << QByteArray("BO_ 1 M: 8\n SG_ Bad mx : 0|8@1+ (1,0)")
                                                   << QByteArray("error 2: failed to parse signal line") << same;
    QTest::newRow("name with a space") << QByteArray("BO_ 1 M: 8\n SG_ Two Words : 0|8@1+ (1,0)")
                                       << QByteArray("BO 1 M 8\n  SG Two Words 0|8@1+ (1,0) [0|0] \"\"") << same;
    // A blank before the comma breaks the signal line, while one after it, as in the next row, is
    // accepted.
    QTest::newRow("space before the comma") << QByteArray("BO_ 1 M: 8\n SG_ S : 0|8@1+ (1 ,0)")
                                            << QByteArray("error 2: failed to parse signal line") << same;
    QTest::newRow("space after the comma") << QByteArray("BO_ 1 M: 8\n SG_ S : 0|8@1+ (1, 0)")
                                           << QByteArray("BO 1 M 8\n  SG S 0|8@1+ (1,0) [0|0] \"\"") << same;
    // For the limits, text after a number is ignored and text without a number gives 0, so -1e3x
    // reads as -1000 and nonsense as 0.
    QTest::newRow("numbers as tools write them")
        << QByteArray("BO_ 1 M: 8\n SG_ S : 0|8@1+ (+2.5E-1,inf) [-1e3x|nonsense] \"\" A")
        << QByteArray("BO 1 M 8\n  SG S 0|8@1+ (0.25,inf) [-1000|0] \"\" A") << same;
    QTest::newRow("length 0") << QByteArray("BO_ 1 M: 8\n SG_ S : 0|0@1+ (1,0)")
                              << QByteArray("error 2: failed to parse signal line") << same;
    // 4294967296 is 2^32, one more than a 32-bit start bit can hold. It must fail rather than wrap
    // to 0.
    QTest::newRow("start bit beyond 32 bits") << QByteArray("BO_ 1 M: 8\n SG_ S : 4294967296|8@1+ (1,0)")
                                              << QByteArray("error 2: failed to parse signal line") << same;
    QTest::newRow("signal before any message") << QByteArray("VERSION \"\"\n SG_ S : 0|8@1+ (1,0)")
                                               << QByteArray("error 2: signal defined before any message") << same;
    QTest::newRow("SG_ without bit field")
        << QByteArray("BU_: A\nSG_ S") << QByteArray("BU A") << QByteArray("error 2: unrecognized SG_ line");
    QTest::newRow("skipped keywords") << QByteArray(
        "BU_: A\nBO_TX_BU_ 1 : A;\nBA_DEF_ BO_ \"x\" INT 0 1;\nBS_:\nNS_DESC_\nEV_ E: 0 [0|1] \"\" 0 1 X Y;\n"
        "SG_MUL_VAL_ 1 A B 1-1;\nSIGTYPE_VALTYPE_ x;")
                                      << QByteArray("BU A") << same;
    // Strict mode reports an unknown word only at the start of a line. Indented, as in the next
    // row, it is passed over in both modes.
    QTest::newRow("unknown line") << QByteArray("BU_: A\nFOO_ 1") << QByteArray("BU A")
                                  << QByteArray("error 2: unrecognized DBC line");
    QTest::newRow("unknown line indented") << QByteArray("BU_: A\n  FOO_ 1") << QByteArray("BU A") << same;
    QTest::newRow("comment line") << QByteArray("// BO_ 1 X:\nBU_: A") << QByteArray("BU A") << same;
    QTest::newRow("node placeholder") << QByteArray("BU_: Vector__XXX") << QByteArray("BU Vector__XXX") << same;
    QTest::newRow("nodes add up") << QByteArray("BU_: A B\nBU_ : C") << QByteArray("BU A B C") << same;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFVERSION \"1\"\nBU_: A") << QByteArray("BU A")
                                     << QByteArray("error 1: unrecognized DBC line");
    // A comment runs on until its closing quote, and the record after it must still be read.
    QTest::newRow("three-line comment")
        << base + "CM_ SG_ 100 Temp \"one\ntwo\nthree\";\nCM_ SG_ 100 Gear \"next\";"
        << QByteArray(baseDescription).replace("\"\" ECU\n", "\"\" ECU CM \"one\ntwo\nthree\"\n") + " CM \"next\""
        << same;
    // The semicolon at the end of the first line lies inside the quotes, so it does not end the
    // comment.
    QTest::newRow("two-line comment, the first ends in a semicolon")
        << base + "CM_ BO_ 100 \"Byte 1 Bit 7..0;\nWertebereich 0..4096 mm\";\nBU_: A"
        << "BU A\n"
            + QByteArray(baseDescription)
                  .replace("BO 100 Msg 8 ECU", "BO 100 Msg 8 ECU CM \"Byte 1 Bit 7..0;\nWertebereich 0..4096 mm\"")
        << same;
    QTest::newRow("comment with a blank line")
        << base + "CM_ BO_ 100 \"one\n\n  three \";"
        << QByteArray(baseDescription).replace("BO 100 Msg 8 ECU", "BO 100 Msg 8 ECU CM \"one\n\n  three \"") << same;
    // An unclosed quote takes in the rest of the text. Message 200 is lost and the comment is
    // dropped, without an error even in strict mode.
    QTest::newRow("comment never closed") << base + "CM_ BO_ 100 \"one;\nBO_ 200 Lost: 8" << baseDescription << same;
    // Skipped records need the same care with quotes, or the second half of the attribute would be
    // read as a line of its own.
    QTest::newRow("quoted attribute over two lines")
        << base + "BA_DEF_ BO_ \"Type\" ENUM \"Cyc\nlic\",\"Event\";\nCM_ BO_ 100 \"after\";"
        << QByteArray(baseDescription).replace("BO 100 Msg 8 ECU", "BO 100 Msg 8 ECU CM \"after\"") << same;
    QTest::newRow("blank before the semicolon")
        << base + "CM_ SG_ 100 Temp \"x\" ;" << QByteArray(baseDescription).replace("\"\" ECU\n", "\"\" ECU CM \"x\"\n")
        << same;
    QTest::newRow("file comment and a later one") << base + "CM_ \"first\";\nCM_ \"second\";"
                                                  << "CM \"second\"\n" + baseDescription << same;
    // Comments on nodes, on unknown messages or signals and on a bad id are dropped without an
    // error.
    QTest::newRow("comment of no object")
        << base + "CM_ BU_ ECU \"node\";\nCM_ BO_ 7 \"none\";\nCM_ SG_ 100 Nope \"none\";\nCM_ SG_ -1 Temp \"none\";"
        << baseDescription << same;
    // A second line for the same signal appends its pairs in file order instead of replacing the
    // first ones.
    QTest::newRow("value descriptions add up")
        << base + "VAL_ 100 Gear 0 \"N\" 1 \"1st\";\nVAL_ 100 Gear -1 \"R\" 2 \"2nd\" ;"
        << baseDescription + " VAL 0 \"N\" 1 \"1st\" -1 \"R\" 2 \"2nd\"" << same;
    // The id goes through the same reduction as in the message line, 2147483748 - 2147483648 =
    // 100, so the two still match.
    QTest::newRow("value descriptions by a bit-31 id")
        << QByteArray("BO_ 2147483748 M: 8\n SG_ S : 0|8@1+ (1,0)\nVAL_ 2147483748 S 1 \"on\";")
        << QByteArray("BO 100x M 8\n  SG S 0|8@1+ (1,0) [0|0] \"\" VAL 1 \"on\"") << same;
    // The pairs before the fault are kept, and everything after it is dropped, including the sound
    // pair for 2.
    QTest::newRow("value descriptions stop at a fault")
        << base + "VAL_ 100 Gear 0 \"N\" x \"bad\" 2 \"2nd\";" << baseDescription + " VAL 0 \"N\"" << same;
    // A tab between the id and the signal name makes the whole line go unread.
    QTest::newRow("value descriptions with a tab") << base + "VAL_ 100\tGear 0 \"N\";" << baseDescription << same;
    QTest::newRow("value descriptions of an environment variable")
        << base + "VAL_ EnvGear 0 \"N\";" << baseDescription << same;
    // Cut to 11 bits, -1 would be 2047, the id of this message. The description must not be
    // attached to it.
    QTest::newRow("value descriptions of id -1")
        << QByteArray("BO_ 2047 M: 8\n SG_ S : 0|8@1+ (1,0)\nVAL_ -1 S 1 \"on\";")
        << QByteArray("BO 2047 M 8\n  SG S 0|8@1+ (1,0) [0|0] \"\"") << same;
    QTest::newRow("value table") << QByteArray("VAL_TABLE_ Gears 0 \"N\" -1 \"R\" ;")
                                 << QByteArray("VAL_TABLE Gears 0 \"N\" -1 \"R\"") << same;
    QTest::newRow("value table stops at a fault")
        << QByteArray("VAL_TABLE_ T 0 \"a\" x \"b\";") << QByteArray("VAL_TABLE T 0 \"a\"") << same;
    // Without the closing semicolon the whole table is dropped, whereas a faulty pair only ends
    // the list.
    QTest::newRow("value table without its semicolon")
        << QByteArray("BU_: A\nVAL_TABLE_ T 0 \"a\"") << QByteArray("BU A") << same;
    // The colon before the type number is optional.
    QTest::newRow("value types") << base + "SIG_VALTYPE_ 100 Temp : 1;\nSIG_VALTYPE_ 100 Gear 2;"
                                 << QByteArray(baseDescription).replace("\"\" ECU\n", "\"\" ECU FLOAT\n") + " FLOAT"
                                 << same;
    // Type 0 is an integer, so a later line can take the float mark away again.
    QTest::newRow("value type cleared") << base + "SIG_VALTYPE_ 100 Temp : 1;\nSIG_VALTYPE_ 100 Temp : 0;"
                                        << baseDescription << same;
    // The search for the signal goes on past the first message with id 100, which has no signal
    // called Other.
    QTest::newRow("value type on the second message of an id")
        << base + "BO_ 100 Again: 8\n SG_ Other : 0|8@1+ (1,0)\nSIG_VALTYPE_ 100 Other : 1;"
        << baseDescription + "\nBO 100 Again 8\n  SG Other 0|8@1+ (1,0) [0|0] \"\" FLOAT" << same;
    // Value descriptions and comments stop at the first message with the id, unlike value types,
    // so here they find no signal and are dropped.
    QTest::newRow("value descriptions look in the first message of an id only")
        << base + "BO_ 100 Again: 8\n SG_ Other : 0|8@1+ (1,0)\nVAL_ 100 Other 1 \"on\";\nCM_ SG_ 100 Other \"c\";"
        << baseDescription + "\nBO 100 Again 8\n  SG Other 0|8@1+ (1,0) [0|0] \"\"" << same;
    QTest::newRow("type reference") << base + "SIG_TYPE_REF_ 100 Temp : TempType;"
                                    << QByteArray(baseDescription).replace("\"\" ECU\n", "\"\" ECU TYPE TempType\n")
                                    << same;
    // The second group's id loses bit 31 and becomes 100. A group without signals is kept.
    QTest::newRow("signal group") << QByteArray("BU_: A\nSIG_GROUP_ 100 Grp 1 : A B;\nSIG_GROUP_ 2147483748 Ext 3 :;")
                                  << QByteArray("BU A\nSIG_GROUP 100 Grp 1 : A B\nSIG_GROUP 100 Ext 3 :") << same;
    QTest::newRow("signal group without repetitions")
        << QByteArray("BU_: A\nSIG_GROUP_ 100 Grp : A B;") << QByteArray("BU A") << same;
}

void TestDbcParser::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, lenient);
    QFETCH(QByteArray, strict);
    if (strict == "same")
        strict = lenient;
    QCOMPARE(outcome(view(text), false), lenient);
    QCOMPARE(outcome(view(text), true), strict);
    // Tools on Windows end their lines with CR LF; nothing may change.
    const QByteArray crlf = QByteArray(text).replace("\n", "\r\n");
    QCOMPARE(outcome(view(crlf), false), lenient);
    QCOMPARE(outcome(view(crlf), true), strict);
}

// A database as a commercial tool exports it: CR LF, Windows-1252 text, the full header, attribute
// definitions, environment variables, multiplexing and bit-31 ids.
void TestDbcParser::toolExport()
{
    DbcParseError error;
    const auto db = parseDbcFile(DbcDescribe::fixturePath("toolexport.dbc").toStdString(), false, &error);
    QVERIFY2(db, error.message.c_str());
    // The parser leaves text bytes as they are in the file, so the degree sign and the umlaut are
    // expected as the single Windows-1252 bytes B0 and E4. The literals are split after B0 because
    // the C that follows would count as part of the hex escape.
    QCOMPARE(
        describe(*db),
        QByteArray("BU Engine Dash Logger\n"
                   "VAL_TABLE GearTable 6 \"Sixth\" 5 \"Fifth\" 0 \"Neutral\" -1 \"Reverse\"\n"
                   "BO 1024x EngineStatus 8 Engine CM \"Status frame of the engine, 10 ms\"\n"
                   "  SG EngineSpeed 0|16@1+ (0.25,0) [0|16383.75] \"rpm\" Dash,Logger CM \"Crank speed\n"
                   "taken from the crank sensor\nafter filtering\"\n"
                   "  SG CoolantTemp 16|8@1- (1,-40) [-40|215] \"\xB0"
                   "C\" Dash CM \"Coolant at the outlet, in \xB0"
                   "C\" VAL -40 \"Sensor fault\" 215 \"Open circuit\"\n"
                   "  SG OilPressure 31|12@0- (0.015625,-10) [-10|53.984375] \"bar\" Logger\n"
                   "BO 100 Gearbox 8 Engine\n"
                   "  SG Gear 7|4@0+ (1,0) [0|15] \"\" Dash CM \"Selected gear \xE4\" VAL 6 \"Sixth\" 0 \"Neutral\" -1 "
                   "\"Reverse\"\n"
                   "BO 512 MuxFrame 8 Logger\n"
                   "  SG Selector M 0|8@1+ (1,0) [0|255] \"\" Dash\n"
                   "  SG PageA m0 8|16@1+ (0.1,0) [0|6553.5] \"V\" Dash\n"
                   "  SG Inner m1 24|4@1+ (1,0) [0|15] \"\" Dash\n"
                   "  SG Deep m2 28|4@1+ (1,0) [0|15] \"\" Dash\n"
                   "BO 1280 Lambda 8 Logger\n"
                   "  SG Ratio 0|32@1- (1,0) [0|2] \"\" Dash FLOAT\n"
                   "  SG Trim 39|32@0- (1,0) [-1|1] \"%\" Dash\n"
                   "BO 0x VECTOR__INDEPENDENT_SIG_MSG 0 Vector__XXX\n"
                   "  SG Orphan 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
                   "SIG_GROUP 1024 EngineGroup 1 : EngineSpeed CoolantTemp"));
    // Strict mode accepts the file as well, so it holds no line that the parser fails to
    // recognize.
    QVERIFY(parseDbcFile(DbcDescribe::fixturePath("toolexport.dbc").toStdString(), true, &error));
}

// Written by hand: a byte-order mark, no VERSION, NS_ or BU_, a comment line, tabs, a bare 4096.
void TestDbcParser::handWritten()
{
    const std::string path = DbcDescribe::fixturePath("handwritten.dbc").toStdString();
    DbcParseError error;
    const auto db = parseDbcFile(path, false, &error);
    QVERIFY2(db, error.message.c_str());
    QCOMPARE(describe(*db),
             QByteArray("BO 4096x Wideband 8 Logger CM \"Wideband controller\"\n"
                        "  SG Lambda1 0|16@1+ (0.001,0) [0.5|1.5] \"\" Logger\n"
                        "  SG Lambda2 16|16@1+ (0.001,0) [0.5|1.5] \"\" Logger\n"
                        "BO 200 Pedal 2\n"
                        "  SG Throttle 0|10@1+ (0.1,0) [0|100] \"%\""));
    QVERIFY(!parseDbcFile(path, true, &error));
    QCOMPARE(error.message, std::string("unrecognized DBC line"));
    QCOMPARE(error.line, 1);
}

void TestDbcParser::fileErrors()
{
    QTemporaryDir dir;
    // Starts with a recognizable message and line, to show that a successful parse does not write
    // to the error.
    DbcParseError error{"untouched", 7};
    QVERIFY(parseDbcFile(DbcDescribe::fixturePath("handwritten.dbc").toStdString(), false, &error));
    QCOMPARE(error.message, std::string("untouched"));
    QCOMPARE(error.line, 7);

    const std::string missing = dir.filePath("missing.dbc").toStdString();
    QVERIFY(!parseDbcFile(missing, false, &error));
    QCOMPARE(error.message, "failed to open file: " + missing);
    QCOMPARE(error.line, 0);

    // A directory fails at the reading stage, not at opening, and so gets a different message from
    // the missing file.
    const std::string folder = dir.path().toStdString();
    QVERIFY(!parseDbcFile(folder, false, &error));
    QCOMPARE(error.message, "failed to read file: " + folder);
    QCOMPARE(error.line, 0);

    // Sparse, so the test writes nothing: the size alone refuses it before any reading.
    const std::string huge = dir.filePath("huge.dbc").toStdString();
    // The temporary stream closes at the end of this statement, so the byte is written before the
    // file is resized.
    std::ofstream(huge).put('B');
    // One byte above the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(huge, dbcMaximumFileSize + 1);
    QVERIFY(!parseDbcFile(huge, false, &error));
    QCOMPARE(error.message, "file too large: " + huge);
    QCOMPARE(error.line, 0);

    // The error pointer may be null, in which case only the missing result tells of the failure.
    QVERIFY(!parseDbcFile(missing, false, nullptr));
}

// Qt sets the C library's locale from LANG; a comma-decimal locale must not change a number.
void TestDbcParser::numbersIgnoreTheLocale()
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so the test can be skipped without restoring
    // anything.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        QSKIP("de_DE.UTF-8 is not installed");
    const auto db = parseDbcText("BO_ 1 M: 8\n SG_ S : 0|16@1- (1e-05,-163.84) [0.015625|1,5] \"\" A");
    // The locale is restored before the first check, because a failing check returns at once and
    // would leave the later tests with German settings.
    std::setlocale(LC_ALL, saved.c_str());
    QVERIFY(db);
    const DbcSignal &s = db->messages[0].signals[0];
    QCOMPARE(s.factor, 1e-05);
    QCOMPARE(s.offset, -163.84);
    QCOMPARE(s.minimum, 0.015625);
    QCOMPARE(s.maximum, 1.0); // "1,5" is a 1 followed by other text, as in every locale
}

void TestDbcParser::textPrimitives()
{
    using namespace DbcText;
    // Signs are refused outright, while a leading blank and text after the digits are accepted, as
    // in the third check.
    QVERIFY(!parseCanId("-1"));
    QVERIFY(!parseCanId("+5"));
    QVERIFY(parseCanId(" 8x") == 8u);
    QVERIFY(parseCanId("2147483748") == 100u);
    // The number is read as 64 bits and then cut to 29, so 2^64 - 1 gives 0x1FFFFFFF. 2^64 itself
    // overflows and is refused.
    QVERIFY(parseCanId("18446744073709551615") == 0x1FFFFFFFu);
    QVERIFY(!parseCanId("18446744073709551616"));

    std::int64_t i = 0;
    QVERIFY(parseInt64Exact(" -9223372036854775808 ", i) && i == INT64_MIN);
    QVERIFY(parseInt64Exact("+7", i) && i == 7);
    // 2^63 is one too large. A failed integer parse stores nothing, so i still holds the 7 from
    // the line before.
    QVERIFY(!parseInt64Exact("9223372036854775808", i) && i == 7);
    QVERIFY(!parseInt64Exact("+-7", i) && !parseInt64Exact("7x", i) && !parseInt64Exact("", i));

    double d = 0;
    // Unlike the integer version, this one stores the leading number even when trailing text makes
    // it return false. The result is then 12, and the next two checks show that other failures
    // leave it alone.
    QVERIFY(!parseDoubleExact("12abc", d) && d == 12);
    QVERIFY(!parseDoubleExact("1e999", d) && d == 12); // out of range stores nothing
    QVERIFY(!parseDoubleExact("+-1", d) && d == 12);
    // Surrounding blanks, a missing leading zero and a signed exponent are all accepted: -0.5 * 10
    // gives -5.
    QVERIFY(parseDoubleExact("  -.5E+1", d) && d == -5);
    QVERIFY(parseDoubleExact("nan", d) && std::isnan(d));

    QVERIFY(unquote("  \"a b\"  ") == "a b");
    // A single quote character cannot be both the opening and the closing one, so it is returned
    // as it is.
    QVERIFY(unquote("\"") == "\"");
    // Empty entries between commas are dropped, and blanks are removed even inside an entry, so C
    // D becomes CD.
    QVERIFY(splitReceivers(" A, B ,,C D") == (std::vector<std::string>{"A", "B", "CD"}));
}

QTEST_GUILESS_MAIN(TestDbcParser)
#include "tst_dbcparser.moc"
