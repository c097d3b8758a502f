/*
 * Checks how enum text becomes entries and how entries are written back as text. A table drives
 * parse(): a row holds the text, the entries expected and whether a warning must appear. The other
 * tests cover the JSON array entry point, the map form, blank handling and both written forms.
 * Entries are compared as flat strings from describe().
 */
#include "enumparser.h"

#include <QDebug>
#include <QTest>

namespace {

// One entry as "value|name|description|shortName" so that a failed comparison shows the entries.
QStringList describe(const std::vector<EnumParser::Entry> &entries)
{
    QStringList out;
    // The four-string arg() call fills its markers in one pass, so a percent sign inside a name is
    // not taken for another marker.
    for (const auto &e : entries)
        out << QStringLiteral("%1|%2|%3|%4").arg(QString::number(e.value), e.name, e.description, e.shortName);
    return out;
}

// ignoreMessage() compares the whole message, so this prefix must match the parser's wording
// exactly, including the blank at the end.
const char *detectionWarning = "EnumParser: Unable to detect format for enum text: ";

} // namespace

class TestEnumParser : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseJsonArrayRejectsNonArray();
    void parseToMapLaterValueWins();
    void normalizeWhitespace();
    void writeForms();
    void writtenFormsParseBack();
};

// Qt Test pairs this table with parse() through the _data suffix and runs parse() once per row.
// Column names and types must agree with the QFETCH lines there.
void TestEnumParser::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("empty") << QString() << QStringList() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList() << true;
    QTest::newRow("list") << QStringLiteral("0=Off;1=On") << QStringList{"0|Off||", "1|On||"} << false;
    QTest::newRow("list, trailing semicolon")
        << QStringLiteral("0=Off;1=On;") << QStringList{"0|Off||", "1|On||"} << false;
    QTest::newRow("list, blanks everywhere")
        << QStringLiteral("  0 = Off ;  1 =  On ; ") << QStringList{"0|Off||", "1|On||"} << false;
    // An empty segment in the middle rejects the whole text, while one trailing semicolon is
    // accepted.
    QTest::newRow("list, empty segment") << QStringLiteral("0=Off;;1=On") << QStringList() << true;
    // This text holds a backslash and the letter n, the next row a real line feed. Both turn into
    // a blank and neither starts a new entry.
    QTest::newRow("list, escaped line break") << QStringLiteral("0=Off\\n1=On") << QStringList{"0|Off 1=On||"} << false;
    QTest::newRow("list, real line break") << QStringLiteral("0=Off\n1=On") << QStringList{"0|Off 1=On||"} << false;
    // The comma becomes a blank and joins the one after it, hence two blanks in the expected name.
    QTest::newRow("list, comma is no separator")
        << QStringLiteral("1=Off, 2=On") << QStringList{"1|Off  2=On||"} << false;
    QTest::newRow("list, equals in name") << QStringLiteral("3=a=b") << QStringList{"3|a=b||"} << false;
    // 4294967296 is 2^32, one more than 32 bits can hold, so that entry is dropped silently and
    // the rest kept. 4294967295 still fits and reads as -1 when stored as int.
    QTest::newRow("list, key above 32 bits") << QStringLiteral("4294967296=Big;1=On") << QStringList{"1|On||"} << false;
    QTest::newRow("list, largest key wraps to int")
        << QStringLiteral("4294967295=Max") << QStringList{"-1|Max||"} << false;
    QTest::newRow("list, duplicate values kept") << QStringLiteral("1=A;1=B") << QStringList{"1|A||", "1|B||"} << false;
    // Skipped here are a negative value, an object without a value and a bare number; none of them
    // causes a warning.
    QTest::newRow("json, unusable elements skipped")
        << QStringLiteral(R"([{"value":2,"name":"Two","shortName":"2"},{"value":-1,"name":"x"},{"name":"n"},5])")
        << QStringList{"2|Two||2"} << false;
    // Blanks around a JSON name are kept, whereas the list form trims them.
    QTest::newRow("json, every member") << QStringLiteral(
        R"([{"value":7,"name":" Seven ","description":"d","shortName":"S"}])")
                                        << QStringList{"7| Seven |d|S"} << false;
    // An array with no usable element is still a recognised format, so the result is empty without
    // a warning.
    QTest::newRow("json, fractional value skipped")
        << QStringLiteral(R"([{"value":1.5,"name":"half"},{"value":"3","name":"text"}])") << QStringList() << false;
    QTest::newRow("json after blanks") << QStringLiteral(R"(   [{"value":1,"name":"A"}])") << QStringList{"1|A||"}
                                       << false;
    QTest::newRow("json after no-break space")
        << (QChar(0x00A0) + QStringLiteral(R"([{"value":1,"name":"A"}])")) << QStringList{"1|A||"} << false;
    QTest::newRow("bracket but not json") << QStringLiteral("[0=Off") << QStringList() << true;
    QTest::newRow("json object") << QStringLiteral(R"({"value":1,"name":"A"})") << QStringList() << true;
    QTest::newRow("no equals") << QStringLiteral("Off;On") << QStringList() << true;
}

