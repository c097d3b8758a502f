#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

struct HighlightingRule
{
    QRegularExpression pattern;
    QTextCharFormat format;
};

// Colours the source of a maths expression one block (line) at a time: keywords, constants,
// builtin functions, numbers, operators, line comments, the expression's input names, and
// brackets by nesting depth, carried from line to line in the block state. The document owns it.
class ExprHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit ExprHighlighter(QTextDocument *document);
    ~ExprHighlighter() override;

    // Replaces the input-name rule (an empty list switches it off) and highlights the whole
    // document again.
    void setVariables(const QStringList &names, const QColor &color);

    static constexpr int bracketColorCount = 6;

protected:
    void highlightBlock(const QString &text) override;

private:
    void applyRule(const HighlightingRule &rule, const QString &text);

    QList<HighlightingRule> rules;
    HighlightingRule variableRule;
    bool hasVariableRule = false;
    QList<QColor> bracketColors;
    QPointer<QTextDocument> m_document;
};

// The editor's completion entries: the keywords, the built-in constants, then every builtin
// function as "name(argument hint)".
QStringList buildExpressionCompletions();

// The part of a completion entry that completes the word at the cursor: the text before its first
// "(", or the whole entry.
QString completionKey(const QString &entry);

// The entries the editor offers for the word at the cursor: none below two characters; otherwise
// every entry whose key starts with the word and is not the word itself, ignoring letter case, in
// list order.
QStringList filterExpressionCompletions(const QStringList &entries, const QString &word);

// What accepting an entry puts in place of the word: its key, followed by "(" for a function.
QString completionInsertText(const QString &entry);
