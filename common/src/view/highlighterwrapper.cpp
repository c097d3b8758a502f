/*
 * Links a QML text editor to an ExprHighlighter and to the completion helpers. setTextDocument
 * creates the highlighter for a new document, while later changes of names or colour reach it
 * through updateVariableHighlighting. Completion requests need no document: they filter the
 * constructor's words together with the current variable names.
 */
#include "highlighterwrapper.h"

#include "exprhighlighter.h"
#include "propertysetter.h"

#include <QQmlEngine>
#include <QQuickTextDocument>

HighlighterWrapper::HighlighterWrapper(QObject *parent) : QObject(parent)
{
    set_completionWords(buildExpressionCompletions());
    connect(this, &HighlighterWrapper::variableNamesChanged, this, &HighlighterWrapper::updateVariableHighlighting);
    connect(this, &HighlighterWrapper::variableColorChanged, this, &HighlighterWrapper::updateVariableHighlighting);
}

// The highlighter belongs to its document and stays on it.
HighlighterWrapper::~HighlighterWrapper() = default;

void HighlighterWrapper::registerQmlType()
{
    qmlRegisterType<HighlighterWrapper>("Kavori", 1, 0, "ExprHighlighter");
}

void HighlighterWrapper::setTextDocument(QQuickTextDocument *textDocument)
{
    if (textDocument == m_textDocument)
        return;
    m_textDocument = textDocument;
    // The guarded pointer is null if the highlighter went with its document, and deleting null
    // does nothing.
    delete m_highlighter.data();
    m_highlighter.clear();
    if (textDocument && textDocument->textDocument()) {
        m_highlighter = new ExprHighlighter(textDocument->textDocument());
        // Names set before there was a document are handed over here, ahead of the full pass, so
        // that it can already use them.
        updateVariableHighlighting();
        m_highlighter->rehighlight();
    }
    emit textDocumentChanged();
}

bool HighlighterWrapper::set_variableNames(const QStringList &variableNames)
{
    return assignAndNotify(this, m_variableNames, variableNames, &HighlighterWrapper::variableNamesChanged);
}

bool HighlighterWrapper::set_variableColor(const QColor &variableColor)
{
    return assignAndNotify(this, m_variableColor, variableColor, &HighlighterWrapper::variableColorChanged);
}

bool HighlighterWrapper::set_completionWords(const QStringList &completionWords)
{
    return assignAndNotify(this, m_completionWords, completionWords, &HighlighterWrapper::completionWordsChanged);
}

void HighlighterWrapper::updateVariableHighlighting()
{
    // Without a highlighter the values just stay in the members until setTextDocument applies
    // them.
    if (m_highlighter)
        m_highlighter->setVariables(m_variableNames, m_variableColor);
}

QStringList HighlighterWrapper::completionsFor(const QString &word) const
{
    return filterExpressionCompletions(m_completionWords + m_variableNames, word);
}

QString HighlighterWrapper::insertTextFor(const QString &entry) const
{
    return completionInsertText(entry);
}
