/*
 * Checks the colours an expression gets in an editor and the completions offered while typing. The
 * highlighting tests put text into a QTextDocument through highlighted(), read the result back
 * with formatsOf() as one short description per character, and compare it with the constants
 * below. Bracket depth passes from block to block through the block's user state, so an edit in
 * one line can change the colours of later ones. The completion tests need no document: they check
 * the order of the entry list, how a typed word filters it, and the text that accepting an entry
 * inserts.
 */
#include "exprhighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// These texts must have the exact form describe() builds: the colour in lower case, then " bold",
// then " italic".
const QString keyword = QStringLiteral("#bb9af7 bold");
const QString function = QStringLiteral("#7aa2f7 bold");
const QString constant = QStringLiteral("#4ec9b0");
const QString number = QStringLiteral("#ff9e64");
const QString op = QStringLiteral("#56b6c2");
const QString comment = QStringLiteral("#565f89 italic");
const QString variable = QStringLiteral("#e5c07b bold");
// Indexed by nesting depth; after the sixth colour the first is used again.
const QStringList bracket{"#ff79c6", "#bd93f9", "#8be9fd", "#ffb86c", "#50fa7b", "#ff5555"};

QString describe(const QTextCharFormat &format)
{
    // No text colour means an empty description, whatever else the format sets, and that is what
    // the tests expect for plain characters.
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return {};
    QString text = format.foreground().color().name();
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() == 700)
        text += QStringLiteral(" bold");
    if (format.fontItalic())
        text += QStringLiteral(" italic");
    return text;
}

// The highlighter's format of every character of a block, one description per character.
QStringList formatsOf(const QTextBlock &block)
{
    // A block's length counts its separator, which is no character of the text: "abc" has length 4
    // and gives 3 entries.
    QStringList perCharacter(block.length() - 1);
    // A syntax highlighter puts its formats on the block's layout, not into the document's own
    // character formats. If ranges overlap, the later one wins here.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        for (int i = range.start; i < range.start + range.length && i < perCharacter.size(); ++i)
            perCharacter[i] = describe(range.format);
    return perCharacter;
}

// A document reports its edits (and so gets highlighted) only once it has a layout, as it does in
// an editor.
ExprHighlighter *highlighted(QTextDocument &document, const QString &text)
{
    document.documentLayout();
    auto *highlighter = new ExprHighlighter(&document);
    // The text is set after the highlighter exists, so it arrives as an edit and the formats can
    // be read as soon as this function returns.
    document.setPlainText(text);
    return highlighter;
}

} // namespace

class TestExprHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void tokenFormats_data();
    void tokenFormats();
    void bracketDepthAcrossBlocks();
    void variables();
    void completions();
    void completionFilter_data();
    void completionFilter();
};

void TestExprHighlighter::tokenFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // "position:format" for the characters checked

    auto row = [](const char *name, const char *text, QStringList expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << expected;
    };
    // Positions count from 0: "let" covers 0 to 2, "=" is 6, "0x1F" covers 8 to 11 and the comment
    // starts at 20. Nothing after the colon, as in "3:", means no format.
    row("statement", "let x = 0x1F; x ^ 2 // square",
        {"0:" + keyword, "2:" + keyword, "3:", "4:", "6:" + op, "8:" + number, "11:" + number, "12:", "14:", "16:" + op,
         "18:" + number, "20:" + comment, "28:" + comment});
    // The minus sign of an exponent is coloured as an operator, while the "e" and the digits
    // around it count as number.
    row("exponent sign", "1e-5", {"0:" + number, "1:" + number, "2:" + op, "3:" + number});
    row("digits inside words", "x1 + dRPM2", {"1:", "9:"});
    row("binary and decimal", "0b101 + .5", {"0:" + number, "4:" + number, "8:", "9:" + number});
    row("function and constant", "math.Sin(timeDelta)",
        {"0:" + function, "7:" + function, "8:" + bracket[0], "9:" + constant, "18:" + bracket[0]});
    // After a namespace PI takes the function colour; standing alone at position 10 it is a
    // constant.
    row("namespace constant as function", "math.PI + PI", {"0:" + function, "6:" + function, "10:" + constant});
    row("any namespace with any name", "gen.Sin(x)", {"0:" + function, "6:" + function});
    row("no builtin without namespace", "Sin(x) + mathx.Sin", {"0:", "9:"});
    // Brackets are coloured inside comments too, so they also take part in the depth count there.
    row("comment hides tokens, keeps brackets", "1 // let (2)",
        {"0:" + number, "5:" + comment, "9:" + bracket[0], "10:" + comment, "11:" + bracket[0]});
    row("nested brackets", "((a))", {"0:" + bracket[0], "1:" + bracket[1], "3:" + bracket[1], "4:" + bracket[0]});
    // A closing bracket with nothing open leaves the depth at 0, so the opening one after it gets
    // the first colour again.
    row("closing first", ")(", {"0:" + bracket[0], "1:" + bracket[0]});
    // The seventh bracket has depth 6, and 6 modulo 6 colours is 0.
    row("seven deep", "(((((((", {"0:" + bracket[0], "5:" + bracket[5], "6:" + bracket[0]});
    // All bracket kinds share one depth count.
    row("square and curly", "[{}]", {"0:" + bracket[0], "1:" + bracket[1], "2:" + bracket[1], "3:" + bracket[0]});
}

