#include "pane/match_counter.h"

#include <algorithm>

void MatchCounter::Start(std::string text, bool matchCase)
{
    m_text = std::move(text);
    m_matchCase = matchCase;
    m_next = m_counted = m_count = 0;
}

bool MatchCounter::Step(const LogBytes& log, std::uint64_t budget)
{
    if (m_text.empty())
        return true;
    if (log.Size() < m_counted) {  // cleared meanwhile
        m_next = m_counted = m_count = 0;
    }
    const std::uint64_t m = m_text.size();
    const std::uint64_t limit = std::min(log.Size(), m_counted + std::max<std::uint64_t>(budget, 1));
    for (;;) {
        const std::uint64_t at = log.Find(m_text, m_next, m_matchCase, limit);
        if (at == LogBytes::npos)
            break;
        ++m_count;
        m_next = at + 1;
    }
    // Every start before limit is settled, but for those whose match would run past the log's end (the
    // limit can be that near it): they wait for more text.
    const std::uint64_t fits = log.Size() + 1 >= m ? log.Size() + 1 - m : 0;
    const std::uint64_t settled = std::min(limit, fits);
    m_next = std::max(m_next, settled);
    m_counted = limit;
    return Done(log);
}
