/*
 * Turns DBC text into a DbcDatabase in one pass over its lines. parseDbcFile reads the file whole
 * and hands it to parseDbcText, which cuts it at line feeds and feeds Parser::readLine; that picks
 * a reader by keyword. Message and signal lines append records, while comments, value descriptions
 * and types look up records already read, so they take effect only after the message or signal
 * they name. Parser also carries open quoted text from line to line. The first hard error ends the
 * parse with its line number; unknown keywords are skipped unless strict is set.
 */
#include "dbcparser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <unordered_map>

namespace DbcText {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns text.size() when only whitespace is left, so callers compare with the size before they
// index.
std::size_t skipWhitespace(std::string_view text, std::size_t i = 0)
{
    while (i < text.size() && isWhitespace(text[i]))
        ++i;
    return i;
}

// Where std::from_chars should start on an optionally signed decimal at i: past a "+" (which
// it does not take), at a "-" (which it does); npos when no digit follows the sign.
std::size_t signedDigitsStart(std::string_view text, std::size_t i)
{
    std::size_t start = i;
    std::size_t digit = i;
    if (i < text.size() && text[i] == '+')
        start = digit = i + 1;
    else if (i < text.size() && text[i] == '-')
        digit = i + 1;
    return digit < text.size() && isDigit(text[digit]) ? start : std::string_view::npos;
}

// The decimal integer at start, trailing characters accepted; none when out of range.
template<typename Integer>
std::optional<Integer> integerAt(std::string_view text, std::size_t start)
{
    // The callers have already found a digit, so an error here means the number does not fit the
    // type.
    Integer value = 0;
    if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

// A fixed ASCII set, independent of the locale and defined for negative char values, unlike
// std::isspace.
bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the same text, empty when the text is all whitespace.
std::string_view trimWhitespace(std::string_view text)
{
    std::size_t begin = skipWhitespace(text);
    std::size_t end = text.size();
    while (end > begin && isWhitespace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The words are views into text and live only as long as it does; runs of whitespace make no empty
// words.
std::vector<std::string_view> splitWhitespace(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = skipWhitespace(text);
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && !isWhitespace(text[end]))
            ++end;
        words.push_back(text.substr(i, end - i));
        i = skipWhitespace(text, end);
    }
    return words;
}

std::string_view unquote(std::string_view text)
{
    text = trimWhitespace(text);
    // The size test keeps a lone quote from counting as both ends; text without both quotes is
    // only trimmed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::size_t countQuotes(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '"'));
}

// Blanks are dropped wherever they stand and empty pieces are left out: " A, B ,,C" gives A, B and
// C.
std::vector<std::string> splitReceivers(std::string_view text)
{
    std::vector<std::string> receivers;
    std::string name;
    // i runs up to text.size() itself, so that the end closes the last name as a comma would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            if (!name.empty())
                receivers.push_back(std::move(name));
            // A moved-from string has no certain content; clear makes it empty for the next name.
            name.clear();
        } else if (!isWhitespace(text[i])) {
            name.push_back(text[i]);
        }
    }
    return receivers;
}

// Reads the leading digits and ignores what follows, so "8;" gives 8; a number past 64 bits gives
// nothing.
std::optional<std::uint64_t> parseUnsignedPrefix(std::string_view text)
{
    const std::size_t i = skipWhitespace(text);
    // A sign is no digit: "-1" fails here instead of wrapping to a huge value.
    if (i == text.size() || !isDigit(text[i]))
        return std::nullopt;
    return integerAt<std::uint64_t>(text, i);
}

std::optional<std::uint32_t> parseCanId(std::string_view text)
{
    const auto value = parseUnsignedPrefix(text);
    if (!value)
        return std::nullopt;
    // Later lines repeat the id with its extended-frame flag, which must go for the lookup to
    // match: 2147484672 is 0x80000400 and becomes 1024.
    return std::uint32_t(*value >= 2048 ? (*value & 0x1FFFFFFFu) : *value);
}

