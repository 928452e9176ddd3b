#include "shell/log_search.h"

std::optional<LogMatch> LogSearch::Take(std::uint64_t at, std::uint64_t number)
{
    if (at == LogBytes::npos)
        return std::nullopt;
    m_found = static_cast<std::int64_t>(at);
    m_number = number;
    return LogMatch{at, at + m_text.size()};
}

std::optional<LogMatch> LogSearch::First(const LogBytes& log, const std::string& text, bool matchCase)
{
    m_found = -1;
    m_number = 0;
    m_text = text;
    m_matchCase = matchCase;
    if (text.empty())
        return std::nullopt;
    return Take(log.Find(text, 0, matchCase), 1);
}

std::optional<LogMatch> LogSearch::Next(const LogBytes& log, const std::string& text, bool matchCase)
{
    if (m_found < 0)
        return std::nullopt;
    if (text != m_text || matchCase != m_matchCase)
        return First(log, text, matchCase);  // the search box changed since: the new text, from the start
    return Take(log.Find(text, static_cast<std::uint64_t>(m_found) + 1, matchCase), m_number + 1);
}

std::optional<LogMatch> LogSearch::Previous(const LogBytes& log, const std::string& text, bool matchCase)
{
    if (m_found < 0)
        return std::nullopt;
    if (text != m_text || matchCase != m_matchCase)
        return First(log, text, matchCase);
    return Take(log.FindBefore(text, static_cast<std::uint64_t>(m_found), matchCase), m_number - 1);
}
