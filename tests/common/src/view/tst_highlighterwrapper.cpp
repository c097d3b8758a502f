/*
 * Checks how an expression highlighter colours text and offers completions, both on a bare wrapper
 * object and inside a QML TextEdit built from source text. Tests that need an editor get it from
 * createEditor, reach the wrapper through a property alias, and read the resulting colours from
 * the layout of the document's first block. The QML type has to be registered before an editor is
 * created; Qt Test runs initTestCase first, which takes care of that.
 */
#include "exprhighlighter.h"
#include "highlighterwrapper.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// The foreground colour of the character at `position` of the first block, empty when it has none.
QString colorAt(QTextDocument *document, int position)
{
    // A syntax highlighter puts its colours into the block layout and leaves the document's own
    // character formats alone, so the layout is the place to look. Ranges are half open: start 0
    // with length 3 covers positions 0, 1 and 2.
    for (const QTextLayout::FormatRange &range : document->firstBlock().layout()->formats())
        if (position >= range.start && position < range.start + range.length
            && range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color().name();
    // A null string compares equal to QString(), which is how the tests ask for "no colour here".
    return {};
}

} // namespace

class TestHighlighterWrapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newElement();
    void inQmlTextEdit();
    void documentChanges();
    void setters();
    void completions();

private:
    std::unique_ptr<QObject> createEditor(const QByteArray &extra = {});
    // Outlives the editors, since each of them is a local of one test.
    QQmlEngine m_engine;
};

void TestHighlighterWrapper::initTestCase()
{
    HighlighterWrapper::registerQmlType();
}

// Returns a parentless object that the caller owns, or null after printing the QML errors, so
// callers check it before use. The extra text is pasted into the ExprHighlighter element and must
// be valid QML there. The alias is needed because a QML id cannot be read from C++ with
// property().
std::unique_ptr<QObject> TestHighlighterWrapper::createEditor(const QByteArray &extra)
{
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick\nimport Kavori 1.0\n"
                      "TextEdit {\n"
                      "    id: edit\n"
                      "    property alias highlighter: highlighter\n"
                      "    text: \"rpm * 2 // (tps)\"\n"
                      "    ExprHighlighter { id: highlighter; textDocument: edit.textDocument; "
                          + extra
                          + " }\n"
                            "}\n",
                      QUrl());
    std::unique_ptr<QObject> editor(component.create());
    if (!editor)
        qWarning() << component.errors();
    return editor;
}

void TestHighlighterWrapper::newElement()
{
    HighlighterWrapper wrapper;
    // With no variable names set, these are the built-in words alone.
    QCOMPARE(wrapper.completionWords().size(), 87);
    QVERIFY(wrapper.variableNames().isEmpty());
    QCOMPARE(wrapper.variableColor(), QColor(QStringLiteral("#E5C07B")));
    QVERIFY(!wrapper.textDocument());
    QVERIFY(!wrapper.highlighter());
    // Without a document the setters only store.
    QVERIFY(wrapper.set_variableNames({QStringLiteral("rpm")}));
    QVERIFY(wrapper.set_variableColor(Qt::red));
}

void TestHighlighterWrapper::inQmlTextEdit()
{
    // The names set before the document are in the first highlighting.
    const std::unique_ptr<QObject> editor = createEditor("variableNames: [\"rpm\"]");
    QVERIFY(editor);
    auto *wrapper = editor->property("highlighter").value<HighlighterWrapper *>();
    QVERIFY(wrapper);
    QVERIFY(wrapper->highlighter());
    QVERIFY(wrapper->textDocument());
    QTextDocument *document = wrapper->textDocument()->textDocument();
    // In "rpm * 2 // (tps)" index 0 is the name rpm, 4 the asterisk, 6 the digit and 11 the
    // bracket after the slashes. QColor::name() gives lower case, hence the spelling here.
    QCOMPARE(colorAt(document, 0), "#e5c07b");
    QCOMPARE(colorAt(document, 4), "#56b6c2");
    QCOMPARE(colorAt(document, 6), "#ff9e64");
    QCOMPARE(colorAt(document, 11), "#ff79c6");

    // Emptying the names must recolour at once: the next line reads the layout without running the
    // event loop.
    QVERIFY(wrapper->set_variableNames({}));
    QCOMPARE(colorAt(document, 0), QString());

    // Typing goes through the highlighter as the user edits.
    editor->setProperty("text", QStringLiteral("math.Sin(x)"));
    QCOMPARE(colorAt(document, 0), "#7aa2f7");
}

