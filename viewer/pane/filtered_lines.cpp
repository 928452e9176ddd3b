#include "pane/filtered_lines.h"

#include <algorithm>

void FilteredLines::Clear()
{
    // The memory goes too: a filter that kept most of a large log held as much as the log has lines.
    std::vector<std::size_t>().swap(m_sourceLines);
    std::vector<std::uint64_t>{0}.swap(m_starts);
    std::vector<Run>().swap(m_runs);
    m_longest = 0;
}

void FilteredLines::Keep(std::size_t from, std::size_t to)
{
    for (std::size_t line = from; line < to; ++line) {
        const std::uint64_t start = m_all.LineStart(line);
        const std::uint64_t length = m_all.LineStart(line + 1) - start;
        if (m_sourceLines.empty() || m_sourceLines.back() + 1 != line)
            m_runs.push_back({Size(), start});
        m_sourceLines.push_back(line);
        m_starts.push_back(m_starts.back() + length);
        m_longest = std::max(m_longest, length);
    }
}

std::size_t FilteredLines::LineFrom(std::size_t sourceLine) const
{
    return static_cast<std::size_t>(std::lower_bound(m_sourceLines.begin(), m_sourceLines.end(), sourceLine) -
                                    m_sourceLines.begin());
}

std::uint64_t FilteredLines::LineEnd(std::size_t line) const
{
    if (line >= m_sourceLines.size())
        return Size();
    const std::size_t source = m_sourceLines[line];
    return m_starts[line] + (m_all.LineEnd(source) - m_all.LineStart(source));
}

std::size_t FilteredLines::LineOf(std::uint64_t position) const
{
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin()) - 1;
}

std::size_t FilteredLines::RunOf(std::uint64_t position) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                        [](std::uint64_t p, const Run& run) { return p < run.shownStart; });
    return static_cast<std::size_t>(after - m_runs.begin()) - 1;
}

std::string_view FilteredLines::PieceFrom(std::uint64_t position) const
{
    if (position >= Size())
        return {};
    const std::size_t run = RunOf(position);
    const std::string_view piece = m_all.PieceFrom(m_runs[run].sourceStart + (position - m_runs[run].shownStart));
    return piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), RunEnd(run) - position)));
}

std::string_view FilteredLines::PieceTo(std::uint64_t position) const
{
    position = std::min(position, Size());
    if (position == 0)
        return {};
    const std::size_t run = RunOf(position - 1);
    const std::string_view piece = m_all.PieceTo(m_runs[run].sourceStart + (position - m_runs[run].shownStart));
    const std::uint64_t inRun = position - m_runs[run].shownStart;
    return piece.size() <= inRun ? piece : piece.substr(piece.size() - static_cast<std::size_t>(inRun));
}
