#include "pane/display_line.h"

#include <algorithm>

namespace {
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kTabStop = 8;

bool ShownAsReplacement(char32_t c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}
}  // namespace

int Utf8Sequence(std::string_view text, std::size_t i, char32_t& code)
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

DisplayLine DecodeForDisplay(std::string_view line)
{
    DisplayLine d;
    d.units.reserve(line.size());
    d.offsets.reserve(line.size() + 1);
    for (std::size_t i = 0; i < line.size();) {
        const auto at = static_cast<std::uint32_t>(i);
        char32_t code;
        const int n = Utf8Sequence(line, i, code);
        i += n > 0 ? static_cast<std::size_t>(n) : 1;
        if (n == 0 || (code != '\t' && ShownAsReplacement(code))) {
            d.units += kReplacement;
            d.offsets.push_back(at);
        } else if (code == '\t') {
            do {
                d.units += u' ';
                d.offsets.push_back(at);
            } while (d.units.size() % kTabStop != 0);
        } else if (code >= 0x10000) {
            d.units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            d.units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            d.offsets.push_back(at);
            d.offsets.push_back(at);
        } else {
            d.units += static_cast<char16_t>(code);
            d.offsets.push_back(at);
        }
    }
    d.offsets.push_back(static_cast<std::uint32_t>(line.size()));
    return d;
}

std::size_t DisplayLine::UnitAt(std::uint32_t byteOffset) const
{
    return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byteOffset) - offsets.begin());
}