void TestHighlighterWrapper::documentChanges()
{
    std::unique_ptr<QObject> editor = createEditor();
    QVERIFY(editor);
    auto *wrapper = editor->property("highlighter").value<HighlighterWrapper *>();
    QQuickTextDocument *textDocument = wrapper->textDocument();
    QVERIFY(textDocument);
    QTextDocument *document = textDocument->textDocument();
    // Connected after the QML has loaded, so the document assigned there is not counted.
    QSignalSpy changed(wrapper, &HighlighterWrapper::textDocumentChanged);
    // A QPointer turns null when its object is deleted, which the later checks rely on.
    QPointer<ExprHighlighter> first = wrapper->highlighter();

    // Setting the same document again must keep the existing highlighter and emit nothing.
    wrapper->setTextDocument(textDocument);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(wrapper->highlighter(), first.data());

    wrapper->setTextDocument(nullptr);
    QCOMPARE(changed.size(), 1);
    // No events have run since the call, so the old highlighter has to be deleted within it; a
    // deferred delete would fail here.
    QVERIFY(!first);
    QCOMPARE(colorAt(document, 4), QString());
    // Stored while detached: the text stays plain now, and rpm gets its colour once the document
    // is set again.
    QVERIFY(wrapper->set_variableNames({QStringLiteral("rpm")}));
    QCOMPARE(colorAt(document, 0), QString());

    wrapper->setTextDocument(textDocument);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(colorAt(document, 0), "#e5c07b");

    // The editor and its document may go first: the wrapper forgets both.
    const std::unique_ptr<HighlighterWrapper> survivor = std::make_unique<HighlighterWrapper>();
    survivor->setTextDocument(textDocument);
    QPointer<ExprHighlighter> second = survivor->highlighter();
    QVERIFY(second);
    QVERIFY(wrapper->set_variableColor(Qt::green));
    // Takes the inner wrapper and the document along, so wrapper, textDocument and document are
    // dangling from here on. Only survivor may still be used.
    editor.reset();
    QVERIFY(!second);
    QVERIFY(!survivor->textDocument());
    QVERIFY(survivor->set_variableNames({QStringLiteral("tps")}));
}

void TestHighlighterWrapper::setters()
{
    HighlighterWrapper wrapper;
    QSignalSpy names(&wrapper, &HighlighterWrapper::variableNamesChanged);
    QSignalSpy color(&wrapper, &HighlighterWrapper::variableColorChanged);
    QVERIFY(wrapper.set_variableNames({QStringLiteral("rpm"), QStringLiteral("drpm")}));
    QVERIFY(!wrapper.set_variableNames({QStringLiteral("rpm"), QStringLiteral("drpm")}));
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.first().first().toStringList(), (QStringList{"rpm", "drpm"}));
    // This is the default colour, so nothing changes and the blue below gives the only signal.
    QVERIFY(!wrapper.set_variableColor(QColor(QStringLiteral("#E5C07B"))));
    QVERIFY(wrapper.set_variableColor(Qt::blue));
    QCOMPARE(color.size(), 1);
}

void TestHighlighterWrapper::completions()
{
    HighlighterWrapper wrapper;
    wrapper.set_variableNames({QStringLiteral("rpm"), QStringLiteral("drpm"), QStringLiteral("tps")});
    const QStringList ma = wrapper.completionsFor(QStringLiteral("ma"));
    QCOMPARE(ma.size(), 32);
    QCOMPARE(ma.first(), "math.PI");
    // Matching ignores case, and the result keeps the word list's order: sorted by name, Sign
    // would come before Sin.
    QCOMPARE(wrapper.completionsFor(QStringLiteral("math.si")), (QStringList{"math.Sin(x)", "math.Sign(x)"}));
    // The inserted text ends after the opening bracket, leaving the argument to be typed.
    QCOMPARE(wrapper.insertTextFor(QStringLiteral("math.Sin(x)")), "math.Sin(");
    // Only the start of a word counts: drpm contains "rp" but is not offered.
    QCOMPARE(wrapper.completionsFor(QStringLiteral("rp")), QStringList{"rpm"});
}

QTEST_MAIN(TestHighlighterWrapper)
#include "tst_highlighterwrapper.moc"
