#include "pane/utf16_text.h"

#include "pane/display_line.h"

namespace {
// Calls each(at, code) for every character, in order; stops when it returns false.
template <typename Each>
void ForEachCharacter(std::string_view text, Utf16Convention convention, Each each)
{
    const bool desktop = convention == Utf16Convention::kDesktop;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0xFFFD;
        const int n = Utf8Sequence(text, i, code);
        std::size_t bytes = n == 0 ? 1 : static_cast<std::size_t>(n);
        if (n == 0 || code == 0)
            code = 0xFFFD;
        else if (desktop && code == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            code = '\n', bytes = 2;
        if (!each(i, code))
            return;
        i += bytes;
    }
}
}  // namespace

void AppendUtf16(std::string_view bytes, std::u16string& out, Utf16Convention convention)
{
    ForEachCharacter(bytes, convention, [&](std::size_t, char32_t code) {
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        return true;
    });
}

std::uint64_t Utf16Length(std::string_view bytes, Utf16Convention convention)
{
    std::uint64_t units = 0;
    ForEachCharacter(bytes, convention, [&](std::size_t, char32_t code) {
        units += code >= 0x10000 ? 2 : 1;
        return true;
    });
    return units;
}

std::uint64_t ByteOffsetOfUnit(std::string_view bytes, std::uint64_t unit, Utf16Convention convention)
{
    std::uint64_t units = 0;
    std::uint64_t found = bytes.size();
    ForEachCharacter(bytes, convention, [&](std::size_t at, char32_t code) {
        units += code >= 0x10000 ? 2 : 1;
        if (units > unit) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}
