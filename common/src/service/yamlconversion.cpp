/*
 * Converts between YAML text and QVariant trees, and loads and saves such trees as files. Reading
 * runs from the text through the library's parser to nodeToVariant(), which recurses within a
 * budget; writing runs through variantToYaml(), which builds a node tree, to emitNode(), which
 * prints it. The string tag joins the two directions: textNode() sets it on text that looks like
 * another type, and yamlScalarToVariant() then takes the scalar as text. The functions that work
 * on text catch the library's exceptions; those that take a node let them through to the caller.
 */
#include "yamlconversion.h"

#include "replacefile.h"

#include <QFile>
#include <QStringList>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

// The long form of the tag that a document writes as !!str.
const char strTag[] = "tag:yaml.org,2002:str";

// Aliases let a small document name the same node many times over (or inside itself); these bounds stop
// such a document before it exhausts the stack or the memory.
constexpr int maxDepth = 2048;
constexpr qint64 maxNodes = 2'000'000;

// One budget is passed by reference through a whole conversion. It counts visits, not distinct
// nodes: a node reached through ten aliases counts ten times.
struct ReadBudget
{
    qint64 nodes = 0;
};

QString fromStd(const std::string &text)
{
    // The length is passed along, so a NUL inside the text does not cut it short.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toStd(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// The library's stream conversions, with the stream held to the "C" locale whatever the global one is.
template<typename T>
bool streamConvert(const std::string &input, T &out)
{
    // Neither conversion accepts a text that starts otherwise; most text scalars stop here cheaply.
    if (input.empty())
        return false;
    const char first = input[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.'))
        return false;
    // One stream for each thread and each T, reused because building a stream for every scalar is
    // costly.
    thread_local std::istringstream stream = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    // Removes the end and failure flags left by the previous text; with them set, the next read
    // would fail at once.
    stream.clear();
    stream.str(input);
    // With no base fixed, the prefix decides for integers: "0x1F" reads as 31 and "010" as octal
    // 8.
    stream.unsetf(std::ios::basefield);
    // The number must reach the end of the text, trailing blanks aside: "12 " is accepted, "12abc"
    // is not.
    return (stream >> std::noskipws >> out) && (stream >> std::ws).eof();
}

bool scalarToInteger(const std::string &input, qlonglong &out)
{
    long long value = 0;
    if (!streamConvert(input, value))
        return false;
    out = value;
    return true;
}

bool scalarToDouble(const std::string &input, double &out)
{
    if (streamConvert(input, out))
        return true;
    // The stream does not read YAML's names for infinity and not-a-number, so their listed
    // spellings are compared one by one; any other spelling stays text.
    if (input == ".inf" || input == ".Inf" || input == ".INF" || input == "+.inf" || input == "+.Inf"
        || input == "+.INF") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (input == "-.inf" || input == "-.Inf" || input == "-.INF") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (input == ".nan" || input == ".NaN" || input == ".NAN") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

// The first reading that fits wins: boolean, integer, double, then text. "yes" gives true, "12" an
// integer, "1.5" a double and "12abc" stays text. The integer must be tried ahead of the double,
// which would accept "12" as well. An integer too large for 64 bits fails its own step and becomes
// a double.
QVariant plainScalarToVariant(const YAML::Node &node)
{
    bool flag = false;
    if (YAML::convert<bool>::decode(node, flag))
        return flag;
    const std::string &text = node.Scalar();
    qlonglong integer = 0;
    if (scalarToInteger(text, integer))
        return integer;
    double real = 0;
    if (scalarToDouble(text, real))
        return real;
    return fromStd(text);
}

// Keeps null and failure apart: a null node gives an invalid QVariant inside the optional, while a
// document beyond the bounds gives nullopt. Each level hands nullopt up at once, so no partly
// converted tree gets out.
std::optional<QVariant> nodeToVariant(const YAML::Node &node, int depth, ReadBudget &budget)
{
    if (depth > maxDepth || ++budget.nodes > maxNodes)
        return std::nullopt;
    if (!node.IsDefined() || node.IsNull())
        return QVariant();
    if (node.IsMap()) {
        QVariantMap map;
        for (auto it = node.begin(); it != node.end(); ++it) {
            // A key that is itself a map or a sequence has no string form; the library throws here
            // and the conversion ends.
            const QString key = fromStd(it->first.as<std::string>());
            std::optional<QVariant> value = nodeToVariant(it->second, depth + 1, budget);
            if (!value)
                return std::nullopt;
            // A QVariantMap sorts by key, so the order of the document is not kept, and a repeated
            // key ends with its last value.
            map.insert(key, *value);
        }
        return map;
    }
    if (node.IsSequence()) {
        QVariantList list;
        list.reserve(qsizetype(node.size()));
        for (const YAML::Node &element : node) {
            std::optional<QVariant> value = nodeToVariant(element, depth + 1, budget);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return list;
    }
    return yamlScalarToVariant(node);
}

// A text that would read back as a boolean or a number carries an explicit string tag (and quotes),
// so that what is saved as text loads as the same text.
YAML::Node textNode(const QString &text)
{
    const std::string value = toStd(text);
    YAML::Node node(value);
    // Asks the reader's own rules, so writer and reader agree on what looks like another type:
    // "12" and "yes" get the tag, "abc" does not.
    if (plainScalarToVariant(node).typeId() != QMetaType::QString)
        node.SetTag(strTag);
    return node;
}

// Gives the spellings that scalarToDouble() accepts for the special values. A whole number such as
// 2.0 is written as "2" and so loads as an integer.
QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral(".nan");
    if (std::isinf(value))
        return std::signbit(value) ? QStringLiteral("-.inf") : QStringLiteral(".inf");
    // Shortest text that reads back as the same double; QString::number ignores the locale.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A carriage return or another control character other than a tab or a line feed goes escaped
// in double quotes: written as it is, a reader takes a carriage return for a line break or drops
// it with the file's line ends, and the emitter writes a trailing one bare.
bool holdsControlCharacter(const std::string &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](char c) {
        // Compared as unsigned: where char is signed, the bytes of a multi-byte UTF-8 character
        // are negative and would pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
    });
}

void emitNode(YAML::Emitter &out, const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map:
        out << YAML::BeginMap;
        for (auto it = node.begin(); it != node.end(); ++it) {
            out << YAML::Key;
            emitNode(out, it->first);
            out << YAML::Value;
            emitNode(out, it->second);
        }
        out << YAML::EndMap;
        break;
    case YAML::NodeType::Sequence:
        out << YAML::BeginSeq;
        for (const YAML::Node &element : node)
            emitNode(out, element);
        out << YAML::EndSeq;
        break;
    case YAML::NodeType::Scalar:
        // Tag and quoting apply to the next scalar only, so they go out just ahead of it. For
        // other scalars the emitter chooses the quoting itself.
        if (node.Tag() == strTag)
            out << YAML::SecondaryTag("str") << YAML::DoubleQuoted;
        else if (holdsControlCharacter(node.Scalar()))
            out << YAML::DoubleQuoted;
        out << node.Scalar();
        break;
    default:
        out << YAML::Null;
        break;
    }
}

void report(YamlError *error, int code, const QString &message)
{
    if (error) {
        error->code = code;
        error->message = message;
    }
}

void reportLibrary(YamlError *error, const YAML::Exception &e)
{
    report(error, e.mark.is_null() ? 0 : e.mark.line + 1, QString::fromUtf8(e.what()));
}

} // namespace

