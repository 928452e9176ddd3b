#include "ui/pane_text.h"

#include <string_view>

namespace {
constexpr char16_t kEscapeBase = 0xDC00;  // + a byte 0x80..0xFF that is not valid UTF-8

// The length (1 to 4) of the valid UTF-8 sequence that starts at text[i], and its code point; 0 when
// the byte there starts none (overlong forms, surrogates and code points past U+10FFFF are not valid).
int Utf8Sequence(const std::string& text, std::size_t i, char32_t& code)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    int n;
    char32_t least;
    if (b0 < 0xC2)
        return 0;
    if (b0 < 0xE0)
        n = 2, code = b0 & 0x1F, least = 0x80;
    else if (b0 < 0xF0)
        n = 3, code = b0 & 0x0F, least = 0x800;
    else if (b0 < 0xF5)
        n = 4, code = b0 & 0x07, least = 0x10000;
    else
        return 0;
    if (i + n > text.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

bool CrOfCrLf(const std::string& text, std::size_t i)
{
    return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::size_t FindInText(const std::string& text, const std::string& search, std::size_t start)
{
    if (search.empty() || start >= text.size())
        return std::string::npos;
    return std::string_view(text).find(search, start);
}

int PanePosition(const std::string& text, std::size_t position)
{
    int pane = 0;
    for (std::size_t i = 0; i < position && i < text.size();) {
        if (CrOfCrLf(text, i)) {
            ++i;  // CR LF is one line break in the pane
            continue;
        }
        char32_t code;
        const int n = Utf8Sequence(text, i, code);
        pane += n > 0 && code >= 0x10000 ? 2 : 1;  // beyond the BMP: two UTF-16 units
        i += n > 0 ? n : 1;
    }
    return pane;
}

std::u16string PaneUnits(const std::string& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (CrOfCrLf(text, i)) {
            ++i;
            continue;
        }
        char32_t code;
        const int n = Utf8Sequence(text, i, code);
        if (n == 0) {
            units += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
        i += n;
    }
    return units;
}

std::string SystemTextOfUnits(const char16_t* units, std::size_t count)
{
    std::string text;
    text.reserve(count + count / 8);
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u == 0x2029 || u == '\n') {
            text += "\r\n";
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            text += static_cast<char>(u - kEscapeBase);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(text, 0xFFFD);
        } else {
            AppendUtf8(text, u);
        }
    }
    return text;
}