void TestExprHighlighter::tokenFormats()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QTextDocument document;
    highlighted(document, text);
    const QStringList formats = formatsOf(document.firstBlock());
    for (const QString &check : expected) {
        const qsizetype colon = check.indexOf(u':');
        const int position = check.left(colon).toInt();
        // value() gives an empty string past the end, just like an unformatted character, so a
        // position listed without a format has to lie within the text.
        QCOMPARE(formats.value(position), check.mid(colon + 1));
    }
}

void TestExprHighlighter::bracketDepthAcrossBlocks()
{
    QTextDocument document;
    highlighted(document, QStringLiteral("a + (\nb)\n)("));
    const QTextBlock first = document.firstBlock();
    const QTextBlock second = first.next();
    const QTextBlock third = second.next();
    // The user state is the number of brackets still open at the end of the block. The second line
    // closes the one from the first, 1 - 1 = 0; the third has nothing to close, stays at 0 and
    // then opens one.
    QCOMPARE(first.userState(), 1);
    QCOMPARE(formatsOf(second).value(1), bracket[0]);
    QCOMPARE(second.userState(), 0);
    QCOMPARE(third.userState(), 1);

    // Opening a bracket on the first line re-colours the lines after it.
    QTextCursor cursor(first);
    // The cursor stands at the start of the block, so the line becomes "(a + (" and ends with 2
    // open. The closing brackets of the next two lines then sit at depths 1 and 0.
    cursor.insertText(QStringLiteral("("));
    QCOMPARE(first.userState(), 2);
    QCOMPARE(formatsOf(second).value(1), bracket[1]);
    QCOMPARE(second.userState(), 1);
    QCOMPARE(formatsOf(third).value(0), bracket[0]);
    QCOMPARE(formatsOf(third).value(1), bracket[0]);
    QCOMPARE(third.userState(), 1);
}

void TestExprHighlighter::variables()
{
    QTextDocument document;
    ExprHighlighter *highlighter = highlighted(document, QStringLiteral("rpm + drpm * rpm2 // rpm\\"));
    QCOMPARE(formatsOf(document.firstBlock()).value(0), QString());

    // The last name holds a dot and ends in a backslash, both special in a regular expression; the
    // other names must still match beside it.
    highlighter->setVariables({QStringLiteral("rpm"), QStringLiteral("drpm"), QStringLiteral("a.b\\")},
                              QColor(QStringLiteral("#E5C07B")));
    QStringList formats = formatsOf(document.firstBlock());
    QCOMPARE(formats.value(0), variable);
    QCOMPARE(formats.value(6), variable);
    // "rpm2" starts at 13 and stays plain: a variable matches only as a whole word.
    QCOMPARE(formats.value(13), QString());
    QCOMPARE(formats.value(21), variable); // inside the comment
    QCOMPARE(formats.value(24), comment);

    // An empty list takes the variable colour away again, and the comment colour returns at 21.
    highlighter->setVariables({}, QColor(QStringLiteral("#E5C07B")));
    formats = formatsOf(document.firstBlock());
    QCOMPARE(formats.value(0), QString());
    QCOMPARE(formats.value(21), comment);
}

