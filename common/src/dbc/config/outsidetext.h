#pragma once

// Text from files of other tools on its way into protobuf string fields. The runtime refuses to
// parse a message holding invalid UTF-8, so one such byte in a saved configuration would make the
// whole configuration unreadable. Text that is valid UTF-8 stays as it is; anything else is read
// as Windows-1252, the code page other tools on that platform write.

#include <string>
#include <string_view>

bool isValidUtf8(std::string_view text);
// Every byte becomes one character; the five bytes the code page leaves unassigned become U+FFFD.
std::string windows1252ToUtf8(std::string_view text);
std::string utf8FromOutsideText(std::string_view text);
