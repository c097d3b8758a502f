/*
 * Checks the expression lexer by turning its token list into one readable line and comparing that
 * line with the text each row expects. Construction alone already raises lexing errors, so the
 * error rows build a lexer and read the exception's message without asking for a token. Separate
 * tests cover the cursor that callers use to step through the tokens, the helper that converts
 * digit strings in a given base, and number parsing under a foreign process locale. The rows pin
 * down kinds, spellings, values and 1-based positions together, so a change in any of these shows
 * up in the compared string.
 */
#include "exprlexer.h"

#include <QtTest>

#include <clocale>
#include <stdexcept>

namespace {

// Indexed by the numeric value of ExprTokenKind, so the names must stand in the order of that
// enum; a kind inserted there needs its name inserted at the same place.
const char *const kindNames[] = {"End",   "Number", "Identifier", "AndAnd",  "OrOr",     "Bang",     "Let",   "True",
                                 "False", "Assign", "Semicolon",  "Plus",    "Minus",    "Star",     "Slash", "Percent",
                                 "Caret", "LParen", "RParen",     "Comma",   "Dot",      "Question", "Colon", "EqEq",
                                 "NotEq", "Less",   "LessEq",     "Greater", "GreaterEq"};

// "Kind text=value@line:col" per token; the text is left out for End, the value is shown for numbers.
QString dump(const std::vector<ExprToken> &tokens)
{
    QStringList parts;
    for (const ExprToken &token : tokens) {
        QString part = QString::fromLatin1(kindNames[static_cast<int>(token.kind)]);
        if (token.kind != ExprTokenKind::End)
            part += QLatin1Char(' ') + QString::fromStdString(token.text);
        // The shortest form that reads back as the same double keeps rows short: 2.5e-3 appears as
        // 0.0025.
        if (token.kind == ExprTokenKind::Number)
            part += QLatin1Char('=') + QString::number(token.number, 'g', QLocale::FloatingPointShortest);
        part += QStringLiteral("@%1:%2").arg(token.line).arg(token.column);
        parts << part;
    }
    return parts.join(QStringLiteral(" | "));
}

// Gives the message of the exception thrown while lexing, or an empty array when nothing was
// thrown, so a row whose text is wrongly accepted fails on the comparison. The bytes are copied
// because the exception's own text ends with the handler.
QByteArray lexError(const std::string &text)
{
    try {
        ExprLexer lexer(text);
    } catch (const std::exception &error) {
        return QByteArray(error.what());
    }
    return QByteArray();
}

} // namespace

class TestExprLexer : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void errors_data();
    void errors();
    void cursor();
    void integerLiterals_data();
    void integerLiterals();
    void decimalLiteralsIgnoreTheProcessLocale();
    void formatsLineAndColumn();
};

