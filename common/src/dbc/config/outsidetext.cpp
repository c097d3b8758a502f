/*
 * Turns text of uncertain encoding into valid UTF-8. utf8FromOutsideText asks isValidUtf8 first
 * and copies the text as it is when the answer is yes; otherwise windows1252ToUtf8 converts the
 * whole text byte by byte, so a single bad byte changes how all bytes above 0x7F are read. No
 * state is kept between calls.
 */
#include "outsidetext.h"

#include <cstdint>

namespace {

// 0x80 to 0x9F; 0 marks the unassigned bytes. The rest of the page is Latin-1.
constexpr char16_t upperControlRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one to three bytes, enough here since the callers pass nothing above 0xFFFD; 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t count = 0;
        char32_t c = 0;
        // The least value that needs this many bytes: E0 80 80 decodes to 0, below 0x800, and is
        // refused.
        char32_t smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1, c = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2, c = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3, c = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        // Tested before the loop so that a sequence cut off at the end is refused and p[i] stays
        // inside the text.
        if (std::size_t(end - p) <= count)
            return false;
        for (std::size_t i = 1; i <= count; ++i) {
            if (!isContinuation(p[i]))
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if (c < smallest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        p += count + 1;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view text)
{
    std::string out;
    // An estimate only: U+20AC takes three bytes, and the string grows by itself when needed.
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80 && byte <= 0x9F) {
            const char16_t mapped = upperControlRange[byte - 0x80];
            appendUtf8(out, mapped ? mapped : char32_t(0xFFFD));
        } else {
            appendUtf8(out, byte);
        }
    }
    return out;
}

std::string utf8FromOutsideText(std::string_view text)
{
    return isValidUtf8(text) ? std::string(text) : windows1252ToUtf8(text);
}
