/*
 * Checks the text that writeDbcText() and its formatting helpers produce, in two ways. Some tests
 * compare the text with literal expected lines, the others feed it to the parser and require the
 * same database back. speed() and status() supply a small signal and message that the tests alter
 * field by field, so an expected line differs from the base line only where the test changed
 * something. Data-driven slots take their rows from the slot with the same name plus _data. The
 * number test also switches the process-wide C locale, which has to be put back before the next
 * row runs.
 */
#include "dbcdescribe.h"
#include "dbcparser.h"
#include "dbcsynth.h"
#include "dbcwriter.h"

#include <QTest>

#include <clocale>

#undef signals // DbcMessage::signals

// Lets a whole DbcDatabase travel as a test column: addColumn<DbcDatabase>() and QFETCH in lines()
// need the type known to Qt's meta-type system, and the macro has to stand at global scope, before
// its first use.
Q_DECLARE_METATYPE(DbcDatabase)

namespace {

// Everything the writer puts before the BU_ line. It contains VERSION "", which layout() replaces
// when it sets a version.
const QByteArray header = DbcDescribe::writerHeader();

QByteArray written(const DbcDatabase &db)
{
    return QByteArray::fromStdString(writeDbcText(db));
}

// The base signal. Its maximum is the 16-bit raw limit times the factor, 65535 * 0.1 = 6553.5.
// Fields not set here keep their defaults, which show up in the expected text as start bit 0,
// offset 0, minimum 0, unsigned and Intel order.
DbcSignal speed()
{
    DbcSignal s;
    s.name = "Speed";
    s.length = 16;
    s.factor = 0.1;
    s.maximum = 6553.5;
    s.unit = "km/h";
    s.receivers = {"ECU2", "ECU3"};
    return s;
}

// The id stays 256 in both forms; the extended flag is kept beside it and becomes bit 31 only in
// the text, 2147483648 + 256 = 2147483904.
DbcMessage status(bool extended)
{
    DbcMessage m;
    m.id = 256;
    m.isExtended = extended;
    m.name = "Status";
    m.transmitter = "ECU1";
    return m;
}

// The C library's locale for the life of a test, restored afterwards.
class LocaleScope
{
public:
    // With a null name setlocale() only reports the current locale. The result has to be copied
    // into a string before the body runs, because a later setlocale() call may overwrite the
    // buffer it points to.
    explicit LocaleScope(const char *name) : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        // A null result means that the locale is unknown to the system; the current one then stays
        // in force.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_saved;
    bool m_ok = false;
};

} // namespace

class TestDbcWriter : public QObject
{
    Q_OBJECT

private slots:
    void emptyDatabase();
    void layout();
    void lines_data();
    void lines();
    void formatters();
    void numbers_data();
    void numbers();
    void wholeNumbersReadBackExact_data();
    void wholeNumbersReadBackExact();
    void commentQuotesReadBack_data();
    void commentQuotesReadBack();
    void roundTrip();
    void toolExportRoundTrip();
};

void TestDbcWriter::emptyDatabase()
{
    const QByteArray text = written(DbcDatabase());
    QCOMPARE(text, header + "BU_: Vector__XXX\n");
    // One of these line ends belongs to the BU_ line, so the header accounts for 34.
    QCOMPARE(text.count('\n'), 35);
    QVERIFY(!text.contains('\r'));
}

// Sections in their order, with the empty lines between them.
void TestDbcWriter::layout()
{
    DbcDatabase db;
    db.version = "2.0";
    db.nodes = {"ECU1"};
    db.comment = "file";
    db.valueTables = {{"Onoff", {{0, "Off"}, {1, "On"}}}};
    DbcMessage m = status(false);
    m.comment = "msg";
    DbcSignal s = speed();
    s.comment = "sig";
    // A negative raw value on an unsigned signal is written as it stands.
    s.valueDescriptions = {{-1, "Fault"}};
    s.isFloat = true;
    m.signals = {s};
    // The second message has no signals, so its BO_ line is followed directly by the empty line
    // that closes a message. With id 300 it is written as 2147483648 + 300 = 2147483948.
    db.messages = {m, status(true)};
    db.messages[1].id = 300;
    db.signalGroups = {{256, "Grp", 1, {"Speed"}}};
    // replace() changes the array in place, hence the copy of the constant header.
    QCOMPARE(written(db),
             QByteArray(header).replace("VERSION \"\"", "VERSION \"2.0\"")
                 + "BU_: ECU1\n"
                   "VAL_TABLE_ Onoff 0 \"Off\" 1 \"On\";\n"
                   "\n"
                   "BO_ 256 Status: 8 ECU1\n"
                   " SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU2,ECU3\n"
                   "\n"
                   "BO_ 2147483948 Status: 8 ECU1\n"
                   "\n"
                   "CM_ \"file\";\n"
                   "CM_ BO_ 256 \"msg\";\n"
                   "CM_ SG_ 256 Speed \"sig\";\n"
                   "\n"
                   "VAL_ 256 Speed -1 \"Fault\";\n"
                   "SIG_GROUP_ 256 Grp 1 : Speed;\n"
                   "\n"
                   "SIG_VALTYPE_ 256 Speed : 1;\n");
}

