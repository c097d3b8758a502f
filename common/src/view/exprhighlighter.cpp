#include "exprhighlighter.h"

#include "builtininfo.h"

#include <QTextDocument>

#include <array>
#include <string_view>

namespace {

QTextCharFormat charFormat(const char *color, bool bold, bool italic = false)
{
    QTextCharFormat format;
    format.setForeground(QBrush(QColor(QLatin1String(color))));
    if (bold)
        format.setFontWeight(700);
    if (italic)
        format.setFontItalic(true);
    return format;
}

QString toQString(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Every builtin name once, in catalogue order, with "PI" after "IsInf": the namespace constant
// math.PI is coloured like a function.
QString builtinNamePattern()
{
    QStringList names;
    for (const BuiltinInfo &info : builtinTable) {
        const QString name = toQString(info.name);
        if (!names.contains(name))
            names.append(name);
        if (info.name == "IsInf")
            names.append(QStringLiteral("PI"));
    }
    return QStringLiteral("\\b(math|filter|calc|util|gen)\\.(") + names.join(QLatin1Char('|')) + QStringLiteral(")\\b");
}

} // namespace

ExprHighlighter::ExprHighlighter(QTextDocument *document) : QSyntaxHighlighter(document), m_document(document)
{
    const QTextCharFormat keyword = charFormat("#BB9AF7", true);
    const QTextCharFormat function = charFormat("#7AA2F7", true);
    const QTextCharFormat constant = charFormat("#4EC9B0", false);
    const QTextCharFormat number = charFormat("#FF9E64", false);
    const QTextCharFormat op = charFormat("#56B6C2", false);
    const QTextCharFormat comment = charFormat("#565F89", false, true);
    auto rule = [this](const QString &pattern, const QTextCharFormat &format) {
        rules.append({QRegularExpression(pattern), format});
    };
    rule(QStringLiteral("\\b(let|and|or|not|true|false)\\b"), keyword);
    rule(QStringLiteral("\\b(timeDelta|previousResult|totalTime|PI|E)\\b"), constant);
    rule(builtinNamePattern(), function);
    rule(QStringLiteral("\\b\\d*\\.?\\d+([eE][+-]?\\d+)?\\b"), number);
    rule(QStringLiteral("\\b0[xX][0-9a-fA-F]+\\b"), number);
    rule(QStringLiteral("\\b0[bB][01]+\\b"), number);
    rule(QStringLiteral("[+\\-*/%^=<>!?:&|]+"), op);
    rule(QStringLiteral("//[^\n]*"), comment);
    for (const char *color : {"#FF79C6", "#BD93F9", "#8BE9FD", "#FFB86C", "#50FA7B", "#FF5555"})
        bracketColors.append(QColor(QLatin1String(color)));
}

ExprHighlighter::~ExprHighlighter() = default;

void ExprHighlighter::setVariables(const QStringList &names, const QColor &color)
{
    hasVariableRule = false;
    if (!names.isEmpty()) {
        QStringList escaped;
        escaped.reserve(names.size());
        for (const QString &name : names)
            escaped.append(QRegularExpression::escape(name));
        QTextCharFormat format;
        format.setForeground(QBrush(color));
        format.setFontWeight(700);
        variableRule = {
            QRegularExpression(QStringLiteral("\\b(") + escaped.join(QLatin1Char('|')) + QStringLiteral(")\\b")),
            format};
        hasVariableRule = true;
    }
    if (m_document)
        rehighlight();
}

void ExprHighlighter::applyRule(const HighlightingRule &rule, const QString &text)
{
    QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
    }
}

void ExprHighlighter::highlightBlock(const QString &text)
{
    setCurrentBlockState(0);
    int depth = previousBlockState();
    if (depth < 0)
        depth = 0;
    for (const HighlightingRule &rule : std::as_const(rules))
        applyRule(rule, text);
    if (hasVariableRule)
        applyRule(variableRule, text);
    // Brackets count inside comments too: the depth is a property of the characters alone.
    for (qsizetype j = 0; j < text.size(); ++j) {
        const QChar c = text.at(j);
        int colorIndex = -1;
        if (c == u'(' || c == u'[' || c == u'{') {
            colorIndex = depth % bracketColorCount;
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            depth = depth > 0 ? depth - 1 : 0;
            colorIndex = depth % bracketColorCount;
        }
        if (colorIndex >= 0) {
            QTextCharFormat format;
            format.setForeground(QBrush(bracketColors.at(colorIndex)));
            setFormat(int(j), 1, format);
        }
    }
    setCurrentBlockState(depth);
}

QStringList buildExpressionCompletions()
{
    QStringList entries{QStringLiteral("let"),       QStringLiteral("and"),
                        QStringLiteral("or"),        QStringLiteral("not"),
                        QStringLiteral("true"),      QStringLiteral("false"),
                        QStringLiteral("timeDelta"), QStringLiteral("previousResult"),
                        QStringLiteral("totalTime"), QStringLiteral("PI"),
                        QStringLiteral("E"),         QStringLiteral("math.PI")};
    auto add = [&entries](const BuiltinInfo &info) {
        entries.append(QStringLiteral("%1.%2(%3)").arg(toQString(info.ns), toQString(info.name), toQString(info.args)));
    };
    // The util entries put the fallbacks first and the unit conversions last.
    constexpr std::array<std::string_view, 11> utilOrder{"IfNaN",         "IfInf",    "SafeDiv",      "Scale",
                                                         "Within",        "Coalesce", "PercentError", "Piecewise",
                                                         "DistanceDelta", "KphToMps", "MpsToKph"};
    for (std::string_view ns : {"math", "filter", "calc", "util", "gen"}) {
        if (ns == "util") {
            for (std::string_view name : utilOrder)
                if (const auto id = findBuiltin(ns, name))
                    add(builtinInfo(*id));
            continue;
        }
        for (const BuiltinInfo &info : builtinTable)
            if (info.ns == ns)
                add(info);
    }
    return entries;
}

QString completionKey(const QString &entry)
{
    const qsizetype bracket = entry.indexOf(QLatin1Char('('));
    return bracket < 0 ? entry : entry.left(bracket);
}

QStringList filterExpressionCompletions(const QStringList &entries, const QString &word)
{
    QStringList candidates;
    if (word.size() < 2)
        return candidates;
    const QString typed = word.toLower();
    for (const QString &entry : entries) {
        const QString key = completionKey(entry).toLower();
        if (key.startsWith(typed) && key != typed)
            candidates.append(entry);
    }
    return candidates;
}

QString completionInsertText(const QString &entry)
{
    const QString key = completionKey(entry);
    return key.size() < entry.size() ? key + QLatin1Char('(') : entry;
}
