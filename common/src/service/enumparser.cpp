/*
 * Turns enumeration definition texts into entries and back, through static functions that share no
 * state. Reading tidies the blanks first, tries the JSON test, then the list test, and hands the
 * same tidied text to the reader of the form that matched. Both readers skip an unusable entry and
 * keep the rest. Writing goes straight from entries to either form, but the list form carries only
 * value and name.
 */
#include "enumparser.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Some databases store line breaks escaped; neither they, real line breaks, tabs nor commas
// separate entries, so they become blanks before the list form is examined.
QString blankOutSoftSeparators(QString text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    return text;
}

} // namespace

EnumParser::Entry::Entry(int value, QString name, QString description, QString shortName)
    : value(value), name(std::move(name)), description(std::move(description)), shortName(std::move(shortName))
{ }

EnumParser::Entry::Entry(int value, QString name) : value(value), name(std::move(name)) { }

std::vector<EnumParser::Entry> EnumParser::parse(const QString &text)
{
    // Empty text means no entries and gives no warning, unlike a text of blanks alone, which
    // reaches the warning below.
    if (text.isEmpty())
        return {};
    const QString normalized = normalizeWhitespace(text);
    if (isJsonArrayText(normalized))
        return parseJsonArray(normalized);
    if (isKeyValueText(normalized))
        return parseKeyValueText(normalized);
    qWarning() << "EnumParser: Unable to detect format for enum text:" << text;
    return {};
}

QMap<int, QString> EnumParser::parseToMap(const QString &text)
{
    QMap<int, QString> map;
    // Entries arrive in text order and insert replaces, so the last duplicate wins: 1=A;1=B maps 1
    // to B, while parse keeps both.
    for (const Entry &entry : parse(text))
        map.insert(entry.value, entry.name);
    return map;
}

QString EnumParser::normalizeWhitespace(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        // JSON allows only these four characters as blanks between tokens, so others, such as a
        // no-break space, become plain ones; otherwise an array containing them there would fail
        // the JSON test.
        if (c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r')
            && c != QLatin1Char(' '))
            c = QLatin1Char(' ');
    }
    return result;
}

bool EnumParser::isJsonArrayText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isArray();
}

bool EnumParser::isKeyValueText(const QString &text)
{
    static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"));
    // One pair, more after single semicolons, and an optional last semicolon: 0=Off;1=On; matches,
    // 0=Off;;1=On does not. The text must begin with a digit, so a sign is refused.
    static const QRegularExpression listForm(
        QStringLiteral("^\\d+\\s*=\\s*[^;]*(?:;\\s*\\d+\\s*=\\s*[^;]*)*\\s*;?\\s*$"));
    // Joining also drops blanks at both ends, which the pattern's opening anchor needs.
    const QString collapsed =
        blankOutSoftSeparators(text).split(whiteSpaceRun, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    return listForm.match(collapsed).hasMatch();
}

std::vector<EnumParser::Entry> EnumParser::parseJsonArray(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        qWarning() << "EnumParser: JSON enum is not an array";
        return {};
    }
    std::vector<Entry> entries;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // A missing, fractional or non-numeric value becomes -1 and is dropped below along with
        // negative ones.
        const int value = object.value(QLatin1String("value")).toInt(-1);
        const QString name = object.value(QLatin1String("name")).toString();
        if (value < 0 || name.isEmpty())
            continue;
        entries.emplace_back(value, name, object.value(QLatin1String("description")).toString(),
                             object.value(QLatin1String("shortName")).toString());
    }
    return entries;
}

std::vector<EnumParser::Entry> EnumParser::parseKeyValueText(const QString &text)
{
    std::vector<Entry> entries;
    // Commas are already blanks here, so 0=Off,1=On is one entry: 0 with the name "Off 1=On".
    const QStringList segments = blankOutSoftSeparators(text).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString &rawSegment : segments) {
        const QString segment = rawSegment.trimmed();
        if (segment.isEmpty())
            continue;
        // Only the first equals sign splits, so 3=a=b gives 3 the name a=b.
        const qsizetype equals = segment.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        bool ok = false;
        // Keys cover the unsigned 32-bit range; 4294967295 is stored as -1 in the int, and
        // toKeyValueText casts it back to the same digits.
        const uint key = segment.left(equals).trimmed().toUInt(&ok, 10);
        if (!ok)
            continue;
        const QString name = segment.mid(equals + 1).trimmed();
        if (name.isEmpty())
            continue;
        entries.emplace_back(static_cast<int>(key), name);
    }
    return entries;
}

QString EnumParser::toJsonText(const std::vector<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries) {
        QJsonObject object;
        object.insert(QLatin1String("value"), entry.value);
        object.insert(QLatin1String("name"), entry.name);
        // Empty texts are left out; parseJsonArray reads a missing key as an empty string, so they
        // come back empty.
        if (!entry.shortName.isEmpty())
            object.insert(QLatin1String("shortName"), entry.shortName);
        if (!entry.description.isEmpty())
            object.insert(QLatin1String("description"), entry.description);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString EnumParser::toKeyValueText(const std::vector<Entry> &entries)
{
    QStringList parts;
    parts.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries)
        parts.append(QString::number(static_cast<uint>(entry.value)) + QLatin1Char('=') + entry.name);
    return parts.join(QLatin1Char(';'));
}