void TestDbcWriter::lines_data()
{
    QTest::addColumn<DbcDatabase>("db");
    QTest::addColumn<QByteArray>("line");

    DbcDatabase db;
    db.nodes = {"ECU1", "ECU2"};
    QTest::newRow("nodes") << db << QByteArray("BU_: ECU1 ECU2");

    db = {};
    db.messages = {status(false)};
    QTest::newRow("standard message") << db << QByteArray("BO_ 256 Status: 8 ECU1");
    db.messages = {status(true)};
    QTest::newRow("extended message") << db << QByteArray("BO_ 2147483904 Status: 8 ECU1");
    // An empty transmitter still leaves the space after the size, so the expected line ends in a
    // blank.
    db.messages[0].transmitter.clear();
    db.messages[0].size = 0;
    QTest::newRow("no transmitter") << db << QByteArray("BO_ 2147483904 Status: 0 ");

    db.messages = {status(false)};
    db.messages[0].signals = {speed()};
    QTest::newRow("Intel unsigned signal")
        << db << QByteArray(" SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU2,ECU3");
    // Each row stores its own copy of db, so changes through this reference affect only the rows
    // added after them. The reference ends with the assignment of a new db below and must not be
    // used past that point.
    DbcSignal &s = db.messages[0].signals[0];
    s.multiplexKind = DbcMultiplexKind::Multiplexed;
    s.multiplexValue = 3;
    s.byteOrder = DbcByteOrder::Motorola;
    s.isSigned = true;
    s.receivers.clear();
    s.startBit = 7;
    QTest::newRow("Motorola signed multiplexed, no receivers")
        << db << QByteArray(" SG_ Speed m3 : 7|16@0- (0.1,0) [0|6553.5] \"km/h\" Vector__XXX");
    s.multiplexKind = DbcMultiplexKind::Multiplexor;
    // A value outside the named orders: only Motorola gives @0, anything else gives @1.
    s.byteOrder = DbcByteOrder(7);
    QTest::newRow("multiplexor, any byte order but 0 is Intel")
        << db << QByteArray(" SG_ Speed M : 7|16@1- (0.1,0) [0|6553.5] \"km/h\" Vector__XXX");

    // Drops the multiplexing, sign, byte order and start bit set for the rows above.
    s = speed();
    s.valueDescriptions = {{INT64_MIN, "low"}, {-2, "neg"}};
    s.comment = "say \"hi\"";
    QTest::newRow("value descriptions") << db << QByteArray("VAL_ 256 Speed -9223372036854775808 \"low\" -2 \"neg\";");
    QTest::newRow("comment written as stored") << db << QByteArray("CM_ SG_ 256 Speed \"say \"hi\"\";");
    s.isFloat = true;
    s.length = 32;
    QTest::newRow("single") << db << QByteArray("SIG_VALTYPE_ 256 Speed : 1;");
    // The type number follows the length: 64 bits give 2, while 32 bits here and 16 bits in
    // layout() give 1.
    s.length = 64;
    QTest::newRow("double is type 2") << db << QByteArray("SIG_VALTYPE_ 256 Speed : 2;");

    db = {};
    db.valueTables = {{"Empty", {}}};
    QTest::newRow("empty value table") << db << QByteArray("VAL_TABLE_ Empty;");
    db = {};
    db.messages = {status(true)};
    // The group carries the bare id 256 and is written with it, although the BO_ line of the same
    // message shows 2147483904.
    db.signalGroups = {{256, "Grp", 2, {"A", "B"}}};
    QTest::newRow("group of an extended message keeps 29 bits") << db << QByteArray("SIG_GROUP_ 256 Grp 2 : A B;");
}

void TestDbcWriter::lines()
{
    QFETCH(DbcDatabase, db);
    QFETCH(QByteArray, line);
    const QByteArray text = written(db);
    // The line ends on both sides force a match of the whole line, so a missing or extra trailing
    // blank fails too. Where the line stands in the text is left to layout().
    QVERIFY2(text.contains("\n" + line + "\n"), text.constData());
}

