// The log pane's store on any text appended in any pieces, with blocks small enough that every search
// and line crosses block boundaries: the text comes back whole, Find agrees with a plain search of the
// same bytes, the line index agrees with the line feeds, and display offsets stay inside their line; a
// filtered view of every other whole line reads and finds as a plain search of what it shows.
#include <string>

#include "fuzz_target.h"
#include "pane/display_line.h"
#include "pane/filtered_lines.h"
#include "pane/pane_store.h"

// The first byte is the search text's length (low 4 bits) and the block size (high 4 bits); the search
// text follows, then the pane's text, appended in pieces of growing length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t searchLength = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string search(reinterpret_cast<const char*>(data + 1), searchLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + searchLength), size - 1 - searchLength);
    PaneStore store(1 + data[0] / 16);
    for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, ++piece)
        FUZZ_CHECK(store.Append(std::string_view(text).substr(at, piece)));
    FUZZ_CHECK(store.Text() == text);

    std::size_t expected = text.find(search);
    for (std::uint64_t start = 0; !search.empty(); start = expected + 1, expected = text.find(search, start)) {
        const std::uint64_t found = store.Find(search, start);
        if (expected == std::string::npos) {
            FUZZ_CHECK(found == PaneStore::npos);
            break;
        }
        FUZZ_CHECK(found == expected);
    }

    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    FUZZ_CHECK(store.LineCount() == lines);
    for (std::size_t line = 0; line < store.LineCount(); ++line) {
        const std::uint64_t start = store.LineStart(line), end = store.LineEnd(line);
        FUZZ_CHECK(start <= end && end <= text.size());
        FUZZ_CHECK(store.LineOf(start) == line);
        FUZZ_CHECK(text.substr(start, end - start).find('\n') == std::string::npos);
        const DisplayLine d = DecodeForDisplay(store.Bytes(start, end));
        FUZZ_CHECK(d.offsets.size() == d.units.size() + 1 && d.offsets.back() == end - start);
        for (std::size_t i = 1; i < d.offsets.size(); ++i)
            FUZZ_CHECK(d.offsets[i - 1] <= d.offsets[i]);
    }

    FilteredLines view(store);
    std::string shown;
    for (std::size_t line = 0; line + 1 < store.LineCount(); line += 2) {
        view.Keep(line, line + 1);
        shown += text.substr(store.LineStart(line), store.LineStart(line + 1) - store.LineStart(line));
    }
    FUZZ_CHECK(view.Text() == shown);
    for (std::uint64_t start = 0; !search.empty() && start <= shown.size(); start += 1 + start / 8) {
        const std::size_t after = shown.find(search, start);
        FUZZ_CHECK(view.Find(search, start) == (after == std::string::npos ? LogBytes::npos : after));
        const std::size_t before = start == 0 ? std::string::npos : shown.rfind(search, start - 1);
        FUZZ_CHECK(view.FindBefore(search, start) == (before == std::string::npos ? LogBytes::npos : before));
    }
    return 0;
}
