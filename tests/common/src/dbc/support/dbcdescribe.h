/*
 * Gives the parser tests a text form of a database to compare with. outcome() parses text and
 * hands the database to describe(), which calls signal() for each signal; a failed parse gives an
 * error line instead. Quotes and line breaks inside strings are not escaped, so the text serves
 * comparison and cannot be parsed back. Qt's signals macro is set aside while the member of that
 * name is used and restored at the end, so that including files can still declare Qt signals.
 */
#pragma once

// A DbcDatabase as compact text, one line per record, every field shown where it differs from its
// default, so one comparison asserts a whole database. Numbers are the shortest text that reads
// back exactly (not the writer's 12 digits), so a rounding fault shows.

#include "dbcdatabase.h"
#include "dbcparser.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <charconv>
#include <string>

#pragma push_macro("signals")
#undef signals // DbcMessage::signals

namespace DbcDescribe {

// to_chars ignores the C locale and writes no terminating zero, so the string is built from the
// two pointers. The shortest form of a double takes at most 24 characters, which fit the buffer.
inline std::string number(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The separator depends on whether text has been written, not on the position, so an empty first
// item followed by A gives just A.
inline std::string joined(const std::vector<std::string> &list, char separator)
{
    std::string out;
    for (const std::string &item : list)
        out += (out.empty() ? "" : std::string(1, separator)) + item;
    return out;
}

// Each pair starts with a blank, so the result can directly follow a keyword or a name.
inline std::string pairs(const std::vector<DbcValueDescription> &list)
{
    std::string out;
    for (const DbcValueDescription &d : list)
        out += " " + std::to_string(d.value) + " \"" + d.description + "\"";
    return out;
}

inline std::string signal(const DbcSignal &s)
{
    std::string out = "  SG " + s.name;
    // A switch value left on a signal that is not multiplexed is shown as mux-value, so a
    // comparison catches it.
    if (s.multiplexKind == DbcMultiplexKind::Multiplexor)
        out += " M";
    else if (s.multiplexKind == DbcMultiplexKind::Multiplexed)
        out += " m" + std::to_string(s.multiplexValue);
    else if (s.multiplexValue != 0)
        out += " mux-value " + std::to_string(s.multiplexValue);
    // The byte order is printed as its number, so a value other than 0 and 1 would show too.
    out += " " + std::to_string(s.startBit) + "|" + std::to_string(s.length) + "@" + std::to_string(int(s.byteOrder))
        + (s.isSigned ? "-" : "+");
    out += " (" + number(s.factor) + "," + number(s.offset) + ") [" + number(s.minimum) + "|" + number(s.maximum)
        + "] \"" + s.unit + "\"";
    if (!s.receivers.empty())
        out += " " + joined(s.receivers, ',');
    if (!s.comment.empty())
        out += " CM \"" + s.comment + "\"";
    if (!s.valueDescriptions.empty())
        out += " VAL" + pairs(s.valueDescriptions);
    if (!s.typeName.empty())
        out += " TYPE " + s.typeName;
    if (s.isFloat)
        out += " FLOAT";
    return out;
}

inline QByteArray describe(const DbcDatabase &db)
{
    std::string out;
    // Puts the line break before each line but the first, so the text ends without one and
    // expected strings need none.
    const auto line = [&out](const std::string &text) { out += (out.empty() ? "" : "\n") + text; };
    if (!db.version.empty())
        line("VERSION \"" + db.version + "\"");
    if (!db.nodes.empty())
        line("BU " + joined(db.nodes, ' '));
    if (!db.comment.empty())
        line("CM \"" + db.comment + "\"");
    for (const DbcValueTable &t : db.valueTables)
        line("VAL_TABLE " + t.name + pairs(t.descriptions));
    for (const DbcMessage &m : db.messages) {
        std::string head = "BO " + std::to_string(m.id) + (m.isExtended ? "x " : " ") + m.name + " "
            + std::to_string(int(m.size));
        if (!m.transmitter.empty())
            head += " " + m.transmitter;
        if (!m.comment.empty())
            head += " CM \"" + m.comment + "\"";
        line(head);
        for (const DbcSignal &s : m.signals)
            line(signal(s));
    }
    for (const DbcSignalGroup &g : db.signalGroups)
        line("SIG_GROUP " + std::to_string(g.messageId) + " " + g.name + " " + std::to_string(g.repetitions) + " :"
             + (g.signalNames.empty() ? "" : " " + joined(g.signalNames, ' ')));
    return QByteArray::fromStdString(out);
}

// The outcome of a parse: the description, or "error LINE: MESSAGE".
inline QByteArray outcome(std::string_view text, bool strict)
{
    DbcParseError error;
    const auto db = parseDbcText(text, strict, &error);
    return db ? describe(*db)
              : QByteArray("error ") + QByteArray::number(error.line) + ": " + QByteArray::fromStdString(error.message);
}

// What the writer puts before the nodes of every file.
inline QByteArray writerHeader()
{
    return "VERSION \"\"\n"
           "\n"
           "NS_ :\n"
           "    NS_DESC_\n    CM_\n    BA_DEF_\n    BA_\n    VAL_\n    CAT_DEF_\n    CAT_\n    FILTER\n"
           "    BA_DEF_DEF_\n    EV_DATA_\n    ENVVAR_DATA_\n    SGTYPE_\n    SGTYPE_VAL_\n"
           "    BA_DEF_SGTYPE_\n    BA_SGTYPE_\n    SIG_TYPE_REF_\n    VAL_TABLE_\n    SIG_GROUP_\n"
           "    SIG_VALTYPE_\n    SIGTYPE_VALTYPE_\n    BO_TX_BU_\n    BA_DEF_REL_\n    BA_REL_\n"
           "    BA_DEF_DEF_REL_\n    BU_SG_REL_\n    BU_EV_REL_\n    BU_BO_REL_\n    SG_MUL_VAL_\n"
           "\n"
           "BS_:\n"
           "\n";
}

// DBC_FIXTURE_DIR has to be a macro that expands to a string literal, since it is joined with the
// slash at compile time.
inline QString fixturePath(const char *name)
{
    return QStringLiteral(DBC_FIXTURE_DIR "/") + QLatin1String(name);
}

} // namespace DbcDescribe

#pragma pop_macro("signals")