// The pieces the export builds its own lines from agree with the text.
void TestDbcWriter::formatters()
{
    DbcSignal s = speed();
    QCOMPARE(formatSignalLine(s), std::string(" SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU2,ECU3"));
    // The indicator brings its own leading space, so an empty one leaves just a single space
    // between the name and the colon.
    QCOMPARE(formatMultiplexIndicator(s), std::string());
    s.multiplexKind = DbcMultiplexKind::Multiplexed;
    // The largest 32-bit unsigned value; passing through a signed 32-bit type would turn it into
    // -1.
    s.multiplexValue = 4294967295u;
    QCOMPARE(formatMultiplexIndicator(s), std::string(" m4294967295"));
    s.multiplexKind = DbcMultiplexKind::Multiplexor;
    QCOMPARE(formatMultiplexIndicator(s), std::string(" M"));
    DbcMessage m = status(true);
    // All 29 id bits set, 536870911. Adding bit 31 gives 2684354559.
    m.id = 0x1FFFFFFF;
    QCOMPARE(formatMessageId(m), std::string("2684354559"));
    m.isExtended = false;
    QCOMPARE(formatMessageId(m), std::string("536870911"));
}

void TestDbcWriter::numbers_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    // Fractions are cut to twelve significant digits, so 1234567890123.5 becomes
    // 1.23456789012e+12, while the whole number 1234567890123 keeps all thirteen. Short forms win
    // where they are exact, as in 1e+15, and negative zero loses its sign.
    const struct
    {
        double value;
        const char *text;
    } rows[] = {
        {1.0, "1"},
        {100.0, "100"},
        {0.30000000000000004, "0.3"},
        {1.0 / 3.0, "0.333333333333"},
        {1.23456789012345e14, "123456789012345"},
        {281474976710655.0, "281474976710655"},
        {18446744073709551616.0, "1.8446744073709552e+19"},
        {1e15, "1e+15"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {2.5e-10, "2.5e-10"},
        {-0.0, "0"},
        {-6553.5, "-6553.5"},
        {123456789012.0, "123456789012"},
        {1234567890123.0, "1234567890123"},
        {1234567890123.5, "1.23456789012e+12"},
        {1e100, "1e+100"},
    };
    // Both locales expect the same text. German uses a decimal comma, so a formatter that followed
    // the C locale would give 0,3 instead of 0.3.
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        for (const auto &row : rows)
            QTest::addRow("%s %s", locale, row.text) << QByteArray(locale) << row.value << QByteArray(row.text);
    }
}

void TestDbcWriter::numbers()
{
    QFETCH(QByteArray, locale);
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    // Held in a local object so that the old locale returns even when QSKIP or a failed QCOMPARE
    // leaves the function early.
    const LocaleScope scope(locale.constData());
    if (!scope.ok())
        QSKIP("locale not installed");
    QCOMPARE(QByteArray::fromStdString(formatDbcNumber(value)), text);
}

// Raw ranges of wide signals are whole numbers beyond twelve digits; written and read back as a
// signal's range they stay the same number.
void TestDbcWriter::wholeNumbersReadBackExact_data()
{
    QTest::addColumn<double>("value");
    // Twelve digits would turn this into 2.81474976711e+14, which is 345 too high, and 2^48 + 1
    // would end up as the very same text.
    QTest::newRow("2^48 - 1") << 281474976710655.0;
    QTest::newRow("2^48 + 1") << 281474976710657.0;
    QTest::newRow("2^53 - 1") << 9007199254740991.0;
    QTest::newRow("2^53") << 9007199254740992.0;
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
    QTest::newRow("2^56") << 72057594037927936.0;
    // The nearest double below 2^56, since doubles in that range are 8 apart. In the same way the
    // row below 2^64 is 2048 less than it.
    QTest::newRow("2^56 - 8") << 72057594037927928.0;
    QTest::newRow("2^64") << 18446744073709551616.0;
    QTest::newRow("below 2^64") << 18446744073709549568.0;
    QTest::newRow("-2^63") << -9223372036854775808.0;
}

void TestDbcWriter::wholeNumbersReadBackExact()
{
    QFETCH(double, value);
    DbcMessage m = status(false);
    DbcSignal s = speed();
    s.length = 64;
    s.factor = 1.0;
    // Each row tests its number with both signs. For -2^63 this makes the minimum larger than the
    // maximum, and that range too has to come back unchanged.
    s.minimum = -value;
    s.maximum = value;
    m.signals = {s};
    DbcDatabase db;
    db.messages = {m};
    const auto back = parseDbcText(writeDbcText(db), true, nullptr);
    QVERIFY(back);
    // Compared exactly: QCOMPARE on doubles would forgive the twelfth digit.
    const DbcSignal &read = back->messages.at(0).signals.at(0);
    QVERIFY2(read.maximum == value, qPrintable(QString::number(read.maximum, 'g', 17)));
    QVERIFY2(read.minimum == -value, qPrintable(QString::number(read.minimum, 'g', 17)));
}