QVariant yamlScalarToVariant(const YAML::Node &node)
{
    // Quotes alone do not make a scalar text here: a quoted "12" without the tag reads as a
    // number, which is why textNode() sets the tag.
    if (node.Tag() == strTag)
        return fromStd(node.Scalar());
    return plainScalarToVariant(node);
}

std::optional<QVariant> yamlNodeToVariant(const YAML::Node &node)
{
    // Each call starts its own count, so the bounds hold for one document, not for the run.
    ReadBudget budget;
    return nodeToVariant(node, 0, budget);
}

bool variantToYaml(const QVariant &value, YAML::Node &node, YamlError *error)
{
    // The recursion comes through here for each child as well. That loses no error, because the
    // first failure returns through all levels before another child is tried.
    if (error)
        error->reset();
    if (yamlIsNull(value)) {
        node = YAML::Node(YAML::NodeType::Null);
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        node = textNode(value.toString());
        return true;
    case QMetaType::QByteArray:
        node = textNode(QString::fromUtf8(value.toByteArray()));
        return true;
    case QMetaType::QStringList:
        node = YAML::Node(YAML::NodeType::Sequence);
        for (const QString &text : value.toStringList())
            node.push_back(textNode(text));
        return true;
    case QMetaType::Bool:
        node = YAML::Node(std::string(value.toBool() ? "true" : "false"));
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        node = YAML::Node(toStd(QString::number(value.toLongLong())));
        return true;
    // A path of its own, because an unsigned 64-bit value above 9223372036854775807 does not fit
    // toLongLong(). Such a number loads as a double.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        node = YAML::Node(toStd(QString::number(value.toULongLong())));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        node = YAML::Node(toStd(doubleText(value.toDouble())));
        return true;
    case QMetaType::QVariantMap: {
        node = YAML::Node(YAML::NodeType::Map);
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A new node for each entry: YAML::Node is a handle, so assigning again to a shared
            // one would change the entries already inserted.
            YAML::Node child;
            if (!variantToYaml(it.value(), child, error))
                return false;
            // The keys of a QVariantMap are unique, so the pair goes in without a search for an
            // equal key.
            node.force_insert(toStd(it.key()), child);
        }
        return true;
    }
    case QMetaType::QVariantList: {
        node = YAML::Node(YAML::NodeType::Sequence);
        for (const QVariant &element : value.toList()) {
            YAML::Node child;
            if (!variantToYaml(element, child, error))
                return false;
            node.push_back(child);
        }
        return true;
    }
    default:
        break;
    }
    // Types not listed above are saved in their text form if they have one, and load as text: a
    // QDate comes back as a string.
    if (value.canConvert<QString>()) {
        node = textNode(value.toString());
        return true;
    }
    report(
        error, 0,
        QStringLiteral("Unsupported QVariant type for YAML emit: %1").arg(QString::fromUtf8(value.metaType().name())));
    return false;
}

