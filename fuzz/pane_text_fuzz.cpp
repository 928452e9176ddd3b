// Find's search and the pane's positions on any text: a match is where the bytes match, the next
// search finds no earlier one, and positions only grow and never pass the text's length.
#include <string>

#include "fuzz_target.h"
#include "ui/pane_text.h"

// The first byte is the search text's length; the search text follows, then the pane's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t searchLength = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string search(reinterpret_cast<const char*>(data + 1), searchLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + searchLength), size - 1 - searchLength);
    std::size_t start = 0, found;
    while ((found = FindInText(text, search, start)) != std::string::npos) {
        FUZZ_CHECK(found >= start && found + search.size() <= text.size());
        FUZZ_CHECK(text.compare(found, search.size(), search) == 0);
        FUZZ_CHECK(text.substr(start, found - start + search.size() - 1).find(search) == std::string::npos);
        start = found + 1;
    }
    int last = 0;
    for (std::size_t step = 0; step <= 32; ++step) {
        const int pane = PanePosition(text, text.size() * step / 32);
        FUZZ_CHECK(pane >= last && pane <= static_cast<int>(text.size()));
        last = pane;
    }
    return 0;
}
