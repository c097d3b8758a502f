/*
 * Turns a protobuf message into JSON text by walking its descriptor through reflection, so no code
 * is needed per message type. messageToJson starts appendMessage at depth 0; this writes the field
 * names and hands the values to appendValue, which calls appendMessage again for nested messages.
 * The helpers append to one string passed along by reference, and depth counts indentation levels
 * of two spaces.
 */
#include "messagejson.h"

#include <QByteArray>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// Quotes the text and escapes what JSON does not allow raw: quotes, backslashes and control
// characters. Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact.
void appendString(std::string &out, const std::string &text)
{
    out += '"';
    // Unsigned, as a signed char would make the bytes of a multi-byte character negative and send
    // them into the branch for control characters.
    for (const unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

template<typename Number>
void appendFloating(std::string &out, Number value)
{
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Bare when converting to a double and back gives the same integer.
template<typename Integer>
void appendWide(std::string &out, Integer value)
{
    // 9007199254740992 (2^53) survives the round trip and is printed bare; 9007199254740993 comes
    // back as 9007199254740992 and is quoted.
    const double asDouble = double(value);
    // 2^63 and 2^64 are beyond both types: converting them back would be undefined.
    constexpr double limit = double(std::numeric_limits<Integer>::max());
    // The range test must stand first, so that the cast is skipped for values that round up to the
    // limit. The largest int64 becomes 2^63 as a double, fails the test and is quoted.
    const bool exact = asDouble < limit && Integer(asDouble) == value;
    const std::string digits = std::to_string(value);
    if (exact)
        out += digits;
    else
        out += '"' + digits + '"';
}

void newline(std::string &out, int depth)
{
    out += '\n';
    out.append(std::size_t(depth) * 2, ' ');
}

// Declared ahead because appendValue and appendMessage call each other.
void appendMessage(std::string &out, const Message &message, int depth);

// An index of -1 reads a singular field, 0 and up one element of a repeated field. Reflection has
// separate getters for the two and treats the wrong one as a fatal error.
void appendValue(std::string &out, const Message &message, const FieldDescriptor *field, int index, int depth)
{
    const Reflection *reflection = message.GetReflection();
    const bool repeated = index >= 0;
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        out += std::to_string(repeated ? reflection->GetRepeatedInt32(message, field, index)
                                       : reflection->GetInt32(message, field));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        out += std::to_string(repeated ? reflection->GetRepeatedUInt32(message, field, index)
                                       : reflection->GetUInt32(message, field));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        appendWide<std::int64_t>(out, repeated ? reflection->GetRepeatedInt64(message, field, index)
                                               : reflection->GetInt64(message, field));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        appendWide<std::uint64_t>(out, repeated ? reflection->GetRepeatedUInt64(message, field, index)
                                                : reflection->GetUInt64(message, field));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        appendFloating(out, repeated ? reflection->GetRepeatedDouble(message, field, index)
                                     : reflection->GetDouble(message, field));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        appendFloating(out, repeated ? reflection->GetRepeatedFloat(message, field, index)
                                     : reflection->GetFloat(message, field));
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        out += (repeated ? reflection->GetRepeatedBool(message, field, index) : reflection->GetBool(message, field))
            ? "true"
            : "false";
        break;
    case FieldDescriptor::CPPTYPE_ENUM: {
        const int number = repeated ? reflection->GetRepeatedEnumValue(message, field, index)
                                    : reflection->GetEnumValue(message, field);
        // An open enum can hold a number that has no name; it is then printed as the bare number.
        if (const auto *value = field->enum_type()->FindValueByNumber(number))
            appendString(out, value->name());
        else
            out += std::to_string(number);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        const std::string text = repeated ? reflection->GetRepeatedString(message, field, index)
                                          : reflection->GetString(message, field);
        // Strings and bytes share one C++ type, so the declared type has to decide. Bytes need not
        // be valid UTF-8 and could not stand in JSON as they are.
        if (field->type() == FieldDescriptor::TYPE_BYTES)
            appendString(out, QByteArray::fromStdString(text).toBase64().toStdString());
        else
            appendString(out, text);
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
        // Depth is not raised here, as the caller already counted the level of the line this value
        // starts on.
        appendMessage(out, repeated ? reflection->GetRepeatedMessage(message, field, index)
                                    : reflection->GetMessage(message, field),
                      depth);
        break;
    }
}

// A map entry's key as JSON text: always a string.
std::string mapKey(const Message &entry)
{
    const FieldDescriptor *key = entry.GetDescriptor()->map_key();
    std::string text;
    appendValue(text, entry, key, -1, 0);
    // Integer and bool keys arrive bare and are quoted here, 7 becoming "7". Strings and 64-bit
    // integers quoted by appendWide already begin with a quote.
    if (text.empty() || text.front() != '"')
        text = '"' + text + '"';
    return text;
}

void appendMessage(std::string &out, const Message &message, int depth)
{
    const auto *descriptor = message.GetDescriptor();
    const Reflection *reflection = message.GetReflection();
    bool first = true;
    out += '{';
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        // Leaves out unset fields that track presence, such as an unset sub-message. The repeated
        // test comes first because HasField must not be called on a repeated field.
        if (!field->is_repeated() && field->has_presence() && !reflection->HasField(message, field))
            continue;
        out += first ? "" : ",";
        first = false;
        newline(out, depth + 1);
        appendString(out, field->json_name());
        out += ": ";
        if (!field->is_repeated()) {
            appendValue(out, message, field, -1, depth + 1);
            continue;
        }
        const int size = reflection->FieldSize(message, field);
        // Reflection shows a map as a repeated field of key/value entry messages, so one loop
        // serves both lists and maps.
        const bool map = field->is_map();
        out += map ? '{' : '[';
        for (int k = 0; k < size; ++k) {
            out += k ? "," : "";
            newline(out, depth + 2);
            if (map) {
                const Message &entry = reflection->GetRepeatedMessage(message, field, k);
                out += mapKey(entry) + ": ";
                appendValue(out, entry, entry.GetDescriptor()->map_value(), -1, depth + 2);
            } else {
                appendValue(out, message, field, k, depth + 2);
            }
        }
        // Without elements the brackets stay together as [] or {}.
        if (size)
            newline(out, depth + 1);
        out += map ? '}' : ']';
    }
    if (!first)
        newline(out, depth);
    out += '}';
}

} // namespace

QString messageToJson(const Message &message)
{
    std::string out;
    appendMessage(out, message, 0);
    return QString::fromStdString(out);
}