std::optional<QVariant> yamlToVariant(const QString &text, YamlError *error)
{
    if (error)
        error->reset();
    try {
        const YAML::Node root = YAML::Load(toStd(text));
        std::optional<QVariant> result = yamlNodeToVariant(root);
        // No exception was thrown, so the document is well formed but went past the depth or node
        // bound; there is no line to name.
        if (!result)
            report(error, 0, QStringLiteral("Failed to convert YAML document"));
        return result;
    } catch (const YAML::Exception &e) {
        // Has to be caught ahead of std::exception, a base class of the library's exception, or
        // the line number would be lost.
        reportLibrary(error, e);
    } catch (const std::exception &e) {
        report(error, 0, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

std::optional<QString> variantToYamlText(const QVariant &value, YamlError *error)
{
    if (error)
        error->reset();
    try {
        YAML::Node node;
        if (!variantToYaml(value, node, error))
            return std::nullopt;
        YAML::Emitter out;
        emitNode(out, node);
        // The emitter records a failure in its state, so it has to be asked before its text is
        // used.
        if (!out.good()) {
            report(error, 0, QString::fromStdString(out.GetLastError()));
            return std::nullopt;
        }
        return QString::fromUtf8(out.c_str(), qsizetype(out.size()));
    } catch (const YAML::Exception &e) {
        reportLibrary(error, e);
    } catch (const std::exception &e) {
        report(error, 0, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QString variantToYamlText(const QVariant &value)
{
    // A failure turns into an empty text; a caller that must notice it uses the overload with an
    // error.
    return variantToYamlText(value, nullptr).value_or(QString());
}

std::optional<QVariant> loadYamlFile(const QString &path, YamlError *error)
{
    if (error)
        error->reset();
    QFile file(path);
    // Text mode turns CR LF line ends into plain line feeds before the parser sees them.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(error, 0, QStringLiteral("Failed to open file: %1").arg(path));
        return std::nullopt;
    }
    // An empty file is a null document: it gives an invalid QVariant, not a failure.
    return yamlToVariant(QString::fromUtf8(file.readAll()), error);
}

bool saveYamlFile(const QString &path, const QVariant &value, YamlError *error, QString *writeReason)
{
    // The whole text is built before the file is touched, so a value that cannot be converted
    // leaves the old file alone.
    const std::optional<QString> text = variantToYamlText(value, error);
    if (!text)
        return false;
    const QByteArray utf8 = text->toUtf8();
    // The document replaces the old file whole or not at all. The copy it goes through is no
    // concern of the caller's: every failure names the file asked for.
    QString reason;
    ReplaceStep failed = ReplaceStep::Open;
    if (!replaceFileWhole(path, utf8, &reason, &failed)) {
        const QString text = failed == ReplaceStep::Write ? QStringLiteral("Short write to file: %1 (%2)")
                                                          : QStringLiteral("Failed to write file: %1 (%2)");
        report(error, 0, text.arg(path, reason));
        // Set only when the write failed; after a failed conversion it keeps what the caller put
        // there.
        if (writeReason)
            *writeReason = reason;
        return false;
    }
    return true;
}
