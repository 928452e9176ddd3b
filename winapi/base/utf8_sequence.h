#pragma once
// Reading UTF-8 one character at a time, as both programs must: the viewer to show what a server sent,
// the service host to print what an account wrote. Not a Windows call; it lives here, the one library
// below both.
#include <cstddef>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 sequence that starts at text[i], and its code point; 0 when
// the byte there starts none (overlong forms, surrogates and code points past U+10FFFF are not valid).
inline int Utf8Sequence(std::string_view text, std::size_t i, char32_t& code)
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
