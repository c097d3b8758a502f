#pragma once

// Reads DBC text line by line into a DbcDatabase, keeping what the model holds and passing over
// every other section by its keyword. Lenient mode (the default) passes over lines it does not
// know; strict mode stops at them. Malformed input ends in a DbcParseError, never an exception
// (short of running out of memory). Texts stay bytes: decoding them is the caller's business.

#include "dbcdatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files above this size are refused rather than read whole.
inline constexpr std::uint64_t dbcMaximumFileSize = std::uint64_t(256) << 20;

std::optional<DbcDatabase> parseDbcFile(const std::string &path, bool strict = false, DbcParseError *error = nullptr);
std::optional<DbcDatabase> parseDbcText(std::string_view text, bool strict = false, DbcParseError *error = nullptr);

// The text primitives of the line readers. White space is space, tab, line feed, vertical tab,
// form feed and carriage return, tested byte by byte; numbers never see the C library's locale.
namespace DbcText {

bool isWhitespace(char c);
std::string_view trimWhitespace(std::string_view text);
std::vector<std::string_view> splitWhitespace(std::string_view text);
std::string_view unquote(std::string_view text);
std::size_t countQuotes(std::string_view text);
std::vector<std::string> splitReceivers(std::string_view text);

// Leading white space and trailing characters accepted; fails unless a digit begins the number.
std::optional<std::uint64_t> parseUnsignedPrefix(std::string_view text);
// parseUnsignedPrefix, with 2048 and above masked to 29 bits (the extended-frame flag removed).
std::optional<std::uint32_t> parseCanId(std::string_view text);
// Leading white space, an optional sign and trailing characters accepted.
std::optional<std::int64_t> parseSignedPrefix(std::string_view text);
bool parseInt64Exact(std::string_view text, std::int64_t &value);
// Stores the value whenever a number begins the text; true only when the whole text was used.
bool parseDoubleExact(std::string_view text, double &value);

} // namespace DbcText