// Accepts trailing characters, unlike parseInt64Exact: "+2x" gives 2.
std::optional<std::int64_t> parseSignedPrefix(std::string_view text)
{
    const std::size_t i = skipWhitespace(text);
    const std::size_t end = signedDigitsStart(text, i);
    if (end == std::string_view::npos)
        return std::nullopt;
    return integerAt<std::int64_t>(text, end);
}

// The whole text must be one number, apart from blanks around it; on failure value is left as it
// was.
bool parseInt64Exact(std::string_view text, std::int64_t &value)
{
    text = trimWhitespace(text);
    const std::size_t start = signedDigitsStart(text, 0);
    if (start == std::string_view::npos)
        return false;
    std::int64_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + text.size(), parsed);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool parseDoubleExact(std::string_view text, double &value)
{
    std::size_t i = skipWhitespace(text);
    if (i < text.size() && text[i] == '+') {
        ++i;
        // from_chars would take a minus here itself, so "+-5" would pass as -5 without this test.
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            return false;
    }
    double parsed = 0.0;
    // Expects a point as decimal separator whatever the locale, in plain or exponent form.
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), parsed,
                                           std::chars_format::general);
    if (ec != std::errc())
        return false;
    // Stored before the test for trailing characters: "1.5x" returns false yet leaves 1.5 in
    // value, which the reading of a signal's range relies on.
    value = parsed;
    return ptr == text.data() + text.size();
}

} // namespace DbcText

namespace {

using namespace DbcText;

// Compared as prefixes before the other keywords in readLine, so that BO_TX_BU_ is not taken for
// BO_, nor SG_MUL_VAL_ for SG_.
constexpr std::string_view skippedKeywords[] = {
    "NS_",        "BS_:",       "BA_DEF_DEF_REL_", "BA_DEF_REL_", "BA_DEF_DEF_",      "BA_DEF_SGTYPE_",
    "BA_DEF_",    "BA_REL_",    "BA_SGTYPE_",      "BA_",         "BO_TX_BU_",        "BU_BO_REL_",
    "BU_EV_REL_", "BU_SG_REL_", "CAT_DEF_",        "CAT_",        "ENVVAR_DATA_",     "EV_DATA_",
    "EV_",        "FILTER",     "SGTYPE_VAL_",     "SGTYPE_",     "SIGTYPE_VALTYPE_", "SG_MUL_VAL_",
};

// Stands for "no such index" in the message list.
constexpr std::size_t none = std::size_t(-1);

// An odd count means that a quoted text running over several lines opens or closes here; an even
// count leaves that state unchanged.
bool hasOddQuotes(std::string_view line)
{
    return countQuotes(line) % 2 == 1;
}

// Refuses what does not fit instead of wrapping: 4294967296 gives nothing rather than 0.
std::optional<std::uint32_t> parseUnsigned32(std::string_view text)
{
    const auto value = parseUnsignedPrefix(text);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return std::uint32_t(*value);
}

// A minus counts as the start of an id, so "BO_ -1 ..." goes on to parseMessageLine and fails
// there as an error; BO_ before other text is merely unrecognized.
bool isMessageLine(std::string_view t)
{
    if (t.size() < 3 || !t.starts_with("BO_"))
        return false;
    const std::string_view rest = trimWhitespace(t.substr(3));
    return !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '-');
}

// Looks only for the marks of a bit layout such as 8|16@1+; parseSignalLine does the full check.
bool isSignalLine(std::string_view t)
{
    return t.size() >= 3 && t.starts_with("SG_") && t.find('|') != std::string_view::npos
        && t.find('@') != std::string_view::npos;
}

// The body of a line of the form KEYWORD body ; or nothing when the line lacks its semicolon.
std::optional<std::string_view> bodyOf(std::string_view t, std::size_t keywordLength)
{
    // t comes trimmed, so the semicolon has to be its last character.
    if (t.size() <= keywordLength || t.back() != ';')
        return std::nullopt;
    // VAL_ 100 Gear 0 "P" ; with keyword length 4 gives 100 Gear 0 "P".
    return trimWhitespace(t.substr(keywordLength, t.size() - 1 - keywordLength));
}