void TestEnumParser::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(bool, warns);

    // A message announced with ignoreMessage() must arrive or the row fails, so both branches
    // check the warning column.
    if (warns) {
        QString quoted; // the text as the debug stream writes it: quoted, with escapes
        QDebug(&quoted) << text;
        QTest::ignoreMessage(QtWarningMsg, (detectionWarning + quoted.trimmed()).toUtf8().constData());
    } else {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }
    QCOMPARE(describe(EnumParser::parse(text)), expected);
}

void TestEnumParser::parseJsonArrayRejectsNonArray()
{
    QTest::ignoreMessage(QtWarningMsg, "EnumParser: JSON enum is not an array");
    QVERIFY(EnumParser::parseJsonArray(QStringLiteral(R"({"value":1})")).empty());
}

void TestEnumParser::parseToMapLaterValueWins()
{
    // Key 1 appears twice, as A and then as B; the later B replaces A.
    const QMap<int, QString> expected{{1, QStringLiteral("B")}, {2, QStringLiteral("C")}};
    QCOMPARE(EnumParser::parseToMap(QStringLiteral("1=A;2=C;1=B")), expected);
    QVERIFY(EnumParser::parseToMap(QString()).isEmpty());
}

void TestEnumParser::normalizeWhitespace()
{
    // No-break space, vertical tab, form feed and em space become plain blanks; tab, line feed and
    // carriage return stay as they are.
    const QString text = QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b\vc\fd") + QChar(0x2003)
        + QStringLiteral("e\tf\ng\rh i");
    QCOMPARE(EnumParser::normalizeWhitespace(text), QStringLiteral("a b c d e\tf\ng\rh i"));
}

void TestEnumParser::writeForms()
{
    const std::vector<EnumParser::Entry> onOff{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}};
    QCOMPARE(EnumParser::toKeyValueText(onOff), QStringLiteral("0=Off;1=On"));
    QCOMPARE(EnumParser::toKeyValueText({}), QString());

    // The empty description is left out of the JSON, and the keys come in alphabetical order
    // because QJsonObject sorts them.
    const std::vector<EnumParser::Entry> two{{2, QStringLiteral("Two"), QString(), QStringLiteral("2")}};
    QCOMPARE(EnumParser::toJsonText(two), QStringLiteral(R"([{"name":"Two","shortName":"2","value":2}])"));
}

void TestEnumParser::writtenFormsParseBack()
{
    const std::vector<EnumParser::Entry> entries{{0, QStringLiteral("Idle"), QStringLiteral("engine off"), QString()},
                                                 {5, QStringLiteral("Run"), QString(), QStringLiteral("R")},
                                                 {9, QStringLiteral("100%")}};
    QCOMPARE(describe(EnumParser::parse(EnumParser::toJsonText(entries))), describe(entries));
    // The key=value form carries only value and name, so descriptions and short names come back
    // empty.
    QCOMPARE(describe(EnumParser::parse(EnumParser::toKeyValueText(entries))),
             (QStringList{"0|Idle||", "5|Run||", "9|100%||"}));
}

QTEST_GUILESS_MAIN(TestEnumParser)
#include "tst_enumparser.moc"