void TestExprLexer::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "End@1:1";
    QTest::newRow("only space and comment") << "  // note\n\t"
                                            << "End@2:2";
    QTest::newRow("comment ends the line") << "a//b"
                                           << "Identifier a@1:1 | End@1:5";
    QTest::newRow("slash") << "a/b"
                           << "Identifier a@1:1 | Slash /@1:2 | Identifier b@1:3 | End@1:4";
    QTest::newRow("hex") << "0x1F"
                         << "Number 0x1F=31@1:1 | End@1:5";
    QTest::newRow("binary") << "0b101 0B11"
                            << "Number 0b101=5@1:1 | Number 0B11=3@1:7 | End@1:11";
    // The 2 is no binary digit, so it ends the literal without an error and starts a second number
    // at column 5.
    QTest::newRow("binary stops at a 2") << "0b102"
                                         << "Number 0b10=2@1:1 | Number 2=2@1:5 | End@1:6";
    QTest::newRow("lone zero") << "0"
                               << "Number 0=0@1:1 | End@1:2";
    QTest::newRow("leading point") << ".5"
                                   << "Number .5=0.5@1:1 | End@1:3";
    QTest::newRow("trailing point") << "5."
                                    << "Number 5.=5@1:1 | End@1:3";
    QTest::newRow("lone point") << "."
                                << "Dot .@1:1 | End@1:2";
    // The token swallows both points, but its value comes from the leading part that forms a
    // number, 1.2.
    QTest::newRow("two points") << "1.2.3"
                                << "Number 1.2.3=1.2@1:1 | End@1:6";
    QTest::newRow("exponent") << "2.5e-3 1E+2"
                              << "Number 2.5e-3=0.0025@1:1 | Number 1E+2=100@1:8 | End@1:12";
    // The e belongs to the token's text even with no digits behind it; the value stays 2.
    QTest::newRow("exponent without digits") << "2e"
                                             << "Number 2e=2@1:1 | End@1:3";
    // 2^64 - 1 has no exact double and rounds to 2^64, whose shortest digits padded with zeros
    // give 18446744073709552000.
    QTest::newRow("all 64 bits") << "0xFFFFFFFFFFFFFFFF"
                                 << "Number 0xFFFFFFFFFFFFFFFF=18446744073709552000@1:1 | End@1:19";
    // Larger literals saturate at the 64-bit maximum instead of wrapping or failing, hence the
    // same value as the row above.
    QTest::newRow("more than 64 bits") << "0x1FFFFFFFFFFFFFFFF"
                                       << "Number 0x1FFFFFFFFFFFFFFFF=18446744073709552000@1:1 | End@1:20";
    QTest::newRow("keywords") << "and or not let true false"
                              << "AndAnd and@1:1 | OrOr or@1:5 | Bang not@1:8 | Let let@1:12 | True true@1:16 | "
                                 "False false@1:21 | End@1:26";
    QTest::newRow("keywords are case-sensitive")
        << "AND True _x1"
        << "Identifier AND@1:1 | Identifier True@1:5 | Identifier _x1@1:10 | End@1:13";
    // Both ** and ^ yield Caret, so the parser has one power operator to handle; the token text
    // keeps the spelling.
    QTest::newRow("two-character operators")
        << "!= == <= >= ** && ||"
        << "NotEq !=@1:1 | EqEq ==@1:4 | LessEq <=@1:7 | GreaterEq >=@1:10 | Caret **@1:13 | AndAnd &&@1:16 | "
           "OrOr ||@1:19 | End@1:21";
    // Written without spaces to show where the longest match stops: != is joined, < and > are not,
    // and the point before the slash stays a Dot because no digit follows.
    QTest::newRow("single-character operators")
        << "!=<>*%^()+,-./:;?"
        << "NotEq !=@1:1 | Less <@1:3 | Greater >@1:4 | Star *@1:5 | Percent %@1:6 | Caret ^@1:7 | LParen (@1:8 | "
           "RParen )@1:9 | Plus +@1:10 | Comma ,@1:11 | Minus -@1:12 | Dot .@1:13 | Slash /@1:14 | Colon :@1:15 | "
           "Semicolon ;@1:16 | Question ?@1:17 | End@1:18";
    QTest::newRow("lone bang and assign") << "! ="
                                          << "Bang !@1:1 | Assign =@1:3 | End@1:4";
    QTest::newRow("namespaced call") << "math.Sin(x)"
                                     << "Identifier math@1:1 | Dot .@1:5 | Identifier Sin@1:6 | LParen (@1:9 | "
                                        "Identifier x@1:10 | RParen )@1:11 | End@1:12";
    // The carriage return is skipped as space; the line feed alone moves to the next line and
    // resets the column.
    QTest::newRow("carriage return and line feed") << "a\r\nb"
                                                   << "Identifier a@1:1 | Identifier b@2:1 | End@2:2";
    QTest::newRow("tab is one column") << "\tx"
                                       << "Identifier x@1:2 | End@1:3";
}

void TestExprLexer::tokens()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ExprLexer lexer(text.toStdString());
    QCOMPARE(dump(lexer.tokens()), expected);
}

void TestExprLexer::errors_data()
{
    // Byte arrays rather than QString, because the message may hold a lone byte that is not valid
    // UTF-8, as in the high byte row.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("lone ampersand") << QByteArray("x & y") << QByteArray("unexpected character '&' at 1:3");
    QTest::newRow("lone bar") << QByteArray("x |") << QByteArray("unexpected character '|' at 1:3");
    // The unmatched parenthesis is no concern of the lexer; it runs on through the whole text and
    // reports the ampersand at column 7.
    QTest::newRow("whole text first") << QByteArray(") + 1 & 2") << QByteArray("unexpected character '&' at 1:7");
    QTest::newRow("other byte") << QByteArray("1 $") << QByteArray("unexpected character '$' at 1:3");
    QTest::newRow("second line") << QByteArray("a\n  #") << QByteArray("unexpected character '#' at 2:3");
    QTest::newRow("high byte") << QByteArray("\xC3\xA9") << QByteArray("unexpected character '\xC3' at 1:1");
    QTest::newRow("vertical tab") << QByteArray("\v") << QByteArray("unexpected character '\v' at 1:1");
    // The position is that of the character where the first digit was due, after the two-character
    // prefix.
    QTest::newRow("hex without digits") << QByteArray("0xg") << QByteArray("expected hex digits after 0x at 1:3");
    QTest::newRow("hex at end") << QByteArray(" 0X") << QByteArray("expected hex digits after 0x at 1:4");
    QTest::newRow("binary without digits") << QByteArray("0b2") << QByteArray("expected binary digits after 0b at 1:3");
    // 1e999 exceeds the range of double. Unlike the other rows, this message carries no line and
    // column.
    QTest::newRow("out of range") << QByteArray("1 + 1e999") << QByteArray("stod argument out of range");
}

