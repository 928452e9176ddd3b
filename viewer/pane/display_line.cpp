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
