#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>

class ExprHighlighter;

// The expression editor's QML element "ExprHighlighter" (module "Kavori" 1.0): puts an
// ExprHighlighter on the editor's document, keeps its input-name colouring in step with the
// expression's inputs and publishes the completion entries.
class HighlighterWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QStringList variableNames READ variableNames WRITE set_variableNames NOTIFY variableNamesChanged)
    Q_PROPERTY(QColor variableColor READ variableColor WRITE set_variableColor NOTIFY variableColorChanged)
    Q_PROPERTY(QStringList completionWords READ completionWords NOTIFY completionWordsChanged)

public:
    explicit HighlighterWrapper(QObject *parent = nullptr);
    ~HighlighterWrapper() override;

    // Registers the element for QML; called once at start-up.
    static void registerQmlType();

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *textDocument);
    QStringList variableNames() const { return m_variableNames; }
    QColor variableColor() const { return m_variableColor; }
    QStringList completionWords() const { return m_completionWords; }
    ExprHighlighter *highlighter() const { return m_highlighter; }

    // The completion entries and then the variable names that the editor offers for the word at
    // its cursor.
    Q_INVOKABLE QStringList completionsFor(const QString &word) const;
    Q_INVOKABLE QString insertTextFor(const QString &entry) const;

public slots:
    bool set_variableNames(const QStringList &variableNames);
    bool set_variableColor(const QColor &variableColor);

signals:
    void variableNamesChanged(const QStringList &variableNames);
    void variableColorChanged(const QColor &variableColor);
    void completionWordsChanged(const QStringList &completionWords);
    void textDocumentChanged();

private slots:
    void updateVariableHighlighting();

private:
    bool set_completionWords(const QStringList &completionWords);

    QStringList m_variableNames;
    QColor m_variableColor{QStringLiteral("#E5C07B")};
    QStringList m_completionWords;
    // Both are owned elsewhere (the editor and the document) and may go first.
    QPointer<QQuickTextDocument> m_textDocument;
    QPointer<ExprHighlighter> m_highlighter;
};
