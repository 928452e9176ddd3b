#include "pane/utf16_text.h"

#include "pane/display_line.h"

namespace {
// Calls each(bytes, units) for every character, in order; stops when it returns false.
template <typename Each>
void ForEachCharacter(std::string_view text, Each each)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0xFFFD;
        const int n = Utf8Sequence(text, i, code);
        const std::size_t bytes = n == 0 ? 1 : static_cast<std::size_t>(n);
        if (!each(i, n == 0 ? char32_t{0xFFFD} : code))
            return;
        i += bytes;
    }
}
}  // namespace

void AppendUtf16(std::string_view bytes, std::u16string& out)
{
    ForEachCharacter(bytes, [&](std::size_t, char32_t code) {
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        return true;
    });
}

std::uint64_t Utf16Length(std::string_view bytes)
{
    std::uint64_t units = 0;
    ForEachCharacter(bytes, [&](std::size_t, char32_t code) {
        units += code >= 0x10000 ? 2 : 1;
        return true;
    });
    return units;
}

std::uint64_t ByteOffsetOfUnit(std::string_view bytes, std::uint64_t unit)
{
    std::uint64_t units = 0;
    std::uint64_t found = bytes.size();
    ForEachCharacter(bytes, [&](std::size_t at, char32_t code) {
        units += code >= 0x10000 ? 2 : 1;
        if (units > unit) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}