// "value "text" value "text" ..."; pairs read before a fault stay.
bool parseValueDescriptionList(std::string_view text, std::vector<DbcValueDescription> &list)
{
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && isWhitespace(text[i]))
            ++i;
        if (i == text.size())
            return true;
        // The number ends at whitespace or at a quote, so 0"Off" reads like 0 "Off".
        std::size_t end = i;
        while (end < text.size() && !isWhitespace(text[end]) && text[end] != '"')
            ++end;
        std::int64_t value = 0;
        if (!parseInt64Exact(text.substr(i, end - i), value))
            return false;
        const std::size_t open = text.find('"', end);
        if (open == std::string_view::npos)
            return false;
        // Without a closing quote the rest of the text becomes the description and ends the list.
        const std::size_t close = text.find('"', open + 1);
        const std::string_view description = close == std::string_view::npos ? text.substr(open + 1)
                                                                             : text.substr(open + 1, close - open - 1);
        list.push_back({value, std::string(description)});
        i = close == std::string_view::npos ? text.size() : close + 1;
    }
}

// Splits at the first colon: in "BO_ 100 Engine: 8 ECU" the head gives id and name, the tail size
// and transmitter. Only the transmitter may be missing.
std::optional<DbcMessage> parseMessageLine(std::string_view t)
{
    const std::size_t colon = t.find(':');
    if (!t.starts_with("BO_") || colon == std::string_view::npos)
        return std::nullopt;
    const auto head = splitWhitespace(t.substr(3, colon - 3));
    const auto tail = splitWhitespace(t.substr(colon + 1));
    if (head.size() < 2 || tail.empty())
        return std::nullopt;
    const auto id = parseUnsignedPrefix(head[0]);
    const auto size = parseUnsigned32(tail[0]);
    if (!id || !size)
        return std::nullopt;
    DbcMessage message;
    // Any id beyond the 11-bit range is an extended frame, with or without bit 31 in the text.
    message.isExtended = *id > 2047;
    // The mask must match the one in parseCanId, by which later lines look the message up.
    message.id = std::uint32_t(message.isExtended ? (*id & 0x1FFFFFFFu) : *id);
    message.name = std::string(head[1]);
    message.size = std::uint8_t(*size);
    if (tail.size() > 1)
        message.transmitter = std::string(tail[1]);
    return message;
}

