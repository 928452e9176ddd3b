#include "ui/pane_text.h"

#include <string_view>

std::size_t FindInText(const std::string& text, const std::string& search, std::size_t start)
{
    if (search.empty() || start >= text.size())
        return std::string::npos;
    return std::string_view(text).find(search, start);
}

int PanePosition(const std::string& text, std::size_t position)
{
    int pane = 0;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // CR LF is one line break in the pane
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte of a UTF-8 sequence
        pane += byte >= 0xF0 ? 2 : 1;  // four-byte sequences are two UTF-16 units
    }
    return pane;
}
