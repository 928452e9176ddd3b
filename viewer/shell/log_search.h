#pragma once
// Find and Next over the Server Log, as both windows do them: Find from the start, Next from just after
// the current match, byte for byte and case-sensitive, without wrap-around.
#include <cstdint>
#include <optional>
#include <string>

#include "pane/pane_store.h"

struct LogMatch {
    std::uint64_t start, end;
};

class LogSearch {
public:
    // The first match from the start, which becomes the current one; none (and no current match) for
    // an empty text or a text not found.
    std::optional<LogMatch> First(const PaneStore& log, const std::string& text);
    // The match after the current one, which becomes current; none leaves the current one. A text other
    // than the current match's is searched from the start, as First does.
    std::optional<LogMatch> Next(const PaneStore& log, const std::string& text);
    bool HasMatch() const { return m_found >= 0; }
    std::int64_t Position() const { return m_found; }  // -1 without a match; a byte position (the log may pass 2 GiB)

private:
    std::optional<LogMatch> From(const PaneStore& log, const std::string& text, std::uint64_t start);
    std::int64_t m_found = -1;
    std::string m_text;  // what the current match is of
};