// Takes the parts from left to right: SG_ Speed m3 : 8|16@1+ (0.1,-40) [0|100] "km/h" A,B is
// present for switch value 3, starts at bit 8, is 16 bits long, Intel and unsigned, with factor
// 0.1, offset -40 and receivers A and B. A fault anywhere up to the scaling refuses the line;
// range, unit and receivers may be missing.
std::optional<DbcSignal> parseSignalLine(std::string_view t)
{
    constexpr auto npos = std::string_view::npos;
    if (!t.starts_with("SG_"))
        return std::nullopt;
    const std::string_view r = trimWhitespace(t.substr(3));
    const std::size_t colon = r.find(':');
    if (colon == npos)
        return std::nullopt;

    DbcSignal signal;
    const std::string_view h = trimWhitespace(r.substr(0, colon));
    std::string_view word;
    signal.name = std::string(h);
    // The last word before the colon may be the multiplex mark, M or a word starting with a small
    // m; otherwise the whole part stays the name.
    if (const std::size_t space = h.rfind(' '); space != npos) {
        const std::string_view w = trimWhitespace(h.substr(space + 1));
        if (w == "M" || w.starts_with('m')) {
            signal.name = std::string(trimWhitespace(h.substr(0, space)));
            word = w;
        }
    }
    if (word == "M") {
        signal.multiplexKind = DbcMultiplexKind::Multiplexor;
    } else if (word.size() >= 2) {
        // Characters after the digits are ignored, so m3M counts as multiplexed with value 3; an m
        // followed by no digit refuses the line.
        const auto value = parseUnsigned32(word.substr(1));
        if (!value)
            return std::nullopt;
        signal.multiplexKind = DbcMultiplexKind::Multiplexed;
        signal.multiplexValue = *value;
    }

    // The @ is sought only behind the colon and the parenthesis only behind the @, so such
    // characters in the name do no harm.
    const std::size_t at = r.find('@', colon);
    const std::size_t open = at == npos ? npos : r.find('(', at);
    if (open == npos)
        return std::nullopt;
    const std::string_view bits = trimWhitespace(r.substr(colon + 1, at - colon - 1));
    const std::size_t bar = bits.find('|');
    if (bar == npos)
        return std::nullopt;
    const auto startBit = parseUnsigned32(bits.substr(0, bar));
    const auto length = parseUnsigned32(bits.substr(bar + 1));
    if (!startBit || !length)
        return std::nullopt;
    signal.startBit = *startBit;
    signal.length = *length;

    const std::string_view order = trimWhitespace(r.substr(at + 1, open - at - 1));
    if (order.size() < 2)
        return std::nullopt;
    // Only 0 means Motorola and only a minus means signed; other characters give Intel and
    // unsigned.
    signal.byteOrder = order[0] == '0' ? DbcByteOrder::Motorola : DbcByteOrder::Intel;
    signal.isSigned = order[1] == '-';

    const std::size_t close = r.find(')', open + 1);
    if (close == npos)
        return std::nullopt;
    const std::string_view scaling = trimWhitespace(r.substr(open + 1, close - open - 1));
    // Unlike the range below, factor and offset must be numbers with nothing after them, since
    // physical values are computed from both.
    const std::size_t comma = scaling.find(',');
    if (comma == npos || !parseDoubleExact(scaling.substr(0, comma), signal.factor)
        || !parseDoubleExact(scaling.substr(comma + 1), signal.offset))
        return std::nullopt;

    // Without both brackets, minimum and maximum keep their default of 0.
    const std::size_t openBracket = r.find('[', close);
    const std::size_t closeBracket = openBracket == npos ? npos : r.find(']', openBracket);
    if (closeBracket != npos) {
        const std::string_view range = trimWhitespace(r.substr(openBracket + 1, closeBracket - openBracket - 1));
        if (const std::size_t rangeBar = range.find('|'); rangeBar != npos) {
            // Tools write ranges loosely; a leading number counts and anything else leaves 0.
            (void)parseDoubleExact(range.substr(0, rangeBar), signal.minimum);
            (void)parseDoubleExact(range.substr(rangeBar + 1), signal.maximum);
        }
    }

    // Receivers are read only behind a complete quoted unit, be it empty, because its closing
    // quote marks where they begin.
    const std::size_t unitOpen = r.find('"', close);
    const std::size_t unitClose = unitOpen == npos ? npos : r.find('"', unitOpen + 1);
    if (unitClose != npos) {
        signal.unit = std::string(r.substr(unitOpen + 1, unitClose - unitOpen - 1));
        signal.receivers = splitReceivers(trimWhitespace(r.substr(unitClose + 1)));
    }

    // A field of no bits cannot be decoded, and later lines could not refer to a signal without a
    // name.
    if (signal.name.empty() || signal.length == 0)
        return std::nullopt;
    return signal;
}

// Holds the database while it grows, together with the state that passes between lines. readLine
// must get the lines in file order and without their line feeds; parseDbcText takes the database
// out after the last one.
class Parser
{
public:
    explicit Parser(bool strict) : m_strict(strict) { }

    // The error text when the line ends the parse, else null.
    const char *readLine(std::string_view raw);
    DbcDatabase &database() { return m_database; }

private:
    // Indexes rather than a pointer, since both vectors may move their elements as they grow.
    struct SignalPlace
    {
        std::size_t message;
        std::size_t signal;
    };