// Quotes are counted line by line. A line with an even number keeps them, and in a line with an
// odd number every double quote becomes a single one: "a" "b holds three, so all three change, not
// just the last.
void TestDbcWriter::commentQuotesReadBack_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("pairs, as stored") << "say \"hi\"\nand \"bye\"" << "say \"hi\"\nand \"bye\"";
    QTest::newRow("one quote") << "a 6\" gauge" << "a 6' gauge";
    QTest::newRow("one quote on the first of two lines") << "a 6\" gauge\nsays \"hi\"" << "a 6' gauge\nsays \"hi\"";
    // A quote followed by a semicolon is also how a written comment entry ends, as in "sig"; so
    // this line looks most like a real end.
    QTest::newRow("one quote and a semicolon on a middle line")
        << "top\nRr\";atio : \nend" << "top\nRr';atio : \nend";
    QTest::newRow("three quotes on the last line") << "top\n\"a\" \"b" << "top\n'a' 'b";
}

// Whatever quotes a comment holds, its written text reads back with every message and signal
// after it: a line of the comment with an odd number of quotes would otherwise be taken for its
// end, and the lines after it for the rest of the comment.
void TestDbcWriter::commentQuotesReadBack()
{
    QFETCH(QString, comment);
    QFETCH(QString, readBack);
    DbcDatabase db;
    db.messages = {status(false), status(true)};
    db.messages[1].id = 512;
    db.messages[0].signals = {speed()};
    db.messages[1].signals = {speed()};
    db.messages[0].comment = comment.toStdString();
    db.messages[0].signals[0].comment = comment.toStdString();
    // A marker: if the first message's comment swallowed later entries, this text would not come
    // back.
    db.messages[1].comment = "second";
    DbcParseError error;
    const auto back = parseDbcText(writeDbcText(db), true, &error);
    QVERIFY2(back, error.message.c_str());
    QCOMPARE(back->messages.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(back->messages[0].comment), readBack);
    QCOMPARE(QString::fromStdString(back->messages[0].signals.at(0).comment), readBack);
    QCOMPARE(back->messages[1].comment, std::string("second"));
    QCOMPARE(back->messages[1].signals.size(), std::size_t(1));
}

// parse(write(db)) is db for every database the writer can carry, and writing it again gives the
// same text.
void TestDbcWriter::roundTrip()
{
    // Fixed seeds repeat the same calls on every run, and each failure names its seed, the only
    // argument the database is made from.
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        const DbcDatabase db = DbcSynth::randomDatabase(seed);
        const std::string text = writeDbcText(db);
        DbcParseError error;
        const auto back = parseDbcText(text, true, &error);
        if (!back)
            QFAIL(qPrintable(QStringLiteral("seed %1: line %2: %3")
                                 .arg(seed)
                                 .arg(error.line)
                                 .arg(QString::fromStdString(error.message))));
        if (!(*back == db))
            QFAIL(qPrintable(QStringLiteral("seed %1:\n%2\n---- read back as\n%3")
                                 .arg(seed)
                                 .arg(QString::fromLatin1(DbcDescribe::describe(db)))
                                 .arg(QString::fromLatin1(DbcDescribe::describe(*back)))));
        // Equal databases could still give different text if the comparison overlooked something
        // the writer uses, so the text is compared as well.
        if (writeDbcText(*back) != text)
            QFAIL(qPrintable(QStringLiteral("seed %1: the text changed on writing again").arg(seed)));
    }
}

// A tool's file (CR LF, comments over several lines, bit-31 ids, value tables, multiplexing) comes
// back as the same database, but for the type references the writer does not write.
void TestDbcWriter::toolExportRoundTrip()
{
    DbcParseError error;
    auto db = parseDbcFile(DbcDescribe::fixturePath("toolexport.dbc").toStdString(), false, &error);
    QVERIFY2(db, error.message.c_str());
    // A type name left in place would be lost in writing and make the final comparison fail; with
    // it cleared, the databases can be compared whole.
    for (DbcMessage &message : db->messages) {
        for (DbcSignal &signal : message.signals)
            signal.typeName.clear();
    }
    const auto back = parseDbcText(writeDbcText(*db), true, &error);
    QVERIFY2(back, error.message.c_str());
    // Comes before the equality check because QCOMPARE prints both descriptions, whereas QVERIFY
    // would only report that the databases differ.
    QCOMPARE(DbcDescribe::describe(*back), DbcDescribe::describe(*db));
    QVERIFY(*back == *db);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDbcWriter)
#include "tst_dbcwriter.moc"
