#include "dbcwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr std::string_view newSymbols[] = {
    "NS_DESC_",     "CM_",
    "BA_DEF_",      "BA_",
    "VAL_",         "CAT_DEF_",
    "CAT_",         "FILTER",
    "BA_DEF_DEF_",  "EV_DATA_",
    "ENVVAR_DATA_", "SGTYPE_",
    "SGTYPE_VAL_",  "BA_DEF_SGTYPE_",
    "BA_SGTYPE_",   "SIG_TYPE_REF_",
    "VAL_TABLE_",   "SIG_GROUP_",
    "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
    "BO_TX_BU_",    "BA_DEF_REL_",
    "BA_REL_",      "BA_DEF_DEF_REL_",
    "BU_SG_REL_",   "BU_EV_REL_",
    "BU_BO_REL_",   "SG_MUL_VAL_",
};

constexpr std::string_view placeholderNode = "Vector__XXX";

template<typename Integer>
void appendInteger(std::string &out, Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendMessageId(std::string &out, const DbcMessage &message)
{
    appendInteger(out, message.isExtended ? (message.id | 0x80000000u) : message.id);
}

// The shortest digits that read back as `value`, written out in full while they are no fewer than
// the number's decimal places before the point (281474976710655), else in exponent form
// (1.8446744073709552e+19), as the general form does with that many significant digits.
char *appendShortestWhole(char *first, char *last, double value)
{
    char *end = std::to_chars(first, last, value, std::chars_format::scientific).ptr;
    const std::string_view text(first, std::size_t(end - first));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    const std::size_t digits = e - sign - (e - sign > 1 ? 1 : 0); // without the point
    if (exponent >= 0 && std::size_t(exponent) < digits)
        end = std::to_chars(first, last, value, std::chars_format::fixed).ptr;
    return end;
}

void appendNumber(std::string &out, double value)
{
    if (value == 0.0) {
        out.push_back('0');
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    // Twelve digits keep a file readable, but a whole number beyond them (a raw range such as
    // 2^48 - 1) would come back another number; it takes the shortest digits that read back exact.
    if (value == std::trunc(value)) {
        double back = 0.0;
        std::from_chars(buffer, result.ptr, back);
        if (back != value)
            result.ptr = appendShortestWhole(buffer, buffer + sizeof buffer, value);
    }
    out.append(buffer, result.ptr);
}

void appendDescriptions(std::string &out, const std::vector<DbcValueDescription> &descriptions)
{
    for (const DbcValueDescription &d : descriptions) {
        out += ' ';
        appendInteger(out, d.value);
        out += " \"";
        out += d.description;
        out += '"';
    }
}

void appendMultiplexIndicator(std::string &out, const DbcSignal &signal)
{
    if (signal.multiplexKind == DbcMultiplexKind::Multiplexor) {
        out += " M";
    } else if (signal.multiplexKind == DbcMultiplexKind::Multiplexed) {
        out += " m";
        appendInteger(out, signal.multiplexValue);
    }
}

void appendSignalLine(std::string &out, const DbcSignal &signal)
{
    out += " SG_ ";
    out += signal.name;
    appendMultiplexIndicator(out, signal);
    out += " : ";
    appendInteger(out, signal.startBit);
    out += '|';
    appendInteger(out, signal.length);
    out += signal.byteOrder == DbcByteOrder::Motorola ? "@0" : "@1";
    out += signal.isSigned ? '-' : '+';
    out += " (";
    appendNumber(out, signal.factor);
    out += ',';
    appendNumber(out, signal.offset);
    out += ") [";
    appendNumber(out, signal.minimum);
    out += '|';
    appendNumber(out, signal.maximum);
    out += "] \"";
    out += signal.unit;
    out += '"';
    if (signal.receivers.empty()) {
        out += ' ';
        out += placeholderNode;
    }
    for (std::size_t i = 0; i < signal.receivers.size(); ++i) {
        out += i == 0 ? ' ' : ',';
        out += signal.receivers[i];
    }
}

void appendHeader(std::string &out, const DbcDatabase &database)
{
    out += "VERSION \"";
    out += database.version;
    out += "\"\n\nNS_ :\n";
    for (const std::string_view keyword : newSymbols) {
        out += "    ";
        out += keyword;
        out += '\n';
    }
    out += "\nBS_:\n\nBU_:";
    if (database.nodes.empty()) {
        out += ' ';
        out += placeholderNode;
    }
    for (const std::string &node : database.nodes) {
        out += ' ';
        out += node;
    }
    out += '\n';
}

void appendValueTables(std::string &out, const DbcDatabase &database)
{
    for (const DbcValueTable &table : database.valueTables) {
        out += "VAL_TABLE_ ";
        out += table.name;
        appendDescriptions(out, table.descriptions);
        out += ";\n";
    }
    if (!database.valueTables.empty())
        out += '\n';
}

void appendMessages(std::string &out, const DbcDatabase &database)
{
    for (const DbcMessage &message : database.messages) {
        out += "BO_ ";
        appendMessageId(out, message);
        out += ' ';
        out += message.name;
        out += ": ";
        appendInteger(out, unsigned(message.size));
        out += ' ';
        out += message.transmitter;
        out += '\n';
        for (const DbcSignal &signal : message.signals) {
            appendSignalLine(out, signal);
            out += '\n';
        }
        out += '\n';
    }
}

// A reader takes a comment line with an odd number of quotes for one that opens or closes the
// comment, so a line of the text that has one would swallow the lines after it. Such a line keeps
// its words with its quotes written as apostrophes; a line with its quotes in pairs is written as
// stored.
void appendCommentText(std::string &out, std::string_view text)
{
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos)
            to = text.size();
        const std::string_view line = text.substr(from, to - from);
        if (std::count(line.begin(), line.end(), '"') % 2 == 0) {
            out += line;
        } else {
            for (const char c : line)
                out += c == '"' ? '\'' : c;
        }
        if (to < text.size())
            out += '\n';
        from = to + 1;
    }
}

