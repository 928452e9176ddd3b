#include "shell/log_search.h"

std::optional<LogMatch> LogSearch::From(const PaneStore& log, const std::string& text, std::uint64_t start)
{
    if (text.empty())
        return std::nullopt;
    const std::uint64_t at = log.Find(text, start);
    if (at == PaneStore::npos)
        return std::nullopt;
    m_found = static_cast<std::int64_t>(at);
    return LogMatch{at, at + text.size()};
}

std::optional<LogMatch> LogSearch::First(const PaneStore& log, const std::string& text)
{
    m_found = -1;
    m_text = text;
    return From(log, text, 0);
}

std::optional<LogMatch> LogSearch::Next(const PaneStore& log, const std::string& text)
{
    if (m_found < 0)
        return std::nullopt;
    if (text != m_text)
        return First(log, text);  // the search box changed since: the new text, from the start
    return From(log, text, static_cast<std::uint64_t>(m_found) + 1);
}
