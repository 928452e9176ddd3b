#pragma once
// Counts the matches of a search in the Server Log a step at a time, so that a count over a large log
// never holds the window up: each step reads at most a budget of bytes, and counting goes on as the log
// grows. Every match start counts, overlapping ones too, as Next visits them.
#include <cstdint>
#include <string>

#include "pane/log_bytes.h"

class MatchCounter {
public:
    // Starts counting text (nothing for an empty one) from the log's start.
    void Start(std::string text, bool matchCase);
    void Stop() { m_text.clear(); }
    // Counts on over at most budget bytes; true once the whole log so far is counted. A log that was
    // cleared (shorter than what was counted) is counted again from its start.
    bool Step(const LogBytes& log, std::uint64_t budget);
    bool Counting() const { return !m_text.empty(); }
    bool Done(const LogBytes& log) const { return m_counted >= log.Size(); }
    std::uint64_t Count() const { return m_count; }

private:
    std::string m_text;
    bool m_matchCase = true;
    std::uint64_t m_next = 0;     // the first start not yet settled (a match there may need more text)
    std::uint64_t m_counted = 0;  // the log's size as far as counted
    std::uint64_t m_count = 0;
};
