#pragma once
// The lines a filter keeps of the store, shown as one text without a copy of them: an index of the kept
// lines (each one's line in the store and where it starts in what is shown) and of the runs of kept lines
// that follow one another in the store, whose bytes are read where the store holds them. Kept lines are
// whole lines, their line ends included, so what is shown ends after a line end (its last line is empty).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pane/log_bytes.h"
#include "pane/pane_store.h"

class FilteredLines : public LogBytes {
public:
    explicit FilteredLines(const PaneStore& all) : m_all(all) {}

    void Clear();
    // Keeps lines [from, to) of the store, after those kept before (from is past them).
    void Keep(std::size_t from, std::size_t to);
    std::size_t KeptCount() const { return m_sourceLines.size(); }
    // The store's line that a kept line is.
    std::size_t SourceLine(std::size_t line) const { return m_sourceLines[line]; }
    // The first kept line that is the store's line or comes after it.
    std::size_t LineFrom(std::size_t sourceLine) const;

    std::uint64_t Size() const override { return m_starts.back(); }
    std::size_t LineCount() const override { return m_sourceLines.size() + 1; }
    std::uint64_t LineStart(std::size_t line) const override { return m_starts[line]; }
    std::uint64_t LineEnd(std::size_t line) const override;
    std::size_t LineOf(std::uint64_t position) const override;
    std::uint64_t LongestLine() const override { return m_longest; }
    std::string_view PieceFrom(std::uint64_t position) const override;
    std::string_view PieceTo(std::uint64_t position) const override;

private:
    struct Run {
        std::uint64_t shownStart;   // where the run starts in what is shown
        std::uint64_t sourceStart;  // and in the store
    };
    // The run holding position (its end: the next run's start, or the size).
    std::size_t RunOf(std::uint64_t position) const;
    std::uint64_t RunEnd(std::size_t run) const { return run + 1 < m_runs.size() ? m_runs[run + 1].shownStart : Size(); }

    const PaneStore& m_all;
    std::vector<std::size_t> m_sourceLines;
    std::vector<std::uint64_t> m_starts{0};  // each kept line's start, then the end
    std::vector<Run> m_runs;
    std::uint64_t m_longest = 0;
};