    void addMessage(DbcMessage &&message);
    void addSignal(DbcSignal &&signal);
    std::size_t firstMessage(std::optional<std::uint32_t> id) const;
    const SignalPlace *firstPlace(std::optional<std::uint32_t> id, std::string_view name);
    // The pointer holds only until the next message or signal is added.
    DbcSignal *signalAt(const SignalPlace &place) { return &m_database.messages[place.message].signals[place.signal]; }
    DbcSignal *signalOfFirstMessage(std::optional<std::uint32_t> id, std::string_view name);
    DbcSignal *firstSignalOfId(std::optional<std::uint32_t> id, std::string_view name);
    const std::string &signalKey(std::uint32_t id, std::string_view name);

    void readValueTable(std::string_view t);
    void readValueDescriptions(std::string_view t);
    void readComment(std::string_view t);
    const char *continueComment(std::string_view raw);
    void readSignalValueType(std::string_view t);
    void readSignalGroup(std::string_view t);
    void readSignalTypeRef(std::string_view t);

    bool m_strict;
    DbcDatabase m_database;
    std::size_t m_current = none; // the message that signals belong to
    // True while lines belong to a quoted text that a skipped keyword left open.
    bool m_inQuotedText = false;
    // A comment whose quoted text runs over several lines, gathered up to the line that closes it.
    std::optional<std::string> m_openComment;
    // Lines that name a message or signal find the one a scan in file order would, without the
    // scan, so a large file costs no more per line than a small one.
    std::unordered_map<std::uint32_t, std::size_t> m_firstMessageById;
    // Keyed by the message id and the signal name. Signals only ever join the newest message, so
    // the first place stored for a key stays the first in file order.
    std::unordered_map<std::string, SignalPlace> m_firstSignalByKey;
    // Working space of signalKey, kept so that its memory is reused from one lookup to the next.
    std::string m_key;
};

void Parser::addMessage(DbcMessage &&message)
{
    m_current = m_database.messages.size();
    // try_emplace keeps an entry already there, so of two messages with one id the first stays the
    // target of later lines. The id must be read before the message is moved away.
    m_firstMessageById.try_emplace(message.id, m_current);
    m_database.messages.push_back(std::move(message));
}

void Parser::addSignal(DbcSignal &&signal)
{
    DbcMessage &message = m_database.messages[m_current];
    // Stored before push_back, while size() is still the new signal's index and its name has not
    // been moved away.
    m_firstSignalByKey.try_emplace(signalKey(message.id, signal.name), SignalPlace{m_current, message.signals.size()});
    message.signals.push_back(std::move(signal));
}

// Joins the four bytes of the id and the name; the fixed width keeps them apart without a
// separator. The result refers to m_key, so the next call overwrites it.
const std::string &Parser::signalKey(std::uint32_t id, std::string_view name)
{
    m_key.assign(reinterpret_cast<const char *>(&id), sizeof id);
    m_key.append(name);
    return m_key;
}

// Takes the result of parseCanId as it is, so an unreadable id ends as "not found".
std::size_t Parser::firstMessage(std::optional<std::uint32_t> id) const
{
    if (!id)
        return none;
    const auto it = m_firstMessageById.find(*id);
    return it == m_firstMessageById.end() ? none : it->second;
}

const Parser::SignalPlace *Parser::firstPlace(std::optional<std::uint32_t> id, std::string_view name)
{
    if (!id)
        return nullptr;
    const auto it = m_firstSignalByKey.find(signalKey(*id, name));
    return it == m_firstSignalByKey.end() ? nullptr : &it->second;
}

// The first signal of that name in the first message of that id (value descriptions, comments).
DbcSignal *Parser::signalOfFirstMessage(std::optional<std::uint32_t> id, std::string_view name)
{
    const SignalPlace *place = firstPlace(id, name);
    // When the first message of this id lacks the name, the stored place lies in a later one and
    // does not count here.
    return place && place->message == firstMessage(id) ? signalAt(*place) : nullptr;
}

// The first signal of that name in any message of that id (value types, type references).
DbcSignal *Parser::firstSignalOfId(std::optional<std::uint32_t> id, std::string_view name)
{
    const SignalPlace *place = firstPlace(id, name);
    return place ? signalAt(*place) : nullptr;
}