void appendComments(std::string &out, const DbcDatabase &database)
{
    bool any = false;
    const auto close = [&](const std::string &text) {
        out += '"';
        appendCommentText(out, text);
        out += "\";\n";
        any = true;
    };
    if (!database.comment.empty()) {
        out += "CM_ ";
        close(database.comment);
    }
    for (const DbcMessage &message : database.messages) {
        if (message.comment.empty())
            continue;
        out += "CM_ BO_ ";
        appendMessageId(out, message);
        out += ' ';
        close(message.comment);
    }
    for (const DbcMessage &message : database.messages) {
        for (const DbcSignal &signal : message.signals) {
            if (signal.comment.empty())
                continue;
            out += "CM_ SG_ ";
            appendMessageId(out, message);
            out += ' ';
            out += signal.name;
            out += ' ';
            close(signal.comment);
        }
    }
    if (any)
        out += '\n';
}

void appendValueDescriptions(std::string &out, const DbcDatabase &database)
{
    for (const DbcMessage &message : database.messages) {
        for (const DbcSignal &signal : message.signals) {
            if (signal.valueDescriptions.empty())
                continue;
            out += "VAL_ ";
            appendMessageId(out, message);
            out += ' ';
            out += signal.name;
            appendDescriptions(out, signal.valueDescriptions);
            out += ";\n";
        }
    }
}

void appendSignalGroups(std::string &out, const DbcDatabase &database)
{
    for (const DbcSignalGroup &group : database.signalGroups) {
        // Groups keep their id as read, without the extended-frame flag.
        out += "SIG_GROUP_ ";
        appendInteger(out, group.messageId);
        out += ' ';
        out += group.name;
        out += ' ';
        appendInteger(out, group.repetitions);
        out += " :";
        for (const std::string &name : group.signalNames) {
            out += ' ';
            out += name;
        }
        out += ";\n";
    }
    if (!database.signalGroups.empty())
        out += '\n';
}

void appendSignalValueTypes(std::string &out, const DbcDatabase &database)
{
    for (const DbcMessage &message : database.messages) {
        for (const DbcSignal &signal : message.signals) {
            if (!signal.isFloat)
                continue;
            out += "SIG_VALTYPE_ ";
            appendMessageId(out, message);
            out += ' ';
            out += signal.name;
            // Type 2 marks a double; other tools read type 1 on a 64-bit field as a single.
            out += signal.length == 64 ? " : 2;\n" : " : 1;\n";
        }
    }
}

std::size_t estimatedSize(const DbcDatabase &database)
{
    std::size_t size = 1024;
    for (const DbcMessage &message : database.messages)
        size += 64 + message.comment.size() + message.signals.size() * 160;
    return size + database.valueTables.size() * 128;
}

} // namespace

std::string writeDbcText(const DbcDatabase &database)
{
    std::string out;
    out.reserve(estimatedSize(database));
    appendHeader(out, database);
    appendValueTables(out, database);
    appendMessages(out, database);
    appendComments(out, database);
    appendValueDescriptions(out, database);
    appendSignalGroups(out, database);
    appendSignalValueTypes(out, database);
    return out;
}

std::string formatMessageId(const DbcMessage &message)
{
    std::string out;
    appendMessageId(out, message);
    return out;
}

std::string formatDbcNumber(double value)
{
    std::string out;
    appendNumber(out, value);
    return out;
}

std::string formatMultiplexIndicator(const DbcSignal &signal)
{
    std::string out;
    appendMultiplexIndicator(out, signal);
    return out;
}

std::string formatSignalLine(const DbcSignal &signal)
{
    std::string out;
    appendSignalLine(out, signal);
    return out;
}