void TestExprHighlighter::completions()
{
    const QStringList entries = buildExpressionCompletions();
    // The positions pin the order of the list. A new entry shifts all that follow, so the indexes
    // after it and both totals of 87 have to change with it.
    QCOMPARE(entries.size(), 87);
    QCOMPARE(entries.first(), "let");
    QCOMPARE(entries.at(11), "math.PI");
    QCOMPARE(entries.at(12), "math.Sin(x)");
    QCOMPARE(entries.at(42), "math.IsInf(x)");
    QCOMPARE(entries.at(43), "filter.Exponential(value, alpha)");
    QCOMPARE(entries.at(59), "calc.IntegrateClamped(value, dt, resetValue, min, max, enable)");
    const QStringList util = entries.mid(66, 11);
    QCOMPARE(util,
             (QStringList{"util.IfNaN(value, fallback)", "util.IfInf(value, fallback)",
                          "util.SafeDiv(numerator, denominator, fallback)",
                          "util.Scale(value, inMin, inMax, outMin, outMax)", "util.Within(value, lo, hi)",
                          "util.Coalesce(a, b, ...)", "util.PercentError(measured, target)",
                          "util.Piecewise(x, x0, y0, x1, y1, ...)", "util.DistanceDelta(speedMps)",
                          "util.KphToMps(kph)", "util.MpsToKph(mps)"}));
    QCOMPARE(entries.at(79), "gen.Square(frequencyHz, amplitude, offset, duty?)");
    QCOMPARE(entries.last(), "gen.Chirp(startHz, endHz, durationSeconds, amplitude)");
    // Putting the entries into a set drops duplicates, so an equal size shows that none is listed
    // twice.
    QCOMPARE(QSet<QString>(entries.cbegin(), entries.cend()).size(), 87);
}

void TestExprHighlighter::completionFilter_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("inserted"); // what accepting the first candidate inserts

    // Filtering starts at two characters.
    QTest::newRow("one character") << "m" << QStringList{} << QString();
    // The inserted text stops after the opening bracket, leaving out the parameter names; an entry
    // without a bracket is inserted whole.
    QTest::newRow("function prefix") << "math.si" << QStringList{"math.Sin(x)", "math.Sign(x)"} << "math.Sin(";
    QTest::newRow("letter case ignored") << "FILTER.MED" << QStringList{"filter.Median(value, n)"} << "filter.Median(";
    // "drpm" is in the list too but is not offered, since the word has to match from the start of
    // an entry.
    QTest::newRow("variable") << "rp" << QStringList{"rpm"} << "rpm";
    QTest::newRow("whole word is no candidate") << "rpm" << QStringList{} << QString();
    QTest::newRow("keyword") << "le" << QStringList{"let"} << "let";
    QTest::newRow("nothing") << "zz" << QStringList{} << QString();
}

void TestExprHighlighter::completionFilter()
{
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    QFETCH(QString, inserted);
    const QStringList entries = buildExpressionCompletions() + QStringList{"rpm", "drpm", "tps"};
    const QStringList candidates = filterExpressionCompletions(entries, word);
    QCOMPARE(candidates, expected);
    QCOMPARE(candidates.isEmpty() ? QString() : completionInsertText(candidates.first()), inserted);

    // Independent of the row: "ma" matches the entries at 11 to 42 of the list, which makes 32.
    // All are returned, in list order.
    const QStringList ma = filterExpressionCompletions(entries, QStringLiteral("ma"));
    QCOMPARE(ma.size(), 32);
    QCOMPARE(ma.first(), "math.PI");
    QCOMPARE(ma.at(1), "math.Sin(x)");
}

// Laying out a QTextDocument needs fonts, and therefore a GUI application.
QTEST_MAIN(TestExprHighlighter)
#include "tst_exprhighlighter.moc"