// VAL_TABLE_ Gear 0 "P" 1 "R" ; gives the table Gear with two entries. A name without a list is
// ignored, but a table whose list has a fault is still added with the pairs before it.
void Parser::readValueTable(std::string_view t)
{
    const auto body = bodyOf(t, 10);
    const std::size_t space = body ? body->find(' ') : std::string_view::npos;
    if (space == std::string_view::npos)
        return;
    DbcValueTable table;
    table.name = std::string(trimWhitespace(body->substr(0, space)));
    if (table.name.empty())
        return;
    (void)parseValueDescriptionList(trimWhitespace(body->substr(space + 1)), table.descriptions);
    m_database.valueTables.push_back(std::move(table));
}

// The first two spaces of the body cut it into id, name and list. A line for an environment
// variable has a name where the id would be, so parseCanId fails and the line is ignored. Pairs
// are appended, so a second line for the same signal adds to the first.
void Parser::readValueDescriptions(std::string_view t)
{
    constexpr auto npos = std::string_view::npos;
    const auto body = bodyOf(t, 4);
    const std::size_t first = body ? body->find(' ') : npos;
    const std::size_t second = first == npos ? npos : body->find(' ', first + 1);
    if (second == npos)
        return;
    const auto id = parseCanId(trimWhitespace(body->substr(0, first)));
    const std::string_view name = trimWhitespace(body->substr(first + 1, second - first - 1));
    if (DbcSignal *signal = signalOfFirstMessage(id, name))
        (void)parseValueDescriptionList(trimWhitespace(body->substr(second + 1)), signal->valueDescriptions);
}

// Called only while m_openComment holds text. The line feed that parseDbcText cut away is put
// back. A line with two quotes, such as say "hi", leaves the comment open; an odd count closes it,
// and the joined text goes to readComment like a comment of one line.
const char *Parser::continueComment(std::string_view raw)
{
    // Lines of a CR LF file keep their CR here; the text of the comment is the same either way.
    if (raw.ends_with('\r'))
        raw.remove_suffix(1);
    *m_openComment += '\n';
    *m_openComment += raw;
    if (hasOddQuotes(raw)) {
        readComment(trimWhitespace(*m_openComment));
        m_openComment.reset();
    }
    return nullptr;
}

// The text runs from the first quote to the last semicolon, so quotes and semicolons inside it
// survive. What stands between CM_ and that quote names the object: nothing for the database, BO_
// with an id, or SG_ with id and signal name. Other objects and unknown ids are ignored, and a
// later comment replaces an earlier one.
void Parser::readComment(std::string_view t)
{
    const std::size_t quote = t.find('"');
    const std::size_t semicolon = t.rfind(';');
    if (quote == std::string_view::npos || semicolon == std::string_view::npos || semicolon < quote)
        return;
    // Blanks before the semicolon are dropped first: otherwise the closing quote stays in the text,
    // and written back its odd quote count would swallow the lines that follow.
    std::size_t end = semicolon;
    while (end > quote + 1 && isWhitespace(t[end - 1]))
        --end;
    // In CM_ "abc" ; the quote is at 4 and the semicolon at 10; end becomes 9, so 9 - 2 - 4 = 3
    // characters are taken from 5 on. The test gives an empty text when no second quote fits in
    // between.
    const std::string text(end - 1 > quote ? t.substr(quote + 1, end - 2 - quote) : std::string_view());
    const std::string_view object = trimWhitespace(t.substr(3, quote - 3));
    if (object.empty()) {
        m_database.comment = text;
        return;
    }
    // object is not blank here, so words[0] exists.
    const auto words = splitWhitespace(object);
    if (words[0] == "BO_" && words.size() >= 2) {
        if (const std::size_t message = firstMessage(parseCanId(words[1])); message != none)
            m_database.messages[message].comment = text;
    } else if (words[0] == "SG_" && words.size() >= 3) {
        if (DbcSignal *signal = signalOfFirstMessage(parseCanId(words[1]), words[2]))
            signal->comment = text;
    }
}

