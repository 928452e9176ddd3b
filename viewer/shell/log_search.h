#pragma once
// Find, Next and Previous over the Server Log, as both windows do them: Find from the start, Next from
// just after the current match, Previous from just before it, without wrap-around; byte for byte, or
// with ASCII letters in either case when the case need not match. The current match's number among all
// matches (1 for Find's) goes with it.
#include <cstdint>
#include <optional>
#include <string>

#include "pane/log_bytes.h"

struct LogMatch {
    std::uint64_t start, end;
};

class LogSearch {
public:
    // The first match from the start, which becomes the current one; none (and no current match) for
    // an empty text or a text not found.
    std::optional<LogMatch> First(const LogBytes& log, const std::string& text, bool matchCase = true);
    // The match after (Next) or before (Previous) the current one, which becomes current; none leaves
    // the current one. A text or case other than the current match's is searched from the start, as
    // First does.
    std::optional<LogMatch> Next(const LogBytes& log, const std::string& text, bool matchCase = true);
    std::optional<LogMatch> Previous(const LogBytes& log, const std::string& text, bool matchCase = true);
    bool HasMatch() const { return m_found >= 0; }
    std::int64_t Position() const { return m_found; }  // -1 without a match; a byte position (the log may pass 2 GiB)
    std::uint64_t Number() const { return m_number; }  // the current match's, from 1; 0 without one
    const std::string& Text() const { return m_text; }
    bool MatchCase() const { return m_matchCase; }

private:
    std::optional<LogMatch> Take(std::uint64_t at, std::uint64_t number);
    std::int64_t m_found = -1;
    std::uint64_t m_number = 0;
    std::string m_text;  // what the current match is of
    bool m_matchCase = true;
};