void TestExprLexer::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    QCOMPARE(lexError(text.toStdString()), message);
}

void TestExprLexer::cursor()
{
    ExprLexer lexer("a + 1");
    QCOMPARE(lexer.current().kind, ExprTokenKind::Identifier);
    // A failed match leaves the cursor where it was, which the next line relies on to match the
    // identifier.
    QVERIFY(!lexer.matchToken(ExprTokenKind::Plus));
    QVERIFY(lexer.matchToken(ExprTokenKind::Identifier));
    QCOMPARE(lexer.current().kind, ExprTokenKind::Plus);
    // advanceToken() moves first and returns the token it arrives at: from Plus it gives the
    // Number.
    QCOMPARE(lexer.advanceToken().kind, ExprTokenKind::Number);
    QCOMPARE(lexer.advanceToken().kind, ExprTokenKind::End);
    // The cursor stays on End.
    QCOMPARE(lexer.advanceToken().kind, ExprTokenKind::End);
    QVERIFY(lexer.matchToken(ExprTokenKind::End));
    QCOMPARE(lexer.current().kind, ExprTokenKind::End);
}

void TestExprLexer::integerLiterals_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("base");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("hex") << "ff" << 16 << 255.0 << "";
    QTest::newRow("binary") << "1010" << 2 << 10.0 << "";
    // 2^63 must come out positive; a conversion through a signed 64-bit integer would make it
    // negative.
    QTest::newRow("top bit set") << "8000000000000000" << 16 << 9223372036854775808.0 << "";
    QTest::newRow("too many bits") << "11111111111111111111111111111111111111111111111111111111111111111" << 2
                                   << 18446744073709551615.0 << "";
    // In the error rows the value is a placeholder, since the call throws before anything is
    // compared with it.
    QTest::newRow("empty") << "" << 16 << 0.0 << "empty integer literal";
    QTest::newRow("not all digits") << "12g" << 16 << 0.0 << "invalid integer literal";
    QTest::newRow("sign") << "-1" << 16 << 0.0 << "invalid integer literal";
}

void TestExprLexer::integerLiterals()
{
    QFETCH(QString, digits);
    QFETCH(int, base);
    QFETCH(double, value);
    QFETCH(QString, error);
    try {
        QCOMPARE(parseIntegerLiteral(digits.toStdString(), base), value);
        // Reached when the call returned normally, so it fails a row that expected an error. In
        // the other direction, an unexpected throw compares its message with the empty string and
        // fails too.
        QVERIFY(error.isEmpty());
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromStdString(e.what()), error);
    }
}

void TestExprLexer::decimalLiteralsIgnoreTheProcessLocale()
{
    // German writes a decimal comma, so a locale-dependent conversion would read 1.5 as 1. A null
    // result means the locale could not be set, and the test is skipped.
    const char *german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german)
        QSKIP("the de_DE.UTF-8 locale is not installed");
    const ExprLexer lexer("1.5 + 2,5");
    // Numbers were converted during construction, so the locale can be put back now. It has to
    // happen before QCOMPARE, which leaves the function on failure and would let the German locale
    // leak into later tests.
    std::setlocale(LC_ALL, "C");
    QCOMPARE(dump(lexer.tokens()),
             QStringLiteral("Number 1.5=1.5@1:1 | Plus +@1:5 | Number 2=2@1:7 | Comma ,@1:8 | "
                            "Number 5=5@1:9 | End@1:10"));
}

void TestExprLexer::formatsLineAndColumn()
{
    QCOMPARE(formatLineColumn(3, 14), std::string("3:14"));
}

QTEST_GUILESS_MAIN(TestExprLexer)
#include "tst_exprlexer.moc"