void Parser::readSignalValueType(std::string_view t)
{
    const auto body = bodyOf(t, 12);
    const auto words = body ? splitWhitespace(*body) : std::vector<std::string_view>();
    if (words.size() < 3)
        return;
    // The colon may be there or not: "100 Speed : 1" and "100 Speed 1" read the same.
    const auto type = parseSignedPrefix(words.size() >= 4 && words[2] == ":" ? words[3] : words[2]);
    if (!type)
        return;
    // Type 1 or 2 marks a float and another number clears the mark; the codec tells single from
    // double by the length alone.
    if (DbcSignal *signal = firstSignalOfId(parseCanId(words[0]), words[1]))
        signal->isFloat = *type == 1 || *type == 2;
}

// SIG_GROUP_ 100 Grp 1 : A B; gives the group Grp of message 100 with one repetition and the names
// A and B. Neither message nor signals are looked up, so the group may stand before them or name
// some that do not exist.
void Parser::readSignalGroup(std::string_view t)
{
    const auto body = bodyOf(t, 10);
    const std::size_t colon = body ? body->find(':') : std::string_view::npos;
    if (colon == std::string_view::npos)
        return;
    const auto head = splitWhitespace(body->substr(0, colon));
    if (head.size() < 3)
        return;
    const auto id = parseCanId(head[0]);
    const auto repetitions = parseUnsigned32(head[2]);
    if (!id || !repetitions)
        return;
    DbcSignalGroup group;
    group.messageId = *id;
    group.name = std::string(head[1]);
    group.repetitions = *repetitions;
    for (const std::string_view name : splitWhitespace(body->substr(colon + 1)))
        group.signalNames.emplace_back(name);
    m_database.signalGroups.push_back(std::move(group));
}

// Takes the same two layouts as readSignalValueType, with or without the colon; a later line
// replaces the type name.
void Parser::readSignalTypeRef(std::string_view t)
{
    const auto body = bodyOf(t, 13);
    const auto words = body ? splitWhitespace(*body) : std::vector<std::string_view>();
    if (words.size() < 3)
        return;
    const std::string_view typeName = words.size() >= 4 && words[2] == ":" ? words[3] : words[2];
    if (DbcSignal *signal = firstSignalOfId(parseCanId(words[0]), words[1]))
        signal->typeName = std::string(typeName);
}

// The order of the tests matters: text of an open comment, blank and // lines, open quotes of
// skipped keywords, block entries, and only then the keywords. The returned error is a string
// literal, so nobody has to free it.
const char *Parser::readLine(std::string_view raw)
{
    // Inside a comment every line is its text, blank or not.
    if (m_openComment)
        return continueComment(raw);
    const std::string_view t = trimWhitespace(raw);
    if (t.empty() || t.starts_with("//"))
        return nullptr;
    if (m_inQuotedText) {
        // The closing line is dropped whole, with whatever follows its quote.
        if (hasOddQuotes(raw))
            m_inQuotedText = false;
        return nullptr;
    }
    // Indented lines are entries of a block, as under NS_; only message and signal lines count.
    if (isWhitespace(raw.front()) && !isMessageLine(t) && !isSignalLine(t))
        return nullptr;
    for (const std::string_view keyword : skippedKeywords) {
        if (t.starts_with(keyword)) {
            // A quoted attribute value may hold line breaks; without this its further lines would
            // be read as DBC lines.
            if (hasOddQuotes(raw))
                m_inQuotedText = true;
            return nullptr;
        }
    }
    if (t.size() >= 7 && t.starts_with("VERSION")) {
        m_database.version = std::string(unquote(t.substr(7)));
    } else if (t.starts_with("BU_:") || t.starts_with("BU_ :")) {
        // Searching for the colon serves both spellings; names are added to those of earlier
        // lines.
        for (const std::string_view node : splitWhitespace(t.substr(t.find(':') + 1)))
            m_database.nodes.emplace_back(node);
    } else if (t.starts_with("BO_")) {
        if (!isMessageLine(t))
            return m_strict ? "unrecognized BO_ line" : nullptr;
        // A line recognized as a message must parse, strict or not: if it were skipped, its
        // signals would join the message before it.
        auto message = parseMessageLine(t);
        if (!message)
            return "failed to parse message line";
        addMessage(std::move(*message));
    } else if (t.starts_with("SG_")) {
        if (!isSignalLine(t))
            return m_strict ? "unrecognized SG_ line" : nullptr;
        // addSignal uses m_current as an index without a test of its own.
        if (m_current == none)
            return "signal defined before any message";
        auto signal = parseSignalLine(t);
        if (!signal)
            return "failed to parse signal line";
        addSignal(std::move(*signal));
    } else if (t.starts_with("VAL_TABLE_")) {
        // Tested before VAL_, which is a prefix of this keyword.
        readValueTable(t);
    } else if (t.starts_with("VAL_")) {
        readValueDescriptions(t);
    } else if (t.starts_with("CM_")) {
        // An open quote continues the text on the next lines: read as one, a first line that
        // happens to end in a semicolon is not taken for the whole comment.
        if (hasOddQuotes(raw))
            m_openComment = std::string(t);
        else
            readComment(t);
    } else if (t.starts_with("SIG_VALTYPE_")) {
        readSignalValueType(t);
    } else if (t.starts_with("SIG_GROUP_")) {
        readSignalGroup(t);
    } else if (t.starts_with("SIG_TYPE_REF_")) {
        readSignalTypeRef(t);
    } else if (m_strict) {
        return "unrecognized DBC line";
    }
    return nullptr;
}

// Always returns nothing, so a caller can report and leave in one statement. error may be null,
// and a line number beyond int is capped.
std::optional<DbcDatabase> fail(DbcParseError *error, std::string message, long long line)
{
    if (error) {
        error->message = std::move(message);
        error->line = int(std::min<long long>(line, std::numeric_limits<int>::max()));
    }
    return std::nullopt;
}

// unique_ptr calls this only for a non-null pointer, and so the early returns of parseDbcFile
// close the file too.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

std::optional<DbcDatabase> parseDbcText(std::string_view text, bool strict, DbcParseError *error)
{
    Parser parser(strict);
    long long line = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        // On a last line without a line feed find gives npos, which min turns into the end of the
        // text.
        const std::size_t end = std::min(text.find('\n', position), text.size());
        ++line;
        if (const char *message = parser.readLine(text.substr(position, end - position)))
            return fail(error, message, line);
        position = end + 1;
    }
    DbcDatabase &database = parser.database();
    // Without strict, text of some other kind passes line by line with no error, and is caught
    // here. A comment or signal groups alone do not count as content.
    if (database.messages.empty() && database.nodes.empty() && database.version.empty() && database.valueTables.empty())
        return fail(error, "no DBC content found", line);
    return std::move(database);
}

std::optional<DbcDatabase> parseDbcFile(const std::string &path, bool strict, DbcParseError *error)
{
    // Binary mode hands over CR LF as it is; readLine removes the CR.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail(error, "failed to open file: " + path, 0);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // On an error file_size returns the largest value, so ec must be tested before size means
    // anything.
    if (!ec && size > dbcMaximumFileSize)
        return fail(error, "file too large: " + path, 0);
    // Read in pieces up to the limit all the same: a file that grows, or a device without a size,
    // is never taken whole.
    std::string text;
    if (!ec)
        text.reserve(std::size_t(size));
    std::vector<char> buffer(std::size_t(1) << 16);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (n == 0)
            break;
        // Tested before the append, so text never grows past the limit.
        if (text.size() + n > dbcMaximumFileSize)
            return fail(error, "file too large: " + path, 0);
        text.append(buffer.data(), n);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a file read in
    // part is not parsed as if it were whole.
    if (std::ferror(file.get()))
        return fail(error, "failed to read file: " + path, 0);
    return parseDbcText(text, strict, error);
}
